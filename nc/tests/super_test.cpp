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

}  // namespace
