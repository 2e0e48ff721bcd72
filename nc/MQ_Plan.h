// Single-axis move planner queue: holds one command at a time, re-plans it from the present acceleration
// and velocity whenever a command is inserted, and steps the plan once per control cycle scaled by a
// smoothed override. Every axis owns a main (stPlan) and a superimposed (stSuperPlan) planner.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nc/NC_Filter.h"
#include "nc/Plan_Cycle.h"

struct MQ_ItpQueue;

enum E_MQ_MoveType : int32_t {
    MQ_Move_Normal = 0,     // plan a move over distance s
    MQ_Move_Stop = 1,       // stop within the rest of the running move
    MQ_Move_CurVel = 2,     // start from velocity v0 with zero acceleration
    MQ_Move_MidPeriod = 3,  // start part-way into the cycle
};

// One planner command. The velocity limit, which every cycle reads, comes last: see MQ_Plan.
struct MQ_CmdData {
    int32_t type;  // E_MQ_MoveType
    double v0;     // start velocity (MQ_Move_CurVel)
    double ve;     // end velocity
    double a0;
    double s;   // signed distance from where the command starts
    double a;   // acceleration limit
    double d;   // deceleration limit
    double j;   // jerk limit
    double dt;  // time already elapsed in the current cycle (MQ_Move_MidPeriod)
    double ds;  // distance already covered in the current cycle
    double v;   // velocity limit
};

// Laid out in cache lines for a record that starts on one (the axis records do): the scalars fill
// the first line, the plan's per-cycle state the second; the command's velocity limit and the
// override average's scalars share one line, followed by the average's ring. An idle planner reads
// four lines.
struct MQ_Plan {
    int state;  // 0 idle, 1 new command, 2 running
    bool done;         // the command has finished
    bool active;       // a command was started and the planner has not been idle since
    // A command that ends at rest but cannot stop within its distance first brakes to rest past
    // its target (braking) and then runs the rest of its distance back from there; s_base is
    // the distance the braking covered, so s_out stays relative to the start of the command.
    bool braking;
    // The last command could not be planned (values that are no number, limits the cycle planner
    // cannot use): the planner holds at rest without finishing it. Cleared by the next insert.
    bool refused;
    double s_base;
    double v_out;      // velocity of this cycle
    double s_out;      // position along the current command, relative to its start
    double t_rem;      // remaining time
    double s_rem;      // remaining distance
    double feed_1;     // rate-limited override of the previous cycle
    double period;     // cycle period in seconds
    Plan_Manage plan;
    // Time scale of the previous cycle: the plan's velocity and acceleration times it (and its
    // square) are the axis's own.
    double scale_1;
    // An idle planner whose override average has settled (the last feed_same inputs equal, at least
    // the window) on the override it is asked for (feed_req) changes nothing in a cycle: it is not
    // stepped (idle_quiet).
    double feed_req;
    int feed_same;
    bool idle_quiet;
    char line_pad[27];
    MQ_CmdData data;   // current command
    stDelayCtrl feed;  // moving average of the rate-limited override
};
static_assert(offsetof(MQ_Plan, plan) == 64 && sizeof(Plan_Manage) % 64 == 0, "MQ_Plan: plan state on line 1");
static_assert(offsetof(MQ_Plan, data) + offsetof(MQ_CmdData, v) == offsetof(MQ_Plan, plan) + sizeof(Plan_Manage) + 128 &&
                  offsetof(MQ_Plan, feed) + offsetof(stDelayCtrl, buf) == offsetof(MQ_Plan, data) + offsetof(MQ_CmdData, v) + 64,
              "MQ_Plan: data.v and the average's scalars on one line");

// Sets up the override smoothing (100-value average filled with 1.0) and the cycle period.
void MQ_Move_Init(MQ_Plan *mq, double period);
// Replaces the current command; it is planned at the next MQ_Move_Cycle. A command the cycle planner
// refuses (see sPlan_init) drops the planner's velocity: a stop is then over at once (done), any other
// command is refused (refused set, done never comes).
void MQ_Move_Insert(MQ_Plan *mq, const MQ_CmdData *cmd);
// The limits of the axis a planner moves (0, or a value that is no number: not limited).
struct MQ_AxisLimits {
    double v;  // velocity
    double a;  // acceleration
    double d;  // deceleration
    double j;  // jerk
};

// One control cycle with the requested override (negative or non-finite counts as 0). With the axis's
// limits the override never takes the command beyond them: its velocity scales with the override, its
// acceleration and deceleration with the square and its jerk with the cube of it, so an override above
// 1 is cut to what the command's own acceleration, deceleration and jerk leave of the axis's (never
// below 1: the command itself is within them). Without limits (a channel's path) nothing cuts it.
// Where the cut brings the time scale down (a new command with a lower cap, a stop after a move
// under an override above 1, limits lowered under a running command), the command is planned from
// the velocity and acceleration the axis has at the new scale: the velocity does not step, and the
// command brakes within its own limits to what the cut allows. A command faster than the axis's
// velocity limit (one lowered under it) is planned again at that limit, from where it stands.
void MQ_Move_Cycle(MQ_Plan *mq, double feedrate, const MQ_AxisLimits &lim = MQ_AxisLimits{});
// A cycle with this override would change nothing: the planner is idle, its outputs are in place and
// its override average has settled on the override (MQ_Move_Cycle returns at once then).
inline bool MQ_Move_Quiet(const MQ_Plan *mq, double feedrate)
{
    return mq->idle_quiet && mq->state == 0 && feedrate == mq->feed_req;
}
// Drops the motion at once: idle, zero velocity.
void MQ_Move_Reset(MQ_Plan *mq);
MQ_CmdData MQ_GetCurData(const MQ_Plan *mq);
// Inserts a stop within the rest of the running move, decelerating with d and jerk j.
void NC_Plan_Stop(MQ_Plan *mq, double d, double j);
// One cycle of a channel's path planner with the override, then CurPoint[0..2] = the point reached on the
// segment at the read index: the point at path length s_out while the planner runs, its end point once done.
void MQ_ItpMove_Pos(MQ_ItpQueue *q, double feedrate);
