// The height-following controller on a small sheet: the axis integrates the controller's
// velocity, its drive reports the position one cycle late, and the sensor measures the gap to
// the sheet some cycles later still.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "nc/tests/nc_follow_rig.h"

namespace {

TEST(NodeVelocity, MovesThenBrakesOverTheDistance) {
  struct Case {
    double t, dh, d, vm, v;
  } cases[] = {
      {0.0, 2.0, 1000.0, 100.0, 63.2456},  // no time: the speed that brakes over dh
      {1.0, 2.0, 1000.0, 100.0, 2.0020},
      {0.0, 2.0, 1000.0, 10.0, 10.0},      // at most vm
      {10.0, 2.0, 1000.0, 100.0, 0.2},
      {1.0, 0.0, 1000.0, 100.0, 0.0},
  };
  for (const Case &c : cases) EXPECT_NEAR(GetNodeVel(c.t, c.dh, c.d, c.vm), c.v, 5e-5) << c.t << " " << c.dh;
}

TEST(FollowController, IdleStartAndStopFlags) {
  Rig r(20.0, 1.0);
  r.f.fCalVel = 7.0;
  Plan_Follow_Cycle(&r.f, false);
  EXPECT_TRUE(r.f.bStopDone);
  EXPECT_EQ(r.f.fCalVel, 7.0);  // left alone while idle
  // The start clears bStopDone and writes no velocity; the first comes in the next cycle.
  Plan_Follow_Cycle(&r.f, true);
  EXPECT_FALSE(r.f.bStopDone);
  EXPECT_EQ(r.f.iFollowStep, 10);
  EXPECT_EQ(r.f.iFollowIn, 10);
  EXPECT_EQ(r.f.iFollowDown, 10);  // adaptive gain with down_protect
  EXPECT_EQ(r.f.fCalVel, 7.0);
  Plan_Follow_Init(&r.f);
  EXPECT_EQ(r.f.fCalVel, 0.0);
  EXPECT_EQ(r.f.iFollowStep, 0);

  Rig plain(20.0, 1.0);
  plain.f.down_protect = false;
  plain.cycle();
  EXPECT_EQ(plain.f.iFollowDown, 20);
}

TEST(FollowController, ComesDownSettlesAndFollowsTheSurface) {
  for (bool protect : {true, false}) {
    Rig r(20.0, 1.0);
    r.f.down_protect = protect;
    double fastest = 0.0;
    ASSERT_TRUE(r.run_until([&] {
      fastest = std::min(fastest, r.f.fCalVel);
      return r.f.iFollowIn == 20;
    })) << protect;
    EXPECT_NEAR(fastest, -r.f.vel, 1e-9);
    EXPECT_TRUE(r.f.bInplace);
    EXPECT_FALSE(r.f.H_d);  // a single set height has no node
    r.run_until([] { return false; }, 500);
    EXPECT_NEAR(r.gap(), 1.0, 0.02) << protect;
    EXPECT_TRUE(r.f.bInplace);

    // The sheet rises by 2: the head follows it up.
    r.surface += 2.0;
    r.run_until([] { return false; }, 1000);
    EXPECT_NEAR(r.gap(), 1.0, 0.02) << protect;
  }
}

TEST(FollowController, StartsWithinTheBandAndStopsThePlannerFirst) {
  Rig r(1.05, 1.0);
  r.cycle();  // start
  r.cycle();
  // At rest already: the planned stop is done in its first cycle, and the settle step follows.
  EXPECT_EQ(r.f.iFollowDown, 30);
  EXPECT_EQ(r.f.iFollowIn, 15);
  EXPECT_TRUE(r.f.bInplace);
  EXPECT_LT(std::fabs(r.f.fCalVel), 1e-6);
}

TEST(FollowController, NodeHeight) {
  // Below the node height by more than 0.5: up to it first, then the follow-down.
  {
    Rig r(1.0, 2.0);
    r.node(5.0, 2.0, 0.1);
    r.cycle();
    EXPECT_EQ(r.f.iFollowIn, 5);
    double highest = 0.0;
    ASSERT_TRUE(r.run_until([&] {
      highest = std::max(highest, r.gap());
      return r.f.iFollowIn == 10;
    }));
    EXPECT_NEAR(highest, 5.0, 0.05);
    ASSERT_TRUE(r.run_until([&] { return r.f.iFollowIn == 20; }));
    r.run_until([] { return false; }, 500);
    EXPECT_NEAR(r.gap(), 2.0, 0.02);
  }
  // From above: the node flag comes on once the height has been within the node band for the
  // measurement delay (fh, 2 samples), and the head passes the node at no more than the node
  // speed.
  {
    Rig r(20.0, 1.0);
    r.node(3.0, 1.0, 0.2);
    r.cycle();
    EXPECT_EQ(r.f.iFollowIn, 10);
    int within = 0;
    ASSERT_TRUE(r.run_until([&] {
      within = r.f.curH <= 3.0 + r.f.width ? within + 1 : 0;
      EXPECT_EQ(r.f.H_d, within >= 2) << within;
      return r.f.H_d;
    }));
    EXPECT_LE(r.f.curH, 3.0 + r.f.width);
    EXPECT_LE(std::fabs(r.f.fCalVel), r.f.v_node + r.f.acc * T);
    EXPECT_NEAR(r.f.v_node, GetNodeVel(0.2, 2.0 - 0.1, 1000.0 * 0.3333333, 50.0), 1e-12);
    ASSERT_TRUE(r.run_until([&] { return r.f.iFollowIn == 20; }));
    EXPECT_TRUE(r.f.H_d);
  }
}

TEST(FollowController, SettleMovesBackTheOvershoot) {
  // A late sensor and no adaptive gain: the head crosses the set height before the measurement
  // shows it. The settle step moves back by the recorded overshoot.
  Rig r(10.0, 1.0);
  r.f.down_protect = false;
  r.f.width = 0.01;
  r.lag = 8;
  ASSERT_TRUE(r.run_until([&] { return r.f.iStableFlag == 20; }));
  const double back = -r.f.s_stable;
  EXPECT_GT(back, 0.0);  // the head overshot downwards
  const double from = r.pos;
  ASSERT_TRUE(r.run_until([&] { return r.f.iFollowIn == 20; }));
  EXPECT_NEAR(r.pos - from, back, 0.02);

  // A crossing that shows only during the wait for the measurement delay counts 1.1 times.
  Rig w(1.5, 1.0);
  w.f.down_protect = false;
  w.f.width = 0.15;
  w.f.cf = w.f.fh = 5.0;
  w.lag = 20;
  ASSERT_TRUE(w.run_until([&] { return w.f.iStableFlag == 5; }));
  ASSERT_TRUE(w.run_until([&] { return w.f.iStableFlag != 5; }));
  ASSERT_EQ(w.f.iStableFlag, 10);
  const double at_crossing = 0.5 * (delayctrl_getn(&w.f.stFb, w.f.fh - 1.0) - w.f.pos_fb_n) + w.f.dh_1;
  EXPECT_DOUBLE_EQ(w.f.s_stable, 1.1 * at_crossing);
}

TEST(FollowController, SurfaceFeedForward) {
  // A sheet rising steadily at 5/s: pure proportional following lags by speed / gain; the
  // surface differentiator takes the lag away. Filter factors above 500, and below 1, are
  // proportional.
  auto lag_at = [](int h0) {
    Rig r(1.0, 1.0);
    r.f.h0_tdki = h0;
    r.run_until([&] { return r.f.iFollowIn == 20; });
    for (int i = 0; i < 3000; ++i) {
      r.surface += 5.0 * T;
      r.cycle();
    }
    EXPECT_TRUE(std::isfinite(r.gap())) << h0;
    return 1.0 - r.gap();
  };
  const double proportional = 5.0 / 20.0;
  EXPECT_NEAR(lag_at(1000), proportional, 0.02);
  EXPECT_NEAR(lag_at(501), proportional, 0.02);
  EXPECT_NEAR(lag_at(0), proportional, 0.02);
  EXPECT_NEAR(lag_at(-3), proportional, 0.02);
  EXPECT_LT(std::fabs(lag_at(20)), 0.05);
  EXPECT_LT(std::fabs(lag_at(500)), 0.05);
}

TEST(FollowController, VelocityStepsAndDownwardLimit) {
  // Out of place the step per cycle is bounded by Max(2 acc, 10000) x period: a sheet that
  // comes up under the descending head makes the follow-down brake that hard.
  Rig r(20.0, 1.0);
  r.f.down_protect = false;
  r.f.lpfreq = 0.0;  // no smoothing of the planner's steps
  for (int i = 0; i < 150; ++i) r.cycle();
  ASSERT_NEAR(r.f.fCalVel, -r.f.vel, 1e-9);
  r.surface = r.pos - 0.5;
  double out_of_place = 0.0;
  ASSERT_TRUE(r.run_until([&] {
    if (!r.f.bInplace) out_of_place = std::max(out_of_place, std::fabs(r.step));
    return r.f.bInplace;
  }));
  EXPECT_NEAR(out_of_place, 10000.0 * T, 1e-9);

  // In place by acc x period; downwards, with downstop, no faster than downVel.
  for (bool downstop : {false, true}) {
    Rig s(1.0, 1.0);
    s.f.downstop = downstop;
    s.run_until([&] { return s.f.iFollowIn == 20; });
    s.surface -= 5.0;  // the sheet drops away
    double in_place = 0.0, fastest_down = 0.0;
    for (int i = 0; i < 500; ++i) {
      s.cycle();
      in_place = std::max(in_place, std::fabs(s.step));
      fastest_down = std::min(fastest_down, s.f.fCalVel);
    }
    EXPECT_NEAR(in_place, s.f.acc * T, 1e-9);
    EXPECT_NEAR(fastest_down, downstop ? -s.f.downVel : -s.f.vel, 1e-9) << downstop;
  }
  // Out of place downstop has no effect: the approach comes down at vel.
  Rig a(20.0, 1.0);
  a.f.downstop = true;
  double fastest = 0.0;
  a.run_until([&] {
    fastest = std::min(fastest, a.f.fCalVel);
    return a.f.bInplace;
  });
  EXPECT_NEAR(fastest, -a.f.vel, 1e-9);
}

TEST(FollowController, Stops) {
  // From closed-loop following: a linear ramp of dcc x period per cycle.
  Rig r(1.0, 1.0);
  r.run_until([&] { return r.f.iFollowIn == 20; });
  r.surface -= 5.0;
  for (int i = 0; i < 40; ++i) r.cycle();
  ASSERT_LT(r.f.fCalVel, -30.0);
  int cycles = 0;
  double v = r.f.fCalVel;
  for (; cycles < 1000; ++cycles) {
    r.cycle(false);
    EXPECT_NEAR(r.f.fCalVel, std::min(v + r.f.dcc * T, 0.0), 1e-9);
    v = r.f.fCalVel;
    if (r.f.bStopDone) break;
  }
  EXPECT_EQ(r.f.fCalVel, 0.0);
  EXPECT_EQ(r.f.iFollowStep, 0);
  r.cycle(false);
  EXPECT_TRUE(r.f.bStopDone);

  // From the approach: the planner's stop, to rest.
  Rig a(20.0, 1.0);
  for (int i = 0; i < 100; ++i) a.cycle();
  ASSERT_LT(a.f.fCalVel, -10.0);
  ASSERT_TRUE(a.run_until(
      [&] {
        a.cycle(false);
        return a.f.bStopDone;
      },
      1000));
  EXPECT_LT(std::fabs(a.f.fCalVel), 1e-6);
  EXPECT_EQ(a.f.iFollowStep, 0);
  EXPECT_GT(a.gap(), 1.0);  // it never reached the set height
}

TEST(FollowController, ProportionalVariant) {
  // The self-tuning variant: a proportional follow-down, a ramp to rest, then following at
  // gain 10 and speed 20 with no surface differentiator.
  Rig r(5.0, 1.0);
  r.f.followtype = 0;
  r.cycle();
  EXPECT_EQ(r.f.iFollowDown, 0);
  EXPECT_TRUE(r.f.kp_active);
  ASSERT_TRUE(r.run_until([&] { return r.f.iFollowIn == 20; }));
  EXPECT_EQ(r.f.kp, 10.0);
  EXPECT_EQ(r.f.vel, 20.0);
  EXPECT_EQ(r.f.h0_tdki, 1000);
  r.run_until([] { return false; }, 1000);
  EXPECT_NEAR(r.gap(), 1.0, 0.02);
}

}  // namespace
