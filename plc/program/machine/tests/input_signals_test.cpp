// The input conditioning blocks at their places in the segment, scanned as tasks 1 and 2 scan them:
// every millisecond the filter block (task 1), then the signal and home blocks (task 2), then the
// PLC clock moves on.
#include "plc/program/machine/input_signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "machine_segment.h"
#include "plc/runtime/configuration0.h"

namespace {

#define G(name) __GET_GLOBAL_##name()

struct InputSignals : ::testing::Test {
  MachineSegment seg;
  FB_IOINPUTFILTER* filter = seg.block(kIoInputFilterAt, FB_IOINPUTFILTER_init__);
  FB_HARDSINGALHANDLE* signals = seg.block(kHardSignalHandleAt, FB_HARDSINGALHANDLE_init__);
  FB_HOMESIGNALCHECK* homes = seg.block(kHomeSignalCheckAt, FB_HOMESIGNALCHECK_init__);

  InputSignals() { set(G(G_NFILTERTIMEHMI), 40.0); }

  // One millisecond of the machine.
  void scan() {
    FB_IOINPUTFILTER_body__(filter);
    FB_HARDSINGALHANDLE_body__(signals);
    FB_HOMESIGNALCHECK_body__(homes);
    seg.clock.tick();
  }
  void scans(int n) {
    for (int i = 0; i < n; ++i) scan();
  }
};

// The panel's filter time, rounded half away from zero, bounded to 50 ms so that it cannot mute a
// limit switch; a value that is not a number is refused (the last time, 12 ms here, stays). The
// emergency-stop row takes it up to 40 ms.
TEST_F(InputSignals, FilterTimeIsThePanelsMillisecondsRoundedAndBounded) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double hmi;
    int time_ms, stop_ms;
  } cases[] = {{40.0, 40, 40},       {12.6, 13, 13},       {12.5, 13, 13},        {12.4, 12, 12},
               {45.0, 45, 40},       {50.0, 50, 40},       {50.6, 50, 40},        {1500.0, 50, 40},
               {60000.0, 50, 40},    {1e9, 50, 40},        {4294967336.0, 50, 40}, {-0.4, 0, 0},
               {-1e9, 0, 0},         {0.0, 0, 0},          {nan, 12, 12},         {std::numeric_limits<double>::infinity(), 50, 40}};
  for (const auto& c : cases) {
    set(G(G_NFILTERTIMEHMI), 12.0);
    FB_IOINPUTFILTER_body__(filter);
    set(G(G_NFILTERTIMEHMI), c.hmi);
    FB_IOINPUTFILTER_body__(filter);
    EXPECT_EQ(get(G(G_NFILTERTIME)), ms(c.time_ms)) << c.hmi;
    EXPECT_EQ(filter->TON_FILTER1.FILTERTIME.value, ms(c.time_ms)) << c.hmi;
    EXPECT_EQ(filter->TON_FILTER27.FILTERTIME.value, ms(c.time_ms)) << c.hmi;
    EXPECT_EQ(filter->TON_FILTER10.FILTERTIME.value, ms(c.stop_ms)) << c.hmi;
  }
  // A filter time forced from outside is bounded before the contacts use it.
  *cell_flags(G(G_NFILTERTIME)) = PLC_FLAG_FORCED;
  set(G(G_NFILTERTIME), IEC_TIME{60, 0});
  FB_IOINPUTFILTER_body__(filter);
  EXPECT_EQ(filter->TON_FILTER1.FILTERTIME.value, ms(50));
  EXPECT_EQ(filter->TON_FILTER10.FILTERTIME.value, ms(40));
  *cell_flags(G(G_NFILTERTIME)) = 0;
}

