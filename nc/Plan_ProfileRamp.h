// Arithmetic shared by the profile primitives and the distance solver.
//
// The public primitives (Plan_Profile.h) write whole Plan_MoveData records; the solver's searches only
// need end positions and velocities, so both are built on these record-free forms to keep a solve cheap.
// A record written by a primitive holds exactly the numbers computed here.
#pragma once

#include "nc/PM_Math.h"

namespace plan_detail {

// One jerk ramp: jerk (or jerk amplitude), duration and the state at its end.
struct Ramp {
    double j;
    double t;
    double x;
    double v;
    double a;
};

// A velocity change: ramp up to the peak acceleration, an optional constant phase of duration tc
// ending at (xB, vB), and the ramp from the peak back to acceleration 0.
struct Change {
    Ramp up;
    double peak;
    double tc;
    double vB;
    double xB;
    Ramp down;
};

// Constant jerk.
struct ConstJerk {
    static Ramp ramp(double a0, double ae, double J, double v0, double x0)
    {
        const double jp = (ae - a0 > 0.0) ? J : -J;
        const double T = (ae - a0) / jp;
        Ramp r;
        r.j = jp;
        r.t = T;
        r.a = ae;
        r.v = v0 + a0 * T + jp * T * T / 2.0;
        r.x = x0 + v0 * T + a0 * T * T / 2.0 + jp * T * T * T * 0.16666666666666666;
        return r;
    }
    // Peak acceleration of a ramp pair a0 -> a1 -> 0 that changes the velocity by dv.
    static double peak_up(double a0, double dv, double J) { return PM_Sqrt(a0 * a0 / 2.0 + J * dv); }
    static double peak_down(double a0, double dv, double J) { return -PM_Sqrt(a0 * a0 / 2.0 - J * dv); }
    static double bounded_peak_up(double a0, double dv, double J) { return peak_up(a0, dv, J); }
    static double bounded_peak_down(double a0, double dv, double J) { return peak_down(a0, dv, J); }
};

// Sine jerk: J' * sin(w * tau) over a ramp of duration pi / w.
struct SineJerk {
    static Ramp ramp(double a0, double ae, double J, double v0, double x0)
    {
        const double jp = (ae - a0 > 0.0) ? J : -J;
        const double w = 2.0 * jp / (ae - a0);
        const double T = 3.1415926 / w;
        Ramp r;
        r.j = jp;
        r.t = T;
        r.a = ae;
        r.v = v0 + a0 * T + jp * T / w;
        r.x = x0 + v0 * T + a0 * T * T / 2.0 + jp * T * T / (2.0 * w) - 2.0 * jp / (w * w * w);
        return r;
    }
    static double peak_up(double a0, double dv, double J)
    {
        return PM_Sqrt((3.141592653589793 * a0 * a0 + 4.0 * J * dv) / 6.283185307179586);
    }
    static double peak_down(double a0, double dv, double J)
    {
        return -PM_Sqrt((3.141592653589793 * a0 * a0 - 4.0 * J * dv) / 6.283185307179586);
    }
    // The bounded change has always used the shorter constants.
    static double bounded_peak_up(double a0, double dv, double J)
    {
        return PM_Sqrt((3.1415926 * a0 * a0 + 4.0 * J * dv) / 6.2831852);
    }
    static double bounded_peak_down(double a0, double dv, double J)
    {
        return -PM_Sqrt((3.1415926 * a0 * a0 - 4.0 * J * dv) / 6.2831852);
    }
};

// Velocity change v0 -> ve without an acceleration bound, from (x0, v0, a0) to acceleration 0.
template <class Shape> inline Change change_unbounded(double a0, double v0, double ve, double J, double x0)
{
    const double vz = Shape::ramp(a0, 0.0, J, v0, x0).v;
    const double a1 = (ve > vz) ? Shape::peak_up(a0, ve - v0, J) : Shape::peak_down(a0, ve - v0, J);
    Change c;
    c.up = Shape::ramp(a0, a1, J, v0, x0);
    c.peak = a1;
    c.tc = 0.0;
    c.vB = c.up.v;
    c.xB = c.up.x;
    c.down = Shape::ramp(a1, 0.0, J, c.up.v, c.up.x);
    return c;
}

// Velocity change v0 -> ve with the peak acceleration held within [dm, am], ending at acceleration 0.
template <class Shape>
inline Change change_bounded(double a0, double v0, double ve, double J, double am, double dm, double x0)
{
    const double vz = Shape::ramp(a0, 0.0, J, v0, 0.0).v;
    double a1;
    double peak;
    if (ve > vz) {
        a1 = Shape::bounded_peak_up(a0, ve - v0, J);
        peak = (am <= a1) ? am : a1;
    } else {
        a1 = Shape::bounded_peak_down(a0, ve - v0, J);
        peak = (a1 <= dm) ? dm : a1;
    }
    Change c;
    c.peak = peak;
    if (peak == a1) {
        c.up = Shape::ramp(a0, a1, J, v0, x0);
        c.tc = 0.0;
        c.vB = c.up.v;
        c.xB = c.up.x;
    } else {
        c.up = Shape::ramp(a0, peak, J, v0, x0);
        const double vA = c.up.v;
        const double xA = c.up.x;
        const double dv_down = Shape::ramp(peak, 0.0, J, 0.0, 0.0).v;
        const double dvc = (ve - v0) - (vA - v0) - dv_down;
        c.tc = dvc / peak;
        c.vB = vA + dvc;
        c.xB = xA + vA * c.tc + peak * c.tc * c.tc / 2.0;
    }
    c.down = Shape::ramp(peak, 0.0, J, c.vB, c.xB);
    return c;
}

}  // namespace plan_detail
