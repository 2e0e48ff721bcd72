// Catch-up planning for gear-in-position and the flying saw.
//
// Velocity type: one jerk-limited change (two through rest when the slave must reverse) to the
// geared velocity, then one period at it. Position type: within the whole periods the master
// needs to its synchronisation position, the slave covers the distance to its own and ends at
// the geared velocity: a direct seven-segment profile scaled between the fastest and the
// slowest one (or one velocity change placed in time), replaced by a stop, move and restart
// profile whenever that fits. The playback advances the profile by the master's velocity
// relative to the planned one, so the synchronisation happens where the master is, not when.
#include "nc/NC_FlySaw.h"

#include <cmath>

#include "nc/NC_Error.h"
#include "nc/NC_Kernel.h"
#include "nc/PM_Math.h"

namespace {

constexpr double kTinyTime = 1e-9;       // a duration rounding took below 0 by less is 0
constexpr double kDirectTail = 0.1;      // the segment after a direct table
constexpr double kPtpTolerance = 1e-5;   // shortened rest-to-rest move still covering its distance
constexpr double kPeakTolerance = 1e-6;  // bisection of the lowered peak velocity
constexpr int kPeakSteps = 50;

double Sq(double x) { return x * x; }

double Dur(double t) { return (t < 0.0 && t > -kTinyTime) ? 0.0 : t; }

NC_FlySaw Refused(int error, double total = 0.0) {
  NC_FlySaw f{};
  f.ErrorID = error;
  f.TotalTime = total;
  return f;
}

// The root (-qb + sign sqrt(qb^2 - 4 qa qc)) / (2 qa); false when the square root has no real
// value or the root is no number.
bool Root(double qa, double qb, double qc, double sign, double *x) {
  const double disc = qb * qb - 4.0 * qa * qc;
  if (!(disc >= 0.0)) return false;
  *x = (-qb + sign * std::sqrt(disc)) / (2.0 * qa);
  return std::isfinite(*x);
}

// A velocity change lasting dur: jerk segments of tl and a constant-acceleration segment, or two
// jerk segments of dur / 2 when it is shorter than 2 tl.
void Shape(double dur, double tl, double *tj, double *tc) {
  if (dur < 2.0 * tl) {
    *tj = dur / 2.0;
    *tc = 0.0;
  } else {
    *tj = tl;
    *tc = dur - 2.0 * tl;
  }
}

// An extreme profile from v_from over t_all whose first change lasts t1 and reaches v, clamped to
// v_lim (clamp) with two fastest changes and a cruise between them; tl1, tl2 are the jerk times
// of its two changes.
NC_GetVel Extreme(double v_from, double v_to, double v, double t1, double t_all, bool clamp, double v_lim,
                  double tl1, double tl2, double acc, double dcc, double jerk) {
  NC_GetVel r{};
  double p1 = t1, p2 = Dur(t_all - t1), cruise = 0.0;
  if (clamp) {
    v = v_lim;
    p1 = GetTime_GoToV(v_from, v_lim, acc, dcc, jerk).t_all;
    p2 = GetTime_GoToV(v_lim, v_to, acc, dcc, jerk).t_all;
    cruise = Dur(t_all - p1 - p2);
    if (!(cruise >= 0.0)) return NC_GetVel{};
  }
  NC_GetTime &g = r.GetTime;
  Shape(p1, tl1, &g.t1, &g.t2);
  g.t3 = g.t1;
  g.t4 = cruise;
  Shape(p2, tl2, &g.t5, &g.t6);
  g.t7 = g.t5;
  r.v = v;
  r.t1 = p1;
  r.t2 = p2;
  r.flag = true;
  return r;
}

// Distance of a profile's durations run at velocities v_from -> v -> v_to.
double Long(const NC_GetVel &g, double v_from, double v, double v_to) {
  return (v_from + v) * g.t1 / 2.0 + v * g.GetTime.t4 + (v + v_to) * g.t2 / 2.0;
}

// Velocity change of a symmetric change of jerk times tj, tc at jerk j.
double ChangeOf(double tj, double tc, double j) { return j * tj * (tj + tc); }

void SetSegments(NC_GetPara *p, int first, const double *t, const double *j, int n) {
  for (int i = 0; i < n; ++i) {
    p->t_para[first + i] = t[i];
    p->j_para[first + i] = j[i];
  }
}

// The direct table of an extreme profile scaled to cover `distance`: the durations stay, the
// cruise runs at v_con and both changes are scaled to reach it.
bool ScaledTable(const NC_GetVel &g, double v_slave, double v_target, double distance, double t_all, double jerk,
                 NC_GetPara *p) {
  if (!g.flag) return false;
  const NC_GetTime &d = g.GetTime;
  const double v_con = (distance - v_slave * g.t1 / 2.0 - v_target * g.t2 / 2.0) / ((t_all + d.t4) / 2.0);
  const double dv1 = ChangeOf(d.t1, d.t2, jerk), dv2 = ChangeOf(d.t5, d.t6, jerk);
  const double k1 = dv1 > 0.0 ? (v_con - v_slave) / dv1 : 0.0;
  const double k2 = dv2 > 0.0 ? (v_target - v_con) / dv2 : 0.0;
  const double t[7] = {d.t1, d.t2, d.t3, d.t4, d.t5, d.t6, d.t7};
  const double j[7] = {k1 * jerk, 0.0, -k1 * jerk, 0.0, k2 * jerk, 0.0, -k2 * jerk};
  SetSegments(p, 0, t, j, 7);
  return true;
}

// The direct table of one velocity change placed in time: v_slave for t_x, the change, v_target
// for the rest.
bool ShiftedTable(double v_slave, double v_target, double distance, double t_all, double acc, double dcc, double jerk,
                  NC_GetPara *p) {
  if (v_slave == v_target) return false;
  const NC_GoToV g = GetTime_GoToV(v_slave, v_target, acc, dcc, jerk);
  if (g.t_all > t_all) return false;
  const double t_x =
      Dur((v_target * g.t_all + (distance - (v_slave + v_target) * g.t_all / 2.0) - v_target * t_all) /
          (v_slave - v_target));
  const double t_y = Dur(t_all - t_x - g.t_all);
  const double t[7] = {t_x, g.t[0], g.t[1], g.t[2], t_y, 0.0, 0.0};
  const double j[7] = {0.0, g.j[0], 0.0, g.j[2], 0.0, 0.0, 0.0};
  SetSegments(p, 0, t, j, 7);
  return true;
}

// One side of a rest-to-rest move to peak v: jerk times and constant-acceleration time.
void PtpSide(double v, double a, double jerk, double *tj, double *tc) {
  *tj = a / jerk;
  if (v <= jerk * Sq(*tj)) {
    *tj = std::sqrt(v / jerk);
    *tc = 0.0;
  } else {
    *tc = (v - jerk * Sq(*tj)) / a;
  }
}

// Distance of a rest-to-rest move without cruise whose sides reach the same peak.
double PtpDistance(double tj, double tc, double tb, double tcb, double jerk) {
  const double v = ChangeOf(tj, tc, jerk);
  return v * (2.0 * tj + tc) / 2.0 + v * (2.0 * tb + tcb) / 2.0;
}

bool Finite7(const double *x) {
  for (int i = 0; i < 7; ++i)
    if (!std::isfinite(x[i])) return false;
  return true;
}

// A plan the playback can walk: finite numbers, durations not below 0, and no acceleration beyond
// the larger of the two limits (give or take what the distance tolerances of a move allow).
bool Sound(const NC_FlySaw &f, double a_lim) {
  const NC_GetPara &p = f.Para;
  if (!std::isfinite(f.TotalTime) || p.time < 1 || p.time >= NC_FLYSAW_SEG_NUM) return false;
  for (int k = 0; k <= p.time; ++k) {
    if (!std::isfinite(p.j_para[k]) || !std::isfinite(p.a_para[k]) || !std::isfinite(p.v_para[k]) ||
        !std::isfinite(p.s_para[k]))
      return false;
    if (std::fabs(p.a_para[k]) > a_lim * (1.0 + 1e-4)) return false;
    if (k < p.time && !(p.t_para[k] >= 0.0 && std::isfinite(p.t_para[k]))) return false;
  }
  return true;
}

bool LimitsSet(double acc, double dcc, double jerk) {
  return Plan_AccUsable(acc) && Plan_AccUsable(dcc) && Plan_JerkUsable(jerk);
}

}  // namespace

