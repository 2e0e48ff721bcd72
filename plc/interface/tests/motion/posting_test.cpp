// Status mirror, admission table, ring inserts and the posting machine of the move driver, against a
// stand-in of the NC memory segment whose answers the test writes itself.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "nc/NC_Kernel.h"
#include "plc/interface/MC_AxisRef.h"
#include "plc/interface/MC_Move.h"
#include "plc/interface/MC_Posting.h"
#include "plc/interface/tests/motion/motion_support.h"

namespace {

TEST(ReadStatus, CopiesEveryStatusFieldOfTheSlot) {
  NcStandIn nc;
  MC_NcToPlc& s = nc.axis(7).NcToPlc;
  for (int i = 0; i < NTP_BOOL_NUM; ++i) s.bState[i] = static_cast<uint8_t>(10 + i);
  for (int i = 0; i < NTP_INT_NUM; ++i) s.iState[i] = 100 + i;
  for (int i = 0; i < NTP_DOUBLE_NUM; ++i) s.dState[i] = 0.5 + i;
  s.iState[NTP_HomingState] = 1;
  AXIS_REF ref{};
  ref.NCADDR = 7;
  ReadStatus(&ref);
  const NCTOPLC_AXIS_REF& m = ref.NCTOPLC;
  EXPECT_EQ(m.HOMINGSTATE, 1);
  const uint8_t bools[] = {m.POSSOFTWARN, m.NEGSOFTWARN, m.POWERPOSWARN, m.POWERNEGWARN,
                           m.POSLAGWARN,  m.DRIVEERROR,  m.HEIGHTWARN};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(bools[i], 10 + i) << i;  // copied as they stand
  const int32_t ints[] = {m.DRIVESTATE, m.CURMODE, m.AXISID, m.ERRORCODE, m.AXISSTATE, m.DRIVEERRORCODE, m.HEIGHTCAP};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(ints[i], 101 + i) << i;
  const double doubles[] = {m.ACTPOS,    m.ACTVELO,   m.SETPOS,   m.SETVELO, m.SETACC,      m.SETJERK,
                            m.TARGETPOS, m.SETTORQUE, m.ACTTORQUE, m.POSLAG, m.GANTRYERROR, m.ACTHEIGHT};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(doubles[i], 0.5 + i) << i;
  EXPECT_EQ(ref.NCADDR, 7);
  EXPECT_EQ(ref.PLCTONC.MASTERID, 0);

  // Homed only for homing status exactly 1.
  for (int32_t homing : {0, 2, -1, 257, INT32_MIN}) {
    s.iState[NTP_HomingState] = homing;
    ReadStatus(&ref);
    EXPECT_EQ(ref.NCTOPLC.HOMINGSTATE, 0) << homing;
  }
}

TEST(ReadStatus, LeavesTheMirrorOfAReferenceOutsideTheAxisTable) {
  NcStandIn nc;
  for (int32_t ncaddr : {-1, NC_AXIS_SLOT_NUM, INT32_MIN, INT32_MAX}) {
    AXIS_REF ref;
    std::memset(&ref, 0xA5, sizeof(ref));
    ref.NCADDR = ncaddr;
    const AXIS_REF before = ref;
    ReadStatus(&ref);
    EXPECT_EQ(std::memcmp(&ref, &before, sizeof(ref)), 0) << ncaddr;
  }
}

// The PLC refuses before posting what the kernel would refuse at intake: one table on both sides.
TEST(CheckAxisCmd, AgreesWithTheKernelsAdmissionForEveryStateAndCode) {
  std::vector<int32_t> values = {INT32_MIN, -1000, INT32_MAX, 1000};
  for (int32_t v = -2; v <= 102; ++v) values.push_back(v);
  for (int32_t state : values)
    for (int32_t cmd : values) ASSERT_EQ(CheckAxisCmd(state, cmd), NC_CheckCmdState(state, cmd)) << state << " " << cmd;

  struct Case {
    int32_t state, cmd, code;
  } cases[] = {
      {MC_Axis_Disabled, AxisCmd_Absolute, MC_ERROR_AXIS_NO_POWER},
      {MC_Axis_Disabled, AxisCmd_SetPosition, 0},
      {MC_Axis_Disabled, AxisCmd_GearOut, MC_ERROR_AXIS_NOT_COUPLING},
      {MC_Axis_ErrorStop, AxisCmd_Stop, MC_ERROR_AXIS_IS_ERRORSTOP},
      {MC_Axis_SynchronizedMotion, AxisCmd_Stop, MC_ERROR_AXIS_IS_COUPLING},
      {MC_Axis_SynchronizedMotion, AxisCmd_Reset, MC_ERROR_AXIS_IS_COUPLING},
      {MC_Axis_SynchronizedMotion, AxisCmd_CamOut, 0},
      {MC_Axis_Homing, AxisCmd_Stop, 0},
      {MC_Axis_Stopping, AxisCmd_Stop, 0},
      {MC_Axis_Calibration, AxisCmd_Stop, 0},
      {MC_Axis_SelfTuning, AxisCmd_Stop, 0},
      {MC_Axis_Homing, AxisCmd_Home, MC_ERROR_AXIS_IS_HOMING},
      {MC_Axis_DiscreteMotion, AxisCmd_FollowOut, MC_ERROR_CURMODE_NOT_FOLLOWIN},
      {MC_Axis_ContinousMotion, AxisCmd_Home, MC_ERROR_AXIS_IS_CONTINOUSMOTION},
      {MC_Axis_Following, AxisCmd_FollowOut, 0},
      {MC_Axis_GantrySlave, AxisCmd_Reset, MC_ERROR_AXIS_TYPE_IS_GANTRYSLAVE},
      {MC_Axis_EncoderAxis, AxisCmd_Absolute, MC_ERROR_AXIS_TYPE_IS_ENCODER},
      {MC_Axis_Reset, AxisCmd_Reset, MC_ERROR_AXIS_IS_RESET},
      {MC_Axis_Interpolation, AxisCmd_Stop, MC_ERROR_AXIS_IS_INTERPOLATING},
      {MC_Axis_Undefined, AxisCmd_Absolute, 0},  // the spare slot of an unassigned reference
      {MC_Axis_Undefined, AxisCmd_FollowOut, MC_ERROR_CURMODE_NOT_FOLLOWIN},
      {MC_Axis_StandStill, AxisCmd_GearOut, MC_ERROR_AXIS_NOT_COUPLING},
      {77, AxisCmd_Home, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckAxisCmd(c.state, c.cmd), c.code) << c.state << " " << c.cmd;
}

TEST(Insert, AStalledKernelsRingsTakeOneEntryFewerThanTheirSlots) {
  NcStandIn nc;
  Axis_Buf_t b{};
  b.Type = AxisCmd_Relative;
  for (int i = 0; i < AXIS_BUF_QUEUE_NUM - 1; ++i) ASSERT_EQ(InsertSingleBuf(3, b), i);
  Axis_Cmd_t c{};
  c.Type = AxisCmd_Stop;
  for (int i = 0; i < AXIS_CMD_QUEUE_NUM - 1; ++i) ASSERT_EQ(InsertSingleCmd(3, c), i);

  const MC_Axis_data_t before = nc.axis(3);
  EXPECT_EQ(InsertSingleBuf(3, b), -1);
  EXPECT_EQ(InsertSingleCmd(3, c), -1);
  EXPECT_EQ(std::memcmp(&nc.axis(3), &before, sizeof(before)), 0);

  // Once the kernel has taken one, there is room again.
  nc_ring::pop(nc.axis(3).BufQueue);
  EXPECT_EQ(InsertSingleBuf(3, b), AXIS_BUF_QUEUE_NUM - 1);
}

TEST(Insert, WritesNothingWhereTheRingOrTheAxisCannotBeTrusted) {
  NcStandIn nc;
  const Axis_Buf_t b{};
  const Axis_Cmd_t c{};
  EXPECT_EQ(InsertSingleBuf(-1, b), -1);
  EXPECT_EQ(InsertSingleBuf(NC_AXIS_SLOT_NUM, b), -1);
  EXPECT_EQ(InsertSingleCmd(NC_AXIS_SLOT_NUM, c), -1);
  // An index out of its ring reads as full.
  struct Case {
    int32_t buf_rd, buf_wd, cmd_rd, cmd_wd;
  } cases[] = {
      {0, -1, 0, -1},
      {0, AXIS_BUF_QUEUE_NUM, 0, AXIS_CMD_QUEUE_NUM},
      {0, INT32_MAX, 0, INT32_MAX},
      {AXIS_BUF_QUEUE_NUM, 0, AXIS_CMD_QUEUE_NUM, 0},
      {INT32_MIN, 3, -1, 3},
  };
  for (const Case& k : cases) {
    MC_Axis_data_t& a = nc.axis(0);
    a.BufQueue.RdIdx = k.buf_rd;
    a.BufQueue.WdIdx = k.buf_wd;
    a.CmdQueue.RdIdx = k.cmd_rd;
    a.CmdQueue.WdIdx = k.cmd_wd;
    const MC_Axis_data_t before = a;
    EXPECT_EQ(InsertSingleBuf(0, b), -1) << k.buf_rd << " " << k.buf_wd;
    EXPECT_EQ(InsertSingleCmd(0, c), -1) << k.cmd_rd << " " << k.cmd_wd;
    EXPECT_EQ(std::memcmp(&a, &before, sizeof(before)), 0);
  }
}

// The kernel answers a running stop, homing or reset later through its slot: a post never
// overwrites that slot while the command in it runs, except a stop or a reset, which end whatever
// runs and must always find their way in. Every post carries a tag one above the slot's last.
TEST(Insert, CommandRingKeepsTheSlotOfARunningCommandButForAStopOrReset) {
  struct Case {
    uint8_t active, done, error;
    bool running;
  } cases[] = {
      {1, 0, 0, true},
      {1, 1, 0, false}, {0, 1, 0, false}, {0, 0, 1, false}, {1, 0, 1, false},
      {0, 0, 0, false},  // never used or not yet taken
  };
  for (const Case& c : cases) {
    for (int32_t type : {AxisCmd_Stop, AxisCmd_Reset, AxisCmd_SetPosition, AxisCmd_Home, AxisCmd_GearIn}) {
      SCOPED_TRACE(::testing::Message() << int(c.active) << int(c.done) << int(c.error) << ", code " << type);
      NcStandIn nc;
      MC_Axis_CmdQueue& q = nc.axis(0).CmdQueue;
      q.RdIdx = q.WdIdx = 4;
      Axis_Cmd_t& old = q.CmdBuf[4];
      old.Type = AxisCmd_Home;
      old.Active = c.active;
      old.Done = c.done;
      old.Error = c.error;
      old.iBufidx = -1;  // the tag wraps
      Axis_Cmd_t e{};
      e.Type = type;
      const bool posts = !c.running || type == AxisCmd_Stop || type == AxisCmd_Reset;
      EXPECT_EQ(InsertSingleCmd(0, e), posts ? 4 : -1);
      EXPECT_EQ(old.Type, posts ? type : AxisCmd_Home);
      EXPECT_EQ(old.iBufidx, posts ? 0 : -1);
      EXPECT_EQ(q.WdIdx, posts ? 5 : 4);
    }
  }
}

// ---- the posting machine, on the move driver ---------------------------------------------

enum class Kernel { Idle, Takes, Finishes, Fails };

struct Step {
  bool execute;
  Kernel kernel;  // what the kernel does with the block's entry before the call
  int32_t error_id;
  Out expect;
  uint8_t state;
};

void Play(const char* name, std::vector<Step> steps, int posts) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_StandStill);
  Block b;
  int i = 0;
  for (const Step& s : steps) {
    Axis_Buf_t& e = nc.buf(0, b.fs.bufId);
    if (s.kernel == Kernel::Takes) nc_ring::mark_active(e);
    if (s.kernel == Kernel::Finishes) nc_ring::finish_done(e);
    if (s.kernel == Kernel::Fails) nc_ring::finish_error(e, s.error_id);
    MC_MoveAbsolute(&b.axis, s.execute, &b.fs, 25.0, 10.0, 100.0, 100.0, 1000.0, MC_Positive_Direction, MC_Buffered,
                    &b.out.Done, &b.out.Busy, &b.out.Active, &b.out.CommandAborted, &b.out.Error, &b.out.ErrorID);
    EXPECT_EQ(b.out, s.expect) << name << " step " << i;
    EXPECT_EQ(b.fs.iMoveState, s.state) << name << " step " << i;
    EXPECT_EQ(b.fs.lastMove, s.execute) << name << " step " << i;
    ++i;
  }
  EXPECT_EQ(nc_ring::count(nc.axis(0).BufQueue), posts) << name;
}

