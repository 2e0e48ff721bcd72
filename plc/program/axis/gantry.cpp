// The gantry split and check of task 3.
#include "plc/program/axis/gantry.h"

#include <cmath>
#include <limits>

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
  // A path speed that is not a number counts as standing.
  if (error_above_limit && !(plc_read(data__->G_FIXYCURRENTSPEED) > kStandstillSpeed)) {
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
  PLC_BIND_GLOBAL(G_FIMOTIONPOSCMD, retain);
  PLC_BIND_GLOBAL(G_FIMASTERPOSFB, retain);
  PLC_BIND_GLOBAL(G_FISLAVEPOSFB, retain);
  PLC_BIND_GLOBAL(G_FIGANTRYAXISSERVOERROR, retain);
  PLC_BIND_GLOBAL(G_FIXYCURRENTSPEED, retain);
  PLC_BIND_GLOBAL(G_FOMOTIONPOSFB, retain);
  PLC_BIND_GLOBAL(G_FOMASTERPOSCMD, retain);
  PLC_BIND_GLOBAL(G_FOSLAVEPOSCMD, retain);
  PLC_BIND_GLOBAL(G_BALLAXISPOWER, retain);
  PLC_BIND_GLOBAL(G_BSAMEDIRECTION, retain);
  PLC_BIND_GLOBAL(G_BGANTRYCALENABLE, retain);
  PLC_BIND_GLOBAL(G_BUSESERVOGANTRYCONTROLMODE, retain);
  PLC_BIND_GLOBAL(G_FYMASTERENCODERDIRECTION, retain);
  PLC_BIND_GLOBAL(G_FYSLAVEENCODERDIRECTION, retain);
  PLC_BIND_GLOBAL(G_MASTERMANUALOFFET, retain);
  PLC_BIND_GLOBAL(G_SLAVEMANUALOFFET, retain);
  PLC_BIND_GLOBAL(G_DYAXISOUTPUT_SCALE, retain);
  PLC_BIND_GLOBAL(G_DFLYCUTSLAVEOUTPUT, retain);
  PLC_BIND_GLOBAL(G_BAXISSTOPPOSERRORSET, retain);
  PLC_BIND_GLOBAL(G_NMACHINETYPE, retain);
  PLC_BIND_GLOBAL(G_ERRMASTER, retain);
  PLC_BIND_GLOBAL(G_ERRSLAVE, retain);
  PLC_BIND_GLOBAL(G_DGANTRYAXISSERVOERROR, retain);
  PLC_BIND_GLOBAL(G_DGANTRYAXISJOINTERROR, retain);
  PLC_BIND_GLOBAL(G_BYAXISSTOPPOSERRORALARM, retain);
  PLC_BIND_GLOBAL(G_BY1AXISSTOPPOSERRORALARM, retain);
}

namespace {

// A setting the gantry computes with (an offset, an encoder sign): its value while that is a finite
// number; otherwise the last finite one, kept in the reference's forcing value (which the blocks
// leave unused), or `fallback` when there has been none. Either way `refused` is set.
LREAL finite_setting(__IEC_LREAL_p& ref, LREAL fallback, bool& refused) {
  const LREAL v = plc_read(ref);
  if (std::isfinite(v)) {
    ref.fvalue = v;
    return v;
  }
  refused = true;
  return std::isfinite(ref.fvalue) ? ref.fvalue : fallback;
}

// `v` while it is a finite number, else `held` and `refused` set.
LREAL finite_or(LREAL v, LREAL held, bool& refused) {
  if (std::isfinite(v)) return v;
  refused = true;
  return held;
}

// A drive takes the gantry's command only while the drive block reports it enabled (G_BY...
// AXISENABLESTATUS, written by FB_SERVOCONTROL in task 1); otherwise its command follows its feedback,
// so a drive that comes back is not sent onto a command that moved on without it.
bool y_drive_enabled() { return *__GET_GLOBAL_G_BYAXISENABLESTATUS() != 0; }
bool y1_drive_enabled() { return *__GET_GLOBAL_G_BY1AXISENABLESTATUS() != 0; }

}  // namespace

