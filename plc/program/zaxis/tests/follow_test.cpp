// Height following, leapfrog, smooth follow-in, suppression and the cyclic move, scan by scan with
// the axis state and the motion instances' outputs played by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "nc/tests/nc_sheet_fixture.h"
#include "plc/program/zaxis/tests/z_kernel_fixture.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using FollowBlock = ZBlock<FB_ZAXISFOLLOWCONTROL, FB_ZAXISFOLLOWCONTROL_init__, FB_ZAXISFOLLOWCONTROL_body__>;
struct Follow : FollowBlock {
  MC_MOVEFOLLOWIN2& in = G(G_ZFOLLOWIN);
  MC_MOVEFOLLOWOUT& out = G(G_ZFOLLOWOUT);
  void replies_set() {
    G(G_BZFOLLOWDONE) = G(G_BOZFOLLOWDONE) = G(G_BZFOLLOWOUTDONE) = G(G_BOZFOLLOWOUTDONE) = 1;
  }
};

TEST_F(Follow, CloseWhileNotFollowingAnswersInTheSameScan) {
  axis_state(zaxis_state::kStandStill);
  m_entry(zaxis_ack::kM110FollowOut) = 1;
  G(G_BZFOLLOWCLOSE) = 1;
  scan();
  EXPECT_EQ(G(G_BZFOLLOWOUTDONE), 1);
  EXPECT_EQ(G(G_BOZFOLLOWOUTDONE), 1);
  EXPECT_EQ(m_entry(zaxis_ack::kM110FollowOut), 0);
  EXPECT_EQ(G(G_BZFOLLOWCLOSE), 0);
  scan(2);
  EXPECT_EQ(out.EXECUTE.value, 0) << "nothing to end, no NC command";
}

TEST_F(Follow, FollowInRepliesAndAcknowledgesM109ThenCloseDuringFollowInAbortsIt) {
  axis_state(zaxis_state::kStandStill);
  replies_set();
  SETL(G_FZFOLLOWHEIGHT, 1.0);
  SETL(G_FZAXISHEIGHT, 20.0);
  G(G_BZFOLLOWEXECUTE) = 1;
  scan();
  EXPECT_EQ(G(G_BZFOLLOWEXECUTE), 0);
  EXPECT_EQ(G(G_BZFOLLOWDONE) | G(G_BOZFOLLOWDONE) | G(G_BZFOLLOWOUTDONE) | G(G_BOZFOLLOWOUTDONE), 0);
  scan();
  EXPECT_EQ(in.EXECUTE.value, 1);
  EXPECT_EQ(in.SETHEIGHT.value, 1.0);
  EXPECT_EQ(in.CURHEIGHT.value, 20.0);
  EXPECT_EQ(G(G_NFOLLOWSTATETEST), 2);
  // Closed while the follow-in runs: the follow-in is dropped for a follow-out.
  G(G_BZFOLLOWCLOSE) = 1;
  scan(2);
  EXPECT_EQ(in.EXECUTE.value, 0);
  EXPECT_EQ(out.EXECUTE.value, 1);
  out.DONE.value = 1;
  m_entry(zaxis_ack::kM110FollowOut) = 1;
  scan();
  EXPECT_EQ(G(G_BZFOLLOWOUTDONE), 1);
  EXPECT_EQ(m_entry(zaxis_ack::kM110FollowOut), 0);
  EXPECT_EQ(out.EXECUTE.value, 0);
}

TEST_F(Follow, FollowInDoneRepliesAndAcknowledgesM109) {
  axis_state(zaxis_state::kStandStill);
  SETL(G_FZFOLLOWHEIGHT, 1.0);
  m_entry(zaxis_ack::kM109FollowIn) = 1;
  G(G_BZFOLLOWEXECUTE) = 1;
  scan(2);
  in.DONE.value = 1;
  scan();
  EXPECT_EQ(G(G_BZFOLLOWDONE), 1);
  EXPECT_EQ(G(G_BOZFOLLOWDONE), 1);
  EXPECT_EQ(m_entry(zaxis_ack::kM109FollowIn), 0);
  EXPECT_EQ(in.EXECUTE.value, 0);
}

