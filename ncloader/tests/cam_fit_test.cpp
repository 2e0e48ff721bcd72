// Fitting of cam segments: the coefficients of every law for known curves, the end check with
// the kernel's own evaluation, and the straight line that takes the place of a segment that
// cannot be fitted.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "nc/NC_CamLaw.h"
#include "ncloader/CamFit.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

CamPointValues P(double x, double y, double y1 = 0, double y2 = 0, double y3 = 0) { return {x, y, y1, y2, y3}; }

double Value(const CamSegmentFit &f, const CamPointValues &a, const CamPointValues &b, double x) {
  return nc_cam::SegmentValue(f.law, f.coef, a.x, b.x, x);
}

TEST(CamFit, CoefficientsOfKnownCurves) {
  struct Case {
    const char *what;
    int law;
    CamPointValues a, b;
    std::vector<double> coef;  // storage order; the rest of the ten places are 0
    double tol;
  } cases[] = {
      {"Polynom1", MC_CamLineType_Polynom1, P(0, 0), P(2, 4), {2, 0}, 1e-12},
      {"Polynom3", MC_CamLineType_Polynom3, P(0, 0), P(1, 1), {-2, 3, 0, 0}, 1e-12},
      {"Polynom5", MC_CamLineType_Polynom5, P(0, 0), P(1, 1), {6, -15, 10, 0, 0, 0}, 1e-10},
      {"Polynom7", MC_CamLineType_Polynom7, P(0, 0), P(1, 1), {-20, 70, -84, 35, 0, 0, 0, 0}, 1e-8},
      {"Besthorn", MC_CamLineType_Besthorn, P(0, 0), P(1, 1), {-1 / (2 * kPi), 2 * kPi, 0, 1, 0}, 1e-12},
      {"Sinusline", MC_CamLineType_Sinusline, P(0, 0), P(2, 2), {1, kPi / 2, -kPi / 2, 1}, 1e-12},
      {"Modsin", MC_CamLineType_Modsin, P(0, 0), P(8, 1), {0.5235987756, 0.0863743292, 0, 1}, 1e-10},
      {"Modsin_V", MC_CamLineType_Modsin_V, P(0, 0), P(10, 5), {0.2763978535, 0.4188790205, 0.4188790205, 0, 5, 0},
       1e-10},
      // Start value and slopes other than 0 reach the end point.
      {"Modsin_V from 2", MC_CamLineType_Modsin_V, P(0, 2), P(10, 7),
       {0.2763978535, 0.4188790205, 0.4188790205, 2, 7, 0}, 1e-10},
      {"Modsin_V with slopes", MC_CamLineType_Modsin_V, P(0, 1, 0.1), P(10, 6, 0.3),
       {0.1702424235, 0.3536227465, 0.5136698048, 1, 6, 0.1}, 1e-9},
      // A fall takes the other root of the amplitude's quadratic.
      {"Modsin_V falling", MC_CamLineType_Modsin_V, P(0, 5), P(10, 0),
       {-0.2763978535, 0.4188790205, 0.4188790205, 5, 0, 0}, 1e-10},
      // No rise and no slope change: rates 2 / T instead of 0 / 0.
      {"Modsin_V standing", MC_CamLineType_Modsin_V, P(0, 3), P(10, 3), {0, 0.4188790205, 0.4188790205, 3, 3, 0},
       1e-10},
  };
  for (const Case &c : cases) {
    const CamSegmentFit f = FitCamSegment(c.law, c.a, c.b);
    EXPECT_EQ(f.law, c.law) << c.what << ": " << f.failure;
    EXPECT_STREQ(f.failure, "") << c.what;
    EXPECT_EQ(f.count, static_cast<int>(c.coef.size())) << c.what;
    for (int j = 0; j < CAM_COEF_NUM; ++j)
      EXPECT_NEAR(f.coef[j], j < static_cast<int>(c.coef.size()) ? c.coef[j] : 0.0, c.tol) << c.what << " c" << j;
    // The kernel's evaluation meets both points.
    EXPECT_NEAR(Value(f, c.a, c.b, c.a.x), c.a.y, 1e-9) << c.what;
    EXPECT_NEAR(Value(f, c.a, c.b, c.b.x), c.b.y, 1e-9) << c.what;
  }
  const CamSegmentFit modsin = FitCamSegment(MC_CamLineType_Modsin, P(0, 0), P(8, 1));
  EXPECT_NEAR(Value(modsin, P(0, 0), P(8, 1), 4.0), 0.5, 1e-12);
}

