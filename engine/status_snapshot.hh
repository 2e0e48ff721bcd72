// The status snapshot for the operator panel: the task controller's status message EMC_STAT,
// member by member, as the RPC record Th_EMC_STAT.

#ifndef ENGINE_STATUS_SNAPSHOT_HH
#define ENGINE_STATUS_SNAPSHOT_HH

#include "Engine_types.h"
#include "engine/emc.hh"

// Copies `status` into `out`, which the caller has freshly built (zeros, empty texts):
//  - the five enumerations by value: a value that is a member of the RPC enumeration is stored,
//    any other value leaves the field as it was;
//  - the texts up to their first NUL, at most their array's width (255, 255 and 8 characters);
//  - the axis flag bytes bit for bit (a byte above 127 arrives negative);
//  - every other member by plain assignment; the axis's `period_delay` goes to `lag_delaytime`.
// Header members, heartbeats, the axis numbers, the I/O part and a few motion members have no field.
void copyStatusSnapshot(const EMC_STAT& status, EngineThrift::Interface::Th_EMC_STAT& out);

#endif
