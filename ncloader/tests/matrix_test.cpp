// The loader's matrix library: shapes, products, the inverse behind its condition estimate, the
// eigenvalues it estimates from, and a contract violation stopping the program.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <complex>
#include <vector>

#include "ncloader/Matrix.h"

namespace {

using VorbixMatrixH::Matrix;
using cd = std::complex<double>;

void ExpectNear(const Matrix<double> &a, const Matrix<double> &b, double tol) {
  ASSERT_EQ(a.row(), b.row());
  ASSERT_EQ(a.col(), b.col());
  for (unsigned i = 0; i < a.row(); ++i)
    for (unsigned j = 0; j < a.col(); ++j) EXPECT_NEAR(a[i][j], b[i][j], tol) << i << "," << j;
}

TEST(Matrix, ShapesAndIdentity) {
  const Matrix<double> empty;
  EXPECT_EQ(empty.row(), 0u);
  EXPECT_EQ(empty.col(), 0u);
  EXPECT_TRUE(empty.empty());
  EXPECT_FALSE(empty.isSquare());
  const Matrix<double> e = Matrix<double>::eye(2, 3);
  ExpectNear(e, Matrix<double>{{1, 0, 0}, {0, 1, 0}}, 0.0);
  EXPECT_FALSE(e.isSquare());

  // Moves exchange the rows.
  Matrix<double> a{{1, 2}}, b;
  b = std::move(a);
  EXPECT_EQ(b.row(), 1u);
  EXPECT_TRUE(a.empty());
}

TEST(Matrix, Products) {
  // 2 x 2 by Strassen's products equals the plain product.
  const Matrix<double> a{{1, 2}, {3, 4}}, b{{5, -6}, {7, 8.5}};
  Matrix<double> plain(2, 2);
  a.mul(plain, b);
  ExpectNear(a * b, plain, 1e-12);
  ExpectNear(a * b, Matrix<double>{{19, 11}, {43, 16}}, 1e-12);
  // 4 x 4 times 4 x 1 is 4 x 1; 3 x 3 squares use the plain loop inside smul.
  Matrix<double> m = Matrix<double>::eye(4, 4);
  m[0][3] = 2.0;
  const Matrix<double> v{{1}, {2}, {3}, {4}};
  ExpectNear(m * v, Matrix<double>{{9}, {2}, {3}, {4}}, 0.0);
  const Matrix<double> s{{1, 2, 0}, {0, 1, 0}, {0, 0, 2}};
  ExpectNear(s * s, Matrix<double>{{1, 4, 0}, {0, 1, 0}, {0, 0, 4}}, 0.0);
}

TEST(Matrix, EigenvaluesAndComplexOrder) {
  const Matrix<cd> col{{cd(1, 2)}, {cd(1, -2)}, {cd(0.5, 0)}};
  EXPECT_EQ(col.min(), cd(0.5, 0));
  EXPECT_EQ(col.max(), cd(1, -2));  // the later of the two with real part 1
  EXPECT_EQ(Matrix<cd>().min(), cd(0, 0));

  const Matrix<cd> rot = Matrix<double>{{0, -1}, {1, 0}}.eig(1e-12, 100000);
  ASSERT_EQ(rot.row(), 2u);
  EXPECT_NEAR(std::abs(rot[0][0].imag()), 1.0, 1e-12);
  EXPECT_NEAR(rot[0][0].imag() + rot[1][0].imag(), 0.0, 1e-12);
  EXPECT_NEAR(rot[0][0].real(), 0.0, 1e-12);

  // Companion matrices of (x-1)(x-2)(x-3)(x-4)(x-5) and (x^2+1)(x-2)(x-3) through the QR sweeps.
  struct Case {
    Matrix<double> a;
    std::vector<cd> roots;  // by ascending real part, then imaginary part
  } cases[] = {
      {{{15, -85, 225, -274, 120}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}},
       {cd(1), cd(2), cd(3), cd(4), cd(5)}},
      {{{5, -7, 5, -6}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, {cd(0, -1), cd(0, 1), cd(2), cd(3)}},
  };
  for (const Case &c : cases) {
    const Matrix<cd> e = c.a.eig(1e-12, 100000);
    ASSERT_EQ(e.row(), c.roots.size());
    std::vector<cd> got;
    for (unsigned i = 0; i < e.row(); ++i) got.push_back(e[i][0]);
    std::sort(got.begin(), got.end(), [](cd x, cd y) {
      return std::fabs(x.real() - y.real()) > 1e-6 ? x.real() < y.real() : x.imag() < y.imag();
    });
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(std::abs(got[i] - c.roots[i]), 0.0, 1e-8) << got[i];
  }
  EXPECT_NEAR(cases[0].a.cond2().real(), 5.0, 1e-8);
}

// A matrix far from Hessenberg form (lower triangular, similar to diag(1, 2, 3, 4)): the reduction
// zeroes everything below the first subdiagonal and keeps the eigenvalues.
TEST(Matrix, HessenbergReductionOfAFullMatrix) {
  const Matrix<double> L{{1, 0, 0, 0}, {2, 1, 0, 0}, {-1, 3, 1, 0}, {4, -2, 1, 1}};
  const Matrix<double> D{{1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 3, 0}, {0, 0, 0, 4}};
  Matrix<double> Linv;
  ASSERT_TRUE(L.inv(Linv));
  const Matrix<double> A = L * D * Linv;
  ASSERT_NE(A[3][0], 0.0);  // not in Hessenberg form to start with

  const Matrix<double> H = A.hess();
  for (unsigned i = 0; i < 4; ++i)
    for (unsigned j = 0; j + 1 < i; ++j) EXPECT_EQ(H[i][j], 0.0) << i << "," << j;
  double trace = 0.0;
  for (unsigned i = 0; i < 4; ++i) trace += H[i][i];
  EXPECT_NEAR(trace, 10.0, 1e-9);

  const Matrix<cd> e = A.eig(1e-12, 100000);
  ASSERT_EQ(e.row(), 4u);
  std::vector<double> got;
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_NEAR(e[i][0].imag(), 0.0, 1e-8);
    got.push_back(e[i][0].real());
  }
  std::sort(got.begin(), got.end());
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], i + 1.0, 1e-8);
}

