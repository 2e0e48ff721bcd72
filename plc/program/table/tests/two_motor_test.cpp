#include "plc/program/table/two_motor.h"
#include "table_fixture.h"

namespace {

// The two-motor table in the top block, with both carriages and the four clamp cylinders modelled.
struct TwoMotorTest : TableFixture {
  std::unique_ptr<FB_2MOTORTABLESWITCHCTRL> top = make(FB_2MOTORTABLESWITCHCTRL_init__);
  TableCarriage high, low;
  Clamp hf, hr, lf, lr;
  bool model = true;

  LREAL* params() { return top->FBSWITCHDATA.A_DUALMOTORPALLET.value.table; }

  TwoMotorTest() {
    for (int i : {0, 1, 2, 7, 8, 9, 10, 11, 12, 13, 14, 28, 29, 30, 31, 32, 33, 34, 35}) params()[i] = 1.0;
    params()[5] = 200;  // brake delay, ms
    machine_ready();
    GSET(G_TABLE_MODLE, 6);
    z_homed_at(60.0);
    GSET(G_FLIFTCOORD, 50.0);
    GSET(G_BITABLEENABLE, 1);
    GSET(G_BIZINSAFEPOS, 1);
    high.at_front();
    low.at_rear();
    for (Clamp* c : {&hf, &hr, &lf, &lr}) c->step(true, false), c->since = 1000000, c->step(true, false);
    step(5);  // the conditioned inputs and the table enable settle
  }

  void sensors() {
    GSET(G_BIHIGHTTABLEF_INPLACE, high.front());
    GSET(G_BIHIGHTTABLER_INPLACE, high.rear());
    GSET(G_BIHIGHTTABLEF_SLOW, high.front_slow());
    GSET(G_BIHIGHTTABLER_SLOW, high.rear_slow());
    GSET(G_BILOWTABLEF_INPLACE, low.front());
    GSET(G_BILOWTABLER_INPLACE, low.rear());
    GSET(G_BILOWTABLEF_SLOW, low.front_slow());
    GSET(G_BILOWTABLER_SLOW, low.rear_slow());
    GSET(G_BIHIGHTF_CLAMPINPLACE, hf.clamped);
    GSET(G_BIHIGHTF_LOOSEINPLACE, hf.loose);
    GSET(G_BIHIGHTR_CLAMPINPLACE, hr.clamped);
    GSET(G_BIHIGHTR_LOOSEINPLACE, hr.loose);
    GSET(G_BILOWF_CLAMPINPLACE, lf.clamped);
    GSET(G_BILOWF_LOOSEINPLACE, lf.loose);
    GSET(G_BILOWR_CLAMPINPLACE, lr.clamped);
    GSET(G_BILOWR_LOOSEINPLACE, lr.loose);
  }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      if (model) sensors();
      FB_2MOTORTABLESWITCHCTRL_body__(top.get());
      clear_command_buffers();
      if (model) {
        high.step(GON(G_BOHIGHTTABLEF), GON(G_BOHIGHTTABLER), GON(G_BOHIGHTTABLE_HS), GON(G_BOHIGHTTABLELS),
                  GON(G_BOHIGHTTABLEBRAKE));
        low.step(GON(G_BOLOWTABLEF), GON(G_BOLOWTABLER), GON(G_BOLOWTABLE_HS), GON(G_BOLOWTABLELS),
                 GON(G_BOLOWTABLEBRAKE));
        hf.step(GON(G_BOHIGHTF_CLAMP), GON(G_BOHIGHTF_LOOSE));
        hr.step(GON(G_BOHIGHTR_CLAMP), GON(G_BOHIGHTR_LOOSE));
        lf.step(GON(G_BOLOWF_CLAMP), GON(G_BOLOWF_LOOSE));
        lr.step(GON(G_BOLOWR_CLAMP), GON(G_BOLOWR_LOOSE));
      }
      clock.tick();
    }
  }
  template <class F>
  int until(F done, int limit) {
    return scan_until([this] { step(); }, done, limit);
  }
  // A request held for `ms` and released.
  template <class Set>
  void press(Set set, int ms = 5) {
    set(1);
    step(ms);
    set(0);
  }
  bool any_motor() {
    return GON(G_BOHIGHTTABLEF) || GON(G_BOHIGHTTABLER) || GON(G_BOHIGHTTABLE_HS) || GON(G_BOHIGHTTABLELS) ||
           GON(G_BOLOWTABLEF) || GON(G_BOLOWTABLER) || GON(G_BOLOWTABLE_HS) || GON(G_BOLOWTABLELS);
  }
  // No motor on, both brakes applied, the machine not locked, every sequence idle.
  void expect_stopped(const std::string& what) {
    EXPECT_FALSE(any_motor()) << what;
    EXPECT_FALSE(GON(G_BOHIGHTTABLEBRAKE) || GON(G_BOLOWTABLEBRAKE)) << what << ": brake released";
    EXPECT_FALSE(GON(G_BOMACHINELOCK)) << what << ": machine locked";
    EXPECT_EQ(GGET(G_NHIGHTTBLESTATE), 0) << what;
    EXPECT_EQ(GGET(G_NLOWTBLESTATE), 0) << what;
    EXPECT_EQ(GGET(G_NAUTOSWITCHSTATE), 0) << what;
  }
  // Manual operation, the high table at the rear travelling forward on its held panel button or HMI
  // command, the low table at neither end.
  void manual_high_forward(bool by_command) {
    GSET(G_BITABLEMODESWITCH, 1);
    high.at_rear();
    low.position = 500;
    step(5);
    if (by_command)
      GSET(G_BHIGHTTABLEF_CMD, 1);
    else
      GSET(G_BIHIGHTTABLEF, 1);
    ASSERT_LT(until([&] { return GGET(G_NHIGHTTBLESTATE) == 60 && high.position > 100; }, 20000), 20000);
  }
};

