// Leapfrog commands through the buffered ring: the head lifts off the sheet while the PLC's
// cross move runs, reports Hs_Done, lands in following as the cross move ends and answers the
// entry Done and Active; the suppression slots reach the controller bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "nc/tests/nc_sheet_fixture.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

MQ_Follow &Queue(SheetFixture &k) { return k.priv(0).stFollow; }

// The PLC's cross move of `time` seconds over `dis`: it begins once Hs_Done is reported and
// renews RemainT and RemainDis every cycle.
struct CrossMove {
  double time, dis;
  double left;
  explicit CrossMove(double t, double d) : time(t), dis(d), left(t) {}
  void renew(MoveLeapFrog_ctrl &m) {
    if (m.Hs_Done) left = std::max(0.0, left - 0.001);
    m.RemainT = static_cast<float>(left);
    m.RemainDis = static_cast<float>(dis * left / time);
  }
};

TEST(LeapfrogQueue, LiftsCrossesAndLandsInFollowing) {
  for (int type : {AxisCmd_LeapFrog, AxisCmd_FrogSmooth}) {
    SheetFixture k(1.0);
    k.para(0).dData[FrogDownDis] = 10.0;
    k.para(0).dData[FollowTimeOut] = 2.0;  // the descent lands well within its time-out
    const bool node = type == AxisCmd_FrogSmooth;
    const int slot = node ? k.leapfrog(type, 4.0, 1.0, 3.0, 10.0, 0.5, 50.0, 0.2)
                          : k.leapfrog(type, 1.0, 0.0, 3.0, 10.0, 0.5, 50.0);
    CrossMove cross(0.5, 50.0);
    MoveLeapFrog_ctrl &m = k.entry(0, slot).BufData.MoveLeapFrog;
    k.run();
    EXPECT_EQ(k.priv(0).iCurMode, node ? Mode_FrogSmooth : Mode_LeapFrog);
    EXPECT_EQ(Queue(k).movetype, 0);
    EXPECT_EQ(Queue(k).plan.leapH, 3.0);
    EXPECT_EQ(Queue(k).plan.liftH, 10.0);
    EXPECT_EQ(Queue(k).plan.leapT, 0.5);
    EXPECT_EQ(Queue(k).plan.downDis, 10.0);
    double at_half = 0.0, node_height = -1.0;
    int i = 0;
    for (; i < 5000 && !k.entry(0, slot).Done; ++i) {
      cross.renew(m);
      const bool h1 = m.H1_Done;
      k.run();
      if (!m.Hs_Done) {
        EXPECT_LT(k.gap(), 3.2);
      }
      if (std::fabs(cross.left - 0.25) < 0.0005) at_half = k.priv(0).fCurActH;
      if (node && !h1 && m.H1_Done) node_height = k.priv(0).fCurActH;
      EXPECT_FALSE(k.entry(0, slot).Error) << type;
    }
    ASSERT_TRUE(k.entry(0, slot).Done) << type;
    EXPECT_TRUE(k.entry(0, slot).Active);
    EXPECT_TRUE(m.Hs_Done);
    EXPECT_GE(at_half, 3.0) << type;
    EXPECT_EQ(cross.left, 0.0);
    EXPECT_NEAR(k.gap(), 1.0, k.para(0).dData[FollowInWidth]) << type;
    EXPECT_TRUE(m.H1_Done);
    if (node) {
      EXPECT_GT(node_height, 0.0);
      EXPECT_LE(node_height, 4.0 + 0.2);
    }
    k.run(500);
    EXPECT_NEAR(k.gap(), 1.0, 0.02) << type;
    EXPECT_TRUE(k.entry(0, slot).Done);

    // Follow-out ends the following the leapfrog landed in.
    const int out = k.follow_out();
    EXPECT_LT(k.run_until_answered(0, out, 1000), 1000);
    EXPECT_TRUE(k.entry(0, out).Done);
    EXPECT_FALSE(Queue(k).active);
  }
}

TEST(LeapfrogQueue, FollowOutWhileLifting) {
  SheetFixture k(1.0);
  const int slot = k.leapfrog(AxisCmd_LeapFrog, 1.0, 0.0, 3.0, 10.0, 5.0, 50.0);
  k.run(100);
  ASSERT_EQ(Queue(k).step_follow, 10);
  ASSERT_GT(Queue(k).v_out, 10.0);
  const int out = k.follow_out();
  k.run();
  EXPECT_EQ(k.entry(0, slot).ErrorID, MC_ERROR_COMMANDABORT);
  EXPECT_LT(k.run_until_answered(0, out, 1000), 1000);
  EXPECT_TRUE(k.entry(0, out).Done);
  EXPECT_FALSE(Queue(k).active);
  EXPECT_EQ(Queue(k).v_out, 0.0);
  const double at = k.priv(0).fCurSetPos;
  k.run(50);
  EXPECT_EQ(k.priv(0).fCurSetPos, at);
  EXPECT_GT(k.gap(), 1.5);
}