NC_GoToV GetTime_GoToV(double v_from, double v_to, double acc, double dcc, double jerk) {
  NC_GoToV g{};
  const bool up = v_to >= v_from;
  const double a = up ? acc : dcc;
  const double dv = std::fabs(v_to - v_from);
  if (dv <= a * a / jerk) {
    g.t[0] = g.t[2] = std::sqrt(dv / jerk);
    g.t[1] = 0.0;
    g.t_all = 2.0 * g.t[0];
  } else {
    g.t[0] = g.t[2] = a / jerk;
    g.t[1] = dv / a - a / jerk;
    g.t_all = dv / a + a / jerk;
  }
  g.j[0] = up ? jerk : -jerk;
  g.j[1] = 0.0;
  g.j[2] = -g.j[0];
  return g;
}

void GetMotionPara(NC_GetPara *p, int n, double v0, double s0) {
  if (n < 0) n = 0;
  if (n > NC_FLYSAW_SEG_NUM - 1) n = NC_FLYSAW_SEG_NUM - 1;
  p->a_para[0] = 0.0;
  p->v_para[0] = v0;
  p->s_para[0] = s0;
  for (int k = 0; k < n; ++k) {
    const double t = p->t_para[k], j = p->j_para[k], a = p->a_para[k], v = p->v_para[k], s = p->s_para[k];
    p->a_para[k + 1] = a + j * t;
    p->v_para[k + 1] = v + a * t + j * t * t / 2.0;
    p->s_para[k + 1] = s + v * t + a * t * t / 2.0 + j * t * t * t / 6.0;
  }
}