class FollowDropped : public Follow, public ::testing::WithParamInterface<DINT> {};
TEST_P(FollowDropped, FollowInWithTheAxisNeitherStandingNorFollowingIsDroppedWithoutReply) {
  axis_state(GetParam());
  G(G_BZFOLLOWEXECUTE) = 1;
  scan();
  EXPECT_EQ(G(G_NFOLLOWSTATETEST), 10);
  scan();
  EXPECT_EQ(G(G_NFOLLOWSTATETEST), 0);
  EXPECT_EQ(in.EXECUTE.value, 0);
  EXPECT_EQ(G(G_BZFOLLOWDONE), 0);
  EXPECT_EQ(G(G_BZFOLLOWEXECUTE), 0);
}
INSTANTIATE_TEST_SUITE_P(States, FollowDropped,
                         ::testing::Values(zaxis_state::kErrorStop, zaxis_state::kDisabled, DINT{0}));

TEST_F(Follow, FollowInErrorOperationInErrorWarnsAndGivesNoReply) {
  axis_state(zaxis_state::kStandStill);
  SETL(G_FZFOLLOWHEIGHT, 1.0);
  G(G_BZFOLLOWEXECUTE) = 1;
  scan(2);
  in.ERROR.value = 1;
  in.ERRORID.value = 112;
  scan();
  EXPECT_EQ(G(G_BZFOLLOWWARNING), 1);
  EXPECT_EQ(G(G_NFOLLOWSTATETEST), 100);
  scan();
  EXPECT_EQ(G(G_NFOLLOWSTATETEST), 0);
  EXPECT_EQ(G(G_BZFOLLOWDONE), 0);
}

TEST_F(Follow, DistanceIsTheCoordinatesChangeOverOneScan) {
  SETL(G_FIZFOLLOWCOORD, 100.0);
  scan();
  SETL(G_FIZFOLLOWCOORD, 100.25);
  scan();
  EXPECT_EQ(in.DISTANCE.value, 0.25);
  EXPECT_EQ(GL(TESTLISTENZFOLLOWINDISTANCE), 0.25);
  scan();
  EXPECT_EQ(in.DISTANCE.value, 0.0) << "0 while the coordinate stands still";
}

TEST_F(Follow, M109FollowsInAtItsHeightAndAPauseEndsIt) {
  axis_state(zaxis_state::kStandStill);
  SETL(G_DFOLLOWHEIGHTM, 1.0);
  G(G_BFOLLOWOPENM) = 1;
  scan(2);
  EXPECT_EQ(G(G_BFOLLOWOPENM), 0);
  EXPECT_EQ(G(G_BZFOLLOWEXECUTE), 1);
  EXPECT_EQ(GL(G_FZFOLLOWHEIGHT), 1.0);
  scan();
  EXPECT_EQ(G(G_NFOLLOWSTATETEST), 2);
  axis_state(zaxis_state::kFollowing);
  scan(25);
  EXPECT_EQ(G(G_NFOLLOWMANUSTATE), 10);
  ONE_SCAN(G_BPLCPAUSEBUFFER, *this);
  EXPECT_EQ(G(G_BZFOLLOWCLOSE), 1);
  EXPECT_EQ(G(G_NFOLLOWMANUSTATE), 0);
}

// The reset withdraws the requests and commands; a follow-in the motion block has already taken
// goes on in the kernel, so the reset follows it out (nothing to end: back to idle at once).
TEST_F(Follow, ResetClearsRequestsRepliesAndCommands) {
  for (bool taken : {false, true}) {
    SCOPED_TRACE(taken ? "follow-in taken" : "follow-in not yet taken");
    axis_state(zaxis_state::kStandStill);
    SETL(G_FZFOLLOWHEIGHT, 1.0);
    G(G_BZFOLLOWEXECUTE) = 1;
    scan(taken ? 3 : 1);
    ASSERT_EQ(in.EXECUTE.value, taken);
    G(G_BZFOLLOWCLOSE) = 1;
    G(G_BPLCRESETBUFFER) = 1;
    scan();
    G(G_BPLCRESETBUFFER) = 0;
    EXPECT_EQ(in.EXECUTE.value, 0);
    EXPECT_EQ(out.EXECUTE.value, 0);
    EXPECT_EQ(G(G_NFOLLOWSTATETEST), taken ? 3 : 0);
    EXPECT_EQ(G(G_BZFOLLOWCLOSE), 0);
    scan();
    EXPECT_EQ(out.EXECUTE.value, taken) << "the follow-out of the follow-in the kernel has";
    out.DONE.value = taken;
    scan();
    out.DONE.value = 0;
    EXPECT_EQ(G(G_NFOLLOWSTATETEST), 0);
    EXPECT_EQ(out.EXECUTE.value, 0);
  }
}

