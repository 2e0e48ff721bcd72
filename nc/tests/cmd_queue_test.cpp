// Immediate command intake: admission by axis state, the commands' effects and answers.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "nc/NC_Ring.h"
#include "nc/tests/nc_move_fixture.h"

namespace {

// Value-initialises the command, so a test sets just the fields it is about; flags such as Done,
// Active and Error, and every parameter, start at zero.
Axis_Cmd_t Cmd(int type) {
  Axis_Cmd_t e{};
  e.Type = type;
  return e;
}

// Returns the slot the ring stored the command in. Tests keep that index, because the kernel
// writes its answer into the same slot and Slot reads it back from there.
int Post(KernelFixture &k, int a, const Axis_Cmd_t &e) { return nc_ring::post(k.hal().Axis[a].CmdQueue, e); }
Axis_Cmd_t &Slot(KernelFixture &k, int a, int slot) { return k.hal().Axis[a].CmdQueue.CmdBuf[slot]; }

// Takes one command in axis state `state` (the state the intake judges by).
void TakeIn(KernelFixture &k, int a, int state) {
  // The state is forced straight into the private data, so a test can judge admission in a state
  // without moving the axis there. NC_HandleCmdQueue then takes one entry; no other part of the
  // cycle runs.
  k.priv(a).iAxisState = state;
  NC_HandleCmdQueue(a);
}

// Compares NC_CheckCmdState with a second, independent statement of the admission rules, for every
// pair of state and code. The result is 0 for an admitted command and otherwise the error the
// command is answered with.
TEST(CmdAdmission, TableOfStatesAndCodes) {
  // Every code from -3 to 105 (buffered, stop, each immediate one, unknown ones) and the
  // ends of the int range, in every state and some that are none.
  std::vector<int> codes = {INT_MIN, INT_MAX};
  for (int c = -3; c <= 105; ++c) codes.push_back(c);
  auto expect = [](int state, int cmd) -> int {
    // The range includes code 24, so a row that refuses 24 has to test for it before it tests
    // `low`. In state 6, code 24 gives 124 and code 23 gives 0; state 9 has no such exception and
    // admits both.
    const bool low = cmd >= 0 && cmd <= 50;
    switch (state) {
      case 1: return (cmd == 51 || cmd == 52 || cmd == 100 || cmd == 101) ? 0 : (cmd == 54 || cmd == 57) ? 22 : 50;
      case 3: return (cmd == 51 || cmd == 100) ? 0 : 6;
      case 4: return (cmd == 50 || cmd == 100) ? 0 : 9;
      case 5: return (cmd == 50 || cmd == 100) ? 0 : 17;
      case 6: return cmd == 24 ? 124 : (low || cmd == 55 || cmd == 100) ? 0 : 23;
      case 7: return cmd == 24 ? 124 : (low || cmd == 55 || cmd == 100) ? 0 : 24;
      case 8: return (cmd == 54 || cmd == 57) ? 0 : 5;
      case 9: return (low || cmd == 55 || cmd == 100) ? 0 : 19;
      case 10: return 36;
      case 11: return (cmd == 100 || cmd == 101) ? 0 : 113;
      case 12: return (cmd == 50 || cmd == 100) ? 0 : 53;
      case 13: return (cmd == 50 || cmd == 100) ? 0 : 59;
      case 50: return 25;
      case 100: return 21;
      // Serves the states without a row of their own, among them 0, 2, 14 and the values that are
      // no state at all. Unknown codes pass here as well: -3 or 105 gives 0, and just 24, 54 and
      // 57 are refused.
      default: return cmd == 24 ? 124 : (cmd == 54 || cmd == 57) ? 22 : 0;
    }
  };
  // 49, 51, 99 and 101 stand next to the rows for 50 and 100, so a comparison that is off by one
  // or written as a range shows up.
  for (int state : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 49, 50, 51, 99, 100, 101, -1, INT_MIN})
    for (int cmd : codes) EXPECT_EQ(NC_CheckCmdState(state, cmd), expect(state, cmd)) << state << " " << cmd;
}

// A refused command must still use up its ring entry. If the read index stayed at 0, the same stop
// would be judged again on the next intake and block whatever is posted behind it.
TEST(CmdIntake, RefusalIsAnsweredAndTheRingMovesOn) {
  KernelFixture k(1);
  const int slot = Post(k, 0, Cmd(AxisCmd_Stop));
  TakeIn(k, 0, MC_Axis_SynchronizedMotion);
  EXPECT_TRUE(Slot(k, 0, slot).Error);
  EXPECT_EQ(Slot(k, 0, slot).ErrorID, MC_ERROR_AXIS_IS_COUPLING);
  EXPECT_EQ(k.hal().Axis[0].CmdQueue.RdIdx, 1);
  EXPECT_EQ(k.priv(0).iCurMode, Mode_IDLE);
}

// Two commands are posted together, but each cycle takes one. The second entry therefore has to be
// unanswered after the first cycle and Done after the next, with the read index ending at 2.
TEST(CmdIntake, OneCommandPerCycle) {
  KernelFixture k(1);
  k.power(0);
  k.priv(0).iAxisState = MC_Axis_StandStill;
  Axis_Cmd_t sp = Cmd(AxisCmd_SetPosition);
  sp.CmdData.SetPosition.Position = 5.0;
  sp.CmdData.SetPosition.Mode = 1;
  const int first = Post(k, 0, sp);
  const int second = Post(k, 0, Cmd(AxisCmd_Absolute));
  k.cycle();
  EXPECT_TRUE(Slot(k, 0, first).Done);
  EXPECT_FALSE(Slot(k, 0, second).Done);
  k.cycle();
  EXPECT_TRUE(Slot(k, 0, second).Done);  // a move code in this ring does nothing
  EXPECT_EQ(k.hal().Axis[0].CmdQueue.RdIdx, 2);
  k.cycle();  // empty ring: nothing changes
  EXPECT_EQ(k.hal().Axis[0].CmdQueue.RdIdx, 2);
}

