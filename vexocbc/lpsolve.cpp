// The option words, and the calls of the simplex and branch-and-cut
// libraries; every point and verdict they return is checked here first.
#include "vexocbc/lpsolve.h"

#include <CbcConfig.h>
#include <ClpConfig.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CbcEventHandler.hpp>
#include <CbcModel.hpp>
#include <CbcSolver.hpp>
#include <ClpSimplex.hpp>
#include <ClpSolve.hpp>
#include <OsiClpSolverInterface.hpp>
#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <numeric>

#include "support/support.h"
#include "vexocbc/lattice.h"

namespace vexo {

namespace {

// Set by the interrupt handler while a solve runs.
volatile sig_atomic_t got_interrupt;
// The process of the search that runs (0: none), to which the handler
// passes each interrupt on.
volatile sig_atomic_t search_child;

extern "C" void note_interrupt(int) {
  int e = errno;
  got_interrupt = 1;
  if (search_child > 0) kill(search_child, SIGINT);
  errno = e;
}

// Whether text is a whole real number; its value goes to v.
bool real_value(const std::string& text, double& v) {
  char* end;
  v = Strtod(text.c_str(), &end);
  return !text.empty() && *end == 0 && std::isfinite(v);
}

// Whether text is a whole non-negative integer of at most 18 digits.
bool int_value(const std::string& text, int64_t& v) {
  if (text.empty() || text.size() > 18) return false;
  v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = 10 * v + (c - '0');
  }
  return true;
}

// One word name=value; returns an empty string or the reason it is refused.
std::string option_word(const std::string& word, solve_options& o) {
  size_t eq = word.find('=');
  std::string name = word.substr(0, eq);
  static const char* const names[] = {"timelim", "mipgap", "threads", "outlev",
                                      "maxnodes"};
  bool known = false;
  for (const char* n : names) known |= name == n;
  if (!known) return "unknown option \"" + name + "\"";
  if (eq == std::string::npos)
    return "option \"" + name + "\" needs a value (" + name + "=...)";
  std::string value = word.substr(eq + 1);
  double d;
  int64_t i;
  bool ok;
  if (name == "timelim") {
    ok = real_value(value, d) && d >= 0;
    if (ok) o.timelim = d;
  } else if (name == "mipgap") {
    ok = real_value(value, d) && d >= 0;
    if (ok) o.mipgap = d;
  } else if (name == "threads") {
    ok = int_value(value, i) && i <= 1024;
    if (ok) o.threads = static_cast<int>(i);
  } else if (name == "outlev") {
    ok = int_value(value, i) && i <= 1;
    if (ok) o.outlev = static_cast<int>(i);
  } else {
    ok = int_value(value, i);
    if (ok) o.maxnodes = i;
  }
  if (!ok) return "bad value \"" + value + "\" for option " + name;
  return "";
}

// The problem column-wise, as both libraries load it; infinite bounds
// become the libraries' infinity.
struct columns {
  std::vector<int> start, index;
  std::vector<double> value, obj, col_lo, col_hi, row_lo, row_hi;
};

double finite(double v) {
  return v >= INFINITY ? DBL_MAX : v <= -INFINITY ? -DBL_MAX : v;
}

columns column_form(const nl_problem& p) {
  int n = p.h.n_var, m = p.h.n_con;
  columns c;
  c.start.assign(n + 1, 0);
  for (const nl_term& t : p.row_terms) ++c.start[t.index + 1];
  for (int j = 0; j < n; ++j) c.start[j + 1] += c.start[j];
  std::vector<int> next(c.start.begin(), c.start.end() - 1);
  c.index.resize(p.row_terms.size());
  c.value.resize(p.row_terms.size());
  for (int i = 0; i < m; ++i)
    for (size_t k = p.row_start[i]; k < p.row_start[i + 1]; ++k) {
      const nl_term& t = p.row_terms[k];
      int at = next[t.index]++;
      c.index[at] = i;
      c.value[at] = t.coef;
    }
  c.obj.assign(n, 0.);
  if (p.h.n_obj)
    for (const nl_term& t : p.obj_terms[0]) c.obj[t.index] = t.coef;
  for (double v : p.var_lo) c.col_lo.push_back(finite(v));
  for (double v : p.var_hi) c.col_hi.push_back(finite(v));
  for (double v : p.row_lo) c.row_lo.push_back(finite(v));
  for (double v : p.row_hi) c.row_hi.push_back(finite(v));
  return c;
}

// Objective 0 at x, with its constant.
double objective_at(const nl_problem& p, const std::vector<double>& x) {
  double s = p.obj_const[0];
  for (const nl_term& t : p.obj_terms[0]) s += t.coef * x[t.index];
  return s + 0.;  // never "-0"
}

void set_outcome(solve_outcome& r, int code, const char* what) {
  r.code = code;
  r.what = what;
}

// A search stopped by a limit (code for the case with a feasible
// solution; the case without is 10 more).
void stopped(solve_outcome& r, bool feasible, int code, const char* why) {
  r.code = feasible ? code : code + 10;
  r.what = std::string(why) +
           (feasible ? ", feasible solution" : ", no feasible solution");
}

// ---- Checking a point ------------------------------------------------------
//
// Verdicts are checked on the problem as read, not on the libraries' own
// scaled or presolved forms: a point is accepted when every row and bound
// holds within FEAS_TOL of the size of its terms, and an optimum when its
// duals also satisfy the optimality conditions within DUAL_TOL.

constexpr double FEAS_TOL = 1e-6, DUAL_TOL = 1e-6;

// Whether x satisfies every bound and row of p (integer columns within
// FEAS_TOL of an integer when ints).
bool point_holds(const nl_problem& p, const double* x, bool ints) {
  int n = p.h.n_var;
  int first_int = n - p.h.nbv - p.h.niv;
  for (int j = 0; j < n; ++j) {
    if (!std::isfinite(x[j])) return false;
    double lo = p.var_lo[j], hi = p.var_hi[j];
    if (x[j] < lo - FEAS_TOL * std::max(1., std::fabs(lo))) return false;
    if (x[j] > hi + FEAS_TOL * std::max(1., std::fabs(hi))) return false;
    if (ints && j >= first_int &&
        std::fabs(x[j] - std::nearbyint(x[j])) > FEAS_TOL)
      return false;
  }
  for (int i = 0; i < p.h.n_con; ++i) {
    double act = 0, size = 1;
    for (size_t k = p.row_start[i]; k < p.row_start[i + 1]; ++k) {
      double t = p.row_terms[k].coef * x[p.row_terms[k].index];
      act += t;
      size += std::fabs(t);
    }
    double lo = p.row_lo[i], hi = p.row_hi[i];
    double tol =
        FEAS_TOL *
        std::max(size, std::max(std::fabs(lo) < INFINITY ? std::fabs(lo) : 0.,
                                std::fabs(hi) < INFINITY ? std::fabs(hi) : 0.));
    if (act < lo - tol || act > hi + tol) return false;
  }
  return true;
}

// Whether the row prices y (d(objective)/d(row bound) in the problem's
// sense) prove the feasible point x optimal: each price has the sign its
// row's active bound allows and each reduced cost the sign its column's.
bool duals_prove(const nl_problem& p, const columns& c, const double* x,
                 const double* y) {
  int n = p.h.n_var, m = p.h.n_con;
  double s = p.h.n_obj && p.obj_sense[0] ? -1 : 1;  // as minimising
  auto near = [](double v, double b) {
    return std::fabs(b) < INFINITY &&
           std::fabs(v - b) <= FEAS_TOL * std::max(1., std::fabs(b));
  };
  // A price (or reduced cost) v at a value between lo and hi: positive
  // only at lo, negative only at hi, within tol.
  auto allowed = [&](double v, double at, double lo, double hi, double tol) {
    bool at_lo = near(at, lo), at_hi = near(at, hi);
    if (at_lo && at_hi) return true;
    if (v > tol && !at_lo) return false;
    if (v < -tol && !at_hi) return false;
    return true;
  };
  std::vector<double> d(c.obj.size()), size(c.obj.size());
  for (int j = 0; j < n; ++j) {
    d[j] = s * c.obj[j];
    size[j] = 1 + std::fabs(c.obj[j]);
  }
  for (int i = 0; i < m; ++i) {
    double act = 0, yi = s * y[i];
    if (!std::isfinite(yi)) return false;
    for (size_t k = p.row_start[i]; k < p.row_start[i + 1]; ++k) {
      const nl_term& t = p.row_terms[k];
      act += t.coef * x[t.index];
      d[t.index] -= t.coef * yi;
      size[t.index] += std::fabs(t.coef * yi);
    }
    if (!allowed(yi, act, p.row_lo[i], p.row_hi[i],
                 DUAL_TOL * (1 + std::fabs(yi))))
      return false;
  }
  for (int j = 0; j < n; ++j)
    if (!allowed(d[j], x[j], p.var_lo[j], p.var_hi[j], DUAL_TOL * size[j]))
      return false;
  return true;
}

// ---- Linear programs -------------------------------------------------------

// The bound column j is held at after a simplex solve, the library's
// infinity where the column has no such bound; NAN where it is not held
// at one (basic, free, superbasic).
double held_at(const ClpSimplex& m, const columns& c, int j) {
  switch (m.getColumnStatus(j)) {
    case ClpSimplex::atUpperBound:
      return c.col_hi[j];
    case ClpSimplex::atLowerBound:
    case ClpSimplex::isFixed:
      return c.col_lo[j];
    default:
      return NAN;
  }
}

// Loads the problem into m with the objective coefficients obj.
void load(ClpSimplex& m, const nl_problem& p, const columns& c,
          const std::vector<double>& obj, const solve_options& o) {
  m.setLogLevel(o.outlev ? 1 : 0);
  m.loadProblem(p.h.n_var, p.h.n_con, c.start.data(), c.index.data(),
                c.value.data(), c.col_lo.data(), c.col_hi.data(), obj.data(),
                c.row_lo.data(), c.row_hi.data());
  if (p.h.n_obj && p.obj_sense[0]) m.setOptimizationDirection(-1);
  if (o.timelim > 0) m.setMaximumSeconds(o.timelim);
  // No perturbation of the costs: a perturbed solve can leave basic
  // values a few ulps off their bounds (1e-12 for a variable at 0).
  m.setPerturbation(100);
}

// What a route found: the library's status (0 optimal, 1 infeasible,
// 2 unbounded, 3 a limit, 4 difficulties, 5 stopped) and whether its point
// holds and is proved optimal.
struct lp_route {
  int status = 4;
  bool holds = false, proved = false;
};

lp_route judge(const ClpSimplex& m, const nl_problem& p, const columns& c,
               bool costs) {
  lp_route r;
  r.status = m.status();
  if (r.status == 0 || r.status == 3 || r.status == 5) {
    r.holds = point_holds(p, m.getColSolution(), false);
    r.proved = r.holds && (!costs || duals_prove(p, c, m.getColSolution(),
                                                 m.getRowPrice()));
  }
  return r;
}

// Whether x has a better objective than z (p has an objective).
bool better(const nl_problem& p, const double* x, const double* z) {
  std::vector<double> xv(x, x + p.h.n_var), zv(z, z + p.h.n_var);
  double d = objective_at(p, xv) - objective_at(p, zv);
  return p.obj_sense[0] ? d > 0 : d < 0;
}

// The first route: the dual simplex after the library's presolve, as the
// branch-and-cut library's program solves a linear program (the
// library's automatic choice took the idiot crash and the primal simplex
// on the transport family, at twice the time).
void first_route(ClpSimplex& m) {
  ClpSolve how;
  how.setPresolveType(ClpSolve::presolveOn);
  how.setSolveType(ClpSolve::useDual);
  how.setSpecialOption(2, 1);  // the driver catches interrupts itself
  m.initialSolve(how);
}

// The outcome of a route that found a point.
void take_point(solve_outcome& r, const ClpSimplex& m, const nl_problem& p,
                const columns& c) {
  set_outcome(r, SOLVED, p.h.n_obj ? "optimal solution" : "feasible solution");
  const double* x = m.getColSolution();
  r.x.assign(x, x + p.h.n_var);
  // A column the library holds at a bound is sent as that bound exactly:
  // its scaling can leave the value an ulp or so away, and the duals of
  // rows presolve turned into bounds depend on which columns lie at them.
  for (int j = 0; j < p.h.n_var; ++j) {
    double b = held_at(m, c, j);
    if (std::fabs(b) < DBL_MAX &&
        std::fabs(r.x[j] - b) <= FEAS_TOL * std::max(1., std::fabs(b)))
      r.x[j] = b + 0.;
  }
  // A basic column a few ulps from a bound goes to it too, while the point
  // still holds: the library's clean-up after its presolve leaves such
  // values (x = 1e-12 in max 3x + 2y + z, x + y + z <= 1).
  std::vector<double> near = r.x;
  bool moved = false;
  for (int j = 0; j < p.h.n_var; ++j)
    for (double b : {p.var_lo[j], p.var_hi[j]})
      if (std::isfinite(b) && near[j] != b &&
          std::fabs(near[j] - b) <= 1e-9 * std::max(1., std::fabs(b))) {
        near[j] = b + 0.;
        moved = true;
      }
  if (moved && point_holds(p, near.data(), false)) r.x = std::move(near);
  // The library's row prices are d(objective)/d(row bound) in the
  // problem's own sense, maximising or minimising.
  const double* y = m.getRowPrice();
  r.y.resize(p.h.n_con);
  for (int i = 0; i < p.h.n_con; ++i) r.y[i] = y[i] + 0.;
}

// A route stopped by a limit or an interrupt.
void take_stop(solve_outcome& r, const ClpSimplex& m, const nl_problem& p,
               const lp_route& a) {
  if (got_interrupt)
    stopped(r, a.holds, INTERRUPTED, "interrupted");
  else
    stopped(r, a.holds, TIME_LIMIT, "time limit");
  if (a.holds) {
    const double* x = m.getColSolution();
    r.x.assign(x, x + p.h.n_var);
  }
}

// ---- Free columns in two-term equations -------------------------------------
//
// A free column j in an equation a_j x_j + a_k x_k = b is x_j = (b - a_k
// x_k) / a_j: substituted into its other rows and the objective, it goes
// with the equation.  The simplex library's presolve does the same, but
// undoes it in time that grows with the square of the substitutions into
// one row (a row that holds every such column, as in a model whose free
// columns are deviations that sum to zero); here it is undone in one pass.
// Only columns whose other rows stay are taken, and a column kept in one
// substitution is never substituted itself, so no substitution depends on
// another.

struct substitution {
  int row, col, keep;  // the equation, the column it gives, the other
  double a_col, a_keep, b;
};

struct reduction {
  nl_problem q;             // the problem without them
  std::vector<int> col_of;  // column of p for each column of q
  std::vector<int> row_of;  // row of p for each row of q
  std::vector<substitution> subs;
};

// Substitutions below this many leave the problem to the library's presolve.
constexpr size_t MIN_SUBSTITUTIONS = 1024;

bool reduce(const nl_problem& p, const columns& c, reduction& d) {
  int n = p.h.n_var, m = p.h.n_con;
  enum : char { FREE_TO_TAKE, KEPT, TAKEN };
  std::vector<char> col_state(n, FREE_TO_TAKE), row_gone(m, 0),
      row_used(m, 0);  // rows that take additions
  for (int r = 0; r < m; ++r) {
    size_t at = p.row_start[r];
    if (p.row_start[r + 1] - at != 2 || p.row_lo[r] != p.row_hi[r] ||
        row_used[r])
      continue;
    // of two free columns, the one in fewer rows goes
    int first =
        c.start[p.row_terms[at].index + 1] - c.start[p.row_terms[at].index] <=
                c.start[p.row_terms[at + 1].index + 1] -
                    c.start[p.row_terms[at + 1].index]
            ? 0
            : 1;
    for (int side : {first, 1 - first}) {
      const nl_term& t = p.row_terms[at + side];
      const nl_term& u = p.row_terms[at + 1 - side];
      int j = t.index, k = u.index;
      if (t.coef == 0 || col_state[j] != FREE_TO_TAKE ||
          col_state[k] == TAKEN || p.var_lo[j] > -INFINITY ||
          p.var_hi[j] < INFINITY)
        continue;
      bool clear = true;  // j's other rows stay
      for (int e = c.start[j]; e < c.start[j + 1] && clear; ++e)
        clear = c.index[e] == r || !row_gone[c.index[e]];
      if (!clear) continue;
      d.subs.push_back({r, j, k, t.coef, u.coef, p.row_lo[r]});
      col_state[j] = TAKEN;
      col_state[k] = KEPT;
      row_gone[r] = 1;
      // rows that take additions may not give a column themselves
      for (int e = c.start[j]; e < c.start[j + 1]; ++e)
        if (c.index[e] != r) row_used[c.index[e]] = 1;
      break;
    }
  }
  if (d.subs.size() < MIN_SUBSTITUTIONS) return false;
  // Each substitution's additions to the rows of its column.
  std::vector<double> shift(m, 0.);
  std::vector<std::vector<nl_term>> added(m);
  nl_problem& q = d.q;
  std::vector<double> obj(n, 0.);
  double obj_const = p.h.n_obj ? p.obj_const[0] : 0;
  if (p.h.n_obj)
    for (const nl_term& t : p.obj_terms[0]) obj[t.index] = t.coef;
  for (const substitution& s : d.subs) {
    for (int e = c.start[s.col]; e < c.start[s.col + 1]; ++e) {
      int i = c.index[e];
      if (i == s.row) continue;
      double a = c.value[e] / s.a_col;
      shift[i] += a * s.b;
      added[i].push_back({s.keep, -a * s.a_keep});
    }
    double a = obj[s.col] / s.a_col;
    obj_const += a * s.b;
    obj[s.keep] -= a * s.a_keep;
    obj[s.col] = 0;
  }
  std::vector<int> new_col(n, -1);
  for (int j = 0; j < n; ++j)
    if (col_state[j] != TAKEN) {
      new_col[j] = int(d.col_of.size());
      d.col_of.push_back(j);
      q.var_lo.push_back(p.var_lo[j]);
      q.var_hi.push_back(p.var_hi[j]);
    }
  q.row_start.push_back(0);
  for (int i = 0; i < m; ++i) {
    if (row_gone[i]) continue;
    d.row_of.push_back(i);
    std::vector<nl_term> terms = added[i];
    for (size_t k = p.row_start[i]; k < p.row_start[i + 1]; ++k)
      if (col_state[p.row_terms[k].index] != TAKEN)
        terms.push_back(p.row_terms[k]);
    std::sort(
        terms.begin(), terms.end(),
        [](const nl_term& x, const nl_term& y) { return x.index < y.index; });
    size_t first = q.row_terms.size();
    for (const nl_term& t : terms) {
      int j = new_col[t.index];
      if (q.row_terms.size() > first && q.row_terms.back().index == j)
        q.row_terms.back().coef += t.coef;
      else
        q.row_terms.push_back({j, t.coef});
    }
    q.row_start.push_back(q.row_terms.size());
    q.row_lo.push_back(p.row_lo[i] - shift[i]);
    q.row_hi.push_back(p.row_hi[i] - shift[i]);
  }
  q.name = p.name;
  q.h = p.h;
  q.h.n_var = int(d.col_of.size());
  q.h.n_con = int(d.row_of.size());
  if (p.h.n_obj) {
    q.obj_sense.push_back(p.obj_sense[0]);
    q.obj_const.push_back(obj_const);
    q.obj_terms.emplace_back();
    for (int j = 0; j < q.h.n_var; ++j)
      if (obj[d.col_of[j]] != 0)
        q.obj_terms[0].push_back({j, obj[d.col_of[j]]});
  }
  return true;
}

// The values and row prices of p from those of the reduced problem; the
// price of a substitution's equation makes its column's reduced cost zero.
void restore(const nl_problem& p, const columns& c, const reduction& d,
             solve_outcome& r) {
  std::vector<double> x(p.h.n_var, 0.), y;
  for (size_t j = 0; j < d.col_of.size(); ++j) x[d.col_of[j]] = r.x[j];
  for (const substitution& s : d.subs)
    x[s.col] = (s.b - s.a_keep * x[s.keep]) / s.a_col + 0.;
  if (!r.y.empty()) {
    y.assign(p.h.n_con, 0.);
    for (size_t i = 0; i < d.row_of.size(); ++i) y[d.row_of[i]] = r.y[i];
    for (const substitution& s : d.subs) {
      double v = c.obj[s.col];
      for (int e = c.start[s.col]; e < c.start[s.col + 1]; ++e)
        if (c.index[e] != s.row) v -= c.value[e] * y[c.index[e]];
      y[s.row] = v / s.a_col + 0.;
    }
  }
  r.x = std::move(x);
  r.y = std::move(y);
}

// A verdict of "infeasible" or "unbounded", or a point that the checks
// refuse, is never reported on the word of one solve.  The second route
// is another algorithm from another start on another problem: the primal
// simplex from the slack basis, without presolve, looking for a feasible
// point alone (every cost zero).  From the point it finds, the primal
// simplex with the costs back goes on to the optimum or proves the
// problem unbounded (a feasible basis and an improving ray).  When the two
// routes disagree on infeasibility, the dual simplex on the cost-free
// problem, which starts dual feasible and so decides feasibility alone,
// settles it; a point that holds always beats a verdict.
solve_outcome lp_routes(const nl_problem& p, const columns& c,
                        const solve_options& o) {
  solve_outcome r;
  int iterations = 0;
  bool costs = p.h.n_obj > 0;
  ClpSimplex a;
  load(a, p, c, c.obj, o);
  first_route(a);
  iterations += a.numberIterations();
  lp_route ra = judge(a, p, c, costs);
  auto finish = [&] {
    char buf[64];
    snprintf(buf, sizeof buf, "%d simplex iterations", iterations);
    r.counts = buf;
    return r;
  };
  if (ra.status == 0 && ra.proved) {
    take_point(r, a, p, c);
    return finish();
  }
  if (got_interrupt || ra.status == 3 || ra.status == 5) {
    take_stop(r, a, p, ra);
    return finish();
  }
  std::vector<double> zero(c.obj.size(), 0.);
  ClpSimplex b;
  load(b, p, c, zero, o);
  b.primal(0);
  iterations += b.numberIterations();
  lp_route rb = judge(b, p, c, false);
  if (rb.status == 1 && ra.status != 1 && !got_interrupt) {
    // the routes disagree: the dual simplex on the cost-free problem
    ClpSimplex d;
    load(d, p, c, zero, o);
    d.dual(0);
    iterations += d.numberIterations();
    lp_route rd = judge(d, p, c, false);
    if (rd.status == 0 && rd.holds) {
      b.copyinStatus(d.statusArray());
      b.primal(0);  // from the basis d found
      iterations += b.numberIterations();
      rb = judge(b, p, c, false);
    } else {
      rb.status = rd.status;
    }
  }
  if (got_interrupt || rb.status == 3 || rb.status == 5) {
    take_stop(r, b, p, rb);
    return finish();
  }
  if (rb.status == 0 && rb.holds) {
    if (costs) {
      b.chgObjCoefficients(c.obj.data());
      b.primal(0);  // from the feasible basis
      iterations += b.numberIterations();
      rb = judge(b, p, c, true);
      if (got_interrupt || rb.status == 3 || rb.status == 5) {
        take_stop(r, b, p, rb);
        return finish();
      }
    }
    if (rb.status == 2) {
      set_outcome(r, UNBOUNDED, "unbounded problem");
    } else if (rb.status == 0 && rb.holds &&
               (rb.proved || !ra.holds ||
                !better(p, a.getColSolution(), b.getColSolution()))) {
      take_point(r, b, p, c);
    } else if (ra.status == 0 && ra.holds) {
      take_point(r, a, p, c);
    } else {
      set_outcome(r, FAILED, "numerical difficulties");
    }
  } else if (rb.status == 1) {
    if (ra.status == 0 && ra.holds)
      take_point(r, a, p, c);
    else
      set_outcome(r, INFEASIBLE, "infeasible problem");
  } else if (ra.status == 0 && ra.holds) {
    take_point(r, a, p, c);
  } else {
    set_outcome(r, FAILED, "numerical difficulties");
  }
  return finish();
}

// A linear program: reduced first when it has many free columns in
// two-term equations; the point and prices restored are checked on the
// problem as read, and the problem is solved whole when they fail.
solve_outcome solve_lp(const nl_problem& p, const columns& c,
                       const solve_options& o) {
  reduction d;
  if (reduce(p, c, d)) {
    solve_outcome r = lp_routes(d.q, column_form(d.q), o);
    if (r.code == INFEASIBLE || r.code == UNBOUNDED) return r;
    if (r.code == SOLVED) {
      restore(p, c, d, r);
      if (point_holds(p, r.x.data(), false) &&
          (!p.h.n_obj || duals_prove(p, c, r.x.data(), r.y.data())))
        return r;
    }
    if (got_interrupt) return r;
  }
  return lp_routes(p, c, o);
}

// ---- Integer programs ------------------------------------------------------

// Ends a search at the library's next check after an interrupt.  The
// library's own handler of the signal is not installed (the driver's
// flag serves the linear programs too); this one asks the flag instead.
class stop_on_interrupt : public CbcEventHandler {
 public:
  CbcAction event(CbcEvent) override { return got_interrupt ? stop : noAction; }
  CbcEventHandler* clone() const override {
    return new stop_on_interrupt(*this);
  }
};

int no_callback(CbcModel*, int) { return 0; }

// How a search runs: with the library's integer preprocessing (its
// default) or without, and likewise the simplex library's presolve of its
// linear programs; with a cutoff (NAN: none), in the library's
// minimising terms, that only a better point passes; with a time budget
// of its own (0: the options' limit alone).
struct search_mode {
  bool preprocess = true;
  bool presolve = true;
  double cutoff = NAN;
  double seconds = 0;
};

// Processor seconds of the driver and its finished children (the
// library's time limits count processor time too).
double cpu_seconds() {
  double s = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    struct rusage u;
    if (getrusage(who, &u) != 0) continue;
    s += u.ru_utime.tv_sec + u.ru_stime.tv_sec +
         1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
  }
  return s;
}

