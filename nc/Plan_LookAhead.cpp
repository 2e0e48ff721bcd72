/*
 * Each function has the profile solver fill a Plan_MoveData and reads one result from it: the
 * velocity of the last filled segment, or the end position s. No state outlives a call.
 */
#include "nc/Plan_LookAhead.h"

#include <cmath>

#include "nc/PM_Math.h"
#include "nc/Plan_Solve.h"

double Plan_GetVe_With_Dis(VEL_TYPE type, double v0, double ve, double a0, double vm, double am, double dm,
                           double j, double x)
{
    // The solver works on the length of x, so v0, ve and a0 count along the direction of travel:
    // for x = -5, a solved end velocity of 30 returns as -30.
    const int dir = PM_Sign(x);
    if (dir == 0) {
        return 0.0;
    }
    Plan_MoveData res;
    ini(&res);
    res.length = 0;
    if (type == S_CURVE) {
        s_get_a0_v0_ve_s(a0, v0, ve, j, am, -dm, vm, 0.0, std::fabs(x), &res, false);
    } else {
        sin_get_a0_v0_ve_s(a0, v0, ve, j, am, -dm, vm, 0.0, std::fabs(x), &res, false);
    }
    return dir * res.v_index[res.length - 1];
}

double Plan_GetVe_With_Vel(VEL_TYPE type, double v, double a0, double am, double dm, double j)
{
    Plan_MoveData res;
    switch (type) {
    case S_CURVE:
        s_get_a0_v0_ve_am(a0, v, 0.0, j, am, -dm, 0.0, &res);
        return res.s;
    case SIN_CURVE:
        sin_get_a0_v0_ve_am(a0, v, 0.0, j, am, -dm, 0.0, &res);
        return res.s;
    default:
        if (v > 0.0) {
            return v * v / (2.0 * dm);
        }
        if (v == 0.0) {
            return 0.0;
        }
        // A negative velocity is stopped by positive acceleration, hence am: v = -10 with am = 50
        // gives -1.
        return -v * v / (2.0 * am);
    }
}

// dm is passed on unchanged, so it must already be negative.
void Plan_LookAhead(VEL_TYPE type, Plan_MoveData *res, double v0, double ve, double J, double am, double dm,
                    double vm, double x0, double xe)
{
    if (type == S_CURVE) {
        s_get_a0_v0_ve_s(0.0, v0, ve, J, am, dm, vm, x0, xe, res, false);
    } else {
        sin_get_a0_v0_ve_s(0.0, v0, ve, J, am, dm, vm, x0, xe, res, false);
    }
}
