// Coupling errors: the group error a coupled partner hears of, the exchange between a slave and
// its masters, the chain reset through a master, and every way out of a coupling giving up its
// velocity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "nc/tests/nc_couple_fixture.h"

namespace {

TEST(CoupleError, TranslationToTheGroupError) {
  const int table[][2] = {
      {MC_ERROR_AXIS_NO_POWER, MC_ERROR_GROUP_AXIS_NO_POWER},
      {MC_ERROR_GROUP_AXIS_NO_POWER, MC_ERROR_GROUP_AXIS_NO_POWER},
      {MC_ERROR_POSITIVE_NO_ENABLE, MC_ERROR_GROUP_POSITIVE_NO_ENABLE},
      {MC_ERROR_GROUP_POSITIVE_NO_ENABLE, MC_ERROR_GROUP_POSITIVE_NO_ENABLE},
      {MC_ERROR_NEGATIVE_NO_ENABLE, MC_ERROR_GROUP_NEGATIVE_NO_ENABLE},
      {MC_ERROR_GROUP_NEGATIVE_NO_ENABLE, MC_ERROR_GROUP_NEGATIVE_NO_ENABLE},
      {MC_ERROR_SOFTLIMIT_MAXIMUM, MC_ERROR_GROUP_SOFTLIMIT_MAXIMUM},
      {MC_ERROR_GROUP_SOFTLIMIT_MAXIMUM, MC_ERROR_GROUP_SOFTLIMIT_MAXIMUM},
      {MC_ERROR_SOFTLIMIT_MINIMUM, MC_ERROR_GROUP_SOFTLIMIT_MINIMUM},
      {MC_ERROR_GROUP_SOFTLIMIT_MINIMUM, MC_ERROR_GROUP_SOFTLIMIT_MINIMUM},
      {0, MC_ERROR_GROUP_AXIS_IN_ERRORSTOP},
      {MC_ERROR_OPERA_IN_ERROR, MC_ERROR_GROUP_AXIS_IN_ERRORSTOP},
      {MC_ERROR_FOLLOW_ERROR_TOO_LARGE, MC_ERROR_GROUP_AXIS_IN_ERRORSTOP},
      {-1, MC_ERROR_GROUP_AXIS_IN_ERRORSTOP},
  };
  for (const auto &row : table) EXPECT_EQ(NC_GearErrorTransform(row[0]), row[1]) << row[0];
}

// Master 0 jogs forward; slaves 1.. geared to it 1:1.
struct Group : CoupleFixture {
  explicit Group(int slaves) : CoupleFixture(slaves + 1) {
    for (int s = 1; s <= slaves; ++s) gear[s] = post_cmd(s, GearIn(0, 1.0, 1));
    step(3);
    for (int s = 1; s <= slaves; ++s) EXPECT_TRUE(cmd(s, gear[s]).Done) << s;
    post(0, AxisCmd_Endless_Plus, 0.0, MC_Aborting, 10.0);
    step(20);
  }
  int gear[NC_AXIS_SLOT_NUM] = {};
};

TEST(CoupleError, SlaveErrorStopsItsMasterAndTheGroup) {
  Group k(1);
  NC_private_axis_t &s = k.priv(1);
  // The slave runs into its software limit.
  s.iHomeFlag = 1;
  k.para(1).bData[EnableLimitPos] = 1;
  k.para(1).dData[SWLimitPos] = k.set_pos(1) + 0.05;
  k.step(300);
  EXPECT_EQ(s.stCouple.AxisError, MC_ERROR_SOFTLIMIT_MAXIMUM);
  EXPECT_EQ(s.iErrorCode, MC_ERROR_SOFTLIMIT_MAXIMUM);
  EXPECT_EQ(k.priv(0).stCouple.AxisError, MC_ERROR_GROUP_SOFTLIMIT_MAXIMUM);
  EXPECT_EQ(k.priv(0).iErrorCode, MC_ERROR_GROUP_SOFTLIMIT_MAXIMUM);
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_ErrorStop);
  EXPECT_EQ(k.status(1).iState[NTP_AxisState], MC_Axis_SynchronizedMotion);
  EXPECT_EQ(k.priv(0).stCouple.idx, 1);
  EXPECT_EQ(k.priv(0).stCouple.SlavesID[0], 1);
  // The master braked and the slave with it.
  EXPECT_EQ(k.set_vel(0), 0.0);
  EXPECT_EQ(k.set_vel(1), 0.0);
}

