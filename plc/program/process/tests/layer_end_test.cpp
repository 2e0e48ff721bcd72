// The follow-mode layer end: laser off after the stop-light time, the gas decision, no lift on short
// distances, following off, short, full and calibration lifts, the leapfrog overlapping the rapid
// move, the gas of the next piercing, the cleaning stop and the rest state.
#include <cmath>
#include <limits>
#include <string>

#include "sequencer_fixture.h"

namespace {

using Log = std::vector<std::string>;

struct LayerEndTest : SequencerFixture {
  LayerEndTest() {
    GSET(G_NLAYERENDSTOPLIGHT_TIME, 10);
    GSET(G_FZAXISHEIGHT, 1.0);
  }
  // A plain layer cut up to 500, the traces cleared.
  void cutting() {
    m104();
    ASSERT_TRUE(until_start(500));
    starts = {500};
    ends = {0};
    z.log.clear();
    out.log.clear();
  }
  void enable_levels(std::initializer_list<int> levels) {
    for (int n : levels) {
      level(n).BPIERENABLE = 1;
      level(n).PIERCING_GAS = static_cast<UINT>(n);  // oxygen, nitrogen
      level(n).PIERCING_GAS_PRESSURE = 1.0 + n;
      level(n).PIERCING_HEIGHT = 3.0;
    }
  }
};

// P 5.0 with the short-distance option at 10.0 and no piercing technique: no following switch-off,
// no lift, the gas stays on. With level piercing the head is lifted and 310 takes the highest
// enabled level's gas.
TEST_F(LayerEndTest, ShortDistanceKeepsGasAndHeadUnlessLevelPiercing) {
  GSET(G_BNOUPLIFTSHORTDTGENABLE, 1);
  GSET(G_DNOUPLIFTSHORTDTG, 10.0);
  cutting();
  m105(5.0);
  ASSERT_TRUE(until_end(601));
  scans(100);
  EXPECT_EQ(ends, (States{0, 10, 100, 110, 115, 310, 600, 601}));
  EXPECT_EQ(start_state(), 0);
  EXPECT_TRUE(z.log.empty());
  EXPECT_EQ(out.log, (Log{"hold", "laser off", "release"}));
  EXPECT_TRUE(GGET(G_BGAS_ENABLE));
  EXPECT_TRUE(GGET(G_BOLAYERENDDONE));
  EXPECT_DOUBLE_EQ(GGET(G_DNESTINGDISTANCETOGO), 0.0);

  enable_levels({1, 2});
  m104();
  ASSERT_TRUE(until_start(500, 3000));
  ends = {0};
  z.log.clear();
  m105(5.0);
  ASSERT_TRUE(until_end(601));
  EXPECT_EQ(ends, (States{0, 10, 100, 110, 115, 120, 121, 200, 201, 300, 305, 310, 600, 601}));
  EXPECT_EQ(z.log, (Log{"out", "rel 5 v0"}));
  EXPECT_EQ(GGET(G_UGAS_TYPE), 2u) << "level 2's gas";
  EXPECT_DOUBLE_EQ(GGET(G_DNITOGEN_PRESSURE), 3.0);
  EXPECT_EQ(GGET(G_NZFOLLOWCLOSELOG), 10);
}

// The laser goes off G_NLAYERENDSTOPLIGHT_TIME ms after M105, the part program is held meanwhile.
TEST_F(LayerEndTest, StopLightTimeBeforeTheLaserGoesOff) {
  GSET(G_NLAYERENDSTOPLIGHT_TIME, 30);
  cutting();
  m105(5.0);
  int off = -1;
  for (int i = 0; i < 100 && off < 0; ++i) {
    scan();
    EXPECT_TRUE(GGET(G_BOCNCMOVEDISABLE));
    if (!GGET(G_BLASERCUTTINGENABLE)) off = i;
  }
  EXPECT_GE(off, 30);
  EXPECT_LE(off, 32);
  EXPECT_FALSE(GGET(G_NCURCUTSTATE));
}

// P -1 (last piercing): the gas goes off G_NCLOSEGASDELAYTIME ms after 115; below the lift
// coordinate the full lift, at or above it a relative lift of 0.
TEST_F(LayerEndTest, LastPiercingClosesGasAndLifts) {
  const struct {
    const char* name;
    LREAL z;
    States tail;
    Log road;
  } cases[] = {{"below the lift coordinate", 0.0, {300, 307, 310, 600, 601}, {"out", "lift"}},
               {"above it", 60.0, {300, 305, 310, 600, 601}, {"out", "rel 0 v0"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreshSequencer f;
    GSET(G_NLAYERENDSTOPLIGHT_TIME, 10);
    f.m104();
    ASSERT_TRUE(f.until_start(500));
    f.z.z = c.z;
    f.z.log.clear();
    f.m105(-1.0);
    ASSERT_TRUE(f.until_end(115));
    int gas_off = -1;
    for (int i = 0; i < 200 && gas_off < 0; ++i) {
      f.scan();
      if (!GGET(G_BGAS_ENABLE)) gas_off = i;
    }
    EXPECT_GE(gas_off, 49);
    EXPECT_LE(gas_off, 51);
    ASSERT_TRUE(f.until_end(601));
    EXPECT_EQ(from(f.ends, 300), c.tail);
    EXPECT_EQ(f.z.log, c.road);
  }
}

// The short lift stops at the lift coordinate: ACTPOS 2.0, lift height 5.0, lift coordinate 4.0.
TEST_F(LayerEndTest, ShortLiftStopsAtTheLiftCoordinate) {
  GSET(G_FLIFTCOORD, 4.0);
  cutting();
  z.z = 2.0;
  m105(20.0);
  ASSERT_TRUE(until_end(601));
  EXPECT_EQ(z.log, (Log{"out", "rel 2 v0"}));
}

// Leapfrog: the part program is released as soon as the leapfrog has taken over; with no rapid
// time reported (G_DIG00TIME 0.0) the remaining time is 0.001 and there is no 100 ms wait. With a
// rapid time but no remaining time yet, 412 waits 100 ms for it.
TEST_F(LayerEndTest, LeapfrogOverlapsTheRapidMove) {
  const struct {
    const char* name;
    LREAL rapid;
    int min_wait, max_wait;
    std::string leap;
  } cases[] = {{"no rapid time", 0.0, 0, 2, "leap 5 1 rem 0.001"}, {"rapid time, none left yet", 0.5, 100, 102, "leap 5 1 rem 0.5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreshSequencer f;
    GSET(G_BFROGLEAPENABLE, 1);
    GSET(G_NLAYERENDSTOPLIGHT_TIME, 10);
    f.leap_scans = 200;
    f.m104();
    ASSERT_TRUE(f.until_start(500));
    f.z.log.clear();
    GSET(G_DIG00TIME, c.rapid);
    f.m105(30.0);
    ASSERT_TRUE(f.until_end(412));
    f.scan();
    EXPECT_FALSE(GGET(G_BOCNCMOVEDISABLE)) << "released when the leapfrog took over";
    int waited = 0;
    while (f.end_state() == 412 && waited < 300) {
      f.scan();
      ++waited;
    }
    EXPECT_GE(waited, c.min_wait);
    EXPECT_LE(waited, c.max_wait);
    ASSERT_TRUE(f.until_end(601));
    EXPECT_EQ(from(f.ends, 201), (States{201, 400, 410, 412, 415, 420, 600, 601}));
    EXPECT_EQ(f.z.log, (Log{"out", c.leap}));
    EXPECT_TRUE(GGET(G_BGAS_ENABLE)) << "the next piercing's gas on before the head comes down";
  }
}

// Cleaning after piercing or after a layer: with the count reached the end stops in 199 with the
// part program held and the cleaning requested; not with the safety door alarm.
TEST_F(LayerEndTest, CleaningCountStopsTheEnd) {
  const struct {
    const char* name;
    bool after_layer, door;
  } cases[] = {{"after piercing", false, false}, {"after a layer", true, false}, {"door alarm", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreshSequencer f;
    GSET(G_NLAYERENDSTOPLIGHT_TIME, 10);
    f.m104();
    ASSERT_TRUE(f.until_start(500));
    GSET(G_BOPENCLEANAFTERPIERC, !c.after_layer);
    GSET(G_BOPENCLEANAFTERLAYER, c.after_layer);
    GSET(G_BSAFTETYDOORALARM, c.door);
    GSET(G_NSETPIERCNUM, 3);
    GSET(G_NACTPIERCNUM, 3);
    f.m105(5.0);
    f.scans(300);
    EXPECT_EQ(f.end_state(), c.door ? 601 : 199);
    EXPECT_EQ(GGET(G_BISNEEDCLEAN), !c.door);
    EXPECT_EQ(GGET(G_BOCNCMOVEDISABLE), !c.door);
  }
}

// A real-time calibration requested during the cut makes the end a full lift, counted.
TEST_F(LayerEndTest, RealTimeCalibrationLift) {
  cutting();
  GSET(G_BZREALTIMECALSTART, 1);
  m105(5.0);
  ASSERT_TRUE(until_end(601));
  EXPECT_EQ(from(ends, 200), (States{200, 307, 310, 600, 601}));
  EXPECT_FALSE(GGET(G_BZREALTIMECALSTART));
  EXPECT_DOUBLE_EQ(GGET(G_ZREALTIMECANUM), 1.0);
}

// The rest state publishes how long the gas has been on; the next start deducts it from the
// open-gas delay, so a gas that stayed on longer than the delay costs no wait.
TEST_F(LayerEndTest, GasOnTimeCarriesIntoTheNextStart) {
  GSET(G_BNOUPLIFTSHORTDTGENABLE, 1);
  GSET(G_DNOUPLIFTSHORTDTG, 10.0);
  cutting();
  m105(5.0);
  ASSERT_TRUE(until_end(601));
  scans(150);
  EXPECT_GT(GGET(G_DACTG00OPENGASTIME), 0.1);
  EXPECT_LE(GGET(G_DACTG00OPENGASTIME), 20.0);
  EXPECT_GT(GGET(G_NTON_FROGLEAPOPENGASET), 100.0);
  EXPECT_TRUE(GGET(G_BTON_FROGLEAPOPENGASIN));
  starts = {0};
  m104();
  ASSERT_TRUE(until_start(500));
  EXPECT_EQ(starts, (States{0, 9, 11, 400, 402, 410, 420, 422, 424, 425, 430, 440, 500}));
  EXPECT_EQ(ends.back(), 0) << "the start edge ends the rest state";
}

// The time the gas has been on ends with the gas and with the sequence: after a reset of a long rest
// with the gas on, the first start of the next job whose gas is already on waits the whole open-gas
// delay (100 ms) before the laser, not what a stale 5 s would leave of it.
TEST_F(LayerEndTest, GasOnTimeEndsWithTheGasAndTheSequence) {
  GSET(G_BNOUPLIFTSHORTDTGENABLE, 1);
  GSET(G_DNOUPLIFTSHORTDTG, 10.0);
  cutting();
  m105(5.0);
  ASSERT_TRUE(until_end(601));
  scans(5000);
  ASSERT_GT(GGET(G_DACTG00OPENGASTIME), 4.9);
  reset();
  EXPECT_DOUBLE_EQ(GGET(G_DACTG00OPENGASTIME), 0.0);
  GSET(G_BGAS_ENABLE, 1);  // a gas on again before the next start
  m104();
  int gas_left = -1, laser = -1;
  for (int i = 0; i < 1000 && laser < 0; ++i) {
    scan();
    if (gas_left < 0 && start_state() == 424) gas_left = i;
    if (GGET(G_BLASERCUTTINGENABLE)) laser = i;
  }
  ASSERT_GE(gas_left, 0);
  EXPECT_GE(laser - gas_left, 100);

  GSET(G_BGAS_ENABLE, 0);
  scan();
  EXPECT_DOUBLE_EQ(GGET(G_DACTG00OPENGASTIME), 0.0) << "no gas, no time it has been on";
}

// A cutting speed that is not a finite number never reaches the located output.
TEST_F(LayerEndTest, CuttingSpeedThatIsNotFiniteIsNotWritten) {
  for (double speed : {std::nan(""), 1e306, -1e306, std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(speed);
    cut().FCUTTING_SPEED = 6.0;
    scan();
    cut().FCUTTING_SPEED = speed;
    m104();
    scans(50);
    EXPECT_DOUBLE_EQ(GGET(G_FOCUTTINGSPEED), 6000.0);
    reset();
  }
}

// M103 and M142 clear the end sequence at once.
TEST_F(LayerEndTest, EndOfProgramAndM142ClearTheEnd) {
  cutting();
  z.out_scans = Responder::kNever;
  m105(5.0);
  ASSERT_TRUE(until_end(121));
  GSET(G_BDISABLEJUMP, 1);
  scan();
  EXPECT_EQ(end_state(), 0);
  EXPECT_FALSE(GGET(G_BDISABLEJUMP));

  m104();
  ASSERT_TRUE(until_start(500));
  m105(5.0);
  ASSERT_TRUE(until_end(121));
  reinterpret_cast<R_TRIG*>(__GET_GLOBAL_R142())->Q.value = 1;
  scan();
  EXPECT_EQ(end_state(), 0);
}

// M103, M142 or the next start right after M105, in the stop-light time with the laser still on: the
// end is cut short and the laser goes off with it; the program's end leaves no Z request standing and
// takes Z out of following, and the next start lights the laser only where its own sequence does.
TEST_F(LayerEndTest, AnEndCutShortInTheStopLightTimeSwitchesTheLaserOff) {
  const struct {
    const char* what;
    void (*event)(LayerEndTest&);
  } cases[] = {
      {"M103", [](LayerEndTest&) { GSET(G_BDISABLEJUMP, 1); }},
      {"M142", [](LayerEndTest&) { reinterpret_cast<R_TRIG*>(__GET_GLOBAL_R142())->Q.value = 1; }},
      {"M104", [](LayerEndTest& t) { t.m104(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GSET(G_NLAYERENDSTOPLIGHT_TIME, 200);
    cutting();
    m105(-1.0);
    ASSERT_TRUE(until_end(100));
    ASSERT_TRUE(GGET(G_BLASERCUTTINGENABLE));
    z.log.clear();
    c.event(*this);
    scan();
    reinterpret_cast<R_TRIG*>(__GET_GLOBAL_R142())->Q.value = 0;
    EXPECT_EQ(end_state(), 0);
    EXPECT_FALSE(GGET(G_BLASERCUTTINGENABLE));
    EXPECT_FALSE(GGET(G_NCURCUTSTATE));
    if (start_state() == 0) {
      for (int i = 0; i < 300; ++i) {
        scan();
        ASSERT_FALSE(GGET(G_BLASERCUTTINGENABLE)) << "scan " << i;
        ASSERT_FALSE(GGET(G_BOLASERENABLE)) << "scan " << i;
      }
      EXPECT_FALSE(GGET(G_BZRELEXECUTE) || GGET(G_BZFOLLOWEXECUTE) || GGET(G_BZLIFTINGEXECUTE));
    }
    if (std::string(c.what) == "M103") EXPECT_EQ(z.log, (Log{"out"})) << "Z leaves following";
    reset();
  }
}

}  // namespace
