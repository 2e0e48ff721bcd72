// The signal tower at its place in the segment, scanned as task 2 scans it, one millisecond apart.
#include "plc/program/machine/signal_tower.h"

#include <gtest/gtest.h>

#include <vector>

#include "machine_segment.h"
#include "plc/runtime/configuration0.h"

namespace {

// Yields a pointer to the global's own cell, so a test reads and writes the same memory as the
// block.
#define G(name) __GET_GLOBAL_##name()

// One lamp or the buzzer as pointers to its global cells, so that every test can run the same
// checks on all four.
struct Channel {
  const char* name;
  BOOL *request, *flash;
  DINT *on, *off;
  BOOL* out;
};

// The order of the members matters: `tower` is created through `seg`, so `seg` has to be declared
// first.
struct SignalTower : ::testing::Test {
  MachineSegment seg;
  FB_TRICOLOURLIGHT* tower = seg.block(kTricolourLightAt, FB_TRICOLOURLIGHT_init__);
  const Channel channels[4] = {
      {"red", G(G_BOREDLIGHT), G(G_BREDLIGHTFLASHENABLE), G(G_FREDLIGHTONTIME), G(G_FREDLIGHTOFFTIME),
       G(G_BOREDLIGHTOUT)},
      {"yellow", G(G_BOYELLOWLIGHT), G(G_BYELLOWLIGHTFLASHENABLE), G(G_FYELLOWLIGHTONTIME), G(G_FYELLOWLIGHTOFFTIME),
       G(G_BOYELLOWLIGHTOUT)},
      {"green", G(G_BOGREENLIGHT), G(G_BGREENLIGHTFLASHENABLE), G(G_FGREENLIGHTONTIME), G(G_FGREENLIGHTOFFTIME),
       G(G_BOGREENLIGHTOUT)},
      {"buzzer", G(G_BOBUZZER), G(G_BBUZZERFLASHENABLE), G(G_FBUZZERONTIME), G(G_FBUZZEROFFTIME), G(G_BOBUZZEROUT)},
  };

  void scan() {
    FB_TRICOLOURLIGHT_body__(tower);
    seg.clock.tick();
  }
  // Lengths of the runs of equal output of `out` over `n` scans, the first run starting FALSE.
  std::vector<int> runs(const BOOL* out, int n) {
    // Outputs F T T F give {1, 2, 1}. An output already TRUE in the first scan leaves r[0] at 0,
    // and the last run may be cut short by `n`.
    std::vector<int> r{0};
    BOOL last = 0;
    for (int i = 0; i < n; ++i) {
      scan();
      if (*out != last) r.push_back(0), last = *out;
      ++r.back();
    }
    return r;
  }
};

// The lamp block shows the new level from the scan after its timer elapsed, so each phase lasts its
// time plus that one scan.
TEST_F(SignalTower, EachChannelFlashesWithItsOwnTimesStartingOneScanAfterTheRequest) {
  const DINT on[] = {500, 200, 50, 10}, off[] = {300, 100, 70, 20};
  for (int c = 0; c < 4; ++c) {
    *channels[c].flash = 1;
    *channels[c].on = on[c];
    *channels[c].off = off[c];
    *channels[c].request = 1;
  }
  for (int c = 0; c < 4; ++c) {
    SCOPED_TRACE(channels[c].name);
    seg.clock.ticks(7);
    // All four channels have been requested since the first pass, so the block is initialised
    // again to measure each channel from a fresh start.
    FB_TRICOLOURLIGHT_init__(tower, 0);
    // One dark scan, two full cycles and 10 scans more, so that r[4] is a finished run. Red: 1 + 2
    // * (500 + 300 + 2) + 10 = 1615 scans, of which r[0] to r[4] take 1605.
    const std::vector<int> r = runs(channels[c].out, 1 + 2 * (on[c] + off[c] + 2) + 10);
    ASSERT_GE(r.size(), 5u);
    EXPECT_EQ(r[0], 1) << "dark in the scan that sees the request";
    EXPECT_EQ(r[1], on[c] + 1);
    EXPECT_EQ(r[2], off[c] + 1);
    EXPECT_EQ(r[3], on[c] + 1);
    EXPECT_EQ(r[4], off[c] + 1);
  }
  *channels[0].request = 0;
  scan();
  EXPECT_FALSE(*channels[0].out) << "off in the scan the request falls";
}

TEST_F(SignalTower, ASteadyLampIgnoresTheFlashEnableUntilTheNextRequest) {
  for (const Channel& ch : channels) {
    SCOPED_TRACE(ch.name);
    *ch.on = 5;
    *ch.off = 5;
    *ch.request = 1;
    scan();
    EXPECT_FALSE(*ch.out) << "one scan late";
    scan();
    EXPECT_TRUE(*ch.out);
    *ch.flash = 1;
    // A flashing lamp would repeat every 6 + 6 scans here, so 30 scans would show a dark phase.
    for (int i = 0; i < 30; ++i) {
      scan();
      ASSERT_TRUE(*ch.out) << i;
    }
    *ch.request = 0;
    scan();
    EXPECT_FALSE(*ch.out);
    *ch.request = 1;
    const std::vector<int> r = runs(ch.out, 30);
    EXPECT_EQ(r[1], 6) << "flashing now";
    *ch.request = 0;
    *ch.flash = 0;
    // Runs the block once without the request, so the next channel starts from a dark tower.
    scan();
    for (const Channel& other : channels) EXPECT_FALSE(*other.out) << other.name;
  }
}

TEST_F(SignalTower, ForcedOutputsAndKeptLampInputsAreLeft) {
  *channels[0].request = 1;
  CONFIGURATION0__G_BOREDLIGHTOUT.flags = PLC_FLAG_FORCED;
  tower->FBGREENLIGHT.BLIGHT.flags = PLC_FLAG_KEEP;
  *channels[2].request = 1;
  for (int i = 0; i < 3; ++i) scan();
  EXPECT_FALSE(*channels[0].out);
  // The lamp block itself is lit; only the write to the forced global is held back.
  EXPECT_TRUE(tower->FBREDLIGHT.BLIGHTOUT.value);
  EXPECT_FALSE(*channels[2].out) << "the green lamp never saw its request";

  tower->EN.value = 0;
  *channels[1].request = 1;
  // An enabled lamp is lit from its second scan, so three scans are enough to show that nothing
  // ran.
  for (int i = 0; i < 3; ++i) scan();
  EXPECT_FALSE(tower->ENO.value);
  EXPECT_FALSE(*channels[1].out);
}

}  // namespace
