// The gas control, the analog test output, the shared valves, the LGR regulator and the first gas.
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "plc/interface/POUS_lib.h"
#include "plc/interface/iec_std_functions.h"
#include "plc/program/gas/gas_blocks.h"
#include "plc/program/gas/gas_conversions.h"
#include "plc/program/gas/gas_request.h"
#include "plc/program/scan_stops.h"
#include "plc/runtime/plc_module_params.h"

namespace {

// Divisor for the feedback words in supply_pressures: the largest positive value of a signed
// 16-bit word, so 32767 stands for the full range of a gas.
constexpr LREAL WORD_FULL_SCALE = 32767.0;
// G_DCURPLCSTATE is an LREAL compared with these values by ==. A value other than 0, 1 or 2
// matches no branch in safety_pressure, and the state there stays as it was.
constexpr LREAL PROGRAM_RUNNING = 1.0;
constexpr LREAL PROGRAM_PAUSED = 2.0;
constexpr LREAL PROGRAM_ENDED = 0.0;
// Seconds and nanoseconds: 5 s during which safety_pressure goes on supplying after a pause.
constexpr TIME SAFETY_PRESSURE_AFTER_PAUSE = {5, 0};
constexpr LREAL MANUAL_GAS_Z_TOLERANCE = 0.5;  // mm
// Both sensor limits are in raw sensor counts and are compared strictly, in either direction: a
// change of 2000 passes the manual check, 2001 does not.
constexpr int64_t MANUAL_GAS_SENSOR_LIMIT = 2000;
constexpr int64_t FIRST_GAS_SENSOR_LIMIT = 3000;
// Alarm slot and alarm number belong together: lgr_status_alarm writes the number into the slot,
// or 0 to empty it.
constexpr INT LGR_WARN_SLOT = 214, LGR_WARN = 940;
constexpr INT LGR_ALARM_SLOT = 215, LGR_ALARM = 941;
constexpr int M108_ENTRY = 8;

// The values are also the row numbers of GAS_ROWS, and GAS_NITROGEN serves as the upper bound in
// the range checks. A new gas therefore needs its row at the same index, and those checks
// adjusted.
enum : UINT { GAS_AIR = 0, GAS_OXYGEN = 1, GAS_NITROGEN = 2 };

// The change of the height sensor between two UDINT readings, in DINT's range.
DINT sensor_change(UDINT now, UDINT then, int64_t* full) {
  *full = static_cast<int64_t>(now) - static_cast<int64_t>(then);
  // Two UDINT readings can differ by more than a DINT holds, so the result is limited. With now =
  // 10 and then = 3000000010 the full change is -3000000000 and the return value is -2147483648.
  // The callers test their limits on `full` and keep the limited value in a block member.
  if (*full > INT32_MAX) return INT32_MAX;
  if (*full < INT32_MIN) return INT32_MIN;
  return static_cast<DINT>(*full);
}

}  // namespace

// --- FB_GASCONTROL ---

void FB_GASCONTROL_init__(FB_GASCONTROL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->DAIR_PRESSURE, 0.0, retain);
  plc_init_member(data__->DOXYGEN_PRESSURE, 0.0, retain);
  plc_init_member(data__->DNITROGEN_PRESSURE, 0.0, retain);
  plc_init_member(data__->DSIDE_GAS_PRESSURE, 0.0, retain);
  // Divisor in supply_pressures, so it must not be 0. At 10 it cancels the factor 10.0 used there.
  // gas_word also hands it to the linear conversion.
  plc_init_member(data__->DMAX_PREESURE_SET, 10.0, retain);
  // State 0 matches no case in safety_pressure: no safety pressure is supplied before the gas has
  // been on once, which sets state 5.
  plc_init_member(data__->BSAFESTATE, 0, retain);
  plc_init_member(data__->BAUTOSAFESTATE, 0, retain);
  // TONCLOSESAFE times the safety pressure after a pause, the next three delay the valve feedback
  // alarms, and the three ending in 2 delay the supply alarms. Separate timers keep the delay of
  // one gas from counting for another.
  for (TON* t : {&data__->TONCLOSESAFE, &data__->TONAIRALARMDELAY, &data__->TONOXYGENALARMDELAY,
                 &data__->TONNIRTOGENALARMDELAY, &data__->TONAIRALARMDELAY2, &data__->TONOXYGENALARMDELAY2,
                 &data__->TONNIRTOGENALARMDELAY2})
    TON_init__(t, retain);
  plc_init_member(data__->DGASRETTEMP, 0.0, retain);
  plc_init_member(data__->DMASTERPRESSUREFB, 0.0, retain);
  plc_init_member(data__->DSHAREPRESSUREFB, 0.0, retain);
  R_TRIG_init__(&data__->R_MANUALOPENGAS, retain);
  plc_init_member(data__->ZSENSORVALUE1, 0, retain);
  plc_init_member(data__->ZSENSORVALUE2, 0, retain);
  plc_init_member(data__->ZACTPOS1, 0.0, retain);
  // The body reaches these globals through members of the block, so a global newly used in the
  // body needs its binding here too.
  PLC_BIND_GLOBAL(AXIS_Z, retain);
  PLC_BIND_GLOBAL(G_BDAOUTPUTVOLENABLE, retain);
  PLC_BIND_GLOBAL(G_BGAS_ENABLE, retain);
  PLC_BIND_GLOBAL(G_UGAS_TYPE, retain);
  PLC_BIND_GLOBAL(G_DAIR_PRESSURE, retain);
  PLC_BIND_GLOBAL(G_DOXYGEN_PRESSURE, retain);
  PLC_BIND_GLOBAL(G_DNITOGEN_PRESSURE, retain);
  PLC_BIND_GLOBAL(G_DSIDE_GAS_PRESSURE, retain);
  PLC_BIND_GLOBAL(G_DGAS2PRESSURE, retain);
  PLC_BIND_GLOBAL(G_DGAS_PRESSUREFEED, retain);
  PLC_BIND_GLOBAL(G_BAUTO_SAFEENABLE, retain);
  PLC_BIND_GLOBAL(G_DAUTO_PRESSURE, retain);
  PLC_BIND_GLOBAL(G_DCURPLCSTATE, retain);
  PLC_BIND_GLOBAL(G_DAIR_MAXVALUE, retain);
  PLC_BIND_GLOBAL(G_DOXYGEN_MAXVALUE, retain);
  PLC_BIND_GLOBAL(G_DNITOGEN_MAXVALUE, retain);
  PLC_BIND_GLOBAL(G_BCHECKAIRDA, retain);
  PLC_BIND_GLOBAL(G_BCHECKOXGENDA, retain);
  PLC_BIND_GLOBAL(G_BCHECKNIRDA, retain);
  PLC_BIND_GLOBAL(G_DAAIROUTPUTARR, retain);
  PLC_BIND_GLOBAL(G_DAOXGENOUTPUTARR, retain);
  PLC_BIND_GLOBAL(G_DANIROUTPUTARR, retain);
  PLC_BIND_GLOBAL(G_DAAIRGROUPNUM, retain);
  PLC_BIND_GLOBAL(G_DAOXGENGROUPNUM, retain);
  PLC_BIND_GLOBAL(G_DANIRGROUPNUM, retain);
  PLC_BIND_GLOBAL(G_BAIRNORMALLYOPEN, retain);
  PLC_BIND_GLOBAL(G_BOXYGENNORMALLYOPEN, retain);
  PLC_BIND_GLOBAL(G_BNIROGENNORMALLYOPEN, retain);
  PLC_BIND_GLOBAL(G_DDELAYTIME, retain);
  PLC_BIND_GLOBAL(G_DAIRMAXFBFROMHMI, retain);
  PLC_BIND_GLOBAL(G_DOXYMAXFBFROMHMI, retain);
  PLC_BIND_GLOBAL(G_DNITORMAXFBFROMHMI, retain);
  PLC_BIND_GLOBAL(G_DAIR_MAXPRESSUREVALUE, retain);
  PLC_BIND_GLOBAL(G_DOXYGEN_MAXPRESSUREVALUE, retain);
  PLC_BIND_GLOBAL(G_DNITOGEN_MAXPRESSUREVALUE, retain);
  PLC_BIND_GLOBAL(G_DAIR_MAXFEEDPERCENTANCE, retain);
  PLC_BIND_GLOBAL(G_DOXYGEN_MAXFEEDPERCENTANCE, retain);
  PLC_BIND_GLOBAL(G_DNITOGEN_MAXFEEDPERCENTANCE, retain);
  PLC_BIND_GLOBAL(G_BOMASTERVALVE, retain);
  PLC_BIND_GLOBAL(G_BOAIRVALVE, retain);
  PLC_BIND_GLOBAL(G_BOOXYGENVALVE, retain);
  PLC_BIND_GLOBAL(G_BONIRTOGENVALVE, retain);
  PLC_BIND_GLOBAL(G_BOGAS2VALVE, retain);
  PLC_BIND_GLOBAL(G_UOMASTERPRESSUREOUT, retain);
  PLC_BIND_GLOBAL(G_UOAIRPRESSUREOUT, retain);
  PLC_BIND_GLOBAL(G_UOOXYGENPRESSUREOUT, retain);
  PLC_BIND_GLOBAL(G_UONIRTOGENPRESSUREOUT, retain);
  PLC_BIND_GLOBAL(G_UOSHAREPRESSUREOUT, retain);
  PLC_BIND_GLOBAL(G_UOSIDE_GAS_PRESSUREOUT, retain);
  PLC_BIND_GLOBAL(G_UOGAS2PRESSUREOUT, retain);
  PLC_BIND_GLOBAL(G_BIAIRVALVEALARM, retain);
  PLC_BIND_GLOBAL(G_BIOXYGENVALVEALAM, retain);
  PLC_BIND_GLOBAL(G_BINIRTOGENVALVEALARM, retain);
  PLC_BIND_GLOBAL(G_UIAIRFEEDPRESSURE, retain);
  PLC_BIND_GLOBAL(G_UIOXYGENFEEDPRESSURE, retain);
  PLC_BIND_GLOBAL(G_UINIRTOGENFEEDPRESSURE, retain);
  PLC_BIND_GLOBAL(G_NIMASTERPRESSUREFB, retain);
  PLC_BIND_GLOBAL(G_NISHAREPRESSUREFB, retain);
  PLC_BIND_GLOBAL(G_BAIRPRESSUREALARM, retain);
  PLC_BIND_GLOBAL(G_BOXYGENPRESSUREALARM, retain);
  PLC_BIND_GLOBAL(G_BNIRTOGENPRESSUREALARM, retain);
  PLC_BIND_GLOBAL(G_BAIRMAXPRESSUREALARM, retain);
  PLC_BIND_GLOBAL(G_BOXYGENMAXPRESSUREALARM, retain);
  PLC_BIND_GLOBAL(G_BNIRTOGENMAXPRESSUREALARM, retain);
  PLC_BIND_GLOBAL(G_DAIRPRESSUREFB, retain);
  PLC_BIND_GLOBAL(G_DOXYPRESSUREFB, retain);
  PLC_BIND_GLOBAL(G_DNIRPRESSUREFB, retain);
  PLC_BIND_GLOBAL(G_BMANUALOPENGASHMI, retain);
  PLC_BIND_GLOBAL(G_NIZSENSORVALUE, retain);
  PLC_BIND_GLOBAL(G_BTRAMANOPENGASERROR, retain);
  // The axis reference gets its NC address here, after AXIS_Z is bound, and only if the reference
  // may be written. manual_gas reads the actual position through the same reference.
  if (plc_ref_writable(data__->AXIS_Z, __GET_GLOBALFLAGS_AXIS_Z())) data__->AXIS_Z.value->NCADDR = NA_Axis_Z;
}