void FB_GANTRYCONTROL_body__(FB_GANTRYCONTROL* data__) {
  FB_GANTRYCONTROL& b = *data__;
  if (!plc_block_runs(data__)) return;
  // Nothing that is not a number reaches a drive command or the increment state: a non-finite
  // setting or motion command is refused (the last finite one serves), a command that still comes
  // out non-finite holds the drive's last one, and a refusal shows as a joint error without bound.
  bool refused = false;
  const LREAL dir_m = finite_setting(b.G_FYMASTERENCODERDIRECTION, 1.0, refused);
  const LREAL dir_s = finite_setting(b.G_FYSLAVEENCODERDIRECTION, 1.0, refused);
  const LREAL master_offset = finite_setting(b.G_MASTERMANUALOFFET, 0.0, refused);
  const LREAL slave_offset = finite_setting(b.G_SLAVEMANUALOFFET, 0.0, refused);
  const bool power = PLC_GLOBAL(G_BALLAXISPOWER) != 0;
  const bool master_on = power && y_drive_enabled();
  const bool slave_on = power && y1_drive_enabled();
  const bool same_direction = PLC_GLOBAL(G_BSAMEDIRECTION) != 0;
  const LREAL last_cmd = finite_or(b.DLASTCNCPINMASTERPOSCMD.value, 0.0, refused);
  const LREAL motion_cmd = finite_or(PLC_GLOBAL(G_FIMOTIONPOSCMD), last_cmd, refused);
  const LREAL master_held = PLC_GLOBAL(G_FOMASTERPOSCMD);
  const LREAL slave_held = PLC_GLOBAL(G_FOSLAVEPOSCMD);

  // Master: the motion command plus its offset; the master feedback goes back to the controller.
  const LREAL master_fb = PLC_GLOBAL(G_FIMASTERPOSFB) * dir_m;
  const LREAL master = master_on ? fold_command(motion_cmd + master_offset) : master_fb;
  PLC_WRITE_GLOBAL(G_FOMASTERPOSCMD, finite_or(master, master_held, refused));
  PLC_WRITE_GLOBAL(G_FOMOTIONPOSFB, master_fb);

  // Slave: the previous slave command moved by the command's increment.
  plc_set_member(b.DPOSDELT, finite_or(overflow(motion_cmd - last_cmd), 0.0, refused));
  plc_set_member(b.DLASTCNCPINMASTERPOSCMD, motion_cmd);
  const LREAL last_slave = finite_or(b.DLASTSLAVEPOSCMD.value, slave_held - slave_offset, refused);
  const LREAL slave = same_direction ? last_slave + b.DPOSDELT.value : last_slave - b.DPOSDELT.value;
  if (slave_on) {
    PLC_WRITE_GLOBAL(G_FOSLAVEPOSCMD, finite_or(fold_command(slave + slave_offset), slave_held, refused));
    const LREAL written = PLC_GLOBAL(G_FOSLAVEPOSCMD) - slave_offset;
    if (std::isfinite(written)) plc_set_member(b.DLASTSLAVEPOSCMD, written);
  } else {
    const LREAL feedback = PLC_GLOBAL(G_FISLAVEPOSFB) * dir_s;
    PLC_WRITE_GLOBAL(G_FOSLAVEPOSCMD, finite_or(feedback, slave_held, refused));
    if (std::isfinite(feedback)) plc_set_member(b.DLASTSLAVEPOSCMD, feedback);
  }

  // Following errors and the gantry error.
  PLC_WRITE_GLOBAL(G_ERRMASTER, overflow(PLC_GLOBAL(G_FOMASTERPOSCMD) - PLC_GLOBAL(G_FIMASTERPOSFB) * dir_m));
  PLC_WRITE_GLOBAL(G_ERRSLAVE, overflow(PLC_GLOBAL(G_FOSLAVEPOSCMD) - PLC_GLOBAL(G_FISLAVEPOSFB) * dir_s));
  const LREAL err_master = PLC_GLOBAL(G_ERRMASTER);
  const LREAL err_slave = PLC_GLOBAL(G_ERRSLAVE);
  if (!(master_on && slave_on))
    plc_set_member(b.ERR, 0.0);
  else
    plc_set_member(b.ERR, same_direction ? err_master - err_slave : err_master + err_slave);
  const LREAL gantry_error = PLC_GLOBAL(G_BUSESERVOGANTRYCONTROLMODE) ? PLC_GLOBAL(G_FIGANTRYAXISSERVOERROR) : b.ERR.value;
  switch (PLC_GLOBAL(G_NMACHINETYPE)) {
    case 0:
      PLC_WRITE_GLOBAL(G_DGANTRYAXISJOINTERROR, gantry_error * PLC_GLOBAL(G_DYAXISOUTPUT_SCALE));
      break;
    case 1:
      PLC_WRITE_GLOBAL(G_DGANTRYAXISJOINTERROR, gantry_error * PLC_GLOBAL(G_DFLYCUTSLAVEOUTPUT));
      break;
    default:
      break;
  }
  if (refused) PLC_WRITE_GLOBAL(G_DGANTRYAXISJOINTERROR, std::numeric_limits<LREAL>::infinity());
  PLC_WRITE_GLOBAL(G_DGANTRYAXISSERVOERROR, gantry_error);

  // Standstill checks; the scale applies before the absolute value.
  const LREAL limit = PLC_GLOBAL(G_BAXISSTOPPOSERRORSET);
  const LREAL scale = PLC_GLOBAL(G_DYAXISOUTPUT_SCALE);
  standstill_check(data__, b.TONYAXISSTOPPOSERROR, plc_beyond(std::fabs(err_master * scale), limit), b.G_BYAXISSTOPPOSERRORALARM,
                   __GET_GLOBALFLAGS_G_BYAXISSTOPPOSERRORALARM());
  if (PLC_GLOBAL(G_BGANTRYCALENABLE)) {
    standstill_check(data__, b.TONY1AXISSTOPPOSERROR, plc_beyond(std::fabs(err_slave * scale), limit),
                     b.G_BY1AXISSTOPPOSERRORALARM, __GET_GLOBALFLAGS_G_BY1AXISSTOPPOSERRORALARM());
  } else {
    PLC_WRITE_GLOBAL(G_BY1AXISSTOPPOSERRORALARM, 0);
    plc_run_ton(b.TONY1AXISSTOPPOSERROR, false);
  }
}

