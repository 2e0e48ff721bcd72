#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "plc/interface/POUS_lib.h"
#include "plc_scan.h"

namespace {

constexpr double kFullShift = -1787.752;

// The model driven as its owner drives it: one call per task-1 scan, the clock 1 ms further each time.
struct FocusShiftTest : ::testing::Test {
  ScanClock clock;
  LC_FOCUSSHIFT fs = fresh(LC_FOCUSSHIFT_init__);

  FocusShiftTest() {
    fs.LASERPOWER.value = 1000;
    fs.SHIFTPOWER.value = 1000;
    fs.SHIFTAMP.value = 1.0;
  }
  void scan() {
    LC_FOCUSSHIFT_body__(&fs);
    clock.tick();
  }
  // Calls for `seconds` of model time; the last call is the one `seconds` after the first.
  void run(double seconds) {
    for (long i = 0, n = static_cast<long>(seconds * 1000 + 0.5); i < n; ++i) scan();
  }
  void laser(bool on) { fs.LASERENABLE.value = on; }
  double shift() const { return fs.DSHIFT.value; }
};

TEST_F(FocusShiftTest, ColdModelWithTheLaserOffShiftsNothing) {
  for (int i = 0; i < 3000; ++i) {
    scan();
    ASSERT_EQ(shift(), 0.0) << i;
    ASSERT_EQ(fs.SHIFTVALUE.value, 0.0) << i;
  }
  EXPECT_EQ(fs.DTIME.value, 600.0) << "cooling position at its end";
  EXPECT_GE(fs.DCURTIME.value, 1000.0) << "model time starts at 1000 s";
}

TEST_F(FocusShiftTest, HeatingFromColdFollowsTheHeatingCurveToFullShift) {
  laser(true);
  scan();  // the switch: heating starts where the curve crosses 0
  EXPECT_NEAR(fs.DTIME.value, 0.176, 0.001);
  EXPECT_EQ(shift(), 0.0);
  const struct {
    double after, shift, tolerance;
  } points[] = {{1, -240.9, 0.05}, {10, -1098.6, 0.05}, {60, -1638.2, 0.05}, {600, kFullShift, 0.001}};
  double at = 0;
  for (const auto& p : points) {
    run(p.after - at - 0.001);
    scan();
    at = p.after;
    EXPECT_NEAR(shift(), p.shift, p.tolerance) << "after " << p.after << " s";
  }
  run(100);
  EXPECT_NEAR(shift(), kFullShift, 0.001) << "and stays there";
  EXPECT_EQ(fs.DTIME.value, 600.0);
}

TEST_F(FocusShiftTest, CoolingAfterFullHeatingReturnsToZero) {
  laser(true);
  run(700);
  laser(false);
  scan();  // the switch: cooling starts at position 0, the shift does not jump
  EXPECT_EQ(fs.DLASEROFFTIME.value, fs.DCURTIME.value);
  EXPECT_NEAR(shift(), -1787.751, 0.001);
  const struct {
    double after, shift;
  } points[] = {{1, -1534.3}, {10, -646.6}, {60, -99.7}, {300, 0.0}};
  double at = 0;
  for (const auto& p : points) {
    run(p.after - at - 0.001);
    scan();
    at = p.after;
    EXPECT_NEAR(shift(), p.shift, 0.05) << "after " << p.after << " s off";
  }
  EXPECT_EQ(shift(), 0.0);
}

TEST_F(FocusShiftTest, SwitchingContinuesFromTheShiftReached) {
  laser(true);
  run(60.001);  // 60 s after the switching call
  const double heated = shift();
  EXPECT_NEAR(heated, -1638.2, 0.05);
  laser(false);
  scan();
  EXPECT_NEAR(fs.DTIME.value, 0.554, 0.001) << "cooling position with the same value";
  EXPECT_NEAR(shift(), heated, 0.5);
  run(10 - 0.001);
  EXPECT_NEAR(shift(), -622.8, 0.05);
  laser(true);
  scan();
  EXPECT_NEAR(fs.DTIME.value, 3.587, 0.001) << "heating position with the same value";
  EXPECT_NEAR(shift(), -622.8, 0.5);
}

TEST_F(FocusShiftTest, CorrectionScalesWithEffectivePowerAndAmplitude) {
  laser(true);
  run(700);
  const struct {
    UDINT power, duty;
    double amp, value;
  } cases[] = {{1000, 100, 1.0, 1.0},    {500, 100, 1.0, 0.5058}, {1000, 50, 1.0, 0.5058},
               {1000, 100, 2.5, 2.5},    {0, 100, 1.0, 0.0115},   {1000, 100, -1.0, 0.0},
               {1000, 100, 0.0, 0.0}};
  for (const auto& c : cases) {
    fs.LASERPOWER.value = c.power;
    fs.LASERDUTYCYCLE.value = c.duty;
    fs.SHIFTAMP.value = c.amp;
    scan();
    EXPECT_NEAR(fs.SHIFTVALUE.value, c.value, 0.0001) << c.power << " x " << c.duty << " %, amplitude " << c.amp;
    EXPECT_GE(fs.SHIFTVALUE.value, 0.0);
  }
  // A shift held at -1000 (keep bit): the correction follows the held value.
  fs.LASERPOWER.value = 1000;
  fs.LASERDUTYCYCLE.value = 100;
  fs.SHIFTAMP.value = 1.0;
  fs.DSHIFT.value = -1000.0;
  fs.DSHIFT.flags = PLC_FLAG_KEEP;
  scan();
  EXPECT_NEAR(fs.SHIFTVALUE.value, 0.5594, 0.0001);
  // No reference power configured: the normaliser stays finite.
  fs.SHIFTPOWER.value = 0;
  scan();
  EXPECT_NEAR(fs.DMAXSHIFT.value, 0.0009845 * 1787.752, 1e-9);
  EXPECT_TRUE(std::isfinite(fs.SHIFTVALUE.value));
}

// An amplitude from the panel that is no finite number, or so large that the correction overflows,
// gives no correction, cold or heated: the output is always a finite number of at least 0 (it is
// added to every focus target). The time scale and the powers cannot push it off that either.
TEST_F(FocusShiftTest, OutputIsAlwaysFiniteAndAtLeastZero) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double amp, time;
    UDINT power, duty;
  } inputs[] = {
      {2e305, 300.0, 1000, 100}, {inf, 300.0, 1000, 100},     {-inf, 300.0, 1000, 100},
      {nan, 300.0, 1000, 100},   {1e300, 300.0, ~0u, ~0u},    {1.0, nan, 1000, 100},
      {1.0, inf, 1000, 100},     {1.0, -inf, 1000, 100},      {1.0, 1e-300, ~0u, 100},
  };
  for (bool heated : {false, true}) {
    for (const auto& in : inputs) {
      SCOPED_TRACE(::testing::Message() << (heated ? "heated" : "cold") << ", amplitude " << in.amp << ", time "
                                        << in.time << ", power " << in.power << " x " << in.duty << " %");
      fs = fresh(LC_FOCUSSHIFT_init__);
      fs.LASERPOWER.value = 1000;
      fs.SHIFTPOWER.value = 1000;
      fs.SHIFTAMP.value = 1.0;
      laser(heated);
      run(heated ? 700 : 1);
      fs.SHIFTAMP.value = in.amp;
      fs.SHIFTTIME.value = in.time;
      fs.LASERPOWER.value = in.power;
      fs.LASERDUTYCYCLE.value = in.duty;
      for (int i = 0; i < 2000; ++i) {
        scan();
        ASSERT_TRUE(std::isfinite(fs.SHIFTVALUE.value) && fs.SHIFTVALUE.value >= 0.0)
            << fs.SHIFTVALUE.value << " after " << i << " scans";
      }
      if (!std::isfinite(in.amp)) {
        EXPECT_EQ(fs.SHIFTVALUE.value, 0.0) << "no correction";
      }
      // A usable amplitude again: the correction comes back.
      fs.SHIFTAMP.value = 1.0;
      fs.SHIFTTIME.value = 300.0;
      fs.LASERPOWER.value = 1000;
      fs.LASERDUTYCYCLE.value = 100;
      run(heated ? 1 : 0.001);
      if (heated) {
        EXPECT_GT(fs.SHIFTVALUE.value, 0.0);
      }
    }
  }
}

