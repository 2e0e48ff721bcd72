// Profile, superimposed and torque blocks: what they post into the profile, superimposed and
// buffered rings and when they refuse, against a stand-in whose answers the test writes, and on the
// kernel core.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "plc/interface/MC_Move.h"
#include "plc/interface/MC_Profile.h"
#include "plc/interface/tests/motion/motion_support.h"

namespace {

// NaN compares false with any number, so a test such as time_scale <= 0 alone would let it
// through; the refusal table below has a row for it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The order must match the trailing parameters of the blocks, Done first and ErrorID last. The
// argument is expanded six times, so pass a plain object, not an expression with side effects.
#define OUTPUTS(b) &(b).out.Done, &(b).out.Busy, &(b).out.Active, &(b).out.CommandAborted, &(b).out.Error, &(b).out.ErrorID

Out refused(uint16_t code) { return out(false, false, false, false, true, code); }
// An accepted block shows this as well in the very call that posts its entry, so comparing with
// kIdle alone does not prove a post; the tests also look at the rings or at iMoveState.
const Out kIdle = out(false, false, false, false, false, 0);

// A point table of n points: DELTATIME 0.5 + i, value 3.0 + i.
template <class Table, class Point, size_t N>
Table Points(int32_t n, Point (Table::*points)[N], double Point::*value) {
  // All N points are filled whatever n says, so a count of 0, -1 or 21 can be tried while the
  // array itself stays valid. N is deduced from the member array passed in.
  Table t{};
  t.PAIRSNUM = n;
  for (size_t i = 0; i < N; ++i) {
    (t.*points)[i].DELTATIME = 0.5 + i;
    (t.*points)[i].*value = 3.0 + i;
  }
  return t;
}
_MC_TP_REF TimePosition(int32_t n) { return Points(n, &_MC_TP_REF::TP, &_MC_TP::POSITION); }

struct ProfileBlock : Block {
  using Block::Block;
  // Kept as a member so that a test can spoil the count or a single point before the call.
  _MC_TP_REF tp = TimePosition(3);
  void call(bool x, double time_scale = 1.0, double scale = 1.0, double offset = 0.0, int32_t mode = MC_Buffered) {
    MC_PositionProfile(&axis, &tp, x, &fs, true, time_scale, scale, offset, mode, OUTPUTS(*this));
  }
};

TEST(Profile, PointCountIsJudgedBeforeTheAxisState) {
  // The first two rows pair a bad count with a state that would be refused too, so the code
  // returned shows which check runs first. 20 is the largest count accepted; with it, ErrorStop is
  // what gets reported.
  struct Case {
    int32_t pairs;
    int32_t state;
    uint16_t code;
  } cases[] = {
      {0, MC_Axis_ErrorStop, MC_ERROR_PROFILENUM_ERROR},
      {21, MC_Axis_Disabled, MC_ERROR_PROFILENUM_ERROR},
      {-1, MC_Axis_StandStill, MC_ERROR_PROFILENUM_ERROR},
      {20, MC_Axis_ErrorStop, MC_ERROR_AXIS_IS_ERRORSTOP},
      {20, MC_Axis_StandStill, 0},
      {1, MC_Axis_DiscreteMotion, 0},
  };
  for (const Case& c : cases) {
    NcStandIn nc;
    nc.set_state(0, c.state);
    ProfileBlock b;
    b.tp.PAIRSNUM = c.pairs;
    b.call(true);
    EXPECT_EQ(b.out, c.code ? refused(c.code) : kIdle) << c.pairs << " " << c.state;
    // An accepted profile takes one slot in each ring, the points in FormQueue and the command in
    // BufQueue; a refused one takes neither.
    const int posted = c.code ? 0 : 1;
    EXPECT_EQ(nc_ring::count(nc.axis(0).FormQueue), posted) << c.pairs;
    EXPECT_EQ(nc_ring::count(nc.axis(0).BufQueue), posted) << c.pairs;
  }
}

// The three blocks share one expectation: the same times, values and scales must give the same
// form, and only the Type of the buffered entry differs.
TEST(Profile, FormHoldsTheScaledPointsAndTheEntryNamesIt) {
  using Call = std::function<void(Block&, int32_t n, bool x)>;
  struct Case {
    const char* name;
    Call call;
    int32_t code;
  } cases[] = {
      {"position",
       [](Block& b, int32_t n, bool x) {
         // The table lives only until the lambda returns, so the points checked afterwards must
         // have been copied into the form.
         const _MC_TP_REF t = TimePosition(n);
         MC_PositionProfile(&b.axis, &t, x, &b.fs, true, 2.0, 2.0, 10.0, MC_BlendingLow, OUTPUTS(b));
       },
       AxisCmd_PosProfile},
      {"velocity",
       [](Block& b, int32_t n, bool x) {
         const _MC_TV_REF t = Points(n, &_MC_TV_REF::TV, &_MC_TV::VELOCITY);
         MC_VelocityProfile(&b.axis, &t, x, &b.fs, false, 2.0, 2.0, 10.0, MC_BlendingLow, OUTPUTS(b));
       },
       AxisCmd_VelProfile},
      {"acceleration",
       [](Block& b, int32_t n, bool x) {
         const _MC_TA_REF t = Points(n, &_MC_TA_REF::TA, &_MC_TA::ACCELERATION);
         MC_AccelerationProfile(&b.axis, &t, x, &b.fs, false, 2.0, 2.0, 10.0, MC_BlendingLow, OUTPUTS(b));
       },
       AxisCmd_AccProfile},
  };
  for (const Case& c : cases) {
    NcStandIn nc;
    nc.set_state(0, MC_Axis_StandStill);
    MC_Profile_FormQueue& fq = nc.axis(0).FormQueue;
    // Start in the ring's middle; the slot holds an earlier form.
    fq.RdIdx = fq.WdIdx = 7;
    // The fill pattern makes a write to a point beyond PairsNum visible in the comparison with the
    // saved copy.
    std::memset(&fq.Form[7], 0x5A, sizeof(Profile_Form));
    const Profile_Form before = fq.Form[7];
    // A start index unlike the 7 of the profile ring, so that the form's index and the entry's
    // index cannot be mistaken for each other.
    nc.axis(0).BufQueue.RdIdx = nc.axis(0).BufQueue.WdIdx = 30;
    Block b;
    c.call(b, 4, true);
    ASSERT_EQ(b.out, kIdle) << c.name;
    ASSERT_EQ(fq.WdIdx, 8) << c.name;
    const Profile_Form& f = fq.Form[7];
    EXPECT_EQ(f.PairsNum, 4) << c.name;
    for (int i = 0; i < 4; ++i) {
      // Time is divided by the time scale: 0.5 becomes 0.25 and 3.5 becomes 1.75. These values are
      // exact in binary, so plain equality is enough.
      EXPECT_EQ(f.Point[i].DeltaTime, (0.5 + i) / 2.0) << c.name << i;
      EXPECT_EQ(f.Point[i].Profile, 2.0 * (3.0 + i) + 10.0) << c.name << i;  // 3.0 becomes 16.0
    }
    // Points 4 to 19 must still hold the old bytes: only the four points given are written.
    EXPECT_EQ(std::memcmp(&f.Point[4], &before.Point[4], sizeof(Profile_Point) * 16), 0) << c.name;
    Axis_Buf_t expect;
    // The comparison covers the whole entry byte by byte, so the flags and the unused part of the
    // command data must be zero after posting, whatever the slot held.
    std::memset(&expect, 0, sizeof(expect));
    expect.Type = c.code;
    expect.BufData.MoveProfile.index = 7;
    expect.BufferMode = MC_BlendingLow;
    EXPECT_EQ(std::memcmp(&nc.buf(0, 30), &expect, sizeof(expect)), 0) << c.name;
    EXPECT_EQ(b.fs.bufId, 30) << c.name;
    EXPECT_EQ(b.fs.iMoveState, STATE_RUN) << c.name;
  }
}

// Rows with several causes at once fix the order of the checks: axis state, time scale, profile
// ring, buffered ring. A disabled axis with time scale 0 and both rings full, for example, reports
// only the missing power.
TEST(Profile, RefusalsLeaveBothRingsAsTheyWere) {
  struct Case {
    const char* name;
    int32_t state;
    double time_scale;
    bool form_full, buf_full;
    uint16_t code;
  } cases[] = {
      {"admission before the time scale", MC_Axis_Disabled, 0.0, true, true, MC_ERROR_AXIS_NO_POWER},
      {"coupled axis", MC_Axis_SynchronizedMotion, 1.0, false, false, MC_ERROR_AXIS_IS_COUPLING},
      {"time scale 0", MC_Axis_StandStill, 0.0, true, true, MC_ERROR_PROFILE_TIMESCALE_ERROR},
      {"time scale negative", MC_Axis_StandStill, -2.0, false, false, MC_ERROR_PROFILE_TIMESCALE_ERROR},
      {"time scale no number", MC_Axis_StandStill, kNaN, false, false, MC_ERROR_PROFILE_TIMESCALE_ERROR},
      {"profile ring full before the buffered ring", MC_Axis_StandStill, 1.0, true, true, MC_ERROR_PROFILEQUEUE_IS_FULL},
      {"buffered ring full", MC_Axis_StandStill, 1.0, false, true, MC_ERROR_BUFFERMOD_IS_FULL},
  };
  for (const Case& c : cases) {
    NcStandIn nc;
    nc.set_state(0, c.state);
    MC_Axis_data_t& a = nc.axis(0);
    a.FormQueue.RdIdx = 5;
    // Full means the write index stands one behind the read index, here 4 against 5; one slot
    // stays unused so that equal indices can mean empty. For the buffered ring read index 0 puts
    // the write index at the last slot.
    a.FormQueue.WdIdx = c.form_full ? 4 : 5;
    a.BufQueue.RdIdx = 0;
    a.BufQueue.WdIdx = c.buf_full ? AXIS_BUF_QUEUE_NUM - 1 : 0;
    // The whole axis data is saved, so a refusal that wrote a form but moved no index would be
    // caught too. This matters for the last row, where the profile ring has room and the buffered
    // ring has none.
    const MC_Axis_data_t before = a;
    ProfileBlock b;
    b.call(true, c.time_scale);
    EXPECT_EQ(b.out, refused(c.code)) << c.name;
    EXPECT_EQ(std::memcmp(&a, &before, sizeof(before)), 0) << c.name;
    b.call(false);
    EXPECT_EQ(b.out, kIdle) << c.name;
  }
}

TEST(Profile, StalledKernelTakesNineteenProfiles) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_StandStill);
  // Each profile needs an instance of its own, because a block posts on the rising edge of its
  // Execute.
  std::vector<ProfileBlock> blocks(PROFILE_FORM_QUEUE_NUM);
  for (int i = 0; i < PROFILE_FORM_QUEUE_NUM - 1; ++i) {
    blocks[i].call(true);
    ASSERT_EQ(blocks[i].out, kIdle) << i;
    // Both rings start empty at index 0 and advance together, so entry i names form i.
    EXPECT_EQ(nc.buf(0, i).BufData.MoveProfile.index, i);
  }
  const MC_Axis_data_t before = nc.axis(0);
  blocks.back().call(true);
  EXPECT_EQ(blocks.back().out, refused(MC_ERROR_PROFILEQUEUE_IS_FULL));
  EXPECT_EQ(std::memcmp(&nc.axis(0), &before, sizeof(before)), 0);
}