namespace {

// What one gas needs of the globals: its valve and word, its full scale, table and sensors.
struct GasRow {
  // A pointer to the block member, not a copy of its value: the working pressure is recalculated
  // in each run and may then be replaced by the safety pressure, and the row must see the latest
  // value.
  IecCell<LREAL> FB_GASCONTROL::*working;
  // The globals are reached through the block instance, so a constant row can only hold functions
  // that take the block.
  LREAL (*max_value)(const FB_GASCONTROL*);
  bool (*check_table)(const FB_GASCONTROL*);
  const ST_DAARRAY* (*table)(const FB_GASCONTROL*);
  // Passed to FUN_CAILBRATION together with the table; it has to fit the entries filled in that
  // table.
  INT (*points)(const FB_GASCONTROL*);
};

// The lambdas capture nothing, so they convert to the plain function pointers of GasRow. Their
// parameter has to be called data__, because the PLC_GLOBAL macro uses that name.
#define GAS_ROW(working, maxv, check, arr, num)                                   \
  GasRow {                                                                         \
    &FB_GASCONTROL::working, [](const FB_GASCONTROL* data__) { return PLC_GLOBAL(maxv); }, \
        [](const FB_GASCONTROL* data__) { return PLC_GLOBAL(check) != 0; },       \
        [](const FB_GASCONTROL* data__) -> const ST_DAARRAY* { return data__->arr.value.get(); }, \
        [](const FB_GASCONTROL* data__) { return PLC_GLOBAL(num); }               \
  }
// Indexed by G_UGAS_TYPE, so the order must match the enum: 0 air, 1 oxygen, 2 nitrogen. Code that
// indexes it checks the type against GAS_NITROGEN first.
const GasRow GAS_ROWS[3] = {
    GAS_ROW(DAIR_PRESSURE, G_DAIR_MAXVALUE, G_BCHECKAIRDA, G_DAAIROUTPUTARR, G_DAAIRGROUPNUM),
    GAS_ROW(DOXYGEN_PRESSURE, G_DOXYGEN_MAXVALUE, G_BCHECKOXGENDA, G_DAOXGENOUTPUTARR, G_DAOXGENGROUPNUM),
    GAS_ROW(DNITROGEN_PRESSURE, G_DNITOGEN_MAXVALUE, G_BCHECKNIRDA, G_DANIROUTPUTARR, G_DANIRGROUPNUM),
};
#undef GAS_ROW

// The word of a pressure for the valves of `gas`: linear, or through its table.
DINT gas_word(const FB_GASCONTROL* data__, const GasRow& gas, LREAL pressure) {
  // The check flag of the gas decides between the two conversions on each call, so switching it
  // takes effect in the next run. The table is dereferenced here and must have been bound by the
  // init function.
  if (gas.check_table(data__)) return FUN_CAILBRATION(1, nullptr, *gas.table(data__), gas.points(data__), pressure);
  return FUN_PRESSURECOVERTAO(1, nullptr, pressure, gas.max_value(data__), data__->DMAX_PREESURE_SET.value);
}

// All three get the same value, so the safety pressure applies whichever gas type is selected.
// This replaces the products the body has just calculated; the side gas pressure is not touched.
void set_working_pressures(FB_GASCONTROL* data__, LREAL p) {
  plc_set_member(data__->DAIR_PRESSURE, p);
  plc_set_member(data__->DOXYGEN_PRESSURE, p);
  plc_set_member(data__->DNITROGEN_PRESSURE, p);
}

// Keeps a reduced pressure on while the gas is off during a program. State 5 is armed by the gas
// being on, state 7 holds the pressure for 5 s after a pause, and state 9 is at rest until the gas
// comes on again. BAUTOSAFESTATE tells valves_and_words to keep the valves open. It has to run
// after the working pressures are calculated and before the valves are written.
void safety_pressure(FB_GASCONTROL* data__) {
  const bool gas = PLC_GLOBAL(G_BGAS_ENABLE);
  // An active gas request takes over from any state, also in the middle of the 5 s hold: the
  // safety pressure is dropped and the block is armed for the next time the gas goes off.
  if (gas) {
    plc_set_member(data__->BAUTOSAFESTATE, 0);
    plc_set_member(data__->BSAFESTATE, 5);
  }
  // The feed factor is applied here as well, because this value replaces pressures that already
  // contained it: an automatic pressure of 0.5 with a feed of 0.8 gives 0.4.
  const LREAL safety = PLC_GLOBAL(G_DAUTO_PRESSURE) * PLC_GLOBAL(G_DGAS_PRESSUREFEED);
  const LREAL program = PLC_GLOBAL(G_DCURPLCSTATE);
  switch (data__->BSAFESTATE.value) {
    case 5:
      // While the gas is on the block is only armed; the program state counts from the first run
      // with the gas off.
      if (gas) break;
      // The state stays 5 while the program runs, so the pressure is set again in each run. That
      // is necessary because the body recalculates the working pressures every time.
      if (PLC_GLOBAL(G_BAUTO_SAFEENABLE) && program == PROGRAM_RUNNING) {
        plc_set_member(data__->BAUTOSAFESTATE, 1);
        set_working_pressures(data__, safety);
      } else if (PLC_GLOBAL(G_BAUTO_SAFEENABLE) && program == PROGRAM_PAUSED) {
        plc_set_member(data__->BAUTOSAFESTATE, 1);
        set_working_pressures(data__, safety);
        // Without the reset, time left over from an earlier hold would shorten this one.
        plc_ton_reset(data__->TONCLOSESAFE);
        plc_set_member(data__->BSAFESTATE, 7);
      } else if (program == PROGRAM_ENDED) {
        // The end of the program stops the safety pressure at once, whether or not it is enabled.
        plc_set_member(data__->BAUTOSAFESTATE, 0);
        plc_set_member(data__->BSAFESTATE, 9);
      }
      break;
    case 7:
      // The hold looks neither at the program state nor at the enable flag: it runs its 5 s unless
      // the gas is switched on.
      plc_set_member(data__->BAUTOSAFESTATE, 1);
      set_working_pressures(data__, safety);
      if (plc_ton(data__->TONCLOSESAFE, true, SAFETY_PRESSURE_AFTER_PAUSE)) {
        // valves_and_words follows in the same run and sees the cleared flag, so the valves close
        // without another scan of delay.
        plc_set_member(data__->BAUTOSAFESTATE, 0);
        plc_set_member(data__->BSAFESTATE, 9);
      }
      break;
    default:
      break;
  }
}

// The process gas request names a valve and a working pressure above 0 (gas_request.h).
bool request_usable(const FB_GASCONTROL* data__) {
  const UINT type = PLC_GLOBAL(G_UGAS_TYPE);
  // The type is tested first because it indexes GAS_ROWS; && skips the access for a type above 2.
  // The working pressure already contains the feed, so a feed of 0 makes the request unusable even
  // with a pressure set.
  return type <= GAS_NITROGEN && gas_usable(type, (data__->*GAS_ROWS[type].working).value);
}

// Valves and words. A gas request that cannot be served (a type without a valve, a pressure that is
// not a number above 0) opens nothing: every valve closes and every word is 0, as with the gas off;
// the laser is not released on it (laser.h).
void valves_and_words(FB_GASCONTROL* data__) {
  const bool requested = PLC_GLOBAL(G_BGAS_ENABLE) && request_usable(data__);
  // The safety pressure keeps the valves open with the gas off. It cannot hold them open for an
  // unusable request, because safety_pressure clears BAUTOSAFESTATE as long as the gas is enabled.
  if (!requested && !data__->BAUTOSAFESTATE.value) {
    PLC_WRITE_GLOBAL(G_BOMASTERVALVE, 0);
    PLC_WRITE_GLOBAL(G_BOAIRVALVE, 0);
    PLC_WRITE_GLOBAL(G_BOOXYGENVALVE, 0);
    PLC_WRITE_GLOBAL(G_BONIRTOGENVALVE, 0);
    PLC_WRITE_GLOBAL(G_BOGAS2VALVE, 0);
    PLC_WRITE_GLOBAL(G_UOMASTERPRESSUREOUT, DINT{0});
    PLC_WRITE_GLOBAL(G_UOAIRPRESSUREOUT, DINT{0});
    PLC_WRITE_GLOBAL(G_UOOXYGENPRESSUREOUT, DINT{0});
    PLC_WRITE_GLOBAL(G_UONIRTOGENPRESSUREOUT, DINT{0});
    PLC_WRITE_GLOBAL(G_UOSHAREPRESSUREOUT, DINT{0});
    PLC_WRITE_GLOBAL(G_UOSIDE_GAS_PRESSUREOUT, DINT{0});
    PLC_WRITE_GLOBAL(G_UOGAS2PRESSUREOUT, DINT{0});
    // Leaving here matters: the gas 2 outputs at the end of the function are written without any
    // further condition.
    return;
  }
  const UINT type = PLC_GLOBAL(G_UGAS_TYPE);
  // The range has to be checked again, since the safety pressure leads here without a successful
  // request_usable.
  if (type <= GAS_NITROGEN) {
    const GasRow& gas = GAS_ROWS[type];
    const DINT word = gas_word(data__, gas, (data__->*gas.working).value);
    // The side gas goes through the table or scale of the selected gas. Its pressure is the
    // request times the feed, also while the safety pressure is supplied.
    const DINT side = gas_word(data__, gas, data__->DSIDE_GAS_PRESSURE.value);
    PLC_WRITE_GLOBAL(G_BOMASTERVALVE, 1);
    // All three valves are written, not just the selected one, so a change of gas closes the old
    // valve in the same run. Type 1 gives air 0, oxygen 1, nitrogen 0; the words below follow the
    // same pattern.
    PLC_WRITE_GLOBAL(G_BOAIRVALVE, type == GAS_AIR);
    PLC_WRITE_GLOBAL(G_BOOXYGENVALVE, type == GAS_OXYGEN);
    PLC_WRITE_GLOBAL(G_BONIRTOGENVALVE, type == GAS_NITROGEN);
    PLC_WRITE_GLOBAL(G_UOAIRPRESSUREOUT, type == GAS_AIR ? word : DINT{0});
    PLC_WRITE_GLOBAL(G_UOOXYGENPRESSUREOUT, type == GAS_OXYGEN ? word : DINT{0});
    PLC_WRITE_GLOBAL(G_UONIRTOGENPRESSUREOUT, type == GAS_NITROGEN ? word : DINT{0});
    PLC_WRITE_GLOBAL(G_UOMASTERPRESSUREOUT, word);
    PLC_WRITE_GLOBAL(G_UOSHAREPRESSUREOUT, word);
    PLC_WRITE_GLOBAL(G_UOSIDE_GAS_PRESSUREOUT, side);
  }
  PLC_WRITE_GLOBAL(G_BOGAS2VALVE, 1);
  // Gas 2 has no table and no feed factor: its pressure is converted linearly with the full scale
  // of oxygen, whichever gas is selected.
  PLC_WRITE_GLOBAL(G_UOGAS2PRESSUREOUT, DINT(FUN_PRESSURECOVERTAO(1, nullptr, PLC_GLOBAL(G_DGAS2PRESSURE),
                                                                   PLC_GLOBAL(G_DOXYGEN_MAXVALUE),
                                                                   data__->DMAX_PREESURE_SET.value)));
}

// A gas's alarm flag from its condition through its delay; FALSE at once when the condition ends.
template <class Flag>
void delayed_alarm(FB_GASCONTROL* data__, TON& delay, bool condition, Flag& flag, IEC_BYTE global_flags) {
  // The timer has to be called with a false condition too, as that is what restarts the delay.
  const bool raised = plc_ton(delay, condition, plc_ms(PLC_GLOBAL(G_DDELAYTIME)));
  // While the delay is still running the flag is left alone. With a delay of 500 ms it is written
  // as 1 once the condition has lasted 500 ms, and as 0 in the first run without the condition.
  if (raised || !condition) plc_guarded_store(flag, global_flags, BOOL(raised));
}

// The feedback input counts only while the valve output is open, so closing a valve also ends its
// alarm. The outputs are read after valves_and_words has written them, so a valve opened in this
// run is already included.
void valve_feedback_alarms(FB_GASCONTROL* data__) {
  // The normally-open setting goes into FUN_SINGALLOGIC with the input, so the contact type is a
  // matter of configuration and not of this condition.
  const bool air = FUN_SINGALLOGIC(1, nullptr, PLC_GLOBAL(G_BIAIRVALVEALARM), PLC_GLOBAL(G_BAIRNORMALLYOPEN)) &&
                   PLC_GLOBAL(G_BOAIRVALVE);
  const bool oxygen =
      FUN_SINGALLOGIC(1, nullptr, PLC_GLOBAL(G_BIOXYGENVALVEALAM), PLC_GLOBAL(G_BOXYGENNORMALLYOPEN)) &&
      PLC_GLOBAL(G_BOOXYGENVALVE);
  const bool nitrogen =
      FUN_SINGALLOGIC(1, nullptr, PLC_GLOBAL(G_BINIRTOGENVALVEALARM), PLC_GLOBAL(G_BNIROGENNORMALLYOPEN)) &&
      PLC_GLOBAL(G_BONIRTOGENVALVE);
  delayed_alarm(data__, data__->TONAIRALARMDELAY, air, data__->G_BAIRPRESSUREALARM,
                __GET_GLOBALFLAGS_G_BAIRPRESSUREALARM());
  delayed_alarm(data__, data__->TONOXYGENALARMDELAY, oxygen, data__->G_BOXYGENPRESSUREALARM,
                __GET_GLOBALFLAGS_G_BOXYGENPRESSUREALARM());
  delayed_alarm(data__, data__->TONNIRTOGENALARMDELAY, nitrogen, data__->G_BNIRTOGENPRESSUREALARM,
                __GET_GLOBALFLAGS_G_BNIRTOGENPRESSUREALARM());
}

// Supply pressure of the gas in use against its share of the request, only while the gas is on; a
// supply or a request that is not a number raises the alarm (the check fails closed).
void supply_alarms(FB_GASCONTROL* data__) {
  // With the gas off nothing below runs: the alarm flags and their delays keep their last state.
  if (!PLC_GLOBAL(G_BGAS_ENABLE)) return;
  LREAL supply;
  switch (PLC_GLOBAL(G_UGAS_TYPE)) {
    case GAS_NITROGEN:
      supply = FUN_AICOVERTPRESSURE(1, nullptr, PLC_GLOBAL(G_UINIRTOGENFEEDPRESSURE), PLC_GLOBAL(G_DNITORMAXFBFROMHMI),
                                    PLC_GLOBAL(G_DNITOGEN_MAXPRESSUREVALUE));
      // One member serves all three gases and holds the last converted supply pressure of the gas
      // in use.
      plc_set_member(data__->DGASRETTEMP, supply);
      // A request of 8 with 80 percent needs a supply of 6.4: 6.5 is enough, 6.3 starts the delay.
      // The comparison is negated instead of written as <, because a comparison with NaN is false
      // and would otherwise raise nothing. The request is taken from the global, without the feed
      // factor.
      delayed_alarm(data__, data__->TONNIRTOGENALARMDELAY2,
                    !(supply >= PLC_GLOBAL(G_DNITOGEN_PRESSURE) * PLC_GLOBAL(G_DNITOGEN_MAXFEEDPERCENTANCE) / 100.0),
                    data__->G_BNIRTOGENMAXPRESSUREALARM, __GET_GLOBALFLAGS_G_BNIRTOGENMAXPRESSUREALARM());
      break;
    case GAS_OXYGEN:
      supply = FUN_AICOVERTPRESSURE(1, nullptr, PLC_GLOBAL(G_UIOXYGENFEEDPRESSURE), PLC_GLOBAL(G_DOXYMAXFBFROMHMI),
                                    PLC_GLOBAL(G_DOXYGEN_MAXPRESSUREVALUE));
      plc_set_member(data__->DGASRETTEMP, supply);
      delayed_alarm(data__, data__->TONOXYGENALARMDELAY2,
                    !(supply >= PLC_GLOBAL(G_DOXYGEN_PRESSURE) * PLC_GLOBAL(G_DOXYGEN_MAXFEEDPERCENTANCE) / 100.0),
                    data__->G_BOXYGENMAXPRESSUREALARM, __GET_GLOBALFLAGS_G_BOXYGENMAXPRESSUREALARM());
      break;
    case GAS_AIR:
      supply = FUN_AICOVERTPRESSURE(1, nullptr, PLC_GLOBAL(G_UIAIRFEEDPRESSURE), PLC_GLOBAL(G_DAIRMAXFBFROMHMI),
                                    PLC_GLOBAL(G_DAIR_MAXPRESSUREVALUE));
      plc_set_member(data__->DGASRETTEMP, supply);
      delayed_alarm(data__, data__->TONAIRALARMDELAY2,
                    !(supply >= PLC_GLOBAL(G_DAIR_PRESSURE) * PLC_GLOBAL(G_DAIR_MAXFEEDPERCENTANCE) / 100.0),
                    data__->G_BAIRMAXPRESSUREALARM, __GET_GLOBALFLAGS_G_BAIRMAXPRESSUREALARM());
      break;
    default:
      break;
  }
}

// Converts the raw feedback words into pressures. With DMAX_PREESURE_SET at 10 and a range of 16,
// a word of 32767 gives 32767 * 10 * 16 / 327670 = 16, and a word of 16384 gives about 8.
void supply_pressures(FB_GASCONTROL* data__) {
  const LREAL scale = WORD_FULL_SCALE * data__->DMAX_PREESURE_SET.value;
  const LREAL air_range = PLC_GLOBAL(G_DAIRMAXFBFROMHMI);
  const LREAL oxygen_range = PLC_GLOBAL(G_DOXYMAXFBFROMHMI);
  const LREAL nitrogen_range = PLC_GLOBAL(G_DNITORMAXFBFROMHMI);
  // Multiplying by 10.0 first turns the calculation into floating point, so the product of word
  // and range cannot overflow an integer.
  PLC_WRITE_GLOBAL(G_DAIRPRESSUREFB, PLC_GLOBAL(G_UIAIRFEEDPRESSURE) * 10.0 * air_range / scale);
  PLC_WRITE_GLOBAL(G_DOXYPRESSUREFB, PLC_GLOBAL(G_UIOXYGENFEEDPRESSURE) * 10.0 * oxygen_range / scale);
  PLC_WRITE_GLOBAL(G_DNIRPRESSUREFB, PLC_GLOBAL(G_UINIRTOGENFEEDPRESSURE) * 10.0 * nitrogen_range / scale);
  const UINT type = PLC_GLOBAL(G_UGAS_TYPE);
  // The master and shared feedback have no range of their own and use that of the selected gas.
  // For a type without a range they keep their last values, while the three supply pressures above
  // are still updated.
  if (type > GAS_NITROGEN) return;
  const LREAL range = type == GAS_AIR ? air_range : type == GAS_OXYGEN ? oxygen_range : nitrogen_range;
  plc_set_member(data__->DMASTERPRESSUREFB, PLC_GLOBAL(G_NIMASTERPRESSUREFB) * 10.0 * range / scale);
  plc_set_member(data__->DSHAREPRESSUREFB, PLC_GLOBAL(G_NISHAREPRESSUREFB) * 10.0 * range / scale);
}

// Gas opened by hand: a Z move ends it; the height sensor moving while Z stands is an alarm.
void manual_gas(FB_GASCONTROL* data__) {
  const bool manual = PLC_GLOBAL(G_BMANUALOPENGASHMI);
  const LREAL z = data__->AXIS_Z.value->NCTOPLC.ACTPOS;
  // The trigger is called before the early return below so that it also sees the command go back
  // to 0; otherwise the next manual opening would give no edge and keep the old reference values.
  // Both references are taken once, at the opening, and later changes are measured from there, not
  // from scan to scan.
  if (plc_rtrig(data__->R_MANUALOPENGAS, manual)) {
    plc_set_member(data__->ZSENSORVALUE1, PLC_GLOBAL(G_NIZSENSORVALUE));
    plc_set_member(data__->ZACTPOS1, z);
  }
  if (!manual) return;
  const LREAL moved = std::fabs(z - data__->ZACTPOS1.value);
  // The distance counts in both directions: opened at Z 10.0, a position of 10.6 or 9.4 ends the
  // manual gas, while at 10.3 the height sensor is compared instead.
  if (moved > MANUAL_GAS_Z_TOLERANCE) {
    PLC_WRITE_GLOBAL(G_BMANUALOPENGASHMI, 0);
  } else if (moved < MANUAL_GAS_Z_TOLERANCE) {
    int64_t change;
    plc_set_member(data__->ZSENSORVALUE2,
                   sensor_change(PLC_GLOBAL(G_NIZSENSORVALUE), data__->ZSENSORVALUE1.value, &change));
    // The flag is only set here, and the manual command stays on; nothing in this function takes
    // the flag back.
    if (change > MANUAL_GAS_SENSOR_LIMIT || change < -MANUAL_GAS_SENSOR_LIMIT) PLC_WRITE_GLOBAL(G_BTRAMANOPENGASERROR, 1);
  }
}

}  // namespace

