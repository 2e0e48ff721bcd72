// Height-following controller.
#include "nc/Plan_Follow.h"

#include <cmath>

#include "nc/NC_Kernel.h"
#include "nc/PM_Math.h"

namespace {

constexpr double kThird = 0.3333333;

double Limit(double x, double lo, double hi) { return PM_Limit(lo, x, hi); }

// The planner's smoothing windows, in whole cycles.
int Window(const Plan_Follow *f) { return NC_TruncI32(f->lpfreq); }

// Counts a height condition of this cycle into n (the cycles in a row it has held); true once it
// has held for the measurement delay. One bad sample (a glitch of the sensor or its fieldbus)
// never ends a phase, reports the node height reached, or in place.
bool Held(const Plan_Follow *f, int &n, bool cond) {
  const int need = Plan_Follow_HoldCycles(f);
  n = cond ? (n < need ? n + 1 : need) : 0;
  return n >= need;
}

bool InBand(double h, double target, double width) { return std::fabs(target - h) <= width; }

// ---- height prediction ------------------------------------------------------------------
// The measured height belongs to the axis position of some cycles ago: the commanded position
// delayed by cf cycles and the feedback delayed by fh cycles tell how far the axis has moved
// since.

void delay_init(Plan_Follow *f) {
  f->stCmd.backlen = f->cf;
  delayctrl_init(&f->stCmd, f->pos_cmd);
  f->stFb.backlen = f->fh;
  delayctrl_init(&f->stFb, f->pos_fb);
  f->pos_cmd_n = f->stCmd.output;
  f->pos_fb_n = f->stFb.output;
}

void delay_cycle(Plan_Follow *f) {
  f->stCmd.backlen = f->cf;
  f->stCmd.input = f->pos_cmd;
  delayctrl_runcycle(&f->stCmd);
  f->stFb.backlen = f->fh;
  f->stFb.input = f->pos_fb;
  delayctrl_runcycle(&f->stFb);
  f->pos_cmd_n = f->stCmd.output;
  f->pos_fb_n = f->stFb.output;
  f->dh_1 = f->dh;
  f->dh = (f->pos_cmd - f->pos_cmd_n) + (f->pos_fb - f->pos_fb_n);
}

// ---- follow-down and settle ---------------------------------------------------------------

void stable_init(Plan_Follow *f) {
  f->b_stable = true;
  f->b_crossed = false;
  f->n_cross = 0;
  f->iStableFlag = 0;
  f->s_stable = 0.0;
}

void follow_down_init(Plan_Follow *f) {
  f->h_err_1 = f->setH - f->curH;
  // The sample the follow-down starts on is the first of those its end counts.
  f->n_down = InBand(f->curH, f->setH, f->width) ? 1 : 0;
  Plan_AccLine_Init(&f->plan_T, Window(f), f->period, 0.0, f->acc, f->dcc * kThird, f->vel, 100.0);
  if (f->followtype == 0) {
    f->kp_active = true;
    f->iFollowDown = 0;
  } else if (f->down_protect) {
    f->f_max = f->k_ph = f->h_err_1 < 0 ? 0.5 : 1.0;
    ADRC_TD_init(&f->td1, f->pos_fb_n, 0.0, 5.0 * f->acc, f->period, 1);
    ADRC_TD_init(&f->td2, f->curH, 0.0, 5.0 * f->acc, f->period, 1);
    LinearPre_init(&f->stPre, 5, 30);
    f->iFollowDown = 10;
  } else {
    f->iFollowDown = 20;
  }
}

// The follow-down starts on the side of the set height where the head is now.
void start_follow_down(Plan_Follow *f) {
  stable_init(f);
  f->h_state_1 = f->curH > f->setH;
  follow_down_init(f);
  f->iFollowIn = 10;
}

// Overshoot recorded at the crossing of the set height: half the feedback's move over the
// last cycle of its delay, plus the motion of the previous cycle.
double crossing_overshoot(const Plan_Follow *f) {
  return 0.5 * (delayctrl_getn(&f->stFb, f->fh - 1.0) - f->pos_fb_n) + f->dh_1;
}

// Records the crossing of the set height and, with trig, settles; 1 once settled (out is then
// left alone), else 0 with the velocity request in out. Runs once per cycle. A crossing counts
// once it has held for the measurement delay; the overshoot is recorded from its first sample
// on, and dropped again when the height comes back before the crossing has held.
int stable_cycle(Plan_Follow *f, bool trig, double curV, double *out) {
  const bool across = (f->curH > f->setH) != f->h_state_1;
  const bool crossed = Held(f, f->n_cross, across);
  if (crossed) f->b_crossed = true;
  switch (f->iStableFlag) {
    case 0:
      if (across) {
        if (f->b_stable) {
          f->s_stable = crossing_overshoot(f);
          f->b_stable = false;
        }
        f->s_stable += f->period * curV;
      } else if (!f->b_crossed) {
        f->b_stable = true;
        f->s_stable = 0.0;
      }
      if (trig && crossed) {
        f->iStableFlag = 10;
      } else if (trig) {
        f->iStableFlag = 5;
        f->t_stable = (f->cf + f->fh - 1.0) * f->period;
      }
      *out = curV;
      return 0;
    case 5:
      if (crossed) {
        f->iStableFlag = 10;
        f->s_stable = crossing_overshoot(f) * 1.1;
        *out = 0.0;
        return 0;
      }
      f->t_stable -= f->period;
      if (f->t_stable < 0) return 1;
      *out = 0.0;
      return 0;
    case 10: {
      const double m = PM_Min(5000.0, f->acc);
      Plan_AccLine_Init(&f->plan_T, 10, f->period, 0.0, m, m, f->vel, -f->s_stable);
      f->iStableFlag = 20;
      *out = 0.0;
      return 0;
    }
    case 20:
      if (Plan_AccLine_Cycle(&f->plan_T)) {
        *out = 0.0;
        return 1;
      }
      *out = f->plan_T.v_out;
      return 0;
    default:
      *out = 0.0;
      return 0;
  }
}

// Speed limit on the way down to the node band. Each sample within the band limits the speed
// to the node speed; the node counts as reached once the band has held for the measurement
// delay.
double Node_Ve_Cal(Plan_Follow *f) {
  if (f->node_num == 1) return f->vel;
  if (f->curH > f->H_s[0] + f->width) {
    f->n_node = 0;
    const double rest = f->curH + f->dh + f->plan_T.s_rem - f->width - f->H_s[0];
    return PM_Max(PM_Min(PM_Sqrt(f->v_node * f->v_node + 2.0 * f->dcc * kThird * rest), f->vel), f->v_node);
  }
  if (Held(f, f->n_node, true)) f->H_d = true;
  return f->v_node;
}

// Gain factor of the adaptive follow-down: the measured ratio of axis speed to height-change
// speed, predicted and bounded, weighted towards 1 from 20 to 40 above the plate.
double adaptive_gain(Plan_Follow *f, double curV) {
  if (f->curH >= f->maxH - 2.0) {
    // Beyond the sensor's reliable range: no gain, and both differentiators start afresh.
    ADRC_TD_init(&f->td1, f->pos_fb_n, curV, 5.0 * f->acc, f->period, 1);
    ADRC_TD_init(&f->td2, f->curH, curV, 5.0 * f->acc, f->period, 1);
    return 1.0;
  }
  const double r1 = ADRC_TD_cycle(&f->td1, f->pos_fb_n);
  const double r2 = ADRC_TD_cycle(&f->td2, f->curH);
  f->test3 = r1;
  f->test4 = r2;
  if (std::fabs(r1) >= 0.1 && std::fabs(r2) >= 0.1) {
    f->k_ph = std::fabs(r1 / r2);
    f->f_max = PM_Min(f->f_max + 0.01, 1.0);
  }
  f->test1 = f->k_ph;
  const double p = Limit(LinearPre_cycle(&f->stPre, f->k_ph), 0.5 * f->k_ph, f->k_ph);
  f->test2 = p;
  const double K = Limit(p, 0.2, f->f_max);
  const double W = Limit(1.0 - 0.05 * (f->curH - 20.0), 0.0, 1.0);
  return 1.0 - W + K * W;
}

// One follow-down cycle; true when the strategy is done. *v is the velocity request.
bool follow_down_cycle(Plan_Follow *f, double curV, double *v) {
  const double vm = Node_Ve_Cal(f);
  const double e = f->setH - f->curH;
  // Within the band, or across the set height since the follow-down began: the stop strategy,
  // once that has held for the measurement delay.
  if (Held(f, f->n_down, std::fabs(e) <= f->width || f->h_err_1 * e <= 0))
    f->iFollowDown = f->followtype == 0 ? 5 : 30;
  bool done = false;
  switch (f->iFollowDown) {
    case 0: {
      const double a = f->acc * f->period;
      *v = curV + Limit(f->kp_down * e - curV, -a, a);
      break;
    }
    case 5: {
      const double r = std::fabs(curV) - f->acc * f->period;
      if (r < 0) {
        *v = 0.0;
        f->kp_active = false;
        done = true;
      } else {
        *v = r * PM_Sign(curV);
      }
      break;
    }
    case 10: {
      const double k = adaptive_gain(f, curV);
      double s = e * k - (f->dh + f->plan_T.s_rem) / k;
      s = f->h_err_1 < 0 ? PM_Min(s, 0.0) : PM_Max(s, 0.0);
      *v = Plan_AccLine_Cycle2(&f->plan_T, vm, s);
      break;
    }
    case 20:
      *v = Plan_AccLine_Cycle2(&f->plan_T, vm, f->setH - f->curH - f->dh - f->plan_T.s_rem);
      break;
    case 30: {
      const double u = Plan_AccLine_Cycle3(&f->plan_T, f->dcc);
      if (std::fabs(u) < 1e-6) {
        *v = 0.0;
        done = true;
      } else {
        *v = u;
      }
      break;
    }
    default:
      *v = 0.0;
      break;
  }
  double scratch = 0.0;
  stable_cycle(f, false, *v, &scratch);  // records a crossing of the set height
  return done;
}

// ---- closed-loop following ----------------------------------------------------------------

// The surface differentiator runs for filter factors 1 to 500; outside them following is
// purely proportional (a factor below 1 would divide by zero).
bool TdKi_on(const Plan_Follow *f) { return f->h0_tdki >= 1 && f->h0_tdki <= 500; }

void followin_init(Plan_Follow *f, double curV) {
  f->kp_active = true;
  f->alimit_vel_1 = curV;
  if (f->followtype == 0) {
    f->h0_tdki = 1000;
    f->kp = 10.0;
    f->vel = 20.0;
  }
  ADRC_TD_init(&f->td1, f->pos_fb_n - f->curH, 0.0, f->acc, f->period, f->h0_tdki);
  ANRS_init(f);
  ANVS_init(f);
  Edge_init(f);
}

double followin_cycle(Plan_Follow *f, double curV) {
  const double hA = PM_Min(ANRS_cycle(f), f->curH);
  const double sH = Edge_cycle(f);
  // The proportional correction, with the surface rate (feed-forward) when the differentiator runs.
  double vz = f->kp_ * (sH - hA);
  if (TdKi_on(f)) vz += ADRC_TD_cycle(&f->td1, f->pos_fb_n - hA);
  if (std::fabs(f->dis) > 1e-6) vz = vz * f->weight + f->dis / f->period;
  if (vz < 0) {
    // No faster down than a move that can still stop at half the set height, whatever asks for
    // the motion: the surface rate, the correction or the PLC's displacement.
    const double d = 0.5 * sH - (hA + f->dh);
    vz = PM_Max(vz, Plan_GetAccLineDis(f->period, curV, 0.0, f->acc, f->acc * kThird, f->vel, d));
  }
  double v = dv_limit(f, vz);
  if (f->edge_enable) v = Limit(v, -20.0, 20.0);
  return ANVS_cycle2(f, v, sH, hA);
}

// ---- stop -------------------------------------------------------------------------------

// One stopping cycle; true at rest.
bool follow_out(Plan_Follow *f) {
  if (f->kp_active) {
    double r = std::fabs(f->fCalVel) - f->dcc * f->period;
    bool rest = false;
    if (r < 0) {
      r = 0.0;
      rest = true;
    }
    f->fCalVel = PM_Sign(f->fCalVel) * r;
    return rest;
  }
  const bool rest = Plan_AccLine_Stop(&f->plan_T);
  f->fCalVel = f->plan_T.v_out;
  return rest;
}

// ---- start and run ------------------------------------------------------------------------

void follow_init(Plan_Follow *f) {
  f->kp_active = false;
  f->n_node = 0;
  f->n_band = InBand(f->curH, f->setH, f->width) ? 1 : 0;
  delay_init(f);
  if (f->node_num == 1) {
    start_follow_down(f);
    return;
  }
  // Through the node height: the speed to pass it with, and a move up to it first when the
  // head is well below it.
  f->v_node = Plan_Follow_NodeVel(f);
  if (f->curH < f->H_s[0] - 0.5) {
    Plan_AccLine_Init(&f->plan_T, Window(f), f->period, 0.0, f->acc, f->dcc, f->vel, f->H_s[0] - f->curH);
    f->iFollowIn = 5;
  } else {
    start_follow_down(f);
  }
}

void follow_in(Plan_Follow *f) {
  double v = 0.0;
  const double curV = f->fCalVel;
  bool inplace = false;
  delay_cycle(f);
  // In place is reported only while the measured height lies within the band around the set
  // height in effect (raised by edge suppression in closed-loop following).
  const double target = f->iFollowIn == 20 && f->state_edge == 10 ? f->setH_edge : f->setH;
  const bool in_band = Held(f, f->n_band, InBand(f->curH, target, f->width));
  switch (f->iFollowIn) {
    case 5:
      if (Plan_AccLine_Cycle(&f->plan_T)) start_follow_down(f);
      v = f->plan_T.v_out;
      break;
    case 10:
      if (follow_down_cycle(f, curV, &v)) {
        f->iFollowIn = 15;
        inplace = true;
      }
      break;
    case 15:
      if (stable_cycle(f, true, curV, &v) == 1) {
        followin_init(f, curV);
        f->iFollowIn = 20;
      }
      inplace = true;
      break;
    case 20:
      v = followin_cycle(f, curV);
      inplace = true;
      break;
    default:
      break;
  }
  if (inplace && f->downstop)
    v = Limit(v, -f->downVel, f->vel);
  else
    v = Limit(v, -f->vel, f->vel);
  const double a = inplace ? f->acc * f->period : PM_Max(2.0 * f->acc, 10000.0) * f->period;
  f->fCalVel = curV + Limit(v - curV, -a, a);
  f->bInplace = inplace && in_band;
}

}  // namespace