// The opened emergency-stop chain shows within its own short debounce whatever filter time the
// panel sets: the second scan with filter 0, the 41st with 40 ms and with every longer or hostile
// time (a filter time that is not a number keeps the 40 ms the machine ran with).
TEST_F(InputSignals, TheEmergencyStopShowsWithinFortyMillisecondsWhateverThePanelFilterTime) {
  const struct {
    double hmi;
    int shows_in_scan;
  } cases[] = {{0.0, 2},   {40.0, 41}, {60000.0, 41}, {std::numeric_limits<double>::quiet_NaN(), 41},
               {1e9, 41},  {4294967336.0, 41}};
  for (const auto& c : cases) {
    set(G(G_NFILTERTIMEHMI), 40.0);
    *G(BCONTROLPANELEMERGENCYSTOP) = 0;  // normally closed chain
    *G(G_BICONTROLPANELEMERGENCYSTOP) = 1;
    scans(100);
    ASSERT_FALSE(*G(G_BCONTROLPANELEMERGENCYSTOP)) << c.hmi;
    set(G(G_NFILTERTIMEHMI), c.hmi);
    scan();
    *G(G_BICONTROLPANELEMERGENCYSTOP) = 0;
    int shown = 0;
    for (int i = 1; i <= 10000 && shown == 0; ++i) {
      scan();
      if (*G(G_BCONTROLPANELEMERGENCYSTOP)) shown = i;
    }
    EXPECT_EQ(shown, c.shows_in_scan) << "filter time " << c.hmi;
  }
}

// Each of the twenty rows, each polarity: the contact rests at its inactive level, goes to its
// active level (which shows only after the filter time, 40 ms) and comes back (at once). Rows 1 to 17
// give the raw level, rows 18 to 20 an active-high output.
TEST_F(InputSignals, EveryContactNeedsItsActiveLevelForTheFilterTimeAndDropsItAtOnce) {
  const struct {
    BOOL *raw, *logic, *filtered;
    bool active_high;
  } rows[] = {
      {G(G_BIZAXISPOSLIMIT), G(G_BZAXISPOSLIMITLOGIC), G(G_BIZAXISPOSLIMITFILTER), false},
      {G(G_BIZAXISNEGLIMIT), G(G_BZAXISNEGLIMITLOGIC), G(G_BIZAXISNEGLIMITFILTER), false},
      {G(G_BIZAXISMIDDLEHARDLIMIT), G(G_BZAXISMIDDLELIMITLOGIC), G(G_BZAXISMIDDLEHARDLIMITFILTER), false},
      {G(G_BIZAXISHOMESIGNAL), G(G_BZAXISZEROLOGIC), G(G_BIZAXISHOMESIGNALFILTER), false},
      {G(G_BIFAXISPOSLIMIT), G(G_BFAXISPOSLIMITLOGIC), G(G_BIFAXISPOSLIMITFILTER), false},
      {G(G_BIFAXISNEGLIMIT), G(G_BFAXISNEGLIMITLOGIC), G(G_BIFAXISNEGLIMITFILTER), false},
      {G(G_BIFAXISHOMESIGNAL), G(G_BFAXISZEROLOGIC), G(G_BIFAXISHOMESIGNALFILTER), false},
      {G(G_BICONTROLPANELPAUSE), G(BCONTROLPANELPAUSE), G(G_BICONTROLPANELPAUSEFILTER), false},
      {G(G_BICONTROLPANELSTOP), G(BCONTROLPANELSTOP), G(G_BICONTROLPANELSTOPFILTER), false},
      {G(G_BICONTROLPANELEMERGENCYSTOP), G(BCONTROLPANELEMERGENCYSTOP), G(G_BICONTROLPANELEMERGENCYSTOPFILTER), false},
      {G(G_BIXAXISPOSLIMIT), G(G_BXAXISPOSLIMITLOGIC), G(G_BIXAXISPOSLIMITFILTER), false},
      {G(G_BIXAXISNEGLIMIT), G(G_BXAXISNEGLIMITLOGIC), G(G_BIXAXISNEGLIMITFILTER), false},
      {G(G_BIXAXISHOMESIGNAL), G(G_BXAXISZEROLOGIC), G(G_BIXAXISHOMESIGNALFILTER), false},
      {G(G_BIYAXISPOSLIMIT), G(G_BYAXISPOSLIMITLOGIC), G(G_BIYAXISPOSLIMITFILTER), false},
      {G(G_BIYAXISNEGLIMIT), G(G_BYAXISNEGLIMITLOGIC), G(G_BIYAXISNEGLIMITFILTER), false},
      {G(G_BIYAXISHOMESIGNAL), G(G_BYAXISZEROLOGIC), G(G_BIYAXISHOMESIGNALFILTER), false},
      {G(G_BIPRECIETCCUTQUARNALARM), G(G_BPRECIETCCUTQUARNALARMLOGIC), G(G_BIPRECIETCCUTQUARNALARMFILTER), false},
      {G(G_BIGRATINGALARM1), G(G_BIGRATINGALARM1LOGIC), G(G_BGRATINGALARMFILTER1), true},
      {G(G_BIGRATINGALARM2), G(G_BIGRATINGALARM2LOGIC), G(G_BGRATINGALARMFILTER2), true},
      {G(G_BIPHOTOELECTRICITYFINDEDGE), G(G_BIPHOTOELECTRICITYFINDEDGELOGIC), G(G_BIPHOTOELECTRICITYFINDEDGEFILTER),
       true},
  };
  for (const bool logic : {false, true}) {
    for (size_t r = 0; r < std::size(rows); ++r) {
      const auto& row = rows[r];
      const bool active = logic, inactive = !logic;
      // What the filtered global shows for a settled raw level.
      auto shown = [&](bool level) { return row.active_high ? level == logic : level; };
      *row.logic = logic;
      *row.raw = inactive;
      scans(60);
      ASSERT_EQ(*row.filtered, shown(inactive)) << "row " << r + 1 << " logic " << logic;
      *row.raw = active;
      for (int i = 0; i < 40; ++i) {
        scan();
        ASSERT_EQ(*row.filtered, shown(inactive)) << "row " << r + 1 << " logic " << logic << " scan " << i;
      }
      scan();
      EXPECT_EQ(*row.filtered, shown(active)) << "row " << r + 1 << " logic " << logic << ": 40 ms after the edge";
      *row.raw = inactive;
      scan();
      EXPECT_EQ(*row.filtered, shown(inactive)) << "row " << r + 1 << " logic " << logic << ": the release passes";
      *row.logic = 0;
      *row.raw = 0;
    }
  }
  // TON_FILTER7 is initialised and never run.
  FB_10MSFILTER fresh7;
  std::memset(static_cast<void*>(&fresh7), 0, sizeof fresh7);
  FB_10MSFILTER_init__(&fresh7, 0);
  EXPECT_TRUE(same_bytes(filter->TON_FILTER7, fresh7));
}

