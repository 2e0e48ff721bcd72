// Z drive power and brake, homing and jog, scan by scan with the drive's status word and the motion
// instances' outputs played by the test.
#include <gtest/gtest.h>

#include "plc/program/zaxis/tests/z_fixture.h"

namespace {

constexpr DINT kOperationEnabled = 0x27;  // ready, switched on, operation enabled
constexpr DINT kFault = 0x08;

using PowerBlock = ZBlock<FB_ZAXISPOWERCONTROL, FB_ZAXISPOWERCONTROL_init__, FB_ZAXISPOWERCONTROL_body__>;

struct Power : PowerBlock {
  MC_POWER& power = G(G_ZPOWER);
  bool brake_released() { return G(G_BOZAXISHOLDBRAKE) != 0; }
  // Power requested and the drive enabled at once: the scans until the brake is released.
  int scans_to_release() {
    G(G_ZPOWERENABLE) = 1;
    axis().NCTOPLC.DRIVESTATE = kOperationEnabled;
    for (int i = 1; i <= 2000; ++i) {
      scan();
      if (brake_released()) return i;
    }
    return -1;
  }
};

TEST_F(Power, BrakeIsReleased800msAfterTheDriveIsEnabledAndAppliedAtOnceOnPowerOff) {
  G(G_BVKT2000ZAXISBRAKE) = 0xFFFFFF00u;
  const int scans = scans_to_release();
  EXPECT_EQ(power.ENABLE.value, 1);
  // Scan 1 sees the edge, scan 2 the status bits, then the 800 ms delay.
  EXPECT_GE(scans, 800);
  EXPECT_LE(scans, 803);
  EXPECT_EQ(G(G_BVKT2000ZAXISBRAKE), 0x01u) << "bit 0 carries the brake, bits 8 to 31 are cleared";

  G(G_ZPOWERENABLE) = 0;
  scan();
  EXPECT_FALSE(brake_released()) << "applied in the scan of the power-off";
  EXPECT_EQ(G(G_BVKT2000ZAXISBRAKE), 0u);
  scan(780);
  EXPECT_EQ(power.ENABLE.value, 1) << "the drive holds the axis while the brake closes";
  scan(40);
  EXPECT_EQ(power.ENABLE.value, 0);
}

TEST_F(Power, PowerRequestWithADriveFaultEndsIn999InThatScan) {
  axis().NCTOPLC.DRIVESTATE = kFault;
  G(G_BOZAXISHOLDBRAKE) = 1;
  G(G_ZPOWERENABLE) = 1;
  scan();
  EXPECT_EQ(block.NPOWERID.value, 999);
  EXPECT_EQ(power.ENABLE.value, 0);
  EXPECT_FALSE(brake_released());
  // The fault gone, 999 holds until the next power edge.
  axis().NCTOPLC.DRIVESTATE = kOperationEnabled;
  scan(1000);
  EXPECT_EQ(block.NPOWERID.value, 999);
  EXPECT_FALSE(brake_released());
  G(G_ZPOWERENABLE) = 0;
  scan();
  EXPECT_GT(scans_to_release(), 0) << "power off and on releases the brake again";
}

TEST_F(Power, ErrorOfThePowerInstanceRemovesPowerWhileFollowing) {
  EXPECT_GT(scans_to_release(), 0);
  axis_state(zaxis_state::kFollowing);
  power.ERROR.value = 1;
  scan();
  EXPECT_EQ(block.NPOWERID.value, 999);
  EXPECT_EQ(power.ENABLE.value, 0);
  EXPECT_FALSE(brake_released());
}

// The brake delay starts again on every power edge: a power-off during the delay and a power-on
// later wait the full 800 ms again, so the drive always builds holding torque first.
TEST_F(Power, ASecondPowerOnWaitsTheFullBrakeDelay) {
  G(G_ZPOWERENABLE) = 1;
  axis().NCTOPLC.DRIVESTATE = kOperationEnabled;
  scan(500);
  ASSERT_EQ(block.NPOWERID.value, 150);
  G(G_ZPOWERENABLE) = 0;
  scan(3000);
  ASSERT_FALSE(brake_released());
  const int scans = scans_to_release();
  EXPECT_GE(scans, 800);
  EXPECT_LE(scans, 803);
}

// A drive that leaves operation enabled without its fault bit while power is requested: the brake
// is applied in that scan, and released again only 800 ms after the drive is back.
struct DroppedStatus : Power, ::testing::WithParamInterface<DINT> {};
TEST_P(DroppedStatus, AppliesTheBrakeAtOnce) {
  ASSERT_GT(scans_to_release(), 0);
  axis().NCTOPLC.DRIVESTATE = GetParam();
  axis_state(1);
  scan();
  EXPECT_FALSE(brake_released());
  EXPECT_EQ(G(G_BVKT2000ZAXISBRAKE) & 1u, 0u);
  scan(5000);
  EXPECT_FALSE(brake_released()) << "not while the drive stays out of operation enabled";
  EXPECT_EQ(power.ENABLE.value, 1) << "power stays requested";
  axis().NCTOPLC.DRIVESTATE = kOperationEnabled;
  scan(790);
  EXPECT_FALSE(brake_released());
  scan(20);
  EXPECT_TRUE(brake_released());
}
INSTANTIATE_TEST_SUITE_P(StatusWords, DroppedStatus,
                         ::testing::Values(0x21, 0x23, 0x00, 0x33, 0x07 & ~0x04));

TEST_F(Power, SimulatedZKeepsTheBrakeApplied) {
  G(G_BISZAXISIMULATECONFIG) = 1;
  EXPECT_EQ(scans_to_release(), -1);
  EXPECT_EQ(power.ENABLE.value, 1);
}

TEST_F(Power, LimitsBlockTheirDirectionExceptWhileHomingOntoASwitch) {
  G(G_BZAXISPOSLIMIT) = 1;
  G(G_BZAIXSUPTABLESOFTLIMITALARM) = 1;
  scan();
  EXPECT_EQ(power.ENABLEPOSITION.value, 0);
  EXPECT_EQ(power.ENABLENEGATIVE.value, 0);
  axis_state(zaxis_state::kHoming);
  G(G_NZAXISHOMESIGNAL) = 1;
  scan();
  EXPECT_EQ(power.ENABLEPOSITION.value, 1);
  EXPECT_EQ(power.ENABLENEGATIVE.value, 1);
  EXPECT_EQ(G(G_ZOVERRIDE).ENABLE.value, 1);
  EXPECT_EQ(G(G_ZOVERRIDE).VELFACTOR.value, 1.0);
}

// A long move with a following error above the standstill limit: moving either way is no standstill.
struct StandstillCase {
  double velocity;
  bool alarm;
};
class Standstill : public Power, public ::testing::WithParamInterface<StandstillCase> {};
TEST_P(Standstill, AlarmOnlyAfter5sOfErrorWithoutMotion) {
  axis().NCTOPLC.ACTPOS = 10.0;
  axis().NCTOPLC.SETPOS = 10.5;
  SETL(G_FZAXISMAXPOSERROR, 1.0);
  SETL(G_FZVELOCITYFB, GetParam().velocity);
  scan(4990);
  EXPECT_EQ(G(G_BZAXISSTOPPOSERRORALARM), 0);
  scan(20);
  EXPECT_EQ(G(G_BZAXISSTOPPOSERRORALARM), GetParam().alarm);
  EXPECT_EQ(GL(G_FZAXISPOSERROR), 0.5);
  EXPECT_EQ(G(G_BZAXISPOSERRORALARM), 0);
}
INSTANTIATE_TEST_SUITE_P(Velocities, Standstill,
                         ::testing::Values(StandstillCase{0.0, true}, StandstillCase{0.005, true},
                                           StandstillCase{50.0, false}, StandstillCase{-50.0, false}));

using HomeBlock = ZBlock<FB_ZAXISHOMECONTROL, FB_ZAXISHOMECONTROL_init__, FB_ZAXISHOMECONTROL_body__>;
struct Homing : HomeBlock {
  MC_HOME2& home = G(G_ZHOME);
  void request() {
    block.BHOMEENABLE.value = 1;
    scan();
  }
};

struct OffsetCase {
  INT signal;
  double offset, distance;
};
class HomeOffset : public Homing, public ::testing::WithParamInterface<OffsetCase> {};
TEST_P(HomeOffset, DefaultHomingSignsTheOffsetByTheHomeSignal) {
  G(G_NHOMINGMODE) = 0;
  G(G_NZAXISHOMESIGNAL) = GetParam().signal;
  SETL(G_DHOMEOFFSET, GetParam().offset);
  SETL(G_DHOMEPOSITION, 7.0);
  request();
  scan();
  EXPECT_EQ(home.HOMINGMODE.value, 0);
  EXPECT_EQ(home.DISTANCE.value, GetParam().distance);
  EXPECT_EQ(home.POSITION.value, 7.0);
  EXPECT_EQ(home.EXECUTE.value, 1);
}
INSTANTIATE_TEST_SUITE_P(Signals, HomeOffset,
                         ::testing::Values(OffsetCase{0, 3.0, 3.0}, OffsetCase{0, -3.0, -3.0}, OffsetCase{1, 3.0, -3.0},
                                           OffsetCase{1, -3.0, -3.0}, OffsetCase{2, 3.0, 3.0},
                                           OffsetCase{2, -3.0, 3.0}));

TEST_F(Homing, DirectHomingReportsDoneAndTheStateOutput) {
  G(G_NHOMINGMODE) = 2;
  request();
  EXPECT_EQ(G(G_BZHOMEDONE), 0);
  scan();
  EXPECT_EQ(home.HOMINGMODE.value, 4);
  EXPECT_EQ(G(G_NZHOMESTATE), 5);
  EXPECT_EQ(block.BHOMEENABLE.value, 0) << "the HMI's request is cleared";
  home.DONE.value = 1;
  scan();
  EXPECT_EQ(home.EXECUTE.value, 0);
  EXPECT_EQ(G(G_BZHOMEDONE), 1);
  EXPECT_EQ(G(G_NZHOMESTATE), 0);
}

struct LimitCase {
  INT signal;
  bool pos, neg;
  INT alarm;
};
class HomeLimit : public Homing, public ::testing::WithParamInterface<LimitCase> {};
TEST_P(HomeLimit, ASwitchThatIsNotTheReferenceStopsTheHoming) {
  G(G_NHOMINGMODE) = 0;
  G(G_NZAXISHOMESIGNAL) = GetParam().signal;
  request();
  scan();
  G(G_BZAXISPOSLIMIT) = GetParam().pos;
  G(G_BZAXISNEGLIMIT) = GetParam().neg;
  scan();
  EXPECT_EQ(G(G_ALARM).ALARMARRAY[343], GetParam().alarm);
  EXPECT_EQ(block.NHOMESTATE.value, GetParam().alarm ? 20 : 5);
  if (!GetParam().alarm) return;
  scan();
  EXPECT_EQ(home.EXECUTE.value, 0);
  EXPECT_EQ(G(G_ZMOVESTOP).EXECUTE.value, 1);
  G(G_ZMOVESTOP).DONE.value = 1;
  scan();
  EXPECT_EQ(G(G_ZMOVESTOP).EXECUTE.value, 0);
  EXPECT_EQ(block.NHOMESTATE.value, 0);
  EXPECT_EQ(G(G_ALARM).ALARMARRAY[343], GetParam().alarm) << "the slot is left set";
}
INSTANTIATE_TEST_SUITE_P(Switches, HomeLimit,
                         ::testing::Values(LimitCase{2, true, false, 1121}, LimitCase{2, false, true, 0},
                                           LimitCase{1, false, true, 1120}, LimitCase{1, true, false, 0},
                                           LimitCase{0, true, false, 1119}, LimitCase{0, false, true, 1119}));

// A reset ends the homing; it does not report Z homed after a homing it broke off.
TEST_F(Homing, ResetEndsHomingWithoutReportingItDone) {
  G(G_NHOMINGMODE) = 1;
  request();
  scan();
  G(G_BPLCRESETBUFFER) = 1;
  scan();
  EXPECT_EQ(home.EXECUTE.value, 0);
  EXPECT_EQ(G(G_BZHOMEDONE), 0);
  EXPECT_EQ(block.NHOMESTATE.value, 0);
}

// A limit switch that is not the reference wins over done in the same scan: alarm, stop, not homed.
class HomeDoneOnALimit : public Homing, public ::testing::WithParamInterface<LimitCase> {};
TEST_P(HomeDoneOnALimit, TheCheckComesBeforeDone) {
  G(G_NHOMINGMODE) = 0;
  G(G_NZAXISHOMESIGNAL) = GetParam().signal;
  request();
  scan();
  home.DONE.value = 1;
  G(G_BZAXISPOSLIMIT) = GetParam().pos;
  G(G_BZAXISNEGLIMIT) = GetParam().neg;
  scan();
  EXPECT_EQ(G(G_ALARM).ALARMARRAY[343], GetParam().alarm);
  EXPECT_EQ(block.NHOMESTATE.value, 20);
  EXPECT_EQ(G(G_BZHOMEDONE), 0);
}
INSTANTIATE_TEST_SUITE_P(Switches, HomeDoneOnALimit,
                         ::testing::Values(LimitCase{2, true, false, 1121}, LimitCase{1, false, true, 1120},
                                           LimitCase{0, true, false, 1119}, LimitCase{0, false, true, 1119}));

// Mode 0 with a home signal it does not know (neither switch would stop it) is refused: no homing
// command, Z not homed.
TEST_F(Homing, AnUnknownHomeSignalIsRefused) {
  for (INT signal : {3, -1, 100}) {
    G(G_NHOMINGMODE) = 0;
    G(G_NZAXISHOMESIGNAL) = signal;
    request();
    scan(3);
    EXPECT_EQ(home.EXECUTE.value, 0) << signal;
    EXPECT_EQ(block.NHOMESTATE.value, 0) << signal;
    EXPECT_EQ(G(G_BZHOMEDONE), 0) << signal;
    block.BHOMEENABLE.value = 0;
    scan();
  }
}

// Set zero and the datum restore make Z homed only when done.
TEST_F(Homing, ASetZeroOrDatumRestoreThatFailsLeavesZNotHomed) {
  G(G_BZHOMEDONE) = 0;
  G(G_BSETZZEROPOS) = 1;
  scan();
  home.ERROR.value = 1;
  scan();
  EXPECT_EQ(G(G_BSETZZEROPOS), 0);
  EXPECT_EQ(G(G_BZHOMEDONE), 0);
  G(G_BRECOVERZDATUMMARK) = 1;
  scan(2);
  EXPECT_EQ(block.NRECOVERZDATUMMARKSTATE.value, 1) << "waits while the instance shows the set zero's error";
  home.ERROR.value = 0;  // gone once EXECUTE was low for a call
  scan();
  ASSERT_EQ(home.EXECUTE.value, 1);
  home.ERROR.value = 1;  // the restore's own failure
  scan();
  EXPECT_EQ(block.NRECOVERZDATUMMARKSTATE.value, 0);
  EXPECT_EQ(G(G_BZHOMEDONE), 0);
  home.ERROR.value = 0;
  G(G_BSETZZEROPOS) = 1;
  scan();
  home.DONE.value = 1;
  scan();
  EXPECT_EQ(G(G_BZHOMEDONE), 1);
}

using JogBlock = ZBlock<FB_ZAXISJOGCONTROL, FB_ZAXISJOGCONTROL_init__, FB_ZAXISJOGCONTROL_body__>;
struct Jog : JogBlock {
  MC_JOG& jog = G(G_ZMOVEJOG);
};

TEST_F(Jog, FollowsTheHeldButtonAndEndsFollowingFirst) {
  block.BJOGFORWARDENABLE.value = 1;
  block.BJOGFAST.value = 1;
  scan(2);
  EXPECT_EQ(jog.JOGFORWARD.value, 1);
  EXPECT_EQ(jog.MODE.value, 1);
  block.BJOGFORWARDENABLE.value = 0;
  scan();
  EXPECT_EQ(jog.JOGFORWARD.value, 0);

  axis_state(zaxis_state::kFollowing);
  block.BJOGBACKWARDENABLE.value = 1;
  scan(3);
  EXPECT_EQ(G(G_BZFOLLOWCLOSE), 1);
  EXPECT_EQ(jog.JOGBACKWARDS.value, 0) << "no jog while the following ends";
  G(G_BZFOLLOWOUTDONE) = 1;
  axis_state(zaxis_state::kStandStill);
  scan(2);
  EXPECT_EQ(jog.JOGBACKWARDS.value, 1);
}

// The jog's wait for the follow-out ends when Z falls into an error stop or is disabled: no
// follow-out answer will come, and the buttons count again.
TEST_F(Jog, TheWaitForTheFollowOutEndsWhenZIsLost) {
  axis_state(zaxis_state::kFollowing);
  block.BJOGFORWARDENABLE.value = 1;
  scan(3);
  ASSERT_EQ(block.NJOGSTATE.value, 5);
  scan(100);
  ASSERT_EQ(block.NJOGSTATE.value, 5);
  axis_state(zaxis_state::kErrorStop);
  scan();
  EXPECT_EQ(block.NJOGSTATE.value, 0);
}

TEST_F(Jog, PressesAreIgnoredWhileALiftRuns) {
  G(G_NTESTLIFTSTATE) = 14;
  block.BJOGFORWARDENABLE.value = 1;
  scan(3);
  EXPECT_EQ(jog.JOGFORWARD.value, 0);
  EXPECT_EQ(block.BJOGFORWARDENABLE.value, 0);
}

}  // namespace
