// The interpolation channel cycle on real kernel cycles: channel commands and their refusals, the move ring,
// the path run with its velocity hand-off to Cartesian and SCARA axes, pause and override, and the status.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "nc/tests/nc_channel_fixture.h"

namespace {

constexpr double kT = 0.001;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Channel 0 in Auto, its axes handed over.
void Auto(ChannelCycle &f, int c = 0) {
  f.mode(ItpMode_Auto, c);
  ASSERT_EQ(f.error(c), 0);
  ASSERT_EQ(f.state(c), ItpState_StandStill);
}

// Resets the channel and steps until its axes have left their reset.
void Reset(ChannelCycle &f, int c = 0) {
  f.command(ItpCmd_Reset, 0, c);
  f.step();
  f.step_until([&] { return f.state(c) != ItpState_Reset; }, 100);
}

// Starts the channel and steps until its path has come to rest; the cycles taken.
int RunPath(ChannelCycle &f, int c = 0) {
  f.start(c);
  f.step();
  return f.step_until([&] { return f.state(c) != ItpState_Running; });
}

// ---- commands ---------------------------------------------------------------------------------------------

struct Refusal {
  std::string name;
  std::function<void(ChannelCycle &)> arrange;  // brings the channel into the mode and state of the case
  int type, mode;                               // the command
  int error;
  int mode_after;
};

TEST(ChannelCommands, RefusalsSetTheErrorAndStopTheChannelInTheSameCycle) {
  auto in_auto = [](ChannelCycle &f) { Auto(f); };
  auto running = [](ChannelCycle &f) {
    Auto(f);
    f.line(100, 0, 20);
    f.start();
    f.step(3);
    ASSERT_EQ(f.state(), ItpState_Running);
  };
  const std::vector<Refusal> cases = {
      {"Start in AxisCtrl", [](ChannelCycle &) {}, ItpCmd_Start, 0, MC_ERROR_ITP_CHAN_AXISCTRL_NO_START_PAUSE,
       ItpMode_AxisCtrl},
      {"Pause in AxisCtrl", [](ChannelCycle &) {}, ItpCmd_Pause, 0, MC_ERROR_ITP_CHAN_AXISCTRL_NO_START_PAUSE,
       ItpMode_AxisCtrl},
      {"Start in Manual", [](ChannelCycle &f) { f.mode(ItpMode_Manual); }, ItpCmd_Start, 0,
       MC_ERROR_ITP_CHAN_MANUAL_NO_START_PAUSE, ItpMode_Manual},
      {"Pause in Manual", [](ChannelCycle &f) { f.mode(ItpMode_Manual); }, ItpCmd_Pause, 0,
       MC_ERROR_ITP_CHAN_MANUAL_NO_START_PAUSE, ItpMode_Manual},
      {"Start with an unpowered axis",
       [&](ChannelCycle &f) {
         in_auto(f);
         f.pins(1).driveStatus = KernelFixture::kSwitchedOn;
         f.step(2);
         ASSERT_EQ(f.state(), ItpState_Disabled);
       },
       ItpCmd_Start, 0, MC_ERROR_ITP_AXIS_NOT_POWER, ItpMode_Auto},
      {"Start in ErrorStop",
       [&](ChannelCycle &f) {
         in_auto(f);
         f.command(ItpCmd_Mode, 9);
         f.step();
         ASSERT_EQ(f.state(), ItpState_ErrorStop);
       },
       ItpCmd_Start, 0, MC_ERROR_ITP_CHAN_IN_ERROR, ItpMode_Auto},
      {"Mode while running", running, ItpCmd_Mode, ItpMode_AxisCtrl, MC_ERROR_ITP_CHAN_IS_RUNNING, ItpMode_Auto},
      {"Mode while paused",
       [&](ChannelCycle &f) {
         running(f);
         f.command(ItpCmd_Pause);
         f.step();
         ASSERT_EQ(f.state(), ItpState_Pause);
       },
       ItpCmd_Mode, ItpMode_Manual, MC_ERROR_ITP_CHAN_IN_PAUSE, ItpMode_Auto},
      {"Mode while the path still brakes in ErrorStop",
       [&](ChannelCycle &f) {
         running(f);
         f.hal().Chan[0].Status.VelFactor = -1.0;
         f.step();
         f.hal().Chan[0].Status.VelFactor = 1.0;
         ASSERT_EQ(f.state(), ItpState_ErrorStop);
         ASSERT_TRUE(f.chan().stItpQueue.Active);
       },
       ItpCmd_Mode, ItpMode_AxisCtrl, MC_ERROR_ITP_CHAN_IS_RUNNING, ItpMode_Auto},
      {"any command while the axes reset",
       [&](ChannelCycle &f) {
         f.command(ItpCmd_Reset);
         f.step();
         ASSERT_EQ(f.state(), ItpState_Reset);
       },
       ItpCmd_Reset, 0, MC_ERROR_ITP_CHAN_IS_RESET, ItpMode_AxisCtrl},
      {"mode outside 1 to 3", [](ChannelCycle &) {}, ItpCmd_Mode, 0, MC_ERROR_PARAMETER_NOT_CORRECT,
       ItpMode_AxisCtrl},
      {"Auto with one axis", [](ChannelCycle &f) { f.channel(0, {0}); }, ItpCmd_Mode, ItpMode_Auto,
       MC_ERROR_ITP_AXISERROR, ItpMode_AxisCtrl},
      {"Manual with an axis named twice", [](ChannelCycle &f) { f.channel(0, {1, 1}); }, ItpCmd_Mode,
       ItpMode_Manual, MC_ERROR_ITP_AXISERROR, ItpMode_AxisCtrl},
      {"Auto with an axis that is not configured", [](ChannelCycle &f) { f.channel(0, {0, 7}); }, ItpCmd_Mode,
       ItpMode_Auto, MC_ERROR_ITP_AXISERROR, ItpMode_AxisCtrl},
      {"Auto with an encoder axis",
       [](ChannelCycle &f) { f.para(1).dData[AxisType] = AxisType_EncoderAxis; }, ItpCmd_Mode, ItpMode_Auto,
       MC_ERROR_ITP_AXISERROR, ItpMode_AxisCtrl},
      {"Auto with an unknown motion model", [](ChannelCycle &f) { f.channel(0, {0, 1}, 2); }, ItpCmd_Mode,
       ItpMode_Auto, MC_ERROR_ITP_AXISERROR, ItpMode_AxisCtrl},
      {"Auto with a SCARA arm of length 0", [](ChannelCycle &f) { f.channel(0, {0, 1}, 1, 10.0, 0.0); },
       ItpCmd_Mode, ItpMode_Auto, MC_ERROR_ITP_AXISERROR, ItpMode_AxisCtrl},
      {"Auto with a SCARA arm that is no number", [](ChannelCycle &f) { f.channel(0, {0, 1}, 1, kNaN, 10.0); },
       ItpCmd_Mode, ItpMode_Auto, MC_ERROR_ITP_AXISERROR, ItpMode_AxisCtrl},
      {"Auto with an axis on a move of its own",
       [](ChannelCycle &f) {
         f.post(0, AxisCmd_Absolute, 10.0);
         f.step(2);
       },
       ItpCmd_Mode, ItpMode_Auto, MC_ERROR_ITP_AXIS_BUSY_CANNOT_CHANGEMODE, ItpMode_AxisCtrl},
  };
  for (const Refusal &r : cases) {
    SCOPED_TRACE(r.name);
    ChannelCycle f;
    r.arrange(f);
    if (::testing::Test::HasFatalFailure()) return;
    f.command(r.type, r.mode);
    f.step();
    EXPECT_EQ(f.error(), r.error);
    EXPECT_EQ(f.state(), ItpState_ErrorStop);
    EXPECT_EQ(f.chan_pins(0).error, static_cast<uint32_t>(r.error));
    EXPECT_EQ(f.chan_pins(0).state, static_cast<uint32_t>(ItpState_ErrorStop));
    EXPECT_EQ(f.st().Mode, r.mode_after);
    EXPECT_EQ(f.priv(0).bItpMode, r.mode_after != ItpMode_AxisCtrl);
    EXPECT_EQ(f.hal().Chan[0].CmdQueue.RdIdx, f.hal().Chan[0].CmdQueue.WdIdx) << "taken off the ring";
  }
}

TEST(ChannelCommands, AnAxisHeldByAnotherChannelCannotBeTaken) {
  ChannelCycle f(2, 2);
  f.channel(1, {1, 0});
  Auto(f, 0);
  f.mode(ItpMode_Auto, 1);
  EXPECT_EQ(f.error(1), MC_ERROR_ITP_AXIS_BUSY_CANNOT_CHANGEMODE);
  EXPECT_EQ(f.st(1).Mode, ItpMode_AxisCtrl);
  EXPECT_EQ(f.st(0).Mode, ItpMode_Auto);
  EXPECT_TRUE(f.priv(0).bItpMode);
}

TEST(ChannelCommands, StartInManualStopsTheChannelAndResetBringsItBack) {
  ChannelCycle f;
  f.mode(ItpMode_Manual);
  EXPECT_EQ(f.state(), ItpState_StandStill);
  EXPECT_EQ(f.status(0).iState[NTP_AxisState], MC_Axis_Interpolation);
  f.start();
  f.step();
  EXPECT_EQ(f.error(), MC_ERROR_ITP_CHAN_MANUAL_NO_START_PAUSE);
  EXPECT_EQ(f.state(), ItpState_ErrorStop);

  f.command(ItpCmd_Reset);
  f.step();
  EXPECT_EQ(f.error(), 0);
  EXPECT_EQ(f.state(), ItpState_Reset);
  EXPECT_GE(f.step_until([&] { return f.state() != ItpState_Reset; }, 20), 1);
  EXPECT_EQ(f.state(), ItpState_StandStill);
  EXPECT_EQ(f.st().Mode, ItpMode_Manual) << "a reset keeps the mode";

  // With an axis unpowered the same way ends Disabled.
  f.start();
  f.step();
  ASSERT_EQ(f.state(), ItpState_ErrorStop);
  f.pins(0).driveStatus = KernelFixture::kSwitchedOn;
  Reset(f);
  EXPECT_EQ(f.state(), ItpState_Disabled);
  EXPECT_EQ(f.error(), 0);
}

TEST(ChannelCommands, ChannelShowsResetUntilEveryAxisHasLeftItsReset) {
  ChannelCycle f;
  Auto(f);
  f.command(ItpCmd_Reset);
  std::vector<int> states;
  for (int i = 0; i < 8; ++i) {
    f.step();
    const bool resetting = f.priv(0).iCurMode == Mode_Reset || f.priv(1).iCurMode == Mode_Reset;
    states.push_back(f.state());
    if (resetting) {
      EXPECT_EQ(f.state(), ItpState_Reset) << "cycle " << i;
    }
  }
  EXPECT_EQ(states.front(), ItpState_Reset);
  EXPECT_EQ(states.back(), ItpState_StandStill);
  EXPECT_TRUE(f.priv(0).bItpMode) << "the axes stay with the channel";
}

TEST(ChannelCommands, ResetInAxisCtrlCancelsWhatTheAxesRunOfTheirOwn) {
  ChannelCycle f;
  const int moving = f.post(0, AxisCmd_Absolute, 10.0);
  const int waiting = f.post(0, AxisCmd_Absolute, 20.0);
  f.step(5);
  ASSERT_EQ(f.status(0).iState[NTP_AxisState], MC_Axis_DiscreteMotion);

  // Taking the axes is refused while one runs its own move, and the move goes on.
  f.mode(ItpMode_Auto);
  EXPECT_EQ(f.error(), MC_ERROR_ITP_AXIS_BUSY_CANNOT_CHANGEMODE);
  EXPECT_EQ(f.st().Mode, ItpMode_AxisCtrl);
  EXPECT_EQ(f.status(0).iState[NTP_AxisState], MC_Axis_DiscreteMotion);

  Reset(f);
  EXPECT_EQ(f.state(), ItpState_StandStill);
  for (int slot : {moving, waiting}) {
    const Axis_Buf_t &e = f.entry(0, slot);
    EXPECT_FALSE(e.Done) << "slot " << slot;
    EXPECT_TRUE(e.Error) << "slot " << slot;
    EXPECT_EQ(e.ErrorID, MC_ERROR_COMMANDABORT) << "slot " << slot;
  }
  EXPECT_EQ(f.priv(0).stMove.iCmdIdx, -1);
  EXPECT_EQ(f.status(0).iState[NTP_AxisState], MC_Axis_StandStill);

  // The idle axes now go to the channel.
  f.mode(ItpMode_Auto);
  EXPECT_EQ(f.error(), 0);
  EXPECT_EQ(f.st().Mode, ItpMode_Auto);
  EXPECT_EQ(f.status(0).iState[NTP_AxisState], MC_Axis_Interpolation);
  EXPECT_EQ(f.status(1).iState[NTP_AxisState], MC_Axis_Interpolation);
  // Their own commands are refused now; AxisCtrl gives them back.
  const int refused = f.post(1, AxisCmd_Relative, 1.0);
  f.step();
  EXPECT_TRUE(f.entry(1, refused).Error);
  f.mode(ItpMode_AxisCtrl);
  EXPECT_EQ(f.status(1).iState[NTP_AxisState], MC_Axis_StandStill);
}

TEST(ChannelCommands, EntriesOfTheOtherRingAreTakenOffWithoutEffect) {
  ChannelCycle f;
  Auto(f);
  Itp_Buf_t start{};
  start.Type = ItpCmd_Start;
  f.element(start);
  f.command(ItpCmd_Line);
  f.start();
  f.step();
  f.step();
  EXPECT_EQ(f.error(), 0);
  EXPECT_EQ(f.state(), ItpState_StandStill);
  EXPECT_EQ(f.hal().Chan[0].BufQueue.RdIdx, f.hal().Chan[0].BufQueue.WdIdx);
  EXPECT_EQ(f.hal().Chan[0].CmdQueue.RdIdx, f.hal().Chan[0].CmdQueue.WdIdx);
}

// Channel 0 over axes 0, 1 in Auto and channel 1 over axes 1, 2 in axis control: a Reset of channel 1 resets
// its axis 2 and leaves axis 1, which channel 0's path holds, alone; both channels leave Reset.
TEST(ChannelCommands, ResetLeavesAnAxisAnotherChannelHoldsAlone) {
  ChannelCycle f(3, 2);
  f.channel(1, {1, 2});
  Auto(f, 0);
  f.line(0.75, 0.75, 20);
  f.start(0);
  f.step(30);
  ASSERT_EQ(f.state(0), ItpState_Running);
  f.command(ItpCmd_Reset, 0, 1);
  f.step();
  EXPECT_EQ(f.priv(1).iCurMode, Mode_IDLE);
  EXPECT_EQ(f.priv(2).iCurMode, Mode_Reset);
  f.step_until([&] { return f.state(0) != ItpState_Running; });
  EXPECT_EQ(f.state(0), ItpState_StandStill);
  EXPECT_EQ(f.error(0), 0);
  EXPECT_NEAR(f.pos(0), 0.75, 1e-9);
  EXPECT_NEAR(f.pos(1), 0.75, 1e-9);
  EXPECT_EQ(f.state(1), ItpState_StandStill);
  EXPECT_EQ(f.error(1), 0);
  // Channel 0's own reset is taken.
  Reset(f, 0);
  EXPECT_EQ(f.error(0), 0);
  EXPECT_EQ(f.state(0), ItpState_StandStill);
}

// ---- the axes a channel holds -------------------------------------------------------------------------------

// A channel runs on the axes and kinematics it took with Mode Auto. A change of its parameters under a running
// path fails the channel: the path brakes along its line on what the channel took, and once it is at rest
// the channel gives every axis back to its own commands. An axis named only by the new parameters is never
// moved.
TEST(ChannelAxes, ParametersChangedUnderARunningPathFailTheChannelAndGiveTheAxesBack) {
  struct Case {
    std::string name;
    std::function<void(ChannelCycle &, int)> change;  // at the cycles after the path has run 1000
  };
  const std::vector<Case> cases = {
      {"the axis list shortened", [](ChannelCycle &f, int) { f.hal().Para.ChanPara[0].AxisNum = 1; }},
      {"an axis id changed", [](ChannelCycle &f, int) { f.hal().Para.ChanPara[0].AxisID[1] = 2; }},
      {"the motion model changed and back",
       [](ChannelCycle &f, int n) { f.hal().Para.ChanPara[0].MotionModel = n == 0 ? 5 : 0; }},
      {"an axis made an encoder axis", [](ChannelCycle &f, int) { f.para(1).dData[AxisType] = AxisType_EncoderAxis; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChannelCycle f(3, 1);
    Auto(f);
    f.line(60, 80, 20);
    f.start();
    f.step(1000);
    ASSERT_EQ(f.state(), ItpState_Running);
    c.change(f, 0);
    f.step();
    c.change(f, 1);
    EXPECT_EQ(f.error(), MC_ERROR_ITP_AXISERROR);
    EXPECT_EQ(f.state(), ItpState_ErrorStop);
    // Braking along the line, within the axes' acceleration.
    double v0 = f.priv(0).fCurSetVel;
    ASSERT_GE(f.step_until([&] {
      EXPECT_LE(std::fabs(f.priv(0).fCurSetVel - v0), 1000.0 * kT * (1 + 1e-9));
      v0 = f.priv(0).fCurSetVel;
      return !f.chan().stItpQueue.Active;
    }, 2000), 0);
    f.step(3);
    // (An encoder axis follows its counter from the change on.)
    const bool runs_own_moves = f.para(1).dData[AxisType] == AxisType_ContinuousAxis;
    if (runs_own_moves) {
      EXPECT_NEAR(f.pos(0) * 80.0, f.pos(1) * 60.0, 1e-6) << "on the line";
    }
    EXPECT_LT(f.pos(0), 60.0);
    EXPECT_EQ(f.st().Mode, ItpMode_AxisCtrl);
    EXPECT_EQ(f.error(), MC_ERROR_ITP_AXISERROR);
    for (int a : {0, 1}) {
      EXPECT_FALSE(f.priv(a).bItpMode) << a;
      EXPECT_EQ(f.priv(a).fItpVelCmd, 0.0) << a;
      EXPECT_EQ(f.priv(a).fCurSetVel, 0.0) << a;
    }
    EXPECT_EQ(f.pos(2), 0.0) << "an axis the channel never took";
    // The axis answers its own commands again.
    if (runs_own_moves) {
      const int slot = f.post(1, AxisCmd_Absolute, 10.0);
      f.run_until_answered(1, slot);
      EXPECT_TRUE(f.entry(1, slot).Done);
    }
  }
}

// With no path running the channel gives the axes back at once; the restored list is taken again.
TEST(ChannelAxes, ListChangedWhileTheChannelHoldsItsAxesGivesThemBack) {
  ChannelCycle f;
  Auto(f);
  f.hal().Para.ChanPara[0].AxisNum = 1;
  f.step();
  EXPECT_EQ(f.error(), MC_ERROR_ITP_AXISERROR);
  EXPECT_EQ(f.st().Mode, ItpMode_AxisCtrl);
  EXPECT_FALSE(f.priv(1).bItpMode);
  EXPECT_EQ(f.status(1).iState[NTP_AxisState], MC_Axis_StandStill);
  f.hal().Para.ChanPara[0].AxisNum = 2;
  Reset(f);
  f.mode(ItpMode_Auto);
  EXPECT_EQ(f.error(), 0);
  EXPECT_EQ(f.st().Mode, ItpMode_Auto);
  EXPECT_TRUE(f.priv(1).bItpMode);
}

// ---- status -----------------------------------------------------------------------------------------------

TEST(ChannelStatus, StatesOfAnIdleChannel) {
  ChannelCycle f;
  // Running lasts only until the status step when nothing waits.
  Auto(f);
  f.start();
  f.step();
  EXPECT_EQ(f.state(), ItpState_StandStill);
  EXPECT_EQ(f.chan_pins(0).state, static_cast<uint32_t>(ItpState_StandStill));
  EXPECT_EQ(f.chan_pins(0).mode, static_cast<uint32_t>(ItpMode_Auto));

  // Elements waiting for a Start: Buffer.
  f.line(5, 0, 20);
  f.step();
  EXPECT_EQ(f.state(), ItpState_Buffer);

  // An axis fault on an idle channel: 503.
  f.pins(1).driveStatus = 0x8;
  f.step(2);
  EXPECT_EQ(f.error(), MC_ERROR_ITP_AXISERROR);
  EXPECT_EQ(f.state(), ItpState_ErrorStop);
  f.power(1);
  Reset(f);
  f.step_until([&] { return f.state() == ItpState_StandStill; }, 100);
  EXPECT_EQ(f.state(), ItpState_StandStill);
  EXPECT_EQ(f.hal().Chan[0].BufQueue.RdIdx, f.hal().Chan[0].BufQueue.WdIdx) << "a reset empties the move ring";
}

TEST(ChannelStatus, VelocityIsTheDifferenceQuotientOfThePoint) {
  ChannelCycle f;
  f.priv(0).fDelta = 3.0;
  f.priv(1).fDelta = 4.0;
  f.step();
  EXPECT_DOUBLE_EQ(f.st().XPos, 3.0);
  EXPECT_DOUBLE_EQ(f.st().YPos, 4.0);
  EXPECT_NEAR(f.st().SetVel, 5.0 / kT, 1e-6);
  EXPECT_NEAR(f.chan_pins(0).vel, 5.0 / kT, 1e-6);
  f.step();
  EXPECT_EQ(f.st().SetVel, 0.0);
  EXPECT_EQ(f.st().MotionModel, 0);
  for (int v : f.st().itemp) EXPECT_EQ(v, 0);
}

TEST(ChannelStatus, UnconfiguredAndHostileChannelsStandStillInAxisCtrl) {
  ChannelCycle f(3, 3);
  f.channel(1, {});
  MC_Chan_para &hostile = f.hal().Para.ChanPara[2];
  hostile.AxisNum = 1000;
  for (int i = 0; i < CHAN_AXIS_MAX; ++i) hostile.AxisID[i] = (i % 2) ? -7 : 4000;
  hostile.MotionModel = 1;
  hostile.InnerArmLen = kNaN;
  f.step(3);
  for (int c : {1, 2}) {
    EXPECT_EQ(f.state(c), ItpState_StandStill) << c;
    f.mode(ItpMode_Auto, c);
    EXPECT_EQ(f.error(c), MC_ERROR_ITP_AXISERROR) << c;
    f.command(ItpCmd_Reset, 0, c);
    f.step(3);
    EXPECT_EQ(f.state(c), ItpState_StandStill) << c;
  }
  EXPECT_EQ(f.status(2).iState[NTP_AxisState], MC_Axis_StandStill) << "no other axis touched";
}

// ---- move ring --------------------------------------------------------------------------------------------

TEST(ChannelMoveRing, FiveElementsPerCycleAndTwoFreeSlotsForEach) {
  ChannelCycle f;
  Auto(f);
  for (int k = 1; k <= 6; ++k) f.line(10.0 * k, (k % 2) * 10.0, 20);
  f.start();
  f.step();
  EXPECT_EQ(MQ_Itp_GetUsedQ(&f.chan().stItpQueue), 5);
  f.step();
  EXPECT_EQ(MQ_Itp_GetUsedQ(&f.chan().stItpQueue), 6);

  // Eight segments queued: one free slot, the next element waits.
  f.line(70, 10, 20);
  f.line(80, 0, 20);
  f.line(90, 10, 20);
  f.step();
  EXPECT_EQ(MQ_Itp_GetUsedQ(&f.chan().stItpQueue), 8);
  const int32_t rd = f.hal().Chan[0].BufQueue.RdIdx;
  f.step(5);
  EXPECT_EQ(MQ_Itp_GetUsedQ(&f.chan().stItpQueue), 8);
  EXPECT_EQ(f.hal().Chan[0].BufQueue.RdIdx, rd);
  EXPECT_EQ(f.error(), 0);
}

TEST(ChannelMoveRing, ZeroLengthLineIsDroppedWithoutError) {
  ChannelCycle f;
  Auto(f);
  f.line(0, 0, 20);
  f.line(1, 0, 20);
  f.start();
  f.step();
  EXPECT_EQ(f.error(), 0);
  EXPECT_EQ(MQ_Itp_GetUsedQ(&f.chan().stItpQueue), 1);
  EXPECT_EQ(f.hal().Chan[0].BufQueue.RdIdx, f.hal().Chan[0].BufQueue.WdIdx);
}

TEST(ChannelMoveRing, FeedIsCutToTheSmallestAxisLimit) {
  ChannelCycle f;
  f.para(1).dData[AxisVeloMax] = 30.0;
  Auto(f);
  f.feed(45);
  f.line(50, 0);
  f.start();
  f.step();
  EXPECT_EQ(f.chan().fFeedVel, 30.0);
  EXPECT_EQ(f.chan().stItpQueue.data[f.chan().stItpQueue.rIdx].move.v, 30.0);
  f.step(400);
  EXPECT_NEAR(f.st().SetVel, 30.0, 1e-6);
}

// An axis without a velocity limit gives the path no velocity: every element fails and stays in the ring.
TEST(ChannelMoveRing, AxisWithoutVelocityLimitFailsEveryElement) {
  for (double velo_max : {0.0, -5.0}) {
    ChannelCycle f;
    f.para(1).dData[AxisVeloMax] = velo_max;
    Auto(f);
    f.feed(20);
    const int slot = f.line(5, 0);
    f.line(5, 5, 20);
    f.start();
    f.step();
    EXPECT_EQ(f.error(), MC_ERROR_ITP_FEEDVEL_IS_ERROR) << velo_max;
    EXPECT_EQ(f.state(), ItpState_ErrorStop);
    EXPECT_EQ(f.hal().Chan[0].BufQueue.RdIdx, slot) << "the failing element stays in the ring";
    EXPECT_EQ(MQ_Itp_GetUsedQ(&f.chan().stItpQueue), 0);
  }
}

TEST(ChannelMoveRing, SettingsThatAreNoNumberFailLikeAnElement) {
  struct Case {
    std::string name;
    std::function<int(ChannelCycle &)> post;
  };
  const std::vector<Case> cases = {
      {"feed", [](ChannelCycle &f) { return f.feed(kNaN); }},
      {"corner tolerance", [](ChannelCycle &f) { return f.corner(ItpCorner_Circle, kNaN); }},
      {"infinite feed", [](ChannelCycle &f) { return f.feed(std::numeric_limits<double>::infinity()); }},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    ChannelCycle f;
    Auto(f);
    f.feed(20);
    const int slot = k.post(f);
    f.line(5, 0);
    f.start();
    f.step();
    EXPECT_EQ(f.error(), MC_ERROR_PARAMETER_NOT_CORRECT);
    EXPECT_EQ(f.hal().Chan[0].BufQueue.RdIdx, slot);
    EXPECT_EQ(f.chan().fFeedVel, 20.0);
  }
}

TEST(ChannelMoveRing, SettingsAreModalUntilAStartFromRest) {
  ChannelCycle f;
  Auto(f);
  f.feed(20);
  f.relative(true);
  f.line(1, 0);
  f.line(1, 2);
  RunPath(f);
  EXPECT_NEAR(f.pos(0), 2.0, 1e-9);
  EXPECT_NEAR(f.pos(1), 2.0, 1e-9);

  // A new Start: absolute again and no feed, so an element without velocity fails.
  f.line(1, 0);
  f.start();
  f.step();
  EXPECT_EQ(f.error(), MC_ERROR_ITP_FEEDVEL_IS_ERROR);
}

// ---- path run ---------------------------------------------------------------------------------------------

// Where the blended corner path (0,0), (10,0), (10,10) with tolerance 0.1 is: distance of p from it.
double OffCornerPath(double x, double y) {
  const double d = 0.1 / (std::sqrt(2.0) - 1.0);  // 0.2414, the blend radius and its trim
  double off = 1e300;
  if (x <= 10.0 - d) off = std::min(off, std::fabs(y));
  if (y >= d) off = std::min(off, std::fabs(x - 10.0));
  if (x >= 10.0 - d && y <= d) off = std::min(off, std::fabs(std::hypot(x - (10.0 - d), y - d) - d));
  return off;
}

TEST(ChannelPath, AxesFollowTheBlendedPathToItsEndPoint) {
  ChannelCycle f;
  Auto(f);
  f.feed(20);
  f.corner(ItpCorner_Circle, 0.1);
  f.line(10, 0);
  f.line(10, 10);
  f.start();
  double x0 = f.pos(0), y0 = f.pos(1);
  int cycles = 0;
  bool running_seen = false;
  for (; cycles < 5000; ++cycles) {
    f.step();
    const double x = f.pos(0), y = f.pos(1);
    ASSERT_LT(OffCornerPath(x, y), 1e-9) << "cycle " << cycles << ": " << x << ", " << y;
    ASSERT_LE(std::hypot(x - x0, y - y0), 20.0 * kT * (1 + 1e-9)) << "cycle " << cycles;
    ASSERT_TRUE(std::isfinite(f.priv(0).fItpVelCmd));
    x0 = x;
    y0 = y;
    if (f.state() == ItpState_Running) {
      running_seen = true;
      EXPECT_EQ(f.chan_pins(0).state, static_cast<uint32_t>(ItpState_Running));
    } else {
      break;
    }
  }
  EXPECT_TRUE(running_seen);
  EXPECT_EQ(f.state(), ItpState_StandStill);
  EXPECT_EQ(f.error(), 0);
  // The last step of the path reaches the axes too.
  EXPECT_NEAR(f.pos(0), 10.0, 1e-9);
  EXPECT_NEAR(f.pos(1), 10.0, 1e-9);
  f.step(3);
  EXPECT_EQ(f.priv(0).fItpVelCmd, 0.0);
  EXPECT_EQ(f.priv(1).fItpVelCmd, 0.0);
  EXPECT_NEAR(f.pos(1), 10.0, 1e-9);
  EXPECT_NEAR(f.st().XPos, 10.0, 1e-9);
}

// A segment its planner refuses (its limits spoilt in the path queue after the intake checked them):
// the channel fails until its reset, rather than stand still short of the path's end as if it were
// done, and the axes never jump.
TEST(ChannelPath, SegmentThePlannerRefusesFailsTheChannel) {
  ChannelCycle f;
  Auto(f);
  f.feed(20);
  f.line(10, 0);
  f.line(10, 10);
  f.start();
  ASSERT_GE(f.step_until([&] { return f.pos(0) > 5.0; }), 0);
  MQ_ItpQueue &q = f.chan().stItpQueue;
  q.data[(q.rIdx + 1) % MQ_ITP_QUEUE_LEN].move.v = NAN;
  double x0 = f.pos(0), y0 = f.pos(1);
  for (int i = 0; i < 2000; ++i) {
    f.step();
    ASSERT_LE(std::hypot(f.pos(0) - x0, f.pos(1) - y0), 20.0 * kT * (1 + 1e-9)) << i;
    x0 = f.pos(0);
    y0 = f.pos(1);
  }
  EXPECT_EQ(f.state(), ItpState_ErrorStop);
  EXPECT_EQ(f.error(), MC_ERROR_AXIS_CONFIG_ERROR);
  EXPECT_LT(f.pos(1), 10.0);
  f.command(ItpCmd_Reset);
  f.step(20);
  EXPECT_EQ(f.error(), 0);
  EXPECT_FALSE(q.stPlan.refused);
}

TEST(ChannelPath, PauseBrakesAlongThePathAndStartResumes) {
  ChannelCycle f;
  Auto(f);
  f.line(100, 0, 20);
  f.start();
  f.step(400);
  ASSERT_NEAR(f.st().SetVel, 20.0, 1e-9);

  f.command(ItpCmd_Pause);
  const double x_pause = f.pos(0);
  f.step();
  int rest = -1;
  for (int i = 1; i < 1000 && rest < 0; ++i) {
    EXPECT_EQ(f.state(), ItpState_Pause);
    const double x = f.pos(0);
    f.step();
    if (f.pos(0) == x) rest = i;
  }
  EXPECT_NEAR(rest, 200, 5);
  EXPECT_NEAR(f.pos(0) - x_pause, 1.96, 0.03);
  EXPECT_EQ(f.pos(1), 0.0);
  f.step(50);
  EXPECT_EQ(f.state(), ItpState_Pause) << "held at feed 0";

  f.start();
  int full = -1;
  for (int i = 1; i < 1000 && full < 0; ++i) {
    f.step();
    if (f.st().SetVel >= 20.0 - 1e-9) full = i;
  }
  EXPECT_NEAR(full, 200, 5);
  EXPECT_EQ(f.state(), ItpState_Running);
}

TEST(ChannelPath, OverrideThatIsNoNumberStopsThePathWithAnError) {
  for (double factor : {kNaN, -0.5}) {
    ChannelCycle f;
    Auto(f);
    f.line(100, 0, 20);
    f.start();
    f.step(300);
    f.hal().Chan[0].Status.VelFactor = factor;
    f.step();
    EXPECT_EQ(f.error(), MC_ERROR_ITP_VELFACTORERROR) << factor;
    EXPECT_EQ(f.state(), ItpState_ErrorStop);
    // The path brakes to rest on it, every velocity a number.
    for (int i = 0; i < 400; ++i) {
      f.step();
      ASSERT_TRUE(std::isfinite(f.priv(0).fItpVelCmd));
    }
    EXPECT_EQ(f.priv(0).fCurSetVel, 0.0);
    EXPECT_LT(f.pos(0), 20.0);
    EXPECT_EQ(f.state(), ItpState_ErrorStop);
  }
}

TEST(ChannelPath, DriveDroppingOutStopsThePath) {
  ChannelCycle f;
  Auto(f);
  f.line(100, 0, 20);
  f.start();
  f.step(300);
  f.pins(0).driveStatus = KernelFixture::kSwitchedOn;
  f.step(2);
  EXPECT_EQ(f.error(), MC_ERROR_ITP_AXISERROR);
  EXPECT_EQ(f.state(), ItpState_ErrorStop);
  f.step(400);
  EXPECT_EQ(f.priv(1).fItpVelCmd, 0.0);
  Reset(f);
  EXPECT_EQ(f.state(), ItpState_Disabled);
  f.power(0);
  f.step_until([&] { return f.state() != ItpState_Disabled; }, 50);
  EXPECT_EQ(f.state(), ItpState_StandStill);

  // The next path starts where the axes stand.
  const double x = f.pos(0);
  f.line(x + 1.0, 1.0, 20);
  RunPath(f);
  EXPECT_EQ(f.error(), 0);
  EXPECT_NEAR(f.pos(0), x + 1.0, 1e-9);
  EXPECT_NEAR(f.pos(1), 1.0, 1e-9);
}

// A three-axis channel's path runs in the x-y plane: its third axis stays where it stands, and an element
// that would move it is refused (501) before anything moves, wherever that axis's soft limits lie.
TEST(ChannelPath, ThirdAxisIsNotMovedByThePath) {
  ChannelCycle f(3, 1);
  f.channel(0, {0, 1, 2});
  f.priv(2).fDelta = -19.0;
  f.priv(2).iHomeFlag = 1;
  f.para(2).bData[EnableLimitPos] = f.para(2).bData[EnableLimitNeg] = 1;
  f.para(2).dData[SWLimitPos] = 10.0;
  f.para(2).dData[SWLimitNeg] = -20.0;
  Auto(f);
  f.line(10, 0, 20);
  RunPath(f);
  EXPECT_EQ(f.error(), 0);
  EXPECT_NEAR(f.pos(0), 10.0, 1e-9);
  EXPECT_EQ(f.pos(2), -19.0);
  for (double z : {50.0, 5.0}) {
    Itp_Buf_t e = LineEntry(10, 5, 20);
    e.CmdPara.Line.z = z;
    const int slot = f.element(e);
    f.start();
    f.step(50);
    EXPECT_EQ(f.error(), MC_ERROR_ITP_CIRCLEERROR) << z;
    EXPECT_EQ(f.hal().Chan[0].BufQueue.RdIdx, slot);
    EXPECT_EQ(f.pos(1), 0.0);
    EXPECT_EQ(f.pos(2), -19.0);
    Reset(f);
  }
}

// A failing element after elements taken in the same cycle: those are still planned to their ends.
TEST(ChannelPath, ElementsBeforeAFailingOneStillComeToRestAtTheirEnd) {
  ChannelCycle f;
  Auto(f);
  f.feed(50);
  f.line(0.3, 0);
  f.line(0.35, 0);
  f.feed(kNaN);
  f.start();
  double x_max = 0.0;
  for (int i = 0; i < 1000; ++i) {
    f.step();
    x_max = std::max(x_max, f.pos(0));
  }
  EXPECT_EQ(f.error(), MC_ERROR_PARAMETER_NOT_CORRECT);
  EXPECT_LE(x_max, 0.35 + 1e-9);
}

// ---- SCARA ------------------------------------------------------------------------------------------------

// Two joints in degrees with arms of 10: channel 0 a SCARA whose joints stand at inner, outer.
void Scara(ChannelCycle &f, double inner, double outer, double L1 = 10.0, double L2 = 10.0) {
  f.channel(0, {0, 1}, 1, L1, L2);
  f.priv(0).fDelta = inner;
  f.priv(1).fDelta = outer;
  Auto(f);
}

TEST(ChannelScara, LineIsRunByJointVelocitiesFromRest) {
  ChannelCycle f;
  Scara(f, 0.0, 90.0);
  EXPECT_NEAR(f.st().XPos, 10.0, 1e-12);
  EXPECT_NEAR(f.st().YPos, 10.0, 1e-12);
  f.line(15, 5, 5);
  f.start();
  double v0 = 0.0, v1 = 0.0, dv = 0.0;
  f.step_until([&] {
    f.step();
    dv = std::max({dv, std::fabs(f.priv(0).fItpVelCmd - v0), std::fabs(f.priv(1).fItpVelCmd - v1)});
    v0 = f.priv(0).fItpVelCmd;
    v1 = f.priv(1).fItpVelCmd;
    return f.state() != ItpState_Running;
  });
  EXPECT_EQ(f.error(), 0);
  EXPECT_NEAR(f.pos(0), -19.3263, 1e-4);
  EXPECT_NEAR(f.pos(1), 75.5225, 1e-4);
  f.step();
  EXPECT_NEAR(f.st().XPos, 15.0, 1e-9);
  EXPECT_NEAR(f.st().YPos, 5.0, 1e-9);
  EXPECT_LT(dv, 2.0) << "joint velocities change smoothly, no jump at the start";
}

TEST(ChannelScara, PointOutOfReachIsRefusedAtIntake) {
  ChannelCycle f;
  Scara(f, 0.0, 90.0);
  const int slot = f.line(25, 0, 5);
  f.start();
  f.step();
  EXPECT_EQ(f.error(), MC_ERROR_ITP_AREA_CANNOTARRIVE);
  EXPECT_EQ(f.hal().Chan[0].BufQueue.RdIdx, slot);
}

// A line or an arc through the hole the shorter outer arm cannot reach, or beyond the arms' full reach on
// its way: the joints would turn without bound, so the element is refused before the path moves.
TEST(ChannelScara, PathThroughThePoseTheArmsCannotTakeIsRefusedAtIntake) {
  struct Case {
    const char *name;
    std::function<int(ChannelCycle &)> post;
  };
  const std::vector<Case> cases = {
      {"a line through the hole", [](ChannelCycle &f) { return f.line(-10, -7.8, 20); }},
      // Full circles from the point (10, 9) where the joints stand.
      {"a circle through the hole", [](ChannelCycle &f) { return f.circle(10, 9, -5, -4.5, false, 20); }},
      {"a circle beyond the full reach", [](ChannelCycle &f) { return f.circle(10, 9, 5, 4.5, true, 20); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChannelCycle f(2, 1, {500.0, 20000.0, 20000.0, 1e6});
    Scara(f, 0.0, 90.0, 10.0, 9.0);
    const double inner = f.pos(0), outer = f.pos(1);
    const int slot = c.post(f);
    f.start();
    f.step(20);
    EXPECT_EQ(f.error(), MC_ERROR_ITP_AREA_CANNOTARRIVE);
    EXPECT_EQ(f.hal().Chan[0].BufQueue.RdIdx, slot);
    EXPECT_EQ(f.pos(0), inner);
    EXPECT_EQ(f.pos(1), outer);
  }
}

}  // namespace