// The set height reaches the follow-in only as a height above the sheet (a number above 0): a
// request without one, with Z standing or following, is refused as a follow-in error with the follow
// warning (the requester sees the alarm; M109 stays unanswered), and a following that runs keeps the
// last height that was one.
class FollowBadHeight : public Follow, public ::testing::WithParamInterface<std::tuple<double, DINT>> {};
TEST_P(FollowBadHeight, IsRefusedWithTheWarningAndNeverReachesTheFollowIn) {
  const auto [bad, state] = GetParam();
  axis_state(state);
  SETL(G_FZFOLLOWHEIGHT, 1.2);
  scan();
  SETL(G_FZFOLLOWHEIGHT, bad);
  m_entry(zaxis_ack::kM109FollowIn) = 1;
  G(G_BFOLLOWOPENM) = 0;
  G(G_BZFOLLOWEXECUTE) = 1;
  scan();
  EXPECT_EQ(G(G_NFOLLOWSTATETEST), 100);
  EXPECT_EQ(G(G_BZFOLLOWWARNING), 1) << "the alarm the requester sees";
  scan(2);
  EXPECT_EQ(G(G_NFOLLOWSTATETEST), 0);
  EXPECT_EQ(in.EXECUTE.value, 0);
  EXPECT_EQ(in.SETHEIGHT.value, 1.2) << "the last height above the sheet";
  EXPECT_EQ(G(G_BZFOLLOWEXECUTE), 0);
  EXPECT_EQ(G(G_BZFOLLOWDONE), 0);
  EXPECT_EQ(m_entry(zaxis_ack::kM109FollowIn), 1);
  // A usable height is taken again, and a running follow-in keeps it through a bad one.
  G(G_BZFOLLOWWARNING) = 0;
  SETL(G_FZFOLLOWHEIGHT, 1.5);
  G(G_BZFOLLOWEXECUTE) = 1;
  scan(2);
  ASSERT_EQ(in.EXECUTE.value, 1);
  EXPECT_EQ(in.SETHEIGHT.value, 1.5);
  SETL(G_FZFOLLOWHEIGHT, bad);
  scan(3);
  EXPECT_EQ(in.SETHEIGHT.value, 1.5) << "the last height above the sheet";
  EXPECT_EQ(G(G_BZFOLLOWWARNING), 0);
}
INSTANTIATE_TEST_SUITE_P(Heights, FollowBadHeight,
                         ::testing::Combine(::testing::Values(kNaN, 0.0, -1.0),
                                            ::testing::Values(zaxis_state::kStandStill, zaxis_state::kFollowing)));

using LeapBlock = ZBlock<FB_ZAXISLEAPFROG, FB_ZAXISLEAPFROG_init__, FB_ZAXISLEAPFROG_body__>;
struct Leapfrog : LeapBlock {
  MC_MOVELEAPFROG_SMOOTH& leap = G(G_ZLEAPFROG);
};

TEST_F(Leapfrog, RunsToPierceEndWithPierceTimeInSeconds) {
  SETL(G_FZLEAPPIERCETIME, 500.0);
  SETL(G_FZLEAPUPHEIGHT, 5.0);
  SETL(G_FZLEAPDOWNHEIGHT, 3.0);
  SETL(G_FZLEAPCUTHEIGHT, 1.0);
  G(G_BZFOLLOWOUTDONE) = G(G_BZLEAPFORGDONE) = 1;
  G(G_BZLEAPFORGENABLE) = 1;
  scan();
  EXPECT_EQ(leap.PIERCETIME.value, 0.5);
  EXPECT_EQ(leap.LIFTHEIGHT.value, 5.0);
  EXPECT_EQ(G(G_BZLEAPFORGENABLE), 0);
  EXPECT_EQ(G(G_BZFOLLOWOUTDONE), 0);
  EXPECT_EQ(G(G_BZLEAPFORGDONE), 0);
  scan();
  EXPECT_EQ(leap.EXECUTE.value, 1);
  EXPECT_EQ(leap.PIERCEHEIGHT.value, 3.0);
  leap.LEAPDONE.value = 1;
  leap.PIERCESTART.value = 1;
  scan();
  EXPECT_EQ(G(G_BZLEAPDONE), 1);
  EXPECT_EQ(G(G_BZLEAPFROGPIERCESTART), 1);
  EXPECT_EQ(G(G_BZLEAPFORGDONE), 0);
  leap.PIERCEEND.value = 1;
  scan();
  EXPECT_EQ(G(G_BZLEAPFORGDONE), 1);
  EXPECT_EQ(leap.EXECUTE.value, 0);
  EXPECT_EQ(G(G_NZLEAPSTATE), 0);
}

