// Numbers on the command lines of the simulated machine's programs: the whole word must be a finite
// number (or a decimal integer within its range), so a slip of the keyboard ("1O", "abc", "nan") is
// refused rather than read as 0 or as what precedes it.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace simcli {

inline bool Finite(const char* text, double& value) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(v)) return false;
  value = v;
  return true;
}

inline bool Integer(const char* text, long low, long high, int& value) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || v < low || v > high) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace simcli
