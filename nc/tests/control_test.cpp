// The control cycle: start values, pass order of masters and slaves, status publication.
#include <gtest/gtest.h>

#include <cstring>

#include "nc/NC_ParaHold.h"
#include "nc/tests/nc_kernel_fixture.h"

namespace {

// Axis `slave` in gear with the given masters at ratio 1.
void Gear(KernelFixture &k, int slave, std::initializer_list<int> masters) {
  NC_private_axis_t &p = k.priv(slave);
  p.iCurMode = Mode_GearIn;
  p.iAxisState = MC_Axis_SynchronizedMotion;
  p.stCouple.iGearRunSwitchFlag = 2;
  p.stCouple.num = 0;
  for (int m : masters) {
    p.stCouple.Master[p.stCouple.num] = m;
    p.stCouple.fGearRatio[p.stCouple.num] = 1.0;
    ++p.stCouple.num;
  }
}

// A powered axis moving at constant planned velocity v.
void Drive(KernelFixture &k, int a, double v) {
  k.para(a).bData[EncoderDir] = 1;
  k.para(a).dData[AxisAcc] = 1e6;
  k.para(a).dData[AxisDcc] = 1e6;
  k.para(a).dData[AxisVeloMax] = 1e6;
  k.power(a);
  k.priv(a).fItpVelCmd = v;
}

TEST(ControlStart, WritesTheStartValues) {
  KernelFixture k(3, 2);
  NC_hal_data_t &h = k.hal();
  EXPECT_EQ(h.UsedAxisNum, 3);
  EXPECT_EQ(h.UsedChannelNum, 2);
  EXPECT_STREQ(h.Version, "1.29.48a34157");
  EXPECT_EQ(k.shmem_size(), 2340308.0);
  EXPECT_EQ(k.aux_size(), 232716.0);
  EXPECT_EQ(k.aux().AxisNUm, 3);
  EXPECT_EQ(k.aux().ChanNum, 2);
  for (int i = 0; i < NC_AXIS_SLOT_NUM; ++i) EXPECT_EQ(h.Axis[i].NcToPlc.iState[NTP_AxisId], i);
  for (int i = 0; i < NC_AXIS_SLOT_NUM; ++i) {
    const bool used = i < 3;
    EXPECT_EQ(h.Axis[i].NcToPlc.iState[NTP_AxisState], used ? MC_Axis_Disabled : 0) << i;
    EXPECT_EQ(h.Axis[i].PlcToNc.dPlcSet[PTN_Override], used ? 1.0 : 0.0) << i;
    EXPECT_EQ(h.Para.AxisPara[i].dData[AxisDefaultVel], used ? 100.0 : 0.0) << i;
    EXPECT_EQ(h.Para.AxisPara[i].dData[AxisOutPutScale], used ? 0.0001 : 0.0) << i;
  }
  EXPECT_EQ(h.Chan[1].Status.VelFactor, 1.0);
  EXPECT_EQ(h.Chan[2].Status.VelFactor, 0.0);
  EXPECT_EQ(k.priv(0).iVelAdjustMode_1, -1);
  EXPECT_EQ(k.priv(0).stCouple.SlavesID[19], -1);
  EXPECT_EQ(g_NC.pri->ChanPri[1]->iMode, ItpMode_AxisCtrl);
  // Private records: configured axes and the spare slots only.
  EXPECT_NE(g_NC.pri->AxisPri[100], nullptr);
  EXPECT_EQ(g_NC.pri->AxisPri[3], nullptr);
  EXPECT_NE(g_NC.pri->ChanPri[12], nullptr);
  EXPECT_EQ(g_NC.pri->ChanPri[2], nullptr);
}

TEST(ControlStart, ClampsTheCounts) {
  EXPECT_EQ(NC_ClampAxisNum(150), 100);
  EXPECT_EQ(NC_ClampAxisNum(-3), 0);
  EXPECT_EQ(NC_ClampChannelNum(20), 12);
  KernelFixture k(-3, 0);
  EXPECT_EQ(k.hal().UsedAxisNum, 0);
  EXPECT_NE(g_NC.pri->AxisPri[100], nullptr);
  k.cycle(3);  // nothing to run, nothing breaks
}

// A hold on the parameter block with a lease: the kernel counts the lease down with its period and
// drops the hold with it; a raised flag without a lease is nobody's hold and stays.
TEST(ControlStart, AHoldOnTheParameterBlockEndsWithItsLease) {
  KernelFixture k(1, 0, 250000);  // 0.25 ms: four cycles a millisecond
  MC_Para_t &para = k.hal().Para;
  nc_para_hold::Take(para, 3);
  k.cycle(11);
  EXPECT_EQ(para.UpdatePara, 1);
  EXPECT_EQ(para.UpdateParaLease, 1);
  EXPECT_TRUE(nc_para_hold::Renew(para, 3));  // the holder renews it: 3 ms more, less the millisecond under way
  k.cycle(8);
  EXPECT_EQ(para.UpdatePara, 1);
  k.cycle(8);
  EXPECT_EQ(para.UpdatePara, 0);
  EXPECT_EQ(para.UpdateParaLease, 0);
  EXPECT_FALSE(nc_para_hold::Renew(para, 3));  // too late: the holder learns its hold ran out

  para.UpdatePara = 1;
  k.cycle(100);
  EXPECT_EQ(para.UpdatePara, 1);
}

TEST(ControlPasses, SlaveBelowItsMasterSeesTheMastersNewVelocity) {
  KernelFixture k(2);
  Drive(k, 1, 50.0);
  Drive(k, 0, 0.0);
  Gear(k, 0, {1});
  k.cycle();
  EXPECT_DOUBLE_EQ(k.priv(1).fCurSetVel, 50.0);
  // The slave ran after its master in the same call: its coupled velocity is the master's
  // velocity of this cycle, not of the last one (which was 0).
  EXPECT_DOUBLE_EQ(k.priv(0).stCouple.fCalVel, 50.0);
  EXPECT_TRUE(k.priv(0).bUpdate);
}

TEST(ControlPasses, LongestChainOfInversionsRunsInOneCall) {
  // 0 <- 1 <- 2 <- ... <- 99: every slave has a lower number than its master, so the
  // call needs 100 passes, one short of the limit.
  KernelFixture k(100);
  for (int a = 0; a < 100; ++a) Drive(k, a, 0.0);
  k.priv(99).fItpVelCmd = 7.0;
  for (int a = 0; a < 99; ++a) Gear(k, a, {a + 1});
  k.cycle();
  for (int a = 0; a < 99; ++a) {
    EXPECT_DOUBLE_EQ(k.priv(a).stCouple.fCalVel, 7.0) << a;
    EXPECT_EQ(k.priv(a).iErrorCode, 0) << a;
  }
}

TEST(ControlPasses, MasterThatNamesNoConfiguredAxisCountsAsReady) {
  KernelFixture k(2);
  for (int master : {100, 2, 57, -1, 1000}) {
    Gear(k, 0, {master});
    k.cycle();
    EXPECT_TRUE(k.priv(0).bUpdate) << master;
    EXPECT_EQ(k.priv(0).iErrorCode, 0) << master;
  }
  k.priv(0).stCouple.num = 12345;  // a count beyond the list is read as the whole list
  k.cycle();
  EXPECT_TRUE(k.priv(0).bUpdate);
}

TEST(ControlPasses, MutualMastersRaiseAnAxisErrorInsteadOfFreezing) {
  KernelFixture k(3);
  for (int a = 0; a < 3; ++a) Drive(k, a, 0.0);
  Gear(k, 0, {1});
  Gear(k, 1, {0});
  Gear(k, 2, {0});  // hangs off the cycle without being part of it
  k.cycle();
  for (int a : {0, 1}) {
    EXPECT_TRUE(k.priv(a).bUpdate) << a;
    EXPECT_EQ(k.priv(a).iErrorCode, MC_ERROR_MASTER_CONFIG_ERROR) << a;
    EXPECT_EQ(k.status(a).iState[NTP_AxisState], MC_Axis_ErrorStop) << a;
    EXPECT_EQ(k.pins(a).axisError, uint32_t(MC_ERROR_MASTER_CONFIG_ERROR)) << a;
  }
  // The slave hanging off the cycle runs, and hears of its master's error.
  EXPECT_TRUE(k.priv(2).bUpdate);
  EXPECT_EQ(k.priv(2).iErrorCode, MC_ERROR_GROUP_AXIS_IN_ERRORSTOP);
  EXPECT_EQ(k.status(2).iState[NTP_AxisState], MC_Axis_SynchronizedMotion);

  // An axis geared to itself is the shortest such cycle.
  KernelFixture self(1);
  Gear(self, 0, {0});
  self.cycle();
  EXPECT_TRUE(self.priv(0).bUpdate);
  EXPECT_EQ(self.priv(0).iErrorCode, MC_ERROR_MASTER_CONFIG_ERROR);
}

TEST(ControlPasses, SlaveWaitsOnlyInSynchronisedState) {
  // In the cycle that accepts a gear command the published state is not yet synchronised.
  KernelFixture k(2);
  Drive(k, 1, 20.0);
  Drive(k, 0, 0.0);
  Gear(k, 0, {1});
  k.priv(0).iAxisState = MC_Axis_StandStill;
  k.cycle();
  EXPECT_DOUBLE_EQ(k.priv(0).stCouple.fCalVel, 0.0);  // ran before its master
  EXPECT_EQ(k.priv(0).iAxisState, MC_Axis_SynchronizedMotion);
  k.cycle();
  EXPECT_DOUBLE_EQ(k.priv(0).stCouple.fCalVel, 20.0);
}

struct StateCase {
  const char *name;
  void (*set)(NC_private_axis_t &);
  int expected;
};

TEST(ControlStatus, AxisStateRulesInPriorityOrder) {
  // Each case sets the fields of its rule on top of all lower-priority ones.
  const StateCase cases[] = {
      {"idle", [](NC_private_axis_t &p) { p.bPower = true; }, MC_Axis_StandStill},
      {"superimposed in idle",
       [](NC_private_axis_t &p) { p.bPower = true, p.bSuperimposeding = true; }, MC_Axis_DiscreteMotion},
      {"continuous", [](NC_private_axis_t &p) { p.bPower = true, p.iCurMode = Mode_Velocity; },
       MC_Axis_ContinousMotion},
      {"torque", [](NC_private_axis_t &p) { p.bPower = true, p.iCurMode = Mode_Torque; },
       MC_Axis_ContinousMotion},
      {"discrete", [](NC_private_axis_t &p) { p.bPower = true, p.iCurMode = Mode_Absolute; },
       MC_Axis_DiscreteMotion},
      {"self-tuning", [](NC_private_axis_t &p) { p.bPower = true, p.iCurMode = Mode_SelfTuning; },
       MC_Axis_SelfTuning},
      {"calibration", [](NC_private_axis_t &p) { p.bPower = true, p.iCurMode = Mode_RTCalibration; },
       MC_Axis_Calibration},
      {"following", [](NC_private_axis_t &p) { p.bPower = true, p.iCurMode = Mode_LeapFrog; },
       MC_Axis_Following},
      {"homing", [](NC_private_axis_t &p) { p.bPower = true, p.iCurMode = Mode_Home; }, MC_Axis_Homing},
      {"stopping on error",
       [](NC_private_axis_t &p) { p.bPower = true, p.iCurMode = Mode_Home, p.bStopping = true; },
       MC_Axis_Stopping},
      {"stop", [](NC_private_axis_t &p) { p.bPower = true, p.iCurMode = Mode_Stop; }, MC_Axis_Stopping},
      {"disabled", [](NC_private_axis_t &p) { p.bPower = false, p.iCurMode = Mode_Stop; }, MC_Axis_Disabled},
      {"error", [](NC_private_axis_t &p) { p.iCurMode = Mode_Stop, p.iErrorCode = 50; }, MC_Axis_ErrorStop},
      {"synchronised",
       [](NC_private_axis_t &p) { p.iErrorCode = 50, p.iCurMode = Mode_CamIn; }, MC_Axis_SynchronizedMotion},
      {"reset", [](NC_private_axis_t &p) { p.iErrorCode = 50, p.iCurMode = Mode_Reset; }, MC_Axis_Reset},
      {"interpolation",
       [](NC_private_axis_t &p) { p.iCurMode = Mode_Reset, p.bItpMode = true; }, MC_Axis_Interpolation},
  };
  for (const StateCase &c : cases) {
    KernelFixture k(1);
    c.set(k.priv(0));
    NC_UpdateNcToPlc(0);
    EXPECT_EQ(k.status(0).iState[NTP_AxisState], c.expected) << c.name;
    EXPECT_EQ(k.pins(0).axisState, uint32_t(c.expected)) << c.name;
  }
  // A mode no rule names keeps the state of the last cycle.
  KernelFixture k(1);
  k.priv(0).bPower = true;
  k.priv(0).iAxisState = MC_Axis_Homing;
  k.priv(0).iCurMode = 77;
  NC_UpdateNcToPlc(0);
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_Homing);
}