// Mode 0 makes the present set position read as the given one by changing the offset, not the set
// position: 100 - 40 gives fDelta 60.
TEST(CmdIntake, SetPositionShiftsTheExternalFrame) {
  KernelFixture k(1);
  k.priv(0).fCurSetPos = 40.0;
  Axis_Cmd_t sp = Cmd(AxisCmd_SetPosition);
  sp.CmdData.SetPosition.Position = 100.0;
  const int slot = Post(k, 0, sp);
  TakeIn(k, 0, MC_Axis_StandStill);
  EXPECT_DOUBLE_EQ(k.priv(0).fDelta, 60.0);
  EXPECT_TRUE(Slot(k, 0, slot).Done);
  sp.CmdData.SetPosition.Mode = 1;
  Post(k, 0, sp);
  TakeIn(k, 0, MC_Axis_StandStill);
  // With Mode 1 the value becomes the offset itself. It is neither added to the earlier offset (60
  // + 100 = 160) nor taken relative to the set position, which would give 60 again.
  EXPECT_DOUBLE_EQ(k.priv(0).fDelta, 100.0);
}

// One value in each command is NaN or infinite, and the rest is valid, so the refusal can come
// from that value alone. NaN fails every ordered comparison, so a plain range check could let it
// through.
TEST(CmdIntake, ValuesThatAreNoNumbersAreRefused) {
  KernelFixture k(2);
  Axis_Cmd_t sp = Cmd(AxisCmd_SetPosition);
  sp.CmdData.SetPosition.Position = NAN;
  Axis_Cmd_t stop = Cmd(AxisCmd_Stop);
  stop.CmdData.MoveStop.Dcc = INFINITY;
  Axis_Cmd_t gear = Cmd(AxisCmd_GearIn);
  gear.CmdData.MoveGearGeneric.Master = 1;
  gear.CmdData.MoveGearGeneric.RatioNumerator = NAN;
  gear.CmdData.MoveGearGeneric.RatioDenominator = 1;
  // The three commands share one fixture. Each refusal has to leave the axis idle, or the next
  // command would start from a different situation.
  for (const Axis_Cmd_t &e : {sp, stop, gear}) {
    const int slot = Post(k, 0, e);
    TakeIn(k, 0, MC_Axis_StandStill);
    EXPECT_EQ(Slot(k, 0, slot).ErrorID, MC_ERROR_PARAMETER_NOT_CORRECT) << e.Type;
    EXPECT_EQ(k.priv(0).iCurMode, Mode_IDLE) << e.Type;
  }
  // A refused set position must not touch the offset. A NaN stored here would spread into every
  // position computed with it.
  EXPECT_EQ(k.priv(0).fDelta, 0.0);
}

// The fixture has two axes, so for axis 0 the one valid master is axis 1. Each row breaks one
// condition, and the refusal must leave the axis in Mode_IDLE.
TEST(CmdIntake, CouplingsNeedAnotherConfiguredMasterAndARatio) {
  KernelFixture k(2);
  struct Case {
    int type, master, denominator, error;
  } cases[] = {
      {AxisCmd_GearIn, 2, 1, MC_ERROR_MASTER_CONFIG_ERROR},    // not configured
      {AxisCmd_GearIn, 100, 1, MC_ERROR_MASTER_CONFIG_ERROR},  // the spare slot
      {AxisCmd_GearIn, -7, 1, MC_ERROR_MASTER_CONFIG_ERROR},
      {AxisCmd_GearIn, 0, 1, MC_ERROR_MASTER_CONFIG_ERROR},    // itself
      {AxisCmd_GearIn, 1, 0, MC_ERROR_DENOMINATOR_IS_ZRRO},
      {AxisCmd_CamIn, 5000, 1, MC_ERROR_MASTER_CONFIG_ERROR},
      {AxisCmd_FlyingSaw, 1, 1, MC_ERROR_PARAMETER_NOT_CORRECT},  // slave type 0 has no planner
  };
  for (const Case &c : cases) {
    Axis_Cmd_t e = Cmd(c.type);
    // Cam-in carries its master in its own parameter block. Gear-in and flying saw share
    // MoveGearGeneric, whose SlaveType stays 0 here, which is what the flying saw row relies on.
    if (c.type == AxisCmd_CamIn) {
      e.CmdData.MoveCamIn.Master = c.master;
    } else {
      e.CmdData.MoveGearGeneric.Master = c.master;
      e.CmdData.MoveGearGeneric.RatioNumerator = 1.0;
      e.CmdData.MoveGearGeneric.RatioDenominator = c.denominator;
    }
    const int slot = Post(k, 0, e);
    TakeIn(k, 0, MC_Axis_StandStill);
    EXPECT_EQ(Slot(k, 0, slot).ErrorID, c.error) << c.type << " " << c.master;
    EXPECT_EQ(k.priv(0).iCurMode, Mode_IDLE);
  }
  // In a multi-master command 100 marks a place without a master, and such places are skipped. 42
  // is neither that mark nor a configured axis, so it refuses the whole command although Master[0]
  // is valid.
  Axis_Cmd_t multi = Cmd(AxisCmd_MultiMaster);
  multi.CmdData.MoveMultiMaster.Master[0] = 1;
  multi.CmdData.MoveMultiMaster.Master[1] = 100;
  multi.CmdData.MoveMultiMaster.Master[2] = 100;
  multi.CmdData.MoveMultiMaster.Master[3] = 42;
  int slot = Post(k, 0, multi);
  TakeIn(k, 0, MC_Axis_StandStill);
  EXPECT_EQ(Slot(k, 0, slot).ErrorID, MC_ERROR_MASTER_CONFIG_ERROR);
  // With the last place marked empty too, the same command is admitted with one master. The three
  // skipped places do not count, so num is 1.
  multi.CmdData.MoveMultiMaster.Master[3] = 100;
  multi.CmdData.MoveMultiMaster.Ratio[0] = 3;
  slot = Post(k, 0, multi);
  TakeIn(k, 0, MC_Axis_StandStill);
  EXPECT_TRUE(Slot(k, 0, slot).Active);
  EXPECT_EQ(k.priv(0).iCurMode, Mode_GearInMulti);
  EXPECT_EQ(k.priv(0).stCouple.num, 1);
  EXPECT_EQ(k.hal().Axis[0].PlcToNc.dPlcSet[PTN_GearRatio1], 3.0);
}

