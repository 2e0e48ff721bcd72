// Buffered moves end to end on the kernel: buffer modes, limits, answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "nc/tests/nc_move_fixture.h"

namespace {

TEST(BufferedMove, AbsoluteMoveReachesItsTargetAndIsAnswered) {
  MoveFixture k;
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_StandStill);
  const int slot = k.post(0, AxisCmd_Absolute, 10.0);
  k.step(5);
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_DiscreteMotion);
  EXPECT_TRUE(k.entry(0, slot).Active);
  k.run_until_answered(0, slot);
  EXPECT_TRUE(k.entry(0, slot).Done);
  EXPECT_FALSE(k.entry(0, slot).Active);
  EXPECT_EQ(k.hal().Axis[0].BufQueue.RdIdx, 1);
  k.step();
  EXPECT_NEAR(k.set_pos(0), 10.0, 1e-9);
  EXPECT_NEAR(k.pins(0).motorPosCmd, 10000.0, 1.0);
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_StandStill);
  EXPECT_DOUBLE_EQ(k.status(0).dState[NTP_TargetPos], 10.0);
}

Axis_Buf_t Move(int type, double pos, double vel, double acc, double dcc, double jerk, int mode = MC_Buffered) {
  Axis_Buf_t e{};
  e.Type = type;
  e.BufferMode = mode;
  e.BufData.MovePTP = MovePTP_ctrl{};
  e.BufData.MovePTP.pos = pos;
  e.BufData.MovePTP.vel = vel;
  e.BufData.MovePTP.acc = acc;
  e.BufData.MovePTP.dcc = dcc;
  e.BufData.MovePTP.jerk = jerk;
  return e;
}

// The same move on axes configured in every way, down to none at all: it reaches its target
// at no more than its velocity, or it is refused; it is never Done anywhere else.
TEST(BufferedMove, MoveOnAnyAxisReachesItsTargetOrIsRefused) {
  struct Case {
    const char *axis;
    AxisLimits limits;
    double vel, acc;
    int error;
    double peak_min, peak_max;  // of the set velocity
  } cases[] = {
      {"configured", AxisLimits::Configured(), 50.0, 500.0, 0, 49.0, 50.0},
      {"unconfigured", AxisLimits::Unconfigured(), 50.0, 500.0, 0, 49.0, 50.0},
      {"unconfigured, no velocity given: the default", AxisLimits::Unconfigured(), 0.0, 500.0, 0, 55.0, 100.0},
      {"only the maximum velocity set", {30.0, 0.0, 0.0, 0.0}, 50.0, 500.0, 0, 29.0, 30.0},
      {"no acceleration anywhere", AxisLimits::Unconfigured(), 50.0, 0.0, MC_ERROR_AXIS_CONFIG_ERROR, 0.0, 0.0},
      // The output stage may change the velocity by 5 x 40 per second squared only: it cannot
      // follow the move's 500.
      {"slew limit below the move", {0.0, 0.0, 40.0, 0.0}, 50.0, 500.0, MC_ERROR_AXIS_CONFIG_ERROR, 0.0, 50.0},
      // Limits set but too small (or too large) for any plan to be a number that ends.
      {"acceleration 1e-300", {100.0, 1e-300, 1e-300, 1e5}, 50.0, 0.0, MC_ERROR_AXIS_CONFIG_ERROR, 0.0, 0.0},
      {"jerk denormal", {100.0, 1000.0, 1000.0, 4.9e-324}, 50.0, 0.0, MC_ERROR_AXIS_CONFIG_ERROR, 0.0, 0.0},
      {"velocity 1e-300", AxisLimits::Configured(), 1e-300, 500.0, MC_ERROR_AXIS_CONFIG_ERROR, 0.0, 0.0},
      {"velocity 1e300 on an axis without a maximum", {0.0, 1000.0, 1000.0, 1e5}, 1e300, 500.0,
       MC_ERROR_AXIS_CONFIG_ERROR, 0.0, 0.0},
  };
  for (const Case &c : cases) {
    MoveFixture k(1, c.limits);
    const int slot = k.post(0, Move(AxisCmd_Absolute, 12.5, c.vel, c.acc, 500.0, 5000.0, MC_Aborting));
    double peak = 0.0;
    int i = 0;
    for (; i < 5000 && !k.entry(0, slot).Done && !k.entry(0, slot).Error; ++i) {
      k.step();
      peak = std::max(peak, std::fabs(k.priv(0).fCurSetVel));
    }
    k.run_until_answered(0, slot);  // checks a Done move stands at its target
    EXPECT_EQ(k.entry(0, slot).ErrorID, c.error) << c.axis;
    EXPECT_EQ(k.entry(0, slot).Done, c.error == 0) << c.axis;
    EXPECT_GE(peak, c.peak_min) << c.axis;
    EXPECT_LE(peak, c.peak_max + 1e-6) << c.axis;
    if (c.error == 0) {
      EXPECT_NEAR(k.pins(0).motorPosCmd, 12500.0, 1.0) << c.axis;
    }
  }
}

