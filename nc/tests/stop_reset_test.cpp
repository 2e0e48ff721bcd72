// Run-state check, stop and reset.
#include <gtest/gtest.h>

#include <algorithm>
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
  struct Case {
    bool pos_enabled, neg_enabled;
    double vel;
    int torque;
    int error;
  } cases[] = {
      {false, true, 1.0, 0, MC_ERROR_POSITIVE_NO_ENABLE},  {false, true, 0.0, 3, MC_ERROR_POSITIVE_NO_ENABLE},
      {false, true, -1.0, 0, 0},                           {true, false, -1.0, 0, MC_ERROR_NEGATIVE_NO_ENABLE},
      {true, false, 0.0, -3, MC_ERROR_NEGATIVE_NO_ENABLE}, {true, false, 1.0, 0, 0},
  };
  for (const Case &c : cases) {
    MoveFixture k;
    ManagePower_ctrl &pw = k.hal().Axis[0].Special[SpecialCmd_Power].Power;
    pw.EnablePositive = c.pos_enabled;
    pw.EnableNegative = c.neg_enabled;
    NC_private_axis_t &p = k.priv(0);
    p.fCurSetVel = c.vel;
    p.iTorqueCmd = c.torque;
    EXPECT_EQ(NC_Check_RunState(0), c.error) << c.vel << " " << c.torque;
    EXPECT_EQ(p.bErrorLevel, c.error != 0);
    EXPECT_EQ(p.bPowerPosWarn, c.error == MC_ERROR_POSITIVE_NO_ENABLE);
    EXPECT_EQ(p.bPowerNegWarn, c.error == MC_ERROR_NEGATIVE_NO_ENABLE);
    EXPECT_EQ(p.iErrorCode, 0);  // reported while the condition holds, not latched
    p.bIgnorePowerStop = true;  // homing
    EXPECT_EQ(NC_Check_RunState(0), 0);
  }
}

