// Piecewise-linear terms: linearisation and hand-over to the solver.
#include "presolve/pllin.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "compiler/compiler.h"
#include "eval/eval.h"
#include "frontend/frontend.h"
#include "instance/instance.h"
#include "presolve/internal.h"
#include "presolve/linadd.h"
#include "presolve/presolve.h"
#include "presolve/solveout.h"
#include "session/session.h"
#include "support/support.h"

namespace vexo {

namespace {

double slope(const plterm* t, int k) {
  return const_cast<plterm*>(t)->bs()[2 * k];
}
double breakpoint(const plterm* t, int k) {
  return const_cast<plterm*>(t)->bs()[2 * k + 1];
}

// The name of the row holding a term (constraint or objective).
const xname* row_name(const Presolve* P, int32_t i) {
  const AC* ac = P->ac;
  return i < P->ncons ? &ac->con_names[i] : &ac->obj_names[i - P->ncons];
}

// Whether term t needs binary columns: only a convex term whose growth
// alone is bounded (or a concave one whose decrease alone is) does not.
bool needs_binaries(const Presolve* P, const plterm* t) {
  int32_t i = t->index;
  // Only the shape that the row's sense asks for is looked at.
  if (i >= P->ncons) {
    bool max = P->ac->obj_sense && P->ac->obj_sense[i - P->ncons];
    return !(max ? pl_concave(t) : pl_convex(t));
  }
  bool lo = P->rlb[i] > negInfinity, hi = P->rub[i] < Infinity;
  if (lo && hi) return true;
  if (lo) return !pl_concave(t);
  if (hi) return !pl_convex(t);
  return false;
}

// Adds a to row i's term of column j (made when missing, kept in row
// order); a single-slope term is linear.
void add_linear(Presolve* P, int32_t j, int32_t i, double a) {
  list_slot<varref> p = head_slot(&P->cols[j]);
  while (p.get() && p.get()->index < i) p = link_of(p.get());
  if (p.get() && p.get()->index == i) {
    p.get()->coef += a;
    return;
  }
  p.set(new_varref_kept(p.get(), i, a));
}

// The tags of a term's names, by whether it has a convexity row and
// binaries.
enum { CVX, DEF, BOUND, SOS2, LAMBDA, B };
constexpr gen_tags tags_of(bool cvx, bool bin) {
  return make_gen_tags((cvx ? 1u << CVX : 0) | 1u << DEF | 1u << LAMBDA |
                           (bin ? 1u << BOUND | 1u << SOS2 | 1u << B : 0),
                       "cvx", "def", "bound", "sos2", "lambda", "b");
}
constexpr gen_tags term_tags[2][2] = {
    {tags_of(false, false), tags_of(false, true)},
    {tags_of(true, false), tags_of(true, true)}};

// A point column: its bounds, its coefficients in the term's row and in
// "def", whether it lies in "cvx", and its reference value in the set.
struct point_col {
  double lb, ub, in_row, in_def;
  bool in_cvx;
  double ref;
};

// What a term's rows and columns take from its slopes and breakpoints, x's
// bounds and whether it has binaries, worked out once for a run of terms
// alike in these (the terms of one declaration mostly are) and kept across
// the terms of one call.
struct term_plan {
  // The key: the slopes and breakpoints, x's bounds bit for bit, the
  // binaries.  valid is false before the first plan.
  std::vector<double> key;
  uint64_t key_lo = 0, key_hi = 0;
  bool key_bin = false, valid = false;
  // x's bounds for the linearisation, and whether the Big-M rule lowered
  // (new_lo) or raised (new_hi) them.
  double lo = 0, hi = 0;
  bool new_lo = false, new_hi = false;
  // The plan's own copy of the key's binaries: the key changes first, to
  // the next term's, before the run of this plan is made.
  bool bin = false, cvx_row = false;
  double cap0 = 1, cap_n = 1;  // the open ends' upper bounds
  int n = 0;                   // the slopes
  int32_t rows = 0, cols = 0;  // the rows and columns of a term
  int total = 0;               // the terms of its new columns
  // The sum of the columns' checked coefficients times 0: NaN once one is
  // infinite or NaN (a Big-M bound that is not finite).
  double bad = 0;
  std::vector<point_col> pts;  // points 0 .. n
  std::vector<double> val;     // the term's value at each breakpoint