TEST_F(Leapfrog, ErrorKeepsItsIdAndGivesNoReply) {
  G(G_BZLEAPFORGENABLE) = 1;
  scan(2);
  leap.ERROR.value = 1;
  leap.ERRORID.value = 33;
  scan(3);
  EXPECT_EQ(G(G_NZLEAPSTATE), 10);
  EXPECT_EQ(block.ERRORID.value, 33);
  EXPECT_EQ(G(G_BZLEAPFORGDONE), 0);
  G(G_BPLCRESETBUFFER) = 1;
  scan();
  EXPECT_EQ(G(G_NZLEAPSTATE), 0);
}

using SmoothBlock = ZBlock<FB_ZAXISFOLLOWSMOOTH, FB_ZAXISFOLLOWSMOOTH_init__, FB_ZAXISFOLLOWSMOOTH_body__>;
TEST_F(SmoothBlock, WhileFollowingEndsTheFollowingThenPiercesAndCuts) {
  MC_MOVEFOLLOWIN_SMOOTH& smooth = G(G_BZFOLLOWSMOOTH);
  axis_state(zaxis_state::kFollowing);
  SETL(G_BZFOLLOWSMOOTHPIERCETIME, 1500.0);
  G(G_BZFOLLOWSMOOTHEXECUTE) = 1;
  scan(2);
  EXPECT_EQ(smooth.PIERCETIME.value, 1.5);
  EXPECT_EQ(G(G_BZFOLLOWCLOSE), 1);
  scan(3);
  EXPECT_EQ(smooth.EXECUTE.value, 0) << "waits for standstill";
  axis_state(zaxis_state::kStandStill);
  scan(2);
  EXPECT_EQ(smooth.EXECUTE.value, 1);
  smooth.PIERCEEND.value = 1;
  scan();
  EXPECT_EQ(G(G_BZFOLLOWSMOOTHPIERCEEND), 1);
  EXPECT_EQ(smooth.EXECUTE.value, 0);
}

// A leapfrog or smooth follow-in with a height or time that is no number never reaches the kernel:
// the motion block refuses it (1), which the NC alarm of Z shows, and the block ends in its error
// state with that id. The smooth follow-in asks no follow-out for it.
struct RefusedOnTheKernel : WithKernel {};
TEST_F(RefusedOnTheKernel, AHeightOrTimeThatIsNoNumber) {
  ASSERT_TRUE(power_up());
  const uint32_t before = posted();
  SETL(G_FZLEAPCUTHEIGHT, kNaN);
  SETL(G_FZLEAPTIME_REM, 1.0);
  // The instance's error id after each scan: what the NC alarm handler, in any place of the scan,
  // turns into Z's alarm (10001 in the instance's slot).
  auto refused = [&](auto& instance) {
    bool seen = false;
    for (int i = 0; i < 3; ++i) {
      cycle();
      seen = seen || (instance.ERROR.value && instance.ERRORID.value == 1);
    }
    return seen;
  };
  G(G_BZLEAPFORGENABLE) = 1;
  EXPECT_TRUE(refused(G(G_ZLEAPFROG)));
  EXPECT_EQ(G(G_NZLEAPSTATE), 10);
  EXPECT_EQ(block.FBZAXISLEAPFROG.ERRORID.value, 1);
  EXPECT_EQ(G(G_BZLEAPFORGDONE), 0);

  SETL(G_BZFOLLOWSMOOTHPIERCETIME, kNaN);
  G(G_BZFOLLOWSMOOTHEXECUTE) = 1;
  EXPECT_TRUE(refused(G(G_BZFOLLOWSMOOTH)));
  EXPECT_EQ(block.FBZAXISFOLLOWSMOOTH.NZFOLLOWSMOOTHSTATE.value, 10);
  EXPECT_EQ(block.FBZAXISFOLLOWSMOOTH.ERRORID.value, 1);
  EXPECT_EQ(G(G_BZFOLLOWCLOSE), 0);
  EXPECT_EQ(G(G_BZFOLLOWSMOOTHPIERCEEND), 0);
  EXPECT_EQ(posted(), before) << "nothing reached the kernel";
}

