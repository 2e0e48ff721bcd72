#include "nc/MQ_Plan.h"

#include <cmath>

#include "nc/MQ_ItpQueue.h"
#include "nc/PM_Math.h"
#include "nc/Plan_LookAhead.h"

namespace {

constexpr double kOverrideStep = 0.01;  // largest change of the override per cycle
constexpr double kRest = 1e-6;          // below this a velocity or acceleration counts as rest
constexpr double kShortMove = 1e-6;     // a move shorter than this is over at once from rest
constexpr int kSettled = NC_DELAY_LEN;  // equal inputs that fill the override average's window

double usable_override(double f)
{
    if (!std::isfinite(f) || f < 0.0) {
        return 0.0;
    }
    return f;
}

bool limit_set(double x) { return x > 0.0 && std::isfinite(x); }

// Largest override with which the command's velocity stays within the axis's (none: infinity).
double velocity_cap(const MQ_Plan *mq, const MQ_AxisLimits &lim)
{
    // (A limit that is no number or not above 0 gives no cap.)
    if (!(mq->data.v > 0.0)) {
        return INFINITY;
    }
    const double cap = lim.v / mq->data.v;
    return cap > 0.0 && cap < INFINITY ? cap : INFINITY;
}

// A jerk of 0 (or one that is no number) is no jerk limit: the acceleration then changes within one
// cycle. Without an acceleration limit either the jerk is left as it is (the solver plans no motion).
double usable_jerk(const MQ_CmdData *cmd, double period)
{
    if (limit_set(cmd->j)) {
        return cmd->j;
    }
    const double acc = PM_Max(cmd->a, cmd->d);
    if (limit_set(acc) && period > 0.0) {
        return acc / period;
    }
    return cmd->j;
}

// Largest override above 1 with which the command's acceleration, deceleration and jerk stay within
// the axis's: they grow with its square and cube. Never below 1.
__attribute__((noinline)) double dynamic_cap(const MQ_Plan *mq, const MQ_AxisLimits &lim)
{
    const MQ_CmdData *cmd = &mq->data;
    double square = INFINITY;
    if (limit_set(lim.a) && cmd->a > 0.0) {
        square = PM_Min(square, lim.a / cmd->a);
    }
    if (limit_set(lim.d) && cmd->d > 0.0) {
        square = PM_Min(square, lim.d / cmd->d);
    }
    double cap = square < INFINITY ? std::sqrt(square) : INFINITY;
    const double j = usable_jerk(cmd, mq->period);
    if (limit_set(lim.j) && j > 0.0) {
        cap = PM_Min(cap, std::cbrt(lim.j / j));
    }
    return cap > 1.0 ? cap : 1.0;
}

// Rate-limits the override and feeds it into the moving average; returns this cycle's time scale.
// *cut: the cap holds the time scale below the average.
double smooth_override(MQ_Plan *mq, double f, const MQ_AxisLimits &lim, bool *cut)
{
    double cap = velocity_cap(mq, lim);
    const double target = usable_override(f);
    double f1 = mq->feed_1 + PM_Limit(-kOverrideStep, PM_Min(target, cap) - mq->feed_1, kOverrideStep);
    // Above 1 the override also scales acceleration and jerk beyond the command's own.
    const double avg = mq->feed.average;
    if ((f1 > avg ? f1 : avg) > 1.0) {
        cap = PM_Min(cap, dynamic_cap(mq, lim));
        f1 = mq->feed_1 + PM_Limit(-kOverrideStep, PM_Min(target, cap) - mq->feed_1, kOverrideStep);
    }
    mq->feed_same = f1 == mq->feed_1 ? (mq->feed_same < kSettled ? mq->feed_same + 1 : kSettled) : 0;
    mq->feed.input = f1;
    delayctrl_average(&mq->feed);
    mq->feed_1 = f1;
    *cut = cap < mq->feed.average;
    return PM_Min(mq->feed.average, cap);
}

// The solved plan of a command that should end at rest does not: it cannot stop within its
// distance (it would arrive still moving, or only with a jerk above its own).
bool misses_rest(const MQ_Plan *mq)
{
    const Plan_Manage *plan = &mq->plan;
    if (plan->stop_s || mq->data.ve != 0.0) {
        return false;
    }
    return std::fabs(plan->v_para[plan->len_para - 1]) > kRest || plan->res.length == 3;
}

// Replaces the plan just solved by a stop to rest at the command's deceleration and jerk, past the
// target; the rest of the command follows from there (resume_after_braking). False when the braking
// cannot be planned.
bool start_braking(MQ_Plan *mq, double j, double ds, double dt)
{
    Plan_Manage *plan = &mq->plan;
    const MQ_CmdData *cmd = &mq->data;
    const double stop = Plan_GetVe_With_Vel(S_CURVE, plan->cur_v, plan->cur_a, cmd->a, cmd->d, j);
    const double dir = stop < 0.0 ? -1.0 : 1.0;
    // Velocity limit 0 over more than the stopping distance: a stop followed by rest.
    plan->stop_s = true;
    mq->braking = true;
    return sPlan_init(plan, S_CURVE, plan->cur_a, plan->cur_v, 0.0, 0.0, cmd->a, cmd->d, j,
                      dir * (2.0 * std::fabs(stop) + kShortMove), mq->period, ds, dt);
}

// The cycle planner refused the command (its record now holds a plan from rest): a stop is over at
// once, any other command is refused and the planner holds at rest without finishing it.
void refuse_command(MQ_Plan *mq, bool stop)
{
    mq->braking = false;
    mq->v_out = 0.0;
    mq->done = stop;
    mq->active = stop;
    mq->refused = !stop;
    mq->state = 0;
}

// Plans the command over what is left of its distance (s, from the plan's present state) and takes
// the first cycle; sets done, v_out and state.
void run_first_cycle(MQ_Plan *mq, double ovr, double s, double ds, double dt)
{
    Plan_Manage *plan = &mq->plan;
    const MQ_CmdData *cmd = &mq->data;
    const bool at_rest = std::fabs(plan->cur_v) < kRest && std::fabs(plan->cur_a) < kRest;
    // A stop over no distance ends at once; a move over no distance ends at once only from rest
    // (while moving it has to brake and come back like any move too short to stop in).
    if (std::fabs(s) < kShortMove && (plan->stop_s || at_rest)) {
        plan->cur_s = s;
        mq->done = true;
        mq->v_out = 0.0;
    } else {
        const double j = usable_jerk(cmd, mq->period);
        const bool stop = plan->stop_s;
        if (!sPlan_init(plan, S_CURVE, plan->cur_a, plan->cur_v, cmd->ve, cmd->v, cmd->a, cmd->d, j, s, mq->period,
                        ds, dt) ||
            (misses_rest(mq) && !start_braking(mq, j, ds, dt))) {
            refuse_command(mq, stop);
            return;
        }
        mq->done = sPlan_cycle(plan, ovr) != 0;
        mq->v_out = plan->v_ds;
    }
    mq->active = true;
    mq->state = mq->done ? 0 : 2;
}

void start_command(MQ_Plan *mq, double ovr)
{
    Plan_Manage *plan = &mq->plan;
    MQ_CmdData *cmd = &mq->data;
    plan->stop_s = false;
    mq->braking = false;
    mq->s_base = 0.0;
    switch (cmd->type) {
    case MQ_Move_CurVel:
        // v0 is the axis's velocity: at the time scale of this cycle.
        plan->cur_v = ovr > kRest ? cmd->v0 / ovr : cmd->v0;
        plan->cur_a = 0.0;
        break;
    case MQ_Move_MidPeriod:
        plan->t = -cmd->dt;
        break;
    case MQ_Move_Stop:
        plan->stop_s = true;
        cmd->s = plan->s - plan->cur_s;
        break;
    default:
        break;
    }
    run_first_cycle(mq, ovr, cmd->s, cmd->ds, cmd->dt);
}

// The braking has come to rest past the target: the command runs back over the rest of its
// distance, from rest, within this cycle.
void resume_after_braking(MQ_Plan *mq, double ovr)
{
    Plan_Manage *plan = &mq->plan;
    mq->braking = false;
    mq->s_base += plan->cur_s;
    plan->stop_s = false;
    plan->cur_v = 0.0;
    plan->cur_a = 0.0;
    run_first_cycle(mq, ovr, mq->data.s - mq->s_base, 0.0, 0.0);
}

// Plans the running command again over what is left of it, from the plan's present state, and takes
// its first cycle at time scale k.
void restart(MQ_Plan *mq, double k)
{
    Plan_Manage *plan = &mq->plan;
    mq->s_base += plan->cur_s;
    if (mq->braking) {
        // The braking past the target brakes again from here; the rest follows once at rest.
        if (!start_braking(mq, usable_jerk(&mq->data, mq->period), 0.0, 0.0)) {
            refuse_command(mq, false);
            return;
        }
        mq->done = sPlan_cycle(plan, k) != 0;
        mq->v_out = plan->v_ds;
        return;
    }
    run_first_cycle(mq, k, plan->s - plan->cur_s, 0.0, 0.0);
}

// The cap has brought the time scale down from scale_1 to k within one cycle. The plan's state is
// taken at the new scale (the axis keeps its velocity and acceleration), a running command is
// planned again from there, and the override average starts over at k, so the scale moves on
// smoothly from it.
void rescale(MQ_Plan *mq, double k)
{
    Plan_Manage *plan = &mq->plan;
    const double r = mq->scale_1 / k;
    plan->cur_v *= r;
    plan->cur_a *= r * r;
    delayctrl_init(&mq->feed, k);
    mq->feed_1 = k;
    mq->feed_same = kSettled;
    if (mq->state == 2) {
        restart(mq, k);  // a new command starts from the state as it is now
    }
}

}  // namespace

