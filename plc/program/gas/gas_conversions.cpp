#include "plc/program/gas/gas_conversions.h"

#include <algorithm>

#include "plc/interface/iec_std_functions.h"

namespace {

constexpr LREAL WORD_FULL_SCALE = 32767.0;  // the word of 10 V

// The word of a voltage's share of 10 V: kept within 0..32767 (a valve's full scale above 10 V, or a
// table voltage above it, gives 10 V, never a wrapped lower word); not a number gives 0.
UINT analog_word(LREAL word) { return LREAL_TO_UINT(1, nullptr, word > WORD_FULL_SCALE ? WORD_FULL_SCALE : word); }

bool enter(BOOL EN, BOOL* ENO) {
  if (ENO) *ENO = EN ? 1 : 0;
  return EN != 0;
}

}  // namespace

UINT FUN_PRESSURECOVERTAO(BOOL EN, BOOL* ENO, LREAL DIINPUTPRESSURE, LREAL DIMAXPRESSURE, LREAL DIMAXVOLATE) {
  if (!enter(EN, ENO)) return 0;
  LREAL word;
  if (DIINPUTPRESSURE > DIMAXPRESSURE)
    word = DIMAXVOLATE / 10.0 * WORD_FULL_SCALE;
  else if (DIINPUTPRESSURE <= 0.0)
    word = 0.0;
  else
    word = DIMAXVOLATE / 10.0 * DIINPUTPRESSURE / DIMAXPRESSURE * WORD_FULL_SCALE;
  return analog_word(word);
}

UINT FUN_CAILBRATION(BOOL EN, BOOL* ENO, const ST_DAARRAY& DAINTPUT, INT NGROUPNUM, LREAL DINPUTVALUE) {
  if (!enter(EN, ENO)) return 0;
  // A point count the table cannot hold: none gives 0, more than the table counts as the table.
  if (NGROUPNUM < 1) return 0;
  const int n = std::min<int>(NGROUPNUM, PLC_DAARRAY_POINTS);
  const LREAL* P = DAINTPUT.ACTUALPRESSURE;  // point i at element i - 1
  const LREAL* V = DAINTPUT.DAOUTPUTVOL;
  const LREAL x = std::max(DINPUTVALUE, 0.0);
  LREAL v = 0.0;
  if (x <= P[0]) {
    v = V[0];
  } else if (x > P[n - 1]) {
    v = V[n - 1];
  } else {
    for (int k = 0; k + 1 < n; ++k) {
      if (P[k] < x && x <= P[k + 1]) {
        v = V[k] + (V[k + 1] - V[k]) * (x - P[k]) / (P[k + 1] - P[k]);
        break;
      }
    }
  }
  return analog_word(v / 10.0 * WORD_FULL_SCALE);
}

LREAL FUN_AICOVERTPRESSURE(BOOL EN, BOOL* ENO, DINT UIAI, LREAL DIMAXPRESSURE, LREAL DIMAXVOLATE) {
  if (!enter(EN, ENO)) return 0.0;
  const LREAL v = UIAI * 10.0 / WORD_FULL_SCALE;
  if (v >= DIMAXVOLATE) return DIMAXPRESSURE;
  if (v <= 0.0) return 0.0;
  return DIMAXPRESSURE * v / DIMAXVOLATE;
}

DINT gas_volts_word(LREAL volts) { return static_cast<DINT>(analog_word(volts / 10.0 * WORD_FULL_SCALE)); }
