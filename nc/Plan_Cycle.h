// Cycle planner: solves one point-to-point move into a jerk-limited time profile once (sPlan_init) and
// samples it once per control cycle, scaled by the override (sPlan_cycle).
#pragma once

#include <cmath>
#include <cstdint>

#include "nc/Plan_Profile.h"

constexpr int PLAN_PARA_LEN = 15;

// The range of limits the planners plan with: below the floor (tiny, denormal) a plan's times
// and distances overflow or lose the target; above the ceilings its products do. A velocity,
// acceleration, deceleration or jerk outside them (or one that is no number) is no limit a
// move can be planned with.
constexpr double PLAN_LIMIT_MIN = 1e-6;
constexpr double PLAN_VEL_MAX = 1e6;
constexpr double PLAN_ACC_MAX = 1e9;
constexpr double PLAN_JERK_MAX = 1e12;

inline bool Plan_VelUsable(double v) { return v >= PLAN_LIMIT_MIN && v <= PLAN_VEL_MAX; }
inline bool Plan_AccUsable(double a) { return a >= PLAN_LIMIT_MIN && a <= PLAN_ACC_MAX; }
inline bool Plan_JerkUsable(double j) { return j >= PLAN_LIMIT_MIN && j <= PLAN_JERK_MAX; }
// A cycle period a plan can step with: finite and above 0.
inline bool Plan_PeriodUsable(double T) { return T > 0.0 && std::isfinite(T); }

// Planner record: breakpoint tables of the solved profile and the state at the current plan time.
struct Plan_Manage {
    // The state at the current plan time, which every cycle reads, fills the first cache line.
    double cur_a;
    double cur_v;
    double cur_s;       // relative to the start of the move
    double t;           // current plan time
    double s_1;         // cur_s of the previous cycle
    double v_ds;        // velocity from the position step of the last cycle
    double t_rem;       // remaining time at the current feed
    double s_rem;       // remaining distance, s - cur_s
    double cur_j;
    double s;                      // signed distance of the move, relative to its start
    double T;                      // cycle period in seconds
    double ds;                     // distance the first cycle adds to its position step
    int32_t type;                  // VEL_TYPE
    int32_t len_para;              // breakpoints in the tables
    bool stop_s;                   // stop mode: may raise the jerk, finishes once at rest
    bool first;                    // no cycle since sPlan_init
    double t_para[PLAN_PARA_LEN];  // start time of segment k
    double j_para[PLAN_PARA_LEN];  // jerk (or jerk amplitude) from that time on
    double a_para[PLAN_PARA_LEN];  // acceleration reached at that time
    double v_para[PLAN_PARA_LEN];  // velocity reached at that time
    double s_para[PLAN_PARA_LEN];  // position reached at that time
    Plan_MoveData res;  // the solved profile of the last S_CURVE initialisation
};

// Solves the move (start acceleration a0 and velocity v0, end velocity ve, limits v, a, d, j as positive
// magnitudes, signed distance s) and unrolls it into the tables. stop_s must already hold the stop mode.
// The first cycle evaluates the plan at time T * feed - dt. Refused (false) for values that are no
// number, a period that is not above 0, limits that are not above 0 or below PLAN_LIMIT_MIN (v may be
// 0: a stop), or a solution that is no number: the record then holds a plan over no distance from
// rest that ends at its first cycle.
bool sPlan_init(Plan_Manage *tc, VEL_TYPE type, double a0, double v0, double ve, double v, double a, double d,
                double j, double s, double T, double ds, double dt);

// Advances the plan time by T * feed and updates the current state. Returns 1 when the plan has finished
// (end passed, at rest in stop mode, or a type without tables), else 0. A negative or non-finite feed
// counts as 0: the plan holds still.
int sPlan_cycle(Plan_Manage *tc, double feed);

// Unroll the first num segments of a profile into the tables from (a0, v0, position 0) at time 0;
// len_para becomes num + 1. Constant-jerk and sine-jerk shapes.
void get_s_movepara(Plan_Manage *tc, const Plan_MoveData *res, double a0, double v0, int num);
void get_sin_movepara(Plan_Manage *tc, const Plan_MoveData *res, double a0, double v0, int num);
