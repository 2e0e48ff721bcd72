// The task controller's 400 user variables (segment 106), read and written one at a time by index.
// One variable is one plain 8-byte load or store; no lock.
#pragma once

#include <cstdint>

#include "plc/interface/orvex_mirror.h"

// Stores variable `Index` (0..399) into `*value`: 0, or -1 with nothing read for an index outside
// 0..399 or without the segment. `Channel` and `isGlobal` are accepted and not used.
int32_t GetREAL64Value(orvex_Channel_Ref* Channel, int32_t Index, bool isGlobal, double* value);

// Writes `value` into variable `Index` (0..399): 0, or -1 with nothing written as above.
int32_t SetREAL64Value(orvex_Channel_Ref* Channel, int32_t Index, bool isGlobal, double value);
