// Bound propagation: the activity interval of every constraint row kept
// current under bound changes, the bounds a row implies for one variable
// applied (cut to the variable's domain, rounded for integer variables,
// fixing the variable when they meet), and the ranges of piecewise-linear
// terms.  All sums are rounded outward (presolve/rounding.h), so that an
// interval never leaves out a value the row's body can take.
#ifndef VEXO_PRESOLVE_PROPAGATE_H
#define VEXO_PRESOLVE_PROPAGATE_H

#include <cmath>
#include <cstdint>

#include "presolve/presolve.h"
#include "presolve/rounding.h"

namespace vexo {

struct plterm;

// Adds the linear term a * x, x in [lb, ub], to row's activity interval
// (an infinite end is counted in ninflb / ninfub instead); near as in
// presolve/rounding.h.
inline void vcontrib(Presolve* P, int32_t row, double a, double lb,
                     double ub, bool near = false) {
  double lo = a > 0 ? lb : ub, hi = a > 0 ? ub : lb;
  if (std::isfinite(lo))
    macl(a, lo, &P->actlb[row], near);
  else
    P->ninflb.inc(row);
  if (std::isfinite(hi))
    macu(a, hi, &P->actub[row], near);
  else
    P->ninfub.inc(row);
}

// vcontrib for x's lower bound +0 (the common nonnegative variable) and a
// finite nonzero a: the end at x = 0 adds a * +0, +0 on the lower side (a >
// 0) and -0 on the upper side (a < 0), each of which leaves a sum rounded
// that side's way as it is, so only the end at ub counts.
inline void vcontrib_lb0(Presolve* P, int32_t row, double a, double ub,
                         bool near) {
  bool pos = a > 0;
  if (!std::isfinite(ub))
    (pos ? P->ninfub : P->ninflb).inc(row);
  else if (pos)
    macu(a, ub, &P->actub[row], near);
  else
    macl(a, ub, &P->actlb[row], near);
}

// The width |a| d of a term a x rounded up, given d, x's range ub - lb
// rounded up.
inline double width_up(double a, double d, bool near) {
  double m = std::fabs(a);
  if (m == 1) return d;
  double w = 0;
  macu(m, d, &w, near);
  return w;
}

// The widths wmax keeps, one byte a row: code 0 is 0, codes 1 to 254 are
// 2^p and 1.5 * 2^p for p from -64 up to 62 in increasing order, code 255
// is infinite.  A width is kept as the least code not below it, so a row's
// code never understates its widest term, which is all the no-gain test
// (scan_side) needs; a width of a power of two (the common 1) is exact.
struct width_codes {
  double value[256];
  width_codes() {
    value[0] = 0;
    for (int c = 1; c < 255; ++c)
      value[c] = std::ldexp((c - 1) % 2 ? 1.5 : 1.0, (c - 1) / 2 - 64);
    value[255] = HUGE_VAL;
  }
};
inline const width_codes width_table;

inline double width_of(uint8_t c) { return width_table.value[c]; }

// The least code whose width is at least w (a NaN: infinite).
inline uint8_t width_code(double w) {
  if (!(w > 0)) return std::isnan(w) ? 255 : 0;
  if (w > width_table.value[254]) return 255;
  int e;
  double m = std::frexp(w, &e);  // w = m 2^e, 0.5 <= m < 1
  // 2^(e-1) when m is 0.5, else 1.5 * 2^(e-1) up to m = 0.75, else 2^e.
  int c = m == 0.5 ? 2 * (e - 1) : m <= 0.75 ? 2 * (e - 1) + 1 : 2 * e;
  c += 129;
  return uint8_t(c < 1 ? 1 : c);
}

// Widens wmax[row] (Presolve's wmax) to the width of the term a x, given
// d as for width_up (x's bounds both finite), rounded up to a code.  A
// zero a (whose quotient the scans would take for a bound) and a width
// that is no number (an infinite a) make it infinite for good.
inline void note_width(uint8_t* wmax, int32_t row, double a, double d,
                       bool near) {
  double w = a == 0 ? HUGE_VAL : width_up(a, d, near);
  // Most terms leave it as it is.
  if (__builtin_expect(w <= width_of(wmax[row]), 1)) return;
  wmax[row] = width_code(w);
}

// note_width for a unit coefficient (|a| = 1, whose width is d), fd being
// width_code(d): the callers make it once for a column's terms.
inline void note_unit_width(uint8_t* wmax, int32_t row, double d, uint8_t fd) {
  if (__builtin_expect(d <= width_of(wmax[row]), 1)) return;
  wmax[row] = fd;
}

// Minimum and maximum of t over [lb, ub].  A term with fewer than two
// slopes is a bug ("plminmax has p->n = %d").  pplminmax and nplminmax
// take the slopes-and-breakpoints array sb of n slopes and a range on one
// side of 0 (lb >= 0, resp. ub <= 0).
void plminmax(const plterm* t, double lb, double ub, double* min,
              double* max);
void pplminmax(const double* sb, int32_t n, double lb, double ub,
               double* min, double* max);
void nplminmax(const double* sb, int32_t n, double lb, double ub,
               double* min, double* max);
// Trims t to [lb, ub]: breakpoints outside go with their outer slopes (at
// least one slope stays); when the term's zero point moves the row's
// bounds and activity (a constraint) or the constant (an objective) take
// the shift.  Returns 1 when one slope is left.
int pbound(Presolve* P, plterm* t, double lb, double ub);
// Adds t's contribution (row t->index) over [lb, ub]: as a linear term
// when one slope is left (nterms drops by one), else its minimum and
// maximum, which are kept for fixvar.
void pcontrib(Presolve* P, int32_t row, plterm* t, double lb, double ub);
// The minimum and maximum pcontrib added for t; false when none was.
bool pl_range_of(const plterm* t, double* min, double* max);
// Forgets what pcontrib kept (start and end of a run).
void pl_range_clear();
// Room for n more terms' extremes at once: the table of a presolve of
// many terms is made in its final size, not through every size below.
void pl_range_reserve(size_t n);
// Start-up and `reset`: the table lay in memory reset freed.
void pl_range_reset();

// New upper (lower) bound u (l) of variable j: every constraint row
// holding j has its activity interval moved, gets a scan request when the
// changed side has at most one infinite term and the opposite row bound is
// finite, and is pushed on the upper stack of the row queue when it had no
// request and holds no nonlinear or piecewise-linear variable.
void udub(Presolve* P, int32_t j, double u);
void udlb(Presolve* P, int32_t j, double l);
// Applies the upper (lower) bound deduced from row for j: a bound within
// fixing_tol of the opposite one fixes j through fixall (how: bit 1 unused by
// the caller, how >> 1 the side of the row); otherwise the bound is cut to j's
// domain, rounded when j is integer, and applied with udub (udlb), fixing
// j when it meets the opposite bound.  Returns 1 when j was fixed through
// fixall or the row left the queue while fixing, else 0.  May report
// infeasibility (message buffer), never raises an error.
int ubud1(Presolve* P, int32_t row, int32_t j, int how, double u);
int lbud1(Presolve* P, int32_t row, int32_t j, int how, double l);

// Folding of constant lists in the nonlinear simplification: count adds 1
// for a nonzero value; min and max count and keep the running extreme
// (the first value taken as it comes).
void simp_count(double v, int* n);
void simp_minlist2(double v, int* n, double* m);
void simp_maxlist2(double v, int* n, double* m);

}  // namespace vexo

#endif  // VEXO_PRESOLVE_PROPAGATE_H
