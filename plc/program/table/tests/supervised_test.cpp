// The HE, ME and DE tables under their supervisor, scan by scan: the supervisor prepares every motion
// and its stops end it, in automatic and in manual operation. The tables are modelled on the raw
// inputs: the carriage, the lift, the cylinders and the bolts answer the outputs.
#include "plc/program/table/switchboard.h"
#include "table_fixture.h"

namespace {

struct SupervisedTable : TableFixture {
  std::unique_ptr<FB_SWITCHBOARDLISTEN> top = make(FB_SWITCHBOARDLISTEN_init__);
  INT type = 0;
  TableCarriage carriage;
  TableLift lift;
  Clamp main, upper, lower, up_bolt, down_bolt;

  SupervisedTable() {
    machine_ready();
    z_homed_at(60.0);
    GSET(G_FLIFTCOORD, 50.0);
#define POLARITY(raw, polarity, out) GSET(polarity, 1);
    PLC_SWITCHBOARD_INPUTS(POLARITY)
#undef POLARITY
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
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      sensors();
      FB_SWITCHBOARDLISTEN_body__(top.get());
      clear_command_buffers();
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
    int n = 0;
    while (!done() && n < limit) step(), ++n;
    return n;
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

const char* const KIND[] = {"HE", "ME", "DE"};

// Every stop of the supervisor ends a travel of every table kind, automatic and manual, at once: no
// motion output, the brake applied, the machine lock dropped, every sequence idle; the cylinders keep
// their state. Nothing moves again by itself once the stop is gone, though the button is still held.
TEST_F(SupervisedTable, EveryStopEndsTheTravel) {
  for (INT t : {0, 1, 2}) {
    for (bool manual : {false, true}) {
      for (const StopCondition& stop : machine_stops()) {
        const std::string what = std::string(KIND[t]) + (manual ? " manual, " : " automatic, ") + stop.name;
        top = make(FB_SWITCHBOARDLISTEN_init__);
        table(t, manual);
        ASSERT_TRUE(travel_forward(manual)) << what;
        const BOOL lower_a = GGET(G_BODOWNCYLINDER_A), main_a = GGET(G_BOCYLINDER_A);
        stop.apply();
        step(2);
        expect_stopped(what);
        EXPECT_EQ(GGET(G_BODOWNCYLINDER_A), lower_a) << what << ": the valves keep their state";
        EXPECT_EQ(GGET(G_BOCYLINDER_A), main_a) << what;
        stop.clear();
        const double at = carriage.position;
        step(500);
        expect_stopped(what + ", after the stop");
        EXPECT_EQ(carriage.position, at) << what;
        GSET(G_BSWITCHFORWARDCMD, 0);
        step(2);
      }
    }
  }
}

// A table that stops being selected (tables switched off, another type, the two-motor table) is
// stopped first, and stays stopped.
TEST_F(SupervisedTable, DeselectedTableStops) {
  // Another type's manual block may take the held button for a press of its own at once: it waits
  // for the supervisor's permission, which needs a new request.
  const struct {
    const char* name;
    void (*apply)();
    bool other_block;
  } deselections[] = {
      {"tables switched off", [] { GSET(G_BSWITCHTABLEOPEN, 0); }, false},
      {"two-motor table", [] { GSET(G_TABLE_MODLE, 6); }, false},
      {"another type", [] { GSET(G_TABLE_MODLE, GGET(G_TABLE_MODLE) == 0 ? 2 : 0); }, true},
      {"external table", [] { GSET(G_TABLE_MODLE, 4); }, false},
  };
  for (INT t : {0, 1, 2}) {
    for (bool manual : {false, true}) {
      for (const auto& d : deselections) {
        const std::string what = std::string(KIND[t]) + (manual ? " manual, " : " automatic, ") + d.name;
        top = make(FB_SWITCHBOARDLISTEN_init__);
        GSET(G_BSWITCHTABLEOPEN, 1);
        table(t, manual);
        ASSERT_TRUE(travel_forward(manual)) << what;
        d.apply();
        step();
        expect_stopped(what, !d.other_block);
        const double at = carriage.position;
        step(1000);
        expect_stopped(what + ", later", !d.other_block);
        EXPECT_EQ(carriage.position, at) << what;
        GSET(G_BSWITCHFORWARDCMD, 0);
      }
    }
  }
}

// The HE table in manual operation: a reversal (forward released and back pressed in one scan) stops
// the table in that scan, brake applied; the new motion needs the supervisor's preparation again.
// Back added to a held forward keeps the forward travel; forward released then stops it, and the back
// button, whose press was spent while forward was held, starts nothing.
TEST_F(SupervisedTable, HeManualReversalAndHeldButtons) {
  for (bool reverse_in_one_scan : {true, false}) {
    top = make(FB_SWITCHBOARDLISTEN_init__);
    table(0, true);
    ASSERT_TRUE(travel_forward(true));
    if (!reverse_in_one_scan) {
      GSET(G_BSWITCHBACKWARDCMD, 1);
      step(50);
      EXPECT_TRUE(GON(G_BOTABLE_F) && GON(G_BOHIGHTTABLEBRAKE)) << "forward goes on";
    }
    GSET(G_BSWITCHFORWARDCMD, 0);
    GSET(G_BSWITCHBACKWARDCMD, 1);
    step();
    expect_stopped(reverse_in_one_scan ? "reversal" : "forward released");
    const double at = carriage.position;
    step(1000);
    EXPECT_EQ(carriage.position, at);
    EXPECT_FALSE(GON(G_BOTABLE_R));
    GSET(G_BSWITCHBACKWARDCMD, 0);
  }
}

// A lift coordinate or a Z height that is not a number refuses the permission: nothing is lifted,
// nothing moves, and a request raises the alarm; an X/Y or Z speed that is not a number refuses it too.
TEST_F(SupervisedTable, HeightsThatAreNotNumbersRefuseThePermission) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    double lift, z, xy, zv;
  } cases[] = {{"lift level", nan, 0.0, 0.0, 0.0},
               {"Z height", 50.0, nan, 0.0, 0.0},
               {"X/Y speed", 50.0, 60.0, nan, 0.0},
               {"Z speed", 50.0, 60.0, 0.0, nan}};
  for (const auto& c : cases) {
    top = make(FB_SWITCHBOARDLISTEN_init__);
    table(0, false);
    GSET(G_FLIFTCOORD, c.lift);
    GSET(G_FZCOORDINATE, c.z);
    GSET(G_FIXYCURRENTSPEED, c.xy);
    GSET(G_FZVELOCITYFB, c.zv);
    GSET(G_BSWITCHFORWARDCMD, 1);
    step(300);
    EXPECT_FALSE(GON(G_BOEXCHANGEPERMIS)) << c.name;
    EXPECT_TRUE(GON(SWITCHBOARDALARM3)) << c.name;
    EXPECT_FALSE(GON(G_BZLIFTINGEXECUTE)) << c.name;
    EXPECT_FALSE(GON(G_BOSWITCHBACKLOADDONE)) << c.name;
    EXPECT_FALSE(motion_output() || GON(G_BOHIGHTTABLEBRAKE)) << c.name;
    EXPECT_TRUE(GON(G_BODOWNCYLINDER_B)) << c.name << ": nothing unclamped";
    GSET(G_BSWITCHFORWARDCMD, 0);
    GSET(G_FLIFTCOORD, 50.0);
    GSET(G_FZCOORDINATE, 60.0);
    GSET(G_FIXYCURRENTSPEED, 0.0);
    GSET(G_FZVELOCITYFB, 0.0);
  }
}

}  // namespace
