// Whether a gas request can reach the cutting head: its type names a valve (0 air, 1 oxygen,
// 2 nitrogen) and its working pressure is a number above 0. The gas control opens no valve for a
// request that fails, and the laser is not released on it.
#pragma once

#include <cmath>
#include <cstring>

#include "plc/program/global_refs.h"

inline bool gas_usable(UINT type, LREAL pressure) { return type <= 2 && std::isfinite(pressure) && pressure > 0.0; }

// The working pressure of `type`: its set pressure times the feed factor; NaN for a type without a
// valve.
inline LREAL gas_working_pressure(UINT type, LREAL air, LREAL oxygen, LREAL nitrogen, LREAL feed) {
  if (type > 2) return NAN;
  return (type == 0 ? air : type == 1 ? oxygen : nitrogen) * feed;
}

// The process gas as the globals hold it now: requested (G_BGAS_ENABLE) and usable.
inline bool gas_request_usable() {
  const auto lreal = [](const LREAL* cell) {
    LREAL v;
    std::memcpy(&v, cell, sizeof v);  // LREAL cells lie on 4-byte boundaries
    return v;
  };
  if (!*__GET_GLOBAL_G_BGAS_ENABLE()) return false;
  const UINT type = *__GET_GLOBAL_G_UGAS_TYPE();
  return gas_usable(type, gas_working_pressure(type, lreal(__GET_GLOBAL_G_DAIR_PRESSURE()),
                                               lreal(__GET_GLOBAL_G_DOXYGEN_PRESSURE()),
                                               lreal(__GET_GLOBAL_G_DNITOGEN_PRESSURE()),
                                               lreal(__GET_GLOBAL_G_DGAS_PRESSUREFEED())));
}
