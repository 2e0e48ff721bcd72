// The laser in the running PLC module beside the NC kernel: the operator powers an IPG source and the
// head fires. The test plays the operator panel in the PLC memory segment, sets the path speed input
// with halcmd and steps the PLC one main scan at a time, reading the laser's pins after each step.
#include <gtest/gtest.h>

#include <string>

#include "hal_harness.h"
#include "sim_machine.h"
#include "plc_access.h"

#include "plc/runtime/plc_layer_records.h"

using halharness::HalSession;
using plcaccess::PlcSegment;

namespace {

TEST(LaserHal, OperatorPowersTheSourceAndTheHeadFires) {
  HalSession hal;
  halharness::run_kernel_and_plc(hal, false);
  PlcSegment plc;
  ASSERT_NE(plc.get(), nullptr);
  plc.step_mode();
  const auto steps = [&](int n) {
    for (int i = 0; i < n; ++i) plc.step();
  };

  // IPG source: the switch gives the power-on output after that scan, the four stages 200 ms apart.
  ASSERT_EQ(plcaccess::offset_of("G_BLASERPOWERONHMI"), 3512020u);
  ASSERT_EQ(plcaccess::offset_of("G_NLASERBRAND"), 3644818u);
  plc.set<uint16_t>("G_NLASERBRAND", 0);
  plc.set<uint8_t>("G_BLASERPOWERONHMI", 1);
  plc.step();
  EXPECT_TRUE(hal.get_bit("pin_0.__QX0_15"));
  EXPECT_FALSE(hal.get_bit("pin_0.__QX0_151"));
  steps(199);
  EXPECT_FALSE(hal.get_bit("pin_0.__QX0_151"));
  plc.step();
  EXPECT_TRUE(hal.get_bit("pin_0.__QX0_151"));
  steps(200);
  EXPECT_FALSE(hal.get_bit("pin_0.__QX0_152"));
  plc.step();
  EXPECT_TRUE(hal.get_bit("pin_0.__QX0_152"));

  // Layer 1 as the panel downloads it: a power curve y = x limited to 20 .. 100 % of the power, the
  // commanded speed 6 m/min. Gas on, cutting values reached, 1500 W of 3000, 5000 Hz, 60 %.
  ST_MULTIL_TECGDATA layers = plc.get<ST_MULTIL_TECGDATA>("G_TECHDATA");
  ST_POWER_CONTROL& curves = layers.MULTILTECHDATA[0].POWER_DATA;
  for (int i = 0; i < 7; ++i) {
    curves.DPOWERXPT[i] = i == 0 ? 0.0 : 1000.0 + i;
    curves.DPOWERYPT[i] = i == 0 ? 20.0 : 100.0;
  }
  curves.DPOWERB[0] = 1.0;
  curves.BOPENPOWERCTL = 1;
  layers.MULTILTECHDATA[0].DIRECUT_CUTTING.FCUTTING_SPEED = 6.0;
  plc.set("G_TECHDATA", layers);
  plc.set<int16_t>("G_NTOOLNUM", 1);
  plc.set<double>("G_DCURCUTCMDSPEED", 6.0);
  plc.set<uint8_t>("G_BGAS_ENABLE", 1);
  plc.set<double>("G_DAIR_PRESSURE", 0.8);
  plc.set<uint8_t>("G_NCURCUTSTATE", 1);
  plc.set<uint16_t>("G_NMAXPOWER", 3000);
  plc.set<uint16_t>("G_NPOWER", 1500);
  plc.set<uint16_t>("G_NPWMFREQ", 5000);
  plc.set<double>("G_NPWMDUTY", 60.0);
  plc.set<uint8_t>("G_BLASERCUTTINGENABLE", 1);
  plc.step();
  EXPECT_TRUE(hal.get_bit("pin_0.__QX0_46"));
  EXPECT_EQ(hal.get_int("pin_0.__QD0_53"), 16384);
  EXPECT_EQ(hal.get_int("pin_0.__QD0_54"), 39321);
  EXPECT_EQ(hal.get_int("pin_0.__QD0_52"), 3277) << "at standstill the curve's 20 %";

  // The path speed (mm/s) reaches the power word eight scans after the scan that read it.
  hal.must("setp pin_0.__IL0_282 100");
  steps(8);
  EXPECT_EQ(hal.get_int("pin_0.__QD0_52"), 3277);
  plc.step();
  EXPECT_EQ(hal.get_int("pin_0.__QD0_52"), 16384) << "6 m/min: 100 %";
  hal.must("setp pin_0.__IL0_282 50");
  steps(9);
  EXPECT_EQ(hal.get_int("pin_0.__QD0_52"), 8192);

  // Request off: gate and PWM words 0 in the next scan.
  plc.set<uint8_t>("G_BLASERCUTTINGENABLE", 0);
  plc.step();
  EXPECT_FALSE(hal.get_bit("pin_0.__QX0_46"));
  EXPECT_EQ(hal.get_int("pin_0.__QD0_53"), 0);
  EXPECT_EQ(hal.get_int("pin_0.__QD0_54"), 0);

  // Released again, then the switch off: every laser output 0 whatever the laser blocks wrote.
  plc.set<uint8_t>("G_BLASERCUTTINGENABLE", 1);
  plc.step();
  EXPECT_TRUE(hal.get_bit("pin_0.__QX0_46"));
  EXPECT_EQ(hal.get_int("pin_0.__QD0_52"), 8192);
  plc.set<uint8_t>("G_BLASERPOWERONHMI", 0);
  plc.step();
  for (const char* pin : {"pin_0.__QX0_46", "pin_0.__QX0_15", "pin_0.__QX0_151", "pin_0.__QX0_152"})
    EXPECT_FALSE(hal.get_bit(pin)) << pin;
  for (const char* pin : {"pin_0.__QD0_52", "pin_0.__QD0_53", "pin_0.__QD0_54", "pin_0.__QD0_86"})
    EXPECT_EQ(hal.get_int(pin), 0) << pin;
  plc.run();
}

}  // namespace
