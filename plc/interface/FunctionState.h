// Command memory of one motion block instance, and the PLC-side enumerations of the motion blocks.
//
// A FunctionState is the STATE member of an IEC motion block instance: it lives in the PLC memory
// segment, keeps the 32-bit x86 layout (4-byte packing) and is never shared between instances. Each
// command kind has its own state byte and last-input flag; blocks that drive other blocks (jog,
// reset with stop, probing move) pass their own record down, so the inner command uses its kind's
// byte and flag in the same record and the outcome latch is shared. All bytes 0 is idle everywhere.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plc/runtime/iec_types.h"
#include "plc/runtime/plc_cell.h"

// Values of a single-command state byte.
constexpr uint8_t STATE_INIT = 0;  // idle
constexpr uint8_t STATE_RUN = 1;   // command posted, waiting for its outcome
constexpr uint8_t STATE_WAIT = 2;  // outcome latched, waiting for the trigger to fall

#pragma pack(push, 4)

// What the command in progress of a block was posted to, kept from its post until it ends: the
// block follows, updates and stops that axis whatever its reference names meanwhile.
struct PostedCommand {
  int32_t axis;  // the axis slot (NCADDR at the post)
  int32_t tag;   // command ring: the producer's tag (iBufidx) its entry was posted with
};

struct FunctionState {
  // state bytes, one per command kind
  uint8_t iJogState;
  uint8_t iMoveState;  // every buffered single-axis move
  uint8_t iMoveProbe;
  uint8_t iStopState;
  uint8_t iHomeState;
  uint8_t iResetState;
  uint8_t iResetDccState;
  uint8_t iGearInState;
  uint8_t iGearOutState;
  uint8_t iSetPositionState;
  uint8_t iCamInState;
  uint8_t iCamOutState;
  uint8_t iFollowInState;
  uint8_t iFollowOutState;
  uint8_t iWdState;  // parameter writes
  uint8_t iTorqueState;
  uint8_t iTouchProbe;
  uint8_t iTuningState;
  uint8_t iHeightCaliState;
  // trigger input of the previous call, per command kind (IEC BOOL)
  IEC_BOOL lastMove;
  IEC_BOOL lastMoveProbe;
  IEC_BOOL lastStop;
  IEC_BOOL lastHome;
  IEC_BOOL lastReset;
  IEC_BOOL lastResetDcc;
  IEC_BOOL lastGearIn;
  IEC_BOOL lastGearOut;
  IEC_BOOL lastCamIn;
  IEC_BOOL lastCamOut;
  IEC_BOOL lastSetPos;
  IEC_BOOL lastForward;
  IEC_BOOL lastBackward;
  IEC_BOOL lastRdPara;
  IEC_BOOL lastWdPara;
  IEC_BOOL lastFollowIn;
  IEC_BOOL lastFollowOut;
  IEC_BOOL lastHeiCal;
  IEC_BOOL lastTorque;
  IEC_BOOL lastItp;
  IEC_BOOL lastTouchProbe;
  IEC_BOOL lastTuning;
  int32_t bufId;  // ring slot of the command in progress
  // per-block scratch
  IEC_BOOL boolPara;
  int32_t iGenericVar1;  // a held stop instance: its stop phase (MC_STOP_held_body__); a move, velocity,
                         // gear or homing instance: its holder in the PLC program (stop_wait.h)
  int32_t iGenericVar2;  // jog, probing move, held stop: the code of a refused stop they post again; a
                         // move, velocity, gear or homing instance: the PLC program's start phase
  double dGenericVar1;
  double dGenericVar2;
  double dGenericVar3;
  union {
    double dGenericVar4;    // spare; its room holds `posted`
    PostedCommand posted;   // every block that posts or arms: see PostedCommand
  };
  // outcome latched when the command finished
  IEC_BOOL Done;
  IEC_BOOL Error;
  IEC_BOOL CommandAborted;
  int32_t ErrorID;  // the 16-bit code shown, zero-extended
};

#pragma pack(pop)

static_assert(sizeof(FunctionState) == 100, "FunctionState layout");
static_assert(offsetof(FunctionState, lastMove) == 19, "FunctionState layout");
static_assert(offsetof(FunctionState, bufId) == 44, "FunctionState layout");
static_assert(offsetof(FunctionState, boolPara) == 48, "FunctionState layout");
static_assert(offsetof(FunctionState, iGenericVar1) == 52, "FunctionState layout");
static_assert(offsetof(FunctionState, dGenericVar1) == 60, "FunctionState layout");
static_assert(offsetof(FunctionState, dGenericVar4) == 84, "FunctionState layout");
static_assert(offsetof(FunctionState, posted) == 84 && sizeof(PostedCommand) == sizeof(double),
              "the posted command fills the room of dGenericVar4 exactly");
static_assert(offsetof(FunctionState, Done) == 92, "FunctionState layout");
static_assert(offsetof(FunctionState, ErrorID) == 96, "FunctionState layout");

// The STATE cell of a block instance: {value, flags byte}.
typedef IecCell<FunctionState> __IEC_FunctionState_t;
static_assert(sizeof(__IEC_FunctionState_t) == 104, "FunctionState cell");

// Jog modes of MC_Jog.
enum E_JogMode : int32_t {
  MC_Jogmode_Standard_Slow = 0,
  MC_Jogmode_Standard_Fast = 1,
  MC_Jogmode_Continous = 2,
  MC_Jogmode_Inching = 3,
  MC_Jogmode_Inching_Slow = 4,
  MC_Jogmode_Inching_Fast = 5,
};

// Read modes of the parameter read blocks.
enum E_ReadMode : int32_t {
  ReadMode_Once = 0,   // the value read at the rising edge of Enable is held
  ReadMode_Cycle = 1,  // the value is read at every call
};
