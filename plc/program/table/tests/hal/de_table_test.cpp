// The DE table (type 2) on the simulated machine: the HMI (this process, in the PLC memory segment)
// enables the table with its key and asks for the one-key exchange; Z is NC axis 3, lifted by motcore
// before the table moves; the table, its lift and its three cylinders are a model answering the
// output pins on the input pins.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "hal_harness.h"
#include "plc_access.h"
#include "../table_model.h"
#include "sim_z.h"

#include "plc/runtime/plc_program_types.h"

using halharness::HalSession;
using plcaccess::PlcSegment;

namespace {

struct Rig {
  HalSession& hal;
  PlcSegment& plc;
  TableCarriage table;
  TableLift lift;
  Clamp main, upper, lower;
  std::string last[14];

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
    pin(2, "__IX0_174", table.front_slow() && !table.front());
    pin(3, "__IX0_175", table.rear_slow() && !table.rear());
    pin(4, "__IX4_05", upper.loose);
    pin(5, "__IX4_06", upper.clamped);
    pin(6, "__IX4_07", lower.loose);
    pin(7, "__IX4_08", lower.clamped);
    pin(8, "__IX4_09", main.loose);
    pin(9, "__IX4_10", main.clamped);
    pin(10, "__IX0_178", lift.up());
    pin(11, "__IX0_179", lift.down());
    pin(12, "__IX0_172", false);  // upper level empty
    pin(13, "__IX0_173", true);   // lower level occupied
  }
  // One PLC scan, then the model answers the outputs it left on the pins.
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      sensors();
      plc.step();
      const bool f = out("G_BOTABLE_F"), r = out("G_BOTABLE_R"), u = out("G_BOTABLE_U"), d = out("G_BOTABLE_D");
      ASSERT_FALSE(f && r) << "forward with backward";
      ASSERT_FALSE(u && d) << "up with down";
      table.step(f, r, out("G_BOTABLE_HS"), out("G_BOTABLE_LS"), true);
      lift.step(u, d);
      main.step(out("G_BOCYLINDER_B"), out("G_BOCYLINDER_A"));
      upper.step(out("G_BOUPCYLINDER_B"), out("G_BOUPCYLINDER_A"));
      lower.step(out("G_BODOWNCYLINDER_B"), out("G_BODOWNCYLINDER_A"));
    }
  }
  void key(int ms) {
    hal.must("setp pin_0.__IX8_2 1");
    step(ms);
    hal.must("setp pin_0.__IX8_2 0");
    step();
  }
  void one_key_request() {
    plc.set<uint8_t>("G_BSWITCHONEKEYCHANGECMD", 1);
    step();
    plc.set<uint8_t>("G_BSWITCHONEKEYCHANGECMD", 0);
  }
  INT alarm_slot(int slot) {
    return plc.read<INT>(plcaccess::offset_of("G_ALARM") + offsetof(DT_ALARM, ALARMARRAY) + 2 * slot);
  }
};

