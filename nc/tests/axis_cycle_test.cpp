// The per-axis cycle: parameter writes, axis types, the stop-on-error sequence.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "nc/NC_Ring.h"
#include "nc/tests/nc_kernel_fixture.h"
#include "nc/tests/nc_move_fixture.h"

namespace {

int PostPara(KernelFixture &k, int type, int id, double value) {
  Axis_RdWd_t r{};
  r.type = type;
  r.ParaID = id;
  r.Value = value;
  return nc_ring::post(k.hal().Axis[0].RdWdPara, r);
}
Axis_RdWd_t &Req(KernelFixture &k, int slot) { return k.hal().Axis[0].RdWdPara.RWBuf[slot]; }

TEST(ParaWrite, FiveRequestsPerCycle) {
  KernelFixture k(1);
  int slots[7];
  for (int i = 0; i < 7; ++i) slots[i] = PostPara(k, RDWD_TYPE_DOUBLE, AxisAcc, 100.0 + i);
  k.cycle();
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Req(k, slots[i]).Done != 0, i < 5) << i;
  EXPECT_EQ(k.para(0).dData[AxisAcc], 104.0);
  k.cycle();
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(Req(k, slots[i]).Done) << i;
  EXPECT_EQ(k.para(0).dData[AxisAcc], 106.0);
}

TEST(ParaWrite, StoresAndAnswers) {
  struct Case {
    int type, id;
    double value;
    int error;
  } cases[] = {
      {RDWD_TYPE_DOUBLE, AxisOutPutScale, 0.0, 0},
      {RDWD_TYPE_DOUBLE, AxisDefaultVel, 250.0, 0},  // may lower, never raise
      {RDWD_TYPE_DOUBLE, AxisDefaultVel, 40.0, 0},
      {RDWD_TYPE_DOUBLE, SelfTuningVel, 7.0, 0},
      {RDWD_TYPE_DOUBLE, 61, 9.0, MC_ERROR_PARAID_ERROR},
      {RDWD_TYPE_DOUBLE, -1, 9.0, MC_ERROR_PARAID_ERROR},
      {RDWD_TYPE_DOUBLE, 500, 9.0, MC_ERROR_PARAID_ERROR},
      {RDWD_TYPE_DOUBLE, AxisAcc, NAN, MC_ERROR_PARAMETER_NOT_CORRECT},
      {RDWD_TYPE_DOUBLE, AxisAcc, INFINITY, MC_ERROR_PARAMETER_NOT_CORRECT},
      {RDWD_TYPE_BOOL, EncoderDir, 2.5, 0},
      {RDWD_TYPE_BOOL, 14, 1.0, MC_ERROR_PARAID_ERROR},
      {3, AxisAcc, 5.0, 0},  // unknown type: answered, nothing stored
  };
  KernelFixture k(1);
  k.para(0).dData[AxisAcc] = 1.0;
  for (const Case &c : cases) {
    const int slot = PostPara(k, c.type, c.id, c.value);
    k.cycle();
    EXPECT_EQ(Req(k, slot).ErrorID, c.error) << c.type << " " << c.id;
    EXPECT_EQ(Req(k, slot).Error != 0, c.error != 0) << c.type << " " << c.id;
    EXPECT_EQ(Req(k, slot).Done != 0, c.error == 0) << c.type << " " << c.id;
  }
  const MC_Axis_para &p = k.para(0);
  EXPECT_EQ(p.dData[AxisOutPutScale], 0.0001);
  EXPECT_EQ(p.dData[AxisDefaultVel], 40.0);
  EXPECT_EQ(p.dData[SelfTuningVel], 7.0);
  EXPECT_EQ(p.dData[61], 0.0);  // an answered error stores nothing
  EXPECT_EQ(p.bData[14], 0);
  EXPECT_EQ(p.bData[EncoderDir], 1);
  EXPECT_EQ(p.dData[AxisAcc], 1.0);
}

