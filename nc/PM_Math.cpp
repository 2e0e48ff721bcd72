/*
 * Works out points, lengths, sweeps and bounding boxes of straight and circular path segments on
 * top of small scalar and vector helpers. Lines and arcs go through two stages: the init call
 * derives direction, length, radius and sweep into the caller's struct, and the point and stretch
 * calls read those derived fields, so init must run first. A stretch updates the fields it
 * affects, so points can be taken again without a new init. For a bounding box, PM_GetCircleRange
 * picks a helper by where the end points lie; each helper settles the direction of travel and
 * hands over to arcBox.
 */
#include "nc/PM_Math.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kDblEpsilon = 2.220446049250313e-16;

// Angle folded into [0, 2*pi).
double wrapTwoPi(double a)
{
    a = std::fmod(a, kTwoPi);
    if (a < 0.0) {
        a += kTwoPi;
    }
    // A tiny negative such as -1e-20 rounds to exactly 2*pi when 2*pi is added, which would fall
    // outside the half-open range.
    if (a >= kTwoPi) {
        a = 0.0;
    }
    return a;
}

// Box relative to the centre of the arc that leaves (xs, ys), turns through sweep in direction dir
// (+1 counter-clockwise, -1 clockwise) and ends at (xe, ye): both end points plus every axis direction
// the arc passes.
PmCircleRange arcBox(double xs, double xe, double ys, double ye, double radius, double sweep, int dir)
{
    PmCircleRange box;
    box.xMax = PM_Max(xs, xe);
    box.xMin = PM_Min(xs, xe);
    box.yMax = PM_Max(ys, ye);
    box.yMin = PM_Min(ys, ye);

    const double start = std::atan2(ys, xs);
    for (int k = 0; k < 4; ++k) {
        const double axisAngle = k * 0.5 * kPi;
        // The turn needed to get from the start to this axis. From (1, 0) counter-clockwise to (0,
        // 1) the sweep is pi/2: k = 0 and 1 need 0 and pi/2 and set xMax and yMax, while k = 2 and
        // 3 need pi and 3*pi/2 and are skipped.
        const double travel = wrapTwoPi(dir > 0 ? axisAngle - start : start - axisAngle);
        if (travel > sweep + 1e-9) {
            continue;
        }
        switch (k) {
        case 0: box.xMax = radius; break;
        case 1: box.yMax = radius; break;
        case 2: box.xMin = -radius; break;
        default: box.yMin = -radius; break;
        }
    }
    return box;
}

} // namespace

// ---- scalar helpers ----

int PM_Sign(double value)
{
    if (value > 0.0) {
        return 1;
    }
    if (value == 0.0) {
        return 0;
    }
    return -1;
}

double PM_Max(double value1, double value2) { return value1 > value2 ? value1 : value2; }

double PM_Min(double value1, double value2) { return value1 > value2 ? value2 : value1; }

double PM_Min3(double a, double b, double c) { return PM_Min(a, PM_Min(b, c)); }

// The running value starts at -1e20, so an empty array returns that and smaller entries do not
// show.
double PM_Maxs(const double value[], int num)
{
    double m = -1e20;
    for (int i = 0; i < num; ++i) {
        m = PM_Max(value[i], m);
    }
    return m;
}

double PM_Mins(const double value[], int num)
{
    double m = 1e20;
    for (int i = 0; i < num; ++i) {
        m = PM_Min(value[i], m);
    }
    return m;
}

double PM_Sum(const double arry[], int num)
{
    double s = 0.0;
    for (int i = 0; i < num; ++i) {
        s += arry[i];
    }
    return s;
}

double PM_Min_Nonzero(double a, double b)
{
    const double m = PM_Min(a, b);
    return m == 0.0 ? PM_Max(a, b) : m;
}

// Chaining works because two zeros give 0, which still reads as no limit in the next step: (0, 0,
// 4) gives 4.
double PM_Min3_Nonzero(double a, double b, double c) { return PM_Min_Nonzero(PM_Min_Nonzero(a, b), c); }