// A normally closed Z positive limit: open for 20 ms is a glitch, open for 50 ms is the limit.
TEST_F(InputSignals, NormallyClosedLimitIgnoresAShortDropAndReportsALongOneAfterTheFilterTime) {
  *G(G_BZAXISPOSLIMITLOGIC) = 0;
  *G(G_BIZAXISPOSLIMIT) = 1;
  scans(100);
  ASSERT_TRUE(*G(G_BIZAXISPOSLIMITFILTER));
  ASSERT_FALSE(*G(G_BZAXISPOSLIMIT));

  *G(G_BIZAXISPOSLIMIT) = 0;
  for (int i = 0; i < 20; ++i) {
    scan();
    EXPECT_TRUE(*G(G_BIZAXISPOSLIMITFILTER));
    EXPECT_FALSE(*G(G_BZAXISPOSLIMIT));
  }
  *G(G_BIZAXISPOSLIMIT) = 1;
  scans(100);
  EXPECT_FALSE(*G(G_BZAXISPOSLIMIT));

  *G(G_BIZAXISPOSLIMIT) = 0;
  int reached = -1;
  for (int i = 0; i < 50; ++i) {
    scan();
    if (*G(G_BZAXISPOSLIMIT) && reached < 0) reached = i;
  }
  EXPECT_EQ(reached, 40) << "the limit shows 40 ms after the drop";
  *G(G_BIZAXISPOSLIMIT) = 1;
  scan();
  EXPECT_FALSE(*G(G_BZAXISPOSLIMIT)) << "gone in the first signal scan after the filter saw the return";
}

TEST_F(InputSignals, ANewFilterTimeCountsFromTheNextScanAlsoForARunningTimer) {
  *G(G_BIGRATINGALARM1LOGIC) = 1;
  *G(G_BIGRATINGALARM1) = 1;
  scans(20);
  ASSERT_FALSE(*G(G_BGRATINGALARMFILTER1)) << "20 of 40 ms";
  set(G(G_NFILTERTIMEHMI), 12.6);
  scan();
  EXPECT_TRUE(*G(G_BGRATINGALARMFILTER1)) << "20 ms already exceed 13 ms";

  *G(G_BIGRATINGALARM1) = 0;
  scan();
  *G(G_BIGRATINGALARM1) = 1;
  scans(13);
  EXPECT_FALSE(*G(G_BGRATINGALARMFILTER1));
  scan();
  EXPECT_TRUE(*G(G_BGRATINGALARMFILTER1)) << "13 ms after the edge";
}

