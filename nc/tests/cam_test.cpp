// Electronic cam: the segment laws and the point search of a cam table, activation and start
// modes, the slave following its master through the table, the way out.
#include <gtest/gtest.h>

#include <cmath>

#include "nc/tests/nc_couple_fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

MC_CamPoints Table(std::initializer_list<double> xs, int law, std::initializer_list<double> coef) {
  MC_CamPoints t{};
  for (double x : xs) t.PointX[t.PointNum++] = x;
  for (int i = 0; i + 1 < t.PointNum; ++i) {
    t.type[i] = law;
    int j = 0;
    for (double c : coef) t.Solve[i][j++] = c;
  }
  return t;
}

TEST(CamLaw, ClosedFormsOfTheLaws) {
  struct Case {
    const char *law_name;
    MC_CamPoints t;
    double x, y;
  } cases[] = {
      {"Polynom1", Table({0, 10}, MC_CamLineType_Polynom1, {0.5, 1.0}), 4.0, 3.0},
      {"Polynom3", Table({0, 2}, MC_CamLineType_Polynom3, {1, 0, 0, 0}), 1.5, 3.375},
      // The abscissa is the table's, not the segment's: x^3 on a segment from 2 to 4.
      {"Polynom3 on a later segment", Table({0, 2, 4}, MC_CamLineType_Polynom3, {1, 0, 0, 0}), 3.0, 27.0},
      {"Polynom5", Table({0, 2}, MC_CamLineType_Polynom5, {1, 0, 0, 0, 0, 2}), 1.5, std::pow(1.5, 5) + 2.0},
      {"Polynom7", Table({0, 2}, MC_CamLineType_Polynom7, {0, 0, 0, 0, 0, 0, 3, -1}), 1.5, 3.5},
      {"Besthorn", Table({0, 4}, MC_CamLineType_Besthorn, {2, 0.5, 0.1, 3, 1}), 2.0, 2 * std::sin(1.1) + 7.0},
      {"Sinusline", Table({0, 4}, MC_CamLineType_Sinusline, {2, 0.5, 0.1, 3}), 2.0, 2 * std::sin(1.1) + 3.0},
  };
  for (const Case &c : cases) {
    EXPECT_TRUE(NC_CamTableValid(c.t)) << c.law_name;
    EXPECT_NEAR(NC_CamValue(c.t, c.x), c.y, 1e-12) << c.law_name;
  }
  // A segment evaluated off its own range gives 0.
  const MC_CamPoints t = Table({0, 2}, MC_CamLineType_Polynom3, {1, 0, 0, 0});
  EXPECT_EQ(NC_PolynomN(0, 3, 2.5, t), 0.0);
  EXPECT_EQ(NC_PolynomN(1, 3, 1.0, t), 0.0);
}

// The law is continuous across x0 (left and right values agree).
void ExpectContinuous(const MC_CamPoints &t, double x0, double tol, const char *what) {
  EXPECT_NEAR(NC_CamValue(t, x0 - 1e-9), NC_CamValue(t, x0), tol) << what << " at " << x0;
}

TEST(CamLaw, ModifiedSineJoinsItsPiecesAtAnEighthOfTheSegment) {
  // Rise of 5 over a segment from 0 to 8: w = 4 pi / (3 L), A from the rise.
  const double L = 8.0, h = 5.0;
  const double w = 4.0 * kPi / (3.0 * L);
  const double A = h / (L * L / (kPi * kPi) + L * L / (4.0 * kPi));
  const MC_CamPoints t = Table({0, 8}, MC_CamLineType_Modsin, {w, A, 0.0, h});
  EXPECT_NEAR(NC_CamValue(t, 0.0), 0.0, 1e-12);
  EXPECT_NEAR(NC_CamValue(t, 4.0), 2.5, 1e-12);
  EXPECT_NEAR(NC_CamValue(t, 8.0), 5.0, 1e-12);
  // The pieces meet only where they change, at 1 and 7.
  ExpectContinuous(t, 1.0, 1e-8, "modsin");
  ExpectContinuous(t, 7.0, 1e-8, "modsin");
  // A piece boundary in the wrong place would show as a step somewhere.
  for (double x = 0.0; x < 8.0; x += 0.001) {
    const double dy = NC_CamValue(t, x + 0.001) - NC_CamValue(t, x);
    EXPECT_GE(dy, 0.0) << x;
    EXPECT_LT(dy, 2e-3) << x;
  }
}