int Plan_Follow_Init(Plan_Follow *follow) {
  follow->iFollowStep = 0;
  follow->bInplace = false;
  follow->bStopDone = false;
  follow->H_d = false;
  follow->fCalVel = 0.0;
  Plan_AccLine_Reset(&follow->plan_T, follow->period);
  return 0;
}

int Plan_Follow_Cycle(Plan_Follow *follow, bool Enable) {
  switch (follow->iFollowStep) {
    case 0:
      if (!Enable) {
        follow->bStopDone = true;
        return 0;
      }
      follow_init(follow);
      follow->bStopDone = false;
      follow->iFollowStep = 10;
      return 0;
    case 10:
      if (!Enable) {
        follow->bStopDone = follow_out(follow);
        follow->iFollowStep = 20;
        return 0;
      }
      follow_in(follow);
      return 0;
    case 20:
      follow->bStopDone = follow_out(follow);
      if (follow->bStopDone) follow->iFollowStep = 0;
      return 0;
    default:
      return 0;
  }
}

double GetNodeVel(double t, double dh, double d, double vm) {
  const double q = t * t - 2.0 * dh / d;
  if (q < 0) return PM_Min(PM_Sqrt(2.0 * d * dh), vm);
  return PM_Max(0.0, PM_Min(d * (t - PM_Sqrt(q)), vm));
}

