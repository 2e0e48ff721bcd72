// The piercing-power block of the cutting process, as far as its callers need it: its record, one
// instance per caller, and its two operations. The cutting-process library defines the members and
// the scan; until it does, FB_POWECHANGE_placeholder.cpp stands in for both operations.
#pragma once

#include <cstdint>

#include "plc/runtime/iec_types.h"
#include "plc/runtime/plc_cell.h"

#pragma pack(push, 4)

struct FB_POWECHANGE {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  uint32_t opaque[3651];  // the block's members
};

#pragma pack(pop)

static_assert(sizeof(FB_POWECHANGE) == 14608, "FB_POWECHANGE size");

void FB_POWECHANGE_init__(FB_POWECHANGE* data__, BOOL retain);
// One run: the piercing power of the active layer into G_NPOWER and the laser power output, then
// G_BM101CHANGEPOWER cleared.
void FB_POWECHANGE_body__(FB_POWECHANGE* data__);
