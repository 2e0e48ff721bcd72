// The two-motor exchange table in the running PLC module: the HMI (this process, in the PLC memory
// segment) sets the table up and asks for an exchange; the table itself is a model answering the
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

using halharness::HalSession;
using plcaccess::PlcSegment;

namespace {

// Byte offset into the PLC segment. The array holds doubles, so element i sits at this offset plus
// 8 * i; element 5, for example, is 40 bytes in.
constexpr unsigned long kParameterArray = 2925284;  // A_DUALMOTORPALLET of FB2MOTORTABLESWITCH

// Closes the loop around the PLC: the sensor states of two carriages and four clamps go out to the
// input pins, one scan runs, and the outputs it leaves move the models. The session and segment
// are only referenced, so both must outlive the rig.
struct Rig {
  HalSession& hal;
  PlcSegment& plc;
  TableCarriage high, low;
  Clamp hf, hr, lf, lr;
  // The level last sent to each input pin, indexed by the first argument of pin(). A fresh entry
  // matches neither "0" nor "1", so the first call for a pin always sends its level. Every pin
  // needs an index of its own, from 0 to 15.
  std::string last[16];

  Rig(HalSession& h, PlcSegment& p) : hal(h), plc(p) {}

  bool out(const char* global) { return plc.get<uint8_t>(global) != 0; }
  void pin(int i, const char* name, bool v) {
    const std::string value = v ? "1" : "0";
    // Only changes go to HAL. Without this, the 3100-scan wait alone would issue 3100 * 16 = 49600
    // setp commands.
    if (last[i] == value) return;
    last[i] = value;
    hal.must(std::string("setp pin_0.") + name + " " + value);
  }
  void sensors() {
    pin(0, "__IX8_13", high.front());
    pin(1, "__IX8_14", high.rear());
    pin(2, "__IX8_15", high.front_slow());
    pin(3, "__IX8_16", high.rear_slow());
    pin(4, "__IX8_9", low.front());
    pin(5, "__IX8_10", low.rear());
    pin(6, "__IX8_11", low.front_slow());
    pin(7, "__IX8_12", low.rear_slow());
    pin(8, "__IX8_17", hf.clamped);
    pin(9, "__IX8_18", hf.loose);
    pin(10, "__IX8_21", hr.clamped);
    pin(11, "__IX8_22", hr.loose);
    pin(12, "__IX8_19", lf.clamped);
    pin(13, "__IX8_20", lf.loose);
    pin(14, "__IX8_23", lr.clamped);
    pin(15, "__IX8_24", lr.loose);
  }
  // The order matters: the PLC scans the sensor levels from before the move, then the models react
  // to that scan's outputs. A carriage reaching its end position is therefore seen by the PLC one
  // scan later.
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      sensors();
      plc.step();
      high.step(out("G_BOHIGHTTABLEF"), out("G_BOHIGHTTABLER"), out("G_BOHIGHTTABLE_HS"), out("G_BOHIGHTTABLELS"),
                out("G_BOHIGHTTABLEBRAKE"));
      low.step(out("G_BOLOWTABLEF"), out("G_BOLOWTABLER"), out("G_BOLOWTABLE_HS"), out("G_BOLOWTABLELS"),
               out("G_BOLOWTABLEBRAKE"));
      hf.step(out("G_BOHIGHTF_CLAMP"), out("G_BOHIGHTF_LOOSE"));
      hr.step(out("G_BOHIGHTR_CLAMP"), out("G_BOHIGHTR_LOOSE"));
      lf.step(out("G_BOLOWF_CLAMP"), out("G_BOLOWF_LOOSE"));
      lr.step(out("G_BOLOWR_CLAMP"), out("G_BOLOWR_LOOSE"));
    }
  }
  // Reads the PLC globals, not the pins, and leaves the brake outputs out: a released brake alone
  // does not count as motion.
  bool any_motor() {
    for (const char* o : {"G_BOHIGHTTABLEF", "G_BOHIGHTTABLER", "G_BOHIGHTTABLE_HS", "G_BOHIGHTTABLELS", "G_BOLOWTABLEF",
                          "G_BOLOWTABLER", "G_BOLOWTABLE_HS", "G_BOLOWTABLELS"})
      if (out(o)) return true;
    return false;
  }
  void z_at(double z) { force_z_at(plc, z); }
};

