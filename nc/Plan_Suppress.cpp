// Steps of closed-loop height following that the vibration, resonance and edge suppressions
// supply. The PLC switches them per axis through the special slots; the follow queue copies the
// slots into the controller every cycle, so each can be switched while following runs. With all
// three off the loop's height, set height, gain and velocity pass unchanged.
#include <cmath>

#include "nc/NC_Matrix.h"
#include "nc/Plan_Follow.h"
#include "nc/PM_Math.h"

namespace {

// Fixed gains of the resonance estimator (they do not scale with the cycle time).
constexpr double kAnrsAlpha = 0.0447933;
constexpr double kAnrsBeta = 0.977347;

// Edge suppression: window of heights examined, cycles between two set-height adjustments,
// the swings that raise and lower it, and the bounds of its rule.
constexpr int kEdgeWindow = 20;
constexpr int kEdgeEvery = 50;
constexpr double kEdgeSwingUp = 0.2;
constexpr double kEdgeSwingDown = 0.1;
constexpr double kEdgeRiseMax = 0.5;
constexpr double kEdgeFall = 0.1;
constexpr double kEdgeHeightMax = 3.0;
constexpr double kEdgeGainMax = 10.0;

// Feeds x into a delay line used as a plain window of samples.
void Feed(stDelayCtrl *d, double x) {
  d->backlen = 0.0;
  d->input = x;
  delayctrl_runcycle(d);
}

// The sample k cycles before the newest (0 the newest).
double Back(const stDelayCtrl *d, int k) { return d->buf[(d->head - k + NC_DELAY_LEN) % NC_DELAY_LEN]; }

}  // namespace

void ANRS_init(Plan_Follow *follow) {
  follow->Xi[0] = follow->curH;
  follow->Xi[1] = 0.0;
  follow->pos_1[0] = follow->pos_1[1] = follow->pos_cmd_n;
}

void ANVS_init(Plan_Follow *follow) {
  follow->hs_anvs.backlen = 0.0;
  delayctrl_init(&follow->hs_anvs, follow->pos_fb_n - follow->curH);
}

void Edge_init(Plan_Follow *follow) { follow->state_edge = 0; }

double ANRS_cycle(Plan_Follow *follow) {
  Plan_Follow &f = *follow;
  const double T = f.period;
  // Commanded acceleration of the axis from its last three commanded positions.
  const double Az = (f.pos_cmd_n - 2.0 * f.pos_1[0] + f.pos_1[1]) / (T * T);
  f.pos_1[1] = f.pos_1[0];
  f.pos_1[0] = f.pos_cmd_n;
  const double x0 = f.Xi[0] + T * f.Xi[1] + 0.5 * Az * T * T;
  const double x1 = f.Xi[1] + Az * T;
  f.Xi[0] = x0 + kAnrsAlpha * (f.curH - x0);
  f.Xi[1] = x1 + kAnrsBeta * (f.curH - f.Xi[0]);
  return f.anrs_enable ? f.Xi[0] : f.curH;
}

double Edge_cycle(Plan_Follow *follow) {
  Plan_Follow &f = *follow;
  double sH = f.setH;
  switch (f.state_edge) {
    case 0:
      if (f.edge_enable) {
        f.hs_edge.backlen = 0.0;
        delayctrl_init(&f.hs_edge, f.curH);
        f.setH_edge = PM_Max(f.setH, f.curH);
        f.count_edge = 0;
        f.state_edge = 10;
      }
      break;
    case 10: {
      Feed(&f.hs_edge, f.curH);
      // The newest sample is not examined: the 20 before it are.
      double h_max = Back(&f.hs_edge, 1), h_min = h_max;
      for (int k = 2; k <= kEdgeWindow; ++k) {
        const double h = Back(&f.hs_edge, k);
        h_max = PM_Max(h_max, h);
        h_min = PM_Min(h_min, h);
      }
      if (++f.count_edge > kEdgeEvery) {
        f.count_edge = 0;
        const double r = h_max - h_min;
        if (r >= kEdgeSwingUp)
          f.setH_edge = PM_Min(f.setH_edge + PM_Min(r, kEdgeRiseMax), kEdgeHeightMax);
        else if (r < kEdgeSwingDown)
          f.setH_edge -= kEdgeFall;
        f.setH_edge = PM_Max(f.setH_edge, f.setH);
      }
      sH = f.setH_edge;
      if (!f.edge_enable) f.state_edge = 0;
      break;
    }
    default:
      break;
  }
  f.kp_ = f.edge_enable ? PM_Min(kEdgeGainMax, f.kp) : f.kp;
  return sH;
}

double dv_limit(Plan_Follow *follow, double vz) {
  Plan_Follow &f = *follow;
  int level = 1;
  if (f.edge_enable)
    level = 10;
  else if (f.anvs_enable)
    level = f.anvs_level;
  else if (f.anrs_enable)
    level = f.anrs_level;
  const double factor = (11 - level) / 10.0;
  const double a1 = f.alimit_vel_1;
  // Only growth of the speed in the same direction is damped.
  const bool grows = (vz > 0 && a1 > 0 && vz > a1) || (vz < 0 && a1 < 0 && vz < a1);
  const double v = grows ? a1 + factor * (vz - a1) : vz;
  f.alimit_vel_1 = v;
  return v;
}

double ANVS_cycle2(Plan_Follow *follow, double v, double sH, double hA) {
  const Plan_Follow &f = *follow;
  if (!f.anvs_enable) return v;
  const double vm = std::fabs(f.anvs_vel) / 5.0 * (1.0555555555555556 - 0.05555555555555555 * f.anvs_level);
  const double vmax = std::fabs(sH - hA) <= 0.2 ? PM_Max(3.0 * vm, 20.0) : PM_Max(vm, 1.0);
  return PM_Limit(-vmax, v, vmax);
}

double ANVS_filter(Plan_Follow *follow, double coord, int anvsWin) {
  Feed(&follow->hs_anvs, coord);
  if (anvsWin <= 1) return coord;
  const int n = anvsWin < NC_DELAY_LEN - 1 ? anvsWin : NC_DELAY_LEN - 1;
  double window[NC_DELAY_LEN];
  for (int k = 1; k <= n; ++k) window[k - 1] = Back(&follow->hs_anvs, k);
  return PM_median(window, n);
}
