// The gantry split and check of task 3.
#include "plc/program/axis/gantry.h"

#include <cmath>

#include "plc/program/axis/block_support.h"

namespace {

constexpr LREAL kCounterSpan = 4294967296.0;  // 2^32
constexpr LREAL kCounterMax = 2147483647.0;
constexpr LREAL kCounterMin = -2147483648.0;
constexpr LREAL kStandstillSpeed = 0.01;  // path speed up to which the machine counts as standing
constexpr IEC_TIME kStandstillTime = plc_ms(5000);

// A drive command folded into the counter range.
LREAL fold_command(LREAL v) {
  if (v > kCounterMax) return v - kCounterSpan;
  if (v < kCounterMin) return v + kCounterSpan;
  return v;
}

LREAL overflow(LREAL x) { return FUN_MOTOROVERFLOW(1, nullptr, x); }

// A standstill check: the alarm rises once the error has stood above the limit for 5 s while the
// path speed stays at most 0.01; any other scan clears it and restarts the time.
template <class Block>
void standstill_check(Block* data__, TON& timer, bool error_above_limit, const __IEC_BOOL_p& alarm,
                      IEC_BYTE alarm_flags) {
  if (error_above_limit && plc_get(data__->G_FIXYCURRENTSPEED) <= kStandstillSpeed) {
    plc_run_ton(timer, true, kStandstillTime);
    if (timer.Q.value) plc_guarded_store(alarm, alarm_flags, BOOL{1});
  } else {
    plc_guarded_store(alarm, alarm_flags, BOOL{0});
    plc_run_ton(timer, false);
  }
}

}  // namespace

LREAL FUN_MOTOROVERFLOW(BOOL EN, BOOL* ENO, LREAL X) {
  if (ENO) *ENO = EN ? 1 : 0;
  if (!EN) return 0.0;
  if (X <= kCounterMin) return X + kCounterSpan;
  if (X >= -kCounterMin) return X - kCounterSpan;
  return X;
}

void FB_GANTRYCONTROL_init__(FB_GANTRYCONTROL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->DLASTCNCPINMASTERPOSCMD, 0.0, retain);
  plc_init_member(data__->DLASTSLAVEPOSCMD, 0.0, retain);
  plc_init_member(data__->DPOSDELT, 0.0, retain);
  plc_init_member(data__->ERR, 0.0, retain);
  TON_init__(&data__->TONYAXISSTOPPOSERROR, retain);
  TON_init__(&data__->TONY1AXISSTOPPOSERROR, retain);
  PLC_BIND(G_FIMOTIONPOSCMD);
  PLC_BIND(G_FIMASTERPOSFB);
  PLC_BIND(G_FISLAVEPOSFB);
  PLC_BIND(G_FIGANTRYAXISSERVOERROR);
  PLC_BIND(G_FIXYCURRENTSPEED);
  PLC_BIND(G_FOMOTIONPOSFB);
  PLC_BIND(G_FOMASTERPOSCMD);
  PLC_BIND(G_FOSLAVEPOSCMD);
  PLC_BIND(G_BALLAXISPOWER);
  PLC_BIND(G_BSAMEDIRECTION);
  PLC_BIND(G_BGANTRYCALENABLE);
  PLC_BIND(G_BUSESERVOGANTRYCONTROLMODE);
  PLC_BIND(G_FYMASTERENCODERDIRECTION);
  PLC_BIND(G_FYSLAVEENCODERDIRECTION);
  PLC_BIND(G_MASTERMANUALOFFET);
  PLC_BIND(G_SLAVEMANUALOFFET);
  PLC_BIND(G_DYAXISOUTPUT_SCALE);
  PLC_BIND(G_DFLYCUTSLAVEOUTPUT);
  PLC_BIND(G_BAXISSTOPPOSERRORSET);
  PLC_BIND(G_NMACHINETYPE);
  PLC_BIND(G_ERRMASTER);
  PLC_BIND(G_ERRSLAVE);
  PLC_BIND(G_DGANTRYAXISSERVOERROR);
  PLC_BIND(G_DGANTRYAXISJOINTERROR);
  PLC_BIND(G_BYAXISSTOPPOSERRORALARM);
  PLC_BIND(G_BY1AXISSTOPPOSERRORALARM);
}

