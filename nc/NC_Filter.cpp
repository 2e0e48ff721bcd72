/*
 * Each block here keeps its whole state in the caller's record or arrays, so an init must precede
 * the first step and separate signals need separate records. The filters advance by one sample per
 * call and read back what the previous call stored. The predictor does its matrix inversion once
 * at init, leaving two small products per cycle. The Kalman step has no init: the caller seeds the
 * estimate and covariance.
 */
#include "nc/NC_Filter.h"

#include "nc/NC_Matrix.h"
#include "nc/PM_Math.h"

#include <cmath>

// ---- delay line ----

void delayctrl_init(stDelayCtrl *delayctrl, double initval)
{
    for (double &v : delayctrl->buf) {
        v = initval;
    }
    // Clamped first because the window sum depends on it: with backlen 4 and initval 3, sum is 15,
    // rem 12, and sum / (backlen + 1) gives the average 3.
    delayctrl->backlen = delayctrl_clamp(delayctrl->backlen);
    delayctrl->head = 0;
    delayctrl->sum = (delayctrl->backlen + 1.0) * initval;
    delayctrl->rem = delayctrl->sum - initval;
    delayctrl->output = initval;
    delayctrl->average = initval;
}

// ---- low-pass filter ----

void LPFctrl_init(stLPFCtrl *lpf, double t_cycle, double t_filter)
{
    lpf->first = true;
    lpf->t_cycle = t_cycle;
    lpf->t_filter = t_filter;
}

void LPFctrl_cycle(stLPFCtrl *lpf)
{
    // The first input passes straight through, which also seeds in_1 and out_1, left unset by the
    // init.
    if (lpf->first) {
        lpf->out = lpf->in;
        lpf->first = false;
    } else {
        // The weights k, k and 1 - 2k add up to 1, so a constant input is held exactly; t_cycle 1
        // and t_filter 2 give k = 0.2 and weights 0.2, 0.2, 0.6.
        const double k = lpf->t_cycle / (2.0 * lpf->t_filter + lpf->t_cycle);
        lpf->out = k * (lpf->in + lpf->in_1) + (1.0 - 2.0 * k) * lpf->out_1;
    }
    lpf->in_1 = lpf->in;
    lpf->out_1 = lpf->out;
}

// ---- tracking differentiator ----

void ADRC_TD_init(stADRC_TD *td, double x1, double x2, double r, double h, int h0)
{
    td->x1 = x1;
    td->x2 = x2;
    td->r = r;
    td->h = h;
    td->h0 = h * h0;
}

double ADRC_TD_cycle(stADRC_TD *td, double x)
{
    // PM_Sign and PM_Sqrt, in line: this runs every cycle for every following axis.
    auto sign = [](double v) { return v > 0.0 ? 1 : (v == 0.0 ? 0 : -1); };
    const double d = td->r * td->h0 * td->h0;
    const double a0 = td->h0 * td->x2;
    const double y = td->x1 - x + a0;
    const double q = d * (d + 8.0 * std::fabs(y));
    const double a1 = q > 0.0 ? std::sqrt(q) : 0.0;
    const double a2 = a0 + sign(y) * (a1 - d) / 2.0;
    // 1 inside the band |v| < d, 0 outside and on its edge.
    auto fsg = [&](double v) { return (sign(v + d) - sign(v - d)) / 2; };
    const int fy = fsg(y);
    const double a = (a0 + y) * fy + a2 * (1 - fy);
    const int fa = fsg(a);
    // Linear inside the band and saturated at r outside: a = d / 2 gives -r / 2. Needs d nonzero,
    // hence r and h0 too.
    const double fh = -td->r * (a / d) * fa - td->r * sign(a) * (1 - fa);
    // x1 must advance with the old rate, before x2 changes.
    td->x1 += td->h * td->x2;
    td->x2 += td->h * fh;
    return td->x2;
}

// ---- linear predictor ----

void LinearPre_init(stLinearPredict *lp, int len, int pre)
{
    const int L = static_cast<int>(PM_Limit(2, len, NC_PREDICT_MAX));
    lp->len = L;
    // Matrix records start with rows and columns, then the elements row by row: here a row of ones
    // and the abscissae 1 to L.
    lp->time_mT[0] = 2;
    lp->time_mT[1] = L;
    for (int j = 0; j < L; ++j) {
        lp->time_mT[2 + j] = 1.0;
        lp->time_mT[2 + L + j] = j + 1;
    }
    double timeM[2 + 2 * NC_PREDICT_MAX];
    double normal[6];
    mTran(lp->time_mT, timeM);
    mmMul(lp->time_mT, timeM, normal);
    mInve(normal, lp->beta1);
    lp->ready = false;
    lp->head = 0;
    // The newest sample sits at abscissa L, so the look-ahead counts from there.
    lp->pre = (pre > 0 ? pre : 0) + L;
}

double LinearPre_cycle(stLinearPredict *lp, double val)
{
    lp->vals[lp->head] = val;
    lp->head = (lp->head + 1) % NC_PREDICT_MAX;
    if (!lp->ready) {
        // Tested after head has moved: with len 5 the fourth call sets ready and the fifth is the
        // first to fit.
        if (lp->head >= lp->len - 1) {
            lp->ready = true;
        }
        return val;
    }
    const int L = lp->len;
    double v[2 + NC_PREDICT_MAX];
    v[0] = L;
    v[1] = 1;
    for (int t = 0; t < L; ++t) {
        // t = 0 is the oldest of the last L samples, t = L - 1 the newest.
        v[2 + t] = lp->vals[(lp->head - L + t + NC_PREDICT_MAX) % NC_PREDICT_MAX];
    }
    double tv[4];
    double beta[4];
    mmMul(lp->time_mT, v, tv);
    mmMul(lp->beta1, tv, beta);
    // Intercept plus slope times abscissa: samples 4, 6 with a look-ahead of 1 give 2 + 2 * 3 = 8.
    return beta[2] + beta[3] * lp->pre;
}

// ---- Kalman step ----

void Kalman(double Zt, double curA, double *Arr_Xht, double *P, double *Kt, double period)
{
    const double T = period;
    const double q00 = 1.1e-07;
    const double q11 = 0.027777777777777776;
    const double R = 0.01;

    // Prediction: x = A x + B a, P = A P A^T + Q with A = [[1, T], [0, 1]], B = [T^2 / 2, T].
    const double x0 = Arr_Xht[0] + T * Arr_Xht[1] + 0.5 * T * T * curA;
    const double x1 = Arr_Xht[1] + T * curA;
    const double p00 = P[0] + T * (P[1] + P[2]) + T * T * P[3] + q00;
    const double p01 = P[1] + T * P[3];
    const double p10 = P[2] + T * P[3];
    const double p11 = P[3] + q11;

    // Gain for the position measurement H = [1, 0].
    const double s = p00 + R;
    const double k0 = p00 / s;
    const double k1 = p10 / s;

    // Update.
    const double innovation = Zt - x0;
    Arr_Xht[0] = x0 + k0 * innovation;
    Arr_Xht[1] = x1 + k1 * innovation;
    // Built from the predicted locals, so overwriting P in place cannot disturb later entries.
    P[0] = (1.0 - k0) * p00;
    P[1] = (1.0 - k0) * p01;
    P[2] = p10 - k1 * p00;
    P[3] = p11 - k1 * p01;
    Kt[0] = k0;
    Kt[1] = k1;
}
