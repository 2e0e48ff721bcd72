// Lubrication pulse, feeder cylinders for M513 to M516, and the tool-change block type.
#include "plc/program/auxiliary/lubrication_feeding.h"

#include "plc/interface/POUS_lib.h"
#include "plc/interface/iec_time.h"
#include "plc/runtime/plc_layer_records.h"

namespace {

// A raw input through its polarity flag (FUN_SINGALLOGIC): TRUE passes it, FALSE inverts it.
bool conditioned(BOOL raw, BOOL polarity) { return FUN_SINGALLOGIC(1, nullptr, raw, polarity) != 0; }

}  // namespace

// --- FB_AUTOLUBRICATION ---

void FB_AUTOLUBRICATION_init__(FB_AUTOLUBRICATION* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  R_TRIG_init__(&data__->RTOPENLUBRI, retain);
  R_TRIG_init__(&data__->RTCLOSELUBRI, retain);
  TON_init__(&data__->TIMER, retain);
  // Only a starting value: the body overwrites it from G_DSTARTLUBRITIME in each scan it runs,
  // before the timer uses it.
  plc_init_member(data__->TLUBRICATETIME, TIME{0, 0}, retain);
  // The body works on these globals through the references bound here, so init must run before the
  // first body call.
  PLC_BIND_GLOBAL(G_BSTARTLUBRIENABLE, retain);
  PLC_BIND_GLOBAL(G_BLUBRICLOSE, retain);
  PLC_BIND_GLOBAL(G_BLUBRIOUTPUT, retain);
  PLC_BIND_GLOBAL(G_DSTARTLUBRITIME, retain);
  PLC_BIND_GLOBAL(G_BILUBRI_OVEOILSINGNAL, retain);
  PLC_BIND_GLOBAL(G_BILUBRI_LOWOILSINGNAL, retain);
  PLC_BIND_GLOBAL(G_BLUBR_IOVERPRESSURE, retain);
  PLC_BIND_GLOBAL(G_BLUBRI_LOWOIL, retain);
  PLC_BIND_GLOBAL(G_BLUBRI_OVEROILWARNING, retain);
  PLC_BIND_GLOBAL(G_BLUBRI_LOWOILWARNING, retain);
  PLC_BIND_GLOBAL(G_BOLUBRI_OUTPUT, retain);
}

// G_BLUBRIOUTPUT is the running pulse and G_BOLUBRI_OUTPUT the actual output. Start and stop
// requests change the pulse first, then the timer may end it, and only the result, gated by the
// oil warnings, reaches the output.
void FB_AUTOLUBRICATION_body__(FB_AUTOLUBRICATION* data__) {
  if (!plc_block_runs(data__)) return;
  if (plc_rtrig(data__->RTOPENLUBRI, PLC_GLOBAL(G_BSTARTLUBRIENABLE))) {
    PLC_WRITE_GLOBAL(G_BLUBRIOUTPUT, 1);
    // The request is taken back once its edge is seen, so the next TRUE written to it gives a new
    // edge.
    PLC_WRITE_GLOBAL(G_BSTARTLUBRIENABLE, 0);
  }
  // Handled after the start request, so if both rise in the same scan the stop wins and no pulse
  // begins.
  if (plc_rtrig(data__->RTCLOSELUBRI, PLC_GLOBAL(G_BLUBRICLOSE))) {
    PLC_WRITE_GLOBAL(G_BLUBRIOUTPUT, 0);
    PLC_WRITE_GLOBAL(G_BLUBRICLOSE, 0);
  }
  // The time is read again in each scan, so a changed setting also applies to a pulse already
  // running.
  plc_set_member(data__->TLUBRICATETIME, plc_ms(PLC_GLOBAL(G_DSTARTLUBRITIME)));
  const TIME pulse = data__->TLUBRICATETIME.value;
  TON& timer = data__->TIMER;
  // Ended when the time has passed; a pulse of 0 ms ends in the scan that starts it.
  if (plc_ton(timer, PLC_GLOBAL(G_BLUBRIOUTPUT), pulse) || iec_time::compare(timer.ET.value, pulse) >= 0) {
    // This runs before the output is written below, so with a pulse time of 0 ms a start request
    // never switches the output on.
    PLC_WRITE_GLOBAL(G_BLUBRIOUTPUT, 0);
    plc_ton_reset(timer);
  }
  const bool over = conditioned(PLC_GLOBAL(G_BILUBRI_OVEOILSINGNAL), PLC_GLOBAL(G_BLUBR_IOVERPRESSURE));
  const bool low = conditioned(PLC_GLOBAL(G_BILUBRI_LOWOILSINGNAL), PLC_GLOBAL(G_BLUBRI_LOWOIL));
  PLC_WRITE_GLOBAL(G_BLUBRI_OVEROILWARNING, over);
  PLC_WRITE_GLOBAL(G_BLUBRI_LOWOILWARNING, low);
  // A warning blocks the output but not the pulse, whose timer runs on. With a 10 s pulse and low
  // oil from second 2 to second 5, the output is on for about 7 s; the lost time is not made up.
  PLC_WRITE_GLOBAL(G_BOLUBRI_OUTPUT,
                   PLC_GLOBAL(G_BLUBRIOUTPUT) && !PLC_GLOBAL(G_BLUBRI_OVEROILWARNING) && !PLC_GLOBAL(G_BLUBRI_LOWOILWARNING));
}

