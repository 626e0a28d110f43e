// The width bound each row keeps for its scans (note_width, and
// note_unit_width for unit coefficients): the scans skip a row whose slack
// covers it, so it must never fall below a term's exact width, whatever
// the rounding of the width and of the code it is kept in.  The activity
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
  // (a, d): coefficients unit and not, of both signs, ranges that no code
  // holds exactly, a width past the codes' range and one below it.
  const double cases[][2] = {{1, 0.7},       {-1, 0.1},    {3, 0.1},
                             {-3, 0.1},      {0.7, 1e-3},  {1e-5, 7.3},
                             {1, 1 + 1e-12}, {2.5, 1e300}, {1, 1e-300}};
  for (const auto& c : cases) {
    uint8_t w[1] = {0};
    note_width(w, 0, c[0], c[1], true);
    // The exact product fits a long double's 64-bit mantissa.
    long double exact = std::fabs(static_cast<long double>(c[0])) * c[1];
    EXPECT_GE(static_cast<long double>(width_of(w[0])), exact)
        << c[0] << " " << c[1];
    // Never more than half as wide again, within the codes' range.
    if (exact > 1e-19 && exact < 1e18) {
      EXPECT_LE(static_cast<long double>(width_of(w[0])), 1.5L * exact)
          << c[0] << " " << c[1];
    }
    // A narrower term leaves it as it is.
    uint8_t before = w[0];
    note_width(w, 0, c[0], c[1] / 2, true);
    EXPECT_EQ(w[0], before);
  }
  // Powers of two and 1.5 times them are kept exactly; past them, the
  // next code.
  for (double v : {1.0, 1.5, 2.0, 0.25, 0.375, 1024.0, 0x1p-64, 0x1.8p62}) {
    EXPECT_EQ(width_of(width_code(v)), v) << v;
    EXPECT_GT(width_code(std::nextafter(v, inf)), width_code(v)) << v;
  }
  EXPECT_EQ(width_code(0), 0);
  EXPECT_EQ(width_code(std::nextafter(0x1.8p62, inf)), 255);
  EXPECT_EQ(width_of(255), inf);
  // A unit coefficient's width taken from its column's code
  // (note_unit_width) is the one note_width keeps.
  for (double d : {0.7, 0.1, 1 + 1e-12, 1e300, inf})
    for (double a : {1.0, -1.0}) {
      uint8_t w[2] = {0, 0};
      note_width(w, 0, a, d, true);
      note_unit_width(w, 1, d, width_code(d));
      EXPECT_EQ(w[0], w[1]) << a << " " << d;
      note_unit_width(w, 1, d / 2, width_code(d / 2));
      EXPECT_EQ(w[0], w[1]) << a << " " << d;
    }
  // No bound for a zero coefficient (its quotient is no bound) nor for an
  // infinite one (the width is no number).
  for (double a : {0.0, -0.0, inf}) {
    uint8_t w[1] = {0};
    note_width(w, 0, a, a == inf ? 0 : 1, true);
    EXPECT_EQ(width_of(w[0]), inf) << a;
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