TEST(LeapfrogQueue, RefusesWhatItCannotRun) {
  struct Case {
    const char *name;
    void (*setup)(SheetFixture &, MoveLeapFrog_ctrl &);
    int error;
  } cases[] = {
      {"leap height no number", [](SheetFixture &, MoveLeapFrog_ctrl &m) { m.LeapH = kNaN; }, MC_ERROR_PARAMETER_NOT_CORRECT},
      {"lift infinite", [](SheetFixture &, MoveLeapFrog_ctrl &m) { m.LiftH = INFINITY; }, MC_ERROR_PARAMETER_NOT_CORRECT},
      {"time budget no number", [](SheetFixture &, MoveLeapFrog_ctrl &m) { m.RemainT = kNaN; },
       MC_ERROR_PARAMETER_NOT_CORRECT},
      {"no follow velocity", [](SheetFixture &k, MoveLeapFrog_ctrl &) { k.para(0).dData[FollowVel] = 0.0; },
       MC_ERROR_AXIS_CONFIG_ERROR},
  };
  for (int type : {AxisCmd_LeapFrog, AxisCmd_FrogSmooth}) {
    for (const Case &c : cases) {
      SheetFixture k(1.0);
      const int slot = k.leapfrog(type, 1.0, 1.0, 3.0, 10.0, 0.5, 50.0);
      c.setup(k, k.entry(0, slot).BufData.MoveLeapFrog);
      k.run(5);
      EXPECT_TRUE(k.entry(0, slot).Error) << c.name;
      EXPECT_EQ(k.entry(0, slot).ErrorID, c.error) << c.name;
      EXPECT_FALSE(Queue(k).active) << c.name;
      EXPECT_EQ(k.priv(0).fCurSetPos, 0.0) << c.name;
    }
  }
}

// Power lost while the head waits at the top for the cross move: the entry ends with 50 in the
// next cycle, not once the descent would begin.
TEST(LeapfrogQueue, PowerLostWhileWaitingAtTheTopEndsTheEntry) {
  for (bool drive_drops : {true, false}) {
    SheetFixture k(1.0);
    const int slot = k.leapfrog(AxisCmd_LeapFrog, 1.0, 0.0, 3.0, 10.0, 5.0, 50.0);
    for (int i = 0; i < 2000 && Queue(k).plan.iLeapfrogFlag != 10; ++i) k.run();
    ASSERT_EQ(Queue(k).plan.iLeapfrogFlag, 10);
    k.run(20);
    ASSERT_EQ(k.priv(0).fCurSetVel, 0.0);
    if (drive_drops)
      k.pins(0).driveStatus = KernelFixture::kSwitchOnDisabled;
    else
      k.hal().Axis[0].Special[SpecialCmd_Power].Power.Enable = 0;  // the PLC takes the power away
    k.run(2);
    EXPECT_TRUE(k.entry(0, slot).Error) << drive_drops;
    EXPECT_EQ(k.entry(0, slot).ErrorID, MC_ERROR_AXIS_NO_POWER) << drive_drops;
    EXPECT_FALSE(Queue(k).active) << drive_drops;
    EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_ErrorStop) << drive_drops;
  }
}

TEST(LeapfrogQueue, CrossMoveValuesAndRoomAbove) {
  SheetFixture k(1.0);
  const int slot = k.leapfrog(AxisCmd_LeapFrog, 1.0, 0.0, 3.0, 10.0, 5.0, 50.0);
  MoveLeapFrog_ctrl &m = k.entry(0, slot).BufData.MoveLeapFrog;
  k.run(3);
  EXPECT_EQ(Queue(k).remainT, 5.0);
  EXPECT_EQ(Queue(k).h_trip, 1e20);  // no positive limit
  m.RemainT = 4.0f;
  m.RemainDis = 40.0f;
  k.run();
  EXPECT_EQ(Queue(k).remainT, 4.0);
  EXPECT_EQ(Queue(k).remainDis, 40.0);
  // A value that is no number is not taken: the head does not descend on it, nor wait forever.
  m.RemainT = kNaN;
  m.RemainDis = INFINITY;
  k.run();
  EXPECT_EQ(Queue(k).remainT, 4.0);
  EXPECT_EQ(Queue(k).remainDis, 40.0);
  EXPECT_TRUE(std::isfinite(Queue(k).v_out));
  // With the positive limit on: the room up to it, less 0.5.
  k.para(0).bData[EnableLimitPos] = 1;
  k.para(0).dData[SWLimitPos] = 30.0;
  k.run();
  EXPECT_NEAR(Queue(k).h_trip, 30.0 - k.priv(0).fCurSetPos - 0.5, 0.01);  // a cycle's move apart
}

