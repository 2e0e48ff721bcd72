// Homing modes and the homing state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "nc/tests/nc_move_fixture.h"

namespace {

struct HomeFixture : MoveFixture {
  HomeFixture() {
    para(0).dData[HomeFastVelocity] = 50.0;
    para(0).dData[HomeSlowVelocity] = 5.0;
  }
  int home(int mode, double distance = 0.0, double position = 0.0) {
    Axis_Cmd_t e{};
    e.Type = AxisCmd_Home;
    e.CmdData.MoveHome.HomingMode = mode;
    e.CmdData.MoveHome.Distance = distance;
    e.CmdData.MoveHome.Position = position;
    slot = nc_ring::post(hal().Axis[0].CmdQueue, e);
    return slot;
  }
  Axis_Cmd_t &cmd() { return hal().Axis[0].CmdQueue.CmdBuf[slot]; }
  // Steps with the reference cam on for actual positions in [lo, hi]; until answered.
  int run(double lo, double hi, int limit = 20000) {
    int i = 0;
    for (; i < limit && !cmd().Done && !cmd().Error; ++i) {
      const double x = status(0).dState[NTP_ActPos];
      cmd().CmdData.MoveHome.bCalibrationCam = x >= lo && x <= hi;
      step();
    }
    return i;
  }
  int slot = -1;
};

// Modes that take the present position as the reference.
TEST(Homing, DirectNamesThePresentPoint) {
  for (int mode : {MC_Direct, MC_RefPulse, MC_Block, MC_ForceCalibration, MC_ResetCalibration}) {
    HomeFixture k;
    k.home(mode, 0.0, 100.0);
    k.step();
    EXPECT_EQ(k.status(0).iState[NTP_HomingState], 2) << mode;  // homing in progress
    k.run(1, 0);
    EXPECT_TRUE(k.cmd().Done) << mode;
    k.step();
    EXPECT_DOUBLE_EQ(NC_GetAxisSetPos(0), 100.0) << mode;
    EXPECT_EQ(k.status(0).iState[NTP_HomingState], 1) << mode;
    EXPECT_NEAR(k.status(0).dState[NTP_ActPos], 100.0, 1e-9) << mode;
  }
}

// A feedback that is no number never becomes the reference: the homing fails with 112 in the cycle
// it would take the point (the reading arriving with the command, or the cycle after), the drive
// keeps the count it stands at, and the axis error is latched for the PLC.
TEST(Homing, NeverTakesAFaultedFeedbackAsTheReference) {
  for (int late : {0, 1}) {
    HomeFixture k;
    ManagePower_ctrl &pw = k.hal().Axis[0].Special[SpecialCmd_Power].Power;
    pw.Enable = 0;
    k.step();
    k.pins(0).motorPosFb = 50000.0;  // pushed 50 units out by hand, then powered there
    k.cycle();
    pw.Enable = 1;
    k.step(3);
    ASSERT_NEAR(k.set_pos(0), 50.0, 1e-9);
    k.home(MC_Direct, 0.0, 0.0);
    if (!late) k.pins(0).motorPosFb = NAN;
    k.cycle();
    if (late) k.pins(0).motorPosFb = NAN;
    for (int i = 0; i < 10; ++i) {
      k.cycle();
      EXPECT_EQ(k.pins(0).motorPosCmd, 50000.0) << late << " " << i;
    }
    EXPECT_TRUE(k.cmd().Error) << late;
    EXPECT_EQ(k.cmd().ErrorID, MC_ERROR_OPERA_IN_ERROR) << late;
    EXPECT_EQ(k.status(0).iState[NTP_HomingState], 0) << late;
    EXPECT_EQ(k.status(0).iState[NTP_ErrorCode], MC_ERROR_OPERA_IN_ERROR) << late;
    EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_ErrorStop) << late;
    EXPECT_EQ(k.priv(0).fZeroMotorPosFb, 0.0) << late;
  }
}

