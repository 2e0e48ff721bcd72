// Path queue of an interpolation channel: a ring of path segments (lines and arcs) and the planner that
// runs one segment at a time along its path length.
#pragma once

#include <cstdint>

#include "nc/MQ_Plan.h"
#include "nc/PM_Math.h"

enum E_MotionType : int32_t {
    MQ_Line = 1,
    MQ_Circle = 2,  // 0 means no segment
};

// Geometry of a path segment, by its type.
union MQ_CartCoords {
    PmCartLine Line;
    PmCartCircle Circle;
};

// One path segment.
struct MQ_ItpData {
    int32_t type;    // E_MotionType
    bool lookahead;  // the start velocity is final; later look-ahead passes begin after this segment
    MQ_CartCoords Coords;
    MQ_CmdData move;  // planner command: path length s, start/end velocity v0/ve, limits v, a, d, j
};

constexpr int MQ_ITP_QUEUE_LEN = 10;  // slots; one always stays empty

struct MQ_ItpQueue {
    bool Active;          // a segment is being executed
    int step_move;        // 0 idle, 10 moving
    double CurPoint[24];  // point reached in this cycle; x, y, z in elements 0 .. 2
    int rIdx;             // segment being executed (or next to execute)
    int wIdx;             // next free slot
    int laIdx;
    MQ_ItpData data[MQ_ITP_QUEUE_LEN];
    MQ_Plan stPlan;  // runs one segment at a time
};

// Prepares the queue for a channel running with the given cycle period.
void MQ_Itp_Init(MQ_ItpQueue *q, double period);
// Appends a segment: the slot used, or -1 (nothing changed) when the queue holds 9 segments.
int MQ_Itp_Insert(MQ_ItpQueue *q, const MQ_ItpData *d);
// Segments queued, the one being executed included; and the free places, 9 less that.
int MQ_Itp_GetUsedQ(const MQ_ItpQueue *q);
int MQ_Itp_GetIdleQ(const MQ_ItpQueue *q);
// Copies and overwrites the newest segment.
int MQ_Itp_GetLastCmd(const MQ_ItpQueue *q, MQ_ItpData *out);
int MQ_Itp_ModLastCmd(MQ_ItpQueue *q, const MQ_ItpData *d);
// The newest segment is the one being executed: its planner runs on a copy of it, so the slot can no
// longer change how it moves.
bool MQ_Itp_LastIsRunning(const MQ_ItpQueue *q);
// The path can still slow down from the running segment's end velocity (which its planner holds) to the
// end velocity of `newest`, a changed copy of the newest queued segment, at its end: every queued segment
// reaches the end velocity the next one can start from within its length, never above the end velocity it
// has now (the look-ahead only lowers them). True while no segment runs; false when the newest segment is
// the one running.
bool MQ_Itp_CanSlowTo(const MQ_ItpQueue *q, const MQ_ItpData *newest);
// The path moves no more: no segment runs, or it stands with the override come down to 0.
bool MQ_Itp_AtRest(const MQ_ItpQueue *q);
// Discards every segment and drops the planner's motion at once; CurPoint keeps its value.
void MQ_Itp_Reset(MQ_ItpQueue *q);
// One control cycle with the override: runs the segment at the read index and, where it ends inside the
// cycle, the segments after it from where it ended; CurPoint[0..2] is the point reached.
void MQ_Itp_Cycle(MQ_ItpQueue *q, double feedrate);
// Lowers the junction velocities of the queued segments so that each can reach the start velocity of the
// next within its own length. Segments settled by earlier passes are not planned again.
void MQ_Itp_Lookahead(MQ_ItpQueue *q);
