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

// Interlock comparisons: a value or a limit that is not a number never passes.
// `v` at or below `limit`.
inline bool table_within(double v, double limit) { return v <= limit; }
// Z at or above the lift level G_FLIFTCOORD - 1.0, where the tables may move below it.
inline bool table_z_clear(double z, double lift_coord) { return z >= lift_coord - 1.0; }

// A held command counts as pressed anew in the next scan: its edge detector sees it released once.
inline void table_rearm(R_TRIG& e) {
  plc_set_member(e.CLK, 0);
  R_TRIG_body__(&e);
}

// A motion command of a manual block: held in this scan, its edge detector (clocked this scan) and
// whether it rose, the state its motion starts in, and whether the present state is a travel of it.
struct HeldCommand {
  bool held;
  R_TRIG* edge;
  bool rose;
  INT start;
  bool runs;
};

// Hold-to-run, shared by the manual blocks: the first held command decides. Pressed anew it starts
// its motion from idle; pressed while another motion runs, the block first returns to idle (every
// motion output off) and the press counts again in the next scan. A travel goes on only while its own
// command is the one held. Nothing held, or a stop: idle. The new state.
inline INT table_hold_to_run(INT state, bool stop, std::initializer_list<HeldCommand> commands) {
  if (stop) return 0;
  for (const HeldCommand& c : commands) {
    if (!c.held) continue;
    if (c.rose) {
      if (state == 0) return c.start;
      table_rearm(*c.edge);
      return 0;
    }
    for (const HeldCommand& other : commands)
      if (&other != &c && other.runs) return 0;
    return state;
  }
  return 0;
}

// The supervisor's permission for a manual block: without it nothing moves and no valve or cylinder
// command is executed; a motion waits in its first state (one of `first`), anything further returns to
// idle, and `idle` runs. True with it.
template <class B, class Idle>
bool table_manual_permitted(B* data__, const TableWord& word, std::initializer_list<INT> first, Idle idle) {
  if (PLC_GLOBAL(G_BOSWITCHBACKLOADDONE)) return true;
  const INT state = word.get();
  bool waits = false;
  for (INT s : first) waits = waits || s == state;
  if (!waits) word.set(0);
  idle(data__);
  return false;
}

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
