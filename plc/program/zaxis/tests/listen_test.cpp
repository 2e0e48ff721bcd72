// The Z container: the sensor branch, the reset sequence and the position latch with the executor
// switched off (the test plays the axis and the instances), then the whole container with its
// executor against the NC kernel core run in-process.
#include <gtest/gtest.h>

#include <cmath>

#include "plc/program/zaxis/tests/z_kernel_fixture.h"
#include "plc/program/zaxis/z_hmi_offsets.h"

namespace {

// The executor is off: AXIS_Z and the instances' outputs are what the test writes.
struct Scripted : ListenBlock {
  Scripted() { block.FBZAXISACTMOTION.EN.value = 0; }
};

TEST_F(Scripted, RealTimeCalibrationStaysDisabledOutsideNcCalibration) {
  G(G_BREALTIMECALIBRATE) = 1;
  G(FBZREALTIMECAL).ENABLE.value = 1;
  G(G_NSENSOR) = 0;
  scan();
  EXPECT_EQ(G(FBZREALTIMECAL).ENABLE.value, 0);
  G(G_NSENSOR) = 1;
  G(G_BNCALCONTROLTYPE) = 2;
  scan();
  EXPECT_EQ(G(FBZREALTIMECAL).ENABLE.value, 1) << "follows the setting with the NC calibration";
  G(G_BREALTIMECALIBRATE) = 0;
  scan();
  EXPECT_EQ(G(FBZREALTIMECAL).ENABLE.value, 0);
}

TEST_F(Scripted, PositionLatchTakesThePositionOnceAndClearsTheRequest) {
  axis().NCTOPLC.ACTPOS = 12.5;
  SETL(G_DICURRENTPOSZ, 3.0);
  G(G_FREADZAXISPOSFBDOWN) = 1;
  scan();
  EXPECT_EQ(GL(G_FZAXISPOSFBDOWN), 12.5);
  EXPECT_EQ(G(G_FREADZAXISPOSFBDOWN), 0);
  EXPECT_EQ(block.ZPOSFBTOSAVE.ENABLE.value, 1);
  EXPECT_EQ(block.ZPOSFBTOSAVE.DONE.value, 0);
  EXPECT_EQ(GL(G_FLASTCOORD), 3.0);
}

// An external-head calibration that does not reach its end: the panel's calibration flag (which
// holds touch detection) is cleared once the sequence is back at idle, so the head's contact is
// confirmed again while a program runs.
TEST_F(Scripted, AbortedExternalHeadCalibrationGivesTouchDetectionBack) {
  enum class End { Reset, M119P0, HeadNeverAnswers };
  const struct {
    const char* what;
    End end;
  } cases[] = {{"a one-scan reset after step 30", End::Reset},
               {"M119 P0 after step 30", End::M119P0},
               {"the head never answers step 30", End::HeadNeverAnswers}};
  G(G_NSENSOR) = 2;
  G(G_DTOUCHDELAYTIMECUTTING) = 5;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SETL(G_DCURPLCSTATE, 1.0);
    G(G_BIPRESTERZCRASHALARM) = 0;
    G(G_BIPRESTERCALSTATE) = 0;
    G(G_BTRACALIBRATIONCHECK) = 0;
    scan();
    G(G_BPRESTERCALSTATUS) = 1;  // the panel starts the calibration
    G(G_NPRESTERZAXISCLIBRTASTATE) = 10;
    scan(2);
    G(G_NPRESTERZAXISCLIBRTASTATE) = 20;
    scan(2);
    G(G_NPRESTERZAXISCLIBRTASTATE) = 30;
    G(M).ENABLE[19] = 1;
    scan(2);
    ASSERT_EQ(G(G_BOPRESTERCAL), 1);
    ASSERT_EQ(G(G_BPRESTERCALSTATUS), 1);
    switch (c.end) {
      case End::Reset:
        ONE_SCAN(G_BPLCRESETBUFFER, *this);
        break;
      case End::M119P0:
        G(G_NPRESTERZAXISCLIBRTASTATE) = 0;
        scan();
        break;
      case End::HeadNeverAnswers:
        scan(59990);
        EXPECT_EQ(G(G_NPRESTERZAXISCLIBRTASTATE), 30) << "the head has a minute";
        EXPECT_EQ(G(G_BPRESTERCALSTATUS), 1);
        scan(20);
        EXPECT_EQ(G(G_BTRACALIBRATIONCHECK), 1) << "the calibration alarm";
        EXPECT_EQ(G(M).ENABLE[19], 1) << "M119 not answered as done";
        G(M).ENABLE[19] = 0;
        break;
    }
    EXPECT_EQ(G(G_NPRESTERZAXISCLIBRTASTATE), 0);
    EXPECT_EQ(G(G_BPRESTERCALSTATUS), 0) << "the calibration is over";
    scan();
    EXPECT_EQ(G(G_BOPRESTERREQUEST), 0);
    EXPECT_EQ(G(G_BOPRESTERCAL), 0);

    G(G_BIPRESTERZCRASHALARM) = 1;  // the head touches the sheet while the program runs
    scan(10);
    EXPECT_EQ(G(G_BTOUCHPANEL), 1);
    EXPECT_EQ(G(G_BOPRESTERZCRASHALARM), 1);
  }
}

