// Duals of the rows presolve removed, recovered after a solve from the
// objective's gradient and the kept rows' duals.  Presolve logs every
// bound a row deduced, in order; the recovery undoes the deductions from
// the last to the first: a column lying at a deduced bound whose reduced
// cost leans on that bound hands the cost over to the row that deduced
// it (the row's dual grows by cost / coefficient, and the row's other
// columns' costs change with it).  Those columns lay at the bounds the
// row's deduction used, bounds given before it: an earlier deduction
// hands theirs on in turn, or they are the columns' own.  What is left
// leans on bounds of the problem as written, and every dual and reduced
// cost then satisfies the optimality conditions of that problem.
//
// Gradients of nonlinear parts (of the objective, of kept rows with a
// nonzero dual) are formed by reverse-mode differentiation over their
// expression trees at the solution.  A run abandoned by an error (a
// function that cannot be differentiated there) changes no dual and
// leaves the recovery due.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "compiler/compiler.h"
#include "eval/eval.h"
#include "frontend/frontend.h"
#include "instance/instance.h"
#include "presolve/internal.h"
#include "presolve/presolve.h"
#include "presolve/rounding.h"
#include "session/session.h"
#include "solver/solread.h"
#include "solver/solver.h"
#include "support/support.h"

namespace vexo {

// What the last presolve left for the recovery: the removed constraint
// rows, last removed first, and per variable and side the row + 1 that
// last set the bound (0: none), presolve's own record.  The side records
// are the block presolve wrote them in (duals_sidechg), kept between runs
// (class fd_side_k) so that a later run writes memory already mapped;
// fd_side_n variables are recorded, their lower sides first, then their
// upper sides.
static std::vector<int32_t> fd_removed;
static int32_t* fd_side;
static int fd_side_k;
static int32_t fd_side_n;
static int64_t fd_nterms;  // linear terms of the deducing rows (a hint)

// A bound a row deduced: the column, the row (while presolve runs; then
// its place in fd_erows), the side and the bound.  pinned: the row was an
// equality with this column its only one left, which holds the column at
// both of the bounds it gives (they differ at most by their rounding).
// alt: a kept column's bound in the second pair only, which a solver sees
// only when that pair is sent (fd_alt, by the event's place in fd_ev).
// 16 bytes, for a log of one or two deductions a column: the side and
// pinned ride in the top bits of the column and row numbers, which are
// never negative.
struct fd_event {
  static constexpr uint32_t TOP = 0x80000000u;
  uint32_t colside;  // the column, TOP: the upper side
  uint32_t rowpin;   // the row (then its place), TOP: pinned
  double val;
  int32_t col() const { return int32_t(colside & ~TOP); }
  bool upper() const { return colside & TOP; }
  int32_t row() const { return int32_t(rowpin & ~TOP); }
  bool pinned() const { return rowpin & TOP; }
  void set_row(int32_t r) { rowpin = (rowpin & TOP) | uint32_t(r); }
};
static_assert(sizeof(fd_event) == 16);
// The lists of the recovery lie in blocks of the pool (fd_pool_list),
// kept between runs so that a later run writes memory already mapped,
// and grown by class.  The log holds a deduction or two a column: in a
// block of the pool from 1 MiB its fresh pages are huge ones, where
// malloc's heap faulted them in one 4 KiB page at a time, most of the
// log's cost.  `reset` frees the memory the blocks lie in: duals_reset
// forgets them.
//
// The class of a block of n bytes: from 1 MiB one of huge pages (8 MiB
// and more, address space beyond what it fills), as the pool gives them
// only to such blocks.
static int fd_class(size_t n) {
  int k = htcl(n);
  return n >= size_t(1) << 20 ? std::max(k, HUGE_BLOCK_CLASS) : k;
}
template <class T>
struct fd_pool_list {
  static_assert(std::is_trivially_copyable_v<T>);
  T* p;
  size_t n, cap;
  int k;
  size_t size() const { return n; }
  bool empty() const { return !n; }
  T* data() { return p; }
  T& operator[](size_t i) { return p[i]; }
  T* begin() { return p; }
  T* end() { return p + n; }
  void clear() { n = 0; }
  void reserve(size_t m) {
    if (m <= cap) return;
    int knew = fd_class(sizeof(T) * m);
    p = static_cast<T*>(p ? ext_mblk(k, p, knew, sizeof(T) * n)
                          : new_mblk(knew));
    k = knew;
    cap = (size_t(8) << knew) / sizeof(T);
  }
  // The first m entries: those past the old size hold anything.
  void resize(size_t m) {
    reserve(m);
    n = m;
  }
  void push_back(const T& v) {
    if (n == cap) reserve(std::max(2 * cap, size_t(16)));
    p[n++] = v;
  }
};
// A zeroed scratch array of n entries: below 256 KiB from malloc's heap,
// whose freed memory serves again, from 256 KiB a block of the pool in
// huge pages, whose fresh pages only the entries written touch.
template <class T>
struct fd_scratch {
  std::vector<T> v;
  T* p;
  int k = -1;
  explicit fd_scratch(size_t n) {
    if (sizeof(T) * n >= size_t(256) << 10) {
      k = std::max(htcl(sizeof(T) * n), HUGE_BLOCK_CLASS);
      p = static_cast<T*>(new_mblk(k, 1));
    } else {
      v.assign(n, T());
      p = v.data();
    }
  }
  ~fd_scratch() {
    if (k >= 0) del_mblk(k, p);
  }
  fd_scratch(const fd_scratch&) = delete;
  fd_scratch& operator=(const fd_scratch&) = delete;
  T& operator[](size_t i) { return p[i]; }
};
// The deductions of the run under way, in order (duals_side), and those
// duals_record kept: the ones a solution can lean on, a kept column's
// only when the bound is still its own in one of the pairs.  fd_erows:
// the rows they name, each once, those of deductions other than alt ones
// first (fd_nlisted of them: only theirs are listed); fd_ecols: the
// columns of those deductions, increasing; fd_nalt: the alt deductions.
static fd_pool_list<fd_event> fd_log;
static size_t fd_room;  // the log's room at its first deduction
static fd_pool_list<fd_event> fd_ev;
static fd_pool_list<uint8_t> fd_alt;
static fd_pool_list<int32_t> fd_erows;
static std::vector<int32_t> fd_ecols;
static size_t fd_nlisted, fd_nalt;
// Some deduction kept (an alt one: fd_kept_alt) is of a row presolve
// kept, whose dual the recovery may then change.
static bool fd_kept_rows, fd_kept_alt;
// The run's fixing tolerance: a column it fixed lies at a deduced bound
// that close to its value.
static double fd_fixtol;

// Whether ac sends the first bound pair.
static bool first_pair_sent(const AC* ac) {
  return (!ac->var_lb_sent || ac->var_lb_sent == ac->var_lb) &&
         (!ac->var_ub_sent || ac->var_ub_sent == ac->var_ub);
}

bool fixed_duals_kept(const AC* ac) {
  return fd_kept_rows || (fd_kept_alt && ac && !first_pair_sent(ac));
}

void duals_side(Presolve* P, int32_t j, bool upper, int32_t row, double val) {
  side_rec(P, j, upper) = row + 1;
  // (A negative number is no row or column the recovery could keep.)
  if (row < 0 || j < 0) return;
  bool pinned = row < P->ncons && P->nfree && P->nfree[size_t(row)] <= 1 &&
                P->rlb[row] == P->rub[row];
  if (fd_log.empty()) fd_log.reserve(fd_room);
  fd_log.push_back({uint32_t(j) | (upper ? fd_event::TOP : 0),
                    uint32_t(row) | (pinned ? fd_event::TOP : 0), val});
}

// A linear term of a removed row: 16 bytes, so that the lists stay small.
// A row's terms are chained from its head, by decreasing column (the
// order of presolve's row lists and of a walk over the columns).
struct fd_term {
  uint32_t next;  // the row's next term, or FD_END
  int32_t col;
  double coef;
};
static_assert(sizeof(fd_term) == 16);
constexpr uint32_t FD_END = UINT32_MAX;
// The deducing rows' terms as presolve's row lists held them, kept when
// nothing rewrites the column lists after presolve made its row lists
// (no piecewise-linear terms, no variable solved out): fd_heads[k] is
// the first of the terms of row fd_erows[k].  The recovery then walks
// only these and the columns of the deductions.  Not listed (fd_listed
// false): the recovery gathers them from the columns.
static std::vector<fd_term> fd_list;
static std::vector<uint32_t> fd_heads;
static bool fd_listed;
static int32_t fd_listed_nvars;  // columns when they were listed
static const AC* fd_listed_ac;   // the problem they were listed from
// Piecewise-linear terms taken out with fixed columns.
struct pl_note {
  int32_t col, row;
  double slope;
};
static std::vector<pl_note> fd_pl;

void duals_pl_fixed(int32_t j, int32_t row, double slope) {
  fd_pl.push_back({j, row, slope});
}

// Rows that solved a variable out (solveout.cpp), or through which presolve
// composed a defined variable's terms with the one piecewise-linear term
// of its definition (pllin.cpp): the row, the variable and its
// coefficient there, and the variable's uses as they stood before the
// elimination rewrote them into terms of other columns.  Their duals
// come from the stationarity of that variable.
struct comp_row {
  int32_t row, col;
  double coef;
  size_t use0, use1;  // its uses in fd_uses
};
struct comp_use {
  int32_t row;    // a constraint, or -1 - an objective
  double coef;    // a linear use
  int64_t term;   // a piecewise-linear use: its copy in fd_terms, or -1
};
static std::vector<comp_row> fd_comp;
static std::vector<comp_use> fd_uses;
// Copies of the piecewise-linear uses: the slope count, then slopes and
// breakpoints as in a term.
static std::vector<double> fd_terms;

void duals_pl_clear() {
  fd_pl.clear();
  fd_comp.clear();
  fd_uses.clear();
  fd_terms.clear();
}

// Rows added later number the objectives anew: an objective's use is kept
// as -1 - its number.
static int32_t use_row(const Presolve* P, int32_t i) {
  return i < P->ncons ? i : P->ncons - 1 - i;
}

void duals_defined(const Presolve* P, int32_t r, int32_t j, double a,
                   const std::vector<std::pair<int32_t, double>>& uses) {
  size_t use0 = fd_uses.size();
  for (const auto& [i, e] : uses) fd_uses.push_back({use_row(P, i), e, -1});
  fd_comp.push_back({r, j, a, use0, fd_uses.size()});
}

void duals_composed(const Presolve* P, int32_t r, int32_t j, double a) {
  auto row = [P](int32_t i) { return use_row(P, i); };
  size_t use0 = fd_uses.size();
  for (const varref* t = P->cols[j]; t; t = vnext(t))
    if (t->index != r && t->coef != 0)
      fd_uses.push_back({row(t->index), t->coef, -1});
  for (plterm* t = P->vpl[j]; t; t = t->next) {
    fd_uses.push_back({row(t->index), 0, int64_t(fd_terms.size())});
    int32_t n = t->n_slopes;
    fd_terms.push_back(n);
    fd_terms.insert(fd_terms.end(), t->bs(), t->bs() + 2 * n - 1);
  }
  fd_comp.push_back({r, j, a, use0, fd_uses.size()});
}

// The slope of the term copied at fd_terms[k] at x (plval's choice at a
// breakpoint).
static double copied_slope(int64_t k, double x) {
  int32_t n = int32_t(fd_terms[size_t(k)]);
  std::vector<double> room(sizeof(plterm) / sizeof(double) + size_t(2 * n));
  auto* t = new (room.data()) plterm{};
  t->n_slopes = n;
  const double* d = &fd_terms[size_t(k) + 1];
  std::copy(d, d + 2 * n - 1, t->bs());
  plval(t, x);
  return *pl_slope;
}

// The recovery's buffers, kept between runs (freed by duals_reset): the
// deducing rows' terms met in a walk over the columns (met, chained from
// head) and each row's place among them (place).
static struct {
  std::vector<fd_term> met;
  std::vector<uint32_t> head;
  std::vector<int32_t> place;
} fd_work;
// Its doubles, in one block of the pool kept between runs (class
// fd_buf_k): the gradient by column, the weight of each row's terms in
// it, the dual each deducing row took over.  A run writes each before
// reading it, so that nothing is cleared in advance and a reused block's
// pages are mapped.
static double* fd_buf;
static int fd_buf_k;

static double* fd_buffer(size_t n) {
  int k = htcl(8 * std::max<size_t>(n, 1));
  if (fd_buf && fd_buf_k >= k) return fd_buf;
  if (fd_buf) del_mblk(fd_buf_k, fd_buf);
  fd_buf = static_cast<double*>(new_mblk(k));
  fd_buf_k = k;
  return fd_buf;
}
static bool fd_ran;  // the recovery ran for this problem

// ---- Gradients of nonlinear parts: a tape of reverse-mode differentiation.
//
// eval walks an expression at the current primal values and records, for
// each node that depends on variables, one entry per dependent operand:
// {the operand's adjoint cell, the node's cell, the local partial}.
// daccum sweeps the entries from the newest to the oldest, adding each
// node's adjoint times the partial to its operand's, so that the adjoints
// of the variables (the cells of X) receive the gradient.  Cells are
// numbered: 0.. the nodes', -1 - j variable j's in X.

namespace {

constexpr int32_t NO_CELL = INT32_MIN;

// What a run replaces and puts back.
struct tape_hold_state {
  double* X;
  AC* ac;
  TVA* tva;
  int32_t oc;
};

struct tape_entry {
  int32_t target;  // the operand's cell
  int32_t source;  // the node's cell
  double partial;
};

// The tape and what one run differentiates.
std::vector<double> tape_adj;  // the nodes' adjoints
std::vector<tape_entry> tape;
double* tape_X;         // the gradient, by variable
AC* Dac;                // the collected problem
TVA* fdtva;             // the context defined variables are computed in
int32_t oc;             // the row being differentiated (constraints, then
                        // objectives), named in messages
int plain_depth;        // > 0: values only (conditions), nothing recorded

const char* oc_name() {
  return oc < Dac->n_con ? xwho(&Dac->con_names[oc])
                         : xwho(&Dac->obj_names[oc - Dac->n_con]);
}

double& cell(int32_t c) { return c >= 0 ? tape_adj[size_t(c)] : tape_X[-1 - c]; }

// A node with the operands' cells a, b (either NO_CELL) and their partials:
// its new cell, or NO_CELL when no operand depends on variables.
int32_t binary(int32_t a, double da, int32_t b, double db) {
  if ((a == NO_CELL && b == NO_CELL) || plain_depth) return NO_CELL;
  auto c = static_cast<int32_t>(tape_adj.size());
  tape_adj.push_back(0);
  if (a != NO_CELL) tape.push_back({a, c, da});
  if (b != NO_CELL) tape.push_back({b, c, db});
  return c;
}

int32_t unary(int32_t a, double d) { return binary(a, d, NO_CELL, 0); }

void daccum() {
  for (size_t k = tape.size(); k-- > 0;) {
    const tape_entry& t = tape[k];
    double s = cell(t.source);
    if (s != 0) cell(t.target) = std::fma(s, t.partial, cell(t.target));
  }
  tape.clear();
  tape_adj.clear();
}

// A function that cannot be evaluated or differentiated at its arguments:
// NaN with option allow_NaN, else the error and the command abandoned.
double cant1(const char* name, double x) {
  if (!allow_NaN) {
    error(0, "Error differentiating %s: can't compute %s(%.g).", oc_name(),
          name, x);
    bailout();
  }
  return qNaN;
}

double cant2(const char* name, double x, double y) {
  if (!allow_NaN) {
    error(0, "Error differentiating %s: can't compute %s(%.g,%.g).",
          oc_name(), name, x, y);
    bailout();
  }
  return qNaN;
}

// v, or cant1's answer when v is not a finite number or errno is set.
double checked1(double v, const char* name, double x) {
  if (errno || !std::isfinite(v)) {
    errno = 0;
    return cant1(name, x);
  }
  return v;
}

double checked2(double v, const char* name, double x, double y) {
  if (errno || !std::isfinite(v)) {
    errno = 0;
    return cant2(name, x, y);
  }
  return v;
}

// The divisor 0: the error, or with allow_NaN a NaN quotient.
void zero_divisor() {
  if (!allow_NaN) {
    error(0, "Error differentiating %s: division by 0", oc_name());
    bailout();
  }
}

double eval(expr* e, int32_t* out);
double no_rule(expr* e, int32_t* out);

// The value of e alone: conditions and logical operands.
double value_of(expr* e) {
  int32_t c;
  ++plain_depth;
  double v = eval(e, &c);
  --plain_depth;
  return v;
}

double column(int32_t j) {
  return column_value(Dac, j, fdtva);
}

// A function of one argument: value f, derivative d, names for failures.
double func1(expr* e, int32_t* out) {
  int32_t a;
  double x = eval(e->L.e, &a);
  int op = opcode(e);
  errno = 0;
  double v, d = 0;
  const char* dname = nullptr;
  switch (op) {
    case OP_tanh: v = std::tanh(x); d = 1 / std::cosh(x); d *= d; dname = "tanh'"; break;
    case OP_tan: v = checked1(std::tan(x), "tan", x); d = 1 / std::cos(x); d *= d; dname = "tan'"; break;
    case OP_sqrt: v = checked1(std::sqrt(x), "sqrt", x); d = 0.5 / v; dname = "sqrt'"; break;
    case OP_sinh: v = checked1(std::sinh(x), "sinh", x); d = std::cosh(x); dname = "sinh'"; break;
    case OP_sin: v = checked1(std::sin(x), "sin", x); d = std::cos(x); dname = "sin'"; break;
    case OP_log10: v = checked1(std::log10(x), "log10", x); d = 1 / (x * M_LN10); dname = "log10'"; break;
    case OP_log: v = checked1(std::log(x), "log", x); d = 1 / x; dname = "log'"; break;
    case OP_exp: v = checked1(std::exp(x), "exp", x); d = v; dname = "exp'"; break;
    case OP_cosh: v = checked1(std::cosh(x), "cosh", x); d = std::sinh(x); dname = "cosh'"; break;
    case OP_cos: v = checked1(std::cos(x), "cos", x); d = -std::sin(x); dname = "cos'"; break;
    case OP_atanh: v = checked1(std::atanh(x), "atanh", x); d = 1 / (1 - x * x); dname = "atanh'"; break;
    case OP_atan: v = std::atan(x); d = 1 / (1 + x * x); break;
    case OP_asinh: v = checked1(std::asinh(x), "asinh", x); d = 1 / std::sqrt(1 + x * x); break;
    case OP_asin: v = checked1(std::asin(x), "asin", x); d = 1 / std::sqrt(1 - x * x); dname = "asin'"; break;
    case OP_acosh: v = checked1(std::acosh(x), "acosh", x); d = 1 / std::sqrt(x * x - 1); dname = "acosh'"; break;
    case OP_acos: v = checked1(std::acos(x), "acos", x); d = -1 / std::sqrt(1 - x * x); dname = "acos'"; break;
    case ABS: v = std::fabs(x); d = x < 0 ? -1 : 1; break;
    case FLOOR: *out = NO_CELL; return std::floor(x);
    case CEIL: *out = NO_CELL; return std::ceil(x);
    default:
      return no_rule(e, out);
  }
  if (a == NO_CELL || plain_depth) {
    *out = NO_CELL;
    return v;
  }
  errno = 0;
  if (!std::isfinite(d)) d = cant1(dname ? dname : "derivative", x);
  *out = unary(a, d);
  return v;
}

double binary_op(expr* e, int32_t* out) {
  int op = opcode(e);
  *out = NO_CELL;
  // Logical operators and comparisons: values only.
  switch (op) {
    case OPOR: return value_of(e->L.e) != 0 || value_of(e->R.e) != 0;
    case OPAND: return value_of(e->L.e) != 0 && value_of(e->R.e) != 0;
    case OP_IFF: return (value_of(e->L.e) != 0) == (value_of(e->R.e) != 0);
    case OPIMPLIES: return value_of(e->L.e) == 0 || value_of(e->R.e) != 0;
    case OPIMPLIEDBY: return value_of(e->L.e) != 0 || value_of(e->R.e) == 0;
    case LT: return value_of(e->L.e) < value_of(e->R.e);
    case LE: return value_of(e->L.e) <= value_of(e->R.e);
    case EQ: return value_of(e->L.e) == value_of(e->R.e);
    case GE: return value_of(e->L.e) >= value_of(e->R.e);
    case GT: return value_of(e->L.e) > value_of(e->R.e);
    case NE: return value_of(e->L.e) != value_of(e->R.e);
    default: break;
  }
  int32_t a, b;
  double x = eval(e->L.e, &a), y = eval(e->R.e, &b);
  double v, dx = 0, dy = 0;
  errno = 0;
  switch (op) {
    case OPPLUS: v = x + y; dx = 1; dy = 1; break;
    case OPMINUS: v = x - y; dx = 1; dy = -1; break;
    case OPMULT: v = x * y; dx = y; dy = x; break;
    case OPDIV:
      if (y == 0) {
        zero_divisor();
        *out = binary(a, qNaN, b, qNaN);
        return qNaN;
      }
      v = x / y; dx = 1 / y; dy = -v / y; break;
    case OPintDIV:
      if (y == 0) zero_divisor();
      return y == 0 ? qNaN : std::trunc(x / y);
    case OPLESS:
      v = x > y ? x - y : 0; dx = x > y ? 1 : 0; dy = -dx; break;
    case OPREM:
      v = checked2(std::fmod(x, y), "fmod", x, y);
      dx = 1;
      dy = -std::trunc(x / y);
      break;
    case OPPOW:
      v = checked2(mypow(x, y), "pow", x, y);
      if (plain_depth) break;
      if (a != NO_CELL) {
        dx = y == 0 ? 0 : y * mypow(x, y - 1);
        if (errno || !std::isfinite(dx)) dx = cant2("pow'", x, y);
      }
      if (b != NO_CELL) {
        dy = x > 0 ? v * std::log(x) : x == 0 && y > 0 ? 0 : qNaN;
        if (!std::isfinite(dy)) dy = cant2("pow'", x, y);
      }
      errno = 0;
      break;
    default:
      return no_rule(e, out);
  }
  *out = binary(a, dx, b, dy);
  return v;
}

// max (upper) or min of list (the operands of node e): the first element
// giving the extreme.  In an argument list (args) the elements are OPARG
// entries holding them; an iterated entry has no rule here.
double extreme(expr* e, expr* list, bool upper, bool args, int32_t* out) {
  double best = 0;
  int32_t best_cell = NO_CELL;
  bool first = true;
  for (expr* a = list; a; a = a->next) {
    expr* x = a;
    if (args) {
      if (opcode(a) != OPARG) continue;
      if (a->L.p || !a->R.e) return no_rule(e, out);
      x = a->R.e;
    }
    int32_t c;
    double v = eval(x, &c);
    if (first || (upper ? v > best : v < best)) {
      best = v;
      best_cell = c;
      first = false;
    }
  }
  *out = unary(best_cell, 1);
  return best;
}

// Integer-valued forms (rounding, counting and comparisons of counts) are
// constant near the point: their value, no derivative.  Any other form has
// no rule here; valid models can hold one, so it is an error of the
// command, not an internal fault.
double no_rule(expr* e, int32_t* out) {
  *out = NO_CELL;
  switch (opcode(e)) {
    case OPprecision:
    case OPround:
    case OPtrunc:
    case OPCOUNT:
    case OPNUMBEROF:
    case OPNUMBEROFs:
    case OPATLEAST:
    case OPATMOST:
    case OPEXACTLY:
    case OPNOTATLEAST:
    case OPNOTATMOST:
    case OPNOTEXACTLY:
    case OPALLDIFF:
    case OPALLDIFFs:
    case OPSOMESAME:
    case OPSOMESAMEs:
      return part_value(e, Dac, fdtva);
  }
  error(0, "Error differentiating %s: no derivative rule for opcode %d.",
        oc_name(), opcode(e));
  bailout();
}

// An imported function's call: its routine gives the value and, through
// the call record's derivs, the partials of the arguments that depend on
// variables.  A routine that leaves a partial unset cannot be
// differentiated there.
double call(expr* e, int32_t* out) {
  auto* fn = static_cast<function*>(e->L.x);
  if (!fn || !fn->funcp) {
    error(0, "Can't differentiate unavailable function %s.",
          fn && fn->name ? fn->name->name : "");
    bailout();
  }
  if ((fn->fflags & FN_DIRECT) || (fn->ftype & 16) ||
      !numeric_args_only(e->R.e))
    return no_rule(e, out);
  double x[ARGS_INLINE], d[ARGS_INLINE];
  int32_t c[ARGS_INLINE];
  int n = 0;
  bool any = false;
  for (expr* a = e->R.e; a; a = a->next) {
    if (opcode(a) == OP_LISTHEAD) continue;
    x[n] = eval(a->R.e, &c[n]);
    any = any || c[n] != NO_CELL;
    d[n++] = qNaN;
  }
  double v = call_plain(fn, x, n, any && !plain_depth ? d : nullptr, fdtva);
  if (!any || plain_depth) return v;
  const char* name = fn->name ? fn->name->name : "";
  char dname[80];
  Snprintf(dname, sizeof dname, "%s'", name);
  int32_t node = NO_CELL;
  for (int i = 0; i < n; ++i) {
    if (c[i] == NO_CELL) continue;
    if (!std::isfinite(d[i]))
      d[i] = n == 2 ? cant2(dname, x[0], x[1]) : cant1(dname, x[i]);
    if (node == NO_CELL) {
      node = static_cast<int32_t>(tape_adj.size());
      tape_adj.push_back(0);
    }
    tape.push_back({c[i], node, d[i]});
  }
  *out = node;
  return v;
}

double eval(expr* e, int32_t* out) {
  *out = NO_CELL;
  int op = opcode(e);
  switch (shape(e)) {
    case SH_NUMBER:
      return e->L.d;
    case SH_VARVAL: {
      int32_t j = e->L.i;
      if (!plain_depth) *out = -1 - j;
      return column(j);
    }
    case SH_LINPART: {
      double s = 0;
      int32_t c = NO_CELL;
      for (const varref* t = e->L.vr; t; t = vnext(t)) {
        s = std::fma(t->coef, column(t->index), s);
        if (plain_depth) continue;
        if (c == NO_CELL) {
          c = static_cast<int32_t>(tape_adj.size());
          tape_adj.push_back(0);
        }
        tape.push_back({-1 - t->index, c, t->coef});
      }
      *out = c;
      return s;
    }
    case SH_PLTERM: {
      const plterm* t = static_cast<const plterm*>(e->L.p);
      double v = plval(t, column(t->index));
      *out = plain_depth ? NO_CELL : unary(-1 - t->index, *pl_slope);
      return v;
    }
    case SH_UNARY:
      if (op == OPUMINUS) {
        int32_t a;
        double v = -eval(e->L.e, &a);
        *out = unary(a, -1);
        return v;
      }
      if (op == OPNOT) return value_of(e->L.e) == 0;
      break;
    case SH_FUNC1:
      return func1(e, out);
    case SH_BINARY:
      return binary_op(e, out);
    case SH_FUNC2:
      if (op == OP_atan2) {
        int32_t a, b;
        double y = eval(e->L.e, &a), x = eval(e->R.e, &b);
        errno = 0;
        double v = checked2(std::atan2(y, x), "atan2", y, x);
        double r = x * x + y * y;
        if (plain_depth || (a == NO_CELL && b == NO_CELL)) return v;
        if (r == 0) r = cant2("atan2", y, x);
        *out = binary(a, x / r, b, -y / r);
        return v;
      }
      break;
    case SH_LIST:
      if (op == MINLIST || op == MAXLIST)
        return extreme(e, e->L.e, op == MAXLIST, false, out);
      break;
    case SH_ARGLIST:
      if (op == MINLIST2 || op == MAXLIST2)
        return extreme(e, e->L.e, op == MAXLIST2, true, out);
      break;
    case SH_SUMLIST:
      if (op == OPSUMLIST) {
        double s = 0;
        int32_t c = NO_CELL;
        for (expr* a = e->L.e; a; a = a->next) {
          int32_t ca;
          s += eval(a, &ca);
          if (ca == NO_CELL || plain_depth) continue;
          if (c == NO_CELL) {
            c = static_cast<int32_t>(tape_adj.size());
            tape_adj.push_back(0);
          }
          tape.push_back({ca, c, 1});
        }
        *out = c;
        return s;
      }
      if (op == ANDLIST || op == ORLIST) {
        bool any = op == ORLIST;
        for (expr* a = e->L.e; a; a = a->next)
          if ((value_of(a) != 0) == any) return any;
        return !any;
      }
      break;
    case SH_IF:
      return eval(value_of(e->L.e) != 0 ? e->R.e->L.e : e->R.e->R.e, out);
    case SH_TO_NUMBER:
      return eval(e->L.e, out);
    case SH_CALL:
      return call(e, out);
    default:
      return no_rule(e, out);
  }
  return no_rule(e, out);
}

}  // namespace

// Adds lambda times the gradient of the nonlinear parts of e (a chain) to
// X, by the tape; row is the row or objective's (constraints, then
// objectives), for messages.
static void derivadd(double lambda, expr* e, int32_t row) {
  oc = row;
  for (; e; e = e->next) {
    int32_t c;
    eval(e, &c);
    // A part that is a variable alone: its cell is X's, added to.
    if (c >= 0)
      cell(c) = lambda;
    else if (c != NO_CELL)
      cell(c) += lambda;
    daccum();
  }
}

int32_t* duals_sidechg(int k, int32_t nvars) {
  // The record of the run before no longer matches the block.
  fd_removed.clear();
  fd_ran = false;
  fd_nterms = 0;
  fd_listed = false;
  fd_log.clear();
  // A deduction a column side is the common case (a row bounding each of
  // its columns): room for that once, at the first deduction (a problem
  // without any takes no block), not a log copied as it grows.
  fd_room = size_t(std::max(nvars, 0));
  fd_ev.clear();
  fd_alt.clear();
  fd_erows.clear();
  fd_ecols.clear();
  fd_kept_rows = fd_kept_alt = false;
  if (fd_side && fd_side_k == k) {
    std::memset(fd_side, 0, 8 * size_t(std::max(nvars, 0)));
  } else {
    if (fd_side) del_mblk(fd_side_k, fd_side);
    fd_side = static_cast<int32_t*>(new_mblk(k, 1));
    fd_side_k = k;
  }
  fd_side_n = std::max(nvars, 0);
  return fd_side;
}

// Lists the deducing rows' terms from P's row lists, where they are the
// terms a walk over the columns would find at the recovery.
static void list_terms(const Presolve* P) {
  fd_list.clear();
  fd_heads.clear();
  if (!P->rbeg || P->vpl || !fd_pl.empty() || P->ldef || P->nnldef ||
      fd_nterms >= int64_t(FD_END))
    return;
  fd_list.reserve(size_t(fd_nterms));
  fd_heads.reserve(fd_nlisted);
  for (size_t k = 0; k < fd_nlisted; ++k) {
    int32_t r = fd_erows[k];
    int64_t b = P->rbeg[r], e = P->rbeg[r + 1];
    fd_heads.push_back(b < e ? uint32_t(fd_list.size()) : FD_END);
    for (int64_t x = b; x < e; ++x) {
      uint32_t next = x + 1 < e ? uint32_t(fd_list.size() + 1) : FD_END;
      fd_list.push_back({next, P->rcol[x], row_coef(P, x)});
    }
  }
  fd_listed = true;
  fd_listed_nvars = P->nvars;
  fd_listed_ac = P->ac;
}

// Keeps the deductions of the log a solution can lean on: every one of a
// column presolve removed, and of a kept column those whose bound is still
// its own in one of the two pairs (the solver saw one of them).  Their
// rows are numbered by their place in fd_erows.
static void keep_deductions(const Presolve* P) {
  fd_ev.clear();
  fd_alt.clear();
  fd_erows.clear();
  fd_ecols.clear();
  fd_nlisted = fd_nalt = 0;
  fd_kept_rows = fd_kept_alt = false;
  if (fd_log.empty()) return;
  // Filtered in place: the kept ones become fd_ev, no second copy.  The
  // rows of the deductions other than alt ones take the first places, in
  // the order of their first kept deduction, in the same walk.
  // (Locals, not the globals, while the walk runs: they stay in
  // registers.)  place holds a row's place + 1 (0: none yet).
  fd_scratch<int32_t> place(size_t(std::max(P->ncons, 0)));
  fd_scratch<char> col_seen(size_t(std::max(P->nvars, 0)));
  fd_alt.resize(fd_log.size());
  fd_erows.reserve(std::min(size_t(std::max(P->ncons, 0)), fd_log.size()));
  fd_event* ev = fd_log.data();
  uint8_t* alts = fd_alt.data();
  const int32_t ncons = P->ncons, nvars = P->nvars;
  const uint32_t* rbeg = P->rbeg;
  size_t kept = 0, nalt = 0;
  int64_t nterms = 0;
  bool kept_rows = false;
  for (size_t e = 0, n = fd_log.size(); e < n; ++e) {
    fd_event v = ev[e];
    int32_t j = v.col(), r = v.row();
    if (r >= ncons || j >= nvars) continue;
    bool alt = false;
    if (!(P->vstat[j] & VS_FIXED)) {
      const double* b0 = v.upper() ? P->vub0 : P->vlb0;
      const double* b = v.upper() ? P->vub : P->vlb;
      if (b0[j] != v.val) {
        if (b[j] != v.val) continue;
        alt = true;
        ++nalt;
      }
    }
    alts[kept] = alt;
    ev[kept++] = v;
    if (alt) continue;
    col_seen[size_t(j)] = 1;
    int32_t& k = place[size_t(r)];
    if (!k) {
      fd_erows.push_back(r);
      k = int32_t(fd_erows.size());
      kept_rows |= !(P->rstat[r] & RS_GONE);
      if (rbeg) nterms += rbeg[r + 1] - rbeg[r];
    }
  }
  fd_nalt = nalt;
  fd_kept_rows = kept_rows;
  fd_nterms += nterms;
  fd_nlisted = fd_erows.size();
  fd_log.resize(kept);
  fd_alt.resize(kept);
  std::swap(fd_ev, fd_log);
  fd_log.clear();
  // Then the rows of alt deductions.
  for (size_t e = 0; fd_nalt && e < fd_ev.size(); ++e) {
    if (!fd_alt[e]) continue;
    int32_t r = fd_ev[e].row();
    int32_t& k = place[size_t(r)];
    if (!k) {
      fd_erows.push_back(r);
      k = int32_t(fd_erows.size());
      fd_kept_alt |= !(P->rstat[r] & RS_GONE);
    }
  }
  for (fd_event& v : fd_ev) v.set_row(place[size_t(v.row())] - 1);
  // Only deductions other than alt ones mark their columns.
  for (int32_t j = 0; fd_nlisted && j < P->nvars; ++j)
    if (col_seen[size_t(j)]) fd_ecols.push_back(j);
}

void duals_record(const Presolve* P) {
  fd_removed.clear();
  fd_ran = false;
  fd_nterms = 0;
  fd_listed = false;
  if (!P->rstat || !P->sidechg) {
    fd_log.clear();
    fd_ev.clear();
    fd_alt.clear();
    fd_erows.clear();
    fd_ecols.clear();
    fd_kept_rows = fd_kept_alt = false;
    return;
  }
  // Records filled elsewhere (by hand) are copied in.
  if (P->sidechg != fd_side) {
    int32_t* s = P->sidechg;
    int32_t n = P->nvars;
    std::memcpy(duals_sidechg(htcl(8 * size_t(std::max(n, 1))), n), s,
                8 * size_t(std::max(n, 0)));
  }
  fd_side_n = std::max(P->nvars, 0);
  fd_fixtol = fixing_tol;
  fd_removed.reserve(size_t(std::max(P->nrows - P->nfc, 0)));
  for (int32_t k = P->nfc; k < P->nrows; ++k)
    if (int32_t r = P->rorder[k]; r < P->ncons) fd_removed.push_back(r);
  keep_deductions(P);
  // With no row removed presolve's side record is done with: the block
  // goes back to the pool, for the writer.
  if (fd_removed.empty() && fd_side) {
    del_mblk(fd_side_k, fd_side);
    fd_side = nullptr;
    fd_side_n = 0;
  }
  // The terms of the deducing rows are listed now only when presolve
  // removed them all: a row it keeps (as on a transportation problem,
  // whose every supply row bounds its columns) would have the writer's
  // run pay for a copy of its terms that only a dual recovery after a
  // solve reads, and the recovery gathers them from the columns instead.
  if (!fd_erows.empty() && !fd_kept_rows) list_terms(P);
}

void duals_reset() {
  tape.clear();
  tape.shrink_to_fit();
  tape_adj.clear();
  tape_adj.shrink_to_fit();
  plain_depth = 0;
  fd_removed.clear();
  fd_removed.shrink_to_fit();
  fd_ecols = {};
  fd_room = 0;
  // Their blocks lay in memory `reset` freed.
  fd_log = {};
  fd_ev = {};
  fd_alt = {};
  fd_erows = {};
  fd_nlisted = fd_nalt = 0;
  fd_kept_rows = fd_kept_alt = false;
  fd_fixtol = 0;
  // The block lay in memory `reset` freed.
  fd_side = nullptr;
  fd_side_n = 0;
  fd_nterms = 0;
  fd_pl.clear();
  fd_pl.shrink_to_fit();
  fd_comp.clear();
  fd_comp.shrink_to_fit();
  fd_uses.clear();
  fd_uses.shrink_to_fit();
  fd_terms.clear();
  fd_terms.shrink_to_fit();
  fd_list = {};
  fd_heads = {};
  fd_listed = false;
  fd_listed_nvars = 0;
  fd_listed_ac = nullptr;
  fd_work.met = {};
  fd_work.head = {};
  fd_work.place = {};
  // The block lay in memory `reset` freed.
  fd_buf = nullptr;
  fd_buf_k = 0;
  fd_ran = false;
}

static bool nonlinear(const expr* e) {
  for (; e; e = e->next)
    if (opcode(e) != OPNUM) return true;
  return false;
}

// The tolerances of at_bound and the distances it tried, as in abs_bt
// and rel_bt: [0] the tolerance, [1] the largest distance accepted, [2]
// the smallest refused (0: none).
struct bound_tols {
  double abs[3], rel[3];
};

// Whether x lies at bound b (lower: below side), within the tolerances of
// t, which keeps the distances tried.
static bool at_bound(double x, double b, double other, bool lower,
                     bound_tols& t) {
  if (lower ? x <= b : x >= b) return true;
  double d = std::fabs(x - b);
  if (std::isfinite(other) && std::fabs(other - x) <= d) return false;
  if (d <= t.abs[0]) {
    if (d > t.abs[1]) t.abs[1] = d;
    return true;
  }
  if (!t.abs[2] || d < t.abs[2]) t.abs[2] = d;
  if (b == 0) return false;
  double r = d / std::fabs(b);
  if (r <= t.rel[0]) {
    if (r > t.rel[1]) t.rel[1] = r;
    return true;
  }
  if (!t.rel[2] || r < t.rel[2]) t.rel[2] = r;
  return false;
}

void reduced_costs_forget(AC* ac) {
  if (ac && ac->var_rc) {
    del_mblk(ac->var_class, ac->var_rc);
    ac->var_rc = nullptr;
  }
}

// A problem collected again since its solve (an option changed, say)
// holds no duals of its own, though the declarations keep those the solve
// gave and collection copied them into con_init_dual: the rows kept take
// them, once the problem is presolved again, and the removed rows' are
// recovered anew.
static void duals_from_members(AC*& ac) {
  if (!ac || ac->con_duals || !(havesol & 2) || ac->n_con <= 0) return;
  if (pipeline.trans_state < stage::PRESOLVED) ac = get_ts3(ac);
  if (ac->con_duals || !ac->con_init_dual) return;
  ac->con_duals = static_cast<double*>(new_mblk(ac->con_class, 1));
  for (int32_t r = 0; r < ac->n_con; ++r)
    ac->con_duals[r] = !ac->con_pos || ac->con_pos[r] < ac->n_con_sent
                           ? ac->con_init_dual[r]
                           : 0;
  set_need_fd(1);
}

void fixed_duals(AC* ac, bool rc) {
  duals_from_members(ac);
  abs_bt[1] = abs_bt[2] = rel_bt[1] = rel_bt[2] = 0;
  // Without a solution there is nothing to recover from yet: the
  // recovery stays due.
  // A problem without constraints has no duals; its reduced costs are
  // the objective's gradient at the solution.
  if (!ac || (!ac->con_duals && (ac->n_con > 0 || !(havesol & 1)))) return;
  // The reduced costs need the whole gradient, removed rows or not.
  if (!ac->col_terms ||
      (!rc && fd_removed.empty() && fd_comp.empty() && fd_ev.empty())) {
    set_need_fd(0);
    return;
  }
  int32_t nv = ac->n_var, nc = ac->n_con;
  const double* y = ac->con_duals;
  auto kept = [&](int32_t r) {
    return !ac->con_pos || ac->con_pos[r] < ac->n_con_sent;
  };
  int32_t obj = ac->obj_no >= 0 && ac->obj_no < ac->n_obj ? ac->obj_no : -1;
  if (!ac->var_status) {
    set_need_fd(0);
    return;
  }
  const double* x = var_init_make(ac);
  // X: the gradient of the Lagrangian by column; w: the weight of a row's
  // terms in it, 1 for the objective in use, minus the dual of a kept
  // row, 0 for the rest (the removed rows among them); took: the dual
  // each deducing row took over from the columns.
  int32_t nrow = nc + std::max(ac->n_obj, 0);
  size_t ner = fd_erows.size();
  double* X = fd_buffer(size_t(nv) + size_t(nrow) + ner);
  double* w = X + nv;
  double* took = w + nrow;
  // 0 - y is -y but for a zero dual, which gives +0: a weight that adds
  // nothing has all bits 0.
  if (const int32_t* pos = ac->con_pos) {
    int32_t nsent = ac->n_con_sent;
    for (int32_t r = 0; r < nc; ++r) w[r] = pos[r] < nsent ? 0.0 - y[r] : 0.0;
  } else {
    for (int32_t r = 0; r < nc; ++r) w[r] = 0.0 - y[r];
  }
  std::fill(w + nc, w + nrow, 0.0);
  if (obj >= 0) w[nc + obj] = 1;
  // The duals written are those of rows not sent (a kept row's the
  // solution file gave, and it was copied then), unless a sent row's
  // changes: then every declaration takes them.
  bool sent_written = false;
  for (int32_t r : fd_removed) {
    sent_written |= kept(r);
    w[r] = 0;
  }
  // The deducing rows' terms: the list presolve made, or gathered from
  // the columns.  Either way each row's are chained from head[k] (k: the
  // row's place in fd_erows) by decreasing column.
  const fd_term* terms;
  const uint32_t* head;
  std::fill(X, X + nv, 0.0);
  // The list leaves out the alt deductions' rows, which matter only when
  // the second bound pair is sent.
  const bool first_pair = first_pair_sent(ac);
  const bool listed = !rc && fd_listed && fd_listed_ac == ac &&
                      fd_comp.empty() && !ac->n_subst_var &&
                      nv >= fd_listed_nvars && fd_heads.size() == fd_nlisted &&
                      (!fd_nalt || first_pair);
  if (listed) {
    terms = fd_list.data();
    head = fd_heads.data();
    // Only the gradient of a column of a deduction other than an alt one
    // is read: the others' stays 0.  A weight of 1 adds the coefficient,
    // as fma would.
    const vhead* cols = ac->col_terms;
    constexpr uint64_t ONE_BITS = 0x3ff0000000000000;  // 1.0
    // The head of a column some way ahead is fetched early: its terms lie
    // where their rows were generated, far apart.
    constexpr size_t AHEAD = 16;
    const size_t nec = fd_ecols.size();
    for (size_t q = 0; q < nec; ++q) {
      int32_t j = fd_ecols[q];
      if (j >= nv) break;
      if (q + AHEAD < nec && fd_ecols[q + AHEAD] < nv)
        prefetch_terms(cols[fd_ecols[q + AHEAD]], 0);
      double g = 0;
      for (const varref* t = cols[j]; t; t = vnext(t)) {
        uint32_t i = uint32_t(t->index);
        if (i >= uint32_t(nrow)) continue;
        uint64_t wb;
        std::memcpy(&wb, w + i, sizeof wb);
        if (!wb) continue;
        g = wb == ONE_BITS ? g + t->coef : std::fma(w[i], t->coef, g);
      }
      X[j] = g;
    }
  } else {
    std::vector<fd_term>& met = fd_work.met;
    met.clear();
    met.reserve(size_t(std::max<int64_t>(fd_nterms, 0)) + ner);
    std::vector<uint32_t>& first = fd_work.head;
    first.assign(ner, FD_END);
    std::vector<int32_t>& place = fd_work.place;
    place.assign(size_t(nc), -1);
    for (size_t k = 0; k < ner; ++k)
      if (fd_erows[k] < nc) place[size_t(fd_erows[k])] = int32_t(k);
    // Term (j, a) of row r: a deducing row's is listed; a kept row's (a
    // deducing one among them) weighed into X.
    auto add_term = [&](int32_t j, int32_t r, double a) {
      if (r < nc && place[size_t(r)] >= 0) {
        if (met.size() >= FD_END) {
          error(0, "too many terms in the rows presolve removed to recover "
                   "their duals");
          bailout();
        }
        int32_t k = place[size_t(r)];
        met.push_back({first[size_t(k)], j, a});
        first[size_t(k)] = uint32_t(met.size() - 1);
      }
      if (uint32_t(r) < uint32_t(nrow) && w[r] != 0)
        X[j] = std::fma(w[r], a, X[j]);
    };
    each_column(ac->col_terms, nv, [&](int32_t j) {
      for (const varref* t = ac->col_terms[j]; t; t = vnext(t))
        add_term(j, t->index, t->coef);
    });
    // The piecewise-linear terms presolve took out with their fixed
    // columns count with their slopes there, as linear terms would.
    for (const pl_note& n : fd_pl)
      if (n.col < nv) add_term(n.col, n.row, n.slope);
    terms = met.data();
    head = first.data();
  }
  // The nonlinear parts, by the tape.  Whatever ends the run, the tape
  // goes.
  struct tape_run {
    tape_hold_state saved;
    tva_hold own{nullptr};
    ~tape_run() {
      tape.clear();
      tape_adj.clear();
      plain_depth = 0;
      tape_X = saved.X;
      Dac = saved.ac;
      fdtva = saved.tva;
      oc = saved.oc;
    }
  } run{{tape_X, Dac, fdtva, oc}};
  tape_X = X;
  Dac = ac;
  fdtva = nullptr;
  auto nonlin = [&](expr* e, double lambda, int32_t who) {
    if (!nonlinear(e) || lambda == 0) return;
    if (!fdtva) {
      fdtva = cur_tva && cur_tva->ac == ac ? cur_tva : (run.own.t = new_tva());
      errno = 0;
    }
    derivadd(lambda, e, who);
  };
  if (obj >= 0 && ac->obj_nonlin)
    nonlin(ac->obj_nonlin[obj], 1, nc + obj);
  // Most problems have no row with a nonlinear part: one scan of the
  // parts spares them the walks that look for one.
  const bool rows_nonlin =
      std::any_of(ac->con_nonlin, ac->con_nonlin + nc,
                  [](const expr* e) { return e != nullptr; });
  for (int32_t r = 0; rows_nonlin && r < nc; ++r)
    if (w[r] != 0) nonlin(ac->con_nonlin[r], w[r], r);
  int sense = obj >= 0 && ac->obj_sense ? ac->obj_sense[obj] : 0;
  // Rows that solved a variable out or through which one was composed
  // away were removed last, the last first: each takes the dual that
  // makes its variable's stationarity hold over the uses that the
  // elimination rewrote (an earlier such row's among them known by then).
  std::vector<double> comp_dual(fd_comp.size(), 0.0);
  for (size_t k = fd_comp.size(); k-- > 0;) {
    const comp_row& c = fd_comp[k];
    if (c.col >= nv || c.row >= nc) continue;  // a stale note
    double g = X[size_t(c.col)];
    for (size_t u = c.use0; u < c.use1; ++u) {
      const comp_use& w = fd_uses[u];
      double e = w.term < 0 ? w.coef : copied_slope(w.term, x[c.col]);
      if (w.row < 0) {
        if (-1 - w.row == obj) g += e;
        continue;
      }
      double yr = kept(w.row) ? y[w.row] : 0;
      for (size_t q = k + 1; q < fd_comp.size(); ++q)
        if (fd_comp[q].row == w.row) yr = comp_dual[q];
      g = std::fma(-yr, e, g);
    }
    // A defining row that stays (its variable's bound holds through it)
    // adds the dual the solver gave it, and the variable keeps the rest
    // of its gradient for the row that set the bound.
    double kept_y = kept(c.row) ? y[c.row] : 0;
    comp_dual[k] = g / c.coef + kept_y;
    X[size_t(c.col)] = -kept_y * c.coef;
  }
  // The deductions, the last first.  A column's reduced cost (X) leans on
  // its lower bound when positive in a minimization, on its upper bound
  // when negative (the other way round when maximizing).  When it leans
  // on the bound a deduction gave, and the column lies at it, the row
  // takes it over.  A column the solver saw must have been sent that very
  // bound; one presolve fixed lies at it when its value is within the
  // fixing tolerance (or beyond it), and at both bounds an equality gave
  // it alone.  Otherwise the tolerances abs_boundtol and rel_boundtol
  // decide (at_bound).
  const double* lb = ac->var_lb_sent ? ac->var_lb_sent : ac->var_lb;
  const double* ub = ac->var_ub_sent ? ac->var_ub_sent : ac->var_ub;
  auto sent_col = [&](int32_t j) {
    return !ac->var_pos || ac->var_pos[j] < ac->n_var_sent;
  };
  // The tolerances in locals, so that the loop keeps them in registers.
  bound_tols tol{{abs_bt[0], 0, 0}, {rel_bt[0], 0, 0}};
  std::fill(took, took + ner, 0.0);
  for (size_t e = fd_ev.size(); e-- > 0;) {
    const fd_event& v = fd_ev[e];
    int32_t j = v.col();
    if (j >= nv || (listed && fd_alt[e])) continue;
    double g = X[j];
    const bool lower = !v.upper();
    if (g == 0 || (g > 0) != (lower == (sense == 0))) continue;
    // A variable solved out is at its bound by its definition's value.
    if (ac->var_status && (ac->var_status[j] & DV_STALE))
      def_comp(ac, j, fdtva);
    double xj = x[j];
    bool sent = sent_col(j);
    if (sent && (lower ? lb[j] : ub[j]) != v.val) continue;
    if (!v.pinned() && !(lower ? xj <= v.val : xj >= v.val)) {
      double other =
          lower ? (sent ? ub[j] : Infinity) : (sent ? lb[j] : negInfinity);
      // A solver that leaves a column at one bound with a reduced cost
      // leaning on the other holds the two for one within its tolerance.
      bool at_other = lower ? xj >= other : xj <= other;
      if (!at_other && (sent || std::fabs(xj - v.val) > fd_fixtol) &&
          !at_bound(xj, v.val, other, lower, tol))
        continue;
    }
    int32_t k = v.row();
    double a = 0;
    for (uint32_t t = head[k]; t != FD_END; t = terms[t].next)
      if (terms[t].col == j) a += terms[t].coef;
    if (a == 0) continue;
    double d = g / a;
    took[k] += d;
    for (uint32_t t = head[k]; t != FD_END; t = terms[t].next)
      X[terms[t].col] = std::fma(-d, terms[t].coef, X[terms[t].col]);
    X[j] = 0;
    if (!rows_nonlin) continue;
    if (expr* ne = ac->con_nonlin[fd_erows[k]]) nonlin(ne, -d, fd_erows[k]);
  }
  abs_bt[1] = tol.abs[1];
  abs_bt[2] = tol.abs[2];
  rel_bt[1] = tol.rel[1];
  rel_bt[2] = tol.rel[2];
  // All or nothing: the duals go in together, and only the declarations
  // holding the rows written take them.  A row not sent has the dual its
  // elimination gave (0 if none) and what it took over; a sent row adds
  // what it took over to the solver's.
  double* duals = ac->con_duals;
  for (int32_t r : fd_removed) duals[r] = 0;
  for (int32_t r : fd_erows)
    if (r < nc && !kept(r)) duals[r] = 0;
  for (size_t k = 0; k < fd_comp.size(); ++k)
    if (int32_t r = fd_comp[k].row; r < nc) {
      duals[r] = comp_dual[k];
      sent_written |= kept(r);
    }
  for (size_t k = 0; k < ner; ++k) {
    int32_t r = fd_erows[k];
    if (r >= nc || took[k] == 0) continue;
    duals[r] += took[k];
    sent_written |= kept(r);
  }
  set_need_fd(0);
  // What is left of the gradient is each column's reduced cost.
  if (rc) {
    if (!ac->var_rc)
      ac->var_rc = static_cast<double*>(new_mblk(ac->var_class, 1));
    std::copy(X, X + nv, ac->var_rc);
  }
  if (sent_written)
    copy_ov(ac, 0);
  else
    copy_unsent_duals(ac);
  fd_ran = true;
  if (show_boundtol) boundstats(ac);
}

void boundstats(AC* ac) {
  if (pipeline.need_fd) {
    fixed_duals(ac);
    if (show_boundtol) return;
  } else if (!fd_ran || (fd_removed.empty() && fd_ev.empty())) {
    return;
  }
  const char* tail = "\nwill change deduced dual values.\n\n";
  bool sug = false, lim = false;
  if (abs_bt[2] > 0 && abs_bt[2] <= boundtol_max) {
    Printf("\n\"option abs_boundtol %.g;\"", abs_bt[2]);
    sug = true;
  }
  if (rel_bt[2] > 0 && rel_bt[2] <= boundtol_max) {
    Printf("%s\"option rel_boundtol %.g;\"", sug ? "\nor " : "\n", rel_bt[2]);
    sug = true;
  }
  if (sug) Printf("%s", tail);
  if (abs_bt[1] > 0) {
    Printf("%s\"option abs_boundtol nnn;\" with nnn < %.g", sug ? "" : "\n",
           abs_bt[1]);
    lim = true;
  }
  if (rel_bt[1] > 0) {
    Printf("%s\"option rel_boundtol nnn;\" with nnn < %.g",
           lim ? "\nand " : sug ? "" : "\n", rel_bt[1]);
    lim = true;
  }
  if (lim) Printf("%s", tail);
}

}  // namespace vexo
