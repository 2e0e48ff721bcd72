// Axis sections: defaults, strict values, clamps, the -init keys, gantry pairs and calibration.
#include "ncloader/tests/loader_fixture.h"

#include <functional>

#include "ncloader/AxisKeys.h"

namespace {

// Walks the loader's own key table, so it shows that each key is looked up, reported and stored
// under its own index; a wrong index or default in that table is left to the hand-written rows of
// axis_key_numbering_test.cpp. Needs -init, or the output scale, the axis type and the encoder
// direction would not be read, and -warn for the messages about missing keys.
TEST_F(LoaderTest, EmptySectionGivesEveryDefault) {
  Axis(0).dData[Unuseful_21] = 7.0;  // no key writes it
  LoaderRun r = Load("[AXIS_0]\n", {"-init", "-warn"});
  for (const AxisKey &k : kAxisKeys) {
    SCOPED_TRACE(k.key);
    // The table keeps a bool default as a number, and anything but 0 counts as 1.
    if (k.kind == AxisKeyKind::Bool)
      EXPECT_EQ(Axis(0).bData[k.index], k.def != 0 ? 1 : 0);
    else
      EXPECT_EQ(Axis(0).dData[k.index], k.index == AxisDefaultVel ? 300.0 : k.def);  // clamped to 500
    // Stops before the value, because its form depends on the kind of key: the two checks after
    // the loop pin six decimals for a double and a bare digit for a bool.
    EXPECT_TRUE(r.Has(std::string("[Warn] (Axis_0)Cannot find ") + k.key + ",will use default value:")) << r.out;
  }
  EXPECT_TRUE(r.Has(Colour::Yellow, "[Warn] (Axis_0)Cannot find DD_AXIS_VEL,will use default value:500.000000"));
  EXPECT_TRUE(r.Has(Colour::Yellow, "[Warn] (Axis_0)Cannot find BD_ENCODER_DIRECTION,will use default value:1"));
  // The 7 planted before the load survives: loading writes the parameters it has keys for and does
  // not clear the rest of the axis.
  EXPECT_EQ(Axis(0).dData[Unuseful_21], 7.0);
  // Without CAL_NUM the built-in table of 16 heights is used, running from 0.1 in entry 0 to 20 in
  // entry 15.
  EXPECT_EQ(Axis(0).stCali.num, 16);
  EXPECT_EQ(Axis(0).stCali.H[0], 0.1);
  EXPECT_EQ(Axis(0).stCali.H[15], 20.0);
  EXPECT_TRUE(r.Has(Colour::Yellow, "[Warn]:Cannot find calibration points number,NC will use default parameter!"));
}

// One load of a single axis and what must come of it. Only the listed messages are looked for, so
// an empty list does not mean that nothing is printed. A yellow message leaves the status at 0, a
// red one makes it 1.
struct AxisCase {
  const char *what;
  std::string keys;  // lines of section AXIS_0
  std::vector<std::string> options;
  // Must be set in each row, as the loop calls it without a test; an empty std::function would
  // throw.
  std::function<void(const MC_Axis_para &)> check;
  std::vector<std::string> printed;  // messages, with their colour as the first character: G, Y or R
  int status;
};

Colour ColourOf(char c) { return c == 'G' ? Colour::Green : c == 'Y' ? Colour::Yellow : Colour::Red; }

// Keys a row leaves out get their defaults first and are clamped after that. With FIND_BOARD_VEL =
// 1, the missing leave-board speed starts at its default 10 and ends at 5 times 1, which is 5.
TEST_F(LoaderTest, AxisKeysAreReadStrictlyAndClamped) {
  const AxisCase cases[] = {
      {"a clamp uses the clamped maximum; the report shows the value read",
       "DD_AXIS_VEL = 100\nDD_AXIS_DEFAULT_VEL = 300\n", {"-info"},
       [](const MC_Axis_para &p) {
         EXPECT_EQ(p.dData[AxisVeloMax], 100.0);
         // DD_AXIS_DEFAULT_VEL comes before DD_AXIS_VEL in reading order, so its clamp has to wait
         // until the maximum is known: 300 is read and reported, then lowered to 100. Clamping at
         // once would use the maximum of 0 that the kernel started with.
         EXPECT_EQ(p.dData[AxisDefaultVel], 100.0);
       },
       {"Y(Axis_0)DD_AXIS_DEFAULT_VEL:(Double) 100.000000 ==> 300.000000",
        "Y(Axis_0)DD_AXIS_VEL:(Double) 0.000000 ==> 100.000000"},
       0},
      {"leave-board speed within 5 times the find-board speed", "FIND_BOARD_VEL = 1\n", {},
       [](const MC_Axis_para &p) { EXPECT_EQ(p.dData[LeaveBoardVel], 5.0); }, {}, 0},
      {"negative acceleration gives 0, and so does the follow acceleration", "DD_AXIS_ACC = -5\n", {},
       [](const MC_Axis_para &p) {
         EXPECT_EQ(p.dData[AxisAcc], 0.0);
         // DD_FOLLOW_ACC is not in the file; its default 5000 is bounded by the axis acceleration,
         // which has just become 0.
         EXPECT_EQ(p.dData[FollowAcc], 0.0);
       },
       {}, 0},
      {"upper bounds", "DD_LEARFROG_N = 250\nFOLLOW_WEIGHT = 2\nDD_AXIS_MOVETYPE = 4\nDD_VEL_ADJUST_PERIOD = 101\n", {},
       [](const MC_Axis_para &p) {
         // This is where DD_LEARFROG_N is stored, whatever the two names suggest: 250 is cut to
         // 100. In the same way DD_VEL_ADJUST_PERIOD lands in DelayPeriod_cf, where 101 becomes
         // 100.
         EXPECT_EQ(p.dData[HCompPeriod], 100.0);
         EXPECT_EQ(p.dData[FollowWeight], 1.0);
         EXPECT_EQ(p.dData[AxisMoveType], 1.0);
         EXPECT_EQ(p.dData[DelayPeriod_cf], 100.0);
       },
       {}, 0},
      {"speeds above the maximum", "DD_AXIS_VEL = 50\nDD_MANUAL_FAST_VEL = 80\nSELFTUNING_VEL = 60\nDD_HOME_FAST_VEL = 99\n",
       {},
       [](const MC_Axis_para &p) {
         EXPECT_EQ(p.dData[ManualFastVelocity], 50.0);
         EXPECT_EQ(p.dData[SelfTuningVel], 50.0);
         EXPECT_EQ(p.dData[HomeFastVelocity], 50.0);
         EXPECT_EQ(p.dData[FollowVel], 50.0);  // default 300, clamped
         // The default 10 is already below the maximum of 50 and stays: the clamp lowers values
         // and does not pull them up to the bound.
         EXPECT_EQ(p.dData[HomeSlowVelocity], 10.0);
       },
       {}, 0},
      {"unclamped keys take any number", "DD_NEG_SOFT_LIMIT = -1e3 ; mm\nCAL_OVER_UP_COORD = -2.5\n", {},
       [](const MC_Axis_para &p) {
         // The exponent form is accepted, and the "; mm" behind the value is cut off as a comment
         // before the strict number check sees it.
         EXPECT_EQ(p.dData[SWLimitNeg], -1000.0);
         EXPECT_EQ(p.dData[CalOverUpCoord], -2.5);
       },
       {}, 0},
      {"output scale 0 with -init", "DD_AXIS_OUTPUT_SCALE = 0\n", {"-init"},
       [](const MC_Axis_para &p) { EXPECT_EQ(p.dData[AxisOutPutScale], 0.0001); }, {}, 0},
      {"-init keys are not read without -init",
       "DD_AXIS_OUTPUT_SCALE = 0.5\nDD_AXIS_TYPE = 2\nBD_ENCODER_DIRECTION = 0\n", {},
       [](const MC_Axis_para &p) {
         EXPECT_EQ(p.dData[AxisOutPutScale], 0.0001);  // as the kernel set it
         EXPECT_EQ(p.dData[AxisType], 0.0);
         // The encoder direction defaults to 1, so a 0 shows that a skipped key does not fall back
         // to its default either.
         EXPECT_EQ(p.bData[EncoderDir], 0);
       },
       {}, 0},
      {"bool words and numbers", "BD_OPEN_POS_LIMIT = false\nBD_OPEN_NEG_LIMIT = Yes\nBD_HOME_DIRECTION = 2\n", {"-i"},
       [](const MC_Axis_para &p) {
         EXPECT_EQ(p.bData[EnableLimitPos], 0);
         EXPECT_EQ(p.bData[EnableLimitNeg], 1);
         // A number other than 0 is true and is stored as 1, not as the 2 in the file. The report
         // shows the stored form, yellow for the change from 0 to 1 and green where old and new
         // agree.
         EXPECT_EQ(p.bData[HomeDirection], 1);
       },
       {"G(Axis_0)BD_OPEN_POS_LIMIT:(bool) 0 ==> 0", "Y(Axis_0)BD_HOME_DIRECTION:(bool) 0 ==> 1"}, 0},
      {"a bad number is red and takes the default", "DD_AXIS_VEL = 5OO\nDD_AXIS_JERK = nan\n", {},
       [](const MC_Axis_para &p) {
         // The file has two letters O behind the 5. The whole text must be a number, so the
         // leading 5 is not taken and the default 500 applies.
         EXPECT_EQ(p.dData[AxisVeloMax], 500.0);
         // The C library's number parser would take "nan"; the loader refuses it, since a NaN
         // passes through comparisons such as clamps unpredictably.
         EXPECT_EQ(p.dData[AxisJerk], 50000.0);
       },
       {"R[Error] (Axis_0)DD_AXIS_VEL:\"5OO\" is not a number,will use default value:500.000000",
        "R[Error] (Axis_0)DD_AXIS_JERK:\"nan\" is not a number,will use default value:50000.000000"},
       1},
      {"a bad bool is red and takes the default", "BD_ENCODER_DIRECTION = 0.5\nBD_MOTOR_POLARITY\n", {"-init"},
       [](const MC_Axis_para &p) {
         EXPECT_EQ(p.bData[EncoderDir], 1);
         // The key stands without "=", and counts as present with an empty value: a red error and
         // status 1, not the yellow message for a missing key.
         EXPECT_EQ(p.bData[MotorPolarity], 0);
       },
       {"R[Error] (Axis_0)BD_ENCODER_DIRECTION:\"0.5\" is not a bool,will use default value:1",
        "R[Error] (Axis_0)BD_MOTOR_POLARITY:\"\" is not a bool,will use default value:0"},
       1},
      {"axis type: the four types only", "DD_AXIS_TYPE = 7\n", {"-init"},
       [](const MC_Axis_para &p) { EXPECT_EQ(p.dData[AxisType], 0.0); },
       {"R[Error] (Axis_0)DD_AXIS_TYPE:\"7\" is not an axis type (0 to 3),will use default value:0.000000"}, 1},
      {"axis type: no fractions", "DD_AXIS_TYPE = 2.5\n", {"-init"},
       [](const MC_Axis_para &p) { EXPECT_EQ(p.dData[AxisType], 0.0); }, {}, 1},
      {"axis type 1", "DD_AXIS_TYPE = 1.0\n", {"-init"},
       [](const MC_Axis_para &p) { EXPECT_EQ(p.dData[AxisType], 1.0); }, {}, 0},
      {"calibration table", "CAL_NUM = 3\nCAL_HEIGHT_0 = 0.5\nCAL_HEIGHT_1 = 1\nCAL_HEIGHT_2 = 4\n", {},
       [](const MC_Axis_para &p) {
         EXPECT_EQ(p.stCali.num, 3);
         EXPECT_EQ(p.stCali.H[2], 4.0);
         // Entries from num onwards are 0; the default table does not show through behind the
         // three heights of the file.
         EXPECT_EQ(p.stCali.H[3], 0.0);
       },
       {}, 0},
      {"calibration count in upload form", "CAL_NUM = 1.00000000\nCAL_HEIGHT_0 = 2.00000000\n", {},
       [](const MC_Axis_para &p) { EXPECT_EQ(p.stCali.num, 1); }, {}, 0},
      {"31 points: default table", "CAL_NUM = 31\n", {},
       [](const MC_Axis_para &p) { EXPECT_EQ(p.stCali.num, 16); },
       {"Y[Warn]:The setting of calibration points number is wrong,NC will use default calibration parameter!"}, 0},
      {"heights not rising: default table", "CAL_NUM = 3\nCAL_HEIGHT_0 = 1\nCAL_HEIGHT_1 = 2\nCAL_HEIGHT_2 = 2\n", {},
       [](const MC_Axis_para &p) {
         EXPECT_EQ(p.stCali.num, 16);
         // Heights must rise strictly, so the second 2 spoils the table. It is then replaced as a
         // whole: entry 1 holds the default 0.2, not the valid 2 from the file.
         EXPECT_EQ(p.stCali.H[1], 0.2);
       },
       {"Y[Warn]:Calibration height must be increasing,NC will use default follow static calibration parameter!"}, 0},
      {"first height not above 0", "CAL_NUM = 1\nCAL_HEIGHT_0 = 0\n", {},
       [](const MC_Axis_para &p) { EXPECT_EQ(p.stCali.num, 16); }, {}, 0},
      {"missing height: default table", "CAL_NUM = 2\nCAL_HEIGHT_0 = 1\n", {},
       [](const MC_Axis_para &p) { EXPECT_EQ(p.stCali.num, 16); },
       {"Y[Warn]:NC will use default follow static calibration parameter!"}, 0},
      {"bad height: default table", "CAL_NUM = 2\nCAL_HEIGHT_0 = 1\nCAL_HEIGHT_1 = 2mm\n", {},
       [](const MC_Axis_para &p) { EXPECT_EQ(p.stCali.num, 16); }, {}, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh kernel for each row, so that the old values in the reports are known and nothing
    // carries over from the row before.
    KernelStart(1, 0);
    LoaderRun r = Load("[AXIS_0]\n" + c.keys, c.options);
    EXPECT_EQ(r.status, c.status) << r.out;
    c.check(Axis(0));
    for (const auto &p : c.printed) EXPECT_TRUE(r.Has(ColourOf(p[0]), p.substr(1))) << p << "\n" << r.out;
  }
}

// No axis type is set here: the slave list of axis 0 alone makes axis 1 a slave. Passing {} as the
// options matters, as Load without that argument also reads the -init keys.
TEST_F(LoaderTest, WithoutInitTheSlaveKeepsItsPairAndTakesItsMaxDifference) {
  KernelStart(2, 0);
  Axis(0).stGantry.iSlaveNum = 1;
  Axis(0).stGantry.iSlaveId[0] = 1;
  LoaderRun r = Load("[AXIS_0]\n[AXIS_1]\nDD_GANTRY_MAX_DIFF = 3\nDD_GANTRY_MASTER = 0\n", {});
  EXPECT_EQ(Axis(0).stGantry.iSlaveNum, 1);
  EXPECT_EQ(Axis(1).stGantry.dMaxDiff, 3.0);
  r = Load("[AXIS_0]\n[AXIS_1]\nDD_GANTRY_MAX_DIFF = three\n", {});
  EXPECT_EQ(r.status, LOADER_ERRORS);
  // The kernel was not restarted, so the 3 comes from the first load: a bad difference is an error
  // and keeps the running value instead of taking a default.
  EXPECT_EQ(Axis(1).stGantry.dMaxDiff, 3.0);
}

// The two optional members combine. An error without a check means that the file's pairs are
// refused, an error with a check that the pair is registered in spite of the message, and a null
// error that the load ends clean.
struct GantryCase {
  const char *what;
  int axes;
  std::string file;
  const char *error;  // red message, or null
  std::function<void(LoaderTest &)> check;
};

// The keys must end with a line feed, or the header of the next section would be glued to the last
// key line.
std::string Section(int a, const std::string &keys) { return "[AXIS_" + std::to_string(a) + "]\n" + keys; }
const char *const kPairsNotTaken =
    "Gantry Error:The gantry pairs of this file are not taken: every axis keeps the gantry set-up it runs with (axis "
    "types 2 and 3, slave lists, direction and difference, output scales of the paired axes)!";
const std::string kMaster = "DD_AXIS_TYPE = 2\n";
// Complete on purpose: with all four slave keys present, a row that uses it fails only for the
// reason it names.
const std::string kSlaveOf0 = "DD_AXIS_TYPE = 3\nDD_GANTRY_MASTER = 0\nBD_GANTRY_DIRECTION = 1\nDD_GANTRY_MAX_DIFF = 2\n";

TEST_F(LoaderTest, GantrySlavesRegisterWithTheirMaster) {
  std::string six_slaves = Section(0, kMaster);
  // Axes 1 to 5 fill the master's list, so axis 6 is the one refused.
  for (int s = 1; s <= 6; ++s) six_slaves += Section(s, kSlaveOf0);
  const GantryCase cases[] = {
      {"no master id", 2, Section(0, kMaster) + Section(1, "DD_AXIS_TYPE = 3\n"),
       "Gantry Error(Axis_1):The type of axis is gantry slave,but the setting of master ID is no!", nullptr},
      {"master id of no configured axis", 2, Section(0, kMaster) + Section(1, "DD_AXIS_TYPE = 3\nDD_GANTRY_MASTER = 2\n"),
       "Gantry Error(Axis_1):The setting of master ID  is wrong!", nullptr},
      {"negative master id", 2, Section(0, kMaster) + Section(1, "DD_AXIS_TYPE = 3\nDD_GANTRY_MASTER = -1\n"),
       "Gantry Error(Axis_1):The setting of master ID  is wrong!", nullptr},
      {"master is no gantry master", 2, Section(0, "") + Section(1, kSlaveOf0),
       "Gantry Error(Axis_1):The axis type of master must be gantry master!", nullptr},
      {"gear ratios differ", 2, Section(0, kMaster + "DD_AXIS_OUTPUT_SCALE = 0.001\n") + Section(1, kSlaveOf0),
       "Gantry Error(Axis_1):The master and slave's gear ratio must be same!", nullptr},
      {"sixth slave", 7, six_slaves, "Gantry Error(Axis_6):The slaves of gantry master are full!", nullptr},
      {"mirrored slave", 2, Section(0, kMaster + "DD_AXIS_OUTPUT_SCALE = 0.0002\n") +
                                 Section(1, kSlaveOf0 + "DD_AXIS_OUTPUT_SCALE = -0.0002\n"),
       nullptr,
       [](LoaderTest &t) {
         // Gear ratios are compared without their sign: 0.0002 and -0.0002 pair up, while 0.001
         // against the default 0.0001 in the row above does not.
         EXPECT_EQ(t.Axis(0).stGantry.iSlaveNum, 1);
         EXPECT_EQ(t.Axis(1).stGantry.bDir, 1);
         EXPECT_EQ(t.Axis(1).stGantry.dMaxDiff, 2.0);
       }},
      {"slave below its master, upload form of the id", 4,
       Section(0, "") + Section(1, "DD_AXIS_TYPE = 3\nDD_GANTRY_MASTER = 3.00000000\nBD_GANTRY_DIRECTION = 0\n"
                                   "DD_GANTRY_MAX_DIFF = 1.5\n") +
           Section(2, "") + Section(3, kMaster),
       nullptr,
       [](LoaderTest &t) {
         // The slave's section comes before its master's, so pairing must wait until the types of
         // all axes are read; otherwise axis 3 would not yet be a master.
         EXPECT_EQ(t.Axis(3).stGantry.iSlaveNum, 1);
         EXPECT_EQ(t.Axis(3).stGantry.iSlaveId[0], 1);
         EXPECT_EQ(t.Axis(1).stGantry.dMaxDiff, 1.5);
       }},
      {"slave keys missing: registered, reported", 2, Section(0, kMaster) + Section(1, "DD_AXIS_TYPE = 3\nDD_GANTRY_MASTER = 0\n"),
       "Can't find \"BD_GANTRY_DIRECTION\"",
       [](LoaderTest &t) {
         EXPECT_EQ(t.Axis(0).stGantry.iSlaveNum, 1);
         // Without BD_GANTRY_DIRECTION the direction is 0.
         EXPECT_EQ(t.Axis(1).stGantry.bDir, 0);
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    KernelStart(c.axes, 0);
    LoaderRun r = Load(c.file);
    if (c.error != nullptr) {
      EXPECT_EQ(r.status, LOADER_ERRORS);
      EXPECT_TRUE(r.Has(Colour::Red, c.error)) << r.out;
    } else {
      EXPECT_EQ(r.status, LOADER_DONE) << r.out;
    }
    if (c.check) {
      c.check(*this);
    } else {
      // A pair that fails: none of the file's pairs is taken, every axis keeps the set-up it had.
      EXPECT_TRUE(r.Has(Colour::Red, kPairsNotTaken)) << r.out;
      // Covers the valid axes too: in the six-slave row the master and the first five slaves also
      // stay at type 0 with empty lists.
      for (int a = 0; a < c.axes; ++a) {
        EXPECT_EQ(Axis(a).dData[AxisType], 0.0) << a;
        EXPECT_EQ(Axis(a).stGantry.iSlaveNum, 0) << a;
      }
    }
  }
}

TEST_F(LoaderTest, SecondInitRunRegistersEachSlaveOnce) {
  KernelStart(4, 0);
  const std::string file = Section(0, "") + Section(1, "DD_AXIS_TYPE = 3\nDD_GANTRY_MASTER = 3\nBD_GANTRY_DIRECTION = 1\nDD_GANTRY_MAX_DIFF = 2\n") + Section(2, "") +
                           Section(3, kMaster);
  // Stale entries of an earlier configuration go too.
  Axis(0).stGantry.iSlaveNum = 2;
  Axis(0).stGantry.iSlaveId[1] = 2;
  EXPECT_EQ(Load(file).status, LOADER_DONE);
  // A copy of the whole parameter block, to compare with after the second load into the same
  // running kernel. A load that added slaves without first clearing the lists would leave axis 3
  // with two entries.
  const auto first = std::make_unique<MC_Para_t>(nc->Para);
  EXPECT_EQ(Load(file).status, LOADER_DONE);
  EXPECT_EQ(Axis(3).stGantry.iSlaveNum, 1);
  EXPECT_EQ(Axis(3).stGantry.iSlaveId[0], 1);
  EXPECT_EQ(Axis(0).stGantry.iSlaveNum, 0);
  EXPECT_EQ(std::memcmp(first.get(), &nc->Para, sizeof(MC_Para_t)), 0);
}

}  // namespace
