// Homing, absolute and relative moves and the V velocity twin, scan by scan with the axes' states
// and the motion instances' outputs played by the test.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <tuple>

#include "plc/interface/tests/motion/motion_support.h"
#include "plc/program/flycut/tests/flycut_fixture.h"
#include "plc/runtime/plc_module_params.h"

namespace {

// Drives the homing, absolute, relative and V velocity function blocks on their own, one fixture
// to each block. A test sets a request flag, scans, and then reads back the block's step number
// and the EXECUTE inputs it wrote to the global motion instances. In these tests no drive answers:
// DONE, ERROR and the axis state change only when the test writes them and stay until it changes
// them again, so the number of scans between two writes is part of what is checked. The last
// section puts the executor and the kernel core behind the blocks instead and checks stops that
// the kernel refuses.
constexpr double kTen = 10.0;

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
  // The request is consumed in the scan that takes it, while the done flag stays down until the
  // offset move has ended too.
  EXPECT_EQ(block.BFLYCUTMASTERHOMEENABLE.value, 0);
  EXPECT_FALSE(G(G_BFLYCUTMASTERHOMEDONE));
  EXPECT_EQ(home.EXECUTE.value, 1);
  EXPECT_EQ(home.HOMINGMODE.value, 0);
  EXPECT_EQ(home.POSITION.value, 3.0);
  // The test allows two scans for the hand-over: the homing's EXECUTE has to fall and the offset
  // move has to start with the offset 25 and the homing velocity 4.
  home.DONE.value = 1;
  scan(2);
  MC_MOVEABSOLUTE& move = G(G_FLYCUTMASTERABS);
  EXPECT_EQ(home.EXECUTE.value, 0);
  EXPECT_EQ(move.EXECUTE.value, 1);
  EXPECT_EQ(move.POSITION.value, 25.0);
  EXPECT_EQ(move.VELOCITY.value, 4.0);
  // The pause comes in step 3, the offset move. Had it been taken, the step would have changed and
  // the master's stop would have been commanded.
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
  // The search distance is the home offset with a sign chosen by the homing signal: with signal 1
  // an offset of 40 is handed over as -40.
  EXPECT_EQ(home.DISTANCE.value, -40.0);
  EXPECT_EQ(block.NFLYCUTSLAVEHOMESTATE.value, 5);
  G(G_BFLYCUTSLAVENEGENABLE) = 1;
  scan();
  // The alarm and the change to step 20 come in the same scan, but the homing's EXECUTE falls and
  // the stop's rises only in the next one, hence the separate scan below.
  EXPECT_EQ(G(G_ALARM).ALARMARRAY[348], 1129);
  EXPECT_EQ(block.NFLYCUTSLAVEHOMESTATE.value, 20);
  scan();
  EXPECT_EQ(home.EXECUTE.value, 0);
  EXPECT_EQ(G(G_FLYCUTSLAVESTOP).EXECUTE.value, 1);
  // A stop that reports an error ends step 20 just as a finished one would, so the sequence cannot
  // hang on a stop that never gets done.
  G(G_FLYCUTSLAVESTOP).ERROR.value = 1;
  scan();
  EXPECT_EQ(block.NFLYCUTSLAVEHOMESTATE.value, 0);
  EXPECT_FALSE(G(G_BFLYCUTSLAVEHOMEDONE)) << "not homed";
}

// A reset ends the homings and clears the requests but reports no axis homed that was not: the done
// flags keep what they were (an interrupted homing is not homed, a homed axis stays homed).
TEST_F(Homing, ResetEndsHomingWithoutReportingItDone) {
  // One flag starts at 1 and the others at 0, so that the checks after the reset can tell a flag
  // that was kept from one that was set or cleared.
  G(G_BFLYCUTMASTERHOMEDONE) = 1;
  G(G_BBHOMEDONE) = 0;
  block.BFLYCUTLOADHOMEENABLE.value = 1;
  block.BFLYCUTSLAVEHOMEENABLE.value = 1;
  scan(2);
  ASSERT_FALSE(G(G_BFLYCUTLOADHOMEDONE));
  // Raised only now, after the homing scans, so that the reset scan alone can account for its
  // being 0 below.
  G(G_BCLEANVHOMED) = 1;
  ONE_SCAN(G_BPLCRESETBUFFER, *this);
  EXPECT_TRUE(G(G_BFLYCUTMASTERHOMEDONE));
  EXPECT_FALSE(G(G_BFLYCUTLOADHOMEDONE));
  EXPECT_FALSE(G(G_BFLYCUTSLAVEHOMEDONE));
  EXPECT_FALSE(G(G_BBHOMEDONE));
  EXPECT_EQ(G(G_BCLEANVHOMED), 0);
  EXPECT_EQ(G(G_FLYCUTLOADHOME).EXECUTE.value, 0);
  EXPECT_EQ(block.NFLYCUTLOADHOMESTATE.value, 0);
}