const Out kIdle = out(false, false, false, false, false, 0);
const Out kBusy = out(false, true, false, false, false, 0);
const Out kMoving = out(false, true, true, false, false, 0);

TEST(MoveDriver, FollowsItsEntryAndHoldsTheOutcomeWhileExecuteStays) {
  // An all-zero FunctionState with Execute TRUE posts on the first call; Busy shows from the next.
  Play("done",
       {{true, Kernel::Idle, 0, kIdle, STATE_RUN},
        {true, Kernel::Idle, 0, kBusy, STATE_RUN},
        {true, Kernel::Takes, 0, kMoving, STATE_RUN},
        {true, Kernel::Finishes, 0, out(true, false, false, false, false, 0), STATE_WAIT},
        {true, Kernel::Idle, 0, out(true, false, false, false, false, 0), STATE_WAIT},
        {false, Kernel::Idle, 0, kIdle, STATE_INIT}},
       1);
  // Execute falling does not cancel; the end is then never shown.
  Play("execute falls",
       {{true, Kernel::Idle, 0, kIdle, STATE_RUN},
        {false, Kernel::Takes, 0, kMoving, STATE_RUN},
        {true, Kernel::Idle, 0, kMoving, STATE_RUN},  // a rising edge while posted posts nothing
        {false, Kernel::Idle, 0, kMoving, STATE_RUN},
        {false, Kernel::Finishes, 0, kIdle, STATE_INIT}},
       1);
  // 51 from the kernel is an abort, not an error.
  Play("aborted",
       {{true, Kernel::Idle, 0, kIdle, STATE_RUN},
        {true, Kernel::Takes, 0, kMoving, STATE_RUN},
        {true, Kernel::Fails, MC_ERROR_COMMANDABORT, out(false, false, false, true, false, 0), STATE_WAIT},
        {true, Kernel::Idle, 0, out(false, false, false, true, false, 0), STATE_WAIT},
        {false, Kernel::Idle, 0, kIdle, STATE_INIT}},
       1);
  // Other codes pass through as their low 16 bits, Done FALSE.
  Play("failed",
       {{true, Kernel::Idle, 0, kIdle, STATE_RUN},
        {true, Kernel::Fails, 0x10000 + MC_ERROR_WILLEXCEED_SOFTLIMIT_MAXIMUM,
         out(false, false, false, false, true, MC_ERROR_WILLEXCEED_SOFTLIMIT_MAXIMUM), STATE_WAIT},
        {true, Kernel::Idle, 0, out(false, false, false, false, true, MC_ERROR_WILLEXCEED_SOFTLIMIT_MAXIMUM),
         STATE_WAIT},
        {false, Kernel::Idle, 0, kIdle, STATE_INIT},
        // a new edge after the fall posts again
        {true, Kernel::Idle, 0, kIdle, STATE_RUN}},
       2);
}