TEST_F(FocusShiftTest, TimeScaleStretchesTheCurves) {
  fs.SHIFTTIME.value = 600.0;
  laser(true);
  run(600);
  EXPECT_NEAR(fs.DTIME.value, 300.176, 0.01) << "half as fast";
  EXPECT_GT(shift(), kFullShift + 1);
  run(600);
  EXPECT_NEAR(shift(), kFullShift, 0.001) << "full heating after 1,200 s";

  // Unconfigured time scale (0 or below): the model jumps to the curve's end one cycle after a switch.
  for (const double scale : {0.0, -300.0}) {
    LC_FOCUSSHIFT cold = fresh(LC_FOCUSSHIFT_init__);
    cold.SHIFTTIME.value = scale;
    cold.LASERENABLE.value = 1;
    LC_FOCUSSHIFT_body__(&cold);
    EXPECT_EQ(cold.DTIMEADJUST.value, 0.000001);
    clock.tick();
    LC_FOCUSSHIFT_body__(&cold);
    EXPECT_NEAR(cold.DSHIFT.value, kFullShift, 0.001) << "SHIFTTIME " << scale;
  }
}

TEST_F(FocusShiftTest, PauseFreezesTheOutputWhileTheModelRuns) {
  laser(true);
  run(5);
  fs.PAUSE.value = 1;
  scan();
  EXPECT_TRUE(fs.PAUSEACK.value) << "in the same call";
  const double frozen = fs.SHIFTVALUE.value, shift_then = shift();
  run(5);
  EXPECT_EQ(fs.SHIFTVALUE.value, frozen);
  EXPECT_LT(shift(), shift_then - 100);
  fs.PAUSE.value = 0;
  scan();
  EXPECT_FALSE(fs.PAUSEACK.value);
  EXPECT_NEAR(fs.SHIFTVALUE.value, shift() / kFullShift, 1e-9) << "follows the shift at once";
}