TEST(Profile, FinishesOnDoneOrErrorAndShowsAnAbort) {
  const std::pair<int32_t, Out> ends[] = {
      {0, out(true, false, false, false, false, 0)},
      {MC_ERROR_PROFILETIME_ERROR, refused(MC_ERROR_PROFILETIME_ERROR)},
      {MC_ERROR_COMMANDABORT, out(false, false, false, true, false, 0)},
  };
  for (const auto& [code, shown] : ends) {
    NcStandIn nc;
    nc.set_state(0, MC_Axis_StandStill);
    ProfileBlock b;
    b.call(true);
    // bufId is set by the posting call and names the slot in which this block's command is
    // followed.
    Axis_Buf_t& e = nc.buf(0, b.fs.bufId);
    nc_ring::mark_active(e);
    b.call(true);
    EXPECT_EQ(b.out, out(false, true, true, false, false, 0)) << code;
    if (code == 0)
      nc_ring::finish_done(e);
    else
      nc_ring::finish_error(e, code);
    b.call(true);
    EXPECT_EQ(b.out, shown) << code;
    // A further call with Execute still TRUE must repeat the result; only the FALSE call below
    // clears it.
    b.call(true);
    EXPECT_EQ(b.out, shown) << code;
    b.call(false);
    EXPECT_EQ(b.out, kIdle) << code;
  }
}

