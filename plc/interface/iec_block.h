// Members of a block instance.
//
// Every member of a block record is a cell {value, flags byte}. A block writes its own members only
// through plc_set_member: while bit 0x01 of a member's flags byte is set the write is skipped and the
// member keeps its value, which the block's later steps then read. Another user of the PLC memory
// segment sets that bit; a block never changes a flags byte after its initialisation.
//
// Initialisations write values unconditionally and OR the retain mark into the member's flags when
// called with retain TRUE (plc_init_member).
#pragma once

#include "plc/runtime/iec_types.h"
#include "plc/runtime/plc_cell.h"

template <class T>
inline bool plc_member_kept(const IecCell<T>& member) {
  return (plc_load_flags(&member.flags) & PLC_FLAG_KEEP) != 0;
}

template <class T, class V>
inline void plc_set_member(IecCell<T>& member, const V& v) {
  if (!plc_member_kept(member)) member.value = static_cast<T>(v);
}

template <class T, class V>
inline void plc_init_member(IecCell<T>& member, const V& v, BOOL retain) {
  member.value = static_cast<T>(v);
  if (retain) member.flags = static_cast<IEC_BYTE>(member.flags | PLC_FLAG_RETAIN);
}
