// Electronic gearing: gear-in and its answer, the coupled velocity of one or more masters,
// the dynamic ratio, gear-out into the coupled-velocity mode.
#include <gtest/gtest.h>

#include <cmath>

#include "nc/tests/nc_couple_fixture.h"

namespace {

TEST(Gearing, LinearGearInIsDoneNextCycleAndFollowsOneCycleLater) {
  // Slave 0; masters 1 at 10 and 2 at -4 with ratios 1 and 2.
  CoupleFixture k(3);
  k.drive(1, 10.0);
  k.drive(2, -4.0);
  k.step(10);
  ASSERT_DOUBLE_EQ(k.set_vel(1), 10.0);
  ASSERT_DOUBLE_EQ(k.set_vel(2), -4.0);
  const int slot = k.post_cmd(0, CoupleFixture::MultiMaster({{1, 1}, {2, 2}}));
  k.step();  // taken
  EXPECT_TRUE(k.cmd(0, slot).Active);
  EXPECT_FALSE(k.cmd(0, slot).Done);
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_SynchronizedMotion);
  k.step();  // in gear: answered, the velocity not yet formed
  EXPECT_TRUE(k.cmd(0, slot).Done);
  EXPECT_FALSE(k.cmd(0, slot).Active);
  EXPECT_EQ(k.priv(0).stCouple.fCalVel, 0.0);
  k.step();
  EXPECT_DOUBLE_EQ(k.priv(0).stCouple.fCalVel, 2.0);
  k.step(5);
  EXPECT_NEAR(k.set_vel(0), 2.0, 1e-9);
  EXPECT_EQ(k.priv(0).stMove.iCmdIdx, slot);  // the coupling keeps its slot
}

// A coupled velocity beyond the slave's velocity limit fails the slave (42) and is held to the
// limit; one that is no number (a huge ratio takes it to infinity) fails it (1) and is dropped, so
// the slave brakes from its last velocity. The master hears of it, the pins and the set point stay
// numbers, and after gear-out and reset the slave works again.
TEST(Gearing, CoupledVelocityBeyondTheLimitOrNoNumberFailsTheSlave) {
  struct Case {
    const char *what;
    AxisLimits limits;
    double ratio;
    int error;
  } cases[] = {
      {"three times a master at 50", AxisLimits::Configured(), 3.0, MC_ERROR_PROFILE_BEYOND_MAX_VEL},
      {"a huge ratio", AxisLimits::Configured(), 1e308, MC_ERROR_PARAMETER_NOT_CORRECT},
      {"a huge ratio without a velocity limit", AxisLimits{0.0, 1000.0, 1000.0, 1e5}, 1e308,
       MC_ERROR_PARAMETER_NOT_CORRECT},
  };
  for (const Case &c : cases) {
    CoupleFixture k(2, c.limits);
    k.post_cmd(1, CoupleFixture::GearIn(0, c.ratio, 1));
    k.step(2);
    ASSERT_EQ(k.status(1).iState[NTP_AxisState], MC_Axis_SynchronizedMotion) << c.what;
    k.drive(0, 50.0);
    double top = 0.0, last_vel = 0.0;
    for (int i = 0; i < 300; ++i) {
      last_vel = k.set_vel(1);
      k.step();
      top = std::max(top, std::fabs(k.set_vel(1)));
      for (double x : {k.pins(1).motorPosCmd, k.pins(1).motorVelCmd, k.pins(1).jointPosCmd, k.pins(1).jointVelCmd,
                       k.priv(1).fCurSetPos, k.priv(1).fCurSetVel}) {
        ASSERT_TRUE(std::isfinite(x)) << c.what << " " << i;
      }
      // Braking from the last velocity, within the output stage's slew limit.
      ASSERT_LE(std::fabs(k.set_vel(1) - last_vel), 5 * 1000.0 * 0.001 + 1e-9) << c.what << " " << i;
    }
    EXPECT_EQ(k.priv(1).iErrorCode, c.error) << c.what;
    if (c.limits.veloMax > 0.0) {
      EXPECT_LE(top, c.limits.veloMax + 1e-9) << c.what;
    }
    EXPECT_EQ(k.priv(0).iErrorCode, MC_ERROR_GROUP_AXIS_IN_ERRORSTOP) << c.what;
    k.drive(0, 0.0);
    k.post_cmd(1, AxisCmd_GearOut);
    k.step(2000);
    k.post_cmd(1, AxisCmd_Reset);
    k.post_cmd(0, AxisCmd_Reset);
    k.step(20);
    EXPECT_EQ(k.priv(1).iErrorCode, 0) << c.what;
    EXPECT_EQ(k.status(1).iState[NTP_AxisState], MC_Axis_StandStill) << c.what;
    EXPECT_TRUE(std::isfinite(k.set_pos(1))) << c.what;
  }
}