TEST(BufferedMove, AbortingMoveTooShortToStopInBrakesPastTheTargetAndComesBack) {
  for (double ahead : {0.5, 1.0, 0.0}) {
    MoveFixture k;
    k.post(0, AxisCmd_Absolute, 100.0);
    k.step(300);
    ASSERT_NEAR(k.priv(0).fCurSetVel, 50.0, 1e-6);
    const int slot = k.post(0, AxisCmd_Relative, ahead, MC_Aborting);
    const double target = k.set_pos(0) + ahead;
    double furthest = 0.0, v_1 = k.priv(0).fCurSetVel, dv_max = 0.0;
    for (int i = 0; i < 5000 && !k.entry(0, slot).Done && !k.entry(0, slot).Error; ++i) {
      k.step();
      furthest = std::max(furthest, k.set_pos(0) - target);
      dv_max = std::max(dv_max, std::fabs(k.priv(0).fCurSetVel - v_1));
      v_1 = k.priv(0).fCurSetVel;
    }
    k.run_until_answered(0, slot);
    ASSERT_TRUE(k.entry(0, slot).Done) << ahead;
    EXPECT_NEAR(k.set_pos(0), target, 1e-6) << ahead;
    // It braked past the target (from 50 at 1000/s^2 it needs about 1.3) at its own
    // deceleration, and came back.
    EXPECT_GT(furthest, 0.2) << ahead;
    EXPECT_LE(dv_max, 1000.0 * 0.001 + 1e-9) << ahead;
    k.step(50);
    EXPECT_NEAR(k.set_pos(0), target, 1e-6) << ahead;
    EXPECT_EQ(k.priv(0).fCurSetVel, 0.0) << ahead;
    // The next move starts from rest.
    const int next = k.post(0, AxisCmd_Relative, 2.0);
    k.step(2);
    EXPECT_LT(std::fabs(k.priv(0).fCurSetVel), 1.0) << ahead;
    k.run_until_answered(0, next);
    EXPECT_TRUE(k.entry(0, next).Done) << ahead;
  }
}

TEST(BufferedMove, JogAtZeroComesToRestAndGoesOnWhenRaised) {
  struct Case {
    int type;
    double vel, v;
  } cases[] = {
      {AxisCmd_Endless_Plus, 30.0, 30.0},
      {AxisCmd_Endless_Minus, 30.0, -30.0},
      {AxisCmd_Endless_Plus, 500.0, 100.0},  // within the maximum
  };
  for (const Case &c : cases) {
    MoveFixture k;
    const int slot = k.post(0, c.type, 0.0, MC_Buffered, c.vel);
    k.step(500);
    EXPECT_TRUE(k.entry(0, slot).Done) << c.vel;
    EXPECT_NEAR(k.priv(0).stPlan.v_out, c.v, 1e-6) << c.vel;
    // The PLC lowers the velocity to 0: the jog comes to rest and stays current.
    k.entry(0, slot).BufData.MovePTP.vel = 0.0;
    k.step(500);
    const double rest = k.set_pos(0);
    k.step(100);
    EXPECT_EQ(k.set_pos(0), rest) << c.vel;
    EXPECT_EQ(k.priv(0).fCurSetVel, 0.0) << c.vel;
    EXPECT_TRUE(k.entry(0, slot).Active) << c.vel;
    EXPECT_TRUE(k.entry(0, slot).Done) << c.vel;
    EXPECT_FALSE(k.entry(0, slot).Error) << c.vel;
    EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_ContinousMotion);
    // And goes on when it is raised again.
    k.entry(0, slot).BufData.MovePTP.vel = 10.0;
    k.step(300);
    EXPECT_NEAR(std::fabs(k.priv(0).stPlan.v_out), 10.0, 1e-6) << c.vel;
  }
}

