// SPDX-License-Identifier: MIT
#pragma once
// Private to the fast kernels: the Taylor polynomials their sines and cosines are evaluated with.
// Each kernel's proof bounds the truncation and the evaluation on the range it calls them for.

namespace sorvel {

// Taylor coefficients 1/n!, alternating in sign.
inline constexpr double kSin3 = -1.0 / 6, kSin5 = 1.0 / 120, kSin7 = -1.0 / 5040,
                        kSin9 = 1.0 / 362880, kSin11 = -1.0 / 39916800, kSin13 = 1.0 / 6227020800,
                        kSin15 = -1.0 / 1307674368000, kSin17 = 1.0 / 355687428096000;
inline constexpr double kSin19 = -1.0 / 121645100408832000, kSin21 = 1.0 / 51090942171709440000.0;
inline constexpr double kCos4 = 1.0 / 24, kCos6 = -1.0 / 720, kCos8 = 1.0 / 40320,
                        kCos10 = -1.0 / 3628800, kCos12 = 1.0 / 479001600,
                        kCos14 = -1.0 / 87178291200, kCos16 = 1.0 / 20922789888000;

// Taylor polynomials of sin r and cos r for |r| <= pi/4 + 2^-27 (r2 = r r).
[[gnu::always_inline]] inline double SinPolynomial(double r, double r2) {
  return r + r * r2 *
                 (kSin3 +
                  r2 * (kSin5 +
                        r2 * (kSin7 +
                              r2 * (kSin9 +
                                    r2 * (kSin11 + r2 * (kSin13 + r2 * (kSin15 + r2 * kSin17)))))));
}
[[gnu::always_inline]] inline double CosPolynomial(double r2) {
  return (1.0 - 0.5 * r2) +
         r2 * r2 *
             (kCos4 +
              r2 * (kCos6 +
                    r2 * (kCos8 + r2 * (kCos10 + r2 * (kCos12 + r2 * (kCos14 + r2 * kCos16))))));
}

// Taylor polynomial of sin r to r^21 for |r| <= pi/2 + 2^-24.
[[gnu::always_inline]] inline double LongSinPolynomial(double r, double r2) {
  return r +
         r * r2 *
             (kSin3 +
              r2 *
                  (kSin5 +
                   r2 * (kSin7 +
                         r2 * (kSin9 +
                               r2 * (kSin11 +
                                     r2 * (kSin13 +
                                           r2 * (kSin15 +
                                                 r2 * (kSin17 + r2 * (kSin19 + r2 * kSin21)))))))));
}

}  // namespace sorvel