TEST(CamLaw, ModifiedSineWithConstantVelocityReachesItsEnd) {
  // The loader's fit of a rise from 0 to 5 over 0 to 10 with zero slope at both ends.
  const MC_CamPoints t = Table({0, 10}, MC_CamLineType_Modsin_V, {0.2764, 0.4189, 0.4189, 0.0, 5.0, 0.0});
  const double b1 = (kPi / 6.0) / 0.4189, b2 = (2.0 * kPi / 3.0) / 0.4189, b3 = b2 + (kPi / 2.0) / 0.4189;
  EXPECT_NEAR(b1, 1.25, 1e-3);
  EXPECT_NEAR(b2, 5.0, 1e-3);
  EXPECT_NEAR(b3, 8.75, 1e-3);
  for (double b : {b1, b2, b3}) ExpectContinuous(t, b, 1e-8, "modsin_v");
  EXPECT_NEAR(NC_CamValue(t, 0.0), 0.0, 1e-12);
  EXPECT_NEAR(NC_CamValue(t, 10.0), 5.0, 2e-3);  // four-digit coefficients
  // No step anywhere: neighbouring samples stay close.
  for (double x = 0.0; x < 10.0; x += 0.001)
    EXPECT_LT(std::fabs(NC_CamValue(t, x + 0.001) - NC_CamValue(t, x)), 2e-3) << x;
}

TEST(CamTable, PointSearchAndTheSegmentItGives) {
  MC_CamPoints t = Table({0, 1, 2, 3}, MC_CamLineType_Polynom1, {1.0, 0.0});
  for (int i = 0; i < 3; ++i) t.Solve[i][1] = 10.0 * i;  // segment i: x + 10 i
  const struct {
    double x;
    int point;
    double y;
  } cases[] = {
      {-1.0, 0, 0.0},   // before the table: the first value
      {0.0, 0, 0.0},    // the first point: segment 0
      {0.5, 1, 0.5},
      {2.0, 2, 12.0},   // an interior point k belongs to segment k - 1
      {2.5, 3, 22.5},
      {3.0, 3, 23.0},
      {10.0, 3, 23.0},  // beyond the table: the last value, not 0
  };
  for (const auto &c : cases) {
    EXPECT_EQ(NC_binary(t, c.x), c.point) << c.x;
    EXPECT_DOUBLE_EQ(NC_CamValue(t, c.x), c.y) << c.x;
  }
}

TEST(CamIn, EngagesAtOnceAndDrivesTheSlaveFromTheTable) {
  for (AxisLimits limits : {AxisLimits::Configured(), AxisLimits::Unconfigured()}) {
    CoupleFixture k(2, limits);
    k.table(0, {0, 10}, MC_CamLineType_Polynom1, {2.0, 0.0});  // y = 2x
    const int slot = k.post_cmd(1, CoupleFixture::CamIn(0, 0));
    k.step();
    EXPECT_TRUE(k.cmd(1, slot).Done);  // engaged in its first cycle
    EXPECT_EQ(k.status(1).iState[NTP_AxisState], MC_Axis_SynchronizedMotion);
    k.drive(0, 5.0);
    const bool limited = limits.veloMax > 0.0;
    for (int i = 0; i < 3000; ++i) {
      k.step();
      const double m = k.set_pos(0), phase = std::fmod(m, 10.0);
      // The slave sits on the table value in every cycle (once the output stage's slew limit
      // has let it start, when the axis has limits). Across the period's end the table steps
      // back by 20 in one cycle, which no axis with a velocity limit can follow: the axis fails
      // there and its velocity stays within the limit.
      if (!limited || (m > 0.1 && m < 9.99)) {
        ASSERT_NEAR(k.set_pos(1), 2.0 * phase, 1e-9) << i << " " << m;
        ASSERT_EQ(k.priv(1).iErrorCode, 0) << i;
      }
      if (limited) {
        ASSERT_LE(std::fabs(k.set_vel(1)), limits.veloMax * (1 + 1e-9)) << i;
      }
    }
    EXPECT_EQ(k.priv(1).iErrorCode, limited ? MC_ERROR_PROFILE_BEYOND_MAX_VEL : 0);
  }
}

