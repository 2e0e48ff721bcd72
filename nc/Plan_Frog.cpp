// Leapfrog move: lift while the cross move runs, wait at the top, come down and land in
// following as the cross move ends.
#include "nc/Plan_Frog.h"

#include "nc/NC_Kernel.h"
#include "nc/PM_Math.h"

namespace {

// Smallest lift worth moving for.
constexpr double kLiftMin = 0.01;
// The cross move counts as ended with this much time left.
constexpr double kRemainEnd = 0.001;
// A further lift over a raised part: only after a lift above kFurtherAfter, while the head
// measures less than kFurtherBelow, by at least kFurtherMin.
constexpr double kFurtherAfter = 5.0;
constexpr double kFurtherBelow = 10.0;
constexpr double kFurtherMin = 20.0;
constexpr int kBisections = 10;

int Window(const Plan_Follow &F) { return NC_TruncI32(F.lpfreq); }

// Time to lift from the leap height hL up to h (the part of the lift the cross move waits for).
double TimeUp(const Plan_Follow &F, double hL, double h) {
  return Plan_GetAccLineTi(F.period, 0.0, 0.0, F.acc, F.dcc, F.vel, h - hL) + F.period * F.lpfreq;
}

// Time to lift to h and come down from it to the follow height.
double TimeUpDown(const Plan_Follow &F, double hL, double h) { return TimeUp(F, hL, h) + Plan_GetNodeT(&F, h); }

void Lift(Plan_Follow &F, double h) {
  Plan_AccLine_Init(&F.plan_T, Window(F), F.period, 0.0, F.acc, F.dcc, F.vel, h);
}

// Plans the lift from the start height (the lowest measured over the measurement delay): as
// high as the lift allows when the time budget covers it, else the highest the budget allows,
// never below the leap height; and never beyond the room up to the positive software limit
// (h_trip), as a further lift.
void leapfrog_init(Plan_Frog &g, double remainT, double h_trip) {
  Plan_Follow &F = g.follow;
  const double c = g.h_start;
  const double room = h_trip > 0.0 ? h_trip : 0.0;  // none when it is no number
  const double hTop = PM_Min(PM_Max(c + g.liftH, F.H_s[0]), c + room);
  const double hL = PM_Min(PM_Max(g.leapH, c), hTop);
  double hT;
  if (g.leapT > TimeUpDown(F, hL, hTop)) {
    hT = hTop;
  } else if (g.leapT <= Plan_GetNodeT(&F, hL)) {
    hT = hL;
  } else {
    double lo = PM_Max(hL, PM_Max(c, F.H_s[0])), hi = hTop;
    for (int i = 0; i < kBisections; ++i) {
      const double m = 0.5 * (lo + hi);
      if (TimeUpDown(F, hL, m) <= g.leapT)
        lo = m;
      else
        hi = m;
    }
    hT = lo;
  }
  g.h_1 = c;
  g.h_lift = PM_Max(0.0, PM_Min(hT, hTop) - c);
  g.h_i = c;
  g.t_all = remainT;
  if (g.h_lift > kLiftMin) {
    Lift(F, g.h_lift);
    g.iLeapfrogFlag = 5;
  } else {
    g.bHsDone = true;
    g.iLeapfrogFlag = 10;
  }
  g.bStopDone = false;
  g.bFrogDone = false;
  g.fCalVel = 0.0;
}

void StopLift(Plan_Frog &g) {
  Plan_AccLine_Stop(&g.follow.plan_T);
  g.iLeapfrogFlag = 21;
  g.fCalVel = g.follow.plan_T.v_out;
}

// At the top: descend once the cross move is (nearly) over, or lift further when the head,
// lifted far, still measures a small height (a raised part of the plate under it).
void at_top(Plan_Frog &g, double remainT, double remainDis, double h_trip) {
  Plan_Follow &F = g.follow;
  g.fCalVel = 0.0;
  const double tNeed = Plan_GetNodeT(&F, F.curH) + 2.0 * F.period;
  const bool descend = remainT <= kRemainEnd ||
                       (tNeed >= remainT && remainDis <= g.downDis && remainT <= 0.5 * g.t_all);
  if (descend) {
    Plan_Follow_Init(&F);
    g.iLeapfrogFlag = 30;
    return;
  }
  if (g.h_lift > kFurtherAfter && F.curH < PM_Min(kFurtherBelow, F.maxH - 1.0)) {
    const double q = 0.5 * g.h_lift - (F.curH - PM_Min(g.h_1, F.H_s[0]));
    if (q >= 0) {
      const double e = PM_Min(PM_Max(2.0 * q, kFurtherMin), h_trip);
      if (e > 0) {
        Lift(F, e);
        g.h_lift = PM_Max(e + F.curH - g.h_1, g.h_lift);
        g.iLeapfrogFlag = 20;
      }
    }
  }
}

}  // namespace

int Plan_Leapfrog_Init(Plan_Frog *frog) {
  frog->iLeapfrogFlag = 0;
  frog->bStopDone = false;
  frog->bFrogDone = false;
  frog->bHsDone = false;
  frog->fCalVel = 0.0;
  frog->n_start = 0;
  Plan_AccLine_Reset(&frog->follow.plan_T, frog->follow.period);
  return 0;
}

int Plan_Leapfrog_Cycle(Plan_Frog *frog, bool Enable, double remainT, double remainDis, double h_trip) {
  Plan_Frog &g = *frog;
  Plan_Follow &F = g.follow;
  switch (g.iLeapfrogFlag) {
    case 0:
      if (!Enable) {
        g.bStopDone = true;
        g.bFrogDone = false;
        g.fCalVel = 0.0;
        g.n_start = 0;
        break;
      }
      g.h_start = g.n_start == 0 ? F.curH : PM_Min(g.h_start, F.curH);
      if (++g.n_start < Plan_Follow_HoldCycles(&F)) {
        g.bStopDone = false;
        g.fCalVel = 0.0;
        break;
      }
      leapfrog_init(g, remainT, h_trip);
      break;
    case 5: {
      if (!Enable) {
        StopLift(g);
        break;
      }
      const bool done = Plan_AccLine_Cycle(&F.plan_T);
      const double u = F.plan_T.v_out;
      g.h_i += F.period * u;
      if (g.h_i >= g.leapH) g.bHsDone = true;
      if (done) {
        g.bHsDone = true;
        g.iLeapfrogFlag = 10;
      }
      g.fCalVel = u;
      break;
    }
    case 10:
      if (!Enable) {
        g.bStopDone = true;
        g.fCalVel = 0.0;
      } else {
        at_top(g, remainT, remainDis, h_trip);
      }
      break;
    case 20:
      if (!Enable) {
        StopLift(g);
        break;
      }
      if (Plan_AccLine_Cycle(&F.plan_T)) g.iLeapfrogFlag = 10;
      g.fCalVel = F.plan_T.v_out;
      break;
    case 21:
      if (Plan_AccLine_Stop(&F.plan_T)) g.bStopDone = true;
      g.fCalVel = F.plan_T.v_out;
      break;
    case 30:
      Plan_Follow_Cycle(&F, Enable);
      g.fCalVel = F.fCalVel;
      if (!Enable)
        g.iLeapfrogFlag = 31;
      else if (remainT <= kRemainEnd && F.bInplace)
        g.bFrogDone = true;  // stays until the next start
      break;
    case 31:
      Plan_Follow_Cycle(&F, false);
      g.bStopDone = F.bStopDone;
      g.fCalVel = F.fCalVel;
      break;
    default:
      g.fCalVel = 0.0;
      break;
  }
  return 0;
}