// c.x without the objective's constant, as the library minimises it.
double min_objective(const nl_problem& p, const std::vector<double>& x) {
  if (!p.h.n_obj) return 0;
  double v = objective_at(p, x) - p.obj_const[0];
  return p.obj_sense[0] ? -v : v;
}

// The outcome's text for a point of the library's that breaks a row,
// bound or integrality.
constexpr char BROKEN_POINT[] = "the library's point breaks the problem";
// The outcome's text for a search whose child process died.
constexpr char SEARCH_DIED[] = "the branch-and-cut library failed";

// One branch-and-cut search, through the library's standard driver entry
// with its default strategy (preprocessing, heuristics, cuts): the problem
// goes in as its own program would read it from a file, the options as
// its command words.  Only a point that holds is returned.
solve_outcome search_here(const nl_problem& p, const columns& c,
                          const solve_options& o, const search_mode& mode) {
  solve_outcome r;
  // Always a minimisation, so that a cutoff has one meaning.
  std::vector<double> obj = c.obj;
  if (p.h.n_obj && p.obj_sense[0])
    for (double& v : obj) v = -v;
  OsiClpSolverInterface solver;
  solver.loadProblem(p.h.n_var, p.h.n_con, c.start.data(), c.index.data(),
                     c.value.data(), c.col_lo.data(), c.col_hi.data(),
                     obj.data(), c.row_lo.data(), c.row_hi.data());
  int first_int = p.h.n_var - p.h.nbv - p.h.niv;
  for (int j = first_int; j < p.h.n_var; ++j) solver.setInteger(j);
  solver.messageHandler()->setLogLevel(0);
  CbcModel model(solver);
  CbcSolverUsefulData data;
  data.useSignalHandler_ = false;
  data.noPrinting_ = !o.outlev;
  CbcMain0(model, data);
  stop_on_interrupt handler;
  model.passInEventHandler(&handler);
  std::vector<std::string> words = {"vexocbc", "-logLevel",
                                    o.outlev ? "1" : "0"};
  char buf[96];
  auto word = [&](const char* name, double value) {
    snprintf(buf, sizeof buf, "%.17g", value);
    words.push_back(name);
    words.push_back(buf);
  };
  double seconds = o.timelim;
  if (mode.seconds > 0 && (seconds <= 0 || mode.seconds < seconds))
    seconds = mode.seconds;
  if (seconds > 0) word("-seconds", seconds);
  if (o.mipgap >= 0) word("-ratioGap", o.mipgap);
  if (o.maxnodes >= 0)
    word("-maxNodes", double(std::min<int64_t>(o.maxnodes, INT_MAX)));
  if (o.threads > 0) word("-threads", o.threads);
  if (!mode.preprocess) {
    words.push_back("-preprocess");
    words.push_back("off");
  }
  if (!mode.presolve) {
    words.push_back("-presolve");
    words.push_back("off");
  }
  if (!std::isnan(mode.cutoff)) word("-cutoff", mode.cutoff);
  words.push_back("-solve");
  words.push_back("-quit");
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  CbcMain1(int(argv.size()), argv.data(), model, no_callback, data);
  const double* best = model.bestSolution();
  bool holds = best && point_holds(p, best, true);
  int status = model.status(), second = model.secondaryStatus();
  if (got_interrupt) {
    stopped(r, holds, INTERRUPTED, "interrupted");
  } else if (model.isProvenOptimal() && holds) {
    set_outcome(r, SOLVED,
                p.h.n_obj ? "optimal solution" : "feasible solution");
  } else if (best && !holds && (status == 0 || model.isProvenOptimal())) {
    set_outcome(r, FAILED, BROKEN_POINT);
  } else if (model.isProvenOptimal() && !best) {
    // nothing passes the cutoff, or nothing at all
    set_outcome(r, INFEASIBLE, "infeasible problem");
  } else if (model.isProvenInfeasible()) {
    set_outcome(r, INFEASIBLE, "infeasible problem");
  } else if (model.isContinuousUnbounded() || second == 7) {
    set_outcome(r, UNBOUNDED, "unbounded problem");
  } else if (status == 1 && second == 3) {
    stopped(r, holds, NODE_LIMIT, "node limit");
  } else if (status == 1 && second == 4) {
    stopped(r, holds, TIME_LIMIT, "time limit");
  } else {
    set_outcome(r, FAILED,
                status == 2 ? "numerical difficulties"
                            : "the search stopped unexpectedly");
  }
  if (holds && (r.code == SOLVED || r.code == TIME_LIMIT ||
                r.code == NODE_LIMIT || r.code == INTERRUPTED)) {
    r.x.assign(best, best + p.h.n_var);
    // Integer columns come back integral within the library's tolerance;
    // they are sent as the integers they stand for.
    for (int j = first_int; j < p.h.n_var; ++j)
      r.x[j] = std::nearbyint(r.x[j]) + 0.;
  }
  snprintf(buf, sizeof buf, "%d branch-and-bound nodes, %d simplex iterations",
           model.getNodeCount(), model.getIterationCount());
  r.counts = buf;
  return r;
}