// The order of the steps matters: the working pressures are calculated, the safety pressure may
// replace them, the valves are written from the result, and the feedback alarms read those valves.
void FB_GASCONTROL_body__(FB_GASCONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  // The return also skips the alarms, the pressure feedback and the manual gas check, so they
  // stand still until FB_GASDAOUTPUT clears the flag.
  if (PLC_GLOBAL(G_BDAOUTPUTVOLENABLE)) return;  // the test output owns the valves
  // A factor, not a percentage: a request of 10 with a feed of 0.8 gives a working pressure of 8.
  // The products are formed anew in each run, which also removes a safety pressure set in the
  // previous one.
  const LREAL feed = PLC_GLOBAL(G_DGAS_PRESSUREFEED);
  plc_set_member(data__->DAIR_PRESSURE, PLC_GLOBAL(G_DAIR_PRESSURE) * feed);
  plc_set_member(data__->DOXYGEN_PRESSURE, PLC_GLOBAL(G_DOXYGEN_PRESSURE) * feed);
  plc_set_member(data__->DNITROGEN_PRESSURE, PLC_GLOBAL(G_DNITOGEN_PRESSURE) * feed);
  plc_set_member(data__->DSIDE_GAS_PRESSURE, PLC_GLOBAL(G_DSIDE_GAS_PRESSURE) * feed);
  safety_pressure(data__);
  valves_and_words(data__);
  valve_feedback_alarms(data__);
  supply_alarms(data__);
  supply_pressures(data__);
  manual_gas(data__);
}