TEST(CoupleError, MasterErrorReachesItsSlave) {
  // The master's drive drops out while it moves: 50, which its slave hears as 111 (the
  // master's coupling error is 0).
  Group k(1);
  k.pins(0).driveStatus = KernelFixture::kSwitchedOn;
  k.step(5);
  EXPECT_EQ(k.priv(0).iErrorCode, MC_ERROR_AXIS_NO_POWER);
  EXPECT_EQ(k.priv(0).stCouple.AxisError, 0);
  EXPECT_EQ(k.priv(1).stCouple.AxisError, MC_ERROR_GROUP_AXIS_IN_ERRORSTOP);
  EXPECT_EQ(k.priv(1).iErrorCode, MC_ERROR_GROUP_AXIS_IN_ERRORSTOP);
  EXPECT_EQ(k.priv(0).stCouple.idx, 1);
}

TEST(CoupleError, SlaveDriveDroppingOutStopsTheMaster) {
  Group k(1);
  k.pins(1).driveStatus = KernelFixture::kSwitchedOn;
  k.step(300);
  EXPECT_EQ(k.priv(1).iErrorCode, MC_ERROR_AXIS_NO_POWER);
  EXPECT_EQ(k.priv(0).iErrorCode, MC_ERROR_GROUP_AXIS_NO_POWER);
  EXPECT_EQ(k.set_vel(0), 0.0);
}

TEST(CoupleError, MultiMasterExchangesWithEveryMaster) {
  // Slave 0 of masters 1 and 2; master 2 fails: the slave and master 1 stop with it.
  CoupleFixture k(3);
  k.post(1, AxisCmd_Endless_Plus, 0.0, MC_Aborting, 10.0);
  k.post(2, AxisCmd_Endless_Plus, 0.0, MC_Aborting, 10.0);
  k.post_cmd(0, CoupleFixture::MultiMaster({{1, 1}, {2, 1}}));
  k.step(20);
  k.pins(2).driveStatus = KernelFixture::kSwitchedOn;
  k.step(300);
  EXPECT_EQ(k.priv(0).iErrorCode, MC_ERROR_GROUP_AXIS_IN_ERRORSTOP);
  EXPECT_EQ(k.priv(1).iErrorCode, MC_ERROR_GROUP_AXIS_IN_ERRORSTOP);
  EXPECT_EQ(k.priv(2).iErrorCode, MC_ERROR_AXIS_NO_POWER);
  EXPECT_EQ(k.set_vel(1), 0.0);
  EXPECT_EQ(k.set_vel(0), 0.0);
  for (int m : {1, 2}) {
    EXPECT_EQ(k.priv(m).stCouple.idx, 1) << m;
    EXPECT_EQ(k.priv(m).stCouple.SlavesID[0], 0) << m;
  }

  // A slave's own error reaches both masters.
  CoupleFixture j(3);
  j.post_cmd(0, CoupleFixture::MultiMaster({{1, 1}, {2, 1}}));
  j.step(3);
  j.priv(0).iErrorCode = MC_ERROR_FOLLOW_ERROR_TOO_LARGE;
  j.step(2);
  EXPECT_EQ(j.priv(1).iErrorCode, MC_ERROR_GROUP_AXIS_IN_ERRORSTOP);
  EXPECT_EQ(j.priv(2).iErrorCode, MC_ERROR_GROUP_AXIS_IN_ERRORSTOP);
}

