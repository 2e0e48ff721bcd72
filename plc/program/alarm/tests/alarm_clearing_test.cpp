// The panel's clearing of the alarm table, one task-2 scan at a time (the clock moves 1 ms a scan).
#include "plc/program/alarm/alarm_clearing.h"

#include <gtest/gtest.h>

#include "plc/program/alarm/tests/alarm_fixture.h"
#include "plc/runtime/plc_module_params.h"

namespace {

// Starts each test with a table full of nonzero entries, so that a clearing, or its absence, can
// be seen.
struct Clearing : AlarmFixture<FB_CLEARNCALARM, FB_CLEARNCALARM_init__, FB_CLEARNCALARM_body__> {
  Clearing() { fill(); }
  void fill() {
    for (INT& s : table().ALARMARRAY) s = 5;
    for (INT& s : table().NCALARMARRAY) s = 10005;
    for (UINT& s : table().DRIVERARRAY) s = 0x7311;
    for (REAL& v : table().ALARMVALUEARRAY) v = 1.5f;
  }
  // Leaves out ALARMVALUEARRAY, because clearing keeps the values.
  bool table_empty() {
    for (INT s : table().ALARMARRAY)
      if (s) return false;
    for (INT s : table().NCALARMARRAY)
      if (s) return false;
    for (UINT s : table().DRIVERARRAY)
      if (s) return false;
    return true;
  }
  // The live global instance: the tests write DONE or ERROR into it to play the reset block's
  // answer.
  MC_RESET2& reset() { return *__GET_GLOBAL_G_ZRESET(); }
  void request() { GSET(G_BCLEARALARMHMI, 1); }
};

TEST_F(Clearing, WithoutZErrorTheTableEmptiesInTheSecondScanAndThePulseLasts50ms) {
  request();
  scan();
  EXPECT_EQ(GGET(G_BCLEARALARMHMI), 0) << "the request is taken";
  EXPECT_EQ(GGET(G_BCLEARALARM), 1);
  EXPECT_FALSE(table_empty());
  scan();
  EXPECT_TRUE(table_empty());
  EXPECT_FLOAT_EQ(table().ALARMVALUEARRAY[46], 1.5f) << "values are kept";
  EXPECT_EQ(reset().EXECUTE.value, 0);
  // With the two scans above this makes 50, the last scan in which the pulse is still TRUE.
  scan(48);
  EXPECT_EQ(GGET(G_BCLEARALARM), 1) << "50 scans of 1 ms";
  scan();
  EXPECT_EQ(GGET(G_BCLEARALARM), 0);
  EXPECT_EQ(block->NCLEARSTATE.value, CLEAR_IDLE);
}

TEST_F(Clearing, ZInErrorIsResetFirst) {
  struct Case {
    const char* name;
    void (*error)(NCTOPLC_AXIS_REF&);
    bool fails;  // the reset ends with ERROR instead of DONE
  };
  // The code -1 shows that a negative error also asks for a reset. The case that ends in ERROR
  // shows that a failed reset does not block the clearing.
  for (const Case& c : {Case{"code", [](NCTOPLC_AXIS_REF& z) { z.ERRORCODE = -1; }, false},
                        Case{"positive hard limit", [](NCTOPLC_AXIS_REF& z) { z.POWERPOSWARN = 1; }, true},
                        Case{"negative hard limit", [](NCTOPLC_AXIS_REF& z) { z.POWERNEGWARN = 1; }, false}}) {
    SCOPED_TRACE(c.name);
    // The case before emptied the table and left its Z error and reset answer behind, so all three
    // are set up anew.
    fill();
    NCTOPLC_AXIS_REF& z = __GET_GLOBAL_AXIS_Z()->NCTOPLC;
    z = NCTOPLC_AXIS_REF{};
    c.error(z);
    reset() = MC_RESET2{};
    request();
    scan();
    EXPECT_EQ(reset().EXECUTE.value, 1);
    // Twice the length of the clear pulse, so the end of the pulse alone does not empty the table.
    scan(100);
    EXPECT_FALSE(table_empty()) << "the table waits for the reset";
    (c.fails ? reset().ERROR : reset().DONE).value = 1;
    // The first scan after the answer only takes EXECUTE back; the table follows one scan later.
    scan();
    EXPECT_EQ(reset().EXECUTE.value, 0);
    EXPECT_FALSE(table_empty());
    scan();
    EXPECT_TRUE(table_empty()) << "cleared in the scan after the reset's answer";
    scan();
  }
}

TEST_F(Clearing, RequestHeldTrueIsTakenOnce) {
  request();
  // Forcing keeps the request TRUE after the block has taken it, so only edge detection can
  // prevent a second clearing.
  GFLAGS(G_BCLEARALARMHMI) = PLC_FLAG_FORCED;  // the request cannot be taken back
  scan(2);
  EXPECT_TRUE(table_empty());
  fill();
  scan(100);
  EXPECT_FALSE(table_empty()) << "no second clearing without a new edge";
}

TEST_F(Clearing, NewRequestRestartsAStuckClearing) {
  __GET_GLOBAL_AXIS_Z()->NCTOPLC.ERRORCODE = 3;
  request();
  scan(3);
  EXPECT_EQ(block->NCLEARSTATE.value, CLEAR_WAIT_RESET);
  __GET_GLOBAL_AXIS_Z()->NCTOPLC.ERRORCODE = 0;  // the reset block never answered, the error went away
  // Puts the reset's input back by hand, as the block left it set while waiting.
  reset().EXECUTE.value = 0;
  request();
  // With the Z error gone, the restarted sequence needs no reset and empties the table in its
  // second scan, as in the first test.
  scan(2);
  EXPECT_TRUE(table_empty());
}

TEST_F(Clearing, ForcedTableStaysButTheSequenceEnds) {
  GFLAGS(G_ALARM) = PLC_FLAG_FORCED;
  request();
  // The second scan would empty the table; the third finds the sequence idle although nothing
  // could be written.
  scan(3);
  EXPECT_FALSE(table_empty());
  EXPECT_EQ(block->NCLEARSTATE.value, CLEAR_IDLE);
}

TEST_F(Clearing, DisabledBlockTakesNoRequest) {
  request();
  // Runs the disabled block for three scans, one more than a clearing without a Z error takes.
  expect_frozen(*block, FB_CLEARNCALARM_body__, clock, 3);
  EXPECT_EQ(GGET(G_BCLEARALARMHMI), 1);
  EXPECT_FALSE(table_empty());
}

TEST_F(Clearing, InitBindsTheZResetAndTheAxisSlot) {
  // Has to be set before fresh, since init copies the parameter into the axis handle's NCADDR.
  NA_Axis_Z = 2;
  const FB_CLEARNCALARM b = fresh(FB_CLEARNCALARM_init__);
  EXPECT_EQ(b.G_ZRESET.get(), __GET_GLOBAL_G_ZRESET());
  EXPECT_EQ(__GET_GLOBAL_AXIS_Z()->NCADDR, 2);
  // Puts back the value for an unassigned axis, so that later tests do not start with axis 2.
  NA_Axis_Z = 100;
}

}  // namespace
