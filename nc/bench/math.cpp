// Cost of one cycle of the accelerate-line planner and of one step of each signal block. Every run also
// reports the heap allocations made inside the timed loop ("allocs"), which must stay 0.
#include "nc/NC_Filter.h"
#include "nc/Plan_AccLine.h"

#include "nc/bench/alloc_counter.h"

namespace {

// Runs the timed loop body and reports the allocations it made.
template <typename Body>
void measure(benchmark::State &state, Body body)
{
    // The counter is read after the caller's setup, so allocations made while a block is
    // initialised are not counted.
    const long before = g_allocations.load();
    for (auto _ : state) {
        body();
    }
    state.counters["allocs"] = static_cast<double>(g_allocations.load() - before);
}

void BM_AccLineCycle(benchmark::State &state)
{
    Plan_AccLine plan{};
    Plan_AccLine_Init(&plan, 10, 0.001, 0.0, 1000, 1000, 100, 50);
    measure(state, [&] {
        // A finished plan is restarted at once, with the restart inside the timing. The first one
        // covers 50 at velocity 100 and acceleration 1000: 0.1 s up, 0.4 s cruise, 0.1 s down, so
        // some 600 cycles of 1 ms share one Init.
        if (Plan_AccLine_Cycle(&plan) || plan.state != 0) {
            Plan_AccLine_Init(&plan, 10, 0.001, 0.0, 1000, 1000, 100, plan.s > 0 ? -50 : 50);
        }
        benchmark::DoNotOptimize(plan.v_out);
    });
}
BENCHMARK(BM_AccLineCycle);

void BM_AccLineCycle2(benchmark::State &state)
{
    Plan_AccLine plan{};
    Plan_AccLine_Init(&plan, 10, 0.001, 0.0, 1000, 1000, 100, 0);
    double pos = 0;
    measure(state, [&] {
        // pos sums the smoothed output and s_rem is what the windows still hold back, so together
        // they are the distance already planned. Both are read before the call and so belong to
        // the same, previous cycle.
        const double v = Plan_AccLine_Cycle2(&plan, 100, 5.0 - pos - plan.s_rem);
        pos += v * 0.001;
        benchmark::DoNotOptimize(v);
    });
}
BENCHMARK(BM_AccLineCycle2);

void BM_AccLineProfile(benchmark::State &state)
{
    double T = 0;
    measure(state, [&] {
        // Sweeps the whole profile: distance 2 at velocity 1 and acceleration 1 takes 1 s each for
        // ramp, cruise and braking, so the phases get equal shares.
        T = T > 3.0 ? 0.0 : T + 0.001;
        double t;
        benchmark::DoNotOptimize(GetAccLineDis_Abs(T, 0, 0, 1, 1, 1, 2, &t));
    });
}
BENCHMARK(BM_AccLineProfile);

void BM_DelayAverage(benchmark::State &state)
{
    stDelayCtrl d{};
    d.backlen = 99;
    delayctrl_init(&d, 1.0);
    double x = 0;
    measure(state, [&] {
        d.input = (x += 0.5);
        delayctrl_average(&d);
        benchmark::DoNotOptimize(d.average);
    });
}
BENCHMARK(BM_DelayAverage);

void BM_DelayGetn(benchmark::State &state)
{
    stDelayCtrl d{};
    d.backlen = 10;
    delayctrl_init(&d, 1.0);
    double back = 0;
    measure(state, [&] {
        // Takes 80 values from 0 to 98.75 before it wraps; only every fourth is a whole number, so
        // most look-backs are fractional.
        back = back > 98 ? 0.0 : back + 1.25;
        benchmark::DoNotOptimize(delayctrl_getn(&d, back));
    });
}
BENCHMARK(BM_DelayGetn);

void BM_LowPass(benchmark::State &state)
{
    stLPFCtrl lpf{};
    LPFctrl_init(&lpf, 0.001, 0.01);
    measure(state, [&] {
        lpf.in += 1.0;
        LPFctrl_cycle(&lpf);
        benchmark::DoNotOptimize(lpf.out);
    });
}
BENCHMARK(BM_LowPass);

void BM_TrackingDifferentiator(benchmark::State &state)
{
    stADRC_TD td{};
    ADRC_TD_init(&td, 0, 0, 500, 0.001, 5);
    double x = 0;
    measure(state, [&] { benchmark::DoNotOptimize(ADRC_TD_cycle(&td, x += 0.001)); });
}
BENCHMARK(BM_TrackingDifferentiator);

void BM_LinearPredict(benchmark::State &state)
{
    stLinearPredict lp{};
    LinearPre_init(&lp, static_cast<int>(state.range(0)), 30);
    double x = 0;
    measure(state, [&] { benchmark::DoNotOptimize(LinearPre_cycle(&lp, x += 0.1)); });
}
// state.range(0) hands the 5 or 10 to LinearPre_init, which gives one result per size.
BENCHMARK(BM_LinearPredict)->Arg(5)->Arg(10);

void BM_Kalman(benchmark::State &state)
{
    double xh[2] = {0, 0};
    double P[4] = {1, 0, 0, 1};
    double K[2];
    double z = 0;
    measure(state, [&] {
        // xh and P live outside the loop, so a step starts from what the one before left in them.
        Kalman(z += 0.25, 0.0, xh, P, K, 0.001);
        benchmark::DoNotOptimize(xh[1]);
    });
}
BENCHMARK(BM_Kalman);

} // namespace