// An encoder master whose reading is no count for a cycle holds its count and fails; its geared slave
// hears of it and takes no jump (with generous limits it took -5 in one cycle and kept the offset).
// A master velocity far beyond the slave's limit before the slew fails the slave (42), even where
// the slew would hide it.
TEST(Gearing, EncoderMasterWithAFeedbackFaultFailsItsSlaveWithoutAJump) {
  for (AxisLimits limits : {AxisLimits{1e6, 1e6, 1e6, 1e9}, AxisLimits::Configured()}) {
    CoupleFixture k(2, limits);
    k.para(1).dData[AxisType] = 1.0;  // the master counts a measuring wheel
    auto cycle = [&](double wheel) {
      k.pins(1).motorPosFb = wheel;
      k.cycle();
      k.pins(0).motorPosFb = k.pins(0).motorPosCmd;
    };
    double wheel = 0.0;
    cycle(wheel);
    const int g = k.post_cmd(0, CoupleFixture::GearIn(1, 1.0, 1));
    for (int i = 0; i < 300; ++i) cycle(wheel += 10.0);  // 10 units a second
    ASSERT_TRUE(k.cmd(0, g).Done);
    ASSERT_NEAR(k.set_vel(0), 10.0, 1e-9);
    const double before = k.set_pos(0);
    cycle(NAN);
    wheel += 10.0;
    EXPECT_EQ(k.status(1).iState[NTP_ErrorCode], MC_ERROR_OPERA_IN_ERROR);
    EXPECT_LE(std::fabs(k.set_pos(0) - before), 2 * 10.0 * 0.001 + 1e-9);
    EXPECT_GE(k.set_vel(0), 0.0);
    cycle(wheel += 10.0);
    EXPECT_NE(k.priv(0).iErrorCode, 0);
  }
  // The slew limit would have taken a master's jump of 1e6 within the slave's velocity limit.
  CoupleFixture k(2);
  k.post_cmd(0, CoupleFixture::GearIn(1, 1.0, 1));
  k.step(3);
  k.priv(1).fCurSetVel = 1e6;  // as a master's velocity the slave reads in its cycle
  k.priv(0).stCouple.fCalVel = 1e6;
  NC_Output_Module(0);
  EXPECT_EQ(k.priv(0).iErrorCode, MC_ERROR_PROFILE_BEYOND_MAX_VEL);
  EXPECT_LE(std::fabs(k.set_vel(0)), 100.0);
}

TEST(Gearing, SlaveMovesByTheRatioOfTheMastersMove) {
  struct Case {
    AxisLimits limits;
    double numerator;
    int denominator;
  } cases[] = {
      {AxisLimits::Configured(), 2.0, 1},
      {AxisLimits::Configured(), -3.0, 4},
      {AxisLimits::Unconfigured(), 2.0, 1},  // a fixed ratio needs no limits
  };
  for (const Case &c : cases) {
    CoupleFixture k(2, c.limits);
    const double ratio = c.numerator / c.denominator;
    const int slot = k.post_cmd(1, CoupleFixture::GearIn(0, c.numerator, c.denominator));
    k.step(3);
    ASSERT_TRUE(k.cmd(1, slot).Done) << ratio;
    const double m0 = k.set_pos(0), s0 = k.set_pos(1);
    k.drive(0, 5.0);
    k.step(200);
    k.drive(0, 0.0);
    k.step(50);
    const double moved = k.set_pos(0) - m0;
    EXPECT_GT(moved, 0.9) << ratio;
    EXPECT_NEAR(k.set_pos(1) - s0, ratio * moved, 1e-9) << ratio;
    EXPECT_NEAR(k.set_vel(1), 0.0, 1e-12) << ratio;
  }
}

