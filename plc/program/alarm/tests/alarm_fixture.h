// A PLC memory segment on the heap in its start state, the PLC clock at 0, a block instance of the
// alarm subsystem initialised as its program would, and the alarm table and globals by name.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "plc/interface/tests/plc_scan.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/tests/segment_buffer.h"
#include "plc/runtime/tests/global_access.h"

// A marker that no writer of the table uses: a slot still holding it was not written.
constexpr INT kUntouched = -7;

template <class B, void (*Init)(B*, BOOL), void (*Body)(B*)>
struct AlarmFixture : ::testing::Test {
  SegmentBuffer seg;
  ScanClock clock;
  std::unique_ptr<B> block;

  AlarmFixture() {
    config_init__();
    block.reset(static_cast<B*>(::operator new(sizeof(B))));
    std::memset(static_cast<void*>(block.get()), 0, sizeof(B));
    Init(block.get(), 0);
  }
  ~AlarmFixture() override { ::operator delete(block.release()); }

  // `n` scans: body, then the clock on by 1 ms.
  void scan(int n = 1) {
    for (int i = 0; i < n; ++i) {
      Body(block.get());
      clock.tick();
    }
  }

  DT_ALARM& table() { return *__GET_GLOBAL_G_ALARM(); }
  INT& slot(int k) { return table().ALARMARRAY[k]; }
  INT& nc_slot(int k) { return table().NCALARMARRAY[k]; }
  void mark_all() {
    for (INT& s : table().ALARMARRAY) s = kUntouched;
    for (INT& s : table().NCALARMARRAY) s = kUntouched;
  }
};
