// Gantry coupling: slaves follow their master's motor command count for count (mirrored where
// configured), are powered with it, answer nothing of their own, and raise the master's error when
// a drive fails or the two sides part too far.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "nc/NC_Ring.h"
#include "nc/tests/nc_kernel_fixture.h"

namespace {

constexpr double kScale = 1.0 / 1024.0;  // axis units per drive count, exact in binary

// Axes on drives that answer the control word as CiA 402 drives do and, in operation, take their
// position command (plus a stand-off the test may set) as their feedback; a raised fault holds
// until its cause is gone and a rising fault-reset bit comes.
class GantryFixture : public KernelFixture {
 public:
  explicit GantryFixture(int n) : KernelFixture(n) {
    for (int a = 0; a < n; ++a) {
      MC_Axis_para &p = para(a);
      p.bData[EncoderDir] = 1;
      p.dData[AxisOutPutScale] = kScale;
      p.dData[VelocityScaleFactor] = 1.0;
    }
  }

  // Master m drives the slaves listed, each with the direction and limit given.
  void gantry(int m, std::initializer_list<int> slaves, bool same = true, double max_diff = 1000.0) {
    para(m).dData[AxisType] = AxisType_GantryMaster;
    GantryPara &g = para(m).stGantry;
    g.iSlaveNum = 0;
    for (int s : slaves) {
      g.iSlaveId[g.iSlaveNum++] = s;
      para(s).dData[AxisType] = AxisType_GantrySlave;
      para(s).stGantry.bDir = same;
      para(s).stGantry.dMaxDiff = max_diff;
    }
  }

  void enable(int a, bool on = true) {
    ManagePower_ctrl &pw = hal().Axis[a].Special[SpecialCmd_Power].Power;
    pw.Enable = on;
    pw.EnablePositive = pw.EnableNegative = 1;
  }

  // Axis a moves at v units a second through its additive velocity.
  void drive(int a, double v) {
    ManageVelAdditive_ctrl &add = hal().Axis[a].Special[SpecialCmd_VelAddi].VelAdditive;
    add.Enable = 1;
    add.AdditiveMode = MC_Additive_Vel;
    add.Velocity = v;
  }

  void step(int k = 1) {
    for (int i = 0; i < k; ++i) {
      for (int a = 0; a < g_NC.pri->Axis_num; ++a) Drive(a);
      cycle();
    }
  }

  // Steps until every axis listed is powered (at most 20 cycles).
  bool power_up(std::initializer_list<int> axes) {
    for (int i = 0; i < 20; ++i) {
      bool all = true;
      for (int a : axes) all = all && priv(a).bPower;
      if (all) return true;
      step();
    }
    return false;
  }

  int64_t cmd_count(int a) { return static_cast<int64_t>(pins(a).motorPosCmd); }

  bool fault[8] = {};      // cause of a drive fault
  bool stuck[8] = {};      // the drive never leaves "switch on disabled"
  double standoff[8] = {}; // feedback minus command, in counts, while in operation

 private:
  bool faulted_[8] = {};
  bool last_reset_[8] = {};

