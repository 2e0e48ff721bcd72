// The standard layer download as the panel drives it: LAYER1 to LAYER9 and POWERCONTROL0 to
// POWERCONTROL8 written, then the save flag set by its place; the data exchange scanned whole.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "layer_fixture.h"

namespace {

struct TechnologyDownload : ::testing::Test, LayerScan {
  // n counts from 1 and each area takes 100 slots, so layer 4 starts 300 slots after LAYER1. This
  // needs LAYER1 to LAYER9 to lie one after another in the record.
  LREAL* layer_area(int n) { return area.LAYER1 + 100 * (n - 1); }
  // The layer areas have to be filled before the call, as its scan serves the request at once
  // unless another branch runs.
  void download() {
    byte(kTechnologySaveFlagAt) = 1;
    scan();
  }
};

TEST_F(TechnologyDownload, NothingWithoutTheSaveFlag) {
  for (int n = 1; n <= 9; ++n)
    for (int k = 0; k < 100; ++k) layer_area(n)[k] = 7.0;
  area.POWERCONTROL0.DPOWERA[0] = 5.0;
  // A copy of the whole record, so that a write into any layer would show in the comparison.
  const ST_MULTIL_TECGDATA before = tech;
  scan(3);
  EXPECT_EQ(std::memcmp(&before, &tech, sizeof tech), 0);
}

TEST_F(TechnologyDownload, SlotsConvertedByTheFieldsType) {
  struct Case {
    const char* what;
    int slot;
    double x;
    double expected;
    std::function<double(const ST_TECHDATA&)> field;
  };
  const auto uint_ = [](const ST_TECHDATA& t) { return double(t.DIRECUT_CUTTING.NCUTTING_POWER); };  // 5
  const auto dint = [](const ST_TECHDATA& t) { return double(t.NPIERCING_TYPE); };                  // 0
  const auto int_ = [](const ST_TECHDATA& t) { return double(t.DIRECUT_CUTTING.NPRECINGSIDEBLOW); };  // 76
  const auto bool_ = [](const ST_TECHDATA& t) { return double(t.NORMAL_CUTTING.BNORMAL_STOPLIGHT_BLOWGAS); };  // 18
  // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. For UINT, -2.5 gives 0 while a
  // large number wraps, 70000 - 65536 = 4464. A BOOL becomes 1 from 0.5 and from -1.0 alike.
  const Case cases[] = {
      {"UINT 2.5", 5, 2.5, 3, uint_},      {"DINT 2.5", 0, 2.5, 3, dint},     {"INT 2.5", 76, 2.5, 3, int_},
      {"UINT -2.5", 5, -2.5, 0, uint_},    {"DINT -2.5", 0, -2.5, -3, dint},  {"INT -2.5", 76, -2.5, -3, int_},
      {"UINT 70000", 5, 70000.0, 4464, uint_}, {"BOOL 0.0", 18, 0.0, 0, bool_}, {"BOOL 0.5", 18, 0.5, 1, bool_},
      {"BOOL -1.0", 18, -1.0, 1, bool_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    layer_area(4)[c.slot] = c.x;
    // Each case needs a request of its own, because serving one clears the flag.
    download();
    EXPECT_EQ(c.field(standard(4)), c.expected);
  }
}

TEST_F(TechnologyDownload, LayersAndCurvesReachTheirRecords) {
  layer_area(3)[2] = 6000.0;
  layer_area(3)[80] = 0.8;
  layer_area(3)[81] = 12.5;
  layer_area(3)[83] = 2.5;
  layer_area(3)[84] = 99.0;  // not read
  area.POWERCONTROL3.DFRED[5] = 1.25;
  area.POWERCONTROL3.DDUTYYPT[6] = 80.0;
  area.POWERCONTROL3.BOPENFRECTL = 1;
  reinterpret_cast<uint8_t*>(&area.POWERCONTROL3)[915] = 0xAA;  // padding
  download();
  EXPECT_EQ(byte(kTechnologySaveFlagAt), 0) << "served";
  EXPECT_EQ(standard(3).DIRECUT_CUTTING.FCUTTING_SPEED, 6000.0) << "LAYER3 is layer 3";
  EXPECT_EQ(standard(3).DIRECUT_CUTTING.DSPEEDRATIO, 0.8);
  EXPECT_EQ(standard(3).DIRECUT_CUTTING.DSLOWSTARTCUTDIS, 12.5);
  EXPECT_EQ(standard(3).DIRECUT_CUTTING.UNMICROCONNECTDIS, 3);
  EXPECT_EQ(standard(4).POWER_DATA.DFRED[5], 1.25) << "POWERCONTROL3 is layer 4";
  EXPECT_EQ(standard(4).POWER_DATA.DDUTYYPT[6], 80.0);
  EXPECT_EQ(standard(4).POWER_DATA.BOPENFRECTL, 1);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(&standard(4).POWER_DATA)[915], 0) << "padding is not copied";
  // POWERCONTROL counts from 0 and LAYER from 1, so the curve of layer 3 would come from
  // POWERCONTROL2, which this test does not fill.
  EXPECT_EQ(standard(3).POWER_DATA.BOPENFRECTL, 0);
  EXPECT_EQ(standard(3).PROGRESS_CUTTING.NMOVE_PIERCING_TIME, 0) << "slot 23 of layer 3 was 0";
  EXPECT_EQ(standard(2).PROGRESS_CUTTING.NMOVE_PIERCING_TIME, 0) << "every layer is copied";

  // The active layer's speed and micro-joint distance follow in the same scan.
  request(101, 3);
  // M101 makes layer 3 the active one. Its speed from slot 2 and its distance, 2.5 already rounded
  // to 3 in the record, then reach the globals.
  scan();
  EXPECT_EQ(value(&G(G_DCURCUTCMDSPEED)), 6000.0);
  EXPECT_EQ(G(G_FMICROCONNECTDIS), 3);
}

TEST_F(TechnologyDownload, AForcedRecordTakesNothingButTheRequestIsServed) {
  flags_of(&G(G_TECHDATA)) = PLC_FLAG_FORCED;
  layer_area(1)[2] = 100.0;
  download();
  EXPECT_EQ(standard(1).DIRECUT_CUTTING.FCUTTING_SPEED, 0.0);
  // The request is dropped here and not kept until the force ends, unlike in the next test, where
  // the flag stays 1.
  EXPECT_EQ(byte(kTechnologySaveFlagAt), 0);
}

TEST_F(TechnologyDownload, ARequestWaitsWhileAnotherBranchRuns) {
  G(G_BHIGHPOWERLAYERDATA) = 1;
  layer_area(1)[2] = 100.0;
  download();
  // With the scan inside download() these make three scans, and the request has to outlast them
  // all.
  scan(2);
  EXPECT_EQ(byte(kTechnologySaveFlagAt), 1) << "waiting";
  EXPECT_EQ(standard(1).DIRECUT_CUTTING.FCUTTING_SPEED, 0.0);
  G(G_BHIGHPOWERLAYERDATA) = 0;
  scan();
  EXPECT_EQ(byte(kTechnologySaveFlagAt), 0);
  EXPECT_EQ(standard(1).DIRECUT_CUTTING.FCUTTING_SPEED, 100.0);
}

}  // namespace
