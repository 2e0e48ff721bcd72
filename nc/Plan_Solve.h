// Distance-constrained profile solver.
//
// Plans a complete move from (a0, v0, x0) to the end position xe (> x0), arriving with velocity ve and
// acceleration 0, within the velocity limit vm (>= 0), acceleration bound am (> 0), deceleration bound
// dm (< 0) and jerk J (> 0). Result layouts in res:
//   length 8  cruise or peak-velocity move: segments 0-3 acceleration part, 4 cruise, 5-7 deceleration;
//             s = xe
//   length 4  ve cannot be reached in the distance: the bounded change to the best reachable velocity
//   length 3  raised jerk (isbreak, or a start acceleration that cannot be brought to 0 in time):
//             the unbounded two-ramp change with a jerk high enough to fit the distance
// Every search is a bisection to 1e-6 with at most 50 updates. A jerk or acceleration bound that is not
// a finite value of the right sign gives an empty profile at the start state (length 2, s = x0): such a
// move must be refused by whoever accepts the command.
#pragma once

#include "nc/Plan_Profile.h"

void s_get_a0_v0_ve_s(double a0, double v0, double ve, double J, double am, double dm, double vm, double x0,
                      double xe, Plan_MoveData *res, bool isbreak);
void sin_get_a0_v0_ve_s(double a0, double v0, double ve, double J, double am, double dm, double vm, double x0,
                        double xe, Plan_MoveData *res, bool isbreak);
