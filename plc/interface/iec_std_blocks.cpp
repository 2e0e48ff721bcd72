#include "plc/interface/iec_std_blocks.h"

#include "plc/interface/iec_block.h"
#include "plc/interface/iec_time.h"
#include "plc/runtime/plc_clock.h"

namespace {

constexpr IEC_TIME kZeroTime{0, 0};

enum : SINT { kIdle = 0, kTiming = 1, kElapsed = 2 };

void timer_init(IEC_TIMER* t, BOOL retain) {
  plc_init_member(t->EN, 1, retain);
  plc_init_member(t->ENO, 1, retain);
  plc_init_member(t->IN, 0, retain);
  plc_init_member(t->PT, kZeroTime, retain);
  plc_init_member(t->Q, 0, retain);
  plc_init_member(t->ET, kZeroTime, retain);
  plc_init_member(t->STATE, kIdle, retain);
  plc_init_member(t->PREV_IN, 0, retain);
  plc_init_member(t->CURRENT_TIME1, kZeroTime, retain);
  plc_init_member(t->START_TIME, kZeroTime, retain);
}

void edge_init(IEC_EDGE* e, BOOL retain, BOOL m) {
  plc_init_member(e->EN, 1, retain);
  plc_init_member(e->ENO, 1, retain);
  plc_init_member(e->CLK, 0, retain);
  plc_init_member(e->Q, 0, retain);
  plc_init_member(e->M, m, 1);  // the edge memory always carries the retain mark
}

// The steps every timer body starts with: EN, ENO and the clock sample. False when the block is frozen.
bool timer_enter(IEC_TIMER* t) {
  if (!t->EN.value) {
    plc_set_member(t->ENO, 0);
    return false;
  }
  plc_set_member(t->ENO, 1);
  plc_set_member(t->CURRENT_TIME1, __CURRENT_TIME1);
  return true;
}

// In state 1: elapsed once the time since START_TIME reaches PT (PT as it is now); ET then takes PT,
// else the running time. The time since the start is the wrapping difference of the two clock
// samples, so a timer runs on across the wrap of the clock's seconds; it is compared with PT whole in
// 64 bits: a preset near the top of the time range saturates (the timer runs for as long as it says)
// instead of wrapping into the past.
bool timer_elapsed(const IEC_TIMER* t) {
  const IEC_TIME since = __time_sub(t->CURRENT_TIME1.value, t->START_TIME.value);
  return iec_time::nanoseconds(since) >= iec_time::nanoseconds(t->PT.value);
}

void timer_set_running_time(IEC_TIMER* t) {
  plc_set_member(t->ET, __time_sub(t->CURRENT_TIME1.value, t->START_TIME.value));
}

}  // namespace

void TON_init__(TON* data__, BOOL retain) { timer_init(data__, retain); }
void TOF_init__(TOF* data__, BOOL retain) { timer_init(data__, retain); }
void TP_init__(TP* data__, BOOL retain) { timer_init(data__, retain); }
void R_TRIG_init__(R_TRIG* data__, BOOL retain) { edge_init(data__, retain, 0); }
void F_TRIG_init__(F_TRIG* data__, BOOL retain) { edge_init(data__, retain, 1); }
void TON_init__(TON* data__) { timer_init(data__, 0); }
void R_TRIG_init__(R_TRIG* data__) { edge_init(data__, 0, 0); }

void TON_body__(TON* data__) {
  IEC_TIMER* t = data__;
  if (!timer_enter(t)) return;
  if (t->STATE.value == kIdle && !t->PREV_IN.value && t->IN.value) {
    plc_set_member(t->STATE, kTiming);
    plc_set_member(t->Q, 0);
    plc_set_member(t->START_TIME, t->CURRENT_TIME1.value);
  } else if (!t->IN.value) {
    plc_set_member(t->ET, kZeroTime);
    plc_set_member(t->Q, 0);
    plc_set_member(t->STATE, kIdle);
  } else if (t->STATE.value == kTiming) {
    if (timer_elapsed(t)) {
      plc_set_member(t->STATE, kElapsed);
      plc_set_member(t->Q, 1);
      plc_set_member(t->ET, t->PT.value);
    } else {
      timer_set_running_time(t);
    }
  }
  plc_set_member(t->PREV_IN, t->IN.value != 0);
}

void TOF_body__(TOF* data__) {
  IEC_TIMER* t = data__;
  if (!timer_enter(t)) return;
  if (t->STATE.value == kIdle && t->PREV_IN.value && !t->IN.value) {
    plc_set_member(t->STATE, kTiming);
    plc_set_member(t->START_TIME, t->CURRENT_TIME1.value);
  } else if (t->IN.value) {
    plc_set_member(t->ET, kZeroTime);
    plc_set_member(t->STATE, kIdle);
  } else if (t->STATE.value == kTiming) {
    if (timer_elapsed(t)) {
      plc_set_member(t->STATE, kElapsed);
      plc_set_member(t->ET, t->PT.value);
    } else {
      timer_set_running_time(t);
    }
  }
  plc_set_member(t->Q, t->IN.value || t->STATE.value == kTiming);
  plc_set_member(t->PREV_IN, t->IN.value != 0);
}

void TP_body__(TP* data__) {
  IEC_TIMER* t = data__;
  if (!timer_enter(t)) return;
  if (t->STATE.value == kIdle && !t->PREV_IN.value && t->IN.value) {
    plc_set_member(t->STATE, kTiming);
    plc_set_member(t->Q, 1);
    plc_set_member(t->START_TIME, t->CURRENT_TIME1.value);
  } else if (t->STATE.value == kTiming) {
    if (timer_elapsed(t)) {
      plc_set_member(t->STATE, kElapsed);
      plc_set_member(t->Q, 0);
      plc_set_member(t->ET, t->PT.value);
    } else {
      timer_set_running_time(t);
    }
  }
  if (t->STATE.value == kElapsed && !t->IN.value) {
    plc_set_member(t->ET, kZeroTime);
    plc_set_member(t->STATE, kIdle);
  }
  plc_set_member(t->PREV_IN, t->IN.value != 0);
}

namespace {

// Q := edge(CLK, M); M := the level M remembers (CLK for R_TRIG, NOT CLK for F_TRIG).
template <bool kRising>
void edge_body(IEC_EDGE* e) {
  if (!e->EN.value) {
    plc_set_member(e->ENO, 0);
    return;
  }
  plc_set_member(e->ENO, 1);
  const bool level = kRising ? e->CLK.value != 0 : e->CLK.value == 0;
  plc_set_member(e->Q, level && !e->M.value);
  plc_set_member(e->M, level);
}

}  // namespace

void R_TRIG_body__(R_TRIG* data__) { edge_body<true>(data__); }
void F_TRIG_body__(F_TRIG* data__) { edge_body<false>(data__); }
