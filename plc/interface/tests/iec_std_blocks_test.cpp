#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "plc/interface/iec_std_blocks.h"
#include "plc/interface/iec_time.h"
#include "plc_scan.h"

namespace {

// One call of a timer as a program writes it: inputs, body, outputs read afterwards.
template <class Timer>
void call(Timer& t, void (*body)(Timer*), bool in, IEC_TIME pt) {
  t.IN.value = in;
  t.PT.value = pt;
  body(&t);
}

struct TimerTest : ::testing::Test {
  ScanClock clock{IEC_TIME{41, 995000000}};  // a second boundary a few scans ahead
};

TEST_F(TimerTest, TonRisesInTheScanWherePresetTimeHasPassedAndFallsWithIn) {
  TON t = fresh(TON_init__);
  call(t, TON_body__, true, ms(10));  // scan 0: the start
  EXPECT_FALSE(t.Q.value);
  EXPECT_EQ(t.ET.value, (IEC_TIME{0, 0})) << "ET is not touched in the starting call";
  EXPECT_EQ(t.STATE.value, 1);
  for (int k = 1; k <= 9; ++k) {
    clock.tick();
    call(t, TON_body__, true, ms(10));
    ASSERT_FALSE(t.Q.value) << "scan " << k;
    EXPECT_EQ(t.ET.value, ms(k)) << "scan " << k;
  }
  clock.tick();
  call(t, TON_body__, true, ms(10));
  EXPECT_TRUE(t.Q.value) << "the 10th scan after the start";
  EXPECT_EQ(t.ET.value, ms(10));
  EXPECT_EQ(t.STATE.value, 2);
  clock.ticks(50);
  call(t, TON_body__, true, ms(10));
  EXPECT_TRUE(t.Q.value);
  EXPECT_EQ(t.ET.value, ms(10)) << "ET keeps PT once elapsed";

  clock.tick();
  call(t, TON_body__, false, ms(10));
  EXPECT_FALSE(t.Q.value);
  EXPECT_EQ(t.ET.value, (IEC_TIME{0, 0}));
  EXPECT_EQ(t.STATE.value, 0);
}

// A zero (or negative) preset elapses one executed call after the start, even when the clock stands
// still between the calls (a program of task 2 or 3).
TEST_F(TimerTest, TonWithZeroOrNegativePresetElapsesOneCallLate) {
  for (const IEC_TIME pt : {IEC_TIME{0, 0}, IEC_TIME{0, -5000000}}) {
    TON t = fresh(TON_init__);
    call(t, TON_body__, true, pt);
    EXPECT_FALSE(t.Q.value);
    call(t, TON_body__, true, pt);
    EXPECT_TRUE(t.Q.value) << pt;
    EXPECT_EQ(t.ET.value, pt);
  }
}

// A preset near the top of the time range (a huge period in seconds saturates there) runs for as
// long as it says: the end of the period never wraps into the past, for any of the three timers.
TEST_F(TimerTest, PresetNearTheTopOfTheRangeSaturatesInsteadOfWrapping) {
  const IEC_TIME presets[] = {__real_to_time(1e9), __real_to_time(1e12), __real_to_time(1e19),
                              __real_to_time(1e30), IEC_TIME{INT32_MAX, 999999999}, IEC_TIME{INT32_MAX, 0}};
  for (const IEC_TIME pt : presets) {
    SCOPED_TRACE(::testing::Message() << pt.tv_sec << " s " << pt.tv_nsec << " ns");
    TON on = fresh(TON_init__);
    TP pulse = fresh(TP_init__);
    TOF off = fresh(TOF_init__);
    call(off, TOF_body__, true, pt);
    clock.tick();
    call(on, TON_body__, true, pt);
    call(pulse, TP_body__, true, pt);
    call(off, TOF_body__, false, pt);
    for (int k = 0; k < 1000; ++k) {
      clock.tick();
      call(on, TON_body__, true, pt);
      call(pulse, TP_body__, true, pt);
      call(off, TOF_body__, false, pt);
      ASSERT_FALSE(on.Q.value) << "TON, scan " << k;
      ASSERT_TRUE(pulse.Q.value) << "TP, scan " << k;
      ASSERT_TRUE(off.Q.value) << "TOF, scan " << k;
    }
    EXPECT_EQ(on.ET.value, (IEC_TIME{1, 0}));
  }
}

// With the clock itself close to the top of its range the end of a short period is still exact.
TEST(TimerNearTheClocksEnd, ShortPresetElapsesOnTime) {
  ScanClock clock{IEC_TIME{INT32_MAX - 10, 0}};
  TON t = fresh(TON_init__);
  call(t, TON_body__, true, IEC_TIME{5, 0});
  clock.ticks(4999);
  call(t, TON_body__, true, IEC_TIME{5, 0});
  EXPECT_FALSE(t.Q.value);
  clock.tick();
  call(t, TON_body__, true, IEC_TIME{5, 0});
  EXPECT_TRUE(t.Q.value);
}

// Across the wrap of the clock's seconds (INT32_MAX to INT32_MIN) every timer runs on, shows its
// running time and ends on time.
TEST(TimerAcrossTheClocksWrap, EndsOnTimeAndShowsItsRunningTime) {
  ScanClock clock{IEC_TIME{INT32_MAX, 995000000}};
  TON on = fresh(TON_init__);
  TP pulse = fresh(TP_init__);
  TOF off = fresh(TOF_init__);
  call(off, TOF_body__, true, ms(10));
  call(on, TON_body__, true, ms(10));
  call(pulse, TP_body__, true, ms(10));
  call(off, TOF_body__, false, ms(10));
  for (int k = 1; k <= 9; ++k) {
    clock.tick();
    call(on, TON_body__, true, ms(10));
    call(pulse, TP_body__, true, ms(10));
    call(off, TOF_body__, false, ms(10));
    ASSERT_FALSE(on.Q.value) << "TON, scan " << k;
    ASSERT_TRUE(pulse.Q.value) << "TP, scan " << k;
    ASSERT_TRUE(off.Q.value) << "TOF, scan " << k;
    EXPECT_EQ(on.ET.value, ms(k));
    EXPECT_EQ(pulse.ET.value, ms(k));
    EXPECT_EQ(off.ET.value, ms(k));
  }
  EXPECT_EQ(__CURRENT_TIME1.tv_sec, INT32_MIN) << "the clock has wrapped";
  clock.tick();
  call(on, TON_body__, true, ms(10));
  call(pulse, TP_body__, true, ms(10));
  call(off, TOF_body__, false, ms(10));
  EXPECT_TRUE(on.Q.value);
  EXPECT_FALSE(pulse.Q.value);
  EXPECT_FALSE(off.Q.value);
  EXPECT_EQ(on.ET.value, ms(10));
  EXPECT_EQ(pulse.ET.value, ms(10));
  EXPECT_EQ(off.ET.value, ms(10));
}

TEST_F(TimerTest, TonRereadsPresetWhileTimingButNotOnceElapsed) {
  TON t = fresh(TON_init__);
  call(t, TON_body__, true, ms(10));
  clock.ticks(8);
  call(t, TON_body__, true, ms(20));  // lengthened at 8 ms
  EXPECT_FALSE(t.Q.value);
  clock.ticks(4);
  call(t, TON_body__, true, ms(20));
  EXPECT_FALSE(t.Q.value) << "12 ms of 20";
  EXPECT_EQ(t.ET.value, ms(12));
  clock.tick();
  call(t, TON_body__, true, ms(5));  // shortened below the 13 ms already run
  EXPECT_TRUE(t.Q.value);
  EXPECT_EQ(t.ET.value, ms(5));
  clock.tick();
  call(t, TON_body__, true, ms(30));
  EXPECT_TRUE(t.Q.value);
  EXPECT_EQ(t.ET.value, ms(5)) << "a later preset shows only after a restart";
}

// IN TRUE in the first executed call starts a TON and a TP at once; a TOF whose IN is FALSE then
// stays idle: no off-delay at start-up.
TEST_F(TimerTest, FirstCallAfterInitialisation) {
  TON on = fresh(TON_init__);
  call(on, TON_body__, true, ms(3));
  EXPECT_EQ(on.STATE.value, 1);
  TP pulse = fresh(TP_init__);
  call(pulse, TP_body__, true, ms(3));
  EXPECT_TRUE(pulse.Q.value);
  TOF off = fresh(TOF_init__);
  call(off, TOF_body__, false, ms(3));
  EXPECT_FALSE(off.Q.value);
  EXPECT_EQ(off.STATE.value, 0);
}

TEST_F(TimerTest, TofHoldsQForPresetAfterInFallsAndIsCancelledByIn) {
  TOF t = fresh(TOF_init__);
  call(t, TOF_body__, true, ms(5));
  EXPECT_TRUE(t.Q.value);
  clock.tick();
  call(t, TOF_body__, false, ms(5));  // falls at scan s
  EXPECT_TRUE(t.Q.value);
  EXPECT_EQ(t.STATE.value, 1);
  for (int k = 1; k <= 4; ++k) {
    clock.tick();
    call(t, TOF_body__, false, ms(5));
    ASSERT_TRUE(t.Q.value) << k;
    EXPECT_EQ(t.ET.value, ms(k));
  }
  clock.tick();
  call(t, TOF_body__, false, ms(5));
  EXPECT_FALSE(t.Q.value) << "s + 5";
  EXPECT_EQ(t.ET.value, ms(5));
  EXPECT_EQ(t.STATE.value, 2);

  // A new fall, then IN back while timing: Q stays TRUE, the timing is over.
  call(t, TOF_body__, true, ms(5));
  clock.tick();
  call(t, TOF_body__, false, ms(5));
  clock.ticks(2);
  call(t, TOF_body__, true, ms(5));
  EXPECT_TRUE(t.Q.value);
  EXPECT_EQ(t.STATE.value, 0);
  EXPECT_EQ(t.ET.value, (IEC_TIME{0, 0}));
}

TEST_F(TimerTest, TofWithZeroPresetDropsQInTheCallAfterTheFall) {
  TOF t = fresh(TOF_init__);
  call(t, TOF_body__, true, ms(0));
  clock.tick();
  call(t, TOF_body__, false, ms(0));
  EXPECT_TRUE(t.Q.value);
  clock.tick();
  call(t, TOF_body__, false, ms(0));
  EXPECT_FALSE(t.Q.value);
}

TEST_F(TimerTest, TpRunsItsPulseToTheEndWhateverInDoes) {
  TP t = fresh(TP_init__);
  call(t, TP_body__, true, ms(20));  // scan 0
  for (int k = 1; k < 20; ++k) {
    clock.tick();
    call(t, TP_body__, k % 3 == 0, ms(20));  // IN falls and rises again: ignored
    ASSERT_TRUE(t.Q.value) << "scan " << k;
    EXPECT_EQ(t.ET.value, ms(k));
  }
  clock.tick();
  call(t, TP_body__, false, ms(20));  // the pulse ends with IN FALSE: 1 -> 2 -> 0 in this call
  EXPECT_FALSE(t.Q.value);
  EXPECT_EQ(t.STATE.value, 0);
  EXPECT_EQ(t.ET.value, (IEC_TIME{0, 0}));

  // Ending with IN TRUE: state 2 holds, Q FALSE and ET = PT, until IN falls.
  clock.tick();
  call(t, TP_body__, true, ms(3));
  clock.ticks(3);
  call(t, TP_body__, true, ms(3));
  EXPECT_FALSE(t.Q.value);
  EXPECT_EQ(t.STATE.value, 2);
  clock.ticks(10);
  call(t, TP_body__, true, ms(3));
  EXPECT_EQ(t.STATE.value, 2);
  EXPECT_EQ(t.ET.value, ms(3));
  call(t, TP_body__, false, ms(3));
  EXPECT_EQ(t.STATE.value, 0);
  EXPECT_EQ(t.ET.value, (IEC_TIME{0, 0}));
  call(t, TP_body__, true, ms(3));
  EXPECT_TRUE(t.Q.value) << "a new rising IN starts a new pulse";
}

TEST(EdgeDetectors, ReportOneCallPerEdgeStartingFromTheirInitialMemory) {
  const struct {
    const char* name;
    bool rising;
    std::vector<int> clk, q;
  } cases[] = {
      {"R_TRIG, CLK TRUE on the first call", true, {1, 1, 0, 1, 1}, {1, 0, 0, 1, 0}},
      {"R_TRIG, CLK FALSE first", true, {0, 0, 1, 0}, {0, 0, 1, 0}},
      {"F_TRIG, CLK FALSE on the first call", false, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}},
      {"F_TRIG, CLK TRUE first", false, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    R_TRIG r = fresh(R_TRIG_init__);
    F_TRIG f = fresh(F_TRIG_init__);
    for (size_t i = 0; i < c.clk.size(); ++i) {
      IEC_EDGE& e = c.rising ? static_cast<IEC_EDGE&>(r) : static_cast<IEC_EDGE&>(f);
      e.CLK.value = c.clk[i];
      c.rising ? R_TRIG_body__(&r) : F_TRIG_body__(&f);
      EXPECT_EQ(e.Q.value, c.q[i]) << c.name << ", call " << i;
      EXPECT_EQ(e.ENO.value, 1);
    }
  }
}

// EN FALSE freezes a block: ENO goes FALSE and every other byte of the instance stays as it was,
// so the memories see nothing of what happened meanwhile.
TEST_F(TimerTest, EnFalseFreezesEveryBlock) {
  TON on = fresh(TON_init__);
  call(on, TON_body__, true, ms(5));
  TOF off = fresh(TOF_init__);
  call(off, TOF_body__, true, ms(5));
  TP pulse = fresh(TP_init__);
  call(pulse, TP_body__, true, ms(5));
  R_TRIG r = fresh(R_TRIG_init__);
  F_TRIG f = fresh(F_TRIG_init__);
  f.CLK.value = 1;
  F_TRIG_body__(&f);

  on.IN.value = 0;
  expect_frozen(on, TON_body__, clock, 100);
  off.IN.value = 0;
  expect_frozen(off, TOF_body__, clock, 100);
  pulse.IN.value = 0;
  expect_frozen(pulse, TP_body__, clock, 100);
  r.CLK.value = 1;
  expect_frozen(r, R_TRIG_body__, clock, 100);
  f.CLK.value = 0;
  expect_frozen(f, F_TRIG_body__, clock, 100);

  // Enabled again: the timer has run on the clock meanwhile, and the edges are seen now.
  call(on, TON_body__, true, ms(5));
  EXPECT_TRUE(on.Q.value);
  r.CLK.value = 1;
  R_TRIG_body__(&r);
  EXPECT_TRUE(r.Q.value);
  f.CLK.value = 0;
  F_TRIG_body__(&f);
  EXPECT_TRUE(f.Q.value);
}

// A member whose keep bit is set keeps its value, and the block's later steps read the kept value.
TEST_F(TimerTest, MembersWithTheKeepBitKeepTheirValue) {
  {  // Q held FALSE: the timer elapses all the same.
    TON t = fresh(TON_init__);
    t.Q.flags = PLC_FLAG_KEEP;
    call(t, TON_body__, true, ms(2));
    clock.ticks(2);
    call(t, TON_body__, true, ms(2));
    EXPECT_FALSE(t.Q.value);
    EXPECT_EQ(t.STATE.value, 2);
    EXPECT_EQ(t.ET.value, ms(2));
  }
  {  // The clock sample held at 0: the timer measures against the kept sample and never elapses.
    TON t = fresh(TON_init__);
    t.CURRENT_TIME1.flags = PLC_FLAG_KEEP | PLC_FLAG_FORCED;
    call(t, TON_body__, true, ms(2));
    EXPECT_EQ(t.START_TIME.value, (IEC_TIME{0, 0}));
    clock.ticks(10);
    call(t, TON_body__, true, ms(2));
    EXPECT_FALSE(t.Q.value);
    EXPECT_EQ(t.CURRENT_TIME1.value, (IEC_TIME{0, 0}));
  }
  {  // The edge memory held FALSE: every call with CLK TRUE is an edge. Other bits do not hold.
    R_TRIG r = fresh(R_TRIG_init__);
    r.M.flags = PLC_FLAG_KEEP;
    r.Q.flags = PLC_FLAG_FORCED | PLC_FLAG_RETAIN;
    r.CLK.value = 1;
    for (int i = 0; i < 3; ++i) {
      R_TRIG_body__(&r);
      EXPECT_TRUE(r.Q.value) << i;
    }
  }
}

TEST(BlockInit, SetsStartValuesAndMarksRetainOnlyWhereItMust) {
  TON t;
  std::memset(static_cast<void*>(&t), 0x5A, sizeof t);  // whatever the memory held
  for (auto* flags : {&t.EN.flags, &t.ENO.flags, &t.IN.flags, &t.PT.flags, &t.Q.flags, &t.ET.flags, &t.STATE.flags,
                      &t.PREV_IN.flags, &t.CURRENT_TIME1.flags, &t.START_TIME.flags})
    *flags = 0x02;
  TON retained = t, retain_free = t;
  TON_init__(&t, 0);
  TON_init__(&retained, 1);
  TON_init__(&retain_free);
  for (const TON* x : {&t, &retained, &retain_free}) {
    EXPECT_EQ(x->EN.value, 1);
    EXPECT_EQ(x->ENO.value, 1);
    EXPECT_EQ(x->IN.value, 0);
    EXPECT_EQ(x->Q.value, 0);
    EXPECT_EQ(x->STATE.value, 0);
    EXPECT_EQ(x->PREV_IN.value, 0);
    for (const IEC_TIME& v : {x->PT.value, x->ET.value, x->CURRENT_TIME1.value, x->START_TIME.value})
      EXPECT_EQ(v, (IEC_TIME{0, 0}));
  }
  EXPECT_EQ(t.Q.flags, 0x02) << "retain FALSE writes no flags byte";
  EXPECT_EQ(retain_free.START_TIME.flags, 0x02);
  EXPECT_EQ(retained.EN.flags, 0x06);
  EXPECT_EQ(retained.START_TIME.flags, 0x06);

  // The edge memory carries the retain mark in every form; nothing else does without retain.
  R_TRIG r = fresh(R_TRIG_init__), r_free;
  std::memset(static_cast<void*>(&r_free), 0, sizeof r_free);
  R_TRIG_init__(&r_free);
  F_TRIG f = fresh(F_TRIG_init__), f_retained = fresh(F_TRIG_init__, 1);
  for (const IEC_EDGE* e : {static_cast<const IEC_EDGE*>(&r), static_cast<const IEC_EDGE*>(&r_free),
                            static_cast<const IEC_EDGE*>(&f)}) {
    EXPECT_EQ(e->M.flags, PLC_FLAG_RETAIN);
    EXPECT_EQ(e->EN.flags | e->ENO.flags | e->CLK.flags | e->Q.flags, 0);
  }
  EXPECT_EQ(r.M.value, 0);
  EXPECT_EQ(f.M.value, 1) << "F_TRIG's memory starts TRUE";
  EXPECT_EQ(f_retained.CLK.flags, PLC_FLAG_RETAIN);
}

}  // namespace
