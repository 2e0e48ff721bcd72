// Height following and leapfrog of an axis: the follow queue with its controller. Only
// the members the rest of the axis cycle reads are here for now.
#pragma once

struct MQ_Follow {
  bool active;      // following or a leapfrog move is running
  bool inplace;     // the height is inside the in-place window (pin follow-done)
  bool downtimeout; // the descent to the working height took too long
  double period;    // cycle period of the controller, seconds
  double override;  // velocity factor of the axis, copied in every cycle
  double v_out;     // velocity the following demands in this cycle
  double test1, test2, test3, test4;  // diagnostic values of the controller
};

// One cycle of the follow queue.
void MQ_Follow_Cycle(int axis, MQ_Follow *follow);
// Decelerated stop; true once the following has come to rest.
bool NC_Follow_Stop(int axis, MQ_Follow *follow);
// Sets up a follow, leapfrog or smooth entry of the buffered ring (slot idx); returns
// the mode it runs in.
int NC_HandleBuf_Follow_Init(int axis, int idx);
// One cycle of the running follow entry.
void NC_HandleBuf_Follow_Cycle(int axis, int idx);
// Drops the following at once.
void NC_Follow_Reset(int axis, MQ_Follow *follow);
