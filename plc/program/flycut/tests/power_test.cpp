// Power, overrides with the slow-down band, the M520 line-speed measurement and the jog inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plc/program/flycut/tests/flycut_fixture.h"

// Checks how the power block turns requests, limit switches, feed rates and positions into the
// inputs of the power and override instances and into alarms, and how the jog block passes its
// inputs on. The tests write globals and axis data, scan, and read the results, some of which take
// effect one scan later. The slow-down band is also checked directly through the function declared
// here, and then once more through the block, where it depends on the program state.
extern LREAL flycut_band_factor(LREAL c, LREAL n, LREAL w, LREAL normal);

namespace {

constexpr LREAL kNaN = std::numeric_limits<LREAL>::quiet_NaN();

using PowerBlock = FlyBlock<FB_FLYCUTPOWERCONTROL, FB_FLYCUTPOWERCONTROL_init__, FB_FLYCUTPOWERCONTROL_body__>;
struct Power : PowerBlock {};

TEST_F(Power, PowerFollowsTheRequestAndDropsForTheScanOfAnError) {
  G(G_BFLYCUTPOWERENABLE) = 1;
  G(G_BFLYCUTSLAVENEGENABLE) = 1;  // negative limit switch active
  scan();
  EXPECT_EQ(G(G_FLYCUTSLAVEPOWER).ENABLE.value, 1);
  // An active negative limit switch takes away that direction only; the axis stays enabled and can
  // still move off the switch in the positive one.
  EXPECT_EQ(G(G_FLYCUTSLAVEPOWER).ENABLENEGATIVE.value, 0);
  EXPECT_EQ(G(G_FLYCUTSLAVEPOWER).ENABLEPOSITION.value, 1);
  slave().NCTOPLC.AXISSTATE = 5;
  G(G_NFLYCUTSLAVEHOMINGSIGNAL) = 1;
  scan();
  EXPECT_EQ(G(G_FLYCUTSLAVEPOWER).ENABLENEGATIVE.value, 1) << "homing onto the limit switch";
  // The enable falls in the scan that sees the error and comes back by itself once the error is
  // gone, because the power request is still up.
  G(G_BPOWER).ERROR.value = 1;
  scan();
  EXPECT_EQ(G(G_BPOWER).ENABLE.value, 0);
  G(G_BPOWER).ERROR.value = 0;
  scan();
  EXPECT_EQ(G(G_BPOWER).ENABLE.value, 1);
  EXPECT_EQ(G(G_X1AXISPOWER).ENABLE.value, 1);
}

TEST_F(Power, OverridesOutsideZeroTo100PercentAre1) {
  // The bounds 0 and 100 count as valid, so 0 really gives a factor of 0, while -1 and 150 fall
  // back to 1.
  const LREAL cases[][2] = {{150.0, 1.0}, {-1.0, 1.0}, {50.0, 0.5}, {0.0, 0.0}, {100.0, 1.0}};
  for (const auto& c : cases) {
    SETL(G_DFEEDRATE, c[0]);
    SETL(G_DFEEDRATELAXIS, c[0]);
    scan();
    EXPECT_DOUBLE_EQ(G(G_FLYCUTSLAVEOVERRIDE).VELFACTOR.value, c[1]) << c[0];
    EXPECT_DOUBLE_EQ(G(G_FLYCUTMASTEROVERRIDE).VELFACTOR.value, c[1]) << c[0];
  }
}

TEST(FlyCutBand, SlowDownBandAboveTheNegativeSoftLimit) {
  // With the limit at 0 and the warning position at 1, the lower half gives 0.05. Above it the
  // figures fit a rise of 0.05 + (c - 0.5) / 0.5: 0.75 gives 0.55, and 0.99 would give 1.03 but is
  // held at 0.95. From 1.0 on the normal 0.8 applies.
  const LREAL cases[][2] = {{0.5, 0.05}, {0.4, 0.05}, {0.75, 0.55}, {0.99, 0.95}, {1.0, 0.8}, {3.0, 0.8}};
  for (const auto& c : cases) EXPECT_NEAR(flycut_band_factor(c[0], 0.0, 1.0, 0.8), c[1], 1e-12) << c[0];
}

TEST_F(Power, BandAppliesToTheMasterOnlyWhileSwitchedOnAndARunningState) {
  SETL(G_DFEEDRATELAXIS, 80.0);
  SETL(G_DY1NEGSOFPOS, 0.0);
  SETL(G_DY1NEGSOFWARNPOS, 1.0);
  SETL(G_DFLYCUTSLAVECOORD, 0.75);
  G(G_BY1NEGSOFWARNOPEN) = 1;
  scan();
  EXPECT_DOUBLE_EQ(G(G_FLYCUTMASTEROVERRIDE).VELFACTOR.value, 0.8) << "no program state";
  // Only the program state changes between the two scans, so it alone accounts for the fall from
  // 0.8 to the band's 0.55.
  SETL(G_DCURPLCSTATE, 1.0);
  scan();
  EXPECT_NEAR(G(G_FLYCUTMASTEROVERRIDE).VELFACTOR.value, 0.55, 1e-12);
  EXPECT_DOUBLE_EQ(G(G_FLYCUTSLAVEOVERRIDE).VELFACTOR.value, 1.0);
}

TEST_F(Power, M520MeasuresTheLineSpeed) {
  SETL(G_DFLYCUTFRAMELENGTH, 1000.0);
  SETL(G_DFLYCUTLOADVEL, 100.0);
  // The second position more than a frame behind: no travel, 0 %.
  SETL(G_DFLYCUTGEARSLAVEPOS1, 0.0);
  // Frame length plus the slave's way is 1000 - 1500 = -500, which counts as no travel and not as
  // a negative speed.
  SETL(G_DFLYCUTGEARSLAVEPOS2, -1500.0);
  SETL(G_DTIMEM520, 2.0);
  G(G_BPIDMASTERVEL) = 1;
  scan();
  EXPECT_EQ(GL(G_DFEEDRATELAXIS), 0.0);
  EXPECT_EQ(G(G_BPIDMASTERVEL), 0);
  EXPECT_EQ(G(G_ALARM).ALARMARRAY[218], 0);
  scan();
  // One frame in 5 s at a nominal 100 per second: 200 %, alarm 944, master override 1.0.
  SETL(G_DFLYCUTGEARSLAVEPOS2, 0.0);
  // The expected 200 % needs exactly 5 s, so a millisecond is added to the measured time: 1000 / 5
  // = 200 per second, twice the nominal 100.
  SETL(G_DTIMEM520, 4.999);
  G(G_BPIDMASTERVEL) = 1;
  scan();
  EXPECT_NEAR(GL(G_DFEEDRATELAXIS), 200.0, 1e-9);
  EXPECT_EQ(G(G_ALARM).ALARMARRAY[218], 944);
  // The override follows in the next scan; 200 % lies outside the valid range and so gives 1.0.
  scan();
  EXPECT_DOUBLE_EQ(G(G_FLYCUTMASTEROVERRIDE).VELFACTOR.value, 1.0);
}

TEST_F(Power, M520WithoutANominalLineSpeedMeasuresNothing) {
  SETL(G_DFLYCUTFRAMELENGTH, 1000.0);
  SETL(G_DFEEDRATELAXIS, 70.0);
  SETL(G_DTIMEM520, 1.0);
  // A nominal speed of zero or below gives no usable ratio. The request is still consumed, and the
  // feed rate keeps its 70.
  for (LREAL nominal : {0.0, -10.0}) {
    SETL(G_DFLYCUTLOADVEL, nominal);
    G(G_BPIDMASTERVEL) = 1;
    scan();
    EXPECT_EQ(GL(G_DFEEDRATELAXIS), 70.0) << nominal;
    EXPECT_EQ(G(G_BPIDMASTERVEL), 0);
    scan();
  }
}

// A measurement that is no number (a running time, frame or position that is none) gives a feed rate
// that is none: the line-speed alarm is raised, not passed over.
TEST_F(Power, M520FeedRateThatIsNoNumberRaisesTheLineSpeedAlarm) {
  const struct {
    const char* what;
    LREAL time, frame, pos2;
  } cases[] = {
      {"running time", kNaN, 1000.0, 0.0},
      {"frame length", 10.0, kNaN, 0.0},
      {"slave position", 10.0, 1000.0, kNaN},
  };
  for (const auto& c : cases) {
    // Cleared in each round, or the 944 of the first case would make the later ones pass.
    G(G_ALARM).ALARMARRAY[218] = 0;
    SETL(G_DFLYCUTLOADVEL, 100.0);
    SETL(G_DFLYCUTGEARSLAVEPOS1, 0.0);
    SETL(G_DFLYCUTGEARSLAVEPOS2, c.pos2);
    SETL(G_DFLYCUTFRAMELENGTH, c.frame);
    SETL(G_DTIMEM520, c.time);
    G(G_BPIDMASTERVEL) = 1;
    scan();
    EXPECT_TRUE(std::isnan(GL(G_DFEEDRATELAXIS))) << c.what;
    EXPECT_EQ(G(G_ALARM).ALARMARRAY[218], 944) << c.what;
    scan();
  }
}

TEST_F(Power, PositionErrorsRaiseAndDropTheirAlarms) {
  SETL(G_FFLYCUTSLAVEMAXPOSERROR, 0.5);
  slave().NCTOPLC.ACTPOS = 10.0;
  // The error is 10.6 - 10.0 = 0.6 against a limit of 0.5; with 10.2 below it is 0.2 and the alarm
  // falls without a reset.
  slave().NCTOPLC.SETPOS = 10.6;
  scan();
  EXPECT_NEAR(GL(G_FLYCUTSLAVEPOSERROR), 0.6, 1e-12);
  EXPECT_TRUE(G(G_BFLYCUTSLAVEPOSERRORALARM));
  slave().NCTOPLC.SETPOS = 10.2;
  scan();
  EXPECT_FALSE(G(G_BFLYCUTSLAVEPOSERRORALARM));
}

using JogBlock = FlyBlock<FB_FLYCUTJOGCONTROL, FB_FLYCUTJOGCONTROL_init__, FB_FLYCUTJOGCONTROL_body__>;
struct Jog : JogBlock {};

// Both directions are set at once to show that the block does not lock them against each other.
// The fast flag arrives as mode 1, while the velocity is still the slow one, 7.
TEST_F(Jog, MembersPassThroughAlsoBothDirections) {
  block.BJOGFAST.value = 1;
  block.BFLYCUTSLAVEJOGFORWARDENABLE.value = 1;
  block.BFLYCUTSLAVEJOGBACKWARDENABLE.value = 1;
  SETL(G_DFLYCUTSLAVEAXISSLOWVEL, 7.0);
  scan();
  EXPECT_EQ(G(G_FLYCUTSLAVEJOG).JOGFORWARD.value, 1);
  EXPECT_EQ(G(G_FLYCUTSLAVEJOG).JOGBACKWARDS.value, 1);
  EXPECT_EQ(G(G_FLYCUTSLAVEJOG).MODE.value, 1);
  EXPECT_EQ(G(G_FLYCUTSLAVEJOG).VELOCITY.value, 7.0);
  EXPECT_EQ(G(G_BJOG).JOGFORWARD.value, 0);
}

}  // namespace