// The parameter array: all zero inverts the sensors but keeps the buttons; times in milliseconds,
// NaN as no time; index 6 is not read.
TEST_F(TwoMotorTest, ParameterArrayUnpacksIntoTheOptions) {
  for (int i = 0; i < 100; ++i) params()[i] = 0.0;
  params()[6] = 1.0;
  params()[20] = 1500;
  params()[21] = std::nan("");
  model = false;
  step();
  EXPECT_EQ(GGET(G_SWITCHEMERGELOGIC), 0);
  EXPECT_EQ(GGET(G_BZINSAFEPOS_LOGIC), 0);
  EXPECT_EQ(GGET(G_BHIGHTTABLEF_INPLACELOGIC), 0);
  EXPECT_EQ(GGET(G_BLOWR_LOOSEINPLACELOGIC), 0);
  for (BOOL b : {GGET(G_BTABLEAUTOSWITCHLOGIC), GGET(G_BLOWTABLEF_LOGIC), GGET(G_BLOWTABLER_LOGIC),
                 GGET(G_BHIGHTTABLEF_LOGIC), GGET(G_BHIGHTTABLER_LOGIC)})
    EXPECT_EQ(b, 1) << "button polarities are not in the array";
  EXPECT_EQ(time_ms(GGET(G_THIGHTWAITSLOWTIME)), 1500);
  EXPECT_EQ(time_ms(GGET(G_THIGHTWAITINPLACETIME)), 0);
  EXPECT_EQ(GGET(G_BSLOWRANGEALAWYSVAILD), 0) << "index 6 reaches nothing";
  // Inverted: a sensor whose pin is off reads on.
  EXPECT_EQ(GGET(G_BHIGHTTABLER_INPLACE), 1);
  EXPECT_EQ(GGET(G_BHIGHTF_CYLINDERCLAMP), 0) << "clamp switches are never inverted";
}

// Debounce: with polarity TRUE a pulse shorter than the filter time never arrives and a longer one
// arrives that late; with FALSE the conditioned signal rises at once and falls that late.
TEST_F(TwoMotorTest, InputsAreDebouncedByTheirPolarity) {
  model = false;
  GSET(G_NFILTERTIME, ms_time(20));
  GSET(G_BIHIGHTTABLEF, 1);
  step(15);
  GSET(G_BIHIGHTTABLEF, 0);
  bool seen = false;
  for (int i = 0; i < 40; ++i) step(), seen |= GON(G_BHIGHTTABLEF);
  EXPECT_FALSE(seen) << "a 15 ms pulse is filtered away";
  GSET(G_BIHIGHTTABLEF, 1);
  EXPECT_EQ(until([] { return GON(G_BHIGHTTABLEF); }, 100), 21) << "20 ms after the first scan that saw it";

  params()[9] = 0.0;  // high front in-place sensor inverted
  GSET(G_BIHIGHTTABLEF_INPLACE, 1);
  step(30);
  EXPECT_EQ(GGET(G_BHIGHTTABLEF_INPLACE), 0);
  GSET(G_BIHIGHTTABLEF_INPLACE, 0);
  step();
  EXPECT_EQ(GGET(G_BHIGHTTABLEF_INPLACE), 1) << "the active edge passes at once";
  GSET(G_BIHIGHTTABLEF_INPLACE, 1);
  EXPECT_EQ(until([] { return !GON(G_BHIGHTTABLEF_INPLACE); }, 100), 21);
}

// A table reset held 5 s gives one 1 s pulse on the enable-reset output and holds the enable off.
TEST_F(TwoMotorTest, TableResetGivesOnePulse) {
  model = false;
  ASSERT_TRUE(GON(G_BOTABLEENABLE));
  GSET(G_BTABLERESET_CMD, 1);
  int pulse = 0, rises = 0;
  bool last = false;
  for (int i = 0; i < 5000; ++i) {
    step();
    EXPECT_FALSE(GON(G_BOTABLEENABLE));
    const bool q = GON(G_BOTABLEENBLERESET);
    pulse += q;
    rises += q && !last;
    last = q;
  }
  EXPECT_EQ(rises, 1);
  EXPECT_NEAR(pulse, 1000, 1);
}

