// Path element intake: a line or circle entry of a channel's move ring becomes a segment of the channel's
// path queue, joined to the segment before it smoothly, through a blend arc, or at rest.
#include <cmath>
#include <initializer_list>

#include "nc/NC_Channel.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMinLine = 0.0001;          // a line shorter than this has no length
constexpr double kSmoothTurn = kPi / 10.0;   // up to this turn the next segment continues smoothly
constexpr double kReversal = 0.9 * kPi;      // from this turn on the path stops and turns back
// Share of an arc's acceleration limit its centripetal acceleration may take (sqrt(3/4)), leaving half of
// it to the tangential one.
constexpr double kArcNormal = 0.8660254037844386;
// Coordinates and centre offsets beyond this are refused: a double still resolves them to 1e-7, so an
// arc's two radii can be told apart within the 1e-6 they may differ by.
constexpr double kMaxCoord = 1e9;
// The path lies in the x-y plane: an end point off it, or an arc's centre off it, by more than this is
// refused.
constexpr double kOffPlane = 1e-6;
// Points along a SCARA segment at which its joint rates are taken, the steps of the search for the largest
// between them, and how much larger than found the largest rates and their changes are taken.
constexpr int kScaraSamples = 64;
constexpr int kScaraRefine = 16;
constexpr double kScaraMargin = 1e-3;

enum CornerKind { Corner_Blend = 0, Corner_Smooth = 1, Corner_Stop = 2 };

bool Finite(double x) { return std::isfinite(x); }

PmCartesian Cart(double x, double y, double z) { return PmCartesian{x, y, z}; }

const PmCartesian &SegEnd(const MQ_ItpData *d)
{
    return d->type == MQ_Circle ? d->Coords.Circle.end : d->Coords.Line.end;
}

// Start point of the next element and the segment it joins (NCI_GetCoordSys): the newest queued segment,
// or, on an empty queue, the channel's present point, which also becomes the reference the channel's
// first velocities are measured from.
PmCartesian StartPoint(int n, MQ_ItpData *buf_1)
{
    NC_private_chan_t &ch = NCI_Priv(n);
    if (MQ_Itp_GetUsedQ(&ch.stItpQueue) > 0) {
        MQ_Itp_GetLastCmd(&ch.stItpQueue, buf_1);
        return SegEnd(buf_1);
    }
    PmCartScara coord{};
    NCI_GetSplitAxisCoord(n, &coord);
    if (NCI_Axes(n).MotionModel == 0) {
        ch.CurPoint_1[0] = coord.xyz.x;
        ch.CurPoint_1[1] = coord.xyz.y;
        ch.CurPoint_1[2] = coord.xyz.z;
    } else {
        ch.hand = coord.hand;
        ch.fInner_1 = coord.Inner;
        ch.fOuter_1 = coord.Outer;
    }
    *buf_1 = MQ_ItpData{};
    buf_1->Coords.Line.end = coord.xyz;
    return coord.xyz;
}

bool Coord(double x) { return std::fabs(x) <= kMaxCoord; }
bool Coord(const PmCartesian &p) { return Coord(p.x) && Coord(p.y) && Coord(p.z); }

// Every coordinate and centre offset of the entry is a number within the range the path can resolve, and
// its velocity is a number.
bool EntryUsable(const Itp_Buf_t *Cmd)
{
    if (Cmd->Type == ItpCmd_Line) {
        const ItpLinePara &l = Cmd->CmdPara.Line;
        return Coord(l.x) && Coord(l.y) && Coord(l.z) && Finite(l.Velocity);
    }
    const ItpCirclePara &c = Cmd->CmdPara.Circle;
    return Coord(c.x) && Coord(c.y) && Coord(c.z) && Coord(c.i) && Coord(c.j) && Coord(c.k) && Finite(c.Velocity);
}

