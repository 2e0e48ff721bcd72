// The focus container scanned cycle by cycle with its executor switched off: the test plays the NC
// kernel (G_FAXIS's status and the outputs of the focus motion instances).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "plc/interface/tests/motion/motion_support.h"
#include "plc/program/axis/tests/block_fixture.h"
#include "plc/program/focus/FB_FAXISLISTEN.h"
#include "plc/runtime/plc_module_params.h"

namespace {

// Checks what the focus container does with a focus request, homing, jog, relative move, power,
// alarms and focus shift. A test writes global cells and block members, runs the body, then reads
// back what the body left there. Outputs such as DONE, BUSY and ERROR are levels: once a test sets
// one, it stands through every scan until the test clears it, so the points where they are cleared
// belong to the sequence. Most effects need one scan for the dispatcher to pass a command on and
// another for the block concerned to act, hence the many scan(2) calls. FocusKernel keeps the same
// fixture but runs the executor and steps a KernelScan after every scan, so there the outputs come
// from the kernel.
struct Focus : SegmentFixture {
  // Raw storage from operator new: no constructor runs, so the members hold nothing usable until
  // the fixture's constructor has zeroed them and called the init function.
  std::unique_ptr<FB_FAXISLISTEN> owned{static_cast<FB_FAXISLISTEN*>(::operator new(sizeof(FB_FAXISLISTEN)))};
  FB_FAXISLISTEN& block = *owned;

  Focus() {
    // Must precede the init call, which takes the number into the axis reference: the first test
    // finds NCADDR 4 without a single scan.
    NA_g_FAxis = 4;
    std::memset(owned.get(), 0, sizeof(FB_FAXISLISTEN));
    FB_FAXISLISTEN_init__(owned.get(), 0);
    // Must follow the init call, which switches the executor on. With it off, the outputs of the
    // motion instances change only when a test writes them.
    block.FACTMOTION.EN.value = 0;
  }
  // The axis number is a global that outlives the fixture; without this a later test would inherit
  // 4, or the 0 set by FocusKernel.
  ~Focus() override { NA_g_FAxis = 100; }

