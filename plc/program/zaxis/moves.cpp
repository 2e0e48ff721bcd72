// Z point-to-point moves: absolute (FB_ZAXISABSCONTROL: located input, M112, process request) and
// relative (FB_ZAXISRELCONTROL: M111, process request, HMI step). Each request acts on its rising
// edge. G_ZMOVEABS and G_ZMOVEREL are shared with the lift and the cyclic move: a request takes its
// instance (stop_wait.h) and starts only once the instance is free of any earlier command (11, 12),
// which a stop ends; a block that lost its instance to a newer request ends without done. A pause
// waits in 20 for the start command where the request may resume, else the move ends through a
// stop (21); a program stop, a reset or an emergency stop end a paused move for good.
#include "plc/program/zaxis/z_support.h"

namespace {

constexpr INT kIdle = 0;
constexpr INT kResumable = 1;  // M-code (and located input / HMI step): resumes after a pause
constexpr INT kProcess = 2;    // process request: a pause ends it
constexpr INT kStarting = 10;  // 11 and 12: the start of 1 and 2 on a free instance
constexpr INT kStartResumable = kStarting + kResumable;
constexpr INT kStartProcess = kStarting + kProcess;
constexpr INT kPaused = 20;
constexpr INT kStopping = 21;
constexpr INT kHmiStep = 30;
constexpr INT kHmiStepStop = 31;

// States in which the block holds its move instance.
bool holding(INT s) {
  return s == kResumable || s == kProcess || s == kStartResumable || s == kStartProcess || s == kPaused;
}

// States in which the block holds G_ZMOVESTOP.
bool holds_stop(INT s) { return s == kPaused || s == kStopping || s == kHmiStepStop; }

// A newer request of another block took the instance: the move ends here, without done, and leaves
// the instance (and a paused move's stop) to its new holder.
template <class M>
bool lost(__IEC_INT_t& state, const M& move, int32_t holder) {
  if (!holding(state.value) || plc_holds(move, holder)) return false;
  plc_set_member(state, kIdle);
  return true;
}

// States 20 and 21 of both blocks: G_ZMOVESTOP until done. 20 resumes through the start (11) on the
// start command; a program stop, a reset or an emergency stop turn it into 21. A stop that ends
// without being in force ends the move.
template <class B, class M>
void stop_state(B* data__, __IEC_INT_t& state, M& move, int32_t holder) {
  ZIN(G_ZMOVESTOP, EXECUTE, 1);
  if (state.value == kPaused &&
      plc_paused(false, ZG(G_BPLCSTOPBUFFER) != 0, ZG(G_BPLCRESETBUFFER) != 0) == Paused::kEnd)
    plc_set_member(state, kStopping);
  if (ZSTOP_GIVEN_UP()) {
    ZIN(G_ZMOVESTOP, EXECUTE, 0);
    plc_set_member(state, kIdle);
  } else if (ZOUT(G_ZMOVESTOP, DONE)) {
    if (state.value == kStopping) {
      ZIN(G_ZMOVESTOP, EXECUTE, 0);
      plc_set_member(state, kIdle);
    } else if (ZG(G_BPLCSTARTBUFFER)) {
      ZIN(G_ZMOVESTOP, EXECUTE, 0);
      plc_set_member(state, kStartResumable);
    }
  }
  if (state.value == kIdle) plc_release(move, holder);
}

// Pause and stop of a running or starting move: the M-code move pauses (20) or stops (21); the process
// move stops on either.
template <class B>
bool paused_or_stopped(B* data__, __IEC_INT_t& state) {
  const bool pause = ZG(G_BPLCPAUSEBUFFER) != 0, stop = ZG(G_BPLCSTOPBUFFER) != 0;
  const bool resumable = state.value == kResumable || state.value == kStartResumable;
  if (resumable && pause && !stop) {
    plc_set_member(state, kPaused);
  } else if (pause || stop) {
    plc_set_member(state, kStopping);
  } else {
    return false;
  }
  return true;
}

// A target that is no number, or a speed below 0 or of no number, is refused at the request: no move,
// no reply, a move under way goes on, and an M code waits for the reset (the M-code service refuses
// such words with its alarm first).
bool numbers(LREAL target, LREAL speed) { return std::isfinite(target) && speed >= 0.0 && std::isfinite(speed); }

// One scan of states 1, 2, 11 and 12: the start on a free instance, then the move until done (`done`
// gives the replies); a pause or a stop on the way as paused_or_stopped says.
template <class B, class M, class Inputs, class Done>
void run_move(B* data__, __IEC_INT_t& state, M& move, int32_t holder, Inputs inputs, Done done) {
  if (state.value > kStarting) {
    if (paused_or_stopped(data__, state) || !plc_motion_start(move, *data__->G_ZMOVESTOP)) return;
    plc_set_member(state, state.value - kStarting);
  }
  plc_set_unforced(move.EXECUTE, 1);
  inputs();
  if (move.DONE.value) {
    plc_set_unforced(move.EXECUTE, 0);
    done();
    plc_release(move, holder);
    plc_set_member(state, kIdle);
  } else if (paused_or_stopped(data__, state)) {
  } else if (move.COMMANDABORTED.value || move.ERROR.value) {
    plc_set_unforced(move.EXECUTE, 0);
    plc_release(move, holder);
    plc_set_member(state, kIdle);
  }
}

template <class M>
void reset_move(__IEC_INT_t& state, M& move, MC_STOP& stop, int32_t holder) {
  plc_set_member(state, kIdle);
  plc_set_unforced(move.EXECUTE, 0);
  plc_set_unforced(stop.EXECUTE, 0);
  plc_release(move, holder);
}

}  // namespace

