// Homing modes and the homing state.
#include <gtest/gtest.h>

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

TEST(Homing, DirectNamesThePresentPoint) {
  HomeFixture k;
  k.home(MC_Direct, 0.0, 100.0);
  k.run(1, 0);
  EXPECT_TRUE(k.cmd().Done);
  k.step();
  EXPECT_DOUBLE_EQ(NC_GetAxisSetPos(0), 100.0);
  EXPECT_EQ(k.status(0).iState[NTP_HomingState], 1);
  EXPECT_NEAR(k.status(0).dState[NTP_ActPos], 100.0, 1e-9);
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

}  // namespace