TEST(Homing, RunsTheCommandAsTakenWhenItsSlotIsReused) {
  HomeFixture k;
  k.home(MC_Direct, 10.0, 100.0);
  k.step();
  ASSERT_EQ(k.priv(0).iCurMode, Mode_Home);
  // The PLC fills the slot with another command while homing runs.
  Axis_Cmd_t other{};
  other.Type = AxisCmd_Halt;
  other.iBufidx = 7;
  other.CmdData.MoveHome.HomingMode = MC_UnHome;
  other.CmdData.MoveHome.Distance = 1e6;
  other.CmdData.MoveHome.Position = -1.0;
  k.cmd() = other;
  int i = 0;
  for (; i < 5000 && k.priv(0).iCurMode == Mode_Home; ++i) k.step();
  ASSERT_LT(i, 5000);
  EXPECT_EQ(k.priv(0).iHomeFlag, 1);
  EXPECT_NEAR(k.priv(0).fCurSetPos, 10.0, 1e-9);
  EXPECT_NEAR(NC_GetAxisSetPos(0), 100.0, 1e-9);
  EXPECT_FALSE(k.cmd().Done);  // the answer does not go to the other command
}

TEST(Homing, DefaultHomingFindsTheCamAndBacksOff) {
  HomeFixture k;
  k.para(0).bData[HomeDirection] = 1;  // search positive
  k.home(MC_DefaultHoming, 2.0, 50.0);
  k.run(20.0, 25.0);
  ASSERT_TRUE(k.cmd().Done) << k.cmd().ErrorID;
  k.step();
  // Zero is where the axis came to rest just below the cam, then the distance was moved.
  EXPECT_NEAR(NC_GetAxisSetPos(0), 50.0, 1e-9);
  EXPECT_NEAR(k.priv(0).fCurSetPos, 2.0, 1e-6);
  const double zero_units = k.priv(0).fZeroMotorPosFb * 0.001;
  EXPECT_GT(zero_units, 19.0);
  EXPECT_LT(zero_units, 20.0);
  EXPECT_EQ(k.status(0).iState[NTP_HomingState], 1);
}

TEST(Homing, FailuresLeaveTheAxisNotHomed) {
  struct Case {
    int mode;
    double cam_lo, cam_hi;
    bool enable_pos;
    double back;
    int error;
  } cases[] = {
      // The fast search sees a narrow cam but comes to rest beyond it.
      {MC_DefaultHoming, 1.0, 1.08, true, 0.0, MC_ERROR_HOME_CANNOT_FIND_BCAM},
      // Starting on a cam wider than the back-off distance.
      {MC_DefaultHoming, -100.0, 100.0, true, 0.5, MC_ERROR_HOME_SIGNAL_ERROR},
      // Auto-find towards the negative end (positive blocked) without a cam.
      {MC_AutoFind, 1e9, 1e9, false, 0.0, MC_ERROR_HOMING_NOT_FIND_ZERO},
  };
  for (const Case &c : cases) {
    HomeFixture k;
    k.para(0).bData[HomeDirection] = 1;
    k.para(0).dData[HomeBackDis] = c.back;
    ManagePower_ctrl &pw = k.hal().Axis[0].Special[SpecialCmd_Power].Power;
    pw.EnablePositive = c.enable_pos;
    k.home(c.mode);
    int i = 0;
    for (; i < 20000 && !k.cmd().Done && !k.cmd().Error; ++i) {
      const double x = k.status(0).dState[NTP_ActPos];
      k.cmd().CmdData.MoveHome.bCalibrationCam = x >= c.cam_lo && x <= c.cam_hi;
      if (c.mode == MC_AutoFind && x < -3.0) pw.EnableNegative = 0;  // negative end reached
      k.step();
    }
    EXPECT_EQ(k.cmd().ErrorID, c.error) << c.mode << " " << c.cam_lo;
    EXPECT_EQ(k.priv(0).iHomeFlag, 0);
    EXPECT_EQ(k.priv(0).iCurMode, Mode_IDLE);
    EXPECT_FALSE(k.priv(0).bIgnorePowerStop);
  }
}

