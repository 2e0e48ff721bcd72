// The process auxiliaries of the cutting container (process_aux.h).
#include "plc/program/process/process_aux.h"

#include <cmath>
#include <cstdint>

#include "plc/interface/iec_std_functions.h"
#include "plc/program/axis/block_support.h"
#include "plc/program/scan_stops.h"

namespace {

// Advances small state machines and edge latches by one step per scan, for pauses, feed, gas
// pressure and laser pulses around a cut and for counting piercings. The init functions bind the
// globals, and each body works through them, leaving at once when its block is not enabled.
// FB_COOL and FB_SLOWSTARTANDENDCUT take their parameters from the active layer and both can
// switch the laser off. FB_SLOWSTARTANDENDCUT also drives FB_ENDCUTPWMCONTROL: the ramp adds to
// the distance in G_DGONEDIST, and the caller clears it outside the end zone. Cutting is
// recognised by the start state that the layer sequencer publishes.
constexpr INT COOL_MCODE = 21;          // M121's element of M.ENABLE
// FB_COOL's states: the laser off, the cooling time with or without the laser back after it, the end.
constexpr INT COOL_IDLE = 0, COOL_START = 1, COOL_WAIT_RESTORE = 5, COOL_WAIT = 6, COOL_RESTORE = 10, COOL_END = 11;
constexpr INT LAYER_CUTTING = 500;      // the follow-mode start state while cutting
// Speed times this value gives the distance of one scan: 50 mm/s adds 0.05 mm. The distances
// summed in this way hold only while the blocks run once in each 1 ms scan.
constexpr LREAL SCAN_SECONDS = 0.001;   // one task-1 scan
constexpr LREAL END_FREQUENCY_MAX = 20000.0;

// Clears the M121 element directly in the bound record, so the write permission is asked here.
// Clearing it again when it is already 0 changes nothing, which lets the stop path call this while
// idle.
void ack_cool(FB_COOL* data__) {
  if (PLC_MAY_WRITE(M)) data__->M.value->ENABLE[COOL_MCODE] = 0;
}

// The standard record of the active layer, or none while G_NTOOLNUM is outside 1..9.
template <class B>
const ST_TECHDATA* active_layer(B* data__) {
  // The result may be null, so a caller has to test it before reading a layer value.
  return plc_layer_record(*data__->G_TECHDATA.value, PLC_GLOBAL(G_NTOOLNUM));
}

// Writes one value to all four pressure set points, so the caller need not know which gas is in
// use.
void set_pressures(FB_SLOWSTARTANDENDCUT* data__, LREAL p) {
  PLC_WRITE_GLOBAL(G_DMASTER_PRESSURE, p);
  PLC_WRITE_GLOBAL(G_DAIR_PRESSURE, p);
  PLC_WRITE_GLOBAL(G_DOXYGEN_PRESSURE, p);
  PLC_WRITE_GLOBAL(G_DNITOGEN_PRESSURE, p);
}

}  // namespace

// --- FB_COOL ---

void FB_COOL_init__(FB_COOL* data__, BOOL retain) {
  // Init has to run before the first body call, because the body reads and writes through the
  // references bound here.
  plc_block_init_en(data__, retain);
  R_TRIG_init__(&data__->RFCOOL, retain);
  plc_init_member(data__->COOLSTATE, 0, retain);
  TON_init__(&data__->TON_COOL, retain);
  plc_init_member(data__->COOLTIME, 0, retain);
  PLC_BIND_GLOBAL(G_BCOOLM, retain);
  PLC_BIND_GLOBAL(G_TECHDATA, retain);
  PLC_BIND_GLOBAL(G_NTOOLNUM, retain);
  PLC_BIND_GLOBAL(G_BLASERCUTTINGENABLE, retain);
  PLC_BIND_GLOBAL(M, retain);
  PLC_BIND_GLOBAL(G_BPLCPAUSEBUFFER, retain);
  PLC_BIND_GLOBAL(G_BPLCRESETBUFFER, retain);
}

