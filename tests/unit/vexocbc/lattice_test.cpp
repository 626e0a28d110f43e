// Integer equations decided by their structure: verdicts of small systems
// (the edge cases of the reduction: dependent rows, numbers past the
// exact range), and the reformed problem's points taken back.
#include "vexocbc/lattice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vexo {
namespace {

const double INF = INFINITY;

// A problem of n columns, the last nint integer, free unless bounds are
// set after; rows as (terms, lo, hi); objective c (minimised) when given.
nl_problem make(int n, int nint, const std::vector<std::vector<nl_term>>& rows,
                const std::vector<std::pair<double, double>>& bounds,
                const std::vector<nl_term>& c = {}, bool has_obj = false) {
  nl_problem p;
  p.h.n_var = n;
  p.h.niv = nint;
  p.h.n_con = int(rows.size());
  p.var_lo.assign(n, -INF);
  p.var_hi.assign(n, INF);
  p.row_start.push_back(0);
  for (size_t i = 0; i < rows.size(); ++i) {
    for (const nl_term& t : rows[i]) p.row_terms.push_back(t);
    p.row_start.push_back(p.row_terms.size());
    p.row_lo.push_back(bounds[i].first);
    p.row_hi.push_back(bounds[i].second);
  }
  if (has_obj) {
    p.h.n_obj = 1;
    p.obj_sense.push_back(0);
    p.obj_const.push_back(0);
    p.obj_terms.push_back(c);
  }
  return p;
}

std::pair<double, double> eq(double b) { return {b, b}; }

double activity(const nl_problem& p, int i, const std::vector<double>& x) {
  double s = 0;
  for (size_t k = p.row_start[i]; k < p.row_start[i + 1]; ++k)
    s += p.row_terms[k].coef * x[p.row_terms[k].index];
  return s;
}

TEST(Lattice, VerdictsOfSystems) {
  const double big = 0x1p50;
  nl_problem bounded = make(2, 2, {{{0, 1}, {1, 2}}}, {eq(1)});
  bounded.var_lo[1] = 0;
  struct {
    const char* what;
    nl_problem p;
    lattice_verdict want;
  } cases[] = {
      {"rows' difference odd",
       make(3, 3, {{{0, 1}, {1, 2}}, {{0, 1}, {2, 4}}}, {eq(1), eq(2)}),
       lattice_verdict::INFEASIBLE},
      {"dependent rows that agree",
       make(2, 2, {{{0, 1}, {1, 1}}, {{0, 2}, {1, 2}}}, {eq(2), eq(4)}),
       lattice_verdict::SOLVED},
      {"dependent rows that do not",
       make(2, 2, {{{0, 1}, {1, 1}}, {{0, 3}, {1, 3}}}, {eq(2), eq(9)}),
       lattice_verdict::INFEASIBLE},
      // 0.1 x + 0.2 y is 0.1 (x + 2y) exactly in binary too
      {"objective flat on the solutions",
       make(2, 2, {{{0, 1}, {1, 2}}}, {eq(1)}, {{0, 0.1}, {1, 0.2}}, true),
       lattice_verdict::SOLVED},
      {"objective improving along the solutions",
       make(2, 2, {{{0, 3}, {1, 5}}}, {eq(1)}, {{0, 1}}, true),
       lattice_verdict::UNBOUNDED},
      {"a column in no row with a cost",
       make(3, 3, {{{0, 1}, {1, 2}}}, {eq(1)}, {{2, 1}}, true),
       lattice_verdict::UNBOUNDED},
      // x0 = 2^200: past the exact range, left to the search
      {"numbers past 2^100",
       make(5, 5,
            {{{0, 1}, {1, -big}},
             {{1, 1}, {2, -big}},
             {{2, 1}, {3, -big}},
             {{3, 1}, {4, -big}}},
            {eq(0), eq(0), eq(0), eq(1)}),
       lattice_verdict::UNDECIDED},
      {"a bounded column: not the system alone", bounded,
       lattice_verdict::UNDECIDED},
      {"a whole-number row beside an inequality",
       make(2, 2, {{{0, 1}, {1, 2}}, {{0, 1}}}, {eq(1), {-INF, 3}}),
       lattice_verdict::UNDECIDED},
      {"a continuous column in the row",
       make(2, 1, {{{0, 2}, {1, 2}}}, {eq(1)}), lattice_verdict::UNDECIDED},
  };
  for (auto& c : cases) {
    lattice_outcome r = decide_integer_equations(c.p);
    EXPECT_EQ(int(r.verdict), int(c.want)) << c.what;
    if (r.verdict != lattice_verdict::SOLVED) continue;
    for (int i = 0; i < c.p.h.n_con; ++i)
      EXPECT_EQ(activity(c.p, i, r.x), c.p.row_lo[i]) << c.what;
  }
}

TEST(Lattice, ReformedPointsComeBack) {
  // x + 2y = 1 (free integers, y <= 10), x - w <= 4 with w continuous
  // in [0, 1]: in z, the equation goes and y's bound is a row.
  nl_problem p = make(3, 2, {{{1, 1}, {2, 2}}, {{0, -1}, {1, 1}}},
                      {eq(1), {-INF, 4}}, {{1, 1}}, true);
  p.var_lo[0] = 0;
  p.var_hi[0] = 1;
  p.var_hi[2] = 10;
  lattice_outcome f = decide_integer_equations(p);
  ASSERT_EQ(int(f.verdict), int(lattice_verdict::UNDECIDED));
  ASSERT_TRUE(f.reformed);
  const nl_problem& q = f.q;
  EXPECT_EQ(q.h.n_var, 2);  // w and one z
  EXPECT_EQ(q.h.niv, 1);
  EXPECT_EQ(q.h.n_con, 2);  // the inequality and y's bound
  for (int i = 0; i < q.h.n_con; ++i) EXPECT_NE(q.row_lo[i], q.row_hi[i]);
  // every integer z gives a point of the equation; the rows of q hold
  // where those of p do, with the same objective
  for (double z : {-7.0, -1.0, 0.0, 3.0, 12.0}) {
    std::vector<double> zq = {0.5, z}, x;
    ASSERT_TRUE(lattice_point(f, zq, x));
    EXPECT_EQ(x[1] + 2 * x[2], 1);
    EXPECT_EQ(x[0], 0.5);
    for (int i = 0; i < q.h.n_con; ++i) {
      double a = activity(q, i, zq);
      bool holds_q = a >= q.row_lo[i] && a <= q.row_hi[i];
      bool holds_p = i == 0 ? activity(p, 1, x) <= 4 : x[2] <= 10;
      EXPECT_EQ(holds_q, holds_p) << "z " << z << " row " << i;
    }
    double obj_q = q.obj_const[0];
    for (const nl_term& t : q.obj_terms[0]) obj_q += t.coef * zq[t.index];
    EXPECT_EQ(obj_q, x[1]);
  }
}

}  // namespace
}  // namespace vexo
