// Torque control: ramps, velocity-limited law, stop and reset.
#include <gtest/gtest.h>

#include <cmath>

#include "nc/tests/nc_kernel_fixture.h"

namespace {

// Drives an NC_Torque_t directly, without a command ring: a test fills it through start, then
// calls NC_Torque_Cycle once per control cycle and reads setTorque and the flags back.
struct TorqueFixture : KernelFixture {
  TorqueFixture() : KernelFixture(1) {}
  NC_Torque_t tq{};
  // The fields are set before NC_Torque_Init runs. v_target is left at zero, and a kp of 0 is what
  // the plain ramp tests use; only the velocity-limited test passes a gain.
  void start(double target, double ramp, double max, double kp = 0.0) {
    tq.dir = 1;
    tq.target = target;
    tq.ramp = ramp;
    tq.maxTorque = max;
    tq.torqueKp = kp;
    tq.motor_dir = 1;
    NC_Torque_Init(&tq);
  }
};

TEST(Torque, RampsToTheTarget) {
  TorqueFixture k;
  k.start(5.0, 100.0, 100.0);
  int cycles = 0;
  while (!k.tq.isDone && cycles < 100) {
    NC_Torque_Cycle(0, &k.tq, 0.0);
    ++cycles;
  }
  // The ramp is per second and a cycle lasts 1 ms: 100 gives 0.1 per cycle, so 5.0 takes 50
  // cycles.
  EXPECT_EQ(cycles, 50);
  EXPECT_DOUBLE_EQ(k.tq.setTorque, 5.0);
}

TEST(Torque, TargetAboveTheMaximumStopsThere) {
  TorqueFixture k;
  k.start(50.0, 1000.0, 20.0);
  // At 1.0 per cycle the maximum of 20 is reached after about 20 cycles; the rest show that the
  // torque stays there.
  for (int i = 0; i < 100; ++i) NC_Torque_Cycle(0, &k.tq, 0.0);
  EXPECT_DOUBLE_EQ(k.tq.setTorque, 20.0);
  EXPECT_FALSE(k.tq.isDone);  // the commanded torque is never reached
}

TEST(Torque, StopRampsToZero) {
  TorqueFixture k;
  k.start(3.0, 100.0, 100.0);
  // 3.0 at 0.1 per cycle needs 30 cycles, so 40 leave the torque settled before the stop.
  for (int i = 0; i < 40; ++i) NC_Torque_Cycle(0, &k.tq, 0.0);
  ASSERT_DOUBLE_EQ(k.tq.setTorque, 3.0);
  NC_Torque_Stop(0, &k.tq);
  int cycles = 0;
  while (!k.tq.isStop && cycles < 100) {
    NC_Torque_Cycle(0, &k.tq, 0.0);
    ++cycles;
  }
  EXPECT_NEAR(cycles, 30, 1);
  EXPECT_EQ(k.tq.setTorque, 0.0);
  EXPECT_EQ(k.tq.iSwitchFlag, 0);
}

TEST(Torque, StopAtZeroEndsEvenWithoutARamp) {
  TorqueFixture k;
  // With a ramp of 0 the torque never leaves zero, so the stop has nothing to ramp down and must
  // report its end within one cycle instead of waiting for progress.
  k.start(3.0, 0.0, 100.0);
  NC_Torque_Cycle(0, &k.tq, 0.0);
  NC_Torque_Stop(0, &k.tq);
  NC_Torque_Cycle(0, &k.tq, 0.0);
  EXPECT_TRUE(k.tq.isStop);
  EXPECT_EQ(k.tq.iSwitchFlag, 0);
}

TEST(Torque, VelocityLimitedLawStaysInItsBounds) {
  TorqueFixture k;
  k.start(4.0, 100.0, 100.0, 0.5);
  // Set after start, which always writes a direction of 1.
  k.tq.dir = -1;
  k.tq.v_target = -10.0;
  double last = 0.0;
  for (int i = 0; i < 200; ++i) {
    // The last argument jumps from 0 to -20, beyond v_target of -10, halfway through. The torque
    // may neither exceed the target of 4.0 nor change by more than the ramp's 0.1 per cycle across
    // that jump.
    NC_Torque_Cycle(0, &k.tq, i < 100 ? 0.0 : -20.0);
    EXPECT_LE(std::fabs(k.tq.setTorque), 4.0 + 1e-12);
    EXPECT_LE(std::fabs(k.tq.setTorque - last), 0.1 + 1e-12);
    last = k.tq.setTorque;
  }
}

TEST(Torque, ResetDropsTheTorqueForGood) {
  TorqueFixture k;
  k.start(3.0, 100.0, 100.0);
  for (int i = 0; i < 40; ++i) NC_Torque_Cycle(0, &k.tq, 0.0);
  NC_Torque_Reset(0, &k.tq);
  // Had the reset only zeroed the torque, these cycles would ramp it up again towards 3.0.
  for (int i = 0; i < 5; ++i) {
    NC_Torque_Cycle(0, &k.tq, 0.0);
    EXPECT_EQ(k.tq.setTorque, 0.0) << i;
  }
  EXPECT_FALSE(k.tq.active);
}

}  // namespace

