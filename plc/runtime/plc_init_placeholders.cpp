// Stand-ins for the initialisations and program scans whose libraries are not part of the build yet:
// each leaves its instance untouched, flags bytes included. The library that defines one deletes its
// line here.
#include "plc/runtime/plc_block_inits.h"
#include "plc/runtime/plc_program_bodies.h"

// clang-format off
void FB_MACHINESTATERINGBUFFER_init__(FB_MACHINESTATERINGBUFFER*, BOOL) {}
void PRG_Q7MVERSION2_init__(PRG_Q7MVERSION2*, BOOL) {}
void PRG_Q7MVERSION2EXT_init__(PRG_Q7MVERSION2EXT*, BOOL) {}
void PRG_CNCPIN_init__(PRG_CNCPIN*, BOOL) {}
// clang-format on

// clang-format off
void PRG_Q7MVERSION2_body__(PRG_Q7MVERSION2*) {}
void PRG_Q7MVERSION2EXT_body__(PRG_Q7MVERSION2EXT*) {}
void PRG_CNCPIN_body__(PRG_CNCPIN*) {}
// clang-format on
