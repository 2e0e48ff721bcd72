// Signal blocks run once per control cycle on one value each: a delay line with a fractional delay and
// a moving average over it, a first-order low-pass filter, a tracking differentiator, a short-horizon
// linear predictor and a two-state Kalman step. Each block is a plain record owned by its user and
// updated in place; nothing allocates.
#pragma once

constexpr int NC_DELAY_LEN = 100;      // samples held by a delay line
constexpr double NC_DELAY_MAX = 99.0;  // longest delay, in cycles
constexpr int NC_PREDICT_MAX = 10;     // most samples a linear predictor fits

// Delay line and moving average over the last backlen + 1 inputs.
// The scalars come first: a step reads them and one or two entries of the ring.
struct stDelayCtrl {
    int head;                  // index of the newest input
    double input;              // value to be fed, set before each step
    double output;             // input delayed by backlen cycles
    double sum;                // running window sum
    double rem;                // running sum of input - average
    double average;            // moving average
    double backlen;            // delay and window length in cycles, 0 to 99, may be fractional
    double buf[NC_DELAY_LEN];  // ring of the last inputs
};

// First-order low-pass filter 1 / (1 + s * t_filter), bilinear discretisation.
struct stLPFCtrl {
    bool first;
    double t_cycle;   // sample period
    double t_filter;  // time constant, same unit
    double in;        // input, set before each step
    double out;
    double in_1;
    double out_1;
};

// Tracking differentiator: x1 follows the input, x2 is its rate.
struct stADRC_TD {
    double x1;
    double x2;
    double r;   // speed factor
    double h;   // step, the cycle period
    double h0;  // filter factor: the step times an integer multiplier
};

// Least-squares line through the last len samples, evaluated pre - len cycles past the newest one.
struct stLinearPredict {
    int len;                                // samples fitted, 2 to 10
    int pre;                                // abscissa of the prediction
    int head;                               // next slot of vals
    bool ready;                             // enough samples seen
    double time_mT[2 + 2 * NC_PREDICT_MAX]; // 2 x len matrix record of the abscissae
    double beta1[6];                        // 2 x 2 matrix record (T^T T)^-1
    double vals[NC_PREDICT_MAX];            // ring of the last inputs
};

// Fills the history with initval; backlen must be set before (it is clamped to 0 .. 99 here).
void delayctrl_init(stDelayCtrl *delayctrl, double initval);
// Delay in cycles folded into 0 .. 99 (NaN gives 0).
inline double delayctrl_clamp(double backlen)
{
    if (!(backlen > 0.0)) {
        return 0.0;
    }
    return backlen > NC_DELAY_MAX ? NC_DELAY_MAX : backlen;
}

// The input of backlen cycles ago, linearly interpolated; backlen is clamped to 0 .. 99.
inline double delayctrl_getn(const stDelayCtrl *delayctrl, double backlen)
{
    const double b = delayctrl_clamp(backlen);
    const int t = static_cast<int>(b);
    double f = b - t;
    if (f < 1e-6) {
        f = 0.0;
    }
    // head and t both lie in 0 .. NC_DELAY_LEN - 1: one wrap at most either way.
    const int i1 = delayctrl->head - t < 0 ? delayctrl->head - t + NC_DELAY_LEN : delayctrl->head - t;
    const int i2 = i1 == 0 ? NC_DELAY_LEN - 1 : i1 - 1;
    const double p1 = delayctrl->buf[i1];
    const double p2 = delayctrl->buf[i2];
    return p1 + f * (p2 - p1);
}

// Stores input and sets output to the input backlen cycles ago (backlen clamped to 0 .. 99 and stored).
inline void delayctrl_runcycle(stDelayCtrl *delayctrl)
{
    delayctrl->head = delayctrl->head + 1 == NC_DELAY_LEN ? 0 : delayctrl->head + 1;
    delayctrl->buf[delayctrl->head] = delayctrl->input;
    delayctrl->backlen = delayctrl_clamp(delayctrl->backlen);
    delayctrl->output = delayctrl_getn(delayctrl, delayctrl->backlen);
}

// One step of the delay line that also updates sum, average and rem.
inline void delayctrl_average(stDelayCtrl *delayctrl)
{
    delayctrl->sum -= delayctrl->output;
    delayctrl_runcycle(delayctrl);
    delayctrl->sum += delayctrl->input;
    delayctrl->average = delayctrl->sum / (delayctrl->backlen + 1.0);
    delayctrl->rem += delayctrl->input - delayctrl->average;
}

void LPFctrl_init(stLPFCtrl *lpf, double t_cycle, double t_filter);
void LPFctrl_cycle(stLPFCtrl *lpf);

// h0 is the filter factor as a multiple of the step h.
void ADRC_TD_init(stADRC_TD *td, double x1, double x2, double r, double h, int h0);
// One step towards x; returns the new rate x2.
double ADRC_TD_cycle(stADRC_TD *td, double x);

// len is limited to 2 .. 10; pre is the look-ahead in cycles (negative taken as 0).
void LinearPre_init(stLinearPredict *lp, int len, int pre);
// Feeds val and returns the prediction, or val itself while fewer than len samples have been seen.
double LinearPre_cycle(stLinearPredict *lp, double val);

// One step of a constant-velocity Kalman filter with acceleration input curA and position measurement Zt,
// sampled every period seconds. Arr_Xht: [position, velocity] (updated); P: 2 x 2 covariance, row-major
// (updated); Kt: the gain (2 values, written).
void Kalman(double Zt, double curA, double *Arr_Xht, double *P, double *Kt, double period);
