// Motion blocks driven scan by scan against the NC kernel core: each scan calls the blocks, then
// the kernel runs one control cycle.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "plc/interface/MC_AxisRef.h"
#include "plc/interface/MC_Home.h"
#include "plc/interface/MC_Move.h"
#include "plc/interface/MC_Posting.h"
#include "plc/interface/tests/motion/motion_support.h"

namespace {

#define OUTPUTS(b) &(b).out.Done, &(b).out.Busy, &(b).out.Active, &(b).out.CommandAborted, &(b).out.Error, &(b).out.ErrorID
#define STOP_OUTPUTS(b) &(b).out.Done, &(b).out.Busy, &(b).out.CommandAborted, &(b).out.Error, &(b).out.ErrorID

void MoveAbs(Block& b, bool execute, double position, int32_t mode = MC_Aborting) {
  MC_MoveAbsolute(&b.axis, execute, &b.fs, position, 50.0, 0.0, 0.0, 0.0, MC_Positive_Direction, mode, OUTPUTS(b));
}

TEST(KernelScan, AbsoluteMoveIsBusyThenActiveThenDoneAtItsTarget) {
  KernelScan k;
  Block move;
  MoveAbs(move, true, 25.0);
  EXPECT_EQ(move.out, out(false, false, false, false, false, 0));
  k.step();
  MoveAbs(move, true, 25.0);
  EXPECT_EQ(move.out.Busy, 1);  // busy from the next scan
  EXPECT_EQ(move.out.Active, 1);
  bool active_while_moving = true;
  const int scans = ScanUntil(
      k,
      [&] {
        MoveAbs(move, true, 25.0);
        if (!move.out.Done && k.set_pos(0) > 0.0 && k.set_pos(0) < 25.0) active_while_moving &= move.out.Active != 0;
      },
      [&] { return move.out.Done != 0 || move.out.Error != 0; });
  ASSERT_GT(scans, 100);
  EXPECT_TRUE(active_while_moving);
  EXPECT_EQ(move.out, out(true, false, false, false, false, 0));
  EXPECT_DOUBLE_EQ(k.set_pos(0), 25.0);
  EXPECT_NEAR(k.status(0).dState[NTP_ActPos], 25.0, 1e-9);
  // Held while Execute stays, cleared when it falls.
  k.step();
  MoveAbs(move, true, 25.0);
  EXPECT_EQ(move.out, out(true, false, false, false, false, 0));
  MoveAbs(move, false, 25.0);
  EXPECT_EQ(move.out, out(false, false, false, false, false, 0));
}

TEST(KernelScan, StopMidMoveAbortsTheMoveAndIsDoneAtRest) {
  KernelScan k;
  Block move, stop;
  auto call_stop = [&](bool execute) { MC_Stop(&stop.axis, execute, &stop.fs, 500.0, 0.0, STOP_OUTPUTS(stop)); };
  ASSERT_GE(ScanUntil(
                k, [&] { MoveAbs(move, true, 50.0); }, [&] { return k.set_pos(0) > 10.0; }),
            0);
  const int scans = ScanUntil(
      k,
      [&] {
        MoveAbs(move, true, 50.0);
        call_stop(true);
      },
      [&] { return stop.out.Done != 0 || stop.out.Error != 0; });
  ASSERT_GE(scans, 1);
  EXPECT_EQ(move.out, out(false, false, false, true, false, 0));
  EXPECT_EQ(stop.out, out(true, false, false, false, false, 0));
  EXPECT_LT(k.set_pos(0), 50.0);
  EXPECT_EQ(k.status(0).dState[NTP_SetVelo], 0.0);
  k.step();
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_StandStill);
}

TEST(KernelScan, VelocityMoveFollowsItsInputAndEndsWhenReplaced) {
  KernelScan k;
  Block vel, halt;
  double velocity = 20.0;
  auto call_vel = [&](bool execute) {
    MC_MoveVelocity(&vel.axis, execute, &vel.fs, 0.0, velocity, 0.0, 0.0, 0.0, MC_Negative_Direction, MC_Aborting,
                    OUTPUTS(vel));
  };
  ASSERT_GE(ScanUntil(k, [&] { call_vel(true); }, [&] { return vel.out.Done != 0; }), 0);
  EXPECT_EQ(vel.out, out(true, true, true, false, false, 0));  // InVelocity and still Busy
  EXPECT_NEAR(k.status(0).dState[NTP_SetVelo], -20.0, 1e-6);
  velocity = 35.0;
  ASSERT_GE(ScanUntil(
                k, [&] { call_vel(true); },
                [&] { return std::fabs(k.status(0).dState[NTP_SetVelo] + 35.0) < 1e-6 && vel.out.Done; }),
            0);
  EXPECT_EQ(vel.fs.iMoveState, STATE_RUN);

  // A halt replaces it: the velocity move ends aborted, the halt is done at rest.
  const int scans = ScanUntil(
      k,
      [&] {
        call_vel(true);
        MC_Halt(&halt.axis, true, &halt.fs, 0.0, 0.0, MC_Aborting, OUTPUTS(halt));
      },
      [&] { return halt.out.Done != 0 || halt.out.Error != 0; });
  ASSERT_GE(scans, 1);
  EXPECT_EQ(vel.out, out(false, false, false, true, false, 0));
  EXPECT_EQ(halt.out, out(true, false, false, false, false, 0));
  EXPECT_EQ(k.status(0).dState[NTP_SetVelo], 0.0);
}