// A velocity, acceleration or jerk is 0 (not set) or one the planners can move with: tiny, denormal,
// negative and absurdly large limits are refused like at a command's intake; the others are stored.
TEST(ParaWrite, LimitsThePlannersCannotUseAreRefused) {
  struct Case {
    int id;
    double value;
    int error;
  } cases[] = {
      {AxisAcc, 1e-300, MC_ERROR_AXIS_CONFIG_ERROR},
      {AxisDcc, 4.9e-324, MC_ERROR_AXIS_CONFIG_ERROR},
      {AxisJerk, 1e-300, MC_ERROR_AXIS_CONFIG_ERROR},
      {AxisJerk, 1e300, MC_ERROR_AXIS_CONFIG_ERROR},
      {AxisVeloMax, -5.0, MC_ERROR_AXIS_CONFIG_ERROR},
      {AxisVeloMax, 1e-9, MC_ERROR_AXIS_CONFIG_ERROR},
      {FollowVel, 1e-300, MC_ERROR_AXIS_CONFIG_ERROR},
      {FollowAcc, 1e300, MC_ERROR_AXIS_CONFIG_ERROR},
      {HomeFastVelocity, 1e-300, MC_ERROR_AXIS_CONFIG_ERROR},
      {SelfTuningVel, -1.0, MC_ERROR_AXIS_CONFIG_ERROR},
      {AxisAcc, NAN, MC_ERROR_PARAMETER_NOT_CORRECT},
      {AxisAcc, 0.0, 0},  // not set
      {AxisAcc, 2500.0, 0},
      {AxisJerk, 1e-6, 0},  // the smallest the planners take
      {AxisVeloMax, 1e6, 0},
      {SWLimitNeg, -1e-300, 0},  // not a limit of motion
  };
  KernelFixture k(1);
  for (const Case &c : cases) {
    const double before = k.para(0).dData[c.id];
    const int slot = PostPara(k, RDWD_TYPE_DOUBLE, c.id, c.value);
    k.cycle();
    EXPECT_EQ(Req(k, slot).ErrorID, c.error) << c.id << " " << c.value;
    if (c.error != 0) {
      EXPECT_EQ(k.para(0).dData[c.id], before) << c.id << " " << c.value;
    } else {
      EXPECT_EQ(k.para(0).dData[c.id], c.value) << c.id << " " << c.value;
    }
  }
}

// The follow parameters written at run time keep to the bounds the loader holds them to: a
// negative loop gain (positive feedback), band or time-out is stored as 0, delays beyond 100
// cycles as 100, a weight beyond 1 as 1. Values within the bounds are stored as they are.
TEST(ParaWrite, FollowParametersKeepTheLoadersBounds) {
  struct Case {
    int id;
    double value, stored;
  } cases[] = {
      {FollowKp, -20.0, 0.0},       {FollowKp, 35.0, 35.0},        {FollowInWidth, -0.1, 0.0},
      {FollowInWidth, 0.3, 0.3},    {FollowTimeOut, -1.0, 0.0},    {FrogDownDis, -5.0, 0.0},
      {HCompPeriod, 500.0, 100.0},  {HCompPeriod, -2.0, 0.0},      {DelayPeriod_cf, 101.0, 100.0},
      {DelayPeriod_cf, 3.0, 3.0},   {FollowWeight, 2.0, 1.0},      {FollowWeight, -0.5, 0.0},
      {FollowWeight, 0.25, 0.25},   {LPFreq, -1.0, 0.0},           {TdKiH0, -20.0, 0.0},
      {SWLimitNeg, -30.0, -30.0},
  };
  KernelFixture k(1);
  for (const Case &c : cases) {
    const int slot = PostPara(k, RDWD_TYPE_DOUBLE, c.id, c.value);
    k.cycle();
    EXPECT_TRUE(Req(k, slot).Done) << c.id << " " << c.value;
    EXPECT_EQ(k.para(0).dData[c.id], c.stored) << c.id << " " << c.value;
  }
}