// A gear-in stays Active for as long as the coupling lasts, so its final answer comes from the
// command that ends it. Here the gear-out is Done at once, and the gear-in it ended is answered
// with the abort error.
TEST(CmdIntake, GearInThenGearOutAnswersTheGearIn) {
  KernelFixture k(2);
  Axis_Cmd_t gear = Cmd(AxisCmd_GearIn);
  gear.CmdData.MoveGearGeneric.Master = 1;
  gear.CmdData.MoveGearGeneric.RatioNumerator = 3.0;
  // The numerator is floating point and the denominator an integer; 3.0 / 2 has to give 1.5. The
  // same ratio is also published to the PLC data.
  gear.CmdData.MoveGearGeneric.RatioDenominator = 2;
  gear.iBufidx = 17;
  const int gslot = Post(k, 0, gear);
  TakeIn(k, 0, MC_Axis_StandStill);
  EXPECT_TRUE(Slot(k, 0, gslot).Active);
  EXPECT_FALSE(Slot(k, 0, gslot).Done);
  EXPECT_EQ(k.priv(0).iCurMode, Mode_GearIn);
  EXPECT_DOUBLE_EQ(k.priv(0).stCouple.fGearRatio[0], 1.5);
  EXPECT_DOUBLE_EQ(k.hal().Axis[0].PlcToNc.dPlcSet[PTN_GearRatio1], 1.5);

  const int oslot = Post(k, 0, Cmd(AxisCmd_GearOut));
  TakeIn(k, 0, MC_Axis_SynchronizedMotion);
  EXPECT_TRUE(Slot(k, 0, oslot).Done);
  EXPECT_EQ(Slot(k, 0, gslot).ErrorID, MC_ERROR_COMMANDABORT);
  EXPECT_EQ(k.priv(0).iCurMode, Mode_IDLE);
  EXPECT_EQ(k.priv(0).stCouple.num, 0);
}

// Gear-out refuses a cam coupling and cam-out refuses a gear coupling, each with the error that
// names the running one. A multi-master coupling is ended by either command.
TEST(CmdIntake, CouplingOutCommandsCheckTheRunningMode) {
  for (int mode : {Mode_GearIn, Mode_CamIn, Mode_GearInMulti}) {
    for (int cmd : {AxisCmd_GearOut, AxisCmd_CamOut}) {
      KernelFixture k(1);
      // The mode is set by hand, without a coupling command before it, so the check depends on
      // iCurMode alone.
      k.priv(0).iCurMode = mode;
      const int slot = Post(k, 0, Cmd(cmd));
      TakeIn(k, 0, MC_Axis_SynchronizedMotion);
      int expected = 0;
      if (cmd == AxisCmd_GearOut && mode == Mode_CamIn) expected = MC_ERROR_AXIS_IS_CAMIN;
      if (cmd == AxisCmd_CamOut && mode == Mode_GearIn) expected = MC_ERROR_AXIS_IS_GEARIN;
      EXPECT_EQ(Slot(k, 0, slot).ErrorID, expected) << mode << " " << cmd;
      // A refused out command leaves the coupling running. An accepted one goes directly to idle
      // here, since no coupled velocity was set that the axis would have to keep.
      EXPECT_EQ(k.priv(0).iCurMode, expected ? mode : Mode_IDLE);
    }
  }
}

// NC_CheckCmdState gets just the state and the code, so the homing mode has to be judged
// separately. A disabled axis takes the direct homing and the unhome, a faulted axis takes the
// unhome but not the direct one, and default homing needs power.
TEST(CmdIntake, HomeOnADisabledOrFaultedAxis) {
  struct Case {
    int state, mode, error;
  } cases[] = {
      {MC_Axis_Disabled, MC_Direct, 0},
      {MC_Axis_Disabled, MC_UnHome, 0},
      {MC_Axis_Disabled, MC_DefaultHoming, MC_ERROR_AXIS_NO_POWER},
      {MC_Axis_ErrorStop, MC_UnHome, 0},
      {MC_Axis_ErrorStop, MC_Direct, MC_ERROR_AXIS_IS_ERRORSTOP},
  };
  for (const Case &c : cases) {
    KernelFixture k(1);
    Axis_Cmd_t e = Cmd(AxisCmd_Home);
    e.CmdData.MoveHome.HomingMode = c.mode;
    const int slot = Post(k, 0, e);
    TakeIn(k, 0, c.state);
    EXPECT_EQ(Slot(k, 0, slot).ErrorID, c.error) << c.state << " " << c.mode;
    EXPECT_EQ(k.priv(0).iCurMode, c.error ? Mode_IDLE : Mode_Home);
  }
}

