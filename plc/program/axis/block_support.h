// Helpers of the axis blocks: references to globals, guarded writes, block heads and timers.
//
// A block keeps one reference per global it uses, named after the global and bound by its _init__
// (global_refs.h: PLC_BIND_GLOBAL, PLC_GLOBAL, PLC_WRITE_GLOBAL). Own members and inputs of nested
// instances are written through plc_set_member (keep bit only).
#pragma once

#include <cstring>

#include "plc/interface/iec_block.h"
#include "plc/interface/iec_std_blocks.h"
#include "plc/interface/iec_time.h"
#include "plc/program/global_refs.h"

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