// First boot of every table type: the clamp, bolt and lifting-cylinder outputs follow the in-place
// sensors; no table at an end raises 1118 in slot 342 and changes nothing.
TEST_F(TableFixture, FirstBootMatchesThePosition) {
  struct Case {
    const char* name;
    INT type;
    bool front, rear, single;
    int expect_alarm;
    // HE: up cyl A,B, down cyl A,B, up bolt A,B, down bolt A,B
    int outputs[8];
  };
  const Case he[] = {{"HE front", 0, true, false, false, 0, {0, 1, 1, 0, 0, 1, 1, 0}},
                     {"HE rear", 0, false, true, false, 0, {1, 0, 0, 1, 1, 0, 0, 1}},
                     {"HE single", 0, true, false, true, 0, {0, 1, 0, 1, 0, 1, 0, 1}},
                     {"HE neither", 0, false, false, false, 1118, {7, 7, 7, 7, 7, 7, 7, 7}}};
  for (const Case& c : he) {
    auto fb = make(FB_SWITCHFIRSTBOOT_init__);
    for (auto* o : {__GET_GLOBAL_G_BOUPCYLINDER_A(), __GET_GLOBAL_G_BOUPCYLINDER_B(), __GET_GLOBAL_G_BODOWNCYLINDER_A(),
                    __GET_GLOBAL_G_BODOWNCYLINDER_B(), __GET_GLOBAL_G_BOUPBOLT_A(), __GET_GLOBAL_G_BOUPBOLT_B(),
                    __GET_GLOBAL_G_BODOWNBOLT_A(), __GET_GLOBAL_G_BODOWNBOLT_B()})
      *o = 7;  // untouched marker
    set_alarm_slot(342, 0);
    GSET(G_TABLE_MODLE, c.type);
    GSET(G_BTABLEF_INPLACE, c.front);
    GSET(G_BTABLER_INPLACE, c.rear);
    GSET(G_TABLESINGLECYLINDERENABLE, c.single);
    GSET(G_BSWITCHTSAFEDOORCLOSECTRL, 0);
    FB_SWITCHFIRSTBOOT_body__(fb.get());
    const BOOL got[8] = {GGET(G_BOUPCYLINDER_A), GGET(G_BOUPCYLINDER_B), GGET(G_BODOWNCYLINDER_A),
                         GGET(G_BODOWNCYLINDER_B), GGET(G_BOUPBOLT_A),  GGET(G_BOUPBOLT_B),
                         GGET(G_BODOWNBOLT_A),     GGET(G_BODOWNBOLT_B)};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], c.outputs[i]) << c.name << " output " << i;
    EXPECT_EQ(alarm_slot(342), c.expect_alarm) << c.name;
    EXPECT_EQ(GGET(G_BSWITCHTSAFEDOORCLOSECTRL), c.expect_alarm == 0) << c.name;
  }

  // ME/DE: main cylinder by the front sensor, each level locked with its pallet.
  for (INT type : {1, 2}) {
    auto fb = make(FB_SWITCHFIRSTBOOT_init__);
    GSET(G_TABLE_MODLE, type);
    GSET(G_BTABLEF_INPLACE, 1);
    GSET(G_BTABLER_INPLACE, 0);
    GSET(G_BTABLEUPINPLACE, 1);
    GSET(G_BUPTABLE_CHECK, 1);
    GSET(G_BTABLEDOWNINPLACE, 1);
    GSET(G_BDOWNTABLE_CHECK, 0);
    FB_SWITCHFIRSTBOOT_body__(fb.get());
    EXPECT_EQ(GGET(G_BOCYLINDER_A), 0);
    EXPECT_EQ(GGET(G_BOCYLINDER_B), 1);
    EXPECT_EQ(GGET(G_BOUPCYLINDER_B), 1);
    EXPECT_EQ(GGET(G_BODOWNCYLINDER_A), 1) << "no pallet on the lower level";
    EXPECT_EQ(GGET(G_BSWITCHTSAFEDOORCLOSECTRL), 1);
  }

  // Two-motor: high front + low rear, high rear + low front, both rear, both front.
  const struct {
    bool hf, hr, lf, lr;
    int states[4];  // high front, high rear, low front, low rear; 7 untouched
    bool door;
  } two[] = {{true, false, false, true, {1, 0, 0, 1}, true},
             {false, true, true, false, {0, 1, 1, 0}, true},
             {false, true, false, true, {0, 0, 0, 1}, false},
             {true, false, true, false, {7, 7, 7, 7}, false}};
  for (const auto& c : two) {
    auto fb = make(FB_SWITCHFIRSTBOOT_init__);
    GSET(G_TABLE_MODLE, 6);
    GSET(G_BHIGHTTABLEF_INPLACE, c.hf);
    GSET(G_BHIGHTTABLER_INPLACE, c.hr);
    GSET(G_BLOWTABLEF_INPLACE, c.lf);
    GSET(G_BLOWTABLER_INPLACE, c.lr);
    for (auto* s : {__GET_GLOBAL_G_BHIGHTFCYLINDERSTATE(), __GET_GLOBAL_G_BHIGHTRCYLINDERSTATE(),
                    __GET_GLOBAL_G_BLOWFCYLINDERSTATE(), __GET_GLOBAL_G_BLOWRCYLINDERSTATE()})
      *s = 7;
    GSET(G_BSWITCHTSAFEDOORCLOSECTRL, 1);
    set_alarm_slot(342, 0);
    FB_SWITCHFIRSTBOOT_body__(fb.get());
    const BOOL got[4] = {GGET(G_BHIGHTFCYLINDERSTATE), GGET(G_BHIGHTRCYLINDERSTATE), GGET(G_BLOWFCYLINDERSTATE),
                         GGET(G_BLOWRCYLINDERSTATE)};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], c.states[i]) << i;
    EXPECT_EQ(GGET(G_BSWITCHTSAFEDOORCLOSECTRL), c.door);
    EXPECT_EQ(alarm_slot(342), 0);
  }
}

