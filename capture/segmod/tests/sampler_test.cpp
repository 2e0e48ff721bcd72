// The sampler of segmod period by period: sources, type codes, the halves of the double buffer and
// channels whose configuration cannot be served.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "capture/sample_store.h"
#include "capture/segmod/segmod0.h"
#include "capture/segmod/tests/support/start_check.h"
#include "capture/tests/support/fake_hal_memory.h"
#include "plc/runtime/plc_segment.h"

namespace {

using segmod::SCOPEMEMORY;
using segmod::SEGMOD_MOMERY;

// Runs `unitSample` one period at a time on a control block, a hand-laid HAL memory and a PLC
// buffer, then reads samples, indices and flags straight from the block. `Sampler` holds that
// state: a test configures channels with `hal_source` or `plc_source`, calls `period` and looks at
// the result through `ch`. `Halves` adds a counter in HAL memory that `tick` raises by one before
// each period, so a sample's value names the period that wrote it. The PLC buffer reaches the
// sampler only through `g_plc`, which `SetUp` sets and `TearDown` clears.
uint8_t* g_plc = nullptr;  // the PLC memory segment getHeaderPointer gives for project 0
void* PlcHeader(int plcid) { return plcid == 0 ? g_plc : nullptr; }

// Samples are compared as 64-bit integers, so an expected double is turned into its bit pattern;
// the match is then exact, with no rounding tolerance.
int64_t Bits(double d) {
  int64_t i;
  std::memcpy(&i, &d, sizeof i);
  return i;
}

struct Sampler : ::testing::Test {
  std::unique_ptr<SEGMOD_MOMERY> mem{new SEGMOD_MOMERY};
  std::vector<uint8_t> plc = std::vector<uint8_t>(PLC_SEGMENT_BYTES, 0);
  FakeHalMemory hal;
  bool hal_size_known = true;

  // Loops over cases call this by hand, so it has to undo whatever a case spoiled: HAL contents,
  // the known size, the selectors and `g_plc`. The block is cleared first because `unitSetIdle`
  // leaves some fields as they were. The bytes of `plc` are not cleared here.
  void SetUp() override {
    hal = FakeHalMemory();
    hal_size_known = true;
    std::memset(mem.get(), 0, sizeof(SEGMOD_MOMERY));
    segmod::unitSetIdle(mem.get());
    g_plc = plc.data();
  }
  void TearDown() override { g_plc = nullptr; }

  SCOPEMEMORY& ch(int g, int c) { return mem->scopecom[g][c]; }
  void period(int n = 1) {
    // An unknown size is shown to the sampler as a valid base with size 0.
    const capture::HalMemory view = hal_size_known ? hal.view() : capture::HalMemory{hal.bytes(), 0};
    for (int i = 0; i < n; ++i) segmod::unitSample(mem.get(), view, PlcHeader);
  }
  // The reader's order: the source and type first, the channel on last.
  void hal_source(SCOPEMEMORY& c, int kind, uint32_t offset, int type) {
    c.isplcoffset = 0;
    c.hal_datatype = static_cast<int16_t>(kind);
    c.haloffset = offset;
    c.typeflag = static_cast<int16_t>(type);
    // 0 switches a HAL channel on, as 1 does for a PLC channel in `plc_source`; -1 means off.
    c.readflag = 0;
  }
  void plc_source(SCOPEMEMORY& c, uint32_t offset, int type, int plcid = 0) {
    c.isplcoffset = 1;
    c.plcid = static_cast<int16_t>(plcid);
    c.offset = offset;
    c.typeflag = static_cast<int16_t>(type);
    c.readflag = 1;
  }
};

TEST_F(Sampler, StartSetsEveryChannelIdleAndKeepsWhatTheReaderOwns) {
  // A nonzero pattern tells fields that are set to zero from fields that are left alone, which
  // cleared memory could not show.
  std::memset(mem.get(), 0x5A, sizeof(SEGMOD_MOMERY));
  segmod::unitSetIdle(mem.get());
  ExpectIdleOverPattern(*mem);

  // Every channel off: a period writes nothing.
  mem->scopereadFlag[0] = mem->scopereadFlag[1] = 0;
  // Taken after the selectors are set, so the comparison sees only what the periods themselves
  // write.
  std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(mem.get()),
                              reinterpret_cast<uint8_t*>(mem.get()) + sizeof(SEGMOD_MOMERY));
  period(3);
  EXPECT_EQ(std::memcmp(before.data(), mem.get(), sizeof(SEGMOD_MOMERY)), 0);
}