double NC_FlySawPos(const NC_GetPara &p, double t) {
  int n = p.time;
  if (n < 0) n = 0;
  if (n > NC_FLYSAW_SEG_NUM - 1) n = NC_FLYSAW_SEG_NUM - 1;
  double before = 0.0;
  int k = 0;
  for (; k < n; ++k) {
    if (before + p.t_para[k] >= t) break;
    before += p.t_para[k];
  }
  const double dt = k < n ? t - before : 0.0;
  return p.s_para[k] + p.v_para[k] * dt + p.a_para[k] * dt * dt / 2.0 + p.j_para[k] * dt * dt * dt / 6.0 -
         p.s_para[0];
}

NC_GetVel GetMaxVel_FlySaw(double v_from, double v_to, double v_max, double acc, double dcc, double jerk,
                           double t_all) {
  const double ta = acc / jerk, td = dcc / jerk, dv = v_to - v_from;
  double t1 = (acc * ta + dcc * t_all + dv - dcc * td) / (acc + dcc);
  bool ok = t1 >= 2.0 * ta && t_all - t1 >= 2.0 * td;
  if (!ok && Root(jerk / 4.0, -jerk * t_all / 2.0 - jerk * ta, jerk * Sq(t_all) / 4.0 + jerk * Sq(ta) + dv, -1.0, &t1))
    ok = t1 <= t_all && t1 >= 2.0 * ta && t_all - t1 < 2.0 * td;
  if (!ok && Root(jerk / 4.0, jerk * td, jerk * Sq(td) - jerk * td * t_all - dv, 1.0, &t1))
    ok = t1 > 0.0 && t1 < 2.0 * ta && t_all - t1 > 2.0 * td;
  if (!ok) {
    t1 = t_all / 2.0 + 2.0 * dv / (jerk * t_all);
    ok = t1 >= 0.0 && t1 <= t_all && t1 < 2.0 * ta && t_all - t1 < 2.0 * td;
  }
  if (!ok) return NC_GetVel{};
  const double peak = t1 <= 2.0 * ta ? v_from + jerk / 4.0 * Sq(t1) : v_from + (t1 - ta) * acc;
  return Extreme(v_from, v_to, peak, t1, t_all, peak > v_max, v_max, ta, td, acc, dcc, jerk);
}

