// Absolute moves (FB_FLYCUTABSCONTROL: M504 slave, M505 and M507 master, HMI requests for load and
// B) with pause, resume and stop, and relative moves (FB_FLYCUTRELCONTROL), not resumed after a
// pause. One routine per kind serves the four axes. A request is answered only by the move it
// started: a new request while the axis's move runs, pauses or stops takes the instance and starts
// once it is free (11, 15); a program stop, a reset or an emergency stop end a paused move for good.
#include "plc/program/flycut/flycut_support.h"

namespace {

struct AbsAxis {
  MC_MOVEABSOLUTE& move;
  MC_STOP& stop;
  __IEC_INT_t& state;
  __IEC_LREAL_t& position;
  __IEC_LREAL_t& velocity;
  R_TRIG& trigger;
  FlyGlobal<BOOL> request, request2;  // request2: the master's M507 request
  FlyGlobal<LREAL> target, speed;
  FlyGlobal<BOOL> done, done2;        // done2: the HAL output of the master (M507) or slave
  FlyGlobal<BOOL> status;             // master: move under way
  bool master;
  int mcode;                          // acknowledged when done; 0: none
};

struct Commands {
  bool pause, start, stop;
};

constexpr INT kRefused = 1000;  // target or velocity no number, velocity below 0: nothing moved, the M code waits
constexpr INT kStarting = 10;   // 11 and 15: the start of 1 and 5 on a free instance
constexpr int32_t kHolder = flycut_holder::kAbsolute;
constexpr int32_t kHolderM507 = flycut_holder::kAbsoluteM507;

// States in which the routine holds the move instance, and those in which it holds the stop.
bool holding(INT s) { return s == 1 || s == 5 || s == 11 || s == 15 || s == 20 || s == 25 || s == 26; }
bool holds_stop(INT s) { return s == 20 || s == 25 || s == 30; }
// The routine holds the instance, for its own request or for the master's M507.
bool ours(const MC_MOVEABSOLUTE& m) { return plc_holds(m, kHolder) || plc_holds(m, kHolderM507); }

template <class B>
void absolute_move(B* data__, const AbsAxis& a, const Commands& c) {
  INT s = a.state.value;
  if (plc_rtrig(a.trigger, a.request.get() || a.request2.get())) {
    const bool m507 = a.request2.get() && !a.request.get();
    a.request.set(false);
    a.request2.set(false);
    a.done.set(false);
    a.done2.set(false);
    a.status.set(false);
    const LREAL position = a.target.get(), velocity = a.speed.get();
    INT next = 1;
    if (a.master && FG(G_BCAXISCROP)) {
      next = 5;
      FSET(G_BCAXISCROP, false);
    }
    if (std::isfinite(position) && std::isfinite(velocity) && velocity >= 0.0) {
      // A new request while a move runs, pauses or stops: it is answered by its own move only, which
      // starts once the instance is free (the earlier move stopped, a held stop ended).
      plc_set_member(a.position, position);
      plc_set_member(a.velocity, velocity);
      if (holds_stop(s)) plc_start_after_stop(a.move);
      plc_take(a.move, m507 ? kHolderM507 : kHolder);
      s = kStarting + next;
    } else if (s == 0) {
      s = kRefused;
    }
  }
  // A homing's offset move took the instance: the move ends unanswered.
  if (holding(s) && !ours(a.move)) s = 0;
  if (s == 11 || s == 15) {
    if (c.stop) {
      s = 30;
    } else if (c.pause) {
      s = s == 15 ? 25 : 20;
    } else if (plc_motion_start(a.move, a.stop)) {
      s -= kStarting;
    }
  }
  switch (s) {
    case 1:
    case 5:
      plc_set_unforced(a.move.EXECUTE, 1);
      plc_set_unforced(a.move.POSITION, a.position.value);
      plc_set_unforced(a.move.VELOCITY, a.velocity.value);
      a.status.set(true);
      if (a.move.DONE.value) {
        plc_set_unforced(a.move.EXECUTE, 0);
        a.done.set(true);
        a.done2.set(true);
        if (a.mcode && plc_holds(a.move, kHolder)) flycut_acknowledge(data__, a.mcode);
        a.status.set(false);
        s = 0;
        break;
      }
      if (c.pause) s = s == 5 ? 25 : 20;
      if (c.stop) s = 30;
      if (a.move.COMMANDABORTED.value || a.move.ERROR.value) {
        plc_set_unforced(a.move.EXECUTE, 0);
        s = 0;
      }
      break;
    case 20:
    case 25:
      plc_set_unforced(a.move.EXECUTE, 0);
      plc_set_unforced(a.stop.EXECUTE, 1);
      if (plc_pause_ends(c.stop, false)) {  // a paused move ends: it is not resumed by a later start
        s = 30;
      } else if (a.stop.DONE.value && c.start) {
        plc_set_unforced(a.stop.EXECUTE, 0);
        s = s == 20 ? 11 : 26;
      }
      break;
    case 26:
      if (plc_pause_ends(c.stop, false))
        s = 0;
      else if (!FG(G_BOCNCMOVEDISABLE))
        s = 15;
      break;
    case 30:
      plc_set_unforced(a.move.EXECUTE, 0);
      plc_set_unforced(a.stop.EXECUTE, 1);
      if (a.stop.DONE.value) {
        plc_set_unforced(a.stop.EXECUTE, 0);
        s = 0;
      }
      break;
    default:
      break;
  }
  if (holds_stop(s) && plc_stop_given_up(a.stop)) {
    plc_set_unforced(a.stop.EXECUTE, 0);
    s = 0;
  }
  if (s == 0 || s == kRefused) {
    plc_release(a.move, kHolder);
    plc_release(a.move, kHolderM507);
  }
  plc_set_member(a.state, s);
}

template <class M>
void reset_move(__IEC_INT_t& state, M& move, MC_STOP& stop) {
  plc_set_member(state, 0);
  plc_set_unforced(move.EXECUTE, 0);
  plc_set_unforced(stop.EXECUTE, 0);
  plc_release(move, kHolder);
  plc_release(move, kHolderM507);
}

}  // namespace