void FB_GANTRYCONTROL_body__(FB_GANTRYCONTROL* data__) {
  FB_GANTRYCONTROL& b = *data__;
  if (!plc_block_enter(data__)) return;
  const LREAL dir_m = PLC_GET(G_FYMASTERENCODERDIRECTION);
  const LREAL dir_s = PLC_GET(G_FYSLAVEENCODERDIRECTION);
  const bool power = PLC_GET(G_BALLAXISPOWER) != 0;
  const bool same_direction = PLC_GET(G_BSAMEDIRECTION) != 0;
  const LREAL motion_cmd = PLC_GET(G_FIMOTIONPOSCMD);

  // Master: the motion command plus its offset; the master feedback goes back to the controller.
  PLC_SET(G_FOMASTERPOSCMD, fold_command(motion_cmd + PLC_GET(G_MASTERMANUALOFFET)));
  PLC_SET(G_FOMOTIONPOSFB, PLC_GET(G_FIMASTERPOSFB) * dir_m);
  if (!power) PLC_SET(G_FOMASTERPOSCMD, PLC_GET(G_FIMASTERPOSFB) * dir_m);

  // Slave: the previous slave command moved by the command's increment.
  plc_set_member(b.DPOSDELT, overflow(motion_cmd - b.DLASTCNCPINMASTERPOSCMD.value));
  plc_set_member(b.DLASTCNCPINMASTERPOSCMD, motion_cmd);
  const LREAL slave_offset = PLC_GET(G_SLAVEMANUALOFFET);
  const LREAL slave =
      same_direction ? b.DLASTSLAVEPOSCMD.value + b.DPOSDELT.value : b.DLASTSLAVEPOSCMD.value - b.DPOSDELT.value;
  PLC_SET(G_FOSLAVEPOSCMD, fold_command(slave + slave_offset));
  plc_set_member(b.DLASTSLAVEPOSCMD, PLC_GET(G_FOSLAVEPOSCMD) - slave_offset);
  if (!power) {
    const LREAL feedback = PLC_GET(G_FISLAVEPOSFB) * dir_s;
    PLC_SET(G_FOSLAVEPOSCMD, feedback);
    plc_set_member(b.DLASTSLAVEPOSCMD, feedback);
  }

  // Following errors and the gantry error.
  PLC_SET(G_ERRMASTER, overflow(PLC_GET(G_FOMASTERPOSCMD) - PLC_GET(G_FIMASTERPOSFB) * dir_m));
  PLC_SET(G_ERRSLAVE, overflow(PLC_GET(G_FOSLAVEPOSCMD) - PLC_GET(G_FISLAVEPOSFB) * dir_s));
  const LREAL err_master = PLC_GET(G_ERRMASTER);
  const LREAL err_slave = PLC_GET(G_ERRSLAVE);
  if (!power)
    plc_set_member(b.ERR, 0.0);
  else
    plc_set_member(b.ERR, same_direction ? err_master - err_slave : err_master + err_slave);
  const LREAL gantry_error = PLC_GET(G_BUSESERVOGANTRYCONTROLMODE) ? PLC_GET(G_FIGANTRYAXISSERVOERROR) : b.ERR.value;
  switch (PLC_GET(G_NMACHINETYPE)) {
    case 0:
      PLC_SET(G_DGANTRYAXISJOINTERROR, gantry_error * PLC_GET(G_DYAXISOUTPUT_SCALE));
      break;
    case 1:
      PLC_SET(G_DGANTRYAXISJOINTERROR, gantry_error * PLC_GET(G_DFLYCUTSLAVEOUTPUT));
      break;
    default:
      break;
  }
  PLC_SET(G_DGANTRYAXISSERVOERROR, gantry_error);

  // Standstill checks; the scale applies before the absolute value.
  const LREAL limit = PLC_GET(G_BAXISSTOPPOSERRORSET);
  const LREAL scale = PLC_GET(G_DYAXISOUTPUT_SCALE);
  standstill_check(data__, b.TONYAXISSTOPPOSERROR, std::fabs(err_master * scale) > limit, b.G_BYAXISSTOPPOSERRORALARM,
                   __GET_GLOBALFLAGS_G_BYAXISSTOPPOSERRORALARM());
  if (PLC_GET(G_BGANTRYCALENABLE)) {
    standstill_check(data__, b.TONY1AXISSTOPPOSERROR, std::fabs(err_slave * scale) > limit,
                     b.G_BY1AXISSTOPPOSERRORALARM, __GET_GLOBALFLAGS_G_BY1AXISSTOPPOSERRORALARM());
  } else {
    PLC_SET(G_BY1AXISSTOPPOSERRORALARM, 0);
    plc_run_ton(b.TONY1AXISSTOPPOSERROR, false);
  }
}

