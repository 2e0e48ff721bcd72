/*
 * Does the arithmetic on matrix records, solves tridiagonal systems and quadratics, and picks
 * medians. The matrix routines take the sizes from the record through rowsOf and colsOf and write
 * a fresh size header into the result. No state is kept between calls; failures come back as
 * negative codes, except from the two median functions, which return 0.
 */
#include "nc/NC_Matrix.h"

#include "nc/NC_Print.h"

#include <cmath>

namespace {

// Rounds instead of truncating, so a count stored as 2.9999999 still reads as 3.
int rowsOf(const double *m) { return static_cast<int>(std::lround(m[0])); }
int colsOf(const double *m) { return static_cast<int>(std::lround(m[1])); }

} // namespace

int mmMul(const double *m1, const double *m2, double *m)
{
    const int r1 = rowsOf(m1);
    const int c1 = colsOf(m1);
    const int r2 = rowsOf(m2);
    const int c2 = colsOf(m2);
    if (c1 != r2 || r1 < 1 || c1 < 1 || c2 < 1 || r1 * c2 > NC_MATRIX_MAX_ELEMS) {
        return -1;
    }
    // Formed apart from the output because m may share memory with a factor whose elements later
    // sums still need.
    double tmp[NC_MATRIX_MAX_RECORD];
    tmp[0] = r1;
    tmp[1] = c2;
    for (int i = 0; i < r1; ++i) {
        for (int j = 0; j < c2; ++j) {
            double s = 0.0;
            for (int k = 0; k < c1; ++k) {
                s += m1[2 + i * c1 + k] * m2[2 + k * c2 + j];
            }
            tmp[2 + i * c2 + j] = s;
        }
    }
    for (int i = 0; i < 2 + r1 * c2; ++i) {
        m[i] = tmp[i];
    }
    return 0;
}

int mmAddSub(const double *m1, const double *m2, double *m, bool as)
{
    const int r = rowsOf(m1);
    const int c = colsOf(m1);
    if (r != rowsOf(m2) || c != colsOf(m2)) {
        NC_Print(NC_MSG_ERR, "mmAddSub error\n");
        return -1;
    }
    m[0] = r;
    m[1] = c;
    // Reads and writes the same index, so m may also be m1 or m2.
    for (int i = 2; i < 2 + r * c; ++i) {
        m[i] = as ? m1[i] + m2[i] : m1[i] - m2[i];
    }
    return 0;
}

int mmAdd(const double *m1, const double *m2, double *m) { return mmAddSub(m1, m2, m, true); }

int mmSub(const double *m1, const double *m2, double *m) { return mmAddSub(m1, m2, m, false); }

int mnMul(const double *m, double n, double *mn)
{
    const int r = rowsOf(m);
    const int c = colsOf(m);
    mn[0] = r;
    mn[1] = c;
    for (int i = 2; i < 2 + r * c; ++i) {
        mn[i] = m[i] * n;
    }
    return 0;
}

int mTran(const double *m, double *mT)
{
    const int r = rowsOf(m);
    const int c = colsOf(m);
    mT[0] = c;
    mT[1] = r;
    for (int i = 0; i < r; ++i) {
        for (int j = 0; j < c; ++j) {
            // Element (0, 2) of a 2 x 3 record moves from index 4 to 2 + 2 * 2 + 0 = 6; done in
            // place, that would overwrite element (1, 1) before it is read.
            mT[2 + j * r + i] = m[2 + i * c + j];
        }
    }
    return 0;
}

int mInve(const double *m, double *mI)
{
    if (rowsOf(m) != 2 || colsOf(m) != 2) {
        return -1;
    }
    // Copied out first, so mI may be m. For 4, 7, 2, 6 det is 10 and the inverse 0.6, -0.7, -0.2,
    // 0.4.
    const double m00 = m[2];
    const double m01 = m[3];
    const double m10 = m[4];
    const double m11 = m[5];
    mI[0] = 2;
    mI[1] = 2;
    const double det = m00 * m11 - m01 * m10;
    if (std::fabs(det) < 1e-6) {
        return -1;
    }
    mI[2] = m11 / det;
    mI[3] = -m01 / det;
    mI[4] = -m10 / det;
    mI[5] = m00 / det;
    return 0;
}