// The edge on G_BCOOLM starts the cycle, the switch works one state per scan, and the stop check
// comes last so that it overrides whatever state the switch has just chosen.
void FB_COOL_body__(FB_COOL* data__) {
  if (!plc_block_runs(data__)) return;
  if (plc_rtrig(data__->RFCOOL, PLC_GLOBAL(G_BCOOLM))) {
    // The request is consumed here. The trigger then sees FALSE in the next scan and is armed for
    // the next M121.
    PLC_WRITE_GLOBAL(G_BCOOLM, 0);
    plc_set_member(data__->COOLSTATE, 1);
  }
  // Outside the nine layers (M102 sets 10) the last cooling time stays.
  if (const ST_TECHDATA* layer = active_layer(data__)) plc_set_member(data__->COOLTIME, layer->DIRECUT_CUTTING.NCOOLTIME);

  // A new request reaches COOL_START in the same scan, so the laser goes off without a scan of
  // delay. The timer is first called one scan later.
  switch (data__->COOLSTATE.value) {
    case COOL_START:
      // The laser off for the cooling; it comes back only when it was on at M121.
      plc_set_member(data__->COOLSTATE, PLC_GLOBAL(G_BLASERCUTTINGENABLE) ? COOL_WAIT_RESTORE : COOL_WAIT);
      // This has to follow the choice of the next state, which reads the same global. Cleared
      // first, the laser would always count as off and never be restored.
      PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 0);
      break;
    case COOL_WAIT_RESTORE:
    case COOL_WAIT:
      if (plc_ton(data__->TON_COOL, true, plc_ms(data__->COOLTIME.value))) {
        // A finished timer must see its input FALSE before it can time again. Without this reset
        // the next cooling would end at once.
        plc_ton_reset(data__->TON_COOL);
        plc_set_member(data__->COOLSTATE, data__->COOLSTATE.value == COOL_WAIT_RESTORE ? COOL_RESTORE : COOL_END);
      }
      break;
    case COOL_RESTORE:
      // Only while the layer is still cut: not after its end, whatever the end left on.
      if (*__GET_GLOBAL_G_NCURCUTSTATE()) PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 1);
      // The restore path needs the same acknowledgement and return to idle as the path without
      // restore, so both end in one scan.
      [[fallthrough]];
    case COOL_END:
      ack_cool(data__);
      plc_set_member(data__->COOLSTATE, COOL_IDLE);
      break;
    default:
      break;
  }

  // Every stop event of the scan ends the cooling with the laser left off.
  if (scan_stops_any(scan_stops())) {
    // Going to idle skips COOL_RESTORE, so a cooling that is cut short while waiting does not
    // switch the laser on again.
    plc_set_member(data__->COOLSTATE, COOL_IDLE);
    plc_ton_reset(data__->TON_COOL);
    ack_cool(data__);
  }
}

// --- FB_PROCESSENDSIGNALCONTROL ---

void FB_PROCESSENDSIGNALCONTROL_init__(FB_PROCESSENDSIGNALCONTROL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  R_TRIG_init__(&data__->R_PROCESSEND1, retain);
  R_TRIG_init__(&data__->R_PROCESSEND2, retain);
  PLC_BIND_GLOBAL(G_BOPROCESSEND1, retain);
  PLC_BIND_GLOBAL(G_BOPROCESSEND2, retain);
  PLC_BIND_GLOBAL(G_BOPROCESSENDHOLD1, retain);
  PLC_BIND_GLOBAL(G_BOPROCESSENDHOLD2, retain);
  PLC_BIND_GLOBAL(G_BPLCSTARTBUFFER, retain);
  PLC_BIND_GLOBAL(G_BPLCSTOPBUFFER, retain);
  PLC_BIND_GLOBAL(G_BPLCRESETBUFFER, retain);
  PLC_BIND_GLOBAL(G_DCURMODE, retain);
}

// Only a rising edge sets a hold. An output that stays TRUE after a release does not latch again
// until it has fallen and risen once more.
void FB_PROCESSENDSIGNALCONTROL_body__(FB_PROCESSENDSIGNALCONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  if (plc_rtrig(data__->R_PROCESSEND1, PLC_GLOBAL(G_BOPROCESSEND1))) PLC_WRITE_GLOBAL(G_BOPROCESSENDHOLD1, 1);
  if (plc_rtrig(data__->R_PROCESSEND2, PLC_GLOBAL(G_BOPROCESSEND2))) PLC_WRITE_GLOBAL(G_BOPROCESSENDHOLD2, 1);
  const bool start_auto = PLC_GLOBAL(G_BPLCSTARTBUFFER) && PLC_GLOBAL(G_DCURMODE) == 2.0;
  // The release is tested after the latching, so it wins when an output rises in the same scan.
  if (start_auto || scan_stops_release(scan_stops())) {
    PLC_WRITE_GLOBAL(G_BOPROCESSENDHOLD1, 0);
    PLC_WRITE_GLOBAL(G_BOPROCESSENDHOLD2, 0);
  }
}

