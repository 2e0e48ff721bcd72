// Helpers of the axis blocks: references to globals, guarded writes, block heads and timers.
//
// A block keeps one reference per global it uses, named after the global and bound by its _init__.
// Reads go through the reference whatever its flags; a write is skipped while the reference's keep
// bit or any bit of the global's flags byte is set (PLC_SET). Own members and inputs of nested
// instances are written through plc_set_member (keep bit only).
#pragma once

#include <cstring>

#include "plc/interface/iec_block.h"
#include "plc/interface/iec_std_blocks.h"
#include "plc/interface/iec_time.h"
#include "plc/runtime/configuration0.h"
#include "plc/runtime/resource0.h"

// Binds the reference to the global's value; a retained block marks the reference retained.
template <class T>
inline void plc_bind_ref(IecRef<T>& ref, T* global, BOOL retain) {
  ref.value = SegmentRef<T>::of(global);
  if (retain) ref.flags = static_cast<IEC_BYTE>(ref.flags | PLC_FLAG_RETAIN);
}
#define PLC_BIND(name) plc_bind_ref(data__->name, __GET_GLOBAL_##name(), retain)

// The value behind a reference (LREAL values lie on 4-byte boundaries: copied).
template <class T>
inline T plc_get(const IecRef<T>& ref) {
  T v;
  std::memcpy(&v, ref.value.get(), sizeof v);
  return v;
}
#define PLC_GET(name) plc_get(data__->name)

// Guarded write of the global `name` through the block's reference of the same name.
#define PLC_SET(name, v) PLC_SET_GLOBAL(name, data__->name, (v))

// For writes into part of a global record: true while the whole global may be written.
template <class T>
inline bool plc_may_write(const IecRef<T>& ref, IEC_BYTE global_flags) {
  return ((ref.flags & PLC_FLAG_KEEP) | global_flags) == 0;
}
#define PLC_MAY_WRITE(name) plc_may_write(data__->name, __GET_GLOBALFLAGS_##name())

// A member of a global block instance is written only while its flags byte is 0.
template <class T, class V>
inline void plc_set_unforced(IecCell<T>& member, const V& v) {
  if (plc_load_flags(&member.flags) == 0) member.value = static_cast<T>(v);
}

// The common head of a block body: FALSE when EN is FALSE (ENO cleared, nothing else done).
template <class B>
inline bool plc_block_enter(B* b) {
  if (!b->EN.value) {
    plc_set_member(b->ENO, 0);
    return false;
  }
  plc_set_member(b->ENO, 1);
  return true;
}
template <class B>
inline void plc_block_init_en(B* b, BOOL retain) {
  plc_init_member(b->EN, 1, retain);
  plc_init_member(b->ENO, 1, retain);
}

// One call of a timer or an edge detector with its inputs.
inline void plc_run_ton(TON& t, bool in, const IEC_TIME& pt) {
  plc_set_member(t.IN, in);
  plc_set_member(t.PT, pt);
  TON_body__(&t);
}
inline void plc_run_ton(TON& t, bool in) {
  plc_set_member(t.IN, in);
  TON_body__(&t);
}
inline bool plc_run_edge(R_TRIG& e, bool clk) {
  plc_set_member(e.CLK, clk);
  R_TRIG_body__(&e);
  return e.Q.value != 0;
}
inline bool plc_run_edge(F_TRIG& e, bool clk) {
  plc_set_member(e.CLK, clk);
  F_TRIG_body__(&e);
  return e.Q.value != 0;
}

constexpr IEC_TIME plc_ms(int32_t n) { return IEC_TIME{n / 1000, (n % 1000) * 1000000}; }
