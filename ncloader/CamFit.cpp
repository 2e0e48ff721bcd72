#include "ncloader/CamFit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "nc/NC_CamLaw.h"
#include "ncloader/Matrix.h"

using VorbixMatrixH::Matrix;

namespace {

constexpr double kPi = nc_cam::kPi;

// Degree of a polynomial law, 0 for the other laws.
int Degree(int law) {
  switch (law) {
    case MC_CamLineType_Polynom1: return 1;
    case MC_CamLineType_Polynom3: return 3;
    case MC_CamLineType_Polynom5: return 5;
    case MC_CamLineType_Polynom7: return 7;
    default: return 0;
  }
}

// n! / (n - d)!: the factor of x^(n - d) in the d-th derivative of x^n.
double Falling(int n, int d) {
  double f = 1.0;
  for (int i = 0; i < d; ++i) f *= n - i;
  return f;
}

double Binomial(int n, int k) {
  double b = 1.0;
  for (int i = 1; i <= k; ++i) b = b * (n - k + i) / i;
  return b;
}

double Derivative(const CamPointValues &p, int d) {
  switch (d) {
    case 0: return p.y;
    case 1: return p.y1;
    case 2: return p.y2;
    default: return p.y3;
  }
}

// The polynomial of degree N (N + 1 coefficients, highest power first) whose value and first
// (N - 1) / 2 derivatives at x0 and x1 are those of a and b: rows of the values at x0 and x1,
// then of the first derivatives at x0 and x1, and so on. False when the system cannot be solved.
bool SolvePolynom(int N, double x0, double x1, const CamPointValues &a, const CamPointValues &b, double *c) {
  const int n = N + 1;
  Matrix<double> A(n, n), rhs(n, 1);
  for (int d = 0; 2 * d < n; ++d) {
    for (int end = 0; end < 2; ++end) {
      const int r = 2 * d + end;
      const double x = end == 0 ? x0 : x1;
      for (int j = 0; j < n; ++j) {
        const int power = N - j;
        A[r][j] = power >= d ? Falling(power, d) * std::pow(x, power - d) : 0.0;
      }
      rhs[r][0] = Derivative(end == 0 ? a : b, d);
    }
  }
  const Matrix<double> sol = A % rhs;
  if (sol.row() != static_cast<VorbixMatrixH::vecSizeT>(n)) return false;
  for (int j = 0; j < n; ++j) c[j] = sol[j][0];
  return true;
}

// The same law on the unit interval, t = (x - x0) / dx (derivative d scaled by dx^d), which is
// always well conditioned: the conditions at t = 0 give the m = (N + 1) / 2 lowest coefficients
// directly (c_k = y^(k) dx^k / k!), those at t = 1 the m highest through a small fixed system,
// solved by elimination with partial pivoting. Coefficients highest power first.
bool SolveUnitPolynom(int N, double dx, const CamPointValues &a, const CamPointValues &b, double *ct) {
  const int m = (N + 1) / 2;
  double low[4] = {};  // c_0 .. c_(m-1), by power
  double f = 1.0, fact = 1.0;
  for (int k = 0; k < m; ++k) {
    if (k > 0) fact *= k;
    low[k] = Derivative(a, k) * f / fact;
    f *= dx;
  }
  // Row d: sum over k >= m of Falling(k, d) c_k = y_b^(d) dx^d - sum over k < m of Falling(k, d) c_k.
  double M[4][5] = {};
  f = 1.0;
  for (int d = 0; d < m; ++d) {
    double rhs = Derivative(b, d) * f;
    for (int k = d; k < m; ++k) rhs -= Falling(k, d) * low[k];
    for (int j = 0; j < m; ++j) M[d][j] = Falling(m + j, d);
    M[d][m] = rhs;
    f *= dx;
  }
  for (int col = 0; col < m; ++col) {
    int pivot = col;
    for (int r = col + 1; r < m; ++r)
      if (std::fabs(M[r][col]) > std::fabs(M[pivot][col])) pivot = r;
    if (M[pivot][col] == 0.0) return false;
    for (int j = 0; j <= m; ++j) std::swap(M[col][j], M[pivot][j]);
    for (int r = col + 1; r < m; ++r) {
      const double q = M[r][col] / M[col][col];
      for (int j = col; j <= m; ++j) M[r][j] -= q * M[col][j];
    }
  }
  double high[4] = {};
  for (int r = m - 1; r >= 0; --r) {
    double v = M[r][m];
    for (int j = r + 1; j < m; ++j) v -= M[r][j] * high[j];
    high[r] = v / M[r][r];
  }
  for (int k = 0; k < m; ++k) {
    ct[N - k] = low[k];
    ct[N - (m + k)] = high[k];
  }
  for (int k = 0; k <= N; ++k)
    if (!std::isfinite(ct[k])) return false;
  return true;
}

// Coefficients in powers of t = (x - x0) / dx (highest first) turned into powers of x, summed in
// extended precision so that only the final rounding remains.
void ExpandFromUnit(int N, double x0, double dx, const double *ct, double *cx) {
  long double cu[CAM_COEF_NUM] = {};  // powers of u = x - x0, highest first
  long double f = 1.0L;
  for (int k = 0; k <= N; ++k) {
    cu[N - k] = static_cast<long double>(ct[N - k]) / f;
    f *= dx;
  }
  for (int i = 0; i <= N; ++i) {
    long double sum = 0.0L;
    for (int k = i; k <= N; ++k) sum += cu[N - k] * Binomial(k, i) * std::pow(-static_cast<long double>(x0), k - i);
    cx[N - i] = static_cast<double>(sum);
  }
}

// Slope over x of a polynomial with coefficients in powers of x, highest first.
double PolySlope(int N, const double *c, double x) {
  double y = 0.0;
  for (int j = 0; j < N; ++j) y = y * x + c[j] * (N - j);
  return y;
}

// The motion law a polynomial segment is asked to follow: the polynomial in t = (x - x0) / dx,
// where it is well conditioned, evaluated there.
struct UnitPolynom {
  int N = 0;
  double x0 = 0.0, dx = 1.0;
  double c[CAM_COEF_NUM] = {};  // powers of t, highest first
  double Value(double x) const { return nc_cam::Polynom(N, c, (x - x0) / dx); }
  double Slope(double x) const { return PolySlope(N, c, (x - x0) / dx) / dx; }
};

// How far the kernel's segment (law, coefficients in powers of x) strays from the law: the largest
// position error at 65 points spread over the segment (ends included) relative to the segment's
// rise, and the slope error at both ends relative to its mean slope. The rise is at least the
// extent the law's own derivatives give the segment, so a dwell is judged against its length.
CamFitError MeasureFit(int N, const double *coef, const UnitPolynom &ideal, const CamPointValues &a,
                       const CamPointValues &b) {
  CamFitError e;
  for (int j = 0; j <= N; ++j)
    if (!std::isfinite(coef[j])) return e;
  const double dx = b.x - a.x;
  double rise = std::fabs(b.y - a.y);
  double f = dx;
  for (int d = 1; d <= 3; ++d, f *= dx)
    rise = std::max({rise, std::fabs(Derivative(a, d)) * f, std::fabs(Derivative(b, d)) * f});
  rise = std::max(rise, 1e-12 * std::max({1.0, std::fabs(a.y), std::fabs(b.y)}));
  constexpr int kSamples = 64;
  double pos = 0.0;
  for (int i = 0; i <= kSamples; ++i) {
    const double x = i == kSamples ? b.x : a.x + dx * i / kSamples;
    pos = std::max(pos, std::fabs(nc_cam::Polynom(N, coef, x) - ideal.Value(x)));
  }
  const double slope = std::max(std::fabs(PolySlope(N, coef, a.x) - ideal.Slope(a.x)),
                                std::fabs(PolySlope(N, coef, b.x) - ideal.Slope(b.x)));
  e.position = pos / rise;
  e.slope = slope / (rise / dx);
  if (!std::isfinite(e.position) || !std::isfinite(e.slope)) e = CamFitError{};
  return e;
}

void Fail(CamSegmentFit *fit, const char *fmt, int value = 0) {
  std::snprintf(fit->failure, sizeof fit->failure, fmt, value);
}

// A polynomial law. The law itself is solved in t = (x - x0) / dx; the stored form is in powers of
// x, which far from the origin the kernel can evaluate only to a few digits. Of the two stored
// forms (the law expanded from t, and the system solved in x directly) the one that follows the
// law more closely is kept, unless even that one strays further than the straight line through
// the end points.
bool FitPolynom(int law, const CamPointValues &a, const CamPointValues &b, CamSegmentFit *fit) {
  const int N = Degree(law);
  const double dx = b.x - a.x;
  UnitPolynom ideal;
  ideal.N = N;
  ideal.x0 = a.x;
  ideal.dx = dx;
  if (!(std::isfinite(dx) && dx > 0.0) || !SolveUnitPolynom(N, dx, a, b, ideal.c)) {
    Fail(fit, "the system of its polynomial cannot be solved");
    return false;
  }
  double expanded[CAM_COEF_NUM] = {};
  ExpandFromUnit(N, a.x, dx, ideal.c, expanded);
  const CamFitError from_unit = MeasureFit(N, expanded, ideal, a, b);
  // The system in x itself is tried only when the expanded law strays beyond the tolerance.
  double direct[CAM_COEF_NUM] = {};
  CamFitError in_x;
  if (from_unit.Worst() > kCamFitTolerance && SolvePolynom(N, a.x, b.x, a, b, direct))
    in_x = MeasureFit(N, direct, ideal, a, b);
  const bool take_direct = in_x.Worst() < from_unit.Worst();
  const double *best = take_direct ? direct : expanded;
  const CamFitError err = take_direct ? in_x : from_unit;

  if (err.Worst() > kCamFitTolerance) {
    const CamSegmentFit line = CamSegmentThroughEnds(a, b, "");
    const CamFitError line_err = MeasureFit(1, line.coef, ideal, a, b);
    if (!(err.Worst() <= line_err.Worst())) {
      std::snprintf(fit->failure, sizeof fit->failure,
                    "its polynomial strays %.2g of its rise from the law, the line %.2g", err.Worst(),
                    line_err.Worst());
      fit->error = line_err;
      return false;
    }
  }
  std::copy(best, best + N + 1, fit->coef);
  fit->error = err;
  return true;
}

bool FitModsinV(const CamPointValues &p0, const CamPointValues &p1, CamSegmentFit *fit) {
  const double dx = p1.x - p0.x;
  const double T = (dx * 3.0 / 2.0) / kPi;
  const double a = (p1.y1 - p0.y1) * 3.0 / 4.0;
  const double A2 = T * T * (4.0 / 9.0) + T * dx / 6.0;
  const double B = p0.y1 * dx + a * dx / 6.0 + T * (kPi / 3.0) * a - (p1.y - p0.y);
  const double Q = a * a * (4.0 / 9.0) - a * a * kPi / 3.0;
  const double disc = B * B - 4.0 * A2 * Q;
  if (!(disc >= 0.0)) {
    Fail(fit, "Modsin_V has no real root");
    return false;
  }
  // Of the two roots the first serves rises; a fall (or a rise against the slopes) takes the
  // other one, where the first leaves the curve short of its end.
  const double roots[] = {(std::sqrt(disc) - B) / 2.0 / A2, (-std::sqrt(disc) - B) / 2.0 / A2};
  for (double r : roots) {
    double *c = fit->coef;
    c[0] = r;
    if (a == 0.0) {
      c[1] = c[2] = 2.0 / T;
    } else {
      c[1] = 2.0 / (a / r + T);
      c[2] = 2.0 / (T - a / r);
    }
    c[3] = p0.y;
    c[4] = p1.y;
    c[5] = p0.y1;
    if (CamSegmentMeetsEnds(MC_CamLineType_Modsin_V, c, p0, p1)) break;
  }
  return true;
}

}  // namespace

