// Focus-shift thermal model.
//
// A normalised thermal state, the model shift, follows the heating curve
//   S_on(t)  =  (a t^2 - b t + c) / (t + d)
// while the laser emits and the cooling curve
//   S_off(t) = -(a t^2 - b t + c) / (t + d) - e
// while it does not, t being the position on the curve (0..600, model seconds scaled by SHIFTTIME/300).
// S_on falls from +50.3 through 0 (t ~ 0.176) to -1,787.752 at 600; S_off rises from -1,787.751
// through 0 (t ~ 146.1) to +50.3; the shift is the curve value capped at 0. On a switch the new curve
// starts at the position where it has the old value, so the shift never jumps. The focus correction
// grows with the shift, the effective power and the amplitude.
#include "plc/interface/POUS_lib.h"

#include <cmath>

#include "plc/interface/iec_block.h"
#include "plc/interface/iec_std_functions.h"
#include "plc/interface/iec_time.h"

namespace {

constexpr LREAL kA = 0.01789;
constexpr LREAL kB = 1818.0;
constexpr LREAL kC = 320.4;
constexpr LREAL kD = 6.37;
constexpr LREAL kE = 1737.453;
constexpr LREAL kFullShift = 1787.752;
constexpr LREAL kCurveEnd = 600.0;
constexpr LREAL kTimeOffset = 1000.0;     // model time = PLC clock + 1000 s
constexpr LREAL kTimeScaleBase = 300.0;   // SHIFTTIME of the nominal curves
constexpr LREAL kTimeScaleFloor = 0.000001;
constexpr LREAL kPowerSlope = 0.8436;  // power factor per 10,000 units of power
constexpr LREAL kPowerOffset = 0.0009845;

LREAL limit_position(LREAL t) { return LIMIT__LREAL__LREAL__LREAL__LREAL(1, nullptr, 0.0, t, kCurveEnd); }

// a t^2 - b t + c over t + d, evaluated in the model's own order.
LREAL curve(LREAL t) { return ((t * kA * t - t * kB) + kC) / (t + kD); }

}  // namespace

void LC_FOCUSSHIFT_init__(LC_FOCUSSHIFT* data__, BOOL retain) {
  LC_FOCUSSHIFT* d = data__;
  plc_init_member(d->EN, 1, retain);
  plc_init_member(d->ENO, 1, retain);
  plc_init_member(d->LASERENABLE, 0, retain);
  plc_init_member(d->RESET, 0, retain);
  plc_init_member(d->PAUSE, 0, retain);
  plc_init_member(d->LASERPOWER, 0, retain);
  plc_init_member(d->LASERDUTYCYCLE, 100, retain);
  plc_init_member(d->SHIFTPOWER, 0, retain);
  plc_init_member(d->SHIFTAMP, 0.0, retain);
  plc_init_member(d->SHIFTTIME, 300.0, retain);
  plc_init_member(d->RESETACK, 0, retain);
  plc_init_member(d->PAUSEACK, 0, retain);
  plc_init_member(d->SHIFTVALUE, 0.0, retain);
  R_TRIG_init__(&d->LASERON_TRIG, retain);
  F_TRIG_init__(&d->LASEROFF_TRIG, retain);
  R_TRIG_init__(&d->RESET_TRIG, retain);
  plc_init_member(d->DLASERONTIME, 0.0, retain);
  plc_init_member(d->DLASEROFFTIME, 0.0, retain);
  plc_init_member(d->DTIME, 0.0, retain);
  plc_init_member(d->DSHIFT, 0.0, retain);
  plc_init_member(d->DTIMEADJUST, 0.0, retain);
  plc_init_member(d->DTMP1, 0.0, retain);
  TON_init__(&d->TON_TIME, retain);
  plc_init_member(d->TON_TIME1, IEC_TIME{0, 0}, retain);
  plc_init_member(d->DCURTIME, 0.0, retain);
  plc_init_member(d->DREALPOWER, 0.0, retain);
  plc_init_member(d->DMAXSHIFT, 0.0, retain);
}

