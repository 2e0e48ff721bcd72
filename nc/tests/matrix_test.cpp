/*
 * Checks matrix arithmetic, a tridiagonal solver, quadratic roots and the median, including what
 * each leaves in its outputs when it refuses. A matrix is a flat array of doubles: rows, columns,
 * then the elements row by row, so tests compare sizes and values together through elems. Error
 * text is caught by a print hook that writes to globals, which a test has to clear and unhook
 * itself.
 */
#include "nc/NC_Matrix.h"
#include "nc/NC_Print.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// The length to copy comes from the header, so the two sizes must be valid before this is called.
std::vector<double> elems(const double *m) { return std::vector<double>(m, m + 2 + int(m[0]) * int(m[1])); }

TEST(Matrix, ProductChecksSizesAndMayOverwriteAnInput)
{
    const double a[] = {2, 3, 1, 2, 3, 4, 5, 6};
    const double b[] = {3, 2, 7, 8, 9, 10, 11, 12};
    double m[NC_MATRIX_MAX_RECORD];
    ASSERT_EQ(mmMul(a, b, m), 0);
    EXPECT_THAT(elems(m), ElementsAre(2, 2, 58, 64, 139, 154));

    m[0] = -7;
    EXPECT_EQ(mmMul(a, a, m), -1);
    EXPECT_EQ(m[0], -7);

    double inPlace[NC_MATRIX_MAX_RECORD] = {2, 2, 1, 2, 3, 4};
    // Squaring in place works only if the product is built aside: writing 7 over the first element
    // early would spoil the later sums.
    ASSERT_EQ(mmMul(inPlace, inPlace, inPlace), 0);
    EXPECT_THAT(elems(inPlace), ElementsAre(2, 2, 7, 10, 15, 22));

    // A product larger than the fixed temporary is refused, not written past it.
    double col[2 + 11] = {11, 1};
    double row[2 + 11] = {1, 11};
    EXPECT_EQ(mmMul(col, row, m), -1);
    // The same factors the other way round give 1 x 1 instead of 121 elements, so the limit
    // concerns the result, not the inputs.
    EXPECT_EQ(mmMul(row, col, m), 0);
}

std::string g_printed;
int g_level = 0;
void capture(int level, const char *text)
{
    g_level = level;
    g_printed += text;
}

TEST(Matrix, SumAndDifferenceReportMismatchedSizes)
{
    const double a[] = {2, 3, 1, 2, 3, 4, 5, 6};
    const double t[] = {3, 2, 1, 2, 3, 4, 5, 6};
    double m[8];
    ASSERT_EQ(mmAdd(a, a, m), 0);
    EXPECT_THAT(elems(m), ElementsAre(2, 3, 2, 4, 6, 8, 10, 12));
    ASSERT_EQ(mmSub(m, a, m), 0);
    EXPECT_THAT(elems(m), ElementsAreArray(a));

    g_printed.clear();
    NC_SetPrintFunc(capture);
    // Both hold six elements, but 2 x 3 against 3 x 2 is still a mismatch.
    EXPECT_EQ(mmSub(a, t, m), -1);
    NC_SetPrintFunc(nullptr);
    EXPECT_EQ(g_printed, "mmAddSub error\n");
    EXPECT_EQ(g_level, NC_MSG_ERR);
}

TEST(Matrix, ScaleAndTranspose)
{
    const double a[] = {2, 3, 1, 2, 3, 4, 5, 6};
    double m[8];
    mnMul(a, -2, m);
    EXPECT_THAT(elems(m), ElementsAre(2, 3, -2, -4, -6, -8, -10, -12));
    mTran(a, m);
    EXPECT_THAT(elems(m), ElementsAre(3, 2, 1, 4, 2, 5, 3, 6));
}

TEST(Matrix, InverseOfTwoByTwo)
{
    const double m[] = {2, 2, 4, 7, 2, 6};
    double inv[6] = {};
    ASSERT_EQ(mInve(m, inv), 0);
    EXPECT_EQ(inv[0], 2);
    EXPECT_EQ(inv[1], 2);
    EXPECT_NEAR(inv[2], 0.6, 1e-12);
    EXPECT_NEAR(inv[3], -0.7, 1e-12);
    EXPECT_NEAR(inv[4], -0.2, 1e-12);
    EXPECT_NEAR(inv[5], 0.4, 1e-12);

    const double singular[] = {2, 2, 1, 2, 2, 4};
    // A singular matrix (1 * 4 - 2 * 2 = 0) still gets its sizes written, while the elements stay
    // at 9. The non-square input below leaves even the header alone.
    double out[6] = {0, 0, 9, 9, 9, 9};
    EXPECT_EQ(mInve(singular, out), -1);
    EXPECT_THAT(elems(out), ElementsAre(2, 2, 9, 9, 9, 9));

    const double wide[] = {2, 3, 1, 2, 3, 4, 5, 6};
    double untouched[6] = {5, 5, 5, 5, 5, 5};
    EXPECT_EQ(mInve(wide, untouched), -1);
    EXPECT_EQ(untouched[0], 5);
}