  void Drive(int a) {
    AxisPinValues &v = pins(a);
    const bool reset = (v.driveControl & 128u) != 0;
    if (fault[a]) faulted_[a] = true;
    if (faulted_[a] && reset && !last_reset_[a] && !fault[a]) faulted_[a] = false;
    last_reset_[a] = reset;
    uint32_t sw = 0;
    if (faulted_[a]) {
      sw = 0x8;
    } else if (!stuck[a]) {
      switch (v.driveControl & 0xFu) {
        case 0x6: sw = 0x21; break;
        case 0x7: sw = 0x23; break;
        case 0xF: sw = 0x27; break;
        default: break;
      }
    }
    v.driveStatus = sw;
    if (sw & 0x4) v.motorPosFb = v.motorPosCmd + standoff[a];
  }
};

// The 32-bit step of a drive counter between two readings.
int64_t Step32(int64_t now, int64_t before) { return PM_OverFlow(now - before); }

TEST(Gantry, SlaveFollowsTheMastersCountsInItsDirection) {
  struct Case {
    const char *what;
    bool same;
    bool slave_encoder_dir;
    int sign;  // slave drive counts per master drive count
  } cases[] = {
      {"same direction", true, true, 1},
      {"mirrored", false, true, -1},
      // Same direction in the axes' frames; the slave's drive counts the other way round.
      {"drive mounted the other way", true, false, -1},
  };
  for (const Case &c : cases) {
    GantryFixture k(2);
    k.gantry(0, {1}, c.same);
    k.para(1).bData[EncoderDir] = c.slave_encoder_dir;
    k.enable(0);
    ASSERT_TRUE(k.power_up({0, 1})) << c.what;  // the slave is powered with its master
    EXPECT_EQ(k.hal().Axis[1].Special[SpecialCmd_Power].Power.Enable, 0);

    // A master command that advanced by 1000 counts since the last gantry step.
    int64_t m0 = k.cmd_count(0), s0 = k.cmd_count(1);
    k.pins(0).motorPosCmd += 1000.0;
    NC_GantryMaster_Module(0);
    EXPECT_EQ(k.cmd_count(0) - m0, 1000) << c.what;
    EXPECT_EQ(k.cmd_count(1) - s0, c.sign * 1000) << c.what;

    // A move of its own: count for count in every cycle.
    k.drive(0, 37.3);
    for (int i = 0; i < 200; ++i) {
      m0 = k.cmd_count(0);
      s0 = k.cmd_count(1);
      k.step();
      ASSERT_EQ(k.cmd_count(1) - s0, c.sign * (k.cmd_count(0) - m0)) << c.what << " cycle " << i;
    }
    EXPECT_EQ(k.priv(0).iErrorCode, 0) << c.what;
    EXPECT_EQ(k.status(1).iState[NTP_AxisState], MC_Axis_GantrySlave);
  }
}

TEST(Gantry, CountWrapPassesAsTheSmallStep) {
  for (bool same : {true, false}) {
    GantryFixture k(2);
    k.gantry(0, {1}, same);
    k.pins(0).motorPosFb = 2147483647.0 - 200.0;
    k.pins(1).motorPosFb = same ? 2147483647.0 - 100.0 : -2147483648.0 + 100.0;
    k.step();
    k.enable(0);
    ASSERT_TRUE(k.power_up({0, 1}));
    k.drive(0, 200.0 * kScale / 0.001);  // 200 counts a cycle
    int64_t moved = 0;
    for (int i = 0; i < 5; ++i) {
      const int64_t m0 = k.cmd_count(0), s0 = k.cmd_count(1);
      k.step();
      const int64_t dm = Step32(k.cmd_count(0), m0), ds = Step32(k.cmd_count(1), s0);
      EXPECT_EQ(ds, same ? dm : -dm) << i;
      EXPECT_LT(std::llabs(ds), 1000) << i;
      moved += dm;
    }
    EXPECT_GT(moved, 400);
    // Both counters wrapped and stay in the drive's 32-bit range.
    for (int a : {0, 1}) {
      EXPECT_GE(k.pins(a).motorPosCmd, -2147483648.0);
      EXPECT_LE(k.pins(a).motorPosCmd, 2147483647.0);
    }
    EXPECT_LT(k.pins(0).motorPosCmd, 0.0);
    EXPECT_EQ(k.priv(0).iErrorCode, 0);
  }
}

TEST(Gantry, UnpoweredMasterPassesNothingButRecordsItsCount) {
  GantryFixture k(2);
  k.gantry(0, {1});
  k.enable(1);  // the slave powered by its own request
  ASSERT_TRUE(k.power_up({1}));
  ASSERT_FALSE(k.priv(0).bPower);
  const int64_t s0 = k.cmd_count(1);
  k.pins(0).motorPosFb += 500.0;  // the master's side is pushed by hand
  k.step(3);
  EXPECT_EQ(k.cmd_count(0), static_cast<int64_t>(k.pins(0).motorPosFb));  // its command follows its drive
  EXPECT_EQ(k.priv(0).iLastMotorPosCmd, k.cmd_count(0));
  EXPECT_EQ(k.cmd_count(1), s0);
  // Powered, the master starts from the count it recorded: no jump is passed on.
  k.enable(0);
  ASSERT_TRUE(k.power_up({0}));
  k.step(3);
  EXPECT_LE(std::llabs(k.cmd_count(1) - s0), 1);
}

// A master counts as powered only while every slave of its list is: a slave whose drive does not
// come up keeps the master from moving at all, its command following its own feedback.
TEST(Gantry, MasterIsPoweredOnlyWithAllItsSlaves) {
  GantryFixture k(2);
  k.gantry(0, {1}, true, 0.5);
  k.stuck[1] = true;  // the slave's drive never comes up
  k.enable(0);
  k.step(20);
  EXPECT_EQ(k.pins(0).driveControl, 31u);  // the master's own drive is in operation
  EXPECT_FALSE(k.priv(0).bPower);
  EXPECT_FALSE(k.hal().Axis[0].Special[SpecialCmd_Power].Power.Status);
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_Disabled);
  EXPECT_TRUE(k.priv(1).bGantryPowerCmd);  // asked for all the while
  Axis_Buf_t move{};
  move.Type = AxisCmd_Relative;
  move.BufData.MovePTP.pos = 5.0;
  move.BufData.MovePTP.vel = 20.0;
  const int b = nc_ring::post(k.hal().Axis[0].BufQueue, move);
  const double m0 = k.pins(0).motorPosCmd;
  for (int i = 0; i < 50; ++i) {
    k.pins(1).motorPosFb += 3.0;
    k.step();
    ASSERT_EQ(k.pins(1).motorPosCmd, k.pins(1).motorPosFb) << i;
    EXPECT_EQ(k.priv(1).iGantryErrRecord, 0);
    EXPECT_EQ(k.priv(1).fFollowError, 0.0);
  }
  EXPECT_EQ(k.hal().Axis[0].BufQueue.CmdBuf[b].ErrorID, MC_ERROR_AXIS_NO_POWER);
  EXPECT_EQ(k.pins(0).motorPosCmd, m0);
  EXPECT_EQ(k.priv(0).iErrorCode, 0);

