// Linearisation of set domains.
#include "presolve/isdom.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "instance/instance.h"
#include "presolve/internal.h"
#include "presolve/linadd.h"
#include "presolve/presolve.h"
#include "presolve/psmsg.h"
#include "session/session.h"
#include "support/support.h"

namespace vexo {

namespace {

using piece = std::pair<double, double>;

enum dom_shape { DS_NONE, DS_INT, DS_SPACED, DS_POINTS, DS_TWO, DS_MANY };

// What a shape adds for one domain: columns (-1: a binary per piece,
// forming a set), rows, terms of the variable and terms of each column.
struct shape_form {
  int32_t cols, rows, x_terms, per_col;
};
constexpr shape_form form_of[] = {{0, 0, 0, 0},  {0, 0, 0, 0},
                                  {1, 1, 1, 1},  {-1, 2, 1, 2},
                                  {1, 2, 2, 2},  {-1, 3, 2, 3}};

// f(lo, hi) for each piece of j's domain that meets the bounds lb, ub,
// clipped to them, in increasing order.
template <class F>
void each_piece(const Presolve* P, int32_t j, double lb, double ub, F f) {
  const AC* ac = P->ac;
  const Inset* d = ac->var_domain ? ac->var_domain[j].ivals : nullptr;
  if (!d) return;
  const double* iv = reinterpret_cast<const double*>(d + 1);
  for (int32_t i = d->cap; i < d->n; ++i) {
    double lo = iv[3 * i], hi = iv[3 * i + 1];
    if (hi >= lb && lo <= ub) f(std::max(lo, lb), std::min(hi, ub));
  }
}

void pieces_of(const Presolve* P, int32_t j, double lb, double ub,
               std::vector<piece>& p) {
  p.clear();
  each_piece(P, j, lb, ub, [&](double lo, double hi) { p.push_back({lo, hi}); });
}

// The shape of those pieces and their number, in one pass.
dom_shape shape_of(const Presolve* P, int32_t j, double lb, double ub,
                   int32_t* count) {
  int32_t k = 0;
  bool intervals = false, even = true;
  double first = 0, last = 0, step = 0;
  each_piece(P, j, lb, ub, [&](double lo, double hi) {
    intervals = intervals || lo < hi;
    if (k == 0)
      first = lo;
    else if (k == 1)
      step = lo - last;
    else if (lo - last != step)
      even = false;
    last = lo;
    ++k;
  });
  *count = k;
  if (k < 2) return DS_NONE;
  if (intervals) return k == 2 ? DS_TWO : DS_MANY;
  if (k == 2) return DS_SPACED;
  if (!even) return DS_POINTS;
  if (step == 1 && first == std::floor(first)) return DS_INT;
  return DS_SPACED;
}

// The bounds and domain pieces (those in force, whole) that a shape was
// last found for: the variables of one declaration mostly have alike
// domains and bounds, and share it.  Compared bit for bit.
struct shape_key {
  const double* iv = nullptr;  // the pieces last keyed (domains stay put)
  size_t bytes = 0;            // their bytes
  uint64_t lb = 0, ub = 0;     // and the bounds' bits
  dom_shape shape = DS_NONE;
  int32_t count = 0;

