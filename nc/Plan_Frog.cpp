// Leapfrog move. The buffered queue does not take leapfrog commands yet, so the plan never
// starts: it stays at rest.
#include "nc/Plan_Frog.h"

int Plan_Leapfrog_Init(Plan_Frog *frog) {
  frog->iLeapfrogFlag = 0;
  frog->bStopDone = false;
  frog->bFrogDone = false;
  frog->bHsDone = false;
  frog->fCalVel = 0.0;
  Plan_AccLine_Reset(&frog->follow.plan_T, frog->follow.period);
  return 0;
}

int Plan_Leapfrog_Cycle(Plan_Frog *frog, bool, double, double, double) {
  frog->bStopDone = true;
  frog->bFrogDone = false;
  frog->fCalVel = 0.0;
  return 0;
}
