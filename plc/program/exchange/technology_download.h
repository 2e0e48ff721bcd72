// Layer technology download (FB_DOWNLOADTECHDATATOPLC, instance FBDOWNLOADTECHDATATOPLC of the data
// exchange, standard branch): the panel writes the nine layers into LAYER1 to LAYER9 and their curves
// into POWERCONTROL0 to POWERCONTROL8 of STATUSFB and sets BSAVEFLAG; the next run converts every
// read slot into its field of the nine standard records of G_TECHDATA, copies the curves, and clears
// the flag. The panel sets BSAVEFLAG by its place (1,621,588 for the one instance).
#pragma once

#include <cstddef>

#include "plc/runtime/plc_cell.h"
#include "plc/runtime/plc_program_types.h"

#pragma pack(push, 4)

struct FB_DOWNLOADTECHDATATOPLC {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  IecRef<HMIARR> STATUSFB;
  IecRef<ST_MULTIL_TECGDATA> G_TECHDATA;
  __IEC_INT_t NCYCLE;   // not used
  __IEC_INT_t NCYCLE2;  // curve segment of the copy, 6 after it
  __IEC_INT_t NCYCLE3;  // curve breakpoint of the copy, 7 after it
  __IEC_BOOL_t BSAVEFLAG;  // set by the panel once the areas are filled; cleared after the copy
};

#pragma pack(pop)

static_assert(sizeof(FB_DOWNLOADTECHDATATOPLC) == 34576, "FB_DOWNLOADTECHDATATOPLC size");
static_assert(offsetof(FB_DOWNLOADTECHDATATOPLC, BSAVEFLAG) == 34572, "BSAVEFLAG, where the panel sets it");

// EN and ENO TRUE, the loop indices 0, BSAVEFLAG FALSE, both references bound.
void FB_DOWNLOADTECHDATATOPLC_init__(FB_DOWNLOADTECHDATATOPLC* data__, BOOL retain);
// One run: with BSAVEFLAG set, the nine layers and their curves copied and the flag cleared.
void FB_DOWNLOADTECHDATATOPLC_body__(FB_DOWNLOADTECHDATATOPLC* data__);