NC_GetVel GetMinVel_FlySaw(double v_from, double v_to, double v_min, double acc, double dcc, double jerk,
                           double t_all) {
  const double ta = acc / jerk, td = dcc / jerk, dv = v_from - v_to;
  double t1 = (dv + acc * t_all - acc * ta + dcc * td) / (acc + dcc);
  bool ok = t1 >= 2.0 * td && t_all - t1 >= 2.0 * ta;
  if (!ok && Root(jerk / 4.0, -jerk * t_all / 2.0 - jerk * td, jerk * Sq(t_all) / 4.0 + jerk * Sq(td) + dv, -1.0, &t1))
    ok = t1 <= t_all && t1 >= 2.0 * td && t_all - t1 < 2.0 * ta;
  if (!ok && Root(jerk / 4.0, jerk * ta, jerk * Sq(ta) - jerk * ta * t_all - dv, 1.0, &t1))
    ok = t1 >= 0.0 && t1 < 2.0 * td && t_all - t1 > 2.0 * ta;
  if (!ok) {
    t1 = t_all / 2.0 + 2.0 * dv / (jerk * t_all);
    ok = t1 > 0.0 && t1 <= t_all && t1 < 2.0 * td && t_all - t1 < 2.0 * ta;
  }
  if (!ok) return NC_GetVel{};
  const double low = t1 <= 2.0 * td ? v_from - jerk / 4.0 * Sq(t1) : v_from - (t1 - td) * dcc;
  return Extreme(v_from, v_to, low, t1, t_all, low < v_min, v_min, td, ta, acc, dcc, jerk);
}

NC_GetPtp PTPFunc(double D, double sign, double a_a, double a_d, double jerk, double V) {
  NC_GetPtp r{};
  double tj, tc, tb, tcb;
  PtpSide(V, a_a, jerk, &tj, &tc);
  PtpSide(V, a_d, jerk, &tb, &tcb);
  double cruise = 0.0;
  const double rest = D - PtpDistance(tj, tc, tb, tcb, jerk);
  if (rest >= 0.0) {
    cruise = rest / V;
  } else {
    // Shorter constant-acceleration segments on both sides (the same loss of peak velocity).
    const double aa = jerk * tj, ad = jerk * tb;
    const double t6 = 2.0 * tj + tc + 2.0 * tb + tcb;
    const double qb = aa * ad * (t6 - (tj + tb) / 2.0) / (aa + ad);
    const double disc = qb * qb + 2.0 * rest * aa * ad / (aa + ad);
    bool fits = false;
    if (disc >= 0.0) {
      double x = (qb - std::sqrt(disc)) / aa;
      const double x_max = tc < tb * tcb / tj ? tc : tb * tcb / tj;
      if (x > x_max) x = x_max;
      if (!(x >= 0.0)) x = 0.0;
      const double tc_s = tc - x, tcb_s = Dur(tcb - x * tj / tb);
      if (std::fabs(PtpDistance(tj, tc_s, tb, tcb_s, jerk) - D) <= kPtpTolerance) {
        tc = tc_s;
        tcb = tcb_s;
        fits = true;
      }
    }
    if (!fits) {
      // A lower peak without cruise: the smallest peak found whose move is not shorter than D.
      double lo = 0.0, hi = V;
      for (int i = 0; i < kPeakSteps && hi - lo > kPeakTolerance; ++i) {
        const double v = (lo + hi) / 2.0;
        double a1, b1, a2, b2;
        PtpSide(v, a_a, jerk, &a1, &b1);
        PtpSide(v, a_d, jerk, &a2, &b2);
        if (PtpDistance(a1, b1, a2, b2, jerk) < D)
          lo = v;
        else
          hi = v;
      }
      PtpSide(hi, a_a, jerk, &tj, &tc);
      PtpSide(hi, a_d, jerk, &tb, &tcb);
    }
  }
  const double t[7] = {tj, tc, tj, cruise, tb, tcb, tb};
  const double j[7] = {jerk, 0.0, -jerk, 0.0, -jerk, 0.0, jerk};
  r.t_all = 0.0;
  for (int i = 0; i < 7; ++i) {
    r.GetTime[i] = t[i];
    r.GetJerk[i] = sign * j[i];
    r.t_all += t[i];
  }
  return r;
}

