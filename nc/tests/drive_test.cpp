// Drive power (CiA 402 control word) and encoder-only axes.
#include <gtest/gtest.h>

#include <cmath>

#include "nc/tests/nc_move_fixture.h"

namespace {

TEST(DrivePower, ControlWordSequence) {
  KernelFixture k(1);
  ManagePower_ctrl &pw = k.hal().Axis[0].Special[SpecialCmd_Power].Power;
  pw.Enable = 1;
  struct Step {
    uint32_t status, word;
    bool powered;
  } steps[] = {{0x0, 6, false}, {0x40, 6, false}, {0x21, 7, false}, {0x23, 15, false}, {0x27, 31, true}};
  for (const Step &s : steps) {
    k.pins(0).driveStatus = s.status;
    k.cycle();
    EXPECT_EQ(k.pins(0).driveControl, s.word) << s.status;
    EXPECT_EQ(pw.Status != 0, s.powered) << s.status;
    EXPECT_EQ(k.pins(0).driveDone, s.powered) << s.status;
  }
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_StandStill);
  pw.Enable = 0;  // withdrawn while in operation
  k.cycle();
  EXPECT_EQ(k.pins(0).driveControl, 6u);
  EXPECT_FALSE(pw.Status);
  EXPECT_FALSE(k.priv(0).bPower);
}

// Only "operation enabled" powers the axis, and a drive with its fault bit set is never sent
// more than "shut down" (with the fault-reset bit while a reset runs), whatever else its
// status word shows.
TEST(DrivePower, StatusWordsThatAreNotOperationEnabled) {
  struct Case {
    uint32_t status;
    uint32_t word;  // with power requested
    bool fault;
  } cases[] = {
      {0x07, 6, false},        // quick stop active: the drive brakes on its own
      {0x47, 6, false},        // operation bits with switch on disabled
      {0x67, 6, false},        // the same with quick stop
      {0x37, 31, false},       // operation enabled, voltage bit set: bit 4 is not part of the state
      {0xFFFFFFF7, 6, false},  // every bit but the fault bit
      {0x0F, 6, true},         // fault reaction active
      {0x2F, 6, true},
      {0x4F, 6, true},
      {0x08, 6, true},
      {0xFFFFFFFF, 6, true},
  };
  for (const Case &c : cases) {
    KernelFixture k(1);
    ManagePower_ctrl &pw = k.hal().Axis[0].Special[SpecialCmd_Power].Power;
    k.para(0).dData[AxisOutPutScale] = 0.001;
    pw.Enable = 1;
    k.pins(0).driveStatus = c.status;
    k.cycle();
    EXPECT_EQ(k.pins(0).driveControl, c.word) << std::hex << c.status;
    EXPECT_EQ(k.priv(0).bPower, c.word == 31) << std::hex << c.status;
    EXPECT_EQ(pw.Status != 0, c.word == 31) << std::hex << c.status;
    EXPECT_EQ(k.priv(0).iErrorCode, c.fault ? MC_ERROR_OPERA_IN_ERROR : 0) << std::hex << c.status;
    if (!c.fault) continue;
    // During a reset the fault-reset bit rides on "shut down".
    Axis_Cmd_t reset{};
    reset.Type = AxisCmd_Reset;
    nc_ring::post(k.hal().Axis[0].CmdQueue, reset);
    pw.Enable = 1;  // as the PLC's power block writes it every scan
    for (int i = 0; i < 5 && !(k.pins(0).driveControl & 128u); ++i) k.cycle();
    EXPECT_EQ(k.pins(0).driveControl, 6u + 128u) << std::hex << c.status;
  }
}

// A reset command on a faulted drive: the fault-reset bit rides on the control word for
// ten cycles at most, or until the drive drops its fault bit.
TEST(DrivePower, ResetPulsesTheFaultResetBit) {
  struct Case {
    int fault_cycles;  // pulse cycles after which the drive drops its fault bit
    int with_bit;
  } cases[] = {{100, 10}, {3, 3}};
  for (const Case &c : cases) {
    KernelFixture k(1);
    ManagePower_ctrl &pw = k.hal().Axis[0].Special[SpecialCmd_Power].Power;
    pw.Enable = 1;
    k.pins(0).driveStatus = 0x8;
    k.cycle();
    EXPECT_EQ(pw.ErrorID, MC_ERROR_OPERA_IN_ERROR);
    EXPECT_TRUE(pw.Error);
    EXPECT_FALSE(pw.Enable);  // the request is dropped until the PLC's next scan
    EXPECT_EQ(k.priv(0).iErrorCode, MC_ERROR_OPERA_IN_ERROR);
    EXPECT_EQ(k.pins(0).driveControl, 6u);
    Axis_Cmd_t reset{};
    reset.Type = AxisCmd_Reset;
    const int r = nc_ring::post(k.hal().Axis[0].CmdQueue, reset);
    int with_bit = 0;
    for (int i = 0; i < 30; ++i) {
      k.cycle();
      if ((k.pins(0).driveControl & 128) && ++with_bit >= c.fault_cycles) k.pins(0).driveStatus = 0x0;
    }
    EXPECT_EQ(with_bit, c.with_bit) << c.fault_cycles;
    EXPECT_FALSE(k.priv(0).bDriveReset);
    EXPECT_EQ(k.priv(0).fDriveResetCount, 0.0);
    const bool cleared = c.fault_cycles < 10;
    const Axis_Cmd_t &answer = k.hal().Axis[0].CmdQueue.CmdBuf[r];
    EXPECT_EQ(answer.Done != 0, cleared);
    EXPECT_EQ(answer.ErrorID, cleared ? 0 : MC_ERROR_OPERA_IN_ERROR);
    EXPECT_EQ(pw.Error != 0, !cleared);
    EXPECT_EQ(pw.ErrorID, cleared ? 0 : MC_ERROR_OPERA_IN_ERROR);
  }
}

