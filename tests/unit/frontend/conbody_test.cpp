// Constraint bodies, complementarity and piecewise-linear terms built over
// variable references of small declared fixtures.
#include "frontend/conbody.h"

#include <gtest/gtest.h>

#include <string>

#include "eval/indexing.h"
#include "eval/optab.h"
#include "eval/set.h"
#include "frontend/decl.h"
#include "frontend/dummy.h"
#include "frontend/expr.h"
#include "frontend_fixture.h"
#include "support/format.h"
#include "support/list.h"
#include "support/machine.h"
#include "support/message.h"
#include "support/pool.h"
#include "support/scratch.h"
#include "support/symbol.h"
#include "test_util.h"

namespace vexo {
namespace {

// Comparison operators in the form the builders receive them, an opcode joined with flags; the
// three inequalities carry EF_NUMERIC and the equality carries none, and every test below expects
// all four to be accepted as written.
constexpr uint32_t LEw = opword(LE, EF_NUMERIC);
constexpr uint32_t GEw = opword(GE, EF_NUMERIC);
constexpr uint32_t EQw = opword(EQ, 0);
constexpr uint32_t LTw = opword(LT, EF_NUMERIC);

class Bodies : public ::testing::Test {
 public:
  // decl_reset restarts declaration numbering for each test. Cautions = 1 lets caution messages
  // print. strict_ineq_warn = 1 makes a strict inequality a logical constraint with a caution,
  // which is the default StrictInequalities relies on.
  void SetUp() override {
    test::start_session(false);
    decl_reset();
    Cautions = 1;
    strict_ineq_warn = 1;
    xd = decl("x");
    yd = decl("y");
  }
  static xnode* decl(const char* name) {
    // The record gets 64 spare bytes past the xnode. xrecomp_constr fills its head as a variable
    // declaration, so references to it look like references to a declared variable.
    xnode* d = static_cast<xnode*>(mem(sizeof(xnode) + 64));
    xrecomp_constr(d, Symbol(name, 1), nullptr, nullptr, DK_VAR, 1);
    return d;
  }
  // Each call builds a new reference node. Tests that compare node pointers must keep the node
  // from a single call.
  expr* x() { return new_expr(opword(OPVAR164, EF_NUMERIC | EF_VARS), xd); }
  expr* y() { return new_expr(opword(OPVAR164, EF_NUMERIC | EF_VARS), yd); }
  static expr* num(double v) { return new_num(v); }
  expr* sum() {
    // x + y, flagged as numeric and containing variables, so the body builders treat it as a
    // variable expression.
    return new_expr(opword(OPPLUS, EF_NUMERIC | EF_VARS), x(), y());
  }
  // A comparison chain a op b [op2 c] as relopchain leaves it (newest
  // first, op words between the operands).
  static list* chain(expr* a, uint32_t op = 0, expr* b = nullptr,
                     uint32_t op2 = 0, expr* c = nullptr) {
    // new_list takes the link first, so the head is the newest item. For example, chain(1, LE, x,
    // LE, 5) reads 5, LE, x, LE, 1 from its head.
    list* l = new_list(nullptr, a);
    if (op) l = new_list(new_list_int(l, static_cast<int32_t>(op)), b);
    if (op2) l = new_list(new_list_int(l, static_cast<int32_t>(op2)), c);
    return l;
  }
  // Runs f, expecting the one message text (empty: none).
  template <class F>
  static void expect_msg(const std::string& want, F f) {
    // The captured error text wraps each message as "\n\t" + text + "\n". An empty want means
    // nothing may be written at all.
    auto r = test::run_captured(f);
    EXPECT_EQ(r.err, want.empty() ? "" : "\n\t" + want + "\n");
  }