TEST(DeTableHal, ExchangeThePallets) {
  HalSession hal;
  simz::bring_up(hal, "");
  if (::testing::Test::HasFatalFailure()) return;
  PlcSegment plc;
  ASSERT_NE(plc.get(), nullptr);
  plc.step_mode();
  Rig rig(hal, plc);
  rig.table.fast = 5.0;
  rig.table.slow = 1.0;
  rig.lift.speed = 1.0;
  // At the front, lift up, every cylinder locked.
  rig.table.at_front();
  rig.lift.position = rig.lift.height;
  for (Clamp* c : {&rig.main, &rig.upper, &rig.lower}) c->command_clamp = c->clamped = true, c->loose = false;

  // The HMI's setup: DE table, key enable, XY unloading position check, both cylinder sensor options,
  // the exchange button active high.
  plc.set<int16_t>("G_TABLE_MODLE", 2);
  plc.set<uint8_t>("G_BSWITCHTABLEOPEN", 1);
  for (const char* option : {"G_BUSETABLEENABLE", "G_BUSECYLINDERSIGNAL", "G_BUSECYLINDERSIGNAL2",
                             "G_BXYBACKLOADPOSCHECK", "G_BTABLEEXCHANGE_LOGIC"})
    plc.set<uint8_t>(option, 1);
  simz::z_parameters(plc);
  plc.set<uint8_t>("G_BHMISTART_UP", 1);
  plc.set<uint8_t>("G_BHEARTCHECKWITHHMI", 1);  // the communication check's verdict
  rig.step(5);
  plc.set<uint8_t>("G_BHMISHOWN", 1);
  rig.step(3100);  // the first boot
  ASSERT_FALSE(hal.get_bit("pin_0.__QX8_19"));
  plc.set<uint8_t>("G_BALLAXISPOWER", 1);
  simz::z_homed_below_the_lift(hal, plc, [&](int n) { rig.step(n); });
  if (::testing::Test::HasFatalFailure()) return;

  // The key enables the table only when held longer than the 40 ms filter.
  rig.key(20);
  EXPECT_FALSE(hal.get_bit("pin_0.__QX8_19")) << "a 20 ms touch of the key";
  rig.key(100);
  EXPECT_TRUE(hal.get_bit("pin_0.__QX8_19")) << "table enabled";

  rig.one_key_request();
  bool lift_requested = plc.get<uint8_t>("G_BZLIFTINGEXECUTE") != 0;
  rig.step();
  lift_requested |= plc.get<uint8_t>("G_BZLIFTINGEXECUTE") != 0;
  EXPECT_TRUE(lift_requested) << "Z below the lift level is lifted first";
  for (int i = 0; i < 5000 && !plc.get<uint8_t>("G_BXYBACKLOADPOSSTATUSTOHMI"); ++i) rig.step();
  ASSERT_TRUE(plc.get<uint8_t>("G_BXYBACKLOADPOSSTATUSTOHMI")) << "XY unloading position asked";
  EXPECT_GT(simz::z(hal), simz::kLiftCoord - 1.0) << "only once Z is lifted to the lift level in motcore";
  rig.step(20);
  EXPECT_EQ(hal.get_int("pin_0.__QW4_00"), 0) << "nothing moves before the HMI's answer";
  plc.set<uint8_t>("G_BXYBACKLOADPOSDONESTATUSTOPLC", 1);

  std::vector<long long> states;
  bool pump_with_lower_lock = false, lift_down = false, fast_back = false, slow_back = false, lift_up = false;
  bool fast_forward = false, main_lock = false, final_down = false;
  for (int i = 0; i < 20000; ++i) {
    rig.step();
    if (::testing::Test::HasFatalFailure()) return;
    // The state word and outputs as the scan left them (the located globals behind __QW4_00, __QX0_..).
    const long long state = plc.get<int16_t>("G_TABLE_STATE");
    if (states.empty() || states.back() != state) states.push_back(state);
    // Each output pattern the first time the globals show it, then on the pins as well.
    const auto on = [&](const char* g) { return rig.out(g); };
    const auto seen = [&](bool& flag, bool now, std::initializer_list<const char*> pins) {
      if (flag || !now) return;
      flag = true;
      for (const char* p : pins) EXPECT_TRUE(hal.get_bit(std::string("pin_0.") + p)) << p << " in " << state;
    };
    seen(pump_with_lower_lock, state == 511 && on("G_BOPUMENABLE") && on("G_BODOWNCYLINDER_B"), {"__QX0_40", "__QX4_37"});
    seen(lift_down, state == 512 && on("G_BOTABLE_D"), {"__QX0_39"});
    seen(fast_back, state == 514 && on("G_BOTABLE_HS") && on("G_BOTABLE_R"), {"__QX0_34", "__QX0_37"});
    seen(slow_back, state == 515 && on("G_BOTABLE_LS") && on("G_BOTABLE_R"), {"__QX0_35", "__QX0_37"});
    seen(lift_up, state == 519 && on("G_BOTABLE_U") && on("G_BOPUMENABLE"), {"__QX0_38", "__QX0_40"});
    seen(fast_forward, state == 521 && on("G_BOTABLE_HS") && on("G_BOTABLE_F"), {"__QX0_34", "__QX0_36"});
    seen(main_lock, state == 524 && on("G_BOCYLINDER_B"), {"__QX4_35"});
    seen(final_down, state == 525 && on("G_BOTABLE_D"), {"__QX0_39"});
    if (states.size() > 2 && state == 0) break;
  }
  rig.step(3);
  const std::vector<long long> expected = {511, 512, 513, 514, 515, 516, 517, 518,
                                           519, 520, 521, 522, 523, 524, 525, 0};
  ASSERT_GE(states.size(), expected.size());
  EXPECT_EQ(std::vector<long long>(states.end() - expected.size(), states.end()), expected);
  EXPECT_TRUE(pump_with_lower_lock && lift_down && fast_back && slow_back);
  EXPECT_TRUE(lift_up && fast_forward && main_lock && final_down);
  EXPECT_TRUE(rig.table.front() && rig.lift.down());
  EXPECT_NEAR(simz::z(hal), simz::kLiftCoord, 0.05) << "Z at the lift coordinate";
  EXPECT_TRUE(rig.main.clamped && rig.upper.clamped && rig.lower.loose) << "the new pallet held on the upper level";
  for (const char* out : {"__QX0_40", "__QX0_34", "__QX0_35", "__QX0_36", "__QX0_37", "__QX0_38", "__QX0_39"})
    EXPECT_FALSE(hal.get_bit(std::string("pin_0.") + out)) << out;
  EXPECT_FALSE(plc.get<uint8_t>("G_TABLE_C"));
  EXPECT_FALSE(hal.get_bit("pin_0.__QX8_19")) << "the enable is spent at the end";
  EXPECT_EQ(hal.get_int("pin_0.__QW4_00"), 0);

  // A second request without the key: alarm 1110 until the key is pressed again.
  rig.one_key_request();
  rig.step(5);
  EXPECT_EQ(rig.alarm_slot(334), 1110);
  EXPECT_EQ(hal.get_int("pin_0.__QW4_00"), 0);
  rig.step(100);
  EXPECT_EQ(rig.alarm_slot(334), 1110);
  rig.key(100);
  EXPECT_EQ(rig.alarm_slot(334), 0);
}

}  // namespace
