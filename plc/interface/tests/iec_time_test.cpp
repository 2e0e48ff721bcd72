/*
 * Checks the arithmetic on IEC_TIME, a pair of signed seconds and nanoseconds: normalising,
 * adding, subtracting, comparing, converting to and from numbers of seconds, and dividing. The
 * expected values are compared field by field, because one duration can have two forms and the
 * functions do not always return the carried one. Sums wrap at the ends of the 32-bit seconds,
 * whereas conversion from LREAL and division saturate there.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "plc/interface/iec_time.h"
#include "plc_scan.h"

namespace {

constexpr int32_t kNs = 1000000000;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
// In a normal value both fields have the same sign, so the lowest time has negative nanoseconds as
// well.
constexpr IEC_TIME kMax{INT32_MAX, kNs - 1}, kMin{INT32_MIN, -(kNs - 1)};

// Strict means that exactly one second of nanoseconds does not trigger a carry, so {0, kNs} and
// {1, 0} both exist for the same duration.
TEST(IecTime, NormalisationTakesTwoStrictStepsAtMostOnceEach) {
  const struct {
    IEC_TIME in, out;
  } cases[] = {
      {{0, 1500000000}, {1, 500000000}},
      {{1, -1}, {0, 999999999}},
      {{-1, 500000000}, {0, -500000000}},
      {{0, kNs}, {0, kNs}},                  // a full second is left uncarried
      {{0, -kNs}, {0, -kNs}},
      {{3, kNs}, {3, kNs}},
      {{0, -1500000000}, {-1, -500000000}},
      {{5, -1500000000}, {4, -500000000}},  // each step once: still not normal
      {{-2, 0}, {-2, 0}},
  };
  for (const auto& c : cases) {
    // Normalisation works in place, so each case is copied out of the const table first.
    IEC_TIME t = c.in;
    __normalize_timespec(&t);
    EXPECT_EQ(t, c.out) << "from " << c.in;
  }
}

TEST(IecTime, SumsAndDifferencesNormaliseAndCompareFieldWise) {
  // The nanoseconds add up to exactly kNs, which is not above the limit, so no carry takes place.
  // The comparisons below then decide on the seconds, 0 against 1.
  const IEC_TIME second = __time_add(ms(500), ms(500));
  EXPECT_EQ(second, (IEC_TIME{0, kNs}));
  EXPECT_TRUE(LE_TIME(1, nullptr, 2, second, IEC_TIME{1, 0}));
  EXPECT_TRUE(LT_TIME(1, nullptr, 2, second, IEC_TIME{1, 0})) << "the same duration in another form is less";
  EXPECT_TRUE(GT_TIME(1, nullptr, 2, IEC_TIME{1, 0}, second));
  EXPECT_TRUE(LE_TIME(1, nullptr, 2, ms(7), ms(7)));
  EXPECT_FALSE(LT_TIME(1, nullptr, 2, ms(7), ms(7)));
  EXPECT_FALSE(GT_TIME(1, nullptr, 2, ms(7), ms(7)));

  EXPECT_EQ(__time_add(ms(999), ms(2)), ms(1001));
  // The raw difference {1, -1000000} has mixed signs; borrowing one second makes it {0,
  // 999000000}.
  EXPECT_EQ(__time_sub(IEC_TIME{1, 0}, ms(1)), ms(999));
  EXPECT_EQ(__time_sub(ms(300), ms(1800)), (IEC_TIME{-1, -500000000}));
  EXPECT_EQ(__time_add(IEC_TIME{-1, -500000000}, ms(1500)), (IEC_TIME{0, 0}));
  // Seconds wrap in 32 bits, and so does the comparison's difference.
  EXPECT_EQ(__time_add(IEC_TIME{INT32_MAX, 0}, IEC_TIME{1, 0}), (IEC_TIME{INT32_MIN, 0}));
  // INT32_MAX - (-1) wraps to INT32_MIN, a negative difference, so the larger time counts as less.
  EXPECT_TRUE(LT_TIME(1, nullptr, 2, IEC_TIME{INT32_MAX, 0}, IEC_TIME{-1, 0}));
}

// Seconds are cut toward zero and the fraction keeps the sign: -0.25 has 0 seconds and -250000000
// ns. The range is judged on the cut seconds, so 2147483647.5 still fits.
TEST(IecTime, ConversionsTakeSecondsTruncatedTowardZero) {
  const struct {
    double seconds;
    IEC_TIME t;
  } to_time[] = {
      {2.25, {2, 250000000}},  {-0.25, {0, -250000000}}, {-1.5, {-1, -500000000}}, {0.5, {0, 500000000}},
      {0.3, {0, 300000000}},   {0.001, {0, 1000000}},    {1e-10, {0, 0}},           {0.0, {0, 0}},
      {2147483647.5, {INT32_MAX, 500000000}},            {-2147483648.25, {INT32_MIN, -250000000}},
  };
  for (const auto& c : to_time) EXPECT_EQ(LREAL_TO_TIME(1, nullptr, c.seconds), c.t) << c.seconds;

  EXPECT_EQ(TIME_TO_LREAL(1, nullptr, IEC_TIME{1, 500000000}), 1.5);
  EXPECT_EQ(TIME_TO_LREAL(1, nullptr, IEC_TIME{-1, -500000000}), -1.5);
  EXPECT_EQ(INT_TO_TIME(1, nullptr, 5), (IEC_TIME{5, 0})) << "whole seconds, not milliseconds";
  EXPECT_EQ(INT_TO_TIME(1, nullptr, -3), (IEC_TIME{-3, 0}));
  EXPECT_EQ(UINT_TO_TIME(1, nullptr, 3), (IEC_TIME{3, 0}));
  EXPECT_EQ(UINT_TO_TIME(1, nullptr, 65535), (IEC_TIME{65535, 0})) << "zero-extended";
}

// A duration the TIME cannot hold saturates; a value that is not a number becomes 0.
TEST(IecTime, SecondsBeyondTheTimeRangeSaturateAndNaNIsZero) {
  const struct {
    double seconds;
    IEC_TIME t;
  } cases[] = {{kNaN, {0, 0}},        {-kNaN, {0, 0}},      {kInf, kMax},         {-kInf, kMin},
               {1e300, kMax},         {-1e300, kMin},       {2147483648.0, kMax}, {-2147483649.0, kMin}};
  // 2147483648.0 and -2147483649.0 are the first whole seconds past either end of the range.
  for (const auto& c : cases) EXPECT_EQ(LREAL_TO_TIME(1, nullptr, c.seconds), c.t) << c.seconds;
}

// The pair is divided as one signed duration: {3, -2000000000} means 1 s, and divided by 0.5 gives
// {2, 0}. Dividing by zero follows floating-point rules, so the sign of the zero counts: 1 s over
// -0.0 goes to kMin, and zero over zero is NaN, which becomes 0.
TEST(IecTime, DivisionSplitsTheQuotientIntoSecondsAndNanoseconds) {
  const struct {
    IEC_TIME in;
    double divisor;
    IEC_TIME out;
  } cases[] = {
      {{5, 0}, 1000.0, {0, 5000000}},
      {{1, 0}, 1000.0, {0, 1000000}},
      {{1, 500000000}, 2.0, {0, 750000000}},
      {{-3, 0}, 2.0, {-1, -500000000}},
      {{3, 0}, -2.0, {-1, -500000000}},
      {{0, 500000000}, 0.5, {0, kNs}},  // a full second of nanoseconds stays uncarried
      {{10, 0}, 0.25, {40, 0}},
      {{0, 7}, kInf, {0, 0}},
      // beyond the range: saturated; a zero divisor is the extreme case, zero over zero is no number
      {{1, 0}, 0.0, kMax},
      {{0, 5}, 0.0, kMax},
      {{-1, 0}, 0.0, kMin},
      {{1, 0}, -0.0, kMin},
      {{0, 0}, 0.0, {0, 0}},
      {{4, 0}, kNaN, {0, 0}},
      {{1, 0}, 1e-10, kMax},
      {{-2, 0}, 1e-12, kMin},
      {{INT32_MAX, 0}, 0.5, kMax},
      // fields of opposite signs are divided as the one duration they mean
      {{3, -2000000000}, 0.5, {2, 0}},
      {{2, -500000000}, 2.0, {0, 750000000}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(__time_div(c.in, c.divisor), c.out) << c.in << " / " << c.divisor;
  }
}

}  // namespace