void MQ_Move_Init(MQ_Plan *mq, double period)
{
    mq->feed.backlen = 99;
    delayctrl_init(&mq->feed, 1.0);
    mq->period = period;
    mq->feed_1 = 1.0;
    mq->feed_same = kSettled;
    mq->scale_1 = 1.0;
}

void MQ_Move_Insert(MQ_Plan *mq, const MQ_CmdData *cmd)
{
    mq->data = *cmd;
    mq->idle_quiet = false;
    mq->state = 1;
    mq->done = false;
    mq->refused = false;
}

void MQ_Move_Cycle(MQ_Plan *mq, double feedrate, const MQ_AxisLimits &lim)
{
    if (MQ_Move_Quiet(mq, feedrate)) {
        return;
    }
    mq->feed_req = feedrate;
    // No command is planned faster than the axis's velocity limit: one that is (the limit was lowered
    // under it) is planned again at the limit from where it stands, and brakes to it within its own
    // deceleration and jerk.
    bool replan = false;
    if (mq->state != 0 && limit_set(lim.v) && mq->data.v > lim.v) {
        mq->data.v = lim.v;
        replan = mq->state == 2;
    }
    bool cut = false;
    const double ovr = smooth_override(mq, feedrate, lim, &cut);
    const bool rescaled = cut && ovr < mq->scale_1 && ovr > 0.0 && mq->state != 0;
    if (rescaled) {
        rescale(mq, ovr);
    } else if (replan) {
        restart(mq, ovr);
    }
    mq->scale_1 = ovr;
    switch (mq->state) {
    case 1:
        start_command(mq, ovr);
        break;
    case 2:
        if (rescaled || replan) {
            // Planned again and stepped once above.
            if (mq->done && mq->braking) {
                resume_after_braking(mq, ovr);
            } else if (mq->done) {
                mq->state = 0;
            }
            break;
        }
        mq->done = sPlan_cycle(&mq->plan, ovr) != 0;
        mq->v_out = mq->plan.v_ds;
        if (mq->done && mq->braking) {
            resume_after_braking(mq, ovr);
        } else if (mq->done) {
            mq->state = 0;
        }
        break;
    default:
        // An idle planner gives no velocity: the next command starts from rest. Once its outputs are
        // in place and nothing is left for the average to move, its cycles change nothing.
        mq->active = false;
        mq->v_out = 0.0;
        mq->plan.cur_v = 0.0;
        mq->plan.cur_a = 0.0;
        mq->idle_quiet = mq->feed_same >= kSettled;
        break;
    }
    mq->s_out = mq->s_base + mq->plan.cur_s;
    mq->s_rem = mq->braking ? mq->data.s - mq->s_out : mq->plan.s_rem;
    mq->t_rem = mq->plan.t_rem;
}

