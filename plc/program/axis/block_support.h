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
#include "plc/program/scan_helpers.h"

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

constexpr IEC_TIME plc_ms(int32_t n) { return IEC_TIME{n / 1000, (n % 1000) * 1000000}; }
