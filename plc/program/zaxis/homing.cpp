// Z homing (FB_ZAXISHOMECONTROL): the HMI's home request by G_NHOMINGMODE, set-zero, unhome and the
// restore of the stored datum, all through G_ZHOME.
#include "plc/program/axis/homing_signal.h"
#include "plc/program/zaxis/z_support.h"

namespace {

constexpr INT kIdle = 0;
constexpr INT kHoming = 5;
constexpr INT kStopping = 20;

// MC_HOME2 homing modes.
constexpr INT kDefaultHoming = 0;
constexpr INT kUnHome = 1;
constexpr INT kDirect = 4;
constexpr INT kAbsolute = 5;

constexpr int kHomingAlarmSlot = 343;
constexpr INT kHomingLimitAlarms = 1119;  // 1119 home switch, 1120 negative, 1121 positive limit

void home_to(FB_ZAXISHOMECONTROL* data__, INT mode, LREAL position) {
  ZIN(G_ZHOME, HOMINGMODE, mode);
  ZIN(G_ZHOME, POSITION, position);
  ZIN(G_ZHOME, DISTANCE, 0.0);
  ZIN(G_ZHOME, EXECUTE, 1);
}

// Mode 0 against a limit switch that is not its reference: the alarm number, else 0.
INT limit_alarm(FB_ZAXISHOMECONTROL* data__) {
  return plc_homing_limit_alarm(ZG(G_NZAXISHOMESIGNAL), ZG(G_BZAXISPOSLIMIT) != 0, ZG(G_BZAXISNEGLIMIT) != 0,
                                kHomingLimitAlarms);
}

// Mode 0 needs a home signal it knows (0 home switch, 1 negative, 2 positive limit switch): with any
// other, neither limit switch would stop it. Its parameters must be numbers.
bool default_homing_possible(FB_ZAXISHOMECONTROL* data__) {
  return plc_home_signal_known(ZG(G_NZAXISHOMESIGNAL)) && std::isfinite(ZG(G_DHOMEOFFSET)) &&
         std::isfinite(ZG(G_DHOMEPOSITION));
}

}  // namespace

void FB_ZAXISHOMECONTROL_init__(FB_ZAXISHOMECONTROL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->NHOMESTATE, 0, retain);
  plc_init_member(data__->NRECOVERZDATUMMARKSTATE, 0, retain);
  plc_init_member(data__->BHOMEENABLE, 0, retain);
  R_TRIG_init__(&data__->RTRIGGER, retain);
  R_TRIG_init__(&data__->RTRIGGER2, retain);
  FB_ZAXISHOMECONTROL_REFS(ZAXIS_BIND_REF)
  FB_ZAXISHOMECONTROL_INSTANCES(ZAXIS_BIND_INSTANCE)
  zaxis_bind_ncaddr(data__);
}

