// The auxiliaries in the running PLC module beside the NC kernel. The test plays the task controller
// (M codes on segment 105), the HMI (commands, heartbeat and settings in the PLC memory segment) and
// the outside devices (station OP inputs and feeder sensors with halcmd), and reads the PLC's pins.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "hal_harness.h"
#include "sim_machine.h"
#include "plc/program/auxiliary/auxiliary_listen.h"
#include "plc_access.h"
#include "waiting.h"

using halharness::HalSession;
using plcaccess::PlcSegment;
using plcaccess::TaskController;

namespace {

// Free running until `done` holds, for at most `ms` of wall time; whether it held.
using halharness::eventually;

struct AuxiliariesHal : ::testing::Test {
  HalSession hal;
  PlcSegment plc;
  TaskController cnc;

  void SetUp() override {
    halharness::run_kernel_and_plc(hal, true);
    ASSERT_NE(plc.get(), nullptr);
    ASSERT_TRUE(cnc.attached());
    plc.step_mode();
  }
  void TearDown() override { plc.run(); }

  double state() { return hal.get_float("pin_0.__QL0_11"); }
  // Posts an M code and steps until the PLC has acknowledged it.
  bool post(int mcode) {
    cnc.request(mcode);
    return plc.steps_until([&] { return cnc.done(); }, 20);
  }
};

// M102 runs the program, the HMI's pause command pauses it, M103 ends it.
TEST_F(AuxiliariesHal, ProgramStateFromMCodesAndThePauseCommand) {
  plc.step();
  EXPECT_EQ(state(), 0.0);
  ASSERT_TRUE(post(102));
  EXPECT_TRUE(plc.steps_until([&] { return state() == 1.0; }, 5));
  ASSERT_EQ(plcaccess::offset_of("G_BPLCPAUSE"), 3496500u);
  plc.set<uint8_t>("G_BPLCPAUSE", 1);
  EXPECT_TRUE(plc.steps_until([&] { return state() == 2.0; }, 5));
  plc.set<uint8_t>("G_BOLASERENABLE", 1);
  ASSERT_TRUE(post(103));
  EXPECT_TRUE(plc.steps_until([&] { return state() == 0.0; }, 5));
  EXPECT_FALSE(hal.get_bit("pin_0.__QX0_46"));
  EXPECT_EQ(hal.get_int("pin_0.__QW0_16"), 0) << "the current M code is cleared at the end";
}

// The HMI writes 54321 once with a period of 1 s and then stops answering.
TEST_F(AuxiliariesHal, LostHmiHeartbeatStopsMotionAndPauses) {
  plc.set<uint8_t>("G_BLASERCUTTINGENABLE", 1);
  plc.set<uint8_t>("G_BGAS_ENABLE", 1);
  plc.write<uint16_t>(PLC_AUXILIARY_PLACES::COMMUNICATIONCHECK_NHEARTCHECKTIME, 1);
  plc.write<uint16_t>(PLC_AUXILIARY_PLACES::COMMUNICATIONCHECK_NHEARTBEAT, 54321);
  plc.step();
  EXPECT_FALSE(hal.get_bit("pin_0.__QX0_25"));
  EXPECT_EQ(plc.get<uint8_t>("G_BHEARTCHECKWITHHMI"), 1);
  plc.run();
  EXPECT_TRUE(eventually([&] { return plc.read<uint16_t>(PLC_AUXILIARY_PLACES::COMMUNICATIONCHECK_NHEARTBEAT) == 12345; }, 5000));
  ASSERT_TRUE(eventually([&] { return hal.get_bit("pin_0.__QX0_25"); }, 5000));
  plc.step_mode();
  plc.step();
  EXPECT_EQ(state(), 2.0);
  EXPECT_EQ(plc.get<uint8_t>("G_BLASERCUTTINGENABLE"), 0);
  EXPECT_EQ(plc.get<uint8_t>("G_BGAS_ENABLE"), 0);

  plc.write<uint8_t>(PLC_AUXILIARY_PLACES::COMMUNICATIONCHECK_BCNCMOVEFLAG, 1);
  EXPECT_TRUE(plc.steps_until([&] { return !hal.get_bit("pin_0.__QX0_25"); }, 3));
  EXPECT_EQ(plc.read<uint8_t>(PLC_AUXILIARY_PLACES::COMMUNICATIONCHECK_BCNCMOVEFLAG), 0);
}

// Two stations configured, both in OP; station 2 drops: its flag after the 30 ms debounce, the
// slave-power flag after 5 s, both gone when it returns.
TEST_F(AuxiliariesHal, StationOutOfOp) {
  const unsigned long station2 = plcaccess::offset_of("G_BCOMMUNICATIONCHECK") + 1;
  plc.set<int16_t>("G_NSLAVENUMS", 2);
  hal.must("setp pin_0.__IX0_123 1");
  hal.must("setp pin_0.__IX0_124 1");
  plc.step();
  plc.step();
  ASSERT_EQ(plc.read<uint8_t>(station2), 1);
  EXPECT_EQ(plc.get<uint8_t>("G_BSLAVENOPOWERWARNFORTABLE"), 0);

  hal.must("setp pin_0.__IX0_124 0");
  for (int i = 0; i < 25; ++i) plc.step();
  EXPECT_EQ(plc.read<uint8_t>(station2), 1) << "within the debounce time";
  EXPECT_TRUE(plc.steps_until([&] { return plc.read<uint8_t>(station2) == 0; }, 10));
  EXPECT_EQ(plc.get<uint8_t>("G_BSLAVENOPOWERWARNFORTABLE"), 1);
  EXPECT_EQ(plc.get<uint8_t>("G_BSLAVENOPOWER"), 0);
  plc.run();
  EXPECT_TRUE(eventually([&] { return plc.get<uint8_t>("G_BSLAVENOPOWER") == 1; }, 15000));
  hal.must("setp pin_0.__IX0_124 1");
  EXPECT_TRUE(eventually([&] { return plc.get<uint8_t>("G_BSLAVENOPOWER") == 0 && plc.read<uint8_t>(station2) == 1; }, 2000));
}

// M513 with a completion delay of 5 s: the pull cylinder's lock valve; its sensor completes the code
// long before the delay.
TEST_F(AuxiliariesHal, FeederCodeCompletesOnItsSensor) {
  plc.set<double>("G_PULLDELAYTIME", 5000.0);
  plc.step();
  cnc.request(513);
  // The M-code handler's feeding flag, set here too so that the test does not depend on its table.
  plc.set<uint8_t>("G_M513SIGN", 1);
  plc.step();
  plc.step();
  EXPECT_TRUE(hal.get_bit("pin_0.__QX1_95"));
  EXPECT_FALSE(hal.get_bit("pin_0.__QX1_96"));
  const unsigned long entry = plcaccess::offset_of("M") + 2 * 413;
  EXPECT_EQ(plc.read<int16_t>(entry), 1);
  for (int i = 0; i < 20; ++i) plc.step();
  EXPECT_FALSE(cnc.done()) << "waits for the cylinder";
  hal.must("setp pin_0.__IX2_106 1");
  EXPECT_TRUE(plc.steps_until([&] { return cnc.done(); }, 10));
  EXPECT_EQ(plc.read<int16_t>(entry), 0);
  EXPECT_EQ(plc.get<uint8_t>("G_M513SIGN"), 0);
}

}  // namespace