// --- FB_GASDAOUTPUT ---

void FB_GASDAOUTPUT_init__(FB_GASDAOUTPUT* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->DAOUTPUTVOL, 1.0, retain);
  // Type 0 is air, so before the first reset a test without a chosen gas uses the air valve; a
  // reset changes the type to -1.
  plc_init_member(data__->GAS_TYPE, 0, retain);
  plc_init_member(data__->BDAOUTPUTVOLENABLE, 0, retain);
  plc_init_member(data__->BDAOUTPUTVOLCLOSEENABLE, 0, retain);
  plc_init_member(data__->DAOUTPUTVOLANA, 0, retain);
  R_TRIG_init__(&data__->RTRIGGE, retain);
  R_TRIG_init__(&data__->RTRIGGE2, retain);
  PLC_BIND_GLOBAL(G_BDAOUTPUTVOLENABLE, retain);
  PLC_BIND_GLOBAL(G_BPLCRESETBUFFER, retain);
  PLC_BIND_GLOBAL(G_BOMASTERVALVE, retain);
  PLC_BIND_GLOBAL(G_BOAIRVALVE, retain);
  PLC_BIND_GLOBAL(G_BOOXYGENVALVE, retain);
  PLC_BIND_GLOBAL(G_BONIRTOGENVALVE, retain);
  PLC_BIND_GLOBAL(G_UOMASTERPRESSUREOUT, retain);
  PLC_BIND_GLOBAL(G_UOAIRPRESSUREOUT, retain);
  PLC_BIND_GLOBAL(G_UOOXYGENPRESSUREOUT, retain);
  PLC_BIND_GLOBAL(G_UONIRTOGENPRESSUREOUT, retain);
  PLC_BIND_GLOBAL(G_UOSHAREPRESSUREOUT, retain);
}

