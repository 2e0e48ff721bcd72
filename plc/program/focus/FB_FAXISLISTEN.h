// The focus of the cutting head: the container FB_FAXISLISTEN (step 2.3 of the main scan, instance
// FAXISLISTEN), the servo focus axis blocks, the thermal focus shift and the device dispatcher.
//
// Every focus device answers one request: the requester clears G_BFOCUSDONE, writes G_DZOOMPOSITION,
// sets G_BFOCUSENABLE and waits for G_BFOCUSDONE. The dispatcher passes the request to the block of
// the device chosen by G_NFAXISCONTROLTYPE. For the servo axis (type 2) the executor FB_FACT_MOTION
// runs the global motion instances of G_FAXIS first in the container, so a command set by a block in
// one scan reaches its motion instance in the next.
//
// Every block keeps one reference per global it uses (X(type, global) lists) and one SegmentRef per
// global motion instance it drives (I(type, instance) lists). The operator-panel commands are
// instance members at fixed bytes of FAXISLISTEN; the reserved bytes keep them there. The analog and
// fieldbus head blocks keep their room inside the dispatcher; their bodies are not built yet.
#pragma once

#include <cstddef>

#include "plc/interface/POUS_lib.h"
#include "plc/interface/iec_motion_blocks.h"
#include "plc/interface/iec_std_blocks.h"
#include "plc/program/program_block.h"
#include "plc/runtime/plc_cell.h"
#include "plc/runtime/plc_program_types.h"
#include "plc/runtime/plc_types.h"

// clang-format off
#define FB_FPOWER_REFS(X) \
  X(BOOL, G_BFPOWERENABLE) X(BOOL, G_BFAXISPOSLIMIT) X(BOOL, G_BFAXISNEGLIMIT) X(INT, G_BFAXISHOMESIGNAL) \
  X(LREAL, G_FAXISPOSERROR) X(LREAL, G_FFAXISMAXPOSERROR) X(BOOL, G_BFAXISPOSERRORALARM) X(AXIS_REF, G_FAXIS)
#define FB_FPOWER_INSTANCES(I) I(MC_POWER, G_FPOWER)

#define FB_FAXISHOME_REFS(X) \
  X(BOOL, G_BOFHOMEDONE) X(INT, G_NFHOMINGMODE) X(LREAL, G_DFHOMEPOSITION) X(LREAL, G_DFHOMEOFFSET) \
  X(BOOL, G_BFAXISZERO) X(INT, G_BFAXISHOMESIGNAL) X(BOOL, G_BFAXISPOSLIMIT) X(BOOL, G_BFAXISNEGLIMIT) \
  X(INT, G_NFHOMESTATE) X(BOOL, G_BSETFZEROPOS) X(BOOL, G_BCLEANFHOMED) X(BOOL, G_BRECOVERFDATUMMARK) \
  X(LREAL, G_FDATUMMARK1) X(BOOL, G_BPLCPAUSEBUFFER) X(BOOL, G_BPLCRESETBUFFER) X(DT_ALARM, G_ALARM)
#define FB_FAXISHOME_INSTANCES(I) I(MC_HOME2, G_FHOME) I(MC_STOP, G_FPAUSE)

#define FB_FJOGCONTINCR_REFS(X) \
  X(BOOL, G_BMNUALJOGANALOGFAST) X(BOOL, G_BMNUALJOGANALOGFORWARD) X(BOOL, G_BMNUALJOGANALOGBACKWARD) \
  X(BOOL, G_BMNUALJOGANALOGENABLE)
#define FB_FJOGCONTINCR_INSTANCES(I) I(MC_JOG, G_FJOG)

#define FB_FABSOLUTE_REFS(X) \
  X(BOOL, G_BIABSOLUTECLOSE) X(BOOL, G_BFIXEDABSEXECUTE) X(BOOL, G_BFABSOLUTEENABLE) X(LREAL, G_DANALOGPOSITION) \
  X(BOOL, G_BFPROGRESSFOCUSABS) X(LREAL, G_BFPROGRESSFOCUSVEL) X(LREAL, G_BFAXISVEL) X(BOOL, G_BFOCUSENABLE) \
  X(BOOL, G_BFOCUSDONE) X(BOOL, G_BFIXEDABSDONE) X(BOOL, G_BOFIXEDABSDONE) X(BOOL, G_BPRECIETCCUTQUARNALARM) \
  X(BOOL, G_BCLOSECUTQUARNALARM) X(BOOL, G_BPLCPAUSEBUFFER) X(BOOL, G_BPLCSTOPBUFFER) X(BOOL, G_BPLCRESETBUFFER) \
  X(DT_ALARM, G_ALARM)