// ---- The search in a child process -----------------------------------------
//
// The library can abort the process: a failed assertion of its dual
// simplex at a node, on a problem with free columns and no objective
// (mip_free_assert; its own program aborts the same way).  Each search
// therefore runs in a child process that sends its outcome back through a
// pipe; a child that dies leaves the outcome "the branch-and-cut library
// failed" and the driver still writes its solution file.

// Writes n bytes, or gives up silently (the parent then sees a short read).
void put(int fd, const void* b, size_t n) {
  const char* s = static_cast<const char*>(b);
  while (n) {
    ssize_t k = write(fd, s, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return;
    s += k;
    n -= size_t(k);
  }
}

void put_text(int fd, const std::string& t) {
  uint64_t n = t.size();
  put(fd, &n, sizeof n);
  put(fd, t.data(), t.size());
}

void put_values(int fd, const std::vector<double>& v) {
  uint64_t n = v.size();
  put(fd, &n, sizeof n);
  put(fd, v.data(), v.size() * sizeof(double));
}

// Reads the bytes the child sent, as they come.
struct reader {
  const std::string& b;
  size_t at = 0;
  bool ok = true;
  void get(void* out, size_t n) {
    if (!ok || b.size() - at < n) {
      ok = false;
      return;
    }
    if (n) memcpy(out, b.data() + at, n);
    at += n;
  }
  uint64_t count(size_t unit) {
    uint64_t n = 0;
    get(&n, sizeof n);
    if (ok && n > (b.size() - at) / unit) ok = false;
    return ok ? n : 0;
  }
  void text(std::string& t) {
    uint64_t n = count(1);
    if (ok) t.assign(b.data() + at, n), at += n;
  }
  void values(std::vector<double>& v) {
    uint64_t n = count(sizeof(double));
    if (!ok) return;
    v.resize(n);
    get(v.data(), n * sizeof(double));
  }
};

// How long a search has to end after an interrupt before it is killed:
// the library does not stop at every phase (an interrupt early in the
// search was seen to be ignored), and an interrupt must end the solve.
constexpr int INTERRUPT_GRACE_MS = 1000;

// One search in a child process.  An interrupt that the parent receives
// is passed on to the child, whose event handler ends the search.  The
// interrupt is held from before the fork until the child is recorded, so
// that one arriving in between is passed on too once let through.  A
// search that has not ended INTERRUPT_GRACE_MS after the interrupt is
// killed, and the outcome is "interrupted" without a point.
solve_outcome search(const nl_problem& p, const columns& c,
                     const solve_options& o, const search_mode& given) {
  if (got_interrupt) {
    solve_outcome r;
    stopped(r, false, INTERRUPTED, "interrupted");
    return r;
  }
  // The driver's own bound: what is left of it bounds this search, and a
  // search starts only while some is left.
  search_mode mode = given;
  if (o.search_until > 0) {
    double left = o.search_until - cpu_seconds();
    if (left <= 0) {
      solve_outcome r;
      stopped(r, false, TIME_LIMIT, "time limit");
      return r;
    }
    if (mode.seconds <= 0 || left < mode.seconds) mode.seconds = left;
  }
  int fd[2];
  if (pipe(fd) != 0) return search_here(p, c, o, mode);
  fflush(nullptr);
  std::cout.flush();
  pid_t parent = getpid();
  sigset_t held, saved;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigprocmask(SIG_BLOCK, &held, &saved);
  pid_t pid = fork();
  if (pid < 0) {
    sigprocmask(SIG_SETMASK, &saved, nullptr);
    close(fd[0]);
    close(fd[1]);
    return search_here(p, c, o, mode);
  }
  if (pid == 0) {
    // The search ends with the driver, killed or not: a search left
    // running alone would hold a processor until it ended by itself.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    sigprocmask(SIG_SETMASK, &saved, nullptr);
    close(fd[0]);
    // The library's failed assertions write to the error stream; unless
    // its log is asked for, a search that dies says nothing of its own.
    if (!o.outlev) {
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, 2), close(null);
    }
    solve_outcome s = search_here(p, c, o, mode);
    put(fd[1], &s.code, sizeof s.code);
    put_text(fd[1], s.what);
    put_text(fd[1], s.counts);
    put_values(fd[1], s.x);
    close(fd[1]);
    fflush(nullptr);
    std::cout.flush();
    _exit(0);
  }
  search_child = pid;
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  close(fd[1]);
  std::string got;
  char buf[1 << 16];
  using clock = std::chrono::steady_clock;
  clock::time_point deadline{};
  bool killed = false;
  for (;;) {
    int wait_ms = -1;
    if (got_interrupt && !killed) {
      if (deadline == clock::time_point{})
        deadline = clock::now() + std::chrono::milliseconds(INTERRUPT_GRACE_MS);
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - clock::now());
      wait_ms = int(std::max<int64_t>(0, left.count()));
    }
    struct pollfd pf = {fd[0], POLLIN, 0};
    int ready = poll(&pf, 1, wait_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      kill(pid, SIGKILL);
      killed = true;
      continue;
    }
    ssize_t k = read(fd[0], buf, sizeof buf);
    if (k > 0) {
      got.append(buf, size_t(k));
      continue;
    }
    if (k < 0 && errno == EINTR) continue;
    break;
  }
  close(fd[0]);
  // Until it is waited for, the child's process id stays its own.
  search_child = 0;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  solve_outcome r;
  reader in{got};
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    in.get(&r.code, sizeof r.code);
    in.text(r.what);
    in.text(r.counts);
    in.values(r.x);
  }
  if (!in.ok || in.at != got.size() || got.empty()) {
    r = solve_outcome();
    if (got_interrupt)
      stopped(r, false, INTERRUPTED, "interrupted");
    else
      set_outcome(r, FAILED, SEARCH_DIED);
  }
  return r;
}