int PM_tridiagonal_matrix_equation(const double *a, double *b, const double *c, double *d, int n, double *x)
{
    if (n < 2) {
        return -1;
    }
    for (int i = 1; i < n; ++i) {
        // Tests the pivot as reduced by the previous step, not as passed in. On -2 the rows 1 to i
        // - 1 are already changed in b and d.
        if (std::fabs(b[i - 1]) < 1e-6) {
            return -2;
        }
        const double m = a[i] / b[i - 1];
        b[i] -= m * c[i - 1];
        d[i] -= m * d[i - 1];
    }
    x[n - 1] = d[n - 1] / b[n - 1];
    // Back substitution from the last row up. With b = 2, 3, a[1] = c[0] = 1 and d = 3, 4,
    // elimination leaves b[1] = d[1] = 2.5, so x[1] = 1 and x[0] = (3 - 1) / 2 = 1.
    for (int i = n - 2; i >= 0; --i) {
        x[i] = (d[i] - c[i] * x[i + 1]) / b[i];
    }
    return 0;
}

int quadraticFormula(double qa, double qb, double qc, double *root0, double *root1)
{
    if (qa == 0.0) {
        // Not a quadratic: the one root of the linear equation, if there is one.
        if (qb == 0.0) {
            return -1;
        }
        const double root = -qc / qb;
        if (root0 != nullptr) {
            *root0 = root;
        }
        if (root1 != nullptr) {
            *root1 = root;
        }
        return 0;
    }
    const double disc = qb * qb - 4.0 * qa * qc;
    if (disc < 0.0) {
        return -1;
    }
    const double sq = disc > 0.0 ? std::sqrt(disc) : 0.0;
    // x^2 - 3x + 2 has disc 1 and gives root0 = 2, root1 = 1; with a negative qa root0 is the
    // smaller one.
    if (root0 != nullptr) {
        *root0 = (-qb + sq) / (2.0 * qa);
    }
    if (root1 != nullptr) {
        *root1 = (-qb - sq) / (2.0 * qa);
    }
    return 0;
}

double CalculateMedian(double *arr, int n)
{
    if (n < 1) {
        return 0.0;
    }
    // n = 4 gives k = 1. The loop narrows lo..hi around k, so 5, 1, 4, 2 is partitioned just far
    // enough to put 2 there.
    const int k = (n - 1) / 2;
    int lo = 0;
    int hi = n - 1;
    while (lo < hi) {
        // Pivot: the median of the first, middle and last element of the range.
        const double first = arr[lo];
        const double middle = arr[lo + (hi - lo) / 2];
        const double last = arr[hi];
        double pivot;
        if ((first <= middle && middle <= last) || (last <= middle && middle <= first)) {
            pivot = middle;
        } else if ((middle <= first && first <= last) || (last <= first && first <= middle)) {
            pivot = first;
        } else {
            pivot = last;
        }

        int i = lo;
        int j = hi;
        while (i <= j) {
            // The pivot is a value of the range, so both scans stop inside it; they stop on equal
            // values too, which splits runs of duplicates evenly.
            while (arr[i] < pivot) {
                ++i;
            }
            while (arr[j] > pivot) {
                --j;
            }
            if (i <= j) {
                const double t = arr[i];
                arr[i] = arr[j];
                arr[j] = t;
                ++i;
                --j;
            }
        }
        // Now arr[lo..j] <= pivot <= arr[i..hi], and everything between equals the pivot.
        if (k <= j) {
            hi = j;
        } else if (k >= i) {
            lo = i;
        } else {
            return arr[k];
        }
    }
    return arr[k];
}

double PM_median(const double *arr, int n)
{
    // Too many values give 0 just as none do, so the result alone does not tell these from a true
    // median of 0.
    if (n < 1 || n > NC_MEDIAN_MAX) {
        return 0.0;
    }
    double copy[NC_MEDIAN_MAX];
    for (int i = 0; i < n; ++i) {
        copy[i] = arr[i];
    }
    return CalculateMedian(copy, n);
}