// A second request on the same block while its entry still follows is answered only by its own
// completion: a follow-in at a new height posts a new entry and is Done once in place at that height
// (not by the Done the first entry had reached), a second leapfrog posts and lifts again. The kernel
// follows a sheet 20 (follow-in) or 1 (leapfrog) below Z's zero, its reading taken from the gap.
struct FollowOnASheet : WithKernel {
  double surface = -20.0;
  double gap() { return k.priv(0).fCurActPos - surface; }
  void sheet_cycle(int n = 1) {
    for (int i = 0; i < n; ++i) {
      k.pins(0).heightCap = ReadingFor(gap());
      SETL(G_FZAXISHEIGHT, gap());
      cycle();
    }
  }
  FollowOnASheet() {
    FollowParameters(k.para(0));
    IdentityFit(k.aux().Axis[0].stCali);
  }
};

TEST_F(FollowOnASheet, ASecondFollowInIsDoneAtItsOwnHeight) {
  ASSERT_TRUE(power_up());
  for (double h : {1.0, 5.0, 2.0}) {
    const uint32_t before = posted();
    SETL(G_FZFOLLOWHEIGHT, h);
    G(G_BZFOLLOWEXECUTE) = 1;
    sheet_cycle();
    EXPECT_EQ(G(G_BZFOLLOWDONE), 0) << h;
    int i = 0;
    for (; i < 10000 && !G(G_BZFOLLOWDONE); ++i) sheet_cycle();
    ASSERT_EQ(G(G_BZFOLLOWDONE), 1) << h;
    EXPECT_EQ(posted() - before, 1u) << h;
    EXPECT_NEAR(gap(), h, 0.1) << h;
    EXPECT_GT(i, 50) << h << ": answered before the head could reach the height";
    sheet_cycle(300);
    EXPECT_EQ(axis().NCTOPLC.AXISSTATE, zaxis_state::kFollowing);
  }
}

// M109's following ends with a reset or a program stop as it does with a pause: Z leaves following
// and, on a sheet that keeps moving, the kernel commands it no more (following on, it would go on
// holding the height with nothing asking for it).
TEST_F(FollowOnASheet, AResetOrProgramStopEndsM109sFollowing) {
  ASSERT_TRUE(power_up());
  const struct {
    const char* name;
    BOOL* flag;
  } stops[] = {{"reset", __GET_GLOBAL_G_BPLCRESETBUFFER()}, {"program stop", __GET_GLOBAL_G_BPLCSTOPBUFFER()}};
  for (const auto& stop : stops) {
    SCOPED_TRACE(stop.name);
    SETL(G_DFOLLOWHEIGHTM, 2.0);
    G(G_BFOLLOWOPENM) = 1;
    for (int i = 0; i < 10000 && !(G(G_BZFOLLOWDONE) && G(G_NFOLLOWMANUSTATE) == 10); ++i) sheet_cycle();
    ASSERT_EQ(G(G_NFOLLOWMANUSTATE), 10);
    ASSERT_EQ(axis().NCTOPLC.AXISSTATE, zaxis_state::kFollowing);
    *stop.flag = 1;
    sheet_cycle();
    *stop.flag = 0;
    double moved = 0.0;
    for (int i = 0; i < 1000; ++i) {
      surface += 0.0005;  // the sheet rises half a millimetre a second
      const double before = position();
      sheet_cycle();
      if (i >= 500) moved += std::fabs(position() - before);
    }
    EXPECT_EQ(axis().NCTOPLC.AXISSTATE, zaxis_state::kStandStill);
    EXPECT_EQ(velocity(), 0.0);
    EXPECT_EQ(moved, 0.0) << "Z still follows the sheet";
    EXPECT_EQ(G(G_NFOLLOWMANUSTATE), 0);
  }
}

