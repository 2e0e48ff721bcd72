// Z drive power and holding brake (FB_ZAXISPOWERCONTROL): direction enables from the limits, the
// override, following and standstill errors, and the brake released 800 ms after the drive reports
// operation enabled, applied at once on power-off (the drive kept 800 ms longer) and on a fault.
#include "plc/program/zaxis/z_support.h"

namespace {

constexpr INT kIdle = 0;
constexpr INT kEnabling = 100;
constexpr INT kBrakeDelay = 150;
constexpr INT kBrakeOn = 200;
constexpr INT kPowerOff = 300;
constexpr INT kFault = 999;

constexpr uint32_t kStatusReady = 1u << 0;
constexpr uint32_t kStatusSwitchedOn = 1u << 1;
constexpr uint32_t kStatusOperationEnabled = 1u << 2;
constexpr uint32_t kStatusFault = 1u << 3;

}  // namespace

void FB_ZAXISPOWERCONTROL_init__(FB_ZAXISPOWERCONTROL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->NPOWERID, 0, retain);
  plc_init_member(data__->NZOPERATIONMODE, 0, retain);
  plc_init_member(data__->BDEFALUT, 0, retain);
  plc_init_member(data__->BFIRSTOK, 0, retain);
  plc_init_member(data__->BSECONDOK, 0, retain);
  plc_init_member(data__->BTHRIDOK, 0, retain);
  plc_init_member(data__->NZAXISNDEFAULT, 0, retain);
  plc_init_member(data__->NZAXISNDEFAULT0, 0, retain);
  plc_init_member(data__->BYTEFLAG1, 0, retain);
  plc_init_member(data__->BYTEFLAG2, 0, retain);
  plc_init_member(data__->BYTEFLAG3, 0, retain);
  TON_init__(&data__->TONPOWEROFF, retain);
  TON_init__(&data__->TONDELAYBRAKEOPEN, retain);
  TON_init__(&data__->TONZAXISSTOPPOSERROR, retain);
  F_TRIG_init__(&data__->FTRRIGERPOWEROFF, retain);
  R_TRIG_init__(&data__->RTRRIGERPOWERON, retain);
  FB_ZAXISPOWERCONTROL_REFS(ZAXIS_BIND_REF)
  FB_ZAXISPOWERCONTROL_INSTANCES(ZAXIS_BIND_INSTANCE)
  zaxis_bind_ncaddr(data__);
}