// Writes the force rule skips: a filtered global whose flags byte is not 0, a block input whose keep
// bit is set, a signal whose reference keeps.
TEST_F(InputSignals, ForcedGlobalsAndKeptInputsAreNotWritten) {
  *G(G_BZAXISPOSLIMITLOGIC) = 1;
  *G(G_BIZAXISPOSLIMIT) = 1;
  *cell_flags(G(G_BIZAXISPOSLIMITFILTER)) = PLC_FLAG_FORCED;
  filter->TON_FILTER2.FILTERTIME.flags = PLC_FLAG_KEEP;
  filter->TON_FILTER2.FILTERTIME.value = ms(5);
  *G(G_BZAXISNEGLIMITLOGIC) = 1;
  *G(G_BIZAXISNEGLIMIT) = 1;
  signals->ROWS[2].OUT.flags = PLC_FLAG_KEEP;  // G_BZAXISNEGLIMIT
  scans(6);
  EXPECT_TRUE(*G(G_BIZAXISNEGLIMITFILTER)) << "kept at 5 ms";
  EXPECT_EQ(filter->TON_FILTER2.FILTERTIME.value, ms(5));
  EXPECT_FALSE(*G(G_BZAXISNEGLIMIT)) << "reference keeps";
  scans(60);
  EXPECT_FALSE(*G(G_BIZAXISPOSLIMITFILTER)) << "forced global";
  EXPECT_EQ(filter->TON_FILTER1.TON_OUT.value, 1) << "the block itself ran";
}

// The thirty signals: output := (input = polarity switch), for every combination.
struct Signal {
  BOOL *out, *in, *logic;
  char group;  // 'A', 'B' held while a bus slave is not operational, 'S' pressed then, '-' always
};

