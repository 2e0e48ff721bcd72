// Calibration, self-tuning and suppression blocks against a stand-in of the NC memory segment whose
// answers (results, outcome) the test writes as the kernel would.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "plc/interface/MC_Calibration.h"
#include "plc/interface/MC_Suppression.h"
#include "plc/interface/tests/motion/motion_support.h"

namespace {

// Converting this to an integer is undefined in C++, so the block has to test for it before it
// casts.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The results start at -1, which differs from the 0 the block writes when it clears them, so a
// test can tell an output left alone from one that was reset.
struct HeightCal {
  Block b;
  double accuracy = -1.0, stability = -1.0;
  int32_t hit = -1, body = -1;
  void call(bool execute, int32_t type = 2) {
    MC_HeightCalibrate(&b.axis, execute, &b.fs, type, &b.out.Done, &b.out.Busy, &b.out.CommandAborted, &b.out.Error,
                       &b.out.ErrorID, &accuracy, &stability, &hit, &body);
  }
};

// One call serves two independent inputs: execute starts a calibration run through the command
// queue, while enable drives a switch in the axis's special slot.
struct RtCal {
  Block b;
  IEC_BOOL succeeded = 0;
  void call(bool execute, bool enable, bool force = true) {
    MC_RealtimeCalibrate(&b.axis, execute, enable, &b.fs, force, &b.out.Done, &succeeded, &b.out.Busy,
                         &b.out.CommandAborted, &b.out.Error, &b.out.ErrorID);
  }
};

// cur_height is an argument of each call because the block copies it into the running entry, not
// just into the one it posts.
struct Tuning {
  Block b;
  double cf = -1.0, fh = -1.0, acc = -1.0;
  void call(bool execute, double cur_height) {
    MC_MoveSelfTuning(&b.axis, execute, &b.fs, cur_height, &b.out.Done, &b.out.Busy, &b.out.Active,
                      &b.out.CommandAborted, &b.out.Error, &b.out.ErrorID, &cf, &fh, &acc);
  }
};

// Plays the kernel writing its measurements into the entry. It sets no progress flag, so tests
// call it before finish_done or finish_error: the values have to be there when the block sees the
// end. Capacitances are doubles here and int32 at the block's outputs.
void Results(Axis_Cmd_t& e, double accuracy, double stability, double hit, double body) {
  MoveHeightCalibrate_ctrl& h = e.CmdData.HeightCalibrate;
  h.Accuracy = accuracy;
  h.Stability = stability;
  h.HitPanelCap = hit;
  h.BodyCap = body;
}

TEST(HeightCalibrate, ShowsTheResultsAndHoldsThemWithTheOutcome) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_StandStill);
  HeightCal c;
  c.call(true, 3);
  EXPECT_EQ(c.b.out, out(false, true, false, false, false, 0));  // Busy already in the call that posts
  // e refers to the queue entry itself, so what the test writes through it is what the block reads
  // at its next call.
  Axis_Cmd_t& e = nc.cmd(0, 0);
  EXPECT_EQ(e.Type, AxisCmd_Calibration);
  EXPECT_EQ(e.CmdData.HeightCalibrate.type, 3);
  EXPECT_EQ(c.hit, -1);  // results untouched until the run answers

  nc_ring::mark_active(e);
  Results(e, 0.01, 0.02, 123.9, -2.5);
  c.call(true);
  EXPECT_EQ(c.b.out, out(false, true, false, false, false, 0));
  EXPECT_EQ(c.accuracy, 0.01);
  EXPECT_EQ(c.stability, 0.02);
  EXPECT_EQ(c.hit, 123);  // toward zero
  EXPECT_EQ(c.body, -2);

  Results(e, 0.5, 0.25, 4000.75, 77.0);
  nc_ring::finish_done(e);
  c.call(true);
  EXPECT_EQ(c.b.out, out(true, false, false, false, false, 0));
  EXPECT_EQ(c.hit, 4000);
  // Overwriting the entry after the end shows that the block kept its own copy: hit stays 4000 and
  // does not become 9.
  Results(e, 9.0, 9.0, 9.0, 9.0);  // the slot is the kernel's again
  c.call(true);
  EXPECT_EQ(c.b.out, out(true, false, false, false, false, 0));
  EXPECT_EQ(c.accuracy, 0.5);
  EXPECT_EQ(c.stability, 0.25);
  EXPECT_EQ(c.hit, 4000);
  EXPECT_EQ(c.body, 77);
  c.call(false);
  EXPECT_EQ(c.b.out, out(false, false, false, false, false, 0));
  EXPECT_EQ(c.accuracy, 0.0);
  EXPECT_EQ(c.stability, 0.0);
  EXPECT_EQ(c.hit, 0);
  EXPECT_EQ(c.body, 0);
}

