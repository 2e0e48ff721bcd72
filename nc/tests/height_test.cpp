// Capacitance-to-height conversion: the reference curve, the per-axis mapping onto it, the
// body-capacitance compensation and the height warning.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "nc/NC_Height.h"
#include "nc/tests/nc_sheet_fixture.h"

namespace {

class Curve : public ::testing::Test {
 protected:
  void SetUp() override { NC_CaliInit(); }
};

TEST_F(Curve, WorkedValues) {
  struct Case {
    int reading;
    double height;
    double tol;
  } cases[] = {
      {2153803, 0.0, 0.0},  // below the first knot + 10
      {2153804, 0.051318, 5e-7},
      {2180000, 0.117951, 5e-7},
      {2200000, 0.308280, 5e-7},
      {2220000, 1.078929, 5e-7},
      {2240000, 4.155337, 5e-7},
      {2250000, 9.485656, 5e-7},
      {2258492, 39.838063, 5e-7},
      {2258493, 39.99122265625, 0.0},  // beyond the last knot - 10: the top control height
      {0, 0.0, 0.0},
      {-5, 0.0, 0.0},
      {std::numeric_limits<int>::max(), 39.99122265625, 0.0},
  };
  for (const Case &c : cases) EXPECT_NEAR(getH(c.reading), c.height, c.tol) << c.reading;
}

TEST_F(Curve, RisesOverTheWholeRange) {
  double prev = getH(2153804);
  for (int c = 2153805; c <= 2258492; c += 3) {
    const double h = getH(c);
    ASSERT_GE(h, prev) << c;
    prev = h;
  }
}

TEST_F(Curve, IsTheSumOfItsBasisFunctions) {
  for (int c = 2153804; c <= 2258492; c += 101) {
    double x = c, sum = 0.0;
    int idx[NC_C2H_KNOTS], num = 0;
    find_(knot_C2H, NC_C2H_KNOTS, x, 0, idx, &num);
    const int k = idx[num - 1];
    for (int i = k - 5; i <= k; ++i) sum += GetNip(knot_C2H, NC_C2H_KNOTS, i, x) * ctrl_C2H[i];
    ASSERT_NEAR(getH(c), sum, 1e-13) << c;
  }
}

TEST_F(Curve, BasisFunctionsSumToOneAndKnotsSelectTheirSpan) {
  // Inside the curve the six basis functions of the span sum to 1, also on a knot.
  for (double u : {2160000.0, 2174803.1535370126, 2221014.591653009, 2250000.5, 2258492.0}) {
    double sum = 0.0;
    for (int i = 0; i < NC_C2H_CTRLS; ++i) sum += GetNip(knot_C2H, NC_C2H_KNOTS, i, u);
    EXPECT_NEAR(sum, 1.0, 1e-12) << u;
  }
  // The clamped ends: the first basis function at the first knot, the last at the last.
  EXPECT_EQ(GetNip(knot_C2H, NC_C2H_KNOTS, 0, knot_C2H[0]), 1.0);
  EXPECT_EQ(GetNip(knot_C2H, NC_C2H_KNOTS, NC_C2H_CTRLS - 1, knot_C2H[NC_C2H_KNOTS - 1]), 1.0);
  // An interior knot belongs to the span it starts: the curve is continuous across it.
  for (int k = 6; k <= 19; ++k) {
    int idx[NC_C2H_KNOTS], num = 0;
    find_(knot_C2H, NC_C2H_KNOTS, knot_C2H[k], 0, idx, &num);
    EXPECT_EQ(idx[num - 1], k);
    const int c = static_cast<int>(std::ceil(knot_C2H[k]));
    EXPECT_NEAR(getH(c), getH(c - 1), 1e-3 * (1.0 + getH(c))) << k;
  }
}

TEST(Find, SelectsByRelation) {
  const double arr[] = {3.0, 1.0, 2.0, 2.0, 5.0};
  struct Case {
    int type;
    int expect[5];
    int num;
  } cases[] = {
      {0, {1, 2, 3}, 3},     // <= 2
      {1, {2, 3}, 2},        // == 2
      {2, {0, 2, 3, 4}, 4},  // >= 2
      {7, {0, 2, 3, 4}, 4},
  };
  for (const Case &c : cases) {
    int idx[5] = {-1, -1, -1, -1, -1}, num = -1;
    find_(arr, 5, 2.0, c.type, idx, &num);
    ASSERT_EQ(num, c.num) << c.type;
    for (int i = 0; i < num; ++i) EXPECT_EQ(idx[i], c.expect[i]) << c.type;
  }
}

// A mapping whose segments put the reading onto fixed points of the curve, so the segment a
// reading selects shows in the height.
AuxCalibration_t ThreeBreakpoints() {
  AuxCalibration_t c{};
  c.Fit_Num = 3;
  c.Fit_Cap[0] = 100;
  c.Fit_Cap[1] = 200;
  c.Fit_Cap[2] = 300;
  c.Fit_Factor[0][0] = 2200000.0;  // segment 0: the curve at 2200000
  c.Fit_Factor[1][0] = 2240000.0;  // segment 1: the curve at 2240000
  return c;
}

TEST_F(Curve, FitSelectsTheSegmentOfTheReading) {
  const AuxCalibration_t cali = ThreeBreakpoints();
  const double seg0 = getH(2200000), seg1 = getH(2240000);
  struct Case {
    int reading;
    double height;
  } cases[] = {{50, seg0}, {100, seg0}, {150, seg0}, {199, seg0}, {200, seg1},
               {299, seg1}, {300, seg1}, {100000, seg1}, {-7, seg0}};
  for (const Case &c : cases) EXPECT_EQ(Cal_GetH(&cali, c.reading), c.height) << c.reading;

  // A table out of order: the last span that holds the reading decides.
  AuxCalibration_t odd{};
  odd.Fit_Num = 4;
  const int caps[] = {100, 300, 200, 400};
  for (int i = 0; i < 4; ++i) odd.Fit_Cap[i] = caps[i];
  odd.Fit_Factor[0][0] = 2200000.0;
  odd.Fit_Factor[2][0] = 2250000.0;
  EXPECT_EQ(Cal_GetH(&odd, 250), getH(2250000));
}

TEST_F(Curve, FitMapsLinearlyAndTruncates) {
  AuxCalibration_t c{};
  IdentityFit(c);
  EXPECT_EQ(Cal_GetH(&c, 2200000), getH(2200000));
  c.Fit_Factor[0][0] = 0.9;  // 2200000.9 truncates to the same reading
  EXPECT_EQ(Cal_GetH(&c, 2200000), getH(2200000));
  c.Fit_Factor[0][0] = -1000.0;
  c.Fit_Factor[0][1] = 2.0;
  EXPECT_EQ(Cal_GetH(&c, 1100500), getH(2200000));
  // A fit that maps far outside 32 bits, or to no number, stays finite.
  c.Fit_Factor[0][1] = 1e30;
  EXPECT_EQ(Cal_GetH(&c, 5), ctrl_C2H[NC_C2H_CTRLS - 1]);
  c.Fit_Factor[0][1] = std::nan("");
  EXPECT_EQ(Cal_GetH(&c, 5), 0.0);
}

TEST_F(Curve, BreakpointCountOutsideTheTable) {
  AuxCalibration_t c = ThreeBreakpoints();
  // Fewer than two breakpoints is no mapping: height 0 (a fresh segment has none).
  for (int num : {1, 0, -1, std::numeric_limits<int>::min()}) {
    c.Fit_Num = num;
    EXPECT_EQ(Cal_GetH(&c, 150), 0.0) << num;
    EXPECT_EQ(Cal_GetH(&c, 2200000), 0.0) << num;
  }
  // More than the table holds: its 30 breakpoints are used.
  for (int i = 0; i < AUX_FIT_NUM; ++i) {
    c.Fit_Cap[i] = 100 * (i + 1);
    c.Fit_Factor[i][0] = 2200000.0 + 1000.0 * i;
  }
  c.Fit_Num = AUX_FIT_NUM;
  const double at30 = Cal_GetH(&c, 1000000);
  EXPECT_EQ(at30, getH(2200000 + 1000 * 28));  // beyond the last breakpoint: segment 28
  for (int num : {31, 1000, std::numeric_limits<int>::max()}) {
    c.Fit_Num = num;
    EXPECT_EQ(Cal_GetH(&c, 1000000), at30) << num;
  }
}

// The kernel converts each axis's reading every cycle and publishes it.
TEST(HeightOfAnAxis, ReadingBecomesTheAxisHeight) {
  KernelFixture k(2);
  k.pins(1).heightCap = 2200000;
  k.cycle();
  // A fresh segment has no mapping: a finite height, and no warning without the application.
  EXPECT_EQ(k.priv(1).fCurActH, 0.0);
  EXPECT_FALSE(k.status(1).bState[NTP_HeightWarn]);

  IdentityFit(k.aux().Axis[1].stCali);
  k.cycle();
  EXPECT_NEAR(k.priv(1).fCurActH, 0.308280, 5e-7);
  EXPECT_EQ(k.pins(1).jointHeightFb, k.priv(1).fCurActH);
  EXPECT_EQ(k.status(1).dState[NTP_ActHeight], k.priv(1).fCurActH);
  EXPECT_EQ(k.status(1).iState[NTP_HeightCap], 2200000);
  EXPECT_EQ(k.priv(0).fCurActH, 0.0);  // axis 0 has a mapping of its own

  // A reading beyond 31 bits is read as a negative number: the bottom of the curve.
  k.pins(1).heightCap = 0xFFFFFF00u;
  k.cycle();
  EXPECT_EQ(k.priv(1).fCurActH, 0.0);
}

TEST(HeightOfAnAxis, BodyCompensation) {
  NC_CaliInit();
  constexpr int kC1 = 2240000, kBody = 2200000;
  // A reading beyond 32 bits after compensation: the body reading whose reciprocal leaves a
  // denominator of about 100.
  const int kTinyDen = static_cast<int>(8e11 / (8e11 / 2200000 + 8e11 / kC1 - 100.0));
  struct Case {
    const char *name;
    bool rtcali;
    int c1, body;
    uint32_t reading;
    double height;
  } cases[] = {
      {"off", false, kC1, kBody, 2200000, getH(2200000)},
      // The reading equal to the last body reading maps to the calibration's body reading.
      {"on", true, kC1, kBody, 2200000, getH(kC1)},
      {"same body", true, kC1, kC1, 2200000, getH(2200000)},
      {"no C_1", true, 0, kBody, 2200000, getH(2200000)},
      {"no body reading", true, kC1, 0, 2200000, getH(2200000)},
      {"reading 0", true, kC1, kBody, 0, 0.0},
      // A shift that leaves no positive reciprocal is not applied.
      {"denominator below 0", true, 2, 1, 2200000, getH(2200000)},
      {"beyond 32 bits", true, kC1, kTinyDen, 2200000, getH(2200000)},
  };
  for (const Case &c : cases) {
    KernelFixture k(1);
    IdentityFit(k.aux().Axis[0].stCali);
    k.aux().Axis[0].stCali.C_1 = c.c1;
    k.aux().Axis[0].stCali.C_body = c.body;
    k.hal().Axis[0].Special[SpecialCmd_RTCali].RTCali = c.rtcali;
    k.pins(0).heightCap = c.reading;
    k.cycle();
    EXPECT_NEAR(k.priv(0).fCurActH, c.height, 1e-6) << c.name;
  }
}

TEST(HeightWarning, FilteredOverTime) {
  KernelFixture k(1);
  AuxCalibration_t &cali = k.aux().Axis[0].stCali;
  IdentityFit(cali);
  cali.C_0 = 2153794;
  k.pins(0).heightCap = 2200000;
  k.cycle();
  const double h = k.priv(0).fCurActH;
  MC_Axis_para &p = k.para(0);
  p.dData[HWarnFilterTime] = 0.0035;
  auto warn = [&] {
    k.cycle();
    return static_cast<bool>(k.status(0).bState[NTP_HeightWarn]);
  };

  // Without the auxiliary application there is no warning, and the timer does not run.
  p.dData[HWarnHeight] = h + 5.0;
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(warn());
  EXPECT_EQ(k.priv(0).stCalibration.h_filter, 0.0);

  // Less than 0.001 above the warning height: the warning comes on the first cycle whose
  // summed time exceeds the filter time.
  nc_ring::store_flag(k.aux().AppLoad, true);
  p.dData[HWarnHeight] = h - 0.0005;
  EXPECT_FALSE(warn());
  EXPECT_FALSE(warn());
  EXPECT_FALSE(warn());
  EXPECT_TRUE(warn());
  EXPECT_TRUE(warn());

  // One cycle clearly above it, with the reading above the touching reading, starts afresh.
  p.dData[HWarnHeight] = h - 0.002;
  EXPECT_FALSE(warn());
  EXPECT_EQ(k.priv(0).stCalibration.h_filter, 0.0);
  p.dData[HWarnHeight] = h - 0.0005;
  EXPECT_FALSE(warn());

  // Above the warning height but at the touching reading: the nozzle is on the sheet.
  p.dData[HWarnHeight] = h - 1.0;
  cali.C_0 = 2200000;
  EXPECT_FALSE(warn());
  EXPECT_FALSE(warn());
  EXPECT_TRUE(warn());

  // The application leaves: no warning, and the timer keeps its value.
  nc_ring::store_flag(k.aux().AppLoad, false);
  const double timer = k.priv(0).stCalibration.h_filter;
  EXPECT_FALSE(warn());
  EXPECT_EQ(k.priv(0).stCalibration.h_filter, timer);

  // A filter time that is no number does not mute the warning: it comes on at once.
  nc_ring::store_flag(k.aux().AppLoad, true);
  p.dData[HWarnHeight] = h + 5.0;
  p.dData[HWarnFilterTime] = std::nan("");
  EXPECT_TRUE(warn());
}

}  // namespace
