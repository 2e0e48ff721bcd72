// Helpers of the exchange-table blocks: a BOOL global named by the block's reference and its flags
// accessor, so tables of signals can be walked; timers with their presets; the one-scan commands.
#pragma once

#include "plc/interface/POUS_lib.h"
#include "plc/interface/iec_std_blocks.h"
#include <initializer_list>

#include "plc/program/global_refs.h"
#include "plc/program/program_block.h"
#include "plc/program/scan_helpers.h"
#include "plc/runtime/plc_cell.h"
#include "plc/runtime/plc_module_params.h"

// A BOOL global seen through a block's reference: read, and written with the force guard.
struct TableSignal {
  __IEC_BOOL_p* ref;
  IEC_BYTE (*flags)();
  bool get() const { return plc_read(*ref) != 0; }
  void set(bool v) const { plc_guarded_store(*ref, flags(), static_cast<BOOL>(v)); }
};
#define TABLE_SIGNAL(name) (TableSignal{&data__->name, &__GET_GLOBALFLAGS_##name})

// An INT global seen the same way (sequence states and alarm codes).
struct TableWord {
  __IEC_INT_p* ref;
  IEC_BYTE (*flags)();
  INT get() const { return plc_read(*ref); }
  void set(INT v) const { plc_guarded_store(*ref, flags(), v); }
};
#define TABLE_WORD(name) (TableWord{&data__->name, &__GET_GLOBALFLAGS_##name})

// The timer run with IN TRUE and its preset; its Q.
inline bool table_ton(TON& t, const TIME& pt) { return plc_ton(t, true, pt); }

// A raw input conditioned by its polarity: the raw value when the polarity is TRUE, else its negation.
inline bool table_polarity(bool raw, bool polarity) { return raw == polarity; }

// One debounce filter run on a raw input with its polarity; the filtered signal.
inline bool table_filter(FB_10MSFILTER& f, const TIME& filter_time, bool polarity, bool raw) {
  plc_set_member(f.FILTERTIME, filter_time);
  plc_set_member(f.LIMITLOGIC, polarity);
  plc_set_member(f.TON_IN, table_polarity(raw, polarity));
  FB_10MSFILTER_body__(&f);
  return f.TON_OUT.value != 0;
}

// AXIS_Z's NC mirror: homed, and the MC_AxisStates code.
template <class B>
inline bool table_z_homed(const B* data__) {
  return data__->AXIS_Z.value->NCTOPLC.HOMINGSTATE != 0;
}
template <class B>
inline int table_z_state(const B* data__) {
  return data__->AXIS_Z.value->NCTOPLC.AXISSTATE;
}
// Binds AXIS_Z and copies the module parameter NA_Axis_Z into its NCADDR unless it is forced.
template <class B>
inline void table_bind_axis_z(B* data__, BOOL retain) {
  PLC_BIND_GLOBAL(AXIS_Z, retain);
  if (plc_ref_writable(data__->AXIS_Z, __GET_GLOBALFLAGS_AXIS_Z())) data__->AXIS_Z.value->NCADDR = NA_Axis_Z;
}

// Element `slot` of ALARMARRAY cleared (guarded).
template <class B>
inline void table_clear_slot(B* data__, int slot) {
  plc_set_alarm_slot(data__, slot, 0);
}