TEST(CamIn, StartModesScalingsAndOffsets) {
  // y = x + 1 on 0 to 10; master brought to 3, slave to 1 (by setting its position).
  struct Case {
    int start;
    double master_scaling, slave_scaling, master_offset, slave_offset;
    double at_start, after_two;  // slave position, and after the master moved by 2
  } cases[] = {
      {MC_StartMode_Absolute, 1, 1, 0, 0, 4.0, 6.0},
      {MC_StartMode_Relative, 1, 1, 0, 0, 2.0, 4.0},
      {MC_StartMode_MasterAbs_SlavesRel, 1, 1, 0, 0, 5.0, 7.0},
      {MC_StartMode_MasterRel_SlavesAbs, 1, 1, 0, 0, 1.0, 3.0},
      {MC_StartMode_Absolute, 2, 3, 0, 1, 1 + 3 * 2.5, 1 + 3 * 3.5},
      // The master phase beyond the table's end holds the last value.
      {MC_StartMode_Absolute, 1, 1, 8, 0, 11.0, 11.0},
  };
  for (const Case &c : cases) {
    CoupleFixture k(2, AxisLimits::Unconfigured());
    k.table(3, {0, 10}, MC_CamLineType_Polynom1, {1.0, 1.0});
    k.drive(0, 300.0);
    k.step(10);
    k.drive(0, 0.0);
    Axis_Cmd_t sp{};
    sp.Type = AxisCmd_SetPosition;
    sp.CmdData.SetPosition.Position = 1.0;
    sp.CmdData.SetPosition.Mode = 1;
    k.post_cmd(1, sp);
    k.step(2);
    ASSERT_NEAR(k.set_pos(0), 3.0, 1e-12);
    ASSERT_NEAR(k.set_pos(1), 1.0, 1e-12);
    Axis_Cmd_t cam = CoupleFixture::CamIn(0, 3, MC_Camactivation_Instantaneous, c.start);
    cam.CmdData.MoveCamIn.MasterScaling = c.master_scaling;
    cam.CmdData.MoveCamIn.SlaveScaling = c.slave_scaling;
    cam.CmdData.MoveCamIn.MasterOffset = c.master_offset;
    cam.CmdData.MoveCamIn.SlaveOffset = c.slave_offset;
    k.post_cmd(1, cam);
    k.step(2);
    EXPECT_NEAR(k.set_pos(1), c.at_start, 1e-9) << c.start << " " << c.master_scaling << " " << c.master_offset;
    k.drive(0, 200.0);
    k.step(10);
    k.drive(0, 0.0);
    k.step();
    EXPECT_NEAR(k.set_pos(1), c.after_two, 1e-9) << c.start << " " << c.master_scaling << " " << c.master_offset;
  }
}

TEST(CamIn, MasterBelowItsOriginWrapsFromTheTablesEnd) {
  CoupleFixture k(2, AxisLimits::Unconfigured());
  k.table(0, {0, 10}, MC_CamLineType_Polynom1, {1.0, 0.0});
  k.post_cmd(1, CoupleFixture::CamIn(0, 0));
  k.step();
  k.drive(0, -100.0);
  k.step(5);
  k.drive(0, 0.0);
  k.step();
  ASSERT_NEAR(k.set_pos(0), -0.5, 1e-12);
  EXPECT_NEAR(k.set_pos(1), 9.5, 1e-9);
}