TEST(CoupleError, ChainResetThroughTheMaster) {
  struct Case {
    const char *what;
    bool second_geared_out;  // slave 2 has left its coupling before the reset
    bool second_faulted;     // slave 2's drive reports a fault that a reset pulse clears
    int falses;              // calls that report the chain not yet reset
  } cases[] = {
      {"both coupled", false, false, 2},
      {"one geared out", true, false, 2},
      {"one faulted drive", false, true, 4},  // waits for the fault reset
  };
  for (const Case &c : cases) {
    Group k(2);
    k.pins(0).driveStatus = KernelFixture::kSwitchedOn;  // the master fails; both slaves hear of it
    k.step(30);
    ASSERT_EQ(k.priv(0).stCouple.idx, 2) << c.what;
    k.pins(0).driveStatus = KernelFixture::kOperationEnabled;
    if (c.second_geared_out) {
      k.post_cmd(2, AxisCmd_GearOut);
      k.step();
      ASSERT_EQ(k.priv(2).iCurMode, Mode_IDLE) << c.what;
    }
    if (c.second_faulted) k.pins(2).driveStatus = 0xF;
    std::vector<bool> answers;
    for (int i = 0; i < 50 && (answers.empty() || !answers.back()); ++i) {
      answers.push_back(NC_CoupleError_Reset(0));
      if (answers.back()) k.priv(0).iErrorCode = 0;  // as the master's reset goes on to do
      k.step();
      // The drive's fault goes away under the reset pulse.
      if (c.second_faulted && k.pins(2).driveControl & 128) k.pins(2).driveStatus = KernelFixture::kOperationEnabled;
    }
    ASSERT_TRUE(answers.back()) << c.what;
    EXPECT_EQ(static_cast<int>(answers.size()) - 1, c.falses) << c.what;
    for (int s : {1, 2}) {
      const NC_private_axis_t &p = k.priv(s);
      EXPECT_EQ(p.iErrorCode, 0) << c.what << " " << s;
      EXPECT_EQ(p.stCouple.AxisError, 0) << c.what << " " << s;
      EXPECT_FALSE(p.stCouple.Reset) << c.what << " " << s;
      EXPECT_EQ(p.stCouple.iCoupleSwitchFlag, 0) << c.what << " " << s;
      EXPECT_NEAR(p.fCurSetPos, p.fCurActPos, 1e-9) << c.what << " " << s;
    }
    EXPECT_EQ(k.priv(0).stCouple.idx, 0) << c.what;
    EXPECT_EQ(k.priv(0).stCouple.SlavesID[0], -1) << c.what;
    EXPECT_EQ(k.priv(0).stCouple.SlavesID[1], -1) << c.what;
  }
}

// A slave that has left its master's chain since it registered (geared out, reset on its own,
// geared in again) holds up no reset of that master, and that reset leaves it alone.
TEST(CoupleError, ChainResetPassesASlaveThatRegisteredAnew) {
  for (int again : {2, 0}) {  // the master slave 1 gears in to after its own reset
    CoupleFixture k(3);
    k.post(0, AxisCmd_Endless_Plus, 0.0, MC_Aborting, 10.0);
    const int gear = k.post_cmd(1, CoupleFixture::GearIn(0, 1.0, 1));
    k.step(20);
    ASSERT_TRUE(k.cmd(1, gear).Done) << again;
    k.pins(0).driveStatus = KernelFixture::kSwitchedOn;  // 0's drive drops out: 0 has 50, 1 hears 111
    k.step(30);
    ASSERT_EQ(k.priv(0).iErrorCode, MC_ERROR_AXIS_NO_POWER) << again;
    ASSERT_EQ(k.priv(1).iErrorCode, MC_ERROR_GROUP_AXIS_IN_ERRORSTOP) << again;
    ASSERT_EQ(k.priv(0).stCouple.idx, 1) << again;
    k.post_cmd(1, AxisCmd_GearOut);
    k.step();
    const int own_reset = k.post_cmd(1, AxisCmd_Reset);
    k.step(10);
    ASSERT_TRUE(k.cmd(1, own_reset).Done) << again;
    k.drive(2, 5.0);
    const int regear = k.post_cmd(1, CoupleFixture::GearIn(again, 1.0, 1));
    k.step(10);
    ASSERT_TRUE(k.cmd(1, regear).Done) << again;

    k.pins(0).driveStatus = KernelFixture::kOperationEnabled;
    k.step(5);
    const int reset = k.post_cmd(0, AxisCmd_Reset);
    double last = k.set_pos(1);
    double largest_step = 0.0;
    for (int i = 0; i < 50; ++i) {
      k.step();
      largest_step = std::max(largest_step, std::fabs(k.set_pos(1) - last));
      last = k.set_pos(1);
    }
    EXPECT_TRUE(k.cmd(0, reset).Done) << again;
    EXPECT_EQ(k.priv(0).iErrorCode, 0) << again;
    EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_StandStill) << again;
    EXPECT_EQ(k.priv(0).stCouple.idx, 0) << again;
    // The slave is still geared where it geared in, without an error, and its set position ran
    // on smoothly through the reset (5 a second at most: 0.005 a cycle).
    EXPECT_EQ(k.status(1).iState[NTP_AxisState], MC_Axis_SynchronizedMotion) << again;
    EXPECT_EQ(k.priv(1).stCouple.Master[0], again) << again;
    EXPECT_EQ(k.priv(1).iErrorCode, 0) << again;
    EXPECT_LE(largest_step, 0.005 + 1e-9) << again;
    // A second reset of the master is taken and answered.
    const int second = k.post_cmd(0, AxisCmd_Reset);
    k.step(10);
    EXPECT_TRUE(k.cmd(0, second).Done) << again;
  }
}