  xnode *xd, *yd;
};

TEST_F(Bodies, SingleComparisons) {
  expr* s = sum();
  expr* three = num(3);
  // The body keeps left minus right as one difference node under the direction code. R.p stays
  // null for a single comparison.
  expr* b = stbody(s, LEw, three, 0, nullptr, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->opword, CB_LE);
  EXPECT_EQ(b->R.p, nullptr);
  expr* d = b->L.e;
  EXPECT_EQ(d->opword, opword(OPMINUS, EF_CONST | EF_NUMERIC | EF_VARS));
  EXPECT_EQ(d->L.e, s);
  EXPECT_EQ(d->R.e, three);

  s = sum();
  three = num(3);
  // With >= the difference is still left minus right, here 3 - (x + y), and only the direction
  // code changes.
  b = stbody(three, GEw, s, 0, nullptr, 0);
  EXPECT_EQ(b->opword, CB_GE);
  EXPECT_EQ(b->L.e->L.e, three);
  EXPECT_EQ(b->L.e->R.e, s);

  // Reversed orientation: right minus left, direction exchanged.
  s = sum();
  three = num(3);
  b = stbody(s, LEw, three, 0, nullptr, STB_REVERSE);
  // x + y <= 3 becomes 3 - (x + y) under CB_GE, so the constant is now the left operand of the
  // difference.
  EXPECT_EQ(b->opword, CB_GE);
  EXPECT_EQ(b->L.e->L.e, three);

  b = stbody(x(), EQw, num(1), 0, nullptr, 0);
  EXPECT_EQ(b->opword, CB_EQ);
}

TEST_F(Bodies, DoubleInequalities) {
  expr* lo = num(1);
  expr* mid = x();
  expr* hi = num(5);
  expr* b = stbody(lo, LEw, mid, LEw, hi, 0);
  ASSERT_NE(b, nullptr);
  // 1 <= x <= 5 keeps x alone as L.e. The two bounds go in an R.e pair node with opword 0, lower
  // bound in L.e and upper bound in R.e.
  EXPECT_EQ(b->opword, CB_RANGE);
  EXPECT_EQ(b->L.e, mid);
  EXPECT_EQ(b->R.e->opword, 0u);
  EXPECT_EQ(b->R.e->L.e, lo);
  EXPECT_EQ(b->R.e->R.e, hi);
  // The descending form 5 >= x >= 1 is told apart by the code CB_RANGER.
  EXPECT_EQ(stbody(num(5), GEw, x(), GEw, num(1), 0)->opword, CB_RANGER);

  struct {
    uint32_t op, op2;
    bool varlo, varhi;
    const char* msg;
  } const bad[] = {
      {LEw, GEw, false, false,
       "double inequality must be ... <= ... <= ... or ... >= ... >= ..."},
      {EQw, EQw, false, false,
       "double inequality must be ... <= ... <= ... or ... >= ... >= ..."},
      {LEw, LEw, true, false,
       "nonconstant left-most expression in double inequality constraint"},
      {LEw, LEw, false, true,
       "nonconstant right-most expression in double inequality "
       "constraint"},
  };
  // Each case mixes directions, uses equalities, or puts a variable (y) at one end. Every one must
  // print its message and return null.
  for (const auto& c : bad) {
    SCOPED_TRACE(c.msg);
    // out starts non-null, so the check after the call proves that stbody returned null and did
    // not simply leave out untouched.
    expr* out = x();
    expect_msg(c.msg, [&] {
      out = stbody(c.varlo ? y() : num(1), c.op, x(), c.op2,
                   c.varhi ? y() : num(0), 0);
    });
    EXPECT_EQ(out, nullptr);
  }
}

TEST_F(Bodies, StrictInequalities) {
  // At level 2 a strict inequality is refused outright and the builder returns null.
  strict_ineq_warn = 2;
  expr* out = x();
  expect_msg("Constraint with strict inequality disallowed.",
             [&] { out = stbody(x(), LTw, num(3), 0, nullptr, 0); });
  EXPECT_EQ(out, nullptr);
  strict_ineq_warn = 1;
  expect_msg(
      "Caution: Treating strict inequality constraint as a logical "
      "constraint.",
      [&] { out = stbody(x(), LTw, num(3), 0, nullptr, 0); });
  ASSERT_NE(out, nullptr);
  // At level 1 the comparison is kept whole as a logical constraint, with the < relation itself
  // under L.e.
  EXPECT_EQ(out->opword, opword(OP_LOGCON, 0));
  EXPECT_EQ(opcode(out->L.e), LT);
  strict_ineq_warn = 0;
  // Level 0 gives the same logical constraint with no message at all.
  expect_msg("", [&] { out = stbody(x(), LTw, num(3), 0, nullptr, 0); });
  EXPECT_EQ(out->opword, opword(OP_LOGCON, 0));
}

TEST_F(Bodies, ComparisonChains) {
  // stbody1 reads the newest-first list from chain and restores source order, so the lower bound 1
  // is found at R.e->L.e.
  expr* b = stbody1(chain(num(1), LEw, x(), LEw, num(5)));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->opword, CB_RANGE);
  EXPECT_EQ(b->R.e->L.e->L.d, 1.0);  // source order restored
  expr* out = x();
  // A chain with no operator is a bare expression, which is neither an equality nor an inequality,
  // so it is refused.
  expect_msg("constraints must express an equality or 1 or 2 inequalities",
             [&] { out = stbody1(chain(x())); });
  EXPECT_EQ(out, nullptr);
}

TEST_F(Bodies, Complementarity) {
  // Captureless lambdas convert to plain function pointers. They take the fixture so that each
  // case builds fresh x() and y() nodes.
  struct {
    list* (*left)(Bodies*);
    list* (*right)(Bodies*);
    uint32_t kind;
  } const ok[] = {
      // 0 <= x complements y >= 0
      {[](Bodies* t) { return chain(num(0), LEw, t->x()); },
       [](Bodies* t) { return chain(t->y(), GEw, num(0)); }, CC_INEQ},
      // 1 <= x <= 2 complements y
      {[](Bodies* t) { return chain(num(1), LEw, t->x(), LEw, num(2)); },
       [](Bodies* t) { return chain(t->y()); }, CC_LEFT},
      // x complements y = 0
      {[](Bodies* t) { return chain(t->x()); },
       [](Bodies* t) { return chain(t->y(), EQw, num(0)); }, CC_RIGHT},
      // x >= 0 complements y >= 0
      {[](Bodies* t) { return chain(t->x(), GEw, num(0)); },
       [](Bodies* t) { return chain(t->y(), GEw, num(0)); }, CC_PLAIN},
  };
  for (const auto& c : ok) {
    expr* b = compldcl(c.left(this), c.right(this));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->opword, c.kind);
  }
  // A side with no comparison is wrapped in a CB_EXPR node whose L.e is the bare variable
  // reference.
  expr* b = compldcl(chain(x()), chain(y(), EQw, num(0)));
  EXPECT_EQ(b->L.e->opword, CB_EXPR);
  EXPECT_EQ(opcode(b->L.e->L.e), OPVAR164);

