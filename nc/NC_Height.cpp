// Capacitance-to-height conversion and the height warning.
#include "nc/NC_Height.h"

#include <cmath>

#include "nc/NC_Kernel.h"
#include "nc/NC_Ring.h"

double knot_C2H[NC_C2H_KNOTS];
double ctrl_C2H[NC_C2H_CTRLS];

namespace {

constexpr int kDegree = 5;
// Scale of the body-capacitance compensation: readings are turned into reciprocals K / c.
constexpr double kBodyScale = 800000000000.0;

constexpr double kKnots[NC_C2H_KNOTS] = {
    2153794.0,          2153794.0,          2153794.0,         2153794.0,         2153794.0,
    2153794.0,          2174803.1535370126, 2188512.6022285162, 2198936.333644859, 2207444.887801385,
    2214684.354804706,  2221014.591653009,  2226658.0779355895, 2231762.6392047834, 2236431.8400985943,
    2240741.2471615206, 2244747.8039363637, 2248495.5594800035, 2252019.336590751, 2255347.1731005427,
    2258502.0,          2258502.0,          2258502.0,         2258502.0,         2258502.0,
    2258502.0,
};

constexpr double kCtrls[NC_C2H_CTRLS] = {
    0.051304687499993,  0.0568312904261098, 0.0737706285549817, 0.0846799100196058, 0.1273152884759448,
    0.2352158146892512, 0.4091302417412274, 0.6799282597304689, 1.0535455776348774, 1.5689576996684012,
    2.2117808707498074, 3.0842421537179696, 4.145252429792664,  5.70313126167161,   7.712156551918703,
    10.907871113627797, 15.138241336569218, 21.48532676339596,  30.29313232870809,  39.99122265625,
};

// Per span k (5 .. 19) of the reference curve, the reciprocals of the knot distances its
// basis recurrence divides by, in the order getH uses them: for j = 1 .. 5, r = 0 .. j-1,
// 1 / (U[k+r+1] - U[k+1-j+r]). Every one of them is positive: U[k] < U[k+1] on these spans.
constexpr int kSpans = NC_C2H_CTRLS - kDegree;
double g_inv_span[kSpans][kDegree * (kDegree + 1) / 2];

}  // namespace

void NC_CaliInit() {
  for (int i = 0; i < NC_C2H_KNOTS; ++i) knot_C2H[i] = kKnots[i];
  for (int i = 0; i < NC_C2H_CTRLS; ++i) ctrl_C2H[i] = kCtrls[i];
  for (int k = kDegree; k < NC_C2H_CTRLS; ++k) {
    double *inv = g_inv_span[k - kDegree];
    for (int j = 1; j <= kDegree; ++j)
      for (int r = 0; r < j; ++r) *inv++ = 1.0 / (knot_C2H[k + r + 1] - knot_C2H[k + 1 - j + r]);
  }
}

void find_(const double *arr, int n, double a, int type, int *idx, int *num) {
  int k = 0;
  for (int i = 0; i < n; ++i) {
    const bool hit = type == 0 ? arr[i] <= a : type == 1 ? arr[i] == a : arr[i] >= a;
    if (hit) idx[k++] = i;
  }
  *num = k;
}

double GetNip(const double *U, int n, int i, double u) {
  if (i == 0 && u == U[0]) return 1.0;
  if (i == n - kDegree - 2 && u == U[n - 1]) return 1.0;
  if (u < U[i] || u >= U[i + kDegree + 1]) return 0.0;
  double N[kDegree + 1] = {};
  for (int j = 0; j <= kDegree; ++j) N[j] = (U[i + j] <= u && u < U[i + j + 1]) ? 1.0 : 0.0;
  for (int k = 1; k <= kDegree; ++k) {
    double saved = N[0] == 0.0 ? 0.0 : (u - U[i]) * N[0] / (U[i + k] - U[i]);
    for (int j = 0; j <= kDegree - k; ++j) {
      const double Uleft = U[i + j + 1];
      const double Uright = U[i + j + k + 1];
      if (N[j + 1] == 0.0) {
        N[j] = saved;
        saved = 0.0;
      } else {
        const double temp = N[j + 1] / (Uright - Uleft);
        N[j] = saved + (Uright - u) * temp;
        saved = (u - Uleft) * temp;
      }
    }
  }
  return N[0];
}