// The library may return integer values with continuous columns that are
// not the best for them (mip_polish, also from the library's own program).
// With the integer columns fixed at their values the simplex library
// solves for the others; its point replaces the library's when it holds
// and its objective is better.
void polish(const nl_problem& p, const columns& c, const solve_options& o,
            solve_outcome& r) {
  int n = p.h.n_var, first_int = n - p.h.nbv - p.h.niv;
  if (!p.h.n_obj || first_int == 0 || int(r.x.size()) != n) return;
  columns z = c;
  for (int j = first_int; j < n; ++j) z.col_lo[j] = z.col_hi[j] = r.x[j];
  ClpSimplex m;
  load(m, p, z, z.obj, o);
  m.dual(0);
  if (m.status() == 0 && !got_interrupt &&
      point_holds(p, m.getColSolution(), false)) {
    std::vector<double> y(r.x);
    for (int j = 0; j < first_int; ++j) y[j] = m.getColSolution()[j] + 0.;
    double was = min_objective(p, r.x), now = min_objective(p, y);
    if (now < was - 1e-9 * std::max(1.0, std::fabs(was))) r.x = y;
  }
}

// The relaxation's verdict (SOLVED, INFEASIBLE, UNBOUNDED, ...) by the
// checked simplex routes, and its optimum in minimising terms.
int relaxation(const nl_problem& p, const columns& c, const solve_options& o,
               double& bound) {
  solve_options quiet = o;
  quiet.outlev = 0;
  solve_outcome r = solve_lp(p, c, quiet);
  bound = r.code == SOLVED ? min_objective(p, r.x) : NAN;
  return r.code;
}

