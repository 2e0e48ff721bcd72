// Catch-up planning for gear-in-position and the flying saw: the plan that brings a slave
// into synchronism with its master.
#pragma once

struct NC_FlySaw {
  bool flag;    // a plan was found
  int ErrorID;  // why not, else 0
};

// Plans the catch-up of axis n by position (lead in cycles) or by velocity.
NC_FlySaw NC_GearPos_TypeChoose(int n, int lead);
NC_FlySaw NC_GearVel_TypeChoose(int n);
// One cycle of the planned catch-up of axis n: 0 while it runs, 1 once it has run out, else
// the error that ended it.
int NC_GearPos_Motion(int n);
