// Small helpers of the program blocks' scans: the standard timers and edge detectors called with
// their inputs in one line, timer presets from milliseconds and seconds, and slots of the alarm table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "plc/interface/iec_block.h"
#include "plc/interface/iec_std_blocks.h"
#include "plc/interface/iec_time.h"
#include "plc/program/global_refs.h"

// The EN/ENO convention of a block's scan: with EN FALSE only ENO is cleared and the scan ends.
template <class B>
inline bool plc_block_runs(B* data__) {
  if (!data__->EN.value) {
    plc_set_member(data__->ENO, 0);
    return false;
  }
  plc_set_member(data__->ENO, 1);
  return true;
}

// The start of a block's initialisation: EN and ENO TRUE.
template <class B>
inline void plc_block_init_en(B* b, BOOL retain) {
  plc_init_member(b->EN, 1, retain);
  plc_init_member(b->ENO, 1, retain);
}

// The timer run with IN and PT; its Q.
inline bool plc_ton(TON& t, bool in, TIME pt) {
  plc_set_member(t.IN, in);
  plc_set_member(t.PT, pt);
  TON_body__(&t);
  return t.Q.value != 0;
}
// A restart: one call with IN FALSE.
inline void plc_ton_reset(TON& t) {
  plc_set_member(t.IN, 0);
  TON_body__(&t);
}

inline bool plc_rtrig(R_TRIG& e, bool clk) {
  plc_set_member(e.CLK, clk);
  R_TRIG_body__(&e);
  return e.Q.value != 0;
}
inline bool plc_ftrig(F_TRIG& e, bool clk) {
  plc_set_member(e.CLK, clk);
  F_TRIG_body__(&e);
  return e.Q.value != 0;
}

// An index read from the segment (a block's own member, a global the panel can write) may hold any
// value: it is checked against its array before it is used. plc_index_in: `i` names one of the `n`
// elements; plc_element: element `i` of `a`, or nullptr for an index outside it.
template <class I>
constexpr bool plc_index_in(I i, int64_t n) {
  return static_cast<int64_t>(i) >= 0 && static_cast<int64_t>(i) < n;
}
template <class T, std::size_t N, class I>
constexpr T* plc_element(T (&a)[N], I i) {
  return plc_index_in(i, static_cast<int64_t>(N)) ? &a[static_cast<std::size_t>(i)] : nullptr;
}

// Protective comparisons fail closed: a value or a limit that is not a number counts as beyond it.
// plc_beyond: `v` above `max`; plc_short_of: `v` below `min`.
inline bool plc_beyond(double v, double max) { return !(v <= max); }
inline bool plc_short_of(double v, double min) { return !(v >= min); }

// A time from the panel that delays a protection (a debounce, a confirmation) is bounded: below 0
// none, beyond `max` the maximum, so no setting can hold an alarm or a limit switch back for long.
// The common debounce time of the machine's contacts is at most PLC_FILTER_TIME_MAX_MS.
constexpr int PLC_FILTER_TIME_MAX_MS = 50;
inline TIME plc_time_within(TIME t, TIME max) {
  if (iec_time::compare(t, TIME{0, 0}) < 0) return TIME{0, 0};
  return iec_time::compare(t, max) > 0 ? max : t;
}

// A value that feeds an alarm, narrowed to INT: beyond the range it saturates, never wraps.
constexpr INT plc_saturate_int(int64_t v) {
  return static_cast<INT>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

// Presets: milliseconds as FUN_MSTOS and LREAL_TO_TIME give them, whole seconds as INT_TO_TIME.
inline TIME plc_ms(LREAL ms) { return __real_to_time(ms / 1000.0); }
inline TIME plc_s(LINT s) { return __int_to_time(s); }

// The reference member NAME of a block record, bound to the global of the same name
// (PLC_BIND_GLOBAL, global_refs.h).
#define PLC_REF(T, NAME) __IEC_##T##_p NAME;

// The force guard of a write into a part of a record global: the reference's keep bit and the
// global's flags byte are both clear.
template <class T>
inline bool plc_ref_writable(const IecRef<T>& ref, IEC_BYTE global_flags) {
  return ((plc_load_flags(&ref.flags) & PLC_FLAG_KEEP) | global_flags) == 0;
}

// Element `slot` of ALARMARRAY in G_ALARM, written with the force guard; read.
constexpr int PLC_ALARM_SLOTS = 400;
template <class Block>
inline void plc_set_alarm_slot(Block* data__, int slot, INT number) {
  if (slot < 0 || slot >= PLC_ALARM_SLOTS || !plc_ref_writable(data__->G_ALARM, __GET_GLOBALFLAGS_G_ALARM())) return;
  data__->G_ALARM.value->ALARMARRAY[slot] = number;
}
template <class Block>
inline INT plc_alarm_slot(const Block* data__, int slot) {
  return data__->G_ALARM.value->ALARMARRAY[slot];
}