TEST_F(FollowOnASheet, ASecondLeapfrogLiftsAgain) {
  k.para(0).bData[EnableLimitPos] = 1;
  k.para(0).dData[SWLimitPos] = 100.0;
  surface = -1.0;
  ASSERT_TRUE(power_up());
  for (int n = 0; n < 2; ++n) {
    const uint32_t before = posted();
    SETL(G_FZLEAPUPHEIGHT, 10.0);
    SETL(G_FZLEAPDOWNHEIGHT, 1.0);
    SETL(G_FZLEAPCUTHEIGHT, 1.0);
    SETL(G_FZLEAPPIERCETIME, 0.0);
    SETL(G_FZLEAPHEIGHT, 3.0);
    double rem = 0.5;
    SETL(G_FZLEAPTIME_REM, rem);
    G(G_BZLEAPFORGENABLE) = 1;
    sheet_cycle();
    double highest = 0.0;
    for (int i = 0; i < 5000 && !G(G_BZLEAPFORGDONE); ++i) {
      if (G(G_BZLEAPDONE)) rem = std::max(0.0, rem - 0.001);
      SETL(G_FZLEAPTIME_REM, rem);
      SETL(G_DIMOTIONDISTANCE, rem * 100);
      sheet_cycle();
      highest = std::max(highest, gap());
    }
    ASSERT_EQ(G(G_BZLEAPFORGDONE), 1) << n;
    EXPECT_EQ(posted() - before, 1u) << n;
    EXPECT_GT(highest, 9.0) << n << ": the leap did not lift";
    EXPECT_NEAR(gap(), 1.0, 0.1) << n;
    sheet_cycle(300);
  }
}

// The smooth follow-in's wait for the end of following ends: a failed follow-out (or Z lost) is its
// error, a pause or a stop ends it.
TEST_F(SmoothBlock, TheWaitForTheEndOfFollowingEnds) {
  struct Case {
    const char* name;
    void (*end)();
    INT state;
  };
  const Case cases[] = {
      {"follow-out failed", [] { G(G_ZFOLLOWOUT).ERROR.value = 1; }, 10},
      {"error stop", [] { G(AXIS_Z).NCTOPLC.AXISSTATE = zaxis_state::kErrorStop; }, 10},
      {"pause", [] { G(G_BPLCPAUSEBUFFER) = 1; }, 0},
      {"stop", [] { G(G_BPLCSTOPBUFFER) = 1; }, 0},
  };
  for (const Case& c : cases) {
    axis_state(zaxis_state::kFollowing);
    G(G_ZFOLLOWOUT).ERROR.value = 0;
    G(G_BZFOLLOWSMOOTHEXECUTE) = 1;
    scan(2);
    ASSERT_EQ(block.NZFOLLOWSMOOTHSTATE.value, 2) << c.name;
    scan(500);
    ASSERT_EQ(block.NZFOLLOWSMOOTHSTATE.value, 2) << c.name;
    c.end();
    scan();
    EXPECT_EQ(block.NZFOLLOWSMOOTHSTATE.value, c.state) << c.name;
    EXPECT_EQ(G(G_BZFOLLOWSMOOTH).EXECUTE.value, 0) << c.name;
    G(G_BPLCPAUSEBUFFER) = G(G_BPLCSTOPBUFFER) = 0;
  }
}

using KpBlock = ZBlock<FB_AUTOZCHANGEFOLLOWKP, FB_AUTOZCHANGEFOLLOWKP_init__, FB_AUTOZCHANGEFOLLOWKP_body__>;
struct Suppression : KpBlock {
  MC_EDGEVIBRATIONSUPPRESSION& edge = G(G_ZEDGEVIBRATIONSUPPRESSION);
  Suppression() {
    axis_state(zaxis_state::kFollowing);
    SETL(G_FIXYCURRENTSPEEDFILTER, 1000.0);
    scan();
  }
  void landed() {
    G(G_ZFOLLOWIN).DONE.value = 1;
    scan();
    G(G_ZFOLLOWIN).DONE.value = 0;
  }
};