TEST(MoveDriver, RefusesAtTheEdgeAndTriesAgainOnTheNext) {
  struct Case {
    int32_t ncaddr, state;
    uint16_t code;
  } cases[] = {
      {0, MC_Axis_Disabled, MC_ERROR_AXIS_NO_POWER},
      {0, MC_Axis_Homing, MC_ERROR_AXIS_IS_HOMING},
      {0, MC_Axis_GantrySlave, MC_ERROR_AXIS_TYPE_IS_GANTRYSLAVE},
      // a reference outside the axis table is refused before anything is read or written
      {-1, MC_Axis_StandStill, MC_ERROR_AXIS_CONFIG_ERROR},
      {NC_AXIS_SLOT_NUM, MC_Axis_StandStill, MC_ERROR_AXIS_CONFIG_ERROR},
      {INT32_MIN, MC_Axis_StandStill, MC_ERROR_AXIS_CONFIG_ERROR},
  };
  for (const Case& c : cases) {
    NcStandIn nc;
    nc.set_state(0, c.state);
    Block b(c.ncaddr);
    auto call = [&](bool execute) {
      MC_MoveAbsolute(&b.axis, execute, &b.fs, 1.0, 1.0, 0.0, 0.0, 0.0, 0, MC_Aborting, &b.out.Done, &b.out.Busy,
                      &b.out.Active, &b.out.CommandAborted, &b.out.Error, &b.out.ErrorID);
    };
    const Out refused = out(false, false, false, false, true, c.code);
    call(true);
    EXPECT_EQ(b.out, refused) << c.ncaddr << " " << c.state;
    call(true);
    EXPECT_EQ(b.out, refused) << c.ncaddr << " " << c.state;
    EXPECT_EQ(b.fs.iMoveState, STATE_INIT);
    EXPECT_TRUE(nc_ring::empty(nc.axis(0).BufQueue));
    call(false);
    EXPECT_EQ(b.out, kIdle);
    nc.set_state(0, MC_Axis_StandStill);
    b.axis.NCADDR = 0;
    call(true);
    EXPECT_EQ(b.fs.iMoveState, STATE_RUN) << c.ncaddr << " " << c.state;
    EXPECT_EQ(nc_ring::count(nc.axis(0).BufQueue), 1);
  }
}

