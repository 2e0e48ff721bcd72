// The home signal of a homing in mode 0 (the search for a reference): 0 the home switch, 1 the
// negative, 2 the positive limit switch. Shared by the Z, focus and fly-cut slave homings.
#pragma once

#include "plc/runtime/iec_types.h"

// A home signal the homing knows: with any other, neither limit switch would stop the search.
constexpr bool plc_home_signal_known(INT signal) { return signal >= 0 && signal <= 2; }

// The limit-switch alarm of a search in mode 0, else 0. An axis's three alarms are consecutive:
// `first` for signal 0 with either limit switch active, first + 1 for signal 1 with the negative,
// first + 2 for signal 2 with the positive.
constexpr INT plc_homing_limit_alarm(INT signal, bool pos, bool neg, INT first) {
  if (signal == 0 && (pos || neg)) return first;
  if (signal == 1 && neg) return static_cast<INT>(first + 1);
  if (signal == 2 && pos) return static_cast<INT>(first + 2);
  return 0;
}