// --- FB_FEEDINGCONTROL ---

void FB_FEEDINGCONTROL_init__(FB_FEEDINGCONTROL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  // One timer serves all four codes, so they share its elapsed time.
  TON_init__(&data__->TON_PULLDELAY, retain);
  PLC_BIND_GLOBAL(G_M513SIGN, retain);
  PLC_BIND_GLOBAL(G_M514SIGN, retain);
  PLC_BIND_GLOBAL(G_M515SIGN, retain);
  PLC_BIND_GLOBAL(G_M516SIGN, retain);
  PLC_BIND_GLOBAL(M, retain);
  PLC_BIND_GLOBAL(G_PULLDELAYTIME, retain);
  PLC_BIND_GLOBAL(G_BPLCRESETBUFFER, retain);
  PLC_BIND_GLOBAL(G_BIPULLMATERIALCYLINDERLOCK, retain);
  PLC_BIND_GLOBAL(G_BIPULLMATERIALCYLINDEROPEN, retain);
  PLC_BIND_GLOBAL(G_BIFIXEDCYLINDERLOCK, retain);
  PLC_BIND_GLOBAL(G_BIFIXEDCYLINDEROPEN, retain);
  PLC_BIND_GLOBAL(G_BICLAMPAIRPRESSURE, retain);
  PLC_BIND_GLOBAL(G_BPULLMATERIALCYLINDERLOCKLOGIC, retain);
  PLC_BIND_GLOBAL(G_BPULLMATERIALCYLINDEROPENLOGIC, retain);
  PLC_BIND_GLOBAL(G_BFIXEDCYLINDERLOCKLOGIC, retain);
  PLC_BIND_GLOBAL(G_BFIXEDCYLINDEROPENLOGIC, retain);
  PLC_BIND_GLOBAL(G_BCLAMPAIRPRESSURELOGIC, retain);
  PLC_BIND_GLOBAL(G_BPULLMATERIALCYLINDERLOCK, retain);
  PLC_BIND_GLOBAL(G_BPULLMATERIALCYLINDEROPEN, retain);
  PLC_BIND_GLOBAL(G_BFIXEDCYLINDERLOCK, retain);
  PLC_BIND_GLOBAL(G_BFIXEDCYLINDEROPEN, retain);
  PLC_BIND_GLOBAL(G_BCLAMPAIRPRESSURE, retain);
  PLC_BIND_GLOBAL(G_BOPULLMATERIALCYLINDERLOCK, retain);
  PLC_BIND_GLOBAL(G_BOPULLMATERIALCYLINDEROPEN, retain);
  PLC_BIND_GLOBAL(G_BOFIXEDCYLINDERLOCK, retain);
  PLC_BIND_GLOBAL(G_BOFIXEDCYLINDEROPEN, retain);
}