// One sample of each source kind by each type code that matters, in several channels of both groups.
TEST_F(Sampler, SourcesAndTypeCodes) {
  // The same 32 set bits must read as -1 by code 6 and as 4294967295 by code 2, which shows that
  // the code decides the sign extension.
  const uint32_t all_ones = hal.pin(~uint32_t{0});
  const uint32_t bit_pin = hal.pin(true);
  const uint32_t float_pin = hal.pin(2.5);
  const uint32_t linked = hal.pin(~uint32_t{0});
  const uint32_t sig_value = hal.value(int32_t{7});
  // The pin's own value has all bits set while its signal holds 7, so the sample tells which of
  // the two was read.
  hal.link(linked, hal.signal(sig_value));
  const uint32_t sig = hal.signal(hal.value(-1.25));
  const uint32_t par = hal.param(hal.value(int32_t{-5}));
  const float real = 0.75f;
  std::memcpy(&plc[3000001], &real, sizeof real);        // a REAL at an odd place
  const uint16_t last = 0xBEEF;
  // A two-byte value here ends exactly at the segment's end and must still be served; a bounds
  // check that is off by one would refuse it.
  std::memcpy(&plc[PLC_SEGMENT_BYTES - 2], &last, sizeof last);  // the last two bytes
  const int64_t lreal = Bits(123.5);
  std::memcpy(&plc[PLC_M_OFFSET], &lreal, sizeof lreal);

  struct Case {
    const char* what;
    int g, c;
    std::function<void(SCOPEMEMORY&)> configure;
    int64_t expected;
  };
  const Case cases[] = {
      {"unlinked pin, all bits, signed 32", 0, 0, [&](SCOPEMEMORY& s) { hal_source(s, 0, all_ones, 6); }, -1},
      {"unlinked pin, all bits, unsigned 32", 0, 1, [&](SCOPEMEMORY& s) { hal_source(s, 0, all_ones, 2); }, 4294967295},
      {"bit pin", 0, 2, [&](SCOPEMEMORY& s) { hal_source(s, 0, bit_pin, 0); }, 1},
      {"float pin as double", 0, 3, [&](SCOPEMEMORY& s) { hal_source(s, 0, float_pin, 9); }, Bits(2.5)},
      {"linked pin shows its signal", 0, 9, [&](SCOPEMEMORY& s) { hal_source(s, 0, linked, 6); }, 7},
      {"signal", 1, 0, [&](SCOPEMEMORY& s) { hal_source(s, 1, sig, 9); }, Bits(-1.25)},
      {"parameter", 1, 1, [&](SCOPEMEMORY& s) { hal_source(s, 2, par, 6); }, -5},
      {"PLC REAL", 1, 2, [&](SCOPEMEMORY& s) { plc_source(s, 3000001, 8); }, Bits(0.75)},
      {"PLC last bytes", 1, 3, [&](SCOPEMEMORY& s) { plc_source(s, PLC_SEGMENT_BYTES - 2, 1); }, 0xBEEF},
      {"PLC LREAL", 1, 9, [&](SCOPEMEMORY& s) { plc_source(s, PLC_M_OFFSET, 9); }, Bits(123.5)},
  };
  // All channels are set up before the one period, so a single call has to serve every source kind
  // side by side.
  for (const Case& c : cases) c.configure(ch(c.g, c.c));
  period();
  for (const Case& c : cases) {
    const SCOPEMEMORY& s = ch(c.g, c.c);
    EXPECT_EQ(s.data.tmpi_data[0], c.expected) << c.what;
    EXPECT_EQ(s.readalreadyflag, 0) << c.what;
    // The index names the last element written, not the next free one: it is 0 after the first
    // sample and 2 after the third.
    EXPECT_EQ(s.nowchangeindex, 0) << c.what;
  }

  // A signal's new value, and the pin that is unlinked again shows its own.
  hal.set(sig_value, int32_t{-9});
  period();
  EXPECT_EQ(ch(0, 9).data.tmpi_data[1], -9);
  // A signal offset of 0 marks the pin as unlinked, so the next sample is the pin's own set bits
  // again, -1 by code 6.
  hal.link(linked, 0);
  period();
  EXPECT_EQ(ch(0, 9).data.tmpi_data[2], -1);
  EXPECT_EQ(ch(0, 9).nowchangeindex, 2);
}