  // Once the slave is up the master is powered with it.
  k.stuck[1] = false;
  EXPECT_TRUE(k.power_up({0, 1}));
}

// A slave that leaves operation without a fault (safe torque off, a lost supply, its own quick stop)
// while the gantry moves: the master fails with 34 in the next cycle and stops; it never moves on
// alone. Once the slave is back, the master's reset makes the gantry move again as one.
TEST(Gantry, SlaveDroppingOutWithoutAFaultStopsTheMaster) {
  GantryFixture k(2);
  k.gantry(0, {1}, true, 1.0);
  k.enable(0);
  ASSERT_TRUE(k.power_up({0, 1}));
  k.drive(0, 20.0);
  k.step(100);
  const int64_t m0 = k.cmd_count(0), s0 = k.cmd_count(1);
  k.stuck[1] = true;  // status word 0
  k.step(2000);
  EXPECT_EQ(k.priv(0).iErrorCode, MC_ERROR_GANTRY_SLAVE_DRIVEINERROR);
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_ErrorStop);
  // At most the cycles until the master's power module saw the slave out: 20 units/s, 2 ms.
  EXPECT_LE(std::llabs(k.cmd_count(0) - m0), static_cast<int64_t>(2 * 20.0 * 0.001 / kScale) + 1);
  EXPECT_LE(std::llabs(k.cmd_count(1) - s0), static_cast<int64_t>(2 * 20.0 * 0.001 / kScale) + 1);

  k.drive(0, 0.0);
  k.stuck[1] = false;
  k.step(10);
  Axis_Cmd_t reset{};
  reset.Type = AxisCmd_Reset;
  const int slot = nc_ring::post(k.hal().Axis[0].CmdQueue, reset);
  const Axis_Cmd_t &e = k.hal().Axis[0].CmdQueue.CmdBuf[slot];
  for (int i = 0; i < 100 && !e.Done && !e.Error; ++i) k.step();
  EXPECT_TRUE(e.Done) << e.ErrorID;
  ASSERT_TRUE(k.power_up({0, 1}));
  const int64_t m1 = k.cmd_count(0), s1 = k.cmd_count(1);
  k.drive(0, 20.0);
  k.step(100);
  EXPECT_GT(k.cmd_count(0) - m1, 1000);
  EXPECT_EQ(k.cmd_count(0) - m1, k.cmd_count(1) - s1);
  EXPECT_EQ(k.priv(0).iErrorCode, 0);
}

