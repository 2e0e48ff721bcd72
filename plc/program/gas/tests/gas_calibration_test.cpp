#include <algorithm>
#include <cmath>
#include <limits>

#include "gas_fixture.h"

namespace {

// The calibration part of the container with a valve model on the gas being calibrated.
struct Calibration : GasFixture {
  std::unique_ptr<FB_GASCAL> cal = make(FB_GASCAL_init__);
  ValveModel model;
  BOOL* valve = __GET_GLOBAL_G_BONIRTOGENVALVE();
  DINT* word = __GET_GLOBAL_G_UONIRTOGENPRESSUREOUT();

  void step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      FB_GASCAL_body__(cal.get());
      model.step(GGET(G_BOMASTERVALVE), global_get(valve), global_get(word));
      clock.tick();
    }
  }
  // Scans until `done` is set, at most a minute.
  int run_until(BOOL* done) {
    for (int n = 0; n < 60000; ++n) {
      if (global_get(done)) return n;
      step();
    }
    return -1;
  }
  const ST_AOPRESSURE* nitrogen() { return __GET_GLOBAL_G_STNIRTOGENCAL()->table; }
  const ST_AOPRESSURE* oxygen() { return __GET_GLOBAL_G_STOXYGENCAL()->table; }
};

TEST_F(Calibration, HeadPressureStatisticsEveryHundredScans) {
  GSET(G_NQUARNCUTGASPRESSUREACT, 4.0);
  FB_GASCAL_body__(cal.get());
  clock.tick();
  EXPECT_DOUBLE_EQ(GGET(G_CUTPRESUM), 0.0) << "the first sample after 100 scans";
  for (int i = 1; i < 100; ++i) {
    FB_GASCAL_body__(cal.get());
    clock.tick();
  }
  EXPECT_DOUBLE_EQ(GGET(G_CUTPRESUM), 4.0);
  EXPECT_DOUBLE_EQ(GGET(G_CUTPREAVERAGE), 0.4);
  EXPECT_NEAR(GGET(G_CUTPREVARIANCE), 1.44, 1e-12);
  EXPECT_DOUBLE_EQ(GGET(G_STCUTPRE10DATE).table[0], 4.0);
}

// Largest step between 3.6 V and 5.0 V: two more points at a third and two thirds of it.
TEST_F(Calibration, TwoRefinementPointsInALargeStep) {
  model.pressure_at = [](double v) { return std::clamp(v - 3.0, 0.0, 2.0) * 5.0; };
  GSET(G_BN2CALEXECUTE, 1);
  ASSERT_GT(run_until(__GET_GLOBAL_G_BN2CALDONE()), 0);
  EXPECT_EQ(GGET(G_BN2CALEXECUTE), 0);
  EXPECT_EQ(cal->FBN2CAL.N2CALSTATE.value, 0);
  const double volts[] = {0.2, 0.5, 1.0, 2.4, 3.6, 4.0667, 4.5333, 5.0, 10.0};
  for (int i = 0; i < 9; ++i) {
    EXPECT_NEAR(nitrogen()[i].AO, volts[i], 1e-4) << i;
    EXPECT_TRUE(nitrogen()[i].DONE) << i;
  }
  EXPECT_NEAR(nitrogen()[4].PRESSURE, 3.0, 0.01);
  EXPECT_NEAR(nitrogen()[5].PRESSURE, 5.33, 0.01);
  EXPECT_NEAR(nitrogen()[6].PRESSURE, 7.67, 0.01);
  EXPECT_NEAR(nitrogen()[8].PRESSURE, 10.0, 0.01);
  EXPECT_FALSE(nitrogen()[9].DONE);
  step(5);
  EXPECT_EQ(GGET(G_BONIRTOGENVALVE), 0) << "the valve closes after the last point";
  EXPECT_EQ(GGET(G_UONIRTOGENPRESSUREOUT), 0);
}

// Largest step between 1.0 V and 2.4 V: one point in its middle; entry 8 stays empty.
TEST_F(Calibration, OneRefinementPointInASmallStep) {
  model.pressure_at = [](double v) { return std::min(v, 2.4) * 3.0; };
  GSET(G_BN2CALEXECUTE, 1);
  ASSERT_GT(run_until(__GET_GLOBAL_G_BN2CALDONE()), 0);
  const double volts[] = {0.2, 0.5, 1.0, 1.7, 2.4, 3.6, 5.0, 10.0, 0.0, 0.0};
  for (int i = 0; i < 10; ++i) {
    EXPECT_NEAR(nitrogen()[i].AO, volts[i], 1e-9) << i;
    EXPECT_EQ(nitrogen()[i].DONE, i < 8) << i;
  }
  EXPECT_NEAR(nitrogen()[3].PRESSURE, 5.1, 0.01);
}

