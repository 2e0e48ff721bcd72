// Height following blocks against a stand-in of the NC memory segment whose answers the test writes:
// the kernel's side of following (heights reached, following established, the abort by a newer
// entry) is played here.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plc/interface/MC_Follow.h"
#include "plc/interface/MC_Posting.h"
#include "plc/interface/tests/motion/motion_support.h"

namespace {

// NaN fails every ordered comparison, so a check written as "at or below 0" would let it pass; the
// rows that use it need checks that also refuse what is no number.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Inputs of the follow and leapfrog adapters.
struct Heights {
  // These defaults pass the checks on heights and times: cut 1.0 is below pierce 3.0, the set
  // height is above 0 and the remaining time 0.5 is above 0. A test then changes one field to
  // provoke one refusal.
  bool down_stop = false;
  // set goes to the plain follow-in and leapfrog adapters, pierce and cut to the smooth ones.
  // Changing set has no effect on a smooth adapter.
  double pierce_time = 0.0, pierce = 3.0, cut = 1.0, set = 1.5, cur = 4.0, dis = 0.25;
  double leap = 6.0, lift = 2.0, remain_t = 0.5, remain_dis = 30.0;
  // These values have exact single-precision forms, so the tests can compare the narrowed fields
  // with plain equality.
  double vel = 40.0, acc = 400.0, dcc = 500.0, jerk = 1e4;
  // Differs from the MC_Aborting the posted entries carry, which makes it visible that the input
  // does not reach them.
  int32_t buffer_mode = MC_Buffered;
};

// Outputs beyond the common ones.
struct FollowOut {
  Out o;
  // The smooth adapters have no Done and report pierce_end instead, and leap_done comes from the
  // leapfrog adapters. An output an adapter lacks stays 0 here.
  IEC_BOOL leap_done = 0, pierce_start = 0, pierce_end = 0;
};

// The five adapters behind one call signature.
enum class Adapter { FollowIn, FollowIn2, FollowInSmooth, LeapFrog, LeapFrogSmooth };

// Holds what a caller has to keep between calls: the reference, the function state and the inputs.
// Tests change the inputs between calls, and the next call passes the new values, which is how
// live updates are exercised.
struct FollowBlock {
  explicit FollowBlock(Adapter a, int32_t ncaddr = 0) : adapter(a) {
    axis.NCADDR = ncaddr;
    // Admission reads this mirror and not the segment's state, so the default lets the block post;
    // tests for refusals overwrite it.
    axis.NCTOPLC.AXISSTATE = MC_Axis_StandStill;
  }
  Adapter adapter;
  AXIS_REF axis{};
  FunctionState fs{};
  FollowOut out;
  Heights in;

