// The numbering of the axis parameters that the kernel and the PLC share, written out here by hand
// (key, kind, index, default) rather than taken from the loader's own table: a swapped index or a
// changed default in the loader, or in the parameter enumerations, fails here.
#include "ncloader/tests/loader_fixture.h"

#include <sstream>

namespace {

struct Row {
  const char *key;
  bool is_bool;
  int index;      // into bData for bool keys, into dData for double keys
  double def;
  bool init_only;
};

// In reading order.
const Row kRows[] = {
    {"BD_STOP_IN_ADVANCE", true, 7, 0, false},
    {"BD_STOP_TYPE_IN_ERROR", true, 11, 0, false},
    {"DD_AXIS_MOVETYPE", false, 10, 0, false},
    {"DD_AXIS_DEFAULT_VEL", false, 30, 300, false},
    {"DD_AXIS_VEL", false, 2, 500, false},
    {"DD_AXIS_ACC", false, 3, 5000, false},
    {"DD_AXIS_DCC", false, 4, 5000, false},
    {"DD_AXIS_JERK", false, 5, 50000, false},
    {"DD_AXIS_EMERGENCY_ACC", false, 36, 100000, false},
    {"BD_HOME_DIRECTION", true, 2, 0, false},
    {"DD_HOME_SLOW_VEL", false, 0, 10, false},
    {"DD_HOME_FAST_VEL", false, 1, 30, false},
    {"DD_HOME_BACK_DIS", false, 27, 0, false},
    {"BD_OPEN_POS_LIMIT", true, 0, 0, false},
    {"BD_OPEN_NEG_LIMIT", true, 1, 0, false},
    {"DD_POS_SOFT_LIMIT", false, 7, 0, false},
    {"DD_NEG_SOFT_LIMIT", false, 8, 0, false},
    {"DD_SOFTLIMIT_TOLERANCE", false, 34, 0, false},
    {"BD_FOLLOW_DOWN_PROTECT", true, 12, 0, false},
    {"DD_FOLLOW_VEL", false, 18, 300, false},
    {"DD_FOLLOW_DOWN_VEL", false, 23, 300, false},
    {"DD_FOLLOW_ACC", false, 19, 5000, false},
    {"DD_FOLLOW_DCC", false, 20, 5000, false},
    {"DD_FOLLOW_WIDTH", false, 22, 0.2, false},
    {"DD_FOLLOW_LIFT_RESPONSE", false, 24, 50, false},
    {"DD_FOLLOW_TIME_OUT", false, 25, 9000, false},
    {"DD_FROG_DOWN_DISTANCE", false, 26, 0, false},
    {"DD_LEARFROG_N", false, 41, 5, false},
    {"DD_LP_FREQ", false, 42, 10, false},
    {"FOLLOW_WEIGHT", false, 48, 0.25, false},
    {"TDKI_H0", false, 50, 20, false},
    {"BD_CALIBRATION_DIR", true, 9, 0, false},
    {"BD_HEIGHT_TYPE", true, 10, 0, false},
    {"CALI_CAP_STEP", false, 43, 1000, false},
    {"FIND_BOARD_VEL", false, 44, 2, false},
    {"LEAVE_BOARD_VEL", false, 45, 10, false},
    {"H_WARN_HEIGHT", false, 46, 0, false},
    {"H_WARN_FILTER_TIME", false, 47, 0, false},
    {"CALI_CAP_SUM_STEP", false, 49, 5000, false},
    {"CAL_OVER_UP_COORD", false, 51, 0, false},
    {"RTCALI_BODYCAP_WARN", false, 52, 20000, false},
    {"RTCALI_EFFECT_DIS", false, 53, 50, false},
    {"RTCALI_EFFECT_H", false, 54, 50, false},
    {"DD_CALIBRATION_HEIGHT", false, 40, 10, false},
    {"SELFTUNING_VEL", false, 60, 50, false},
    {"BD_ENCODER_TYPE", true, 4, 0, false},
    {"DD_HOME_ABSOLUTE_OFFSET", false, 14, 0, false},
    {"DD_VEL_SCALE_FACTOR", false, 15, 1, false},
    {"DD_VEL_ADJUST_PERIOD", false, 16, 5, false},
    {"DD_VEL_FEEDFORWARD", false, 9, 0.01, false},
    {"DD_VEL_ADJUST_MODE", false, 39, 0, false},
    {"BD_POSLAG_MONITOR", true, 5, 0, false},
    {"DD_MAX_POSLAG_VALUE", false, 17, 0, false},
    {"BD_MOTOR_POLARITY", true, 6, 0, false},
    {"DD_AXIS_MAX_TORQUE", false, 31, 1000, false},
    {"DD_TORQUE_FEEDFORWARD", false, 32, 1, false},
    {"DD_MANUAL_SLOW_VEL", false, 12, 50, false},
    {"DD_MANUAL_FAST_VEL", false, 13, 100, false},
    {"BD_OPEN_BACKLASH", true, 8, 0, false},
    {"DD_BACKLASH_COMP", false, 35, 0, false},
    {"DD_AXIS_OUTPUT_SCALE", false, 6, 0.0001, true},
    {"DD_AXIS_TYPE", false, 11, 0, true},
    {"BD_ENCODER_DIRECTION", true, 13, 1, true},
};
static_assert(sizeof kRows / sizeof kRows[0] == 63, "63 axis keys");

// A value for row r that no clamp changes and no other row has: 1/1000 steps below 0.1 (the
// lowest fixed upper bound of a clamp is 1), and thousands for the maximum velocity, acceleration
// and deceleration that bound other keys; the axis type is a whole number.
double DistinctValue(int r) {
  const int index = kRows[r].index;
  if (!kRows[r].is_bool && (index == 2 || index == 3 || index == 4)) return 1000.0 * (r + 1);
  if (!kRows[r].is_bool && index == 11) return 1.0;
  return 0.001 * (r + 1);
}

TEST_F(LoaderTest, EveryAxisKeySetsItsOwnParameter) {
  KernelStart(1, 0);
  std::ostringstream file;
  file << "[AXIS_0]\n";
  for (int r = 0; r < 63; ++r) {
    const Row &row = kRows[r];
    if (row.is_bool)
      file << row.key << " = " << (row.def != 0 ? 0 : 1) << "\n";
    else
      file << row.key << " = " << DistinctValue(r) << "\n";
  }
  LoaderRun run = Load(file.str());
  EXPECT_EQ(run.status, LOADER_DONE) << run.out;
  for (int r = 0; r < 63; ++r) {
    const Row &row = kRows[r];
    SCOPED_TRACE(row.key);
    if (row.is_bool)
      EXPECT_EQ(Axis(0).bData[row.index], row.def != 0 ? 0 : 1);
    else
      EXPECT_DOUBLE_EQ(Axis(0).dData[row.index], DistinctValue(r));
  }
}

TEST_F(LoaderTest, EveryAxisKeyHasItsDefault) {
  for (bool init : {true, false}) {
    SCOPED_TRACE(init ? "-init" : "without -init");
    KernelStart(2, 0);
    // What the kernel leaves in the -init keys when they are not read.
    Axis(0).dData[11] = 2;
    Axis(0).bData[13] = 0;
    LoaderRun run = Load("[AXIS_0]\n[AXIS_1]\n", init ? std::vector<std::string>{"-init"} : std::vector<std::string>{});
    EXPECT_EQ(run.status, LOADER_DONE) << run.out;
    for (const Row &row : kRows) {
      SCOPED_TRACE(row.key);
      if (row.init_only && !init) continue;
      // The default velocity is clamped to the default maximum velocity.
      const double expected = row.index == 30 && !row.is_bool ? 300 : row.def;
      if (row.is_bool)
        EXPECT_EQ(Axis(0).bData[row.index], expected != 0 ? 1 : 0);
      else
        EXPECT_DOUBLE_EQ(Axis(0).dData[row.index], expected);
    }
    if (!init) {
      EXPECT_EQ(Axis(0).dData[11], 2.0);
      EXPECT_EQ(Axis(0).bData[13], 0);
    }
  }
}

// The upload writes the keys in reading order, except that the encoder direction follows the
// encoder type, the backlash value comes before its switch, and the output scale and the axis type
// come last.
TEST_F(LoaderTest, UploadWritesTheKeysInItsOwnOrder) {
  std::vector<std::string> expected;
  for (const Row &row : kRows) {
    const std::string key = row.key;
    if (key == "BD_ENCODER_DIRECTION" || key == "DD_AXIS_OUTPUT_SCALE" || key == "DD_AXIS_TYPE") continue;
    if (key == "BD_OPEN_BACKLASH") {
      expected.push_back("DD_BACKLASH_COMP");
      expected.push_back(key);
      continue;
    }
    if (key == "DD_BACKLASH_COMP") continue;
    expected.push_back(key);
    if (key == "BD_ENCODER_TYPE") expected.push_back("BD_ENCODER_DIRECTION");
  }
  expected.push_back("DD_AXIS_OUTPUT_SCALE");
  expected.push_back("DD_AXIS_TYPE");
  ASSERT_EQ(expected.size(), 63u);

  KernelStart(1, 0);
  ASSERT_EQ(Load("[AXIS_0]\n").status, LOADER_DONE);
  const std::string path = dir.write("NcConfig.ini", "");
  ASSERT_EQ(Run({"-path", path, "-upload"}).status, LOADER_DONE);
  std::istringstream text(ReadFileText(path));
  std::vector<std::string> written;
  for (std::string line; std::getline(text, line);) {
    const size_t eq = line.find(" = ");
    if (eq == std::string::npos) continue;
    written.push_back(line.substr(0, eq));
    if (written.size() == expected.size()) break;
  }
  EXPECT_EQ(written, expected);
}

}  // namespace