// The command ring's slot of a running homing is not reused by another command; a stop still finds
// its way in: it takes the slot, ends the homing (its block shows CommandAborted, never the stop's
// outcome) and stops the axis.
TEST(KernelScan, HomingSlotIsNotReusedWhileTheHomingRunsButAStopTakesIt) {
  KernelScan k;
  k.para(0).dData[HomeFastVelocity] = 50.0;
  k.para(0).dData[HomeSlowVelocity] = 5.0;
  k.para(0).bData[HomeDirection] = 1;
  Block home;
  bool cam = false;
  auto call_home = [&](bool execute) {
    MC_Home(&home.axis, execute, &home.fs, 50.0, MC_DefaultHoming, MC_Buffered, cam, OUTPUTS(home));
  };
  call_home(true);
  const int slot = home.fs.bufId;
  k.step();
  call_home(true);
  ASSERT_EQ(home.out.Active, 1);
  ASSERT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_Homing);

  // Nine commands posted after it, each taken (and refused: the axis is homing) by the kernel,
  // bring WdIdx round to the homing's slot.
  MC_Axis_CmdQueue& q = k.hal().Axis[0].CmdQueue;
  for (int i = 0; i < AXIS_CMD_QUEUE_NUM - 1; ++i) {
    Axis_Cmd_t preset{};
    preset.Type = AxisCmd_SetPosition;
    const int posted = InsertSingleCmd(0, preset);
    ASSERT_EQ(posted, (slot + 1 + i) % AXIS_CMD_QUEUE_NUM);
    call_home(true);
    k.step();
    EXPECT_EQ(q.CmdBuf[posted].ErrorID, MC_ERROR_AXIS_IS_HOMING);
  }
  ASSERT_EQ(q.WdIdx, slot);
  ASSERT_EQ(q.RdIdx, slot);
  EXPECT_EQ(home.out, out(false, true, true, false, false, 0));
  // The tenth post would land on the running homing: anything but a stop or a reset is refused,
  // nothing written.
  const Axis_Cmd_t running = q.CmdBuf[slot];
  Axis_Cmd_t preset{};
  preset.Type = AxisCmd_SetPosition;
  EXPECT_EQ(InsertSingleCmd(0, preset), -1);
  EXPECT_EQ(std::memcmp(&q.CmdBuf[slot], &running, sizeof(running)), 0);
  call_home(true);
  EXPECT_EQ(home.out, out(false, true, true, false, false, 0)) << "the homing still reads its own entry";

  // A stop is posted there, ends the homing and stops the axis.
  Block last;
  MC_Stop(&last.axis, true, &last.fs, 0.0, 0.0, STOP_OUTPUTS(last));
  EXPECT_EQ(last.out, out(false, false, false, false, false, 0));
  EXPECT_EQ(last.fs.bufId, slot);
  const int scans = ScanUntil(
      k,
      [&] {
        call_home(true);
        MC_Stop(&last.axis, true, &last.fs, 0.0, 0.0, STOP_OUTPUTS(last));
        EXPECT_FALSE(home.out.Done) << "the homing shows the stop's outcome";
      },
      [&] { return last.out.Done != 0 || last.out.Error != 0; }, 1000);
  ASSERT_GE(scans, 0);
  EXPECT_EQ(home.out, out(false, false, false, true, false, 0));
  EXPECT_EQ(last.out, out(true, false, false, false, false, 0));
  EXPECT_EQ(k.status(0).dState[NTP_SetVelo], 0.0);
  k.step();
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_StandStill);
  EXPECT_NE(k.status(0).iState[NTP_HomingState], 1);
}

// An axis that is not powered, a reference left unassigned, a drive that drops out: never Done.
TEST(KernelScan, UnpoweredUnassignedAndFailingAxesAreNeverDone) {
  KernelScan k(2);
  k.hal().Axis[1].Special[SpecialCmd_Power].Power.Enable = 0;
  k.step(2);
  Block unpowered(1);
  MoveAbs(unpowered, true, 5.0);
  EXPECT_EQ(unpowered.out, out(false, false, false, false, true, MC_ERROR_AXIS_NO_POWER));

  // The spare slot that a fresh reference names is never run: refused, as a slot beyond the axes.
  Block unassigned(NC_NO_AXIS);
  MoveAbs(unassigned, true, 5.0);
  k.step(50);
  MoveAbs(unassigned, true, 5.0);
  EXPECT_EQ(unassigned.out, out(false, false, false, false, true, MC_ERROR_AXIS_CONFIG_ERROR));
  EXPECT_TRUE(nc_ring::empty(k.hal().Axis[NC_NO_AXIS].BufQueue));

  Block move;
  ASSERT_GE(ScanUntil(k, [&] { MoveAbs(move, true, 80.0); }, [&] { return k.set_pos(0) > 5.0; }), 0);
  k.pins(0).driveStatus = 0x8;  // the drive reports a fault
  const int scans =
      ScanUntil(k, [&] { MoveAbs(move, true, 80.0); }, [&] { return move.out.Done != 0 || move.out.Error != 0; });
  ASSERT_GE(scans, 0);
  EXPECT_EQ(move.out.Done, 0);
  EXPECT_EQ(move.out.Error, 1);
  EXPECT_NE(move.out.ErrorID, 0);
  EXPECT_LT(k.set_pos(0), 80.0);
}

}  // namespace
