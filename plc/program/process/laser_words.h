// The laser's output words from their set-points, computed in one place for every block that drives
// the laser: the analog power word (0 to 32767 for 0 to 10 V), the PWM frequency word (65535 for
// 20000 Hz) and the PWM duty word (65535 for 100 %), and the same words scaled by a speed factor.
// No value that is not a number reaches a word: it gives 0.
#pragma once

#include <cmath>

#include "plc/runtime/iec_types.h"

// v rounded to the nearest integer (halves away from zero) and kept within lo..hi; NaN gives lo.
inline LREAL plc_round_within(LREAL v, LREAL lo, LREAL hi) {
  if (!(v >= lo)) return lo;
  if (v > hi) return hi;
  return std::round(v);
}

constexpr LREAL PLC_POWER_WORD_MAX = 32767.0;
constexpr LREAL PLC_PWM_WORD_MAX = 65535.0;

// The analog value of power p (unit of maxpower) before rounding: full scale of maxvoltage above the
// maximum, 0 when the maximum is 0 (so 0 of 0 is 0, not 0/0).
inline LREAL laser_power_analog(LREAL p, UINT maxpower, LREAL maxvoltage) {
  if (p > maxpower) return PLC_POWER_WORD_MAX * maxvoltage / 10.0;
  if (maxpower == 0) return 0.0;
  return p * PLC_POWER_WORD_MAX * maxvoltage / (maxpower * 10.0);
}

// The power word of p: rounded and clamped to 0..32767.
inline DINT laser_power_word(LREAL p, UINT maxpower, LREAL maxvoltage) {
  return static_cast<DINT>(plc_round_within(laser_power_analog(p, maxpower, maxvoltage), 0.0, PLC_POWER_WORD_MAX));
}

// A power word times a speed factor, rounded and clamped to 0..32767.
inline DINT laser_scaled_power_word(LREAL word, LREAL scale) {
  return static_cast<DINT>(plc_round_within(word * scale, 0.0, PLC_POWER_WORD_MAX));
}

// Frequency word of f Hz: above 20000 Hz full scale, 0 Hz or less 0.
inline UDINT laser_frequency_word(LREAL f) {
  if (f > 20000.0) return 65535;
  if (!(f > 0.0)) return 0;
  return static_cast<UDINT>(plc_round_within(f * PLC_PWM_WORD_MAX / 20000.0, 0.0, PLC_PWM_WORD_MAX));
}

// Duty word of d %: above 100 % full scale, below 0 % (or not a number) 0.
inline UDINT laser_duty_word(LREAL d) {
  if (d > 100.0) return 65535;
  if (!(d >= 0.0)) return 0;
  return static_cast<UDINT>(plc_round_within(d / 100.0 * PLC_PWM_WORD_MAX, 0.0, PLC_PWM_WORD_MAX));
}

// A PWM word times a speed factor, rounded and kept within 0..65535.
inline UDINT laser_scaled_pwm_word(LREAL word, LREAL scale) {
  return static_cast<UDINT>(plc_round_within(word * scale, 0.0, PLC_PWM_WORD_MAX));
}
