/*
 * Turns the ramp arithmetic of Plan_ProfileRamp.h into Plan_MoveData records. Each public function
 * picks constant or sine jerk as a template argument, and one writer per kind of profile clears
 * the record, computes the ramps and stores them. Each ramp starts from the state the previous one
 * ended in, so s is the end position of the last ramp, with x0 included.
 */
#include "nc/Plan_Profile.h"

#include "nc/Plan_ProfileRamp.h"

void ini(Plan_MoveData *res)
{
    res->s = 0.0;
    for (int k = 0; k < PLAN_SEGMENTS; ++k) {
        res->j_index[k] = 0.0;
        res->t_index[k] = 0.0;
        res->x_index[k] = 0.0;
        res->v_index[k] = 0.0;
        res->a_index[k] = 0.0;
    }
}

namespace {

void put_segment(Plan_MoveData *res, int k, double j, double t, double x, double v, double a)
{
    res->j_index[k] = j;
    res->t_index[k] = t;
    res->x_index[k] = x;
    res->v_index[k] = v;
    res->a_index[k] = a;
}

void put_ramp(Plan_MoveData *res, int k, const plan_detail::Ramp &r)
{
    put_segment(res, k, r.j, r.t, r.x, r.v, r.a);
}

// J is a magnitude; the ramp takes its sign from ae - a0, and j_index stores the signed value.
template <class Shape> void write_ramp(double a0, double ae, double J, double v0, double x0, Plan_MoveData *res)
{
    ini(res);
    const plan_detail::Ramp r = Shape::ramp(a0, ae, J, v0, x0);
    put_segment(res, 0, 0.0, 0.0, x0, v0, a0);
    put_ramp(res, 1, r);
    res->s = r.x;
    res->length = 2;
}

// Segment 0 is already the first ramp here, not an empty start state as in the other two writers,
// so the start state is not in the record.
template <class Shape>
void write_unbounded(double a0, double v0, double ve, double J, double x0, Plan_MoveData *res)
{
    ini(res);
    const plan_detail::Change c = plan_detail::change_unbounded<Shape>(a0, v0, ve, J, x0);
    put_ramp(res, 0, c.up);
    put_segment(res, 1, 0.0, 0.0, c.up.x, c.up.v, c.peak);
    put_ramp(res, 2, c.down);
    res->s = c.down.x;
}

// With constant jerk, a0 = v0 = 0, ve = 10, J = 100 and am = 20, the free peak of 31.6 is cut to
// 20. Each ramp then lasts 0.2 s and adds 2 to the velocity, leaving 6 for the constant phase: tc
// = 6 / 20 = 0.3 s.
template <class Shape>
void write_bounded(double a0, double v0, double ve, double J, double am, double dm, double x0,
                   Plan_MoveData *res)
{
    ini(res);
    const plan_detail::Change c = plan_detail::change_bounded<Shape>(a0, v0, ve, J, am, dm, x0);
    put_segment(res, 0, 0.0, 0.0, x0, v0, a0);
    put_ramp(res, 1, c.up);
    // When the peak stays within its bound, tc is 0 and this segment repeats the end state of the
    // first ramp, so the length is 4 either way.
    put_segment(res, 2, 0.0, c.tc, c.xB, c.vB, c.peak);
    put_ramp(res, 3, c.down);
    res->s = c.down.x;
    res->length = 4;
}

}  // namespace

void s_get_a0_ae(double a0, double ae, double J, double v0, double x0, Plan_MoveData *res)
{
    write_ramp<plan_detail::ConstJerk>(a0, ae, J, v0, x0, res);
}

void sin_get_a0_ae(double a0, double ae, double J, double v0, double x0, Plan_MoveData *res)
{
    write_ramp<plan_detail::SineJerk>(a0, ae, J, v0, x0, res);
}

void s_get_a0_v0_ve(double a0, double v0, double ve, double J, double x0, Plan_MoveData *res)
{
    write_unbounded<plan_detail::ConstJerk>(a0, v0, ve, J, x0, res);
}

void sin_get_a0_v0_ve(double a0, double v0, double ve, double J, double x0, Plan_MoveData *res)
{
    write_unbounded<plan_detail::SineJerk>(a0, v0, ve, J, x0, res);
}

void s_get_a0_v0_ve_am(double a0, double v0, double ve, double J, double am, double dm, double x0,
                       Plan_MoveData *res)
{
    write_bounded<plan_detail::ConstJerk>(a0, v0, ve, J, am, dm, x0, res);
}

void sin_get_a0_v0_ve_am(double a0, double v0, double ve, double J, double am, double dm, double x0,
                         Plan_MoveData *res)
{
    write_bounded<plan_detail::SineJerk>(a0, v0, ve, J, am, dm, x0, res);
}
