// Elementary functions and arithmetic errors.
#include "eval/elemfunc.h"

#include <cerrno>
#include <cmath>
#include <cstdint>

#include "eval/evalerr.h"
#include "presolve/rounding.h"
#include "support/support.h"

namespace vexo {

int allow_NaN;

namespace {

// The shared part of the non-finite rule: 1 when the caller is to keep
// its value (allow_NaN has made it NaN, or the error was swallowed); 0
// after mgwhere has written the location, with errno as the computation
// left it, for the caller's message.
bool keep_value(TVA* tva, double* r) {
  if (allow_NaN) {
    errno = 0;
    *r = qNaN;
    return true;
  }
  int err = errno;
  if (mgwhere(tva)) return true;
  errno = err;
  return false;
}

template <class F>
eval_result unary(expr* e, TVA* tva, const char* name, F f) {
  double x = eval_num(e->L.e, tva);
  double r = f(x);
  if (!std::isfinite(r)) introuble(tva, name, x, &r);
  return {.d = r};
}

template <class F>
eval_result binary(expr* e, TVA* tva, const char* name, F f) {
  double x = eval_num(e->L.e, tva);
  double y = eval_num(e->R.e, tva);
  double r = f(x, y);
  if (!std::isfinite(r)) introuble2(tva, name, x, y, &r);
  return {.d = r};
}

// The division rule for a zero divisor; fmt holds the dividend's place.
double zero_divisor(TVA* tva, const char* fmt, double a) {
  if (allow_NaN) return qNaN;
  if (mgwhere(tva)) return 0;
  Fprintf(Stderr, fmt, a);
  bailout();
}

// The domain error of sqrt, atanh and acosh.
double domain_error() {
  errno = EDOM;
  return qNaN;
}

// log(t + t s) for the large arguments of asinh and acosh (s near 1).
// Near the largest double t + t s overflows though its log is finite
// (about 710): the log of the sum is then taken as a sum of logs.
double log_scaled(double t, double s) {
  double u = t + t * s;
  if (std::isinf(u) && std::isfinite(t)) return std::log(t) + std::log1p(s);
  return std::log(u);
}

}  // namespace

void introuble(TVA* tva, const char* name, double x, double* r) {
  if (keep_value(tva, r)) return;
  const char* m = msgBf("can't evaluate %s(%.g)", name, x);
  Perror(m);
  bailout();
}

void introuble2(TVA* tva, const char* name, double x, double y, double* r) {
  if (keep_value(tva, r)) return;
  const char* m = msgBf("can't evaluate %s(%.g,%.g)", name, x, y);
  Perror(m);
  bailout();
}

// ---- One argument ----------------------------------------------------------

eval_result f_OP_tanh(expr* e, TVA* tva) {
  return unary(e, tva, "tanh", [](double x) {
    return x >= 175 ? 1 : x <= -175 ? -1 : std::tanh(x);
  });
}
eval_result f_OP_tan(expr* e, TVA* tva) {
  return unary(e, tva, "tan", [](double x) { return std::tan(x); });
}
eval_result f_OP_sqrt(expr* e, TVA* tva) {
  return unary(e, tva, "sqrt",
               [](double x) { return x < 0 ? domain_error() : std::sqrt(x); });
}
eval_result f_OP_sinh(expr* e, TVA* tva) {
  return unary(e, tva, "sinh", [](double x) { return std::sinh(x); });
}
eval_result f_OP_sin(expr* e, TVA* tva) {
  return unary(e, tva, "sin", [](double x) { return std::sin(x); });
}
eval_result f_OP_log10(expr* e, TVA* tva) {
  return unary(e, tva, "log10", [](double x) { return std::log10(x); });
}
eval_result f_OP_log(expr* e, TVA* tva) {
  return unary(e, tva, "log", [](double x) { return std::log(x); });
}
eval_result f_OP_exp(expr* e, TVA* tva) {
  return unary(e, tva, "exp", [](double x) {
    double r = std::exp(x);
    if (!std::isfinite(r) && x < 0) {
      errno = 0;
      r = 0;
    }
    return r;
  });
}
eval_result f_OP_cosh(expr* e, TVA* tva) {
  return unary(e, tva, "cosh", [](double x) { return std::cosh(x); });
}
eval_result f_OP_cos(expr* e, TVA* tva) {
  return unary(e, tva, "cos", [](double x) { return std::cos(x); });
}
eval_result f_OP_atanh(expr* e, TVA* tva) {
  return unary(e, tva, "atanh", [](double x) {
    if (x <= -1 || x >= 1) return domain_error();
    // Below 1/2 the quotient is near 1 and its log loses x's digits
    // (atanh(1e-20) was 0): the same log through log1p.
    if (std::fabs(x) < 0.5) return 0.5 * std::log1p(2 * x / (1 - x));
    return 0.5 * std::log((1 + x) / (1 - x));
  });
}
eval_result f_OP_atan(expr* e, TVA* tva) {
  return unary(e, tva, "atan", [](double x) { return std::atan(x); });
}
eval_result f_OP_asinh(expr* e, TVA* tva) {
  double x = eval_num(e->L.e, tva);
  double t = std::fabs(x);
  // Below 1/2 t + sqrt(t^2 + 1) is near 1 and its log loses t's digits
  // (asinh(1e-20) was 0): the same log through log1p.
  double r = t > 1     ? log_scaled(t, std::sqrt(1 / (t * t) + 1))
             : t < 0.5 ? std::log1p(t + t * t / (1 + std::sqrt(t * t + 1)))
                       : std::log(t + std::sqrt(t * t + 1));
  if (x < 0) r = -r;
  if (!std::isfinite(r)) introuble(tva, "asinh", t, &r);
  return {.d = r};
}
eval_result f_OP_asin(expr* e, TVA* tva) {
  return unary(e, tva, "asin", [](double x) { return std::asin(x); });
}
eval_result f_OP_acosh(expr* e, TVA* tva) {
  return unary(e, tva, "acosh", [](double x) {
    if (x < 1) return domain_error();
    if (x > 281474976710656.)  // 2^48: (x - 1)(x + 1) would lose x's digits
      return log_scaled(x, std::sqrt((1 - 1 / x) * (1 + 1 / x)));
    // Near 1 the sum is near 1 and its log loses digits: through log1p
    // (x - 1 is exact there).
    if (x < 1.5) return std::log1p((x - 1) + std::sqrt((x - 1) * (x + 1)));
    return std::log(x + std::sqrt((x - 1) * (x + 1)));
  });
}
eval_result f_OP_acos(expr* e, TVA* tva) {
  return unary(e, tva, "acos", [](double x) { return std::acos(x); });
}

// ---- Two arguments ---------------------------------------------------------

eval_result f_OP_atan2(expr* e, TVA* tva) {
  return binary(e, tva, "atan2",
                [](double y, double x) { return std::atan2(y, x); });
}
eval_result f_OPREM(expr* e, TVA* tva) {
  return binary(e, tva, "fmod", [](double a, double b) {
    // Integers below 2^53: the remainder of integer division, which is
    // fmod's exact result, its sign a's also when it is zero.
    constexpr double EXACT = 9007199254740992.0;
    if (std::fabs(a) < EXACT && std::fabs(b) < EXACT && b != 0) {
      auto ia = static_cast<int64_t>(a), ib = static_cast<int64_t>(b);
      if (static_cast<double>(ia) == a && static_cast<double>(ib) == b) {
        double r = static_cast<double>(ia % ib);
        return r == 0 ? std::copysign(0.0, a) : r;
      }
    }
    return std::fmod(a, b);
  });
}
eval_result f_OPPOW(expr* e, TVA* tva) { return binary(e, tva, "pow", mypow); }

// ---- Division --------------------------------------------------------------

eval_result f_OPDIV(expr* e, TVA* tva) {
  double a = eval_num(e->L.e, tva);
  double b = eval_num(e->R.e, tva);
  if (b == 0) return {.d = zero_divisor(tva, "can't compute %g/0\n", a)};
  return {.d = a / b};
}
eval_result f_OPintDIV(expr* e, TVA* tva) {
  double a = eval_num(e->L.e, tva);
  double b = eval_num(e->R.e, tva);
  if (b == 0) return {.d = zero_divisor(tva, "can't compute %g div 0\n", a)};
  double q = a / b;
  return {.d = q >= 0 ? std::floor(q) : std::ceil(q)};
}

}  // namespace vexo
