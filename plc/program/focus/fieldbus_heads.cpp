// The fieldbus cutting heads (see fieldbus_heads.h). The models share the move machine, the alarm
// rows and the bottom-window temperature rise; each body says what its model reads and writes.
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "plc/interface/iec_std_functions.h"
#include "plc/program/focus/focus_support.h"
#include "plc/program/number_word.h"

namespace {

// Move states.
constexpr INT kIdle = 0;
constexpr INT kStart = 5;
constexpr INT kWait = 10;
constexpr INT kShiftStart = 20;
constexpr INT kShiftWait = 25;
// BS12KE homing states.
constexpr DINT kHomeIdle = 0;
constexpr DINT kHomeStart = 5;
constexpr DINT kHomeCommand = 10;
constexpr DINT kHomeWait = 15;

constexpr IEC_TIME kHomeTimeout = {60, 0};  // the BS12KE's wait for its homed bit

constexpr UINT kHeartbeat = 58;
constexpr UINT kHomingCommand = 58;
constexpr LINT kWindowUm = 50;
constexpr UDINT kStatusEnabled = 1u << 0;
constexpr UDINT kStatusHomed = 1u << 5;

// The range of a head's set-point word.
struct WordRange {
  LREAL lo, hi;
};
constexpr WordRange kDintWord{static_cast<LREAL>(std::numeric_limits<DINT>::min()),
                              static_cast<LREAL>(std::numeric_limits<DINT>::max())};
constexpr WordRange kUintWord{0.0, static_cast<LREAL>(std::numeric_limits<UINT>::max())};

// A set-point in micrometres as its word's value, rounded. A set-point that is not a number or lies
// beyond the word's range has no value: it is never written (no wrap, and no clamp to a far-off end
// of the lens's travel that the head would then report as reached).
bool word_value(LREAL um, WordRange range, LINT* value) {
  if (!plc_word_fits(um, range.lo, range.hi)) return false;
  *value = static_cast<LINT>(std::round(um));
  return true;
}

// The head's position lies within 50 um of the set-point (both ends excluded).
bool in_window(LINT set_point, LINT actual) {
  return set_point - kWindowUm < actual && actual < set_point + kWindowUm;
}

LREAL seconds(const TIME& t) { return static_cast<LREAL>(t.tv_sec) + static_cast<LREAL>(t.tv_nsec) * 1e-9; }

// Request selection of the models without the focus shift: the own request flag (the dispatcher's
// copy of G_BFOCUSENABLE) first, then the manual move; a new request restarts a running move.
template <class B, class ClearOwn>
void take_request(B* data__, bool own, ClearOwn clear_own) {
  B& b = *data__;
  if (own) {
    plc_set_member(b.DFPOSFB, FG(G_DANALOGPOSITION));
    clear_own();
    FSET(G_BFOCUSENABLE, false);
    plc_set_member(b.NSTATE, kStart);
  } else if (FG(G_BMNUALANALOGENABLE)) {
    plc_set_member(b.DFPOSFB, FG(G_NMNUALANALOGPOSITION));
    FSET(G_BMNUALANALOGENABLE, false);
    plc_set_member(b.NSTATE, kStart);
  }
}

// One scan of the move machine. target_um() is the move's set-point in micrometres, put() writes it
// into the head's word (whose range is `range`) and actual() gives the head's position. The move is
// judged against its own set-point, never against the word, which a homing request may have
// overwritten. A set-point the word cannot take is never written and never reached: the move ends in
// the time-out. A focus-shift update (20/25) reaches the window without answering the request.
template <class B, class Target, class Put, class Actual>
void run_move(B* data__, Target target_um, WordRange range, Put put, Actual actual) {
  B& b = *data__;
  const INT state = b.NSTATE.value;
  LINT set_point = 0;
  switch (state) {
    case kStart:
    case kShiftStart: {
      const LREAL um = target_um();
      if (word_value(um, range, &set_point)) put(um, set_point);
      plc_ton_reset(b.FOCUSTON);
      plc_set_member(b.NSTATE, state == kStart ? kWait : kShiftWait);
      break;
    }
    case kWait:
    case kShiftWait: {
      const bool late = plc_ton(b.FOCUSTON, true, plc_s(5));
      if (word_value(target_um(), range, &set_point) && in_window(set_point, actual())) {
        if (state == kWait) FSET(G_BFOCUSDONE, true);
        FSET(G_FFOCUSDONETIME, seconds(b.FOCUSTON.ET.value));
        plc_set_member(b.NSTATE, kIdle);
      } else if (late) {
        FSET(G_BFOCUSOVERTIMEALARM, true);
        plc_set_member(b.NSTATE, kIdle);
      }
      break;
    }
    default:
      break;
  }
}

// A homing request ends a running move: a move that a requester waits for ends without its answer
// and with the time-out alarm (it did not reach its target); a focus-shift update just ends.
template <class B>
void end_move_for_homing(B* data__) {
  B& b = *data__;
  if (b.NSTATE.value == kStart || b.NSTATE.value == kWait) FSET(G_BFOCUSOVERTIMEALARM, true);
  plc_ton_reset(b.FOCUSTON);
  plc_set_member(b.NSTATE, kIdle);
}

// ---- alarm rows ----

enum class Heartbeat : uint8_t { kAlways, kKeep, kZero };

// One alarm row: a condition held through a 1 s off-delay puts `code` into `slot` while the row is
// switched on: always, while a suppression flag is FALSE, or while an enable flag is TRUE.
// Heartbeat rows run only while the heartbeat word is 58; otherwise the slot keeps its value
// (kKeep) or reads 0 (kZero).
template <class B>
struct Row {
  int16_t slot;
  INT code;
  bool (*condition)(const B*);
  TOF B::*timer;
  IecRef<BOOL> B::*flag;
  bool flag_enables;
  Heartbeat heartbeat;
};

template <class B>
constexpr Row<B> row(int16_t slot, INT code, bool (*condition)(const B*), TOF B::*timer,
                     IecRef<BOOL> B::*suppress = nullptr) {
  return {slot, code, condition, timer, suppress, false, Heartbeat::kAlways};
}

#define WORD_IS(B, W, V) [](const B* d) { return plc_read(d->W) == (V); }
#define WORD_IS_NOT(B, W, V) [](const B* d) { return plc_read(d->W) != (V); }
#define BIT_SET(B, W) [](const B* d) { return plc_read(d->W) != 0; }

template <class B, size_t N>
void run_rows(B* data__, const Row<B> (&rows)[N], bool heartbeat) {
  for (const Row<B>& r : rows) {
    if (!heartbeat && r.heartbeat != Heartbeat::kAlways) {
      if (r.heartbeat == Heartbeat::kZero) plc_set_alarm_slot(data__, r.slot, 0);
      continue;
    }
    TOF& t = data__->*r.timer;
    plc_set_member(t.IN, r.condition(data__));
    plc_set_member(t.PT, plc_s(1));
    TOF_body__(&t);
    bool on = t.Q.value != 0;
    if (on && r.flag) on = (plc_read(data__->*r.flag) != 0) == r.flag_enables;
    plc_set_alarm_slot(data__, r.slot, on ? r.code : INT{0});
  }
}

template <class B, size_t N>
void init_rows(B* data__, const Row<B> (&rows)[N], BOOL retain) {
  for (const Row<B>& r : rows) TOF_init__(&(data__->*r.timer), retain);
}

// ---- bottom-window temperature rise (BS12K, BS04K) ----

// The rise of the bottom protective window's temperature over a reference: taken when it is 0 and
// again 100 ms into the cut after each process start. reference()/set_reference() reach the
// model's reference.
template <class B, class Get, class Set>
void window_rise(B* data__, Get reference, Set set_reference) {
  B& b = *data__;
  const INT now = FG(G_NIBS12KBOTTOMPROTECTIVEWINDOWTEMPER);
  if (reference() == 0) set_reference(now);
  if (plc_rtrig(b.RTRIGPROCESSSTART, FG(G_BOPROCESSSTART))) {
    plc_ton_reset(b.TONRISE);
    plc_set_member(b.NRISESTATE, 1);
  }
  if (b.NRISESTATE.value == 1 && plc_ton(b.TONRISE, FG(G_BLASERCUTTINGENABLE), plc_ms(100))) {
    set_reference(now);
    plc_set_member(b.NRISESTATE, 0);
  }
  FSET(G_DBS12KBOTTOMPROTECTWINDOWTEMPERRISE, static_cast<INT>(now - reference()) * 0.01);
}

template <class B>
void init_common(B* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  R_TRIG_init__(&data__->R_TRIGGER, retain);
  plc_init_member(data__->NSTATE, 0, retain);
  plc_init_member(data__->DFPOSFB, 0.0, retain);
  TON_init__(&data__->FOCUSTON, retain);
  FOCUS_FIELDBUS_REFS(FOCUS_BIND_REF)
}

template <class B>
void init_rise(B* data__, BOOL retain) {
  R_TRIG_init__(&data__->RTRIGPROCESSSTART, retain);
  plc_init_member(data__->NRISESTATE, 0, retain);
  TON_init__(&data__->TONRISE, retain);
}

// The home request's edge of the models without a homing handshake: a running move ends, then one
// write of the home set-point `um`; a home set-point the word cannot take is not written and raises
// the time-out alarm.
template <class B, class Write>
void home_request(B* data__, LREAL um, WordRange range, Write write_home) {
  B& b = *data__;
  if (plc_rtrig(b.R_TRIGGER, FG(G_BF050HOME))) {
    FSET(G_BF050HOME, false);
    end_move_for_homing(data__);
    LINT word = 0;
    if (word_value(um, range, &word)) {
      write_home(word);
    } else {
      FSET(G_BFOCUSOVERTIMEALARM, true);
    }
  }
}

// ---- the BM111E and BM114E, which differ only by their words ----

template <class B>
using IntRef = IecRef<INT> B::*;

template <class B>
struct Bm11xEWords {
  IecRef<BOOL> B::*own;
  IecRef<DINT> B::*actual;
  IntRef<B> window_alarm;
  IntRef<B> motor_error;
};

#define BM11XE_ROWS(B, STATUS) row<B>(202, 936, WORD_IS_NOT(B, STATUS, 1), &B::TOFALARM202)

template <class B, size_t N>
void bm11xe_scan(B* data__, const Bm11xEWords<B>& w, const Row<B> (&rows)[N], void (*clear_own)(B*)) {
  B& b = *data__;
  const LREAL zero = FG(G_NZEROFACTPOSION);
  home_request(data__, zero * 1000.0, kDintWord, [&](LINT word) { FSET(G_NOPOSITIONSETFOCUS, static_cast<DINT>(word)); });
  FSET(G_NOHEART_BEAT, kHeartbeat);
  take_request(data__, plc_read(data__->*w.own) != 0, [&] { clear_own(data__); });
  const LINT actual = plc_read(data__->*w.actual);
  run_move(
      data__, [&] { return (zero - b.DFPOSFB.value) * 1000.0; }, kDintWord,
      [&](LREAL um, LINT word) {
        FSET(MOTO_POSITIONSET, um);
        FSET(G_NOPOSITIONSETFOCUS, static_cast<DINT>(word));
      },
      [&] { return actual; });
  FSET(G_DFAXISANOAGEPOSFB, (zero * 1000.0 - static_cast<LREAL>(actual)) / 1000.0);
  // Slots 168 and 169 follow their words every scan, without off-delay.
  INT window = 0;
  if (plc_read(data__->*w.window_alarm) == 2)
    window = 20014;
  else if (FG(G_NITEMPERATURE_ERRORCODE) == 3)
    window = 20015;
  plc_set_alarm_slot(data__, 168, window);
  plc_set_alarm_slot(data__, 169, plc_read(data__->*w.motor_error) != 0 ? INT{20016} : INT{0});
  run_rows(data__, rows, true);
}

}  // namespace

