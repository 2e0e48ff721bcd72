// The fly-cut laser of task 3 scanned one 1000 µs scan at a time on a fresh segment: the pattern
// generator on its own, the fly power block, and the fly-cut block with its micro-joints and states.
#include <cstdint>
#include <limits>
#include <vector>

#include "laser_fixture.h"
#include "plc/program/process/fly_laser.h"

namespace {

constexpr UDINT ON = 0xFFFFFFFFu;
using Words = std::vector<UDINT>;

QTRDATAMONITOR& monitor() { return *reinterpret_cast<QTRDATAMONITOR*>(__GET_GLOBAL_QTRDATAMONITORINST()); }

struct PatternTest : LaserFixture {
  std::unique_ptr<FB_VKT3000> pwm = make(FB_VKT3000_init__);
  void step(int n = 1) { scan(pwm.get(), FB_VKT3000_body__, n); }
  Words words() const {
    return {pwm->QTRLASERPWMOUT0.value, pwm->QTRLASERPWMOUT1.value, pwm->QTRLASERPWMOUT2.value,
            pwm->QTRLASERPWMOUT3.value};
  }
  // Events of the motion controller for the next scan: a counter bump with its µs offset.
  void on_at(DINT us) {
    pwm->QTRLASERON.value += 1;
    pwm->QTRLASERONTIME.value = us;
  }
  void off_at(DINT us) {
    pwm->QTRLASEROFF.value += 1;
    pwm->QTRLASEROFFTIME.value = us;
  }
  INT alarm() { return alarm_slot(232); }
};

TEST_F(PatternTest, SwitchesLandOnTheirSlicesForOneScan) {
  struct Case {
    const char* what;
    bool start_on;
    DINT on_us, off_us;  // -1: no such event
    Words in_scan, after;
  } cases[] = {
      {"on at 300", false, 300, -1, {0, 0xFFFFFFC0u, ON, ON}, {ON, ON, ON, ON}},
      {"off at 999 rounds to the end of word 3", true, -1, 999, {ON, ON, ON, ON}, {0, 0, 0, 0}},
      {"on at 100 and off at 600 in one scan", false, 100, 600, {0xFFFFE000u, ON, 0x00001FFFu, 0}, {0, 0, 0, 0}},
      {"off at 600 before on at 100 is sorted", false, 100, 600, {0xFFFFE000u, ON, 0x00001FFFu, 0}, {0, 0, 0, 0}},
      {"on at 0", false, 0, -1, {ON, ON, ON, ON}, {ON, ON, ON, ON}},
      {"off at 250: word 1 all off", true, -1, 250, {ON, 0, 0, 0}, {0, 0, 0, 0}},
      {"on at 998 rounds past word 3: nothing this scan", false, 998, -1, {0, 0, 0, 0}, {ON, ON, ON, ON}},
      {"off while already off: consumed, no change", false, -1, 500, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pwm = make(FB_VKT3000_init__);
    step();
    EXPECT_EQ(words(), Words({0, 0, 0, 0})) << "the first scan is off";
    if (c.start_on) {
      on_at(0);
      step(2);
      ASSERT_EQ(words(), Words({ON, ON, ON, ON}));
    }
    if (c.on_us >= 0) on_at(c.on_us);
    if (c.off_us >= 0) off_at(c.off_us);
    step();
    EXPECT_EQ(words(), c.in_scan);
    step();
    EXPECT_EQ(words(), c.after);
    EXPECT_EQ(pwm->NQUEUEDCOUNT.value, 0);
    EXPECT_EQ(alarm(), 0);
  }
}

TEST_F(PatternTest, DelayedEventsComeOutFourScansLater) {
  pwm->NDELAYON.value = 4000;
  pwm->NDELAYOFF.value = 4000;
  step();
  on_at(300);
  step();  // scan k
  for (int i = 1; i < 4; ++i) {
    step();
    EXPECT_EQ(words(), Words({0, 0, 0, 0})) << "scan k+" << i;
  }
  step();
  EXPECT_EQ(words(), Words({0, 0xFFFFFFC0u, ON, ON})) << "scan k+4";
  off_at(600);
  step(4);
  EXPECT_EQ(words(), Words({ON, ON, ON, ON}));
  step();
  EXPECT_EQ(words(), Words({ON, ON, 0x00001FFFu, 0}));
  step();
  EXPECT_EQ(words(), Words({0, 0, 0, 0}));
}

TEST_F(PatternTest, NegativeTimeIsDroppedWithAlarm968) {
  step();
  on_at(-100);
  step();
  EXPECT_EQ(words(), Words({0, 0, 0, 0})) << "the entry changes nothing";
  EXPECT_EQ(pwm->NQUEUEDCOUNT.value, 0);
  EXPECT_EQ(alarm(), 968);
  EXPECT_EQ(monitor().NERRORCODE2, 1);
  step(10);
  EXPECT_EQ(alarm(), 968) << "the error stays";
}

TEST_F(PatternTest, OverdueEntryBehindALaterOneRaises967) {
  pwm->NDELAYOFF.value = 5000;
  step();
  off_at(0);  // due in five scans
  step();
  on_at(300);  // due now, but queued behind the off entry
  step();
  EXPECT_EQ(pwm->NQUEUEDCOUNT.value, 2);
  EXPECT_EQ(alarm(), 0);
  step();
  EXPECT_EQ(alarm(), 967);
  EXPECT_EQ(monitor().NERRORCODE1, 1);
}

TEST_F(PatternTest, FullQueueDropsEventsWholeAndReportsIt) {
  pwm->NDELAYON.value = 100000;
  pwm->NDELAYOFF.value = 100000;
  step();
  for (int i = 0; i < 9; ++i) {
    if (i % 2) off_at(10 * i); else on_at(10 * i);
    step();
  }
  ASSERT_EQ(pwm->NQUEUEDCOUNT.value, 9);
  EXPECT_EQ(alarm(), 0);
  on_at(100);
  off_at(200);  // a pair with one slot free: dropped whole
  step();
  EXPECT_EQ(pwm->NQUEUEDCOUNT.value, 9);
  EXPECT_EQ(alarm(), 967);
  on_at(300);
  step();
  EXPECT_EQ(pwm->NQUEUEDCOUNT.value, 10);
  off_at(400);
  step();
  EXPECT_EQ(pwm->NQUEUEDCOUNT.value, 10) << "nothing past the tenth entry";
  for (const ST_FASTMFUNCTIONBUFFERLTEM& e : pwm->ASTQUEUE.value.table) EXPECT_NE(e.ESTATE, FASTM_EMPTY);
}

TEST_F(PatternTest, StaticLevelEmptiesTheQueue) {
  pwm->NDELAYON.value = 3000;
  step();
  on_at(0);
  step();
  ASSERT_EQ(pwm->NQUEUEDCOUNT.value, 1);
  pwm->BLASERONBYPLC.value = 1;
  step();
  EXPECT_EQ(pwm->NQUEUEDCOUNT.value, 0);
  EXPECT_EQ(words(), Words({ON, ON, ON, ON})) << "the level at once";
  pwm->BLASERONBYPLC.value = 0;
  step();
  EXPECT_EQ(words(), Words({0, 0, 0, 0}));
}

TEST_F(PatternTest, MonitorRecordsEventsAndPatterns) {
  GSET(G_FIXAXISPOSCMD, 12.5);
  GSET(G_FIMOTIONPOSCMD, -4.0);
  GSET(G_FIXYCURRENTSPEEDFILTER, 80.0);
  step();
  on_at(100);
  off_at(600);
  step();
  QTRDATAMONITOR& m = monitor();
  EXPECT_EQ(pwm->IDX.value, 2) << "the on event first";
  EXPECT_EQ(m.ISOPENLIGHT[1], 1);
  EXPECT_EQ(m.CNCQTRTRIGGERTIME[1], 100);
  EXPECT_EQ(m.ISOPENLIGHT[2], 0);
  EXPECT_EQ(m.CNCQTRTRIGGERTIME[2], 600);
  EXPECT_EQ(m.XPOSCNCQTRTRIGGER[2], 12.5);
  EXPECT_EQ(m.CNCQTRVELOCITY[1], 80.0);
  EXPECT_EQ(m.QTRDATA0[2], 0xFFFFE000u);
  EXPECT_EQ(m.QTRDATA2[2], 0x00001FFFu);
  EXPECT_EQ(m.YPOSOUTTOVKT[2], -4.0);
  EXPECT_EQ(pwm->FBVKT3000QTROUTRINGBUFF.NPWMOUTDATABUFF2.value.table[2], 0x00001FFFu);

  GSET(G_BOPROCESSSTART, 1);  // a program start restarts the index
  on_at(0);
  step();
  EXPECT_EQ(pwm->IDX.value, 1);
}

TEST_F(PatternTest, MonitorIndexStaysInsideItsArraysWhateverTheLimit) {
  for (INT limit : {INT(0), INT(-5), INT(3), INT(1001), INT(5000)}) {
    SCOPED_TRACE(limit);
    GSET(MAXQTRMONITORDATA, limit);
    INT highest = 0;
    for (int i = 0; i < 1100; ++i) {
      on_at(0);
      off_at(500);
      step();
      highest = std::max(highest, pwm->IDX.value);
      ASSERT_GE(pwm->IDX.value, 0);
      ASSERT_LT(pwm->IDX.value, PLC_QTR_MONITOR_ENTRIES);
    }
    const INT expect_highest = limit < 1 ? 0 : limit > 1001 ? 1000 : limit - 1;
    EXPECT_EQ(highest, expect_highest);
  }
}

// --- fly power ---

struct FlyPowerTest : LaserFixture {
  std::unique_ptr<FB_FLYPOWERON> block = make(FB_FLYPOWERON_init__);
  ST_DIRECT_CUTTINGH& cut() { return active_high_power_layer().DIRECUT_CUTTING; }
  void run(bool on) {
    block->BON.value = on;
    scan(block.get(), FB_FLYPOWERON_body__);
  }
};

TEST_F(FlyPowerTest, WordsFromTheLayersCuttingValues) {
  GSET(G_NMAXPOWER, 3000);
  struct Case {
    UINT freq;
    double duty, fre_scale, duty_scale;
    UDINT freq_word, duty_word;
  } cases[] = {
      {0, 100.0, 1.0, 1.0, 0, 65535},          {20000, -1.0, 1.0, 1.0, 65535, 0},
      {20001, 101.0, 1.0, 1.0, 65535, 65535},  {10000, 50.0, 1.0, 1.0, 32768, 32768},
      {20000, 50.0, 0.5, 2.0, 32768, 65535},   {5000, 60.0, -1.0, 0.0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.freq);
    cut().NCUTTING_POWER = 1500;
    cut().NCUTTING_FREQUENCY = c.freq;
    cut().NCUTTING_DUTY = c.duty;
    GSET(G_DFRESCALE, c.fre_scale);
    GSET(G_DDUTYSCALE, c.duty_scale);
    run(true);
    EXPECT_EQ(GGET(G_NPOWER), 1500);
    EXPECT_EQ(GGET(G_BOLASERENABLE), 1);
    EXPECT_EQ(GGET(G_NOULASERPOWERVALUE), 16384);
    EXPECT_EQ(GGET(G_NOUPWMFREQ), c.freq_word);
    EXPECT_EQ(GGET(G_NOUPWMDUTY), c.duty_word);
  }
  GSET(DPOWERSCALE, 3.0);
  run(true);
  EXPECT_EQ(GGET(G_NOULASERPOWERVALUE), 32767) << "the power word clamped";
  run(false);
  EXPECT_EQ(GGET(G_BOLASERENABLE), 0);
  EXPECT_EQ(GGET(G_NOULASERPOWERVALUE), 0);
  EXPECT_EQ(GGET(G_NOUPWMFREQ), 0u);
  EXPECT_EQ(GGET(G_NOUPWMDUTY), 0u);
}

// --- the fly-cut block ---

struct FlyCutTest : LaserFixture {
  std::unique_ptr<FB_VKT2000FLY_MICRO> fly = make(FB_VKT2000FLY_MICRO_init__);
  FlyCutTest() {
    GSET(G_NTOOLNUM, 5);
    GSET(G_DCURPLCSTATE, 1.0);
  }
  // One task-3 scan, the layer start state fed as the fast program does.
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      fly->NLAYERSTARTSTATE.value = GGET(G_NLAYERSTARTSTATETEST);
      scan(fly.get(), FB_VKT2000FLY_MICRO_body__);
    }
  }
  INT state() const { return fly->NFLYCUTTINGSTATE.value; }
  Words out() {
    return {GGET(G_NOQTRLASERDATA0), GGET(G_NOQTRLASERDATA1), GGET(G_NOQTRLASERDATA2), GGET(G_NOQTRLASERDATA3)};
  }
};

