// Conversions between gas pressures and analog words (0 to 32767 for 0 to 10 V, both directions).
//
//   FUN_PRESSURECOVERTAO  pressure to the word of a proportional valve, linear up to its full-scale
//                         pressure, where the valve gets the full-scale voltage
//   FUN_CAILBRATION       pressure to the word through a valve's calibration table, piecewise linear
//   FUN_AICOVERTPRESSURE  the word of a supply pressure sensor to a pressure
//
// With EN FALSE each gives 0 and clears ENO.
#pragma once

#include "plc/runtime/iec_types.h"
#include "plc/runtime/plc_program_types.h"

// Points of a calibration table.
constexpr INT PLC_DAARRAY_POINTS = 21;

UINT FUN_PRESSURECOVERTAO(BOOL EN, BOOL* ENO, LREAL DIINPUTPRESSURE, LREAL DIMAXPRESSURE, LREAL DIMAXVOLATE);
// Table points 1..NGROUPNUM (elements 0..NGROUPNUM-1); NGROUPNUM below 1 gives 0, above 21 counts as 21.
UINT FUN_CAILBRATION(BOOL EN, BOOL* ENO, const ST_DAARRAY& DAINTPUT, INT NGROUPNUM, LREAL DINPUTVALUE);
LREAL FUN_AICOVERTPRESSURE(BOOL EN, BOOL* ENO, DINT UIAI, LREAL DIMAXPRESSURE, LREAL DIMAXVOLATE);
// The analog word of a valve voltage (a test or calibration voltage), rounded and kept within
// 0..32767; a voltage that is not a number gives 0.
DINT gas_volts_word(LREAL volts);