// A velocity move's direction is its code: a velocity below 0 is refused at the start. A velocity
// the PLC changes the running move to that it cannot take fails the entry, and the axis halts.
TEST(BufferedMove, VelocityMoveRefusesOrFailsOnAVelocityItCannotTake) {
  for (int type : {AxisCmd_Endless_Plus, AxisCmd_Endless_Minus}) {
    MoveFixture k;
    const int slot = k.post(0, type, 0.0, MC_Buffered, -30.0);
    k.step(2);
    EXPECT_TRUE(k.entry(0, slot).Error) << type;
    EXPECT_EQ(k.entry(0, slot).ErrorID, MC_ERROR_PARAMETER_NOT_CORRECT);
    EXPECT_EQ(k.set_pos(0), 0.0);
  }
  struct Case {
    double vel;
    int error;
  } cases[] = {
      {NAN, MC_ERROR_PARAMETER_NOT_CORRECT},
      {INFINITY, MC_ERROR_PARAMETER_NOT_CORRECT},
      {-30.0, MC_ERROR_PARAMETER_NOT_CORRECT},
      {1e-9, MC_ERROR_AXIS_CONFIG_ERROR},  // too small to plan with
  };
  for (const Case &c : cases) {
    MoveFixture k;
    const int slot = k.post(0, AxisCmd_Endless_Plus, 0.0, MC_Buffered, 30.0);
    k.step(500);
    ASSERT_TRUE(k.entry(0, slot).Done);
    k.entry(0, slot).BufData.MovePTP.vel = c.vel;
    k.step();
    EXPECT_TRUE(k.entry(0, slot).Error) << c.vel;
    EXPECT_FALSE(k.entry(0, slot).Done) << c.vel;
    EXPECT_EQ(k.entry(0, slot).ErrorID, c.error) << c.vel;
    k.step(500);
    EXPECT_EQ(k.priv(0).fCurSetVel, 0.0) << c.vel;
    EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_StandStill) << c.vel;
  }
}

TEST(BufferedMove, ContinuousMoveEndingAtRestFinishesLikeAPositionMove) {
  for (int type : {AxisCmd_ContinousAbs, AxisCmd_ContinousRel}) {
    MoveFixture k;
    Axis_Buf_t c = Move(type, 5.0, 40.0, 0.0, 0.0, 0.0);
    c.BufData.MovePTP.dir = MC_Positive_Direction;  // end velocity 0
    const int slot = k.post(0, c);
    const int next = k.post(0, AxisCmd_Absolute, 8.0);
    k.run_until_answered(0, slot);
    EXPECT_TRUE(k.entry(0, slot).Done) << type;
    EXPECT_FALSE(k.entry(0, slot).Active) << type;
    EXPECT_NEAR(k.set_pos(0), 5.0, 1e-6);
    k.run_until_answered(0, next);
    EXPECT_TRUE(k.entry(0, next).Done) << type;
    EXPECT_NEAR(k.set_pos(0), 8.0, 1e-6);
  }
}

// Whether an entry has been started is the kernel's own record: a slot that the PLC fills
// again without clearing its Active flag still runs.
TEST(BufferedMove, EntryLeftActiveByThePlcStillRuns) {
  MoveFixture k;
  MC_Axis_BufQueue &q = k.hal().Axis[0].BufQueue;
  for (int i = 0; i < 3; ++i) {
    Axis_Buf_t *e = nc_ring::reserve(q);
    ASSERT_NE(e, nullptr);
    *e = Move(AxisCmd_Relative, 1.0, 50.0, 0.0, 0.0, 0.0);
    e->Active = 1;
    e->iBufidx = 0;
    const int slot = nc_ring::publish(q);
    k.run_until_answered(0, slot);
    EXPECT_TRUE(k.entry(0, slot).Done) << i;
    EXPECT_NEAR(k.set_pos(0), i + 1.0, 1e-5) << i;
  }
}

TEST(BufferedMove, OverrideNeverTakesTheAxisAboveItsMaximumVelocity) {
  struct Case {
    double vel, peak;
  } cases[] = {
      {0.0, 100.0},   // the default velocity, at the maximum already
      {20.0, 60.0},   // three times 20 stays within it
      {50.0, 100.0},  // three times 50 would not
  };
  for (const Case &c : cases) {
    MoveFixture k;
    k.hal().Axis[0].PlcToNc.dPlcSet[PTN_Override] = 3.0;
    // Accelerations and jerk low enough that three times the time scale keeps them within the
    // axis's (and within the output stage's slew limit).
    const int slot = k.post(0, Move(AxisCmd_Absolute, 300.0, c.vel, 100.0, 100.0, 3e3));
    double peak = 0.0;
    for (int i = 0; i < 5000 && !k.entry(0, slot).Done; ++i) {
      k.step();
      peak = std::max(peak, std::fabs(k.priv(0).fCurSetVel));
    }
    k.run_until_answered(0, slot);
    EXPECT_TRUE(k.entry(0, slot).Done) << c.vel;
    EXPECT_LE(peak, 100.0 + 1e-6) << c.vel;
    EXPECT_GT(peak, c.peak - 0.5) << c.vel;
  }
}

