// Axis administration and status blocks against a stand-in of the NC memory segment whose answers
// the test writes: power record, override, reset and preset, the reset sequence, jogging, and the
// live status reads.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plc/interface/MC_Jog.h"
#include "plc/interface/MC_Power.h"
#include "plc/interface/MC_Reset.h"
#include "plc/interface/MC_Status.h"
#include "plc/interface/tests/motion/motion_support.h"

namespace {

// Status, Valid, Error, ErrorID of MC_Power, in the Out record as {Done = Status, Active = Valid}.
Out Power(AXIS_REF& axis, bool enable, bool pos = true, bool neg = true) {
  // A new record for each call, so no output of an earlier call can pass for one of this call.
  Out o;
  MC_Power(&axis, enable, pos, neg, &o.Done, &o.Active, &o.Error, &o.ErrorID);
  return o;
}
// Expected counterpart of Power: Valid travels in the Active place, while Busy and CommandAborted
// stay false because MC_Power has no such outputs.
Out power(IEC_BOOL status, IEC_BOOL valid, IEC_BOOL error, uint16_t id) {
  return out(status, false, valid, false, error, id);
}

// The test plays the kernel by writing Status, Error and ErrorID into the power record, and checks
// that one call both stores the request and shows the answer.
TEST(Power, WritesTheRequestAtEveryCallAndShowsTheKernelsAnswer) {
  NcStandIn nc;
  nc.set_state(3, MC_Axis_Disabled);
  nc.axis(3).NcToPlc.dState[NTP_ActPos] = 42.0;
  AXIS_REF axis{};
  // An axis other than 0 proves that the slot is chosen by NCADDR.
  axis.NCADDR = 3;
  // Refers to the record in the segment itself, so it shows what the block writes and feeds what
  // the block reads.
  ManagePower_ctrl& pw = nc.axis(3).Special[SpecialCmd_Power].Power;
  EXPECT_EQ(Power(axis, true, true, false), power(false, true, false, 0));
  EXPECT_EQ(pw.Enable, 1);
  EXPECT_EQ(pw.EnablePositive, 1);
  EXPECT_EQ(pw.EnableNegative, 0);
  EXPECT_EQ(axis.NCTOPLC.ACTPOS, 42.0);  // the mirror is refreshed
  EXPECT_EQ(axis.NCTOPLC.AXISSTATE, MC_Axis_Disabled);

  // The answer needs no second call: a Status written now is out in the very next one.
  pw.Status = 1;
  EXPECT_EQ(Power(axis, true), power(true, true, false, 0));
  pw.Status = 0;
  pw.Error = 1;
  // The record's code is wider than the 16-bit output. Only the low word gets through, so 0x10000
  // plus the code comes out as the code alone.
  pw.ErrorID = 0x10000 + MC_ERROR_OPERA_IN_ERROR;
  pw.Enable = 0;  // the kernel drops the request of a faulty drive; the block asks again
  EXPECT_EQ(Power(axis, true), power(false, true, true, MC_ERROR_OPERA_IN_ERROR));
  EXPECT_EQ(pw.Enable, 1);

  // Enable FALSE is written as well, and shows nothing of the record.
  EXPECT_EQ(Power(axis, false, false, false), power(false, false, false, 0));
  // The OR is 0 only if all three request bits were withdrawn.
  EXPECT_EQ(pw.Enable | pw.EnablePositive | pw.EnableNegative, 0);
}

TEST(Power, UnconfiguredSlotIsAConfigurationError) {
  NcStandIn nc;  // every slot reads MC_Axis_Undefined
  AXIS_REF axis{};
  // NC_NO_AXIS still addresses a slot of the segment, so the block can read a state there and
  // write its request.
  axis.NCADDR = NC_NO_AXIS;  // a reference nobody assigned
  EXPECT_EQ(Power(axis, true), power(false, false, true, MC_ERROR_AXIS_CONFIG_ERROR));
  // The request is written even though the call reports an error; the undefined state affects only
  // the outputs.
  EXPECT_EQ(nc.axis(NC_NO_AXIS).Special[SpecialCmd_Power].Power.Enable, 1);
  // The configuration error is shown only while Enable is TRUE.
  EXPECT_EQ(Power(axis, false), power(false, false, false, 0));
}

TEST(SetOverride, AcceptsFactorsFromZeroToOneAndKeepsTheLastAccepted) {
  // The range is closed at both ends: 0.0 and 1.0 pass, while 1.0000001 and -1e-12 lie just
  // outside. NaN is listed because it compares false with everything, so a test for "below 0 or
  // above 1" alone would let it through.
  struct Case {
    double factor;
    bool accepted;
  } cases[] = {
      {1.0, true},
      {0.0, true},
      {0.35, true},
      {1.0000001, false},
      {-1e-12, false},
      {std::numeric_limits<double>::quiet_NaN(), false},
      {std::numeric_limits<double>::infinity(), false},
      {-std::numeric_limits<double>::infinity(), false},
  };
  for (const Case& c : cases) {
    NcStandIn nc;
    AXIS_REF axis{};
    double& ovr = nc.axis(0).PlcToNc.dPlcSet[PTN_Override];
    // Segment and axis reference both start at 0.8, a value no case uses, so a refused call that
    // wrote either of them would show.
    ovr = 0.8;
    axis.PLCTONC.VELFACTOR = 0.8;
    Out o;
    MC_SetOverride(&axis, true, c.factor, 5.0, 5.0, &o.Done, &o.Busy, &o.Error, &o.ErrorID);
    if (c.accepted) {
      EXPECT_EQ(o, out(true, true, false, false, false, 0)) << c.factor;
      EXPECT_EQ(ovr, c.factor);
      EXPECT_EQ(axis.PLCTONC.VELFACTOR, c.factor);
    } else {
      // Busy stays TRUE on a refusal; it follows Enable and not the outcome.
      EXPECT_EQ(o, out(false, true, false, false, true, MC_ERROR_PARAMETER_NOT_CORRECT)) << c.factor;
      EXPECT_EQ(ovr, 0.8) << c.factor;
      EXPECT_EQ(axis.PLCTONC.VELFACTOR, 0.8) << c.factor;
    }
    // Dropping Enable clears the outputs and keeps the override.
    MC_SetOverride(&axis, false, 1.0, 0.0, 0.0, &o.Done, &o.Busy, &o.Error, &o.ErrorID);
    EXPECT_EQ(o, out(false, false, false, false, false, 0));
    // The call above passed a valid 1.0 with Enable FALSE. Finding the earlier value, such as
    // 0.35, proves that the factor is not taken over then.
    EXPECT_EQ(ovr, c.accepted ? c.factor : 0.8);
  }
}

// ---- reset and preset ----------------------------------------------------------------------------

TEST(Reset, AdmittedInEveryStateButCoupledGantryResettingAndInterpolating) {
  // The first four states refuse both blocks, the next three refuse only the preset, and the last
  // three admit both.
  struct Case {
    int32_t state;
    uint16_t reset, preset;  // refusal codes of MC_Reset and MC_SetPosition, 0 when posted
  } cases[] = {
      {MC_Axis_SynchronizedMotion, MC_ERROR_AXIS_IS_COUPLING, MC_ERROR_AXIS_IS_COUPLING},
      {MC_Axis_GantrySlave, MC_ERROR_AXIS_TYPE_IS_GANTRYSLAVE, MC_ERROR_AXIS_TYPE_IS_GANTRYSLAVE},
      {MC_Axis_Reset, MC_ERROR_AXIS_IS_RESET, MC_ERROR_AXIS_IS_RESET},
      {MC_Axis_Interpolation, MC_ERROR_AXIS_IS_INTERPOLATING, MC_ERROR_AXIS_IS_INTERPOLATING},
      {MC_Axis_ErrorStop, 0, MC_ERROR_AXIS_IS_ERRORSTOP},
      {MC_Axis_Homing, 0, MC_ERROR_AXIS_IS_HOMING},
      {MC_Axis_DiscreteMotion, 0, MC_ERROR_AXIS_IS_DISCRETEMOTION},
      {MC_Axis_Disabled, 0, 0},
      {MC_Axis_StandStill, 0, 0},
      {MC_Axis_EncoderAxis, 0, 0},
  };
  for (const Case& c : cases) {
    NcStandIn nc;
    nc.set_state(0, c.state);
    // Each block has its own instance data, so both see a rising edge in the same scan.
    Block reset, preset;
    MC_Reset(&reset.axis, true, &reset.fs, &reset.out.Done, &reset.out.Busy, &reset.out.Error, &reset.out.ErrorID);
    MC_SetPosition(&preset.axis, true, &preset.fs, -12.5, true, &preset.out.Done, &preset.out.Busy, &preset.out.Error,
                   &preset.out.ErrorID);
    // A call that posts its command shows no output yet, not even Busy; only a refusal is visible
    // at once.
    EXPECT_EQ(reset.out, out(false, false, false, false, c.reset != 0, c.reset)) << c.state;
    EXPECT_EQ(preset.out, out(false, false, false, false, c.preset != 0, c.preset)) << c.state;
    // The comparisons add up as 0 or 1 each: standstill gives 1 + 1 = 2 entries, homing 1 + 0 = 1,
    // and synchronized motion 0.
    EXPECT_EQ(nc_ring::count(nc.axis(0).CmdQueue), (c.reset == 0) + (c.preset == 0)) << c.state;
    if (c.reset == 0) {
      EXPECT_EQ(nc.cmd(0, 0).Type, AxisCmd_Reset);
    }
    if (c.preset == 0) {
      // Index 1 holds for every such row, because each state that admits the preset also admits
      // the reset, which was posted first as entry 0.
      const Axis_Cmd_t& e = nc.cmd(0, 1);
      EXPECT_EQ(e.Type, AxisCmd_SetPosition);
      EXPECT_EQ(e.CmdData.SetPosition.Position, -12.5);
      EXPECT_EQ(e.CmdData.SetPosition.Mode, 1);
    }
  }
}

// The reset has no CommandAborted: the kernel's 51 is an error like any other.
TEST(Reset, AbortIsAnError) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_StandStill);
  Block b;
  auto call = [&](bool execute) {
    MC_Reset(&b.axis, execute, &b.fs, &b.out.Done, &b.out.Busy, &b.out.Error, &b.out.ErrorID);
  };
  call(true);
  // The first call only posts; the second finds the entry unfinished and raises Busy.
  call(true);
  EXPECT_EQ(b.out, out(false, true, false, false, false, 0));
  // Ends the entry as the kernel would, so that the next call picks up the result.
  nc_ring::finish_error(nc.cmd(0, 0), MC_ERROR_COMMANDABORT);
  call(true);
  EXPECT_EQ(b.out, out(false, false, false, false, true, MC_ERROR_COMMANDABORT));
  call(false);
  EXPECT_EQ(b.out, out(false, false, false, false, false, 0));
}

