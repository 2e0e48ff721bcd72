// The analog focus heads: PRESTER (type 3) and BS06K (type 10), and the DA test output
// FB_FOCUSDAOUTPUT. Both heads turn a target into a voltage count on G_NOVOLTAGEVALUE and strobe
// G_BOVOLTAGEENABLE so that the head takes it; a real move may wait for the head's arrival input.
#include "plc/interface/iec_std_functions.h"
#include "plc/program/focus/analog.h"
#include "plc/program/focus/focus_support.h"

namespace {

// Move states.
constexpr INT kIdle = 0;
constexpr INT kNewTarget = 10;
constexpr INT kSettle = 15;
constexpr INT kStrobe = 20;
constexpr INT kArrival = 25;
constexpr INT kShortSettle = 30;
constexpr INT kShortStrobe = 35;
// BS06K homing states.
constexpr INT kHomeStart = 40;
// The homing states share NSTATE with the move states above, so their numbers must stay different
// from all of those.
constexpr INT kHomePulse = 42;
constexpr INT kHomeEnd = 45;
// PRESTER homing states.
constexpr INT kRefPulseStart = 10;
// These live in ISTATE_REF, apart from NSTATE, so they may repeat the numbers of the move states.
constexpr INT kRefPulse = 20;
constexpr INT kRefDone = 30;
constexpr INT kRefHomed = 40;

constexpr int kSlotCutHead = 220;

// The timers of the move machine under their names in each head.
struct MoveTimers {
  TON& com;
  TON& move;
};

// G_NOVOLTAGEVALUE for DFPOSFB by the table or the map. kEndTooClose when the map's range end on the
// side of the target is too close to 0 (the head's scan ends there and state 10 repeats); kOutOfRange
// for a target that is no number or that the map cannot output: the count is left as it is.
template <class B>
FocusMapResult set_voltage_count(B* data__) {
  B& b = *data__;
  const LREAL x = b.DFPOSFB.value;
  if (!std::isfinite(x)) return FocusMapResult::kOutOfRange;
  // The table path writes only the output count; DVOLTAGE, DSLOPE and DINTERCEPT keep the values
  // of the last linear conversion.
  if (FG(G_BCHECKFOCUSDA)) {
    FSET(G_NOVOLTAGEVALUE, FUN_FOCUSCAILBRATION(*data__->G_FOCUSDAOUTPUTARR.value, FG(G_FOCUSDAGROUPNUM), x));
    return FocusMapResult::kMapped;
  }
  const FocusVoltageMap map{FG(G_DMINPOSITION), FG(G_DMAXPOSITION), FG(G_DMAXVOLTAGE), FG(G_DZEROPOSITIONVOLTAGE),
                            FG(G_DMINVOLTAGE)};
  LREAL volts = b.DVOLTAGE.value;
  const FocusMapResult r = focus_linear_voltage(map, x, volts);
  if (r != FocusMapResult::kMapped) return r;
  plc_set_member(b.DINTERCEPT, map.zero_voltage);
  // At position 0 the quotient would be 0/0, so the previous slope stays. With a zero voltage of 5
  // V, position -4 and 7 V, the slope is (7 - 5) / -4 = -0.5 V per unit.
  plc_set_member(b.DSLOPE, x == 0.0 ? b.DSLOPE.value : (volts - map.zero_voltage) / x);
  plc_set_member(b.DVOLTAGE, volts);
  FSET(G_NOVOLTAGEVALUE, FUN_FAXISVOLTAGETOANALOG(b.DVOLTAGE.value));
  return FocusMapResult::kMapped;
}

// Takes a manual target, a request or a shift update while the head is idle; then marks a shift
// drift beyond the dead band for the next idle scan.
template <class B>
void select_target(B* data__, bool may_take) {
  B& b = *data__;
  // A shift that is no number counts as none.
  const LREAL shift = std::isfinite(FG(G_FFOCUSSHIFTVALUE)) ? FG(G_FFOCUSSHIFTVALUE) : 0.0;
  // Manual targets come first, then requests, then shift updates. While a move runs nothing is
  // taken, and the request flags stay set until the head is idle again.
  if (may_take && b.NSTATE.value == kIdle) {
    if (FG(G_BMNUALANALOGENABLE)) {
      // DFPOSFB is the position to output, shift included; DFPOSFB2 keeps the bare target so that
      // a later shift is added to it and not to an already shifted value. Target 5 with shift -0.2
      // gives 4.8 and 5.
      plc_set_member(b.DFPOSFB, FG(G_NMNUALANALOGPOSITION) + shift);
      plc_set_member(b.DFPOSFB2, FG(G_NMNUALANALOGPOSITION));
      FSET(G_BMNUALANALOGENABLE, false);
      plc_set_member(b.NSTATE, kNewTarget);
    } else if (FG(G_BANALOGENABLE)) {
      plc_set_member(b.DFPOSFB, FG(G_DANALOGPOSITION) + shift);
      plc_set_member(b.DFPOSFB2, FG(G_DANALOGPOSITION));
      FSET(G_BANALOGENABLE, false);
      FSET(G_BFOCUSENABLE, false);
      plc_set_member(b.NSTATE, kNewTarget);
    } else if (b.BFOCUSSHIFTFENABLE.value) {
      plc_set_member(b.DFPOSFB, b.DFPOSFB2.value + shift);
      plc_set_member(b.BFOCUSSHIFTFENABLE, 0);
      // Tells kNewTarget that this changed position comes from the shift and not from a requester,
      // so it takes the short strobe.
      plc_set_member(b.BFOCUSSHIFTFENABLELAG, 1);
      plc_set_member(b.NSTATE, kNewTarget);
    }
  }
  // Runs on every call, also during a move. With bare target 5, output 4.8, a new shift of -0.5
  // and a dead band of 0.2, the drift is |4.5 - 4.8| = 0.3, so an update is marked.
  if (FG(G_FFOCUSSHIFTENABLE) && std::fabs(b.DFPOSFB2.value + shift - b.DFPOSFB.value) > FG(G_FFOCUSSHIFTVALUEHMI))
    plc_set_member(b.BFOCUSSHIFTFENABLE, 1);
}

// One scan of the move machine; false when the scan ends early (see set_voltage_count).
template <class B>
bool run_move(B* data__, MoveTimers t) {
  // A real move goes 10, 15, 20, 25 and back to 0, with the configured times and the arrival
  // check. An unchanged position or a shift update goes 10, 30, 35, 0, with short fixed times and
  // no arrival check.
  B& b = *data__;
  switch (b.NSTATE.value) {
    case kNewTarget:
      // Both paths share these timers, and BS06K also times its homing pulse with one of them, so
      // each move must start them afresh.
      plc_ton_reset(t.move);
      plc_ton_reset(t.com);
      plc_ton_reset(b.FOCUSTON);
      switch (set_voltage_count(data__)) {
        case FocusMapResult::kEndTooClose:
          return false;
        case FocusMapResult::kOutOfRange:
          // A target the head cannot be given: no move and no done; the overtime alarm says why the
          // request is not answered, and the head keeps its last position.
          FSET(G_BFOCUSOVERTIMEALARM, true);
          // Without this, end_of_scan would publish the refused target and store it as the last
          // position.
          plc_set_member(b.DFPOSFB, b.DFPOSFBLAST.value);
          plc_set_member(b.NSTATE, kIdle);
          return true;
        default:
          break;
      }
      // This works because a target taken by select_target gets here in the same scan, before
      // end_of_scan copies DFPOSFB into DFPOSFBLAST. An unchanged position is reported done at
      // once, but its count is still strobed again.
      if (b.DFPOSFB.value == b.DFPOSFBLAST.value) {
        FSET(G_BFOCUSDONE, true);
        plc_set_member(b.NSTATE, kShortSettle);
      } else if (b.BFOCUSSHIFTFENABLELAG.value) {
        plc_set_member(b.BFOCUSSHIFTFENABLELAG, 0);
        plc_set_member(b.NSTATE, kShortSettle);
      } else {
        plc_set_member(b.NSTATE, kSettle);
      }
      break;
    case kSettle:
      // The count is already on the output; it gets this time to settle before the strobe tells
      // the head to take it.
      if (plc_ton(t.com, true, plc_ms(FG(G_DFOCUSAOTIME)))) {
        FSET(G_BOVOLTAGEENABLE, true);
        plc_set_member(b.NSTATE, kStrobe);
      }
      break;
    case kStrobe:
      if (plc_ton(t.move, true, plc_ms(FG(G_DFOCUSENABLETIME)))) {
        FSET(G_BOVOLTAGEENABLE, false);
        plc_set_member(b.NSTATE, kArrival);
      }
      break;
    case kArrival:
      // If the arrival signal is not in use, the move is done on the first scan here. Otherwise
      // the head has 5 s; after that the alarm is raised and G_BFOCUSDONE is not set, so the
      // requester keeps waiting.
      if (!FG(G_BUSEVOLTAGEARRIVALSIGNAL) || FG(G_BIVOLTAGEARRIVAL)) {
        FSET(G_BFOCUSDONE, true);
        plc_set_member(b.NSTATE, kIdle);
      } else if (plc_ton(b.FOCUSTON, true, plc_s(5))) {
        FSET(G_BFOCUSOVERTIMEALARM, true);
        plc_set_member(b.NSTATE, kIdle);
      }
      break;
    case kShortSettle:
      // The short path strobes 10 ms after the new count and holds the strobe for 50 ms, whatever
      // the configured times are.
      if (plc_ton(t.com, true, plc_ms(10))) {
        FSET(G_BOVOLTAGEENABLE, true);
        plc_set_member(b.NSTATE, kShortStrobe);
      }
      break;
    case kShortStrobe:
      if (plc_ton(t.move, true, plc_ms(50))) {
        FSET(G_BOVOLTAGEENABLE, false);
        plc_set_member(b.NSTATE, kIdle);
      }
      break;
    default:
      break;
  }
  return true;
}

// Runs one DA test per rising edge of G_FOCUSDAENABLE. State 5 calls the test block once with its
// enable off, so that switching it on in state 10 is a rising edge for the block even after an
// earlier test.
template <class B>
void run_da_test(B* data__) {
  B& b = *data__;
  FB_FOCUSDAOUTPUT& da = b.FBFOCUSDAOUTPUT1;
  if (plc_rtrig(b.R_TRIGGER0, FG(G_FOCUSDAENABLE))) {
    FSET(G_FOCUSDAENABLE, false);
    plc_set_member(b.STATE1, 5);
  }
  if (b.STATE1.value == 5) {
    plc_set_member(da.BINITIALIZE, 1);
    plc_set_member(da.BDAOUTPUTVOLENABLE, 0);
    plc_set_member(da.DAOUTPUTVOL, 0.0);
    FB_FOCUSDAOUTPUT_body__(&da);
    plc_set_member(b.STATE1, 10);
  } else if (b.STATE1.value == 10) {
    plc_set_member(da.BINITIALIZE, 0);
    plc_set_member(da.BDAOUTPUTVOLENABLE, 1);
    plc_set_member(da.DAOUTPUTVOL, FG(G_FOCUSDAVOL));
    FB_FOCUSDAOUTPUT_body__(&da);
    // While the test runs, its count and strobe overwrite the shared outputs in each scan. PRESTER
    // calls this after the move machine, so the test values stand; BS06K calls it before, so a
    // move step of the same scan can still replace them.
    FSET(G_NOVOLTAGEVALUE, da.DAOUTPUTVOLANA.value);
    FSET(G_BOVOLTAGEENABLE, da.VOLTAGEENABLE.value);
    if (da.DONE.value) {
      plc_set_member(da.BDAOUTPUTVOLENABLE, 0);
      plc_set_member(b.STATE1, 0);
    }
  }
}

// Publishes the position, updates the cutting head alarm and closes the position history. It must
// come after the move machine, which compares the new target with DFPOSFBLAST.
template <class B>
void end_of_scan(B* data__) {
  B& b = *data__;
  FSET(G_DFAXISANOAGEPOSFB, b.DFPOSFB.value);
  plc_set_member(b.TOFALARM220.IN, FG(G_BPRECIETCCUTQUARNALARM));
  // The off-delay keeps alarm 946 in its slot for 1 s after the input drops, so a brief dropout
  // does not make it flicker. G_BCLOSECUTQUARNALARM suppresses it at once.
  plc_set_member(b.TOFALARM220.PT, plc_s(1));
  TOF_body__(&b.TOFALARM220);
  plc_set_alarm_slot(data__, kSlotCutHead,
                     b.TOFALARM220.Q.value && !FG(G_BCLOSECUTQUARNALARM) ? INT{946} : INT{0});
  plc_set_member(b.DFPOSFBLAST, b.DFPOSFB.value);
}

// Sets up what both heads have in common and binds their global references, which the bodies read
// through FG and FSET. Each head initialises its own timers and homing members itself.
template <class B>
void init_head(B* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->NSTATE, 0, retain);
  plc_init_member(data__->STATE1, 0, retain);
  TON_init__(&data__->FOCUSTON, retain);
  R_TRIG_init__(&data__->R_TRIGGER0, retain);
  plc_init_member(data__->DFPOSFB, 0.0, retain);
  plc_init_member(data__->DFPOSFB2, 0.0, retain);
  plc_init_member(data__->DFPOSFBLAST, 0.0, retain);
  plc_init_member(data__->DSLOPE, 0.0, retain);
  plc_init_member(data__->DINTERCEPT, 0.0, retain);
  plc_init_member(data__->DVOLTAGE, 0.0, retain);
  plc_init_member(data__->BFOCUSSHIFTFENABLE, 0, retain);
  plc_init_member(data__->BFOCUSSHIFTFENABLELAG, 0, retain);
  FB_FOCUSDAOUTPUT_init__(&data__->FBFOCUSDAOUTPUT1, retain);
  TOF_init__(&data__->TOFALARM220, retain);
  FOCUS_ANALOG_HEAD_REFS(FOCUS_BIND_REF)
}

}  // namespace

