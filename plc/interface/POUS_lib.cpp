/*
 * Implements the blocks as per-scan state machines: a body passes enter, reads its inputs and the
 * members left by earlier scans, steps its nested timers or edge detectors and writes its results
 * with plc_set_member. No block state is kept outside the instance, so each instance runs on its
 * own once its init function has filled it. Several bodies read a member back after writing it,
 * because a write to a held member is skipped and the held value must then drive the rest of the
 * calculation.
 */
#include "plc/interface/POUS_lib.h"

#include <cmath>

#include "plc/interface/iec_block.h"
#include "plc/interface/iec_std_functions.h"
#include "plc/interface/iec_time.h"

namespace {

constexpr IEC_TIME kZeroTime{0, 0};

// Runs a nested timer with IN (and PT) written first, as the owner's code does.
template <class Timer, void (*Body)(Timer*)>
void run_timer(Timer& t, bool in) {
  // The timer evaluates IN inside Body, so the input has to be in place before the call. This form
  // leaves PT as it was and serves to reset a timer with IN FALSE.
  plc_set_member(t.IN, in);
  Body(&t);
}
template <class Timer, void (*Body)(Timer*)>
void run_timer(Timer& t, bool in, const IEC_TIME& pt) {
  plc_set_member(t.IN, in);
  plc_set_member(t.PT, pt);
  Body(&t);
}
void run_ton(TON& t, bool in) { run_timer<TON, TON_body__>(t, in); }
void run_ton(TON& t, bool in, const IEC_TIME& pt) { run_timer<TON, TON_body__>(t, in, pt); }

// The common head of the bodies: false when EN is FALSE (ENO cleared, nothing else done).
template <class B>
bool enter(B* b) {
  // While EN is FALSE the other outputs and the state members stay at their last values.
  if (!b->EN.value) {
    plc_set_member(b->ENO, 0);
    return false;
  }
  plc_set_member(b->ENO, 1);
  return true;
}

template <class B>
void init_en(B* b, BOOL retain) {
  // EN starts TRUE, so a block whose owner never writes EN still runs.
  plc_init_member(b->EN, 1, retain);
  plc_init_member(b->ENO, 1, retain);
}

// LREAL_TO_TIME takes seconds, hence the detour through FUN_MSTOS: 1500 becomes 1.5 and then a
// TIME of one and a half seconds.
TIME ms_to_time(DINT ms) { return LREAL_TO_TIME(1, nullptr, FUN_MSTOS(1, nullptr, ms)); }

}  // namespace

LREAL FUN_MSTOS(BOOL EN, BOOL* ENO, DINT MSTIME) {
  if (ENO) *ENO = EN ? 1 : 0;
  // Dividing by 1000.0 in floating point keeps the fraction: 250 gives 0.25, where an integer
  // division would give 0.
  return EN ? DINT_TO_LREAL(1, nullptr, MSTIME) / 1000.0 : 0.0;
}

BOOL FUN_SINGALLOGIC(BOOL EN, BOOL* ENO, BOOL BACTUAL, BOOL BEXTERNALSIGNAL) {
  if (ENO) *ENO = EN ? 1 : 0;
  // Both sides are reduced to true or false first, so two different non-zero values still count as
  // equal.
  return EN && (BACTUAL != 0) == (BEXTERNALSIGNAL != 0);
}

// --- FBN_LIGHTFLASH ---

namespace {
enum : INT { kLampIdle = 0, kLampOn = 5, kLampOff = 10, kLampSteady = 20 };
}

void FBN_LIGHTFLASH_init__(FBN_LIGHTFLASH* data__, BOOL retain) {
  init_en(data__, retain);
  plc_init_member(data__->BLIGHT, 0, retain);
  plc_init_member(data__->BLIGHTFLASHENABLE, 0, retain);
  plc_init_member(data__->FLIGHTONTIME, 0, retain);
  plc_init_member(data__->FLIGHTOFFTIME, 0, retain);
  plc_init_member(data__->BLIGHTOUT, 0, retain);
  plc_init_member(data__->NLIGHTSTATE, kLampIdle, retain);
  TON_init__(&data__->TONLIGHTON, retain);
  TON_init__(&data__->TONLIGHTOFF, retain);
}