// --- FB_ENDCUTPWMCONTROL ---

void FB_ENDCUTPWMCONTROL_init__(FB_ENDCUTPWMCONTROL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->DCURRENTPWMFREQ, 0, retain);
  plc_init_member(data__->DCURRENTPWMDUTY, 0, retain);
  plc_init_member(data__->DFINALLYPWMFREQ, 0, retain);
  plc_init_member(data__->DFINALLYPWMDUTY, 0, retain);
  plc_init_member(data__->DSLOPE, 0.0, retain);
  plc_init_member(data__->DENDCUTDIS, 0.0, retain);
  PLC_BIND_GLOBAL(G_DPERFECTKRTYPE, retain);
  PLC_BIND_GLOBAL(G_DPERFECTENDCUTDIS, retain);
  PLC_BIND_GLOBAL(G_DPREFECTENDCUTOFFDIS, retain);
  PLC_BIND_GLOBAL(G_NPREFECTENDCUTFREQUENCY, retain);
  PLC_BIND_GLOBAL(G_DPREFECTENDCUTDUTY, retain);
  PLC_BIND_GLOBAL(G_NPWMFREQ, retain);
  PLC_BIND_GLOBAL(G_NPWMDUTY, retain);
  PLC_BIND_GLOBAL(G_DGONEDIST, retain);
  PLC_BIND_GLOBAL(G_FIXYCURRENTSPEEDFILTER, retain);
  PLC_BIND_GLOBAL(CURUSELAYEROBJ, retain);
}

