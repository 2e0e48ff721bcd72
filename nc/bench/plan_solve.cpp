// Cost of the distance solver: the cases with the longest searches and a grid of ordinary moves.
// Every benchmark fails when the solver allocates.
#include <benchmark/benchmark.h>

#include <vector>

#include "nc/Plan_LookAhead.h"
#include "nc/Plan_Solve.h"
#include "nc/bench/alloc_counter.h"

namespace {

using SolveFn = void (*)(double, double, double, double, double, double, double, double, double,
                         Plan_MoveData *, bool);

SolveFn shape(const benchmark::State &state) { return state.range(0) ? sin_get_a0_v0_ve_s : s_get_a0_v0_ve_s; }

// Times one solve from (a0, v0) at 0 to xe of the shape the benchmark's argument picks.
void time_solve(benchmark::State &state, double a0, double v0, double ve, double J, double am, double dm,
                double vm, double xe, bool isbreak)
{
    const SolveFn solve = shape(state);
    Plan_MoveData res;
    const long before = g_allocations.load();
    for (auto _ : state) {
        solve(a0, v0, ve, J, am, dm, vm, 0.0, xe, &res, isbreak);
        benchmark::DoNotOptimize(res);
    }
    check_no_allocation(state, before);
}

// Peak-velocity search at exactly the cruise distance: the most costly search (two bounded changes a step).
void BM_SolvePeakVelocity(benchmark::State &state)
{
    Plan_MoveData acc, dec;
    (state.range(0) ? sin_get_a0_v0_ve_am : s_get_a0_v0_ve_am)(0.3, 0.5, 2.0, 20, 4, -3, 0, &acc);
    (state.range(0) ? sin_get_a0_v0_ve_am : s_get_a0_v0_ve_am)(0.0, 2.0, 0.0, 20, 4, -3, 0, &dec);
    time_solve(state, 0.3, 0.5, 0.0, 20, 4, -3, 2.0, acc.s + dec.s, false);
}
BENCHMARK(BM_SolvePeakVelocity)->Arg(0)->Arg(1);

// A stop far too short for its deceleration: scaling and bisection of the jerk.
void BM_SolveRaisedJerk(benchmark::State &state)
{
    time_solve(state, 0.0, 2.0, 0.0, 10, 2, -2, 0.0, 0.05, true);
}
BENCHMARK(BM_SolveRaisedJerk)->Arg(0)->Arg(1);

// End velocity out of reach: the end-velocity search.
void BM_SolveReachableVelocity(benchmark::State &state)
{
    time_solve(state, 0.0, 0.0, 2.0, 10, 2, -2, 3.0, 0.5, false);
}
BENCHMARK(BM_SolveReachableVelocity)->Arg(0)->Arg(1);

// A grid of 432 moves of every kind; the time is per solve.
void BM_SolveGrid(benchmark::State &state)
{
    struct Move {
        double v0, ve, vm, dist;
        bool isbreak;
    };
    std::vector<Move> moves;
    for (double dist : {1e-3, 0.01, 0.1, 1.0, 10.0, 100.0}) {
        for (double vm : {0.5, 2.0, 50.0}) {
            for (double f0 : {0.0, 0.5, 1.0}) {
                for (double fe : {0.0, 0.5, 1.0}) {
                    for (bool isbreak : {false, true}) {
                        moves.push_back({f0 * vm, fe * vm, vm, dist, isbreak});
                    }
                }
            }
        }
    }
    const SolveFn solve = shape(state);
    Plan_MoveData res;
    const long before = g_allocations.load();
    for (auto _ : state) {
        for (const Move &m : moves) {
            solve(0.0, m.v0, m.ve, 100, 5, -4, m.vm, 0.0, m.dist, &res, m.isbreak);
            benchmark::DoNotOptimize(res);
        }
    }
    check_no_allocation(state, before);
    state.SetItemsProcessed(state.iterations() * static_cast<long>(moves.size()));
}
BENCHMARK(BM_SolveGrid)->Arg(0)->Arg(1);

void BM_StoppingDistance(benchmark::State &state)
{
    double v = 1.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Plan_GetVe_With_Vel(S_CURVE, v, 0.2, 3, 2, 50));
    }
}
BENCHMARK(BM_StoppingDistance);

}  // namespace
