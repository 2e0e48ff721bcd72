// Z point-to-point moves: absolute (FB_ZAXISABSCONTROL: located input, M112, process request) and
// relative (FB_ZAXISRELCONTROL: M111, process request, HMI step). Each request acts on its rising
// edge; a pause waits in 20 for the start command where the request may resume, else the move ends
// through a stop (21).
#include "plc/program/zaxis/z_support.h"

namespace {

constexpr INT kIdle = 0;
constexpr INT kResumable = 1;  // M-code (and located input / HMI step): resumes after a pause
constexpr INT kProcess = 2;    // process request: a pause ends it
constexpr INT kPaused = 20;
constexpr INT kStopping = 21;
constexpr INT kHmiStep = 30;
constexpr INT kHmiStepStop = 31;

// States 20 and 21 of both blocks: G_ZMOVESTOP until done; 20 resumes on the start command. A stop
// that ends without being in force ends the move.
template <class B>
void stop_state(B* data__, __IEC_INT_t& state) {
  ZIN(G_ZMOVESTOP, EXECUTE, 1);
  if (ZSTOP_GIVEN_UP()) {
    ZIN(G_ZMOVESTOP, EXECUTE, 0);
    plc_set_member(state, kIdle);
  } else if (ZOUT(G_ZMOVESTOP, DONE)) {
    if (state.value == kStopping) {
      ZIN(G_ZMOVESTOP, EXECUTE, 0);
      plc_set_member(state, kIdle);
    } else if (ZG(G_BPLCSTARTBUFFER)) {
      ZIN(G_ZMOVESTOP, EXECUTE, 0);
      plc_set_member(state, kResumable);
    }
  }
}

// Pause and stop of a running move: state 1 pauses (20) or stops (21); state 2 stops on either.
template <class B>
bool paused_or_stopped(B* data__, __IEC_INT_t& state) {
  const bool pause = ZG(G_BPLCPAUSEBUFFER) != 0, stop = ZG(G_BPLCSTOPBUFFER) != 0;
  if (state.value == kResumable && pause) {
    plc_set_member(state, kPaused);
  } else if (pause || stop) {
    plc_set_member(state, kStopping);
  } else {
    return false;
  }
  return true;
}

// A target or speed that is no number is refused at the request: no move, no reply, and an M code
// waits for the reset.
void refuse_non_numbers(__IEC_INT_t& state, const __IEC_LREAL_t& target, const __IEC_LREAL_t& speed) {
  if (!std::isfinite(target.value) || !std::isfinite(speed.value)) plc_set_member(state, kIdle);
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

  if (plc_rtrig(b.RTRIGGER, ZG(G_BIZABSEXECUTE) || ZG(G_BZABSEXECUTE) || ZG(G_BZAXISABSMOVEM))) {
    ZSET(G_BOZABSDONE, false);
    ZSET(G_BZABSDONE, false);
    plc_set_member(b.BABSDONE, 0);
    if (ZG(G_BIZABSEXECUTE)) {
      plc_set_member(b.NABSSTATE, kResumable);
      plc_set_member(b.DTARGETPOS, ZG(G_FIZABSPOSITION));
      plc_set_member(b.DTARGETVEL, ZG(G_FIZABSVELOCITY));
    } else if (ZG(G_BZAXISABSMOVEM)) {
      plc_set_member(b.NABSSTATE, kResumable);
      plc_set_member(b.DTARGETPOS, ZG(G_DZAXISABSMOVEPOSM));
      plc_set_member(b.DTARGETVEL, ZG(G_DZAXISABSMOVEVELM));
      ZSET(G_BZAXISABSMOVEM, false);
    } else {
      plc_set_member(b.NABSSTATE, kProcess);
      plc_set_member(b.DTARGETPOS, ZG(G_FZABSPOSITION));
      plc_set_member(b.DTARGETVEL, ZG(G_FZABSVELOCITY));
    }
    if (b.DTARGETVEL.value == 0.0) plc_set_member(b.DTARGETVEL, ZG(G_FZAXISVEL));
    refuse_non_numbers(b.NABSSTATE, b.DTARGETPOS, b.DTARGETVEL);
  }

  switch (b.NABSSTATE.value) {
    case kResumable:
    case kProcess:
      ZIN(G_ZMOVEABS, EXECUTE, 1);
      ZIN(G_ZMOVEABS, POSITION, b.DTARGETPOS.value);
      ZIN(G_ZMOVEABS, VELOCITY, b.DTARGETVEL.value);
      if (ZOUT(G_ZMOVEABS, DONE)) {
        ZIN(G_ZMOVEABS, EXECUTE, 0);
        ZSET(G_BOZABSDONE, true);
        ZSET(G_BZABSDONE, true);
        plc_set_member(b.BABSDONE, 1);
        if (b.NABSSTATE.value == kResumable) {
          zaxis_acknowledge(data__, zaxis_ack::kM112Absolute);
          zaxis_acknowledge(data__, zaxis_ack::kM518Absolute);
        }
        plc_set_member(b.NABSSTATE, kIdle);
      } else if (paused_or_stopped(data__, b.NABSSTATE)) {
      } else if (ZOUT(G_ZMOVEABS, COMMANDABORTED) || ZOUT(G_ZMOVEABS, ERROR)) {
        ZIN(G_ZMOVEABS, EXECUTE, 0);
        ZSET(G_BOZABSDONE, false);
        plc_set_member(b.NABSSTATE, kIdle);
      }
      break;
    case kPaused:
    case kStopping:
      ZIN(G_ZMOVEABS, EXECUTE, 0);
      stop_state(data__, b.NABSSTATE);
      break;
    default:
      break;
  }

  if (ZG(G_BPLCRESETBUFFER)) {
    plc_set_member(b.NABSSTATE, kIdle);
    ZIN(G_ZMOVEABS, EXECUTE, 0);
    ZIN(G_ZMOVESTOP, EXECUTE, 0);
  }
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
  const LREAL setpos = b.AXIS_Z.value->NCTOPLC.SETPOS;

  if (plc_rtrig(b.RTRIGGER, b.BRELEXECUTE.value || ZG(G_BZRELEXECUTE) || ZG(G_BZAXISRELMOVEM))) {
    ZSET(G_BZRELDONE, false);
    if (ZG(G_BZAXISRELMOVEM)) {
      plc_set_member(b.NRELSTATE, kResumable);
      plc_set_member(b.DTARGETPOS, setpos + ZG(G_DZAXISRELMOVEDISM));
      plc_set_member(b.DTARGETVEL, ZG(G_DZAXISRELMOVEVELM));
      ZSET(G_BZAXISRELMOVEM, false);
    } else if (ZG(G_BZRELEXECUTE)) {
      plc_set_member(b.NRELSTATE, kProcess);
      plc_set_member(b.DTARGETPOS, setpos + ZG(G_FZRELDISTANCE));
      plc_set_member(b.DTARGETVEL, ZG(G_FZRELVELOCITY));
    } else {
      plc_set_member(b.NRELSTATE, kHmiStep);
      plc_set_member(b.DTARGETPOS, setpos + b.DRELDISTANCE.value);
      plc_set_member(b.DTARGETVEL, ZG(G_BRAPID) ? ZG(G_FZAXISFASTVEL) : ZG(G_FZAXISSLOWVEL));
    }
    if (b.DTARGETVEL.value == 0.0) plc_set_member(b.DTARGETVEL, ZG(G_FZAXISVEL));
    plc_set_member(b.BRELEXECUTE, 0);
    refuse_non_numbers(b.NRELSTATE, b.DTARGETPOS, b.DTARGETVEL);
  }

  switch (b.NRELSTATE.value) {
    case kResumable:
    case kProcess:
      ZIN(G_ZMOVEREL, EXECUTE, 1);
      ZIN(G_ZMOVEREL, VELOCITY, b.DTARGETVEL.value);
      ZIN(G_ZMOVEREL, DISTANCE, b.DTARGETPOS.value - setpos);
      if (ZOUT(G_ZMOVEREL, DONE)) {
        ZIN(G_ZMOVEREL, EXECUTE, 0);
        ZSET(G_BZRELDONE, true);
        if (b.NRELSTATE.value == kResumable) zaxis_acknowledge(data__, zaxis_ack::kM111Relative);
        plc_set_member(b.NRELSTATE, kIdle);
      } else if (paused_or_stopped(data__, b.NRELSTATE)) {
      } else if (ZOUT(G_ZMOVEREL, COMMANDABORTED) || ZOUT(G_ZMOVEREL, ERROR)) {
        ZIN(G_ZMOVEREL, EXECUTE, 0);
        plc_set_member(b.NRELSTATE, kIdle);
      }
      break;
    case kPaused:
    case kStopping:
      ZIN(G_ZMOVEREL, EXECUTE, 0);
      stop_state(data__, b.NRELSTATE);
      break;
    case kHmiStep:
      plc_set_member(b.NRELSTATE, ZAXISSTATE() == zaxis_state::kFollowing ? kHmiStepStop : kResumable);
      break;
    case kHmiStepStop:
      if (const StopWait w = ZSTOP_WAIT(); w != StopWait::kStopping)
        plc_set_member(b.NRELSTATE, w == StopWait::kStopped ? kResumable : kIdle);
      break;
    default:
      break;
  }

  if (ZG(G_BPLCRESETBUFFER)) {
    plc_set_member(b.NRELSTATE, kIdle);
    ZIN(G_ZMOVEREL, EXECUTE, 0);
    ZIN(G_ZMOVESTOP, EXECUTE, 0);
  }
}
