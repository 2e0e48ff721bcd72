// Homing of the fly-cut axes (FB_FLYCUTHOMECONTROL): master, load and B home with MC_HOME and then
// move to their home offset; the slave homes with MC_HOME2 over a signed search distance and stops
// with an alarm when it runs into the wrong limit switch. Set zero and clear homed for master, load
// and B share the homing instance.
#include <initializer_list>

#include "plc/program/axis/homing_signal.h"
#include "plc/program/flycut/flycut_support.h"

namespace {

constexpr int kSlaveHomingAlarmSlot = 348;
constexpr INT kSlaveHomingLimitAlarms = 1128;  // 1128 home switch, 1129 negative, 1130 positive limit

struct HomeAxis {
  __IEC_BOOL_t& trigger_member;
  __IEC_INT_t& state;
  R_TRIG& trigger;
  MC_MOVEABSOLUTE* move;  // none for the slave
  MC_STOP& stop;
  FlyGlobal<LREAL> position, offset, velocity;
  FlyGlobal<BOOL> zero, done, set_zero, clear_homed;
  INT mode;
};

struct Commands {
  bool pause, start, stop;
};

constexpr INT kStopping = 30;  // a program stop ends the homing through the stop instance

// The homing instance's mode and position for the axis's homing mode, in state 1.
template <class H>
void homing_inputs(H& home, const HomeAxis& a) {
  switch (a.mode) {
    case 2:
      plc_set_unforced(home.HOMINGMODE, 4);  // direct
      plc_set_unforced(home.POSITION, 0.0);
      break;
    case 1:
      plc_set_unforced(home.HOMINGMODE, 5);  // absolute
      plc_set_unforced(home.POSITION, 0.0);
      break;
    case 0:
      plc_set_unforced(home.HOMINGMODE, 0);
      plc_set_unforced(home.POSITION, a.position.get());
      break;
    default:
      break;
  }
}

bool start_edge(const HomeAxis& a) {
  if (!plc_rtrig(a.trigger, a.trigger_member.value != 0)) return false;
  plc_set_member(a.trigger_member, 0);
  plc_set_member(a.state, 1);
  a.done.set(false);
  return true;
}

void home_with_offset(MC_HOME& home, const HomeAxis& a, const Commands& c) {
  start_edge(a);
  switch (a.state.value) {
    case 1:
      homing_inputs(home, a);
      plc_set_unforced(home.BCALIBRATIONCAM, a.zero.get());
      plc_set_unforced(home.EXECUTE, 1);
      if (home.DONE.value) {
        plc_set_unforced(home.EXECUTE, 0);
        plc_take(*a.move, flycut_holder::kHoming);  // the offset move, on the absolute move's instance
        plc_set_member(a.state, 2);
      } else if (home.COMMANDABORTED.value || home.ERROR.value) {
        plc_set_unforced(home.EXECUTE, 0);
        plc_set_member(a.state, 0);
      } else if (c.stop) {
        plc_set_member(a.state, kStopping);
      } else if (c.pause) {
        plc_set_member(a.state, 20);
      }
      break;
    case 2:
      if (!std::isfinite(a.offset.get()) || !std::isfinite(a.velocity.get()) || a.velocity.get() < 0.0 ||
          !plc_holds(*a.move, flycut_holder::kHoming)) {
        // An offset move to no number, or at a speed below 0, is refused; an absolute request that
        // took the instance ends the homing. Not homed either way.
        plc_set_member(a.state, 0);
        break;
      }
      if (c.stop) {
        plc_set_member(a.state, kStopping);
        break;
      }
      if (!plc_motion_start(*a.move, a.stop)) break;
      plc_set_unforced(a.move->EXECUTE, 1);
      plc_set_unforced(a.move->POSITION, a.offset.get());
      plc_set_unforced(a.move->VELOCITY, a.velocity.get());
      plc_set_member(a.state, 3);
      break;
    case 3:
      if (!plc_holds(*a.move, flycut_holder::kHoming)) {
        plc_set_member(a.state, 0);
      } else if (a.move->DONE.value) {
        plc_set_unforced(a.move->EXECUTE, 0);
        a.done.set(true);
        plc_set_member(a.state, 0);
      } else if (a.move->ERROR.value || a.move->COMMANDABORTED.value) {
        // The offset move failed (its alarm is the move's): the homing ends, not homed.
        plc_set_unforced(a.move->EXECUTE, 0);
        plc_set_member(a.state, 0);
      } else if (c.stop) {
        plc_set_member(a.state, kStopping);
      }
      break;
    case 20:
      plc_set_unforced(home.EXECUTE, 0);
      plc_set_unforced(a.stop.EXECUTE, 1);
      if (plc_pause_ends(c.stop, false)) {
        plc_set_member(a.state, kStopping);
      } else if (a.stop.DONE.value && c.start) {
        plc_set_unforced(a.stop.EXECUTE, 0);
        plc_set_member(a.state, 1);
      } else if (plc_stop_given_up(a.stop)) {
        plc_set_unforced(a.stop.EXECUTE, 0);
        plc_set_member(a.state, 0);
      }
      break;
    case kStopping:
      plc_set_unforced(home.EXECUTE, 0);
      if (plc_holds(*a.move, flycut_holder::kHoming)) plc_set_unforced(a.move->EXECUTE, 0);
      if (plc_stop_wait(a.stop) != StopWait::kStopping) plc_set_member(a.state, 0);
      break;
    default:
      break;
  }
  if (a.state.value == 0) plc_release(*a.move, flycut_holder::kHoming);
  // Set zero and clear homed, after the state machine on the same instance; they wait while a homing
  // runs and until the instance shows no earlier command, so that neither is answered by another
  // command's done. Only a set zero that was done makes the
  // axis homed.
  const bool homing = a.state.value != 0 || !plc_may_raise(home);
  if (a.set_zero.get() && !homing) {
    plc_set_unforced(home.HOMINGMODE, 4);
    plc_set_unforced(home.POSITION, 0.0);
    plc_set_unforced(home.EXECUTE, 1);
    if (home.DONE.value || home.ERROR.value) {
      if (home.DONE.value) a.done.set(true);
      plc_set_unforced(home.EXECUTE, 0);
      a.set_zero.set(false);
    }
  }
  if (a.clear_homed.get() && !homing) {
    plc_set_unforced(home.HOMINGMODE, 1);  // unhome
    plc_set_unforced(home.EXECUTE, 1);
    a.done.set(false);
    if (home.DONE.value || home.ERROR.value) {
      plc_set_unforced(home.EXECUTE, 0);
      a.clear_homed.set(false);
    }
  }
}

}  // namespace