// Clamp done follows the clamp sensor exactly; with the delay option it comes the delay after the
// command whatever the sensor says, and a loose command in between restarts it.
TEST_F(TableFixture, CylinderReportsBySensorOrDelay) {
  auto cyl = make(FB_SWITCHCYLINDER_init__);
  GSET(G_BHIGHTFCYLINDERSTATE, 1);
  for (bool sensor : {false, true, false}) {
    GSET(G_BHIGHTF_CLAMPINPLACE, sensor);
    FB_SWITCHCYLINDER_body__(cyl.get());
    clock.tick();
    EXPECT_EQ(GGET(G_BHIGHTF_CLAMPDONE), sensor);
    EXPECT_EQ(GGET(G_BHIGHTF_LOOSEDONE), 0);
    EXPECT_EQ(GGET(G_BOHIGHTF_CLAMP), 1);
    EXPECT_EQ(GGET(G_BOHIGHTF_LOOSE), 0);
  }
  GSET(G_BCYLINDERCLAMP_USEDELAY, 1);
  GSET(G_TCYLINDER_CLAMPDELAY, ms_time(300));
  const auto scans_to_done = [&] {
    int n = 0;
    do FB_SWITCHCYLINDER_body__(cyl.get()), clock.tick(), ++n;
    while (!GON(G_BHIGHTF_CLAMPDONE) && n < 1000);
    return n;
  };
  EXPECT_EQ(scans_to_done(), 301);
  GSET(G_BHIGHTFCYLINDERSTATE, 0);
  FB_SWITCHCYLINDER_body__(cyl.get());
  EXPECT_EQ(GGET(G_BHIGHTF_CLAMPDONE), 0);
  GSET(G_BHIGHTFCYLINDERSTATE, 1);
  EXPECT_EQ(scans_to_done(), 301) << "the delay starts again";
}

// The full automatic exchange: high table front, low table rear; Z lifted first.
TEST_F(TwoMotorTest, AutomaticExchangeSwapsTheTables) {
  GSET(G_FZCOORDINATE, 10.0);
  step(10);
  GSET(G_BAUTOSWITCH_CMD, 1);
  step();
  EXPECT_TRUE(GON(G_BZLIFTINGEXECUTE));
  GSET(G_BAUTOSWITCH_CMD, 0);
  step(200);
  EXPECT_FALSE(any_motor()) << "Z is still below the lift level";
  EXPECT_EQ(GGET(G_NAUTOSWITCHSTATE), 10);
  GSET(G_FZCOORDINATE, 49.0);
  bool fast_both = false, slow_seen = false;
  int scans = 0;
  for (; scans < 20000 && !GON(G_AUTOSWITCHDONE); ++scans) {
    step();
    fast_both |= GON(G_BOHIGHTTABLER) && GON(G_BOHIGHTTABLE_HS) && GON(G_BOLOWTABLEF) && GON(G_BOLOWTABLE_HS);
    slow_seen |= GON(G_BOHIGHTTABLELS) && !GON(G_BOHIGHTTABLE_HS);
    if (GON(G_BOHIGHTTABLER)) {
      EXPECT_TRUE(GON(G_BOHIGHTTABLEBRAKE));
    }
    EXPECT_TRUE(GON(G_BOMACHINELOCK) || GGET(G_NAUTOSWITCHSTATE) == 0);
  }
  ASSERT_TRUE(GON(G_AUTOSWITCHDONE));
  EXPECT_TRUE(fast_both);
  EXPECT_TRUE(slow_seen);
  EXPECT_TRUE(high.rear());
  EXPECT_TRUE(low.front());
  step(2);
  EXPECT_EQ(GGET(G_NAUTOSWITCHSTATE), 0);
  EXPECT_EQ(GGET(G_NHIGHTTBLESTATE), 0);
  EXPECT_EQ(GGET(G_NLOWTBLESTATE), 0);
  EXPECT_FALSE(GON(G_BOMACHINELOCK));
  EXPECT_FALSE(GON(G_BOHIGHTTABLEBRAKE) || GON(G_BOLOWTABLEBRAKE));
  EXPECT_TRUE(GON(G_BOHIGHTR_CLAMP)) << "high table held at the rear";
  EXPECT_TRUE(GON(G_BOLOWF_CLAMP)) << "low table held at the front";
  EXPECT_FALSE(GON(G_BOHIGHTF_CLAMP) || GON(G_BOLOWR_CLAMP));
  EXPECT_EQ(GGET(G_NHIGHTWAITALARM), 0);
  EXPECT_EQ(GGET(G_NLOWWAITALARM), 0);
}

// The table emergency stop mid-travel: motors and brakes off once it passed the input filter (the
// filter time, here 0, plus one scan), commands dropped.
TEST_F(TwoMotorTest, EmergencyStopMidTravel) {
  GSET(G_BAUTOSWITCH_CMD, 1);
  ASSERT_LT(until([] { return GON(G_BOHIGHTTABLE_HS); }, 5000), 5000);
  step(100);
  GSET(G_BHIGHTTABLEF_CMD, 1);
  GSET(G_BITABLEEMERGE, 1);
  step();
  EXPECT_TRUE(any_motor()) << "the filter takes one scan";
  step();
  EXPECT_FALSE(any_motor());
  EXPECT_FALSE(GON(G_BOHIGHTTABLEBRAKE) || GON(G_BOLOWTABLEBRAKE));
  EXPECT_FALSE(GON(G_BAUTOSWITCH_CMD) || GON(G_BHIGHTTABLEF_CMD));
  EXPECT_TRUE(GON(G_SWITCHEMERGE));
  GSET(G_BITABLEEMERGE, 0);
  step(100);
  EXPECT_FALSE(any_motor()) << "nothing restarts by itself";
}