std::vector<Signal> signal_table() {
  return {
      {G(G_BZAXISPOSLIMIT), G(G_BIZAXISPOSLIMITFILTER), G(G_BZAXISPOSLIMITLOGIC), 'A'},
      {G(G_BZAIXSMIDDLEHARDLIMIT), G(G_BZAXISMIDDLEHARDLIMITFILTER), G(G_BZAXISMIDDLELIMITLOGIC), 'A'},
      {G(G_BZAXISNEGLIMIT), G(G_BIZAXISNEGLIMITFILTER), G(G_BZAXISNEGLIMITLOGIC), 'A'},
      {G(G_BZAXISZERO), G(G_BIZAXISZERO), G(G_BZAXISZEROLOGIC), 'A'},
      {G(G_BFAXISPOSLIMIT), G(G_BIFAXISPOSLIMITFILTER), G(G_BFAXISPOSLIMITLOGIC), 'A'},
      {G(G_BFAXISNEGLIMIT), G(G_BIFAXISNEGLIMITFILTER), G(G_BFAXISNEGLIMITLOGIC), 'A'},
      {G(G_BFAXISZERO), G(G_BIFAXISZERO), G(G_BFAXISZEROLOGIC), 'A'},
      {G(G_BCONTROLPANELPAUSE), G(G_BICONTROLPANELPAUSEFILTER), G(BCONTROLPANELPAUSE), '-'},
      {G(G_BCONTROLPANELSTOP), G(G_BICONTROLPANELSTOPFILTER), G(BCONTROLPANELSTOP), '-'},
      {G(G_BCONTROLPANELEMERGENCYSTOP), G(G_BICONTROLPANELEMERGENCYSTOPFILTER), G(BCONTROLPANELEMERGENCYSTOP), 'S'},
      {G(G_BFLYCUTMASTERPOSENABLE), G(G_BIFLYCUTMASTERPOSLIMIT), G(G_BFLYCUTMASTERPOSLOGIC), 'B'},
      {G(G_BFLYCUTMASTERNEGENABLE), G(G_BIFLYCUTMASTERNEGLIMIT), G(G_BFLYCUTMASTERNEGLOGIC), 'B'},
      {G(G_BFLYCUTMASTERAXISZERO), G(G_BIFLYCUTMASTERAXISZERO), G(G_BFLYCUTMASTERAXISZEROLOGIC), 'B'},
      {G(G_BFLYCUTSLAVEPOSENABLE), G(G_BIFLYCUTSLAVEPOSLIMIT), G(G_BFLYCUTSLAVEPOSLOGIC), 'B'},
      {G(G_BFLYCUTSLAVENEGENABLE), G(G_BIFLYCUTSLAVENEGLIMIT), G(G_BFLYCUTSLAVENEGLOGIC), 'B'},
      {G(G_BFLYCUTSLAVEAXISZERO), G(G_BIFLYCUTSLAVEAXISZERO), G(G_BFLYCUTSLAVEAXISZEROLOGIC), 'B'},
      {G(G_BFLYCUTLOADPOSENABLE), G(G_BIFLYCUTLOADPOSLIMIT), G(G_BFLYCUTLOADPOSLOGIC), 'B'},
      {G(G_BFLYCUTLOADNEGENABLE), G(G_BIFLYCUTLOADNEGLIMIT), G(G_BFLYCUTLOADNEGLOGIC), 'B'},
      {G(G_BFLYCUTLOADAXISZERO), G(G_BIFLYCUTLOADAXISZERO), G(G_BFLYCUTLOADAXISZEROLOGIC), 'B'},
      {G(G_BBAXISPOSENABLE), G(G_BIBAXISPOSLIMIT), G(G_BAXISPOSLOGIC), 'B'},
      {G(G_BBAXISNEGENABLE), G(G_BIBAXISNEGLIMIT), G(G_BBAXISNEGLOGIC), 'B'},
      {G(G_BBAXISZERO), G(G_BIBAXISZERO), G(G_BBAXISZEROLOGIC), 'B'},
      {G(G_BSWITCHAXISPOSLIMIT), G(G_BISWITCHAXISPOSLIMIT), G(G_BSWITCHAXISPOSLIMITLOGIC), 'B'},
      {G(G_BSWITCHAXISNEGLIMIT), G(G_BISWITCHAXISNEGLIMIT), G(G_BSWITCHAXISNEGLIMITLOGIC), 'B'},
      {G(G_BSWITCHAXISZERO), G(G_BISWITCHAXISZERO), G(G_BSWITCHAXISZEROLOGIC), 'B'},
      {G(G_BSWINGAXISPOSLIMIT), G(G_BISWINGAXISPOSLIMIT), G(G_BSWINGAXISPOSLIMITLOGIC), 'B'},
      {G(G_BSWINGAXISNEGLIMIT), G(G_BISWINGAXISNEGLIMIT), G(G_BSWINGAXISNEGLIMITLOGIC), 'B'},
      {G(G_BSWINGAXISZERO), G(G_BISWINGAXISZERO), G(G_BSWINGAXISZEROLOGIC), 'B'},
      {G(G_BYAXISPROTECTSIGNALINPOS), G(G_BIYAXISPROTECTSIGNAL), G(G_BYAXISPROTECTSIGNALLOGIC), '-'},
      {G(G_BPRECIETCCUTQUARNALARM), G(G_BIPRECIETCCUTQUARNALARMFILTER), G(G_BPRECIETCCUTQUARNALARMLOGIC), '-'},
  };
}

TEST_F(InputSignals, EverySignalIsActiveWhileItsInputEqualsItsPolaritySwitch) {
  const auto table = signal_table();
  ASSERT_EQ(table.size(), 30u);
  for (const bool logic : {false, true})
    for (const bool in : {false, true}) {
      for (const Signal& s : table) {
        *s.logic = logic;
        *s.in = in;
        *s.out = 0x5A;
      }
      FB_HARDSINGALHANDLE_body__(signals);
      for (size_t r = 0; r < table.size(); ++r)
        EXPECT_EQ(*table[r].out, in == logic) << "row " << r + 1 << " in " << in << " logic " << logic;
    }
}