NC_GetOpt GetOptVel(double v_slave, double v_target, double distance, double t_all, double v_max, double acc,
                    double dcc, double jerk) {
  NC_GetOpt o{};
  const NC_GoToV g1 = GetTime_GoToV(v_slave, 0.0, acc, dcc, jerk);
  const NC_GoToV g2 = GetTime_GoToV(0.0, v_target, acc, dcc, jerk);
  const double s_remd = distance - g1.t_all * v_slave / 2.0 - g2.t_all * v_target / 2.0;
  const double sign = s_remd >= 0.0 ? 1.0 : -1.0;
  const double D = std::fabs(s_remd);
  NC_GetPtp ptp = sign > 0.0 ? PTPFunc(D, sign, acc, dcc, jerk, v_max) : PTPFunc(D, sign, dcc, acc, jerk, v_max);
  if (!Finite7(ptp.GetTime) || !std::isfinite(ptp.t_all)) return o;
  for (double t : ptp.GetTime)
    if (t < 0.0) return o;
  const double t_need = g1.t_all + ptp.t_all + g2.t_all;
  if (!(t_need <= t_all)) return o;
  // The spare time stretches the cruise; every jerk is scaled so that the stretched move still
  // covers D (its velocities and accelerations shrink with the scale).
  const double t_spare = t_all - t_need;
  const double v_peak = ChangeOf(ptp.GetTime[0], ptp.GetTime[1], jerk);
  const double moved = PtpDistance(ptp.GetTime[0], ptp.GetTime[1], ptp.GetTime[4], ptp.GetTime[5], jerk) +
                       v_peak * ptp.GetTime[3];
  const double whole = moved + v_peak * t_spare;
  const double k = whole > 0.0 ? D / whole : 0.0;
  ptp.GetTime[3] += t_spare;
  for (double &j : ptp.GetJerk) j *= k;
  int i = 0;
  for (int s = 0; s < 3; ++s, ++i) {
    o.t_para[i] = g1.t[s];
    o.j_para[i] = g1.j[s];
  }
  for (int s = 0; s < 7; ++s, ++i) {
    o.t_para[i] = ptp.GetTime[s];
    o.j_para[i] = ptp.GetJerk[s];
  }
  for (int s = 0; s < 3; ++s, ++i) {
    o.t_para[i] = g2.t[s];
    o.j_para[i] = g2.j[s];
  }
  o.vaild = true;
  return o;
}