// ---- DA test output ----

void FB_FOCUSDAOUTPUT_init__(FB_FOCUSDAOUTPUT* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->BINITIALIZE, 0, retain);
  plc_init_member(data__->BDAOUTPUTVOLENABLE, 0, retain);
  plc_init_member(data__->DAOUTPUTVOL, 0.0, retain);
  plc_init_member(data__->DAOUTPUTVOLANA, 0, retain);
  plc_init_member(data__->VOLTAGEENABLE, 0, retain);
  plc_init_member(data__->DONE, 0, retain);
  plc_init_member(data__->FOCUSSTATE, 0, retain);
  R_TRIG_init__(&data__->RTRIGGE, retain);
  TON_init__(&data__->TON1, retain);
  TON_init__(&data__->TON2, retain);
  FB_FOCUSDAOUTPUT_REFS(FOCUS_BIND_REF)
}

// One rising edge of BDAOUTPUTVOLENABLE gives one cycle: output the count, wait, strobe, report
// DONE. The caller has to call it in each scan until DONE and drop the enable before the next
// cycle.
void FB_FOCUSDAOUTPUT_body__(FB_FOCUSDAOUTPUT* data__) {
  if (!plc_block_runs(data__)) return;
  FB_FOCUSDAOUTPUT& b = *data__;
  // Handled before the edge check, so an enable that rises in the same scan still starts a cycle.
  if (b.BINITIALIZE.value) {
    plc_set_member(b.DONE, 0);
    plc_set_member(b.FOCUSSTATE, 0);
  }
  if (plc_rtrig(b.RTRIGGE, b.BDAOUTPUTVOLENABLE.value != 0)) {
    plc_ton_reset(b.TON1);
    plc_ton_reset(b.TON2);
    plc_set_member(b.DONE, 0);
    plc_set_member(b.FOCUSSTATE, 5);
  }
  switch (b.FOCUSSTATE.value) {
    // Single precision makes the factor about 3276.69995, so 5 V gives 16383.4998 and rounds to
    // 16383, where a double factor would give 16384. The count is renewed in each scan of this
    // state, then frozen for the strobe.
    case 5:
      // 32767 / 10 in single precision.
      plc_set_member(b.DAOUTPUTVOLANA,
                     LREAL_TO_DINT(1, nullptr, b.DAOUTPUTVOL.value * static_cast<LREAL>(32767.0f / 10.0f)));
      if (plc_ton(b.TON1, true, plc_ms(FG(G_DFOCUSAOTIME)))) plc_set_member(b.FOCUSSTATE, 10);
      break;
    case 10:
      plc_set_member(b.VOLTAGEENABLE, 1);
      if (plc_ton(b.TON2, true, plc_ms(FG(G_DFOCUSENABLETIME)))) {
        plc_set_member(b.VOLTAGEENABLE, 0);
        plc_set_member(b.FOCUSSTATE, 15);
      }
      break;
    // DONE comes one scan after the strobe has dropped and stays set until the next start or
    // BINITIALIZE.
    case 15:
      plc_set_member(b.DONE, 1);
      plc_set_member(b.FOCUSSTATE, 0);
      break;
    default:
      break;
  }
}

