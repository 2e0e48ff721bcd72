// The real pinprobe component: its start and stop, and the rings of segment 600 filled from the
// motion controller's coarse feedback pins (here the stand-in axisfbsim) while the consumer's flag
// is set.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "capture/pinprobe/pinprobe_shm.h"
#include "capture/pinprobe/tests/support/start_check.h"
#include "capture/tests/support/hal_user.h"
#include "hal_harness.h"

using capture_test::Contains;
using capture_test::HalUser;
using capture_test::segment_exists;
using capture_test::UlapiSegment;
using capture_test::WaitFor;
using halharness::HalSession;

namespace {

using Ring = volatile pinprobe::SCOPEMEMORY;
using Memory = volatile pinprobe::SEGMOD_MOMERY;

// The consumer's side: the samples from readindex up to writeindex, taken out of the ring.
std::vector<double> Drain(Ring& r) {
  std::vector<double> out;
  int32_t read = r.readindex;
  const int32_t write = r.writeindex;
  // writeindex was read before the fence and the elements are read after it, so each element below
  // that index is seen as the producer wrote it.
  __atomic_thread_fence(__ATOMIC_ACQUIRE);
  while (read != write) {
    const double v = r.data.tmpd_data[read];
    out.push_back(v);
    read = (read + 1) % pinprobe::PINPROBE_RING_SAMPLES;
  }
  // Moved only after the copies: the producer may reuse an element as soon as readindex has passed
  // it.
  r.readindex = read;
  return out;
}

// Members are destroyed in reverse order, so the segment is let go before the HAL session ends.
struct PinprobeModule : ::testing::Test {
  HalSession hal;
  std::unique_ptr<UlapiSegment> seg;

