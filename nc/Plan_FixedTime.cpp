/*
 * Builds constant-jerk segments for a given duration and has get_s_movepara unroll them into the
 * breakpoint tables, which check_velocity then tests. The acceleration change needs a single ramp.
 * The velocity change uses the trapezoid planner one derivative up: acceleration is the level,
 * velocity change the amount and jerk the rate. Each -1 return comes before the tables are
 * touched, while the speed check runs after they are written.
 */
#include "nc/Plan_FixedTime.h"

#include <cmath>

#include "nc/PM_Math.h"

namespace {

// NaN fails the comparison, so callers can divide by a value that passes.
bool positive_finite(double x) { return x > 0.0 && std::isfinite(x); }

// -2 when any breakpoint velocity exceeds vm in magnitude, else 0.
int check_velocity(const Plan_Manage *res, double vm)
{
    for (int k = 0; k < res->len_para; ++k) {
        if (std::fabs(res->v_para[k]) > vm) {
            return -2;
        }
    }
    return 0;
}

}  // namespace

int Plan_ProfileAcc(double v0, double a0, double ae, double vm, double j, double t_all, Plan_Manage *res)
{
    if (!positive_finite(t_all)) {
        return -1;
    }
    const double jt = (ae - a0) / t_all;
    // The negated test also refuses a NaN jerk; 1e-6 absorbs rounding when the ramp needs exactly
    // j.
    if (!(std::fabs(jt) <= j + 1e-6)) {
        return -1;
    }
    Plan_MoveData prof;
    ini(&prof);
    prof.j_index[1] = jt;
    prof.t_index[1] = t_all;
    prof.length = 2;
    get_s_movepara(res, &prof, a0, v0, 2);
    return check_velocity(res, vm);
}

int flysaw_t_getoptvel(double s, double v0, double vmax, double A, double D, double t_all, Plan_MoveData *res)
{
    // bring the start value to zero
    const double r0 = (v0 > 0.0) ? -D : A;
    const double t0 = std::fabs(v0 / r0);
    // Amount covered while v0 runs out; the trapezoid supplies only the rest, sr, which may be
    // negative.
    const double s0 = r0 * t0 * t0 / 2.0 + v0 * t0;
    const double sr = s - s0;
    const double m = std::fabs(sr);

    // full trapezoid without hold, 0 -> vmax -> 0
    double tu;
    double s_up;
    if (vmax < 0.0) {
        tu = std::fabs(vmax / D);
        s_up = -D * tu * tu / 2.0;
    } else {
        tu = std::fabs(vmax / A);
        s_up = A * tu * tu / 2.0;
    }
    const double td = std::fabs(vmax / D);
    const double s_down = -D * td * td / 2.0 + vmax * td;
    const double sfull = s_up + s_down;

    double t[4] = {0.0, 0.0, 0.0, 0.0};
    double v[4] = {0.0, 0.0, 0.0, 0.0};
    double r[4] = {-D, 0.0, -D, 0.0};
    if (m <= sfull) {
        // The full level is not needed: the peak solves vp^2 / 2A + vp^2 / 2D = m. With A = D = 2
        // and m = 2, vp is 2, and each ramp takes 1 s.
        const double vp = PM_Sqrt(2.0 * A * D * m / (A + D));
        t[0] = vp / A;
        r[0] = A;
        v[1] = vp;
        t[1] = 0.0;
        v[2] = vp;
        t[2] = vp / D;
        r[2] = -D;
    } else {
        const double vh = (vmax == 0.0) ? 1e-8 : vmax;
        t[0] = tu;
        r[0] = A;
        v[1] = vh;
        t[1] = (m - sfull) / vh;
        v[2] = vh;
        t[2] = td;
        r[2] = -D;
    }
    if (sr < 0.0) {
        for (int i = 0; i < 4; ++i) {
            r[i] = -r[i];
            v[i] = -v[i];
        }
    }

    const double total = t0 + t[0] + t[1] + t[2] + t[3];
    if (!(total <= t_all)) {
        return 0;
    }
    const double extra = t_all - total;
    t[1] += extra;
    // The longer hold would overshoot sr, so the rates shrink by sr / w while the durations stay.
    // With sr = 2, v[1] = 2 and extra = 1, w is 4; halved rates again cover 2.
    const double w = extra * v[1] + sr;
    for (int i = 0; i < 4; ++i) {
        r[i] = (w == 0.0) ? 0.0 : r[i] * sr / w;
    }

    ini(res);
    res->a_index[0] = r0;
    res->t_index[0] = t0;
    for (int i = 0; i < 4; ++i) {
        res->a_index[1 + i] = r[i];
        res->t_index[1 + i] = t[i];
    }
    res->a_index[5] = -D;
    res->t_index[5] = 0.0;
    res->length = 6;
    return 1;
}

int Plan_ProfileVel(double v0, double a0, double ve, double vm, double a, double d, double j, double t_all,
                    Plan_Manage *res)
{
    if (!positive_finite(t_all) || !positive_finite(j)) {
        return -1;
    }
    const double dv = ve - v0;
    // The acceleration may swing to either sign, so the smaller bound serves both.
    const double am = PM_Min(a, d);

    // closed-form judgement whether a profile exists, used when the trapezoid planner finds none
    const double ap = PM_Min((a0 + j * t_all) / 2.0, am);
    // Unless am caps it, ap is the peak whose rise from a0 and fall to zero fill t_all: a0 = 0, j
    // = 10, t_all = 1 give ap = 5 and t2 = 0.
    const double t1 = (ap - a0) / j;
    const double t3 = ap / j;
    const double t2 = t_all - t1 - t3;
    auto S = [&](double p) { return p * t3 / 2.0 + p * t2 + (p + a0) * t1 / 2.0; };
    const double a0p = PM_Max(a0, 0.0);
    const double a0n = PM_Min(a0, 0.0);
    const double an = PM_Max((a0 - j * t_all) / 2.0, -am);
    const bool exists = dv <= S(ap) && (dv > S(a0p) || dv > S(a0n) || dv > S(an));

    Plan_MoveData trapezoid;
    Plan_MoveData prof;
    ini(&prof);
    prof.length = 0;
    if (flysaw_t_getoptvel(dv, a0, am, j, j, t_all, &trapezoid) == 1) {
        // one derivative higher: the trapezoid's rates are the jerks
        prof.length = trapezoid.length;
        for (int k = 0; k < trapezoid.length; ++k) {
            prof.j_index[k] = trapezoid.a_index[k];
            prof.t_index[k] = trapezoid.t_index[k];
        }
    } else if (!exists) {
        return -1;
    }
    get_s_movepara(res, &prof, a0, v0, prof.length);
    return check_velocity(res, vm);
}