// Two requests together start nothing, though the request still raises the Z alarms.
TEST_F(TwoMotorTest, TwoRequestsStartNothing) {
  GSET(G_BIZINSAFEPOS, 0);
  GSET(G_BIHIGHTTABLEF, 1);
  GSET(G_BILOWTABLER, 1);
  step(300);
  EXPECT_EQ(top->NBUTTONNUM.value, 2);
  EXPECT_EQ(GGET(G_NAUTOSWITCHSTATE), 0);
  EXPECT_FALSE(any_motor());
  EXPECT_TRUE(GON(G_BTABLEZSAFEPOSALARM));
  GSET(G_BIZINSAFEPOS, 1);
  GSET(G_BILOWTABLER, 0);
  step(5);
  EXPECT_EQ(GGET(G_NAUTOSWITCHSTATE), 0) << "the remaining request had its edge while another was on";
}

// Manual: hold to run; releasing stops in that scan with the brake applied. A table alone waits in
// 80 with its clamp open, because the clamp follows the other table's rear sensor.
TEST_F(TwoMotorTest, ManualTravelIsHoldToRun) {
  GSET(G_BITABLEMODESWITCH, 1);
  high.at_rear();
  low.position = 500;  // neither end: the low table holds nothing
  GSET(G_BIHIGHTTABLEF, 1);
  ASSERT_LT(until([] { return GON(G_BOHIGHTTABLEF); }, 2000), 2000);
  EXPECT_TRUE(GON(G_BOHIGHTTABLELS)) << "manual travel is slow";
  EXPECT_FALSE(GON(G_BOHIGHTTABLE_HS));
  step(50);
  GSET(G_BIHIGHTTABLEF, 0);
  step();
  EXPECT_EQ(GGET(G_NHIGHTTBLESTATE), 0);
  EXPECT_FALSE(GON(G_BOHIGHTTABLEF) || GON(G_BOHIGHTTABLELS) || GON(G_BOHIGHTTABLEBRAKE));
  GSET(G_BIHIGHTTABLEF, 1);
  ASSERT_LT(until([&] { return GGET(G_NHIGHTTBLESTATE) == 80; }, 20000), 20000);
  step(2000);
  EXPECT_EQ(GGET(G_NHIGHTTBLESTATE), 80);
  EXPECT_FALSE(GON(G_BOHIGHTTABLEBRAKE));
  EXPECT_FALSE(GON(G_BHIGHTFCYLINDERSTATE));
  EXPECT_TRUE(high.front());
}

// In-place supervision: without the alarm option the table counts as arrived the supervision time
// after its motor started; with it the travel ends with code 2.
TEST_F(TwoMotorTest, InPlaceTimeoutArrivesOrAlarms) {
  for (bool alarm : {false, true}) {
    top = make(FB_2MOTORTABLESWITCHCTRL_init__);
    for (int i : {0, 1, 2, 7, 8, 9, 10, 11, 12, 13, 14, 28, 29, 30, 31, 32, 33, 34, 35}) params()[i] = 1.0;
    params()[5] = 200;
    params()[17] = 1.0;
    params()[19] = alarm;
    params()[21] = 300;
    step(5);
    GSET(G_NHIGHTWAITALARM, 0);
    high.at_rear();
    high.slow = high.fast = 0.0;  // the table never gets anywhere
    low.at_front();
    GSET(G_BIHIGHTTABLEF, 1);  // automatic: bring the high table to the front
    step(5);
    GSET(G_BIHIGHTTABLEF, 0);
    ASSERT_LT(until([] { return GON(G_BOHIGHTTABLEF); }, 5000), 5000);
    const int scans = until([] { return GGET(G_NHIGHTTBLESTATE) == 0 || GGET(G_NHIGHTTBLESTATE) >= 80; }, 5000);
    EXPECT_NEAR(scans, 302, 2) << "alarm option " << alarm;
    EXPECT_EQ(GGET(G_NHIGHTWAITALARM), alarm ? 2 : 0);
    EXPECT_EQ(GGET(G_NHIGHTTBLESTATE), alarm ? 0 : 80);
    high.slow = 0.2, high.fast = 1.0;
  }
}

// Both in-place sensors of the high table: code 5 in every scan (the alarm handling resets it).
TEST_F(TwoMotorTest, BothInPlaceSensorsAlarmEveryScan) {
  model = false;
  GSET(G_BIHIGHTTABLEF_INPLACE, 1);
  GSET(G_BIHIGHTTABLER_INPLACE, 1);
  step(2);
  for (int i = 0; i < 3; ++i) {
    step();
    EXPECT_EQ(GGET(G_NHIGHTWAITALARM), 5);
    GSET(G_NHIGHTWAITALARM, 0);
  }
  set_alarm_slot(332, 1108);
  GSET(G_BIHIGHTTABLER_INPLACE, 0);
  step(2);
  EXPECT_EQ(alarm_slot(332), 0);
}

// Both tables at the rear: the exchange brings only the high table forward.
TEST_F(TwoMotorTest, BothAtRearMovesOnlyTheHighTable) {
  high.at_rear();
  low.at_rear();
  GSET(G_BAUTOSWITCH_CMD, 1);
  step(3);
  GSET(G_BAUTOSWITCH_CMD, 0);
  bool low_moved = false;
  for (int i = 0; i < 20000 && !GON(G_AUTOSWITCHDONE); ++i) step(), low_moved |= GON(G_BOLOWTABLEF) || GON(G_BOLOWTABLER);
  EXPECT_TRUE(GON(G_AUTOSWITCHDONE));
  EXPECT_FALSE(low_moved);
  EXPECT_TRUE(high.front());
}

