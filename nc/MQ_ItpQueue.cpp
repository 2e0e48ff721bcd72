// Path queue of an interpolation channel.
#include "nc/MQ_ItpQueue.h"

#include <cmath>

#include "nc/Plan_LookAhead.h"

namespace {

constexpr int N = MQ_ITP_QUEUE_LEN;
// A segment shorter than this has no distance for the planner to run: it passes in no time.
constexpr double kNoLength = 1e-6;

int Next(int i) { return (i + 1) % N; }
int Prev(int i) { return (i + N - 1) % N; }
bool Empty(const MQ_ItpQueue *q) { return q->rIdx == q->wIdx; }

int LastEntry(const Plan_Manage *p)
{
    if (p->len_para < 1) {
        return 0;
    }
    return p->len_para > PLAN_PARA_LEN ? PLAN_PARA_LEN - 1 : p->len_para - 1;
}

// Plan time at which the solved profile ends (it starts at 0).
double PlanDuration(const Plan_Manage *p) { return p->t_para[LastEntry(p)]; }

const PmCartesian &EndPoint(const MQ_ItpData *seg)
{
    return seg->type == MQ_Circle ? seg->Coords.Circle.end : seg->Coords.Line.end;
}

void SetPoint(MQ_ItpQueue *q, const PmCartesian &p)
{
    q->CurPoint[0] = p.x;
    q->CurPoint[1] = p.y;
    q->CurPoint[2] = p.z;
}

// The running segment ends within the coming cycle (or has ended). A segment braking past its end is
// not: its stop plan runs on at rest until it turns back.
bool SegmentOver(const MQ_Plan *mq) { return mq->done || mq->period > mq->t_rem; }

// The last segment has been consumed: the queue goes idle at the end point of the path. The planner
// takes the cycle so that it comes to rest as well.
void Finish(MQ_ItpQueue *q, double f, const PmCartesian &end)
{
    q->Active = false;
    q->step_move = 0;
    MQ_Move_Cycle(&q->stPlan, f);
    SetPoint(q, end);
}

// Runs the segment at the read index and, as long as one ends inside this cycle, the segments after it.
// dt is the plan time that the segments before it took from this cycle, ds the distance they covered.
void RunFrom(MQ_ItpQueue *q, double f, int32_t type, double dt, double ds)
{
    MQ_Plan *mq = &q->stPlan;
    for (;;) {
        const MQ_ItpData *seg = &q->data[q->rIdx];
        if (std::fabs(seg->move.s) >= kNoLength) {
            mq->data = seg->move;
            mq->data.type = type;
            mq->data.dt = dt;
            mq->data.ds = ds;
            mq->state = 1;
            mq->done = false;
            MQ_ItpMove_Pos(q, f);
            if (!mq->done) {
                return;
            }
            // It ended inside this cycle: the next one starts where and when it ended.
            dt += PlanDuration(&mq->plan);
            ds += seg->move.s;
        } else {
            SetPoint(q, EndPoint(seg));
        }
        type = MQ_Move_MidPeriod;
        const PmCartesian end = EndPoint(seg);
        q->rIdx = Next(q->rIdx);
        if (Empty(q)) {
            Finish(q, f, end);
            return;
        }
    }
}

// The highest velocity at which segment d can start and still reach its end velocity within its length:
// its profile planned backwards, from the end velocity towards the start velocity. Backwards in time the
// deceleration limit bounds the rise and the acceleration limit the fall.
double ReachableStart(VEL_TYPE type, const MQ_CmdData *d)
{
    Plan_MoveData res{};
    Plan_LookAhead(type, &res, d->ve, d->v0, d->j, d->d, -d->a, d->v, 0.0, d->s);
    return res.length > 0 ? res.v_index[res.length - 1] : 0.0;
}

// Plans segment k backwards: its start velocity is lowered to what it can reach, else it is final.
void PlanBack(MQ_ItpQueue *q, VEL_TYPE type, int k)
{
    MQ_ItpData &seg = q->data[k];
    const double u = ReachableStart(type, &seg.move);
    if (seg.move.v0 > u) {
        seg.move.v0 = u;
    } else {
        seg.lookahead = true;
    }
}

}  // namespace

void MQ_Itp_Init(MQ_ItpQueue *q, double period) { MQ_Move_Init(&q->stPlan, period); }

int MQ_Itp_Insert(MQ_ItpQueue *q, const MQ_ItpData *d)
{
    if (Next(q->wIdx) == q->rIdx) {
        return -1;
    }
    const int slot = q->wIdx;
    q->data[slot] = *d;
    q->wIdx = Next(slot);
    return slot;
}

int MQ_Itp_GetUsedQ(const MQ_ItpQueue *q) { return (q->wIdx - q->rIdx + N) % N; }

int MQ_Itp_GetIdleQ(const MQ_ItpQueue *q) { return N - 1 - MQ_Itp_GetUsedQ(q); }

int MQ_Itp_GetLastCmd(const MQ_ItpQueue *q, MQ_ItpData *out)
{
    *out = q->data[Prev(q->wIdx)];
    return 0;
}

