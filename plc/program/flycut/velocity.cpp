// The V (load) and B velocity twins (FB_VAXISVELCONTROL, FB_BAXISVELCONTROL): with the
// constant-velocity mode on, a start takes the axis out of the coupling, runs it at its own velocity
// until the cycle ends, stops it and couples it again through its gear twin; with the mode off a
// start only couples it again.
#include "plc/program/flycut/flycut_support.h"

namespace {

struct VelTwin {
  __IEC_INT_t& state;
  __IEC_LREAL_t& velocity;
  __IEC_BOOL_t& done;
  R_TRIG& start_trigger;
  R_TRIG& stop_trigger;
  MC_MOVEVELOCITY& move;
  MC_STOP& stop;
  DINT axis_state;
  FlyGlobal<BOOL> start_request, stop_request;
  FlyGlobal<LREAL> velocity_parameter;
  FlyGlobal<BOOL> gear_out_request, gear_in_request;
};

struct Shared {
  bool mode_on, cycle_done, pause, start, stop, reset;
};

void velocity_twin(const VelTwin& t, const Shared& s) {
  if (plc_rtrig(t.start_trigger, t.start_request.get())) {
    plc_set_member(t.done, 0);
    t.start_request.set(false);
    // A velocity that is no number is refused: no run starts, nothing is reported done.
    const LREAL v = t.velocity_parameter.get();
    if (std::isfinite(v)) plc_set_member(t.velocity, v);
    if (!s.mode_on) {
      plc_set_member(t.state, 210);
    } else if (std::isfinite(v) && t.state.value != 100) {
      plc_set_member(t.state, 10);
    }
  }
  if (plc_rtrig(t.stop_trigger, t.stop_request.get())) {
    plc_set_member(t.done, 0);
    t.stop_request.set(false);
    plc_set_member(t.state, 250);
  }
  // A program stop ends the run: before the axis moves at its own velocity at once, after that
  // through the stop.
  if (s.stop) {
    const INT st = t.state.value;
    if (st == 10 || st == 20) plc_set_member(t.state, 0);
    if (st == 100 || st == 110 || st == 120) {
      plc_set_member(t.done, 0);
      plc_set_member(t.state, 250);
    }
  }
  switch (t.state.value) {
    case 10:
      if (t.axis_state == flycut_state::kSynchronised) t.gear_out_request.set(true);
      plc_set_member(t.state, 20);
      break;
    case 20:
      if (t.axis_state == flycut_state::kContinuous || t.axis_state == flycut_state::kStandstill)
        plc_set_member(t.state, 100);
      else if (t.axis_state == flycut_state::kErrorStop || t.axis_state == flycut_state::kDisabled)
        plc_set_member(t.state, 0);  // the axis will not get free: the run ends unstarted
      break;
    case 100: {
      const LREAL v = t.velocity.value;
      plc_set_unforced(t.move.EXECUTE, 1);
      plc_set_unforced(t.move.VELOCITY, std::fabs(v));
      plc_set_unforced(t.move.DIRECTION, flycut_direction(v));
      if (t.move.INVELOCITY.value) plc_set_member(t.done, 1);
      if (t.move.ERROR.value || t.move.COMMANDABORTED.value) {
        plc_set_unforced(t.move.EXECUTE, 0);
        plc_set_member(t.done, 0);
        plc_set_member(t.state, 0);
        break;
      }
      if (s.pause) {
        plc_set_member(t.done, 0);
        plc_set_member(t.state, 110);
      }
      if (s.cycle_done) {
        plc_set_member(t.done, 0);
        plc_set_member(t.state, 200);
      }
      break;
    }
    case 110:
    case 200:
    case 250:
      plc_set_unforced(t.move.EXECUTE, 0);
      if (const StopWait w = plc_stop_wait(t.stop); w == StopWait::kStopped)
        plc_set_member(t.state, t.state.value == 110 ? 120 : t.state.value == 200 ? 210 : 0);
      else if (w != StopWait::kStopping)
        plc_set_member(t.state, 0);
      break;
    case 120:  // paused: the start resumes the run; an emergency stop ends it (a program stop above)
      if (plc_pause_ends(false, false))
        plc_set_member(t.state, 0);
      else if (s.start)
        plc_set_member(t.state, 100);
      break;
    case 210:
      t.gear_in_request.set(true);
      plc_set_member(t.state, 0);
      break;
    default:
      break;
  }
  if (s.reset) {
    plc_set_unforced(t.move.EXECUTE, 0);
    plc_set_unforced(t.stop.EXECUTE, 0);
    plc_set_member(t.state, 0);
  }
}

template <class B>
void init_twin(B* data__, __IEC_INT_t& state, __IEC_LREAL_t& vel, __IEC_BOOL_t& done, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(state, 0, retain);
  plc_init_member(vel, 0.0, retain);
  plc_init_member(done, 0, retain);
  R_TRIG_init__(&data__->RTRIGSTART, retain);
  R_TRIG_init__(&data__->RTRIGSTOP, retain);
  R_TRIG_init__(&data__->RTRIGPROCESS, retain);
}

template <class B>
Shared shared(B* data__) {
  return Shared{FG(G_BOPENVBMOVEVEL) != 0, FG(G_BCYCLEDONE) != 0, FG(G_BPLCPAUSEBUFFER) != 0,
                FG(G_BPLCSTARTBUFFER) != 0, FG(G_BPLCSTOPBUFFER) != 0, FG(G_BPLCRESETBUFFER) != 0};
}

}  // namespace