TEST_F(Calibration, OxygenUsesItsOwnVoltagesAndLimit) {
  valve = __GET_GLOBAL_G_BOOXYGENVALVE();
  word = __GET_GLOBAL_G_UOOXYGENPRESSUREOUT();
  model.pressure_at = [](double v) { return std::min(v, 2.1) * 4.0; };
  GSET(G_BO2CALEXECUTE, 1);
  ASSERT_GT(run_until(__GET_GLOBAL_G_BO2CALDONE()), 0);
  const double volts[] = {0.2, 0.4, 0.7, 1.0, 1.55, 2.1, 5.0, 10.0, 0.0};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(oxygen()[i].AO, volts[i], 1e-9) << i;
  EXPECT_EQ(GGET(G_BN2CALDONE), 0);
}

// A pressure that never settles is still recorded, 3 s after the voltage was held.
TEST_F(Calibration, UnsettledPressureRecordedAfterThreeSeconds) {
  int n = 0;
  model.pressure_at = [&n](double) { return (++n / 100) % 2 ? 4.0 : 3.0; };
  model.tau_ms = 1.0;
  GSET(G_BN2CALEXECUTE, 1);
  // The start, the first voltage chosen, held over 501 scans (500 ms), then 3 s of measuring.
  step(2 + 501 + 3000);
  EXPECT_FALSE(nitrogen()[0].DONE);
  step();
  EXPECT_TRUE(nitrogen()[0].DONE);
  EXPECT_DOUBLE_EQ(nitrogen()[0].AO, 0.2);
  EXPECT_GT(nitrogen()[0].PRESSURE, 3.0);
  EXPECT_LT(nitrogen()[0].PRESSURE, 4.0);
}

// Every stop ends a running calibration in its scan: valve and master closed, words 0, the points
// measured so far kept, never done, not even after the stop is gone (an emergency stop held 60 s).
TEST_F(Calibration, StopsEndTheCalibrationInTheirScanWithoutSuccess) {
  struct Case {
    const char* what;
    BOOL* flag;
    int held_scans;
  } cases[] = {
      {"abort command", __GET_GLOBAL_G_BGASCALSTOP(), 1},
      {"PLC reset", __GET_GLOBAL_G_BPLCRESETBUFFER(), 1},
      {"pause", __GET_GLOBAL_G_BPLCPAUSEBUFFER(), 1},
      {"program stop", __GET_GLOBAL_G_BPLCSTOPBUFFER(), 1},
      {"emergency stop held 60 s", __GET_GLOBAL_G_BCONTROLPANELEMERGENCYSTOP(), 60000},
  };
  model.pressure_at = [](double v) { return v; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cal = make(FB_GASCAL_init__);
    GSET(G_BN2CALEXECUTE, 1);
    step(9000);
    ASSERT_TRUE(nitrogen()[1].DONE);
    ASSERT_EQ(GGET(G_BONIRTOGENVALVE), 1);
    global_put(c.flag, BOOL{1});
    FB_GASCAL_body__(cal.get());
    EXPECT_EQ(cal->FBN2CAL.N2CALSTATE.value, 0);
    EXPECT_EQ(GGET(G_BN2CALEXECUTE), 0);
    EXPECT_EQ(GGET(G_BONIRTOGENVALVE), 0) << "closed in the scan of the stop";
    EXPECT_EQ(GGET(G_BOMASTERVALVE), 0);
    EXPECT_EQ(GGET(G_UONIRTOGENPRESSUREOUT), 0);
    EXPECT_EQ(GGET(G_UOMASTERPRESSUREOUT), 0);
    EXPECT_EQ(GGET(G_UOSHAREPRESSUREOUT), 0);
    for (int i = 1; i < c.held_scans; ++i) {
      GSET(G_BN2CALEXECUTE, 1);  // a start while the stop stands is refused
      step();
      ASSERT_EQ(GGET(G_BONIRTOGENVALVE), 0) << i;
    }
    global_put(c.flag, BOOL{0});
    GSET(G_BN2CALEXECUTE, 0);
    step(30000);
    EXPECT_EQ(GGET(G_BGASCALSTOP), 0);
    EXPECT_EQ(GGET(G_BN2CALDONE), 0);
    EXPECT_EQ(GGET(G_BONIRTOGENVALVE), 0);
    EXPECT_EQ(GGET(G_BOMASTERVALVE), 0);
    EXPECT_TRUE(nitrogen()[0].DONE && nitrogen()[1].DONE);
    EXPECT_DOUBLE_EQ(nitrogen()[1].AO, 0.5);
  }
}