void FBN_LIGHTFLASH_body__(FBN_LIGHTFLASH* data__) {
  FBN_LIGHTFLASH* d = data__;
  if (!enter(d)) return;
  // Dropping the request works from any state and takes effect in the same scan. The timers are
  // not called on this path.
  if (!d->BLIGHT.value) {
    plc_set_member(d->BLIGHTOUT, 0);
    plc_set_member(d->NLIGHTSTATE, kLampIdle);
    return;
  }
  switch (d->NLIGHTSTATE.value) {
    case kLampIdle:
      // This scan only picks the branch; BLIGHTOUT goes on in the next one. Later changes of
      // BLIGHTFLASHENABLE have no effect until BLIGHT has been FALSE for a scan.
      plc_set_member(d->NLIGHTSTATE, d->BLIGHTFLASHENABLE.value ? kLampOn : kLampSteady);
      // Both timers are reset here because an earlier request may have ended in the middle of a
      // phase, leaving one of them partly run.
      run_ton(d->TONLIGHTON, false);
      run_ton(d->TONLIGHTOFF, false);
      break;
    case kLampOn:
      plc_set_member(d->BLIGHTOUT, 1);
      run_ton(d->TONLIGHTON, true, ms_to_time(d->FLIGHTONTIME.value));
      if (d->TONLIGHTON.Q.value) {
        // Resetting the timer as its phase ends lets the next on phase count from zero. The lamp
        // itself goes dark one scan later, in kLampOff.
        run_ton(d->TONLIGHTON, false);
        plc_set_member(d->NLIGHTSTATE, kLampOff);
      }
      break;
    case kLampOff:
      plc_set_member(d->BLIGHTOUT, 0);
      run_ton(d->TONLIGHTOFF, true, ms_to_time(d->FLIGHTOFFTIME.value));
      if (d->TONLIGHTOFF.Q.value) {
        run_ton(d->TONLIGHTOFF, false);
        plc_set_member(d->NLIGHTSTATE, kLampOn);
      }
      break;
    case kLampSteady:
      plc_set_member(d->BLIGHTOUT, 1);
      break;
    default:
      break;
  }
}

// --- FB_10MSFILTER ---

void FB_10MSFILTER_init__(FB_10MSFILTER* data__, BOOL retain) {
  init_en(data__, retain);
  plc_init_member(data__->FILTERTIME, kZeroTime, retain);
  plc_init_member(data__->LIMITLOGIC, 0, retain);
  plc_init_member(data__->TON_IN, 0, retain);
  plc_init_member(data__->TON_OUT, 0, retain);
  TON_init__(&data__->TON_FILTER, retain);
  TOF_init__(&data__->TOF_FILTER, retain);
}

void FB_10MSFILTER_body__(FB_10MSFILTER* data__) {
  FB_10MSFILTER* d = data__;
  if (!enter(d)) return;
  // Only the timer of the selected mode is called; the other keeps its last state. With FILTERTIME
  // at 10 ms, a 4 ms pulse never reaches TON_OUT when LIMITLOGIC is TRUE, and a 4 ms gap is
  // bridged when it is FALSE.
  if (d->LIMITLOGIC.value) {
    run_timer<TON, TON_body__>(d->TON_FILTER, d->TON_IN.value != 0, d->FILTERTIME.value);
    plc_set_member(d->TON_OUT, d->TON_FILTER.Q.value);
  } else {
    run_timer<TOF, TOF_body__>(d->TOF_FILTER, d->TON_IN.value != 0, d->FILTERTIME.value);
    plc_set_member(d->TON_OUT, d->TOF_FILTER.Q.value);
  }
}

// --- FB_TRIGGER_RANDF ---

namespace {
enum : INT { kNoDelay = 0, kRiseDelay = 1, kFallDelay = 2 };
}

void FB_TRIGGER_RANDF_init__(FB_TRIGGER_RANDF* data__, BOOL retain) {
  init_en(data__, retain);
  plc_init_member(data__->TRIGVAR, 0, retain);
  plc_init_member(data__->R_TMIE, 0.0, retain);
  plc_init_member(data__->F_TMIE, 0.0, retain);
  plc_init_member(data__->R_OUT, 0, retain);
  plc_init_member(data__->F_OUT, 0, retain);
  plc_init_member(data__->STATE, kNoDelay, retain);
  TON_init__(&data__->R_TON, retain);
  TON_init__(&data__->F_TON, retain);
  R_TRIG_init__(&data__->R_TRIGGER, retain);
  F_TRIG_init__(&data__->F_TRIGGER, retain);
}