// A drive that leaves "operation enabled" without a fault (safe torque off) takes the power
// from the axis at once: the move ends with 50 and the set-points follow the drive, so that
// nothing jumps when it comes back.
TEST(DrivePower, FollowsADriveThatLeavesOperation) {
  MoveFixture k;
  ManagePower_ctrl &pw = k.hal().Axis[0].Special[SpecialCmd_Power].Power;
  const int slot = k.post(0, AxisCmd_Absolute, 100.0);
  k.step(300);
  ASSERT_NEAR(k.priv(0).fCurSetVel, 50.0, 1e-6);
  k.pins(0).driveStatus = KernelFixture::kSwitchOnDisabled;
  k.step();
  EXPECT_FALSE(k.priv(0).bPower);
  EXPECT_FALSE(pw.Status);
  EXPECT_FALSE(pw.Error);
  EXPECT_FALSE(k.pins(0).driveDone);
  EXPECT_EQ(k.pins(0).driveControl, 6u);
  k.step();
  EXPECT_EQ(k.entry(0, slot).ErrorID, MC_ERROR_AXIS_NO_POWER);
  EXPECT_EQ(k.priv(0).iErrorCode, MC_ERROR_AXIS_NO_POWER);
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_ErrorStop);

  // The drive coasts on by 0.3 and stands: the set position goes with it.
  for (int i = 0; i < 20; ++i) {
    k.pins(0).motorPosFb += 15.0;
    k.cycle();
  }
  const double stood = k.pins(0).motorPosFb;
  k.step(20);
  EXPECT_EQ(k.pins(0).motorPosCmd, stood);
  EXPECT_NEAR(k.priv(0).fCurSetPos, k.priv(0).fCurActPos, 1e-12);

  // It comes back: powered again, commanded where it stands.
  k.pins(0).driveStatus = KernelFixture::kOperationEnabled;
  for (int i = 0; i < 10; ++i) {
    k.cycle();
    EXPECT_EQ(k.pins(0).motorPosCmd, stood) << i;
    k.pins(0).motorPosFb = k.pins(0).motorPosCmd;
  }
  EXPECT_TRUE(k.priv(0).bPower);
  EXPECT_TRUE(pw.Status);
  EXPECT_EQ(k.pins(0).driveControl, 31u);
}

// A scale from axis units to drive counts that is none leaves the drive unpowered with 46,
// its position command on its own reading.
TEST(DrivePower, NoPowerWithoutAnOutputScale) {
  for (double scale : {0.0, -0.001, static_cast<double>(NAN)}) {
    KernelFixture k(1);
    ManagePower_ctrl &pw = k.hal().Axis[0].Special[SpecialCmd_Power].Power;
    k.para(0).dData[AxisOutPutScale] = scale;
    k.pins(0).motorPosFb = 123456.0;
    k.power(0);
    k.cycle(3);
    EXPECT_EQ(k.pins(0).driveControl, 6u) << scale;
    EXPECT_FALSE(k.priv(0).bPower) << scale;
    EXPECT_FALSE(pw.Status) << scale;
    EXPECT_TRUE(pw.Error) << scale;
    EXPECT_EQ(pw.ErrorID, MC_ERROR_AXIS_CONFIG_ERROR) << scale;
    EXPECT_EQ(k.pins(0).motorPosCmd, 123456.0) << scale;
    // A scale that is no number gives no position either: a feedback fault, latched.
    EXPECT_EQ(k.status(0).iState[NTP_AxisState], std::isnan(scale) ? MC_Axis_ErrorStop : MC_Axis_Disabled)
        << scale;

    // Powered in the cycle the scale is set, it stays where the drive stands.
    k.para(0).dData[AxisOutPutScale] = 0.001;
    k.cycle();
    EXPECT_TRUE(k.priv(0).bPower) << scale;
    EXPECT_FALSE(pw.Error) << scale;
    EXPECT_EQ(pw.ErrorID, 0) << scale;
    EXPECT_EQ(k.pins(0).motorPosCmd, 123456.0) << scale;
  }
}

