#include "nc/NC_Filter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

stDelayCtrl delayLine(double backlen, double initval)
{
    stDelayCtrl d{};
    d.backlen = backlen;
    delayctrl_init(&d, initval);
    return d;
}

void feed(stDelayCtrl *d, double v)
{
    d->input = v;
    delayctrl_average(d);
}

TEST(DelayLine, AverageOverTheWholeWindow)
{
    stDelayCtrl d = delayLine(99, 1.0);
    EXPECT_EQ(d.average, 1.0);
    for (int i = 0; i < 99; ++i) {
        feed(&d, 0.0);
        EXPECT_NEAR(d.average, (99 - i) / 100.0, 1e-12) << "after " << i + 1 << " zeros";
    }
    feed(&d, 0.0);
    EXPECT_NEAR(d.average, 0.0, 1e-12);

    stDelayCtrl w = delayLine(3, 0.0);
    const double in[] = {4, 8, 2, 6, 10, 0};
    for (double v : in) {
        feed(&w, v);
    }
    EXPECT_NEAR(w.average, (2 + 6 + 10 + 0) / 4.0, 1e-12);
    // rem collects input - average: what the window still holds back.
    EXPECT_NEAR(w.rem, 30.0 - (1 + 3 + 3.5 + 5 + 6.5 + 4.5), 1e-12);
}

TEST(DelayLine, FractionalDelayInterpolates)
{
    stDelayCtrl d = delayLine(2.5, 0.0);
    for (int k = 1; k <= 150; ++k) {
        d.input = k;
        delayctrl_runcycle(&d);
        if (k > 3) {
            ASSERT_NEAR(d.output, k - 2.5, 1e-12) << k;  // mean of the inputs 2 and 3 cycles old
        }
    }
    EXPECT_NEAR(delayctrl_getn(&d, 0), 150, 1e-12);
    EXPECT_NEAR(delayctrl_getn(&d, 10), 140, 1e-12);
    EXPECT_NEAR(delayctrl_getn(&d, -4), 150, 1e-12);
}

TEST(DelayLine, DelayIsClampedTo99)
{
    stDelayCtrl d = delayLine(10, 0.0);
    for (int k = 1; k <= 200; ++k) {
        d.input = k;
        delayctrl_runcycle(&d);
    }
    // Reads past the ring give its oldest sample instead of memory beyond it.
    EXPECT_EQ(delayctrl_getn(&d, 150), 101);
    EXPECT_EQ(delayctrl_getn(&d, 99.7), 101);

    d.backlen = 150;
    d.input = 201;
    delayctrl_runcycle(&d);
    EXPECT_EQ(d.backlen, 99);
    EXPECT_EQ(d.output, 102);

    // A window set too long before initialisation still averages the initial value to itself.
    stDelayCtrl a = delayLine(150, 2.0);
    EXPECT_EQ(a.backlen, 99);
    feed(&a, 2.0);
    EXPECT_DOUBLE_EQ(a.average, 2.0);
}

TEST(LowPass, FirstOutputIsTheInputThenBilinearSteps)
{
    stLPFCtrl lpf{};
    LPFctrl_init(&lpf, 1.0, 1.0);  // k = 1/3
    lpf.in = 5.0;
    LPFctrl_cycle(&lpf);
    EXPECT_EQ(lpf.out, 5.0);
    lpf.in = 8.0;
    LPFctrl_cycle(&lpf);
    EXPECT_NEAR(lpf.out, (8.0 + 5.0) / 3.0 + 5.0 / 3.0, 1e-12);
    for (int i = 0; i < 200; ++i) {
        LPFctrl_cycle(&lpf);
    }
    EXPECT_NEAR(lpf.out, 8.0, 1e-9);
}