// ---- BM11X ----

void FB_FAXISBM11XCONTROL_init__(FB_FAXISBM11XCONTROL* data__, BOOL retain) {
  init_common(data__, retain);
  FB_FAXISBM11XCONTROL_REFS(FOCUS_BIND_REF)
}

void FB_FAXISBM11XCONTROL_body__(FB_FAXISBM11XCONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  FB_FAXISBM11XCONTROL& b = *data__;
  const LREAL zero = FG(G_NZEROFACTPOSION);
  home_request(data__, zero * 1000.0, kUintWord, [&](LINT word) { FSET(G_NOMOTO_POSITIONSET, static_cast<UINT>(word)); });
  FSET(G_NOHEART_BEAT, kHeartbeat);
  take_request(data__, FG(G_BFBM11XENABLE), [&] { FSET(G_BFBM11XENABLE, false); });
  run_move(
      data__, [&] { return (zero - b.DFPOSFB.value) * 1000.0; }, kUintWord,
      [&](LREAL um, LINT word) {
        FSET(MOTO_POSITIONSET, um);
        FSET(G_NOMOTO_POSITIONSET, static_cast<UINT>(word));
      },
      [&] { return LINT{FG(G_NIMOTO_POSITIONGET)}; });
  FSET(G_DFAXISANOAGEPOSFB, b.DFPOSFB.value);
  FSET(BM11XTEMPERATURE, static_cast<LREAL>(FG(G_NITEMPERATURE) / 100));
}