double NC_ThreeMin(double a, double b, double c) { return PM_Min3_Nonzero(a, b, c); }

double PM_Min4_Nonzero(double a, double b, double c, double e)
{
    return PM_Min_Nonzero(PM_Min_Nonzero(a, b), PM_Min_Nonzero(c, e));
}

double PM_Limit(double x, double y, double z) { return x > y ? x : PM_Min(y, z); }

double saturate(double x, double max)
{
    if (x > max) {
        return max;
    }
    if (x < -max) {
        return -max;
    }
    return x;
}

double negate(double f, int neg) { return neg != 0 ? -f : f; }

double PM_Sqrt(double x) { return x > 0.0 ? std::sqrt(x) : 0.0; }

double PM_Sqrt3(double x) { return std::pow(x, 0.3333333333333333); }

double PM_floor(double x)
{
    const double t = std::trunc(x);
    return std::signbit(x) ? t - 1.0 : t;
}

double PM_fmod(double x, double y)
{
    if (y == 0.0) {
        return 0.0;
    }
    // For x = -6 and y = 3 the quotient -2 is floored to -3, so r = -6 + 9 = 3, and the correction
    // below takes off y to give 0. For x = -7 the floor is also -3, r is 2 and the result -1.
    double r = x - PM_floor(x / y) * y;
    // The sign of x is read from its sign bit, as PM_floor does, so that -0.0 folds to 0 and not to y.
    const bool xNegative = std::signbit(x);
    if ((xNegative && y >= 0.0) || (!xNegative && y < 0.0)) {
        r -= y;
    }
    return r;
}

// The cast drops the fraction and the tests then correct it: -2.7 becomes -2, which exceeds -2.2,
// so -3 is returned, while -2.5 stays at -2 and 2.5 becomes 3. data must fit in an int, as the
// cast is undefined otherwise.
int PM_RoundOffByForce(double data)
{
    const int i = static_cast<int>(data);
    if (i > data + 0.5) {
        return i - 1;
    }
    if (data > 0.0) {
        return static_cast<int>(data + 0.5);
    }
    return i;
}

long long PM_OverFlow(long long a)
{
    return static_cast<long long>(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(a))));
}

char *PM_Strcpy(char *dst, const char *src)
{
    char *d = dst;
    while ((*d++ = *src++) != '\0') {
    }
    return dst;
}

// ---- vectors ----

int PM_CartScalMultEq(PmCartesian *v, double d)
{
    v->x *= d;
    v->y *= d;
    v->z *= d;
    return 0;
}

// The result is built in full before it is stored, so out may be the same vector as a. The add and
// subtract functions with an out argument work the same way.
int PM_CartScalMult(const PmCartesian *a, double d, PmCartesian *out)
{
    *out = PmCartesian{a->x * d, a->y * d, a->z * d};
    return 0;
}

int PM_CartN(const PmCartesian *a, double N, PmCartesian *out) { return PM_CartScalMult(a, N, out); }

int PM_CartCartAddEq(PmCartesian *a, const PmCartesian *b)
{
    a->x += b->x;
    a->y += b->y;
    a->z += b->z;
    return 0;
}

int PM_CartCartSubEq(PmCartesian *a, const PmCartesian *b)
{
    a->x -= b->x;
    a->y -= b->y;
    a->z -= b->z;
    return 0;
}

int PM_CartCartAdd(const PmCartesian *a, const PmCartesian *b, PmCartesian *out)
{
    *out = PmCartesian{a->x + b->x, a->y + b->y, a->z + b->z};
    return 0;
}

int PM_CartCartSub(const PmCartesian *a, const PmCartesian *b, PmCartesian *out)
{
    *out = PmCartesian{a->x - b->x, a->y - b->y, a->z - b->z};
    return 0;
}

int PM_CartCoordAdd(const PmCartesian *v, double x, double y, double z, PmCartesian *out)
{
    *out = PmCartesian{v->x + x, v->y + y, v->z + z};
    return 0;
}

