// The user-defined I/O in the running PLC module, as the operator sees it: the test plays the task
// controller (M codes through segment 105) and the panel (the function table by its place), sets
// input pins and reads output pins, the PLC running one task cycle per step.
#include <gtest/gtest.h>

#include <string>

#include "hal_harness.h"
#include "sim_machine.h"
#include "plc_access.h"

using halharness::HalSession;
using plcaccess::PlcSegment;
using plcaccess::TaskController;

namespace {

constexpr uint32_t kFunctionEntry5 = 2978860;  // entry 5 of the user outputs' function table

class Machine {
 public:
  Machine() {
    hal.must("loadrt motcore");
    hal.must("loadrt plc_Q7MVersion2_0");
    halharness::add_plc_tasks(hal);
    hal.must("start");
    hal.must("setp pin_0.__IX0_38 1");  // the emergency-stop chain closed
    if (plc.get() != nullptr && tc.attached()) {
      plc.step_mode();
      ready = true;
    }
  }
  void step() {
    plc.step();
    ++steps;
  }
  // Steps until the posted request is complete; the steps it took, or -1 beyond `limit`.
  int complete(int limit = 10) {
    for (int i = 1; i <= limit; ++i) {
      step();
      if (tc.done()) return i;
    }
    return -1;
  }

  HalSession hal;
  PlcSegment plc;
  TaskController tc;
  bool ready = false;
  int steps = 0;
};

TEST(UserIo, UserOutputsAndTheirFunctionsSwitchAsThePartProgramAsks) {
  Machine m;
  ASSERT_TRUE(m.ready);
  m.plc.write<double>(kFunctionEntry5, 24.0);  // the panel: output 5 is the red lamp request

  m.tc.request(304, 1, 0, 0, 0, 5, 1);  // H1 P5 Q1 I0
  EXPECT_GT(m.complete(), 0);
  m.step();  // the signal tower runs in task 2
  EXPECT_TRUE(m.hal.get_bit("pin_0.__QX0_28")) << "red lamp";
  EXPECT_FALSE(m.hal.get_bit("pin_0.__QX99_0604"));

  m.tc.request(304, 1, 0, 0, 0, 6, 1);
  EXPECT_GT(m.complete(), 0);
  EXPECT_TRUE(m.hal.get_bit("pin_0.__QX99_0605"));

  m.tc.request(304, 1, 0, 0, 0, 100, 0);
  EXPECT_GT(m.complete(), 0);
  m.step();
  EXPECT_FALSE(m.hal.get_bit("pin_0.__QX99_0605"));
  EXPECT_FALSE(m.hal.get_bit("pin_0.__QX0_28"));
}

TEST(UserIo, AnOutputClosedByItsFeedbackInputCompletesItsRequest) {
  Machine m;
  ASSERT_TRUE(m.ready);
  m.tc.request(134, 0, 0, 0, 0, 1);
  EXPECT_EQ(m.complete(20), -1);
  EXPECT_TRUE(m.hal.get_bit("pin_0.__QX1_203"));
  m.hal.must("setp pin_0.__IX2_203 1");
  EXPECT_GT(m.complete(), 0);
  EXPECT_FALSE(m.hal.get_bit("pin_0.__QX1_203"));
}

TEST(UserIo, AnInputWaitAndTheBoardMirror) {
  Machine m;
  ASSERT_TRUE(m.ready);
  m.tc.request(302, 1, 1, 0, 1, 3, 500);  // H1 I1 J0 K1 P3 Q500
  m.step();
  const uint32_t entry = plcaccess::offset_of("M") + sizeof(int16_t) * 202;
  ASSERT_EQ(m.plc.read<int16_t>(entry), 1) << "the step that saw the request";
  int after = 0;
  while (m.plc.read<int16_t>(entry) != 0 && after < 600) {
    m.step();
    ++after;
  }
  EXPECT_EQ(after, 500) << "acknowledged in the first step 500 ms of PLC time after the request's";
  EXPECT_GT(m.complete(), 0);

  m.hal.must("setp pin_0.__IX99_0272 1");
  m.step();
  EXPECT_EQ(m.hal.get_float("pin_0.__QL99_0271"), 1.0);
  EXPECT_EQ(m.hal.get_float("pin_0.__QL99_0270"), 0.0);
}

}  // namespace
