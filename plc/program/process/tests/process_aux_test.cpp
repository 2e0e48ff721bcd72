// The process auxiliaries scanned one task-1 scan (1 ms) at a time on a fresh segment.
#include <cmath>
#include <limits>

#include "laser_fixture.h"
#include "plc/program/process/process_aux.h"

namespace {

// Returns a reference into the global M control, so a test raises an M code with it and reads the
// block's acknowledgement, the entry going back to 0, from the same place. The cooling pause M121
// is entry 21.
INT& mcode_enable(int n) { return reinterpret_cast<CNC_MCONTROL*>(__GET_GLOBAL_M())->ENABLE[n]; }

// --- cooling pause (M121) ---

struct CoolTest : LaserFixture {
  std::unique_ptr<FB_COOL> cool = make(FB_COOL_init__);
  CoolTest() {
    GSET(G_NTOOLNUM, 2);
    // At one scan per millisecond this takes about 500 scans, and the scan counts in the tests
    // below are chosen around that number. It goes on layer 2 because the tool number above
    // selects that layer.
    layer(2).DIRECUT_CUTTING.NCOOLTIME = 500;
    GSET(G_BLASERCUTTINGENABLE, 1);
    GSET(G_NCURCUTSTATE, 1);  // the layer is cut
  }
  void step(int n = 1) { scan(cool.get(), FB_COOL_body__, n); }
  void request() {
    // Both marks are needed: the block takes and clears G_BCOOLM when the cooling starts, while
    // this entry stays 1 until the cooling is over or stopped.
    mcode_enable(21) = 1;
    GSET(G_BCOOLM, 1);
  }
};

TEST_F(CoolTest, LaserOffForTheCoolingTimeThenOnAndAcknowledged) {
  request();
  step();
  EXPECT_EQ(GGET(G_BCOOLM), 0) << "the request is taken";
  EXPECT_EQ(GGET(G_BLASERCUTTINGENABLE), 0);
  // Starts at 1 because the scan that took the request is already made. The limit of 2000 ends the
  // loop if the acknowledgement never comes.
  int scans = 1;
  while (mcode_enable(21) != 0 && scans < 2000) {
    EXPECT_EQ(GGET(G_BLASERCUTTINGENABLE), 0) << "scan " << scans;
    step();
    ++scans;
  }
  // The lower bound proves the full 500 ms pass; the few scans above it leave room for the steps
  // between the states.
  EXPECT_GE(scans, 500);
  EXPECT_LE(scans, 505) << "acknowledged right after the cooling time";
  EXPECT_EQ(GGET(G_BLASERCUTTINGENABLE), 1);
  EXPECT_EQ(cool->COOLSTATE.value, 0);
}

// Every stop event (pause, reset, program stop, the emergency stop in every mode) acknowledges at
// once and leaves the laser off.
TEST_F(CoolTest, EveryStopEventAcknowledgesAtOnceAndLeavesTheLaserOff) {
  const struct {
    const char* name;
    BOOL* flag;
    LREAL mode;
  } cases[] = {{"pause", __GET_GLOBAL_G_BPLCPAUSEBUFFER(), 0.0},
               {"reset", __GET_GLOBAL_G_BPLCRESETBUFFER(), 0.0},
               {"program stop", __GET_GLOBAL_G_BPLCSTOPBUFFER(), 0.0},
               {"emergency stop, mode 1", __GET_GLOBAL_G_BCONTROLPANELEMERGENCYSTOP(), 1.0},
               {"emergency stop, mode 2", __GET_GLOBAL_G_BCONTROLPANELEMERGENCYSTOP(), 2.0},
               {"emergency stop, mode 3", __GET_GLOBAL_G_BCONTROLPANELEMERGENCYSTOP(), 3.0},
               {"emergency stop, mode 4", __GET_GLOBAL_G_BCONTROLPANELEMERGENCYSTOP(), 4.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GSET(G_DCURMODE, c.mode);
    // The previous row leaves the laser off, so it has to be switched on again before the next
    // request.
    GSET(G_BLASERCUTTINGENABLE, 1);
    request();
    // Stops the cooling at about 100 of its 500 ms, so an acknowledgement in the next scan can
    // only come from the stop event.
    step(100);
    ASSERT_EQ(mcode_enable(21), 1);
    global_put(c.flag, BOOL{1});
    step();
    global_put(c.flag, BOOL{0});
    EXPECT_EQ(mcode_enable(21), 0);
    // Runs well past the rest of the 500 ms, so a cooling time still running after the stop would
    // show by switching the laser on.
    step(600);
    EXPECT_EQ(GGET(G_BLASERCUTTINGENABLE), 0) << "the laser is not switched on again";
  }
}

// The laser comes back after the cooling only when it was on at M121 and the layer is still cut:
// not when it was off (M121 after the layer end), not when the layer ended meanwhile.
TEST_F(CoolTest, LaserBackOnlyWhenItWasOnAndTheLayerIsStillCut) {
  const struct {
    const char* name;
    bool laser_at_m121, cut_at_end, back;
  } cases[] = {{"cutting", true, true, true},
               {"laser off at M121", false, true, false},
               {"layer ended during the cooling", true, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GSET(G_NCURCUTSTATE, 1);
    GSET(G_BLASERCUTTINGENABLE, c.laser_at_m121);
    request();
    step(100);
    // Changes the cut state in the middle of the cooling, which shows that the block looks at it
    // when the time is over and not only when M121 comes.
    GSET(G_NCURCUTSTATE, c.cut_at_end);
    step(600);
    EXPECT_EQ(mcode_enable(21), 0);
    EXPECT_EQ(GGET(G_BLASERCUTTINGENABLE), c.back);
  }
}

TEST_F(CoolTest, ZeroCoolingTimeAndLayersOutsideTheNine) {
  layer(2).DIRECUT_CUTTING.NCOOLTIME = 0;
  request();
  step(4);
  EXPECT_EQ(mcode_enable(21), 0) << "no cooling time: on again within a few scans";
  EXPECT_EQ(GGET(G_BLASERCUTTINGENABLE), 1);

  layer(2).DIRECUT_CUTTING.NCOOLTIME = 300;
  // This scan with layer 2 still selected takes the 300 over. Without it the block would keep the
  // 0 of the first part when the tool number leaves the layers.
  step();
  GSET(G_NTOOLNUM, 10);  // after M102
  step();
  EXPECT_EQ(cool->COOLTIME.value, 300) << "the last cooling time is kept";
  request();
  // 300 scans are not quite enough, because the scan that takes the request does not count fully
  // towards the time. The acknowledgement falls within the next five.
  step(300);
  EXPECT_EQ(mcode_enable(21), 1);
  step(5);
  EXPECT_EQ(mcode_enable(21), 0);
}

// --- process-end hold outputs ---

struct ProcessEndTest : LaserFixture {
  std::unique_ptr<FB_PROCESSENDSIGNALCONTROL> block = make(FB_PROCESSENDSIGNALCONTROL_init__);
  void step(int n = 1) { scan(block.get(), FB_PROCESSENDSIGNALCONTROL_body__, n); }
};

TEST_F(ProcessEndTest, HoldsLatchUntilStartInMode2StopOrReset) {
  struct Case {
    const char* what;
    bool start, stop, reset;
    double mode;
    bool cleared;
  } cases[] = {
      {"start in mode 2", true, false, false, 2.0, true},
      {"start in mode 1", true, false, false, 1.0, false},
      {"stop", false, true, false, 1.0, true},
      {"reset", false, false, true, 0.0, true},
      {"nothing", false, false, false, 2.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GSET(G_BOPROCESSEND1, 1);
    GSET(G_BOPROCESSEND2, 1);
    step();
    GSET(G_BOPROCESSEND1, 0);
    GSET(G_BOPROCESSEND2, 0);
    // The outputs are already 0 in these scans, so a hold still at 1 can only be latched and not a
    // copy of the output.
    step(3);
    ASSERT_EQ(GGET(G_BOPROCESSENDHOLD1), 1) << "held after the output dropped";
    ASSERT_EQ(GGET(G_BOPROCESSENDHOLD2), 1);
    GSET(G_DCURMODE, c.mode);
    GSET(G_BPLCSTARTBUFFER, c.start);
    GSET(G_BPLCSTOPBUFFER, c.stop);
    GSET(G_BPLCRESETBUFFER, c.reset);
    step();
    // Nothing else in this test clears the commands. A stop left on would still act on the first
    // scan of the next row.
    GSET(G_BPLCSTARTBUFFER, 0);
    GSET(G_BPLCSTOPBUFFER, 0);
    GSET(G_BPLCRESETBUFFER, 0);
    EXPECT_EQ(GGET(G_BOPROCESSENDHOLD1), c.cleared ? 0 : 1);
    EXPECT_EQ(GGET(G_BOPROCESSENDHOLD2), c.cleared ? 0 : 1);
    // The rows share one block, and a hold left on by a row that does not clear it would let the
    // next row pass its latch check without latching anything.
    GSET(G_BOPROCESSENDHOLD1, 0);
    GSET(G_BOPROCESSENDHOLD2, 0);
  }
}

// --- slow start and end cut ---

struct SlowStartTest : LaserFixture {
  std::unique_ptr<FB_SLOWSTARTANDENDCUT> block = make(FB_SLOWSTARTANDENDCUT_init__);
  SlowStartTest() {
    GSET(G_NTOOLNUM, 1);
    layer(1).DIRECUT_CUTTING.NSLOWSTARTCUTENABLE = 1;
    layer(1).DIRECUT_CUTTING.DSLOWSTARTCUTDIS = 10.0;
    layer(1).DIRECUT_CUTTING.DSPEEDRATIO = 50.0;
    // 125 mm/s is 0.125 mm per scan, so the 10 mm of slow start take 80 scans. The value is exact
    // in binary, which lets the tests compare the distance and the scan count without a tolerance.
    GSET(G_FIXYCURRENTSPEEDFILTER, 125.0);
    GSET(G_FPOWERCONTROLCOMMUNICATIONCYCLE, 8.0);
    GSET(G_FENDCUT_GAS_PRESSURE, 0.4);
    active_high_power_layer().DIRECUT_CUTTING.FCUTTING_GAS_PRESSURE = 1.2;
    active_high_power_layer().DIRECUT_CUTTING.NCUTTING_FREQUENCY = 5000;
    active_high_power_layer().DIRECUT_CUTTING.NCUTTING_DUTY = 80.0;
  }
  void step(int n = 1) { scan(block.get(), FB_SLOWSTARTANDENDCUT_body__, n); }
  // Scans with the slow feed on, from now until it drops (at most `limit`).
  int slow_scans(int limit = 1000) {
    int n = 0;
    // One scan runs before the first look at the flag, so slow scans made before the call are not
    // counted. A feed that is not slow after that first scan gives 0.
    for (step(); GGET(G_BOSLOWENABLE) && n < limit; step()) ++n;
    return n;
  }
};

TEST_F(SlowStartTest, SlowFeedOverTheDistanceOncePerEntryIntoCutting) {
  step();
  EXPECT_EQ(GGET(G_BSLOWSTARTCUTOPEN), 1);
  EXPECT_EQ(GGET(NSLOWSTARTCUTDIS), 10.0);
  GSET(G_BNLAYERSTARTSTATE, 500);
  step();
  EXPECT_EQ(block->SLOWSTARTENDCUTSTATE.value, 10);
  EXPECT_EQ(GGET(G_BOSLOWENABLE), 0) << "the feed slows from the next scan";
  step();
  EXPECT_EQ(GGET(G_BOSLOWENABLE), 1);
  EXPECT_EQ(GGET(G_BOSLOWCUTFEED), 0.5);
  EXPECT_EQ(block->GONEDIST.value, 0.125);
  EXPECT_EQ(GGET(G_SLOWSTARTENDCUTSTATE), 10);
  // One scan of state 10 was made above, scans 2 to 79 are counted here, and in scan 80 the
  // distance reaches 80 * 0.125 = 10 mm.
  EXPECT_EQ(slow_scans(), 78) << "the 80th scan of state 10 ends the slow feed";
  EXPECT_EQ(block->SLOWSTARTENDCUTSTATE.value, 0);
  step(200);
  EXPECT_EQ(GGET(G_BOSLOWENABLE), 0) << "once per entry into cutting";

  // One scan outside state 500 is what allows a new slow start. While 500 stands, as in the 200
  // scans above, none begins.
  GSET(G_BNLAYERSTARTSTATE, 100);
  step();
  GSET(G_BNLAYERSTARTSTATE, 500);
  step();
  // One more than before, because here the counting begins directly after the entry scan and
  // includes the first scan of state 10.
  EXPECT_EQ(slow_scans(), 79) << "the next entry slows again";
}

TEST_F(SlowStartTest, NoSlowStartAfterALeadInOutsideTheLayersOrWhenOff) {
  struct Case {
    const char* what;
    bool lead_in;
    INT tool;
    INT enable;
  } cases[] = {{"lead-in", true, 1, 1}, {"layer 10", false, 10, 1}, {"layer 0", false, 0, 1}, {"disabled", false, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Leaves cutting first, so that the 500 below is a new entry. Without it a row would see no
    // slow start merely because the state had not changed.
    GSET(G_BNLAYERSTARTSTATE, 0);
    step();
    GSET(G_BSLOWSTARTCUTCLOSE, c.lead_in);
    GSET(G_NTOOLNUM, c.tool);
    layer(1).DIRECUT_CUTTING.NSLOWSTARTCUTENABLE = c.enable;
    GSET(G_BNLAYERSTARTSTATE, 500);
    EXPECT_EQ(slow_scans(), 0);
    // The feed slows only in the scan after the entry, so the state is the stronger check here: a
    // slow start would already show 10.
    EXPECT_EQ(block->SLOWSTARTENDCUTSTATE.value, 0);
  }
}

TEST_F(SlowStartTest, LeavingCuttingEndsTheSlowFeedAndAnEndZoneOverrides) {
  GSET(G_BNLAYERSTARTSTATE, 500);
  step(10);
  ASSERT_EQ(GGET(G_BOSLOWENABLE), 1);
  GSET(G_BNLAYERSTARTSTATE, 600);
  step();
  EXPECT_EQ(block->SLOWSTARTENDCUTSTATE.value, 0);
  // The state falls back in the scan that sees cutting end, and the slow feed output follows one
  // scan later.
  step();
  EXPECT_EQ(GGET(G_BOSLOWENABLE), 0);

  GSET(G_BNLAYERSTARTSTATE, 500);
  step(10);
  // Set by hand so that a change is visible: an end zone entered from state 0 would put the end
  // pressure 0.4 here.
  GSET(G_DMASTER_PRESSURE, 1.2);
  GSET(G_BIPERFECTENDCUTENABLEM62P9, 1);
  step();
  EXPECT_EQ(block->SLOWSTARTENDCUTSTATE.value, 15) << "the end zone takes over the slow start";
  EXPECT_EQ(GGET(G_DMASTER_PRESSURE), 1.2) << "without the pressure change of state 0";
}

TEST_F(SlowStartTest, SpeedNotANumberHoldsTheSlowFeedOnlyWhileCutting) {
  // A sum with NaN stays NaN and compares false with the slow distance, so only leaving state 500
  // can end the slow feed. The distance must then be set back to 0, or the NaN would spoil the
  // next cut.
  GSET(G_FIXYCURRENTSPEEDFILTER, std::numeric_limits<double>::quiet_NaN());
  GSET(G_BNLAYERSTARTSTATE, 500);
  step(200);
  EXPECT_EQ(GGET(G_BOSLOWENABLE), 1) << "no distance is reached: the feed stays slow";
  GSET(G_BNLAYERSTARTSTATE, 600);
  step(2);
  EXPECT_EQ(GGET(G_BOSLOWENABLE), 0);
  EXPECT_EQ(block->GONEDIST.value, 0.0);
}

// Prepares the block for the end zone: slow start off, cutting already entered, and a linear pulse
// change. The zone of 3.0 mm less the off distance of 1.0 mm gives a ramp of 2.0 mm, which is 20
// scans at 0.1 mm each.
struct EndCutTest : SlowStartTest {
  EndCutTest() {
    layer(1).DIRECUT_CUTTING.NSLOWSTARTCUTENABLE = 0;
    GSET(G_BPREFECTENDCUTCONTROLOPEN, 1);
    GSET(G_DPERFECTKRTYPE, 2);
    GSET(G_NPREFECTENDCUTFREQUENCY, 1000);
    GSET(G_DPREFECTENDCUTDUTY, 40.0);
    GSET(G_DPERFECTENDCUTDIS, 3.0);
    GSET(G_DPREFECTENDCUTOFFDIS, 1.0);
    GSET(G_FIXYCURRENTSPEEDFILTER, 100.0);  // 0.1 mm per scan
    GSET(G_NPWMFREQ, 5000);
    GSET(G_NPWMDUTY, 80.0);
    GSET(G_BNLAYERSTARTSTATE, 500);
    step();
  }
  // Raises M62 P9 and scans through the wait of (8 + 20) ms into the end zone.
  void enter_end_zone() {
    GSET(G_BIPERFECTENDCUTENABLEM62P9, 1);
    step();
    // An ASSERT leaves only this helper, not the calling test, and needs a function that returns
    // void.
    ASSERT_EQ(block->SLOWSTARTENDCUTSTATE.value, 15);
    const UINT before = GGET(G_NPWMFREQ);
    int n = 0;
    while (block->SLOWSTARTENDCUTSTATE.value == 15 && n < 100) {
      EXPECT_EQ(GGET(G_NPWMFREQ), before) << "no pulse change while waiting";
      step();
      ++n;
    }
    // 8 ms is the communication cycle set in SlowStartTest. The tolerance of 2 covers the scans in
    // which the states change.
    EXPECT_NEAR(n, 28, 2);
    ASSERT_EQ(block->SLOWSTARTENDCUTSTATE.value, 20);
  }
};

TEST_F(EndCutTest, PressureAndLinearRampOverTheEndZone) {
  GSET(G_DOXYGEN_PRESSURE, 1.2);
  enter_end_zone();
  EXPECT_EQ(GGET(G_DMASTER_PRESSURE), 0.4);
  EXPECT_EQ(GGET(G_DAIR_PRESSURE), 0.4);
  EXPECT_EQ(GGET(G_DOXYGEN_PRESSURE), 0.4);
  EXPECT_EQ(GGET(G_DNITOGEN_PRESSURE), 0.4);
  // 25 scans are 2.5 mm, so the loop passes the end of the ramp at 2.0 mm but stays inside the
  // zone of 3.0 mm.
  for (int k = 1; k <= 25; ++k) {
    step();
    const double gone = GGET(G_DGONEDIST);
    ASSERT_NEAR(gone, 0.1 * k, 1e-9);
    // Summing 0.1 twenty times may land just below or just above 2.0, so the scan at the ramp end
    // itself is not compared.
    if (gone < 2.0 - 1e-9) {
      // The frequency falls from 5000 to 1000 and the duty from 80 to 40 over 2.0 mm. After 10
      // scans, at 1.0 mm, that gives 3000 and 60.
      EXPECT_NEAR(GGET(G_NPWMFREQ), 5000 - 2000 * gone, 1.0) << "scan " << k;
      EXPECT_NEAR(GGET(G_NPWMDUTY), 80.0 - 20.0 * gone, 1e-6) << "scan " << k;
    }
  }
  // 200 is the change of one scan, so the check also accepts an output that stopped at the last
  // value before the ramp end.
  EXPECT_NEAR(GGET(G_NPWMFREQ), 1000, 200) << "beyond the ramp the frequency stays";
  const UINT held = GGET(G_NPWMFREQ);
  step(5);
  EXPECT_EQ(GGET(G_NPWMFREQ), held);

  GSET(G_BIPERFECTENDCUTENABLEM62P9, 0);
  step();
  EXPECT_EQ(block->SLOWSTARTENDCUTSTATE.value, 0);
  EXPECT_EQ(GGET(G_DOXYGEN_PRESSURE), 1.2) << "the cutting pressure back";
  EXPECT_EQ(GGET(G_DGONEDIST), 0.0);
}

TEST_F(EndCutTest, PulseModesAndClamps) {
  struct Case {
    const char* what;
    INT mode;
    DINT end_freq;
    UINT cut_freq;
    double off_dis;
    UINT freq_after;  // after 5 scans in the end zone
  } cases[] = {
      {"mode 1: zero", 1, 1000, 5000, 1.0, 0},
      {"mode 3: jump", 3, 1000, 5000, 1.0, 1000},
      {"mode 2 past 20000 (the UINT sum would wrap)", 2, 200000, 19000, 1.0, 20000},
      {"mode 2 negative end frequency (a huge unsigned one)", 2, -200000, 1000, 1.0, 20000},
      {"mode 2 off distance past the zone: ramp 0.1, done in the first scan", 2, 1000, 5000, 5.0, 4321},
      {"other mode: unchanged", 7, 1000, 5000, 1.0, 4321},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the signal for one scan so that the block returns to state 0 and each row goes through
    // the wait and into the zone anew.
    GSET(G_BIPERFECTENDCUTENABLEM62P9, 0);
    step();
    GSET(G_DPERFECTKRTYPE, c.mode);
    GSET(G_NPREFECTENDCUTFREQUENCY, c.end_freq);
    GSET(G_DPREFECTENDCUTOFFDIS, c.off_dis);
    active_high_power_layer().DIRECUT_CUTTING.NCUTTING_FREQUENCY = c.cut_freq;
    // A value that no mode works out from the row's settings, so finding it again afterwards means
    // the block did not write the frequency.
    GSET(G_NPWMFREQ, 4321);
    GSET(G_NPWMDUTY, 80.0);
    enter_end_zone();
    step(5);
    // After 5 scans, 0.5 mm, a ramp of 2.0 mm is a quarter done. Towards 200000 that is already
    // far beyond 20000, where the output is held.
    EXPECT_EQ(GGET(G_NPWMFREQ), c.freq_after);
    if (c.mode == 2) {
      // An off distance of 5.0 in a zone of 3.0 would give a ramp of -2.0 mm, so 0.1 is used
      // instead. The first scan of 0.1 mm already completes it.
      EXPECT_EQ(block->ENDCUTPWMCONTROL.DENDCUTDIS.value, c.off_dis > 3.0 ? 0.1 : 3.0 - c.off_dis);
    }
    const double duty = GGET(G_NPWMDUTY);
    EXPECT_GE(duty, 0.0);
    EXPECT_LE(duty, 100.0);
  }
}

TEST_F(EndCutTest, NoPulseControlWhenOffAndLaserOffAtM62P10) {
  GSET(G_BPREFECTENDCUTCONTROLOPEN, 0);
  enter_end_zone();
  step(5);
  EXPECT_EQ(GGET(G_NPWMFREQ), 5000);
  EXPECT_EQ(GGET(G_DMASTER_PRESSURE), 0.4) << "the pressure changes all the same";

  GSET(G_BLASERCUTTINGENABLE, 1);
  GSET(G_BPREFECTENDCUTOPEN, 1);
  GSET(G_BIENDCUTPOWEROFFENABLEM62P10, 1);
  step();
  EXPECT_EQ(GGET(G_BLASERCUTTINGENABLE), 1) << "the laser-off needs the pulse control enabled too";
  // The signal has to be seen low for one scan, with the pulse control enabled again, before
  // raising it counts as a new edge.
  GSET(G_BIENDCUTPOWEROFFENABLEM62P10, 0);
  GSET(G_BPREFECTENDCUTCONTROLOPEN, 1);
  step();
  GSET(G_BIENDCUTPOWEROFFENABLEM62P10, 1);
  step();
  EXPECT_EQ(GGET(G_BLASERCUTTINGENABLE), 0);
  // M62 P10 is still on here, so a block acting on the level would switch the laser off again
  // within these scans.
  GSET(G_BLASERCUTTINGENABLE, 1);
  step(3);
  EXPECT_EQ(GGET(G_BLASERCUTTINGENABLE), 1) << "on the edge only";
}

TEST_F(EndCutTest, SpeedNotANumberLeavesThePulseValuesAlone) {
  enter_end_zone();
  step(3);
  const UINT freq = GGET(G_NPWMFREQ);
  // The speed fails 0.3 mm into the ramp. The distance is then no longer a number, and the last
  // good frequency and duty must stay on the outputs.
  GSET(G_FIXYCURRENTSPEEDFILTER, std::numeric_limits<double>::quiet_NaN());
  step(5);
  EXPECT_EQ(GGET(G_NPWMFREQ), freq);
  EXPECT_FALSE(std::isnan(GGET(G_NPWMDUTY)));
  GSET(G_BIPERFECTENDCUTENABLEM62P9, 0);
  step();
  EXPECT_EQ(GGET(G_DGONEDIST), 0.0) << "the next end zone starts clean";
}

TEST_F(EndCutTest, EndZoneEndsWhenCuttingEnds) {
  enter_end_zone();
  GSET(G_BNLAYERSTARTSTATE, 600);
  step();
  EXPECT_EQ(block->SLOWSTARTENDCUTSTATE.value, 0);
  // 1.2 is the cutting gas pressure set on the active layer in SlowStartTest. Leaving state 500
  // brings it back although M62 P9 is still on.
  EXPECT_EQ(GGET(G_DMASTER_PRESSURE), 1.2);
}

// --- cleaning count ---

struct CleanTest : LaserFixture {
  std::unique_ptr<FB_CLEANAFTERPIERC> block = make(FB_CLEANAFTERPIERC_init__);
  void step(int n = 1) { scan(block.get(), FB_CLEANAFTERPIERC_body__, n); }
  void states(std::initializer_list<INT> seq) {
    for (INT s : seq) {
      GSET(G_NLAYERSTARTSTATETEST, s);
      // No sequencer runs here, so the test writes the start state itself and holds each one for
      // three scans to let the block react before the next.
      step(3);
    }
  }
};

TEST_F(CleanTest, CountsPiercingsFollowedByCutting) {
  GSET(G_BOPENCLEANAFTERPIERC, 1);
  states({0, 202, 210, 500, 600, 0});
  EXPECT_EQ(GGET(G_NACTPIERCNUM), 1);
  states({120, 124, 130, 500, 0});
  EXPECT_EQ(GGET(G_NACTPIERCNUM), 2) << "the last level of a level piercing";
  states({202, 0, 202, 500, 0});
  EXPECT_EQ(GGET(G_NACTPIERCNUM), 3) << "one count per cut, however many piercings";
  states({400, 500, 0});
  EXPECT_EQ(GGET(G_NACTPIERCNUM), 3) << "cutting without a piercing";
  states({202});
  EXPECT_EQ(GGET(G_NACTPIERCNUM), 4) << "that cut's flag stays: the next piercing counts at once";

  GSET(G_BPLCRESETBUFFER, 1);  // drops the cut's flag left by the cut without piercing
  step();
  GSET(G_BPLCRESETBUFFER, 0);
  GSET(G_BISNEEDCLEAN, 1);
  // Reset comes while this piercing state stands, before any cut. The cut that follows must not
  // find the piercing still remembered, or the count would go to 5.
  GSET(G_NLAYERSTARTSTATETEST, 202);
  step();
  GSET(G_BPLCRESETBUFFER, 1);
  step();
  GSET(G_BPLCRESETBUFFER, 0);
  EXPECT_EQ(GGET(G_BISNEEDCLEAN), 0);
  states({0, 500, 0});
  EXPECT_EQ(GGET(G_NACTPIERCNUM), 4) << "reset forgets the piercing";
}

TEST_F(CleanTest, CountsLayersWithTheLayerSetting) {
  GSET(G_BOPENCLEANAFTERLAYER, 1);
  // Contains three entries into 500, only the first after a piercing, so the count of 3 shows that
  // this setting counts cuts without one too.
  states({0, 202, 500, 0, 400, 500, 0, 500});
  EXPECT_EQ(GGET(G_NACTPIERCNUM), 3);
  GSET(G_BOPENCLEANAFTERLAYER, 0);
  states({0, 202, 500, 0});
  EXPECT_EQ(GGET(G_NACTPIERCNUM), 3) << "neither setting: no count";
}

}  // namespace
