#include "plc/program/machine/motion_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(MotionTime, AccelerationTimeWithAndWithoutReachingTheAccelerationLimit) {
  const struct {
    double vel, acc, jerk, time;
  } cases[] = {
      {100, 1000, 10000, 0.2},                         // 100 < 1000^2/10000 is false: v/a + a/j
      {50, 1000, 10000, 2 * std::sqrt(50.0 / 10000)},  // the limit is never reached
      {400, 1000, 10000, 0.5},
  };
  for (const auto& c : cases) {
    BOOL eno = 0;
    EXPECT_NEAR(FUN_CALACCTIME(1, &eno, c.vel, c.acc, c.jerk), c.time, 1e-12) << c.vel;
    EXPECT_TRUE(eno);
  }
}

TEST(MotionTime, RapidMoveEstimateScaledToThePartBeyondTheLowDistance) {
  // Acceleration 1000 reached in 100 ms: jerk 10,000; at 100 the jerk-only profile takes 0.4 s and 20.
  const struct {
    double distance, low, time;
  } cases[] = {
      {120, 0, 1.4},
      {120, 20, 1.4 * 100 / 120},
      {10, 0, std::cbrt(32 * 10 / 10000.0)},  // shorter than the jerk-only profile
      {10, 5, std::cbrt(32 * 10 / 10000.0) / 2},
      {0, 0, 0},
      {-5, 0, 0},
      {kNaN, 0, 0},
  };
  for (const auto& c : cases) {
    BOOL eno = 0;
    EXPECT_NEAR(FUN_TIMEESTG00CUT(1, &eno, c.distance, c.low, 100, 1000, 100), c.time, 1e-6) << c.distance;
    EXPECT_TRUE(eno) << c.distance;
  }
}

// EN FALSE, and parameters the profile cannot have: 0.0 with ENO FALSE, never an infinity or NaN.
TEST(MotionTime, DisabledOrImpossibleParametersGiveZeroWithEnoFalse) {
  const struct {
    BOOL en;
    double vel, acc, jerk_or_acctime;
  } cases[] = {
      {0, 100, 1000, 10000}, {1, 0, 1000, 10000}, {1, -1, 1000, 10000},   {1, 100, 0, 10000},    {1, 100, -5, 10000},
      {1, 100, 1000, 0},     {1, 100, 1000, -1},  {1, kNaN, 1000, 10000}, {1, 100, kNaN, 10000}, {1, 100, 1000, kNaN},
  };
  for (const auto& c : cases) {
    BOOL eno = 1;
    EXPECT_EQ(FUN_CALACCTIME(c.en, &eno, c.vel, c.acc, c.jerk_or_acctime), 0.0);
    EXPECT_FALSE(eno);
    eno = 1;
    EXPECT_EQ(FUN_TIMEESTG00CUT(c.en, &eno, 120, 0, c.vel, c.acc, c.jerk_or_acctime), 0.0);
    EXPECT_FALSE(eno);
  }
  EXPECT_EQ(FUN_CALACCTIME(1, nullptr, 0, 1000, 10000), 0.0) << "ENO may be left out";
}

}  // namespace