// ---- BM111E, BM114E ----

namespace {
using M111 = FB_FAXISBM111ECONTROL;
using M114 = FB_FAXISBM114ECONTROL;
constexpr Row<M111> kBM111ERows[] = {BM11XE_ROWS(M111, G_NIBM111ESTATUSENABLE)};
constexpr Row<M114> kBM114ERows[] = {BM11XE_ROWS(M114, G_NIBM114ESTATUSENABLE)};
}  // namespace

void FB_FAXISBM111ECONTROL_init__(FB_FAXISBM111ECONTROL* data__, BOOL retain) {
  init_common(data__, retain);
  TOF_init__(&data__->TOFALARM202, retain);
  FB_FAXISBM111ECONTROL_REFS(FOCUS_BIND_REF)
}

void FB_FAXISBM111ECONTROL_body__(FB_FAXISBM111ECONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  static constexpr Bm11xEWords<M111> kWords{&M111::G_BFBM111EENABLE, &M111::G_NIBM111EACTUALFOCUS,
                                            &M111::G_NIBM111EBOTTOMPROTECWINDOWTEMPERALARM,
                                            &M111::G_NIBM111EFOCUSMOTORERRORCODE};
  bm11xe_scan(data__, kWords, kBM111ERows, +[](M111* data__) { FSET(G_BFBM111EENABLE, false); });
}