void FB_FLYCUTABSCONTROL_init__(FB_FLYCUTABSCONTROL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->NFLYCUTMASTERABSSTATE, 0, retain);
  plc_init_member(data__->NFLYCUTSLAVEABSSTATE, 0, retain);
  plc_init_member(data__->NFLYCUTLOADABSSTATE, 0, retain);
  plc_init_member(data__->NBAXISABSSTATE, 0, retain);
  plc_init_member(data__->DMASTERPOSITION, 0.0, retain);
  plc_init_member(data__->DMASTERVELOCITY, 0.0, retain);
  plc_init_member(data__->DSLAVEPOSITION, 0.0, retain);
  plc_init_member(data__->DSLAVEVELOCITY, 0.0, retain);
  plc_init_member(data__->DLOADPOSITION, 0.0, retain);
  plc_init_member(data__->DLOADVELOCITY, 0.0, retain);
  plc_init_member(data__->DBPOSITION, 0.0, retain);
  plc_init_member(data__->DBVELOCITY, 0.0, retain);
  R_TRIG_init__(&data__->RTRIGMASTER, retain);
  R_TRIG_init__(&data__->RTRIGSLAVE, retain);
  R_TRIG_init__(&data__->RTRIGLOAD, retain);
  R_TRIG_init__(&data__->RTRIGB, retain);
  FB_FLYCUTABSCONTROL_REFS(FLYCUT_BIND_REF)
  FB_FLYCUTABSCONTROL_INSTANCES(FLYCUT_BIND_INSTANCE)
}

