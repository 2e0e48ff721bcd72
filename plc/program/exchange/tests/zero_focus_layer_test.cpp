// The zero-focus test layers with the data exchange scanned whole on the zero-focus branch, with the test
// started as M160 P1 starts it and M101 from the part program.
#include <gtest/gtest.h>

#include "layer_fixture.h"
#include "plc/program/exchange/slot_conversion.h"

namespace {

struct ZeroFocusLayer : ::testing::Test, LayerScan {
  // n counts the HLAYER tables and not the layers: table(2) is HLAYER2, the test table of layer 1,
  // and table(1) is that of layer 8.
  LREAL* table(int n) { return G(ZEROFOCUSARROBJ).HLAYER1.table + 500 * (n - 1); }
  bool power_request() { return G(G_BTOOLCHANGECHANGEPOWER) != 0; }
  // What M160 P1 does: the test in progress and its load request.
  void start_test() {
    G(G_BISZEROFTESTFLAG) = 1;
    G(G_BSAVEFLAGFORZEROFTEST) = 1;
    scan();
  }
  const ST_MULTIL_PERFORM_CUTTINGH& stage(int j) { return active.MULTIL_PIERCING_CUTTING[j - 1]; }
};

TEST_F(ZeroFocusLayer, LayerOneTakesTheTestFocusOnTheFocusAxisOrAsTheHeight) {
  table(2)[0] = 5000.0;
  table(2)[1] = 1.2;  // height
  table(2)[6] = 7.0;  // focus
  table(2)[9] = 2.0;
  table(2)[15] = 0.5;
  for (const bool no_focus_axis : {false, true}) {
    SCOPED_TRACE(no_focus_axis);
    G(G_BZEROFOCUSTESTNOFAXIS) = no_focus_axis;
    // Layer 0 has no test table, so start_test() loads nothing, and the change from 0 to 1 by M101
    // does the load with the test focus 2.5.
    G(G_NTOOLNUM) = 0;
    start_test();
    request(101, 1, 2.5);
    scan();
    EXPECT_EQ(active.DIRECUT_CUTTING.FCUTTING_SPEED, 5000.0);
    // The test focus 2.5 replaces the table's focus 7.0 or, without a focus axis, its height 1.2;
    // the other of the two keeps the table's value.
    EXPECT_EQ(active.DIRECUT_CUTTING.FCUTTING_FOCUS, no_focus_axis ? 7.0 : 2.5);
    EXPECT_EQ(active.DIRECUT_CUTTING.FCUTTING_HEIGHT, no_focus_axis ? 2.5 : 1.2);
    EXPECT_EQ(stage(1).BPIERENABLE, no_focus_axis ? 0 : 1);
    EXPECT_EQ(stage(1).FSTART_ZOOM_POSITION, 0.5);
    EXPECT_EQ(stage(1).FEND_ZOOM_POSITION, 0.5);
    G(G_BISZEROFTESTFLAG) = 0;  // M103
    scan();
  }
}

TEST_F(ZeroFocusLayer, StageOnePiercesFromARetentionOfTwoOnLayersUpToSeven) {
  // A retention of 1.4 rounds to 1, which does not pierce, and 1.5 rounds to 2, which does. Layer
  // 8 lies above the limit of 7, so even 3.0 leaves its stage 1 off.
  const struct {
    int layer;
    double slot9;
    BOOL enabled;
  } cases[] = {{1, 1.0, 0}, {1, 1.4, 0}, {1, 1.5, 1}, {2, 3.0, 1}, {8, 3.0, 0}};
  start_test();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layer * 100 + c.slot9);
    table(c.layer == 8 ? 1 : c.layer + 1)[9] = c.slot9;
    table(c.layer == 8 ? 1 : c.layer + 1)[0] = 100.0 * c.layer;
    G(G_NTOOLNUM) = c.layer;
    // Needed because the first three cases keep layer 1, and without a layer change only this
    // request causes a load.
    G(G_BSAVEFLAGFORZEROFTEST) = 1;
    scan();
    EXPECT_EQ(active.DIRECUT_CUTTING.FCUTTING_SPEED, 100.0 * c.layer) << "the layer's test table";
    EXPECT_EQ(stage(1).BPIERENABLE, c.enabled);
    EXPECT_EQ(stage(1).PIERCING_RETENTION_TIME, plc_slot_to<DINT>(c.slot9));
  }
}

TEST_F(ZeroFocusLayer, FixedValuesDisableTheOtherStagesAndThePuncture) {
  // Gives every stage values to be cleared or kept, so that a load which reset whole stages would
  // show at stage 2.
  for (ST_MULTIL_PERFORM_CUTTINGH& s : active.MULTIL_PIERCING_CUTTING) s.BPIERENABLE = 1, s.PIERCING_TYPE = 4;
  active.MULTIL_PIERCING_CUTTING[0].STOPLIGHT_BLOWGASTIME = 9;
  active.DIRECUT_CUTTING.BNOINDUCTIVEPIERENABLE = 1;
  active.DIRECUT_CUTTING.FLEADZOOM = 3.5;
  table(2)[7] = 2.0;
  G(G_NTOOLNUM) = 1;
  start_test();
  EXPECT_EQ(stage(1).STOPLIGHT_BLOWGASTIME, 0);
  EXPECT_EQ(stage(1).PIERCING_TYPE, 0);
  for (int j = 2; j <= 6; ++j) EXPECT_EQ(stage(j).BPIERENABLE, 0) << j;
  EXPECT_EQ(stage(2).PIERCING_TYPE, 4) << "other fields keep their values";
  EXPECT_EQ(active.DIRECUT_CUTTING.BNOINDUCTIVEPIERENABLE, 0);
  EXPECT_EQ(active.DIRECUT_CUTTING.FLEADZOOM, 3.5);
  EXPECT_EQ(active.DIRECUT_CUTTING.NCUTTING_GAS, 2);
  EXPECT_EQ(stage(1).PIERCING_GAS, 2);
}

TEST_F(ZeroFocusLayer, ALayerWithoutATestTableLoadsNothingButRequestsThePower) {
  table(2)[0] = 100.0;
  G(G_NTOOLNUM) = 1;
  start_test();
  ASSERT_EQ(active.DIRECUT_CUTTING.FCUTTING_SPEED, 100.0);
  // The laser is on so that the power request is not served within the same scan and can still be
  // seen.
  G(G_BOLASERENABLE) = 1;
  request(101, 3);
  scan();
  EXPECT_EQ(active.DIRECUT_CUTTING.FCUTTING_SPEED, 100.0);
  EXPECT_TRUE(power_request());
}

TEST_F(ZeroFocusLayer, ALoadWithTheLaserOnKeepsThePowerRequestUntilItIsOff) {
  table(2)[3] = 800.0;
  G(G_NTOOLNUM) = 1;
  G(G_BOLASERENABLE) = 1;
  G(G_BHIGHPOWERLAYERDATA) = 1;  // the power block takes the active record
  start_test();
  EXPECT_EQ(active.DIRECUT_CUTTING.NCUTTING_POWER, 800);
  EXPECT_FALSE(G(G_BSAVEFLAGFORZEROFTEST)) << "the load request is served";
  // The request has to last through scans with the laser on; the first scan with it off serves it
  // and brings the 800 into G_NPOWER.
  scan(2);
  EXPECT_TRUE(power_request());
  G(G_BOLASERENABLE) = 0;
  scan();
  EXPECT_FALSE(power_request());
  EXPECT_EQ(G(G_NPOWER), 800);
}

}  // namespace
