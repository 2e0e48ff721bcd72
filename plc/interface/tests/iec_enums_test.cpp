/*
 * Checks the conversions between the PLC enumerations and STRING or integer values, and how they
 * report success through ENO. Lists held in macros are expanded into table rows and checks, so an
 * enumerator or integer type added to a list is tested here at once, while the counts written by
 * hand then fail until they are updated. A rejected input yields 0, which is also the value of a
 * valid enumerator, so the result means little without ENO beside it. ENO is often preset to the
 * opposite of what is expected, so that a conversion which never writes it is noticed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plc/interface/iec_enums.h"

namespace {

// Zeroes the whole STRING before the copy, so the bytes past the text stay 0. The text must fit
// the body, because its size goes straight into the copy and into len.
STRING text(const std::string& s) {
  STRING r{};
  std::memcpy(r.body, s.data(), s.size());
  r.len = static_cast<__strlen_t>(s.size());
  return r;
}

// Takes exactly len bytes, so no terminator is needed and a stray zero byte inside the text would
// show up in a comparison. len must not be negative here.
std::string str(const STRING& s) { return std::string(reinterpret_cast<const char*>(s.body), s.len); }

// Starts at len, so an empty STRING has its whole body checked and a full one passes without a
// byte being read.
bool rest_is_zero(const STRING& s) {
  for (int i = s.len; i < STR_MAX_LEN; ++i)
    if (s.body[i] != 0) return false;
  return true;
}

// Every enumerator of every enumeration: its produced text, and back from its accepted text.
TEST(IecEnums, TextsOfEveryEnumeratorBothWays) {
  // One row per enumerator. The lambdas capture nothing and so convert to plain function pointers,
  // and their casts to and from int32_t let four enumeration types share one table. The produced
  // text is the accepted one behind the type text and #, as in MC_BUFFER_MODE#MC_BleddingNext.
  const struct {
    int32_t value;
    const char* accepted;
    std::string produced;
    STRING (*to_string)(BOOL, BOOL*, int32_t);
    int32_t (*from_string)(BOOL, BOOL*, const STRING&);
  } cases[] = {
#define ROW(E, type_text, name, value, accepted)                                                             \
  {value, accepted, std::string(type_text) + "#" + accepted,                                                \
   [](BOOL en, BOOL* eno, int32_t v) { return E##_TO_STRING(en, eno, static_cast<E>(v)); },                \
   [](BOOL en, BOOL* eno, const STRING& s) { return static_cast<int32_t>(STRING_TO_##E(en, eno, s)); }},
#define FAST(name, value, accepted) ROW(E_FASTMSTATE, "E_FastMState", name, value, accepted)
#define BUF(name, value, accepted) ROW(MC_BUFFER_MODE, "MC_BUFFER_MODE", name, value, accepted)
#define DIR(name, value, accepted) ROW(MC_DIRECTION, "MC_DIRECTION", name, value, accepted)
#define HOME(name, value, accepted) ROW(MC_HOMINGMODE, "MC_HOMINGMODE", name, value, accepted)
      PLC_ENUM_E_FASTMSTATE(FAST) PLC_ENUM_MC_BUFFER_MODE(BUF) PLC_ENUM_MC_DIRECTION(DIR) PLC_ENUM_MC_HOMINGMODE(HOME)
#undef HOME
#undef DIR
#undef BUF
#undef FAST
#undef ROW
  };
  // 3 + 6 + 5 + 9 = 23 rows, one term per enumeration. A list that expands to more or fewer rows
  // stops the test before the loop.
  ASSERT_EQ(std::size(cases), 3u + 6u + 5u + 9u);
  for (const auto& c : cases) {
    BOOL eno = 0;
    const STRING s = c.to_string(1, &eno, c.value);
    EXPECT_EQ(str(s), c.produced);
    EXPECT_TRUE(rest_is_zero(s)) << c.produced;
    EXPECT_EQ(eno, 1);

    eno = 0;
    EXPECT_EQ(c.from_string(1, &eno, text(c.accepted)), c.value) << c.accepted;
    EXPECT_EQ(eno, 1);
    // Neither the produced text nor another case is accepted.
    for (const std::string& wrong : {c.produced, std::string(c.accepted) + " ", std::string(c.accepted).substr(1)}) {
      // Preset to 1, so the 0 expected below must have been written by the call. For LAROFF the
      // three wrong texts are the one with its type prefix, LAROFF with a trailing space, and
      // AROFF.
      eno = 1;
      EXPECT_EQ(c.from_string(1, &eno, text(wrong)), 0) << wrong;
      EXPECT_EQ(eno, 0) << wrong;
    }
  }
}

TEST(IecEnums, NamedCases) {
  BOOL eno = 0;
  const STRING s = MC_BUFFER_MODE_TO_STRING(1, &eno, MC_BLEDDINGNEXT);
  // 14 characters of type name, 1 for # and 15 for MC_BleddingNext.
  EXPECT_EQ(s.len, 30);
  EXPECT_EQ(str(s), "MC_BUFFER_MODE#MC_BleddingNext");
  // 3 is the first value past the enumerators 0 to 2, so the text is empty and ENO drops from 1 to
  // 0.
  const STRING none = E_FASTMSTATE_TO_STRING(1, &eno, static_cast<E_FASTMSTATE>(3));
  EXPECT_EQ(none.len, 0);
  EXPECT_TRUE(rest_is_zero(none));
  EXPECT_EQ(eno, 0);

  EXPECT_EQ(STRING_TO_E_FASTMSTATE(1, &eno, text("LAROFF")), LAROFF);
  EXPECT_EQ(eno, 1);
  // Matching is case-sensitive. EMPTY is both the fallback and a valid answer, so ENO alone tells
  // the two apart.
  EXPECT_EQ(STRING_TO_E_FASTMSTATE(1, &eno, text("laroff")), EMPTY);
  EXPECT_EQ(eno, 0);
  EXPECT_EQ(STRING_TO_E_FASTMSTATE(1, &eno, text("E_FastMState#LAROFF")), EMPTY);
  EXPECT_EQ(eno, 0);
  // The body still spells an accepted name and just len is broken, so a match that ignored len
  // would leave ENO at 1.
  STRING damaged = text("EMPTY");
  damaged.len = -1;
  EXPECT_EQ(STRING_TO_E_FASTMSTATE(1, &eno, damaged), EMPTY);
  EXPECT_EQ(eno, 0) << "a damaged STRING matches nothing";

  EXPECT_EQ(SINT_TO_MC_DIRECTION(1, &eno, -1), ZERO);
  EXPECT_EQ(eno, 0);
  // 8 is the last of the nine homing modes and converts. The 6 below is one past the last of six
  // buffer modes and falls back to the enumerator with value 0.
  EXPECT_EQ(INT_TO_MC_HOMINGMODE(1, &eno, 8), MC_RESETCALIBRATION);
  EXPECT_EQ(eno, 1);
  EXPECT_EQ(UDINT_TO_MC_BUFFER_MODE(1, &eno, 6), MC_ABORTING);
  EXPECT_EQ(eno, 0);
}

// Every integer conversion, both ways, at the last valid value, the first invalid one and -1; and
// every conversion with EN FALSE. A null ENO is never written.
TEST(IecEnums, IntegerConversionsAcceptValuesBelowTheCount) {
  int conversions = 0;
// The value is cast to T before the call, so for an unsigned type -1 becomes the largest value,
// 255 for USINT, and must be refused like any other value from n upwards. The two calls with a
// null ENO carry no expectation: a write through the pointer would crash the test.
#define CHECK_INT(E, T)                                                                          \
  {                                                                                              \
    const int32_t n = count_of_##E;                                                              \
    BOOL eno = 0;                                                                                \
    EXPECT_EQ(T##_TO_##E(1, &eno, static_cast<T>(n - 1)), n - 1) << #T "_TO_" #E;              \
    EXPECT_EQ(eno, 1);                                                                           \
    EXPECT_EQ(T##_TO_##E(1, &eno, static_cast<T>(n)), 0) << #T "_TO_" #E;                        \
    EXPECT_EQ(eno, 0);                                                                           \
    EXPECT_EQ(T##_TO_##E(1, &eno, static_cast<T>(-1)), 0) << #T "_TO_" #E " of -1";             \
    EXPECT_EQ(eno, 0);                                                                           \
    EXPECT_EQ(E##_TO_##T(1, &eno, static_cast<E>(n - 1)), static_cast<T>(n - 1)) << #E "_TO_" #T; \
    EXPECT_EQ(eno, 1);                                                                           \
    EXPECT_EQ(E##_TO_##T(1, &eno, static_cast<E>(n)), 0) << #E "_TO_" #T;                        \
    EXPECT_EQ(eno, 0);                                                                           \
    EXPECT_EQ(E##_TO_##T(1, &eno, static_cast<E>(-1)), 0) << #E "_TO_" #T " of -1";             \
    eno = 1;                                                                                     \
    EXPECT_EQ(T##_TO_##E(0, &eno, 0), 0);                                                        \
    EXPECT_EQ(eno, 0) << #T "_TO_" #E " with EN FALSE";                                          \
    eno = 1;                                                                                     \
    EXPECT_EQ(E##_TO_##T(0, &eno, static_cast<E>(1)), 0);                                        \
    EXPECT_EQ(eno, 0) << #E "_TO_" #T " with EN FALSE";                                          \
    T##_TO_##E(1, nullptr, 1);                                                                   \
    E##_TO_##T(1, nullptr, static_cast<E>(1));                                                   \
    conversions += 2;                                                                            \
  }
#define CHECK_ENUM(E, type_text)                                                  \
  {                                                                               \
    PLC_ENUM_INT_TYPES(CHECK_INT, E)                                              \
    BOOL eno = 1;                                                                 \
    const STRING s = E##_TO_STRING(0, &eno, static_cast<E>(0));                   \
    EXPECT_EQ(s.len, 0);                                                          \
    EXPECT_TRUE(rest_is_zero(s));                                                 \
    EXPECT_EQ(eno, 0) << #E "_TO_STRING with EN FALSE";                           \
    eno = 1;                                                                      \
    EXPECT_EQ(STRING_TO_##E(0, &eno, E##_TO_STRING(1, nullptr, static_cast<E>(0))), 0); \
    EXPECT_EQ(eno, 0) << "STRING_TO_" #E " with EN FALSE";                        \
    conversions += 2;                                                             \
  }
  // CHECK_INT pastes the enumeration's name onto count_of_, so an enumeration added to the list
  // needs a constant here with exactly that spelling.
  const int32_t count_of_E_FASTMSTATE = 3, count_of_MC_BUFFER_MODE = 6, count_of_MC_DIRECTION = 5,
                count_of_MC_HOMINGMODE = 9;
  // Each enumeration counts 8 integer types in 2 directions plus 2 STRING conversions, which is
  // 18, and 4 enumerations give the 72 expected below.
  PLC_ENUMERATIONS(CHECK_ENUM)
#undef CHECK_ENUM
#undef CHECK_INT
  EXPECT_EQ(conversions, 72);
  BOOL eno = 0;
  // The low 32 bits are 0, a valid value. Narrowing before the range check would therefore return
  // the same 0 but set ENO to 1.
  EXPECT_EQ(ULINT_TO_MC_HOMINGMODE(1, &eno, 0x100000000ull), 0) << "the high bits count";
  EXPECT_EQ(eno, 0);
  EXPECT_EQ(USINT_TO_E_FASTMSTATE(1, &eno, 255), 0);
  EXPECT_EQ(eno, 0);
}

}  // namespace