  // The clock ticks after the body, so n scans move the timers on by n ticks. The tests count on
  // about 1000 ticks to the second.
  void scan(long n = 1) {
    for (long i = 0; i < n; ++i) {
      FB_FAXISLISTEN_body__(&block);
      clock.tick();
    }
  }
  // The flag is seen by exactly one body call. Callers often scan once more before checking,
  // because the reaction may come a scan later.
  void one_scan(BOOL& flag) {
    flag = 1;
    scan();
    flag = 0;
  }
  AXIS_REF& axis() { return G(G_FAXIS); }
  // Done is cleared first, so a 1 read later can only answer this request. The enable flag is left
  // set: the container clears it on taking the request, which is how the tests tell a taken
  // request from a pending one.
  void request(double target) {
    G(G_BFOCUSDONE) = 0;
    SETL(G_DZOOMPOSITION, target);
    G(G_BFOCUSENABLE) = 1;
  }
  // Claims the homed state without running a homing, as type 2 holds back focus requests until
  // this flag is set.
  void servo_homed() {
    G(G_NFAXISCONTROLTYPE) = 2;
    G(G_BOFHOMEDONE) = 1;
  }
  INT alarm(int slot) { return G(G_ALARM).ALARMARRAY[slot]; }
};

TEST_F(Focus, InitialisationPointsTheFocusAxisAtItsNcAxis) { EXPECT_EQ(axis().NCADDR, 4); }

// ---- dispatcher ----

TEST_F(Focus, WithoutDeviceEveryWaitEndsInTheNextScan) {
  G(G_NFAXISCONTROLTYPE) = 0;
  request(3.0);
  scan();
  EXPECT_EQ(G(G_BFOCUSDONE), 1);
  EXPECT_EQ(GL(DLASTZOOMPOSITION), 0.0) << "type 0 skips the last-position copy";
}

// Unlike type 0, these types give no done and leave the enable flag set, yet the target is still
// copied to the last position.
TEST_F(Focus, TypesWithoutDeviceLeaveTheRequestAlone) {
  for (INT type : {1, 13, -1}) {
    G(G_NFAXISCONTROLTYPE) = type;
    request(2.0);
    scan(3);
    EXPECT_EQ(G(G_BFOCUSDONE), 0) << type;
    EXPECT_EQ(G(G_BFOCUSENABLE), 1) << type;
    EXPECT_EQ(GL(DLASTZOOMPOSITION), 2.0) << type;
  }
}

// The target is copied within one scan, but the copy is no answer: done stays 0.
TEST_F(Focus, AnalogPositionOnlyCopiesTheTarget) {
  G(G_NFAXISCONTROLTYPE) = 7;
  request(1.5);
  scan();
  EXPECT_EQ(GL(G_DANALOGPOSITION), 1.5);
  EXPECT_EQ(G(G_BFOCUSDONE), 0);
}

// ---- servo absolute move (the focus request of type 2) ----

TEST_F(Focus, ServoRequestWaitsForHomingThenMoves) {
  G(G_NFAXISCONTROLTYPE) = 2;
  SETL(G_BFAXISVEL, 20.0);
  request(3.0);
  // Several scans rather than one, so that a start that is merely late would show up as well.
  scan(5);
  EXPECT_EQ(G(G_BFABSOLUTEENABLE), 0);
  EXPECT_EQ(G(G_BFOCUSENABLE), 1) << "the request stays pending until the axis is referenced";
  EXPECT_EQ(G(G_FABSOLUTE).EXECUTE.value, 0);

  G(G_BOFHOMEDONE) = 1;
  scan(2);  // the dispatcher passes it on, the absolute block takes it in the next scan
  EXPECT_EQ(G(G_BFOCUSENABLE), 0);
  EXPECT_EQ(G(G_FABSOLUTE).EXECUTE.value, 1);
  EXPECT_EQ(G(G_FABSOLUTE).POSITION.value, 3.0);
  EXPECT_EQ(G(G_FABSOLUTE).VELOCITY.value, 20.0);
  EXPECT_EQ(G(G_BFOCUSDONE), 0);

  // Done needs to stand for one scan only: that same scan answers the request and drops EXECUTE.
  G(G_FABSOLUTE).DONE.value = 1;
  scan();
  G(G_FABSOLUTE).DONE.value = 0;
  EXPECT_EQ(G(G_BFOCUSDONE), 1);
  EXPECT_EQ(G(G_BOFIXEDABSDONE), 1);
  EXPECT_EQ(G(G_FABSOLUTE).EXECUTE.value, 0);
}

TEST_F(Focus, ProgressiveRequestUsesItsVelocityOnce) {
  servo_homed();
  // The two velocities differ so that the one used can be told apart: 2.5 must win over 20.0. The
  // flag is cleared when the move is set up, so it does not carry over to the next request.
  SETL(G_BFAXISVEL, 20.0);
  SETL(G_BFPROGRESSFOCUSVEL, 2.5);
  G(G_BFPROGRESSFOCUSABS) = 1;
  request(1.0);
  scan(2);
  EXPECT_EQ(G(G_FABSOLUTE).VELOCITY.value, 2.5);
  EXPECT_EQ(G(G_BFPROGRESSFOCUSABS), 0);
}

// A request while a move runs is taken at once and answered by its own move only: the first is
// stopped, the second starts once the instance shows no command, and only its done answers.
TEST_F(Focus, RequestDuringAMoveRestartsTheMoveAndOnlyItsOwnDoneAnswers) {
  servo_homed();
  MC_MOVEABSOLUTE& abs = G(G_FABSOLUTE);
  MC_STOP& stop = G(G_FPAUSE);
  request(1.0);
  scan(2);
  ASSERT_EQ(abs.POSITION.value, 1.0);
  // BUSY marks the instance as still under command. While it stands, the request for 4.0 is taken
  // (enable falls) but its move is held back and the stop runs first.
  abs.BUSY.value = 1;  // the first move runs
  request(4.0);
  scan(2);
  EXPECT_EQ(G(G_BFOCUSENABLE), 0);
  EXPECT_EQ(abs.EXECUTE.value, 0);
  EXPECT_EQ(stop.EXECUTE.value, 1) << "the first move is stopped";
  abs.DONE.value = 1;  // a done of the first move arriving now answers nothing
  scan();
  EXPECT_EQ(G(G_BFOCUSDONE), 0);
  abs.DONE.value = 0;
  // BUSY has to fall before the move to 4.0 can start. Done was cleared just before, or the old
  // move's done could be taken for the answer to the new one.
  abs.BUSY.value = 0;
  stop.DONE.value = 1;
  scan();
  EXPECT_EQ(stop.EXECUTE.value, 0) << "the stop is dropped at its end";
  stop.DONE.value = 0;
  scan(2);
  EXPECT_EQ(abs.EXECUTE.value, 1);
  EXPECT_EQ(abs.POSITION.value, 4.0);
  EXPECT_EQ(G(G_BFOCUSDONE), 0) << "the second request is not done yet";
  abs.DONE.value = 1;
  scan();
  EXPECT_EQ(G(G_BFOCUSDONE), 1);
}

// A paused absolute move is given up, whereas a relative move keeps its target and resumes on
// start. In both halves done stays 0, so the requester is never told that an unreached position
// was reached.
TEST_F(Focus, PauseDropsTheAbsoluteMoveAndAnErrorEndsItWithoutDone) {
  servo_homed();
  request(1.0);
  scan(2);
  one_scan(G(G_BPLCPAUSEBUFFER));
  scan();
  EXPECT_EQ(G(G_FABSOLUTE).EXECUTE.value, 0);
  EXPECT_EQ(G(G_FPAUSE).EXECUTE.value, 1);
  G(G_FPAUSE).DONE.value = 1;
  scan();
  G(G_FPAUSE).DONE.value = 0;
  EXPECT_EQ(G(G_FPAUSE).EXECUTE.value, 0);
  scan(3);
  EXPECT_EQ(G(G_FABSOLUTE).EXECUTE.value, 0) << "the interrupted request is dropped";
  EXPECT_EQ(G(G_BFOCUSDONE), 0);

  request(2.0);
  scan(2);
  G(G_FABSOLUTE).ERROR.value = 1;
  scan();
  G(G_FABSOLUTE).ERROR.value = 0;
  scan(2);
  EXPECT_EQ(G(G_FABSOLUTE).EXECUTE.value, 0);
  EXPECT_EQ(G(G_BFOCUSDONE), 0);
}

TEST_F(Focus, FallingCloseEdgeClearsTheAbsoluteDoneFlags) {
  servo_homed();
  G(G_BFIXEDABSDONE) = G(G_BOFIXEDABSDONE) = 1;
  block.FABSOLUTEMOTION.BABSOLUTEENABLE.value = 1;
  // Lets the edge detection see the 1; without this scan the 0 that follows would be no falling
  // edge and the flags would stay.
  scan();
  EXPECT_EQ(G(G_BOFIXEDABSDONE), 1);
  block.FABSOLUTEMOTION.BABSOLUTEENABLE.value = 0;
  scan();
  EXPECT_EQ(G(G_BFIXEDABSDONE), 0);
  EXPECT_EQ(G(G_BOFIXEDABSDONE), 0);
}

TEST_F(Focus, CuttingHeadAlarmIsHeldOneSecondUnlessSuppressed) {
  servo_homed();
  G(G_BPRECIETCCUTQUARNALARM) = 1;
  scan();
  EXPECT_EQ(alarm(220), 946);
  G(G_BPRECIETCCUTQUARNALARM) = 0;
  // The two counts bracket the hold time: after 990 scans the alarm still stands, after 1010 it is
  // gone.
  scan(990);
  EXPECT_EQ(alarm(220), 946);
  scan(20);
  EXPECT_EQ(alarm(220), 0);
  G(G_BPRECIETCCUTQUARNALARM) = 1;
  // Cause and suppression are set for the same scan, and the suppression wins: the slot never
  // shows the alarm.
  G(G_BCLOSECUTQUARNALARM) = 1;
  scan();
  EXPECT_EQ(alarm(220), 0);
}

TEST_F(Focus, ResetDropsTheMoveAndResetsTheAxis) {
  servo_homed();
  request(1.0);
  scan(2);
  G(G_BPLCRESETBUFFER) = 1;
  scan();
  EXPECT_EQ(G(G_FRESET).EXECUTE.value, 1);
  EXPECT_EQ(G(G_FABSOLUTE).EXECUTE.value, 0);
  // EXECUTE of the reset instance follows the reset flag in both directions, so the flag must fall
  // before another reset can give a rising edge.
  G(G_BPLCRESETBUFFER) = 0;
  scan();
  EXPECT_EQ(G(G_FRESET).EXECUTE.value, 0);
  EXPECT_EQ(block.FABSOLUTEMOTION.NABSOLUTESWITCH.value, 0);
}

TEST_F(Focus, ResetWritesTheResetInstanceForEveryType) {
  // A type other than the servo's 2: the reset is passed on without regard to the type.
  G(G_NFAXISCONTROLTYPE) = 12;
  G(G_BPLCRESETBUFFER) = 1;
  scan();
  EXPECT_EQ(G(G_FRESET).EXECUTE.value, 1);
}

// ---- power ----

TEST_F(Focus, PowerFollowsTheRequestAndTheLimits) {
  servo_homed();
  G(G_BFPOWERENABLE) = 1;
  // The positive limit takes away only the positive direction; the negative one stays enabled, so
  // the axis can still be driven off the switch.
  G(G_BFAXISPOSLIMIT) = 1;
  G(G_BFAXISHOMESIGNAL) = 1;
  scan();
  EXPECT_EQ(G(G_FPOWER).ENABLE.value, 1);
  EXPECT_EQ(G(G_FPOWER).ENABLEPOSITION.value, 0);
  EXPECT_EQ(G(G_FPOWER).ENABLENEGATIVE.value, 1);
  axis().NCTOPLC.AXISSTATE = 5;  // homing ignores the limits while a homing switch is selected
  scan();
  EXPECT_EQ(G(G_FPOWER).ENABLEPOSITION.value, 1);
  // Axis state 5 alone does not lift the limit. With signal 0 no homing switch is selected, and
  // the limit counts again.
  G(G_BFAXISHOMESIGNAL) = 0;
  scan();
  EXPECT_EQ(G(G_FPOWER).ENABLEPOSITION.value, 0);
  // An error of the power instance withdraws the request itself, so power does not return until it
  // is requested again.
  G(G_FPOWER).ERROR.value = 1;
  scan();
  EXPECT_EQ(G(G_BFPOWERENABLE), 0);
}

TEST_F(Focus, PositionErrorAlarmOnlyAboveTheLimit) {
  servo_homed();
  // The error is the distance between set and actual position without its sign: 1.0 against 1.5
  // gives 0.5, equal to the limit and no alarm; 1.0 against 0.25 gives 0.75 and raises it. These
  // values are exact in binary, so comparing for equality is sound.
  SETL(G_FFAXISMAXPOSERROR, 0.5);
  axis().NCTOPLC.SETPOS = 1.0;
  axis().NCTOPLC.ACTPOS = 1.5;
  scan();
  EXPECT_EQ(GL(G_FAXISPOSERROR), 0.5);
  EXPECT_EQ(G(G_BFAXISPOSERRORALARM), 0);
  axis().NCTOPLC.ACTPOS = 0.25;
  scan();
  EXPECT_EQ(GL(G_FAXISPOSERROR), 0.75);
  EXPECT_EQ(G(G_BFAXISPOSERRORALARM), 1);
}

// ---- homing ----

struct HomeCase {
  // The inputs are mode, signal and offset; homing_mode, distance and position are what the homing
  // instance must be given in return.
  INT mode, signal;
  double offset;
  INT homing_mode;
  double distance, position;
};
class Homing : public Focus, public ::testing::WithParamInterface<HomeCase> {};
TEST_P(Homing, ModeAndSwitchSetUpTheHomingInstance) {
  const HomeCase& c = GetParam();
  G(G_NFAXISCONTROLTYPE) = 2;
  G(G_NFHOMINGMODE) = c.mode;
  G(G_BFAXISHOMESIGNAL) = c.signal;
  SETL(G_DFHOMEOFFSET, c.offset);
  SETL(G_DFHOMEPOSITION, 7.0);
  // Set beforehand so that its fall can be seen: the scan that takes the command already declares
  // the axis not homed, before the instance is started in the next one.
  G(G_BOFHOMEDONE) = 1;
  block.FAXISHOME.BFHOMEENABLE.value = 1;
  scan();
  EXPECT_EQ(block.FAXISHOME.BFHOMEENABLE.value, 0);
  EXPECT_EQ(G(G_BOFHOMEDONE), 0);
  scan();
  EXPECT_EQ(G(G_FHOME).EXECUTE.value, 1);
  EXPECT_EQ(G(G_FHOME).HOMINGMODE.value, c.homing_mode);
  EXPECT_EQ(G(G_FHOME).DISTANCE.value, c.distance);
  EXPECT_EQ(G(G_FHOME).POSITION.value, c.position);
  EXPECT_EQ(G(G_NFHOMESTATE), 5);
  G(G_FHOME).DONE.value = 1;
  scan();
  EXPECT_EQ(G(G_BOFHOMEDONE), 1);
  EXPECT_EQ(G(G_FHOME).EXECUTE.value, 0);
  EXPECT_EQ(G(G_NFHOMESTATE), 0);
}
// Modes 2 and 1 become homing modes 4 and 5 and pass neither offset nor home position on. Mode 0
// passes the home position 7.0 and a distance whose sign depends on the signal: offset -3.0 stays
// -3.0 with signal 0, 3.0 becomes -3.0 with signal 1, and -3.0 becomes 3.0 with signal 2.
INSTANTIATE_TEST_SUITE_P(Focus, Homing,
                         ::testing::Values(HomeCase{2, 0, 3.0, 4, 0.0, 0.0}, HomeCase{1, 0, 3.0, 5, 0.0, 0.0},
                                           HomeCase{0, 0, -3.0, 0, -3.0, 7.0}, HomeCase{0, 1, 3.0, 0, -3.0, 7.0},
                                           HomeCase{0, 2, -3.0, 0, 3.0, 7.0}));

struct LimitCase {
  INT signal;
  bool pos, neg;
  // Expected in slot 344; 0 means the switch is no fault for this signal and the homing ends as
  // done.
  INT alarm;
};
class HomingLimit : public Focus, public ::testing::WithParamInterface<LimitCase> {};
TEST_P(HomingLimit, LimitSwitchRaisesItsAlarmAndStops) {
  const LimitCase& c = GetParam();
  G(G_NFAXISCONTROLTYPE) = 2;
  G(G_BFAXISHOMESIGNAL) = c.signal;
  block.FAXISHOME.BFHOMEENABLE.value = 1;
  // One scan takes the command and one starts the instance, so the switches close during a running
  // homing.
  scan(2);
  G(G_BFAXISPOSLIMIT) = c.pos;
  G(G_BFAXISNEGLIMIT) = c.neg;
  G(G_FHOME).DONE.value = 1;  // the limit check wins over done in the same scan
  scan();
  G(G_FHOME).DONE.value = 0;
  EXPECT_EQ(alarm(344), c.alarm);
  EXPECT_EQ(block.FAXISHOME.NFHOMESWITCH.value, c.alarm ? 20 : 0);
  EXPECT_EQ(G(G_BOFHOMEDONE), c.alarm ? 0 : 1) << "a homing stopped on a limit switch is no homing done";
}
// With signal 0 either switch is a fault (1122). With signal 1 only the negative one is (1123),
// with signal 2 only the positive one (1124); the opposite switch passes without an alarm.
INSTANTIATE_TEST_SUITE_P(Focus, HomingLimit,
                         ::testing::Values(LimitCase{0, true, false, 1122}, LimitCase{0, false, true, 1122},
                                           LimitCase{1, false, true, 1123}, LimitCase{1, true, false, 0},
                                           LimitCase{2, true, false, 1124}, LimitCase{2, false, true, 0}));

// A reset ends a homing but reports no homing done: the axis stays not homed, so no focus request is
// served on a lens whose position is not known.
TEST_F(Focus, ResetDuringHomingLeavesTheAxisNotHomed) {
  G(G_NFAXISCONTROLTYPE) = 2;
  block.FAXISHOME.BFHOMEENABLE.value = 1;
  scan(2);
  EXPECT_EQ(G(G_BOFHOMEDONE), 0);
  one_scan(G(G_BPLCRESETBUFFER));
  EXPECT_EQ(G(G_BOFHOMEDONE), 0);
  EXPECT_EQ(G(G_FHOME).EXECUTE.value, 0);
  EXPECT_EQ(block.FAXISHOME.NFHOMESWITCH.value, 0);
}

// Default homing with a home signal it does not know, or an offset that is no number: refused,
// nothing moves, not homed.
TEST_F(Focus, DefaultHomingWithAnUnknownSignalOrNoOffsetIsRefused) {
  G(G_NFAXISCONTROLTYPE) = 2;
  G(G_NFHOMINGMODE) = 0;
  struct Case {
    INT signal;
    double offset;
  };
  // A NaN is neither below, above nor equal to zero, so no direction can be derived from it.
  for (const Case& c : {Case{3, 1.0}, Case{-1, 1.0}, Case{0, std::nan("")}}) {
    G(G_BFAXISHOMESIGNAL) = c.signal;
    SETL(G_DFHOMEOFFSET, c.offset);
    block.FAXISHOME.BFHOMEENABLE.value = 1;
    scan(3);
    EXPECT_EQ(G(G_FHOME).EXECUTE.value, 0) << c.signal;
    EXPECT_EQ(block.FAXISHOME.NFHOMESWITCH.value, 0) << c.signal;
    EXPECT_EQ(G(G_BOFHOMEDONE), 0) << c.signal;
    // Withdraws the command and runs an idle scan, so the next case starts with nothing pending.
    block.FAXISHOME.BFHOMEENABLE.value = 0;
    scan();
  }
}

// Set zero and the datum restore make the axis homed only when done, not when they fail.
TEST_F(Focus, AFailedZeroSettingOrDatumRecoveryLeavesTheAxisNotHomed) {
  G(G_NFAXISCONTROLTYPE) = 2;
  G(G_BOFHOMEDONE) = 0;
  G(G_BSETFZEROPOS) = 1;
  scan();
  G(G_FHOME).ERROR.value = 1;
  scan();
  // The request flag is cleared on failure too; only the homed flag tells a failure from a
  // success.
  EXPECT_EQ(G(G_BSETFZEROPOS), 0);
  EXPECT_EQ(G(G_BOFHOMEDONE), 0);
  G(G_BRECOVERFDATUMMARK) = 1;
  scan(2);
  EXPECT_EQ(block.FAXISHOME.NRECOVERFDATUMMARKSTATE.value, 1) << "waits while the instance shows the set zero's error";
  G(G_FHOME).ERROR.value = 0;  // gone once EXECUTE was low for a call
  scan();
  ASSERT_EQ(G(G_FHOME).EXECUTE.value, 1);
  G(G_FHOME).ERROR.value = 1;  // the restore's own failure
  scan();
  EXPECT_EQ(block.FAXISHOME.NRECOVERFDATUMMARKSTATE.value, 0);
  EXPECT_EQ(G(G_BOFHOMEDONE), 0);
}

TEST_F(Focus, ZeroSettingUnhomingAndDatumRecovery) {
  G(G_NFAXISCONTROLTYPE) = 2;
  G(G_BSETFZEROPOS) = 1;
  scan();
  EXPECT_EQ(G(G_FHOME).HOMINGMODE.value, 4);
  G(G_FHOME).DONE.value = 1;
  scan();
  G(G_FHOME).DONE.value = 0;
  EXPECT_EQ(G(G_BSETFZEROPOS), 0);
  EXPECT_EQ(G(G_BOFHOMEDONE), 1);

  // The homed flag falls in the scan that starts the command, before the instance answers, so even
  // the error played next leaves the axis not homed.
  G(G_BCLEANFHOMED) = 1;
  scan();
  EXPECT_EQ(G(G_FHOME).HOMINGMODE.value, 1);
  EXPECT_EQ(G(G_BOFHOMEDONE), 0);
  G(G_FHOME).ERROR.value = 1;
  scan();
  G(G_FHOME).ERROR.value = 0;
  EXPECT_EQ(G(G_BCLEANFHOMED), 0);

  SETL(G_FDATUMMARK1, 12.5);
  G(G_BRECOVERFDATUMMARK) = 1;
  scan();
  // The request flag falls as soon as it is taken; from then on the state member carries the
  // restore until the instance answers, and only its done makes the axis homed.
  EXPECT_EQ(G(G_BRECOVERFDATUMMARK), 0);
  EXPECT_EQ(G(G_FHOME).POSITION.value, 12.5);
  EXPECT_EQ(G(G_FHOME).HOMINGMODE.value, 4);
  G(G_FHOME).DONE.value = 1;
  scan();
  EXPECT_EQ(G(G_BOFHOMEDONE), 1);
  EXPECT_EQ(block.FAXISHOME.NRECOVERFDATUMMARKSTATE.value, 0);
}

// ---- jog ----

TEST_F(Focus, JogMirrorsAndDropsOnError) {
  G(G_NFAXISCONTROLTYPE) = 2;
  // The one switch value sets both the mode of the jog instance and the fast flag of the analog
  // jog, so both kinds of focus drive see the same command.
  block.FJOGCONTMOTION.NJOGSWITCH.value = 1;
  block.FJOGCONTMOTION.BJOGBACKWARDENABLE.value = 1;
  scan();
  EXPECT_EQ(G(G_FJOG).MODE.value, 1);
  EXPECT_EQ(G(G_FJOG).JOGBACKWARDS.value, 1);
  EXPECT_EQ(G(G_BMNUALJOGANALOGFAST), 1);
  EXPECT_EQ(G(G_BMNUALJOGANALOGBACKWARD), 1);
  EXPECT_EQ(G(G_BMNUALJOGANALOGENABLE), 1);
  // The error clears the operator's input as well, so the jog does not start again by itself once
  // the error has gone.
  G(G_FJOG).ERROR.value = 1;
  scan();
  EXPECT_EQ(block.FJOGCONTMOTION.BJOGBACKWARDENABLE.value, 0);
  EXPECT_EQ(G(G_BMNUALJOGANALOGENABLE), 0);
}

// ---- relative move ----

TEST_F(Focus, BothRelativeTriggersUseTheOperatorDistance) {
  G(G_NFAXISCONTROLTYPE) = 2;
  axis().NCTOPLC.ACTPOS = 1.0;
  SETL(G_DRELVELOCITY, 5.0);
  // The distances differ to show which trigger is served: 2.0 is the operator's. The fixed trigger
  // is not consumed and stays pending at 1.
  SETL(G_DFIXEDRELPOS, 9.0);
  block.FRELATIVEMOTION.DFRELDISTANCE.value = 2.0;
  block.FRELATIVEMOTION.BFRELENABLE.value = 1;
  G(G_BFIXEDRELEXECUTE) = 1;
  scan();
  EXPECT_EQ(block.FRELATIVEMOTION.BFRELENABLE.value, 0);
  EXPECT_EQ(G(G_BFIXEDRELEXECUTE), 1);
  EXPECT_EQ(G(G_FRELATIVE).DISTANCE.value, 2.0);
  EXPECT_EQ(G(G_FRELATIVE).VELOCITY.value, 5.0);
}

TEST_F(Focus, RelativeMoveResumesTowardsTheSameTargetAfterAPause) {
  G(G_NFAXISCONTROLTYPE) = 2;
  // The target is fixed at the start: 1.0 + 4.0 = 5.0. The distance left is worked out when the
  // move starts again, not at the pause: 5.0 - 2.5 = 2.5. Taken at the pause position 2.0 it would
  // be 3.0, and the move would end at 5.5.
  axis().NCTOPLC.ACTPOS = 1.0;
  SETL(G_DFIXEDRELPOS, 4.0);
  G(G_BFIXEDRELEXECUTE) = 1;
  scan();
  EXPECT_EQ(G(G_BFIXEDRELEXECUTE), 0);
  EXPECT_EQ(G(G_FRELATIVE).DISTANCE.value, 4.0);
  axis().NCTOPLC.ACTPOS = 2.0;
  one_scan(G(G_BPLCPAUSEBUFFER));
  scan();
  EXPECT_EQ(G(G_FRELATIVE).EXECUTE.value, 0);
  EXPECT_EQ(G(G_FPAUSE).EXECUTE.value, 1);
  G(G_FPAUSE).DONE.value = 1;
  scan(3);
  EXPECT_EQ(block.FRELATIVEMOTION.NFRELSWITCH.value, 10) << "a stopped move waits for the start";
  axis().NCTOPLC.ACTPOS = 2.5;
  one_scan(G(G_BPLCSTARTBUFFER));
  G(G_FPAUSE).DONE.value = 0;
  scan();
  EXPECT_EQ(G(G_FRELATIVE).EXECUTE.value, 1);
  EXPECT_EQ(G(G_FRELATIVE).DISTANCE.value, 2.5);
  G(G_FRELATIVE).DONE.value = 1;
  scan();
  EXPECT_EQ(G(G_BFIXEDRELDONE), 1);
}

// ---- against the kernel core ----

// The container with its executor against the kernel core: the focus axis is NC axis 0, powered,
// homed, a servo axis.
struct FocusKernel : Focus {
  KernelScan k{1};
  FocusKernel() {
    NA_g_FAxis = 0;
    // Run again for the new axis number. This also switches the executor back on, since here
    // nothing clears FACTMOTION.EN afterwards.
    FB_FAXISLISTEN_init__(owned.get(), 0);
    servo_homed();
    SETL(G_BFAXISVEL, 20.0);
    SETL(G_DRELVELOCITY, 20.0);
  }
  // The PLC scan comes first, so the kernel step sees its commands in the same cycle, while the
  // kernel's status reaches the PLC in the next one.
  void cycle(int n = 1) {
    for (int i = 0; i < n; ++i) {
      scan();
      k.step();
    }
  }
  bool power_up() {
    G(G_BFPOWERENABLE) = 1;
    return CycleUntilPowered(*this, G(G_FPOWER), axis().NCTOPLC);
  }
};

// A stop of the focus axis that the kernel refuses, in each move that a pause stops: the pause's stop
// shows the refusal at every scan and is posted again; the move waits in its pause step until the
// axis stands, then goes on as after a finished stop.
using FocusStopCase = StopSequence<FocusKernel>;
// The pause is seen by one scan only, but the start flag is left at 1 on return, so a move that
// waits for the start can go on as soon as its stop has finished.
void pause_then_start(FocusKernel& f) {
  G(G_BPLCPAUSEBUFFER) = 1;
  f.cycle();
  G(G_BPLCPAUSEBUFFER) = 0;
  G(G_BPLCSTARTBUFFER) = 1;
}
// Each case gives its name, how the move is started, how it is stopped, how its waiting step is
// recognised and where it goes afterwards. The focus move waits in step 20 and ends in 0, as it is
// dropped; the relative move waits in step 10 and goes to 1, as the held start resumes it.
const FocusStopCase kFocusStopCases[] = {
    {"a focus move paused",
     [](FocusKernel& f) {
       // The distance is far longer than these cycles can cover, so the pause meets a running
       // move.
       f.request(300.0);
       f.cycle(100);
     },
     pause_then_start, [](FocusKernel& f) { return f.block.FABSOLUTEMOTION.NABSOLUTESWITCH.value == 20; },
     [](FocusKernel& f) { return f.block.FABSOLUTEMOTION.NABSOLUTESWITCH.value == 0; }},
    {"a relative move paused, the start held",
     [](FocusKernel& f) {
       SETL(G_DFIXEDRELPOS, 300.0);
       G(G_BFIXEDRELEXECUTE) = 1;
       f.cycle(50);
     },
     pause_then_start, [](FocusKernel& f) { return f.block.FRELATIVEMOTION.NFRELSWITCH.value == 10; },
     [](FocusKernel& f) { return f.block.FRELATIVEMOTION.NFRELSWITCH.value == 1; }},
};

struct FocusRefusedStop : FocusKernel, ::testing::WithParamInterface<std::tuple<StopRefusalCase, FocusStopCase>> {};

TEST_P(FocusRefusedStop, IsShownPostedAgainAndWaitedOn) {
  ASSERT_TRUE(power_up());
  PlayRefusedStop(*this, k, 0, GetParam(), G(G_FPAUSE));
  EXPECT_EQ(G(G_BFOCUSDONE), 0);
}

INSTANTIATE_REFUSED_STOP_TESTS(Moves, FocusRefusedStop, kFocusStopCases);

// A paused relative move that a program stop, a reset or an emergency stop ends resumes nothing at
// the next start and is not answered done.
TEST_F(FocusKernel, APausedRelativeMoveEndsForGood) {
  BOOL* ends[] = {__GET_GLOBAL_G_BPLCSTOPBUFFER(), __GET_GLOBAL_G_BPLCRESETBUFFER(),
                  __GET_GLOBAL_G_BCONTROLPANELEMERGENCYSTOP()};
  ASSERT_TRUE(power_up());
  for (BOOL* end : ends) {
    SETL(G_DFIXEDRELPOS, 5.0);
    G(G_BFIXEDRELEXECUTE) = 1;
    cycle(100);
    ASSERT_NE(k.status(0).dState[NTP_SetVelo], 0.0);
    one_scan(G(G_BPLCPAUSEBUFFER));
    // Waits for the pause step and for the stop's done, so that the ending signal meets a move
    // already at rest. The bound keeps a stop that never finishes from hanging the test.
    for (int i = 0; i < 3000 && !(block.FRELATIVEMOTION.NFRELSWITCH.value == 10 && G(G_FPAUSE).DONE.value); ++i) cycle();
    ASSERT_EQ(block.FRELATIVEMOTION.NFRELSWITCH.value, 10);
    *end = 1;
    cycle(20);
    *end = 0;
    cycle(500);
    // Read only after the 500 cycles without a command, as the position that must not change after
    // the start.
    const double at = k.set_pos(0);
    G(G_BPLCSTARTBUFFER) = 1;
    cycle();
    G(G_BPLCSTARTBUFFER) = 0;
    for (int i = 0; i < 1000; ++i) {
      cycle();
      // Checked in every cycle, so a short movement that ends where it began is caught too.
      ASSERT_EQ(k.status(0).dState[NTP_SetVelo], 0.0) << i;
    }
    EXPECT_EQ(k.set_pos(0), at);
    EXPECT_EQ(G(G_BFIXEDRELDONE), 0);
    EXPECT_EQ(block.FRELATIVEMOTION.NFRELSWITCH.value, 0);
  }
}

// ---- focus shift ----

TEST_F(Focus, FocusShiftIsNegativeByDefaultAndZeroWhenDisabled) {
  G(G_NFAXISCONTROLTYPE) = 1;
  G(G_FFOCUSSHIFTENABLE) = 1;
  G(G_NOUPWMDUTY) = 100;
  G(G_NPOWER) = 1000;
  G(G_NMAXPOWER) = 1000;
  SETL(G_NPWMDUTY, 100.0);
  SETL(G_FSHIFTAMPADJUSTHMI, 1.0);
  SETL(G_FSHIFTTIMEADJUSTHMI, 300.0);
  // Gives the shift about 20 s of timer time to develop. Only its sign is checked, not its amount.
  scan(20000);
  const double shift = GL(G_FFOCUSSHIFTVALUE);
  EXPECT_LT(shift, 0.0);
  EXPECT_EQ(block.FBFOCUSSHIFT.FOCUSSHIFTLASERENABLE.value, 1);
  block.FBFOCUSSHIFT.FOCUSSHIFTDIRECTION.value = 1;
  scan();
  EXPECT_GT(GL(G_FFOCUSSHIFTVALUE), 0.0);
  // Disabling takes the shift to zero within one scan, with no ramp.
  G(G_FFOCUSSHIFTENABLE) = 0;
  scan();
  EXPECT_EQ(GL(G_FFOCUSSHIFTVALUE), 0.0);
}

}  // namespace