TEST(Tridiagonal, SolvesAndRefusesZeroPivot)
{
    // a, b and c are the diagonals below, on and above the main one, so a[0] and c[4] lie outside
    // the matrix. With x all ones the rows sum to 5, 6, 6, 6, 5.
    const double a[] = {0, 1, 1, 1, 1};
    double b[] = {4, 4, 4, 4, 4};
    const double c[] = {1, 1, 1, 1, 0};
    double d[] = {5, 6, 6, 6, 5};
    double x[5] = {};
    ASSERT_EQ(PM_tridiagonal_matrix_equation(a, b, c, d, 5, x), 0);
    for (double v : x) {
        EXPECT_NEAR(v, 1.0, 1e-12);
    }

    double b0[] = {0, 4, 4, 4, 4};
    double d0[] = {5, 6, 6, 6, 5};
    double y[5] = {7, 7, 7, 7, 7};
    EXPECT_EQ(PM_tridiagonal_matrix_equation(a, b0, c, d0, 5, y), -2);
    EXPECT_EQ(y[0], 7);
    EXPECT_EQ(PM_tridiagonal_matrix_equation(a, b, c, d, 1, y), -1);
}

TEST(Quadratic, RootsAndDegenerateEquations)
{
    struct Case { double qa, qb, qc; int result; double r0, r1; };
    // The first root takes the plus sign before the square root, so it is not always the larger:
    // -1, 0, 4 gives 4 / -2 = -2 first, then 2.
    const Case cases[] = {
        {1, -3, 2, 0, 2, 1},
        {1, 2, 1, 0, -1, -1},
        {1, 0, 1, -1, 0, 0},
        {-1, 0, 4, 0, -2, 2},
        {0, 2, -6, 0, 3, 3},   // linear: the one root in both places
        {0, 0, 1, -1, 0, 0},   // no equation left
    };
    for (const Case &c : cases) {
        double r0 = 0;
        double r1 = 0;
        EXPECT_EQ(quadraticFormula(c.qa, c.qb, c.qc, &r0, &r1), c.result) << c.qa << " " << c.qb << " " << c.qc;
        EXPECT_DOUBLE_EQ(r0, c.r0);
        EXPECT_DOUBLE_EQ(r1, c.r1);
    }
    double only = 0;
    EXPECT_EQ(quadraticFormula(1, -3, 2, nullptr, &only), 0);
    EXPECT_EQ(only, 1);
}

TEST(Median, LowerMiddleOfTheSortedValues)
{
    const double four[] = {3, 1, 2, 4};
    EXPECT_EQ(PM_median(four, 4), 2);
    EXPECT_THAT(std::vector<double>(four, four + 4), ElementsAre(3, 1, 2, 4));
    const double one[] = {7};
    EXPECT_EQ(PM_median(one, 1), 7);
    const double dups[] = {5, 5, 1, 5, 9, 5};
    EXPECT_EQ(PM_median(dups, 6), 5);
    EXPECT_EQ(PM_median(one, 0), 0);

    std::mt19937 gen(7);
    std::uniform_int_distribution<int> dist(-20, 20);
    // Steps of 7 alternate odd and even sizes: 1, 8, 15. For 8 values the index is (8 - 1) / 2 =
    // 3, the lower middle.
    for (int n = 1; n <= NC_MEDIAN_MAX; n += 7) {
        std::vector<double> v(n);
        for (double &x : v) {
            x = dist(gen);
        }
        std::vector<double> sorted = v;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(CalculateMedian(v.data(), n), sorted[(n - 1) / 2]) << "n " << n;
    }

    // The values are all 3, so the 0 can only mean refusal; a caller cannot tell it from a true
    // median of 0.
    std::vector<double> tooMany(NC_MEDIAN_MAX + 1, 3.0);
    EXPECT_EQ(PM_median(tooMany.data(), NC_MEDIAN_MAX + 1), 0);
}

} // namespace