// ---- superimposed ------------------------------------------------------------------------------

struct SuperBlock : Block {
  using Block::Block;
  // A start value no call here reports, so a call that leaves the output alone can be told from
  // one that writes 0.0.
  double covered = -1.0;
  void move(bool x, double distance = 2.5) {
    // The 9.0 appears in no field of the entry expected below; the other five values are each
    // different so that a swap would show.
    MC_MoveSuperimposed(&axis, x, &fs, 9.0, distance, 3.5, 4.5, 5.5, 6.5, OUTPUTS(*this), &covered);
  }
  void halt(bool x) { MC_HaltSuperimposed(&axis, x, &fs, 5.5, 6.5, OUTPUTS(*this)); }
};

TEST(Superimposed, EntriesCarryTheirValuesAndAThirdPendingIsRefused) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_DiscreteMotion);
  SuperBlock a, h, third_move, third_halt;
  a.move(true);
  h.halt(true);
  const MC_Superimposed_BufQueue& q = nc.axis(0).SuperQueue;
  // Two pending commands fill this ring, moves and halts counted together.
  ASSERT_EQ(nc_ring::count(q), 2);
  Superimposed_ctrl move{}, halt{};
  std::memset(&move, 0, sizeof(move));
  std::memset(&halt, 0, sizeof(halt));
  move.Type = AxisCmd_MoveSuperimposed;
  move.Distance = 2.5;
  move.VelocityDiff = 3.5;
  move.Acceleration = 4.5;
  move.Deceleration = 5.5;
  move.Jerk = 6.5;
  // A halt carries only its deceleration and jerk; distance, velocity difference and acceleration
  // must stay zero.
  halt.Type = AxisCmd_HaltSuperimposed;
  halt.Deceleration = 5.5;
  halt.Jerk = 6.5;
  EXPECT_EQ(std::memcmp(&q.CmdBuf[0], &move, sizeof(move)), 0);
  EXPECT_EQ(std::memcmp(&q.CmdBuf[1], &halt, sizeof(halt)), 0);

  const MC_Superimposed_BufQueue before = q;
  third_move.move(true);
  third_halt.halt(true);
  EXPECT_EQ(third_move.out, refused(MC_ERROR_BUFFERMOD_IS_FULL));
  EXPECT_EQ(third_halt.out, refused(MC_ERROR_BUFFERMOD_IS_FULL));
  EXPECT_EQ(third_move.covered, -1.0);  // a refused edge leaves it
  EXPECT_EQ(std::memcmp(&q, &before, sizeof(q)), 0);

  // Admitted by the axis state like any move: not on a coupled or disabled axis.
  for (const auto& [state, code] : {std::pair<int32_t, uint16_t>{MC_Axis_SynchronizedMotion, MC_ERROR_AXIS_IS_COUPLING},
                                    {MC_Axis_Disabled, MC_ERROR_AXIS_NO_POWER}}) {
    NcStandIn other;
    other.set_state(0, state);
    SuperBlock s;
    s.move(true);
    EXPECT_EQ(s.out, refused(code)) << state;
    EXPECT_TRUE(nc_ring::empty(other.axis(0).SuperQueue));
  }
}