// Puts a test voltage on the gas outputs on command and holds it until a close command or a reset.
// G_BDAOUTPUTVOLENABLE marks the outputs as taken: while it is 1 FB_GASCONTROL returns early and
// does not overwrite what is written here.
void FB_GASDAOUTPUT_body__(FB_GASDAOUTPUT* data__) {
  if (!plc_block_runs(data__)) return;
  if (plc_rtrig(data__->RTRIGGE, data__->BDAOUTPUTVOLENABLE.value)) {
    // The block takes back its own command. The trigger then sees 0 in the next run, and setting
    // the command again gives a new edge.
    plc_set_member(data__->BDAOUTPUTVOLENABLE, 0);
    PLC_WRITE_GLOBAL(G_BDAOUTPUTVOLENABLE, 1);
    // The voltage is converted only on the edge; changing DAOUTPUTVOL during a test has no effect
    // until the command is given again.
    plc_set_member(data__->DAOUTPUTVOLANA, gas_volts_word(data__->DAOUTPUTVOL.value));
    const DINT word = data__->DAOUTPUTVOLANA.value;
    PLC_WRITE_GLOBAL(G_BOMASTERVALVE, 1);
    PLC_WRITE_GLOBAL(G_UOSHAREPRESSUREOUT, word);
    PLC_WRITE_GLOBAL(G_UOMASTERPRESSUREOUT, word);
    const INT type = data__->GAS_TYPE.value;
    // GAS_TYPE is signed and is -1 after a reset, hence the lower bound. Outside 0 to 2 only the
    // master valve and the shared and master words are written; the three gas valves and their
    // words stay as they were.
    if (type >= GAS_AIR && type <= GAS_NITROGEN) {
      PLC_WRITE_GLOBAL(G_BOAIRVALVE, type == GAS_AIR);
      PLC_WRITE_GLOBAL(G_BOOXYGENVALVE, type == GAS_OXYGEN);
      PLC_WRITE_GLOBAL(G_BONIRTOGENVALVE, type == GAS_NITROGEN);
      PLC_WRITE_GLOBAL(G_UOAIRPRESSUREOUT, type == GAS_AIR ? word : DINT{0});
      PLC_WRITE_GLOBAL(G_UOOXYGENPRESSUREOUT, type == GAS_OXYGEN ? word : DINT{0});
      PLC_WRITE_GLOBAL(G_UONIRTOGENPRESSUREOUT, type == GAS_NITROGEN ? word : DINT{0});
    }
  }
  // Handled after the open command, so if both arrive in the same run the outputs end up closed.
  if (plc_rtrig(data__->RTRIGGE2, data__->BDAOUTPUTVOLCLOSEENABLE.value)) {
    plc_set_member(data__->BDAOUTPUTVOLCLOSEENABLE, 0);
    PLC_WRITE_GLOBAL(G_BOMASTERVALVE, 0);
    PLC_WRITE_GLOBAL(G_BOAIRVALVE, 0);
    PLC_WRITE_GLOBAL(G_BOOXYGENVALVE, 0);
    PLC_WRITE_GLOBAL(G_BONIRTOGENVALVE, 0);
    PLC_WRITE_GLOBAL(G_UOMASTERPRESSUREOUT, DINT{0});
    PLC_WRITE_GLOBAL(G_UOAIRPRESSUREOUT, DINT{0});
    PLC_WRITE_GLOBAL(G_UOOXYGENPRESSUREOUT, DINT{0});
    PLC_WRITE_GLOBAL(G_UONIRTOGENPRESSUREOUT, DINT{0});
    PLC_WRITE_GLOBAL(G_UOSHAREPRESSUREOUT, DINT{0});
    // Hands the outputs back: from its next run on, FB_GASCONTROL writes them again.
    PLC_WRITE_GLOBAL(G_BDAOUTPUTVOLENABLE, 0);
  }
  // Acts for as long as the reset is present, without an edge. It writes no valve itself: with the
  // flag at 0 FB_GASCONTROL no longer returns early and sets the valves from its own state.
  if (PLC_GLOBAL(G_BPLCRESETBUFFER)) {
    PLC_WRITE_GLOBAL(G_BDAOUTPUTVOLENABLE, 0);
    plc_set_member(data__->GAS_TYPE, -1);
  }
}

