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
// Coordinates and centre offsets beyond this are refused: a double still resolves them to 1e-7, so an
// arc's two radii can be told apart within the 1e-6 they may differ by.
constexpr double kMaxCoord = 1e9;
// The path lies in the x-y plane: an end point off it, or an arc's centre off it, by more than this is
// refused.
constexpr double kOffPlane = 1e-6;
// Points along a SCARA segment at which its joint rates are taken.
constexpr int kScaraSamples = 64;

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
    const double L1 = axes.InnerArmLen;
    const double L2 = axes.OuterArmLen;
    const double c2 = (p.x * p.x + p.y * p.y - L1 * L1 - L2 * L2) / (2.0 * L1 * L2);
    const double q = 1.0 - c2 * c2;
    rate[0] = rate[1] = 0.0;
    for (double hand : {1.0, -1.0}) {
        const double s2 = hand * std::sqrt(q > 0.0 ? q : 0.0);
        const double det = L1 * L2 * s2;
        if (!(std::fabs(det) > 0.0)) {
            rate[0] = rate[1] = INFINITY;
            return;
        }
        // The outer arm's direction, and the joint rates that move the hand along t.
        const double a12 = std::atan2(p.y, p.x) - std::atan2(L2 * s2, L1 + L2 * c2) + std::atan2(s2, c2);
        const double inner = L2 * (std::cos(a12) * t.x + std::sin(a12) * t.y) / det;
        const double outer = -(p.x * t.x + p.y * t.y) / det;
        rate[0] = PM_Max(rate[0], std::fabs(inner) * 180.0 / kPi);
        rate[1] = PM_Max(rate[1], std::fabs(outer) * 180.0 / kPi);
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

// A SCARA's joint limits on the segment's path: its velocity, acceleration, deceleration and jerk are cut
// so that each joint, at the highest rate it turns at per unit of path along the segment, stays within its
// own. The rates are taken at points spread over the segment and where it passes closest to and farthest
// from the arms' base (where the arms fold and stretch).
void LimitScaraSegment(int n, MQ_ItpData *data)
{
    const NC_ChanAxes_t &axes = NCI_Axes(n);
    MQ_CmdData &m = data->move;
    double k[2] = {0.0, 0.0};
    auto take = [&](double s) {
        PmCartesian p, t;
        SegmentAt(data, s, &p, &t);
        double r[2];
        AxisRates(axes, p, t, r);
        k[0] = PM_Max(k[0], r[0]);
        k[1] = PM_Max(k[1], r[1]);
    };
    for (int i = 0; i < kScaraSamples; ++i) {
        take(m.s * (i + 0.5) / kScaraSamples);
    }
    if (data->type == MQ_Line) {
        const PmCartLine &l = data->Coords.Line;
        const double s = -(l.start.x * l.uVec.x + l.start.y * l.uVec.y);
        if (s > 0.0 && s < m.s) {
            take(s);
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
                take(th * c.radius);
            }
        }
    }
    for (int i = 0; i < 2; ++i) {
        const int a = NCI_ChanAxis(n, i);
        if (a < 0 || !(k[i] > 0.0)) {
            continue;
        }
        const MC_Axis_para &p = NC_Para(a);
        auto cut = [&](double *value, double limit) {
            if (NC_LimitSet(limit)) {
                *value = PM_Min(*value, limit / k[i]);
            }
        };
        cut(&m.v, p.dData[AxisVeloMax]);
        cut(&m.a, p.dData[AxisAcc]);
        cut(&m.d, p.dData[AxisDcc]);
        cut(&m.j, p.dData[AxisJerk]);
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
        const double R = data->Coords.Circle.radius;
        m.v = PM_Min3(PM_Sqrt(m.a * R), PM_Sqrt3(R * R * m.j), m.v);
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