TEST(RunState, CouplingErrorIsLatchedUntilAReset) {
  MoveFixture k;
  NC_private_axis_t &p = k.priv(0);
  p.stCouple.AxisError = MC_ERROR_MASTER_CONFIG_ERROR;
  EXPECT_EQ(NC_Check_RunState(0), MC_ERROR_MASTER_CONFIG_ERROR);
  EXPECT_FALSE(p.bErrorLevel);
  p.stCouple.AxisError = 0;
  EXPECT_EQ(NC_Check_RunState(0), MC_ERROR_MASTER_CONFIG_ERROR);
  EXPECT_TRUE(p.bErrorLevel);  // a latched error is of the stop level
  const int slot = PostCmd(k, AxisCmd_Reset);
  k.step(5);
  EXPECT_TRUE(Cmd(k, slot).Done);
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
  para.bData[EnableLimitNeg] = 1;
  para.dData[SWLimitPos] = 10.0;
  para.dData[SWLimitNeg] = -10.0;
  para.dData[SoftLimitTolerance] = 0.1;
  p.iHomeFlag = 1;
  p.fCurActPos = 9.5;
  p.fCurSetVel = 50.0;  // needs about 1.3 to stop at 1000/s^2
  EXPECT_EQ(NC_Check_RunState(0), 0);
  para.bData[StopInAdvance] = 1;  // the stopping point lies beyond the limit
  EXPECT_EQ(NC_Check_RunState(0), MC_ERROR_SOFTLIMIT_MAXIMUM);
  EXPECT_FALSE(p.bErrorLevel);
  p.fCurActPos = -9.5;
  p.fCurSetVel = -50.0;
  EXPECT_EQ(NC_Check_RunState(0), MC_ERROR_SOFTLIMIT_MINIMUM);
  para.bData[StopInAdvance] = 0;
  p.fCurActPos = -10.05;  // within the tolerance
  EXPECT_EQ(NC_Check_RunState(0), 0);
  p.fCurActPos = -10.2;
  EXPECT_EQ(NC_Check_RunState(0), MC_ERROR_SOFTLIMIT_MINIMUM);
  p.iHomeFlag = 0;  // not homed: no limit
  EXPECT_EQ(NC_Check_RunState(0), 0);
  p.iHomeFlag = 1;
  p.fCurSetVel = 50.0;  // moving away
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

// Without a jerk limit a stop still brakes at its deceleration: the acceleration changes
// within one cycle, the velocity does not.
TEST(Stop, WithoutAJerkLimitBrakesAtItsDeceleration) {
  struct Case {
    bool error_stop;  // by an axis error, else by a Stop command
    double dcc;
  } cases[] = {{false, 250.0}, {true, 1000.0}};
  for (const Case &c : cases) {
    MoveFixture k;
    k.para(0).dData[AxisJerk] = 0.0;
    Axis_Buf_t m{};
    m.Type = AxisCmd_Absolute;
    m.BufData.MovePTP.pos = 100.0;
    m.BufData.MovePTP.vel = 50.0;
    m.BufData.MovePTP.jerk = 1e5;  // the move brings its own
    k.post(0, m);
    k.step(300);
    ASSERT_NEAR(k.priv(0).fCurSetVel, 50.0, 1e-6) << c.error_stop;
    if (c.error_stop)
      k.hal().Axis[0].Special[SpecialCmd_Power].Power.EnablePositive = 0;  // 104 while moving on
    else
      PostCmd(k, AxisCmd_Stop, static_cast<float>(c.dcc));
    double v_1 = k.priv(0).fCurSetVel, dv_max = 0.0;
    int cycles = 0;
    for (; cycles < 2000 && k.priv(0).fCurSetVel > 0.0; ++cycles) {
      k.step();
      dv_max = std::max(dv_max, v_1 - k.priv(0).fCurSetVel);
      v_1 = k.priv(0).fCurSetVel;
    }
    EXPECT_NEAR(cycles, 50.0 / c.dcc * 1000.0, 3) << c.error_stop;
    EXPECT_LE(dv_max, c.dcc * 0.001 + 1e-9) << c.error_stop;
  }
}

// A move that runs into a limit switch (its direction's enable dropped, 104/105) or a software
// limit brakes on the error: from the cycle its entry is answered until it is at rest, the axis
// reads stopping, never standing still (nor disabled) with a velocity.
TEST(Stop, OnAnAxisErrorTheAxisNeverReadsAtRestWithAVelocity) {
  enum Cause { PositiveEnable, NegativeEnable, SoftLimit, PositiveEnableStopAtOnce };
  for (Cause cause : {PositiveEnable, NegativeEnable, SoftLimit, PositiveEnableStopAtOnce}) {
    MoveFixture k;
    // StopTypeInError: the planner is dropped at once, the set velocity's slew brings the axis to rest.
    const bool at_once = cause == PositiveEnableStopAtOnce;
    k.para(0).bData[StopTypeInError] = at_once;
    const double dir = cause == NegativeEnable ? -1.0 : 1.0;
    const int move = k.post(0, AxisCmd_Absolute, 100.0 * dir);
    k.step(300);
    ASSERT_NEAR(k.priv(0).fCurSetVel, 50.0 * dir, 1e-6) << cause;
    ManagePower_ctrl &pw = k.hal().Axis[0].Special[SpecialCmd_Power].Power;
    if (cause == PositiveEnable || at_once) pw.EnablePositive = 0;
    if (cause == NegativeEnable) pw.EnableNegative = 0;
    if (cause == SoftLimit) {
      MC_Axis_para &para = k.para(0);
      para.bData[EnableLimitPos] = 1;
      para.dData[SWLimitPos] = 1.0;  // behind the axis
      para.dData[SWLimitNeg] = -1000.0;
      k.priv(0).iHomeFlag = 1;
    }
    int cycles = 0, stopping = 0;
    for (; cycles < 2000 && (k.entry(0, move).Error == 0 || k.priv(0).fCurSetVel != 0.0); ++cycles) {
      k.step();
      const MC_NcToPlc &st = k.status(0);
      const int state = st.iState[NTP_AxisState];
      if (st.dState[NTP_SetVelo] != 0.0) {
        ASSERT_NE(state, MC_Axis_StandStill) << cause << ", cycle " << cycles << " at " << st.dState[NTP_SetVelo];
        ASSERT_NE(state, MC_Axis_Disabled) << cause << ", cycle " << cycles;
      }
      stopping += state == MC_Axis_Stopping;
    }
    EXPECT_NE(k.entry(0, move).ErrorID, 0) << cause;
    EXPECT_EQ(k.priv(0).fCurSetVel, 0.0) << cause;
    // 50/s at 1000/s^2: some 50 cycles of braking; at once, the slew's five times that.
    EXPECT_GT(stopping, at_once ? 8 : 40) << cause;
    k.step(2);
    EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_StandStill) << cause;
  }
}