// One table in place and the other lost: the no-sensor flag stays up and slot 293 is not cleared.
TEST_F(TwoMotorTest, LostTableKeepsTheSensorAlarm) {
  low.position = 500;
  set_alarm_slot(293, 1066);
  for (int i = 0; i < 3; ++i) {
    step();
    EXPECT_TRUE(GON(G_BTABLENOINPLACESENSOR_ALRAM));
    EXPECT_EQ(alarm_slot(293), 1066);
    GSET(G_BTABLENOINPLACESENSOR_ALRAM, 0);  // as the alarm handling does
  }
  low.at_rear();
  step(60);
  EXPECT_EQ(alarm_slot(293), 0) << "both tables found again";
}

// With the XY back-load check the HMI sees the request while the high table waits, though the low
// table is idle, and the table goes on once the HMI answers.
TEST_F(TwoMotorTest, BackLoadHandshakeReachesTheHmi) {
  GSET(G_BXYBACKLOADPOSCHECK, 1);
  GSET(G_BAUTOSWITCH_CMD, 1);
  step(3);
  GSET(G_BAUTOSWITCH_CMD, 0);
  ASSERT_LT(until([] { return GON(G_BXYBACKLOADPOSSTATUSTOHMI); }, 100), 100);
  step(20);
  EXPECT_TRUE(GON(G_BXYBACKLOADPOSSTATUSTOHMI));
  EXPECT_FALSE(any_motor());
  GSET(G_BXYBACKLOADPOSDONESTATUSTOPLC, 1);
  // The exchange and then each table ask once more.
  for (int i = 0; i < 20 && !GON(G_BOHIGHTTABLEBRAKE); ++i) {
    step(5);
    GSET(G_BXYBACKLOADPOSDONESTATUSTOPLC, 1);
  }
  EXPECT_LT(until([&] { return any_motor(); }, 5000), 5000);
}

// The stop list, one condition at a time, from manual and from automatic travel: every motor off,
// both brakes applied, the lock dropped, the HMI's table commands dropped; nothing restarts once the
// stop is gone. Besides the machine's stops: the table's stop, reset and emergency stop, the HMI's
// stop, the panel emergency stop, Z out of its safe position and the table not enabled.
TEST_F(TwoMotorTest, EveryStopEndsTheTravel) {
  std::vector<StopCondition> stops = machine_stops();
  stops.insert(stops.end(),
               {{"table stop command", [] { GSET(G_BTABLESTOP_CMD, 1); }, [] { GSET(G_BTABLESTOP_CMD, 0); }},
                {"table reset command", [] { GSET(G_BTABLERESET_CMD, 1); }, [] { GSET(G_BTABLERESET_CMD, 0); }},
                {"table emergency stop", [] { GSET(G_BITABLEEMERGE, 1); }, [] { GSET(G_BITABLEEMERGE, 0); }},
                {"HMI table stop", [] { GSET(G_BTABLESTOP_HMI, 1); }, [] {}},
                {"panel emergency stop", [] { GSET(G_BCONTROLPANELEMERGENCYSTOP, 1); },
                 [] { GSET(G_BCONTROLPANELEMERGENCYSTOP, 0); }},
                {"Z out of its safe position", [] { GSET(G_BIZINSAFEPOS, 0); }, [] { GSET(G_BIZINSAFEPOS, 1); }},
                {"table not enabled", [] { GSET(G_BITABLEENABLE, 0); }, [] { GSET(G_BITABLEENABLE, 1); }}});
  for (bool manual : {false, true}) {
    for (const StopCondition& stop : stops) {
      const std::string what = std::string(manual ? "manual, " : "automatic, ") + stop.name;
      top = make(FB_2MOTORTABLESWITCHCTRL_init__);
      for (int i : {0, 1, 2, 7, 8, 9, 10, 11, 12, 13, 14, 28, 29, 30, 31, 32, 33, 34, 35}) params()[i] = 1.0;
      params()[5] = 200;
      GSET(G_BITABLEMODESWITCH, 0);
      high.at_front();
      low.at_rear();
      step(5);
      if (manual) {
        manual_high_forward(false);
      } else {
        GSET(G_BAUTOSWITCH_CMD, 1);
        ASSERT_LT(until([&] { return any_motor() && high.position < 900; }, 20000), 20000) << what;
      }
      stop.apply();
      step(2);
      expect_stopped(what);
      EXPECT_FALSE(GON(G_BHIGHTTABLEF_CMD) || GON(G_BAUTOSWITCH_CMD)) << what << ": commands dropped";
      stop.clear();
      const double high_at = high.position, low_at = low.position;
      step(500);  // the panel button still held
      expect_stopped(what + ", after the stop");
      EXPECT_EQ(high.position, high_at) << what;
      EXPECT_EQ(low.position, low_at) << what;
      GSET(G_BIHIGHTTABLEF, 0);
    }
  }
}

// The table deselected mid-travel (tables switched off, or another type as a parameter download
// sets it) switches its motor off and applies its brake in that scan, and stays so whatever follows.
TEST_F(TwoMotorTest, DeselectedTableStops) {
  for (bool switched_off : {true, false}) {
    top = make(FB_2MOTORTABLESWITCHCTRL_init__);
    for (int i : {0, 1, 2, 7, 8, 9, 10, 11, 12, 13, 14, 28, 29, 30, 31, 32, 33, 34, 35}) params()[i] = 1.0;
    params()[5] = 200;
    GSET(G_BSWITCHTABLEOPEN, 1);
    GSET(G_TABLE_MODLE, 6);
    step(5);
    manual_high_forward(true);
    if (switched_off)
      GSET(G_BSWITCHTABLEOPEN, 0);
    else
      GSET(G_TABLE_MODLE, 1);
    step();
    expect_stopped(switched_off ? "switched off" : "type 1");
    GSET(G_BHIGHTTABLEF_CMD, 0);
    GSET(G_BITABLEEMERGE, 1);
    GSET(G_BOEMERGENCYSTOPOUT, 0);
    GSET(G_BHEARTCHECKWITHHMI, 0);
    const double at = high.position;
    step(1000);
    expect_stopped("later");
    EXPECT_EQ(high.position, at);
    GSET(G_BITABLEEMERGE, 0);
    GSET(G_BOEMERGENCYSTOPOUT, 1);
    GSET(G_BHEARTCHECKWITHHMI, 1);
    GSET(G_BSWITCHTABLEOPEN, 1);
    GSET(G_TABLE_MODLE, 6);
  }
}

