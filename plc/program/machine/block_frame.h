// The frame every block of the machine program shares: EN and ENO, and the references to globals.
//
// A block keeps, for each global it uses, a reference cell {segment offset of the global's value,
// flags, forced value} (IecRef, plc_cell.h), bound once by its initialisation. It reads the global
// through the reference and writes it only through plc_guarded_store with the global's flags byte,
// so a write is skipped while the reference's keep bit is set or the global's flags byte is not 0.
// Tables of rows name each global by its accessors (PLC_GLOBAL_ACCESS), which gives both the address to
// bind and the flags byte to test before each write (global_refs.h has the binding and reading).
#pragma once

#include "plc/interface/iec_block.h"
#include "plc/interface/iec_std_blocks.h"
#include "plc/program/global_refs.h"
#include "plc/program/scan_helpers.h"
#include "plc/runtime/plc_cell.h"

// The accessors of one global: the address of its value and its flags byte.
template <class T>
struct PlcGlobal {
  T* (*value)();
  IEC_BYTE (*flags)();
};
#define PLC_GLOBAL_ACCESS(name) \
  { &__GET_GLOBAL_##name, &__GET_GLOBALFLAGS_##name }

// Binds `ref` to the global named by its accessors.
template <class T>
inline void plc_bind_ref(IecRef<T>& ref, const PlcGlobal<T>& global, BOOL retain) {
  plc_bind_ref(ref, global.value(), retain);
}

// Guarded write of the global behind `ref`, named by its accessors.
template <class T, class V>
inline void plc_write(const IecRef<T>& ref, const PlcGlobal<T>& global, const V& v) {
  plc_guarded_store(ref, global.flags(), v);
}


// Runs a nested timer (TON or TOF) with IN and PT written first.
template <class Timer, void (*Body)(Timer*)>
inline void plc_run_timer(Timer& t, BOOL in, const TIME& pt) {
  plc_set_member(t.IN, in);
  plc_set_member(t.PT, pt);
  Body(&t);
}
