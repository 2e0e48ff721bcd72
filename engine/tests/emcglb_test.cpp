// The engine's INI settings and the conversion of lengths into the display unit.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "engine/emcglb.hh"

namespace {

// An INI file of this test, removed with the object.
class IniText {
 public:
  explicit IniText(const std::string& text)
      : path_("/tmp/engine_ini_" + std::to_string(getpid()) + "_" + std::to_string(counter_++) + ".ini") {
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // the constructor returns.
    std::ofstream(path_) << text;
  }
  ~IniText() { std::remove(path_.c_str()); }
  // The pointer is valid only as long as the object lives.
  const char* path() const { return path_.c_str(); }

 private:
  // Together with the process id this keeps names apart when several objects exist at once, as in
  // RefusedFilesChangeNothing.
  static inline int counter_ = 0;
  std::string path_;
};

TEST(EmcSettings, StartWithTheDefaultFileAndJogsNotReversed) {
  EmcSettings s;
  EXPECT_STREQ("/opt/velmarin/share/linuxcnc/linuxcnc.nml", s.emc_nmlfile);
  EXPECT_EQ(0, s.emc_debug);
  for (int p : s.jogPol) EXPECT_EQ(1, p);
  // 0 stands for no unit chosen yet; emcConvertLinearUnits then returns lengths unchanged.
  EXPECT_EQ(0, s.linearUnitConversion);
  EXPECT_EQ(0, s.angularUnitConversion);
}

TEST(EmcIniLoad, ReadsItsKeys) {
  struct Case {
    const char* name;
    std::string ini;
    void (*check)(const EmcSettings&);
  };
  // The debug number follows the C prefixes, so 0x40 is 64 and 010 is 8. The long NML line has 9
  // characters of key and equals sign plus a path of 246, 255 in all.
  const Case cases[] = {
      {"hex debug", "[EMC]\nDEBUG = 0x40\n", [](const EmcSettings& s) { EXPECT_EQ(64, s.emc_debug); }},
      {"octal debug", "[EMC]\nDEBUG = 010\n", [](const EmcSettings& s) { EXPECT_EQ(8, s.emc_debug); }},
      {"debug missing", "[EMC]\nNML_FILE = /x.nml\n", [](const EmcSettings& s) { EXPECT_EQ(0, s.emc_debug); }},
      {"debug no number", "[EMC]\nDEBUG = lots\n", [](const EmcSettings& s) { EXPECT_EQ(0, s.emc_debug); }},
      {"nml file", "[EMC]\nNML_FILE = /etc/other.nml\n",
       [](const EmcSettings& s) { EXPECT_STREQ("/etc/other.nml", s.emc_nmlfile); }},
      {"nml file on the longest line the INI library reads whole", "[EMC]\nNML_FILE=/" + std::string(245, 'n') + "\n",
       [](const EmcSettings& s) { EXPECT_EQ(246u, std::string(s.emc_nmlfile).size()); }},
      {"polarities",
       "[AXIS_0]\nJOGGING_POLARITY = 0\n[AXIS_1]\nJOGGING_POLARITY = -1\n[AXIS_2]\nJOGGING_POLARITY = 2\n"
       "[AXIS_3]\nJOGGING_POLARITY = no\n[AXIS_8]\nJOGGING_POLARITY = 0\n[AXIS_9]\nJOGGING_POLARITY = 0\n",
       [](const EmcSettings& s) {
         // Only an explicit 0 gives 0. The values -1, 2 and "no", like a section that is absent,
         // give 1.
         const int want[EMC_AXIS_MAX] = {0, 1, 1, 1, 1, 1, 1, 1, 0};
         for (int i = 0; i < EMC_AXIS_MAX; ++i) EXPECT_EQ(want[i], s.jogPol[i]) << "axis " << i;
       }},
      {"units", "[DISPLAY]\nLINEAR_UNITS = INCH\nANGULAR_UNITS = GRAD\n",
       [](const EmcSettings& s) {
         EXPECT_EQ(LINEAR_UNITS_INCH, s.linearUnitConversion);
         EXPECT_EQ(ANGULAR_UNITS_GRAD, s.angularUnitConversion);
       }},
      {"units in lower case", "[DISPLAY]\nLINEAR_UNITS = mm\nANGULAR_UNITS = deg\n",
       [](const EmcSettings& s) {
         // Unit names are case-sensitive, and an unknown one leaves the earlier choice in place,
         // unlike an unreadable DEBUG, which becomes 0.
         EXPECT_EQ(LINEAR_UNITS_CM, s.linearUnitConversion) << "kept";
         EXPECT_EQ(ANGULAR_UNITS_RAD, s.angularUnitConversion) << "kept";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmcSettings s("/start.nml");
    // The starting values differ from the defaults, so a setting that is kept can be told from one
    // that is reset: a missing DEBUG must turn this 5 into 0.
    s.emc_debug = 5;
    s.linearUnitConversion = LINEAR_UNITS_CM;
    s.angularUnitConversion = ANGULAR_UNITS_RAD;
    for (int& p : s.jogPol) p = 0;
    IniText ini(c.ini);
    ASSERT_EQ(0, emcIniLoad(ini.path(), s));
    c.check(s);
    if (c.ini.find("NML_FILE") == std::string::npos) {
      EXPECT_STREQ("/start.nml", s.emc_nmlfile);
    }
    if (c.ini.find("JOGGING") == std::string::npos) {
      for (int p : s.jogPol) EXPECT_EQ(1, p) << "every load sets the polarities afresh";
    }
  }
}

// A missing file, and an NML_FILE that would arrive cut (254 characters, or a line longer than the
// INI library reads whole).
TEST(EmcIniLoad, RefusedFilesChangeNothing) {
  // DEBUG stands before the refused path and the polarity after it. The defaults checked below
  // therefore show that a refused load stores nothing, not even the valid keys it met first.
  IniText tooLong("[EMC]\nDEBUG = 3\nNML_FILE = /" + std::string(253, 'n') + "\n[AXIS_0]\nJOGGING_POLARITY = 0\n");
  IniText cut("[EMC]\nDEBUG = 3\nNML_FILE=/" + std::string(246, 'n') + "\n");
  const char* files[] = {"/nonexistent/engine.ini", tooLong.path(), cut.path(), nullptr};
  for (const char* file : files) {
    EmcSettings s("/start.nml");
    s.linearUnitConversion = LINEAR_UNITS_MM;
    EXPECT_EQ(-1, emcIniLoad(file, s)) << (file ? file : "(null)");
    EXPECT_STREQ("/start.nml", s.emc_nmlfile);
    EXPECT_EQ(0, s.emc_debug);
    EXPECT_EQ(1, s.jogPol[0]);
    EXPECT_EQ(LINEAR_UNITS_MM, s.linearUnitConversion);
  }
}

TEST(EmcConvertLinearUnits, ConvertsMachineUnitsIntoTheDisplayUnit) {
  auto status = std::make_unique<EMC_STAT>();
  status->motion.traj.linearUnits = 2.0;  // machine units per millimetre
  status->task.programUnits = 3;
  struct Case {
    LINEAR_UNIT_CONVERSION conversion;
    int programUnits;
    double want;
  };
  // The length is always 10, which at 2 units per millimetre is 5 mm, so 0.5 cm. With AUTO the
  // program units decide: 1 is inch, 2 millimetre, 3 centimetre. For any other choice the 10 comes
  // back as it is, without even the division by the machine unit.
  const Case cases[] = {
      {LINEAR_UNITS_MM, 3, 5.0},
      {LINEAR_UNITS_CM, 3, 0.5},
      {LINEAR_UNITS_INCH, 3, 5.0 * 0.03937007874015748},
      {LINEAR_UNITS_AUTO, 3, 0.5},
      {LINEAR_UNITS_AUTO, 2, 5.0},
      {LINEAR_UNITS_AUTO, 1, 5.0 * 0.03937007874015748},
      {LINEAR_UNITS_AUTO, 7, 10.0},
      {LINEAR_UNITS_CUSTOM, 3, 10.0},
      {LINEAR_UNIT_CONVERSION(0), 3, 10.0},  // before any INI file
      {LINEAR_UNIT_CONVERSION(9), 3, 10.0},
  };
  for (const Case& c : cases) {
    status->task.programUnits = c.programUnits;
    // The comparison is exact, so the expected inch value is written as the same multiplication;
    // dividing by 25.4 could differ in the last bit.
    EXPECT_EQ(c.want, emcConvertLinearUnits(10.0, status.get(), c.conversion))
        << "conversion " << c.conversion << ", program units " << c.programUnits;
  }
}

TEST(EmcConvertLinearUnits, WithoutAUsableMachineUnitTheLengthStays) {
  auto status = std::make_unique<EMC_STAT>();
  EXPECT_EQ(7.0, emcConvertLinearUnits(7.0, nullptr, LINEAR_UNITS_MM));
  // Dividing by these would give infinity, NaN or 0. Millimetres are requested because that
  // conversion would otherwise divide, so an unchanged 7 shows that the unit was rejected.
  for (double perMm : {0.0, double(NAN), double(INFINITY)}) {
    status->motion.traj.linearUnits = perMm;
    EXPECT_EQ(7.0, emcConvertLinearUnits(7.0, status.get(), LINEAR_UNITS_MM)) << perMm;
  }
}

}  // namespace