// --- FB_GASSHARECONTROL ---

void FB_GASSHARECONTROL_init__(FB_GASSHARECONTROL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->BCLOSEGASPOWER, 0, retain);
  R_TRIG_init__(&data__->RTRIGOXYGEN, retain);
  R_TRIG_init__(&data__->RTRIGAIR, retain);
  R_TRIG_init__(&data__->RTRIGNIRTOGEN, retain);
  R_TRIG_init__(&data__->RTRIGPROCESSDONE, retain);
  PLC_BIND_GLOBAL(G_BOAIRVALVE, retain);
  PLC_BIND_GLOBAL(G_BOOXYGENVALVE, retain);
  PLC_BIND_GLOBAL(G_BONIRTOGENVALVE, retain);
  PLC_BIND_GLOBAL(G_UOAIRPRESSUREOUT, retain);
  PLC_BIND_GLOBAL(G_UOOXYGENPRESSUREOUT, retain);
  PLC_BIND_GLOBAL(G_UONIRTOGENPRESSUREOUT, retain);
  PLC_BIND_GLOBAL(G_UOOXYAIRPRESSUREOUT, retain);
  PLC_BIND_GLOBAL(G_UOOXYNIRTOPRESSUREOUT, retain);
  PLC_BIND_GLOBAL(G_UOAIRNIRTOPRESSUREOUT, retain);
  PLC_BIND_GLOBAL(G_BOAIRPROVALVEPOWER, retain);
  PLC_BIND_GLOBAL(G_BOOXYPROVALVEPOWER, retain);
  PLC_BIND_GLOBAL(G_BONIRTOPROVALVEPOWER, retain);
  PLC_BIND_GLOBAL(G_BONOZZLECOOLINGPROVALVEPOWER, retain);
  PLC_BIND_GLOBAL(G_BOOXYAIRPROVALVEPOWER, retain);
  PLC_BIND_GLOBAL(G_BOOXYNIRTOPROVALVEPOWER, retain);
  PLC_BIND_GLOBAL(G_BOAIRNIRTOPROVALVEPOWER, retain);
  PLC_BIND_GLOBAL(G_BOMASTERPROVALVEPOWER, retain);
  PLC_BIND_GLOBAL(G_BONOZZLECOOLING, retain);
  PLC_BIND_GLOBAL(G_BPROCESSDONE, retain);
}

// Derives the supply of the proportional valves and the words of the valves shared by two gases
// from the outputs of the three gas valves. The power is latched by the opening of a valve and
// outlasts its closing, while the shared words drop to 0 as soon as neither of their gases is
// open.
void FB_GASSHARECONTROL_body__(FB_GASSHARECONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  const bool air_open = PLC_GLOBAL(G_BOAIRVALVE);
  const bool oxygen_open = PLC_GLOBAL(G_BOOXYGENVALVE);
  const bool nitrogen_open = PLC_GLOBAL(G_BONIRTOGENVALVE);
  // Writes all three supplies at once, so powering one gas removes the power of the other two.
  const auto supplies = [data__](bool air, bool oxygen, bool nitrogen) {
    PLC_WRITE_GLOBAL(G_BOAIRPROVALVEPOWER, air);
    PLC_WRITE_GLOBAL(G_BOOXYPROVALVEPOWER, oxygen);
    PLC_WRITE_GLOBAL(G_BONIRTOPROVALVEPOWER, nitrogen);
  };
  // If several valves open in the same run the last call wins: nitrogen before air, air before
  // oxygen.
  if (plc_rtrig(data__->RTRIGOXYGEN, oxygen_open)) supplies(false, true, false);
  if (plc_rtrig(data__->RTRIGAIR, air_open)) supplies(true, false, false);
  if (plc_rtrig(data__->RTRIGNIRTOGEN, nitrogen_open)) supplies(false, false, true);

  // Read back after the writes above, so the shared supplies below follow a change of gas in the
  // same run.
  const bool air = PLC_GLOBAL(G_BOAIRPROVALVEPOWER);
  const bool oxygen = PLC_GLOBAL(G_BOOXYPROVALVEPOWER);
  const bool nitrogen = PLC_GLOBAL(G_BONIRTOPROVALVEPOWER);
  // A shared valve is powered if either of its two gases is. With oxygen that gives oxygen/air 1,
  // oxygen/nitrogen 1 and air/nitrogen 0.
  PLC_WRITE_GLOBAL(G_BOOXYAIRPROVALVEPOWER, oxygen || air);
  PLC_WRITE_GLOBAL(G_BOOXYNIRTOPROVALVEPOWER, oxygen || nitrogen);
  PLC_WRITE_GLOBAL(G_BOAIRNIRTOPROVALVEPOWER, nitrogen || air);
  PLC_WRITE_GLOBAL(G_BONOZZLECOOLINGPROVALVEPOWER, PLC_GLOBAL(G_BONOZZLECOOLING));
  // These two pairs together cover all three gases, so the master valve has power as soon as any
  // one of them does.
  PLC_WRITE_GLOBAL(G_BOMASTERPROVALVEPOWER, PLC_GLOBAL(G_BOOXYAIRPROVALVEPOWER) || PLC_GLOBAL(G_BOAIRNIRTOPROVALVEPOWER));

  // The trigger stands on the left of && so that it runs each time. With the operands swapped, an
  // edge that comes while BCLOSEGASPOWER is 0 would go unnoticed and could fire later.
  if (plc_rtrig(data__->RTRIGPROCESSDONE, PLC_GLOBAL(G_BPROCESSDONE)) && data__->BCLOSEGASPOWER.value) {
    // The shared supplies were already written above, so they lose their power one run later, when
    // the three cleared flags are read again. The master supply is cleared directly in the next
    // statement.
    supplies(false, false, false);
    PLC_WRITE_GLOBAL(G_BOMASTERPROVALVEPOWER, 0);
  }

  const DINT air_word = PLC_GLOBAL(G_UOAIRPRESSUREOUT);
  const DINT oxygen_word = PLC_GLOBAL(G_UOOXYGENPRESSUREOUT);
  const DINT nitrogen_word = PLC_GLOBAL(G_UONIRTOGENPRESSUREOUT);
  // Where both gases of a pair are open the order decides: oxygen goes before air, and nitrogen
  // before either of the others. The valve states are those read at the start of the body.
  PLC_WRITE_GLOBAL(G_UOOXYAIRPRESSUREOUT, oxygen_open ? oxygen_word : air_open ? air_word : DINT{0});
  PLC_WRITE_GLOBAL(G_UOOXYNIRTOPRESSUREOUT, nitrogen_open ? nitrogen_word : oxygen_open ? oxygen_word : DINT{0});
  PLC_WRITE_GLOBAL(G_UOAIRNIRTOPRESSUREOUT, nitrogen_open ? nitrogen_word : air_open ? air_word : DINT{0});
}

