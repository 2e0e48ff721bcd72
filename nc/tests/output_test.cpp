// Position feedback (wrap counting, direction, offsets) and the set-point output stage.
#include <gtest/gtest.h>

#include <cmath>

#include "nc/tests/nc_kernel_fixture.h"

namespace {

// One axis, 1 count = 1 unit, counting in the drive's direction.
struct OutputFixture : KernelFixture {
  OutputFixture() : KernelFixture(1) {
    para(0).bData[EncoderDir] = 1;
    para(0).dData[AxisOutPutScale] = 1.0;
    para(0).dData[AxisAcc] = 1e9;
    para(0).dData[AxisDcc] = 1e9;
    para(0).dData[AxisVeloMax] = 1e9;
    para(0).dData[VelocityScaleFactor] = 1.0;
  }
};

TEST(Feedback, CountsWrapsOfTheDriveCounter) {
  OutputFixture k;
  k.pins(0).motorPosFb = 2147483000.0;
  k.cycle();
  k.pins(0).motorPosFb = -2147483000.0;  // one wrap up: the position keeps rising
  k.cycle();
  EXPECT_EQ(k.priv(0).iMotorCycle, 1);
  EXPECT_DOUBLE_EQ(k.priv(0).fCurActPos, 2147484296.0);
  EXPECT_DOUBLE_EQ(k.priv(0).fCurActVel, 1296.0 / 0.001);

  OutputFixture j;
  j.pins(0).motorPosFb = 2147483648.0 - 1.0;
  j.cycle();
  j.pins(0).motorPosFb = -1.0;  // a jump of exactly -2^31 is no wrap
  j.cycle();
  EXPECT_EQ(j.priv(0).iMotorCycle, 0);
  j.pins(0).motorPosFb = 2147483647.0;  // nor is +2^31 back
  j.cycle();
  EXPECT_EQ(j.priv(0).iMotorCycle, 0);
  j.pins(0).motorPosFb = -2147483000.0;  // up over the end
  j.cycle();
  EXPECT_EQ(j.priv(0).iMotorCycle, 1);
  j.pins(0).motorPosFb = 2147483000.0;  // and back down over it: one wrap down
  j.cycle();
  EXPECT_EQ(j.priv(0).iMotorCycle, 0);
  EXPECT_DOUBLE_EQ(j.priv(0).fCurActPos, 2147483000.0);

  // Readings beyond the 64-bit count range are no counts: nothing is counted from them and the
  // position stays where the last count put it.
  OutputFixture h;
  h.pins(0).motorPosFb = 1000.0;
  h.cycle();
  for (double r : {1e300, -1e300, 9.3e18}) {
    h.pins(0).motorPosFb = r;
    h.cycle();
    EXPECT_EQ(h.priv(0).iMotorCycle, 0) << r;
    EXPECT_DOUBLE_EQ(h.priv(0).fCurActPos, 1000.0) << r;
    EXPECT_TRUE(h.priv(0).bFeedbackFault) << r;
  }
}

TEST(Feedback, DirectionAndOffsets) {
  OutputFixture k;
  k.para(0).bData[EncoderDir] = 0;
  k.pins(0).motorPosFb = 1000.0;
  k.cycle();
  EXPECT_DOUBLE_EQ(k.priv(0).fCurActPos, -1000.0);
  k.para(0).dData[AxisOutPutScale] = 0.5;
  k.priv(0).fZeroMotorPosFb = -200.0;
  k.cycle();
  EXPECT_DOUBLE_EQ(k.priv(0).fCurActPos, (-1000.0 + 200.0) * 0.5);
}

TEST(Feedback, FeedbackThatIsNoNumberFaultsTheAxisAndKeepsThePosition) {
  OutputFixture k;
  k.power(0);
  k.pins(0).motorPosFb = 500.0;
  k.cycle(2);
  k.pins(0).motorPosFb = NAN;
  k.cycle();
  EXPECT_DOUBLE_EQ(k.priv(0).fCurActPos, 500.0);
  EXPECT_TRUE(std::isfinite(k.pins(0).motorPosCmd));
  EXPECT_TRUE(std::isfinite(k.status(0).dState[NTP_ActPos]));
  EXPECT_EQ(k.priv(0).iErrorBuf, MC_ERROR_OPERA_IN_ERROR);
  // Latched and published: the PLC sees the fault and the axis takes no command but a reset.
  EXPECT_EQ(k.status(0).iState[NTP_ErrorCode], MC_ERROR_OPERA_IN_ERROR);
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_ErrorStop);
  EXPECT_EQ(k.pins(0).axisError, static_cast<uint32_t>(MC_ERROR_OPERA_IN_ERROR));
  // A reading beyond every count is no feedback either; good readings again leave the error
  // latched until a reset.
  k.pins(0).motorPosFb = 1e300;
  k.cycle();
  EXPECT_TRUE(k.priv(0).bFeedbackFault);
  EXPECT_DOUBLE_EQ(k.priv(0).fCurActPos, 500.0);
  k.pins(0).motorPosFb = 500.0;
  k.cycle(3);
  EXPECT_EQ(k.status(0).iState[NTP_ErrorCode], MC_ERROR_OPERA_IN_ERROR);
}