TEST_F(Sampler, CodeOutsideTheTableLeavesTheElementAndMovesTheIndex) {
  const uint32_t pin = hal.pin(1.0);
  for (int i = 0; i < 3; ++i) ch(0, 4).data.tmpi_data[i] = 0x1234;
  hal_source(ch(0, 4), 0, pin, 10);
  period(3);
  EXPECT_EQ(ch(0, 4).readalreadyflag, 0);
  // Three periods move the index to 2 although nothing is stored, so the elements keep what they
  // held before.
  EXPECT_EQ(ch(0, 4).nowchangeindex, 2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ch(0, 4).data.tmpi_data[i], 0x1234);
}

// A source whose value changes every period, so each element tells which period wrote it.
struct Halves : Sampler {
  // The offset of the counter's value in HAL memory, not the count itself.
  uint32_t counter = 0;
  void SetUp() override {
    Sampler::SetUp();
    // Must follow the base `SetUp`, which replaces the HAL memory; an offset taken earlier would
    // point into the old layout.
    counter = hal.value(int32_t{0});
  }
  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      int32_t v;
      std::memcpy(&v, hal.bytes() + counter, 4);
      // Raised before the period runs, so the first tick samples 1 and tick n samples n.
      hal.set(counter, v + 1);
      period();
    }
  }
  // `e` counts through both halves: 0 to 999 is half 0, and half 1 starts at 1000.
  int64_t at(int g, int c, int e) { return ch(g, c).data.tmpi_data[e]; }
};

TEST_F(Halves, ChannelConfiguredWhileTheSelectorIsOneStartsInHalfOne) {
  mem->scopereadFlag[1] = 1;
  // Continuing from this index would put the first sample at element 1445. The channel has not
  // sampled half 1 yet, so the half must start at its element 0 whatever the index says.
  ch(1, 5).nowchangeindex_1 = 444;  // left over
  hal_source(ch(1, 5), 1, hal.signal(counter), 6);
  tick();
  EXPECT_EQ(at(1, 5, 1000), 1);
  EXPECT_EQ(ch(1, 5).readalreadyflag, 1);
  EXPECT_EQ(ch(1, 5).nowchangeindex_1, 0);
  EXPECT_EQ(ch(1, 5).nowchangeindex, 0);
  tick();
  EXPECT_EQ(at(1, 5, 1001), 2);
  EXPECT_EQ(ch(1, 5).nowchangeindex_1, 1);
}

TEST_F(Halves, AFullHalfKeepsOverwritingItsLastElement) {
  hal_source(ch(0, 0), 1, hal.signal(counter), 6);
  tick(1000);
  EXPECT_EQ(at(0, 0, 0), 1);
  EXPECT_EQ(at(0, 0, 999), 1000);
  EXPECT_EQ(ch(0, 0).nowchangeindex, 999);
  // The values 1001 to 1005 all land in element 999, so only the last survives and element 998
  // keeps 999.
  tick(5);
  EXPECT_EQ(at(0, 0, 998), 999);
  EXPECT_EQ(at(0, 0, 999), 1005);
  EXPECT_EQ(at(0, 0, 1000), 0) << "half 1 untouched";
  EXPECT_EQ(ch(0, 0).nowchangeindex, 999);
}

