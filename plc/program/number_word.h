// Number words: LREAL values from the part program's M codes or the panel that a block turns into an
// integer (an axis, an output, a layer, a level). A word is taken only when it is a finite number
// whose nearest integer (halves away from zero, as LREAL_TO_INT rounds) lies in the target's range;
// anything else (NaN, an infinity, 1e30, 65536 for a 16-bit target) is refused before any conversion,
// so that no value ever wraps into another axis or output.
#pragma once

#include <cstdint>
#include <limits>

#include "plc/interface/iec_std_functions.h"
#include "plc/runtime/iec_types.h"

// Whether `word` rounds to an integer in lo..hi. Rounding half away from zero takes a half at an end
// of the range into the range only where the end lies away from zero from it: lo - 0.5 rounds to lo
// for lo > 0 (0.5 to 1), hi + 0.5 rounds to hi for hi < 0; the other ends are open. A NaN fails every
// comparison.
constexpr bool plc_word_fits(LREAL word, LREAL lo, LREAL hi) {
  const bool above = lo > 0.0 ? word >= lo - 0.5 : word > lo - 0.5;
  const bool below = hi < 0.0 ? word <= hi + 0.5 : word < hi + 0.5;
  return above && below;
}

template <class T>
constexpr bool plc_word_fits(LREAL word) {
  return plc_word_fits(word, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
}

// The word as T, rounded; 0 for a word that does not fit T (callers check plc_word_fits first).
template <class T>
inline T plc_word_to(LREAL word) {
  return plc_word_fits<T>(word) ? static_cast<T>(__real_to_sint(word)) : T{0};
}

// The sum of two DINT words (times, offsets), held at the DINT range instead of wrapping.
inline DINT plc_dint_sum(DINT a, DINT b) {
  const int64_t s = int64_t{a} + b;
  return static_cast<DINT>(s > INT32_MAX ? INT32_MAX : s < INT32_MIN ? INT32_MIN : s);
}