// An override of 2 mid-move would double the velocity and quadruple the acceleration of a move
// planned at the axis's acceleration: it is held where the acceleration stays within the axis's.
TEST(BufferedMove, OverrideNeverTakesTheAxisBeyondItsAcceleration) {
  MoveFixture k;
  const int slot = k.post(0, AxisCmd_Absolute, 300.0, MC_Buffered, 50.0);
  k.step(200);
  k.hal().Axis[0].PlcToNc.dPlcSet[PTN_Override] = 2.0;
  double peak_acc = 0.0, peak_vel = 0.0;
  for (int i = 0; i < 20000 && !k.entry(0, slot).Done; ++i) {
    k.step();
    peak_acc = std::max(peak_acc, std::fabs(k.status(0).dState[NTP_SetAcc]));
    peak_vel = std::max(peak_vel, std::fabs(k.priv(0).fCurSetVel));
  }
  EXPECT_TRUE(k.entry(0, slot).Done);
  EXPECT_LE(peak_acc, 1000.0 * (1 + 1e-6));
  EXPECT_NEAR(peak_vel, 50.0, 1e-6);
}

TEST(BufferedMove, BufferedEntryWaitsForDone) {
  MoveFixture k;
  const int first = k.post(0, AxisCmd_Absolute, 10.0);
  const int second = k.post(0, AxisCmd_Relative, 5.0, MC_BlendingLow);  // blending acts as buffered
  k.step(20);
  EXPECT_FALSE(k.entry(0, second).Active);
  k.run_until_answered(0, first);
  EXPECT_TRUE(k.entry(0, first).Done);
  k.run_until_answered(0, second);
  EXPECT_TRUE(k.entry(0, second).Done);
  EXPECT_NEAR(k.set_pos(0), 15.0, 1e-9);
}

TEST(BufferedMove, AbortingEntryCancelsTheRunningOneWithoutAVelocityStep) {
  MoveFixture k;
  const int first = k.post(0, AxisCmd_Absolute, 100.0);
  k.step(300);
  const double v_before = k.priv(0).fCurSetVel;
  ASSERT_GT(v_before, 40.0);
  const int second = k.post(0, AxisCmd_Absolute, 20.0, MC_Aborting);
  k.step();
  EXPECT_EQ(k.entry(0, first).ErrorID, MC_ERROR_COMMANDABORT);
  EXPECT_TRUE(k.entry(0, second).Active);
  // Continuous velocity: the change in one cycle stays within one jerk-limited step.
  EXPECT_LT(std::fabs(k.priv(0).fCurSetVel - v_before), 1000.0 * 0.001 + 1e-9);
  k.run_until_answered(0, second);
  EXPECT_TRUE(k.entry(0, second).Done);
  EXPECT_NEAR(k.set_pos(0), 20.0, 1e-9);
}

TEST(BufferedMove, AbortingEntryRefusedAtSetupStopsTheMoveItCancelled) {
  MoveFixture k;
  const int first = k.post(0, AxisCmd_Absolute, 100.0);
  k.step(300);
  ASSERT_GT(k.priv(0).fCurSetVel, 40.0);
  const int second = k.post(0, AxisCmd_Absolute, NAN, MC_Aborting);  // refused: no target
  k.step();
  EXPECT_EQ(k.entry(0, first).ErrorID, MC_ERROR_COMMANDABORT);
  EXPECT_EQ(k.entry(0, second).ErrorID, MC_ERROR_PARAMETER_NOT_CORRECT);
  // The axis slows down at its deceleration, reported as moving, and then stands still
  // short of the cancelled target.
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_DiscreteMotion);
  int i = 0;
  for (; i < 2000 && k.priv(0).fCurSetVel > 0.0; ++i) k.step();
  EXPECT_LT(i, 200);
  k.step();
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_StandStill);
  EXPECT_EQ(k.priv(0).iCurMode, Mode_IDLE);
  const double rest = k.set_pos(0);
  EXPECT_LT(rest, 50.0);
  k.step(100);
  EXPECT_DOUBLE_EQ(k.set_pos(0), rest);
  // The axis takes the next move as usual.
  const int third = k.post(0, AxisCmd_Absolute, 10.0);
  k.run_until_answered(0, third);
  EXPECT_TRUE(k.entry(0, third).Done);
  EXPECT_NEAR(k.set_pos(0), 10.0, 1e-9);
}

int PostTorque(MoveFixture &k, double ramp, int mode) {
  Axis_Buf_t e{};
  e.Type = AxisCmd_Torque;
  e.BufferMode = mode;
  e.BufData.MoveTorque.torque = 5.0;
  e.BufData.MoveTorque.torqueRamp = ramp;
  e.BufData.MoveTorque.vel = 10.0;
  e.BufData.MoveTorque.dir = MC_Positive_Direction;
  return nc_ring::post(k.hal().Axis[0].BufQueue, e);
}

