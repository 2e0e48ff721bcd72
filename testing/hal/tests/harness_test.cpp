/*
 * Runs HalSession against a live HAL with the harness_probe component. The cases cover a full load
 * and run, a command that fails, a realtime restart within a session, and a second session beside
 * a first. Where teardown is checked, the session has already been destroyed, by its scope ending
 * or by an exception, before the test looks for a running HAL or leftover shared memory.
 */
#include "hal_harness.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <thread>

using halharness::HalSession;

namespace {

// Size 0 and no flags make shmget a pure lookup, so the check can't create the segment it looks
// for.
bool hal_memory_present() { return shmget(0x48414c32, 0, 0) >= 0; }

TEST(HalHarness, LoadsAModuleRunsItsFunctionAndTearsDown) {
  {
    HalSession hal;
    hal.must("loadrt harness_probe");
    EXPECT_TRUE(hal.exists("harness-probe.in"));
    EXPECT_TRUE(hal.exists("harness-probe.out"));
    EXPECT_FALSE(hal.exists("harness-probe.nothing"));
    // Three pins of our own, and the run-time pin the HAL adds for the exported function.
    EXPECT_EQ(hal.count_pins("harness-probe."), 4);

    hal.must("loadrt threads name1=probe-thread period1=1000000");
    hal.must("addf harness-probe.update probe-thread");
    hal.must("setp harness-probe.in 1.5");
    hal.must("start");
    // Waits for five calls, at most 200 x 10 ms = 2 s, so that out has been computed from the new
    // input before it is read.
    for (int i = 0; i < 200 && hal.get_int("harness-probe.calls") < 5; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(hal.get_int("harness-probe.calls"), 5);
    EXPECT_DOUBLE_EQ(hal.get_float("harness-probe.out"), 3.0);
  }
  EXPECT_FALSE(halharness::hal_running());
  EXPECT_FALSE(hal_memory_present());
}

TEST(HalHarness, TearsDownAfterAFailingStep) {
  bool failed = false;
  try {
    HalSession hal;
    hal.must("loadrt harness_probe");
    // The throw unwinds the try block, so hal is destroyed before the handler runs.
    hal.must("loadrt no_such_component_anywhere");
  } catch (const std::runtime_error&) {
    failed = true;
  }
  EXPECT_TRUE(failed);
  EXPECT_FALSE(halharness::hal_running());
  EXPECT_FALSE(hal_memory_present());

  // The machine is usable again straight away.
  HalSession again;
  again.must("loadrt harness_probe");
  EXPECT_TRUE(again.exists("harness-probe.out"));
}

TEST(HalHarness, KeepsWorkingWhenRealtimeRestartsWithinASession) {
  {
    HalSession hal;
    hal.must("loadrt harness_probe");
    // Unloading the last component ends realtime; the next load starts it again.
    hal.must("unload harness_probe");
    hal.must("loadrt harness_probe");
    EXPECT_TRUE(hal.exists("harness-probe.out"));
  }
  EXPECT_FALSE(halharness::hal_running());
  EXPECT_FALSE(hal_memory_present());
}

TEST(HalHarness, RefusesToStartBesideARunningHal) {
  HalSession first;
  EXPECT_THROW(HalSession second, std::runtime_error);
  EXPECT_TRUE(halharness::hal_running());
}

}  // namespace
