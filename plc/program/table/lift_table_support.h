// The terms shared by the four lift-table blocks: cylinder valves and their confirmations, the lift
// condition, the stop inputs, and the binding of the references.
#pragma once

#include "plc/program/table/lift_tables.h"

namespace lift {

constexpr TIME ONE_SECOND = {1, 0};
constexpr TIME HALF_SECOND = {0, 500000000};

enum class Cylinder { main, upper, lower };

// Open writes side A TRUE and B FALSE; lock the opposite.
template <class B>
void valve(B* data__, Cylinder c, bool lock) {
  const BOOL a = static_cast<BOOL>(!lock), b = static_cast<BOOL>(lock);
  switch (c) {
    case Cylinder::main:
      PLC_WRITE_GLOBAL(G_BOCYLINDER_A, a);
      PLC_WRITE_GLOBAL(G_BOCYLINDER_B, b);
      break;
    case Cylinder::upper:
      PLC_WRITE_GLOBAL(G_BOUPCYLINDER_A, a);
      PLC_WRITE_GLOBAL(G_BOUPCYLINDER_B, b);
      break;
    case Cylinder::lower:
      PLC_WRITE_GLOBAL(G_BODOWNCYLINDER_A, a);
      PLC_WRITE_GLOBAL(G_BODOWNCYLINDER_B, b);
      break;
  }
}
template <class B>
void open(B* data__, Cylinder x, Cylinder y) {
  valve(data__, x, false);
  valve(data__, y, false);
}
template <class B>
void lock_all(B* data__) {
  valve(data__, Cylinder::main, true);
  valve(data__, Cylinder::upper, true);
  valve(data__, Cylinder::lower, true);
}

// The confirmation: the sensors with the option set; otherwise the delay timer waited for
// G_BCYLINDERDELAYTIME1 and restarted in the scan in which it elapses. `via_timer` tells which.
template <class B>
bool confirmed(B* data__, TON& delay, bool lock, bool sensors, bool* via_timer = nullptr) {
  const bool use_sensors = plc_read(lock ? data__->G_BUSECYLINDERSIGNAL2 : data__->G_BUSECYLINDERSIGNAL) != 0;
  if (via_timer) *via_timer = !use_sensors;
  if (use_sensors) return sensors;
  if (!plc_ton(delay, true, PLC_GLOBAL(G_BCYLINDERDELAYTIME1))) return false;
  plc_ton_reset(delay);
  return true;
}
template <class B>
bool all_locked(B* data__, TON& delay) {
  return confirmed(data__, delay, true,
                   PLC_GLOBAL(G_BCYLINDERUPLOCK) && PLC_GLOBAL(G_BCYLINDERDOWNLOCK) && PLC_GLOBAL(G_BCYLINDERLOCK));
}

// A lift motion is allowed with both levels loaded, or at the front with one level loaded.
template <class B>
bool lift_condition(const B* data__) {
  const bool upper = PLC_GLOBAL(G_BUPTABLE_CHECK) != 0, lower = PLC_GLOBAL(G_BDOWNTABLE_CHECK) != 0;
  return (upper && lower) || (PLC_GLOBAL(G_BTABLEF_INPLACE) && (upper || lower));
}

template <class B>
bool stopped(const B* data__) {
  return PLC_GLOBAL(G_BTABLESTOP) || PLC_GLOBAL(G_BSWITCHSTOPCMD) || PLC_GLOBAL(G_BTABLEEMERG);
}

template <class B>
void travel_off(B* data__) {
  PLC_WRITE_GLOBAL(G_BOTABLE_HS, 0);
  PLC_WRITE_GLOBAL(G_BOTABLE_LS, 0);
  PLC_WRITE_GLOBAL(G_BOTABLE_F, 0);
  PLC_WRITE_GLOBAL(G_BOTABLE_R, 0);
}
template <class B>
void motions_off(B* data__) {
  travel_off(data__);
  PLC_WRITE_GLOBAL(G_BOTABLE_U, 0);
  PLC_WRITE_GLOBAL(G_BOTABLE_D, 0);
}
template <class B>
void fast(B* data__) {
  PLC_WRITE_GLOBAL(G_BOTABLE_HS, 1);
  PLC_WRITE_GLOBAL(G_BOTABLE_LS, 0);
}
template <class B>
void slow(B* data__) {
  PLC_WRITE_GLOBAL(G_BOTABLE_HS, 0);
  PLC_WRITE_GLOBAL(G_BOTABLE_LS, 1);
}

#define PLC_LIFT_BIND(T, NAME) PLC_BIND_GLOBAL(NAME, retain);

void auto_init(LiftTableAuto* data__, BOOL retain);
// Stop, request arbitration and slow-down latches (the part of a scan before the state); the state
// word afterwards.
INT auto_prologue(LiftTableAuto* data__);
// The idle state of an automatic block.
void auto_idle(LiftTableAuto* data__, bool pump);
// Travel forward 101-108, travel backward 201-207, the lift checks and locks 301/302 and 401/402,
// and the exchange's start 500: the states both tables share. False for any other state.
bool auto_shared_state(LiftTableAuto* data__, INT state, INT& next);
// Alarm exit: the position alarm flag, state 0.
INT alarm_exit(LiftTableAuto* data__);

void manual_init(LiftTableManual* data__, BOOL retain);
// The four motions held from panel or HMI.
struct Held {
  bool forward, backward, up, down;
};
Held held(const LiftTableManual* data__);
// Edge detectors, stop and command selection (hold-to-run, a new motion through the idle state); the
// new state.
INT manual_select(LiftTableManual* data__, INT state, const Held& h);
// States 13-17 and 23-28 and the locks of 33 and 43 as both manual blocks run them. False for any
// other state.
bool manual_shared_state(LiftTableManual* data__, INT state, const Held& h, INT& next);
// The HMI's six cylinder commands.
void manual_cylinder_commands(LiftTableManual* data__);

}  // namespace lift