// What a scope sees of a braking axis: the peak deceleration of its commanded positions (by finite
// differences) and the distance it takes; and whether it was at rest when its stop was answered.
struct Braking {
  double peak_dcc = 0.0, distance = 0.0;
  bool done_at_rest = true;
  int cycles = 0;
};

// Steps until `answered` (at most 5000 cycles) and on until the axis is at rest.
template <class Answered>
Braking Brake(MoveFixture &k, Answered answered) {
  Braking b;
  const double x0 = k.set_pos(0);
  double x_1 = x0, v_1 = k.priv(0).fCurSetVel;
  bool was_answered = false;
  for (; b.cycles < 5000; ++b.cycles) {
    k.step();
    const double x = k.set_pos(0);
    const double v = (x - x_1) / 0.001;
    if (b.cycles > 0) b.peak_dcc = std::max(b.peak_dcc, (v_1 - v) / 0.001);
    x_1 = x;
    v_1 = v;
    if (!was_answered && answered()) {
      was_answered = true;
      b.done_at_rest = k.priv(0).fCurSetVel == 0.0;
    }
    if (was_answered && k.priv(0).fCurSetVel == 0.0) break;
  }
  b.distance = k.set_pos(0) - x0;
  return b;
}

// A stop with a deceleration or jerk the planner cannot use (1e-7, 1e-9) brakes with the axis's
// own, never on the output stage's slew limit, and is answered once the axis is at rest.
TEST(Stop, ValuesThePlannerCannotUseBrakeWithTheAxisOwn) {
  struct Case {
    float dcc, jerk;
  } cases[] = {{1e-7f, 0.0f}, {0.0f, 1e-9f}, {1e-7f, 1e-9f}};
  for (const Case &c : cases) {
    MoveFixture k;
    k.post(0, AxisCmd_Endless_Plus, 0.0, MC_Buffered, 50.0);
    k.step(300);
    ASSERT_NEAR(k.priv(0).fCurSetVel, 50.0, 1e-9);
    Axis_Cmd_t e{};
    e.Type = AxisCmd_Stop;
    e.CmdData.MoveStop.Dcc = c.dcc;
    e.CmdData.MoveStop.Jerk = c.jerk;
    const int stop = nc_ring::post(k.hal().Axis[0].CmdQueue, e);
    const Braking b = Brake(k, [&] { return Cmd(k, stop).Done || Cmd(k, stop).Error; });
    EXPECT_TRUE(Cmd(k, stop).Done) << c.dcc << " " << c.jerk;
    EXPECT_TRUE(b.done_at_rest) << c.dcc << " " << c.jerk;
    EXPECT_LE(b.peak_dcc, 1000.0 * (1 + 1e-6)) << c.dcc << " " << c.jerk;
    EXPECT_GE(b.distance, 50.0 * 50.0 / 2000.0) << c.dcc << " " << c.jerk;
  }
}

