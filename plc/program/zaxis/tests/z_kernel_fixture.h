// The whole Z container with its executor against the NC kernel core run in-process: Z is NC axis 0,
// and each cycle is one PLC scan followed by one control cycle of the kernel.
#pragma once

#include "plc/interface/tests/motion/motion_support.h"
#include "plc/program/zaxis/tests/z_fixture.h"

using ListenBlock = ZBlock<FB_ZAXISLISTEN, FB_ZAXISLISTEN_init__, FB_ZAXISLISTEN_body__>;

struct WithKernel : ListenBlock {
  KernelScan k{1};
  WithKernel() : ListenBlock(0) {}
  void cycle(int n = 1) {
    for (int i = 0; i < n; ++i) {
      scan();
      k.step();
    }
  }
  uint32_t posted() { return k.hal().Axis[0].BufQueue.WdIdx; }
  bool power_up() {
    G(G_ZPOWERENABLE) = 1;
    return CycleUntilPowered(*this, G(G_ZPOWER), axis().NCTOPLC);
  }
  // Z's commanded velocity and position as the kernel has them.
  double position() { return k.set_pos(0); }
  double velocity() { return k.status(0).dState[NTP_SetVelo]; }
  // Cycles until `until` holds (at most `limit` cycles); whether it did.
  template <class Until>
  bool cycle_until(Until until, int limit = 20000) {
    for (int i = 0; i < limit; ++i) {
      if (until()) return true;
      cycle();
    }
    return until();
  }
};
