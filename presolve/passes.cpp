// The reductions: row lists and activity intervals, the variables the
// `fix` command fixed, rows left empty, the pass loop over the row queue
// and the handling of ranges that can never bind.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "eval/eval.h"
#include "instance/instance.h"
#include "presolve/bounds.h"
#include "presolve/compl.h"
#include "presolve/fixing.h"
#include "presolve/internal.h"
#include "presolve/presolve.h"
#include "presolve/propagate.h"
#include "presolve/psmsg.h"
#include "presolve/rounding.h"
#include "presolve/stages.h"
#include "session/session.h"
#include "support/support.h"

namespace vexo {

static const char* vname(const Presolve* P, int32_t j) {
  return xwho(&P->ac->var_names[j]);
}
static const char* cname(const Presolve* P, int32_t i) {
  return xwho(&P->ac->con_names[i]);
}

// Whether collection's count of each constraint's linear terms is at
// hand (con_nlin): the row lists are then laid out by it, and its block,
// which nothing reads after, becomes nfree (adopt_counts).
static bool counts_known(const Presolve* P) {
  const AC* ac = P->ac;
  return ac->con_nlin && ac->n_con_nlin == P->ncons && P->ncons > 0;
}

// Whether some row may hold variables presolve does not see as linear
// terms: nonlinear parts, logical constraints, piecewise-linear terms
// (pairs too, to be safe).  A problem of linear rows needs no nterms,
// whose pages would be read in, all zero, by every walk over the rows.
static bool opaque_rows_possible(const Presolve* P) {
  return P->ac->n_nonlin_parts_con || P->dflag || P->vpl || P->cpair;
}

// Whether the rows are linear and stay so: no phase after the reductions
// changes them (piecewise-linear terms, set domains, complementarity,
// logical constraints, defined or random variables, nonlinear parts).
static bool linear_rows_only(const Presolve* P) {
  const AC* ac = P->ac;
  return !P->vpl && !ac->var_domain && !ac->n_compl && !ac->n_logical &&
         !ac->con_defvar && !ac->n_defvar && !ac->n_rand_var &&
         !ac->n_nonlin_parts_con && !ac->n_nonlin_parts_obj && !P->is_ndef;
}

// Whether the infinity counts fit 16 bits: the rows are linear and stay
// so, so that a row counts at most one end per term on each side, and no
// row has 32768 terms by collection's counts, or there are no more
// columns than 65535 (a row holds each column once).  A count that
// outgrows 16 bits all the same is caught (row_counts_overflow).
static bool short_counts(const Presolve* P) {
  if (!linear_rows_only(P)) return false;
  if (P->nvars <= 65535) return true;
  if (!counts_known(P)) return false;
  const int32_t* len = P->ac->con_nlin;
  return *std::max_element(len, len + P->ncons) < 32768;
}

void row_counts_overflow() {
  bug("presolve: an infinity count of a row passed 65535");
}

// The per-constraint arrays in one block: two of doubles, up to two of
// ints (nterms only where rows may hold nonlinear variables, nfree where
// it is neither collection's counts nor short), the row queue's two
// stacks (room for every row in each), the infinity counts (ninflb,
// ninfub) and, where short_counts allows, nfree in 16 bits a count (else
// 32), and the width codes (wmax, only where it serves).
static void row_arrays(Presolve* P) {
  size_t nc = size_t(std::max(P->ncons, 0));
  bool widths = !P->cpair && !P->vpl;
  bool opaque = opaque_rows_possible(P);
  bool shorts = short_counts(P);
  bool own_nfree = !shorts && !counts_known(P);
  size_t count_bytes = shorts ? 2 : 4;
  size_t bytes = nc * (2 * 8 + (opaque ? 4 : 0) + (own_nfree ? 4 : 0)) +
                 4 * (2 * nc + 2) + (shorts ? 3 : 2) * count_bytes * nc +
                 (widths ? nc : 0);
  int k = htcl(bytes);
  auto* b = static_cast<char*>(new_mblk(k, 1));
  scratch_add(P, b, k);
  P->actlb = reinterpret_cast<double*>(b);
  P->actub = P->actlb + nc;
  int32_t* ints = reinterpret_cast<int32_t*>(P->actub + nc);
  P->nterms = opaque ? ints : nullptr;
  P->nfree = own_nfree ? ints + (opaque ? nc : 0) : row_counts();
  P->rq = ints + (opaque ? nc : 0) + (own_nfree ? nc : 0);
  P->rqcap = int32_t(2 * nc + 2);
  P->nba = P->rqcap;
  P->nrq = 0;
  char* after = reinterpret_cast<char*>(P->rq + P->rqcap);
  if (shorts) {
    auto* c = reinterpret_cast<uint16_t*>(after);
    P->ninflb = c;
    P->ninfub = c + nc;
    P->nfree = c + 2 * nc;
  } else {
    auto* c = reinterpret_cast<int32_t*>(after);
    P->ninflb = c;
    P->ninfub = c + nc;
  }
  after += (shorts ? 3 : 2) * count_bytes * nc;
  P->wmax = widths ? reinterpret_cast<uint8_t*>(after) : nullptr;
}

// Collection's counts, once the row lists are laid out by them, serve as
// nfree, zeroed for the walk to count in, unless nfree has 16-bit counts
// of its own (they then go): the scratch holds the block from here on,
// and the AC no longer has it (it is made again with the next
// collection).
static void adopt_counts(Presolve* P) {
  if (P->nfree) return con_nlin_drop(P->ac);
  AC* ac = P->ac;
  int32_t* b = ac->con_nlin;
  int k = blkclass(b);
  ac->con_nlin = nullptr;
  ac->n_con_nlin = 0;
  scratch_add(P, b, k);
  std::memset(b, 0, sizeof(int32_t) * size_t(P->ncons));
  P->nfree = b;
}

// Rows whose body presolve does not see whole (nonlinear or logical
// rows) hold a variable forever: they are never scanned.  Paired rows are
// not scanned either (their status bit keeps them off the queue), but
// their activity decides their conditions (compl_check_row).
static void opaque_rows(Presolve* P) {
  AC* ac = P->ac;
  if (!P->nterms) return;
  for (int32_t i = 0; i < P->ncons; ++i)
    if (ac->con_nonlin[i] || (P->dflag && (P->dflag[i] & 3)))
      P->nterms[i] = 1;
}

// Conditions the declared bounds already decide.
static void compl_rows(Presolve* P) {
  if (!P->cpair) return;
  for (int32_t i = 0; i < P->ncons; ++i)
    if (P->cpair[i] && (P->nfree[i] || opaque_row(P, i)))
      compl_check_row(P, i, 1);
}

// Bytes of the stretch starts of nc rows: whole 8-byte words, since the
// doubles follow them.
static size_t starts_bytes(size_t nc) {
  return (4 * (nc + 1) + 7) & ~size_t(7);
}

// The row lists' block for rows of len[i] terms, in the scratch: columns,
// coefficients (or their codes and table, while the constraints' terms
// hold at most 256 distinct values: 5 bytes a term instead of 12, less
// fresh memory to fill) and the stretch starts.  rbeg[i] is left at the
// end of row i's stretch, and moved down as the terms arrive (place),
// ending at its start, so that a row's terms lie together by decreasing
// column.  The table of codes is filled in by rows_codes.
static void rows_layout(Presolve* P, const row_counts& len, bool coded) {
  size_t nc = size_t(std::max(P->ncons, 0));
  int64_t nz = 0;
  for (size_t i = 0; i < nc; ++i) nz += len[i];
  size_t head = starts_bytes(nc);
  size_t bytes =
      head + (coded ? 5 * size_t(nz) + 8 * coef_codes::N : 12 * size_t(nz));
  int k = htcl(bytes);
  auto* b = static_cast<char*>(new_mblk(k));
  scratch_add(P, b, k);
  P->rbeg = reinterpret_cast<uint32_t*>(b);
  double* d = reinterpret_cast<double*>(b + head);
  if (coded) {
    P->rcval = d;
    P->rcoef = nullptr;
    P->rcol = reinterpret_cast<int32_t*>(d + coef_codes::N);
    P->rcode = reinterpret_cast<uint8_t*>(P->rcol + nz);
  } else {
    P->rcoef = d;
    P->rcval = nullptr;
    P->rcode = nullptr;
    P->rcol = reinterpret_cast<int32_t*>(d + nz);
  }
  uint32_t end = 0;
  for (size_t i = 0; i < nc; ++i) P->rbeg[i] = end += uint32_t(len[i]);
  P->rbeg[nc] = end;
}

// The table of codes of coded lists, from cc.
static void rows_codes(Presolve* P, const coef_codes& cc) {
  if (P->rcode)
    std::copy(
        cc.val, cc.val + cc.n,
        reinterpret_cast<double*>(reinterpret_cast<char*>(P->rbeg) +
                                  starts_bytes(size_t(std::max(P->ncons, 0)))));
}

// Term (j, coefficient a) put in front of what row i holds so far; in
// coded lists by its code c.
static void place(Presolve* P, int32_t i, int32_t j, double a, int c) {
  uint32_t at = --P->rbeg[i];
  P->rcol[at] = j;
  if (P->rcode)
    P->rcode[at] = uint8_t(c);
  else
    P->rcoef[at] = a;
}

// The row lists made after the counts are known: the columns are walked
// again.
static void row_lists(Presolve* P, coef_codes& cc) {
  rows_layout(P, P->nfree, !cc.over);
  rows_codes(P, cc);
  each_column(P->cols, P->nvars, [P, &cc](int32_t j) {
    for (const varref* t = P->cols[j]; t; t = vnext(t)) {
      int32_t i = t->index;
      if (i >= P->ncons) break;
      // Every coefficient was noted by intervals: it has its code.
      int c = P->rcode ? cc.code_of(t->coef) : 0;
      if (c < 0) bug("row_lists: coefficient %g without a code", t->coef);
      place(P, i, j, t->coef, c);
    }
  });
}

// Whether the walk placed exactly the terms the layout made room for:
// every row's stretch then starts where the rows before it end.
static bool rows_filled(const Presolve* P) {
  int64_t end = 0;
  for (int32_t i = 0; i < P->ncons; ++i) {
    if (P->rbeg[i] != end) return false;
    end += P->nfree[i];
  }
  return end == P->rbeg[std::max(P->ncons, 0)];
}

// Activity intervals, free-variable counts and row lists from the
// columns; single-slope piecewise-linear terms become linear.  Where
// collection's count of each row's terms is at hand, the row lists are
// laid out first (coded) and filled in the same walk; the walk stops
// filling them when a row outgrows its count or a 257th coefficient
// comes, and a count that proves wrong at the end (the columns changed
// since collection) is caught too: the lists are then made as without
// the counts, in a second walk.
//
// reduce's lists are gathered on the way, in increasing column order
// (null: not gathered): early, the variables fixed before the walk,
// their fixed bit cleared (the walk does not read it); close, the
// variables whose bounds lie within fixing_tol of each other (close_bounds).
static void intervals(Presolve* P, std::vector<int32_t>* early,
                      std::vector<int32_t>* close) {
  coef_codes cc;
  uint16_t* vstat = P->vstat;
  double tol = fixing_tol;
  bool close_inf = close && HUGE_VAL <= tol;
  // The rounding mode is read once: nothing in the walk sets another.
  bool near = rounding::nearest();
  uint8_t* wmax = P->wmax;
  bool fill = counts_known(P);
  char* block = nullptr;
  if (fill) {
    rows_layout(P, P->ac->con_nlin, true);
    block = reinterpret_cast<char*>(P->rbeg);
    adopt_counts(P);
  }
  // Term (j, coefficient a) put in front of what row i holds so far; a
  // row with no room left, or a coefficient without a code, stops the
  // filling.  The arrays are held here: the stores of codes could
  // otherwise be taken to change the record.
  uint32_t* rbeg = fill ? P->rbeg : nullptr;
  int32_t* rcol = fill ? P->rcol : nullptr;
  uint8_t* rcode = fill ? P->rcode : nullptr;
  auto put = [&cc, &fill, rbeg, rcol, rcode](int32_t i, int32_t j, double a) {
    int c = cc.code_of(a);
    if (c < 0 || rbeg[i] == 0) {
      fill = false;
      return false;
    }
    uint32_t at = --rbeg[i];
    rcol[at] = j;
    rcode[at] = uint8_t(c);
    return true;
  };
  each_column(P->cols, P->nvars, [&](int32_t j) {
    double lb = P->vlb[j], ub = P->vub[j];
    if (early && (vstat[j] & VS_FIXED)) {
      early->push_back(j);
      vstat[j] &= ~uint32_t(VS_FIXED);
    }
    // A column with piecewise-linear terms is placed once they have
    // merged in.
    bool pl = P->vpl && P->vpl[j];
    bool now = fill && !pl;
    bool lb0 = std::bit_cast<uint64_t>(lb) == 0;
    // The count arrays held here: their stores could otherwise be taken to
    // change the record's counts.
    int32_t ncons = P->ncons;
    row_counts nfree = P->nfree;
    if (lb0 && !pl && !std::isfinite(ub)) {
      // The common column x >= 0 (no upper bound): each term with a
      // finite nonzero coefficient counts one infinite end, on the side its
      // sign gives (vcontrib_lb0), and adds nothing else.  Its bounds are
      // close only for an infinite tolerance.
      if (close_inf) close->push_back(j);
      row_counts ninflb = P->ninflb, ninfub = P->ninfub;
      for (varref* t = P->cols[j]; t; t = vnext(t)) {
        int32_t i = t->index;
        if (i >= ncons) break;
        double a = t->coef;
        if (a != 0 && std::isfinite(a))
          (a > 0 ? ninfub : ninflb).inc(i);
        else
          vcontrib(P, i, a, lb, ub, near);
        nfree.inc(i);
        if (now)
          now = put(i, j, a);
        else
          cc.note(a);
      }
      return;
    }
    if (close && lb <= ub && ub - lb <= tol) close->push_back(j);
    bool finite = wmax && std::isfinite(lb) && std::isfinite(ub);
    double d = finite ? diffu(ub, lb, near) : 0;
    // x >= 0 with a finite upper bound well inside the range: a unit
    // coefficient's product with it is exact, and its term takes one
    // directed sum (add_dir) on the side its sign gives (vcontrib_lb0).
    bool unit_ub = lb0 && rounding::safe_nz(ub);
    double *actlb = P->actlb, *actub = P->actub;
    uint8_t fd = finite ? width_code(d) : 0;
    for (varref* t = P->cols[j]; t; t = vnext(t)) {
      int32_t i = t->index;
      if (i >= ncons) break;
      double a = t->coef;
      bool unit = std::fabs(a) == 1;
      if (unit_ub && unit) {
        double* act = a > 0 ? &actub[i] : &actlb[i];
        *act = add_dir(*act, a * ub, a > 0, near);
      } else if (lb0 && a != 0 && std::isfinite(a)) {
        vcontrib_lb0(P, i, a, ub, near);
      } else {
        vcontrib(P, i, a, lb, ub, near);
      }
      nfree.inc(i);
      if (finite) {
        if (unit)
          note_unit_width(wmax, i, d, fd);
        else
          note_width(wmax, i, a, d, near);
      }
      if (now)
        now = put(i, j, t->coef);
      else
        cc.note(t->coef);
    }
    if (!pl) return;
    for (plterm* t = P->vpl[j]; t; t = t->next) {
      if (t->index >= P->ncons) {
        pbound(P, t, lb, ub);
        continue;
      }
      ++P->nterms[t->index];
      pcontrib(P, t->index, t, lb, ub);
    }
    pvmerge(P, j);
    // Single-slope terms merged in are linear terms too.
    for (const varref* t = P->cols[j]; t && t->index < P->ncons; t = vnext(t))
      if (!fill || !put(t->index, j, t->coef)) cc.note(t->coef);
  });
  if (fill && rows_filled(P)) {
    rows_codes(P, cc);
    return;
  }
  if (block) scratch_swap(P, block, nullptr, 0);
  row_lists(P, cc);
}

// The variables the `fix` command fixed, moved into their bounds first
// when option project_fixed_vars asks for it.
static void fix_command_vars(Presolve* P, const int32_t* fixed, int32_t n) {
  for (int32_t k = 0; k < n; ++k) {
    int32_t j = fixed[k];
    double v = col_value(P->ac, j);
    if (project_fixed_vars && (v < P->vlb[j] || v > P->vub[j]))
      v = pf_adj(P, j, v < P->vlb[j] ? P->vlb[j] : P->vub[j]);
    if (plogfile) Fprintf(plogfile, "Fixing %s = %.g\n", vname(P, j), v);
    fixvar(P, j, v, v);
  }
}

// Rows with no variable left: dropped, or reported when a bound is an
// infinity on the wrong side or leaves out 0.  Without drop the rows that
// hold stay.
static void empty_rows(Presolve* P, bool drop) {
  // The per-row arrays held here: none moves while a run lasts, and the
  // calls below could otherwise be taken to move them.
  const uint32_t* rstat = P->rstat;
  const row_counts nfree = P->nfree;
  const int32_t* nterms = P->nterms;
  const double *rlb = P->rlb, *rub = P->rub;
  for (int32_t i = 0; i < P->ncons; ++i) {
    if ((rstat[i] & (RS_GONE | RS_INFEASIBLE)) || nfree[i] ||
        (nterms && nterms[i]))
      continue;
    if (rlb[i] >= Infinity)
      badcon(P, i, 0, "lower bound of +Infinity");
    else if (rub[i] <= negInfinity)
      badcon(P, i, 0, "upper bound of -Infinity");
    else if (drop || rlb[i] > 0 || rub[i] < 0)
      rowelim(P, i, 1);
  }
}

// (cand: the variables to try, in increasing order, or null for all.)
static void close_bounds(Presolve* P, const std::vector<int32_t>* cand) {
  // The arrays held here, and read again after a fixing (which may give
  // the second bound pair arrays of its own).
  const uint16_t* vstat = P->vstat;
  const double *vlb = P->vlb, *vub = P->vub;
  double tol = fixing_tol;
  int32_t n = cand ? int32_t(cand->size()) : P->nvars;
  for (int32_t c = 0; c < n; ++c) {
    int32_t j = cand ? (*cand)[size_t(c)] : c;
    if (vstat[j] & VS_FIXED) continue;
    double l = vlb[j], u = vub[j];
    if (!(l <= u && u - l <= tol)) continue;
    int r = fixvar(P, j, l, u);
    vstat = P->vstat;
    vlb = P->vlb;
    vub = P->vub;
    tol = fixing_tol;
    if (r) continue;
    if (plogfile)
      Fprintf(plogfile, "Close bounds ==> %s = %.g\n", vname(P, j), P->vlb[j]);
  }
}

static void queue_singletons(Presolve* P) {
  uint32_t* rstat = P->rstat;
  const int32_t* nterms = P->nterms;
  const row_counts nfree = P->nfree;
  int32_t* rq = P->rq;
  int32_t n = P->nrq;
  for (int32_t i = 0; i < P->ncons; ++i)
    if (!rstat[i] && !(nterms && nterms[i]) && nfree[i] <= 1) {
      rq[n++] = i;
      rstat[i] = RS_QUEUED;
    }
  P->nrq = n;
}

// The place in the row lists of the free term of a row with at most
// one, or -1.
static int64_t free_term(Presolve* P, int32_t i) {
  for (int64_t k = P->rbeg[i]; k < P->rbeg[i + 1]; ++k)
    if (!(P->vstat[P->rcol[k]] & VS_FIXED)) return k;
  return -1;
}

static void report_empty(Presolve* P, int32_t i, const char* fmt, double b) {
  char why[120];
  Snprintf(why, sizeof why, fmt, b);
  badcon(P, i, 0, why);
  P->rstat[i] |= RS_INFEASIBLE;
}

// A bound of j that removed row i gave goes into the first pair too: one
// it gives now (tighter than l0, u0) or one a scan of it deduced before.
static void keep_in_first(Presolve* P, int32_t i, int32_t j, double l0,
                          double u0) {
  if (P->vstat[j] & VS_FIXED) return;
  if (P->vlb[j] > l0 || side_rec(P, j, false) == i + 1)
    P->vlb0[j] = P->vlb[j];
  if (P->vub[j] < u0 || side_rec(P, j, true) == i + 1)
    P->vub0[j] = P->vub[j];
}

// A row with at most one free variable: its bounds become the
// variable's, and the row goes, unless it is paired: it then stays for
// its condition (an empty one is compl_empty's).
static void singleton(Presolve* P, int32_t i) {
  bool paired = P->rstat[i] & RS_COMPL;
  P->rstat[i] &= RS_COMPL;
  int64_t t = free_term(P, i);
  if (paired && t < 0) return;
  if (t < 0) {
    if (P->rlb[i] > 0 && past_preeps(P->rlb[i]))
      report_empty(P, i, "all variables eliminated, but lower bound = %g > 0",
                   P->rlb[i]);
    else if (P->rub[i] < 0 && past_preeps(-P->rub[i]))
      report_empty(P, i, "all variables eliminated, but upper bound = %g < 0",
                   P->rub[i]);
    else
      rowelim(P, i, 2);
    return;
  }
  int32_t j = P->rcol[t];
  double a = row_coef(P, t), l, u;
  if (a > 0) {
    l = quotl(P->rlb[i], a);
    u = quotu(P->rub[i], a);
  } else {
    l = quotl(P->rub[i], a);
    u = quotu(P->rlb[i], a);
  }
  double l0 = P->vlb[j], u0 = P->vub[j];
  int done = 0;
  if (l > P->vlb[j]) done = lbud1(P, i, j, 0, l);
  if (!done && !(P->vstat[j] & VS_FIXED) && u < P->vub[j])
    done = ubud1(P, i, j, 0, u);
  if (paired) return;
  if (P->vstat[j] & VS_FIXED) {
    if (plogfile) {
      Fprintf(plogfile, "%s (1 nz left) ==> ", cname(P, i));
      Fprintf(plogfile, "%s = %.g\n", vname(P, j), P->vlb[j]);
    }
  } else {
    keep_in_first(P, i, j, l0, u0);
  }
  if (!done && !(P->rstat[i] & (RS_GONE | RS_QUEUED | RS_INFEASIBLE)))
    rowelim(P, i, 2);
}

// The limit of the no-gain test of a scan of row i's side (lower: the
// body's smallest value against rub): a term a x_k, all terms being finite
// that side, certainly deduces no tighter bound when its width
// |a| (ub - lb) plus 1e-290 is at most the limit.  The deduced bound is
// tighter only when the width exceeds the row's slack on that side; the
// directed arithmetic rounds the deduction outward, so where the exact
// values show no gain it shows none either.  Both are estimated rounded to
// nearest, with a margin far above their rounding errors: only a clear
// case skips the directed computation.  A NaN (no skip) when the slack is
// a NaN or too large for the estimate.
// (rb: the row bound, act: the side's activity.)
template <bool lower>
static double gain_limit(double rb, double act) {
  double slack = lower ? rb - act : act - rb;
  return slack < 1e300 ? slack * (1 - 1e-12)
                       : std::numeric_limits<double>::quiet_NaN();
}

// The slack of the side rounded down, for the tests of widths against it:
// a NaN when not finite, which lets no width pass.
template <bool lower>
static double slack_down(double rb, double act, bool near) {
  double s = lower ? diffl(rb, act, near) : diffl(act, rb, near);
  return std::isfinite(s) ? s : std::numeric_limits<double>::quiet_NaN();
}

// The no-gain test for the widths close to the slack, which gain_limit
// leaves to the directed computation (a linking row y - x <= 0 with x in
// [0, 1] and y's upper bound 1 has width and slack both exactly 1): exact
// when it says no gain.  The term's width rounded up, |a| (uk - lk), is at
// most the slack rounded down (slack_lo, finite).  The deduction, each
// step rounded outward, is then at least lk + slack / |a| >= uk (an upper
// bound) or at most uk - slack / |a| <= lk (a lower one): the bound it
// gives is never tighter, as the computation would find.  A zero a is
// left to the computation (its quotient is no bound).
static bool within_slack(double a, double lk, double uk, double slack_lo,
                         bool near) {
  return a != 0 && width_up(a, diffu(uk, lk, near), near) <= slack_lo;
}

// The last bound the scans of one side deduced from a term: the term's
// coefficient, its bound on the activity's side, the activity and the
// row bound, compared bit for bit.  The bound is a function of these
// alone (bk's bits say whether it is infinite), so a run of terms alike
// (unit coefficients, zero bounds) computes it once, and so do rows alike
// (each linking row y - x <= 0 of a family gives y <= 1): the pass loop
// keeps one for each side.
struct last_deduced {
  uint64_t a = 0, bk = 0, act = 0, rb = 0;
  double nb = 0;
  bool valid = false;
  static uint64_t bits(double v) { return std::bit_cast<uint64_t>(v); }
  bool same(double a2, double bk2, double act2, double rb2) const {
    return valid && bits(a2) == a && bits(bk2) == bk && bits(act2) == act &&
           bits(rb2) == rb;
  }
  void set(double a2, double bk2, double act2, double rb2, double nb2) {
    a = bits(a2);
    bk = bits(bk2);
    act = bits(act2);
    rb = bits(rb2);
    nb = nb2;
    valid = true;
  }
};

// The bound a term a x (bound bk on the activity's side, infinite when
// inf) implies for x on that side of the row, from the activity act and
// the row bound rb: bk plus the side's slack over a, the slack rounded
// outward (up against rub, down against rlb) and the quotient and the sum
// rounded toward the bound deduced.  An infinite bk takes no part in act:
// the slack over a is the bound.
template <bool lower>
static double deduced(double a, double bk, bool inf, double act, double rb,
                      bool near) {
  double d = lower ? diffu(rb, act, near) : diffl(rb, act, near);
  bool upper = lower ? a > 0 : a < 0;
  if (inf) return upper ? quotu(d, a, near) : quotl(d, a, near);
  return upper ? qsumu(bk, d, a, near) : qsuml(bk, d, a, near);
}

// One side of a row scan: lower (the body's smallest value against rub)
// or upper (its largest against rlb).  Returns 1 when the row left.  The
// side is a template argument: every term's steps choose by it.
template <bool lower>
static int scan_side(Presolve* P, int32_t i, last_deduced& last) {
  int32_t ninf = lower ? P->ninflb[i] : P->ninfub[i];
  double rb = lower ? P->rub[i] : P->rlb[i];
  if (ninf > 1 || !std::isfinite(rb)) return 0;
  // The body's whole range past the row bound: the row cannot hold.
  double act = lower ? P->actlb[i] : P->actub[i];
  if (!ninf && (lower ? act > rb : act < rb) &&
      past_preeps(lower ? act - rb : rb - act)) {
    set_infeasible(INFEAS_NO_SOLUTION);
    ps_report(lower ? "presolve: constraint %s cannot hold:\n\tbody >= %g "
                      "cannot be <= %g; difference = %g\n"
                    : "presolve: constraint %s cannot hold:\n\tbody <= %g "
                      "cannot be >= %g; difference = %g\n",
              cname(P, i), act, rb, lower ? act - rb : rb - act);
    P->rstat[i] |= RS_INFEASIBLE;
    return 1;
  }
  bool near = P->near;
  // The limit of the no-gain test, the band above it left to the exact
  // test (within_slack) and the slack that test takes: they move only
  // with this side's activity and the row's bound.  A deduction moves the
  // other side's activity (the bound it tightens is the one that side
  // uses) unless it fixed its variable: they are computed again only when
  // the two they come from changed, bit for bit.
  double lim = 0, lim_hi = 0, slack_lo = 0;
  // Every term no wider than the slack (wmax, with both infinity counts
  // zero): none can deduce (within_slack), and the row's terms are not
  // read, or no more of them.
  auto none_gains = [&] {
    return !(lower ? P->ninfub[i] : P->ninflb[i]) && P->wmax &&
           width_of(P->wmax[i]) <= slack_lo;
  };
  if (!ninf) {
    slack_lo = slack_down<lower>(rb, act, near);
    if (none_gains()) return 0;
    lim = gain_limit<lower>(rb, act);
    lim_hi = lim * (1 + 4e-12);
  }
  int how = lower ? 0 : 2;
  const int32_t* col = P->rcol;
  const uint16_t* vstat = P->vstat;
  const double *vlb = P->vlb, *vub = P->vub;
  int64_t end = P->rbeg[i + 1];
  // The coefficients as row_coef reads them, the arrays held here.
  const uint8_t* code = P->rcode;
  const double *cval = P->rcval, *coef = P->rcoef;
  // Once a term deduced a bound, the others probably will too: each then
  // walks its column (bound_moved), whose first terms are fetched ahead,
  // in stages, as each_column does.
  bool deducing = false;
  for (int64_t e = P->rbeg[i]; e < end; ++e) {
    // The bounds a few terms on: a long row's columns lie far apart.
    if (e + 16 < end) {
      int32_t f = col[e + 16];
      __builtin_prefetch(&vub[f]);
      __builtin_prefetch(&vlb[f]);
    }
    if (deducing && e + 24 < end) {
      prefetch_terms(P->cols[col[e + 24]], 0);
      prefetch_terms(P->cols[col[e + 16]], 1);
      prefetch_terms(P->cols[col[e + 8]], 2);
    }
    int32_t k = col[e];
    if (vstat[k] & VS_FIXED) continue;
    double a = code ? cval[code[e]] : coef[e];
    double lk = vlb[k], uk = vub[k];
    // The bound of k this side of the activity uses.
    double bk = (a > 0) == lower ? lk : uk;
    bool inf = !std::isfinite(bk);
    if (ninf) {
      if (!inf) continue;
    } else {
      double w = std::fabs(a) * (uk - lk) + 1e-290;
      if (w <= lim) continue;
      if (w <= lim_hi && within_slack(a, lk, uk, slack_lo, near)) continue;
    }
    bool upper = lower ? a > 0 : a < 0;
    if (!last.same(a, bk, act, rb))
      last.set(a, bk, act, rb, deduced<lower>(a, bk, inf, act, rb, near));
    double nb = last.nb;
    if (upper ? !(nb < uk) : !(nb > lk)) continue;
    ++P->nbimp;
    if (plogfile) {
      Fprintf(plogfile, "%s: ", cname(P, i));
      Fprintf(plogfile, "%s %s %.g\n", vname(P, k), upper ? "<=" : ">=", nb);
    }
    int r = upper ? ubud1(P, i, k, how, nb) : lbud1(P, i, k, how, nb);
    if (r || (P->rstat[i] & (RS_GONE | RS_INFEASIBLE))) return 1;
    // A deduction that fixed k took its term out of the row: the row's
    // bound moved with the activity, and the next terms read both anew.
    double rb_now = lower ? P->rub[i] : P->rlb[i];
    double act_now = lower ? P->actlb[i] : P->actub[i];
    // The first change of a side gives it its own array.
    vlb = P->vlb;
    vub = P->vub;
    deducing = true;
    if (ninf) {
      act = act_now;
      rb = rb_now;
      continue;
    }
    if (last_deduced::bits(act_now) != last_deduced::bits(act) ||
        last_deduced::bits(rb_now) != last_deduced::bits(rb)) {
      act = act_now;
      rb = rb_now;
      slack_lo = slack_down<lower>(rb, act, near);
      lim = gain_limit<lower>(rb, act);
      lim_hi = lim * (1 + 4e-12);
    }
    // The deduction made its term's width finite, or narrower: the terms
    // left may all be within the slack now (a linking row y - x <= 0 once
    // y <= 1).
    if (none_gains()) return 0;
  }
  return 0;
}

// (last: the pass loop's, for the lower and the upper side.)
static void scan(Presolve* P, int32_t i, last_deduced* last) {
  uint32_t req = P->rstat[i] & (RS_SCANLB | RS_SCANUB);
  P->rstat[i] &= RS_COMPL;  // a paired row stays paired
  ++P->nscan;
  if ((req & RS_SCANLB) && scan_side<true>(P, i, last[0])) return;
  if (req & RS_SCANUB) scan_side<false>(P, i, last[1]);
}

// Every row that can imply bounds, marked queued for the first
// bound-adjustment pass (the rows waiting on the upper stack are among
// them); returns how many.  They are not pushed: the pass sweeps the rows
// from the last to the first, as it would pop them had they been pushed
// in order, and takes the rows pushed meanwhile first.  A row is marked
// queued only while it waits in the lower stack or in the sweep, so the
// rows the sweep meets unmarked are skipped as their stale entries would
// be.  The lower stack's pages stay untouched.
static int32_t queue_all(Presolve* P) {
  P->nba = P->rqcap;
  uint32_t* rstat = P->rstat;
  const int32_t* nterms = P->nterms;
  const row_counts ninflb = P->ninflb, ninfub = P->ninfub;
  const double *rlb = P->rlb, *rub = P->rub;
  int32_t n = 0;
  for (int32_t i = 0; i < P->ncons; ++i) {
    if ((rstat[i] & ~uint32_t(RS_SCANLB | RS_SCANUB)) || (nterms && nterms[i]))
      continue;
    uint32_t bits = 0;
    if (ninflb[i] <= 1 && std::isfinite(rub[i])) bits |= RS_SCANLB;
    if (ninfub[i] <= 1 && std::isfinite(rlb[i])) bits |= RS_SCANUB;
    if (!bits) continue;
    ++n;
    rstat[i] = RS_QUEUED | bits;
  }
  return n;
}

static void pass_loop(Presolve* P, int level) {
  bound_adjust = 0;
  P->npass = 0;
  P->near = rounding::nearest();
  bool first = true;
  int32_t sweep = 0;  // rows below it still to visit (queue_all)
  last_deduced last[2];
  for (;;) {
    for (;;) {
      int32_t i;
      if (P->nrq > 0)
        i = P->rq[--P->nrq];
      else if (sweep > 0)
        i = --sweep;
      else
        break;
      // A row reported infeasible since it was queued (its last variables
      // fixed before the empty rows were settled) is not taken up again:
      // one report a row.
      if (!(P->rstat[i] & RS_QUEUED) || (P->rstat[i] & RS_INFEASIBLE)) continue;
      if (P->nfree[i] <= 1)
        singleton(P, i);
      else
        scan(P, i, last);
    }
    if (first) {
      first = false;
      if (level <= 1) break;
      enq_ba_now = !(presolve_debug & 1);
      if (!queue_all(P)) break;
      sweep = P->ncons;
      bound_adjust = level;
      P->npass = 1;
      continue;
    }
    if (--bound_adjust <= 1 || P->nba == P->rqcap) break;
    ++P->npass;
    for (int32_t k = P->nba; k < P->rqcap; ++k) {
      int32_t i = P->rq[k];
      if (P->rstat[i] & 0x417) continue;
      P->rstat[i] |= RS_QUEUED;
      P->rq[P->nrq++] = i;
    }
    P->nba = P->rqcap;
  }
  if (P->nba != P->rqcap) {
    presolve_sug = level + 1;
    for (int32_t k = P->nba; k < P->rqcap; ++k)
      P->rstat[P->rq[k]] &= ~uint32_t(RS_SCANLB | RS_SCANUB);
    P->nba = P->rqcap;
  }
  bound_adjust = 0;
  P->near = 0;
}

// The extreme of row i's body on one side over the first bound pair
// (which differs from the second after bound-adjustment passes).
static double first_pair_extreme(Presolve* P, int32_t i, bool upper) {
  double s = 0;
  for (int64_t e = P->rbeg[i]; e < P->rbeg[i + 1]; ++e) {
    int32_t k = P->rcol[e];
    if (P->vstat[k] & VS_FIXED) continue;
    double a = row_coef(P, e);
    double b = (a > 0) == upper ? P->vub0[k] : P->vlb0[k];
    if (!std::isfinite(b)) return upper ? Infinity : negInfinity;
    if (upper)
      macu(a, b, &s);
    else
      macl(a, b, &s);
  }
  return s;
}

// One side of row i that can never bind is relaxed: in both pairs when
// the first pair's bounds make it redundant too, else in the second only
// (the first pair is sent with option var_bounds 1, and the bounds that
// make the side redundant are then not sent).
static void relax_side(Presolve* P, int32_t i, bool upper, double d) {
  double f = first_pair_extreme(P, i, upper);
  double rb = upper ? P->rub[i] : P->rlb[i];
  bool first = upper ? f <= rb + preeps : f >= rb - preeps;
  // The drop tolerance decides this side only when the first pair makes
  // it redundant.  Tolerances from vb_Ltol up to (not reaching) vb_Utol
  // give the same pairs: a kept side needs one above its d, a side relaxed
  // in both one at most its d.
  if (first && d < constraint_drop_tol) {
    if (keepchk(i, P, upper)) {
      first = false;
      vb_Ltol = std::max(vb_Ltol, std::nextafter(d, Infinity));
    }
  } else if (first) {
    vb_Utol = std::min(vb_Utol, std::nextafter(d, Infinity));
  }
  ++P->nrelax;
  if (!first) {
    split_row_bounds(P);
    ++P->nrkept;
  }
  double inf = upper ? Infinity : negInfinity;
  (upper ? P->rub2 : P->rlb2)[i] = inf;
  if (first) (upper ? P->rub : P->rlb)[i] = inf;
}

static void deduced_conflict(Presolve* P, int32_t i, double a, double b) {
  char why[160];
  Snprintf(why, sizeof why, "deduced bounds require %g - %g = %g\n\tto be >= 0.",
           a, b, a - b);
  badcon(P, i, 0, why);
  P->rstat[i] |= RS_INFEASIBLE;
}

// The tolerances of the dual recovery for sides relaxed by ranges, as
// they stand before any side is (relax_side narrows vb_Ltol and vb_Utol).
static void ranges_tolerances() {
  vb_Ltol = negInfinity;
  vb_Utol = Infinity;
  vb_tol = constraint_drop_tol;
}

static void ranges(Presolve* P) {
  // The per-row arrays held here: none moves while a run lasts, and the
  // calls below could otherwise be taken to move them.  The second
  // row-bound pair may be made meanwhile (relax_side): it is read through
  // the record.
  const uint32_t* rstat = P->rstat;
  const int32_t* nterms = P->nterms;
  const row_counts ninflb = P->ninflb, ninfub = P->ninfub;
  const double *actlb = P->actlb, *actub = P->actub;
  const double *rlb = P->rlb, *rub = P->rub;
  ranges_tolerances();
  for (int32_t i = 0; i < P->ncons; ++i) {
    // A paired row's limits are its condition's: they stay.
    if ((rstat[i] & (RS_GONE | RS_INFEASIBLE | RS_COMPL)) ||
        (nterms && nterms[i]))
      continue;
    bool hi_fin = !ninfub[i], lo_fin = !ninflb[i];
    if (hi_fin && actub[i] < rlb[i] && past_preeps(rlb[i] - actub[i])) {
      deduced_conflict(P, i, actub[i], rlb[i]);
      continue;
    }
    if (lo_fin && actlb[i] > rub[i] && past_preeps(actlb[i] - rub[i])) {
      deduced_conflict(P, i, rub[i], actlb[i]);
      continue;
    }
    if (hi_fin && std::isfinite(rub[i])) {
      double d = rub[i] - actub[i];
      if (d >= -preeps) relax_side(P, i, true, d);
    }
    if (lo_fin && std::isfinite(rlb[i])) {
      double d = actlb[i] - rlb[i];
      if (d >= -preeps) relax_side(P, i, false, d);
    }
    // A row free in both pairs no longer constrains anything.
    if (rlb[i] <= negInfinity && rub[i] >= Infinity &&
        P->rlb2[i] <= negInfinity && P->rub2[i] >= Infinity)
      rowelim(P, i, 4);
  }
}

// The counts of the rows' terms in variables not fixed, n, handed on to
// the writer's count ahead, which places the terms by them.
static void pass_terms_left(Presolve* P, row_counts n) {
  if (!nl_to_come()) return;
  int k = htcl(4 * size_t(std::max(P->ncons, 1)));
  P->terms_left = static_cast<int32_t*>(new_mblk(k));
  scratch_add(P, P->terms_left, k);
  for (int32_t i = 0; i < P->ncons; ++i) P->terms_left[i] = n[size_t(i)];
}

// The first pass's counts of a row, each in two bits, one set from 1 on,
// the other from 2 on: its terms, the infinite ends of its body's
// smallest value (LO) and those of its largest (HI).
enum : uint8_t {
  C_TERMS1 = 1,
  C_TERMS2 = 2,
  C_LO1 = 4,
  C_LO2 = 8,
  C_HI1 = 16,
  C_HI2 = 32
};

// The first pass: whether the reductions would find nothing, shown
// without their set-up (activity intervals, row lists, the queue).  One
// walk over the columns counts, for each row, its terms and the infinite
// ends of its body on each side, each count stopping at 2, in a byte a
// row.  Nothing is found when the rows are linear and stay so, no
// variable is fixed or has bounds within fixing_tol of each other, every
// coefficient is finite and nonzero, and every row has two terms or more
// and a finite bound, and against each finite bound two infinite ends of
// the body (no term's bound can be deduced from it: scan_side) and one
// on the other side (the bound can bind: ranges).  Rows of uncapacitated
// flows (two arcs or more into and out of each node) are such rows.
//
// The walk ends at the first sign of a reduction: a column that shows
// one, or a row whose terms, by collection's counts, have all been seen
// and which shows one.  Most problems that have reductions show them
// early: a supply row of x >= 0 is whole after its first stretch of
// columns.  A count that proves wrong (the columns changed since
// collection) only ends the walk early, for nothing: the rows are all
// tested again at its end by what the walk saw.
bool nothing_to_find(Presolve* P) {
  if (!linear_rows_only(P) || P->cpair || P->ncons <= 0 ||
      !(fixing_tol < HUGE_VAL))
    return false;
  size_t nc = size_t(P->ncons);
  bool known = counts_known(P);
  int k = htcl(nc * (known ? 5 : 1));
  auto* cnt = static_cast<uint8_t*>(new_mblk(k, !known));
  scratch_add(P, cnt, k);
  int32_t* left = nullptr;
  if (known) {
    // The terms of each row not seen yet, then the counts (zeroed).
    left = reinterpret_cast<int32_t*>(cnt);
    std::memcpy(left, P->ac->con_nlin, 4 * nc);
    cnt += 4 * nc;
    std::memset(cnt, 0, nc);
  }
  const double *rlb = P->rlb, *rub = P->rub;
  // Whether row i, its terms counted, shows a reduction.
  auto shows = [cnt, rlb, rub](size_t i) {
    unsigned b = cnt[i];
    double l = rlb[i], u = rub[i];
    if (!(l < Infinity) || !(u > negInfinity)) return true;
    bool l_fin = l > negInfinity, u_fin = u < Infinity;
    return !(b & C_TERMS2) || (!l_fin && !u_fin) ||
           (u_fin && (!(b & C_LO2) || !(b & C_HI1))) ||
           (l_fin && (!(b & C_HI2) || !(b & C_LO1)));
  };
  const uint16_t* vstat = P->vstat;
  const double *vlb = P->vlb, *vub = P->vub;
  double tol = fixing_tol;
  int32_t ncons = P->ncons;
  bool found = false;
  each_column(P->cols, P->nvars, [&](int32_t j) {
    double lb = vlb[j], ub = vub[j];
    if ((vstat[j] & VS_FIXED) || !(lb < ub) || ub - lb <= tol)
      return !(found = true);
    // The counts a term adds: the body's smallest value takes lb for
    // a > 0, ub for a < 0, its largest the other one.
    bool lo_inf = lb <= negInfinity, hi_inf = ub >= Infinity;
    unsigned pos = C_TERMS1 | (lo_inf ? C_LO1 : 0) | (hi_inf ? C_HI1 : 0);
    unsigned neg = C_TERMS1 | (hi_inf ? C_LO1 : 0) | (lo_inf ? C_HI1 : 0);
    for (const varref* t = P->cols[j]; t; t = vnext(t)) {
      int32_t i = t->index;
      if (i >= ncons) break;
      double a = t->coef;
      if (a == 0 || !std::isfinite(a)) return !(found = true);
      unsigned m = a > 0 ? pos : neg, b = cnt[i];
      cnt[i] = uint8_t(b | m | ((b & m) << 1));
      if (left && --left[i] == 0 && shows(size_t(i))) return !(found = true);
    }
    return true;
  });
  // Collection's counts proved right when every row's came to 0.
  bool exact = left;
  for (size_t i = 0; i < nc && !found; ++i) {
    found = shows(i);
    if (left && left[i]) exact = false;
  }
  scratch_drop(P, left ? static_cast<void*>(left) : cnt);
  // No term leaves a row: the writer places them by collection's counts.
  if (!found && exact) pass_terms_left(P, row_counts(P->ac->con_nlin));
  return !found;
}

void reduce_start(Presolve* P, std::vector<int32_t>* early,
                  std::vector<int32_t>* close) {
  row_arrays(P);
  opaque_rows(P);
  intervals(P, early, close);
}

void reduce_release(Presolve* P) {
  // What the phases after the reductions may change through the rows
  // (fixings, eliminations, rows added, a row queue): piecewise-linear
  // terms, set domains, complementarity, logical constraints, defined or
  // random variables, nonlinear parts.
  if (!P->actlb || !linear_rows_only(P)) return;
  if (P->nfree) pass_terms_left(P, P->nfree);
  // nfree is a block of its own when it was collection's counts.
  scratch_drop(P, P->nfree.block());
  scratch_drop(P, P->actlb);
  scratch_drop(P, P->rbeg);
  P->actlb = P->actub = nullptr;
  P->wmax = nullptr;
  P->nterms = P->rq = nullptr;
  P->ninflb = P->ninfub = P->nfree = row_counts();
  P->nrq = 0;
  P->nba = P->rqcap = 0;
  P->rbeg = nullptr;
  P->rcol = nullptr;
  P->rcoef = nullptr;
  P->rcode = nullptr;
  P->rcval = nullptr;
}

void reduce(Presolve* P, int level, const int32_t* fixed, int32_t nfixed) {
  // Variables fixed before the intervals existed (crossing integer
  // bounds) are fixed again once they do, so their terms leave the rows;
  // the interval walk lists them.  It lists the variables with close
  // bounds too: until close_bounds only fixings change bounds, each its
  // own variable's, but for the conditions of complementarity pairs
  // (compl_rows), which then leave close_bounds the whole walk.
  std::vector<int32_t> early, close;
  P->nfv = P->nvars;
  // Where the first pass shows that nothing would be found, the run ends
  // without the set-up; the dual recovery's tolerances are left as ranges
  // leaves them when it relaxes no side.
  if (level > 0 && !nfixed && nothing_to_find(P)) {
    ranges_tolerances();
    return;
  }
  reduce_start(P, &early, level > 0 && !P->cpair ? &close : nullptr);
  for (int32_t j : early) fixvar(P, j, P->vlb[j], P->vub[j]);
  fix_command_vars(P, fixed, nfixed);
  if (level > 0) {
    empty_rows(P, true);
    compl_rows(P);
    close_bounds(P, P->cpair ? nullptr : &close);
    queue_singletons(P);
    pass_loop(P, level);
    ranges(P);
  } else {
    // The rows the fixings emptied are checked: with no variable left for
    // a solver (defined ones go later), the fixed point would pass for a
    // solution whatever they say.  Only then do the rows that hold go.
    empty_rows(P, P->nfv == 0);
  }
  // The row lists stay until the run ends: the dual recovery's record
  // reads their lengths.
}

}  // namespace vexo