  // `axes` is the number of axes axisfbsim simulates: with "1" there is no axis.1 pin and ring 1
  // has nothing to sample. `args` goes to pinprobe as module parameters.
  void load(const std::string& axes, const std::string& args = "") {
    hal.must("loadrt msg_level");
    hal.must("loadrt axisfbsim count=" + axes);
    hal.must("loadrt pinprobe " + args);
    seg.reset(new UlapiSegment(pinprobe::PINPROBE_SHMEM_KEY, pinprobe::PINPROBE_SHMEM_BYTES));
    ASSERT_NE(seg->get(), nullptr);
    // The module exports the function and creates the thread but does not join them, so without
    // addf no period would ever sample.
    hal.must("addf pinprobe_func pinprobe-thread");
    hal.must("start");
  }
  Memory& mem() { return *seg->as<Memory>(); }
  Ring& ring(int r) { return mem().scopecom[r]; }
};

TEST_F(PinprobeModule, StartZeroesTheRingsAndStopReleasesTheSegment) {
  hal.must("loadrt msg_level");
  hal.must("loadrt threads name1=keep-alive period1=1000000");
  {
    UlapiSegment early(pinprobe::PINPROBE_SHMEM_KEY, pinprobe::PINPROBE_SHMEM_BYTES);
    ASSERT_NE(early.get(), nullptr);
    // The segment is created here first and filled with a pattern, so the check can tell the
    // fields the start zeroes from those it leaves alone. The inner scope ends this attachment
    // before the test expects the segment to be gone.
    std::memset(early.get(), 0x5A, pinprobe::PINPROBE_SHMEM_BYTES);
    hal.must("loadrt pinprobe");
    ExpectStartOverPattern(*early.as<pinprobe::SEGMOD_MOMERY>());
  }
  EXPECT_NE(hal.halcmd("show funct pinprobe_func").output.find("pinprobe_func"), std::string::npos);
  EXPECT_NE(hal.halcmd("show thread pinprobe-thread").output.find("1000000"), std::string::npos);
  const std::string log = hal.log();
  for (const char* text : {"pinprobe: init_module() starting...\n", "pinprobe: init_comm_buffers() starting...\n",
                           "pinprobe: init_threads() starting...\n", "pinprobe: init_threads() complete\n",
                           "pinprobe: init_module() complete\n"})
    EXPECT_TRUE(Contains(log, text)) << text << log;

  hal.must("unload pinprobe");
  EXPECT_FALSE(segment_exists(pinprobe::PINPROBE_SHMEM_KEY));
  EXPECT_TRUE(Contains(hal.log(), "pinprobe: cleanup_module() started.\n"));
  EXPECT_TRUE(Contains(hal.log(), "pinprobe: cleanup_module() finished.\n"));
  // The thread outlives the module: a reload at another period is refused, one at its period takes it over.
  EXPECT_NE(hal.halcmd("loadrt pinprobe get_period_nsec=500000").status, 0);
  EXPECT_TRUE(Contains(hal.log(),
                       "pinprobe: pinprobe-thread left by an earlier load runs at 1000000 nsec, not the 500000 nsec asked for\n"));
  // The refused load passed its export before it failed at the thread, so this shows that Fail
  // took the function away again.
  EXPECT_EQ(hal.halcmd("show funct pinprobe_func").output.find("pinprobe_func"), std::string::npos);
  hal.must("loadrt pinprobe");
  EXPECT_TRUE(Contains(hal.log(), "pinprobe: pinprobe-thread exists already, taken over\n"));

  // A segment under the key that is too small: the start fails and leaves no component.
  hal.must("unload pinprobe");
  // The module asks for 32,044 bytes under a key that already has 64, so init_comm_buffers fails
  // before anything is exported.
  UlapiSegment small(pinprobe::PINPROBE_SHMEM_KEY, 64);
  EXPECT_NE(hal.halcmd("loadrt pinprobe").status, 0);
  EXPECT_TRUE(Contains(hal.log(), "pinprobe ERROR: init_comm_buffers(size=32044) failed\n"));
  EXPECT_EQ(hal.halcmd("show funct pinprobe_func").output.find("pinprobe_func"), std::string::npos);
}

TEST_F(PinprobeModule, NothingWhileTheFlagIsOffThenBothPinsEveryPeriod) {
  load("2");
  hal.must("setp axis.0.coarse-pos-fb 1.5");
  hal.must("setp axis.1.coarse-pos-fb -2.5");
  // About 50 periods at the default 1 ms, enough for samples to show up if the flag were ignored.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ring(0).readflag, 0) << "the pins exist but are not looked up";
  EXPECT_EQ(ring(0).haloffset, 0u);
  EXPECT_EQ(ring(0).writeindex, 0);

  mem().scopereadFlag = 1;
  ASSERT_TRUE(WaitFor([&] { return ring(0).writeindex >= 5 && ring(1).writeindex >= 5; }));
  // Looks the pins up on its own, so haloffset is compared with an offset the module did not
  // supply.
  HalUser user;
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(ring(r).readflag, 1);
    EXPECT_EQ(ring(r).typeflag, 9);
    EXPECT_EQ(ring(r).haloffset, user.pin("axis." + std::to_string(r) + ".coarse-pos-fb"));
  }
  // Both pins were set before the flag, so no sample can hold an older value.
  for (double v : Drain(ring(0))) EXPECT_EQ(v, 1.5);
  for (double v : Drain(ring(1))) EXPECT_EQ(v, -2.5);

  // Linked pins sample their signals.
  hal.must("net cap-x axis.0.coarse-pos-fb");
  hal.must("sets cap-x 12.25");
  // The first drain may still hold samples of 1.5 from before the link, so only the newest value
  // counts, and draining repeats until it is 12.25.
  EXPECT_TRUE(WaitFor([&] {
    const std::vector<double> v = Drain(ring(0));
    return !v.empty() && v.back() == 12.25;
  }));