// A capacitance that is no number or beyond the int32 range reads 0 or the nearest end.
TEST(HeightCalibrate, CapacitancesAreTruncatedForEveryDouble) {
  // Values are cut toward zero and limited to int32: 2147483647.5 becomes 2147483647 and -0.99
  // becomes 0. A plain cast of 1e12 or NaN would be undefined, hence the separate rows.
  struct Case {
    double value;
    int32_t shown;
  } cases[] = {
      {123.9, 123},
      {-2.5, -2},
      {-0.99, 0},
      {kNaN, 0},
      {1e12, INT32_MAX},
      {-1e12, INT32_MIN},
      {2147483647.5, INT32_MAX},
      {-2147483648.7, INT32_MIN},
      {std::numeric_limits<double>::infinity(), INT32_MAX},
      {-std::numeric_limits<double>::infinity(), INT32_MIN},
  };
  for (const Case& k : cases) {
    NcStandIn nc;
    nc.set_state(0, MC_Axis_StandStill);
    HeightCal c;
    c.call(true);
    // The entry is not marked active, yet the next call shows the values: results appear while the
    // run is still pending.
    Results(nc.cmd(0, 0), 0.0, 0.0, k.value, k.value);
    c.call(true);
    EXPECT_EQ(c.hit, k.shown) << k.value;
    EXPECT_EQ(c.body, k.shown) << k.value;
  }
}

TEST(HeightCalibrate, AbortedRunShowsCommandAbortedAndNoResults) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_StandStill);
  HeightCal c;
  c.call(true);
  Axis_Cmd_t& e = nc.cmd(0, 0);
  Results(e, 0.1, 0.2, 30.0, 40.0);
  c.call(true);
  EXPECT_EQ(c.hit, 30);
  // The abort code is turned into CommandAborted, with Error and ErrorID at 0, and the results
  // already shown (hit 30) go back to 0.
  nc_ring::finish_error(e, MC_ERROR_COMMANDABORT);
  for (int i = 0; i < 2; ++i) {
    c.call(true);
    EXPECT_EQ(c.b.out, out(false, false, false, true, false, 0));
    EXPECT_EQ(c.accuracy, 0.0);
    EXPECT_EQ(c.hit, 0);
    EXPECT_EQ(c.body, 0);
  }
}

TEST(HeightCalibrate, RefusedRunStaysBusyUntilExecuteFalls) {
  struct Case {
    int32_t state;
    uint16_t code;
  } cases[] = {
      {MC_Axis_Following, MC_ERROR_AXIS_IS_FOLLOWING},
      {MC_Axis_Calibration, MC_ERROR_AXIS_IS_CALIBRATING},
      {MC_Axis_SelfTuning, MC_ERROR_AXIS_IS_SELFTUNING},
  };
  for (const Case& k : cases) {
    NcStandIn nc;
    nc.set_state(0, k.state);  // the live state: the mirror is not consulted
    HeightCal c;
    c.call(true);
    // Busy follows Execute here, so it stands beside Error even though no entry was posted. A
    // caller waiting for Busy to fall would wait until Execute is dropped.
    EXPECT_EQ(c.b.out, out(false, true, false, false, true, k.code)) << k.state;
    c.call(true);
    EXPECT_EQ(c.b.out, out(false, true, false, false, true, k.code)) << k.state;
    EXPECT_TRUE(nc_ring::empty(nc.axis(0).CmdQueue));
    c.call(false);
    EXPECT_EQ(c.b.out, out(false, false, false, false, false, 0));
  }
}