TEST(Superimposed, CoveredDistanceFollowsTheEntryAndIsHeldUntilExecuteFalls) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_StandStill);
  SuperBlock b;
  // A call without Execute already writes the output: -1.0 becomes 0.0.
  b.move(false);
  EXPECT_EQ(b.covered, 0.0);
  b.move(true);
  Superimposed_ctrl& e = nc.axis(0).SuperQueue.CmdBuf[b.fs.bufId];
  nc_ring::mark_active(e);
  e.CoveredDistance = 0.75;
  b.move(true);
  EXPECT_EQ(b.covered, 0.75);
  EXPECT_EQ(b.out, out(false, true, true, false, false, 0));
  e.CoveredDistance = 2.5;
  nc_ring::finish_done(e);
  b.move(true);
  EXPECT_EQ(b.covered, 2.5);
  EXPECT_EQ(b.out, out(true, false, false, false, false, 0));
  e.CoveredDistance = 99.0;  // the slot is the kernel's again: the block holds its own copy
  b.move(true);
  EXPECT_EQ(b.covered, 2.5);
  EXPECT_EQ(b.fs.dGenericVar1, 2.5);
  b.move(false);
  EXPECT_EQ(b.covered, 0.0);
  EXPECT_EQ(b.out, kIdle);

  // Ended while Execute is already FALSE: straight to idle, nothing shown.
  b.move(true);
  Superimposed_ctrl& f = nc.axis(0).SuperQueue.CmdBuf[b.fs.bufId];
  f.CoveredDistance = 1.0;
  // Dropping Execute does not let go of a running entry: the block stays Busy and still copies the
  // covered distance, here 1.0, until the entry ends.
  b.move(false);
  EXPECT_EQ(b.covered, 1.0);
  EXPECT_EQ(b.out.Busy, 1);
  nc_ring::finish_error(f, MC_ERROR_COMMANDABORT);
  b.move(false);
  EXPECT_EQ(b.covered, 0.0);
  EXPECT_EQ(b.out, kIdle);
}