void FB_FLYCUTHOMECONTROL_init__(FB_FLYCUTHOMECONTROL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->BFLYCUTMASTERHOMEENABLE, 0, retain);
  plc_init_member(data__->BFLYCUTSLAVEHOMEENABLE, 0, retain);
  plc_init_member(data__->BFLYCUTLOADHOMEENABLE, 0, retain);
  plc_init_member(data__->BBHOMEENABLE, 0, retain);
  plc_init_member(data__->NFLYCUTMASTERHOMESTATE, 0, retain);
  plc_init_member(data__->NFLYCUTSLAVEHOMESTATE, 0, retain);
  plc_init_member(data__->NFLYCUTLOADHOMESTATE, 0, retain);
  plc_init_member(data__->NBHOMESTATE, 0, retain);
  R_TRIG_init__(&data__->RTRIGMASTER, retain);
  R_TRIG_init__(&data__->RTRIGSLAVE, retain);
  R_TRIG_init__(&data__->RTRIGLOAD, retain);
  R_TRIG_init__(&data__->RTRIGB, retain);
  FB_FLYCUTHOMECONTROL_REFS(FLYCUT_BIND_REF)
  FB_FLYCUTHOMECONTROL_INSTANCES(FLYCUT_BIND_INSTANCE)
}

void FB_FLYCUTHOMECONTROL_body__(FB_FLYCUTHOMECONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  FB_FLYCUTHOMECONTROL& b = *data__;
  const Commands c{FG(G_BPLCPAUSEBUFFER) != 0, FG(G_BPLCSTARTBUFFER) != 0, FG(G_BPLCSTOPBUFFER) != 0};
  const FlyGlobal<BOOL> none_b{};

  const HomeAxis master{b.BFLYCUTMASTERHOMEENABLE, b.NFLYCUTMASTERHOMESTATE, b.RTRIGMASTER, b.G_FLYCUTMASTERABS.get(),
                        *b.G_FLYCUTMASTERSTOP, FLY_LREAL(G_DFLYCUTMASTERHOMEPOSITION),
                        FLY_LREAL(G_DFLYCUTMASTERHOMEOFFSET), FLY_LREAL(G_DFLYCUTMASTERHOMEVEL),
                        FLY_BOOL(G_BFLYCUTMASTERAXISZERO), FLY_BOOL(G_BFLYCUTMASTERHOMEDONE), FLY_BOOL(G_BSETCZEROPOS),
                        FLY_BOOL(G_BCLEANCHOMED), FG(G_NFLYCUTMASTERHOMINGMODE)};
  const HomeAxis slave{b.BFLYCUTSLAVEHOMEENABLE, b.NFLYCUTSLAVEHOMESTATE, b.RTRIGSLAVE, nullptr, *b.G_FLYCUTSLAVESTOP,
                       FLY_LREAL(G_DFLYCUTSLAVEHOMEPOSITION), FLY_LREAL(G_DFLYCUTSLAVEHOMEOFFSET),
                       FLY_LREAL(G_DFLYCUTSLAVEHOMEVEL), FLY_BOOL(G_BFLYCUTSLAVEAXISZERO),
                       FLY_BOOL(G_BFLYCUTSLAVEHOMEDONE), none_b, none_b, FG(G_NFLYCUTSLAVEHOMINGMODE)};
  const HomeAxis load{b.BFLYCUTLOADHOMEENABLE, b.NFLYCUTLOADHOMESTATE, b.RTRIGLOAD, b.G_FLYCUTLOADABS.get(),
                      *b.G_FLYCUTLOADSTOP, FLY_LREAL(G_DFLYCUTLOADHOMEPOSITION), FLY_LREAL(G_DFLYCUTLOADHOMEOFFSET),
                      FLY_LREAL(G_DFLYCUTLOADHOMEVEL), FLY_BOOL(G_BFLYCUTLOADAXISZERO), FLY_BOOL(G_BFLYCUTLOADHOMEDONE),
                      FLY_BOOL(G_BSETVZEROPOS), FLY_BOOL(G_BCLEANVHOMED), FG(G_NFLYCUTLOADHOMINGMODE)};
  const HomeAxis baxis{b.BBHOMEENABLE, b.NBHOMESTATE, b.RTRIGB, b.G_BMOVEABS.get(), *b.G_BSTOP,
                       FLY_LREAL(G_DBHOMEPOSITION), FLY_LREAL(G_DBHOMEOFFSET), FLY_LREAL(G_DBHOMEVEL),
                       FLY_BOOL(G_BBAXISZERO), FLY_BOOL(G_BBHOMEDONE), FLY_BOOL(G_BSETBZEROPOS),
                       FLY_BOOL(G_BCLEANBHOMED), FG(G_NBHOMINGMODE)};

  home_with_offset(*b.G_FLYCUTMASTERHOME, master, c);

  // The slave: MC_HOME2 with the home offset as signed search distance.
  MC_HOME2& home2 = *b.G_FLYCUTSLAVEHOME;
  start_edge(slave);
  const INT signal = FG(G_NFLYCUTSLAVEHOMINGSIGNAL);
  switch (slave.state.value) {
    case 1: {
      homing_inputs(home2, slave);
      plc_set_unforced(home2.EXECUTE, 1);
      if (slave.mode == 1 || slave.mode == 2) {
        plc_set_unforced(home2.DISTANCE, 0.0);
      } else if (slave.mode == 0) {
        plc_set_unforced(home2.BCALIBRATIONCAM, slave.zero.get());
        const LREAL offset = slave.offset.get();
        if (!std::isfinite(offset)) {  // a search distance that is no number: refused, not homed
          plc_set_unforced(home2.EXECUTE, 0);
          plc_set_member(slave.state, 0);
          break;
        }
        plc_set_unforced(home2.DISTANCE, signal == 0 ? offset : signal == 1 ? -std::fabs(offset) : std::fabs(offset));
      }
      plc_set_member(slave.state, 5);
      break;
    }
    case 5: {
      plc_set_unforced(home2.BCALIBRATIONCAM, slave.zero.get());
      // A limit switch that is not the reference ends the homing with its alarm, also in the scan
      // in which the homing reports done: the checks come last and win, and such a homing is no
      // homing done.
      const INT alarm = slave.mode == 0 ? plc_homing_limit_alarm(signal, FG(G_BFLYCUTSLAVEPOSENABLE) != 0,
                                                                  FG(G_BFLYCUTSLAVENEGENABLE) != 0,
                                                                  kSlaveHomingLimitAlarms)
                                        : INT{0};
      if (home2.DONE.value && alarm == 0) {
        plc_set_unforced(home2.EXECUTE, 0);
        slave.done.set(true);
        plc_set_member(slave.state, 0);
        break;
      }
      if (c.pause || c.stop) plc_set_member(slave.state, 20);
      if (home2.COMMANDABORTED.value || home2.ERROR.value) {
        plc_set_unforced(home2.EXECUTE, 0);
        plc_set_member(slave.state, 0);
      }
      if (alarm) {
        plc_set_alarm_slot(data__, kSlaveHomingAlarmSlot, alarm);
        plc_set_member(slave.state, 20);
      }
      break;
    }
    case 20:
      plc_set_unforced(home2.EXECUTE, 0);
      if (plc_stop_wait(slave.stop) != StopWait::kStopping) plc_set_member(slave.state, 0);
      break;
    default:
      break;
  }

  home_with_offset(*b.G_FLYCUTLOADHOME, load, c);
  home_with_offset(*b.G_BHOME, baxis, c);

  // A reset ends every homing. The done flags stay as they are: an axis whose homing the reset
  // broke off is not homed.
  if (FG(G_BPLCRESETBUFFER)) {
    for (const HomeAxis* a : {&master, &slave, &load, &baxis}) {
      plc_set_member(a->state, 0);
      plc_set_unforced(a->stop.EXECUTE, 0);
      if (a->move) {
        plc_set_unforced(a->move->EXECUTE, 0);
        plc_release(*a->move, flycut_holder::kHoming);
      }
      a->set_zero.set(false);
      a->clear_homed.set(false);
    }
    plc_set_unforced(b.G_FLYCUTMASTERHOME->EXECUTE, 0);
    plc_set_unforced(home2.EXECUTE, 0);
    plc_set_unforced(b.G_FLYCUTLOADHOME->EXECUTE, 0);
    plc_set_unforced(b.G_BHOME->EXECUTE, 0);
  }
}