TEST_F(FlyCutTest, MicroJointsByTheDeviceOrByThePlc) {
  GSET(G_NMICROCONNECTTYPE, 1);
  GSET(G_FMICROCONNECTDIS, 20000);
  GSET(G_BIMICROCONNECTOPENLIGHTM62P5, 1);
  step();
  GSET(G_BIMICROCONNECTOPENLIGHTM62P5, 0);  // a joint begins
  step();
  EXPECT_EQ(GGET(G_NOMICROCONNECTDIS), 16000) << "limited to 16000";
  EXPECT_EQ(GGET(G_NOMICROCONNECTENABLE), 15);
  GSET(G_BIMICROCONNECTOPENLIGHTM62P5, 1);
  step();
  EXPECT_EQ(GGET(G_NOMICROCONNECTENABLE), 0);
  GSET(G_BPLCENDM, 1);  // at the program's end no joint starts
  GSET(G_BIMICROCONNECTOPENLIGHTM62P5, 0);
  step();
  EXPECT_EQ(GGET(G_NOMICROCONNECTENABLE), 0);

  GSET(G_NMICROCONNECTTYPE, 0);
  GSET(G_BIMICROCONNECTOPENLIGHTM62P5, 1);
  step();
  EXPECT_EQ(GGET(G_BMICROCONNECTENABLE), 0);
  GSET(G_BIMICROCONNECTOPENLIGHTM62P5, 0);
  step();
  EXPECT_EQ(GGET(G_BMICROCONNECTENABLE), 1);
  EXPECT_EQ(GGET(G_NOMICROCONNECTENABLE), 0) << "the device's output untouched";
}

