// Fixed-time profiles: changes that must take exactly t_all seconds rather than cover a distance. They fill
// the constant-jerk breakpoint tables of a Plan_Manage record (type, period and plan time are left to the
// caller).
#pragma once

#include "nc/Plan_Cycle.h"

// Linear change of the acceleration a0 -> ae in t_all. 0 on success, -1 when the jerk needed exceeds j
// (tables untouched), -2 when a breakpoint velocity exceeds vm (tables written).
int Plan_ProfileAcc(double v0, double a0, double ae, double vm, double j, double t_all, Plan_Manage *res);

// Jerk-limited velocity change v0 -> ve in t_all starting at acceleration a0 and ending at acceleration 0,
// within the acceleration bounds a, d and the jerk j. 0 on success, -1 when no profile fits in t_all,
// -2 when a breakpoint velocity exceeds vm (tables written).
int Plan_ProfileVel(double v0, double a0, double ve, double vm, double a, double d, double j, double t_all,
                    Plan_Manage *res);

// Trapezoid planner: brings the start value v0 to zero at rate A or D, then covers the amount s with an
// accelerate-hold-decelerate trapezoid (level vmax, rates A and D) whose hold is stretched so that the
// whole takes t_all. Rates in a_index, durations in t_index, length 6. Returns 1 when the profile fits in
// t_all (res written), else 0 (res untouched).
int flysaw_t_getoptvel(double s, double v0, double vmax, double A, double D, double t_all, Plan_MoveData *res);
