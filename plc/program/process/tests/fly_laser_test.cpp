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

// An OFF whose delayed time lies before the scan switches off at the scan's first slice (only an ON
// may be dropped), with alarm 968.
TEST_F(PatternTest, OverdueOffSwitchesOffAtTheFirstSlice) {
  step();
  on_at(100);
  step(2);
  ASSERT_EQ(words(), Words({ON, ON, ON, ON}));
  pwm->NDELAYOFF.value = -200;
  off_at(50);
  step();
  EXPECT_EQ(words(), Words({0, 0, 0, 0}));
  EXPECT_EQ(alarm(), 968);
  step(5);
  EXPECT_EQ(words(), Words({0, 0, 0, 0}));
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

// Ten entries at most. An ON that does not fit is dropped with alarm 967 and the queue kept; a pair
// with one slot free is dropped whole. Whenever a dropped event is an OFF, the queue is emptied and
// the level goes off in that scan: a lost OFF never leaves the laser on.
TEST_F(PatternTest, FullQueueDropsEventsAndALostOffSwitchesOff) {
  pwm->NDELAYON.value = 100000;
  pwm->NDELAYOFF.value = 100000;
  step();
  for (int i = 0; i < 10; ++i) {
    if (i % 2) off_at(10 * i); else on_at(10 * i);
    step();
  }
  ASSERT_EQ(pwm->NQUEUEDCOUNT.value, 10);
  EXPECT_EQ(alarm(), 0);
  on_at(300);
  step();
  EXPECT_EQ(pwm->NQUEUEDCOUNT.value, 10) << "an ON dropped: the queue stays";
  EXPECT_EQ(alarm(), 967);
  for (const ST_FASTMFUNCTIONBUFFERLTEM& e : pwm->ASTQUEUE.value.table) EXPECT_NE(e.ESTATE, FASTM_EMPTY);
  off_at(400);
  step();
  EXPECT_EQ(pwm->NQUEUEDCOUNT.value, 0) << "an OFF dropped: the queue emptied";
  EXPECT_EQ(words(), Words({0, 0, 0, 0}));
  EXPECT_EQ(pwm->ELASTSTATE.value, FASTM_LAROFF);

  pwm = make(FB_VKT3000_init__);
  pwm->NDELAYON.value = 100000;
  pwm->NDELAYOFF.value = 100000;
  step();
  for (int i = 0; i < 9; ++i) {
    on_at(10 * i);
    step();
  }
  on_at(100);
  off_at(200);  // a pair with one slot free: dropped whole, and with it an OFF
  step();
  EXPECT_EQ(pwm->NQUEUEDCOUNT.value, 0);
  EXPECT_EQ(words(), Words({0, 0, 0, 0}));
}

// The cut of a short contour under a long delay: four on/off pairs, then off/on, then an off that no
// longer fits. The pattern never stays on after the last OFF: it is off from the scan of the drop on.
TEST_F(PatternTest, ALostOffNeverLeavesThePatternOn) {
  pwm->NDELAYON.value = 12000;
  pwm->NDELAYOFF.value = 12000;
  step();
  for (int i = 0; i < 4; ++i) {
    on_at(100);
    off_at(600);
    step();
  }
  off_at(100);
  on_at(600);
  step();
  ASSERT_EQ(pwm->NQUEUEDCOUNT.value, 10);
  off_at(100);
  step();
  EXPECT_EQ(alarm(), 967);
  for (int i = 0; i < 60; ++i) {
    step();
    ASSERT_EQ(words(), Words({0, 0, 0, 0})) << "scan " << i;
  }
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

// The queue's count lies in the segment: a count written from outside 0..10 never indexes outside the
// queue; the queue is emptied with alarm 967 and the next event is switched as usual.
TEST_F(PatternTest, QueueCountOutsideItsRangeEmptiesTheQueue) {
  for (DINT count : {DINT(-3), DINT(-1), DINT(11), DINT(1000000), DINT(INT32_MIN)}) {
    SCOPED_TRACE(count);
    pwm = make(FB_VKT3000_init__);
    step();
    pwm->NQUEUEDCOUNT.value = count;
    on_at(0);
    step();
    EXPECT_EQ(pwm->ABYOUTPUT.flags, 0) << "nothing written before the queue";
    EXPECT_EQ(pwm->MAX_QLEN.value, PLC_QTR_QUEUE) << "nor behind it";
    EXPECT_EQ(pwm->NQUEUEDCOUNT.value, 0);
    EXPECT_EQ(words(), Words({ON, ON, ON, ON})) << "the event of the scan switched";
    EXPECT_EQ(alarm(), 967);
  }
}

// Offsets at the ends of DINT with a delay added stay at those ends instead of wrapping to the other.
TEST_F(PatternTest, SwitchTimesSaturateAtTheEndsOfTheirRange) {
  pwm->NDELAYON.value = 4000;
  step();
  on_at(INT32_MAX);
  step();
  EXPECT_EQ(pwm->NQUEUEDCOUNT.value, 1);
  EXPECT_EQ(pwm->ASTQUEUE.value.table[0].NSWITCHTIME, INT32_MAX);
  EXPECT_EQ(alarm(), 0) << "not taken as a switch before the scan";
  pwm->NDELAYON.value = -4000;
  on_at(INT32_MIN);  // queued behind the first, overdue at once
  step(2);
  EXPECT_EQ(pwm->ASTQUEUE.value.table[1].NSWITCHTIME, INT32_MIN);
  EXPECT_EQ(alarm(), 967);
  EXPECT_EQ(words(), Words({0, 0, 0, 0}));
}

// A monitor index written from outside the entries in use starts again at the beginning.
TEST_F(PatternTest, MonitorIndexOutsideItsRangeStartsAgain) {
  for (INT idx : {INT(-7), INT(1000), INT(32767)}) {
    pwm->IDX.value = idx;
    on_at(0);
    step();
    EXPECT_EQ(pwm->IDX.value, 1) << idx;
  }
}

// --- fly power ---

struct FlyPowerTest : LaserFixture {
  std::unique_ptr<FB_FLYPOWERON> block = make(FB_FLYPOWERON_init__);
  FlyPowerTest() { GSET(G_BLASERPOWERONHMI, 1); }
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
    GSET(G_BLASERPOWERONHMI, 1);  // the panel's laser switch on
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
  EXPECT_EQ(out(), Words({0, 0, 0, 0})) << "an OFF before the scan switches off at its first slice";
  EXPECT_EQ(alarm_slot(232), 968);

  // Absurd delays are held at the ends of the µs word instead of wrapping.
  for (const auto& c : {std::pair<double, DINT>{1e12, INT32_MAX}, {-1e12, INT32_MIN}, {3e6, INT32_MAX}}) {
    GSET(G_FFLYCUTCOMMUNICATIONCYCLE, c.first);
    step();
    EXPECT_EQ(fly->FB_VKT3000PWM.NDELAYON.value, c.second) << c.first;
  }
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

// A stop of the process while the fly cut's static level is on (type 2 in 2000, M64 P1 still high):
// the words go off in that scan and stay off; an end or an emergency stop also ends the fly cut,
// a pause keeps it for the resume.
TEST_F(FlyCutTest, StopOfTheProcessTakesTheStaticLevelOff) {
  struct Case {
    const char* what;
    double plc_state;
    bool emergency;
    bool fly_cut_kept;
  } cases[] = {
      {"program reset or end", 0.0, false, false},
      {"pause", 2.0, false, true},
      {"emergency stop", 1.0, true, false},
  };
  GSET(G_NFLYCUTTYPE, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fly = make(FB_VKT2000FLY_MICRO_init__);
    GSET(G_DCURPLCSTATE, 1.0);
    GSET(G_BCONTROLPANELEMERGENCYSTOP, 0);
    GSET(G_NLAYERSTARTSTATETEST, 0);
    GSET(G_BIFLYCUTENABLEM64P1, 0);
    step();
    GSET(G_BIFLYCUTENABLEM64P1, 1);
    GSET(G_NLAYERSTARTSTATETEST, 500);
    step(2);
    ASSERT_EQ(state(), 2000);
    ASSERT_EQ(out(), Words({ON, ON, ON, ON}));

    GSET(G_DCURPLCSTATE, c.plc_state);
    GSET(G_BCONTROLPANELEMERGENCYSTOP, c.emergency);
    step();
    EXPECT_EQ(out(), Words({0, 0, 0, 0})) << "off in the scan of the stop";
    step(1000);
    EXPECT_EQ(out(), Words({0, 0, 0, 0})) << "1 s later, M64 P1 still high";
    EXPECT_EQ(state(), c.fly_cut_kept ? 2000 : 0);
    EXPECT_EQ(fly->BQTRPWMENABLE.value, c.fly_cut_kept ? 1 : 0);

    GSET(G_DCURPLCSTATE, 1.0);  // the program runs again
    GSET(G_BCONTROLPANELEMERGENCYSTOP, 0);
    step();
    EXPECT_EQ(out(), c.fly_cut_kept ? Words({ON, ON, ON, ON}) : Words({0, 0, 0, 0}))
        << "only a paused fly cut comes back; an ended one waits for the next M64 P1";
  }
}

// A laser-on event without its off event, with the static level off, on another layer: a stop of
// the process clears the pattern and empties the queue, and events are dropped while it lasts.
TEST_F(FlyCutTest, StopOfTheProcessDropsTheEventsPattern) {
  struct Case {
    const char* what;
    double plc_state;
    bool emergency;
  } cases[] = {
      {"program reset or end", 0.0, false},
      {"pause", 2.0, false},
      {"emergency stop", 1.0, true},
  };
  GSET(G_NTOOLNUM, 3);
  GSET(G_NFLYCUTTYPE, 2);
  GSET(G_DFLYCUTWEILIANCOMUNICATION, 0.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fly = make(FB_VKT2000FLY_MICRO_init__);
    GSET(G_NIQTRLASERON_CNCPIN, 0u);
    GSET(G_NIQTRLASEROFF_CNCPIN, 0u);
    GSET(G_FFLYCUTCOMMUNICATIONCYCLE, 0.0);
    GSET(G_DCURPLCSTATE, 1.0);
    GSET(G_BCONTROLPANELEMERGENCYSTOP, 0);
    GSET(G_BLASERCUTTINGENABLE, 1);  // the laser gate on, then off: the level follows it
    step();
    GSET(G_BLASERCUTTINGENABLE, 0);
    step();
    ASSERT_EQ(out(), Words({0, 0, 0, 0}));

    GSET(G_NIQTRLASERON_CNCPIN, 1u);  // an on event at 100 µs, its off event never comes
    GSET(G_NIQTRLASERONTIME_CNCPIN, 100);
    step();
    ASSERT_EQ(out(), Words({0xFFFFE000u, ON, ON, ON}));
    GSET(G_FFLYCUTCOMMUNICATIONCYCLE, 2.0);  // two more switches on their way
    GSET(G_NIQTRLASEROFF_CNCPIN, 1u);
    GSET(G_NIQTRLASEROFFTIME_CNCPIN, 500);
    step();
    GSET(G_NIQTRLASERON_CNCPIN, 2u);
    GSET(G_NIQTRLASERONTIME_CNCPIN, 0);
    step();
    ASSERT_EQ(fly->FB_VKT3000PWM.NQUEUEDCOUNT.value, 2);

    GSET(G_DCURPLCSTATE, c.plc_state);
    GSET(G_BCONTROLPANELEMERGENCYSTOP, c.emergency);
    step();
    EXPECT_EQ(out(), Words({0, 0, 0, 0})) << "off in the scan of the stop";
    EXPECT_EQ(fly->FB_VKT3000PWM.NQUEUEDCOUNT.value, 0);
    GSET(G_NIQTRLASERON_CNCPIN, 3u);  // an event while stopped
    step();
    for (int i = 0; i < 5000; ++i) {
      step();
      ASSERT_EQ(out(), Words({0, 0, 0, 0})) << "scan " << i;
    }
    EXPECT_EQ(alarm_slot(232), 0) << "nothing overdue: the queue was emptied";

    GSET(G_DCURPLCSTATE, 1.0);
    GSET(G_BCONTROLPANELEMERGENCYSTOP, 0);
    GSET(G_FFLYCUTCOMMUNICATIONCYCLE, 0.0);
    GSET(G_NIQTRLASERON_CNCPIN, 4u);
    GSET(G_NIQTRLASERONTIME_CNCPIN, 0);
    step();
    EXPECT_EQ(out(), Words({ON, ON, ON, ON})) << "events switch again once the program runs";
  }
}

// M65 P1 before the layer reaches cutting ends the fly cut: cutting then switches nothing on.
TEST_F(FlyCutTest, FlyCutEndedBeforeCuttingSwitchesNothingOn) {
  for (INT type : {INT(1), INT(2)}) {
    SCOPED_TRACE(type);
    fly = make(FB_VKT2000FLY_MICRO_init__);
    GSET(G_NFLYCUTTYPE, type);
    GSET(G_NLAYERSTARTSTATETEST, 400);
    GSET(G_BIFLYCUTENABLEM64P1, 1);
    step();
    EXPECT_EQ(state(), 1000);
    GSET(G_BIFLYCUTENABLEM64P1, 0);  // M65 P1
    step();
    EXPECT_EQ(state(), 0);
    GSET(G_NLAYERSTARTSTATETEST, 500);
    step(100);
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(GGET(G_DOFLYCUTENABLE), 0) << "the device enable follows the fly cut's end";
    EXPECT_EQ(GGET(G_BOLASERENABLE), 0);
    EXPECT_EQ(fly->BQTRPWMENABLE.value, 0);
    EXPECT_EQ(out(), Words({0, 0, 0, 0}));
    GSET(G_NLAYERSTARTSTATETEST, 0);
    step();
  }
}

// A pause parks only a fly cut that is on: with none, its resume switches nothing on.
TEST_F(FlyCutTest, PauseWithoutAFlyCutResumesNothing) {
  GSET(G_BFLYCUTOPENLIGHTCNC, 1);
  for (INT type : {INT(1), INT(2)}) {
    SCOPED_TRACE(type);
    fly = make(FB_VKT2000FLY_MICRO_init__);
    GSET(G_NFLYCUTTYPE, type);
    GSET(G_NLAYERSTARTSTATETEST, 600);
    step(5);
    EXPECT_EQ(state(), 0);
    GSET(G_NLAYERSTARTSTATETEST, 500);
    step(5);
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(GGET(G_BLASERCUTTINGENABLE), 0);
    EXPECT_EQ(GGET(G_DOFLYCUTENABLE), 0);
    EXPECT_EQ(GGET(G_BOLASERENABLE), 0);
  }
}

// A type-1 fly cut ended by a program reset or the emergency stop: device and source off.
TEST_F(FlyCutTest, Type1EndedByResetOrEmergencyStop) {
  GSET(G_NFLYCUTTYPE, 1);
  for (bool emergency : {false, true}) {
    SCOPED_TRACE(emergency ? "emergency stop" : "reset");
    fly = make(FB_VKT2000FLY_MICRO_init__);
    GSET(G_DCURPLCSTATE, 1.0);
    GSET(G_BCONTROLPANELEMERGENCYSTOP, 0);
    GSET(G_NPWMFREQ, 10000);
    GSET(G_NPWMDUTY, 50.0);
    GSET(G_BIFLYCUTENABLEM64P1, 0);
    step();
    GSET(G_BIFLYCUTENABLEM64P1, 1);
    GSET(G_NLAYERSTARTSTATETEST, 500);
    step(2);
    ASSERT_EQ(state(), 20);
    ASSERT_EQ(GGET(G_DOFLYCUTENABLE), 15);
    GSET(G_BIFLYCUTSWITCH, 1);
    step();
    ASSERT_EQ(GGET(G_DOFLYCUTSWITCH), 15);
    if (emergency) {
      GSET(G_BCONTROLPANELEMERGENCYSTOP, 1);
    } else {
      GSET(G_DCURPLCSTATE, 0.0);
    }
    step();
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(GGET(G_DOFLYCUTENABLE), 0);
    EXPECT_EQ(GGET(G_DOFLYCUTSWITCH), 0);
    EXPECT_EQ(GGET(G_NOPWMFREQFLY), 0u);
    EXPECT_EQ(GGET(G_NOPWMDUTYFLY), 0u);
    EXPECT_EQ(GGET(G_BOLASERENABLE), 0);
    GSET(G_BIFLYCUTSWITCH, 0);
  }
}

// Type 1's fly PWM words stay within 0..65535 like every PWM word.
TEST_F(FlyCutTest, Type1PulseWordsStayWithinTheirRange) {
  GSET(G_NFLYCUTTYPE, 1);
  GSET(G_BIFLYCUTENABLEM64P1, 1);
  GSET(G_NLAYERSTARTSTATETEST, 500);
  const struct {
    UINT freq;
    double duty;
    UDINT freq_word, duty_word;
  } cases[] = {{30000, 150.0, 65535, 65535},
               {20000, 100.0, 65535, 65535},
               {10000, 50.0, 32768, 32768},
               {0, -5.0, 0, 0},
               {5000, std::numeric_limits<double>::quiet_NaN(), 16384, 0}};
  for (const auto& c : cases) {
    GSET(G_NPWMFREQ, c.freq);
    GSET(G_NPWMDUTY, c.duty);
    step();
    EXPECT_EQ(GGET(G_NOPWMFREQFLY), c.freq_word) << c.freq;
    EXPECT_EQ(GGET(G_NOPWMDUTYFLY), c.duty_word) << c.duty;
  }
}

// A position the device's 32-bit word cannot take switches nothing and raises the fly-cut error;
// the last good positions stay.
TEST_F(FlyCutTest, Type1PositionOutOfRangeSwitchesNothing) {
  GSET(G_NFLYCUTTYPE, 1);
  GSET(G_BIFLYCUTSWITCH, 1);
  GSET(G_BIFLYCUTENABLEM64P1, 1);
  GSET(G_NLAYERSTARTSTATETEST, 500);
  GSET(G_DIFLYCUTXPOS, 2147483647.4);
  GSET(G_DIFLYCUTYPOS, -2147483648.0);
  step(3);
  ASSERT_EQ(state(), 20);
  EXPECT_EQ(GGET(G_DOFLYCUTXPOS), INT32_MAX) << "the ends of the range are positions";
  EXPECT_EQ(GGET(G_DOFLYCUTYPOS), INT32_MIN);
  EXPECT_EQ(GGET(G_DOFLYCUTSWITCH), 15);
  EXPECT_EQ(alarm_slot(232), 0);
  GSET(G_DIFLYCUTXPOS, 12.6);
  GSET(G_DIFLYCUTYPOS, -3.5);
  step();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double x, y;
  } bad[] = {{3e9, 1.0}, {1.0, -3e9}, {nan, 1.0}, {1.0, std::numeric_limits<double>::infinity()}};
  for (const auto& b : bad) {
    SCOPED_TRACE(testing::Message() << b.x << " " << b.y);
    GSET(G_DIFLYCUTXPOS, b.x);
    GSET(G_DIFLYCUTYPOS, b.y);
    step();
    EXPECT_EQ(GGET(G_DOFLYCUTSWITCH), 0);
    EXPECT_EQ(GGET(G_DOFLYCUTXPOS), 13);
    EXPECT_EQ(GGET(G_DOFLYCUTYPOS), -4);
    EXPECT_EQ(alarm_slot(232), 968);
  }
}

// The laser dot reaches the switching device whether a program runs or not.
TEST_F(FlyCutTest, LaserDotPassesWhileNoProgramRuns) {
  GSET(G_DCURPLCSTATE, 0.0);
  GSET(G_BLASERDOTENABLE, 1);
  step();
  EXPECT_EQ(out(), Words({ON, ON, ON, ON}));
  GSET(G_BLASERDOTENABLE, 0);
  step();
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

// Every write of task 3 that can switch the laser on passes the laser interlock task 1 applies: the
// panel's laser switch, a shut-off alarm in its slot, the emergency stop. Type 1's source power-on at
// M64 P1, type 2's static level and the laser dot stay off while it is closed.
TEST_F(FlyCutTest, EveryLaserOnWritePassesTheInterlock) {
  INT* alarms = reinterpret_cast<INT*>(__GET_GLOBAL_G_ALARM());
  const struct {
    const char* name;
    int slot;
    INT number;
    bool panel_off, emergency;
  } cases[] = {{"panel's laser switch off", -1, 0, true, false},
               {"gas stop alarm 66", 49, 66, false, false},
               {"cutting-head alarm 936", 202, 936, false, false},
               {"emergency stop", -1, 0, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (INT type : {INT(1), INT(2)}) {
      SCOPED_TRACE(type);
      fly = make(FB_VKT2000FLY_MICRO_init__);
      GSET(G_NFLYCUTTYPE, type);
      GSET(G_NLAYERSTARTSTATETEST, 500);
      GSET(G_BIFLYCUTENABLEM64P1, 0);
      GSET(G_BLASERCUTTINGENABLE, 0);
      GSET(G_BOLASERENABLE, 0);
      GSET(G_NOULASERPOWERVALUE, 0);
      step();
      GSET(G_BLASERPOWERONHMI, !c.panel_off);
      GSET(G_BCONTROLPANELEMERGENCYSTOP, c.emergency);
      if (c.slot >= 0) global_put(alarms + c.slot, c.number);
      GSET(G_BIFLYCUTENABLEM64P1, 1);  // M64 P1
      GSET(G_BIFLYCUTOPENLIGHTM62P0, 1);
      for (int i = 0; i < 5; ++i) {
        step();
        EXPECT_EQ(GGET(G_BOLASERENABLE), 0);
        EXPECT_EQ(GGET(G_NOULASERPOWERVALUE), 0);
        EXPECT_EQ(GGET(G_NOUPWMFREQ), 0u);
        EXPECT_EQ(GGET(G_DOFLYCUTENABLE), 0);
        EXPECT_EQ(out(), Words({0, 0, 0, 0}));
      }
      GSET(G_BLASERDOTENABLE, 1);
      step();
      EXPECT_EQ(out(), Words({0, 0, 0, 0})) << "nor the laser dot";
      GSET(G_BLASERDOTENABLE, 0);
      GSET(G_BIFLYCUTOPENLIGHTM62P0, 0);
      GSET(G_BLASERPOWERONHMI, 1);
      GSET(G_BCONTROLPANELEMERGENCYSTOP, 0);
      if (c.slot >= 0) global_put(alarms + c.slot, INT{0});
    }
  }
}

// Type 2 on layer 5: the static level needs the laser request as well. A shut-off that takes the
// request back (the alarm shut-off, a lost panel) takes the pattern off in the next scan, for good.
TEST_F(FlyCutTest, Type2LevelNeedsTheLaserRequest) {
  GSET(G_NFLYCUTTYPE, 2);
  GSET(G_BIFLYCUTENABLEM64P1, 1);
  GSET(G_NLAYERSTARTSTATETEST, 500);
  step(2);
  ASSERT_EQ(state(), 2000);
  ASSERT_EQ(out(), Words({ON, ON, ON, ON}));
  GSET(G_BLASERCUTTINGENABLE, 0);
  step();
  EXPECT_EQ(out(), Words({0, 0, 0, 0}));
  step(50);
  EXPECT_EQ(out(), Words({0, 0, 0, 0}));
}

// A pause waits for the path to stand before it switches a fly cut off; a path speed that is not a
// number counts as standing, so the wait always ends.
TEST_F(FlyCutTest, PauseWithAPathSpeedThatIsNotANumberSwitchesOff) {
  for (INT type : {INT(1), INT(2)}) {
    SCOPED_TRACE(type);
    fly = make(FB_VKT2000FLY_MICRO_init__);
    GSET(G_NFLYCUTTYPE, type);
    GSET(G_BIFLYCUTENABLEM64P1, 0);
    GSET(G_NLAYERSTARTSTATETEST, 0);
    step();
    GSET(G_BIFLYCUTENABLEM64P1, 1);
    GSET(G_NLAYERSTARTSTATETEST, 500);
    step(2);
    GSET(G_FIXYCURRENTSPEEDFILTER, std::numeric_limits<double>::quiet_NaN());
    GSET(G_NLAYERSTARTSTATETEST, 600);
    step(2);
    EXPECT_EQ(GGET(G_BOLASERENABLE), 0);
    EXPECT_EQ(GGET(G_DOFLYCUTENABLE), 0);
    EXPECT_EQ(out(), Words({0, 0, 0, 0}));
    if (type == 2) EXPECT_EQ(state(), 700);
    GSET(G_FIXYCURRENTSPEEDFILTER, 0.0);
  }
}

}  // namespace