TEST_F(FlyCutTest, OutsideTheFlyLayerTheLevelFollowsTheLaserWithTheLongerDelay) {
  GSET(G_NTOOLNUM, 3);
  GSET(G_NFLYCUTTYPE, 2);
  GSET(G_BIFLYCUTENABLEM64P1, 1);
  step();
  EXPECT_EQ(state(), 0) << "state forced to 0 on every scan";
  EXPECT_EQ(GGET(TESTNFLYCUTTINGSTATE), 0);
  EXPECT_EQ(fly->FB_VKT3000PWM.NDELAYON.value, 12000);
  EXPECT_EQ(out(), Words({ON, ON, ON, ON})) << "the laser request (set by the edge) is the static level";
  GSET(G_BLASERCUTTINGENABLE, 0);
  step();
  EXPECT_EQ(out(), Words({0, 0, 0, 0}));

  GSET(G_NIQTRLASERON_CNCPIN, 1);
  GSET(G_NIQTRLASERONTIME_CNCPIN, 0);
  step();
  for (int i = 1; i < 12; ++i) {
    step();
    ASSERT_EQ(out(), Words({0, 0, 0, 0})) << i;
  }
  step();
  EXPECT_EQ(out(), Words({ON, ON, ON, ON})) << "twelve scans later";
}