  // Whether the plan is that of term t with x's bounds lo, hi; if not,
  // they become its key.
  bool same(const plterm* t, double l, double h, bool bin) {
    size_t m = 2 * size_t(t->n_slopes) - 1;
    const double* bs = const_cast<plterm*>(t)->bs();
    uint64_t lb = std::bit_cast<uint64_t>(l), ub = std::bit_cast<uint64_t>(h);
    if (valid && key.size() == m && lb == key_lo && ub == key_hi &&
        bin == key_bin && !std::memcmp(key.data(), bs, m * sizeof(double)))
      return true;
    key.assign(bs, bs + m);
    key_lo = lb;
    key_hi = ub;
    key_bin = bin;
    valid = true;
    return false;
  }
};

// Terms replaced by rows and columns in a's room: each term is added (add)
// to a run of alike terms in a row of the same kind, and a run is made
// (flush) as a whole, its rows and columns side by side in term order, its
// columns' terms in one run, as when made one at a time.
struct term_lin {
  Presolve* P;
  lin_add& a;
  const lin_add::row_arrays& R;  // a's, while the room is filled
  const lin_add::col_arrays& C;
  term_plan& d;
  bool open;
  // The most terms in a run.
  static constexpr int RUN_TERMS = 64;
  // The run waiting: m terms, their columns and rows, the names' sources
  // (flush); k0 numbers the first one's names, the next ones' follow.  cap
  // is the most terms the plan lets a run hold; row_first, whether the
  // terms' rows (constraints) come before the new rows, or (objectives)
  // after them.
  int m = 0, cap = 1, k0 = 0;
  bool row_first = false;
  int32_t run_j[RUN_TERMS] = {}, run_row[RUN_TERMS] = {};
  const char* src[RUN_TERMS] = {};

  // The plan for term t with x's bounds lo, hi (d's key).  Big-M bounds
  // for x where infinite ones would leave a point or an open end
  // unbounded; the ends (p = 0 and n) and the breakpoints between: a
  // closed end is a point at x's bound; an open one reaches that bound
  // (none when x lies within the breakpoints on that side), its upper
  // bound the binaries' coefficient in the "bound" rows.  Without a
  // convexity row the one inner point is fixed at 1.
  void plan(const plterm* t, double lo, double hi, bool bin) {
    int n = d.n = t->n_slopes;
    d.bin = bin;
    double b0 = breakpoint(t, 0), bl = breakpoint(t, n - 2);
    d.new_lo = d.new_hi = false;
    if (bin || !open) {
      double M = pl_bigM;
      if (!(pl_linearize & 8)) {
        double m = std::max(std::fabs(b0), std::fabs(bl));
        if (std::isfinite(lo)) m = std::max(m, std::fabs(lo));
        if (std::isfinite(hi)) m = std::max(m, std::fabs(hi));
        if (M / 2 <= m) M = 2 * m;
      }
      if (lo < b0 - M) {
        lo = b0 - M;
        d.new_lo = true;
      }
      if (hi > bl + M) {
        hi = bl + M;
        d.new_hi = true;
      }
    }
    d.lo = lo;
    d.hi = hi;
    // A term of two slopes with open ends has one inner point: fixed at
    // 1 in place of a convexity row.
    bool cvx_row = d.cvx_row = !(open && n <= 2);
    double cap0 = 1, cap_n = 1;
    if (open) {
      cap0 = std::isfinite(lo) ? std::max(0.0, b0 - lo) : Infinity;
      cap_n = std::isfinite(hi) ? std::max(0.0, hi - bl) : Infinity;
    }
    d.cap0 = cap0;
    d.cap_n = cap_n;
    d.val.resize(size_t(n - 1));
    plval_breakpoints(t, d.val.data());
    d.pts.resize(size_t(n + 1));
    d.pts[0] = open ? point_col{0, cap0,  -slope(t, 0),
                                1, false, (b0 > 0 ? -b0 : 1.5 * b0) - 1}
                    : point_col{0, Infinity, plval(t, lo), -lo, true, lo};
    d.pts[size_t(n)] =
        open ? point_col{0,  cap_n, slope(t, n - 1),
                         -1, false, (bl < 0 ? -bl : 1.5 * bl) + 1}
             : point_col{0, Infinity, plval(t, hi), -hi, true, hi};
    double l_in = cvx_row ? 0 : 1, u_in = cvx_row ? Infinity : 1;
    for (int p = 1; p < n; ++p) {
      double bp = breakpoint(t, p - 1);
      d.pts[size_t(p)] =
          point_col{l_in, u_in, d.val[size_t(p - 1)], -bp, cvx_row, bp};
    }
    d.rows = int32_t(cvx_row) + 1 + (bin ? n + 2 : 0);
    d.cols = n + 1 + (bin ? n : 0);
    d.total = (n + 1) * (2 + bin) + (open ? 0 : 2) + (n - 1) * cvx_row +
              (bin ? 3 * n : 0);
    double bad = bin ? cap0 * 0 + cap_n * 0 : 0;
    for (const point_col& q : d.pts) bad += q.in_row * 0 + q.in_def * 0;
    d.bad = bad;
    // A run's terms go in one run of terms when they fit; a coefficient
    // that is not finite is reported for the first term, made alone.
    cap = bad != 0 || d.total > lin_add::term_run::RUN_MAX
              ? 1
              : std::min(RUN_TERMS, lin_add::term_run::RUN_MAX / d.total);
  }

