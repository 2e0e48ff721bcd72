// How the SDO methods judge the EtherCAT tool's result files: the sudo prompt taken out, the first
// line of an upload read as a hexadecimal integer or a decimal number, a download's error file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/sdo_files.hh"

namespace {

// The match is exact and includes the trailing space. Its 28 characters count towards the line
// lengths in the limit test below.
const std::string kPrompt = "[sudo] password for korvel: ";

// A directory of this test, removed with everything in it.
class Dir {
 public:
  // mkdtemp writes the unique name over the six X's, so the template must be a writable array and
  // not a literal.
  Dir() {
    char name[] = "/tmp/engine_sdo_files_XXXXXX";
    path_ = mkdtemp(name);
  }
  ~Dir() { std::filesystem::remove_all(path_); }
  // Replaces a file of the same name, so the tests can reuse one name for many cases. The
  // temporary stream is closed at the end of its statement, so the text is complete on disk before
  // the path is returned.
  std::string file(const std::string& name, const std::string& text) const {
    std::string p = path_ + "/" + name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  // Only builds the name and creates nothing, which is how the tests refer to a missing file.
  std::string path(const std::string& name) const { return path_ + "/" + name; }
  // Counts links, FIFOs and leftover temporary files too; "." and ".." are not listed.
  long entries() const {
    auto all = std::filesystem::directory_iterator(path_);
    return std::distance(begin(all), end(all));
  }

 private:
  std::string path_;
};

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SdoPrompt, EraseRemovesOccurrencesAlsoThoseAnErasureForms) {
  struct Case {
    std::string text, erase, expected;
  } cases[] = {
      {"abc", "b", "ac"},
      {"aabb", "ab", ""},  // "a[ab]b" leaves "ab", which goes too
      {"xyz", "", "xyz"},
      {kPrompt + kPrompt + "error", kPrompt, "error"},
      {"no prompt", kPrompt, "no prompt"},
  };
  for (const Case& c : cases) {
    std::string s = c.text;
    eraseAllSubStr(s, c.erase);
    EXPECT_EQ(c.expected, s) << c.text;
  }
}

// Only the prompt goes. A line consisting of nothing else stays as an empty line, and a last line
// without a newline doesn't gain one.
TEST(SdoPrompt, RemovalKeepsLinesAndTheFinalNewline) {
  Dir dir;
  struct Case {
    std::string before, after;
  } cases[] = {
      {kPrompt, ""},
      {kPrompt + "\n", "\n"},
      {"first\n" + kPrompt + "second\n\nthird", "first\nsecond\n\nthird"},
      {"0x0064 100\n", "0x0064 100\n"},
      {"", ""},
      {"[sudo] pass\nword for korvel: \n", "[sudo] pass\nword for korvel: \n"},  // never across lines
  };
  for (const Case& c : cases) {
    std::string p = dir.file("result.txt", c.before);
    EXPECT_EQ(0, removeSubStr(p, kPrompt)) << c.before;
    EXPECT_EQ(c.after, contents(p)) << c.before;
    struct stat st;
    ASSERT_EQ(0, stat(p.c_str(), &st));
    // After the removal the file is readable and writable by its owner alone, whatever mode it was
    // created with.
    EXPECT_EQ(0600u, st.st_mode & 0777);
  }
  EXPECT_EQ(1, dir.entries()) << "no temporary file left";
}

TEST(SdoPrompt, RemovalGivesUpAndLeavesTheFileAsItWas) {
  Dir dir;
  // The limit applies to the line as read, prompt included and newline excluded: 28 + 4067 = 4095
  // characters still pass, one more makes the call fail with the file untouched.
  std::string longest = kPrompt + std::string(4095 - kPrompt.size(), 'x');
  std::string p = dir.file("long.txt", longest + "\n");
  EXPECT_EQ(0, removeSubStr(p, kPrompt)) << "4,095 characters are one line";
  EXPECT_EQ(std::string(4095 - kPrompt.size(), 'x') + "\n", contents(p));

  std::string tooLong = kPrompt + std::string(4096 - kPrompt.size(), 'x') + "\n";
  p = dir.file("long.txt", tooLong);
  EXPECT_EQ(-1, removeSubStr(p, kPrompt));
  EXPECT_EQ(tooLong, contents(p));

  EXPECT_EQ(-1, removeSubStr(dir.path("missing.txt"), kPrompt));
  std::string target = dir.file("target.txt", kPrompt);
  ASSERT_EQ(0, symlink(target.c_str(), dir.path("link.txt").c_str()));
  EXPECT_EQ(-1, removeSubStr(dir.path("link.txt"), kPrompt)) << "a link is not followed";
  EXPECT_EQ(kPrompt, contents(target));
  // The three are long.txt, target.txt and link.txt; the failed call on missing.txt must not have
  // created it.
  EXPECT_EQ(3, dir.entries()) << "no temporary file left";
}

// Despite the name, 1 means the file has content, 0 that it is empty and -1 that it is missing. A
// lone newline already counts as content.
TEST(SdoResult, FileStates) {
  Dir dir;
  EXPECT_EQ(-1, IS_File_Null(dir.path("missing.txt")));
  EXPECT_EQ(0, IS_File_Null(dir.file("empty.txt", "")));
  EXPECT_EQ(1, IS_File_Null(dir.file("one.txt", "\n")));
  // A FIFO in a result file's place is not waited for: it holds nothing.
  ASSERT_EQ(0, mkfifo(dir.path("fifo.txt").c_str(), 0600));
  // Opening a FIFO for reading normally blocks until a writer appears, so a plain open would hang
  // here.
  EXPECT_EQ(0, IS_File_Null(dir.path("fifo.txt")));
  EXPECT_EQ(kSdoReadFailed, sdoIntegerResult(dir.path("fifo.txt"), 6));
  std::remove(dir.path("fifo.txt").c_str());
}

TEST(SdoResult, HexDigits) {
  const std::string digits = "0123456789abcdefABCDEF";
  for (char c : digits) EXPECT_EQ(std::stoi(std::string(1, c), nullptr, 16), c2i(c)) << c;
  // The explicit length 7 keeps the NUL at the end in the string, so it is tested as well.
  for (char c : std::string("gG x-\n\0", 7)) EXPECT_EQ(-1, c2i(c)) << int(c);
}

TEST(SdoResult, IntegerReads) {
  struct Case {
    std::string line;
    // Decides how the digits are widened: 0xfffe is 65534 - 65536 = -2 as type 2, but 65534 as
    // type 6. An unknown type such as -1 doesn't prevent a result.
    int type;
    bool ok;
    int32_t value;
  } cases[] = {
      {"0x0064 100", 6, true, 100},
      {"0xffffff9c -100", 3, true, -100},
      {"0x000000000000002a 42", 4, true, 42},
      {"0xffffffffffffff9c -100", 4, true, -100},
      {"0x 0", 3, false, 0},  // no digit after "0x": no value
      {"0x\t0", 3, false, 0},
      {"0x", 3, false, 0},
      {"0x\n", 3, false, 0},
      {"", 3, false, 0},
      {"\n", 3, false, 0},
      {"1234 4660", 6, false, 0},  // no "0x": no value, whatever digits follow
      {"ab", 6, false, 0},
      {"0X1f", 6, false, 0},
      {"x0x12", 6, false, 0},
      {"0x0237 567\n", 6, true, 567},
      {"0xfffe -2", 2, true, -2},  // int16 and int8 are sign-extended
      {"0xfe -2", 1, true, -2},
      {"0xfffe 65534", 6, true, 65534},  // uint16 is not
      {"0xfe 254", 5, true, 254},
      {"0xffffffff 4294967295", 7, true, -1},  // the 32-bit pattern, as the caller reads it
      {"0x7fffffff", 3, true, 2147483647},
      {"0xFFFE -2", 2, true, -2},
      {"0x00000000ffffffff 4294967295", 8, false, 0},  // does not fit 32 bits
      {"0x100000000 4294967296", 8, false, 0},
      {"0x10000000000000000", 8, false, 0},  // 17 digits
      {"0x12g4 ?", 6, false, 0},
      {"0x-1", -1, false, 0},
      {"0x12345678 305419896", -1, true, 0x12345678},
  };
  for (const Case& c : cases) {
    // The 7 is only a start value; after a failure the content is not checked, so callers should
    // go by the returned flag.
    int32_t value = 7;
    EXPECT_EQ(c.ok, hex2dec(c.line, c.type, value)) << c.line;
    if (c.ok) {
      EXPECT_EQ(c.value, value) << c.line;
    }
  }
}

TEST(SdoResult, ReadAndWriteAnswersFromTheirFiles) {
  Dir dir;
  // Only the first line counts, and of that only the hexadecimal part: 0x0064 is 100.
  EXPECT_EQ(100, sdoIntegerResult(dir.file("r.txt", "0x0064 100\nmore\n"), 6));
  EXPECT_EQ(kSdoReadFailed, sdoIntegerResult(dir.file("r.txt", ""), 6));
  EXPECT_EQ(kSdoReadFailed, sdoIntegerResult(dir.file("r.txt", "0xzz\n"), 6));
  EXPECT_EQ(kSdoReadFailed, sdoIntegerResult(dir.path("missing.txt"), 6));
  // The number would be 1, but the cut leaves "0x" and 97 digits, and 17 are already too many for
  // hex2dec.
  EXPECT_EQ(kSdoReadFailed, sdoIntegerResult(dir.file("r.txt", "0x" + std::string(120, '0') + "1\n"), 6))
      << "a first line beyond 99 characters is cut there, its digits too many";

  // Both values are exact in binary, so plain equality works. Leading blanks and text after the
  // number are ignored.
  EXPECT_EQ(2.5, sdoDoubleResult(dir.file("d.txt", "2.5\n")));
  EXPECT_EQ(-0.125, sdoDoubleResult(dir.file("d.txt", "  -0.125 rest\n")));
  EXPECT_EQ(kSdoReadDoubleFailed, sdoDoubleResult(dir.file("d.txt", "no number\n")));
  EXPECT_EQ(kSdoReadDoubleFailed, sdoDoubleResult(dir.file("d.txt", "")));
  EXPECT_EQ(kSdoReadDoubleFailed, sdoDoubleResult(dir.path("missing.txt")));

  // An empty error file means the download succeeded. Any text in it, or no file at all, counts as
  // failure.
  EXPECT_EQ(0, sdoWriteResult(dir.file("w.txt", "")));
  EXPECT_EQ(-1, sdoWriteResult(dir.file("w.txt", "SDO transfer aborted\n")));
  EXPECT_EQ(-1, sdoWriteResult(dir.path("missing.txt")));
}

}  // namespace
