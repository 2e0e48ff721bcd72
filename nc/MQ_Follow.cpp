// Height following: the follow queue and its controller.
#include "nc/MQ_Follow.h"

#include "nc/NC_Error.h"

void MQ_Follow_Cycle(int, MQ_Follow *follow) { follow->v_out = 0.0; }

bool NC_Follow_Stop(int, MQ_Follow *) { return true; }

void NC_Follow_Reset(int, MQ_Follow *follow) {
  follow->active = false;
  follow->v_out = 0.0;
}

int NC_HandleBuf_Follow_Init(int, int) { return Mode_FollowIn; }

void NC_HandleBuf_Follow_Cycle(int, int) {}