TEST(BufferedMove, TorqueEntryWithoutAPositiveRampIsRefused) {
  for (double ramp : {0.0, -5.0, static_cast<double>(INFINITY)}) {
    MoveFixture k;
    const int slot = PostTorque(k, ramp, MC_Buffered);
    k.step(2);
    EXPECT_EQ(k.entry(0, slot).ErrorID, MC_ERROR_PARAMETER_NOT_CORRECT) << ramp;
    EXPECT_NE(k.priv(0).iCurMode, Mode_Torque) << ramp;
  }

  // Refused while replacing a running torque: that torque ramps down rather than stay.
  MoveFixture k;
  k.para(0).dData[AxisTorqueMax] = 100.0;
  const int first = PostTorque(k, 1000.0, MC_Buffered);
  k.step(20);
  ASSERT_DOUBLE_EQ(k.priv(0).stTorque.setTorque, 5.0);
  const int second = PostTorque(k, 0.0, MC_Aborting);
  k.step();
  EXPECT_EQ(k.entry(0, first).ErrorID, MC_ERROR_COMMANDABORT);
  EXPECT_EQ(k.entry(0, second).ErrorID, MC_ERROR_PARAMETER_NOT_CORRECT);
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_ContinousMotion);
  k.step(20);
  EXPECT_DOUBLE_EQ(k.priv(0).stTorque.setTorque, 0.0);
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_StandStill);
}

TEST(BufferedMove, BufferedAbortingBufferedBehindARunningMove) {
  MoveFixture k;
  const int running = k.post(0, AxisCmd_Absolute, 50.0);
  k.step(10);
  const int b1 = k.post(0, AxisCmd_Absolute, 60.0);
  const int ab = k.post(0, AxisCmd_Absolute, 5.0, MC_Aborting);
  const int b2 = k.post(0, AxisCmd_Relative, 1.0);
  k.step();
  EXPECT_EQ(k.entry(0, running).ErrorID, MC_ERROR_COMMANDABORT);
  EXPECT_EQ(k.entry(0, b1).ErrorID, MC_ERROR_COMMANDABORT);
  EXPECT_TRUE(k.entry(0, ab).Active);
  EXPECT_FALSE(k.entry(0, b2).Active);
  k.run_until_answered(0, ab);
  k.run_until_answered(0, b2);
  EXPECT_TRUE(k.entry(0, b2).Done);
  EXPECT_NEAR(k.set_pos(0), 6.0, 1e-6);  // within the planner's resolution
}

TEST(BufferedMove, TargetChecks) {
  struct Case {
    bool homed;
    double target;
    bool enable_neg;
    int error;
  } cases[] = {
      {true, 100.0 + 1e-7, true, 0},
      {true, 100.0 + 1e-5, true, MC_ERROR_WILLEXCEED_SOFTLIMIT_MAXIMUM},
      {true, -100.0 - 1e-5, true, MC_ERROR_WILLEXCEED_SOFTLIMIT_MINIMUM},
      {false, 1000.0, true, 0},  // not homed: no limit
      {true, 0.0, false, MC_ERROR_NEGATIVE_NO_ENABLE},  // zero length counts as negative
  };
  for (const Case &c : cases) {
    MoveFixture k;
    MC_Axis_para &p = k.para(0);
    p.bData[EnableLimitPos] = p.bData[EnableLimitNeg] = 1;
    p.dData[SWLimitPos] = 100.0;
    p.dData[SWLimitNeg] = -100.0;
    p.dData[AxisVeloMax] = 5000.0;
    p.dData[AxisAcc] = p.dData[AxisDcc] = 1e5;
    p.dData[AxisJerk] = 1e8;
    k.priv(0).iHomeFlag = c.homed ? 1 : 0;
    k.hal().Axis[0].Special[SpecialCmd_Power].Power.EnableNegative = c.enable_neg;
    const int slot = k.post(0, AxisCmd_Absolute, c.target, MC_Buffered, 5000.0);
    k.run_until_answered(0, slot);
    EXPECT_EQ(k.entry(0, slot).ErrorID, c.error) << c.target;
    if (c.error == 0) {
      EXPECT_NEAR(k.set_pos(0), c.target, 1e-6);
    }
  }
}

