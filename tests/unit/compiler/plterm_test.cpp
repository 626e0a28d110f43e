// Values of piecewise-linear term records and the slope left for the
// derivatives (the records' reduction and messages are shown through the
// instantiating copy, ecopy_test).
#include "compiler/plterm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <random>
#include <vector>

#include "instance/varref.h"
#include "support/pool.h"
#include "test_util.h"

namespace vexo {
namespace {

// A record of slopes s0, b0, s1, ... as plcrunch leaves it.
struct term {
  explicit term(std::initializer_list<double> sb) {
    int k = htcl(sizeof(plterm) + 8 * sb.size());
    t = static_cast<plterm*>(new_mblk(k, 1));
    t->block_class = k;
    t->n_slopes = int32_t(sb.size() + 1) / 2;
    double* d = t->bs();
    for (double v : sb) *d++ = v;
  }
  ~term() { del_mblk(t->block_class, t); }
  plterm* t;
};

TEST(PlVal, ValuesOutwardFromZero) {
  struct row {
    std::initializer_list<double> sb;
    double x, value, slope;
  };
  for (const row& r : {
           row{{3}, -2, -6, 3},                 // one slope: s0 * x
           row{{-1, 0, 1}, 5, 5, 1},            // absolute value
           row{{-1, 0, 1}, -5, 5, -1},
           row{{-1, 0, 1}, 0, 0, 1},            // at 0: the slope right of 0
           row{{1, 2, 3, 5, 0}, 7, 2 + 9, 0},   // crosses two breakpoints
           row{{1, 2, 3, 5, 0}, 2, 2, 1},       // at a breakpoint: 0's side
           row{{2, -3, 1, -1, 4}, -5, -4 - 2 - 4, 2},  // leftward
       }) {
    term t(r.sb);
    EXPECT_EQ(plval(t.t, r.x), r.value) << r.x;
    EXPECT_EQ(*pl_slope, r.slope) << r.x;
  }
}

// The values at all breakpoints in one pass are plval's bit for bit
// (inexact sums, signed zeros): breakpoints on one side of 0 or both, at
// 0 and at -0, and equal breakpoints, where plval stops early.
TEST(PlVal, BreakpointValuesInOnePassAreItsOwn) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-3, 3);
  std::vector<std::vector<double>> cases = {
      {-1, 0, 1},                     // a breakpoint at 0
      {-1, -0.0, 1},                  // at -0
      {2, -0.0, 0},                   // a zero slope at -0
      {0.1, 0.3, 0.7, 0.9, -0.3},     // all positive
      {0.7, -2.1, -0.3, -1.1, 1.7},   // all negative
      {1, -1, 2, -1, 3, 2, 5},        // a repeated breakpoint
      {1, 0, 2, 0, 3},                // two at 0
      {1, -1, 0, 2, 3},               // -1 * 0 is -0, its value +0
      {-0.0, 1, 2, 2, 3},             // 1 * -0 likewise
  };
  for (int r = 0; r < 200; ++r) {  // random, rising, across 0
    int n = 2 + r % 7;
    std::vector<double> sb;
    double b = u(rng) - 2;
    for (int k = 0; k < n; ++k) {
      sb.push_back(u(rng) / 3);
      if (k + 1 < n) sb.push_back(b += std::fabs(u(rng)) / 7);
    }
    cases.push_back(sb);
  }
  for (const std::vector<double>& sb : cases) {
    int k = htcl(sizeof(plterm) + 8 * sb.size());
    auto* t = static_cast<plterm*>(new_mblk(k, 1));
    t->block_class = k;
    t->n_slopes = int32_t(sb.size() + 1) / 2;
    std::memcpy(t->bs(), sb.data(), 8 * sb.size());
    std::vector<double> v(sb.size() / 2);
    plval_breakpoints(t, v.data());
    for (size_t m = 0; m < v.size(); ++m) {
      double want = plval(t, sb[2 * m + 1]);
      EXPECT_EQ(std::memcmp(&v[m], &want, 8), 0)
          << "breakpoint " << m << " of " << sb.size() << " numbers: "
          << v[m] << " against " << want;
    }
    del_mblk(k, t);
  }
}

}  // namespace
}  // namespace vexo