// ---- torque ------------------------------------------------------------------------------------

struct TorqueBlock : Block {
  using Block::Block;
  // Members, so that a test can change the inputs between calls while Execute stays TRUE.
  double torque = 5.0, velocity = 10.0;
  int32_t direction = MC_Positive_Direction;
  void call(bool x) {
    MC_TorqueControl(&axis, x, &fs, true, torque, 1000.0, velocity, 4.5, 5.5, 6.5, direction, MC_Aborting,
                     OUTPUTS(*this));
  }
};

TEST(Torque, FollowsItsTorqueInputUntilTheKernelEndsTheEntry) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_StandStill);
  TorqueBlock b;
  b.call(true);
  Axis_Buf_t expect;
  std::memset(&expect, 0, sizeof(expect));
  expect.Type = AxisCmd_Torque;
  expect.BufData.MoveTorque = MoveTorque_ctrl{5.0, 1000.0, 10.0, 4.5, 5.5, 6.5, MC_Positive_Direction};
  expect.BufferMode = MC_Aborting;
  Axis_Buf_t& e = nc.buf(0, b.fs.bufId);
  // Checked before anything is marked on the entry, since the comparison includes its flags.
  ASSERT_EQ(std::memcmp(&e, &expect, sizeof(expect)), 0);

  nc_ring::mark_active(e);
  // Both inputs change in the same scan; only one of them may reach the running entry.
  b.torque = 7.0;
  b.velocity = 99.0;
  b.call(true);
  EXPECT_EQ(e.BufData.MoveTorque.torque, 7.0);
  EXPECT_EQ(e.BufData.MoveTorque.vel, 10.0);  // only the torque follows
  EXPECT_EQ(b.out, out(false, true, true, false, false, 0));
  // InTorque is a level of the running entry; Done does not end it.
  nc_ring::finish_done(e);
  // The entry now shows Done while it is active, the picture of a torque that has been reached.
  nc_ring::mark_active(e);
  b.call(true);
  EXPECT_EQ(b.out, out(true, true, true, false, false, 0));
  EXPECT_EQ(b.fs.iTorqueState, STATE_RUN);
  // With the flag withdrawn the block's Done output must fall again, so it may not be latched as
  // it is for a move.
  nc_ring::store_flag(e.Done, false);
  b.call(true);
  EXPECT_EQ(b.out, out(false, true, true, false, false, 0));

  // Ended: the slot is the kernel's again and is not written any more.
  nc_ring::finish_error(e, MC_ERROR_COMMANDABORT);
  // The input changes in the same scan in which the abort is first seen, so the block must notice
  // the end before it writes the torque; the entry has to keep 7.0.
  b.torque = 8.0;
  b.call(true);
  EXPECT_EQ(b.out, out(false, false, false, true, false, 0));
  EXPECT_EQ(e.BufData.MoveTorque.torque, 7.0);
  b.torque = 9.0;
  b.call(true);
  EXPECT_EQ(e.BufData.MoveTorque.torque, 7.0);
  b.call(false);
  EXPECT_EQ(b.out, kIdle);

  // Refusals: the admission table and a full ring.
  nc.set_state(0, MC_Axis_ErrorStop);
  b.call(true);
  EXPECT_EQ(b.out, refused(MC_ERROR_AXIS_IS_ERRORSTOP));
  b.call(false);
  nc.set_state(0, MC_Axis_StandStill);
  // Write index 1 behind read index 2 is a full ring again, this time away from the wrap.
  nc.axis(0).BufQueue.RdIdx = 2;
  nc.axis(0).BufQueue.WdIdx = 1;
  b.call(true);
  EXPECT_EQ(b.out, refused(MC_ERROR_BUFFERMOD_IS_FULL));
}

