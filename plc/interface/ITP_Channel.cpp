/*
 * Passes path elements and channel commands from the PLC to an interpolation channel through two
 * rings in the NC segment. The append functions fill an element for _FB_ItpBufGeneric, while the
 * edge-triggered blocks go through EdgeCommand to _FB_ItpCmdGeneric; both find the channel area,
 * check admission and post. Elements are judged on the live status but commands on the reference's
 * copy, so ITP_ChanStatus has to run first for a command to be judged on current values. Override
 * and status bypass the rings and access the channel's status directly.
 */
#include "plc/interface/ITP_Channel.h"

#include "nc/NC_Ring.h"
#include "plc/interface/NCInterface.h"

namespace {

// The channel area a reference names, or nullptr outside 0..12 or without the NC segment.
MC_Chan_data_t* ChanSlot(const NCI_CHAN_REF* channel) {
  const int32_t c = channel->CHANADDR;
  if (NcShmem == nullptr || c < 0 || c >= NC_CHANNEL_SLOT_NUM) return nullptr;
  return &NcShmem->Chan[c];
}

// A negative slot means the ring took nothing; any slot from 0 up counts as success, and the index
// itself is dropped.
int32_t Posted(int32_t slot) { return slot >= 0 ? MC_ERROR_NO_ERROR : MC_ERROR_ITP_CMDBUFF_FULL; }

// A channel command on a rising edge of Execute.
void EdgeCommand(NCI_CHAN_REF* Channel, bool Execute, FunctionState* fs, int32_t type, int32_t mode, IEC_BOOL* Error,
                 int32_t* ErrorID) {
  // An Execute held TRUE posts once. A refused command is not retried either: Execute has to be
  // seen FALSE and then TRUE again.
  if (Execute && !fs->lastItp) {
    Itp_Cmd_t cmd{};
    cmd.Type = type;
    cmd.Mode = mode;
    *ErrorID = _FB_ItpCmdGeneric(Channel, cmd);
    // Success stores 0 in ErrorID but does not touch Error, which is cleared in the branch below
    // while Execute is FALSE.
    if (*ErrorID != 0) *Error = 1;
  }
  if (!Execute) {
    *Error = 0;
    *ErrorID = 0;
  }
  // Stored after the edge test, since updating it earlier would hide the edge.
  fs->lastItp = Execute;
}

}  // namespace

int32_t CheckChanCmd(int32_t mode, int32_t state, int32_t cmd) {
  const bool start_or_pause = cmd == ItpCmd_Start || cmd == ItpCmd_Pause;
  switch (mode) {
    case ItpMode_AxisCtrl:
      return start_or_pause ? MC_ERROR_ITP_CHAN_AXISCTRL_NO_START_PAUSE : 0;
    case ItpMode_Manual:
      return start_or_pause ? MC_ERROR_ITP_CHAN_MANUAL_NO_START_PAUSE : 0;
    case ItpMode_Auto:
      // Only start, pause and mode changes are restricted in auto mode, so a disabled channel can
      // still change mode, and a running one is refused a mode change but not a pause.
      if (start_or_pause && state == ItpState_Disabled) return MC_ERROR_ITP_AXIS_NOT_POWER;
      if (start_or_pause && state == ItpState_ErrorStop) return MC_ERROR_ITP_CHAN_IN_ERROR;
      if (cmd == ItpCmd_Mode && state == ItpState_Running) return MC_ERROR_ITP_CHAN_IS_RUNNING;
      if (cmd == ItpCmd_Mode && state == ItpState_Pause) return MC_ERROR_ITP_CHAN_IN_PAUSE;
      return 0;
    default:
      return 0;
  }
}

int32_t _FB_ItpBufGeneric(NCI_CHAN_REF* Channel, Itp_Buf_t Data) {
  MC_Chan_data_t* chan = ChanSlot(Channel);
  if (chan == nullptr) return MC_ERROR_PARAMETER_NOT_CORRECT;
  // The live status, not the reference's copy.
  if (nc_ring::load_relaxed(chan->Status.Mode) != ItpMode_Auto) return MC_ERROR_ITP_INSERTCMD_MUST_IN_AUTOMODE;
  const int32_t state = nc_ring::load_relaxed(chan->Status.State);
  if (state != ItpState_StandStill && state != ItpState_Buffer) return MC_ERROR_ITP_INSERTCMD_MUST_IN_STANDSTILL;
  return Posted(nc_ring::post(chan->BufQueue, Data));
}

int32_t _FB_ItpCmdGeneric(NCI_CHAN_REF* Channel, Itp_Cmd_t Data) {
  MC_Chan_data_t* chan = ChanSlot(Channel);
  if (chan == nullptr) return MC_ERROR_PARAMETER_NOT_CORRECT;
  // With a copy that still says auto and running, a mode change is refused even if the channel has
  // since stopped, until ITP_ChanStatus refreshes the copy.
  const int32_t code = CheckChanCmd(Channel->NCITOPLC.MODE, Channel->NCITOPLC.STATE, Data.Type);
  if (code != 0) return code;
  return Posted(nc_ring::post(chan->CmdQueue, Data));
}

int32_t ITP_AppendLine(NCI_CHAN_REF* Channel, double XPos, double YPos, double Velocity) {
  Itp_Buf_t e{};
  // Type tells which member of CmdPara is filled, so the two must be set as a pair.
  e.Type = ItpCmd_Line;
  ItpLinePara& l = e.CmdPara.Line;
  l.x = XPos;
  l.y = YPos;
  l.z = 0.0;
  l.Velocity = Velocity;
  return _FB_ItpBufGeneric(Channel, e);
}