void FB_FAXISBM114ECONTROL_init__(FB_FAXISBM114ECONTROL* data__, BOOL retain) {
  init_common(data__, retain);
  TOF_init__(&data__->TOFALARM202, retain);
  FB_FAXISBM114ECONTROL_REFS(FOCUS_BIND_REF)
}

void FB_FAXISBM114ECONTROL_body__(FB_FAXISBM114ECONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  static constexpr Bm11xEWords<M114> kWords{&M114::G_BFBM114EENABLE, &M114::G_NIBM114EACTUALFOCUS,
                                            &M114::G_NIBM114EBOTTOMPROTECWINDOWTEMPERALARM,
                                            &M114::G_NIBM114EFOCUSMOTORERRORCODE};
  bm11xe_scan(data__, kWords, kBM114ERows, +[](M114* data__) { FSET(G_BFBM114EENABLE, false); });
}

// ---- BM115E ----

namespace {
using M115 = FB_FAXISBM115ECONTROL;
constexpr Row<M115> kBM115ERows[] = {
    row<M115>(202, 936, WORD_IS(M115, G_NIBM115ESTATUSENABLE, 0), &M115::TOFALARM202),
    row<M115>(203, 928, WORD_IS(M115, G_NIBM115ETOPPROTECTIVEWINDOWTEMPERALARM, 0), &M115::TOFALARM203),
    row<M115>(204, 929, WORD_IS(M115, G_NIBM115ECAVITYTEMPERATUREALARM, 0), &M115::TOFALARM204),
    row<M115>(206, 931, WORD_IS(M115, G_NIBM115EBOTTOMPROTECTIVEWINDOWTEMPERALARM, 0),
                   &M115::TOFALARM206),
    row<M115>(210, 935, WORD_IS_NOT(M115, G_NIBM115EFOCUSMOTORERRORCODE, 0), &M115::TOFALARM210),
    row<M115>(213, 939, WORD_IS(M115, G_NIBM115ESTATUSWIFI, 0), &M115::TOFALARM213),
};
}  // namespace

void FB_FAXISBM115ECONTROL_init__(FB_FAXISBM115ECONTROL* data__, BOOL retain) {
  init_common(data__, retain);
  for (TOF* t : {&data__->TOFALARM202, &data__->TOFALARM203, &data__->TOFALARM204, &data__->TOFALARM206,
                 &data__->TOFALARM210, &data__->TOFALARM213})
    TOF_init__(t, retain);
  FB_FAXISBM115ECONTROL_REFS(FOCUS_BIND_REF)
}