// ---- on the kernel core ----------------------------------------------------------------------

bool Ended(const Out& o) { return o.Done || o.Error || o.CommandAborted; }

TEST(KernelProfile, FormsStayCountedUntilAStopFlushesThem) {
  KernelScan k;
  std::vector<ProfileBlock> blocks(PROFILE_FORM_QUEUE_NUM);
  auto scan = [&] {
    for (int i = 0; i < PROFILE_FORM_QUEUE_NUM - 1; ++i) blocks[i].call(true);
  };
  // The first pass posts nineteen profiles; the second, after twenty kernel cycles, lets the
  // blocks pick up what became of them.
  scan();
  k.step(20);
  scan();
  // The kernel loads profiles but frees none of their forms: the twentieth finds no room.
  blocks.back().call(true);
  EXPECT_EQ(blocks.back().out, refused(MC_ERROR_PROFILEQUEUE_IS_FULL));
  for (int i = 0; i < PROFILE_FORM_QUEUE_NUM - 1; ++i) EXPECT_EQ(blocks[i].out.Done, 0) << i;
  // Execute has to fall here so that the call after the stop is a new rising edge.
  blocks.back().call(false);

  Block stop;
  // The profile blocks are still called in each scan of the wait, as in a running program.
  ASSERT_GE(ScanUntil(
                k,
                [&] {
                  scan();
                  MC_Stop(&stop.axis, true, &stop.fs, 0.0, 0.0, &stop.out.Done, &stop.out.Busy,
                          &stop.out.CommandAborted, &stop.out.Error, &stop.out.ErrorID);
                },
                [&] { return Ended(stop.out); }),
            0);
  EXPECT_EQ(stop.out, out(true, false, false, false, false, 0));
  k.step();
  blocks.back().call(true);
  EXPECT_EQ(blocks.back().out, kIdle);
  // An idle picture alone would also fit a block that did nothing; the run state shows that the
  // command was taken.
  EXPECT_EQ(blocks.back().fs.iMoveState, STATE_RUN);
}

TEST(KernelProfile, FormWithoutASegmentTimeIsRefusedAndItsSlotFreed) {
  KernelScan k;
  ProfileBlock b;
  // The block accepts this table. The zero time of the second point is found by the kernel, so the
  // error arrives at least one scan after posting, hence the lower bound of 1.
  b.tp.TP[1].DELTATIME = 0.0;
  ASSERT_GE(ScanUntil(k, [&] { b.call(true); }, [&] { return Ended(b.out); }), 1);
  EXPECT_EQ(b.out, refused(MC_ERROR_PROFILETIME_ERROR));
  EXPECT_TRUE(nc_ring::empty(k.hal().Axis[0].FormQueue));
}