TEST(Gantry, DifferenceOfFollowingErrorsAtTheLimitStopsTheMaster) {
  struct Case {
    bool same;
    double standoff;  // slave feedback minus command, counts
    double max_diff;
    int error;
  } cases[] = {
      {true, 499.0, 500.0 * kScale, 0},
      {true, 500.0, 500.0 * kScale, MC_ERROR_GANTRY_FOLLOWUP_ERROR},  // exactly at the limit
      {true, -500.0, 500.0 * kScale, MC_ERROR_GANTRY_FOLLOWUP_ERROR},
      {false, 500.0, 500.0 * kScale, MC_ERROR_GANTRY_FOLLOWUP_ERROR},
      {false, 499.0, 500.0 * kScale, 0},
      {true, 0.0, 0.0, MC_ERROR_GANTRY_FOLLOWUP_ERROR},  // no limit configured: the gantry does not run
      {true, 0.0, NAN, MC_ERROR_GANTRY_FOLLOWUP_ERROR},
  };
  for (const Case &c : cases) {
    GantryFixture k(2);
    k.gantry(0, {1}, c.same, c.max_diff);
    k.enable(0);
    ASSERT_TRUE(k.power_up({0, 1}));
    k.priv(0).iErrorCode = 0;
    k.standoff[1] = c.standoff;
    k.step(3);
    EXPECT_EQ(k.priv(0).iErrorCode, c.error) << c.standoff << " " << c.max_diff;
    EXPECT_EQ(std::abs(k.priv(1).iGantryErrRecord), std::fabs(c.standoff)) << c.standoff;
    EXPECT_DOUBLE_EQ(k.status(1).dState[NTP_GantryError], k.priv(1).iGantryErrRecord * kScale);
    EXPECT_DOUBLE_EQ(k.priv(1).fFollowError, -c.standoff * kScale);
    if (c.error) {
      EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_ErrorStop);
    }
  }
}

TEST(Gantry, EveryCommandToASlaveIsAnsweredWith36) {
  GantryFixture k(2);
  k.gantry(0, {1});
  k.enable(0);
  ASSERT_TRUE(k.power_up({0, 1}));
  MC_Axis_data_t &ax = k.hal().Axis[1];
  int imm[3], buf[2];
  const int types[3] = {AxisCmd_Reset, AxisCmd_Stop, AxisCmd_GearIn};
  for (int i = 0; i < 3; ++i) {
    Axis_Cmd_t e{};
    e.Type = types[i];
    imm[i] = nc_ring::post(ax.CmdQueue, e);
  }
  for (int i = 0; i < 2; ++i) {
    Axis_Buf_t e{};
    e.Type = AxisCmd_Absolute;
    e.BufData.MovePTP.pos = 10.0;
    e.BufData.MovePTP.vel = 5.0;
    buf[i] = nc_ring::post(ax.BufQueue, e);
  }
  Superimposed_ctrl sup{};
  sup.Type = AxisCmd_MoveSuperimposed;
  const int s = nc_ring::post(ax.SuperQueue, sup);
  k.step(5);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(ax.CmdQueue.CmdBuf[imm[i]].Error) << types[i];
    EXPECT_EQ(ax.CmdQueue.CmdBuf[imm[i]].ErrorID, MC_ERROR_AXIS_TYPE_IS_GANTRYSLAVE) << types[i];
  }
  for (int b : buf) EXPECT_EQ(ax.BufQueue.CmdBuf[b].ErrorID, MC_ERROR_AXIS_TYPE_IS_GANTRYSLAVE);
  EXPECT_EQ(ax.SuperQueue.CmdBuf[s].ErrorID, MC_ERROR_AXIS_TYPE_IS_GANTRYSLAVE);
  EXPECT_EQ(k.priv(0).iErrorCode, 0);
}

