// The sampler of segmod: each period one sample from every channel that is on, into the half of its
// double buffer that the group's selector names. Free of HAL and RTAPI calls, so a test drives it
// period by period over plain memory.
#pragma once

#include "capture/hal_records.h"
#include "capture/segmod/segmod_shm.h"

namespace segmod {

// Base of the memory segment of PLC project `plcid`; null for a project this build does not serve
// or one not attached (the attach layer's getHeaderPointer).
using PlcHeaderFn = void* (*)(int plcid);

// Start values: every channel idle (off, no source, no half). `plcid`, `haloffset`, the samples,
// `nowchangeindex_1` and the selectors keep what they hold.
void unitSetIdle(SEGMOD_MOMERY* mem);

// One period. A channel is left unsampled this period (nothing written) while its group's selector
// is neither 0 nor 1, or its source cannot be read: a PLC project other than 0 or not attached, an
// `offset` whose value does not lie inside the PLC memory segment, a HAL kind other than pin, signal
// or parameter, a `haloffset` that is no record of that kind inside HAL memory. An index outside
// 0..999 restarts its half at element 0. A type code outside the table stores nothing but still
// moves the index.
void unitSample(SEGMOD_MOMERY* mem, const capture::HalMemory& hal, PlcHeaderFn plc_header);

}  // namespace segmod