// ---- PRESTER ----

void FB_PRESTERAUTOFOCUSCONTROL_init__(FB_PRESTERAUTOFOCUSCONTROL* data__, BOOL retain) {
  init_head(data__, retain);
  plc_init_member(data__->ISTATE_REF, 0, retain);
  TON_init__(&data__->TON_REF, retain);
  TON_init__(&data__->TON_COM, retain);
  TON_init__(&data__->TON_MOVE, retain);
  R_TRIG_init__(&data__->RTRIGGE_REF, retain);
}

void FB_PRESTERAUTOFOCUSCONTROL_body__(FB_PRESTERAUTOFOCUSCONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  FB_PRESTERAUTOFOCUSCONTROL& b = *data__;
  // A new home request restarts the reference pulse from any state; no new target is taken until
  // kRefHomed is reached again.
  if (plc_rtrig(b.RTRIGGE_REF, FG(G_BF050HOME))) {
    FSET(G_BF050HOME, false);
    FSET(G_BOFHOMEDONE, false);
    plc_set_member(b.ISTATE_REF, kRefPulseStart);
  }
  switch (b.ISTATE_REF.value) {
    case kRefPulseStart:
      plc_ton_reset(b.TON_REF);
      FSET(G_BOPRESTERHOME, true);
      plc_set_member(b.ISTATE_REF, kRefPulse);
      break;
    case kRefPulse:
      if (plc_ton(b.TON_REF, true, plc_ms(FG(G_DFOCUSHOMETIME)))) {
        FSET(G_BOPRESTERHOME, false);
        // end_of_scan copies this to DFPOSFBLAST, so a first target of 0 after homing counts as
        // already reached.
        plc_set_member(b.DFPOSFB, 0.0);
        plc_set_member(b.ISTATE_REF, kRefDone);
      }
      break;
    case kRefDone:
      FSET(G_BOFHOMEDONE, true);
      // The state rests here as the mark of a homed head. After initialisation it is 0, so targets
      // stay pending until the first homing has ended.
      plc_set_member(b.ISTATE_REF, kRefHomed);
      break;
    default:
      break;
  }
  select_target(data__, b.ISTATE_REF.value == kRefHomed);
  // An early end also skips the DA test and end_of_scan, so DFPOSFBLAST still holds the position
  // of the last complete scan.
  if (!run_move(data__, MoveTimers{b.TON_COM, b.TON_MOVE})) return;
  run_da_test(data__);
  end_of_scan(data__);
}