TEST(CamIn, NextCycleActivationPositionsTheSlaveAndWaitsForThePeriod) {
  CoupleFixture k(2);
  k.table(0, {0, 10}, MC_CamLineType_Polynom1, {1.0, 50.0}, 50.0);  // y = x + 50, starting at 50
  const int slot = k.post_cmd(1, CoupleFixture::CamIn(0, 0, MC_Camactivation_NextCycle));
  k.step();
  EXPECT_TRUE(k.cmd(1, slot).Active);
  // The slave moves to the table's start value at its default velocity.
  double peak = 0.0;
  for (int i = 0; i < 1000 && !k.priv(1).stPlan.done; ++i) {
    k.step();
    peak = std::fmax(peak, k.set_vel(1));
  }
  k.step(5);
  EXPECT_NEAR(k.set_pos(1), 50.0, 1e-6);
  EXPECT_NEAR(peak, 100.0, 1e-6);
  // The master stands: no period boundary, no answer.
  EXPECT_FALSE(k.cmd(1, slot).Done);
  k.drive(0, 7.0);
  while (k.set_pos(0) < 9.95) {
    k.step();
    ASSERT_FALSE(k.cmd(1, slot).Done) << k.set_pos(0);
  }
  k.step(10);
  EXPECT_TRUE(k.cmd(1, slot).Done);
  // The cam takes over where the positioning left the slave.
  const double m = k.set_pos(0);
  EXPECT_NEAR(k.set_pos(1), std::fmod(m, 10.0) + 50.0, 1e-9);
  EXPECT_NEAR(k.set_vel(1), 7.0, 1e-6);
}

TEST(CamIn, ActivationFailures) {
  // Positioning on an axis without limits would end where it began.
  {
    CoupleFixture k(2, AxisLimits::Unconfigured());
    k.table(0, {0, 10}, MC_CamLineType_Polynom1, {1.0, 2.0}, 2.0);
    const int slot = k.post_cmd(1, CoupleFixture::CamIn(0, 0, MC_Camactivation_NextCycle));
    k.step(3);
    EXPECT_EQ(k.cmd(1, slot).ErrorID, MC_ERROR_AXIS_CONFIG_ERROR);
    EXPECT_EQ(k.priv(1).iCurMode, Mode_IDLE);
  }
  // Relative start modes do not position: the same axis engages.
  {
    CoupleFixture k(2, AxisLimits::Unconfigured());
    k.table(0, {0, 10}, MC_CamLineType_Polynom1, {1.0, 2.0}, 2.0);
    const int slot =
        k.post_cmd(1, CoupleFixture::CamIn(0, 0, MC_Camactivation_NextCycle, MC_StartMode_Relative));
    k.step(5);
    EXPECT_TRUE(k.cmd(1, slot).Done);
  }
  // The slave's drive drops out while it is positioned.
  {
    CoupleFixture k(2);
    k.table(0, {0, 10}, MC_CamLineType_Polynom1, {1.0, 2.0}, 2.0);
    const int slot = k.post_cmd(1, CoupleFixture::CamIn(0, 0, MC_Camactivation_NextCycle));
    k.step(20);
    k.pins(1).driveStatus = KernelFixture::kSwitchedOn;
    k.step(5);
    EXPECT_EQ(k.cmd(1, slot).ErrorID, MC_ERROR_AXIS_NO_POWER);
    EXPECT_EQ(k.priv(1).iCurMode, Mode_IDLE);
    EXPECT_EQ(k.priv(1).stCouple.fCalVel, 0.0);
    EXPECT_EQ(k.priv(1).stCouple.iCamActiveSwitchFlag, 0);
  }
}