  // Whether domain e and the bounds lo, hi are those of the last shape;
  // if not, they become the key.
  bool same(const Inset* e, double lo, double hi) {
    const double* f = reinterpret_cast<const double*>(e + 1) + 3 * e->cap;
    size_t m = 3 * sizeof(double) * size_t(std::max(e->n - e->cap, 0));
    uint64_t l = std::bit_cast<uint64_t>(lo), u = std::bit_cast<uint64_t>(hi);
    if (iv && m == bytes && l == lb && u == ub && !std::memcmp(iv, f, m))
      return true;
    iv = f;
    bytes = m;
    lb = l;
    ub = u;
    return false;
  }
};

// Bounds deduced from the rows may leave a single piece of j's domain:
// the piece's ends become j's bounds.  Where they leave none, j can take
// no value: reported, and the whole domain is linearised with j's bounds
// kept, so that a solver the problem goes to all the same (a command
// typed at the terminal) finds no solution either.
void narrow_to_piece(Presolve* P, int32_t j, double lb, double ub,
                     int32_t k) {
  if (k == 0) {
    set_infeasible(INFEAS_NO_SOLUTION);
    ps_report("presolve, variable %s:\n\tno value of its domain lies "
              "within its bounds: lower = %g, upper = %g\n",
              xwho(&P->ac->var_names[j]), lb, ub);
    return;
  }
  each_piece(P, j, lb, ub, [&](double lo, double hi) {
    P->vlb0[j] = P->vlb[j] = lo;
    P->vub0[j] = P->vub[j] = hi;
  });
}

// A variable presolve fixed (from the rows, which it read without the
// domains) at a value outside its domain: the problem has no solution.
void check_fixed(Presolve* P, int32_t j) {
  double v = P->vlb[j];
  double tol = std::max(preeps, 1e-9 * std::max(1.0, std::fabs(v)));
  bool in = false;
  each_piece(P, j, negInfinity, Infinity, [&](double lo, double hi) {
    in = in || (v >= lo - tol && v <= hi + tol);
  });
  if (in) return;
  set_infeasible(INFEAS_NO_SOLUTION);
  ps_report("presolve, variable %s:\n\tfixed at %g, which its domain does "
            "not hold\n",
            xwho(&P->ac->var_names[j]), v);
}

// The shape of a listed domain whose variable keeps its bounds.
constexpr int32_t KEEP_BOUNDS = 16;
// The shape of a listed domain alike the one listed before it (the same
// pieces, bounds and shape): its linearisation differs only in the
// variable.
constexpr int32_t ALIKE = 32;

// The variables of the m list entries from list become free, each held
// alone by its row (r for the first, then every step-th): unless option
// pl_linearize has bit 4, the row is marked as its variable's defining
// row, so that the substitution after the linearisation may solve the
// variable out through it.
void make_free(Presolve* P, const int32_t* list, int32_t m, int32_t r,
               int32_t step) {
  for (int32_t v = 0; v < m; ++v) {
    int32_t j = list[2 * v];
    P->vlb0[j] = P->vlb[j] = negInfinity;
    P->vub0[j] = P->vub[j] = Infinity;
  }
  if ((pl_linearize & 4) || !P->rstat) return;
  AC* ac = P->ac;
  if (!ac->con_defvar)
    ac->con_defvar =
        static_cast<int32_t*>(new_mblk(elem_class(ac->con_class, 4), 1));
  for (int32_t v = 0; v < m; ++v, r += step) {
    P->rstat[r] = RS_DEFINES;
    ac->con_defvar[r] = list[2 * v] + 1;
  }
  P->is_ndef += m;
}

// The name tags of the rows and columns added.
enum { B, DEF, SOS1, IULB, IUUB };
constexpr gen_tags shape_tags(unsigned used) {
  return make_gen_tags(used, "b", "def", "sos1", "IUlb", "IUub");
}
constexpr gen_tags by_shape[] = {
    {},
    {},
    shape_tags(1u << B | 1u << DEF),
    shape_tags(1u << B | 1u << DEF | 1u << SOS1),
    shape_tags(1u << B | 1u << IULB | 1u << IUUB),
    shape_tags(1u << B | 1u << IULB | 1u << IUUB | 1u << SOS1)};

// The coefficients of column q's terms for shape S, from the pieces p:
// term e lies in the e-th row the shape adds.
template <dom_shape S>
inline void column_coefs(const piece* p, int32_t q, double* c) {
  if constexpr (S == DS_SPACED) {
    c[0] = -(p[1].first - p[0].first);
  } else if constexpr (S == DS_POINTS) {
    c[0] = -p[q].first;
    c[1] = 1;
  } else if constexpr (S == DS_TWO) {
    c[0] = p[0].first - p[1].first;
    c[1] = p[1].second - p[0].second;
  } else {
    c[0] = -p[q].first;
    c[1] = p[q].second;
    c[2] = 1;
  }
}
// Column q's reference value in its set (the shapes that make one): the
// point, or the piece's midpoint.
template <dom_shape S>
inline double column_ref(const piece* p, int32_t q) {
  if constexpr (S == DS_POINTS)
    return p[q].first;
  else
    return (p[q].first + p[q].second) / 2;
}

// A domain's linearisation, worked out once for the listed domains alike
// and replayed for each variable: rows and columns are counted from the
// first of each that the variable takes.
struct dom_plan {
  struct row {
    double lb, ub;
    int tag;
  };
  std::vector<piece> p;  // the pieces, outer ends made finite
  bool keep_bounds = false;
  int32_t ncols = 0;
  row rows[3] = {};
  double col_ub = 0;  // the columns' bounds are 0 and col_ub
  uint32_t col_stat = 0;
  int32_t sos_row = -1;  // the row that picks a member; -1: no set
  int32_t def_row = -1;  // the row that may define x; -1: none
  // x's bounds where an infinite outer end was replaced (new_lb, new_ub)
  // and the replacements made, which bigM_used counts.
  bool new_lb = false, new_ub = false;
  double lb = 0, ub = 0;
  int32_t big_m = 0;
  // Whether the columns' coefficients are all finite; -1: not yet known.
  int32_t finite = -1;