// A head pressure that is not a number when a point is taken: the calibration ends without success,
// nothing recorded, the valve closed.
TEST_F(Calibration, HeadPressureNotANumberEndsTheCalibration) {
  model.pressure_at = [](double v) { return v; };
  GSET(G_BN2CALEXECUTE, 1);
  step(2000);
  ASSERT_TRUE(nitrogen()[0].DONE);
  GSET(G_CUTPREAVERAGE, std::numeric_limits<double>::quiet_NaN());
  int n = 0;
  for (; n < 5000 && cal->FBN2CAL.N2CALSTATE.value != 0; ++n) {
    FB_GASCAL_body__(cal.get());  // the statistics would write a number again: the sensor reads NaN
    GSET(G_NQUARNCUTGASPRESSUREACT, std::numeric_limits<double>::quiet_NaN());
    clock.tick();
  }
  EXPECT_EQ(cal->FBN2CAL.N2CALSTATE.value, 0);
  EXPECT_EQ(GGET(G_BN2CALDONE), 0);
  EXPECT_EQ(GGET(G_BN2CALEXECUTE), 0);
  EXPECT_EQ(GGET(G_BONIRTOGENVALVE), 0);
  EXPECT_EQ(GGET(G_UONIRTOGENPRESSUREOUT), 0);
  EXPECT_EQ(GGET(G_BTRACALIBRATIONCHECK), 1) << "the failure is reported";
  for (int i = 1; i < 10; ++i) EXPECT_FALSE(nitrogen()[i].DONE && std::isnan(nitrogen()[i].PRESSURE)) << i;
}

// No pressure at all (supply off, sensor stuck): the seven points are taken, but with no step there
// is no table to keep: the calibration ends without its done flag and with alarm 966, also after a
// run that did succeed.
TEST_F(Calibration, NoPressureAtAnyPointFailsWithAnAlarm) {
  model.pressure_at = [](double v) { return std::min(v, 2.4) * 3.0; };
  GSET(G_BN2CALEXECUTE, 1);
  ASSERT_GT(run_until(__GET_GLOBAL_G_BN2CALDONE()), 0);
  ASSERT_TRUE(nitrogen()[7].DONE);
  EXPECT_EQ(GGET(G_BTRACALIBRATIONCHECK), 0);
  model.pressure_at = [](double) { return 0.0; };
  step();  // the panel sets the command again later
  GSET(G_BN2CALEXECUTE, 1);
  step();
  EXPECT_EQ(GGET(G_BN2CALDONE), 0);
  EXPECT_EQ(run_until(__GET_GLOBAL_G_BN2CALDONE()), -1) << "never done";
  EXPECT_EQ(cal->FBN2CAL.N2CALSTATE.value, 0);
  EXPECT_EQ(GGET(G_BN2CALEXECUTE), 0);
  EXPECT_EQ(GGET(G_BTRACALIBRATIONCHECK), 1);
  EXPECT_EQ(GGET(G_BONIRTOGENVALVE), 0);
  EXPECT_EQ(GGET(G_UONIRTOGENPRESSUREOUT), 0);
  for (int i = 7; i < 10; ++i) EXPECT_FALSE(nitrogen()[i].DONE) << i;
}

// A second calibration started while one runs is refused: its command cleared, never done.
TEST_F(Calibration, SecondCalibrationWhileOneRunsIsRefused) {
  GSET(G_BN2CALEXECUTE, 1);
  step(1000);
  GSET(G_BO2CALEXECUTE, 1);
  GSET(G_BAIRCALEXECUTE, 1);
  step();
  EXPECT_EQ(GGET(G_BO2CALEXECUTE), 0);
  EXPECT_EQ(GGET(G_BAIRCALEXECUTE), 0);
  EXPECT_EQ(cal->FBO2CAL.O2CALSTATE.value, 0);
  EXPECT_EQ(cal->FBAIRCAL.AIRCALSTATE.value, 0);
  ASSERT_GT(run_until(__GET_GLOBAL_G_BN2CALDONE()), 0);
  EXPECT_EQ(GGET(G_BO2CALDONE), 0);
  EXPECT_EQ(GGET(G_BAIRCALDONE), 0);
  EXPECT_FALSE(oxygen()[0].DONE);
  EXPECT_EQ(GGET(G_BOOXYGENVALVE), 0);

  // Both at once: the first in the scan order (air) runs, nitrogen is refused.
  GSET(G_BN2CALEXECUTE, 1);
  GSET(G_BAIRCALEXECUTE, 1);
  step();
  EXPECT_EQ(cal->FBAIRCAL.AIRCALSTATE.value, 20);
  EXPECT_EQ(cal->FBN2CAL.N2CALSTATE.value, 0);
  EXPECT_EQ(GGET(G_BN2CALEXECUTE), 0);
}

}  // namespace