namespace {

// The linear ramp of mode 2 from the layer's cutting values to the end-cut values over the end zone.
void end_cut_ramp(FB_ENDCUTPWMCONTROL* data__) {
  // All ramp values are computed anew on each call, so a parameter changed during the zone takes
  // effect in the next scan. Example: an end zone of 5 mm with a switch-off distance of 1 mm gives
  // a ramp of 4 mm.
  LREAL length = PLC_GLOBAL(G_DPERFECTENDCUTDIS) - PLC_GLOBAL(G_DPREFECTENDCUTOFFDIS);
  if (length < 0.0) length = 0.1;
  plc_set_member(data__->DENDCUTDIS, length);
  const ST_DIRECT_CUTTINGH& cut = data__->CURUSELAYEROBJ.value->DIRECUT_CUTTING;
  const LREAL cutting_duty = cut.NCUTTING_DUTY;
  plc_set_member(data__->DCURRENTPWMFREQ, static_cast<UDINT>(cut.NCUTTING_FREQUENCY));
  plc_set_member(data__->DCURRENTPWMDUTY, static_cast<UDINT>(__real_to_uint(cutting_duty)));
  plc_set_member(data__->DFINALLYPWMFREQ, static_cast<UDINT>(PLC_GLOBAL(G_NPREFECTENDCUTFREQUENCY)));
  plc_set_member(data__->DFINALLYPWMDUTY, static_cast<UDINT>(__real_to_uint(PLC_GLOBAL(G_DPREFECTENDCUTDUTY))));

  // The distance is advanced before it is used, so the first call already works with one scan of
  // travel.
  const LREAL gone = PLC_GLOBAL(G_DGONEDIST) + PLC_GLOBAL(G_FIXYCURRENTSPEEDFILTER) * SCAN_SECONDS;
  PLC_WRITE_GLOBAL(G_DGONEDIST, gone);

  // The differences are signed: the end values may lie below the cutting values.
  const LREAL freq_slope =
      (static_cast<LREAL>(data__->DFINALLYPWMFREQ.value) - static_cast<LREAL>(data__->DCURRENTPWMFREQ.value)) / length;
  plc_set_member(data__->DSLOPE, freq_slope);
  // Past the end of the ramp no new frequency is written here. Example within it: from 5000 Hz to
  // 1000 Hz over 4 mm the slope is -1000 Hz per mm, and after 1.5 mm the output is 5000 - 1500 =
  // 3500 Hz.
  if (gone < length) {
    // The sum in 32-bit signed arithmetic, so that a ramp past 65535 is clamped, not wrapped.
    const LREAL ramp = std::fabs(freq_slope) * gone;
    // A ramp of 20000 or more becomes 20001 before the conversion, since a UINT ends at 65535. On
    // a rising ramp the sum is then above the limit and is clamped to 20000 below.
    const int32_t step = ramp < END_FREQUENCY_MAX ? static_cast<int32_t>(__real_to_uint(ramp))
                                                  : static_cast<int32_t>(END_FREQUENCY_MAX) + 1;
    const int32_t base = static_cast<int32_t>(data__->DCURRENTPWMFREQ.value);
    int32_t f = freq_slope > 0.0 ? base + step : base - step;
    if (f < 0) f = 0;
    if (f > static_cast<int32_t>(END_FREQUENCY_MAX)) f = static_cast<int32_t>(END_FREQUENCY_MAX);
    PLC_WRITE_GLOBAL(G_NPWMFREQ, static_cast<UINT>(f));
  }
  const LREAL duty_slope =
      (static_cast<LREAL>(data__->DFINALLYPWMDUTY.value) - static_cast<LREAL>(data__->DCURRENTPWMDUTY.value)) / length;
  // DSLOPE is reused: after the call it holds the duty slope, while the frequency slope lives on
  // only in its local variable.
  plc_set_member(data__->DSLOPE, duty_slope);
  if (gone < length) {
    const LREAL d = std::fabs(duty_slope) * gone;
    // The slope comes from the rounded duties, but the ramp starts from the unrounded one.
    // Example: from 80.4 to 60 over 4 mm the slope is (60 - 80) / 4 = -5, and after 1 mm the duty
    // is 75.4.
    PLC_WRITE_GLOBAL(G_NPWMDUTY, duty_slope > 0.0 ? cutting_duty + d : cutting_duty - d);
  }
  // These limits act on the globals themselves, so they also hold in a scan past the ramp end,
  // where nothing new was written.
  if (PLC_GLOBAL(G_NPWMFREQ) > END_FREQUENCY_MAX) PLC_WRITE_GLOBAL(G_NPWMFREQ, static_cast<UINT>(END_FREQUENCY_MAX));
  if (PLC_GLOBAL(G_NPWMDUTY) > 100.0) PLC_WRITE_GLOBAL(G_NPWMDUTY, 100.0);
  if (PLC_GLOBAL(G_NPWMDUTY) < 0.0) PLC_WRITE_GLOBAL(G_NPWMDUTY, 0.0);
}

}  // namespace

// G_DPERFECTKRTYPE selects the behaviour: 1 sets frequency and duty to zero, 2 ramps them over the
// distance, 3 applies the end-cut values in one step. Any other value leaves both outputs
// untouched.
void FB_ENDCUTPWMCONTROL_body__(FB_ENDCUTPWMCONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  switch (PLC_GLOBAL(G_DPERFECTKRTYPE)) {
    case 1:
      PLC_WRITE_GLOBAL(G_NPWMFREQ, 0);
      PLC_WRITE_GLOBAL(G_NPWMDUTY, 0.0);
      break;
    case 2:
      end_cut_ramp(data__);
      break;
    case 3:
      PLC_WRITE_GLOBAL(G_NPWMFREQ, static_cast<UINT>(PLC_GLOBAL(G_NPREFECTENDCUTFREQUENCY)));
      PLC_WRITE_GLOBAL(G_NPWMDUTY, PLC_GLOBAL(G_DPREFECTENDCUTDUTY));
      break;
    default:
      break;
  }
}

// --- FB_SLOWSTARTANDENDCUT ---

