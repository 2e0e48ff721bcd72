// Test support of the fly-cut blocks: one block on the heap, initialised as the program does and
// scanned as task 1 does, over a PLC memory segment on the heap with a test clock. The executor is
// not run: the test writes the axes' status and the motion instances' outputs itself.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "plc/program/axis/tests/block_fixture.h"
#include "plc/program/flycut/FB_FLYCUTLINSTEN.h"

template <class B, void (*Init)(B*, BOOL), void (*Body)(B*)>
struct FlyBlock : SegmentFixture {
  std::unique_ptr<B> owned{static_cast<B*>(::operator new(sizeof(B)))};
  B& block = *owned;

  FlyBlock() {
    std::memset(owned.get(), 0, sizeof(B));
    Init(owned.get(), 0);
  }
  FlyBlock(const FlyBlock&) = delete;
  FlyBlock& operator=(const FlyBlock&) = delete;

  void scan(long n = 1) {
    for (long i = 0; i < n; ++i) {
      Body(&block);
      clock.tick();
    }
  }
  AXIS_REF& master() { return G(AXIS_FLYCUTMASTER); }
  AXIS_REF& slave() { return G(AXIS_FLYCUTSLAVE); }
  AXIS_REF& load() { return G(AXIS_FLYCUTLOAD); }
  INT& m_enable(int code) { return G(M).ENABLE[code - 100]; }
};

#define ONE_SCAN(flag, fixture) \
  do {                          \
    G(flag) = 1;                \
    (fixture).scan();           \
    G(flag) = 0;                \
  } while (0)
