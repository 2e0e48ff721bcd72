/* The sheet under the height sensor without its HAL glue: the sensor reading for a gap between head
 * and sheet, on the reading scale of the NC kernel's reference curve (a fit of offset 0 and gain 1
 * takes it as it stands), and the reading the sensor gives for a head's position. The HAL component
 * sheetsim runs it on its pins; the in-process machine of testing/machine runs it on plain memory. */
#ifndef SIM_MODULE_SHEET_CORE_H
#define SIM_MODULE_SHEET_CORE_H

#define SHEET_DEGREE 5
#define SHEET_KNOTS 26
#define SHEET_CTRLS 20
#define SHEET_READING_LOW 2153804  /* first reading the curve evaluates */
#define SHEET_READING_HIGH 2258492 /* last reading the curve evaluates */
#define SHEET_BODY_SCALE 800000000000.0 /* K of the reciprocal reading K / c */

/* The reference curve from reading to height: a clamped quintic B-spline. */
static const double sheet_knot[SHEET_KNOTS] = {
    2153794.0,          2153794.0,          2153794.0,          2153794.0,         2153794.0,
    2153794.0,          2174803.1535370126, 2188512.6022285162, 2198936.333644859, 2207444.887801385,
    2214684.354804706,  2221014.591653009,  2226658.0779355895, 2231762.6392047834, 2236431.8400985943,
    2240741.2471615206, 2244747.8039363637, 2248495.5594800035, 2252019.336590751, 2255347.1731005427,
    2258502.0,          2258502.0,          2258502.0,          2258502.0,         2258502.0,
    2258502.0,
};

static const double sheet_ctrl[SHEET_CTRLS] = {
    0.051304687499993,  0.0568312904261098, 0.0737706285549817, 0.0846799100196058, 0.1273152884759448,
    0.2352158146892512, 0.4091302417412274, 0.6799282597304689, 1.0535455776348774, 1.5689576996684012,
    2.2117808707498074, 3.0842421537179696, 4.145252429792664,  5.70313126167161,   7.712156551918703,
    10.907871113627797, 15.138241336569218, 21.48532676339596,  30.29313232870809,  39.99122265625,
};

/* Height of the curve at reading c, for SHEET_READING_LOW <= c <= SHEET_READING_HIGH. */
static inline double sheet_curve(int c) {
  const double x = (double)c;
  double n[SHEET_DEGREE + 1], left[SHEET_DEGREE + 1], right[SHEET_DEGREE + 1], h = 0.0;
  int k = SHEET_DEGREE;
  while (k < SHEET_CTRLS - 1 && sheet_knot[k + 1] <= x) ++k;
  n[0] = 1.0;
  for (int j = 1; j <= SHEET_DEGREE; ++j) {
    double saved = 0.0;
    left[j] = x - sheet_knot[k + 1 - j];
    right[j] = sheet_knot[k + j] - x;
    for (int r = 0; r < j; ++r) {
      const double t = n[r] / (right[r + 1] + left[j - r]);
      n[r] = saved + right[r + 1] * t;
      saved = left[j - r] * t;
    }
    n[j] = saved;
  }
  for (int r = 0; r <= SHEET_DEGREE; ++r) h += n[r] * sheet_ctrl[k - SHEET_DEGREE + r];
  return h;
}

/* The smallest reading at which the curve reaches height h (it rises over its whole range). */
static inline int sheet_reading_for(double h) {
  int lo = SHEET_READING_LOW, hi = SHEET_READING_HIGH;
  if (!(h > 0.0)) return (int)sheet_knot[0];
  if (h > sheet_curve(SHEET_READING_HIGH)) return (int)sheet_knot[SHEET_KNOTS - 1];
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (sheet_curve(mid) < h)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

/* The reading for a head `gap` above the sheet (0 or less: on or in it) with the touch drop, the
 * body drift and the offset of sheetsim's pins, within 0 .. 2^32 - 1. */
static inline unsigned sheet_reading(double gap, unsigned touch_drop, double body_drift, int cap_offset) {
  double c = (double)sheet_reading_for(gap);
  if (gap <= 0.0) c -= (double)touch_drop;
  if (body_drift != 0.0 && c > 0.0) {
    const double den = SHEET_BODY_SCALE / c + body_drift;
    c = den > 0.0 ? SHEET_BODY_SCALE / den : 0.0;
  }
  if (!(c < 4294967295.0)) c = 4294967295.0;
  long long r = (long long)c + cap_offset;
  if (r < 0) r = 0;
  if (r > 0xFFFFFFFFLL) r = 0xFFFFFFFFLL;
  return (unsigned)r;
}

#endif
