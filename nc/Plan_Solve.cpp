/*
 * Plans a move over a fixed distance by measuring trial profiles and then writing the one that
 * fits. The solver first computes the lengths of the basic velocity changes, and comparing the
 * distance with them picks cruise, lowered peak, lowered end velocity or changed jerk. In the last
 * three cases a bisection varies one quantity until the measured length matches the distance, and
 * only then is a profile written to the result. Both public functions run this same solver and
 * differ only in the jerk shape.
 */
#include "nc/Plan_Solve.h"

#include <cmath>

#include "nc/PM_Math.h"
#include "nc/Plan_ProfileRamp.h"

namespace {

using plan_detail::Ramp;

// Below s_min_ve by more than this, the end velocity counts as not reachable (one ulp below 5e-6).
constexpr double kReachEps = 4.9999999999999996e-6;
// Every search stops within this distance of its target, or after kMaxUpdates updates.
constexpr double kSearchTol = 1e-6;
constexpr int kMaxUpdates = 50;
// Scaling the jerk by ten in either direction leaves the range of doubles well before this many steps.
constexpr int kMaxScaleSteps = 700;

// The profile writers of one jerk shape (Plan_Profile.h).
using BoundedChange = void (*)(double a0, double v0, double ve, double J, double am, double dm, double x0,
                               Plan_MoveData *res);
using UnboundedChange = void (*)(double a0, double v0, double ve, double J, double x0, Plan_MoveData *res);

// Length of the bounded velocity change a0, v0 -> ve.
template <class Shape> double len_bounded(double a0, double v0, double ve, double J, double am, double dm)
{
    // The change is evaluated from position 0, so its end position is its length.
    return plan_detail::change_bounded<Shape>(a0, v0, ve, J, am, dm, 0.0).down.x;
}

// Length of the unbounded two-ramp change a0, v0 -> ve.
template <class Shape> double len_unbounded(double a0, double v0, double ve, double J)
{
    return plan_detail::change_unbounded<Shape>(a0, v0, ve, J, 0.0).down.x;
}

bool limits_usable(double J, double am, double dm)
{
    // A NaN fails every comparison here, so it is refused along with infinities and wrong signs.
    return J > 0.0 && std::isfinite(J) && am > 0.0 && std::isfinite(am) && dm < 0.0 && std::isfinite(dm);
}

// Copies one segment only; length and s remain for the caller to set.
void copy_segment(Plan_MoveData *dst, int k, const Plan_MoveData &src, int m)
{
    dst->j_index[k] = src.j_index[m];
    dst->t_index[k] = src.t_index[m];
    dst->x_index[k] = src.x_index[m];
    dst->v_index[k] = src.v_index[m];
    dst->a_index[k] = src.a_index[m];
}

// Acceleration part, cruise at vc for tc, deceleration part.
void put_cruise_layout(Plan_MoveData *res, const Plan_MoveData &acc, const Plan_MoveData &dec, double vc,
                       double tc, double xe)
{
    ini(res);
    for (int k = 0; k < 4; ++k) {
        copy_segment(res, k, acc, k);
    }
    res->j_index[4] = 0.0;
    res->t_index[4] = tc;
    // The cruise segment takes the deceleration's starting position, which is why the loop below
    // skips segment 0 of dec.
    res->x_index[4] = dec.x_index[0];
    res->v_index[4] = vc;
    res->a_index[4] = 0.0;
    for (int k = 1; k < 4; ++k) {
        copy_segment(res, 4 + k, dec, k);
    }
    res->length = 8;
    res->s = xe;
}

void put_rest(Plan_MoveData *res, double a0, double v0, double x0)
{
    ini(res);
    for (int k = 0; k < 2; ++k) {
        res->x_index[k] = x0;
        res->v_index[k] = v0;
        res->a_index[k] = a0;
    }
    res->s = x0;
    res->length = 2;
}

// Shape measures the trial lengths while bounded and unbounded write the result, so all three must
// describe the same jerk shape or the written profile would miss the distance found. The cases are
// tested from the longest distance down, each relying on the earlier ones having failed; isbreak
// matters only once ve is out of reach.
template <class Shape, BoundedChange bounded, UnboundedChange unbounded>
void solve(double a0, double v0, double ve, double J, double am, double dm, double vm, double x0, double xe,
           Plan_MoveData *res, bool isbreak)
{
    if (!limits_usable(J, am, dm)) {
        put_rest(res, a0, v0, x0);
        return;
    }

    const double dist = xe - x0;

    const double s_min_ve = len_bounded<Shape>(a0, v0, ve, J, am, dm);
    const double s_acc = len_bounded<Shape>(a0, v0, vm, J, am, dm);
    const double s_dec = len_bounded<Shape>(0.0, vm, ve, J, am, dm);
    const double s_max = s_acc + s_dec;
    // Brings the starting acceleration to 0 at jerk J, giving the distance this takes and the
    // velocity it leaves.
    const Ramp settle = Shape::ramp(a0, 0.0, J, v0, 0.0);
    const double s_min_a0 = settle.x;
    const double v_a0 = settle.v;

    if (dist < s_min_a0 - kReachEps) {
        isbreak = true;
    }

    Plan_MoveData acc;
    Plan_MoveData dec;

    // Cruise at vm between the acceleration and the deceleration.
    if (dist > s_max) {
        const double tc = (vm == 0.0) ? 1e20 : (dist - s_max) / vm;
        // With x0 = 0, dist = 100, s_acc = 20, s_dec = 30 and vm = 25, the cruise covers 50 in tc
        // = 2 and the deceleration starts at 70.
        const double x1 = x0 + s_acc + (dist - s_max);
        bounded(a0, v0, vm, J, am, dm, x0, &acc);
        bounded(0.0, vm, ve, J, am, dm, x1, &dec);
        put_cruise_layout(res, acc, dec, vm, tc, xe);
        return;
    }

    // Peak velocity below vm: search it between ve and vm.
    if (dist > s_min_ve - kReachEps) {
        double side_ve = ve;
        double side_vm = vm;
        double vp = (vm + ve) / 2.0;
        for (int n = 0;; ++n) {
            const double s =
                len_bounded<Shape>(a0, v0, vp, J, am, dm) + len_bounded<Shape>(0.0, vp, ve, J, am, dm);
            if (std::fabs(s - dist) <= kSearchTol || n >= kMaxUpdates) {
                break;
            }
            // In both orders a trial that is too long lowers vp. With ve = 20 and vm = 100, a long
            // trial at 60 moves the vm side and gives 40; with the two values swapped it moves the
            // ve side and again gives 40.
            if (vm > ve) {
                if (s > dist) {
                    side_vm = vp;
                } else {
                    side_ve = vp;
                }
            } else {
                if (s >= dist) {
                    side_ve = vp;
                } else {
                    side_vm = vp;
                }
            }
            vp = (side_ve + side_vm) / 2.0;
        }
        bounded(a0, v0, vp, J, am, dm, x0, &acc);
        // Starts from the s written by the call above, so the two parts join and their order
        // matters.
        bounded(0.0, vp, ve, J, am, dm, acc.s, &dec);
        put_cruise_layout(res, acc, dec, vp, 0.0, xe);
        return;
    }

    // ve cannot be reached: end at the velocity that is reached in exactly dist.
    if (!isbreak) {
        // Compared with the velocity left after settling, not with v0: if v0 = 10 settles at 12,
        // reaching ve = 11 is a falling change.
        const bool rising = ve >= v_a0;
        double low;
        double high;
        if (rising) {
            low = v_a0;
            high = PM_Max(v0, ve);
        } else {
            low = PM_Min(ve, v0);
            high = PM_Max(v0, v_a0);
        }
        double vt = (low + high) / 2.0;
        for (int n = 0;; ++n) {
            const double s = len_bounded<Shape>(a0, v0, vt, J, am, dm);
            if (std::fabs(s - dist) <= kSearchTol || n >= kMaxUpdates) {
                break;
            }
            // When rising, a lower vt shortens the change; when falling, it lengthens it, so the
            // test flips.
            if (rising ? (s >= dist) : (s <= dist)) {
                high = vt;
            } else {
                low = vt;
            }
            vt = (low + high) / 2.0;
        }
        bounded(a0, v0, vt, J, am, dm, x0, res);
        return;
    }

    // Raised jerk: the unbounded change gets shorter as the jerk rises; find the jerk that fits dist.
    double jx = J;
    double len = len_unbounded<Shape>(a0, v0, ve, jx);
    double low;
    double high;
    if (len < dist) {
        for (int n = 0; len < dist && n < kMaxScaleSteps; ++n) {
            const double next = jx * 0.1;
            // Stops before the jerk underflows to 0, keeping the last positive value.
            if (!(next > 0.0)) {
                break;
            }
            jx = next;
            len = len_unbounded<Shape>(a0, v0, ve, jx);
        }
        low = jx;
        high = jx * 10.0;
    } else {
        for (int n = 0; len > dist && n < kMaxScaleSteps; ++n) {
            const double next = jx * 10.0;
            if (!std::isfinite(next)) {
                break;
            }
            jx = next;
            len = len_unbounded<Shape>(a0, v0, ve, jx);
        }
        // The jerk is now bracketed within a factor of ten: from J = 1000 with a fit at 25000,
        // 10000 is too long and 100000 short enough.
        low = jx * 0.1;
        high = jx;
    }
    // Starts just above the lower end: 10000 and 100000 give 11000, and a trial still too long
    // there moves on to 55500.
    double jm = (low + high) * 0.1;
    for (int n = 0;; ++n) {
        const double s = len_unbounded<Shape>(a0, v0, ve, jm);
        if (std::fabs(s - dist) <= kSearchTol || n >= kMaxUpdates) {
            break;
        }
        if (s > dist) {
            low = jm;
            jm = (high + jm) / 2.0;
        } else {
            high = jm;
            jm = (low + jm) / 2.0;
        }
    }
    unbounded(a0, v0, ve, jm, x0, res);
    res->length = 3;
}

}  // namespace

void s_get_a0_v0_ve_s(double a0, double v0, double ve, double J, double am, double dm, double vm, double x0,
                      double xe, Plan_MoveData *res, bool isbreak)
{
    solve<plan_detail::ConstJerk, s_get_a0_v0_ve_am, s_get_a0_v0_ve>(a0, v0, ve, J, am, dm, vm, x0, xe, res,
                                                                      isbreak);
}

void sin_get_a0_v0_ve_s(double a0, double v0, double ve, double J, double am, double dm, double vm, double x0,
                        double xe, Plan_MoveData *res, bool isbreak)
{
    solve<plan_detail::SineJerk, sin_get_a0_v0_ve_am, sin_get_a0_v0_ve>(a0, v0, ve, J, am, dm, vm, x0, xe, res,
                                                                         isbreak);
}