TEST(CamIn, IntakeRefusals) {
  struct Case {
    const char *what;
    void (*spoil)(MC_CamPoints &t, MoveCamIn_ctrl &c);
    int error;
  } cases[] = {
      {"master scaling 0", [](MC_CamPoints &, MoveCamIn_ctrl &c) { c.MasterScaling = 0.0; },
       MC_ERROR_CAM_SCALING_INCORRECT},
      {"slave scaling below 0", [](MC_CamPoints &, MoveCamIn_ctrl &c) { c.SlaveScaling = -1.0; },
       MC_ERROR_CAM_SCALING_INCORRECT},
      {"table -1", [](MC_CamPoints &, MoveCamIn_ctrl &c) { c.CamTableID = -1; }, MC_ERROR_CAM_TABLEID_ERROR},
      {"table 10", [](MC_CamPoints &, MoveCamIn_ctrl &c) { c.CamTableID = 10; }, MC_ERROR_CAM_TABLEID_ERROR},
      {"one point", [](MC_CamPoints &t, MoveCamIn_ctrl &) { t.PointNum = 1; }, MC_ERROR_CAM_TABLEID_ERROR},
      {"51 points", [](MC_CamPoints &t, MoveCamIn_ctrl &) { t.PointNum = 51; }, MC_ERROR_CAM_TABLEID_ERROR},
      {"equal abscissae", [](MC_CamPoints &t, MoveCamIn_ctrl &) { t.PointX[2] = t.PointX[1]; },
       MC_ERROR_CAM_TABLEID_ERROR},
      {"abscissa no number", [](MC_CamPoints &t, MoveCamIn_ctrl &) { t.PointX[1] = NAN; },
       MC_ERROR_CAM_TABLEID_ERROR},
      {"unknown law", [](MC_CamPoints &t, MoveCamIn_ctrl &) { t.type[1] = 8; }, MC_ERROR_CAM_TABLEID_ERROR},
      {"coefficient no number", [](MC_CamPoints &t, MoveCamIn_ctrl &) { t.Solve[0][9] = INFINITY; },
       MC_ERROR_CAM_TABLEID_ERROR},
      {"sine law without rate",
       [](MC_CamPoints &t, MoveCamIn_ctrl &) { t.type[0] = MC_CamLineType_Modsin, t.Solve[0][0] = 0.0; },
       MC_ERROR_CAM_TABLEID_ERROR},
      {"start value no number", [](MC_CamPoints &t, MoveCamIn_ctrl &) { t.PointY = NAN; },
       MC_ERROR_CAM_TABLEID_ERROR},
      {"activation at a master position",
       [](MC_CamPoints &, MoveCamIn_ctrl &c) { c.ActivationMode = MC_Camactivation_AtMasterAxisPos; },
       MC_ERROR_PARAMETER_NOT_CORRECT},
      {"start mode 4", [](MC_CamPoints &, MoveCamIn_ctrl &c) { c.StartMode = 4; }, MC_ERROR_PARAMETER_NOT_CORRECT},
      {"master is the slave", [](MC_CamPoints &, MoveCamIn_ctrl &c) { c.Master = 1; }, MC_ERROR_MASTER_CONFIG_ERROR},
  };
  for (const Case &c : cases) {
    CoupleFixture k(2);
    MC_CamPoints &t = k.table(0, {0, 1, 2, 3}, MC_CamLineType_Polynom1, {1.0, 0.0});
    Axis_Cmd_t cam = CoupleFixture::CamIn(0, 0);
    c.spoil(t, cam.CmdData.MoveCamIn);
    const int slot = k.post_cmd(1, cam);
    k.step();
    EXPECT_EQ(k.cmd(1, slot).ErrorID, c.error) << c.what;
    EXPECT_EQ(k.priv(1).iCurMode, Mode_IDLE) << c.what;
  }
}

