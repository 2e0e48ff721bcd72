// Real-time calibration of the body reading: the head lifts to the calibration's top, the
// reading there becomes the new body reading when the checks pass (or the PLC forces it),
// and the auxiliary application is asked to store it.
#include <gtest/gtest.h>

#include <cmath>

#include "nc/tests/nc_sheet_fixture.h"

namespace {

constexpr double kTop = 10.0;  // the calibration's top, 30 above the sheet

class RTCalFixture : public SheetFixture {
 public:
  RTCalFixture() : SheetFixture(20.0) {
    lag = 0;
    MC_Axis_para &p = para(0);
    p.dData[CalOverUpCoord] = kTop;
    p.dData[AxisDefaultVel] = 50.0;
    p.dData[RTCaliEffectDis] = 1.0;
    p.dData[RTCaliBodyCapWarn] = 1000.0;
    p.dData[RTCaliEffectH] = 5.0;
    AuxCalibration_t &c = aux().Axis[0].stCali;
    c.C_1 = static_cast<int32_t>(top_reading) - 10;
    c.Travel = 8.0;
    c.bCaliComplete = 1;
  }

  int rtcal(bool force = false) {
    Axis_Cmd_t e{};
    e.Type = AxisCmd_RTCalibration;
    e.CmdData.RTCalibrate.Force = force;
    return nc_ring::post(hal().Axis[0].CmdQueue, e);
  }
  // Runs until the command is answered (at most `limit` cycles); the cycles taken.
  int run_until_answered(int slot, int limit = 5000) {
    int i = 0;
    for (; i < limit && !cmd(0, slot).Done && !cmd(0, slot).Error; ++i) run();
    return i;
  }

