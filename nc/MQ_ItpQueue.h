// Path queue of an interpolation channel with its planner.
#pragma once

#include "nc/MQ_Plan.h"

struct MQ_ItpQueue {
  MQ_Plan plan;  // path planner of the channel
};

// Prepares the queue for a channel running with the given cycle period.
void MQ_Itp_Init(MQ_ItpQueue *q, double period);