// A search that died (r) is run again without preprocessing, for ten
// times the processor time the first one took and at least a second (or
// to the time limit asked for, where that comes first).  Its outcome
// replaces the failure unless it dies too or stops at that limit of its
// own: a search without preprocessing may not end at all where the first
// one died (mip_free_assert's search for any point).
solve_outcome after_death(const nl_problem& p, const columns& c,
                          const solve_options& o, const solve_outcome& r,
                          double spent) {
  search_mode plain;
  plain.preprocess = false;
  plain.seconds = std::max(1.0, 10 * spent);
  solve_outcome again = search(p, c, o, plain);
  bool asked = o.timelim > 0 && o.timelim <= plain.seconds;
  if (((again.code == TIME_LIMIT || again.code == TIME_LIMIT_NO_SOL) &&
       !asked) ||
      (again.code == FAILED && again.what == SEARCH_DIED))
    return r;
  polish(p, c, o, again);
  return again;
}

// The search, with the safety nets for faults of the library's integer
// preprocessing that its own program shows too, each on a problem named
// in the driver's tests:
// - an "infeasible" verdict on a feasible problem (mip_preprocess), and a
//   point that breaks a row (mip_broken_point): such verdicts and points
//   are checked by a search without preprocessing;
// - a search whose child died on one of the library's failed assertions
//   (mip_crunch_assert): see after_death;
// - a cut-off optimum (mip_cut_optimum): an optimum that the relaxation
//   does not prove is checked by a search without preprocessing for a
//   better point, given a quarter of the first search's processor time
//   (so the net costs at most a quarter more); when it finds one,
//   the search without preprocessing runs to its end;
// - with an unbounded relaxation, "infeasible" for an unbounded problem
//   (mip_unbounded) and "unbounded" for an infeasible one
//   (mip_infeasible_open): a search for any point (every cost zero)
//   decides, for a problem with rational data that has an integer point
//   and an unbounded relaxation is unbounded (and checked_search applies
//   the same rule to a finite optimum).
// The relaxation's verdict goes to relaxed when it was asked for.
solve_outcome netted_search(const nl_problem& p, const columns& c,
                            const solve_options& o, int& relaxed) {
  double started = cpu_seconds();
  solve_outcome r = search(p, c, o, {});
  if (r.code == FAILED && r.what == SEARCH_DIED && !got_interrupt)
    return after_death(p, c, o, r, cpu_seconds() - started);
  bool broken = r.code == FAILED && r.what == BROKEN_POINT;
  if ((r.code == INFEASIBLE || broken) && !got_interrupt) {
    search_mode plain;
    plain.preprocess = false;
    r = search(p, c, o, plain);
    polish(p, c, o, r);
    return r;
  }
  if (r.code != SOLVED || !p.h.n_obj || got_interrupt) return r;
  polish(p, c, o, r);
  double bound, found = min_objective(p, r.x);
  double tol = 1e-9 * std::max(1.0, std::fabs(found));
  relaxed = relaxation(p, c, o, bound);
  if ((relaxed == SOLVED && bound >= found - tol) || relaxed == UNBOUNDED)
    return r;  // (unbounded: see checked_search)
  search_mode plain;
  plain.preprocess = false;
  plain.cutoff = found - std::max(tol, 1e-7);
  plain.seconds = std::max(0.05, (cpu_seconds() - started) / 4);
  solve_outcome better = search(p, c, o, plain);
  // the library may return a point that does not pass the cutoff
  if (better.x.empty() || got_interrupt ||
      min_objective(p, better.x) >= found - tol)
    return r;
  if (better.code != SOLVED) {
    plain.seconds = 0;
    plain.cutoff = min_objective(p, better.x) - std::max(tol, 1e-7);
    solve_outcome best = search(p, c, o, plain);
    if (!best.x.empty()) better = best;
    if (best.code == INFEASIBLE)  // nothing beats the point found
      set_outcome(better, SOLVED, "optimal solution");
  }
  polish(p, c, o, better);
  return better;
}

