// Superimposed moves on their own ring and planner.
#include <gtest/gtest.h>

#include <cmath>

#include "nc/tests/nc_move_fixture.h"

namespace {

int PostSuper(MoveFixture &k, int type, double distance, double vel = 20.0) {
  Superimposed_ctrl e{};
  e.Type = type;
  e.Distance = distance;
  e.VelocityDiff = vel;
  return nc_ring::post(k.hal().Axis[0].SuperQueue, e);
}
Superimposed_ctrl &Entry(MoveFixture &k, int slot) { return k.hal().Axis[0].SuperQueue.CmdBuf[slot]; }

TEST(Superimposed, AddsItsDistanceToAnAxisAtRest) {
  MoveFixture k;
  k.priv(0).fDelta = 10.0;  // at rest at 10
  const int s = PostSuper(k, AxisCmd_MoveSuperimposed, 2.0);
  k.step(3);
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_DiscreteMotion);
  for (int i = 0; i < 5000 && !Entry(k, s).Done; ++i) k.step();
  EXPECT_TRUE(Entry(k, s).Done);
  k.step();
  EXPECT_NEAR(k.set_pos(0), 12.0, 1e-9);
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_StandStill);
}

TEST(Superimposed, NewerCommandReplacesTheRunningOne) {
  MoveFixture k;
  const int first = PostSuper(k, AxisCmd_MoveSuperimposed, 50.0);
  k.step(200);
  const double v = k.priv(0).fCurSetVel;
  ASSERT_GT(v, 10.0);
  const int second = PostSuper(k, AxisCmd_MoveSuperimposed, 1.0);
  k.step();
  EXPECT_EQ(Entry(k, first).ErrorID, MC_ERROR_COMMANDABORT);
  EXPECT_TRUE(Entry(k, second).Active);
  EXPECT_LT(std::fabs(k.priv(0).fCurSetVel - v), 1.0 + 1e-9);  // no velocity step
}

TEST(Superimposed, OlderOfTwoPostedTogetherNeverRuns) {
  MoveFixture k;
  const int a = PostSuper(k, AxisCmd_MoveSuperimposed, 1.0);
  const int b = PostSuper(k, AxisCmd_MoveSuperimposed, 2.0);
  k.step();
  EXPECT_EQ(Entry(k, a).ErrorID, MC_ERROR_COMMANDABORT);
  EXPECT_FALSE(Entry(k, a).Active);
  EXPECT_TRUE(Entry(k, b).Active);
}

TEST(Superimposed, HaltEndsAtRest) {
  MoveFixture k;
  const int move = PostSuper(k, AxisCmd_MoveSuperimposed, 50.0);
  k.step(200);
  const int halt = PostSuper(k, AxisCmd_HaltSuperimposed, 0.0);
  k.step();
  EXPECT_EQ(Entry(k, move).ErrorID, MC_ERROR_COMMANDABORT);
  for (int i = 0; i < 5000 && !Entry(k, halt).Done; ++i) k.step();
  EXPECT_TRUE(Entry(k, halt).Done);
  EXPECT_NEAR(k.priv(0).stSuperPlan.v_out, 0.0, 1e-9);
}

TEST(Superimposed, RingIndicesWrapAfterThreeCommands) {
  MoveFixture k;
  for (int n = 0; n < 4; ++n) {
    const int s = PostSuper(k, AxisCmd_MoveSuperimposed, 0.5);
    EXPECT_EQ(s, n % 3) << n;
    for (int i = 0; i < 2000 && !Entry(k, s).Done; ++i) k.step();
    EXPECT_TRUE(Entry(k, s).Done) << n;
  }
  EXPECT_EQ(k.hal().Axis[0].SuperQueue.RdIdx, 1);
  k.step();
  EXPECT_NEAR(k.set_pos(0), 2.0, 1e-5);  // each move ends within the planner's tolerance
}

