// Height following and leapfrog of an axis: the follow queue. Each axis owns one (stFollow);
// it runs the follow controller or the leapfrog plan once per cycle and offers the velocity
// v_out, which the output stage adds to the axis's set velocity. The buffered queue starts it
// from a follow entry and feeds it the entry's values every cycle.
#pragma once

#include <cstdint>

#include "nc/Plan_Frog.h"

struct MQ_Follow {
  int step_follow;    // 0 idle, 10 leapfrog, 11 leapfrog stopping, 20 following, 21 following stopping
  bool execute;       // a follow entry is active (set by the exchange every cycle)
  bool inplace;       // the running plan has reached its goal (pin follow-done)
  bool stop;          // stop request
  bool done;          // at rest after a stop (or a stop was asked while idle)
  bool active;        // a plan runs
  double v_out;       // velocity of this cycle, 0 when idle
  int movetype;       // 0 leapfrog, 1 following
  double h_trip;      // room above the axis for a further lift (leapfrog)
  double remainT;     // remaining time of the cross move (leapfrog)
  double remainDis;   // remaining distance of the cross move (leapfrog)
  double override;    // velocity factor of the axis, written every cycle; the plans ignore it
  bool downtimeout;   // the approach took longer than FollowTimeOut
  double downtime;    // time-out left, counted down until following is first in place (for a
                      // leapfrog from the start of its descent); a node entry's starts with its
                      // pierce time added
  Plan_Frog plan;     // the leapfrog plan; plan.follow is the follow controller of both types
  int error;          // the error following is abandoned with (time-out, height reading), 0 none
  bool reached;       // in place since the start: the approach time-out counts no more
  bool watch;         // the reading watch holds a reference (cap, cap_pos)
  int32_t cap;        // the kernel's own sensor reading when it last changed
  double cap_pos;     // the axis's position then
};

void MQ_Follow_Init(MQ_Follow *q);
// Back to idle; velocity, move type, leapfrog inputs, time-out left and parameters stay.
void MQ_Follow_Reset(MQ_Follow *q);
// One cycle of the queue; the axis cycle runs it every cycle. Following that has an error
// (q->error) is stopped as on a stop request.
void MQ_Follow_Cycle(MQ_Follow *q);
// Abandons following with `error` (the first error stays).
void MQ_Follow_Fail(MQ_Follow *q, int error);
// The kernel's own height reading of axis n, watched while the follow controller drives the
// axis: a reading that stays bit-identical while the axis moves towards the sheet by more than a
// few tenths of the set height is one the sensor or its fieldbus no longer refreshes, and
// abandons following with MC_ERROR_CURHEIGHT_NOT_CORRECT. Call it every cycle the axis follows on its own height,
// after the controller's curH is written.
void NC_Follow_WatchReading(int n);
// The loader's clamps of the follow parameters, applied to a value written at run time.
double NC_Follow_ParaClamp(int id, double value);
// The leapfrog has passed its leap height.
bool MQ_GetHsIsDone(const MQ_Follow *q);
// The head has reached the node height (a leapfrog only once its cross move has ended).
bool MQ_GetNodeIsDone(const MQ_Follow *q);

// Resets axis n's queue and loads the follow parameters: set height and the velocity,
// acceleration and deceleration to follow with.
void NC_Follow_Init(int n, double setH, double v, double a, double d);
// Asks axis n's queue to stop; true once it is at rest. Callers repeat it every cycle.
bool NC_Follow_Stop(int n);
// Drops axis n's following at once.
void NC_Follow_Reset(int n);
// A command of axis n that used following has ended: while following still comes to rest the
// axis stays in Mode_FollowOut (the next entry waits for it, the buffered ring returns the axis
// to idle once it is at rest); otherwise the axis is idle.
void NC_Follow_Leave(int n);
// Starts follow entry idx of axis n's buffered ring: 0 with the axis mode in *mode, or the
// error the entry is refused with. Runs the exchange once.
int NC_HandleBuf_Follow_Init(int n, int idx, int *mode);
// The exchange with the running follow entry idx, every cycle before the queue runs.
void NC_HandleBuf_Follow_Cycle(int n, int idx);
