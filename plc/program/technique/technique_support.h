// What the contour-start techniques share, and the layer sequencers with them: the timer pattern
// "wait T with x ms", the global timers, the gas, focus and laser requests, the start/initialise
// pair, and the speeds derived from a time that may be zero.
//
// A technique moves nothing. It writes the requests of the Z blocks (z_requests.h), the focus
// request (G_BFOCUSDONE := FALSE, target, G_BFOCUSENABLE := TRUE), the laser set-points and gas,
// and waits for the replies without a time limit. Every write into a global goes through the force
// guard; globals are read whether forced or not, so a forced step global moves the step.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "plc/interface/POUS_lib.h"
#include "plc/interface/iec_std_blocks.h"
#include "plc/interface/iec_std_functions.h"
#include "plc/interface/iec_time.h"
#include "plc/program/gas/gas_request.h"
#include "plc/program/global_refs.h"
#include "plc/program/number_word.h"
#include "plc/program/scan_helpers.h"
#include "plc/program/scan_stops.h"
#include "plc/runtime/plc_layer_records.h"

// --- timers ---

// Whose timer: a block's own TON (its members honour the keep bit) or one of the global TON
// instances (their inputs are written only while unforced).
enum class TimerOwner { block, global };

template <class T, class V>
inline void technique_set_input(IecCell<T>& member, const V& v, TimerOwner owner) {
  if (owner == TimerOwner::block) {
    plc_set_member(member, v);
  } else if (plc_load_flags(&member.flags) == 0) {
    member.value = static_cast<T>(v);
  }
}

// A preset of `ms` milliseconds as FUN_MSTOS and LREAL_TO_TIME give it.
inline TIME technique_ms(DINT ms) { return LREAL_TO_TIME(1, nullptr, FUN_MSTOS(1, nullptr, ms)); }
// The sum of two millisecond parameters in DINT, held at the DINT range.
inline DINT technique_ms_sum(DINT a, DINT b) { return plc_dint_sum(a, b); }

// "Wait T with preset pt": IN TRUE and PT every scan; when Q comes the timer runs once more with IN
// FALSE (so its next user starts it afresh) and the wait is over in that scan.
inline bool technique_wait(TON& t, TIME pt, TimerOwner owner) {
  technique_set_input(t.IN, 1, owner);
  technique_set_input(t.PT, pt, owner);
  TON_body__(&t);
  if (!t.Q.value) return false;
  technique_set_input(t.IN, 0, owner);
  TON_body__(&t);
  return true;
}
inline bool technique_wait_ms(TON& t, DINT ms, TimerOwner owner) { return technique_wait(t, technique_ms(ms), owner); }
// A restart: one call with IN FALSE.
inline void technique_timer_reset(TON& t, TimerOwner owner) {
  technique_set_input(t.IN, 0, owner);
  TON_body__(&t);
}

// --- derived speeds ---

// distance / seconds as a speed (absolute value); 0, the Z or focus block's own speed, when the
// time is zero or not finite or the quotient is not finite.
inline LREAL technique_speed(LREAL distance, LREAL seconds) {
  if (seconds == 0.0 || !std::isfinite(seconds)) return 0.0;
  const LREAL v = std::fabs(distance / seconds);
  return std::isfinite(v) ? v : 0.0;
}

// --- layer records ---

constexpr INT TECHNIQUE_LEVELS = static_cast<INT>(PLC_PIERCING_STAGES);
inline bool technique_level_valid(INT level) { return level >= 1 && level <= TECHNIQUE_LEVELS; }
// Piercing level n (1..6) of a layer; the caller has checked n.
inline const ST_MULTIL_PERFORM_CUTTINGH& technique_level(const ST_TECHDATAH& layer, INT level) {
  return layer.MULTIL_PIERCING_CUTTING[level - 1];
}
// The height at which piercing left the nozzle: the cutting height when level 1 changed the height
// during piercing (type 1), else level 1's piercing height.
inline LREAL technique_height_after_piercing(const ST_TECHDATAH& layer) {
  const ST_MULTIL_PERFORM_CUTTINGH& one = technique_level(layer, 1);
  return one.PIERCING_TYPE == 1 ? layer.DIRECUT_CUTTING.FCUTTING_HEIGHT : one.PIERCING_HEIGHT;
}