void FB_FAXISBM115ECONTROL_body__(FB_FAXISBM115ECONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  FB_FAXISBM115ECONTROL& b = *data__;
  home_request(data__, 0.0, kDintWord, [&](LINT) { FSET(G_NOPOSITIONSETFOCUS, DINT{0}); });
  FSET(G_NOHEART_BEAT, kHeartbeat);
  take_request(data__, FG(G_BFBM115EENABLE), [&] { FSET(G_BFBM115EENABLE, false); });
  const LINT actual = FG(G_NIBM115EACTUALFOCUS);
  run_move(
      data__, [&] { return b.DFPOSFB.value * 1000.0; }, kDintWord,
      [&](LREAL, LINT word) { FSET(G_NOPOSITIONSETFOCUS, static_cast<DINT>(word)); }, [&] { return actual; });
  FSET(G_DFAXISANOAGEPOSFB, static_cast<LREAL>(actual) / 1000.0);
  FSET(G_NQUARNCUTGASPRESSUREACT, static_cast<LREAL>(FG(G_NIBM115ECUTTINGGASPRESSURE)) / 10.0);
  run_rows(data__, kBM115ERows, true);
}

// ---- BS12K, BS04K ----

namespace {
// The BS12K rows; the BS04K has all but the lens row 205.
#define BS12K_ROWS_BEFORE_LENS(B)                                                                           \
  row<B>(202, 936, WORD_IS(B, G_NIBS12KSTATUSENABLE, 0), &B::TOFALARM202,                        \
              &B::G_BCLOSEENABLEALARM_BS12K),                                                               \
      row<B>(203, 928, WORD_IS(B, G_NIBS12KTOPPROTECTIVEWINDOWTEMPERALARM, 0), &B::TOFALARM203,  \
                  &B::G_BCLOSEUPPROTECTWINDOWALARM_BS12K),                                                  \
      row<B>(204, 929, WORD_IS(B, G_NIBS12KCAVITYTEMPERATUREALARM, 0), &B::TOFALARM204,          \
                  &B::G_BCLOSEDCAVITYTEMPERATUREALARM_BS12K)
#define BS12K_ROWS_AFTER_LENS(B)                                                                              \
  row<B>(206, 931, WORD_IS(B, G_NIBS12KBOTTOMPROTECTIVEWINDOWTEMPERALARM, 0), &B::TOFALARM206,     \
              &B::G_BCLOSEDOWNPROTECTWINDOWALARM_BS12K),                                                      \
      row<B>(207, 932, WORD_IS(B, G_NIBS12KCAVITYALARMPRESSURE, 0), &B::TOFALARM207,               \
                  &B::G_BCLOSECAVITYPRESSUREALARM_BS12K),                                                     \
      row<B>(209, 934, WORD_IS(B, G_NIBS12KBOTTOMPROTECTIVEWINDOWINPOSITION, 0), &B::TOFALARM209,  \
                  &B::G_BCLOSEDOWNPROTECTWINDOWINPOSALARM_BS12K),                                             \
      row<B>(210, 935, WORD_IS_NOT(B, G_NIBS12KFOCUSMOTORERRORCODE, 0), &B::TOFALARM210),           \
      row<B>(213, 939, WORD_IS(B, G_NIBS12KSTATUSWIF, 0), &B::TOFALARM213, &B::G_BCLOSEWIFIALARM_BS12K)

using S12K = FB_FAXISBS12K;
using S04K = FB_FAXISBS04K;
constexpr Row<S12K> kBS12KRows[] = {
    BS12K_ROWS_BEFORE_LENS(S12K),
    row<S12K>(205, 930, WORD_IS(S12K, G_NIBS12KFOCUSLENSTEMPERATUERALARM, 0), &S12K::TOFALARM205,
                   &S12K::G_BCLOSEFOCUSLENSALARM_BS12K),
    BS12K_ROWS_AFTER_LENS(S12K),
};
constexpr Row<S04K> kBS04KRows[] = {BS12K_ROWS_BEFORE_LENS(S04K), BS12K_ROWS_AFTER_LENS(S04K)};

}  // namespace

void FB_FAXISBS12K_init__(FB_FAXISBS12K* data__, BOOL retain) {
  init_common(data__, retain);
  init_rise(data__, retain);
  init_rows(data__, kBS12KRows, retain);
  FB_FAXISBS12K_REFS(FOCUS_BIND_REF)
}