  // Infinite outer ends of the pieces replaced by a Big-M distance from
  // the next finite end, x's bounds following.
  void finite_ends() {
    double M = pl_bigM > 0 ? pl_bigM : 1e6;
    piece &f = p.front(), &l = p.back();
    if (!std::isfinite(f.first)) {
      f.first = (std::isfinite(f.second) ? f.second : p[1].first) - M;
      new_lb = true;
      lb = f.first;
      ++big_m;
    }
    if (!std::isfinite(l.second)) {
      l.second =
          (std::isfinite(l.first) ? l.first : p[p.size() - 2].second) + M;
      new_ub = true;
      ub = l.second;
      ++big_m;
    }
  }
  // The columns' coefficients times 0 summed: NaN once one is not finite.
  template <dom_shape S>
  double coefs_times_0() const {
    constexpr int32_t m = form_of[S].per_col;
    double c[m], bad = 0;
    for (int32_t q = 0; q < ncols; ++q) {
      column_coefs<S>(p.data(), q, c);
      for (int32_t e = 0; e < m; ++e) bad += c[e] * 0;
    }
    return bad;
  }
  // Whether the columns' coefficients are all finite (worked out once:
  // only domains with alike ones after them ask).
  bool all_finite(dom_shape s) {
    if (finite < 0) {
      double bad = s == DS_SPACED   ? coefs_times_0<DS_SPACED>()
                   : s == DS_POINTS ? coefs_times_0<DS_POINTS>()
                   : s == DS_TWO    ? coefs_times_0<DS_TWO>()
                                    : coefs_times_0<DS_MANY>();
      finite = bad == 0;
    }
    return finite;
  }
};

// The plan for variable j's domain (the pieces within lb, ub, counted as
// shape, at least DS_SPACED).
void plan_domain(const Presolve* P, int32_t j, double lb, double ub,
                 dom_shape shape, bool keep_bounds, dom_plan& d) {
  pieces_of(P, j, lb, ub, d.p);
  int32_t n = int32_t(d.p.size());
  d.keep_bounds = keep_bounds;
  d.sos_row = d.def_row = -1;
  d.new_lb = d.new_ub = false;
  d.big_m = 0;
  d.finite = -1;
  d.col_ub = 1;
  d.col_stat = VS_BIN;
  switch (shape) {
    case DS_NONE:
    case DS_INT:
      return;
    case DS_SPACED:
      d.rows[0] = {d.p[0].first, d.p[0].first, DEF};
      d.def_row = 0;
      d.ncols = 1;
      d.col_ub = n - 1;
      d.col_stat = n == 2 ? VS_BIN : VS_INT;
      return;
    case DS_POINTS:
      d.rows[0] = {0, 0, DEF};
      d.rows[1] = {1, 1, SOS1};
      d.sos_row = 1;
      d.def_row = 0;
      d.ncols = n;
      return;
    case DS_TWO:
      d.finite_ends();
      d.rows[0] = {d.p[0].first, Infinity, IULB};
      d.rows[1] = {-d.p[0].second, Infinity, IUUB};
      d.ncols = 1;
      return;
    case DS_MANY:
      d.finite_ends();
      d.rows[0] = {0, Infinity, IULB};
      d.rows[1] = {0, Infinity, IUUB};
      d.rows[2] = {1, 1, SOS1};
      d.sos_row = 2;
      d.ncols = n;
      return;
  }
}

// The most domains replayed at once.
constexpr int32_t CHUNK = 256;

// Plan d made linear for the m listed domains from entry i, in a's room
// (R and C its arrays): their rows and columns taken at once, the
// columns' terms in one run; k numbers the names.  The shape S fixes the
// counts, and ONE says m is 1 (a domain unlike its neighbours), so that
// the loops over them unroll.
template <dom_shape S, bool ONE>
void replay(Presolve* P, lin_add& a, const lin_add::row_arrays& R,
            const lin_add::col_arrays& C, const dom_plan& d, int32_t i,
            int32_t m_, int k) {
  const int32_t m = ONE ? 1 : m_;
  constexpr shape_form f = form_of[S];
  constexpr bool sos = f.cols < 0;
  const int32_t* list = P->is_list + 2 * i;
  AC* ac = P->ac;
  const xname* names = ac->var_names;
  int32_t r0 = a.take_rows(m * f.rows), c0 = a.take_cols(m * d.ncols);
  if (sos) sm_gen_upto(d.ncols);  // the columns' subscripts, by number
  sos_entry* se = sos ? sos_members(P, m * d.ncols) : nullptr;
  sos_entry* picks =
      sos ? sos_take(&ac->sos_rows, &ac->n_sos_rows, &ac->sos_rows_k, m)
          : nullptr;
  // The plan's values in locals, which the stores into the problem's
  // arrays cannot change: they stay in registers.
  const int32_t ncols = d.ncols;
  const double col_ub = d.col_ub;
  const uint32_t col_stat = d.col_stat;
  const piece* p = d.p.data();
  dom_plan::row rows[f.rows];
  int32_t row_tag[f.rows];
  for (int32_t o = 0; o < f.rows; ++o) {
    rows[o] = d.rows[o];
    row_tag[o] = by_shape[S].off[d.rows[o].tag];
  }
  // The variable's terms: 1 in the first row, -1 in the second.
  static constexpr double x_coef[2] = {1, -1};
  // The names first: the loops that write the problem then call nothing.
  // A tag's name lies at its offset in by_shape[S] (gen_names::at) from
  // the name's source.
  const char* src[CHUNK];
  for (int32_t v = 0; v < m; ++v)
    src[v] = dname_tags(&names[list[2 * v]], nullptr, k, by_shape[S]).src;
  if (!d.keep_bounds && (d.new_lb || d.new_ub))
    for (int32_t v = 0; v < m; ++v) {
      int32_t j = list[2 * v];
      if (d.new_lb) P->vlb0[j] = P->vlb[j] = d.lb;
      if (d.new_ub) P->vub0[j] = P->vub[j] = d.ub;
    }
  bigM_used += m * d.big_m;
  for (int32_t v = 0, r = r0; v < m; ++v, r += f.rows) {
    for (int32_t o = 0; o < f.rows; ++o)
      R.set(r + o, rows[o].lb, rows[o].ub, src[v] + row_tag[o]);
    for (int32_t o = 0; o < f.x_terms; ++o)
      a.term(r + o, list[2 * v], x_coef[o]);
  }
  // The columns in passes that each hold few values.
  for (int32_t v = 0, c = c0; v < m; ++v) {
    const char* b_name = src[v] + by_shape[S].off[B];
    for (int32_t q = 0; q < ncols; ++q, ++c)
      if (sos)
        C.set(c, 0, col_ub, col_stat, b_name, q);
      else
        C.set(c, 0, col_ub, col_stat, b_name);
  }
  if constexpr (sos)
    for (int32_t v = 0, r = r0, c = c0; v < m; ++v, r += f.rows) {
      int32_t set = sos_set(P, SOS_DOMAIN);
      *picks++ = {r + d.sos_row, set, 0};
      for (int32_t q = 0; q < ncols; ++q, ++c)
        *se++ = {c, set, column_ref<S>(p, q)};
    }
  lin_add::term_run run(m * ncols * f.per_col);
  for (int32_t v = 0, r = r0, c = c0; v < m; ++v, r += f.rows)
    for (int32_t q = 0; q < ncols; ++q, ++c) {
      double coef[f.per_col];
      column_coefs<S>(p, q, coef);
      run.column(f.per_col);
      // Coefficients are checked unless the plan found them finite.
      for (int32_t e = 0; e < f.per_col; ++e)
        if (ONE)
          run.put(r + e, coef[e]);
        else
          run.put_finite(r + e, coef[e]);
      C.done(c, run);
    }
  C.end(run, c0, m * d.ncols);
  if (d.def_row >= 0 && !d.keep_bounds)
    make_free(P, list, m, r0 + d.def_row, f.rows);
}

// replay, its loops unrolled for one domain where m is 1.
template <dom_shape S>
void replay_m(Presolve* P, lin_add& a, const lin_add::row_arrays& R,
              const lin_add::col_arrays& C, const dom_plan& d, int32_t i,
              int32_t m, int k) {
  if (m == 1)
    replay<S, true>(P, a, R, C, d, i, m, k);
  else
    replay<S, false>(P, a, R, C, d, i, m, k);
}

// replay for the shape.
void replay_shape(Presolve* P, lin_add& a, const lin_add::row_arrays& R,
                  const lin_add::col_arrays& C, const dom_plan& d, int32_t i,
                  int32_t m, int k, dom_shape shape) {
  switch (shape) {
    case DS_NONE:
    case DS_INT:
      return;
    case DS_SPACED:
      return replay_m<DS_SPACED>(P, a, R, C, d, i, m, k);
    case DS_POINTS:
      return replay_m<DS_POINTS>(P, a, R, C, d, i, m, k);
    case DS_TWO:
      return replay_m<DS_TWO>(P, a, R, C, d, i, m, k);
    case DS_MANY:
      return replay_m<DS_MANY>(P, a, R, C, d, i, m, k);
  }
}

}  // namespace

void Is_count(Presolve* P) {
  AC* ac = P->ac;
  P->is_n = P->is_nvar = P->is_ncon = P->is_nbin = P->is_nsos = 0;
  if (!ac->var_domain) return;
  // The domains to linearise: their number, the first and one past the
  // last column.
  int32_t n = 0, first = 0, end = 0;
  for (int32_t j = 0; j < P->nvars; ++j) {
    if (!ac->var_domain[j].ivals) continue;
    if (!(P->vstat[j] & VS_FIXED)) {
      if (!n++) first = j;
      end = j + 1;
    } else {
      check_fixed(P, j);
    }
  }
  if (!n) return;
  P->is_k = htcl(8 * size_t(n));
  P->is_list = static_cast<int32_t*>(new_mblk(P->is_k));
  scratch_add(P, P->is_list, P->is_k);
  // The bounds counted with: the piecewise-linear linearisation between
  // counting and linearising may bound the variable.
  P->is_lubk = htcl(16 * size_t(n));
  P->is_lub = static_cast<double*>(new_mblk(P->is_lubk));
  scratch_add(P, P->is_lub, P->is_lubk);
  // Counted in locals, and P's arrays read through locals: the stores into
  // the lists could change P's fields, for all the compiler knows.
  int32_t listed = 0, nvar = 0, ncon = 0, nbin = 0, nsos = 0;
  int32_t* list = P->is_list;
  double* lubs = P->is_lub;
  const var_dom* dom = ac->var_domain;
  const uint16_t* vstat = P->vstat;
  const double *vlb0 = P->vlb0, *vub0 = P->vub0;
  shape_key last;
  for (int32_t j = first; j < end; ++j) {
    const Inset* e = dom[j].ivals;
    if (!e || (vstat[j] & VS_FIXED)) continue;
    double lb = vlb0[j], ub = vub0[j];
    double* lub = lubs + 2 * listed;
    lub[0] = lb;
    lub[1] = ub;
    int32_t flags = last.same(e, lb, ub) ? ALIKE : 0;
    if (!flags) last.shape = shape_of(P, j, lb, ub, &last.count);
    dom_shape shape = last.shape;
    int32_t k = last.count;
    if (k <= 1) narrow_to_piece(P, j, lb, ub, k);
    if (k == 0) {
      lub[0] = negInfinity;
      lub[1] = Infinity;
      shape = shape_of(P, j, negInfinity, Infinity, &k);
      flags |= KEEP_BOUNDS;
    }
    list[2 * listed] = j;
    list[2 * listed + 1] = shape | flags;
    ++listed;
    const shape_form& a = form_of[shape];
    ncon += a.rows;
    if (a.cols >= 0) {
      nvar += a.cols;
    } else {
      nvar += k;
      nbin += k;
      ++nsos;
    }
  }
  P->is_n = listed;
  P->is_nvar = nvar;
  P->is_ncon = ncon;
  P->is_nbin = nbin;
  P->is_nsos = nsos;
}

void Is_linearize(Presolve* P) {
  if (!P->is_n) return;
  // The room was made with the piecewise-linear terms' when they were
  // linearised.
  if (P->lin_row == P->lin_row_end && P->lin_col == P->lin_col_end) {
    lin_reserve(P, P->is_ncon, P->is_nvar);
    sos_reserve(P, P->is_nbin, P->is_nsos);
  }
  lin_add a(P);
  const lin_add::row_arrays R = a.rows();
  const lin_add::col_arrays C = a.cols();
  int k = ++P->ac->n_pl_lin;
  dom_plan d;
  for (int32_t i = 0; i < P->is_n;) {
    int32_t j = P->is_list[2 * i], flags = P->is_list[2 * i + 1];
    auto shape = dom_shape(flags & ~(KEEP_BOUNDS | ALIKE));
    if (shape <= DS_INT) {
      if (shape == DS_INT && !(flags & KEEP_BOUNDS)) {
        // Integrality alone stands for the domain: the bounds close in on
        // its first and last point within them (a bound a row gave may lie
        // in a gap of the domain, below its first point).
        double first = Infinity, last = negInfinity;
        each_piece(P, j, P->is_lub[2 * i], P->is_lub[2 * i + 1],
                   [&](double lo, double hi) {
                     first = std::min(first, lo);
                     last = std::max(last, hi);
                   });
        P->vlb0[j] = P->vlb[j] = std::max(P->vlb[j], first);
        P->vub0[j] = P->vub[j] = std::min(P->vub[j], last);
      }
      if (shape == DS_INT) P->vstat[j] |= VS_INT;
      ++i;
      continue;
    }
    // (The first listed domain is never alike: d is planned before use.)
    if (!(flags & ALIKE))
      plan_domain(P, j, P->is_lub[2 * i], P->is_lub[2 * i + 1], shape,
                  (flags & KEEP_BOUNDS) != 0, d);
    // The domains alike that follow, as many as one run of terms holds
    // (none, should a coefficient be infinite: the first such reports).
    int32_t m = 1;
    if (i + 1 < P->is_n && (P->is_list[2 * i + 3] & ALIKE) &&
        d.all_finite(shape)) {
      int32_t cap = std::clamp(
          lin_add::term_run::RUN_MAX / (d.ncols * form_of[shape].per_col), 1,
          CHUNK);
      while (m < cap && i + m < P->is_n &&
             (P->is_list[2 * (i + m) + 1] & ALIKE))
        ++m;
    }
    replay_shape(P, a, R, C, d, i, m, k, shape);
    i += m;
  }
  P->is_n = 0;
  lin_done(P);
}

}  // namespace vexo