// The drive's direction and the scale to its counts are not changed under a powered drive: the
// position command would jump by the whole position. Writing the value already there is answered
// Done; with the drive off the write is taken.
TEST(ParaWrite, DriveFrameIsNotChangedUnderAPoweredDrive) {
  MoveFixture k;
  k.post(0, AxisCmd_Absolute, 40.0, MC_Buffered, 20.0);
  while (k.set_pos(0) < 23.45) k.step();
  struct Case {
    int type, id;
    double value;
    int error;
  } cases[] = {
      {RDWD_TYPE_BOOL, EncoderDir, 0.0, MC_ERROR_PARAMETER_NOT_CORRECT},
      {RDWD_TYPE_DOUBLE, AxisOutPutScale, 0.002, MC_ERROR_PARAMETER_NOT_CORRECT},
      {RDWD_TYPE_DOUBLE, AxisOutPutScale, 0.0, MC_ERROR_PARAMETER_NOT_CORRECT},  // stored as 0.0001
      {RDWD_TYPE_BOOL, EncoderDir, 1.0, 0},
      {RDWD_TYPE_DOUBLE, AxisOutPutScale, 0.001, 0},
  };
  for (const Case &c : cases) {
    const double cmd = k.pins(0).motorPosCmd;
    const int slot = PostPara(k, c.type, c.id, c.value);
    k.step();
    EXPECT_EQ(Req(k, slot).ErrorID, c.error) << c.id << " " << c.value;
    EXPECT_NEAR(k.pins(0).motorPosCmd, cmd, 30.0) << "the command moves on by one cycle of 20 u/s";
  }
  EXPECT_EQ(k.para(0).bData[EncoderDir], 1);
  EXPECT_EQ(k.para(0).dData[AxisOutPutScale], 0.001);
  k.hal().Axis[0].Special[SpecialCmd_Power].Power.Enable = 0;
  k.step(2);
  ASSERT_FALSE(k.priv(0).bPower);
  const int dir = PostPara(k, RDWD_TYPE_BOOL, EncoderDir, 0.0);
  const int scale = PostPara(k, RDWD_TYPE_DOUBLE, AxisOutPutScale, 0.002);
  k.step();
  EXPECT_TRUE(Req(k, dir).Done);
  EXPECT_TRUE(Req(k, scale).Done);
  EXPECT_EQ(k.para(0).bData[EncoderDir], 0);
  EXPECT_EQ(k.para(0).dData[AxisOutPutScale], 0.002);
}

