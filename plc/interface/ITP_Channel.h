// Interpolation-channel blocks: the PLC appends path elements (lines, circles, coordinate mode,
// corner blending, feed) to a channel's element ring, posts channel commands (start, pause, reset,
// mode) into its command ring, sets its override and copies its status. The channel's kernel cycle
// consumes both rings and writes the status; it reports through the status, not through the entries.
//
// Every operation returns or reports a motion error code, 0 when posted. A reference whose CHANADDR
// lies outside 0..12 (or with no NC segment attached) gets MC_ERROR_PARAMETER_NOT_CORRECT and
// touches nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nc/NC_Interpolation.h"
#include "plc/interface/FunctionState.h"

#pragma pack(push, 4)

// Copy of the channel status, refreshed only by ITP_ChanStatus.
struct NCITOPLC_CHAN_REF {
  int32_t STATE;  // E_ItpState
  int32_t MODE;   // E_ItpMode
  int32_t ERRORCODE;
  int32_t MOTIONMODEL;
  double SETPOS;
  double SETVEL;
  double XVEL;
  double YVEL;
  double XPOS;
  double YPOS;
};

struct PLCTONCI_CHAN_REF {
  double VELFACTOR;  // the last override accepted
};

// The PLC's handle of an interpolation channel.
struct NCI_CHAN_REF {
  NCITOPLC_CHAN_REF NCITOPLC;
  PLCTONCI_CHAN_REF PLCTONCI;
  int32_t CHANADDR;  // index of the channel area, 0 to 12
};

#pragma pack(pop)

static_assert(sizeof(NCITOPLC_CHAN_REF) == 64, "NCITOPLC_CHAN_REF layout");
static_assert(offsetof(NCITOPLC_CHAN_REF, SETPOS) == 16, "NCITOPLC_CHAN_REF layout");
static_assert(offsetof(NCITOPLC_CHAN_REF, YPOS) == 56, "NCITOPLC_CHAN_REF layout");
static_assert(sizeof(NCI_CHAN_REF) == 76, "NCI_CHAN_REF layout");
static_assert(offsetof(NCI_CHAN_REF, PLCTONCI) == 64, "NCI_CHAN_REF layout");
static_assert(offsetof(NCI_CHAN_REF, CHANADDR) == 72, "NCI_CHAN_REF layout");

// Highest override factor a channel takes.
constexpr double ITP_VELFACTOR_MAX = 1.2;

// Admission of channel command `cmd` in channel mode `mode` and state `state`: 0, or 510 / 509 for a
// start or pause in axis-control or manual mode, 505 / 506 for a start or pause of a disabled or
// failed channel in auto mode, 507 / 508 for a mode change of a running or paused channel in auto
// mode. A reset is always admitted. Pure function.
int32_t CheckChanCmd(int32_t mode, int32_t state, int32_t cmd);

// Appends a prepared path element: refused with 511 unless the channel (its live status) is in auto
// mode, 512 unless it stands still or is buffering, 500 when the ring holds 49 elements.
int32_t _FB_ItpBufGeneric(NCI_CHAN_REF* Channel, Itp_Buf_t Data);

// Posts a prepared channel command: admitted by CheckChanCmd on the status copy of the last
// ITP_ChanStatus, then 500 when the ring holds 9 commands.
int32_t _FB_ItpCmdGeneric(NCI_CHAN_REF* Channel, Itp_Cmd_t Data);

// Path elements in the XY plane; z (and the circle's k) travel as 0.0, the rest unchanged.
int32_t ITP_AppendLine(NCI_CHAN_REF* Channel, double XPos, double YPos, double Velocity);
int32_t ITP_AppendCircle(NCI_CHAN_REF* Channel, bool ClockWise, double XPos, double YPos, double I, double J,
                         double Velocity);
// Relative coordinates (CoordSize TRUE) only for G91 without G90.
int32_t ITP_SetCoordSizeType(NCI_CHAN_REF* Channel, bool G90, bool G91);
int32_t ITP_SetCorner(NCI_CHAN_REF* Channel, int32_t Type, double Error);
int32_t ITP_SetFeedVel(NCI_CHAN_REF* Channel, double Velocity);

// Channel commands on a rising edge of Execute (flag lastItp, one flag shared by the four): ErrorID
// is the posting's code and Error TRUE when it is not 0; both clear when Execute falls.
void ITP_PrgStart(NCI_CHAN_REF* Channel, bool Execute, FunctionState* FuncState, IEC_BOOL* Error, int32_t* ErrorID);
void ITP_PrgPause(NCI_CHAN_REF* Channel, bool Execute, FunctionState* FuncState, IEC_BOOL* Error, int32_t* ErrorID);
void ITP_Reset(NCI_CHAN_REF* Channel, bool Execute, FunctionState* FuncState, IEC_BOOL* Error, int32_t* ErrorID);
void ITP_SetChanMode(NCI_CHAN_REF* Channel, bool Execute, int32_t Mode, FunctionState* FuncState, IEC_BOOL* Error,
                     int32_t* ErrorID);

// While Enable is TRUE, a factor from 0.0 to ITP_VELFACTOR_MAX becomes the channel's VelFactor and
// the reference's VELFACTOR (Error and ErrorID keep their values); any other factor, NaN included,
// is refused with 502 and changes nothing. With Enable FALSE, Error and ErrorID clear.
void ITP_SetOverride(NCI_CHAN_REF* Channel, bool Enable, double VelFactor, IEC_BOOL* Error, int32_t* ErrorID);

// Copies the channel status into NCITOPLC; a reference outside the channel table is left alone.
void ITP_ChanStatus(NCI_CHAN_REF* Channel);