  void call(bool execute) {
    Out& o = out.o;
    const Heights& h = in;
    switch (adapter) {
      case Adapter::FollowIn:
        MC_MoveFollowIn(&axis, execute, &fs, h.set, h.cur, h.dis, h.vel, h.acc, h.dcc, h.jerk, h.buffer_mode, &o.Done,
                        &o.Busy, &o.Active, &o.Error, &o.ErrorID);
        break;
      case Adapter::FollowIn2:
        MC_MoveFollowIn2(&axis, execute, &fs, h.down_stop, h.set, h.cur, h.dis, h.vel, h.acc, h.dcc, h.jerk,
                         h.buffer_mode, &o.Done, &o.Busy, &o.Active, &o.Error, &o.ErrorID);
        break;
      case Adapter::FollowInSmooth:
        // pierce and cut take the place of the one set height, and the two pierce outputs stand
        // where Done would be.
        MC_MoveFollowIn_Smooth(&axis, execute, &fs, h.down_stop, h.pierce_time, h.pierce, h.cut, h.cur, h.dis, h.vel,
                               h.acc, h.dcc, h.jerk, h.buffer_mode, &out.pierce_start, &out.pierce_end, &o.Busy,
                               &o.Active, &o.Error, &o.ErrorID);
        break;
      case Adapter::LeapFrog:
        MC_MoveLeapFrog(&axis, execute, &fs, h.down_stop, h.set, h.cur, h.dis, h.leap, h.lift, h.remain_t, h.remain_dis,
                        h.vel, h.acc, h.dcc, h.jerk, h.buffer_mode, &out.leap_done, &o.Done, &o.Busy, &o.Active,
                        &o.Error, &o.ErrorID);
        break;
      case Adapter::LeapFrogSmooth:
        MC_MoveLeapFrog_Smooth(&axis, execute, &fs, h.down_stop, h.pierce_time, h.pierce, h.cut, h.cur, h.dis, h.leap,
                               h.lift, h.remain_t, h.remain_dis, h.vel, h.acc, h.dcc, h.jerk, h.buffer_mode,
                               &out.leap_done, &out.pierce_start, &out.pierce_end, &o.Busy, &o.Active, &o.Error,
                               &o.ErrorID);
        break;
    }
  }
};

struct FollowOutBlock {
  Block b;
  void call(bool execute, int32_t mode = MC_Aborting) {
    MC_MoveFollowOut(&b.axis, execute, &b.fs, 750.0, 2e4, mode, &b.out.Done, &b.out.Busy, &b.out.CommandAborted,
                     &b.out.Error, &b.out.ErrorID);
  }
};

TEST(FollowIn, EachAdapterPostsItsEntryWithItsHeightsAsSinglePrecision) {
  struct Case {
    const char* name;
    Adapter adapter;
    Heights in;
    int32_t type;
    // In a plain entry both heights are the same, as in 1.5 and 1.5; a smooth one goes from pierce
    // to cut, as in 3.0 and 1.0.
    float setH1, setH2, t_Hs;
    uint8_t down_stop;
  };
  Heights down;
  down.down_stop = true;
  down.pierce_time = 0.8;
  // With cut equal to pierce (3.0) there are no two stages left, so the smooth adapters post the
  // plain follow-in or leapfrog type. The pierce time 0.8 is still written.
  Heights same = down;
  same.cut = same.pierce;
  const Case cases[] = {
      {"follow-in", Adapter::FollowIn, down, AxisCmd_FollowIn, 1.5f, 1.5f, 0.0f, 0},  // no DownStop input
      {"follow-in 2", Adapter::FollowIn2, down, AxisCmd_FollowIn, 1.5f, 1.5f, 0.0f, 1},
      {"smooth", Adapter::FollowInSmooth, down, AxisCmd_Smooth, 3.0f, 1.0f, 0.8f, 1},
      {"smooth, one height", Adapter::FollowInSmooth, same, AxisCmd_FollowIn, 3.0f, 3.0f, 0.8f, 1},
      {"leapfrog", Adapter::LeapFrog, down, AxisCmd_LeapFrog, 1.5f, 1.5f, 0.0f, 1},
      {"leapfrog smooth", Adapter::LeapFrogSmooth, down, AxisCmd_FrogSmooth, 3.0f, 1.0f, 0.8f, 1},
      {"leapfrog smooth, one height", Adapter::LeapFrogSmooth, same, AxisCmd_LeapFrog, 3.0f, 3.0f, 0.8f, 1},
  };
  for (const Case& c : cases) {
    NcStandIn nc;
    nc.set_state(0, MC_Axis_StandStill);
    FollowBlock b(c.adapter);
    b.in = c.in;
    b.call(true);
    // Fatal, because without a posted entry the slot read next would hold nothing the block wrote.
    ASSERT_EQ(b.fs.iFollowInState, STATE_RUN) << c.name;
    EXPECT_EQ(b.out.o, out(false, false, false, false, false, 0)) << c.name;  // Busy from the next call
    const Axis_Buf_t& e = nc.buf(0, 0);
    EXPECT_EQ(e.Type, c.type) << c.name;
    EXPECT_EQ(e.BufferMode, MC_Aborting) << c.name;  // whatever BufferMode says
    EXPECT_EQ(e.Done | e.Active | e.Error, 0) << c.name;
    // The entry type decides which member of BufData was filled, so the checks split on it:
    // follow-in and smooth share one layout, the two leapfrog types the other.
    if (c.type == AxisCmd_FollowIn || c.type == AxisCmd_Smooth) {
      const MoveFollowIn_ctrl& m = e.BufData.MoveFollowIn;
      EXPECT_EQ(m.DownStop, c.down_stop) << c.name;
      EXPECT_EQ(m.setH1, c.setH1) << c.name;
      EXPECT_EQ(m.setH2, c.setH2) << c.name;
      EXPECT_EQ(m.t_Hs, c.t_Hs) << c.name;
      EXPECT_EQ(m.curH, 4.0f) << c.name;
      EXPECT_EQ(m.Dis, 0.25f) << c.name;
      EXPECT_EQ(m.Vel, 40.0f) << c.name;
      EXPECT_EQ(m.Acc, 400.0f) << c.name;
      EXPECT_EQ(m.Dcc, 500.0f) << c.name;
      EXPECT_EQ(m.Jerk, 1e4f) << c.name;
      EXPECT_EQ(m.H1_Done, 0) << c.name;
    } else {
      const MoveLeapFrog_ctrl& m = e.BufData.MoveLeapFrog;
      EXPECT_EQ(m.DownStop, c.down_stop) << c.name;
      EXPECT_EQ(m.setH1, c.setH1) << c.name;
      EXPECT_EQ(m.setH2, c.setH2) << c.name;
      EXPECT_EQ(m.t_Hs, c.t_Hs) << c.name;
      EXPECT_EQ(m.curH, 4.0f) << c.name;
      EXPECT_EQ(m.Dis, 0.25f) << c.name;
      EXPECT_EQ(m.LeapH, 6.0f) << c.name;
      EXPECT_EQ(m.LiftH, 2.0f) << c.name;
      EXPECT_EQ(m.RemainT, 0.5f) << c.name;
      EXPECT_EQ(m.RemainDis, 30.0f) << c.name;
      EXPECT_EQ(m.Vel, 40.0f) << c.name;
      EXPECT_EQ(m.Jerk, 1e4f) << c.name;
      EXPECT_EQ(m.Hs_Done | m.H1_Done, 0) << c.name;
    }
  }
}

// Heights are compared as doubles: two that differ below single precision still make a smooth
// entry. A value that does not fit a float is refused at the edge (nothing posted); a live value
// beyond the float range is written as the infinity of its sign, which the kernel does not take.
TEST(FollowIn, ComparesTheDoublesAndNarrowsExplicitly) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_StandStill);
  FollowBlock b(Adapter::FollowInSmooth);
  // The doubles differ by 1e-12, but floats near 2.0 are about 2.4e-7 apart, so both narrow to
  // 2.0. The type is then smooth while setH1 equals setH2; comparing after narrowing would have
  // chosen the plain type.
  b.in.pierce = 2.0 + 1e-12;
  b.in.cut = 2.0;
  b.call(true);
  const MoveFollowIn_ctrl& m = nc.buf(0, 0).BufData.MoveFollowIn;
  EXPECT_EQ(nc.buf(0, 0).Type, AxisCmd_Smooth);
  EXPECT_EQ(m.setH1, m.setH2);
  nc_ring::mark_active(nc.buf(0, 0));
  // The entry is running now, so there is no edge and no refusal: the value is passed on as an
  // infinity. The same 1e300 at the rising edge is refused in the next test.
  b.in.cur = 1e300;
  b.in.dis = -1e300;
  b.call(true);
  EXPECT_EQ(m.curH, std::numeric_limits<float>::infinity());
  EXPECT_EQ(m.Dis, -std::numeric_limits<float>::infinity());
}

