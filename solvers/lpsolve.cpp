// The option words, and the calls of the simplex and branch-and-cut
// libraries through their C interfaces.
#include "solvers/lpsolve.h"

#include <Cbc_C_Interface.h>
#include <Clp_C_Interface.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/strtod.h"

namespace vexo {

namespace {

// Set by the interrupt handler while a solve runs.
volatile sig_atomic_t got_interrupt;

extern "C" void note_interrupt(int) { got_interrupt = 1; }

// Through its C interface the branch-and-cut library installs no interrupt
// handler of its own and offers no way to stop; its cut callback, called
// at every node, is the one place where it asks.  After an interrupt the
// callback cuts off every node (x0 >= 1 and x0 <= -1), so the search ends
// at once with the best solution found so far; the outcome is then
// reported as interrupted, whatever the library concludes.
extern "C" void cut_after_interrupt(void*, void* cuts, void*) {
  if (!got_interrupt) return;
  int col = 0;
  double one = 1;
  OsiCuts_addRowCut(cuts, 1, &col, &one, 'G', 1.);
  OsiCuts_addRowCut(cuts, 1, &col, &one, 'L', -1.);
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
  static const char* const names[] = {"timelim", "mipgap", "threads",
                                      "outlev", "maxnodes"};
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
  return s;
}

void set_outcome(solve_outcome& r, int code, const char* what) {
  r.code = code;
  r.what = what;
}

// A search stopped by a limit (code for the case with a feasible
// solution; the case without is 10 more).
void stopped(solve_outcome& r, bool feasible, int code, const char* why) {
  r.code = feasible ? code : code + 10;
  r.what = std::string(why) + (feasible ? ", feasible solution"
                                        : ", no feasible solution");
}

// The bound column j is held at after a simplex solve (the library's
// status at: 2 upper, 3 lower, 5 fixed), the library's infinity where the
// column has no such bound; NAN where it is not held at one (basic, free,
// superbasic).
double held_at(const unsigned char* status, const columns& c, int j) {
  switch (status[j] & 7) {
    case 2: return c.col_hi[j];
    case 3:
    case 5: return c.col_lo[j];
    default: return NAN;
  }
}

// The problem loaded into a new simplex model.
Clp_Simplex* clp_model(const nl_problem& p, const columns& c,
                       const solve_options& o) {
  Clp_Simplex* m = Clp_newModel();
  Clp_setLogLevel(m, o.outlev ? 1 : 0);
  Clp_loadProblem(m, p.h.n_var, p.h.n_con, c.start.data(), c.index.data(),
                  c.value.data(), c.col_lo.data(), c.col_hi.data(),
                  c.obj.data(), c.row_lo.data(), c.row_hi.data());
  if (p.h.n_obj && p.obj_sense[0]) Clp_setOptimizationDirection(m, -1);
  if (o.timelim > 0) Clp_setMaximumSeconds(m, o.timelim);
  // No perturbation of the costs: a perturbed solve can leave basic
  // values a few ulps off their bounds (1e-12 for a variable at 0).
  Clp_setPerturbation(m, 100);
  return m;
}

solve_outcome solve_lp(const nl_problem& p, const columns& c,
                       const solve_options& o) {
  solve_outcome r;
  Clp_Simplex* m = clp_model(p, c, o);
  // Each solve counts its own iterations; the outcome reports them all.
  int iterations = 0;
  auto counted = [&](bool primal) {
    if (primal)
      Clp_primal(m, 0);
    else
      Clp_dual(m, 0);
    iterations += Clp_numberIterations(m);
  };
  counted(false);
  // The dual simplex holds columns without a bound within bounds of its
  // own, and may end "optimal" at one of them on an unbounded problem: a
  // column held at a bound it does not have.  The primal simplex, from the
  // basis found, then goes on to the true optimum or the unbounded
  // direction.
  auto at_own_bound = [&] {
    const unsigned char* status = Clp_statusArray(m);
    for (int j = 0; j < p.h.n_var; ++j)
      if (std::fabs(held_at(status, c, j)) >= DBL_MAX) return true;
    return false;
  };
  if (Clp_status(m) == 0 && !got_interrupt && at_own_bound()) counted(true);
  int status = Clp_status(m);
  // The library calls some unbounded problems infeasible: those whose
  // start breaks a row while a column may move without limit in the
  // improving direction.  Its verdict is checked by a search for a
  // feasible point alone (every cost zero); from the point found the
  // primal simplex, with the costs back, goes on to the optimum or the
  // unbounded direction.
  if (status == 1 && !got_interrupt) {
    Clp_deleteModel(m);
    m = clp_model(p, c, o);
    std::vector<double> zero(c.obj.size(), 0.);
    Clp_chgObjCoefficients(m, zero.data());
    counted(false);
    if (Clp_status(m) == 0 && !got_interrupt) {
      Clp_chgObjCoefficients(m, c.obj.data());
      counted(true);
    }
    status = Clp_status(m);
  }
  bool feasible = Clp_numberPrimalInfeasibilities(m) == 0;
  switch (status) {
    case 0:
      set_outcome(r, SOLVED, p.h.n_obj ? "optimal solution"
                                       : "feasible solution");
      break;
    case 1: set_outcome(r, INFEASIBLE, "infeasible problem"); break;
    case 2: set_outcome(r, UNBOUNDED, "unbounded problem"); break;
    case 3: stopped(r, feasible, TIME_LIMIT, "time limit"); break;
    case 5: stopped(r, feasible, INTERRUPTED, "interrupted"); break;
    default: set_outcome(r, FAILED, "numerical difficulties"); break;
  }
  if (r.code == SOLVED || r.code == TIME_LIMIT || r.code == INTERRUPTED) {
    const double* x = Clp_getColSolution(m);
    r.x.assign(x, x + p.h.n_var);
    // A column the library holds at a bound is sent as that bound
    // exactly: its scaling can leave the value an ulp or so away, and the
    // duals of rows presolve turned into bounds depend on which columns
    // lie at them.
    if (r.code == SOLVED) {
      const unsigned char* status = Clp_statusArray(m);
      for (int j = 0; j < p.h.n_var; ++j) {
        double b = held_at(status, c, j);
        if (std::fabs(b) < DBL_MAX) r.x[j] = b + 0.;
      }
    }
    if (r.code == SOLVED) {
      // The library's row prices are d(objective)/d(row bound) in the
      // problem's own sense, maximising or minimising.
      const double* y = Clp_getRowPrice(m);
      r.y.resize(p.h.n_con);
      for (int i = 0; i < p.h.n_con; ++i) r.y[i] = y[i] + 0.;
    }
  }
  char buf[64];
  snprintf(buf, sizeof buf, "%d simplex iterations", iterations);
  r.counts = buf;
  Clp_deleteModel(m);
  return r;
}

// How a search runs: with the cut callback that stops it after an
// interrupt or without, with the library's integer preprocessing or
// without.
struct search_mode {
  bool callback;
  bool preprocess;
};

// One branch-and-cut search.
solve_outcome search(const nl_problem& p, const columns& c,
                     const solve_options& o, search_mode mode) {
  solve_outcome r;
  Cbc_Model* m = Cbc_newModel();
  Cbc_loadProblem(m, p.h.n_var, p.h.n_con, c.start.data(), c.index.data(),
                  c.value.data(), c.col_lo.data(), c.col_hi.data(),
                  c.obj.data(), c.row_lo.data(), c.row_hi.data());
  if (p.h.n_obj && p.obj_sense[0]) Cbc_setObjSense(m, -1);
  int first_int = p.h.n_var - p.h.nbv - p.h.niv;
  for (int j = first_int; j < p.h.n_var; ++j) Cbc_setInteger(m, j);
  Cbc_setLogLevel(m, o.outlev ? 1 : 0);
  if (!o.outlev) Cbc_setParameter(m, "log", "0");
  if (o.timelim > 0) Cbc_setMaximumSeconds(m, o.timelim);
  if (o.mipgap >= 0) Cbc_setAllowableFractionGap(m, o.mipgap);
  if (o.maxnodes >= 0)
    Cbc_setMaximumNodes(m, static_cast<int>(std::min<int64_t>(o.maxnodes,
                                                              INT_MAX)));
  if (o.threads > 0)
    Cbc_setParameter(m, "threads", std::to_string(o.threads).c_str());
  // The library's integer preprocessing is wrong too often to be used
  // first: it calls some feasible programs infeasible, returns for some
  // infeasible ones a point that breaks a row, and cuts off the optimum of
  // others.  Without it, the feasibility pump's first point may end the
  // search as though nothing better could exist: it goes too.
  if (!mode.preprocess) {
    Cbc_setParameter(m, "preprocess", "off");
    Cbc_setParameter(m, "feasibilityPump", "off");
  }
  if (mode.callback)
    Cbc_addCutCallback(m, cut_after_interrupt, "interrupt", nullptr);
  Cbc_solve(m);
  const double* best = Cbc_bestSolution(m);
  int status = Cbc_status(m), second = Cbc_secondaryStatus(m);
  if (got_interrupt) {
    stopped(r, best, INTERRUPTED, "interrupted");
  } else if (Cbc_isProvenOptimal(m) && best) {
    set_outcome(r, SOLVED, p.h.n_obj ? "optimal solution"
                                     : "feasible solution");
  } else if (Cbc_isProvenInfeasible(m)) {
    set_outcome(r, INFEASIBLE, "infeasible problem");
  } else if (Cbc_isContinuousUnbounded(m) || second == 7) {
    set_outcome(r, UNBOUNDED, "unbounded problem");
  } else if (status == 1 && second == 3) {
    stopped(r, best, NODE_LIMIT, "node limit");
  } else if (status == 1 && second == 4) {
    stopped(r, best, TIME_LIMIT, "time limit");
  } else {
    set_outcome(r, FAILED, status == 2 ? "numerical difficulties"
                                       : "the search stopped unexpectedly");
  }
  if (best && (r.code == SOLVED || r.code == TIME_LIMIT ||
               r.code == NODE_LIMIT || r.code == INTERRUPTED)) {
    r.x.assign(best, best + p.h.n_var);
    // Integer columns come back integral within the library's tolerance;
    // they are sent as the integers they stand for.
    for (int j = first_int; j < p.h.n_var; ++j)
      r.x[j] = std::nearbyint(r.x[j]) + 0.;
  }
  char buf[96];
  snprintf(buf, sizeof buf, "%d branch-and-bound nodes, %d simplex iterations",
           Cbc_getNodeCount(m), Cbc_getIterationCount(m));
  r.counts = buf;
  Cbc_deleteModel(m);
  return r;
}

// ---- The search in a child process ----------------------------------------
//
// The branch-and-cut library can crash: a segmentation fault on some
// problems its preprocessing finds infeasible with the cut callback
// installed, a failed assertion on some small ones without preprocessing.
// The search therefore runs in a child process that sends its outcome back
// through a pipe; when the child dies instead, the search is run again
// another way (guarded_search).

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

// Runs one search in a child process.  Returns true with the child's
// outcome in r; false when the child ended without sending one (it
// crashed, or was killed after an interrupt).  An interrupt the parent
// alone receives is passed on to the child; without the callback, the
// child cannot stop by itself, so it is killed.
bool search_in_child(const nl_problem& p, const columns& c,
                     const solve_options& o, search_mode mode,
                     solve_outcome& r) {
  int fd[2];
  if (pipe(fd) != 0) {
    r = search(p, c, o, mode);
    return true;
  }
  fflush(nullptr);
  std::cout.flush();
  pid_t pid = fork();
  if (pid < 0) {
    close(fd[0]);
    close(fd[1]);
    r = search(p, c, o, mode);
    return true;
  }
  if (pid == 0) {
    close(fd[0]);
    // The library's failed assertions write to the error stream; unless
    // its log is asked for, a search that dies says nothing of its own.
    if (!o.outlev) {
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, 2), close(null);
    }
    solve_outcome s = search(p, c, o, mode);
    put(fd[1], &s.code, sizeof s.code);
    put_text(fd[1], s.what);
    put_text(fd[1], s.counts);
    put_values(fd[1], s.x);
    put_values(fd[1], s.y);
    close(fd[1]);
    fflush(nullptr);
    std::cout.flush();
    _exit(0);
  }
  close(fd[1]);
  std::string got;
  char buf[1 << 16];
  bool passed_on = false;
  for (;;) {
    ssize_t k = read(fd[0], buf, sizeof buf);
    if (k > 0) {
      got.append(buf, size_t(k));
      continue;
    }
    if (k < 0 && errno == EINTR) {
      if (got_interrupt && !passed_on) {
        kill(pid, mode.callback ? SIGINT : SIGKILL);
        passed_on = true;
      }
      continue;
    }
    break;
  }
  close(fd[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  reader in{got};
  in.get(&r.code, sizeof r.code);
  in.text(r.what);
  in.text(r.counts);
  in.values(r.x);
  in.values(r.y);
  return in.ok && in.at == got.size();
}

// One search in a child process, searched again another way each time the
// child dies.
solve_outcome guarded_search(const nl_problem& p, const columns& c,
                             const solve_options& o) {
  // Without preprocessing the library fails an assertion on some small
  // problems; with it, it crashes on some it finds infeasible while the
  // callback is installed.  Each way is tried in turn.
  static constexpr search_mode ways[] = {
      {true, false}, {true, true}, {false, true}};
  solve_outcome r;
  for (search_mode mode : ways) {
    if (got_interrupt) break;
    r = solve_outcome();
    if (search_in_child(p, c, o, mode, r)) return r;
  }
  r = solve_outcome();
  if (got_interrupt)
    stopped(r, false, INTERRUPTED, "interrupted");
  else
    set_outcome(r, FAILED, "the branch-and-cut library failed");
  return r;
}

// The library may return integer values with continuous columns that are
// not the best for them.  With the integer columns fixed at their values
// the simplex library solves for the others; its point replaces the
// library's when its objective is better.
void polish(const nl_problem& p, const columns& c, const solve_options& o,
            solve_outcome& r) {
  int n = p.h.n_var, first_int = n - p.h.nbv - p.h.niv;
  if (!p.h.n_obj || first_int == 0 || int(r.x.size()) != n) return;
  columns z = c;
  for (int j = first_int; j < n; ++j) z.col_lo[j] = z.col_hi[j] = r.x[j];
  Clp_Simplex* m = clp_model(p, z, o);
  Clp_dual(m, 0);
  if (Clp_status(m) == 0 && !got_interrupt) {
    const double* x = Clp_getColSolution(m);
    std::vector<double> y(r.x);
    for (int j = 0; j < first_int; ++j) y[j] = x[j] + 0.;
    double was = objective_at(p, r.x), now = objective_at(p, y);
    double gain = p.obj_sense[0] ? now - was : was - now;
    if (gain > 1e-9 * std::max(1.0, std::fabs(was))) r.x = y;
  }
  Clp_deleteModel(m);
}

solve_outcome solve_mip(const nl_problem& p, const columns& c,
                        const solve_options& o) {
  solve_outcome r = guarded_search(p, c, o);
  solve_options quiet = o;
  quiet.outlev = 0;
  if (!r.x.empty() && !got_interrupt) polish(p, c, quiet, r);
  if ((r.code != INFEASIBLE && r.code != UNBOUNDED) || got_interrupt)
    return r;
  // Where the relaxation is unbounded the library may call an unbounded
  // integer program infeasible, or an infeasible one unbounded.  A search
  // for any integer point (every cost zero) tells the two apart: an
  // integer program whose data are rational, that has such a point and an
  // unbounded relaxation, is unbounded.
  if (r.code == INFEASIBLE && solve_lp(p, c, quiet).code != UNBOUNDED)
    return r;
  columns z = c;
  z.obj.assign(z.obj.size(), 0.);
  int found = guarded_search(p, z, quiet).code;
  if (found == SOLVED)
    set_outcome(r, UNBOUNDED, "unbounded problem");
  else if (found == INFEASIBLE)
    set_outcome(r, INFEASIBLE, "infeasible problem");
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

solve_outcome solve_problem(const nl_problem& p, const solve_options& o) {
  solve_outcome r;
  if (p.row_terms.size() > static_cast<size_t>(INT_MAX)) {
    set_outcome(r, FAILED, "too many nonzeros for the libraries");
    return r;
  }
  columns c = column_form(p);
  if (got_interrupt)
    stopped(r, false, INTERRUPTED, "interrupted");
  else if (p.h.nbv + p.h.niv == 0)
    r = solve_lp(p, c, o);
  else
    r = solve_mip(p, c, o);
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

const char* cbc_version() { return Cbc_getVersion(); }
const char* clp_version() { return Clp_Version(); }

}  // namespace vexo