// A gantry slave's drive, powered by the request its master sets (the master listing it in every cycle).
TEST(DrivePower, GantryMasterRequestPowersTheDrive) {
  KernelFixture k(1);
  k.para(0).dData[AxisType] = AxisType_GantrySlave;
  auto listed_cycle = [&] {
    k.priv(0).bGantryListed = true;
    k.cycle();
  };
  k.priv(0).bGantryPowerCmd = true;
  k.pins(0).driveStatus = KernelFixture::kOperationEnabled;
  listed_cycle();
  EXPECT_EQ(k.pins(0).driveControl, 31u);
  EXPECT_TRUE(k.priv(0).bPower);
  k.pins(0).driveStatus = 0xF;
  listed_cycle();
  EXPECT_FALSE(k.priv(0).bGantryPowerCmd);
  EXPECT_FALSE(k.priv(0).bPower);
  k.pins(0).driveStatus = KernelFixture::kOperationEnabled;
  listed_cycle();
  EXPECT_EQ(k.pins(0).driveControl, 6u);
}

TEST(EncoderAxis, CountsStepsAcrossTheCounterWrap) {
  KernelFixture k(1);
  k.para(0).dData[AxisType] = 1.0;
  k.para(0).bData[EncoderDir] = 1;
  k.para(0).dData[AxisOutPutScale] = 0.001;
  k.pins(0).motorPosFb = 4294967295.0;
  k.cycle();
  k.pins(0).motorPosFb = 0.0;
  k.cycle();
  EXPECT_DOUBLE_EQ(k.priv(0).fCurSetVel, 0.001 / 0.001);  // +1 count
  k.pins(0).motorPosFb = 1000.0;
  k.cycle();
  EXPECT_DOUBLE_EQ(k.priv(0).fCurSetVel, 1000.0);  // 1000 counts of 0.001 in 1 ms
  EXPECT_DOUBLE_EQ(k.priv(0).fCurSetPos, 0.0);     // one cycle behind the counter
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_EncoderAxis);
  EXPECT_DOUBLE_EQ(k.status(0).dState[NTP_SetVelo], 1000.0);
}

TEST(EncoderAxis, MirrorsTheCountBackInTheDrivesFrame) {
  // The command pin carries the drive's own count, as for a drive that is switched off.
  for (int dir : {1, 0}) {
    KernelFixture k(1);
    k.para(0).dData[AxisType] = 1.0;
    k.para(0).bData[EncoderDir] = dir;
    k.para(0).dData[AxisOutPutScale] = 0.001;
    k.pins(0).motorPosFb = 1000.0;
    k.cycle();
    EXPECT_DOUBLE_EQ(k.pins(0).motorPosCmd, 1000.0) << dir;
    k.pins(0).motorPosFb = 1500.0;
    k.cycle();
    const double sign = dir ? 1.0 : -1.0;
    EXPECT_DOUBLE_EQ(k.pins(0).motorPosCmd, 1500.0) << dir;
    EXPECT_DOUBLE_EQ(k.priv(0).fCurSetPos, sign * 1.0) << dir;       // the previous count
    EXPECT_DOUBLE_EQ(k.priv(0).fCurSetVel, sign * 500.0) << dir;     // 500 counts in 1 ms
  }
}

