// Composition of piecewise-linear terms: random outer and inner terms,
// each composed term (plus the constant it drops) against the outer term
// evaluated at the inner value, at the bends and between them.  The Big-M
// bounds that linearisation gives a variable's infinite bounds, and their
// count.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "compiler/plterm.h"
#include "instance/names.h"
#include "instance/varref.h"
#include "presolve/linadd.h"
#include "presolve/pllin.h"
#include "presolve/presolve_fixture.h"
#include "support/pool.h"

namespace vexo {
namespace {

using test::plain_problem;
using test::PresolveTest;

// A term of the given slopes and increasing breakpoints.
plterm* term(const std::vector<double>& s, const std::vector<double>& b) {
  int32_t n = int32_t(s.size());
  int k = htcl(sizeof(plterm) + sizeof(double) * size_t(2 * n - 1));
  auto* t = static_cast<plterm*>(new_mblk(k, 1));
  t->block_class = k;
  t->n_slopes = n;
  for (int32_t i = 0; i < n; ++i) {
    t->bs()[2 * i] = s[size_t(i)];
    if (i + 1 < n) t->bs()[2 * i + 1] = b[size_t(i)];
  }
  return t;
}

plterm* random_term(std::mt19937& rng, int n) {
  std::uniform_real_distribution<double> slope(-3, 3), gap(0.2, 2);
  std::vector<double> s, b;
  double x = -4 + gap(rng);
  for (int i = 0; i < n; ++i) {
    // Some slopes repeat or vanish, some breakpoints sit at 0.
    s.push_back(i && rng() % 5 == 0 ? s.back() : rng() % 7 ? slope(rng) : 0);
    if (i + 1 < n) {
      b.push_back(rng() % 6 ? x : 0);
      x = std::max(x, b.back()) + gap(rng);
    }
  }
  for (size_t i = 1; i < b.size(); ++i)
    if (b[i] <= b[i - 1]) b[i] = b[i - 1] + 0.5;
  return term(s, b);
}

class PlCompose : public PresolveTest {};

TEST_F(PlCompose, MatchesTheOuterTermAtTheInnerValue) {
  std::mt19937 rng(4821);
  std::uniform_real_distribution<double> coef(-2, 2), at(-12, 12);
  for (int c = 0; c < 300; ++c) {
    plterm* f = random_term(rng, 1 + int(rng() % 5));
    plterm* g = random_term(rng, 1 + int(rng() % 5));
    double alpha = coef(rng), beta = rng() % 8 ? coef(rng) : 0;
    double at0 = 0;
    plterm* h = plcompose(f, g, alpha, beta, &at0);
    EXPECT_DOUBLE_EQ(at0, plval(f, alpha));
    EXPECT_EQ(plval(h, 0), 0);
    // Every bend of h is a true bend: neighbouring slopes differ.
    for (int32_t i = 1; i < h->n_slopes; ++i)
      EXPECT_NE(h->bs()[2 * i], h->bs()[2 * i - 2]);
    std::vector<double> xs;
    for (int i = 0; i < 40; ++i) xs.push_back(at(rng));
    for (int32_t i = 0; i + 1 < h->n_slopes; ++i)
      xs.push_back(h->bs()[2 * i + 1]);
    for (double x : xs) {
      double want = plval(f, alpha + beta * plval(g, x));
      EXPECT_NEAR(plval(h, x) + at0, want, 1e-9 * (1 + std::fabs(want)))
          << "case " << c << " at " << x;
    }
    del_mblk(f->block_class, f);
    del_mblk(g->block_class, g);
    del_mblk(h->block_class, h);
  }
}

class PlBigM : public PresolveTest {};

// x in row c: f(x) + w within [rlb, rub].  A non-convex f takes binaries
// and open ends that need x's bounds finite: each infinite bound is
// replaced by b0 - M or b(last) + M and counted; M is pl_bigM, or twice
// the largest bound or breakpoint when that reaches M / 2.  A convex f in
// a <= row needs no bound, unless pl_linearize's mode (3) makes x's
// bounds the outer points.
TEST_F(PlBigM, InfiniteBoundsAreReplacedAndCounted) {
  struct {
    int mode;
    double lb, ub;
    std::vector<double> slopes, bps;
    double rlb, rub;
    int used;
    double want_lb, want_ub;
  } cases[] = {
      {1, negInfinity, 10, {1, -1, 1}, {0, 2}, 0, Infinity, 1, -1e6, 10},
      {1, negInfinity, Infinity, {1, -1, 1}, {0, 2}, 0, Infinity, 2, -1e6,
       2 + 1e6},
      {1, -5, 10, {1, -1, 1}, {0, 2}, 0, Infinity, 0, -5, 10},
      {1, -5, Infinity, {1, -1, 1}, {0, 3e6}, 0, Infinity, 1, -5, 9e6},
      {1, negInfinity, Infinity, {1, 2, 3}, {0, 2}, negInfinity, 4, 0,
       negInfinity, Infinity},
      {3, negInfinity, Infinity, {1, 2, 3}, {0, 2}, negInfinity, 4, 2, -1e6,
       2 + 1e6},
  };
  parse_text("var x; var w;\ns.t. c: w >= 0;\n");
  for (const auto& c : cases) {
    plain_problem p;
    p.vars = {{"x", c.lb, c.ub, 0}, {"w", 0, 1, 0}};
    p.cons = {{"c", c.rlb, c.rub, {{1, 1}}, 0, 0, nullptr}};
    AC* ac = collected(p);
    ac->col_plterms = static_cast<plterm**>(new_mblk(ac->var_class, 1));
    plterm* t = term(c.slopes, c.bps);
    t->index = 0;
    ac->col_plterms[0] = t;
    pl_bigM = 1e6;
    pl_linearize = c.mode;
    auto r = run(ac, 0);
    ASSERT_FALSE(r.aborted) << r.err;
    EXPECT_EQ(bigM_used, c.used) << c.mode << " " << c.lb << " " << c.ub;
    EXPECT_EQ(ac->var_lb[0], c.want_lb) << c.mode << " " << c.lb;
    EXPECT_EQ(ac->var_ub[0], c.want_ub) << c.mode << " " << c.ub;
  }
  pl_linearize = 0;
  pl_bigM = 0;
}

// The text of a generated name (its recipe read as a row's name).
std::string text_of(const char* tail, setmem* subs = nullptr) {
  xname n{nullptr, subs, tail};
  return xwho(&n);
}

// The name of one tag after the entities first, second and k, made as
// the linearisations make theirs (a set of tags, here of one).
template <size_t N>
const char* tag_name(const xname* first, const xname* second,
                     const char (&tag)[N], int k) {
  const gen_tags t = make_gen_tags(1u, tag);
  return dname_tags(first, second, k, t).at(0);
}

// Generated names' recipes fill blocks that grow as a large linearisation
// names its rows and columns: every name reads whole while later names
// go into new blocks, and the blocks start small again after the
// problem's names are freed.
TEST_F(PresolveTest, GeneratedNamesStayWholeAcrossTextBlocks) {
  xname e[2] = {{nullptr, nullptr, "(c[1]@x)"}, {nullptr, nullptr, "y"}};
  auto expect = [&](int i) {
    std::string s =
        std::string("(") + e[i % 2].tail() + "@" + (i % 3 ? "lambda" : "def");
    int k = i / 2 + 1;
    return k > 1 ? s + "_" + std::to_string(k) + ")" : s + ")";
  };
  for (int round = 0; round < 2; ++round) {
    // About 4 MB of names: several blocks.
    std::vector<const char*> made;
    for (int i = 0; i < 200000; ++i)
      made.push_back(i % 3 ? tag_name(&e[i % 2], nullptr, "lambda", i / 2 + 1)
                           : tag_name(&e[i % 2], nullptr, "def", i / 2 + 1));
    for (int i = 0; i < 200000; ++i)
      ASSERT_EQ(text_of(made[size_t(i)]), expect(i));
    // Sets of tags, each source with its slots in one stretch.
    static constexpr gen_tags set = make_gen_tags(5u, "def", "no", "lambda");
    static_assert(set.off[1] == 0, "a tag not chosen has no slot");
    std::vector<gen_names> sets(100000);
    for (int i = 0; i < 100000; ++i)
      sets[size_t(i)] = dname_tags(&e[i % 2], nullptr, i + 1, set);
    for (int i = 0; i < 100000; ++i) {
      std::string s = std::string("(") + e[i % 2].tail() + "@";
      std::string k = i ? "_" + std::to_string(i + 1) + ")" : ")";
      ASSERT_EQ(text_of(sets[size_t(i)].at(0)), s + "def" + k);
      ASSERT_EQ(text_of(sets[size_t(i)].at(2)), s + "lambda" + k);
    }
    gen_names_free();
  }
}

// Names whose entities are of many lengths, with tags of one and of
// several to a source and with and without the "_k": each whole, and
// unchanged by the names made after it; a name's length is what it
// writes.
TEST_F(PresolveTest, GeneratedNamesOfEveryPrefixLength) {
  struct made_name {
    const char* tail;
    std::string want;
  };
  std::vector<made_name> made;
  std::vector<std::string> tails;  // the entities' texts stay while used
  for (size_t len : {0, 1, 7, 13, 14, 15, 16, 17, 31, 32, 33, 300, 700})
    tails.push_back(std::string(len, 'a') + "z");
  for (size_t i = 0; i < tails.size(); ++i) {
    xname a{nullptr, nullptr, tails[i].c_str()};
    xname b{nullptr, nullptr, tails[tails.size() - 1 - i].c_str()};
    for (int k : {1, 2, 12345}) {
      std::string end = k > 1 ? "_" + std::to_string(k) + ")" : ")";
      std::string one = "(" + tails[i] + "@";
      std::string two = one + tails[tails.size() - 1 - i] + "@";
      made.push_back({tag_name(&a, nullptr, "b", k), one + "b" + end});
      made.push_back(
          {tag_name(&a, nullptr, "lambda", k), one + "lambda" + end});
      made.push_back({tag_name(&a, nullptr, "fifteen_chars__", k),
                      one + "fifteen_chars__" + end});
      made.push_back({tag_name(&a, nullptr, "b", k), one + "b" + end});
      made.push_back({tag_name(&a, &b, "def", k), two + "def" + end});
      // A set of tags, then one more name of the same source.
      static constexpr gen_tags set =
          make_gen_tags(3u, "fifteen_chars__", "bound");
      const gen_names nm = dname_tags(&a, &b, k, set);
      made.push_back({nm.at(0), two + "fifteen_chars__" + end});
      made.push_back({nm.at(1), two + "bound" + end});
      made.push_back({tag_name(&a, &b, "sos2", k), two + "sos2" + end});
    }
  }
  for (const made_name& m : made) {
    EXPECT_EQ(text_of(m.tail), m.want);
    EXPECT_EQ(gen_text_length(m.tail), m.want.size());
  }
  gen_names_free();
}

// A name keeps its entities: it reads the same after the array they came
// from grows (the array moves, its old room is reused) and its entries
// change; a name made through another generated name (with and without a
// subscript) spells that name out; after the names are freed, names of
// the same entities are made afresh.
TEST_F(PresolveTest, GeneratedNamesKeepTheirEntities) {
  parse_text("var x; var w;\ns.t. c: w >= 0;\n");
  plain_problem p;
  p.vars = {{"x", 0, 1, 0}, {"w", 0, 1, 0}};
  p.cons = {{"c", 0, Infinity, {{1, 1}}, 0, 0, nullptr}};
  AC* ac = collected(p);
  for (int round = 0; round < 2; ++round) {
    static constexpr gen_tags tags = make_gen_tags(3u, "lambda", "def");
    const gen_names nm =
        dname_tags(&ac->con_names[0], &ac->var_names[1], 2, tags);
    const char* lam = nm.at(0);
    const char* def = nm.at(1);
    EXPECT_EQ(text_of(lam, sm_gen(4)), "(c@w@lambda_2)[4]");
    xname old = ac->var_names[1];
    int32_t kold = ac->var_names_class, k = kold;
    nam_upgrade(int32_t((size_t{8} << kold) / sizeof(xname)) + 1, ac->n_var, &k,
                &ac->var_names);
    ASSERT_GT(k, kold);
    ac->var_names_class = k;
    ac->var_names[1] = ac->var_names[0];
    void* scribble = new_mblk(kold);  // reuses the freed room
    std::memset(scribble, 0x5a, size_t{8} << kold);
    EXPECT_EQ(text_of(lam, sm_gen(4)), "(c@w@lambda_2)[4]");
    EXPECT_EQ(text_of(def), "(c@w@def_2)");
    del_mblk(kold, scribble);
    ac->var_names[1] = old;
    // Through generated names, twice over.
    xname g{nullptr, sm_gen(3), lam}, d{nullptr, nullptr, def};
    const char* two = tag_name(&g, &d, "b", 1);
    EXPECT_EQ(text_of(two), "((c@w@lambda_2)[3]@(c@w@def_2)@b)");
    xname t{nullptr, nullptr, two};
    EXPECT_EQ(text_of(tag_name(&t, nullptr, "sos1", 3)),
              "(((c@w@lambda_2)[3]@(c@w@def_2)@b)@sos1_3)");
    // Entities that differ only in the member, or in having one, name
    // apart.
    xname g4{nullptr, sm_gen(4), lam}, g0{nullptr, nullptr, lam};
    const char* n3 = tag_name(&g, nullptr, "b", 1);
    const char* n4 = tag_name(&g4, nullptr, "b", 1);
    const char* n0 = tag_name(&g0, nullptr, "b", 1);
    EXPECT_EQ(text_of(n3), "((c@w@lambda_2)[3]@b)");
    EXPECT_EQ(text_of(n4), "((c@w@lambda_2)[4]@b)");
    EXPECT_EQ(text_of(n0), "((c@w@lambda_2)@b)");
    gen_names_free();
  }
}

}  // namespace
}  // namespace vexo
