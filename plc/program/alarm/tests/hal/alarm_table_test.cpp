// The alarm table in the real PLC module beside motcore, as the operator panel sees it: the test
// plays the panel and the machine on the PLC memory segment and the PLC's pins, steps the PLC one
// period at a time and reads the table at its place (G_ALARM at 3,250,164) and the laser's pin.
//
// Some of the signals the alarm blocks read come from blocks that may not be part of the program
// (the gas supply, the Z axis, the bus communication check): the test gives those blocks' inputs as
// the machine would and, where a block is absent, also writes its result as that block would.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

#include "hal_harness.h"
#include "sim_machine.h"
#include "nc/NC_AxisRef.h"
#include "nc/NC_shm.h"
#include "plc_access.h"
#include "ulapi_segment.h"

using halharness::HalSession;
using plcaccess::PlcSegment;

namespace {

constexpr unsigned long kAlarmTable = 3250164;
constexpr unsigned long slot_at(int k) { return kAlarmTable + offsetof(DT_ALARM, ALARMARRAY) + 2 * k; }
constexpr unsigned long nc_slot_at(int k) { return kAlarmTable + offsetof(DT_ALARM, NCALARMARRAY) + 2 * k; }
constexpr int kUnassignedAxis = 100;  // the slot an axis handle names while NA_Axis_Z is not given

struct Machine {
  HalSession hal;
  PlcSegment plc;
  std::unique_ptr<UlapiSegment> nc;

  Machine() {
    hal.must("loadrt motcore");
    hal.must("loadrt plc_Q7MVersion2_0");
    halharness::add_plc_tasks(hal);
    hal.must("setp pin_0.__IX0_38 1");  // the emergency-stop chain closed
    hal.must("start");
    nc = std::make_unique<UlapiSegment>(NC_SHM_KEY, NC_SHM_SIZE);
    if (plc.get() != nullptr) plc.step_mode();
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) plc.step();
  }
  INT slot(int k) { return plc.read<INT>(slot_at(k)); }
  INT nc_slot(int k) { return plc.read<INT>(nc_slot_at(k)); }
  bool laser_gate() { return hal.get_bit("pin_0.__QX0_46"); }

  // The Z axis's error code: in the NC slot its handle reads, and in the handle's mirror.
  void z_error(int32_t code) {
    nc->write<int32_t>(nc_offset::iState(kUnassignedAxis, NTP_ErrorCode), code);
    plc.write<int32_t>(plcaccess::offset_of("AXIS_Z") + offsetof(AXIS_REF, NCTOPLC) +
                           offsetof(NCTOPLC_AXIS_REF, ERRORCODE),
                       code);
  }
};

TEST(AlarmTableHal, OxygenPressureStopsTheLaserAndIsHeldOneSecond) {
  Machine m;
  ASSERT_NE(m.plc.get(), nullptr);
  ASSERT_EQ(plcaccess::offset_of("G_ALARM"), kAlarmTable);

  // The laser permitted and firing with oxygen, the gas alarms set to stop the laser.
  m.plc.set<uint16_t>("G_NLASERBRAND", 0);
  m.plc.set<uint8_t>("G_BLASERPOWERONHMI", 1);
  m.plc.set<int16_t>("G_NTOOLNUM", 1);
  m.plc.set<uint16_t>("G_NMAXPOWER", 3000);
  m.plc.set<uint16_t>("G_NPOWER", 1500);
  m.plc.set<uint16_t>("G_NPWMFREQ", 5000);
  m.plc.set<double>("G_NPWMDUTY", 60.0);
  m.plc.set<uint8_t>("G_NCURCUTSTATE", 1);
  m.plc.set<uint16_t>("G_UGAS_TYPE", 1);
  m.plc.set<double>("G_DOXYGEN_PRESSURE", 0.8);
  m.plc.set<uint8_t>("G_BGAS_ENABLE", 1);
  m.plc.set<uint8_t>("G_BGASALARMPAUSE", 1);
  m.hal.must("setp pin_0.__IX0_18 1");  // the oxygen valve's feedback: no alarm
  m.plc.set<uint8_t>("G_BLASERCUTTINGENABLE", 1);
  m.steps(3);
  // The gas supply opens the oxygen valve on the request; without it in the program, the test does.
  const bool gas_supply = m.plc.get<uint8_t>("G_BOOXYGENVALVE") != 0;
  if (!gas_supply) m.plc.set<uint8_t>("G_BOOXYGENVALVE", 1);
  m.steps(1);
  ASSERT_TRUE(m.laser_gate());
  EXPECT_EQ(m.slot(50), 0);

  // The oxygen valve reports the alarm level.
  const auto oxygen_alarm = [&](bool on) {
    m.hal.must(std::string("setp pin_0.__IX0_18 ") + (on ? "0" : "1"));
    if (!gas_supply) m.plc.set<uint8_t>("G_BOXYGENPRESSUREALARM", on);
  };
  oxygen_alarm(true);
  int raised = 0;
  while (m.slot(50) != 67 && raised < 20) {
    m.steps(1);
    ++raised;
  }
  ASSERT_EQ(m.slot(50), 67) << "the oxygen stop alarm at 3,250,264";
  EXPECT_EQ(m.plc.read<INT>(3250264), 67);
  EXPECT_FALSE(m.laser_gate()) << "the laser is off in the scan that raised the alarm";
  EXPECT_EQ(m.plc.get<uint8_t>("G_BLASERCUTTINGENABLE"), 0);

  oxygen_alarm(false);
  m.steps(990);
  EXPECT_EQ(m.slot(50), 67) << "held after the signal ends";
  EXPECT_FALSE(m.laser_gate());
  m.steps(20);
  EXPECT_EQ(m.slot(50), 0);

  // Permitted again, the laser fires.
  m.plc.set<uint8_t>("G_BLASERCUTTINGENABLE", 1);
  m.steps(1);
  EXPECT_TRUE(m.laser_gate());
  m.plc.run();
}