// A homing, gear-in or set position admitted on a disabled or faulted axis while another
// command still holds it (a stop, calibration, self-tuning or homing): the displaced command is
// answered 51, as a reset answers it, never left active.
TEST(CmdIntake, CommandsAdmittedOverARunningOneDisplaceIt) {
  struct Case {
    const char *name;
    int running;  // command that holds the axis
    int state;    // the axis state the new one is admitted in
    int type;
    int mode;  // the axis's mode afterwards
  } cases[] = {
      {"unhome over a stop", AxisCmd_Stop, MC_Axis_ErrorStop, AxisCmd_Home, Mode_Home},
      {"unhome over a calibration", AxisCmd_Calibration, MC_Axis_ErrorStop, AxisCmd_Home, Mode_Home},
      {"unhome over a homing", AxisCmd_Home, MC_Axis_Disabled, AxisCmd_Home, Mode_Home},
      {"gear-in over a stop", AxisCmd_Stop, MC_Axis_Disabled, AxisCmd_GearIn, Mode_GearIn},
      {"gear-in over a self-tuning", AxisCmd_SelfTuning, MC_Axis_Disabled, AxisCmd_GearIn, Mode_GearIn},
      {"set position over a real-time calibration", AxisCmd_RTCalibration, MC_Axis_Disabled, AxisCmd_SetPosition,
       Mode_IDLE},
      {"set position over a homing", AxisCmd_Home, MC_Axis_Disabled, AxisCmd_SetPosition, Mode_IDLE},
  };
  for (const Case &c : cases) {
    KernelFixture k(2);
    Axis_Cmd_t run = Cmd(c.running);
    run.CmdData.MoveHome.HomingMode = MC_Direct;  // read only by the homing
    const int held = Post(k, 0, run);
    // The first command is admitted at standstill, where each of the running types is allowed. The
    // state is changed only for the second one, which then meets an axis still held by the first.
    TakeIn(k, 0, MC_Axis_StandStill);
    ASSERT_TRUE(Slot(k, 0, held).Active) << c.name;
    Axis_Cmd_t e = Cmd(c.type);
    if (c.type == AxisCmd_Home) e.CmdData.MoveHome.HomingMode = MC_UnHome;
    if (c.type == AxisCmd_GearIn) {
      e.CmdData.MoveGearGeneric.Master = 1;
      e.CmdData.MoveGearGeneric.RatioNumerator = 1.0;
      e.CmdData.MoveGearGeneric.RatioDenominator = 1;
    }
    const int slot = Post(k, 0, e);
    TakeIn(k, 0, c.state);
    // The displaced command sits in a different slot from the new one, so both answers can be read
    // side by side: the abort error in the old slot, no error in the new one.
    const Axis_Cmd_t &old = Slot(k, 0, held);
    EXPECT_FALSE(old.Active) << c.name;
    EXPECT_TRUE(old.Error) << c.name;
    EXPECT_EQ(old.ErrorID, MC_ERROR_COMMANDABORT) << c.name;
    EXPECT_FALSE(Slot(k, 0, slot).Error) << c.name;
    EXPECT_EQ(k.priv(0).iCurMode, c.mode) << c.name;
  }
}

// The same through whole cycles: a jog is stopped slowly, the drive drops out, and an unhome
// takes the axis over; the stop is answered 51 and the homing Done.
TEST(CmdIntake, UnhomeAfterTheDriveDroppedOutAnswersTheStop) {
  MoveFixture k;
  k.post(0, AxisCmd_Endless_Plus, 0.0, MC_Aborting, 50.0);
  k.step(200);
  const int stop = k.post_stop(0, 10.0f);  // 5 s to rest
  // The stop has to be still braking when the drive drops out. From 50 at a deceleration of 10 it
  // needs far longer than these three cycles.
  k.step(3);
  k.pins(0).driveStatus = KernelFixture::kSwitchOnDisabled;
  k.step(2);
  ASSERT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_ErrorStop);
  // Confirms the situation the test is about: the axis has already failed, yet the stop is still
  // unanswered. Without this the checks at the end could pass for another reason.
  ASSERT_TRUE(k.cmd(0, stop).Active);
  Axis_Cmd_t e = Cmd(AxisCmd_Home);
  e.CmdData.MoveHome.HomingMode = MC_UnHome;
  const int home = Post(k, 0, e);
  k.step(10);
  EXPECT_TRUE(k.cmd(0, home).Done);
  EXPECT_FALSE(k.cmd(0, stop).Active);
  EXPECT_EQ(k.cmd(0, stop).ErrorID, MC_ERROR_COMMANDABORT);
  EXPECT_EQ(k.priv(0).iCurMode, Mode_IDLE);
}

// A second stop takes over the slot and the limits of the first but does not start the stop
// sequence again. The first stop is answered with the abort error.
TEST(CmdIntake, SecondStopTakesTheNewSlotAndLimits) {
  KernelFixture k(1);
  k.para(0).dData[AxisDcc] = 1000.0;
  k.para(0).dData[AxisJerk] = 0.0;
  k.priv(0).iCurMode = Mode_Velocity;
  Axis_Cmd_t stop = Cmd(AxisCmd_Stop);
  // Limits are taken by magnitude, so -200 becomes 200. A value of 0 means the axis parameter,
  // which is why the second stop, posted with Dcc 0, ends up with 1000.
  stop.CmdData.MoveStop.Dcc = -200.0f;
  stop.CmdData.MoveStop.Jerk = 5000.0f;
  const int first = Post(k, 0, stop);
  TakeIn(k, 0, MC_Axis_ContinousMotion);
  EXPECT_EQ(k.priv(0).iCurMode, Mode_Stop);
  EXPECT_EQ(k.priv(0).iCurMode_1, Mode_Velocity);
  EXPECT_EQ(k.priv(0).iStopSwitchFlag, 10);
  EXPECT_DOUBLE_EQ(k.priv(0).stMove.fDcc, 200.0);
  EXPECT_DOUBLE_EQ(k.priv(0).stMove.fJerk, 5000.0);
  k.priv(0).iStopSwitchFlag = 20;  // the stop module has moved on
  stop.CmdData.MoveStop.Dcc = 0.0f;
  const int second = Post(k, 0, stop);
  TakeIn(k, 0, MC_Axis_Stopping);
  EXPECT_EQ(k.priv(0).stMove.iCmdIdx, second);
  EXPECT_DOUBLE_EQ(k.priv(0).stMove.fDcc, 1000.0);
  // Still the mode from before the first stop. Saving iCurMode again would put Mode_Stop here and
  // lose what the axis was doing.
  EXPECT_EQ(k.priv(0).iCurMode_1, Mode_Velocity);
  // The stop module has left its first step, and a second stop must not send it back to 10.
  EXPECT_EQ(k.priv(0).iStopSwitchFlag, 20);
  EXPECT_EQ(Slot(k, 0, first).ErrorID, MC_ERROR_COMMANDABORT);
}