TEST(RealtimeCalibrate, SwitchFollowsEnableWhateverTheRunDoes) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_StandStill);
  const uint8_t& sw = nc.axis(0).Special[SpecialCmd_RTCali].RTCali;
  RtCal c;
  // Enable alone sets the switch; without an Execute edge no entry is queued and Busy stays 0.
  c.call(false, true);
  EXPECT_EQ(sw, 1);
  EXPECT_TRUE(nc_ring::empty(nc.axis(0).CmdQueue));
  EXPECT_EQ(c.b.out, out(false, false, false, false, false, 0));
  EXPECT_EQ(c.succeeded, 0);

  c.call(true, true, true);
  Axis_Cmd_t& e = nc.cmd(0, 0);
  EXPECT_EQ(e.Type, AxisCmd_RTCalibration);
  EXPECT_EQ(e.CmdData.RTCalibrate.Force, 1);
  // Dropping enable during the run clears the switch at once, and the run goes on: Busy stays 1.
  c.call(true, false);
  EXPECT_EQ(sw, 0);
  EXPECT_EQ(c.b.out, out(false, true, false, false, false, 0));
  e.CmdData.RTCalibrate.Succeeded = 1;
  nc_ring::finish_done(e);
  c.call(true, false);
  EXPECT_EQ(c.b.out, out(true, false, false, false, false, 0));
  EXPECT_EQ(c.succeeded, 1);
  // The entry changes after the run has ended, but the block still shows the 1 it took over at the
  // end. Falling Execute resets it.
  e.CmdData.RTCalibrate.Succeeded = 0;
  c.call(true, true);
  EXPECT_EQ(c.succeeded, 1);  // held
  EXPECT_EQ(sw, 1);
  c.call(false, true);
  EXPECT_EQ(c.succeeded, 0);
  EXPECT_EQ(c.b.out, out(false, false, false, false, false, 0));
}

// An abort keeps what the run had reached; a failure shows its code.
TEST(RealtimeCalibrate, AbortAndFailureWhileExecuteIsHeld) {
  for (int32_t code : {int32_t{MC_ERROR_COMMANDABORT}, int32_t{MC_ERROR_RTCALI_BODY_DCAP_TOO_LARGE}}) {
    NcStandIn nc;
    nc.set_state(0, MC_Axis_StandStill);
    RtCal c;
    c.call(true, true);
    Axis_Cmd_t& e = nc.cmd(0, 0);
    e.CmdData.RTCalibrate.Succeeded = 1;
    nc_ring::finish_error(e, code);
    c.call(true, true);
    // An abort gives CommandAborted with ErrorID 0; the other code gives Error with that code. In
    // both cases succeeded keeps the 1, unlike height calibration, which zeroes its results on an
    // abort.
    const bool aborted = code == MC_ERROR_COMMANDABORT;
    EXPECT_EQ(c.b.out, out(false, false, false, aborted, !aborted, aborted ? 0 : code)) << code;
    EXPECT_EQ(c.succeeded, 1) << code;
  }
}

