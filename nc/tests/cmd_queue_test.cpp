// Immediate command intake: admission by axis state, the commands' effects and answers.
#include <gtest/gtest.h>

#include <cmath>

#include "nc/NC_Ring.h"
#include "nc/tests/nc_kernel_fixture.h"

namespace {

Axis_Cmd_t Cmd(int type) {
  Axis_Cmd_t e{};
  e.Type = type;
  return e;
}

int Post(KernelFixture &k, int a, const Axis_Cmd_t &e) { return nc_ring::post(k.hal().Axis[a].CmdQueue, e); }
Axis_Cmd_t &Slot(KernelFixture &k, int a, int slot) { return k.hal().Axis[a].CmdQueue.CmdBuf[slot]; }

// Takes one command in axis state `state` (the state the intake judges by).
void TakeIn(KernelFixture &k, int a, int state) {
  k.priv(a).iAxisState = state;
  NC_HandleCmdQueue(a);
}

TEST(CmdAdmission, TableOfStatesAndCodes) {
  // Codes probed in every state: buffered, stop, each immediate one, unknown ones.
  const int codes[] = {-5, 0, 13, 14, 23, 24, 25, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 99, 100, 101, 102};
  auto expect = [](int state, int cmd) -> int {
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
      default: return cmd == 24 ? 124 : (cmd == 54 || cmd == 57) ? 22 : 0;
    }
  };
  for (int state : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 50, 100, -1, 77})
    for (int cmd : codes) EXPECT_EQ(NC_CheckCmdState(state, cmd), expect(state, cmd)) << state << " " << cmd;
}

TEST(CmdIntake, RefusalIsAnsweredAndTheRingMovesOn) {
  KernelFixture k(1);
  const int slot = Post(k, 0, Cmd(AxisCmd_Stop));
  TakeIn(k, 0, MC_Axis_SynchronizedMotion);
  EXPECT_TRUE(Slot(k, 0, slot).Error);
  EXPECT_EQ(Slot(k, 0, slot).ErrorID, MC_ERROR_AXIS_IS_COUPLING);
  EXPECT_EQ(k.hal().Axis[0].CmdQueue.RdIdx, 1);
  EXPECT_EQ(k.priv(0).iCurMode, Mode_IDLE);
}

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
  EXPECT_DOUBLE_EQ(k.priv(0).fDelta, 100.0);
}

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
  for (const Axis_Cmd_t &e : {sp, stop, gear}) {
    const int slot = Post(k, 0, e);
    TakeIn(k, 0, MC_Axis_StandStill);
    EXPECT_EQ(Slot(k, 0, slot).ErrorID, MC_ERROR_PARAMETER_NOT_CORRECT) << e.Type;
    EXPECT_EQ(k.priv(0).iCurMode, Mode_IDLE) << e.Type;
  }
  EXPECT_EQ(k.priv(0).fDelta, 0.0);
}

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
  Axis_Cmd_t multi = Cmd(AxisCmd_MultiMaster);
  multi.CmdData.MoveMultiMaster.Master[0] = 1;
  multi.CmdData.MoveMultiMaster.Master[1] = 100;
  multi.CmdData.MoveMultiMaster.Master[2] = 100;
  multi.CmdData.MoveMultiMaster.Master[3] = 42;
  int slot = Post(k, 0, multi);
  TakeIn(k, 0, MC_Axis_StandStill);
  EXPECT_EQ(Slot(k, 0, slot).ErrorID, MC_ERROR_MASTER_CONFIG_ERROR);
  multi.CmdData.MoveMultiMaster.Master[3] = 100;
  multi.CmdData.MoveMultiMaster.Ratio[0] = 3;
  slot = Post(k, 0, multi);
  TakeIn(k, 0, MC_Axis_StandStill);
  EXPECT_TRUE(Slot(k, 0, slot).Active);
  EXPECT_EQ(k.priv(0).iCurMode, Mode_GearInMulti);
  EXPECT_EQ(k.priv(0).stCouple.num, 1);
  EXPECT_EQ(k.hal().Axis[0].PlcToNc.dPlcSet[PTN_GearRatio1], 3.0);
}

TEST(CmdIntake, GearInThenGearOutAnswersTheGearIn) {
  KernelFixture k(2);
  Axis_Cmd_t gear = Cmd(AxisCmd_GearIn);
  gear.CmdData.MoveGearGeneric.Master = 1;
  gear.CmdData.MoveGearGeneric.RatioNumerator = 3.0;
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

TEST(CmdIntake, CouplingOutCommandsCheckTheRunningMode) {
  for (int mode : {Mode_GearIn, Mode_CamIn, Mode_GearInMulti}) {
    for (int cmd : {AxisCmd_GearOut, AxisCmd_CamOut}) {
      KernelFixture k(1);
      k.priv(0).iCurMode = mode;
      const int slot = Post(k, 0, Cmd(cmd));
      TakeIn(k, 0, MC_Axis_SynchronizedMotion);
      int expected = 0;
      if (cmd == AxisCmd_GearOut && mode == Mode_CamIn) expected = MC_ERROR_AXIS_IS_CAMIN;
      if (cmd == AxisCmd_CamOut && mode == Mode_GearIn) expected = MC_ERROR_AXIS_IS_GEARIN;
      EXPECT_EQ(Slot(k, 0, slot).ErrorID, expected) << mode << " " << cmd;
      EXPECT_EQ(k.priv(0).iCurMode, expected ? mode : Mode_IDLE);
    }
  }
}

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

TEST(CmdIntake, SecondStopTakesTheNewSlotAndLimits) {
  KernelFixture k(1);
  k.para(0).dData[AxisDcc] = 1000.0;
  k.para(0).dData[AxisJerk] = 0.0;
  k.priv(0).iCurMode = Mode_Velocity;
  Axis_Cmd_t stop = Cmd(AxisCmd_Stop);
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
  EXPECT_EQ(k.priv(0).iCurMode_1, Mode_Velocity);
  EXPECT_EQ(k.priv(0).iStopSwitchFlag, 20);
  EXPECT_EQ(Slot(k, 0, first).ErrorID, MC_ERROR_COMMANDABORT);
}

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
    Post(k, 0, Cmd(AxisCmd_Absolute));
    TakeIn(k, 0, MC_Axis_StandStill);
  }
  Axis_Cmd_t other = Cmd(AxisCmd_SetPosition);
  other.iBufidx = 2;
  ASSERT_EQ(Post(k, 0, other), slot);
  NC_CurCmdFeedBack(0, MC_ERROR_COMMANDABORT);
  EXPECT_FALSE(Slot(k, 0, slot).Error);  // the new command is untouched
  EXPECT_EQ(k.priv(0).stMove.iCmdIdx, -1);

  // Without reuse the answer lands.
  KernelFixture j(1);
  const int s2 = Post(j, 0, home);
  TakeIn(j, 0, MC_Axis_StandStill);
  NC_CurCmdFeedBack(0, 0);
  EXPECT_TRUE(Slot(j, 0, s2).Done);
  EXPECT_FALSE(Slot(j, 0, s2).Active);
}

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
  NC_ClearSingleCmd(0, MC_ERROR_AXIS_TYPE_IS_ENCODER);
  EXPECT_EQ(Slot(k, 0, h).ErrorID, MC_ERROR_AXIS_TYPE_IS_ENCODER);
}

}  // namespace
