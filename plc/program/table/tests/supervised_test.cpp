// The HE, ME and DE tables under their supervisor, scan by scan: the supervisor prepares every motion
// and its stops end it, in automatic and in manual operation. The tables are modelled on the raw
// inputs: the carriage, the lift, the cylinders and the bolts answer the outputs.
#include "supervised_table.h"

namespace {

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
