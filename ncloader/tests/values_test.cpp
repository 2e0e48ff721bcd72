// Strict configuration values and the console's message form.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ncloader/console.h"
#include "ncloader/values.h"

namespace {

// Each row feeds one text to all three parsers, so the table also fixes how they relate: "0.5" is
// a number but neither an integer nor a boolean, while "2" is all three and reads as true.
TEST(StrictValues, NumbersIntegersAndBools) {
  struct Case {
    const char *text;
    // Where an _ok column is false, the value beside it is filler and is not compared.
    bool number_ok;
    double number;
    bool integer_ok;
    int integer;
    bool bool_ok;
    bool boolean;
  };
  // Near misses matter most here: "5OO" ends in letters, "1e" lacks exponent digits, "1e400" is
  // well formed but overflows a double, and "3000000000" is a valid number beyond the int range,
  // which makes it fail as a boolean too.
  const Case cases[] = {
      {"500", true, 500, true, 500, true, true},
      {" 500 ", true, 500, true, 500, true, true},
      {"500 ; max", true, 500, true, 500, true, true},
      {"\t-2.5e-3\t", true, -2.5e-3, false, 0, false, false},
      {"1e3", true, 1000, true, 1000, true, true},
      {".5", true, 0.5, false, 0, false, false},
      {"16.00000000", true, 16, true, 16, true, true},
      {"16.5", true, 16.5, false, 0, false, false},
      {"0", true, 0, true, 0, true, false},
      {"00", true, 0, true, 0, true, false},
      {"2", true, 2, true, 2, true, true},
      {"0.5", true, 0.5, false, 0, false, false},
      {"false", false, 0, false, 0, true, false},
      {"OFF", false, 0, false, 0, true, false},
      {"Yes", false, 0, false, 0, true, true},
      {"on ; lamp", false, 0, false, 0, true, true},
      {"5OO", false, 0, false, 0, false, false},
      {"500mm", false, 0, false, 0, false, false},
      {"nan", false, 0, false, 0, false, false},
      {"inf", false, 0, false, 0, false, false},
      {"1e400", false, 0, false, 0, false, false},
      {"0x10", false, 0, false, 0, false, false},
      {"", false, 0, false, 0, false, false},
      {"; only a comment", false, 0, false, 0, false, false},
      {"1e", false, 0, false, 0, false, false},
      {"-", false, 0, false, 0, false, false},
      {"3000000000", true, 3e9, false, 0, false, false},
      {"yes please", false, 0, false, 0, false, false},
  };
  for (const auto &c : cases) {
    // Every row runs the same assertions, so the trace is what tells which text failed.
    SCOPED_TRACE(c.text);
    double d = -1;
    int i = -1;
    bool b = false;
    EXPECT_EQ(ParseNumber(c.text, &d), c.number_ok);
    if (c.number_ok) {
      EXPECT_EQ(d, c.number);
    }
    EXPECT_EQ(ParseInteger(c.text, &i), c.integer_ok);
    if (c.integer_ok) {
      EXPECT_EQ(i, c.integer);
    }
    EXPECT_EQ(ParseBool(c.text, &b), c.bool_ok);
    if (c.bool_ok) {
      EXPECT_EQ(b, c.boolean);
    }
  }
  // d can stay uninitialised because null is refused before anything is written, and d is not read
  // afterwards.
  double d;
  EXPECT_FALSE(ParseNumber(nullptr, &d));
}

TEST(LoaderConsole, MessagesAreColourTextLineBreakResetAndRedOnesCount) {
  char *buf = nullptr;
  size_t len = 0;
  // The stream grows a malloc'ed buffer; buf and len are only up to date after a flush or close,
  // hence the fflush before the comparison.
  std::FILE *out = open_memstream(&buf, &len);
  ASSERT_NE(out, nullptr);
  Console con(out);
  con.Print(Colour::Green, "Axis_%d read start....", 0);
  con.Print(Colour::Yellow, "changed");
  con.Print(Colour::Red, "AxisPara:get_config_section error!");
  con.Blank();
  con.SetColour(Colour::Red);  // parts of a line are not counted
  con.Text("-init");
  con.Reset();
  std::fflush(out);
  // Print puts the line break before the reset code, Blank emits a bare newline without colour,
  // and the SetColour, Text, Reset sequence adds no newline.
  EXPECT_EQ(std::string(buf, len),
            "\033[1;32mAxis_0 read start....\n\033[0m"
            "\033[1;33mchanged\n\033[0m"
            "\033[1;31mAxisPara:get_config_section error!\n\033[0m"
            "\n\033[1;31m-init\033[0m");
  // Red is used twice above, but only the Print call counts.
  EXPECT_EQ(con.RedLines(), 1);
  // Close comes before free because the stream still uses the buffer until then.
  std::fclose(out);
  std::free(buf);
}

TEST(LoaderConsole, ReportOptionsSelectReports) {
  // InfoPrint x InfoType -> values of axes, warnings of axes, cam values.
  struct Case {
    int print, type;
    bool axis_values, axis_warnings, cam_values;
  };
  // The rows show print 1 enabling values, 2 warnings and 3 both, while type 0 selects axes and
  // cams, 1 axes only, 2 cams only and 3 neither. Cam values need the value setting, so {2, 0}
  // shows axis warnings alone.
  const Case cases[] = {
      {0, 0, false, false, false}, {1, 0, true, false, true},  {2, 0, false, true, false},
      {3, 0, true, true, true},    {3, 1, true, true, false},  {3, 2, false, false, true},
      {3, 3, false, false, false}, {1, 2, false, false, true}, {2, 1, false, true, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.print << " " << c.type);
    const ReportOptions r{c.print, c.type};
    EXPECT_EQ(r.ShowAxisValues(), c.axis_values);
    EXPECT_EQ(r.ShowAxisWarnings(), c.axis_warnings);
    EXPECT_EQ(r.ShowCamInfo(), c.cam_values);
  }
}

}  // namespace