TEST(BufferedMove, VelocityMoveIsDoneAtVelocityAndStaysCurrent) {
  for (int type : {AxisCmd_Endless_Plus, AxisCmd_Endless_Minus}) {
    MoveFixture k;
    const int slot = k.post(0, type, 0.0, MC_Buffered, 30.0);
    int i = 0;
    for (; i < 2000 && !k.entry(0, slot).Done; ++i) k.step();
    ASSERT_TRUE(k.entry(0, slot).Done) << type;
    EXPECT_TRUE(k.entry(0, slot).Active);
    const double v = type == AxisCmd_Endless_Plus ? 30.0 : -30.0;
    EXPECT_NEAR(k.priv(0).stPlan.v_out, v, 1e-6);
    EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_ContinousMotion);
    // The PLC changes the velocity of the running entry: re-planned.
    k.entry(0, slot).BufData.MovePTP.vel = 10.0;
    k.step(300);
    EXPECT_NEAR(std::fabs(k.priv(0).stPlan.v_out), 10.0, 1e-6);
    // A buffered entry behind it waits; reaching the velocity does not release it.
    const int next = k.post(0, AxisCmd_Relative, 1.0);
    k.step(50);
    EXPECT_FALSE(k.entry(0, next).Active);
  }
}

TEST(BufferedMove, RefusedEntries) {
  struct Case {
    int type;
    double vel, acc_para;
    int error;
  } cases[] = {
      {AxisCmd_MoveSuperimposed, 10.0, 1000.0, MC_ERROR_PARAMETER_NOT_CORRECT},
      {AxisCmd_HaltSuperimposed, 10.0, 1000.0, MC_ERROR_PARAMETER_NOT_CORRECT},
      {99, 10.0, 1000.0, MC_ERROR_PARAMETER_NOT_CORRECT},
      {AxisCmd_Stop, 10.0, 1000.0, MC_ERROR_PARAMETER_NOT_CORRECT},  // an immediate code
      {AxisCmd_Absolute, NAN, 1000.0, MC_ERROR_PARAMETER_NOT_CORRECT},
      {AxisCmd_Absolute, 10.0, 0.0, MC_ERROR_AXIS_CONFIG_ERROR},  // no acceleration limit at all
  };
  for (const Case &c : cases) {
    MoveFixture k;
    k.para(0).dData[AxisAcc] = c.acc_para;
    const int slot = k.post(0, c.type, 5.0, MC_Buffered, c.vel);
    k.step(2);
    EXPECT_TRUE(k.entry(0, slot).Error) << c.type;
    EXPECT_EQ(k.entry(0, slot).ErrorID, c.error) << c.type;
    EXPECT_EQ(k.hal().Axis[0].BufQueue.RdIdx, 1) << c.type;  // the ring moves on
    EXPECT_TRUE(std::isfinite(k.pins(0).motorPosCmd));
    EXPECT_TRUE(std::isfinite(k.pins(0).motorVelCmd));
  }
}

TEST(BufferedMove, ProfileEntries) {
  struct Case {
    int index, pairs;
    double dt;
    int error;
  } cases[] = {
      {25, 3, 0.1, MC_ERROR_PROFILENUM_ERROR},
      {-1, 3, 0.1, MC_ERROR_PROFILENUM_ERROR},
      {2, 0, 0.1, MC_ERROR_PROFILENUM_ERROR},
      {2, 21, 0.1, MC_ERROR_PROFILENUM_ERROR},
      {2, 3, 0.0, MC_ERROR_PROFILETIME_ERROR},
      {2, 3, 0.1, 0},
  };
  for (const Case &c : cases) {
    MoveFixture k;
    Profile_Form &f = k.hal().Axis[0].FormQueue.Form[2];
    f.PairsNum = c.pairs;
    for (int i = 0; i < PROFILE_POINT_NUM; ++i) f.Point[i] = Profile_Point{c.dt, 1.0};
    Axis_Buf_t e{};
    e.Type = AxisCmd_AccProfile;
    e.BufData.MoveProfile.index = c.index;
    const int slot = nc_ring::post(k.hal().Axis[0].BufQueue, e);
    k.step(3);
    EXPECT_EQ(k.entry(0, slot).ErrorID, c.error) << c.index << " " << c.pairs;
    if (c.error == 0) {
      EXPECT_TRUE(k.entry(0, slot).Active);
      EXPECT_EQ(k.priv(0).iCurMode, Mode_ProfileAcc);
      EXPECT_EQ(k.priv(0).stProfile.Form.PairsNum, 4);  // a ramp to zero appended
    }
  }
}