void FB_SLOWSTARTANDENDCUT_init__(FB_SLOWSTARTANDENDCUT* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->SLOWSTARTENDCUTSTATE, 0, retain);
  plc_init_member(data__->GONEDIST, 0.0, retain);
  R_TRIG_init__(&data__->RTRIGGER_SLOWSTARTCUTENABLE, retain);
  R_TRIG_init__(&data__->RTRIGGER_PERFECTENDCUTENABLE, retain);
  R_TRIG_init__(&data__->RTRIGGER_ENDCUT, retain);
  TON_init__(&data__->TIMER_ENDCUT, retain);
  // The nested block is initialised with its owner, because its body runs only through this
  // block's state 20.
  FB_ENDCUTPWMCONTROL_init__(&data__->ENDCUTPWMCONTROL, retain);
  PLC_BIND_GLOBAL(G_TECHDATA, retain);
  PLC_BIND_GLOBAL(G_NTOOLNUM, retain);
  PLC_BIND_GLOBAL(G_BSLOWSTARTCUTOPEN, retain);
  PLC_BIND_GLOBAL(NSLOWSTARTCUTDIS, retain);
  PLC_BIND_GLOBAL(NSPEEDRATIO, retain);
  PLC_BIND_GLOBAL(G_BOSLOWENABLE, retain);
  PLC_BIND_GLOBAL(G_BOSLOWCUTFEED, retain);
  PLC_BIND_GLOBAL(G_SLOWSTARTENDCUTSTATE, retain);
  PLC_BIND_GLOBAL(G_DGONEDIST, retain);
  PLC_BIND_GLOBAL(G_BIPERFECTENDCUTENABLEM62P9, retain);
  PLC_BIND_GLOBAL(G_BIENDCUTPOWEROFFENABLEM62P10, retain);
  PLC_BIND_GLOBAL(G_BPREFECTENDCUTCONTROLOPEN, retain);
  PLC_BIND_GLOBAL(G_BPREFECTENDCUTOPEN, retain);
  PLC_BIND_GLOBAL(G_FENDCUT_GAS_PRESSURE, retain);
  PLC_BIND_GLOBAL(G_FPOWERCONTROLCOMMUNICATIONCYCLE, retain);
  PLC_BIND_GLOBAL(G_BSLOWSTARTCUTCLOSE, retain);
  PLC_BIND_GLOBAL(G_BNLAYERSTARTSTATE, retain);
  PLC_BIND_GLOBAL(G_FIXYCURRENTSPEEDFILTER, retain);
  PLC_BIND_GLOBAL(G_DMASTER_PRESSURE, retain);
  PLC_BIND_GLOBAL(G_DAIR_PRESSURE, retain);
  PLC_BIND_GLOBAL(G_DOXYGEN_PRESSURE, retain);
  PLC_BIND_GLOBAL(G_DNITOGEN_PRESSURE, retain);
  PLC_BIND_GLOBAL(CURUSELAYEROBJ, retain);
  PLC_BIND_GLOBAL(G_BLASERCUTTINGENABLE, retain);
}