TEST(FollowIn, ValuesThatDoNotFitAFloatAreRefusedAtTheEdge) {
  struct Case {
    const char* name;
    Adapter adapter;
    double Heights::*field;
    double value;
  };
  // 3.5e38 lies just above the largest float, about 3.4028e38, so it tests the bound closely; NaN
  // and infinity are refused with the same code.
  const Case cases[] = {
      {"measured height", Adapter::FollowIn2, &Heights::cur, 1e300},
      {"distance", Adapter::FollowInSmooth, &Heights::dis, -1e40},
      {"velocity", Adapter::FollowIn, &Heights::vel, kNaN},
      {"deceleration", Adapter::FollowIn2, &Heights::dcc, 3.5e38},
      {"jerk", Adapter::LeapFrog, &Heights::jerk, std::numeric_limits<double>::infinity()},
      {"pierce time", Adapter::FollowInSmooth, &Heights::pierce_time, kNaN},
      {"leap height", Adapter::LeapFrog, &Heights::leap, 1e39},
      {"remaining distance", Adapter::LeapFrogSmooth, &Heights::remain_dis, -1e39},
      {"remaining time", Adapter::LeapFrog, &Heights::remain_t, 1e39},
  };
  for (const Case& c : cases) {
    NcStandIn nc;
    nc.set_state(0, MC_Axis_StandStill);
    FollowBlock b(c.adapter);
    b.in.*c.field = c.value;
    b.call(true);
    EXPECT_EQ(b.out.o, out(false, false, false, false, true, MC_ERROR_PARAMETER_NOT_CORRECT)) << c.name;
    // The state stays at its start value, so the refused edge leaves no run that would later be
    // taken for a posted entry.
    EXPECT_EQ(b.fs.iFollowInState, STATE_INIT) << c.name;
    EXPECT_TRUE(nc_ring::empty(nc.axis(0).BufQueue)) << c.name;
  }
}