int Plan_Follow_HoldCycles(const Plan_Follow *follow) {
  const double n = std::ceil(follow->fh);
  return n > 2.0 ? (n < 99.0 ? static_cast<int>(n) : 99) : 2;
}

double Plan_NodeVel(double h1, double h2, double t, double width, double dcc, double vel) {
  const double D = h1 - h2;
  const double dh = D - width > 0 ? D - width : D;
  return GetNodeVel(t, dh, dcc * kThird, vel);
}

double Plan_Follow_NodeVel(const Plan_Follow *follow) {
  const Plan_Follow &f = *follow;
  return Plan_NodeVel(f.H_s[0], f.H_s[1], f.t_s[0], f.width, f.dcc, f.vel);
}

double Plan_GetNodeT(const Plan_Follow *follow, double H) {
  const Plan_Follow &f = *follow;
  auto Ti = [&](double vs, double ve, double a, double d, double s) {
    return Plan_GetAccLineTi(f.period, vs, ve, a, d, f.vel, s);
  };
  double T;
  if (H <= f.H_s[0]) {
    T = Ti(0.0, 0.0, f.acc, f.dcc, f.H_s[0] - H);
  } else if (f.node_num == 2) {
    const double vn = GetNodeVel(f.t_s[0], f.H_s[0] - f.H_s[1], f.dcc * kThird, f.vel);
    const double ve = PM_Min(vn, PM_Min(PM_Sqrt(2.0 * f.acc * (H - f.H_s[0])), f.vel));
    T = 0.9 * Ti(0.0, ve, f.acc, f.dcc * kThird, H - f.H_s[0]);
  } else {
    T = Ti(0.0, 0.0, f.acc, f.dcc * kThird, H - f.H_s[0]);
  }
  return T + 2.0 * f.lpfreq * f.period;
}
