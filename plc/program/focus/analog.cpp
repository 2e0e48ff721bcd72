// The conversions of the analog focus heads.
#include "plc/program/focus/analog.h"

#include <cmath>

#include "plc/interface/iec_std_functions.h"

DINT FUN_FAXISVOLTAGETOANALOG(LREAL dvoltage) { return LREAL_TO_DINT(1, nullptr, dvoltage * 3276.0); }

DINT FUN_FOCUSCAILBRATION(const ST_DAARRAY& daintput, INT ngroupnum, LREAL dinputvalue) {
  constexpr INT kPoints = 21;
  // The clamp keeps every index below inside the 21-point table; a group number of 0 or less uses
  // the first point alone, so the result is V[0] for every input.
  const INT n = ngroupnum < 1 ? 1 : ngroupnum > kPoints ? kPoints : ngroupnum;
  const LREAL* p = daintput.ACTUALPRESSURE;
  const LREAL* v = daintput.DAOUTPUTVOL;
  LREAL volts = v[n - 1];
  if (dinputvalue >= p[0]) {
    volts = v[0];
  } else if (!(dinputvalue < p[n - 1])) {
    for (INT i = 1; i < n; ++i) {
      // The strict left comparison makes the divisor on the next line greater than 0. With points
      // (10, 2 V) and (5, 4 V), input 7.5 gives 2 + (-2.5)(-2)/5 = 3 V, count 9830.
      if (p[i - 1] > dinputvalue && dinputvalue >= p[i]) {
        volts = v[i - 1] + (dinputvalue - p[i - 1]) * (v[i - 1] - v[i]) / (p[i - 1] - p[i]);
        break;
      }
    }
  }
  return LREAL_TO_DINT(1, nullptr, volts / 10.0 * 32767.0);
}

FocusMapResult focus_linear_voltage(const FocusVoltageMap& map, LREAL position, LREAL& voltage) {
  LREAL slope;
  if (map.min_position <= position && position < 0.0) {
    if (std::fabs(map.min_position) < 0.01) return FocusMapResult::kEndTooClose;
    slope = (map.max_voltage - map.zero_voltage) / map.min_position;
  } else if (0.0 <= position && position <= map.max_position) {
    // Position 0 falls on this side, so it needs a usable maximum position even though its result
    // is just the zero voltage.
    if (std::fabs(map.max_position) < 0.01) return FocusMapResult::kEndTooClose;
    slope = (map.min_voltage - map.zero_voltage) / map.max_position;
  } else {
    return FocusMapResult::kOutOfRange;
  }
  voltage = position * slope + map.zero_voltage;
  return FocusMapResult::kMapped;
}