  // Term t of column j, with binaries or not; k numbers the names.  x's
  // bounds change at once where the Big-M rule moves them: a later term
  // of x reads them.
  void add(int32_t j, const plterm* t, int k, bool bin) {
    int32_t row = t->index;
    // Constraints lie before the new rows, objectives after them.
    bool first = row < P->lin_row;
    if (!d.same(t, P->vlb0[j], P->vub0[j], bin)) {
      flush();
      plan(t, P->vlb0[j], P->vub0[j], bin);
    } else if (m == cap || first != row_first) {
      flush();
    }
    if (d.new_lo) {
      ++bigM_used;
      P->vlb0[j] = std::max(P->vlb0[j], d.lo);
      P->vlb[j] = std::max(P->vlb[j], d.lo);
    }
    if (d.new_hi) {
      ++bigM_used;
      P->vub0[j] = std::min(P->vub0[j], d.hi);
      P->vub[j] = std::min(P->vub[j], d.hi);
    }
    if (!m) {
      k0 = k;
      row_first = first;
    }
    run_j[m] = j;
    run_row[m] = row;
    ++m;
  }

  // The run waiting made: names, rows, sets, columns.
  void flush() {
    if (!m) return;
    const int n = d.n;
    const bool bin = d.bin, cvx_row = d.cvx_row;
    const int32_t rows = d.rows, cols = d.cols;
    const gen_tags& tags = term_tags[cvx_row][bin];
    const xname* vnames = P->ac->var_names;
    for (int v = 0; v < m; ++v)
      src[v] =
          dname_tags(row_name(P, run_row[v]), &vnames[run_j[v]], k0 + v, tags)
              .src;
    // The rows: "cvx", "def", and with binaries a "bound" row per point
    // and the "sos2" row; made before the columns, so that each new
    // column's terms are known when it is.
    int32_t r0 = a.take_rows(m * rows), c0 = a.take_cols(m * cols);
    sm_gen_upto(n + 1);  // the points' subscripts, named by number
    const lin_add::row_arrays R = this->R;  // a copy, as C in columns
    const double ninf = negInfinity;        // read once, not in the loop
    for (int v = 0, r = r0; v < m; ++v) {
      const char* s = src[v];
      if (cvx_row) R.set(r++, 1, 1, s + tags.off[CVX]);
      R.set(r, 0, 0, s + tags.off[DEF]);
      a.term(r++, run_j[v], 1);
      if (bin) {
        const char* name = s + tags.off[BOUND];
        for (int p = 0; p <= n; ++p) R.set(r++, ninf, 0, name, p);
        R.set(r++, 1, 1, s + tags.off[SOS2]);
      }
    }
    // With binaries the point columns form a set of type 2 for a solver
    // that takes such sets; reference values rise with the points, the
    // open ends' lying beyond the breakpoints.
    int32_t sets[RUN_TERMS];
    sos_entry* se = nullptr;
    if (bin) {
      AC* ac = P->ac;
      sos_entry* picks =
          sos_take(&ac->sos_rows, &ac->n_sos_rows, &ac->sos_rows_k, m);
      for (int v = 0; v < m; ++v) {
        sets[v] = sos_set(P, SOS_PLTERM);
        picks[v] = {r0 + v * rows + rows - 1, sets[v], 0};
      }
      se = sos_members(P, m * (n + 1));
    }
    bool whole = cap > 1 || d.total <= lin_add::term_run::RUN_MAX;
    if (bin)
      columns_of<true>(row_first, whole, r0, c0, sets, se);
    else
      columns_of<false>(row_first, whole, r0, c0, sets, se);
    m = 0;
  }