TEST(Output, DisabledDriveFollowsTheFeedback) {
  // In either counting direction the command is the drive's own reading.
  for (int dir : {1, 0}) {
    OutputFixture k;
    k.para(0).bData[EncoderDir] = dir;
    k.priv(0).fItpVelCmd = 50.0;  // demanded, but not powered
    k.priv(0).iTorqueCmd = 7;
    k.pins(0).motorPosFb = 1234.9;
    k.cycle();
    EXPECT_EQ(k.pins(0).motorPosCmd, 1234.0) << dir;
    EXPECT_EQ(k.pins(0).motorVelCmd, 0.0) << dir;
    EXPECT_EQ(k.pins(0).torqueCmd, 0) << dir;
    EXPECT_EQ(k.priv(0).fCurSetPos, k.priv(0).fCurActPos) << dir;
    EXPECT_EQ(k.priv(0).fFollowError, 0.0) << dir;
    EXPECT_EQ(k.priv(0).fSmithPos, 0.0) << dir;

    // Feedback that is no number: the command stays at the last good reading.
    k.pins(0).motorPosFb = NAN;
    k.cycle();
    EXPECT_EQ(k.pins(0).motorPosCmd, 1234.0) << dir;
  }
}

TEST(Output, SetPositionCountWrapsIntoTheDrivesRange) {
  // The count 2^31 goes out as -2^31 in the drive's 32-bit range, whichever way it counts.
  for (int dir : {1, 0}) {
    OutputFixture k;
    k.para(0).bData[EncoderDir] = dir;
    k.pins(0).motorPosFb = dir ? 2147483647.0 : -2147483647.0;
    k.cycle();
    ASSERT_EQ(k.priv(0).fCurActPos, 2147483647.0) << dir;
    k.power(0);
    k.priv(0).fItpVelCmd = 1.0 / 0.001;  // one count this cycle: 2^31
    k.cycle();
    EXPECT_EQ(k.pins(0).motorPosCmd, -2147483648.0) << dir;
  }
}

TEST(Output, CommandsInTheDirectionTheFeedbackIsRead) {
  // A drive that counts the other way: command and feedback use the same sign, so a
  // position loop closed through the drive stays where it is (no mirrored command).
  for (int dir : {0, 1}) {
    OutputFixture k;
    k.para(0).bData[EncoderDir] = dir;
    k.pins(0).motorPosFb = 1000.0;
    k.cycle();
    k.power(0);
    for (int i = 0; i < 5; ++i) {
      k.cycle();
      k.pins(0).motorPosFb = k.pins(0).motorPosCmd;  // the drive follows its command
    }
    EXPECT_EQ(k.pins(0).motorPosCmd, 1000.0) << dir;
    k.priv(0).fItpVelCmd = 10.0 / 0.001;  // +10 units per cycle
    k.cycle();
    EXPECT_EQ(k.pins(0).motorPosCmd, dir ? 1010.0 : 990.0) << dir;
    EXPECT_EQ(k.pins(0).motorVelCmd > 0, dir == 1) << dir;
  }
}

