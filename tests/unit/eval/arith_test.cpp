/*
 * Tests for the expression evaluator's arithmetic, comparison, logical and pass-through operators.
 * Each case builds a small tree with the fixture helpers, evaluates it with number, logical or
 * eval, and checks the result. Numbers are compared bit for bit, so the sign of zero and NaN both
 * count. A bomb() operand stands in the branch that a short cut or conditional must skip. Some
 * tests replace a node's op function to see the order of evaluation or to feed unusual values.
 * Tests that get strings back release them and check that the reference counts return to where
 * they started.
 */
#include "eval/arith.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "eval_fixture.h"
#include "frontend/decl.h"
#include "session/startup.h"

namespace vexo {
namespace {

using test::bomb;
using test::cond;
using test::EvalTest;
using test::lit;
using test::loglit;
using test::node;
using test::num;
using test::numlit;
using test::str;
using Arith = EvalTest;

// Quiet NaN used both as an operand and as an expected result; expect_same accepts any NaN for it.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
using test::inf;
// The largest finite double, used to push trunc and round to the edge of the range.
constexpr double Max = std::numeric_limits<double>::max();

// Equal values, NaN equal to NaN, and -0 told from +0.
void expect_same(double got, double want, const char* what) {
  // NaN is checked with isnan because it never compares equal. Other values are compared by their
  // bits, which is what tells -0 from +0; plain == treats the two as equal.
  if (std::isnan(want))
    EXPECT_TRUE(std::isnan(got)) << what << ": " << got;
  else
    EXPECT_EQ(test::bits_of(got), test::bits_of(want))
        << what << ": " << got << " != " << want;
}

// One numeric case: a label for failure messages, a builder that makes a fresh tree, and the
// expected value.
struct numcase {
  const char* what;
  // A plain function pointer, so only lambdas that capture nothing can be stored in cases.
  expr* (*build)();
  double want;
};

// Binary node over two numeric literals; un below is its one-operand form.
expr* bin(int op, double l, double r) { return node(op, num(l), num(r)); }
expr* un(int op, double x) { return node(op, num(x)); }
// Builds the numeric literals as a list linked through next and gives its head to one node. For
// {3, 1, 2} the chain is 3 -> 1 -> 2.
expr* numlist(int op, std::initializer_list<double> xs) {
  expr* first = nullptr;
  // link always points at the slot the next literal goes into, so appending needs no special case
  // for the head.
  expr** link = &first;
  for (double x : xs) {
    *link = num(x);
    // Moves to the new literal's next field so that the following literal is chained after it.
    link = &(*link)->next;
  }
  // An empty list leaves first null, so the node gets no members; the min() and max() cases below
  // expect inf and -inf for that.
  return node(op, first);
}

TEST_F(Arith, NumericValues) {
  const numcase cases[] = {
      {"3 + 4", [] { return bin(OPPLUS, 3, 4); }, 7},
      {"3 - 4", [] { return bin(OPMINUS, 3, 4); }, -1},
      {"3 * 4", [] { return bin(OPMULT, 3, 4); }, 12},
      {"-(2)", [] { return un(OPUMINUS, 2); }, -2},
      {"3 less 5", [] { return bin(OPLESS, 3, 5); }, 0},
      {"5 less 3", [] { return bin(OPLESS, 5, 3); }, 2},
      {"NaN less 1", [] { return bin(OPLESS, NaN, 1); }, NaN},
      {"1 less NaN", [] { return bin(OPLESS, 1, NaN); }, NaN},
      {"abs(-3)", [] { return un(ABS, -3); }, 3},
      {"abs(-0)", [] { return un(ABS, -0.); }, -0.},
      {"abs(NaN)", [] { return un(ABS, NaN); }, NaN},
      {"floor(-2.5)", [] { return un(FLOOR, -2.5); }, -3},
      {"ceil(-2.5)", [] { return un(CEIL, -2.5); }, -2},
      {"min(3,1,2)",
       [] {
         return numlist(MINLIST, {3, 1, 2});
       },
       1},
      {"max(3,1,2)",
       [] {
         return numlist(MAXLIST, {3, 1, 2});
       },
       3},
      {"min(3,NaN,1)",
       [] {
         // NaN inside the list makes the result NaN. The two max cases below check this with NaN
         // first and with NaN last.
         return numlist(MINLIST, {3, NaN, 1});
       },
       NaN},
      {"max(NaN,5)",
       [] {
         return numlist(MAXLIST, {NaN, 5});
       },
       NaN},
      {"max(5,NaN)",
       [] {
         return numlist(MAXLIST, {5, NaN});
       },
       NaN},
      {"min()", [] { return numlist(MINLIST, {}); }, inf},
      {"max()", [] { return numlist(MAXLIST, {}); }, -inf},
      {"trunc(2.78,1)", [] { return bin(OPtrunc, 2.78, 1); }, 2.7},
      {"trunc(-2.78,1)", [] { return bin(OPtrunc, -2.78, 1); }, -2.7},
      {"trunc(-2.5,0)", [] { return bin(OPtrunc, -2.5, 0); }, -2},
      {"trunc(2.5,0)", [] { return bin(OPtrunc, 2.5, 0); }, 2},
      {"trunc(2.7,1)", [] { return bin(OPtrunc, 2.7, 1); }, 2.7},
      {"trunc(15,-1)", [] { return bin(OPtrunc, 15, -1); }, 10},
      {"trunc(5,-1)", [] { return bin(OPtrunc, 5, -1); }, 0},
      {"trunc(-5,-400)", [] { return bin(OPtrunc, -5, -400); }, -0.},
      {"trunc(NaN,0)", [] { return bin(OPtrunc, NaN, 0); }, NaN},
      {"trunc(NaN,2)", [] { return bin(OPtrunc, NaN, 2); }, NaN},
      // A value far below the unit: taking off half a unit lands exactly on
      // minus half a unit, which rounds a whole unit across zero.
      {"trunc(1e-20,3)", [] { return bin(OPtrunc, 1e-20, 3); }, 0},
      {"trunc(-1e-20,2)", [] { return bin(OPtrunc, -1e-20, 2); }, -0.},
      {"trunc(5e-324,1)", [] { return bin(OPtrunc, 5e-324, 1); }, 0},
      {"trunc(0.3,1)", [] { return bin(OPtrunc, 0.3, 1); }, 0.3},
      {"trunc(max,-308)", [] { return bin(OPtrunc, Max, -308); }, 1e308},
      {"trunc(max,1e9)", [] { return bin(OPtrunc, Max, 1e9); }, Max},
      {"trunc(-max,-1e9)", [] { return bin(OPtrunc, -Max, -1e9); }, -0.},
      // round follows the fixed-notation formatter: ties to even.
      {"round(2.75,1)", [] { return bin(OPround, 2.75, 1); }, 2.8},
      {"round(2.65,1)", [] { return bin(OPround, 2.65, 1); }, 2.6},
      {"round(0.125,2)", [] { return bin(OPround, 0.125, 2); }, 0.12},
      {"round(0.375,2)", [] { return bin(OPround, 0.375, 2); }, 0.38},
      {"round(1234.5,0)", [] { return bin(OPround, 1234.5, 0); }, 1234},
      {"round(1250,-2)", [] { return bin(OPround, 1250, -2); }, 1200},
      {"round(0.1,1e9)", [] { return bin(OPround, 0.1, 1e9); }, 0.1},
      {"round(7,-1e9)", [] { return bin(OPround, 7, -1e9); }, 0},
      {"round(0.5,0)", [] { return bin(OPround, 0.5, 0); }, 0},
      {"round(-1.5,0)", [] { return bin(OPround, -1.5, 0); }, -2},
      {"round(1e-20,3)", [] { return bin(OPround, 1e-20, 3); }, 0},
      {"round(-1e-20,2)", [] { return bin(OPround, -1e-20, 2); }, -0.},
      // The nearest multiple of 10^308 is beyond the range: the one that
      // fits, toward zero.
      {"round(max,-308)", [] { return bin(OPround, Max, -308); }, 1e308},
      {"round(-max,-308)", [] { return bin(OPround, -Max, -308); }, -1e308},
      {"round(9.6e307,-307)", [] { return bin(OPround, 9.6e307, -307); },
       1e308},
      {"round(max,1e9)", [] { return bin(OPround, Max, 1e9); }, Max},
      {"round(inf,-308)", [] { return bin(OPround, inf, -308); }, inf},
      {"precision(3.14159,3)", [] { return bin(OPprecision, 3.14159, 3); },
       3.14},
      {"precision(123456,2)", [] { return bin(OPprecision, 123456, 2); },
       120000},
  };
  // A fresh tree is built for each case, evaluated as a number and compared with expect_same.
  for (const numcase& c : cases) expect_same(number(c.build()), c.want, c.what);
}

// digit_count truncates toward zero (2.9 gives 2, -2.9 gives -2). Magnitudes beyond int32 saturate
// to INT32_MAX or INT32_MIN, and NaN goes to INT32_MIN.
TEST_F(Arith, DigitCountSaturates) {
  EXPECT_EQ(digit_count(2.9), 2);
  EXPECT_EQ(digit_count(-2.9), -2);
  EXPECT_EQ(digit_count(1e10), INT32_MAX);
  EXPECT_EQ(digit_count(-1e10), INT32_MIN);
  EXPECT_EQ(digit_count(NaN), INT32_MIN);
}

// Like numcase, but logical results are 64-bit integers.
struct logcase {
  const char* what;
  expr* (*build)();
  int64_t want;
};

// Both operands are logical literals; the int64 arguments are narrowed to int32 first.
expr* ll(int op, int64_t l, int64_t r) {
  return node(op, loglit(int32_t(l)), loglit(int32_t(r)));
}
// The right operand is a bomb, so these cases pass only if the operator settles its result from
// the left operand alone.
expr* lb(int op, int64_t l) { return node(op, loglit(int32_t(l)), bomb()); }

TEST_F(Arith, LogicalValues) {
  const logcase cases[] = {
      {"3 < 5", [] { return bin(LT, 3, 5); }, 1},
      {"5 <= 5", [] { return bin(LE, 5, 5); }, 1},
      {"NaN == NaN", [] { return bin(EQ, NaN, NaN); }, 0},
      {"NaN != NaN", [] { return bin(NE, NaN, NaN); }, 1},
      {"4 >= 5", [] { return bin(GE, 4, 5); }, 0},
      {"6 > 5", [] { return bin(GT, 6, 5); }, 1},
      {"binary 1.0000001", [] { return un(OP_ISLOGICAL, 1.0000001); }, 0},
      {"binary 1", [] { return un(OP_ISLOGICAL, 1); }, 1},
      {"binary -0", [] { return un(OP_ISLOGICAL, -0.); }, 1},
      {"integer -0", [] { return un(OP_ISINTEGER, -0.); }, 1},
      {"integer Infinity", [] { return un(OP_ISINTEGER, inf); }, 1},
      {"integer NaN", [] { return un(OP_ISINTEGER, NaN); }, 0},
      {"integer 2.5", [] { return un(OP_ISINTEGER, 2.5); }, 0},
      {"0 == NaN", [] { return un(OPTESTZ, NaN); }, 0},
      {"0 == -0", [] { return un(OPTESTZ, -0.); }, 1},
      {"NaN != 0", [] { return un(OPTESTNZ, NaN); }, 1},
      // Short cuts: the bomb operand is never evaluated.
      {"0 && ..", [] { return lb(OPAND, 0); }, 0},
      {"1 && 5", [] { return ll(OPAND, 1, 5); }, 5},
      {"1 || ..", [] { return lb(OPOR, 1); }, 1},
      {"0 || 7", [] { return ll(OPOR, 0, 7); }, 7},
      {"0 ==> ..", [] { return lb(OPIMPLIES, 0); }, 1},
      {"1 ==> 0", [] { return ll(OPIMPLIES, 1, 0); }, 0},
      {"1 <== ..", [] { return lb(OPIMPLIEDBY, 1); }, 1},
      {"0 <== 1", [] { return ll(OPIMPLIEDBY, 0, 1); }, 0},
      {"0 <== 0", [] { return ll(OPIMPLIEDBY, 0, 0); }, 1},
      {"1 <==> 3", [] { return ll(OP_IFF, 1, 3); }, 3},
      {"0 <==> 0", [] { return ll(OP_IFF, 0, 0); }, 1},
      {"0 <==> 2", [] { return ll(OP_IFF, 0, 2); }, 0},
      {"!0", [] { return node(OPNOT, loglit(0)); }, 1},
      {"!-1", [] { return node(OPNOT, loglit(-1)); }, 0},
  };
  // Each case's tree is evaluated with logical and compared exactly.
  for (const logcase& c : cases)
    EXPECT_EQ(logical(c.build()), c.want) << c.what;
}

// Negation looks at the low 32 bits of the truth value only.
TEST_F(Arith, NotTestsLow32Bits) {
  // A logical-literal node whose op is replaced to return 2^32. Its low 32 bits are all zero, so
  // NOT gives 1 even though the 64-bit value is nonzero.
  expr* high = new_expr(opword(OPLOGLIT));
  high->op = [](expr*, TVA*) -> eval_result { return {.i = int64_t{1} << 32}; };
  EXPECT_EQ(logical(node(OPNOT, high)), 1);
}

// A number never equals a string-valued symbol; a string never equals a
// numeric symbol, even with the same text; symbols compare by identity,
// strings by bytes.
TEST_F(Arith, SymbolAndStringComparisons) {
  // One comparison case: the opcode, already built operands, and the expected truth value.
  struct symcase {
    const char* what;
    int op;
    expr* l;
    expr* r;
    int64_t want;
  };
  const symcase cases[] = {
      {"3 == 'abc'", EQrs, num(3), lit("abc"), 0},
      {"3 != 'abc'", NErs, num(3), lit("abc"), 1},
      {"3 == 3", EQrs, num(3), numlit(3), 1},
      {"'abc' == 3", EQsr, lit("abc"), num(3), 0},
      {"'abc' != 3", NEsr, lit("abc"), num(3), 1},
      {"NaN != NaN member", NErs, num(NaN), numlit(NaN), 1},
      {"a == a", EQss, lit("a"), lit("a"), 1},
      {"a != b", NEss, lit("a"), lit("b"), 1},
      {"\"3\" == 3", EQcss, str("3"), numlit(3), 0},
      {"\"3\" != 3", NEcss, str("3"), numlit(3), 1},
      {"\"abc\" == abc", EQcss, str("abc"), lit("abc"), 1},
      {"abc == \"abd\"", EQscs, lit("abc"), str("abd"), 0},
      {"abc != \"abd\"", NEscs, lit("abc"), str("abd"), 1},
      {"\"ab\" == \"ab\"", EQcscs, str("ab"), str("ab"), 1},
      {"\"ab\" != \"ab\"", NEcscs, str("ab"), str("ab"), 0},
  };
  for (const symcase& c : cases) {
    // Each node is built around the case's own operands, which the loop below then inspects.
    EXPECT_EQ(logical(node(c.op, c.l, c.r)), c.want) << c.what;
    // The string literals got their references back.
    for (expr* x : {c.l, c.r})
      if (opcode(x) == OPSTR) {
        // The comparison releases every reference it took from the literal, leaving only the
        // literal's own.
        EXPECT_EQ(x->L.cs->refcnt, 1u) << c.what;
      }
  }
}

// The symbol operand of the mixed forms is evaluated first.
std::string order;
// Operands that note their tag (in R) when evaluated: a number in L, a
// symbol in L, a string copied from L.
expr* noted(expr* e, char tag) {
  // The tag goes in R so that the replacement functions can read it back from the node they are
  // given.
  e->R.i = tag;
  // Chooses one of three capture-free lambdas by opcode, which is why order is a global. Each one
  // appends its tag and then returns what that leaf would return: the number in L, the address of
  // the symbol cell, or the string.
  e->op = opcode(e) == OPNUM   ? [](expr* x, TVA*) -> eval_result {
    order += static_cast<char>(x->R.i);
    return {.d = x->L.d};
  }
          : opcode(e) == OPLIT ? [](expr* x, TVA*) -> eval_result {
              order += static_cast<char>(x->R.i);
              return {.sp = &x->L.sym};
            }
                               : [](expr* x, TVA*) -> eval_result {
                                   order += static_cast<char>(x->R.i);
                                   // ref_cstr hands out a reference, as a string literal's
                                   // evaluation does, so the caller's release balances it.
                                   return {.cs = ref_cstr(x->L.cs)};
                                 };
  return e;
}

TEST_F(Arith, MixedFormsEvaluateTheSymbolFirst) {
  struct ordercase {
    int op;
    expr* l;
    expr* r;
    const char* want;
  };
  // For EQrs with a number on the left and a symbol on the right, the right is read first, giving
  // "RL". OPPLUS is the control: plain left to right.
  const ordercase cases[] = {
      {EQrs, num(1), numlit(1), "RL"},    {NErs, num(1), numlit(1), "RL"},
      {EQsr, numlit(1), num(1), "LR"},    {EQcss, str("x"), lit("x"), "RL"},
      {NEcss, str("x"), lit("x"), "RL"},  {EQscs, lit("x"), str("x"), "LR"},
      {EQcscs, str("x"), str("x"), "LR"}, {OPPLUS, num(1), num(2), "LR"},
  };
  for (const ordercase& c : cases) {
    // Cleared for each case, since every evaluation appends to it.
    order.clear();
    // The value is thrown away; only the sequence of tags is checked.
    logical(node(c.op, noted(c.l, 'L'), noted(c.r, 'R')));
    EXPECT_EQ(order, c.want) << c.op;
  }
}

TEST_F(Arith, ConditionalsEvaluateOnlyTheChosenPart) {
  // The branch that is not chosen is a bomb, so each line also checks that it is skipped.
  EXPECT_EQ(number(cond(OPIF111, loglit(1), num(2), bomb())), 2);
  EXPECT_EQ(number(cond(OPIF35, loglit(0), bomb(), num(3))), 3);
  expr* a = lit("a");
  // A symbol result is the address of the chosen literal's own L.sym cell.
  EXPECT_EQ(eval(cond(OPIFSYM112, loglit(1), a, bomb()), tva).sp, &a->L.sym);
  EXPECT_EQ(logical(cond(OPIMPELSE72, loglit(0), bomb(), loglit(4))), 4);
  // The chosen string's reference is handed on.
  expr* s = str("then");
  // The same string object comes back with one extra reference (count 2), and the release below
  // takes it to 1.
  cstr* got = eval(cond(OPIFSYMstr113, loglit(1), s, bomb()), tva).cs;
  EXPECT_EQ(got, s->L.cs);
  EXPECT_EQ(got->refcnt, 2u);
  release_cstr(got);
  EXPECT_EQ(s->L.cs->refcnt, 1u);
}

TEST_F(Arith, PassThroughShellsHandOnTheValue) {
  // Each of these operators wraps num(2.5) and must return 2.5 unchanged.
  for (int op : {OPEVAL, OPEVALc, OPEVALr160, OPEVALr162, OPALGCON, OPVARREF87,
                 OPSVEXOE}) {
    EXPECT_EQ(number(node(op, num(2.5))), 2.5) << op;
  }
  expr* s = str("draw");
  // The string form hands on a new reference, raising the literal's count to 2.
  cstr* got = eval(node(OPSVEXOESTR, s), tva).cs;
  EXPECT_EQ(got->refcnt, 2u);
  release_cstr(got);
}

TEST_F(Arith, AliasOrBlank) {
  // Zero-initialized, so every field apart from alias stays empty.
  xnode d{};
  d.alias = new_cstring("other name");
  // With an alias set, OPALIAS returns that string with a new reference.
  cstr* got = eval(node(OPALIAS, &d), tva).cs;
  EXPECT_STREQ(got->text(), "other name");
  EXPECT_EQ(got->refcnt, 2u);
  release_cstr(got);
  release_cstr(d.alias);
  // With a null alias the result is the global Blank, as the second half shows.
  d.alias = nullptr;
  // Blank is swapped for a fresh empty string so that its count starts at 1 and can be checked.
  // The saved one is put back at the end.
  cstr* saved = Blank;
  Blank = new_cstring("");
  got = eval(node(OPALIAS, &d), tva).cs;
  EXPECT_EQ(got, Blank);
  EXPECT_EQ(Blank->refcnt, 2u);
  release_cstr(got);
  // Releases the test's own reference to the replacement before the original Blank is restored.
  release_cstr(Blank);
  Blank = saved;
}

}  // namespace
}  // namespace vexo