#include "nc/tests/nc_move_fixture.h"

namespace {

TEST(TorqueEntry, WaitsForTheRunningMoveThenRampsAndReportsDone) {
  MoveFixture k;
  // A torque entry is refused unless this maximum is above zero.
  k.para(0).dData[AxisTorqueMax] = 100.0;
  k.para(0).dData[AxisVeloMax] = 100.0;
  const int move = k.post(0, AxisCmd_Absolute, 100.0);
  k.step(300);
  Axis_Buf_t t{};
  t.Type = AxisCmd_Torque;
  t.BufferMode = MC_Aborting;
  t.BufData.MoveTorque.torque = 5.0;
  t.BufData.MoveTorque.torqueRamp = 100.0;
  t.BufData.MoveTorque.vel = 10.0;
  t.BufData.MoveTorque.dir = MC_Positive_Direction;
  const int slot = nc_ring::post(k.hal().Axis[0].BufQueue, t);
  k.step();
  EXPECT_EQ(k.entry(0, move).ErrorID, MC_ERROR_COMMANDABORT);
  EXPECT_EQ(k.priv(0).iBufSwitchFlag, 11);  // the planner decelerates first
  int i = 0;
  for (; i < 2000 && !k.entry(0, slot).Done; ++i) k.step();
  ASSERT_TRUE(k.entry(0, slot).Done);
  // Done and Active stay set together: reaching the torque does not end the entry, which goes on
  // holding it.
  EXPECT_TRUE(k.entry(0, slot).Active);
  EXPECT_EQ(k.pins(0).torqueCmd, 5);
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_ContinousMotion);
  EXPECT_NEAR(k.priv(0).stPlan.v_out, 0.0, 1e-9);
}

Axis_Buf_t TorqueEntry(double torque, int dir) {
  Axis_Buf_t t{};
  t.Type = AxisCmd_Torque;
  t.BufData.MoveTorque.torque = torque;
  t.BufData.MoveTorque.torqueRamp = 1000.0;
  t.BufData.MoveTorque.vel = 10.0;
  t.BufData.MoveTorque.dir = dir;
  return t;
}