  // Sampling off: the rings stand still.
  mem().scopereadFlag = 0;
  // Lets a period that had already passed the flag check finish before writeindex is noted.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int32_t w = ring(1).writeindex;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ring(1).writeindex, w);
}

TEST_F(PinprobeModule, AMissingPinLeavesItsRingOffAndTheOtherSamples) {
  load("1");
  mem().scopereadFlag = 1;
  ASSERT_TRUE(WaitFor([&] { return ring(0).writeindex >= 5; }));
  EXPECT_EQ(ring(1).readflag, 0);
  EXPECT_EQ(ring(1).writeindex, 0);
}

TEST_F(PinprobeModule, AFullRingDropsThenWrapsOnceTheConsumerReads) {
  // At 250000 nsec the 1,999 samples take about half a second instead of two.
  load("2", "get_period_nsec=250000");
  mem().scopereadFlag = 1;
  // Waiting for an exact value works because the index stops there: the next one would be 0, which
  // equals readindex.
  ASSERT_TRUE(WaitFor([&] { return ring(0).writeindex == 1999; }, 10000));
  EXPECT_EQ(ring(0).readindex, 0);
  hal.must("setp axis.0.coarse-pos-fb 9.0");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ring(0).writeindex, 1999);
  EXPECT_NE(ring(0).data.tmpd_data[1998], 9.0) << "dropped while full";

  // Five elements become free: 1999, 0, 1, 2 and 3. writeindex then rests at 4, because its next
  // value would be 5, the readindex. Elements 1999 and 3 are the first and last of the five.
  ring(0).readindex = 5;
  ASSERT_TRUE(WaitFor([&] { return ring(0).writeindex == 4; }));
  EXPECT_EQ(ring(0).data.tmpd_data[1999], 9.0);
  EXPECT_EQ(ring(0).data.tmpd_data[3], 9.0);
}

// Indices a consumer left broken never address an element outside the ring.
TEST_F(PinprobeModule, BrokenIndicesAreNotFollowed) {
  load("2");
  mem().scopereadFlag = 1;
  ASSERT_TRUE(WaitFor([&] { return ring(0).writeindex >= 2; }));
  ring(0).readindex = 5000;  // the sample is dropped
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const int32_t w = ring(0).writeindex;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(ring(0).writeindex, w);
  // Ring 1 starts right behind element 1999 of ring 0 and this is its first field, so a write just
  // past ring 0 would show here.
  EXPECT_EQ(ring(1).hal_datatype, 0);
  ring(0).readindex = 100;
  ring(0).writeindex = -40;  // reset to readindex, then sampling goes on from there
  // -40 becomes 100, the next sample goes to element 100 and writeindex to 101, so a value above
  // 100 shows both the reset and the sampling after it.
  ASSERT_TRUE(WaitFor([&] { return ring(0).writeindex > 100 && ring(0).writeindex < 200; }));
}

// The lookup runs under the HAL mutex, and waits while someone else holds it.
TEST_F(PinprobeModule, TheLookupWaitsForTheHalMutex) {
  load("2");
  HalUser user;
  // Held by the test, the mutex makes FindProbePins return false in each period, and unitHandler
  // then returns before it samples any ring.
  ASSERT_EQ(rtapi_mutex_try(&user.head()->mutex), 0);
  mem().scopereadFlag = 1;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Copied while the mutex is held and checked after it is given back, so the checks themselves do
  // not hold up the HAL.
  const int16_t flag_while_held = ring(0).readflag;
  const int32_t write_while_held = ring(0).writeindex;
  rtapi_mutex_give(&user.head()->mutex);
  EXPECT_EQ(flag_while_held, 0);
  EXPECT_EQ(write_while_held, 0);
  // The flag is not set again: the module repeats the lookup by itself, and the period that
  // succeeds also takes the first sample.
  EXPECT_TRUE(WaitFor([&] { return ring(0).readflag == 1 && ring(0).writeindex > 0; }));
}

}  // namespace
