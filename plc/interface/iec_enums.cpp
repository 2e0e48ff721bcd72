/*
 * Converts the PLC program's enumerated types to and from integers and STRING through one constant
 * table per enumeration, built from the lists in the header. The macros at the end stamp out thin
 * typed functions that pass their table to four shared templates, where EN and ENO are handled.
 * Because a table is indexed by value, its element count is the only range check a numeric operand
 * needs. Compile-time checks hold the tables to that order, and the string building relies on them
 * for its space.
 */
#include "plc/interface/iec_enums.h"

#include <cstring>
#include <string>
#include <type_traits>

#include "plc/interface/iec_std_functions.h"

namespace {

struct EnumTable {
  const char* type_text;
  const char* const* texts;  // indexed by value
  uint32_t count;
};

template <class T>
bool valid(T in, uint32_t count) {
  using U = std::make_unsigned_t<T>;
  // One unsigned comparison rejects both ends: SINT -1 becomes 255, above a count of 3. The test
  // runs in the operand's own width, so LINT 4294967296 is refused before a cast to 32 bits could
  // turn it into 0.
  return static_cast<U>(in) < count;
}

void set_eno(BOOL* ENO, bool v) {
  if (ENO) *ENO = v;
}

template <class E, class T>
E int_to_enum(const EnumTable& e, BOOL EN, BOOL* ENO, T in) {
  const bool ok = EN && valid(in, e.count);
  set_eno(ENO, ok);
  return static_cast<E>(ok ? static_cast<int32_t>(in) : 0);
}

template <class T, class E>
T enum_to_int(const EnumTable& e, BOOL EN, BOOL* ENO, E in) {
  const bool ok = EN && valid(static_cast<int32_t>(in), e.count);
  set_eno(ENO, ok);
  return static_cast<T>(ok ? static_cast<int32_t>(in) : 0);
}

template <class E>
E string_to_enum(const EnumTable& e, BOOL EN, BOOL* ENO, const STRING& in) {
  if (EN) {
    for (uint32_t v = 0; v < e.count; ++v) {
      const auto* text = reinterpret_cast<const uint8_t*>(e.texts[v]);
      if (new_str_cmp(in.body, text, in.len, static_cast<__strlen_t>(std::strlen(e.texts[v]))) == 0) {
        set_eno(ENO, true);
        return static_cast<E>(v);
      }
    }
  }
  // Reached both with EN FALSE and when no text matched. The result 0 is also a real enumerator,
  // so only ENO tells a failure from the first entry.
  set_eno(ENO, false);
  return static_cast<E>(0);
}

// Copies without a bounds check or a terminator: the caller starts from a zeroed STRING, and
// texts_fit has already bounded the longest result.
void append(STRING& s, const char* text) {
  const size_t n = std::strlen(text);
  std::memcpy(s.body + s.len, text, n);
  s.len += static_cast<__strlen_t>(n);
}

template <class E>
STRING enum_to_string(const EnumTable& e, BOOL EN, BOOL* ENO, E in) {
  STRING s{};
  const bool ok = EN && valid(static_cast<int32_t>(in), e.count);
  set_eno(ENO, ok);
  if (ok) {
    append(s, e.type_text);
    append(s, "#");
    append(s, e.texts[in]);
  }
  return s;
}

// Texts by value; the checks below hold every table to values 0, 1, 2, ... in order and every
// produced text to the length of a STRING.
#define PLC_ENUM_TEXT(name, value, text) text,
#define PLC_ENUM_VALUE(name, value, text) value,
template <size_t N>
constexpr bool values_in_order(const int32_t (&values)[N]) {
  // Values 0, 2 fail at index 1, where a lookup by value would otherwise pick the wrong text.
  for (size_t i = 0; i < N; ++i)
    if (values[i] != static_cast<int32_t>(i)) return false;
  return true;
}
template <size_t N>
constexpr bool texts_fit(const char* type_text, const char* const (&texts)[N]) {
  // The 1 is for the "#": "MC_HOMINGMODE#MC_ForceCalibration" needs 13 + 1 + 19 = 33 characters.
  for (size_t i = 0; i < N; ++i)
    if (std::char_traits<char>::length(type_text) + 1 + std::char_traits<char>::length(texts[i]) > STR_MAX_LEN)
      return false;
  return true;
}
#define PLC_ENUM_TABLE(E, type_text)                                                               \
  constexpr const char* E##_texts[] = {PLC_ENUM_##E(PLC_ENUM_TEXT)};                               \
  constexpr int32_t E##_values[] = {PLC_ENUM_##E(PLC_ENUM_VALUE)};                                 \
  static_assert(sizeof(E##_texts) / sizeof(E##_texts[0]) == sizeof(E##_values) / sizeof(int32_t) && \
                    values_in_order(E##_values) && texts_fit(type_text, E##_texts),                \
                #E " table: values from 0 in order, texts that fit a STRING");                     \
  const EnumTable E##_table{type_text, E##_texts, sizeof(E##_values) / sizeof(int32_t)};
PLC_ENUMERATIONS(PLC_ENUM_TABLE)
#undef PLC_ENUM_TABLE
#undef PLC_ENUM_VALUE
#undef PLC_ENUM_TEXT

}  // namespace

#define PLC_ENUM_DEFINE_INT(E, T)                                                                       \
  E T##_TO_##E(BOOL EN, BOOL* ENO, T IN) { return int_to_enum<E>(E##_table, EN, ENO, IN); }         \
  T E##_TO_##T(BOOL EN, BOOL* ENO, E IN) { return enum_to_int<T>(E##_table, EN, ENO, IN); }
#define PLC_ENUM_DEFINE(E, type_text)                                                                   \
  PLC_ENUM_INT_TYPES(PLC_ENUM_DEFINE_INT, E)                                                            \
  E STRING_TO_##E(BOOL EN, BOOL* ENO, const STRING& IN) { return string_to_enum<E>(E##_table, EN, ENO, IN); } \
  STRING E##_TO_STRING(BOOL EN, BOOL* ENO, E IN) { return enum_to_string(E##_table, EN, ENO, IN); }
PLC_ENUMERATIONS(PLC_ENUM_DEFINE)
