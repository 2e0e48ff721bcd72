// The in-place editor on real files: what each change leaves in the file.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ncloader/iniedit.h"
#include "ncloader/tests/temp_dir.h"

namespace {

// The editor takes no handle: the loaded file, a running batch and the write function are state of
// the process, which the tests share. That is why it is reset after each test.
class IniEditor : public testing::Test {
 protected:
  // gtest runs this also after a failed ASSERT, so neither a loaded file nor a replaced write
  // function reaches the next test. Null brings the normal write back.
  void TearDown() override {
    iniFileFree();
    iniSetWriteFunction(nullptr);
  }
  // Loads a file with this text into the editor.
  std::string Load(const std::string &text) {
    const std::string path = dir_.write("NcConfig.ini", text);
    EXPECT_EQ(iniFileLoad(path.c_str()), 1);
    return path;
  }
  TempDir dir_;
};

// In the rows with result 0 the text after equals the text before: a refused or needless change
// leaves the file alone. The texts are std::string so that a row can hold a NUL byte.
struct SetCase {
  const char *what;
  std::string before;
  const char *section;
  const char *key;
  const char *value;  // null: delete
  int result;
  std::string after;
};

TEST_F(IniEditor, ChangesOneKeyAndKeepsTheRest) {
  // A changed line is written anew with one blank on each side of the =, so A=1 becomes A = 2,
  // while B=0 beside it keeps its form. The rows with a NUL byte give the length, as a string made
  // from the literal alone would end at the NUL: 4 + 5 + 1 + 5 + 6 = 21 bytes.
  const SetCase cases[] = {
      {"comment and the blanks before it stay", "[S]\nA = 1   ; note\n", "S", "A", "2", 1, "[S]\nA = 2   ; note\n"},
      {"# comment too", "[S]\nA=1 # note\nB=0\n", "S", "A", "2", 1, "[S]\nA = 2 # note\nB=0\n"},
      {"trailing blanks without comment go", "[S]\nA = 1   \n", "S", "A", "2", 1, "[S]\nA = 2\n"},
      {"last line without line feed stays so", "[S]\nA = 1", "S", "A", "2", 1, "[S]\nA = 2"},
      {"small-letter key takes the caller's spelling", "[AXIS_0]\ndd_axis_vel = 1\n", "AXIS_0", "DD_AXIS_VEL",
       "2", 1, "[AXIS_0]\nDD_AXIS_VEL = 2\n"},
      {"section found ignoring case and blanks", "[ axis_0 ]\nA=1\n", "AXIS_0", "A", "2", 1, "[ axis_0 ]\nA = 2\n"},
      {"quoted ; is no comment", "[S]\nA = 'x;y' ; c\n", "S", "A", "3", 1, "[S]\nA = 3 ; c\n"},
      {"only the wanted section", "[S]\nA = 1\n[T]\nA = 1\n", "T", "A", "2", 1, "[S]\nA = 1\n[T]\nA = 2\n"},
      {"null value deletes the line", "[S]\nA = 1\nB = 2\n", "S", "A", nullptr, 1, "[S]\nB = 2\n"},
      {"deleting a missing key does nothing", "[S]\nA = 1\n", "S", "B", nullptr, 0, "[S]\nA = 1\n"},
      {"deleting in a missing section does nothing", "[S]\nA = 1\n", "T", "A", nullptr, 0, "[S]\nA = 1\n"},
      {"missing key goes after the last key line", "[S]\nA = 1\n\n# end\n[T]\n", "S", "B", "2", 1,
       "[S]\nA = 1\nB = 2\n\n# end\n[T]\n"},
      {"missing key in a section without keys", "[S]\n# none\n[T]\n", "S", "B", "2", 1, "[S]\nB = 2\n# none\n[T]\n"},
      {"missing key after a last line without line feed", "[S]\nA = 1", "S", "B", "2", 1, "[S]\nA = 1\nB = 2\n"},
      {"missing section is appended", "[S]\nA = 1\n", "T", "B", "2", 1, "[S]\nA = 1\n\n[T]\nB = 2\n"},
      {"empty file", "", "AXIS_0", "A", "1", 1, "\n[AXIS_0]\nA = 1\n"},
      {"CRLF file keeps CRLF when inserting", "[S]\r\nA = 1\r\n", "S", "B", "2", 1, "[S]\r\nA = 1\r\nB = 2\r\n"},
      {"CRLF file keeps CRLF when appending", "[S]\r\nA = 1\r\n", "T", "B", "2", 1,
       "[S]\r\nA = 1\r\n\r\n[T]\r\nB = 2\r\n"},
      {"CRLF line replaced", "[S]\r\nA = 1\r\nB = 1\r\n", "S", "A", "2", 1, "[S]\r\nA = 2\r\nB = 1\r\n"},
      {"keys before the first header", "A = 1\n[S]\n", nullptr, "A", "2", 1, "A = 2\n[S]\n"},
      {"no keys before the first header yet", "[S]\n", nullptr, "A", "2", 1, "A = 2\n[S]\n"},
      {"value with a line feed refused", "[S]\nA = 1\n", "S", "A", "2\nB = 3", 0, "[S]\nA = 1\n"},
      {"key with a carriage return refused", "[S]\nA = 1\n", "S", "A\r", "2", 0, "[S]\nA = 1\n"},
      {"key with = refused", "[S]\nA = 1\n", "S", "A=B", "2", 0, "[S]\nA = 1\n"},
      {"section with a line feed refused", "[S]\n", "S]\n[T", "A", "2", 0, "[S]\n"},
      {"key that reads as a header refused", "[S]\n", "S", "[T", "x]", 0, "[S]\n"},
      {"CR-only line replaced", "[S]\rA = 1\rB = 1\r", "S", "A", "2", 1, "[S]\rA = 2\rB = 1\r"},
      {"CR-only file keeps CR when inserting", "[S]\rA = 1\r", "S", "B", "2", 1, "[S]\rA = 1\rB = 2\r"},
      {"CR-only file keeps CR when appending", "[S]\rA = 1\r", "T", "B", "2", 1, "[S]\rA = 1\r\r[T]\rB = 2\r"},
      // A NUL byte ends a line; it and what follows it stay in the file.
      {"NUL byte kept when its line is replaced", std::string("[S]\nA = 1\0tail\nB = 1\n", 21), "S", "A", "2", 1,
       std::string("[S]\nA = 2\0tail\nB = 1\n", 21)},
      {"NUL byte kept when another line changes", std::string("[S]\nA = 1\0tail\nB = 1\n", 21), "S", "B", "2", 1,
       std::string("[S]\nA = 1\0tail\nB = 2\n", 21)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Load(c.before);
    EXPECT_EQ(iniSetString(c.section, c.key, c.value), c.result);
    EXPECT_EQ(ReadFileText(path), c.after);
  }
}

TEST_F(IniEditor, SuccessiveChangesSeeEachOther) {
  const std::string path = Load("[S]\nA = 1\n");
  EXPECT_EQ(iniSetString("T", "X", "1"), 1);
  EXPECT_EQ(iniSetString("T", "Y", "2"), 1);
  // S stands before T, so this line goes in above it and moves T down; the next change must still
  // find T's key in its new place.
  EXPECT_EQ(iniSetString("S", "B", "3"), 1);
  EXPECT_EQ(iniSetString("t", "x", "4"), 1);
  EXPECT_EQ(ReadFileText(path), "[S]\nA = 1\nB = 3\n\n[T]\nx = 4\nY = 2\n");
  char v[16];
  EXPECT_EQ(iniGetValue("T", "X", v, sizeof v, nullptr), 1);
  EXPECT_STREQ(v, "4");
}

TEST_F(IniEditor, Getters) {
  Load("[S]\nA = abc\n\nQ = 'text'\nL = '\nE =\nH = 0xff\nO = 010\nD = 2.5\nLONG = 123456789\n");
  // Room for 7 characters and the end, so that defaults and 123456789 have to be cut. A cut value
  // still counts as found.
  char v[8];
  EXPECT_EQ(iniGetValue("S", "A", v, sizeof v, "d"), 1);
  EXPECT_STREQ(v, "abc");  // a line feed pair of one kind is two lines
  EXPECT_EQ(iniGetString("s", "q", v, sizeof v, nullptr), 1);
  EXPECT_STREQ(v, "text");
  EXPECT_EQ(iniGetString("S", "L", v, sizeof v, nullptr), 1);
  EXPECT_STREQ(v, "");
  EXPECT_EQ(iniGetValue("S", "E", v, sizeof v, "defaults"), 0);  // empty counts as missing
  EXPECT_STREQ(v, "default");                                    // cut to size - 1
  EXPECT_EQ(iniGetValue("S", "LONG", v, sizeof v, nullptr), 1);
  EXPECT_STREQ(v, "1234567");
  EXPECT_EQ(iniGetValue("S", "NONE", v, sizeof v, nullptr), 0);
  EXPECT_STREQ(v, "");
  EXPECT_EQ(iniGetInt("S", "H", -1), 255);
  EXPECT_EQ(iniGetInt("S", "O", -1), 8);
  EXPECT_EQ(iniGetInt("S", "NONE", -1), -1);
  EXPECT_EQ(iniGetDouble("S", "D", 0.0), 2.5);
  EXPECT_EQ(iniGetDouble("T", "D", 7.0), 7.0);
}

TEST_F(IniEditor, NumberForms) {
  const std::string path = Load("[S]\n");
  // The last argument is the base. 16 writes 0x and 8 a leading 0, the forms by which iniGetInt
  // knows the base when it reads them back.
  EXPECT_EQ(iniSetInt("S", "H", 255, 16), 1);
  EXPECT_EQ(iniSetInt("S", "O", 8, 8), 1);
  EXPECT_EQ(iniSetInt("S", "D", -3, 10), 1);
  EXPECT_EQ(iniSetDouble("S", "F", 0.1), 1);
  EXPECT_EQ(iniSetDouble("S", "N", 16.0), 1);
  EXPECT_EQ(iniSetDouble("S", "NAN", 0.0 / 0.0), 0);
  EXPECT_EQ(ReadFileText(path), "[S]\nH = 0xff\nO = 010\nD = -3\nF = 0.10000000\nN = 16.00000000\n");
  EXPECT_EQ(iniGetInt("S", "H", 0), 255);
  EXPECT_EQ(iniGetInt("S", "O", 0), 8);

  // What eight decimals would change is written so that it reads back as the same double.
  for (double v : {1e-9, 1234.5678901234, -2.5e-7, 1e20, 123456789.123456789}) {
    SCOPED_TRACE(v);
    // Eight decimals would turn 1e-9 into 0.00000000 and 1234.5678901234 into 1234.56789012. The
    // comparison after it is exact, with no tolerance.
    EXPECT_EQ(iniSetDouble("S", "V", v), 1);
    EXPECT_EQ(iniGetDouble("S", "V", 0.0), v);
  }
}

TEST_F(IniEditor, RefusesLongPathsAndMissingFiles) {
  EXPECT_EQ(iniFileLoad(dir_.file("missing.ini").c_str()), 0);
  EXPECT_EQ(iniSetString("S", "A", "1"), 0);  // nothing loaded

  const std::string base = dir_.path() + "/";
  // Filling up with INI_PATH_MAX - base.size() letters gives a path of exactly INI_PATH_MAX
  // characters, the longest accepted. The sizes are unsigned, so the directory's path must be
  // shorter than the limit.
  const std::string at_limit = base + std::string(INI_PATH_MAX - base.size(), 'n');
  dir_.write(at_limit.substr(base.size()), "[S]\n");
  EXPECT_EQ(iniFileLoad(at_limit.c_str()), 1);
  const std::string too_long = at_limit + "x";
  // The file with the longer path is made as well, so that its refusal comes from the length and
  // not from a missing file.
  dir_.write(too_long.substr(base.size()), "[S]\n");
  EXPECT_EQ(iniFileLoad(too_long.c_str()), 0);
}

TEST_F(IniEditor, RewriteKeepsPermissionsAndFollowsLinks) {
  const std::string path = Load("[S]\nA = 1\n");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  const std::string link = dir_.file("link.ini");
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  ASSERT_EQ(iniFileLoad(link.c_str()), 1);
  EXPECT_EQ(iniSetString("S", "A", "2"), 1);
  struct stat st{};
  // lstat looks at the link itself, stat below at the file behind it. A rename onto the link's
  // name would have left a plain file here.
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFileText(path), "[S]\nA = 2\n");
}

// A file the process may not write is not replaced, although its directory would let a rename do it;
// run as an unprivileged user (a child process when the test runs as root).
TEST_F(IniEditor, ReadOnlyFileIsNotRewritten) {
  const std::string before = "[S]\nA = 1\n";
  const std::string path = dir_.write("NcConfig.ini", before);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  // Everyone may create and rename files here, so the refusal has to rest on the mode of the file,
  // not on that of the directory.
  ASSERT_EQ(chmod(dir_.path().c_str(), 0777), 0);
  // Each failing step has its own number, since the child reports through its exit status: 2 the
  // load, 3 a change that was accepted, 4 another error than EACCES. 5 below means the user could
  // not be switched.
  const auto attempt = [&] {
    if (iniFileLoad(path.c_str()) != 1) return 2;
    if (iniSetString("S", "A", "2") != 0) return 3;
    return iniWriteError() == EACCES ? 0 : 4;
  };
  if (geteuid() != 0) {
    EXPECT_EQ(attempt(), 0);
  } else {
    // Root passes over file modes and cannot come back after setuid, so a child gives up the
    // rights while the test itself keeps them.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The group goes first, because after setuid the process may no longer change it. _exit keeps
    // the child from going on with the test and its clean-up, which are the parent's.
    if (child == 0) _exit(setgid(65534) == 0 && setuid(65534) == 0 ? attempt() : 5);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  EXPECT_EQ(ReadFileText(path), before);
  struct stat st{};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
}

// A file of two names is written in place: both names see the change, the link stays.
TEST_F(IniEditor, HardLinkedFileIsWrittenInPlace) {
  const std::string path = Load("[S]\nA = 1 ; keep\n");
  const std::string other = dir_.file("other.ini");
  ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
  struct stat before{}, after{};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  ASSERT_EQ(iniFileLoad(path.c_str()), 1);
  EXPECT_EQ(iniSetString("S", "A", "22"), 1);
  EXPECT_EQ(iniSetString("S", "A", "3"), 1);  // shorter again: the rest is cut
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  // A new file renamed over path would have another inode and a link count of 1, and other.ini
  // would keep the old text.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(ReadFileText(path), "[S]\nA = 3 ; keep\n");
  EXPECT_EQ(ReadFileText(other), "[S]\nA = 3 ; keep\n");
}

// Writes half of what it is given, then fails as a full disk does.
ssize_t FailingWrite(int fd, const void *data, size_t size) {
  // Kept between calls: the first call writes half, the next one fails and sets it back for the
  // next rewrite. Of the 23 bytes in the test below 11 go out, so the failure comes in the middle
  // of the text.
  static bool first = true;
  if (first && size > 1) {
    first = false;
    return write(fd, data, size / 2);
  }
  first = true;
  errno = ENOSPC;
  return -1;
}

int g_writes = 0;
ssize_t CountingWrite(int fd, const void *data, size_t size) {
  ++g_writes;
  return write(fd, data, size);
}

TEST_F(IniEditor, FailedRewriteLeavesTheOldFile) {
  const std::string before = "[S]\nA = 1 ; keep\nB = 2\n";
  const std::string path = Load(before);
  iniSetWriteFunction(&FailingWrite);
  EXPECT_EQ(iniSetString("S", "A", "9"), 0);
  EXPECT_EQ(ReadFileText(path), before);
  char v[8];
  EXPECT_EQ(iniGetValue("S", "A", v, sizeof v, nullptr), 1);
  EXPECT_STREQ(v, "1");  // the editor holds the file as it is

  // A batch likewise: the commit fails and nothing of it stays.
  EXPECT_EQ(iniBatchBegin(), 1);
  // In a batch a change touches only the editor's copy, so it succeeds; the full disk shows at the
  // commit.
  EXPECT_EQ(iniSetString("S", "A", "9"), 1);
  EXPECT_EQ(iniSetString("T", "C", "3"), 1);
  EXPECT_EQ(iniBatchCommit(), 0);
  EXPECT_EQ(ReadFileText(path), before);
  EXPECT_EQ(iniGetValue("T", "C", v, sizeof v, nullptr), 0);

  // No temporary file is left behind.
  iniSetWriteFunction(nullptr);
  EXPECT_EQ(iniSetString("S", "B", "5"), 1);
  // ls -A lists hidden names as well, so the one entry allowed is NcConfig.ini itself.
  EXPECT_EQ(std::system(("test $(ls -A '" + dir_.path() + "' | wc -l) -eq 1").c_str()), 0);
}

TEST_F(IniEditor, BatchWritesOnceAtCommit) {
  const std::string before = "[AXIS_0]\nA = 1\n[AXIS_1]\nA = 1\n";
  const std::string path = Load(before);
  iniSetWriteFunction(&CountingWrite);
  g_writes = 0;
  ASSERT_EQ(iniBatchBegin(), 1);
  // AXIS_0 and AXIS_1 have A replaced and B added; AXIS_2 does not exist and is made by its first
  // change.
  for (int i = 0; i < 3; ++i) {
    const std::string section = "AXIS_" + std::to_string(i);
    EXPECT_EQ(iniSetInt(section.c_str(), "A", 7, 10), 1);
    EXPECT_EQ(iniSetDouble(section.c_str(), "B", 0.5), 1);
  }
  // Deletes the 7 set in the same batch, so the changes in it build on each other.
  EXPECT_EQ(iniSetString("AXIS_0", "A", nullptr), 1);
  EXPECT_EQ(ReadFileText(path), before);
  EXPECT_EQ(g_writes, 0);
  EXPECT_EQ(iniBatchCommit(), 1);
  // Six changes in the loop and one deletion, written in one call.
  EXPECT_EQ(g_writes, 1);
  EXPECT_EQ(ReadFileText(path),
            "[AXIS_0]\nB = 0.50000000\n[AXIS_1]\nA = 7\nB = 0.50000000\n\n[AXIS_2]\nA = 7\nB = 0.50000000\n");
  // Outside the batch every change is written at once again.
  EXPECT_EQ(iniSetString("AXIS_1", "A", "8"), 1);
  EXPECT_EQ(g_writes, 2);
  EXPECT_EQ(iniBatchCommit(), 1);  // nothing held: nothing written
  EXPECT_EQ(g_writes, 2);
}

}  // namespace