// A height the head would follow at or below the sheet (0 or below as the kernel takes it, in
// single precision) is refused at the edge with MC_ERROR_PARAMETER_NOT_CORRECT: nothing is posted.
TEST(FollowIn, AHeightAtOrBelowTheSheetIsRefused) {
  struct Case {
    const char* name;
    Adapter adapter;
    double Heights::*field;
    double value;
  };
  // 1e-50 is above 0 as a double but narrows to 0, since the smallest positive float is about
  // 1.4e-45. The check therefore has to look at the narrowed height.
  const Case cases[] = {
      {"set height 0", Adapter::FollowIn, &Heights::set, 0.0},
      {"set height below 0", Adapter::FollowIn2, &Heights::set, -1.0},
      {"set height 0 as a float", Adapter::FollowIn, &Heights::set, 1e-50},
      {"cut height 0", Adapter::FollowInSmooth, &Heights::cut, 0.0},
      {"cut height below 0", Adapter::LeapFrogSmooth, &Heights::cut, -0.5},
      {"leapfrog set height 0", Adapter::LeapFrog, &Heights::set, 0.0},
      {"leapfrog set height below 0", Adapter::LeapFrog, &Heights::set, -2.0},
  };
  for (const Case& c : cases) {
    NcStandIn nc;
    nc.set_state(0, MC_Axis_StandStill);
    FollowBlock b(c.adapter);
    b.in.*c.field = c.value;
    b.call(true);
    EXPECT_EQ(b.out.o, out(false, false, false, false, true, MC_ERROR_PARAMETER_NOT_CORRECT)) << c.name;
    EXPECT_EQ(b.fs.iFollowInState, STATE_INIT) << c.name;
    EXPECT_TRUE(nc_ring::empty(nc.axis(0).BufQueue)) << c.name;
  }
}

TEST(FollowIn, RefusalsAtTheEdgeInTheirOrder) {
  struct Case {
    const char* name;
    Adapter adapter;
    int32_t mirror_state;
    double pierce, cut, remain_t;
    uint16_t code;
  };
  // Rows with two faults fix the order of the checks: axis state first, then remaining time, then
  // pierce against cut. With cut 1.5 above pierce 1.0 and time -1.0, the time error is shown.
  const Case cases[] = {
      {"cut above pierce", Adapter::FollowInSmooth, MC_Axis_StandStill, 1.0, 1.5, 0.5, MC_ERROR_SMOOTH_HEIGHT_ERROR},
      {"leapfrog cut above pierce", Adapter::LeapFrogSmooth, MC_Axis_StandStill, 1.0, 1.5, 0.5,
       MC_ERROR_SMOOTH_HEIGHT_ERROR},
      {"no remaining time", Adapter::LeapFrog, MC_Axis_StandStill, 3.0, 1.0, 0.0, MC_ERROR_LEAPFROG_TIME_ERROR},
      {"NaN remaining time", Adapter::LeapFrog, MC_Axis_StandStill, 3.0, 1.0, kNaN, MC_ERROR_LEAPFROG_TIME_ERROR},
      {"time before heights", Adapter::LeapFrogSmooth, MC_Axis_StandStill, 1.0, 1.5, -1.0,
       MC_ERROR_LEAPFROG_TIME_ERROR},
      {"admission before time", Adapter::LeapFrog, MC_Axis_Disabled, 3.0, 1.0, 0.0, MC_ERROR_AXIS_NO_POWER},
      {"admission before heights", Adapter::FollowInSmooth, MC_Axis_Homing, 1.0, 1.5, 0.5, MC_ERROR_AXIS_IS_HOMING},
      {"self-tuning", Adapter::FollowIn, MC_Axis_SelfTuning, 3.0, 1.0, 0.5, MC_ERROR_AXIS_IS_SELFTUNING},
  };
  for (const Case& c : cases) {
    NcStandIn nc;
    nc.set_state(0, MC_Axis_StandStill);
    FollowBlock b(c.adapter);
    b.axis.NCTOPLC.AXISSTATE = c.mirror_state;
    b.in.pierce = c.pierce;
    b.in.cut = c.cut;
    b.in.remain_t = c.remain_t;
    const Out refused = out(false, false, false, false, true, c.code);
    for (int i = 0; i < 3; ++i) {  // held until Execute falls
      b.call(true);
      EXPECT_EQ(b.out.o, refused) << c.name;
      EXPECT_EQ(b.fs.iFollowInState, STATE_INIT) << c.name;
    }
    EXPECT_TRUE(nc_ring::empty(nc.axis(0).BufQueue)) << c.name;
    b.call(false);
    EXPECT_EQ(b.out.o, out(false, false, false, false, false, 0)) << c.name;
  }
}