// Setting B's zero runs through the same G_BHOME instance as B's homing. The first round ends with
// an error, the second with done, and only the second may raise the homed flag. The request falls
// in both.
TEST_F(Homing, ASetZeroThatFailsDoesNotMakeTheAxisHomed) {
  G(G_BBHOMEDONE) = 0;
  G(G_BSETBZEROPOS) = 1;
  scan();
  G(G_BHOME).ERROR.value = 1;
  scan();
  EXPECT_EQ(G(G_BSETBZEROPOS), 0);
  EXPECT_EQ(G(G_BHOME).EXECUTE.value, 0);
  EXPECT_FALSE(G(G_BBHOMEDONE));
  // The error is taken back by hand because nothing else clears it here; left at 1 it would still
  // be standing when the second request starts.
  G(G_BHOME).ERROR.value = 0;
  G(G_BSETBZEROPOS) = 1;
  scan();
  G(G_BHOME).DONE.value = 1;
  scan();
  EXPECT_TRUE(G(G_BBHOMEDONE));
}

// The slave's homing ends on the wrong limit switch with its alarm also in the scan in which the
// homing reports done: the check wins, no homing done.
struct WrongSwitch {
  // Homing signal set before the start; it decides which alarm number is expected.
  INT signal;
  // Levels put on the two limit switch flags in the scan in which the homing reports done; each
  // case raises one of them.
  bool pos, neg;
  // Number expected in entry 348 of the alarm array.
  INT alarm;
};
struct SlaveHomeDoneOnASwitch : Homing, ::testing::WithParamInterface<WrongSwitch> {};
TEST_P(SlaveHomeDoneOnASwitch, TheLimitCheckWinsOverDone) {
  G(G_NFLYCUTSLAVEHOMINGMODE) = 0;
  G(G_NFLYCUTSLAVEHOMINGSIGNAL) = GetParam().signal;
  block.BFLYCUTSLAVEHOMEENABLE.value = 1;
  scan(2);
  ASSERT_EQ(block.NFLYCUTSLAVEHOMESTATE.value, 5);
  // Done and the switch are set before the same scan. In separate scans one would be handled
  // before the other appears, and the precedence would go untested.
  G(G_FLYCUTSLAVEHOME).DONE.value = 1;
  G(G_BFLYCUTSLAVEPOSENABLE) = GetParam().pos;
  G(G_BFLYCUTSLAVENEGENABLE) = GetParam().neg;
  scan();
  EXPECT_EQ(G(G_ALARM).ALARMARRAY[348], GetParam().alarm);
  EXPECT_EQ(block.NFLYCUTSLAVEHOMESTATE.value, 20);
  EXPECT_FALSE(G(G_BFLYCUTSLAVEHOMEDONE));
}
// The alarm follows the homing signal, not just the switch: signal 2 gives 1130, signal 1 gives
// 1129, and signal 0 gives 1128 on either switch.
INSTANTIATE_TEST_SUITE_P(Switches, SlaveHomeDoneOnASwitch,
                         ::testing::Values(WrongSwitch{2, true, false, 1130}, WrongSwitch{1, false, true, 1129},
                                           WrongSwitch{0, true, false, 1128}, WrongSwitch{0, false, true, 1128}));

