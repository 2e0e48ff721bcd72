// The operator panel's exchange with the running PLC module, as the panel does it: machine parameters
// written into STATUSFB by byte offset and released with the save flag, status read back from the
// record's status areas, beside pins set with halcmd and an M code from the task controller.
#include <gtest/gtest.h>

#include <string>

#include "hal_harness.h"
#include "sim_machine.h"
#include "plc_access.h"

using halharness::HalSession;
using plcaccess::PlcSegment;
using plcaccess::TaskController;

namespace {

constexpr unsigned long kStatus = 3621536;  // STATUSFB
constexpr unsigned long kBoolArr = kStatus;
constexpr unsigned long kDoubleArr = kStatus + 1200;
constexpr unsigned long kAxisParamArr = kStatus + 2800;
constexpr unsigned long kParameterSaveFlag = 1584760;

struct Panel {
  HalSession hal;
  PlcSegment plc;
  TaskController tc;
  bool ready = false;

  Panel() {
    hal.must("loadrt motcore");
    hal.must("loadrt plc_Q7MVersion2_0");
    halharness::add_plc_tasks(hal);
    hal.must("start");
    if (plc.get() != nullptr && tc.attached()) {
      plc.step_mode();
      ready = true;
    }
  }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) plc.step();
  }
  void slot(int i, double v) { plc.write<double>(kAxisParamArr + 8 * i, v); }
  uint8_t flag(int i) { return plc.read<uint8_t>(kBoolArr + i); }
  double number(int i) { return plc.read<double>(kDoubleArr + 8 * i); }
};

TEST(PanelExchange, MachineParametersReachTheBlocksThatUseThem) {
  Panel p;
  ASSERT_TRUE(p.ready);
  p.hal.must("setp pin_0.__IX0_38 1");  // emergency-stop chain closed
  p.slot(3, 6.0);
  p.slot(166, 1.0);
  p.slot(312, 1.0);
  p.slot(315, 500.0);
  p.slot(316, 300.0);
  p.plc.write<uint8_t>(kParameterSaveFlag, 1);
  p.step();
  EXPECT_EQ(p.plc.read<uint8_t>(kParameterSaveFlag), 0) << "the copy is done";
  EXPECT_EQ(p.plc.get<uint16_t>("G_NLASERBRAND"), 0);
  EXPECT_EQ(p.plc.get<uint8_t>("G_BQCWTYPE"), 1);
  EXPECT_EQ(p.plc.get<int16_t>("G_NMACHINETYPE"), 1);

  // The red lamp flashes with the panel's times: 500 on, 300 off, each phase one step longer.
  p.plc.set<uint8_t>("G_BOREDLIGHT", 1);
  p.step(2);
  int lit = 0, dark = 0;
  while (p.hal.get_bit("pin_0.__QX0_28") && lit < 1000) p.step(), ++lit;
  while (!p.hal.get_bit("pin_0.__QX0_28") && dark < 1000) p.step(), ++dark;
  EXPECT_NEAR(lit, 501, 2) << "on phase, counted from the second step of the request";
  EXPECT_EQ(dark, 301);
}

TEST(PanelExchange, StatusFollowsTheMachine) {
  Panel p;
  ASSERT_TRUE(p.ready);
  p.hal.must("setp pin_0.__IX0_35 1");
  p.hal.must("setp pin_0.__IX0_38 1");
  p.step(3);
  EXPECT_EQ(p.number(51), 12345.0) << "start button pressed";
  EXPECT_EQ(p.flag(9), 0) << "emergency-stop chain closed";
  p.hal.must("setp pin_0.__IX0_35 0");
  p.hal.must("setp pin_0.__IX0_38 0");
  p.step(60);  // past the emergency-stop filter
  EXPECT_EQ(p.number(51), 54321.0);
  EXPECT_EQ(p.flag(9), 1) << "emergency stop";

  p.plc.write<int32_t>(kStatus + 400 + 4 * 17, 4711);  // INTARR is the panel's alone
  p.tc.request(104);
  bool done = false;
  for (int i = 0; i < 10 && !done; ++i) p.step(), done = p.tc.done();
  ASSERT_TRUE(done);
  EXPECT_EQ(p.number(64), 104.0) << "the current M code";
  EXPECT_EQ(p.plc.read<int32_t>(kStatus + 400 + 4 * 17), 4711);
}

}  // namespace
