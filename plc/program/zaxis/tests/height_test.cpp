// The height measurement: the ring buffers' touch detection, the capacitive calibration on a
// simulated sensor and axis, the table look-up, the sensor checks, the calibration by the motion
// controller, the real-time calibration, the external head and the touch detection.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plc/interface/tests/motion/motion_support.h"
#include "plc/program/zaxis/tests/z_fixture.h"
#include "plc/runtime/tests/global_access.h"

namespace {

constexpr LREAL kNaN = std::numeric_limits<LREAL>::quiet_NaN();

// A fixture made by hand, so that one test can run several over a table of cases.
template <class F>
struct Made : F {
  using F::F;
  void TestBody() override {}
};

// ---- ring buffers ----

using TouchBlocks = Made<ZBlock<FB_RINGBUFFERCHECKTOUCH, FB_RINGBUFFERCHECKTOUCH_init__, FB_RINGBUFFERCHECKTOUCH_body__>>;

struct SumsCase {
  const char* name;
  LREAL sums[6];  // oldest to newest
  bool touched;
};

TEST(RingBufferCheckTouch, TouchFromTheBlockSums) {
  const SumsCase cases[] = {
      {"falling faster, newest no longer", {-1000, -2000, -4000, -8000, -16000, -12000}, true},
      {"newest still falling faster", {-1000, -2000, -4000, -8000, -16000, -20000}, false},
      {"two oldest not strictly falling", {-2000, -2000, -4000, -8000, -16000, -12000}, false},
      {"falling but the block before the newest above -10000", {-100, -200, -400, -800, -9000, -5000}, false},
  };
  for (const SumsCase& c : cases) {
    TouchBlocks f;
    for (LREAL sum : c.sums) {
      for (int i = 0; i < 50; ++i) {
        f.block.INVALUE.value = sum / 50.0;
        f.scan();
      }
    }
    EXPECT_EQ(f.block.BTOUCHED.value != 0, c.touched) << c.name;
    EXPECT_DOUBLE_EQ(f.block.HEADVALUE.value, c.sums[5]) << c.name;
  }
}

TEST(RingBuffer, DerivIsTheOneScanChangeAcrossTheWrap) {
  using Ring = Made<ZBlock<FB_RINGBUFFER, FB_RINGBUFFER_init__, FB_RINGBUFFER_body__>>;
  Ring f;
  for (int i = 0; i < 650; ++i) {
    f.block.INVALUE.value = i * 2.0;
    f.scan();
    if (i > 0) {
      ASSERT_DOUBLE_EQ(f.block.DERIV.value, 2.0) << i;
    }
  }
  Ring broken;
  broken.block.MAXLENGTH.value = 0;  // unconfigured: both indices 0, nothing outside the array
  broken.block.INVALUE.value = 5.0;
  broken.scan();
  EXPECT_EQ(broken.block.HEADIDX.value, 0);
  EXPECT_DOUBLE_EQ(broken.block.DERIV.value, 0.0);
}

// ---- capacitive calibration ----

using CalBlock = ZBlock<FB_ZAXISCALCONTROL, FB_ZAXISCALCONTROL_init__, FB_ZAXISCALCONTROL_body__>;

// The test plays the executor and a sensor over a sheet at Z 0: 30000 + 10000 per mm above the
// sheet, 1000 in contact. Velocity and relative moves go 0.01 per scan; stops end at once.
struct CalSim : CalBlock {
  MC_MOVEVELOCITY& vel = G(G_ZMOVEVEL);
  MC_MOVERELATIVE& rel = G(G_ZMOVEREL);
  MC_MOVEABSOLUTE& abs_ = G(G_ZMOVEABS);
  MC_STOP& stop = G(G_ZMOVESTOP);
  int rise_left = 0;  // scans the relative move still rises
  bool touch_panel = false;