// Master, load and B home, then move to the home offset. Every wait of that sequence ends: a failed
// or aborted offset move ends it with the move's alarm, a program stop through the axis's stop; in
// no case is the axis reported homed.
struct OffsetAxis {
  const char* name;
  // Pointers to members, because the request and the step live in the block of each test's own
  // fixture and have no address when the table is built.
  __IEC_BOOL_t FB_FLYCUTHOMECONTROL::*trigger;
  __IEC_INT_t FB_FLYCUTHOMECONTROL::*state;
  // The globals are given by their getter functions, which the test calls when it runs; building
  // the table calls none of them.
  MC_HOME* (*home)();
  MC_MOVEABSOLUTE* (*move)();
  MC_STOP* (*stop)();
  BOOL* (*done)();
};
// The first three ends strike during the offset move. The last strikes earlier, while the homing
// itself is paused, because the offset move takes no pause.
enum class OffsetEnd { kMoveError, kMoveAborted, kStopDuringMove, kStopWhilePaused };
struct OffsetMoveEnds : Homing, ::testing::WithParamInterface<std::tuple<OffsetAxis, OffsetEnd>> {};
// Brings one axis to the point where the chosen end can strike, plays that end, and then makes the
// same checks for every combination: step 0, no EXECUTE left standing, axis not homed, and nothing
// resumed by a later start.
TEST_P(OffsetMoveEnds, WithoutHomingDone) {
  const OffsetAxis& a = std::get<0>(GetParam());
  const OffsetEnd end = std::get<1>(GetParam());
  MC_HOME& home = *a.home();
  MC_MOVEABSOLUTE& move = *a.move();
  MC_STOP& stop = *a.stop();
  (block.*a.trigger).value = 1;
  scan();
  if (end == OffsetEnd::kStopWhilePaused) {
    // The homing has not reported done yet, so the pause is taken and leads to step 20.
    ONE_SCAN(G_BPLCPAUSEBUFFER, *this);
    ASSERT_EQ((block.*a.state).value, 20);
    // Even with the stop finished, step 20 has to hold for three scans; only then does the program
    // stop below show that it can end a pause that no start has ended.
    stop.DONE.value = 1;
    scan(3);
    ASSERT_EQ((block.*a.state).value, 20) << "paused until the start command";
    ONE_SCAN(G_BPLCSTOPBUFFER, *this);
  } else {
    home.DONE.value = 1;
    scan(2);
    // Done is taken back after the hand-over so that a leftover output of the homing plays no part
    // in the scans that follow.
    home.DONE.value = 0;
    // Step 3 with EXECUTE up is the common starting point of the three ends below; if it is not
    // reached, their results would mean nothing.
    ASSERT_EQ((block.*a.state).value, 3);
    ASSERT_EQ(move.EXECUTE.value, 1);
    if (end == OffsetEnd::kMoveError) move.ERROR.value = 1;
    if (end == OffsetEnd::kMoveAborted) move.COMMANDABORTED.value = 1;
    if (end == OffsetEnd::kStopDuringMove) {
      ONE_SCAN(G_BPLCSTOPBUFFER, *this);
      EXPECT_EQ(stop.EXECUTE.value, 0) << "the stop follows in the next scan";
      scan();
      EXPECT_EQ(stop.EXECUTE.value, 1);
      EXPECT_EQ(move.EXECUTE.value, 0);
      stop.DONE.value = 1;
    }
  }
  // The error and the abort have not been scanned yet at this point, nor has the stop's done, so
  // these two scans have to bring every path back to step 0.
  scan(2);
  EXPECT_EQ((block.*a.state).value, 0);
  EXPECT_EQ(move.EXECUTE.value, 0);
  EXPECT_EQ(home.EXECUTE.value, 0);
  EXPECT_EQ(stop.EXECUTE.value, 0);
  EXPECT_FALSE(*a.done());
  ONE_SCAN(G_BPLCSTARTBUFFER, *this);
  EXPECT_EQ((block.*a.state).value, 0) << "a later start resumes nothing";
}
// Joins axis and end into names such as MasterMoveError. GoogleTest needs them unique within the
// suite and made of letters, digits and underscores.
std::string offset_case_name(const ::testing::TestParamInfo<std::tuple<OffsetAxis, OffsetEnd>>& i) {
  // Indexed by the value of OffsetEnd, so the order here has to match the enumerators; a new one
  // needs its text in the same place.
  static const char* const kEnds[] = {"MoveError", "MoveAborted", "StopDuringMove", "StopWhilePaused"};
  return std::string(std::get<0>(i.param).name) + kEnds[static_cast<int>(std::get<1>(i.param))];
}
const OffsetAxis kOffsetAxes[] = {
    {"Master", &FB_FLYCUTHOMECONTROL::BFLYCUTMASTERHOMEENABLE, &FB_FLYCUTHOMECONTROL::NFLYCUTMASTERHOMESTATE,
     __GET_GLOBAL_G_FLYCUTMASTERHOME, __GET_GLOBAL_G_FLYCUTMASTERABS, __GET_GLOBAL_G_FLYCUTMASTERSTOP,
     __GET_GLOBAL_G_BFLYCUTMASTERHOMEDONE},
    {"Load", &FB_FLYCUTHOMECONTROL::BFLYCUTLOADHOMEENABLE, &FB_FLYCUTHOMECONTROL::NFLYCUTLOADHOMESTATE,
     __GET_GLOBAL_G_FLYCUTLOADHOME, __GET_GLOBAL_G_FLYCUTLOADABS, __GET_GLOBAL_G_FLYCUTLOADSTOP,
     __GET_GLOBAL_G_BFLYCUTLOADHOMEDONE},
    {"B", &FB_FLYCUTHOMECONTROL::BBHOMEENABLE, &FB_FLYCUTHOMECONTROL::NBHOMESTATE, __GET_GLOBAL_G_BHOME,
     __GET_GLOBAL_G_BMOVEABS, __GET_GLOBAL_G_BSTOP, __GET_GLOBAL_G_BBHOMEDONE},
};
// Three axes times four ends give twelve tests.
INSTANTIATE_TEST_SUITE_P(AxesAndEnds, OffsetMoveEnds,
                         ::testing::Combine(::testing::ValuesIn(kOffsetAxes),
                                            ::testing::Values(OffsetEnd::kMoveError, OffsetEnd::kMoveAborted,
                                                              OffsetEnd::kStopDuringMove,
                                                              OffsetEnd::kStopWhilePaused)),
                         offset_case_name);

