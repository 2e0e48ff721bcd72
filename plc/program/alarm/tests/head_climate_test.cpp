// The BS12KE head's climate alarms, one scan at a time on a segment in its start state.
#include "plc/program/alarm/head_climate.h"

#include <gtest/gtest.h>

#include <limits>

#include "plc/program/alarm/tests/alarm_fixture.h"

namespace {

struct HeadClimate : AlarmFixture<FB_BSKEQUARNALARM, FB_BSKEQUARNALARM_init__, FB_BSKEQUARNALARM_body__> {
  HeadClimate() {
    // A head at a steady 25.00 °C everywhere, limits 60.00 °C, rises 5.00 and 10.00 °C, dew point
    // well below; the alarms enabled.
    GSET(G_NIBS12KTOPPROTECTIVEWINDOWTEMPER, 2500);
    GSET(G_NIBS12KFOCUSLENSTEMPERATURE, 2500);
    GSET(G_NIBS12KBOTTOMPROTECTIVEWINDOWTEMPER, 2500);
    GSET(G_NIBS12KCAVITYTEMPERATURE, 2500);
    GSET(G_NIBSKEPROTECTIVEWINDOWTIPSTEMPER, 6000);
    GSET(G_NIBSKECAVITYTIPSTEMPER, 6000);
    GSET(G_NIPROTECTIVEWINDOWTEMPERRISEALARM1, 500);
    GSET(G_NIPROTECTIVEWINDOWTEMPERRISEALARM2, 1000);
    GSET(G_NIBS12KEHUM, 1000);
    GSET(G_BBSKEPROTECTLENSTEMPERALARMENABLE, 1);
  }
  REAL value(int k) { return table().ALARMVALUEARRAY[k]; }
};

TEST_F(HeadClimate, OpticAboveItsLimit) {
  GSET(G_NIBS12KTOPPROTECTIVEWINDOWTEMPER, 5000);
  GSET(G_NIBSKEPROTECTIVEWINDOWTIPSTEMPER, 4999);
  scan();
  EXPECT_EQ(slot(308), 1081);
  EXPECT_FLOAT_EQ(value(308), 50.0f);
  GSET(G_NIBSKEPROTECTIVEWINDOWTIPSTEMPER, 5000);
  scan();
  EXPECT_EQ(slot(308), 0) << "strictly above";
  EXPECT_FLOAT_EQ(value(308), 50.0f) << "the value stays";

  GSET(G_NIBS12KCAVITYTEMPERATURE, 7000);
  scan();
  EXPECT_EQ(slot(311), 1084);
  GSET(G_BCLOSEDCAVITYTEMPERATUREALARM_BS12K, 1);
  scan();
  EXPECT_EQ(slot(311), 0);
}

TEST_F(HeadClimate, RiseStopIsHeldThenTheWarningTakesOver) {
  GSET(G_NIBS12KTOPPROTECTIVEWINDOWTEMPER, 3500);  // rise exactly the upper limit
  scan();
  EXPECT_EQ(GGET(G_NTOPPROTECTIVEWINDOWTEMPERRISE), 1000);
  EXPECT_EQ(slot(318), 1092) << "no stop at exactly the upper limit";
  EXPECT_FLOAT_EQ(value(318), 10.0f);

  GSET(G_NIBS12KTOPPROTECTIVEWINDOWTEMPER, 3501);
  scan();
  EXPECT_EQ(slot(318), 1091);
  GSET(G_NIBS12KTOPPROTECTIVEWINDOWTEMPER, 3100);
  scan(999);
  EXPECT_EQ(slot(318), 1091) << "held 1,000 ms";
  EXPECT_FLOAT_EQ(value(318), 6.0f) << "with the rise of the scan";
  scan(2);
  EXPECT_EQ(slot(318), 1092);
  GSET(G_NIBS12KTOPPROTECTIVEWINDOWTEMPER, 2500);
  scan();
  EXPECT_EQ(slot(318), 0);

  GSET(G_NIBS12KFOCUSLENSTEMPERATURE, 4000);
  GSET(G_BBSKEPROTECTLENSTEMPERALARMENABLE, 0);
  scan();
  EXPECT_EQ(GGET(G_NFOCUSLENSTEMPERATURERISE), 1500);
  EXPECT_EQ(slot(320), 0) << "not enabled";
}

TEST_F(HeadClimate, RiseSpeedPerOneSecondWindow) {
  GSET(G_NPROTECTIVEWINDOWTEMPERUPSPEED, 1.4);  // rounds to 1
  GSET(G_BPROTECTIVEWINDOWTEMPERUPSPEED, 1);
  scan();  // the window starts at 25.00
  EXPECT_EQ(GGET(G_NOCHECKTEMPUPSPEEDSATASBSKE), RISE_SPEED_WINDOW);
  GSET(G_NIBS12KTOPPROTECTIVEWINDOWTEMPER, 2750);
  GSET(G_NIBS12KBOTTOMPROTECTIVEWINDOWTEMPER, 2250);
  scan(1000);
  EXPECT_EQ(slot(312), 0) << "slots change only at the window's end";
  scan(2);
  EXPECT_EQ(GGET(G_NTOPPROTECTIVEWINDOWTEMPERRISESPEED), 2);
  EXPECT_EQ(GGET(G_NBOTTOMPROTECTIVEWINDOWTEMPERRISESPEED), -2);
  EXPECT_EQ(GGET(G_NFOCUSLENSTEMPERATURERISESPEED), 0);
  EXPECT_EQ(slot(312), 1085);
  EXPECT_EQ(slot(313), 0);
  EXPECT_EQ(slot(314), 0);
  EXPECT_EQ(GGET(G_NOCHECKTEMPUPSPEEDSATASBSKE), RISE_SPEED_START);

  // Stopped from outside: frozen.
  GSET(G_NOCHECKTEMPUPSPEEDSATASBSKE, 5);
  GSET(G_NIBS12KTOPPROTECTIVEWINDOWTEMPER, 2500);
  scan(3000);
  EXPECT_EQ(slot(312), 1085);
  EXPECT_EQ(GGET(G_NOCHECKTEMPUPSPEEDSATASBSKE), 5);
}

// At the 16-bit edges the rise and the dew point saturate instead of wrapping: a rise beyond the
// range raises the stop alarm (and so shuts the laser), a dew point beyond it the condensation alarm.
TEST_F(HeadClimate, RiseAndDewPointSaturateAtTheSixteenBitEdges) {
  const struct {
    INT optic, cavity;
    INT rise;
    INT number;
  } rises[] = {{6000, -32768, 32767, 1091}, {32767, -1, 32767, 1091}, {32767, -32768, 32767, 1091},
               {-32768, 32767, -32768, 0},  {-32768, 0, -32768, 0},    {3501, 2500, 1001, 1091},
               {3000, 2500, 500, 0}};
  for (const auto& r : rises) {
    GSET(G_NIPROTECTIVEWINDOWTEMPERRISEALARM2, 32767);  // even the highest limit: a saturated rise stops
    GSET(G_NIPROTECTIVEWINDOWTEMPERRISEALARM1, 32767);
    if (r.optic == 3501 || r.optic == 3000) {
      GSET(G_NIPROTECTIVEWINDOWTEMPERRISEALARM2, 1000);
      GSET(G_NIPROTECTIVEWINDOWTEMPERRISEALARM1, 500);
    }
    GSET(G_NIBS12KTOPPROTECTIVEWINDOWTEMPER, r.optic);
    GSET(G_NIBS12KCAVITYTEMPERATURE, r.cavity);
    scan(1100);  // past any hold of the case before
    EXPECT_EQ(GGET(G_NTOPPROTECTIVEWINDOWTEMPERRISE), r.rise) << r.optic << " " << r.cavity;
    EXPECT_EQ(slot(318), r.number) << r.optic << " " << r.cavity;
  }
  GSET(G_NIBS12KTOPPROTECTIVEWINDOWTEMPER, 2500);
  GSET(G_NIBS12KCAVITYTEMPERATURE, 2500);
  const struct {
    INT offset, humidity;
    INT dew;
    INT number;
  } dews[] = {{30000, 5000, 32767, 1127}, {32767, 32767, 32767, 1127}, {-32768, -32768, -32768, 0},
              {1000, 1000, 2000, 0},      {1600, 1000, 2600, 1127}};
  for (const auto& d : dews) {
    GSET(G_BIDEWPOINTOFFSET, d.offset);
    GSET(G_NIBS12KEHUM, d.humidity);
    scan(1100);
    EXPECT_EQ(block->NDEWPOINTTEMPER.value, d.dew) << d.offset << " + " << d.humidity;
    EXPECT_EQ(slot(347), d.number) << d.offset << " + " << d.humidity;
  }
}

// The rise-speed limit from the panel is compared unnarrowed: one far beyond the INT range mutes
// nothing by wrapping, one that is not a number raises the alarm.
TEST_F(HeadClimate, RiseSpeedLimitIsComparedWithoutWrapping) {
  GSET(G_BPROTECTIVEWINDOWTEMPERUPSPEED, 1);
  const struct {
    LREAL limit;
    INT number;
  } cases[] = {{1.4, 1085}, {2.0, 0}, {65537.0, 0}, {-65534.0, 1085}, {std::numeric_limits<LREAL>::quiet_NaN(), 1085}};
  for (const auto& c : cases) {
    GSET(G_NPROTECTIVEWINDOWTEMPERUPSPEED, c.limit);
    GSET(G_NOCHECKTEMPUPSPEEDSATASBSKE, RISE_SPEED_START);
    GSET(G_NIBS12KTOPPROTECTIVEWINDOWTEMPER, 2500);
    scan();
    GSET(G_NIBS12KTOPPROTECTIVEWINDOWTEMPER, 2750);  // 2 per window
    scan(1002);
    EXPECT_EQ(slot(312), c.number) << c.limit;
  }
}

TEST_F(HeadClimate, DewPointAgainstTheOptics) {
  GSET(G_BIDEWPOINTOFFSET, 1600);  // dew point 26.00 above the 25.00 optics
  scan();
  EXPECT_EQ(block->NDEWPOINTTEMPER.value, 2600);
  EXPECT_EQ(slot(347), 1127);
  GSET(G_BIDEWPOINTOFFSET, 0);
  scan(999);
  EXPECT_EQ(slot(347), 1127) << "held 1,000 ms";
  scan(2);
  EXPECT_EQ(slot(347), 0);

  GSET(G_BIDEWPOINTOFFSET, 1600);
  GSET(G_BIDEWPOINTALARMENABLE, 1);
  scan(5);
  EXPECT_EQ(slot(347), 0) << "suppressed";
}

TEST_F(HeadClimate, ForcedTableAndDisabledBlock) {
  mark_all();
  GSET(G_NIBS12KTOPPROTECTIVEWINDOWTEMPER, 9000);
  GFLAGS(G_ALARM) = PLC_FLAG_FORCED;
  scan();
  EXPECT_EQ(slot(308), kUntouched);
  EXPECT_EQ(GGET(G_NTOPPROTECTIVEWINDOWTEMPERRISE), 6500) << "the rise globals are not part of the table";
  GFLAGS(G_ALARM) = 0;
  expect_frozen(*block, FB_BSKEQUARNALARM_body__, clock, 3);
  EXPECT_EQ(slot(308), kUntouched);
}

}  // namespace