TEST_F(FlyCutTest, DelayNotANumberOrNegative) {
  GSET(G_FFLYCUTCOMMUNICATIONCYCLE, std::numeric_limits<double>::quiet_NaN());
  step();
  EXPECT_EQ(fly->FB_VKT3000PWM.NDELAYON.value, 0);
  GSET(G_NIQTRLASERON_CNCPIN, 1);
  GSET(G_NIQTRLASERONTIME_CNCPIN, 0);
  step();
  EXPECT_EQ(out(), Words({ON, ON, ON, ON})) << "switched without delay";

  GSET(G_FFLYCUTCOMMUNICATIONCYCLE, -2.0);
  GSET(G_NIQTRLASEROFF_CNCPIN, 1);
  GSET(G_NIQTRLASEROFFTIME_CNCPIN, 500);
  step();
  EXPECT_EQ(out(), Words({ON, ON, ON, ON})) << "a switch before the scan is dropped";
  EXPECT_EQ(alarm_slot(232), 968);
}

TEST_F(FlyCutTest, Type0OpensAndClosesTheLaserWithItsDelays) {
  GSET(G_NFLYCUTTYPE, 0);
  GSET(G_BFLYCUTOPENLIGHTDELAY, 3.0);
  GSET(G_BFLYCUTCLOSELIGHTDELAY, 2.0);
  GSET(G_BIFLYCUTENABLEM64P1, 1);
  step();
  EXPECT_EQ(state(), 5);
  GSET(G_BIFLYCUTOPENLIGHTM62P0, 1);
  step();
  EXPECT_EQ(state(), 10);
  int n = 1;
  while (!GGET(G_BLASERCUTTINGENABLE) && n < 20) {
    step();
    ++n;
  }
  EXPECT_EQ(n, 4) << "on after the 3 ms open delay";
  EXPECT_EQ(state(), 0);
  GSET(G_BIFLYCUTOPENLIGHTM62P0, 0);
  step();
  EXPECT_EQ(state(), 20);
  n = 1;
  while (GGET(G_BLASERCUTTINGENABLE) && n < 20) {
    step();
    ++n;
  }
  EXPECT_EQ(n, 3) << "off after the 2 ms close delay";

  GSET(G_NLAYERSTARTSTATETEST, 620);  // a pause
  step();
  EXPECT_EQ(state(), 620);
  GSET(G_BFLYCUTOPENLIGHTCNC, 1);
  GSET(G_NLAYERSTARTSTATETEST, 500);
  step();
  EXPECT_EQ(state(), 0);
  EXPECT_EQ(GGET(G_BLASERCUTTINGENABLE), 1) << "resumed with the controller switching the laser";

  GSET(G_BLASERCUTTINGENABLE, 0);
  GSET(G_BIFLYCUTENABLEM64P1, 0);
  step();
  GSET(G_BDRYRUNENABLE, 1);
  GSET(G_BIFLYCUTENABLEM64P1, 1);
  GSET(G_BIFLYCUTOPENLIGHTM62P0, 1);
  step(10);
  EXPECT_EQ(GGET(G_BLASERCUTTINGENABLE), 0) << "no laser in a dry run";
}