// Whether a row of integer columns with integer coefficients has no
// multiple of their greatest common divisor g within its bounds (widened
// by FEAS_TOL of its size, as point_holds takes them): no integer point
// holds it.  The search cannot show this where the columns are
// unbounded, and branches for ever (2x + 2y = 1).
bool integer_row_impossible(const nl_problem& p) {
  constexpr double BIG = 0x1p52;  // integers beyond it are left alone
  int first_int = p.h.n_var - p.h.nbv - p.h.niv;
  for (int i = 0; i < p.h.n_con; ++i) {
    double lo = p.row_lo[i], hi = p.row_hi[i];
    if (!std::isfinite(lo) && !std::isfinite(hi)) continue;
    uint64_t g = 0;
    double size = 1;
    bool whole = p.row_start[i] < p.row_start[i + 1];
    for (size_t k = p.row_start[i]; whole && k < p.row_start[i + 1]; ++k) {
      const nl_term& t = p.row_terms[k];
      double a = std::fabs(t.coef);
      whole = t.index >= first_int && a <= BIG && a == std::floor(a);
      if (whole) g = std::gcd(g, uint64_t(a));
      size += a;
    }
    if (!whole || g == 0) continue;
    double tol =
        FEAS_TOL *
        std::max(size, std::max(std::isfinite(lo) ? std::fabs(lo) : 0.,
                                std::isfinite(hi) ? std::fabs(hi) : 0.));
    double first =
        std::isfinite(lo) ? std::ceil((lo - tol) / double(g)) : -INFINITY;
    double last =
        std::isfinite(hi) ? std::floor((hi + tol) / double(g)) : INFINITY;
    if (first > last) return true;
  }
  return false;
}