// The kernel remembers a running command by its slot, but the PLC may reuse that slot before the
// command ends. A late answer must then be dropped, or it would mark a command that has not been
// taken yet.
TEST(CmdIntake, LateAnswerOnlyToTheSlotThatStillHoldsTheCommand) {
  KernelFixture k(1);
  Axis_Cmd_t home = Cmd(AxisCmd_Home);
  home.CmdData.MoveHome.HomingMode = MC_Direct;
  home.iBufidx = 1;
  const int slot = Post(k, 0, home);
  TakeIn(k, 0, MC_Axis_StandStill);
  ASSERT_EQ(k.priv(0).stMove.iCmdIdx, slot);
  // The PLC goes round the ring and posts a new command into that slot.
  for (int i = 0; i < AXIS_CMD_QUEUE_NUM - 1; ++i) {
    // Each entry is taken in at once, so the ring does not fill up. Together with the homing these
    // posts use every slot once, and the next post lands in the homing's slot. Move codes do
    // nothing in this ring, so the homing stays the current command.
    Post(k, 0, Cmd(AxisCmd_Absolute));
    TakeIn(k, 0, MC_Axis_StandStill);
  }
  Axis_Cmd_t other = Cmd(AxisCmd_SetPosition);
  other.iBufidx = 2;
  ASSERT_EQ(Post(k, 0, other), slot);
  NC_CurCmdFeedBack(0, MC_ERROR_COMMANDABORT);
  EXPECT_FALSE(Slot(k, 0, slot).Error);  // the new command is untouched
  // The index is released even though no answer was written; -1 means that no command is held.
  EXPECT_EQ(k.priv(0).stMove.iCmdIdx, -1);

  // Without reuse the answer lands.
  KernelFixture j(1);
  const int s2 = Post(j, 0, home);
  TakeIn(j, 0, MC_Axis_StandStill);
  // An error of 0 reports success: the slot becomes Done and is no longer Active.
  NC_CurCmdFeedBack(0, 0);
  EXPECT_TRUE(Slot(j, 0, s2).Done);
  EXPECT_FALSE(Slot(j, 0, s2).Active);
}

// On an axis that does not move by itself, NC_ClearSingleCmd replaces the normal intake. One call
// answers all waiting moves with the given error but takes one immediate command; a set position
// is still carried out, while a homing is refused.
TEST(CmdIntake, EncoderAxisDrainsItsRings) {
  KernelFixture k(1);
  k.para(0).dData[AxisType] = 1.0;
  Axis_Buf_t move{};
  move.Type = AxisCmd_Absolute;
  const int b0 = nc_ring::post(k.hal().Axis[0].BufQueue, move);
  const int b1 = nc_ring::post(k.hal().Axis[0].BufQueue, move);
  Axis_Cmd_t sp = Cmd(AxisCmd_SetPosition);
  sp.CmdData.SetPosition.Position = 3.0;
  sp.CmdData.SetPosition.Mode = 1;
  const int s = Post(k, 0, sp);
  const int h = Post(k, 0, Cmd(AxisCmd_Home));
  NC_ClearSingleCmd(0, MC_ERROR_AXIS_TYPE_IS_ENCODER);
  EXPECT_EQ(k.hal().Axis[0].BufQueue.CmdBuf[b0].ErrorID, MC_ERROR_AXIS_TYPE_IS_ENCODER);
  EXPECT_EQ(k.hal().Axis[0].BufQueue.CmdBuf[b1].ErrorID, MC_ERROR_AXIS_TYPE_IS_ENCODER);
  EXPECT_TRUE(Slot(k, 0, s).Done);
  EXPECT_EQ(k.priv(0).fDelta, 3.0);
  // The homing was behind the set position in the immediate ring, so it takes a second call to
  // reach it.
  NC_ClearSingleCmd(0, MC_ERROR_AXIS_TYPE_IS_ENCODER);
  EXPECT_EQ(Slot(k, 0, h).ErrorID, MC_ERROR_AXIS_TYPE_IS_ENCODER);
}

// These commands start a mode that runs over many cycles. The intake sets the mode, resets its
// step counters and leaves the slot Active; Done comes later, through NC_CurCmdFeedBack.
TEST(CmdIntake, ModesTakeTheirCommandsAndAnswerLater) {
  struct Case {
    int type, mode;
  } cases[] = {
      {AxisCmd_Calibration, Mode_Calibration},
      {AxisCmd_SelfTuning, Mode_SelfTuning},
      {AxisCmd_RTCalibration, Mode_RTCalibration},
      {AxisCmd_CamIn, Mode_CamIn},
      {AxisCmd_Home, Mode_Home},
      {AxisCmd_Reset, Mode_Reset},
  };
  for (const Case &c : cases) {
    KernelFixture k(2);
    // Three different values, so that a self-tuning which mixes up velocity, acceleration and
    // deceleration is noticed.
    k.para(0).dData[FollowVel] = 11.0;
    k.para(0).dData[FollowAcc] = 22.0;
    k.para(0).dData[FollowDcc] = 33.0;
    NC_private_axis_t &p = k.priv(0);
    // 9 is a leftover step number. A mode that did not reset its counter would resume in the
    // middle of an earlier run, so each one has to be back at its start value after the intake.
    p.stCalibration.iMoveSwitchFlag = 9;
    p.stSelfTuning.iSwitchFlag = 9;
    p.stSelfTuning.iTuneStop = 9;
    p.stCouple.iCamRunSwitchFlag = 9;
    p.stCouple.iCoupleSwitchFlag = 9;
    p.iHomeSwitchFlag = 9;
    Axis_Cmd_t e = Cmd(c.type);
    if (c.type == AxisCmd_CamIn) {
      // Cam-in is refused without a usable table, so this one gets two points with different X,
      // and both scalings are set to 1.
      MC_CamPoints &t = k.hal().CamTable.CamPoint[0];
      t.PointNum = 2;
      t.PointX[1] = 1.0;
      e.CmdData.MoveCamIn.Master = 1;
      e.CmdData.MoveCamIn.MasterScaling = e.CmdData.MoveCamIn.SlaveScaling = 1.0;
    }
    Post(k, 0, e);  // a slot other than 0: the later answer goes to the right one
    TakeIn(k, 0, MC_Axis_StandStill);
    const int slot = Post(k, 0, e);
    TakeIn(k, 0, c.type == AxisCmd_Reset ? MC_Axis_ErrorStop : MC_Axis_StandStill);
    EXPECT_EQ(p.iCurMode, c.mode) << c.type;
    EXPECT_EQ(p.stMove.iCmdIdx, slot) << c.type;
    EXPECT_TRUE(Slot(k, 0, slot).Active) << c.type;
    EXPECT_FALSE(Slot(k, 0, slot).Done || Slot(k, 0, slot).Error) << c.type;
    switch (c.type) {
      case AxisCmd_Calibration:
      // Both calibrations use the same step counter, so either of them has to reset it.
      case AxisCmd_RTCalibration: EXPECT_EQ(p.stCalibration.iMoveSwitchFlag, 0); break;
      case AxisCmd_SelfTuning:
        EXPECT_EQ(p.stSelfTuning.iSwitchFlag, 0);
        EXPECT_EQ(p.stSelfTuning.iTuneStop, 0);
        EXPECT_EQ(p.stMove.fVel, 11.0);
        EXPECT_EQ(p.stMove.fAcc, 22.0);
        EXPECT_EQ(p.stMove.fDcc, 33.0);
        break;
      case AxisCmd_CamIn:
        EXPECT_EQ(p.stCouple.iCamRunSwitchFlag, 0);
        EXPECT_EQ(p.stCouple.iCoupleSwitchFlag, 0);
        EXPECT_EQ(p.stCouple.num, 1);
        EXPECT_EQ(p.stCouple.Master[0], 1);
        break;
      case AxisCmd_Home: EXPECT_EQ(p.iHomeSwitchFlag, 0); break;
      // The reset sequence starts at step 1, unlike the other modes, whose counters start at 0.
      case AxisCmd_Reset: EXPECT_EQ(p.iResetSwitchFlag, 1); break;
    }
    NC_CurCmdFeedBack(0, 0);  // the mode ends
    EXPECT_TRUE(Slot(k, 0, slot).Done) << c.type;
    EXPECT_FALSE(Slot(k, 0, slot).Active) << c.type;
  }
}

