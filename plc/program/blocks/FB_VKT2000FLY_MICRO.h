// Fly-cut and micro-joint laser control, second block of task 3 (instance FBVKT2000FLYCUT_MICRO).
#pragma once

#include "plc/program/process/fly_laser.h"

// The input NLAYERSTARTSTATE, which the task-3 program feeds before each scan of the block.
inline __IEC_INT_t& FB_VKT2000FLY_MICRO_NLAYERSTARTSTATE(FB_VKT2000FLY_MICRO* data__) {
  return data__->NLAYERSTARTSTATE;
}