void FB_ZAXISPOWERCONTROL_body__(FB_ZAXISPOWERCONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  FB_ZAXISPOWERCONTROL& b = *data__;
  const AXIS_REF& axis = *b.AXIS_Z.value;

  // Direction enables; homing onto a limit switch is not blocked by it.
  bool positive = !ZG(G_BZAXISPOSLIMIT);
  bool negative =
      !(ZG(G_BZAXISNEGLIMIT) || ZG(G_BZAIXSUPTABLESOFTLIMITALARM) || ZG(G_BZAIXSMIDDLEHARDLIMITALARM));
  if (axis.NCTOPLC.AXISSTATE == zaxis_state::kHoming && ZG(G_NZAXISHOMESIGNAL) != 0) positive = negative = true;
  ZIN(G_ZPOWER, ENABLEPOSITION, positive);
  ZIN(G_ZPOWER, ENABLENEGATIVE, negative);

  ZSET(G_NOZOPERATIONMODE, 0);
  ZIN(G_ZOVERRIDE, ENABLE, 1);
  ZIN(G_ZOVERRIDE, VELFACTOR, 1.0);

  const LREAL actpos = axis.NCTOPLC.ACTPOS;
  const LREAL setpos = axis.NCTOPLC.SETPOS;
  ZSET(G_FZAXISPOSERROR, std::fabs(actpos - setpos));
  const LREAL pos_error = ZG(G_FZAXISPOSERROR);
  ZSET(G_BZAXISPOSERRORALARM, plc_beyond(pos_error, ZG(G_FZAXISMAXPOSERROR)));

  // Standstill error: a lasting error while Z stands. Moving either way counts as not standing.
  if (pos_error <= ZG(G_BAXISSTOPPOSERRORSET) || std::fabs(ZG(G_FZVELOCITYFB)) > 0.01) {
    ZSET(G_BZAXISSTOPPOSERRORALARM, false);
    plc_ton_reset(b.TONZAXISSTOPPOSERROR);
  } else if (plc_ton(b.TONZAXISSTOPPOSERROR, true, plc_s(5))) {
    ZSET(G_BZAXISSTOPPOSERRORALARM, true);
  }

  // The drive's CiA 402 status word (low 16 bits, sign-extended).
  const uint32_t status = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(axis.NCTOPLC.DRIVESTATE)));
  plc_set_member(b.NZAXISNDEFAULT, status & kStatusFault);
  plc_set_member(b.BYTEFLAG1, status & kStatusReady);
  plc_set_member(b.BYTEFLAG2, status & kStatusSwitchedOn);
  plc_set_member(b.BYTEFLAG3, status & kStatusOperationEnabled);
  plc_set_member(b.BFIRSTOK, (status & kStatusReady) != 0);
  plc_set_member(b.BSECONDOK, (status & kStatusSwitchedOn) != 0);
  plc_set_member(b.BTHRIDOK, (status & kStatusOperationEnabled) != 0);
  plc_set_member(b.BDEFALUT, (status & kStatusFault) != 0);

  const bool request = ZG(G_ZPOWERENABLE) != 0;
  const bool on = plc_rtrig(b.RTRRIGERPOWERON, request);
  const bool off = plc_ftrig(b.FTRRIGERPOWEROFF, request);
  if (on) {
    ZIN(G_ZPOWER, ENABLE, 1);
    plc_set_member(b.NPOWERID, kEnabling);
    plc_ton_reset(b.TONPOWEROFF);
  } else if (off) {
    plc_ton_reset(b.TONPOWEROFF);
    plc_set_member(b.NPOWERID, kBrakeOn);
  }
  if (b.BDEFALUT.value || ZOUT(G_ZPOWER, ERROR)) plc_set_member(b.NPOWERID, kFault);
  // A drive that leaves operation enabled while power is requested (without its fault bit) no
  // longer holds Z: the brake is applied at once, as on power-off, and released again only 800 ms
  // after the drive is back in operation enabled.
  const bool operation_enabled = b.BFIRSTOK.value && b.BSECONDOK.value && b.BTHRIDOK.value;
  const INT id = b.NPOWERID.value;
  if (request && !operation_enabled && (id == kIdle || id == kBrakeDelay)) {
    ZSET(G_BOZAXISHOLDBRAKE, false);
    plc_set_member(b.NPOWERID, kEnabling);
  }

  switch (b.NPOWERID.value) {
    case kEnabling:
      if (b.BFIRSTOK.value && b.BSECONDOK.value && b.BTHRIDOK.value) plc_set_member(b.NPOWERID, kBrakeDelay);
      break;
    case kBrakeDelay:
      if (plc_ton(b.TONDELAYBRAKEOPEN, true, plc_ms(800))) {
        ZSET(G_BOZAXISHOLDBRAKE, true);
        plc_ton_reset(b.TONDELAYBRAKEOPEN);
        plc_set_member(b.NPOWERID, kIdle);
      }
      break;
    case kBrakeOn:
      ZSET(G_BOZAXISHOLDBRAKE, false);
      if (plc_ton(b.TONPOWEROFF, true, plc_ms(800))) {
        plc_ton_reset(b.TONPOWEROFF);
        plc_set_member(b.NPOWERID, kPowerOff);
      }
      break;
    case kPowerOff:
      ZIN(G_ZPOWER, ENABLE, 0);
      plc_set_member(b.NPOWERID, kIdle);
      break;
    case kFault:
      ZSET(G_BOZAXISHOLDBRAKE, false);
      ZIN(G_ZPOWER, ENABLE, 0);
      break;
    default:
      break;
  }
  // The brake delay runs only in its state: it starts again from 0 on every power edge and whenever
  // the sequence has left the state, so a second power-on waits its full 800 ms too.
  if (b.NPOWERID.value != kBrakeDelay) plc_ton_reset(b.TONDELAYBRAKEOPEN);

  if (ZG(G_BISZAXISIMULATECONFIG)) ZSET(G_BOZAXISHOLDBRAKE, false);
  const UDINT low = ZG(G_BVKT2000ZAXISBRAKE) & 0xFFu;
  ZSET(G_BVKT2000ZAXISBRAKE, ZG(G_BOZAXISHOLDBRAKE) ? (low | 1u) : (low & ~1u));
}
