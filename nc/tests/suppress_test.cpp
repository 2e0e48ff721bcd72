// Vibration, resonance and edge suppression in closed-loop following: each step on its own,
// then the controller following a sheet with them switched on and off while it runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "nc/tests/nc_follow_rig.h"

namespace {

// A controller in closed-loop following, every suppression off.
Plan_Follow Loop() {
  Plan_Follow f{};
  f.period = T;
  f.kp = 20.0;
  f.setH = 1.0;
  f.curH = 1.0;
  return f;
}

TEST(Suppress, AllOffPassesTheLoopUnchanged) {
  Plan_Follow f = Loop();
  f.curH = 1.7;
  f.anvs_level = f.anrs_level = 10;  // levels of a switched-off suppression do nothing
  f.anvs_vel = 1.0;
  ANRS_init(&f);
  Edge_init(&f);
  f.curH = 2.3;
  EXPECT_EQ(ANRS_cycle(&f), 2.3);
  EXPECT_EQ(Edge_cycle(&f), 1.0);
  EXPECT_EQ(f.kp_, 20.0);
  f.alimit_vel_1 = 1.0;
  EXPECT_EQ(dv_limit(&f, 40.0), 40.0);
  EXPECT_EQ(f.alimit_vel_1, 40.0);
  EXPECT_EQ(ANVS_cycle2(&f, -400.0, 1.0, 5.0), -400.0);
}

TEST(Suppress, LevelFactors) {
  // Level damping: growth from 1 towards 11 is cut to factor x 10. Vibration: away from the
  // set height the loop speed is bounded by |MoveVel| / 5 x the speed factor.
  struct Case {
    int level;
    double damping, speed;
  } cases[] = {
      {1, 1.0, 1.0},    {2, 0.9, 0.9444}, {3, 0.8, 0.8889}, {4, 0.7, 0.8333}, {5, 0.6, 0.7778},
      {6, 0.5, 0.7222}, {7, 0.4, 0.6667}, {8, 0.3, 0.6111}, {9, 0.2, 0.5556}, {10, 0.1, 0.5},
  };
  for (const Case &c : cases) {
    for (bool anvs : {true, false}) {  // the resonance level damps when vibration is off
      Plan_Follow f = Loop();
      (anvs ? f.anvs_enable : f.anrs_enable) = true;
      (anvs ? f.anvs_level : f.anrs_level) = c.level;
      f.alimit_vel_1 = 1.0;
      EXPECT_NEAR(dv_limit(&f, 11.0), 1.0 + 10.0 * c.damping, 1e-12) << c.level << anvs;
    }
    Plan_Follow f = Loop();
    f.anvs_enable = true;
    f.anvs_level = c.level;
    f.anvs_vel = -500.0;
    EXPECT_NEAR(ANVS_cycle2(&f, 1000.0, 1.0, 2.0), 100.0 * c.speed, 1e-2) << c.level;
    EXPECT_NEAR(ANVS_cycle2(&f, -1000.0, 1.0, 2.0), -100.0 * c.speed, 1e-2) << c.level;
  }
  // Edge suppression damps at level 10 whatever the other levels say.
  Plan_Follow e = Loop();
  e.edge_enable = e.anvs_enable = true;
  e.anvs_level = 1;
  e.alimit_vel_1 = 1.0;
  EXPECT_NEAR(dv_limit(&e, 11.0), 2.0, 1e-12);
}

TEST(Suppress, LevelDampingSlowsOnlyGrowth) {
  struct Case {
    double previous, request, v;
  } cases[] = {
      {5.0, 10.0, 8.0},   {5.0, 3.0, 3.0},     {5.0, -2.0, -2.0},  // falls, changes sign
      {-5.0, -10.0, -8.0}, {-5.0, -3.0, -3.0}, {-5.0, 2.0, 2.0}, {0.0, 10.0, 10.0},
  };
  for (const Case &c : cases) {
    Plan_Follow f = Loop();
    f.anvs_enable = true;
    f.anvs_level = 5;
    f.alimit_vel_1 = c.previous;
    EXPECT_NEAR(dv_limit(&f, c.request), c.v, 1e-12) << c.previous << " " << c.request;
    EXPECT_EQ(f.alimit_vel_1, dv_limit(&f, f.alimit_vel_1));  // remembered for the next cycle
  }
}

TEST(Suppress, VibrationClamp) {
  struct Case {
    int level;
    double hA, vmax;
  } cases[] = {
      {1, 1.2, 30.0}, {1, 0.8, 30.0}, {1, 1.3, 10.0}, {1, 0.7, 10.0},
      {10, 1.2, 20.0}, {10, 1.3, 5.0},
  };
  for (const Case &c : cases) {
    Plan_Follow f = Loop();
    f.anvs_enable = true;
    f.anvs_level = c.level;
    f.anvs_vel = 50.0;
    EXPECT_NEAR(ANVS_cycle2(&f, 100.0, 1.0, c.hA), c.vmax, 1e-9) << c.level << " " << c.hA;
    EXPECT_NEAR(ANVS_cycle2(&f, -100.0, 1.0, c.hA), -c.vmax, 1e-9) << c.level << " " << c.hA;
    EXPECT_EQ(ANVS_cycle2(&f, 0.5, 1.0, c.hA), 0.5);
  }
  // A small MoveVel still allows 20 near the set height and 1 away from it.
  Plan_Follow f = Loop();
  f.anvs_enable = true;
  f.anvs_level = 1;
  f.anvs_vel = 0.0;
  EXPECT_EQ(ANVS_cycle2(&f, 100.0, 1.0, 1.0), 20.0);
  EXPECT_EQ(ANVS_cycle2(&f, 100.0, 1.0, 3.0), 1.0);
}

TEST(Suppress, ResonanceEstimate) {
  for (bool enable : {true, false}) {
    Plan_Follow f = Loop();
    ANRS_init(&f);
    f.anrs_enable = enable;
    f.curH = 2.0;  // a height step, no commanded acceleration
    EXPECT_NEAR(ANRS_cycle(&f), enable ? 1.0447933 : 2.0, 1e-12) << enable;
    EXPECT_NEAR(f.Xi[0], 1.0447933, 1e-12);
    EXPECT_NEAR(f.Xi[1], 0.9335684, 1e-7);
  }
  // The commanded acceleration moves the prediction: one cycle of 1000 mm/s^2 from rest.
  Plan_Follow f = Loop();
  ANRS_init(&f);
  f.pos_cmd_n = 0.5 * 1000.0 * T * T * 2.0;  // pos_1 = (0, 0): Az = pos / T^2
  ANRS_cycle(&f);
  const double x0 = 1.0 + 0.5 * 1000.0 * T * T, x1 = 1000.0 * T;
  EXPECT_NEAR(f.Xi[0], x0 + 0.0447933 * (1.0 - x0), 1e-12);
  EXPECT_NEAR(f.Xi[1], x1 + 0.977347 * (1.0 - f.Xi[0]), 1e-12);
  EXPECT_EQ(f.pos_1[0], f.pos_cmd_n);
  EXPECT_EQ(f.pos_1[1], 0.0);
}

// Edge suppression over n cycles of heights h(i); the set heights in effect.
template <class Height>
std::vector<double> EdgeRun(Plan_Follow &f, int n, Height h) {
  std::vector<double> sH;
  for (int i = 0; i < n; ++i) {
    f.curH = h(i);
    sH.push_back(Edge_cycle(&f));
  }
  return sH;
}

TEST(Suppress, EdgeSetHeight) {
  // A steady height of 1.5 over a set height of 1.0: the start takes 1.5, every 51 cycles it
  // falls by 0.1 down to the set height.
  {
    Plan_Follow f = Loop();
    f.edge_enable = true;
    const auto sH = EdgeRun(f, 1 + 51 * 7, [](int) { return 1.5; });
    EXPECT_EQ(sH[0], 1.0);  // the start cycle
    EXPECT_EQ(sH[1], 1.5);
    EXPECT_EQ(sH[50], 1.5);
    EXPECT_NEAR(sH[51], 1.4, 1e-12);
    EXPECT_NEAR(sH[1 + 51 * 4], 1.1, 1e-12);
    EXPECT_NEAR(sH[1 + 51 * 6 - 1], 1.0, 1e-12);
    EXPECT_EQ(sH.back(), 1.0);
  }
  // A swing of 1.0 in the window: up by 0.5 every 51 cycles, to 3.0 at most; a set height above
  // 3.0 stays as it is.
  for (double setH : {1.0, 4.0}) {
    Plan_Follow f = Loop();
    f.setH = setH;
    f.edge_enable = true;
    const auto sH = EdgeRun(f, 1 + 51 * 8, [&](int i) { return setH + (i % 2 ? 1.0 : 0.0); });
    if (setH < 3.0) {
      EXPECT_EQ(sH[50], 1.0);
      EXPECT_NEAR(sH[51], 1.5, 1e-12);
      EXPECT_NEAR(sH[102], 2.0, 1e-12);
      EXPECT_NEAR(sH[204], 3.0, 1e-12);
      EXPECT_NEAR(sH.back(), 3.0, 1e-12);
    } else {
      for (double h : sH) EXPECT_EQ(h, 4.0);
    }
  }
  // A swing between 0.1 and 0.2 holds the set height in effect; the newest sample is not
  // examined.
  {
    Plan_Follow f = Loop();
    f.edge_enable = true;
    const auto sH = EdgeRun(f, 1 + 51 * 3, [](int i) { return i % 2 ? 2.0 : 2.15; });
    EXPECT_NEAR(sH.back(), 2.15, 1e-12);
    Plan_Follow g = Loop();
    g.edge_enable = true;
    const auto sG = EdgeRun(g, 52, [](int i) { return i == 51 ? 9.0 : 1.0; });
    EXPECT_NEAR(sG[51], 1.0, 1e-12);  // fell to setH; the jump came in the newest sample
  }
  // Switched off: the set height in effect once more, then the set height; a new enable starts
  // afresh from the present height.
  {
    Plan_Follow f = Loop();
    f.edge_enable = true;
    EdgeRun(f, 10, [](int) { return 2.0; });
    f.edge_enable = false;
    EXPECT_EQ(Edge_cycle(&f), 2.0);
    EXPECT_EQ(f.state_edge, 0);
    EXPECT_EQ(Edge_cycle(&f), 1.0);
    f.edge_enable = true;
    f.curH = 2.5;
    EXPECT_EQ(Edge_cycle(&f), 1.0);
    EXPECT_EQ(Edge_cycle(&f), 2.5);
  }
}

TEST(Suppress, EdgeGain) {
  for (double kp : {20.0, 5.0}) {
    Plan_Follow f = Loop();
    f.kp = kp;
    f.edge_enable = true;
    Edge_cycle(&f);
    EXPECT_EQ(f.kp_, std::min(kp, 10.0));
    f.edge_enable = false;
    Edge_cycle(&f);
    EXPECT_EQ(f.kp_, kp);
  }
}

TEST(Suppress, MovingMedian) {
  Plan_Follow f = Loop();
  f.pos_fb_n = 3.0;
  f.curH = 1.0;
  ANVS_init(&f);  // the window starts full of the surface coordinate 2.0
  for (int w : {1, 0, -4}) EXPECT_EQ(ANVS_filter(&f, 7.5, w), 7.5) << w;
  // Newest first after this: 9, 1, 8, 2, 7, 3, 6: the window of 5 looks at 1, 8, 2, 7, 3.
  for (double c : {6.0, 3.0, 7.0, 2.0, 8.0, 1.0}) ANVS_filter(&f, c, 1);
  EXPECT_EQ(ANVS_filter(&f, 9.0, 5), 3.0);
  // 150 acts as 99: of the 99 before the newest, 50 are 5.0 and 49 are 0.0.
  Plan_Follow g = Loop();
  ANVS_init(&g);
  for (int i = 0; i < 99; ++i) ANVS_filter(&g, i < 49 ? 0.0 : 5.0, 1);
  EXPECT_EQ(ANVS_filter(&g, -1.0, 150), 5.0);
  EXPECT_EQ(ANVS_filter(&g, -1.0, 99), 5.0);
  EXPECT_EQ(ANVS_filter(&g, -1.0, 98), 5.0);
}

TEST(Suppress, FollowingWithSuppressionsSwitchedWhileRunning) {
  struct Case {
    const char *name;
    bool anvs, anrs, edge;
  } cases[] = {
      {"vibration", true, false, false},
      {"resonance", false, true, false},
      {"edge", false, false, true},
      {"all", true, true, true},
  };
  for (const Case &c : cases) {
    Rig r(1.0, 1.0);
    ASSERT_TRUE(r.run_until([&] { return r.f.iFollowIn == 20; })) << c.name;
    r.f.anvs_enable = c.anvs;
    r.f.anvs_level = 5;
    r.f.anvs_vel = 50.0;
    r.f.anrs_enable = c.anrs;
    r.f.anrs_level = 5;
    r.f.edge_enable = c.edge;
    // The sheet drops by 5: the head follows it down, the loop velocity within the clamps.
    r.surface -= 5.0;
    double fastest = 0.0;
    for (int i = 0; i < 2000; ++i) {
      r.cycle();
      fastest = std::max(fastest, std::fabs(r.f.fCalVel));
    }
    EXPECT_NEAR(r.gap(), 1.0, 0.05) << c.name;
    if (c.edge) {
      EXPECT_LE(fastest, 20.0 + 1e-9) << c.name;
    }
    // Switched off again while following: the loop goes on, on the set height.
    r.f.anvs_enable = r.f.anrs_enable = r.f.edge_enable = false;
    r.surface += 2.0;
    for (int i = 0; i < 2000; ++i) r.cycle();
    EXPECT_NEAR(r.gap(), 1.0, 0.02) << c.name;
    EXPECT_EQ(r.f.state_edge, 0);
  }
}

}  // namespace