TEST(Gantry, SlaveDriveFaultStopsTheMasterAndIsResetWithIt) {
  for (bool lasting : {false, true}) {
    GantryFixture k(2);
    k.gantry(0, {1});
    k.enable(0);
    ASSERT_TRUE(k.power_up({0, 1}));
    k.fault[1] = true;
    k.step(2);
    EXPECT_EQ(k.priv(0).iErrorCode, MC_ERROR_GANTRY_SLAVE_DRIVEINERROR);
    EXPECT_FALSE(k.priv(1).bGantryPowerCmd);
    EXPECT_FALSE(k.priv(1).bPower);
    EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_ErrorStop);
    EXPECT_EQ(k.pins(1).motorPosCmd, k.pins(1).motorPosFb);

    // The master's reset resets the slave's drive with its own, once its cause is gone.
    k.fault[1] = lasting;
    Axis_Cmd_t reset{};
    reset.Type = AxisCmd_Reset;
    const int slot = nc_ring::post(k.hal().Axis[0].CmdQueue, reset);
    const Axis_Cmd_t &e = k.hal().Axis[0].CmdQueue.CmdBuf[slot];
    for (int i = 0; i < 100 && !e.Done && !e.Error; ++i) k.step();
    if (lasting) {
      EXPECT_TRUE(e.Error);
      EXPECT_EQ(e.ErrorID, MC_ERROR_GANTRY_SLAVE_DRIVEINERROR);
      EXPECT_EQ(k.priv(0).iErrorCode, MC_ERROR_GANTRY_SLAVE_DRIVEINERROR);
      continue;
    }
    EXPECT_TRUE(e.Done) << e.ErrorID;
    k.step();
    EXPECT_EQ(k.priv(0).iErrorCode, 0);
    EXPECT_TRUE(k.power_up({0, 1}));
    EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_StandStill);
  }
}

TEST(Gantry, SlaveFeedbackThatIsNoNumberIsADriveFault) {
  GantryFixture k(2);
  k.gantry(0, {1});
  k.enable(0);
  ASSERT_TRUE(k.power_up({0, 1}));
  const double before = k.pins(1).motorPosCmd;
  k.standoff[1] = NAN;
  k.step(3);
  EXPECT_EQ(k.priv(0).iErrorCode, MC_ERROR_GANTRY_SLAVE_DRIVEINERROR);
  EXPECT_FALSE(k.priv(1).bGantryPowerCmd);
  EXPECT_TRUE(std::isfinite(k.pins(1).motorPosCmd));
  EXPECT_EQ(k.pins(1).motorPosCmd, before);  // the last good reading stands in
}

// A slave listed by two masters follows the first (by axis number) only: the later list is
// refused with 46 like any other bad entry, and the slave never takes both masters' counts.
TEST(Gantry, SlaveListedByTwoMastersFollowsOneOfThem) {
  GantryFixture k(3);
  k.gantry(0, {2});
  k.gantry(1, {2});
  k.enable(0);
  k.enable(1);
  ASSERT_TRUE(k.power_up({0, 1, 2}));
  EXPECT_EQ(k.priv(0).iErrorCode, 0);
  EXPECT_EQ(k.priv(1).iErrorCode, MC_ERROR_AXIS_CONFIG_ERROR);
  k.drive(0, 10.0);
  k.drive(1, 7.0);
  const int64_t m0 = k.cmd_count(0), m1 = k.cmd_count(1), s0 = k.cmd_count(2);
  k.step(20);
  ASSERT_GT(k.cmd_count(0) - m0, 0);
  ASSERT_GT(k.cmd_count(1) - m1, 0);
  EXPECT_EQ(k.cmd_count(2) - s0, k.cmd_count(0) - m0);
  EXPECT_EQ(k.priv(0).iErrorCode, 0);
}