// A change of mode stops the table at once, at every step of a manual travel either way: the selector
// turned to automatic with the button still held stops the motors, applies the brake, clears the state
// and drops the lock in the scan the mode changes; releasing the button afterwards starts nothing, and
// the table stands for good.
TEST_F(TwoMotorTest, TurningToAutomaticStopsAManualTravelAtEveryStep) {
  for (const bool forward : {true, false}) {
    for (const INT at : {30, 40, 50, 60, 70, 80}) {
      const INT state = forward ? at : at + 90;
      SCOPED_TRACE((forward ? "forward, state " : "backward, state ") + std::to_string(state));
      top = make(FB_2MOTORTABLESWITCHCTRL_init__);
      for (int i : {0, 1, 2, 7, 8, 9, 10, 11, 12, 13, 14, 28, 29, 30, 31, 32, 33, 34, 35}) params()[i] = 1.0;
      params()[5] = 200;
      GSET(G_BITABLEMODESWITCH, 1);
      if (forward)
        high.at_rear();
      else
        high.at_front();
      low.position = 500;
      step(20);
      ASSERT_TRUE(GON(G_BOTABLEMODEMANUAL));
      auto button = [forward](BOOL v) {
        if (forward)
          GSET(G_BHIGHTTABLEF_CMD, v);
        else
          GSET(G_BHIGHTTABLER_CMD, v);
      };
      button(1);
      ASSERT_LT(until([&] { return GGET(G_NHIGHTTBLESTATE) == state; }, 20000), 20000);
      GSET(G_BITABLEMODESWITCH, 0);  // to automatic, the button still held
      ASSERT_LT(until([] { return !GON(G_BOTABLEMODEMANUAL); }, 1000), 1000);
      expect_stopped("in the scan the mode changed");
      step();
      button(0);
      const double where = high.position;
      for (int i = 0; i < 3000; ++i) {
        step();
        ASSERT_FALSE(any_motor() || GON(G_BOHIGHTTABLEBRAKE) || GON(G_BOMACHINELOCK)) << "scan " << i;
      }
      expect_stopped("3 s later");
      EXPECT_EQ(high.position, where);
      GSET(G_BHIGHTTABLEF_CMD, 0);
      GSET(G_BHIGHTTABLER_CMD, 0);
    }
  }
}

// The other way: an automatic exchange under way stops when the selector turns to manual, and no
// table moves on without a new request.
TEST_F(TwoMotorTest, TurningToManualStopsAnAutomaticExchange) {
  GSET(G_BAUTOSWITCH_CMD, 1);
  step();
  GSET(G_BAUTOSWITCH_CMD, 0);
  ASSERT_LT(until([] { return GON(G_BOHIGHTTABLER) && GON(G_BOLOWTABLEF); }, 20000), 20000);
  step(100);
  GSET(G_BITABLEMODESWITCH, 1);
  ASSERT_LT(until([] { return GON(G_BOTABLEMODEMANUAL); }, 1000), 1000);
  expect_stopped("in the scan the mode changed");
  const double high_at = high.position, low_at = low.position;
  step(3000);
  expect_stopped("3 s later");
  EXPECT_EQ(high.position, high_at);
  EXPECT_EQ(low.position, low_at);
}

// The tables switched off in the scan after an exchange ended: the machine lock of that last scan is
// dropped, not kept for as long as the tables stay off.
TEST_F(TwoMotorTest, SwitchingTheTablesOffDropsTheLockOfTheLastScan) {
  GSET(G_BAUTOSWITCH_CMD, 1);
  step();
  GSET(G_BAUTOSWITCH_CMD, 0);
  ASSERT_LT(until([] { return GON(G_AUTOSWITCHDONE); }, 20000), 20000);
  GSET(G_BSWITCHTABLEOPEN, 0);
  step(1000);
  EXPECT_FALSE(GON(G_BOMACHINELOCK));
  EXPECT_FALSE(GON(G_BSWITCHING));
  expect_stopped("switched off");
}

// Manual reversal near the front: the HMI's forward command dropped and the backward one given in
// one scan stops the forward motor and applies the brake in that scan; the table then starts backward
// from idle, and the forward motor is never on again.
TEST_F(TwoMotorTest, ManualReversalStopsFirst) {
  manual_high_forward(true);
  ASSERT_LT(until([&] { return high.position > 900; }, 20000), 20000);
  GSET(G_BHIGHTTABLEF_CMD, 0);
  GSET(G_BHIGHTTABLER_CMD, 1);
  step();
  EXPECT_FALSE(GON(G_BOHIGHTTABLEF) || GON(G_BOHIGHTTABLELS) || GON(G_BOHIGHTTABLE_HS));
  EXPECT_FALSE(GON(G_BOHIGHTTABLEBRAKE));
  EXPECT_EQ(GGET(G_NHIGHTTBLESTATE), 0);
  const double turned_at = high.position;
  for (int i = 0; i < 3000; ++i) {
    step();
    ASSERT_FALSE(GON(G_BOHIGHTTABLEF)) << "scan " << i;
  }
  EXPECT_TRUE(GON(G_BOHIGHTTABLER) && GON(G_BOHIGHTTABLEBRAKE));
  EXPECT_LT(high.position, turned_at - 100);
}

