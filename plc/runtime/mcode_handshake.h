// The M-code handshake between the task controller's request record and the M-code table M,
// run by task 1 before its program scan.
#pragma once

#include <cstdint>

#include "plc/interface/CNCInterface.h"
#include "plc/runtime/plc_types.h"

// Per-entry latches of task 1: temp_enable[m] is 1 while the request of entry m has been passed to
// the program and its acknowledgement is outstanding.
struct McodeLatches {
  int32_t temp_enable[PLC_MCODE_ENTRIES];
  int32_t held;      // number of entries latched
  double words[6];   // the words copied for the latched request (H, I, J, K, P, Q)
};

// One step of the handshake. A pending request for entry m (1..799) raises ENABLE[m] and copies
// the six words once; when the program has set ENABLE[m] back to 0, the latch ends and _running
// is cleared. A request withdrawn by the task controller (_running seen at 0) ends every latch and
// clears the latched entries. The record carries one request at a time, so a withdrawal followed by
// a new request within one period is told apart as well: a request for another entry ends the
// latches of the others (their entries cleared); a request for the latched entry with other words
// clears the entry for one call and raises it again with the new words. Only a new request with the
// same code and the same words cannot be told from the one before.
// Does nothing while either pointer is null.
void plc_mcode_handshake(Cnc_Mcontrol* request, CNC_MCONTROL* table, McodeLatches& latches);
