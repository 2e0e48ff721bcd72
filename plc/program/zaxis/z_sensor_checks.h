// The sensor checks both capacitive blocks (FB_ZAXISCALCONTROL, FB_ZAXISNCCAL) run every scan
// whatever the calibration does: the line alarm, the dead sensor, the frozen reading and the height
// that grows during a descent; and the conversions of the sensor values.
#pragma once

#include <cmath>

#include "plc/program/zaxis/z_support.h"

// A filtered reading as a sensor value: rounded, negative and not-a-number give 0, clipped at the
// top of the 32-bit range.
inline UDINT zaxis_sensor_value(LREAL v) {
  if (!(v > 0.0)) return 0;
  if (v >= 4294967295.0) return 4294967295u;
  return static_cast<UDINT>(std::llround(v));
}

// A sensor value plus a margin, held at the top of the 32-bit range instead of wrapping round.
inline UDINT zaxis_sensor_plus(UDINT value, UDINT margin) {
  return value > 4294967295u - margin ? 4294967295u : value + margin;
}

// Reading above the end value plus the margin (counted only when `may_be_high`) for 20 ms.
template <class B>
void zaxis_line_alarm(B* data__, bool may_be_high) {
  const UDINT raw = ZG(G_NIZSENSORVALUE), end = ZG(G_NZENDSENSOR);
  plc_set_member(data__->NTRAALARM, zaxis_sensor_plus(end, ZG(G_NTRAALARMVALUE)));
  if (may_be_high && raw > data__->NTRAALARM.value) {
    ZSET(G_BTRALINEERROR1, true);
    if (plc_ton(data__->TON3, true, plc_ms(20))) {
      ZSET(G_BTRALINEERROR, true);
      ZSET(G_BTRALINEERRORVALUE, static_cast<DINT>(raw - end));
    }
  } else {
    ZSET(G_BTRALINEERROR1, false);
    ZSET(G_BTRALINEERROR, false);
    plc_ton_reset(data__->TON3);
  }
}

// Reading 0 for 3 s.
template <class B>
void zaxis_dead_sensor(B* data__) {
  if (ZG(G_NIZSENSORVALUE) == 0) {
    if (plc_ton(data__->TON2, true, plc_s(3))) {
      ZSET(G_BSENSORLINEERROR, true);
      plc_ton_reset(data__->TON2);
    }
  } else {
    plc_ton_reset(data__->TON2);
    ZSET(G_BSENSORLINEERROR, false);
  }
}

// During a descent (follow-in or leapfrog not yet landed): the raw reading frozen for `limit`
// scans below 15.0, and the height growing by more than G_FFOLLOWENLARGEVALUE in a scan while Z
// descends faster than 1.0.
template <class B>
void zaxis_descent_checks(B* data__, INT limit, LREAL height_delta) {
  const bool descent = (ZOUT(G_ZFOLLOWIN, EXECUTE) && !ZOUT(G_ZFOLLOWIN, DONE)) ||
                       (ZOUT(G_ZLEAPFROG, EXECUTE) && !ZOUT(G_ZLEAPFROG, PIERCEEND));
  const LREAL height = ZG(G_FZAXISHEIGHT);
  if (descent && ZG(TEST_NSENSORDELT) == 0 && height < 15.0) {
    const INT n = static_cast<INT>(ZG(G_NSENSORDELTNUM) + 1);
    ZSET(G_NSENSORDELTNUM, n);
    if (n >= limit) ZSET(G_BFOLLOWSENSORLINEERROR, true);
  } else {
    ZSET(G_NSENSORDELTNUM, INT{0});
    ZSET(G_BFOLLOWSENSORLINEERROR, false);
  }
  ZSET(G_BFOLLOWENLARGEERROR,
       descent && ZG(G_FZVELOCITYFB) < -1.0 && height_delta > ZG(G_FFOLLOWENLARGEVALUE) && height < 15.0);
}

// The last step of both blocks: the raw reading's change, the height's change.
template <class B>
void zaxis_sensor_history(B* data__, UDINT first_raw) {
  ZSET(TEST_NSENSORDELT, static_cast<DINT>(first_raw - data__->NLASTSENSORVALUE.value));
  plc_set_member(data__->NLASTSENSORVALUE, ZG(G_NIZSENSORVALUE));
  const LREAL height = ZG(G_FZAXISHEIGHT);
  plc_set_member(data__->FZAXISHEIGHTDELT, height - data__->LASTFZAXISHEIGHT.value);
  plc_set_member(data__->LASTFZAXISHEIGHT, height);
}
