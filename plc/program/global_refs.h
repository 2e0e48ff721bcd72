// References of a program block to the globals it uses.
//
// A block keeps one reference record {offset of the value in the segment, flags, forced value} per
// global it reads or writes (plc_cell.h). The block's initialisation binds each reference to its
// global; the scan reads through it and writes through it with the force guard: a write is skipped
// while the reference's keep bit is set or the global's flags byte is not 0.
//
//   PLC_REF(T, NAME)                 the reference member NAME of a block record
//   PLC_BIND(data, NAME, retain)     bind it (initialisation)
//   PLC_GET(data, NAME)              the global's value
//   PLC_SET(data, NAME, v)           guarded write of the global
//   PLC_WRITABLE(data, NAME)         the guard alone, for writes into a part of a record global
#pragma once

#include <cstring>

#include "plc/runtime/configuration0.h"
#include "plc/runtime/plc_cell.h"
#include "plc/runtime/resource0.h"

template <class T>
inline void plc_bind_ref(IecRef<T>& ref, T* global, BOOL retain) {
  ref.value = SegmentRef<T>::of(global);
  if (retain) ref.flags = static_cast<IEC_BYTE>(ref.flags | PLC_FLAG_RETAIN);
}

// LREAL values lie on 4-byte boundaries: every read is one copy.
template <class T>
inline T plc_ref_get(const IecRef<T>& ref) {
  T v;
  std::memcpy(&v, ref.value.get(), sizeof v);
  return v;
}

template <class T>
inline bool plc_ref_writable(const IecRef<T>& ref, IEC_BYTE global_flags) {
  return ((plc_load_flags(&ref.flags) & PLC_FLAG_KEEP) | global_flags) == 0;
}

#define PLC_REF(T, NAME) __IEC_##T##_p NAME;
#define PLC_BIND(data, NAME, retain) plc_bind_ref((data)->NAME, __GET_GLOBAL_##NAME(), (retain))
#define PLC_GET(data, NAME) plc_ref_get((data)->NAME)
#define PLC_SET(data, NAME, v) PLC_SET_GLOBAL(NAME, (data)->NAME, (v))
#define PLC_WRITABLE(data, NAME) plc_ref_writable((data)->NAME, __GET_GLOBALFLAGS_##NAME())