// Holds one MC_Reset2 instance. Deceleration and jerk have different values, so the follow-out
// entry would reveal a swap of the two.
struct Reset2 {
  Block b;
  double dcc = 640.0, jerk = 3e4;
  void call(bool execute) {
    MC_Reset2(&b.axis, execute, &b.fs, dcc, jerk, &b.out.Done, &b.out.Busy, &b.out.Error, &b.out.ErrorID);
  }
  // Every inner state byte idle again.
  bool inner_idle() const {
    // The state bytes alone are not enough: the three last flags must be down as well, so that the
    // next run starts exactly like that of a new block.
    return b.fs.iStopState == 0 && b.fs.iFollowOutState == 0 && b.fs.iResetState == 0 && !b.fs.lastStop &&
           !b.fs.lastFollowOut && !b.fs.lastReset;
  }
};

// Walks through the whole sequence: state 1 leaves following, state 3 resets, and state 4 holds
// the result until Execute falls.
TEST(Reset2, FollowingAxisLeavesFollowingThenResets) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_Following);
  Reset2 r;
  r.call(true);
  EXPECT_EQ(r.b.fs.iResetDccState, 1);
  EXPECT_EQ(r.b.axis.NCTOPLC.AXISSTATE, MC_Axis_Following);  // read at every call
  // The follow-out goes into the buffer queue and the later reset into the command queue, so each
  // is looked up in its own ring.
  const Axis_Buf_t& out_entry = nc.buf(0, 0);
  EXPECT_EQ(out_entry.Type, AxisCmd_FollowOut);
  EXPECT_EQ(out_entry.BufferMode, MC_Aborting);
  EXPECT_EQ(out_entry.BufData.MoveFollowOut.Dcc, 640.0);
  EXPECT_EQ(out_entry.BufData.MoveFollowOut.Jerk, 3e4);
  r.call(false);  // the sequence runs whatever Execute does
  EXPECT_EQ(r.b.out.Busy, 1);
  // Execute is TRUE again before the end, which lets Done appear later on.
  r.call(true);
  // A failed follow-out is closed and not reported; the reset follows.
  nc_ring::finish_error(nc.buf(0, 0), MC_ERROR_FOLLOW_TIME_OUT);
  // The state must change as well, as the kernel would do it; MC_Axis_ErrorStop is one from which
  // a reset is admitted.
  nc.set_state(0, MC_Axis_ErrorStop);
  r.call(true);
  // Busy drops for the one call that changes from the follow-out to the reset, so a falling Busy
  // does not mark the end of the sequence.
  EXPECT_EQ(r.b.out, out(false, false, false, false, false, 0));
  EXPECT_EQ(r.b.fs.iResetDccState, 3);
  // The change of step posts nothing itself; the reset is entered by the next call.
  EXPECT_TRUE(nc_ring::empty(nc.axis(0).CmdQueue));
  r.call(true);
  ASSERT_EQ(nc_ring::count(nc.axis(0).CmdQueue), 1);
  EXPECT_EQ(nc.cmd(0, 0).Type, AxisCmd_Reset);
  r.call(true);
  EXPECT_EQ(r.b.out, out(false, true, false, false, false, 0));
  nc_ring::finish_done(nc.cmd(0, 0));
  r.call(true);
  EXPECT_EQ(r.b.out, out(false, false, false, false, false, 0));  // the call that sees the end
  // State 4 is reached in this call, but its result is shown from the next one on.
  EXPECT_EQ(r.b.fs.iResetDccState, 4);
  EXPECT_TRUE(r.inner_idle());
  r.call(true);
  EXPECT_EQ(r.b.out, out(true, false, false, false, false, 0));
  // Only the fall of Execute takes the block from state 4 back to 0 and clears Done.
  r.call(false);
  EXPECT_EQ(r.b.out, out(false, false, false, false, false, 0));
  EXPECT_EQ(r.b.fs.iResetDccState, 0);
}