TEST(CoupleError, MasterResetCommandClearsTheGroup) {
  Group k(1);
  k.pins(0).driveStatus = KernelFixture::kSwitchedOn;
  k.step(30);
  k.pins(0).driveStatus = KernelFixture::kOperationEnabled;
  const int reset = k.post_cmd(0, AxisCmd_Reset);
  k.step(20);
  EXPECT_TRUE(k.cmd(0, reset).Done);
  EXPECT_EQ(k.priv(0).iErrorCode, 0);
  EXPECT_EQ(k.priv(1).iErrorCode, 0);
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_StandStill);
  // The slave is still geared and follows the next move of its master.
  EXPECT_EQ(k.status(1).iState[NTP_AxisState], MC_Axis_SynchronizedMotion);
  const double m0 = k.set_pos(0), s0 = k.set_pos(1);
  const int move = k.post(0, AxisCmd_Relative, 1.0);
  k.run_until_answered(0, move);
  EXPECT_TRUE(k.entry(0, move).Done);
  EXPECT_NEAR(k.set_pos(0) - m0, 1.0, 1e-6);
  k.step();
  EXPECT_NEAR(k.set_pos(1) - s0, k.set_pos(0) - m0, 1e-9);
  EXPECT_EQ(k.priv(1).iErrorCode, 0);
}

TEST(CoupleError, EncoderAxisResetClearsItsSlaves) {
  CoupleFixture k(2);
  k.para(0).dData[AxisType] = 1.0;
  k.post_cmd(1, CoupleFixture::GearIn(0, 1.0, 1));
  k.step(3);
  k.priv(1).iErrorCode = MC_ERROR_FOLLOW_ERROR_TOO_LARGE;
  k.step(2);
  ASSERT_EQ(k.priv(0).stCouple.AxisError, MC_ERROR_GROUP_AXIS_IN_ERRORSTOP);
  const int reset = k.post_cmd(0, AxisCmd_Reset);
  k.step(10);
  EXPECT_TRUE(k.cmd(0, reset).Done);
  EXPECT_EQ(k.priv(1).iErrorCode, 0);
  EXPECT_EQ(k.priv(0).stCouple.AxisError, 0);
  EXPECT_EQ(k.priv(0).stCouple.idx, 0);
}

TEST(CoupleError, AxisWithoutChainClearsItsOwnCouplingErrorOnReset) {
  // A slave that heard of its master's error and then left the coupling: its own reset
  // clears the error for good.
  Group k(1);
  k.pins(0).driveStatus = KernelFixture::kSwitchedOn;
  k.step(30);
  k.post_cmd(1, AxisCmd_GearOut);
  k.step();
  ASSERT_EQ(k.status(1).iState[NTP_AxisState], MC_Axis_ErrorStop);
  const int reset = k.post_cmd(1, AxisCmd_Reset);
  k.step(10);
  EXPECT_TRUE(k.cmd(1, reset).Done);
  EXPECT_EQ(k.priv(1).iErrorCode, 0);
  EXPECT_EQ(k.priv(1).stCouple.AxisError, 0);
  EXPECT_EQ(k.status(1).iState[NTP_AxisState], MC_Axis_StandStill);
}