TEST(Superimposed, RefusedAtItsStart) {
  struct Case {
    double distance;
    bool limit_on, enable_pos;
    double velocity;
    int error;
  } cases[] = {
      {10.0, true, true, 20.0, MC_ERROR_WILLEXCEED_SOFTLIMIT_MAXIMUM},
      {-10.0, true, true, 20.0, MC_ERROR_WILLEXCEED_SOFTLIMIT_MINIMUM},
      {1.0, false, false, 20.0, MC_ERROR_POSITIVE_NO_ENABLE},
      {NAN, false, true, 20.0, MC_ERROR_PARAMETER_NOT_CORRECT},
      {1.0, false, true, NAN, MC_ERROR_PARAMETER_NOT_CORRECT},
  };
  for (const Case &c : cases) {
    MoveFixture k;
    k.priv(0).iHomeFlag = 1;
    k.para(0).bData[EnableLimitPos] = k.para(0).bData[EnableLimitNeg] = c.limit_on;
    k.para(0).dData[SWLimitPos] = 5.0;
    k.para(0).dData[SWLimitNeg] = -5.0;
    k.hal().Axis[0].Special[SpecialCmd_Power].Power.EnablePositive = c.enable_pos;
    const int s = PostSuper(k, AxisCmd_MoveSuperimposed, c.distance, c.velocity);
    k.step();
    EXPECT_EQ(Entry(k, s).ErrorID, c.error) << c.distance;
    EXPECT_TRUE(Entry(k, s).Error);
    EXPECT_FALSE(Entry(k, s).Active);
    EXPECT_FALSE(k.priv(0).bSuperimposeding);
    EXPECT_EQ(k.hal().Axis[0].SuperQueue.RdIdx, k.hal().Axis[0].SuperQueue.WdIdx);
    k.step(10);
    EXPECT_DOUBLE_EQ(k.priv(0).fCurSetPos, 0.0);
  }
}

// Admitted by the axis state like every other command: a stop owns the axis until it is at
// rest, and a disabled axis takes no motion.
TEST(Superimposed, AdmittedByTheAxisState) {
  {
    MoveFixture k;
    k.post(0, AxisCmd_Absolute, 100.0);
    k.step(300);
    const int st = k.post_stop(0, 250.0f);
    k.step(3);
    ASSERT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_Stopping);
    const double at_stop = k.set_pos(0);
    const int s = PostSuper(k, AxisCmd_MoveSuperimposed, 36.5);
    k.step();
    EXPECT_EQ(Entry(k, s).ErrorID, MC_ERROR_AXIS_IS_STOPPING);
    for (int i = 0; i < 1000 && !k.cmd(0, st).Done; ++i) k.step();
    EXPECT_TRUE(k.cmd(0, st).Done);
    EXPECT_LT(k.set_pos(0) - at_stop, 6.0);  // the stop's own distance
  }
  {
    MoveFixture k;
    k.hal().Axis[0].Special[SpecialCmd_Power].Power.Enable = 0;
    k.step();
    const int s = PostSuper(k, AxisCmd_MoveSuperimposed, 1.0);
    k.step();
    EXPECT_EQ(Entry(k, s).ErrorID, MC_ERROR_AXIS_NO_POWER);
    EXPECT_EQ(k.priv(0).iErrorCode, 0);
  }
}

// The kernel keeps which entry it started: one posted with a stale Active flag still runs.
TEST(Superimposed, EntryLeftActiveByThePlcStillRuns) {
  MoveFixture k;
  MC_Superimposed_BufQueue &q = k.hal().Axis[0].SuperQueue;
  for (int i = 0; i < 4; ++i) {
    Superimposed_ctrl *e = nc_ring::reserve(q);
    ASSERT_NE(e, nullptr);
    *e = Superimposed_ctrl{};
    e->Type = AxisCmd_MoveSuperimposed;
    e->Distance = 1.0;
    e->VelocityDiff = 20.0;
    e->Active = 1;
    const int slot = nc_ring::publish(q);
    for (int c = 0; c < 1000 && !Entry(k, slot).Done && !Entry(k, slot).Error; ++c) k.step();
    EXPECT_TRUE(Entry(k, slot).Done) << i;
    EXPECT_NEAR(k.set_pos(0), i + 1.0, 1e-5) << i;
  }
}

TEST(Superimposed, HaltIgnoresTheDistanceItDoesNotUse) {
  MoveFixture k;
  const int s = PostSuper(k, AxisCmd_HaltSuperimposed, NAN);
  k.step(3);
  EXPECT_TRUE(Entry(k, s).Done);
  EXPECT_EQ(Entry(k, s).ErrorID, 0);
}

TEST(Superimposed, AxisErrorEndsTheRunningEntry) {
  MoveFixture k;
  const int s = PostSuper(k, AxisCmd_MoveSuperimposed, 50.0);
  k.step(100);
  ASSERT_TRUE(Entry(k, s).Active);
  k.pins(0).driveStatus = 0xF;  // drive fault: axis error 112
  int i = 0;
  for (; i < 10 && !Entry(k, s).Error; ++i) k.step();
  EXPECT_LE(i, 3);  // raised in the fault cycle, taken up in the next, answered in the one after
  EXPECT_EQ(Entry(k, s).ErrorID, MC_ERROR_OPERA_IN_ERROR);
  EXPECT_FALSE(Entry(k, s).Active);
  EXPECT_FALSE(k.priv(0).bSuperimposeding);
  EXPECT_EQ(k.priv(0).iSuperSwitchFlag, 0);
  EXPECT_NEAR(k.priv(0).stSuperPlan.v_out, 0.0, 1e-12);
}

}  // namespace
