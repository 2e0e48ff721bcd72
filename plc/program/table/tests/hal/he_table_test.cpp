// The HE table (type 0) in the running PLC module: the HMI (this process, in the PLC memory segment)
// sets the table up and asks for the one-key exchange; the table itself is a model answering the
// output pins on the input pins. The Z axis is played through its NC mirror and G_FZCOORDINATE
// (AXIS_Z has no NC axis here), so the test does not depend on Z moving.
#include <gtest/gtest.h>

#include <string>

#include "hal_harness.h"
#include "sim_machine.h"
#include "plc_access.h"
#include "../table_model.h"
#include "z_mirror.h"

#include "nc/NC_AxisRef.h"
#include "plc/program/table/switchboard.h"

using halharness::HalSession;
using plcaccess::PlcSegment;

namespace {

constexpr unsigned long kView = 968492;  // SWITCHBOARDVIEW of SWITCHBOARDLISTEN

struct Rig {
  HalSession& hal;
  PlcSegment& plc;
  TableCarriage table;
  Clamp up_cylinder, down_cylinder, up_bolt, down_bolt;
  std::string last[12];

  Rig(HalSession& h, PlcSegment& p) : hal(h), plc(p) {}

  bool out(const char* global) { return plc.get<uint8_t>(global) != 0; }
  void pin(int i, const char* name, bool v) {
    const std::string value = v ? "1" : "0";
    if (last[i] == value) return;
    last[i] = value;
    hal.must(std::string("setp pin_0.") + name + " " + value);
  }
  void sensors() {
    pin(0, "__IX0_168", table.front());
    pin(1, "__IX0_169", table.rear());
    pin(2, "__IX0_174", table.front_slow());
    pin(3, "__IX0_175", table.rear_slow());
    pin(4, "__IX4_05", up_cylinder.loose);
    pin(5, "__IX4_06", up_cylinder.clamped);
    pin(6, "__IX4_07", down_cylinder.loose);
    pin(7, "__IX4_08", down_cylinder.clamped);
    pin(8, "__IX4_01", up_bolt.clamped);
    pin(9, "__IX4_02", up_bolt.loose);
    pin(10, "__IX4_03", down_bolt.clamped);
    pin(11, "__IX4_04", down_bolt.loose);
  }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      sensors();
      plc.step();
      table.step(out("G_BOTABLE_F"), out("G_BOTABLE_R"), out("G_BOTABLE_HS"), out("G_BOTABLE_LS"),
                 out("G_BOHIGHTTABLEBRAKE"));
      up_cylinder.step(out("G_BOUPCYLINDER_B"), out("G_BOUPCYLINDER_A"));
      down_cylinder.step(out("G_BODOWNCYLINDER_B"), out("G_BODOWNCYLINDER_A"));
      up_bolt.step(out("G_BOUPBOLT_B"), out("G_BOUPBOLT_A"));
      down_bolt.step(out("G_BODOWNBOLT_B"), out("G_BODOWNBOLT_A"));
    }
  }
  void z_at(double z) { force_z_at(plc, z); }
};

