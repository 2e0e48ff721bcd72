// Height calibration: the head searches down for the touch, settles, measures 100 readings at
// each calibration height within reach and at the top, the auxiliary application fits the
// mapping, and the command reports the rating of the fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "nc/tests/nc_aux_rig.h"

namespace {

constexpr double kHeight = 8.0;  // the head starts this far above the sheet
constexpr double kTop = 10.0;    // the calibration's upper coordinate (18 above the sheet)

class CalRig : public AuxRig {
 public:
  CalRig() : AuxRig(kHeight) {
    MC_Axis_para &p = para(0);
    p.dData[CalCapStep] = 30000.0;
    p.dData[CalCapSumStep] = 5000.0;
    p.dData[FindBoardVel] = 2.0;
    p.dData[LeaveBoardVel] = 20.0;
    p.dData[CalOverUpCoord] = kTop;
    // 0.2, 0.4, ..., 6.0, each a decimal literal as the loader reads it.
    static const double kH[30] = {0.2, 0.4, 0.6, 0.8, 1.0, 1.2, 1.4, 1.6, 1.8, 2.0, 2.2, 2.4, 2.6, 2.8, 3.0,
                                  3.2, 3.4, 3.6, 3.8, 4.0, 4.2, 4.4, 4.6, 4.8, 5.0, 5.2, 5.4, 5.6, 5.8, 6.0};
    p.stCali.num = 30;
    for (int i = 0; i < 30; ++i) p.stCali.H[i] = kH[i];
    aux().Axis[0].stCali = AuxCalibration_t{};  // no mapping until the fit
  }