TEST(ControlStatus, SoftLimitWarnings) {
  struct Case {
    bool enable, homed;
    double pos;
    bool pos_warn, neg_warn;
  };
  // limits +10 / -10, tolerance 0.5
  const Case cases[] = {
      {true, true, 10.5, true, false},     // exactly at limit plus tolerance
      {true, true, 10.49, false, false},
      {true, false, 1e6, false, false},    // not homed: +-1e20
      {false, true, 1e6, false, false},    // not enabled
      {true, true, -10.5, false, true},
      {true, true, -10.4, false, false},
      {true, false, -1e6, false, false},
  };
  for (const Case &c : cases) {
    KernelFixture k(1);
    MC_Axis_para &para = k.para(0);
    para.bData[EnableLimitPos] = para.bData[EnableLimitNeg] = c.enable;
    para.dData[SWLimitPos] = 10.0;
    para.dData[SWLimitNeg] = -10.0;
    para.dData[SoftLimitTolerance] = 0.5;
    k.priv(0).iHomeFlag = c.homed ? 1 : 0;
    k.priv(0).fDelta = c.pos - 1.0;  // external position = internal + fDelta
    k.priv(0).fCurActPos = 1.0;
    NC_UpdateNcToPlc(0);
    EXPECT_EQ(k.status(0).bState[NTP_PosSoftWarn] != 0, c.pos_warn) << c.pos << " homed " << c.homed;
    EXPECT_EQ(k.status(0).bState[NTP_NegSoftWarn] != 0, c.neg_warn) << c.pos << " homed " << c.homed;
  }
}

