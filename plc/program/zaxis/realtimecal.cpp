// Real-time calibration (FB_ZAXISREALTIMECAL): enables the controller's calibration on each lift,
// asks the cutting process for a recalibration lift once per period while a process runs, and runs
// the forced calibration, which a pause, a program stop, a reset or an emergency stop ends through
// the stop.
#include <cmath>

#include "plc/program/zaxis/z_support.h"

namespace {

// Runs two independent state machines per scan: one times the periodic requests, the other drives
// the forced calibration through the inputs and outputs of FBZREALTIMECAL. The timer is evaluated
// before both, so a scan acts on the PT and IN that the previous scan left. A periodic request is
// a handshake: it is raised here, and the next period waits until the flag has been cleared.
constexpr INT kIdle = 0;
constexpr INT kPeriod = 5;
constexpr INT kRequested = 10;
constexpr INT kForce = 5;
constexpr INT kForceStop = 10;

// The period in seconds; 0 when it is not a positive finite number (then no periodic request).
LREAL period(FB_ZAXISREALTIMECAL* data__) {
  const LREAL s = ZG(G_ZREALTIMECALTIME);
  // NaN already fails s > 0.0; isfinite keeps infinity out of the time conversion.
  return std::isfinite(s) && s > 0.0 ? s : 0.0;
}

}  // namespace

void FB_ZAXISREALTIMECAL_init__(FB_ZAXISREALTIMECAL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  TON_init__(&data__->REALTIMECALTON, retain);
  R_TRIG_init__(&data__->R_PROCESSSTART, retain);
  R_TRIG_init__(&data__->R_PROCESSEND1, retain);
  plc_init_member(data__->REALTIMECALSTATE, 0, retain);
  plc_init_member(data__->REALTIMECALFORCESTATE, 0, retain);
  FB_ZAXISREALTIMECAL_REFS(ZAXIS_BIND_REF)
  FB_ZAXISREALTIMECAL_INSTANCES(ZAXIS_BIND_INSTANCE)
}

void FB_ZAXISREALTIMECAL_body__(FB_ZAXISREALTIMECAL* data__) {
  if (!plc_block_runs(data__)) return;
  FB_ZAXISREALTIMECAL& b = *data__;
  TON& ton = b.REALTIMECALTON;

  TON_body__(&ton);
  const bool enabled = ZG(G_BREALTIMECALIBRATE) != 0;
  ZIN(FBZREALTIMECAL, ENABLE, enabled);

  // The trigger runs before enabled is tested, so a start edge seen while disabled is used up and
  // enabling later in that process starts no period.
  if (plc_rtrig(b.R_PROCESSSTART, ZG(G_BOPROCESSSTART) != 0) && enabled) {
    plc_set_member(ton.PT, __real_to_time(period(data__)));
    plc_set_member(ton.IN, 0);
    plc_set_member(b.REALTIMECALSTATE, kPeriod);
  }
  // Handled after the start, so an end edge in the same scan wins.
  if (plc_rtrig(b.R_PROCESSEND1, ZG(G_BOPROCESSEND1) != 0)) {
    plc_set_member(ton.IN, 0);
    ZSET(G_BZREALTIMECALSTART, false);
    plc_set_member(b.REALTIMECALSTATE, kIdle);
  }

  switch (b.REALTIMECALSTATE.value) {
    case kPeriod:
      // The state is kept, so a period that becomes valid during the process starts timing then.
      if (period(data__) <= 0.0) {
        plc_set_member(ton.IN, 0);
        break;
      }
      plc_set_member(ton.PT, __real_to_time(period(data__)));
      plc_set_member(ton.IN, 1);
      if (ton.Q.value) {
        ZSET(G_BZREALTIMECALSTART, true);
        // With IN low the next TON call clears Q, which would otherwise raise another request on
        // the return to kPeriod.
        plc_set_member(ton.IN, 0);
        plc_set_member(b.REALTIMECALSTATE, kRequested);
      }
      break;
    case kRequested:
      // With a period of 60 s and a request cleared after 5 s, the next one comes about 65 s after
      // the first.
      if (!ZG(G_BZREALTIMECALSTART)) plc_set_member(b.REALTIMECALSTATE, kPeriod);
      break;
    default:
      break;
  }

  if (!enabled) ZSET(G_ZREALTIMECANUM, 0.0);

  switch (b.REALTIMECALFORCESTATE.value) {
    case kIdle:
      if (ZG(G_BZREALTIMECAFORCE)) {
        ZSET(G_BZREALTIMECAFORCESUCCEED, false);
        ZSET(G_BZREALTIMECAFORCE, false);
        plc_set_member(b.REALTIMECALFORCESTATE, kForce);
      }
      break;
    case kForce:
      ZIN(FBZREALTIMECAL, FORCE, 1);
      ZIN(FBZREALTIMECAL, EXECUTE, 1);
      // DONE is tested before the pause and stop flags, so a calibration finishing in that scan
      // skips the stop. The success flag was cleared when the request was taken and stays false
      // after an abort or error.
      if (ZOUT(FBZREALTIMECAL, DONE)) {
        if (ZOUT(FBZREALTIMECAL, CALIBRATESUCCEEDED)) ZSET(G_BZREALTIMECAFORCESUCCEED, true);
        ZIN(FBZREALTIMECAL, FORCE, 0);
        ZIN(FBZREALTIMECAL, EXECUTE, 0);
        plc_set_member(b.REALTIMECALFORCESTATE, kIdle);
      } else if (ZOUT(FBZREALTIMECAL, COMMANDABORTED) || ZOUT(FBZREALTIMECAL, ERROR)) {
        ZIN(FBZREALTIMECAL, FORCE, 0);
        ZIN(FBZREALTIMECAL, EXECUTE, 0);
        plc_set_member(b.REALTIMECALFORCESTATE, kIdle);
      } else if (ZG(G_BPLCPAUSEBUFFER) || ZG(G_BPLCSTOPBUFFER) || ZG(G_BPLCRESETBUFFER) || plc_emergency_stop()) {
        ZIN(FBZREALTIMECAL, FORCE, 0);
        ZIN(FBZREALTIMECAL, EXECUTE, 0);
        plc_set_member(b.REALTIMECALFORCESTATE, kForceStop);
      }
      break;
    case kForceStop:
      if (ZSTOP_WAIT() != StopWait::kStopping) plc_set_member(b.REALTIMECALFORCESTATE, kIdle);
      break;
    default:
      break;
  }
}
