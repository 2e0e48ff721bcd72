#include <functional>
#include <limits>
#include <vector>

#include "plc/program/technique/lead.h"
#include "technique_fixture.h"

namespace {

using Log = std::vector<std::string>;

struct LeadTest : TechniqueFixture {
  std::unique_ptr<FB_LEADTECHNOLOGY> lead = make(FB_LEADTECHNOLOGY_init__);
  std::unique_ptr<FB_COORDLEADTECHNOLOGY> coord = make(FB_COORDLEADTECHNOLOGY_init__);
  std::unique_ptr<FB_LEADCIRCLE> circle = make(FB_LEADCIRCLE_init__);
  std::unique_ptr<FB_COORDLEADCIRCLE> coord_circle = make(FB_COORDLEADCIRCLE_init__);

  LeadTest() {
    GSET(G_NOPENGASDELAYTIME, 20);
    GSET(G_NCHANGEGASDELAYTIME, 30);
    GSET(G_DZFOLLOWMAXHEIGHT, 10.0);
    GSET(G_FLEADDIS, 30.0);
    ST_DIRECT_CUTTINGH& c = cut();
    c.FCUTTING_HEIGHT = 1.0;
    c.NCUTTING_GAS = 2;
    c.FCUTTING_GAS_PRESSURE = 1.2;
    c.NCUTTING_POWER = 3000;
    c.NCUTTING_FREQUENCY = 5000;
    c.NCUTTING_DUTY = 100.0;
    c.FCUTTING_FOCUS = -1.0;
    c.NCUTTING_PRECUTDELAY = 10;
    c.FLEAD_HEIGHT = 3.0;
    c.FLEAD_STABLEDIS = 10.0;
    c.FLEADCUTTING_SPEED = 6.0;  // 100 mm/s
    c.NLEADCUTTING_DUTY = 60.0;
    c.FLEADCUTTING_FREQUENCY = 800;
    c.FLEADZOOM = 0.5;
    c.FLEADZOOMSTARTDIS = 100.0;
    level(1).BPIERENABLE = 1;
    level(1).PIERCING_HEIGHT = 4.0;
    GSET(G_FZAXISHEIGHT, 3.0);
    GSET(G_BOPENLEADM146, 1);
    GSET(G_NOPENLEADCIRM151, 1);
    GSET(G_BOCNCMOVEDISABLE, 1);
    GSET(G_BFOCUSDONE, 1);  // the piercing's last focus request is done
    out.hold = true;
  }