TEST(Output, SlewLimitOfTheSetVelocity) {
  // The larger of the two limits that are set, times five; with neither set no limit at all.
  struct Case {
    double acc, dcc;
    double first, second;
  } cases[] = {
      {1000.0, 500.0, 5.0, 10.0},
      {0.0, 500.0, 2.5, 5.0},
      {NAN, 500.0, 2.5, 5.0},
      {0.0, 0.0, 100.0, 100.0},
      {-1000.0, NAN, 100.0, 100.0},
  };
  for (const Case &c : cases) {
    OutputFixture k;
    k.para(0).dData[AxisAcc] = c.acc;
    k.para(0).dData[AxisDcc] = c.dcc;
    k.power(0);
    k.priv(0).fItpVelCmd = 100.0;
    k.cycle();
    EXPECT_NEAR(k.priv(0).fCurSetVel, c.first, 1e-12) << c.acc << " " << c.dcc;
    k.cycle();
    EXPECT_NEAR(k.priv(0).fCurSetVel, c.second, 1e-12) << c.acc << " " << c.dcc;
  }
}

TEST(Output, MotorVelocityIsClampedToTheMaximumOnlyWhenOneIsSet) {
  for (double vmax : {40.0, 0.0, -40.0, static_cast<double>(NAN)}) {
    OutputFixture k;
    k.para(0).dData[AxisVeloMax] = vmax;
    k.power(0);
    k.priv(0).fItpVelCmd = 100.0;
    k.cycle();
    EXPECT_DOUBLE_EQ(k.pins(0).motorVelCmd, vmax == 40.0 ? 40.0 : 100.0) << vmax;
  }
}

TEST(Output, AbsoluteEncoderOffsetMovesSetAndActualTogether) {
  OutputFixture k;
  k.para(0).bData[EncoderType] = 1;
  k.power(0);
  k.pins(0).motorPosFb = 100.0;
  k.cycle(3);
  const double lag = k.priv(0).fFollowError;
  const double set = k.priv(0).fCurSetPos;
  const double act = k.priv(0).fCurActPos;
  const double cmd = k.pins(0).motorPosCmd;
  k.para(0).dData[MotorAbsoluteOffset] = 5.0;
  k.cycle();
  EXPECT_DOUBLE_EQ(k.priv(0).fCurSetPos, set - 5.0);
  EXPECT_DOUBLE_EQ(k.priv(0).fCurActPos, act - 5.0);
  EXPECT_DOUBLE_EQ(k.priv(0).fFollowError, lag);
  EXPECT_EQ(k.pins(0).motorPosCmd, cmd);  // the drive sees no jump
  k.cycle();
  EXPECT_DOUBLE_EQ(k.priv(0).fCurActPos, act - 5.0);  // the feedback keeps the offset
  EXPECT_DOUBLE_EQ(k.priv(0).fCurActVel, 0.0);

  // Switched off again: both positions return, the offset is gone.
  k.para(0).bData[EncoderType] = 0;
  k.cycle();
  EXPECT_DOUBLE_EQ(k.priv(0).fCurActPos, act);
  EXPECT_DOUBLE_EQ(k.priv(0).fCurSetPos, set);
  EXPECT_EQ(k.priv(0).fMotorOffset, 0.0);
  EXPECT_EQ(k.pins(0).motorPosCmd, cmd);
  k.cycle();
  EXPECT_DOUBLE_EQ(k.priv(0).fCurActPos, act);
}

