// The walks and counts presolve makes after its reductions, on hand-built
// trees and problems: the gated walks of the stages
// (rand_use1, randprop, nrand) and their comparators, nzcount under both
// bound choices and its count (and placing) of the writer's Jacobian,
// vq_setup.
#include "presolve/stages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/expr.h"
#include "presolve/presolve.h"
#include "presolve/presolve_fixture.h"
#include "presolve/randstage.h"
#include "solver/nlwrite.h"
#include "support/list.h"
#include "support/sort.h"

namespace vexo {
namespace {

using test::PresolveTest;

class Walks : public PresolveTest {
 protected:
  static expr* var(int j, uint32_t flags = EF_VARS) {
    expr* e = new_expr(opword(OPVARVAL146, flags | EF_NUMERIC), nullptr);
    e->L.i = j;
    return e;
  }
  static expr* op(int code, expr* a, expr* b, uint32_t flags = EF_VARS) {
    return new_expr(opword(code, flags | EF_NUMERIC), a, b);
  }
};

TEST_F(Walks, GatedWalksSkipSubtreesWithoutTheirFlags) {
  uint16_t vstat[3] = {0, VS_RANDOM, 0};
  // x0 + x1 with the random x1 under an op word that shows no variables.
  expr* hidden = op(OPPLUS, var(0), var(1), 0);
  EXPECT_EQ(rand_use1(hidden, vstat), 0);
  expr* shown = op(OPPLUS, var(0), var(1));
  EXPECT_EQ(rand_use1(shown, vstat), 1);

  uint8_t part[3] = {1, 1, 1};
  uint16_t st[3] = {0, 0x200, 0};
  int32_t out[3];
  rp_info r{nullptr, part, st, out, 0, 0x40};
  expr* e = op(OPPLUS, var(0, EF_RANDVAR), op(OPMULT, var(1, EF_RANDVAR),
                                              var(2, EF_RANDVAR), EF_RANDVAR),
               EF_RANDVAR);
  randprop(e, &r);
  ASSERT_EQ(r.out - out, 2);  // x1 has 0x200
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 2);
  EXPECT_EQ(st[0], 0x40u);
  EXPECT_EQ(st[1], 0x200u);
}

TEST_F(Walks, NrandKeepsTheLargestStageAndFlagsTheEntityOnce) {
  double stage[3] = {2, 5, 3};
  uint8_t flagged[1] = {0};
  stage_info s{};
  s.flagged = flagged;
  s.stage = stage;
  s.entity = 0;
  s.maxvar = -1;
  s.hi = 1;
  EXPECT_EQ(nrand(op(OPPLUS, var(0), op(OPMULT, var(1), var(2))), &s), 0);
  EXPECT_EQ(s.maxstage, 5);
  EXPECT_EQ(s.maxvar, 1);
  ASSERT_NE(s.raised, nullptr);
  EXPECT_EQ(s.raised->next, nullptr);
  free_list(s.raised);
}

TEST_F(Walks, StageComparatorsPutZeroFirst) {
  std::vector<double> d = {3, 0, 1, 0, 2};
  std::qsort(d.data(), d.size(), sizeof(double), jstage_cmp);
  EXPECT_EQ(d, (std::vector<double>{0, 0, 1, 2, 3}));
  // By stage, equal stages by index; stages far apart do not overflow.
  int32_t stages[5] = {4, 1, 2147483647, 1, -2147483647};
  std::vector<int32_t> ix = {3, 2, 0, 1, 4};
  qsortv(ix.data(), ix.size(), sizeof(int32_t), stgcmp, stages);
  EXPECT_EQ(ix, (std::vector<int32_t>{4, 1, 3, 0, 2}));
}

TEST_F(Walks, NzcountIsTheSameUnderBothBoundChoicesAndCountsRanges) {
  parse_text(test::lp_model);
  test::plain_problem p = test::lp_problem();
  p.cons[0].lb = 1;  // c1 a range, c2 an equality
  p.cons[1].lb = 6;
  AC* ac = collected(p);
  presolve(ac, 10);
  EXPECT_EQ(ac->shape_work.nonzeros, 4);
  EXPECT_EQ(ac->shape_alt.nonzeros, 4);
  EXPECT_EQ(ac->grad_nonzeros, 2);
  EXPECT_EQ(ac->shape_work.n_range, 1);
  EXPECT_EQ(ac->shape_work.n_eq, 1);
  EXPECT_EQ(ac->shape_alt.n_eq, 1);
  EXPECT_EQ(ac->n_range_con, 1);
}

// For an nl file to come, presolve's last count places the writer's
// Jacobian (col1count_ahead) by the rows' counts of terms in variables
// not fixed: the file is the one the write gives when it places the terms
// itself.  For an MPS file the terms are counted only.
TEST_F(Walks, TheLastCountPlacesTheJacobianOfAnNlFileToCome) {
  parse_text(
      "var x; var y; var z; var w; s.t. c: x + y >= 7;\n"
      "s.t. e: z <= 0; s.t. c1: y + w <= 40;\n"
      "minimize o: x + 2 * y + 3 * w;\n");
  const double inf = Infinity;
  test::plain_problem p;
  p.vars = {
      {"x", 0, 10, 0x84}, {"y", 0, inf, 0}, {"z", 0, 1, 0}, {"w", 0, 1, 0}};
  p.cons = {{"c", 7, inf, {{0, 1}, {1, 1}}, 0, 0, nullptr},
            {"e", -inf, 0, {{2, 1}}, 0, 0, nullptr},
            {"c1", -inf, 40, {{1, 1}, {3, 1}}, 0, 0, nullptr}};
  p.objs = {{"o", 0, 0, {{0, 1}, {1, 2}, {3, 3}}, 0, 0, nullptr}};
  for (const char* form : {"bahead", "mahead"}) {
    outopt = form;
    AC* ac = collected(p);
    ac->var_init_val[0] = 5;
    auto r = run(ac, 10);
    outopt = "";
    ASSERT_FALSE(r.aborted) << r.err;
    ASSERT_EQ(ac->n_var_sent, 2);
    const jacsort* J = ac->jac_sorted;
    ASSERT_NE(J, nullptr);
    if (form[0] == 'm') {
      EXPECT_EQ(J->col, nullptr);
      EXPECT_NE(J->kcum, nullptr);
      continue;
    }
    ASSERT_NE(J->col, nullptr);
    std::string ahead = written(ac, "ahead");
    EXPECT_EQ(ac->jac_sorted, J);
    jac_forget(ac);
    EXPECT_EQ(written(ac, "ahead"), ahead);
    EXPECT_NE(ahead.find("\nk1\n1\nJ0 2\n0 1\n1 1\nG0 2\n0 2\n1 3\n"),
              std::string::npos)
        << ahead;
  }
}

TEST_F(Walks, VqSetupQueuesTheNonlinearVariablesInOrder) {
  AC* ac = new_ac();
  ac->n_var = 3;
  ac->var_class = 2;
  Presolve P{};
  P.ac = ac;
  P.nvars = 3;
  P.nrows = 1;
  ps_scratch s{};
  s.self_k = -1;
  P.scratch = &s;
  varref* nl[3] = {new_varref(nullptr, 0, 1), nullptr,
                   new_varref(nullptr, 0, 1)};
  P.nlcols = nl;
  vq_setup(&P);
  EXPECT_EQ(P.nlinrows, 0);
  EXPECT_NE(P.linrows, nullptr);
  ASSERT_EQ(P.nvq, 2);
  EXPECT_EQ(P.vq[0], 0);
  EXPECT_EQ(P.vq[1], 2);
  for (int i = 0; i < s.n; ++i) del_mblk(s.k[i], s.blk[i]);
  free_varref(nl[0]);
  free_varref(nl[2]);
}

}  // namespace
}  // namespace vexo