// Admission reads the reference's status mirror, not the live state.
TEST(FollowIn, AdmissionReadsTheStatusMirror) {
  // The live axis has no power while the mirror says standstill, and the entry is posted. The
  // second half swaps the roles: a standing axis with ErrorStop in the mirror is refused.
  NcStandIn nc;
  nc.set_state(0, MC_Axis_Disabled);
  FollowBlock b(Adapter::FollowIn2);
  b.axis.NCTOPLC.AXISSTATE = MC_Axis_StandStill;
  b.call(true);
  EXPECT_EQ(b.fs.iFollowInState, STATE_RUN);

  nc.set_state(0, MC_Axis_StandStill);
  FollowBlock refused(Adapter::FollowIn2);
  refused.axis.NCTOPLC.AXISSTATE = MC_Axis_ErrorStop;
  refused.call(true);
  EXPECT_EQ(refused.out.o, out(false, false, false, false, true, MC_ERROR_AXIS_IS_ERRORSTOP));
}

TEST(FollowIn, LiveEntryFollowsHeightsAndDistanceUntilTheKernelEndsIt) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_StandStill);
  FollowBlock b(Adapter::FollowInSmooth);
  b.call(true);
  Axis_Buf_t& e = nc.buf(0, 0);
  const MoveFollowIn_ctrl& m = e.BufData.MoveFollowIn;
  nc_ring::mark_active(e);
  b.call(true);
  EXPECT_EQ(b.out.o, out(false, true, true, false, false, 0));

  // A changed height, measured height, distance or DownStop reaches the entry with the next call;
  // the dynamics stay as posted.
  b.in.pierce = 2.5;
  b.in.cut = 0.75;
  b.in.cur = 3.25;
  b.in.dis = 0.5;
  b.in.down_stop = true;
  // Velocity and pierce time change too, but the entry keeps the posted 40.0 and 0.0: the live
  // writes cover heights, distance and DownStop, not the rest.
  b.in.vel = 99.0;
  b.in.pierce_time = 9.0;
  b.call(true);
  EXPECT_EQ(m.setH1, 2.5f);
  EXPECT_EQ(m.setH2, 0.75f);
  EXPECT_EQ(m.curH, 3.25f);
  EXPECT_EQ(m.Dis, 0.5f);
  EXPECT_EQ(m.DownStop, 1);
  EXPECT_EQ(m.Vel, 40.0f);
  EXPECT_EQ(m.t_Hs, 0.0f);

  // The pierce height reached, then following at the cutting height: the entry stays current.
  e.BufData.MoveFollowIn.H1_Done = 1;
  b.call(true);
  EXPECT_EQ(b.out.pierce_start, 1);
  EXPECT_EQ(b.out.pierce_end, 0);
  // Done and active together: the kernel has reached the cutting height but the entry remains
  // current, so pierce_end rises while Busy and Active stay 1.
  nc_ring::finish_done(e);
  nc_ring::mark_active(e);
  b.call(true);
  EXPECT_EQ(b.out.pierce_start, 1);
  EXPECT_EQ(b.out.pierce_end, 1);
  EXPECT_EQ(b.out.o.Busy, 1);
  EXPECT_EQ(b.out.o.Active, 1);
  EXPECT_EQ(b.fs.iFollowInState, STATE_RUN);

  // Execute falling keeps the block following.
  b.in.cur = 3.0;
  b.call(false);
  EXPECT_EQ(b.out.o.Busy, 1);
  EXPECT_EQ(b.out.o.Active, 1);
  EXPECT_EQ(m.curH, 3.0f);
  EXPECT_EQ(nc_ring::count(nc.axis(0).BufQueue), 1);

  // A newer aborting entry ends it: with Execute FALSE the block returns to idle without a word,
  // and the call that sees the end leaves the entry as the kernel left it.
  nc_ring::finish_error(e, MC_ERROR_COMMANDABORT);
  // Copied after the abort is written and before the block sees it. Height 7.0 is then offered to
  // the block, and the bytes must still match, since the slot no longer belongs to it.
  const Axis_Buf_t ended = e;
  b.in.cur = 7.0;
  b.call(false);
  EXPECT_EQ(b.out.o, out(false, false, false, false, false, 0));
  EXPECT_EQ(b.out.pierce_start | b.out.pierce_end, 0);
  EXPECT_EQ(b.fs.iFollowInState, STATE_INIT);
  EXPECT_EQ(std::memcmp(&e, &ended, sizeof(e)), 0);
}

