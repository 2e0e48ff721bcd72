// A PLC memory segment on the heap in its start state (every global at its initial value), the PLC
// clock at 0, and access to globals by name, for scanning the laser blocks one task-1 scan at a time.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "plc/interface/tests/plc_scan.h"
#include "plc/runtime/plc_layer_records.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/tests/segment_buffer.h"
#include "plc/runtime/tests/global_access.h"

struct LaserFixture : ::testing::Test {
  SegmentBuffer seg;
  ScanClock clock;

  LaserFixture() { config_init__(); }

  // The standard layer records and the active high-power record, writable.
  ST_TECHDATA& layer(int n) {
    return reinterpret_cast<ST_MULTIL_TECGDATA*>(__GET_GLOBAL_G_TECHDATA())->MULTILTECHDATA[n - 1];
  }
  ST_TECHDATAH& active_high_power_layer() {
    return *reinterpret_cast<ST_TECHDATAH*>(__GET_GLOBAL_CURUSELAYEROBJ());
  }
  INT alarm_slot(int slot) { return global_get(reinterpret_cast<const INT*>(__GET_GLOBAL_G_ALARM()) + slot); }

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

// A curve set with one segment over the whole speed range (0 to 1000 % of the commanded speed):
// y = a + b x limited to lo..hi percent.
inline void linear_curve(LREAL (&xpt)[7], LREAL (&ypt)[7], LREAL (&a)[6], LREAL (&b)[6], LREAL lo, LREAL hi,
                         LREAL a0, LREAL b0) {
  for (int i = 0; i < 7; ++i) {
    xpt[i] = i == 0 ? 0.0 : 1000.0 + i;
    ypt[i] = i == 0 ? lo : hi;
  }
  a[0] = a0;
  b[0] = b0;
}