#define FB_FABSOLUTE_INSTANCES(I) I(MC_MOVEABSOLUTE, G_FABSOLUTE) I(MC_STOP, G_FPAUSE)

#define FB_FRELATIVE_REFS(X) \
  X(BOOL, G_BFIXEDRELEXECUTE) X(LREAL, G_DFIXEDRELPOS) X(BOOL, G_BFIXEDRELDONE) X(LREAL, G_DRELVELOCITY) \
  X(BOOL, G_BPLCPAUSEBUFFER) X(BOOL, G_BPLCSTARTBUFFER) X(BOOL, G_BPLCRESETBUFFER) X(AXIS_REF, G_FAXIS)
#define FB_FRELATIVE_INSTANCES(I) I(MC_MOVERELATIVE, G_FRELATIVE) I(MC_STOP, G_FPAUSE)

#define FB_FACT_MOTION_REFS(X) X(LREAL, G_DFCOORDINATE) X(LREAL, G_DFVELOCITY) X(AXIS_REF, G_FAXIS)
#define FB_FACT_MOTION_INSTANCES(I) \
  I(MC_HOME2, G_FHOME) I(MC_POWER, G_FPOWER) I(MC_SETPOSITION, G_FSETPOSITION) I(MC_JOG, G_FJOG) \
  I(MC_MOVEABSOLUTE, G_FABSOLUTE) I(MC_STOP, G_FPAUSE) I(MC_RESET2, G_FRESET) I(MC_MOVERELATIVE, G_FRELATIVE)

#define FB_FOCUSSHIFT_REFS(X) \
  X(BOOL, G_FFOCUSSHIFTENABLE) X(LREAL, G_FFOCUSSHIFTVALUE) X(UDINT, G_NOUPWMDUTY) X(UINT, G_NPOWER) \
  X(LREAL, G_NPWMDUTY) X(UINT, G_NMAXPOWER) X(LREAL, G_FSHIFTAMPADJUSTHMI) X(LREAL, G_FSHIFTTIMEADJUSTHMI)

#define FB_FAXISMOTIONCTRL_REFS(X) \
  X(INT, G_NFAXISCONTROLTYPE) X(BOOL, G_BFOCUSDONE) X(BOOL, G_BFOCUSENABLE) X(LREAL, G_DZOOMPOSITION) \
  X(LREAL, G_DANALOGPOSITION) X(BOOL, G_BFABSOLUTEENABLE) X(BOOL, G_BOFHOMEDONE) X(LREAL, DLASTZOOMPOSITION)

#define FB_FAXISLISTEN_REFS(X) X(BOOL, G_BPLCRESETBUFFER) X(INT, G_NFAXISCONTROLTYPE)
#define FB_FAXISLISTEN_INSTANCES(I) I(MC_RESET2, G_FRESET)
// clang-format on

#define FOCUS_DECLARE_REF(T, name) IecRef<T> name;
#define FOCUS_DECLARE_INSTANCE(T, name) SegmentRef<T> name;

#pragma pack(push, 4)

// Homing, zero setting, un-homing and datum recovery of the servo focus axis.
struct FB_FAXISHOME {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_BOOL_t BFHOMEENABLE;  // operator: start homing (rising edge), cleared by the block
  R_TRIG R_TRIGGER;
  R_TRIG R_TRIGGER2;
  __IEC_INT_t NFHOMESWITCH;  // 0 idle, 1 set-up, 5 homing, 20 stopping
  __IEC_INT_t NRECOVERFDATUMMARKSTATE;
  FB_FAXISHOME_REFS(FOCUS_DECLARE_REF)
  FB_FAXISHOME_INSTANCES(FOCUS_DECLARE_INSTANCE)
};

struct FB_FJOGCONTINCR {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_BOOL_t NJOGSWITCH;  // operator: FALSE slow, TRUE fast
  uint8_t RESERVED0[6];
  __IEC_BOOL_t BJOGFORWARDENABLE;   // operator: jog forward while TRUE
  __IEC_BOOL_t BJOGBACKWARDENABLE;  // operator: jog backward while TRUE
  FB_FJOGCONTINCR_REFS(FOCUS_DECLARE_REF)
  FB_FJOGCONTINCR_INSTANCES(FOCUS_DECLARE_INSTANCE)
};

