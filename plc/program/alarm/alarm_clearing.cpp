/*
 * Turns the panel's request into a clear pulse and a short state sequence that advances at most
 * one state per scan. The pulse timer and the sequence start together but run independently, so a
 * slow Z reset does not lengthen the pulse. The axis reset is only requested here, through the
 * shared G_ZRESET block, and its result is picked up in a later scan.
 */
#include "plc/program/alarm/alarm_clearing.h"

#include "plc/runtime/plc_module_params.h"

namespace {

// Seconds and nanoseconds: 50,000,000 ns are 50 ms.
constexpr TIME kClearPulse{0, 50000000};

// Either power warning counts as an error, even with ERRORCODE 0.
bool z_in_error(const FB_CLEARNCALARM* data__) {
  const NCTOPLC_AXIS_REF& nc = data__->AXIS_Z.value->NCTOPLC;
  return nc.ERRORCODE != 0 || nc.POWERPOSWARN || nc.POWERNEGWARN;
}

// Every element of the three alarm arrays to 0; the counters keep their end values.
void clear_table(FB_CLEARNCALARM* data__) {
  // A forced table is left untouched, counters included; the caller still moves on to CLEAR_END.
  if (!plc_ref_writable(data__->G_ALARM, __GET_GLOBALFLAGS_G_ALARM())) return;
  DT_ALARM& table = *data__->G_ALARM.value;
  for (INT& s : table.ALARMARRAY) s = 0;
  for (INT& s : table.NCALARMARRAY) s = 0;
  for (UINT& s : table.DRIVERARRAY) s = 0;
  plc_set_member(data__->NCYCLE, 400);
  plc_set_member(data__->NCYCLE0, 200);
  plc_set_member(data__->NCYCLE1, 10);
}

}  // namespace

void FB_CLEARNCALARM_init__(FB_CLEARNCALARM* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  PLC_BIND_GLOBAL(G_BPLCRESETBUFFER, retain);
  PLC_BIND_GLOBAL(AXIS_Z, retain);
  plc_init_member(data__->NCLEARSTATE, CLEAR_IDLE, retain);
  PLC_BIND_GLOBAL(G_BCLEARALARMHMI, retain);
  R_TRIG_init__(&data__->R_TRIGGER, retain);
  R_TRIG_init__(&data__->R_TRIGGER1, retain);
  F_TRIG_init__(&data__->F_TRIGGER1, retain);
  plc_init_member(data__->NCYCLE, 0, retain);
  plc_init_member(data__->NCYCLE0, 0, retain);
  plc_init_member(data__->NCYCLE1, 0, retain);
  PLC_BIND_GLOBAL(G_ALARM, retain);
  TON_init__(&data__->TON1, retain);
  data__->G_ZRESET = SegmentRef<MC_RESET2>::of(__GET_GLOBAL_G_ZRESET());
  PLC_BIND_GLOBAL(G_BCLEARALARM, retain);
  if (plc_ref_writable(data__->AXIS_Z, __GET_GLOBALFLAGS_AXIS_Z())) data__->AXIS_Z.value->NCADDR = NA_Axis_Z;
}

void FB_CLEARNCALARM_body__(FB_CLEARNCALARM* data__) {
  if (!plc_block_runs(data__)) return;
  if (plc_rtrig(data__->R_TRIGGER, PLC_GLOBAL(G_BCLEARALARMHMI))) {
    PLC_WRITE_GLOBAL(G_BCLEARALARM, 1);
    // Dropping the request lets the trigger see FALSE in the next scan, so the next press gives a
    // new edge.
    PLC_WRITE_GLOBAL(G_BCLEARALARMHMI, 0);
    plc_set_member(data__->NCLEARSTATE, CLEAR_START);
  }
  // Ends the pulse in the first scan that finds the time elapsed; the FALSE written here resets
  // the timer one scan later.
  if (plc_ton(data__->TON1, PLC_GLOBAL(G_BCLEARALARM), kClearPulse)) PLC_WRITE_GLOBAL(G_BCLEARALARM, 0);

  MC_RESET2& reset = *data__->G_ZRESET;
  // The state set above is handled in the same scan. Without a Z error, scan 1 goes from
  // CLEAR_START to CLEAR_TABLE, scan 2 zeroes the arrays and scan 3 returns to CLEAR_IDLE.
  switch (data__->NCLEARSTATE.value) {
    case CLEAR_START:
      if (z_in_error(data__)) {
        plc_set_member(reset.EXECUTE, 1);
        plc_set_member(data__->NCLEARSTATE, CLEAR_WAIT_RESET);
      } else {
        plc_set_member(data__->NCLEARSTATE, CLEAR_TABLE);
      }
      break;
    case CLEAR_WAIT_RESET:
      // ERROR also moves on, so a failed axis reset does not keep the table from being cleared.
      if (reset.DONE.value || reset.ERROR.value) {
        plc_set_member(reset.EXECUTE, 0);
        plc_set_member(data__->NCLEARSTATE, CLEAR_TABLE);
      }
      break;
    case CLEAR_TABLE:
      clear_table(data__);
      plc_set_member(data__->NCLEARSTATE, CLEAR_END);
      break;
    case CLEAR_END:
      plc_set_member(data__->NCLEARSTATE, CLEAR_IDLE);
      break;
    default:
      break;
  }
}