void LC_FOCUSSHIFT_body__(LC_FOCUSSHIFT* data__) {
  LC_FOCUSSHIFT* d = data__;
  if (!d->EN.value) {
    plc_set_member(d->ENO, 0);
    return;
  }
  plc_set_member(d->ENO, 1);

  // Model time: restart TON_TIME, whose start time is then the PLC clock of this call.
  plc_set_member(d->TON_TIME.IN, 0);
  TON_body__(&d->TON_TIME);
  plc_set_member(d->TON_TIME.IN, 1);
  TON_body__(&d->TON_TIME);
  plc_set_member(d->TON_TIME1, d->TON_TIME.START_TIME.value);
  plc_set_member(d->DCURTIME, TIME_TO_LREAL(1, nullptr, d->TON_TIME1.value) + kTimeOffset);

  plc_set_member(d->DTIMEADJUST, MAX__LREAL__LREAL(1, nullptr, 2, kTimeScaleFloor, d->SHIFTTIME.value / kTimeScaleBase));

  plc_set_member(d->LASERON_TRIG.CLK, d->LASERENABLE.value);
  R_TRIG_body__(&d->LASERON_TRIG);
  plc_set_member(d->LASEROFF_TRIG.CLK, d->LASERENABLE.value);
  F_TRIG_body__(&d->LASEROFF_TRIG);

  if (d->LASERON_TRIG.Q.value) {
    // Position on the heating curve whose value is the present shift S (0 when there is none).
    const LREAL s = d->DSHIFT.value;
    plc_set_member(d->DTMP1, (s + kB) * (s + kB) - 4.0 * kA * (kC - kD * s));
    if (!(d->DTMP1.value >= 0.0)) {
      plc_set_member(d->DTMP1, 0.0);
    } else {
      plc_set_member(d->DTMP1, ((s + kB) - SQRT__LREAL__LREAL(1, nullptr, d->DTMP1.value)) / (2.0 * kA));
    }
    plc_set_member(d->DLASERONTIME, d->DCURTIME.value - limit_position(d->DTMP1.value) * d->DTIMEADJUST.value);
  }
  if (d->LASEROFF_TRIG.Q.value) {
    // Position on the cooling curve whose value is the present shift S (600 when there is none).
    const LREAL s = d->DSHIFT.value;
    plc_set_member(d->DTMP1, __expt(s + kE - kB, 2.0) - 4.0 * kA * (kD * (s + kE) + kC));
    if (!(d->DTMP1.value >= 0.0)) {
      plc_set_member(d->DTMP1, kCurveEnd);
    } else {
      plc_set_member(d->DTMP1, ((kB - s - kE) - SQRT__LREAL__LREAL(1, nullptr, d->DTMP1.value)) / (2.0 * kA));
    }
    plc_set_member(d->DLASEROFFTIME, d->DCURTIME.value - limit_position(d->DTMP1.value) * d->DTIMEADJUST.value);
  }

  plc_set_member(d->RESET_TRIG.CLK, d->RESET.value);
  R_TRIG_body__(&d->RESET_TRIG);
  if (d->RESET_TRIG.Q.value) {
    plc_set_member(d->DLASERONTIME, d->DCURTIME.value);
    plc_set_member(d->DLASEROFFTIME, d->DCURTIME.value - kCurveEnd);
    plc_set_member(d->RESETACK, 1);
  } else if (!d->RESET.value) {
    plc_set_member(d->RESETACK, 0);
  }

  const bool heating = d->LASERENABLE.value != 0;
  plc_set_member(d->DTIME, d->DCURTIME.value - (heating ? d->DLASERONTIME.value : d->DLASEROFFTIME.value));
  plc_set_member(d->DTIME, d->DTIME.value / d->DTIMEADJUST.value);
  plc_set_member(d->DTIME, limit_position(d->DTIME.value));
  const LREAL t = d->DTIME.value;
  plc_set_member(d->DSHIFT, heating ? curve(t) : -curve(t) - kE);
  plc_set_member(d->DSHIFT, MIN__LREAL__LREAL(1, nullptr, 2, d->DSHIFT.value, 0.0));

  if (d->PAUSE.value) {
    plc_set_member(d->PAUSEACK, 1);
    return;
  }
  plc_set_member(d->PAUSEACK, 0);
  plc_set_member(d->DREALPOWER, UDINT_TO_LREAL(1, nullptr, d->LASERPOWER.value) *
                                    UDINT_TO_LREAL(1, nullptr, d->LASERDUTYCYCLE.value) / 100.0);
  plc_set_member(d->SHIFTVALUE, (kPowerSlope * d->DREALPOWER.value / 10000.0 + kPowerOffset) * d->DSHIFT.value);
  plc_set_member(d->DMAXSHIFT,
                 (UDINT_TO_LREAL(1, nullptr, d->SHIFTPOWER.value) * kPowerSlope / 10000.0 + kPowerOffset) * kFullShift);
  // An amplitude factor that is no finite number (an amplitude beyond the range, or none) is no
  // correction, and so is a correction that overflows: the output is a finite number, at least 0.
  LREAL amplitude = d->SHIFTAMP.value * 1000.0 / d->DMAXSHIFT.value;
  if (!std::isfinite(amplitude)) amplitude = 0.0;
  plc_set_member(d->SHIFTVALUE, d->SHIFTVALUE.value * MAX__LREAL__LREAL(1, nullptr, 2, 0.0, amplitude));
  const LREAL value = ABS__LREAL__LREAL(1, nullptr, d->SHIFTVALUE.value) * 0.001;
  plc_set_member(d->SHIFTVALUE, std::isfinite(value) ? value : 0.0);
}