void MQ_Move_Reset(MQ_Plan *mq)
{
    mq->idle_quiet = false;
    mq->state = 0;
    mq->active = false;
    mq->v_out = 0.0;
    mq->s_out = 0.0;
    mq->s_rem = 0.0;
    mq->t_rem = 0.0;
    mq->plan.v_ds = 0.0;
    mq->plan.cur_v = 0.0;
    mq->plan.cur_a = 0.0;
    mq->braking = false;
    mq->refused = false;
    mq->s_base = 0.0;
}

MQ_CmdData MQ_GetCurData(const MQ_Plan *mq) { return mq->data; }

void NC_Plan_Stop(MQ_Plan *mq, double d, double j)
{
    MQ_CmdData cmd{};
    cmd.type = MQ_Move_Stop;
    cmd.a = d;
    cmd.d = d;
    cmd.j = j;
    MQ_Move_Insert(mq, &cmd);
}

void MQ_ItpMove_Pos(MQ_ItpQueue *q, double feedrate)
{
    MQ_Plan *mq = &q->stPlan;
    MQ_Move_Cycle(mq, feedrate);
    const MQ_ItpData *seg = &q->data[q->rIdx];
    PmCartesian p;
    if (seg->type == MQ_Circle) {
        const PmCartCircle *c = &seg->Coords.Circle;
        // An arc without radius has no angle to run through: it stays at its end point.
        if (mq->done || !(c->radius > 0.0)) {
            p = c->end;
        } else {
            PM_CirclePoint(c, mq->s_out / c->radius, &p);
        }
    } else {
        const PmCartLine *l = &seg->Coords.Line;
        if (mq->done) {
            p = l->end;
        } else {
            PM_CartLinePoint(l, mq->s_out, &p);
        }
    }
    q->CurPoint[0] = p.x;
    q->CurPoint[1] = p.y;
    q->CurPoint[2] = p.z;
}
