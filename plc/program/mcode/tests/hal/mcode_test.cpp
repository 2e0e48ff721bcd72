// A part program's M codes served by the running PLC module: the test plays the task controller,
// posting each request into segment 105 and waiting until the PLC has completed it, while the PLC
// runs one task cycle per single step, so pulse lengths are counted in cycles.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "hal_harness.h"
#include "task_controller.h"
#include "ulapi_segment.h"

#include "plc/runtime/plc_segment.h"

using halharness::HalSession;

namespace {

constexpr const char* kThread = "pt_Q7MVersion2_0_Task1";
constexpr unsigned long kSingleflag = offsetof(PLCANDPIN_MOMERY, singleflag);
constexpr unsigned long kTimeflag = offsetof(PLCANDPIN_MOMERY, timeflag);
// A located input whose pin the test holds at 1; the test zeroes its variable before each step, and
// the input copy at the start of the step's task-1 cycle writes it back (G_NIMOTIONTYPE, %IW0.0).
constexpr unsigned long kStepMarker = PLC_PINMOMERY_OFFSET + offsetof(PINMOMERY, ____IW0_0);
constexpr unsigned long kEnable = PLC_M_OFFSET;       // M.ENABLE, INT per entry
constexpr unsigned long kPlcReset = 3245028;          // G_BPLCRESET, set by the panel

using Words = TaskControllerStandIn::Words;

class PartProgram {
 public:
  PartProgram() {
    hal_.must("loadrt motcore");
    hal_.must("loadrt plc_Q7MVersion2_0");
    for (const char* f : {"pf_Q7MVersion2_0_Task1", "pf_Q7MVersion2_0_Task3", "pf_Q7MVersion2_0_Task2"})
      hal_.must(std::string("addf ") + f + " " + kThread);
    hal_.must("setp pin_0.__IW0_0 1");
    hal_.must("start");
    if (plc_.get() == nullptr || !task_.attached()) return;
    plc_.write<int32_t>(kTimeflag, 0);
    plc_.write<int32_t>(kSingleflag, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ready_ = true;
  }
  bool ready() const { return ready_; }
  HalSession& hal() { return hal_; }
  UlapiSegment& plc() { return plc_; }

  // One task cycle of the PLC; false when it did not come.
  bool step() {
    plc_.write<int16_t>(kStepMarker, 0);
    plc_.write<int32_t>(kTimeflag, ++steps_);
    for (int i = 0; i < 20000; ++i) {
      if (plc_.read<int16_t>(kStepMarker) == 1) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return false;
  }
  // Waits until the last step's cycle has ended, so its outputs are on the pins.
  void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }
  int steps() const { return steps_; }

  void post(int code, const Words& w = {}) { task_.post(code, w); }
  bool running() const { return task_.running(); }
  // Steps until the PLC has completed the posted request; false when it has not within `limit` steps.
  bool complete(int limit = 10) {
    for (int i = 0; i < limit; ++i) {
      if (!step()) return false;
      if (!running()) return true;
    }
    return false;
  }
  int16_t entry(int code) { return plc_.read<int16_t>(kEnable + sizeof(int16_t) * (code - 100)); }

 private:
  HalSession hal_;
  UlapiSegment plc_{PLC_SHMEM_KEY, PLC_SEGMENT_BYTES};
  TaskControllerStandIn task_;
  int steps_ = 0;
  bool ready_ = false;
};

TEST(McodeService, APartProgramRunsThroughItsFlowCodes) {
  PartProgram pp;
  ASSERT_TRUE(pp.ready());
  HalSession& hal = pp.hal();

  pp.post(102);
  ASSERT_TRUE(pp.step());
  const int start = pp.steps();  // the start pulse began in this cycle
  ASSERT_TRUE(pp.complete());
  pp.post(101, {.P = 2});
  ASSERT_TRUE(pp.complete());
  pp.post(104);
  ASSERT_TRUE(pp.complete());
  pp.post(105, {.P = 12.5});
  ASSERT_TRUE(pp.complete());
  pp.settle();
  EXPECT_TRUE(hal.get_bit("pin_0.__QX0_372"));
  while (pp.steps() < start + 999) ASSERT_TRUE(pp.step());
  pp.settle();
  EXPECT_TRUE(hal.get_bit("pin_0.__QX0_372")) << "high after cycle 1000 of the pulse";
  ASSERT_TRUE(pp.step());
  pp.settle();
  EXPECT_FALSE(hal.get_bit("pin_0.__QX0_372"));

  pp.post(103, {.P = 2});
  ASSERT_TRUE(pp.step());
  const int end = pp.steps();
  ASSERT_TRUE(pp.complete());
  while (pp.steps() < end + 999) ASSERT_TRUE(pp.step());
  pp.settle();
  EXPECT_TRUE(hal.get_bit("pin_0.__QX0_374"));
  EXPECT_FALSE(hal.get_bit("pin_0.__QX1_211")) << "G_BOCURCUTSTATE";
  ASSERT_TRUE(pp.step());
  pp.settle();
  EXPECT_FALSE(hal.get_bit("pin_0.__QX0_374"));

  EXPECT_EQ(hal.get_int("pin_0.__QW4_27"), 2) << "G_NTOOLNUM";
  EXPECT_EQ(hal.get_int("pin_0.__QW0_16"), 103) << "G_NCURMCODE";
  for (const char* counter : {"pin_0.__QL2_101", "pin_0.__QL2_102", "pin_0.__QL2_103", "pin_0.__QL2_104",
                              "pin_0.__QL2_105"})
    EXPECT_DOUBLE_EQ(hal.get_float(counter), 1.0) << counter;
  EXPECT_DOUBLE_EQ(hal.get_float("pin_0.__QL0_13"), 12.5) << "G_DNESTINGDISTANCETOGO";
}

TEST(McodeService, RequestsWaitForTheirExecutorOrForThePanelsReset) {
  PartProgram pp;
  ASSERT_TRUE(pp.ready());

  pp.post(112, {.P = 5, .Q = 10});
  EXPECT_FALSE(pp.complete(20)) << "the Z absolute move acknowledges it";
  EXPECT_EQ(pp.entry(112), 1);
  pp.plc().write<int16_t>(kEnable + sizeof(int16_t) * 12, 0);  // the move is done
  EXPECT_TRUE(pp.complete());

  pp.post(107);
  EXPECT_FALSE(pp.complete(20)) << "no handler";
  pp.plc().write<uint8_t>(kPlcReset, 1);
  EXPECT_TRUE(pp.complete());
  EXPECT_EQ(pp.plc().read<uint8_t>(kPlcReset), 0) << "the command was served";
  pp.settle();
  EXPECT_EQ(pp.hal().get_int("pin_0.__QW0_16"), 0) << "G_NCURMCODE after the reset";
}

}  // namespace
