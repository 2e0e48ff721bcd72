// Test support of the Z blocks: one block on the heap, initialised as the program does and scanned
// as task 1 does, over a PLC memory segment on the heap with a test clock. The test plays the
// executor: it writes AXIS_Z's status and the outputs of the global motion instances itself.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "plc/program/axis/tests/block_fixture.h"
#include "plc/program/zaxis/FB_ZAXISLISTEN.h"
#include "plc/program/zaxis/z_requests.h"
#include "plc/runtime/plc_module_params.h"

template <class B, void (*Init)(B*, BOOL), void (*Body)(B*)>
struct ZBlock : SegmentFixture {
  std::unique_ptr<B> owned{static_cast<B*>(::operator new(sizeof(B)))};
  B& block = *owned;

  explicit ZBlock(int nc_axis = 3) {
    NA_Axis_Z = nc_axis;
    std::memset(owned.get(), 0, sizeof(B));
    Init(owned.get(), 0);
  }
  ~ZBlock() override { NA_Axis_Z = 100; }
  ZBlock(const ZBlock&) = delete;
  ZBlock& operator=(const ZBlock&) = delete;

  void scan(long n = 1) {
    for (long i = 0; i < n; ++i) {
      Body(&block);
      clock.tick();
    }
  }
  AXIS_REF& axis() { return G(AXIS_Z); }
  void axis_state(DINT s) { axis().NCTOPLC.AXISSTATE = s; }
  INT& m_entry(int n) { return G(M).ENABLE[n]; }
};

// A one-scan command flag (G_BPLCPAUSEBUFFER, ...) held for the next scan only.
#define ONE_SCAN(flag, fixture) \
  do {                          \
    G(flag) = 1;                \
    (fixture).scan();           \
    G(flag) = 0;                \
  } while (0)