TEST(MoveSelfTuning, MeasuredHeightReachesTheRunningEntryOnly) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_Following);  // the live state is not consulted
  Tuning t;
  t.b.axis.NCTOPLC.AXISSTATE = MC_Axis_StandStill;
  t.call(true, 1.5);
  // Busy is still 0 in the call that posts, where MC_HeightCalibrate would already show it; it
  // appears once the entry is seen running.
  EXPECT_EQ(t.b.out, out(false, false, false, false, false, 0));
  Axis_Cmd_t& e = nc.cmd(0, 0);
  EXPECT_EQ(e.Type, AxisCmd_SelfTuning);
  EXPECT_EQ(e.CmdData.MoveSelfTuning.CurHeight, 1.5);
  nc_ring::mark_active(e);
  e.CmdData.MoveSelfTuning.CF = 0.7;
  t.call(false, 1.75);  // Execute falling does not end the run
  EXPECT_EQ(e.CmdData.MoveSelfTuning.CurHeight, 1.75);
  EXPECT_EQ(t.b.out, out(false, true, true, false, false, 0));
  EXPECT_EQ(t.cf, 0.7);
  // Execute rises again while the entry runs, and the same entry takes height 2.0.
  t.call(true, 2.0);
  EXPECT_EQ(e.CmdData.MoveSelfTuning.CurHeight, 2.0);

  MoveSelfTuning_ctrl& r = e.CmdData.MoveSelfTuning;
  r.CF = 0.9;
  r.FH = 1.1;
  r.Acc = 2500.0;
  nc_ring::finish_done(e);
  t.call(true, 3.0);  // the call that sees the end writes nothing
  EXPECT_EQ(r.CurHeight, 2.0);
  EXPECT_EQ(t.b.out, out(true, false, false, false, false, 0));
  EXPECT_EQ(t.cf, 0.9);
  EXPECT_EQ(t.fh, 1.1);
  EXPECT_EQ(t.acc, 2500.0);
  t.call(true, 4.0);
  EXPECT_EQ(r.CurHeight, 2.0);
  EXPECT_EQ(t.acc, 2500.0);
  t.call(false, 4.0);
  EXPECT_EQ(t.b.out, out(false, false, false, false, false, 0));
  EXPECT_EQ(t.cf, 0.0);

  // Admission on the mirror.
  Tuning refused;
  // The states are the reverse of those above: mirror following, live axis at standstill. The
  // refusal therefore comes from the mirror.
  refused.b.axis.NCTOPLC.AXISSTATE = MC_Axis_Following;
  nc.set_state(0, MC_Axis_StandStill);
  refused.call(true, 1.0);
  EXPECT_EQ(refused.b.out, out(false, false, false, false, true, MC_ERROR_AXIS_IS_FOLLOWING));
}

// ---- suppression switches ------------------------------------------------------------------------

struct Switches {
  IEC_BOOL enabled = 0, busy = 0, error = 0;
  uint16_t id = 0;
};

bool operator==(const Switches& a, const Switches& b) {
  return a.enabled == b.enabled && a.busy == b.busy && a.error == b.error && a.id == b.id;
}
std::ostream& operator<<(std::ostream& os, const Switches& s) {
  return os << "{Enabled " << int(s.enabled) << ", Busy " << int(s.busy) << ", Error " << int(s.error) << ", " << s.id
            << "}";
}
Switches sw(IEC_BOOL enabled, IEC_BOOL busy, IEC_BOOL error, uint16_t id) { return Switches{enabled, busy, error, id}; }

