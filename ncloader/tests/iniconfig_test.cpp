// The configuration reader on real files.
#include <gtest/gtest.h>

#include <string>

#include "ncloader/iniconfig.h"
#include "ncloader/tests/temp_dir.h"

namespace {

// Every section and entry in order, as "[name]" and "key=value" lines ("key" alone: no value).
std::string Dump(CONFIG_INI *ini) {
  std::string s;
  // The handle is itself the first node of the section list. A node without a name is shown as
  // (none), since a std::string must not be built from a null pointer.
  for (CONFIG_SECTION *sec = ini; sec != nullptr; sec = sec->next) {
    s += "[" + std::string(sec->key != nullptr ? sec->key : "(none)") + "]\n";
    // A null value and an empty one stay apart in the text: FLAG prints as "FLAG", an entry with
    // nothing behind its = as "FLAG=".
    for (CONFIG_DATA *d = sec->data; d != nullptr; d = d->next)
      s += std::string(d->key) + (d->value != nullptr ? "=" + std::string(d->value) : "") + "\n";
  }
  return s;
}

// One row: a text to read and one lookup in it. A null value asks for no result at all, while ""
// asks for an entry whose value is empty.
struct LookupCase {
  const char *what;
  std::string file;
  const char *section;
  const char *key;
  const char *value;  // null: not found
};

TEST(IniReader, LooksUpValuesAsTheGrammarSays) {
  // Longer than the reader keeps of a line: the last row checks that the line after it is still
  // found, the check behind the loop how much of it is kept.
  const std::string long_value(5000, 'v');
  const LookupCase cases[] = {
      {"comment behind blanks", "[S]\nA = 5   # note\n", "S", "A", "5"},
      {"no quoting: cut at #", "[S]\nA = 'x#y'\n", "S", "A", "'x"},
      {"; is text", "[S]\nA = 1 ; max\n", "S", "A", "1 ; max"},
      {"blanks inside brackets are part of the name", "[ S ]\nA = 1\n", "S", "A", nullptr},
      {"... and found with them", "[ S ]\nA = 1\n", " S ", "A", "1"},
      {"keys are case-sensitive", "[AXIS_0]\ndd_axis_vel = 100\n", "AXIS_0", "DD_AXIS_VEL", nullptr},
      {"entry before the first header dropped", "A = 1\n[S]\nB = 2\n", "S", "A", nullptr},
      {"first = splits", "[S]\nA=b=c\n", "S", "A", "b=c"},
      {"empty value", "[S]\nA =\n", "S", "A", ""},
      {"first of two equal sections", "[S]\nA = 1\n[S]\nA = 2\n", "S", "A", "1"},
      {"first of two equal keys", "[S]\nA = 1\nA = 2\n", "S", "A", "1"},
      {"line starting with = skipped", "[S]\n= 3\nA = 4\n", "S", "A", "4"},
      {"CRLF line ends", "[S]\r\nA = 1\r\n", "S", "A", "1"},
      {"tabs trimmed like blanks", "[S]\t\n\tA\t=\t1\t\n", "S", "A", "1"},
      {"last line without line feed", "[S]\nA = 7", "S", "A", "7"},
      {"a long line keeps 4097 characters, the next line is read",
       "[S]\nK=" + long_value + "\nB = 2\n", "S", "B", "2"},
  };
  TempDir dir;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    CONFIG_INI *ini = read_iniconfig(dir.write("t.ini", c.file).c_str());
    ASSERT_NE(ini, nullptr);
    // The getters are nested without checks between them, so each has to pass on the null of the
    // one before. Looking for S in a file with only [ S ] takes null through both outer calls.
    const char *v = get_config_value(get_config_key(get_config_section(ini, c.section), c.key));
    if (c.value == nullptr)
      EXPECT_EQ(v, nullptr);
    else
      EXPECT_STREQ(v, c.value);
    free_config(ini);
  }