// Every axis type serves its parameter ring, so a type written wrongly can be written back: an
// unknown type (4, NaN) only publishes its status besides.
// Parameter writes while the axis moves at 50 (its limits 100, 1000, 1000, 1e5): what changes the
// frame it moves in (its type, the drive's direction and scale, the absolute encoder and its offset)
// and a velocity limit below the set velocity are refused with 1; what is taken leaves the set
// velocity without a step beyond the axis's limits (acceleration by finite differences of the
// commanded positions), and the PLC can switch the drive off after every one of them.
TEST(ParaWrite, WritesUnderMotionNeverStepTheVelocityAndLeaveTheDriveToThePlc) {
  struct Case {
    int type, id;
    double value;
    int error;
    int at;  // cycle of the move the write is posted in
  } cases[] = {
      {RDWD_TYPE_DOUBLE, AxisType, 1.0, MC_ERROR_PARAMETER_NOT_CORRECT, 300},  // an encoder axis
      {RDWD_TYPE_DOUBLE, AxisType, 3.0, MC_ERROR_PARAMETER_NOT_CORRECT, 300},  // a gantry slave
      {RDWD_TYPE_DOUBLE, AxisType, 0.5, 0, 300},                               // the same type
      {RDWD_TYPE_DOUBLE, AxisOutPutScale, 0.002, MC_ERROR_PARAMETER_NOT_CORRECT, 300},
      {RDWD_TYPE_BOOL, EncoderDir, 0.0, MC_ERROR_PARAMETER_NOT_CORRECT, 300},
      {RDWD_TYPE_BOOL, EncoderType, 1.0, MC_ERROR_PARAMETER_NOT_CORRECT, 300},
      {RDWD_TYPE_DOUBLE, MotorAbsoluteOffset, 5.0, MC_ERROR_PARAMETER_NOT_CORRECT, 300},
      {RDWD_TYPE_DOUBLE, AxisVeloMax, 10.0, MC_ERROR_PARAMETER_NOT_CORRECT, 300},  // below 50
      {RDWD_TYPE_DOUBLE, AxisVeloMax, 30.0, 0, 15},  // while accelerating, above the set velocity
      {RDWD_TYPE_DOUBLE, AxisVeloMax, 60.0, 0, 300},
      {RDWD_TYPE_DOUBLE, AxisVeloMax, 0.0, 0, 300},  // no limit
      {RDWD_TYPE_DOUBLE, AxisAcc, 100.0, 0, 300},
      {RDWD_TYPE_DOUBLE, AxisDcc, 100.0, 0, 300},
      {RDWD_TYPE_DOUBLE, AxisJerk, 1e3, 0, 300},
      {RDWD_TYPE_DOUBLE, VelAdjustMode, 1.0, 0, 300},
  };
  for (const Case &c : cases) {
    MoveFixture k;
    const int move = k.post(0, AxisCmd_Absolute, 1e6, MC_Buffered, 50.0);
    k.step(c.at);
    const int slot = PostPara(k, c.type, c.id, c.value);
    double x_1 = k.set_pos(0), v_1 = k.priv(0).fCurSetVel, peak = 0.0;
    for (int i = 0; i < 2000; ++i) {
      k.step();
      const double v = (k.set_pos(0) - x_1) / 0.001;
      peak = std::fmax(peak, std::fabs(v - v_1) / 0.001);
      x_1 = k.set_pos(0);
      v_1 = v;
    }
    const std::string what = std::to_string(c.id) + " " + std::to_string(c.value);
    EXPECT_EQ(Req(k, slot).ErrorID, c.error) << what;
    EXPECT_LE(peak, 1000.0 * (1 + 1e-6)) << what;
    EXPECT_FALSE(k.entry(0, move).Error) << what << " " << k.entry(0, move).ErrorID;
    if (c.id == AxisVeloMax && c.value == 30.0) EXPECT_NEAR(k.priv(0).fCurSetVel, 30.0, 1e-6);
    k.hal().Axis[0].Special[SpecialCmd_Power].Power.Enable = 0;
    k.step();
    EXPECT_EQ(k.pins(0).driveControl, 6u) << what;
    EXPECT_FALSE(k.priv(0).bPower) << what;
  }
}

// A type written while the axis is at rest and unpowered is taken; one that leaves the drive
// types switches the drive off even when it was being brought up (the encoder path writes no
// control word of its own).
TEST(AxisTypes, LeavingTheDriveTypesSwitchesTheDriveOff) {
  MoveFixture k;
  k.hal().Axis[0].Special[SpecialCmd_Power].Power.Enable = 0;
  k.step(2);
  k.hal().Axis[0].Special[SpecialCmd_Power].Power.Enable = 1;
  k.pins(0).driveStatus = KernelFixture::kSwitchedOn;  // on its way up: "enable operation" next
  k.cycle();
  ASSERT_EQ(k.pins(0).driveControl, 15u);
  // The loader writes the block directly, past the parameter ring.
  k.para(0).dData[AxisType] = 1.0;
  k.cycle();
  EXPECT_EQ(k.pins(0).driveControl, 6u);
  EXPECT_FALSE(k.pins(0).driveDone);
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_EncoderAxis);
  // Through the ring the type is written back.
  const int slot = PostPara(k, RDWD_TYPE_DOUBLE, AxisType, 0.0);
  k.cycle();
  EXPECT_TRUE(Req(k, slot).Done);
  k.pins(0).driveStatus = KernelFixture::kOperationEnabled;
  k.cycle(2);
  EXPECT_TRUE(k.priv(0).bPower);
}

