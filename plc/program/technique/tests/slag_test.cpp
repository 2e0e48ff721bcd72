#include <vector>

#include "plc/program/technique/slag.h"
#include "technique_fixture.h"

namespace {

using Log = std::vector<std::string>;

struct SlagTest : TechniqueFixture {
  std::unique_ptr<FB_SLAGPROCESS> slag = make(FB_SLAGPROCESS_init__);
  std::unique_ptr<FB_COORDSLAGPROCESS> coord = make(FB_COORDSLAGPROCESS_init__);

  SlagTest() {
    GSET(G_NOPENGASDELAYTIME, 20);
    GSET(G_NCHANGEGASDELAYTIME, 30);
    GSET(G_DZFOLLOWMAXHEIGHT, 10.0);
    cut().FCUTTING_HEIGHT = 1.0;
    cut().NCUTTING_GAS = 2;
    cut().NCUTTING_PRECUTDELAY = 15;
    level(1).PIERCING_HEIGHT = 3.0;
    ST_HPSLAG& s = layer().SLAG;
    s.BPIERCINGSLAGENABLE = 1;
    s.FSLAGCUTTINGSPEED = 6.0;  // 100 mm/s
    s.FSLAGHEIGHT = 5.0;
    s.NSLAGGAS = 1;
    s.FSLAGGASPRESSUER = 0.6;
    s.NSLAGPOWER = 700;
    s.NSLAGFREQUENCY = 1000;
    s.NSLAGDUTY = 40.0;
    s.NSLAGFOCUS = 2.5;
    // Piercing left gas 1 on.
    GSET(G_UGAS_TYPE, 1);
    GSET(G_BGAS_ENABLE, 1);
    GSET(G_NOPENSLAGM148, 1);
    GSET(G_BOCNCMOVEDISABLE, 1);
    out.gas = out.hold = true;
    out.gas_type = 1;
  }