  // The run's point columns and binaries (BIN), with their bounds, names,
  // terms and set entries, from the plan, the rows from r0, the columns
  // from c0; the row of the term first (ROW_FIRST, a constraint's) or
  // last; WHOLE when the run of terms takes its room at once.
  template <bool BIN, bool ROW_FIRST, bool WHOLE>
  void columns(int32_t r0, int32_t c0, const int32_t* sets, sos_entry* se) {
    const int n = d.n;
    const bool cvx_row = d.cvx_row;
    const int32_t rows = d.rows, cols = d.cols;
    const point_col* pts = d.pts.data();
    const double cap0 = d.cap0, cap_n = d.cap_n;
    const gen_tags& tags = term_tags[cvx_row][BIN];
    lin_add::term_run run(m * d.total);
    // A copy, kept in registers: the stores through its arrays might
    // otherwise change it, for all the compiler knows.
    const lin_add::col_arrays C = this->C;
    for (int v = 0; v < m; ++v) {
      const int32_t row = run_row[v], lam0 = c0 + v * cols;
      const int32_t cvx = r0 + v * rows, def = cvx + cvx_row;
      const int32_t bound0 = def + 1, sos = bound0 + n + 1;
      const char* lambda = src[v] + tags.off[LAMBDA];
      for (int p = 0; p <= n; ++p) {
        const point_col q = pts[p];
        int32_t col = lam0 + p;
        C.set(col, q.lb, q.ub, 0, lambda, p);
        if (!WHOLE) run.column(2 + q.in_cvx + BIN);
        if (ROW_FIRST) run.put_finite(row, q.in_row);
        if (q.in_cvx) run.put_finite(cvx, 1);
        run.put_finite(def, q.in_def);
        if (BIN) run.put_finite(bound0 + p, 1);
        if (!ROW_FIRST) run.put_finite(row, q.in_row);
        C.done(col, run);
        if (BIN) se[p] = {col, sets[v], q.ref};
      }
      // Segment s lies between points s and s + 1; one is chosen.
      if (BIN) {
        const char* b = src[v] + tags.off[B];
        for (int s = 0; s < n; ++s) {
          int32_t col = lam0 + n + 1 + s;
          C.set(col, 0, 1, VS_BIN, b, s);
          if (!WHOLE) run.column(3);
          run.put_finite(bound0 + s, s ? -1.0 : -cap0);
          run.put_finite(bound0 + s + 1, s + 1 < n ? -1.0 : -cap_n);
          run.put_finite(sos, 1);
          C.done(col, run);
        }
        se += n + 1;
      }
    }
    // The plan checked the coefficients once for all its terms.
    run.check(d.bad);
    C.end(run, c0, m * cols);
  }

