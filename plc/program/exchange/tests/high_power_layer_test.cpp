// The active layer from the high-power tables, with the data exchange scanned whole on the
// high-power branch: M101 from the part program, the panel's save flag, the laser output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "layer_fixture.h"

namespace {

struct HighPowerLayer : ::testing::Test, LayerScan {
  HighPowerLayer() {
    G(G_BHIGHPOWERLAYERDATA) = 1;
    scan();  // layer 0 seen
  }
  LREAL* table(int n) { return G(HLAYERARROBJ).HLAYER1.table + 500 * (n - 1); }
  bool power_request() { return G(G_BTOOLCHANGECHANGEPOWER) != 0; }
};

TEST_F(HighPowerLayer, M101UnpacksTheLayerWritesItBackAndRecomputesThePowerInOneScan) {
  table(2)[2] = 12000.0;  // speed
  table(2)[3] = 900.0;    // cutting power, the piercing power with stage 1 off
  table(2)[8] = -1.5;     // focus
  table(2)[20 + 30 * 2 + 7] = 1500.0;  // stage 3 piercing power
  table(2)[200 + 12 * 2 + 4] = 0.5;    // power curve a, segment 2
  table(2)[272 + 6 * 6 + 5] = 110.0;   // frequency curve bound, point 6
  table(2)[17] = 1.0;                  // power curve in force
  table(2)[360 + 12 * 5 + 11] = 2.0;   // bevel set 6, gas type
  G(G_TECHDATA).MULTILTECHDATA[1].NPIERCING_TYPE = 3;
  request(101, 2);
  scan();
  EXPECT_EQ(G(G_NTOOLNUM), 2);
  EXPECT_EQ(active.DIRECUT_CUTTING.FCUTTING_SPEED, 12000.0);
  EXPECT_EQ(active.MULTIL_PIERCING_CUTTING[2].PIERCING_POWER, 1500);
  EXPECT_EQ(active.POWERCTL.DPOWERA[2], 0.5);
  EXPECT_EQ(active.POWERCTL.DFREYPT[6], 110.0);
  EXPECT_EQ(active.MULTIL_BEVEL_CUTTING[5].STRCUTTINGGASTYPE_B, 2.0);
  EXPECT_EQ(value(&G(G_DCURCUTCMDSPEED)), 12000.0) << "the command speed in the same scan";

  const ST_TECHDATA& s = standard(2);
  EXPECT_EQ(s.DIRECUT_CUTTING.FCUTTING_SPEED, 12000.0);
  EXPECT_EQ(s.DIRECUT_CUTTING.NCUTTING_POWER, 900);
  EXPECT_EQ(s.DIRECUT_CUTTING.FCUTTING_FOCUS, -1.5);
  EXPECT_EQ(s.POWER_DATA.DPOWERA[2], 0.5);
  EXPECT_EQ(s.POWER_DATA.DFREYPT[6], 110.0);
  EXPECT_EQ(s.POWER_DATA.BOPENPOWERCTL, 1);
  EXPECT_EQ(s.NPIERCING_TYPE, 3) << "the piercing method stays";

  EXPECT_EQ(G(G_NPOWER), 900) << "recomputed with the laser off";
  EXPECT_FALSE(power_request());
}

// Two tables alike but for the slots no field is fed from, those holding NaN: the same record.
TEST_F(HighPowerLayer, UnreadSlotsAreNotRead) {
  const auto unread = [](int i) {
    const int m = (i - 20) % 30;
    return i == 0 || i == 19 || (i >= 20 && i < 200 && m >= 21) || (i >= 314 && i <= 329) || i >= 450;
  };
  for (int i = 0; i < 500; ++i) table(1)[i] = table(2)[i] = 0.25 * i + 1.0;
  for (int i = 0; i < 500; ++i)
    if (unread(i)) table(2)[i] = std::numeric_limits<double>::quiet_NaN();
  request(101, 1);
  scan();
  const ST_TECHDATAH first = active;
  const ST_TECHDATA first_standard = standard(1);
  request(101, 2);
  scan();
  ASSERT_EQ(G(G_NTOOLNUM), 2);
  EXPECT_EQ(std::memcmp(&first, &active, sizeof active), 0);
  EXPECT_EQ(std::memcmp(&first_standard.DIRECUT_CUTTING, &standard(2).DIRECUT_CUTTING, 72), 0)
      << "the written-back cutting fields";
}

TEST_F(HighPowerLayer, ProcessGlobalsFromTheTable) {
  table(1)[440] = 600.0;
  table(1)[441] = -3.0;
  table(1)[348] = 1.0;
  table(1)[335] = 42.0;
  table(1)[443] = 2.5;
  put(&G(G_FMICROCONNECTDIS), 7);
  request(101, 1);
  scan();
  EXPECT_EQ(value(&G(G_DPREFECTENDCUTVEL)), 600.0);
  EXPECT_EQ(value(&G(G_FOENDCUTSPEED)), 10000.0);
  EXPECT_EQ(G(G_FMICROCONNECTDIS), 0);
  EXPECT_EQ(active.SLAG.BPIERCINGSLAGENABLE, 1);
  EXPECT_EQ(G(G_BOPIERCINGSLAGENABLE), 1);
  EXPECT_EQ(value(&G(G_FOLEADLINESPEED)), 42.0);
  EXPECT_EQ(active.DIRECUT_CUTTING.FLEADCUTTING_SPEED, 42.0);
  EXPECT_EQ(G(G_NNOTRACEMICRODUTY), 3u);
}

TEST_F(HighPowerLayer, ASaveRequestReloadsWithoutAPowerRequest) {
  request(101, 1);
  scan();
  ASSERT_FALSE(power_request());
  G(G_BOLASERENABLE) = 1;  // a pending request would stay visible
  table(1)[2] = 3000.0;
  byte(kHighPowerSaveFlagAt) = 1;
  scan();
  EXPECT_EQ(byte(kHighPowerSaveFlagAt), 0);
  EXPECT_EQ(active.DIRECUT_CUTTING.FCUTTING_SPEED, 3000.0);
  EXPECT_FALSE(power_request());
}

TEST_F(HighPowerLayer, AChangeWithTheLaserOnReloadsAtOnceAndRecomputesOnceItIsOff) {
  table(3)[3] = 700.0;
  G(G_BOLASERENABLE) = 1;
  request(101, 3);
  scan();
  EXPECT_EQ(active.DIRECUT_CUTTING.NCUTTING_POWER, 700);
  EXPECT_TRUE(power_request());
  EXPECT_EQ(G(G_NPOWER), 0);
  scan(3);
  EXPECT_TRUE(power_request()) << "waits for the laser";
  G(G_BOLASERENABLE) = 0;
  scan();
  EXPECT_FALSE(power_request());
  EXPECT_EQ(G(G_NPOWER), 700);
}

// A layer number changing in two scans in a row (M101 P0, then the cutting blocks raising 0 to 1):
// the second layer is loaded as well.
TEST_F(HighPowerLayer, TwoChangesInARowLoadBothLayers) {
  table(1)[2] = 1000.0;
  table(2)[2] = 2000.0;
  G(G_NTOOLNUM) = 2;
  scan();
  ASSERT_EQ(active.DIRECUT_CUTTING.FCUTTING_SPEED, 2000.0);
  G(G_NTOOLNUM) = 1;
  scan();
  EXPECT_EQ(active.DIRECUT_CUTTING.FCUTTING_SPEED, 1000.0) << "the active record holds layer 1";
  EXPECT_EQ(value(&G(G_DCURCUTCMDSPEED)), 1000.0);
}

TEST_F(HighPowerLayer, ALayerOutsideTheNineUnpacksNothing) {
  table(1)[2] = 1000.0;
  G(G_NTOOLNUM) = 10;
  G(G_BOLASERENABLE) = 1;
  byte(kHighPowerSaveFlagAt) = 1;
  const ST_MULTIL_TECGDATA before = tech;
  scan();
  EXPECT_EQ(byte(kHighPowerSaveFlagAt), 0) << "the request is served";
  EXPECT_EQ(active.DIRECUT_CUTTING.FCUTTING_SPEED, 0.0);
  EXPECT_EQ(std::memcmp(&before, &tech, sizeof tech), 0);
  EXPECT_TRUE(power_request()) << "a change all the same";
}

TEST_F(HighPowerLayer, AForcedActiveRecordKeepsItsValuesWhileTheGlobalsAreWritten) {
  flags_of(&G(CURUSELAYEROBJ)) = PLC_FLAG_FORCED;
  table(1)[2] = 1000.0;
  table(1)[440] = 60.0;
  request(101, 1);
  scan();
  EXPECT_EQ(active.DIRECUT_CUTTING.FCUTTING_SPEED, 0.0);
  EXPECT_EQ(value(&G(G_FOENDCUTSPEED)), 1000.0);
}

}  // namespace