using AbsBlock = FlyBlock<FB_FLYCUTABSCONTROL, FB_FLYCUTABSCONTROL_init__, FB_FLYCUTABSCONTROL_body__>;
struct Absolute : AbsBlock {
  // M504 as the M-code service hands it over, and one scan.
  void m504(double position, double velocity) {
    // Stands for an M code still waiting for its acknowledgement; the block sets it back to 0 when
    // the move is there.
    m_enable(504) = 1;
    SETL(G_FFLYCUTSLAVEABSPOSITION, position);
    SETL(G_FFLYCUTSLAVEABSVELOCITY, velocity);
    G(G_BFLYCUTSLAVEABSEXECUTE) = 1;
    scan();
  }
};

TEST_F(Absolute, M504MovesTheSlaveAndAcknowledgesWhenThere) {
  m504(100.0, 10.0);
  MC_MOVEABSOLUTE& move = G(G_FLYCUTSLAVEABS);
  EXPECT_EQ(move.EXECUTE.value, 1);
  EXPECT_EQ(move.POSITION.value, 100.0);
  EXPECT_EQ(move.VELOCITY.value, 10.0);
  EXPECT_EQ(G(G_BFLYCUTSLAVEABSEXECUTE), 0);
  // Changes the requested position while the move runs. The instance must keep 100, the value
  // taken with the request.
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

// The crop request has steps of its own: 5 while moving, 25 while paused, 26 while waiting for NC
// motion to be free, then 5 again. The crop flag itself is consumed at the start.
TEST_F(Absolute, CropMoveResumesAfterAPauseOnlyOnceNcMotionIsFreeAgain) {
  G(G_BCAXISCROP) = 1;
  G(G_BFLYCUTMASTERABSEXECUTEM507) = 1;
  scan();
  EXPECT_EQ(block.NFLYCUTMASTERABSSTATE.value, 5);
  EXPECT_EQ(G(G_BCAXISCROP), 0);
  EXPECT_TRUE(G(G_BFLYCUTMASTERABSTATUS));
  ONE_SCAN(G_BPLCPAUSEBUFFER, *this);
  EXPECT_EQ(block.NFLYCUTMASTERABSSTATE.value, 25);
  // The finished stop and the start command meet in one scan, which is enough to go from 25 to 26.
  G(G_FLYCUTMASTERSTOP).DONE.value = 1;
  ONE_SCAN(G_BPLCSTARTBUFFER, *this);
  EXPECT_EQ(block.NFLYCUTMASTERABSSTATE.value, 26);
  // As long as this flag is up, step 26 holds and the move is not commanded again, although the
  // start command has already come and gone.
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
  // Both flags are set by hand because they have to be up in the same scan for the precedence to
  // show. Step 30 is the stop's way out.
  G(G_BPLCPAUSEBUFFER) = 1;
  G(G_BPLCSTOPBUFFER) = 1;
  scan();
  G(G_BPLCPAUSEBUFFER) = 0;
  G(G_BPLCSTOPBUFFER) = 0;
  EXPECT_EQ(block.NBAXISABSSTATE.value, 30);
  G(G_BSTOP).DONE.value = 1;
  // The start is up in the very scan in which the stop finishes, the moment at which a paused move
  // could go on; a stopped one has to end at 0.
  G(G_BPLCSTARTBUFFER) = 1;
  scan();
  EXPECT_EQ(block.NBAXISABSSTATE.value, 0) << "not resumed";
  EXPECT_FALSE(G(G_BBAXISABSDONE));
}

// A paused move does not survive a program stop: M504 paused, its stop done, then the program stop
// ends it, and the next start (perhaps of another program) resumes nothing.
TEST_F(Absolute, AProgramStopEndsAPausedMove) {
  m504(250.0, 10.0);
  ONE_SCAN(G_BPLCPAUSEBUFFER, *this);
  ASSERT_EQ(block.NFLYCUTSLAVEABSSTATE.value, 20);
  G(G_FLYCUTSLAVESTOP).DONE.value = 1;
  // With the stop done but no start given, the move is still paused, so the program stop below
  // meets a pause and not a running stop.
  scan(3);
  ONE_SCAN(G_BPLCSTOPBUFFER, *this);
  scan();
  EXPECT_EQ(block.NFLYCUTSLAVEABSSTATE.value, 0);
  // The stop's EXECUTE must fall as well, or the instance would be left commanded after the
  // sequence has ended.
  EXPECT_EQ(G(G_FLYCUTSLAVESTOP).EXECUTE.value, 0);
  ONE_SCAN(G_BPLCSTARTBUFFER, *this);
  scan(2);
  EXPECT_EQ(block.NFLYCUTSLAVEABSSTATE.value, 0);
  EXPECT_EQ(G(G_FLYCUTSLAVEABS).EXECUTE.value, 0) << "not resumed to 250";
  EXPECT_FALSE(G(G_BFLYCUTSLAVEABSDONE));
}

// A target or velocity that is no number is refused at the block: no move is commanded, the axis's
// M code waits for the reset, which ends the refusal.
struct AbsTarget {
  const char* name;
  BOOL* (*request)();
  LREAL* (*position)();
  LREAL* (*velocity)();
  __IEC_INT_t FB_FLYCUTABSCONTROL::*state;
  MC_MOVEABSOLUTE* (*move)();
  // M code that waits on the move, or 0 where the test has none to watch; the checks on it are
  // then skipped.
  int mcode;
};
// The second parameter picks the bad value: 0 the position, 1 the velocity. The other one gets 10,
// so only one input can cause the refusal.
struct RefusedTarget : Absolute, ::testing::WithParamInterface<std::tuple<AbsTarget, int>> {};
TEST_P(RefusedTarget, NoMoveAndTheMCodeWaits) {
  const AbsTarget& a = std::get<0>(GetParam());
  const bool bad_position = std::get<1>(GetParam()) == 0;
  if (a.mcode) m_enable(a.mcode) = 1;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The getters give plain addresses, so the values are copied as bytes. kTen is a named constant
  // because memcpy needs an address, and it is a double like nan, so one size fits both; LREAL has
  // to be of that size too.
  std::memcpy(a.position(), bad_position ? &nan : &kTen, sizeof nan);
  std::memcpy(a.velocity(), bad_position ? &kTen : &nan, sizeof nan);
  *a.request() = 1;
  scan(3);
  EXPECT_EQ(a.move()->EXECUTE.value, 0);
  // Step 1000 holds the refusal. It still stands after three scans, and only the reset takes it
  // back to 0.
  EXPECT_EQ((block.*a.state).value, 1000);
  if (a.mcode) {
    EXPECT_EQ(m_enable(a.mcode), 1);
  }
  ONE_SCAN(G_BPLCRESETBUFFER, *this);
  EXPECT_EQ((block.*a.state).value, 0);
}
const AbsTarget kAbsTargets[] = {
    {"Master", __GET_GLOBAL_G_BFLYCUTMASTERABSEXECUTE, __GET_GLOBAL_G_FFLYCUTMASTERABSPOSITION,
     __GET_GLOBAL_G_FFLYCUTMASTERABSVELOCITY, &FB_FLYCUTABSCONTROL::NFLYCUTMASTERABSSTATE,
     __GET_GLOBAL_G_FLYCUTMASTERABS, 505},
    {"Slave", __GET_GLOBAL_G_BFLYCUTSLAVEABSEXECUTE, __GET_GLOBAL_G_FFLYCUTSLAVEABSPOSITION,
     __GET_GLOBAL_G_FFLYCUTSLAVEABSVELOCITY, &FB_FLYCUTABSCONTROL::NFLYCUTSLAVEABSSTATE,
     __GET_GLOBAL_G_FLYCUTSLAVEABS, 504},
    {"Load", __GET_GLOBAL_G_BFLYCUTLOADABSEXECUTE, __GET_GLOBAL_G_FFLYCUTLOADABSPOSITION,
     __GET_GLOBAL_G_FFLYCUTLOADABSVELOCITY, &FB_FLYCUTABSCONTROL::NFLYCUTLOADABSSTATE, __GET_GLOBAL_G_FLYCUTLOADABS,
     0},
    {"B", __GET_GLOBAL_G_BBABSEXECUTE, __GET_GLOBAL_G_FBAXISABSPOSITION, __GET_GLOBAL_G_FBAXISABSVELOCITY,
     &FB_FLYCUTABSCONTROL::NBAXISABSSTATE, __GET_GLOBAL_G_BMOVEABS, 0},
};
// Four axes times two bad values give eight tests, with names such as MasterPosition or BVelocity.
INSTANTIATE_TEST_SUITE_P(AxesPositionOrVelocity, RefusedTarget,
                         ::testing::Combine(::testing::ValuesIn(kAbsTargets), ::testing::Values(0, 1)),
                         [](const auto& i) {
                           return std::string(std::get<0>(i.param).name) +
                                  (std::get<1>(i.param) == 0 ? "Position" : "Velocity");
                         });

using RelBlock = FlyBlock<FB_FLYCUTRELCONTROL, FB_FLYCUTRELCONTROL_init__, FB_FLYCUTRELCONTROL_body__>;
struct Relative : RelBlock {};

TEST_F(Relative, PausedMoveIsStoppedAndNotResumed) {
  // With the rapid flag up the load's fast velocity is used, so 30 has to show up in the move. The
  // distance keeps its sign.
  SETL(G_DFLYCUTLOADAXISFASTVEL, 30.0);
  G(G_BRAPID) = 1;
  block.DFLYCUTLOADRELDISTANCE.value = -12.0;
  block.BFLYCUTLOADRELEXECUTE.value = 1;
  scan();
  MC_MOVERELATIVE& move = G(G_FLYCUTLOADREL);
  EXPECT_EQ(move.EXECUTE.value, 1);
  EXPECT_EQ(move.VELOCITY.value, 30.0);
  EXPECT_EQ(move.DISTANCE.value, -12.0);
  // The pause comes from the HMI's flag here, not from the program's. Unlike an absolute move, the
  // relative one ends at step 0 and the start that follows finds nothing to resume.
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

// The slow velocity is a usable number, so only the distance can stop the move. The request ends
// at step 0, with no refusal step to reset as the absolute moves have.
TEST_F(Relative, AStepOfNoNumberMovesNothing) {
  SETL(G_DFLYCUTMASTERAXISSLOWVEL, 5.0);
  block.DFLYCUTMASTERRELDISTANCE.value = std::numeric_limits<double>::quiet_NaN();
  block.BFLYCUTMASTERRELEXECUTE.value = 1;
  scan(2);
  EXPECT_EQ(G(G_FLYCUTMASTERREL).EXECUTE.value, 0);
  EXPECT_EQ(block.NMASTERRELSTATE.value, 0);
}

using VBlock = FlyBlock<FB_VAXISVELCONTROL, FB_VAXISVELCONTROL_init__, FB_VAXISVELCONTROL_body__>;
struct VVelocity : VBlock {
  // A run of the V axis at `velocity` asked for, the mode on, with the axis in `axis_state`.
  void request_run(LREAL velocity, DINT axis_state) {
    // Only prepares the inputs; the caller scans. An axis in state 8 has to be decoupled before
    // the run, one in state 2 can start without that.
    G(G_BOPENVBMOVEVEL) = 1;
    SETL(G_BVMOVEVELVELOCITY, velocity);
    load().NCTOPLC.AXISSTATE = axis_state;
    G(G_BVMOVEVELEXECUTE) = 1;
  }
};

// With the mode off the same request never reaches the velocity move: it asks for the coupling and
// is back at step 0 within two scans.
TEST_F(VVelocity, WithTheModeOffAStartOnlyCouplesAgain) {
  G(G_BVMOVEVELEXECUTE) = 1;
  scan(2);
  EXPECT_TRUE(G(G_BFLYCUTLOADGEARINEXECUTE));
  EXPECT_EQ(G(G_FLYCUTLOADVEL).EXECUTE.value, 0);
  EXPECT_EQ(block.NVAXISVELSTATE.value, 0);
}

TEST_F(VVelocity, RunsOwnVelocityUntilTheCycleEndsThenCouplesAgain) {
  request_run(-20.0, 8);
  scan(2);
  EXPECT_TRUE(G(G_BFLYCUTLOADGEAROUTEXECUTE));
  // The axis stays in state 8, so the gear-out request alone must not start the run however many
  // scans pass; only the change of state below does.
  scan(3);
  EXPECT_EQ(G(G_FLYCUTLOADVEL).EXECUTE.value, 0) << "waits for the decoupling";
  load().NCTOPLC.AXISSTATE = 7;
  scan(2);
  MC_MOVEVELOCITY& vel = G(G_FLYCUTLOADVEL);
  EXPECT_EQ(vel.EXECUTE.value, 1);
  // The sign of the request goes into the direction: -20 becomes velocity 20 with direction 3.
  EXPECT_EQ(vel.VELOCITY.value, 20.0);
  EXPECT_EQ(vel.DIRECTION.value, 3);
  // The end of the cycle is seen for one scan only; the velocity move is off by the next, and the
  // coupling is asked for again only once the stop is done.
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

// The run's waits end: the wait for the decoupling ends when the axis falls into an error stop or
// is disabled (it would never get free), and a program stop ends a running run through its stop.
TEST_F(VVelocity, TheWaitForTheDecouplingEndsOnAnAxisInErrorStop) {
  request_run(20.0, 8);
  scan(3);
  // Step 20 is the wait for the decoupling; the test has to be in it before the axis state
  // changes, or another exit would be tested.
  ASSERT_EQ(block.NVAXISVELSTATE.value, 20);
  load().NCTOPLC.AXISSTATE = 3;
  scan();
  EXPECT_EQ(block.NVAXISVELSTATE.value, 0);
  EXPECT_EQ(G(G_FLYCUTLOADVEL).EXECUTE.value, 0);
}

TEST_F(VVelocity, AProgramStopEndsTheRunThroughTheStop) {
  request_run(20.0, 2);
  scan(4);
  ASSERT_EQ(G(G_FLYCUTLOADVEL).EXECUTE.value, 1);
  // Here the stop is commanded in the same scan as the program stop, not one scan later as in the
  // homing.
  ONE_SCAN(G_BPLCSTOPBUFFER, *this);
  EXPECT_EQ(G(G_FLYCUTLOADVEL).EXECUTE.value, 0);
  EXPECT_EQ(G(G_FLYCUTLOADSTOP).EXECUTE.value, 1);
  G(G_FLYCUTLOADSTOP).DONE.value = 1;
  scan();
  EXPECT_EQ(block.NVAXISVELSTATE.value, 0);
  ONE_SCAN(G_BPLCSTARTBUFFER, *this);
  EXPECT_EQ(G(G_FLYCUTLOADVEL).EXECUTE.value, 0) << "nothing resumes";
}

TEST_F(VVelocity, AVelocityOfNoNumberStartsNoRun) {
  // State 2 is chosen so that no wait for a decoupling can hold the run back; the velocity alone
  // has to prevent it.
  request_run(std::numeric_limits<double>::quiet_NaN(), 2);
  scan(4);
  EXPECT_EQ(block.NVAXISVELSTATE.value, 0);
  EXPECT_EQ(G(G_FLYCUTLOADVEL).EXECUTE.value, 0);
}

// ---- against the kernel core ----

// The executor, the absolute moves and the line velocity as the container scans them, against the
// kernel core: the master is NC axis 0, powered.
struct MasterKernel : FlyBlock<FB_FLYACTMOVE_MOTION, FB_FLYACTMOVE_MOTION_init__, FB_FLYACTMOVE_MOTION_body__> {
  // Builds a block as the program does, by its init function on zeroed memory; B is deduced from
  // that function. No constructor runs, so the block types have to be plain data. The caller owns
  // the result.
  template <class B>
  static std::unique_ptr<B> make(void (*init)(B*, BOOL)) {
    std::unique_ptr<B> b{static_cast<B*>(::operator new(sizeof(B)))};
    std::memset(b.get(), 0, sizeof(B));
    init(b.get(), 0);
    return b;
  }
  std::unique_ptr<FB_FLYCUTABSCONTROL> abs;
  std::unique_ptr<FB_FLYCUTVELCONTROL> vel;
  KernelScan k{1};
  MasterKernel() {
    // The axis number has to be set before the init calls that follow, so that whatever reads it
    // there finds axis 0.
    NA_Axis_FlyCutMaster = 0;
    FB_FLYACTMOVE_MOTION_init__(&block, 0);
    abs = make(FB_FLYCUTABSCONTROL_init__);
    vel = make(FB_FLYCUTVELCONTROL_init__);
    MC_POWER& power = G(G_FLYCUTMASTERPOWER);
    power.ENABLE.value = 1;
    power.ENABLEPOSITION.value = 1;
    power.ENABLENEGATIVE.value = 1;
  }
  // The axis number is a global that outlives the fixture, so it is put back to 100 for the tests
  // that run after this one in the same process.
  ~MasterKernel() override { NA_Axis_FlyCutMaster = 100; }
  // The order matters: the executor runs first, so a command that the abs or vel block raises in
  // one cycle is carried out at the start of the next, and the kernel steps last, after the clock
  // has moved on.
  void cycle(int n = 1) {
    for (int i = 0; i < n; ++i) {
      FB_FLYACTMOVE_MOTION_body__(&block);
      FB_FLYCUTABSCONTROL_body__(abs.get());
      FB_FLYCUTVELCONTROL_body__(vel.get());
      clock.tick();
      k.step();
    }
  }
  bool power_up() { return CycleUntilPowered(*this, G(G_FLYCUTMASTERPOWER), master().NCTOPLC); }
};

// A stop of the master that the kernel refuses, in each sequence that stops it and waits: the stop
// shows the refusal at every scan and is posted again; the sequence waits in its stop step until the
// master stands, then goes on as after a finished stop.
using MasterStopCase = StopSequence<MasterKernel>;
// Gives a far target and 50 cycles to get going. The move must still be running when the case asks
// for its stop, or there would be nothing to refuse.
void master_move(MasterKernel& f) {
  SETL(G_FFLYCUTMASTERABSPOSITION, 800.0);
  SETL(G_FFLYCUTMASTERABSVELOCITY, 50.0);
  G(G_BFLYCUTMASTERABSEXECUTE) = 1;
  f.cycle(50);
}
void line_velocity(MasterKernel& f) {
  G(M).PARAMETER_I[403] = 0;
  SETL(G_DFLYCUTLOADVEL, 50.0);
  G(G_BFLYCUTMASTERVELEXECUTE) = 1;
  f.cycle(50);
}
INT abs_step(MasterKernel& f) { return f.abs->NFLYCUTMASTERABSSTATE.value; }
INT vel_step(MasterKernel& f) { return f.vel->NMASTERVELSTATE.value; }
// Each row holds a name, the start, the stop request, and two checks on the step: waiting for the
// stop, and gone on after it. For an absolute move these are 20 then 1 when paused and 30 then 0
// when stopped; for the line velocity 110 then 120, or 200 then 0. The first row leaves the start
// up so that the move goes on as soon as it may.
const MasterStopCase kMasterStopCases[] = {
    {"an absolute move paused, the start held", master_move,
     [](MasterKernel& f) {
       ScanRequest(f, G(G_BPLCPAUSEBUFFER));
       G(G_BPLCSTARTBUFFER) = 1;
     },
     [](MasterKernel& f) { return abs_step(f) == 20; }, [](MasterKernel& f) { return abs_step(f) == 1; }},
    {"an absolute move stopped", master_move, [](MasterKernel& f) { ScanRequest(f, G(G_BPLCSTOPBUFFER)); },
     [](MasterKernel& f) { return abs_step(f) == 30; }, [](MasterKernel& f) { return abs_step(f) == 0; }},
    {"the line velocity paused", line_velocity, [](MasterKernel& f) { ScanRequest(f, G(G_BPLCPAUSEBUFFER)); },
     [](MasterKernel& f) { return vel_step(f) == 110; }, [](MasterKernel& f) { return vel_step(f) == 120; }},
    {"the line velocity ended by M503 H0", line_velocity,
     [](MasterKernel& f) { ScanRequest(f, G(G_BFLYCUTMASTERVELSTOPEXECUTE)); },
     [](MasterKernel& f) { return vel_step(f) == 200 && !G(G_BFLYCUTMASTERVELDONE); },
     [](MasterKernel& f) { return vel_step(f) == 0 && G(G_BFLYCUTMASTERVELDONE); }},
};

struct MasterRefusedStop : MasterKernel,
                           ::testing::WithParamInterface<std::tuple<StopRefusalCase, MasterStopCase>> {};

TEST_P(MasterRefusedStop, IsShownPostedAgainAndWaitedOn) {
  // Without power the sequences could not get the master moving, so the test ends here if power-up
  // fails.
  ASSERT_TRUE(power_up());
  PlayRefusedStop(*this, k, 0, GetParam(), G(G_FLYCUTMASTERSTOP));
}

INSTANTIATE_REFUSED_STOP_TESTS(Sequences, MasterRefusedStop, kMasterStopCases);

}  // namespace
