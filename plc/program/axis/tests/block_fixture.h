// Test support: a PLC memory segment on the heap at its start state, the PLC clock, and access to
// globals by name.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "plc/interface/tests/plc_scan.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/tests/segment_buffer.h"

// The value of a global, read and written as another user of the segment would.
#define G(name) (*__GET_GLOBAL_##name())
template <class T>
T lreal_of(const T* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
#define GL(name) lreal_of(__GET_GLOBAL_##name())
#define SETL(name, v)                                     \
  do {                                                    \
    const LREAL v__ = (v);                                \
    std::memcpy(__GET_GLOBAL_##name(), &v__, sizeof v__); \
  } while (0)

// Forcing from outside: the flags byte of a global's cell or located record.
#define FORCE_CELL(name) (GLOBAL__##name->flags = PLC_FLAG_FORCED)

struct SegmentFixture : ::testing::Test {
  SegmentBuffer seg;
  ScanClock clock;
  SegmentFixture() { config_init__(); }
};

// A block instance outside the segment, initialised as its program would, scanned as task 1 does.
template <class B, void (*Init)(B*, BOOL), void (*Body)(B*)>
struct BlockFixture : SegmentFixture {
  B block;
  BlockFixture() { block = fresh(Init); }
  void scan(long n = 1) {
    for (long i = 0; i < n; ++i) {
      Body(&block);
      clock.tick();
    }
  }
};
