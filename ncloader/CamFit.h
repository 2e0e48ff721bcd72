// Fitting of cam segments: from the slave values of two neighbouring table points (position and
// its first three derivatives over the master position) to the law number and coefficients the
// kernel's cam evaluates. Polynomials come from a linear system solved with the loader's matrix
// library; the sine laws from closed forms. Every fit is checked the way the kernel evaluates it:
// a polynomial by how far the kernel's curve strays from the law over the whole segment, a sine
// law by its end points. A segment that cannot be fitted as asked (or whose polynomial strays
// further than a line would) becomes a straight line through its end points.
#ifndef NCLOADER_CAMFIT_H
#define NCLOADER_CAMFIT_H

#include <cmath>
#include <cstdint>

#include "nc/NC_Interpolation.h"

// One point of a cam table as the file gives it.
struct CamPointValues {
  double x;   // master position
  double y;   // slave position
  double y1;  // first derivative of the slave position over the master position
  double y2;  // second derivative
  double y3;  // third derivative
};

// How far a stored polynomial segment strays from its law, as the kernel evaluates it: the largest
// position error over the segment relative to its rise, and the slope error at its ends relative
// to its mean slope (rise and slope at least what the law's derivatives give the segment).
// Infinite when it cannot be measured (coefficients that are not finite).
struct CamFitError {
  double position = INFINITY;
  double slope = INFINITY;
  double Worst() const { return position > slope ? position : slope; }
};

struct CamSegmentFit {
  int32_t law = 0;                   // the law stored: the one asked, or Polynom1 in its place
  double coef[CAM_COEF_NUM] = {};    // storage order; places the law does not use are 0
  int count = 0;                     // coefficients the stored law has
  char failure[96] = {};             // why the law asked for gave way to Polynom1; empty when it did not
  CamFitError error;                 // of a polynomial law: what the stored segment achieves
};

// A polynomial segment that strays further from its law than this (relative, CamFitError) is
// reported with the error it achieves.
constexpr double kCamFitTolerance = 1e-6;

// Coefficients a law has (0 for a number that is no law).
int CamLawCoefficients(int law);
// "Polynom1:" .. "Modsin_V:", the label of a law's coefficient report; null for no law.
const char *CamLawLabel(int law);
// "Polynom1" .. "Modsin_V"; null for no law.
const char *CamLawName(int law);

// The segment from point a to point b (a.x below b.x) fitted with law `law`.
CamSegmentFit FitCamSegment(int law, const CamPointValues &a, const CamPointValues &b);
// A straight line through the two end points, with `why` as the failure.
CamSegmentFit CamSegmentThroughEnds(const CamPointValues &a, const CamPointValues &b, const char *why);

// True when the coefficients are finite and the kernel's value of the segment at both ends is
// within 1e-6 x max(1, |y0|, |y1|) of the points' positions.
bool CamSegmentMeetsEnds(int law, const double *coef, const CamPointValues &a, const CamPointValues &b);

#endif  // NCLOADER_CAMFIT_H
