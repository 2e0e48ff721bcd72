// Interpolation-channel blocks against a stand-in of the channel area: the test sets the channel's
// mode and state as its cycle would and consumes the rings itself.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "plc/interface/ITP_Channel.h"
#include "plc/interface/tests/motion/motion_support.h"

namespace {

// Checks the interpolation blocks through the two rings and the status of one channel. Append
// operations act at once and are admitted by the live status, while start, pause, reset and mode
// change act on a rising edge and are admitted by the status copy in the reference, which
// ITP_ChanStatus refreshes. A test therefore sets the live status first, calls ITP_ChanStatus
// where a command depends on it, and then looks at the ring slots. Refusals are checked by
// comparing memory before and after, so that a partial write shows as well.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Ties a channel reference to the area it addresses. The set() method changes only the live
// status; the copy inside ref stays as it was until ITP_ChanStatus runs or a test writes it.
struct Channel : NcStandIn {
  explicit Channel(int32_t c = 3) : c_(c) {
    ref.CHANADDR = c;
    set(ItpMode_Auto, ItpState_StandStill);
  }
  void set(int32_t mode, int32_t state) {
    area().Status.Mode = mode;
    area().Status.State = state;
  }
  // Indexed by c_ and not by ref.CHANADDR, so a test can spoil the reference and still reach the
  // original area.
  MC_Chan_data_t& area() { return hal().Chan[c_]; }
  NCI_CHAN_REF ref{};

