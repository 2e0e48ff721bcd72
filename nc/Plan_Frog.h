// Leapfrog move of the height axis: it lifts the head while the PLC moves the cross axes and
// lands it on the follow height as the cross move ends. The follow controller does the descent
// and the landing; its accelerate-line planner also executes the lifts.
#pragma once

#include "nc/Plan_Follow.h"

struct Plan_Frog {
  double leapH;      // leap height: the cross move may begin above it
  double liftH;      // the head rises at most this much above its starting height
  double leapT;      // time budget: the cross move's remaining time at the start
  double downDis;    // the cross move's remaining distance from which the descent may begin
  bool bHsDone;      // the head has passed the leap height
  bool bFrogDone;    // landed and following after the cross move has ended
  bool bStopDone;    // at rest after a stop
  double fCalVel;    // velocity command of this cycle
  int iLeapfrogFlag; // 0 idle, 5 lifting, 10 at the top, 20 lifting further, 21 stopping a
                     // lift, 30 descending and following, 31 stopping the follow
  double h_lift;     // total planned lift above the starting height
  double h_i;        // estimated height during the lift
  double h_1;        // measured height at the start
  double t_all;      // the cross move's remaining time at the start
  Plan_Follow follow;
  int n_start;       // samples of the start height taken so far
  double h_start;    // the lowest of them: the height the lift is planned from
};

// Back to idle: flags cleared, velocity 0, the follow planner reset. Returns 0.
int Plan_Leapfrog_Init(Plan_Frog *frog);
// One cycle; Enable false stops. remainT and remainDis: what is left of the cross move; h_trip:
// room above the axis for a lift. The lift is planned once the start height has been measured for
// the measurement delay (from the lowest of those samples: one that reads too high would report
// the leap height passed with the head below it). Returns 0.
int Plan_Leapfrog_Cycle(Plan_Frog *frog, bool Enable, double remainT, double remainDis, double h_trip);