TEST(TorqueEntry, RefusedWithoutADirectionOrATorqueMaximum) {
  struct Case {
    double max;
    int dir;
    int error;
  } cases[] = {
      {0.0, MC_Positive_Direction, MC_ERROR_AXIS_CONFIG_ERROR},
      {-5.0, MC_Negative_Direction, MC_ERROR_AXIS_CONFIG_ERROR},
      {static_cast<double>(NAN), MC_Positive_Direction, MC_ERROR_AXIS_CONFIG_ERROR},
      {100.0, 0, MC_ERROR_PARAMETER_NOT_CORRECT},
      {100.0, MC_Shortest_Direction, MC_ERROR_PARAMETER_NOT_CORRECT},
  };
  for (const Case &c : cases) {
    MoveFixture k;
    k.para(0).dData[AxisTorqueMax] = c.max;
    const int slot = k.post(0, TorqueEntry(5.0, c.dir));
    k.step(2);
    EXPECT_EQ(k.entry(0, slot).ErrorID, c.error) << c.max << " " << c.dir;
    EXPECT_NE(k.priv(0).iCurMode, Mode_Torque);
    EXPECT_EQ(k.pins(0).torqueCmd, 0);
  }
}

// An axis error ends a torque entry that has reached its torque: the entry is answered with the
// error, the torque ramps to 0 and the axis leaves torque mode (its position is held again), so
// the next move starts.
TEST(TorqueEntry, AxisErrorEndsTheEntryAfterItsTorqueIsReached) {
  MoveFixture k;
  k.para(0).dData[AxisTorqueMax] = 100.0;
  Axis_Buf_t t = TorqueEntry(5.0, MC_Positive_Direction);
  t.BufData.MoveTorque.torqueRamp = 100.0;
  const int slot = k.post(0, t);
  for (int i = 0; i < 200 && !k.entry(0, slot).Done; ++i) k.step();
  ASSERT_TRUE(k.entry(0, slot).Done);
  ASSERT_EQ(k.pins(0).torqueCmd, 5);
  // The torque pushes in the positive direction, so withdrawing that enable raises an axis error.
  k.hal().Axis[0].Special[SpecialCmd_Power].Power.EnablePositive = 0;
  k.step(2);
  EXPECT_TRUE(k.entry(0, slot).Error);
  EXPECT_FALSE(k.entry(0, slot).Done);
  EXPECT_FALSE(k.entry(0, slot).Active);
  EXPECT_EQ(k.entry(0, slot).ErrorID, MC_ERROR_POSITIVE_NO_ENABLE);
  // Ramping 5.0 down at 0.1 per cycle takes about 50 cycles.
  k.step(200);
  EXPECT_EQ(k.pins(0).torqueCmd, 0);
  EXPECT_FALSE(k.priv(0).stTorque.active);
  EXPECT_EQ(k.priv(0).iCurMode, Mode_IDLE);
  EXPECT_EQ(k.priv(0).iErrorBuf, 0);  // no torque towards the disabled side any more
  // Negative, because the positive side is still disabled.
  const int move = k.post(0, AxisCmd_Relative, -1.0);
  EXPECT_LT(k.run_until_answered(0, move, 3000), 3000);
  EXPECT_TRUE(k.entry(0, move).Done) << k.entry(0, move).ErrorID;
}

TEST(TorqueEntry, TargetAboveTheMaximumRunsThereAndIsNeverDone) {
  MoveFixture k;
  k.para(0).dData[AxisTorqueMax] = 20.0;
  const int slot = k.post(0, TorqueEntry(50.0, MC_Negative_Direction));
  k.step(100);
  EXPECT_EQ(k.pins(0).torqueCmd, -20);
  EXPECT_TRUE(k.entry(0, slot).Active);
  EXPECT_FALSE(k.entry(0, slot).Done);
  EXPECT_FALSE(k.entry(0, slot).Error);
  // The PLC lowers the torque into the range: reached, Done.
  k.entry(0, slot).BufData.MoveTorque.torque = 15.0;
  // The running entry's torque is read again: 20 down to 15 takes 5 cycles at 1.0 each.
  k.step(20);
  EXPECT_EQ(k.pins(0).torqueCmd, -15);
  EXPECT_TRUE(k.entry(0, slot).Done);
  EXPECT_TRUE(k.entry(0, slot).Active);
}

}  // namespace