// None of these axes is following, and none gets a stop: the queue stays empty, and the refusal
// comes from the inner reset.
TEST(Reset2, RefusedOnlyByTheResetsAdmission) {
  struct Case {
    int32_t state;
    uint16_t code;
  } cases[] = {
      {MC_Axis_SynchronizedMotion, MC_ERROR_AXIS_IS_COUPLING},
      {MC_Axis_GantrySlave, MC_ERROR_AXIS_TYPE_IS_GANTRYSLAVE},
      {MC_Axis_Interpolation, MC_ERROR_AXIS_IS_INTERPOLATING},
  };
  for (const Case& c : cases) {
    NcStandIn nc;
    nc.set_state(0, c.state);
    Reset2 r;
    r.call(true);
    // The first call only starts the sequence; the reset is tried, and refused, in the second.
    r.call(true);
    EXPECT_EQ(r.b.out, out(false, false, false, false, true, c.code)) << c.state;
    // A refused reset returns to 0 at once although Execute is still TRUE, whereas one that was
    // posted and then failed waits in state 4.
    EXPECT_EQ(r.b.fs.iResetDccState, 0);
    EXPECT_TRUE(nc_ring::empty(nc.axis(0).CmdQueue));
    r.call(false);
    EXPECT_EQ(r.b.out, out(false, false, false, false, false, 0));
  }
}