TEST(CamFit, PolynomialsAwayFromZero) {
  // Rises of 1 over every 10 units up to 360 with derivatives 0: the system in absolute x alone
  // misses near 360; solved about the segment start they all stay Polynom5.
  for (int x = 0; x < 360; x += 10) {
    const CamPointValues a = P(x, 0), b = P(x + 10, 1);
    const CamSegmentFit f = FitCamSegment(MC_CamLineType_Polynom5, a, b);
    EXPECT_EQ(f.law, MC_CamLineType_Polynom5) << x << ": " << f.failure;
    EXPECT_NEAR(Value(f, a, b, a.x), 0.0, 1e-6) << x;
    EXPECT_NEAR(Value(f, a, b, b.x), 1.0, 1e-6) << x;
    EXPECT_NEAR(Value(f, a, b, a.x + 5), 0.5, 1e-5) << x;  // symmetric rise
  }
  // Slopes and curvature other than 0 on a later segment.
  const CamPointValues a = P(100, 2, 0.5, 0.1), b = P(104, 3, -0.25, 0.0);
  const CamSegmentFit f = FitCamSegment(MC_CamLineType_Polynom5, a, b);
  ASSERT_EQ(f.law, MC_CamLineType_Polynom5) << f.failure;
  const double h = 1e-4;
  EXPECT_NEAR((Value(f, a, b, a.x + h) - Value(f, a, b, a.x)) / h, 0.5, 1e-3);
  EXPECT_NEAR((Value(f, a, b, b.x) - Value(f, a, b, b.x - h)) / h, -0.25, 1e-3);

  // Degree 7 at 1000 cannot be represented in powers of x: a straight line, and why.
  const CamSegmentFit far = FitCamSegment(MC_CamLineType_Polynom7, P(1000, 0), P(1010, 1));
  EXPECT_EQ(far.law, MC_CamLineType_Polynom1);
  EXPECT_EQ(far.count, 2);
  EXPECT_NEAR(far.coef[0], 0.1, 1e-12);
  EXPECT_NEAR(far.coef[1], -100.0, 1e-9);
  EXPECT_STRNE(far.failure, "");
}