TEST_F(InputSignals, WhileABusSlaveIsDownTheBusAxesSignalsHoldAndThePanelStillFollows) {
  const auto table = signal_table();
  for (const bool before : {true, false}) {
    for (const Signal& s : table) *s.logic = 1, *s.in = before;
    FB_HARDSINGALHANDLE_body__(signals);
    *G(G_BSLAVEOPALARM) = 1;
    for (const Signal& s : table) *s.in = !before;
    FB_HARDSINGALHANDLE_body__(signals);
    for (size_t r = 0; r < table.size(); ++r) {
      const char g = table[r].group;
      const bool expected = g == 'S' ? true : g == '-' ? !before : before;
      EXPECT_EQ(*table[r].out, expected) << "row " << r + 1 << " group " << g << " before " << before;
    }
    *G(G_BSLAVEOPALARM) = 0;
    FB_HARDSINGALHANDLE_body__(signals);
    for (size_t r = 0; r < table.size(); ++r) EXPECT_EQ(*table[r].out, !before) << "row " << r + 1;
  }
}

// The emergency-stop contact of a normally closed chain, from the located input to the signal.
TEST_F(InputSignals, OpeningTheEmergencyStopChainRaisesTheEmergencyStopAfterTheFilterTime) {
  *G(BCONTROLPANELEMERGENCYSTOP) = 0;
  *G(G_BICONTROLPANELEMERGENCYSTOP) = 1;
  scans(50);
  ASSERT_FALSE(*G(G_BCONTROLPANELEMERGENCYSTOP));
  *G(G_BICONTROLPANELEMERGENCYSTOP) = 0;
  scans(40);
  EXPECT_FALSE(*G(G_BCONTROLPANELEMERGENCYSTOP));
  scan();
  EXPECT_TRUE(*G(G_BCONTROLPANELEMERGENCYSTOP));
  *G(G_BICONTROLPANELEMERGENCYSTOP) = 1;
  scan();
  EXPECT_FALSE(*G(G_BCONTROLPANELEMERGENCYSTOP)) << "the release passes at once";
}

// While a bus slave is not operational the emergency stop is never taken as released: it counts as
// pressed whatever the chain shows, and follows the chain again once the bus is up.
TEST_F(InputSignals, WhileABusSlaveIsDownTheEmergencyStopCountsAsPressed) {
  *G(BCONTROLPANELEMERGENCYSTOP) = 0;
  *G(G_BICONTROLPANELEMERGENCYSTOP) = 1;  // chain closed: released
  scans(50);
  ASSERT_FALSE(*G(G_BCONTROLPANELEMERGENCYSTOP));
  *G(G_BSLAVEOPALARM) = 1;
  scan();
  EXPECT_TRUE(*G(G_BCONTROLPANELEMERGENCYSTOP)) << "a slave down";
  *G(G_BICONTROLPANELEMERGENCYSTOP) = 0;
  scans(100);
  EXPECT_TRUE(*G(G_BCONTROLPANELEMERGENCYSTOP)) << "the chain opened meanwhile";
  *G(G_BICONTROLPANELEMERGENCYSTOP) = 1;
  scans(5);
  EXPECT_TRUE(*G(G_BCONTROLPANELEMERGENCYSTOP)) << "the chain closed again, the bus still down";
  *G(G_BSLAVEOPALARM) = 0;
  scan();
  EXPECT_FALSE(*G(G_BCONTROLPANELEMERGENCYSTOP)) << "the bus up, the chain closed";
}