TEST(KernelSuperimposed, AddsItsDistanceAndANewerOneAbortsIt) {
  KernelScan k;
  SuperBlock first, second;
  // No other move is running, so the superimposed distance alone takes the axis from 0 to 3.0.
  ASSERT_GE(ScanUntil(k, [&] { first.move(true, 3.0); }, [&] { return Ended(first.out); }), 1);
  EXPECT_EQ(first.out, out(true, false, false, false, false, 0));
  k.step(3);
  EXPECT_NEAR(k.set_pos(0), 3.0, 1e-6);  // within the planner's resolution
  first.move(false);

  // A longer one replaced by a second while it runs.
  ASSERT_GE(ScanUntil(k, [&] { first.move(true, 40.0); }, [&] { return k.set_pos(0) > 5.0; }), 1);
  ASSERT_GE(ScanUntil(
                k,
                [&] {
                  first.move(true, 40.0);
                  second.move(true, 1.0);
                },
                [&] { return Ended(second.out); }),
            1);
  EXPECT_EQ(first.out, out(false, false, false, true, false, 0));
  EXPECT_EQ(second.out, out(true, false, false, false, false, 0));
  // 3.0 plus the full 40.0 would be 43.0; staying below it shows that the rest of the first move
  // was dropped.
  EXPECT_LT(k.set_pos(0), 43.0);
}

TEST(KernelTorque, FollowsTheTorqueInputAndEndsWithAStop) {
  KernelScan k;
  // The maximum must be set first: without one the kernel refuses torque control, as the last test
  // shows.
  k.para(0).dData[AxisTorqueMax] = 20.0;
  TorqueBlock t;
  t.torque = 50.0;  // above the maximum: held there, never reached
  t.direction = MC_Negative_Direction;
  for (int i = 0; i < 100; ++i) {
    t.call(true);
    k.step();
  }
  t.call(true);
  // The input of 50.0 is never reached because the output stops at 20, so the block stays Busy and
  // Active without Done.
  EXPECT_EQ(t.out, out(false, true, true, false, false, 0));
  // The torque input is a positive amount; the negative direction gives the command its sign.
  EXPECT_EQ(k.pins(0).torqueCmd, -20);
  t.torque = 15.0;
  ASSERT_GE(ScanUntil(k, [&] { t.call(true); }, [&] { return t.out.Done != 0; }), 1);
  EXPECT_EQ(t.out, out(true, true, true, false, false, 0));  // InTorque, still Busy
  EXPECT_EQ(k.pins(0).torqueCmd, -15);

  Block stop;
  // The torque block keeps Execute TRUE and is called ahead of the stop in each scan, so the wait
  // also covers its report of the abort.
  ASSERT_GE(ScanUntil(
                k,
                [&] {
                  t.call(true);
                  MC_Stop(&stop.axis, true, &stop.fs, 0.0, 0.0, &stop.out.Done, &stop.out.Busy,
                          &stop.out.CommandAborted, &stop.out.Error, &stop.out.ErrorID);
                },
                [&] { return Ended(stop.out); }),
            0);
  EXPECT_EQ(t.out, out(false, false, false, true, false, 0));
  EXPECT_EQ(stop.out, out(true, false, false, false, false, 0));
  // Ending the command must also take the torque off the drive, not just change the block's
  // outputs.
  EXPECT_EQ(k.pins(0).torqueCmd, 0);
}

TEST(KernelTorque, AnAxisWithoutATorqueMaximumRefusesIt) {
  KernelScan k;
  TorqueBlock t;
  // At least one scan passes before the error, so the block itself accepts the command and the
  // kernel turns it down.
  ASSERT_GE(ScanUntil(k, [&] { t.call(true); }, [&] { return Ended(t.out); }), 1);
  EXPECT_EQ(t.out, refused(MC_ERROR_AXIS_CONFIG_ERROR));
  EXPECT_EQ(k.pins(0).torqueCmd, 0);
}

}  // namespace
