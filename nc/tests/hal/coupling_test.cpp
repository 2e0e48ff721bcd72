// Gearing and camming on the simulated machine: motcore under its thread with the drive
// stand-ins and the machine's configuration, this test playing the PLC (commands into the rings
// of the NC memory segment) and writing a cam table as the loader does.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "hal_harness.h"
#include "rtapi.h"

#include "nc/NC_Couple.h"
#include "nc/NC_Ring.h"
#include "nc/NC_shm.h"
#include "nc/tests/hal/sim_machine.h"
#include "ncloader/tests/cam_sample.h"
#include "ncloader/tests/temp_dir.h"
#include "nc/tests/hal/sim_plc.h"

using halharness::HalSession;

namespace {

Axis_Cmd_t Command(int type) {
  Axis_Cmd_t e{};
  e.Type = type;
  return e;
}

// Cam-in on X (axis 0) through a table, at once and relative to where both axes stand.
Axis_Cmd_t CamInOnX(int table, int bufidx) {
  Axis_Cmd_t cam = Command(AxisCmd_CamIn);
  MoveCamIn_ctrl &c = cam.CmdData.MoveCamIn;
  c.Master = 0;
  c.MasterScaling = c.SlaveScaling = 1.0;
  c.StartMode = MC_StartMode_Relative;
  c.ActivationMode = MC_Camactivation_Instantaneous;
  c.CamTableID = table;
  cam.iBufidx = bufidx;
  return cam;
}

TEST(SimulatedMachineCoupling, GearAndCamFollowTheirMaster) {
  HalSession hal;
  LoadMachine(hal);
  Plc plc;
  ASSERT_NE(plc.nc, nullptr);
  ASSERT_TRUE(plc.power(0));
  ASSERT_TRUE(plc.power(3));

  // Z (axis 3) geared 2/1 to X (axis 0).
  Axis_Cmd_t gear = Command(AxisCmd_GearIn);
  gear.CmdData.MoveGearGeneric.Master = 0;
  gear.CmdData.MoveGearGeneric.RatioNumerator = 2.0;
  gear.CmdData.MoveGearGeneric.RatioDenominator = 1;
  gear.iBufidx = 1;
  const int g = plc.command(3, gear);
  ASSERT_TRUE(plc.answered(3, g));
  EXPECT_TRUE(plc.slot(3, g).Done);
  EXPECT_EQ(plc.state(3), MC_Axis_SynchronizedMotion);
  const double m0 = plc.set_pos(0), s0 = plc.set_pos(3);
  ASSERT_TRUE(plc.move(0, 10.0));
  EXPECT_NEAR(plc.set_pos(0) - m0, 10.0, 1e-6);
  EXPECT_NEAR(plc.set_pos(3) - s0, 20.0, 1e-6);
  EXPECT_NEAR(hal.get_float("nc.axis.3.joint-pos-cmd") - s0, 20.0, 1e-6);

  // Gear-out at rest: answered 0, the gear-in slot turns to 51, the axis stands.
  const int out = plc.command(3, Command(AxisCmd_GearOut));
  ASSERT_TRUE(plc.answered(3, out));
  EXPECT_TRUE(plc.slot(3, out).Done);
  EXPECT_TRUE(plc.slot(3, g).Error);
  EXPECT_EQ(plc.slot(3, g).ErrorID, MC_ERROR_COMMANDABORT);
  EXPECT_TRUE(WaitFor([&] { return plc.state(3) == MC_Axis_StandStill; }));

  // A two-point cam, written as the loader does: y = x / 2 over 0 to 100.
  MC_CamPoints &t = plc.nc->CamTable.CamPoint[0];
  t.PointNum = 2;
  t.PointX[0] = 0.0;
  t.PointX[1] = 100.0;
  t.type[0] = MC_CamLineType_Polynom1;
  t.Solve[0][0] = 0.5;
  t.Solve[0][1] = 0.0;
  plc.nc->CamTable.CamTableNum = 1;
  const Axis_Cmd_t cam = CamInOnX(0, 2);
  const int ci = plc.command(3, cam);
  ASSERT_TRUE(plc.answered(3, ci));
  EXPECT_TRUE(plc.slot(3, ci).Done) << plc.slot(3, ci).ErrorID;
  const double m1 = plc.set_pos(0), s1 = plc.set_pos(3);
  ASSERT_TRUE(plc.move(0, 8.0));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_NEAR(plc.set_pos(3) - s1, 0.5 * (plc.set_pos(0) - m1), 1e-6);
  EXPECT_NEAR(plc.set_pos(3) - s1, 4.0, 1e-5);

  const int co = plc.command(3, Command(AxisCmd_CamOut));
  ASSERT_TRUE(plc.answered(3, co));
  EXPECT_TRUE(plc.slot(3, co).Done);
  EXPECT_EQ(plc.slot(3, ci).ErrorID, MC_ERROR_COMMANDABORT);
  EXPECT_EQ(hal.get_int("nc.axis.3.axis-error"), 0);
}

// The loader fits the machine's cam tables into the segment; the slave follows the fitted
// curve, and a load while it does leaves the block alone.
TEST(SimulatedMachineCoupling, SlaveFollowsATableTheLoaderFitted) {
  HalSession hal;
  LoadMachine(hal);
  TempDir dir;
  std::ifstream sample(SIM_DIR "/NcConfig.ini");
  const std::string file =
      dir.write("NcConfig.ini", std::string(std::istreambuf_iterator<char>(sample), {}) + cam_sample::kTables);
  halharness::Result r = halharness::run(NCLOADER, "-path " + file);
  ASSERT_EQ(r.status, 0) << r.output;
  Plc plc;
  ASSERT_NE(plc.nc, nullptr);
  ASSERT_EQ(plc.nc->CamTable.CamTableNum, 3);
  ASSERT_TRUE(plc.power(0));
  ASSERT_TRUE(plc.power(3));

  // Z (axis 3) on X (axis 0) through table 0: a rise of 10 over 0 .. 50 by a cubic with zero
  // slopes, relative to where both stand.
  const Axis_Cmd_t cam = CamInOnX(0, 1);
  const int ci = plc.command(3, cam);
  ASSERT_TRUE(plc.answered(3, ci));
  ASSERT_TRUE(plc.slot(3, ci).Done) << plc.slot(3, ci).ErrorID;
  const double m0 = plc.set_pos(0), s0 = plc.set_pos(3);
  ASSERT_TRUE(plc.move(0, 30.0));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const double t = (plc.set_pos(0) - m0) / 50.0;
  EXPECT_NEAR(t, 0.6, 1e-6);
  EXPECT_NEAR(plc.set_pos(3) - s0, 10.0 * (3 * t * t - 2 * t * t * t), 1e-5);  // 6.48

  // A load while the cam runs keeps the block the kernel is reading.
  auto before = std::make_unique<MC_CamTables>(plc.nc->CamTable);
  std::string changed = ReadFileText(file);
  changed.replace(changed.find("CAMTABLE_POINT_Y2 = 10"), 22, "CAMTABLE_POINT_Y2 = 12");
  dir.write("NcConfig.ini", changed);
  r = halharness::run(NCLOADER, "-path " + file);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("CamTable:Axis_3 is in synchronized motion: the cam tables are not replaced"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(std::memcmp(before.get(), &plc.nc->CamTable, sizeof(MC_CamTables)), 0);

  const int co = plc.command(3, Command(AxisCmd_CamOut));
  ASSERT_TRUE(plc.answered(3, co));
  EXPECT_TRUE(plc.slot(3, co).Done);
  EXPECT_EQ(hal.get_int("nc.axis.3.axis-error"), 0);
  // Out of the cam the new table goes in.
  ASSERT_TRUE(WaitFor([&] { return plc.state(3) != MC_Axis_SynchronizedMotion; }));
  r = halharness::run(NCLOADER, "-path " + file);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NEAR(NC_CamValue(plc.nc->CamTable.CamPoint[0], 50.0), 12.0, 1e-9);
}

}  // namespace