TEST(HeTableHal, ExchangeThePallets) {
  HalSession hal;
  hal.must("loadrt motcore");
  hal.must("loadrt plc_Q7MVersion2_0");
  halharness::add_plc_tasks(hal);
  hal.must("setp pin_0.__IX0_38 1");  // the emergency-stop chain closed
  hal.must("start");
  PlcSegment plc;
  ASSERT_NE(plc.get(), nullptr);
  plc.step_mode();
  Rig rig(hal, plc);
  rig.table.fast = 5.0;
  rig.table.slow = 1.0;
  rig.table.at_rear();
  // Held at the back: lower cylinder locked and lower bolt clamped, the upper ones open.
  rig.down_cylinder.command_clamp = rig.down_bolt.command_clamp = true;
  for (Clamp* c : {&rig.up_cylinder, &rig.down_cylinder, &rig.up_bolt, &rig.down_bolt})
    c->clamped = c->command_clamp, c->loose = !c->command_clamp;

  // The HMI's setup: HE table with bolts, all four sensor options, exchange button polarity TRUE.
  plc.set<int16_t>("G_TABLE_MODLE", 0);
  plc.set<uint8_t>("G_BSWITCHTABLEOPEN", 1);
  for (const char* option : {"G_BBOLT", "G_BUSEBOLTSIGNAL", "G_BUSEBOLTSIGNAL2", "G_BUSECYLINDERSIGNAL",
                             "G_BUSECYLINDERSIGNAL2", "G_BTABLEEXCHANGE_LOGIC"})
    plc.set<uint8_t>(option, 1);
  plc.set<double>("G_FLIFTCOORD", 50.0);
  plc.set<TIME>("G_DTABLEBRAKEDELAY", TIME{0, 200000000});
  plc.set<uint8_t>("G_BHMISTART_UP", 1);
  plc.set<uint8_t>("G_BHEARTCHECKWITHHMI", 1);  // the communication check's verdict
  rig.step(5);
  plc.set<uint8_t>("G_BHMISHOWN", 1);
  rig.step(3100);
  EXPECT_TRUE(hal.get_bit("pin_0.__QX4_37")) << "lower cylinder locked";
  EXPECT_TRUE(hal.get_bit("pin_0.__QX4_39")) << "lower bolt clamped";

  rig.z_at(10.0);
  rig.step(60);
  plc.set<uint8_t>("G_BSWITCHONEKEYCHANGECMD", 1);
  bool lift_requested = false;  // the Z lift takes the request in the next scan
  for (int i = 0; i < 2; ++i) {
    rig.step();
    lift_requested |= plc.get<uint8_t>("G_BZLIFTINGEXECUTE") != 0;
  }
  plc.set<uint8_t>("G_BSWITCHONEKEYCHANGECMD", 0);
  EXPECT_TRUE(lift_requested);
  rig.step(100);
  EXPECT_FALSE(hal.get_bit("pin_0.__QX8_22")) << "Z below the lift level";
  rig.z_at(49.5);
  rig.step(3);  // preparation 20 -> 30 -> 40 -> 50
  EXPECT_FALSE(hal.get_bit("pin_0.__QX8_22"));
  rig.step();
  EXPECT_TRUE(hal.get_bit("pin_0.__QX8_22"));

  bool seen110 = false, seen120 = false, seen130 = false, seen210 = false, slow_seen = false, lamp_blinked = false;
  for (int i = 0; i < 8000 && !rig.table.front(); ++i) {
    rig.step();
    const long long state = hal.get_int("pin_0.__QW4_00");
    if (state == 110) seen110 = seen110 || (hal.get_bit("pin_0.__QX4_017") && hal.get_bit("pin_0.__QX4_018"));
    if (state == 120) seen120 = seen120 || (hal.get_bit("pin_0.__QX4_36") && hal.get_bit("pin_0.__QX4_20"));
    if (state == 130) seen130 = seen130 || hal.get_bit("pin_0.__QX8_20");
    if (state == 210) seen210 = seen210 || (hal.get_bit("pin_0.__QX0_34") && hal.get_bit("pin_0.__QX0_36"));
    slow_seen |= rig.out("G_BOTABLE_LS") && rig.out("G_BOTABLE_F") && rig.table.front_slow();
    lamp_blinked |= rig.out("G_BSWITCHINFORWARD") && !rig.out("G_BOSWITCHFORWARDSTATELAMP");
  }
  ASSERT_TRUE(rig.table.front());
  EXPECT_TRUE(seen110 && seen120 && seen130 && seen210);
  EXPECT_TRUE(slow_seen) << "slow from slow-down sensor 1";
  EXPECT_TRUE(lamp_blinked);
  for (int i = 0; i < 3000 && plc.get<int16_t>("G_TABLE_STATE") != 0; ++i) rig.step();
  rig.step(3);
  EXPECT_TRUE(rig.up_cylinder.clamped && rig.up_bolt.clamped) << "upper cylinder and bolt lock after settling";
  EXPECT_TRUE(hal.get_bit("pin_0.__QX1_212"));
  EXPECT_EQ(hal.get_int("pin_0.__QW4_00"), 0);
  EXPECT_TRUE(hal.get_bit("pin_0.__QX4_120")) << "forward lamp steady";
  EXPECT_FALSE(hal.get_bit("pin_0.__QX0_32"));
  EXPECT_FALSE(hal.get_bit("pin_0.__QX0_34") || hal.get_bit("pin_0.__QX0_35") || hal.get_bit("pin_0.__QX0_36"));
  EXPECT_EQ(plc.read<int16_t>(kView + offsetof(ST_SWITCHBOARDSIGNAL, NSWITCHCASEID)), 0);
  EXPECT_TRUE(plc.read<uint8_t>(kView + offsetof(ST_SWITCHBOARDSIGNAL, BFORWARDINPLACE)));
  EXPECT_FALSE(plc.get<uint8_t>("G_BSWITCHING"));
  const unsigned long alarms = plcaccess::offset_of("G_ALARM");
  EXPECT_EQ(plc.read<int16_t>(alarms + 2 * 342), 0);
}

}  // namespace