NC_FlySaw NC_PlanGearPos(const NC_GearPosInput &in) {
  const double vm = in.master_vel, T = in.T;
  if (!(vm != 0.0) || !std::isfinite(vm)) return Refused(MC_ERROR_MASTER_NOT_VELOCITY);
  const double acc = in.acc, dcc = in.dcc, jerk = in.jerk, v_max = in.v_max;
  if (!LimitsSet(acc, dcc, jerk) || !Plan_VelUsable(v_max) || !NC_LimitSet(T))
    return Refused(MC_ERROR_AXIS_CONFIG_ERROR);

  // 2. set-up: the whole periods the master needs to its synchronisation position
  const double start_master = in.master_pos + vm * in.lead * T;
  const double v_slave = in.slave_vel, v_target = vm * in.ratio;
  const double start_slave = in.slave_pos + (in.lead * v_slave + in.slave_hold_vel) * T;
  const double t_raw = (in.master_sync - start_master) / vm;
  const double rem = PM_fmod(t_raw, T);
  const double t_all = t_raw - rem;
  // A master at or past its synchronisation position leaves no time to catch up in.
  if (!(t_all > 0.0) || !std::isfinite(t_all) || !std::isfinite(v_target))
    return Refused(MC_ERROR_GEARINPOS_MASTER_DISTANCE_ERROR);
  const double distance = in.slave_sync - start_slave - rem * v_target;

  // 3., 4. the extreme profiles
  const NC_GetVel hi = GetMaxVel_FlySaw(v_slave, v_target, v_max, acc, dcc, jerk, t_all);
  const NC_GetVel lo = GetMinVel_FlySaw(v_slave, v_target, -v_max, acc, dcc, jerk, t_all);

  // 5. classification
  const double t_goto = GetTime_GoToV(v_slave, v_target, acc, dcc, jerk).t_all;
  if (!hi.flag && !lo.flag && t_goto > t_all) return Refused(MC_ERROR_GEARINPOS_MASTER_DISTANCE_ERROR, t_all);
  const double long_max = hi.flag ? Long(hi, v_slave, hi.v, v_target) : 0.0;
  if (distance > long_max) return Refused(MC_ERROR_GEARINPOS_SLAVE_DISTANCE_LONG, t_all);
  const double v_hi = v_slave > v_target ? v_slave : v_target;
  const double v_lo = v_slave < v_target ? v_slave : v_target;
  const double long_mid = hi.flag ? Long(hi, v_slave, v_hi, v_target) : 0.0;
  const double long_lo = lo.flag ? Long(lo, v_slave, v_lo, v_target) : 0.0;
  const double long_min = lo.flag ? Long(lo, v_slave, lo.v, v_target) : 0.0;

  // 6. the direct table
  NC_FlySaw f{};
  bool built;
  if (distance >= long_mid)
    built = ScaledTable(hi, v_slave, v_target, distance, t_all, jerk, &f.Para);
  else if (distance >= long_lo)
    built = ShiftedTable(v_slave, v_target, distance, t_all, acc, dcc, jerk, &f.Para);
  else if (distance >= long_min)
    built = ScaledTable(lo, v_slave, v_target, distance, t_all, jerk, &f.Para);
  else
    return Refused(MC_ERROR_GEARINPOS_SLAVE_DISTANCE_SHORT, t_all);
  // The case the distance falls into has no profile (an extreme one that does not exist).
  if (!built) return Refused(MC_ERROR_GEARINPOS_MASTER_DISTANCE_ERROR, t_all);
  f.Para.t_para[7] = kDirectTail;
  f.Para.j_para[7] = 0.0;
  f.Para.move = 8;
  f.Para.time = 8;
  GetMotionPara(&f.Para, 8, v_slave, start_slave);

  // 7. stop, move and restart, when it fits
  const NC_GetOpt opt = GetOptVel(v_slave, v_target, distance, t_all, v_max, acc, dcc, jerk);
  const double a_lim = acc > dcc ? acc : dcc;
  if (opt.vaild) {
    NC_FlySaw alt{};
    for (int k = 0; k < 13; ++k) {
      alt.Para.t_para[k] = opt.t_para[k];
      alt.Para.j_para[k] = opt.j_para[k];
    }
    alt.Para.move = 14;
    alt.Para.time = 13;
    GetMotionPara(&alt.Para, 13, v_slave, start_slave);
    alt.TotalTime = t_all;
    if (Sound(alt, a_lim)) f.Para = alt.Para;
  }

  // 8. result
  f.TotalTime = t_all;
  f.CountTime = 0.0;
  if (!Sound(f, a_lim)) return Refused(MC_ERROR_GEARINPOS_MASTER_DISTANCE_ERROR, t_all);
  f.flag = true;
  f.ErrorID = 0;
  return f;
}