void FB_FAXISBS12K_body__(FB_FAXISBS12K* data__) {
  if (!plc_block_runs(data__)) return;
  FB_FAXISBS12K& b = *data__;
  home_request(data__, 0.0, kDintWord, [&](LINT) { FSET(G_NOPOSITIONSETFOCUS, DINT{0}); });
  FSET(G_NOHEART_BEAT, kHeartbeat);
  take_request(data__, FG(G_BFBS12KENABLE), [&] { FSET(G_BFBS12KENABLE, false); });
  const LINT actual = FG(G_NIBS12KACTUALFOCUS);
  run_move(
      data__, [&] { return b.DFPOSFB.value * 1000.0; }, kDintWord,
      [&](LREAL, LINT word) { FSET(G_NOPOSITIONSETFOCUS, static_cast<DINT>(word)); }, [&] { return actual; });
  FSET(G_DFAXISANOAGEPOSFB, static_cast<LREAL>(actual) / 1000.0);
  FSET(G_NQUARNCUTGASPRESSUREACT, static_cast<LREAL>(FG(G_NIBS12KCUTTINGGASPRESSURE)) / 10.0);
  window_rise(
      data__, [&] { return FG(G_NBOTTOMPROTECTIVEWINDOWTEMPER1); },
      [&](INT v) { FSET(G_NBOTTOMPROTECTIVEWINDOWTEMPER1, v); });
  run_rows(data__, kBS12KRows, true);
}

void FB_FAXISBS04K_init__(FB_FAXISBS04K* data__, BOOL retain) {
  init_common(data__, retain);
  init_rise(data__, retain);
  plc_init_member(data__->NBOTTOMPROTECTIVEWINDOWTEMPER1, 0, retain);
  init_rows(data__, kBS04KRows, retain);
  FB_FAXISBS04K_REFS(FOCUS_BIND_REF)
}

void FB_FAXISBS04K_body__(FB_FAXISBS04K* data__) {
  if (!plc_block_runs(data__)) return;
  FB_FAXISBS04K& b = *data__;
  const LREAL zero = FG(G_NZEROFACTPOSION);
  home_request(data__, zero * 1000.0, kDintWord, [&](LINT word) { FSET(G_NOPOSITIONSETFOCUS, static_cast<DINT>(word)); });
  FSET(G_NOHEART_BEAT, kHeartbeat);
  take_request(data__, FG(G_BBS04KENABLE), [&] { FSET(G_BBS04KENABLE, false); });
  const LINT actual = FG(G_NIBS12KACTUALFOCUS);
  run_move(
      data__, [&] { return (zero - b.DFPOSFB.value) * 1000.0; }, kDintWord,
      [&](LREAL um, LINT word) {
        FSET(MOTO_POSITIONSET, um);
        FSET(G_NOPOSITIONSETFOCUS, static_cast<DINT>(word));
      },
      [&] { return actual; });
  FSET(G_DFAXISANOAGEPOSFB, (zero * 1000.0 - static_cast<LREAL>(actual)) / 1000.0);
  window_rise(
      data__, [&] { return b.NBOTTOMPROTECTIVEWINDOWTEMPER1.value; },
      [&](INT v) { plc_set_member(b.NBOTTOMPROTECTIVEWINDOWTEMPER1, v); });
  run_rows(data__, kBS04KRows, true);
}

// ---- BS12KE ----