  int calibrate() {
    Axis_Cmd_t e{};
    e.Type = AxisCmd_Calibration;
    return post_cmd(e);
  }
  // Runs until the calibration reaches step `state` (at most `limit` cycles).
  bool run_until_state(int state, int limit = 50000) {
    for (int i = 0; i < limit; ++i) {
      if (priv(0).iCurMode == Mode_Calibration && priv(0).stCalibration.iMoveSwitchFlag == state) return true;
      run();
    }
    return false;
  }
  std::vector<auxsim::Served> served(auxsim::Event ev) const {
    std::vector<auxsim::Served> out;
    for (const auxsim::Served &s : log)
      if (s.event == ev) out.push_back(s);
    return out;
  }
};

TEST(HeightCalibration, MeasuresEveryHeightInReachAndRatesTheFit) {
  CalRig k;
  const int slot = k.calibrate();
  ASSERT_LT(k.run_until_answered(slot), 50000);
  const Axis_Cmd_t &e = k.cmd(0, slot);
  ASSERT_TRUE(e.Done) << "error " << e.ErrorID;
  EXPECT_EQ(k.priv(0).iCurMode, Mode_IDLE);

  const NC_Calibration_t &c = k.priv(0).stCalibration;
  const double touch = c.steppos - k.surface;  // where the reading showed the touch
  EXPECT_GE(touch, -0.01);
  EXPECT_LT(touch, 0.1);

  // One sync, 30 batches at 0.2 .. 6.0 above the touch in order, the fit, the top batch.
  ASSERT_EQ(k.served(auxsim::Event::Sync).size(), 1u);
  const auto batches = k.served(auxsim::Event::Batch);
  ASSERT_EQ(batches.size(), 30u);
  for (int i = 0; i < 30; ++i) {
    EXPECT_NEAR(batches[i].height, k.para(0).stCali.H[i], 0.0015) << i;
    EXPECT_EQ(batches[i].reading, static_cast<int32_t>(k.aux().Axis[0].stCali.C_step)) << i;
    // The batch was taken at rest at that height.
    EXPECT_NEAR(batches[i].mean, static_cast<double>(ReadingFor(touch + batches[i].height)), 1500.0) << i;
  }
  const auto fit = k.served(auxsim::Event::Fit);
  const auto top = k.served(auxsim::Event::TopBatch);
  ASSERT_EQ(fit.size(), 1u);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_NEAR(top[0].height, kTop - c.steppos, 0.0015);
  EXPECT_EQ(k.log.back().event, auxsim::Event::TopBatch);

  // 24 check heights, the midpoints 0.3 .. 4.9; the stability height is 1.0.
  ASSERT_EQ(c.accuracy_num, 24);
  EXPECT_EQ(c.accuracy_count, 24);
  for (int i = 0; i < 24; ++i) EXPECT_NEAR(c.accuracy_h[i], 0.3 + 0.2 * i, 1e-12) << i;
  EXPECT_EQ(c.stability_index, 4);

  // The stand-in's fit is the identity: every height reads as the gap, which lies `touch`
  // above the height over the touching point. Check readings are taken on the move, within a
  // cycle's travel (0.02) past their height.
  const MoveHeightCalibrate_ctrl &r = e.CmdData.HeightCalibrate;
  EXPECT_NEAR(r.Accuracy, std::fabs(touch) + 0.01, 0.012);
  EXPECT_NEAR(r.Stability, std::fabs(touch), 0.003);
  EXPECT_EQ(r.HitPanelCap, static_cast<double>(k.aux().Axis[0].stCali.C_0));
  EXPECT_EQ(r.HitPanelCap, static_cast<double>(k.aux().Axis[0].stCali.C_step));
  EXPECT_EQ(r.BodyCap, static_cast<double>(top[0].mean));
  EXPECT_NEAR(k.priv(0).fCurActPos, kTop, 0.0015);  // the head stays at the top
}

// Heights all above 5.0 leave no check height: the accuracy is 0.0, and the stability is rated
// at the measured height nearest 1.0, the lowest.
TEST(HeightCalibration, RatingWithoutCheckHeights) {
  CalRig k;
  CalibrationPara &h = k.para(0).stCali;
  h.num = 10;
  for (int i = 0; i < 10; ++i) h.H[i] = 5.5 + 0.5 * i;
  const int slot = k.calibrate();
  ASSERT_LT(k.run_until_answered(slot), 50000);
  const Axis_Cmd_t &e = k.cmd(0, slot);
  ASSERT_TRUE(e.Done) << e.ErrorID;
  EXPECT_EQ(k.priv(0).stCalibration.accuracy_num, 0);
  EXPECT_EQ(e.CmdData.HeightCalibrate.Accuracy, 0.0);
  EXPECT_EQ(k.priv(0).stCalibration.stability_index, 0);
  EXPECT_NEAR(e.CmdData.HeightCalibrate.Stability, std::fabs(k.priv(0).stCalibration.steppos - k.surface), 0.003);
}

// The touch as the search sees it: the reading of the sheet replaced by a script over the
// cycles of the search (cycle 1 the first), from a constant reading before it.
TEST(HeightCalibration, TouchDetection) {
  constexpr uint32_t kBase = 2200000;
  struct Case {
    const char *name;
    double step, sum_step;
    std::function<uint32_t(int)> reading;  // reading in search cycle n
    int touch;                             // search cycle of the touch
  } cases[] = {
      {"a drop above the step at once", 1000, 500, [](int) { return kBase - 1001; }, 1},
      {"a drop of the step: the sum takes it on the 21st constant cycle", 1000, 500,
       [](int) { return kBase - 1000; }, 22},
      {"falling 30 cycles, then constant", 1000, 500, [](int n) { return kBase - 20 * (n < 30 ? n : 30); }, 51},
      {"falling without end: the sum stays at its low", 1000, 500, [](int n) { return kBase - 20 * n; }, 72},
      {"a slow fall above the sum's step never shows", 1000, 1100, [](int n) { return kBase - 20 * n; }, 0},
  };
  for (const Case &c : cases) {
    CalRig k;
    k.para(0).dData[CalCapStep] = c.step;
    k.para(0).dData[CalCapSumStep] = c.sum_step;
    int n = 0;
    k.sensor = [&] { return n == 0 ? kBase : c.reading(n); };
    k.calibrate();
    ASSERT_TRUE(k.run_until_state(3)) << c.name;
    int touch = 0;
    for (n = 1; n <= 200 && touch == 0; ++n) {
      k.run();
      if (k.priv(0).stCalibration.iMoveSwitchFlag == 4) touch = n;
    }
    EXPECT_EQ(touch, c.touch) << c.name;
    if (touch != 0) {
      EXPECT_EQ(static_cast<uint32_t>(k.aux().Axis[0].stCali.C_step), c.reading(touch)) << c.name;
    }
  }
}

TEST(HeightCalibration, SettlesThreeHundredCyclesBeforeTheReachCheck) {
  CalRig k;
  k.calibrate();
  ASSERT_TRUE(k.run_until_state(4));
  int at_rest = 0;
  while (k.priv(0).stCalibration.iMoveSwitchFlag == 4) {
    k.run();
    if (k.priv(0).stPlan.done) ++at_rest;
    ASSERT_LT(at_rest, 400);
  }
  // The cycle in which the stop move ends, then 300 steps that see it done; the last evaluates.
  EXPECT_EQ(at_rest, 1 + 300);
  EXPECT_EQ(k.priv(0).stCalibration.iMoveSwitchFlag, 12);
}

TEST(HeightCalibration, Failures) {
  struct Case {
    const char *name;
    std::function<void(CalRig &)> setup;
    int error;
    bool moved;  // the head left its start
  } cases[] = {
      // The upper coordinate 2.9 above the touch (about 0.01 above the sheet).
      {"top too low", [](CalRig &k) { k.para(0).dData[CalOverUpCoord] = -kHeight + 2.9; },
       MC_ERROR_CAL_UP_COORD_TOO_LOW, true},
      // 1.9 within reach: 0.2 .. 1.8 are 9 heights.
      {"nine heights in reach", [](CalRig &k) { k.para(0).dData[CalOverUpCoord] = -kHeight + 3.0 + 1.9; },
       MC_ERROR_CAL_TRAVEL_TOO_SMALL, true},
      {"no calibration heights", [](CalRig &k) { k.para(0).stCali.num = 0; }, MC_ERROR_CAL_TRAVEL_TOO_SMALL, true},
      {"a height count beyond the table is taken as 30", [](CalRig &k) { k.para(0).stCali.num = 1000; }, 0, true},
      // A live reading (it flickers by a count) of a sheet out of reach.
      {"no sheet: the search ends at the limit",
       [](CalRig &k) {
         k.surface = -100.0;
         k.sensor = [n = 0]() mutable { return ReadingFor(100.0) - static_cast<uint32_t>(n++ & 1); };
       },
       MC_ERROR_NO_FIND_CAP_STEP, true},
      {"the fit fails", [](CalRig &k) { k.canned.fit_error = true; }, MC_ERROR_CAL_FIT_ERROR, true},
      {"not homed", [](CalRig &k) { k.priv(0).iHomeFlag = 0; }, MC_ERROR_AXIS_CONFIG_ERROR, false},
      {"no negative soft limit", [](CalRig &k) { k.para(0).bData[EnableLimitNeg] = 0; }, MC_ERROR_AXIS_CONFIG_ERROR,
       false},
      {"no search velocity", [](CalRig &k) { k.para(0).dData[FindBoardVel] = 0.0; }, MC_ERROR_AXIS_CONFIG_ERROR,
       false},
      {"leave velocity no number", [](CalRig &k) { k.para(0).dData[LeaveBoardVel] = std::nan(""); },
       MC_ERROR_AXIS_CONFIG_ERROR, false},
      {"no acceleration", [](CalRig &k) { k.para(0).dData[AxisAcc] = 0.0; }, MC_ERROR_AXIS_CONFIG_ERROR, false},
      {"upper coordinate no number", [](CalRig &k) { k.para(0).dData[CalOverUpCoord] = std::nan(""); },
       MC_ERROR_AXIS_CONFIG_ERROR, false},
  };
  for (const Case &c : cases) {
    CalRig k;
    c.setup(k);
    const int slot = k.calibrate();
    ASSERT_LT(k.run_until_answered(slot), 50000) << c.name;
    const Axis_Cmd_t &e = k.cmd(0, slot);
    EXPECT_EQ(e.ErrorID, c.error) << c.name;
    EXPECT_EQ(e.Error, c.error != 0) << c.name;
    EXPECT_EQ(e.Done, c.error == 0) << c.name;
    EXPECT_EQ(k.priv(0).iCurMode, Mode_IDLE) << c.name;
    EXPECT_EQ(k.priv(0).fCurActPos != 0.0, c.moved) << c.name;
    if (c.error != 0) {
      EXPECT_EQ(e.CmdData.HeightCalibrate.HitPanelCap, 0.0) << c.name;
    }
  }
}

// A reading that stops changing during the downward search (a sensor or fieldbus that no longer
// refreshes) shows no touch: the search stops once it has commanded the head 0.5 down on one
// reading, clear of the sheet, and fails with 115; it does not run on into the sheet down to the
// negative soft limit. A reading refreshed only every few cycles, a fall that has stopped at the
// touch, and a reading the axis's mapping places beyond the sensor's reliable range are no fault.
TEST(HeightCalibration, AFrozenReadingEndsTheSearchClearOfTheSheet) {
  struct Case {
    const char *name;
    double freeze_at;  // gap at which the reading freezes (the search's start height: at once)
  } cases[] = {{"frozen as the search starts", kHeight}, {"frozen 2 above the sheet", 2.0}};
  for (const Case &c : cases) {
    CalRig k;
    const int slot = k.calibrate();
    ASSERT_TRUE(k.run_until_state(3)) << c.name;
    bool frozen = false;
    uint32_t held = 0;
    k.sensor = [&] {
      if (!frozen && k.gap() <= c.freeze_at) {
        frozen = true;
        held = k.SheetReading(k.gap());
      }
      return frozen ? held : k.SheetReading(k.gap());
    };
    double lowest = k.gap(), at_freeze = 0.0;
    int i = 0;
    for (; i < 50000 && !k.cmd(0, slot).Done && !k.cmd(0, slot).Error; ++i) {
      k.run();
      if (frozen && at_freeze == 0.0) at_freeze = k.gap();
      lowest = std::min(lowest, k.gap());
    }
    EXPECT_EQ(k.cmd(0, slot).ErrorID, MC_ERROR_CURHEIGHT_NOT_CORRECT) << c.name;
    EXPECT_EQ(k.priv(0).iCurMode, Mode_IDLE) << c.name;
    EXPECT_TRUE(k.priv(0).stPlan.done) << c.name;
    // 0.5 commanded on the held reading, the set position a cycle ahead and the braking at 2/s.
    EXPECT_GT(lowest, at_freeze - 0.52) << c.name;
    EXPECT_GT(lowest, -0.25) << c.name << ": the head stays off the sheet or barely reaches it";
    const double at = k.priv(0).fCurSetPos;
    k.run(100);
    EXPECT_EQ(k.priv(0).fCurSetPos, at) << c.name;
    EXPECT_TRUE(k.served(auxsim::Event::Batch).empty()) << c.name;
  }
  {
    // A sensor refreshed every fourth cycle calibrates as a clean one.
    CalRig k;
    int n = 0;
    uint32_t last = 0;
    k.sensor = [&] {
      if (n++ % 4 == 0) last = k.SheetReading(k.gap());
      return last;
    };
    const int slot = k.calibrate();
    ASSERT_LT(k.run_until_answered(slot), 50000);
    EXPECT_TRUE(k.cmd(0, slot).Done) << k.cmd(0, slot).ErrorID;
  }
  {
    // Beyond the reliable range of the mapping in use, a standing reading is no fault: the search
    // goes on to the sheet further down.
    CalRig k;
    IdentityFit(k.aux().Axis[0].stCali);
    k.surface = -45.0;
    k.para(0).dData[SWLimitNeg] = -50.0;
    const int slot = k.calibrate();
    ASSERT_TRUE(k.run_until_state(4, 200000)) << k.cmd(0, slot).ErrorID;
    EXPECT_NEAR(k.gap(), 0.0, 0.05);
  }
}

TEST(HeightCalibration, ExchangeFlagsLeftFromAnEarlierRun) {
  {
    // A completion left set does not pass for this run's: without the application it waits.
    CalRig k;
    k.serving = false;
    k.aux().Axis[0].stCali.bSynComplete = 1;
    const int slot = k.calibrate();
    k.run(2000);
    EXPECT_FALSE(k.cmd(0, slot).Done || k.cmd(0, slot).Error);
    EXPECT_EQ(k.priv(0).stCalibration.iMoveSwitchFlag, 1);
    EXPECT_EQ(k.priv(0).fCurActPos, 0.0);
    EXPECT_TRUE(k.aux().Axis[0].stCali.bSynRequest);
  }
  {
    // Requests left set, and a fit error the application clears at the sync.
    CalRig k;
    AuxCalibration_t &a = k.aux().Axis[0].stCali;
    a.bSynRequest = a.bRecordRequest = a.bFitRequest = 1;
    a.bFitError = 1;
    const int slot = k.calibrate();
    ASSERT_LT(k.run_until_answered(slot), 50000);
    EXPECT_TRUE(k.cmd(0, slot).Done) << k.cmd(0, slot).ErrorID;
  }
  {
    // Requests an aborted run left unanswered are withdrawn as the next run starts: the
    // application, back only now, takes none of the old run's batches into the new calibration.
    CalRig k;
    const int first = k.calibrate();
    ASSERT_TRUE(k.run_until_state(14));
    k.serving = false;
    ASSERT_TRUE(k.run_until_state(15));
    const int reset = k.post_reset();
    k.run_until_answered(reset, 5000);
    ASSERT_TRUE(k.cmd(0, first).Error);
    ASSERT_TRUE(k.aux().Axis[0].stCali.bRecordRequest);
    k.log.clear();
    const int slot = k.calibrate();
    k.run();
    k.serving = true;
    ASSERT_LT(k.run_until_answered(slot), 50000);
    EXPECT_TRUE(k.cmd(0, slot).Done) << k.cmd(0, slot).ErrorID;
    ASSERT_FALSE(k.log.empty());
    EXPECT_EQ(k.log[0].event, auxsim::Event::Sync);
    EXPECT_EQ(k.served(auxsim::Event::Batch).size(), 30u);
  }
  {
    // A fit error published with the completion fails the calibration.
    CalRig k;
    const int slot = k.calibrate();
    ASSERT_TRUE(k.run_until_state(16));
    k.serving = false;
    AuxCalibration_t &a = k.aux().Axis[0].stCali;
    a.bFitError = a.bFitComplete = 1;
    k.run();
    EXPECT_TRUE(k.cmd(0, slot).Error);
    EXPECT_EQ(k.cmd(0, slot).ErrorID, MC_ERROR_CAL_FIT_ERROR);
  }
}

TEST(HeightCalibration, AbortedOrFailedOnTheWay) {
  struct Case {
    const char *name;
    int state;   // the step in which it happens
    bool serving;
    std::function<void(CalRig &)> act;
    int error;
  } cases[] = {
      {"reset while waiting for the application", 1, false, [](CalRig &k) { k.post_reset(); },
       MC_ERROR_COMMANDABORT},
      {"stop during the search", 3, true, [](CalRig &k) { k.post_stop(0, 1000.0f); }, MC_ERROR_COMMANDABORT},
      {"the drive drops out during the search", 3, true, [](CalRig &k) { k.pins(0).driveStatus = 0; },
       MC_ERROR_AXIS_NO_POWER},
      {"the drive drops out while a batch is taken", 14, true, [](CalRig &k) { k.pins(0).driveStatus = 0; },
       MC_ERROR_AXIS_NO_POWER},
      {"the drive drops out while the application fits: the move to the top fails", 16, true,
       [](CalRig &k) { k.pins(0).driveStatus = 0; }, MC_ERROR_AXIS_NO_POWER},
      // At rest, too, power lost ends the calibration: readings of a head the drive no longer
      // holds are no batch.
      {"the drive drops out as the top batch starts", 18, true, [](CalRig &k) { k.pins(0).driveStatus = 0; },
       MC_ERROR_AXIS_NO_POWER},
      {"the power is taken away while the application gets ready", 1, false,
       [](CalRig &k) { k.hal().Axis[0].Special[SpecialCmd_Power].Power.Enable = 0; }, MC_ERROR_AXIS_NO_POWER},
  };
  for (const Case &c : cases) {
    CalRig k;
    const int slot = k.calibrate();
    ASSERT_TRUE(k.run_until_state(c.state)) << c.name;
    k.serving = c.serving;
    if (c.state == 16) k.serving = false;  // the application answers once the drive is out
    k.run(5);
    c.act(k);
    k.serving = c.serving;
    k.run(500);
    const Axis_Cmd_t &e = k.cmd(0, slot);
    EXPECT_TRUE(e.Error) << c.name;
    EXPECT_FALSE(e.Done) << c.name;
    EXPECT_EQ(e.ErrorID, c.error) << c.name;
    EXPECT_NE(k.priv(0).iCurMode, Mode_Calibration) << c.name;
    EXPECT_TRUE(k.served(auxsim::Event::TopBatch).empty()) << c.name;
  }
}

}  // namespace