TEST(Matrix, InverseAndItsConditionCheck) {
  struct Case {
    const char *what;
    Matrix<double> a;
    double estimate;     // real part of cond2, NaN when not a number
    bool invertible;
    Matrix<double> inverse;
  } cases[] = {
      {"eigenvalues 2 and -1", {{0, 1}, {2, 1}}, -2.0, true, {{-0.5, 0.5}, {1, 0}}},
      {"diagonal", {{4, 0}, {0, 1}}, 4.0, true, {{0.25, 0}, {0, 1}}},
      {"eigenvalue 0", {{1, 0}, {0, 0}}, INFINITY, false, {}},
      // Estimate 0 passes the check; the zero pivot fails the inverse.
      {"singular with estimate 0", {{-5, 1}, {-5, 1}}, 0.0, false, {}},
      {"badly conditioned", {{1, 0}, {0, 1e-12}}, 1e12, false, {}},
      {"NaN", {{NAN, 0}, {0, 1}}, NAN, false, {}},
  };
  for (const Case &c : cases) {
    const double est = c.a.cond2().real();
    if (std::isnan(c.estimate))
      EXPECT_FALSE(est < 1e11) << c.what;
    else if (std::isinf(c.estimate))
      EXPECT_TRUE(std::isinf(est) || std::isnan(est)) << c.what << " " << est;
    else
      EXPECT_NEAR(est, c.estimate, 1e-9 * std::fabs(c.estimate)) << c.what;
    Matrix<double> inverse;
    EXPECT_EQ(c.a.inv(inverse), c.invertible) << c.what;
    if (c.invertible) {
      ExpectNear(inverse, c.inverse, 1e-12);
      ExpectNear(c.a * inverse, Matrix<double>::eye(2, 2), 1e-12);
    } else {
      EXPECT_TRUE(inverse.empty()) << c.what;
      EXPECT_TRUE((c.a % Matrix<double>{{1}, {1}}).empty()) << c.what;
    }
  }
  // a % b solves a x = b.
  ExpectNear(Matrix<double>{{0, 1}, {2, 1}} % Matrix<double>{{1}, {3}}, Matrix<double>{{1}, {1}}, 1e-12);
}

TEST(MatrixDeathTest, ContractViolationsStopTheProgram) {
  const Matrix<double> a(2, 3), b(2, 2);
  EXPECT_DEATH(a[2], "Matrix: operator\\[\\]: check failed: index >= 0 && index < data.size\\(\\)");
  EXPECT_DEATH(a * b, "Matrix: mul: check failed: col\\(\\) == other.row\\(\\)");
  Matrix<double> inverse;
  EXPECT_DEATH(a.inv(inverse), "Matrix: inv: check failed: isSquare\\(\\)");
}

}  // namespace