// Builds the segment from the entry (NCI_PreHandle): 0, -1 for no length, or an error id. The path lies in
// the x-y plane of the channel (its z is 0, as the channel's point has it): an end point or an arc centre
// off that plane is refused (501), so a channel's third axis is never moved by its path.
int PreHandle(int n, const Itp_Buf_t *Cmd, const PmCartesian &p0, MQ_ItpData *buf)
{
    const bool relative = NCI_Priv(n).bCoordSizeType;
    *buf = MQ_ItpData{};
    buf->move.type = MQ_Move_Normal;
    if (Cmd->Type == ItpCmd_Line) {
        const ItpLinePara &l = Cmd->CmdPara.Line;
        PmCartesian e = Cart(l.x, l.y, l.z);
        if (relative) {
            PM_CartCartAddEq(&e, &p0);
        }
        if (!Coord(e)) {
            return MC_ERROR_PARAMETER_NOT_CORRECT;
        }
        if (!(std::fabs(e.z - p0.z) <= kOffPlane)) {
            return MC_ERROR_ITP_CIRCLEERROR;
        }
        e.z = p0.z;
        double len;
        PM_CartCartDisp(&p0, &e, &len);
        if (len < kMinLine) {
            return -1;
        }
        buf->type = MQ_Line;
        buf->Coords.Line.start = p0;
        buf->Coords.Line.end = e;
        buf->move.v = l.Velocity;
        return 0;
    }
    const ItpCirclePara &c = Cmd->CmdPara.Circle;
    PmCartesian e = Cart(c.x, c.y, c.z);
    if (relative) {
        PM_CartCartAddEq(&e, &p0);
    }
    PmCartesian centre;
    PM_CartCoordAdd(&p0, c.i, c.j, 0.0, &centre);
    if (!Coord(e) || !Coord(centre)) {
        return MC_ERROR_PARAMETER_NOT_CORRECT;
    }
    // An arc runs in the x-y plane: its end and centre at the height of its start.
    if (!(std::fabs(e.z - p0.z) <= kOffPlane) || !(std::fabs(c.k) <= kOffPlane)) {
        return MC_ERROR_ITP_CIRCLEERROR;
    }
    e.z = p0.z;
    switch (PM_CircleCheck(&p0, &e, &centre)) {
    case -1: return MC_ERROR_ITP_CIRCLEERROR;
    case 1: return -1;
    default: break;
    }
    buf->type = MQ_Circle;
    PmCartCircle &circle = buf->Coords.Circle;
    circle.start = p0;
    circle.end = e;
    circle.center = centre;
    circle.normal = Cart(0.0, 0.0, c.ClockWise ? -1.0 : 1.0);
    circle.turn = c.ClockWise ? -1 : 0;
    buf->move.v = c.Velocity;
    return 0;
}

// Line length and direction, or arc radius, sweep and length, and the path length to plan
// (NCI_InitItpData).
void InitItpData(MQ_ItpData *d)
{
    if (d->type == MQ_Line) {
        PM_CartLineInit(&d->Coords.Line);
        d->move.s = d->Coords.Line.tmag > kMinLine ? d->Coords.Line.tmag : 0.0;
    } else {
        PM_CircleInit(&d->Coords.Circle);
        d->move.s = d->Coords.Circle.arc_length;
    }
}

// First software-limit violation on the way to the end point (NCI_CheckSoftLimit): a line's end point,
// an arc's whole bounding box; for a SCARA channel a line end beyond the arms' reach.
int CheckSoftLimit(int n, MQ_ItpData *buf)
{
    const NC_ChanAxes_t &para = NCI_Axes(n);
    const int ax = NCI_ChanAxis(n, 0);
    const int ay = NCI_ChanAxis(n, 1);
    auto check = [](int a, double pos) { return a >= 0 ? NC_TargetPositionCheck(a, pos) : 0; };
    if (buf->type == MQ_Line) {
        const PmCartesian &e = buf->Coords.Line.end;
        if (para.MotionModel == 0) {
            if (int r = check(ax, e.x)) return r;
            return check(ay, e.y);
        }
        if (para.MotionModel == 1) {
            double reach;
            PM_CartMag(&e, &reach);
            return reach > para.InnerArmLen + para.OuterArmLen ? MC_ERROR_ITP_AREA_CANNOTARRIVE : 0;
        }
        return 0;
    }
    if (para.MotionModel != 0) {
        return 0;
    }
    InitItpData(buf);
    const PmCircleRange box = PM_GetCircleRange(&buf->Coords.Circle);
    if (int r = check(ax, box.xMin)) return r;
    if (int r = check(ax, box.xMax)) return r;
    if (int r = check(ay, box.yMin)) return r;
    return check(ay, box.yMax);
}