  expr* out = x();
  expect_msg(
      "complementarity constraints must involve exactly two "
      "inequalities\n\tor a single equality",
      [&] {
        // A double inequality beside a single one makes three inequalities, which is more than the
        // two allowed.
        out = compldcl(chain(num(0), LEw, x(), LEw, num(1)),
                       chain(y(), GEw, num(0)));
      });
  EXPECT_EQ(out, nullptr);
  auto r = test::run_captured([&] {
    out = compldcl(chain(x(), LTw, num(0)), chain(y(), GEw, num(0)));
  });
  // Only the start of the message is fixed here, so rfind at position 0 acts as a prefix test.
  EXPECT_EQ(r.err.rfind("\n\tInappropriate comparison operator <\n", 0), 0u)
      << r.err;
  EXPECT_EQ(out, nullptr);
}

TEST_F(Bodies, PiecewiseLinearTerms) {
  // <<1; 2, 3>> x: the lists in source order under 259, x under 260.
  expr* s = pllist(nullptr, nullptr, num(1));
  expr* bp = pllist(pllist(nullptr, nullptr, num(2)), nullptr, num(3));
  expr* v = x();
  // Slopes come first, breakpoints second, then the argument and an optional second argument z,
  // left null here.
  expr* pl = makepl(s, bp, v, nullptr);
  ASSERT_EQ(opcode(pl), OPPL);
  // Any term over a variable is marked nonlinear as well as numeric.
  EXPECT_EQ(eflags(pl), EF_NUMERIC | EF_NONLIN | EF_VARS);
  expr* lists = pl->L.e;
  EXPECT_EQ(lists->opword, opword(OP_PLLISTS, EF_NUMERIC));
  // Slope and breakpoint entries hold their values in R.e, and further entries of a list follow
  // through next.
  EXPECT_EQ(lists->L.e->R.e->L.d, 1.0);
  EXPECT_EQ(lists->R.e->R.e->L.d, 2.0);
  EXPECT_EQ(lists->R.e->next->R.e->L.d, 3.0);
  EXPECT_EQ(lists->L.e->opword, opword(OP_PLENTRY, EF_NUMERIC));
  EXPECT_EQ(pl->R.e->opword, opword(OP_PLARGS, EF_NUMERIC));
  EXPECT_EQ(pl->R.e->L.e, v);
  EXPECT_EQ(pl->R.e->R.e, nullptr);

  // A constant argument keeps the term numeric without variables.
  pl = makepl(pllist(nullptr, nullptr, num(1)),
              pllist(nullptr, nullptr, num(2)), num(4), nullptr);
  // With a constant argument neither EF_VARS nor EF_NONLIN is set.
  EXPECT_EQ(eflags(pl), EF_NUMERIC);

  // <<1; 2, 3>>(x*y) is refused and stands as 0.
  expr* out = nullptr;
  expect_msg(
      "v other than simple or subscripted variable in "
      "<<...;...>>(v)\n\tTreating this <<...;...>>(...) as zero.",
      [&] {
        // A product is not a plain or subscripted variable reference, so the term is refused and
        // an OPNUM node with value 0 stands in its place.
        out = makepl(pllist(nullptr, nullptr, num(1)),
                     pllist(pllist(nullptr, nullptr, num(2)), nullptr, num(3)),
                     new_expr(opword(OPMULT, EF_NUMERIC | EF_VARS | EF_NONLIN),
                              x(), y()),
                     nullptr);
      });
  EXPECT_EQ(opcode(out), OPNUM);
  EXPECT_EQ(out->L.d, 0.0);
  expect_msg(
      "<<...;...>>(v,z) has a variable in z\n\tTreating this "
      "<<...;...>>(...) as zero.",
      [&] {
        // Here the argument x is allowed, but the second argument y contains a variable, so the
        // term again becomes 0.
        out = makepl(pllist(nullptr, nullptr, num(1)),
                     pllist(nullptr, nullptr, num(2)), x(), y());
      });
  EXPECT_EQ(opcode(out), OPNUM);
}

TEST_F(Bodies, VariablesAndUnorderedSetsInLists) {
  expr* v = num(7);
  expr* out = nullptr;
  auto r = test::run_captured([&] {
    // The variable y sits in the breakpoint list, while the argument is the constant 7.
    out = makepl(pllist(nullptr, nullptr, num(1)),
                 pllist(nullptr, nullptr, y()), v, nullptr);
  });
  EXPECT_NE(r.err.find("In declarations, variables may not appear in slope "
                       "or breakpoint lists\n\tof piecewise-linear "
                       "terms.\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(out, v);  // the term becomes its argument alone

  symbol* i = Symbol("i", 0);
  // index_item binds the dummy i in a new scope over an enumerated set, which is not ordered.
  Index* ix = index_item(nullptr, new_expr(opword(OP_NAME), i), new_enum());
  set_spec* ss = new set_spec(ix, nullptr, 1);
  expr* e = nullptr;
  expect_msg("iteration over unordered set within <<...;...>>",
             [&] { e = pllist(nullptr, ss, num(1)); });
  EXPECT_EQ(e->L.ss, ss);
  EXPECT_EQ(i->binding, nullptr);  // the scope is closed
}

}  // namespace
}  // namespace vexo