TEST(ControlStatus, LagWarningIsStrictlyGreater) {
  KernelFixture k(1);
  k.para(0).bData[PosLagMonitor] = 1;
  k.para(0).dData[MaxPosLagValue] = 0.5;
  for (double lag : {0.5, -0.5, 0.5000001, -0.6}) {
    k.priv(0).fFollowError = lag;
    NC_UpdateNcToPlc(0);
    EXPECT_EQ(k.status(0).bState[NTP_PosLagWarn] != 0, lag > 0.5 || lag < -0.5) << lag;
  }
  k.para(0).bData[PosLagMonitor] = 0;
  NC_UpdateNcToPlc(0);
  EXPECT_EQ(k.status(0).bState[NTP_PosLagWarn], 0);
}

TEST(ControlStatus, PublishesMotionAndPins) {
  KernelFixture k(1);
  NC_private_axis_t &p = k.priv(0);
  p.bPower = true;
  p.fDelta = 100.0;
  p.fCurActPos = 2.0;
  p.fCurSetPos = 3.0;
  p.fCurSetVel = 4.0;
  p.fTargetPos = 9.0;
  k.pins(0).driveStatus = 0x8 | 0x7;
  k.pins(0).torqueFb = -12;
  NC_UpdateNcToPlc(0);
  MC_NcToPlc &st = k.status(0);
  EXPECT_EQ(st.dState[NTP_ActPos], 102.0);
  EXPECT_EQ(st.dState[NTP_SetPos], 103.0);
  EXPECT_EQ(st.dState[NTP_SetAcc], 4000.0);   // from 0 in one 1 ms cycle
  EXPECT_EQ(st.dState[NTP_SetJerk], 4e6);
  EXPECT_EQ(st.dState[NTP_ActTorque], -12.0);
  EXPECT_EQ(st.iState[NTP_DriveState], 0xF);
  EXPECT_NE(st.bState[NTP_DriveError], 0);
  EXPECT_EQ(k.pins(0).jointPosCmd, 3.0);  // pins carry internal coordinates
  EXPECT_EQ(k.pins(0).jointAccCmd, 4000.0);
  NC_UpdateNcToPlc(0);
  EXPECT_EQ(st.dState[NTP_SetAcc], 0.0);
  EXPECT_EQ(st.dState[NTP_SetJerk], -4e6);
}

TEST(ControlStatus, EncoderAxisPublishesTheShortForm) {
  KernelFixture k(1);
  k.para(0).dData[AxisType] = 1.0;
  k.status(0).iState[NTP_Curmode] = 42;
  k.pins(0).axisMode = 42;
  k.priv(0).iCurMode = Mode_Velocity;
  k.cycle();
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_EncoderAxis);
  EXPECT_EQ(k.status(0).iState[NTP_Curmode], 42);
  EXPECT_EQ(k.pins(0).axisMode, 42u);
  k.para(0).dData[AxisType] = 3.0;
  k.cycle();
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_GantrySlave);
}

TEST(ControlStatus, AbsoluteEncoderCountsAsHomed) {
  KernelFixture k(1);
  k.para(0).bData[EncoderType] = 1;
  k.cycle();
  EXPECT_EQ(k.status(0).iState[NTP_HomingState], 1);
  k.para(0).bData[EncoderType] = 0;
  k.cycle();
  EXPECT_EQ(k.status(0).iState[NTP_HomingState], 0);
}

}  // namespace