TEST_F(FlyCutTest, Type2DrivesTheStaticLevelThroughAPause) {
  GSET(G_NFLYCUTTYPE, 2);
  GSET(G_BIFLYCUTENABLEM64P1, 1);
  step();
  EXPECT_EQ(state(), 1000);
  EXPECT_EQ(GGET(G_BLASERCUTTINGENABLE), 1);
  EXPECT_EQ(out(), Words({0, 0, 0, 0})) << "the level waits for cutting on layer 5";
  GSET(G_NLAYERSTARTSTATETEST, 500);
  step();
  EXPECT_EQ(state(), 2000);
  EXPECT_EQ(out(), Words({ON, ON, ON, ON}));

  GSET(G_NLAYERSTARTSTATETEST, 600);
  GSET(G_FIXYCURRENTSPEEDFILTER, 50.0);
  step(3);
  EXPECT_EQ(state(), 620) << "waits for standstill";
  EXPECT_EQ(out(), Words({ON, ON, ON, ON}));
  GSET(G_FIXYCURRENTSPEEDFILTER, 0.0);
  step();
  EXPECT_EQ(state(), 700);
  EXPECT_EQ(GGET(G_BLASERCUTTINGENABLE), 0);
  EXPECT_EQ(out(), Words({0, 0, 0, 0}));
  GSET(G_NLAYERSTARTSTATETEST, 610);
  step();
  GSET(G_BFLYCUTOPENLIGHTCNC, 1);
  GSET(G_NLAYERSTARTSTATETEST, 440);
  step();
  EXPECT_EQ(state(), 2000);
  EXPECT_EQ(GGET(G_BLASERCUTTINGENABLE), 1);
  EXPECT_EQ(out(), Words({ON, ON, ON, ON}));

  GSET(G_NOUPWMFREQ, 777);
  GSET(G_BIFLYCUTENABLEM64P1, 0);
  step();
  EXPECT_EQ(GGET(G_BLASERCUTTINGENABLE), 0);
  EXPECT_EQ(GGET(G_NOUPWMFREQ), 0u);
  EXPECT_EQ(out(), Words({0, 0, 0, 0}));
}

