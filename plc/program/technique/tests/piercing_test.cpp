#include <cstring>
#include <limits>
#include <vector>

#include "plc/program/process/laser.h"
#include "plc/program/technique/piercing.h"
#include "technique_fixture.h"

namespace {

using Log = std::vector<std::string>;

struct PiercingTest : TechniqueFixture {
  std::unique_ptr<FB_PIERCINGTECHNOLOGY> pierce = make(FB_PIERCINGTECHNOLOGY_init__);
  std::unique_ptr<FB_COORDPIERCINGTECHNOLOGY> coord = make(FB_COORDPIERCINGTECHNOLOGY_init__);

  PiercingTest() {
    GSET(G_DZPOSSOFTLIMIT, 100.0);
    GSET(G_NOPENGASDELAYTIME, 20);
    cut().FCUTTING_HEIGHT = 1.0;
    for (int n = 1; n <= 6; ++n) {
      level(n).PIERCING_HEIGHT = 1.0 + n;
      level(n).PIERCING_POWER = static_cast<UINT>(100 * n);
      level(n).PIERCING_FREQUENCY = 500;
      level(n).PIERCING_DUTY = 50.0;
      level(n).PIERCING_RETENTION_TIME = 5;
      level(n).PIERCING_GAS = 1;
      level(n).PIERCING_GAS_PRESSURE = 0.8;
      level(n).FSTART_ZOOM_POSITION = -n;
    }
  }

  INT state() { return GGET(G_NHPOWERSTATE); }

