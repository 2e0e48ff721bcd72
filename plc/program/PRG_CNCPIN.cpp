// The fast program (task 3): gantry monitoring, then the position-synchronised fly-cut and
// micro-joint laser control fed with the layer-start state of the cutting process.
#include "plc/interface/iec_block.h"
#include "plc/program/global_refs.h"
#include "plc/program/programs.h"
#include "plc/runtime/plc_program_bodies.h"

void PRG_CNCPIN_init__(PRG_CNCPIN* data__, BOOL retain) {
  FB_VKT2000FLY_MICRO_init__(&data__->FBVKT2000FLYCUT_MICRO, retain);
  FB_GANTRYLISTEN_init__(&data__->GANTRYLISTEN, retain);
  PLC_BIND_GLOBAL(G_NLAYERSTARTSTATETEST, retain);
}

void PRG_CNCPIN_body__(PRG_CNCPIN* data__) {
  FB_GANTRYLISTEN_body__(&data__->GANTRYLISTEN);
  plc_set_member(FB_VKT2000FLY_MICRO_NLAYERSTARTSTATE(&data__->FBVKT2000FLYCUT_MICRO),
                 PLC_GLOBAL(G_NLAYERSTARTSTATETEST));
  FB_VKT2000FLY_MICRO_body__(&data__->FBVKT2000FLYCUT_MICRO);
}
