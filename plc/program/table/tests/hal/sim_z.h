// Z in motcore for the table tests on the simulated machine: NC axis 3 handed to the PLC
// (NA_Axis_Z=3), lifting by the kernel's height calibration to kLiftCoord, powered, homed and moved
// below the lift coordinate by the PLC's own Z blocks, so that an exchange request has to lift it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "hal_harness.h"
#include "plc_access.h"
#include "sim_machine.h"
#include "plc/program/zaxis/z_hmi_offsets.h"

namespace simz {

constexpr double kLiftCoord = -2.0;  // Z's lift coordinate, in the PLC and in the NC

inline double z(halharness::HalSession& hal) { return hal.get_float("nc.axis.3.joint-pos-fb"); }

// The simulated machine with Z on NC axis 3 and `plc_params` added to the PLC module's line; the axes
// configured by the loader (Z lifting to kLiftCoord) and the height fit loaded.
inline void bring_up(halharness::HalSession& hal, const std::string& plc_params) {
  halharness::load_sim_machine(hal, SIM_DIR "/machine.hal", [&](std::string& line) {
    if (line == "loadrt plc_Q7MVersion2_0") line += " NA_Axis_Z=3 " + plc_params;
  });
  const halharness::Result loaded = halharness::load_nc_config(
      NCLOADER, halharness::z_following_config(SIM_DIR, kLiftCoord, "plc_table_hal"));
  ASSERT_EQ(loaded.status, 0) << loaded.output;
  const halharness::Result fit = halharness::run(AUX_APP_SIM, SIM_DIR "/height_fit.txt");
  ASSERT_EQ(fit.status, 0) << fit.output;
  // Z's middle hard limit (normally closed) closed: open, it forbids Z to go down while a table is at
  // the front.
  hal.must("setp pin_0.__IX0_311 1");
}

// The PLC's Z parameters for the lift; set before the PLC runs its first scans.
inline void z_parameters(plcaccess::PlcSegment& plc) {
  plc.set<double>("G_FLIFTCOORD", kLiftCoord);
  plc.set<double>("G_FZAXISVEL", 50.0);
}

// With the drives switched on (G_BALLAXISPOWER): Z's brake opens, the operator homes Z (mode 2) and
// moves it to -5.0 with the located absolute move. `step(n)` runs n PLC scans.
inline void z_homed_below_the_lift(halharness::HalSession& hal, plcaccess::PlcSegment& plc,
                                   const std::function<void(int)>& step) {
  // The drive enabled, then the brake open (800 ms later).
  const auto powered = [&] {
    return (hal.get_int("cia402sim.3.status") & 0x6F) == 0x27 && hal.get_bit("pin_0.__QX0_01");
  };
  for (int i = 0; i < 500 && !powered(); ++i) step(10);
  ASSERT_TRUE(powered()) << "Z powered, brake open";
  plc.set<int16_t>("G_NHOMINGMODE", 2);
  plc.write<uint8_t>(zaxis_hmi::in_segment(zaxis_hmi::kHomeEnable), 1);
  for (int i = 0; i < 5000 && !plc.get<uint8_t>("G_BZHOMEDONE"); ++i) step(1);
  ASSERT_TRUE(plc.get<uint8_t>("G_BZHOMEDONE")) << "Z homed";
  step(50);
  hal.must("setp pin_0.__IL0_0 -5");
  hal.must("setp pin_0.__IL0_1 50");
  hal.must("setp pin_0.__IX0_0 1");
  for (int i = 0; i < 5000 && z(hal) > -4.99; ++i) step(1);
  ASSERT_LT(z(hal), -4.99) << "Z moved down; middle hard limit alarm "
                           << int(plc.get<uint8_t>("G_BZAIXSMIDDLEHARDLIMITALARM")) << ", table soft limit alarm "
                           << int(plc.get<uint8_t>("G_BZAIXSUPTABLESOFTLIMITALARM"));
  step(50);
  hal.must("setp pin_0.__IX0_0 0");
  step(5);
}

}  // namespace simz
