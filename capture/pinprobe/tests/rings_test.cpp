// The producer of pinprobe period by period: the sampling flag, the one-time pin lookup, the rings
// with a consumer that reads or does not, and indices that a consumer left broken.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "capture/pinprobe/getCNCInfoMod.h"
#include "capture/pinprobe/tests/support/start_check.h"
#include "capture/tests/support/fake_hal_memory.h"

namespace {

using pinprobe::SCOPEMEMORY;
using pinprobe::SEGMOD_MOMERY;

// What the HAL's lookup answers: the pins' offsets (0: missing), or busy.
uint32_t g_pins[2] = {0, 0};
bool g_busy = false;
int g_lookups = 0;
bool Lookup(uint32_t offsets[2]) {
  if (g_busy) return false;
  ++g_lookups;
  offsets[0] = g_pins[0];
  offsets[1] = g_pins[1];
  return true;
}

double Sample(const SCOPEMEMORY& r, int e) { return r.data.tmpd_data[e]; }

struct Rings : ::testing::Test {
  std::unique_ptr<SEGMOD_MOMERY> mem{new SEGMOD_MOMERY};
  FakeHalMemory hal;
  pinprobe::Probe probe;
  uint32_t x_pin = 0, y_pin = 0;

  void SetUp() override {
    std::memset(mem.get(), 0, sizeof(SEGMOD_MOMERY));
    x_pin = hal.pin(10.0);
    y_pin = hal.pin(20.0);
    g_pins[0] = x_pin;
    g_pins[1] = y_pin;
    g_busy = false;
    g_lookups = 0;
    probe.mem = mem.get();
    probe.hal = hal.view();
    probe.lookup = Lookup;
    pinprobe::pinprobeStart(probe);
  }
  SCOPEMEMORY& ring(int r) { return mem->scopecom[r]; }
  void period(int n = 1) {
    for (int i = 0; i < n; ++i) pinprobe::unitHandler(probe);
  }
  void move(double x, double y) {
    hal.at<capture::HalPinHead>(x_pin).dummysig.f = x;
    hal.at<capture::HalPinHead>(y_pin).dummysig.f = y;
  }
};

TEST_F(Rings, StartZeroesTheRingsAndKeepsTheRest) {
  std::memset(mem.get(), 0x5A, sizeof(SEGMOD_MOMERY));
  pinprobe::pinprobeStart(probe);
  ExpectStartOverPattern(*mem);
}

TEST_F(Rings, NothingHappensWhileTheFlagIsOff) {
  period(50);
  EXPECT_EQ(g_lookups, 0) << "the pins exist but are not looked up";
  EXPECT_EQ(ring(0).readflag, 0);
  EXPECT_EQ(ring(0).writeindex, 0);
}

TEST_F(Rings, TheFirstPeriodWithTheFlagLooksUpOnceThenEachPeriodSamplesBoth) {
  mem->scopereadFlag = 1;
  period();
  EXPECT_EQ(g_lookups, 1);
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(ring(r).readflag, 1);
    EXPECT_EQ(ring(r).typeflag, 9);
    EXPECT_EQ(ring(r).writeindex, 1);
  }
  EXPECT_EQ(ring(0).haloffset, x_pin);
  EXPECT_EQ(ring(1).haloffset, y_pin);
  EXPECT_EQ(Sample(ring(0), 0), 10.0);
  EXPECT_EQ(Sample(ring(1), 0), 20.0);
  move(11.0, 21.0);
  period();
  EXPECT_EQ(Sample(ring(0), 1), 11.0);
  EXPECT_EQ(Sample(ring(1), 1), 21.0);

  // Off and on again: no second lookup, the rings go on where they were.
  mem->scopereadFlag = 0;
  period(5);
  EXPECT_EQ(ring(0).writeindex, 2);
  mem->scopereadFlag = -7;
  period();
  EXPECT_EQ(g_lookups, 1);
  EXPECT_EQ(ring(0).writeindex, 3);

  // A linked pin shows its signal.
  hal.link(x_pin, hal.signal(hal.value(-3.5)));
  period();
  EXPECT_EQ(Sample(ring(0), 3), -3.5);
}

TEST_F(Rings, AMissingPinLeavesItsRingOffForGood) {
  g_pins[1] = 0;
  mem->scopereadFlag = 1;
  period(3);
  EXPECT_EQ(ring(0).writeindex, 3);
  EXPECT_EQ(ring(1).readflag, 0);
  EXPECT_EQ(ring(1).writeindex, 0);
  g_pins[1] = y_pin;  // created later: never looked up again
  period(3);
  EXPECT_EQ(ring(1).readflag, 0);
  EXPECT_EQ(g_lookups, 1);
}

