// The exchange-table supervisor FB_SWITCHBOARDLISTEN with an HE, ME or DE table modelled on its raw
// inputs: the carriage, the lift, the cylinders and the bolts answer the outputs. Z homed at 60, the
// lift coordinate 50, every input polarity TRUE.
#pragma once

#include <string>

#include "plc/program/table/switchboard.h"
#include "table_fixture.h"

// The machine ready for the supervisor: HMI up, out of emergency stop, tables fitted, Z homed above
// the lift level, the inputs taken as they come.
inline void supervisor_ready(TableFixture& f) {
  f.machine_ready();
  f.z_homed_at(60.0);
  GSET(G_FLIFTCOORD, 50.0);
#define POLARITY(raw, polarity, out) GSET(polarity, 1);
  PLC_SWITCHBOARD_INPUTS(POLARITY)
#undef POLARITY
}

struct SupervisedTable : TableFixture {
  std::unique_ptr<FB_SWITCHBOARDLISTEN> top = make(FB_SWITCHBOARDLISTEN_init__);
  INT type = 0;
  TableCarriage carriage;
  TableLift lift;
  Clamp main, upper, lower, up_bolt, down_bolt;
  bool model = true;  // FALSE: the test writes the raw inputs itself

  SupervisedTable() {
    supervisor_ready(*this);
    GSET(G_DTABLEBRAKEDELAY, ms_time(50));
    GSET(G_BCYLINDERDELAYTIME, 50.0);
    GSET(G_BBOLTIDELAYTIME, 50.0);
  }

  // The table of `type` at the rear, held there; the lift up with a pallet on the lower level.
  void table(INT t, bool manual) {
    type = t;
    GSET(G_TABLE_MODLE, t);
    GSET(G_BITABLESWITCH, manual);
    carriage.at_rear();
    lift.position = lift.height;
    for (Clamp* c : {&main, &upper, &lower, &up_bolt, &down_bolt}) {
      c->command_clamp = c->clamped = c != &upper;
      c->loose = !c->clamped;
    }
    for (BOOL* valve : {__GET_GLOBAL_G_BOCYLINDER_A(), __GET_GLOBAL_G_BOCYLINDER_B(), __GET_GLOBAL_G_BOUPCYLINDER_A(),
                        __GET_GLOBAL_G_BOUPCYLINDER_B(), __GET_GLOBAL_G_BODOWNCYLINDER_A(),
                        __GET_GLOBAL_G_BODOWNCYLINDER_B(), __GET_GLOBAL_G_BOUPBOLT_A(), __GET_GLOBAL_G_BOUPBOLT_B(),
                        __GET_GLOBAL_G_BODOWNBOLT_A(), __GET_GLOBAL_G_BODOWNBOLT_B()})
      global_put(valve, BOOL{0});
    GSET(G_BOCYLINDER_B, 1);
    GSET(G_BODOWNCYLINDER_B, 1);
    GSET(G_BOUPCYLINDER_A, 1);
    GSET(G_BOUPBOLT_B, 1);
    GSET(G_BODOWNBOLT_B, 1);
    step(5);
  }

  void sensors() {
    GSET(G_BITABLEF_INPLACE, carriage.front());
    GSET(G_BITABLER_INPLACE, carriage.rear());
    GSET(G_BITABLE1SLOW, carriage.front_slow() && !carriage.front());
    GSET(G_BITABLE2SLOW, carriage.rear_slow() && !carriage.rear());
    GSET(G_BITABLEUPINPLACE, lift.up());
    GSET(G_BITABLEDOWNINPLACE, lift.down());
    GSET(G_BIUPTABLE_CHECK, 0);
    GSET(G_BIDOWNTABLE_CHECK, 1);
    GSET(G_BICYLINDEROPEN, main.loose);
    GSET(G_BICYLINDERLOCK, main.clamped);
    GSET(G_BICYLINDERUPOPEN, upper.loose);
    GSET(G_BICYLINDERUPLOCK, upper.clamped);
    GSET(G_BICYLINDERDOWNOPEN, lower.loose);
    GSET(G_BICYLINDERDOWNLOCK, lower.clamped);
    GSET(G_BIUPBOLTLOOSE, up_bolt.loose);
    GSET(G_BIUPBOLTCLAMP, up_bolt.clamped);
    GSET(G_BIDOWNBOLTLOOSE, down_bolt.loose);
    GSET(G_BIDOWNBOLTCLAMP, down_bolt.clamped);
  }
  FB_SWITCHBOARDCONTROL& control() { return top->FBSWITCHBOARDCONTROL; }
  INT preparation() { return top->NSWITCHSTATE.value; }

