// What a scope on a channel's axes sees: each axis's velocity, acceleration and jerk by finite differences
// of its set positions, cycle by cycle, over a table of paths. Each path either keeps every axis within its
// limits and ends exactly at its programmed end, or the channel fails it with an error; never a path that
// reports success off its end or beyond the limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "nc/tests/nc_channel_fixture.h"

namespace {

constexpr double kT = 0.001;
constexpr double kPi = 3.14159265358979323846;

// The largest velocity, acceleration (speeding up, against AxisAcc) and deceleration (slowing down, against
// AxisDcc) and jerk of one axis over a run, by finite differences.
struct Scope {
  std::vector<double> pos;
  double v = 0, a = 0, d = 0, j = 0;
  int v_at = 0, a_at = 0, d_at = 0, j_at = 0;

  void Take(double p) {
    pos.push_back(p);
    const size_t n = pos.size();
    auto d = [&](size_t k) { return (pos[k] - pos[k - 1]) / kT; };
    if (n >= 2 && std::fabs(d(n - 1)) > v) v = std::fabs(d(n - 1)), v_at = int(n);
    if (n >= 3) {
      const double acc = (d(n - 1) - d(n - 2)) / kT;
      const bool faster = (d(n - 1) + d(n - 2)) * acc > 0;
      if (faster && std::fabs(acc) > a) a = std::fabs(acc), a_at = int(n);
      if (!faster && std::fabs(acc) > this->d) this->d = std::fabs(acc), d_at = int(n);
    }
    if (n >= 4) {
      const double jerk = ((d(n - 1) - d(n - 2)) - (d(n - 2) - d(n - 3))) / (kT * kT);
      if (std::fabs(jerk) > j) j = std::fabs(jerk), j_at = int(n);
    }
  }
};

struct PathCase {
  std::string name;
  AxisLimits limits;
  std::function<void(ChannelCycle &)> arrange;         // channel set-up before Auto (model, override)
  std::function<void(ChannelCycle &)> post;            // the path's settings and elements
  std::function<void(ChannelCycle &, int)> at_cycle;   // what happens at a cycle of the run
  double x, y;                                         // the programmed end
  int error;                                           // the channel's error, 0 for a path that must succeed
  // A path of straight lines without joins: the jerk stays within its limit too. Where the direction
  // changes (a join, an arc), the acceleration changes within a cycle by no more than its range.
  bool straight = false;
};

// A line to (10, 0), then one turned by `deg` degrees, feed f.
std::function<void(ChannelCycle &)> Turn(double deg, double f) {
  return [=](ChannelCycle &k) {
    k.feed(f);
    k.line(10, 0);
    k.line(10 + 10 * std::cos(deg * kPi / 180), 10 * std::sin(deg * kPi / 180));
  };
}

// A regular polygon of n sides of length 10 from (0, 0), counter-clockwise, feed f.
std::function<void(ChannelCycle &)> Polygon(int n, double f) {
  return [=](ChannelCycle &k) {
    k.feed(f);
    double x = 0, y = 0;
    for (int i = 0; i < n; ++i) {
      x += 10 * std::cos(2 * kPi * i / n);
      y += 10 * std::sin(2 * kPi * i / n);
      k.line(i == n - 1 ? 0.0 : x, i == n - 1 ? 0.0 : y);
    }
  };
}

void Override(ChannelCycle &k, double f) { k.st().VelFactor = f; }

// A SCARA channel with arms of 10 whose joints stand at the point (x, y), elbow up.
std::function<void(ChannelCycle &)> ScaraAt(double x, double y) {
  return [=](ChannelCycle &k) {
    k.channel(0, {0, 1}, 1, 10.0, 10.0);
    const double r2 = x * x + y * y;
    const double outer = std::acos((r2 - 200.0) / 200.0);
    const double inner = std::atan2(y, x) - std::atan2(10 * std::sin(outer), 10 + 10 * std::cos(outer));
    k.priv(0).fDelta = inner * 180 / kPi;
    k.priv(1).fDelta = outer * 180 / kPi;
  };
}

TEST(ChannelLimits, EveryAxisStaysWithinItsLimitsOrTheChannelFails) {
  const AxisLimits kAxes = ChannelCycle::Limits();  // 50, 1000, 1000, 10000
  const AxisLimits kJoints{500.0, 5000.0, 5000.0, 1e5};
  // Joints whose velocity limit bounds a fast path, and joints that turn fast but accelerate slowly.
  const AxisLimits kSlowJoints{100.0, 5000.0, 5000.0, 1e6};
  const AxisLimits kSluggishJoints{5000.0, 1000.0, 1000.0, 1e5};
  // Axes fast for the acceleration they have; axes of a high jerk; axes that brake slower than they speed up.
  const AxisLimits kFastAxes{1000.0, 1000.0, 1000.0, 1e5};
  const AxisLimits kStiffAxes{50.0, 1000.0, 1000.0, 1e5};
  const AxisLimits kSlowBraking{50.0, 1000.0, 400.0, 1e5};
  auto nothing = [](ChannelCycle &) {};
  auto no_event = [](ChannelCycle &, int) {};
  auto scara = [](ChannelCycle &k) {
    k.channel(0, {0, 1}, 1, 10.0, 10.0);
    // Joints standing at the point (5, 0.05) in the configuration with the elbow up.
    const double r = std::hypot(5.0, 0.05);
    const double outer = std::acos((r * r - 200.0) / 200.0);
    const double inner = std::atan2(0.05, 5.0) - std::atan2(10 * std::sin(outer), 10 + 10 * std::cos(outer));
    k.priv(0).fDelta = inner * 180 / kPi;
    k.priv(1).fDelta = outer * 180 / kPi;
  };
  const double x17 = 10 + 10 * std::cos(17 * kPi / 180), y17 = 10 * std::sin(17 * kPi / 180);
  const std::vector<PathCase> cases = {
      {"a straight diagonal", kAxes, nothing, [](ChannelCycle &k) { k.line(60, 80, 20); }, no_event, 60, 80, 0,
       true},
      {"a 17 degree smooth join at 50", kAxes, nothing, Turn(17, 50), no_event, x17, y17, 0},
      {"a 5 degree smooth join at 50", kAxes, nothing, Turn(5, 50), no_event, 10 + 10 * std::cos(5 * kPi / 180),
       10 * std::sin(5 * kPi / 180), 0},
      {"a 21-gon of sides 10 at 50", kAxes, nothing, Polygon(21, 50), no_event, 0, 0, 0},
      {"a 90 degree blended corner at 20", kAxes, nothing,
       [](ChannelCycle &k) {
         k.feed(20);
         k.corner(ItpCorner_Circle, 0.1);
         k.line(10, 0);
         k.line(10, 10);
       },
       no_event, 10, 10, 0},
      {"a full circle at 50", kAxes, nothing,
       [](ChannelCycle &k) {
         k.feed(50);
         k.circle(0, 0, 5, 0, false);
       },
       no_event, 0, 0, 0},
      {"override 3 at the axes' velocity", kAxes, [](ChannelCycle &k) { Override(k, 3.0); },
       [](ChannelCycle &k) { k.line(100, 0, 50); }, no_event, 100, 0, 0, true},
      {"override 1.2, the PLC's largest, at the axes' velocity", kAxes, [](ChannelCycle &k) { Override(k, 1.2); },
       [](ChannelCycle &k) { k.line(100, 0, 50); }, no_event, 100, 0, 0, true},
      {"override 1.2 on a slower feed", kAxes, [](ChannelCycle &k) { Override(k, 1.2); },
       [](ChannelCycle &k) { k.line(100, 0, 20); }, no_event, 100, 0, 0, true},
      {"override 0, then 1", kAxes, nothing, [](ChannelCycle &k) { k.line(20, 0, 20); },
       [](ChannelCycle &k, int n) { Override(k, n >= 200 && n < 700 ? 0.0 : 1.0); }, 20, 0, 0, true},
      {"a corner blended behind the running segment, posted late", kAxes, nothing,
       [](ChannelCycle &k) {
         k.feed(50);
         k.corner(ItpCorner_Circle, 1.0);
         k.line(50, 0);
         k.line(53, 0);
       },
       [](ChannelCycle &k, int n) {
         if (n == 300) k.line(53 - 10 * std::cos(30 * kPi / 180), 10 * std::sin(30 * kPi / 180));
       },
       53 - 10 * std::cos(30 * kPi / 180), 10 * std::sin(30 * kPi / 180), 0},
      {"the same corner posted with the path", kAxes, nothing,
       [](ChannelCycle &k) {
         k.feed(50);
         k.corner(ItpCorner_Circle, 1.0);
         k.line(50, 0);
         k.line(53, 0);
         k.line(53 - 10 * std::cos(30 * kPi / 180), 10 * std::sin(30 * kPi / 180));
       },
       no_event, 53 - 10 * std::cos(30 * kPi / 180), 10 * std::sin(30 * kPi / 180), 0},
      {"a SCARA line past its base", kJoints, scara, [](ChannelCycle &k) { k.line(-5, 0.05, 5); }, no_event, -5,
       0.05, 0, true},
      {"a SCARA polyline with smooth joins near its base", kJoints, scara,
       [](ChannelCycle &k) {
         k.feed(20);
         k.line(0, 1);
         k.line(-5, 0.5);
         k.line(-5.5, 0.4);
       },
       no_event, -5.5, 0.4, 0},
      // The joints' largest rates lie between any points they could be sampled at: a joint runs at its
      // velocity limit, never beyond it (which would fail the channel).
      {"a SCARA line at the joints' velocity limit", kSlowJoints, ScaraAt(10.937, 4.242),
       [](ChannelCycle &k) { k.line(-5.365, 4.817, 1000); }, no_event, -5.365, 4.817, 0},
      {"a SCARA line at the joints' velocity limit, passing its base closely", kSlowJoints, ScaraAt(4.095, 1.620),
       [](ChannelCycle &k) { k.line(-5.629, -1.881, 1000); }, no_event, -5.629, -1.881, 0},
      {"a SCARA arc at the joints' velocity limit", kSlowJoints, ScaraAt(12, 3),
       [](ChannelCycle &k) { k.circle(12, 3, -4, -1, false, 1000); }, no_event, 12, 3, 0},
      // Near its base the joints' rates change fast along the path: a joint accelerates by the change of
      // its rate times the velocity squared, which the velocity is held to as well.
      {"a SCARA line near its base with joints that accelerate slowly", kSluggishJoints, ScaraAt(8, 1.5),
       [](ChannelCycle &k) { k.line(-8, 1.5, 1000); }, no_event, -8, 1.5, 0},
      {"a SCARA line farther from its base with joints that accelerate slowly", kSluggishJoints, ScaraAt(8, 6),
       [](ChannelCycle &k) { k.line(-8, 6, 1000); }, no_event, -8, 6, 0},
      // The override scales the path's time: a change of it adds the path's velocity times its change per
      // second to the path's acceleration, so at a high feed it changes no faster than the path may brake.
      // On an arc each axis speeds up and slows down in turn, its centripetal and tangential accelerations
      // adding up: within the smaller of its acceleration and deceleration.
      {"a full circle from rest with a high jerk", kStiffAxes, nothing,
       [](ChannelCycle &k) {
         k.feed(50);
         k.circle(0, 0, 2, 0, false);
       },
       no_event, 0, 0, 0},
      {"a line into an arc that ends the path", kStiffAxes, nothing,
       [](ChannelCycle &k) {
         k.feed(50);
         k.line(10, 0);
         k.circle(12, 2, 0, 2, false);
       },
       no_event, 12, 2, 0},
      {"a circle on axes that brake slower than they speed up", kSlowBraking, nothing,
       [](ChannelCycle &k) {
         k.feed(50);
         k.circle(0, 0, 2, 0, false);
       },
       no_event, 0, 0, 0},
      {"a blended corner on axes that brake slower than they speed up", kSlowBraking, nothing,
       [](ChannelCycle &k) {
         k.feed(50);
         k.corner(ItpCorner_Circle, 1.0);
         k.line(10, 0);
         k.line(10, 10);
       },
       no_event, 10, 10, 0},
      {"a pause and a start at a high feed", kFastAxes, nothing, [](ChannelCycle &k) { k.line(3000, 0, 800); },
       [](ChannelCycle &k, int n) {
         if (n == 1500) k.command(ItpCmd_Pause);
         if (n == 4000) k.start();
       },
       3000, 0, 0, true},
      {"the override cut to a tenth and back at a high feed", kFastAxes, nothing,
       [](ChannelCycle &k) { k.line(3000, 0, 800); },
       [](ChannelCycle &k, int n) { Override(k, n >= 1500 && n < 3000 ? 0.1 : 1.0); }, 3000, 0, 0, true},
      {"the velocity limit lowered under the running path", kAxes, nothing,
       [](ChannelCycle &k) { k.line(100, 0, 50); },
       [](ChannelCycle &k, int n) {
         if (n == 1500) k.para(0).dData[AxisVeloMax] = 20.0;
       },
       100, 0, MC_ERROR_ITP_AXISERROR},
  };
  for (const PathCase &c : cases) {
    SCOPED_TRACE(c.name);
    ChannelCycle k(2, 1, c.limits);
    c.arrange(k);
    k.mode(ItpMode_Auto);
    ASSERT_EQ(k.error(), 0);
    c.post(k);
    k.start();
    Scope scope[2];
    bool running = true;
    int n = 0;
    for (; n < 60000 && (running || n < 3); ++n) {
      c.at_cycle(k, n);
      k.step();
      for (int a = 0; a < 2; ++a) scope[a].Take(k.pos(a));
      running = k.state() == ItpState_Running || k.state() == ItpState_Buffer || k.chan().stItpQueue.Active;
    }
    k.step(5);
    if (c.error != 0) {
      EXPECT_EQ(k.error(), c.error);
      EXPECT_EQ(k.state(), ItpState_ErrorStop);
      continue;
    }
    EXPECT_EQ(k.error(), 0);
    EXPECT_EQ(k.state(), ItpState_StandStill);
    EXPECT_NEAR(k.st().XPos, c.x, 1e-9);
    EXPECT_NEAR(k.st().YPos, c.y, 1e-9);
    for (int a = 0; a < 2; ++a) {
      EXPECT_LE(scope[a].v, c.limits.veloMax * (1 + 1e-9)) << "axis " << a << " at cycle " << scope[a].v_at;
      EXPECT_LE(scope[a].a, c.limits.acc * (1 + 1e-6)) << "axis " << a << " at cycle " << scope[a].a_at;
      EXPECT_LE(scope[a].d, c.limits.dcc * (1 + 1e-6)) << "axis " << a << " at cycle " << scope[a].d_at;
      const double jerk = c.straight ? c.limits.jerk : 2 * std::max(c.limits.acc, c.limits.dcc) / kT;
      EXPECT_LE(scope[a].j, jerk * (1 + 1e-6)) << "axis " << a << " at cycle " << scope[a].j_at;
    }
  }
}

}  // namespace