double getH(int c) {
  const double x = static_cast<double>(c);
  if (x < knot_C2H[0] + 10.0) return 0.0;
  if (x > knot_C2H[NC_C2H_KNOTS - 1] - 10.0) return ctrl_C2H[NC_C2H_CTRLS - 1];
  // k: the last knot at or below x (what find_ with type 0 gives last), 5 .. 19 within the
  // range left above.
  int k = kDegree;
  while (k < NC_C2H_CTRLS - 1 && knot_C2H[k + 1] <= x) ++k;
  // The sum of GetNip(knot_C2H, 26, i, x) x ctrl_C2H[i] over i = k-5 .. k, with the six basis
  // functions of the span built together in one pass of the same recurrence and its knot
  // spans' reciprocals taken from the table (a tenth of the work of six separate ones; the
  // two agree to within 1e-13).
  const double *U = knot_C2H;
  const double *inv = g_inv_span[k - kDegree];
  double N[kDegree + 1], left[kDegree + 1], right[kDegree + 1];
  N[0] = 1.0;
  for (int j = 1; j <= kDegree; ++j) {
    left[j] = x - U[k + 1 - j];
    right[j] = U[k + j] - x;
    double saved = 0.0;
    for (int r = 0; r < j; ++r) {
      const double temp = N[r] * *inv++;
      N[r] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    N[j] = saved;
  }
  double h = 0.0;
  for (int r = 0; r <= kDegree; ++r) h += N[r] * ctrl_C2H[k - kDegree + r];
  return h;
}

double Cal_GetH(const AuxCalibration_t *cali, int c) {
  int F = nc_ring::read_once(cali->Fit_Num);
  if (F < 2) return 0.0;  // no mapping (a fresh segment has none)
  if (F > AUX_FIT_NUM) F = AUX_FIT_NUM;
  int s = -1;
  if (c <= nc_ring::read_once(cali->Fit_Cap[0])) {
    s = 0;
  } else if (c >= nc_ring::read_once(cali->Fit_Cap[F - 1])) {
    s = F - 2;
  } else {
    // Every matching span counts: with a table out of order the last match decides.
    for (int j = 1; j < F; ++j)
      if (nc_ring::read_once(cali->Fit_Cap[j - 1]) <= c && c < nc_ring::read_once(cali->Fit_Cap[j])) s = j - 1;
  }
  double offset = 0.0, gain = 0.0;
  if (s >= 0) {
    offset = nc_ring::read_once(cali->Fit_Factor[s][0]);
    gain = nc_ring::read_once(cali->Fit_Factor[s][1]);
  }
  return getH(NC_TruncI32(offset + gain * static_cast<double>(c)));
}

double NC_GetH(int a) {
  int c = Pin_GetHeightCap(a);
  const AuxCalibration_t &cali = g_NC.aux->Axis[a].stCali;
  if (NC_Axis(a).Special[SpecialCmd_RTCali].RTCali) {
    const int32_t c1 = nc_ring::read_once(cali.C_1);
    const int32_t cb = nc_ring::read_once(cali.C_body);
    if (c1 != 0 && cb != 0 && c != 0) {
      // Shifts the reciprocal reading by the change of the body's own reciprocal reading since
      // the calibration. A shift that leaves no positive reciprocal, or a result beyond 32 bits,
      // is not applied in this cycle.
      const double den = kBodyScale / c + (kBodyScale / c1 - kBodyScale / cb);
      const double r = den > 0.0 ? kBodyScale / den : NAN;
      if (std::isfinite(r) && r > -2147483649.0 && r < 2147483648.0) c = NC_TruncI32(r);
    }
  }
  return Cal_GetH(&cali, c);
}

bool NC_GetH_Warn(int a) {
  if (!nc_ring::load_flag(g_NC.aux->AppLoad)) return false;
  NC_private_axis_t &p = NC_Priv(a);
  const MC_Axis_para &para = NC_Para(a);
  double &timer = p.stCalibration.h_filter;
  if (p.fCurActH - para.dData[HWarnHeight] >= 0.001 &&
      Pin_GetHeightCap(a) > nc_ring::read_once(g_NC.aux->Axis[a].stCali.C_0)) {
    timer = 0.0;
    return false;
  }
  timer += g_NC.ServoPeriod;
  // A filter time that is no number mutes no warning.
  return !(timer <= para.dData[HWarnFilterTime]);
}
