// Capacitive height calibration and measurement (FB_ZAXISCALCONTROL): the spike filter and PT1 of
// the raw reading, the touch detection from its change, the sensor-touch (type 0) and touch-panel
// (type 1) calibrations into STCALDATALIST, the table look-up that gives G_FZAXISHEIGHT, and the
// sensor checks.
//
// A calibration keeps the kind it started with: a start is taken only while neither runs, and the
// stop request, a program stop, an emergency stop and a reset end whichever runs. A dead reading (0)
// is never a touch and fails the calibration while it settles on the sheet; a table whose base point
// is not plausible is not taken. The sensor-touch kind needs a touch drop G_NCALIBRATEDOWNVALUE
// that is a number above 0 (with none, no touch could be told from the descent), and its progress
// check fails closed.
#include <cmath>
#include <cstring>

#include "plc/program/zaxis/z_sensor_checks.h"

namespace {

constexpr INT kIdle = 0;
constexpr INT kDescend = 1;
constexpr INT kTouched = 2;
constexpr INT kSettle = 3;
constexpr INT kRecord = 4;
constexpr INT kTableFull = 5;
constexpr INT kLiftCheck = 6;
constexpr INT kLift = 7;
constexpr INT kLiftWait = 8;
constexpr INT kFinish = 10;
constexpr INT kPaused = 20;
constexpr INT kStopping = 21;
constexpr INT kCheckFailed = 40;

constexpr int kPoints = 20001;
constexpr int kLastPoint = kPoints - 1;
constexpr UDINT kFillerValue = 8000000;
constexpr INT kTouchByDelta = 0;
constexpr INT kTouchBySums = 1;
constexpr LREAL kTravelLimit = 50.0;
constexpr LREAL kTorqueLimit = 300.0;
constexpr INT kMinPointsSensor = 101;
constexpr INT kMinPointsPanel = 1001;
constexpr int kM128Calibrate = 28;
constexpr INT kVelNegative = 3;

void fill_cache(ST_CALIBRATEDATA& t) {
  for (int i = 0; i < kPoints; ++i) {
    t.NSENSORVALUE[i] = kFillerValue + static_cast<UDINT>(i);
    t.DACTUALHEIGHT[i] = 100.0 + i * 0.001;
  }
}

LREAL actpos(FB_ZAXISCALCONTROL* data__) { return data__->AXIS_Z.value->NCTOPLC.ACTPOS; }

// The touch drop of the sensor-touch kind: a number above 0.
bool touch_drop_usable(LREAL drop) { return std::isfinite(drop) && drop > 0.0; }

// The program stop of this scan. The block's record lies in front of the places the HMI writes in the
// container and keeps its size, so it reads the one-scan command without a reference of its own.
bool program_stop() {
  BOOL v;
  std::memcpy(&v, __GET_GLOBAL_G_BPLCSTOPBUFFER(), sizeof v);
  return v != 0;
}

// A calibration that runs ends through the stop (state 21); one that is idle or taking its table
// stays as it is.
void end_running(__IEC_INT_t& state) {
  if (state.value != kIdle && state.value != kFinish) plc_set_member(state, kStopping);
}

// The base point (the reading on the sheet) of a recorded table is plausible when it is not 0 and,
// for the sensor-touch kind, lies below the first recorded point by at least the touch drop: a base
// taken in the air (a reading that dropped out and came back) is not.
bool base_plausible(const ST_CALIBRATEDATA& cache, bool panel, LREAL touch_drop) {
  const UDINT base = cache.NSENSORVALUE[0];
  if (base == 0) return false;
  return panel || static_cast<LREAL>(base) + touch_drop < static_cast<LREAL>(cache.NSENSORVALUE[1]);
}

// Success of a calibration: the cache becomes the table (unless the table is forced).
void take_table(FB_ZAXISCALCONTROL* data__) {
  FB_ZAXISCALCONTROL& b = *data__;
  const ST_CALIBRATEDATA& cache = b.STDATALIST_CACHE.value;
  if (PLC_MAY_WRITE(STCALDATALIST)) std::memcpy(b.STCALDATALIST.value.get(), &cache, sizeof(ST_CALIBRATEDATA));
  INT last = 0;
  for (int i = kLastPoint; i >= 0; --i) {
    if (cache.NSENSORVALUE[i] < kFillerValue) {
      last = static_cast<INT>(i);
      break;
    }
  }
  ZSET(G_NCALPOINTNUM, last);
  ZSET(G_NZENDSENSOR, b.NSENSORVALUE.value);
  ZSET(G_BISCAL, true);
  plc_set_member(b.CALOFZTOSAVE.ENABLE, 1);
  SSA_body__(&b.CALOFZTOSAVE);
  ZSET(G_BRESETCURHEIGH, false);
  ZSET(G_BZCALIBRATEDONE, true);
  ZSET(G_BZCALIBRATEDONEM, true);
}

void moves_off(FB_ZAXISCALCONTROL* data__) {
  ZIN(G_ZMOVEVEL, EXECUTE, 0);
  ZIN(G_ZMOVEABS, EXECUTE, 0);
  ZIN(G_ZMOVEREL, EXECUTE, 0);
}

void speeds_off(FB_ZAXISCALCONTROL* data__) {
  ZIN(G_ZMOVEVEL, VELOCITY, 0.0);
  ZIN(G_ZMOVEABS, VELOCITY, 0.0);
  ZIN(G_ZMOVEREL, VELOCITY, 0.0);
}

// The descent of both calibrations.
void descend(FB_ZAXISCALCONTROL* data__) {
  ZIN(G_ZMOVEVEL, EXECUTE, 1);
  ZIN(G_ZMOVEVEL, VELOCITY, ZG(G_DCALIBRATEVEL));
  ZIN(G_ZMOVEVEL, DIRECTION, kVelNegative);
  ZIN(G_ZMOVEVEL, BUFFERMODE, 0);
}

// One scan of a calibration; `panel` selects the touch-panel kind (state NTOUCHCALIBRATESTATE).
void calibrate(FB_ZAXISCALCONTROL* data__, bool panel) {
  FB_ZAXISCALCONTROL& b = *data__;
  __IEC_INT_t& state = panel ? b.NTOUCHCALIBRATESTATE : b.NCALIBRATESTATE;
  ST_CALIBRATEDATA& cache = b.STDATALIST_CACHE.value;
  const LREAL filt = b.LRSENSORFILTERVALUE.value;
  const UDINT filt_value = zaxis_sensor_value(filt);
  const bool pause = ZG(G_BPLCPAUSEBUFFER) != 0;
  auto go = [&](INT s) { plc_set_member(state, s); };
  auto fail = [&]() {
    ZSET(G_NCALSTATUS, INT{0});
    go(kIdle);
  };

  switch (state.value) {
    case kIdle:
      if (!panel) plc_ton_reset(b.TONCAPCHECK);
      break;
    case kDescend: {
      if (panel) ZSET(G_NCALSTATUS, INT{1});
      descend(data__);
      if (panel) {
        if (ZG(G_BITOUCHPANEL) == 1) go(kTouched);
      } else {
        plc_set_member(b.NSENSORDELT, filt - b.LRLASTSENSORVALUE.value);
        if (-b.NSENSORDELT.value > ZG(G_NCALIBRATEDOWNVALUE)) plc_set_member(b.BTOUCBDETECEDBYDELTFLAG, 1);
        if (b.FBRINGBUFERCAPDEV20MS.BTOUCHED.value) plc_set_member(b.BTOUCHDETECEDBYCAPDEV20MSFLAG, 1);
        const bool by_delta = b.BTOUCBDETECEDBYDELTFLAG.value != 0;
        const bool by_sums = b.BTOUCHDETECEDBYCAPDEV20MSFLAG.value != 0;
        const INT method = ZG(G_NCALTOUCHCHECKMETHOD);
        const bool count_delta = by_delta && method != kTouchBySums;
        const bool count_sums = by_sums && method != kTouchByDelta;
        if (count_delta) plc_set_member(b.NTOUCHDETECEDBYDELT, b.NTOUCHDETECEDBYDELT.value + 1);
        if (count_sums) plc_set_member(b.NTOUCHDETECEDBYCAPDEV20MS, b.NTOUCHDETECEDBYCAPDEV20MS.value + 1);
        if (count_delta || count_sums) {
          if (ZG(G_NIZSENSORVALUE) == 0) {
            // A reading that dropped out is no touch: the descent is stopped and the calibration fails.
            ZSET(G_BTRACALIBRATIONCHECK, true);
            go(kCheckFailed);
          } else {
            go(kTouched);
          }
        }
      }
      if (pause) {
        plc_set_member(b.NCALIBRATEPAUSESTATE, kDescend);
        go(kPaused);
      }
      if (ZOUT(G_ZMOVEVEL, COMMANDABORTED) || ZOUT(G_ZMOVEVEL, ERROR)) {
        ZIN(G_ZMOVEVEL, EXECUTE, 0);
        fail();
      }
      if (panel) break;
      // Progress: the filtered reading falls by a quarter of the touch drop in every 4 s.
      if (plc_ton(b.TONCAPCHECK, true, plc_s(4))) {
        plc_ton_reset(b.TONCAPCHECK);
        if (!(b.LASTPERIODCAPVALUE.value - filt >= 0.25 * ZG(G_NCALIBRATEDOWNVALUE))) {
          plc_set_member(b.NCALIBRATEPAUSESTATE, kDescend);
          go(kPaused);
          ZSET(G_BTRACALIBRATIONCHECK, true);
        }
        plc_set_member(b.LASTPERIODCAPVALUE, filt);
      }
      if (b.FZAXISCALSTARTPOS.value - actpos(data__) > kTravelLimit) {
        ZSET(G_BTRACALIBRATIONCHECK, true);
        go(kCheckFailed);
      }
      if (plc_ton(b.TONTOROUECHECK, true, plc_ms(500)) && ZG(G_BZCALTORQUEENABLE) &&
          std::fabs(b.AXIS_Z.value->NCTOPLC.ACTTORQUE) > kTorqueLimit && ZG(G_FZVELOCITYFB) < 0.0) {
        ZSET(G_BTRACALTORQUEALARM, true);
        plc_set_member(b.FZAXISCALTOUCHTORQUE, b.AXIS_Z.value->NCTOPLC.ACTTORQUE);
        plc_ton_reset(b.TONTOROUECHECK);
        go(kCheckFailed);
      }
      break;
    }
    case kTouched:
      plc_ton_reset(b.TONCAPCHECK);
      ZIN(G_ZMOVEVEL, EXECUTE, 0);
      ZIN(G_ZMOVEREL, EXECUTE, 0);
      if (ZSTOP_WAIT() == StopWait::kStopped) go(kSettle);
      break;
    case kSettle:
      plc_set_member(b.DPOSFBUP, actpos(data__));
      if (ZG(G_NIZSENSORVALUE) == 0) {
        // The reading dropped out on the sheet: no base point is taken from it.
        plc_ton_reset(b.TON1);
        ZSET(G_BTRACALIBRATIONCHECK, true);
        go(kCheckFailed);
      } else if (plc_ton(b.TON1, true, plc_ms(panel ? 400 : 300))) {
        plc_ton_reset(b.TON1);
        plc_set_member(b.NCOUNT, 0);
        cache.NSENSORVALUE[0] = filt_value;
        cache.DACTUALHEIGHT[0] = 0.0;
        ZSET(G_NSENSORDOWN, filt_value);
        plc_set_member(b.DPOSFBDOWN, actpos(data__));
        ZSET(G_FREADZAXISPOSFBDOWN, true);
        go(kRecord);
      }
      break;
    case kRecord: {
      const LREAL room = (ZG(G_DZPOSSOFTLIMIT) - b.DPOSFBUP.value) - 0.1;
      const LREAL rise = ZG(G_DCALIBRATEHEIGHT);
      // A soft limit (or a position) that is not a number leaves no known room: no rise, the
      // calibration fails.
      if (std::isnan(room)) {
        ZIN(G_ZMOVEREL, EXECUTE, 0);
        fail();
        break;
      }
      ZIN(G_ZMOVEREL, EXECUTE, 1);
      ZIN(G_ZMOVEREL, DISTANCE, rise < room ? rise : room);
      ZIN(G_ZMOVEREL, VELOCITY, ZG(G_DCALIBRATEVEL));
      const LREAL cur = b.DCURRENTPOSFB.value;
      const bool done = ZOUT(G_ZMOVEREL, DONE);
      // The record index is the instance's own member: a value outside the table records nothing.
      if (!done && plc_index_in(b.NCOUNT.value, kLastPoint)) {
        const int n = b.NCOUNT.value;
        const bool rose = b.DLASTPOSFB.value < cur;
        const bool add = panel ? cache.NSENSORVALUE[n] < filt_value && rose && ZG(G_BITOUCHPANEL) == 0
                               : cache.NSENSORVALUE[n] < filt_value && rose && b.DPOSFBDOWN.value < cur &&
                                     ZG(G_NSENSORDOWN) < b.NSENSORVALUE.value;
        if (add) {
          plc_set_member(b.NCOUNT, static_cast<INT>(n + 1));
          cache.NSENSORVALUE[n + 1] = filt_value;
          cache.DACTUALHEIGHT[n + 1] = cur - b.DPOSFBDOWN.value;
          if (panel) plc_set_member(b.NLASTSENSORFILTERVALUE, filt_value);
        }
      }
      if (b.NCOUNT.value >= kLastPoint) go(b.AXIS_Z.value->NCTOPLC.SETVELO == 0.0 ? kLiftCheck : kTableFull);
      if (done) {
        ZIN(G_ZMOVEREL, EXECUTE, 0);
        go(kLiftCheck);
      }
      if (pause) {
        // The calibration starts again at the descent, with an empty table.
        plc_set_member(b.NCOUNT, 0);
        fill_cache(cache);
        plc_set_member(b.NCALIBRATEPAUSESTATE, kDescend);
        go(kPaused);
      }
      if (ZOUT(G_ZMOVEREL, COMMANDABORTED) || ZOUT(G_ZMOVEREL, ERROR)) {
        ZIN(G_ZMOVEREL, EXECUTE, 0);
        fail();
      }
      break;
    }
    case kTableFull:
      ZIN(G_ZMOVEREL, EXECUTE, 0);
      if (ZSTOP_WAIT() == StopWait::kStopped) go(kLiftCheck);
      break;
    case kLiftCheck:
      go(actpos(data__) < ZG(G_FLIFTCOORD) ? kLift : kFinish);
      break;
    case kLift:
      ZIN(G_ZMOVEABS, EXECUTE, 1);
      ZIN(G_ZMOVEABS, VELOCITY, ZG(G_DLIFTVELOCITY));
      ZIN(G_ZMOVEABS, POSITION, ZG(G_FLIFTCOORD));
      go(kLiftWait);
      break;
    case kLiftWait:
      if (ZOUT(G_ZMOVEABS, DONE)) {
        ZIN(G_ZMOVEABS, EXECUTE, 0);
        go(kFinish);
      }
      if (pause) {
        plc_set_member(b.NCALIBRATEPAUSESTATE, kLift);
        go(kPaused);
      }
      if (ZOUT(G_ZMOVEABS, COMMANDABORTED) || ZOUT(G_ZMOVEABS, ERROR)) {
        ZIN(G_ZMOVEABS, EXECUTE, 0);
        fail();
      }
      break;
    case kFinish:
      if (b.NCOUNT.value < (panel ? kMinPointsPanel : kMinPointsSensor)) {
        ZSET(G_BZCALIBRATEDONE, false);
        ZSET(G_BZCALIBRATEDONEM, false);
      } else if (!base_plausible(cache, panel, ZG(G_NCALIBRATEDOWNVALUE))) {
        ZSET(G_BZCALIBRATEDONE, false);
        ZSET(G_BZCALIBRATEDONEM, false);
        ZSET(G_BTRACALIBRATIONCHECK, true);
      } else {
        zaxis_acknowledge(data__, kM128Calibrate);
        take_table(data__);
      }
      fail();
      speeds_off(data__);
      break;
    case kPaused:
    case kStopping:
    case kCheckFailed:
      moves_off(data__);
      ZIN(G_ZMOVESTOP, EXECUTE, 1);
      if (ZOUT(G_ZMOVESTOP, DONE)) {
        if (state.value == kPaused) {
          if (ZG(G_BPLCSTARTBUFFER)) {
            go(b.NCALIBRATEPAUSESTATE.value);
            ZIN(G_ZMOVESTOP, EXECUTE, 0);
          }
        } else {
          ZIN(G_ZMOVESTOP, EXECUTE, 0);
          fail();
        }
      }
      break;
    default:
      break;
  }
  // A stop refused while Z moves is posted again (its error shows as the NC alarm); one that ends
  // without being in force ends the calibration.
  if ((state.value == kTouched || state.value == kTableFull || state.value == kPaused || state.value == kStopping ||
       state.value == kCheckFailed) &&
      ZSTOP_GIVEN_UP()) {
    ZIN(G_ZMOVESTOP, EXECUTE, 0);
    fail();
  }
}

// Bisection over points 0 .. G_NCALPOINTNUM - 1; -1 when the table has no point.
DINT look_up(FB_ZAXISCALCONTROL* data__, UDINT target) {
  FB_ZAXISCALCONTROL& b = *data__;
  INT points = ZG(G_NCALPOINTNUM);
  if (points < 0 || points > 20000) {
    points = 20000;
    ZSET(G_NCALPOINTNUM, points);
  }
  const UDINT* values = b.STCALDATALIST.value->NSENSORVALUE;
  DINT left = 0, right = points - 1, mid = 0;
  while (left <= right) {
    mid = (left + right) / 2;
    if (values[mid] < target) {
      left = mid + 1;
    } else if (values[mid] > target) {
      right = mid - 1;
    } else {
      break;
    }
  }
  if (ZG(G_NZENDSENSOR) <= target) mid = points - 1;
  plc_set_member(b.NLEFT, left);
  plc_set_member(b.NRIGHT, right);
  if (points < 1) return -1;
  if (mid < 0) mid = 0;
  if (mid > points - 1) mid = points - 1;
  plc_set_member(b.NMID, mid);
  return mid;
}

}  // namespace

