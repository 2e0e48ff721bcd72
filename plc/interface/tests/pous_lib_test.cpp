/*
 * Calls the function and block bodies of POUS_lib directly, one call standing for one scan, and
 * compares outputs and internal members with values worked out by hand. A block test takes an
 * instance from fresh, writes its inputs, calls the body and reads the result. Where time matters,
 * ScanClock moves the global PLC time on only after the body has run, so the scan that starts a
 * delay sees zero elapsed time and many expected counts depend on that order. The statistics and
 * lag tests run without a clock, and their results depend on the number of calls alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "plc/interface/POUS_lib.h"
#include "plc_scan.h"

namespace {

TEST(PousFunctions, MillisecondsToSecondsAndSignalLogic) {
  BOOL eno = 0;
  EXPECT_EQ(FUN_MSTOS(1, &eno, 1500), 1.5);
  EXPECT_EQ(eno, 1);
  EXPECT_EQ(FUN_MSTOS(1, nullptr, -250), -0.25);
  EXPECT_EQ(FUN_MSTOS(0, &eno, 1500), 0.0);
  EXPECT_EQ(eno, 0);

  // The expected output is 1 exactly when the two inputs are equal, so logic 0 inverts the signal
  // and logic 1 passes it.
  const struct {
    BOOL actual, logic, out;
  } cases[] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}};
  for (const auto& c : cases) {
    // Cleared before each call, so that a 1 left by the previous case cannot satisfy the ENO
    // check.
    eno = 0;
    EXPECT_EQ(FUN_SINGALLOGIC(1, &eno, c.actual, c.logic), c.out) << int(c.actual) << int(c.logic);
    EXPECT_EQ(eno, 1);
  }
  EXPECT_EQ(FUN_SINGALLOGIC(0, &eno, 1, 1), 0);
  EXPECT_EQ(eno, 0);
}

struct PousBlockTest : ::testing::Test {
  // Starting at 3.75 s makes the nanoseconds roll over into the next second after 250 ticks, so
  // the longer runs also cover a delay that spans a change of tv_sec.
  ScanClock clock{IEC_TIME{3, 750000000}};
};

// Lamp 500 ms on, 500 ms off, called once per task-1 scan.
TEST_F(PousBlockTest, FlasherAlternatesOnAndOffTimesAfterOneEntryScan) {
  FBN_LIGHTFLASH f = fresh(FBN_LIGHTFLASH_init__);
  f.BLIGHT.value = 1;
  f.BLIGHTFLASHENABLE.value = 1;
  f.FLIGHTONTIME.value = 500;
  f.FLIGHTOFFTIME.value = 500;

  std::vector<int> runs;  // lengths of the runs of equal BLIGHTOUT, starting with the first scan's
  // Matches neither output level, so the first scan opens a run and runs.back() is not reached on
  // an empty vector.
  int last = -1;
  for (int scan = 0; scan < 2600; ++scan) {
    FBN_LIGHTFLASH_body__(&f);
    if (f.BLIGHTOUT.value == last) {
      ++runs.back();
    } else {
      runs.push_back(1);
      last = f.BLIGHTOUT.value;
    }
    clock.tick();
  }
  // Guards the indexing below. The fifth run ends after 1 + 4 * 501 = 2005 scans, so 2600 scans
  // are enough to see it complete.
  ASSERT_GE(runs.size(), 5u);
  EXPECT_EQ(runs[0], 1) << "the first scan only enters state 5";
  // Counting the scan that starts the time as the first, the clock reads 500 ms later only in the
  // 501st, and the output still has its old level in that scan.
  EXPECT_EQ(runs[1], 501) << "on";
  EXPECT_EQ(runs[2], 501) << "off";
  EXPECT_EQ(runs[3], 501);
  EXPECT_EQ(runs[4], 501);

  f.BLIGHT.value = 0;
  FBN_LIGHTFLASH_body__(&f);
  EXPECT_FALSE(f.BLIGHTOUT.value) << "off in the same scan";
  EXPECT_EQ(f.NLIGHTSTATE.value, 0);
}

TEST_F(PousBlockTest, FlasherLightsSteadilyAndReadsTheFlashSettingOnlyWhenTheRequestStarts) {
  FBN_LIGHTFLASH f = fresh(FBN_LIGHTFLASH_init__);
  f.BLIGHT.value = 1;
  f.FLIGHTONTIME.value = 5;
  f.FLIGHTOFFTIME.value = 5;
  FBN_LIGHTFLASH_body__(&f);
  EXPECT_FALSE(f.BLIGHTOUT.value);
  f.BLIGHTFLASHENABLE.value = 1;  // too late for this request
  // With 5 ms on and off times a flashing light would go dark well within these 99 scans, so a
  // steady output shows that the late setting was ignored.
  for (int scan = 1; scan < 100; ++scan) {
    clock.tick();
    FBN_LIGHTFLASH_body__(&f);
    ASSERT_TRUE(f.BLIGHTOUT.value) << scan;
  }
  // One scan without the request ends it; only then does raising BLIGHT again count as a new
  // start.
  f.BLIGHT.value = 0;
  FBN_LIGHTFLASH_body__(&f);
  f.BLIGHT.value = 1;
  FBN_LIGHTFLASH_body__(&f);
  EXPECT_EQ(f.NLIGHTSTATE.value, 5) << "the next request flashes";
}

// Debounce with 10 ms: a pulse (or gap) of 5 scans never shows; a level held 10 scans passes.
TEST_F(PousBlockTest, FilterDelaysOnlyTheEdgeItsLogicNames) {
  for (const bool rising : {true, false}) {
    FB_10MSFILTER f = fresh(FB_10MSFILTER_init__);
    f.FILTERTIME.value = ms(10);
    f.LIMITLOGIC.value = rising;
    const bool rest = !rising;  // the level the signal rests at
    // Returns the output of this scan, computed before the clock moves on.
    auto scan = [&](bool in) {
      f.TON_IN.value = in;
      FB_10MSFILTER_body__(&f);
      clock.tick();
      return f.TON_OUT.value != 0;
    };
    // Longer than the filter time, so the output has settled at the resting level even where that
    // level is 1 and the instance started from zero memory.
    for (int i = 0; i < 20; ++i) scan(rest);
    EXPECT_EQ(scan(rest), rest);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(scan(!rest), rest) << "a 5-scan excursion, rising " << rising;
    // Runs well past 10 ms after the short excursion, so a delay that was still running from it
    // would show here.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(scan(rest), rest);
    // These scans see 0 to 9 ms since the edge; the following one is the first to see 10 ms.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(scan(!rest), rest) << "scan " << i << " of the held level";
    EXPECT_EQ(scan(!rest), !rest) << "the 10th scan after the edge, rising " << rising;
    EXPECT_EQ(scan(rest), rest) << "the other edge passes at once";
  }
}

// R_TMIE 0.5 s, F_TMIE 1.0 s; TRIGVAR rises at scan k.
TEST_F(PousBlockTest, DelayedEdgesFollowTheSignalAndALaterEdgeReplacesAPendingOne) {
  auto run = [&](FB_TRIGGER_RANDF& b, int scans, bool trig) {
    for (int i = 0; i < scans; ++i) {
      b.TRIGVAR.value = trig;
      FB_TRIGGER_RANDF_body__(&b);
      clock.tick();
    }
  };
  {
    FB_TRIGGER_RANDF b = fresh(FB_TRIGGER_RANDF_init__);
    b.R_TMIE.value = 0.5;
    b.F_TMIE.value = 1.0;
    // Preset to 1 so that the delayed rise has something to clear.
    b.F_OUT.value = 1;
    run(b, 3, false);
    run(b, 500, true);  // scans k .. k+499
    EXPECT_FALSE(b.R_OUT.value);
    EXPECT_TRUE(b.F_OUT.value);
    run(b, 1, true);  // scan k+500
    EXPECT_TRUE(b.R_OUT.value);
    EXPECT_FALSE(b.F_OUT.value);
    EXPECT_EQ(b.STATE.value, 0);
  }
  {
    FB_TRIGGER_RANDF b = fresh(FB_TRIGGER_RANDF_init__);
    b.R_TMIE.value = 0.5;
    b.F_TMIE.value = 1.0;
    run(b, 200, true);   // a rise in the first call counts as an edge: k = 0
    // The pending rise was due at k+500, inside this stretch. The last scan here sees 999 ms since
    // the fall, one short of F_TMIE.
    run(b, 1000, false);  // the fall at k+200 replaces the pending rise; scans up to k+1,199
    EXPECT_FALSE(b.R_OUT.value) << "the rise never showed";
    EXPECT_FALSE(b.F_OUT.value);
    run(b, 1, false);  // k+1,200
    EXPECT_TRUE(b.F_OUT.value);
    EXPECT_FALSE(b.R_OUT.value);
  }
}

TEST(PousStatistics, TenSampleRingWithMeanAndVarianceOverAllTen) {
  FB_10DATESAVE s = fresh(FB_10DATESAVE_init__);
  EXPECT_EQ(s.MAXLENGTH.value, 10);
  // The head is the index of the newest sample, so -1 puts the first one into element 0.
  EXPECT_EQ(s.HEADIDX.value, -1);
  s.SAVETIME.value = 1.0;
  s.INVALUE.value = 5.0;
  FB_10DATESAVE_body__(&s);
  EXPECT_EQ(s.DATA.value.table[0], 5.0);
  EXPECT_EQ(s.DATA.value.table[1], 0.0);
  EXPECT_EQ(s.SUM.value, 5.0);
  EXPECT_EQ(s.AVERAGE.value, 0.5);
  // One 5 and nine zeros have the mean 0.5, so the variance is (4.5 * 4.5 + 9 * 0.5 * 0.5) / 10 =
  // 2.25, divided by ten and not by nine.
  EXPECT_DOUBLE_EQ(s.VARIANCE.value, 2.25);
  for (int i = 1; i < 10; ++i) FB_10DATESAVE_body__(&s);
  EXPECT_EQ(s.AVERAGE.value, 5.0);
  EXPECT_EQ(s.VARIANCE.value, 0.0);
  EXPECT_EQ(s.HEADIDX.value, 9);
  s.INVALUE.value = 15.0;
  FB_10DATESAVE_body__(&s);
  EXPECT_EQ(s.HEADIDX.value, 0);
  EXPECT_EQ(s.DATA.value.table[0], 15.0) << "the eleventh sample overwrites the oldest";
  // Nine fives remain beside the new 15.
  EXPECT_EQ(s.SUM.value, 60.0);

  // One sample every third call; the statistics are recomputed in every call.
  FB_10DATESAVE t = fresh(FB_10DATESAVE_init__);
  t.SAVETIME.value = 3.0;
  t.INVALUE.value = 1.0;
  for (int call = 1; call <= 9; ++call) {
    FB_10DATESAVE_body__(&t);
    // Integer division gives the number of samples stored so far: 0 for calls 1 and 2, 1 for calls
    // 3 to 5, and 3 at call 9.
    EXPECT_EQ(t.SUM.value, call / 3) << "call " << call;
  }
}

// The block record inside guard bytes, to see that nothing is written beside it.
struct GuardedStatistics {
  FB_10DATESAVE s;
  unsigned char after[256];
};

TEST(PousStatistics, ARingLengthOrHeadOutsideTheTenElementsWritesNothingBesideThem) {
  for (const INT maxlength : {0, 11, -3, 32767}) {
    GuardedStatistics g;
    std::memset(g.after, 0x77, sizeof g.after);
    g.s = fresh(FB_10DATESAVE_init__);
    g.s.MAXLENGTH.value = maxlength;
    g.s.SAVETIME.value = 1.0;
    for (int i = 0; i < 25; ++i) {
      g.s.INVALUE.value = i;
      FB_10DATESAVE_body__(&g.s);
      ASSERT_GE(g.s.HEADIDX.value, 0);
      ASSERT_LT(g.s.HEADIDX.value, 10) << "MAXLENGTH " << maxlength << " counts as 10";
    }
    // Sample i lands in element i % 10, so 24 is the last value written to element 4. A ring of 11
    // would have put it in element 2.
    EXPECT_EQ(g.s.DATA.value.table[4], 24.0);
  }
  for (const INT head : {20, 10, -7, 32767}) {
    GuardedStatistics g;
    std::memset(g.after, 0x77, sizeof g.after);
    g.s = fresh(FB_10DATESAVE_init__);
    g.s.HEADIDX.value = head;
    g.s.HEADIDX.flags = PLC_FLAG_KEEP;  // held outside the ring from outside
    g.s.SAVETIME.value = 1.0;
    g.s.INVALUE.value = 9.0;
    const FB_10DATESAVE before = g.s;
    FB_10DATESAVE_body__(&g.s);
    EXPECT_EQ(g.s.HEADIDX.value, head);
    EXPECT_EQ(std::memcmp(&g.s.DATA, &before.DATA, sizeof before.DATA), 0) << "no sample at " << head;
    for (unsigned char b : g.after) ASSERT_EQ(b, 0x77) << "written beside the record, head " << head;
  }
  // A held DATA takes no sample either, and keeps its initial contents too.
  FB_10DATESAVE s;
  // Zeroed by hand instead of through fresh, because the contents and the flag of DATA must be in
  // place before the initialisation runs.
  std::memset(static_cast<void*>(&s), 0, sizeof s);
  s.DATA.value.table[3] = 4.0;
  s.DATA.flags = PLC_FLAG_KEEP;
  FB_10DATESAVE_init__(&s, 0);
  s.SAVETIME.value = 1.0;
  s.INVALUE.value = 8.0;
  for (int i = 0; i < 5; ++i) FB_10DATESAVE_body__(&s);
  // Only the preset element counts; one stored 8 would raise the sum.
  EXPECT_EQ(s.SUM.value, 4.0);
}

TEST(PousLag, FirstOrderLagFollowsAStep) {
  FB_CTRL_PT1 p = fresh(FB_CTRL_PT1_init__);
  p.TCTRLCYCLETIME.value = 1.0;
  p.TT1.value = 2.0;
  p.FIN.value = 0.0;
  FB_CTRL_PT1_body__(&p);
  EXPECT_EQ(p.FOUT.value, 0.0);
  // T + 2 * TT1 is 5, which gives A = B = 1 / 5 and C = (4 - 1) / 5.
  EXPECT_EQ(p.A.value, 0.2);
  EXPECT_EQ(p.B.value, 0.2);
  EXPECT_EQ(p.C.value, 0.6);
  p.FIN.value = 1.0;
  // The output is A * input + B * last input + C * last output: 0.2 + 0 + 0, then 0.2 + 0.2 + 0.6
  // * 0.2 = 0.52, then 0.4 + 0.6 * 0.52 = 0.712.
  for (const double expected : {0.2, 0.52, 0.712}) {
    FB_CTRL_PT1_body__(&p);
    EXPECT_NEAR(p.FOUT.value, expected, 1e-12);
  }
  // The remaining error shrinks by the factor 0.6 per call, so after 200 calls it is far below the
  // tolerance.
  for (int i = 0; i < 200; ++i) FB_CTRL_PT1_body__(&p);
  EXPECT_NEAR(p.FOUT.value, 1.0, 1e-12);

  // The first call passes FIN through, whatever the coefficients.
  FB_CTRL_PT1 q = fresh(FB_CTRL_PT1_init__);
  q.TCTRLCYCLETIME.value = 1.0;
  q.TT1.value = 2.0;
  q.FIN.value = 7.0;
  FB_CTRL_PT1_body__(&q);
  EXPECT_EQ(q.FOUT.value, 7.0);
  EXPECT_TRUE(q.BFIRST.value);
}

// Unconfigured (T and TT1 0, as after initialisation) or T + 2 TT1 = 0: no filter, the input passes
// through, and the filter works from the first call that has one without a NaN in its memory.
TEST(PousLag, WithoutAFilterTheInputPassesAndNoNaNSettlesInTheMemory) {
  const struct {
    double t, tt1;
  } unfilterable[] = {{0.0, 0.0}, {2.0, -1.0}, {std::numeric_limits<double>::quiet_NaN(), 1.0},
                      {std::numeric_limits<double>::infinity(), 1.0}};
  for (const auto& c : unfilterable) {
    FB_CTRL_PT1 p = fresh(FB_CTRL_PT1_init__);
    p.TCTRLCYCLETIME.value = c.t;
    p.TT1.value = c.tt1;
    for (const double in : {1.0, 3.0, -2.0}) {
      p.FIN.value = in;
      FB_CTRL_PT1_body__(&p);
      EXPECT_EQ(p.FOUT.value, in) << "T " << c.t << ", TT1 " << c.tt1;
      EXPECT_FALSE(std::isnan(p.FINLAST.value) || std::isnan(p.FOUTLAST.value));
    }
    p.TCTRLCYCLETIME.value = 1.0;
    p.TT1.value = 2.0;
    p.FIN.value = -2.0;
    FB_CTRL_PT1_body__(&p);
    // Input, last input and last output are all -2 and the coefficients add up to 1, so the output
    // holds.
    EXPECT_DOUBLE_EQ(p.FOUT.value, -2.0) << "settled input and output stay";
    p.FIN.value = 0.0;
    FB_CTRL_PT1_body__(&p);
    EXPECT_DOUBLE_EQ(p.FOUT.value, 0.2 * 0.0 + 0.2 * -2.0 + 0.6 * -2.0);
  }
}

TEST(PousBlocks, EnFalseOnlyClearsEno) {
  // These tests have no fixture, so the clock is local; its destructor sets the global time back
  // to zero.
  ScanClock clock;
  FBN_LIGHTFLASH f = fresh(FBN_LIGHTFLASH_init__);
  // Inputs are set to active values so that a body which ignored EN would have something to act
  // on.
  f.BLIGHT.value = 1;
  FB_10MSFILTER m = fresh(FB_10MSFILTER_init__);
  m.TON_IN.value = 1;
  m.LIMITLOGIC.value = 1;
  FB_TRIGGER_RANDF t = fresh(FB_TRIGGER_RANDF_init__);
  t.TRIGVAR.value = 1;
  FB_10DATESAVE s = fresh(FB_10DATESAVE_init__);
  s.INVALUE.value = 3.0;
  FB_CTRL_PT1 p = fresh(FB_CTRL_PT1_init__);
  p.FIN.value = 1.0;

  expect_frozen(f, FBN_LIGHTFLASH_body__, clock, 1);
  expect_frozen(m, FB_10MSFILTER_body__, clock, 1);
  expect_frozen(t, FB_TRIGGER_RANDF_body__, clock, 1);
  expect_frozen(s, FB_10DATESAVE_body__, clock, 1);
  expect_frozen(p, FB_CTRL_PT1_body__, clock, 1);
}

TEST(PousBlocks, InitialisationWithRetainMarksEveryMemberAndNestedBlock) {
  const FB_TRIGGER_RANDF t = fresh(FB_TRIGGER_RANDF_init__, 1);
  EXPECT_EQ(t.EN.flags, PLC_FLAG_RETAIN);
  EXPECT_EQ(t.STATE.flags, PLC_FLAG_RETAIN);
  EXPECT_EQ(t.R_TON.START_TIME.flags, PLC_FLAG_RETAIN);
  EXPECT_EQ(t.F_TRIGGER.CLK.flags, PLC_FLAG_RETAIN);
  // Zero memory cannot give this 1, so the initialisation must have reached the nested block.
  EXPECT_EQ(t.F_TRIGGER.M.value, 1);
  const FB_10DATESAVE s = fresh(FB_10DATESAVE_init__, 1);
  EXPECT_EQ(s.DATA.flags, PLC_FLAG_RETAIN);
  const FB_10DATESAVE s0 = fresh(FB_10DATESAVE_init__);
  // The flags are ORed together, so the result is 0 only if none of the three has a bit set.
  EXPECT_EQ(s0.DATA.flags | s0.HEADIDX.flags | s0.EN.flags, 0);
}

}  // namespace