// The external head's calibration flag holds touch detection only with the external head: with the
// capacitive sensor nothing would ever clear it.
TEST_F(Scripted, ExternalHeadFlagDoesNotHoldTheCapacitiveTouchDetection) {
  G(G_NSENSOR) = 1;
  G(G_BNCALCONTROLTYPE) = 1;
  G(G_BPRESTERCALSTATUS) = 1;
  G(G_BITOUCHPANEL) = 1;
  scan(10);
  EXPECT_EQ(G(G_BTOUCHPANEL), 1);
}

enum class Trigger { NcAxisReset, HardwareReset, ClearAlarm };
struct ResetCase {
  const char* name;
  DINT state;
  INT follow_mode;
  Trigger trigger;
  double plc_state;
  bool close, stop, reset;
};
class ResetSequence : public Scripted, public ::testing::WithParamInterface<ResetCase> {};
TEST_P(ResetSequence, StepsByAxisStateAndFollowMode) {
  const ResetCase& c = GetParam();
  axis_state(c.state);
  G(G_NFOLLOWMODE) = c.follow_mode;
  SETL(G_DCURPLCSTATE, c.plc_state);
  switch (c.trigger) {
    case Trigger::NcAxisReset: G(G_BPLCNCAXISRESETBUFFER) = 1; break;
    case Trigger::HardwareReset: G(G_BPLCHARDWARERESETBUFFER) = 1; break;
    case Trigger::ClearAlarm: G(G_BCLEARALARM) = 1; break;
  }
  scan();
  G(G_BPLCNCAXISRESETBUFFER) = G(G_BPLCHARDWARERESETBUFFER) = G(G_BCLEARALARM) = 0;
  bool close = false, stop = false, reset = false;
  for (int i = 0; i < 30; ++i) {
    close |= G(G_ZFOLLOWOUT).EXECUTE.value != 0;
    stop |= G(G_ZMOVESTOP).EXECUTE.value != 0;
    reset |= G(G_ZRESET).EXECUTE.value != 0;
    // The kernel's part: each command is done one scan after it was given.
    G(G_ZFOLLOWOUT).DONE.value = G(G_ZFOLLOWOUT).EXECUTE.value;
    G(G_ZMOVESTOP).DONE.value = G(G_ZMOVESTOP).EXECUTE.value;
    G(G_ZRESET).DONE.value = G(G_ZRESET).EXECUTE.value;
    if (G(G_ZFOLLOWOUT).DONE.value) axis_state(zaxis_state::kStandStill);
    scan();
  }
  EXPECT_EQ(close, c.close);
  EXPECT_EQ(stop, c.stop);
  EXPECT_EQ(reset, c.reset);
  EXPECT_EQ(block.ZRESTSTATE.value, 0);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, ResetSequence,
    ::testing::Values(ResetCase{"Following", 9, 0, Trigger::NcAxisReset, 0.0, true, true, true},
                      ResetCase{"FollowingFollowMode1", 9, 1, Trigger::NcAxisReset, 0.0, true, true, false},
                      ResetCase{"StandStill", 2, 0, Trigger::HardwareReset, 1.0, false, true, true},
                      ResetCase{"ErrorStop", 3, 0, Trigger::ClearAlarm, 0.0, false, false, true},
                      ResetCase{"Disabled", 1, 0, Trigger::NcAxisReset, 0.0, false, false, true},
                      ResetCase{"ClearWhileRunning", 3, 0, Trigger::ClearAlarm, 1.0, false, false, false},
                      ResetCase{"ClearWithoutError", 2, 0, Trigger::ClearAlarm, 0.0, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The reset sequence's wait for the follow-out ends: a failed follow-out still ends in the axis
// reset (which takes Z out of following itself), a pause or a stop ends the sequence.
TEST_F(Scripted, TheResetSequencesWaitForTheFollowOutEnds) {
  struct Case {
    const char* name;
    void (*end)();
    bool reset;
  };
  const Case cases[] = {
      {"follow-out failed", [] { G(G_ZFOLLOWOUT).ERROR.value = 1; }, true},
      {"pause", [] { G(G_BPLCPAUSEBUFFER) = 1; }, false},
      {"stop", [] { G(G_BPLCSTOPBUFFER) = 1; }, false},
  };
  for (const Case& c : cases) {
    axis_state(zaxis_state::kFollowing);
    G(G_ZFOLLOWOUT).ERROR.value = 0;
    G(G_ZRESET).EXECUTE.value = 0;
    ONE_SCAN(G_BPLCNCAXISRESETBUFFER, *this);
    scan(3);
    ASSERT_EQ(block.ZRESTSTATE.value, 8) << c.name;
    scan(500);
    ASSERT_EQ(block.ZRESTSTATE.value, 8) << c.name << ": waits for the follow-out";
    c.end();
    scan();
    G(G_BPLCPAUSEBUFFER) = G(G_BPLCSTOPBUFFER) = 0;
    G(G_ZFOLLOWOUT).ERROR.value = 0;
    scan();
    EXPECT_EQ(block.ZRESTSTATE.value, c.reset ? 15 : 0) << c.name;
    EXPECT_EQ(G(G_ZRESET).EXECUTE.value, c.reset) << c.name;
    G(G_ZRESET).DONE.value = 1;
    scan();
    G(G_ZRESET).DONE.value = 0;
    ASSERT_EQ(block.ZRESTSTATE.value, 0) << c.name;
  }
}

TEST(ZAxisListenRecord, HmiMembersLieInsideTheInstance) {
  for (uint32_t member : {zaxis_hmi::kHomeEnable, zaxis_hmi::kJogForward, zaxis_hmi::kJogBackward,
                          zaxis_hmi::kJogFast, zaxis_hmi::kRelExecute, zaxis_hmi::kRelDistance,
                          zaxis_hmi::kCalStart})
    EXPECT_LT(member, sizeof(FB_ZAXISLISTEN));
  EXPECT_EQ(zaxis_hmi::in_segment(zaxis_hmi::kHomeEnable), 14752 + zaxis_hmi::kHomeEnable);
}

// The whole container with its executor against the kernel core (z_kernel_fixture.h).
TEST_F(WithKernel, RequestIsPostedInItsScanAndItsDoneSeenLater) {
  ASSERT_TRUE(power_up());
  const uint32_t before = posted();
  SETL(G_FZABSPOSITION, 5.0);
  SETL(G_FZABSVELOCITY, 50.0);
  G(G_BZABSEXECUTE) = 1;
  scan();
  EXPECT_EQ(posted(), before + 1) << "the executor posts in the request's scan";
  EXPECT_EQ(G(G_BZABSDONE), 0);
  int scans = 0;
  for (; scans < 5000 && !G(G_BZABSDONE); ++scans) cycle();
  ASSERT_TRUE(G(G_BZABSDONE));
  EXPECT_GT(scans, 1);
  EXPECT_NEAR(k.set_pos(0), 5.0, 1e-9);
  cycle();
  EXPECT_NEAR(GL(G_FZCOORDINATE), axis().NCTOPLC.ACTPOS, 1e-12);
  EXPECT_NEAR(GL(G_FZCOORDINATE), 5.0, 1e-6);
  EXPECT_EQ(posted(), before + 1) << "one move for a request held TRUE";
}

TEST_F(WithKernel, DirectHomingHomesTheAxis) {
  ASSERT_TRUE(power_up());
  G(G_NHOMINGMODE) = 2;
  block.FBZAXISHOME.BHOMEENABLE.value = 1;
  cycle();
  EXPECT_EQ(G(G_BZHOMEDONE), 0);
  for (int i = 0; i < 2000 && !G(G_BZHOMEDONE); ++i) cycle();
  EXPECT_EQ(G(G_BZHOMEDONE), 1);
  cycle();
  EXPECT_TRUE(axis().NCTOPLC.HOMINGSTATE);
  EXPECT_EQ(G(G_NZHOMESTATE), 0);
}

TEST_F(WithKernel, ForcedAxisIsNeverOverwritten) {
  ASSERT_TRUE(power_up());
  FORCE_CELL(AXIS_Z);
  axis().NCTOPLC.AXISSTATE = zaxis_state::kFollowing;
  axis().NCTOPLC.ACTPOS = 77.0;
  cycle(5);
  EXPECT_EQ(axis().NCTOPLC.AXISSTATE, zaxis_state::kFollowing);
  EXPECT_EQ(axis().NCTOPLC.ACTPOS, 77.0);
  EXPECT_EQ(GL(G_FZCOORDINATE), 77.0) << "the blocks see the forced status";
}

TEST_F(WithKernel, AxisResetStopsAMoveAndResetsTheAxis) {
  ASSERT_TRUE(power_up());
  SETL(G_FZABSPOSITION, 500.0);
  SETL(G_FZABSVELOCITY, 50.0);
  G(G_BZABSEXECUTE) = 1;
  cycle(50);
  G(G_BPLCNCAXISRESETBUFFER) = 1;
  cycle();
  G(G_BPLCNCAXISRESETBUFFER) = 0;
  bool reset_seen = false;
  for (int i = 0; i < 3000 && (block.ZRESTSTATE.value != 0 || !reset_seen); ++i) {
    reset_seen |= block.ZRESTSTATE.value == 15;
    cycle();
  }
  EXPECT_TRUE(reset_seen);
  EXPECT_EQ(block.ZRESTSTATE.value, 0);
  EXPECT_EQ(G(G_ZMOVESTOP).EXECUTE.value, 0);
  EXPECT_LT(k.set_pos(0), 500.0);
  EXPECT_EQ(G(G_BZABSDONE), 0);
  cycle(5);
  EXPECT_EQ(axis().NCTOPLC.AXISSTATE, zaxis_state::kStandStill);
}

// A stop of Z that the kernel refuses, in each sequence that stops Z and waits: the stop instance
// shows the refusal (the NC alarm follows it) at every scan and posts the stop again; the sequence
// waits in its stop state until Z stands, then goes on as after a finished stop.
using ZStopCase = StopSequence<WithKernel>;
void z_program_move(WithKernel& f) {
  SETL(G_FZABSPOSITION, 500.0);
  SETL(G_FZABSVELOCITY, 50.0);
  G(G_BZABSEXECUTE) = 1;
  f.cycle(50);
}
const ZStopCase kZStopCases[] = {
    {"an M-code move paused, the start held",
     [](WithKernel& f) {
       SETL(G_DZAXISABSMOVEPOSM, 500.0);
       SETL(G_DZAXISABSMOVEVELM, 50.0);
       G(G_BZAXISABSMOVEM) = 1;
       f.cycle(50);
     },
     [](WithKernel& f) {
       ScanRequest(f, G(G_BPLCPAUSEBUFFER));
       G(G_BPLCSTARTBUFFER) = 1;
     },
     [](WithKernel& f) { return f.block.FBZAIXSABS.NABSSTATE.value == 20; },
     [](WithKernel& f) { return f.block.FBZAIXSABS.NABSSTATE.value == 11; }},  // resumes through its start
    {"a program move stopped", z_program_move, [](WithKernel& f) { ScanRequest(f, G(G_BPLCSTOPBUFFER)); },
     [](WithKernel& f) { return f.block.FBZAIXSABS.NABSSTATE.value == 21; },
     [](WithKernel& f) { return f.block.FBZAIXSABS.NABSSTATE.value == 0; }},
    {"the axis reset of a moving Z", z_program_move,
     [](WithKernel& f) { ScanRequest(f, G(G_BPLCNCAXISRESETBUFFER)); },
     [](WithKernel& f) { return f.block.ZRESTSTATE.value == 10; },
     [](WithKernel& f) { return f.block.ZRESTSTATE.value == 15; }},
};

struct ZRefusedStop : WithKernel, ::testing::WithParamInterface<std::tuple<StopRefusalCase, ZStopCase>> {};

TEST_P(ZRefusedStop, IsShownPostedAgainAndWaitedOn) {
  ASSERT_TRUE(power_up());
  PlayRefusedStop(*this, k, 0, GetParam(), G(G_ZMOVESTOP));
}

INSTANTIATE_REFUSED_STOP_TESTS(Sequences, ZRefusedStop, kZStopCases);

TEST_F(WithKernel, UnassignedAxisEndsPowerIn999AndTouchesNoConfiguredRing) {
  NA_Axis_Z = 100;
  FB_ZAXISLISTEN_init__(&block, 0);
  const uint32_t buf = posted(), cmd = k.hal().Axis[0].CmdQueue.WdIdx;
  G(G_ZPOWERENABLE) = 1;
  cycle(20);
  EXPECT_EQ(block.FBZAXISPOWER.NPOWERID.value, 999);
  EXPECT_EQ(G(G_BOZAXISHOLDBRAKE), 0);
  EXPECT_EQ(posted(), buf);
  EXPECT_EQ(k.hal().Axis[0].CmdQueue.WdIdx, cmd);
}

}  // namespace