// Direction of travel on an arc at the point centre + r.
PmCartesian ArcTangent(const PmCartCircle &c, const PmCartesian &r)
{
    PmCartesian u;
    PM_CartCartCross(&c.normal, &r, &u);
    PM_CartUnitEq(&u);
    return u;
}

// Direction of a segment at its end and at its start.
PmCartesian ExitDirection(const MQ_ItpData *d)
{
    if (d->type == MQ_Line) {
        return d->Coords.Line.uVec;
    }
    PmCartesian r;
    PM_CartCartSub(&d->Coords.Circle.end, &d->Coords.Circle.center, &r);
    return ArcTangent(d->Coords.Circle, r);
}

PmCartesian EntryDirection(const MQ_ItpData *d)
{
    return d->type == MQ_Line ? d->Coords.Line.uVec : ArcTangent(d->Coords.Circle, d->Coords.Circle.rTan);
}

// How buf joins buf_1 (NCI_CheckIsCorner); for a corner the corner record is filled.
CornerKind CheckIsCorner(const MQ_ItpData *buf_1, const MQ_ItpData *buf, PmCornerBlend *blend)
{
    if (buf_1->type == 0) {
        return Corner_Stop;
    }
    const PmCartesian u1 = ExitDirection(buf_1);
    const PmCartesian u2 = EntryDirection(buf);
    double alpha;
    PM_CartCartAngle(&u1, &u2, &alpha);
    if (alpha <= kSmoothTurn) {
        return Corner_Smooth;
    }
    if (alpha >= kReversal) {
        return Corner_Stop;
    }
    blend->P = SegEnd(buf_1);
    blend->u_tan1 = blend->u1 = u1;
    blend->u_tan2 = blend->u2 = u2;
    blend->theta_tan = (kPi - alpha) * 0.5;
    Blend_CalculateNormals3(blend);
    return Corner_Blend;
}

int Insert(int n, const MQ_ItpData *d) { return MQ_Itp_Insert(&NCI_Priv(n).stItpQueue, d); }

// The smaller of an axis's acceleration and deceleration limits that is set; 0 when neither is.
double AxisAccLimit(int a)
{
    const MC_Axis_para &p = NC_Para(a);
    double acc = 0.0;
    for (double l : {p.dData[AxisAcc], p.dData[AxisDcc]}) {
        if (NC_LimitSet(l) && (acc == 0.0 || l < acc)) {
            acc = l;
        }
    }
    return acc;
}

// Signed rates at which the two joints of a SCARA in arm configuration `hand` (+1 or -1) turn, in degrees
// per unit of path, as the hand passes p along the unit direction t; false where the arms stand stretched
// or folded (a joint would turn without bound) or p is out of reach.
bool JointRates(const NC_ChanAxes_t &axes, const PmCartesian &p, const PmCartesian &t, double hand, double rate[2])
{
    const double L1 = axes.InnerArmLen;
    const double L2 = axes.OuterArmLen;
    const double r2 = p.x * p.x + p.y * p.y;
    const double c2 = (r2 - L1 * L1 - L2 * L2) / (2.0 * L1 * L2);
    const double q = 1.0 - c2 * c2;
    const double s2 = hand * std::sqrt(q > 0.0 ? q : 0.0);
    const double det = L1 * L2 * s2;
    if (!(std::fabs(det) > 0.0) || !(r2 > 0.0)) {
        return false;
    }
    // The inner arm's end: p turned back by the angle (L1 + L2 cos, L2 sin) of the outer joint seen from the
    // base, whose length is |p|; from there the outer arm reaches p.
    const double cp = L1 + L2 * c2, sp = L2 * s2;
    const double ex = L1 * (p.x * cp + p.y * sp) / r2, ey = L1 * (p.y * cp - p.x * sp) / r2;
    rate[0] = ((p.x - ex) * t.x + (p.y - ey) * t.y) / det * (180.0 / kPi);
    rate[1] = -(p.x * t.x + p.y * t.y) / det * (180.0 / kPi);
    return Finite(rate[0]) && Finite(rate[1]);
}