// A new rising Execute while the entry follows is a new request: it posts a new entry in its place,
// and the block shows that entry's outcome, not the Done (or pierce end) the first one had reached.
TEST(FollowIn, ANewEdgeWhileFollowingPostsANewEntryAndShowsItsOutcome) {
  // The two adapters report the end through different outputs, Done and pierce_end, which is why
  // the checks below accept either.
  for (Adapter a : {Adapter::FollowIn2, Adapter::FollowInSmooth}) {
    NcStandIn nc;
    nc.set_state(0, MC_Axis_StandStill);
    FollowBlock b(a);
    b.call(true);
    Axis_Buf_t& first = nc.buf(0, 0);
    first.BufData.MoveFollowIn.H1_Done = 1;
    nc_ring::finish_done(first);
    nc_ring::mark_active(first);
    b.call(true);
    // Execute has to fall before it can rise again. The block goes on following here, so the fall
    // alone does not lose the first entry's result.
    b.call(false);
    EXPECT_TRUE(b.out.o.Done || b.out.pierce_end);

    b.call(true);
    // The first entry stays in the ring and the new one goes in behind it; ending the first is the
    // kernel's part. Outputs are reset in this same call.
    EXPECT_EQ(nc_ring::count(nc.axis(0).BufQueue), 2);
    EXPECT_EQ(b.out.o.Done, 0);
    EXPECT_EQ(b.out.pierce_start | b.out.pierce_end, 0);
    Axis_Buf_t& second = nc.buf(0, 1);
    nc_ring::mark_active(second);
    b.call(true);
    // The first entry is still marked done, so a 0 in Done shows that the block now reads the
    // second one.
    EXPECT_EQ(b.out.o, out(false, true, true, false, false, 0));
    EXPECT_EQ(b.out.pierce_start | b.out.pierce_end, 0);
    second.BufData.MoveFollowIn.H1_Done = 1;
    nc_ring::finish_done(second);
    nc_ring::mark_active(second);
    b.call(true);
    EXPECT_TRUE(b.out.o.Done || b.out.pierce_end);
  }
}

