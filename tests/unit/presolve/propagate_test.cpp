// The width bound each row keeps for its scans (note_width): the scans
// skip a row whose slack covers it, so it must never fall below a term's
// exact width, whatever the rounding of the width and of the float it is
// kept in.
#include "presolve/propagate.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace vexo {
namespace {

TEST(NoteWidth, NeverBelowTheExactWidth) {
  const double inf = std::numeric_limits<double>::infinity();
  // (a, d): coefficients unit and not, of both signs, ranges that no float
  // holds exactly, a width past the floats' range.
  const double cases[][2] = {{1, 0.7},       {-1, 0.1},   {3, 0.1},
                             {-3, 0.1},      {0.7, 1e-3}, {1e-5, 7.3},
                             {1, 1 + 1e-12}, {2.5, 1e300}};
  for (const auto& c : cases) {
    float w[1] = {0};
    note_width(w, 0, c[0], c[1], true);
    // The exact product fits a long double's 64-bit mantissa.
    long double exact = std::fabs(static_cast<long double>(c[0])) * c[1];
    EXPECT_GE(static_cast<long double>(w[0]), exact) << c[0] << " " << c[1];
    // A narrower term leaves it as it is.
    float before = w[0];
    note_width(w, 0, c[0], c[1] / 2, true);
    EXPECT_EQ(w[0], before);
  }
  // No bound for a zero coefficient (its quotient is no bound) nor for an
  // infinite one (the width is no number).
  for (double a : {0.0, -0.0, inf}) {
    float w[1] = {0};
    note_width(w, 0, a, a == inf ? 0 : 1, true);
    EXPECT_EQ(w[0], HUGE_VALF) << a;
  }
}

}  // namespace
}  // namespace vexo