// The master's list rewritten under a running gantry so that no master lists the slave any more: the
// slave loses its power request, and its master is refused (46) for as long as that lasts, its reset
// included; listed again, the pair runs after the master's reset. An axis that is no slave any more keeps
// no power request either.
TEST(Gantry, SlaveThatNoMasterListsAnyMoreIsUnpoweredAndItsMasterRefused) {
  GantryFixture k(2);
  k.gantry(0, {1});
  k.enable(0);
  ASSERT_TRUE(k.power_up({0, 1}));
  auto reset_master = [&] {
    Axis_Cmd_t reset{};
    reset.Type = AxisCmd_Reset;
    const int slot = nc_ring::post(k.hal().Axis[0].CmdQueue, reset);
    const Axis_Cmd_t &e = k.hal().Axis[0].CmdQueue.CmdBuf[slot];
    for (int i = 0; i < 100 && !e.Done && !e.Error; ++i) k.step();
    k.step(2);
  };
  k.para(0).stGantry.iSlaveNum = 0;
  k.step(3);
  EXPECT_FALSE(k.priv(1).bGantryPowerCmd);
  EXPECT_FALSE(k.priv(1).bPower);
  EXPECT_EQ(k.priv(0).iErrorCode, MC_ERROR_AXIS_CONFIG_ERROR);
  reset_master();
  EXPECT_EQ(k.priv(0).iErrorCode, MC_ERROR_AXIS_CONFIG_ERROR);
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_ErrorStop);
  k.enable(0, false);
  k.step(3);
  EXPECT_FALSE(k.priv(0).bPower);
  EXPECT_FALSE(k.priv(1).bPower);

  k.para(0).stGantry.iSlaveNum = 1;
  k.enable(0);
  reset_master();
  EXPECT_EQ(k.priv(0).iErrorCode, 0);
  EXPECT_TRUE(k.power_up({0, 1}));

  k.para(1).dData[AxisType] = AxisType_ContinuousAxis;
  k.step(3);
  EXPECT_FALSE(k.priv(1).bGantryPowerCmd);
  EXPECT_FALSE(k.priv(1).bPower);
}

TEST(Gantry, SlaveListIsReadWithinItsBounds) {
  // Slave 1 is a proper one; each list also holds something else: the master gets 46 and
  // the proper slave still follows.
  struct Case {
    const char *what;
    int num;
    int ids[5];
    int type2;  // AxisType of axis 2
  } cases[] = {
      {"more than five", 7, {1, 2, 3, 4, 5}, AxisType_GantrySlave},
      {"itself", 2, {1, 0}, AxisType_GantrySlave},
      {"no configured axis", 2, {1, 50}, AxisType_GantrySlave},
      {"the spare slot", 2, {100, 1}, AxisType_GantrySlave},
      {"negative index", 2, {-3, 1}, AxisType_GantrySlave},
      {"not a gantry slave", 2, {1, 2}, AxisType_ContinuousAxis},
      {"listed twice", 3, {1, 2, 1}, AxisType_GantrySlave},
  };
  for (const Case &c : cases) {
    GantryFixture k(6);
    k.gantry(0, {1, 2, 3, 4, 5});
    k.para(2).dData[AxisType] = c.type2;
    GantryPara &g = k.para(0).stGantry;
    g.iSlaveNum = c.num;
    for (int i = 0; i < 5; ++i) g.iSlaveId[i] = c.ids[i];
    k.enable(0);
    ASSERT_TRUE(k.power_up({0, 1})) << c.what;
    EXPECT_EQ(k.priv(0).iErrorCode, MC_ERROR_AXIS_CONFIG_ERROR) << c.what;
    k.drive(0, 10.0);
    const int64_t m0 = k.cmd_count(0), s0 = k.cmd_count(1);
    k.step(20);
    EXPECT_GT(k.cmd_count(0) - m0, 0) << c.what;
    EXPECT_EQ(k.cmd_count(1) - s0, k.cmd_count(0) - m0) << c.what;
  }
  // No slaves at all (and a count below 0) pass nothing.
  GantryFixture k(2);
  k.gantry(0, {1});
  k.para(0).stGantry.iSlaveNum = -1;
  k.enable(0);
  k.step(5);
  EXPECT_EQ(k.priv(0).iErrorCode, MC_ERROR_AXIS_CONFIG_ERROR);
  EXPECT_FALSE(k.priv(1).bGantryPowerCmd);
}

}  // namespace
