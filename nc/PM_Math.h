// Motion math library of the NC kernel: scalar limits and rounding, Cartesian vectors, straight lines,
// circular arcs with their bounding box, and the SCARA angle helpers.
//
// Every operation is a pure function: inputs by value or by pointer, results through pointers, no state,
// no allocation. Operations that can fail return an int, 0 for success. Angles are in radians.
#pragma once

#include <cstdint>

struct PmCartesian {
    double x;
    double y;
    double z;
};

// A straight segment; PM_CartLineInit fills uVec, tmag and tmag_zero from start and end.
struct PmCartLine {
    PmCartesian start;
    PmCartesian end;
    PmCartesian uVec;   // unit direction from start to end
    double tmag;        // length
    int tmag_zero;      // 1 when tmag <= 0.0001
};

// An arc about the axis `normal`, turning counter-clockwise seen from the tip of `normal`.
// PM_CircleInit fills rTan, rPerp, radius, angle and arc_length from start, end, center and normal.
struct PmCartCircle {
    PmCartesian start;
    PmCartesian end;
    PmCartesian center;
    PmCartesian normal;
    PmCartesian rTan;   // start - center
    PmCartesian rPerp;  // normal x rTan
    int turn;           // -1 for an arc travelled clockwise in the XY plane, 0 otherwise
    double radius;
    double angle;       // sweep, 0 < angle <= 2*pi
    double arc_length;
};

// Axis-aligned bounding box of an arc in the XY plane.
struct PmCircleRange {
    double xMax;
    double xMin;
    double yMax;
    double yMin;
};

// A point of a two-arm SCARA channel: arm configuration, joint angles and Cartesian point.
struct PmCartScara {
    int hand;
    double Inner;
    double Outer;
    PmCartesian xyz;
};

// ---- scalar helpers ----
int PM_Sign(double value);
double PM_Max(double value1, double value2);
double PM_Min(double value1, double value2);
double PM_Min3(double a, double b, double c);
double PM_Maxs(const double value[], int num);
double PM_Mins(const double value[], int num);
double PM_Sum(const double arry[], int num);
// The smaller of two limits where 0 stands for "no limit"; a negative value still wins.
double PM_Min_Nonzero(double a, double b);
double PM_Min3_Nonzero(double a, double b, double c);
double NC_ThreeMin(double a, double b, double c);
double PM_Min4_Nonzero(double a, double b, double c, double e);
// y clamped to [x, z].
double PM_Limit(double x, double y, double z);
double saturate(double x, double max);
double negate(double f, int neg);
double PM_Sqrt(double x);
double PM_Sqrt3(double x);
// trunc(x), one less when the sign bit of x is set (also for negative whole numbers and -0.0).
double PM_floor(double x);
// Remainder with the sign of x and magnitude below |y|; 0 when y is 0.
double PM_fmod(double x, double y);
// Nearest integer, halves rounded towards +infinity.
int PM_RoundOffByForce(double data);
// The low 32 bits of a read as a signed 32-bit number: the wrap of a 32-bit drive counter.
long long PM_OverFlow(long long a);
char *PM_Strcpy(char *dst, const char *src);

// ---- vectors ----
int PM_CartScalMultEq(PmCartesian *v, double d);
int PM_CartScalMult(const PmCartesian *a, double d, PmCartesian *out);
int PM_CartN(const PmCartesian *a, double N, PmCartesian *out);
int PM_CartCartAddEq(PmCartesian *a, const PmCartesian *b);
int PM_CartCartSubEq(PmCartesian *a, const PmCartesian *b);
int PM_CartCartAdd(const PmCartesian *a, const PmCartesian *b, PmCartesian *out);
int PM_CartCartSub(const PmCartesian *a, const PmCartesian *b, PmCartesian *out);
int PM_CartCoordAdd(const PmCartesian *v, double x, double y, double z, PmCartesian *out);
int PM_CartNegEq(PmCartesian *v);
int PM_CartCartDot(const PmCartesian *a, const PmCartesian *b, double *d);
// -1 and nothing written when out is a or b.
int PM_CartCartCross(const PmCartesian *a, const PmCartesian *b, PmCartesian *out);
int PM_CartMag(const PmCartesian *v, double *d);
int PM_CartCartDisp(const PmCartesian *a, const PmCartesian *b, double *d);
// -1 and v unchanged for a zero vector.
int PM_CartUnitEq(PmCartesian *v);
int PM_CartUnit(const PmCartesian *v, PmCartesian *out);
// Projection of a onto b (b must not be zero).
int PM_CartCartProj(const PmCartesian *a, const PmCartesian *b, PmCartesian *out);
// -1 and angle 0 when either vector is zero.
int PM_CartCartAngle(const PmCartesian *a, const PmCartesian *b, double *angle);

// ---- lines and circles ----
int PM_CartLineInit(PmCartLine *line);
int PM_CartLinePoint(const PmCartLine *line, double len, PmCartesian *point);
int PM_CartLineStretch(PmCartLine *line, double new_len, int from_end);
int PM_CircleInit(PmCartCircle *circle);
int PM_CirclePoint(const PmCartCircle *circle, double angle, PmCartesian *point);
int PM_CircleStretch(PmCartCircle *circ, double new_angle, int from_end);
// -1 when start and end lie at radii differing by more than 1e-6, 1 when both radii are below 1e-6, else 0.
int PM_CircleCheck(const PmCartesian *start, const PmCartesian *end, const PmCartesian *centre);
// Bounding box of the arc from start to end in its direction of travel (XY plane).
PmCircleRange PM_GetCircleRange(const PmCartCircle *circle);
// Box relative to the centre of an arc whose start and end lie in opposite quadrants or half a turn apart;
// turn -1 is clockwise, anything else counter-clockwise.
PmCircleRange NC_GetOpposite(double xs, double xe, double ys, double ye, double radius, int turn);
// Box relative to the centre of an arc of sweep angle whose start and end lie on the same side of the
// x axis (ys * ye >= 0).
PmCircleRange NC_GetAdjacent(double xs, double xe, double ys, double ye, double radius, double angle);

// ---- SCARA ----
int PM_ScaraHandCoord(double outer);
bool PM_CheckHandChange(double outer, double last1outer);
double PM_SubPiBoundary(double value1, double value2);