TEST(AxisTypes, TruncatedTypeSelectsTheCycle) {
  KernelFixture k(1);
  k.para(0).dData[AxisType] = 4.0;  // unknown: only the status is published
  int slot = PostPara(k, RDWD_TYPE_DOUBLE, AxisAcc, 3.0);
  k.cycle();
  EXPECT_TRUE(Req(k, slot).Done);
  EXPECT_TRUE(k.priv(0).bUpdate);
  k.para(0).dData[AxisType] = NAN;
  slot = PostPara(k, RDWD_TYPE_DOUBLE, AxisType, 2.7);  // gantry master: the whole cycle
  k.cycle();
  EXPECT_TRUE(Req(k, slot).Done);
  k.cycle();
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_Disabled);
  // Types the cycle does not know are not written through the ring.
  for (double bad : {4.0, -1.0, 1e9}) {
    slot = PostPara(k, RDWD_TYPE_DOUBLE, AxisType, bad);
    k.cycle();
    EXPECT_EQ(Req(k, slot).ErrorID, MC_ERROR_PARAMETER_NOT_CORRECT) << bad;
  }
  EXPECT_EQ(k.para(0).dData[AxisType], 2.7);
}

TEST(StopOnError, PoweredAxisDeceleratesUnpoweredOrStopLevelResets) {
  struct Case {
    bool powered, stop_level;
  } cases[] = {{true, false}, {false, false}, {true, true}};
  for (const Case &c : cases) {
    const bool decelerates = c.powered && !c.stop_level;
    KernelFixture k(1);
    MC_Axis_para &para = k.para(0);
    para.bData[EncoderDir] = 1;
    para.dData[AxisAcc] = para.dData[AxisDcc] = 1000.0;
    para.dData[AxisJerk] = 1e5;
    para.dData[AxisVeloMax] = 100.0;
    NC_private_axis_t &p = k.priv(0);
    k.power(0);
    MQ_CmdData move{};
    move.type = MQ_Move_Normal;
    move.s = 100.0;
    move.v = 50.0;
    move.a = move.d = 1000.0;
    move.j = 1e5;
    MQ_Move_Insert(&p.stPlan, &move);
    k.cycle(200);
    ASSERT_NEAR(p.stPlan.v_out, 50.0, 1e-6);
    p.bPower = c.powered;
    p.iErrorBuf = MC_ERROR_AXIS_NO_POWER;  // what the run-state check reports
    // An error of the level StopTypeInError acts on, with that parameter set, stops at once.
    p.bErrorLevel = c.stop_level;
    para.bData[StopTypeInError] = c.stop_level;
    NC_Move_Cycle(0, &p.iPlanState, &p.stPlan, 1.0);
    if (!decelerates) {
      EXPECT_EQ(p.stPlan.v_out, 0.0);
      EXPECT_EQ(p.iPlanState, 0);
      continue;
    }
    EXPECT_EQ(p.iPlanState, 10);
    int cycles = 0;
    for (; cycles < 1000 && p.iPlanState == 10; ++cycles) {
      p.bStopping = false;
      NC_Move_Cycle(0, &p.iPlanState, &p.stPlan, 1.0);
      if (p.iPlanState == 10) {
        EXPECT_TRUE(p.bStopping);
      }
    }
    EXPECT_GT(cycles, 40);  // 50/s at 1000/s^2 takes some 50 cycles
    EXPECT_LT(cycles, 200);
    EXPECT_EQ(p.stPlan.v_out, 0.0);
  }
}

TEST(StopOnError, FollowingStopsUntilAtRestUnpoweredResets) {
  for (bool powered : {true, false}) {
    KernelFixture k(1);
    k.para(0).bData[EncoderDir] = 1;
    if (powered) k.power(0);
    k.cycle(3);
    NC_private_axis_t &p = k.priv(0);
    ASSERT_EQ(p.bPower, powered);
    p.stFollow.active = true;
    p.iErrorBuf = MC_ERROR_SOFTLIMIT_MAXIMUM;  // what the run-state check reports
    k.cycle();
    if (!powered) {
      EXPECT_FALSE(p.stFollow.active);
      EXPECT_EQ(p.iFollowState, 0);
      continue;
    }
    EXPECT_EQ(p.iFollowState, 10);
    // The stop is asked in every stopping cycle whether it has come to rest; once it has,
    // the following is dropped and the sequence is idle again.
    for (int i = 0; i < 1000 && p.iFollowState == 10; ++i) {
      k.cycle();
      EXPECT_TRUE(p.bStopping);
    }
    EXPECT_EQ(p.iFollowState, 0);
    EXPECT_FALSE(p.stFollow.active);
  }
}

}  // namespace