  // columns for the run's kind: whether its rows come first, whether its
  // room is taken at once.
  template <bool BIN>
  void columns_of(bool first, bool whole, int32_t r0, int32_t c0,
                  const int32_t* sets, sos_entry* se) {
    if (whole)
      first ? columns<BIN, true, true>(r0, c0, sets, se)
            : columns<BIN, false, true>(r0, c0, sets, se);
    else
      first ? columns<BIN, true, false>(r0, c0, sets, se)
            : columns<BIN, false, false>(r0, c0, sets, se);
  }
};

// ---- Composition through defining rows ----------------------------------

// A term record with room for n slopes, for row (or column) index.
plterm* new_term(int32_t n, int32_t index) {
  int k = htcl(sizeof(plterm) + sizeof(double) * size_t(2 * n - 1));
  auto* t = static_cast<plterm*>(new_mblk(k, 1));
  t->block_class = k;
  t->n_slopes = n;
  t->index = index;
  return t;
}

// g times c, for index.
plterm* scaled_term(const plterm* g, double c, int32_t index) {
  int32_t n = g->n_slopes;
  plterm* t = new_term(n, index);
  const double* a = const_cast<plterm*>(g)->bs();
  double* b = t->bs();
  for (int32_t i = 0; i < 2 * n - 1; ++i) b[i] = i % 2 ? a[i] : c * a[i];
  return t;
}

// Inserts t into the column list *p, kept in row order.
void insert_term(plterm** p, plterm* t) {
  while (*p && (*p)->index <= t->index) p = &(*p)->next;
  t->next = *p;
  *p = t;
}

// Unlinks t from the column list *p.
void unlink_term(plterm** p, const plterm* t) {
  while (*p && *p != t) p = &(*p)->next;
  if (!*p) bug("plcompose bug");
  *p = t->next;
}

// A constant c joins row s: it leaves the row's finite bounds, or adds to
// the objective's constant.
void move_constant(Presolve* P, int32_t s, double c) {
  if (c == 0) return;
  if (s >= P->ncons) {
    P->ac->obj_const[s - P->ncons] += c;
    return;
  }
  double* b[4] = {P->rlb, P->rub, P->rlb2, P->rub2};
  for (int k = 0; k < 4; ++k) {
    if (k >= 2 && b[k] == b[k - 2]) continue;
    if (b[k][s] > negInfinity && b[k][s] < Infinity) b[k][s] -= c;
  }
}

// The rows that hold piecewise-linear terms: per row their number and
// the last one's term and column.
struct pl_rows {
  std::vector<int32_t> count, col;
  std::vector<plterm*> term;
};

// y (column j) is defined by row r: a y + g(z) = c, g on column z.  Every
// use of y becomes a use of z: a linear one e y turns into the constant
// e c / a and the term (-e / a) g, a piecewise-linear one f(y) into the
// composed term f(c / a - g(z) / a), less its constant f(c / a).  y
// leaves as a defined variable (its value c / a - g(z) / a comes back
// after the solve), and row r goes.
void compose_through(Presolve* P, pl_rows& R, int32_t r, int32_t y, double a,
                     plterm* g, int32_t z) {
  double alpha = P->rlb[r] / a, beta = -1 / a;
  duals_composed(P, r, y, a);
  unlink_term(&P->vpl[z], g);
  --R.count[size_t(r)];
  // y's column keeps its term in row r only (what reads removed rows
  // finds the row as it was).
  for (list_slot<varref> p = head_slot(&P->cols[y]); p.get();) {
    varref* t = p.get();
    int32_t s = t->index;
    if (s == r) {
      p = link_of(t);
      continue;
    }
    p.set(vnext(t));
    set_vnext(t, nullptr);
    if (t->coef != 0) {
      move_constant(P, s, t->coef * alpha);
      insert_term(&P->vpl[z], scaled_term(g, t->coef * beta, s));
      ++R.count[size_t(s)];
    }
    free_varref(t);
  }
  for (plterm* f = P->vpl[y]; f;) {
    plterm* next = f->next;
    double at0;
    plterm* h = plcompose(f, g, alpha, beta, &at0);
    h->index = f->index;
    move_constant(P, f->index, at0);
    insert_term(&P->vpl[z], h);
    del_mblk(f->block_class, f);
    f = next;
  }
  P->vpl[y] = nullptr;
  // y's body: -g(z) / a, its constant c / a.
  plterm* body_term = scaled_term(g, beta, z);
  del_mblk(g->block_class, g);
  // Unbound: the value's evaluation binds the body on first use.
  expr* lin = new_expr(opword(OPLINPART, EF_NUMERIC | EF_VARS),
                       static_cast<varref*>(nullptr));
  expr* e = new_expr(opword(OPPLTERM, EF_NUMERIC | EF_VARS),
                     static_cast<void*>(body_term), z);
  lin->next = e;
  define_by_body(P, r, y, lin, alpha);
}

// Composition phase: terms of variables defined by a row that holds one
// piecewise-linear term and their own linear term alone are composed
// with that term, until no such definition is left.
void compose_defined(Presolve* P) {
  AC* ac = P->ac;
  if ((pl_linearize & 16) || !ac->con_defvar || !P->rstat) return;
  pl_rows R{std::vector<int32_t>(size_t(P->nrows), 0),
            std::vector<int32_t>(size_t(P->nrows), -1),
            std::vector<plterm*>(size_t(P->nrows), nullptr)};
  bool any = false;
  for (int32_t j = 0; j < P->nvars; ++j)
    for (plterm* t = P->vpl[j]; t; t = t->next) {
      int32_t s = t->index;
      ++R.count[size_t(s)];
      R.col[size_t(s)] = j;
      R.term[size_t(s)] = t;
      any = any || (s < P->ncons && ac->con_defvar[s]);
    }
  if (!any) return;
  // The linear terms of each row: their number and the last one's column.
  std::vector<int32_t> nlin(size_t(P->nrows), 0), last(size_t(P->nrows), -1);
  for (int32_t j = 0; j < P->nvars; ++j)
    for (const varref* t = P->cols[j]; t; t = vnext(t))
      if (t->coef != 0) {
        ++nlin[size_t(t->index)];
        last[size_t(t->index)] = j;
      }
  std::vector<char> nl = columns_used_nonlinearly(P);
  for (int32_t r = 0; r < P->ncons; ++r) {
    int32_t y = ac->con_defvar[r] - 1;
    if (y < 0 || R.count[size_t(r)] != 1 || nlin[size_t(r)] != 1 ||
        last[size_t(r)] != y || !P->vpl[y] || nl[size_t(y)])
      continue;
    int32_t z = R.col[size_t(r)];
    plterm* g = R.term[size_t(r)];
    // The term must still lie in row r (an earlier composition may have
    // replaced it) and be on another variable.
    bool found = false;
    for (plterm* t = z >= 0 ? P->vpl[z] : nullptr; t && !found; t = t->next)
      found = t == g && t->index == r;
    if (!found || z == y || (P->vstat[z] & VS_FIXED) ||
        !pl_defining_row(P, r, y))
      continue;
    double a = 0;
    bool paired = false;
    for (const varref* t = P->cols[y]; t; t = vnext(t)) {
      if (t->index == r) a += t->coef;
      if (P->cpair && t->index < P->ncons && P->cpair[t->index]) paired = true;
    }
    for (const plterm* t = P->vpl[y]; t; t = t->next)
      if (P->cpair && t->index < P->ncons && P->cpair[t->index]) paired = true;
    if (a == 0 || paired) continue;
    for (const varref* t = P->cols[y]; t; t = vnext(t))
      if (t->index != r && t->coef != 0) --nlin[size_t(t->index)];
    compose_through(P, R, r, y, a, g, z);
  }
}

}  // namespace

plterm* plcompose(const plterm* f, const plterm* g, double alpha, double beta,
                  double* at0) {
  int32_t nf = f->n_slopes, ng = g->n_slopes;
  // The bends of h(x) = f(alpha + beta g(x)): g's breakpoints, and where
  // the inner value crosses one of f's breakpoints on a piece of g.
  std::vector<double> z;
  for (int32_t k = 0; k + 1 < ng; ++k) z.push_back(breakpoint(g, k));
  for (int32_t p = 0; p < ng; ++p) {
    double lo = p ? breakpoint(g, p - 1) : negInfinity;
    double hi = p + 1 < ng ? breakpoint(g, p) : Infinity;
    double s = slope(g, p);
    if (s == 0 || beta == 0) continue;
    double q = std::isfinite(lo) ? lo : std::isfinite(hi) ? hi : 0;
    double gq = plval(g, q);
    for (int32_t i = 0; i + 1 < nf; ++i) {
      double x = q + ((breakpoint(f, i) - alpha) / beta - gq) / s;
      if (x > lo && x < hi) z.push_back(x);
    }
  }
  std::sort(z.begin(), z.end());
  z.erase(std::unique(z.begin(), z.end()), z.end());
  // h's slope on each piece: f's slope where the inner value lies, times
  // the inner slope, taken inside the piece.
  size_t m = z.size();
  std::vector<double> sl(m + 1);
  for (size_t i = 0; i <= m; ++i) {
    double x = m == 0   ? 0
               : i == 0 ? z[0] - 1
               : i == m ? z[m - 1] + 1
                        : (z[i - 1] + z[i]) / 2;
    double gx = plval(g, x), gs = *pl_slope;
    plval(f, alpha + beta * gx);
    sl[i] = *pl_slope * beta * gs;
  }
  // Equal neighbouring slopes make no bend.
  std::vector<double> bs{sl[0]};
  for (size_t i = 1; i <= m; ++i) {
    if (sl[i] == bs.back()) continue;
    bs.push_back(z[i - 1]);
    bs.push_back(sl[i]);
  }
  int32_t n = int32_t(bs.size() + 1) / 2;
  plterm* h = new_term(n, f->index);
  std::copy(bs.begin(), bs.end(), h->bs());
  h->kept = f->kept;
  *at0 = plval(f, alpha);
  return h;
}

bool pl_convex(const plterm* t) {
  int n = t->n_slopes;
  if (n < 2 || !(slope(t, 0) < slope(t, 1))) return false;
  for (int k = 2; k < n; ++k)
    if (slope(t, k) < slope(t, k - 1)) return false;
  return true;
}

bool pl_concave(const plterm* t) {
  int n = t->n_slopes;
  if (n < 2 || slope(t, 0) < slope(t, 1)) return false;
  for (int k = 2; k < n; ++k)
    if (slope(t, k) > slope(t, k - 1)) return false;
  return true;
}

void pllin(Presolve* P) {
  AC* ac = P->ac;
  if (!P->vpl) return;
  compose_defined(P);
  bool open = (pl_linearize & 3) < 2;
  // Whether each term of two or more slopes needs binaries, in the order
  // the terms are linearised; the terms counted by whether they have a
  // convexity row and binaries, and their slopes by binaries.
  std::vector<char> bins;
  int32_t count[2][2] = {}, slopes[2] = {};
  int32_t nv = P->nvars;
  bins.reserve(size_t(nv));
  for (int32_t j = 0; j < nv; ++j) {
    if (!P->vpl[j] || (P->vstat[j] & VS_FIXED)) continue;
    for (const plterm* t = P->vpl[j]; t; t = t->next) {
      int32_t n = t->n_slopes;
      if (n < 2) continue;
      bool bin = needs_binaries(P, t);
      bins.push_back(bin);
      ++count[!(open && n <= 2)][bin];
      slopes[bin] += n;
    }
  }
  // What term_lin adds: per term 1 + cvx rows (cvx: with a convexity
  // row) and n + 1 columns, and with binaries n + 2 rows, n columns and
  // a set of n + 1 members more; a name's recipe for each.
  int32_t nbin = count[0][1] + count[1][1],
          nall = nbin + count[0][0] + count[1][0];
  int32_t nrows = nall + count[1][0] + count[1][1] + slopes[1] + 2 * nbin;
  int32_t ncols = slopes[0] + 2 * slopes[1] + nall;
  int32_t members = slopes[1] + nbin, sets = nbin;
  size_t recipes = 0;
  for (int c = 0; c < 2; ++c)
    for (int b = 0; b < 2; ++b)
      recipes += size_t(count[c][b]) * (GEN_SRC_BYTES + term_tags[c][b].bytes);
  bool need_m = nall && (!open || nbin);
  if (need_m && !(pl_bigM > 0)) cmd_Loption("pl_bigM", 1000000);
  // One growth for these and the domains counted (Is_linearize).  The
  // terms' lists are taken off first: every term is linearised or, on a
  // fixed column, put back, so the grown array starts empty instead of
  // copied, and the rows of the objectives, which move behind the new
  // rows, are moved as the terms are read.
  // When the array of lists already has room for the added columns (the
  // collection made it so), it serves again: each slot is emptied as the
  // loop below reads it, and the added columns' slots are zero.
  plterm** lists = P->vpl;
  int32_t nc0 = P->ncons, moved = 0;
  if (nrows) {
    moved = nrows + P->is_ncon;
    ac->col_plterms = nullptr;
    lin_reserve(P, moved, ncols + P->is_nvar);
    ac->col_plterms = P->vpl =
        lists && blkclass(lists) >= ac->var_class
            ? lists
            : static_cast<plterm**>(new_mblk(ac->var_class, 1));
    sos_reserve(P, members + P->is_nbin, sets + P->is_nsos);
    gen_names_reserve(recipes);
  }
  lin_add a(P);
  const lin_add::row_arrays R = a.rows();
  const lin_add::col_arrays C = a.cols();
  term_plan plan;
  term_lin w{P, a, R, C, plan, open};
  size_t nt = 0;  // terms linearised
  for (int32_t j = 0; j < nv; ++j) {
    plterm* t = lists[j];
    if (!t) continue;
    lists[j] = nullptr;
    if (P->vstat[j] & VS_FIXED) {
      P->vpl[j] = t;
      for (; t; t = t->next)
        if (t->index >= nc0) t->index += moved;
      continue;
    }
    while (t) {
      plterm* next = t->next;
      if (t->index >= nc0) t->index += moved;
      if (t->n_slopes < 2) {
        w.flush();  // the terms before it first, in their order
        add_linear(P, j, t->index, slope(t, 0));
      } else {
        w.add(j, t, ++ac->n_pl_lin, bins[nt++] != 0);
      }
      del_mblk(t->block_class, t);
      t = next;
    }
  }
  w.flush();
  if (lists != P->vpl) del_mblk(blkclass(lists), lists);
  ac->n_pl_var_added += ncols;
  ac->n_pl_con_added += nrows;
}

void pl2nl(Presolve* P) {
  AC* ac = P->ac;
  if (!P->vpl) return;
  for (int32_t p = 0; p < P->nfv; ++p) {
    int32_t j = P->vorder[p];
    plterm* t = P->vpl[j];
    P->vpl[j] = nullptr;
    while (t) {
      plterm* next = t->next;
      int32_t row = t->index;
      t->index = j;
      t->next = nullptr;
      expr* e = new_expr(opword(OPPLTERM, EF_NUMERIC | EF_VARS),
                         static_cast<void*>(t), j);
      e->op = functab[OPPLTERM];
      expr** head = row < P->ncons ? &ac->con_nonlin[row]
                                   : &ac->obj_nonlin[row - P->ncons];
      e->next = *head;
      *head = e;
      add_linear(P, j, row, 0);
      t = next;
    }
  }
}

}  // namespace vexo
