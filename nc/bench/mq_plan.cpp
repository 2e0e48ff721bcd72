// Per-cycle cost of the move planner: what every axis pays each control cycle for a running move, and
// for a cycle in which a new command replaces the running one (a re-plan). Fails when anything allocates.
#include <benchmark/benchmark.h>

#include <vector>

#include "nc/MQ_Plan.h"
#include "nc/bench/alloc_counter.h"

namespace {

constexpr double kT = 0.001;

MQ_CmdData long_move(double s)
{
    MQ_CmdData c{};
    c.type = MQ_Move_Normal;
    c.s = s;
    c.v = 100;
    c.a = 1000;
    c.d = 1000;
    c.j = 1e4;
    return c;
}

// A fresh planner that takes cmd and runs the given number of cycles at full feed.
void start_move(MQ_Plan &mq, const MQ_CmdData &cmd, int cycles)
{
    mq = MQ_Plan{};
    MQ_Move_Init(&mq, kT);
    MQ_Move_Insert(&mq, &cmd);
    for (int i = 0; i < cycles; ++i) {
        MQ_Move_Cycle(&mq, 1.0);
    }
}

// One axis with a running move; a new move is inserted outside the timing whenever one ends.
void BM_MoveCycleRunning(benchmark::State &state)
{
    MQ_Plan mq;
    const MQ_CmdData cmd = long_move(1e6);
    start_move(mq, cmd, 1);
    const long before = g_allocations.load();
    for (auto _ : state) {
        MQ_Move_Cycle(&mq, 1.0);
        benchmark::DoNotOptimize(mq.v_out);
        if (mq.done) {
            state.PauseTiming();
            MQ_Move_Insert(&mq, &cmd);
            state.ResumeTiming();
        }
    }
    check_no_allocation(state, before);
}
BENCHMARK(BM_MoveCycleRunning);

// A cycle that takes a new command while moving: insert, solve from the present state, first sample.
void BM_MoveCycleInsert(benchmark::State &state)
{
    MQ_Plan mq;
    MQ_CmdData cmd = long_move(50);
    start_move(mq, cmd, 150);
    const long before = g_allocations.load();
    int n = 0;
    for (auto _ : state) {
        cmd.s = (++n & 1) ? 20.0 : 30.0;  // alternating targets keep the motion going
        MQ_Move_Insert(&mq, &cmd);
        MQ_Move_Cycle(&mq, 1.0);
        benchmark::DoNotOptimize(mq.v_out);
    }
    check_no_allocation(state, before);
}
BENCHMARK(BM_MoveCycleInsert);

// 100 axes with running moves, one control cycle each: the budget of a 1 ms cycle.
void BM_HundredAxesCycle(benchmark::State &state)
{
    std::vector<MQ_Plan> axes(100);
    const MQ_CmdData cmd = long_move(1e6);
    for (MQ_Plan &mq : axes) {
        start_move(mq, cmd, 1);
    }
    const long before = g_allocations.load();
    for (auto _ : state) {
        for (MQ_Plan &mq : axes) {
            MQ_Move_Cycle(&mq, 0.8);
        }
        benchmark::DoNotOptimize(axes.data());
    }
    check_no_allocation(state, before);
}
BENCHMARK(BM_HundredAxesCycle);

// 100 axes that all take a new command in the same cycle (worst case of a cycle).
void BM_HundredAxesInsert(benchmark::State &state)
{
    std::vector<MQ_Plan> axes(100);
    MQ_CmdData cmd = long_move(50);
    for (MQ_Plan &mq : axes) {
        start_move(mq, cmd, 150);
    }
    const long before = g_allocations.load();
    int n = 0;
    for (auto _ : state) {
        cmd.s = (++n & 1) ? 20.0 : 30.0;
        for (MQ_Plan &mq : axes) {
            MQ_Move_Insert(&mq, &cmd);
            MQ_Move_Cycle(&mq, 1.0);
        }
        benchmark::DoNotOptimize(axes.data());
    }
    check_no_allocation(state, before);
}
BENCHMARK(BM_HundredAxesInsert);

}  // namespace
