// Fly-cut and micro-joint laser control, second block of task 3 (instance FBVKT2000FLYCUT_MICRO).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_VKT2000FLY_MICRO.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_VKT2000FLY_MICRO, 84788)

// The input NLAYERSTARTSTATE (INT cell), which the task-3 program feeds before each scan of the
// block: the first member after EN and ENO.
inline __IEC_INT_t& FB_VKT2000FLY_MICRO_NLAYERSTARTSTATE(FB_VKT2000FLY_MICRO* data__) {
  return *reinterpret_cast<__IEC_INT_t*>(reinterpret_cast<uint8_t*>(data__) + 4);
}
