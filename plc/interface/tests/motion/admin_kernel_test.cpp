// Axis administration blocks driven scan by scan against the NC kernel core: each scan calls the
// blocks, then the kernel runs one control cycle.
#include <gtest/gtest.h>

#include <cmath>

#include "plc/interface/MC_Jog.h"
#include "plc/interface/MC_Move.h"
#include "plc/interface/MC_Power.h"
#include "plc/interface/MC_Reset.h"
#include "plc/interface/MC_Status.h"
#include "plc/interface/tests/motion/motion_support.h"

namespace {

// Closes the loop between the function blocks and a running kernel. A test passes its block calls
// as a lambda, the kernel answers in the following cycle, and the expectations read the block
// outputs, the kernel's status record and its command entries. Block objects hold instance data
// between scans, so the same object is called again in each scan while a test waits. Block outputs
// and the axis mirror show what the last cycle left, which is why several checks run one more
// cycle and one more call first.
struct PowerBlock {
  AXIS_REF axis{};
  IEC_BOOL status = 0, valid = 0, error = 0;
  uint16_t id = 0;
  void call(bool enable) { MC_Power(&axis, enable, true, true, &status, &valid, &error, &id); }
};

// MC_Reset2 has no Active or CommandAborted output, so those two members of b.out keep their
// initial values in every comparison.
struct Reset2Block {
  Block b;
  void call(bool execute, double dcc = 500.0, double jerk = 0.0) {
    MC_Reset2(&b.axis, execute, &b.fs, dcc, jerk, &b.out.Done, &b.out.Busy, &b.out.Error, &b.out.ErrorID);
  }
};

void MoveAbs(Block& b, bool execute, double position, double velocity = 50.0) {
  MC_MoveAbsolute(&b.axis, execute, &b.fs, position, velocity, 0.0, 0.0, 0.0, MC_Positive_Direction, MC_Aborting,
                  &b.out.Done, &b.out.Busy, &b.out.Active, &b.out.CommandAborted, &b.out.Error, &b.out.ErrorID);
}

// Reads the kernel's own state, so unlike the NCTOPLC mirror it needs no block call to be current.
int32_t State(KernelScan& k) { return k.status(0).iState[NTP_AxisState]; }

// Power up, a drive that drops out, the reset that brings it back, power down.
TEST(KernelAdmin, PowerFollowsTheDriveAndResetClearsItsFault) {
  KernelScan k;
  // The other moving tests never call MC_Power, so the request has to be withdrawn here to start
  // from an unpowered axis.
  k.hal().Axis[0].Special[SpecialCmd_Power].Power.Enable = 0;
  k.step(2);
  ASSERT_EQ(State(k), MC_Axis_Disabled);
  PowerBlock power;
  ASSERT_GE(ScanUntil(
                k, [&] { power.call(true); }, [&] { return power.status != 0; }, 50),
            1);
  EXPECT_EQ(power.valid, 1);
  EXPECT_EQ(power.error, 0);
  k.step();
  // The mirror is refreshed by the block call, so the new state shows only after a cycle and then
  // a call.
  power.call(true);
  EXPECT_EQ(power.axis.NCTOPLC.AXISSTATE, MC_Axis_StandStill);

  // The drive reports a fault: the axis loses its power and stops in error.
  k.pins(0).driveStatus = 0x8;
  ASSERT_GE(ScanUntil(
                k, [&] { power.call(true); }, [&] { return power.error != 0; }, 50),
            0);
  EXPECT_EQ(power.status, 0);
  EXPECT_EQ(power.id, MC_ERROR_OPERA_IN_ERROR);
  k.step();
  power.call(true);
  EXPECT_EQ(power.axis.NCTOPLC.AXISSTATE, MC_Axis_ErrorStop);

  // The reset pulses the drive's fault reset; the drive comes back at the first pulse.
  Reset2Block reset;
  // MC_Power stays in the scan beside the reset, since it writes its request anew at each call and
  // the axis needs that request to regain power.
  const int scans = ScanUntil(
      k,
      [&] {
        // Plays the drive. Standing before the block calls, it reacts to the control word left by
        // the previous cycle.
        if (k.pins(0).driveControl & 128) k.pins(0).driveStatus = KernelFixture::kOperationEnabled;
        power.call(true);
        reset.call(true);
      },
      [&] { return reset.b.fs.iResetDccState == 4; }, 200);
  ASSERT_GE(scans, 1);
  EXPECT_EQ(reset.b.out, out(false, false, false, false, false, 0));  // the call that saw the end
  // The outcome appears one call after the sequence has ended, provided Execute is still TRUE.
  reset.call(true);
  EXPECT_EQ(reset.b.out, out(true, false, false, false, false, 0));
  ASSERT_GE(ScanUntil(
                k, [&] { power.call(true); }, [&] { return power.status != 0 && power.error == 0; }, 50),
            0);
  k.step();
  power.call(true);
  EXPECT_EQ(power.axis.NCTOPLC.AXISSTATE, MC_Axis_StandStill);

  power.call(false);
  k.step(2);
  power.call(false);
  EXPECT_EQ(power.status | power.valid | power.error, 0);
  EXPECT_EQ(State(k), MC_Axis_Disabled);
}

// An axis without a scale to its drive is configured but cannot be powered: the kernel says why.
TEST(KernelAdmin, PowerOfAnAxisWithoutScaleIsAConfigurationError) {
  KernelScan k;
  k.hal().Axis[0].Special[SpecialCmd_Power].Power.Enable = 0;
  k.para(0).dData[AxisOutPutScale] = 0.0;
  k.step();
  PowerBlock power;
  // Several scans show that the refusal lasts and that power does not come up late.
  for (int i = 0; i < 5; ++i) {
    power.call(true);
    k.step();
  }
  power.call(true);
  EXPECT_EQ(power.status, 0);
  // Valid is 1 although powering failed, whereas a slot in state MC_Axis_Undefined gives Valid 0.
  EXPECT_EQ(power.valid, 1);
  EXPECT_EQ(power.error, 1);
  EXPECT_EQ(power.id, MC_ERROR_AXIS_CONFIG_ERROR);
  EXPECT_EQ(State(k), MC_Axis_Disabled);
}

// The reset starts once the axis is past 10. From at most 50, braking at 400 takes about 50 * 50 /
// (2 * 400) = 3.1 units plus a little for the jerk limit, so the axis rests far short of 80.
TEST(KernelAdmin, Reset2StopsAMovingAxisThenResets) {
  KernelScan k;
  Block move;
  ASSERT_GE(ScanUntil(
                k, [&] { MoveAbs(move, true, 80.0); }, [&] { return k.set_pos(0) > 10.0; }),
            0);
  Reset2Block reset;
  // The move block is still called beside the reset, otherwise it could not notice that its move
  // was aborted.
  MoveAbs(move, true, 80.0);
  reset.call(true, 400.0, 5e4);
  EXPECT_EQ(reset.b.fs.iResetDccState, 2);
  // The stop's entry is found through the index kept in the instance data, and is inspected before
  // the kernel runs another cycle.
  const Axis_Cmd_t& stop = k.cmd(0, reset.b.fs.bufId);
  EXPECT_EQ(stop.Type, AxisCmd_Stop);
  EXPECT_EQ(stop.CmdData.MoveStop.Dcc, 400.0f);
  EXPECT_EQ(stop.CmdData.MoveStop.Jerk, 5e4f);
  int reset_posted_at = -1, scan = 0;
  const int scans = ScanUntil(
      k,
      [&] {
        MoveAbs(move, true, 80.0);
        reset.call(true, 400.0, 5e4);
        // Catches the first scan in which the inner reset has left idle; the -1 guard makes the
        // velocity check run once.
        if (reset_posted_at < 0 && reset.b.fs.iResetState != 0) {
          reset_posted_at = scan;
          EXPECT_NEAR(k.status(0).dState[NTP_SetVelo], 0.0, 1e-9);  // at rest before the reset
        }
        ++scan;
      },
      [&] { return reset.b.fs.iResetDccState == 4; });
  ASSERT_GT(scans, 0);
  // A value of 0 would mean that the reset did not wait for the braking.
  EXPECT_GT(reset_posted_at, 0);
  EXPECT_EQ(reset.b.out, out(false, false, false, false, false, 0));
  reset.call(true);
  EXPECT_EQ(reset.b.out, out(true, false, false, false, false, 0));
  // The stop ends the move as CommandAborted, not as an error.
  EXPECT_EQ(move.out, out(false, false, false, true, false, 0));
  EXPECT_LT(k.set_pos(0), 80.0);
  k.step();
  EXPECT_EQ(State(k), MC_Axis_StandStill);
}

TEST(KernelAdmin, SetPositionAtRestAndRefusedWhileMoving) {
  KernelScan k;
  Block preset;
  auto call = [&](bool execute, double position) {
    MC_SetPosition(&preset.axis, execute, &preset.fs, position, false, &preset.out.Done, &preset.out.Busy,
                   &preset.out.Error, &preset.out.ErrorID);
  };
  // Waiting for Done or Error lets a refusal fail at the comparison below with its code, instead
  // of as a timeout.
  ASSERT_GE(ScanUntil(
                k, [&] { call(true, 12.5); }, [&] { return preset.out.Done || preset.out.Error; }, 20),
            0);
  EXPECT_EQ(preset.out, out(true, false, false, false, false, 0));
  k.step();
  EXPECT_DOUBLE_EQ(k.set_pos(0), 12.5);
  Out pos;
  double actual = 0.0;
  MC_ReadActualPosition(&preset.axis, true, &pos.Done, &pos.Busy, &pos.Error, &pos.ErrorID, &actual);
  EXPECT_DOUBLE_EQ(actual, 12.5);
  // Execute must fall here, or the call during the move would not be a new rising edge.
  call(false, 0.0);

  Block move;
  ASSERT_GE(ScanUntil(
                k, [&] { MoveAbs(move, true, 40.0); }, [&] { return State(k) == MC_Axis_DiscreteMotion; }),
            0);
  // The refusal comes in the call with the edge, without a kernel cycle, and its code names the
  // state that forbids the preset.
  call(true, 0.0);
  EXPECT_EQ(preset.out, out(false, false, false, false, true, MC_ERROR_AXIS_IS_DISCRETEMOTION));
}

TEST(KernelAdmin, ContinuousJogRunsWhilePressedAndStopsOnRelease) {
  KernelScan k;
  Block jog;
  double velocity = 30.0;
  auto call = [&](bool fwd, bool bwd) {
    MC_Jog(&jog.axis, fwd, bwd, &jog.fs, MC_Jogmode_Continous, 0.0, velocity, 0.0, 300.0, 0.0, &jog.out.Done,
           &jog.out.Busy, &jog.out.Active, &jog.out.CommandAborted, &jog.out.Error, &jog.out.ErrorID);
  };
  ASSERT_GE(ScanUntil(
                k, [&] { call(true, false); }, [&] { return jog.out.Done != 0; }),
            0);  // at velocity
  EXPECT_NEAR(k.status(0).dState[NTP_SetVelo], 30.0, 1e-6);
  IEC_BOOL f[8] = {};
  Out st;
  MC_ReadStatus(&jog.axis, true, &st.Done, &st.Busy, &st.Error, &st.ErrorID, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5],
                &f[6], &f[7]);
  EXPECT_EQ(f[6], 1);  // continuous motion