  INT state() { return GGET(G_NSLAGSTATE); }
  void start() { initialise(slag.get(), FB_SLAGPROCESS_body__); }
  void run_to(INT s) { ASSERT_GT(run_until_state(slag.get(), FB_SLAGPROCESS_body__, STATE_OF(G_NSLAGSTATE), s), 0); }
  int scans_in(INT wanted) {
    int n = 0;
    while (state() == wanted && n < 1000) {
      scan(slag.get(), FB_SLAGPROCESS_body__);
      ++n;
    }
    return n;
  }
  // The CNC side: after the release the slag path runs `path` scans, then M163 and M149.
  void cut_slag_path(int path) {
    for (int i = 0; i < path; ++i) scan(slag.get(), FB_SLAGPROCESS_body__);
    GSET(G_BSLAGCLOSELASER, 1);
    for (int i = 0; i < 5; ++i) scan(slag.get(), FB_SLAGPROCESS_body__);
    GSET(G_NOPENSLAGM148, 0);
  }
};

// The road after piercing with the slag gas equal to the piercing gas: no gas pulse, no change
// delay, the relative move from the piercing height, laser on after the focus, release after the
// pre-cut delay, laser off on M163, hold again at the path's end, the change flag for the cutting gas.
TEST_F(SlagTest, RoadAfterPiercing) {
  start();
  run_to(10);
  EXPECT_EQ(scans_in(10), 1) << "no gas pulse";
  EXPECT_EQ(scans_in(12), 1);
  EXPECT_EQ(scans_in(14), 1);
  EXPECT_EQ(scans_in(15), 1) << "no change delay";
  run_to(60);
  EXPECT_EQ(scans_in(60), 16);
  EXPECT_FALSE(GGET(G_BOCNCMOVEDISABLE));
  cut_slag_path(30);
  EXPECT_EQ(run_until_done(slag.get(), FB_SLAGPROCESS_body__), 3);
  EXPECT_EQ(state(), 0);
  EXPECT_EQ(z.log, (Log{"rel 2 v0", "focus 2.5"}));
  EXPECT_EQ(out.log, (Log{"laser on", "release", "laser off", "hold"}));
  EXPECT_EQ(GGET(G_NPOWER), 700u);
  EXPECT_EQ(GGET(G_DOXYGEN_PRESSURE), 0.6);
  EXPECT_TRUE(GGET(G_BCHANGEGASFLAG)) << "slag gas 1, cutting gas 2";
}

// Another gas: off with the change flag, 10 ms, then on with the slag gas and the open plus change
// delay. From a type-1 piercing the approach starts at the cutting height.
TEST_F(SlagTest, GasChangeAndApproachFromTypeOne) {
  GSET(G_UGAS_TYPE, 3);
  out.gas_type = 3;
  level(1).PIERCING_TYPE = 1;
  start();
  run_to(10);
  EXPECT_EQ(scans_in(10), 11);
  EXPECT_EQ(scans_in(12), 1);
  EXPECT_EQ(scans_in(14), 1);
  EXPECT_EQ(scans_in(15), 51);
  EXPECT_FALSE(GGET(G_BCHANGEGASFLAG));
  EXPECT_EQ(out.log, (Log{"gas off", "gas 1"}));
  EXPECT_EQ(z.log[0], "rel 4 v0");
}

// The slag duty and frequency follow the path speed through G_STSLAGPOWERCONTROL: never written,
// the layer's values whatever the speed; curves on, the curve values / 100.
TEST_F(SlagTest, DutyAndFrequencyFollowThePathSpeed) {
  start();
  run_to(60);
  for (LREAL speed : {0.0, 50.0, 100.0, 400.0}) {
    GSET(G_FIXYCURRENTSPEEDBUFF, speed);
    scan(slag.get(), FB_SLAGPROCESS_body__);
    EXPECT_EQ(GGET(G_NPWMDUTY), 40.0) << speed;
    EXPECT_EQ(GGET(G_NPWMFREQ), 1000u) << speed;
  }
  ST_POWER_CONTROL& c = *__GET_GLOBAL_G_STSLAGPOWERCONTROL();
  c.BOPENDUTYCTL = c.BOPENFRECTL = 1;
  for (int i = 1; i < 7; ++i) c.DDUTYXPT[i] = c.DFREXPT[i] = c.DDUTYYPT[i] = c.DFREYPT[i] = 200.0;
  c.DDUTYA[0] = 20.0;  // duty curve 20 + x
  c.DDUTYB[0] = 1.0;
  c.DFREA[0] = 40.0;  // frequency curve 40 + x / 2
  c.DFREB[0] = 0.5;
  GSET(G_FIXYCURRENTSPEEDBUFF, 50.0);  // 50 % of 6 m/min
  scan(slag.get(), FB_SLAGPROCESS_body__);
  EXPECT_DOUBLE_EQ(GGET(G_NPWMDUTY), 40.0 * 0.7);
  EXPECT_EQ(GGET(G_NPWMFREQ), 650u);
  // A slag speed of 0: the factors stay 1.0.
  layer().SLAG.FSLAGCUTTINGSPEED = 0.0;
  scan(slag.get(), FB_SLAGPROCESS_body__);
  EXPECT_EQ(GGET(G_NPWMDUTY), 40.0);
  EXPECT_EQ(GGET(G_NPWMFREQ), 1000u);
}

// M163 already given when the nozzle is at the slag height: no laser, the release after the pre-cut
// delay, then the wait for the path's end.
TEST_F(SlagTest, LaserClosedBeforeTheStart) {
  GSET(G_BSLAGFROM400, 1);
  GSET(G_BSLAGCLOSELASER, 1);
  start();
  run_to(40);
  EXPECT_FALSE(GGET(G_BSLAGFROM400));
  scan(slag.get(), FB_SLAGPROCESS_body__);
  EXPECT_EQ(state(), 60);
  EXPECT_EQ(scans_in(60), 16);
  run_to(70);
  for (int i = 0; i < 100; ++i) scan(slag.get(), FB_SLAGPROCESS_body__);
  EXPECT_EQ(state(), 70);
  GSET(G_NOPENSLAGM148, 0);
  EXPECT_EQ(run_until_done(slag.get(), FB_SLAGPROCESS_body__), 3);
  EXPECT_EQ(z.log, (Log{"out", "rel 4 v0", "focus 2.5"})) << "from 400: following ends, lift from 1 mm";
  EXPECT_EQ(out.log, (Log{"release", "hold"}));
}

// Pause parks in 20 with the laser request as it was; the sequencer's 21 re-approaches by following
// (to 1 mm and lifting when following cannot hold the slag height).
TEST_F(SlagTest, PauseAndResume) {
  const struct {
    LREAL max_height;
    Log road;
  } cases[] = {{10.0, {"follow 5", "focus 2.5", "out"}}, {4.0, {"follow 1", "out", "rel 4 v0", "focus 2.5"}}};
  for (const auto& c : cases) {
    GSET(G_DZFOLLOWMAXHEIGHT, c.max_height);
    start();
    run_to(16);
    GSET(G_BPLCPAUSEBUFFER, 1);
    scan(slag.get(), FB_SLAGPROCESS_body__);
    GSET(G_BPLCPAUSEBUFFER, 0);
    GSET(G_BZRELEXECUTE, 0);  // the sequencer withdraws the Z requests on pause
    EXPECT_EQ(state(), 20);
    for (int i = 0; i < 50; ++i) scan(slag.get(), FB_SLAGPROCESS_body__);
    EXPECT_EQ(state(), 20);
    z.log.clear();
    GSET(G_NSLAGSTATE, 21);
    run_to(40);
    EXPECT_EQ(z.log, c.road);
  }
}

// During a pre-piercing (M117) the block acknowledges M117 in state 8.
TEST_F(SlagTest, PrePiercingAcknowledgesM117) {
  CNC_MCONTROL& m = *__GET_GLOBAL_M();
  for (bool pre : {false, true}) {
    m.ENABLE[17] = 1;
    GSET(G_BISPREPUNCHINGSTATE, pre);
    start();
    run_to(10);
    EXPECT_EQ(m.ENABLE[17], pre ? 0 : 1);
  }
}

// Coordinate mode: the absolute move to the slag height above the plate, then the same cut.
TEST_F(SlagTest, CoordinateRoad) {
  GSET(G_FZAXISPOSFBDOWN, -30.0);
  initialise(coord.get(), FB_COORDSLAGPROCESS_body__);
  ASSERT_GT(run_until_state(coord.get(), FB_COORDSLAGPROCESS_body__, STATE_OF(G_NSLAGSTATE), 65), 0);
  GSET(G_BSLAGCLOSELASER, 1);
  GSET(G_NOPENSLAGM148, 0);
  EXPECT_LT(run_until_done(coord.get(), FB_COORDSLAGPROCESS_body__), 10);
  EXPECT_EQ(z.log, (Log{"abs -25", "focus 2.5"}));
  EXPECT_EQ(out.log, (Log{"laser on", "release", "laser off", "hold"}));
  EXPECT_EQ(coord->G_NSLAGSTATEARRLAST.value, 0);
}

}  // namespace