TEST_F(FocusShiftTest, ResetRestartsTheModelOnceAndIsAcknowledgedWhileHeld) {
  laser(true);
  run(30);
  fs.RESET.value = 1;
  scan();
  EXPECT_TRUE(fs.RESETACK.value);
  EXPECT_EQ(shift(), 0.0) << "heating restarts from position 0";
  EXPECT_EQ(fs.DTIME.value, 0.0);
  run(2);
  EXPECT_TRUE(fs.RESETACK.value) << "held while RESET stays TRUE";
  EXPECT_LT(shift(), -300.0) << "reset once, at the edge";
  fs.RESET.value = 0;
  scan();
  EXPECT_FALSE(fs.RESETACK.value);

  laser(false);
  run(1);
  EXPECT_LT(shift(), -100.0);
  fs.RESET.value = 1;
  scan();
  EXPECT_EQ(shift(), 0.0) << "laser off: cold in the same call";
}

TEST_F(FocusShiftTest, EnFalseChangesNothingButEno) {
  laser(true);
  run(3);
  expect_frozen(fs, LC_FOCUSSHIFT_body__, clock, 2000);  // the clock sampler is not called either
}

TEST(FocusShiftInit, StartValues) {
  LC_FOCUSSHIFT fs;
  std::memset(static_cast<void*>(&fs), 0x5A, sizeof fs);
  fs.EN.flags = 0;
  LC_FOCUSSHIFT_init__(&fs, 0);
  EXPECT_EQ(fs.LASERDUTYCYCLE.value, 100u);
  EXPECT_EQ(fs.SHIFTTIME.value, 300.0);
  EXPECT_EQ(fs.DSHIFT.value, 0.0);
  EXPECT_EQ(fs.TON_TIME1.value, (IEC_TIME{0, 0}));
  EXPECT_EQ(fs.LASEROFF_TRIG.M.value, 1);
  EXPECT_EQ(fs.EN.flags, 0) << "retain FALSE writes no flags";
  EXPECT_EQ(fs.DMAXSHIFT.flags, 0x5A);
  LC_FOCUSSHIFT retained = fresh(LC_FOCUSSHIFT_init__, 1);
  EXPECT_EQ(retained.SHIFTVALUE.flags, PLC_FLAG_RETAIN);
  EXPECT_EQ(retained.TON_TIME.PT.flags, PLC_FLAG_RETAIN);
}

}  // namespace