// A reset whose Execute fell before its end shows nothing of it; a failed reset shows its code.
TEST(Reset2, OutcomeOfTheResetItself) {
  // Both runs are the same except for Execute after the first call, which is either held or
  // dropped.
  for (bool held : {true, false}) {
    NcStandIn nc;
    nc.set_state(0, MC_Axis_StandStill);
    Reset2 r;
    r.call(true);
    EXPECT_TRUE(nc_ring::empty(nc.axis(0).CmdQueue));  // posted one call after the edge
    // This call posts the reset even with Execute FALSE, as the sequence was started by the edge
    // before it.
    r.call(held);
    r.call(held);
    nc_ring::finish_error(nc.cmd(0, 0), MC_ERROR_OPERA_IN_ERROR);
    // The call that meets the failure shows nothing in either run.
    r.call(held);
    EXPECT_EQ(r.b.out, out(false, false, false, false, false, 0));
    // With Execute held the code appears now; with Execute dropped the block is idle again and the
    // failure goes unreported.
    r.call(held);
    EXPECT_EQ(r.b.out, held ? out(false, false, false, false, true, MC_ERROR_OPERA_IN_ERROR)
                            : out(false, false, false, false, false, 0));
    EXPECT_EQ(r.b.fs.iResetDccState, held ? 4 : 0);
    // The inner blocks are idle in both runs, even while the outer state still holds the error.
    EXPECT_TRUE(r.inner_idle());
  }
}