// A leapfrog's descent has an end: the follow time-out counts from the descent on while the
// landing is not in place (the lift and the wait at the top are the cross move's). Over a sheet
// that has dropped out of reach during the cross move the entry ends with 114, after the time-out
// (with a node, the time-out and the pierce time) and not before the descent, and the head brakes
// to rest.
TEST(LeapfrogQueue, DescentEndsAtTheFollowTimeOut) {
  for (int type : {AxisCmd_LeapFrog, AxisCmd_FrogSmooth}) {
    SheetFixture k(1.0);
    k.para(0).dData[FollowTimeOut] = 0.5;
    const int slot = k.leapfrog(type, type == AxisCmd_LeapFrog ? 1.0 : 4.0, 1.0, 3.0, 10.0, 2.0, 50.0, 0.2);
    MoveLeapFrog_ctrl &m = k.entry(0, slot).BufData.MoveLeapFrog;
    CrossMove cross(2.0, 50.0);
    int descent = -1, i = 0;
    for (; i < 10000 && !k.entry(0, slot).Error; ++i) {
      cross.renew(m);
      if (m.Hs_Done) k.surface = -300.0;
      k.run();
      if (descent < 0 && Queue(k).plan.iLeapfrogFlag == 30) descent = i;
    }
    ASSERT_GT(descent, 2000) << type;  // after the cross move of 2 s
    EXPECT_EQ(k.entry(0, slot).ErrorID, MC_ERROR_FOLLOW_TIME_OUT) << type;
    // A node entry's time-out starts with its pierce time (0.2) added.
    const int timeout = type == AxisCmd_FrogSmooth ? 700 : 500;
    EXPECT_GE(i - descent, timeout) << type;
    EXPECT_LE(i - descent, timeout + 5) << type;
    for (int j = 0; j < 2000 && k.priv(0).iCurMode != Mode_IDLE; ++j) k.run();
    EXPECT_FALSE(Queue(k).active) << type;
    EXPECT_EQ(k.priv(0).iCurMode, Mode_IDLE) << type;
    const double at = k.priv(0).fCurSetPos;
    k.run(100);
    EXPECT_EQ(k.priv(0).fCurSetPos, at) << type;
  }
}

// The way from the pierce height down to the cut height takes the pierce time by plan: a pierce
// longer than the follow time-out (12 s against 10 s) lands in following, for the smooth follow-in
// and the smooth leapfrog alike, and answers Done at the cut height.
TEST(LeapfrogQueue, APierceLongerThanTheTimeOutIsNoTimeOut) {
  for (int type : {AxisCmd_Smooth, AxisCmd_FrogSmooth}) {
    SheetFixture k(1.0);
    k.para(0).dData[FrogDownDis] = 10.0;
    k.para(0).dData[FollowTimeOut] = 10.0;
    const bool frog = type == AxisCmd_FrogSmooth;
    const int slot = frog ? k.leapfrog(type, 4.0, 1.0, 3.0, 10.0, 0.5, 50.0, 12.0) : k.follow(type, 4.0, 1.0, 12.0);
    CrossMove cross(0.5, 50.0);
    int i = 0;
    for (; i < 20000 && !k.entry(0, slot).Done && !k.entry(0, slot).Error; ++i) {
      if (frog) cross.renew(k.entry(0, slot).BufData.MoveLeapFrog);
      k.run();
    }
    EXPECT_TRUE(k.entry(0, slot).Done) << type << ": " << k.entry(0, slot).ErrorID;
    EXPECT_GT(i, 12000) << type;
    EXPECT_NEAR(k.gap(), 1.0, 0.1) << type;
  }
}