// The parameters and both edges are evaluated in every scan, before the state switch. An edge that
// arrives in a state that does not test it is therefore lost: a slow-start edge counts only in
// state 0.
void FB_SLOWSTARTANDENDCUT_body__(FB_SLOWSTARTANDENDCUT* data__) {
  if (!plc_block_runs(data__)) return;
  // Outside the nine layers (M102 sets 10) there is no slow start.
  if (const ST_TECHDATA* layer = active_layer(data__)) {
    PLC_WRITE_GLOBAL(G_BSLOWSTARTCUTOPEN, layer->DIRECUT_CUTTING.NSLOWSTARTCUTENABLE != 0);
    PLC_WRITE_GLOBAL(NSLOWSTARTCUTDIS, layer->DIRECUT_CUTTING.DSLOWSTARTCUTDIS);
    PLC_WRITE_GLOBAL(NSPEEDRATIO, layer->DIRECUT_CUTTING.DSPEEDRATIO);
  } else {
    // Only the enable is cleared; distance and ratio keep their last values. A slow start already
    // in state 10 does not test the enable and finishes with them.
    PLC_WRITE_GLOBAL(G_BSLOWSTARTCUTOPEN, 0);
  }
  const bool cutting = PLC_GLOBAL(G_BNLAYERSTARTSTATE) == LAYER_CUTTING;
  const bool end_zone = PLC_GLOBAL(G_BIPERFECTENDCUTENABLEM62P9) != 0;
  const bool slow_edge = plc_rtrig(data__->RTRIGGER_SLOWSTARTCUTENABLE,
                                   cutting && PLC_GLOBAL(G_BSLOWSTARTCUTOPEN) && !PLC_GLOBAL(G_BSLOWSTARTCUTCLOSE));
  const bool end_edge = plc_rtrig(data__->RTRIGGER_PERFECTENDCUTENABLE, cutting && end_zone);

  switch (data__->SLOWSTARTENDCUTSTATE.value) {
    case 0:
      plc_set_member(data__->GONEDIST, 0.0);
      PLC_WRITE_GLOBAL(G_BOSLOWENABLE, 0);
      plc_ton_reset(data__->TIMER_ENDCUT);
      if (slow_edge) plc_set_member(data__->SLOWSTARTENDCUTSTATE, 10);
      // Tested after the slow start, so the end zone wins when both edges come in one scan, as
      // when cutting begins with M62 P9 already set.
      if (end_edge) {
        set_pressures(data__, PLC_GLOBAL(G_FENDCUT_GAS_PRESSURE));
        plc_set_member(data__->SLOWSTARTENDCUTSTATE, 15);
      }
      break;
    case 10:
      // Example: at 20 mm/s each scan adds 0.02 mm, so a slow start of 2 mm lasts about 100 scans.
      // With a distance of 0 the state is left in its first scan and G_BOSLOWENABLE is already
      // back at 0.
      plc_set_member(data__->GONEDIST, data__->GONEDIST.value + PLC_GLOBAL(G_FIXYCURRENTSPEEDFILTER) * SCAN_SECONDS);
      // The ratio is a percentage and the feed a factor: 50 gives 0.5.
      PLC_WRITE_GLOBAL(G_BOSLOWCUTFEED, PLC_GLOBAL(NSPEEDRATIO) / 100.0);
      PLC_WRITE_GLOBAL(G_BOSLOWENABLE, 1);
      plc_ton_reset(data__->TIMER_ENDCUT);
      if (data__->GONEDIST.value >= PLC_GLOBAL(NSLOWSTARTCUTDIS)) {
        plc_set_member(data__->GONEDIST, 0.0);
        PLC_WRITE_GLOBAL(G_BOSLOWENABLE, 0);
        plc_set_member(data__->SLOWSTARTENDCUTSTATE, 0);
      } else if (!cutting) {
        // Cutting stopped before the distance was reached. State 0 clears the distance and the
        // slow enable in the next scan.
        plc_set_member(data__->SLOWSTARTENDCUTSTATE, 0);
      }
      if (end_edge) plc_set_member(data__->SLOWSTARTENDCUTSTATE, 15);
      break;
    case 15:
      // The wait is one communication cycle plus 20 ms, for example 120 ms for a cycle of 100.
      // Loss of cutting is not tested here, but state 20 follows and tests it, so even a zone
      // shorter than the wait gets its cutting pressures back.
      if (plc_ton(data__->TIMER_ENDCUT, true, plc_ms(PLC_GLOBAL(G_FPOWERCONTROLCOMMUNICATIONCYCLE) + 20.0))) {
        plc_set_member(data__->SLOWSTARTENDCUTSTATE, 20);
      }
      break;
    case 20:
      plc_ton_reset(data__->TIMER_ENDCUT);
      if (!cutting || !end_zone) {
        set_pressures(data__, data__->CURUSELAYEROBJ.value->DIRECUT_CUTTING.FCUTTING_GAS_PRESSURE);
        plc_set_member(data__->SLOWSTARTENDCUTSTATE, 0);
      }
      // The ramp distance starts to grow here, after the wait of state 15, and not at M62 P9. With
      // the control switched off the pulse values are left as they are.
      if (cutting && PLC_GLOBAL(G_BPREFECTENDCUTCONTROLOPEN)) FB_ENDCUTPWMCONTROL_body__(&data__->ENDCUTPWMCONTROL);
      break;
    default:
      break;
  }

  // Placed after the switch, this also discards distance added in the same scan, so the next end
  // zone starts its ramp from 0.
  if (!end_zone) PLC_WRITE_GLOBAL(G_DGONEDIST, 0.0);
  // Works in any state of the switch. The edge is taken on all three conditions together, so
  // whichever comes last switches the laser off, and it is written once rather than held off.
  if (plc_rtrig(data__->RTRIGGER_ENDCUT, PLC_GLOBAL(G_BIENDCUTPOWEROFFENABLEM62P10) &&
                                             PLC_GLOBAL(G_BPREFECTENDCUTCONTROLOPEN) && PLC_GLOBAL(G_BPREFECTENDCUTOPEN))) {
    PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 0);
  }
  // Published after the switch, so readers see the state that the next scan will work on.
  PLC_WRITE_GLOBAL(G_SLOWSTARTENDCUTSTATE, data__->SLOWSTARTENDCUTSTATE.value);
}