// Entries that stay current while the axis rests (a jog at 0, a loaded profile) end with 50 as
// soon as the power is gone, and the axis is in error: none is left active on a dead drive.
TEST(BufferedMove, PowerLostEndsAnEntryThatRestsCurrent) {
  for (bool profile : {false, true}) {
    MoveFixture k;
    int slot;
    if (profile) {
      Profile_Form &f = k.hal().Axis[0].FormQueue.Form[0];
      f.PairsNum = 2;
      f.Point[0] = f.Point[1] = Profile_Point{0.1, 1.0};
      Axis_Buf_t e{};
      e.Type = AxisCmd_PosProfile;
      slot = k.post(0, e);
    } else {
      slot = k.post(0, AxisCmd_Endless_Plus, 0.0, MC_Buffered, 0.0);
    }
    k.step(20);
    ASSERT_TRUE(k.entry(0, slot).Active) << profile;
    ASSERT_FALSE(k.entry(0, slot).Error) << profile;
    ASSERT_EQ(k.priv(0).fCurSetVel, 0.0) << profile;
    k.hal().Axis[0].Special[SpecialCmd_Power].Power.Enable = 0;
    k.step(2);
    EXPECT_FALSE(k.entry(0, slot).Active) << profile;
    EXPECT_EQ(k.entry(0, slot).ErrorID, MC_ERROR_AXIS_NO_POWER) << profile;
    EXPECT_EQ(k.priv(0).iCurMode, Mode_IDLE) << profile;
    EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_ErrorStop) << profile;
  }
  // Power taken from an idle axis is no error: it is disabled.
  MoveFixture k;
  k.hal().Axis[0].Special[SpecialCmd_Power].Power.Enable = 0;
  k.step(2);
  EXPECT_EQ(k.priv(0).iErrorCode, 0);
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_Disabled);
}

TEST(BufferedMove, AdditiveAddsToTheRunningTargetElseToTheSetPosition) {
  MoveFixture k;
  k.post(0, AxisCmd_Additive, 4.0);  // at rest: from the set position
  k.step(400);
  EXPECT_NEAR(k.set_pos(0), 4.0, 1e-6);
  k.post(0, AxisCmd_Absolute, 10.0);
  k.step(5);
  const int add = k.post(0, AxisCmd_Additive, 5.0, MC_Aborting);  // while moving: from the target
  k.run_until_answered(0, add);
  EXPECT_TRUE(k.entry(0, add).Done);
  EXPECT_NEAR(k.set_pos(0), 15.0, 1e-6);
}

TEST(BufferedMove, HaltStopsWithItsDecelerationShortOfTheTargetInEitherDirection) {
  int cycles[2] = {};
  for (int side = 0; side < 2; ++side) {
    const double dir = side == 0 ? 1.0 : -1.0;
    MoveFixture k;
    const int move = k.post(0, AxisCmd_Absolute, dir * 100.0);
    k.step(300);
    ASSERT_NEAR(k.priv(0).fCurSetVel, dir * 50.0, 1e-6);
    Axis_Buf_t h{};
    h.Type = AxisCmd_Halt;
    h.BufferMode = MC_Aborting;
    h.BufData.MovePTP.dcc = 250.0;
    const int halt = nc_ring::post(k.hal().Axis[0].BufQueue, h);
    const double at_halt = k.set_pos(0);
    k.step();
    EXPECT_EQ(k.entry(0, move).ErrorID, MC_ERROR_COMMANDABORT);
    EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_DiscreteMotion);
    cycles[side] = k.run_until_answered(0, halt);
    EXPECT_TRUE(k.entry(0, halt).Done);
    EXPECT_NEAR(cycles[side], 205, 5) << dir;  // 50/s at 250/s^2, and the jerk ramp
    EXPECT_NEAR((k.set_pos(0) - at_halt) * dir, 5.0, 0.5);
    EXPECT_NEAR(k.priv(0).fCurSetVel, 0.0, 1e-9);
    // A halt brakes at its own deceleration whichever way the axis runs.
    EXPECT_DOUBLE_EQ(k.priv(0).stPlan.data.a, 250.0);
    EXPECT_DOUBLE_EQ(k.priv(0).stPlan.data.d, 250.0);
  }
  EXPECT_EQ(cycles[0], cycles[1]);
}

TEST(BufferedMove, ContinuousMoveGoesOnAtItsEndVelocity) {
  for (int dir : {MC_Positive_Direction, MC_Negative_Direction}) {
    MoveFixture k;
    Axis_Buf_t c{};
    c.Type = AxisCmd_ContinousRel;
    c.BufData.MovePTP.pos = dir == MC_Positive_Direction ? 5.0 : -5.0;
    c.BufData.MovePTP.vel = 40.0;
    c.BufData.MovePTP.endvel = 20.0;
    c.BufData.MovePTP.dir = dir;
    const int slot = nc_ring::post(k.hal().Axis[0].BufQueue, c);
    k.step(2);
    EXPECT_EQ(k.priv(0).iBufSwitchFlag, 40) << dir;
    EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_ContinousMotion);
    int i = 0;
    for (; i < 3000 && !k.entry(0, slot).Done; ++i) k.step();
    ASSERT_TRUE(k.entry(0, slot).Done) << dir;
    EXPECT_TRUE(k.entry(0, slot).Active);
    EXPECT_EQ(k.priv(0).iBufSwitchFlag, 60);
    const double v = dir == MC_Positive_Direction ? 20.0 : -20.0;
    EXPECT_NEAR(k.priv(0).stPlan.v_out, v, 1e-6);
    EXPECT_GT(std::fabs(k.set_pos(0)), 5.0);  // past the target without stopping
    k.step(100);
    EXPECT_NEAR(k.priv(0).fCurSetVel, v, 1e-6);
  }
}