NC_FlySaw NC_PlanGearVel(double v_slave, double master_vel, double ratio, double acc, double dcc, double jerk,
                         double T) {
  if (!(master_vel != 0.0) || !std::isfinite(master_vel)) return Refused(MC_ERROR_MASTER_NOT_VELOCITY);
  if (!LimitsSet(acc, dcc, jerk) || !NC_LimitSet(T)) return Refused(MC_ERROR_AXIS_CONFIG_ERROR);
  const double v_target = master_vel * ratio;
  if (!std::isfinite(v_target) || !std::isfinite(v_slave)) return Refused(MC_ERROR_PARAMETER_NOT_CORRECT);
  NC_FlySaw f{};
  NC_GetPara &p = f.Para;
  int n = 0;
  auto add = [&](const NC_GoToV &g) {
    for (int s = 0; s < 3; ++s, ++n) {
      p.t_para[n] = g.t[s];
      p.j_para[n] = g.j[s];
    }
  };
  if (v_target * v_slave < 0.0) {
    add(GetTime_GoToV(v_slave, 0.0, acc, dcc, jerk));
    add(GetTime_GoToV(0.0, v_target, acc, dcc, jerk));
  } else {
    add(GetTime_GoToV(v_slave, v_target, acc, dcc, jerk));
  }
  p.t_para[n] = T;  // one period at the geared velocity
  p.j_para[n] = 0.0;
  ++n;
  p.move = 0;
  p.time = n;
  GetMotionPara(&p, n, v_slave, 0.0);
  f.TotalTime = 0.0;
  for (int k = 0; k < n; ++k) f.TotalTime += p.t_para[k];
  if (!Sound(f, acc > dcc ? acc : dcc)) return Refused(MC_ERROR_PARAMETER_NOT_CORRECT);
  f.flag = true;
  return f;
}

// ---- the axes' side ---------------------------------------------------------------------

namespace {

// Target of axis a against its soft limits and direction enables; 0 or the error of the case.
int TargetCheck(int a, double target, int beyond_max, int no_pos, int beyond_min, int no_neg) {
  const ManagePower_ctrl &pw = NC_Axis(a).Special[SpecialCmd_Power].Power;
  if (target > NC_GetAxisSetPos(a)) {
    if (target >= NC_GetMaxLimitPos(a) + 1e-6) return beyond_max;
    if (!pw.EnablePositive) return no_pos;
  } else {
    if (NC_GetMinLimitPos(a) - 1e-6 >= target) return beyond_min;
    if (!pw.EnableNegative) return no_neg;
  }
  return 0;
}

int NC_CheckGearInPosInfo(int n, int m) {
  const NC_Couple_t &c = NC_Priv(n).stCouple;
  const int e = TargetCheck(n, c.fSlavePos, MC_ERROR_WILLEXCEED_SOFTLIMIT_MAXIMUM, MC_ERROR_POSITIVE_NO_ENABLE,
                            MC_ERROR_WILLEXCEED_SOFTLIMIT_MINIMUM, MC_ERROR_NEGATIVE_NO_ENABLE);
  if (e != 0) return e;
  return TargetCheck(m, c.fMasterPos, MC_ERROR_GEARINPOS_MASTERPOS_EXCEED_MAXIMUM,
                     MC_ERROR_GEARINPOS_MASTERPOSITIVE_NO_ENABLE, MC_ERROR_GEARINPOS_MASTERPOS_EXCEED_MINIMUM,
                     MC_ERROR_GEARINPOS_MASTERNEGATIVE_NO_ENABLE);
}

// The velocity the slave moves at as the catch-up takes it over: what its planners demand and
// what the coupling already carries (the gearing hands the planners' share over to it).
double SlaveVel(const NC_private_axis_t &p) { return p.fPlanVelCmd + p.stCouple.fCalVel; }

}  // namespace