// A reading that is no count (no number, beyond the 64-bit range) is a feedback fault: the
// encoder holds its last count, reports 112 and takes no step from it.
TEST(EncoderAxis, ReadingsThatAreNoCountsHoldTheCountAndFail) {
  for (double bad : {static_cast<double>(NAN), 1e300, -1e300}) {
    KernelFixture k(1);
    k.para(0).dData[AxisType] = 1.0;
    k.para(0).bData[EncoderDir] = 1;
    k.para(0).dData[AxisOutPutScale] = 0.001;
    k.pins(0).motorPosFb = 10000.0;
    k.cycle(2);
    ASSERT_DOUBLE_EQ(k.priv(0).fCurSetPos, 10.0) << bad;
    k.pins(0).motorPosFb = bad;
    k.cycle();
    EXPECT_DOUBLE_EQ(k.priv(0).fCurSetPos, 10.0) << bad;
    EXPECT_EQ(k.priv(0).fCurSetVel, 0.0) << bad;
    EXPECT_EQ(k.pins(0).motorVelCmd, 0.0) << bad;
    EXPECT_EQ(k.status(0).iState[NTP_ErrorCode], MC_ERROR_OPERA_IN_ERROR) << bad;
    EXPECT_EQ(k.pins(0).axisError, static_cast<uint32_t>(MC_ERROR_OPERA_IN_ERROR)) << bad;

    // Back to good readings: no step from the held count; a reset while the reading is still bad
    // is answered 112, one after it is good clears the error.
    k.cycle();
    Axis_Cmd_t reset{};
    reset.Type = AxisCmd_Reset;
    const int r = nc_ring::post(k.hal().Axis[0].CmdQueue, reset);
    k.cycle(5);
    EXPECT_EQ(k.hal().Axis[0].CmdQueue.CmdBuf[r].ErrorID, MC_ERROR_OPERA_IN_ERROR) << bad;
    k.pins(0).motorPosFb = 10000.0;
    k.cycle();
    EXPECT_EQ(k.priv(0).fCurSetVel, 0.0) << bad;
    reset.iBufidx = 1;
    const int r2 = nc_ring::post(k.hal().Axis[0].CmdQueue, reset);
    k.cycle(5);
    EXPECT_TRUE(k.hal().Axis[0].CmdQueue.CmdBuf[r2].Done) << bad;
    EXPECT_EQ(k.status(0).iState[NTP_ErrorCode], 0) << bad;
  }
}

TEST(EncoderAxis, AZeroScaleCountsLikeTheSmallestOne) {
  KernelFixture k(1);
  k.para(0).dData[AxisType] = 1.0;
  k.para(0).bData[EncoderDir] = 1;
  // A zeroed scale counts like the smallest scale a parameter write stores.
  k.para(0).dData[AxisOutPutScale] = 0.0;
  k.pins(0).motorPosFb = 0.0;
  k.cycle();
  k.pins(0).motorPosFb = 10.0;
  k.cycle();
  EXPECT_NEAR(k.pins(0).motorVelCmd, 10.0 / 0.001, 1e-6);  // counts per second
  EXPECT_NEAR(k.priv(0).fCurSetVel, 10.0 * 0.0001 / 0.001, 1e-9);
  EXPECT_TRUE(std::isfinite(k.status(0).dState[NTP_SetVelo]));
}

TEST(EncoderAxis, AnswersSuperimposedEntries) {
  KernelFixture k(1);
  k.para(0).dData[AxisType] = 1.0;
  MC_Superimposed_BufQueue &q = k.hal().Axis[0].SuperQueue;
  Superimposed_ctrl s{};
  s.Type = AxisCmd_MoveSuperimposed;
  s.Distance = 1.0;
  const int first = nc_ring::post(q, s);
  const int second = nc_ring::post(q, s);
  k.cycle();
  EXPECT_EQ(q.CmdBuf[first].ErrorID, MC_ERROR_AXIS_TYPE_IS_ENCODER);
  EXPECT_EQ(q.CmdBuf[second].ErrorID, MC_ERROR_AXIS_TYPE_IS_ENCODER);
  EXPECT_TRUE(q.CmdBuf[second].Error);
  EXPECT_FALSE(q.CmdBuf[second].Active);
  EXPECT_EQ(q.RdIdx, q.WdIdx);
}

TEST(EncoderAxis, RefusesMovesAndServesReset) {
  KernelFixture k(1);
  k.para(0).dData[AxisType] = 1.0;
  Axis_Buf_t move{};
  move.Type = AxisCmd_Absolute;
  const int b = nc_ring::post(k.hal().Axis[0].BufQueue, move);
  Axis_Cmd_t reset{};
  reset.Type = AxisCmd_Reset;
  const int r = nc_ring::post(k.hal().Axis[0].CmdQueue, reset);
  k.priv(0).iErrorCode = 50;
  k.cycle();
  EXPECT_EQ(k.hal().Axis[0].BufQueue.CmdBuf[b].ErrorID, MC_ERROR_AXIS_TYPE_IS_ENCODER);
  for (int i = 0; i < 5; ++i) k.cycle();
  EXPECT_TRUE(k.hal().Axis[0].CmdQueue.CmdBuf[r].Done);
  EXPECT_EQ(k.priv(0).iErrorCode, 0);

  // The reset record of the special slots is served too.
  ManageReset_ctrl &rs = k.hal().Axis[0].Special[SpecialCmd_Reset].Reset;
  k.priv(0).iErrorCode = 50;
  rs.Execute = 1;
  rs.Error = 1;
  for (int i = 0; i < 6; ++i) k.cycle();
  EXPECT_TRUE(rs.Done);  // and it stays answered: the kernel takes the request back
  EXPECT_FALSE(rs.Execute);
  EXPECT_FALSE(rs.Error);
  EXPECT_EQ(k.priv(0).iErrorCode, 0);
}

}  // namespace