// How fast the first two channel axes move per unit of path along the unit direction t at point p: the
// direction's components for a Cartesian channel; a SCARA's joint rates in degrees, the larger of its two
// arm configurations' (infinite where the arms stand stretched or folded, or p is out of reach).
void AxisRates(const NC_ChanAxes_t &axes, const PmCartesian &p, const PmCartesian &t, double rate[2])
{
    if (axes.MotionModel != 1) {
        rate[0] = std::fabs(t.x);
        rate[1] = std::fabs(t.y);
        return;
    }
    rate[0] = rate[1] = 0.0;
    for (double hand : {1.0, -1.0}) {
        double r[2];
        if (!JointRates(axes, p, t, hand, r)) {
            rate[0] = rate[1] = INFINITY;
            return;
        }
        rate[0] = PM_Max(rate[0], std::fabs(r[0]));
        rate[1] = PM_Max(rate[1], std::fabs(r[1]));
    }
}

// Point and unit direction of a segment at path length s.
void SegmentAt(const MQ_ItpData *d, double s, PmCartesian *p, PmCartesian *t)
{
    if (d->type == MQ_Line) {
        PM_CartLinePoint(&d->Coords.Line, s, p);
        *t = d->Coords.Line.uVec;
        return;
    }
    const PmCartCircle &c = d->Coords.Circle;
    PM_CirclePoint(&c, c.radius > 0.0 ? s / c.radius : 0.0, p);
    PmCartesian r;
    PM_CartCartSub(p, &c.center, &r);
    *t = ArcTangent(c, r);
}

// How a SCARA's joints turn along a segment: at path length s, for both arm configurations, each joint's
// signed rate (degrees per unit of path); false where a joint would turn without bound.
struct ScaraRates {
    const NC_ChanAxes_t &axes;
    const MQ_ItpData *seg;

    bool At(double s, double r[2][2]) const
    {
        PmCartesian p, t;
        SegmentAt(seg, s, &p, &t);
        return JointRates(axes, p, t, 1.0, r[0]) && JointRates(axes, p, t, -1.0, r[1]);
    }
    // Joint i's largest rate at s, of either configuration (infinite where it has none).
    double Rate(double s, int i) const
    {
        double r[2][2];
        return At(s, r) ? PM_Max(std::fabs(r[0][i]), std::fabs(r[1][i])) : INFINITY;
    }
    // How fast joint i's rate changes per unit of path about s (degrees per unit of path squared): the
    // central difference over +-h, within the segment.
    double Change(double s, double h, int i) const
    {
        const double lo = PM_Max(0.0, s - h), hi = PM_Min(seg->move.s, s + h);
        double a[2][2], b[2][2];
        if (!(hi > lo) || !At(lo, a) || !At(hi, b)) {
            return INFINITY;
        }
        return PM_Max(std::fabs(b[0][i] - a[0][i]), std::fabs(b[1][i] - a[1][i])) / (hi - lo);
    }
};

// The largest value of f on [lo, hi] found by a golden-section search, at least `best`.
template <typename F>
double RefineMax(F f, double lo, double hi, double best)
{
    constexpr double kGold = 0.6180339887498949;
    double x1 = hi - kGold * (hi - lo), x2 = lo + kGold * (hi - lo);
    double f1 = f(x1), f2 = f(x2);
    for (int k = 0; k < kScaraRefine; ++k) {
        best = PM_Max(best, PM_Max(f1, f2));
        if (!(f1 < INFINITY) || !(f2 < INFINITY)) {
            return INFINITY;
        }
        if (f1 >= f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - kGold * (hi - lo);
            f1 = f(x1);
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + kGold * (hi - lo);
            f2 = f(x2);
        }
    }
    return PM_Max(best, PM_Max(f1, f2));
}