TEST_F(Halves, FlippingTheSelectorRestartsTheHalfAtElementZero) {
  hal_source(ch(0, 7), 1, hal.signal(counter), 6);
  hal_source(ch(1, 7), 1, hal.signal(counter), 6);
  tick(3);  // half 0: 1, 2, 3
  mem->scopereadFlag[0] = 1;
  tick(2);  // group 0 half 1: 4, 5; group 1 still half 0
  EXPECT_EQ(at(0, 7, 1000), 4);
  EXPECT_EQ(at(0, 7, 1001), 5);
  EXPECT_EQ(ch(0, 7).nowchangeindex_1, 1);
  EXPECT_EQ(ch(0, 7).nowchangeindex, 2) << "the finished half keeps its last index for the reader";
  EXPECT_EQ(ch(1, 7).nowchangeindex, 4);
  mem->scopereadFlag[0] = 0;
  tick();
  EXPECT_EQ(at(0, 7, 0), 6);
  // Restarting a half does not clear it: the 2 from the first pass is still there, and only the
  // index tells how many elements are fresh.
  EXPECT_EQ(at(0, 7, 1), 2);
  EXPECT_EQ(ch(0, 7).nowchangeindex, 0);
  EXPECT_EQ(ch(0, 7).readalreadyflag, 0);
  // Only the low 16 bits of the selector count.
  mem->scopereadFlag[0] = 0x00030001;
  tick();
  EXPECT_EQ(at(0, 7, 1000), 7);
  EXPECT_EQ(ch(0, 7).readalreadyflag, 1);
  // The low 16 bits are 0, so this selects half 0 although the whole number is negative.
  mem->scopereadFlag[0] = static_cast<int32_t>(0xFFFF0000u);
  tick();
  EXPECT_EQ(at(0, 7, 0), 8);
}

TEST_F(Halves, ChannelOffLeavesItsIndicesAndDataAlone) {
  hal_source(ch(0, 2), 1, hal.signal(counter), 6);
  tick(4);
  ch(0, 2).readflag = -1;
  const SCOPEMEMORY before = ch(0, 2);
  // The counter runs on to 14 while the channel is off. Switched on again within the same half,
  // the channel goes on at element 4 with the value 15 and does not restart.
  tick(10);
  EXPECT_EQ(std::memcmp(&before, &ch(0, 2), sizeof(SCOPEMEMORY)), 0);
  ch(0, 2).readflag = 0;
  tick();
  EXPECT_EQ(at(0, 2, 4), 15);
  EXPECT_EQ(ch(0, 2).nowchangeindex, 4);
}

// Indices read back from shared memory: one outside 0..999 restarts its half at element 0.
TEST_F(Halves, IndexOutsideTheHalfRestartsIt) {
  struct Case {
    int half;
    int32_t index;
  };
  // Continuing from 1000 in half 0 would write into half 1, and from 1000 in half 1 past the last
  // element. Adding one to 0x7FFFFFFF would overflow.
  for (const Case c : {Case{0, 1000}, Case{0, -1}, Case{0, 0x7FFFFFFF}, Case{1, 1000}, Case{1, -500}}) {
    SetUp();
    mem->scopereadFlag[0] = c.half;
    hal_source(ch(0, 3), 1, hal.signal(counter), 6);
    tick(2);
    (c.half == 0 ? ch(0, 3).nowchangeindex : ch(0, 3).nowchangeindex_1) = c.index;
    tick();
    EXPECT_EQ(at(0, 3, 1000 * c.half), 3) << c.index;
    EXPECT_EQ(c.half == 0 ? ch(0, 3).nowchangeindex : ch(0, 3).nowchangeindex_1, 0) << c.index;
  }
}