// ---- jog ----------------------------------------------------------------------------------------

struct Jog {
  Block b;
  int32_t mode = MC_Jogmode_Continous;
  // The position is a positive distance; the direction comes from the pressed input.
  double position = 5.0, velocity = 30.0;
  void call(bool fwd, bool bwd) {
    // The fixed 200, 450 and 1e4 are acceleration, deceleration and jerk. The tests find them
    // again in the posted move or in the stop.
    MC_Jog(&b.axis, fwd, bwd, &b.fs, mode, position, velocity, 200.0, 450.0, 1e4, &b.out.Done, &b.out.Busy,
           &b.out.Active, &b.out.CommandAborted, &b.out.Error, &b.out.ErrorID);
  }
};

// An endless move carries its direction in the command code and passes the position through
// unchanged. An inching move has one code for both directions and carries the direction in the
// sign of its distance.
TEST(Jog, EachModePostsItsMoveInThePressedDirection) {
  struct Case {
    int32_t mode;
    bool forward;
    int32_t code;
    double pos;
    // State 1 is a jog that runs while pressed, and state 3 one that runs a distance.
    uint8_t state;
  } cases[] = {
      {MC_Jogmode_Standard_Slow, true, AxisCmd_Endless_Plus_SlowManual, 5.0, 1},
      {MC_Jogmode_Standard_Slow, false, AxisCmd_Endless_Minus_SlowManual, 5.0, 1},
      {MC_Jogmode_Standard_Fast, true, AxisCmd_Endless_Plus_FastManual, 5.0, 1},
      {MC_Jogmode_Standard_Fast, false, AxisCmd_Endless_Minus_FastManual, 5.0, 1},
      {MC_Jogmode_Continous, true, AxisCmd_Endless_Plus, 5.0, 1},
      {MC_Jogmode_Continous, false, AxisCmd_Endless_Minus, 5.0, 1},
      {MC_Jogmode_Inching, true, AxisCmd_Relative, 5.0, 3},
      {MC_Jogmode_Inching, false, AxisCmd_Relative, -5.0, 3},
      {MC_Jogmode_Inching_Slow, false, AxisCmd_Relative_SlowManual, -5.0, 3},
      {MC_Jogmode_Inching_Fast, true, AxisCmd_Relative_FastManual, 5.0, 3},
  };
  for (const Case& c : cases) {
    NcStandIn nc;
    nc.set_state(0, MC_Axis_StandStill);
    Jog j;
    j.mode = c.mode;
    // Exactly one of the two inputs is TRUE in each case.
    j.call(c.forward, !c.forward);
    EXPECT_EQ(j.b.out, out(false, false, false, false, false, 0)) << c.mode << c.forward;
    EXPECT_EQ(j.b.fs.iJogState, c.state);
    const Axis_Buf_t& e = nc.buf(0, 0);
    EXPECT_EQ(e.Type, c.code) << c.mode << c.forward;
    EXPECT_EQ(e.BufData.MovePTP.pos, c.pos);
    // The velocity stays positive in both directions.
    EXPECT_EQ(e.BufData.MovePTP.vel, 30.0);
    EXPECT_EQ(e.BufData.MovePTP.acc, 200.0);
    EXPECT_EQ(e.BufData.MovePTP.dcc, 450.0);
    EXPECT_EQ(e.BufData.MovePTP.endvel, 0.0);
    EXPECT_EQ(e.BufData.MovePTP.dir, 0);
    EXPECT_EQ(e.BufferMode, MC_Aborting);
  }
}

