// Directed-rounding arithmetic and the power function.  Bound propagation
// must never let rounding make a deduced interval narrower than the truth:
// a lower bound is computed with every operation rounded toward minus
// infinity, an upper bound toward plus infinity.  Each routine here gives
// exactly the result of its one operation done in the directed mode, and
// leaves round-to-nearest in force, the mode the rest of the program runs
// in (the previous mode is not restored).  Mostly without touching the
// mode: the operation is rounded to nearest and corrected by its exact
// error; the rare cases that correction cannot settle (results near the
// ends of the exponent range, zeros, infinities, another mode in force)
// switch the mode for the one operation.
//
// Reading the mode waits for every floating-point operation in flight (its
// register holds their exception flags), loads that miss the cache
// included: a loop of many operations reads it once and passes near (true:
// round-to-nearest was seen in force, and nothing run since can have
// changed it; the slow path leaves it in force too).  With near false each
// operation reads the mode itself.
//
// mypow is the power function of the evaluator's "^", of presolve's
// tolerance quantisation and of the dual recovery.
#ifndef VEXO_PRESOLVE_ROUNDING_H
#define VEXO_PRESOLVE_ROUNDING_H

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#ifdef __SSE2_MATH__
#include <immintrin.h>
#endif

namespace vexo {

// The general cases of the operations below, rounded down (up false) or up.
double diff_rounded(double a, double b, bool up, bool near);
double fma_rounded(double a, double b, double c, bool up, bool near);
double quot_rounded(double a, double b, bool up, bool near);

// The fast path of a directed sum, inline for the callers' common cases.
// Changing the rounding mode costs far more than the operation itself, so
// the sum is done rounded to nearest, its exact error is computed by an
// error-free transformation, and the result is stepped one unit outward
// when the error lies on the wrong side.  This is exactly what the
// directed mode gives whenever the result is finite and nonzero and no
// operand is near the ends of the exponent range (where the transformation
// stops being exact); exact zeros follow the sign rules of the mode; the
// other cases, and a call made while another mode is in force, are left
// to the slow path (reading the mode is cheap; setting it is not).
namespace rounding {

// Magnitudes well inside the normal range, or 0.
constexpr double TINY = 0x1p-800, HUGE = 0x1p800;
inline bool safe(double v) {
  double m = std::fabs(v);
  return v == 0 || (m >= TINY && m <= HUGE);
}
inline bool safe_nz(double v) {
  double m = std::fabs(v);
  return m >= TINY && m <= HUGE;
}

// Whether round-to-nearest is in force.  Where doubles are computed by the
// SSE unit its control register is read directly: far cheaper than
// fegetround, which reads the x87 control word.
inline bool nearest() {
#ifdef __SSE2_MATH__
  return (_mm_getcsr() & 0x6000) == 0;
#else
  return fegetround() == FE_TONEAREST;
#endif
}

// The neighbour of finite nonzero r away from zero or toward it.
inline double step(double r, bool outward) {
  uint64_t u = std::bit_cast<uint64_t>(r);
  return std::bit_cast<double>(outward ? u + 1 : u - 1);
}

// r rounded to nearest with the exact error err (truth = r + err), moved
// to the directed result: down when up is false.
inline double directed(double r, double err, bool up) {
  if (up ? err > 0 : err < 0) return step(r, (r > 0) == up);
  return r;
}

// a + b rounded down or up; false when the slow path must do it.
inline bool sum_fast(double a, double b, bool up, double* out, bool near) {
  double s = a + b;
  if (s == 0 && safe(a) && safe(b) && (near || nearest())) {
    // A sum is 0 only exactly: two zeros of one sign keep it, any other
    // pair gives -0 rounding down, +0 up.
    bool same = a == 0 && b == 0 && std::signbit(a) == std::signbit(b);
    *out = same ? a : up ? 0.0 : -0.0;
    return true;
  }
  if (!safe_nz(s) || !safe(a) || !safe(b) || !(near || nearest()))
    return false;
  double bb = s - a;
  double err = (a - (s - bb)) + (b - bb);
  *out = directed(s, err, up);
  return true;
}

// The bits of v past its sign: 0 for a zero, below FINITE2 for a finite v.
// The tests of the shortcuts below are made on these: one integer compare
// each, where a floating-point compare must also sort out the unordered
// case.
inline uint64_t mag2(double v) { return std::bit_cast<uint64_t>(v) << 1; }
constexpr uint64_t FINITE2 = 0xFFE0000000000000ull;
// Whether the value of magnitude bits m (mag2) is finite and nonzero.
inline bool finite_nz(uint64_t m) { return m - 1 < FINITE2 - 1; }

}  // namespace rounding

// Exact shortcuts for the operands presolve meets most (zero bounds, unit
// coefficients) and the fast path of a difference are taken inline.  A
// zero subtrahend leaves a nonzero finite a as it is; a zero minuend gives
// a nonzero finite b negated (exact, but taken here only under
// round-to-nearest, which the slow path would leave in force).
inline double diff_dir(double a, double b, bool up, bool near) {
  uint64_t ma = rounding::mag2(a), mb = rounding::mag2(b);
  if (mb == 0 && rounding::finite_nz(ma)) return a;
  if (ma == 0 && rounding::finite_nz(mb) && (near || rounding::nearest()))
    return -b;
  double r;
  if (rounding::sum_fast(a, -b, up, &r, near)) return r;
  return diff_rounded(a, b, up, near);
}
// A product that is exactly zero (a zero times a finite number) leaves a
// finite c as it is, but for the sign of a sum of two zeros of opposite
// signs: -0 rounding down, +0 up.  A factor of 1 or -1 makes the product
// exact: one directed sum, or, when c is a zero, that product itself
// (under round-to-nearest, as for the sum).
inline double fma_dir(double a, double b, double c, bool up, bool near) {
  if (((a == 0 && std::isfinite(b)) || (b == 0 && std::isfinite(a))) &&
      std::isfinite(c)) {
    if (c != 0 || (std::signbit(a) != std::signbit(b)) == std::signbit(c))
      return c;
    return up ? 0.0 : -0.0;
  }
  if (std::fabs(a) == 1 || std::fabs(b) == 1) {
    double p = a * b, r;  // exact
    if (c == 0 && p != 0 && std::isfinite(p) && (near || rounding::nearest()))
      return p;
    if (p != 0 && rounding::sum_fast(c, p, up, &r, near)) return r;
  }
  return fma_rounded(a, b, c, up, near);
}
// c + p rounded down (up false) or up, p being an exact product (a unit
// factor's) that the caller found finite, nonzero and well inside the range
// (rounding::safe_nz) once for many sums: what fma_dir gives for it, less
// the tests on p.
inline double add_dir(double c, double p, bool up, bool near) {
  if (c == 0 && (near || rounding::nearest())) return p;
  double s = c + p;
  if (!rounding::safe_nz(s) || !rounding::safe_nz(c) ||
      !(near || rounding::nearest()))
    return diff_rounded(c, -p, up, near);
  double bb = s - c;
  double err = (c - (s - bb)) + (p - bb);
  return rounding::directed(s, err, up);
}
// Division by 1 or -1 is exact.
inline double quot_dir(double a, double b, bool up, bool near) {
  if (b == 1) return a;
  if (b == -1) return -a;
  return quot_rounded(a, b, up, near);
}

// Each takes near as above (rounding.h's header).
// a - b, rounded down / up.
inline double diffl(double a, double b, bool near = false) {
  return diff_dir(a, b, false, near);
}
inline double diffu(double a, double b, bool near = false) {
  return diff_dir(a, b, true, near);
}
// *c = a * b + *c with one (fused) rounding, down / up.
inline void macl(double a, double b, double* c, bool near = false) {
  *c = fma_dir(a, b, *c, false, near);
}
inline void macu(double a, double b, double* c, bool near = false) {
  *c = fma_dir(a, b, *c, true, near);
}
// *c = *c - a * b with one (fused) rounding, down / up.
inline void msacl(double a, double b, double* c, bool near = false) {
  *c = fma_dir(-a, b, *c, false, near);
}
inline void msacu(double a, double b, double* c, bool near = false) {
  *c = fma_dir(-a, b, *c, true, near);
}
// a / b, rounded down / up.
inline double quotl(double a, double b, bool near = false) {
  return quot_dir(a, b, false, near);
}
inline double quotu(double a, double b, bool near = false) {
  return quot_dir(a, b, true, near);
}
// a + b / c, the quotient and the sum each rounded down / up.
double qsuml(double a, double b, double c, bool near = false);
double qsumu(double a, double b, double c, bool near = false);

// x to the power y, errno as the standard library sets it: 1 for y = 0
// whatever x; a fractional y with x <= 0 gives 0 for x = 0 and y > 0,
// else EDOM and a quiet NaN.  Integer powers up to 2^64 are computed by
// repeated squaring of the normalised mantissa (nothing over- or underflows
// before the final scaling); larger ones as exp(y log x).  A result that is
// not finite while its binary exponent is negative is 0; an infinite one
// sets ERANGE.  Callers test only whether the result is finite.
double mypow(double x, double y);

}  // namespace vexo

#endif  // VEXO_PRESOLVE_ROUNDING_H
