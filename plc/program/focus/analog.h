// The conversions of the analog focus heads: focus position to head voltage by the linear map or
// by the calibration table, and volts to the count of the analog output.
#pragma once

#include "plc/runtime/plc_program_types.h"
#include "plc/runtime/plc_types.h"

// Volts to the analog output count: 3276 counts per volt, to the nearest count (halves away from 0).
DINT FUN_FAXISVOLTAGETOANALOG(LREAL dvoltage);

// The calibration table: points by decreasing position P[i] = ACTUALPRESSURE[i] with their voltages
// V[i] = DAOUTPUTVOL[i]; the voltage of `dinputvalue` interpolated between the two points around it,
// V[0] at or above P[0], V[N-1] below P[N-1], as a count of 32767 at 10 V. The point count is held
// to 1..21, and a position no segment brackets (an unsorted table, NaN) gives V[N-1].
DINT FUN_FOCUSCAILBRATION(const ST_DAARRAY& daintput, INT ngroupnum, LREAL dinputvalue);

// The linear map through (min position, max voltage), (0, zero voltage), (max position, min
// voltage). Returns false, leaving `voltage` as it is, when the position is outside the range or the
// range end on its side is within ±0.01 of 0.
struct FocusVoltageMap {
  LREAL min_position, max_position;
  LREAL max_voltage, zero_voltage, min_voltage;
};
enum class FocusMapResult { kMapped, kOutOfRange, kEndTooClose };
FocusMapResult focus_linear_voltage(const FocusVoltageMap& map, LREAL position, LREAL& voltage);