TEST(Jog, ContinuousJogEndsWithAStopOnRelease) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_StandStill);
  Jog j;
  j.call(true, false);
  // A reference to the queued entry, so that later changes by the block and by the test are seen
  // in the same place.
  Axis_Buf_t& e = nc.buf(0, 0);
  nc_ring::mark_active(e);
  // Changed while the jog is active: the block writes the new velocity into the running entry and
  // posts no second move.
  j.velocity = 45.0;
  j.call(true, false);
  EXPECT_EQ(j.b.out, out(false, true, true, false, false, 0));
  EXPECT_EQ(e.BufData.MovePTP.vel, 45.0);  // follows Velocity
  j.call(true, true);                      // the other input is no new jog
  j.call(true, false);                     // ... and releasing it ends this one
  EXPECT_EQ(j.b.fs.iJogState, 2);
  // The stop is a command of its own in the command queue; the move stays in the buffer queue and
  // is ended there by the kernel.
  ASSERT_EQ(nc_ring::count(nc.axis(0).CmdQueue), 1);
  const Axis_Cmd_t& stop = nc.cmd(0, 0);
  EXPECT_EQ(stop.Type, AxisCmd_Stop);
  // The stop takes over the jog's deceleration and jerk, not separate values.
  EXPECT_EQ(stop.CmdData.MoveStop.Dcc, 450.0f);
  EXPECT_EQ(stop.CmdData.MoveStop.Jerk, 1e4f);
  EXPECT_EQ(nc_ring::count(nc.axis(0).BufQueue), 1);
  j.call(false, false);
  // Active is gone while the stop runs, and Busy remains until it has ended.
  EXPECT_EQ(j.b.out, out(false, true, false, false, false, 0));
  nc_ring::finish_error(e, MC_ERROR_COMMANDABORT);  // the stop aborts the jog's move
  nc_ring::finish_done(nc.cmd(0, 0));
  j.call(false, false);
  // The abort was caused by the jog's own stop, so it is not passed on as CommandAborted.
  EXPECT_EQ(j.b.out, out(false, false, false, false, false, 0));
  EXPECT_EQ(j.b.fs.iJogState, 0);
  EXPECT_EQ(j.b.fs.iStopState | j.b.fs.iMoveState, 0);
  // Still one entry: the further calls with both inputs FALSE did not post another stop.
  EXPECT_EQ(nc_ring::count(nc.axis(0).CmdQueue), 1);
}

// Unlike the continuous jog, release posts no stop here. It matters only after the end, where it
// takes the block back to idle.
TEST(Jog, InchingRunsToItsEndWhateverTheInputsDo) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_StandStill);
  Jog j;
  j.mode = MC_Jogmode_Inching;
  j.call(false, true);
  EXPECT_EQ(nc.buf(0, 0).BufData.MovePTP.pos, -5.0);
  j.call(false, false);  // released before the end
  EXPECT_EQ(j.b.out, out(false, true, false, false, false, 0));
  j.call(false, true);  // pressed again: no new jog
  nc_ring::finish_done(nc.buf(0, 0));
  // The input is pressed at the end, so Done stays visible and the block keeps state 3 until
  // release.
  j.call(false, true);
  EXPECT_EQ(j.b.out, out(true, false, false, false, false, 0));
  EXPECT_EQ(j.b.fs.iJogState, 3);
  j.call(false, false);
  EXPECT_EQ(j.b.out, out(false, false, false, false, false, 0));
  EXPECT_EQ(j.b.fs.iJogState, 0);
  // One entry in total proves that the second press, made while the move was running, posted
  // nothing.
  EXPECT_EQ(nc_ring::count(nc.axis(0).BufQueue), 1);
  EXPECT_TRUE(nc_ring::empty(nc.axis(0).CmdQueue));
}

TEST(Jog, RefusedJogReturnsToIdleOnReleaseWithoutAStop) {
  struct Case {
    const char* name;
    int32_t state;
    bool queued;  // a buffered move waits
    int32_t mode;
    // The two expected records differ only for the queued move, where Busy is TRUE together with
    // Error in the pressing call and FALSE afterwards.
    Out pressed;  // outputs of the pressing call
    Out held;     // and while the input stays
  } cases[] = {
      {"move queued", MC_Axis_DiscreteMotion, true, MC_Jogmode_Continous,
       out(false, true, false, false, true, MC_ERROR_BUFFERMODE_MOVING),
       out(false, false, false, false, true, MC_ERROR_BUFFERMODE_MOVING)},
      {"homing", MC_Axis_Homing, false, MC_Jogmode_Continous,
       out(false, false, false, false, true, MC_ERROR_AXIS_IS_HOMING),
       out(false, false, false, false, true, MC_ERROR_AXIS_IS_HOMING)},
      {"no such mode", MC_Axis_StandStill, false, 6,
       out(false, false, false, false, true, MC_ERROR_PARAMETER_NOT_CORRECT),
       out(false, false, false, false, true, MC_ERROR_PARAMETER_NOT_CORRECT)},
      {"negative mode", MC_Axis_StandStill, false, -1,
       out(false, false, false, false, true, MC_ERROR_PARAMETER_NOT_CORRECT),
       out(false, false, false, false, true, MC_ERROR_PARAMETER_NOT_CORRECT)},
  };
  for (const Case& c : cases) {
    NcStandIn nc;
    nc.set_state(0, c.state);
    // The waiting entry is what makes the jog fail with MC_ERROR_BUFFERMODE_MOVING; discrete
    // motion is not refused by itself in this table.
    if (c.queued) {
      Axis_Buf_t waiting{};
      waiting.Type = AxisCmd_Relative;
      nc_ring::post(nc.axis(0).BufQueue, waiting);
    }
    // Counted after the preparation, so the later comparison expects 1 for the queued case and 0
    // for the others.
    const int32_t queued = nc_ring::count(nc.axis(0).BufQueue);
    Jog j;
    j.mode = c.mode;
    j.call(true, false);
    EXPECT_EQ(j.b.out, c.pressed) << c.name;
    j.call(true, false);
    EXPECT_EQ(j.b.out, c.held) << c.name;
    // Release clears the error and the state in one call.
    j.call(false, false);
    EXPECT_EQ(j.b.out, out(false, false, false, false, false, 0)) << c.name;
    EXPECT_EQ(j.b.fs.iJogState, 0) << c.name;
    EXPECT_EQ(nc_ring::count(nc.axis(0).BufQueue), queued) << c.name;
    // A stop here would brake a motion that the refused jog never started.
    EXPECT_TRUE(nc_ring::empty(nc.axis(0).CmdQueue)) << c.name;
  }
}