TEST(Gearing, DynamicRatioChangesTheVelocityOneAccelerationStepPerCycle) {
  CoupleFixture k(2);
  k.para(1).dData[AxisAcc] = 100.0;  // 0.1 per cycle at 1 ms
  k.drive(0, 10.0);
  k.step(5);
  const int slot = k.post_cmd(1, CoupleFixture::GearIn(0, 1.0, 1, MC_GearType_Dynamic));
  k.step(2);
  ASSERT_TRUE(k.cmd(1, slot).Done);
  k.step();  // first coupled velocity: one step from 0
  EXPECT_NEAR(k.priv(1).stCouple.fCalVel, 0.1, 1e-12);
  k.step(99);
  EXPECT_NEAR(k.priv(1).stCouple.fCalVel, 10.0, 1e-9);

  // The PLC raises the ratio: read in the next cycle, used from the one after.
  k.hal().Axis[1].PlcToNc.dPlcSet[PTN_GearRatio1] = 1.1;
  k.step();
  EXPECT_NEAR(k.priv(1).stCouple.fCalVel, 10.0, 1e-9);
  for (int i = 1; i <= 10; ++i) {
    k.step();
    EXPECT_NEAR(k.priv(1).stCouple.fCalVel, 10.0 + 0.1 * i, 1e-9) << i;
  }
  k.step(3);
  EXPECT_NEAR(k.priv(1).stCouple.fCalVel, 11.0, 1e-9);

  // A ratio that is no number is not taken; the mirrors of the other ratios do nothing.
  k.hal().Axis[1].PlcToNc.dPlcSet[PTN_GearRatio1] = NAN;
  k.hal().Axis[1].PlcToNc.dPlcSet[PTN_GearRatio2] = 5.0;
  k.step(5);
  EXPECT_NEAR(k.priv(1).stCouple.fCalVel, 11.0, 1e-9);
  EXPECT_TRUE(std::isfinite(k.set_pos(1)));
  EXPECT_EQ(k.priv(1).stCouple.fGearRatio[0], 1.1);
}

TEST(Gearing, FixedRatioMirrorsAreNotRead) {
  CoupleFixture k(3);
  k.drive(1, 3.0);
  k.drive(2, 1.0);
  k.post_cmd(0, CoupleFixture::MultiMaster({{1, 2}, {2, -1}}));
  k.step(10);
  ASSERT_DOUBLE_EQ(k.priv(0).stCouple.fCalVel, 5.0);
  EXPECT_EQ(k.hal().Axis[0].PlcToNc.dPlcSet[PTN_GearRatio2], -1.0);
  for (int i = PTN_GearRatio1; i <= PTN_GearRatio4; ++i) k.hal().Axis[0].PlcToNc.dPlcSet[i] = 7.0;
  k.step(3);
  EXPECT_DOUBLE_EQ(k.priv(0).stCouple.fCalVel, 5.0);
}

TEST(Gearing, AxesGearedToEachOtherAreAnsweredWithTheError) {
  CoupleFixture k(2);
  const int a = k.post_cmd(0, CoupleFixture::GearIn(1, 1.0, 1));
  const int b = k.post_cmd(1, CoupleFixture::GearIn(0, 1.0, 1));
  k.step(3);
  for (int s : {0, 1}) {
    const Axis_Cmd_t &e = k.cmd(s, s == 0 ? a : b);
    EXPECT_TRUE(e.Error) << s;
    EXPECT_FALSE(e.Active) << s;
    EXPECT_EQ(e.ErrorID, MC_ERROR_MASTER_CONFIG_ERROR) << s;
    EXPECT_EQ(k.status(s).iState[NTP_AxisState], MC_Axis_ErrorStop) << s;
  }
}

// A slave that leaves its coupling because it fails (here a master gearing to it while it moves at
// 10 closes a cycle) brakes from its coupled velocity within its own deceleration, not on the
// output stage's slew limit.
TEST(Gearing, SlaveLeavingAFailedCouplingBrakesWithinItsLimits) {
  CoupleFixture k(2);
  k.drive(1, 10.0);
  const int g = k.post_cmd(0, CoupleFixture::GearIn(1, 1.0, 1));
  k.step(50);
  ASSERT_TRUE(k.cmd(0, g).Done);
  ASSERT_NEAR(k.set_vel(0), 10.0, 1e-9);
  k.post_cmd(1, CoupleFixture::GearIn(0, 1.0, 1));  // axis 1 stands still, moved by its additive velocity
  double x_1 = k.set_pos(0), v_1 = k.set_vel(0), peak = 0.0;
  for (int i = 0; i < 200; ++i) {
    k.step();
    const double v = (k.set_pos(0) - x_1) / 0.001;
    peak = std::fmax(peak, std::fabs(v - v_1) / 0.001);
    x_1 = k.set_pos(0);
    v_1 = v;
  }
  EXPECT_EQ(k.priv(0).iErrorCode, MC_ERROR_MASTER_CONFIG_ERROR);
  EXPECT_EQ(k.set_vel(0), 0.0);
  EXPECT_LE(peak, 1000.0 * (1 + 1e-6));
}