void FB_FLYCUTABSCONTROL_body__(FB_FLYCUTABSCONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  FB_FLYCUTABSCONTROL& b = *data__;
  const Commands c{FG(G_BPLCPAUSEBUFFER) != 0, FG(G_BPLCSTARTBUFFER) != 0, FG(G_BPLCSTOPBUFFER) != 0};
  const FlyGlobal<BOOL> none_b{};
  const AbsAxis axes[] = {
      {*b.G_FLYCUTMASTERABS, *b.G_FLYCUTMASTERSTOP, b.NFLYCUTMASTERABSSTATE, b.DMASTERPOSITION, b.DMASTERVELOCITY,
       b.RTRIGMASTER, FLY_BOOL(G_BFLYCUTMASTERABSEXECUTE), FLY_BOOL(G_BFLYCUTMASTERABSEXECUTEM507),
       FLY_LREAL(G_FFLYCUTMASTERABSPOSITION), FLY_LREAL(G_FFLYCUTMASTERABSVELOCITY), FLY_BOOL(G_BFLYCUTMASTERABSDONE),
       FLY_BOOL(G_BOM507DONE), FLY_BOOL(G_BFLYCUTMASTERABSTATUS), true, 505},
      {*b.G_FLYCUTSLAVEABS, *b.G_FLYCUTSLAVESTOP, b.NFLYCUTSLAVEABSSTATE, b.DSLAVEPOSITION, b.DSLAVEVELOCITY,
       b.RTRIGSLAVE, FLY_BOOL(G_BFLYCUTSLAVEABSEXECUTE), none_b, FLY_LREAL(G_FFLYCUTSLAVEABSPOSITION),
       FLY_LREAL(G_FFLYCUTSLAVEABSVELOCITY), FLY_BOOL(G_BFLYCUTSLAVEABSDONE), FLY_BOOL(G_BOFLYCUTSLAVEABSDONE), none_b,
       false, 504},
      {*b.G_FLYCUTLOADABS, *b.G_FLYCUTLOADSTOP, b.NFLYCUTLOADABSSTATE, b.DLOADPOSITION, b.DLOADVELOCITY, b.RTRIGLOAD,
       FLY_BOOL(G_BFLYCUTLOADABSEXECUTE), none_b, FLY_LREAL(G_FFLYCUTLOADABSPOSITION),
       FLY_LREAL(G_FFLYCUTLOADABSVELOCITY), FLY_BOOL(G_BFLYCUTLOADABSDONE), none_b, none_b, false, 0},
      {*b.G_BMOVEABS, *b.G_BSTOP, b.NBAXISABSSTATE, b.DBPOSITION, b.DBVELOCITY, b.RTRIGB, FLY_BOOL(G_BBABSEXECUTE),
       none_b, FLY_LREAL(G_FBAXISABSPOSITION), FLY_LREAL(G_FBAXISABSVELOCITY), FLY_BOOL(G_BBAXISABSDONE), none_b,
       none_b, false, 0},
  };
  for (const AbsAxis& a : axes) absolute_move(data__, a, c);

  if (FG(G_BPLCRESETBUFFER)) {
    for (const AbsAxis& a : axes) reset_move(a.state, a.move, a.stop);
    FSET(G_BOM507DONE, false);
    FSET(G_BFLYCUTMASTERABSTATUS, false);
  }
}

namespace {

struct RelAxis {
  MC_MOVERELATIVE& move;
  MC_STOP& stop;
  __IEC_INT_t& state;
  __IEC_BOOL_t& trigger_member;
  __IEC_LREAL_t& distance;
  __IEC_LREAL_t& velocity;
  R_TRIG& trigger;
  FlyGlobal<LREAL> slow, fast;
};

void relative_move(const RelAxis& a, bool rapid, bool interrupt) {
  if (plc_rtrig(a.trigger, a.trigger_member.value != 0)) {
    plc_set_member(a.velocity, rapid ? a.fast.get() : a.slow.get());
    plc_set_member(a.trigger_member, 0);
    // A step whose distance or velocity is no number, or whose velocity is below 0, is refused:
    // nothing moves.
    const bool numbers =
        std::isfinite(a.distance.value) && std::isfinite(a.velocity.value) && a.velocity.value >= 0.0;
    plc_set_member(a.state, numbers ? 1 : 0);
  }
  switch (a.state.value) {
    case 1:
      plc_set_unforced(a.move.EXECUTE, 1);
      plc_set_unforced(a.move.VELOCITY, a.velocity.value);
      plc_set_unforced(a.move.DISTANCE, a.distance.value);
      if (a.move.DONE.value) {
        plc_set_unforced(a.move.EXECUTE, 0);
        plc_set_member(a.state, 0);
        break;
      }
      if (interrupt || !std::isfinite(a.distance.value)) plc_set_member(a.state, 4);
      if (a.move.COMMANDABORTED.value || a.move.ERROR.value) {
        plc_set_unforced(a.move.EXECUTE, 0);
        plc_set_member(a.state, 0);
      }
      break;
    case 4:
      plc_set_unforced(a.move.EXECUTE, 0);
      if (plc_stop_wait(a.stop) != StopWait::kStopping) plc_set_member(a.state, 0);
      break;
    default:
      break;
  }
}

}  // namespace

