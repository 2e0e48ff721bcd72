#include "nc/Plan_Cycle.h"

#include <cmath>
#include <initializer_list>

#include "nc/PM_Math.h"
#include "nc/Plan_Solve.h"

namespace {

// An override below zero would run time backwards and a NaN would stay in the plan time for good.
double usable_feed(double feed)
{
    if (!std::isfinite(feed) || feed < 0.0) {
        return 0.0;
    }
    return feed;
}

void entry(Plan_Manage *tc, int k, double t, double j, double a, double v, double s)
{
    tc->t_para[k] = t;
    tc->j_para[k] = j;
    tc->a_para[k] = a;
    tc->v_para[k] = v;
    tc->s_para[k] = s;
}

// Index of the last breakpoint, kept inside the tables even for a record that was never initialised.
int last_entry(const Plan_Manage *tc)
{
    if (tc->len_para < 1) {
        return 0;
    }
    return tc->len_para > PLAN_PARA_LEN ? PLAN_PARA_LEN - 1 : tc->len_para - 1;
}

void take_entry(Plan_Manage *tc, int k)
{
    tc->cur_s = tc->s_para[k];
    tc->cur_v = tc->v_para[k];
    tc->cur_a = tc->a_para[k];
    tc->cur_j = tc->j_para[k];
}

// Solve for the distance tc->s; a move towards negative positions is solved mirrored.
template <class Solve, class Unroll>
void get_init_path(Plan_Manage *tc, Plan_MoveData *res, Solve solve, Unroll unroll, double a0, double v0,
                   double ve, double v, double a, double d, double j)
{
    const bool isbreak = tc->stop_s;
    if (tc->s > 0.0) {
        solve(a0, v0, ve, j, a, -d, v, 0.0, tc->s, res, isbreak);
    } else {
        solve(-a0, -v0, -ve, j, d, -a, v, 0.0, -tc->s, res, isbreak);
        for (int k = 0; k < PLAN_SEGMENTS; ++k) {
            res->j_index[k] = -res->j_index[k];
        }
    }
    unroll(tc, res, a0, v0, PLAN_SEGMENTS);
}

void get_init_s_path(Plan_Manage *tc, double a0, double v0, double ve, double v, double a, double d, double j)
{
    get_init_path(tc, &tc->res, s_get_a0_v0_ve_s, get_s_movepara, a0, v0, ve, v, a, d, j);
}

void get_init_sin_path(Plan_Manage *tc, double a0, double v0, double ve, double v, double a, double d, double j)
{
    Plan_MoveData res;
    get_init_path(tc, &res, sin_get_a0_v0_ve_s, get_sin_movepara, a0, v0, ve, v, a, d, j);
}

// Index of the segment that holds time t; t lies within [t_para[0] - 1e-8, t_para[len_para - 1]].
int find_segment(const Plan_Manage *tc, double t)
{
    int i = 1;
    while (i < last_entry(tc) && t > tc->t_para[i]) {
        ++i;
    }
    return i - 1;
}

void get_s_pos(Plan_Manage *tc, double t)
{
    const int k = find_segment(tc, t);
    const double tau = t - tc->t_para[k];
    const double J = tc->j_para[k];
    const double A = tc->a_para[k];
    const double V = tc->v_para[k];
    const double S = tc->s_para[k];
    tc->cur_j = J;
    tc->cur_s = S + V * tau + A * tau * tau / 2.0 + J * tau * tau * tau / 6.0;
    tc->cur_v = V + A * tau + J * tau * tau / 2.0;
    tc->cur_a = A + J * tau;
}

void get_sin_pos(Plan_Manage *tc, double t)
{
    const int k = find_segment(tc, t);
    const double tau = t - tc->t_para[k];
    const double w = M_PI / PM_Max(tc->t_para[k + 1] - tc->t_para[k], 1e-8);
    const double A = tc->j_para[k];
    const double a = tc->a_para[k];
    const double V = tc->v_para[k];
    const double S = tc->s_para[k];
    const double sn = std::sin(w * tau);
    const double cs = std::cos(w * tau);
    tc->cur_j = A * sn;
    tc->cur_a = a + A * (1.0 - cs) / w;
    tc->cur_v = V + a * tau + A * tau / w - A * sn / (w * w);
    tc->cur_s = S + V * tau + a * tau * tau / 2.0 + A * tau * tau / (2.0 * w) - A * (1.0 - cs) / (w * w * w);
}

// One segment of constant jerk J held for tau: the state (s, v, a) at its end.
void const_jerk_step(double tau, double J, double &s, double &v, double &a)
{
    s += v * tau + a * tau * tau / 2.0 + J * tau * tau * tau / 6.0;
    v += a * tau + J * tau * tau / 2.0;
    a += J * tau;
}

// One segment whose jerk is a sine half-wave of amplitude A over tau: the state (s, v, a) at its end.
void sine_jerk_step(double tau, double A, double &s, double &v, double &a)
{
    const double w = 3.1415926536 / (tau > 1e-8 ? tau : 1e-8);
    const double cs = std::cos(w * tau);
    s += v * tau + a * tau * tau / 2.0 + (A / w) * (tau * tau / 2.0 + (cs - 1.0) / (w * w));
    v += a * tau + (A / w) * (tau - std::sin(w * tau) / w);
    a += (A / w) * (1.0 - cs);
}

// Breakpoint tables of the first num segments of res, starting from (a0, v0) at distance 0.
template <class Step>
void unroll_segments(Plan_Manage *tc, const Plan_MoveData *res, double a0, double v0, int num, Step step)
{
    double t = 0.0;
    double a = a0;
    double v = v0;
    double s = 0.0;
    entry(tc, 0, t, num > 0 ? res->j_index[0] : 0.0, a, v, s);
    for (int k = 0; k < num; ++k) {
        const double tau = res->t_index[k];
        step(tau, res->j_index[k], s, v, a);
        t += tau;
        entry(tc, k + 1, t, (k + 1 < num) ? res->j_index[k + 1] : 0.0, a, v, s);
    }
    tc->len_para = num + 1;
}

}  // namespace