// ---- status reads -------------------------------------------------------------------------------

struct StatusFlags {
  // The members survive between reads, which makes visible what a read with Enable FALSE leaves
  // untouched.
  IEC_BOOL valid = 0, busy = 0, error = 0;
  uint16_t id = 0;
  IEC_BOOL flags[8] = {};  // ErrorStop, Disabled, Stopping, Homing, StandStill, Discrete, Continous, Sync
  void read(AXIS_REF& axis, bool enable) {
    MC_ReadStatus(&axis, enable, &valid, &busy, &error, &id, &flags[0], &flags[1], &flags[2], &flags[3], &flags[4],
                  &flags[5], &flags[6], &flags[7]);
  }
  int raised() const {
    int n = 0;
    // Adds 1 for each flag that is not 0, whatever its value.
    for (IEC_BOOL f : flags) n += f != 0;
    return n;
  }
};

TEST(ReadStatus, ShowsTheLiveStateAndTheAxisError) {
  // Four states, among them following and interpolation, raise no flag at all, so all flags being
  // 0 is a regular answer.
  struct Case {
    int32_t state;
    int flag;  // index into StatusFlags::flags, -1 for none
  } cases[] = {
      {MC_Axis_ErrorStop, 0},       {MC_Axis_Disabled, 1},           {MC_Axis_Stopping, 2},
      {MC_Axis_Homing, 3},          {MC_Axis_StandStill, 4},         {MC_Axis_DiscreteMotion, 5},
      {MC_Axis_ContinousMotion, 6}, {MC_Axis_SynchronizedMotion, 7}, {MC_Axis_Undefined, -1},
      {MC_Axis_Following, -1},      {MC_Axis_Calibration, -1},       {MC_Axis_Interpolation, -1},
  };
  for (const Case& c : cases) {
    NcStandIn nc;
    nc.set_state(5, c.state);
    AXIS_REF axis{};
    axis.NCADDR = 5;
    StatusFlags s;
    s.read(axis, true);
    EXPECT_EQ(s.valid, 1);
    EXPECT_EQ(s.busy, 1);
    EXPECT_EQ(s.error, 0);
    // The count and the indexed check belong together: exactly one flag is up, and it is the right
    // one.
    EXPECT_EQ(s.raised(), c.flag < 0 ? 0 : 1) << c.state;
    if (c.flag >= 0) {
      EXPECT_EQ(s.flags[c.flag], 1) << c.state;
    }
    EXPECT_EQ(axis.NCTOPLC.AXISSTATE, 0);  // the mirror is not touched
  }

  NcStandIn nc;
  nc.set_state(0, MC_Axis_ErrorStop);
  // Error follows this code and not the state: the MC_Axis_ErrorStop case in the table, where the
  // test wrote no code, expects Error 0.
  nc.axis(0).NcToPlc.iState[NTP_ErrorCode] = MC_ERROR_SOFTLIMIT_MAXIMUM;
  AXIS_REF axis{};
  StatusFlags s;
  s.read(axis, true);
  EXPECT_EQ(s.error, 1);
  EXPECT_EQ(s.id, MC_ERROR_SOFTLIMIT_MAXIMUM);
  // Enable FALSE clears the block's outputs; the state flags keep their values.
  s.read(axis, false);
  EXPECT_EQ(s.valid | s.busy | s.error, 0);
  EXPECT_EQ(s.id, 0);
  EXPECT_EQ(s.flags[0], 1);
}