int PM_CartNegEq(PmCartesian *v)
{
    v->x = -v->x;
    v->y = -v->y;
    v->z = -v->z;
    return 0;
}

int PM_CartCartDot(const PmCartesian *a, const PmCartesian *b, double *d)
{
    *d = a->x * b->x + a->y * b->y + a->z * b->z;
    return 0;
}

int PM_CartCartCross(const PmCartesian *a, const PmCartesian *b, PmCartesian *out)
{
    // The components are written one at a time, so a shared vector would be overwritten while it
    // is still being read.
    if (out == a || out == b) {
        return -1;
    }
    out->x = a->y * b->z - a->z * b->y;
    out->y = a->z * b->x - a->x * b->z;
    out->z = a->x * b->y - a->y * b->x;
    return 0;
}

int PM_CartMag(const PmCartesian *v, double *d)
{
    const double sq = v->x * v->x + v->y * v->y + v->z * v->z;
    *d = sq > 0.0 ? std::sqrt(sq) : 0.0;
    return 0;
}

int PM_CartCartDisp(const PmCartesian *a, const PmCartesian *b, double *d)
{
    PmCartesian diff;
    PM_CartCartSub(b, a, &diff);
    return PM_CartMag(&diff, d);
}

int PM_CartUnitEq(PmCartesian *v)
{
    const double sq = v->x * v->x + v->y * v->y + v->z * v->z;
    // Written as a negated test so that NaN is refused too. Components so small that their squares
    // underflow to 0 also count as a zero vector.
    if (!(sq > 0.0)) {
        return -1;
    }
    const double mag = std::sqrt(sq);
    if (mag == 0.0) {
        return -1;
    }
    v->x /= mag;
    v->y /= mag;
    v->z /= mag;
    return 0;
}

int PM_CartUnit(const PmCartesian *v, PmCartesian *out)
{
    *out = *v;
    return PM_CartUnitEq(out);
}

int PM_CartCartProj(const PmCartesian *a, const PmCartesian *b, PmCartesian *out)
{
    double ab;
    double bb;
    PM_CartCartDot(a, b, &ab);
    PM_CartCartDot(b, b, &bb);
    return PM_CartScalMult(b, ab / bb, out);
}

int PM_CartCartAngle(const PmCartesian *a, const PmCartesian *b, double *angle)
{
    double magA;
    double magB;
    PM_CartMag(a, &magA);
    PM_CartMag(b, &magB);
    if (magA == 0.0 || magB == 0.0) {
        *angle = 0.0;
        return -1;
    }
    double dot;
    PM_CartCartDot(a, b, &dot);
    double c = dot / (magA * magB);
    if (c > 1.0) {
        c = 1.0;
    } else if (c < -1.0) {
        c = -1.0;
    }
    *angle = std::acos(c);
    return 0;
}

// ---- lines ----

int PM_CartLineInit(PmCartLine *line)
{
    PmCartesian diff;
    PM_CartCartSub(&line->end, &line->start, &diff);
    PM_CartMag(&diff, &line->tmag);
    line->uVec = diff;
    PM_CartUnitEq(&line->uVec);
    line->tmag_zero = line->tmag <= 0.0001 ? 1 : 0;
    return 0;
}

int PM_CartLinePoint(const PmCartLine *line, double len, PmCartesian *point)
{
    if (line->tmag_zero != 0) {
        *point = line->end;
        return 0;
    }
    PmCartesian step;
    PM_CartScalMult(&line->uVec, len, &step);
    return PM_CartCartAdd(&line->start, &step, point);
}

