// The leapfrog plan on a small sheet: the lift chosen from the time budget, the wait at the top,
// the descent into following as the cross move ends, the further lift over a raised part, and
// the stops from every state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "nc/tests/nc_follow_rig.h"

namespace {

// A rig with its head `height` above the sheet, following at 1.0, leaping to 3 with a lift of
// at most 10 on the time budget leapT.
void Leap(Rig &r, double leapT, double leapH = 3.0, double liftH = 10.0) {
  Plan_Leapfrog_Init(&r.g);
  r.g.leapH = leapH;
  r.g.liftH = liftH;
  r.g.leapT = leapT;
  r.g.downDis = 100.0;
}

// The plan's start: it measures the start height for the measurement delay (fh, 2 samples) and
// then plans the lift.
void Start(Rig &r, double remainT, double remainDis) {
  r.frog(true, remainT, remainDis);
  EXPECT_EQ(r.g.iLeapfrogFlag, 0);
  EXPECT_FALSE(r.g.bHsDone);
  r.frog(true, remainT, remainDis);
}

// Runs the plan with the cross move standing at remainT until it waits at the top.
bool LiftToTop(Rig &r, double remainT, int limit = 5000) {
  for (int i = 0; i < limit; ++i) {
    r.frog(true, remainT, 100.0);
    if (r.g.iLeapfrogFlag == 10) return true;
  }
  return false;
}

TEST(Leapfrog, LiftFromTheTimeBudget) {
  // From height 1.0 (the follow height), LeapH 3, LiftH 10: the full lift to 11, only to the leap
  // height, or a height between found by bisection.
  Rig probe(1.0, 1.0);
  const double tn3 = Plan_GetNodeT(&probe.f, 3.0);
  struct Case {
    const char *name;
    double leapT;
    double lo, hi;  // the top height
  } cases[] = {
      {"long", 100.0, 11.0, 11.0},
      {"below the descent from the leap height", tn3, 3.0, 3.0},
      {"no time", 0.0, 3.0, 3.0},
      {"between", tn3 + 0.2, 3.2, 10.8},
  };
  for (const Case &c : cases) {
    Rig r(1.0, 1.0);
    Leap(r, c.leapT);
    Start(r, c.leapT, 100.0);
    EXPECT_EQ(r.g.iLeapfrogFlag, 5) << c.name;
    EXPECT_EQ(r.g.h_1, 1.0);
    EXPECT_EQ(r.g.t_all, c.leapT);
    const double top = r.g.h_1 + r.g.h_lift;
    EXPECT_GE(top, c.lo - 1e-9) << c.name;
    EXPECT_LE(top, c.hi + 1e-9) << c.name;
    // The head rises to the top and waits there, Hs_Done from the moment it passes 3.
    ASSERT_TRUE(LiftToTop(r, 100.0)) << c.name;
    EXPECT_TRUE(r.g.bHsDone);
    EXPECT_NEAR(r.pos + 1.0, top, 0.02) << c.name;  // the planner's smoothing ends within 0.01
    r.frog(true, 100.0, 100.0);
    EXPECT_EQ(r.g.fCalVel, 0.0);
  }
}

TEST(Leapfrog, HsDoneWhenThePlanPassesTheLeapHeight) {
  Rig r(1.0, 1.0);
  Leap(r, 100.0);
  Start(r, 100.0, 100.0);
  double height_at_done = -1.0;
  for (int i = 0; i < 5000 && r.g.iLeapfrogFlag == 5; ++i) {
    const bool before = r.g.bHsDone;
    r.frog(true, 100.0, 100.0);
    if (!before && r.g.bHsDone) height_at_done = r.pos + 1.0;
    if (!r.g.bHsDone) {
      EXPECT_LT(r.g.h_i, 3.0);
    }
  }
  EXPECT_GE(height_at_done, 3.0);
  EXPECT_LT(height_at_done, 3.1);
}

TEST(Leapfrog, NoLiftWhenTheHeadIsHighEnough) {
  // Already above the leap height: a lift of 0.01 or less is skipped, Hs_Done comes as the plan
  // is made.
  for (double liftH : {0.005, 0.01, 0.0, -2.0}) {
    Rig r(5.0, 1.0);
    Leap(r, 100.0, 3.0, liftH);
    Start(r, 100.0, 100.0);
    EXPECT_TRUE(r.g.bHsDone) << liftH;
    EXPECT_EQ(r.g.iLeapfrogFlag, 10) << liftH;
    EXPECT_EQ(r.g.fCalVel, 0.0);
  }
  Rig r(5.0, 1.0);
  Leap(r, 0.0);
  Start(r, 0.0, 0.0);
  EXPECT_EQ(r.g.h_lift, 0.0);  // no time: not above where it is
  EXPECT_TRUE(r.g.bHsDone);
}

TEST(Leapfrog, DescentWaitsForTheCrossMove) {
  Rig probe(1.0, 1.0);
  Leap(probe, 100.0);
  ASSERT_TRUE(LiftToTop(probe, 100.0));
  const double tNeed = Plan_GetNodeT(&probe.f, probe.f.curH) + 2.0 * T;
  struct Case {
    const char *name;
    double remainT, remainDis, t_all;
    bool descend;
  } cases[] = {
      {"time, distance and half the time", 0.9 * tNeed, 99.0, 100.0, true},
      {"distance left beyond FrogDownDis", 0.9 * tNeed, 101.0, 100.0, false},
      {"time enough to wait", 1.5 * tNeed, 0.0, 100.0, false},
      {"less than half the time gone", 0.9 * tNeed, 0.0, 1.5 * tNeed, false},
      {"cross move over", 0.001, 1000.0, 100.0, true},
      {"cross move nearly over", 0.0011, 1000.0, 100.0, false},
      {"cross move overdue", -1.0, 1000.0, 0.0, true},
  };
  for (const Case &c : cases) {
    Rig r(1.0, 1.0);
    Leap(r, 100.0);
    ASSERT_TRUE(LiftToTop(r, 100.0));
    r.g.t_all = c.t_all;
    for (int i = 0; i < 3; ++i) r.frog(true, c.remainT, c.remainDis);
    EXPECT_EQ(r.g.iLeapfrogFlag, c.descend ? 30 : 10) << c.name;
    EXPECT_EQ(r.f.iFollowStep, c.descend ? 10 : 0) << c.name;
  }
}

TEST(Leapfrog, LandsInFollowingAsTheCrossMoveEnds) {
  // A cross move of 0.5 s over 50 that begins once Hs_Done is reported; the budget is too
  // short for the full lift.
  for (int node_num : {1, 2}) {
    Rig r(1.0, 1.0);
    if (node_num == 2) r.node(4.0, 1.0, 0.2);
    Leap(r, 0.5);
    double remainT = 0.5, highest = 0.0, at_half = 0.0;
    int cycles = 0;
    for (; cycles < 5000 && !r.g.bFrogDone; ++cycles) {
      if (r.g.bHsDone) remainT = std::max(0.0, remainT - T);
      r.frog(true, remainT, 100.0 * remainT);
      highest = std::max(highest, r.gap());
      if (std::fabs(remainT - 0.25) < 0.5 * T) at_half = r.gap();
      if (remainT > 0.001) {
        EXPECT_FALSE(r.g.bFrogDone);
      }
    }
    ASSERT_TRUE(r.g.bFrogDone) << node_num;
    EXPECT_GE(at_half, 3.0) << node_num;
    EXPECT_LE(highest, 11.0 + 1e-6) << node_num;
    EXPECT_TRUE(r.f.bInplace);
    for (int i = 0; i < 500; ++i) r.frog(true, 0.0, 0.0);
    EXPECT_TRUE(r.g.bFrogDone);  // stays until the next start
    EXPECT_NEAR(r.gap(), 1.0, 0.02) << node_num;
    if (node_num == 2) {
      EXPECT_TRUE(r.f.H_d);
    }
  }
}

TEST(Leapfrog, FurtherLiftOverARaisedPart) {
  struct Case {
    const char *name;
    double height;  // the head above the sheet at the top
    double h_lift, maxH, h_trip;
    double lift;  // the further lift, 0 none
  } cases[] = {
      {"at least 20", 2.0, 10.0, 40.0, 1e20, 20.0},
      {"twice the shortfall", 2.0, 60.0, 40.0, 1e20, 58.0},
      {"bounded by the room to the limit", 2.0, 10.0, 40.0, 7.0, 7.0},
      {"no room", 2.0, 10.0, 40.0, 0.0, 0.0},
      {"beyond the limit", 2.0, 10.0, 40.0, -3.0, 0.0},
      {"lift of 5 or less", 2.0, 5.0, 40.0, 1e20, 0.0},
      {"measures high enough", 10.5, 30.0, 40.0, 1e20, 0.0},
      {"near the sensor's top", 9.5, 30.0, 10.0, 1e20, 0.0},
      {"risen by half the lift", 5.0, 6.0, 40.0, 1e20, 0.0},
  };
  for (const Case &c : cases) {
    Rig r(c.height, 1.0);
    Leap(r, 100.0);
    r.f.maxH = c.maxH;
    r.g.iLeapfrogFlag = 10;
    r.g.h_1 = 1.0;
    r.g.h_lift = c.h_lift;
    r.g.t_all = 100.0;
    r.frog(true, 100.0, 100.0, c.h_trip);
    EXPECT_EQ(r.g.iLeapfrogFlag, c.lift > 0 ? 20 : 10) << c.name;
    if (c.lift == 0) continue;
    EXPECT_EQ(r.g.h_lift, std::max(c.lift + c.height - 1.0, c.h_lift)) << c.name;
    ASSERT_TRUE(LiftToTop(r, 100.0)) << c.name;
    EXPECT_NEAR(r.pos, c.lift, 0.02) << c.name;
  }
}

TEST(Leapfrog, Stops) {
  // Idle and at the top: at rest at once.
  {
    Rig r(1.0, 1.0);
    Leap(r, 100.0);
    r.frog(false, 0.0, 0.0);
    EXPECT_TRUE(r.g.bStopDone);
    EXPECT_FALSE(r.g.bFrogDone);
    ASSERT_TRUE(LiftToTop(r, 100.0));
    EXPECT_FALSE(r.g.bStopDone);
    r.frog(false, 0.0, 0.0);
    EXPECT_TRUE(r.g.bStopDone);
  }
  // Lifting (and lifting further): the planner's stop in state 21, to rest.
  for (bool further : {false, true}) {
    Rig r(1.0, 1.0);
    Leap(r, 100.0);
    if (further) {
      r.g.iLeapfrogFlag = 10;
      r.g.h_1 = 1.0;
      r.g.h_lift = 10.0;
      r.g.t_all = 100.0;
      r.frog(true, 100.0, 100.0);
      ASSERT_EQ(r.g.iLeapfrogFlag, 20);
    }
    for (int i = 0; i < 100; ++i) r.frog(true, 100.0, 100.0);
    ASSERT_GT(r.g.fCalVel, 10.0);
    int i = 0;
    for (; i < 1000 && !r.g.bStopDone; ++i) r.frog(false, 0.0, 0.0);
    EXPECT_EQ(r.g.iLeapfrogFlag, 21) << further;
    EXPECT_TRUE(r.g.bStopDone) << further;
    EXPECT_LT(std::fabs(r.g.fCalVel), 1e-6) << further;
  }
  // Descending and following: the follow controller's stop, through 31.
  {
    Rig r(1.0, 1.0);
    Leap(r, 100.0);
    ASSERT_TRUE(LiftToTop(r, 100.0));
    for (int i = 0; i < 100; ++i) r.frog(true, 0.0, 0.0);
    ASSERT_EQ(r.g.iLeapfrogFlag, 30);
    ASSERT_LT(r.g.fCalVel, -10.0);
    r.frog(false, 0.0, 0.0);
    EXPECT_EQ(r.g.iLeapfrogFlag, 31);
    int i = 0;
    for (; i < 1000 && !r.g.bStopDone; ++i) r.frog(false, 0.0, 0.0);
    EXPECT_TRUE(r.g.bStopDone);
    EXPECT_LT(std::fabs(r.g.fCalVel), 1e-6);
    EXPECT_GT(r.gap(), 1.0);
  }
}

}  // namespace