void get_s_movepara(Plan_Manage *tc, const Plan_MoveData *res, double a0, double v0, int num)
{
    unroll_segments(tc, res, a0, v0, num, const_jerk_step);
}

void get_sin_movepara(Plan_Manage *tc, const Plan_MoveData *res, double a0, double v0, int num)
{
    unroll_segments(tc, res, a0, v0, num, sine_jerk_step);
}

namespace {

bool finite_all(std::initializer_list<double> values)
{
    for (double v : values) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return true;
}

// Limits a plan can be solved with: v may be 0 (a stop plans a rest phase), the others are positive
// and not so small that times and distances overflow.
bool limits_usable(double v, double a, double d, double j)
{
    const auto usable = [](double x) { return x >= PLAN_LIMIT_MIN; };
    return (v == 0.0 || usable(v)) && usable(a) && usable(d) && usable(j);
}

bool tables_finite(const Plan_Manage *tc)
{
    for (int k = 0; k <= last_entry(tc); ++k) {
        if (!finite_all({tc->t_para[k], tc->j_para[k], tc->a_para[k], tc->v_para[k], tc->s_para[k]})) {
            return false;
        }
    }
    return true;
}

// The record after a refusal: a plan over no distance from rest, finished at its first cycle. It keeps
// a period to divide its (zero) steps by.
void refuse(Plan_Manage *tc, double T)
{
    tc->type = T_CURVE;
    tc->T = Plan_PeriodUsable(T) ? T : (Plan_PeriodUsable(tc->T) ? tc->T : 1.0);
    tc->s = 0.0;
    tc->ds = 0.0;
    tc->t = 0.0;
    tc->cur_s = tc->s_1 = 0.0;
    tc->cur_j = tc->cur_a = tc->cur_v = 0.0;
    tc->t_rem = tc->s_rem = 0.0;
    entry(tc, 0, 0.0, 0.0, 0.0, 0.0, 0.0);
    tc->len_para = 1;
}

}  // namespace

bool sPlan_init(Plan_Manage *tc, VEL_TYPE type, double a0, double v0, double ve, double v, double a, double d,
                double j, double s, double T, double ds, double dt)
{
    if (!finite_all({a0, v0, ve, v, a, d, j, s, ds, dt}) || !Plan_PeriodUsable(T) || !limits_usable(v, a, d, j)) {
        refuse(tc, T);
        return false;
    }
    tc->type = type;
    tc->first = true;
    tc->T = T;
    tc->s = s;
    tc->cur_s = 0.0;
    tc->s_1 = 0.0;
    tc->t = -dt;
    tc->ds = ds;
    if (type == S_CURVE) {
        get_init_s_path(tc, a0, v0, ve, v, a, d, j);
    } else if (type == SIN_CURVE) {
        get_init_sin_path(tc, a0, v0, ve, v, a, d, j);
    }
    if ((type == S_CURVE || type == SIN_CURVE) && !tables_finite(tc)) {
        refuse(tc, T);
        return false;
    }
    return true;
}

int sPlan_cycle(Plan_Manage *tc, double feed)
{
    feed = usable_feed(feed);
    tc->t += tc->T * feed;

    int result = 0;
    if (tc->type == S_CURVE || tc->type == SIN_CURVE) {
        const int last = last_entry(tc);
        if (tc->stop_s && std::fabs(tc->cur_v) < 1e-6) {
            result = 1;
        } else if (tc->t_para[0] - 1e-8 <= tc->t && tc->t <= tc->t_para[0]) {
            take_entry(tc, 0);
        } else if (tc->t > tc->t_para[last]) {
            take_entry(tc, last);
            result = 1;
        } else if (tc->type == S_CURVE) {
            get_s_pos(tc, tc->t);
        } else {
            get_sin_pos(tc, tc->t);
        }
    } else {
        result = 1;
    }

    double d;
    if (tc->first) {
        tc->first = false;
        d = tc->ds + tc->cur_s;
    } else {
        d = tc->cur_s - tc->s_1;
    }
    tc->v_ds = d / tc->T;
    tc->s_1 = tc->cur_s;

    if (tc->stop_s && std::fabs(tc->v_ds) < 1e-6) {
        result = 1;
        tc->cur_a = 0.0;
        tc->cur_v = 0.0;
    }

    if (std::fabs(feed) >= 1e-6) {
        tc->t_rem = PM_Max(0.0, (tc->t_para[last_entry(tc)] - tc->t) / feed);
    } else {
        tc->t_rem = 1e20;
    }
    tc->s_rem = tc->s - tc->cur_s;
    return result;
}