TEST(LeapFrog, ShowsTheLeapAndKeepsRemainingTimeAndDistanceLive) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_StandStill);
  FollowBlock b(Adapter::LeapFrog);
  b.call(true);
  Axis_Buf_t& e = nc.buf(0, 0);
  const MoveLeapFrog_ctrl& m = e.BufData.MoveLeapFrog;
  // Remaining time and distance are rewritten in the entry while the run goes on, already before
  // the kernel marks it active; the leap height stays at the posted 6.0 although the input is now
  // 8.0.
  b.in.remain_t = 0.125;
  b.in.remain_dis = 12.0;
  b.in.leap = 8.0;  // posted once
  b.call(true);
  EXPECT_EQ(m.RemainT, 0.125f);
  EXPECT_EQ(m.RemainDis, 12.0f);
  EXPECT_EQ(m.LeapH, 6.0f);
  // Finishing the leap alone raises leap_done. Done waits until the entry itself is finished.
  e.BufData.MoveLeapFrog.Hs_Done = 1;
  b.call(true);
  EXPECT_EQ(b.out.leap_done, 1);
  EXPECT_EQ(b.out.o.Done, 0);
  e.BufData.MoveLeapFrog.H1_Done = 1;
  nc_ring::finish_done(e);
  b.call(true);
  EXPECT_EQ(b.out.leap_done, 1);
  // Done does not end the block: Busy and Active stay 1 because following goes on in place.
  EXPECT_EQ(b.out.o, out(true, true, true, false, false, 0));

  // A fault while Execute is held: Error with the kernel's code until Execute falls, every flag
  // cleared.
  nc_ring::finish_error(e, MC_ERROR_FOLLOW_TIME_OUT);
  b.call(true);
  EXPECT_EQ(b.out.o, out(false, false, false, false, true, MC_ERROR_FOLLOW_TIME_OUT));
  EXPECT_EQ(b.out.leap_done, 0);
  // The wait state keeps the error visible for as long as Execute is TRUE; a call with FALSE leads
  // back to the start state.
  EXPECT_EQ(b.fs.iFollowInState, STATE_WAIT);
  b.call(true);
  EXPECT_EQ(b.out.o, out(false, false, false, false, true, MC_ERROR_FOLLOW_TIME_OUT));
  b.call(false);
  EXPECT_EQ(b.out.o, out(false, false, false, false, false, 0));
  EXPECT_EQ(b.fs.iFollowInState, STATE_INIT);
}

// With Execute held, an abort shows as Error 51: the follow blocks have no CommandAborted.
TEST(FollowIn, AbortWithExecuteHeldIsAnError) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_StandStill);
  FollowBlock b(Adapter::FollowIn);
  b.call(true);
  // The entry was not yet active, and its abort still reaches the block. With Execute FALSE the
  // same end would be silent, as the live-entry test shows.
  nc_ring::finish_error(nc.buf(0, 0), MC_ERROR_COMMANDABORT);
  b.call(true);
  EXPECT_EQ(b.out.o, out(false, false, false, false, true, MC_ERROR_COMMANDABORT));
  b.call(true);
  EXPECT_EQ(b.out.o, out(false, false, false, false, true, MC_ERROR_COMMANDABORT));
  b.call(false);
  EXPECT_EQ(b.out.o, out(false, false, false, false, false, 0));
}

TEST(FollowIn, FullRingPostsNothing) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_StandStill);
  MC_Axis_BufQueue& q = nc.axis(0).BufQueue;
  // The write index stands one behind the read index. One more entry would make them equal, which
  // is how an empty ring looks, so one slot stays unused.
  q.RdIdx = 1;
  q.WdIdx = 0;  // full
  FollowBlock full(Adapter::LeapFrogSmooth);
  full.call(true);
  EXPECT_EQ(full.out.o, out(false, false, false, false, true, MC_ERROR_BUFFERMOD_IS_FULL));
  EXPECT_EQ(q.WdIdx, 0);
}