namespace {
using S12KE = FB_FAXISBS12KE;
constexpr IecRef<BOOL> S12KE::*kLensEnable = &S12KE::G_BBSKEPROTECTLENSTEMPERALARMENABLE;

constexpr Row<S12KE> enabled_row(int16_t slot, INT code, bool (*condition)(const S12KE*), TOF S12KE::*timer) {
  return {slot, code, condition, timer, kLensEnable, true, Heartbeat::kAlways};
}

constexpr Row<S12KE> kBS12KERows[] = {
    {202, 936, [](const S12KE* d) { return d->S12KEFOCUSSTATUS1.value == 0; }, &S12KE::TOFALARM202,
     &S12KE::G_BCLOSEENABLEALARM_BS12K, false, Heartbeat::kKeep},
    enabled_row(203, 928, BIT_SET(S12KE, G_BIBS12KEERR_UP), &S12KE::TOFALARM203),
    row<S12KE>(204, 929, BIT_SET(S12KE, G_BIBS12KEERR_COL), &S12KE::TOFALARM204,
               &S12KE::G_BCLOSEDCAVITYTEMPERATUREALARM_BS12K),
    enabled_row(205, 930, BIT_SET(S12KE, G_BIBS12KEERR_FCS), &S12KE::TOFALARM205),
    enabled_row(206, 931, BIT_SET(S12KE, G_BIBS12KEERR_DOWN), &S12KE::TOFALARM206),
    row<S12KE>(207, 932, BIT_SET(S12KE, G_BIBS12KEERR_CAV), &S12KE::TOFALARM207,
               &S12KE::G_BCLOSECAVITYPRESSUREALARM_BS12K),
    row<S12KE>(208, 933, BIT_SET(S12KE, G_BIBS12KEERR_CUT), &S12KE::TOFALARM208, &S12KE::G_BCLOSEERR_CUTALARM_BS12K),
    row<S12KE>(209, 934, BIT_SET(S12KE, G_BIBS12KELENSE), &S12KE::TOFALARM209,
               &S12KE::G_BCLOSEDOWNPROTECTWINDOWINPOSALARM_BS12K),
    row<S12KE>(210, 935, WORD_IS_NOT(S12KE, G_NIBS12KFOCUSMOTORERRORCODE, 0), &S12KE::TOFALARM210),
    row<S12KE>(213, 939, BIT_SET(S12KE, G_BIBS12KEERR_RS485), &S12KE::TOFALARM213, &S12KE::G_BCLOSEWIFIALARM_BS12K),
    {219, 945, WORD_IS_NOT(S12KE, G_NIBS12KECOERRCODE, 0), &S12KE::TOFALARM219, nullptr, false, Heartbeat::kZero},
    row<S12KE>(223, 949, BIT_SET(S12KE, G_BIBS12KELINK_UP), &S12KE::TOFALARM223,
               &S12KE::G_BCLOSEUPPROTECTWINDOWALARM_BS12K),
    row<S12KE>(224, 950, BIT_SET(S12KE, G_BIBS12KELINK_DOWN), &S12KE::TOFALARM224,
               &S12KE::G_BCLOSEDOWNPROTECTWINDOWALARM_BS12K),
    row<S12KE>(225, 951, BIT_SET(S12KE, G_BIBS12KEBODY), &S12KE::TOFALARM225, &S12KE::G_BCLOSEBODYALARM_BS12K),
    row<S12KE>(294, 1067, BIT_SET(S12KE, G_BIBS12KELINK_FCS), &S12KE::TOFALARM294,
               &S12KE::G_BCLOSEDCAVITYTEMPERATUREALARM_BS12K),
    row<S12KE>(295, 1068, BIT_SET(S12KE, G_BIBS12KELINK_COL), &S12KE::TOFALARM295,
               &S12KE::G_BCLOSEDCAVITYTEMPERATUREALARM_BS12K),
    row<S12KE>(296, 1069, BIT_SET(S12KE, G_BIBS12KELINK_CAV), &S12KE::TOFALARM296,
               &S12KE::G_BCLOSECAVITYPRESSUREALARM_BS12K),
    row<S12KE>(297, 1070, BIT_SET(S12KE, G_BIBS12KELINK_CUT), &S12KE::TOFALARM297, &S12KE::G_BCLOSEERR_CUTALARM_BS12K),
};
static_assert(sizeof(kBS12KERows) / sizeof(kBS12KERows[0]) == 18, "the BS12KE's alarm rows");

// The homing handshake: a running move ends, heartbeat 0 and set-point 0, the homing word 58 for
// 500 ms, then the wait for the head's homed bit, at most kHomeTimeout: a head that never reports
// homed ends the homing with the time-out alarm, not homed.
void bs12ke_homing(S12KE* data__) {
  S12KE& b = *data__;
  if (plc_rtrig(b.R_TRIGGER, FG(G_BF050HOME))) {
    FSET(G_BF050HOME, false);
    FSET(G_BOFHOMEDONE, false);
    end_move_for_homing(data__);
    plc_set_member(b.FHOMESTATE, kHomeStart);
  }
  switch (b.FHOMESTATE.value) {
    case kHomeIdle:
      FSET(G_NOHEART_BEAT, kHeartbeat);
      FSET(G_NOBS12KEHOMING, UINT{0});
      break;
    case kHomeStart:
      FSET(G_NOHEART_BEAT, UINT{0});
      FSET(G_NOPOSITIONSETFOCUS, DINT{0});
      plc_ton_reset(b.TON2);
      plc_set_member(b.FHOMESTATE, kHomeCommand);
      break;
    case kHomeCommand:
      FSET(G_NOBS12KEHOMING, kHomingCommand);
      if (plc_ton(b.TON2, true, plc_ms(500))) {
        plc_ton_reset(b.TON2);
        plc_set_member(b.FHOMESTATE, kHomeWait);
      }
      break;
    case kHomeWait:
      if (FG(G_NIBS12KEFOCUSSTATUS) & kStatusHomed) {
        plc_ton_reset(b.TON2);
        FSET(G_NOBS12KEHOMING, UINT{0});
        FSET(G_BOFHOMEDONE, true);
        plc_set_member(b.FHOMESTATE, kHomeIdle);
      } else if (plc_ton(b.TON2, true, kHomeTimeout)) {
        plc_ton_reset(b.TON2);
        FSET(G_NOBS12KEHOMING, UINT{0});
        FSET(G_BFOCUSOVERTIMEALARM, true);
        plc_set_member(b.FHOMESTATE, kHomeIdle);
      }
      break;
    default:
      break;
  }
}

// Request selection: the focus request, the manual move, then a pending focus-shift update while
// idle; afterwards a drift of the shift beyond the dead band marks the next update.
void bs12ke_select(S12KE* data__) {
  S12KE& b = *data__;
  const LREAL shift = FG(G_FFOCUSSHIFTVALUE);
  if (b.FHOMESTATE.value != kHomeIdle) {
    // While the head homes it takes no set-point: a request waits for the homing's end.
  } else if (FG(G_BFOCUSENABLE)) {
    plc_set_member(b.DFPOSFB, FG(G_DZOOMPOSITION) + shift);
    plc_set_member(b.DFPOSFB2, FG(G_DZOOMPOSITION));
    FSET(G_BFOCUSENABLE, false);
    plc_set_member(b.NSTATE, kStart);
  } else if (FG(G_BMNUALANALOGENABLE)) {
    plc_set_member(b.DFPOSFB, FG(G_NMNUALANALOGPOSITION) + shift);
    plc_set_member(b.DFPOSFB2, FG(G_NMNUALANALOGPOSITION));
    FSET(G_BMNUALANALOGENABLE, false);
    plc_set_member(b.NSTATE, kStart);
  } else if (b.BFOCUSSHIFTFENABLE.value && b.NSTATE.value == kIdle) {
    plc_set_member(b.DFPOSFB, b.DFPOSFB2.value + shift);
    plc_set_member(b.BFOCUSSHIFTFENABLE, 0);
    plc_set_member(b.NSTATE, kShiftStart);
  }
  if (FG(G_FFOCUSSHIFTENABLE) && std::fabs(b.DFPOSFB2.value + shift - b.DFPOSFB.value) > FG(G_FFOCUSSHIFTVALUEHMI))
    plc_set_member(b.BFOCUSSHIFTFENABLE, 1);
}
}  // namespace

