// Self-tuning of a height axis: the head follows down to 1.0, two test strokes of 10.0 up and
// down record the data sets the auxiliary application evaluates, and the head returns to its
// start with the application's results in the command.
#include <gtest/gtest.h>

#include <cmath>

#include "nc/tests/nc_aux_rig.h"

namespace {

constexpr double kHeight = 5.0;  // the head starts this far above the sheet

class TuneRig : public AuxRig {
 public:
  explicit TuneRig(double height = kHeight) : AuxRig(height) {
    para(0).dData[SelfTuningVel] = 20.0;
    aux().Axis[0].stTuning = AuxSelfTuning_t{};
  }

  int selftune(double cur_height = 0.0) {
    Axis_Cmd_t e{};
    e.Type = AxisCmd_SelfTuning;
    e.CmdData.MoveSelfTuning.CurHeight = cur_height;
    slot = post_cmd(e);
    return slot;
  }
  bool run_until_state(int state, int limit = 20000) {
    for (int i = 0; i < limit; ++i) {
      if (priv(0).iCurMode == Mode_SelfTuning && priv(0).stSelfTuning.iSwitchFlag == state) return true;
      run();
    }
    return false;
  }
  int slot = -1;
};

// Checks one data set against the start values of its strokes: at most 25 samples up and 50 in
// all, in time order from cycle 1, each within the window by the signal it followed and at
// least 0.2 on from the sample before in the stroke's direction.
void CheckDataSet(const AuxSelfTuning_t &d, const NC_SelfTuning_t &st, double lo, double hi) {
  ASSERT_GT(d.mid, 0);
  ASSERT_LE(d.mid, 25);
  ASSERT_GT(d.count, d.mid);
  ASSERT_LE(d.count, 50);
  EXPECT_GE(d.t[0], 1.0);
  for (int i = 0; i < d.count; ++i) {
    if (i > 0) {
      EXPECT_GT(d.t[i], d.t[i - 1]) << i;
    }
    const double dx1 = d.TuneData1[i] - st.data1_s, dx2 = d.TuneData2[i] - st.data2_s;
    EXPECT_TRUE((dx1 >= lo && dx1 <= hi) || (dx2 >= lo && dx2 <= hi)) << i;
    if (i == 0 || i == d.mid) continue;
    const double up = i < d.mid ? 1.0 : -1.0;
    const double step = std::fmax(up * (d.TuneData1[i] - d.TuneData1[i - 1]), up * (d.TuneData2[i] - d.TuneData2[i - 1]));
    EXPECT_GE(step, 0.2 - 1e-9) << i;
  }
  EXPECT_EQ(st.pos_min, lo);
  EXPECT_EQ(st.pos_max, hi);
}

TEST(SelfTuning, FollowsDownStrokesAndReturnsWithTheResults) {
  TuneRig k;
  k.canned.fh = 4.25;
  k.canned.cf_negative = 1.75;
  k.canned.cf_positive = 9.0;
  const double start = k.priv(0).fCurSetPos;
  double lowest_gap = 1e9;
  int cycles = 0;
  for (k.selftune(); cycles < 20000 && !k.cmd(0, k.slot).Done && !k.cmd(0, k.slot).Error; ++cycles) {
    k.run();
    // The strokes begin at the follow height, once following has stopped.
    if (k.priv(0).stSelfTuning.iSwitchFlag == 30 && k.priv(0).stSelfTuning.iCollectState == 0) {
      EXPECT_NEAR(k.gap(), 1.0, 0.15);
    }
    lowest_gap = std::fmin(lowest_gap, k.gap());
  }
  const Axis_Cmd_t &e = k.cmd(0, k.slot);
  ASSERT_TRUE(e.Done) << "error " << e.ErrorID;
  EXPECT_EQ(e.CmdData.MoveSelfTuning.FH, 4.25);
  EXPECT_EQ(e.CmdData.MoveSelfTuning.CF, 1.75);
  EXPECT_EQ(k.priv(0).iCurMode, Mode_IDLE);
  EXPECT_GT(lowest_gap, 0.5);
  EXPECT_NEAR(k.priv(0).fCurSetPos, start, 1e-9);
  k.run(50);
  EXPECT_NEAR(k.priv(0).fCurActPos, start, 0.0015);

  ASSERT_EQ(k.data_sets.size(), 2u);
  ASSERT_EQ(k.log.size(), 2u);
  EXPECT_EQ(k.log[0].event, auxsim::Event::TuneFH);
  EXPECT_EQ(k.log[1].event, auxsim::Event::TuneCF);
  // First set: actual position and height, window 0.5 .. 3.5; second: set position and the
  // actual position shifted by the lag, window 3.5 .. 6.5.
  CheckDataSet(k.data_sets[0], k.data_set_starts[0], 0.5, 3.5);
  CheckDataSet(k.data_sets[1], k.data_set_starts[1], 3.5, 6.5);
  // The first samples up follow the position; the first one more than 3.0 up hands over to
  // the height, whose samples then lie 0.2 apart.
  const AuxSelfTuning_t &first = k.data_sets[0];
  const double pos0 = k.data_set_starts[0].data1_s;
  int handover = -1;
  for (int i = 0; i < first.mid && handover < 0; ++i)
    if (first.TuneData1[i] - pos0 > 3.0) handover = i;
  ASSERT_GT(handover, 0);
  for (int i = 1; i <= handover; ++i) EXPECT_GE(first.TuneData1[i] - first.TuneData1[i - 1], 0.2 - 1e-9) << i;
  for (int i = handover + 1; i < first.mid; ++i) {
    EXPECT_GE(first.TuneData2[i] - first.TuneData2[i - 1], 0.2 - 1e-9) << i;
  }
}

TEST(SelfTuning, Failures) {
  struct Case {
    const char *name;
    std::function<void(TuneRig &)> setup;
    std::function<void(TuneRig &)> each_cycle;  // may be empty
    int error;
    bool moved;  // the head left its start by more than 0.01
  } cases[] = {
      // The sheet rises to the nozzle while following stops.
      {"the head rests on the sheet", {},
       [](TuneRig &k) {
         if (k.priv(0).stSelfTuning.iSwitchFlag == 20) k.surface = k.priv(0).fCurActPos;
       },
       MC_ERROR_SELFTUNING_HIT_PANEL, true},
      // External set position 50 (internal 0 plus the offset): 60 lies beyond 55 - 0.5.
      {"no room for the stroke below the upper limit",
       [](TuneRig &k) {
         k.surface = -1.0;
         k.priv(0).fDelta = 50.0;
         k.para(0).dData[SWLimitPos] = 55.0;
       },
       {}, MC_ERROR_SELFTUNING_TRAVEL_TOO_SMALL, false},
      {"the upper limit switched off leaves room",
       [](TuneRig &k) {
         k.surface = -1.0;
         k.priv(0).fDelta = 50.0;
         k.para(0).dData[SWLimitPos] = 55.0;
         k.para(0).bData[EnableLimitPos] = 0;
       },
       {}, 0, true},
      {"the application reports an error", [](TuneRig &k) { k.canned.tune_error = 7; }, {}, 7, true},
      {"the application reports error 1", [](TuneRig &k) { k.canned.tune_error = 1; }, {}, 1, true},
      {"following times out", [](TuneRig &k) { k.para(0).dData[FollowTimeOut] = 0.05; }, {},
       MC_ERROR_FOLLOW_TIME_OUT, true},
      {"no follow velocity", [](TuneRig &k) { k.para(0).dData[FollowVel] = 0.0; }, {},
       MC_ERROR_AXIS_CONFIG_ERROR, false},
      {"no follow acceleration", [](TuneRig &k) { k.para(0).dData[FollowAcc] = 0.0; }, {},
       MC_ERROR_AXIS_CONFIG_ERROR, false},
      {"follow deceleration no number", [](TuneRig &k) { k.para(0).dData[FollowDcc] = std::nan(""); }, {},
       MC_ERROR_AXIS_CONFIG_ERROR, false},
      {"no stroke velocity", [](TuneRig &k) { k.para(0).dData[SelfTuningVel] = 0.0; }, {},
       MC_ERROR_AXIS_CONFIG_ERROR, false},
      {"the drive drops out during a stroke", {},
       [](TuneRig &k) {
         if (k.priv(0).stSelfTuning.iSwitchFlag == 40) k.pins(0).driveStatus = 0;
       },
       MC_ERROR_AXIS_NO_POWER, true},
  };
  for (const Case &c : cases) {
    TuneRig k;
    if (c.setup) c.setup(k);
    k.selftune();
    bool moved = false;
    for (int i = 0; i < 20000 && !k.cmd(0, k.slot).Done && !k.cmd(0, k.slot).Error; ++i) {
      if (c.each_cycle) c.each_cycle(k);
      k.run();
      moved = moved || std::fabs(k.priv(0).fCurActPos) > 0.01;
    }
    const Axis_Cmd_t &e = k.cmd(0, k.slot);
    EXPECT_EQ(e.ErrorID, c.error) << c.name;
    EXPECT_EQ(e.Error, c.error != 0) << c.name;
    EXPECT_EQ(e.Done, c.error == 0) << c.name;
    // Following abandoned at its time-out still brakes: the axis stays following until it is at
    // rest, and only then is idle.
    const bool braking = c.error == MC_ERROR_FOLLOW_TIME_OUT;
    EXPECT_EQ(k.priv(0).iCurMode, braking ? Mode_FollowOut : Mode_IDLE) << c.name;
    for (int i = 0; i < 1000 && k.priv(0).iCurMode != Mode_IDLE; ++i) k.run();
    EXPECT_EQ(k.priv(0).iCurMode, Mode_IDLE) << c.name;
    EXPECT_FALSE(k.priv(0).stFollow.active) << c.name;
    EXPECT_EQ(moved, c.moved) << c.name;
    if (c.error != 0) {
      EXPECT_EQ(e.CmdData.MoveSelfTuning.FH, 0.0) << c.name;
    }
  }
}

// With HeightType clear the following and the checks run on the height the PLC writes into
// the command while it runs.
TEST(SelfTuning, RunsOnTheHeightThePlcWrites) {
  TuneRig k;
  k.para(0).bData[HeightType] = 0;
  k.selftune(kHeight);
  for (int i = 0; i < 20000 && !k.cmd(0, k.slot).Done && !k.cmd(0, k.slot).Error; ++i) {
    k.cmd(0, k.slot).CmdData.MoveSelfTuning.CurHeight = k.gap();
    k.run();
  }
  EXPECT_TRUE(k.cmd(0, k.slot).Done) << k.cmd(0, k.slot).ErrorID;
  EXPECT_EQ(k.data_sets.size(), 2u);
}

// A height following cannot trust ends the self-tuning with 115 and following brakes to rest,
// the nozzle clear of the sheet: the PLC's height turning into no number (at the first cycle, or
// while following down), or the kernel's own reading frozen while following down. (A command
// that carries no number is refused as it comes.)
TEST(SelfTuning, AHeightItCannotTrustEndsIt) {
  struct Case {
    const char *name;
    bool own;  // HeightType: the kernel measures the height itself
    int good;  // cycles with a good height before it goes bad
    int error;
  } cases[] = {
      {"the PLC's height no number in the command", false, 0, MC_ERROR_PARAMETER_NOT_CORRECT},
      {"the PLC's height turns into no number as following starts", false, 1, MC_ERROR_CURHEIGHT_NOT_CORRECT},
      {"the PLC's height turns into no number while following down", false, 100, MC_ERROR_CURHEIGHT_NOT_CORRECT},
      {"the reading freezes while following down", true, 100, MC_ERROR_CURHEIGHT_NOT_CORRECT},
  };
  for (const Case &c : cases) {
    TuneRig k;
    k.para(0).bData[HeightType] = c.own;
    int cycle = 0;
    uint32_t held = 0;
    k.sensor = [&]() {
      if (cycle <= c.good) held = k.SheetReading(k.gap());
      return held;
    };
    k.selftune(kHeight);
    double lowest = k.gap();
    for (; cycle < 20000 && !k.cmd(0, k.slot).Done && !k.cmd(0, k.slot).Error; ++cycle) {
      k.cmd(0, k.slot).CmdData.MoveSelfTuning.CurHeight = cycle < c.good ? k.gap() : NAN;
      k.run();
      lowest = std::fmin(lowest, k.gap());
    }
    const Axis_Cmd_t &e = k.cmd(0, k.slot);
    EXPECT_TRUE(e.Error) << c.name;
    EXPECT_EQ(e.ErrorID, c.error) << c.name;
    for (int i = 0; i < 2000 && k.priv(0).iCurMode != Mode_IDLE; ++i) {
      k.run();
      lowest = std::fmin(lowest, k.gap());
    }
    EXPECT_EQ(k.priv(0).iCurMode, Mode_IDLE) << c.name;
    EXPECT_FALSE(k.priv(0).stFollow.active) << c.name;
    EXPECT_GT(lowest, 1.0) << c.name;
    const double at = k.priv(0).fCurSetPos;
    k.run(100);
    EXPECT_EQ(k.priv(0).fCurSetPos, at) << c.name;
  }
}

// A request an aborted run left unanswered is withdrawn as the next run starts: the application,
// back only now, answers the new run's data sets, not the old one's in their place.
TEST(SelfTuning, RequestLeftByAnAbortedRunIsWithdrawn) {
  TuneRig k;
  k.serving = false;
  k.selftune();
  ASSERT_TRUE(k.run_until_state(35));
  const int reset = k.post_reset();
  k.run_until_answered(reset, 5000);
  ASSERT_TRUE(k.cmd(0, k.slot).Error);
  ASSERT_TRUE(k.aux().Axis[0].stTuning.bCalFH_Request);
  k.selftune();
  k.run();
  EXPECT_FALSE(k.aux().Axis[0].stTuning.bCalFH_Request);
  k.serving = true;
  ASSERT_LT(k.run_until_answered(k.slot), 20000);
  EXPECT_TRUE(k.cmd(0, k.slot).Done) << k.cmd(0, k.slot).ErrorID;
  // Each answer was given to a data set of this run, complete when it was asked for.
  ASSERT_EQ(k.log.size(), 2u);
  EXPECT_EQ(k.log[0].event, auxsim::Event::TuneFH);
  EXPECT_EQ(k.log[1].event, auxsim::Event::TuneCF);
  for (const auxsim::Served &s : k.log) EXPECT_GT(s.mid, 0);
}

TEST(SelfTuning, ResetOrStopOnTheWay) {
  struct Case {
    const char *name;
    int state;
    bool serving;
    bool stop;  // a stop, else a reset
  } cases[] = {
      {"reset while waiting for the application", 35, false, false},
      {"stop while following", 10, true, true},
      {"stop during a stroke", 30, true, true},
  };
  for (const Case &c : cases) {
    TuneRig k;
    k.serving = c.serving;
    k.selftune();
    ASSERT_TRUE(k.run_until_state(c.state)) << c.name;
    k.run(20);
    ASSERT_EQ(k.priv(0).iCurMode, Mode_SelfTuning) << c.name;
    const int s = c.stop ? k.post_stop(0, 1000.0f) : k.post_reset();
    // The stop is answered only once the self-tuning's motion is at rest.
    int i = 0;
    for (; i < 5000 && !k.cmd(0, s).Done && !k.cmd(0, s).Error; ++i) {
      k.run();
      if (!k.cmd(0, s).Done) continue;
      EXPECT_FALSE(k.priv(0).stFollow.active) << c.name;
      EXPECT_TRUE(!k.priv(0).stPlan.active || k.priv(0).stPlan.done) << c.name;
    }
    EXPECT_TRUE(k.cmd(0, s).Done) << c.name << " " << k.cmd(0, s).ErrorID;
    const Axis_Cmd_t &e = k.cmd(0, k.slot);
    EXPECT_TRUE(e.Error) << c.name;
    EXPECT_EQ(e.ErrorID, MC_ERROR_COMMANDABORT) << c.name;
    EXPECT_EQ(k.priv(0).iCurMode, Mode_IDLE) << c.name;
    const double at = k.priv(0).fCurActPos;
    k.run(50);
    EXPECT_NEAR(k.priv(0).fCurActPos, at, 1e-9) << c.name;
  }
}

// Following abandoned at its time-out still brakes when the command is answered: a move posted
// then starts only once the head is at rest, and is Done at its target.
TEST(SelfTuning, NextEntryWaitsForFollowingAbandonedAtItsTimeOut) {
  TuneRig k;
  k.para(0).dData[FollowTimeOut] = 0.05;
  k.selftune();
  ASSERT_LT(k.run_until_answered(k.slot), 20000);
  ASSERT_EQ(k.cmd(0, k.slot).ErrorID, MC_ERROR_FOLLOW_TIME_OUT);
  ASSERT_LT(k.priv(0).stFollow.v_out, -1.0);  // still coming down
  const int move = k.post(0, AxisCmd_Absolute, 2.0, MC_Aborting);
  int braking = 0;
  for (int i = 0; i < 5000 && !k.entry(0, move).Done && !k.entry(0, move).Error; ++i) {
    k.run();
    if (k.priv(0).stFollow.active) {
      ++braking;
      EXPECT_FALSE(k.priv(0).stPlan.active) << i;  // the move waits
    }
  }
  EXPECT_GT(braking, 5);
  ASSERT_TRUE(k.entry(0, move).Done) << k.entry(0, move).ErrorID;
  EXPECT_NEAR(k.set_pos(0), 2.0, 1e-6);
}

// The sample count the application reads in the auxiliary segment is a copy: whatever is
// written there while the strokes are recorded indexes nothing, and the data sets come out as
// without it.
TEST(SelfTuning, SampleCountInTheSegmentIndexesNothing) {
  auto run = [](TuneRig &k, bool garbage) {
    const int32_t junk[] = {-3, -100000000, 1000000, 49, 50, 25};
    k.selftune();
    for (int i = 0; i < 20000 && !k.cmd(0, k.slot).Done && !k.cmd(0, k.slot).Error; ++i) {
      const int st = k.priv(0).stSelfTuning.iSwitchFlag;
      if (garbage && (st == 30 || st == 40)) {
        k.aux().Axis[0].stTuning.count = junk[i % 6];
        k.aux().Axis[0].stTuning.mid = junk[(i + 3) % 6];
      }
      k.run();
    }
  };
  TuneRig clean;
  run(clean, false);
  ASSERT_TRUE(clean.cmd(0, clean.slot).Done);
  TuneRig k;
  AuxCalibration_t &cali = k.aux().Axis[0].stCali;
  cali.C_body = 123456;
  cali.Travel = 6.5;
  run(k, true);
  ASSERT_TRUE(k.cmd(0, k.slot).Done) << k.cmd(0, k.slot).ErrorID;
  EXPECT_EQ(cali.C_body, 123456);
  EXPECT_EQ(cali.Travel, 6.5);
  ASSERT_EQ(k.data_sets.size(), clean.data_sets.size());
  for (size_t s = 0; s < k.data_sets.size(); ++s) {
    const AuxSelfTuning_t &got = k.data_sets[s], &want = clean.data_sets[s];
    ASSERT_EQ(got.count, want.count) << s;
    EXPECT_EQ(got.mid, want.mid) << s;
    for (int i = 0; i < want.count; ++i) {
      EXPECT_EQ(got.TuneData1[i], want.TuneData1[i]) << s << " " << i;
      EXPECT_EQ(got.TuneData2[i], want.TuneData2[i]) << s << " " << i;
      EXPECT_EQ(got.t[i], want.t[i]) << s << " " << i;
    }
  }
}

TEST(SelfTuning, StopOfAnIdleAxisIsAtRestAtOnce) {
  TuneRig k;
  EXPECT_EQ(NC_SelfTuning_Stop(0), 1);
}

}  // namespace