TEST(FollowOut, AdmittedOnlyWhileFollowingAndHeldUntilExecuteFalls) {
  struct Case {
    int32_t state;
    uint16_t code;
  } refusals[] = {
      {MC_Axis_StandStill, MC_ERROR_CURMODE_NOT_FOLLOWIN}, {MC_Axis_DiscreteMotion, MC_ERROR_CURMODE_NOT_FOLLOWIN},
      {MC_Axis_Undefined, MC_ERROR_AXIS_CONFIG_ERROR},     {MC_Axis_Disabled, MC_ERROR_AXIS_NO_POWER},
      {MC_Axis_Calibration, MC_ERROR_AXIS_IS_CALIBRATING},
  };
  for (const Case& c : refusals) {
    NcStandIn nc;
    // This block is admitted on the live state, so the segment is set here and not the mirror.
    nc.set_state(0, c.state);
    FollowOutBlock f;
    f.call(true);
    // Idle, the block is Busy while Execute is TRUE, a refused edge included.
    EXPECT_EQ(f.b.out, out(false, true, false, false, true, c.code)) << c.state;
    f.call(true);
    EXPECT_EQ(f.b.out, out(false, true, false, false, true, c.code)) << c.state;
    EXPECT_TRUE(nc_ring::empty(nc.axis(0).BufQueue));
    f.call(false);
    EXPECT_EQ(f.b.out, out(false, false, false, false, false, 0));
  }

  NcStandIn nc;
  nc.set_state(0, MC_Axis_Following);
  FollowOutBlock f;
  f.call(true, MC_Buffered);
  EXPECT_EQ(f.b.out, out(false, true, false, false, false, 0));
  const Axis_Buf_t& e = nc.buf(0, 0);
  EXPECT_EQ(e.Type, AxisCmd_FollowOut);
  EXPECT_EQ(e.BufferMode, MC_Aborting) << "a follow-out always takes over from following";
  EXPECT_EQ(e.BufData.MoveFollowOut.Dcc, 750.0);
  EXPECT_EQ(e.BufData.MoveFollowOut.Jerk, 2e4);
  f.call(true);
  EXPECT_EQ(f.b.out, out(false, true, false, false, false, 0));
  // With the entry done, Busy drops and Done stays up for as long as Execute is TRUE.
  nc_ring::finish_done(nc.buf(0, 0));
  f.call(true);
  EXPECT_EQ(f.b.out, out(true, false, false, false, false, 0));
  f.call(true);
  EXPECT_EQ(f.b.out, out(true, false, false, false, false, 0));
  f.call(false);
  EXPECT_EQ(f.b.out, out(false, false, false, false, false, 0));
}

TEST(FollowOut, EndThatExecuteDoesNotWaitForIsNeverShown) {
  struct Case {
    bool error;
    int32_t code;
    Out held;  // shown while Execute stays TRUE
  } cases[] = {
      {false, 0, out(true, false, false, false, false, 0)},
      {true, MC_ERROR_COMMANDABORT, out(false, false, false, true, false, 0)},
      {true, MC_ERROR_FOLLOW_TIME_OUT, out(false, false, false, false, true, MC_ERROR_FOLLOW_TIME_OUT)},
  };
  for (const Case& c : cases) {
    for (bool held : {true, false}) {
      NcStandIn nc;
      nc.set_state(0, MC_Axis_Following);
      FollowOutBlock f;
      f.call(true);
      // Runs before the entry ends, so with held false Execute has already fallen when the outcome
      // arrives, and the next call goes straight to the start state without showing it.
      f.call(held);
      Axis_Buf_t& e = nc.buf(0, 0);
      c.error ? nc_ring::finish_error(e, c.code) : nc_ring::finish_done(e);
      f.call(held);
      EXPECT_EQ(f.b.out, held ? c.held : out(false, false, false, false, false, 0)) << c.code << held;
      EXPECT_EQ(f.b.fs.iFollowOutState, held ? STATE_WAIT : STATE_INIT);
    }
  }
}

TEST(ExternalAdditive, WritesTheSlotAtEveryCall) {
  NcStandIn nc;
  AXIS_REF axis{};
  // A slot other than 0 also shows that the address picks the axis.
  axis.NCADDR = 4;
  Out o;
  const ManageVelAdditive_ctrl& a = nc.axis(4).Special[SpecialCmd_VelAddi].VelAdditive;
  MC_ExternalAdditive(&axis, true, MC_Additive_Pos, 12.5, -3.0, &o.Done, &o.Busy, &o.Active, &o.Error, &o.ErrorID);
  // Done, Busy and Active rise together in the same call; there is no entry to wait for.
  EXPECT_EQ(o, out(true, true, true, false, false, 0));
  EXPECT_EQ(a.Enable, 1);
  EXPECT_EQ(a.AdditiveMode, MC_Additive_Pos);
  EXPECT_EQ(a.Velocity, 12.5);
  EXPECT_EQ(a.Distance, -3.0);
  // Switching off still writes mode, velocity and distance, so the slot takes 1.0 and 2.0 rather
  // than keeping the last active values.
  MC_ExternalAdditive(&axis, false, MC_Additive_Vel, 1.0, 2.0, &o.Done, &o.Busy, &o.Active, &o.Error, &o.ErrorID);
  EXPECT_EQ(o, out(false, false, false, false, false, 0));
  EXPECT_EQ(a.Enable, 0);
  EXPECT_EQ(a.AdditiveMode, MC_Additive_Vel);
  EXPECT_EQ(a.Velocity, 1.0);
  EXPECT_EQ(a.Distance, 2.0);
}

}  // namespace