// Parameters of the output stage that turn into no number while the axis moves (the loader or a
// stray write into the segment): nothing of it reaches a pin or the set point. An offset that is no
// number is not taken, a gain that is none corrects nothing, a scale that is none leaves the axis
// without feedback (a drive fault while it lasts); the motor position command never jumps.
TEST(Output, ParametersThatAreNoNumberNeverReachThePins) {
  struct Case {
    const char *what;
    void (*spoil)(MC_Axis_para &p);
    int error;  // the axis error while it lasts
  } cases[] = {
      {"absolute offset", [](MC_Axis_para &p) { p.bData[EncoderType] = 1, p.dData[MotorAbsoluteOffset] = NAN; }, 0},
      {"velocity feed-forward", [](MC_Axis_para &p) { p.dData[VelocityFeedForward] = NAN; }, 0},
      {"velocity scale", [](MC_Axis_para &p) { p.dData[VelocityScaleFactor] = INFINITY; }, 0},
      {"delay period", [](MC_Axis_para &p) { p.dData[DelayPeriod_cf] = NAN; }, 0},
      {"output scale", [](MC_Axis_para &p) { p.dData[AxisOutPutScale] = NAN; }, MC_ERROR_OPERA_IN_ERROR},
  };
  for (const Case &c : cases) {
    OutputFixture k;
    k.power(0);
    ManageVelAdditive_ctrl &add = k.hal().Axis[0].Special[SpecialCmd_VelAddi].VelAdditive;
    add.Enable = 1;
    add.AdditiveMode = MC_Additive_Vel;
    add.Velocity = 100.0;
    k.cycle(10);
    c.spoil(k.para(0));
    for (int i = 0; i < 20; ++i) {
      const double cmd = k.pins(0).motorPosCmd;
      k.cycle();
      k.pins(0).motorPosFb = k.pins(0).motorPosCmd;
      const AxisPinValues &v = k.pins(0);
      for (double x : {v.motorPosCmd, v.motorVelCmd, v.jointPosFb, v.jointPosCmd, v.jointVelCmd, v.jointAccCmd,
                       v.jointJerkCmd, v.jointFollowError, k.priv(0).fCurSetPos, k.priv(0).fCurActPos}) {
        ASSERT_TRUE(std::isfinite(x)) << c.what << " " << i;
      }
      ASSERT_LE(std::fabs(k.pins(0).motorPosCmd - cmd), 1.0) << c.what << " " << i;  // whole counts
    }
    EXPECT_EQ(k.priv(0).iErrorBuf, c.error) << c.what;
  }
}

TEST(Output, AdditiveVelocityBySpecialSlot) {
  struct Case {
    bool enable;
    int mode;
    double expected;
  } cases[] = {
      {true, MC_Additive_Vel, 7.0},
      {true, MC_Additive_Pos, 0.002 / 0.001},
      {true, 5, 0.0},
      {false, MC_Additive_Vel, 0.0},
  };
  for (const Case &c : cases) {
    OutputFixture k;
    ManageVelAdditive_ctrl &add = k.hal().Axis[0].Special[SpecialCmd_VelAddi].VelAdditive;
    add.Enable = c.enable;
    add.AdditiveMode = c.mode;
    add.Velocity = 7.0;
    add.Distance = 0.002;
    k.power(0);
    k.cycle(2);
    EXPECT_DOUBLE_EQ(k.priv(0).fAdditiveVel, c.expected) << c.mode;
    EXPECT_DOUBLE_EQ(k.priv(0).fCurSetVel, c.expected) << c.mode;
  }
}

// One output step of a powered axis standing at 10 with no demanded velocity, its delay
// line giving `delayed` and its model at `smith`; the motor velocity command that results.
struct CorrectionCase {
  int mode;
  double setpos, delayed, smith, gain, vmax, velocity;
};