TEST(ReadValues, ReadTheLiveSlotWhileEnabled) {
  NcStandIn nc;
  MC_NcToPlc& st = nc.axis(1).NcToPlc;
  st.iState[NTP_ErrorCode] = MC_ERROR_FOLLOW_ERROR_TOO_LARGE;
  st.dState[NTP_ActPos] = -7.25;
  st.dState[NTP_ActVelo] = 19.5;
  AXIS_REF axis{};
  axis.NCADDR = 1;
  Out o;
  // The axis's error is a value that is read, separate from the block's own Error, which stays 0
  // while this one is set.
  uint16_t axis_error = 0;
  double position = 0.0, velocity = 0.0;
  MC_ReadAxisError(&axis, true, &o.Done, &o.Busy, &o.Error, &o.ErrorID, &axis_error);
  EXPECT_EQ(o, out(true, true, false, false, false, 0));
  EXPECT_EQ(axis_error, MC_ERROR_FOLLOW_ERROR_TOO_LARGE);
  MC_ReadActualPosition(&axis, true, &o.Done, &o.Busy, &o.Error, &o.ErrorID, &position);
  EXPECT_EQ(position, -7.25);
  MC_ReadActualVelocity(&axis, true, &o.Done, &o.Busy, &o.Error, &o.ErrorID, &velocity);
  EXPECT_EQ(o, out(true, true, false, false, false, 0));
  EXPECT_EQ(velocity, 19.5);

  st.dState[NTP_ActPos] = 3.0;  // live: the next call sees it
  MC_ReadActualPosition(&axis, true, &o.Done, &o.Busy, &o.Error, &o.ErrorID, &position);
  EXPECT_EQ(position, 3.0);

  MC_ReadAxisError(&axis, false, &o.Done, &o.Busy, &o.Error, &o.ErrorID, &axis_error);
  // A disabled read returns 0 for its value, where MC_ReadStatus leaves its state flags as they
  // were.
  EXPECT_EQ(o, out(false, false, false, false, false, 0));
  EXPECT_EQ(axis_error, 0);
  MC_ReadActualPosition(&axis, false, &o.Done, &o.Busy, &o.Error, &o.ErrorID, &position);
  MC_ReadActualVelocity(&axis, false, &o.Done, &o.Busy, &o.Error, &o.ErrorID, &velocity);
  EXPECT_EQ(o, out(false, false, false, false, false, 0));
  // 0.0 is thus also what a disabled read gives; only Valid tells it from an axis standing at 0.
  EXPECT_EQ(position, 0.0);
  EXPECT_EQ(velocity, 0.0);
}

TEST(AxisStatus, RefreshesTheMirror) {
  NcStandIn nc;
  nc.set_state(6, MC_Axis_Homing);
  nc.axis(6).NcToPlc.dState[NTP_ActHeight] = 1.25;
  AXIS_REF axis{};
  axis.NCADDR = 6;
  // The block has no outputs; its whole effect is the copy into NCTOPLC, which MC_ReadStatus
  // leaves alone.
  MC_AxisStatus(&axis);
  EXPECT_EQ(axis.NCTOPLC.AXISSTATE, MC_Axis_Homing);
  EXPECT_EQ(axis.NCTOPLC.ACTHEIGHT, 1.25);
}

TEST(GetVersion, PointsAtTheKernelsText) {
  NcStandIn nc;
  std::strcpy(nc.hal().Version, "motcore 9.9");
  char* text = nullptr;
  IEC_BOOL busy = 0;
  MC_GetVersion(true, &busy, &text);
  EXPECT_EQ(busy, 1);
  // Compares addresses, not characters: the block hands out a pointer into the segment, so the
  // text must not be used after the segment is gone.
  EXPECT_EQ(text, nc.hal().Version);
  MC_GetVersion(false, &busy, &text);
  EXPECT_EQ(busy, 0);
  EXPECT_EQ(text, nc.hal().Version);  // left as it was
}

}  // namespace