void FB_FLYCUTRELCONTROL_init__(FB_FLYCUTRELCONTROL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->BFLYCUTMASTERRELEXECUTE, 0, retain);
  plc_init_member(data__->DFLYCUTMASTERRELDISTANCE, 0.0, retain);
  plc_init_member(data__->BFLYCUTSLAVERELEXECUTE, 0, retain);
  plc_init_member(data__->DFLYCUTSLAVERELDISTANCE, 0.0, retain);
  plc_init_member(data__->BFLYCUTLOADRELEXECUTE, 0, retain);
  plc_init_member(data__->DFLYCUTLOADRELDISTANCE, 0.0, retain);
  plc_init_member(data__->BBAXISRELEXECUTE, 0, retain);
  plc_init_member(data__->DBAXIRELDISTANCE, 0.0, retain);
  plc_init_member(data__->DMASTERRELVEL, 0.0, retain);
  plc_init_member(data__->DSLAVERELVEL, 0.0, retain);
  plc_init_member(data__->DLOADRELVEL, 0.0, retain);
  plc_init_member(data__->DBAXISRELVEL, 0.0, retain);
  plc_init_member(data__->NMASTERRELSTATE, 0, retain);
  plc_init_member(data__->NSLAVERELSTATE, 0, retain);
  plc_init_member(data__->NLOADRELSTATE, 0, retain);
  plc_init_member(data__->NBAXISRELSTATE, 0, retain);
  R_TRIG_init__(&data__->RTRIGMASTER, retain);
  R_TRIG_init__(&data__->RTRIGSLAVE, retain);
  R_TRIG_init__(&data__->RTRIGLOAD, retain);
  R_TRIG_init__(&data__->RTRIGB, retain);
  FB_FLYCUTRELCONTROL_REFS(FLYCUT_BIND_REF)
  FB_FLYCUTRELCONTROL_INSTANCES(FLYCUT_BIND_INSTANCE)
}

void FB_FLYCUTRELCONTROL_body__(FB_FLYCUTRELCONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  FB_FLYCUTRELCONTROL& b = *data__;
  const RelAxis axes[] = {
      {*b.G_FLYCUTMASTERREL, *b.G_FLYCUTMASTERSTOP, b.NMASTERRELSTATE, b.BFLYCUTMASTERRELEXECUTE,
       b.DFLYCUTMASTERRELDISTANCE, b.DMASTERRELVEL, b.RTRIGMASTER, FLY_LREAL(G_DFLYCUTMASTERAXISSLOWVEL),
       FLY_LREAL(G_DFLYCUTMASTERAXISFASTVEL)},
      {*b.G_FLYCUTSLAVEREL, *b.G_FLYCUTSLAVESTOP, b.NSLAVERELSTATE, b.BFLYCUTSLAVERELEXECUTE,
       b.DFLYCUTSLAVERELDISTANCE, b.DSLAVERELVEL, b.RTRIGSLAVE, FLY_LREAL(G_DFLYCUTSLAVEAXISSLOWVEL),
       FLY_LREAL(G_DFLYCUTSLAVEAXISFASTVEL)},
      {*b.G_FLYCUTLOADREL, *b.G_FLYCUTLOADSTOP, b.NLOADRELSTATE, b.BFLYCUTLOADRELEXECUTE, b.DFLYCUTLOADRELDISTANCE,
       b.DLOADRELVEL, b.RTRIGLOAD, FLY_LREAL(G_DFLYCUTLOADAXISSLOWVEL), FLY_LREAL(G_DFLYCUTLOADAXISFASTVEL)},
      {*b.G_BMOVEREL, *b.G_BSTOP, b.NBAXISRELSTATE, b.BBAXISRELEXECUTE, b.DBAXIRELDISTANCE, b.DBAXISRELVEL, b.RTRIGB,
       FLY_LREAL(G_DBAXISSLOWVEL), FLY_LREAL(G_DBAXISFASTVEL)},
  };
  const bool interrupt = FG(G_BPLCPAUSEBUFFER) || FG(G_BHMIFORCEPAUSEPLCAXISBUFFER) || FG(G_BPLCSTOPBUFFER);
  for (const RelAxis& a : axes) relative_move(a, FG(G_BRAPID) != 0, interrupt);
  if (FG(G_BPLCRESETBUFFER)) {
    for (const RelAxis& a : axes) reset_move(a.state, a.move, a.stop);
  }
}