TEST(TwoMotorTableHal, ExchangeThePallets) {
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
  rig.high.fast = rig.low.fast = 5.0;
  rig.high.slow = rig.low.slow = 1.0;
  // The tables start at opposite ends; a completed exchange leaves the high one at the rear and
  // the low one at the front.
  rig.high.at_front();
  rig.low.at_rear();

  // The HMI's setup: polarities 1.0, brake delay 200 ms, clamp delays 300 ms, the table type.
  for (int i : {0, 1, 2, 7, 8, 9, 10, 11, 12, 13, 14, 28, 29, 30, 31, 32, 33, 34, 35})
    plc.write<double>(kParameterArray + 8 * i, 1.0);
  plc.write<double>(kParameterArray + 8 * 5, 200.0);
  plc.write<double>(kParameterArray + 8 * 40, 300.0);
  plc.write<double>(kParameterArray + 8 * 41, 300.0);
  plc.set<int16_t>("G_TABLE_MODLE", 6);
  plc.set<uint8_t>("G_BSWITCHTABLEOPEN", 1);
  plc.set<double>("G_FLIFTCOORD", 50.0);
  plc.set<uint8_t>("G_BHMISTART_UP", 1);
  plc.set<uint8_t>("G_BHEARTCHECKWITHHMI", 1);  // the communication check's verdict
  rig.step(5);
  plc.set<uint8_t>("G_BHMISHOWN", 1);
  rig.step(3100);
  EXPECT_TRUE(hal.get_bit("pin_0.__QX8_10")) << "high table held at the front";
  EXPECT_TRUE(hal.get_bit("pin_0.__QX8_16")) << "low table held at the rear";
  EXPECT_FALSE(hal.get_bit("pin_0.__QX8_12"));

  hal.must("setp pin_0.__IX8_2 1");   // enable key
  hal.must("setp pin_0.__IX8_25 1");  // Z in its safe position
  rig.z_at(10.0);
  // With one scan per millisecond, 60 scans outlast the 40 ms input filter, so the key counts as
  // pressed before the exchange is requested.
  rig.step(60);

  plc.set<uint8_t>("G_BAUTOSWITCH_CMD", 1);
  bool lift_requested = false;  // the Z lift takes the request in the next scan
  for (int i = 0; i < 2; ++i) {
    rig.step();
    lift_requested |= plc.get<uint8_t>("G_BZLIFTINGEXECUTE") != 0;
  }
  EXPECT_TRUE(lift_requested);
  plc.set<uint8_t>("G_BAUTOSWITCH_CMD", 0);
  // Checked after every scan, so even a one-scan motor pulse is caught while Z stands at 10
  // against a lift coordinate of 50.
  for (int i = 0; i < 100; ++i) {
    rig.step();
    ASSERT_FALSE(rig.any_motor()) << "Z below the lift level";
  }
  // 1.0 short of the lift coordinate, which is expected to be close enough for the exchange to
  // proceed.
  rig.z_at(49.0);

  bool fast_seen = false, slow_seen = false, brakes_seen = false, switching_seen = false;
  // The flags accumulate because the phases fall in different scans. Fast travel needs both tables
  // moving in opposite directions within one scan, while slow travel of either table is enough.
  for (int i = 0; i < 6000 && !plc.get<uint8_t>("G_AUTOSWITCHDONE"); ++i) {
    rig.step();
    fast_seen |= rig.out("G_BOHIGHTTABLER") && rig.out("G_BOHIGHTTABLE_HS") && rig.out("G_BOLOWTABLEF") &&
                 rig.out("G_BOLOWTABLE_HS");
    slow_seen |= rig.out("G_BOHIGHTTABLELS") || rig.out("G_BOLOWTABLELS");
    brakes_seen |= rig.out("G_BOHIGHTTABLEBRAKE") && rig.out("G_BOLOWTABLEBRAKE");
    switching_seen |= plc.get<uint8_t>("G_BSWITCHING") != 0;
    if (i == 600) {
      EXPECT_TRUE(hal.get_bit("pin_0.__QX0_32")) << "machine locked during the run";
    }
  }
  // Tells a finished exchange from a loop that ran out of its 6000 scans.
  ASSERT_TRUE(plc.get<uint8_t>("G_AUTOSWITCHDONE"));
  EXPECT_TRUE(fast_seen && slow_seen && brakes_seen && switching_seen);
  rig.step(3);
  EXPECT_TRUE(rig.high.rear() && rig.low.front());
  EXPECT_TRUE(hal.get_bit("pin_0.__QX8_12")) << "high table held at the rear";
  EXPECT_TRUE(hal.get_bit("pin_0.__QX8_14")) << "low table held at the front";
  EXPECT_FALSE(hal.get_bit("pin_0.__QX0_32"));
  EXPECT_FALSE(hal.get_bit("pin_0.__QX8_20") || hal.get_bit("pin_0.__QX8_21"));
  for (const char* s : {"G_NAUTOSWITCHSTATE", "G_NHIGHTTBLESTATE", "G_NLOWTBLESTATE"}) EXPECT_EQ(plc.get<int16_t>(s), 0) << s;
  EXPECT_FALSE(plc.get<uint8_t>("G_BSWITCHING"));
  EXPECT_EQ(plc.get<int16_t>("G_NHIGHTWAITALARM"), 0);
  EXPECT_EQ(plc.get<int16_t>("G_NLOWWAITALARM"), 0);

  // The table emergency stop in the middle of the next exchange.
  plc.set<uint8_t>("G_BAUTOSWITCH_CMD", 1);
  rig.step(2);
  plc.set<uint8_t>("G_BAUTOSWITCH_CMD", 0);
  // Waits until the high table is in fast travel, so the stop hits a moving table.
  for (int i = 0; i < 3000 && !rig.out("G_BOHIGHTTABLE_HS"); ++i) rig.step();
  ASSERT_TRUE(rig.any_motor());
  rig.step(20);
  // A manual command left pending on purpose: the stop has to clear it as well as switch off the
  // motors.
  plc.set<uint8_t>("G_BHIGHTTABLEF_CMD", 1);
  hal.must("setp pin_0.__IX8_1 1");
  // Counts the scans from the stop input to the last motor output going off; the cap of 200 ends
  // the loop if one stays on.
  int scans = 0;
  while (rig.any_motor() && scans < 200) rig.step(), ++scans;
  EXPECT_LE(scans, 40 + 2) << "the filter time (40 ms) and a scan";
  EXPECT_FALSE(hal.get_bit("pin_0.__QX8_20") || hal.get_bit("pin_0.__QX8_21"));
  EXPECT_FALSE(plc.get<uint8_t>("G_BHIGHTTABLEF_CMD")) << "commands dropped";
  EXPECT_TRUE(plc.get<uint8_t>("G_SWITCHEMERGE"));
  hal.must("setp pin_0.__IX8_1 0");
}

}  // namespace
