// The fly-cut supervisor with its executor switched off: the slave's stop distance (also with
// unusable acceleration parameters), the soft-limit warnings and the resets of the axes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plc/program/flycut/tests/flycut_fixture.h"

namespace {

using ListenBlock = FlyBlock<FB_FLYCUTLINSTEN, FB_FLYCUTLINSTEN_init__, FB_FLYCUTLINSTEN_body__>;
struct Supervisor : ListenBlock {
  Supervisor() { block.FBFLYACTMOVE.EN.value = 0; }
  // Slave soft-limit checking on, homed, limits -100 / 100, standing at 0.
  void arm_warnings() {
    G(G_BFLYCUTSLAVEAXISOPEN) = 1;
    G(G_BFLYCUTSLAVEAXISNEGOPEN) = 1;
    G(G_BFLYCUTSLAVEAXISPOSOPEN) = 1;
    G(G_BFLYCUTSLAVEHOMEDONE) = 1;
    slave().NCTOPLC.HOMINGSTATE = 1;
    SETL(G_DY1NEGSOFPOS, -100.0);
    SETL(G_DY1POSSOFPOS, 100.0);
  }
};

struct StopCase {
  INT motion_type;
  LREAL speed;
  LREAL jerk, distance;
};

TEST_F(Supervisor, StopDistanceFollowsTheSpeedWithTheAccelerationPairOfTheMotionType) {
  // A 1000, T 100 ms: J 10,000, Vmax 100. The rapid pair A 2000, T 100 ms: J 20,000, Vmax 200.
  SETL(G_DYACC, 1000.0);
  SETL(G_DYACCTIME, 100.0);
  SETL(G_DYG00ACC, 2000.0);
  SETL(G_DYG00ACCTIME, 100.0);
  const StopCase cases[] = {
      {0, 200.0, 10000.0, 1.3 * 0.5 * 0.3 * 200.0},                        // long formula, t 0.3
      {0, -50.0, 10000.0, 1.3 * 0.5 * 2.0 * std::sqrt(50.0 / 1e4) * 50.0},  // 4.5962, sign ignored
      {0, 100.0, 10000.0, 13.0},                                             // v = Vmax: short formula
      {1, 200.0, 20000.0, 1.3 * 0.5 * 2.0 * std::sqrt(200.0 / 2e4) * 200.0},
  };
  for (const StopCase& c : cases) {
    G(G_NIMOTIONTYPE) = c.motion_type;
    SETL(G_DICURRENTSPEEDY, c.speed);
    scan();
    EXPECT_DOUBLE_EQ(GL(G_DFLYCUTSLAVEAXISJERK), c.jerk) << c.speed;
    EXPECT_NEAR(GL(G_DFLYCUTSLAVEAXISDISTANCE), c.distance, 1e-9) << c.speed;
  }
}

TEST_F(Supervisor, UnusableAccelerationGivesNoDistanceAndKeepsTheLastJerk) {
  SETL(G_DYACC, 1000.0);
  SETL(G_DYACCTIME, 100.0);
  SETL(G_DICURRENTSPEEDY, 200.0);
  scan();
  ASSERT_DOUBLE_EQ(GL(G_DFLYCUTSLAVEAXISJERK), 10000.0);
  arm_warnings();
  SETL(G_DCURPLCSTATE, 1.0);
  const LREAL nan = std::numeric_limits<LREAL>::quiet_NaN();
  const LREAL bad[][2] = {{0.0, 100.0}, {1000.0, 0.0}, {-5.0, 100.0}, {nan, 100.0}, {1000.0, nan}};
  for (const auto& p : bad) {
    SETL(G_DYACC, p[0]);
    SETL(G_DYACCTIME, p[1]);
    scan();
    EXPECT_EQ(GL(G_DFLYCUTSLAVEAXISDISTANCE), 0.0) << p[0] << " " << p[1];
    EXPECT_DOUBLE_EQ(GL(G_DFLYCUTSLAVEAXISJERK), 10000.0);
    EXPECT_FALSE(G(G_BFLYCUTSLAVENEGSOFTWARN) || G(G_BFLYCUTSLAVEPOSSOFTWARN)) << "inside the plain limits";
  }
}

// The soft-limit hold fails closed: a limit or a slave coordinate that is not a number counts as past
// the limit, so the warning and the motion hold rise while a program runs.
TEST_F(Supervisor, SoftLimitHoldsRiseOnLimitsOrCoordinatesThatAreNotNumbers) {
  const LREAL nan = std::numeric_limits<LREAL>::quiet_NaN();
  const struct {
    const char* name;
    LREAL neg, pos, coord;
    BOOL neg_warn, pos_warn;
  } cases[] = {
      {"inside finite limits", -100.0, 100.0, 0.0, 0, 0},  {"past the negative limit", 0.0, 0.0, -100.0, 1, 0},
      {"past the positive limit", 0.0, 0.0, 100.0, 0, 1},  {"NaN limits, slave at -100", nan, nan, -100.0, 1, 1},
      {"NaN limits, slave at +100", nan, nan, 100.0, 1, 1}, {"NaN negative limit", nan, 100.0, 0.0, 1, 0},
      {"NaN positive limit", -100.0, nan, 0.0, 0, 1},       {"NaN coordinate", -100.0, 100.0, nan, 1, 1},
  };
  for (const auto& c : cases) {
    arm_warnings();
    SETL(G_DCURPLCSTATE, 1.0);
    SETL(G_DY1NEGSOFPOS, c.neg);
    SETL(G_DY1POSSOFPOS, c.pos);
    SETL(G_DFLYCUTSLAVECOORD, c.coord);
    G(G_BOCNCMOVEDISABLE) = 0;
    scan();
    EXPECT_EQ(G(G_BFLYCUTSLAVENEGSOFTWARN), c.neg_warn) << c.name;
    EXPECT_EQ(G(G_BFLYCUTSLAVEPOSSOFTWARN), c.pos_warn) << c.name;
    EXPECT_EQ(G(G_BOCNCMOVEDISABLE), c.neg_warn || c.pos_warn) << c.name;
  }
}

TEST_F(Supervisor, WarningsNeedTheSwitchTheHomeDoneAndTheHomedAxis) {
  SETL(G_DCURPLCSTATE, 1.0);
  slave().NCTOPLC.ACTPOS = -150.0;
  SETL(G_DFLYCUTSLAVECOORD, -150.0);
  for (int missing = 0; missing < 3; ++missing) {
    arm_warnings();
    if (missing == 0) G(G_BFLYCUTSLAVEAXISOPEN) = 0;
    if (missing == 1) G(G_BFLYCUTSLAVEHOMEDONE) = 0;
    if (missing == 2) slave().NCTOPLC.HOMINGSTATE = 0;
    G(G_BFLYCUTSLAVENEGSOFTWARN) = 1;
    scan();
    EXPECT_FALSE(G(G_BFLYCUTSLAVENEGSOFTWARN)) << missing;
    EXPECT_FALSE(G(G_BOCNCMOVEDISABLE)) << missing;
  }
}

TEST_F(Supervisor, WarningsRiseOnlyWhileAProgramRunsAndFallInAnyStateOnceInside) {
  arm_warnings();
  SETL(G_DFLYCUTSLAVECOORD, 150.0);
  SETL(G_DCURPLCSTATE, 2.0);
  scan();
  EXPECT_FALSE(G(G_BFLYCUTSLAVEPOSSOFTWARN)) << "no program running";
  EXPECT_FALSE(G(G_BOCNCMOVEDISABLE));
  SETL(G_DCURPLCSTATE, 1.0);
  scan();
  EXPECT_TRUE(G(G_BFLYCUTSLAVEPOSSOFTWARN));
  EXPECT_TRUE(G(G_BOCNCMOVEDISABLE));
  SETL(G_DCURPLCSTATE, 2.0);
  scan();
  EXPECT_TRUE(G(G_BFLYCUTSLAVEPOSSOFTWARN)) << "kept while outside";
  SETL(G_DFLYCUTSLAVECOORD, 0.0);
  scan();
  EXPECT_FALSE(G(G_BFLYCUTSLAVEPOSSOFTWARN));
  EXPECT_TRUE(G(G_BOCNCMOVEDISABLE)) << "never cleared here";
  // The stop distance widens the limit: at 99 with 13.0 to stop the axis would pass 100.
  SETL(G_DYACC, 1000.0);
  SETL(G_DYACCTIME, 100.0);
  SETL(G_DICURRENTSPEEDY, 100.0);
  SETL(G_DFLYCUTSLAVECOORD, 90.0);
  SETL(G_DCURPLCSTATE, 1.0);
  scan();
  EXPECT_TRUE(G(G_BFLYCUTSLAVEPOSSOFTWARN));
}

TEST_F(Supervisor, ResetResetsTheSlaveAtOnceOutsideMode3AndNeverWhileSynchronised) {
  MC_RESET2& reset = G(G_FLYCUTSLAVERESET);
  slave().NCTOPLC.AXISSTATE = 8;
  ONE_SCAN(G_BPLCRESETBUFFER, *this);
  EXPECT_EQ(reset.EXECUTE.value, 0);
  EXPECT_EQ(G(G_FLYCUTMASTERRESET).EXECUTE.value, 1) << "the master is reset";
  scan(3);
  EXPECT_EQ(reset.EXECUTE.value, 0);
  EXPECT_EQ(block.SLAVERESETSTATE.value, 0);

  slave().NCTOPLC.AXISSTATE = 2;
  ONE_SCAN(G_BPLCRESETBUFFER, *this);
  EXPECT_EQ(reset.EXECUTE.value, 1) << "a one-scan pulse";
  scan();
  EXPECT_EQ(reset.EXECUTE.value, 0);
  EXPECT_EQ(G(G_FLYCUTMASTERRESET).EXECUTE.value, 0);
}

TEST_F(Supervisor, ResetInMode3StopsTheSlaveFirstEvenWhenTheStopFails) {
  MC_RESET2& reset = G(G_FLYCUTSLAVERESET);
  MC_STOP& stop = G(G_FLYCUTSLAVESTOP);
  SETL(G_DCURMODE, 3.0);
  ONE_SCAN(G_BPLCRESETBUFFER, *this);
  scan();
  EXPECT_EQ(stop.EXECUTE.value, 1);
  EXPECT_EQ(reset.EXECUTE.value, 0) << "not before the stop ends";
  scan(5);
  EXPECT_EQ(reset.EXECUTE.value, 0);
  stop.ERROR.value = 1;
  scan();
  EXPECT_EQ(stop.EXECUTE.value, 0);
  scan();
  EXPECT_EQ(reset.EXECUTE.value, 1);
  scan();
  EXPECT_EQ(reset.EXECUTE.value, 0);
  EXPECT_EQ(block.SLAVERESETSTATE.value, 0);
}

TEST_F(Supervisor, LoadAndBAreResetWithTheCommandUnlessGeared) {
  load().NCTOPLC.AXISSTATE = 8;
  G(G_BPLCRESETBUFFER) = 1;
  scan();
  EXPECT_EQ(G(G_FLYCUTLOADRESET).EXECUTE.value, 0);
  EXPECT_EQ(G(G_BREST).EXECUTE.value, 1);
}

// A program stop ends the line's motion: the constant velocity stops through its own stop (as M503
// H0), and a coupling that waits for the line ends (as M501), so that the slave does not couple by
// itself when the line moves again.
TEST_F(Supervisor, AProgramStopStopsTheLineAndEndsACouplingThatWaits) {
  SETL(G_DFLYCUTLOADVEL, 100.0);
  G(G_BFLYCUTMASTERVELEXECUTE) = 1;  // M503 H1 I0
  G(M).ENABLE[400] = 1;              // M500 with the line standing
  G(G_BFLYCUTGEARINEXECUTE) = 1;
  scan();
  ASSERT_EQ(block.FBFLYCUTVEL.NMASTERVELSTATE.value, 100);
  ASSERT_EQ(block.FBFLYCUTGEAR.NFLYCUTGEARSTATE.value, 100);
  ONE_SCAN(G_BPLCSTOPBUFFER, *this);
  scan();
  EXPECT_EQ(G(G_FLYCUTMASTERVEL).EXECUTE.value, 0);
  EXPECT_EQ(G(G_FLYCUTMASTERSTOP).EXECUTE.value, 1);
  EXPECT_EQ(block.FBFLYCUTGEAR.NFLYCUTGEARSTATE.value, 0);
  G(G_FLYCUTMASTERSTOP).DONE.value = 1;
  scan();
  EXPECT_EQ(block.FBFLYCUTVEL.NMASTERVELSTATE.value, 0);
  EXPECT_EQ(G(G_FLYCUTMASTERSTOP).EXECUTE.value, 0);
  master().NCTOPLC.SETVELO = 30.0;
  scan(3);
  EXPECT_EQ(G(G_FLYCUTGEARINPOS).EXECUTE.value, 0) << "no coupling of its own";
}

// A line whose velocity move fails takes its coupled slave out of the coupling.
TEST_F(Supervisor, AFailingLineTakesItsCoupledSlaveOutOfTheCoupling) {
  SETL(G_DFLYCUTLOADVEL, 100.0);
  G(G_BFLYCUTMASTERVELEXECUTE) = 1;
  slave().NCTOPLC.AXISSTATE = 8;
  scan();
  G(G_FLYCUTMASTERVEL).ERROR.value = 1;
  scan(2);
  EXPECT_EQ(block.FBFLYCUTVEL.NMASTERVELSTATE.value, 0);
  EXPECT_EQ(block.FBFLYCUTGEAR.NFLYCUTGEARSTATE.value, 200);
  EXPECT_EQ(G(G_FLYCUTGEAROUT).EXECUTE.value, 1);
}

}  // namespace