TEST(Homing, LimitsThatCannotMoveTheAxisAreRefused) {
  struct Case {
    int mode;
    double distance;
    int param;  // parameter set to 0
    bool cam;
    int error;
  } cases[] = {
      {MC_Direct, 1.0, HomeFastVelocity, false, MC_ERROR_AXIS_CONFIG_ERROR},
      {MC_Direct, 1.0, AxisAcc, false, MC_ERROR_AXIS_CONFIG_ERROR},
      {MC_DefaultHoming, 0.0, HomeFastVelocity, false, MC_ERROR_AXIS_CONFIG_ERROR},
      {MC_DefaultHoming, 0.0, HomeSlowVelocity, true, MC_ERROR_AXIS_CONFIG_ERROR},
      {MC_AutoFind, 0.0, AxisJerk, false, MC_ERROR_AXIS_CONFIG_ERROR},
      {MC_Direct, 0.0, HomeFastVelocity, false, 0},  // no move needed
  };
  for (const Case &c : cases) {
    HomeFixture k;
    k.para(0).dData[c.param] = 0.0;
    k.home(c.mode, c.distance, 3.0);
    int i = 0;
    for (; i < 100 && !k.cmd().Done && !k.cmd().Error; ++i) {
      k.cmd().CmdData.MoveHome.bCalibrationCam = c.cam;
      k.step();
    }
    EXPECT_EQ(k.cmd().ErrorID, c.error) << c.mode << " " << c.param;
    EXPECT_EQ(k.cmd().Done != 0, c.error == 0) << c.mode << " " << c.param;
    EXPECT_EQ(k.priv(0).iHomeFlag, c.error == 0 ? 1 : 0);
    EXPECT_EQ(k.priv(0).iCurMode, Mode_IDLE);
    EXPECT_FALSE(k.priv(0).bIgnorePowerStop);
  }
}

TEST(Homing, UnknownModeIsRefused) {
  HomeFixture k;
  for (int mode : {9, -1, 1000}) {
    k.home(mode);
    k.step();
    EXPECT_EQ(k.cmd().ErrorID, MC_ERROR_PARAMETER_NOT_CORRECT) << mode;
    EXPECT_EQ(k.priv(0).iCurMode, Mode_IDLE);
  }
}

TEST(Homing, UnHomeClearsTheHomedState) {
  HomeFixture k;
  k.home(MC_Direct, 0.0, 1.0);
  k.run(1, 0);
  k.step();
  ASSERT_EQ(k.status(0).iState[NTP_HomingState], 1);
  k.home(MC_UnHome);
  k.run(1, 0);
  EXPECT_TRUE(k.cmd().Done);
  k.step();
  EXPECT_EQ(k.status(0).iState[NTP_HomingState], 0);
}

TEST(Homing, CamSearchesFindTheReference) {
  struct Case {
    int mode;
    bool direction, enable_pos;
    double back, cam_lo, cam_hi;
    double zero_lo, zero_hi;  // where the reference lands, in axis units
    double distance;
  } cases[] = {
      // Starting on the cam without a back-off distance: unbounded slow back-off (positive).
      {MC_DefaultHoming, false, true, 0.0, -10.0, 3.0, 3.0, 3.05, 1.0},
      // Auto-find with the positive end reached: fast negative search, stop on the cam,
      // then the slow back-off (negative with HomeDirection set) off its far edge; the
      // distance move stays negative, the positive direction is still blocked.
      {MC_AutoFind, true, false, 0.0, -20.0, -15.0, -20.05, -20.0, -1.0},
  };
  for (const Case &c : cases) {
    HomeFixture k;
    k.para(0).bData[HomeDirection] = c.direction;
    k.para(0).dData[HomeBackDis] = c.back;
    k.hal().Axis[0].Special[SpecialCmd_Power].Power.EnablePositive = c.enable_pos;
    k.home(c.mode, c.distance, 10.0);
    bool ignored = false;
    int i = 0;
    for (; i < 20000 && !k.cmd().Done && !k.cmd().Error; ++i) {
      const double x = k.status(0).dState[NTP_ActPos];
      k.cmd().CmdData.MoveHome.bCalibrationCam = x >= c.cam_lo && x <= c.cam_hi;
      k.step();
      ignored = ignored || k.priv(0).bIgnorePowerStop;
    }
    ASSERT_TRUE(k.cmd().Done) << c.mode << " " << k.cmd().ErrorID;
    k.step();
    const double zero_units = k.priv(0).fZeroMotorPosFb * 0.001;
    EXPECT_GT(zero_units, c.zero_lo) << c.mode;
    EXPECT_LT(zero_units, c.zero_hi) << c.mode;
    EXPECT_NEAR(NC_GetAxisSetPos(0), 10.0, 1e-9);
    EXPECT_EQ(k.status(0).iState[NTP_HomingState], 1);
    EXPECT_EQ(ignored, c.mode == MC_AutoFind);  // direction enables ignored only while auto-find searches
    EXPECT_FALSE(k.priv(0).bIgnorePowerStop);
    EXPECT_EQ(k.priv(0).iCurMode, Mode_IDLE);
  }
}