int CamLawCoefficients(int law) {
  static const int kCount[] = {2, 4, 6, 8, 5, 4, 4, 6};
  return law >= 0 && law <= MC_CamLineType_Modsin_V ? kCount[law] : 0;
}

const char *CamLawLabel(int law) {
  static const char *const kLabel[] = {"Polynom1:", "Polynom3:", "Polynom5:", "Polynom7:",
                                       "Besthorn:", "Sinusline:", "Modsin:",  "Modsin_V:"};
  return law >= 0 && law <= MC_CamLineType_Modsin_V ? kLabel[law] : nullptr;
}

const char *CamLawName(int law) {
  static const char *const kName[] = {"Polynom1", "Polynom3", "Polynom5", "Polynom7",
                                      "Besthorn", "Sinusline", "Modsin",  "Modsin_V"};
  return law >= 0 && law <= MC_CamLineType_Modsin_V ? kName[law] : nullptr;
}

bool CamSegmentMeetsEnds(int law, const double *coef, const CamPointValues &a, const CamPointValues &b) {
  for (int j = 0; j < CAM_COEF_NUM; ++j)
    if (!std::isfinite(coef[j])) return false;
  const double tol = 1e-6 * std::max({1.0, std::fabs(a.y), std::fabs(b.y)});
  const double y0 = nc_cam::SegmentValue(law, coef, a.x, b.x, a.x);
  const double y1 = nc_cam::SegmentValue(law, coef, a.x, b.x, b.x);
  return std::fabs(y0 - a.y) <= tol && std::fabs(y1 - b.y) <= tol;
}