void FB_ZAXISCALCONTROL_init__(FB_ZAXISCALCONTROL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->BCALSTART, 0, retain);
  plc_init_member(data__->NSENSORDELTNUM, 100, retain);
  TON_init__(&data__->TON1, retain);
  TON_init__(&data__->TON2, retain);
  TON_init__(&data__->TON3, retain);
  TON_init__(&data__->TON4, retain);
  TON_init__(&data__->TONCAPCHECK, retain);
  TON_init__(&data__->TONTOROUECHECK, retain);
  R_TRIG_init__(&data__->RTRIGGE_ON, retain);
  R_TRIG_init__(&data__->RTRIGGE_OFF, retain);
  F_TRIG_init__(&data__->F_TRIGISCAL, retain);
  FB_CTRL_PT1_init__(&data__->FBCTRLPT1, retain);
  FB_RINGBUFFER_init__(&data__->FBRINGBUFERCAP, retain);
  FB_RINGBUFFERCHECKTOUCH_init__(&data__->FBRINGBUFERCAPDEV20MS, retain);
  SSA_init__(&data__->CALOFZTOSAVE, retain);
  FB_ZAXISCALCONTROL_REFS(ZAXIS_BIND_REF)
  FB_ZAXISCALCONTROL_INSTANCES(ZAXIS_BIND_INSTANCE)
  zaxis_bind_ncaddr(data__);
}