// The enable of the direction of travel dropping while the axis backs off the cam (an end
// switch reached) stops and fails the homing, in auto-find as in the default search: only the
// searches towards an end take the enables as end switches.
TEST(Homing, EnableDroppingWhileLeavingTheCamFailsTheHoming) {
  for (int mode : {MC_DefaultHoming, MC_AutoFind}) {
    HomeFixture k;
    k.para(0).bData[HomeDirection] = 0;  // the back-off runs positive
    k.para(0).dData[HomeBackDis] = 0.0;  // unbounded
    ManagePower_ctrl &pw = k.hal().Axis[0].Special[SpecialCmd_Power].Power;
    k.home(mode);
    double stopped_at = 0.0;
    int i = 0;
    for (; i < 20000 && !k.cmd().Done && !k.cmd().Error; ++i) {
      k.cmd().CmdData.MoveHome.bCalibrationCam = 1;  // a cam far wider than the travel
      if (k.status(0).dState[NTP_ActPos] > 1.0) pw.EnablePositive = 0;
      k.step();
    }
    EXPECT_EQ(k.cmd().ErrorID, MC_ERROR_POSITIVE_NO_ENABLE) << mode;
    EXPECT_EQ(k.priv(0).iHomeFlag, 0) << mode;
    EXPECT_FALSE(k.priv(0).bIgnorePowerStop) << mode;
    k.step(500);
    stopped_at = k.status(0).dState[NTP_ActPos];
    EXPECT_LT(stopped_at, 1.1) << mode;  // at 5 a second it brakes within a few hundredths
    EXPECT_EQ(k.priv(0).fCurSetVel, 0.0) << mode;
  }
}

TEST(Homing, AbsoluteTakesTheDrivesZeroWithoutAJump) {
  HomeFixture k;
  k.para(0).bData[EncoderType] = 1;
  k.para(0).dData[MotorAbsoluteOffset] = 5.0;  // 5000 counts
  k.priv(0).fZeroMotorPosFb = 3000.0;           // left by an earlier homing
  k.step(5);
  k.home(MC_Absolute, 0.0, 7.0);
  double last = k.pins(0).motorPosCmd, largest = 0.0;
  for (int i = 0; i < 5000 && !k.cmd().Done && !k.cmd().Error; ++i) {
    k.step();
    largest = std::max(largest, std::fabs(k.pins(0).motorPosCmd - last));
    last = k.pins(0).motorPosCmd;
  }
  ASSERT_TRUE(k.cmd().Done) << k.cmd().ErrorID;
  k.step(3);
  largest = std::max(largest, std::fabs(k.pins(0).motorPosCmd - last));
  EXPECT_LE(largest, 51.0);  // never faster than the homing velocity: 50 counts a cycle
  EXPECT_EQ(k.priv(0).fZeroMotorPosFb, 0.0);
  EXPECT_NEAR(k.pins(0).motorPosCmd, 5000.0, 1.0);  // at the drive's zero plus the encoder offset
  EXPECT_NEAR(NC_GetAxisSetPos(0), 7.0, 1e-9);
  EXPECT_NEAR(k.status(0).dState[NTP_ActPos], 7.0, 1e-3);
}

TEST(Homing, AbsoluteEncoderCountsAsHomed) {
  HomeFixture k;
  EXPECT_EQ(k.status(0).iState[NTP_HomingState], 0);
  k.para(0).bData[EncoderType] = 1;
  k.step();
  EXPECT_EQ(k.status(0).iState[NTP_HomingState], 1);
  k.para(0).bData[EncoderType] = 0;
  k.step();
  EXPECT_EQ(k.status(0).iState[NTP_HomingState], 0);
}

}  // namespace