int PM_CartLineStretch(PmCartLine *line, double new_len, int from_end)
{
    if (line == nullptr || line->tmag_zero != 0 || new_len <= kDblEpsilon) {
        return -1;
    }
    PmCartesian step;
    PM_CartScalMult(&line->uVec, new_len, &step);
    // Only one end moves, so uVec stays valid. For a line from x = 0 to x = 10 and new_len 4,
    // from_end 0 puts end at 4, and any other value puts start at 6.
    if (from_end == 0) {
        PM_CartCartAdd(&line->start, &step, &line->end);
    } else {
        PM_CartCartSub(&line->end, &step, &line->start);
    }
    line->tmag = new_len;
    return 0;
}

// ---- circles ----

int PM_CircleInit(PmCartCircle *circle)
{
    PmCartesian rEnd;
    PM_CartCartDisp(&circle->start, &circle->center, &circle->radius);
    PM_CartCartSub(&circle->start, &circle->center, &circle->rTan);
    // rPerp has the length of the radius only when normal is a unit vector at right angles to
    // rTan; PM_CirclePoint relies on that.
    PM_CartCartCross(&circle->normal, &circle->rTan, &circle->rPerp);
    PM_CartCartSub(&circle->end, &circle->center, &rEnd);

    double dot;
    PM_CartCartDot(&circle->rTan, &rEnd, &dot);
    const double d = dot / (circle->radius * circle->radius);
    if (d > 1.0) {
        circle->angle = 0.0;
    } else if (d < -1.0) {
        circle->angle = kPi;
    } else {
        circle->angle = std::acos(d);
    }

    PmCartesian cross;
    double side;
    PM_CartCartCross(&circle->rTan, &rEnd, &cross);
    PM_CartCartDot(&cross, &circle->normal, &side);
    // acos covers only 0 to pi, so the side on which end lies decides the rest. From (1, 0) to (0,
    // -1) about +z acos gives pi/2, the cross product points to -z, and the sweep becomes 3*pi/2.
    if (side < 0.0) {
        circle->angle = kTwoPi - circle->angle;
    }
    // Coinciding start and end mean a full turn, and so does any sweep shorter than 1e-6 rad.
    if (circle->angle > -1e-6 && circle->angle < 1e-6) {
        circle->angle = kTwoPi;
    }
    circle->arc_length = circle->radius * circle->angle;
    return 0;
}

int PM_CirclePoint(const PmCartCircle *circle, double angle, PmCartesian *point)
{
    PmCartesian along;
    PmCartesian across;
    PM_CartScalMult(&circle->rTan, std::cos(angle), &along);
    PM_CartScalMult(&circle->rPerp, std::sin(angle), &across);
    PM_CartCartAdd(&circle->center, &along, point);
    return PM_CartCartAddEq(point, &across);
}

int PM_CircleStretch(PmCartCircle *circ, double new_angle, int from_end)
{
    if (circ == nullptr || new_angle <= kDblEpsilon) {
        return -1;
    }
    if (from_end != 0) {
        PmCartesian newStart;
        PM_CirclePoint(circ, circ->angle - new_angle, &newStart);
        // Angles are counted from start, so a moved start needs a new rTan and rPerp. The new
        // point is taken from the old pair first, and radius is refreshed before arc_length uses
        // it.
        PM_CartCartSub(&newStart, &circ->center, &circ->rTan);
        PM_CartCartCross(&circ->normal, &circ->rTan, &circ->rPerp);
        PM_CartMag(&circ->rTan, &circ->radius);
        circ->start = newStart;
    } else {
        PmCartesian newEnd;
        PM_CirclePoint(circ, new_angle, &newEnd);
        circ->end = newEnd;
    }
    circ->angle = new_angle;
    circ->arc_length = new_angle * circ->radius;
    return 0;
}

int PM_CircleCheck(const PmCartesian *start, const PmCartesian *end, const PmCartesian *centre)
{
    double d1;
    double d2;
    PM_CartCartDisp(centre, start, &d1);
    PM_CartCartDisp(centre, end, &d2);
    if (std::fabs(d1 - d2) > 1e-6) {
        return -1;
    }
    if (d1 < 1e-6 && d2 < 1e-6) {
        return 1;
    }
    return 0;
}