// A channel whose configuration cannot be served is left unsampled: nothing of it changes, and the
// channels after it, in both groups, sample as ever.
TEST_F(Halves, AChannelThatCannotBeServedIsSkippedAlone) {
  struct Case {
    const char* what;
    // Gets the fixture as well as the channel, since some cases spoil the selector, the HAL memory
    // or `g_plc` rather than a field of the channel.
    std::function<void(Sampler&, SCOPEMEMORY&)> spoil;
  };
  const Case cases[] = {
      {"selector 2", [](Sampler& t, SCOPEMEMORY&) { t.mem->scopereadFlag[0] = 2; }},
      {"selector -1", [](Sampler& t, SCOPEMEMORY&) { t.mem->scopereadFlag[0] = -1; }},
      {"HAL kind 3", [](Sampler&, SCOPEMEMORY& s) { s.hal_datatype = 3; }},
      {"HAL kind -1", [](Sampler&, SCOPEMEMORY& s) { s.hal_datatype = -1; }},
      {"haloffset in the head", [](Sampler&, SCOPEMEMORY& s) { s.haloffset = 0; }},
      {"haloffset misaligned", [](Sampler&, SCOPEMEMORY& s) { s.haloffset += 2; }},
      {"haloffset beyond HAL memory", [](Sampler& t, SCOPEMEMORY& s) { s.haloffset = t.hal.size(); }},
      {"pin record naming no signal", [](Sampler& t, SCOPEMEMORY& s) {
         s.hal_datatype = 0;
         s.haloffset = t.hal.pin(1);
         // The pin record itself is sound; the link leads to 1048576, far beyond the 4096 bytes of
         // the fake memory, so the refusal must come from following it.
         t.hal.link(s.haloffset, 1 << 20);
       }},
      {"PLC project 1", [](Sampler&, SCOPEMEMORY& s) { s.isplcoffset = 1; s.plcid = 1; s.offset = 0; }},
      {"PLC segment not attached", [](Sampler&, SCOPEMEMORY& s) { s.isplcoffset = 1; s.plcid = 0; g_plc = nullptr; }},
      {"PLC offset past the segment", [](Sampler&, SCOPEMEMORY& s) { s.isplcoffset = 1; s.plcid = 0; s.offset = PLC_SEGMENT_BYTES; }},
      {"PLC value across the end", [](Sampler&, SCOPEMEMORY& s) {
         // The offset lies inside the segment, but code 9 needs eight bytes and only four are
         // left.
         s.isplcoffset = 1; s.plcid = 0; s.offset = PLC_SEGMENT_BYTES - 4; s.typeflag = 9;
       }},
      {"PLC offset far beyond", [](Sampler&, SCOPEMEMORY& s) { s.isplcoffset = 1; s.plcid = 0; s.offset = 0xFFFFFFFFu; }},
      {"HAL memory size unknown", [](Sampler& t, SCOPEMEMORY&) { t.hal_size_known = false; }},
  };
  for (const Case& c : cases) {
    SetUp();
    const uint32_t sig = hal.signal(counter);
    hal_source(ch(0, 0), 1, sig, 6);
    // The witness channel is in the other group and reads the PLC, so neither a bad selector of
    // group 0 nor an unknown HAL size may stop it.
    plc_source(ch(1, 9), PLC_M_OFFSET, 6);
    tick(2);
    // Little-endian 42. The buffer keeps it for the cases that follow, so only element 2, written
    // after the spoiling, is checked.
    std::memcpy(&plc[PLC_M_OFFSET], "\x2A\0\0\0", 4);
    c.spoil(*this, ch(0, 0));
    // Taken after the spoiling, so the case's own edits do not count as changes.
    const SCOPEMEMORY before = ch(0, 0);
    tick();
    EXPECT_EQ(std::memcmp(&before, &ch(0, 0), sizeof(SCOPEMEMORY)), 0) << c.what;
    // Without the PLC segment the witness channel has no source either, so its checks are left
    // out.
    if (g_plc != nullptr) {
      EXPECT_EQ(at(1, 9, 2), 42) << c.what << ": a later channel still samples";
      EXPECT_EQ(ch(1, 9).nowchangeindex, 2) << c.what;
    }
  }
}

}  // namespace