 private:
  int32_t c_;
};

// Clears padding and the unused part of the parameters too, since the elements are compared with
// memcmp and not field by field.
Itp_Buf_t Zeroed() {
  Itp_Buf_t e;
  std::memset(&e, 0, sizeof(e));
  return e;
}

TEST(ItpAppend, EachOperationFillsItsElement) {
  Channel ch;
  ASSERT_EQ(ITP_AppendLine(&ch.ref, 1.5, -2.5, 30.0), 0);
  ASSERT_EQ(ITP_AppendCircle(&ch.ref, true, 4.0, 5.0, -1.0, 0.5, 12.0), 0);
  ASSERT_EQ(ITP_SetCorner(&ch.ref, ItpCorner_Bezier, 0.02), 0);
  ASSERT_EQ(ITP_SetFeedVel(&ch.ref, 75.0), 0);
  Itp_Buf_t line = Zeroed(), circle = Zeroed(), corner = Zeroed(), feed = Zeroed();
  line.Type = ItpCmd_Line;
  line.CmdPara.Line = ItpLinePara{1.5, -2.5, 0.0, 30.0};
  circle.Type = ItpCmd_Circle;
  ItpCirclePara& c = circle.CmdPara.Circle;
  c.x = 4.0;
  c.y = 5.0;
  c.i = -1.0;
  c.j = 0.5;
  c.ClockWise = 1;
  c.Velocity = 12.0;
  corner.Type = ItpCmd_Corner;
  corner.CmdPara.Corner.type = ItpCorner_Bezier;
  corner.CmdPara.Corner.error = 0.02;
  feed.Type = ItpCmd_FeedVel;
  feed.CmdPara.FeedVel = 75.0;
  // Points at the ring's own array, so slots filled by later calls can be read through it as well.
  // The first four appends went to slots 0 to 3, which leaves WdIdx at 4.
  const Itp_Buf_t* posted = ch.area().BufQueue.CmdBuf;
  EXPECT_EQ(std::memcmp(&posted[0], &line, sizeof(line)), 0);
  EXPECT_EQ(std::memcmp(&posted[1], &circle, sizeof(circle)), 0);
  EXPECT_EQ(std::memcmp(&posted[2], &corner, sizeof(corner)), 0);
  EXPECT_EQ(std::memcmp(&posted[3], &feed, sizeof(feed)), 0);
  EXPECT_EQ(ch.area().BufQueue.WdIdx, 4);

  // Relative coordinates only for G91 without G90.
  const struct {
    bool g90, g91;
    uint8_t coord;
  } modes[] = {{true, true, 0}, {false, true, 1}, {true, false, 0}, {false, false, 0}};
  for (const auto& m : modes) {
    // Read before the call, because a successful append moves WdIdx on to the next slot.
    const int32_t slot = ch.area().BufQueue.WdIdx;
    ASSERT_EQ(ITP_SetCoordSizeType(&ch.ref, m.g90, m.g91), 0);
    Itp_Buf_t want = Zeroed();
    want.Type = ItpCmd_CoordSize;
    want.CmdPara.CoordSize = m.coord;
    EXPECT_EQ(std::memcmp(&posted[slot], &want, sizeof(want)), 0) << m.g90 << m.g91;
  }
}

TEST(ItpAppend, AdmittedOnlyInAutoModeAtStandstillOrBuffering) {
  // Mode is judged before state: the row with ItpMode_AxisCtrl and ItpState_Running breaks both
  // rules and expects the mode's code.
  struct Case {
    int32_t mode, state, code;
  } cases[] = {
      {ItpMode_Auto, ItpState_StandStill, 0},
      {ItpMode_Auto, ItpState_Buffer, 0},
      {ItpMode_Auto, ItpState_Running, MC_ERROR_ITP_INSERTCMD_MUST_IN_STANDSTILL},
      {ItpMode_Auto, ItpState_Pause, MC_ERROR_ITP_INSERTCMD_MUST_IN_STANDSTILL},
      {ItpMode_Auto, ItpState_Disabled, MC_ERROR_ITP_INSERTCMD_MUST_IN_STANDSTILL},
      {ItpMode_Auto, 0, MC_ERROR_ITP_INSERTCMD_MUST_IN_STANDSTILL},
      {ItpMode_Manual, ItpState_StandStill, MC_ERROR_ITP_INSERTCMD_MUST_IN_AUTOMODE},
      {ItpMode_AxisCtrl, ItpState_Running, MC_ERROR_ITP_INSERTCMD_MUST_IN_AUTOMODE},
      {0, ItpState_StandStill, MC_ERROR_ITP_INSERTCMD_MUST_IN_AUTOMODE},
  };
  for (const Case& c : cases) {
    Channel ch;
    ch.set(c.mode, c.state);
    // The reference's copy says otherwise: the live status counts.
    ch.ref.NCITOPLC.MODE = ItpMode_Auto;
    ch.ref.NCITOPLC.STATE = ItpState_StandStill;
    // The whole channel area is kept, not just the ring, so a refused append may change neither an
    // element, an index nor the status.
    const MC_Chan_data_t before = ch.area();
    EXPECT_EQ(ITP_AppendLine(&ch.ref, 1.0, 2.0, 3.0), c.code) << c.mode << " " << c.state;
    if (c.code != 0) {
      EXPECT_EQ(std::memcmp(&ch.area(), &before, sizeof(before)), 0) << c.mode << " " << c.state;
    }
  }
}

TEST(ItpAppend, FortyNineElementsFitTheFiftiethWaitsForTheChannel) {
  Channel ch;
  ch.area().BufQueue.RdIdx = ch.area().BufQueue.WdIdx = 48;  // across the ring's end
  // Starting at 48, the 49 elements fill slots 48 and 49, then 0 to 46. WdIdx ends at 47, one
  // behind RdIdx, which is the full state: one slot always stays free so that full and empty
  // differ.
  for (int i = 0; i < ITP_BUF_QUEUE_NUM - 1; ++i) ASSERT_EQ(ITP_SetFeedVel(&ch.ref, i), 0) << i;
  const MC_Chan_data_t before = ch.area();
  EXPECT_EQ(ITP_AppendLine(&ch.ref, 1.0, 1.0, 1.0), MC_ERROR_ITP_CMDBUFF_FULL);
  EXPECT_EQ(std::memcmp(&ch.area(), &before, sizeof(before)), 0);
  nc_ring::pop(ch.area().BufQueue);  // the channel takes one
  EXPECT_EQ(ITP_AppendLine(&ch.ref, 1.0, 1.0, 1.0), 0);
  // Taking one element moved RdIdx from 48 to 49, so the slot that had to stay free, 47, could be
  // written.
  EXPECT_EQ(ch.area().BufQueue.CmdBuf[47].Type, ItpCmd_Line);
}

TEST(CheckChanCmd, AdmissionByModeAndState) {
  const int32_t states[] = {0, ItpState_Disabled, ItpState_StandStill, ItpState_ErrorStop, ItpState_Running,
                            ItpState_Pause, ItpState_Buffer, ItpState_Reset};
  for (int32_t state : states) {
    for (int32_t cmd : {int32_t{ItpCmd_Start}, int32_t{ItpCmd_Pause}, int32_t{ItpCmd_Reset}, int32_t{ItpCmd_Mode}}) {
      const bool run = cmd == ItpCmd_Start || cmd == ItpCmd_Pause;
      // At most one of the four conditions below holds for a given pair, so their order does not
      // matter. A reset matches none of them and is admitted in each state listed.
      int32_t want = 0;
      if (run && state == ItpState_Disabled) want = MC_ERROR_ITP_AXIS_NOT_POWER;
      if (run && state == ItpState_ErrorStop) want = MC_ERROR_ITP_CHAN_IN_ERROR;
      if (cmd == ItpCmd_Mode && state == ItpState_Running) want = MC_ERROR_ITP_CHAN_IS_RUNNING;
      if (cmd == ItpCmd_Mode && state == ItpState_Pause) want = MC_ERROR_ITP_CHAN_IN_PAUSE;
      EXPECT_EQ(CheckChanCmd(ItpMode_Auto, state, cmd), want) << state << " " << cmd;
      // Outside automatic mode the state plays no part: a start on a disabled channel gets the
      // mode's code, not the one for missing power, and a mode change is admitted even in
      // ItpState_Running.
      EXPECT_EQ(CheckChanCmd(ItpMode_Manual, state, cmd), run ? MC_ERROR_ITP_CHAN_MANUAL_NO_START_PAUSE : 0);
      EXPECT_EQ(CheckChanCmd(ItpMode_AxisCtrl, state, cmd), run ? MC_ERROR_ITP_CHAN_AXISCTRL_NO_START_PAUSE : 0);
      // A mode of 0 refuses nothing here, not even a start in ItpState_ErrorStop.
      EXPECT_EQ(CheckChanCmd(0, state, cmd), 0);
    }
  }
}

// What one command block keeps between calls. The edge memory sits in fs, and error and id hold
// their values while Execute stays TRUE, so each block under test needs its own record.
struct Cmd {
  FunctionState fs{};
  IEC_BOOL error = 0;
  int32_t id = 0;
};

TEST(ItpCommand, PostsOnTheEdgeAfterTheStatusCopy) {
  Channel ch;
  Cmd start, mode, reset;
  // The copy of the last ITP_ChanStatus decides, not the live status.
  ch.set(ItpMode_Manual, ItpState_StandStill);
  ITP_ChanStatus(&ch.ref);
  // Live status and copy now disagree: the channel is in automatic mode, the reference still says
  // manual, and the start is refused for manual.
  ch.set(ItpMode_Auto, ItpState_StandStill);
  ITP_PrgStart(&ch.ref, true, &start.fs, &start.error, &start.id);
  EXPECT_EQ(start.error, 1);
  EXPECT_EQ(start.id, MC_ERROR_ITP_CHAN_MANUAL_NO_START_PAUSE);
  EXPECT_TRUE(nc_ring::empty(ch.area().CmdQueue));
  // The copy now allows a start, so the unchanged error after the next call is due to the missing
  // edge alone.
  ITP_ChanStatus(&ch.ref);
  ITP_PrgStart(&ch.ref, true, &start.fs, &start.error, &start.id);  // held: no edge
  EXPECT_EQ(start.id, MC_ERROR_ITP_CHAN_MANUAL_NO_START_PAUSE);
  ITP_PrgStart(&ch.ref, false, &start.fs, &start.error, &start.id);
  EXPECT_EQ(start.error, 0);
  EXPECT_EQ(start.id, 0);
  ITP_PrgStart(&ch.ref, true, &start.fs, &start.error, &start.id);
  EXPECT_EQ(start.error, 0);
  EXPECT_EQ(start.id, 0);
  ASSERT_EQ(nc_ring::count(ch.area().CmdQueue), 1);
  EXPECT_EQ(ch.area().CmdQueue.CmdBuf[0].Type, ItpCmd_Start);
  // Only a mode change carries a mode; a start leaves the field at 0.
  EXPECT_EQ(ch.area().CmdQueue.CmdBuf[0].Mode, 0);

  // Running: a mode change is refused, a reset always goes.
  ch.set(ItpMode_Auto, ItpState_Running);
  ITP_ChanStatus(&ch.ref);
  ITP_SetChanMode(&ch.ref, true, ItpMode_Manual, &mode.fs, &mode.error, &mode.id);
  EXPECT_EQ(mode.id, MC_ERROR_ITP_CHAN_IS_RUNNING);
  EXPECT_EQ(mode.error, 1);
  ITP_Reset(&ch.ref, true, &reset.fs, &reset.error, &reset.id);
  EXPECT_EQ(reset.id, 0);
  ASSERT_EQ(nc_ring::count(ch.area().CmdQueue), 2);
  // The reset is in slot 1, directly behind the start, which shows that the refused mode change
  // used up no slot.
  EXPECT_EQ(ch.area().CmdQueue.CmdBuf[1].Type, ItpCmd_Reset);
  ch.set(ItpMode_Auto, ItpState_StandStill);
  ITP_ChanStatus(&ch.ref);
  // The refused attempt left its Execute TRUE, so it must fall once before the same record can
  // post again.
  ITP_SetChanMode(&ch.ref, false, ItpMode_Manual, &mode.fs, &mode.error, &mode.id);
  ITP_SetChanMode(&ch.ref, true, ItpMode_Manual, &mode.fs, &mode.error, &mode.id);
  EXPECT_EQ(mode.id, 0);
  EXPECT_EQ(ch.area().CmdQueue.CmdBuf[2].Type, ItpCmd_Mode);
  EXPECT_EQ(ch.area().CmdQueue.CmdBuf[2].Mode, ItpMode_Manual);
}

TEST(ItpCommand, StartAndPauseOnOneRecordShareTheEdge) {
  Channel ch;
  ITP_ChanStatus(&ch.ref);
  Cmd c;
  ITP_PrgStart(&ch.ref, true, &c.fs, &c.error, &c.id);
  ITP_PrgPause(&ch.ref, true, &c.fs, &c.error, &c.id);  // the shared flag is TRUE: no edge
  EXPECT_EQ(nc_ring::count(ch.area().CmdQueue), 1);
  // A FALSE on either block rearms the shared record, here through the pause, and the next TRUE
  // posts into slot 1.
  ITP_PrgPause(&ch.ref, false, &c.fs, &c.error, &c.id);
  ITP_PrgPause(&ch.ref, true, &c.fs, &c.error, &c.id);
  EXPECT_EQ(nc_ring::count(ch.area().CmdQueue), 2);
  EXPECT_EQ(ch.area().CmdQueue.CmdBuf[1].Type, ItpCmd_Pause);
}

TEST(ItpCommand, TenthCommandOfAStalledChannelIsRefused) {
  Channel ch;
  ITP_ChanStatus(&ch.ref);
  Cmd c;
  for (int i = 0; i < ITP_CMD_QUEUE_NUM - 1; ++i) {
    ITP_Reset(&ch.ref, true, &c.fs, &c.error, &c.id);
    ASSERT_EQ(c.id, 0) << i;
    // Without this falling edge the next turn would be a held Execute and post nothing, and the
    // ring would never fill.
    ITP_Reset(&ch.ref, false, &c.fs, &c.error, &c.id);
  }
  const Itp_CmdQueue before = ch.area().CmdQueue;
  ITP_Reset(&ch.ref, true, &c.fs, &c.error, &c.id);
  EXPECT_EQ(c.id, MC_ERROR_ITP_CMDBUFF_FULL);
  EXPECT_EQ(c.error, 1);
  EXPECT_EQ(std::memcmp(&ch.area().CmdQueue, &before, sizeof(before)), 0);
}

TEST(ItpOverride, TakesFactorsFromZeroToOnePointTwo) {
  Channel ch;
  IEC_BOOL error = 0;
  int32_t id = 0;
  const struct {
    double factor;
    bool taken;
  } cases[] = {{0.0, true}, {1.2, true}, {0.55, true}, {1.2000001, false}, {-0.0001, false}, {kNaN, false}};
  // Tracks the factor the channel should be using, since a refused one must leave the previous
  // value: 1.2000001 comes after a turn that ended at 0.5, so 0.5 is still expected.
  double in_force = 1.0;
  ch.area().Status.VelFactor = 1.0;
  for (const auto& c : cases) {
    ITP_SetOverride(&ch.ref, true, c.factor, &error, &id);
    if (c.taken) in_force = c.factor;
    EXPECT_EQ(ch.area().Status.VelFactor, in_force) << c.factor;
    EXPECT_EQ(error, c.taken ? 0 : 1) << c.factor;
    EXPECT_EQ(id, c.taken ? 0 : MC_ERROR_ITP_VELFACTORERROR) << c.factor;
    if (c.taken) {
      // An accepted factor is also recorded in the PLC's half of the reference.
      EXPECT_EQ(ch.ref.PLCTONCI.VELFACTOR, c.factor);
    }
    // An accepted factor does not clear a standing error: Enable must fall.
    ITP_SetOverride(&ch.ref, true, 0.5, &error, &id);
    EXPECT_EQ(error, c.taken ? 0 : 1) << c.factor;
    in_force = 0.5;
    // With Enable FALSE the input is not looked at: 2.0 is out of range, yet it raises no error
    // and does not reach the channel.
    ITP_SetOverride(&ch.ref, false, 2.0, &error, &id);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(ch.area().Status.VelFactor, 0.5);
  }
}

TEST(ItpChanStatus, CopiesTheStatusIntoTheReference) {
  Channel ch(12);
  Itp_Status& s = ch.area().Status;
  s.State = ItpState_Pause;
  s.Mode = ItpMode_AxisCtrl;
  s.ErrorCode = MC_ERROR_ITP_CIRCLEERROR;
  s.MotionModel = 7;
  // Six different values, 1.0 to 6.0, so that two swapped fields would be noticed; the array below
  // lists the copies in the same order, which makes element i equal to 1.0 + i.
  s.SetPos = 1.0;
  s.SetVel = 2.0;
  s.XVel = 3.0;
  s.YVel = 4.0;
  s.XPos = 5.0;
  s.YPos = 6.0;
  // This half of the reference runs the other way, from PLC to NC, and must survive the status
  // copy, as must the channel address.
  ch.ref.PLCTONCI.VELFACTOR = 0.25;
  ITP_ChanStatus(&ch.ref);
  const NCITOPLC_CHAN_REF& m = ch.ref.NCITOPLC;
  EXPECT_EQ(m.STATE, ItpState_Pause);
  EXPECT_EQ(m.MODE, ItpMode_AxisCtrl);
  EXPECT_EQ(m.ERRORCODE, MC_ERROR_ITP_CIRCLEERROR);
  EXPECT_EQ(m.MOTIONMODEL, 7);
  const double d[] = {m.SETPOS, m.SETVEL, m.XVEL, m.YVEL, m.XPOS, m.YPOS};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(d[i], 1.0 + i) << i;
  EXPECT_EQ(ch.ref.PLCTONCI.VELFACTOR, 0.25);
  EXPECT_EQ(ch.ref.CHANADDR, 12);
}

// A reference outside the channel table touches nothing and says so.
TEST(ItpChannel, ReferenceOutsideTheTableIsRefusedEverywhere) {
  // One below the first index, the first one past the end, and one far beyond it.
  for (int32_t addr : {-1, NC_CHANNEL_SLOT_NUM, 1000}) {
    Channel ch;
    const NC_hal_data_t* hal = &ch.hal();
    // A bytewise copy of the entire segment, all axes and channels included, because a bad index
    // could write anywhere in it and not just in this channel.
    std::vector<uint8_t> before(reinterpret_cast<const uint8_t*>(hal),
                                reinterpret_cast<const uint8_t*>(hal) + sizeof(NC_hal_data_t));
    ch.ref.CHANADDR = addr;
    NCI_CHAN_REF ref_before;
    // Taken after the bad address is set, so the later comparison covers only what the calls
    // themselves write.
    std::memcpy(&ref_before, &ch.ref, sizeof(ref_before));
    EXPECT_EQ(ITP_AppendLine(&ch.ref, 1.0, 1.0, 1.0), MC_ERROR_PARAMETER_NOT_CORRECT);
    EXPECT_EQ(ITP_AppendCircle(&ch.ref, false, 1.0, 1.0, 1.0, 1.0, 1.0), MC_ERROR_PARAMETER_NOT_CORRECT);
    EXPECT_EQ(ITP_SetCoordSizeType(&ch.ref, false, true), MC_ERROR_PARAMETER_NOT_CORRECT);
    EXPECT_EQ(ITP_SetCorner(&ch.ref, 0, 1.0), MC_ERROR_PARAMETER_NOT_CORRECT);
    EXPECT_EQ(ITP_SetFeedVel(&ch.ref, 1.0), MC_ERROR_PARAMETER_NOT_CORRECT);
    Cmd c;
    ITP_Reset(&ch.ref, true, &c.fs, &c.error, &c.id);
    EXPECT_EQ(c.id, MC_ERROR_PARAMETER_NOT_CORRECT);
    EXPECT_EQ(c.error, 1);
    IEC_BOOL error = 0;
    int32_t id = 0;
    ITP_SetOverride(&ch.ref, true, 0.5, &error, &id);
    EXPECT_EQ(id, MC_ERROR_PARAMETER_NOT_CORRECT);
    // ITP_ChanStatus has no error output, so its refusal can be seen only in the reference staying
    // unchanged. The same comparison shows that the refused override did not record its 0.5 there.
    ITP_ChanStatus(&ch.ref);
    EXPECT_EQ(std::memcmp(&ch.ref, &ref_before, sizeof(ref_before)), 0) << addr;
    EXPECT_EQ(std::memcmp(hal, before.data(), before.size()), 0) << addr;
  }
}

}  // namespace
