/*
 * Compares two length-counted texts byte by byte and builds string equality on that comparison.
 */
#include "plc/interface/iec_std_functions.h"

#include <cstring>

namespace {

__strlen_t clamp_len(__strlen_t len) { return len < 0 ? 0 : len > STR_MAX_LEN ? STR_MAX_LEN : len; }

}  // namespace

int8_t new_str_cmp(const uint8_t* str1, const uint8_t* str2, __strlen_t str1len, __strlen_t str2len) {
  str1len = clamp_len(str1len);
  str2len = clamp_len(str2len);
  if (str1len == 0 && str2len == 0) return 0;
  if (str1len == 0) return -1;
  if (str2len == 0) return 1;
  // Only the shorter length is compared, as unsigned bytes, so "AB" against "ABC" ties here and
  // the lengths decide below: 2 < 3 gives -1.
  const int diff = std::memcmp(str1, str2, static_cast<size_t>(str1len < str2len ? str1len : str2len));
  if (diff != 0) return diff < 0 ? -1 : 1;
  if (str1len == str2len) return 0;
  return str1len < str2len ? -1 : 1;
}

BOOL EQ_STRING(BOOL EN, BOOL* ENO, UINT param_count, const STRING& op1, const STRING& op2) {
  return new_str_cmp(op1.body, op2.body, op1.len, op2.len) == 0;
}