TEST(BufferedMove, ContinuousEndVelocityLeavesRoomToStopBeforeTheLimit) {
  MoveFixture k;
  MC_Axis_para &p = k.para(0);
  p.bData[EnableLimitPos] = 1;
  p.dData[SWLimitPos] = 10.0;
  k.priv(0).iHomeFlag = 1;
  Axis_Buf_t c{};
  c.Type = AxisCmd_ContinousAbs;
  c.BufData.MovePTP.pos = 9.9;
  c.BufData.MovePTP.vel = 80.0;
  c.BufData.MovePTP.endvel = 80.0;  // needs about 3.2 to stop at 1000/s^2
  c.BufData.MovePTP.dir = MC_Positive_Direction;
  const int slot = nc_ring::post(k.hal().Axis[0].BufQueue, c);
  k.step(2);
  EXPECT_GT(k.priv(0).fEndvelBuf, 5.0);
  EXPECT_LT(k.priv(0).fEndvelBuf, 15.0);  // 0.1 of room
  // Going on at that velocity it comes to rest at the limit within the axis's deceleration;
  // the planner ends and the entry is answered 51.
  double v_1 = k.priv(0).fCurSetVel, dv_max = 0.0;
  for (int i = 0; i < 5000 && !k.entry(0, slot).Error; ++i) {
    k.step();
    dv_max = std::max(dv_max, std::fabs(k.priv(0).fCurSetVel - v_1));
    v_1 = k.priv(0).fCurSetVel;
  }
  EXPECT_EQ(k.entry(0, slot).ErrorID, MC_ERROR_COMMANDABORT);
  EXPECT_NEAR(k.set_pos(0), 10.0, 1e-6);
  EXPECT_LE(dv_max, 1000.0 * 0.001 + 1e-6);
}

// While a stop, a reset or homing owns the axis, a posted entry is refused and the
// command that owns the axis still runs to its answer.
TEST(BufferedMove, EntryRefusedWhileACommandOwnsTheAxisLeavesItRunning) {
  struct Case {
    int type;
    int error;
  } cases[] = {
      {AxisCmd_Absolute, MC_ERROR_AXIS_IS_STOPPING},
      {AxisCmd_Stop, MC_ERROR_PARAMETER_NOT_CORRECT},  // admitted while stopping, but no move
  };
  for (const Case &c : cases) {
    MoveFixture k;
    k.post(0, AxisCmd_Absolute, 100.0);
    k.step(300);
    const int s = k.post_stop(0, 250.0f);
    k.step(3);
    ASSERT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_Stopping);
    const int slot = k.post(0, c.type, 0.0);
    k.step(2);
    EXPECT_EQ(k.entry(0, slot).ErrorID, c.error) << c.type;
    EXPECT_EQ(k.priv(0).iCurMode, Mode_Stop);
    int i = 0;
    Axis_Cmd_t &sc = k.cmd(0, s);
    for (; i < 1000 && !sc.Done; ++i) k.step();
    EXPECT_TRUE(sc.Done) << c.type;
    EXPECT_NEAR(i, 195, 30);  // still at the stop's own deceleration
  }
  // A reset pulsing the drive's fault reset.
  MoveFixture k;
  k.pins(0).driveStatus = 0x8;
  k.step();
  Axis_Cmd_t reset{};
  reset.Type = AxisCmd_Reset;
  const int r = nc_ring::post(k.hal().Axis[0].CmdQueue, reset);
  k.step(3);
  ASSERT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_Reset);
  const int slot = k.post(0, AxisCmd_Absolute, 5.0);
  k.step();
  EXPECT_EQ(k.entry(0, slot).ErrorID, MC_ERROR_AXIS_IS_RESET);
  k.power(0);  // the fault is gone and the PLC asks for power again
  k.step(20);
  EXPECT_TRUE(k.hal().Axis[0].CmdQueue.CmdBuf[r].Done);
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_StandStill);
}

}  // namespace