// A block that can no longer reach its entry ends the command with an error instead of reading
// outside the segment.
// (A record in the segment whose posted axis or ring slot went astray.)
TEST(MoveDriver, EndsACommandWhoseEntryItCanNoLongerReach) {
  struct Case {
    int32_t ncaddr, bufid;
    uint16_t code;
  } cases[] = {
      {NC_AXIS_SLOT_NUM, 0, MC_ERROR_AXIS_CONFIG_ERROR},
      {-7, 0, MC_ERROR_AXIS_CONFIG_ERROR},
      {0, AXIS_BUF_QUEUE_NUM, MC_ERROR_PARAMETER_NOT_CORRECT},
      {0, -1, MC_ERROR_PARAMETER_NOT_CORRECT},
  };
  for (const Case& c : cases) {
    NcStandIn nc;
    nc.set_state(0, MC_Axis_StandStill);
    Block b;
    auto call = [&](bool execute) {
      MC_MoveVelocity(&b.axis, execute, &b.fs, 0.0, 5.0, 0.0, 0.0, 0.0, 0, MC_Aborting, &b.out.Done, &b.out.Busy,
                      &b.out.Active, &b.out.CommandAborted, &b.out.Error, &b.out.ErrorID);
    };
    call(true);
    ASSERT_EQ(b.fs.iMoveState, STATE_RUN);
    b.fs.posted.axis = c.ncaddr;
    b.fs.bufId = c.bufid;
    call(true);
    EXPECT_EQ(b.out, out(false, false, false, false, true, c.code)) << c.ncaddr << " " << c.bufid;
    EXPECT_EQ(b.fs.iMoveState, STATE_WAIT);
  }
}