// Stop and reset clear everything in front of them: the command that holds the axis, the waiting
// moves and the superimposed moves are all answered with the abort error, and the new command
// holds the axis.
TEST(CmdIntake, StopAndResetCancelTheRunningCommandAndFlushTheMoveRings) {
  for (int type : {AxisCmd_Stop, AxisCmd_Reset}) {
    KernelFixture k(1);
    const int cal = Post(k, 0, Cmd(AxisCmd_Calibration));
    TakeIn(k, 0, MC_Axis_StandStill);
    Axis_Buf_t move{};
    move.Type = AxisCmd_Absolute;
    const int b = nc_ring::post(k.hal().Axis[0].BufQueue, move);
    Superimposed_ctrl sup{};
    sup.Type = AxisCmd_MoveSuperimposed;
    const int su = nc_ring::post(k.hal().Axis[0].SuperQueue, sup);
    const int slot = Post(k, 0, Cmd(type));
    TakeIn(k, 0, MC_Axis_Calibration);
    EXPECT_EQ(Slot(k, 0, cal).ErrorID, MC_ERROR_COMMANDABORT) << type;
    EXPECT_EQ(k.hal().Axis[0].BufQueue.CmdBuf[b].ErrorID, MC_ERROR_COMMANDABORT) << type;
    EXPECT_EQ(k.hal().Axis[0].SuperQueue.CmdBuf[su].ErrorID, MC_ERROR_COMMANDABORT) << type;
    EXPECT_TRUE(nc_ring::empty(k.hal().Axis[0].BufQueue));
    EXPECT_TRUE(Slot(k, 0, slot).Active) << type;
    EXPECT_EQ(k.priv(0).stMove.iCmdIdx, slot) << type;
    EXPECT_EQ(k.priv(0).iCurMode, type == AxisCmd_Stop ? Mode_Stop : Mode_Reset) << type;
    // Just the stop is checked for the mode it interrupted, which it keeps in iCurMode_1.
    if (type == AxisCmd_Stop) {
      EXPECT_EQ(k.priv(0).iCurMode_1, Mode_Calibration);
    }
  }
}

// Follows each limit from the command to the move data. Acc -50 is taken as 50, below the axis's
// 100. Dcc 70 is kept although the axis parameter is 0, so a parameter of 0 does not cap it. Jerk
// 0 falls back to the axis's 1000.
TEST(CmdIntake, GearInTakesTheDynamicLimits) {
  KernelFixture k(2);
  k.para(0).dData[AxisAcc] = 100.0;
  k.para(0).dData[AxisDcc] = 0.0;
  k.para(0).dData[AxisJerk] = 1000.0;
  // A velocity left from an earlier coupling. It must be cleared, because the new coupling would
  // otherwise start from a velocity of 4 that the axis does not have.
  k.priv(0).stCouple.fCalVel_1 = 4.0;
  Axis_Cmd_t gear = Cmd(AxisCmd_GearIn);
  MoveGearGeneric_ctrl &g = gear.CmdData.MoveGearGeneric;
  g.Master = 1;
  g.RatioNumerator = -1.0;
  g.RatioDenominator = 4;
  g.Acc = -50.0;
  g.Dcc = 70.0;
  g.Jerk = 0.0;
  g.SlaveType = MC_GearType_Dynamic;
  Post(k, 0, gear);
  TakeIn(k, 0, MC_Axis_Disabled);  // admitted without power
  const NC_private_axis_t &p = k.priv(0);
  EXPECT_EQ(p.iCurMode, Mode_GearIn);
  EXPECT_EQ(p.stMove.fAcc, 50.0);
  EXPECT_EQ(p.stMove.fDcc, 70.0);
  EXPECT_EQ(p.stMove.fJerk, 1000.0);
  EXPECT_EQ(p.stCouple.fCalVel_1, 0.0);
  EXPECT_EQ(p.stCouple.iSlaveType, MC_GearType_Dynamic);
  EXPECT_EQ(p.stCouple.num, 1);
  EXPECT_EQ(p.stCouple.Master[0], 1);
  // The sign belongs to the ratio: -1 / 4 gives -0.25, and the slave runs against its master. An
  // integer division would give 0.
  EXPECT_EQ(p.stCouple.fGearRatio[0], -0.25);
  EXPECT_EQ(k.hal().Axis[0].PlcToNc.dPlcSet[PTN_GearRatio1], -0.25);
}