// The search with its nets, and one more for every route: a point that
// holds and an unbounded relaxation make an unbounded problem (rational
// data), whatever finite "optimum" the search ended at
// (mip_unbounded_point: called infeasible with preprocessing, then
// "optimal" at objective 2.9e16 without).
solve_outcome checked_search(const nl_problem& p, const columns& c,
                             const solve_options& o) {
  int relaxed = -1;
  solve_outcome r = netted_search(p, c, o, relaxed);
  if (r.code != SOLVED || !p.h.n_obj || got_interrupt) return r;
  double bound;
  if (relaxed < 0) relaxed = relaxation(p, c, o, bound);
  if (relaxed == UNBOUNDED) {
    set_outcome(r, UNBOUNDED, "unbounded problem");
    r.x.clear();
  }
  return r;
}

// Whether p has a point whose integer columns are the nearest integers
// (within their bounds) to those of a point of the relaxation, the other
// columns found by the checked simplex routes with those fixed.  The
// search's own first linear program may call a problem with values near
// 1e9 infeasible that the simplex routes here solve (a random problem of
// difftest.py, seed 11004897 of --extra: "Problem is infeasible" at 0
// nodes, with and without preprocessing, where any integer point of its
// free column holds; with the costs the simplex routes fail on it too;
// seed 11009551 is solved by a search without the presolve of the simplex
// library).
bool rounded_point_holds(const nl_problem& p, const columns& c,
                         const solve_options& o) {
  int n = p.h.n_var, first_int = n - p.h.nbv - p.h.niv;
  nl_problem q = p;
  q.h.n_obj = 0;
  columns z = c;
  z.obj.assign(z.obj.size(), 0.);
  solve_outcome any = solve_lp(q, z, o);
  if (any.code != SOLVED || int(any.x.size()) != n || got_interrupt)
    return false;
  for (int j = first_int; j < n; ++j) {
    double v = std::round(any.x[j]);
    v = std::max(v, std::ceil(p.var_lo[j]));
    v = std::min(v, std::floor(p.var_hi[j]));
    if (v < p.var_lo[j] || v > p.var_hi[j]) return false;
    q.var_lo[j] = q.var_hi[j] = v;
  }
  columns zf = column_form(q);
  zf.obj.assign(zf.obj.size(), 0.);
  solve_outcome fixed = solve_lp(q, zf, o);
  return fixed.code == SOLVED && int(fixed.x.size()) == n &&
         point_holds(p, fixed.x.data(), true);
}