  CONFIG_INI *ini = read_iniconfig(dir.write("t.ini", "[S]\nK=" + long_value + "\n").c_str());
  ASSERT_NE(ini, nullptr);
  // K and = use two of the kept characters, so of 4097 kept ones 4095 are left for the value.
  EXPECT_EQ(std::string(ini->data->value).size(), size_t(INI_READER_LINE_MAX - 2));
  free_config(ini);
}

TEST(IniReader, CrlfFileGivesTheSameSectionsAsItsLfTwin) {
  const std::string lf =
      "# machine\n[AXIS_0]\nDD_AXIS_VEL = 500  # mm/s\nBD_HOME_DIRECTION=1\nFLAG\n\n[CHANNEL_0]\nAXIS_NUM = 2\n";
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  TempDir dir;
  CONFIG_INI *a = read_iniconfig(dir.write("lf.ini", lf).c_str());
  CONFIG_INI *b = read_iniconfig(dir.write("crlf.ini", crlf).c_str());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // One dump is held against fixed text first; comparing the twins alone would also pass if both
  // were read wrongly in the same way.
  EXPECT_EQ(Dump(a), "[AXIS_0]\nDD_AXIS_VEL=500\nBD_HOME_DIRECTION=1\nFLAG\n[CHANNEL_0]\nAXIS_NUM=2\n");
  EXPECT_EQ(Dump(b), Dump(a));
  // A line without "=" is an entry without value.
  EXPECT_NE(get_config_key(get_config_section(a, "AXIS_0"), "FLAG"), nullptr);
  // Null here could also mean that the key is missing, which the check before it rules out.
  EXPECT_EQ(get_config_value(get_config_key(get_config_section(a, "AXIS_0"), "FLAG")), nullptr);
  free_config(a);
  free_config(b);
}

TEST(IniReader, EmptyAndUnreadableFiles) {
  TempDir dir;
  // The only entry stands before any header and is dropped. The file was still read, so the result
  // is a handle to be freed, not the null of a failed read.
  CONFIG_INI *empty = read_iniconfig(dir.write("empty.ini", "A = 1\n# nothing else\n").c_str());
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(get_config_section(empty, "A"), nullptr);
  EXPECT_EQ(get_config_key(nullptr, "A"), nullptr);
  free_config(empty);

  // The reader reports failures on stdout, so the capture has to start before the failing calls.
  testing::internal::CaptureStdout();
  EXPECT_EQ(read_iniconfig(dir.file("missing.ini").c_str()), nullptr);
  EXPECT_EQ(read_iniconfig(dir.path().c_str()), nullptr);  // a directory opens but does not read
  EXPECT_EQ(read_iniconfig(nullptr), nullptr);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("OpenConfigSource,fopen(): No such file or directory"), std::string::npos) << out;
  EXPECT_NE(out.find("Is a directory"), std::string::npos) << out;
}

TEST(IniReader, ProfileGetters) {
  TempDir dir;
  CONFIG_INI *ini = read_iniconfig(dir.write("t.ini", "[S]\nN = 12\nM = -1\nE =\nT = abc\nF\n").c_str());
  ASSERT_NE(ini, nullptr);
  int n = -5;
  EXPECT_EQ(get_profileint(ini, "S", "N", &n), 1);
  EXPECT_EQ(n, 12);
  EXPECT_EQ(get_profileint(ini, "S", "M", &n), 0);  // no sign
  // An empty value passes as a number and gives 0, in line with Is_number("") below.
  EXPECT_EQ(get_profileint(ini, "S", "E", &n), 1);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(get_profileint(ini, "S", "F", &n), 0);  // no value
  EXPECT_EQ(get_profileint(ini, "S", "X", &n), 0);
  char text[16] = "";
  EXPECT_EQ(get_profilestring(ini, "S", "T", text), 1);
  EXPECT_STREQ(text, "abc");
  EXPECT_EQ(get_profilestring(ini, "Q", "T", text), 0);
  EXPECT_EQ(get_profilestring(nullptr, "S", "T", text), 0);
  EXPECT_TRUE(Is_number(""));
  EXPECT_TRUE(Is_number("0123"));
  EXPECT_FALSE(Is_number("1.5"));
  free_config(ini);
}

}  // namespace
