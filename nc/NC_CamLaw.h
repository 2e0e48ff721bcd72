// The segment laws of a cam table, as closed forms of the table abscissa x on one segment from
// x0 to x1 with the segment's coefficients c (meaning by law). Pure functions: the kernel's cam
// evaluates the table with them every cycle, and the configuration loader checks its fits with
// the very same arithmetic.
#ifndef NC_NC_CAMLAW_H
#define NC_NC_CAMLAW_H

#include <cmath>

#include "nc/NC_Error.h"

namespace nc_cam {

constexpr double kPi = 3.14159265358979323846;

// y = sum of c[j] x^(N - j), highest power first, x the table abscissa itself.
inline double Polynom(int N, const double *c, double x) {
  double y = 0.0;
  for (int j = 0; j <= N; ++j) y = y * x + c[j];
  return y;
}

inline double Besthorn(const double *c, double x) { return c[0] * std::sin(c[1] * x + c[2]) + c[3] * x + c[4]; }

inline double Sinusline(const double *c, double x) { return c[0] * std::sin(c[1] * x + c[2]) + c[3]; }

// Modified sine: rate w = c[0], amplitude A = c[1], start value c[2], end value c[3].
inline double Modsin(const double *c, double x0, double x1, double x) {
  const double w = c[0], A = c[1];
  const double u = x - x0;
  const double L = x1 - x0;
  if (u < L / 8.0) return -A / (9.0 * w * w) * std::sin(3.0 * w * u) + A * u / (3.0 * w) + c[2];
  if (u < 7.0 * L / 8.0) {
    const double m = x - (x0 + x1) / 2.0;
    return A / (w * w) * std::sin(w * m) + A * m / (3.0 * w) + (c[2] + c[3]) / 2.0;
  }
  const double e = x - x1;
  return -A / (9.0 * w * w) * std::sin(3.0 * w * e) + A * e / (3.0 * w) + c[3];
}

// Modified sine with a constant-velocity part: amplitude A = c[0], rates c[1] and c[2], start
// value c[3], start slope c[5] (c[4], the end value, is not read).
inline double Modsin_V(const double *c, double x0, double x) {
  const double A = c[0], w1 = c[1], w2 = c[2], c3 = c[3], c5 = c[5];
  const double u = x - x0;
  const double b1 = (kPi / 6.0) / w1;
  const double b2 = (2.0 * kPi / 3.0) / w1;
  const double b3 = b2 + (kPi / 2.0) / w2;
  const double K = A / (9.0 * w1 * w1);
  const double G = kPi * c5 / (6.0 * w1);
  if (u < b1) return -K * std::sin(3.0 * w1 * u) + A * u / (3.0 * w1) + c5 * u + c3;
  const double E1 = -K + A * kPi / (18.0 * w1 * w1) + G + c3;
  if (u < b2) {
    const double q = u - b1;
    return A / (w1 * w1) - A / (w1 * w1) * std::cos(w1 * q) + c5 * q + A * q / (3.0 * w1) + E1;
  }
  const double D = E1 + A / (w1 * w1) + kPi * A / (6.0 * w1 * w1) + kPi * c5 / (2.0 * w1);
  if (u < b3) {
    const double q = u - b2;
    return A / (w2 * w2) * std::sin(w2 * q) - A * q / w2 + 4.0 * A * q / (3.0 * w1) + c5 * q + D;
  }
  const double r = u - b3;
  return A / (9.0 * w2 * w2) * std::cos(3.0 * w2 * r) - A / (9.0 * w2 * w2) + c5 * r + 4.0 * A * r / (3.0 * w1) -
         A * r / w2 + D + A / (w2 * w2) + (kPi / (2.0 * w2)) * (4.0 * A / (3.0 * w1) + c5 - A / w2);
}

// The value of a segment of law `law` over [x0, x1] at x within it; 0 for an unknown law.
inline double SegmentValue(int law, const double *c, double x0, double x1, double x) {
  switch (law) {
    case MC_CamLineType_Polynom1: return Polynom(1, c, x);
    case MC_CamLineType_Polynom3: return Polynom(3, c, x);
    case MC_CamLineType_Polynom5: return Polynom(5, c, x);
    case MC_CamLineType_Polynom7: return Polynom(7, c, x);
    case MC_CamLineType_Besthorn: return Besthorn(c, x);
    case MC_CamLineType_Sinusline: return Sinusline(c, x);
    case MC_CamLineType_Modsin: return Modsin(c, x0, x1, x);
    case MC_CamLineType_Modsin_V: return Modsin_V(c, x0, x);
    default: return 0.0;
  }
}

}  // namespace nc_cam

#endif  // NC_NC_CAMLAW_H
