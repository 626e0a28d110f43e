// The inline shortcuts of the directed arithmetic (a factor of 1 or -1, the
// fast path of a difference, the sum with an exact product), compiled as
// their callers are, without -frounding-math: each must give what the
// general routines, compiled with it, give for the same operands, whether
// the caller says it saw round-to-nearest in force or not.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "presolve/rounding.h"

namespace vexo {
namespace {

bool same_bits(double x, double y) {
  return std::memcmp(&x, &y, sizeof x) == 0 || (std::isnan(x) && std::isnan(y));
}

TEST(RoundingInline, UnitFactorsAndDifferencesMatchTheGeneralRoutines) {
  const double inf = std::numeric_limits<double>::infinity();
  const double big = std::numeric_limits<double>::max();
  const double den = std::numeric_limits<double>::denorm_min();
  // Cancellations, inexact sums both ways, zeros of both signs, operands
  // near the ends of the exponent range, infinities.
  const double vals[] = {0.,           -0.,      1.,      -1.,  0.1,
                         -0.1,         3.,       1e-30,   1e30, 1 + 0x1p-52,
                         -1 - 0x1p-52, 0x1p-900, 0x1p900, big,  -big,
                         den,          -den,     inf,     -inf};
  int bad = 0;
  // One result against the general routine's: x op y (op "*+": x * y + z).
  auto check = [&bad](double got, double want, double x, const char* op,
                      double y, double z, bool up) {
    if (same_bits(got, want) || ++bad >= 10) return;
    ADD_FAILURE() << x << " " << op << " " << y << " (" << z << ")"
                  << (up ? " up" : " down") << ": " << got << " vs " << want;
  };
  // near true (the caller saw round-to-nearest in force, as it is here)
  // only skips reading the mode: the results are the same bits.
  for (double b : vals)
    for (double c : vals)
      for (bool up : {false, true})
        for (bool near : {false, true}) {
          auto mac = [up, near](double x, double y, double z) {
            up ? macu(x, y, &z, near) : macl(x, y, &z, near);
            return z;
          };
          for (double a : {1., -1.}) {
            double want = fma_rounded(a, b, c, up, false);
            check(mac(a, b, c), want, a, "*+", b, c, up);
            check(mac(b, a, c), want, b, "*+", a, c, up);
            check(mac(b, c, a), fma_rounded(b, c, a, up, false), b, "*+", c,
                  a, up);
          }
          check(up ? diffu(b, c, near) : diffl(b, c, near),
                diff_rounded(b, c, up, false), b, "-", c, 0, up);
          check(up ? quotu(b, c, near) : quotl(b, c, near),
                quot_rounded(b, c, up, false), b, "/", c, 0, up);
          // A sum with an exact product that passed its caller's tests.
          if (rounding::safe_nz(b))
            check(add_dir(c, b, up, near), fma_rounded(1, b, c, up, false),
                  c, "+", b, 0, up);
        }
  EXPECT_EQ(bad, 0);
  // The steps themselves: 1 + 1e-30 lies strictly between two doubles.
  double lo = 1, hi = 1;
  macl(1, 1e-30, &lo);
  macu(1, 1e-30, &hi);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, std::nextafter(1., 2.));
}

}  // namespace
}  // namespace vexo
