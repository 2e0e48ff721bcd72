// Slave synchronisation, the end pulse, the master velocity and the load gear twin, scan by scan
// with the axes' states and the motion instances' outputs played by the test.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "plc/program/flycut/tests/flycut_fixture.h"

namespace {

using GearBlock = FlyBlock<FB_FLYCUTGEARCONTROL, FB_FLYCUTGEARCONTROL_init__, FB_FLYCUTGEARCONTROL_body__>;
struct Gear : GearBlock {
  INT state() { return block.NFLYCUTGEARSTATE.value; }
  void pending(int code) { m_enable(code) = 1; }
};

TEST_F(Gear, M500WhileSynchronisedIsDoneAndAcknowledgedAtOnce) {
  slave().NCTOPLC.AXISSTATE = 8;
  pending(500);
  G(G_BFLYCUTGEARINEXECUTE) = 1;
  scan();
  EXPECT_EQ(state(), 110);
  EXPECT_TRUE(G(G_BFLYCUTGEARDONE));
  EXPECT_EQ(m_enable(500), 0);
  EXPECT_EQ(G(G_BFLYCUTGEARINEXECUTE), 0);
  EXPECT_EQ(G(G_FLYCUTGEARINPOS).EXECUTE.value, 0) << "no move";
}

TEST_F(Gear, M500WaitsForTheLineThenCouplesAtTheNextPartPosition) {
  SETL(G_DFLYCUTMASTERDIS, 500.0);
  SETL(G_DFLYCUTFRAMELENGTH, 1000.0);
  master().NCTOPLC.ACTPOS = 20.0;
  slave().NCTOPLC.ACTPOS = 7.0;
  G(G_BFLYCUTFIRSTGEAR) = 1;  // M502 records both positions
  pending(502);
  scan();
  EXPECT_EQ(state(), 104);
  G(G_FLYCUTSLAVEGEARIN).INGEAR.value = 1;
  scan();
  EXPECT_EQ(state(), 109);
  EXPECT_EQ(m_enable(502), 0);
  EXPECT_EQ(G(G_FLYCUTSLAVEGEARIN).RATIONUMERATOR.value, -1.0);

  pending(500);
  G(G_BFLYCUTGEARINEXECUTE) = 1;
  scan(5);
  EXPECT_EQ(state(), 100) << "the line stands";
  EXPECT_FALSE(G(G_BFLYCUTGEARDONE));
  master().NCTOPLC.SETVELO = 50.0;
  scan(2);
  MC_GEARINPOS& pos = G(G_FLYCUTGEARINPOS);
  EXPECT_EQ(state(), 105);
  EXPECT_EQ(pos.EXECUTE.value, 1);
  EXPECT_DOUBLE_EQ(pos.MASTERSYNCPOSITION.value, 1520.0);
  EXPECT_DOUBLE_EQ(pos.SLAVESYNCPOSITION.value, 7.0);
  EXPECT_EQ(m_enable(500), 1);
  pos.INSYNC.value = 1;
  scan();
  EXPECT_EQ(state(), 110);
  EXPECT_EQ(m_enable(500), 0);
  EXPECT_TRUE(G(G_BFLYCUTGEARDONE));
}

TEST_F(Gear, FailedPositionCouplingEndsIn1001AndLeavesM500Pending) {
  master().NCTOPLC.SETVELO = 50.0;
  pending(500);
  G(G_BFLYCUTGEARINEXECUTE) = 1;
  scan(2);
  ASSERT_EQ(state(), 105);
  G(G_FLYCUTGEARINPOS).ERROR.value = 1;
  G(G_FLYCUTGEARINPOS).ERRORID.value = 37;
  scan();
  EXPECT_EQ(state(), 1001);
  EXPECT_EQ(block.NGEARERROR.value, 37);
  EXPECT_EQ(G(G_FLYCUTGEARINPOS).EXECUTE.value, 0);
  EXPECT_EQ(m_enable(500), 1);
  EXPECT_EQ(GL(G_DFLYCUTGEARSTATE), 1001.0);
}

// M502 couples only where both axes stand: the kernel refuses a gear-in with the line running
// (error 2). The refused or aborted first coupling ends in 1000 and the part program goes on.
struct FirstCouplingFails : Gear, ::testing::WithParamInterface<bool> {};

TEST_P(FirstCouplingFails, EndsIn1000AndAcknowledgesM502) {
  master().NCTOPLC.SETVELO = 50.0;
  pending(502);
  ONE_SCAN(G_BFLYCUTFIRSTGEAR, *this);
  ASSERT_EQ(state(), 104);
  MC_GEARIN& in = G(G_FLYCUTSLAVEGEARIN);
  if (GetParam()) {
    in.COMMANDABORTED.value = 1;
  } else {
    in.ERROR.value = 1;
    in.ERRORID.value = 2;
  }
  scan();
  EXPECT_EQ(state(), 1000);
  EXPECT_EQ(GL(G_DFLYCUTGEARSTATE), 1000.0);
  EXPECT_EQ(in.EXECUTE.value, 0);
  EXPECT_EQ(m_enable(502), 0);
  EXPECT_FALSE(G(G_BFLYCUTSLAVEGEARSTATUS));
}
INSTANTIATE_TEST_SUITE_P(RefusedOrAborted, FirstCouplingFails, ::testing::Bool());

TEST_F(Gear, ResetWhileSynchronisedDecouplesStopsAndAcknowledgesM501) {
  slave().NCTOPLC.AXISSTATE = 8;
  pending(501);
  ONE_SCAN(G_BPLCRESETBUFFER, *this);
  EXPECT_EQ(state(), 200);
  EXPECT_EQ(G(G_FLYCUTGEAROUT).EXECUTE.value, 1);
  G(G_FLYCUTGEAROUT).DONE.value = 1;
  slave().NCTOPLC.AXISSTATE = 7;  // still moving after the decoupling
  scan();
  EXPECT_EQ(state(), 210);
  EXPECT_EQ(G(G_FLYCUTGEAROUT).EXECUTE.value, 0);
  scan();
  EXPECT_EQ(G(G_FLYCUTSLAVESTOP).EXECUTE.value, 1);
  EXPECT_EQ(m_enable(501), 1);
  G(G_FLYCUTSLAVESTOP).DONE.value = 1;
  scan();
  EXPECT_EQ(state(), 0);
  EXPECT_EQ(m_enable(501), 0);
  EXPECT_EQ(G(G_FLYCUTSLAVESTOP).EXECUTE.value, 0);
}

// M501 and M502 in one scan are taken in order: the decoupling first (204), M501 answered by its end,
// then the first coupling, answered by its own.
TEST_F(Gear, M501AndM502InOneScanDecoupleThenCouple) {
  slave().NCTOPLC.AXISSTATE = 8;
  pending(501);
  pending(502);
  G(G_BFLYCUTGEAROUTEXECUTE) = 1;
  G(G_BFLYCUTFIRSTGEAR) = 1;
  scan();
  EXPECT_EQ(state(), 204);
  EXPECT_EQ(G(G_FLYCUTGEAROUT).EXECUTE.value, 1);
  EXPECT_EQ(G(G_FLYCUTSLAVEGEARIN).EXECUTE.value, 0) << "no coupling while coupled";
  G(G_FLYCUTGEAROUT).DONE.value = 1;
  slave().NCTOPLC.AXISSTATE = 2;  // at rest, decoupled
  scan();
  EXPECT_EQ(m_enable(501), 0);
  EXPECT_EQ(m_enable(502), 1);
  G(G_FLYCUTGEAROUT).DONE.value = 0;
  scan();
  EXPECT_EQ(state(), 104);
  EXPECT_EQ(G(G_FLYCUTSLAVEGEARIN).EXECUTE.value, 1);
  G(G_FLYCUTSLAVEGEARIN).INGEAR.value = 1;
  scan();
  EXPECT_EQ(state(), 109);
  EXPECT_EQ(m_enable(502), 0);
}

// A reset leaves no coupling armed: from every state that waits or couples (the line standing,
// M502's plain coupling, the position coupling before the slave is synchronised) it returns to 0
// with both gear-in commands withdrawn, and the slave does not couple by itself when the line moves.
struct ArmedCoupling {
  const char* name;
  INT state;
  void (*arm)(Gear&);
};
struct ResetArmed : Gear, ::testing::WithParamInterface<ArmedCoupling> {};
TEST_P(ResetArmed, ReturnsTo0WithBothGearInCommandsWithdrawn) {
  GetParam().arm(*this);
  ASSERT_EQ(state(), GetParam().state);
  ONE_SCAN(G_BPLCRESETBUFFER, *this);
  EXPECT_EQ(state(), 0);
  EXPECT_EQ(G(G_FLYCUTSLAVEGEARIN).EXECUTE.value, 0);
  EXPECT_EQ(G(G_FLYCUTGEARINPOS).EXECUTE.value, 0);
  master().NCTOPLC.SETVELO = 30.0;  // the operator jogs the line, or the next program starts it
  scan(5);
  EXPECT_EQ(state(), 0);
  EXPECT_EQ(G(G_FLYCUTGEARINPOS).EXECUTE.value, 0) << "no coupling of its own";
  EXPECT_EQ(G(G_FLYCUTSLAVEGEARIN).EXECUTE.value, 0);
}
INSTANTIATE_TEST_SUITE_P(
    States, ResetArmed,
    ::testing::Values(ArmedCoupling{"LineStanding", 100,
                                    [](Gear& g) {
                                      g.pending(500);
                                      G(G_BFLYCUTGEARINEXECUTE) = 1;
                                      g.scan(2);
                                    }},
                      ArmedCoupling{"FirstCoupling", 104,
                                    [](Gear& g) {
                                      g.pending(502);
                                      G(G_BFLYCUTFIRSTGEAR) = 1;
                                      g.scan(2);
                                    }},
                      ArmedCoupling{"PositionCoupling", 105,
                                    [](Gear& g) {
                                      g.master().NCTOPLC.SETVELO = 30.0;
                                      g.pending(500);
                                      G(G_BFLYCUTGEARINEXECUTE) = 1;
                                      g.scan(3);
                                      g.master().NCTOPLC.SETVELO = 0.0;
                                    }}),
    [](const ::testing::TestParamInfo<ArmedCoupling>& i) { return std::string(i.param.name); });

// Synchronisation positions that are no numbers (a part or frame length that is none) are refused
// like a failed coupling: no command, the error, M500 waits for the reset.
TEST_F(Gear, SynchronisationPositionsThatAreNoNumbersAreRefused) {
  SETL(G_DFLYCUTMASTERDIS, std::numeric_limits<double>::quiet_NaN());
  master().NCTOPLC.SETVELO = 30.0;
  pending(500);
  G(G_BFLYCUTGEARINEXECUTE) = 1;
  scan(3);
  EXPECT_EQ(state(), 1001);
  EXPECT_EQ(block.NGEARERROR.value, 1);
  EXPECT_EQ(G(G_FLYCUTGEARINPOS).EXECUTE.value, 0);
  EXPECT_EQ(m_enable(500), 1);
}

// The decoupling's stop: a refused stop that the executor posts again (Error with Busy) keeps the
// decoupling in its stop; one that never came into force before the slave came to rest (Error
// without Busy) is no decoupling done (M501 waits, an error state); a gear-out the kernel refuses
// still stops the slave.
TEST_F(Gear, ARefusedSlaveStopLeavesM501WaitingAndAFailedGearOutStillStops) {
  slave().NCTOPLC.AXISSTATE = 8;
  pending(501);
  G(G_BFLYCUTGEAROUTEXECUTE) = 1;
  scan();
  ASSERT_EQ(state(), 200);
  G(G_FLYCUTGEAROUT).ERROR.value = 1;
  scan();
  EXPECT_EQ(state(), 210);
  EXPECT_EQ(G(G_FLYCUTGEAROUT).EXECUTE.value, 0);
  scan();
  EXPECT_EQ(G(G_FLYCUTSLAVESTOP).EXECUTE.value, 1);
  G(G_FLYCUTSLAVESTOP).ERROR.value = 1;
  G(G_FLYCUTSLAVESTOP).BUSY.value = 1;
  scan(3);
  EXPECT_EQ(state(), 210) << "a stop posted again is waited on";
  EXPECT_EQ(G(G_FLYCUTSLAVESTOP).EXECUTE.value, 1);
  G(G_FLYCUTSLAVESTOP).BUSY.value = 0;
  scan();
  EXPECT_EQ(state(), 1002);
  EXPECT_EQ(G(G_FLYCUTSLAVESTOP).EXECUTE.value, 0);
  EXPECT_EQ(m_enable(501), 1) << "not acknowledged: the slave was not stopped";
}

TEST_F(Gear, A2ndM506WithinThePulseRestartsTheSecond) {
  G(G_BFLYCUTEND) = 1;
  scan(600);
  EXPECT_TRUE(G(G_BOFLYCUTEND));
  G(G_BFLYCUTEND) = 1;
  scan(999);
  EXPECT_TRUE(G(G_BOFLYCUTEND)) << "1,000 ms from the last M506";
  scan(3);
  EXPECT_FALSE(G(G_BOFLYCUTEND));
  EXPECT_EQ(block.NFLYCUTENDSTATE.value, 0);
}

TEST_F(Gear, YAndXSpeedsGoToTheAdditiveVelocities) {
  SETL(G_DICURRENTSPEEDY, 12.5);
  SETL(G_DICURRENTSPEEDX, -3.0);
  scan();
  EXPECT_EQ(G(G_FLYCUTVELADDITIVE).ENABLE.value, 1);
  EXPECT_EQ(G(G_FLYCUTVELADDITIVE).VELOCITY.value, 12.5);
  EXPECT_EQ(G(G_X1AXISADDITIVE).VELOCITY.value, -3.0);
  SETL(G_DICURRENTSPEEDY, std::numeric_limits<double>::quiet_NaN());
  SETL(G_DICURRENTSPEEDX, std::numeric_limits<double>::infinity());
  scan();
  EXPECT_EQ(G(G_FLYCUTVELADDITIVE).VELOCITY.value, 0.0) << "a speed that is no number adds nothing";
  EXPECT_EQ(G(G_X1AXISADDITIVE).VELOCITY.value, 0.0);
}

using VelBlock = FlyBlock<FB_FLYCUTVELCONTROL, FB_FLYCUTVELCONTROL_init__, FB_FLYCUTVELCONTROL_body__>;
struct MasterVel : VelBlock {};

TEST_F(MasterVel, M503RunsTheLineAtItsVelocityPausesResumesAndStops) {
  SETL(G_DFLYCUTLOADVEL, 100.0);
  MC_MOVEVELOCITY& vel = G(G_FLYCUTMASTERVEL);
  G(G_BFLYCUTMASTERVELEXECUTE) = 1;
  scan();
  EXPECT_EQ(vel.EXECUTE.value, 1);
  EXPECT_EQ(vel.VELOCITY.value, 100.0);
  EXPECT_EQ(vel.DIRECTION.value, 1);
  EXPECT_FALSE(G(G_BFLYCUTMASTERVELDONE));
  vel.INVELOCITY.value = 1;
  scan();
  EXPECT_TRUE(G(G_BFLYCUTMASTERVELDONE));

  ONE_SCAN(G_BPLCPAUSEBUFFER, *this);
  scan();
  EXPECT_EQ(vel.EXECUTE.value, 0);
  EXPECT_EQ(G(G_FLYCUTMASTERSTOP).EXECUTE.value, 1);
  G(G_FLYCUTMASTERSTOP).DONE.value = 1;
  vel.INVELOCITY.value = 0;  // the stop ended the velocity move
  scan();
  EXPECT_EQ(block.NMASTERVELSTATE.value, 120);
  G(G_FLYCUTMASTERSTOP).DONE.value = 0;
  ONE_SCAN(G_BPLCSTARTBUFFER, *this);
  scan();
  EXPECT_EQ(vel.EXECUTE.value, 1) << "resumed";

  G(G_BFLYCUTMASTERVELSTOPEXECUTE) = 1;
  scan();
  EXPECT_EQ(vel.EXECUTE.value, 0);
  G(G_FLYCUTMASTERSTOP).DONE.value = 1;
  scan();
  EXPECT_EQ(block.NMASTERVELSTATE.value, 0);
  EXPECT_TRUE(G(G_BFLYCUTMASTERVELDONE));
}

// The I word of M503 H1, rounded: 0 starts the line, another whole number only reports done, and a
// word that is no such number does neither.
struct IWordCase {
  double i;
  bool starts, done;
};
struct MasterVelIWord : MasterVel, ::testing::WithParamInterface<IWordCase> {};
TEST_P(MasterVelIWord, StartsOnZeroReportsOnOtherNumbersAndIgnoresTheRest) {
  SETL(G_DFLYCUTLOADVEL, 100.0);
  G(M).PARAMETER_I[403] = GetParam().i;
  G(G_BFLYCUTMASTERVELEXECUTE) = 1;
  scan();
  EXPECT_EQ(G(G_FLYCUTMASTERVEL).EXECUTE.value, GetParam().starts);
  EXPECT_EQ(G(G_BFLYCUTMASTERVELDONE), GetParam().done);
}
INSTANTIATE_TEST_SUITE_P(Words, MasterVelIWord,
                         ::testing::Values(IWordCase{0.0, true, false}, IWordCase{0.4, true, false},
                                           IWordCase{-0.4, true, false}, IWordCase{0.6, false, true},
                                           IWordCase{2.0, false, true}, IWordCase{65536.0, false, false},
                                           IWordCase{1e12, false, false},
                                           IWordCase{std::numeric_limits<double>::quiet_NaN(), false, false}));

TEST_F(MasterVel, ALineVelocityThatIsNoNumberStartsNothing) {
  SETL(G_DFLYCUTLOADVEL, std::numeric_limits<double>::quiet_NaN());
  G(G_BFLYCUTMASTERVELEXECUTE) = 1;
  scan(2);
  EXPECT_EQ(G(G_FLYCUTMASTERVEL).EXECUTE.value, 0);
  EXPECT_EQ(block.NMASTERVELSTATE.value, 0);
}

using LoadBlock = FlyBlock<FB_FLYCUTLOADGEAR, FB_FLYCUTLOADGEAR_init__, FB_FLYCUTLOADGEAR_body__>;
struct LoadGear : LoadBlock {};

TEST_F(LoadGear, GearInWhileMovingStopsFirstThenCouplesWithTheRatio) {
  SETL(G_DFLYCUTLOADGEARRATIO, 50.0);
  load().NCTOPLC.AXISSTATE = 7;
  G(G_BFLYCUTLOADGEARINEXECUTE) = 1;
  scan(2);
  EXPECT_EQ(block.NLOADGEARSTATE.value, 120);
  EXPECT_EQ(G(G_FLYCUTLOADSTOP).EXECUTE.value, 1);
  EXPECT_EQ(G(G_FLYCUTLOADGEARIN).EXECUTE.value, 0);
  G(G_FLYCUTLOADSTOP).DONE.value = 1;
  scan(2);
  MC_GEARIN& in = G(G_FLYCUTLOADGEARIN);
  EXPECT_EQ(in.EXECUTE.value, 1);
  EXPECT_EQ(in.RATIONUMERATOR.value, 50.0);
  EXPECT_EQ(in.RATIODENOMINATOR.value, 100);
  in.INGEAR.value = 1;
  load().NCTOPLC.AXISSTATE = 8;
  scan();
  EXPECT_TRUE(G(G_BFLYCUTLOADGEARDONE));
  EXPECT_TRUE(G(G_BFLYCUTLOADGEARSTATUS));
  EXPECT_EQ(block.NLOADGEARSTATE.value, 0);
}

TEST_F(LoadGear, ARatioThatIsNoNumberIsRefused) {
  SETL(G_DFLYCUTLOADGEARRATIO, std::numeric_limits<double>::infinity());
  load().NCTOPLC.AXISSTATE = 2;
  G(G_BFLYCUTLOADGEARINEXECUTE) = 1;
  scan(3);
  EXPECT_EQ(block.NLOADGEARSTATE.value, 500);
  EXPECT_EQ(G(G_FLYCUTLOADGEARIN).EXECUTE.value, 0);
  EXPECT_FALSE(G(G_BFLYCUTLOADGEARDONE));
}

}  // namespace
