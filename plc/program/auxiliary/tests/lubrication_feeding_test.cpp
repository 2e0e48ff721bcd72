// Lubrication pulse and warnings, feeder cylinders for M513 to M516, tool change.
#include <array>
#include <limits>

#include "auxiliary_fixture.h"
#include "plc/program/auxiliary/lubrication_feeding.h"
#include "plc/runtime/plc_layer_records.h"

namespace {

using LubricationTest = BlockTest<FB_AUTOLUBRICATION, FB_AUTOLUBRICATION_init__, FB_AUTOLUBRICATION_body__>;

TEST_F(LubricationTest, PulseOfTheSetLength) {
  GSET(G_DSTARTLUBRITIME, 50.0);
  GSET(G_BSTARTLUBRIENABLE, 1);
  step();
  EXPECT_EQ(GGET(G_BSTARTLUBRIENABLE), 0) << "the request is taken";
  EXPECT_EQ(GGET(G_BOLUBRI_OUTPUT), 1);
  step(20);
  GSET(G_BSTARTLUBRIENABLE, 1);  // a second request during the pulse does not lengthen it
  step(29);
  EXPECT_EQ(GGET(G_BSTARTLUBRIENABLE), 0);
  EXPECT_EQ(GGET(G_BOLUBRI_OUTPUT), 1);
  step();
  EXPECT_EQ(GGET(G_BOLUBRI_OUTPUT), 0);
  EXPECT_EQ(GGET(G_BLUBRIOUTPUT), 0);

  GSET(G_BSTARTLUBRIENABLE, 1);  // the stop request ends a pulse at once
  step(5);
  GSET(G_BLUBRICLOSE, 1);
  step();
  EXPECT_EQ(GGET(G_BOLUBRI_OUTPUT), 0);
  EXPECT_EQ(GGET(G_BLUBRICLOSE), 0);
}

TEST_F(LubricationTest, ZeroOrNonsenseLengthNeverSwitchesOn) {
  for (const LREAL t : {0.0, -5.0, std::numeric_limits<LREAL>::quiet_NaN()}) {
    SCOPED_TRACE(t);
    GSET(G_DSTARTLUBRITIME, t);
    GSET(G_BSTARTLUBRIENABLE, 1);
    for (int i = 0; i < 3; ++i) {
      step();
      EXPECT_EQ(GGET(G_BOLUBRI_OUTPUT), 0);
    }
    EXPECT_EQ(GGET(G_BLUBRIOUTPUT), 0);
  }
}

// A warning holds the output off while the pulse time runs on; a FALSE polarity flag inverts its input,
// so an unconnected low-oil input then warns.
TEST_F(LubricationTest, WarningsHoldTheOutputOff) {
  GSET(G_DSTARTLUBRITIME, 100.0);
  GSET(G_BSTARTLUBRIENABLE, 1);
  step(10);
  GSET(G_BILUBRI_OVEOILSINGNAL, 1);
  step();
  EXPECT_EQ(GGET(G_BLUBRI_OVEROILWARNING), 1);
  EXPECT_EQ(GGET(G_BOLUBRI_OUTPUT), 0);
  EXPECT_EQ(GGET(G_BLUBRIOUTPUT), 1);
  GSET(G_BILUBRI_OVEOILSINGNAL, 0);
  step();
  EXPECT_EQ(GGET(G_BOLUBRI_OUTPUT), 1);
  GSET(G_BLUBRI_LOWOIL, 0);
  step();
  EXPECT_EQ(GGET(G_BLUBRI_LOWOILWARNING), 1);
  EXPECT_EQ(GGET(G_BOLUBRI_OUTPUT), 0);
  GSET(G_BLUBRI_LOWOIL, 1);
  step(87);
  EXPECT_EQ(GGET(G_BOLUBRI_OUTPUT), 1);
  step();
  EXPECT_EQ(GGET(G_BOLUBRI_OUTPUT), 0) << "the pulse ended on time";
}

struct FeedingTest : BlockTest<FB_FEEDINGCONTROL, FB_FEEDINGCONTROL_init__, FB_FEEDINGCONTROL_body__> {
  // The M-code handler's part: the pending flag and the code's element of ENABLE.
  void request(int code) {
    mcode_entry(code - 100) = 1;
    switch (code) {
      case 513: GSET(G_M513SIGN, 1); break;
      case 514: GSET(G_M514SIGN, 1); break;
      case 515: GSET(G_M515SIGN, 1); break;
      default: GSET(G_M516SIGN, 1); break;
    }
  }
  // The four valves: pull lock, pull open, fixed lock, fixed open.
  std::array<int, 4> valves() {
    return {GGET(G_BOPULLMATERIALCYLINDERLOCK), GGET(G_BOPULLMATERIALCYLINDEROPEN), GGET(G_BOFIXEDCYLINDERLOCK),
            GGET(G_BOFIXEDCYLINDEROPEN)};
  }
};

// Each code's valves; with the delay 0 it is acknowledged in the scan the handler set it.
TEST_F(FeedingTest, CodesSetTheirValvesAndAreAcknowledgedWithoutDelay) {
  const struct {
    int code;
    std::array<int, 4> valves;
  } cases[] = {{513, {1, 0, 0, 0}}, {514, {0, 0, 0, 1}}, {515, {0, 0, 1, 0}}, {516, {0, 1, 0, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    for (BOOL* v : {__GET_GLOBAL_G_BOPULLMATERIALCYLINDERLOCK(), __GET_GLOBAL_G_BOPULLMATERIALCYLINDEROPEN(),
                    __GET_GLOBAL_G_BOFIXEDCYLINDERLOCK(), __GET_GLOBAL_G_BOFIXEDCYLINDEROPEN()})
      *v = 0;
    request(c.code);
    step();
    EXPECT_EQ(valves(), c.valves);
    EXPECT_EQ(mcode_entry(c.code - 100), 0);
  }
  EXPECT_EQ(GGET(G_M513SIGN) | GGET(G_M514SIGN) | GGET(G_M515SIGN) | GGET(G_M516SIGN), 0);
}

TEST_F(FeedingTest, SensorOrDelayCompletesTheCode) {
  GSET(G_PULLDELAYTIME, 200.0);
  request(513);
  step(150);
  EXPECT_EQ(mcode_entry(413), 1);
  GSET(G_BIPULLMATERIALCYLINDERLOCK, 1);  // locked, and not open: done
  step();
  EXPECT_EQ(mcode_entry(413), 0);
  EXPECT_EQ(GGET(G_M513SIGN), 0);

  request(513);  // already in place: at once
  step();
  EXPECT_EQ(mcode_entry(413), 0);

  request(516);  // no sensor change: the delay
  step(200);
  EXPECT_EQ(mcode_entry(416), 1);
  step();
  EXPECT_EQ(mcode_entry(416), 0);
  EXPECT_EQ(valves(), (std::array<int, 4>{0, 1, 0, 0}));

  GSET(G_BPULLMATERIALCYLINDEROPENLOGIC, 0);  // inverted polarity: the open sensor shows open while FALSE
  GSET(G_BIPULLMATERIALCYLINDERLOCK, 0);
  GSET(G_BPULLMATERIALCYLINDERLOCKLOGIC, 1);
  request(516);
  step();
  EXPECT_EQ(GGET(G_BPULLMATERIALCYLINDEROPEN), 1);
  EXPECT_EQ(mcode_entry(416), 0);
}

TEST_F(FeedingTest, ResetAcknowledgesEveryPendingCode) {
  GSET(G_PULLDELAYTIME, 1000.0);
  request(514);
  request(513);
  step(10);
  EXPECT_EQ(valves(), (std::array<int, 4>{1, 0, 0, 1}));
  GSET(G_BPLCRESETBUFFER, 1);
  step();
  EXPECT_EQ(mcode_entry(413), 0);
  EXPECT_EQ(mcode_entry(414), 0);
  EXPECT_EQ(GGET(G_M514SIGN), 0);
  EXPECT_EQ(valves(), (std::array<int, 4>{0, 0, 0, 1})) << "the fixed cylinder keeps its valves";
}

// The clamp air input through its polarity flag; the alarm table shows it (alarm 927).
TEST_F(FeedingTest, ClampAirPressure) {
  step();
  EXPECT_EQ(GGET(G_BCLAMPAIRPRESSURE), 0);
  GSET(G_BICLAMPAIRPRESSURE, 1);
  step();
  EXPECT_EQ(GGET(G_BCLAMPAIRPRESSURE), 1);
  GSET(G_BCLAMPAIRPRESSURELOGIC, 0);
  step();
  EXPECT_EQ(GGET(G_BCLAMPAIRPRESSURE), 0);
}

using ChangeToolTest = BlockTest<FB_CHANGETOOL, FB_CHANGETOOL_init__, FB_CHANGETOOL_body__>;

// On either edge of G_BCHANGETOOL while the program runs: layer 4 while it is TRUE, the active layer
// when it falls; nothing for an active layer outside 1..9.
TEST_F(ChangeToolTest, LoadsTheLayerOfTheEdge) {
  ST_MULTIL_TECGDATA& layers = *reinterpret_cast<ST_MULTIL_TECGDATA*>(__GET_GLOBAL_G_TECHDATA());
  for (int n = 1; n <= 9; ++n) {
    layers.MULTILTECHDATA[n - 1].DIRECUT_CUTTING.NCUTTING_POWER = static_cast<UINT>(100 * n);
    layers.MULTILTECHDATA[n - 1].DIRECUT_CUTTING.FCUTTING_GAS_PRESSURE = n * 1.5;
    layers.MULTILTECHDATA[n - 1].MULTIL_PIERCING_LOW.ZOOM_FOUCSPOSITION = -n;
  }
  GSET(G_NTOOLNUM, 2);
  GSET(G_BCHANGETOOL, 1);
  step();
  EXPECT_EQ(GGET(G_NPOWER), 0) << "not while the program is idle";
  GSET(G_BCHANGETOOL, 0);
  GSET(G_DCURPLCSTATE, 1.0);
  step();
  GSET(G_BCHANGETOOL, 1);
  step();
  EXPECT_EQ(GGET(G_NPOWER), 400);
  EXPECT_EQ(GGET(G_DAIR_PRESSURE), 6.0);
  EXPECT_EQ(GGET(G_DZOOMPOSITION), -4.0);
  EXPECT_EQ(GGET(G_BFOCUSENABLE), 1);
  EXPECT_EQ(GGET(G_BGAS_ENABLE), 1);
  GSET(G_BCHANGETOOL, 0);
  step();
  EXPECT_EQ(GGET(G_NPOWER), 200);
  EXPECT_EQ(GGET(G_DNITOGEN_PRESSURE), 3.0);

  for (const INT layer : {INT{0}, INT{10}, INT{-32768}}) {
    GSET(G_NPOWER, 1);
    GSET(G_NTOOLNUM, layer);
    GSET(G_BCHANGETOOL, 1);
    step();
    GSET(G_BCHANGETOOL, 0);
    step();
    EXPECT_EQ(GGET(G_NPOWER), 400) << "the rising edge loads layer 4; the falling one nothing for layer " << layer;
  }
}

}  // namespace