  // The sequencer's run of one level: the pair, then BSTART until BDONE.
  int pierce_level(int n, int limit = 5000) {
    pierce->NLEVEL.value = static_cast<INT>(n);
    initialise(pierce.get(), FB_PIERCINGTECHNOLOGY_body__);
    return run_until_done(pierce.get(), FB_PIERCINGTECHNOLOGY_body__, limit);
  }
  int pierce_coord_level(int n) {
    coord->NLEVEL.value = static_cast<INT>(n);
    initialise(coord.get(), FB_COORDPIERCINGTECHNOLOGY_body__);
    return run_until_done(coord.get(), FB_COORDPIERCINGTECHNOLOGY_body__);
  }
  // The levels from G_NLELEV down to 1, as the follow sequencer runs them.
  void pierce_levels(int highest) {
    GSET(G_NLELEV, highest);
    for (int n = highest; n >= 1; --n) {
      ASSERT_LT(pierce_level(n), 5000) << "level " << n << " stuck in " << state();
    }
  }
  // Z and focus requests only.
  Log z_log() {
    Log r;
    for (const std::string& e : z.log) {
      if (e.rfind("focus", 0) != 0) r.push_back(e);
    }
    return r;
  }
  Log focus_log() {
    Log r;
    for (const std::string& e : z.log) {
      if (e.rfind("focus", 0) == 0) r.push_back(e);
    }
    return r;
  }
  int scans_in(INT wanted, int limit = 200) {
    int n = 0;
    for (int i = 0; i < limit; ++i) {
      if (state() != wanted) return n;
      ++n;
      scan(pierce.get(), FB_PIERCINGTECHNOLOGY_body__);
    }
    return n;
  }
};

// The Z road of a layer's levels in follow mode: the first level follows (to 1 mm and lifts when
// following cannot hold its height), later levels move from the level before; a disabled level in
// between is pierced with its own record; after a type-1 level the next one does not move.
TEST_F(PiercingTest, ZRoadOfTheLevels) {
  const struct {
    const char* name;
    int highest;
    DINT type2, type3;
    bool to_one;
    Log road;
  } cases[] = {
      {"only level 1", 1, 0, 0, false, {"follow 2", "out"}},
      {"only level 1, to 1 mm", 1, 0, 0, true, {"follow 1", "out", "rel 1 v0"}},
      {"levels 3 2 1", 3, 0, 0, false, {"follow 4", "out", "rel -1 v0", "rel -1 v0"}},
      {"level 2 of type 1", 2, 1, 0, false, {"follow 3", "out", "rel -1 v200"}},
      {"level 3 of type 1", 3, 0, 1, false, {"follow 4", "out", "rel -1 v200", "rel -1 v0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    z = Responder{};
    level(2).PIERCING_TYPE = c.type2;
    level(3).PIERCING_TYPE = c.type3;
    level(2).PIERCING_TIME = level(3).PIERCING_TIME = 5;
    level(2).BPIERENABLE = 0;  // never tested by the block
    GSET(G_BZFOLLOWTOONE, c.to_one);
    pierce_levels(c.highest);
    EXPECT_EQ(z_log(), c.road);
    EXPECT_EQ(state(), 260);
    EXPECT_FALSE(GGET(G_BZFOLLOWTOONE));
    EXPECT_FALSE(GGET(G_BLASERCUTTINGENABLE));
  }
}

// A level of type 1 after its dwell: level 1 smooth-follows from the larger to the smaller of the
// nozzle height and the cutting height over PIERCING_TIME; then following is switched off.
TEST_F(PiercingTest, TypeOneOnLevelOneFollowsSmoothly) {
  const struct {
    LREAL nozzle, cutting;
    const char* smooth;
  } cases[] = {{3.0, 1.0, "smooth 3>1 40ms"}, {0.5, 1.0, "smooth 1>0.5 40ms"}, {1.0, 1.0, "smooth 1>1 40ms"}};
  for (const auto& c : cases) {
    z = Responder{};
    level(1).PIERCING_TYPE = 1;
    level(1).PIERCING_TIME = 40;
    cut().FCUTTING_HEIGHT = c.cutting;
    GSET(G_FZAXISHEIGHT, c.nozzle);
    pierce_levels(1);
    EXPECT_EQ(z_log(), (Log{"follow 2", "out", c.smooth, "out"}));
  }
}

// Frequency, duty and zoom ramps of type 2, one step per scan; the dwell keeps the end values.
TEST_F(PiercingTest, TypeTwoRampsStepPerScan) {
  ST_MULTIL_PERFORM_CUTTINGH& l = level(1);
  l.PIERCING_TYPE = 2;
  l.PIERCING_TIME = 4;
  l.PIERCING_FREQUENCYSTART = 1000;
  l.PIERCING_FREQUENCYEND = 2000;
  l.PIERCING_DUTYSTART = 10.0;
  l.PIERCING_DUTYEND = 30.0;
  l.FSTART_ZOOM_POSITION = 1.0;
  l.FEND_ZOOM_POSITION = 3.0;
  GSET(G_NFAXISCONTROLTYPE, 3);
  GSET(G_NLELEV, 1);
  pierce->NLEVEL.value = 1;
  initialise(pierce.get(), FB_PIERCINGTECHNOLOGY_body__);
  ASSERT_GT(run_until_state(pierce.get(), FB_PIERCINGTECHNOLOGY_body__, STATE_OF(G_NHPOWERSTATE), 91), 0);
  std::vector<UINT> freq;
  std::vector<LREAL> duty, zoom;
  while (state() == 91) {
    scan(pierce.get(), FB_PIERCINGTECHNOLOGY_body__);
    freq.push_back(GGET(G_NPWMFREQ));
    duty.push_back(GGET(G_NPWMDUTY));
    zoom.push_back(GGET(G_DZOOMPOSITION));
  }
  EXPECT_EQ(freq, (std::vector<UINT>{1250, 1500, 1750, 2000, 2000}));
  EXPECT_EQ(duty, (std::vector<LREAL>{15.0, 20.0, 25.0, 30.0, 30.0}));
  EXPECT_EQ(zoom, (std::vector<LREAL>{1.5, 2.0, 2.5, 3.0, 3.0}));
  EXPECT_EQ(state(), 95);
  EXPECT_TRUE(GGET(G_BLASERCUTTINGENABLE));
  run_until_state(pierce.get(), FB_PIERCINGTECHNOLOGY_body__, STATE_OF(G_NHPOWERSTATE), 210);
  EXPECT_EQ(GGET(G_NPWMFREQ), 2000u);
}

// During the piercing dwell (state 85, types 0 and 1) and the ramp (state 91, type 2) a block that
// switches the laser off keeps it off: the emergency stop (clears the request while the stop is
// held), the listed laser-off alarms (the alarm block, while the alarm stands) and the lost panel
// heartbeat (clears it once). The dwell and the ramp never switch it on again.
enum class LaserOff { kEmergencyStop, kAlarm, kHeartbeat };
struct LaserOffCase {
  INT type, state;
  LaserOff by;
};
struct PiercingLaserOff : PiercingTest, ::testing::WithParamInterface<LaserOffCase> {};
TEST_P(PiercingLaserOff, TheLaserStaysOffForTheRestOfTheLevel) {
  const LaserOffCase& c = GetParam();
  std::unique_ptr<FB_ALARMCLOSELASER> alarms = make(FB_ALARMCLOSELASER_init__);
  ST_MULTIL_PERFORM_CUTTINGH& l = level(1);
  l.PIERCING_TYPE = c.type;
  l.PIERCING_RETENTION_TIME = 60;
  l.PIERCING_TIME = 60;
  GSET(G_NLELEV, 1);
  pierce->NLEVEL.value = 1;
  initialise(pierce.get(), FB_PIERCINGTECHNOLOGY_body__);
  ASSERT_GT(run_until_state(pierce.get(), FB_PIERCINGTECHNOLOGY_body__, STATE_OF(G_NHPOWERSTATE), c.state), 0);
  scan(pierce.get(), FB_PIERCINGTECHNOLOGY_body__);
  scan(pierce.get(), FB_PIERCINGTECHNOLOGY_body__);
  ASSERT_EQ(state(), c.state);
  ASSERT_TRUE(GGET(G_BLASERCUTTINGENABLE));
  // One main scan: the cutting sequence (the piercing), then the laser-off blocks.
  const auto main_scan = [&](int n, bool off_condition) {
    for (int i = 0; i < n; ++i) {
      scan(pierce.get(), FB_PIERCINGTECHNOLOGY_body__);
      if (c.by == LaserOff::kAlarm) FB_ALARMCLOSELASER_body__(alarms.get());
      if (c.by == LaserOff::kEmergencyStop && off_condition) GSET(G_BLASERCUTTINGENABLE, 0);
    }
  };
  switch (c.by) {
    case LaserOff::kEmergencyStop:
      main_scan(3, true);  // the stop held 3 scans, then released
      break;
    case LaserOff::kAlarm:
      __GET_GLOBAL_G_ALARM()->ALARMARRAY[49] = 66;  // a gas pressure stop alarm
      main_scan(3, true);
      __GET_GLOBAL_G_ALARM()->ALARMARRAY[49] = 0;  // cleared by the operator
      break;
    case LaserOff::kHeartbeat:
      GSET(G_BLASERCUTTINGENABLE, 0);  // once
      break;
  }
  EXPECT_FALSE(GGET(G_BLASERCUTTINGENABLE));
  for (int i = 0; i < 200 && state() != 210; ++i) {
    main_scan(1, false);
    ASSERT_FALSE(GGET(G_BLASERCUTTINGENABLE)) << "switched on again in state " << state();
  }
}
INSTANTIATE_TEST_SUITE_P(
    DwellAndRamp, PiercingLaserOff,
    ::testing::Values(LaserOffCase{0, 85, LaserOff::kEmergencyStop}, LaserOffCase{0, 85, LaserOff::kAlarm},
                      LaserOffCase{0, 85, LaserOff::kHeartbeat}, LaserOffCase{1, 85, LaserOff::kHeartbeat},
                      LaserOffCase{2, 91, LaserOff::kEmergencyStop}, LaserOffCase{2, 91, LaserOff::kAlarm},
                      LaserOffCase{2, 91, LaserOff::kHeartbeat}));

// The frequency product is formed in 64 bits: a wide ramp over a long time does not overflow.
TEST_F(PiercingTest, WideFrequencyRampStaysInRange) {
  ST_MULTIL_PERFORM_CUTTINGH& l = level(1);
  l.PIERCING_TYPE = 2;
  l.PIERCING_TIME = 60000;
  l.PIERCING_FREQUENCYSTART = 65535;
  l.PIERCING_FREQUENCYEND = 0;
  GSET(G_NLELEV, 1);
  pierce->NLEVEL.value = 1;
  initialise(pierce.get(), FB_PIERCINGTECHNOLOGY_body__);
  run_until_state(pierce.get(), FB_PIERCINGTECHNOLOGY_body__, STATE_OF(G_NHPOWERSTATE), 91);
  UINT last = 65535;
  for (int i = 0; i < 60000; ++i) {
    scan(pierce.get(), FB_PIERCINGTECHNOLOGY_body__);
    const UINT f = GGET(G_NPWMFREQ);
    ASSERT_LE(f, last) << "scan " << i;
    last = f;
  }
  EXPECT_EQ(last, 0u);
}

// With the servo focus axis the zoom ramp is one move at the ramp's speed; without a ramp time the
// end values come at once and the focus moves at its own speed (no division by zero).
TEST_F(PiercingTest, ServoFocusRampAndZeroTime) {
  const struct {
    DINT time;
    const char* focus;
  } cases[] = {{500, "focus 3 v4"}, {0, "focus 3"}};
  for (const auto& c : cases) {
    z = Responder{};
    ST_MULTIL_PERFORM_CUTTINGH& l = level(1);
    l.PIERCING_TYPE = 2;
    l.PIERCING_TIME = c.time;
    l.PIERCING_FREQUENCYSTART = 1000;
    l.PIERCING_FREQUENCYEND = 2000;
    l.PIERCING_DUTYEND = 40.0;
    l.FSTART_ZOOM_POSITION = 1.0;
    l.FEND_ZOOM_POSITION = 3.0;
    GSET(G_NFAXISCONTROLTYPE, 2);
    GSET(G_BFPROGRESSFOCUSVEL, 99.0);
    pierce_levels(1);
    EXPECT_EQ(focus_log(), (Log{"focus 1", c.focus}));
    EXPECT_EQ(GGET(G_NPWMFREQ), 2000u);
    EXPECT_EQ(GGET(G_NPWMDUTY), 40.0);
  }
  // Type 1 on a later level with no time: the relative move goes at the Z block's own speed.
  z = Responder{};
  level(1).PIERCING_TYPE = 0;
  level(2).PIERCING_TYPE = 1;
  level(2).PIERCING_TIME = 0;
  pierce_levels(2);
  EXPECT_EQ(z_log(), (Log{"follow 3", "out", "rel -1 v0"}));
}

// Gas: settling after switching it on (first gas, change, open delay), the rest of the open delay
// when it was already on, and the change before a level with another gas.
TEST_F(PiercingTest, GasSettlingDelays) {
  GSET(G_NFIRSTGASDELAYTIME, 50);
  GSET(G_NCHANGEGASDELAYTIME, 30);
  const struct {
    const char* name;
    bool gas_on, first, change;
    LREAL already_on;
    INT wait_state;
    int scans;
  } cases[] = {
      {"first gas", false, true, false, 0.0, 61, 51},
      {"gas change", false, false, true, 0.0, 61, 51},  // open 20 + change 30
      {"open delay", false, false, false, 0.0, 61, 21},
      {"already on, 5 ms ago", true, false, false, 0.005, 62, 16},
      {"already on longer than the delay", true, false, false, 1.0, 62, 2},
      {"already on, time not a number", true, false, false, std::numeric_limits<LREAL>::quiet_NaN(), 62, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GSET(G_BGAS_ENABLE, c.gas_on);
    GSET(G_BFIRSTGAS, c.first);
    GSET(G_BCHANGEGASFLAG, c.change);
    GSET(G_DACTG00OPENGASTIME, c.already_on);
    GSET(G_NLELEV, 1);
    pierce->NLEVEL.value = 1;
    initialise(pierce.get(), FB_PIERCINGTECHNOLOGY_body__);
    ASSERT_GT(run_until_state(pierce.get(), FB_PIERCINGTECHNOLOGY_body__, STATE_OF(G_NHPOWERSTATE), c.wait_state), 0);
    EXPECT_EQ(scans_in(c.wait_state), c.scans);
    EXPECT_FALSE(GGET(G_BFIRSTGAS));
    EXPECT_FALSE(GGET(G_BCHANGEGASFLAG));
    EXPECT_TRUE(GGET(G_BGAS_ENABLE));
    EXPECT_EQ(GGET(G_UGAS_TYPE), 1u);
  }

  // Level 2 with gas 1, level 1 with gas 3: off with the change flag in 221, then on again after
  // the open plus change delay.
  level(1).PIERCING_GAS = 3;
  out = OutputTrace{};
  GSET(G_BGAS_ENABLE, 0);
  GSET(G_NLELEV, 2);
  pierce_level(2);
  EXPECT_FALSE(GGET(G_BGAS_ENABLE));
  EXPECT_TRUE(GGET(G_BCHANGEGASFLAG));
  EXPECT_FALSE(GGET(G_BONOZZLECOOLING));
  pierce->NLEVEL.value = 1;
  initialise(pierce.get(), FB_PIERCINGTECHNOLOGY_body__);
  run_until_state(pierce.get(), FB_PIERCINGTECHNOLOGY_body__, STATE_OF(G_NHPOWERSTATE), 72);
  EXPECT_EQ(scans_in(72), 51);
  EXPECT_EQ(out.log, (Log{"gas 1", "laser on", "laser off", "gas off", "gas 3"}));
}

// STOPLIGHT_BLOWGASTIME 0 passes 215 in one scan; otherwise the blow lasts its time.
TEST_F(PiercingTest, BlowAfterLaserOff) {
  for (DINT blow : {0, 12}) {
    level(1).STOPLIGHT_BLOWGASTIME = blow;
    GSET(G_NLELEV, 1);
    pierce->NLEVEL.value = 1;
    initialise(pierce.get(), FB_PIERCINGTECHNOLOGY_body__);
    run_until_state(pierce.get(), FB_PIERCINGTECHNOLOGY_body__, STATE_OF(G_NHPOWERSTATE), 215);
    EXPECT_EQ(scans_in(215), blow == 0 ? 1 : blow + 1);
  }
}

// A move past the Z positive soft limit: the alarm, state 300 with the laser off, no move.
TEST_F(PiercingTest, SoftLimitStopsTheLevel) {
  const struct {
    const char* name;
    int highest, level;
    bool to_one;
    DINT type2;
    LREAL limit;
  } cases[] = {
      {"lift from 1 mm", 1, 1, true, 0, 100.0},
      {"later level", 2, 1, false, 0, 100.0},
      {"height change with the laser on", 2, 2, false, 1, 100.0},
      {"soft limit not a number", 1, 1, true, 0, std::numeric_limits<LREAL>::quiet_NaN()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    z = Responder{};
    z.z = 99.5;
    GSET(G_BPIERCINGHEIGHTALARM, 0);
    GSET(G_DZPOSSOFTLIMIT, c.limit);
    GSET(G_BZFOLLOWTOONE, c.to_one);
    level(1).PIERCING_HEIGHT = 5.0;  // above level 2: a move up
    level(2).PIERCING_HEIGHT = 3.0;
    level(2).PIERCING_TYPE = c.type2;
    GSET(G_NLELEV, c.highest);
    if (c.level == 1 && c.highest == 2) {
      z.z = 0.0;
      pierce_level(2);
      z.z = 99.5;
    }
    EXPECT_EQ(pierce_level(c.level, 300), 300);
    EXPECT_EQ(state(), 300);
    EXPECT_TRUE(GGET(G_BPIERCINGHEIGHTALARM));
    EXPECT_FALSE(GGET(G_BLASERCUTTINGENABLE));
    EXPECT_FALSE(GGET(G_BZRELEXECUTE));
  }
}

// A kind of piercing the block does not know holds the level in 100 without the laser.
TEST_F(PiercingTest, UnknownTypeHoldsWithLaserOff) {
  level(1).PIERCING_TYPE = 7;
  GSET(G_NLELEV, 1);
  EXPECT_EQ(pierce_level(1, 500), 500);
  EXPECT_EQ(state(), 100);
  EXPECT_FALSE(GGET(G_BLASERCUTTINGENABLE));
  EXPECT_EQ(out.log, (Log{"gas 1"}));
}

// A level number outside 1..6 starts nothing: the block stays in 0 and the segment is untouched.
TEST_F(PiercingTest, LevelOutsideTheSixStartsNothing) {
  for (INT n : {0, 7, -1, 32767}) {
    pierce->NLEVEL.value = n;
    pierce->BINITIALIZE.value = 1;
    FB_PIERCINGTECHNOLOGY_body__(pierce.get());
    pierce->BINITIALIZE.value = 0;
    pierce->BSTART.value = 1;
    std::vector<uint8_t> before(seg.bytes(), seg.bytes() + PLC_SEGMENT_BYTES);
    for (int i = 0; i < 50; ++i) {
      FB_PIERCINGTECHNOLOGY_body__(pierce.get());
      FB_COORDPIERCINGTECHNOLOGY_body__(coord.get());
      clock.tick();
    }
    EXPECT_EQ(std::memcmp(before.data(), seg.bytes(), PLC_SEGMENT_BYTES), 0) << n;
    EXPECT_EQ(state(), 0);
  }
}

// A forced step is never written, but it is read: an outside writer moves the level.
TEST_F(PiercingTest, ForcedStateIsReadNotWritten) {
  GSET(G_NLELEV, 1);
  pierce->NLEVEL.value = 1;
  initialise(pierce.get(), FB_PIERCINGTECHNOLOGY_body__);
  scan(pierce.get(), FB_PIERCINGTECHNOLOGY_body__);
  EXPECT_EQ(state(), 5);
  CONFIGURATION0__G_NHPOWERSTATE.flags = PLC_FLAG_FORCED;
  GSET(G_NHPOWERSTATE, 210);
  for (int i = 0; i < 5; ++i) scan(pierce.get(), FB_PIERCINGTECHNOLOGY_body__);
  EXPECT_EQ(state(), 210);
  GSET(G_BLASERCUTTINGENABLE, 1);
  scan(pierce.get(), FB_PIERCINGTECHNOLOGY_body__);
  EXPECT_FALSE(GGET(G_BLASERCUTTINGENABLE)) << "state 210 acted on";
  pierce->BINITIALIZE.value = 1;
  scan(pierce.get(), FB_PIERCINGTECHNOLOGY_body__);
  EXPECT_EQ(state(), 210);
  CONFIGURATION0__G_NHPOWERSTATE.flags = 0;
}

// Coordinate mode: every level moves absolutely above the plate surface; a type-1 height change is
// a relative move without the soft-limit test.
TEST_F(PiercingTest, CoordinateLevels) {
  GSET(G_FZAXISPOSFBDOWN, -20.0);
  GSET(G_DZPOSSOFTLIMIT, -1000.0);
  level(1).PIERCING_TYPE = 1;
  level(1).PIERCING_TIME = 100;
  level(2).PIERCING_TYPE = 1;
  level(2).PIERCING_TIME = 100;
  ASSERT_LT(pierce_coord_level(2), 5000);
  ASSERT_LT(pierce_coord_level(1), 5000);
  EXPECT_EQ(z_log(), (Log{"abs -17", "rel -1 v10", "abs -18", "rel -1 v10"}));
  EXPECT_EQ(GGET(G_NHPOWERSTATE), 260);
  EXPECT_FALSE(GGET(G_BPIERCINGHEIGHTALARM));
  EXPECT_FALSE(GGET(G_BZABSEXECUTE));
  EXPECT_FALSE(GGET(G_BZRELEXECUTE));
}

}  // namespace
