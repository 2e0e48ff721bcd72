#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plc/program/gas/gas_conversions.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(PressureToWord, LinearUpToFullScale) {
  const struct {
    double p, pmax, vmax;
    UINT word;
  } cases[] = {
      {6.0, 12.0, 10.0, 16384},  // 16383.5 rounded up
      {13.0, 12.0, 10.0, 32767},
      {12.0, 12.0, 10.0, 32767},
      {-1.0, 12.0, 10.0, 0},
      {0.0, 12.0, 10.0, 0},
      {6.0, 12.0, 5.0, 8192},  // a valve of 5 V at full scale
      {NaN, 12.0, 10.0, 0},
      // A full scale set above 10 V: the word stays at 10 V, never a wrapped lower voltage.
      {13.0, 12.0, 30.0, 32767},
      {6.0, 12.0, 30.0, 32767},
      {3.0, 12.0, 30.0, 24575},
      {13.0, 12.0, 1e300, 32767},
  };
  for (const auto& c : cases) {
    BOOL eno = 0;
    EXPECT_EQ(FUN_PRESSURECOVERTAO(1, &eno, c.p, c.pmax, c.vmax), c.word) << c.p << " of " << c.pmax;
    EXPECT_EQ(eno, 1);
  }
  BOOL eno = 1;
  EXPECT_EQ(FUN_PRESSURECOVERTAO(0, &eno, 6.0, 12.0, 10.0), 0);
  EXPECT_EQ(eno, 0);
}

TEST(SensorWordToPressure, LinearUpToTheSensorVoltage) {
  EXPECT_DOUBLE_EQ(FUN_AICOVERTPRESSURE(1, nullptr, 32767, 25.0, 10.0), 25.0);
  EXPECT_NEAR(FUN_AICOVERTPRESSURE(1, nullptr, 16384, 25.0, 10.0), 12.5, 0.001);
  EXPECT_EQ(FUN_AICOVERTPRESSURE(1, nullptr, 0, 25.0, 10.0), 0.0);
  EXPECT_EQ(FUN_AICOVERTPRESSURE(1, nullptr, -500, 25.0, 10.0), 0.0);
  EXPECT_DOUBLE_EQ(FUN_AICOVERTPRESSURE(1, nullptr, 16384, 25.0, 5.0), 25.0) << "at or above its voltage: full range";
  EXPECT_EQ(FUN_AICOVERTPRESSURE(0, nullptr, 32767, 25.0, 10.0), 0.0);
}

ST_DAARRAY two_points() {
  ST_DAARRAY t{};
  t.DAOUTPUTVOL[0] = 0.5;
  t.ACTUALPRESSURE[0] = 1.0;
  t.DAOUTPUTVOL[1] = 1.0;
  t.ACTUALPRESSURE[1] = 3.0;
  return t;
}

TEST(PressureThroughTable, InterpolatesBetweenPointsAndHoldsTheEnds) {
  const ST_DAARRAY t = two_points();
  const struct {
    double x;
    UINT word;
  } cases[] = {
      {2.0, 2458},  // 0.75 V
      {0.5, 1638},  // below the first point: 0.5 V
      {1.0, 1638},  // at the first point
      {5.0, 3277},  // above the last: 1.0 V
      {3.0, 3277},
      {-2.0, 1638},
      {NaN, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(FUN_CAILBRATION(1, nullptr, t, 2, c.x), c.word) << c.x;
  EXPECT_EQ(FUN_CAILBRATION(0, nullptr, t, 2, 2.0), 0);
}

// Table voltages above 10 V give the word of 10 V.
TEST(PressureThroughTable, VoltagesAboveTenVoltsStayAtFullScale) {
  ST_DAARRAY t = two_points();
  t.DAOUTPUTVOL[1] = 30.0;
  EXPECT_EQ(FUN_CAILBRATION(1, nullptr, t, 2, 5.0), 32767u);
  EXPECT_EQ(FUN_CAILBRATION(1, nullptr, t, 2, 2.9), 32767u);
  EXPECT_EQ(FUN_CAILBRATION(1, nullptr, t, 2, 1.2), 11305u) << "3.45 V, below 10 V as before";
}

// A point count outside the table never reads outside it: none gives 0, too many count as 21.
TEST(PressureThroughTable, PointCountOutsideTheTable) {
  ST_DAARRAY t{};
  for (int i = 0; i < 21; ++i) {
    t.DAOUTPUTVOL[i] = 0.4 * (i + 1);
    t.ACTUALPRESSURE[i] = 1.0 * (i + 1);
  }
  for (INT n : {0, -1, -32768}) EXPECT_EQ(FUN_CAILBRATION(1, nullptr, t, n, 5.0), 0) << n;
  const UINT top = FUN_CAILBRATION(1, nullptr, t, 21, 100.0);
  EXPECT_EQ(top, 27524u);  // 8.4 V
  for (INT n : {22, 400, 32767}) EXPECT_EQ(FUN_CAILBRATION(1, nullptr, t, n, 100.0), top) << n;
  EXPECT_EQ(FUN_CAILBRATION(1, nullptr, t, 1, 100.0), 1311u) << "one point: its voltage everywhere";
}

}  // namespace
