// The expand command (report/expand.h).
#include "report/expand.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "compiler/compiler.h"
#include "eval/eval.h"
#include "frontend/frontend.h"
#include "instance/instance.h"
#include "instance/problem.h"
#include "report/prex.h"
#include "session/cmdfiles.h"
#include "session/session.h"
#include "solver/solver.h"
#include "support/support.h"

namespace vexo {

int32_t n_plain_cols;

void expand_reinit() { n_plain_cols = 0; }

namespace {

// The output column, for wrapping at display_width.
int col;

// The command's view: the solver's (rows, columns and bounds as presolve
// sends them) or the model's; and, when collection left the terms by
// column only, the first row's terms found by a pass over the columns and,
// when the command writes more rows, every row's terms gathered once.
bool solver_view;
std::vector<std::vector<varref>> terms_by_row;
int rows_found;

// Writes one piece of text of width w, wrapping before it when it would
// pass display_width (never on a line holding no more than the tab).
void put(const std::string& s, int w) {
  if (col + w > display_width && col + w > 8) {
    Fprintf(cmd_out, "\n\t%s", s.c_str());
    col = w + 8;
  } else {
    Fprintf(cmd_out, "%s", s.c_str());
    col += w;
  }
}
void put(const std::string& s) { put(s, utflen(s.c_str())); }

// Starts a row body: the first piece always goes on a new line after a
// tab.
void body_start(const std::string& s) {
  col = display_width + 1;
  put(s);
}

std::string num(double x) {
  return expand_info.fmt(x, expand_info.active, nullptr);
}

const char* var_name(const AC* ac, int32_t j) {
  return xwho(&ac->var_names[j]);
}

// ---- Expressions ------------------------------------------------------------

void eput(const AC* ac, const expr* e, int parent_prec);

void putargs(const AC* ac, const expr* a) {
  put("(");
  for (bool first = true; a; a = a->next, first = false) {
    if (!first) put(", ");
    eput(ac, a, 0);
  }
  put(")");
}

// The items of an argument chain (count, numberof, alldiff, the
// counting relations' count) as "(...)".
void itemsput(const AC* ac, expr* a) {
  std::vector<expr*> items;
  arg_items(a, items);
  put("(");
  for (size_t k = 0; k < items.size(); ++k) {
    if (k) put(", ");
    eput(ac, items[k], 0);
  }
  put(")");
}

int eprec(const expr* e) {
  int op = opcode(e);
  return op < int(prec.size()) ? prec[op] : 0;
}

void plput(const AC* ac, const plterm* t, int32_t col) {
  const double* b = const_cast<plterm*>(t)->bs();
  std::string s = "<<";
  for (int32_t i = 1; i < 2 * t->n_slopes - 1; i += 2) {
    if (i > 1) s += ", ";
    s += num(b[i]);
  }
  s += "; ";
  for (int32_t i = 0; i < 2 * t->n_slopes - 1; i += 2) {
    if (i) s += ", ";
    s += num(b[i]);
  }
  s += ">> ";
  put(s);
  put(var_name(ac, col));
}

void plput(const AC* ac, const plterm* t) { plput(ac, t, t->index); }

// The piecewise-linear terms of row i with their columns: from the row's
// list, or (once collection turned the rows into columns) from the
// columns' lists, whose entries carry the row.
std::vector<std::pair<int32_t, const plterm*>> row_pls(const AC* ac,
                                                       int32_t i) {
  std::vector<std::pair<int32_t, const plterm*>> r;
  if (ac->row_plterms) {
    for (const plterm* t = ac->row_plterms[i]; t; t = t->next)
      r.push_back({t->index, t});
  } else if (ac->col_plterms) {
    for (int32_t j = 0; j < ac->n_var; ++j)
      for (const plterm* t = ac->col_plterms[j]; t; t = t->next)
        if (t->index == i) r.push_back({j, t});
  }
  return r;
}

// One expression in infix form; parenthesised when it binds less tightly
// than its parent (parent_prec).
void eput(const AC* ac, const expr* e, int parent_prec) {
  int op = opcode(e);
  if (op == OPNUM) {
    put(num(e->L.d));
    return;
  }
  int p = eprec(e);
  bool paren = p && p < parent_prec;
  if (paren) put("(");
  switch (shape(e)) {
    case SH_BINARY:
      eput(ac, e->L.e, p);
      put(op_name(op));
      // A right operand of equal precedence is parenthesised: the
      // operators associate to the left (^ aside, which is rare here).
      eput(ac, e->R.e, p + 1);
      break;
    case SH_UNARY:
      put(op_name(op));
      eput(ac, e->L.e, p);
      break;
    case SH_FUNC1:
      put(op_name(op));
      put("(");
      eput(ac, e->L.e, 0);
      put(")");
      break;
    case SH_FUNC2:
      put(op_name(op));
      put("(");
      eput(ac, e->L.e, 0);
      // round(x) and trunc(x) leave out their second operand.
      if (e->R.e) {
        put(", ");
        eput(ac, e->R.e, 0);
      }
      put(")");
      break;
    case SH_SUMLIST:
      for (const expr* a = e->L.e; a; a = a->next) {
        if (a != e->L.e) put(" + ");
        eput(ac, a, p + 1);
      }
      break;
    case SH_LIST:
      put(op_name(op) ? op_name(op) : "");
      putargs(ac, e->L.e);
      break;
    case SH_IF:
      put("if ");
      eput(ac, e->L.e, 0);
      put(" then ");
      eput(ac, e->R.e->L.e, 0);
      put(" else ");
      eput(ac, e->R.e->R.e, 0);
      break;
    case SH_TO_NUMBER:
      eput(ac, e->L.e, parent_prec);
      break;
    case SH_IMPELSE:
      eput(ac, e->L.e, p + 1);
      put(op_name(op));
      eput(ac, e->R.e->L.e, p + 1);
      put(" else ");
      eput(ac, e->R.e->R.e, p + 1);
      break;
    case SH_COUNTREL:  // "atleast k (...)": R is the count of the list
      put(std::string(op_name(op)) + " ");
      eput(ac, e->L.e, p + 1);
      put(" ");
      itemsput(ac, e->R.e->R.e);
      break;
    case SH_LOGLIT:  // a part that generation decided
      put(e->L.i ? " 1 /*TRUE*/" : " 0 /*FALSE*/");
      break;
    case SH_ARGLIST:  // "numberof v in (...)", else the name and "(...)"
      if (e->L.e) {
        put(std::string(op_name(op)) + " ");
        eput(ac, e->L.e, 0);
        put(" in ");
      } else {
        put(op_name(op));
      }
      itemsput(ac, e->R.e);
      break;
    case SH_VARVAL:
      if (e->L.i >= n_plain_cols)
        put(std::string(var_name(ac, e->L.i - n_plain_cols)) + ".nl");
      else
        put(var_name(ac, e->L.i));
      break;
    case SH_PLTERM:
      plput(ac, static_cast<const plterm*>(e->L.p));
      break;
    default:
      bug("unexpected nonvariable type %d = 0x%x in eput", int(shape(e)),
          unsigned(e->opword));
  }
  if (paren) put(")");
}

// ---- Rows -------------------------------------------------------------------

bool is_logical(const AC* ac, int32_t i) {
  return ac->con_kind && (ac->con_kind[i] & 6);
}

// The nonlinear parts of row i (a chain), or null.
const expr* row_nonlin(const AC* ac, int32_t i) {
  if (i >= ac->n_con)
    return ac->obj_nonlin ? ac->obj_nonlin[i - ac->n_con] : nullptr;
  return ac->con_nonlin ? ac->con_nonlin[i] : nullptr;
}

bool sent_var(const AC* ac, int32_t j) {
  return !solver_view || !ac->var_pos || ac->var_pos[j] < ac->n_var_sent;
}

// Whether the solver sees row i (objectives: always).
bool sent_row(const AC* ac, int32_t i) {
  return !solver_view || i >= ac->n_con || !ac->con_pos ||
         ac->con_pos[i] < ac->n_con_sent;
}

// Whether presolve ran and left column j or row i out of what it sends
// (the model's view notes them).
bool presolve_removed_var(const AC* ac, int32_t j) {
  return stage_reached(stage::PRESOLVED) && ac->var_pos &&
         ac->var_pos[j] >= ac->n_var_sent;
}
bool presolve_removed_row(const AC* ac, int32_t i) {
  return stage_reached(stage::PRESOLVED) && i < ac->n_con && ac->con_pos &&
         ac->con_pos[i] >= ac->n_con_sent;
}

// Gathers every row's terms from the column lists, once per command.
void gather_rows(const AC* ac) {
  terms_by_row.assign(size_t(ac->n_con + ac->n_obj), {});
  for (int32_t j = 0; j < ac->n_var; ++j)
    for (const varref* v = ac->col_terms[j]; v; v = vnext(v))
      terms_by_row[size_t(v->index)].push_back(varref{0, j, v->coef});
}

// The member (slot) of its declaration that row i is, or -1: a
// constraint or objective member of one row each.
int64_t row_member(const AC* ac, int32_t i, const convar** d) {
  const xname& nm = i < ac->n_con ? ac->con_names[i]
                                  : ac->obj_names[i - ac->n_con];
  auto* c = static_cast<const convar*>(nm.decl());
  if (!c || (c->flags & CV_TWOSLOTS) || nm.tail()) return -1;
  uint32_t k = base_kind(c);
  if (k != DK_CON && k != DK_OBJ) return -1;
  *d = c;
  if (!(c->kind & 1)) return 0;
  if (!nm.subs() || !c->gen.members) return -1;
  return set_lookup(c->gen.members, const_cast<setmem*>(nm.subs())->tup());
}

// Row i's terms found through the columns its generated member lists, each
// column's list walked up to the row: work in proportion to the row's
// columns, not to the model.  Only while the record is as collection made
// it (no presolve since, the members' lists not taken over), so that the
// row's columns are those of its member.  False when that does not hold.
bool row_from_member(const AC* ac, int32_t i, std::vector<varref>* t) {
  if (pipeline.trans_state != stage::COLLECTED || at_eof || ac->n_defvar ||
      !ac->col_terms)
    return false;
  const convar* d = nullptr;
  int64_t k = row_member(ac, i, &d);
  if (k < 0 || k >= d->gen.member_count) return false;
  if (!d->gen.lin) return true;  // no linear term
  for (const varref* m = d->gen.lin[k]; m; m = vnext(m)) {
    if (m->index < 0 || m->index >= ac->n_var) return false;
    for (const varref* v = ac->col_terms[m->index]; v && v->index <= i;
         v = vnext(v))
      if (v->index == i) t->push_back(varref{0, m->index, v->coef});
  }
  return true;
}

// Row i's terms from the column lists: through its member's columns when
// it can, else an expand of one row passes over the columns once and keeps
// nothing.
void row_from_columns(const AC* ac, int32_t i, std::vector<varref>* t) {
  if (!ac->col_terms) return;
  if (row_from_member(ac, i, t)) return;
  if (terms_by_row.empty() && !rows_found++) {
    for (int32_t j = 0; j < ac->n_var; ++j)
      for (const varref* v = ac->col_terms[j]; v; v = vnext(v))
        if (v->index == i) t->push_back(varref{0, j, v->coef});
    return;
  }
  if (terms_by_row.empty()) gather_rows(ac);
  if (size_t(i) < terms_by_row.size()) *t = terms_by_row[size_t(i)];
}

// The linear terms of row i in ascending column order (in the solver's
// view, those of the columns it sees), from the row lists or, when
// collection left the terms by column, from those.
std::vector<varref> vsort(const AC* ac, int32_t i) {
  std::vector<varref> t;
  if (ac->row_terms) {
    for (const varref* v = ac->row_terms[i]; v; v = vnext(v)) t.push_back(*v);
  } else {
    row_from_columns(ac, i, &t);
  }
  if (solver_view)
    std::erase_if(t, [&](const varref& v) { return !sent_var(ac, v.index); });
  std::stable_sort(t.begin(), t.end(), [](const varref& a, const varref& b) {
    return a.index < b.index;
  });
  return t;
}

// Row i's bounds as the command's view has them.
double row_lb(const AC* ac, int32_t i) {
  return solver_view && ac->con_lb_sent ? ac->con_lb_sent[i] : ac->con_lb[i];
}
double row_ub(const AC* ac, int32_t i) {
  return solver_view && ac->con_ub_sent ? ac->con_ub_sent[i] : ac->con_ub[i];
}

// A row as the command writes it: a row of the collected problem, or a
// member of a constraint or objective that the problem leaves out.
struct row_view {
  bool obj = false;
  const expr* nonlin = nullptr;  // the nonlinear parts, chained
  std::vector<std::pair<int32_t, const plterm*>> pls;
  std::vector<varref> lin;  // ascending column
  double k = 0;             // an objective's constant
  double lb = -INFINITY, ub = INFINITY;
};

row_view view_of(const AC* ac, int32_t i) {
  row_view v;
  v.obj = i >= ac->n_con;
  v.nonlin = row_nonlin(ac, i);
  v.pls = row_pls(ac, i);
  v.lin = vsort(ac, i);
  if (v.obj) {
    v.k = ac->obj_const ? ac->obj_const[i - ac->n_con] : 0;
  } else {
    v.lb = row_lb(ac, i);
    v.ub = row_ub(ac, i);
  }
  return v;
}

// The heading: "subject to", "minimize" or "maximize", the name, ":" and
// the note that applies.
void banner(const char* kw, const char* name, const char* note) {
  Fprintf(cmd_out, "%s%s:%s", kw, name, note ? note : "");
}

// The body of a row and its relation, from a new line after a tab.
void body_out(const AC* ac, const row_view& v) {
  col = 0;
  bool range = std::isfinite(v.lb) && std::isfinite(v.ub) && v.lb < v.ub;
  bool first = true;
  if (range) {
    body_start(num(v.lb));
    put(" <= ");
  }
  // The first term is written without a sign word.
  auto sep = [&](const char* s) {
    if (first) {
      if (!range) body_start("");
    } else {
      put(s);
    }
    first = false;
  };
  for (const expr* nl = v.nonlin; nl; nl = nl->next) {
    sep(" + ");
    eput(ac, nl, 0);
  }
  for (auto [col, t] : v.pls) {
    sep(" + ");
    plput(ac, t, col);
  }
  for (const varref& t : v.lin) {
    double c = t.coef;
    if (c == 0) continue;
    std::string name = var_name(ac, t.index);
    if (first) {
      sep("");
      put(c == 1 ? name : c == -1 ? "-" + name : num(c) + "*" + name);
      continue;
    }
    put(c < 0 ? " - " : " + ");
    double a = std::fabs(c);
    put(a == 1 ? name : num(a) + "*" + name);
  }
  if (first) {
    sep("");
    put(v.k ? num(v.k) : "0");
  } else if (v.k) {
    put(v.k < 0 ? " - " : " + ");
    put(num(std::fabs(v.k)));
  }
  if (v.obj) return;
  if (range) {
    put(" <= ");
    put(num(v.ub));
  } else if (v.lb == v.ub) {
    put(" = ");
    put(num(v.ub));
  } else if (std::isfinite(v.ub)) {
    put(" <= ");
    put(num(v.ub));
  } else if (std::isfinite(v.lb)) {
    put(" >= ");
    put(num(v.lb));
  } else {
    put(" /* = free row */");
  }
}

// Row i of a complementarity pair: 1 its first, 2 its second row, else 0.
int pair_side(const AC* ac, int32_t i) {
  return i < ac->n_con && ac->n_compl && ac->cpair ? ac->cpair[i] : 0;
}

// Heading and body of row i (objectives are rows n_con and up).  The
// first row of a complementarity pair brings its second: one heading, the
// two sides joined by "complements".
void expand1(const AC* ac, int32_t i) {
  bool obj = i >= ac->n_con;
  int32_t j = i - ac->n_con;
  const xname* nm = obj ? &ac->obj_names[j] : &ac->con_names[i];
  const char* kw = !obj ? "subject to "
                   : ac->obj_sense && ac->obj_sense[j] ? "maximize "
                                                       : "minimize ";
  const char* note = !solver_view && presolve_removed_row(ac, i)
                         ? "  # Eliminated by presolve."
                         : nullptr;
  bool paired = pair_side(ac, i) == 1 && i + 1 < ac->n_con;
  if (paired) {
    xname whole(const_cast<xnode*>(nm->decl()),
                const_cast<setmem*>(nm->subs()), nullptr);
    banner(kw, xwho(&whole), note);
  } else {
    banner(kw, xwho(nm), note);
  }
  body_out(ac, view_of(ac, i));
  if (paired) {
    Fprintf(cmd_out, "\n     complements");
    body_out(ac, view_of(ac, i + 1));
  }
  Fprintf(cmd_out, ";\n\n");
}

// A member of a constraint or objective outside the problem (dropped, or
// left out by the objective command): its heading with the note
// "  # Dropped." and the body its generation left.
void dropped_out(const AC* ac, const convar* d, int32_t k, setmem* sub) {
  const cvgen& g = d->gen;
  bool obj = base_kind(d) == DK_OBJ;
  const char* kw = !obj ? "subject to "
                   : (d->flags & 7) == CF_MAXIMIZE ? "maximize "
                                                    : "minimize ";
  xname nm(const_cast<convar*>(d), sub, nullptr);
  banner(kw, xwho(&nm), "  # Dropped.");
  auto side = [&](int32_t s) {
    row_view v;
    v.obj = obj;
    v.nonlin = g.nonlin ? g.nonlin[s] : nullptr;
    for (const plterm* t = g.pl ? g.pl[s] : nullptr; t; t = t->next)
      v.pls.push_back({t->index, t});
    for (const varref* t = g.lin ? g.lin[s] : nullptr; t; t = vnext(t))
      if (t->index >= 0 && t->index < ac->n_var) v.lin.push_back(*t);
    std::stable_sort(v.lin.begin(), v.lin.end(),
                     [](const varref& a, const varref& b) {
                       return a.index < b.index;
                     });
    if (obj) {
      v.k = g.consts ? g.consts[s] : 0;
    } else {
      double none = g.consts ? g.consts[s] : 0;
      v.lb = gen_lb(g, s, none);
      v.ub = gen_ub(g, s, none);
    }
    return v;
  };
  bool two = d->flags & CV_TWOSLOTS;
  body_out(ac, side(two ? 2 * k : k));
  if (two) {
    Fprintf(cmd_out, "\n     complements");
    body_out(ac, side(2 * k + 1));
  }
  Fprintf(cmd_out, ";\n\n");
}

// Whether d is an algebraic constraint or an objective (rows the command
// writes with bodies of terms).
bool has_rows(const convar* d) {
  uint32_t k = base_kind(d);
  return (k == DK_CON || k == DK_OBJ) && !d->gen.logexpr;
}

// Whether member k of d is outside the problem.
bool member_dropped(const convar* d, int32_t k) {
  if (d->flags & CV_ALLDROPPED) return true;
  int32_t s = (d->flags & CV_TWOSLOTS) ? 2 * k : k;
  return d->gen.member_status && (d->gen.member_status[s] & GS_DROPPED);
}

// ---- Variables --------------------------------------------------------------

// Hands mark every column an expression uses.
template <class Mark>
void nl_vars(const expr* e, Mark& mark) {
  if (!e || opcode(e) == OPNUM) return;
  switch (shape(e)) {
    case SH_BINARY:
    case SH_FUNC2:
      nl_vars(e->L.e, mark);
      nl_vars(e->R.e, mark);
      break;
    case SH_UNARY:
    case SH_FUNC1:
    case SH_TO_NUMBER:
      nl_vars(e->L.e, mark);
      break;
    case SH_SUMLIST:
    case SH_LIST:
      for (const expr* a = e->L.e; a; a = a->next) nl_vars(a, mark);
      break;
    case SH_IF:
      nl_vars(e->L.e, mark);
      nl_vars(e->R.e->L.e, mark);
      nl_vars(e->R.e->R.e, mark);
      break;
    case SH_VARVAL:
      mark(e->L.i >= n_plain_cols ? e->L.i - n_plain_cols : e->L.i);
      break;
    case SH_PLTERM:
      mark(static_cast<const plterm*>(e->L.p)->index);
      break;
    default:
      break;
  }
}

// One column entry: the row and the coefficient, the row complemented
// for a nonlinear occurrence.
using colent = std::pair<int32_t, double>;

// The rows a variable's expansion lists, in its order: objectives first,
// then the constraints sent that are not logical.
template <class F>
void for_expanded_rows(const AC* ac, F row) {
  for (int32_t j = 0; j < ac->n_obj; ++j) row(ac->n_con + j);
  for (int32_t i = 0; i < ac->n_con; ++i)
    if (!is_logical(ac, i) && sent_row(ac, i)) row(i);
}

// The column lists of every variable: objectives first, then constraints;
// in a row, the nonlinear occurrences before the linear terms.
std::vector<std::vector<colent>> vxgen(const AC* ac) {
  std::vector<std::vector<colent>> cols(size_t(std::max(ac->n_var, 0)));
  // One marker per column, shared by the rows and cleared as it is read;
  // a row with no nonlinear or piecewise-linear part leaves it untouched
  // and is not scanned, so linear rows cost their terms only.
  std::vector<char> seen(cols.size(), 0);
  auto vxgen1 = [&](int32_t i) {
    bool marked = false;
    auto mark = [&](int32_t j) {
      if (j >= 0 && size_t(j) < seen.size()) seen[size_t(j)] = 1;
    };
    for (const expr* e = row_nonlin(ac, i); e; e = e->next) {
      nl_vars(e, mark);
      marked = true;
    }
    for (auto [col, t] : row_pls(ac, i)) {
      seen[size_t(col)] = 1;
      marked = true;
    }
    for (size_t j = 0; marked && j < seen.size(); ++j)
      if (seen[j]) {
        cols[j].push_back({~i, 0});
        seen[j] = 0;
      }
    for (const varref& v : vsort(ac, i)) {
      auto& c = cols[size_t(v.index)];
      if (c.empty() || c.back().first != ~i) c.push_back({i, v.coef});
    }
  };
  for_expanded_rows(ac, vxgen1);
  return cols;
}

// Column j's list as vxgen makes it, from the column's own terms and the
// rows' nonlinear and piecewise-linear parts: work in proportion to the
// rows, the column and the nonlinear parts, not to every row's terms.
// Only while the terms are by column alone.
std::vector<colent> vxcol(const AC* ac, int32_t j) {
  std::vector<colent> c;
  std::vector<std::pair<int32_t, double>> lin;
  for (const varref* v = ac->col_terms[j]; v; v = vnext(v))
    lin.push_back({v->index, v->coef});
  std::sort(lin.begin(), lin.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  auto vxcol1 = [&](int32_t i) {
    bool nl = false;
    auto mark = [&](int32_t k) { nl = nl || k == j; };
    for (const expr* e = row_nonlin(ac, i); e && !nl; e = e->next)
      nl_vars(e, mark);
    for (const plterm* t = ac->col_plterms ? ac->col_plterms[j] : nullptr;
         t && !nl; t = t->next)
      nl = t->index == i;
    if (nl) c.push_back({~i, 0});
    auto at = std::lower_bound(
        lin.begin(), lin.end(), i,
        [](const auto& a, int32_t r) { return a.first < r; });
    if (!nl && at != lin.end() && at->first == i) c.push_back(*at);
  };
  for_expanded_rows(ac, vxcol1);
  return c;
}

// The column lists: the first few variables expanded get their own, one
// at a time; more make every column's list at once.  An expand of rows
// alone needs none.
struct lazy_cols {
  const AC* ac;
  std::vector<std::vector<colent>> cols;
  bool made = false;
  int single = 0;
  std::vector<colent> one;
  const std::vector<colent>& of(int32_t j) {
    if (!made && single < 8 && ac->col_terms && !ac->row_terms &&
        !ac->row_plterms) {
      ++single;
      one = vxcol(ac, j);
      return one;
    }
    if (!made) {
      cols = vxgen(ac);
      made = true;
    }
    return cols[size_t(j)];
  }
};

const char* row_name(const AC* ac, int32_t i) {
  return i >= ac->n_con ? xwho(&ac->obj_names[i - ac->n_con])
                        : xwho(&ac->con_names[i]);
}

int int_part(const std::string& s) {
  size_t p = s.find('.');
  return int(p == std::string::npos ? s.size() : p);
}

// Whether column j is a member of a variable that the fix command holds.
bool fixed_member(const AC* ac, int32_t j) {
  auto* d = static_cast<const convar*>(ac->var_names[j].decl());
  if (!d || base_kind(d) != DK_VAR) return false;
  int32_t i = j - d->gen.first_col;
  return i >= 0 && i < d->gen.member_count && member_dropped(d, i);
}

// Whether column j is a member of a variable declared with its
// definition (presolve may not have substituted it yet).
bool defined_member(const AC* ac, int32_t j) {
  auto* d = static_cast<const xnode*>(ac->var_names[j].decl());
  return d && base_kind(d) == DK_VAR && static_cast<const var*>(d)->defcon;
}

void varexpand(const AC* ac, const std::vector<colent>& col_list, int32_t j) {
  Fprintf(cmd_out, "Coefficients of %s:", var_name(ac, j));
  if ((ac->var_status && (ac->var_status[j] & VS_LEFT_OUT) == VS_LEFT_OUT) ||
      fixed_member(ac, j))
    Fprintf(cmd_out, "  # Fixed.");
  else if ((ac->var_status && (ac->var_status[j] & DV_DEFINED)) ||
           defined_member(ac, j))
    Fprintf(cmd_out, "  # Defined variable.");
  else if (!solver_view && presolve_removed_var(ac, j))
    Fprintf(cmd_out, "  # Eliminated by presolve.");
  if (col_list.empty()) {
    Fprintf(cmd_out, "\n\t### None ###\n\n");
    return;
  }
  struct entry {
    std::string name, coef;
    bool nonlin;
  };
  std::vector<entry> ents;
  int wname = 0, wint = 0;
  for (const colent& c : col_list) {
    bool nonlin = c.first < 0;
    int32_t row = nonlin ? ~c.first : c.first;
    entry en{row_name(ac, row), nonlin ? num(0) : num(c.second), nonlin};
    wname = std::max(wname, utflen(en.name.c_str()));
    wint = std::max(wint, int_part(en.coef));
    ents.push_back(std::move(en));
  }
  for (const entry& en : ents) {
    int pad = wname - utflen(en.name.c_str()) + 2 + wint - int_part(en.coef);
    Fprintf(cmd_out, "\n\t%s%*s%s%s", en.name.c_str(), pad, "", en.coef.c_str(),
            en.nonlin ? " + nonlinear" : "");
  }
  Fprintf(cmd_out, "\n\n");
}

// ---- The solver's view for programs (_solexpand) ---------------------------

// A number as the numeric form writes it: hexadecimal floating point, or
// the shortest decimal text under no_hexfp.
void hexnum(double x) { Fprintf(cmd_out, no_hexfp ? "%.g" : "%a", x); }

// Member position of a row's instance among its declaration's instances.
int32_t member_pos(const xname* nm) { return nm->subs() ? nm->subs()->ord : 0; }

// Row i (objectives are rows n_con and up) in the line form: a header,
// the bounds or the objective's constant, the name, then a line per
// linear term with the solver's column numbers.
void solexpand1(const AC* ac, int32_t i) {
  bool obj = i >= ac->n_con;
  int32_t j = i - ac->n_con;
  if (!row_pls(ac, i).empty()) {
    Fprintf(cmd_out,
            "\nSorry, _solexpand does not yet handle piecewise-linear "
            "terms.\n");
    return;
  }
  if (!obj && ac->compl_var && ac->compl_var[i]) {
    Fprintf(cmd_out,
            "\nSorry, _solexpand does not yet handle complemenarity "
            "constraints.\n");
    return;
  }
  const xname* nm = obj ? &ac->obj_names[j] : &ac->con_names[i];
  std::vector<varref> t = vsort(ac, i);
  std::erase_if(t, [](const varref& v) { return v.coef == 0; });
  double lb = obj ? -INFINITY : row_lb(ac, i);
  double ub = obj ? INFINITY : row_ub(ac, i);
  int type = (std::isfinite(lb) ? 1 : 0) | (std::isfinite(ub) ? 2 : 0);
  Fprintf(cmd_out, "%s %d %d %zu %d",
          obj ? (ac->obj_sense && ac->obj_sense[j] ? "Max" : "Min") : "Con",
          int(member_pos(nm)), type, t.size(), row_nonlin(ac, i) ? 1 : 0);
  if (obj) {
    double k = ac->obj_const ? ac->obj_const[j] : 0;
    if (k == 0)
      Fprintf(cmd_out, " 0.");
    else
      Fprintf(cmd_out, " "), hexnum(k);
  } else {
    if (type & 1) Fprintf(cmd_out, " "), hexnum(lb);
    if (type & 2) Fprintf(cmd_out, " "), hexnum(ub);
  }
  Fprintf(cmd_out, " %s\n", xwho(nm));
  for (const varref& v : t) {
    Fprintf(cmd_out, "%d ", int(ac->var_pos ? ac->var_pos[v.index] : v.index));
    hexnum(v.coef);
    Fprintf(cmd_out, "\n");
  }
}

// One row in the command's form.  The second row of a complementarity
// pair comes with the first (expand1).
void row_out(const AC* ac, int32_t i, bool numeric) {
  if (numeric)
    solexpand1(ac, i);
  else if (pair_side(ac, i) != 2)
    expand1(ac, i);
}

// The rows of d (row numbers as row_out takes them, in the problem's
// order, which is member order), with the members outside the problem
// (dropped, or objectives other than the one chosen) in their places
// among them: these, in the model's view only (the solver sees none of
// them), with the heading note "  # Dropped.".
void rows_with_dropped(const AC* ac, const convar* d,
                       const std::vector<int32_t>& rows, bool numeric) {
  size_t next = 0;
  auto subs_of = [&](int32_t i) {
    return i >= ac->n_con ? ac->obj_names[i - ac->n_con].subs()
                          : ac->con_names[i].subs();
  };
  if (!solver_view && !numeric && has_rows(d)) {
    const cvgen& g = d->gen;
    setmem* m = g.members ? g.members->first : nullptr;
    for (int32_t k = 0; k < g.member_count; ++k) {
      setmem* sub = m;
      if (m) m = snext(m);
      if (member_dropped(d, k)) {
        dropped_out(ac, d, k, sub);
        continue;
      }
      for (; next < rows.size() && subs_of(rows[next]) == sub; ++next)
        row_out(ac, rows[next], numeric);
    }
  }
  for (; next < rows.size(); ++next) row_out(ac, rows[next], numeric);
}

// ---- Arguments --------------------------------------------------------------

// Whether d is a scalar declaration whose condition ({if ...}) left it
// ungenerated; then writes the line that says so.
bool if_false(const xnode* d) {
  if ((d->kind & 1) || !d->indexing) return false;
  uint32_t k = base_kind(d);
  if (k != DK_CON && k != DK_OBJ && k != DK_VAR) return false;
  auto* c = static_cast<const convar*>(d);
  if (c->ninst < 0 || c->gen.member_count > 0) return false;
  Fprintf(cmd_out, "# \"{if false}\" prevents generating %s %s.\n",
          k == DK_CON   ? "constraint"
          : k == DK_OBJ ? "objective"
                        : "variable",
          d->name->name);
  return true;
}

void expand_entity(const AC* ac, const xnode* d,
                   lazy_cols* cols, bool numeric) {
  if (if_false(d)) return;
  bool any = false, seen = false;
  if (d->kind == DK_VAR || d->kind == DK_VARI) {
    for (int32_t j = 0; j < ac->n_var; ++j)
      if (ac->var_names[j].decl() == d) {
        seen = true;
        if (!sent_var(ac, j)) continue;
        varexpand(ac, cols->of(j), j);
        any = true;
      }
  } else {
    std::vector<int32_t> rows;
    if (d->kind == DK_OBJ || d->kind == DK_OBJI) {
      for (int32_t j = 0; j < ac->n_obj; ++j)
        if (ac->obj_names[j].decl() == d) {
          rows.push_back(ac->n_con + j);
          any = seen = true;
        }
    } else {
      for (int32_t i = 0; i < ac->n_con; ++i)
        if (ac->con_names[i].decl() == d && !is_logical(ac, i)) {
          seen = true;
          if (!sent_row(ac, i)) continue;
          rows.push_back(i);
          any = true;
        }
    }
    rows_with_dropped(ac, static_cast<const convar*>(d), rows, numeric);
  }
  if (seen && !any)
    Fprintf(cmd_out, "# Presolve completely eliminated %s.\n", d->name->name);
}

// expand without arguments in the model's view: the objectives, the
// logical constraints, then the constraints, each declaration in
// declaration order as when named (its rows with its members outside the
// problem in their places, or the line of a false condition); rows of no
// declaration so walked (defining constraints of defined variables)
// follow in the problem's order.
void expand_all(const AC* ac) {
  std::unordered_map<const xnode*, std::vector<int32_t>> rows;
  std::vector<char> done(size_t(ac->n_con + ac->n_obj), 0);
  for (int32_t j = 0; j < ac->n_obj; ++j)
    rows[ac->obj_names[j].decl()].push_back(ac->n_con + j);
  for (int32_t i = 0; i < ac->n_con; ++i)
    if (!is_logical(ac, i)) rows[ac->con_names[i].decl()].push_back(i);
  auto group = [&](uint32_t kind, bool logical) {
    for (xnode* x = decls; x; x = x->next) {
      // A defined variable's defining rows stand where it is declared.
      if (kind == DK_CON && !logical && base_kind(x) == DK_VAR) {
        const xnode* def = static_cast<const var*>(x)->defcon;
        for (const xnode* k : {static_cast<const xnode*>(x), def})
          if (auto at = rows.find(k); k && at != rows.end())
            for (int32_t i : at->second) {
              row_out(ac, i, false);
              done[size_t(i)] = 1;
            }
        continue;
      }
      if (base_kind(x) != kind) continue;
      auto* d = static_cast<const convar*>(x);
      if (kind == DK_CON && (d->gen.logexpr != nullptr) != logical) continue;
      if (if_false(x)) continue;
      auto at = rows.find(x);
      if (at == rows.end()) {
        rows_with_dropped(ac, d, {}, false);
        continue;
      }
      rows_with_dropped(ac, d, at->second, false);
      for (int32_t i : at->second) done[size_t(i)] = 1;
    }
  };
  group(DK_OBJ, false);
  group(DK_CON, true);
  group(DK_CON, false);
  for (int32_t j = 0; j < ac->n_obj; ++j)
    if (!done[size_t(ac->n_con + j)]) row_out(ac, ac->n_con + j, false);
  for (int32_t i = 0; i < ac->n_con; ++i)
    if (!is_logical(ac, i) && !done[size_t(i)]) row_out(ac, i, false);
}

// The whole problem: in the model's view by declarations (expand_all);
// in the solver's, the objectives, then the rows it sees in its order.
void expand_problem(const AC* ac, bool numeric) {
  if (!solver_view) return expand_all(ac);
  for (int32_t j = 0; j < ac->n_obj; ++j) row_out(ac, ac->n_con + j, numeric);
  if (ac->con_order_sent) {
    for (int32_t k = 0; k < ac->n_con_sent; ++k) {
      int32_t i = ac->con_order_sent[k];
      if (i < ac->n_con && !is_logical(ac, i)) row_out(ac, i, numeric);
    }
  } else {
    for (int32_t i = 0; i < ac->n_con; ++i)
      if (!is_logical(ac, i) && sent_row(ac, i)) row_out(ac, i, numeric);
  }
}

// Member ord of d (-1: not generated): its row or column, found by its
// subscripts.
void expand_member(const AC* ac, const convar* d, int64_t ord,
                   lazy_cols* cols, bool numeric) {
  if (ord < 0) return;
  if (has_rows(d) && ord < d->gen.member_count &&
      member_dropped(d, int32_t(ord))) {
    if (solver_view || numeric) return;
    setmem* sub = nullptr;
    if (d->gen.members) {
      sub = d->gen.members->first;
      for (int64_t k = 0; k < ord && sub; ++k) sub = snext(sub);
    }
    return dropped_out(ac, d, int32_t(ord), sub);
  }
  auto is_member = [&](const xname& nm) {
    if (nm.decl() != d) return false;
    if (!(d->kind & 1) || !nm.subs()) return ord == 0;
    return set_lookup(d->gen.members, const_cast<setmem*>(nm.subs())->tup()) ==
           ord;
  };
  auto unseen = [&](const xname* nm) {
    Fprintf(cmd_out, "\nBotch: %s is not seen by the solver.\n", xwho(nm));
  };
  // Where a member stands when every member of d holds its place (one
  // column, or one row, each, from the first); else the names are searched.
  const cvgen& g = d->gen;
  int64_t at = g.first_col >= 0 && !g.n_in_prob && !(d->flags & CV_TWOSLOTS)
                   ? g.first_col + ord
                   : -1;
  if (d->kind == DK_VAR || d->kind == DK_VARI) {
    if (at >= 0 && at < ac->n_var && is_member(ac->var_names[at])) {
      if (!sent_var(ac, int32_t(at))) return unseen(&ac->var_names[at]);
      return varexpand(ac, cols->of(int32_t(at)), int32_t(at));
    }
    for (int32_t j = 0; j < ac->n_var; ++j)
      if (is_member(ac->var_names[j])) {
        if (!sent_var(ac, j)) return unseen(&ac->var_names[j]);
        return varexpand(ac, cols->of(j), j);
      }
  } else if (d->kind == DK_OBJ || d->kind == DK_OBJI) {
    if (at >= 0 && at < ac->n_obj && is_member(ac->obj_names[at]))
      return row_out(ac, ac->n_con + int32_t(at), numeric);
    for (int32_t j = 0; j < ac->n_obj; ++j)
      if (is_member(ac->obj_names[j]))
        return row_out(ac, ac->n_con + j, numeric);
  } else {
    if (at >= 0 && at < ac->n_con && is_member(ac->con_names[at]) &&
        !is_logical(ac, int32_t(at))) {
      if (!sent_row(ac, int32_t(at))) return unseen(&ac->con_names[at]);
      return row_out(ac, int32_t(at), numeric);
    }
    for (int32_t i = 0; i < ac->n_con; ++i)
      if (is_member(ac->con_names[i]) && !is_logical(ac, i)) {
        if (!sent_row(ac, i)) return unseen(&ac->con_names[i]);
        return row_out(ac, i, numeric);
      }
  }
}

}  // namespace

void expand_cmd(int variant, expr* items, redirect* r, xrecomp* xr) {
  // Without arguments the objectives that objective left out are written
  // too: they are generated with what the command cites.
  if (!items && !variant) {
    get_prob();
    for (xnode* x = decls; x; x = x->next)
      if (auto* d = static_cast<convar*>(x);
          base_kind(x) == DK_OBJ && (x->flags & CV_ALLDROPPED) &&
          d->ninst < 0 && in_current_problem(d))
        dep_note(x->num);
  }
  if (!xcg(0)) return;
  AC* ac = new_ac();
  solver_view = variant != 0;
  bool numeric = variant == 2;
  ac = bring_to(solver_view ? stage::PRESOLVED : stage::COLLECTED, ac);
  if (!ac) return;
  if (solver_view) set_lubs(ac);
  dispfile(r, xr);
  n_plain_cols = ac->n_var;
  rows_found = 0;
  if (!items) {
    expand_problem(ac, numeric);
  } else {
    lazy_cols cols{ac, {}, false, 0, {}};
    compile_start();
    compile_items(items);
    tva_hold h{compile_end(xr)};
    item_visitor v;
    // The current problem (or member) named stands for all of it.
    auto other_problem = [] {
      error(0, "expand problem (other than expand Current)");
      bailout();
    };
    v.whole = [&](convar* d) {
      if (d->kind == DK_PROBI) {
        error(0, "expand subscripted_problem without a subscript");
        bailout();
      }
      if (d->kind != DK_PROB) return expand_entity(ac, d, &cols, numeric);
      if (d != static_cast<xnode*>(cur_prob) &&
          d != static_cast<xnode*>(Current_prob))
        other_problem();
      expand_problem(ac, numeric);
    };
    v.problem_member = [&](problem* p, symbol* const* tuple) {
      if (!is_current_member(p, tuple)) other_problem();
      expand_problem(ac, numeric);
    };
    v.member = [&](convar* d, int64_t ord) {
      expand_member(ac, d, ord, &cols, numeric);
    };
    v.synonym = [&](int k) {
      if (k == 13) {
        error(0, "Cannot expand _scvar.");
        bailout();
      }
      return false;
    };
    items_walk(items, h.t, v);
  }
  terms_by_row.clear();
  terms_by_row.shrink_to_fit();
  fflush(cmd_out);
}

}  // namespace vexo