// --- FB_LGRCONTROL ---

void FB_LGRCONTROL_init__(FB_LGRCONTROL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  TON_init__(&data__->TONLGRGASWARNDELAY, retain);
  TON_init__(&data__->TONLGRGASALARMDELAY, retain);
  plc_init_member(data__->BLGRGASWARN, 0, retain);
  plc_init_member(data__->BLGRGASALARM, 0, retain);
  PLC_BIND_GLOBAL(G_BOAIRVALVE, retain);
  PLC_BIND_GLOBAL(G_BOOXYGENVALVE, retain);
  PLC_BIND_GLOBAL(G_BONIRTOGENVALVE, retain);
  PLC_BIND_GLOBAL(G_UOSHAREPRESSUREOUT, retain);
  PLC_BIND_GLOBAL(G_BOPENLGRCALREQUEST, retain);
  PLC_BIND_GLOBAL(G_BCLOSELGRGASWARN, retain);
  PLC_BIND_GLOBAL(G_BCLOSELGRGASALARM, retain);
  PLC_BIND_GLOBAL(G_DLGRGASWARNDELAY, retain);
  PLC_BIND_GLOBAL(G_DLGRGASALARMDELAY, retain);
  PLC_BIND_GLOBAL(G_ALARM, retain);
  PLC_BIND_GLOBAL(G_OUTLGRGASSELECTION, retain);
  PLC_BIND_GLOBAL(G_OUTLGRP_SOLL, retain);
  PLC_BIND_GLOBAL(G_OUTLGRPR_RE, retain);
  PLC_BIND_GLOBAL(G_INLGRPR_RE, retain);
  PLC_BIND_GLOBAL(G_INLGRP_IST, retain);
  PLC_BIND_GLOBAL(G_INLGRPV_IST, retain);
  PLC_BIND_GLOBAL(G_INLGRREG_ST, retain);
  PLC_BIND_GLOBAL(G_INLGRGAS_STA, retain);
  PLC_BIND_GLOBAL(G_INLGRSENR_NR, retain);
  PLC_BIND_GLOBAL(G_INLGRSW_VER, retain);
  PLC_BIND_GLOBAL(G_INLGRDATA_1, retain);
  PLC_BIND_GLOBAL(G_INLGRDATA_2, retain);
  PLC_BIND_GLOBAL(G_INLGRDATA_3, retain);
  PLC_BIND_GLOBAL(G_LGRGASSELECTION, retain);
  PLC_BIND_GLOBAL(G_LGRP_SOLL, retain);
  PLC_BIND_GLOBAL(G_LGRPR_RE, retain);
  PLC_BIND_GLOBAL(G_LGRPR_RE1, retain);
  PLC_BIND_GLOBAL(G_LGRP_IST, retain);
  PLC_BIND_GLOBAL(G_LGRPV_IST, retain);
  PLC_BIND_GLOBAL(G_LGRREG_ST, retain);
  PLC_BIND_GLOBAL(G_LGRGAS_STA, retain);
  PLC_BIND_GLOBAL(G_LGRSENR_NR, retain);
  PLC_BIND_GLOBAL(G_LGRSW_VER, retain);
  PLC_BIND_GLOBAL(G_LGRDATA_1, retain);
  PLC_BIND_GLOBAL(G_LGRDATA_2, retain);
  PLC_BIND_GLOBAL(G_LGRDATA_3, retain);
}

namespace {

// A status bit of the regulator held for its delay: the flag and its alarm slot.
void lgr_status_alarm(FB_LGRCONTROL* data__, TON& delay, int bit, LREAL delay_ms, IecCell<BOOL>& flag, int slot,
                      INT number) {
  // The flag rises once the bit has been set for the whole delay and falls in the first run
  // without the bit. A bit that drops out during the delay makes the timer start over.
  const bool set = (PLC_GLOBAL(G_INLGRGAS_STA) >> bit) & 1;
  if (plc_ton(delay, set, plc_ms(delay_ms))) plc_set_member(flag, 1);
  if (!set) plc_set_member(flag, 0);
  // The slot is written on each call, not only on a change, so clearing the flag also removes the
  // alarm number.
  plc_set_alarm_slot(data__, slot, flag.value ? number : INT{0});
}

}  // namespace

// Passes the open gas valve and the shared pressure word to the regulator, turns two of its status
// bits into alarms, and copies its inputs and outputs into LREAL globals. The copies come last so
// that they show the selection and pressure written in the same run.
void FB_LGRCONTROL_body__(FB_LGRCONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  // Starts from the word last sent, so bits above bit 3 are carried along unchanged.
  WORD selection = PLC_GLOBAL(G_OUTLGRGASSELECTION);
  if (PLC_GLOBAL(G_BOOXYGENVALVE))
    selection |= 1u << 0;
  else if (PLC_GLOBAL(G_BONIRTOGENVALVE))
    selection |= 1u << 1;
  else if (PLC_GLOBAL(G_BOAIRVALVE))
    selection |= 1u << 2;
  else
    selection &= ~WORD{0x7};
  // Bit 3 follows the calibration request in both directions and leaves the gas bits alone.
  selection = PLC_GLOBAL(G_BOPENLGRCALREQUEST) ? (selection | WORD{0x8}) : (selection & ~WORD{0x8});
  PLC_WRITE_GLOBAL(G_OUTLGRGASSELECTION, selection);
  // The cast keeps the low 16 bits of the DINT, so only words from 0 to 65535 arrive unchanged.
  PLC_WRITE_GLOBAL(G_OUTLGRP_SOLL, static_cast<WORD>(PLC_GLOBAL(G_UOSHAREPRESSUREOUT)));

  // The check runs while this flag is 1, whatever its name suggests. At 0 it is skipped, and
  // BLGRGASWARN and its slot keep their last values. The same goes for the alarm below, which uses
  // status bit 4 instead of bit 3.
  if (PLC_GLOBAL(G_BCLOSELGRGASWARN))
    lgr_status_alarm(data__, data__->TONLGRGASWARNDELAY, 3, PLC_GLOBAL(G_DLGRGASWARNDELAY), data__->BLGRGASWARN,
                     LGR_WARN_SLOT, LGR_WARN);
  if (PLC_GLOBAL(G_BCLOSELGRGASALARM))
    lgr_status_alarm(data__, data__->TONLGRGASALARMDELAY, 4, PLC_GLOBAL(G_DLGRGASALARMDELAY), data__->BLGRGASALARM,
                     LGR_ALARM_SLOT, LGR_ALARM);

  PLC_WRITE_GLOBAL(G_LGRGASSELECTION, LREAL(PLC_GLOBAL(G_OUTLGRGASSELECTION)));
  PLC_WRITE_GLOBAL(G_LGRP_SOLL, LREAL(PLC_GLOBAL(G_OUTLGRP_SOLL)));
  // Two similar names: G_LGRPR_RE shows the output word sent to the regulator, G_LGRPR_RE1 the
  // input word received from it.
  PLC_WRITE_GLOBAL(G_LGRPR_RE, LREAL(PLC_GLOBAL(G_OUTLGRPR_RE)));
  PLC_WRITE_GLOBAL(G_LGRPR_RE1, LREAL(PLC_GLOBAL(G_INLGRPR_RE)));
  PLC_WRITE_GLOBAL(G_LGRP_IST, LREAL(PLC_GLOBAL(G_INLGRP_IST)));
  PLC_WRITE_GLOBAL(G_LGRPV_IST, LREAL(PLC_GLOBAL(G_INLGRPV_IST)));
  PLC_WRITE_GLOBAL(G_LGRREG_ST, LREAL(PLC_GLOBAL(G_INLGRREG_ST)));
  PLC_WRITE_GLOBAL(G_LGRGAS_STA, LREAL(PLC_GLOBAL(G_INLGRGAS_STA)));
  PLC_WRITE_GLOBAL(G_LGRSENR_NR, LREAL(PLC_GLOBAL(G_INLGRSENR_NR)));
  PLC_WRITE_GLOBAL(G_LGRSW_VER, LREAL(PLC_GLOBAL(G_INLGRSW_VER)));
  PLC_WRITE_GLOBAL(G_LGRDATA_1, LREAL(PLC_GLOBAL(G_INLGRDATA_1)));
  PLC_WRITE_GLOBAL(G_LGRDATA_2, LREAL(PLC_GLOBAL(G_INLGRDATA_2)));
  PLC_WRITE_GLOBAL(G_LGRDATA_3, LREAL(PLC_GLOBAL(G_INLGRDATA_3)));
}

