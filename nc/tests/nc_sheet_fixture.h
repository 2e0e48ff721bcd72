// A sheet under the cutting head of axis 0: the sensor reads the gap between the axis's
// actual position and the sheet surface, some cycles late, as a capacitance reading on the
// reference curve. The axis carries the follow parameters of a small height axis and an
// identity fit (the reading is taken as it stands).
#pragma once

#include <cstdint>
#include <functional>

#include "nc/NC_Height.h"
#include "nc/tests/nc_move_fixture.h"

// The reading at which the reference curve first reaches height h; the bottom of the curve
// for a head on the sheet, its top beyond the sensor's reach.
inline uint32_t ReadingFor(double h) {
  int lo = 2153804, hi = 2258492;
  if (!(h > 0.0)) return 2153794;
  if (h > getH(hi)) return 2258502;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (getH(mid) < h)
      lo = mid + 1;
    else
      hi = mid;
  }
  return static_cast<uint32_t>(lo);
}

// The identity mapping: every reading lands on the reference curve as it stands.
inline void IdentityFit(AuxCalibration_t &c) {
  c.Fit_Num = 2;
  c.Fit_Cap[0] = 0;
  c.Fit_Cap[1] = 2147483647;
  c.Fit_Factor[0][0] = 0.0;
  c.Fit_Factor[0][1] = 1.0;
}

// The PLC's follow-in at height h, taking over from whatever the axis does.
inline Axis_Buf_t FollowInEntry(float h) {
  Axis_Buf_t e{};
  e.Type = AxisCmd_FollowIn;
  e.BufferMode = MC_Aborting;
  e.BufData.MoveFollowIn.setH1 = h;
  return e;
}

// The vibration and resonance suppressions switched on at level 5, as the PLC does for a cut.
inline void SuppressionsOn(MC_MotionSpecial *s) {
  s[SpecialCmd_Anvs].Anvs.Enable = 1;
  s[SpecialCmd_Anvs].Anvs.Level = 5;
  s[SpecialCmd_Anvs].Anvs.MoveVel = 50.0;
  s[SpecialCmd_Anrs].Anrs.Enable = 1;
  s[SpecialCmd_Anrs].Anrs.Level = 5;
}

// Follow parameters of a small height axis, following on its own height measurement.
inline void FollowParameters(MC_Axis_para &p) {
  p.bData[FollowDownProtect] = 1;
  p.bData[HeightType] = 1;
  p.dData[FollowVel] = 50.0;
  p.dData[FollowAcc] = 1000.0;
  p.dData[FollowDcc] = 1000.0;
  p.dData[FollowInWidth] = 0.1;
  p.dData[FollowDownVel] = 20.0;
  p.dData[FollowKp] = 20.0;
  p.dData[FollowTimeOut] = 10.0;
  p.dData[Calibrationheight] = 10.0;
  p.dData[DelayPeriod_cf] = 2.0;
  p.dData[HCompPeriod] = 2.0;
  p.dData[LPFreq] = 5.0;
  p.dData[FollowWeight] = 0.25;
  p.dData[TdKiH0] = 20.0;
}

class SheetFixture : public MoveFixture {
 public:
  static constexpr int kLagMax = 64;

  // The head starts `height` above a sheet at surface 0.
  explicit SheetFixture(double height = 20.0, AxisLimits limits = AxisLimits::Configured())
      : MoveFixture(1, limits) {
    FollowParameters(para(0));
    IdentityFit(aux().Axis[0].stCali);
    surface = -height;
    for (double &h : past_) h = height;
    sense();
  }

  // One cycle: the sensor reading of `lag` cycles ago goes to the pin, the kernel runs, the
  // drive takes its command.
  void run(int k = 1) {
    for (int i = 0; i < k; ++i) {
      sense();
      step();
    }
  }

  // The gap between the head and the sheet now.
  double gap() { return priv(0).fCurActPos - surface; }

  // A follow entry (code 20 or 22) with its heights; posted aborting, as the PLC does.
  int follow(int type, double setH1, double setH2 = 0.0, double tHs = 0.0, float vel = 0.0f) {
    Axis_Buf_t e{};
    e.Type = type;
    e.BufferMode = MC_Aborting;
    MoveFollowIn_ctrl &m = e.BufData.MoveFollowIn;
    m.setH1 = static_cast<float>(setH1);
    m.setH2 = static_cast<float>(setH2);
    m.t_Hs = static_cast<float>(tHs);
    m.Vel = vel;
    return post(0, e);
  }
  // A leapfrog entry (code 21 or 23): lift by at most liftH, the cross move may begin above
  // leapH, and remainT / remainDis are what the cross move has left.
  int leapfrog(int type, double setH1, double setH2, double leapH, double liftH, double remainT,
               double remainDis, double tHs = 0.0) {
    Axis_Buf_t e{};
    e.Type = type;
    e.BufferMode = MC_Aborting;
    MoveLeapFrog_ctrl &m = e.BufData.MoveLeapFrog;
    m.setH1 = static_cast<float>(setH1);
    m.setH2 = static_cast<float>(setH2);
    m.t_Hs = static_cast<float>(tHs);
    m.LeapH = static_cast<float>(leapH);
    m.LiftH = static_cast<float>(liftH);
    m.RemainT = static_cast<float>(remainT);
    m.RemainDis = static_cast<float>(remainDis);
    return post(0, e);
  }
  int follow_out() {
    Axis_Buf_t e{};
    e.Type = AxisCmd_FollowOut;
    e.BufferMode = MC_Aborting;
    return post(0, e);
  }

  // Runs until following is in place (at most `limit` cycles); the cycles taken.
  int run_until_inplace(int limit = 5000) {
    int i = 0;
    for (; i < limit && !priv(0).stFollow.inplace; ++i) run();
    return i;
  }
  // A follow-in at height h that has come down and then followed for `settle` cycles; its slot.
  int following(double h, int settle) {
    const int slot = follow(AxisCmd_FollowIn, h);
    run_until_inplace();
    run(settle);
    return slot;
  }

  double surface = 0.0;
  int lag = 2;  // cycles the reading is late
  // What reaches the pin from the sheet's reading, when set: a sensor that glitches, freezes or
  // whose fieldbus stops refreshing.
  std::function<uint32_t(uint32_t)> sensor;

 private:
  void sense() {
    head_ = (head_ + 1) % kLagMax;
    past_[head_] = gap();
    const int l = lag < 0 ? 0 : (lag >= kLagMax ? kLagMax - 1 : lag);
    const uint32_t reading = ReadingFor(past_[(head_ - l + kLagMax) % kLagMax]);
    pins(0).heightCap = sensor ? sensor(reading) : reading;
  }

  double past_[kLagMax];
  int head_ = 0;
};
