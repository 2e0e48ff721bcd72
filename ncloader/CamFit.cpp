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

// Coefficients in powers of u = x - x0 (highest first) turned into powers of x.
void ExpandAround(int N, double x0, const double *cu, double *cx) {
  for (int i = 0; i <= N; ++i) {
    double sum = 0.0;
    for (int k = i; k <= N; ++k) sum += cu[N - k] * Binomial(k, i) * std::pow(-x0, k - i);
    cx[N - i] = sum;
  }
}

void Fail(CamSegmentFit *fit, const char *fmt, int value = 0) {
  std::snprintf(fit->failure, sizeof fit->failure, fmt, value);
}

// A polynomial law: solved in x; when that fails or misses an end, solved in u = x - x0 and
// expanded back.
bool FitPolynom(int law, const CamPointValues &a, const CamPointValues &b, CamSegmentFit *fit) {
  const int N = Degree(law);
  double c[CAM_COEF_NUM] = {};
  if (SolvePolynom(N, a.x, b.x, a, b, c) && CamSegmentMeetsEnds(law, c, a, b)) {
    std::copy(c, c + N + 1, fit->coef);
    return true;
  }
  double cu[CAM_COEF_NUM] = {};
  if (!SolvePolynom(N, 0.0, b.x - a.x, a, b, cu)) {
    Fail(fit, "the system of its polynomial cannot be solved");
    return false;
  }
  ExpandAround(N, a.x, cu, c);
  if (!CamSegmentMeetsEnds(law, c, a, b)) {
    Fail(fit, "its polynomial misses the end points");
    return false;
  }
  std::copy(c, c + N + 1, fit->coef);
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
  if (ok && !CamSegmentMeetsEnds(law, c, a, b)) {
    Fail(&fit, "its curve misses the end points");
    ok = false;
  }
  if (!ok) {
    const CamSegmentFit line = CamSegmentThroughEnds(a, b, fit.failure);
    return line;
  }
  return fit;
}