void FB_ZAXISABSCONTROL_init__(FB_ZAXISABSCONTROL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->NABSSTATE, 0, retain);
  plc_init_member(data__->DTARGETPOS, 0.0, retain);
  plc_init_member(data__->DTARGETVEL, 0.0, retain);
  plc_init_member(data__->BABSDONE, 0, retain);
  R_TRIG_init__(&data__->RTRIGGER, retain);
  FB_ZAXISABSCONTROL_REFS(ZAXIS_BIND_REF)
  FB_ZAXISABSCONTROL_INSTANCES(ZAXIS_BIND_INSTANCE)
}

void FB_ZAXISABSCONTROL_body__(FB_ZAXISABSCONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  FB_ZAXISABSCONTROL& b = *data__;
  MC_MOVEABSOLUTE& move = *b.G_ZMOVEABS;
  constexpr int32_t holder = zaxis_holder::kAbsolute;

  if (plc_rtrig(b.RTRIGGER, ZG(G_BIZABSEXECUTE) || ZG(G_BZABSEXECUTE) || ZG(G_BZAXISABSMOVEM))) {
    ZSET(G_BOZABSDONE, false);
    ZSET(G_BZABSDONE, false);
    plc_set_member(b.BABSDONE, 0);
    INT kind = kProcess;
    LREAL target = ZG(G_FZABSPOSITION), speed = ZG(G_FZABSVELOCITY);
    if (ZG(G_BIZABSEXECUTE)) {
      kind = kResumable;
      target = ZG(G_FIZABSPOSITION);
      speed = ZG(G_FIZABSVELOCITY);
    } else if (ZG(G_BZAXISABSMOVEM)) {
      kind = kResumable;
      target = ZG(G_DZAXISABSMOVEPOSM);
      speed = ZG(G_DZAXISABSMOVEVELM);
      ZSET(G_BZAXISABSMOVEM, false);
    }
    speed = zaxis_speed(speed, ZG(G_FZAXISVEL));
    if (numbers(target, speed)) {
      plc_set_member(b.DTARGETPOS, target);
      plc_set_member(b.DTARGETVEL, speed);
      if (holds_stop(b.NABSSTATE.value)) plc_start_after_stop(move);
      plc_take(move, holder);
      plc_set_member(b.NABSSTATE, kStarting + kind);
    }
  }

  if (!lost(b.NABSSTATE, move, holder)) {
    switch (b.NABSSTATE.value) {
      case kResumable:
      case kProcess:
      case kStartResumable:
      case kStartProcess: {
        const bool resumable = b.NABSSTATE.value == kResumable || b.NABSSTATE.value == kStartResumable;
        run_move(
            data__, b.NABSSTATE, move, holder,
            [&] {
              ZIN(G_ZMOVEABS, POSITION, b.DTARGETPOS.value);
              ZIN(G_ZMOVEABS, VELOCITY, b.DTARGETVEL.value);
            },
            [&] {
              ZSET(G_BOZABSDONE, true);
              ZSET(G_BZABSDONE, true);
              plc_set_member(b.BABSDONE, 1);
              if (resumable) {
                zaxis_acknowledge(data__, zaxis_ack::kM112Absolute);
                zaxis_acknowledge(data__, zaxis_ack::kM518Absolute);
              }
            });
        break;
      }
      case kPaused:
      case kStopping:
        ZIN(G_ZMOVEABS, EXECUTE, 0);
        stop_state(data__, b.NABSSTATE, move, holder);
        break;
      default:
        break;
    }
  }

  if (ZG(G_BPLCRESETBUFFER)) reset_move(b.NABSSTATE, move, *b.G_ZMOVESTOP, holder);
}