TEST(AlarmTableHal, ZAxisErrorReachesTheTableAndThePanelClearsIt) {
  Machine m;
  ASSERT_NE(m.plc.get(), nullptr);
  ASSERT_NE(m.nc->get(), nullptr);

  m.z_error(2);
  m.hal.must("setp pin_0.__IX0_107 1");  // user alarm 1, active high with no filter time
  m.plc.write<UINT>(kAlarmTable + offsetof(DT_ALARM, DRIVERARRAY) + 2 * 9, 0x1234);  // no writer of element 9
  m.steps(2);
  for (int k = 0; k < 50 && m.slot(57) != 128; ++k) m.steps(1);
  EXPECT_EQ(m.nc_slot(11), 10002);
  EXPECT_EQ(m.plc.read<INT>(3250986), 10002);
  EXPECT_EQ(m.slot(57), 128);

  // The error goes away: the NC alarm stays until the panel clears the table.
  m.z_error(0);
  m.hal.must("setp pin_0.__IX0_107 0");
  m.steps(5);
  EXPECT_EQ(m.nc_slot(11), 10002);

  m.plc.set<uint8_t>("G_BCLEARALARMHMI", 1);
  m.steps(2);
  EXPECT_EQ(m.plc.get<uint8_t>("G_BCLEARALARMHMI"), 0);
  const DT_ALARM table = m.plc.read<DT_ALARM>(kAlarmTable);
  for (int k = 0; k < 400; ++k) ASSERT_EQ(table.ALARMARRAY[k], 0) << k;
  for (int k = 0; k < 200; ++k) ASSERT_EQ(table.NCALARMARRAY[k], 0) << k;
  for (int k = 0; k < 10; ++k) ASSERT_EQ(table.DRIVERARRAY[k], 0) << k;
  EXPECT_EQ(m.plc.get<uint8_t>("G_BCLEARALARM"), 1);
  m.steps(47);
  EXPECT_EQ(m.plc.get<uint8_t>("G_BCLEARALARM"), 1) << "the clear pulse lasts 50 periods";
  m.steps(3);
  EXPECT_EQ(m.plc.get<uint8_t>("G_BCLEARALARM"), 0);
  m.plc.run();
}

TEST(AlarmTableHal, SlaveOutOfOperationHoldsTheBusInputsAndStopsTheMachine) {
  Machine m;
  ASSERT_NE(m.plc.get(), nullptr);

  // Three slaves on the bus, the second not operational: its station input low, its flag FALSE.
  m.hal.must("setp pin_0.__IX0_123 1");
  m.hal.must("setp pin_0.__IX0_125 1");
  m.plc.set<int16_t>("G_NSLAVENUMS", 3);
  ST_COMMUNICATIONCHECK check{};
  check.SLAVESTATEOP[0] = check.SLAVESTATEOP[2] = 1;
  m.plc.set("G_BCOMMUNICATIONCHECK", check);
  m.steps(2);
  EXPECT_EQ(m.slot(130), 0);
  EXPECT_EQ(m.slot(131), 843);
  EXPECT_EQ(m.slot(132), 0);
  EXPECT_EQ(m.plc.get<uint8_t>("G_BSLAVEOPALARM"), 1);
  EXPECT_EQ(m.plc.get<uint8_t>("BDRIVEENABLE"), 0);

  // While the bus is down the emergency stop is never taken as released: it counts as pressed, the
  // chain closed or open, and the stop output is dropped.
  EXPECT_EQ(m.plc.get<uint8_t>("G_BCONTROLPANELEMERGENCYSTOP"), 1);
  m.hal.must("setp pin_0.__IX0_38 0");
  m.steps(200);
  EXPECT_EQ(m.plc.get<uint8_t>("G_BCONTROLPANELEMERGENCYSTOP"), 1);
  EXPECT_EQ(m.plc.get<uint8_t>("G_BOEMERGENCYSTOPOUT"), 0);

  // The slave comes back: the signal follows the chain again (open: pressed; closed: released).
  m.hal.must("setp pin_0.__IX0_124 1");
  check.SLAVESTATEOP[1] = 1;
  m.plc.set("G_BCOMMUNICATIONCHECK", check);
  m.steps(200);
  EXPECT_EQ(m.slot(131), 0);
  EXPECT_EQ(m.plc.get<uint8_t>("G_BSLAVEOPALARM"), 0);
  EXPECT_EQ(m.plc.get<uint8_t>("G_BCONTROLPANELEMERGENCYSTOP"), 1);
  m.hal.must("setp pin_0.__IX0_38 1");
  m.steps(200);
  EXPECT_EQ(m.plc.get<uint8_t>("G_BCONTROLPANELEMERGENCYSTOP"), 0);
  m.plc.run();
}

}  // namespace