TEST(TrackingDifferentiator, RestsAndTracks)
{
    stADRC_TD td{};
    ADRC_TD_init(&td, 1.0, 0.0, 500, 0.001, 5);
    EXPECT_DOUBLE_EQ(td.h0, 0.005);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(ADRC_TD_cycle(&td, 1.0), 0.0);
    }
    EXPECT_EQ(td.x1, 1.0);

    // A step is reached without overshooting much, and the rate dies away.
    ADRC_TD_init(&td, 0.0, 0.0, 500, 0.001, 5);
    double peak = 0;
    for (int i = 0; i < 1000; ++i) {
        ADRC_TD_cycle(&td, 2.0);
        peak = std::fmax(peak, td.x1);
    }
    EXPECT_NEAR(td.x1, 2.0, 1e-3);
    EXPECT_NEAR(td.x2, 0.0, 1e-2);
    EXPECT_LT(peak, 2.05);

    // A ramp: x2 settles on its slope.
    ADRC_TD_init(&td, 0.0, 0.0, 500, 0.001, 5);
    for (int i = 0; i < 2000; ++i) {
        ADRC_TD_cycle(&td, 3.0 * i * 0.001);
    }
    EXPECT_NEAR(td.x2, 3.0, 1e-2);
}

TEST(LinearPredictor, InitLimitsTheWindow)
{
    stLinearPredict lp{};
    LinearPre_init(&lp, 1, 4);
    EXPECT_EQ(lp.len, 2);
    EXPECT_EQ(lp.pre, 6);
    LinearPre_init(&lp, 12, -3);
    EXPECT_EQ(lp.len, 10);
    EXPECT_EQ(lp.pre, 10);
    EXPECT_FALSE(lp.ready);
}

TEST(LinearPredictor, ExtrapolatesTheLeastSquaresLine)
{
    stLinearPredict lp{};
    LinearPre_init(&lp, 4, 3);
    EXPECT_EQ(LinearPre_cycle(&lp, 1), 1);
    EXPECT_EQ(LinearPre_cycle(&lp, 2), 2);
    EXPECT_EQ(LinearPre_cycle(&lp, 4), 4);
    EXPECT_NEAR(LinearPre_cycle(&lp, 8), 14.1, 1e-9);

    // A straight series is predicted exactly, also once the ring has wrapped.
    LinearPre_init(&lp, 5, 30);
    for (int k = 0; k < 40; ++k) {
        const double got = LinearPre_cycle(&lp, 2.0 * k - 7.0);
        if (k >= 4) {
            ASSERT_NEAR(got, 2.0 * (k + 30) - 7.0, 1e-9) << k;
        }
    }
}

// Noise-free positions of a body moving at 250 units/s, sampled every period.
void trackRamp(double period, double *x, double *P)
{
    double K[2];
    for (int i = 1; i <= 3000; ++i) {
        Kalman(250.0 * i * period, 0.0, x, P, K, period);
    }
}

TEST(Kalman, EstimatesVelocityAtTheServoPeriod)
{
    for (double period : {0.001, 0.002, 0.0005}) {
        double x[2] = {0, 0};
        double P[4] = {1, 0, 0, 1};
        trackRamp(period, x, P);
        EXPECT_NEAR(x[1], 250.0, 0.5) << "period " << period;
        EXPECT_NEAR(x[0], 250.0 * 3000 * period, 0.01) << "period " << period;
    }

    // With an acceleration input the prediction carries it: a measurement on the prediction changes nothing.
    double x[2] = {1.0, 2.0};
    double P[4] = {0, 0, 0, 0};
    double K[2];
    const double T = 0.002;
    Kalman(1.0 + 2.0 * T + 0.5 * 100.0 * T * T, 100.0, x, P, K, T);
    EXPECT_NEAR(x[0], 1.0 + 2.0 * T + 0.5 * 100.0 * T * T, 1e-12);
    EXPECT_NEAR(x[1], 2.0 + 100.0 * T, 1e-12);
    EXPECT_NEAR(K[0], 1.1e-07 / (1.1e-07 + 0.01), 1e-15);
    EXPECT_NEAR(K[1], 0.0, 1e-15);
}

} // namespace
