// The table soft limit and the nozzle-change test, scan by scan, the test also as the controller-side
// calibration block runs it.
#include <gtest/gtest.h>

#include <cmath>

#include "plc/program/zaxis/nozzle_replace_test.h"
#include "plc/program/zaxis/tests/z_fixture.h"

namespace {

using SoftLimitBlock = ZBlock<FB_ZAXISNEGSOFTLIMIT, FB_ZAXISNEGSOFTLIMIT_init__, FB_ZAXISNEGSOFTLIMIT_body__>;
struct SoftLimit : SoftLimitBlock {
  // An exchange table of model 6 with the front table up, the switches on, Z referenced at 0.0.
  void armed() {
    G(G_TABLE_MODLE) = 6;
    G(G_BHIGHTTABLEF_INPLACE) = 1;
    G(G_BSWITCHTABLEOPEN) = 1;
    G(G_BOPENZAIXSSOFTLIMIT) = 1;
    G(G_BZAIXSMIDDLEHARDLIMIT) = 1;
    axis().NCTOPLC.HOMINGSTATE = 1;
    axis().NCTOPLC.ACTPOS = 0.0;
    axis_state(zaxis_state::kStandStill);
  }
  bool up_alarm() const { return G(G_BZAIXSUPTABLESOFTLIMITALARM); }
  bool middle_alarm() const { return G(G_BZAIXSMIDDLEHARDLIMITALARM); }
};

TEST_F(SoftLimit, BothAlarmsNeedEveryConditionAndDropWithAny) {
  armed();
  scan();
  EXPECT_TRUE(up_alarm()) << "Z at 0.0 counts as at the limit";
  EXPECT_TRUE(middle_alarm());
  EXPECT_TRUE(G(G_BTABLEF_INPLACE));
  EXPECT_TRUE(G(G_BOHIGHTTABLEINCUTAERA));

  struct Case {
    const char* what;
    void (*undo)(SoftLimit&);
    bool up, middle;
  };
  const Case cases[] = {
      {"front table away", [](SoftLimit&) { G(G_BHIGHTTABLEF_INPLACE) = 0; }, false, false},
      {"no switching table", [](SoftLimit&) { G(G_BSWITCHTABLEOPEN) = 0; }, false, false},
      {"soft limit off", [](SoftLimit&) { G(G_BOPENZAIXSSOFTLIMIT) = 0; }, false, true},
      {"Z not referenced", [](SoftLimit& t) { t.axis().NCTOPLC.HOMINGSTATE = 0; }, false, true},
      {"Z above the limit", [](SoftLimit& t) { t.axis().NCTOPLC.ACTPOS = 0.001; }, false, true},
      {"Z's position no number", [](SoftLimit& t) { t.axis().NCTOPLC.ACTPOS = std::nan(""); }, true, true},
      {"the limit no number",
       [](SoftLimit& t) {
         t.axis().NCTOPLC.ACTPOS = 5.0;
         t.block.DUPSWITHCHTABLESOFTLIMIT.value = std::nan("");
       },
       true, true},
      {"Z homing", [](SoftLimit& t) { t.axis_state(zaxis_state::kHoming); }, true, false},
      {"middle switch free", [](SoftLimit&) { G(G_BZAIXSMIDDLEHARDLIMIT) = 0; }, true, false},
      // Fails closed: a position or limit that is not a number counts as at the limit.
      {"Z position NaN", [](SoftLimit& t) { t.axis().NCTOPLC.ACTPOS = std::nan(""); }, true, true},
      {"limit NaN, Z above it", [](SoftLimit& t) {
         t.axis().NCTOPLC.ACTPOS = 5.0;
         t.block.DUPSWITHCHTABLESOFTLIMIT.value = std::nan("");
       }, true, true},
  };
  for (const Case& c : cases) {
    armed();
    block.DUPSWITHCHTABLESOFTLIMIT.value = 0.0;
    c.undo(*this);
    scan();
    EXPECT_EQ(up_alarm(), c.up) << c.what;
    EXPECT_EQ(middle_alarm(), c.middle) << c.what;
  }
}

TEST_F(SoftLimit, OtherTableModelsKeepTheExchangeTablesSignals) {
  armed();
  G(G_TABLE_MODLE) = 2;
  G(G_BHIGHTTABLEF_INPLACE) = 1;
  G(G_BTABLEF_INPLACE) = 0;  // as the exchange-table supervisor wrote it
  G(G_BTABLER_INPLACE) = 1;
  scan();
  EXPECT_FALSE(G(G_BTABLEF_INPLACE));
  EXPECT_FALSE(up_alarm());
  EXPECT_FALSE(G(G_BOHIGHTTABLEINCUTAERA));
  EXPECT_TRUE(G(G_BOLOWTABLEINCUTAERA));
}

using NozzleBlock = ZBlock<FB_NOZZLEREPLACETEST, FB_NOZZLEREPLACETEST_init__, FB_NOZZLEREPLACETEST_body__>;
struct NozzleTest : NozzleBlock {
  static constexpr UDINT kEnd = 50000;
  NozzleTest() { G(G_NZENDSENSOR) = kEnd; }
  void reading(UDINT v) { G(G_NIZSENSORVALUE) = v; }
  // Nozzle off for 1 s at standstill, a contact, then 5 s without contact.
  void change_nozzle() {
    reading(kEnd + 10001);
    scan(1001);
    ASSERT_EQ(block.NOZZLEREPLACESTATE.value, 20);
    G(G_BTOUCHPANEL) = 1;
    scan();
    G(G_BTOUCHPANEL) = 0;
    scan(5000);
    ASSERT_EQ(block.NOZZLEREPLACESTATE.value, 30);
    scan();
    ASSERT_EQ(block.NOZZLEREPLACESTATE.value, 40);
  }
};

TEST_F(NozzleTest, AReadingStillAboveTheEndAfterTheChangeRaisesTheAlarm) {
  const struct {
    UDINT reading;
    bool alarm;
  } cases[] = {{kEnd + 1001, true}, {kEnd + 1000, false}, {kEnd, false}};
  for (const auto& c : cases) {
    G(G_BNOZZLEREPLACEALARM) = 0;
    change_nozzle();
    reading(c.reading);
    scan();
    EXPECT_EQ(G(G_BNOZZLEREPLACEALARM), c.alarm) << c.reading;
    EXPECT_EQ(block.NOZZLEREPLACESTATE.value, 0);
    scan(1100);  // the reading leaves the "nozzle off" band
  }
}

// An end value near the top of the range: the margins saturate, so no reading counts as off and no
// alarm is raised, where the sum once wrapped round into a false nozzle alarm.
TEST_F(NozzleTest, AnEndValueAtTheTopOfTheRangeRaisesNoFalseAlarm) {
  for (UDINT end : {4294967291u, 4294967295u - 5000u}) {
    G(G_NZENDSENSOR) = end;
    reading(20000);
    scan(2000);
    EXPECT_EQ(block.NOZZLEREPLACESTATE.value, 0) << end;
    G(G_BTOUCHPANEL) = 1;
    scan();
    G(G_BTOUCHPANEL) = 0;
    scan(6000);
    EXPECT_EQ(G(G_BNOZZLEREPLACEALARM), 0) << end;
  }
}

TEST_F(NozzleTest, OnlyAtStandstillAndNotBelowTheOffBand) {
  reading(kEnd + 10000);
  scan(2000);
  EXPECT_EQ(block.NOZZLEREPLACESTATE.value, 0) << "10000 above is not off";
  reading(kEnd + 20000);
  SETL(G_FIXYCURRENTSPEED, 0.02);
  scan(2000);
  EXPECT_EQ(block.NOZZLEREPLACESTATE.value, 0);
  SETL(G_FIXYCURRENTSPEED, 0.0);
  SETL(G_FZVELOCITYFB, 0.5);
  scan(2000);
  EXPECT_EQ(block.NOZZLEREPLACESTATE.value, 0);
}

TEST_F(NozzleTest, GivesUp100SecondsAfterArming) {
  reading(kEnd + 20000);
  scan(1001);
  ASSERT_EQ(block.NOZZLEREPLACESTATE.value, 20);
  reading(kEnd);
  scan(99990);
  EXPECT_EQ(block.NOZZLEREPLACESTATE.value, 20);
  scan(20);
  EXPECT_EQ(block.NOZZLEREPLACESTATE.value, 0);
  G(G_BTOUCHPANEL) = 1;
  scan(10);
  EXPECT_EQ(block.NOZZLEREPLACESTATE.value, 0);
}

// The calibration block by the motion controller runs the test as its member, every scan, whether or
// not a calibration runs: a nozzle change seen through the whole block raises the alarm.
using NcCalBlock = ZBlock<FB_ZAXISNCCAL, FB_ZAXISNCCAL_init__, FB_ZAXISNCCAL_body__>;
struct NcCalNozzle : NcCalBlock {
  static constexpr UDINT kEnd = 50000;
  NcCalNozzle() : NcCalBlock(100) { G(G_NZENDSENSOR) = kEnd; }  // no NC axis: no calibration here
  const FB_NOZZLEREPLACETEST& test() const { return block.FBNOZZLEREPALCETEST; }
};

TEST_F(NcCalNozzle, TheCalibrationBlockRunsTheNozzleTest) {
  EXPECT_EQ(test().EN.value, 1);
  G(G_NIZSENSORVALUE) = kEnd + 10001;
  scan(1001);
  ASSERT_EQ(test().NOZZLEREPLACESTATE.value, 20);
  G(G_BTOUCHPANEL) = 1;
  scan();
  G(G_BTOUCHPANEL) = 0;
  scan(5001);
  ASSERT_EQ(test().NOZZLEREPLACESTATE.value, 40);
  G(G_NIZSENSORVALUE) = kEnd + 5000;
  scan();
  EXPECT_EQ(G(G_BNOZZLEREPLACEALARM), 1);
  EXPECT_EQ(test().NOZZLEREPLACESTATE.value, 0);
}

}  // namespace
