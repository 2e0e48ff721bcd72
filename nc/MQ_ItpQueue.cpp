// Path queue of an interpolation channel.
#include "nc/MQ_ItpQueue.h"

void MQ_Itp_Init(MQ_ItpQueue *q, double period) { MQ_Move_Init(&q->stPlan, period); }