namespace {

// One row of the feeder's codes: its pending flag, the valve it opens and the one it closes, the
// sensor of the new position and the opposite one.
struct FeedRow {
  IecRef<BOOL> FB_FEEDINGCONTROL::*pending;
  // Each flag getter must belong to the same global as the reference before it, because
  // plc_guarded_store takes both.
  IEC_BYTE (*pending_flags)();
  IecRef<BOOL> FB_FEEDINGCONTROL::*on;
  IEC_BYTE (*on_flags)();
  IecRef<BOOL> FB_FEEDINGCONTROL::*off;
  IEC_BYTE (*off_flags)();
  IecRef<BOOL> FB_FEEDINGCONTROL::*reached;
  IecRef<BOOL> FB_FEEDINGCONTROL::*opposite;
};
// Makes the reference and its flag getter from one name, so the two cannot be mismatched in the
// table.
#define FEED_REF(name) &FB_FEEDINGCONTROL::name, __GET_GLOBALFLAGS_##name
// The row order is fixed: acknowledge() adds the row index to PLC_M513_ENTRY, so row 2 must stay
// M515. Rows 0 and 3 drive one cylinder in opposite directions, rows 1 and 2 the other.
const FeedRow kFeedRows[4] = {
    {FEED_REF(G_M513SIGN), FEED_REF(G_BOPULLMATERIALCYLINDERLOCK), FEED_REF(G_BOPULLMATERIALCYLINDEROPEN),
     &FB_FEEDINGCONTROL::G_BPULLMATERIALCYLINDERLOCK, &FB_FEEDINGCONTROL::G_BPULLMATERIALCYLINDEROPEN},
    {FEED_REF(G_M514SIGN), FEED_REF(G_BOFIXEDCYLINDEROPEN), FEED_REF(G_BOFIXEDCYLINDERLOCK),
     &FB_FEEDINGCONTROL::G_BFIXEDCYLINDEROPEN, &FB_FEEDINGCONTROL::G_BFIXEDCYLINDERLOCK},
    {FEED_REF(G_M515SIGN), FEED_REF(G_BOFIXEDCYLINDERLOCK), FEED_REF(G_BOFIXEDCYLINDEROPEN),
     &FB_FEEDINGCONTROL::G_BFIXEDCYLINDERLOCK, &FB_FEEDINGCONTROL::G_BFIXEDCYLINDEROPEN},
    {FEED_REF(G_M516SIGN), FEED_REF(G_BOPULLMATERIALCYLINDEROPEN), FEED_REF(G_BOPULLMATERIALCYLINDERLOCK),
     &FB_FEEDINGCONTROL::G_BPULLMATERIALCYLINDEROPEN, &FB_FEEDINGCONTROL::G_BPULLMATERIALCYLINDERLOCK},
};
#undef FEED_REF

void acknowledge(FB_FEEDINGCONTROL* data__, int row) {
  // This writes an array element directly instead of through a guarded store, so the check for a
  // writable reference has to be made here.
  if (plc_ref_writable(data__->M, __GET_GLOBALFLAGS_M())) data__->M.value->ENABLE[PLC_M513_ENTRY + row] = 0;
}

}  // namespace