int MQ_Itp_ModLastCmd(MQ_ItpQueue *q, const MQ_ItpData *d)
{
    q->data[Prev(q->wIdx)] = *d;
    return 0;
}

bool MQ_Itp_LastIsRunning(const MQ_ItpQueue *q) { return q->Active && MQ_Itp_GetUsedQ(q) == 1; }

bool MQ_Itp_AtRest(const MQ_ItpQueue *q)
{
    const MQ_Plan &mq = q->stPlan;
    return !q->Active || (mq.v_out == 0.0 && mq.feed_1 <= 0.0 && mq.feed.average <= 0.0);
}

bool MQ_Itp_CanSlowTo(const MQ_ItpQueue *q, const MQ_ItpData *newest)
{
    if (!q->Active) {
        return true;
    }
    const int used = MQ_Itp_GetUsedQ(q);
    if (used < 2) {
        return false;
    }
    const VEL_TYPE type = static_cast<VEL_TYPE>(q->stPlan.plan.type);
    // Backwards from the newest segment: the highest velocity each can start at.
    MQ_CmdData m = newest->move;
    m.v0 = m.v;
    double u = ReachableStart(type, &m);
    for (int i = 0, k = Prev(q->wIdx); i < used - 2; ++i) {
        k = Prev(k);
        m = q->data[k].move;
        m.ve = PM_Min(m.ve, u);
        m.v0 = m.v;
        u = ReachableStart(type, &m);
    }
    const double fixed = q->stPlan.data.ve;
    return fixed <= u + 1e-9 * (1.0 + u);
}

void MQ_Itp_Reset(MQ_ItpQueue *q)
{
    q->rIdx = q->wIdx;
    MQ_Move_Reset(&q->stPlan);
    q->step_move = 0;
    q->Active = false;
}

void MQ_Itp_Cycle(MQ_ItpQueue *q, double feedrate)
{
    MQ_Plan *mq = &q->stPlan;
    if (q->step_move == 0) {
        if (Empty(q)) {
            return;
        }
        // A path starts from rest.
        mq->plan.cur_v = 0.0;
        mq->plan.cur_a = 0.0;
        q->Active = true;
        q->step_move = 10;
        RunFrom(q, feedrate, MQ_Move_Normal, 0.0, 0.0);
        return;
    }
    if (q->step_move != 10) {
        return;
    }
    if (!SegmentOver(mq)) {
        MQ_ItpMove_Pos(q, feedrate);
        return;
    }
    // The running segment ends within this cycle: the rest of its plan takes the start of the cycle and
    // the next segment continues from its end state.
    Plan_Manage *plan = &mq->plan;
    const int last = LastEntry(plan);
    const double dt = mq->done ? 0.0 : PM_Max(0.0, plan->t_para[last] - plan->t);
    const double ds = mq->done ? 0.0 : mq->s_rem;
    plan->cur_v = plan->v_para[last];
    plan->cur_a = plan->a_para[last];
    const PmCartesian end = EndPoint(&q->data[q->rIdx]);
    q->rIdx = Next(q->rIdx);
    if (Empty(q)) {
        Finish(q, feedrate, end);
        return;
    }
    RunFrom(q, feedrate, MQ_Move_MidPeriod, dt, ds);
}

void MQ_Itp_Lookahead(MQ_ItpQueue *q)
{
    if (MQ_Itp_GetUsedQ(q) <= 1) {
        return;
    }
    const VEL_TYPE type = static_cast<VEL_TYPE>(q->stPlan.plan.type);
    // The segment being executed runs on the planner's copy: planning starts after it.
    const int first = q->Active ? Next(q->rIdx) : q->rIdx;
    const int w = q->wIdx;

    // Segments up to the newest one whose start velocity is final are settled.
    int f = first;
    for (int i = Prev(w);; i = Prev(i)) {
        if (q->data[i].lookahead) {
            f = Next(i);
            break;
        }
        if (i == first) {
            break;
        }
    }
    if (f == w) {
        return;
    }

    // Both sides of every junction from the one into f get the smaller velocity.
    for (int i = f == q->rIdx ? f : Prev(f); Next(i) != w; i = Next(i)) {
        MQ_CmdData &a = q->data[i].move;
        MQ_CmdData &b = q->data[Next(i)].move;
        if (b.v0 <= a.ve) {
            a.ve = b.v0;
        } else {
            b.v0 = a.ve;
        }
    }

    // Backwards from the newest segment: each start velocity what the segment can reach, handed on as
    // the end velocity of the segment before.
    for (int k = Prev(w);; k = Prev(k)) {
        PlanBack(q, type, k);
        if (k == f) {
            break;
        }
        q->data[Prev(k)].move.ve = q->data[k].move.v0;
    }

    // A start velocity lowered at f (a segment before it was shortened by a blend) reaches back into the
    // settled segments, as far as the first queued one.
    for (int k = f; k != first && q->data[Prev(k)].move.ve > q->data[k].move.v0; k = Prev(k)) {
        q->data[Prev(k)].move.ve = q->data[k].move.v0;
        PlanBack(q, type, Prev(k));
    }
}
