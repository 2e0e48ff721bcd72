// A PLC memory segment on the heap in its start state, the PLC clock at 0, access to globals by name,
// and a stand-in for the gas path outside the PLC: the head pressure follows the word driven to the
// valve of a gas through a first-order lag, for scanning the gas blocks one task-1 scan at a time.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <array>
#include <functional>
#include <memory>

#include "plc/interface/tests/plc_scan.h"
#include "plc/program/gas/gas_blocks.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/tests/segment_buffer.h"
#include "plc/runtime/tests/global_access.h"

// The head pressure a valve gives at a voltage, reached through a lag of `tau_ms`.
struct ValveModel {
  std::function<double(double volts)> pressure_at = [](double v) { return v; };
  double tau_ms = 50.0;
  double pressure = 0.0;
  // One millisecond: the pressure moves toward the one of the valve's word (0 with the valve or
  // the master closed) and is written where the head reports it.
  void step(bool master_open, bool valve_open, int32_t word) {
    const double target = master_open && valve_open ? pressure_at(word * 10.0 / 32767.0) : 0.0;
    pressure += (target - pressure) / tau_ms;
    GSET(G_NQUARNCUTGASPRESSUREACT, pressure);
  }
};

struct GasFixture : ::testing::Test {
  SegmentBuffer seg;
  ScanClock clock;

  GasFixture() { config_init__(); }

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