TEST(CmdIntake, MultiMasterSkipsEmptyPlacesAndPublishesTheRatios) {
  KernelFixture k(3);
  Axis_Cmd_t multi = Cmd(AxisCmd_MultiMaster);
  MoveMultiMaster_ctrl &m = multi.CmdData.MoveMultiMaster;
  // Empty places stand before and between the real masters, so the kernel has to pack the list:
  // axis 2 goes to index 0 and axis 1 to index 1. Ratios must move along with their masters; a 9
  // in the result would mean that a skipped place was used.
  const int masters[] = {100, 2, 100, 1};
  const int ratios[] = {9, 3, 9, -4};
  for (int i = 0; i < 4; ++i) {
    m.Master[i] = masters[i];
    m.Ratio[i] = ratios[i];
  }
  // A slave type left from an earlier coupling, which the multi-master command has to set back to
  // 0.
  k.priv(0).stCouple.iSlaveType = 2;
  Post(k, 0, multi);
  TakeIn(k, 0, MC_Axis_StandStill);
  const NC_Couple_t &cp = k.priv(0).stCouple;
  EXPECT_EQ(k.priv(0).iCurMode, Mode_GearInMulti);
  ASSERT_EQ(cp.num, 2);
  EXPECT_EQ(cp.Master[0], 2);
  EXPECT_EQ(cp.Master[1], 1);
  EXPECT_EQ(cp.fGearRatio[0], 3.0);
  EXPECT_EQ(cp.fGearRatio[1], -4.0);
  EXPECT_EQ(cp.iSlaveType, 0);
  EXPECT_EQ(k.hal().Axis[0].PlcToNc.dPlcSet[PTN_GearRatio1], 3.0);
  EXPECT_EQ(k.hal().Axis[0].PlcToNc.dPlcSet[PTN_GearRatio2], -4.0);
}

// Ending a coupling must not make a moving axis jump to rest. With power and a coupled velocity
// the axis changes to Mode_CoupleVel and keeps that velocity; otherwise it goes idle and the
// velocity is cleared.
TEST(CmdIntake, CouplingOutKeepsAMovingAxisUnderTheCoupledVelocity) {
  struct Case {
    double vel;
    bool powered;
    int mode;
  } cases[] = {{2.0, true, Mode_CoupleVel}, {-2.0, true, Mode_CoupleVel}, {2.0, false, Mode_IDLE}, {1e-7, true, Mode_IDLE}};
  for (const Case &c : cases) {
    KernelFixture k(1);
    NC_private_axis_t &p = k.priv(0);
    p.iCurMode = Mode_GearIn;
    p.bPower = c.powered;
    p.stCouple.num = 1;
    p.stCouple.fCalVel = c.vel;
    p.stCouple.iCoupleVelSwitchFlag = 9;
    const int slot = Post(k, 0, Cmd(AxisCmd_GearOut));
    TakeIn(k, 0, MC_Axis_SynchronizedMotion);
    // The gear-out is answered at once, also when the axis goes on moving at the coupled velocity.
    EXPECT_TRUE(Slot(k, 0, slot).Done);
    EXPECT_EQ(p.iCurMode, c.mode) << c.vel << " " << c.powered;
    EXPECT_EQ(p.stCouple.num, 0);
    if (c.mode == Mode_CoupleVel) {
      EXPECT_EQ(p.stCouple.fCalVel, c.vel);
      EXPECT_EQ(p.stCouple.iCoupleVelSwitchFlag, 0);
    } else {
      EXPECT_EQ(p.stCouple.fCalVel, 0.0);
    }
  }
}

// Limits above the axis's own are cut down to them, and missing ones are replaced. Velocity 50
// becomes 40 and 0 becomes the default 12; Acc -300 becomes 300 and then 100; Dcc 0 becomes 200.
// Jerk 9 stays, since the axis's jerk parameter of 0 sets no bound.
TEST(CmdIntake, FlyingSawTakesItsLimitsOrIsAnsweredWithThePlannersReason) {
  KernelFixture k(2);
  k.para(0).dData[AxisVeloMax] = 40.0;
  k.para(0).dData[AxisDefaultVel] = 12.0;
  k.para(0).dData[AxisAcc] = 100.0;
  k.para(0).dData[AxisDcc] = 200.0;
  k.para(0).dData[AxisJerk] = 0.0;
  k.priv(0).iCurMode = Mode_Velocity;
  for (double vel : {50.0, 0.0}) {
    Axis_Cmd_t saw = Cmd(AxisCmd_FlyingSaw);
    MoveGearGeneric_ctrl &g = saw.CmdData.MoveGearGeneric;
    g.Master = 1;
    g.RatioNumerator = 3.0;
    g.RatioDenominator = 2;
    g.MasterSyncPosition = 7.0;
    g.SlaveSyncPosition = 8.0;
    g.Vel = vel;
    g.Acc = -300.0;
    g.Dcc = 0.0;
    g.Jerk = 9.0;
    g.SlaveType = MC_GearType_FlySaw_Vel;
    const int slot = Post(k, 0, saw);
    TakeIn(k, 0, MC_Axis_ContinousMotion);
    const NC_Couple_t &cp = k.priv(0).stCouple;
    EXPECT_EQ(cp.fSlaveMaxVel, vel > 0 ? 40.0 : 12.0);
    EXPECT_EQ(cp.fSlaveMaxAcc, 100.0);
    EXPECT_EQ(cp.fSlaveMaxDcc, 200.0);
    EXPECT_EQ(cp.fSlaveMaxJerk, 9.0);
    EXPECT_EQ(cp.fGearRatio[0], 1.5);
    EXPECT_EQ(cp.fMasterPos, 7.0);
    EXPECT_EQ(cp.fSlavePos, 8.0);
    EXPECT_EQ(cp.iSlaveType, MC_GearType_FlySaw_Vel);
    const Axis_Cmd_t &e = Slot(k, 0, slot);
    // Whether a plan exists is left to the planner; the test checks that the answer agrees with
    // it. Without a plan the slot carries the planner's own error, and with one the command stays
    // Active in Mode_GearIn.
    if (!cp.FlySaw.flag) {  // no plan: answered at once, the axis keeps its mode
      EXPECT_TRUE(e.Error);
      EXPECT_GT(e.ErrorID, 0);
      EXPECT_EQ(e.ErrorID, cp.FlySaw.ErrorID);
      EXPECT_EQ(k.priv(0).iCurMode, Mode_Velocity);
    } else {
      EXPECT_TRUE(e.Active);
      EXPECT_EQ(k.priv(0).iCurMode, Mode_GearIn);
    }
  }
}