// --- FB_FIRSTGAS ---

void FB_FIRSTGAS_init__(FB_FIRSTGAS* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->FIRSTGASSTATE, 0, retain);
  TON_init__(&data__->TON_FIRSTGASDELAY, retain);
  R_TRIG_init__(&data__->RTRIGGER_FIRSTGAS, retain);
  plc_init_member(data__->FIRSTGASZSENSORVALUE1, 0, retain);
  plc_init_member(data__->FIRSTGASZSENSORVALUE2, 0, retain);
  plc_init_member(data__->IDX, 0, retain);
  PLC_BIND_GLOBAL(G_BSTARTRUNOPENGAS, retain);
  PLC_BIND_GLOBAL(G_NIZSENSORVALUE, retain);
  PLC_BIND_GLOBAL(CURUSELAYEROBJ, retain);
  PLC_BIND_GLOBAL(G_UGAS_TYPE, retain);
  PLC_BIND_GLOBAL(G_DMASTER_PRESSURE, retain);
  PLC_BIND_GLOBAL(G_DAIR_PRESSURE, retain);
  PLC_BIND_GLOBAL(G_DOXYGEN_PRESSURE, retain);
  PLC_BIND_GLOBAL(G_DNITOGEN_PRESSURE, retain);
  PLC_BIND_GLOBAL(G_BGAS_ENABLE, retain);
  PLC_BIND_GLOBAL(G_BTRAFIRSTGASERROR, retain);
  PLC_BIND_GLOBAL(G_NFIRSTGASDELAYTIME, retain);
  PLC_BIND_GLOBAL(G_BPLCPAUSEBUFFER, retain);
  PLC_BIND_GLOBAL(M, retain);
}

// Opens the gas ahead of the first cut, one state per scan: 5 stores the height sensor, 10 selects
// the gas and switches it on, 20 watches the sensor during the delay, 25 clears an M entry, and 30
// rests. The valves themselves are opened by FB_GASCONTROL from the globals written here.
void FB_FIRSTGAS_body__(FB_FIRSTGAS* data__) {
  if (!plc_block_runs(data__)) return;
  // A start is accepted in any state and begins again at 5. The command is cleared at once so that
  // the next one gives a new edge.
  if (plc_rtrig(data__->RTRIGGER_FIRSTGAS, PLC_GLOBAL(G_BSTARTRUNOPENGAS))) {
    plc_set_member(data__->FIRSTGASSTATE, 5);
    PLC_WRITE_GLOBAL(G_BSTARTRUNOPENGAS, 0);
    // The timer is not reset when the delay ends, so without this line the next start would find
    // it already expired.
    plc_ton_reset(data__->TON_FIRSTGASDELAY);
  }
  switch (data__->FIRSTGASSTATE.value) {
    case 5:
      // The reference has to be taken before state 10 switches the gas on, because state 20 looks
      // for the change that the gas causes.
      plc_set_member(data__->FIRSTGASZSENSORVALUE1, PLC_GLOBAL(G_NIZSENSORVALUE));
      plc_set_member(data__->FIRSTGASSTATE, 10);
      break;
    case 10: {
      const ST_TECHDATAH& layer = *data__->CURUSELAYEROBJ.value;
      // The cutting gas of the layer applies unless piercing is enabled below.
      UINT gas = layer.DIRECUT_CUTTING.NCUTTING_GAS;
      LREAL pressure = layer.DIRECUT_CUTTING.FCUTTING_GAS_PRESSURE;
      // Stage 1 acts as the main switch: if it is off, the other stages are ignored. If it is on,
      // the highest enabled stage supplies gas and pressure, so with stages 1 and 2 enabled it is
      // stage 2. The search always finds one, at the latest stage 1 itself.
      if (layer.MULTIL_PIERCING_CUTTING[0].BPIERENABLE) {
        for (INT level = PLC_PIERCING_STAGES; level >= 1; --level) {
          // Levels count from 1 and the array from 0. IDX is left at the level where the search
          // stopped.
          plc_set_member(data__->IDX, level);
          const ST_MULTIL_PERFORM_CUTTINGH& stage = layer.MULTIL_PIERCING_CUTTING[level - 1];
          if (stage.BPIERENABLE) {
            gas = stage.PIERCING_GAS;
            pressure = stage.PIERCING_GAS_PRESSURE;
            break;
          }
        }
      }
      PLC_WRITE_GLOBAL(G_UGAS_TYPE, gas);
      PLC_WRITE_GLOBAL(G_DMASTER_PRESSURE, pressure);
      // All three gases get the same pressure, so the right one is set whichever type was chosen.
      // The requests that stood there before are overwritten.
      PLC_WRITE_GLOBAL(G_DAIR_PRESSURE, pressure);
      PLC_WRITE_GLOBAL(G_DOXYGEN_PRESSURE, pressure);
      PLC_WRITE_GLOBAL(G_DNITOGEN_PRESSURE, pressure);
      PLC_WRITE_GLOBAL(G_BGAS_ENABLE, 1);
      plc_set_member(data__->FIRSTGASSTATE, 20);
      break;
    }
    case 20: {
      int64_t change;
      plc_set_member(data__->FIRSTGASZSENSORVALUE2,
                     sensor_change(PLC_GLOBAL(G_NIZSENSORVALUE), data__->FIRSTGASZSENSORVALUE1.value, &change));
      // The sensor moved too far from its value before the gas, so the gas goes off again. The
      // state stays 20 and the delay runs on to its end; state 10 is not entered again without a
      // new start, so this block does not switch the gas back on.
      if (change > FIRST_GAS_SENSOR_LIMIT || change < -FIRST_GAS_SENSOR_LIMIT) {
        PLC_WRITE_GLOBAL(G_BTRAFIRSTGASERROR, 1);
        PLC_WRITE_GLOBAL(G_BGAS_ENABLE, 0);
      }
      // The timer is called only in this state, so the delay counts from the first scan after the
      // gas was switched on.
      if (plc_ton(data__->TON_FIRSTGASDELAY, true, plc_ms(PLC_GLOBAL(G_NFIRSTGASDELAYTIME))))
        plc_set_member(data__->FIRSTGASSTATE, 25);
      break;
    }
    case 25:
      // Reached after a sensor error as well, since state 20 goes on to 25 in both cases. The
      // entry is cleared only if the reference may be written.
      if (plc_ref_writable(data__->M, __GET_GLOBALFLAGS_M())) data__->M.value->ENABLE[M108_ENTRY] = 0;
      // State 30 has no case of its own: the block does nothing until the next start command.
      plc_set_member(data__->FIRSTGASSTATE, 30);
      break;
    default:
      break;
  }
  // Every stop event of the scan (scan_stops.h) closes the gas this block opened, also in the scan
  // that opened it.
  if (data__->FIRSTGASSTATE.value == 20 && scan_stops_any(scan_stops())) PLC_WRITE_GLOBAL(G_BGAS_ENABLE, 0);
}
