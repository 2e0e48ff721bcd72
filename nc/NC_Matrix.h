// Small dense matrices, the tridiagonal solver, the real roots of a quadratic and the median.
//
// A matrix record is an array of doubles: element 0 the row count r, element 1 the column count c (whole
// numbers stored as doubles, read as the nearest integers), then the r * c elements row by row, element
// (i, j) at index 2 + i * c + j. The caller provides output records large enough.
#pragma once

// Largest number of elements of a matrix product, i.e. of the temporary record mmMul forms it in.
constexpr int NC_MATRIX_MAX_ELEMS = 100;
// Doubles in a record holding a matrix of NC_MATRIX_MAX_ELEMS elements.
constexpr int NC_MATRIX_MAX_RECORD = NC_MATRIX_MAX_ELEMS + 2;
// Largest number of values PM_median takes.
constexpr int NC_MEDIAN_MAX = 100;

// m = m1 * m2; m may be m1 or m2. -1 and nothing written when the inner sizes differ, a size is below 1
// or the product has more than NC_MATRIX_MAX_ELEMS elements.
int mmMul(const double *m1, const double *m2, double *m);
// m = m1 + m2 (as true) or m1 - m2 (as false); "mmAddSub error" and -1 when the sizes differ.
int mmAddSub(const double *m1, const double *m2, double *m, bool as);
int mmAdd(const double *m1, const double *m2, double *m);
int mmSub(const double *m1, const double *m2, double *m);
// mn = m * n.
int mnMul(const double *m, double n, double *mn);
// mT = transpose of m; mT must be another record than m.
int mTran(const double *m, double *mT);
// Inverse of a 2 x 2 matrix: -1 when m is not 2 x 2 (nothing written); otherwise mI gets the size 2 x 2,
// and -1 with its elements untouched when |det| < 1e-6, else the inverse and 0.
int mInve(const double *m, double *mI);

// Thomas algorithm for sub-diagonal a[1..n-1], diagonal b[0..n-1], super-diagonal c[0..n-2] and right
// side d into x. -1 when n < 2, -2 on a pivot below 1e-6 in magnitude (x untouched), else 0.
// b and d are overwritten.
int PM_tridiagonal_matrix_equation(const double *a, double *b, const double *c, double *d, int n, double *x);

// Real roots of qa*x^2 + qb*x + qc = 0 into root0 (the + root) and root1 (the - root), each written only
// when given. With qa = 0 the single root of qb*x + qc = 0 goes to both. -1 (roots untouched) when there
// is no real root or qa = qb = 0; else 0.
int quadraticFormula(double qa, double qb, double qc, double *root0, double *root1);

// The element of rank (n - 1) / 2 in ascending order (the lower middle for even n); reorders arr in place.
// 0 when n < 1.
double CalculateMedian(double *arr, int n);
// CalculateMedian on a copy, arr unchanged. 0 when n < 1 or n > NC_MEDIAN_MAX.
double PM_median(const double *arr, int n);