// --- the layer's technology, checked before a start switches anything on ---

// A gas the valves can give: air (0), oxygen (1) or nitrogen (2) at a pressure that is a number
// above 0 (gas_request.h).
inline bool technique_gas_usable(UINT type, LREAL pressure) { return gas_usable(type, pressure); }
inline bool technique_numbers(std::initializer_list<LREAL> values) {
  for (LREAL v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}
// Whether a start can run the layer: every height, focus position and duty that the layer's enabled
// techniques use is a number, every gas they switch on is usable, and no time or delay is negative.
// The piercing levels checked are those the sequencer runs: from the highest enabled one down to 1.
inline bool technique_layer_usable(const ST_TECHDATAH& layer) {
  const ST_DIRECT_CUTTINGH& c = layer.DIRECUT_CUTTING;
  if (!technique_numbers({c.FCUTTING_HEIGHT, c.NCUTTING_DUTY, c.FCUTTING_FOCUS}) ||
      !technique_gas_usable(c.NCUTTING_GAS, c.FCUTTING_GAS_PRESSURE) || c.NCUTTING_PRECUTDELAY < 0) {
    return false;
  }
  if (c.BNOINDUCTIVEPIERENABLE &&
      (!technique_numbers({c.FPUNCTUREHEIGH, c.FPUNCTUREFOCUS, c.FPUNCTUREDUTY}) || c.FPUNCTURETIME < 0)) {
    return false;
  }
  if (c.BLEADPROCESSENABLE &&
      !technique_numbers({c.FLEAD_HEIGHT, c.NLEADCUTTING_DUTY, c.FLEAD_STABLEDIS, c.FLEADCUTTING_SPEED, c.FLEADZOOM})) {
    return false;
  }
  const ST_HPSLAG& slag = layer.SLAG;
  if (slag.BPIERCINGSLAGENABLE && (!technique_numbers({slag.FSLAGHEIGHT, slag.NSLAGDUTY, slag.NSLAGFOCUS}) ||
                                   !technique_gas_usable(slag.NSLAGGAS, slag.FSLAGGASPRESSUER))) {
    return false;
  }
  INT highest = 0;
  for (INT n = TECHNIQUE_LEVELS; n >= 1 && highest == 0; --n) {
    if (technique_level(layer, n).BPIERENABLE) highest = n;
  }
  if (!technique_level(layer, 1).BPIERENABLE) return true;  // no level piercing
  for (INT n = 1; n <= highest; ++n) {
    const ST_MULTIL_PERFORM_CUTTINGH& l = technique_level(layer, n);
    if (!technique_numbers({l.PIERCING_HEIGHT, l.SIDE_GAS_PRESSURE, l.PIERCING_DUTY, l.PIERCING_DUTYSTART,
                            l.PIERCING_DUTYEND, l.FSTART_ZOOM_POSITION, l.FEND_ZOOM_POSITION}) ||
        !technique_gas_usable(l.PIERCING_GAS, l.PIERCING_GAS_PRESSURE) || l.PIERCING_TIME < 0 ||
        l.PIERCING_RETENTION_TIME < 0 || l.STOPLIGHT_BLOWGASTIME < 0) {
      return false;
    }
  }
  return true;
}

// --- references shared by the technique records ---

// The global instances a technique uses, bound by technique_bind_instance.
template <class B>
using TechniqueInstance = SegmentRef<B>;
#define TECHNIQUE_BIND_INSTANCE(name)                                                                 \
  data__->name = SegmentRef<std::remove_reference_t<decltype(*data__->name.get())>>::of(__GET_GLOBAL_##name())

// The step global of a technique: read whatever its flags, written through the guard.
#define TECHNIQUE_STATE(name) PLC_GLOBAL(name)
#define TECHNIQUE_GOTO(name, s) PLC_WRITE_GLOBAL(name, INT{s})

// The laser, gas, focus and motion-hold globals every technique writes, and the gas delays.
#define TECHNIQUE_OUTPUT_REFS(X)                                                                         \
  X(UINT, G_NPOWER) X(UINT, G_NPWMFREQ) X(LREAL, G_NPWMDUTY) X(BOOL, G_BLASERCUTTINGENABLE)              \
  X(BOOL, G_BGAS_ENABLE) X(UINT, G_UGAS_TYPE) X(LREAL, G_DMASTER_PRESSURE) X(LREAL, G_DAIR_PRESSURE)     \
  X(LREAL, G_DOXYGEN_PRESSURE) X(LREAL, G_DNITOGEN_PRESSURE) X(BOOL, G_BONOZZLECOOLING)                  \
  X(BOOL, G_BCHANGEGASFLAG) X(BOOL, G_BFOCUSENABLE) X(BOOL, G_BFOCUSDONE) X(LREAL, G_DZOOMPOSITION)      \
  X(DINT, G_NOPENGASDELAYTIME) X(DINT, G_NCHANGEGASDELAYTIME) X(ST_TECHDATAH, CURUSELAYEROBJ)
#define TECHNIQUE_REF_MEMBER(T, NAME) PLC_REF(T, NAME)
#define TECHNIQUE_REF_BIND(T, NAME) PLC_BIND_GLOBAL(NAME, retain);

// --- requests (B: a technique record with the references of TECHNIQUE_OUTPUT_REFS) ---

template <class B>
inline const ST_TECHDATAH& technique_layer(const B* data__) {
  return *data__->CURUSELAYEROBJ.value.get();
}

// Focus request: done flag cleared, target, request.
template <class B>
inline void technique_focus(B* data__, LREAL position) {
  PLC_WRITE_GLOBAL(G_DZOOMPOSITION, position);
  PLC_WRITE_GLOBAL(G_BFOCUSDONE, 0);
  PLC_WRITE_GLOBAL(G_BFOCUSENABLE, 1);
}

// Gas type and the four pressure set-points.
template <class B>
inline void technique_gas(B* data__, UINT type, LREAL pressure) {
  PLC_WRITE_GLOBAL(G_UGAS_TYPE, type);
  PLC_WRITE_GLOBAL(G_DMASTER_PRESSURE, pressure);
  PLC_WRITE_GLOBAL(G_DAIR_PRESSURE, pressure);
  PLC_WRITE_GLOBAL(G_DOXYGEN_PRESSURE, pressure);
  PLC_WRITE_GLOBAL(G_DNITOGEN_PRESSURE, pressure);
}

// Power, frequency and duty set-points with the laser request.
template <class B>
inline void technique_laser_on(B* data__, UINT power, UINT frequency, LREAL duty) {
  PLC_WRITE_GLOBAL(G_NPOWER, power);
  PLC_WRITE_GLOBAL(G_NPWMFREQ, frequency);
  PLC_WRITE_GLOBAL(G_NPWMDUTY, duty);
  PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 1);
}

// A gas change before cutting with another gas: while the gas in use differs from `wanted`, the
// change is flagged, the gas switched off, and the change is done once 10 ms have passed.
template <class B>
inline bool technique_gas_off_for_change(B* data__, TON& change_timer, UINT wanted) {
  if (PLC_GLOBAL(G_UGAS_TYPE) == wanted) return true;
  PLC_WRITE_GLOBAL(G_BCHANGEGASFLAG, 1);
  PLC_WRITE_GLOBAL(G_BGAS_ENABLE, 0);
  return technique_wait_ms(change_timer, 10, TimerOwner::global);
}

// The change delay after a gas change: open-gas plus change delay, then the change flag cleared.
// Without a pending change there is nothing to wait for.
template <class B>
inline bool technique_change_delay(B* data__, TON& change_timer, __IEC_DINT_t& sum) {
  if (!PLC_GLOBAL(G_BCHANGEGASFLAG)) return true;
  plc_set_member(sum, technique_ms_sum(PLC_GLOBAL(G_NOPENGASDELAYTIME), PLC_GLOBAL(G_NCHANGEGASDELAYTIME)));
  if (!technique_wait_ms(change_timer, sum.value, TimerOwner::global)) return false;
  PLC_WRITE_GLOBAL(G_BCHANGEGASFLAG, 0);
  return true;
}

// The start/initialise pair of every technique: while BINITIALIZE the edge detector sees FALSE and
// BDONE is cleared; otherwise the rising edge of BSTART.
template <class B>
inline bool technique_initialising(B* data__) {
  if (!data__->BINITIALIZE.value) return false;
  plc_rtrig(data__->R_BSTART, false);
  plc_set_member(data__->BDONE, 0);
  return true;
}
