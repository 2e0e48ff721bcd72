// Whole contour starts, chained as the follow-mode sequencer chains the techniques, and every
// technique against a Z axis and focus that never answer.
#include <cstring>
#include <vector>

#include "plc/program/technique/lead.h"
#include "plc/program/technique/piercing.h"
#include "plc/program/technique/slag.h"
#include "technique_fixture.h"

namespace {

using Log = std::vector<std::string>;

struct ScenarioTest : TechniqueFixture {
  ScenarioTest() {
    GSET(G_DZPOSSOFTLIMIT, 100.0);
    GSET(G_DZFOLLOWMAXHEIGHT, 10.0);
    GSET(G_NOPENGASDELAYTIME, 20);
    GSET(G_NCHANGEGASDELAYTIME, 30);
    GSET(G_FLEADDIS, 30.0);
    GSET(G_FZAXISHEIGHT, 3.0);
    GSET(G_NFAXISCONTROLTYPE, 3);
    GSET(G_BOCNCMOVEDISABLE, 1);  // the sequencer holds the part program
    out.hold = true;
  }
};

// A thick plate: levels 3, 2, 1 of types 0, 1, 2 (level 1 with another gas), slag removal, then a
// lead-in with descent. The Z and focus requests and the laser, gas and hold outputs follow the
// three techniques' steps from the first follow-in to the following at the cutting height.
TEST_F(ScenarioTest, ThickPlate) {
  const struct {
    DINT type, time;
    LREAL height;
    UINT gas;
  } levels[] = {{2, 4, 4.0, 2}, {1, 100, 6.0, 1}, {0, 1, 8.0, 1}};
  for (int n = 1; n <= 3; ++n) {
    ST_MULTIL_PERFORM_CUTTINGH& l = level(n);
    l.BPIERENABLE = 1;
    l.PIERCING_TYPE = levels[n - 1].type;
    l.PIERCING_TIME = levels[n - 1].time;
    l.PIERCING_HEIGHT = levels[n - 1].height;
    l.PIERCING_GAS = levels[n - 1].gas;
    l.PIERCING_POWER = 2000;
    l.PIERCING_RETENTION_TIME = 10;
    l.FSTART_ZOOM_POSITION = -n;
  }
  level(1).FEND_ZOOM_POSITION = 1.0;
  level(1).PIERCING_FREQUENCYSTART = 1000;
  level(1).PIERCING_FREQUENCYEND = 2000;
  ST_HPSLAG& slag = layer().SLAG;
  slag.BPIERCINGSLAGENABLE = 1;
  slag.FSLAGHEIGHT = 5.0;
  slag.NSLAGGAS = 2;
  slag.NSLAGFOCUS = 0.25;
  slag.FSLAGCUTTINGSPEED = 3.0;
  ST_DIRECT_CUTTINGH& c = cut();
  c.FCUTTING_HEIGHT = 1.0;
  c.NCUTTING_GAS = 2;
  c.NCUTTING_FREQUENCY = 4000;
  c.FCUTTING_FOCUS = 0.75;
  c.NCUTTING_PRECUTDELAY = 5;
  c.BLEADSLOWDOWNENABLE = 1;
  c.FLEAD_HEIGHT = 3.0;
  c.FLEAD_STABLEDIS = 10.0;
  c.FLEADCUTTING_SPEED = 6.0;
  c.FLEADZOOMSTARTDIS = 1000.0;

  // Piercing, highest level first.
  auto pierce = make(FB_PIERCINGTECHNOLOGY_init__);
  GSET(G_NLELEV, 3);
  for (INT n = 3; n >= 1; --n) {
    pierce->NLEVEL.value = n;
    initialise(pierce.get(), FB_PIERCINGTECHNOLOGY_body__);
    ASSERT_LT(run_until_done(pierce.get(), FB_PIERCINGTECHNOLOGY_body__), 5000) << "level " << n;
  }
  EXPECT_EQ(GGET(G_NPWMFREQ), 2000u);

  // Slag removal: the CNC cuts the slag path after the release, then M163 and M149.
  auto slagging = make(FB_SLAGPROCESS_init__);
  GSET(G_NOPENSLAGM148, 1);
  initialise(slagging.get(), FB_SLAGPROCESS_body__);
  ASSERT_GT(run_until_state(slagging.get(), FB_SLAGPROCESS_body__, STATE_OF(G_NSLAGSTATE), 65), 0);
  for (int i = 0; i < 50; ++i) scan(slagging.get(), FB_SLAGPROCESS_body__);
  GSET(G_BSLAGCLOSELASER, 1);
  scan(slagging.get(), FB_SLAGPROCESS_body__);
  GSET(G_NOPENSLAGM148, 0);
  ASSERT_LT(run_until_done(slagging.get(), FB_SLAGPROCESS_body__), 10);

  // Lead-in with descent; the CNC ends it with M147.
  auto lead = make(FB_LEADTECHNOLOGY_init__);
  GSET(G_BOPENLEADM146, 1);
  initialise(lead.get(), FB_LEADTECHNOLOGY_body__);
  ASSERT_GT(run_until_state(lead.get(), FB_LEADTECHNOLOGY_body__, STATE_OF(GNLEADSTATE), 100), 0);
  for (int i = 0; i < 300; ++i) scan(lead.get(), FB_LEADTECHNOLOGY_body__);
  GSET(G_BOPENLEADM146, 0);
  ASSERT_EQ(run_until_done(lead.get(), FB_LEADTECHNOLOGY_body__), 1);
  scan(lead.get(), FB_LEADTECHNOLOGY_body__);

  EXPECT_EQ(z.log, (Log{
                       // level 3, the first: follow to its height, following off
                       "follow 8", "focus -3", "out",
                       // level 2: down from level 3, then its height change to level 1 at 2 mm / 0.1 s
                       "rel -2 v0", "focus -2", "rel -2 v20",
                       // level 1: no move (level 2 brought the head), the zoom ramp
                       "focus -1", "focus -0.5", "focus 0", "focus 0.5", "focus 1",
                       // slag: up from level 1's height
                       "rel 1 v0", "focus 0.25",
                       // lead-in: to the lead height, descent, following at the cutting height
                       "rel -2 v0", "rel -2 v10", "follow 1", "focus 0.75"}));
  EXPECT_EQ(out.log, (Log{"gas 1", "laser on", "laser off",               // level 3
                          "laser on", "laser off", "gas off",             // level 2, gas change
                          "gas 2", "laser on", "laser off",               // level 1
                          "laser on", "release", "laser off", "hold",     // slag
                          "laser on", "release"}));                       // lead-in
  EXPECT_FALSE(GGET(G_BCHANGEGASFLAG));
  EXPECT_FALSE(GGET(G_BPIERCINGHEIGHTALARM));
  EXPECT_EQ(GGET(G_NPWMFREQ), 4000u) << "the cutting frequency after the lead-in";
}

// A Z axis and focus that never answer: each technique waits at its first reply without a time
// limit, and from then on writes nothing.
template <class B>
void waits_for_ever(TechniqueFixture& f, void (*init)(B*, BOOL), void (*body)(B*), const INT* state, INT wait) {
  auto b = f.make(init);
  f.z.never();
  f.initialise(b.get(), body);
  for (int i = 0; i < 200; ++i) f.scan(b.get(), body);
  EXPECT_EQ(global_get(state), wait);
  std::vector<uint8_t> before(f.seg.bytes(), f.seg.bytes() + PLC_SEGMENT_BYTES);
  for (int i = 0; i < 3000; ++i) f.scan(b.get(), body);
  EXPECT_EQ(global_get(state), wait);
  EXPECT_FALSE(b->BDONE.value);
  EXPECT_EQ(std::memcmp(before.data(), f.seg.bytes(), PLC_SEGMENT_BYTES), 0);
}

TEST_F(ScenarioTest, NoReplyMeansWaiting) {
  GSET(G_NLELEV, 1);
  GSET(G_BOPENLEADM146, 1);
  GSET(G_NOPENLEADCIRM151, 1);
  GSET(G_NOPENSLAGM148, 1);
  cut().BLEADSLOWDOWNENABLE = 1;
  {
    SCOPED_TRACE("piercing");
    auto init = [](FB_PIERCINGTECHNOLOGY* b, BOOL r) {
      FB_PIERCINGTECHNOLOGY_init__(b, r);
      b->NLEVEL.value = 1;
    };
    waits_for_ever<FB_PIERCINGTECHNOLOGY>(*this, init, FB_PIERCINGTECHNOLOGY_body__, STATE_OF(G_NHPOWERSTATE), 64);
  }
  {
    SCOPED_TRACE("coordinate piercing");
    auto init = [](FB_COORDPIERCINGTECHNOLOGY* b, BOOL r) {
      FB_COORDPIERCINGTECHNOLOGY_init__(b, r);
      b->NLEVEL.value = 1;
    };
    waits_for_ever<FB_COORDPIERCINGTECHNOLOGY>(*this, init, FB_COORDPIERCINGTECHNOLOGY_body__,
                                               STATE_OF(G_NHPOWERSTATE), 62);
  }
  waits_for_ever<FB_SLAGPROCESS>(*this, FB_SLAGPROCESS_init__, FB_SLAGPROCESS_body__, STATE_OF(G_NSLAGSTATE), 16);
  waits_for_ever<FB_COORDSLAGPROCESS>(*this, FB_COORDSLAGPROCESS_init__, FB_COORDSLAGPROCESS_body__,
                                      STATE_OF(G_NSLAGSTATE), 16);
  waits_for_ever<FB_LEADTECHNOLOGY>(*this, FB_LEADTECHNOLOGY_init__, FB_LEADTECHNOLOGY_body__, STATE_OF(GNLEADSTATE), 14);
  waits_for_ever<FB_COORDLEADTECHNOLOGY>(*this, FB_COORDLEADTECHNOLOGY_init__, FB_COORDLEADTECHNOLOGY_body__,
                                         STATE_OF(GNLEADSTATE), 40);
  waits_for_ever<FB_LEADCIRCLE>(*this, FB_LEADCIRCLE_init__, FB_LEADCIRCLE_body__, STATE_OF(G_NLEADCIRCLESTATE), 32);
  waits_for_ever<FB_COORDLEADCIRCLE>(*this, FB_COORDLEADCIRCLE_init__, FB_COORDLEADCIRCLE_body__,
                                     STATE_OF(G_NLEADCIRCLESTATE), 62);
}

}  // namespace