TEST_F(Suppression, EdgeSuppressionCoversTheFirstFourUnitsAfterALanding) {
  landed();
  EXPECT_EQ(edge.ENABLE.value, 1) << "on in the scan of state 5";
  scan(4);
  EXPECT_EQ(edge.ENABLE.value, 1) << "4.0 units gone after four scans";
  EXPECT_EQ(block.GONEDIST.value, 4.0);
  scan();
  EXPECT_EQ(edge.ENABLE.value, 0) << "5.0 > 4.0";
}

TEST_F(Suppression, EdgeSuppressionEndsAtOnceWhenFollowingEnds) {
  landed();
  scan();
  axis_state(zaxis_state::kStandStill);
  scan();
  EXPECT_EQ(edge.ENABLE.value, 0);
}

struct SelectionCase {
  double mode;
  INT layer;
  bool m166;
  bool vibration, resonance;
  DINT level;
};
class Selection : public Suppression, public ::testing::WithParamInterface<SelectionCase> {};
TEST_P(Selection, VibrationAndResonanceByLayerM166AndEdgeFinding) {
  const SelectionCase& c = GetParam();
  SETL(G_DOPENZCSVS, c.mode);
  SETL(G_DVIBRATIONCONTROL, 5.0);
  G(G_BNLAYERSTARTSTATE) = c.layer;
  G(G_BVIBRATIONSUPPESSIONM166) = c.m166;
  G(G_NVIBRATIONSUPPESSIONLEVELM166) = 7;
  scan();
  EXPECT_EQ(G(G_ZVIBRATIONSUPPESSION).ENABLE.value, c.vibration);
  EXPECT_EQ(G(G_ZRESONANCESUPPORESSION).ENABLE.value, c.resonance);
  if (c.vibration) {
    EXPECT_EQ(G(G_ZVIBRATIONSUPPESSION).LEVEL.value, c.level);
    EXPECT_EQ(G(G_ZVIBRATIONSUPPESSION).MOVEVELOCITY.value, 1000.0);
  }
  if (c.resonance) {
    EXPECT_EQ(G(G_ZRESONANCESUPPORESSION).LEVEL.value, c.level);
  }
}
INSTANTIATE_TEST_SUITE_P(Sources, Selection,
                         ::testing::Values(SelectionCase{1.0, 100, false, true, false, 5},
                                           SelectionCase{1.0, 620, false, false, false, 0},
                                           SelectionCase{1.0, 0, true, true, false, 7},
                                           SelectionCase{2.0, 100, false, false, true, 5},
                                           SelectionCase{2.0, 0, false, false, false, 0}));

// The layer's level is converted as the program converts a real to an integer: halves away from
// zero, and a level that is no number gives 0 (which the vibration suppression refuses).
TEST_F(Suppression, LayerLevelIsConvertedAsTheProgramConvertsIt) {
  const struct {
    LREAL level;
    DINT converted;
  } cases[] = {{2.5, 3}, {2.4, 2}, {3.5, 4}, {-0.5, -1}, {std::numeric_limits<LREAL>::quiet_NaN(), 0}};
  G(G_BNLAYERSTARTSTATE) = 100;
  for (const auto& c : cases) {
    SETL(G_DVIBRATIONCONTROL, c.level);
    SETL(G_DOPENZCSVS, 1.0);
    scan();
    EXPECT_EQ(G(G_ZVIBRATIONSUPPESSION).LEVEL.value, c.converted) << c.level;
    SETL(G_DOPENZCSVS, 2.0);
    scan();
    EXPECT_EQ(G(G_ZRESONANCESUPPORESSION).LEVEL.value, c.converted) << c.level;
  }
}

