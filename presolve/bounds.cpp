// Bound checks and infeasibility reports.
#include "presolve/bounds.h"

#include <algorithm>

#include "instance/instance.h"
#include "presolve/presolve.h"
#include "presolve/psmsg.h"
#include "session/session.h"
#include "support/support.h"

namespace vexo {

// ";\n\tdifference = %g\n" when both bounds are nonzero, else "\n": the
// tail of the two-bound reports.
static const char* diff_tail(double a, double b) {
  return a != 0 && b != 0 ? ";\n\tdifference = %g\n" : "\n";
}

// The member's name; "?" for an entry without one.
static const char* who(const xname* n) {
  return n && (n->decl() || n->tail()) ? xwho(n) : "?";
}

void bound_gap_report(const char* head, const char* a, const char* b,
                       double lo, double hi, double d) {
  char fmt[160];
  // The head's conversions take a, b, lo and hi, so d is read only by the tail's %g; with lo = 0
  // and hi = -1e-3 the tail is "\n" and d is left unread.
  Snprintf(fmt, sizeof fmt, "%s%s", head, diff_tail(lo, hi));
  ps_report(fmt, a, b, lo, hi, d);
}

bool past_preeps(double d) {
  if (d > preeps) {
    preeps2 = std::min(preeps2, d);
    return true;
  }
  preeps1 = std::max(preeps1, d);
  return false;
}

void bound_check(double* lb, double* ub, int32_t n, const xname* names,
                 const char* kind) {
  for (int32_t i = 0; i < n; ++i) {
    // A pair with a NaN bound compares false here and is skipped, as are pairs with lb <= ub.
    if (!(lb[i] > ub[i])) continue;
    double d = lb[i] - ub[i];
    if (past_preeps(d)) {
      ++bad_bounds;
      set_infeasible(INFEAS_NO_SOLUTION);
      bound_gap_report(
          "inconsistent bounds for %s %s:\n\tlower bound = %g > "
          "upper bound = %g",
          kind, names ? who(&names[i]) : "?", lb[i], ub[i], d);
    }
    // The midpoint is set even for a forgiven gap: lb = 3 and ub = 1 give d = 2, and both bounds
    // become 2.
    lb[i] = ub[i] = ub[i] + d * 0.5;
  }
}

// The partner of a paired row, and the pair dissolved.
static void unpair(Presolve* P, int32_t row) {
  if (!P->cpair || !P->cpair[row]) return;
  // Bit 8 marks the partner as the row before, so row 5 with bit 8 pairs with row 4.
  int32_t other = (P->cpair[row] & 8) ? row - 1 : row + 1;
  P->cpair[row] = P->cpair[other] = 0;
  if (P->rstat) {
    P->rstat[row] &= ~RS_COMPL;
    P->rstat[other] &= ~RS_COMPL;
  }
}

void badcon(Presolve* P, int32_t row, int stop, const char* why) {
  set_infeasible(INFEAS_NO_SOLUTION);
  AC* ac = P->ac;
  if (warnings < warnmax) {
    bool con = row < P->ncons;
    // Rows at or past ncons are objectives, indexed from ncons.
    const xname* n = con ? &ac->con_names[row]
                         : &ac->obj_names[row - P->ncons];
    ps_warning("presolve, %s %s:\n\t%s\n", con ? "constraint" : "objective",
               who(n), why);
    // With stop set, the pair is left as it is.
    if (stop) {
      warninc(16);
      bailout();
    }
    ps_warninc(1);
    unpair(P, row);
    return;
  }
  // Past the warning limit nothing is printed; the row is only counted, and infeasibility is
  // already set.
  ++complained;
  if (stop) bailout();
}

void false_lc(Presolve* P, int32_t row) {
  badcon(P, row, 0, "Logical constraint is always false.");
  // The row is marked only when a row status array exists.
  if (P->rstat) P->rstat[row] |= RS_INFEASIBLE;
}

}  // namespace vexo