// ---- BS06K ----

void FB_FAXISBS06K_init__(FB_FAXISBS06K* data__, BOOL retain) {
  init_head(data__, retain);
  TON_init__(&data__->TON_VOLTAGEENABLE, retain);
  TON_init__(&data__->TON1, retain);
  R_TRIG_init__(&data__->R_TRIGGER, retain);
}

void FB_FAXISBS06K_body__(FB_FAXISBS06K* data__) {
  if (!plc_block_runs(data__)) return;
  FB_FAXISBS06K& b = *data__;
  if (plc_rtrig(b.R_TRIGGER, FG(G_BF050HOME))) {
    FSET(G_BF050HOME, false);
    FSET(G_BOFHOMEDONE, false);
    // Homing takes over NSTATE, so it abandons a move in progress, and select_target takes nothing
    // until the state is back at idle.
    plc_set_member(b.NSTATE, kHomeStart);
  }
  // Unlike PRESTER, this head takes targets without having been homed. The call stands before the
  // switch so that a new target is converted in the same scan.
  select_target(data__, true);
  run_da_test(data__);
  switch (b.NSTATE.value) {
    case kHomeStart:
      plc_ton_reset(b.TON1);
      FSET(G_BOPRESTERHOME, true);
      plc_set_member(b.NSTATE, kHomePulse);
      break;
    case kHomePulse:
      if (plc_ton(b.TON1, true, plc_ms(FG(G_DFOCUSHOMETIME)))) {
        FSET(G_BOPRESTERHOME, false);
        plc_set_member(b.NSTATE, kHomeEnd);
      }
      break;
    case kHomeEnd:
      plc_set_member(b.DFPOSFB, 0.0);
      FSET(G_BOFHOMEDONE, true);
      plc_set_member(b.NSTATE, kNewTarget);
      // end_of_scan stores 0 as the last position in this scan, so the next one finds the target
      // unchanged, sets G_BFOCUSDONE and strobes the count for position 0 by the short path.
      break;
    default:
      if (!run_move(data__, MoveTimers{b.TON_VOLTAGEENABLE, b.TON1})) return;
      break;
  }
  end_of_scan(data__);
}