TEST(CoupleError, RegistrationsStayWithinTheListAndAreNotRepeated) {
  // 22 slaves hear of their master's error: 20 places, each slave at most once, nothing
  // written past them.
  Group k(22);
  k.pins(0).driveStatus = KernelFixture::kSwitchedOn;
  k.step(30);
  const NC_Couple_t &m = k.priv(0).stCouple;
  EXPECT_EQ(m.idx, NC_COUPLE_MAX);
  EXPECT_EQ(m.AxisError, 0);
  bool seen[NC_AXIS_SLOT_NUM] = {};
  for (int i = 0; i < NC_COUPLE_MAX; ++i) {
    const int s = m.SlavesID[i];
    ASSERT_TRUE(s >= 1 && s <= 22) << i;
    EXPECT_FALSE(seen[s]) << s;
    seen[s] = true;
  }

  // A slave that fails again after re-gearing, with its master not reset in between, is
  // registered once.
  CoupleFixture j(2);
  j.post_cmd(1, CoupleFixture::GearIn(0, 1.0, 1));
  j.step(3);
  j.priv(1).iErrorCode = MC_ERROR_FOLLOW_ERROR_TOO_LARGE;
  j.step(2);
  j.post_cmd(1, AxisCmd_GearOut);
  j.step();
  j.priv(1).iErrorCode = 0;
  j.priv(1).stCouple.AxisError = 0;
  j.post_cmd(1, CoupleFixture::GearIn(0, 1.0, 1));
  j.step(3);
  j.priv(1).iErrorCode = MC_ERROR_FOLLOW_ERROR_TOO_LARGE;
  j.step(2);
  EXPECT_EQ(j.priv(0).stCouple.idx, 1);
}

TEST(CoupleError, WalksVisitEachAxisOnceAndSkipEntriesThatAreNoAxis) {
  // Registrations that loop back and entries that name no configured axis.
  KernelFixture k(4);
  auto list = [&](int a, std::initializer_list<int> ids) {
    NC_Couple_t &c = k.priv(a).stCouple;
    c.idx = 0;
    for (int id : ids) c.SlavesID[c.idx++] = id;
  };
  list(0, {1, -1, 100, 5000, 7});
  list(1, {0, 2, 1});
  list(2, {1, 0});
  for (int a : {1, 2}) {
    k.priv(a).iErrorCode = 99;
    k.priv(a).fCurActPos = 3.0 * a;
    k.priv(a).stCouple.iCoupleSwitchFlag = 10;  // as after the exchange that registered it
  }
  k.priv(3).iErrorCode = 99;  // not in the chain
  EXPECT_FALSE(NC_CoupleError_Reset(0));
  EXPECT_TRUE(k.priv(1).stCouple.Reset);
  EXPECT_TRUE(k.priv(2).stCouple.Reset);
  EXPECT_FALSE(k.priv(0).stCouple.Reset);
  EXPECT_TRUE(NC_CoupleError_Reset(0));  // neither is coupled: nothing to wait for
  for (int a : {1, 2}) {
    EXPECT_EQ(k.priv(a).iErrorCode, 0) << a;
    EXPECT_EQ(k.priv(a).fCurSetPos, 3.0 * a) << a;
    EXPECT_EQ(k.priv(a).stCouple.idx, 0) << a;
  }
  EXPECT_EQ(k.priv(3).iErrorCode, 99);
  EXPECT_EQ(k.priv(0).stCouple.idx, 0);
  for (int id : k.priv(0).stCouple.SlavesID) EXPECT_EQ(id, -1);
}

TEST(CouplingExit, ResetOfAGearedAxisDropsTheCoupling) {
  // A channel reset puts its axes into the reset, geared or not.
  CoupleFixture k(2);
  k.drive(0, 5.0);
  k.step(5);
  const int gear = k.post_cmd(1, CoupleFixture::GearIn(0, 1.0, 1));
  k.step(10);
  ASSERT_NEAR(k.set_vel(1), 5.0, 1e-12);
  k.priv(1).iResetSwitchFlag = 1;
  k.priv(1).iCurMode = Mode_Reset;
  k.step(10);
  EXPECT_EQ(k.priv(1).iCurMode, Mode_IDLE);
  EXPECT_EQ(k.priv(1).stCouple.fCalVel, 0.0);
  EXPECT_EQ(k.set_vel(1), 0.0);
  EXPECT_EQ(k.cmd(1, gear).ErrorID, MC_ERROR_COMMANDABORT);
  const double pos = k.set_pos(1);
  k.step(10);
  EXPECT_EQ(k.set_pos(1), pos);  // stays where it is
}

}  // namespace
