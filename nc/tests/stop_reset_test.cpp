// Run-state check, stop and reset.
#include <gtest/gtest.h>

#include <cmath>

#include "nc/tests/nc_move_fixture.h"

namespace {

int PostCmd(MoveFixture &k, int type, float dcc = 0.0f) {
  Axis_Cmd_t e{};
  e.Type = type;
  e.CmdData.MoveStop.Dcc = dcc;
  return nc_ring::post(k.hal().Axis[0].CmdQueue, e);
}
Axis_Cmd_t &Cmd(MoveFixture &k, int slot) { return k.hal().Axis[0].CmdQueue.CmdBuf[slot]; }

TEST(RunState, DirectionEnables) {
  MoveFixture k;
  k.hal().Axis[0].Special[SpecialCmd_Power].Power.EnablePositive = 0;
  NC_private_axis_t &p = k.priv(0);
  p.fCurSetVel = 1.0;
  EXPECT_EQ(NC_Check_RunState(0), MC_ERROR_POSITIVE_NO_ENABLE);
  EXPECT_TRUE(p.bErrorLevel);
  EXPECT_TRUE(p.bPowerPosWarn);
  p.fCurSetVel = -1.0;
  EXPECT_EQ(NC_Check_RunState(0), 0);
  p.fCurSetVel = 1.0;
  p.bIgnorePowerStop = true;  // homing
  EXPECT_EQ(NC_Check_RunState(0), 0);
}

TEST(RunState, MotionWithoutPowerIsLatched) {
  MoveFixture k;
  NC_private_axis_t &p = k.priv(0);
  p.bPower = false;
  EXPECT_EQ(NC_Check_RunState(0), 0);  // at rest: no error
  p.fCurSetVel = 0.5;
  EXPECT_EQ(NC_Check_RunState(0), MC_ERROR_AXIS_NO_POWER);
  p.fCurSetVel = 0.0;
  EXPECT_EQ(NC_Check_RunState(0), MC_ERROR_AXIS_NO_POWER);
  EXPECT_EQ(p.iErrorCode, MC_ERROR_AXIS_NO_POWER);
}

TEST(RunState, LagAndSoftLimits) {
  MoveFixture k;
  NC_private_axis_t &p = k.priv(0);
  MC_Axis_para &para = k.para(0);
  para.bData[PosLagMonitor] = 1;
  para.dData[MaxPosLagValue] = 0.4;
  p.fFollowError = 0.5;
  EXPECT_EQ(NC_Check_RunState(0), MC_ERROR_FOLLOW_ERROR_TOO_LARGE);
  EXPECT_FALSE(p.bErrorLevel);
  p.fFollowError = 0.0;
  EXPECT_EQ(NC_Check_RunState(0), 0);

  para.bData[EnableLimitPos] = 1;
  para.dData[SWLimitPos] = 10.0;
  para.dData[SoftLimitTolerance] = 0.1;
  p.iHomeFlag = 1;
  p.fCurActPos = 9.5;
  p.fCurSetVel = 50.0;  // needs about 1.3 to stop at 1000/s^2
  EXPECT_EQ(NC_Check_RunState(0), 0);
  para.bData[StopInAdvance] = 1;
  EXPECT_EQ(NC_Check_RunState(0), MC_ERROR_SOFTLIMIT_MAXIMUM);
  p.fCurSetVel = -50.0;  // moving away
  p.fCurActPos = 10.5;
  para.bData[StopInAdvance] = 0;
  EXPECT_EQ(NC_Check_RunState(0), 0);
}

TEST(Stop, DeceleratesFlushesAndAnswers) {
  MoveFixture k;
  const int move = k.post(0, AxisCmd_Absolute, 100.0);
  const int queued = k.post(0, AxisCmd_Absolute, 0.0);
  k.step(400);
  ASSERT_GT(k.priv(0).fCurSetVel, 40.0);
  const int stop = PostCmd(k, AxisCmd_Stop, 500.0f);
  k.step();
  EXPECT_EQ(k.entry(0, move).ErrorID, MC_ERROR_COMMANDABORT);
  EXPECT_EQ(k.entry(0, queued).ErrorID, MC_ERROR_COMMANDABORT);
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_Stopping);
  int cycles = 0;
  for (; cycles < 2000 && !Cmd(k, stop).Done; ++cycles) k.step();
  EXPECT_TRUE(Cmd(k, stop).Done);
  EXPECT_GT(cycles, 80);  // 50/s at 500/s^2: about 100 cycles
  EXPECT_NEAR(k.priv(0).fCurSetVel, 0.0, 1e-9);
  k.step();
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_StandStill);
}

TEST(Reset, ClearsErrorsAndPulsesTheDriveFaultReset) {
  for (bool fault_clears : {true, false}) {
    MoveFixture k;
    k.pins(0).driveStatus = 0x8;  // the drive reports a fault
    k.step();
    EXPECT_EQ(k.priv(0).iErrorCode, MC_ERROR_OPERA_IN_ERROR);
    EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_ErrorStop);
    const int slot = PostCmd(k, AxisCmd_Reset);
    int pulses = 0;
    for (int i = 0; i < 40 && !Cmd(k, slot).Done && !Cmd(k, slot).Error; ++i) {
      k.step();
      if (k.pins(0).driveControl & 128) {
        ++pulses;
        if (fault_clears && pulses == 3) k.pins(0).driveStatus = 0x0;
      }
    }
    if (fault_clears) {
      EXPECT_TRUE(Cmd(k, slot).Done);
      EXPECT_EQ(pulses, 3);
      k.step();
      EXPECT_EQ(k.priv(0).iErrorCode, 0);
    } else {
      EXPECT_EQ(Cmd(k, slot).ErrorID, MC_ERROR_OPERA_IN_ERROR);
      EXPECT_EQ(pulses, 10);
    }
  }
}

TEST(Reset, FlushesTheSuperimposedRing) {
  MoveFixture k;
  MC_Superimposed_BufQueue &q = k.hal().Axis[0].SuperQueue;
  q.RdIdx = 2;
  q.WdIdx = 1;  // slots 2 and 0 pending
  NC_Reset_MoveQueue(0);
  EXPECT_EQ(q.CmdBuf[2].ErrorID, MC_ERROR_COMMANDABORT);
  EXPECT_EQ(q.CmdBuf[0].ErrorID, MC_ERROR_COMMANDABORT);
  EXPECT_EQ(q.CmdBuf[1].ErrorID, 0);
  EXPECT_EQ(q.RdIdx, 1);
  EXPECT_EQ(q.WdIdx, 1);
}

}  // namespace