void FB_VAXISVELCONTROL_init__(FB_VAXISVELCONTROL* data__, BOOL retain) {
  init_twin(data__, data__->NVAXISVELSTATE, data__->DVAXISVEL, data__->BVMOVEVELDONE, retain);
  FB_VAXISVELCONTROL_REFS(FLYCUT_BIND_REF)
  FB_VAXISVELCONTROL_INSTANCES(FLYCUT_BIND_INSTANCE)
}

void FB_VAXISVELCONTROL_body__(FB_VAXISVELCONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  FB_VAXISVELCONTROL& b = *data__;
  // The process start starts both twins.
  if (plc_rtrig(b.RTRIGPROCESS, FG(G_BPROCESSSTARTVBMOVEVEL))) {
    FSET(G_BPROCESSSTARTVBMOVEVEL, false);
    FSET(G_BVMOVEVELEXECUTE, true);
    FSET(G_BBMOVEVELEXECUTE, true);
  }
  const VelTwin t{b.NVAXISVELSTATE, b.DVAXISVEL, b.BVMOVEVELDONE, b.RTRIGSTART, b.RTRIGSTOP, *b.G_FLYCUTLOADVEL,
                  *b.G_FLYCUTLOADSTOP, b.AXIS_FLYCUTLOAD.value->NCTOPLC.AXISSTATE, FLY_BOOL(G_BVMOVEVELEXECUTE),
                  FLY_BOOL(G_BVMOVEVELSTOPEXECUTE), FLY_LREAL(G_BVMOVEVELVELOCITY),
                  FLY_BOOL(G_BFLYCUTLOADGEAROUTEXECUTE), FLY_BOOL(G_BFLYCUTLOADGEARINEXECUTE)};
  velocity_twin(t, shared(data__));
}

void FB_BAXISVELCONTROL_init__(FB_BAXISVELCONTROL* data__, BOOL retain) {
  init_twin(data__, data__->NBAXISVELSTATE, data__->DBAXISVEL, data__->BBMOVEVELDONE, retain);
  FB_BAXISVELCONTROL_REFS(FLYCUT_BIND_REF)
  FB_BAXISVELCONTROL_INSTANCES(FLYCUT_BIND_INSTANCE)
}

void FB_BAXISVELCONTROL_body__(FB_BAXISVELCONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  FB_BAXISVELCONTROL& b = *data__;
  const VelTwin t{b.NBAXISVELSTATE, b.DBAXISVEL, b.BBMOVEVELDONE, b.RTRIGSTART, b.RTRIGSTOP, *b.G_BMOVEVEL, *b.G_BSTOP,
                  b.G_BAXIS.value->NCTOPLC.AXISSTATE, FLY_BOOL(G_BBMOVEVELEXECUTE), FLY_BOOL(G_BBMOVEVELSTOPEXECUTE),
                  FLY_LREAL(G_BBMOVEVELVELOCITY), FLY_BOOL(G_BFLYCUTBGEAROUTEXECUTE),
                  FLY_BOOL(G_BFLYCUTBGEARINEXECUTE)};
  velocity_twin(t, shared(data__));
}
