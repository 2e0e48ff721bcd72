// Layer technology reaching the running PLC module as the panel and the part program provide it:
// the panel writes the areas, the tables and the save flags by byte offset; the task controller
// posts M101 and M160.
#include <gtest/gtest.h>

#include <string>

#include "hal_harness.h"
#include "sim_machine.h"
#include "plc_access.h"

using halharness::HalSession;
using plcaccess::PlcSegment;
using plcaccess::TaskController;

namespace {

constexpr unsigned long kLayer3Slot2 = 3629952, kLayer3Slot83 = 3630600;
constexpr unsigned long kTechnologySaveFlag = 1621588;
constexpr unsigned long kHighPowerData = 3498100;
constexpr unsigned long kHighPowerLayer2Slot2 = 3581528;
constexpr unsigned long kActiveSpeed = 3614508, kActiveFocus = 3614540;

struct Machine {
  HalSession hal;
  PlcSegment plc;
  TaskController tc;
  bool ready = false;

  Machine() {
    hal.must("loadrt motcore");
    hal.must("loadrt plc_Q7MVersion2_0");
    halharness::add_plc_tasks(hal);
    hal.must("start");
    if (plc.get() != nullptr && tc.attached()) {
      plc.step_mode();
      hal.must("setp pin_0.__IX0_38 1");  // emergency-stop chain closed
      plc.step();
      ready = true;
    }
  }
  // Posts M<code> and steps once; the request's step.
  void mcode(int code, double p, double h = 0) {
    tc.request(code, h, 0, 0, 0, p);
    plc.step();
  }
};

TEST(LayerTechnology, TheStandardLayersReachTheCut) {
  Machine m;
  ASSERT_TRUE(m.ready);
  m.plc.write<double>(kLayer3Slot2, 6000.0);
  m.plc.write<double>(kLayer3Slot83, 2.5);
  m.plc.write<uint8_t>(kTechnologySaveFlag, 1);
  m.plc.step();
  EXPECT_EQ(m.plc.read<uint8_t>(kTechnologySaveFlag), 0) << "downloaded";
  m.mcode(101, 3);
  EXPECT_EQ(m.plc.get<double>("G_DCURCUTCMDSPEED"), 6000.0);
  EXPECT_EQ(m.plc.get<uint16_t>("G_FMICROCONNECTDIS"), 3);
}

TEST(LayerTechnology, TheHighPowerTableOfTheActiveLayer) {
  Machine m;
  ASSERT_TRUE(m.ready);
  m.plc.write<uint8_t>(kHighPowerData, 1);
  m.plc.write<double>(kHighPowerLayer2Slot2, 12000.0);
  m.mcode(101, 2);
  EXPECT_EQ(m.plc.read<double>(kActiveSpeed), 12000.0);
  EXPECT_EQ(m.plc.get<double>("G_DCURCUTCMDSPEED"), 12000.0);
  EXPECT_FALSE(m.hal.get_bit("pin_0.__QX1_222")) << "the power request served with the laser off";
}

TEST(LayerTechnology, TheZeroFocusTestTakesTheTestFocus) {
  Machine m;
  ASSERT_TRUE(m.ready);
  // The zero-focus test as M160 P1 starts it: in progress, with its load request.
  m.plc.set<uint8_t>("G_BISZEROFTESTFLAG", 1);
  m.plc.set<uint8_t>("G_BSAVEFLAGFORZEROFTEST", 1);
  m.plc.step();
  m.mcode(101, 1, 2.5);
  m.plc.step();
  EXPECT_EQ(m.plc.read<double>(kActiveFocus), 2.5);
}

}  // namespace
