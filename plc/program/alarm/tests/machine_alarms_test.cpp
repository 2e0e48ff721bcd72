// The machine alarms scan by scan: slaves, axis groups, general axes, gas pressure, the kinds of
// single alarms and the rows with their own rule, on a segment in its start state.
#include "plc/program/alarm/machine_alarms.h"

#include <gtest/gtest.h>

#include <limits>

#include "nc/NC_Error.h"
#include "plc/program/alarm/tests/alarm_fixture.h"

namespace {

using MachineAlarms = AlarmFixture<FB_ALARMHANDLE, FB_ALARMHANDLE_init__, FB_ALARMHANDLE_body__>;

// Each call replaces the whole picture: all flags go operational first, then the listed slaves go
// down. The numbers in down are 1-based while the array is 0-based, so slaves(3, {2}) clears
// SLAVESTATEOP[1]. Keep them at 1 or above; they may exceed the count.
void slaves(int counted, std::initializer_list<int> down) {
  GSET(G_NSLAVENUMS, counted);
  ST_COMMUNICATIONCHECK& check = *__GET_GLOBAL_G_BCOMMUNICATIONCHECK();
  for (BOOL& op : check.SLAVESTATEOP) op = 1;
  for (int n : down) check.SLAVESTATEOP[n - 1] = 0;
}

// --- EtherCAT slaves ---

TEST_F(MachineAlarms, SlaveStatesByCount) {
  // No slave counted: no slot written, and a stale alarm flag ends FALSE.
  mark_all();
  // Two slaves are down but none is counted, so the untouched slots show that the count, not the
  // states, bounds the loop.
  slaves(0, {1, 2});
  GSET(G_BSLAVEOPALARM, 1);
  GSET(BDRIVEENABLE, 1);
  scan();
  for (int k = 130; k <= 158; ++k) EXPECT_EQ(slot(k), kUntouched) << k;
  EXPECT_EQ(GGET(G_BSLAVEOPALARM), 0);
  EXPECT_EQ(GGET(BDRIVEENABLE), 1);

  // Three, the second not operational.
  slaves(3, {2});
  scan();
  // Slave n reports in slot 129 + n with number 841 + n: slave 2 gives 843 in slot 131, slave 30
  // gives 871 in slot 159.
  EXPECT_EQ(slot(130), 0);
  EXPECT_EQ(slot(131), 843);
  EXPECT_EQ(slot(132), 0);
  EXPECT_EQ(slot(133), kUntouched);
  EXPECT_EQ(GGET(BDRIVEENABLE), 0);
  EXPECT_EQ(GGET(G_BSLAVEOPALARM), 1);
  // The counter ends one past the last slave served: 4 after three slaves. With 31 counted it ends
  // at 31, not 32, which shows the cap at 30.
  EXPECT_EQ(block->NSLAVENUM.value, 4);

  // Back in operation: the slot empties, the flag drops; the drive enable stays for its own block.
  slaves(3, {});
  scan();
  EXPECT_EQ(slot(131), 0);
  EXPECT_EQ(GGET(G_BSLAVEOPALARM), 0);

  // More than 30 counted: 30 slaves, slot 160 is not theirs.
  slaves(31, {30});
  scan();
  EXPECT_EQ(slot(159), 871);
  EXPECT_EQ(slot(160), kUntouched);
  EXPECT_EQ(block->NSLAVENUM.value, 31);
}

// Slot 159 is the exchange-table alarm's and slave 30's: an operational slave 30 must not wipe
// the exchange-table alarm in every scan; a slave 30 that is down still reports itself there.
TEST_F(MachineAlarms, ExchangeTableAlarmSurvivesOperationalSlave30) {
  GSET(G_BSWITCHTABLEOPEN, 1);
  GSET(SWITCHBOARDALARM, 1);
  slaves(30, {});
  // Several scans, because a wipe by the slave loop would repeat in each of them. When both
  // sources are active, as in the next step, the slave's 871 replaces 20005.
  scan(3);
  EXPECT_EQ(slot(159), 20005);
  slaves(30, {30});
  scan();
  EXPECT_EQ(slot(159), 871);
  GSET(SWITCHBOARDALARM, 0);
  slaves(30, {});
  scan();
  EXPECT_EQ(slot(159), 0);
}

// A kept loop counter (forced from outside) must not stall the scan.
TEST_F(MachineAlarms, KeptSlaveCounterStillEndsTheLoop) {
  // With the flag set, the scan's writes do not change the variable. It still reads 1 afterwards
  // although slave 4 was reached, so the loop must not depend on the stored value for its
  // progress.
  block->NSLAVENUM.flags = PLC_FLAG_KEEP;
  slaves(5, {4});
  scan();
  EXPECT_EQ(slot(133), 845);
  EXPECT_EQ(block->NSLAVENUM.value, 1);
}

// --- axis groups ---

TEST_F(MachineAlarms, ZLimitsRespectHomingAndTheHomedFlag) {
  NCTOPLC_AXIS_REF& z = __GET_GLOBAL_AXIS_Z()->NCTOPLC;
  z.HOMINGSTATE = 1;
  // Both soft warnings and both limit inputs stand through the first two scans, so only the axis
  // state and the homed flag decide between them. HOMINGSTATE 1 keeps the not-homed alarm in slot
  // 2 quiet until it is cleared at the end.
  z.POSSOFTWARN = z.NEGSOFTWARN = 1;
  GSET(G_BZAXISPOSLIMIT, 1);
  GSET(G_BZAXISNEGLIMIT, 1);
  GSET(G_BZHOMEDONE, 0);  // starts TRUE

  z.AXISSTATE = MC_Axis_Homing;  // limit switches are expected while homing
  scan();
  EXPECT_EQ(slot(3), 0);
  EXPECT_EQ(slot(4), 0);
  EXPECT_EQ(slot(0), 0) << "soft limits count only once G_BZHOMEDONE";
  EXPECT_EQ(slot(1), 0);

  z.AXISSTATE = MC_Axis_StandStill;
  GSET(G_BZHOMEDONE, 1);
  scan();
  EXPECT_EQ(slot(0), 37);
  EXPECT_EQ(slot(1), 40);
  EXPECT_EQ(slot(2), 0);
  EXPECT_EQ(slot(3), 31);
  EXPECT_EQ(slot(4), 34);

  z.HOMINGSTATE = 0;
  GSET(G_BZAXISPOSLIMIT, 0);
  scan();
  EXPECT_EQ(slot(2), 28);
  EXPECT_EQ(slot(3), 0) << "a level slot empties with its condition";
}

// The marks tell a group that is skipped from one that runs and writes 0. Slot 163 is only checked
// with its guard closed here; the next test opens that group with G_TABLE_MODLE 3.
TEST_F(MachineAlarms, GuardedGroupsWriteOnlyUnderTheirGuard) {
  mark_all();
  scan();
  for (int k : {5, 80, 85, 90, 163, 170, 190}) EXPECT_EQ(slot(k), kUntouched) << k;

  GSET(G_NFAXISCONTROLTYPE, 2);
  GSET(G_NMACHINETYPE, 1);
  GSET(G_BAXISOPEN, 1);
  GSET(G_BSWINGAXISOPEN, 1);
  scan();
  // Handles start not homed: each group's not-homed number in its k+2 slot.
  EXPECT_EQ(slot(7), 75);
  EXPECT_EQ(slot(82), 796);
  EXPECT_EQ(slot(87), kUntouched) << "the fly-cut slave only while its axis is open";
  EXPECT_EQ(slot(92), 806);
  EXPECT_EQ(slot(172), 892);
  EXPECT_EQ(slot(192), 913);
}

// Two conditions share slot 164. While both stand, not homed wins with 885; once the axis is
// homed, the soft limit that stood all along shows as 884.
TEST_F(MachineAlarms, SwitchAxisNotHomedTakesTheNegativeSoftLimitSlot) {
  GSET(G_TABLE_MODLE, 3);
  GSET(G_BSWITCHAXISHOMEDONE, 1);
  NCTOPLC_AXIS_REF& sw = __GET_GLOBAL_G_SWITCHAXIS()->NCTOPLC;
  sw.NEGSOFTWARN = 1;
  sw.HOMINGSTATE = 0;
  scan();
  EXPECT_EQ(slot(164), 885);
  sw.HOMINGSTATE = 1;
  scan();
  EXPECT_EQ(slot(164), 884);
}

// The warning bit alone is not enough for a fair check: slot 170 belongs to a guarded group, so
// the axis must be open, and the homed flag is set along with it.
TEST_F(MachineAlarms, SwingPositiveSoftLimitIs895) {
  GSET(G_BSWINGAXISOPEN, 1);
  GSET(G_BSWINGAXISHOMEDONE, 1);
  __GET_GLOBAL_G_SWINGAXIS()->NCTOPLC.POSSOFTWARN = 1;
  scan();
  EXPECT_EQ(slot(170), 895);
}

// Axis n owns the five slots from 241 + 5n, so axis 9 has 286 to 290 and the nine closed axes
// before it cover 241 to 285. An axis 10 would start at 291, which is already taken.
TEST_F(MachineAlarms, GeneralAxesFollowTheirOwnHandles) {
  mark_all();
  __ARRAY_OF_BOOL_11& open = *__GET_GLOBAL_G_BOPENAXISCONTROLARR();
  open.table[9] = 1;
  open.table[10] = 1;  // no eleventh axis in the table
  // Axes 0 and 8 are homed while axis 9 is not. If the row of axis 9 read one of their handles by
  // mistake, it would look homed and 1063 would be missing from slot 290.
  for (AXIS_REF* a : {__GET_GLOBAL_G_GENERALAXIS0(), __GET_GLOBAL_G_GENERALAXIS8()}) a->NCTOPLC.HOMINGSTATE = 1;
  scan();
  EXPECT_EQ(slot(290), 1063) << "axis 9 not homed";
  for (int k = 241; k <= 285; ++k) EXPECT_EQ(slot(k), kUntouched) << k;
  EXPECT_EQ(slot(291), 0) << "slot 291 belongs to its single alarm, not to an axis 10";

  AXIS_REF& nine = *__GET_GLOBAL_G_GENERALAXIS9();
  nine.NCTOPLC.HOMINGSTATE = 1;
  nine.NCTOPLC.POSSOFTWARN = 1;
  __GET_GLOBAL_G_BAXISNEGLIMITFILTERARR()->table[9] = 1;
  nine.NCTOPLC.AXISSTATE = MC_Axis_Homing;
  scan();
  EXPECT_EQ(slot(287), 0) << "limit switch while homing";
  EXPECT_EQ(slot(288), 1061);
  EXPECT_EQ(slot(290), 0);
  nine.NCTOPLC.AXISSTATE = MC_Axis_StandStill;
  scan();
  EXPECT_EQ(slot(287), 1060);
}

// --- gas pressure ---

TEST_F(MachineAlarms, GasAlarmOnlyWithTheValveOpenAndHeldOneSecond) {
  // The pressure signal stands from here until the hold is tested, so the changes from 0 to 876 to
  // 66 come from the valve and the alarm pause alone.
  GSET(G_BAIRPRESSUREALARM, 1);
  scan();
  EXPECT_EQ(slot(49), 0) << "valve closed";

  GSET(G_BOAIRVALVE, 1);
  scan();
  EXPECT_EQ(slot(49), 876) << "a warning without the alarm pause";
  GSET(G_BGASALARMPAUSE, 1);
  scan();
  EXPECT_EQ(slot(49), 66);
  EXPECT_EQ(slot(52), 0);

  GSET(G_BAIRPRESSUREALARM, 0);
  // One scan stands for one millisecond. 999 scans stay inside the 1,000 ms hold and two more pass
  // its end, which leaves a scan of slack for when the timer starts.
  scan(999);
  EXPECT_EQ(slot(49), 66) << "held after the signal ends";
  scan(2);
  EXPECT_EQ(slot(49), 0);
}

// --- the kinds of single alarms ---

struct KindCase {
  const char* name;
  // An accessor instead of a pointer, so the address of the global is fetched when the test body
  // runs and not when the table of cases is built.
  BOOL* (*flag)();
  int slot;
  INT number;
  bool stays;       // the number stays when the flag drops
  bool flag_taken;  // the scan clears the flag
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one of the fixture.
class SingleAlarmKinds : public MachineAlarms, public ::testing::WithParamInterface<KindCase> {};

// The flag is written to 0 before the second scan even if the first one took it, so that scan
// shows only what happens to the number. The pulse row shows 962 for a single scan, while the
// event row keeps 138 although its flag is gone.
TEST_P(SingleAlarmKinds, RaiseAndDrop) {
  const KindCase& c = GetParam();
  *c.flag() = 1;
  scan();
  EXPECT_EQ(slot(c.slot), c.number);
  EXPECT_EQ(*c.flag(), c.flag_taken ? 0 : 1);
  *c.flag() = 0;
  scan();
  EXPECT_EQ(slot(c.slot), c.stays ? c.number : 0);
}

// Rows with the same two booleans, such as event and event2, check the same behaviour at different
// places in the table. The name becomes part of the test name, so it must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, SingleAlarmKinds,
    ::testing::Values(KindCase{"level", &__GET_GLOBAL_G_BYAXISSERVOWARNING, 11, 1, false, false},
                      KindCase{"user16", &__GET_GLOBAL_G_BUSERDEFINEALARM16, 72, 785, false, false},
                      KindCase{"event", &__GET_GLOBAL_G_BZFOLLOWWARNING, 48, 138, true, true},
                      KindCase{"sticky", &__GET_GLOBAL_G_BZAXISPOSERRORALARM, 176, 897, true, false},
                      KindCase{"pulse", &__GET_GLOBAL_G_BTRAMANOPENGASERROR, 229, 962, false, true},
                      KindCase{"event2", &__GET_GLOBAL_G_BTABLENOINPLACESENSOR_ALRAM, 293, 1066, true, true},
                      KindCase{"level2", &__GET_GLOBAL_G_BWAITINPUTPORTIMEOUTALARM, 352, 1134, false, false}),
    [](const ::testing::TestParamInfo<KindCase>& i) { return std::string(i.param.name); });

TEST_F(MachineAlarms, HeldAlarmShowsOneSecondAfterItsSignal) {
  GSET(G_BBAROCEPTORALARM2, 1);
  scan();
  EXPECT_EQ(slot(317), 1090);
  GSET(G_BBAROCEPTORALARM2, 0);
  scan(999);
  EXPECT_EQ(slot(317), 1090);
  scan(2);
  EXPECT_EQ(slot(317), 0);
}

// The set-value flag follows the number in slot 179, not the request. The number outlives the
// request, so the flag does too; the test then empties the slot by hand, as a table clear would,
// and the next scan drops the flag.
TEST_F(MachineAlarms, PositionErrorFlagsFollowTheirSlots) {
  GSET(G_BFLYCUTSLAVEPOSERRORALARM, 1);
  scan();
  EXPECT_EQ(slot(179), 900);
  EXPECT_EQ(GGET(G_BPOSFERROROVERSETVALUE_S), 1);
  GSET(G_BFLYCUTSLAVEPOSERRORALARM, 0);
  scan();
  EXPECT_EQ(GGET(G_BPOSFERROROVERSETVALUE_S), 1) << "until the table is cleared";
  slot(179) = 0;
  scan();
  EXPECT_EQ(GGET(G_BPOSFERROROVERSETVALUE_S), 0);
}

// The alarm signals stand through both scans. Only the second signals change, and the same slots
// get their other number at once, without an empty scan between.
TEST_F(MachineAlarms, NumbersChosenBySecondSignal) {
  GSET(G_BLASERALARM, 1);
  GSET(G_BCOOLWATERALARM, 1);
  GSET(G_BSAFTETYDOORALARM, 1);
  scan();
  EXPECT_EQ(slot(226), 964);
  EXPECT_EQ(slot(227), 965);
  EXPECT_EQ(slot(228), 961);
  GSET(G_BLASERPOWERONHMI, 1);
  GSET(G_BSAFTETYDOORALARMTYPE, 1);
  scan();
  EXPECT_EQ(slot(226), 952);
  EXPECT_EQ(slot(227), 953);
  EXPECT_EQ(slot(228), 960);
}

// Slots 10 and 47 come back by themselves after debug mode because their inputs still stand. The
// lift-sensor request was consumed in debug mode, so it has to be set again before 926 can show.
TEST_F(MachineAlarms, DebugModeQuietsTheSensorAlarms) {
  GSET(G_BTOUCHPANEL, 1);
  GSET(G_BSENSORLINEERROR, 1);
  GSET(G_BDEBUGMODE, 1);
  GSET(G_ZLIFTSENSORMINALARM, 1);
  scan();
  EXPECT_EQ(slot(10), 0);
  EXPECT_EQ(slot(47), 0);
  EXPECT_EQ(slot(200), 0);
  EXPECT_EQ(GGET(G_ZLIFTSENSORMINALARM), 0) << "the request is taken in debug mode too";
  GSET(G_BDEBUGMODE, 0);
  GSET(G_ZLIFTSENSORMINALARM, 1);
  scan();
  EXPECT_EQ(slot(10), 6);
  EXPECT_EQ(slot(47), 142);
  EXPECT_EQ(slot(200), 926);
}

// --- rows with their own rule ---

TEST_F(MachineAlarms, EmergencyStopStaysUntilAcknowledged) {
  // The stop latches. An acknowledgement given while it stands is neither used nor cleared, so the
  // test withdraws it together with the stop to show that releasing the stop alone leaves 778 in
  // place.
  GSET(G_BCONTROLPANELEMERGENCYSTOP, 1);
  GSET(G_BHMIGETEMERGENCYSTOP, 1);
  scan();
  EXPECT_EQ(slot(45), 778);
  EXPECT_EQ(GGET(G_BHMIGETEMERGENCYSTOP), 1) << "no acknowledgement while the stop stands";
  GSET(G_BCONTROLPANELEMERGENCYSTOP, 0);
  GSET(G_BHMIGETEMERGENCYSTOP, 0);
  scan();
  EXPECT_EQ(slot(45), 778);
  GSET(G_BHMIGETEMERGENCYSTOP, 1);
  scan();
  EXPECT_EQ(slot(45), 0);
  EXPECT_EQ(GGET(G_BHMIGETEMERGENCYSTOP), 0);
}

TEST_F(MachineAlarms, TrackingLineValueStaysAfterTheAlarm) {
  GSET(G_BTRALINEERROR, 1);
  // The value fits a REAL exactly, since its magnitude is below 2^24. It is copied only while the
  // alarm stands, so the 5 set later never reaches the table.
  GSET(G_BTRALINEERRORVALUE, -1234567);
  scan();
  EXPECT_EQ(slot(46), 141);
  EXPECT_FLOAT_EQ(table().ALARMVALUEARRAY[46], -1234567.0f);
  GSET(G_BTRALINEERROR, 0);
  GSET(G_BTRALINEERRORVALUE, 5);
  scan();
  EXPECT_EQ(slot(46), 0);
  EXPECT_FLOAT_EQ(table().ALARMVALUEARRAY[46], -1234567.0f);
}

TEST_F(MachineAlarms, CodedWaitAlarmsAreServedOnceUnderTheTableGuard) {
  mark_all();
  // A code stays pending while the guard is closed and is set to 0 once served. That reset is what
  // lets another block empty slot 326 without the alarm returning in the next scan.
  GSET(G_NHIGHTWAITALARM, 3);
  scan();
  EXPECT_EQ(slot(326), kUntouched) << "exchange table not enabled";
  EXPECT_EQ(GGET(G_NHIGHTWAITALARM), 3);

  GSET(G_BSWITCHTABLEOPEN, 1);
  GSET(G_NLOWWAITALARM, 6);
  scan();
  EXPECT_EQ(slot(326), 1102);
  EXPECT_EQ(slot(334), 1110);
  EXPECT_EQ(GGET(G_NHIGHTWAITALARM), 0);
  EXPECT_EQ(GGET(G_NLOWWAITALARM), 0);
  slot(326) = 0;  // an exchange-table block takes the alarm back
  scan();
  EXPECT_EQ(slot(326), 0);
  EXPECT_EQ(slot(324), kUntouched) << "code 0 matches no row";
}

// One of the two requests is served per scan. The cut-height request is not lost: its flag stays 1
// through the first scan and is taken in the second.
TEST_F(MachineAlarms, PiercingHeightBeforeCutHeight) {
  GSET(G_BPIERCINGHEIGHTALARM, 1);
  GSET(G_BCUTHEIGHTALARM, 1);
  scan();
  EXPECT_EQ(slot(336), 1112);
  EXPECT_EQ(slot(337), 0);
  EXPECT_EQ(GGET(G_BCUTHEIGHTALARM), 1);
  scan();
  EXPECT_EQ(slot(337), 1113);
  EXPECT_EQ(GGET(G_BCUTHEIGHTALARM), 0);
}

TEST_F(MachineAlarms, PanelHeartbeat) {
  for (int i = 0; i < 3; ++i) {
    GSET(G_BHEARTCHECKWITHHMI, 0);
    scan();
    EXPECT_EQ(slot(306), 0);
    EXPECT_EQ(GGET(G_BHEARTCHECKWITHHMI), 1) << "set again in every scan before the panel starts";
  }
  // Once the panel has started, the scan no longer sets the flag. Finding it at 0 raises 1079, so
  // the 1 has to come from outside the block.
  GSET(G_BHMISTART_UP, 1);
  GSET(G_BHEARTCHECKWITHHMI, 0);
  scan();
  EXPECT_EQ(slot(306), 1079);
  EXPECT_EQ(GGET(G_BHEARTCHECKWITHHMI), 0);
}

TEST_F(MachineAlarms, NozzleReplaceEndsNearTheSensorEndValue) {
  GSET(G_BNOZZLEREPLACEALARM, 1);
  GSET(G_NZENDSENSOR, 10000u);
  // The request ends only when the sensor is less than 2000 above the end value: 12000 - 10000 =
  // 2000 keeps it, 1999 ends it. The number still shows in the scan that drops the request and
  // leaves in the one after.
  GSET(G_NIZSENSORVALUE, 12000u);
  scan();
  EXPECT_EQ(slot(335), 1111);
  EXPECT_EQ(GGET(G_BNOZZLEREPLACEALARM), 1);
  GSET(G_NIZSENSORVALUE, 11999u);
  scan();
  EXPECT_EQ(slot(335), 1111);
  EXPECT_EQ(GGET(G_BNOZZLEREPLACEALARM), 0);
  scan();
  EXPECT_EQ(slot(335), 0);
}

// The grating signal stands throughout. It is ignored only while the unchecked option is set and
// the PWM duty is above 0, so dropping the duty to 0 is enough to raise 1125.
TEST_F(MachineAlarms, GratingIgnoredWhileTheLaserFiresUnchecked) {
  GSET(G_BGRATINGALARMFILTER1, 1);
  GSET(G_BISUNCHECKWHENLASEROPEN, 1);
  GSET(G_NOUPWMDUTY, 100u);
  scan();
  EXPECT_EQ(slot(345), 0);
  GSET(G_NOUPWMDUTY, 0u);
  scan();
  EXPECT_EQ(slot(345), 1125);
}

TEST_F(MachineAlarms, EdgeFollowShowsOneSecondPerSetting) {
  GSET(G_BFINDEAGEFOLLOWALARM, 1);
  scan();
  EXPECT_EQ(slot(350), 1132);
  EXPECT_EQ(GGET(G_BFINDEAGEFOLLOWALARM), 0);
  scan(999);
  EXPECT_EQ(slot(350), 1132);
  scan(2);
  EXPECT_EQ(slot(350), 0);
}

// The codes are set before the guard opens, so the first scan shows that control type 4 is needed.
// Code 3 is not 0 and still empties slot 168: a code that matches no alarm clears the slot.
TEST_F(MachineAlarms, HeadType4Codes) {
  GSET(G_NITEMPERATURE_ERRORCODE, 2);
  GSET(G_NIMOTO_ERRORCODE, 9);
  mark_all();
  scan();
  EXPECT_EQ(slot(168), kUntouched);
  GSET(G_NFAXISCONTROLTYPE, 4);
  scan();
  EXPECT_EQ(slot(168), 20015);
  EXPECT_EQ(slot(169), 20016);
  GSET(G_NITEMPERATURE_ERRORCODE, 3);
  scan();
  EXPECT_EQ(slot(168), 0);
}

TEST_F(MachineAlarms, TouchPanelLiftAfter20ms) {
  GSET(G_BZTOUCHPANELAUTOLIFTHMI, 1);
  GSET(G_BTOUCHPANEL, 1);
  scan(20);
  EXPECT_EQ(GGET(G_BZTOUCHPANELAUTOLIFTEXCUT), 0);
  scan(2);
  EXPECT_EQ(GGET(G_BZTOUCHPANELAUTOLIFTEXCUT), 1);
  GSET(G_BZTOUCHPANELAUTOLIFTEXCUT, 0);  // the Z blocks take it
  scan(30);
  EXPECT_EQ(GGET(G_BZTOUCHPANELAUTOLIFTEXCUT), 0) << "one lift per touch";

  // One scan without touch re-arms the lift. Without it the last check would pass because of the
  // one-lift rule and say nothing about the running program.
  GSET(G_BTOUCHPANEL, 0);
  scan();
  GSET(G_BTOUCHPANEL, 1);
  GSET(G_DCURPLCSTATE, 1.0);  // while the program runs, no automatic lift
  scan(30);
  EXPECT_EQ(GGET(G_BZTOUCHPANELAUTOLIFTEXCUT), 0);
}

TEST_F(MachineAlarms, GantryJointErrorSticksAfterItsTime) {
  GSET(G_DGANTRYAXISJOINTERRORSET, 0.5);
  GSET(G_DGANTRYAXISJOINTERRORTIME, 0.1);
  GSET(G_BGANTRYCALENABLE, 1);
  GSET(G_BALLAXISPOWER, 1);
  // The error is compared by magnitude and the limit itself counts: -0.5 against a set value of
  // 0.5 raises the alarm. The 0.1 s are not over after 100 scans but are after 102.
  GSET(G_DGANTRYAXISJOINTERROR, -0.5);
  scan(100);
  EXPECT_EQ(slot(79), 0);
  scan(2);
  EXPECT_EQ(slot(79), 7);
  GSET(G_DGANTRYAXISJOINTERROR, 0.0);
  scan();
  EXPECT_EQ(slot(79), 7);
}

// The joint check fails closed: an error or a set error that is not a number raises slot 79 after the
// set time, a joint error without bound (a value the gantry refused) at once with power on, and a set
// time beyond 5 s (or without bound) counts as 5 s.
TEST_F(MachineAlarms, GantryJointAlarmFailsClosed) {
  const LREAL nan = std::numeric_limits<LREAL>::quiet_NaN(), inf = std::numeric_limits<LREAL>::infinity();
  const struct {
    const char* name;
    LREAL error, set, time;
    BOOL enable;
    // Scans of one millisecond each, so 4990 and 5002 lie on either side of the 5 s cap.
    int scans;
    INT slot79;
  } cases[] = {
      {"within", 0.1, 0.5, 0.1, 1, 200, 0},          {"beyond", 0.6, 0.5, 0.1, 1, 200, 7},
      {"error NaN", nan, 0.5, 0.1, 1, 200, 7},       {"set error NaN", 0.1, nan, 0.1, 1, 200, 7},
      {"refused value, check off", inf, 0.5, 0.1, 0, 1, 7}, {"time 1e9 s counts as 5 s", 0.6, 0.5, 1e9, 1, 5002, 7},
      {"time 1e9 s, before 5 s", 0.6, 0.5, 1e9, 1, 4990, 0}, {"time inf", 0.6, 0.5, inf, 1, 5002, 7},
  };
  for (const auto& c : cases) {
    // The block is shared by all cases. Slot 79 is sticky and must be emptied by hand, and the
    // scan with power off restarts the time; otherwise the 4990-scan case would inherit the 5002
    // scans before it and alarm at once.
    slot(79) = 0;
    GSET(G_BALLAXISPOWER, 0);
    scan();
    GSET(G_DGANTRYAXISJOINTERRORSET, c.set);
    GSET(G_DGANTRYAXISJOINTERRORTIME, c.time);
    GSET(G_BGANTRYCALENABLE, c.enable);
    GSET(G_BALLAXISPOWER, 1);
    GSET(G_DGANTRYAXISJOINTERROR, c.error);
    scan(c.scans);
    EXPECT_EQ(slot(79), c.slot79) << c.name;
  }
}

// --- frame ---

TEST_F(MachineAlarms, ForcedTableIsFrozen) {
  mark_all();
  GFLAGS(G_ALARM) = PLC_FLAG_FORCED;
  GSET(G_BZFOLLOWWARNING, 1);
  slaves(2, {1});
  scan();
  // ASSERT stops at the first wrong slot instead of reporting up to 400 of them.
  for (int k = 0; k < 400; ++k) ASSERT_EQ(slot(k), kUntouched) << k;
  EXPECT_EQ(GGET(G_BSLAVEOPALARM), 1) << "the side effects go on";
}

TEST_F(MachineAlarms, DisabledBlockWritesNothing) {
  mark_all();
  // This signal raises number 1 in slot 11 when the block runs, so the surviving mark shows that
  // its rows were not worked through.
  GSET(G_BYAXISSERVOWARNING, 1);
  expect_frozen(*block, FB_ALARMHANDLE_body__, clock, 5);
  EXPECT_EQ(slot(11), kUntouched);
}

TEST_F(MachineAlarms, InitWritesAxisSlotsFromParametersUnlessForced) {
  NA_Axis_Z = 3;
  NA_g_BAxis = 7;
  NA_g_GeneralAxis9 = 12;
  GFLAGS(G_BAXIS) = PLC_FLAG_FORCED;
  __GET_GLOBAL_G_BAXIS()->NCADDR = 55;
  // The parameters and the forced flag must be set before this call, because init copies the
  // parameters into the axis slots then. The forced G_BAXIS keeps 55 instead of taking 7.
  auto fresh_block = fresh(FB_ALARMHANDLE_init__);
  EXPECT_EQ(__GET_GLOBAL_AXIS_Z()->NCADDR, 3);
  EXPECT_EQ(__GET_GLOBAL_G_BAXIS()->NCADDR, 55);
  EXPECT_EQ(__GET_GLOBAL_G_GENERALAXIS9()->NCADDR, 12);
  EXPECT_EQ(fresh_block.G_ZMOVEABS.get(), __GET_GLOBAL_G_ZMOVEABS());
  // These parameters are plain variables that outlive the test, so they are put back for the tests
  // that follow.
  NA_Axis_Z = NA_g_BAxis = NA_g_GeneralAxis9 = 100;
}

}  // namespace
