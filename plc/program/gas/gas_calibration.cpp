// Head pressure statistics and the calibration of the three gas valves: seven test voltages, each
// held, then measured once the head pressure is stable (or after 3 s); one or two more points in the
// largest pressure step; the table sorted by voltage.
#include <cmath>
#include <cstring>

#include "plc/interface/iec_std_functions.h"
#include "plc/program/gas/gas_blocks.h"
#include "plc/program/gas/gas_conversions.h"
#include "plc/program/scan_stops.h"

namespace {

constexpr LREAL SAMPLE_EVERY_SCANS = 100.0;
constexpr TIME MEASURE_AT_MOST = {3, 0};
constexpr TIME STABLE_FOR = {1, 0};
constexpr int TEST_POINTS = 7;
constexpr int TABLE_ENTRIES = 10;
constexpr int REFINE_FIRST = 7, REFINE_SECOND = 8;

enum : INT {
  CAL_IDLE = 0,
  CAL_CLOSE = 10,
  CAL_NEXT = 20,
  CAL_HOLD = 50,
  CAL_MEASURE = 60,
  CAL_STEPS = 100,
  CAL_REFINE = 110,
  CAL_HOLD_R1 = 120,
  CAL_MEASURE_R1 = 130,
  CAL_AFTER_R1 = 140,
  CAL_HOLD_R2 = 150,
  CAL_MEASURE_R2 = 160,
  CAL_SORT = 200,
};

// Which pressure average a measurement accepts as stable: above 0, or 0 and above.
enum class Accept { POSITIVE, NON_NEGATIVE };

// What tells the three calibrations apart: globals, valve, test voltages and limits.
template <class B>
struct Cal;

#define CAL_COMMON(B, PREFIX, EXEC, DONE, TABLE, VALVE, WORD)                                   \
  static IecCell<INT>& state(B* b) { return b->PREFIX##CALSTATE; }                             \
  static TON& hold(B* b) { return b->PREFIX##CALTON1; }                                         \
  static TON& at_most(B* b) { return b->PREFIX##CALTON2; }                                      \
  static TON& stable(B* b) { return b->PREFIX##CALTON3; }                                       \
  static IecCell<__ARRAY_OF_LREAL_6>& steps(B* b) { return b->ST##PREFIX##CALDELT; }            \
  static IecCell<LREAL>& step_max(B* b) { return b->PREFIX##CALDELTMAX; }                       \
  static IecCell<INT>& step_max_index(B* b) { return b->PREFIX##CALDELTMAXI; }                  \
  static bool execute(B* data__) { return PLC_GLOBAL(EXEC); }                                   \
  static void set_execute(B* data__, bool v) { PLC_WRITE_GLOBAL(EXEC, v); }                     \
  static void set_done(B* data__, bool v) { PLC_WRITE_GLOBAL(DONE, v); }                        \
  static bool table_writable(B* data__) {                                                      \
    return plc_ref_writable(data__->TABLE, __GET_GLOBALFLAGS_##TABLE());                       \
  }                                                                                            \
  static __ARRAY_OF_ST_AOPRESSURE_10& table(B* data__) { return *data__->TABLE.value.get(); }  \
  static void valve(B* data__, bool open) { PLC_WRITE_GLOBAL(VALVE, open); }                    \
  static void word(B* data__, DINT w) { PLC_WRITE_GLOBAL(WORD, w); }

template <>
struct Cal<FB_N2CAL> {
  CAL_COMMON(FB_N2CAL, N2, G_BN2CALEXECUTE, G_BN2CALDONE, G_STNIRTOGENCAL, G_BONIRTOGENVALVE, G_UONIRTOGENPRESSUREOUT)
  static constexpr LREAL VOLTAGES[TEST_POINTS] = {0.2, 0.5, 1.0, 2.4, 3.6, 5.0, 10.0};
  static constexpr LREAL ONE_POINT_UP_TO = 2.4;
  static constexpr Accept ACCEPT[3] = {Accept::POSITIVE, Accept::NON_NEGATIVE, Accept::NON_NEGATIVE};
};
template <>
struct Cal<FB_O2CAL> {
  CAL_COMMON(FB_O2CAL, O2, G_BO2CALEXECUTE, G_BO2CALDONE, G_STOXYGENCAL, G_BOOXYGENVALVE, G_UOOXYGENPRESSUREOUT)
  static constexpr LREAL VOLTAGES[TEST_POINTS] = {0.2, 0.4, 0.7, 1.0, 2.1, 5.0, 10.0};
  static constexpr LREAL ONE_POINT_UP_TO = 2.1;
  static constexpr Accept ACCEPT[3] = {Accept::POSITIVE, Accept::NON_NEGATIVE, Accept::POSITIVE};
};
template <>
struct Cal<FB_AIRCAL> {
  CAL_COMMON(FB_AIRCAL, AIR, G_BAIRCALEXECUTE, G_BAIRCALDONE, G_STAIRCAL, G_BOAIRVALVE, G_UOAIRPRESSUREOUT)
  static constexpr LREAL VOLTAGES[TEST_POINTS] = {0.2, 0.5, 1.0, 2.4, 3.6, 5.0, 10.0};
  static constexpr LREAL ONE_POINT_UP_TO = 2.4;
  static constexpr Accept ACCEPT[3] = {Accept::POSITIVE, Accept::POSITIVE, Accept::POSITIVE};
};
#undef CAL_COMMON

template <class B>
void cal_init(B* data__, BOOL retain) {
  using C = Cal<B>;
  plc_block_init_en(data__, retain);
  plc_init_member(C::state(data__), CAL_IDLE, retain);
  plc_init_member(data__->CALNUM, 0, retain);
  plc_init_member(data__->DAOUTPUTVOL, 0.0, retain);
  plc_init_member(data__->DAOUTPUTVOLANA, 0, retain);
  plc_init_member(data__->BDAOUTPUTVOLENABLE, 0, retain);
  TON_init__(&C::hold(data__), retain);
  TON_init__(&C::at_most(data__), retain);
  TON_init__(&C::stable(data__), retain);
  plc_init_member(data__->CUTPREVARIANCESET, 0.005, retain);
  plc_init_member(C::steps(data__), __ARRAY_OF_LREAL_6{}, retain);
  plc_init_member(C::step_max(data__), 0.0, retain);
  plc_init_member(C::step_max_index(data__), 0, retain);
  plc_init_member(data__->DAVOLREPAIR1, 0.0, retain);
  plc_init_member(data__->DAVOLREPAIR2, 0.0, retain);
  plc_init_member(data__->I, 0, retain);
  plc_init_member(data__->J, 0, retain);
  plc_init_member(data__->TEMP, ST_AOPRESSURE{}, retain);
  R_TRIG_init__(&data__->RTRIGGE, retain);
  F_TRIG_init__(&data__->FTRIGGE1, retain);
  PLC_BIND_GLOBAL(G_BPLCRESETBUFFER, retain);
  PLC_BIND_GLOBAL(G_BGASCALSTOP, retain);
  PLC_BIND_GLOBAL(G_NGASCALDELAYTIME, retain);
  PLC_BIND_GLOBAL(G_CUTPREAVERAGE, retain);
  PLC_BIND_GLOBAL(G_CUTPREVARIANCE, retain);
  PLC_BIND_GLOBAL(G_BOMASTERVALVE, retain);
  PLC_BIND_GLOBAL(G_BOAIRVALVE, retain);
  PLC_BIND_GLOBAL(G_BOOXYGENVALVE, retain);
  PLC_BIND_GLOBAL(G_BONIRTOGENVALVE, retain);
  PLC_BIND_GLOBAL(G_UOMASTERPRESSUREOUT, retain);
  PLC_BIND_GLOBAL(G_UOAIRPRESSUREOUT, retain);
  PLC_BIND_GLOBAL(G_UOOXYGENPRESSUREOUT, retain);
  PLC_BIND_GLOBAL(G_UONIRTOGENPRESSUREOUT, retain);
  PLC_BIND_GLOBAL(G_UOSHAREPRESSUREOUT, retain);
  PLC_BIND_GLOBAL(G_BPLCPAUSEBUFFER, retain);
  PLC_BIND_GLOBAL(G_BCONTROLPANELEMERGENCYSTOP, retain);
}

// Applies a test voltage and waits while it is held; true once the hold is over.
template <class B>
bool hold_voltage(B* data__, LREAL volts) {
  using C = Cal<B>;
  plc_set_member(data__->DAOUTPUTVOLANA, gas_volts_word(volts));
  plc_set_member(data__->BDAOUTPUTVOLENABLE, 1);
  if (!plc_ton(C::hold(data__), true, plc_ms(PLC_GLOBAL(G_NGASCALDELAYTIME)))) return false;
  plc_ton_reset(C::hold(data__));
  return true;
}

enum class Measured { WAITING, RECORDED, SENSOR_FAILED };

// Measures the head pressure at `volts` into table entry `entry` once it is stable for 1 s, or
// after 3 s. A head pressure that is then not a number is a failed sensor: nothing is recorded.
template <class B>
Measured measure(B* data__, LREAL volts, int entry, Accept accept) {
  using C = Cal<B>;
  const LREAL average = PLC_GLOBAL(G_CUTPREAVERAGE);
  const bool settled = PLC_GLOBAL(G_CUTPREVARIANCE) < data__->CUTPREVARIANCESET.value &&
                       (accept == Accept::POSITIVE ? average > 0.0 : average >= 0.0);
  const bool timed_out = plc_ton(C::at_most(data__), true, MEASURE_AT_MOST);
  const bool stable = plc_ton(C::stable(data__), settled, STABLE_FOR);
  if (!timed_out && !stable) return Measured::WAITING;
  plc_ton_reset(C::at_most(data__));
  plc_ton_reset(C::stable(data__));
  if (!std::isfinite(average)) return Measured::SENSOR_FAILED;
  if (entry >= 0 && entry < TABLE_ENTRIES && C::table_writable(data__))
    C::table(data__).table[entry] = ST_AOPRESSURE{volts, average, 1};
  return Measured::RECORDED;
}

// The calibration ends without success: the valve released (closed by the output step), the
// command cleared, the block idle.
template <class B>
void end_calibration(B* data__) {
  using C = Cal<B>;
  plc_set_member(data__->BDAOUTPUTVOLENABLE, 0);
  C::set_execute(data__, false);
  plc_set_member(C::state(data__), CAL_IDLE);
}
// A calibration that could not measure (a head pressure that is not a number, or no pressure at any
// test voltage: supply off, sensor stuck) ends without its done flag and with the calibration-check
// alarm 966 (slot 231), written unless that flag is forced.
template <class B>
void calibration_failed(B* data__) {
  end_calibration(data__);
  PLC_STORE_GLOBAL(G_BTRACALIBRATIONCHECK, BOOL{1});
}

// One measuring state: on to `next` once recorded, ended on a failed sensor.
template <class B>
void measure_step(B* data__, LREAL volts, int entry, Accept accept, INT next) {
  switch (measure(data__, volts, entry, accept)) {
    case Measured::RECORDED:
      plc_set_member(Cal<B>::state(data__), next);
      break;
    case Measured::SENSOR_FAILED:
      calibration_failed(data__);
      break;
    case Measured::WAITING:
      break;
  }
}

// The largest positive pressure step between neighbouring test points (the first of equal steps);
// index 0 when no step is positive.
template <class B>
void largest_step(B* data__) {
  using C = Cal<B>;
  const ST_AOPRESSURE* points = C::table(data__).table;
  __ARRAY_OF_LREAL_6 steps{};
  for (int k = 1; k < TEST_POINTS; ++k) {
    steps.table[k - 1] = points[k].PRESSURE - points[k - 1].PRESSURE;
    if (steps.table[k - 1] > C::step_max(data__).value) {
      plc_set_member(C::step_max(data__), steps.table[k - 1]);
      plc_set_member(C::step_max_index(data__), k);
    }
  }
  plc_set_member(C::steps(data__), steps);
}

// Sorted by voltage; unused entries (voltage 0) keep their place.
template <class B>
void sort_table(B* data__) {
  using C = Cal<B>;
  if (!C::table_writable(data__)) return;
  ST_AOPRESSURE* points = C::table(data__).table;
  for (int i = 0; i <= 8; ++i) {
    for (int j = 0; j <= 8 - i; ++j) {
      if (points[j + 1].AO < points[j].AO && points[j].AO != 0.0 && points[j + 1].AO != 0.0) {
        plc_set_member(data__->TEMP, points[j]);
        points[j] = points[j + 1];
        points[j + 1] = data__->TEMP.value;
      }
    }
    plc_set_member(data__->I, i);
  }
}

// `stop`: the abort command or a stop event of the scan, taken by every calibration
// of the scan. A stopped calibration ends at once without its done flag, its valve closed and its
// words at 0 in the same scan; while the stop stands no calibration starts.
template <class B>
void cal_body(B* data__, bool another_runs, bool stop) {
  using C = Cal<B>;
  if (!plc_block_runs(data__)) return;
  IecCell<INT>& state = C::state(data__);

  if (stop) {
    end_calibration(data__);
    PLC_WRITE_GLOBAL(G_BGASCALSTOP, 0);
  }
  // Two calibrations would drive two valves from one master and shared word: a start while another
  // runs is refused.
  if (another_runs && state.value == CAL_IDLE && C::execute(data__)) C::set_execute(data__, false);
  if (plc_rtrig(data__->RTRIGGE, C::execute(data__))) {
    if (C::table_writable(data__)) C::table(data__) = __ARRAY_OF_ST_AOPRESSURE_10{};
    plc_set_member(data__->CALNUM, -1);
    plc_set_member(C::step_max(data__), 0.0);
    plc_set_member(C::step_max_index(data__), 0);
    C::set_done(data__, false);
    plc_set_member(state, CAL_CLOSE);
  }

  const ST_AOPRESSURE* points = C::table(data__).table;
  const int k = C::step_max_index(data__).value;
  const LREAL v_hi = k >= 1 && k < TEST_POINTS ? points[k].AO : 0.0;
  const LREAL v_lo = k >= 1 && k < TEST_POINTS ? points[k - 1].AO : 0.0;
  switch (state.value) {
    case CAL_CLOSE:
      PLC_WRITE_GLOBAL(G_BOMASTERVALVE, 0);
      PLC_WRITE_GLOBAL(G_BOAIRVALVE, 0);
      PLC_WRITE_GLOBAL(G_BOOXYGENVALVE, 0);
      PLC_WRITE_GLOBAL(G_BONIRTOGENVALVE, 0);
      PLC_WRITE_GLOBAL(G_UOSHAREPRESSUREOUT, DINT{0});
      PLC_WRITE_GLOBAL(G_UOMASTERPRESSUREOUT, DINT{0});
      PLC_WRITE_GLOBAL(G_UOAIRPRESSUREOUT, DINT{0});
      PLC_WRITE_GLOBAL(G_UONIRTOGENPRESSUREOUT, DINT{0});
      PLC_WRITE_GLOBAL(G_UOOXYGENPRESSUREOUT, DINT{0});
      plc_set_member(state, CAL_NEXT);
      break;
    case CAL_NEXT:
      plc_ton_reset(C::hold(data__));
      plc_ton_reset(C::at_most(data__));
      plc_ton_reset(C::stable(data__));
      plc_set_member(data__->CALNUM, data__->CALNUM.value + 1);
      if (data__->CALNUM.value >= 0 && data__->CALNUM.value < TEST_POINTS) {
        plc_set_member(data__->DAOUTPUTVOL, C::VOLTAGES[data__->CALNUM.value]);
        plc_set_member(state, CAL_HOLD);
      } else {
        plc_set_member(state, CAL_STEPS);
      }
      break;
    case CAL_HOLD:
      if (hold_voltage(data__, data__->DAOUTPUTVOL.value)) plc_set_member(state, CAL_MEASURE);
      break;
    case CAL_MEASURE:
      measure_step(data__, data__->DAOUTPUTVOL.value, data__->CALNUM.value, C::ACCEPT[0], CAL_NEXT);
      break;
    case CAL_STEPS:
      largest_step(data__);
      plc_set_member(state, CAL_REFINE);
      break;
    case CAL_REFINE:
      // No positive step: the pressure never rose with the voltage, there is no table to keep.
      if (k < 1 || k >= TEST_POINTS) {
        calibration_failed(data__);
      } else if (v_hi <= C::ONE_POINT_UP_TO) {
        plc_set_member(data__->DAVOLREPAIR1, v_lo + (v_hi - v_lo) / 2.0);
        plc_set_member(state, CAL_HOLD_R1);
      } else {
        plc_set_member(data__->DAVOLREPAIR1, v_lo + (v_hi - v_lo) / 3.0);
        plc_set_member(data__->DAVOLREPAIR2, v_lo + 2.0 * (v_hi - v_lo) / 3.0);
        plc_set_member(state, CAL_HOLD_R1);
      }
      break;
    case CAL_HOLD_R1:
      if (hold_voltage(data__, data__->DAVOLREPAIR1.value)) plc_set_member(state, CAL_MEASURE_R1);
      break;
    case CAL_MEASURE_R1:
      measure_step(data__, data__->DAVOLREPAIR1.value, REFINE_FIRST, C::ACCEPT[1], CAL_AFTER_R1);
      break;
    case CAL_AFTER_R1:
      plc_set_member(state, v_hi > C::ONE_POINT_UP_TO ? CAL_HOLD_R2 : CAL_SORT);
      break;
    case CAL_HOLD_R2:
      if (hold_voltage(data__, data__->DAVOLREPAIR2.value)) plc_set_member(state, CAL_MEASURE_R2);
      break;
    case CAL_MEASURE_R2:
      measure_step(data__, data__->DAVOLREPAIR2.value, REFINE_SECOND, C::ACCEPT[2], CAL_SORT);
      break;
    case CAL_SORT:
      sort_table(data__);
      plc_set_member(data__->BDAOUTPUTVOLENABLE, 0);
      C::set_execute(data__, false);
      C::set_done(data__, true);
      plc_set_member(state, CAL_IDLE);
      break;
    default:
      break;
  }

  const DINT word = data__->DAOUTPUTVOLANA.value;
  if (data__->BDAOUTPUTVOLENABLE.value) {
    PLC_WRITE_GLOBAL(G_BOMASTERVALVE, 1);
    PLC_WRITE_GLOBAL(G_UOSHAREPRESSUREOUT, word);
    PLC_WRITE_GLOBAL(G_UOMASTERPRESSUREOUT, word);
    C::valve(data__, true);
    C::word(data__, word);
  }
  if (plc_ftrig(data__->FTRIGGE1, data__->BDAOUTPUTVOLENABLE.value)) {
    PLC_WRITE_GLOBAL(G_BOMASTERVALVE, 0);
    C::valve(data__, false);
    PLC_WRITE_GLOBAL(G_UOSHAREPRESSUREOUT, DINT{0});
    PLC_WRITE_GLOBAL(G_UOMASTERPRESSUREOUT, DINT{0});
    C::word(data__, 0);
  }
}

template <class B>
void cal_bind(B* data__, BOOL retain);
template <>
void cal_bind(FB_N2CAL* data__, BOOL retain) {
  PLC_BIND_GLOBAL(G_BN2CALEXECUTE, retain);
  PLC_BIND_GLOBAL(G_BN2CALDONE, retain);
  PLC_BIND_GLOBAL(G_STNIRTOGENCAL, retain);
}
template <>
void cal_bind(FB_O2CAL* data__, BOOL retain) {
  PLC_BIND_GLOBAL(G_BO2CALEXECUTE, retain);
  PLC_BIND_GLOBAL(G_BO2CALDONE, retain);
  PLC_BIND_GLOBAL(G_STOXYGENCAL, retain);
}
template <>
void cal_bind(FB_AIRCAL* data__, BOOL retain) {
  PLC_BIND_GLOBAL(G_BAIRCALEXECUTE, retain);
  PLC_BIND_GLOBAL(G_BAIRCALDONE, retain);
  PLC_BIND_GLOBAL(G_STAIRCAL, retain);
}

// The abort command, or any stop event of the scan (scan_stops.h: reset, program stop, pause, the
// emergency stop in every mode).
template <class B>
bool stop_requested(const B* data__) {
  return PLC_GLOBAL(G_BGASCALSTOP) || scan_stops_any(scan_stops());
}

}  // namespace

void FB_N2CAL_init__(FB_N2CAL* data__, BOOL retain) {
  cal_init(data__, retain);
  cal_bind(data__, retain);
}
void FB_O2CAL_init__(FB_O2CAL* data__, BOOL retain) {
  cal_init(data__, retain);
  cal_bind(data__, retain);
}
void FB_AIRCAL_init__(FB_AIRCAL* data__, BOOL retain) {
  cal_init(data__, retain);
  cal_bind(data__, retain);
}

// Run alone, a calibration block knows of no other.
void FB_N2CAL_body__(FB_N2CAL* data__) { cal_body(data__, false, stop_requested(data__)); }
void FB_O2CAL_body__(FB_O2CAL* data__) { cal_body(data__, false, stop_requested(data__)); }
void FB_AIRCAL_body__(FB_AIRCAL* data__) { cal_body(data__, false, stop_requested(data__)); }

// --- FB_GASCAL ---

void FB_GASCAL_init__(FB_GASCAL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  FB_10DATESAVE_init__(&data__->CUTGASPRESSURE10DATE, retain);
  FB_AIRCAL_init__(&data__->FBAIRCAL, retain);
  FB_N2CAL_init__(&data__->FBN2CAL, retain);
  FB_O2CAL_init__(&data__->FBO2CAL, retain);
  PLC_BIND_GLOBAL(G_NQUARNCUTGASPRESSUREACT, retain);
  PLC_BIND_GLOBAL(G_STCUTPRE10DATE, retain);
  PLC_BIND_GLOBAL(G_CUTPRESUM, retain);
  PLC_BIND_GLOBAL(G_CUTPREAVERAGE, retain);
  PLC_BIND_GLOBAL(G_CUTPREVARIANCE, retain);
}

void FB_GASCAL_body__(FB_GASCAL* data__) {
  if (!plc_block_runs(data__)) return;
  FB_10DATESAVE& stats = data__->CUTGASPRESSURE10DATE;
  plc_set_member(stats.SAVETIME, SAMPLE_EVERY_SCANS);
  plc_set_member(stats.INVALUE, PLC_GLOBAL(G_NQUARNCUTGASPRESSUREACT));
  FB_10DATESAVE_body__(&stats);
  PLC_WRITE_GLOBAL(G_STCUTPRE10DATE, stats.DATA.value);
  PLC_WRITE_GLOBAL(G_CUTPRESUM, stats.SUM.value);
  PLC_WRITE_GLOBAL(G_CUTPREAVERAGE, stats.AVERAGE.value);
  PLC_WRITE_GLOBAL(G_CUTPREVARIANCE, stats.VARIANCE.value);

  // The abort command stops all three: each block clears it, so it is read once for the scan.
  const bool stop = stop_requested(&data__->FBAIRCAL);
  const auto runs = [](INT state) { return state != CAL_IDLE; };
  cal_body(&data__->FBAIRCAL, runs(data__->FBN2CAL.N2CALSTATE.value) || runs(data__->FBO2CAL.O2CALSTATE.value), stop);
  cal_body(&data__->FBN2CAL, runs(data__->FBAIRCAL.AIRCALSTATE.value) || runs(data__->FBO2CAL.O2CALSTATE.value), stop);
  cal_body(&data__->FBO2CAL, runs(data__->FBAIRCAL.AIRCALSTATE.value) || runs(data__->FBN2CAL.N2CALSTATE.value), stop);
}
