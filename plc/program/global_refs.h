// A block's references to globals: binding at initialisation, reading, and the guarded write.
//
// A reference is the record IecRef<T> {segment offset of the global's value, flags, forced value}
// (plc_cell.h). The initialisation binds it to the global's value and, with retain TRUE, ORs the
// retain mark into its flags. Reads copy the value (LREAL values lie on 4-byte boundaries); writes
// go through PLC_SET_GLOBAL (plc_cell.h), which skips them while the reference or the global is forced.
#pragma once

#include <cstring>

#include "plc/runtime/configuration0.h"
#include "plc/runtime/plc_cell.h"
#include "plc/runtime/resource0.h"

template <class T>
inline void plc_bind_ref(IecRef<T>& ref, T* value, BOOL retain) {
  ref.value = SegmentRef<T>::of(value);
  if (retain) ref.flags = static_cast<IEC_BYTE>(ref.flags | PLC_FLAG_RETAIN);
}

template <class T>
inline T plc_read(const IecRef<T>& ref) {
  T v;
  std::memcpy(&v, ref.value.get(), sizeof v);
  return v;
}

// Binds the member reference `member` of `data__` to the global of the same name.
#define PLC_BIND_GLOBAL(member, retain) plc_bind_ref(data__->member, __GET_GLOBAL_##member(), (retain))
// The value of the global behind the member reference of the same name.
#define PLC_GLOBAL(member) plc_read(data__->member)
// Guarded write of the global behind the member reference of the same name.
#define PLC_WRITE_GLOBAL(member, v) PLC_SET_GLOBAL(member, data__->member, (v))

// Guarded write of a global a block keeps no reference to (its record has no room for one):
// skipped while the global's flags byte is not 0.
template <class T, class V>
inline void plc_store_global(T* value, IEC_BYTE global_flags, const V& v) {
  if (global_flags != 0) return;
  const T x = v;
  std::memcpy(value, &x, sizeof x);
}
#define PLC_STORE_GLOBAL(name, v) plc_store_global(__GET_GLOBAL_##name(), __GET_GLOBALFLAGS_##name(), (v))