struct FB_FABSOLUTE {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_BOOL_t BABSOLUTEENABLE;  // operator: its falling edge clears the absolute-done flags
  F_TRIG F_TRIGGER;
  __IEC_INT_t NABSOLUTESWITCH;  // 0 idle, 10 moving, 20 stopping
  __IEC_LREAL_t DPOSITION;
  __IEC_LREAL_t DTARGETVEL;
  __IEC_BOOL_t BABSOLUTEDONE;
  __IEC_BOOL_t BABSCLOSE;
  TOF TOFALARM220;
  FB_FABSOLUTE_REFS(FOCUS_DECLARE_REF)
  FB_FABSOLUTE_INSTANCES(FOCUS_DECLARE_INSTANCE)
};

struct FB_FRELATIVE {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_BOOL_t BFRELENABLE;     // operator: move by DFRELDISTANCE (rising edge), cleared by the block
  __IEC_LREAL_t DFRELDISTANCE;  // operator
  R_TRIG R_TRIGGER;
  __IEC_INT_t NFRELSWITCH;  // 0 idle, 1 moving, 10 paused
  __IEC_LREAL_t DFRELTARGET;
  __IEC_LREAL_t DTARGETVEL;
  FB_FRELATIVE_REFS(FOCUS_DECLARE_REF)
  FB_FRELATIVE_INSTANCES(FOCUS_DECLARE_INSTANCE)
};

struct FB_FACT_MOTION {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  FB_FACT_MOTION_REFS(FOCUS_DECLARE_REF)
  FB_FACT_MOTION_INSTANCES(FOCUS_DECLARE_INSTANCE)
};

struct FB_FPOWER {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  FB_FPOWER_REFS(FOCUS_DECLARE_REF)
  FB_FPOWER_INSTANCES(FOCUS_DECLARE_INSTANCE)
};

// The dispatcher. The device blocks of the analog and fieldbus heads keep their room (HEADS) and
// are not run yet: a request for such a head stays pending.
struct FB_FAXISMOTIONCTRL {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  FB_FAXISMOTIONCTRL_REFS(FOCUS_DECLARE_REF)
  uint8_t HEADS[28000];
};

// Thermal focus shift: feeds the model LC_FOCUSSHIFT and publishes G_FFOCUSSHIFTVALUE.
struct FB_FOCUSSHIFT {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_LREAL_t NSHIFTAMPADJUST;
  __IEC_LREAL_t NSHIFTTIMEADJUST;
  __IEC_BOOL_t FOCUSSHIFTREST;   // operator: restart the model
  __IEC_BOOL_t FOCUSSHIFTPAUSE;  // operator: freeze the shift
  __IEC_BOOL_t FOCUSSHIFTRESETACK;
  __IEC_BOOL_t FOCUSSHIFTPAUSEACK;
  __IEC_BOOL_t FOCUSSHIFTDIRECTION;  // operator: FALSE (default) the shift is negative
  __IEC_BOOL_t FOCUSSHIFTLASERENABLE;
  LC_FOCUSSHIFT FBFOCUSSHIFT;
  FB_FOCUSSHIFT_REFS(FOCUS_DECLARE_REF)
};

// Where the operator commands lie in FAXISLISTEN; the reserved room before each sub-block puts them
// there.
namespace faxis_layout {
constexpr size_t kHomeEnable = 252, kJogSwitch = 3388, kAbsoluteEnable = 3656, kRelEnable = 7020;
constexpr size_t kFocusShift = 42756, kSize = 43208;
// The head of FB_FAXISLISTEN up to its first reserved bytes.
struct Head {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  FB_FAXISLISTEN_REFS(FOCUS_DECLARE_REF)
  FB_FAXISLISTEN_INSTANCES(FOCUS_DECLARE_INSTANCE)
  uint8_t end;
};
constexpr size_t kHeadEnd = offsetof(Head, end);
constexpr size_t kHome = kHomeEnable - offsetof(FB_FAXISHOME, BFHOMEENABLE);
constexpr size_t kJog = kJogSwitch - offsetof(FB_FJOGCONTINCR, NJOGSWITCH);
constexpr size_t kAbsolute = kAbsoluteEnable - offsetof(FB_FABSOLUTE, BABSOLUTEENABLE);
constexpr size_t kRelative = kRelEnable - offsetof(FB_FRELATIVE, BFRELENABLE);
constexpr size_t kActMotion = kRelative + sizeof(FB_FRELATIVE);
constexpr size_t kPower = kActMotion + sizeof(FB_FACT_MOTION);
constexpr size_t kMotionCtl = kPower + sizeof(FB_FPOWER);
}  // namespace faxis_layout