TEST(Suppression, LevelsOutsideTheirRangeLeaveTheSlotAlone) {
  struct Case {
    bool vibration;
    // Vibration takes levels 1 to 10, so 0 and 11 are the nearest refused values. Resonance
    // refuses -1, takes 0 and still takes 1000.
    int32_t level;
    uint16_t code;  // 0: accepted
  } cases[] = {
      {true, 1, 0},
      {true, 10, 0},
      {true, 0, MC_ERROR_ANVS_LEVEL_ERROR},
      {true, 11, MC_ERROR_ANVS_LEVEL_ERROR},
      {true, INT32_MIN, MC_ERROR_ANVS_LEVEL_ERROR},
      {false, 0, 0},
      {false, 1000, 0},
      {false, -1, MC_ERROR_ANRS_LEVEL_ERROR},
  };
  for (const Case& c : cases) {
    NcStandIn nc;
    AXIS_REF axis{};
    MC_MotionSpecial& slot = nc.axis(0).Special[c.vibration ? SpecialCmd_Anvs : SpecialCmd_Anrs];
    // Switched on earlier with level 5.
    slot.Anvs.Enable = 1;
    slot.Anvs.Level = 5;
    slot.Anvs.MoveVel = 7.0;
    // A refused level has to leave this whole slot as it was, with suppression on at the earlier
    // level 5, so the comparison below covers its bytes and not just the level.
    const MC_MotionSpecial before = slot;
    Switches s;
    if (c.vibration)
      MC_VibrationSuppression(&axis, true, c.level, 20.0, &s.enabled, &s.busy, &s.error, &s.id);
    else
      MC_ResonanceSuppression(&axis, true, c.level, &s.enabled, &s.busy, &s.error, &s.id);
    if (c.code != 0) {
      EXPECT_EQ(s, sw(false, false, true, c.code)) << c.level;
      EXPECT_EQ(std::memcmp(&slot, &before, sizeof(slot)), 0) << c.level;
    } else {
      EXPECT_EQ(s, sw(true, false, false, 0)) << c.level;
      if (c.vibration) {
        EXPECT_EQ(slot.Anvs.Enable, 1);
        EXPECT_EQ(slot.Anvs.Level, c.level);
        EXPECT_EQ(slot.Anvs.MoveVel, 20.0);
      } else {
        EXPECT_EQ(slot.Anrs.Enable, 1);
        EXPECT_EQ(slot.Anrs.Level, c.level);
      }
    }
  }
}

TEST(Suppression, BusyWhileTheAxisFollowsAndErrorUntilEnableFalls) {
  NcStandIn nc;
  AXIS_REF axis{};
  axis.NCADDR = 2;
  const ManageAnvs_ctrl& anvs = nc.axis(2).Special[SpecialCmd_Anvs].Anvs;
  const ManageEdgeAnvs_ctrl& edge = nc.axis(2).Special[SpecialCmd_EdgeAnvs].EdgeAnvs;
  Switches v, e;
  // Both blocks share Enable, but the edge block has no level input, so a bad level affects v and
  // leaves e as it was.
  auto call = [&](bool enable, int32_t level) {
    MC_VibrationSuppression(&axis, enable, level, 15.0, &v.enabled, &v.busy, &v.error, &v.id);
    MC_EdgeVibrationSuppression(&axis, enable, &e.enabled, &e.busy, &e.error, &e.id);
  };
  call(true, 3);
  EXPECT_EQ(v, sw(true, false, false, 0));
  EXPECT_EQ(e, sw(true, false, false, 0));
  EXPECT_EQ(edge.Enable, 1);
  axis.NCTOPLC.AXISSTATE = MC_Axis_Following;  // the status mirror, as MC_Power refreshes it
  call(true, 3);
  EXPECT_EQ(v, sw(true, true, false, 0));
  EXPECT_EQ(e, sw(true, true, false, 0));

  // Level 12 turns Enabled off at the output but writes nothing to the slot: the kernel stays on
  // at level 3. Enabled reading 0 is therefore no proof that suppression is off.
  call(true, 12);
  EXPECT_EQ(v, sw(false, false, true, MC_ERROR_ANVS_LEVEL_ERROR));
  EXPECT_EQ(anvs.Enable, 1);  // still on in the kernel
  EXPECT_EQ(anvs.Level, 3);
  call(true, 4);  // accepted, the error stays until Enable falls
  EXPECT_EQ(v, sw(true, true, true, MC_ERROR_ANVS_LEVEL_ERROR));
  EXPECT_EQ(anvs.Level, 4);
  // Enable falling is written to both slots and also clears the held error, with the axis still
  // following.
  call(false, 4);
  EXPECT_EQ(v, sw(false, false, false, 0));
  EXPECT_EQ(e, sw(false, false, false, 0));
  EXPECT_EQ(anvs.Enable, 0);
  EXPECT_EQ(edge.Enable, 0);
}

}  // namespace
