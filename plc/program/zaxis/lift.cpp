// Z lift (FB_ZAXISLIFTSETCOORD): the process and touch-panel lifts by the real-time calibration
// command (which lifts Z to the lift coordinate), the M143 lift by an absolute move; following is
// ended first. Z already at or above the lift coordinate answers at once. G_ZMOVEABS is shared with
// the absolute block and the cyclic move: the M143 lift takes it and starts on a free instance (4);
// a newer request of another block on it ends the lift without done.
#include <algorithm>

#include "plc/program/zaxis/z_support.h"

namespace {

constexpr DINT kIdle = 0;
constexpr DINT kM143Start = 4;
constexpr DINT kM143Move = 5;
constexpr int32_t kHolder = zaxis_holder::kLift;
constexpr DINT kDone = 7;
constexpr DINT kLift = 10;
constexpr DINT kLiftFollowOut = 11;
constexpr DINT kLiftFollowOutWait = 12;
constexpr DINT kLiftRun = 14;
constexpr DINT kStopping = 20;
constexpr DINT kPanel = 25;
constexpr DINT kPanelStop = 26;
constexpr DINT kPanelFollowOut = 27;
constexpr DINT kPanelFollowOutWait = 28;
constexpr DINT kPanelRun = 30;

void set_state(FB_ZAXISLIFTSETCOORD* data__, DINT s) { plc_set_member(data__->NLIFTSTATE, s); }

// States 14 and 30: the lift by the real-time calibration command. True when it ended.
bool run_lift(FB_ZAXISLIFTSETCOORD* data__) {
  ZIN(FBZREALTIMECAL, EXECUTE, 1);
  ZSET(G_BLIFTING, true);
  if (ZOUT(FBZREALTIMECAL, DONE)) {
    const LREAL actpos = data__->AXIS_Z.value->NCTOPLC.ACTPOS;
    if (ZG(G_FLIFTCOORD) - 0.5 <= actpos && ZG(G_NIZSENSORVALUE) < ZG(G_NZLIFTSENSORMIN))
      ZSET(G_ZLIFTSENSORMINALARM, true);
    ZIN(FBZREALTIMECAL, EXECUTE, 0);
    ZSET(G_BLIFTING, false);
    ZSET(G_BZLIFTINGDONE, true);
    set_state(data__, kDone);
    return true;
  }
  if (ZOUT(FBZREALTIMECAL, COMMANDABORTED) || ZOUT(FBZREALTIMECAL, ERROR)) {
    ZIN(FBZREALTIMECAL, EXECUTE, 0);
    ZSET(G_BLIFTING, false);
    set_state(data__, kIdle);
    return true;
  }
  return false;
}

// States 12 and 28: the wait for the follow-out. It goes on to the lift when done; a failed
// follow-out (its alarm is the follow-out's), a lost Z, a pause or a stop end the lift unserved.
void follow_out_wait(FB_ZAXISLIFTSETCOORD* data__) {
  switch (zaxis_follow_out_wait(data__)) {
    case ZFollowOut::kDone:
      set_state(data__, data__->NLIFTSTATE.value == kLiftFollowOutWait ? kLiftRun : kPanelRun);
      break;
    case ZFollowOut::kFailed:
      set_state(data__, kIdle);
      break;
    default:
      if (ZG(G_BPLCPAUSEBUFFER) || ZG(G_BPLCSTOPBUFFER)) set_state(data__, kIdle);
      break;
  }
}

}  // namespace

void FB_ZAXISLIFTSETCOORD_init__(FB_ZAXISLIFTSETCOORD* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->NLIFTSTATE, 0, retain);
  plc_init_member(data__->DTARGETCOORD, 0.0, retain);
  plc_init_member(data__->DTARGETVEL, 0.0, retain);
  FB_ZAXISLIFTSETCOORD_REFS(ZAXIS_BIND_REF)
  FB_ZAXISLIFTSETCOORD_INSTANCES(ZAXIS_BIND_INSTANCE)
  zaxis_bind_ncaddr(data__);
}

