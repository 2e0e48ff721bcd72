// Helpers of the user-defined I/O blocks: reference arrays bound to rows of globals, and the
// acknowledgement of an M-code request through the block's reference to the M-code table.
#pragma once

#include "plc/program/machine/block_frame.h"
#include "plc/runtime/configuration0.h"

// Binds refs[i] to globals[i] for every element.
template <class T, size_t N>
inline void userio_bind_all(IecRef<T> (&refs)[N], const PlcGlobal<T> (&globals)[N], BOOL retain) {
  for (size_t i = 0; i < N; ++i) plc_bind_ref(refs[i], globals[i], retain);
}

// Clears the entry of M-code `code` (the acknowledgement), unless the table is forced.
template <class Block>
inline void userio_acknowledge(Block* data__, int code) {
  if (plc_ref_writable(data__->M, __GET_GLOBALFLAGS_M())) data__->M.value->ENABLE[code - 100] = 0;
}
