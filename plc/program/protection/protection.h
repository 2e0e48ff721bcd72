// Z protections of the main program: the sheet-edge protection FB_EDGEPROTECTION (instances
// TRIGGER_RANDF, every scan, and EDGEPROTECTION, in machine mode 3.0) and the run-frame protection
// FB_RUNFRAMEPROTECTION. Both reach Z only through request globals: the layer-end request and the
// CNC motion block, and the relative-move request of the Z blocks.
//
// Every block keeps one reference per global it uses, named after the global and listed per block in
// an X(type, global) list; AXIS_Z is read directly from its global (its forced copy would not fit
// the instance's room). The tail keeps the instance's room in the main program.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plc/interface/iec_std_blocks.h"
#include "plc/program/program_block.h"
#include "plc/runtime/plc_cell.h"
#include "plc/runtime/plc_types.h"

#define PROTECTION_DECLARE_REF(T, name) IecRef<T> name;

// clang-format off
#define FB_EDGEPROTECTION_REFS(X) \
  X(LREAL, G_FIXYCURRENTSPEEDFILTER) X(LREAL, G_FZFOLLOWHEIGHT) X(LREAL, G_FZAXISHEIGHT) X(BOOL, G_BLAYERENDM) \
  X(BOOL, G_BOCNCMOVEDISABLE) X(BOOL, G_BPLCRESETBUFFER)

#define FB_RUNFRAMEPROTECTION_REFS(X) \
  X(BOOL, G_BRUNFRAMESTATUSFB) X(BOOL, G_BRUNFRAMEPROTCTENABLE) X(LREAL, G_FZAXISHEIGHT) X(BOOL, G_BZRELEXECUTE) \
  X(LREAL, G_FZRELDISTANCE) X(BOOL, G_BZRELDONE) X(LREAL, G_FLIFTCOORD) X(BOOL, G_BPLCRESETBUFFER)
// clang-format on

#pragma pack(push, 4)

#define FB_EDGEPROTECTION_BODY                                                              \
  __IEC_BOOL_t EN;                                                                          \
  __IEC_BOOL_t ENO;                                                                         \
  __IEC_BOOL_t BOPENEDGEPROTECTION;     /* protection on (written from outside the program) */ \
  __IEC_LREAL_t DEDGEPROTECTIONBORDER;  /* allowed excess of the height over the follow height */ \
  __IEC_BOOL_t BOPENEDGEPROTECTIONENABLE; /* trigger pulse */                               \
  __IEC_BOOL_t BOPENEDGEPROTECTIONFLAG;   /* fired during this following */                 \
  R_TRIG RTRIGEDGEPROTECTION;                                                               \
  F_TRIG FTRIGEDGEPROTECTION;                                                               \
  FB_EDGEPROTECTION_REFS(PROTECTION_DECLARE_REF)

struct FB_EDGEPROTECTION_MEMBERS {
  FB_EDGEPROTECTION_BODY
};
constexpr size_t kEdgeProtectionBytes = 280;
struct FB_EDGEPROTECTION {
  FB_EDGEPROTECTION_BODY
  uint8_t RESERVED[kEdgeProtectionBytes - sizeof(FB_EDGEPROTECTION_MEMBERS)];
};

// RUNFRAMESTATE: 0 idle, 5 arm, 10 watch, 15 lift, 20 wait for the lift.
#define FB_RUNFRAMEPROTECTION_BODY \
  __IEC_BOOL_t EN;                 \
  __IEC_BOOL_t ENO;                \
  R_TRIG RTG_RUNFRAME;             \
  F_TRIG FTG_RUNFRAME;             \
  F_TRIG FTG_RUNFRAME1;            \
  __IEC_INT_t RUNFRAMESTATE;       \
  __IEC_LREAL_t RUNFRAMESTARTHEIGHT; \
  TON TON1;                        \
  FB_RUNFRAMEPROTECTION_REFS(PROTECTION_DECLARE_REF)

struct FB_RUNFRAMEPROTECTION_MEMBERS {
  FB_RUNFRAMEPROTECTION_BODY
};
constexpr size_t kRunFrameProtectionBytes = 368;
struct FB_RUNFRAMEPROTECTION {
  FB_RUNFRAMEPROTECTION_BODY
  uint8_t RESERVED[kRunFrameProtectionBytes - sizeof(FB_RUNFRAMEPROTECTION_MEMBERS)];
};

#pragma pack(pop)

static_assert(sizeof(FB_EDGEPROTECTION) == kEdgeProtectionBytes, "FB_EDGEPROTECTION keeps its room");
static_assert(sizeof(FB_RUNFRAMEPROTECTION) == kRunFrameProtectionBytes, "FB_RUNFRAMEPROTECTION keeps its room");
static_assert(offsetof(FB_EDGEPROTECTION, BOPENEDGEPROTECTION) == 4 &&
                  offsetof(FB_EDGEPROTECTION, DEDGEPROTECTIONBORDER) == 8,
              "FB_EDGEPROTECTION: the inputs the HMI writes by place");

// Where the HMI writes the edge protection's two inputs: the instances' places in the PLC memory
// segment (the main program's instance starts at byte 14,752 of it).
namespace protection_hmi {
constexpr uint32_t kMainProgramInSegment = 14752;
constexpr uint32_t kEdgeProtectionInSegment = kMainProgramInSegment + 2271944;  // EDGEPROTECTION
constexpr uint32_t kTriggerRandfInSegment = kMainProgramInSegment + 2272224;    // TRIGGER_RANDF
constexpr uint32_t kOpen = offsetof(FB_EDGEPROTECTION, BOPENEDGEPROTECTION);
constexpr uint32_t kBorder = offsetof(FB_EDGEPROTECTION, DEDGEPROTECTIONBORDER);
}  // namespace protection_hmi

PLC_DECLARE_BLOCK(FB_EDGEPROTECTION)
PLC_DECLARE_BLOCK(FB_RUNFRAMEPROTECTION)
