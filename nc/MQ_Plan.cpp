#include "nc/MQ_Plan.h"

#include <cmath>

#include "nc/MQ_ItpQueue.h"
#include "nc/PM_Math.h"

namespace {

constexpr double kOverrideStep = 0.01;  // largest change of the override per cycle

double usable_override(double f)
{
    if (!std::isfinite(f) || f < 0.0) {
        return 0.0;
    }
    return f;
}

// Rate-limits the override and feeds it into the moving average; returns this cycle's time scale.
double smooth_override(MQ_Plan *mq, double f)
{
    const double f1 = mq->feed_1 + PM_Limit(-kOverrideStep, usable_override(f) - mq->feed_1, kOverrideStep);
    mq->feed.input = f1;
    delayctrl_average(&mq->feed);
    mq->feed_1 = f1;
    return mq->feed.average;
}

void start_command(MQ_Plan *mq, double ovr)
{
    Plan_Manage *plan = &mq->plan;
    MQ_CmdData *cmd = &mq->data;
    plan->stop_s = false;
    switch (cmd->type) {
    case MQ_Move_CurVel:
        plan->cur_v = cmd->v0;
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
    if (std::fabs(cmd->s) < 1e-6) {
        plan->cur_s = cmd->s;
        mq->done = true;
        mq->v_out = 0.0;
    } else {
        sPlan_init(plan, S_CURVE, plan->cur_a, plan->cur_v, cmd->ve, cmd->v, cmd->a, cmd->d, cmd->j, cmd->s,
                   mq->period, cmd->ds, cmd->dt);
        mq->done = sPlan_cycle(plan, ovr) != 0;
        mq->v_out = plan->v_ds;
    }
    mq->active = true;
    mq->state = mq->done ? 0 : 2;
}

}  // namespace

void MQ_Move_Init(MQ_Plan *mq, double period)
{
    mq->feed.backlen = 99;
    delayctrl_init(&mq->feed, 1.0);
    mq->period = period;
    mq->feed_1 = 1.0;
}

void MQ_Move_Insert(MQ_Plan *mq, const MQ_CmdData *cmd)
{
    mq->data = *cmd;
    mq->state = 1;
    mq->done = false;
}

void MQ_Move_Cycle(MQ_Plan *mq, double feedrate)
{
    const double ovr = smooth_override(mq, feedrate);
    switch (mq->state) {
    case 1:
        start_command(mq, ovr);
        break;
    case 2:
        mq->done = sPlan_cycle(&mq->plan, ovr) != 0;
        mq->v_out = mq->plan.v_ds;
        if (mq->done) {
            mq->state = 0;
        }
        break;
    default:
        mq->active = false;
        mq->v_out = 0.0;
        break;
    }
    mq->s_out = mq->plan.cur_s;
    mq->s_rem = mq->plan.s_rem;
    mq->t_rem = mq->plan.t_rem;
}

void MQ_Move_Reset(MQ_Plan *mq)
{
    mq->state = 0;
    mq->active = false;
    mq->v_out = 0.0;
    mq->s_out = 0.0;
    mq->s_rem = 0.0;
    mq->t_rem = 0.0;
    mq->plan.v_ds = 0.0;
    mq->plan.cur_v = 0.0;
    mq->plan.cur_a = 0.0;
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
