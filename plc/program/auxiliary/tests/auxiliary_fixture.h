// A PLC memory segment on the heap in its start state (every global at its initial value), the PLC
// clock at 0, access to globals by name, and blocks scanned one task-1 scan at a time.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "plc/interface/tests/plc_scan.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/tests/segment_buffer.h"
#include "plc/runtime/tests/global_access.h"

struct AuxiliaryFixture : ::testing::Test {
  SegmentBuffer seg;
  ScanClock clock;

  AuxiliaryFixture() { config_init__(); }

  INT& alarm_slot(int slot) { return reinterpret_cast<DT_ALARM*>(__GET_GLOBAL_G_ALARM())->ALARMARRAY[slot]; }
  INT& mcode_entry(int entry) { return reinterpret_cast<CNC_MCONTROL*>(__GET_GLOBAL_M())->ENABLE[entry]; }

  // A fresh block on the heap, initialised (a block's memory starts zero, as in a fresh segment).
  template <class B>
  std::unique_ptr<B> make(void (*init)(B*, BOOL)) {
    std::unique_ptr<B> b(static_cast<B*>(::operator new(sizeof(B))));
    std::memset(static_cast<void*>(b.get()), 0, sizeof(B));
    init(b.get(), 0);
    return b;
  }

  // `n` task-1 scans of a block: body, then the clock on by 1 ms.
  template <class B>
  void scan(B* block, void (*body)(B*), int n = 1) {
    for (int i = 0; i < n; ++i) {
      body(block);
      clock.tick();
    }
  }
};

// A block of type B made fresh for every test, scanned by step().
template <class B, void (*Init)(B*, BOOL), void (*Body)(B*)>
struct BlockTest : AuxiliaryFixture {
  std::unique_ptr<B> block = make(Init);
  void step(int n = 1) { scan(block.get(), Body, n); }
};