// Fits are judged by what the kernel's evaluation does over the whole segment (position inside it,
// slope at its ends), relative to the segment's rise: far from the origin a polynomial keeps its
// law as long as it follows the law better than a line would.
TEST(CamFit, PolynomialsAreJudgedOverTheirWholeSegment) {
  struct Case {
    const char *what;
    int law;
    double x0, length;
  } cases[] = {
      {"Polynom7 over 10 at 100", MC_CamLineType_Polynom7, 100, 10},
      {"Polynom7 over 10 at 150", MC_CamLineType_Polynom7, 150, 10},
      {"Polynom5 over 1 at 50", MC_CamLineType_Polynom5, 50, 1},
      {"Polynom5 over 1 at 100", MC_CamLineType_Polynom5, 100, 1},
      {"Polynom5 over 1 at 120", MC_CamLineType_Polynom5, 120, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const CamPointValues a = P(c.x0, 0), b = P(c.x0 + c.length, 1);
    const CamSegmentFit f = FitCamSegment(c.law, a, b);
    ASSERT_EQ(f.law, c.law) << f.failure;
    EXPECT_LT(f.error.position, 1e-3);
    EXPECT_LT(f.error.slope, 1e-3);
    // The law: the smooth step in u = (x - x0) / length of the polynomial's degree.
    for (int i = 0; i <= 20; ++i) {
      const double u = i / 20.0, x = c.x0 + c.length * u;
      const double law = c.law == MC_CamLineType_Polynom7
                             ? u * u * u * u * (35 - 84 * u + 70 * u * u - 20 * u * u * u)
                             : u * u * u * (10 - 15 * u + 6 * u * u);
      EXPECT_NEAR(Value(f, a, b, x), law, 1e-3) << x;
    }
    // The slave starts and ends at rest, as the law asks (slope relative to the mean slope).
    double slope0 = 0.0, slope1 = 0.0;
    const int N = c.law == MC_CamLineType_Polynom7 ? 7 : 5;
    for (int j = 0; j < N; ++j) {
      slope0 = slope0 * a.x + f.coef[j] * (N - j);
      slope1 = slope1 * b.x + f.coef[j] * (N - j);
    }
    EXPECT_NEAR(slope0 * c.length, 0.0, 1e-3);
    EXPECT_NEAR(slope1 * c.length, 0.0, 1e-3);
  }
  // Near the origin the fit is exact to rounding.
  const CamSegmentFit near = FitCamSegment(MC_CamLineType_Polynom5, P(0, 0), P(1, 1));
  EXPECT_LT(near.error.Worst(), 1e-12);
}

TEST(CamFit, SegmentsThatCannotBeFittedBecomeLines) {
  struct Case {
    const char *what;
    int law;
    CamPointValues a, b;
  } cases[] = {
      {"law 9", 9, P(0, 1), P(4, 3)},
      {"negative law", -2, P(0, 1), P(4, 3)},
      // Modsin_V: a slope change far beyond what the rise allows; neither root reaches the end.
      {"Modsin_V against its slopes", MC_CamLineType_Modsin_V, P(0, 1, -50), P(4, 3, 50)},
      // Values beyond double range in the system.
      {"Polynom7 at 1e40", MC_CamLineType_Polynom7, P(1e40, 0), P(1e40 + 1e30, 1)},
  };
  for (const Case &c : cases) {
    const CamSegmentFit f = FitCamSegment(c.law, c.a, c.b);
    EXPECT_EQ(f.law, MC_CamLineType_Polynom1) << c.what;
    EXPECT_STRNE(f.failure, "") << c.what;
    EXPECT_TRUE(CamSegmentMeetsEnds(f.law, f.coef, c.a, c.b)) << c.what;
    for (int j = 2; j < CAM_COEF_NUM; ++j) EXPECT_EQ(f.coef[j], 0.0) << c.what;
  }
  EXPECT_STREQ(FitCamSegment(9, P(0, 1), P(4, 3)).failure, "law 9 is not a cam law (0 to 7)");

  // The end check itself: a coefficient that is not finite, an end missed by more than 1e-6
  // relative to the larger of 1 and the end values.
  double line[CAM_COEF_NUM] = {0.5, 1.0};
  EXPECT_TRUE(CamSegmentMeetsEnds(MC_CamLineType_Polynom1, line, P(0, 1), P(4, 3)));
  line[1] = 1.0 + 4e-6;  // tolerance 3e-6: 1e-6 of the end value 3
  EXPECT_FALSE(CamSegmentMeetsEnds(MC_CamLineType_Polynom1, line, P(0, 1), P(4, 3)));
  const double big[CAM_COEF_NUM] = {0.5, 1e6 + 0.5};  // 0.5 off, within 1e-6 of 1e6
  EXPECT_TRUE(CamSegmentMeetsEnds(MC_CamLineType_Polynom1, big, P(0, 1e6), P(4, 1e6 + 2)));
  line[1] = 1.0;
  line[7] = NAN;
  EXPECT_FALSE(CamSegmentMeetsEnds(MC_CamLineType_Polynom1, line, P(0, 1), P(4, 3)));
}

}  // namespace