TEST(Output, VelocityCorrectionModes) {
  const CorrectionCase cases[] = {
      {0, 10.0, 10.002, 0.0, 1.0, 1e9, 2.0},              // (delayed - actual) / T
      {0, 10.0, 10.002, 0.0, 0.5, 1e9, 1.0},              // times the gain
      {0, 10.0, 12.0, 0.0, 1.0, 1e9, 10.0},               // limited to 10
      {0, 10.0, 7.0, 0.0, 1.0, 1e9, -10.0},
      {0, 10.0, 12.0, 0.0, 1.0, 4.0, 4.0},                // then to the velocity limit
      {1, 10.0, 10.002, 10.5, 1.0, 1e9, 0.002 - 0.5},     // delayed gap plus set - model
      {2, 10.3, 0.0, 0.0, 1.0, 1e9, 0.3 - 10.0 + 10.0},   // model 0: the following error
  };
  for (const CorrectionCase &c : cases) {
    OutputFixture k;
    NC_private_axis_t &p = k.priv(0);
    k.para(0).dData[VelAdjustMode] = c.mode;
    k.para(0).dData[VelocityFeedForward] = c.gain;
    k.para(0).dData[AxisVeloMax] = c.vmax;
    p.iVelAdjustMode = p.iVelAdjustMode_1 = c.mode;
    p.bPower = p.bOutputPowered = true;  // in operation since earlier cycles
    p.fCurActPos = 10.0;
    p.fCurSetPos = c.setpos;
    p.stPoscmd_n.output = c.delayed;
    p.fSmithPos = c.smith;
    NC_Output_Module(0);
    EXPECT_NEAR(k.pins(0).motorVelCmd, c.velocity, 1e-9) << c.mode << " " << c.delayed;
    const double model = c.mode == 1 ? c.smith + c.velocity * 0.001 : c.smith;
    EXPECT_NEAR(p.fSmithPos, model, 1e-12) << c.mode;
  }
}

TEST(Output, TorqueModeHoldsTheSetPositionAtTheActual) {
  OutputFixture k;
  NC_private_axis_t &p = k.priv(0);
  p.bPower = true;
  p.iCurMode = Mode_Torque;
  p.iTorqueCmd = -12;
  p.fCurActPos = 3.0;
  p.fCurSetPos = 5.0;
  p.fPlanVelCmd = 100.0;
  NC_Output_Module(0);
  EXPECT_EQ(p.fCurSetPos, 3.0);
  EXPECT_EQ(p.fFollowError, 0.0);
  EXPECT_EQ(k.pins(0).torqueCmd, -12);
}

TEST(Output, VelocityCorrectionModeChangeResetsTheModel) {
  OutputFixture k;
  k.power(0);
  k.priv(0).fItpVelCmd = 10.0;
  k.para(0).dData[VelocityFeedForward] = 1.0;
  k.cycle(5);
  k.para(0).dData[VelAdjustMode] = 1.0;
  k.cycle();
  EXPECT_EQ(k.priv(0).iVelAdjustMode, 1);
  EXPECT_EQ(k.priv(0).fSmithPos, 0.0);
  EXPECT_EQ(k.priv(0).stPoscmd_n.output, 0.0);
}

TEST(Output, SelfTuningVelocityHasNoCorrectionAndNoVelocityLimit) {
  OutputFixture k;
  k.para(0).dData[AxisVeloMax] = 1.0;
  k.para(0).dData[VelocityFeedForward] = 1.0;
  k.power(0);
  k.priv(0).iCurMode = Mode_SelfTuning;
  // The self-tuning waits for the auxiliary application to take its first data set.
  k.priv(0).stSelfTuning.iSwitchFlag = 35;
  k.aux().Axis[0].stTuning.bCalFH_Request = 1;
  k.priv(0).fItpVelCmd = 5.0;
  k.cycle();
  EXPECT_DOUBLE_EQ(k.pins(0).motorVelCmd, 5.0);
}

}  // namespace