// The cam runs on the copy of its table taken and checked at cam-in: a coefficient that turns into
// no number or a point count of 0 written into the segment while the cam runs does not reach the
// slave, and once the master stops so does the slave.
TEST(CamIn, TableRewrittenWhileTheCamRunsDoesNotReachTheSlave) {
  struct Case {
    const char *what;
    void (*spoil)(MC_CamPoints &t);
  } cases[] = {
      {"coefficient no number", [](MC_CamPoints &t) { t.Solve[0][1] = NAN; }},
      {"no points", [](MC_CamPoints &t) { t.PointNum = 0; }},
      {"abscissae garbage", [](MC_CamPoints &t) { t.PointX[1] = -1e300; }},
  };
  for (const Case &c : cases) {
    CoupleFixture k(2);
    MC_CamPoints &t = k.table(0, {0, 100}, MC_CamLineType_Polynom1, {2.0, 0.0});  // y = 2x
    const int slot = k.post_cmd(1, CoupleFixture::CamIn(0, 0));
    k.drive(0, 5.0);
    k.step(500);
    c.spoil(t);
    for (int i = 0; i < 500; ++i) {
      k.step();
      ASSERT_NEAR(k.set_pos(1), 2.0 * k.set_pos(0), 1e-9) << c.what << " " << i;
      ASSERT_TRUE(std::isfinite(k.pins(1).motorVelCmd)) << c.what;
    }
    k.drive(0, 0.0);
    k.step(100);
    EXPECT_EQ(k.set_vel(1), 0.0) << c.what;
    EXPECT_EQ(k.priv(1).iErrorCode, 0) << c.what;
    EXPECT_EQ(k.priv(1).stMove.iCmdIdx, slot) << c.what;
    EXPECT_EQ(k.status(1).iState[NTP_AxisState], MC_Axis_SynchronizedMotion) << c.what;
  }
}

TEST(CamOut, EndsTheCamAndKeepsTheSlavesVelocity) {
  CoupleFixture k(2);
  k.table(0, {0, 10}, MC_CamLineType_Polynom1, {1.0, 0.0});
  const int cam = k.post_cmd(1, CoupleFixture::CamIn(0, 0));
  k.drive(0, 3.0);
  k.step(100);
  ASSERT_NEAR(k.set_vel(1), 3.0, 1e-6);
  const int gear_out = k.post_cmd(1, AxisCmd_GearOut);
  k.step();
  EXPECT_EQ(k.cmd(1, gear_out).ErrorID, MC_ERROR_AXIS_IS_CAMIN);
  const int out = k.post_cmd(1, AxisCmd_CamOut);
  k.step();
  EXPECT_TRUE(k.cmd(1, out).Done);
  EXPECT_EQ(k.cmd(1, cam).ErrorID, MC_ERROR_COMMANDABORT);
  EXPECT_EQ(k.priv(1).iCurMode, Mode_CoupleVel);
  k.step(20);
  EXPECT_NEAR(k.set_vel(1), 3.0, 1e-6);
}

TEST(CamOut, WhilePositioningBringsTheSlaveToRest) {
  CoupleFixture k(2);
  k.table(0, {0, 10}, MC_CamLineType_Polynom1, {1.0, 50.0}, 50.0);
  const int cam = k.post_cmd(1, CoupleFixture::CamIn(0, 0, MC_Camactivation_NextCycle));
  k.step(100);
  ASSERT_GT(k.set_vel(1), 10.0);
  const int out = k.post_cmd(1, AxisCmd_CamOut);
  k.step();
  EXPECT_TRUE(k.cmd(1, out).Done);
  EXPECT_EQ(k.cmd(1, cam).ErrorID, MC_ERROR_COMMANDABORT);
  EXPECT_EQ(k.status(1).iState[NTP_AxisState], MC_Axis_ContinousMotion);
  k.step(500);
  EXPECT_EQ(k.set_vel(1), 0.0);
  EXPECT_LT(k.set_pos(1), 49.0);
  EXPECT_EQ(k.priv(1).iCurMode, Mode_IDLE);
  EXPECT_EQ(k.status(1).iState[NTP_AxisState], MC_Axis_StandStill);
}

TEST(CamIn, MasterErrorReachesTheCammedSlave) {
  CoupleFixture k(2);
  k.table(0, {0, 10}, MC_CamLineType_Polynom1, {1.0, 0.0});
  k.post_cmd(1, CoupleFixture::CamIn(0, 0));
  k.post(0, AxisCmd_Endless_Plus, 0.0, MC_Aborting, 2.0);
  k.step(50);
  k.pins(0).driveStatus = KernelFixture::kSwitchedOn;
  k.step(5);
  EXPECT_EQ(k.priv(1).iErrorCode, MC_ERROR_GROUP_AXIS_IN_ERRORSTOP);
  EXPECT_EQ(k.priv(0).stCouple.SlavesID[0], 1);
}

}  // namespace