void FB_TRIGGER_RANDF_body__(FB_TRIGGER_RANDF* data__) {
  FB_TRIGGER_RANDF* d = data__;
  if (!enter(d)) return;
  // Both detectors run in every enabled scan, also during a delay, so an edge that arrives
  // meanwhile is not missed.
  plc_set_member(d->R_TRIGGER.CLK, d->TRIGVAR.value);
  R_TRIG_body__(&d->R_TRIGGER);
  plc_set_member(d->F_TRIGGER.CLK, d->TRIGVAR.value);
  F_TRIG_body__(&d->F_TRIGGER);
  // A new edge takes over STATE and drops the opposite delay. With R_TMIE at 0.5, a signal that
  // falls again after 0.2 s never sets R_OUT; the falling delay runs instead.
  if (d->R_TRIGGER.Q.value) {
    run_ton(d->R_TON, false);
    plc_set_member(d->STATE, kRiseDelay);
  }
  if (d->F_TRIGGER.Q.value) {
    // The timer may have been abandoned halfway by an opposite edge, so it is reset before it
    // counts again.
    run_ton(d->F_TON, false);
    plc_set_member(d->STATE, kFallDelay);
  }
  switch (d->STATE.value) {
    case kRiseDelay:
      run_ton(d->R_TON, true, LREAL_TO_TIME(1, nullptr, d->R_TMIE.value));
      if (d->R_TON.Q.value) {
        // The outputs latch: each finished delay sets one and clears the other, and they hold
        // until the opposite delay finishes.
        plc_set_member(d->R_OUT, 1);
        plc_set_member(d->F_OUT, 0);
        run_ton(d->R_TON, false);
        plc_set_member(d->STATE, kNoDelay);
      }
      break;
    case kFallDelay:
      run_ton(d->F_TON, true, LREAL_TO_TIME(1, nullptr, d->F_TMIE.value));
      if (d->F_TON.Q.value) {
        plc_set_member(d->F_OUT, 1);
        plc_set_member(d->R_OUT, 0);
        run_ton(d->F_TON, false);
        plc_set_member(d->STATE, kNoDelay);
      }
      break;
    case kNoDelay:
      plc_set_member(d->STATE, kNoDelay);
      break;
    default:
      break;
  }
}

// --- FB_10DATESAVE ---

namespace {
constexpr int kSamples = 10;
}

void FB_10DATESAVE_init__(FB_10DATESAVE* data__, BOOL retain) {
  init_en(data__, retain);
  plc_init_member(data__->SAVETIME, 0.0, retain);
  plc_init_member(data__->INVALUE, 0.0, retain);
  // The array is cleared element by element, so its keep bit is tested here by hand.
  if (!plc_member_kept(data__->DATA)) {
    for (LREAL& x : data__->DATA.value.table) x = 0.0;
  }
  if (retain) data__->DATA.flags = static_cast<IEC_BYTE>(data__->DATA.flags | PLC_FLAG_RETAIN);
  plc_init_member(data__->SUM, 0.0, retain);
  plc_init_member(data__->AVERAGE, 0.0, retain);
  plc_init_member(data__->VARIANCE, 0.0, retain);
  plc_init_member(data__->MAXLENGTH, kSamples, retain);
  // Starting at -1 makes the first sample land at index 0.
  plc_init_member(data__->HEADIDX, -1, retain);
  plc_init_member(data__->SAVETIME1, 0.0, retain);
}