// The first lift is bounded by the room up to the positive soft limit (less 0.5), as a further
// lift is: the head 1 above the sheet, the limit 5 up and a lift of 30 take the head to 4.5,
// nothing reaches the limit, and the leapfrog lands in following.
TEST(LeapfrogQueue, FirstLiftStaysBelowTheSoftLimit) {
  SheetFixture k(1.0);
  k.para(0).bData[EnableLimitPos] = 1;
  k.para(0).dData[SWLimitPos] = 5.0;
  k.priv(0).iHomeFlag = 1;
  const int slot = k.leapfrog(AxisCmd_LeapFrog, 1.0, 1.0, 3.0, 30.0, 1.0, 50.0);
  MoveLeapFrog_ctrl &m = k.entry(0, slot).BufData.MoveLeapFrog;
  CrossMove cross(1.0, 50.0);
  double highest = 0.0;
  for (int i = 0; i < 5000 && !k.entry(0, slot).Done && !k.entry(0, slot).Error; ++i) {
    cross.renew(m);
    k.run();
    highest = std::max(highest, k.priv(0).fCurSetPos);
  }
  EXPECT_FALSE(k.entry(0, slot).Error) << k.entry(0, slot).ErrorID;
  EXPECT_TRUE(k.entry(0, slot).Done);
  EXPECT_LE(highest, 4.5 + 1e-9);
  EXPECT_GT(highest, 4.4);
  EXPECT_NEAR(k.gap(), 1.0, 0.15);
}

// One sample beyond the sensor's reach as the leapfrog starts does not pass for the start
// height: Hs_Done (the cross move may begin) comes only with the head above the leap height.
TEST(LeapfrogQueue, OneBadSampleAtTheStartPassesNoLeapHeight) {
  for (int at = 0; at < 4; ++at) {
    SheetFixture k(1.0);
    int cycle = 0;
    k.sensor = [&](uint32_t r) { return cycle == at ? ReadingFor(100.0) : r; };
    const int slot = k.leapfrog(AxisCmd_LeapFrog, 1.0, 1.0, 3.0, 10.0, 5.0, 50.0);
    const MoveLeapFrog_ctrl &m = k.entry(0, slot).BufData.MoveLeapFrog;
    for (; cycle < 2000 && !m.Hs_Done; ++cycle) k.run();
    ASSERT_TRUE(m.Hs_Done) << at;
    EXPECT_GE(k.gap(), 3.0) << at;
  }
}

TEST(LeapfrogQueue, NodeFlagNeedsTheCrossMoveOver) {
  struct Case {
    int movetype;
    double remainT;
    bool H_d, done;
  } cases[] = {
      {0, 0.0005, true, true}, {0, 0.001, true, false}, {0, 0.0, false, false},
      {1, 5.0, true, true},    {1, 0.0, false, false},  {2, 0.0, true, false},
  };
  for (const Case &c : cases) {
    MQ_Follow q{};
    q.movetype = c.movetype;
    q.remainT = c.remainT;
    q.plan.follow.H_d = c.H_d;
    EXPECT_EQ(MQ_GetNodeIsDone(&q), c.done) << c.movetype << " " << c.remainT << " " << c.H_d;
  }
}

TEST(LeapfrogQueue, SuppressionSlotsReachTheControllerBounded) {
  struct Case {
    int32_t level;
    int taken;
  } cases[] = {{1, 1}, {5, 5}, {10, 10}, {0, 1}, {-100, 1}, {11, 10}, {1000, 10}};
  SheetFixture k(20.0);
  k.follow(AxisCmd_FollowIn, 1.0);
  MC_MotionSpecial *s = k.hal().Axis[0].Special;
  const Plan_Follow &F = Queue(k).plan.follow;
  for (const Case &c : cases) {
    s[SpecialCmd_Anvs].Anvs.Enable = 1;
    s[SpecialCmd_Anvs].Anvs.Level = c.level;
    s[SpecialCmd_Anvs].Anvs.MoveVel = 40.0;
    s[SpecialCmd_Anrs].Anrs.Enable = 1;
    s[SpecialCmd_Anrs].Anrs.Level = c.level;
    s[SpecialCmd_EdgeAnvs].EdgeAnvs.Enable = 1;
    k.run();
    EXPECT_TRUE(F.anvs_enable && F.anrs_enable && F.edge_enable);
    EXPECT_EQ(F.anvs_level, c.taken) << c.level;
    EXPECT_EQ(F.anrs_level, c.taken) << c.level;
    EXPECT_EQ(F.anvs_vel, 40.0);
  }
  s[SpecialCmd_Anvs].Anvs.MoveVel = std::nan("");
  s[SpecialCmd_EdgeAnvs].EdgeAnvs.Enable = 0;
  k.run();
  EXPECT_EQ(F.anvs_vel, 40.0);  // no number: the last value stays
  EXPECT_FALSE(F.edge_enable);
  // Following goes on with all three on, and the head settles on the sheet.
  s[SpecialCmd_EdgeAnvs].EdgeAnvs.Enable = 1;
  k.run_until_inplace();
  k.run(3000);
  EXPECT_NEAR(k.gap(), 1.0, 0.05);
}

}  // namespace