TEST_F(FlyCutTest, Type1GivesTheDevicePositionsAndPulseWords) {
  GSET(G_NFLYCUTTYPE, 1);
  active_high_power_layer().DIRECUT_CUTTING.NCUTTING_POWER = 5;
  active_high_power_layer().DIRECUT_CUTTING.NCUTTING_FREQUENCY = 10000;
  GSET(G_NPWMFREQ, 10000);
  GSET(G_NPWMDUTY, 50.0);
  GSET(G_DIFLYCUTXPOS, 12.6);
  GSET(G_DIFLYCUTYPOS, -3.5);
  GSET(G_BIFLYCUTENABLEM64P1, 1);
  step();
  EXPECT_EQ(state(), 1000);
  EXPECT_EQ(GGET(G_BOLASERENABLE), 1) << "the source on with the layer's values";
  EXPECT_EQ(GGET(G_NOUPWMFREQ), 32768u);
  GSET(G_NLAYERSTARTSTATETEST, 500);
  step();
  EXPECT_EQ(state(), 20);
  EXPECT_EQ(GGET(G_DOFLYCUTENABLE), 15);
  EXPECT_EQ(GGET(G_NOPWMFREQFLY), 32768u);
  EXPECT_EQ(GGET(G_NOPWMDUTYFLY), 32768u);
  step();
  EXPECT_EQ(GGET(G_DOFLYCUTXPOS), 13);
  EXPECT_EQ(GGET(G_DOFLYCUTYPOS), -4);
  EXPECT_EQ(GGET(G_DOFLYCUTSWITCH), 0);
  GSET(G_BIFLYCUTSWITCH, 1);
  step();
  EXPECT_EQ(GGET(G_DOFLYCUTSWITCH), 15);
  GSET(G_BOPENVKT2000FLYCUT, 0);
  step();
  EXPECT_EQ(GGET(G_DOFLYCUTSWITCH), 0) << "the device not allowed";

  GSET(G_BIFLYCUTENABLEM64P1, 0);
  step();
  EXPECT_EQ(state(), 0);
  EXPECT_EQ(GGET(G_DOFLYCUTENABLE), 0);
  EXPECT_EQ(GGET(G_NOPWMFREQFLY), 0u);
  EXPECT_EQ(GGET(G_BOLASERENABLE), 0);
}

}  // namespace
