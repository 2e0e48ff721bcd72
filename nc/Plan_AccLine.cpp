#include "nc/Plan_AccLine.h"

#include "nc/PM_Math.h"

#include <cmath>

namespace {

// Feeds v through both moving averages and publishes the second average as v_out.
void smooth(Plan_AccLine *plan, double v)
{
    plan->stVel_f.input = v;
    delayctrl_average(&plan->stVel_f);
    plan->stVel2_f.input = plan->stVel_f.average;
    delayctrl_average(&plan->stVel2_f);
    plan->v_out = plan->stVel2_f.average;
}

} // namespace

void get_v0_ve_s_t(double v0, double ve, double a, double d, double *t, double *s, double *a_)
{
    *a_ = ve <= v0 ? -d : a;
    *t = (ve - v0) / *a_;
    *s = v0 * *t + *a_ * *t * *t / 2.0;
}

double GetAccLineDis_Abs(double T, double v0, double ve, double a, double d, double vm, double dh, double *t)
{
    // A start above the cruise velocity may brake with the larger of the two rates.
    const double dd = v0 > vm ? PM_Max(a, d) : d;

    double t1, s1, a1;
    double t3, s3, a3;
    double t2, s2, a2;
    get_v0_ve_s_t(v0, vm, a, dd, &t1, &s1, &a1);
    get_v0_ve_s_t(vm, ve, a, dd, &t3, &s3, &a3);
    get_v0_ve_s_t(v0, ve, a, dd, &t2, &s2, &a2);

    if (dh >= s1 + s3) {
        // Trapezoid: ramp, cruise, ramp.
        const double tc = vm == 0.0 ? 1e20 : (dh - s1 - s3) / vm;
        *t = t1 + tc + t3;
        if (T <= t1) {
            return v0 + T * a1;
        }
        if (T <= t1 + tc) {
            return vm;
        }
        if (T <= *t) {
            return vm + (T - t1 - tc) * a3;
        }
        return ve;
    }
    if (dh >= s2) {
        // Triangle: the peak velocity is reached at the switch point.
        const double vp = PM_Sqrt((dd * v0 * v0 + a * ve * ve + 2.0 * a * dd * dh) / (a + dd));
        get_v0_ve_s_t(v0, vp, a, dd, &t1, &s1, &a1);
        get_v0_ve_s_t(vp, ve, a, dd, &t3, &s3, &a3);
        *t = t1 + t3;
        if (T <= t1) {
            return v0 + T * a1;
        }
        if (T <= *t) {
            return vp + (T - t1) * a3;
        }
        return ve;
    }
    // ve cannot be reached within dh: steepen the ramp, by at most 20 % over a.
    double m = PM_Min(std::fabs((ve * ve - v0 * v0) / (2.0 * dh)), 1.2 * a);
    if (v0 > ve) {
        m = -m;
    }
    *t = (ve - v0) / m;
    if (T <= *t) {
        return v0 + T * m;
    }
    return ve;
}

double Plan_GetAccLineDis(double T, double vs, double ve, double acc, double dcc, double vm, double s)
{
    double t;
    if (s >= 0.0) {
        return GetAccLineDis_Abs(T, vs, ve, acc, dcc, vm, s, &t);
    }
    return -GetAccLineDis_Abs(T, -vs, -ve, acc, dcc, vm, -s, &t);
}

double Plan_GetAccLineTi(double T, double vs, double ve, double acc, double dcc, double vm, double s)
{
    double t;
    if (s >= 0.0) {
        GetAccLineDis_Abs(T, vs, ve, acc, dcc, vm, s, &t);
    } else {
        GetAccLineDis_Abs(T, -vs, -ve, acc, dcc, vm, -s, &t);
    }
    return t;
}

void Plan_AccLine_Init(Plan_AccLine *plan, int win, double T, double vs, double acc, double dcc, double vm,
                       double s)
{
    plan->win = win;
    plan->T = T;
    plan->vs = vs;
    plan->acc = acc;
    plan->dcc = dcc;
    plan->vel = vm;
    plan->s = s;
    plan->ve = 0.0;
    plan->Ti = 0.0;
    plan->state = 0;
    plan->stVel_f.backlen = win;
    delayctrl_init(&plan->stVel_f, vs);
    plan->stVel2_f.backlen = win;
    delayctrl_init(&plan->stVel2_f, vs);
    plan->stop = false;
    plan->vel_1 = 0.0;
    plan->v_out = 0.0;
}

void Plan_AccLine_Reset(Plan_AccLine *plan, double T)
{
    Plan_AccLine_Init(plan, 0, T, 0.0, 1.0, 1.0, 1.0, 0.0);
}

bool Plan_AccLine_Cycle(Plan_AccLine *plan)
{
    const double vt = plan->stop ? 0.0 : plan->vel;
    switch (plan->state) {
    case 0: {
        // The velocity one period ahead on a plan made now, and how long that plan takes.
        double t;
        double v = plan->s >= 0.0
                       ? GetAccLineDis_Abs(plan->T, plan->vel_1, plan->ve, plan->acc, plan->dcc, vt, plan->s, &t)
                       : -GetAccLineDis_Abs(plan->T, -plan->vel_1, -plan->ve, plan->acc, plan->dcc, vt, -plan->s, &t);
        if (!std::isfinite(v) || !std::isfinite(plan->s) || !(plan->T > 0.0)) {
            // Nothing to plan with: the plan ends where it is.
            v = 0.0;
            plan->state = 1;
        } else if (t <= plan->T && !plan->stop) {
            // The rest fits inside this period: it is covered now (the plan's velocity one period
            // ahead would already be its end velocity and leave the rest for ever).
            v = plan->s / plan->T;
            plan->s = 0.0;
            plan->state = 1;
        } else {
            plan->s -= plan->T * v;
            if (std::fabs(plan->s) < 0.01) {
                plan->state = 1;
            }
        }
        plan->vel_1 = v;
        smooth(plan, v);
        return plan->stop && std::fabs(plan->v_out) < 1e-6;
    }
    case 1:
        smooth(plan, 0.0);
        return std::fabs(plan->v_out) < 1e-6;
    default:
        return false;
    }
}

double Plan_AccLine_Cycle2(Plan_AccLine *plan, double vm, double s)
{
    plan->vel_1 = Plan_GetAccLineDis(plan->T, plan->vel_1, plan->ve, plan->acc, plan->dcc, vm, s);
    plan->s = s;
    smooth(plan, plan->vel_1);
    plan->s_rem = (plan->stVel_f.rem + plan->stVel2_f.rem) * plan->T;
    return plan->v_out;
}

double Plan_AccLine_Cycle3(Plan_AccLine *plan, double dcc)
{
    const double r = std::fabs(plan->vel_1) - plan->T * PM_Max(2.0 * dcc, 20000.0);
    plan->vel_1 = r < 0.0 ? 0.0 : PM_Sign(plan->vel_1) * r;
    smooth(plan, plan->vel_1);
    return plan->v_out;
}

bool Plan_AccLine_Stop(Plan_AccLine *plan)
{
    plan->stop = true;
    return Plan_AccLine_Cycle(plan);
}
