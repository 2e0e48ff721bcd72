// Capacitance-to-height conversion: the reference curve (a clamped quintic B-spline from
// sensor reading to height), the per-axis piecewise-linear mapping of a reading onto the
// curve's scale that the auxiliary application fits, and the body-capacitance compensation.
// NC_GetH and NC_GetH_Warn (NC_Kernel.h) apply them to an axis.
#pragma once

#include "nc/NC_Aux.h"

constexpr int NC_C2H_KNOTS = 26;  // knots of the reference curve
constexpr int NC_C2H_CTRLS = 20;  // its control heights

// The reference curve, written once by NC_CaliInit and read-only afterwards.
extern double knot_C2H[NC_C2H_KNOTS];
extern double ctrl_C2H[NC_C2H_CTRLS];

// Fills the reference curve. Called once at start, before the first cycle.
void NC_CaliInit();

// Height of the reference curve at reading c: 0.0 below knot_C2H[0] + 10, ctrl_C2H[19]
// above knot_C2H[25] - 10.
double getH(int c);

// Basis function i of degree 5 over the n knots U, at u.
double GetNip(const double *U, int n, int i, double u);

// Indices (ascending) of the n values of arr that relate to a: type 0 <=, 1 ==, any other
// >=. Writes them into idx (room for n) and their number into *num.
void find_(const double *arr, int n, double a, int type, int *idx, int *num);

// Height for reading c through cali's mapping and the reference curve. A mapping with
// fewer than two breakpoints gives 0.0; one with more than 30 uses the first 30.
double Cal_GetH(const AuxCalibration_t *cali, int c);