// Under an override of 2 a move with a quarter of the axis's acceleration runs at twice its
// velocity. A stop, an aborting halt or the stop on an axis error brakes it from that velocity
// within the axis's deceleration, over the distance that needs, and answers at rest.
TEST(Stop, AfterAnOverrideAboveOneBrakesFromTheVelocityTheAxisHas) {
  enum How { StopCommand, Halt, EnableDropped };
  for (How how : {StopCommand, Halt, EnableDropped}) {
    MoveFixture k;
    k.hal().Axis[0].PlcToNc.dPlcSet[PTN_Override] = 2.0;
    k.step(300);
    Axis_Buf_t m{};
    m.Type = AxisCmd_Absolute;
    m.BufferMode = MC_Aborting;
    m.BufData.MovePTP.pos = 1000.0;
    m.BufData.MovePTP.vel = 40.0;
    m.BufData.MovePTP.acc = m.BufData.MovePTP.dcc = 250.0;
    m.BufData.MovePTP.jerk = 1e4;
    const int move = k.post(0, m);
    k.step(1000);
    ASSERT_NEAR(k.priv(0).fCurSetVel, 80.0, 1e-6) << how;
    int slot = -1;
    if (how == StopCommand) slot = PostCmd(k, AxisCmd_Stop, 1000.0f);
    if (how == Halt) {
      m.Type = AxisCmd_Halt;
      m.BufData.MovePTP.dcc = 1000.0;
      m.BufData.MovePTP.jerk = 0.0;
      slot = k.post(0, m);
    }
    if (how == EnableDropped) k.hal().Axis[0].Special[SpecialCmd_Power].Power.EnablePositive = 0;
    const Braking b = Brake(k, [&] {
      if (how == StopCommand) return Cmd(k, slot).Done || Cmd(k, slot).Error;
      if (how == Halt) return k.entry(0, slot).Done || k.entry(0, slot).Error;
      return k.entry(0, move).Error != 0;
    });
    EXPECT_LE(b.peak_dcc, 1000.0 * (1 + 1e-6)) << how;
    // 80 at 1000 with a jerk of 1e5: 3.2 for the deceleration, 0.4 more for its jerk.
    EXPECT_GE(b.distance, 3.2 + 0.3) << how;
    if (how == StopCommand) EXPECT_TRUE(Cmd(k, slot).Done) << how;
    if (how == Halt) EXPECT_TRUE(k.entry(0, slot).Done) << how;
    if (how != EnableDropped) EXPECT_TRUE(b.done_at_rest) << how;
  }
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

TEST(Stop, DuringTorqueControlWaitsForTheTorqueToStop) {
  MoveFixture k;
  k.para(0).dData[AxisTorqueMax] = 100.0;
  Axis_Buf_t t{};
  t.Type = AxisCmd_Torque;
  t.BufData.MoveTorque.torque = 5.0;
  t.BufData.MoveTorque.torqueRamp = 100.0;
  t.BufData.MoveTorque.vel = 10.0;
  t.BufData.MoveTorque.dir = MC_Positive_Direction;
  const int entry = nc_ring::post(k.hal().Axis[0].BufQueue, t);
  for (int i = 0; i < 500 && !k.entry(0, entry).Done; ++i) k.step();
  ASSERT_TRUE(k.entry(0, entry).Done);
  const int stop = PostCmd(k, AxisCmd_Stop);
  k.step();
  EXPECT_EQ(k.entry(0, entry).ErrorID, MC_ERROR_COMMANDABORT);
  EXPECT_EQ(k.priv(0).iStopSwitchFlag, 40);
  // The torque ramps down first; the stop is answered in the cycle after it has stopped.
  int cycles = 0, stopped_at = -1;
  for (; cycles < 500 && !Cmd(k, stop).Done; ++cycles) {
    if (stopped_at < 0 && k.priv(0).stTorque.isStop) stopped_at = cycles;
    k.step();
  }
  EXPECT_TRUE(Cmd(k, stop).Done);
  EXPECT_GT(stopped_at, 5);
  EXPECT_EQ(cycles, stopped_at + 1);
  EXPECT_EQ(k.pins(0).torqueCmd, 0);
}

TEST(Stop, ThatMeetsAnAxisErrorIsAnsweredDoneOnceAtRest) {
  MoveFixture k;
  k.post(0, AxisCmd_Absolute, 100.0);
  k.step(300);
  const int stop = PostCmd(k, AxisCmd_Stop, 100.0f);
  k.step(5);
  k.hal().Axis[0].Special[SpecialCmd_Power].Power.EnablePositive = 0;  // error 104 while stopping
  k.step(2);
  EXPECT_EQ(k.priv(0).iStopSwitchFlag, 100);
  EXPECT_FALSE(Cmd(k, stop).Done);
  for (int i = 0; i < 1000 && !Cmd(k, stop).Done; ++i) k.step();
  EXPECT_TRUE(Cmd(k, stop).Done);
  EXPECT_FALSE(Cmd(k, stop).Error);
  EXPECT_FALSE(k.priv(0).stPlan.active);
  EXPECT_NEAR(k.priv(0).fCurSetVel, 0.0, 1e-9);
}

TEST(Reset, FromTheChannelEndsWithoutAnAnswer) {
  MoveFixture k;
  NC_private_axis_t &p = k.priv(0);
  p.iErrorCode = MC_ERROR_AXIS_NO_POWER;
  p.bItpMode = true;
  p.iCurMode = Mode_Reset;
  p.iResetSwitchFlag = 1;
  p.stMove.iCmdIdx = 0;
  for (int i = 0; i < 3; ++i) NC_Reset_Module(0);
  EXPECT_EQ(p.iResetSwitchFlag, 0);
  EXPECT_EQ(p.iCurMode, Mode_IDLE);
  EXPECT_EQ(p.iErrorCode, 0);
  EXPECT_TRUE(p.bGantryReset);
  EXPECT_FALSE(Cmd(k, 0).Done);
  EXPECT_FALSE(Cmd(k, 0).Error);
}

TEST(Reset, AbortsHomingAndFlushesTheRings) {
  MoveFixture k;
  NC_private_axis_t &p = k.priv(0);
  // Homing runs with its command in slot 0.
  PostCmd(k, AxisCmd_Home);
  p.iCurMode = Mode_Home;
  p.iHomeFlag = 1;
  p.bIgnorePowerStop = true;
  p.stMove.iCmdIdx = 0;
  p.stMove.iCmdType = AxisCmd_Home;
  p.stMove.iCmdBufidx = Cmd(k, 0).iBufidx;
  nc_ring::mark_active(Cmd(k, 0));
  k.hal().Axis[0].CmdQueue.RdIdx = 1;
  MC_Profile_FormQueue &fq = k.hal().Axis[0].FormQueue;
  fq.RdIdx = 3;
  fq.WdIdx = 5;
  const int b1 = k.post(0, AxisCmd_Absolute, 1.0);
  const int b2 = k.post(0, AxisCmd_Absolute, 2.0);
  NC_AbortCurCmd(0);
  NC_Reset_MoveQueue(0);
  EXPECT_EQ(Cmd(k, 0).ErrorID, MC_ERROR_COMMANDABORT);
  EXPECT_EQ(p.iHomeFlag, 0);
  EXPECT_FALSE(p.bIgnorePowerStop);
  EXPECT_EQ(k.entry(0, b1).ErrorID, MC_ERROR_COMMANDABORT);
  EXPECT_EQ(k.entry(0, b2).ErrorID, MC_ERROR_COMMANDABORT);
  EXPECT_EQ(k.hal().Axis[0].BufQueue.RdIdx, k.hal().Axis[0].BufQueue.WdIdx);
  EXPECT_EQ(fq.RdIdx, 5);
  EXPECT_EQ(p.iBufSwitchFlag, 0);
  EXPECT_EQ(k.hal().Axis[0].CmdQueue.RdIdx, 1);  // the command ring is not touched
}

}  // namespace
