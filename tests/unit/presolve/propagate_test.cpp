// The width bound each row keeps for its scans (note_width, and
// note_unit_width for unit coefficients): the scans skip a row whose slack
// covers it, so it must never fall below a term's exact width, whatever
// the rounding of the width and of the float it is kept in.  The activity
// a term over [+0, ub] adds, taken without its end at +0 (vcontrib_lb0).
#include "presolve/propagate.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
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
  // A unit coefficient's width taken from its column's float
  // (note_unit_width) is the one note_width keeps.
  for (double d : {0.7, 0.1, 1 + 1e-12, 1e300, inf})
    for (double a : {1.0, -1.0}) {
      float w[2] = {0, 0};
      note_width(w, 0, a, d, true);
      note_unit_width(w, 1, d, width_float(d));
      EXPECT_EQ(w[0], w[1]) << a << " " << d;
      note_unit_width(w, 1, d / 2, width_float(d / 2));
      EXPECT_EQ(w[0], w[1]) << a << " " << d;
    }
  // No bound for a zero coefficient (its quotient is no bound) nor for an
  // infinite one (the width is no number).
  for (double a : {0.0, -0.0, inf}) {
    float w[1] = {0};
    note_width(w, 0, a, a == inf ? 0 : 1, true);
    EXPECT_EQ(w[0], HUGE_VALF) << a;
  }
}

// A term over [+0, ub] (vcontrib_lb0) adds to a row's activity exactly
// what vcontrib adds, bit for bit, zeros' signs included: the end at +0
// leaves the side it rounds into as it is.
TEST(ActivityTerms, LowerBoundZeroAddsWhatTheGeneralTermAdds) {
  const double inf = std::numeric_limits<double>::infinity();
  const double coefs[] = {1, -1, 0.3, -2.5, 0x1p-900, -0x1p900, DBL_MAX};
  const double ubs[] = {inf, 1, 0.7, 0x1p-1000, 1e300};
  const double acts[] = {0., -0., 1.5, -2, 1e-310, -inf};
  for (double a : coefs)
    for (double ub : ubs)
      for (double lo0 : acts)
        for (double hi0 : acts)
          for (bool near : {false, true}) {
            double lb[2] = {lo0, lo0}, hb[2] = {hi0, hi0};
            int32_t nl[2] = {0, 0}, nh[2] = {0, 0};
            Presolve P{};
            P.actlb = lb;
            P.actub = hb;
            P.ninflb = nl;
            P.ninfub = nh;
            vcontrib(&P, 0, a, 0., ub, near);
            vcontrib_lb0(&P, 1, a, ub, near);
            EXPECT_EQ(std::bit_cast<uint64_t>(lb[0]),
                      std::bit_cast<uint64_t>(lb[1]))
                << a << " " << ub << " " << lo0;
            EXPECT_EQ(std::bit_cast<uint64_t>(hb[0]),
                      std::bit_cast<uint64_t>(hb[1]))
                << a << " " << ub << " " << hi0;
            EXPECT_EQ(nl[0], nl[1]);
            EXPECT_EQ(nh[0], nh[1]);
          }
}

}  // namespace
}  // namespace vexo