// A SCARA's joint limits on the segment's path. Joint i turns at theta' * v and accelerates at
// theta' * a + theta'' * v^2, theta' and theta'' the first and second derivatives of its angle along the
// path. With k1 and k2 the largest of them along the segment (in either arm configuration), the segment's
// velocity is cut to the joint's velocity limit over k1 and to the square root of half its acceleration
// over k2, then its acceleration and deceleration to what the acceleration limit leaves over k1, and its
// jerk to the jerk limit over k1. The derivatives are taken at points spread over the segment, its ends
// and where it passes closest to and farthest from the arms' base (where the arms fold and stretch), and
// each largest one is sought out between its neighbouring points; they are taken a little larger, so a
// joint never reaches its limit between the points it was measured at.
void LimitScaraSegment(int n, MQ_ItpData *data)
{
    const NC_ChanAxes_t &axes = NCI_Axes(n);
    MQ_CmdData &m = data->move;
    const ScaraRates rates{axes, data};
    const double S = m.s;
    const double ds = S / kScaraSamples;
    // The places where a joint's rate or its change may peak between the evenly spread points.
    double special[3];
    int specials = 0;
    if (data->type == MQ_Line) {
        const PmCartLine &l = data->Coords.Line;
        const double s = -(l.start.x * l.uVec.x + l.start.y * l.uVec.y);
        if (s > 0.0 && s < S) {
            special[specials++] = s;
        }
    } else {
        const PmCartCircle &c = data->Coords.Circle;
        const double r2 = c.radius * c.radius;
        double d;
        PM_CartMag(&c.center, &d);
        for (double side : {-1.0, 1.0}) {
            if (!(d > 0.0) || !(r2 > 0.0)) {
                break;
            }
            // The circle's point on the line through the base and its centre, and how far along the arc.
            const PmCartesian q{c.center.x * side * c.radius / d, c.center.y * side * c.radius / d, 0.0};
            double th = std::atan2((q.x * c.rPerp.x + q.y * c.rPerp.y) / r2, (q.x * c.rTan.x + q.y * c.rTan.y) / r2);
            if (th < 0.0) {
                th += 2.0 * kPi;
            }
            if (th < c.angle) {
                special[specials++] = th * c.radius;
            }
        }
    }
    // Rates at the evenly spread points (both configurations); where one has none, the segment cannot be run.
    double r[kScaraSamples + 1][2][2];
    for (int k = 0; k <= kScaraSamples; ++k) {
        if (!rates.At(k * ds, r[k])) {
            m.v = 0.0;
            return;
        }
    }
    for (int i = 0; i < 2; ++i) {
        const int a = NCI_ChanAxis(n, i);
        if (a < 0) {
            continue;
        }
        double k1 = 0.0, k2 = 0.0;
        int at1 = 0, at2 = 0;
        for (int k = 0; k <= kScaraSamples; ++k) {
            const double v = PM_Max(std::fabs(r[k][0][i]), std::fabs(r[k][1][i]));
            if (v > k1) {
                k1 = v;
                at1 = k;
            }
            if (k < kScaraSamples) {
                const double c = PM_Max(std::fabs(r[k + 1][0][i] - r[k][0][i]), std::fabs(r[k + 1][1][i] - r[k][1][i])) / ds;
                if (c > k2) {
                    k2 = c;
                    at2 = k;
                }
            }
        }
        const auto rate = [&](double s) { return rates.Rate(s, i); };
        const double h = ds / kScaraSamples;
        const auto change = [&](double s) { return rates.Change(s, h, i); };
        k1 = RefineMax(rate, PM_Max(0.0, (at1 - 1) * ds), PM_Min(S, (at1 + 1) * ds), k1);
        k2 = RefineMax(change, PM_Max(0.0, (at2 - 1) * ds), PM_Min(S, (at2 + 2) * ds), k2);
        for (int k = 0; k < specials; ++k) {
            const double lo = PM_Max(0.0, special[k] - ds), hi = PM_Min(S, special[k] + ds);
            k1 = RefineMax(rate, lo, hi, PM_Max(k1, rate(special[k])));
            k2 = RefineMax(change, lo, hi, PM_Max(k2, change(special[k])));
        }
        k1 *= 1.0 + kScaraMargin;
        k2 *= 1.0 + kScaraMargin;
        if (!(k1 < INFINITY) || !(k2 < INFINITY)) {
            m.v = 0.0;
            return;
        }
        if (!(k1 > 0.0)) {
            continue;
        }
        const MC_Axis_para &p = NC_Para(a);
        if (NC_LimitSet(p.dData[AxisVeloMax])) {
            m.v = PM_Min(m.v, p.dData[AxisVeloMax] / k1);
        }
        const double acc = AxisAccLimit(a);
        if (acc > 0.0) {
            if (k2 > 0.0) {
                m.v = PM_Min(m.v, std::sqrt(0.5 * acc / k2));
            }
            const double left = (acc - k2 * m.v * m.v) / k1;
            m.a = PM_Min(m.a, left);
            m.d = PM_Min(m.d, left);
        }
        if (NC_LimitSet(p.dData[AxisJerk])) {
            m.j = PM_Min(m.j, p.dData[AxisJerk] / k1);
        }
    }
}