void FB_HANDLEPLANEAXIS_init__(FB_HANDLEPLANEAXIS* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  TON_init__(&data__->TONXAXISSTOPPOSERROR, retain);
  PLC_BIND_GLOBAL(G_FIXAXISPOSCMD, retain);
  PLC_BIND_GLOBAL(G_FIXAXISPOSFB, retain);
  PLC_BIND_GLOBAL(G_FOXAXISPOSCMD, retain);
  PLC_BIND_GLOBAL(G_FOXAXISPOSFB, retain);
  PLC_BIND_GLOBAL(G_FXAXISENCODERDIRECTION, retain);
  PLC_BIND_GLOBAL(G_DXAXISOUTPUT_SCALE, retain);
  PLC_BIND_GLOBAL(G_BAXISSTOPPOSERRORSET, retain);
  PLC_BIND_GLOBAL(G_FIXYCURRENTSPEED, retain);
  PLC_BIND_GLOBAL(G_BXAXISSTOPPOSERRORALARM, retain);
  PLC_BIND_GLOBAL(G_FOYPLANEAXISPOSCMD, retain);
  PLC_BIND_GLOBAL(G_FOY1PLANEAXISPOSCMD, retain);
  PLC_BIND_GLOBAL(G_FIYPLANEAXISACTPOS, retain);
  PLC_BIND_GLOBAL(G_FIY1PLANEAXISACTPOS, retain);
}

void FB_HANDLEPLANEAXIS_body__(FB_HANDLEPLANEAXIS* data__) {
  if (!plc_block_runs(data__)) return;
  const LREAL dir_x = PLC_GLOBAL(G_FXAXISENCODERDIRECTION);
  const LREAL cmd = PLC_GLOBAL(G_FIXAXISPOSCMD);
  const LREAL feedback = PLC_GLOBAL(G_FIXAXISPOSFB) * dir_x;
  // A command that is not a number never reaches the drive: it keeps its last one.
  if (std::isfinite(cmd)) PLC_WRITE_GLOBAL(G_FOXAXISPOSCMD, cmd);
  PLC_WRITE_GLOBAL(G_FOXAXISPOSFB, feedback);
  // Not folded; the absolute value is taken before the scale. An error or limit that is not a number
  // counts as above it.
  const bool above =
      plc_beyond(std::fabs(cmd - feedback) * PLC_GLOBAL(G_DXAXISOUTPUT_SCALE), PLC_GLOBAL(G_BAXISSTOPPOSERRORSET));
  standstill_check(data__, data__->TONXAXISSTOPPOSERROR, above, data__->G_BXAXISSTOPPOSERRORALARM,
                   __GET_GLOBALFLAGS_G_BXAXISSTOPPOSERRORALARM());
}

void FB_GANTRYLISTEN_init__(FB_GANTRYLISTEN* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  FB_GANTRYCONTROL_init__(&data__->GANTRYCONTROL, retain);
  FB_HANDLEPLANEAXIS_init__(&data__->HANDLEPLANEAXIS, retain);
}

void FB_GANTRYLISTEN_body__(FB_GANTRYLISTEN* data__) {
  if (!plc_block_runs(data__)) return;
  FB_GANTRYCONTROL_body__(&data__->GANTRYCONTROL);
  FB_HANDLEPLANEAXIS_body__(&data__->HANDLEPLANEAXIS);
}