void FB_HANDLEPLANEAXIS_init__(FB_HANDLEPLANEAXIS* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  TON_init__(&data__->TONXAXISSTOPPOSERROR, retain);
  PLC_BIND(G_FIXAXISPOSCMD);
  PLC_BIND(G_FIXAXISPOSFB);
  PLC_BIND(G_FOXAXISPOSCMD);
  PLC_BIND(G_FOXAXISPOSFB);
  PLC_BIND(G_FXAXISENCODERDIRECTION);
  PLC_BIND(G_DXAXISOUTPUT_SCALE);
  PLC_BIND(G_BAXISSTOPPOSERRORSET);
  PLC_BIND(G_FIXYCURRENTSPEED);
  PLC_BIND(G_BXAXISSTOPPOSERRORALARM);
  PLC_BIND(G_FOYPLANEAXISPOSCMD);
  PLC_BIND(G_FOY1PLANEAXISPOSCMD);
  PLC_BIND(G_FIYPLANEAXISACTPOS);
  PLC_BIND(G_FIY1PLANEAXISACTPOS);
}

void FB_HANDLEPLANEAXIS_body__(FB_HANDLEPLANEAXIS* data__) {
  if (!plc_block_enter(data__)) return;
  const LREAL dir_x = PLC_GET(G_FXAXISENCODERDIRECTION);
  const LREAL cmd = PLC_GET(G_FIXAXISPOSCMD);
  const LREAL feedback = PLC_GET(G_FIXAXISPOSFB) * dir_x;
  PLC_SET(G_FOXAXISPOSCMD, cmd);
  PLC_SET(G_FOXAXISPOSFB, feedback);
  // Not folded; the absolute value is taken before the scale.
  const bool above = std::fabs(cmd - feedback) * PLC_GET(G_DXAXISOUTPUT_SCALE) > PLC_GET(G_BAXISSTOPPOSERRORSET);
  standstill_check(data__, data__->TONXAXISSTOPPOSERROR, above, data__->G_BXAXISSTOPPOSERRORALARM,
                   __GET_GLOBALFLAGS_G_BXAXISSTOPPOSERRORALARM());
}

void FB_GANTRYLISTEN_init__(FB_GANTRYLISTEN* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  FB_GANTRYCONTROL_init__(&data__->GANTRYCONTROL, retain);
  FB_HANDLEPLANEAXIS_init__(&data__->HANDLEPLANEAXIS, retain);
}

void FB_GANTRYLISTEN_body__(FB_GANTRYLISTEN* data__) {
  if (!plc_block_enter(data__)) return;
  FB_GANTRYCONTROL_body__(&data__->GANTRYCONTROL);
  FB_HANDLEPLANEAXIS_body__(&data__->HANDLEPLANEAXIS);
}
