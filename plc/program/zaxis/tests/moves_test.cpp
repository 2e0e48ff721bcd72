// Z absolute and relative moves and the lift, scan by scan with the motion instances' outputs played
// by the test.
#include <gtest/gtest.h>

#include "plc/program/zaxis/tests/z_fixture.h"

namespace {

using AbsBlock = ZBlock<FB_ZAXISABSCONTROL, FB_ZAXISABSCONTROL_init__, FB_ZAXISABSCONTROL_body__>;
struct Absolute : AbsBlock {
  MC_MOVEABSOLUTE& move = G(G_ZMOVEABS);
  MC_STOP& stop = G(G_ZMOVESTOP);
  void m112(double pos, double vel) {
    SETL(G_DZAXISABSMOVEPOSM, pos);
    SETL(G_DZAXISABSMOVEVELM, vel);
    G(G_BZAXISABSMOVEM) = 1;
    m_entry(zaxis_ack::kM112Absolute) = 1;
    m_entry(zaxis_ack::kM518Absolute) = 1;
  }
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
  scan(5);
  EXPECT_EQ(move.EXECUTE.value, 0) << "the request must drop before it moves again";
  EXPECT_EQ(G(G_BZABSEXECUTE), 1) << "the process request is not cleared by Z";
  G(G_BZABSEXECUTE) = 0;
  scan();
  G(G_BZABSEXECUTE) = 1;
  scan(2);
  EXPECT_EQ(move.EXECUTE.value, 1);
  EXPECT_EQ(G(G_BZABSDONE), 0);
}

TEST_F(Absolute, MCodeMoveAcknowledgesM112AndM518AndUsesTheDefaultSpeedForZero) {
  SETL(G_FZAXISVEL, 80.0);
  m112(5.0, 0.0);
  scan(2);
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
  EXPECT_EQ(block.NABSSTATE.value, 20);
  scan();
  EXPECT_EQ(move.EXECUTE.value, 0);
  EXPECT_EQ(stop.EXECUTE.value, 1);
  stop.DONE.value = 1;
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
  move.COMMANDABORTED.value = 1;
  scan();
  EXPECT_EQ(block.NABSSTATE.value, 0);
  EXPECT_EQ(move.EXECUTE.value, 0);
  EXPECT_EQ(G(G_BZABSDONE), 0);
  EXPECT_EQ(G(G_BOZABSDONE), 0);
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
  EXPECT_EQ(block.NRELSTATE.value, 31);
  scan();
  EXPECT_EQ(G(G_ZMOVESTOP).EXECUTE.value, 1);
  EXPECT_EQ(move.EXECUTE.value, 0);
  G(G_ZMOVESTOP).DONE.value = 1;
  scan(2);
  EXPECT_EQ(move.EXECUTE.value, 1);
  EXPECT_EQ(move.VELOCITY.value, 60.0);
  EXPECT_EQ(move.DISTANCE.value, 1.5);
}

using LiftBlock = ZBlock<FB_ZAXISLIFTSETCOORD, FB_ZAXISLIFTSETCOORD_init__, FB_ZAXISLIFTSETCOORD_body__>;
struct Lift : LiftBlock {
  MC_REALTIMECALIBRATE& cal = G(FBZREALTIMECAL);
  Lift() {
    SETL(G_FLIFTCOORD, 50.0);
    axis_state(zaxis_state::kStandStill);
  }
};

TEST_F(Lift, M143AtOrAboveTheLiftCoordinateAnswersWithoutMotion) {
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
  G(G_BZFOLLOWOUTDONE) = 1;
  scan(2);
  EXPECT_EQ(cal.EXECUTE.value, 1);
}

TEST_F(Lift, PauseStopsTheLift) {
  axis().NCTOPLC.ACTPOS = 10.0;
  G(G_BZLIFTINGEXECUTE) = 1;
  scan(3);
  ONE_SCAN(G_BPLCPAUSEBUFFER, *this);
  EXPECT_EQ(cal.EXECUTE.value, 0);
  scan();
  EXPECT_EQ(G(G_ZMOVESTOP).EXECUTE.value, 1);
  G(G_ZMOVESTOP).DONE.value = 1;
  scan();
  EXPECT_EQ(G(G_NTESTLIFTSTATE), 0);
  EXPECT_EQ(G(G_BZLIFTINGDONE), 0);
}

}  // namespace