int32_t ITP_AppendCircle(NCI_CHAN_REF* Channel, bool ClockWise, double XPos, double YPos, double I, double J,
                         double Velocity) {
  Itp_Buf_t e{};
  e.Type = ItpCmd_Circle;
  ItpCirclePara& c = e.CmdPara.Circle;
  c.x = XPos;
  c.y = YPos;
  c.z = 0.0;
  c.i = I;
  c.j = J;
  c.k = 0.0;
  c.ClockWise = ClockWise ? 1 : 0;
  c.Velocity = Velocity;
  return _FB_ItpBufGeneric(Channel, e);
}

int32_t ITP_SetCoordSizeType(NCI_CHAN_REF* Channel, bool G90, bool G91) {
  Itp_Buf_t e{};
  e.Type = ItpCmd_CoordSize;
  // G90 wins: both inputs TRUE give 0, and so do both FALSE.
  e.CmdPara.CoordSize = G91 && !G90 ? 1 : 0;
  return _FB_ItpBufGeneric(Channel, e);
}

int32_t ITP_SetCorner(NCI_CHAN_REF* Channel, int32_t Type, double Error) {
  Itp_Buf_t e{};
  e.Type = ItpCmd_Corner;
  e.CmdPara.Corner.type = Type;
  e.CmdPara.Corner.error = Error;
  return _FB_ItpBufGeneric(Channel, e);
}

int32_t ITP_SetFeedVel(NCI_CHAN_REF* Channel, double Velocity) {
  Itp_Buf_t e{};
  e.Type = ItpCmd_FeedVel;
  e.CmdPara.FeedVel = Velocity;
  return _FB_ItpBufGeneric(Channel, e);
}

void ITP_PrgStart(NCI_CHAN_REF* Channel, bool Execute, FunctionState* FuncState, IEC_BOOL* Error, int32_t* ErrorID) {
  EdgeCommand(Channel, Execute, FuncState, ItpCmd_Start, 0, Error, ErrorID);
}

void ITP_PrgPause(NCI_CHAN_REF* Channel, bool Execute, FunctionState* FuncState, IEC_BOOL* Error, int32_t* ErrorID) {
  EdgeCommand(Channel, Execute, FuncState, ItpCmd_Pause, 0, Error, ErrorID);
}

void ITP_Reset(NCI_CHAN_REF* Channel, bool Execute, FunctionState* FuncState, IEC_BOOL* Error, int32_t* ErrorID) {
  EdgeCommand(Channel, Execute, FuncState, ItpCmd_Reset, 0, Error, ErrorID);
}

void ITP_SetChanMode(NCI_CHAN_REF* Channel, bool Execute, int32_t Mode, FunctionState* FuncState, IEC_BOOL* Error,
                     int32_t* ErrorID) {
  EdgeCommand(Channel, Execute, FuncState, ItpCmd_Mode, Mode, Error, ErrorID);
}

void ITP_SetOverride(NCI_CHAN_REF* Channel, bool Enable, double VelFactor, IEC_BOOL* Error, int32_t* ErrorID) {
  // This block works on the level of Enable, not on an edge, so the factor is checked and written
  // again at every call while Enable is TRUE.
  if (!Enable) {
    *Error = 0;
    *ErrorID = 0;
    return;
  }
  MC_Chan_data_t* chan = ChanSlot(Channel);
  // The range test is written as a negated "inside" test because comparisons with NaN are false,
  // which sends NaN to the refusal. 1.2 is accepted and 1.25 is not. The channel is checked first,
  // so its code wins when both are wrong.
  const int32_t refusal = chan == nullptr                                       ? MC_ERROR_PARAMETER_NOT_CORRECT
                          : !(VelFactor >= 0.0 && VelFactor <= ITP_VELFACTOR_MAX) ? MC_ERROR_ITP_VELFACTORERROR
                                                                                  : 0;
  if (refusal != 0) {
    *ErrorID = refusal;
    *Error = 1;
    return;
  }
  // Written straight into the channel's status area, so an override takes no ring slot and passes
  // no mode or state check.
  chan->Status.VelFactor = VelFactor;
  Channel->PLCTONCI.VELFACTOR = VelFactor;
}

void ITP_ChanStatus(NCI_CHAN_REF* Channel) {
  const MC_Chan_data_t* chan = ChanSlot(Channel);
  // The copy keeps its previous values here, and no error is reported to the caller.
  if (chan == nullptr) return;
  const Itp_Status& s = chan->Status;
  NCITOPLC_CHAN_REF& m = Channel->NCITOPLC;
  // STATE and MODE are the two fields CheckChanCmd later receives for commands on this reference.
  // The status VelFactor is not copied, so the reference's VELFACTOR changes only through
  // ITP_SetOverride.
  m.STATE = s.State;
  m.MODE = s.Mode;
  m.ERRORCODE = s.ErrorCode;
  m.MOTIONMODEL = s.MotionModel;
  m.SETPOS = s.SetPos;
  m.SETVEL = s.SetVel;
  m.XVEL = s.XVel;
  m.YVEL = s.YVel;
  m.XPOS = s.XPos;
  m.YPOS = s.YPos;
}