TEST(Gearing, GearInRefusals) {
  struct Case {
    const char *what;
    AxisLimits limits;
    Axis_Cmd_t cmd;
    int error;
  } cases[] = {
      {"catch-up type", AxisLimits::Configured(), CoupleFixture::GearIn(1, 1.0, 1, MC_GearType_FlySaw_Pos),
       MC_ERROR_PARAMETER_NOT_CORRECT},
      {"unknown type", AxisLimits::Configured(), CoupleFixture::GearIn(1, 1.0, 1, 9), MC_ERROR_PARAMETER_NOT_CORRECT},
      {"dynamic without acceleration", AxisLimits::Unconfigured(),
       CoupleFixture::GearIn(1, 1.0, 1, MC_GearType_Dynamic), MC_ERROR_AXIS_CONFIG_ERROR},
      {"no master at all", AxisLimits::Configured(), CoupleFixture::MultiMaster({}), MC_ERROR_MASTER_CONFIG_ERROR},
      {"denominator 0", AxisLimits::Configured(), CoupleFixture::GearIn(1, 1.0, 0), MC_ERROR_DENOMINATOR_IS_ZRRO},
  };
  for (const Case &c : cases) {
    CoupleFixture k(2, c.limits);
    const int slot = k.post_cmd(0, c.cmd);
    k.step(3);
    EXPECT_TRUE(k.cmd(0, slot).Error) << c.what;
    EXPECT_EQ(k.cmd(0, slot).ErrorID, c.error) << c.what;
    EXPECT_EQ(k.priv(0).iCurMode, Mode_IDLE) << c.what;
  }
  // A dynamic gear on an unconfigured axis takes the command's acceleration.
  CoupleFixture k(2, AxisLimits::Unconfigured());
  Axis_Cmd_t dyn = CoupleFixture::GearIn(1, 1.0, 1, MC_GearType_Dynamic);
  dyn.CmdData.MoveGearGeneric.Acc = 100.0;
  const int slot = k.post_cmd(0, dyn);
  k.step(2);
  EXPECT_TRUE(k.cmd(0, slot).Done);
  EXPECT_EQ(k.priv(0).stMove.fAcc, 100.0);
}

TEST(GearOut, KeepsTheCoupledVelocityOrStopsAtOnce) {
  struct Case {
    double vel;
    int mode;
  } cases[] = {{5.0, Mode_CoupleVel}, {-5.0, Mode_CoupleVel}, {0.5e-6, Mode_IDLE}};
  for (const Case &c : cases) {
    CoupleFixture k(2);
    k.drive(0, c.vel);
    k.step(5);
    const int gear = k.post_cmd(1, CoupleFixture::GearIn(0, 1.0, 1));
    k.step(10);
    ASSERT_NEAR(k.set_vel(1), c.vel, 1e-12);
    const int out = k.post_cmd(1, AxisCmd_GearOut);
    double last = k.set_vel(1);
    k.step();
    EXPECT_TRUE(k.cmd(1, out).Done) << c.vel;
    EXPECT_TRUE(k.cmd(1, gear).Error) << c.vel;
    EXPECT_EQ(k.cmd(1, gear).ErrorID, MC_ERROR_COMMANDABORT) << c.vel;
    EXPECT_EQ(k.priv(1).iCurMode, c.mode) << c.vel;
    EXPECT_EQ(k.priv(1).stCouple.num, 0);
    if (c.mode == Mode_CoupleVel) {
      EXPECT_EQ(k.status(1).iState[NTP_AxisState], MC_Axis_ContinousMotion);
      // The planner carries on at the coupled velocity without a step.
      for (int i = 0; i < 100; ++i) {
        EXPECT_NEAR(k.set_vel(1), c.vel, 1e-9) << c.vel << " " << i;
        EXPECT_NEAR(k.set_vel(1), last, 1e-9) << c.vel << " " << i;
        last = k.set_vel(1);
        k.step();
      }
      EXPECT_EQ(k.priv(1).stCouple.fCalVel, 0.0);
    } else {
      k.step(3);
      EXPECT_EQ(k.set_vel(1), 0.0);
      EXPECT_EQ(k.status(1).iState[NTP_AxisState], MC_Axis_StandStill);
    }
  }
}

