// Pause, resume and reset of the follow-mode sequencer, and the monitoring at the end of its scan.
#include "sequencer_fixture.h"

namespace {

using Log = std::vector<std::string>;

struct PauseResetTest : SequencerFixture {
  PauseResetTest() { GSET(G_NLAYERENDSTOPLIGHT_TIME, 10); }
  void path_speed(LREAL v) { GSET(G_FIXYCURRENTSPEEDFILTER, v); }
};

// Pause while cutting: the laser stays on until the path stands (0.01 at most), then goes off with
// the power word 0; following off, the head lifted, and after a cycle start the whole start runs
// again from 9 with the extra dwell after laser on that a resumed cut gets.
TEST_F(PauseResetTest, PauseWhileCuttingResumesWithTheDwellAfterLaserOn) {
  GSET(G_NSTRATAFTERPAUSELIGHTDELAYTIME, 30);
  m104();
  ASSERT_TRUE(until_start(500));
  path_speed(100.0);
  GSET(G_NOULASERPOWERVALUE, 16384);
  pause();
  EXPECT_TRUE(GGET(G_BOCNCMOVEDISABLE));
  scans(20);
  EXPECT_TRUE(GGET(G_BLASERCUTTINGENABLE)) << "on while the path moves";
  EXPECT_EQ(start_state(), 600);
  path_speed(0.005);
  scan();
  EXPECT_FALSE(GGET(G_BLASERCUTTINGENABLE));
  EXPECT_EQ(GGET(G_NOULASERPOWERVALUE), 0);
  ASSERT_TRUE(until_start(620));
  EXPECT_TRUE(logged("out"));
  EXPECT_TRUE(logged("lift"));
  scans(50);
  EXPECT_EQ(start_state(), 620) << "waits for a cycle start";
  EXPECT_FALSE(GGET(G_BGAS_ENABLE)) << "the gas went off after the close delay";
  starts = {620};
  cycle_start();
  int laser = -1, release = -1;
  for (int i = 0; i < 500 && release < 0; ++i) {
    scan();
    if (laser < 0 && GGET(G_BLASERCUTTINGENABLE)) laser = i;
    if (laser >= 0 && !GGET(G_BOCNCMOVEDISABLE)) release = i;
  }
  EXPECT_EQ(starts, (States{620, 9, 11, 400, 402, 410, 420, 422, 423, 425, 430, 440, 500}));
  EXPECT_GE(release - laser, 30 + 20) << "the dwell after a pause, then the pre-cut dwell";
}

// The resume target by the interrupted state: below 400 the whole start, from 400 the start again
// or straight to 400 with the rapid-continue setting (cleared when used); slag removal and lead
// circle continue at their own steps.
TEST_F(PauseResetTest, ResumeTargetByInterruptedState) {
  const struct {
    const char* name;
    INT bak;
    bool rapid;
    INT resume;
  } cases[] = {{"piercing choice", 11, false, 9}, {"before laser on", 430, false, 9}, {"before laser on, rapid", 430, true, 400},
               {"cutting, rapid", 500, true, 400}, {"slag removal", 134, false, 134}, {"lead circle", 143, false, 143}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreshSequencer f;
    f.z.z = 60.0;  // already above the lift coordinate
    f.follow().NLAYERSTARTSTATE.value = c.bak;
    f.follow().NLAYERSTARTSTATE_BAK.value = c.bak;
    GSET(G_BRAPIDCONTINUE, c.rapid);
    f.pause();
    ASSERT_TRUE(f.until_start(620, 50));
    f.cycle_start();
    f.scan();  // 620 sees the cycle start
    EXPECT_EQ(f.start_state(), c.resume);
    EXPECT_FALSE(GGET(G_BRAPIDCONTINUE));
    if (c.bak == 134) {
      EXPECT_EQ(GGET(G_NSLAGSTATE), 21);
    }
    if (c.bak == 143) {
      EXPECT_EQ(GGET(G_NLEADCIRCLESTATE), 50);
    }
  }
}

// Pause during the lead-in: the resumed start skips it (G_BSTRATAFTERPAUSE1) and clears the mark.
TEST_F(PauseResetTest, InterruptedLeadInIsNotRepeated) {
  cut().BLEADPROCESSENABLE = 1;
  GSET(G_BOPENLEADM146, 1);
  z.z = 60.0;
  m104();
  ASSERT_TRUE(until_start(403));
  scans(5);
  pause();
  ASSERT_TRUE(until_start(620));
  EXPECT_EQ(follow().NLAYERSTARTSTATE_BAK.value, 403);
  cycle_start();
  scan();
  EXPECT_TRUE(GGET(G_BSTRATAFTERPAUSE1));
  starts = {9};
  ASSERT_TRUE(until_start(500));
  EXPECT_EQ(from(starts, 400), (States{400, 402, 410, 420, 422, 424, 425, 430, 440, 500}));
  EXPECT_FALSE(GGET(G_BSTRATAFTERPAUSE1));
}

// A machine that does not stop within 3 s of a pause: the stop alarm flag, the laser off anyway.
TEST_F(PauseResetTest, MachineStillMovingAfterThreeSeconds) {
  m104();
  ASSERT_TRUE(until_start(500));
  path_speed(50.0);
  pause();
  scans(2990);
  EXPECT_FALSE(GGET(G_BCNCSTOPOVERTIMEERROR));
  EXPECT_TRUE(GGET(G_BLASERCUTTINGENABLE));
  scans(20);
  EXPECT_TRUE(GGET(G_BCNCSTOPOVERTIMEERROR));
  EXPECT_FALSE(GGET(G_BLASERCUTTINGENABLE));
  EXPECT_NE(start_state(), 600);
}

// The pause withdraws a pending Z move request (the lead-in relies on it), acknowledges a pending
// M117 and stops the piercing status; a second pause does not restart the pause handling.
TEST_F(PauseResetTest, PauseWithdrawsZRequests) {
  cut().FCUTTING_HEIGHT = 3.0;
  GSET(G_DZFOLLOWMAXHEIGHT, 2.0);
  z.rel_scans = Responder::kNever;
  m104();
  ASSERT_TRUE(until_start(419));
  scan();
  ASSERT_TRUE(GGET(G_BZRELEXECUTE));
  m().ENABLE[17] = 1;
  GSET(G_BZABSEXECUTE, 1);
  pause();
  EXPECT_FALSE(GGET(G_BZRELEXECUTE));
  EXPECT_FALSE(GGET(G_BZABSEXECUTE));
  EXPECT_EQ(m().ENABLE[17], 0);
  EXPECT_EQ(start_state(), 600);
  scan();
  EXPECT_EQ(start_state(), 605) << "the path stands";
  pause();
  EXPECT_NE(start_state(), 600);
}

// Pause of the end sequence: the laser off at once, following off, the lift, and after a cycle
// start the gas of the next piercing and the release (310), or the rest state again when the end
// had finished.
TEST_F(PauseResetTest, PauseOfTheEnd) {
  const struct {
    const char* name;
    INT paused_in;
    States after;
  } cases[] = {{"stop-light time", 100, {720, 310, 600, 601}}, {"resting", 601, {720, 601}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreshSequencer f;
    GSET(G_NLAYERENDSTOPLIGHT_TIME, 200);
    f.m104();
    ASSERT_TRUE(f.until_start(500));
    f.m105(5.0);
    ASSERT_TRUE(f.until_end(c.paused_in));
    f.pause();
    EXPECT_FALSE(GGET(G_BLASERCUTTINGENABLE));
    EXPECT_TRUE(GGET(G_BOCNCMOVEDISABLE));
    ASSERT_TRUE(f.until_end(720)) << ::testing::PrintToString(f.ends);
    EXPECT_TRUE(f.logged("lift"));
    f.ends = {720};
    f.cycle_start();
    f.scans(5);
    EXPECT_EQ(f.ends, c.after);
    EXPECT_FALSE(GGET(G_BOCNCMOVEDISABLE));
  }
}

// A rollback run ends a paused start without resuming it, releases the part program and marks the
// look-back for the next start, which then goes straight to cutting without the lead-in.
TEST_F(PauseResetTest, RollbackEndsAPausedStart) {
  cut().BLEADPROCESSENABLE = 1;
  GSET(G_BOPENLEADM146, 1);
  GSET(G_BRAPIDCONTINUE, 0);
  z.z = 60.0;
  m104();
  ASSERT_TRUE(until_start(403));
  pause();
  GSET(G_BROLLBACKSTATUSFB, 1);
  ASSERT_TRUE(until_start(0, 100));
  EXPECT_FALSE(GGET(G_BOCNCMOVEDISABLE));
  EXPECT_TRUE(follow().BLOOKBACKDONE.value);
  GSET(G_BROLLBACKSTATUSFB, 0);
  GSET(G_NIMOTIONTYPE, 2);
  GSET(G_NCURCUTSTATE, 1);
  GSET(G_BRAPIDCONTINUE, 1);
  starts = {0};
  m104();
  ASSERT_TRUE(until_start(500));
  EXPECT_EQ(starts, (States{0, 9, 400, 402, 410, 420, 422, 423, 425, 430, 440, 500}));
  EXPECT_FALSE(follow().BLOOKBACKDONE.value);
}

// Reset anywhere: both states 0, laser, gas and the Z requests off, the end marked done, the part
// program released.
TEST_F(PauseResetTest, ResetAnywhere) {
  const struct {
    const char* name;
    INT start, end;
  } cases[] = {{"gas settling", 423, 0}, {"cutting", 500, 0}, {"end lift", 0, 305}, {"pause stand still", 606, 0},
               {"end pause", 0, 705}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreshSequencer f;
    f.z.rel_scans = Responder::kNever;
    f.idle_axis_state = 5;  // never stands still
    f.m104();
    if (c.start == 606) {
      ASSERT_TRUE(f.until_start(500));
      f.pause();
    }
    if (c.start) {
      ASSERT_TRUE(f.until_start(c.start, 3000));
    }
    if (c.end) {
      ASSERT_TRUE(f.until_start(500));
      f.m105(5.0);
      if (c.end == 705) {
        f.scans(3);
        f.pause();
      }
      ASSERT_TRUE(f.until_end(c.end, 3000));
    }
    GSET(G_BLASERCUTTINGENABLE, 1);
    GSET(G_BGAS_ENABLE, 1);
    GSET(G_BZRELEXECUTE, 1);
    GSET(G_BZLIFTINGEXECUTE, 1);
    reinterpret_cast<MC_STOP*>(__GET_GLOBAL_G_ZMOVESTOP())->EXECUTE.value = 1;
    f.reset();
    EXPECT_EQ(GGET(G_NLAYERSTARTSTATETEST), 0);
    EXPECT_EQ(GGET(G_NLAYERENDSTATETEST), 0);
    EXPECT_FALSE(GGET(G_BLASERCUTTINGENABLE));
    EXPECT_FALSE(GGET(G_BGAS_ENABLE));
    EXPECT_FALSE(GGET(G_BZRELEXECUTE));
    EXPECT_FALSE(GGET(G_BOCNCMOVEDISABLE));
    EXPECT_TRUE(GGET(G_BOLAYERENDDONE));
    EXPECT_FALSE(reinterpret_cast<MC_STOP*>(__GET_GLOBAL_G_ZMOVESTOP())->EXECUTE.value);
    f.scans(200);
    EXPECT_EQ(f.start_state(), 0);
    EXPECT_EQ(f.end_state(), 0);
    EXPECT_FALSE(GGET(G_BGAS_ENABLE));
  }
}

// Following off by more than 5.0 mm while cutting raises the following error after 100 ms and
// clears it when the height is back; a height that reads NaN raises nothing.
TEST_F(PauseResetTest, FollowingPositionError) {
  m104();
  ASSERT_TRUE(until_start(500));
  reinterpret_cast<MC_MOVEFOLLOWIN2*>(__GET_GLOBAL_G_ZFOLLOWIN())->DONE.value = 1;
  GSET(G_FZAXISHEIGHT, 6.5);  // set height 1.0
  scans(99);
  EXPECT_FALSE(GGET(G_BFOLLOWPOSEROOR));
  scans(2);
  EXPECT_TRUE(GGET(G_BFOLLOWPOSEROOR));
  GSET(G_FZAXISHEIGHT, 5.5);
  scan();
  EXPECT_FALSE(GGET(G_BFOLLOWPOSEROOR));
  GSET(G_FZAXISHEIGHT, std::nan(""));
  scans(300);
  EXPECT_FALSE(GGET(G_BFOLLOWPOSEROOR));
}

// Long open gas: the gas is held on while a sequence runs in a running program, and off once both
// are idle in mode 2.0.
TEST_F(PauseResetTest, LongOpenGas) {
  GSET(G_BLONGOPENGAS, 1);
  GSET(G_DCURPLCSTATE, 1.0);
  GSET(G_DCURMODE, 2.0);
  m104();
  scan();
  EXPECT_TRUE(GGET(G_BGAS_ENABLE));
  reset();
  scan();
  EXPECT_FALSE(GGET(G_BGAS_ENABLE));
}

}  // namespace
