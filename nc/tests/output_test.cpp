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
  k.pins(0).motorPosFb = 1e300;  // out of every integer range: clamped, not undefined
  k.cycle();
  EXPECT_EQ(k.priv(0).iErrorBuf, 0);
  EXPECT_TRUE(std::isfinite(k.priv(0).fCurActPos));
}

TEST(Output, DisabledDriveFollowsTheFeedback) {
  OutputFixture k;
  k.priv(0).fItpVelCmd = 50.0;  // demanded, but not powered
  k.priv(0).iTorqueCmd = 7;
  k.pins(0).motorPosFb = 1234.9;
  k.cycle();
  EXPECT_EQ(k.pins(0).motorPosCmd, 1234.0);
  EXPECT_EQ(k.pins(0).motorVelCmd, 0.0);
  EXPECT_EQ(k.pins(0).torqueCmd, 0);
  EXPECT_EQ(k.priv(0).fCurSetPos, k.priv(0).fCurActPos);
  EXPECT_EQ(k.priv(0).fFollowError, 0.0);
}

TEST(Output, SetPositionCountWrapsIntoTheDrivesRange) {
  OutputFixture k;
  k.pins(0).motorPosFb = 2147483647.0;
  k.cycle();
  k.power(0);
  k.priv(0).fItpVelCmd = 1.0 / 0.001;  // one count this cycle: 2^31
  k.cycle();
  EXPECT_EQ(k.pins(0).motorPosCmd, -2147483648.0);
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
  OutputFixture k;
  k.para(0).dData[AxisAcc] = 1000.0;
  k.para(0).dData[AxisDcc] = 500.0;
  k.power(0);
  k.priv(0).fItpVelCmd = 100.0;
  for (double expected : {5.0, 10.0, 15.0}) {
    k.cycle();
    EXPECT_NEAR(k.priv(0).fCurSetVel, expected, 1e-12);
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
  k.para(0).dData[MotorAbsoluteOffset] = 5.0;
  k.cycle();
  EXPECT_DOUBLE_EQ(k.priv(0).fCurSetPos, set - 5.0);
  EXPECT_DOUBLE_EQ(k.priv(0).fFollowError, lag);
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
  k.priv(0).fItpVelCmd = 5.0;
  k.cycle();
  EXPECT_DOUBLE_EQ(k.pins(0).motorVelCmd, 5.0);
}

}  // namespace