void FB_ZAXISHOMECONTROL_body__(FB_ZAXISHOMECONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  FB_ZAXISHOMECONTROL& b = *data__;

  if (plc_rtrig(b.RTRIGGER, b.BHOMEENABLE.value != 0)) {
    plc_set_member(b.NHOMESTATE, 1);
    ZSET(G_BZHOMEDONE, false);
    plc_set_member(b.BHOMEENABLE, 0);
    ZSET(G_DZHOMEINGACTPOS, ZG(G_FZCOORDINATE));
  }

  switch (b.NHOMESTATE.value) {
    case 1: {
      const INT mode = ZG(G_NHOMINGMODE);
      if (mode == 2) {
        home_to(data__, kDirect, 0.0);
      } else if (mode == 1) {
        home_to(data__, kAbsolute, 0.0);
      } else if (mode == 0) {
        if (!default_homing_possible(data__)) {  // refused: nothing moves, Z stays not homed
          plc_set_member(b.NHOMESTATE, kIdle);
          break;
        }
        ZIN(G_ZHOME, HOMINGMODE, kDefaultHoming);
        ZIN(G_ZHOME, POSITION, ZG(G_DHOMEPOSITION));
        ZIN(G_ZHOME, BCALIBRATIONCAM, ZG(G_BZAXISZERO));
        const LREAL offset = ZG(G_DHOMEOFFSET);
        const INT signal = ZG(G_NZAXISHOMESIGNAL);
        ZIN(G_ZHOME, DISTANCE, signal == 0 ? offset : signal == 1 ? -std::fabs(offset) : std::fabs(offset));
      }
      ZIN(G_ZHOME, EXECUTE, 1);
      plc_set_member(b.NHOMESTATE, kHoming);
      break;
    }
    case kHoming: {
      ZIN(G_ZHOME, BCALIBRATIONCAM, ZG(G_BZAXISZERO));
      // A limit switch that is not the reference wins, also over done in the same scan: such a
      // homing stops with its alarm and is no homing done.
      const INT alarm = ZG(G_NHOMINGMODE) == 0 ? limit_alarm(data__) : 0;
      if (alarm != 0) {
        plc_set_alarm_slot(data__, kHomingAlarmSlot, alarm);
        plc_set_member(b.NHOMESTATE, kStopping);
      } else if (ZOUT(G_ZHOME, DONE)) {
        ZIN(G_ZHOME, EXECUTE, 0);
        plc_set_member(b.NHOMESTATE, kIdle);
        ZSET(G_BZHOMEDONE, true);
      } else if (ZG(G_BPLCPAUSEBUFFER)) {
        plc_set_member(b.NHOMESTATE, kStopping);
      } else if (ZOUT(G_ZHOME, COMMANDABORTED) || ZOUT(G_ZHOME, ERROR)) {
        ZIN(G_ZHOME, EXECUTE, 0);
        plc_set_member(b.NHOMESTATE, kIdle);
      }
      break;
    }
    case kStopping:
      ZIN(G_ZHOME, EXECUTE, 0);
      if (ZSTOP_WAIT() != StopWait::kStopping) plc_set_member(b.NHOMESTATE, kIdle);
      break;
    default:
      break;
  }
  ZSET(G_NZHOMESTATE, b.NHOMESTATE.value);

  // Set zero, unhome and the datum restore share G_ZHOME with the homing: they wait while a homing
  // runs and until the instance shows no earlier command, so that none of them is answered by another
  // command's done. Set zero and the datum restore make
  // Z homed only when they were done.
  const bool homing = b.NHOMESTATE.value != kIdle || !plc_may_raise(*data__->G_ZHOME);
  if (ZG(G_BSETZZEROPOS) && !homing) {
    home_to(data__, kDirect, 0.0);
    if (ZOUT(G_ZHOME, DONE) || ZOUT(G_ZHOME, ERROR)) {
      if (ZOUT(G_ZHOME, DONE)) ZSET(G_BZHOMEDONE, true);
      ZIN(G_ZHOME, EXECUTE, 0);
      ZSET(G_BSETZZEROPOS, false);
    }
  }
  if (ZG(G_BCLEANZHOMED) && !homing) {
    ZIN(G_ZHOME, HOMINGMODE, kUnHome);
    ZIN(G_ZHOME, DISTANCE, 0.0);
    ZIN(G_ZHOME, EXECUTE, 1);
    ZSET(G_BZHOMEDONE, false);
    if (ZOUT(G_ZHOME, DONE) || ZOUT(G_ZHOME, ERROR)) {
      ZIN(G_ZHOME, EXECUTE, 0);
      ZSET(G_BCLEANZHOMED, false);
    }
  }
  if (plc_rtrig(b.RTRIGGER2, ZG(G_BRECOVERZDATUMMARK) != 0)) {
    ZSET(G_BRECOVERZDATUMMARK, false);
    plc_set_member(b.NRECOVERZDATUMMARKSTATE, 1);
  }
  if (b.NRECOVERZDATUMMARKSTATE.value == 1 && !homing) {
    if (!std::isfinite(ZG(G_ZDATUMMARK1))) {  // no stored datum to restore: refused
      plc_set_member(b.NRECOVERZDATUMMARKSTATE, 0);
    } else {
      home_to(data__, kDirect, ZG(G_ZDATUMMARK1));
    }
  }
  if (b.NRECOVERZDATUMMARKSTATE.value == 1 && !homing) {
    if (ZOUT(G_ZHOME, DONE) || ZOUT(G_ZHOME, ERROR)) {
      if (ZOUT(G_ZHOME, DONE)) ZSET(G_BZHOMEDONE, true);
      ZIN(G_ZHOME, EXECUTE, 0);
      ZSET(G_BSETZZEROPOS, false);
      plc_set_member(b.NRECOVERZDATUMMARKSTATE, 0);
    }
  }

  // A reset ends a homing; it reports no homing done (a broken-off homing leaves Z not homed). A
  // search for the home switch under way ends through the stop, so that Z never runs on with nothing
  // watching it.
  if (ZG(G_BPLCRESETBUFFER)) {
    const bool searching =
        (b.NHOMESTATE.value == kHoming && ZG(G_NHOMINGMODE) == 0) || b.NHOMESTATE.value == kStopping;
    plc_set_member(b.NHOMESTATE, searching ? kStopping : kIdle);
    if (!searching) ZIN(G_ZMOVESTOP, EXECUTE, 0);
    ZSET(G_NZHOMESTATE, b.NHOMESTATE.value);
    ZIN(G_ZHOME, EXECUTE, 0);
    ZSET(G_BSETZZEROPOS, false);
    ZSET(G_BCLEANZHOMED, false);
  }
}