// Hold to run on the running direction: backward added to a held forward starts nothing and the table
// goes on forward; forward released then stops it in that scan, though backward is held.
TEST_F(TwoMotorTest, TravelStopsWhenItsOwnCommandIsReleased) {
  manual_high_forward(true);
  GSET(G_BHIGHTTABLER_CMD, 1);
  step(50);
  EXPECT_TRUE(GON(G_BOHIGHTTABLEF) && GON(G_BOHIGHTTABLEBRAKE)) << "forward goes on";
  GSET(G_BHIGHTTABLEF_CMD, 0);
  step();
  EXPECT_FALSE(any_motor() || GON(G_BOHIGHTTABLEBRAKE)) << "in the scan forward is released";
  step();  // the lock follows the states in the next scan
  expect_stopped("forward released");
  const double at = high.position;
  step(300);
  EXPECT_EQ(high.position, at) << "the backward press was spent while forward was held";
  expect_stopped("later");
}

// With loosening confirmed by delay (option 36, delay 2,000 ms at index 39) the brake is released no
// sooner than that delay after the last loose command, also when the cylinder was clamped and loosened
// again while the table was stopped.
TEST_F(TwoMotorTest, LooseDelayRestartsAcrossAStop) {
  params()[36] = 1.0;
  params()[39] = 2000;
  manual_high_forward(true);
  GSET(G_BTABLESTOP_CMD, 1);
  step(10);
  ASSERT_FALSE(any_motor());
  GSET(G_BIHIGHTF_CYLINDERCLAMP, 1);
  step(100);
  ASSERT_TRUE(GON(G_BHIGHTFCYLINDERSTATE));
  GSET(G_BIHIGHTF_CYLINDERCLAMP, 0);
  step();
  ASSERT_FALSE(GON(G_BHIGHTFCYLINDERSTATE));  // loose command
  GSET(G_BTABLESTOP_CMD, 0);
  GSET(G_BHIGHTTABLEF_CMD, 0);
  step(5);
  GSET(G_BHIGHTTABLEF_CMD, 1);
  const int scans = until([] { return GON(G_BOHIGHTTABLEBRAKE); }, 5000);
  EXPECT_GE(scans + 6, 2000) << "brake released " << scans + 6 << " ms after the loose command";
  EXPECT_LT(scans, 5000);
}

// A lift coordinate that is not a number: Z at 0 gets no permission, so no motor starts, and the
// request raises the alarm; nothing is lifted.
TEST_F(TwoMotorTest, LiftLevelThatIsNotANumberRefusesThePermission) {
  GSET(G_FZCOORDINATE, 0.0);
  GSET(G_FLIFTCOORD, std::numeric_limits<double>::quiet_NaN());
  GSET(G_BHIGHTTABLER_CMD, 1);
  step(500);
  EXPECT_FALSE(GON(G_BOEXCHANGEPERMIS));
  EXPECT_FALSE(any_motor() || GON(G_BOHIGHTTABLEBRAKE) || GON(G_BOLOWTABLEBRAKE));
  EXPECT_TRUE(GON(SWITCHBOARDALARM3));
  EXPECT_FALSE(GON(G_BZLIFTINGEXECUTE));
}

// An automatic exchange whose low table ends with its in-place alarm (the table gets nowhere) gives
// up: the high table stops too, whether still travelling or waiting at the rear for the other table,
// with its brake applied, and the lock drops; the low table's alarm code shows it.
TEST_F(TwoMotorTest, ExchangeGivesUpWhenATableEndsWithoutItsDoneFlag) {
  for (int supervision_ms : {300, 3000}) {
    top = make(FB_2MOTORTABLESWITCHCTRL_init__);
    for (int i : {0, 1, 2, 7, 8, 9, 10, 11, 12, 13, 14, 28, 29, 30, 31, 32, 33, 34, 35}) params()[i] = 1.0;
    params()[5] = 200;
    params()[23] = 1.0;  // low table: in-place supervision, with its alarm
    params()[25] = 1.0;
    params()[27] = supervision_ms;
    high.at_front();
    low.at_rear();
    low.fast = low.slow = 0.0;
    GSET(G_NLOWWAITALARM, 0);
    step(5);
    GSET(G_BAUTOSWITCH_CMD, 1);
    step(3);
    GSET(G_BAUTOSWITCH_CMD, 0);
    ASSERT_LT(until([] { return GON(G_BOLOWTABLEF); }, 5000), 5000);
    bool high_waited_at_rear = false;
    const int scans = until(
        [&] {
          high_waited_at_rear |= GGET(G_NHIGHTTBLESTATE) == 170;
          return GGET(G_NAUTOSWITCHSTATE) == 0;
        },
        30000);
    EXPECT_NEAR(scans, supervision_ms, 5) << supervision_ms;
    EXPECT_EQ(high_waited_at_rear, supervision_ms == 3000);
    EXPECT_EQ(GGET(G_NLOWWAITALARM), 2);
    step();
    expect_stopped(std::to_string(supervision_ms) + " ms");
    EXPECT_FALSE(GON(G_AUTOSWITCHDONE));
    low.slow = 0.2, low.fast = 1.0;
  }
}

}  // namespace