TEST(GearOut, CoupledVelocityComesToRestAtTheSoftLimit) {
  for (double vel : {20.0, -20.0}) {
    CoupleFixture k(2);
    NC_private_axis_t &s = k.priv(1);
    s.iHomeFlag = 1;
    k.para(1).bData[EnableLimitPos] = 1;
    k.para(1).bData[EnableLimitNeg] = 1;
    k.para(1).dData[SWLimitPos] = 3.0;
    k.para(1).dData[SWLimitNeg] = -3.0;
    k.drive(0, vel);
    k.step(5);
    k.post_cmd(1, CoupleFixture::GearIn(0, 1.0, 1));
    k.step(10);
    k.post_cmd(1, AxisCmd_GearOut);
    k.drive(0, 0.0);
    k.step();
    ASSERT_EQ(s.iCurMode, Mode_CoupleVel);
    int i = 0;
    for (; i < 2000 && s.iCurMode == Mode_CoupleVel; ++i) k.step();
    k.step();
    EXPECT_EQ(s.iCurMode, Mode_IDLE) << vel;
    EXPECT_NEAR(k.set_pos(1), vel > 0 ? 3.0 : -3.0, 1e-6) << vel;
    EXPECT_EQ(k.set_vel(1), 0.0) << vel;
    EXPECT_EQ(s.iErrorCode, 0) << vel;
  }
}

TEST(GearOut, UnconfiguredAxisStopsWhereItLeavesTheCoupling) {
  // Without acceleration limits no planner move carries the velocity on: the axis comes to
  // rest at once (nothing limits its deceleration either), without an error.
  CoupleFixture k(2, AxisLimits::Unconfigured());
  k.drive(0, 4.0);
  k.step(2);
  k.post_cmd(1, CoupleFixture::GearIn(0, 1.0, 1));
  k.step(5);
  ASSERT_NEAR(k.set_vel(1), 4.0, 1e-12);
  k.post_cmd(1, AxisCmd_GearOut);
  k.step(3);
  EXPECT_EQ(k.priv(1).iCurMode, Mode_IDLE);
  EXPECT_EQ(k.set_vel(1), 0.0);
  EXPECT_EQ(k.priv(1).stCouple.fCalVel, 0.0);
  EXPECT_EQ(k.priv(1).iErrorCode, 0);
  EXPECT_EQ(k.status(1).iState[NTP_AxisState], MC_Axis_StandStill);
}

TEST(GearOut, StopAndResetAreRefusedWhileCoupledGearOutIsNot) {
  CoupleFixture k(2);
  const int gear = k.post_cmd(1, CoupleFixture::GearIn(0, 1.0, 1));
  k.step(3);
  for (int type : {AxisCmd_Stop, AxisCmd_Reset, AxisCmd_Home}) {
    const int slot = k.post_cmd(1, type);
    k.step();
    EXPECT_EQ(k.cmd(1, slot).ErrorID, MC_ERROR_AXIS_IS_COUPLING) << type;
  }
  EXPECT_TRUE(k.cmd(1, gear).Done);  // untouched by the refusals
  const int out = k.post_cmd(1, AxisCmd_GearOut);
  k.step();
  EXPECT_TRUE(k.cmd(1, out).Done);
  EXPECT_EQ(k.cmd(1, gear).ErrorID, MC_ERROR_COMMANDABORT);
  EXPECT_EQ(k.priv(1).iCurMode, Mode_IDLE);
  // A second gear-out finds no coupling.
  const int again = k.post_cmd(1, AxisCmd_GearOut);
  k.step();
  EXPECT_EQ(k.cmd(1, again).ErrorID, MC_ERROR_AXIS_NOT_COUPLING);
}

TEST(GearOut, AnswersOnlyASlotThatStillHoldsTheGearIn) {
  // The PLC has gone round the ring after the gear-in was done: the slot holds another
  // command, which the gear-out leaves alone.
  CoupleFixture k(2);
  Axis_Cmd_t gear = CoupleFixture::GearIn(0, 1.0, 1);
  gear.iBufidx = 1;
  const int gslot = k.post_cmd(1, gear);
  k.step(3);
  ASSERT_TRUE(k.cmd(1, gslot).Done);
  for (int i = 0; i < AXIS_CMD_QUEUE_NUM - 1; ++i) {
    k.post_cmd(1, AxisCmd_Home);  // refused while coupled
    k.step();
  }
  Axis_Cmd_t other{};
  other.Type = AxisCmd_SetPosition;
  other.iBufidx = 2;
  ASSERT_EQ(k.post_cmd(1, other), gslot);
  k.step();  // refused while coupled
  const Axis_Cmd_t before = k.cmd(1, gslot);
  k.post_cmd(1, AxisCmd_GearOut);
  k.step();
  EXPECT_EQ(k.cmd(1, gslot).ErrorID, before.ErrorID);
  EXPECT_EQ(k.priv(1).iCurMode, Mode_IDLE);
}

}  // namespace