// Unlike a homing or a move, a reset is accepted on an encoder axis and stays Active until it is
// finished, so it too needs an answer when another reset displaces it.
TEST(CmdIntake, EncoderAxisTakesResetsAndLeavesNoneUnanswered) {
  KernelFixture k(1);
  k.para(0).dData[AxisType] = 1.0;
  const int first = Post(k, 0, Cmd(AxisCmd_Reset));
  NC_ClearSingleCmd(0, MC_ERROR_AXIS_TYPE_IS_ENCODER);
  EXPECT_TRUE(Slot(k, 0, first).Active);
  EXPECT_EQ(k.priv(0).stMove.iCmdIdx, first);
  EXPECT_EQ(k.priv(0).iResetSwitchFlag, 1);
  // A second reset before the first is done takes over; the first is answered.
  const int second = Post(k, 0, Cmd(AxisCmd_Reset));
  NC_ClearSingleCmd(0, MC_ERROR_AXIS_TYPE_IS_ENCODER);
  EXPECT_EQ(Slot(k, 0, first).ErrorID, MC_ERROR_COMMANDABORT);
  EXPECT_FALSE(Slot(k, 0, first).Active);
  EXPECT_TRUE(Slot(k, 0, second).Active);
  EXPECT_EQ(k.priv(0).stMove.iCmdIdx, second);
  // Another axis type drains the same entries with the error it is given.
  k.para(0).dData[AxisType] = 3.0;
  const int third = Post(k, 0, Cmd(AxisCmd_Reset));
  NC_ClearSingleCmd(0, MC_ERROR_AXIS_TYPE_IS_GANTRYSLAVE);
  EXPECT_EQ(Slot(k, 0, third).ErrorID, MC_ERROR_AXIS_TYPE_IS_GANTRYSLAVE);
  // The refused reset must not take over the index. The second one is still running, and its
  // answer would otherwise go to the wrong slot.
  EXPECT_EQ(k.priv(0).stMove.iCmdIdx, second);
}

// A stray value in a read index the kernel owns (here -7 while the axis jogs at 20) would leave the
// ring dead: read as empty by the kernel, as full by the PLC, stop and reset never taken. The
// kernel takes the ring up again at its write index, answers what waited in it with 51 and fails the
// axis, so the jog brakes; a reset posted then is served.
TEST(CmdIntake, ReadIndexOutOfRangeIsRepairedAndStopsTheAxis) {
  enum Ring { Immediate, Buffered, Superimposed, Parameters };
  for (Ring r : {Immediate, Buffered, Superimposed, Parameters}) {
    MoveFixture k;
    MC_Axis_data_t &ax = k.hal().Axis[0];
    const int jog = k.post(0, AxisCmd_Endless_Plus, 0.0, MC_Buffered, 20.0);
    k.step(300);
    // The jog must have reached its constant velocity, so that the braking checked later can only
    // come from the repair.
    ASSERT_NEAR(k.priv(0).fCurSetVel, 20.0, 1e-9) << r;
    int waiting = -1;
    if (r == Immediate) {
      ax.CmdQueue.RdIdx = -7;
    } else if (r == Buffered) {
      // Posted before the index is spoiled, because afterwards the ring looks full to the PLC side
      // and would not accept it.
      waiting = k.post(0, AxisCmd_Absolute, 5.0);  // behind the jog
      ax.BufQueue.RdIdx = 77;
    } else if (r == Superimposed) {
      ax.SuperQueue.RdIdx = -1;
    } else {
      ax.RdWdPara.RdIdx = 10;
    }
    // A single cycle has to find the bad index, repair it and set the axis error, whichever of the
    // four rings it is in.
    k.step();
    EXPECT_EQ(k.priv(0).iErrorCode, MC_ERROR_PARAMETER_NOT_CORRECT) << r;
    EXPECT_TRUE(nc_ring::read_index_ok(ax.CmdQueue) && nc_ring::read_index_ok(ax.BufQueue) &&
                nc_ring::read_index_ok(ax.SuperQueue) && nc_ring::read_index_ok(ax.RdWdPara))
        << r;
    // The jog itself came through the buffered ring, so both it and the move behind it must be
    // answered here; otherwise the PLC would wait for them forever.
    if (r == Buffered) {
      EXPECT_EQ(k.entry(0, jog).ErrorID, MC_ERROR_COMMANDABORT) << r;
      EXPECT_EQ(k.entry(0, waiting).ErrorID, MC_ERROR_COMMANDABORT) << r;
    }
    // The loop ends as soon as the axis stands still and gives up after 100 cycles, so an axis
    // that does not brake fails the next check and does not hang the test.
    for (int i = 0; i < 100 && k.priv(0).fCurSetVel != 0.0; ++i) k.step();
    EXPECT_EQ(k.priv(0).fCurSetVel, 0.0) << r;
    Axis_Cmd_t reset{};
    reset.Type = AxisCmd_Reset;
    const int slot = nc_ring::post(ax.CmdQueue, reset);
    // A negative slot would mean that the ring refused the entry. This shows that the repaired
    // ring is usable from the PLC side as well.
    ASSERT_GE(slot, 0) << r;
    k.step(10);
    EXPECT_TRUE(k.cmd(0, slot).Done) << r;
    EXPECT_EQ(k.priv(0).iErrorCode, 0) << r;
  }
}

}  // namespace