void FB_ZAXISCALCONTROL_body__(FB_ZAXISCALCONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  FB_ZAXISCALCONTROL& b = *data__;
  const UDINT raw = ZG(G_NIZSENSORVALUE), end = ZG(G_NZENDSENSOR);

  // 1. A jump of more than 30,000 to above the end value is held for up to 100 ms.
  plc_set_member(b.NFIRSTSENSORVALUE, raw);
  if (b.NSENSORSTATE.value == 0) {
    if (ZG(TEST_NSENSORDELT) < 30001 || raw <= end) {
      plc_set_member(b.NSENSORVALUE, raw);
    } else {
      plc_ton_reset(b.TON4);
      plc_set_member(b.NSENSORSTATE, 20);
    }
  } else if (b.NSENSORSTATE.value == 20) {
    if (plc_ton(b.TON4, true, plc_ms(100)) || raw < end) {
      plc_ton_reset(b.TON4);
      plc_set_member(b.NSENSORVALUE, raw);
      plc_set_member(b.NSENSORSTATE, 0);
    }
  }

  // 2.-4. Smoothing, the one-scan change, the block sums.
  plc_set_member(b.FBCTRLPT1.TCTRLCYCLETIME, 1.0);
  plc_set_member(b.FBCTRLPT1.TT1, 2.0);
  plc_set_member(b.FBCTRLPT1.FIN, static_cast<LREAL>(b.NSENSORVALUE.value));
  FB_CTRL_PT1_body__(&b.FBCTRLPT1);
  plc_set_member(b.LRSENSORFILTERVALUE, b.FBCTRLPT1.FOUT.value);
  const LREAL filt = b.LRSENSORFILTERVALUE.value;
  plc_set_member(b.FBRINGBUFERCAP.INVALUE, filt);
  FB_RINGBUFFER_body__(&b.FBRINGBUFERCAP);
  plc_set_member(b.FBRINGBUFERCAPDEV20MS.INVALUE, b.FBRINGBUFERCAP.DERIV.value);
  FB_RINGBUFFERCHECKTOUCH_body__(&b.FBRINGBUFERCAPDEV20MS);

  // 5. Start, taken only while neither calibration runs (a start edge during one changes nothing); a
  // kind other than 0 or 1 starts nothing and raises the calibration alarm.
  const INT type = ZG(G_BNCALCONTROLTYPE);
  const bool start = plc_rtrig(b.RTRIGGE_ON, ZG(G_BZCALIBRATEENABLEM) || ZG(G_BZCALIBRATEENABLE) || b.BCALSTART.value);
  const bool running = b.NCALIBRATESTATE.value != kIdle || b.NTOUCHCALIBRATESTATE.value != kIdle;
  if (start && running) {
    ZSET(G_BZCALIBRATEENABLE, false);
    ZSET(G_BZCALIBRATEENABLEM, false);
  } else if (start) {
    ZSET(G_NCALSTATUS, INT{1});
    if (type == 1) {
      plc_set_member(b.NTOUCHCALIBRATESTATE, kDescend);
    } else if (type == 0 && filt > 0.0 && touch_drop_usable(ZG(G_NCALIBRATEDOWNVALUE))) {
      plc_set_member(b.NCALIBRATESTATE, kDescend);
      plc_set_member(b.FZAXISCALSTARTPOS, actpos(data__));
      plc_set_member(b.LASTPERIODCAPVALUE, filt);
      plc_ton_reset(b.TONCAPCHECK);
    } else {
      plc_set_member(b.NCALIBRATESTATE, kIdle);
      ZSET(G_BTRACALIBRATIONCHECK, true);
      ZSET(G_NCALSTATUS, INT{0});
    }
    // A speed that is not a positive number would never finish the calibration.
    const LREAL vel = ZG(G_DCALIBRATEVEL);
    if (!(vel > 0.0) || !std::isfinite(vel)) ZSET(G_DCALIBRATEVEL, 2.0);
    ZSET(G_BZCALIBRATEENABLE, false);
    ZSET(G_BZCALIBRATEENABLEM, false);
    ZSET(G_BZCALIBRATEDONE, false);
    ZSET(G_BZCALIBRATEDONEM, false);
    plc_set_member(b.NCOUNT, 0);
    fill_cache(b.STDATALIST_CACHE.value);
    plc_set_member(b.BTOUCBDETECEDBYDELTFLAG, 0);
    plc_set_member(b.BTOUCHDETECEDBYCAPDEV20MSFLAG, 0);
    plc_ton_reset(b.TONTOROUECHECK);
  }

  // 6. Stop: the stop request, a program stop and an emergency stop end whichever calibration runs
  // (a paused one too: it resumes at no later start), whatever the kind is now.
  const bool stop_request = plc_rtrig(b.RTRIGGE_OFF, ZG(G_BCALSTOP) != 0);
  if (stop_request) ZSET(G_BCALSTOP, false);
  if (stop_request || program_stop() || plc_emergency_stop()) {
    end_running(b.NCALIBRATESTATE);
    end_running(b.NTOUCHCALIBRATESTATE);
  }

  // 7.-9. The two calibrations.
  plc_set_member(b.DCURRENTPOSFB, actpos(data__));
  calibrate(data__, false);
  calibrate(data__, true);

  // 10. Reset.
  if (ZG(G_BPLCRESETBUFFER)) {
    plc_set_member(b.NCALIBRATESTATE, kIdle);
    plc_set_member(b.NTOUCHCALIBRATESTATE, kIdle);
    ZSET(G_NCALSTATUS, INT{0});
    zaxis_acknowledge(data__, kM128Calibrate);
    plc_ton_reset(b.TON1);
    ZIN(G_ZMOVEVEL, EXECUTE, 0);
    ZIN(G_ZMOVEREL, EXECUTE, 0);
    ZIN(G_ZMOVESTOP, EXECUTE, 0);
    speeds_off(data__);
  }

  // 11.
  plc_set_member(b.LRLASTSENSORVALUE, filt);
  plc_set_member(b.DLASTPOSFB, actpos(data__));

  // 12.-13. Look-up and height; a table without a point gives 0.0.
  const UDINT target = zaxis_sensor_value(filt);
  plc_set_member(b.NSENSORVALUEPLUSOFFSET, target);
  const DINT point = look_up(data__, target);
  if (ZG(G_BRESETCURHEIGH)) {
    ZSET(G_FZAXISHEIGHT, 0.0);
    ZSET(G_NSENSORDOWN, UDINT{0});
    ZSET(G_BRESETCURHEIGH, false);
  } else if (ZG(G_BISCAL) && point >= 0) {
    ZSET(G_FZAXISHEIGHT, b.STCALDATALIST.value->DACTUALHEIGHT[point]);
  } else {
    ZSET(G_FZAXISHEIGHT, 0.0);
  }

  // 14.-16.
  zaxis_line_alarm(data__, true);
  zaxis_dead_sensor(data__);
  zaxis_descent_checks(data__, b.NSENSORDELTNUM.value, b.FZAXISHEIGHTDELT.value);

  // 17.-18. When G_BISCAL falls: the height of the highest usable point goes to NC parameter 40.
  const INT points = ZG(G_NCALPOINTNUM);
  const bool fell = plc_ftrig(b.F_TRIGISCAL, ZG(G_BISCAL) != 0) && plc_index_in(points - 1, kPoints);
  if (fell) {
    ZSET(G_DACTCALIBRATEHEIGHT, b.STCALDATALIST.value->DACTUALHEIGHT[points - 1]);
    plc_set_member(b.CALOFZTOSAVE.ENABLE, 1);
    SSA_body__(&b.CALOFZTOSAVE);
  }
  MC_WRITEPARAMETER& param = *b.G_WRITEPARAMETERID40;
  ZIN(G_WRITEPARAMETERID40, EXECUTE, fell);
  ZIN(G_WRITEPARAMETERID40, PARAMETERNUMBER, 40);
  ZIN(G_WRITEPARAMETERID40, VALUE, ZG(G_DACTCALIBRATEHEIGHT));
  if (plc_load_flags(&param.AXIS.flags) == 0) std::memcpy(&param.AXIS.value, b.AXIS_Z.value.get(), sizeof(AXIS_REF));
  MC_WRITEPARAMETER_body__(&param);

  // 19.
  zaxis_sensor_history(data__, b.NFIRSTSENSORVALUE.value);
}
