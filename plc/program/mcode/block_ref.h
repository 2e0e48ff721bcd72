// A block's references to globals: binding at initialisation, reading, and the write guard for a
// part of a structured global (a table entry, a record field).
#pragma once

#include <cstring>

#include "plc/runtime/plc_cell.h"

// Points `ref` at the global's value; with retain TRUE the reference is marked retained.
template <class T>
inline void plc_bind_ref(IecRef<T>& ref, T* global, BOOL retain) {
  ref.value = SegmentRef<T>::of(global);
  if (retain) ref.flags = static_cast<IEC_BYTE>(ref.flags | PLC_FLAG_RETAIN);
}

// The global's value; LREAL values lie on 4-byte boundaries, so it is copied out.
template <class T>
inline T plc_ref_get(const IecRef<T>& ref) {
  T v;
  std::memcpy(&v, ref.value.get(), sizeof v);
  return v;
}

// Whether the block may write into the global behind `ref`: the same test as PLC_SET_GLOBAL, for
// writes that reach only part of the value.
template <class T>
inline bool plc_ref_writable(const IecRef<T>& ref, IEC_BYTE global_flags) {
  return ((ref.flags & PLC_FLAG_KEEP) | global_flags) == 0;
}

// Guarded write of one field of type V at `offset` bytes into the global `name` behind `ref`.
#define PLC_SET_GLOBAL_FIELD(name, ref, V, offset, v)                                           \
  do {                                                                                           \
    if (plc_ref_writable((ref), __GET_GLOBALFLAGS_##name())) {                                   \
      const V field_value_ = (v);                                                                \
      std::memcpy(reinterpret_cast<uint8_t*>((ref).value.get()) + (offset), &field_value_, sizeof(V)); \
    }                                                                                            \
  } while (0)

// One field of type V at `offset` bytes into the global behind `ref`.
template <class V, class T>
inline V plc_ref_field(const IecRef<T>& ref, uint32_t offset) {
  V v;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(ref.value.get()) + offset, sizeof v);
  return v;
}