// Each homed axis: selector 0 the home switch, 1 the positive limit, anything else the negative one.
TEST_F(InputSignals, EachAxisTakesTheHomeSignalItsSelectorNames) {
  const struct {
    INT* selector;
    BOOL *out, *home, *pos, *neg;
  } axes[] = {
      {G(G_XAXISHOMESIGNAL), G(G_BOXAXISHOMESIGNAL), G(G_BIXAXISHOMESIGNALFILTER), G(G_BIXAXISPOSLIMITFILTER),
       G(G_BIXAXISNEGLIMITFILTER)},
      {G(G_YAXISHOMESIGNAL), G(G_BOYAXISHOMESIGNAL), G(G_BIYAXISHOMESIGNALFILTER), G(G_BIYAXISPOSLIMITFILTER),
       G(G_BIYAXISNEGLIMITFILTER)},
      {G(G_NZAXISHOMESIGNAL), G(G_BOZAXISHOMESIGNAL), G(G_BIZAXISHOMESIGNALFILTER), G(G_BIZAXISPOSLIMITFILTER),
       G(G_BIZAXISNEGLIMITFILTER)},
      {G(G_BFAXISHOMESIGNAL), G(G_BOFAXISHOMESIGNAL), G(G_BIFAXISHOMESIGNALFILTER), G(G_BIFAXISPOSLIMITFILTER),
       G(G_BIFAXISNEGLIMITFILTER)},
      {G(G_NFLYCUTSLAVEHOMINGSIGNAL), G(G_BOFLYCUTSLAVEAXISZERO), G(G_BIFLYCUTSLAVEAXISHOME),
       G(G_BIFLYCUTSLAVEPOSLIMIT), G(G_BIFLYCUTSLAVENEGLIMIT)},
      {G(G_NSWITCHAXISHOMESIGNAL), G(G_BOSWITCHAXISZERO), G(G_BISWITCHAXISZERO), G(G_BISWITCHAXISPOSLIMIT),
       G(G_BISWITCHAXISNEGLIMIT)},
      {G(G_NSWINGAXISHOMESIGNAL), G(G_BOSWINGAXISZERO), G(G_BISWINGAXISZERO), G(G_BISWINGAXISPOSLIMIT),
       G(G_BISWINGAXISNEGLIMIT)},
  };
  const struct {
    INT selector;
    int source;  // 0 home, 1 positive, 2 negative
  } choices[] = {{0, 0}, {1, 1}, {2, 2}, {5, 2}, {-1, 2}, {32767, 2}};
  for (const auto& c : choices)
    for (int lit = 0; lit < 3; ++lit) {  // one source TRUE at a time
      for (const auto& a : axes) {
        set(a.selector, c.selector);
        *a.home = lit == 0;
        *a.pos = lit == 1;
        *a.neg = lit == 2;
      }
      FB_HOMESIGNALCHECK_body__(homes);
      for (size_t i = 0; i < std::size(axes); ++i)
        EXPECT_EQ(*axes[i].out, lit == c.source) << "axis " << i << " selector " << c.selector << " lit " << lit;
    }
}

TEST_F(InputSignals, BlocksWithEnFalseOnlyClearEno) {
  filter->EN.value = 0;
  signals->EN.value = 0;
  homes->EN.value = 0;
  *G(G_BIGRATINGALARM1) = 1;  // would drop the filtered grating alarm
  *G(G_BCONTROLPANELPAUSE) = 1;
  *G(G_BOXAXISHOMESIGNAL) = 1;
  scans(3);
  EXPECT_FALSE(filter->ENO.value);
  EXPECT_FALSE(signals->ENO.value);
  EXPECT_FALSE(homes->ENO.value);
  EXPECT_EQ(get(G(G_NFILTERTIME)), ms(0));
  EXPECT_TRUE(*G(G_BCONTROLPANELPAUSE));
  EXPECT_TRUE(*G(G_BOXAXISHOMESIGNAL));
}

TEST_F(InputSignals, RetainedInitialisationMarksEveryReference) {
  FB_IOINPUTFILTER_init__(filter, 1);
  FB_HARDSINGALHANDLE_init__(signals, 1);
  FB_HOMESIGNALCHECK_init__(homes, 1);
  EXPECT_EQ(filter->G_NFILTERTIME.flags & PLC_FLAG_RETAIN, PLC_FLAG_RETAIN);
  for (const auto& row : filter->ROWS) EXPECT_EQ(row.FILTERED.flags & PLC_FLAG_RETAIN, PLC_FLAG_RETAIN);
  for (const auto& row : signals->ROWS) EXPECT_EQ(row.LOGIC.flags & PLC_FLAG_RETAIN, PLC_FLAG_RETAIN);
  for (const auto& row : homes->ROWS) EXPECT_EQ(row.SELECTOR.flags & PLC_FLAG_RETAIN, PLC_FLAG_RETAIN);
  EXPECT_EQ(filter->TON_FILTER25.TOF_FILTER.Q.flags & PLC_FLAG_RETAIN, PLC_FLAG_RETAIN);
}

}  // namespace