TEST(MoveDriver, VelocityEntryFollowsItsInputUntilTheEnd) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_StandStill);
  Block b;
  double velocity = 5.0;
  auto call = [&](bool execute) {
    MC_MoveVelocity(&b.axis, execute, &b.fs, 0.0, velocity, 10.0, 10.0, 100.0, MC_Negative_Direction, MC_Buffered,
                    &b.out.Done, &b.out.Busy, &b.out.Active, &b.out.CommandAborted, &b.out.Error, &b.out.ErrorID);
  };
  call(true);
  Axis_Buf_t& e = nc.buf(0, 0);
  EXPECT_EQ(e.Type, AxisCmd_Endless_Minus);
  // At velocity: Done and Active together, and the entry stays current.
  e.Active = e.Done = 1;
  call(true);
  EXPECT_EQ(b.out, out(true, true, true, false, false, 0));  // InVelocity, still Busy
  // A new velocity is written; it is not reached yet, whatever the entry still says.
  velocity = 7.5;
  call(true);
  EXPECT_EQ(b.out, out(false, true, true, false, false, 0));
  EXPECT_EQ(b.fs.iMoveState, STATE_RUN);
  EXPECT_EQ(e.BufData.MovePTP.vel, 7.5);
  call(true);
  EXPECT_EQ(b.out, out(true, true, true, false, false, 0));  // the kernel's answer to 7.5
  velocity = -3.0;  // sign and all, as given
  call(false);
  EXPECT_EQ(e.BufData.MovePTP.vel, -3.0);
  EXPECT_EQ(b.fs.iMoveState, STATE_RUN);

  // Ended: the call that sees the end, and every later one, leaves the entry alone.
  nc_ring::finish_error(e, MC_ERROR_COMMANDABORT);
  velocity = 9.0;
  call(true);
  EXPECT_EQ(e.BufData.MovePTP.vel, -3.0);
  EXPECT_EQ(b.out, out(false, false, false, true, false, 0));
  call(true);
  EXPECT_EQ(e.BufData.MovePTP.vel, -3.0);
}

TEST(MoveDriver, FiftiethBufferedPostOfAStalledKernelIsRefusedAndWritesNothing) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_DiscreteMotion);
  std::vector<Block> blocks(AXIS_BUF_QUEUE_NUM);
  auto call = [&](Block& b) {
    MC_MoveRelative(&b.axis, true, &b.fs, 0.0, 1.0, 10.0, 0.0, 0.0, 0.0, MC_Buffered, &b.out.Done, &b.out.Busy,
                    &b.out.Active, &b.out.CommandAborted, &b.out.Error, &b.out.ErrorID);
  };
  for (int i = 0; i < AXIS_BUF_QUEUE_NUM - 1; ++i) {
    call(blocks[i]);
    ASSERT_EQ(blocks[i].fs.bufId, i);
  }
  const MC_Axis_data_t before = nc.axis(0);
  Block& last = blocks.back();
  call(last);
  EXPECT_EQ(last.out, out(false, false, false, false, true, MC_ERROR_BUFFERMOD_IS_FULL));
  EXPECT_EQ(last.fs.iMoveState, STATE_INIT);
  EXPECT_EQ(std::memcmp(&nc.axis(0), &before, sizeof(before)), 0);
}

}  // namespace
