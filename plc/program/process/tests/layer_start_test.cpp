// The follow-mode layer start through the cutting container: the roads of M104, M117 and M118 with
// and without piercing techniques, the fixed-height cut above the following range, and the ways a
// start ends early (dry run, M105).
#include "sequencer_fixture.h"

namespace {

using Log = std::vector<std::string>;

struct LayerStartTest : SequencerFixture {
  // Non-inductive piercing: from 4 mm down to the cutting height over 300 ms, focus -1, 900 W at 800 Hz.
  void non_inductive_piercing() {
    ST_DIRECT_CUTTINGH& c = cut();
    c.BNOINDUCTIVEPIERENABLE = 1;
    c.FPUNCTUREHEIGH = 4.0;
    c.FPUNCTURETIME = 300;
    c.FPUNCTUREFOCUS = -1.0;
    c.FPUNCTUREPOWER = 900;
    c.FPUNCTUREFREQUENCY = 800;
  }
};

// Plain M104, gas off: every state of the road, the part program held from the edge scan until the
// pre-cut dwell of 440 has passed, gas before laser, focus and following at the cutting values.
TEST_F(LayerStartTest, PlainStartRoadAndHold) {
  m104();
  scan();
  EXPECT_TRUE(GGET(G_BOCNCMOVEDISABLE)) << "held from the edge scan";
  EXPECT_FALSE(GGET(G_BLAYERSTARTM));
  ASSERT_TRUE(until_start(500));
  EXPECT_EQ(starts, (States{0, 9, 11, 400, 402, 410, 420, 422, 423, 425, 430, 440, 500}));
  EXPECT_EQ(out.log, (Log{"hold", "gas 1", "laser on", "release"}));
  EXPECT_EQ(z.log, (Log{"focus 0.5", "follow 1"}));
  EXPECT_EQ(GGET(G_NPOWER), 1500u);
  EXPECT_EQ(GGET(G_NPWMFREQ), 5000u);
  EXPECT_DOUBLE_EQ(GGET(G_DOXYGEN_PRESSURE), 0.6);
  EXPECT_DOUBLE_EQ(GGET(G_FOCUTTINGSPEED), 6000.0);
  EXPECT_TRUE(GGET(G_NCURCUTSTATE));
  EXPECT_EQ(GGET(G_NLAYERSTARTSTATETEST), 500);
  EXPECT_EQ(GGET(G_BNLAYERSTARTSTATE), 500);
}

// The laser comes on in 430 and the release follows NCUTTING_PRECUTDELAY ms later; with the gas on
// 100 ms of open-gas delay pass before.
TEST_F(LayerStartTest, PreCutDwellBeforeRelease) {
  m104();
  int laser_scan = -1, release_scan = -1, gas_scan = -1;
  for (int i = 0; i < 400 && release_scan < 0; ++i) {
    scan();
    if (gas_scan < 0 && GGET(G_BGAS_ENABLE)) gas_scan = i;
    if (laser_scan < 0 && GGET(G_BLASERCUTTINGENABLE)) laser_scan = i;
    if (laser_scan >= 0 && !GGET(G_BOCNCMOVEDISABLE)) release_scan = i;
  }
  ASSERT_GE(release_scan, 0);
  EXPECT_GE(laser_scan - gas_scan, 100);
  EXPECT_GE(release_scan - laser_scan, 20);
  EXPECT_LE(release_scan - laser_scan, 22);
}

// State 9 switches following off first only when the layer changed since M101 or level piercing
// is on; still following on the same layer, it goes on to 11.
TEST_F(LayerStartTest, FollowingSwitchedOffOnlyForANewLayerOrLevelPiercing) {
  const struct {
    const char* name;
    INT prev_layer;
    bool levels;
    bool off;
  } cases[] = {{"same layer", 1, false, false}, {"layer changed", 2, false, true}, {"level piercing", 1, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreshSequencer f;
    f.already_following();
    GSET(G_NTOOLNUMPREVM101, c.prev_layer);
    f.level(1).BPIERENABLE = c.levels;
    f.m104();
    f.scans(3);
    EXPECT_EQ(f.logged("out"), c.off);
    EXPECT_EQ(f.starts[1], 9);
    EXPECT_EQ(f.starts[2], c.off ? 10 : 11);
  }
}

// Levels 1 and 3 enabled: the first level is 3, and the piercing block runs for 3, 2 and 1 (level 2
// although disabled), then the slag and lead-circle choice, the gas-change check and cutting.
TEST_F(LayerStartTest, LevelPiercingRunsFromTheHighestEnabledLevelDown) {
  for (int n : {1, 3}) {
    level(n).BPIERENABLE = 1;
    level(n).PIERCING_HEIGHT = 3.0;
    level(n).PIERCING_GAS = 1;
    level(n).PIERCING_TIME = 5;
    level(n).PIERCING_POWER = 2000;
  }
  level(2).PIERCING_HEIGHT = 3.0;
  level(2).PIERCING_GAS = 1;
  m104();
  ASSERT_TRUE(until_start(500));
  EXPECT_EQ(GGET(G_NLELEV), 3);
  EXPECT_EQ(from(starts, 100), (States{100, 114, 116, 118, 120, 122, 124, 130, 383, 390, 400, 402, 410, 420, 422,
                                       424, 425, 430, 440, 500}));
  EXPECT_EQ(GGET(G_NPIERCINGSTATUS), 0);
}

// Non-inductive piercing with the laser already on in state 11: straight to the cutting values,
// no gas, focus or Z request.
TEST_F(LayerStartTest, NonInductiveWithTheLaserOnGoesStraightToCutting) {
  cut().BNOINDUCTIVEPIERENABLE = 1;
  GSET(G_BLASERCUTTINGENABLE, 1);
  out.laser = true;
  m104();
  ASSERT_TRUE(until_start(500));
  EXPECT_EQ(starts, (States{0, 9, 11, 222, 440, 500}));
  EXPECT_TRUE(z.log.empty());
  EXPECT_FALSE(GGET(G_BGAS_ENABLE));
  EXPECT_EQ(GGET(G_NPOWER), 1500u);
}

// Non-inductive piercing from the laser off: gas and piercing focus, the smooth follow-in from the
// piercing height to the cutting height, the laser on at the piercing values once the head is there.
TEST_F(LayerStartTest, NonInductiveSmoothPiercing) {
  non_inductive_piercing();
  m104();
  until_start(500);
  EXPECT_EQ(starts, (States{0, 9, 11, 202, 204, 206, 208, 210, 222, 440, 500}));
  EXPECT_EQ(z.log, (Log{"focus -1", "smooth 4>1 300ms", "focus 0.5"}));
  EXPECT_EQ(out.log, (Log{"hold", "gas 1", "laser on", "release"}));
  EXPECT_EQ(GGET(G_NPWMFREQ), 5000u) << "222 writes the cutting values";
}

// A cutting height above the following range: follow to 1 mm, following off with log 16, a
// relative move up by the rest, cut without following. With the move passing the soft limit the
// alarm repeats and the start waits in 418 with the part program held.
TEST_F(LayerStartTest, FixedHeightAboveTheFollowingRange) {
  cut().FCUTTING_HEIGHT = 3.0;
  GSET(G_DZFOLLOWMAXHEIGHT, 2.0);
  m104();
  ASSERT_TRUE(until_start(500));
  EXPECT_EQ(from(starts, 410), (States{410, 412, 415, 416, 417, 418, 419, 425, 430, 440, 500}));
  EXPECT_EQ(GGET(G_NZFOLLOWCLOSELOG), 16);
  EXPECT_EQ(z.log, (Log{"focus 0.5", "follow 1", "out", "rel 2 v0"}));
}

TEST_F(LayerStartTest, FixedHeightPastTheSoftLimitAlarmsAndWaits) {
  cut().FCUTTING_HEIGHT = 3.0;
  GSET(G_DZFOLLOWMAXHEIGHT, 2.0);
  GSET(G_DZPOSSOFTLIMIT, 10.0);
  z.z = 8.5;  // 0.5 mm short of the 2.0 mm move
  m104();
  ASSERT_TRUE(until_start(418));
  for (int i = 0; i < 50; ++i) {
    GSET(G_BCUTHEIGHTALARM, 0);  // the alarm handler copies and clears it
    scan();
    ASSERT_TRUE(GGET(G_BCUTHEIGHTALARM)) << "scan " << i;
  }
  EXPECT_EQ(start_state(), 418);
  EXPECT_TRUE(GGET(G_BOCNCMOVEDISABLE));
  EXPECT_FALSE(logged_prefix("rel"));
}

// Layer 5 runs the whole road without the laser.
TEST_F(LayerStartTest, LayerFiveCutsWithoutTheLaser) {
  GSET(G_NTOOLNUM, 5);
  m104();
  ASSERT_TRUE(until_start(500));
  EXPECT_EQ(starts, (States{0, 9, 11, 400, 402, 410, 420, 422, 423, 425, 430, 440, 500}));
  EXPECT_EQ(out.log, (Log{"hold", "gas 1", "release"}));
}

// Dry run (and rollback): the start edge goes to 500 with nothing switched and the hold untouched.
TEST_F(LayerStartTest, DryRunAndRollbackStartInCutting) {
  for (bool rollback : {false, true}) {
    FreshSequencer f;
    global_put(rollback ? __GET_GLOBAL_G_BROLLBACKSTATUSFB() : __GET_GLOBAL_G_BDRYRUNENABLE(), 1);
    f.m104();
    f.scans(20);
    EXPECT_EQ(f.starts, (States{0, 500}));
    EXPECT_TRUE(f.out.log.empty());
    EXPECT_TRUE(f.z.log.empty());
  }
}

// A layer end that arrives while the start waits: the start is 0 in that scan and the end begins.
TEST_F(LayerStartTest, LayerEndAbortsAWaitingStart) {
  z.follow_scans = Responder::kNever;
  m104();
  ASSERT_TRUE(until_start(425));
  m105(-1.0);
  scan();
  EXPECT_EQ(start_state(), 0);
  EXPECT_EQ(ends, (States{0, 10, 100}));
  EXPECT_FALSE(GGET(G_BOLAYERENDDONE));
}

// M117 without level piercing has nothing to pierce: 11 goes to 390, which acknowledges M117 and
// releases the part program; no gas, laser or Z request, also with non-inductive piercing on.
// M117 without a piercing technique: nothing to pierce, 390 acknowledges M117 and releases the part
// program with nothing switched.
TEST_F(LayerStartTest, PrePiercingWithoutPiercingTechniqueEndsIn390) {
  m().ENABLE[17] = 1;
  GSET(G_BPREPUNCHINGM, 1);
  GSET(G_BISPREPUNCHINGSTATE, 1);
  scans(10);
  EXPECT_EQ(starts, (States{0, 9, 11, 390, 0}));
  EXPECT_EQ(m().ENABLE[17], 0);
  EXPECT_FALSE(GGET(G_BISPREPUNCHINGSTATE));
  EXPECT_EQ(out.log, (Log{"hold", "release"}));
  EXPECT_TRUE(z.log.empty());
}

// M117 with non-inductive piercing: the hole is pierced at the puncture values (smooth follow-in from
// the puncture height, laser on once the head is there), the laser goes off, 390 acknowledges M117
// and releases the part program. The M118 that follows cuts from 130 at the cutting values.
TEST_F(LayerStartTest, NonInductivePrePiercingPiercesThenEndsIn390) {
  non_inductive_piercing();
  m().ENABLE[17] = 1;
  GSET(G_BPREPUNCHINGM, 1);
  GSET(G_BISPREPUNCHINGSTATE, 1);
  bool pierced_at_puncture_power = false;
  for (int i = 0; i < 2000 && !(start_state() == 0 && starts.size() > 2); ++i) {
    scan();
    if (GGET(G_BLASERCUTTINGENABLE) && GGET(G_NPOWER) == 900u) pierced_at_puncture_power = true;
  }
  EXPECT_EQ(starts, (States{0, 9, 11, 202, 204, 206, 208, 210, 222, 390, 0}));
  EXPECT_TRUE(pierced_at_puncture_power);
  EXPECT_EQ(z.log, (Log{"focus -1", "smooth 4>1 300ms", "focus 0.5"}));
  EXPECT_EQ(out.log, (Log{"hold", "gas 1", "laser on", "laser off", "release"}));
  EXPECT_EQ(m().ENABLE[17], 0);
  EXPECT_FALSE(GGET(G_BISPREPUNCHINGSTATE));
  EXPECT_FALSE(GGET(G_NCURCUTSTATE)) << "nothing cut yet";

  starts = {0};
  GSET(G_BLAYERCUTM, 1);
  ASSERT_TRUE(until_start(500));
  EXPECT_EQ(from(starts, 130).front(), 130);
  EXPECT_EQ(GGET(G_NPOWER), 1500u) << "M118 cuts at the cutting power";
}

// A pre-piercing pierces even with the laser already on (a layer start would go straight to cutting).
TEST_F(LayerStartTest, NonInductivePrePiercingWithTheLaserOnStillPierces) {
  cut().BNOINDUCTIVEPIERENABLE = 1;
  GSET(G_BLASERCUTTINGENABLE, 1);
  out.laser = true;
  m().ENABLE[17] = 1;
  GSET(G_BPREPUNCHINGM, 1);
  GSET(G_BISPREPUNCHINGSTATE, 1);
  scans(4);
  const States road = from(starts, 11);
  ASSERT_GE(road.size(), 2u);
  EXPECT_EQ(road[1], 202);
}

// M117 with level piercing: the levels, then 390 with M117 acknowledged and the start back at 0;
// the next M118 cuts from 130 without piercing again.
TEST_F(LayerStartTest, PrePiercingThenM118) {
  level(1).BPIERENABLE = 1;
  level(1).PIERCING_HEIGHT = 2.0;
  level(1).PIERCING_GAS = 1;
  level(1).PIERCING_TIME = 5;
  m().ENABLE[17] = 1;
  GSET(G_BPREPUNCHINGM, 1);
  GSET(G_BISPREPUNCHINGSTATE, 1);
  scans(400);
  EXPECT_EQ(from(starts, 122), (States{122, 124, 130, 383, 390, 0}));
  EXPECT_EQ(m().ENABLE[17], 0);
  EXPECT_FALSE(GGET(G_BOCNCMOVEDISABLE));
  starts = {0};
  GSET(G_BLAYERCUTM, 1);
  ASSERT_TRUE(until_start(500));
  EXPECT_EQ(starts, (States{0, 130, 383, 390, 400, 402, 410, 420, 422, 424, 425, 430, 440, 500}));
  EXPECT_TRUE(GGET(G_BLAYERCUTM1));
}

// G_NTOOLNUM below 1 is raised to 1 before the layer data are used; the published cutting speed is
// written every scan. Above the nine records (10 after M102) the number stays and a start still
// runs on the active layer record.
TEST_F(LayerStartTest, LayerNumberOutsideTheRecords) {
  GSET(G_NTOOLNUM, -3);
  scan();
  EXPECT_EQ(GGET(G_NTOOLNUM), 1);
  EXPECT_DOUBLE_EQ(GGET(G_FOCUTTINGSPEED), 6000.0);
  GSET(G_NTOOLNUM, 10);
  GSET(G_NTOOLNUMPREVM101, 10);
  m104();
  ASSERT_TRUE(until_start(500));
  EXPECT_EQ(GGET(G_NTOOLNUM), 10);
  EXPECT_TRUE(GGET(G_BLASERCUTTINGENABLE));
}

// M108: the next gas-on is the first of the job and waits the first-gas delay (200 ms here).
TEST_F(LayerStartTest, FirstGasWaitsTheFirstGasDelay) {
  GSET(G_BSTARTRUNOPENGAS, 1);
  m104();
  int gas_scan = -1, laser_scan = -1;
  for (int i = 0; i < 600 && laser_scan < 0; ++i) {
    scan();
    if (gas_scan < 0 && GGET(G_BGAS_ENABLE)) gas_scan = i;
    if (GGET(G_BLASERCUTTINGENABLE)) laser_scan = i;
  }
  EXPECT_FALSE(GGET(G_BSTARTRUNOPENGAS));
  EXPECT_FALSE(GGET(G_BFIRSTGAS));
  EXPECT_GE(laser_scan - gas_scan, 200);
}

}  // namespace

namespace {

// M145, the off-board crop start: the cutting gas and focus, the open-gas delay, laser on and the
// release; the crop stays marked until the next layer start edge.
TEST_F(LayerStartTest, OffBoardCropStart) {
  GSET(G_OFFBOARDCROPSTARTM, 1);
  ASSERT_TRUE(until_start(500));
  EXPECT_EQ(starts, (States{0, 230, 232, 430, 440, 500}));
  EXPECT_FALSE(GGET(G_OFFBOARDCROPSTARTM));
  EXPECT_TRUE(GGET(G_BOFFBOARDCROPENABLE));
  EXPECT_EQ(out.log, (Log{"gas 1", "hold", "laser on", "release"})) << "gas and hold in the edge scan";
  m104();
  scan();
  EXPECT_FALSE(GGET(G_BOFFBOARDCROPENABLE));
}

}  // namespace

namespace {

// A start or end state value the block does not have (written from outside) does nothing: no
// output, no _BAK, the value stays.
TEST_F(LayerStartTest, UnknownStateValuesDoNothing) {
  follow().NLAYERSTARTSTATE.value = 203;
  follow().NLAYERENDSTATE.value = 105;
  scans(20);
  EXPECT_EQ(start_state(), 203);
  EXPECT_EQ(end_state(), 105);
  EXPECT_EQ(follow().NLAYERSTARTSTATE_BAK.value, 0);
  EXPECT_EQ(follow().NLAYERENDSTATE_BAK.value, 0);
  EXPECT_TRUE(out.log.empty());
  EXPECT_TRUE(z.log.empty());
}

}  // namespace