CamSegmentFit CamSegmentThroughEnds(const CamPointValues &a, const CamPointValues &b, const char *why) {
  CamSegmentFit fit;
  fit.law = MC_CamLineType_Polynom1;
  fit.count = CamLawCoefficients(fit.law);
  fit.coef[0] = (b.y - a.y) / (b.x - a.x);
  fit.coef[1] = a.y - fit.coef[0] * a.x;
  std::snprintf(fit.failure, sizeof fit.failure, "%s", why);
  return fit;
}

CamSegmentFit FitCamSegment(int law, const CamPointValues &a, const CamPointValues &b) {
  CamSegmentFit fit;
  fit.law = law;
  fit.count = CamLawCoefficients(law);
  const double x0 = a.x, dx = b.x - a.x;
  double *c = fit.coef;
  bool ok = true;
  switch (law) {
    case MC_CamLineType_Polynom1:
    case MC_CamLineType_Polynom3:
    case MC_CamLineType_Polynom5:
    case MC_CamLineType_Polynom7:
      ok = FitPolynom(law, a, b, &fit);
      break;
    case MC_CamLineType_Besthorn: {
      const double W = kPi / (dx * 0.5);
      const double A = ((b.y - a.y) * 0.5 * W) / (dx * 0.5);
      c[0] = -A / (W * W);
      c[1] = W;
      c[2] = -W * x0;
      c[3] = A / W;
      c[4] = -(A / W) * x0 + a.y;
      break;
    }
    case MC_CamLineType_Sinusline: {
      const double W = (kPi / (dx * 0.5)) / 2.0;
      c[0] = (b.y - a.y) * 0.5;
      c[1] = W;
      c[2] = -x0 * W - kPi / 2.0;
      c[3] = (a.y + b.y) * 0.5;
      break;
    }
    case MC_CamLineType_Modsin: {
      const double W = (2.0 * kPi / (dx * 0.5)) / 3.0;
      const double h = (b.y - a.y) * 0.5;
      c[0] = W;
      c[1] = h / ((8.0 / 9.0) / (W * W) + (dx * 0.5) / (3.0 * W));
      c[2] = a.y;
      c[3] = b.y;
      break;
    }
    case MC_CamLineType_Modsin_V:
      ok = FitModsinV(a, b, &fit);
      break;
    default: {
      char why[64];
      std::snprintf(why, sizeof why, "law %d is not a cam law (0 to 7)", law);
      return CamSegmentThroughEnds(a, b, why);
    }
  }
  // A polynomial was judged over its whole segment above; the closed forms by their end points.
  if (ok && Degree(law) == 0 && !CamSegmentMeetsEnds(law, c, a, b)) {
    Fail(&fit, "its curve misses the end points");
    ok = false;
  }
  if (!ok) {
    CamSegmentFit line = CamSegmentThroughEnds(a, b, fit.failure);
    line.error = fit.error;
    return line;
  }
  return fit;
}