void FB_ZAXISLIFTSETCOORD_body__(FB_ZAXISLIFTSETCOORD* data__) {
  if (!plc_block_runs(data__)) return;
  FB_ZAXISLIFTSETCOORD& b = *data__;
  const DINT axis_state = ZAXISSTATE();
  // A pause, a program stop or a reset ends a running lift through the stop.
  const bool pause_or_reset = ZG(G_BPLCPAUSEBUFFER) || ZG(G_BPLCSTOPBUFFER) || ZG(G_BPLCRESETBUFFER);

  // The M143 lift starts on a free G_ZMOVEABS; the move is raised in the same scan.
  if (b.NLIFTSTATE.value == kM143Start) {
    ZSET(G_BLIFTING, true);
    if (!plc_holds(*b.G_ZMOVEABS, kHolder)) {
      ZSET(G_BLIFTING, false);
      set_state(data__, kIdle);
    } else if (pause_or_reset) {
      ZSET(G_BLIFTING, false);
      set_state(data__, kStopping);
    } else if (plc_motion_start(*b.G_ZMOVEABS, *b.G_ZMOVESTOP)) {
      set_state(data__, kM143Move);
    }
  }

  switch (b.NLIFTSTATE.value) {
    case kIdle: {
      const bool m143 = ZG(G_BZAXISUPLIFTM143) != 0, panel = ZG(G_BZTOUCHPANELAUTOLIFTEXCUT) != 0;
      if (!(ZG(G_BZLIFTINGEXECUTE) || m143 || panel)) break;
      const LREAL actpos = b.AXIS_Z.value->NCTOPLC.ACTPOS;
      const LREAL lift = ZG(G_FLIFTCOORD);
      const LREAL speed = ZG(G_DLIFTVELOCITY);
      if (!std::isfinite(lift) || (m143 && (!std::isfinite(ZG(G_DM143POS)) || !(speed >= 0.0) || !std::isfinite(speed)))) {
        // A lift coordinate or target that is no number, a speed below 0 or of no number: refused,
        // nothing moves and nothing is answered done (M106 and M143 wait for the reset).
        ZSET(G_BZLIFTINGDONE, false);
      } else if (actpos < lift) {
        if (m143) {
          // A lift never moves down: the target is at least where Z stands and the lift coordinate.
          plc_take(*b.G_ZMOVEABS, kHolder);
          set_state(data__, kM143Start);
          plc_set_member(b.DTARGETCOORD, std::max({ZG(G_DM143POS), actpos, lift}));
          plc_set_member(b.DTARGETVEL, ZG(G_DLIFTVELOCITY));
        } else {
          set_state(data__, panel ? kPanel : kLift);
        }
        ZSET(G_BZLIFTINGDONE, false);
      } else {
        zaxis_acknowledge(data__, zaxis_ack::kM106Lift);
        zaxis_acknowledge(data__, zaxis_ack::kM143Lift);
        ZSET(G_BZLIFTINGDONE, true);
      }
      ZSET(G_BLIFTING, false);
      ZSET(G_BZAXISUPLIFTM143, false);
      ZSET(G_BZLIFTINGEXECUTE, false);
      ZSET(G_BZTOUCHPANELAUTOLIFTEXCUT, false);
      break;
    }
    case kM143Move:
      if (!plc_holds(*b.G_ZMOVEABS, kHolder)) {  // a newer request took Z: the lift ends unanswered
        ZSET(G_BLIFTING, false);
        set_state(data__, kIdle);
        break;
      }
      ZIN(G_ZMOVEABS, EXECUTE, 1);
      ZIN(G_ZMOVEABS, VELOCITY, b.DTARGETVEL.value);
      ZIN(G_ZMOVEABS, POSITION, b.DTARGETCOORD.value);
      ZSET(G_BLIFTING, true);
      if (ZOUT(G_ZMOVEABS, DONE)) {
        ZIN(G_ZMOVEABS, EXECUTE, 0);
        plc_release(*b.G_ZMOVEABS, kHolder);
        zaxis_acknowledge(data__, zaxis_ack::kM143Lift);
        zaxis_acknowledge(data__, zaxis_ack::kM106Lift);
        ZSET(G_BLIFTING, false);
        ZSET(G_BZLIFTINGDONE, true);
        set_state(data__, kDone);
      } else if (ZOUT(G_ZMOVEABS, COMMANDABORTED) || ZOUT(G_ZMOVEABS, ERROR)) {
        ZIN(G_ZMOVEABS, EXECUTE, 0);
        plc_release(*b.G_ZMOVEABS, kHolder);
        ZSET(G_BLIFTING, false);
        set_state(data__, kIdle);
      } else if (pause_or_reset) {
        ZSET(G_BLIFTING, false);
        set_state(data__, kStopping);
      }
      break;
    case kDone:
      set_state(data__, kIdle);
      break;
    case kLift:
      set_state(data__, axis_state == zaxis_state::kStandStill ? kLiftRun
                        : axis_state == zaxis_state::kFollowing ? kLiftFollowOut
                                                                : kIdle);
      break;
    case kLiftFollowOut:
      ZSET(G_BZFOLLOWCLOSE, true);
      set_state(data__, kLiftFollowOutWait);
      break;
    case kLiftFollowOutWait:
    case kPanelFollowOutWait:
      follow_out_wait(data__);
      break;
    case kLiftRun:
      if (!run_lift(data__) && pause_or_reset) {
        ZIN(FBZREALTIMECAL, EXECUTE, 0);
        ZSET(G_BLIFTING, false);
        set_state(data__, kStopping);
      }
      break;
    case kStopping:
      if (plc_holds(*b.G_ZMOVEABS, kHolder)) ZIN(G_ZMOVEABS, EXECUTE, 0);
      ZSET(G_BLIFTING, false);
      if (ZSTOP_WAIT() != StopWait::kStopping) {
        plc_release(*b.G_ZMOVEABS, kHolder);
        set_state(data__, kIdle);
      }
      break;
    case kPanel:
      if (axis_state == 0 || axis_state == zaxis_state::kDisabled || axis_state == zaxis_state::kErrorStop)
        set_state(data__, kIdle);
      else if (axis_state == zaxis_state::kStandStill)
        set_state(data__, kPanelRun);
      else if (axis_state == zaxis_state::kFollowing)
        set_state(data__, kPanelFollowOut);
      else
        set_state(data__, kPanelStop);
      break;
    case kPanelStop:
      if (const StopWait w = ZSTOP_WAIT(); w != StopWait::kStopping)
        set_state(data__, w == StopWait::kStopped ? kPanel : kIdle);
      break;
    case kPanelFollowOut:
      ZSET(G_BZFOLLOWCLOSE, true);
      set_state(data__, kPanelFollowOutWait);
      break;
    case kPanelRun:
      run_lift(data__);
      break;
    default:
      break;
  }

  // The reset withdraws every request at once; a lift under way (the process's, M143's, the touch
  // panel's) ends through the stop, so that Z never runs on to the lift coordinate after it.
  if (ZG(G_BPLCRESETBUFFER)) {
    const bool stopping = b.NLIFTSTATE.value == kStopping || b.NLIFTSTATE.value == kPanelRun;
    ZIN(G_ZMOVEABS, EXECUTE, 0);
    if (!stopping) {
      ZIN(G_ZMOVESTOP, EXECUTE, 0);
      plc_release(*b.G_ZMOVEABS, kHolder);
    }
    ZIN(FBZREALTIMECAL, EXECUTE, 0);
    ZSET(G_BLIFTING, false);
    ZSET(G_BZAXISUPLIFTM143, false);
    ZSET(G_BZLIFTINGEXECUTE, false);
    ZSET(G_BZTOUCHPANELAUTOLIFTEXCUT, false);
    set_state(data__, stopping ? kStopping : kIdle);
  }
  ZSET(G_NTESTLIFTSTATE, b.NLIFTSTATE.value);
}