solve_outcome solve_mip(const nl_problem& p, const columns& c,
                        const solve_options& o, bool reform = true) {
  solve_outcome r;
  lattice_outcome settled = decide_integer_equations(p);
  if (integer_row_impossible(p) ||
      settled.verdict == lattice_verdict::INFEASIBLE) {
    set_outcome(r, INFEASIBLE, "infeasible problem");
    return r;
  }
  if (settled.verdict == lattice_verdict::UNBOUNDED) {
    set_outcome(r, UNBOUNDED, "unbounded problem");
    return r;
  }
  if (settled.verdict == lattice_verdict::SOLVED &&
      point_holds(p, settled.x.data(), true)) {
    set_outcome(r, SOLVED,
                p.h.n_obj ? "optimal solution" : "feasible solution");
    r.x = std::move(settled.x);
    return r;
  }
  // Where free integer columns meet in equations, the search runs on the
  // problem in the integers of their solutions (x = x0 + N z), whose
  // equations hold whatever it does: on the original the search wandered
  // without end where a point was easy (an equation and an inequality in
  // free integers).  Its verdicts stand for the original; its point is
  // taken back and checked, and the original is searched when it fails.
  if (reform && settled.reformed) {
    solve_outcome z = solve_mip(settled.q, column_form(settled.q), o, false);
    if (z.code == INFEASIBLE || z.code == UNBOUNDED) return z;
    std::vector<double> x;
    if (!z.x.empty() && lattice_point(settled, z.x, x) &&
        point_holds(p, x.data(), true)) {
      z.x = std::move(x);
      return z;
    }
    z.x.clear();  // values of the reformed problem's columns
    if (got_interrupt) {
      stopped(z, false, INTERRUPTED, "interrupted");
      return z;
    }
    if (z.code == TIME_LIMIT || z.code == TIME_LIMIT_NO_SOL) {
      stopped(z, false, TIME_LIMIT, "time limit");
      return z;
    }
    if (z.code == NODE_LIMIT || z.code == NODE_LIMIT_NO_SOL) {
      stopped(z, false, NODE_LIMIT, "node limit");
      return z;
    }
    // (a point that fails, or a failure: the original is searched)
  }
  r = checked_search(p, c, o);
  if ((r.code != INFEASIBLE && r.code != UNBOUNDED) || got_interrupt) return r;
  solve_options quiet = o;
  quiet.outlev = 0;
  double bound;
  int relaxed = relaxation(p, c, quiet, bound);
  if (r.code == INFEASIBLE && relaxed != UNBOUNDED) {
    if (relaxed == INFEASIBLE || got_interrupt ||
        !rounded_point_holds(p, c, quiet))
      return r;
    // The verdict is wrong: a search without the presolve of its linear
    // programs (nor preprocessing) has found the optimum where it failed.
    search_mode plain;
    plain.preprocess = plain.presolve = false;
    solve_outcome again = search(p, c, o, plain);
    if (got_interrupt || again.code == TIME_LIMIT ||
        again.code == TIME_LIMIT_NO_SOL)
      return again;
    if (again.code == SOLVED) {
      polish(p, c, o, again);
      return again;
    }
    set_outcome(r, FAILED,
                "the branch-and-cut library calls the problem infeasible, "
                "a point of it holds");
    return r;
  }
  // An unbounded problem has an unbounded relaxation; the search calls
  // problems with huge values unbounded (2e12 for an integer column).
  if (r.code == UNBOUNDED && relaxed == INFEASIBLE) {
    set_outcome(r, INFEASIBLE, "infeasible problem");
    return r;
  }
  if (r.code == UNBOUNDED && relaxed == SOLVED) {
    set_outcome(r, FAILED,
                "the branch-and-cut library calls the problem unbounded, "
                "its relaxation is not");
    return r;
  }
  columns z = c;
  z.obj.assign(z.obj.size(), 0.);
  nl_problem q = p;
  q.h.n_obj = 0;
  // (a search that fails here leaves the library's verdict standing; one
  // stopped by a time limit without a point leaves it unconfirmed)
  int found = checked_search(q, z, quiet).code;
  if (found == SOLVED || found == TIME_LIMIT ||
      (found == INFEASIBLE && rounded_point_holds(p, c, quiet)))
    set_outcome(r, UNBOUNDED, "unbounded problem");
  else if (found == INFEASIBLE)
    set_outcome(r, INFEASIBLE, "infeasible problem");
  else if (found == TIME_LIMIT_NO_SOL)
    stopped(r, false, TIME_LIMIT, "time limit");
  return r;
}

}  // namespace

std::string parse_options(const char* text, solve_options& o) {
  const char* s = text;
  for (;;) {
    while (*s && strchr(" \t\r\n", *s)) ++s;
    if (!*s) return "";
    const char* e = s;
    while (*e && !strchr(" \t\r\n", *e)) ++e;
    std::string why = option_word(std::string(s, e), o);
    if (!why.empty()) return why;
    s = e;
  }
}

namespace {

// The simplex library loads a bound beyond 1e27 as infinite, and the
// branch-and-cut library takes one from 1e20 on as such.
const double LIB_HUGE = 1e19;

// Brings every lower bound below -LIB_HUGE and every upper bound above it
// to that value: a restriction of p that the libraries see whole, with
// the same finite bounds.  False when p has no such bound.
bool restrict_huge_bounds(nl_problem& p) {
  bool any = false;
  auto clamp = [&](std::vector<double>& v, double to) {
    for (double& b : v)
      if (std::isfinite(b) && (to < 0 ? b < to : b > to)) {
        b = to;
        any = true;
      }
  };
  clamp(p.var_lo, -LIB_HUGE);
  clamp(p.var_hi, LIB_HUGE);
  clamp(p.row_lo, -LIB_HUGE);
  clamp(p.row_hi, LIB_HUGE);
  return any;
}

// Whether p has an integer column without two bounds that the libraries
// see as finite: its search may never end (x + 2y = 1, x + 4z = 2 over
// free integers had no end before the integer equations were decided by
// their structure, and a search of free integer columns can still wander
// where they have solutions).
bool may_search_forever(const nl_problem& p) {
  for (int j = p.h.n_var - p.h.nbv - p.h.niv; j < p.h.n_var; ++j)
    if (!(p.var_lo[j] >= -LIB_HUGE && p.var_hi[j] <= LIB_HUGE)) return true;
  return false;
}

solve_outcome solve_whole(const nl_problem& p, const solve_options& o) {
  solve_outcome r;
  columns c = column_form(p);
  if (got_interrupt)
    stopped(r, false, INTERRUPTED, "interrupted");
  else if (p.h.nbv + p.h.niv == 0)
    r = solve_lp(p, c, o);
  else
    r = solve_mip(p, c, o);
  return r;
}

}  // namespace

solve_outcome solve_problem(const nl_problem& p, const solve_options& o) {
  solve_outcome r;
  if (p.row_terms.size() > static_cast<size_t>(INT_MAX)) {
    set_outcome(r, FAILED, "too many nonzeros for the libraries");
    return r;
  }
  solve_options bounded = o;
  if (o.timelim <= 0 && may_search_forever(p))
    bounded.search_until = cpu_seconds() + SEARCH_SECONDS;
  r = solve_whole(p, bounded);
  // Unbounded when huge bounds were taken as infinite is no proof: the
  // problem restricted to bounds the libraries see must be unbounded too.
  nl_problem q;
  if (r.code == UNBOUNDED && !got_interrupt && restrict_huge_bounds(q = p) &&
      solve_whole(q, bounded).code != UNBOUNDED)
    set_outcome(r, FAILED,
                "bounds beyond 1e19, infinite to the libraries, leave the "
                "problem undecided");
  bool finite = true;
  for (double v : r.x) finite &= std::isfinite(v);
  for (double v : r.y) finite &= std::isfinite(v);
  if (!finite) {
    set_outcome(r, FAILED, "the libraries returned values that are not finite");
    r.x.clear();
    r.y.clear();
  }
  bool values = r.code == SOLVED || r.code == TIME_LIMIT ||
                r.code == NODE_LIMIT || r.code == INTERRUPTED;
  if (values && p.h.n_obj) {
    r.has_objective = true;
    r.objective = objective_at(p, r.x);
  }
  return r;
}

void catch_interrupts() {
  struct sigaction sa = {};
  sa.sa_handler = note_interrupt;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
}

const char* cbc_version() { return CBC_VERSION; }
const char* clp_version() { return CLP_VERSION; }

}  // namespace vexo
