// The random generators: one reproducible stream per seed shared by every
// distribution, the distributions' moments and shapes on a million draws,
// their parameter errors, and the built-in records that calls reach them
// through.
#include "eval/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "eval/eval_fixture.h"
#include "eval/funcall.h"
#include "eval/funclib.h"

namespace vexo {
namespace {

class Random : public test::EvalTest {
 protected:
  static void seed(uint32_t s) {
    randseed_ZEF = s;
    restart_random();
  }
  // A call node of the built-in random function name.
  static expr* call(const char* name, std::initializer_list<double> args) {
    expr* list = nullptr;
    expr** link = &list;
    for (double a : args) {
      *link = new_expr(opword(OPARG), nullptr, test::num(a));
      link = &(*link)->next;
    }
    auto* f = static_cast<function*>(Symbol(name, 0)->binding);
    return test::bind(new_expr(opword(OPFUNC, EF_NUMERIC), f, list));
  }
};

struct dist {
  const char* name;
  std::function<double()> draw;
  double mean, var, mu4;  // mu4: the fourth central moment
};

const std::vector<dist>& distributions() {
  static const std::vector<dist> d = {
      {"Uniform(2, 5)", [] { return uniform(2, 5); }, 3.5, 0.75, 81.0 / 80},
      {"Normal(1, 2)", [] { return normal(1, 2); }, 1, 4, 48},
      {"Exponential()", exponential_ZEF, 1, 1, 9},
      {"Gamma(0.5)", [] { return randgamma_ZEF(0.5); }, 0.5, 0.5, 3.75},
      {"Gamma(4)", [] { return randgamma_ZEF(4); }, 4, 4, 72},
      {"Poisson(3)", [] { return Poisson_ZEF(3); }, 3, 3, 30},
      {"Poisson(40)", [] { return Poisson_ZEF(40); }, 40, 40, 4840},
      {"Beta(2, 3)", [] { return Beta_ZEF(2, 3); }, 0.4, 0.04,
       0.0016 * (3 - 36.0 / 56)},
  };
  return d;
}

TEST_F(Random, OneStreamPerSeed) {
  auto run = [](const std::function<double()>& f, int n) {
    std::vector<double> v(static_cast<size_t>(n));
    for (double& x : v) x = f();
    return v;
  };
  std::vector<dist> all = distributions();
  all.push_back({"Normal01()", normal01_ZEF, 0, 0, 0});
  all.push_back({"Cauchy()", Cauchy_ZEF, 0, 0, 0});
  all.push_back({"Irand224()", Irand224_ZEF, 0, 0, 0});
  for (const dist& d : all) {
    seed(7);
    auto a = run(d.draw, 100000);
    seed(7);
    auto b = run(d.draw, 100000);
    EXPECT_EQ(a, b) << d.name;
    seed(8);
    EXPECT_NE(a, run(d.draw, 100000)) << d.name;
  }
  // Irand224 and Uniform01 take their draws from one stream: a draw of
  // one moves the other on.
  seed(7);
  double u1 = unif01_ZEF(), u2 = unif01_ZEF(), u3 = unif01_ZEF();
  seed(7);
  double i1 = Irand224_ZEF();
  EXPECT_EQ(unif01_ZEF(), u2);
  EXPECT_EQ(unif01_ZEF(), u3);
  EXPECT_NE(u1, u2);
  EXPECT_TRUE(i1 >= 0 && i1 < 16777216 && i1 == std::floor(i1));
  EXPECT_EQ(rand_iter_ZEF, 3u);
}

TEST_F(Random, MomentsOfAMillionDraws) {
  // Mean and variance within 4 standard errors of the distribution's.
  constexpr int N = 1000000;
  seed(12345);
  for (const dist& d : distributions()) {
    double s = 0, s2 = 0;
    std::vector<double> x(N);
    for (double& v : x) {
      v = d.draw();
      s += v;
    }
    double mean = s / N;
    for (double v : x) s2 += (v - mean) * (v - mean);
    double var = s2 / (N - 1);
    double se_mean = std::sqrt(d.var / N);
    double se_var = std::sqrt((d.mu4 - d.var * d.var) / N);
    EXPECT_NEAR(mean, d.mean, 4 * se_mean) << d.name;
    EXPECT_NEAR(var, d.var, 4 * se_var) << d.name;
  }
  // Cauchy has no moments: half its draws lie in [-1, 1].
  int inside = 0;
  for (int k = 0; k < N; ++k) inside += std::fabs(Cauchy_ZEF()) <= 1;
  EXPECT_NEAR(inside / double(N), 0.5, 4 * std::sqrt(0.25 / N));
}

TEST_F(Random, KolmogorovSmirnov) {
  // The largest distance between the empirical and the true distribution
  // function, against the bound that a sample of the distribution passes
  // 999 times in 1000.
  constexpr int N = 1000000;
  struct {
    const char* name;
    double (*draw)();
    double (*cdf)(double);
  } rows[] = {
      {"Uniform01", unif01_ZEF, [](double x) { return x; }},
      {"Normal01", normal01_ZEF,
       [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }},
  };
  seed(99);
  for (auto& r : rows) {
    std::vector<double> x(N);
    for (double& v : x) v = r.draw();
    std::sort(x.begin(), x.end());
    double dmax = 0;
    for (int k = 0; k < N; ++k) {
      double f = r.cdf(x[size_t(k)]);
      dmax = std::max({dmax, (k + 1.0) / N - f, f - double(k) / N});
    }
    EXPECT_LT(dmax, 1.95 / std::sqrt(double(N))) << r.name;
  }
}

TEST_F(Random, ParameterErrors) {
  struct {
    const char* what;
    std::function<double()> f;
  } rows[] = {
      {"Gamma(0)", [] { return randgamma_ZEF(0); }},
      {"Gamma(NaN)", [] { return randgamma_ZEF(std::nan("")); }},
      {"Poisson(-1)", [] { return Poisson_ZEF(-1); }},
      {"Beta(0, 1)", [] { return Beta_ZEF(0, 1); }},
      {"Beta(1, -2)", [] { return Beta_ZEF(1, -2); }},
  };
  for (auto& r : rows) {
    errno = 0;
    EXPECT_EQ(r.f(), 0) << r.what;
    EXPECT_EQ(errno, EDOM) << r.what;
  }
  errno = 0;
}

TEST_F(Random, CallsThroughTheRecords) {
  // Every row has its record of kind 39, bound to its name; Probability's
  // name is bound to the record of kind 42 that the parser knows.
  for (int k = 0; k < N_RFLIST; ++k) {
    symbol* s = Symbol(rflist[k].name, 0);
    ASSERT_TRUE(random_funcs[k]) << rflist[k].name;
    EXPECT_EQ(random_funcs[k]->kind, 39u);
    if (k < N_RFLIST - 1) {
      EXPECT_EQ(s->binding, random_funcs[k]) << rflist[k].name;
    }
  }
  auto* p = static_cast<xnode*>(Symbol("Probability", 0)->binding);
  EXPECT_EQ(p->kind, 42u);

  seed(3);
  double a = number(call("Uniform", {2, 5}));
  seed(3);
  EXPECT_EQ(a, uniform(2, 5));
  EXPECT_EQ(number(call("Discrete", {1, 5})), 5);
  for (int k = 0; k < 50; ++k) {
    double v = number(call("Discrete", {0, 3, 2, 4, 0, 6}));
    EXPECT_EQ(v, 4);
  }

  struct {
    expr* e;
    const char* want;
  } errs[] = {
      {call("Gamma", {0}), "can't evaluate Gamma(...)"},
      {call("Poisson", {-1}), "can't evaluate Poisson(...)"},
      {call("Discrete", {0, 5, 0, 7}),
       "error in function Discrete: expected one or more real pairs "
       "(p,v)\n\tof arguments with p >= 0 and p > 0 at least once.\n"},
      {call("Discrete", {1, 5, 2}), "error in function Discrete: expected"},
      {call("Discrete", {-1, 5, 2, 6}), "error in function Discrete: expected"},
      {call("Discrete", {}), "error in function Discrete: expected"},
      {call("Expected", {1}), "Can't invoke unavailable function Expected."},
  };
  for (auto& r : errs) {
    auto c = test::run_captured([&] { number(r.e); });
    EXPECT_TRUE(c.aborted) << r.want;
    EXPECT_NE(c.err.find(r.want), std::string::npos) << c.err;
  }
  // With allow_NaN the domain error is no error: the value is 0.
  allow_NaN = 1;
  EXPECT_EQ(number(call("Gamma", {0})), 0);
  EXPECT_EQ(number(call("Poisson", {-1})), 0);
  allow_NaN = 0;
}

}  // namespace
}  // namespace vexo
