#include "plc/interface/iec_time.h"

#include <climits>
#include <cmath>

namespace {

// Whether a whole number in double fits int32 (false for NaN and the infinities).
bool fits_int32(double whole) { return whole >= INT32_MIN && whole <= INT32_MAX; }

}  // namespace

IEC_TIME __real_to_time(LREAL IN) {
  if (std::isnan(IN)) return IEC_TIME{0, 0};
  const double whole = std::trunc(IN);
  if (!fits_int32(whole)) {
    return IN > 0 ? IEC_TIME{INT32_MAX, IEC_NSEC_PER_SEC - 1} : IEC_TIME{INT32_MIN, -(IEC_NSEC_PER_SEC - 1)};
  }
  // |fraction| < 1, so the nanoseconds stay below 1e9 in magnitude.
  return IEC_TIME{static_cast<int32_t>(whole), static_cast<int32_t>((IN - whole) * IEC_NSEC_PER_SEC)};
}

IEC_TIME __time_div(IEC_TIME IN1, LREAL IN2) {
  const double quotient = __time_to_real(IN1) / IN2;
  if (!fits_int32(std::trunc(quotient))) return __real_to_time(quotient);  // NaN, infinity, beyond int32

  const double q = IN1.tv_sec / IN2;
  const double sec = std::trunc(q);
  if (fits_int32(sec)) {
    const double nsec = std::trunc(IN1.tv_nsec / IN2 + (q - sec) * IEC_NSEC_PER_SEC);
    if (fits_int32(nsec)) {
      IEC_TIME r{static_cast<int32_t>(sec), static_cast<int32_t>(nsec)};
      __normalize_timespec(&r);
      return r;
    }
  }
  // Fields of opposite signs (not a normal value) split the quotient badly: take it whole.
  return __real_to_time(quotient);
}
