// Self-tuning of the height-following loop (FB_ZAXISSELFTUNING): lifts the head, then runs the
// controller's self-tuning FBZSELFTTUNING and publishes the three tuned values.
//
// A lift that is refused or ends without its reply, and tuned values that are not numbers of at
// least 0, end the self-tuning with the calibration alarm (the old values kept). A pause, a program
// stop or an emergency stop ends it in any state (a running tuning through the stop); nothing
// resumes it.
#include <cmath>
#include <cstring>

#include "plc/program/zaxis/z_support.h"

namespace {

constexpr INT kIdle = 0;
constexpr INT kLift = 2;
constexpr INT kLiftWait = 3;
constexpr INT kTune = 5;
constexpr INT kPaused = 10;
constexpr INT kFailed = 20;

void go(FB_ZAXISSELFTUNING* data__, INT s) { plc_set_member(data__->SELFTUNINGSTATE, s); }

// The tuned delays and acceleration: numbers of at least 0.
bool results_usable(const MC_MOVESELFTUNING& t) {
  for (LREAL v : {t.CF.value, t.FH.value, t.ACCELERATION.value})
    if (!(std::isfinite(v) && v >= 0.0)) return false;
  return true;
}

void failed(FB_ZAXISSELFTUNING* data__) {
  ZSET(G_BTRACALIBRATIONCHECK, true);
  go(data__, kIdle);
}

}  // namespace

void FB_ZAXISSELFTUNING_init__(FB_ZAXISSELFTUNING* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->SELFTUNINGSTATE, 0, retain);
  FB_ZAXISSELFTUNING_REFS(ZAXIS_BIND_REF)
  FB_ZAXISSELFTUNING_INSTANCES(ZAXIS_BIND_INSTANCE)
  zaxis_bind_ncaddr(data__);
}

void FB_ZAXISSELFTUNING_body__(FB_ZAXISSELFTUNING* data__) {
  if (!plc_block_runs(data__)) return;
  FB_ZAXISSELFTUNING& b = *data__;
  MC_MOVESELFTUNING& tuning = *b.FBZSELFTTUNING;

  ZIN(FBZSELFTTUNING, CURHEIGHT, ZG(G_FZAXISHEIGHT));
  if (plc_load_flags(&tuning.AXIS.flags) == 0) std::memcpy(&tuning.AXIS.value, b.AXIS_Z.value.get(), sizeof(AXIS_REF));
  MC_MOVESELFTUNING_body__(&tuning);
  if (PLC_MAY_WRITE(AXIS_Z)) std::memcpy(b.AXIS_Z.value.get(), &tuning.OUTAXIS.value, sizeof(AXIS_REF));

  const bool pause_or_stop = ZG(G_BPLCPAUSEBUFFER) || ZG(G_BPLCSTOPBUFFER) || plc_emergency_stop();
  switch (b.SELFTUNINGSTATE.value) {
    case kIdle:
      if (ZG(G_BZAXISSELFTUNING)) {
        go(data__, kLift);
        ZSET(G_BZAXISSELFTUNING, false);
        ZSET(G_ZAXISSELFTUNINGDONE, false);
        ZSET(G_BZLIFTINGEXECUTE, false);
        ZSET(G_BZLIFTINGDONE, false);
      }
      break;
    case kLift:
      if (pause_or_stop) {
        go(data__, kIdle);
        break;
      }
      ZSET(G_BZLIFTINGEXECUTE, true);
      go(data__, kLiftWait);
      break;
    case kLiftWait:
      if (pause_or_stop) {
        // The lift ends itself on a pause or a stop; a request it has not taken yet is withdrawn.
        ZSET(G_BZLIFTINGEXECUTE, false);
        go(data__, kIdle);
        break;
      }
      switch (zaxis_lift_wait(data__, ZG(G_BZLIFTINGEXECUTE) != 0)) {
        case ZLift::kDone: go(data__, kTune); break;
        case ZLift::kFailed: failed(data__); break;
        default: break;
      }
      break;
    case kTune:
      ZIN(FBZSELFTTUNING, EXECUTE, 1);
      if (ZOUT(FBZSELFTTUNING, DONE)) {
        ZIN(FBZSELFTTUNING, EXECUTE, 0);
        if (results_usable(tuning)) {
          ZSET(G_ZAXISSELFTUNINGCF, tuning.CF.value);
          ZSET(G_ZAXISSELFTUNINGFH, tuning.FH.value);
          ZSET(G_ZAXISSELFTUNINGACC, tuning.ACCELERATION.value);
          ZSET(G_ZAXISSELFTUNINGDONE, true);
          go(data__, kIdle);
        } else {
          failed(data__);
        }
      } else if (ZOUT(FBZSELFTTUNING, COMMANDABORTED) || ZOUT(FBZSELFTTUNING, ERROR)) {
        go(data__, kFailed);
      }
      if (pause_or_stop) go(data__, kPaused);
      break;
    case kPaused:
      ZIN(FBZSELFTTUNING, EXECUTE, 0);
      if (ZSTOP_WAIT() != StopWait::kStopping) go(data__, kIdle);
      break;
    case kFailed:
      ZIN(FBZSELFTTUNING, EXECUTE, 0);
      go(data__, kIdle);
      break;
    default:
      break;
  }

  if (ZG(G_BPLCRESETBUFFER)) {
    go(data__, kIdle);
    ZIN(FBZSELFTTUNING, EXECUTE, 0);
    ZSET(G_BZAXISSELFTUNING, false);
    ZSET(G_ZAXISSELFTUNINGDONE, false);
  }
}