  void step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      if (model) sensors();
      FB_SWITCHBOARDLISTEN_body__(top.get());
      clear_command_buffers();
      if (!model) {
        clock.tick();
        continue;
      }
      // HE: the motor pulls while the brake is released; ME: travel and lift each have a motor, and
      // forward with up lifts, backward with down lowers; DE: travel and lift hydraulics.
      const bool he = type == 0, me = type == 1;
      const bool travel_power = he ? GON(G_BOHIGHTTABLEBRAKE) : me ? GON(G_BOFRONTBACKMOTOR) : true;
      carriage.step(GON(G_BOTABLE_F) && !GON(G_BOTABLE_U), GON(G_BOTABLE_R) && !GON(G_BOTABLE_D), GON(G_BOTABLE_HS),
                    GON(G_BOTABLE_LS), travel_power);
      if (!me || GON(G_BOUPDOWNMOTOR))
        lift.step(GON(G_BOTABLE_U) && (!me || GON(G_BOTABLE_F)), GON(G_BOTABLE_D) && (!me || GON(G_BOTABLE_R)));
      main.step(GON(G_BOCYLINDER_B), GON(G_BOCYLINDER_A));
      upper.step(GON(G_BOUPCYLINDER_B), GON(G_BOUPCYLINDER_A));
      lower.step(GON(G_BODOWNCYLINDER_B), GON(G_BODOWNCYLINDER_A));
      up_bolt.step(GON(G_BOUPBOLT_B), GON(G_BOUPBOLT_A));
      down_bolt.step(GON(G_BODOWNBOLT_B), GON(G_BODOWNBOLT_A));
      clock.tick();
    }
  }
  template <class F>
  int until(F done, int limit) {
    return scan_until([this] { step(); }, done, limit);
  }
  bool motion_output() {
    for (bool b : {GON(G_BOTABLE_F), GON(G_BOTABLE_R), GON(G_BOTABLE_HS), GON(G_BOTABLE_LS), GON(G_BOTABLE_U),
                   GON(G_BOTABLE_D), GON(G_BOPUMENABLE), GON(G_BOFRONTBACKMOTOR), GON(G_BOUPDOWNMOTOR)})
      if (b) return true;
    return false;
  }
  INT any_state() {
    for (INT s : {GGET(G_TABLE_STATE), GGET(G_BOHETABLE_STATE), GGET(G_BODETABLE_STATE), GGET(G_BOMETABLE_STATE)})
      if (s != 0) return s;
    return 0;
  }
  // Forward from the rear: a pulse of the HMI command in automatic operation, held in manual; true
  // once the carriage travels.
  bool travel_forward(bool manual) {
    GSET(G_BSWITCHFORWARDCMD, 1);
    if (!manual) {
      step();
      GSET(G_BSWITCHFORWARDCMD, 0);
    }
    return until([this] { return carriage.position > 100.0 && motion_output(); }, 20000) < 20000;
  }
  // Nothing drives the table, its brake holds it and the machine is not locked; with `idle` every
  // sequence is back in its idle state.
  void expect_stopped(const std::string& what, bool idle = true) {
    EXPECT_FALSE(motion_output()) << what;
    EXPECT_FALSE(GON(G_BOHIGHTTABLEBRAKE)) << what << ": brake released";
    EXPECT_FALSE(GON(G_BOMACHINELOCK)) << what << ": machine locked";
    if (idle) {
      EXPECT_EQ(any_state(), 0) << what;
    }
  }
};
