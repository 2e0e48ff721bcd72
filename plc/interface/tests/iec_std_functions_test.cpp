/*
 * Pins down the results of the conversion, numerical, selection, bit-string and string functions
 * by calling them with literal arguments and comparing the returned value. Where many inputs share
 * one rule, a local table pairs each input with its result and a loop runs through it, printing
 * the input on failure. The tests share only the constants and the two string helpers below, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "plc/interface/iec_std_functions.h"

namespace {

// NaN is unequal even to itself, so a NaN result has to be checked with std::isnan; EXPECT_EQ
// against this constant would fail on a correct result.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Narrowing drops the high bits and reads the rest in the target's type: 300 is 0x12C, whose low
// byte is 44, and 40000 read as a signed 16-bit value is 40000 - 65536 = -25536. Widening follows
// the signedness of the source, not of the target.
TEST(IecConversions, IntegersKeepTheLowBitsOfTheTargetWidth) {
  EXPECT_EQ(INT_TO_UINT(1, nullptr, -1), 65535);
  EXPECT_EQ(UINT_TO_INT(1, nullptr, 40000), -25536);
  EXPECT_EQ(INT_TO_DWORD(1, nullptr, -1), 0xFFFFFFFFu);
  EXPECT_EQ(UDINT_TO_BYTE(1, nullptr, 300), 44);
  EXPECT_EQ(INT_TO_DINT(1, nullptr, -2), -2) << "sign extension";
  EXPECT_EQ(UINT_TO_DINT(1, nullptr, 65535), 65535) << "zero extension";
  EXPECT_EQ(USINT_TO_INT(1, nullptr, 255), 255);
  EXPECT_EQ(UDINT_TO_DINT(1, nullptr, 0x80000000u), INT32_MIN);
  EXPECT_EQ(DINT_TO_UDINT(1, nullptr, -1), 0xFFFFFFFFu);
  EXPECT_EQ(DINT_TO_WORD(1, nullptr, 0x12345), 0x2345);
  // The low 16 bits of 0x18000 are 0x8000, which is the sign bit alone.
  EXPECT_EQ(UDINT_TO_INT(1, nullptr, 0x18000u), -32768);
  EXPECT_EQ(BOOL_TO_INT(1, nullptr, 1), 1);
  EXPECT_EQ(BOOL_TO_INT(1, nullptr, 0), 0);
  EXPECT_EQ(BYTE_TO_LREAL(1, nullptr, 200), 200.0);
  EXPECT_EQ(DWORD_TO_LREAL(1, nullptr, 0xFFFFFFFFu), 4294967295.0);
  EXPECT_EQ(INT_TO_REAL(1, nullptr, -7), -7.0f);
  // 16777217 is 2^24 + 1, halfway between two neighbouring singles, 16777216 and 16777218.
  EXPECT_EQ(DINT_TO_REAL(1, nullptr, 16777217), 16777216.0f) << "nearest single, ties to even";
  EXPECT_EQ(REAL_TO_LREAL(1, nullptr, 0.1f), static_cast<double>(0.1f));
  // Only a value equal to zero gives FALSE. NaN compares unequal to zero and so counts as TRUE,
  // while -0.0 equals zero.
  EXPECT_TRUE(LREAL_TO_BOOL(1, nullptr, kNaN));
  EXPECT_TRUE(LREAL_TO_BOOL(1, nullptr, 1e-300));
  EXPECT_FALSE(LREAL_TO_BOOL(1, nullptr, 0.0));
  EXPECT_FALSE(LREAL_TO_BOOL(1, nullptr, -0.0));
  EXPECT_TRUE(WORD_TO_BOOL(1, nullptr, 0x8000));
  EXPECT_FALSE(DWORD_TO_BOOL(1, nullptr, 0));
}

// The value is rounded to 64 bits first and the target then takes the low bits. 3.0e9 is
// 0xB2D05E00: as a DINT that is 3000000000 - 2^32 = -1294967296, and as an INT its low half 0x5E00
// is 24064.
TEST(IecConversions, RealsRoundHalfAwayFromZeroToSignedIntegersAndWrap) {
  const struct {
    double x;
    DINT dint;
    INT int16;
  } cases[] = {
      {2.5, 3, 3},   {-2.5, -3, -3}, {2.4999, 2, 2},   {-0.4, 0, 0},      {0.5, 1, 1},
      {-0.5, -1, -1}, {1.4999999, 1, 1}, {3.0e9, -1294967296, 24064}, {40000.0, 40000, -25536},
      // not a number and beyond the 64-bit range: -2^63, whose low bits are 0
      {kNaN, 0, 0},  {kInf, 0, 0},   {-kInf, 0, 0},   {1e300, 0, 0},     {-1e300, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LREAL_TO_DINT(1, nullptr, c.x), c.dint) << c.x;
    EXPECT_EQ(LREAL_TO_INT(1, nullptr, c.x), c.int16) << c.x;
  }
  EXPECT_EQ(REAL_TO_DINT(1, nullptr, -1.5f), -2);
  EXPECT_EQ(REAL_TO_DINT(1, nullptr, std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(__real_round(kNaN), INT64_MIN);
  EXPECT_EQ(__real_round(9.3e18), INT64_MIN);
  // -2^63 is itself a valid input, so a result of INT64_MIN does not tell an out-of-range value
  // from this one.
  EXPECT_EQ(__real_round(-9223372036854775808.0), INT64_MIN);
  EXPECT_EQ(__real_round(-9.2e18), -9200000000000000000);
}

// A negative input gives 0 instead of wrapping to a large unsigned number, but a large positive
// one still wraps: 70000 - 65536 = 4464 as a UINT.
TEST(IecConversions, RealsRoundHalfUpToUnsignedIntegersWithNegativesAtZero) {
  const struct {
    double x;
    UINT uint16;
    UDINT udint;
  } cases[] = {
      {-3.7, 0, 0},     {-0.2, 0, 0},          {2.5, 3, 3},           {70000.0, 4464, 70000},
      {4294967295.4, 65535, 4294967295u},      {kNaN, 0, 0},          {-kInf, 0, 0},
      {kInf, 0, 0},     {1e300, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LREAL_TO_UINT(1, nullptr, c.x), c.uint16) << c.x;
    EXPECT_EQ(LREAL_TO_UDINT(1, nullptr, c.x), c.udint) << c.x;
    EXPECT_EQ(LREAL_TO_DWORD(1, nullptr, c.x), c.udint) << c.x;
  }
}

TEST(IecConversions, TruncToIntGivesItsMostNegativeValueOutsideTheRange) {
  const struct {
    double x;
    INT out;
  } cases[] = {{1.9, 1},          {-1.9, -1},        {32767.9, 32767}, {-32768.9, -32768}, {32768.0, -32768},
               {-32769.0, -32768}, {kNaN, -32768},   {kInf, -32768},   {-kInf, -32768},    {1e300, -32768}};
  for (const auto& c : cases) EXPECT_EQ(TRUNC__INT__LREAL(1, nullptr, c.x), c.out) << c.x;
}

TEST(IecNumerical, AbsSqrtAndExpt) {
  // -0.0 == 0.0 holds, so only the sign bit can show which zero came back.
  EXPECT_TRUE(std::signbit(ABS__LREAL__LREAL(1, nullptr, -0.0))) << "-0.0 stays -0.0";
  EXPECT_TRUE(std::isnan(ABS__LREAL__LREAL(1, nullptr, kNaN)));
  EXPECT_EQ(ABS__LREAL__LREAL(1, nullptr, -2.5), 2.5);
  EXPECT_EQ(ABS__DINT__DINT(1, nullptr, -7), 7);
  // The positive counterpart, 2147483648, does not fit a DINT, so the result stays negative;
  // callers cannot assume ABS is never below zero.
  EXPECT_EQ(ABS__DINT__DINT(1, nullptr, INT32_MIN), INT32_MIN);
  EXPECT_EQ(SQRT__LREAL__LREAL(1, nullptr, 2.25), 1.5);
  EXPECT_TRUE(std::isnan(SQRT__LREAL__LREAL(1, nullptr, -1.0)));
  EXPECT_EQ(EXPT__LREAL__LREAL__SINT(1, nullptr, -3.0, 2), 9.0);
  EXPECT_EQ(EXPT__LREAL__LREAL__SINT(1, nullptr, 2.0, -1), 0.5);
  EXPECT_EQ(EXPT__LREAL__LREAL__REAL(1, nullptr, 4.0, 0.5f), 2.0);
}

// The second operand wins only if it compares strictly better. Comparisons with NaN are false, so
// a NaN in first place is returned and a NaN in second place is ignored: swapping the operands
// changes the result.
TEST(IecSelection, TiesAndNaNsGiveTheFirstOperand) {
  EXPECT_TRUE(std::signbit(MAX__LREAL__LREAL(1, nullptr, 2, -0.0, 0.0))) << "a tie gives the first";
  EXPECT_FALSE(std::signbit(MIN__LREAL__LREAL(1, nullptr, 2, 0.0, -0.0)));
  EXPECT_EQ(MAX__LREAL__LREAL(1, nullptr, 2, 1.0, 3.0), 3.0);
  EXPECT_EQ(MIN__LREAL__LREAL(1, nullptr, 2, 2.0, 1.0), 1.0);
  EXPECT_TRUE(std::isnan(MAX__LREAL__LREAL(1, nullptr, 2, kNaN, 1.0)));
  EXPECT_EQ(MAX__LREAL__LREAL(1, nullptr, 2, 1.0, kNaN), 1.0);
  EXPECT_EQ(MIN__LREAL__LREAL(1, nullptr, 2, 1.0, kNaN), 1.0);

  const struct {
    double in, out;
  } limit[] = {{-5.0, 0.0}, {0.0, 0.0}, {599.9, 599.9}, {600.0, 600.0}, {1e9, 600.0}, {kNaN, 0.0}, {kInf, 600.0}};
  // A NaN input comes out as the lower bound, 0.0, and is not passed on.
  for (const auto& c : limit) EXPECT_EQ(LIMIT__LREAL__LREAL__LREAL__LREAL(1, nullptr, 0.0, c.in, 600.0), c.out) << c.in;
}

// The modulus is 32 for a WORD too, not 16: a count of 16 shifts every bit out and gives 0, while
// 32 counts as 0 and leaves the value unchanged.
TEST(IecBitStrings, ShiftCountsAreTakenModulo32) {
  EXPECT_EQ(SHL__DWORD__DWORD__SINT(1, nullptr, 1, 31), 0x80000000u);
  EXPECT_EQ(SHL__DWORD__DWORD__SINT(1, nullptr, 1, 32), 1u);
  EXPECT_EQ(SHL__DWORD__DWORD__SINT(1, nullptr, 1, -1), 0x80000000u) << "-1 is 31 modulo 32";
  EXPECT_EQ(SHL__DWORD__DWORD__INT(1, nullptr, 3, 33), 6u);
  EXPECT_EQ(SHL__DWORD__DWORD__DINT(1, nullptr, 0xF0000001u, 4), 0x10u);
  EXPECT_EQ(SHR__DWORD__DWORD__DINT(1, nullptr, 0x80000000u, 31), 1u);
  EXPECT_EQ(SHR__DWORD__DWORD__DINT(1, nullptr, 0x80000000u, 64), 0x80000000u);
  EXPECT_EQ(SHR__WORD__WORD__SINT(1, nullptr, 0x8000, 15), 1);
  EXPECT_EQ(SHR__WORD__WORD__SINT(1, nullptr, 0x8000, 16), 0);
  EXPECT_EQ(SHR__WORD__WORD__SINT(1, nullptr, 0x8000, 32), 0x8000);
  EXPECT_EQ(AND__BYTE__BYTE(1, nullptr, 2, 0xF0, 0x3C), 0x30);
  EXPECT_EQ(OR__WORD__WORD(1, nullptr, 2, 0xF000, 0x000F), 0xF00F);
  EXPECT_EQ(AND__DWORD__DWORD(1, nullptr, 2, 0xFFFF0000u, 0x12345678u), 0x12340000u);
}

// Without an explicit len the string's own length is used; a given len may be shorter than the
// copied text, to show that the extra bytes are ignored. The source text must fit the 128-byte
// body, since the copy is sized by the source alone. A negative len cannot be passed this way, so
// the damaged-length test sets the fields directly.
STRING text(const char* s, __strlen_t len = -1) {
  STRING r{};
  std::memcpy(r.body, s, std::strlen(s));
  r.len = len >= 0 ? len : static_cast<__strlen_t>(std::strlen(s));
  return r;
}

// Reduces a comparison result to -1, 0 or 1, so the tests depend on its sign and not on its size.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(IecStrings, ComparisonIsCaseSensitiveAndTheShorterPrefixIsLess) {
  const struct {
    const char *a, *b;
    int sign;
  } cases[] = {{"", "", 0},       {"", "A", -1},     {"A", "", 1},      {"AB", "ABC", -1}, {"ABC", "AB", 1},
               {"ABC", "ABC", 0}, {"ABC", "ABD", -1}, {"abc", "ABC", 1}, {"\xff", "\x01", 1}};
  for (const auto& c : cases) {
    // The pair \xff and \x01 shows that bytes compare as unsigned: as signed chars, \xff would be
    // -1 and come first.
    const STRING a = text(c.a), b = text(c.b);
    EXPECT_EQ(sign(new_str_cmp(a.body, b.body, a.len, b.len)), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(EQ_STRING(1, nullptr, 2, a, b), c.sign == 0) << c.a << " vs " << c.b;
  }
  // Only the first len characters count.
  STRING a = text("LAROFF"), b = text("LAROFFxyz", 6);
  EXPECT_TRUE(EQ_STRING(1, nullptr, 2, a, b));
}

// A len outside 0..128 is clamped: nothing is read beyond the 128-byte body (the sanitizer build
// would report it), a negative len reads as empty.
TEST(IecStrings, DamagedLengthsNeverReadPastTheBody) {
  STRING a{}, b{};
  // Both bodies hold the same byte throughout, so from here on equality depends only on how the
  // lengths are clamped.
  std::memset(a.body, 'x', sizeof a.body);
  std::memset(b.body, 'x', sizeof b.body);
  a.len = 100000;
  b.len = 128;
  EXPECT_TRUE(EQ_STRING(1, nullptr, 2, a, b));
  b.len = INT32_MAX;
  EXPECT_TRUE(EQ_STRING(1, nullptr, 2, a, b));
  a.len = -5;
  b.len = 0;
  EXPECT_TRUE(EQ_STRING(1, nullptr, 2, a, b)) << "negative reads as empty";
  b.len = 3;
  EXPECT_FALSE(EQ_STRING(1, nullptr, 2, a, b));
  // Subtracting the raw lengths would overflow 32 bits here; clamped, the first string is empty
  // and therefore less.
  EXPECT_LT(new_str_cmp(a.body, b.body, INT32_MIN, 3), 0);
}

}  // namespace