void FB_ZAXISRELCONTROL_init__(FB_ZAXISRELCONTROL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->NRELSTATE, 0, retain);
  plc_init_member(data__->BRELEXECUTE, 0, retain);
  plc_init_member(data__->DRELDISTANCE, 0.0, retain);
  plc_init_member(data__->DTARGETPOS, 0.0, retain);
  plc_init_member(data__->DTARGETVEL, 0.0, retain);
  R_TRIG_init__(&data__->RTRIGGER, retain);
  FB_ZAXISRELCONTROL_REFS(ZAXIS_BIND_REF)
  FB_ZAXISRELCONTROL_INSTANCES(ZAXIS_BIND_INSTANCE)
  zaxis_bind_ncaddr(data__);
}

void FB_ZAXISRELCONTROL_body__(FB_ZAXISRELCONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  FB_ZAXISRELCONTROL& b = *data__;
  MC_MOVERELATIVE& move = *b.G_ZMOVEREL;
  constexpr int32_t holder = zaxis_holder::kRelative;
  const LREAL setpos = b.AXIS_Z.value->NCTOPLC.SETPOS;

  if (plc_rtrig(b.RTRIGGER, b.BRELEXECUTE.value || ZG(G_BZRELEXECUTE) || ZG(G_BZAXISRELMOVEM))) {
    ZSET(G_BZRELDONE, false);
    INT next = kHmiStep;
    LREAL distance = b.DRELDISTANCE.value;
    LREAL speed = ZG(G_BRAPID) ? ZG(G_FZAXISFASTVEL) : ZG(G_FZAXISSLOWVEL);
    if (ZG(G_BZAXISRELMOVEM)) {
      next = kStartResumable;
      distance = ZG(G_DZAXISRELMOVEDISM);
      speed = ZG(G_DZAXISRELMOVEVELM);
      ZSET(G_BZAXISRELMOVEM, false);
    } else if (ZG(G_BZRELEXECUTE)) {
      next = kStartProcess;
      distance = ZG(G_FZRELDISTANCE);
      speed = ZG(G_FZRELVELOCITY);
    }
    speed = zaxis_speed(speed, ZG(G_FZAXISVEL));
    plc_set_member(b.BRELEXECUTE, 0);
    if (numbers(setpos + distance, speed)) {
      plc_set_member(b.DTARGETPOS, setpos + distance);
      plc_set_member(b.DTARGETVEL, speed);
      if (holds_stop(b.NRELSTATE.value)) plc_start_after_stop(move);
      plc_take(move, holder);
      plc_set_member(b.NRELSTATE, next);
    }
  }

  if (!lost(b.NRELSTATE, move, holder)) {
    switch (b.NRELSTATE.value) {
      case kResumable:
      case kProcess:
      case kStartResumable:
      case kStartProcess: {
        const bool resumable = b.NRELSTATE.value == kResumable || b.NRELSTATE.value == kStartResumable;
        run_move(
            data__, b.NRELSTATE, move, holder,
            [&] {
              ZIN(G_ZMOVEREL, VELOCITY, b.DTARGETVEL.value);
              ZIN(G_ZMOVEREL, DISTANCE, b.DTARGETPOS.value - setpos);
            },
            [&] {
              ZSET(G_BZRELDONE, true);
              if (resumable) zaxis_acknowledge(data__, zaxis_ack::kM111Relative);
            });
        break;
      }
      case kPaused:
      case kStopping:
        ZIN(G_ZMOVEREL, EXECUTE, 0);
        stop_state(data__, b.NRELSTATE, move, holder);
        break;
      case kHmiStep:
        plc_set_member(b.NRELSTATE, ZAXISSTATE() == zaxis_state::kFollowing ? kHmiStepStop : kStartResumable);
        break;
      case kHmiStepStop:
        if (const StopWait w = ZSTOP_WAIT(); w != StopWait::kStopping)
          plc_set_member(b.NRELSTATE, w == StopWait::kStopped ? kStartResumable : kIdle);
        break;
      default:
        break;
    }
  }

  if (ZG(G_BPLCRESETBUFFER)) reset_move(b.NRELSTATE, move, *b.G_ZMOVESTOP, holder);
}
