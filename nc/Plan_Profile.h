// Jerk-limited profile primitives.
//
// Closed-form building blocks from which every planned move is assembled: one jerk ramp between two
// accelerations, an unbounded two-ramp velocity change and a velocity change bounded in acceleration.
// Each comes as constant jerk (s_) and as sine jerk (sin_, jerk J*sin(pi*tau/T) over a ramp of length T).
// Results are written into a Plan_MoveData record: per segment the jerk (or jerk amplitude), the duration
// and the position, velocity and acceleration at the segment's end.
#pragma once

#include <cstdint>

// Profile shape of a planned move.
enum VEL_TYPE : int32_t {
    S_CURVE = 0,    // constant jerk per segment
    SIN_CURVE = 1,  // half-sine jerk per segment
    T_CURVE = 2,    // constant acceleration (no table; finished at once in the cycle planner)
};

constexpr int PLAN_SEGMENTS = 9;

// One solved profile of at most nine segments.
struct Plan_MoveData {
    int32_t length;                 // segments filled, counting segment 0
    double s;                       // end position of the profile
    double j_index[PLAN_SEGMENTS];  // jerk (S_CURVE) or jerk amplitude (SIN_CURVE)
    double t_index[PLAN_SEGMENTS];  // duration in seconds
    double x_index[PLAN_SEGMENTS];  // position at the end of the segment
    double v_index[PLAN_SEGMENTS];  // velocity at the end of the segment
    double a_index[PLAN_SEGMENTS];  // acceleration at the end of the segment
};

// Clears s and the five arrays; length is left as it was.
void ini(Plan_MoveData *res);

// One ramp from acceleration a0 to ae with jerk magnitude J, starting at (x0, v0).
// length 2: segment 0 empty at the start state, segment 1 the ramp; s = end position.
void s_get_a0_ae(double a0, double ae, double J, double v0, double x0, Plan_MoveData *res);
void sin_get_a0_ae(double a0, double ae, double J, double v0, double x0, Plan_MoveData *res);

// Velocity change v0 -> ve without an acceleration bound, ending at acceleration 0:
// segment 0 ramp a0 -> a1, segment 1 empty at acceleration a1, segment 2 ramp a1 -> 0.
// length is not set (the caller sets it).
void s_get_a0_v0_ve(double a0, double v0, double ve, double J, double x0, Plan_MoveData *res);
void sin_get_a0_v0_ve(double a0, double v0, double ve, double J, double x0, Plan_MoveData *res);

// Velocity change v0 -> ve within the acceleration bound am (> 0) and deceleration bound dm (< 0),
// ending at acceleration 0. length 4: segment 0 empty, segment 1 ramp a0 -> peak, segment 2 constant
// acceleration at the peak, segment 3 ramp peak -> 0.
void s_get_a0_v0_ve_am(double a0, double v0, double ve, double J, double am, double dm, double x0,
                       Plan_MoveData *res);
void sin_get_a0_v0_ve_am(double a0, double v0, double ve, double J, double am, double dm, double x0,
                         Plan_MoveData *res);
