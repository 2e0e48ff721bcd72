// The gas supply in the running PLC module: the test plays the process (gas requests), the operator
// panel (machine parameters in the PLC memory segment) and the supply sensors (halcmd setp), steps
// the PLC one main scan at a time and reads the valve and pressure word pins after each step.
#include <gtest/gtest.h>

#include <string>

#include "hal_harness.h"
#include "sim_machine.h"
#include "plc_access.h"

using halharness::HalSession;
using plcaccess::PlcSegment;

namespace {

const char* const kValves[] = {"pin_0.__QX0_11", "pin_0.__QX0_12", "pin_0.__QX0_13", "pin_0.__QX0_14",
                               "pin_0.__QX1_242"};
const char* const kWords[] = {"pin_0.__QD0_55", "pin_0.__QD0_56", "pin_0.__QD0_51", "pin_0.__QD0_57",
                              "pin_0.__QD0_58", "pin_0.__QD0_73", "pin_0.__QD0_85"};

TEST(GasHal, OpenTheOxygen) {
  HalSession hal;
  halharness::run_kernel_and_plc(hal, false);
  PlcSegment plc;
  ASSERT_NE(plc.get(), nullptr);
  plc.step_mode();
  const auto steps = [&](int n) {
    for (int i = 0; i < n; ++i) plc.step();
  };
  const auto expect_closed = [&](const char* when) {
    for (const char* pin : kValves) EXPECT_FALSE(hal.get_bit(pin)) << pin << ", " << when;
    for (const char* pin : kWords) EXPECT_EQ(hal.get_int(pin), 0) << pin << ", " << when;
  };

  // Oxygen at 6 bar of a 12 bar valve.
  ASSERT_EQ(plcaccess::offset_of("G_BGAS_ENABLE"), 3620724u);
  ASSERT_EQ(plcaccess::offset_of("G_DOXYGEN_MAXVALUE"), 3512880u);
  plc.set<double>("G_DOXYGEN_MAXVALUE", 12.0);
  plc.set<uint16_t>("G_UGAS_TYPE", 1);
  plc.set<double>("G_DOXYGEN_PRESSURE", 6.0);
  plc.set<double>("G_DMASTER_PRESSURE", 6.0);
  plc.set<uint8_t>("G_BGAS_ENABLE", 1);
  plc.step();
  EXPECT_TRUE(hal.get_bit("pin_0.__QX0_11"));
  EXPECT_TRUE(hal.get_bit("pin_0.__QX0_13"));
  EXPECT_FALSE(hal.get_bit("pin_0.__QX0_12"));
  EXPECT_FALSE(hal.get_bit("pin_0.__QX0_14"));
  for (const char* pin : {"pin_0.__QD0_51", "pin_0.__QD0_55", "pin_0.__QD0_58"})
    EXPECT_EQ(hal.get_int(pin), 16384) << pin;
  EXPECT_EQ(hal.get_int("pin_0.__QD0_56"), 0);
  EXPECT_EQ(hal.get_int("pin_0.__QD0_57"), 0);
  for (const char* pin : {"pin_0.__QX1_23", "pin_0.__QX1_26", "pin_0.__QX1_27", "pin_0.__QX1_29"})
    EXPECT_TRUE(hal.get_bit(pin)) << pin;
  for (const char* pin : {"pin_0.__QX1_22", "pin_0.__QX1_24", "pin_0.__QX1_28"}) EXPECT_FALSE(hal.get_bit(pin)) << pin;

  // The supply check: 25 bar at 10 V, at least 80 % of the request, 100 ms delay. A low supply
  // word raises the oxygen supply alarm after the delay, and only then.
  plc.set<double>("G_DOXYMAXFBFROMHMI", 25.0);
  plc.set<double>("G_DOXYGEN_MAXPRESSUREVALUE", 10.0);
  plc.set<double>("G_DOXYGEN_MAXFEEDPERCENTANCE", 80.0);
  plc.set<double>("G_DDELAYTIME", 100.0);
  hal.must("setp pin_0.__ID0_37 32767");
  steps(200);
  EXPECT_EQ(plc.get<uint8_t>("G_BOXYGENMAXPRESSUREALARM"), 0);
  EXPECT_NEAR(plc.get<double>("G_DOXYPRESSUREFB"), 25.0, 1e-9);
  hal.must("setp pin_0.__ID0_37 3277");  // 2.5 bar
  steps(3);  // the word is read in the scan after setp reaches it
  EXPECT_EQ(plc.get<uint8_t>("G_BOXYGENMAXPRESSUREALARM"), 0);
  steps(110);
  EXPECT_EQ(plc.get<uint8_t>("G_BOXYGENMAXPRESSUREALARM"), 1);
  hal.must("setp pin_0.__ID0_37 32767");
  steps(3);
  EXPECT_EQ(plc.get<uint8_t>("G_BOXYGENMAXPRESSUREALARM"), 0);

  // Gas off: every valve closed and every word 0 in that scan's outputs.
  plc.set<uint8_t>("G_BGAS_ENABLE", 0);
  plc.step();
  expect_closed("gas off");

  // Gas on again, then the emergency-stop chain opens: closed whatever the gas control writes.
  plc.set<uint8_t>("G_BGAS_ENABLE", 1);
  plc.step();
  EXPECT_TRUE(hal.get_bit("pin_0.__QX0_13"));
  hal.must("setp pin_0.__IX0_38 0");
  steps(45);  // past the input filter
  for (const char* pin : {"pin_0.__QX0_11", "pin_0.__QX0_12", "pin_0.__QX0_13", "pin_0.__QX0_14"})
    EXPECT_FALSE(hal.get_bit(pin)) << pin;
  for (const char* pin : {"pin_0.__QD0_55", "pin_0.__QD0_56", "pin_0.__QD0_51", "pin_0.__QD0_57", "pin_0.__QD0_58"})
    EXPECT_EQ(hal.get_int(pin), 0) << pin;
  hal.must("setp pin_0.__IX0_38 1");  // released: a new request opens the oxygen again
  steps(3);
  plc.set<uint8_t>("G_BGAS_ENABLE", 1);
  plc.step();
  EXPECT_TRUE(hal.get_bit("pin_0.__QX0_13"));
  EXPECT_EQ(hal.get_int("pin_0.__QD0_51"), 16384);
  plc.run();
}

}  // namespace
