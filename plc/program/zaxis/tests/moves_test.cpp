// Z absolute and relative moves and the lift, scan by scan with the motion instances' outputs played
// by the test.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "plc/program/zaxis/tests/z_fixture.h"

namespace {

// Drives three function blocks one scan at a time and checks the commands they give to shared
// global motion instances. A test writes a request into a global or a block input, scans, and
// reads EXECUTE and the target values. It then sets DONE, ERROR or COMMANDABORTED by hand, because
// no kernel runs here to answer. M codes have their own acknowledge entries: a test sets an entry
// to 1 for pending and the block clears it to 0 once the code is served. A refused or broken-off
// request must therefore leave both the done flag and the entry untouched.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using AbsBlock = ZBlock<FB_ZAXISABSCONTROL, FB_ZAXISABSCONTROL_init__, FB_ZAXISABSCONTROL_body__>;
struct Absolute : AbsBlock {
  MC_MOVEABSOLUTE& move = G(G_ZMOVEABS);
  MC_STOP& stop = G(G_ZMOVESTOP);
  // Sets up an M-code move: target, speed and request flag, with both acknowledge entries pending
  // so that a test can see when the block clears them.
  void m112(double pos, double vel) {
    SETL(G_DZAXISABSMOVEPOSM, pos);
    SETL(G_DZAXISABSMOVEVELM, vel);
    G(G_BZAXISABSMOVEM) = 1;
    m_entry(zaxis_ack::kM112Absolute) = 1;
    m_entry(zaxis_ack::kM518Absolute) = 1;
  }
  // Shows DONE for exactly one scan. It is lowered without another scan, so the checks that follow
  // see the result of the DONE scan and the next move does not start against an old DONE.
  void done() {
    move.DONE.value = 1;
    scan();
    move.DONE.value = 0;
  }
};

TEST_F(Absolute, RequestHeldTrueGivesOneMove) {
  SETL(G_FZABSPOSITION, 12.0);
  SETL(G_FZABSVELOCITY, 30.0);
  G(G_BZABSEXECUTE) = 1;
  scan(2);
  EXPECT_EQ(move.EXECUTE.value, 1);
  EXPECT_EQ(move.POSITION.value, 12.0);
  EXPECT_EQ(move.VELOCITY.value, 30.0);
  done();
  EXPECT_EQ(G(G_BZABSDONE), 1);
  EXPECT_EQ(G(G_BOZABSDONE), 1);
  EXPECT_EQ(move.EXECUTE.value, 0);
  // The request is still TRUE here, so a block that reacted to the level instead of the edge would
  // start a second move within these scans.
  scan(5);
  EXPECT_EQ(move.EXECUTE.value, 0) << "the request must drop before it moves again";
  EXPECT_EQ(G(G_BZABSEXECUTE), 1) << "the process request is not cleared by Z";
  G(G_BZABSEXECUTE) = 0;
  // The block has to see the request low for a scan; without it the next TRUE would be no new
  // edge.
  scan();
  G(G_BZABSEXECUTE) = 1;
  scan(2);
  EXPECT_EQ(move.EXECUTE.value, 1);
  // The new move takes back the old reply, so the process cannot mistake the first move's done for
  // the second's.
  EXPECT_EQ(G(G_BZABSDONE), 0);
}

TEST_F(Absolute, MCodeMoveAcknowledgesM112AndM518AndUsesTheDefaultSpeedForZero) {
  SETL(G_FZAXISVEL, 80.0);
  m112(5.0, 0.0);
  scan(2);
  // The block clears the M-code request itself on accepting it, unlike the process request, while
  // the acknowledge entries stay pending until the move is done.
  EXPECT_EQ(G(G_BZAXISABSMOVEM), 0);
  EXPECT_EQ(move.VELOCITY.value, 80.0);
  EXPECT_EQ(m_entry(zaxis_ack::kM112Absolute), 1) << "acknowledged when done, not when accepted";
  done();
  EXPECT_EQ(m_entry(zaxis_ack::kM112Absolute), 0);
  EXPECT_EQ(m_entry(zaxis_ack::kM518Absolute), 0);
}

TEST_F(Absolute, PauseOfAnMCodeMoveWaitsAndResumesTheSameTarget) {
  m112(5.0, 20.0);
  scan(2);
  ONE_SCAN(G_BPLCPAUSEBUFFER, *this);
  // State 20 is the pause that can be resumed, used for M-code moves. A process move goes to 21
  // instead, which ends it.
  EXPECT_EQ(block.NABSSTATE.value, 20);
  scan();
  EXPECT_EQ(move.EXECUTE.value, 0);
  EXPECT_EQ(stop.EXECUTE.value, 1);
  stop.DONE.value = 1;
  // DONE of the stop stays set for all ten scans, so a finished stop alone must not resume the
  // move.
  scan(10);
  EXPECT_EQ(block.NABSSTATE.value, 20) << "waits for the start command";
  ONE_SCAN(G_BPLCSTARTBUFFER, *this);
  stop.DONE.value = 0;
  EXPECT_EQ(stop.EXECUTE.value, 0);
  scan();
  EXPECT_EQ(move.EXECUTE.value, 1);
  EXPECT_EQ(move.POSITION.value, 5.0);
  done();
  EXPECT_EQ(m_entry(zaxis_ack::kM112Absolute), 0);
}

TEST_F(Absolute, PauseOfAProcessMoveEndsItWithoutReply) {
  G(G_BZABSEXECUTE) = 1;
  scan(2);
  ONE_SCAN(G_BPLCPAUSEBUFFER, *this);
  EXPECT_EQ(block.NABSSTATE.value, 21);
  scan();
  stop.DONE.value = 1;
  scan();
  EXPECT_EQ(block.NABSSTATE.value, 0);
  EXPECT_EQ(stop.EXECUTE.value, 0) << "the stop is released, so Z can move again";
  EXPECT_EQ(G(G_BZABSDONE), 0);
}

TEST_F(Absolute, AnAbortedMoveEndsWithoutReply) {
  G(G_BZABSEXECUTE) = 1;
  scan(2);
  // An abort needs no stop: the block is back in state 0 after one scan, where a pause goes
  // through state 21 first.
  move.COMMANDABORTED.value = 1;
  scan();
  EXPECT_EQ(block.NABSSTATE.value, 0);
  EXPECT_EQ(move.EXECUTE.value, 0);
  EXPECT_EQ(G(G_BZABSDONE), 0);
  EXPECT_EQ(G(G_BOZABSDONE), 0);
}

// A target or speed that is no number (from M112, the process or the default speed) never reaches
// the move: no motion, no reply, M112 waits for the reset.
TEST_F(Absolute, ATargetOrSpeedThatIsNoNumberIsRefused) {
  // Round 0 has a bad target, round 1 a bad speed, round 2 a speed of 0.0 that falls back to a bad
  // default. Round 2 is caught only if the speed is checked after the default has been put in.
  for (int bad = 0; bad < 3; ++bad) {
    SETL(G_FZAXISVEL, bad == 2 ? kNaN : 80.0);
    m112(bad == 0 ? kNaN : 5.0, bad == 1 ? kNaN : 0.0);
    scan(3);
    EXPECT_EQ(move.EXECUTE.value, 0) << bad;
    EXPECT_EQ(block.NABSSTATE.value, 0) << bad;
    EXPECT_EQ(m_entry(zaxis_ack::kM112Absolute), 1) << bad;
    EXPECT_EQ(G(G_BZABSDONE), 0) << bad;
    // Dropping the request and scanning once lets the next round start with a fresh request.
    G(G_BZAXISABSMOVEM) = 0;
    scan();
  }
}

using RelBlock = ZBlock<FB_ZAXISRELCONTROL, FB_ZAXISRELCONTROL_init__, FB_ZAXISRELCONTROL_body__>;
struct Relative : RelBlock {
  MC_MOVERELATIVE& move = G(G_ZMOVEREL);
};

TEST_F(Relative, DistanceIsKeptToTheTargetSetAtTheRequest) {
  axis().NCTOPLC.SETPOS = 10.0;
  SETL(G_DZAXISRELMOVEDISM, -4.0);
  SETL(G_DZAXISRELMOVEVELM, 25.0);
  G(G_BZAXISRELMOVEM) = 1;
  m_entry(zaxis_ack::kM111Relative) = 1;
  scan(2);
  EXPECT_EQ(move.DISTANCE.value, -4.0);
  axis().NCTOPLC.SETPOS = 8.0;  // part of the way done, then paused and resumed
  scan();
  // The target was fixed at 10.0 - 4.0 = 6.0, so from 8.0 there is 6.0 - 8.0 = -2.0 left.
  // Commanding -4.0 again would run on to 4.0.
  EXPECT_EQ(move.DISTANCE.value, -2.0);
  move.DONE.value = 1;
  scan();
  EXPECT_EQ(G(G_BZRELDONE), 1);
  EXPECT_EQ(m_entry(zaxis_ack::kM111Relative), 0);
}

TEST_F(Relative, HmiStepWhileFollowingStopsTheFollowingFirst) {
  axis_state(zaxis_state::kFollowing);
  G(G_BRAPID) = 1;
  SETL(G_FZAXISFASTVEL, 60.0);
  block.DRELDISTANCE.value = 1.5;
  block.BRELEXECUTE.value = 1;
  scan(2);
  EXPECT_EQ(block.BRELEXECUTE.value, 0);
  // State 31 stops the following; the relative move may start only after that stop is done.
  EXPECT_EQ(block.NRELSTATE.value, 31);
  scan();
  EXPECT_EQ(G(G_ZMOVESTOP).EXECUTE.value, 1);
  EXPECT_EQ(move.EXECUTE.value, 0);
  G(G_ZMOVESTOP).DONE.value = 1;
  scan(2);
  EXPECT_EQ(move.EXECUTE.value, 1);
  // The step request carries no speed of its own; with G_BRAPID set the fast speed of 60.0
  // applies.
  EXPECT_EQ(move.VELOCITY.value, 60.0);
  EXPECT_EQ(move.DISTANCE.value, 1.5);
}

// The speed is valid here, so only the distance can cause the refusal. M111 stays pending instead
// of being answered.
TEST_F(Relative, ADistanceThatIsNoNumberIsRefused) {
  axis().NCTOPLC.SETPOS = 10.0;
  SETL(G_DZAXISRELMOVEDISM, kNaN);
  SETL(G_DZAXISRELMOVEVELM, 25.0);
  G(G_BZAXISRELMOVEM) = 1;
  m_entry(zaxis_ack::kM111Relative) = 1;
  scan(3);
  EXPECT_EQ(move.EXECUTE.value, 0);
  EXPECT_EQ(block.NRELSTATE.value, 0);
  EXPECT_EQ(m_entry(zaxis_ack::kM111Relative), 1);
}

using LiftBlock = ZBlock<FB_ZAXISLIFTSETCOORD, FB_ZAXISLIFTSETCOORD_init__, FB_ZAXISLIFTSETCOORD_body__>;
// Each lift test starts at standstill with a lift coordinate of 50.0 and sets its own actual
// position. The process's lift runs through cal, M143's through the absolute move instance.
struct Lift : LiftBlock {
  MC_REALTIMECALIBRATE& cal = G(FBZREALTIMECAL);
  Lift() {
    SETL(G_FLIFTCOORD, 50.0);
    axis_state(zaxis_state::kStandStill);
  }
};

TEST_F(Lift, M143AtOrAboveTheLiftCoordinateAnswersWithoutMotion) {
  // Exactly on the lift coordinate, so this pins the limit as inclusive.
  axis().NCTOPLC.ACTPOS = 50.0;
  G(G_BZAXISUPLIFTM143) = 1;
  m_entry(zaxis_ack::kM106Lift) = 1;
  m_entry(zaxis_ack::kM143Lift) = 1;
  scan();
  EXPECT_EQ(m_entry(zaxis_ack::kM106Lift), 0);
  EXPECT_EQ(m_entry(zaxis_ack::kM143Lift), 0);
  EXPECT_EQ(G(G_BZLIFTINGDONE), 1);
  EXPECT_EQ(G(G_BZAXISUPLIFTM143), 0);
  scan(3);
  EXPECT_EQ(G(G_ZMOVEABS).EXECUTE.value, 0);
  EXPECT_EQ(cal.EXECUTE.value, 0);
}

TEST_F(Lift, FromStandstillTheCalibrationCommandLiftsNotAnAbsoluteMove) {
  axis().NCTOPLC.ACTPOS = 10.0;
  G(G_BZLIFTINGEXECUTE) = 1;
  scan(3);
  EXPECT_EQ(cal.EXECUTE.value, 1);
  EXPECT_EQ(G(G_ZMOVEABS).EXECUTE.value, 0);
  EXPECT_EQ(G(G_BLIFTING), 1);
  EXPECT_EQ(G(G_NTESTLIFTSTATE), 14);
  // Arrived at lift height with a low sensor reading: the sensor alarm.
  axis().NCTOPLC.ACTPOS = 49.6;
  G(G_NIZSENSORVALUE) = 1600000;
  cal.DONE.value = 1;
  scan();
  // The alarm does not turn the lift into a failure: at 49.6, 0.4 short of the coordinate, it
  // still reports done and releases its command.
  EXPECT_EQ(G(G_ZLIFTSENSORMINALARM), 1);
  EXPECT_EQ(G(G_BZLIFTINGDONE), 1);
  EXPECT_EQ(G(G_BLIFTING), 0);
  EXPECT_EQ(cal.EXECUTE.value, 0);
}

TEST_F(Lift, WhileFollowingTheFollowingEndsFirst) {
  axis().NCTOPLC.ACTPOS = 10.0;
  axis_state(zaxis_state::kFollowing);
  G(G_BZLIFTINGEXECUTE) = 1;
  scan(3);
  EXPECT_EQ(G(G_BZFOLLOWCLOSE), 1);
  EXPECT_EQ(cal.EXECUTE.value, 0);
  // The test answers for the follow-out. The axis state is left at following, so it is this reply
  // that lets the lift go on.
  G(G_BZFOLLOWOUTDONE) = 1;
  scan(2);
  EXPECT_EQ(cal.EXECUTE.value, 1);
}

TEST_F(Lift, PauseStopsTheLift) {
  axis().NCTOPLC.ACTPOS = 10.0;
  G(G_BZLIFTINGEXECUTE) = 1;
  scan(3);
  ONE_SCAN(G_BPLCPAUSEBUFFER, *this);
  // The lift command drops in the scan of the pause and the stop is given in the next one.
  EXPECT_EQ(cal.EXECUTE.value, 0);
  scan();
  EXPECT_EQ(G(G_ZMOVESTOP).EXECUTE.value, 1);
  G(G_ZMOVESTOP).DONE.value = 1;
  scan();
  // Unlike a paused M112 move, the lift is not kept for a resume: it ends in state 0 without a
  // done.
  EXPECT_EQ(G(G_NTESTLIFTSTATE), 0);
  EXPECT_EQ(G(G_BZLIFTINGDONE), 0);
}

// A reset ends a running lift through the stop, as a pause does (the process's lift by the
// calibration command, M143's absolute move): Z does not run on to the lift coordinate.
TEST_F(Lift, ResetStopsTheLift) {
  for (bool m143 : {false, true}) {
    SCOPED_TRACE(m143 ? "M143" : "process lift");
    axis().NCTOPLC.ACTPOS = 10.0;
    (m143 ? G(G_BZAXISUPLIFTM143) : G(G_BZLIFTINGEXECUTE)) = 1;
    scan(3);
    // Picks the instance that carries this round's lift, so the later checks prove that a running
    // command was withdrawn.
    ASSERT_EQ(m143 ? G(G_ZMOVEABS).EXECUTE.value : cal.EXECUTE.value, 1);
    ONE_SCAN(G_BPLCRESETBUFFER, *this);
    EXPECT_EQ(cal.EXECUTE.value, 0);
    EXPECT_EQ(G(G_ZMOVEABS).EXECUTE.value, 0);
    EXPECT_EQ(G(G_NTESTLIFTSTATE), 20);
    scan();
    EXPECT_EQ(G(G_ZMOVESTOP).EXECUTE.value, 1) << "the lift ends through the stop";
    G(G_ZMOVESTOP).DONE.value = 1;
    scan();
    // Both rounds share one fixture. A DONE left set would make the second round's stop look
    // finished before it was given.
    G(G_ZMOVESTOP).DONE.value = 0;
    scan();
    EXPECT_EQ(G(G_NTESTLIFTSTATE), 0);
    EXPECT_EQ(G(G_ZMOVESTOP).EXECUTE.value, 0);
    EXPECT_EQ(G(G_BZLIFTINGDONE), 0);
  }
}

// M143 never drives Z down: the target of a lift is at least the lift coordinate (and where Z
// stands), whatever an earlier M143 left as its target.
struct M143Case {
  // The expected position is the largest of target, lift coordinate and actual position: -30.0,
  // 50.0 and 20.0 give 50.0, while 70.0, 50.0 and 20.0 give 70.0.
  double target, actpos, expected;
};
struct M143Target : Lift, ::testing::WithParamInterface<M143Case> {};
TEST_P(M143Target, ALiftNeverMovesDown) {
  SETL(G_DM143POS, GetParam().target);
  SETL(G_DLIFTVELOCITY, 40.0);
  axis().NCTOPLC.ACTPOS = GetParam().actpos;
  G(G_BZAXISUPLIFTM143) = 1;
  m_entry(zaxis_ack::kM143Lift) = 1;
  scan(2);
  MC_MOVEABSOLUTE& move = G(G_ZMOVEABS);
  EXPECT_EQ(move.EXECUTE.value, 1);
  EXPECT_EQ(move.POSITION.value, GetParam().expected);
  EXPECT_GE(move.POSITION.value, GetParam().actpos);
  move.DONE.value = 1;
  scan();
  EXPECT_EQ(G(G_BZLIFTINGDONE), 1);
  EXPECT_EQ(m_entry(zaxis_ack::kM143Lift), 0);
}
INSTANTIATE_TEST_SUITE_P(Targets, M143Target,
                         ::testing::Values(M143Case{0.0, 20.0, 50.0},    // the target left at start
                                           M143Case{-30.0, 20.0, 50.0},  // below the axis
                                           M143Case{50.0, 20.0, 50.0},   // P2: the lift coordinate
                                           M143Case{70.0, 20.0, 70.0}));  // above it: kept

// A lift coordinate, M143 target or lift speed that is no number is refused: no motion, no reply of
// "high enough", the M codes wait for the reset.
TEST_F(Lift, ALiftWithNoNumberIsRefused) {
  struct Case {
    double lift, target, speed;
    bool m143;
  };
  // The bad lift coordinate is tried on both paths, M143 and process. Every comparison with NaN is
  // false, so a height check written the wrong way round would answer "high enough"; the done flag
  // and both entries are checked for that reason.
  for (const Case& c : {Case{kNaN, 60.0, 40.0, true}, Case{kNaN, 60.0, 40.0, false}, Case{50.0, kNaN, 40.0, true},
                        Case{50.0, 60.0, kNaN, true}}) {
    SETL(G_FLIFTCOORD, c.lift);
    SETL(G_DM143POS, c.target);
    SETL(G_DLIFTVELOCITY, c.speed);
    axis().NCTOPLC.ACTPOS = 20.0;
    // Cleared by hand so that a done seen after the scans can only come from this round.
    G(G_BZLIFTINGDONE) = 0;
    (c.m143 ? G(G_BZAXISUPLIFTM143) : G(G_BZLIFTINGEXECUTE)) = 1;
    m_entry(zaxis_ack::kM106Lift) = 1;
    m_entry(zaxis_ack::kM143Lift) = 1;
    scan(3);
    EXPECT_EQ(G(G_ZMOVEABS).EXECUTE.value, 0) << c.lift << " " << c.target << " " << c.speed;
    EXPECT_EQ(cal.EXECUTE.value, 0);
    EXPECT_EQ(G(G_BZLIFTINGDONE), 0);
    EXPECT_EQ(m_entry(zaxis_ack::kM143Lift), 1);
    EXPECT_EQ(m_entry(zaxis_ack::kM106Lift), 1);
    EXPECT_EQ(G(G_NTESTLIFTSTATE), 0);
  }
}

// The lift's wait for the follow-out ends: on its reply it lifts; a failed follow-out (its error in
// the instance), Z lost, a pause or a stop end the lift unserved, M106 and M143 still pending.
struct LiftWaitEnd {
  // The end is a plain function pointer, so its lambda cannot capture anything; it gets the
  // fixture as an argument to reach axis_state.
  const char* name;
  void (*end)(Lift&);
};
struct LiftFollowOutWait : Lift, ::testing::WithParamInterface<LiftWaitEnd> {};
TEST_P(LiftFollowOutWait, EndsWithoutLifting) {
  axis().NCTOPLC.ACTPOS = 10.0;
  axis_state(zaxis_state::kFollowing);
  G(G_BZLIFTINGEXECUTE) = 1;
  m_entry(zaxis_ack::kM106Lift) = 1;
  scan(3);
  ASSERT_EQ(G(G_NTESTLIFTSTATE), 12);
  // State 12 has no time limit that shows within 1000 scans, so the end that follows is what
  // breaks the wait.
  scan(1000);
  ASSERT_EQ(G(G_NTESTLIFTSTATE), 12) << "waits for the follow-out's answer";
  GetParam().end(*this);
  scan();
  EXPECT_EQ(G(G_NTESTLIFTSTATE), 0);
  EXPECT_EQ(cal.EXECUTE.value, 0);
  EXPECT_EQ(G(G_BZLIFTINGDONE), 0);
  EXPECT_EQ(m_entry(zaxis_ack::kM106Lift), 1);
}
// The name becomes part of the gtest test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Ends, LiftFollowOutWait,
    ::testing::Values(LiftWaitEnd{"FollowOutFailed", [](Lift&) { G(G_ZFOLLOWOUT).ERROR.value = 1; }},
                      LiftWaitEnd{"ErrorStop", [](Lift& l) { l.axis_state(zaxis_state::kErrorStop); }},
                      LiftWaitEnd{"Pause", [](Lift&) { G(G_BPLCPAUSEBUFFER) = 1; }},
                      LiftWaitEnd{"Stop", [](Lift&) { G(G_BPLCSTOPBUFFER) = 1; }}),
    [](const ::testing::TestParamInfo<LiftWaitEnd>& i) { return std::string(i.param.name); });

}  // namespace