PmCircleRange NC_GetOpposite(double xs, double xe, double ys, double ye, double radius, int turn)
{
    // Start and end half a turn or more apart: only the direction tells which half of the circle is run.
    const int dir = turn == -1 ? -1 : 1;
    const double as = std::atan2(ys, xs);
    const double ae = std::atan2(ye, xe);
    double sweep = wrapTwoPi(dir > 0 ? ae - as : as - ae);
    // Coinciding end points count as a full circle; with 2*pi all four axis directions are
    // reached.
    if (sweep < 1e-9) {
        sweep = kTwoPi;
    }
    return arcBox(xs, xe, ys, ye, radius, sweep, dir);
}

PmCircleRange NC_GetAdjacent(double xs, double xe, double ys, double ye, double radius, double angle)
{
    // Away from half a turn the sweep alone tells which of the two arcs between the end points is run:
    // the one whose length in its own direction matches angle.
    const double as = std::atan2(ys, xs);
    const double ae = std::atan2(ye, xe);
    const double ccw = wrapTwoPi(ae - as);
    const double cw = wrapTwoPi(as - ae);
    const int dir = std::fabs(ccw - angle) <= std::fabs(cw - angle) ? 1 : -1;
    return arcBox(xs, xe, ys, ye, radius, angle, dir);
}

PmCircleRange PM_GetCircleRange(const PmCartCircle *circle)
{
    const double xs = circle->start.x - circle->center.x;
    const double ys = circle->start.y - circle->center.y;
    const double xe = circle->end.x - circle->center.x;
    const double ye = circle->end.y - circle->center.y;

    PmCircleRange box;
    // At half a turn both directions have the same length, so the sweep cannot tell them apart and
    // turn has to decide.
    if (std::fabs(circle->angle - kPi) <= 1e-6 || (ys * ye < 0.0 && xs * xe < 0.0)) {
        box = NC_GetOpposite(xs, xe, ys, ye, circle->radius, circle->turn);
    } else if (ys * ye >= 0.0) {
        box = NC_GetAdjacent(xs, xe, ys, ye, circle->radius, circle->angle);
    } else {
        // NC_GetAdjacent needs both end points on one side of its x axis, so x and y trade places
        // and are traded back below. Start (1, -1), end (1, 1) and sweep pi/2 give x -1 to 1 and y
        // 1 to sqrt(2) in the swapped frame, hence x 1 to sqrt(2) and y -1 to 1.
        const PmCircleRange swapped = NC_GetAdjacent(ys, ye, xs, xe, circle->radius, circle->angle);
        box.xMax = swapped.yMax;
        box.xMin = swapped.yMin;
        box.yMax = swapped.xMax;
        box.yMin = swapped.xMin;
    }
    box.xMax += circle->center.x;
    box.xMin += circle->center.x;
    box.yMax += circle->center.y;
    box.yMin += circle->center.y;
    return box;
}

// ---- SCARA ----

int PM_ScaraHandCoord(double outer)
{
    if (outer > 1e-6) {
        return outer < kPi ? 1 : -1;
    }
    if (outer < -1e-6) {
        return outer > -kPi ? -1 : 1;
    }
    return 1;
}

// The sum equals cos(outer - last1outer), so the result is true when the angles lie more than a
// quarter turn apart, whatever whole turns they contain. 2 and -2 give cos(4), about -0.65, and so
// true.
bool PM_CheckHandChange(double outer, double last1outer)
{
    return std::cos(outer) * std::cos(last1outer) + std::sin(outer) * std::sin(last1outer) < 0.0;
}

// The difference is folded once: 3 - (-3) = 6 becomes about -0.28. That is enough when both angles
// lie within -pi to pi, since they differ by at most 2*pi.
double PM_SubPiBoundary(double value1, double value2)
{
    const double d = value1 - value2;
    if (d > kPi) {
        return d - kTwoPi;
    }
    if (d < -kPi) {
        return d + kTwoPi;
    }
    return d;
}