using CycleBlock = ZBlock<FB_CYCLEZRELMOVE, FB_CYCLEZRELMOVE_init__, FB_CYCLEZRELMOVE_body__>;
TEST_F(CycleBlock, PausedCycleReturnsToItsStartBeforeCyclingAgain) {
  MC_MOVERELATIVE& rel = G(G_ZMOVEREL);
  MC_MOVEABSOLUTE& abs = G(G_ZMOVEABS);
  SETL(G_FZCOORDINATE, 30.0);
  SETL(G_CYCLEZRELMOVEDISM, 2.0);
  SETL(G_CYCLEZRELMOVEVELM, 10.0);
  G(G_BCYCLEZRELMOVEENABLEM) = 1;
  scan();
  EXPECT_EQ(rel.EXECUTE.value, 1);
  EXPECT_EQ(rel.DISTANCE.value, 2.0);
  rel.DONE.value = 1;
  scan();
  rel.DONE.value = 0;
  scan();
  EXPECT_EQ(rel.DISTANCE.value, -2.0);
  SETL(G_FZCOORDINATE, 31.0);
  ONE_SCAN(G_BPLCPAUSEBUFFER, *this);
  EXPECT_EQ(rel.EXECUTE.value, 0);
  scan();
  G(G_ZMOVESTOP).DONE.value = 1;
  scan();
  G(G_ZMOVESTOP).DONE.value = 0;
  scan(5);
  EXPECT_EQ(abs.EXECUTE.value, 0) << "waits for the start command";
  ONE_SCAN(G_BPLCSTARTBUFFER, *this);
  scan();
  EXPECT_EQ(abs.EXECUTE.value, 1);
  EXPECT_EQ(abs.POSITION.value, 30.0);
  abs.DONE.value = 1;
  scan();
  abs.DONE.value = 0;
  scan();
  EXPECT_EQ(rel.EXECUTE.value, 1);
  EXPECT_EQ(rel.DISTANCE.value, 2.0);
}

struct Cycle : CycleBlock {
  MC_MOVERELATIVE& rel = G(G_ZMOVEREL);
  MC_STOP& stop = G(G_ZMOVESTOP);
  void start(double distance, double speed) {
    SETL(G_CYCLEZRELMOVEDISM, distance);
    SETL(G_CYCLEZRELMOVEVELM, speed);
    G(G_BCYCLEZRELMOVEENABLEM) = 1;
    scan();
  }
  INT state() { return block.ICYCLEZRELMOVESTATES.value; }
};

// The program stop ends the cyclic move through the stop, from each of its states.
TEST_F(Cycle, AProgramStopEndsItThroughTheStop) {
  start(2.0, 10.0);
  ASSERT_EQ(rel.EXECUTE.value, 1);
  ONE_SCAN(G_BPLCSTOPBUFFER, *this);
  EXPECT_EQ(rel.EXECUTE.value, 0);
  EXPECT_EQ(stop.EXECUTE.value, 1);
  stop.DONE.value = 1;
  scan();
  EXPECT_EQ(state(), 0);
  EXPECT_EQ(stop.EXECUTE.value, 0);
  scan(5);
  EXPECT_EQ(rel.EXECUTE.value, 0) << "Z no longer oscillates";
  // Paused, then stopped: the start command resumes nothing.
  stop.DONE.value = 0;
  G(G_BCYCLEZRELMOVEENABLEM) = 0;
  scan();
  start(2.0, 10.0);
  ONE_SCAN(G_BPLCPAUSEBUFFER, *this);
  stop.DONE.value = 1;
  scan();
  ASSERT_EQ(state(), 150);
  ONE_SCAN(G_BPLCSTOPBUFFER, *this);
  scan();
  EXPECT_EQ(state(), 0);
  ONE_SCAN(G_BPLCSTARTBUFFER, *this);
  EXPECT_EQ(G(G_ZMOVEABS).EXECUTE.value, 0);
}

// A failed move ends the cycle (its alarm is the move's), so that a new M150 is a new request.
TEST_F(Cycle, AMoveErrorEndsIt) {
  start(2.0, 10.0);
  rel.ERROR.value = 1;
  scan();
  EXPECT_EQ(state(), 0);
  EXPECT_EQ(rel.EXECUTE.value, 0);
  rel.ERROR.value = 0;
  G(G_BCYCLEZRELMOVEENABLEM) = 0;
  scan();
  start(2.0, 10.0);
  EXPECT_EQ(rel.EXECUTE.value, 1) << "a new request starts again";
}

TEST_F(Cycle, ADistanceOrSpeedThatIsNoNumberIsRefused) {
  start(kNaN, 10.0);
  EXPECT_EQ(state(), 0);
  EXPECT_EQ(rel.EXECUTE.value, 0);
  G(G_BCYCLEZRELMOVEENABLEM) = 0;
  scan();
  start(2.0, 10.0);
  SETL(G_CYCLEZRELMOVEVELM, kNaN);
  scan();
  EXPECT_EQ(state(), 220) << "a speed that became no number stops it";
  EXPECT_EQ(rel.EXECUTE.value, 0);
}

}  // namespace