void FB_FAXISBS12KE_init__(FB_FAXISBS12KE* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  R_TRIG_init__(&data__->R_TRIGGER, retain);
  plc_init_member(data__->FHOMESTATE, 0, retain);
  plc_init_member(data__->NSTATE, 0, retain);
  plc_init_member(data__->DFPOSFB, 0.0, retain);
  plc_init_member(data__->DFPOSFB2, 0.0, retain);
  TON_init__(&data__->FOCUSTON, retain);
  TON_init__(&data__->TON2, retain);
  plc_init_member(data__->S12KEFOCUSSTATUS1, 0, retain);
  plc_init_member(data__->BFOCUSSHIFTFENABLE, 0, retain);
  init_rows(data__, kBS12KERows, retain);
  FB_BSKEQUARNALARM_init__(&data__->BSKEQUARNALARM, retain);
  FB_FAXISBS12KE_REFS(FOCUS_BIND_REF)
}

void FB_FAXISBS12KE_body__(FB_FAXISBS12KE* data__) {
  if (!plc_block_runs(data__)) return;
  FB_FAXISBS12KE& b = *data__;
  bs12ke_homing(data__);
  bs12ke_select(data__);
  const LINT actual = FG(G_NIBS12KACTUALFOCUS);
  run_move(
      data__, [&] { return b.DFPOSFB.value * 1000.0; }, kDintWord,
      [&](LREAL, LINT word) { FSET(G_NOPOSITIONSETFOCUS, static_cast<DINT>(word)); }, [&] { return actual; });
  FSET(G_DFAXISANOAGEPOSFB, static_cast<LREAL>(actual) / 1000.0);
  FSET(G_NQUARNCUTGASPRESSUREACT, static_cast<LREAL>(FG(G_NIBS12KCUTTINGGASPRESSURE)) / 100.0);
  plc_set_member(b.S12KEFOCUSSTATUS1, (FG(G_NIBS12KEFOCUSSTATUS) & kStatusEnabled) != 0);
  // The heartbeat rows rest only while the homing command is given (heartbeat 0, 500 ms); while the
  // head homes they watch it again.
  const DINT home = b.FHOMESTATE.value;
  run_rows(data__, kBS12KERows, home != kHomeStart && home != kHomeCommand);
  FB_BSKEQUARNALARM_body__(&b.BSKEQUARNALARM);
}
