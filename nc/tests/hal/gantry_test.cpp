// Gantry coupling on the simulated machine: motcore under its thread with the drive stand-ins
// and the machine's configuration, this test playing the PLC. The machine's own gantry pair
// (axes 4 and 5, paired by the loader) and Y with Y2 made a pair as the loader writes one, Y2's
// drive counting against its axis.
#include <gtest/gtest.h>

#include <string>

#include "hal_harness.h"
#include "nc/tests/hal/sim_machine.h"
#include "nc/tests/hal/sim_plc.h"

using halharness::HalSession;

namespace {

double DriveCount(HalSession &hal, int drive) {
  return hal.get_float("cia402sim." + std::to_string(drive) + ".pos-fb");
}

// The gantry ready to move as the kernel reports it: the slave's drive powered (its power record's
// Status, which the kernel writes) and the master standing still, powered and without an error. A
// stand-in's status word says less: its operation bit comes a cycle before the kernel has taken it.
bool GantryReady(Plc &plc, int master, int slave) {
  return nc_ring::load_flag(plc.nc->Axis[slave].Special[SpecialCmd_Power].Power.Status) &&
         plc.state(master) == MC_Axis_StandStill;
}

TEST(SimulatedMachineGantry, SlaveDrivesFollowTheirMasterCountForCount) {
  HalSession hal;
  LoadMachine(hal);
  Plc plc("nc_gantry_test");
  ASSERT_NE(plc.nc, nullptr);

  // The machine's pair, as the loader set it up.
  const GantryPara &g4 = plc.nc->Para.AxisPara[4].stGantry;
  ASSERT_EQ(g4.iSlaveNum, 1);
  ASSERT_EQ(g4.iSlaveId[0], 5);
  ASSERT_TRUE(plc.power(4));
  ASSERT_TRUE(WaitFor([&] { return GantryReady(plc, 4, 5); }));  // powered with its master
  double m0 = DriveCount(hal, 4), s0 = DriveCount(hal, 5);
  ASSERT_TRUE(plc.move(4, 12.5));
  ASSERT_TRUE(WaitFor([&] { return DriveCount(hal, 5) - s0 == DriveCount(hal, 4) - m0; }));
  EXPECT_NEAR(DriveCount(hal, 4) - m0, 12.5 / 0.0001, 1.0);
  EXPECT_EQ(plc.state(5), MC_Axis_GantrySlave);

  // Y and Y2 paired as the loader writes it: Y2 follows in the same direction, its drive counts
  // the other way round.
  MC_Axis_para &y = plc.nc->Para.AxisPara[1], &y2 = plc.nc->Para.AxisPara[2];
  y2.stGantry.bDir = 1;
  y2.stGantry.dMaxDiff = 2.0;
  y2.dData[AxisType] = AxisType_GantrySlave;
  y.stGantry.iSlaveId[0] = 2;
  y.stGantry.iSlaveNum = 1;
  y.dData[AxisType] = AxisType_GantryMaster;
  ASSERT_TRUE(plc.power(1));
  ASSERT_TRUE(WaitFor([&] { return GantryReady(plc, 1, 2); }));
  m0 = DriveCount(hal, 1);
  s0 = DriveCount(hal, 2);
  ASSERT_TRUE(plc.move(1, 7.25));
  ASSERT_TRUE(WaitFor([&] { return DriveCount(hal, 2) - s0 == -(DriveCount(hal, 1) - m0); }));
  EXPECT_NEAR(DriveCount(hal, 1) - m0, 7.25 / 0.0001, 1.0);
  EXPECT_EQ(hal.get_int("nc.axis.1.axis-error"), 0);

  // A command to the slave is refused.
  Axis_Cmd_t stop{};
  stop.Type = AxisCmd_Stop;
  const int slot = plc.command(2, stop);
  ASSERT_TRUE(plc.answered(2, slot));
  EXPECT_EQ(plc.slot(2, slot).ErrorID, MC_ERROR_AXIS_TYPE_IS_GANTRYSLAVE);

  // A fault of the slave's drive stops the master with 34; the master's reset clears both once
  // the fault's cause is gone.
  hal.must("setp cia402sim.2.fault 1");
  ASSERT_TRUE(WaitFor([&] { return hal.get_int("nc.axis.1.axis-error") == MC_ERROR_GANTRY_SLAVE_DRIVEINERROR; }));
  EXPECT_TRUE(WaitFor([&] { return plc.state(1) == MC_Axis_ErrorStop; }));
  hal.must("setp cia402sim.2.fault 0");
  Axis_Cmd_t reset{};
  reset.Type = AxisCmd_Reset;
  reset.iBufidx = 1;
  const int r = plc.command(1, reset);
  ASSERT_TRUE(plc.answered(1, r));
  EXPECT_TRUE(plc.slot(1, r).Done) << plc.slot(1, r).ErrorID;
  EXPECT_TRUE(WaitFor([&] { return GantryReady(plc, 1, 2); }));
  EXPECT_EQ(hal.get_int("nc.axis.1.axis-error"), 0);
}

}  // namespace
