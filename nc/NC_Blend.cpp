/*
 * Works out the arc that rounds off a path corner, and how much each neighbouring segment loses to
 * it. For two lines the order is fixed: the normals and the planned radius first, then the centre
 * and tangent points built from them, then the circle initialised from those points. The
 * constructions involving arcs take the planned radius, binormal and convex flags as given and
 * look for a centre at the right distance from both segments. They write the centre and trims only
 * once a solution has passed the tolerance test, and leave the arc's end points untouched.
 */
#include "nc/NC_Blend.h"

#include <cmath>

#include "nc/NC_Matrix.h"

namespace {

PmCartesian Along(const PmCartesian &p, const PmCartesian &u, double k)
{
    PmCartesian step;
    PM_CartScalMult(&u, k, &step);
    PmCartesian out;
    PM_CartCartAdd(&p, &step, &out);
    return out;
}

double Dot(const PmCartesian &a, const PmCartesian &b)
{
    double d;
    PM_CartCartDot(&a, &b, &d);
    return d;
}

double Dist(const PmCartesian &a, const PmCartesian &b)
{
    double d;
    PM_CartCartDisp(&a, &b, &d);
    return d;
}

// Distance of the blend centre from an arc's centre: outside the arc, or inside it when the blend lies on
// its convex side.
double CentreDistance(const PmCartCircle *circle, double r_plan, int convex)
{
    // With radius 10 and r_plan 2 this gives 8 for a nonzero convex flag and 12 for zero.
    return convex != 0 ? circle->radius - r_plan : circle->radius + r_plan;
}

// Blend centre Q = P + u * dir * d_L + n * R_plan at distance d from the arc centre C, for the tangent
// direction u of the line and n = unit(binormal x u): d_L is the root of smaller magnitude of
// |Q - C| = d. -1 when there is none.
int CentreBesideLine(const PmCornerBlend *geom, const PmCartesian &u, double dir, const PmCartCircle *circle,
                     double d, PmCartesian *Q, double *d_L)
{
    PmCartesian n;
    PM_CartCartCross(&geom->binormal, &u, &n);
    if (PM_CartUnitEq(&n) != 0) {
        return -1;
    }
    PmCartesian r;
    PM_CartCartSub(&circle->center, &geom->P, &r);
    // Splits C - P into parts along u and n, which assumes C lies in the corner's plane, as any
    // part along the binormal is ignored. Example: u = (1,0,0), n = (0,1,0), dir = -1, C - P =
    // (-3,4,0), R = 1, d = 4 give x^2 - 6x + 2 = 0 with roots 0.354 and 5.646; 0.354 is taken, the
    // tangent point nearer the corner.
    const double c_u = -dir * Dot(r, u);
    const double c_n = Dot(r, n);
    const double R = geom->R_plan;
    double root0;
    double root1;
    if (quadraticFormula(1.0, 2.0 * c_u, c_u * c_u - d * d + (R - c_n) * (R - c_n), &root0, &root1) != 0) {
        return -1;
    }
    *d_L = std::fabs(root0) <= std::fabs(root1) ? root0 : root1;
    *Q = Along(Along(geom->P, u, dir * *d_L), n, R);
    return 0;
}

}  // namespace

int Blend_CalculateNormals3(PmCornerBlend *geom)
{
    int r = 0;
    PmCartesian binormal;
    if (PM_CartCartCross(&geom->u_tan1, &geom->u_tan2, &binormal) != 0 || PM_CartUnitEq(&binormal) != 0) {
        r = 1;
    } else {
        geom->binormal = binormal;
    }
    PmCartesian normal;
    // Runs even when the binormal failed, so a return of 1 can still come with a fresh normal.
    PM_CartCartSub(&geom->u_tan2, &geom->u_tan1, &normal);
    if (PM_CartUnitEq(&normal) != 0) {
        r = 1;
    } else {
        geom->normal = normal;
    }
    return r;
}

int Blend_CalParameters(PmCornerBlend *geom, double tolerance)
{
    const double t = geom->theta_tan;
    // The arc passes R / sin(t) - R from the corner; setting that equal to the tolerance gives
    // this distance. For a right-angle corner, t = pi/4, a tolerance of 0.1 gives d_tol = 0.241. t
    // must lie strictly between 0 and pi/2, or a divisor here or below reaches zero.
    const double d_tol = tolerance * std::cos(t) / (1.0 - std::sin(t));
    const double d_geom = PM_Min(PM_Min(geom->L1, geom->L2), d_tol);
    const double R_geom = d_geom * std::tan(t);
    const double an_R = geom->a_n_max * R_geom;
    const double v_normal = an_R > 0.0 ? std::sqrt(an_R) : 0.0;
    geom->v_plan = PM_Min(v_normal, geom->v_req);
    // With v_req not negative, v_plan^2 / a_n_max cannot exceed R_geom beyond rounding, so a
    // slower request lowers v_plan but does not shrink the arc.
    geom->R_plan = geom->a_n_max > 0.0 ? PM_Max(geom->v_plan * geom->v_plan / geom->a_n_max, R_geom) : R_geom;
    geom->d_plan = geom->R_plan / std::tan(t);
    geom->s_arc = geom->phi * geom->R_plan;
    return (geom->R_plan < 1e-12 || geom->s_arc < 1e-6) ? -1 : 0;
}