  CalSim() {
    G(G_NCALTOUCHCHECKMETHOD) = 0;
    SETL(G_NCALIBRATEDOWNVALUE, 2000.0);
    SETL(G_DZPOSSOFTLIMIT, 100.0);
    SETL(G_DCALIBRATEHEIGHT, 5.0);
    SETL(G_DCALIBRATEVEL, 1.0);
    SETL(G_FLIFTCOORD, -100.0);
    step_to(500);
  }
  int steps = 0;  // the nozzle never goes through the sheet
  void step_to(int n) {
    steps = n;
    pos(n * 0.01);
  }
  LREAL pos() const { return owned->AXIS_Z.value->NCTOPLC.ACTPOS; }
  void pos(LREAL p) {
    axis().NCTOPLC.ACTPOS = p;
    G(G_NIZSENSORVALUE) = p > 0.0 ? static_cast<UDINT>(30000 + std::lround(10000 * p)) : 1000u;
    if (touch_panel) G(G_BITOUCHPANEL) = p <= 0.0 ? 1 : 0;
  }
  void play() {
    if (vel.EXECUTE.value && !stop.EXECUTE.value && steps > 0) step_to(steps - 1);
    if (rel.EXECUTE.value && !rel.DONE.value) {
      if (rise_left > 0) {
        step_to(steps + 1);
        --rise_left;
      } else {
        rel.DONE.value = 1;
      }
    }
    if (!rel.EXECUTE.value) rel.DONE.value = 0;
    stop.DONE.value = stop.EXECUTE.value;
  }
  // A reading of `dropped` for `drop_scans` scans once the descent reaches step `drop_at`.
  int drop_at = -1, drop_scans = 0;
  UDINT dropped = 0;
  bool dropping = false;
  void run(long n = 1) {
    for (long i = 0; i < n; ++i) {
      scan();
      play();
      if (steps == drop_at) {
        drop_at = -1;
        dropping = true;
      }
      if (dropping && drop_scans > 0) {
        G(G_NIZSENSORVALUE) = dropped;
        --drop_scans;
      } else if (dropping) {
        dropping = false;
        pos(pos());  // the reading is back
      }
    }
  }
  INT state() const { return touch_panel ? owned->NTOUCHCALIBRATESTATE.value : owned->NCALIBRATESTATE.value; }
  // Until the block reaches `s`; false when it did not within `limit` scans.
  bool run_until(INT s, long limit = 20000) {
    for (long i = 0; i < limit; ++i) {
      if (state() == s) return true;
      run();
    }
    return state() == s;
  }
  // A sensor-touch calibration started and recording (state 4), rising as long as a test needs.
  bool recording() {
    rise_left = 1000;
    run(50);  // the filter settles on the reading
    G(G_BZCALIBRATEENABLE) = 1;
    return run_until(4);
  }
  // A whole calibration that rises `rises` scans after the touch.
  void calibrate(int rises) {
    run(50);  // the filter settles on the reading
    rise_left = rises;
    G(G_BZCALIBRATEENABLE) = 1;
    run();
    ASSERT_TRUE(run_until(0));
  }
  ST_CALIBRATEDATA& table() { return G(STCALDATALIST); }
};

using Cal = Made<CalSim>;

struct CountCase {
  bool panel;
  int rises;
  bool success;
};

TEST(CalibrationPoints, EnoughPointsSucceedTooFewKeepTheOldTable) {
  const CountCase cases[] = {{false, 101, true}, {false, 100, false}, {true, 1001, true}, {true, 1000, false}};
  for (const CountCase& c : cases) {
    Cal f;
    f.touch_panel = c.panel;
    G(G_BNCALCONTROLTYPE) = c.panel ? 1 : 0;
    f.table().NSENSORVALUE[0] = 4242;  // the old table
    f.m_entry(28) = 1;
    f.calibrate(c.rises);
    const char* what = c.panel ? "touch panel" : "sensor touch";
    EXPECT_EQ(G(G_NCALSTATUS), 0) << what;
    EXPECT_EQ(G(G_BZCALIBRATEDONE) != 0, c.success) << what << " " << c.rises;
    EXPECT_EQ(G(G_BISCAL) != 0, c.success) << what << " " << c.rises;
    EXPECT_EQ(f.m_entry(28), c.success ? 0 : 1) << what;
    if (!c.success) {
      EXPECT_EQ(f.table().NSENSORVALUE[0], 4242u) << what;
      continue;
    }
    EXPECT_EQ(G(G_NCALPOINTNUM), c.rises) << what;
    const ST_CALIBRATEDATA& t = f.table();
    for (int i = 1; i <= c.rises; ++i) ASSERT_LT(t.NSENSORVALUE[i - 1], t.NSENSORVALUE[i]) << what << " " << i;
    EXPECT_NEAR(t.DACTUALHEIGHT[c.rises], c.rises * 0.01, 1e-9) << what;
    EXPECT_EQ(t.NSENSORVALUE[c.rises + 1], 8000000u + c.rises + 1) << "filler behind the points";
    EXPECT_NEAR(t.DACTUALHEIGHT[c.rises + 1], 100.0 + (c.rises + 1) * 0.001, 1e-9);
    // Measuring: at a gap of 0.5 the height reads 0.5 within one point.
    f.step_to(50);
    f.scan(80);
    EXPECT_NEAR(GL(G_FZAXISHEIGHT), 0.5, 0.03) << what << " (the filter lags the rise by about two points)";
  }
}

TEST(Calibration, StartConditionsAndLimits) {
  {
    Cal f;  // filtered reading 0: no descent
    G(G_NIZSENSORVALUE) = 0;
    G(G_BZCALIBRATEENABLE) = 1;
    f.scan();
    EXPECT_EQ(G(G_NCALSTATUS), 0);
    EXPECT_EQ(G(G_BTRACALIBRATIONCHECK), 1);
    EXPECT_EQ(f.block.NCALIBRATESTATE.value, 0);
  }
  for (LREAL bad : {0.0, -1.0, kNaN}) {
    // A touch drop that is not a number above 0 could tell no touch from the descent: refused.
    Cal f;
    SETL(G_NCALIBRATEDOWNVALUE, bad);
    f.run(20);
    G(G_BZCALIBRATEENABLE) = 1;
    f.run(2);
    EXPECT_EQ(G(G_NCALSTATUS), 0) << bad;
    EXPECT_EQ(G(G_BTRACALIBRATIONCHECK), 1) << bad;
    EXPECT_EQ(f.block.NCALIBRATESTATE.value, 0) << bad;
    EXPECT_EQ(f.vel.EXECUTE.value, 0) << bad;
  }
  for (LREAL bad : {0.0, -1.0, kNaN}) {
    Cal f;
    SETL(G_DCALIBRATEVEL, bad);
    f.run(20);
    G(G_BZCALIBRATEENABLE) = 1;
    f.run(2);
    EXPECT_EQ(GL(G_DCALIBRATEVEL), 2.0) << bad;
    EXPECT_EQ(f.vel.VELOCITY.value, 2.0) << bad;
    EXPECT_EQ(f.vel.DIRECTION.value, 3);
  }
  {
    Cal f;  // the rise stops 0.1 below the positive soft limit
    SETL(G_DZPOSSOFTLIMIT, 2.0);
    f.rise_left = 1000;
    f.run(20);
    G(G_BZCALIBRATEENABLE) = 1;
    ASSERT_TRUE(f.run_until(4));
    f.run();
    EXPECT_NEAR(f.rel.DISTANCE.value, 2.0 - f.block.DPOSFBUP.value - 0.1, 1e-12);
  }
  {
    Cal f;  // a soft limit that is not a number leaves no known room: no rise, the calibration ends
    f.table().NSENSORVALUE[0] = 4242;
    f.rise_left = 1000;
    f.run(20);
    G(G_BZCALIBRATEENABLE) = 1;
    ASSERT_TRUE(f.run_until(3));
    SETL(G_DZPOSSOFTLIMIT, kNaN);
    ASSERT_TRUE(f.run_until(0, 1000));
    EXPECT_EQ(f.rel.EXECUTE.value, 0);
    EXPECT_FALSE(std::isnan(f.rel.DISTANCE.value));
    EXPECT_EQ(G(G_BZCALIBRATEDONE), 0);
    EXPECT_EQ(f.table().NSENSORVALUE[0], 4242u);
  }
}

TEST(Calibration, DescentWithoutTouchStopsAfter50AndKeepsTheTable) {
  Cal f;
  f.step_to(6000);
  f.table().NSENSORVALUE[0] = 4242;
  SETL(G_NCALIBRATEDOWNVALUE, 50000.0);  // no touch, and the reading falls enough for the progress check
  f.run(50);
  G(G_BZCALIBRATEENABLE) = 1;
  ASSERT_TRUE(f.run_until(40, 8000));
  EXPECT_EQ(G(G_BTRACALIBRATIONCHECK), 1);
  EXPECT_LT(f.pos(), 10.0);
  ASSERT_TRUE(f.run_until(0, 10));
  EXPECT_EQ(G(G_NCALSTATUS), 0);
  EXPECT_EQ(f.table().NSENSORVALUE[0], 4242u);
  EXPECT_EQ(f.vel.EXECUTE.value, 0);
}

// A reading that drops out on the way down is no touch, however long it lasts, and a dip in mid-air
// that is taken as a touch gives a base point that is not plausible: the calibration fails with its
// alarm and the old table stays (the sensor gives 30000 + 10000 per mm; the drop comes at 3.00).
TEST(Calibration, ASensorDropOutOrADipInMidAirIsNoCalibration) {
  const struct {
    const char* what;
    UDINT reading;
    int scans;
  } cases[] = {{"0 for 400 ms", 0, 400}, {"0 for 3 ms", 0, 3}, {"a dip to 20000 for 1 ms", 20000, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Cal f;
    f.table().NSENSORVALUE[0] = 4242;  // the old table
    G(G_NCALPOINTNUM) = 77;
    f.m_entry(28) = 1;
    f.drop_at = 300;
    f.dropped = c.reading;
    f.drop_scans = c.scans;
    f.calibrate(1000);
    EXPECT_EQ(G(G_BTRACALIBRATIONCHECK), 1);
    EXPECT_EQ(G(G_BZCALIBRATEDONE), 0);
    EXPECT_EQ(G(G_BISCAL), 0);
    EXPECT_EQ(G(G_NCALSTATUS), 0);
    EXPECT_EQ(f.m_entry(28), 1) << "M128 not answered as done";
    EXPECT_EQ(f.table().NSENSORVALUE[0], 4242u);
    EXPECT_EQ(G(G_NCALPOINTNUM), 77);
    EXPECT_EQ(f.vel.EXECUTE.value, 0);
    EXPECT_GT(f.pos(), 2.5) << "Z did not go on down";
  }
}

// A kind other than 0 or 1 starts nothing and raises the calibration alarm, so M128 does not wait
// unexplained; a start edge while a calibration runs changes nothing.
TEST(Calibration, AnUnknownKindStartsNothingAndARunningCalibrationIsNotRestarted) {
  for (INT kind : {INT{3}, INT{-1}}) {
    Cal f;
    G(G_BNCALCONTROLTYPE) = kind;
    f.m_entry(28) = 1;
    f.run(20);
    G(G_BZCALIBRATEENABLE) = 1;
    f.run(5);
    EXPECT_EQ(G(G_BTRACALIBRATIONCHECK), 1) << kind;
    EXPECT_EQ(G(G_NCALSTATUS), 0) << kind;
    EXPECT_EQ(f.vel.EXECUTE.value, 0) << kind;
    EXPECT_EQ(f.block.NCALIBRATESTATE.value, 0) << kind;
    EXPECT_EQ(f.block.NTOUCHCALIBRATESTATE.value, 0) << kind;
  }
  Cal f;
  f.run(50);
  G(G_BZCALIBRATEENABLE) = 1;
  f.run(100);
  ASSERT_EQ(f.block.NCALIBRATESTATE.value, 1);
  const LREAL base = f.block.FZAXISCALSTARTPOS.value;
  G(G_BZCALIBRATEENABLE) = 0;
  f.run();
  G(G_BZCALIBRATEENABLE) = 1;
  f.run(2);
  EXPECT_EQ(G(G_BZCALIBRATEENABLE), 0);
  EXPECT_EQ(f.block.FZAXISCALSTARTPOS.value, base) << "the travel watch keeps its base";
  EXPECT_EQ(f.block.NCALIBRATESTATE.value, 1);
}

TEST(Calibration, PauseWhileRecordingRestartsAtTheDescentWithAnEmptyTable) {
  Cal f;
  ASSERT_TRUE(f.recording());
  f.run(30);
  ASSERT_GT(f.block.NCOUNT.value, 10);
  G(G_BPLCPAUSEBUFFER) = 1;
  f.run();
  G(G_BPLCPAUSEBUFFER) = 0;
  EXPECT_EQ(f.block.NCALIBRATESTATE.value, 20);
  EXPECT_EQ(f.block.NCOUNT.value, 0);
  EXPECT_EQ(f.block.STDATALIST_CACHE.value.NSENSORVALUE[1], 8000001u);
  f.run(5);
  EXPECT_EQ(f.block.NCALIBRATESTATE.value, 20) << "waits for the start";
  G(G_BPLCSTARTBUFFER) = 1;
  f.run();
  G(G_BPLCSTARTBUFFER) = 0;
  EXPECT_EQ(f.block.NCALIBRATESTATE.value, 1);
  EXPECT_EQ(G(G_NCALSTATUS), 1);
}

// The record index is the instance's own member and the panel can write it: while recording, a
// negative or too large index records nothing and touches nothing outside the cache.
TEST(Calibration, RecordIndexOutsideTheTableRecordsNothing) {
  for (INT bad : {INT{-3}, INT{-1}, INT{20000}, INT{32767}}) {
    Cal f;
    ASSERT_TRUE(f.recording());
    f.run(5);
    const ST_CALIBRATEDATA before = f.block.STDATALIST_CACHE.value;
    const INT delt_num = f.block.NSENSORDELTNUM.value;
    f.block.NCOUNT.value = bad;
    f.run(20);
    EXPECT_EQ(std::memcmp(&before, &f.block.STDATALIST_CACHE.value, sizeof before), 0) << bad;
    EXPECT_EQ(f.block.NSENSORDELTNUM.value, delt_num) << bad << ": the member in front of the cache";
  }
}

// A table of `points` points: values 1000 + 100 i, heights 0.01 i.
void fill_table(ST_CALIBRATEDATA& t, int points) {
  for (int i = 0; i <= 20000; ++i) {
    t.NSENSORVALUE[i] = i <= points ? 1000u + 100u * i : 8000000u + i;
    t.DACTUALHEIGHT[i] = i <= points ? 0.01 * i : 100.0 + 0.001 * i;
  }
}

TEST(HeightLookUp, PointsOfTheTableAndHostileCounts) {
  struct Case {
    INT points;
    UDINT reading;
    LREAL height;
    const char* what;
  };
  const Case cases[] = {
      {500, 1000 + 100 * 250, 2.50, "an exact point"},
      {500, 1000 + 100 * 250 + 50, 2.505, "between points: one of the two (the last probed)"},
      {500, 60000, 4.99, "at or above the end value: point N - 1"},
      {500, 10, 0.0, "below the first value: all probes go left"},
      {0, 60000, 0.0, "no point"},
  };
  for (const Case& c : cases) {
    Cal f;
    fill_table(f.table(), c.points < 0 ? 0 : c.points);
    G(G_NCALPOINTNUM) = c.points;
    G(G_NZENDSENSOR) = 1000 + 100 * 500;
    G(G_BISCAL) = 1;
    G(G_NIZSENSORVALUE) = c.reading;
    f.scan(80);
    EXPECT_NEAR(GL(G_FZAXISHEIGHT), c.height, c.height == 2.505 ? 0.0051 : 1e-9) << c.what;
  }
  Cal f;  // a count outside the table is taken as 20000
  fill_table(f.table(), 20000);
  for (INT bad : {30000, -3}) {
    G(G_NCALPOINTNUM) = bad;
    G(G_BISCAL) = 1;
    f.scan();
    EXPECT_EQ(G(G_NCALPOINTNUM), 20000) << bad;
  }
  G(G_BISCAL) = 0;
  G(G_NIZSENSORVALUE) = 1000 + 100 * 250;
  f.scan(80);
  EXPECT_EQ(GL(G_FZAXISHEIGHT), 0.0) << "no valid calibration";
}

TEST(HeightLookUp, FallingCalibrationFlagWithoutPointsWritesNothing) {
  Cal f;
  G(G_NCALPOINTNUM) = 0;
  G(G_BISCAL) = 1;
  f.scan();
  G(G_BISCAL) = 0;
  f.scan();
  EXPECT_EQ(G(G_WRITEPARAMETERID40).EXECUTE.value, 0);
  fill_table(f.table(), 300);
  G(G_NCALPOINTNUM) = 300;
  G(G_BISCAL) = 1;
  f.scan();
  G(G_BISCAL) = 0;
  f.scan();
  EXPECT_NEAR(GL(G_DACTCALIBRATEHEIGHT), 2.99, 1e-12);
  EXPECT_EQ(G(G_WRITEPARAMETERID40).EXECUTE.value, 1);
  EXPECT_EQ(G(G_WRITEPARAMETERID40).PARAMETERNUMBER.value, 40);

  // A count beyond the table, held (forced) against the look-up's correction: nothing is read
  // behind the table's end.
  Cal g;
  fill_table(g.table(), 300);
  SETL(G_DACTCALIBRATEHEIGHT, -7.0);
  G(G_BISCAL) = 1;
  g.scan();
  G(G_NCALPOINTNUM) = 30000;
  GFLAGS(G_NCALPOINTNUM) = PLC_FLAG_FORCED;
  G(G_BISCAL) = 0;
  g.scan();
  EXPECT_EQ(GL(G_DACTCALIBRATEHEIGHT), -7.0);
}

TEST(SensorChecks, SpikeLineDeadAndFrozen) {
  Cal f;
  G(G_NZENDSENSOR) = 10000;
  G(G_NTRAALARMVALUE) = 5000;
  G(G_NIZSENSORVALUE) = 5000;
  f.scan(5);
  // After a jump of more than 30,000 above the end value the readings are held 100 ms.
  G(G_NIZSENSORVALUE) = 50000;
  f.scan(2);
  G(G_NIZSENSORVALUE) = 60000;
  f.scan();
  EXPECT_EQ(f.block.NSENSORVALUE.value, 50000u);
  EXPECT_EQ(G(G_BTRALINEERROR1), 1);
  f.scan(16);
  EXPECT_EQ(G(G_BTRALINEERROR), 0) << "line alarm after 20 ms";
  f.scan(2);
  EXPECT_EQ(G(G_BTRALINEERROR), 1);
  EXPECT_EQ(G(G_BTRALINEERRORVALUE), 50000);
  int held = 20;
  while (f.block.NSENSORVALUE.value == 50000u && held < 200) {
    f.scan();
    ++held;
  }
  EXPECT_EQ(f.block.NSENSORVALUE.value, 60000u);
  EXPECT_GE(held, 99);
  EXPECT_LE(held, 102) << "held at most 100 scans";

  G(G_NIZSENSORVALUE) = 0;  // dead sensor after 3 s
  f.scan(2990);
  EXPECT_EQ(G(G_BSENSORLINEERROR), 0);
  f.scan(20);
  EXPECT_EQ(G(G_BSENSORLINEERROR), 1);
  G(G_NIZSENSORVALUE) = 7000;
  f.scan();
  EXPECT_EQ(G(G_BSENSORLINEERROR), 0);

  // Frozen during a follow-in below 15.0: after 100 scans.
  G(G_ZFOLLOWIN).EXECUTE.value = 1;
  f.scan(99);
  EXPECT_EQ(G(G_BFOLLOWSENSORLINEERROR), 0);
  f.scan(2);
  EXPECT_EQ(G(G_BFOLLOWSENSORLINEERROR), 1);
  G(G_ZFOLLOWIN).DONE.value = 1;
  f.scan();
  EXPECT_EQ(G(G_BFOLLOWSENSORLINEERROR), 0);
  EXPECT_EQ(G(G_NSENSORDELTNUM), 0);
}

// An end value near the top of the 32-bit range: the end plus the margin saturates, so an ordinary
// reading is not taken for one above it (the sum once wrapped round into a false line alarm).
TEST(SensorChecks, LineAlarmMarginSaturatesAtTheTopOfTheRange) {
  for (UDINT end : {4294967295u - 1000u, 4294967295u}) {
    Cal f;
    G(G_NZENDSENSOR) = end;
    G(G_NTRAALARMVALUE) = 5000;
    for (UDINT reading : {20000u, end}) {
      G(G_NIZSENSORVALUE) = reading;
      f.scan(50);
      EXPECT_EQ(f.block.NTRAALARM.value, 4294967295u) << end;
      EXPECT_EQ(G(G_BTRALINEERROR1), 0) << end << " " << reading;
      EXPECT_EQ(G(G_BTRALINEERROR), 0) << end << " " << reading;
    }
  }
}

TEST(Calibration, ResetAcknowledgesM128AndStops) {
  Cal f;
  f.run(20);
  G(G_BZCALIBRATEENABLE) = 1;
  f.run(3);
  f.m_entry(28) = 1;
  G(G_BPLCRESETBUFFER) = 1;
  f.scan();
  EXPECT_EQ(f.m_entry(28), 0);
  EXPECT_EQ(G(G_NCALSTATUS), 0);
  EXPECT_EQ(f.block.NCALIBRATESTATE.value, 0);
  EXPECT_EQ(f.vel.EXECUTE.value, 0);
  EXPECT_EQ(f.vel.VELOCITY.value, 0.0);
}

// ---- calibration by the motion controller ----

using NcCal = Made<ZBlock<FB_ZAXISNCCAL, FB_ZAXISNCCAL_init__, FB_ZAXISNCCAL_body__>>;

TEST(NcCalibration, StartWithoutReadingAndHeightWithoutCalibration) {
  NcCal f(100);  // no NC axis: the controller's block never runs a calibration here
  G(G_NIZSENSORVALUE) = 0;
  G(G_BZCALIBRATEENABLEM) = 1;
  f.scan();
  EXPECT_EQ(G(G_NCALSTATUS), 0);
  EXPECT_EQ(G(G_BTRACALIBRATIONCHECK), 1);
  EXPECT_EQ(G(G_BZCALIBRATEENABLEM), 0);
  EXPECT_EQ(GL(G_FZAXISHEIGHT), 0.2);
  G(G_BISCAL) = 1;
  f.axis().NCTOPLC.ACTHEIGHT = 1.25;
  G(G_NIZSENSORVALUE) = 5000;
  f.scan();
  EXPECT_EQ(GL(G_FZAXISHEIGHT), 1.25);
}

TEST(NcCalibration, ControllerErrorEndsWithoutReply) {
  NcCal f;  // the axis slot has no kernel behind it: the controller's block refuses the run
  G(G_NIZSENSORVALUE) = 50000;
  G(G_BZCALIBRATEDONE) = 1;
  G(G_BZCALIBRATEENABLE) = 1;
  f.scan();
  EXPECT_EQ(G(G_NCALSTATUS), 1);
  EXPECT_EQ(G(G_BZCALIBRATEDONE), 0);
  f.scan(5);
  EXPECT_EQ(G(G_NCALSTATUS), 0);
  EXPECT_EQ(G(G_BZCALIBRATEDONE), 0);
  EXPECT_EQ(G(G_BISCAL), 0);
  EXPECT_EQ(G(FBZAXISCAL).EXECUTE.value, 0);
  EXPECT_EQ(f.block.NCALIBRATESTATE.value, 0);
}

// A calibration the controller runs: the test plays the controller on the NC memory segment (the
// block's calibration request is posted there and answered by the test), the axis's mirror and the
// stop block that the executor would run.
struct NcCalRun {
  NcStandIn nc;
  NcCal f;
  NcCalRun() {
    nc.set_state(3, MC_Axis_StandStill);
    axis(10.0, 0.0);
    G(G_NIZSENSORVALUE) = 50000;
    SETL(G_FZVELOCITYFB, -2.0);  // descending
    SETL(G_NCALIBRATEDOWNVALUE, 400.0);
    G(G_BZCALIBRATEENABLEM) = 1;
    G(M).ENABLE[28] = 1;
    f.scan(2);  // started, the controller's calibration posted
    nc_ring::mark_active(nc.cmd(3, 0));
    nc.set_state(3, MC_Axis_Calibration);
  }
  // The axis's position and torque as the controller reports them.
  void axis(LREAL pos, LREAL torque) {
    nc.axis(3).NcToPlc.dState[NTP_ActPos] = pos;
    nc.axis(3).NcToPlc.dState[NTP_ActTorque] = torque;
    f.axis().NCTOPLC.ACTPOS = pos;
    f.axis().NCTOPLC.ACTTORQUE = torque;
  }
  INT state() const { return f.block.NCALIBRATESTATE.value; }
  // The stop block answers once the block asks for it.
  void stop_answers() {
    ASSERT_EQ(G(G_ZMOVESTOP).EXECUTE.value, 1);
    EXPECT_EQ(G(FBZAXISCAL).EXECUTE.value, 0) << "the controller's calibration withdrawn";
    G(G_ZMOVESTOP).DONE.value = 1;
    f.scan();
    G(G_ZMOVESTOP).DONE.value = 0;
    EXPECT_EQ(G(G_ZMOVESTOP).EXECUTE.value, 0);
  }
};

// The ends of a calibration while the controller runs it (state 20): the travel limit, the progress
// check (its unsigned difference included), the torque stop with the lift hand-over, pause and the
// stop request; each ends in the stop, without success.
TEST(NcCalibration, StopPathsWhileTheControllerCalibrates) {
  enum class Cause { Travel, NoProgress, NoDropValue, RisingReading, Torque, Pause, StopRequest, EmergencyStop };
  const struct {
    const char* what;
    Cause cause;
    INT stop_state;
    bool check_alarm, torque_alarm;
  } cases[] = {
      {"more than 50 below the start", Cause::Travel, 40, true, false},
      {"reading not falling a quarter in 4 s", Cause::NoProgress, 40, true, false},
      {"a touch drop that is no number: the progress check fails closed", Cause::NoDropValue, 40, true, false},
      {"a rising reading: the unsigned fall is huge", Cause::RisingReading, -1, false, false},
      {"torque above 300 while descending", Cause::Torque, 50, false, true},
      {"pause", Cause::Pause, 40, false, false},
      {"stop request", Cause::StopRequest, 40, false, false},
      {"emergency stop", Cause::EmergencyStop, 40, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NcCalRun r;
    ASSERT_EQ(r.state(), 20);
    ASSERT_EQ(G(G_NCALSTATUS), 1);
    G(G_BTRACALIBRATIONCHECK) = 0;
    G(G_BTRACALTORQUEALARM) = 0;
    G(G_BZCALTORQUEENABLE) = 0;
    G(G_BZLIFTINGDONE) = 1;
    switch (c.cause) {
      case Cause::Travel:
        r.axis(-40.0, 0.0);
        r.f.scan();
        EXPECT_EQ(r.state(), 20) << "50.0 is still within";
        r.axis(-40.01, 0.0);
        r.f.scan();
        break;
      case Cause::NoProgress:
        G(G_NIZSENSORVALUE) = 49901;  // 99 in a period: less than a quarter of 400
        r.f.scan(3990);
        EXPECT_EQ(r.state(), 20);
        r.f.scan(20);
        break;
      case Cause::NoDropValue:
        SETL(G_NCALIBRATEDOWNVALUE, kNaN);
        G(G_NIZSENSORVALUE) = 49000;  // a fall of 1000 in the period
        r.f.scan(3990);
        EXPECT_EQ(r.state(), 20);
        r.f.scan(20);
        break;
      case Cause::RisingReading:
        G(G_NIZSENSORVALUE) = 50100;
        r.f.scan(4100);
        break;
      case Cause::Torque:
        G(G_BZCALTORQUEENABLE) = 1;
        r.axis(10.0, -350.0);
        r.f.scan(400);
        EXPECT_EQ(r.state(), 20) << "the torque is judged after 500 ms";
        r.f.scan(110);
        EXPECT_EQ(r.f.block.FZAXISCALTOUCHTORQUE.value, -350.0);
        break;
      case Cause::Pause:
        ONE_SCAN(G_BPLCPAUSEBUFFER, r.f);
        break;
      case Cause::StopRequest:
        G(G_BCALSTOP) = 1;
        r.f.scan();
        EXPECT_EQ(G(G_BCALSTOP), 0);
        break;
      case Cause::EmergencyStop:
        ONE_SCAN(G_BCONTROLPANELEMERGENCYSTOP, r.f);
        break;
    }
    if (c.stop_state < 0) {
      EXPECT_EQ(r.state(), 20) << "no stop";
      continue;
    }
    EXPECT_EQ(r.state(), c.stop_state);
    EXPECT_EQ(G(G_BTRACALIBRATIONCHECK), c.check_alarm);
    EXPECT_EQ(G(G_BTRACALTORQUEALARM), c.torque_alarm);
    r.f.scan();
    r.stop_answers();
    EXPECT_EQ(G(G_NCALSTATUS), 0);
    if (c.cause == Cause::Torque) {
      EXPECT_EQ(r.state(), 55) << "the lift takes over";
      EXPECT_EQ(G(G_BZTOUCHPANELAUTOLIFTEXCUT), 1);
      EXPECT_EQ(G(G_BZLIFTINGDONE), 0);
      r.f.scan(10);
      EXPECT_EQ(r.state(), 55) << "the request not taken yet";
      G(G_BZTOUCHPANELAUTOLIFTEXCUT) = 0;  // the lift takes it and runs
      G(G_NTESTLIFTSTATE) = 30;
      r.f.scan(10);
      EXPECT_EQ(r.state(), 55);
      G(G_BZLIFTINGDONE) = 1;
      G(G_NTESTLIFTSTATE) = 7;
      r.f.scan();
      G(G_NTESTLIFTSTATE) = 0;
    }
    EXPECT_EQ(r.state(), 0);
    EXPECT_EQ(G(G_BISCAL), 0);
    EXPECT_EQ(G(G_BZCALIBRATEDONE), 0);
    EXPECT_EQ(G(M).ENABLE[28], 1) << "M128 is not answered as done";
  }
}

// Success: the controller's results (capacitances as the sensor values), the calibrated flag, the
// done reply and M128 answered.
TEST(NcCalibration, SuccessTakesTheControllersResults) {
  NcCalRun r;
  r.nc.axis(3).NcToPlc.dState[NTP_ActHeight] = 1.5;
  r.f.axis().NCTOPLC.ACTHEIGHT = 1.5;
  MoveHeightCalibrate_ctrl& h = r.nc.cmd(3, 0).CmdData.HeightCalibrate;
  h.Accuracy = 0.02;
  h.Stability = 0.01;
  h.HitPanelCap = 12345.0;
  h.BodyCap = 67890.0;
  nc_ring::finish_done(r.nc.cmd(3, 0));
  r.f.scan();
  EXPECT_EQ(r.state(), 30);
  EXPECT_EQ(G(G_NSENSORDOWN), 12345u);
  EXPECT_EQ(G(G_NZENDSENSOR), 67890u);
  EXPECT_EQ(GL(G_ZHEIGHTCALACCURACY), 0.02);
  EXPECT_EQ(G(FBZAXISCAL).EXECUTE.value, 0);
  r.f.scan();
  EXPECT_EQ(r.state(), 0);
  EXPECT_EQ(G(G_BISCAL), 1);
  EXPECT_EQ(G(G_BZCALIBRATEDONE), 1);
  EXPECT_EQ(G(G_NCALSTATUS), 0);
  EXPECT_EQ(G(M).ENABLE[28], 0) << "M128 answered";
  EXPECT_EQ(GL(G_NNCCALIBRATEHEIGHT), 1.5);
}

// A Done whose results are not those of a calibration that found the sheet fails the calibration:
// the calibration alarm, no calibrated flag and no done reply, M128 pending, the old results kept.
TEST(NcCalibration, ImplausibleResultsAreAFailureThatKeepsTheOldResults) {
  const struct {
    const char* what;
    LREAL height, accuracy, stability, hit, body;
  } cases[] = {
      {"height NaN", kNaN, 0.02, 0.01, 12345.0, 67890.0},
      {"accuracy NaN", 1.5, kNaN, 0.01, 12345.0, 67890.0},
      {"stability infinite", 1.5, 0.02, std::numeric_limits<LREAL>::infinity(), 12345.0, 67890.0},
      {"hit-panel value negative", 1.5, 0.02, 0.01, -5.0, 67890.0},
      {"hit-panel value 0", 1.5, 0.02, 0.01, 0.0, 67890.0},
      {"body value negative", 1.5, 0.02, 0.01, 12345.0, -1.0},
      {"body equal to hit-panel", 1.5, 0.02, 0.01, 12345.0, 12345.0},
      {"body below hit-panel", 1.5, 0.02, 0.01, 67890.0, 12345.0},
      {"all garbage", kNaN, kNaN, kNaN, -5.0, -1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NcCalRun r;
    G(G_NSENSORDOWN) = 1111;
    G(G_NZENDSENSOR) = 2222;
    SETL(G_ZHEIGHTCALACCURACY, 0.5);
    SETL(G_ZHEIGHTCALSTABILITY, 0.25);
    SETL(G_NNCCALIBRATEHEIGHT, 3.0);
    r.nc.axis(3).NcToPlc.dState[NTP_ActHeight] = c.height;
    r.f.axis().NCTOPLC.ACTHEIGHT = c.height;
    MoveHeightCalibrate_ctrl& h = r.nc.cmd(3, 0).CmdData.HeightCalibrate;
    h.Accuracy = c.accuracy;
    h.Stability = c.stability;
    h.HitPanelCap = c.hit;
    h.BodyCap = c.body;
    nc_ring::finish_done(r.nc.cmd(3, 0));
    r.f.scan(3);
    EXPECT_EQ(r.state(), 0);
    EXPECT_EQ(G(G_NCALSTATUS), 0);
    EXPECT_EQ(G(G_BTRACALIBRATIONCHECK), 1);
    EXPECT_EQ(G(G_BISCAL), 0);
    EXPECT_EQ(G(G_BZCALIBRATEDONE), 0);
    EXPECT_EQ(G(M).ENABLE[28], 1) << "M128 not answered as done";
    EXPECT_EQ(G(G_NSENSORDOWN), 1111u);
    EXPECT_EQ(G(G_NZENDSENSOR), 2222u);
    EXPECT_EQ(GL(G_ZHEIGHTCALACCURACY), 0.5);
    EXPECT_EQ(GL(G_ZHEIGHTCALSTABILITY), 0.25);
    EXPECT_EQ(GL(G_NNCCALIBRATEHEIGHT), 3.0);
    EXPECT_EQ(GL(G_FZAXISHEIGHT), 0.2) << "the height without a calibration";
  }
}

// A start edge while the calibration runs or is being stopped changes nothing: the stop goes on to
// its end and drops its request, and the travel watch keeps the first start's base.
TEST(NcCalibration, AStartEdgeDuringTheCalibrationOrItsStopIsIgnored) {
  {
    NcCalRun r;
    G(G_BCALSTOP) = 1;
    r.f.scan();
    ASSERT_EQ(r.state(), 40);
    G(G_BZCALIBRATEENABLE) = 1;
    r.f.scan(2);
    EXPECT_EQ(G(G_BZCALIBRATEENABLE), 0) << "the request is taken";
    EXPECT_EQ(r.state(), 40) << "the stop goes on";
    r.stop_answers();
    EXPECT_EQ(r.state(), 0);
    EXPECT_EQ(G(G_NCALSTATUS), 0);
    r.f.scan(10);
    EXPECT_EQ(G(G_ZMOVESTOP).EXECUTE.value, 0);
    EXPECT_EQ(G(FBZAXISCAL).EXECUTE.value, 0);
  }
  {
    NcCalRun r;
    r.axis(-30.0, 0.0);
    r.f.scan();
    G(G_BZCALIBRATEENABLEM) = 1;  // a repeated start 40 below the first
    r.f.scan(2);
    EXPECT_EQ(r.state(), 20);
    EXPECT_EQ(r.f.block.FZAXISCALSTARTPOS.value, 10.0) << "the first start's base";
    r.axis(-40.01, 0.0);
    r.f.scan();
    EXPECT_EQ(r.state(), 40) << "50 below the first start";
    EXPECT_EQ(G(G_BTRACALIBRATIONCHECK), 1);
  }
}

// ---- real-time calibration ----

using RealTime = Made<ZBlock<FB_ZAXISREALTIMECAL, FB_ZAXISREALTIMECAL_init__, FB_ZAXISREALTIMECAL_body__>>;

TEST(RealTimeCalibration, PeriodRequestTakenByTheProcessAndCancelledAtItsEnd) {
  RealTime f;
  G(G_BREALTIMECALIBRATE) = 1;
  f.scan();
  EXPECT_EQ(G(FBZREALTIMECAL).ENABLE.value, 1);
  G(G_BOPROCESSSTART) = 1;
  f.scan(99990);
  EXPECT_EQ(G(G_BZREALTIMECALSTART), 0);
  f.scan(20);
  ASSERT_EQ(G(G_BZREALTIMECALSTART), 1) << "100 s after the process start";
  f.scan(200000);
  EXPECT_EQ(f.block.REALTIMECALSTATE.value, 10) << "not again until the process takes it";
  G(G_BZREALTIMECALSTART) = 0;
  f.scan(99990);
  EXPECT_EQ(G(G_BZREALTIMECALSTART), 0);
  f.scan(20);
  EXPECT_EQ(G(G_BZREALTIMECALSTART), 1);
  G(G_BOPROCESSEND1) = 1;
  f.scan();
  EXPECT_EQ(G(G_BZREALTIMECALSTART), 0);
  EXPECT_EQ(f.block.REALTIMECALSTATE.value, 0);
  G(G_BREALTIMECALIBRATE) = 0;
  SETL(G_ZREALTIMECANUM, 7.0);
  f.scan();
  EXPECT_EQ(GL(G_ZREALTIMECANUM), 0.0);
  EXPECT_EQ(G(FBZREALTIMECAL).ENABLE.value, 0);
}

// A period that is not a positive number gives no request; nor does one far beyond any process, where
// the timer's end would once wrap into the past.
TEST(RealTimeCalibration, PeriodNotPositiveOrBeyondAnyProcessGivesNoRequest) {
  for (LREAL bad : {0.0, -5.0, kNaN, std::numeric_limits<LREAL>::infinity(), 1e9, 1e12, 1e19, 1e30}) {
    RealTime f;
    SETL(G_ZREALTIMECALTIME, bad);
    G(G_BREALTIMECALIBRATE) = 1;
    G(G_BOPROCESSSTART) = 1;
    f.scan(50);
    EXPECT_EQ(G(G_BZREALTIMECALSTART), 0) << bad;
    G(G_BZREALTIMECALSTART) = 0;
    f.scan(50);
    EXPECT_EQ(G(G_BZREALTIMECALSTART), 0) << bad;
  }
}

// A pause, a program stop, a reset and an emergency stop end a forced calibration through the stop,
// without a reply.
TEST(RealTimeCalibration, ForcedCalibrationEndsOnAnyStop) {
  for (auto flag : {&__GET_GLOBAL_G_BPLCPAUSEBUFFER, &__GET_GLOBAL_G_BPLCSTOPBUFFER, &__GET_GLOBAL_G_BPLCRESETBUFFER,
                    &__GET_GLOBAL_G_BCONTROLPANELEMERGENCYSTOP}) {
    RealTime f;
    MC_REALTIMECALIBRATE& cal = G(FBZREALTIMECAL);
    G(G_BZREALTIMECAFORCE) = 1;
    f.scan(2);
    ASSERT_EQ(cal.EXECUTE.value, 1);
    *flag() = 1;
    f.scan();
    *flag() = 0;
    EXPECT_EQ(cal.EXECUTE.value, 0);
    EXPECT_EQ(cal.FORCE.value, 0);
    EXPECT_EQ(f.block.REALTIMECALFORCESTATE.value, 10);
    f.scan();
    EXPECT_EQ(G(G_ZMOVESTOP).EXECUTE.value, 1);
    G(G_ZMOVESTOP).DONE.value = 1;
    f.scan();
    G(G_ZMOVESTOP).DONE.value = 0;
    EXPECT_EQ(f.block.REALTIMECALFORCESTATE.value, 0);
    EXPECT_EQ(G(G_BZREALTIMECAFORCESUCCEED), 0);
  }
}

TEST(RealTimeCalibration, ForcedCalibrationRepliesOnlyOnSuccess) {
  for (bool success : {false, true}) {
    RealTime f;
    MC_REALTIMECALIBRATE& cal = G(FBZREALTIMECAL);
    G(G_BZREALTIMECAFORCESUCCEED) = 1;
    G(G_BZREALTIMECAFORCE) = 1;
    f.scan(2);
    EXPECT_EQ(G(G_BZREALTIMECAFORCE), 0);
    EXPECT_EQ(G(G_BZREALTIMECAFORCESUCCEED), 0);
    EXPECT_EQ(cal.FORCE.value, 1);
    EXPECT_EQ(cal.EXECUTE.value, 1);
    cal.DONE.value = 1;
    cal.CALIBRATESUCCEEDED.value = success;
    f.scan();
    EXPECT_EQ(G(G_BZREALTIMECAFORCESUCCEED) != 0, success);
    EXPECT_EQ(cal.EXECUTE.value, 0);
    EXPECT_EQ(f.block.REALTIMECALFORCESTATE.value, 0);
  }
}

// ---- external head ----

TEST(ExternalHead, HeightFromTheAnalogueValue) {
  struct Case {
    INT reading, contact;
    LREAL height;
  };
  const Case cases[] = {{16767, 767, 5.0}, {32767, 767, 10.0}, {500, 767, 0.0}, {767, 767, 0.0},
                        {32767, 32767, 0.0}, {100, 32767, 0.0}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(zaxis_external_head_height(c.reading, c.contact, 10.0), c.height) << c.reading << " " << c.contact;
}

using Prester = Made<ZBlock<FB_ZAXISPRESTERCAL, FB_ZAXISPRESTERCAL_init__, FB_ZAXISPRESTERCAL_body__>>;

TEST(ExternalHead, M119StepsAndParameter40OnTheFirstScan) {
  Prester f(100);
  G(G_NPERSTERCRASHHEIGHT) = 767;
  G(G_INPERSTERHEIGHTINT) = 16767;
  f.scan();
  EXPECT_EQ(f.block.TRIGGER.Q.value, 1) << "first scan writes parameter 40";
  EXPECT_EQ(G(G_WRITEPARAMETERID40).VALUE.value, 10.0);
  EXPECT_EQ(G(G_WRITEPARAMETERID40).PARAMETERNUMBER.value, 40);
  EXPECT_DOUBLE_EQ(GL(G_FZAXISHEIGHT), 5.0);
  f.scan();
  EXPECT_EQ(f.block.TRIGGER.Q.value, 0) << "only once";

  G(G_NPRESTERZAXISCLIBRTASTATE) = 10;
  f.m_entry(19) = 1;
  f.scan(2);
  EXPECT_EQ(G(G_BOPRESTERREQUEST), 1);
  EXPECT_EQ(f.m_entry(19), 0);
  EXPECT_EQ(G(G_NPRESTERZAXISCLIBRTASTATE), 110);
  G(G_NPRESTERZAXISCLIBRTASTATE) = 20;
  f.scan(2);
  EXPECT_EQ(G(G_BOPRESTERCAL), 1);
  G(G_NPRESTERZAXISCLIBRTASTATE) = 30;
  f.m_entry(19) = 1;
  f.scan(50);
  EXPECT_EQ(f.m_entry(19), 1) << "pending until the head reports";
  EXPECT_EQ(G(G_NPRESTERZAXISCLIBRTASTATE), 30);
  G(G_BIPRESTERCALSTATE) = 1;
  f.scan(2);
  EXPECT_EQ(f.m_entry(19), 0);
  EXPECT_EQ(G(G_BOPRESTERCAL), 0);
}

// Step 40 reports the calibration done only once the NC has taken the head's calibration height as
// parameter 40. A height that is not a number above 0 is refused; a write that fails, or that nothing
// answers within a minute, fails the calibration with its alarm; M119 then waits for the reset.
TEST(ExternalHead, Step40IsDoneOnlyWhenTheNcTookTheHeight) {
  enum class Answer { Done, Error, None };
  const struct {
    const char* what;
    LREAL height;
    Answer answer;
    bool done;
  } cases[] = {{"height 10, written", 10.0, Answer::Done, true},  {"height NaN", kNaN, Answer::Done, false},
               {"height -10", -10.0, Answer::Done, false},        {"height 0", 0.0, Answer::Done, false},
               {"the write fails", 10.0, Answer::Error, false},   {"no answer", 10.0, Answer::None, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NcStandIn nc;
    nc.set_state(3, MC_Axis_StandStill);
    Prester f(3);
    MC_Axis_RdWdPara& q = nc.axis(3).RdWdPara;
    f.scan();  // the first scan's write
    nc_ring::finish_done(q.RWBuf[0]);
    f.scan();
    SETL(G_DPERSTERCALHEIGHT, c.height);
    G(G_NPRESTERZAXISCLIBRTASTATE) = 40;
    G(G_BPRESTERCALSTATUS) = 1;
    f.m_entry(19) = 1;
    const int32_t slot = q.WdIdx;
    f.scan(3);
    EXPECT_EQ(G(G_BISCAL), 0) << "not before the NC has answered";
    EXPECT_EQ(G(G_BZCALIBRATEDONE), 0);
    const bool usable = c.height > 0.0;
    if (usable) {
      ASSERT_EQ(q.WdIdx, slot + 1) << "one write";
      EXPECT_EQ(q.RWBuf[slot].ParaID, 40);
      EXPECT_EQ(q.RWBuf[slot].Value, 10.0);
      EXPECT_EQ(G(G_NPRESTERZAXISCLIBRTASTATE), 40) << "waits for the answer";
      switch (c.answer) {
        case Answer::Done: nc_ring::finish_done(q.RWBuf[slot]); break;
        case Answer::Error: nc_ring::finish_error(q.RWBuf[slot], MC_ERROR_PARAID_ERROR); break;
        case Answer::None: f.scan(59990); break;
      }
      f.scan(20);
    } else {
      EXPECT_EQ(q.WdIdx, slot) << "nothing written";
    }
    EXPECT_EQ(G(G_BISCAL) != 0, c.done);
    EXPECT_EQ(G(G_BZCALIBRATEDONE) != 0, c.done);
    EXPECT_EQ(G(G_BTRACALIBRATIONCHECK) == 0, c.done);
    EXPECT_EQ(f.m_entry(19), c.done ? 0 : 1);
    EXPECT_EQ(G(G_NPRESTERZAXISCLIBRTASTATE), 0);
    EXPECT_EQ(G(G_BPRESTERCALSTATUS), 0);
    EXPECT_EQ(G(G_WRITEPARAMETERID40).EXECUTE.value, 0);
  }
}

TEST(ExternalHead, M120DescendsToContactAndLatches) {
  Prester f(100);
  MC_MOVEVELOCITY& vel = G(G_ZMOVEVEL);
  MC_STOP& stop = G(G_ZMOVESTOP);
  SETL(G_DZAXISVELMOVEVELM, 3.0);
  G(G_BZAXISVELMOVEM) = 1;
  f.m_entry(20) = 1;
  f.scan(3);
  EXPECT_EQ(vel.EXECUTE.value, 1);
  EXPECT_EQ(vel.VELOCITY.value, 3.0);
  EXPECT_EQ(vel.DIRECTION.value, 3);
  ONE_SCAN(G_BPLCPAUSEBUFFER, f);
  f.scan();
  EXPECT_EQ(vel.EXECUTE.value, 0);
  stop.DONE.value = 1;
  f.scan();
  stop.DONE.value = 0;
  EXPECT_EQ(f.block.NVELSTATE.value, 50);
  ONE_SCAN(G_BPLCSTARTBUFFER, f);
  f.scan(2);
  EXPECT_EQ(vel.EXECUTE.value, 1) << "the descent starts again";
  G(G_BIPRESTERZCRASHALARM) = 1;
  f.scan();
  EXPECT_EQ(G(G_FREADZAXISPOSFBDOWN), 1);
  f.scan();
  EXPECT_EQ(stop.EXECUTE.value, 1);
  EXPECT_EQ(f.m_entry(20), 1);
  stop.DONE.value = 1;
  f.scan();
  EXPECT_EQ(f.m_entry(20), 0);
  EXPECT_EQ(f.block.NVELSTATE.value, 0);
}

// A paused descent ends on a program stop, an emergency stop or when the task controller withdraws
// M120: a later start does not lower Z again. A speed that is not a number above 0 is refused at the
// request with the calibration alarm.
TEST(ExternalHead, M120PausedEndsOnAStopOrItsWithdrawalAndNeedsASpeed) {
  for (bool withdrawn : {false, true}) {
    Prester f(100);
    MC_MOVEVELOCITY& vel = G(G_ZMOVEVEL);
    SETL(G_DZAXISVELMOVEVELM, 3.0);
    G(G_BZAXISVELMOVEM) = 1;
    f.m_entry(20) = 1;
    f.scan(3);
    ONE_SCAN(G_BPLCPAUSEBUFFER, f);
    G(G_ZMOVESTOP).DONE.value = 1;
    f.scan();
    G(G_ZMOVESTOP).DONE.value = 0;
    ASSERT_EQ(f.block.NVELSTATE.value, 50);
    if (withdrawn) {
      f.m_entry(20) = 0;
      f.scan();
    } else {
      ONE_SCAN(G_BPLCSTOPBUFFER, f);
    }
    EXPECT_EQ(f.block.NVELSTATE.value, 0) << withdrawn;
    ONE_SCAN(G_BPLCSTARTBUFFER, f);
    f.scan(5);
    EXPECT_EQ(vel.EXECUTE.value, 0) << withdrawn;
  }
  // A paused descent also ends on an emergency stop: the next start moves nothing.
  {
    Prester f(100);
    SETL(G_DZAXISVELMOVEVELM, 3.0);
    G(G_BZAXISVELMOVEM) = 1;
    f.m_entry(20) = 1;
    f.scan(3);
    ONE_SCAN(G_BPLCPAUSEBUFFER, f);
    G(G_ZMOVESTOP).DONE.value = 1;
    f.scan();
    G(G_ZMOVESTOP).DONE.value = 0;
    ASSERT_EQ(f.block.NVELSTATE.value, 50);
    ONE_SCAN(G_BCONTROLPANELEMERGENCYSTOP, f);
    G(G_ZMOVESTOP).DONE.value = 1;
    f.scan();
    G(G_ZMOVESTOP).DONE.value = 0;
    EXPECT_EQ(f.block.NVELSTATE.value, 0);
    ONE_SCAN(G_BPLCSTARTBUFFER, f);
    f.scan(5);
    EXPECT_EQ(G(G_ZMOVEVEL).EXECUTE.value, 0);
  }
  // A speed that is not a number above 0 moves nothing and raises the calibration alarm; M120 waits.
  for (LREAL speed : {0.0, -3.0, kNaN}) {
    Prester f(100);
    SETL(G_DZAXISVELMOVEVELM, speed);
    G(G_BZAXISVELMOVEM) = 1;
    f.m_entry(20) = 1;
    f.scan(3);
    EXPECT_EQ(f.block.NVELSTATE.value, 0) << speed;
    EXPECT_EQ(G(G_ZMOVEVEL).EXECUTE.value, 0) << speed;
    EXPECT_EQ(G(G_BTRACALIBRATIONCHECK), 1) << speed;
    EXPECT_EQ(f.m_entry(20), 1) << speed;
  }
}

// ---- touch detection ----

using Touch = Made<ZBlock<FB_ZAXISTOUCHPANEL, FB_ZAXISTOUCHPANEL_init__, FB_ZAXISTOUCHPANEL_body__>>;

TEST(TouchDetection, DelayByMachineState) {
  struct Case {
    const char* what;
    LREAL plc_state;
    INT motion_type;
    INT piercing;
    LREAL vibration_on, level;
    int delay_ms;
  };
  const Case cases[] = {
      {"no program", 0.0, 0, 0, 0.0, 0.0, 3},
      {"rapid", 1.0, 1, 0, 0.0, 0.0, 7},
      {"piercing", 1.0, 0, 1, 0.0, 0.0, 9},
      {"cutting", 1.0, 0, 0, 0.0, 0.0, 12},
      {"cutting, vibration level 5", 1.0, 0, 0, 1.0, 5.0, 24},
      {"cutting, vibration level 1", 1.0, 0, 0, 1.0, 1.0, 14},
      {"cutting, vibration level NaN", 1.0, 0, 0, 1.0, kNaN, 12},
  };
  for (const Case& c : cases) {
    Touch f;
    G(G_NSENSOR) = 1;
    G(G_BNCALCONTROLTYPE) = 1;
    G(G_DTOUCHDELAYTIMEG00) = 7;
    G(G_DTOUCHDELAYTIMEPIERCING) = 9;
    G(G_DTOUCHDELAYTIMECUTTING) = 12;
    SETL(G_DCURPLCSTATE, c.plc_state);
    G(G_NIMOTIONTYPE) = c.motion_type;
    SETL(G_FIXYCURRENTSPEEDFILTER, 100.0);
    G(G_NPIERCINGSTATUS) = c.piercing;
    SETL(G_DOPENZCSVS, c.vibration_on);
    SETL(G_DVIBRATIONCONTROL, c.level);
    G(G_BITOUCHPANEL) = 1;
    f.scan(c.delay_ms);
    EXPECT_EQ(G(G_BTOUCHPANEL), 0) << c.what;
    f.scan(2);
    EXPECT_EQ(G(G_BTOUCHPANEL), 1) << c.what;
    EXPECT_EQ(G(G_BOPRESTERZCRASHALARM), 1) << c.what;
  }
  EXPECT_EQ(zaxis_touch_cutting_delay(12, 1.0, 1.0), 14);
  EXPECT_EQ(zaxis_touch_cutting_delay(12, 1.0, 5.0), 24);
  // A level far out of range counts as the nearest of 0 .. 10, and the delay saturates: it neither
  // wraps round nor grows into one that mutes the detection.
  EXPECT_EQ(zaxis_touch_cutting_delay(1000, 1.0, 1e9), 3000);
  EXPECT_EQ(zaxis_touch_cutting_delay(1000, 1.0, 1e10), 3000);
  EXPECT_EQ(zaxis_touch_cutting_delay(1000, 1.0, -1e10), 1000);
  EXPECT_EQ(zaxis_touch_cutting_delay(1000, 1.0, -3.0), 1000);
  EXPECT_EQ(zaxis_touch_cutting_delay(2000000000, 1.0, 5.0), 2147483647);
  EXPECT_EQ(zaxis_touch_cutting_delay(-1000, 1.0, 5.0), 0);
}

// Pre-touch fails closed: a height or pre-touch height that is not a number counts as contact.
TEST(TouchDetection, PreTouchCountsAHeightThatIsNoNumberAsContact) {
  const struct {
    LREAL height, pretouch;
    bool contact;
  } cases[] = {{2.0, 1.0, false}, {1.0, 1.0, true}, {kNaN, 1.0, true}, {2.0, kNaN, true}};
  for (const auto& c : cases) {
    Touch f;
    G(G_BPRETOUCHENABLE) = 1;
    SETL(G_FZAXISHEIGHT, c.height);
    SETL(G_DPRETOUCHHEIGHT, c.pretouch);
    f.scan(5);
    EXPECT_EQ(G(G_BTOUCHPANEL), c.contact) << c.height << " " << c.pretouch;
    EXPECT_EQ(G(G_BOPRESTERZCRASHALARM), c.contact) << c.height << " " << c.pretouch;
  }
}

TEST(TouchDetection, FlagsFollowContactAndHoldDuringCalibration) {
  Touch f;
  G(G_NSENSOR) = 2;
  G(G_BIPRESTERZCRASHALARM) = 1;
  f.scan(5);
  ASSERT_EQ(G(G_BTOUCHPANEL), 1);
  G(G_NCALSTATUS) = 1;
  G(G_BIPRESTERZCRASHALARM) = 0;
  f.scan(5);
  EXPECT_EQ(G(G_BTOUCHPANEL), 1) << "kept during a calibration";
  G(G_NCALSTATUS) = 0;
  f.scan();
  EXPECT_EQ(G(G_BTOUCHPANEL), 0);
  EXPECT_EQ(G(G_BOPRESTERZCRASHALARM), 0);
  G(G_NSENSOR) = 1;  // the head's contact counts only with the head
  G(G_BIPRESTERZCRASHALARM) = 1;
  G(G_BNCALCONTROLTYPE) = 1;
  f.scan(10);
  EXPECT_EQ(G(G_BTOUCHPANEL), 0);
}

// ---- self-tuning ----

using SelfTuning = Made<ZBlock<FB_ZAXISSELFTUNING, FB_ZAXISSELFTUNING_init__, FB_ZAXISSELFTUNING_body__>>;

// The test plays the lift block, which runs before the self-tuning in the container: it takes the
// request (clearing it) and publishes its state.
void lift_takes_request(DINT state) {
  G(G_BZLIFTINGEXECUTE) = 0;
  G(G_NTESTLIFTSTATE) = state;
}

TEST(SelfTuning, LiftsFirstThenTunes) {
  SelfTuning f(100);
  G(G_BZLIFTINGDONE) = 1;
  G(G_BZAXISSELFTUNING) = 1;
  f.scan();
  EXPECT_EQ(G(G_BZAXISSELFTUNING), 0);
  EXPECT_EQ(G(G_BZLIFTINGDONE), 0);
  f.scan(3);
  EXPECT_EQ(G(G_BZLIFTINGEXECUTE), 1);
  EXPECT_EQ(f.block.SELFTUNINGSTATE.value, 3);
  G(G_BZLIFTINGDONE) = 1;  // a reply of another lift, before this request was taken
  f.scan(2);
  EXPECT_EQ(f.block.SELFTUNINGSTATE.value, 3) << "only the reply to its own request counts";
  lift_takes_request(14);
  G(G_BZLIFTINGDONE) = 0;
  f.scan(5);
  EXPECT_EQ(f.block.SELFTUNINGSTATE.value, 3);
  G(G_BZLIFTINGDONE) = 1;
  G(G_NTESTLIFTSTATE) = 7;
  f.scan(2);
  EXPECT_EQ(G(FBZSELFTTUNING).EXECUTE.value, 1);
  ONE_SCAN(G_BPLCRESETBUFFER, f);
  EXPECT_EQ(f.block.SELFTUNINGSTATE.value, 0);
  EXPECT_EQ(G(FBZSELFTTUNING).EXECUTE.value, 0);
  EXPECT_EQ(G(G_ZAXISSELFTUNINGDONE), 0);
}

// A lift that is refused or ends without its reply, a pause, a stop or an emergency stop end the wait
// for the lift; the tuning never starts on a later, unrelated lift.
TEST(SelfTuning, TheWaitForTheLiftEnds) {
  enum class End { Refused, StoppedWithoutReply, Pause, Stop, EmergencyStop };
  const struct {
    const char* what;
    End end;
    bool alarm;
  } cases[] = {{"the lift refused (Z unpowered)", End::Refused, true},
               {"the lift ended without its reply", End::StoppedWithoutReply, true},
               {"pause before the lift took the request", End::Pause, false},
               {"program stop", End::Stop, false},
               {"emergency stop", End::EmergencyStop, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SelfTuning f(100);
    G(G_BZAXISSELFTUNING) = 1;
    f.scan(2);
    ASSERT_EQ(f.block.SELFTUNINGSTATE.value, 3);
    ASSERT_EQ(G(G_BZLIFTINGEXECUTE), 1);
    f.scan(100);
    ASSERT_EQ(f.block.SELFTUNINGSTATE.value, 3) << "the lift is busy with another request";
    switch (c.end) {
      case End::Refused:
        lift_takes_request(0);
        f.scan();
        break;
      case End::StoppedWithoutReply:
        lift_takes_request(14);
        f.scan(10);
        ASSERT_EQ(f.block.SELFTUNINGSTATE.value, 3);
        G(G_NTESTLIFTSTATE) = 0;
        f.scan();
        break;
      case End::Pause:
        ONE_SCAN(G_BPLCPAUSEBUFFER, f);
        EXPECT_EQ(G(G_BZLIFTINGEXECUTE), 0) << "the request not taken yet is withdrawn";
        break;
      case End::Stop:
        lift_takes_request(14);
        ONE_SCAN(G_BPLCSTOPBUFFER, f);
        break;
      case End::EmergencyStop:
        lift_takes_request(14);
        ONE_SCAN(G_BCONTROLPANELEMERGENCYSTOP, f);
        break;
    }
    EXPECT_EQ(f.block.SELFTUNINGSTATE.value, 0);
    EXPECT_EQ(G(G_BTRACALIBRATIONCHECK) != 0, c.alarm);
    G(G_BTRACALIBRATIONCHECK) = 0;
    G(G_BZLIFTINGDONE) = 1;  // a later, unrelated lift
    G(G_NTESTLIFTSTATE) = 0;
    f.scan(10);
    EXPECT_EQ(G(FBZSELFTTUNING).EXECUTE.value, 0);
    EXPECT_EQ(G(G_ZAXISSELFTUNINGDONE), 0);
  }
}

// The tuned values as the kernel reports them: numbers of at least 0 are published with the done
// reply; anything else fails the tuning with the calibration alarm, the old values kept.
TEST(SelfTuning, ResultsThatAreNoNumbersOrNegativeFailTheTuning) {
  const struct {
    LREAL cf, fh, acc;
    bool taken;
  } cases[] = {{2.5, 3.0, 0.0, true},  {kNaN, 3.0, 0.0, false}, {2.5, -1.0, 0.0, false},
               {2.5, 3.0, kNaN, false}, {std::numeric_limits<LREAL>::infinity(), 3.0, 0.0, false}};
  for (const auto& c : cases) {
    NcStandIn nc;
    nc.set_state(3, MC_Axis_StandStill);
    SelfTuning f;
    f.axis_state(zaxis_state::kStandStill);
    SETL(G_ZAXISSELFTUNINGCF, 7.0);
    SETL(G_ZAXISSELFTUNINGFH, 8.0);
    SETL(G_ZAXISSELFTUNINGACC, 9.0);
    G(G_BZAXISSELFTUNING) = 1;
    f.scan(2);
    lift_takes_request(7);
    G(G_BZLIFTINGDONE) = 1;
    f.scan(3);
    ASSERT_EQ(f.block.SELFTUNINGSTATE.value, 5);
    Axis_Cmd_t& e = nc.cmd(3, 0);
    ASSERT_EQ(e.Type, AxisCmd_SelfTuning);
    e.CmdData.MoveSelfTuning.CF = c.cf;
    e.CmdData.MoveSelfTuning.FH = c.fh;
    e.CmdData.MoveSelfTuning.Acc = c.acc;
    nc_ring::finish_done(e);
    f.scan(2);
    EXPECT_EQ(f.block.SELFTUNINGSTATE.value, 0) << c.cf << " " << c.fh << " " << c.acc;
    EXPECT_EQ(G(G_ZAXISSELFTUNINGDONE) != 0, c.taken);
    EXPECT_EQ(G(G_BTRACALIBRATIONCHECK) == 0, c.taken);
    EXPECT_EQ(GL(G_ZAXISSELFTUNINGCF), c.taken ? c.cf : 7.0);
    EXPECT_EQ(GL(G_ZAXISSELFTUNINGFH), c.taken ? c.fh : 8.0);
    EXPECT_EQ(GL(G_ZAXISSELFTUNINGACC), c.taken ? c.acc : 9.0);
  }
}

}  // namespace
