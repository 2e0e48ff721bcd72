// The cutting process of the main program, step 2.11 (instance CUTTINGLISTEN).
//
// FB_CUTTINGLISTEN takes the active layer's cutting type into G_FCUTTINGTYPE (its only writer) and
// runs the coordinate-mode sequencer for type 1.0, the follow-mode one for any other (one per scan;
// a sequence the other one left active, when the type changed under it, is ended as on a reset with
// the part program left as it is), then the process auxiliaries: the cooling pause and the
// process-end outputs, the slow start and end of cut unless the zero-focus test runs, and the
// cleaning count while cleaning after piercing or after a layer is on.
#pragma once

#include <cstdint>

#include "plc/program/process/layer_sequencer.h"
#include "plc/program/process/process_aux.h"

#pragma pack(push, 4)

#define PLC_CUTTINGLISTEN_MEMBERS                               \
  __IEC_BOOL_t EN;                                              \
  __IEC_BOOL_t ENO;                                             \
  FB_PROCESSFOLLWOCUTHIGHTPOWER FBPROCESSFOLLOWCUTHIGHTPOWER;   \
  FB_PROCESSCOORDCUTHIGHTPOWER FBPROCESSCOORDCUTHIGHTPOWER;     \
  FB_COOL FBCOOL;                                               \
  FB_SLOWSTARTANDENDCUT FBSLOWSTARTCUT;                         \
  FB_PROCESSENDSIGNALCONTROL FBPROCESSENDSIGNALCONTROL;         \
  FB_CLEANAFTERPIERC CLEANAFTERPIERC;                           \
  PLC_REF(BOOL, G_BISZEROFTESTFLAG)                             \
  PLC_REF(BOOL, G_BOPENCLEANAFTERLAYER)                         \
  PLC_REF(LREAL, G_FCUTTINGTYPE)                                \
  PLC_REF(ST_TECHDATAH, CURUSELAYEROBJ)                         \
  PLC_REF(BOOL, G_BOPENCLEANAFTERPIERC)

struct FB_CUTTINGLISTEN_USED {
  PLC_CUTTINGLISTEN_MEMBERS
};

// The container fills the room that the main program's layout gives it (975,252 to 1,434,888).
constexpr uint32_t PLC_CUTTINGLISTEN_BYTES = 459636;

struct FB_CUTTINGLISTEN {
  PLC_CUTTINGLISTEN_MEMBERS
  uint8_t RESERVED[PLC_CUTTINGLISTEN_BYTES - sizeof(FB_CUTTINGLISTEN_USED)];
};

#undef PLC_CUTTINGLISTEN_MEMBERS

#pragma pack(pop)

static_assert(sizeof(FB_CUTTINGLISTEN) == PLC_CUTTINGLISTEN_BYTES && alignof(FB_CUTTINGLISTEN) == 4,
              "FB_CUTTINGLISTEN fills its place in PRG_Q7MVERSION2");

// Initialisation: EN and ENO TRUE, both sequencers and the auxiliaries initialised, references bound.
void FB_CUTTINGLISTEN_init__(FB_CUTTINGLISTEN* data__, BOOL retain);
// One scan of task 1; with EN FALSE only ENO is cleared.
void FB_CUTTINGLISTEN_body__(FB_CUTTINGLISTEN* data__);