int Blend_FindPoints3(BlendPoints3 *points, const PmCornerBlend *geom)
{
    points->arc_center = Along(geom->P, geom->normal, geom->R_plan / std::sin(geom->theta_tan));
    points->arc_start = Along(geom->P, geom->u1, -geom->d_plan);
    points->arc_end = Along(geom->P, geom->u2, geom->d_plan);
    points->trim1 = geom->d_plan;
    points->trim2 = geom->d_plan;
    return 0;
}

int Arc_InitFromPoints(const BlendPoints3 *points, const PmCornerBlend *geom, PmCartCircle *arc)
{
    arc->start = points->arc_start;
    arc->end = points->arc_end;
    arc->center = points->arc_center;
    // The binormal must already be set by Blend_CalculateNormals3.
    arc->normal = geom->binormal;
    return PM_CircleInit(arc);
}

int Arc_CheckConvex(const PmCartesian *center, const PmCartesian *P, const PmCartesian *uVec, int reverse_dir)
{
    PmCartesian r;
    PM_CartCartSub(P, center, &r);
    // A dot product of exactly zero counts as not behind, so the result is then 1 only for a
    // reversed direction.
    const bool behind = Dot(r, *uVec) < 0.0;
    return behind != (reverse_dir != 0) ? 1 : 0;
}

double findTrimAngle(const PmCartesian *a, const PmCartesian *b, const PmCartesian *c)
{
    PmCartesian ua;
    PmCartesian ub;
    PM_CartCartSub(a, c, &ua);
    PM_CartCartSub(b, c, &ub);
    PM_CartUnitEq(&ua);
    PM_CartUnitEq(&ub);
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // NaN.
    return std::acos(PM_Limit(-1.0, Dot(ua, ub), 1.0));
}

int Blend_LineArcPostProcess(BlendPoints3 *points, const PmCornerBlend *geom, const PmCartCircle *circle,
                             double tolerance)
{
    PmCartesian Q;
    double d_L;
    // The direction -1 measures d_L back from the corner, so a positive value is the length cut
    // from the line's end.
    if (CentreBesideLine(geom, geom->u1, -1.0, circle, CentreDistance(circle, geom->R_plan, geom->convex2), &Q,
                         &d_L) != 0) {
        return -1;
    }
    // The blend circle comes within |Q - P| - R_plan of a corner outside it; that gap is what the
    // tolerance bounds.
    if (Dist(Q, geom->P) - geom->R_plan > tolerance) {
        return -1;
    }
    points->arc_center = Q;
    points->trim1 = d_L;
    points->trim2 = findTrimAngle(&geom->P, &Q, &circle->center);
    return 0;
}

int Blend_ArcLinePostProcess(BlendPoints3 *points, const PmCornerBlend *geom, const PmCartCircle *circle,
                             double tolerance)
{
    PmCartesian Q;
    double d_L;
    // The line comes second here, so d_L runs forward from the corner and the convex flag is the
    // first segment's.
    if (CentreBesideLine(geom, geom->u2, 1.0, circle, CentreDistance(circle, geom->R_plan, geom->convex1), &Q,
                         &d_L) != 0) {
        return -1;
    }
    if (Dist(Q, geom->P) - geom->R_plan > tolerance) {
        return -1;
    }
    points->arc_center = Q;
    points->trim1 = findTrimAngle(&geom->P, &Q, &circle->center);
    points->trim2 = d_L;
    return 0;
}

int Blend_ArcArcPostProcess(BlendPoints3 *points, const PmCornerBlend *geom, const PmCartCircle *circle1,
                            const PmCartCircle *circle2, double tolerance)
{
    const double d1 = CentreDistance(circle1, geom->R_plan, geom->convex1);
    const double d2 = CentreDistance(circle2, geom->R_plan, geom->convex2);
    PmCartesian uc;
    PM_CartCartSub(&circle2->center, &circle1->center, &uc);
    double c2x;
    // The length is taken before uc is normalised in place; concentric arcs leave no direction and
    // are refused before the division by c2x.
    PM_CartMag(&uc, &c2x);
    if (PM_CartUnitEq(&uc) != 0) {
        return -1;
    }
    // Intersects circles of radius d1 and d2 about the two arc centres, with Cx measured from the
    // first centre towards the second. For d1 = d2 = 5 and c2x = 6, Cx = 3 and Cy = 4.
    const double Cx = (d2 * d2 - d1 * d1 - c2x * c2x) / (-2.0 * c2x);
    const double rad = d1 * d1 - Cx * Cx;
    const double Cy = rad > 0.0 ? std::sqrt(rad) : 0.0;
    PmCartesian nc;
    PM_CartCartCross(&geom->binormal, &uc, &nc);
    if (PM_CartUnitEq(&nc) != 0) {
        return -1;
    }
    PmCartesian toP;
    PM_CartCartSub(&geom->P, &circle1->center, &toP);
    // Turns nc to the corner's side of the line of centres, which makes Qa the candidate nearer to
    // P; a tie also goes to Qa.
    if (Dot(toP, nc) < 0.0) {
        PM_CartNegEq(&nc);
    }
    const PmCartesian base = Along(circle1->center, uc, Cx);
    const PmCartesian Qa = Along(base, nc, Cy);
    const PmCartesian Qb = Along(base, nc, -Cy);
    const PmCartesian Q = Dist(Qa, geom->P) <= Dist(Qb, geom->P) ? Qa : Qb;
    if (Dist(Q, geom->P) - geom->R_plan > tolerance) {
        return -1;
    }
    points->arc_center = Q;
    points->trim1 = findTrimAngle(&geom->P, &Q, &circle1->center);
    points->trim2 = findTrimAngle(&geom->P, &Q, &circle2->center);
    return 0;
}
