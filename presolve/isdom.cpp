// Linearisation of set domains.
#include "presolve/isdom.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "instance/ac.h"
#include "instance/names.h"
#include "presolve/internal.h"
#include "presolve/linadd.h"
#include "presolve/presolve.h"
#include "presolve/psmsg.h"
#include "session/opttable.h"
#include "support/machine.h"
#include "support/pool.h"

namespace vexo {

namespace {

using piece = std::pair<double, double>;

enum dom_shape { DS_NONE, DS_INT, DS_SPACED, DS_POINTS, DS_TWO, DS_MANY };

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
// domains and bounds, and share it.
struct shape_key {
  std::vector<double> key;
  dom_shape shape = DS_NONE;
  int32_t count = 0;

  // Whether j's domain and the bounds lb, ub are those of the last shape;
  // if not, they become the key.
  bool same(const Presolve* P, int32_t j, double lb, double ub) {
    const Inset* d = P->ac->var_domain[j].ivals;
    size_t m = 3 * size_t(std::max(d->n - d->cap, 0));
    const double* iv = reinterpret_cast<const double*>(d + 1) + 3 * d->cap;
    double b[2] = {lb, ub};
    if (key.size() == m + 2 && !std::memcmp(key.data(), b, sizeof b) &&
        !std::memcmp(key.data() + 2, iv, m * sizeof(double)))
      return true;
    key.assign(b, b + 2);
    key.insert(key.end(), iv, iv + m);
    return false;
  }
};

// Infinite outer ends replaced by a Big-M distance from the next finite
// end, x's bounds following.
void finite_ends(Presolve* P, int32_t j, std::vector<piece>& p,
                 bool keep_bounds) {
  double M = pl_bigM > 0 ? pl_bigM : 1e6;
  piece &f = p.front(), &l = p.back();
  if (!std::isfinite(f.first)) {
    f.first = (std::isfinite(f.second) ? f.second : p[1].first) - M;
    if (!keep_bounds) P->vlb0[j] = P->vlb[j] = f.first;
    ++bigM_used;
  }
  if (!std::isfinite(l.second)) {
    l.second = (std::isfinite(l.first) ? l.first : p[p.size() - 2].second) + M;
    if (!keep_bounds) P->vub0[j] = P->vub[j] = l.second;
    ++bigM_used;
  }
}

// Bounds deduced from the rows may leave a single piece of j's domain:
// the piece's ends become j's bounds.  Where they leave none, j can take
// no value: reported, and the whole domain is linearised with j's bounds
// kept, so that a solver the problem goes to all the same (a command
// typed at the terminal) finds no solution either.
void narrow_to_piece(Presolve* P, int32_t j, double lb, double ub,
                     int32_t k) {
  if (k == 0) {
    infeasible = 1;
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
  infeasible = 1;
  ps_report("presolve, variable %s:\n\tfixed at %g, which its domain does "
            "not hold\n",
            xwho(&P->ac->var_names[j]), v);
}

// The shape of a listed domain whose variable keeps its bounds.
constexpr int32_t KEEP_BOUNDS = 16;

// x (column j) is free and held by row r alone: unless option
// pl_linearize has bit 4, r is marked as x's defining row, so that the
// substitution after the linearisation may solve x out through it.
inline void make_free(Presolve* P, int32_t j, int32_t r, bool keep_bounds) {
  if (keep_bounds) return;
  P->vlb0[j] = P->vlb[j] = negInfinity;
  P->vub0[j] = P->vub[j] = Infinity;
  if ((pl_linearize & 4) || !P->rstat) return;
  AC* ac = P->ac;
  if (!ac->con_defvar)
    ac->con_defvar =
        static_cast<int32_t*>(new_mblk(elem_class(ac->con_class, 4), 1));
  P->rstat[r] = RS_DEFINES;
  ac->con_defvar[r] = j + 1;
  ++P->is_ndef;
}

// Variable j's domain (the pieces within lb, ub, counted as shape) made
// linear in a's room (R and C its arrays); k numbers the names.
void linearise(Presolve* P, lin_add& a, const lin_add::row_arrays& R,
               const lin_add::col_arrays& C, int32_t j, double lb, double ub,
               dom_shape shape, bool keep_bounds, int k,
               std::vector<piece>& p) {
  if (shape == DS_INT) {
    P->vstat[j] |= VS_INT;
    // Integrality alone stands for the domain: the bounds close in on its
    // first and last point within them (a bound a row gave may lie in a
    // gap of the domain, below its first point).
    if (keep_bounds) return;
    double first = Infinity, last = negInfinity;
    each_piece(P, j, lb, ub, [&](double lo, double hi) {
      first = std::min(first, lo);
      last = std::max(last, hi);
    });
    P->vlb0[j] = P->vlb[j] = std::max(P->vlb[j], first);
    P->vub0[j] = P->vub[j] = std::min(P->vub[j], last);
    return;
  }
  if (shape == DS_NONE) return;
  pieces_of(P, j, lb, ub, p);
  int32_t n = int32_t(p.size());
  enum { B, DEF, SOS1, IULB, IUUB };
  auto tags = [](unsigned used) {
    return make_gen_tags(used, "b", "def", "sos1", "IUlb", "IUub");
  };
  static constexpr gen_tags by_shape[] = {
      {}, {}, tags(1u << B | 1u << DEF), tags(1u << B | 1u << DEF | 1u << SOS1),
      tags(1u << B | 1u << IULB | 1u << IUUB),
      tags(1u << B | 1u << IULB | 1u << IUUB | 1u << SOS1)};
  const gen_names nm =
      dname_tags(&P->ac->var_names[j], nullptr, k, by_shape[shape]);
  const char* b_name = nm.at(B);  // every shape has "b": read once
  switch (shape) {
    case DS_NONE:
    case DS_INT:
      return;
    case DS_SPACED: {
      double d = p[1].first - p[0].first, p0 = p[0].first;
      int32_t z = a.take_cols(1);
      C.set(z, 0, n - 1, n == 2 ? VS_BIN : VS_INT, b_name);
      int32_t r = a.take_rows(1);
      R.set(r, p0, p0, nm.at(DEF));
      a.term(r, j, 1);
      lin_add::term_run e(1);
      e.put(r, -d);
      C.done(z, e);
      C.end(e, z, 1);
      make_free(P, j, r, keep_bounds);
      return;
    }
    case DS_POINTS: {
      int32_t def = a.take_rows(2), sos = def + 1;
      R.set(def, 0, 0, nm.at(DEF));
      R.set(sos, 1, 1, nm.at(SOS1));
      setmem* const* ord = sm_gen_upto(n);
      a.term(def, j, 1);
      int32_t set = sos_set(P, SOS_DOMAIN);
      sos_pick_row(P, sos, set);
      sos_entry* se = sos_members(P, n);
      int32_t b0 = a.take_cols(n);
      lin_add::term_run run(2 * n);
      for (int32_t i = 0; i < n; ++i) {
        double v = p[size_t(i)].first;
        C.set(b0 + i, 0, 1, VS_BIN, b_name, ord[i]);
        run.column(2);
        run.put(def, -v);
        run.put_finite(sos, 1);
        C.done(b0 + i, run);
        se[i] = {b0 + i, set, v};
      }
      C.end(run, b0, n);
      make_free(P, j, def, keep_bounds);
      return;
    }
    case DS_TWO: {
      finite_ends(P, j, p, keep_bounds);
      double lo0 = p[0].first, hi0 = p[0].second, lo1 = p[1].first,
             hi1 = p[1].second;
      int32_t lb = a.take_rows(2), ub = lb + 1;
      R.set(lb, lo0, Infinity, nm.at(IULB));
      R.set(ub, -hi0, Infinity, nm.at(IUUB));
      int32_t z = a.take_cols(1);
      C.set(z, 0, 1, VS_BIN, b_name);
      a.term(lb, j, 1);
      a.term(ub, j, -1);
      lin_add::term_run e(2);
      e.put(lb, lo0 - lo1);
      e.put(ub, hi1 - hi0);
      C.done(z, e);
      C.end(e, z, 1);
      return;
    }
    case DS_MANY: {
      finite_ends(P, j, p, keep_bounds);
      int32_t lb = a.take_rows(3), ub = lb + 1, sos = lb + 2;
      R.set(lb, 0, Infinity, nm.at(IULB));
      R.set(ub, 0, Infinity, nm.at(IUUB));
      R.set(sos, 1, 1, nm.at(SOS1));
      a.term(lb, j, 1);
      a.term(ub, j, -1);
      setmem* const* ord = sm_gen_upto(n);
      int32_t set = sos_set(P, SOS_DOMAIN);
      sos_pick_row(P, sos, set);
      sos_entry* se = sos_members(P, n);
      int32_t b0 = a.take_cols(n);
      lin_add::term_run run(3 * n);
      for (int32_t i = 0; i < n; ++i) {
        const piece& q = p[size_t(i)];
        C.set(b0 + i, 0, 1, VS_BIN, b_name, ord[i]);
        run.column(3);
        run.put(lb, -q.first);
        run.put(ub, q.second);
        run.put_finite(sos, 1);
        C.done(b0 + i, run);
        se[i] = {b0 + i, set, (q.first + q.second) / 2};
      }
      C.end(run, b0, n);
      return;
    }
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
  // Per shape: new columns (-1: a binary per piece, forming a set) and
  // new rows.
  struct adds {
    int32_t cols, rows;
  };
  static constexpr adds by_shape[] = {{0, 0},  {0, 0}, {1, 1},
                                      {-1, 2}, {1, 2}, {-1, 3}};
  // Counted in locals: the stores into the lists could change P's counts,
  // for all the compiler knows.
  int32_t listed = 0, nvar = 0, ncon = 0, nbin = 0, nsos = 0;
  shape_key last;
  for (int32_t j = first; j < end; ++j) {
    if (!ac->var_domain[j].ivals || (P->vstat[j] & VS_FIXED)) continue;
    double lb = P->vlb0[j], ub = P->vub0[j];
    double* lub = P->is_lub + 2 * listed;
    lub[0] = lb;
    lub[1] = ub;
    if (!last.same(P, j, lb, ub))
      last.shape = shape_of(P, j, lb, ub, &last.count);
    dom_shape shape = last.shape;
    int32_t k = last.count;
    int32_t keep = 0;
    if (k <= 1) narrow_to_piece(P, j, lb, ub, k);
    if (k == 0) {
      lub[0] = negInfinity;
      lub[1] = Infinity;
      shape = shape_of(P, j, negInfinity, Infinity, &k);
      keep = KEEP_BOUNDS;
    }
    P->is_list[2 * listed] = j;
    P->is_list[2 * listed + 1] = shape | keep;
    ++listed;
    const adds& a = by_shape[shape];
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
  std::vector<piece> p;
  for (int32_t i = 0; i < P->is_n; ++i) {
    int32_t shape = P->is_list[2 * i + 1];
    linearise(P, a, R, C, P->is_list[2 * i], P->is_lub[2 * i],
              P->is_lub[2 * i + 1], dom_shape(shape & ~KEEP_BOUNDS),
              (shape & KEEP_BOUNDS) != 0, k, p);
  }
  P->is_n = 0;
  lin_done(P);
}

}  // namespace vexo