// Velocity through a smooth join at P from direction u1 to u2: the axes' velocities change by the
// difference of their rates within one cycle, which stays within one cycle of each axis's acceleration.
double JoinVelocity(int n, const PmCartesian &P, const PmCartesian &u1, const PmCartesian &u2)
{
    // The rates are linear in the direction: their change is the rate of the change of direction.
    PmCartesian d = u2;
    PM_CartCartSubEq(&d, &u1);
    double step[2];
    AxisRates(NCI_Axes(n), P, d, step);
    double v = INFINITY;
    for (int i = 0; i < 2; ++i) {
        const int a = NCI_ChanAxis(n, i);
        const double acc = a >= 0 ? AxisAccLimit(a) : 0.0;
        if (acc > 0.0 && step[i] > 0.0) {
            v = PM_Min(v, acc * g_NC.ServoPeriod / step[i]);
        }
    }
    return v;
}

}  // namespace

int NCI_LimitItpVel(int n, MQ_ItpData *data)
{
    NC_private_chan_t &ch = NCI_Priv(n);
    MQ_CmdData &m = data->move;
    if (m.v > 0.0) {
        ch.fFeedVel = m.v;
        for (int i = 0, num = NCI_ChanAxisNum(n); i < num; ++i) {
            const int a = NCI_ChanAxis(n, i);
            if (a >= 0) {
                ch.fFeedVel = PM_Min(ch.fFeedVel, NC_Para(a).dData[AxisVeloMax]);
            }
        }
        m.v = ch.fFeedVel;
    } else {
        m.v = ch.fFeedVel;
    }
    if (!Plan_VelUsable(m.v)) {
        return MC_ERROR_ITP_FEEDVEL_IS_ERROR;
    }
    // Without a path acceleration, deceleration and jerk the planner can use nothing can be planned.
    if (!Plan_AccUsable(ch.fFeedAcc) || !Plan_AccUsable(ch.fFeedDcc) || !Plan_JerkUsable(ch.fFeedJerk)) {
        return MC_ERROR_AXIS_CONFIG_ERROR;
    }
    m.ve = 0.0;
    m.a = ch.fFeedAcc;
    m.d = ch.fFeedDcc;
    m.j = ch.fFeedJerk;
    if (NCI_Axes(n).MotionModel == 1) {
        LimitScaraSegment(n, data);
        // A segment through the arms' stretched or folded pose turns a joint without bound.
        if (!Plan_VelUsable(m.v) || !Plan_AccUsable(m.a) || !Plan_AccUsable(m.d) || !Plan_JerkUsable(m.j)) {
            return MC_ERROR_ITP_AREA_CANNOTARRIVE;
        }
    }
    if (data->type == MQ_Circle) {
        // On an arc every axis speeds up and slows down in turn: its centripetal and tangential
        // accelerations add up, within the smaller of the path's acceleration and deceleration, to at most
        // that (the centripetal one to sqrt(3/4) of it, the tangential one to half).
        const double R = data->Coords.Circle.radius;
        const double a = PM_Min(m.a, m.d);
        m.a = m.d = 0.5 * a;
        m.v = PM_Min3(PM_Sqrt(kArcNormal * a * R), PM_Sqrt3(R * R * m.j), m.v);
    }
    return 0;
}

