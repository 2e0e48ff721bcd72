// The real segmod component: its start and stop, and the capture channels a reader configures in
// segment 490, sampled under the HAL thread from pins, signals, parameters and the PLC segment.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "capture/segmod/segmod_shm.h"
#include "capture/segmod/tests/support/start_check.h"
#include "capture/tests/support/hal_user.h"
#include "hal_harness.h"
#include "plc/runtime/plc_segment.h"

using capture_test::Contains;
using capture_test::HalUser;
using capture_test::segment_exists;
using capture_test::UlapiSegment;
using capture_test::WaitFor;
using halharness::HalSession;
using segmod::SEGMOD_MOMERY;

namespace {

// Samples are compared as raw 64-bit patterns, so an expected double is turned into its bits
// first.
int64_t Bits(double d) {
  int64_t i;
  std::memcpy(&i, &d, sizeof i);
  return i;
}

// Volatile, because the component changes the record while the test polls it; each access must
// read memory again.
volatile segmod::SCOPEMEMORY& Channel(const UlapiSegment& seg, int g, int c) {
  return seg.as<volatile SEGMOD_MOMERY>()->scopecom[g][c];
}

// The reader's order: source and type first, then the channel on.
void HalSource(volatile segmod::SCOPEMEMORY& ch, int kind, uint32_t offset, int type) {
  // The sampler loads readflag with acquire, so the fence before the last store makes it see the
  // complete source once the channel is on. Turning it on first could sample a half-configured
  // channel.
  ch.isplcoffset = 0;
  ch.hal_datatype = static_cast<int16_t>(kind);
  ch.haloffset = offset;
  ch.typeflag = static_cast<int16_t>(type);
  __atomic_thread_fence(__ATOMIC_RELEASE);
  ch.readflag = 0;
}

// Turns the channel on with 1 where HalSource uses 0: only -1 means off, so both values are
// covered.
void PlcSource(volatile segmod::SCOPEMEMORY& ch, uint32_t offset, int type) {
  ch.isplcoffset = 1;
  ch.plcid = 0;
  ch.offset = offset;
  ch.typeflag = static_cast<int16_t>(type);
  __atomic_thread_fence(__ATOMIC_RELEASE);
  ch.readflag = 1;
}

// The latest sample of half h, read as the reader does: the index, then its element.
int64_t Latest(volatile segmod::SCOPEMEMORY& ch, int h) {
  // Half 1 with index 5 is element 1005. The fence keeps the element from being read before the
  // index that announces it.
  const int32_t i = h == 0 ? ch.nowchangeindex : ch.nowchangeindex_1;
  __atomic_thread_fence(__ATOMIC_ACQUIRE);
  return ch.data.tmpi_data[1000 * h + i];
}

// Start and stop are checked from outside, through segments, HAL names and log texts, and then a
// second load shows that the component can come back.
TEST(SegmodModule, StartSetsChannelsIdleAndStopReleasesBothSegments) {
  HalSession hal;
  hal.must("loadrt msg_level");
  hal.must("loadrt threads name1=keep-alive period1=1000000");
  {
    // Created before the load, so the component attaches to a segment full of the pattern and the
    // check can tell fields the start sets from fields it leaves. The block ends the test's own
    // attachment; otherwise segment 490 would still exist after the unload.
    UlapiSegment early(segmod::SEGMOD_SHMEM_KEY, segmod::SEGMOD_SHMEM_BYTES);
    ASSERT_NE(early.get(), nullptr);
    std::memset(early.get(), 0x5A, segmod::SEGMOD_SHMEM_BYTES);
    hal.must("loadrt segmod");
    ExpectIdleOverPattern(*early.as<SEGMOD_MOMERY>());
  }
  EXPECT_TRUE(hal.exists("unit-pinfolder"));
  EXPECT_NE(hal.halcmd("show funct unit_func").output.find("unit_func"), std::string::npos);
  const std::string thread = hal.halcmd("show thread unit-thread").output;
  EXPECT_NE(thread.find("1000000"), std::string::npos) << thread;
  EXPECT_TRUE(segment_exists(segmod::SEGMOD_SHMEM_KEY));
  EXPECT_TRUE(segment_exists(PLC_SHMEM_KEY)) << "loaded before the PLC, segmod creates its segment";
  const std::string log = hal.log();
  for (const char* text : {"unit: init_module() starting...\n", "plc: init_comm_buffers() starting...\n",
                           "unit: init_threads() starting...\n", "unit: init_threads() complete\n",
                           "unit: init_module() complete\n"})
    EXPECT_TRUE(Contains(log, text)) << text << log;

  hal.must("unload segmod");
  EXPECT_FALSE(segment_exists(segmod::SEGMOD_SHMEM_KEY));
  EXPECT_FALSE(segment_exists(PLC_SHMEM_KEY));
  EXPECT_TRUE(Contains(hal.log(), "unit: cleanup_module() started.\n"));
  EXPECT_TRUE(Contains(hal.log(), "unit: cleanup_module() finished.\n"));

  // The thread outlives the component: a new load takes it over.
  hal.must("loadrt segmod");
  EXPECT_TRUE(Contains(hal.log(), "unit: unit-thread exists already, taken over\n"));
  EXPECT_TRUE(hal.exists("unit-pinfolder"));
}

// Each block makes the start fail at a different step by holding a segment that is too small under
// the key the component asks for.
TEST(SegmodModule, AStartThatFailsLeavesNothingBehind) {
  HalSession hal;
  hal.must("loadrt threads name1=keep-alive period1=1000000");
  {
    UlapiSegment small(segmod::SEGMOD_SHMEM_KEY, 100);  // a segment under the key, too small
    ASSERT_NE(small.get(), nullptr);
    EXPECT_NE(hal.halcmd("loadrt segmod").status, 0);
    EXPECT_TRUE(Contains(hal.log(), "unit ERROR: init_comm_buffers(size=320648) failed\n")) << hal.log();
    EXPECT_FALSE(hal.exists("unit-pinfolder"));
  }
  {
    // Here segment 490 is already attached when the PLC attach fails, so this failure also has to
    // release it.
    UlapiSegment small(PLC_SHMEM_KEY, 1000);
    ASSERT_NE(small.get(), nullptr);
    EXPECT_NE(hal.halcmd("loadrt segmod").status, 0);
    EXPECT_TRUE(Contains(hal.log(), "unit ERROR: connect main plc memory failed\n")) << hal.log();
    EXPECT_FALSE(hal.exists("unit-pinfolder"));
    EXPECT_FALSE(segment_exists(segmod::SEGMOD_SHMEM_KEY)) << "segment 490 released";
  }
  // With the small segments gone the same load succeeds, so the failed starts left no component or
  // pin name in the way.
  hal.must("loadrt segmod");
  EXPECT_TRUE(hal.exists("unit-pinfolder"));
}

// All channels are configured before the thread starts, so element 0 of each one holds its very
// first sample and can be compared exactly.
TEST(SegmodModule, SamplesPinsSignalsParametersAndPlcVariables) {
  HalSession hal;
  hal.must("loadrt cia402sim count=1");
  hal.must("loadrt segmod");
  hal.must("newsig cap-sig float");
  hal.must("sets cap-sig -1.25");
  // All 32 bits set: read with type 6 the pin gives -1, with type 2 it gives 4294967295.
  hal.must("setp cia402sim.0.control 4294967295");
  hal.must("setp cia402sim.0.pos-cmd 2.5");
  hal.must("setp cia402sim.0.fault 1");
  hal.must("setp cia402sim.update.tmax 77");
  HalUser user;
  UlapiSegment unit(segmod::SEGMOD_SHMEM_KEY, segmod::SEGMOD_SHMEM_BYTES);
  UlapiSegment plc(PLC_SHMEM_KEY, PLC_SEGMENT_BYTES);
  ASSERT_TRUE(unit.get() != nullptr && plc.get() != nullptr);
  const float real = 0.75f;
  // An odd byte offset: the value is unaligned, so it is written with memcpy, as the sampler reads
  // it.
  std::memcpy(plc.as<uint8_t>() + 3000001, &real, sizeof real);

  // One channel to set up: its group and number, the function that configures it, and the 8-byte
  // element expected, as an integer.
  struct Case {
    const char* what;
    int g, c;
    std::function<void(volatile segmod::SCOPEMEMORY&)> configure;
    int64_t expected;
  };
  const uint32_t control = user.pin("cia402sim.0.control");
  const uint32_t pos = user.pin("cia402sim.0.pos-cmd");
  const Case cases[] = {
      {"u32 pin, all bits, signed 32", 0, 0, [&](volatile segmod::SCOPEMEMORY& ch) { HalSource(ch, 0, control, 6); }, -1},
      {"u32 pin, all bits, unsigned 32", 0, 1, [&](volatile segmod::SCOPEMEMORY& ch) { HalSource(ch, 0, control, 2); }, 4294967295},
      {"float pin", 0, 2, [&](volatile segmod::SCOPEMEMORY& ch) { HalSource(ch, 0, pos, 9); }, Bits(2.5)},
      {"bit pin", 0, 3, [&](volatile segmod::SCOPEMEMORY& ch) { HalSource(ch, 0, user.pin("cia402sim.0.fault"), 0); }, 1},
      {"signal", 1, 0, [&](volatile segmod::SCOPEMEMORY& ch) { HalSource(ch, 1, user.signal("cap-sig"), 9); }, Bits(-1.25)},
      {"parameter", 1, 1, [&](volatile segmod::SCOPEMEMORY& ch) { HalSource(ch, 2, user.param("cia402sim.update.tmax"), 6); }, 77},
      {"PLC REAL", 1, 2, [&](volatile segmod::SCOPEMEMORY& ch) { PlcSource(ch, 3000001, 8); }, Bits(0.75)},
  };
  for (const Case& c : cases) c.configure(Channel(unit, c.g, c.c));
  // Channels that cannot be served, before and between the good ones.
  volatile segmod::SCOPEMEMORY& bad_kind = Channel(unit, 0, 4);
  volatile segmod::SCOPEMEMORY& wild = Channel(unit, 0, 5);
  // Kind 3 is none of pin, signal and parameter.
  HalSource(bad_kind, 3, pos, 9);
  // An offset close to the 32-bit limit, which names no pin record inside HAL memory.
  HalSource(wild, 0, 0xFFFFFFF0u, 9);
  volatile segmod::SCOPEMEMORY& unknown_type = Channel(unit, 1, 9);
  // A marker that must survive: type 10 is the first code outside the table, so the index advances
  // but no element is stored.
  unknown_type.data.tmpi_data[0] = 0x1234;
  HalSource(unknown_type, 0, pos, 10);

  hal.must("addf unit_func unit-thread");
  hal.must("start");
  // Group 1, channel 9 is the last one visited in a period. Once its index is 3, every other
  // channel has had at least three full periods.
  ASSERT_TRUE(WaitFor([&] { return unknown_type.nowchangeindex >= 3; }));
  for (const Case& c : cases) {
    EXPECT_EQ(Channel(unit, c.g, c.c).data.tmpi_data[0], c.expected) << c.what;
    EXPECT_EQ(Channel(unit, c.g, c.c).readalreadyflag, 0) << c.what;
  }
  EXPECT_EQ(unknown_type.data.tmpi_data[0], 0x1234);
  // Still the idle value: a channel without a readable source is skipped before readalreadyflag is
  // written.
  EXPECT_EQ(bad_kind.readalreadyflag, -1);
  EXPECT_EQ(wild.readalreadyflag, -1);

  // The same pin once linked shows its signal; a PLC variable's new value arrives.
  hal.must("net cap-pos cia402sim.0.pos-cmd");
  hal.must("sets cap-pos 7.5");
  const float real2 = -3.0f;
  // The PLC value is a 4-byte float, but the sample is a double; -3.0 is exact in both, so the bit
  // patterns can be compared.
  std::memcpy(plc.as<uint8_t>() + 3000001, &real2, sizeof real2);
  // Polled, since the new value arrives with a later period. Should the half fill up meanwhile,
  // the last element keeps taking new samples and Latest still returns the newest.
  EXPECT_TRUE(WaitFor([&] { return Latest(Channel(unit, 0, 2), 0) == Bits(7.5); }));
  EXPECT_TRUE(WaitFor([&] { return Latest(Channel(unit, 1, 2), 0) == Bits(-3.0); }));
  EXPECT_TRUE(WaitFor([&] { return Latest(Channel(unit, 1, 0), 0) == Bits(-1.25); }));
}

// Follows one channel through filling half 1, staying at its last element, the flip to half 0 and
// being switched off.
TEST(SegmodModule, HalvesOfTheDoubleBuffer) {
  HalSession hal;
  hal.must("loadrt cia402sim count=1");
  // At 250 microseconds a half fills in about a quarter of a second, which keeps the wait for
  // index 999 short.
  hal.must("loadrt segmod unit_period_nsec=250000");
  hal.must("setp cia402sim.0.pos-cmd 1.0");
  HalUser user;
  UlapiSegment unit(segmod::SEGMOD_SHMEM_KEY, segmod::SEGMOD_SHMEM_BYTES);
  ASSERT_NE(unit.get(), nullptr);
  volatile SEGMOD_MOMERY* mem = unit.as<volatile SEGMOD_MOMERY>();
  volatile segmod::SCOPEMEMORY& ch = mem->scopecom[1][4];
  // Group 1 has its own selector, scopereadFlag[1]; it is set before the channel goes on, so that
  // no sample lands in half 0.
  mem->scopereadFlag[1] = 1;
  ch.nowchangeindex = 0;
  HalSource(ch, 0, user.pin("cia402sim.0.pos-cmd"), 9);
  hal.must("addf unit_func unit-thread");
  hal.must("start");

  // Configured while the selector is 1: half 1 from element 1000.
  ASSERT_TRUE(WaitFor([&] { return ch.readalreadyflag == 1; }));
  EXPECT_EQ(ch.data.tmpi_data[1000], Bits(1.0));
  // Half 0 has not been touched, so its index keeps the 0 set above.
  EXPECT_EQ(ch.nowchangeindex, 0);
  // Full after 1,000 samples: element 1999 takes every new one.
  ASSERT_TRUE(WaitFor([&] { return ch.nowchangeindex_1 == 999; }));
  hal.must("setp cia402sim.0.pos-cmd 2.0");
  EXPECT_TRUE(WaitFor([&] { return ch.data.tmpi_data[1999] == Bits(2.0); }));
  EXPECT_EQ(ch.nowchangeindex_1, 999);
  // Element 1998 was written once, before the pin changed, so only the last element follows the
  // new value.
  EXPECT_EQ(ch.data.tmpi_data[1998], Bits(1.0));
  // The reader flips to half 0: it restarts at element 0, half 1 stays for the reader.
  mem->scopereadFlag[1] = 0;
  ASSERT_TRUE(WaitFor([&] { return ch.readalreadyflag == 0; }));
  EXPECT_EQ(ch.data.tmpi_data[0], Bits(2.0));
  // Refilling half 0 takes about 250 ms, so an index below 999 shortly after the flip shows that
  // it started over.
  EXPECT_LT(ch.nowchangeindex, 999);
  EXPECT_EQ(ch.nowchangeindex_1, 999);
  // Off: indices and data stay as they are.
  ch.readflag = -1;
  // A period that had already passed the readflag check may still store one sample; the pause lets
  // it finish before the index is noted.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int32_t index = ch.nowchangeindex;
  // About 200 periods, in which a channel still on would have moved its index.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ch.nowchangeindex, index);
}

}  // namespace
