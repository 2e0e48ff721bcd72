// The NC axis alarms scan by scan: the priority of the motion blocks in a group, the axis's own
// error code, the group guards and the calibration error kept out in debug mode.
#include "plc/program/alarm/nc_alarms.h"

#include <gtest/gtest.h>

#include "plc/program/alarm/tests/alarm_fixture.h"

namespace {

using NcAlarms = AlarmFixture<FB_NCALARMHANDLE, FB_NCALARMHANDLE_init__, FB_NCALARMHANDLE_body__>;

// Works for any motion block type that has an ERRORID, and sets nothing else on it. The id stays
// until the next call for the same block; id 0 withdraws the error.
template <class B>
void fail(B* motion_block, USINT id) {
  motion_block->ERRORID.value = id;
}

// One block per group is reported in a scan. An abort, id 51, is passed over and does not use up
// that turn, so the relative move behind it still gets its 10020.
TEST_F(NcAlarms, FirstReportingBlockOfTheGroupWins) {
  mark_all();
  fail(__GET_GLOBAL_G_ZMOVEABS(), 51);  // a command abort is no error
  fail(__GET_GLOBAL_G_ZMOVEREL(), 20);
  scan();
  EXPECT_EQ(nc_slot(0), kUntouched);
  EXPECT_EQ(nc_slot(1), 10020);

  // The relative move's error 20 still stands from the first part, so its untouched slot is due to
  // priority alone. Once the absolute move's id is 0, the next scan reports it.
  mark_all();
  fail(__GET_GLOBAL_G_ZMOVEABS(), 7);
  scan();
  EXPECT_EQ(nc_slot(0), 10007);
  EXPECT_EQ(nc_slot(1), kUntouched) << "a lower-priority block waits for a scan without the higher one";

  fail(__GET_GLOBAL_G_ZMOVEABS(), 0);
  scan();
  EXPECT_EQ(nc_slot(0), 10007) << "an NC alarm stays until the table is cleared";
  EXPECT_EQ(nc_slot(1), 10020);
}

TEST_F(NcAlarms, AxisErrorCodeFromTwoOnAndNot51) {
  struct Case {
    int32_t code;
    INT expected;
  };
  // At the 16-bit edge the number saturates: a code whose alarm number lies beyond 32767 still shows
  // as present (never 0, which would erase the slot, nor another alarm's number).
  for (const Case& c : {Case{1, kUntouched}, Case{2, 10002}, Case{-3, kUntouched}, Case{51, kUntouched},
                        Case{255, 10255}, Case{22767, 32767}, Case{22768, 32767}, Case{55536, 32767},
                        Case{65543, 32767}, Case{INT32_MAX, 32767}}) {
    // The number is 10000 + code, so 22767 gives exactly 32767 and anything larger is capped.
    // Wrapped to 16 bits, 55536 would give 0 and 65543 would give 10007, the number of a motion
    // block with id 7. New marks for each case, since NC numbers stay in the table.
    mark_all();
    __GET_GLOBAL_AXIS_Z()->NCTOPLC.ERRORCODE = c.code;
    scan();
    EXPECT_EQ(nc_slot(11), c.expected) << c.code;
  }
  // An error id 1 of a motion block is reported, unlike the axis code 1.
  fail(__GET_GLOBAL_G_ZPOWER(), 1);
  scan();
  EXPECT_EQ(nc_slot(5), 10001);
}

// In debug mode id 69 is noted in REALTIMENULL but not written to its slot, and it still uses up
// the group's turn, so the leapfrog error behind it waits. Leaving debug mode brings 10069 without
// a new error.
TEST_F(NcAlarms, RealtimeCalibrationBodyCapacitanceInDebugMode) {
  mark_all();
  GSET(G_BDEBUGMODE, 1);
  fail(__GET_GLOBAL_FBZREALTIMECAL(), 69);
  fail(__GET_GLOBAL_G_ZLEAPFROG(), 9);
  scan();
  EXPECT_EQ(nc_slot(88), kUntouched);
  EXPECT_EQ(nc_slot(90), kUntouched) << "the blocks after it are not tested in that scan";
  EXPECT_EQ(block->REALTIMENULL.value, 69);

  GSET(G_BDEBUGMODE, 0);
  scan();
  EXPECT_EQ(nc_slot(88), 10069);
  EXPECT_EQ(block->REALTIMENULL.value, 69) << "kept";
}

// Each guarded group: the first of its blocks failing, with and without its guard.
struct GroupCase {
  const char* name;
  // Both steps are lambdas without captures, which convert to plain function pointers. They run
  // inside the test body, after the fixture has been set up.
  void (*guard)();
  void (*fail_first)();
  int slot;
  INT number;
};

class NcGroups : public NcAlarms, public ::testing::WithParamInterface<GroupCase> {};

// The error is set once and stands through both scans, so the guard is the only difference between
// an untouched slot and the number.
TEST_P(NcGroups, WrittenOnlyUnderItsGuard) {
  const GroupCase& c = GetParam();
  mark_all();
  c.fail_first();
  scan();
  EXPECT_EQ(nc_slot(c.slot), kUntouched);
  c.guard();
  scan();
  EXPECT_EQ(nc_slot(c.slot), c.number);
}

// Each group has its own base, to which the id 4 is added: 10200 for the focus axis, 11400 for the
// B axis. The two swing rows share 11204 because a block id and the axis's own code use the same
// base; only the slots differ.
INSTANTIATE_TEST_SUITE_P(
    Groups, NcGroups,
    ::testing::Values(
        GroupCase{"focus", [] { GSET(G_NFAXISCONTROLTYPE, 2); }, [] { fail(__GET_GLOBAL_G_FHOME(), 4); }, 12, 10204},
        GroupCase{"flycut_master", [] { GSET(G_NMACHINETYPE, 1); },
                  [] { fail(__GET_GLOBAL_G_FLYCUTMASTERABS(), 4); }, 20, 10404},
        GroupCase{"flycut_slave",
                  [] {
                    GSET(G_NMACHINETYPE, 1);
                    GSET(G_BFLYCUTSLAVEAXISOPEN, 1);
                  },
                  [] { fail(__GET_GLOBAL_G_FLYCUTGEAROUT(), 4); }, 40, 10604},
        GroupCase{"flycut_load", [] { GSET(G_NMACHINETYPE, 1); },
                  [] { fail(__GET_GLOBAL_G_FLYCUTLOADGEAROUT(), 4); }, 52, 10804},
        GroupCase{"b_axis",
                  [] {
                    GSET(G_NMACHINETYPE, 1);
                    GSET(G_DFLYCUTTYPE, 1);
                    GSET(G_BAXISOPEN, 1);
                  },
                  [] { fail(__GET_GLOBAL_G_BHOME(), 4); }, 77, 11404},
        GroupCase{"exchange_table", [] { GSET(G_TABLE_MODLE, 3); },
                  [] { fail(__GET_GLOBAL_G_SWITCHAXIS_OVERRIDE(), 4); }, 62, 11004},
        GroupCase{"swing", [] { GSET(G_BSWINGAXISOPEN, 1); }, [] { fail(__GET_GLOBAL_G_SWINGAXIS_JOG(), 4); }, 71,
                  11204},
        GroupCase{"swing_axis", [] { GSET(G_BSWINGAXISOPEN, 1); },
                  [] { __GET_GLOBAL_G_SWINGAXIS()->NCTOPLC.ERRORCODE = 4; }, 73, 11204}),
    [](const ::testing::TestParamInfo<GroupCase>& i) { return std::string(i.param.name); });

// These are the guards of the flycut_slave row plus cut type 1, which shuts the slave group again
// even though its axis is open.
TEST_F(NcAlarms, FlyCutSlaveNotWithTheBAxisCutType) {
  mark_all();
  GSET(G_NMACHINETYPE, 1);
  GSET(G_BFLYCUTSLAVEAXISOPEN, 1);
  GSET(G_DFLYCUTTYPE, 1);
  fail(__GET_GLOBAL_G_FLYCUTSLAVEABS(), 3);
  scan();
  EXPECT_EQ(nc_slot(30), kUntouched);
}

TEST_F(NcAlarms, ForcedTableIsFrozenAndDisabledBlockWritesNothing) {
  mark_all();
  fail(__GET_GLOBAL_G_ZMOVEABS(), 7);
  GFLAGS(G_ALARM) = PLC_FLAG_FORCED;
  scan();
  EXPECT_EQ(nc_slot(0), kUntouched);
  // The force is lifted first, so the mark that survives the next step is due to the disabled
  // block and not to the forced table.
  GFLAGS(G_ALARM) = 0;
  expect_frozen(*block, FB_NCALARMHANDLE_body__, clock, 3);
  EXPECT_EQ(nc_slot(0), kUntouched);
}

// Init binds the block's pointers to the global motion blocks themselves, so an error set on a
// global is what the scan reads. The axis parameter is set before init copies it and put back at
// the end, since it outlives the test.
TEST_F(NcAlarms, InitBindsThePointersAndTheAxisSlots) {
  NA_g_SwingAxis = 9;
  const FB_NCALARMHANDLE b = fresh(FB_NCALARMHANDLE_init__);
  EXPECT_EQ(__GET_GLOBAL_G_SWINGAXIS()->NCADDR, 9);
  EXPECT_EQ(b.G_ZRESET.get(), __GET_GLOBAL_G_ZRESET());
  EXPECT_EQ(b.G_ZMOVEABS.get(), __GET_GLOBAL_G_ZMOVEABS());
  EXPECT_EQ(b.REALTIMENULL.value, 0);
  NA_g_SwingAxis = 100;
}

}  // namespace
