// Test support: the machine blocks at their places in a PLC memory segment on the heap, with the PLC
// clock.
#pragma once

#include "plc/interface/tests/plc_scan.h"
#include "plc/program/machine/tests/block_places.h"
#include "plc/runtime/tests/segment_buffer.h"

struct MachineSegment : SegmentBuffer {
  ScanClock clock;

  template <class B>
  B* block(uint32_t offset, void (*init)(B*, BOOL), BOOL retain = 0) {
    B* b = &record<B>(offset);
    init(b, retain);
    return b;
  }
};