struct FB_FAXISLISTEN {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  FB_FAXISLISTEN_REFS(FOCUS_DECLARE_REF)
  FB_FAXISLISTEN_INSTANCES(FOCUS_DECLARE_INSTANCE)
  uint8_t RESERVED0[faxis_layout::kHome - faxis_layout::kHeadEnd];
  FB_FAXISHOME FAXISHOME;
  uint8_t RESERVED1[faxis_layout::kJog - faxis_layout::kHome - sizeof(FB_FAXISHOME)];
  FB_FJOGCONTINCR FJOGCONTMOTION;
  uint8_t RESERVED2[faxis_layout::kAbsolute - faxis_layout::kJog - sizeof(FB_FJOGCONTINCR)];
  FB_FABSOLUTE FABSOLUTEMOTION;
  uint8_t RESERVED3[faxis_layout::kRelative - faxis_layout::kAbsolute - sizeof(FB_FABSOLUTE)];
  FB_FRELATIVE FRELATIVEMOTION;
  FB_FACT_MOTION FACTMOTION;
  FB_FPOWER FPOWER;
  FB_FAXISMOTIONCTRL FBFAXISMOTIONCTL;
  uint8_t RESERVED4[faxis_layout::kFocusShift - faxis_layout::kMotionCtl - sizeof(FB_FAXISMOTIONCTRL)];
  FB_FOCUSSHIFT FBFOCUSSHIFT;
  uint8_t RESERVED5[faxis_layout::kSize - faxis_layout::kFocusShift - sizeof(FB_FOCUSSHIFT)];
};

#pragma pack(pop)

static_assert(offsetof(FB_FAXISLISTEN, FAXISHOME) + offsetof(FB_FAXISHOME, BFHOMEENABLE) == 252, "BFHOMEENABLE");
static_assert(offsetof(FB_FAXISLISTEN, FJOGCONTMOTION) + offsetof(FB_FJOGCONTINCR, NJOGSWITCH) == 3388, "NJOGSWITCH");
static_assert(offsetof(FB_FAXISLISTEN, FJOGCONTMOTION) + offsetof(FB_FJOGCONTINCR, BJOGFORWARDENABLE) == 3396,
"BJOGFORWARDENABLE");
static_assert(offsetof(FB_FAXISLISTEN, FJOGCONTMOTION) + offsetof(FB_FJOGCONTINCR, BJOGBACKWARDENABLE) == 3398,
"BJOGBACKWARDENABLE");
static_assert(offsetof(FB_FAXISLISTEN, FABSOLUTEMOTION) + offsetof(FB_FABSOLUTE, BABSOLUTEENABLE) == 3656,
"BABSOLUTEENABLE");
static_assert(offsetof(FB_FAXISLISTEN, FRELATIVEMOTION) + offsetof(FB_FRELATIVE, BFRELENABLE) == 7020, "BFRELENABLE");
static_assert(offsetof(FB_FAXISLISTEN, FRELATIVEMOTION) + offsetof(FB_FRELATIVE, DFRELDISTANCE) == 7024,
"DFRELDISTANCE");
static_assert(offsetof(FB_FAXISLISTEN, FBFOCUSSHIFT) == 42756, "FBFOCUSSHIFT");
static_assert(offsetof(FB_FAXISLISTEN, FBFOCUSSHIFT) + offsetof(FB_FOCUSSHIFT, FOCUSSHIFTREST) == 42784,
"FOCUSSHIFTREST");
static_assert(offsetof(FB_FAXISLISTEN, FBFOCUSSHIFT) + offsetof(FB_FOCUSSHIFT, FOCUSSHIFTPAUSE) == 42786,
"FOCUSSHIFTPAUSE");
static_assert(offsetof(FB_FAXISLISTEN, FBFOCUSSHIFT) + offsetof(FB_FOCUSSHIFT, FOCUSSHIFTDIRECTION) == 42792,
"FOCUSSHIFTDIRECTION");
static_assert(sizeof(FB_FAXISLISTEN) == faxis_layout::kSize, "FAXISLISTEN room");

PLC_DECLARE_BLOCK(FB_FAXISHOME)
PLC_DECLARE_BLOCK(FB_FJOGCONTINCR)
PLC_DECLARE_BLOCK(FB_FABSOLUTE)
PLC_DECLARE_BLOCK(FB_FRELATIVE)
PLC_DECLARE_BLOCK(FB_FACT_MOTION)
PLC_DECLARE_BLOCK(FB_FPOWER)
PLC_DECLARE_BLOCK(FB_FAXISMOTIONCTRL)
PLC_DECLARE_BLOCK(FB_FOCUSSHIFT)
PLC_DECLARE_BLOCK(FB_FAXISLISTEN)
