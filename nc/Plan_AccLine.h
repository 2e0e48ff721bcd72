// Accelerate-line planner: constant-acceleration velocity ramps (trapezoid or triangle) re-planned every
// cycle from the previous cycle's velocity over the remaining distance, smoothed by two cascaded moving
// averages whose combined effect limits the jerk. Drives the height-following and leapfrog motions.
#pragma once

#include "nc/NC_Filter.h"

struct Plan_AccLine {
    bool stop;       // stop requested: the target velocity becomes 0
    int win;         // moving-average window of both filters
    double T;        // cycle period, s
    double vs;       // start velocity (also the filters' initial content)
    double ve;       // end velocity
    double vel;      // cruise velocity
    double acc;      // acceleration magnitude
    double dcc;      // deceleration magnitude
    double s;        // remaining distance, counted down
    double v_out;    // smoothed output velocity of the last cycle
    double s_rem;    // distance still held in the two filters (Plan_AccLine_Cycle2)
    double Ti;
    int state;       // 0 moving, 1 distance exhausted (ramping out)
    double vel_1;    // unsmoothed velocity of the last cycle
    stDelayCtrl stVel_f;
    stDelayCtrl stVel2_f;
};

// Constant-acceleration leg from v0 to ve: a_ = -d when ve <= v0, else a; duration t, distance s.
void get_v0_ve_s_t(double v0, double ve, double a, double d, double *t, double *s, double *a_);
// Velocity at time T of the constant-acceleration move from v0 to ve over the distance dh >= 0 with cruise
// velocity vm; t receives the move's total duration.
double GetAccLineDis_Abs(double T, double v0, double ve, double a, double d, double vm, double dh, double *t);
// Signed front ends: a negative s mirrors the velocities and the distance.
double Plan_GetAccLineDis(double T, double vs, double ve, double acc, double dcc, double vm, double s);
double Plan_GetAccLineTi(double T, double vs, double ve, double acc, double dcc, double vm, double s);

void Plan_AccLine_Init(Plan_AccLine *plan, int win, double T, double vs, double acc, double dcc, double vm,
                       double s);
// Neutral initialised state for the servo period T: window 0, acc = dcc = vel = 1, no distance.
void Plan_AccLine_Reset(Plan_AccLine *plan, double T);
// One cycle towards the target distance; true when stopping (or the distance is covered) and at rest.
bool Plan_AccLine_Cycle(Plan_AccLine *plan);
// One cycle with a cruise velocity and remaining distance supplied by the caller; returns v_out.
double Plan_AccLine_Cycle2(Plan_AccLine *plan, double vm, double s);
// One cycle of a fast ramp to rest, braking at max(2 * dcc, 20000); returns v_out.
double Plan_AccLine_Cycle3(Plan_AccLine *plan, double dcc);
// Requests the stop and runs one cycle; true at rest.
bool Plan_AccLine_Stop(Plan_AccLine *plan);
