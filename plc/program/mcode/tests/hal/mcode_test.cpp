// A part program's M codes served by the running PLC module: the test plays the task controller,
// posting each request into segment 105 and waiting until the PLC has completed it, while the PLC
// runs one task cycle per step, so pulse lengths are counted in cycles.
#include <gtest/gtest.h>

#include <string>

#include "hal_harness.h"
#include "sim_machine.h"
#include "plc_access.h"

using halharness::HalSession;
using plcaccess::PlcSegment;
using plcaccess::TaskController;

namespace {

// motcore and the PLC module with its three functions in its thread, running.
struct Machine {
  Machine() {
    hal.must("loadrt motcore");
    hal.must("loadrt plc_Q7MVersion2_0");
    halharness::add_plc_tasks(hal);
    hal.must("start");
  }
  HalSession hal;
};

// The machine with the test as its task controller, the PLC in single steps.
class PartProgram : public Machine {
 public:
  PartProgram() {
    if (plc.get() != nullptr && tc.attached()) {
      plc.step_mode();
      ready = true;
    }
  }

  void step() {
    plc.step();
    ++steps;
  }
  // Steps until the PLC has completed the posted request; false when it has not within `limit` steps.
  bool complete(int limit = 10) {
    for (int i = 0; i < limit; ++i) {
      step();
      if (tc.done()) return true;
    }
    return false;
  }
  int16_t entry(int code) { return plc.read<int16_t>(plcaccess::offset_of("M") + sizeof(int16_t) * (code - 100)); }

  PlcSegment plc;
  TaskController tc;
  bool ready = false;
  int steps = 0;
};

TEST(McodeService, APartProgramRunsThroughItsFlowCodes) {
  PartProgram pp;
  ASSERT_TRUE(pp.ready);
  HalSession& hal = pp.hal;

  pp.tc.request(102);
  pp.step();
  const int start = pp.steps;  // the start pulse began in this cycle
  ASSERT_TRUE(pp.complete());
  pp.tc.request(101, 0, 0, 0, 0, 2);
  ASSERT_TRUE(pp.complete());
  pp.tc.request(104);
  ASSERT_TRUE(pp.complete());
  pp.tc.request(105, 0, 0, 0, 0, 12.5);
  ASSERT_TRUE(pp.complete());
  EXPECT_TRUE(hal.get_bit("pin_0.__QX0_372"));
  while (pp.steps < start + 999) pp.step();
  EXPECT_TRUE(hal.get_bit("pin_0.__QX0_372")) << "high after cycle 1000 of the pulse";
  pp.step();
  EXPECT_FALSE(hal.get_bit("pin_0.__QX0_372"));

  pp.tc.request(103, 0, 0, 0, 0, 2);
  pp.step();
  const int end = pp.steps;
  ASSERT_TRUE(pp.complete());
  while (pp.steps < end + 999) pp.step();
  EXPECT_TRUE(hal.get_bit("pin_0.__QX0_374"));
  EXPECT_FALSE(hal.get_bit("pin_0.__QX1_211")) << "G_BOCURCUTSTATE";
  pp.step();
  EXPECT_FALSE(hal.get_bit("pin_0.__QX0_374"));

  EXPECT_EQ(hal.get_int("pin_0.__QW4_27"), 2) << "G_NTOOLNUM";
  EXPECT_EQ(hal.get_int("pin_0.__QW0_16"), 0) << "G_NCURMCODE: 103, cleared by the end of the program";
  for (const char* counter : {"pin_0.__QL2_101", "pin_0.__QL2_102", "pin_0.__QL2_103", "pin_0.__QL2_104",
                              "pin_0.__QL2_105"})
    EXPECT_DOUBLE_EQ(hal.get_float(counter), 1.0) << counter;
  EXPECT_DOUBLE_EQ(hal.get_float("pin_0.__QL0_13"), 12.5) << "G_DNESTINGDISTANCETOGO";
}

TEST(McodeService, RequestsWaitForTheirExecutorOrForThePanelsReset) {
  PartProgram pp;
  ASSERT_TRUE(pp.ready);

  pp.tc.request(112, 0, 0, 0, 0, 5, 10);
  EXPECT_FALSE(pp.complete(20)) << "the Z absolute move acknowledges it";
  EXPECT_EQ(pp.entry(112), 1);
  EXPECT_EQ(pp.plc.get<uint8_t>("G_BZAXISABSMOVEM"), 0) << "taken by the Z absolute move, which has no NC axis here";
  pp.plc.write<int16_t>(plcaccess::offset_of("M") + sizeof(int16_t) * 12, 0);  // the move is done
  EXPECT_TRUE(pp.complete());

  pp.tc.request(107);
  EXPECT_FALSE(pp.complete(20)) << "no handler";
  ASSERT_EQ(plcaccess::offset_of("G_BPLCRESET"), 3245028u);
  pp.plc.set<uint8_t>("G_BPLCRESET", 1);  // the panel
  EXPECT_TRUE(pp.complete());
  EXPECT_EQ(pp.plc.get<uint8_t>("G_BPLCRESET"), 0) << "the command was served";
  EXPECT_EQ(pp.hal.get_int("pin_0.__QW0_16"), 0) << "G_NCURMCODE after the reset";
}

}  // namespace