  const uint32_t top_reading = ReadingFor(30.0);
};

TEST(RTCalibration, OutcomesOfTheChecks) {
  struct Case {
    const char *name;
    void (*setup)(RTCalFixture &);
    bool force;
    int error;       // 0: Done
    bool succeeded;  // a new body reading was taken
    bool lifted;
  } cases[] = {
      {"checks pass", [](RTCalFixture &) {}, false, 0, true, true},
      {"travel below the effective height", [](RTCalFixture &k) { k.aux().Axis[0].stCali.Travel = 4.9; }, false, 0,
       false, true},
      {"already at the top", [](RTCalFixture &k) { k.para(0).dData[CalOverUpCoord] = 0.0; }, false, 0, false, false},
      {"already at the top, forced", [](RTCalFixture &k) { k.para(0).dData[CalOverUpCoord] = -3.0; }, true, 0, true,
       false},
      {"lift shorter than the effective distance", [](RTCalFixture &k) { k.para(0).dData[CalOverUpCoord] = 0.5; },
       false, 0, false, true},
      {"difference at the warning: refused, no error",
       [](RTCalFixture &k) { k.aux().Axis[0].stCali.C_1 = static_cast<int32_t>(k.top_reading) + 1000; }, false, 0,
       false, true},
      {"difference above the warning on a calibrated sensor",
       [](RTCalFixture &k) { k.aux().Axis[0].stCali.C_1 = static_cast<int32_t>(k.top_reading) - 1001; }, false,
       MC_ERROR_RTCALI_BODY_DCAP_TOO_LARGE, false, true},
      {"difference above the warning, forced",
       [](RTCalFixture &k) { k.aux().Axis[0].stCali.C_1 = static_cast<int32_t>(k.top_reading) - 1001; }, true, 0,
       true, true},
      {"never calibrated",
       [](RTCalFixture &k) {
         k.aux().Axis[0].stCali.C_1 = 0;
         k.aux().Axis[0].stCali.bCaliComplete = 0;
       },
       false, 0, false, true},
      {"never calibrated, the calibration flag left set", [](RTCalFixture &k) { k.aux().Axis[0].stCali.C_1 = 0; },
       false, MC_ERROR_RTCALI_BODY_DCAP_TOO_LARGE, false, true},
      {"reading far below C_1 (no 32-bit overflow)",
       [](RTCalFixture &k) {
         k.aux().Axis[0].stCali.C_1 = -2147483647;
         k.aux().Axis[0].stCali.bCaliComplete = 0;
       },
       false, 0, false, true},
      {"no acceleration configured", [](RTCalFixture &k) { k.para(0).dData[AxisAcc] = 0.0; }, false,
       MC_ERROR_AXIS_CONFIG_ERROR, false, false},
      {"default velocity no number", [](RTCalFixture &k) { k.para(0).dData[AxisDefaultVel] = std::nan(""); }, false,
       MC_ERROR_AXIS_CONFIG_ERROR, false, false},
      // Force overrides what the checks at the top find, not a lift that cannot be planned: the
      // reading where the head stands is no body reading.
      {"no acceleration configured, forced", [](RTCalFixture &k) { k.para(0).dData[AxisAcc] = 0.0; }, true,
       MC_ERROR_AXIS_CONFIG_ERROR, false, false},
      {"default velocity no number, forced",
       [](RTCalFixture &k) { k.para(0).dData[AxisDefaultVel] = std::nan(""); }, true, MC_ERROR_AXIS_CONFIG_ERROR,
       false, false},
  };
  for (const Case &c : cases) {
    RTCalFixture k;
    c.setup(k);
    const double start = k.priv(0).fCurActPos;
    const int slot = k.rtcal(c.force);
    ASSERT_LT(k.run_until_answered(slot), 5000) << c.name;
    const Axis_Cmd_t &e = k.cmd(0, slot);
    EXPECT_EQ(e.Error, c.error != 0) << c.name;
    EXPECT_EQ(e.Done, c.error == 0) << c.name;
    EXPECT_EQ(e.ErrorID, c.error) << c.name;
    EXPECT_EQ(static_cast<bool>(e.CmdData.RTCalibrate.Succeeded), c.succeeded) << c.name;
    EXPECT_EQ(k.priv(0).iCurMode, Mode_IDLE) << c.name;
    const Aux_Axis_data_t &aux = k.aux().Axis[0];
    EXPECT_EQ(static_cast<bool>(aux.stSavePara.isSave), c.succeeded) << c.name;
    if (c.succeeded) {
      EXPECT_EQ(aux.stCali.C_body, static_cast<int32_t>(k.pins(0).heightCap)) << c.name;
      EXPECT_EQ(aux.stSavePara.C_body_sp, aux.stCali.C_body) << c.name;
    } else {
      EXPECT_EQ(aux.stCali.C_body, 0) << c.name;
    }
    // The head stays where the command left it (the feedback is a cycle behind the command).
    k.run(50);
    const double at = k.priv(0).fCurActPos;
    if (c.lifted) {
      const double top = std::fmax(std::fmin(k.para(0).dData[CalOverUpCoord], kTop), start);
      EXPECT_NEAR(at, top, 0.0015) << c.name;  // within a drive count
    } else {
      EXPECT_EQ(at, start) << c.name;
    }
    k.run(50);
    EXPECT_EQ(k.priv(0).fCurActPos, at) << c.name;
  }
}

TEST(RTCalibration, AbortedOrFailedWhileLifting) {
  struct Case {
    const char *name;
    void (*act)(RTCalFixture &);
    int error;
  } cases[] = {
      {"the drive drops out", [](RTCalFixture &k) { k.pins(0).driveStatus = 0; }, MC_ERROR_AXIS_NO_POWER},
      {"reset",
       [](RTCalFixture &k) {
         Axis_Cmd_t r{};
         r.Type = AxisCmd_Reset;
         nc_ring::post(k.hal().Axis[0].CmdQueue, r);
       },
       MC_ERROR_COMMANDABORT},
      {"stop", [](RTCalFixture &k) { k.post_stop(0, 1000.0f); }, MC_ERROR_COMMANDABORT},
  };
  for (const Case &c : cases) {
    RTCalFixture k;
    const int slot = k.rtcal(true);
    k.run(20);
    ASSERT_EQ(k.priv(0).iCurMode, Mode_RTCalibration) << c.name;
    c.act(k);
    k.run(200);
    const Axis_Cmd_t &e = k.cmd(0, slot);
    EXPECT_TRUE(e.Error) << c.name;
    EXPECT_FALSE(e.Done) << c.name;
    EXPECT_EQ(e.ErrorID, c.error) << c.name;
    EXPECT_FALSE(e.CmdData.RTCalibrate.Succeeded) << c.name;  // forced, yet no reading on a failure
    EXPECT_EQ(k.aux().Axis[0].stCali.C_body, 0) << c.name;
    EXPECT_NE(k.priv(0).iCurMode, Mode_RTCalibration) << c.name;
  }
}

// Upward motion the PLC does not enable (a limit switch) is refused before the head moves: no cycle
// of lifting that the power rule then breaks off (it showed the axis standing still with a velocity).
TEST(RTCalibration, UpwardMotionNotEnabledIsRefusedBeforeTheHeadMoves) {
  for (bool force : {false, true}) {
    RTCalFixture k;
    k.hal().Axis[0].Special[SpecialCmd_Power].Power.EnablePositive = 0;
    const double start = k.priv(0).fCurSetPos;
    const int slot = k.rtcal(force);
    for (int i = 0; i < 200; ++i) {
      k.run();
      ASSERT_EQ(k.priv(0).fCurSetVel, 0.0) << "cycle " << i << (force ? ", forced" : "");
    }
    const Axis_Cmd_t &e = k.cmd(0, slot);
    EXPECT_TRUE(e.Error);
    EXPECT_EQ(e.ErrorID, MC_ERROR_POSITIVE_NO_ENABLE);
    EXPECT_FALSE(e.CmdData.RTCalibrate.Succeeded);
    EXPECT_EQ(k.priv(0).fCurSetPos, start);
    EXPECT_EQ(k.priv(0).iCurMode, Mode_IDLE);
  }
}

}  // namespace
