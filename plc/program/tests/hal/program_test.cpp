// The three programs in the real PLC module, beside the NC kernel and the drive stand-ins as the
// simulated machine loads them, seen the way the operator panel sees them: cells of the PLC memory
// segment written and read by place, HAL pins read, the PLC stepped one period at a time.
#include <gtest/gtest.h>

#include <string>

#include "hal_harness.h"
#include "sim_machine.h"
#include "plc_access.h"

using halharness::HalSession;
using plcaccess::PlcSegment;

namespace {

void run_machine(HalSession& hal) {
  hal.must("loadrt motcore NC_joints_num=6 NC_channel_num=3 NC_period_nsec=1000000");
  hal.must("loadrt plc_Q7MVersion2_0");
  hal.must("setp pin_0.__IX0_38 1");  // the emergency-stop chain closed
  halharness::add_plc_tasks(hal);
  hal.must("loadrt cia402sim count=6");
  hal.must("addf cia402sim.update nc-thread");
  hal.must("addf nc-controller nc-thread");
  hal.must("start");
}

TEST(PlcPrograms, StepByStepTheOperatorSeesHeartbeatCommandsOverridesEmergencyStopAndTheRing) {
  HalSession hal;
  run_machine(hal);
  PlcSegment plc;
  ASSERT_NE(plc.get(), nullptr);
  plc.step_mode();

  // The heartbeat alternates with every step of the main program.
  plc.step();
  const bool beat = hal.get_bit("pin_0.__QX1_223");
  plc.step();
  EXPECT_NE(hal.get_bit("pin_0.__QX1_223"), beat);
  plc.step();
  EXPECT_EQ(hal.get_bit("pin_0.__QX1_223"), beat);

  // A start command is served within one step.
  ASSERT_EQ(plcaccess::offset_of("G_BPLCSTART"), 3646528u);
  plc.set<uint8_t>("G_BPLCSTART", 1);
  plc.step();
  EXPECT_EQ(plc.get<uint8_t>("G_BPLCSTART"), 0);
  EXPECT_EQ(plc.get<uint8_t>("G_BPLCSTARTBUFFER"), 0);

  // The laser enable reaches its pin only while the panel permits the laser.
  ASSERT_EQ(plcaccess::offset_of("G_BLASERPOWERONHMI"), 3512020u);
  plc.set<uint8_t>("G_BOLASERENABLE", 1);
  plc.step();
  EXPECT_FALSE(hal.get_bit("pin_0.__QX0_46"));
  plc.set<uint8_t>("G_BLASERPOWERONHMI", 1);
  plc.set<uint8_t>("G_BOLASERENABLE", 1);
  plc.step();
  EXPECT_TRUE(hal.get_bit("pin_0.__QX0_46"));

  // An emergency stop in mode 2.0 closes the gas and drops the emergency-stop output at once, and
  // asks the main program for one pause.
  ASSERT_EQ(plcaccess::offset_of("G_DCURMODE"), 3132292u);
  plc.set<double>("G_DCURMODE", 2.0);
  plc.step();
  plc.set<double>("G_DAIR_MAXVALUE", 12.0);  // air at 6 bar through the gas control
  plc.set<uint16_t>("G_UGAS_TYPE", 0);
  plc.set<double>("G_DAIR_PRESSURE", 6.0);
  plc.set<uint8_t>("G_BGAS_ENABLE", 1);
  plc.step();
  EXPECT_TRUE(hal.get_bit("pin_0.__QX0_12")) << "the valves are open before the stop";
  EXPECT_EQ(hal.get_int("pin_0.__QD0_56"), 16384);
  EXPECT_TRUE(hal.get_bit("pin_0.__QX0_27")) << "no stop, no servo warning";
  plc.set<uint8_t>("G_BCONTROLPANELEMERGENCYSTOP", 1);
  plc.step();
  for (const char* pin : {"pin_0.__QX0_11", "pin_0.__QX0_12", "pin_0.__QX0_13", "pin_0.__QX0_14", "pin_0.__QX0_46",
                          "pin_0.__QX0_27"})
    EXPECT_FALSE(hal.get_bit(pin)) << pin;
  for (const char* pin : {"pin_0.__QD0_55", "pin_0.__QD0_56", "pin_0.__QD0_51", "pin_0.__QD0_57", "pin_0.__QD0_58"})
    EXPECT_EQ(hal.get_int(pin), 0) << pin;
  ASSERT_EQ(plcaccess::offset_of("G_BPLCPAUSEBUFFER"), 3245800u);
  EXPECT_EQ(plc.get<uint8_t>("G_BPLCPAUSEBUFFER"), 1);
  plc.step();
  EXPECT_EQ(plc.get<uint8_t>("G_BPLCPAUSEBUFFER"), 0);
  EXPECT_EQ(plc.get<uint8_t>("G_BPLCPAUSE"), 0);

  // Sequence states changed in one scan appear in the ring, in source order.
  plc.set<int16_t>("G_NHPOWERSTATE", 20);
  plc.set<int32_t>("G_NZLEAPSTATE", 3);
  plc.step();
  const int32_t head = plc.read<int32_t>(3656640 + 472);
  ASSERT_GE(head, 2);
  EXPECT_EQ(plc.read<int32_t>(3656700 + 4 * (head - 1)), 300020);
  EXPECT_EQ(plc.read<int32_t>(3656700 + 4 * head), 700003);

  plc.run();
}

}  // namespace
