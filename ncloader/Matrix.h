// Small dense matrices for the cam fitting: a matrix is a vector of row vectors. Products (with
// Strassen's seven products for 2 x 2 operands), the inverse by Gauss-Jordan elimination with
// partial pivoting behind a condition estimate from the eigenvalues (Hessenberg reduction and
// double-shift QR sweeps), and solving A X = B as A % B.
//
// A broken precondition (a row index out of range, a product of mismatched shapes) is a
// programming error: the program stops with the check, "Matrix" and the operation. A system the
// data makes unsolvable is a reported failure: `inv` returns false and `%` an empty matrix.
#ifndef NCLOADER_MATRIX_H
#define NCLOADER_MATRIX_H

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace VorbixMatrixH {

using vecSizeT = uint32_t;

// Stops the program with the check's text, the header and the operation.
#define VORBIX_MATRIX_CHECK_TEXT(cond, text, operation)                                 \
  do {                                                                                  \
    if (!(cond)) {                                                                      \
      std::fprintf(stderr, "Matrix: %s: check failed: %s\n", operation, text);          \
      std::abort();                                                                     \
    }                                                                                   \
  } while (0)
#define VORBIX_MATRIX_CHECK(cond, operation) VORBIX_MATRIX_CHECK_TEXT(cond, #cond, operation)

// Complex numbers are ordered by their real parts alone.
inline bool operator<(const std::complex<double> &a, const std::complex<double> &b) { return a.real() < b.real(); }

template <typename T>
class Matrix {
 public:
  using Row = std::vector<T>;

  Matrix() = default;
  Matrix(vecSizeT rows, vecSizeT cols) : data(rows, Row(cols, T())) {}
  Matrix(std::initializer_list<std::initializer_list<T>> rows) {
    for (const auto &r : rows) data.emplace_back(r);
  }
  Matrix(const Matrix &other) = default;
  Matrix(Matrix &&other) noexcept { data.swap(other.data); }
  Matrix &operator=(const Matrix &other) = default;
  Matrix &operator=(Matrix &&other) noexcept {
    data.swap(other.data);
    return *this;
  }
  ~Matrix() = default;

  Row &operator[](vecSizeT index) {
    VORBIX_MATRIX_CHECK_TEXT(index < data.size(), "index >= 0 && index < data.size()", "operator[]");
    return data[index];
  }
  const Row &operator[](vecSizeT index) const {
    VORBIX_MATRIX_CHECK_TEXT(index < data.size(), "index >= 0 && index < data.size()", "operator[]");
    return data[index];
  }

  vecSizeT row() const { return static_cast<vecSizeT>(data.size()); }
  vecSizeT col() const { return data.empty() ? 0 : static_cast<vecSizeT>(data[0].size()); }
  bool empty() const { return data.empty(); }
  bool isSquare() const { return !empty() && row() == col(); }
  std::vector<Row> &getData() { return data; }
  const std::vector<Row> &getData() const { return data; }

  Matrix<double> toDouble() const {
    Matrix<double> r(row(), col());
    for (vecSizeT i = 0; i < row(); ++i)
      for (vecSizeT j = 0; j < col(); ++j) r[i][j] = static_cast<double>(data[i][j]);
    return r;
  }

  static Matrix eye(vecSizeT rows, vecSizeT cols) {
    Matrix r(rows, cols);
    for (vecSizeT i = 0; i < rows && i < cols; ++i) r.data[i][i] = T(1);
    return r;
  }

  Matrix operator*(const Matrix &B) const {
    Matrix R(row(), B.col());
    if (isSquare() && B.isSquare())
      smul(R, B);
    else
      mul(R, B);
    return R;
  }

  void smul(Matrix &R, const Matrix &other) const {
    VORBIX_MATRIX_CHECK(other.isSquare(), "smul");
    StrassenMul(0, row(), 0, other.col(), other, R);
  }

  // Rows rs .. re - 1 and columns cs .. ce - 1 of the product; a 2 x 2 block by Strassen's seven
  // products (stored), any other block by the plain loop (added).
  void StrassenMul(vecSizeT rs, vecSizeT re, vecSizeT cs, vecSizeT ce, const Matrix &B, Matrix &R) const {
    if (re - rs == 2 && ce - cs == 2 && col() == 2) {
      const T a11 = data[rs][0], a12 = data[rs][1], a21 = data[rs + 1][0], a22 = data[rs + 1][1];
      const T b11 = B.data[0][cs], b12 = B.data[0][cs + 1], b21 = B.data[1][cs], b22 = B.data[1][cs + 1];
      const T m1 = (a11 + a22) * (b11 + b22);
      const T m2 = (a21 + a22) * b11;
      const T m3 = a11 * (b12 - b22);
      const T m4 = a22 * (b21 - b11);
      const T m5 = (a11 + a12) * b22;
      const T m6 = (a21 - a11) * (b11 + b12);
      const T m7 = (a12 - a22) * (b21 + b22);
      R.data[rs][cs] = m1 + m4 - m5 + m7;
      R.data[rs][cs + 1] = m3 + m5;
      R.data[rs + 1][cs] = m2 + m4;
      R.data[rs + 1][cs + 1] = m1 - m2 + m3 + m6;
      return;
    }
    for (vecSizeT r = rs; r < re; ++r)
      for (vecSizeT k = 0; k < col(); ++k)
        for (vecSizeT j = cs; j < ce; ++j) R.data[r][j] += data[r][k] * B.data[k][j];
  }

  void mul(Matrix &R, const Matrix &other) const {
    VORBIX_MATRIX_CHECK(data.size(), "mul");
    VORBIX_MATRIX_CHECK(col() == other.row(), "mul");
    for (vecSizeT i = 0; i < row(); ++i)
      for (vecSizeT k = 0; k < col(); ++k)
        for (vecSizeT j = 0; j < other.col(); ++j) R.data[i][j] += data[i][k] * other.data[k][j];
  }

  // The inverse into `result`; false (result empty) when the condition estimate is not below
  // 1e11, a pivot is 0 or the result is not finite.
  bool inv(Matrix &result) const {
    VORBIX_MATRIX_CHECK(isSquare(), "inv");
    result = Matrix();
    if (!(cond2().real() < 1e11)) return false;  // "cond2().real() < 1e11"
    const vecSizeT n = row();
    Matrix W(*this);
    Matrix R = eye(n, n);
    for (vecSizeT i = 0; i < n; ++i) {
      vecSizeT k = i;
      for (vecSizeT r = i + 1; r < n; ++r)
        if (std::abs(W.data[r][i]) > std::abs(W.data[k][i])) k = r;
      if (k != i) {
        std::swap(W.data[k], W.data[i]);
        std::swap(R.data[k], R.data[i]);
      }
      const T pivot = W.data[i][i];
      if (pivot == T(0)) return false;
      for (vecSizeT j = 0; j < n; ++j) {
        W.data[i][j] /= pivot;
        R.data[i][j] /= pivot;
      }
      for (vecSizeT s = 0; s < n; ++s) {
        if (s == i) continue;
        const T f = W.data[s][i];
        for (vecSizeT j = 0; j < n; ++j) {
          W.data[s][j] -= f * W.data[i][j];
          R.data[s][j] -= f * R.data[i][j];
        }
      }
    }
    for (const Row &r : R.data)
      for (const T &v : r)
        if (!std::isfinite(v)) return false;
    result = std::move(R);
    return true;
  }

  // The inverse of this times B; empty when the inverse fails.
  Matrix<double> rdiv(const Matrix &B) const {
    Matrix inverse;
    if (!inv(inverse)) return Matrix<double>();
    return (inverse * B).toDouble();
  }
  Matrix<double> operator%(const Matrix &B) const { return rdiv(B); }

  // Largest over smallest eigenvalue by real part.
  std::complex<double> cond2() const {
    const Matrix<std::complex<double>> e = eig(1e-12, 100000);
    return e.max() / e.min();
  }

  // Upper Hessenberg form by Gaussian elimination with partial pivoting as a similarity.
  Matrix hess() const {
    Matrix H(*this);
    const vecSizeT n = row();
    auto &h = H.data;
    for (vecSizeT k = 1; k + 1 < n; ++k) {
      vecSizeT p = k;
      for (vecSizeT r = k + 1; r < n; ++r)
        if (std::abs(h[r][k - 1]) > std::abs(h[p][k - 1])) p = r;
      const T pivot = h[p][k - 1];
      if (pivot == T(0)) continue;
      if (p != k) {
        for (vecSizeT j = k - 1; j < n; ++j) std::swap(h[p][j], h[k][j]);
        for (vecSizeT i = 0; i < n; ++i) std::swap(h[i][p], h[i][k]);
      }
      for (vecSizeT r = k + 1; r < n; ++r) {
        const T t = h[r][k - 1] / pivot;
        h[r][k - 1] = T(0);
        for (vecSizeT j = k; j < n; ++j) h[r][j] -= t * h[k][j];
        for (vecSizeT i = 0; i < n; ++i) h[i][k] += t * h[i][r];
      }
    }
    return H;
  }

  // Every eigenvalue as an n x 1 complex column, or an empty matrix when a block needs more
  // than `loop` sweeps.
  Matrix<std::complex<double>> eig(double eps, int loop) const {
    Matrix<double> Hm = hess().toDouble();
    auto &H = Hm.getData();
    const int n = static_cast<int>(row());
    std::vector<double> re(n, 0.0), im(n, 0.0);
    int m = n;
    int sweeps = loop;
    while (m > 0) {
      int l = m - 1;
      for (; l > 0; --l)
        if (std::fabs(H[l][l - 1]) <= eps * (std::fabs(H[l - 1][l - 1]) + std::fabs(H[l][l]))) break;
      if (l == m - 1) {
        re[m - 1] = H[m - 1][m - 1];
        m -= 1;
        sweeps = loop;
      } else if (l == m - 2) {
        const double a = H[m - 2][m - 2], b = H[m - 2][m - 1], c = H[m - 1][m - 2], d = H[m - 1][m - 1];
        const double p = -(a + d), q = a * d - b * c;
        const double disc = p * p - 4.0 * q;
        if (disc > 0.0) {
          const double x1 = -(p + (p >= 0.0 ? 1.0 : -1.0) * std::sqrt(disc)) / 2.0;
          re[m - 1] = x1;
          re[m - 2] = q / x1;
        } else {
          re[m - 1] = re[m - 2] = -p / 2.0;
          im[m - 1] = std::sqrt(std::fabs(disc)) / 2.0;
          im[m - 2] = -std::sqrt(std::fabs(disc)) / 2.0;
        }
        m -= 2;
        sweeps = loop;
      } else if (sweeps > 0) {
        QrSweep(H, l, m);
        --sweeps;
      } else {
        return Matrix<std::complex<double>>();
      }
    }
    Matrix<std::complex<double>> e(n, 1);
    for (int i = 0; i < n; ++i) e[i][0] = std::complex<double>(re[i], im[i]);
    return e;
  }

  // The element with the smallest real part (the first of equals); (0, 0) when empty.
  T min() const {
    if (empty() || col() == 0) return T();
    T best = data[0][0];
    for (const Row &r : data)
      for (vecSizeT j = 0; j < col(); ++j)
        if (r[j] < best) best = r[j];
    return best;
  }
  // The element with the largest real part (the last of equals); (0, 0) when empty.
  T max() const {
    if (empty() || col() == 0) return T();
    T best = data[0][0];
    for (const Row &r : data)
      for (vecSizeT j = 0; j < col(); ++j)
        if (!(r[j] < best)) best = r[j];
    return best;
  }

  std::vector<Row> data;

 private:
  // One double-shift QR sweep over the active rows l .. m - 1 of a Hessenberg matrix.
  static void QrSweep(std::vector<std::vector<double>> &H, int l, int m) {
    for (int j = l + 2; j < m; ++j) H[j][j - 2] = 0.0;
    for (int j = l + 3; j < m; ++j) H[j][j - 3] = 0.0;
    const double S = H[m - 2][m - 2] + H[m - 1][m - 1];
    const double D = H[m - 2][m - 2] * H[m - 1][m - 1] - H[m - 1][m - 2] * H[m - 2][m - 1];
    for (int k = l; k <= m - 2; ++k) {
      const bool last = k == m - 2;
      double p, q, r;
      if (k == l) {
        p = H[l][l] * (H[l][l] - S) + H[l][l + 1] * H[l + 1][l] + D;
        q = H[l + 1][l] * (H[l + 1][l + 1] + H[l][l] - S);
        r = H[l + 1][l] * H[l + 2][l + 1];
      } else {
        p = H[k][k - 1];
        q = H[k + 1][k - 1];
        r = last ? 0.0 : H[k + 2][k - 1];
      }
      if (p == 0.0 && q == 0.0 && r == 0.0) continue;
      const double s = (p >= 0.0 ? 1.0 : -1.0) * std::sqrt(p * p + q * q + r * r);
      if (k > l) H[k][k - 1] = -s;
      const double x = -p / s, e = -q / s, f = -r / s;
      const double y = -x - f * r / (s + p), g = e * r / (s + p), z = -x - e * q / (s + p);
      for (int j = k; j < m; ++j) {
        const double a = H[k][j], b = H[k + 1][j], c = last ? 0.0 : H[k + 2][j];
        H[k][j] = x * a + e * b + f * c;
        H[k + 1][j] = e * a + y * b + g * c;
        if (!last) H[k + 2][j] = f * a + g * b + z * c;
      }
      const int top = k + 3 < m - 1 ? k + 3 : m - 1;
      for (int i = l; i <= top; ++i) {
        const double a = H[i][k], b = H[i][k + 1], c = last ? 0.0 : H[i][k + 2];
        H[i][k] = x * a + e * b + f * c;
        H[i][k + 1] = e * a + y * b + g * c;
        if (!last) H[i][k + 2] = f * a + g * b + z * c;
      }
    }
  }
};

#undef VORBIX_MATRIX_CHECK
#undef VORBIX_MATRIX_CHECK_TEXT

}  // namespace VorbixMatrixH

#endif  // NCLOADER_MATRIX_H