  INT lead_state() { return GGET(GNLEADSTATE); }
  INT circle_state() { return GGET(G_NLEADCIRCLESTATE); }
  void lead_to(INT s) { ASSERT_GT(run_until_state(lead.get(), FB_LEADTECHNOLOGY_body__, STATE_OF(GNLEADSTATE), s), 0); }
  void lead_scans(int n) {
    for (int i = 0; i < n; ++i) scan(lead.get(), FB_LEADTECHNOLOGY_body__);
  }
};

// Lead-in with descent, lead 30 mm, stable 10 mm, 6 m/min, lead height 3, cutting height 1: 0.2 s,
// -2 mm at 10 mm/s, the path released together with the descent; following at the cutting height
// once the move is done; at the lead's end the cutting frequency, duty and focus.
TEST_F(LeadTest, DescentAfterPiercing) {
  cut().BLEADSLOWDOWNENABLE = 1;
  initialise(lead.get(), FB_LEADTECHNOLOGY_body__);
  lead_to(55);
  EXPECT_TRUE(GGET(G_BOCNCMOVEDISABLE)) << "held until the descent";
  EXPECT_TRUE(GGET(G_BLASERCUTTINGENABLE));
  scan(lead.get(), FB_LEADTECHNOLOGY_body__);
  EXPECT_FALSE(GGET(G_BOCNCMOVEDISABLE));
  EXPECT_DOUBLE_EQ(lead->BLEADSLOWTIME.value, 0.2);
  EXPECT_EQ(lead->FLEADDISDIFF.value, 20.0);
  lead_to(100);
  lead_scans(20);
  EXPECT_FALSE(lead->BDONE.value);
  GSET(G_BOPENLEADM146, 0);
  EXPECT_EQ(run_until_done(lead.get(), FB_LEADTECHNOLOGY_body__), 1);
  lead_scans(3);
  EXPECT_EQ(lead_state(), 105);
  EXPECT_EQ(z.log, (Log{"rel -1 v0", "rel -2 v10", "follow 1", "focus -1"}));
  EXPECT_EQ(GGET(G_NPWMFREQ), 5000u);
  EXPECT_EQ(GGET(G_NPWMDUTY), 100.0);
  EXPECT_EQ(out.log, (Log{"gas 2", "laser on", "release"}));
}

// Where the lead-in starts: from the slag height, from level 1's height or the cutting height
// (type 1), by following when nothing was pierced, or at once after a lead circle.
TEST_F(LeadTest, ApproachToTheLeadHeight) {
  const struct {
    const char* name;
    bool slag, level_one, circle, layer_cut;
    DINT type;
    LREAL max_height;
    Log road;
  } cases[] = {
      {"after slag", true, true, false, false, 0, 10.0, {"rel -2 v0"}},
      {"after level 1", false, true, false, false, 0, 10.0, {"rel -1 v0"}},
      {"after a type-1 level 1", false, true, false, false, 1, 10.0, {"rel 2 v0"}},
      {"no piercing", false, false, false, false, 0, 10.0, {"follow 3"}},
      {"no piercing, above the following range", false, false, false, false, 0, 2.0,
       {"follow 1", "out", "rel 2 v0"}},
      {"after a lead circle", false, true, true, false, 0, 10.0, {}},
      {"layer cut (M118)", false, true, true, true, 0, 10.0, {"follow 3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    z = Responder{};
    layer().SLAG.BPIERCINGSLAGENABLE = c.slag;
    layer().SLAG.FSLAGHEIGHT = 5.0;
    level(1).BPIERENABLE = c.level_one;
    level(1).PIERCING_TYPE = c.type;
    cut().BLEADSLOWDOWNENABLE = 1;
    cut().BLEADCIRCLEENABLE = c.circle;
    GSET(G_BLAYERCUTM1, c.layer_cut);
    GSET(G_DZFOLLOWMAXHEIGHT, c.max_height);
    initialise(lead.get(), FB_LEADTECHNOLOGY_body__);
    lead_to(55);
    EXPECT_EQ(z.log, c.road);
    EXPECT_FALSE(GGET(G_BLAYERCUTM1));
  }
}

// The descent is stopped through G_ZMOVESTOP when the nozzle reaches the cutting height first or the
// CNC ends the lead-in; following at the cutting height takes over. A stop that the axis refuses is
// asked for again until one is done; following does not take over before.
TEST_F(LeadTest, DescentStoppedEarly) {
  const struct {
    const char* what;
    bool height_reached;
    int refusals;
    Log log;
  } cases[] = {
      {"height reached", true, 0, {"rel -2 v10", "stop", "follow 1"}},
      {"lead-in ended", false, 0, {"rel -2 v10", "stop", "follow 1"}},
      {"height reached, two stops refused", true, 2, {"rel -2 v10", "stop", "stop", "stop", "follow 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    z = Responder{};
    cut().BLEADSLOWDOWNENABLE = 1;
    GSET(G_FZAXISHEIGHT, 3.0);
    GSET(G_BOPENLEADM146, 1);
    initialise(lead.get(), FB_LEADTECHNOLOGY_body__);
    lead_to(55);
    z.rel_scans = Responder::kNever;
    z.log.clear();
    lead_scans(10);
    EXPECT_EQ(lead_state(), 60);
    z.stop_refusals = c.refusals;
    if (c.height_reached) {
      GSET(G_FZAXISHEIGHT, 0.99);
    } else {
      GSET(G_BOPENLEADM146, 0);
    }
    if (c.refusals > 0) {
      lead_scans(3);
      EXPECT_NE(lead_state(), 100) << "not on while the stop is refused";
    }
    lead_to(100);
    lead_scans(1);
    EXPECT_FALSE(__GET_GLOBAL_G_ZMOVESTOP()->EXECUTE.value);
    EXPECT_FALSE(GGET(G_BZRELEXECUTE));
    EXPECT_EQ(GGET(G_FZRELVELOCITY), 0.0);
    EXPECT_EQ(z.log, c.log);
  }
}

// No descent: following at the cutting height (to 1 mm and a lift above the following range), laser
// on after the focus, release after the pre-cut delay.
TEST_F(LeadTest, WithoutDescent) {
  const struct {
    LREAL max_height;
    Log road;
  } cases[] = {{10.0, {"follow 1"}}, {0.5, {"follow 1", "out", "rel 0 v0"}}};
  for (const auto& c : cases) {
    z = Responder{};
    GSET(G_DZFOLLOWMAXHEIGHT, c.max_height);
    GSET(G_BOCNCMOVEDISABLE, 1);
    initialise(lead.get(), FB_LEADTECHNOLOGY_body__);
    lead_to(35);
    EXPECT_TRUE(GGET(G_BOCNCMOVEDISABLE));
    EXPECT_EQ(GGET(G_NPWMDUTY), 60.0);
    EXPECT_EQ(GGET(G_NPWMFREQ), 800u);
    lead_to(100);
    EXPECT_FALSE(GGET(G_BOCNCMOVEDISABLE));
    EXPECT_EQ(z.log, c.road);
  }
}

// The cutting focus comes after the smaller of FLEADZOOMSTARTDIS and the lead length, counted from
// the path speed at 1 ms per scan.
TEST_F(LeadTest, CuttingFocusAfterTheZoomDistance) {
  const struct {
    LREAL start_dis, lead_dis;
    int scans;
  } cases[] = {{1.0, 30.0, 8}, {50.0, 2.0, 16}};
  cut().BLEADZOOMENABLE = 1;
  GSET(G_FIXYCURRENTSPEEDFILTER, 125.0);  // 0.125 mm per scan
  for (const auto& c : cases) {
    cut().FLEADZOOMSTARTDIS = c.start_dis;
    GSET(G_FLEADDIS, c.lead_dis);
    initialise(lead.get(), FB_LEADTECHNOLOGY_body__);
    int n = 0;
    while (lead->ZOOMSTATE.value != 10 && n < 1000) {
      scan(lead.get(), FB_LEADTECHNOLOGY_body__);
      ++n;
    }
    EXPECT_EQ(n, c.scans) << c.start_dis << " " << c.lead_dis;
    scan(lead.get(), FB_LEADTECHNOLOGY_body__);
    EXPECT_EQ(GGET(G_DZOOMPOSITION), -1.0);
    EXPECT_EQ(lead->ZOOMSTATE.value, 15);
  }
}

// Pause or reset ends a lead-in in 105 at once, without BDONE.
TEST_F(LeadTest, PauseOrResetEndsTheLeadIn) {
  for (auto* command : {__GET_GLOBAL_G_BPLCPAUSEBUFFER(), __GET_GLOBAL_G_BPLCRESETBUFFER()}) {
    cut().BLEADSLOWDOWNENABLE = 1;
    initialise(lead.get(), FB_LEADTECHNOLOGY_body__);
    lead_to(52);
    global_put(command, 1);
    scan(lead.get(), FB_LEADTECHNOLOGY_body__);
    global_put(command, 0);
    lead_scans(20);
    EXPECT_EQ(lead_state(), 105);
    EXPECT_FALSE(lead->BDONE.value);
    EXPECT_FALSE(lead->TON_PRECUTDELAY.IN.value);
  }
}

// A lead speed of 0 (or not a number) gives no descent time: the Z block's own speed.
TEST_F(LeadTest, ZeroLeadSpeed) {
  for (LREAL speed : {0.0, std::numeric_limits<LREAL>::quiet_NaN()}) {
    z = Responder{};
    cut().BLEADSLOWDOWNENABLE = 1;
    cut().FLEADCUTTING_SPEED = speed;
    initialise(lead.get(), FB_LEADTECHNOLOGY_body__);
    lead_to(60);
    lead_scans(1);
    EXPECT_EQ(z.log.back(), "rel -2 v0");
  }
  // A lead no longer than its stable part descends over 1 mm.
  cut().FLEADCUTTING_SPEED = 6.0;
  GSET(G_FLEADDIS, 10.0);
  initialise(lead.get(), FB_LEADTECHNOLOGY_body__);
  lead_to(60);
  lead_scans(1);
  EXPECT_EQ(lead->FLEADDISDIFF.value, 1.0);
  EXPECT_EQ(z.log.back(), "rel -2 v200");
}

// Coordinate lead-in: absolute moves above the plate; with descent the lead height first, a stop
// when the lead ends early, then the cutting height and the cutting focus.
TEST_F(LeadTest, CoordinateLeadIn) {
  GSET(G_FZAXISPOSFBDOWN, -40.0);
  cut().BLEADSLOWDOWNENABLE = 1;
  z.rel_scans = Responder::kNever;
  initialise(coord.get(), FB_COORDLEADTECHNOLOGY_body__);
  ASSERT_GT(run_until_state(coord.get(), FB_COORDLEADTECHNOLOGY_body__, STATE_OF(GNLEADSTATE), 60), 0);
  GSET(G_FZAXISHEIGHT, 0.5);  // not looked at in coordinate mode
  for (int i = 0; i < 10; ++i) scan(coord.get(), FB_COORDLEADTECHNOLOGY_body__);
  EXPECT_EQ(GGET(GNLEADSTATE), 60);
  GSET(G_BOPENLEADM146, 0);
  EXPECT_LT(run_until_done(coord.get(), FB_COORDLEADTECHNOLOGY_body__), 20);
  EXPECT_EQ(z.log, (Log{"abs -37", "rel -2 v10", "stop", "abs -39", "focus -1"}));
  EXPECT_EQ(out.log, (Log{"gas 2", "laser on", "release"}));
}

// Lead circle after piercing with another gas: off, 10 ms, on with the cutting gas, the open plus
// change delay, the nozzle to the lead height, laser on, release; at the circle's end laser off,
// hold, following off, and the change flag as the gas now stands.
TEST_F(LeadTest, LeadCircleWithAnotherGas) {
  GSET(G_UGAS_TYPE, 1);
  GSET(G_BGAS_ENABLE, 1);
  out.gas = true;
  out.gas_type = 1;
  cut().BLEADSLOWDOWNENABLE = 1;
  initialise(circle.get(), FB_LEADCIRCLE_body__);
  EXPECT_EQ(circle_state(), 5);
  ASSERT_GT(run_until_state(circle.get(), FB_LEADCIRCLE_body__, STATE_OF(G_NLEADCIRCLESTATE), 17), 0);
  int n = 0;
  for (; circle_state() == 17; ++n) scan(circle.get(), FB_LEADCIRCLE_body__);
  EXPECT_EQ(n, 11);
  for (n = 0; circle_state() == 20; ++n) scan(circle.get(), FB_LEADCIRCLE_body__);
  EXPECT_EQ(n, 51);
  ASSERT_GT(run_until_state(circle.get(), FB_LEADCIRCLE_body__, STATE_OF(G_NLEADCIRCLESTATE), 90), 0);
  for (int i = 0; i < 30; ++i) scan(circle.get(), FB_LEADCIRCLE_body__);
  GSET(G_NOPENLEADCIRM151, 0);
  EXPECT_EQ(run_until_done(circle.get(), FB_LEADCIRCLE_body__), 6);
  EXPECT_EQ(circle_state(), 0);
  EXPECT_EQ(z.log, (Log{"rel -1 v0", "out"}));
  EXPECT_EQ(out.log, (Log{"gas off", "gas 2", "laser on", "release", "laser off", "hold"}));
  EXPECT_FALSE(GGET(G_BCHANGEGASFLAG));
  EXPECT_FALSE(GGET(G_BONOZZLECOOLING));
}

// The lead circle's nozzle road: from 400 or after M118 (following at h, or 1 mm and a lift), the
// sequencer's re-entry at 50, without descent at the cutting height.
TEST_F(LeadTest, LeadCircleRoads) {
  const struct {
    const char* name;
    bool descent, from400, layer_cut;
    INT reentry;
    LREAL max_height;
    Log road;
  } cases[] = {
      {"descent", true, false, false, 0, 10.0, {"rel -1 v0"}},
      {"no descent", false, false, false, 0, 10.0, {"follow 1"}},
      {"no descent, above the following range", false, false, false, 0, 0.5, {"follow 1", "out", "rel 0 v0"}},
      {"from 400", true, true, false, 0, 10.0, {"follow 3"}},
      {"after M118", true, false, true, 0, 10.0, {"follow 3"}},
      {"from 400, above the following range", true, true, false, 0, 2.0, {"follow 1", "out", "rel 2 v0"}},
      {"re-entry", true, false, false, 50, 10.0, {"follow 3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    z = Responder{};
    cut().BLEADSLOWDOWNENABLE = c.descent;
    GSET(G_BLEADCIRCLEFROM400, c.from400);
    GSET(G_BLAYERCUTM1, c.layer_cut);
    GSET(G_DZFOLLOWMAXHEIGHT, c.max_height);
    initialise(circle.get(), FB_LEADCIRCLE_body__);
    if (c.reentry) GSET(G_NLEADCIRCLESTATE, c.reentry);
    ASSERT_GT(run_until_state(circle.get(), FB_LEADCIRCLE_body__, STATE_OF(G_NLEADCIRCLESTATE), 85), 0);
    EXPECT_EQ(z.log, c.road);
    EXPECT_FALSE(GGET(G_BLEADCIRCLEFROM400));
    EXPECT_FALSE(GGET(G_BLAYERCUTM1));
    EXPECT_TRUE(GGET(G_BLASERCUTTINGENABLE));
  }
}

// Coordinate lead circle: the gas change, the absolute move to the lead height, the change delay.
TEST_F(LeadTest, CoordinateLeadCircle) {
  GSET(G_FZAXISPOSFBDOWN, -40.0);
  GSET(G_UGAS_TYPE, 1);
  GSET(G_BGAS_ENABLE, 1);
  out.gas = true;
  out.gas_type = 1;
  cut().BLEADSLOWDOWNENABLE = 1;
  initialise(coord_circle.get(), FB_COORDLEADCIRCLE_body__);
  ASSERT_GT(run_until_state(coord_circle.get(), FB_COORDLEADCIRCLE_body__, STATE_OF(G_NLEADCIRCLESTATE), 25), 0);
  int n = 0;
  for (; circle_state() == 25; ++n) scan(coord_circle.get(), FB_COORDLEADCIRCLE_body__);
  EXPECT_EQ(n, 51);
  ASSERT_GT(run_until_state(coord_circle.get(), FB_COORDLEADCIRCLE_body__, STATE_OF(G_NLEADCIRCLESTATE), 90), 0);
  GSET(G_NOPENLEADCIRM151, 0);
  EXPECT_EQ(run_until_done(coord_circle.get(), FB_COORDLEADCIRCLE_body__), 2);
  EXPECT_EQ(z.log, (Log{"abs -37"}));
  EXPECT_EQ(out.log, (Log{"gas off", "gas 2", "laser on", "release", "laser off", "hold"}));
}

// Every variant waits, before the laser comes on, for the focus (here one the sequencer asked for
// that needs 400 scans) and for the gas it switched on to settle (open-gas delay 100 ms).
TEST_F(LeadTest, LaserWaitsForTheFocusAndTheSettledGasInEveryVariant) {
  struct Variant {
    const char* name;
    bool descent;
    std::function<void()> init, step;
  };
  const Variant variants[] = {
      {"follow lead-in with descent", true, [&] { initialise(lead.get(), FB_LEADTECHNOLOGY_body__); },
       [&] { scan(lead.get(), FB_LEADTECHNOLOGY_body__); }},
      {"follow lead-in without descent", false, [&] { initialise(lead.get(), FB_LEADTECHNOLOGY_body__); },
       [&] { scan(lead.get(), FB_LEADTECHNOLOGY_body__); }},
      {"coordinate lead-in with descent", true, [&] { initialise(coord.get(), FB_COORDLEADTECHNOLOGY_body__); },
       [&] { scan(coord.get(), FB_COORDLEADTECHNOLOGY_body__); }},
      {"coordinate lead-in without descent", false,
       [&] { initialise(coord.get(), FB_COORDLEADTECHNOLOGY_body__); },
       [&] { scan(coord.get(), FB_COORDLEADTECHNOLOGY_body__); }},
      {"lead circle", true, [&] { initialise(circle.get(), FB_LEADCIRCLE_body__); },
       [&] { scan(circle.get(), FB_LEADCIRCLE_body__); }},
      {"coordinate lead circle", true, [&] { initialise(coord_circle.get(), FB_COORDLEADCIRCLE_body__); },
       [&] { scan(coord_circle.get(), FB_COORDLEADCIRCLE_body__); }},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    z = Responder{};
    z.focus_scans = 400;
    GSET(G_NOPENGASDELAYTIME, 100);
    GSET(G_UGAS_TYPE, 2);  // the cutting gas, switched off
    GSET(G_BGAS_ENABLE, 0);
    GSET(G_BLASERCUTTINGENABLE, 0);
    GSET(G_BCHANGEGASFLAG, 0);
    GSET(G_BOPENLEADM146, 1);
    GSET(G_NOPENLEADCIRM151, 1);
    cut().BLEADSLOWDOWNENABLE = v.descent;
    cut().BLEADZOOMENABLE = 0;
    GSET(G_DZOOMPOSITION, -1.0);  // the sequencer's cutting focus, not yet reached
    GSET(G_BFOCUSDONE, 0);
    GSET(G_BFOCUSENABLE, 1);
    v.init();
    int gas_on = -1, laser_on = -1;
    for (int n = 1; n <= 2000 && laser_on < 0; ++n) {
      v.step();
      if (gas_on < 0 && GGET(G_BGAS_ENABLE)) gas_on = n;
      if (GGET(G_BLASERCUTTINGENABLE)) {
        laser_on = n;
        EXPECT_TRUE(GGET(G_BFOCUSDONE)) << "the laser came on before the focus";
      }
    }
    ASSERT_GT(laser_on, 0);
    ASSERT_GT(gas_on, 0);
    EXPECT_GE(laser_on - gas_on, 100) << "the gas was on " << laser_on - gas_on << " ms";
    EXPECT_GE(laser_on, 400);
  }
}

// A lead-in that finds the gas on with another type settles with the open-gas and change delays.
TEST_F(LeadTest, LeadInWithAnotherGasSettlesWithTheChangeDelay) {
  GSET(G_UGAS_TYPE, 1);
  GSET(G_BGAS_ENABLE, 1);
  initialise(coord.get(), FB_COORDLEADTECHNOLOGY_body__);
  ASSERT_GT(run_until_state(coord.get(), FB_COORDLEADTECHNOLOGY_body__, STATE_OF(GNLEADSTATE), 9), 0);
  EXPECT_TRUE(GGET(G_BCHANGEGASFLAG));
  int n = 0;
  for (; GGET(GNLEADSTATE) == 9 && n < 1000; ++n) scan(coord.get(), FB_COORDLEADTECHNOLOGY_body__);
  EXPECT_EQ(n, 51) << "open 20 ms plus change 30 ms";
  EXPECT_FALSE(GGET(G_BCHANGEGASFLAG));
  EXPECT_EQ(GGET(G_UGAS_TYPE), 2u);
}

}  // namespace