void FB_FEEDINGCONTROL_body__(FB_FEEDINGCONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  // The sensors are conditioned before the rows are handled, so the position test below uses this
  // scan's inputs.
  PLC_WRITE_GLOBAL(G_BPULLMATERIALCYLINDERLOCK,
                   conditioned(PLC_GLOBAL(G_BIPULLMATERIALCYLINDERLOCK), PLC_GLOBAL(G_BPULLMATERIALCYLINDERLOCKLOGIC)));
  PLC_WRITE_GLOBAL(G_BPULLMATERIALCYLINDEROPEN,
                   conditioned(PLC_GLOBAL(G_BIPULLMATERIALCYLINDEROPEN), PLC_GLOBAL(G_BPULLMATERIALCYLINDEROPENLOGIC)));
  PLC_WRITE_GLOBAL(G_BFIXEDCYLINDERLOCK,
                   conditioned(PLC_GLOBAL(G_BIFIXEDCYLINDERLOCK), PLC_GLOBAL(G_BFIXEDCYLINDERLOCKLOGIC)));
  PLC_WRITE_GLOBAL(G_BFIXEDCYLINDEROPEN,
                   conditioned(PLC_GLOBAL(G_BIFIXEDCYLINDEROPEN), PLC_GLOBAL(G_BFIXEDCYLINDEROPENLOGIC)));
  PLC_WRITE_GLOBAL(G_BCLAMPAIRPRESSURE,
                   conditioned(PLC_GLOBAL(G_BICLAMPAIRPRESSURE), PLC_GLOBAL(G_BCLAMPAIRPRESSURELOGIC)));

  // For opposite codes pending together the later row wins. With M513 and M516, row 0 sets lock
  // and row 3 then sets open and clears lock; M513 waits until M516 is done and takes effect in
  // the next scan. Valves stay as set after their code ends.
  for (const FeedRow& r : kFeedRows) {
    if (!plc_read(data__->*r.pending)) continue;
    plc_guarded_store(data__->*r.on, r.on_flags(), BOOL{1});
    plc_guarded_store(data__->*r.off, r.off_flags(), BOOL{0});
  }

  const LREAL delay = PLC_GLOBAL(G_PULLDELAYTIME);
  const bool no_delay = !(delay > 0.0);  // 0, negative or not a number: no waiting
  TON& timer = data__->TON_PULLDELAY;
  if (no_delay) plc_ton_reset(timer);
  for (int i = 0; i < 4; ++i) {
    const FeedRow& r = kFeedRows[i];
    // The valve test skips a row whose valve an opposite code has just switched off, so that code
    // is not acknowledged without having acted.
    if (!plc_read(data__->*r.pending) || !plc_read(data__->*r.on)) continue;
    // The delay ends the wait when the sensors do not confirm. As the timer is shared, a row that
    // finishes restarts it for the others: with 2000 ms and M513 and M514 started together without
    // sensor confirmation, M513 ends after about 2 s and M514 after about 4 s.
    const bool elapsed = plc_ton(timer, true, plc_ms(delay)) || no_delay;
    // Both sensors must agree. If the reached and the opposite sensor are TRUE together, the
    // position does not count and the delay decides.
    const bool in_place = plc_read(data__->*r.reached) && !plc_read(data__->*r.opposite);
    if (in_place || elapsed) {
      plc_guarded_store(data__->*r.pending, r.pending_flags(), BOOL{0});
      plc_ton_reset(timer);
      acknowledge(data__, i);
    }
  }

  // Placed last so that it overrides valves set earlier in this scan. It acts for as long as the
  // flag is TRUE and switches off the pull cylinder's valves; those of the fixed cylinder keep
  // their state.
  if (PLC_GLOBAL(G_BPLCRESETBUFFER)) {
    PLC_WRITE_GLOBAL(G_BOPULLMATERIALCYLINDERLOCK, 0);
    PLC_WRITE_GLOBAL(G_BOPULLMATERIALCYLINDEROPEN, 0);
    plc_ton_reset(timer);
    for (int i = 0; i < 4; ++i) {
      // Without dropping the pending codes, the first loop would switch their valves on again in
      // the next scan.
      plc_guarded_store(data__->*kFeedRows[i].pending, kFeedRows[i].pending_flags(), BOOL{0});
      acknowledge(data__, i);
    }
  }
}

// --- FB_CHANGETOOL ---

void FB_CHANGETOOL_init__(FB_CHANGETOOL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  R_TRIG_init__(&data__->RTRIGGERCHANGETOOL, retain);
  F_TRIG_init__(&data__->FTRIGGERCHANGETOOL, retain);
  plc_init_member(data__->NCHANGETOOLNUMBER, 0, retain);
  PLC_BIND_GLOBAL(G_DCURPLCSTATE, retain);
  PLC_BIND_GLOBAL(G_BCHANGETOOL, retain);
  PLC_BIND_GLOBAL(G_NTOOLNUM, retain);
  PLC_BIND_GLOBAL(G_TECHDATA, retain);
  PLC_BIND_GLOBAL(G_BFOCUSDONE, retain);
  PLC_BIND_GLOBAL(G_DZOOMPOSITION, retain);
  PLC_BIND_GLOBAL(G_BFOCUSENABLE, retain);
  PLC_BIND_GLOBAL(G_UGAS_TYPE, retain);
  PLC_BIND_GLOBAL(G_DMASTER_PRESSURE, retain);
  PLC_BIND_GLOBAL(G_DAIR_PRESSURE, retain);
  PLC_BIND_GLOBAL(G_DOXYGEN_PRESSURE, retain);
  PLC_BIND_GLOBAL(G_DNITOGEN_PRESSURE, retain);
  PLC_BIND_GLOBAL(G_BGAS_ENABLE, retain);
  PLC_BIND_GLOBAL(G_NPOWER, retain);
  PLC_BIND_GLOBAL(G_NPWMFREQ, retain);
  PLC_BIND_GLOBAL(G_NPWMDUTY, retain);
}

