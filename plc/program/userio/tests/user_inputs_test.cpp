#include <gtest/gtest.h>

#include <limits>

#include <cmath>

#include "userio_fixture.h"

namespace {

BOOL& board_input(UserIoScan& u, int n) { return *u.wait.G_CONFIGMONITORDI[n - 201].value; }

// The cells the panel writes: the polarities of the user inputs inside their block, the polarities
// and filter times of the user alarms and the polarities of the fixed alarms among the globals.
TEST(UserInputs, PolaritiesAndFilterTimesLieWhereThePanelWritesThem) {
  UserIoScan u;
  for (int n = 1; n <= USERIO_INPUTS; ++n)
    EXPECT_EQ(u.seg_offset(&userio_input_polarity(&u.inputs, n).value), polarity_place(n)) << n;
  const uint32_t polarity[USERIO_ALARMS] = {3645864, 3645866, 3645868, 3645856, 3645858, 3645860, 3645862, 3645870,
                                            3645872, 3617956, 3617958, 3617952, 3617954, 3617948, 3617950, 3617946};
  const uint32_t filter_time[USERIO_ALARMS] = {3108268, 3108244, 3108256, 3108304, 3108316, 3108280,
                                               3108292, 3108328, 3108340, 3497612, 3497624, 3645988,
                                               3497644, 3497656, 3497668, 3497680};
  for (int n = 0; n < USERIO_ALARMS; ++n) {
    EXPECT_EQ(u.seg_offset(u.alarms.CHANNELS[n].LOGIC.value.get()), polarity[n]) << n + 1;
    EXPECT_EQ(u.seg_offset(u.alarms.FILTERTIME[n].value.get()), filter_time[n]) << n + 1;
    EXPECT_EQ(*u.alarms.CHANNELS[n].LOGIC.value, 1) << "initially TRUE " << n + 1;
  }
  EXPECT_EQ(u.seg_offset(u.alarms.FIXED[0].LOGIC.value.get()), 3576644u);
  EXPECT_EQ(u.seg_offset(u.alarms.FIXED[1].LOGIC.value.get()), 3254272u);
  EXPECT_EQ(u.seg_offset(u.alarms.FIXED[2].LOGIC.value.get()), 3646318u);
  EXPECT_EQ(u.alarms.CHANNELS[15].RAW.value.get(), __GET_GLOBAL_G_BIUSERDEFINEALARM16());
  EXPECT_EQ(u.inputs.ROWS[14].RESULT.value.get(), __GET_GLOBAL_G_BUSERDEFINEDI16());
  EXPECT_EQ(&board_input(u, 272), __GET_GLOBAL_G_CONFIGMONITORDI_272());
}

TEST(UserInputs, BoardInputsAreMirroredAndImagedInTheSameScan) {
  UserIoScan u;
  board_input(u, 272) = 1;
  board_input(u, 201) = 1;
  u.scan();
  EXPECT_EQ(G(G_CONFIGLISTENDO_72), 1.0);
  EXPECT_EQ(G(G_CONFIGLISTENDO_1), 1.0);
  EXPECT_EQ(G(G_CONFIGLISTENDO_2), 0.0);
  EXPECT_EQ(u.wait.DISTUATSBOARD3.value.table[23], 1);
  EXPECT_EQ(u.wait.DISTUATSBOARD1.value.table[0], 1);
  board_input(u, 272) = 0;
  u.scan();
  EXPECT_EQ(G(G_CONFIGLISTENDO_72), 0.0);
}

// The scans after the one that saw the request until the request is acknowledged (limit: never).
int scans_until_acknowledged(UserIoScan& u, int code, int limit = 2000) {
  for (int n = 1; n <= limit; ++n) {
    u.scan();
    if (!u.pending(code)) return n;
  }
  return -1;
}

TEST(UserInputs, AWaitWithK1AcknowledgesTheFirstScanAtLeastItsTimeAfterTheRequest) {
  UserIoScan u;
  board_input(u, 203) = 1;  // not looked at
  u.request(302, {.P = 3, .H = 1, .Q = 500, .I = 1, .J = 0, .K = 1});
  u.scan();
  EXPECT_TRUE(u.pending(302));
  EXPECT_EQ(u.wait.NWAITSTATE.value, 10);
  EXPECT_EQ(scans_until_acknowledged(u, 302), 500);
  EXPECT_EQ(u.wait.NWAITSTATE.value, 0);
  EXPECT_FALSE(G(G_BWAITINPUTPORTIMEOUTALARM));
}

// A check (K other than 1) after the time: the time-out alarm when the input is at its fault level
// (the request then waits for the reset), the acknowledgement when it is not. With H0 the M-code
// service has acknowledged at once.
TEST(UserInputs, ACheckRaisesTheTimeOutAlarmWhenTheInputIsAtItsFaultLevelAndAcknowledgesOtherwise) {
  struct Case {
    const char* what;
    double I, J;
    int input;
    bool level;
    bool alarm;
  };
  const Case cases[] = {
      {"board 1, fault level TRUE, input 203 TRUE", 1, 0, 203, true, true},
      {"board 1, fault level TRUE, input 203 FALSE", 1, 0, 203, false, false},
      {"board 1, fault level FALSE, input 203 FALSE", 0, 0, 203, false, true},
      {"board 2, input 227 FALSE", 1, 1, 227, false, true},
      {"board 2, input 227 TRUE", 0, 1, 227, true, false},
  };
  for (const Case& c : cases) {
    for (double h : {0.0, 1.0}) {
      UserIoScan u;
      board_input(u, c.input) = c.level;
      u.request(302, {.P = 3, .H = h, .Q = 500, .I = c.I, .J = c.J, .K = 0});
      u.scan();
      EXPECT_EQ(u.pending(302), h != 0.0) << c.what << ": H0, acknowledged by the M-code service";
      u.scan(499);
      EXPECT_FALSE(G(G_BWAITINPUTPORTIMEOUTALARM)) << c.what << ": before the time";
      EXPECT_EQ(u.pending(302), h != 0.0) << c.what;
      u.scan();
      EXPECT_EQ(G(G_BWAITINPUTPORTIMEOUTALARM), c.alarm) << c.what;
      EXPECT_EQ(u.wait.NWAITSTATE.value, 0) << c.what;
      EXPECT_EQ(u.pending(302), h != 0.0 && c.alarm) << c.what << ": acknowledged when the check passes";
    }
  }
}

// A wait that could never end (a board other than 1 or 2, an input that does not round into 1 to 24,
// a time that is no number) is refused at once with the time-out alarm, K1 or not: nothing is
// acknowledged, and the request waits for the reset. While it waits, the panel's clear leaves the
// alarm standing (the operator sees why the program waits); the reset clears it.
TEST(UserInputs, AWaitOnAnInvalidBoardInputOrTimeIsRefusedAtOnceWithTheAlarm) {
  const UserIoWords invalid[] = {{.P = 3, .H = 1, .Q = 10, .J = 2, .K = 1},
                                 {.P = 0, .H = 1, .Q = 10, .K = 1},
                                 {.P = 25, .H = 1, .Q = 10, .K = 1},
                                 {.P = 24.6, .H = 1, .Q = 10, .K = 0},
                                 {.P = std::nan(""), .H = 1, .Q = 10, .J = 1, .K = 1},
                                 {.P = 3, .H = 1, .Q = 10, .J = std::nan(""), .K = 1},
                                 {.P = 3, .H = 1, .Q = std::nan(""), .K = 1},
                                 {.P = 3, .H = 1, .Q = 1e30, .K = 0}};
  for (const UserIoWords& w : invalid) {
    UserIoScan u;
    u.request(302, w);
    u.scan();
    EXPECT_TRUE(G(G_BWAITINPUTPORTIMEOUTALARM)) << w.P << " " << w.J << " " << w.Q;
    EXPECT_EQ(u.wait.NWAITSTATE.value, 0);
    EXPECT_EQ(scans_until_acknowledged(u, 302, 100), -1) << w.P << " " << w.J << " " << w.Q;
    G(G_BCLEARALARMHMI) = 1;  // the panel
    u.scan();
    EXPECT_TRUE(G(G_BWAITINPUTPORTIMEOUTALARM)) << "stands while the request waits";
    G(G_BCLEARALARMHMI) = 0;
    G(G_BPLCRESET) = 1;
    u.scan();
    G(G_BPLCRESET) = 0;
    EXPECT_FALSE(G(G_BWAITINPUTPORTIMEOUTALARM));
  }
}

// An input word that rounds into 1 to 24 is taken, also at the ends (0.5 rounds to 1, 24.4 to 24).
TEST(UserInputs, AnInputWordThatRoundsIntoTheBoardIsTaken) {
  for (double p : {0.5, 1.4, 24.4}) {
    UserIoScan u;
    u.request(302, {.P = p, .H = 1, .Q = 10, .I = 1, .K = 1});
    u.scan();
    EXPECT_FALSE(G(G_BWAITINPUTPORTIMEOUTALARM)) << p;
    EXPECT_EQ(scans_until_acknowledged(u, 302), 10) << p;
  }
}

// The panel's ordinary alarm clear while the part program waits for an M302 (H1): the wait goes on
// and answers the request at its time, whatever else the clear clears.
TEST(UserInputs, AClearDoesNotCancelAWaitThePartProgramWaitsFor) {
  UserIoScan u;
  u.request(302, {.P = 3, .H = 1, .Q = 300, .I = 1, .K = 1});
  u.scan(100);
  G(G_BCLEARALARMHMI) = 1;
  u.scan();
  G(G_BCLEARALARMHMI) = 0;
  EXPECT_EQ(u.wait.NWAITSTATE.value, 10) << "still waiting";
  EXPECT_EQ(scans_until_acknowledged(u, 302), 200) << "at its time, as without the clear";
}

TEST(UserInputs, OnlyARisingClearClearsTheAlarmAndAResetDoesToo) {
  UserIoScan u;
  board_input(u, 203) = 1;
  G(G_BCLEARALARMHMI) = 1;  // held from before
  u.scan();
  u.request(302, {.P = 3, .H = 0, .Q = 5, .I = 1, .K = 0});
  u.scan(7);
  EXPECT_TRUE(G(G_BWAITINPUTPORTIMEOUTALARM)) << "a held clear does not clear a later alarm";
  G(G_BCLEARALARMHMI) = 0;
  u.scan();
  G(G_BCLEARALARMHMI) = 1;
  u.scan();
  EXPECT_FALSE(G(G_BWAITINPUTPORTIMEOUTALARM));

  u.request(302, {.P = 3, .H = 0, .Q = 5, .I = 1, .K = 0});
  u.scan(7);
  EXPECT_TRUE(G(G_BWAITINPUTPORTIMEOUTALARM));
  u.request(302, {.P = 3, .H = 0, .Q = 500, .I = 1, .K = 0});
  u.scan(3);
  EXPECT_TRUE(G(G_BWAITINPUTPORTIMEOUTALARM)) << "a later wait does not clear it";
  G(G_BPLCRESET) = 1;
  u.scan();
  EXPECT_FALSE(G(G_BWAITINPUTPORTIMEOUTALARM));
  EXPECT_EQ(u.wait.NWAITSTATE.value, 0) << "the reset cancels the wait";
}

// Task-2 scans while a raw input holds a level, each scan one task-1 cycle after the one before.
int scans_until(UserIoScan& u, const BOOL& flag, bool value, int limit = 2000) {
  for (int n = 1; n <= limit; ++n) {
    u.warning_scan();
    if ((flag != 0) == value) return n;
  }
  return -1;
}

TEST(UserInputs, AUserAlarmRisesOnlyAfterItsInputHeldThePolarityForTheFilterTime) {
  UserIoScan u;
  G(G_DUSERDEFINEALARMFILTERTIME3) = 0.5;
  G(G_BIUSERDEFINEALARM3) = 1;
  u.warning_scan(400);
  EXPECT_FALSE(G(G_BUSERDEFINEALARM3)) << "0.4 s";
  G(G_BIUSERDEFINEALARM3) = 0;
  u.warning_scan();
  G(G_BIUSERDEFINEALARM3) = 1;
  EXPECT_EQ(scans_until(u, G(G_BUSERDEFINEALARM3), true), 501);
  EXPECT_TRUE(G(G_BIUSERDEFINEALARM3FILTER));
  G(G_BIUSERDEFINEALARM3) = 0;
  u.warning_scan();
  EXPECT_FALSE(G(G_BUSERDEFINEALARM3)) << "clears at the fall";
}

TEST(UserInputs, WithPolarityFalseAnAlarmOrInputThatStartsFalseIsActiveInTheFirstScan) {
  UserIoScan u;
  G(G_BUSERDEFINEALARMLOGIC16) = 0;
  u.set_input_polarity(9, false);
  u.warning_scan();
  EXPECT_TRUE(G(G_BUSERDEFINEALARM16));
  EXPECT_TRUE(G(G_BUSERDEFINEDI9));
  EXPECT_FALSE(G(G_BUSERDEFINEDI8));
  G(G_BIUSERDEFINEALARM16) = 1;
  u.warning_scan();
  EXPECT_FALSE(G(G_BUSERDEFINEALARM16)) << "off at once when the input leaves the polarity";
}

// Filter times the panel may leave unusable: each acts as no filter time, which still takes the one
// scan that starts the timer.
TEST(UserInputs, UnusableFilterTimesActAsNoFilterTime) {
  for (double t : {0.0, -1.0, std::nan("")}) {
    UserIoScan u;
    G(G_DUSERDEFINEALARMFILTERTIME1) = t;
    G(G_BIUSERDEFINEALARM1) = 1;
    EXPECT_EQ(scans_until(u, G(G_BUSERDEFINEALARM1), true, 10), 2) << t;
  }
}

// Filter times that would hold an alarm back for good are bounded: a user alarm's own time at 10 s,
// the common time (the safety door's) at 50 ms, whatever the panel wrote.
TEST(UserInputs, FilterTimesFromThePanelAreBounded) {
  for (double t : {1e9, std::numeric_limits<double>::infinity(), 60.0}) {
    UserIoScan u;
    G(G_DUSERDEFINEALARMFILTERTIME1) = t;
    G(G_BIUSERDEFINEALARM1) = 1;
    EXPECT_EQ(scans_until(u, G(G_BUSERDEFINEALARM1), true, 20000), 10001) << t;
  }
  for (const TIME t : {TIME{60, 0}, TIME{INT32_MAX, 0}}) {
    UserIoScan u;
    G(G_NFILTERTIME) = t;
    G(G_BISAFTETYDOORALARM) = 1;
    EXPECT_EQ(scans_until(u, G(G_BSAFTETYDOORALARM), true, 20000), 51) << t.tv_sec;
  }
}

TEST(UserInputs, TheFixedAlarmsAndTheUserInputsUseTheCommonFilterTime) {
  UserIoScan u;
  G(G_NFILTERTIME) = TIME{0, 20000000};  // 20 ms
  G(G_BISAFTETYDOORALARM) = 1;
  G(G_BIUSERDEFINEDI16) = 1;
  EXPECT_EQ(scans_until(u, G(G_BSAFTETYDOORALARM), true), 21);
  EXPECT_TRUE(G(G_BUSERDEFINEDI16));
  EXPECT_TRUE(G(G_BIUSERDEFINEFILTERDI16));
  EXPECT_FALSE(G(G_BLASERALARM));
}

}  // namespace