NC_FlySaw NC_GearPos_TypeChoose(int n, int lead) {
  NC_private_axis_t &p = NC_Priv(n);
  NC_Couple_t &c = p.stCouple;
  const int m = c.Master[0];
  if (!NC_AxisConfigured(m) || m == n) return Refused(MC_ERROR_MASTER_CONFIG_ERROR);
  const int e = NC_CheckGearInPosInfo(n, m);
  if (e != 0) return Refused(e);
  NC_GearPosInput in{};
  in.master_pos = NC_GetAxisSetPos(m);
  in.master_vel = NC_Priv(m).fCurSetVel;
  in.master_sync = c.fMasterPos;
  in.slave_pos = NC_GetAxisSetPos(n);
  in.slave_vel = SlaveVel(p);
  in.slave_hold_vel = c.fCalVel;
  in.slave_sync = c.fSlavePos;
  in.ratio = c.fGearRatio[0];
  in.v_max = c.fSlaveMaxVel;
  in.acc = c.fSlaveMaxAcc;
  in.dcc = c.fSlaveMaxDcc;
  in.jerk = c.fSlaveMaxJerk;
  in.T = g_NC.ServoPeriod;
  in.lead = lead;
  c.fMasterInitVel = in.master_vel;
  return NC_PlanGearPos(in);
}

NC_FlySaw NC_GearVel_TypeChoose(int n) {
  NC_private_axis_t &p = NC_Priv(n);
  NC_Couple_t &c = p.stCouple;
  const int m = c.Master[0];
  if (!NC_AxisConfigured(m) || m == n) return Refused(MC_ERROR_MASTER_CONFIG_ERROR);
  c.fMasterInitVel = NC_Priv(m).fCurSetVel;
  return NC_PlanGearVel(SlaveVel(p), c.fMasterInitVel, c.fGearRatio[0], c.fSlaveMaxAcc, c.fSlaveMaxDcc,
                        c.fSlaveMaxJerk, g_NC.ServoPeriod);
}

int NC_GearPos_Motion(int n) {
  NC_Couple_t &c = NC_Priv(n).stCouple;
  NC_FlySaw &f = c.FlySaw;
  const double T = g_NC.ServoPeriod;
  const int m = c.Master[0];
  const double vm = NC_AxisConfigured(m) ? NC_Priv(m).fCurSetVel : 0.0;
  const double r = vm / c.fMasterInitVel;
  // A master running against its planned direction (or whose velocity is no number).
  if (!(r >= 0.0)) {
    c.fCalVel = 0.0;
    return MC_ERROR_GEARINPOS_MASTER_REBACK;
  }
  f.CountTime += T * r;
  const bool ran_out = !(f.CountTime < f.TotalTime - 1e-6);
  // At the run-out the table is read at its end: the profile time beyond it is added at the
  // geared velocity below (a table may hold a segment past its end).
  const double t = ran_out && f.CountTime > f.TotalTime ? f.TotalTime : f.CountTime;
  const double s = NC_FlySawPos(f.Para, t);
  c.fCalVel = (s - c.s_1) / T;
  c.s_1 = s;
  if (!ran_out) return 0;
  const double o = f.CountTime > f.TotalTime ? f.CountTime - f.TotalTime : 0.0;
  if (o > 0.0 && r > 0.0) c.fCalVel = (c.fCalVel * T + (o / r) * vm * c.fGearRatio[0]) / T;
  return 1;
}
