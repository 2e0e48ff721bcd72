// TIME arithmetic, comparisons and conversions of the PLC.
//
// A TIME is {tv_sec, tv_nsec}, both int32 and possibly negative. Normal form: |tv_nsec| <= 1e9 and
// tv_nsec not of the opposite sign of a non-zero tv_sec (a full second of nanoseconds, +-1e9, is
// allowed and left uncarried). Sums and differences wrap in 32 bits; comparisons are field-wise, so
// {0 s, 1e9 ns} is less than {1 s, 0 ns}.
//
// The standard functions (upper-case names) take EN and ENO ahead of their operands, as the program
// calls them, but compute from the operands alone: they neither test EN nor write ENO.
#pragma once

#include <cstdint>

#include "plc/runtime/iec_types.h"

constexpr int32_t IEC_NSEC_PER_SEC = 1000000000;

namespace iec_time {

inline int32_t wrap_add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t wrap_sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

// Field-wise difference: seconds, or nanoseconds when the seconds are equal (both wrapping).
inline int32_t compare(const IEC_TIME& a, const IEC_TIME& b) {
  const int32_t d = wrap_sub(a.tv_sec, b.tv_sec);
  return d != 0 ? d : wrap_sub(a.tv_nsec, b.tv_nsec);
}

// The whole duration in nanoseconds (every pair of int32 fields fits).
inline int64_t nanoseconds(const IEC_TIME& t) { return int64_t{t.tv_sec} * IEC_NSEC_PER_SEC + t.tv_nsec; }

}  // namespace iec_time

// Two strict steps, each applied at most once: the sum or difference of two normal values becomes
// normal again.
inline void __normalize_timespec(IEC_TIMESPEC* ts) {
  using namespace iec_time;
  if (ts->tv_nsec < -IEC_NSEC_PER_SEC || (ts->tv_nsec < 0 && ts->tv_sec > 0)) {
    ts->tv_sec = wrap_sub(ts->tv_sec, 1);
    ts->tv_nsec = wrap_add(ts->tv_nsec, IEC_NSEC_PER_SEC);
  }
  if (ts->tv_nsec > IEC_NSEC_PER_SEC || (ts->tv_nsec > 0 && ts->tv_sec < 0)) {
    ts->tv_sec = wrap_add(ts->tv_sec, 1);
    ts->tv_nsec = wrap_sub(ts->tv_nsec, IEC_NSEC_PER_SEC);
  }
}

inline IEC_TIME __time_add(IEC_TIME IN1, IEC_TIME IN2) {
  IEC_TIME r{iec_time::wrap_add(IN1.tv_sec, IN2.tv_sec), iec_time::wrap_add(IN1.tv_nsec, IN2.tv_nsec)};
  __normalize_timespec(&r);
  return r;
}

inline IEC_TIME __time_sub(IEC_TIME IN1, IEC_TIME IN2) {
  IEC_TIME r{iec_time::wrap_sub(IN1.tv_sec, IN2.tv_sec), iec_time::wrap_sub(IN1.tv_nsec, IN2.tv_nsec)};
  __normalize_timespec(&r);
  return r;
}

// A duration divided by a number. A quotient beyond the int32 seconds (a zero divisor included)
// saturates to the largest or smallest TIME; a quotient that is not a number gives 0.
IEC_TIME __time_div(IEC_TIME IN1, LREAL IN2);

inline LREAL __time_to_real(IEC_TIME IN) {
  return static_cast<LREAL>(IN.tv_sec) + static_cast<LREAL>(IN.tv_nsec) / IEC_NSEC_PER_SEC;
}

// Seconds to TIME: whole seconds truncated toward zero, the fraction's nanoseconds truncated toward
// zero, not normalised (-1.5 is {-1, -500,000,000}). Saturates beyond the int32 seconds; NaN gives 0.
IEC_TIME __real_to_time(LREAL IN);

// Whole seconds.
inline IEC_TIME __int_to_time(LINT IN) { return IEC_TIME{static_cast<int32_t>(IN), 0}; }

inline BOOL LE_TIME(BOOL EN, BOOL* ENO, UINT param_count, TIME op1, TIME op2) {
  return iec_time::compare(op1, op2) <= 0;
}
inline BOOL LT_TIME(BOOL EN, BOOL* ENO, UINT param_count, TIME op1, TIME op2) {
  return iec_time::compare(op1, op2) < 0;
}
inline BOOL GT_TIME(BOOL EN, BOOL* ENO, UINT param_count, TIME op1, TIME op2) {
  return iec_time::compare(op1, op2) > 0;
}

inline LREAL TIME_TO_LREAL(BOOL EN, BOOL* ENO, TIME op) { return __time_to_real(op); }
inline TIME LREAL_TO_TIME(BOOL EN, BOOL* ENO, LREAL op) { return __real_to_time(op); }
inline TIME INT_TO_TIME(BOOL EN, BOOL* ENO, INT op) { return __int_to_time(op); }
inline TIME UINT_TO_TIME(BOOL EN, BOOL* ENO, UINT op) { return __int_to_time(op); }