void FB_10DATESAVE_body__(FB_10DATESAVE* data__) {
  FB_10DATESAVE* d = data__;
  if (!enter(d)) return;
  // The call is counted before the comparison, so SAVETIME 5.0 samples on every fifth call and a
  // value of 1.0 or less on every call.
  plc_set_member(d->SAVETIME1, d->SAVETIME1.value + 1.0);
  if (d->SAVETIME1.value >= d->SAVETIME.value) {
    // The ring is never longer than DATA: a MAXLENGTH outside 1..10 counts as 10, and a head index
    // outside DATA (one held by its keep bit) takes no sample.
    const int length = d->MAXLENGTH.value >= 1 && d->MAXLENGTH.value <= kSamples ? d->MAXLENGTH.value : kSamples;
    // The index wraps at the ring length: with length 10, 9 is followed by 0.
    plc_set_member(d->HEADIDX, (d->HEADIDX.value + 1) % length);
    const int head = d->HEADIDX.value;
    if (head >= 0 && head < kSamples && !plc_member_kept(d->DATA)) d->DATA.value.table[head] = d->INVALUE.value;
    plc_set_member(d->SAVETIME1, 0.0);
  }
  const LREAL* data = d->DATA.value.table;
  LREAL sum = 0.0;
  // The statistics are rebuilt on every enabled call over all ten elements, unfilled ones
  // included. After a single sample of 50 the sum is 50, the average 5 and the variance (45² + 9 ·
  // 5²) / 10 = 225.
  for (int i = 0; i < kSamples; ++i) sum += data[i];
  plc_set_member(d->SUM, sum);
  plc_set_member(d->AVERAGE, d->SUM.value / 10.0);
  const LREAL average = d->AVERAGE.value;
  LREAL squares = 0.0;
  for (int i = 0; i < kSamples; ++i) squares += EXPT__LREAL__LREAL__SINT(1, nullptr, data[i] - average, 2);
  plc_set_member(d->VARIANCE, squares / 10.0);
}

// --- FB_CTRL_PT1 ---

void FB_CTRL_PT1_init__(FB_CTRL_PT1* data__, BOOL retain) {
  init_en(data__, retain);
  plc_init_member(data__->TCTRLCYCLETIME, 0.0, retain);
  plc_init_member(data__->TT1, 0.0, retain);
  plc_init_member(data__->FIN, 0.0, retain);
  plc_init_member(data__->FOUT, 0.0, retain);
  plc_init_member(data__->A, 0.0, retain);
  plc_init_member(data__->B, 0.0, retain);
  plc_init_member(data__->C, 0.0, retain);
  plc_init_member(data__->BFIRST, 0, retain);
  plc_init_member(data__->FINLAST, 0.0, retain);
  plc_init_member(data__->FOUTLAST, 0.0, retain);
}

void FB_CTRL_PT1_body__(FB_CTRL_PT1* data__) {
  FB_CTRL_PT1* d = data__;
  if (!enter(d)) return;
  const LREAL t = d->TCTRLCYCLETIME.value, tt1 = d->TT1.value;
  // With T = 1 and TT1 = 2, A and B are 0.2 and C is 0.6. The three add up to 1, so a constant
  // input is reproduced unchanged.
  plc_set_member(d->A, t / (t + 2.0 * tt1));
  plc_set_member(d->B, d->A.value);
  plc_set_member(d->C, (2.0 * tt1 - t) / (2.0 * tt1 + t));
  if (d->BFIRST.value) {
    const LREAL a = d->A.value, b = d->B.value, c = d->C.value;
    // Without a filter (T + 2 TT1 = 0, as after initialisation, or coefficients that are not
    // finite) the input passes through, so no NaN settles in the filter's memory.
    if (std::isfinite(a) && std::isfinite(b) && std::isfinite(c)) {
      // With those coefficients, an input stepping from a settled 0 to 10 gives 2 on the first
      // call and 0.2 · 10 + 0.2 · 10 + 0.6 · 2 = 5.2 on the next.
      plc_set_member(d->FOUT, a * d->FIN.value + b * d->FINLAST.value + c * d->FOUTLAST.value);
    } else {
      plc_set_member(d->FOUT, d->FIN.value);
    }
  } else {
    // The first call passes the input straight through, so the filter starts at the actual value
    // and does not climb from zero.
    plc_set_member(d->BFIRST, 1);
    plc_set_member(d->FOUT, d->FIN.value);
  }
  // The history is stored last; stored earlier, the current input would also count as the previous
  // one.
  plc_set_member(d->FINLAST, d->FIN.value);
  plc_set_member(d->FOUTLAST, d->FOUT.value);
}