// Loads gas, focus and laser settings from a layer record on both edges of G_BCHANGETOOL: a fixed
// layer when it rises, the layer of G_NTOOLNUM when it falls.
void FB_CHANGETOOL_body__(FB_CHANGETOOL* data__) {
  if (!plc_block_runs(data__)) return;
  // Leaves before the triggers are updated, so a change of G_BCHANGETOOL made in state 0 that
  // still stands counts as an edge in the first scan with another state.
  if (PLC_GLOBAL(G_DCURPLCSTATE) == 0.0) return;
  const bool change = PLC_GLOBAL(G_BCHANGETOOL);
  const bool rose = plc_rtrig(data__->RTRIGGERCHANGETOOL, change);
  // Both triggers run before the test, since each must see the signal in every scan to keep its
  // memory current.
  const bool fell = plc_ftrig(data__->FTRIGGERCHANGETOOL, change);
  if (!rose && !fell) return;
  // The stored number is one below the layer number. A rising edge stores 3 and loads layer 4; a
  // falling edge with G_NTOOLNUM 2 stores 1 and loads layer 2.
  plc_set_member(data__->NCHANGETOOLNUMBER, change ? INT{3} : static_cast<INT>(PLC_GLOBAL(G_NTOOLNUM) - 1));
  // Layers 1 to 9 only: another number loads nothing.
  const ST_TECHDATA* layer =
      plc_layer_record(*data__->G_TECHDATA.value, static_cast<INT>(data__->NCHANGETOOLNUMBER.value + 1));
  // Nothing has been written to the globals yet, so the former settings stay. The edge is used up,
  // and the load is not tried again until the next one.
  if (layer == nullptr) return;
  const LREAL pressure = layer->DIRECUT_CUTTING.FCUTTING_GAS_PRESSURE;
  // Cleared before the new focus request, so a TRUE left from an earlier move is not taken for
  // this one.
  PLC_WRITE_GLOBAL(G_BFOCUSDONE, 0);
  // The focus position comes from the low piercing stage, while gas, pressure and laser values
  // come from the cutting data of the same layer.
  PLC_WRITE_GLOBAL(G_DZOOMPOSITION, layer->MULTIL_PIERCING_LOW.ZOOM_FOUCSPOSITION);
  PLC_WRITE_GLOBAL(G_BFOCUSENABLE, 1);
  PLC_WRITE_GLOBAL(G_UGAS_TYPE, layer->DIRECUT_CUTTING.NCUTTING_GAS);
  // The same cutting pressure goes to the master and to each gas, whichever gas the layer selects.
  PLC_WRITE_GLOBAL(G_DMASTER_PRESSURE, pressure);
  PLC_WRITE_GLOBAL(G_DAIR_PRESSURE, pressure);
  PLC_WRITE_GLOBAL(G_DOXYGEN_PRESSURE, pressure);
  PLC_WRITE_GLOBAL(G_DNITOGEN_PRESSURE, pressure);
  PLC_WRITE_GLOBAL(G_BGAS_ENABLE, 1);
  PLC_WRITE_GLOBAL(G_NPOWER, layer->DIRECUT_CUTTING.NCUTTING_POWER);
  PLC_WRITE_GLOBAL(G_NPWMFREQ, layer->DIRECUT_CUTTING.NCUTTING_FREQUENCY);
  PLC_WRITE_GLOBAL(G_NPWMDUTY, layer->DIRECUT_CUTTING.NCUTTING_DUTY);
}