TEST_F(Rings, ABusyHalPutsTheLookupOff) {
  g_busy = true;
  mem->scopereadFlag = 1;
  period(4);
  EXPECT_EQ(g_lookups, 0);
  EXPECT_EQ(ring(0).readflag, 0);
  EXPECT_EQ(ring(0).writeindex, 0);
  g_busy = false;
  period();
  EXPECT_EQ(g_lookups, 1);
  EXPECT_EQ(ring(0).writeindex, 1);
}

TEST_F(Rings, WithoutAConsumerTheRingFillsTo1999SamplesThenDrops) {
  mem->scopereadFlag = 1;
  for (int i = 0; i < 1999; ++i) {
    move(i, -i);
    period();
  }
  EXPECT_EQ(ring(0).writeindex, 1999);
  EXPECT_EQ(ring(0).readindex, 0);
  EXPECT_EQ(Sample(ring(0), 1998), 1998.0);
  move(5000, 5000);
  period(10);
  EXPECT_EQ(ring(0).writeindex, 1999);
  EXPECT_EQ(Sample(ring(0), 1998), 1998.0);
  EXPECT_EQ(Sample(ring(1), 1998), -1998.0);

  // The consumer takes five: the ring takes element 1999, wraps and fills up to readindex - 1.
  ring(0).readindex = 5;
  period(10);
  EXPECT_EQ(Sample(ring(0), 1999), 5000.0);
  EXPECT_EQ(ring(0).writeindex, 4);
  EXPECT_EQ(Sample(ring(0), 3), 5000.0);
  EXPECT_EQ(ring(1).writeindex, 1999) << "ring 1 is still full";
}

TEST_F(Rings, TypeCodesOfTheRing) {
  mem->scopereadFlag = 1;
  period();  // lookup, first sample
  ring(0).typeflag = 0;  // no sample, no advance
  period(3);
  EXPECT_EQ(ring(0).writeindex, 1);
  ring(0).typeflag = 77;  // unknown: no sample, advance
  ring(0).data.tmpi_data[1] = 0x1234;
  period();
  EXPECT_EQ(ring(0).writeindex, 2);
  EXPECT_EQ(ring(0).data.tmpi_data[1], 0x1234);
  ring(0).typeflag = 8;  // the low four bytes of the double, as a float
  hal.at<capture::HalPinHead>(x_pin).dummysig.u = 0;
  float f = 1.5f;
  std::memcpy(&hal.at<capture::HalPinHead>(x_pin).dummysig, &f, sizeof f);
  period();
  EXPECT_EQ(Sample(ring(0), 2), 1.5);
}

// Indices a consumer may leave behind: a readindex outside the ring drops the sample, a writeindex
// outside it becomes readindex (an empty ring); no element outside the ring is ever written.
TEST_F(Rings, BrokenIndicesNeverAddressAnElementOutsideTheRing) {
  mem->scopereadFlag = 1;
  period();
  struct Case {
    int32_t read, write;
    int32_t write_after;
    int written;  // element written, -1 none
  };
  const Case cases[] = {
      {2000, 1, 1, -1},  {-1, 1, 1, -1},    {0x7FFFFFFF, 0, 0, -1},
      {7, 2000, 8, 7},   {7, -5, 8, 7},     {0, 123456, 1, 0},
      {1999, -1, 0, 1999},
  };
  for (const Case& c : cases) {
    const SEGMOD_MOMERY before = *mem;
    ring(0).readindex = c.read;
    ring(0).writeindex = c.write;
    ring(0).data.tmpd_data[c.written < 0 ? 0 : c.written] = -1.0;
    move(42.0, 0.0);
    period();
    EXPECT_EQ(ring(0).writeindex, c.write_after) << c.read << "/" << c.write;
    if (c.written >= 0) {
      EXPECT_EQ(Sample(ring(0), c.written), 42.0) << c.read << "/" << c.write;
    }
    // Ring 1 lies right after ring 0: it is never touched through ring 0's indices.
    EXPECT_EQ(ring(1).hal_datatype, before.scopecom[1].hal_datatype);
    EXPECT_EQ(mem->scopereadFlag, 1);
  }
}

}  // namespace
