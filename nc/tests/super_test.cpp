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
      {1.0, false, true, 1e-300, MC_ERROR_AXIS_CONFIG_ERROR},  // no velocity a plan could end with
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

// A main move and a superimposed move together never carry the axis past a software limit: a
// main move is checked at its target plus what the superimposed move still adds, an endless move
// ends short of the limit by it, and a superimposed move is checked at the main move's target.
TEST(Superimposed, WithAMainMoveStaysWithinTheSoftwareLimit) {
  struct Case {
    const char *what;
    double limit, super, super_vel;
    int main_type;
    double main_pos, main_vel;
    bool super_first;
    int refused;  // the entry refused (main or superimposed), 0 none
  } cases[] = {
      {"absolute move behind a superimposed move", 100.0, 4.9, 1.0, AxisCmd_Absolute, 99.5, 50.0, true,
       MC_ERROR_WILLEXCEED_SOFTLIMIT_MAXIMUM},
      {"jog behind a superimposed move", 10.0, 5.0, 2.0, AxisCmd_Endless_Plus, 0.0, 20.0, true, 0},
      {"jog behind one away from the limit", 10.0, -5.0, 2.0, AxisCmd_Endless_Plus, 0.0, 20.0, true, 0},
      {"superimposed move on an absolute move", 100.0, 4.0, 10.0, AxisCmd_Absolute, 98.0, 50.0, false,
       MC_ERROR_WILLEXCEED_SOFTLIMIT_MAXIMUM},
  };
  for (const Case &c : cases) {
    MoveFixture k;
    MC_Axis_para &p = k.para(0);
    p.bData[EnableLimitPos] = p.bData[EnableLimitNeg] = 1;
    p.dData[SWLimitPos] = c.limit;
    p.dData[SWLimitNeg] = -1000.0;
    k.priv(0).iHomeFlag = 1;
    int super = -1, main = -1;
    if (c.super_first) super = PostSuper(k, AxisCmd_MoveSuperimposed, c.super, c.super_vel);
    k.step(100);
    main = k.post(0, c.main_type, c.main_pos, MC_Aborting, c.main_vel);
    k.step(100);
    if (!c.super_first) super = PostSuper(k, AxisCmd_MoveSuperimposed, c.super, c.super_vel);
    double top = -1e9;
    for (int i = 0; i < 20000 && (Entry(k, super).Active || k.priv(0).stPlan.active); ++i) {
      k.step();
      top = std::max(top, k.set_pos(0));
    }
    EXPECT_LE(top, c.limit + 1e-6) << c.what;
    const bool main_refused = k.entry(0, main).Error && k.entry(0, main).ErrorID != MC_ERROR_COMMANDABORT;
    const bool super_refused = Entry(k, super).Error;
    if (c.refused != 0) {
      EXPECT_EQ(c.super_first ? k.entry(0, main).ErrorID : Entry(k, super).ErrorID, c.refused) << c.what;
    } else {
      EXPECT_FALSE(main_refused) << c.what;
      EXPECT_FALSE(super_refused) << c.what;
      EXPECT_TRUE(Entry(k, super).Done) << c.what;
    }
    EXPECT_EQ(k.priv(0).iErrorCode, 0) << c.what;
  }
}

// A superimposed move on a main move already at the velocity limit would take the axis beyond
// it: the axis fails, and its set velocity never leaves the limit.
TEST(Superimposed, OnAMoveAtTheVelocityLimitFailsTheAxis) {
  MoveFixture k;
  k.post(0, AxisCmd_Absolute, 500.0, MC_Aborting, 100.0);
  k.step(300);
  ASSERT_NEAR(k.priv(0).fCurSetVel, 100.0, 1e-9);
  const int s = PostSuper(k, AxisCmd_MoveSuperimposed, 10.0, 20.0);
  double top = 0.0;
  for (int i = 0; i < 500; ++i) {
    k.step();
    top = std::max(top, std::fabs(k.priv(0).fCurSetVel));
  }
  EXPECT_LE(top, 100.0 + 1e-6);
  EXPECT_EQ(k.priv(0).iErrorCode, MC_ERROR_PROFILE_BEYOND_MAX_VEL);
  EXPECT_EQ(Entry(k, s).ErrorID, MC_ERROR_PROFILE_BEYOND_MAX_VEL);
}

}  // namespace
