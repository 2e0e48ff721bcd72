// Homing, absolute and relative moves and the V velocity twin, scan by scan with the axes' states
// and the motion instances' outputs played by the test.
#include <gtest/gtest.h>

#include "plc/program/flycut/tests/flycut_fixture.h"

namespace {

using HomeBlock = FlyBlock<FB_FLYCUTHOMECONTROL, FB_FLYCUTHOMECONTROL_init__, FB_FLYCUTHOMECONTROL_body__>;
struct Homing : HomeBlock {};

TEST_F(Homing, MasterHomesThenMovesToTheOffsetAndIgnoresAPauseDuringThatMove) {
  G(G_NFLYCUTMASTERHOMINGMODE) = 0;
  SETL(G_DFLYCUTMASTERHOMEPOSITION, 3.0);
  SETL(G_DFLYCUTMASTERHOMEOFFSET, 25.0);
  SETL(G_DFLYCUTMASTERHOMEVEL, 4.0);
  block.BFLYCUTMASTERHOMEENABLE.value = 1;
  scan();
  MC_HOME& home = G(G_FLYCUTMASTERHOME);
  EXPECT_EQ(block.BFLYCUTMASTERHOMEENABLE.value, 0);
  EXPECT_FALSE(G(G_BFLYCUTMASTERHOMEDONE));
  EXPECT_EQ(home.EXECUTE.value, 1);
  EXPECT_EQ(home.HOMINGMODE.value, 0);
  EXPECT_EQ(home.POSITION.value, 3.0);
  home.DONE.value = 1;
  scan(2);
  MC_MOVEABSOLUTE& move = G(G_FLYCUTMASTERABS);
  EXPECT_EQ(home.EXECUTE.value, 0);
  EXPECT_EQ(move.EXECUTE.value, 1);
  EXPECT_EQ(move.POSITION.value, 25.0);
  EXPECT_EQ(move.VELOCITY.value, 4.0);
  ONE_SCAN(G_BPLCPAUSEBUFFER, *this);
  EXPECT_EQ(block.NFLYCUTMASTERHOMESTATE.value, 3) << "the offset move is not paused";
  EXPECT_EQ(G(G_FLYCUTMASTERSTOP).EXECUTE.value, 0);
  move.DONE.value = 1;
  scan();
  EXPECT_TRUE(G(G_BFLYCUTMASTERHOMEDONE));
  EXPECT_EQ(block.NFLYCUTMASTERHOMESTATE.value, 0);
}

TEST_F(Homing, SlaveSearchesWithASignedDistanceAndStopsOnTheWrongLimitSwitch) {
  G(G_NFLYCUTSLAVEHOMINGMODE) = 0;
  G(G_NFLYCUTSLAVEHOMINGSIGNAL) = 1;  // the negative limit switch is the home signal
  SETL(G_DFLYCUTSLAVEHOMEOFFSET, 40.0);
  block.BFLYCUTSLAVEHOMEENABLE.value = 1;
  scan();
  MC_HOME2& home = G(G_FLYCUTSLAVEHOME);
  EXPECT_EQ(home.DISTANCE.value, -40.0);
  EXPECT_EQ(block.NFLYCUTSLAVEHOMESTATE.value, 5);
  G(G_BFLYCUTSLAVENEGENABLE) = 1;
  scan();
  EXPECT_EQ(G(G_ALARM).ALARMARRAY[348], 1129);
  EXPECT_EQ(block.NFLYCUTSLAVEHOMESTATE.value, 20);
  scan();
  EXPECT_EQ(home.EXECUTE.value, 0);
  EXPECT_EQ(G(G_FLYCUTSLAVESTOP).EXECUTE.value, 1);
  G(G_FLYCUTSLAVESTOP).ERROR.value = 1;
  scan();
  EXPECT_EQ(block.NFLYCUTSLAVEHOMESTATE.value, 0);
  EXPECT_FALSE(G(G_BFLYCUTSLAVEHOMEDONE)) << "not homed";
}

TEST_F(Homing, ResetSetsEveryDoneFlagAndClearsTheRequests) {
  G(G_BFLYCUTMASTERHOMEDONE) = 0;
  G(G_BFLYCUTSLAVEHOMEDONE) = 0;
  G(G_BFLYCUTLOADHOMEDONE) = 0;
  G(G_BBHOMEDONE) = 0;
  G(G_BCLEANVHOMED) = 1;
  ONE_SCAN(G_BPLCRESETBUFFER, *this);
  EXPECT_TRUE(G(G_BFLYCUTMASTERHOMEDONE) && G(G_BFLYCUTSLAVEHOMEDONE) && G(G_BFLYCUTLOADHOMEDONE) && G(G_BBHOMEDONE));
  EXPECT_EQ(G(G_BCLEANVHOMED), 0);
  EXPECT_EQ(G(G_FLYCUTLOADHOME).EXECUTE.value, 0);
}

using AbsBlock = FlyBlock<FB_FLYCUTABSCONTROL, FB_FLYCUTABSCONTROL_init__, FB_FLYCUTABSCONTROL_body__>;
struct Absolute : AbsBlock {};

TEST_F(Absolute, M504MovesTheSlaveAndAcknowledgesWhenThere) {
  m_enable(504) = 1;
  SETL(G_FFLYCUTSLAVEABSPOSITION, 100.0);
  SETL(G_FFLYCUTSLAVEABSVELOCITY, 10.0);
  G(G_BFLYCUTSLAVEABSEXECUTE) = 1;
  scan();
  MC_MOVEABSOLUTE& move = G(G_FLYCUTSLAVEABS);
  EXPECT_EQ(move.EXECUTE.value, 1);
  EXPECT_EQ(move.POSITION.value, 100.0);
  EXPECT_EQ(move.VELOCITY.value, 10.0);
  EXPECT_EQ(G(G_BFLYCUTSLAVEABSEXECUTE), 0);
  SETL(G_FFLYCUTSLAVEABSPOSITION, 5.0);
  scan(3);
  EXPECT_EQ(move.POSITION.value, 100.0) << "the target is latched";
  EXPECT_EQ(m_enable(504), 1);
  move.DONE.value = 1;
  scan();
  EXPECT_EQ(m_enable(504), 0);
  EXPECT_TRUE(G(G_BFLYCUTSLAVEABSDONE));
  EXPECT_TRUE(G(G_BOFLYCUTSLAVEABSDONE));
  EXPECT_EQ(move.EXECUTE.value, 0);
}

TEST_F(Absolute, CropMoveResumesAfterAPauseOnlyOnceNcMotionIsFreeAgain) {
  G(G_BCAXISCROP) = 1;
  G(G_BFLYCUTMASTERABSEXECUTEM507) = 1;
  scan();
  EXPECT_EQ(block.NFLYCUTMASTERABSSTATE.value, 5);
  EXPECT_EQ(G(G_BCAXISCROP), 0);
  EXPECT_TRUE(G(G_BFLYCUTMASTERABSTATUS));
  ONE_SCAN(G_BPLCPAUSEBUFFER, *this);
  EXPECT_EQ(block.NFLYCUTMASTERABSSTATE.value, 25);
  G(G_FLYCUTMASTERSTOP).DONE.value = 1;
  ONE_SCAN(G_BPLCSTARTBUFFER, *this);
  EXPECT_EQ(block.NFLYCUTMASTERABSSTATE.value, 26);
  G(G_BOCNCMOVEDISABLE) = 1;
  scan(3);
  EXPECT_EQ(block.NFLYCUTMASTERABSSTATE.value, 26);
  G(G_BOCNCMOVEDISABLE) = 0;
  scan(2);
  EXPECT_EQ(block.NFLYCUTMASTERABSSTATE.value, 5);
  EXPECT_EQ(G(G_FLYCUTMASTERABS).EXECUTE.value, 1);
}

TEST_F(Absolute, StopWinsOverPauseAndEndsTheMove) {
  G(G_BBABSEXECUTE) = 1;
  scan();
  G(G_BPLCPAUSEBUFFER) = 1;
  G(G_BPLCSTOPBUFFER) = 1;
  scan();
  G(G_BPLCPAUSEBUFFER) = 0;
  G(G_BPLCSTOPBUFFER) = 0;
  EXPECT_EQ(block.NBAXISABSSTATE.value, 30);
  G(G_BSTOP).DONE.value = 1;
  G(G_BPLCSTARTBUFFER) = 1;
  scan();
  EXPECT_EQ(block.NBAXISABSSTATE.value, 0) << "not resumed";
  EXPECT_FALSE(G(G_BBAXISABSDONE));
}

using RelBlock = FlyBlock<FB_FLYCUTRELCONTROL, FB_FLYCUTRELCONTROL_init__, FB_FLYCUTRELCONTROL_body__>;
struct Relative : RelBlock {};

TEST_F(Relative, PausedMoveIsStoppedAndNotResumed) {
  SETL(G_DFLYCUTLOADAXISFASTVEL, 30.0);
  G(G_BRAPID) = 1;
  block.DFLYCUTLOADRELDISTANCE.value = -12.0;
  block.BFLYCUTLOADRELEXECUTE.value = 1;
  scan();
  MC_MOVERELATIVE& move = G(G_FLYCUTLOADREL);
  EXPECT_EQ(move.EXECUTE.value, 1);
  EXPECT_EQ(move.VELOCITY.value, 30.0);
  EXPECT_EQ(move.DISTANCE.value, -12.0);
  ONE_SCAN(G_BHMIFORCEPAUSEPLCAXISBUFFER, *this);
  scan();
  EXPECT_EQ(move.EXECUTE.value, 0);
  EXPECT_EQ(G(G_FLYCUTLOADSTOP).EXECUTE.value, 1);
  G(G_FLYCUTLOADSTOP).DONE.value = 1;
  scan();
  ONE_SCAN(G_BPLCSTARTBUFFER, *this);
  EXPECT_EQ(block.NLOADRELSTATE.value, 0);
  EXPECT_EQ(move.EXECUTE.value, 0);
}

using VBlock = FlyBlock<FB_VAXISVELCONTROL, FB_VAXISVELCONTROL_init__, FB_VAXISVELCONTROL_body__>;
struct VVelocity : VBlock {};

TEST_F(VVelocity, WithTheModeOffAStartOnlyCouplesAgain) {
  G(G_BVMOVEVELEXECUTE) = 1;
  scan(2);
  EXPECT_TRUE(G(G_BFLYCUTLOADGEARINEXECUTE));
  EXPECT_EQ(G(G_FLYCUTLOADVEL).EXECUTE.value, 0);
  EXPECT_EQ(block.NVAXISVELSTATE.value, 0);
}

TEST_F(VVelocity, RunsOwnVelocityUntilTheCycleEndsThenCouplesAgain) {
  G(G_BOPENVBMOVEVEL) = 1;
  SETL(G_BVMOVEVELVELOCITY, -20.0);
  load().NCTOPLC.AXISSTATE = 8;
  G(G_BVMOVEVELEXECUTE) = 1;
  scan(2);
  EXPECT_TRUE(G(G_BFLYCUTLOADGEAROUTEXECUTE));
  scan(3);
  EXPECT_EQ(G(G_FLYCUTLOADVEL).EXECUTE.value, 0) << "waits for the decoupling";
  load().NCTOPLC.AXISSTATE = 7;
  scan(2);
  MC_MOVEVELOCITY& vel = G(G_FLYCUTLOADVEL);
  EXPECT_EQ(vel.EXECUTE.value, 1);
  EXPECT_EQ(vel.VELOCITY.value, 20.0);
  EXPECT_EQ(vel.DIRECTION.value, 3);
  G(G_BCYCLEDONE) = 1;
  scan();
  G(G_BCYCLEDONE) = 0;
  scan();
  EXPECT_EQ(vel.EXECUTE.value, 0);
  G(G_FLYCUTLOADSTOP).DONE.value = 1;
  scan(2);
  EXPECT_TRUE(G(G_BFLYCUTLOADGEARINEXECUTE));
  EXPECT_EQ(block.NVAXISVELSTATE.value, 0);
}

}  // namespace
