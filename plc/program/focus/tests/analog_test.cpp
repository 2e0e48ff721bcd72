// The conversions of the analog focus heads against worked values, and the table's hostile cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plc/program/focus/analog.h"

namespace {

// Checks the position-to-voltage map, the voltage-to-count conversion and the calibration table as
// plain functions, without scans or PLC globals. The map here runs from 10 V at -10 mm through 5 V
// at 0 to 0 V at 10 mm. Its counts use 3276 per volt, while the table uses 3276.7, so 5 V is 16380
// in one and 16384 in the other.
constexpr FocusVoltageMap kMap{-10.0, 10.0, 10.0, 5.0, 0.0};

// The map's result code is dropped; if the map refuses x, previous is what gets converted.
DINT mapped_count(const FocusVoltageMap& map, LREAL x, LREAL previous = -1.0) {
  LREAL v = previous;
  focus_linear_voltage(map, x, v);
  return FUN_FAXISVOLTAGETOANALOG(v);
}

TEST(FocusLinearMap, PassesThroughItsThreePoints) {
  struct Case {
    LREAL x;
    DINT count;
  };
  // For example -5 is halfway to the negative end: 7.5 V * 3276 = 24570.
  for (const Case& c : {Case{-5.0, 24570}, Case{2.5, 12285}, Case{0.0, 16380}, Case{-10.0, 32760}, Case{10.0, 0}})
    EXPECT_EQ(mapped_count(kMap, c.x), c.count) << c.x;
}

TEST(FocusLinearMap, OutsideTheRangeTheVoltageStays) {
  // One voltage passes through all three refused calls, so a write by any of them would show at
  // the end.
  LREAL v = 3.0;
  EXPECT_EQ(focus_linear_voltage(kMap, 12.0, v), FocusMapResult::kOutOfRange);
  EXPECT_EQ(focus_linear_voltage(kMap, -10.5, v), FocusMapResult::kOutOfRange);
  EXPECT_EQ(focus_linear_voltage(kMap, std::numeric_limits<LREAL>::quiet_NaN(), v), FocusMapResult::kOutOfRange);
  EXPECT_EQ(v, 3.0);
}

TEST(FocusLinearMap, RangeEndNearZeroStopsTheMapOnItsSideOnly) {
  FocusVoltageMap map = kMap;
  map.max_position = 0.005;
  LREAL v = 3.0;
  // A target of 0 belongs to the positive side, so the short positive end blocks it while -5 still
  // maps to 7.5 V.
  EXPECT_EQ(focus_linear_voltage(map, 0.0, v), FocusMapResult::kEndTooClose);
  EXPECT_EQ(v, 3.0);
  EXPECT_EQ(focus_linear_voltage(map, -5.0, v), FocusMapResult::kMapped);
  EXPECT_EQ(v, 7.5);
  map.min_position = 0.0;  // an unconfigured range: nothing below 0 maps
  // With the negative end at 0, -1 is reported as out of range and not as an end too close to
  // zero.
  EXPECT_EQ(focus_linear_voltage(map, -1.0, v), FocusMapResult::kOutOfRange);
}

ST_DAARRAY table(std::initializer_list<LREAL> p, std::initializer_list<LREAL> v) {
  ST_DAARRAY t{};
  int i = 0;
  for (LREAL x : p) t.ACTUALPRESSURE[i++] = x;
  // Restarting the index pairs each voltage with the position of the same rank; unset points stay
  // 0.
  i = 0;
  for (LREAL x : v) t.DAOUTPUTVOL[i++] = x;
  return t;
}

TEST(FocusCalibration, InterpolatesBetweenPointsAndHoldsTheEnds) {
  const ST_DAARRAY t = table({5, 0, -5}, {1, 5, 9});
  struct Case {
    LREAL x;
    DINT count;
  };
  // Positions descend. 2.5 gives 3 V or 9830, 6.0 holds the first point's 1 V, and -6.0 holds the
  // last point's 9 V.
  for (const Case& c : {Case{2.5, 9830}, Case{6.0, 3277}, Case{5.0, 3277}, Case{-6.0, 29490}, Case{-5.0, 29490},
                        Case{0.0, 16384}})
    EXPECT_EQ(FUN_FOCUSCAILBRATION(t, 3, c.x), c.count) << c.x;
  EXPECT_EQ(FUN_FOCUSCAILBRATION(table({0}, {10}), 1, 0.0), 32767) << "10 V is full scale";
}

TEST(FocusCalibration, HostileTablesReadNothingOutsideAndGiveADefinedVoltage) {
  const ST_DAARRAY t = table({5, 0, -5}, {1, 5, 9});
  EXPECT_EQ(FUN_FOCUSCAILBRATION(t, 1, -3.0), 3277) << "one point is always V[0]";
  EXPECT_EQ(FUN_FOCUSCAILBRATION(t, 0, -3.0), 3277) << "a count of 0 is one point";
  EXPECT_EQ(FUN_FOCUSCAILBRATION(t, -4, -3.0), 3277);
  EXPECT_EQ(FUN_FOCUSCAILBRATION(t, 40, -3.0), FUN_FOCUSCAILBRATION(t, 21, -3.0)) << "held to 21 points";
  EXPECT_EQ(FUN_FOCUSCAILBRATION(t, 3, std::numeric_limits<LREAL>::quiet_NaN()), 29490) << "NaN gives V[N-1]";
  // Position 0 appears twice, with 5 V and 7 V; the first one wins, so 16384 is expected.
  const ST_DAARRAY flat = table({5, 0, 0, -5}, {1, 5, 7, 9});
  EXPECT_EQ(FUN_FOCUSCAILBRATION(flat, 4, 0.0), FUN_FOCUSCAILBRATION(flat, 4, 0.0));
  EXPECT_EQ(FUN_FOCUSCAILBRATION(flat, 4, 0.0), 16384) << "equal neighbours: the voltage of the first hit";
  // Interpolating -2 between 5 and -5 would give 6.6 V, but the last point's 5 V is returned.
  const ST_DAARRAY unsorted = table({5, -5, 0}, {1, 9, 5});
  EXPECT_EQ(FUN_FOCUSCAILBRATION(unsorted, 3, -2.0), 16384) << "an unsorted table: V[N-1]";
}

}  // namespace