  // The override scales the running jog; dropping its Enable keeps it.
  Out ovr;
  // The factor 0.5 turns the commanded 30 into 15, the velocity awaited below.
  MC_SetOverride(&jog.axis, true, 0.5, 0.0, 0.0, &ovr.Done, &ovr.Busy, &ovr.Error, &ovr.ErrorID);
  MC_SetOverride(&jog.axis, false, 0.5, 0.0, 0.0, &ovr.Done, &ovr.Busy, &ovr.Error, &ovr.ErrorID);
  ASSERT_GE(ScanUntil(
                k, [&] { call(true, false); }, [&] { return std::fabs(k.status(0).dState[NTP_SetVelo] - 15.0) < 1e-6; },
                2000),
            0);
  const double released_at = k.set_pos(0);
  // Releasing the input is enough: the jog block posts and follows its own stop, and returns to
  // state 0 when that has ended.
  const int scans = ScanUntil(
      k, [&] { call(false, false); }, [&] { return jog.fs.iJogState == 0; }, 2000);
  ASSERT_GT(scans, 0);
  EXPECT_EQ(jog.out, out(false, false, false, false, false, 0));
  EXPECT_EQ(k.status(0).dState[NTP_SetVelo], 0.0);
  EXPECT_GT(k.set_pos(0), released_at);  // braked, not reversed
  k.step();
  EXPECT_EQ(State(k), MC_Axis_StandStill);
}

TEST(KernelAdmin, InchingBackwardsRunsItsWholeDistance) {
  KernelScan k;
  Block jog;
  auto call = [&](bool fwd, bool bwd) {
    MC_Jog(&jog.axis, fwd, bwd, &jog.fs, MC_Jogmode_Inching, 5.0, 20.0, 0.0, 0.0, 0.0, &jog.out.Done, &jog.out.Busy,
           &jog.out.Active, &jog.out.CommandAborted, &jog.out.Error, &jog.out.ErrorID);
  };
  const double start = k.set_pos(0);
  // One call with the input pressed posts the move. The distance is given as +5, and the backward
  // input makes it negative.
  call(false, true);
  k.step();
  // Released at once: the inching goes on to its end.
  ASSERT_GE(ScanUntil(
                k, [&] { call(false, false); }, [&] { return jog.fs.iJogState == 0; }),
            1);
  EXPECT_EQ(jog.out, out(false, false, false, false, false, 0));
  EXPECT_NEAR(k.set_pos(0), start - 5.0, 1e-9);
}

}  // namespace
