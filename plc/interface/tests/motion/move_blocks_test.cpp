// What each move, halt and stop block puts into its entry, and the stop's own posting machine.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "plc/interface/MC_Move.h"
#include "plc/interface/tests/motion/motion_support.h"

namespace {

using BlockCall = std::function<void(Block&, bool execute)>;

// The order is that of the block parameters. The macro needs a Block named `b` in scope, which is
// why the lambdas and tests below call theirs `b`.
#define MOVE_OUTPUTS &b.out.Done, &b.out.Busy, &b.out.Active, &b.out.CommandAborted, &b.out.Error, &b.out.ErrorID

// Inputs: 1.5 Position/Distance, 2.5 Velocity, 3.5 EndVelocity, 4.5 Acceleration, 5.5 Deceleration,
// 6.5 Jerk, 7.5 ContinuousUpdate, MC_Negative_Direction, buffer mode MC_BlendingHigh.
struct FieldCase {
  // Names the failing row in the messages, as all rows run in one test.
  const char* name;
  // Calls the block under test with its inputs fixed; the loop below supplies the Block and a TRUE
  // Execute.
  BlockCall call;
  // The entry type expected in the ring. For a velocity move it depends on the direction: 3 gives
  // the minus type, 1 and 0 the plus type, and the sign of Velocity does not change it (-2.5 with
  // direction 1 is still plus).
  int32_t type;
  // A 0 stands where the block has no such input or passes nothing on: the relative move expects
  // endvel 0 and dir 0, for instance.
  MovePTP_ctrl ptp;  // pos, endvel, vel, acc, dcc, jerk, dir
};

// The inputs differ from one another, so two swapped arguments show up as a wrong field.
// MoveVelocity with direction 0 expects dir 1 in the entry: the block writes the direction it
// settled on, not its raw input.
TEST(MoveBlocks, FillTheirEntryAsTheirTableSays) {
  const FieldCase cases[] = {
      {"MoveAbsolute",
       [](Block& b, bool x) { MC_MoveAbsolute(&b.axis, x, &b.fs, 1.5, 2.5, 4.5, 5.5, 6.5, 3, MC_BlendingHigh, MOVE_OUTPUTS); },
       AxisCmd_Absolute, {1.5, 0.0, 2.5, 4.5, 5.5, 6.5, 3}},
      {"MoveRelative",
       [](Block& b, bool x) { MC_MoveRelative(&b.axis, x, &b.fs, 7.5, 1.5, 2.5, 4.5, 5.5, 6.5, MC_BlendingHigh, MOVE_OUTPUTS); },
       AxisCmd_Relative, {1.5, 0.0, 2.5, 4.5, 5.5, 6.5, 0}},
      {"MoveAdditive",
       [](Block& b, bool x) { MC_MoveAdditive(&b.axis, x, &b.fs, 1.5, 2.5, 4.5, 5.5, 6.5, MC_BlendingHigh, MOVE_OUTPUTS); },
       AxisCmd_Additive, {1.5, 0.0, 2.5, 4.5, 5.5, 6.5, 0}},
      {"Halt", [](Block& b, bool x) { MC_Halt(&b.axis, x, &b.fs, 5.5, 6.5, MC_BlendingHigh, MOVE_OUTPUTS); },
       AxisCmd_Halt, {0.0, 0.0, 0.0, 0.0, 5.5, 6.5, 0}},
      // Braking values that are no finite number: 0, the axis's own limit; the halt is never refused.
      {"Halt, no number",
       [](Block& b, bool x) { MC_Halt(&b.axis, x, &b.fs, NAN, HUGE_VAL, MC_BlendingHigh, MOVE_OUTPUTS); },
       AxisCmd_Halt, {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0}},
      {"MoveVelocity negative",
       [](Block& b, bool x) { MC_MoveVelocity(&b.axis, x, &b.fs, 7.5, 2.5, 4.5, 5.5, 6.5, 3, MC_BlendingHigh, MOVE_OUTPUTS); },
       AxisCmd_Endless_Minus, {0.0, 0.0, 2.5, 4.5, 5.5, 6.5, 3}},
      {"MoveVelocity positive",
       [](Block& b, bool x) { MC_MoveVelocity(&b.axis, x, &b.fs, 7.5, -2.5, 4.5, 5.5, 6.5, 1, MC_BlendingHigh, MOVE_OUTPUTS); },
       AxisCmd_Endless_Plus, {0.0, 0.0, -2.5, 4.5, 5.5, 6.5, 1}},
      {"MoveVelocity direction 0",
       [](Block& b, bool x) { MC_MoveVelocity(&b.axis, x, &b.fs, 7.5, 2.5, 4.5, 5.5, 6.5, 0, MC_BlendingHigh, MOVE_OUTPUTS); },
       AxisCmd_Endless_Plus, {0.0, 0.0, 2.5, 4.5, 5.5, 6.5, 1}},
      {"MoveContinuousAbsolute",
       [](Block& b, bool x) {
         // EndVelocity comes before Velocity in this call: 1.5, 3.5, 2.5 land as pos 1.5, endvel
         // 3.5, vel 2.5. The 7.5 of ContinuousUpdate appears in no expected entry.
         MC_MoveContinuousAbsolute(&b.axis, x, &b.fs, 7.5, 1.5, 3.5, 2.5, 4.5, 5.5, 6.5, 3, MC_BlendingHigh, MOVE_OUTPUTS);
       },
       AxisCmd_ContinousAbs, {1.5, 3.5, 2.5, 4.5, 5.5, 6.5, 3}},
      {"MoveContinuousRelative",
       [](Block& b, bool x) {
         MC_MoveContinuousRelative(&b.axis, x, &b.fs, 7.5, 1.5, 3.5, 2.5, 4.5, 5.5, 6.5, 3, MC_BlendingHigh, MOVE_OUTPUTS);
       },
       AxisCmd_ContinousRel, {1.5, 3.5, 2.5, 4.5, 5.5, 6.5, 3}},
  };
  for (const FieldCase& c : cases) {
    // A new zeroed segment for each row puts the entry into slot 0, where the comparison looks for
    // it.
    NcStandIn nc;
    // Axis 2 together with Block(2) shows that the ring is chosen by the NCADDR of the reference;
    // a block that posted to axis 0 would leave the ring checked here empty.
    nc.set_state(2, MC_Axis_StandStill);
    Block b(2);
    c.call(b, true);
    ASSERT_EQ(nc_ring::count(nc.axis(2).BufQueue), 1) << c.name;
    Axis_Buf_t expect;
    std::memset(&expect, 0, sizeof(expect));  // every byte the block does not fill is 0
    expect.Type = c.type;
    expect.BufData.MovePTP = c.ptp;
    expect.BufferMode = MC_BlendingHigh;
    EXPECT_EQ(std::memcmp(&nc.buf(2, 0), &expect, sizeof(expect)), 0) << c.name;
    // The memcmp above covers this field too, but on a mismatch this line prints the two
    // directions.
    EXPECT_EQ(nc.buf(2, 0).BufData.MovePTP.dir, c.ptp.dir) << c.name;
  }
}

// A velocity move has two directions; anything else would never be carried out.
TEST(MoveBlocks, VelocityMoveRefusesADirectionItCannotTake) {
  // The table above has 0, 1 and 3 accepted; these are values on either side of them and the
  // lowest int32.
  for (int32_t direction : {int32_t{MC_Shortest_Direction}, int32_t{MC_Current_Direction}, -1, 5, INT32_MIN}) {
    NcStandIn nc;
    nc.set_state(0, MC_Axis_StandStill);
    Block b;
    auto call = [&](bool x) { MC_MoveVelocity(&b.axis, x, &b.fs, 0.0, 2.5, 0.0, 0.0, 0.0, direction, 0, MOVE_OUTPUTS); };
    // The refusal is expected in the very call that sees the edge, with nothing posted, so there
    // is no entry whose answer the block would have to wait for. The call with Execute FALSE then
    // clears Error and ErrorID.
    call(true);
    EXPECT_EQ(b.out, out(false, false, false, false, true, MC_ERROR_PARAMETER_NOT_CORRECT)) << direction;
    EXPECT_TRUE(nc_ring::empty(nc.axis(0).BufQueue)) << direction;
    call(false);
    EXPECT_EQ(b.out, out(false, false, false, false, false, 0)) << direction;
  }
}

// MC_Stop has no buffer mode and no Active output, so MOVE_OUTPUTS does not fit it and
// `b.out.Active` keeps whatever the test put there.
void CallStop(Block& b, bool x, double dcc, double jerk) {
  MC_Stop(&b.axis, x, &b.fs, dcc, jerk, &b.out.Done, &b.out.Busy, &b.out.CommandAborted, &b.out.Error, &b.out.ErrorID);
}

// The inputs are double and the entry holds float, so the block has to bound before it narrows:
// 1e300 lies beyond FLT_MAX (about 3.4e38) and must arrive as FLT_MAX, not as infinity.
TEST(Stop, PostsIntoTheCommandRingWithSinglePrecisionLimits) {
  struct Case {
    double dcc, jerk;
    // Typed as float, so that 0.1 is expected with its single precision rounding. The entries are
    // compared byte by byte, which also tells 0.0f from -0.0f: a deceleration or jerk that is no
    // number must become a positive zero.
    float want_dcc, want_jerk;
  } cases[] = {
      {250.0, 1e5, 250.0f, 1e5f},
      {0.1, -3.0, 0.1f, -3.0f},
      // Beyond the float range: the largest float of its sign, which the kernel bounds by the
      // axis's own limit (an infinity would make it refuse the stop).
      {1e300, -1e40, FLT_MAX, -FLT_MAX},
      {3.5e38, HUGE_VAL, FLT_MAX, FLT_MAX},
      // No number: 0, the axis's own limit.
      {NAN, -NAN, 0.0f, 0.0f},
      {static_cast<double>(FLT_MAX), 0.0, FLT_MAX, 0.0f},
  };
  for (const Case& c : cases) {
    NcStandIn nc;
    nc.set_state(0, MC_Axis_DiscreteMotion);
    nc_ring::post(nc.axis(0).BufQueue, Axis_Buf_t{});  // a queued move stays untouched
    // Taken after the move is queued and compared after the stop: the indices and the entry must
    // both be unchanged, so the block itself does not flush the buffered moves.
    const MC_Axis_BufQueue buffered = nc.axis(0).BufQueue;
    Block b;
    CallStop(b, true, c.dcc, c.jerk);
    ASSERT_EQ(nc_ring::count(nc.axis(0).CmdQueue), 1);
    Axis_Cmd_t expect;
    std::memset(&expect, 0, sizeof(expect));
    expect.Type = AxisCmd_Stop;
    expect.CmdData.MoveStop.Dcc = c.want_dcc;
    expect.CmdData.MoveStop.Jerk = c.want_jerk;
    expect.iBufidx = 1;  // the tag of the first post into the slot
    EXPECT_EQ(std::memcmp(&nc.cmd(0, 0), &expect, sizeof(expect)), 0) << c.dcc << " " << c.jerk;
    EXPECT_EQ(std::memcmp(&nc.axis(0).BufQueue, &buffered, sizeof(buffered)), 0);
  }
}

// The test plays the kernel: it marks the posted entry active, aborted or done by hand, and the
// next call of the block must show that.
TEST(Stop, ReportsItsEntryWithoutAnActiveOutput) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_Homing);
  Block b;
  b.out.Active = 7;  // not an output of the stop: never written
  CallStop(b, true, 1.0, 1.0);
  EXPECT_EQ(b.fs.iStopState, STATE_RUN);
  // `bufId` is the slot the stop posted into; the block follows its answer there, so the test
  // writes its answers to the same slot.
  Axis_Cmd_t& e = nc.cmd(0, b.fs.bufId);
  nc_ring::mark_active(e);
  CallStop(b, true, 1.0, 1.0);
  EXPECT_EQ(b.out, out(false, true, 7, false, false, 0));
  // This one code is shown as CommandAborted, with Error and ErrorID left at 0.
  nc_ring::finish_error(e, MC_ERROR_COMMANDABORT);  // a reset overtook it
  CallStop(b, true, 1.0, 1.0);
  EXPECT_EQ(b.out, out(false, false, 7, true, false, 0));
  // With Execute held the result stays and no second stop is posted; the fall of Execute below
  // clears it and readies the block for the next edge.
  CallStop(b, true, 1.0, 1.0);
  EXPECT_EQ(b.out, out(false, false, 7, true, false, 0));
  CallStop(b, false, 1.0, 1.0);
  EXPECT_EQ(b.out, out(false, false, 7, false, false, 0));
  EXPECT_EQ(b.fs.iStopState, STATE_INIT);
  EXPECT_EQ(b.fs.iMoveState, STATE_INIT);  // its own state byte only

  // Done, and the refusals of the admission table.
  CallStop(b, true, 1.0, 1.0);
  nc_ring::finish_done(nc.cmd(0, b.fs.bufId));
  CallStop(b, true, 1.0, 1.0);
  EXPECT_EQ(b.out, out(true, false, 7, false, false, 0));
  CallStop(b, false, 1.0, 1.0);
  // These are refused from the axis state alone, at the edge. The state byte is back at STATE_INIT
  // in the same call, as there is no entry to follow.
  const std::pair<int32_t, uint16_t> refusals[] = {{MC_Axis_SynchronizedMotion, MC_ERROR_AXIS_IS_COUPLING},
                                                    {MC_Axis_ErrorStop, MC_ERROR_AXIS_IS_ERRORSTOP},
                                                    {MC_Axis_Disabled, MC_ERROR_AXIS_NO_POWER}};
  for (const auto& [state, code] : refusals) {
    nc.set_state(0, state);
    CallStop(b, true, 1.0, 1.0);
    EXPECT_EQ(b.out, out(false, false, 7, false, true, code)) << state;
    EXPECT_EQ(b.fs.iStopState, STATE_INIT);
    CallStop(b, false, 1.0, 1.0);
  }
  // The aborted stop and the finished one. Finishing an entry does not take it out of the ring,
  // and the three refusals added none.
  EXPECT_EQ(nc_ring::count(nc.axis(0).CmdQueue), 2);
}

// The ring keeps one slot free to tell full from empty, so it holds AXIS_CMD_QUEUE_NUM - 1
// entries; the last of the blocks finds no room.
TEST(Stop, TenthCommandOfAStalledKernelIsRefusedAndWritesNothing) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_StandStill);
  std::vector<Block> blocks(AXIS_CMD_QUEUE_NUM);
  for (int i = 0; i < AXIS_CMD_QUEUE_NUM - 1; ++i) {
    CallStop(blocks[i], true, 1.0, 1.0);
    ASSERT_EQ(blocks[i].fs.bufId, i);
  }
  // A copy of the whole axis, not just the indices: even an entry written into the free slot
  // without moving the write index would show.
  const MC_Axis_data_t before = nc.axis(0);
  CallStop(blocks.back(), true, 1.0, 1.0);
  EXPECT_EQ(blocks.back().out, out(false, false, false, false, true, MC_ERROR_BUFFERMOD_IS_FULL));
  EXPECT_EQ(std::memcmp(&nc.axis(0), &before, sizeof(before)), 0);
}

}  // namespace
