/*
 * Reads configuration text as a number, integer or boolean and refuses the value if any part of it
 * does not fit. The text is cut at a ";" and trimmed, then checked against a decimal grammar
 * before strtod converts it, so forms strtod itself would take, such as "0x10" or "nan", never
 * reach it. Integer parsing builds on number parsing, and boolean parsing tries an integer first
 * and then the words. Output is written only on success, so a caller's default survives a refusal.
 */
#include "ncloader/values.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value text: up to a ";" comment, white space removed.
std::string ValueText(const char *text) {
  const char *end = std::strchr(text, ';');
  if (end == nullptr) end = text + std::strlen(text);
  while (text < end && IsSpace(*text)) ++text;
  while (end > text && IsSpace(end[-1])) --end;
  return std::string(text, end);
}

// Whole text is [sign] digits [. digits] [(e|E) [sign] digits], with a digit before or after the point.
bool IsDecimal(const std::string &s) {
  size_t i = 0;
  const size_t n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && IsDigit(s[i])) ++i, ++digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < n && IsDigit(s[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == n;
}

// Only a is folded to lower case, so b must already be lower case.
bool EqualsIgnoringCase(const std::string &a, const char *b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

}  // namespace

bool ParseNumber(const char *text, double *out) {
  if (text == nullptr) return false;
  const std::string s = ValueText(text);
  if (!IsDecimal(s)) return false;
  const double v = std::strtod(s.c_str(), nullptr);
  // The grammar does not bound the exponent: "1e400" passes it and strtod returns infinity, which
  // is refused here.
  if (!std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool ParseInteger(const char *text, int *out) {
  double v;
  // The range is tested before the cast because converting an out-of-range double to int is
  // undefined.
  if (!ParseNumber(text, &v) || v != std::floor(v) || v < -2147483648.0 || v > 2147483647.0) return false;
  *out = static_cast<int>(v);
  return true;
}

bool ParseBool(const char *text, bool *out) {
  if (text == nullptr) return false;
  int i;
  if (ParseInteger(text, &i)) {
    *out = i != 0;
    return true;
  }
  const std::string s = ValueText(text);
  static const char *const kTrue[] = {"true", "yes", "on"};
  static const char *const kFalse[] = {"false", "no", "off"};
  for (const char *w : kTrue)
    if (EqualsIgnoringCase(s, w)) return *out = true, true;
  for (const char *w : kFalse)
    if (EqualsIgnoringCase(s, w)) return *out = false, true;
  return false;
}