// --- FB_CLEANAFTERPIERC ---

void FB_CLEANAFTERPIERC_init__(FB_CLEANAFTERPIERC* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  R_TRIG_init__(&data__->RTRIGGERCLEANAFTERPIERC0, retain);
  R_TRIG_init__(&data__->RTRIGGERCLEANAFTERPIERC1, retain);
  R_TRIG_init__(&data__->RTRIGGERCLEANAFTERPIERC, retain);
  R_TRIG_init__(&data__->RTRIGGERLAYER, retain);
  plc_init_member(data__->BPIRECFLAG1, 0, retain);
  plc_init_member(data__->BPIRECFLAG2, 0, retain);
  PLC_BIND_GLOBAL(G_NACTPIERCNUM, retain);
  PLC_BIND_GLOBAL(G_BISNEEDCLEAN, retain);
  PLC_BIND_GLOBAL(G_NLAYERSTARTSTATETEST, retain);
  PLC_BIND_GLOBAL(G_BOPENCLEANAFTERPIERC, retain);
  PLC_BIND_GLOBAL(G_BOPENCLEANAFTERLAYER, retain);
  PLC_BIND_GLOBAL(G_BPLCRESETBUFFER, retain);
}

namespace {

constexpr INT PIERCING_STARTS = 202;        // a non-inductive piercing begins
constexpr INT LAST_LEVEL_PIERCING = 124;    // the last level of a level piercing begins

// Clearing the flags with the count lets the triggers on them see FALSE in the next scan, ready
// for the next piercing or layer.
void count_one(FB_CLEANAFTERPIERC* data__) {
  plc_set_member(data__->BPIRECFLAG1, 0);
  plc_set_member(data__->BPIRECFLAG2, 0);
  PLC_WRITE_GLOBAL(G_NACTPIERCNUM, static_cast<INT>(PLC_GLOBAL(G_NACTPIERCNUM) + 1));
}

}  // namespace

// Two flags collect the events and the count follows from them. Example: state 202 sets
// BPIRECFLAG1, state 500 later sets BPIRECFLAG2, and with per-piercing counting alone
// G_NACTPIERCNUM goes from 4 to 5 in that scan.
void FB_CLEANAFTERPIERC_body__(FB_CLEANAFTERPIERC* data__) {
  if (!plc_block_runs(data__)) return;
  const INT state = PLC_GLOBAL(G_NLAYERSTARTSTATETEST);
  const bool per_piercing = PLC_GLOBAL(G_BOPENCLEANAFTERPIERC) != 0;
  const bool per_layer = PLC_GLOBAL(G_BOPENCLEANAFTERLAYER) != 0;
  if (per_piercing &&
      plc_rtrig(data__->RTRIGGERCLEANAFTERPIERC0, state == PIERCING_STARTS || state == LAST_LEVEL_PIERCING)) {
    plc_set_member(data__->BPIRECFLAG1, 1);
  }
  // The trigger is called only while one of the options is on. While both are off it keeps its old
  // memory, so switching one on during cutting can count as a new edge.
  if ((per_piercing || per_layer) && plc_rtrig(data__->RTRIGGERCLEANAFTERPIERC1, state == LAYER_CUTTING)) {
    plc_set_member(data__->BPIRECFLAG2, 1);
  }
  const bool pierced_then_cut =
      plc_rtrig(data__->RTRIGGERCLEANAFTERPIERC, data__->BPIRECFLAG1.value && data__->BPIRECFLAG2.value);
  const bool layer_cut = plc_rtrig(data__->RTRIGGERLAYER, data__->BPIRECFLAG2.value != 0);
  if (pierced_then_cut) count_one(data__);
  if (per_layer && layer_cut) count_one(data__);
  // Reset comes last and so drops flags set in this scan. The count in G_NACTPIERCNUM is not
  // touched here.
  if (PLC_GLOBAL(G_BPLCRESETBUFFER)) {
    plc_set_member(data__->BPIRECFLAG1, 0);
    plc_set_member(data__->BPIRECFLAG2, 0);
    PLC_WRITE_GLOBAL(G_BISNEEDCLEAN, 0);
  }
}
