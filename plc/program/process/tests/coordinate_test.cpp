// The coordinate-mode sequencer (cutting type 1.0) where it differs from the follow mode: absolute
// heights above the plate surface, the relative and focus ramps of a non-inductive piercing, M118,
// the end without following and leapfrog, the pause differences; and the container's choice.
#include <algorithm>

#include "sequencer_fixture.h"

namespace {

using Log = std::vector<std::string>;

struct CoordinateTest : SequencerFixture {
  CoordinateTest() {
    cut().FCUTTINGTYPE = 1.0;
    GSET(G_FZAXISPOSFBDOWN, -20.0);
    GSET(G_NLAYERENDSTOPLIGHT_TIME, 10);
  }
  void non_inductive(DINT ms) {
    ST_DIRECT_CUTTINGH& c = cut();
    c.BNOINDUCTIVEPIERENABLE = 1;
    c.FPUNCTUREHEIGH = 5.0;
    c.FPUNCTURETIME = ms;
    c.FPUNCTUREFOCUS = -1.5;
    c.FPUNCTUREPOWER = 900;
    c.FPUNCTUREFREQUENCY = 800;
    c.FPUNCTUREDUTY = 30.0;
  }
  Log focus_requests() const {
    Log r;
    for (const std::string& e : z.log) {
      if (e.compare(0, 5, "focus") == 0) r.push_back(e);
    }
    return r;
  }
  Log z_moves() const {
    Log r;
    for (const std::string& e : z.log) {
      if (e.compare(0, 5, "focus") != 0) r.push_back(e);
    }
    return r;
  }
};

// A plain start: absolutely to the cutting height above the plate, no following.
TEST_F(CoordinateTest, PlainStart) {
  m104();
  ASSERT_TRUE(until_start(500));
  EXPECT_EQ(starts, (States{0, 9, 11, 400, 402, 410, 412, 420, 422, 423, 425, 430, 440, 500}));
  EXPECT_EQ(z.log, (Log{"focus 0.5", "abs -19"}));
  EXPECT_EQ(out.log, (Log{"hold", "gas 1", "laser on", "release"}));
  EXPECT_EQ(follow().NLAYERSTARTSTATE.value, 0) << "the follow sequencer does not run";
}

// Non-inductive piercing 5.0 over a plate at -20.0, cutting at 1.0 over 2000 ms: -15.0, the laser at
// the piercing values, a relative move of -4.0 at 2.0 mm/s while the focus steps once per scan from
// the piercing to the cutting focus (2000 steps, the last on the cutting focus), ending at -19.0.
TEST_F(CoordinateTest, NonInductiveRampsWithAStepwiseFocus) {
  non_inductive(2000);
  z.rel_scans = 2000;
  m104();
  ASSERT_TRUE(until_start(500, 4000));
  EXPECT_EQ(starts, (States{0, 9, 11, 202, 203, 204, 208, 212, 218, 222, 225, 430, 440, 500}));
  // 225 finds the head at -19.0 already: the absolute reply of 204 still stands, so no new move.
  EXPECT_EQ(z_moves(), (Log{"abs -15", "rel -4 v2"}));
  EXPECT_DOUBLE_EQ(z.z, -19.0);
  const Log focus = focus_requests();
  ASSERT_EQ(focus.size(), 1u + 2000u + 1u) << "piercing focus, the ramp, the cutting focus of 222";
  EXPECT_EQ(focus[0], "focus -1.5");
  EXPECT_EQ(focus[1], "focus -1.499");
  EXPECT_EQ(focus[2000], "focus 0.5");
  EXPECT_EQ(out.log, (Log{"hold", "gas 1", "laser on", "release"}));
  EXPECT_FALSE(GGET(G_BZRELEXECUTE));
  EXPECT_DOUBLE_EQ(GGET(G_FZRELVELOCITY), 0.0);
}

// With a servo focus axis the ramp is one move at the ramp speed.
TEST_F(CoordinateTest, NonInductiveWithServoFocusIsOneRampMove) {
  non_inductive(2000);
  GSET(G_NFAXISCONTROLTYPE, 2);
  z.rel_scans = 50;
  m104();
  ASSERT_TRUE(until_start(500));
  EXPECT_EQ(from(starts, 208), (States{208, 212, 214, 218, 222, 225, 430, 440, 500}));
  EXPECT_EQ(focus_requests(), (Log{"focus -1.5", "focus 0.5 v1", "focus 0.5"}));
}

// A piercing time of 0 gives no ramp: the Z block's own speed and the cutting focus at once, no
// division by zero reaching the set-points.
TEST_F(CoordinateTest, ZeroPiercingTimeHasNoRamp) {
  for (INT type : {2, 3}) {
    SCOPED_TRACE(type);
    FreshSequencer f;
    f.cut().FCUTTINGTYPE = 1.0;
    GSET(G_FZAXISPOSFBDOWN, -20.0);
    GSET(G_NFAXISCONTROLTYPE, type);
    ST_DIRECT_CUTTINGH& c = f.cut();
    c.BNOINDUCTIVEPIERENABLE = 1;
    c.FPUNCTUREHEIGH = 5.0;
    c.FPUNCTUREFOCUS = -1.5;
    c.FPUNCTURETIME = 0;
    f.m104();
    ASSERT_TRUE(f.until_start(500));
    EXPECT_TRUE(f.logged("rel -4 v0"));
    EXPECT_TRUE(f.logged(type == 2 ? "focus 0.5 v0" : "focus 0.5"));
    EXPECT_TRUE(std::isfinite(GGET(G_BFPROGRESSFOCUSVEL)));
    EXPECT_DOUBLE_EQ(GGET(G_DZOOMPOSITION), 0.5);
  }
}

// M118 in coordinate mode starts at 400 (follow mode: 130).
TEST_F(CoordinateTest, M118StartsAtTheCuttingValues) {
  GSET(G_BLAYERCUTM, 1);
  ASSERT_TRUE(until_start(500));
  EXPECT_EQ(starts[1], 400);
  EXPECT_FALSE(GGET(G_BLAYERCUTM1));
}

// The end: no following switch-off when not following, a relative lift, and 310 takes the gas of
// the highest enabled level (3 of 1 to 3).
TEST_F(CoordinateTest, EndTakesTheHighestLevelsGas) {
  m104();
  ASSERT_TRUE(until_start(500));
  for (int n = 1; n <= 3; ++n) {
    level(n).BPIERENABLE = 1;
    level(n).PIERCING_GAS = static_cast<UINT>(n + 1);
    level(n).PIERCING_GAS_PRESSURE = 1.0 + n;
  }
  z.log.clear();
  m105(5.0);
  ASSERT_TRUE(until_end(601));
  EXPECT_EQ(ends, (States{0, 10, 100, 105, 110, 115, 300, 305, 310, 600, 601}));
  EXPECT_EQ(z.log, (Log{"rel 5 v0"}));
  EXPECT_EQ(GGET(G_UGAS_TYPE), 4u);
  EXPECT_DOUBLE_EQ(GGET(G_DAIR_PRESSURE), 4.0);
  EXPECT_FALSE(GGET(G_BOCNCMOVEDISABLE));
  scans(100);
  EXPECT_FALSE(GGET(G_BGAS_ENABLE)) << "the gas always goes off after the close delay";
}

// Still following at the end (from a follow-mode layer before): following off first (105, 107).
TEST_F(CoordinateTest, EndSwitchesFollowingOffFirst) {
  m104();
  ASSERT_TRUE(until_start(500));
  already_following();
  m105(-1.0);
  ASSERT_TRUE(until_end(601));
  EXPECT_EQ(from(ends, 100), (States{100, 105, 107, 110, 115, 300, 305, 310, 600, 601}));
  EXPECT_TRUE(logged("out"));
  EXPECT_TRUE(logged("rel 69 v0")) << "the full lift from -19.0 to 50.0 as a relative move";
}

// A pause during slag removal restarts it from its initialisation (132), a lead circle from 141.
TEST_F(CoordinateTest, PausedSlagAndCircleRestartFromTheirInitialisation) {
  for (INT b : {134, 143}) {
    SCOPED_TRACE(b);
    FreshSequencer f;
    f.cut().FCUTTINGTYPE = 1.0;
    f.z.z = 60.0;
    f.scan();
    f.coord().NLAYERSTARTSTATE.value = b;
    f.coord().NLAYERSTARTSTATE_BAK.value = b;
    f.pause();
    ASSERT_TRUE(f.until_start(620, 50));
    f.cycle_start();
    f.scan();
    EXPECT_EQ(f.start_state(), b == 134 ? 132 : 141);
  }
}

// A lead-in interrupted by a pause is not run again when the start resumes; it stays marked until
// the next start edge. After a coordinate lead-in the slow start stays suppressed until a
// follow-mode start clears it.
TEST_F(CoordinateTest, LeadInIsNotRepeatedAndKeepsTheSlowStartOff) {
  cut().BLEADPROCESSENABLE = 1;
  GSET(G_BOPENLEADM146, 1);
  z.z = 60.0;
  m104();
  ASSERT_TRUE(until_start(403));
  scans(5);
  EXPECT_TRUE(coord().ISLEADTECHNOLOGYING.value);
  EXPECT_TRUE(GGET(G_BSLOWSTARTCUTCLOSE));
  pause();
  ASSERT_TRUE(until_start(620));
  cycle_start();
  starts = {620};
  ASSERT_TRUE(until_start(500));
  EXPECT_EQ(starts, (States{620, 9, 11, 400, 402, 410, 412, 420, 422, 425, 430, 440, 500}));

  m105(5.0);
  ASSERT_TRUE(until_end(601));
  m104();
  scan();
  EXPECT_FALSE(coord().ISLEADTECHNOLOGYING.value);
  EXPECT_TRUE(GGET(G_BSLOWSTARTCUTCLOSE)) << "a coordinate start edge leaves it";
  ASSERT_TRUE(until_start(403));

  cut().FCUTTINGTYPE = 0.0;
  reset();
  m104();
  scan();
  EXPECT_FALSE(GGET(G_BSLOWSTARTCUTCLOSE)) << "a follow-mode start edge clears it";
}

// Pause of the end: the gas off at once, the lift after the axis stands, and after a cycle start
// the release through 310.
TEST_F(CoordinateTest, PauseOfTheEnd) {
  GSET(G_NLAYERENDSTOPLIGHT_TIME, 200);
  m104();
  ASSERT_TRUE(until_start(500));
  m105(5.0);
  ASSERT_TRUE(until_end(100));
  idle_axis_state = 5;
  pause();
  EXPECT_FALSE(GGET(G_BGAS_ENABLE));
  EXPECT_FALSE(GGET(G_BLASERCUTTINGENABLE));
  scans(20);
  EXPECT_EQ(end_state(), 700) << "waits for the axis to stand";
  idle_axis_state = 2;
  ASSERT_TRUE(until_end(720));
  EXPECT_TRUE(logged("lift"));
  ends = {720};
  cycle_start();
  scans(5);
  EXPECT_EQ(ends, (States{720, 310, 600, 601}));
  EXPECT_FALSE(GGET(G_BOCNCMOVEDISABLE));
}

// The container runs one sequencer per scan by the active layer's cutting type. A sequence the other
// one left active when the type changed under it ends at once (laser, gas and its Z requests off,
// the part program left as it was), so that nothing of it comes back.
TEST_F(CoordinateTest, ChangeOfCuttingTypeEndsTheSequencerThatStopsRunning) {
  m104();
  ASSERT_TRUE(until_start(500));
  ASSERT_TRUE(GGET(G_BLASERCUTTINGENABLE));
  EXPECT_DOUBLE_EQ(GGET(G_FCUTTINGTYPE), 1.0);
  cut().FCUTTINGTYPE = 0.0;
  scan();
  EXPECT_DOUBLE_EQ(GGET(G_FCUTTINGTYPE), 0.0);
  EXPECT_EQ(coord().NLAYERSTARTSTATE.value, 0);
  EXPECT_EQ(follow().NLAYERSTARTSTATE.value, 0);
  EXPECT_FALSE(GGET(G_BLASERCUTTINGENABLE));
  EXPECT_FALSE(GGET(G_BGAS_ENABLE));
  EXPECT_FALSE(GGET(G_BOCNCMOVEDISABLE)) << "released before, left released";
  EXPECT_EQ(GGET(G_NLAYERSTARTSTATETEST), 0) << "the follow sequencer publishes its own state";
  cut().FCUTTINGTYPE = 1.0;
  scans(5);
  EXPECT_EQ(GGET(G_NLAYERSTARTSTATETEST), 0) << "the ended start does not come back";
  EXPECT_FALSE(GGET(G_BLASERCUTTINGENABLE));
}

// A coordinate cut paused (620), the layer made follow mode, a reset, then a new coordinate job:
// its cycle start, without any M104, switches nothing on and moves nothing. A start that waited for
// its gas when the type changed does not run on either.
TEST_F(CoordinateTest, AStaleStartNeverResumesAfterTheTypeChanged) {
  m104();
  ASSERT_TRUE(until_start(500));
  GSET(G_FIXYCURRENTSPEEDFILTER, 0.0);
  pause();
  ASSERT_TRUE(until_start(620));
  cut().FCUTTINGTYPE = 0.0;
  scan();
  EXPECT_TRUE(GGET(G_BOCNCMOVEDISABLE)) << "the paused program stays held until the reset";
  reset();
  cut().FCUTTINGTYPE = 1.0;
  z.log.clear();
  out.log.clear();
  cycle_start();
  scans(400);
  EXPECT_EQ(coord().NLAYERSTARTSTATE.value, 0);
  EXPECT_TRUE(z.log.empty()) << ::testing::PrintToString(z.log);
  EXPECT_TRUE(out.log.empty()) << ::testing::PrintToString(out.log);

  FreshSequencer f;
  f.cut().FCUTTINGTYPE = 1.0;
  GSET(G_FZAXISPOSFBDOWN, -20.0);
  f.z.abs_scans = Responder::kNever;
  f.m104();
  ASSERT_TRUE(f.until_start(425));
  f.cut().FCUTTINGTYPE = 0.0;
  f.scans(5);
  f.cut().FCUTTINGTYPE = 1.0;
  f.out.log.clear();
  f.scans(400);
  EXPECT_EQ(f.coord().NLAYERSTARTSTATE.value, 0);
  EXPECT_FALSE(GGET(G_BLASERCUTTINGENABLE));
  EXPECT_TRUE(f.out.log.empty() || f.out.log == std::vector<std::string>{"gas off"}) << ::testing::PrintToString(f.out.log);
}

}  // namespace