void NCI_CalCorner(E_ItpCorner type, double tolerance, MQ_ItpData *data1, MQ_ItpData *data2,
                   PmCornerBlend *blend, MQ_ItpData *corner)
{
    corner->type = MQ_Circle;
    corner->move.type = MQ_Move_Normal;
    PmCartCircle &arc = corner->Coords.Circle;
    if (data1->type != 0 && data2->type != 0 && type == ItpCorner_Circle) {
        PmCartLine &l1 = data1->Coords.Line;
        PmCartLine &l2 = data2->Coords.Line;
        blend->phi = kPi - 2.0 * blend->theta_tan;
        blend->L1 = l1.tmag * 0.5;
        blend->L2 = l2.tmag * 0.5;
        blend->a_n_max = PM_Min(data1->move.a, data2->move.a) * std::sqrt(0.75);
        blend->v_req = PM_Max(data1->move.v, data2->move.v);
        Blend_CalParameters(blend, tolerance);
        BlendPoints3 points{};
        Blend_FindPoints3(&points, blend);
        Arc_InitFromPoints(&points, blend, &arc);
        PM_CartLineStretch(&l1, l1.tmag - points.trim1, 0);
        PM_CartLineStretch(&l2, l2.tmag - points.trim2, 1);
        data1->move.s = l1.tmag;
        data2->move.s = l2.tmag;
    } else {
        // No blend: an arc without length at the corner point, which the path reaches at rest.
        arc.start = arc.end = arc.center = blend->P;
    }
    corner->move.s = arc.arc_length;
}

int NCI_InsertCmdToPri(int n, MQ_ItpData *buf_1, MQ_ItpData *buf)
{
    NC_private_chan_t &ch = NCI_Priv(n);
    InitItpData(buf);
    if (int r = NCI_LimitItpVel(n, buf)) {
        return r;
    }
    PmCornerBlend blend{};
    CornerKind kind = CheckIsCorner(buf_1, buf, &blend);
    // The segment being executed runs on its planner's copy: a changed end velocity or a trim written
    // into its slot would not be followed. The new element starts from rest after it.
    if (buf_1->type != 0 && MQ_Itp_LastIsRunning(&ch.stItpQueue)) {
        kind = Corner_Stop;
    }
    // Blends are built between lines; a corner with an arc is reached at rest.
    const bool blended =
        kind == Corner_Blend && ch.bCornerEnable && buf_1->type == MQ_Line && buf->type == MQ_Line;
    if (kind == Corner_Smooth) {
        // The direction changes within one cycle: the join is passed no faster than the axes can follow.
        const double v = PM_Min(JoinVelocity(n, SegEnd(buf_1), ExitDirection(buf_1), EntryDirection(buf)),
                                PM_Min(buf_1->move.v, buf->move.v));
        buf_1->move.ve = v;
        MQ_Itp_ModLastCmd(&ch.stItpQueue, buf_1);
        buf->move.v0 = v;
    } else if (blended) {
        MQ_ItpData prev = *buf_1;
        MQ_ItpData next = *buf;
        MQ_ItpData corner{};
        NCI_CalCorner(static_cast<E_ItpCorner>(ch.iCornerType), ch.fCornerError, &prev, &next, &blend, &corner);
        // Behind a running segment the path arrives at the shortened segment as that segment's plan has
        // it: blended only when the path can still slow down to the arc's velocity by the arc (and the
        // arc has a velocity), else the corner is reached at rest.
        const bool arc_usable = NCI_LimitItpVel(n, &corner) == 0;
        prev.move.ve = corner.move.v;
        if (arc_usable && MQ_Itp_CanSlowTo(&ch.stItpQueue, &prev)) {
            prev.move.ve = prev.move.v;
            // Shortened, its start velocity has to be planned again.
            prev.lookahead = false;
            MQ_Itp_ModLastCmd(&ch.stItpQueue, &prev);
            corner.move.v0 = corner.move.ve = corner.move.v;
            Insert(n, &corner);
            next.move.v0 = next.move.v;
            *buf = next;
        }
    }
    Insert(n, buf);
    return 0;
}

int NCI_HandleMoveItp(int n, const Itp_Buf_t *Cmd)
{
    if (Cmd->Type != ItpCmd_Line && Cmd->Type != ItpCmd_Circle) {
        return MC_ERROR_PARAMETER_NOT_CORRECT;
    }
    // A coordinate that is no number would reach the axes; one far beyond any machine cannot be resolved.
    if (!EntryUsable(Cmd)) {
        return MC_ERROR_PARAMETER_NOT_CORRECT;
    }
    MQ_ItpData buf_1;
    const PmCartesian p0 = StartPoint(n, &buf_1);
    MQ_ItpData buf;
    if (int r = PreHandle(n, Cmd, p0, &buf)) {
        return r;
    }
    if (int r = CheckSoftLimit(n, &buf)) {
        return r;
    }
    return NCI_InsertCmdToPri(n, &buf_1, &buf);
}
