// Test support of the protection and edge-finding blocks: one block on the heap, initialised as the
// main program does and scanned as task 1 does, over a PLC memory segment with a test clock. The test
// plays the Z blocks (axis state, heights, done flags) and the motion controller (XY speed, position).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "plc/program/axis/tests/block_fixture.h"
#include "plc/program/protection/find_edge.h"
#include "plc/program/protection/protection.h"
#include "plc/runtime/plc_module_params.h"

template <class B, void (*Init)(B*, BOOL), void (*Body)(B*)>
struct ProtectionBlock : SegmentFixture {
  std::unique_ptr<B> owned{static_cast<B*>(::operator new(sizeof(B)))};
  B& block = *owned;

  ProtectionBlock() { restart(); }
  // The globals at their start values and the block freshly initialised: one case of a table.
  void restart() {
    config_init__();
    NA_Axis_Z = 3;
    std::memset(owned.get(), 0, sizeof(B));
    Init(owned.get(), 0);
  }
  ~ProtectionBlock() override { NA_Axis_Z = 100; }
  ProtectionBlock(const ProtectionBlock&) = delete;
  ProtectionBlock& operator=(const ProtectionBlock&) = delete;

  void scan(long n = 1) {
    for (long i = 0; i < n; ++i) {
      Body(&block);
      clock.tick();
    }
  }
  void axis_state(DINT s) { G(AXIS_Z).NCTOPLC.AXISSTATE = s; }
  void z_at(LREAL pos) { G(AXIS_Z).NCTOPLC.ACTPOS = pos; }
  void height(LREAL h) { SETL(G_FZAXISHEIGHT, h); }
  void xy_speed(LREAL v) { SETL(G_FIXYCURRENTSPEEDFILTER, v); }
};

constexpr DINT kAxisStandstill = 2;
constexpr DINT kAxisFollowing = 9;
