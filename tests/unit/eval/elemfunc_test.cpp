/*
 * Tests the evaluation of elementary functions and arithmetic operators on numeric nodes built
 * with the evaluator fixture. One table of failing calls is run twice. With allow_NaN off, each
 * call must abandon the command with a message built from its text and errno. With allow_NaN set,
 * the same calls must give NaN silently and leave errno at zero. Further tests check quiet
 * simplification, which keeps the value and only notes the error in the accumulator, exact values
 * for chosen arguments, and that mod reproduces std::fmod bit for bit.
 */
#include "eval/elemfunc.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "eval_fixture.h"

namespace vexo {
namespace {

using test::EvalTest;
using test::node;
using test::num;
using Elem = EvalTest;

using test::inf;

// A failing call: opcode, operands, the message after the location tab and
// the errno whose text follows it (-1: no system text).
struct failcase {
  int op;
  double x, y;
  const char* text;
  int err;
};

// Builds a one-operand node when op_types marks the opcode SH_FUNC1, so y is ignored for
// one-argument functions; every other opcode gets both operands.
expr* call(const failcase& c) {
  if (op_types[c.op] == SH_FUNC1) return node(c.op, num(c.x));
  return node(c.op, num(c.x), num(c.y));
}

// The message is a tab, the text, then ": " with the errno text and a newline when err is 0 or
// more; for example, log(0) gives "\tcan't evaluate log(0): " + strerror(ERANGE) + "\n". With err
// -1 the text carries its own newline, as in the division rows.
std::string expected(const failcase& c) {
  std::string s = std::string("\t") + c.text;
  if (c.err >= 0) s += std::string(": ") + std::strerror(c.err) + "\n";
  return s;
}

const failcase failures[] = {
    {OP_log, 0, 0, "can't evaluate log(0)", ERANGE},
    {OP_log, -1, 0, "can't evaluate log(-1)", EDOM},
    {OP_log10, 0, 0, "can't evaluate log10(0)", ERANGE},
    {OP_sqrt, -1, 0, "can't evaluate sqrt(-1)", EDOM},
    {OP_acos, 2, 0, "can't evaluate acos(2)", EDOM},
    {OP_asin, -2, 0, "can't evaluate asin(-2)", EDOM},
    {OP_acosh, 0.5, 0, "can't evaluate acosh(0.5)", EDOM},
    {OP_atanh, 1, 0, "can't evaluate atanh(1)", EDOM},
    {OP_atanh, -1.5, 0, "can't evaluate atanh(-1.5)", EDOM},
    {OP_exp, 1000, 0, "can't evaluate exp(1000)", ERANGE},
    // Only an infinite result of a negative argument becomes 0.
    {OP_exp, std::numeric_limits<double>::quiet_NaN(), 0,
     "can't evaluate exp(NaN)", 0},
    {OP_cosh, 1000, 0, "can't evaluate cosh(1000)", ERANGE},
    // asinh writes |x|; log of an infinity sets no errno.
    {OP_asinh, -inf, 0, "can't evaluate asinh(Infinity)", 0},
    {OPPOW, 0, -1, "can't evaluate pow(0,-1)", ERANGE},
    {OPPOW, 10, 400, "can't evaluate pow(10,400)", ERANGE},
    {OPPOW, -8, 1. / 3, "can't evaluate pow(-8,0.3333333333333333)", EDOM},
    {OPREM, 5, 0, "can't evaluate fmod(5,0)", EDOM},
    {OPDIV, 1, 0, "can't compute 1/0\n", -1},
    {OPintDIV, 5, 0, "can't compute 5 div 0\n", -1},
};

TEST_F(Elem, NonFiniteResultsAbandonTheCommand) {
  for (const failcase& c : failures) {
    SCOPED_TRACE(c.text);
    expr* e = call(c);
    // errno is cleared so each case starts from zero; the NaN test below also requires it to be
    // zero afterwards, so the evaluator must not leave the value it raised.
    errno = 0;
    auto r = test::run_captured([&] { number(e); });
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(r.err, expected(c));
  }
}

TEST_F(Elem, AllowNaNMakesThemNaNSilently) {
  allow_NaN = 1;
  for (const failcase& c : failures) {
    SCOPED_TRACE(c.text);
    expr* e = call(c);
    errno = 0;
    double v = 0;
    auto r = test::run_captured([&] { v = number(e); });
    EXPECT_FALSE(r.aborted);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(std::isnan(v));
    EXPECT_EQ(errno, 0);
  }
}

// While nonlinear expressions are simplified quietly the value is kept and
// the error only noted; a zero divisor then gives 0.
TEST_F(Elem, QuietSimplificationKeepsTheValue) {
  // Pointing simp_tva at this very context and setting simp_quiet puts it under quiet
  // simplification; log(0) then yields -inf and 3/0 yields 0 instead of aborting, and simp_err is
  // 1 after both.
  tva->ac->simp_tva = tva;
  tva->ac->simp_quiet = 1;
  double logz = 0, div = 1;
  auto r = test::run_captured([&] {
    logz = number(node(OP_log, num(0)));
    div = number(node(OPDIV, num(3), num(0)));
  });
  EXPECT_FALSE(r.aborted);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(logz, -inf);
  EXPECT_EQ(div, 0);
  EXPECT_EQ(tva->ac->simp_err, 1);
}

TEST_F(Elem, Values) {
  struct valcase {
    const char* what;
    expr* e;
    double want;
  };
  // "-7 div 2" expecting -3 and "-7 mod 3" expecting -1 show that div truncates toward zero and
  // mod takes the dividend's sign.
  const valcase cases[] = {
      {"exp(-1000)", node(OP_exp, num(-1000)), 0},
      {"exp(0)", node(OP_exp, num(0)), 1},
      {"tanh(200)", node(OP_tanh, num(200)), 1},
      {"tanh(-175)", node(OP_tanh, num(-175)), -1},
      {"tanh(0.5)", node(OP_tanh, num(0.5)), std::tanh(0.5)},
      {"7 div 2", node(OPintDIV, num(7), num(2)), 3},
      {"-7 div 2", node(OPintDIV, num(-7), num(2)), -3},
      {"7 / 2", node(OPDIV, num(7), num(2)), 3.5},
      {"7 mod 3", node(OPREM, num(7), num(3)), 1},
      {"-7 mod 3", node(OPREM, num(-7), num(3)), -1},
      {"2 ^ 10", node(OPPOW, num(2), num(10)), 1024},
      {"0 ^ 0", node(OPPOW, num(0), num(0)), 1},
      {"atan2(1, 1)", node(OP_atan2, num(1), num(1)), std::atan(1.)},
      {"asinh(-0.5)", node(OP_asinh, num(-0.5)), std::asinh(-0.5)},
      {"asinh(1e10)", node(OP_asinh, num(1e10)), std::asinh(1e10)},
      {"acosh(1)", node(OP_acosh, num(1)), 0},
      {"acosh(1e20)", node(OP_acosh, num(1e20)), std::acosh(1e20)},
      {"atanh(0.5)", node(OP_atanh, num(0.5)), std::atanh(0.5)},
      // Small arguments keep their digits.
      {"asinh(1e-20)", node(OP_asinh, num(1e-20)), 1e-20},
      {"asinh(-3e-9)", node(OP_asinh, num(-3e-9)), std::asinh(-3e-9)},
      {"atanh(-1e-20)", node(OP_atanh, num(-1e-20)), -1e-20},
      {"atanh(0.25)", node(OP_atanh, num(0.25)), std::atanh(0.25)},
      {"acosh(1 + 2^-40)", node(OP_acosh, num(1 + 0x1p-40)),
       std::acosh(1 + 0x1p-40)},
      {"sqrt(2)", node(OP_sqrt, num(2)), std::sqrt(2.)},
      {"sqrt(-0)", node(OP_sqrt, num(-0.)), -0.},
  };
  for (const valcase& c : cases) {
    double got = number(c.e);
    // The tolerance is relative to the expected value, so cases expecting 0 or 1 exactly, such as
    // exp(-1000) or 0 ^ 0, must match exactly or within a few ulps of 1.
    EXPECT_NEAR(got, c.want, 4e-16 * std::fabs(c.want)) << c.what;
  }
}

// mod gives fmod's bits, the sign of a zero result included, whether its
// operands are integers that integer division serves or not.
TEST_F(Elem, ModIsFmodToTheBit) {
  // 2^53 is where consecutive doubles stop covering every integer; the dividends and divisors
  // around it probe both sides of that limit.
  const double two53 = 9007199254740992.0;
  const double dividends[] = {7,          -7,    6,         -6,    0,
                              -0.,        3,     two53 - 1, two53, two53 + 2,
                              -two53 + 1, 1e300, 7.5,       -7.5,  -1e18};
  const double divisors[] = {3,   -3,  7,         97,    2.5,
                             0.1, -1., two53 - 1, two53, 1e9 + 7};
  for (double a : dividends)
    for (double b : divisors) {
      double got = number(node(OPREM, num(a), num(b)));
      // Comparing bit patterns distinguishes -0 from +0, which == would not; for example, -6 mod 3
      // must give fmod's -0.
      EXPECT_EQ(std::bit_cast<uint64_t>(got),
                std::bit_cast<uint64_t>(std::fmod(a, b)))
          << a << " mod " << b << " gave " << got;
    }
}

}  // namespace
}  // namespace vexo
