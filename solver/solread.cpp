// The solution file reader: the file read in stages, what it holds
// installed as it comes.
#include "solver/solread.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "data/data.h"
#include "eval/eval.h"
#include "frontend/frontend.h"
#include "instance/instance.h"
#include "instance/problem.h"
#include "presolve/presolve.h"
#include "session/cmdfiles.h"
#include "session/session.h"
#include "solver/internal.h"
#include "solver/nlwrite.h"
#include "solver/solve.h"
#include "support/support.h"

namespace vexo {

int32_t prob_suffix_member(problem* p, bool add) {
  if (p->kind == DK_PROBI) {
    if (p != cur_prob || !cur_prob_sub || !p->dindex) return -1;
    int32_t m = int32_t(set_lookup(p->dindex, cur_prob_sub));
    return m >= 0 || !add ? m : val_add(p, cur_prob_sub);
  }
  return p->nvals ? 0 : add ? val_add(p, nullptr) : -1;
}

namespace {

// The solver's message on the command's output; on standard output as
// many leading characters as it had leading backspaces are not shown.
void show_message(const sol_data& d) {
  if (solver_msg <= 0 || d.message.empty()) return;
  size_t skip = cmd_out == stdout ? size_t(d.backspaces) : 0;
  if (skip > d.message.size()) skip = d.message.size();
  Fprintf(cmd_out, "%s\n", d.message.c_str() + skip);
  fflush_stdout();
}

// Option words: the echoed word against the word written.  A word beyond
// nOpts counts as 0, but word 7 as 4 (no permutation suppressed).
int64_t echoed(const sol_data& d, int i) {
  if (i <= d.nopts) return d.opts[i];
  return i == 7 ? 4 : 0;
}

void set_echo(const char* name, const char* value) {
  setoption(name, value);
  Printf("option %s %s;\n", name, value);
  fflush_stdout();
}

void set_echo_lu(const char* name, unsigned long v) {
  char b[32];
  Snprintf(b, sizeof b, "%lu", v);
  set_echo(name, b);
}

// A tolerance echoed in word w, flag bit b, outside the presolve's
// interval [lo, hi): the option is set just inside it.
void unaotweak(int64_t w, int b, double lo, double hi, const char* name,
               double cur) {
  double v = tol_decode(w, b);
  if ((v < lo || v >= hi) && v != cur) {
    char buf[32];
    Snprintf(buf, sizeof buf, "%.3g", 0.95 * v);
    set_echo(name, buf);
  }
}

// The options the solver echoed that differ from those the problem file
// was written with.  Returns false when a needed presolve failed.
bool apply_options(const sol_data& d, AC* ac) {
  int64_t w[10] = {};
  nl_opt_words(ac, w);
  if (d.has_droptol && d.droptol != constraint_drop_tol) {
    char b[32];
    Snprintf(b, sizeof b, "%.g", d.droptol);
    drop_to(stage::CHANGED);
    set_echo("constraint_drop_tol", b);
  }
  if (echoed(d, 1) != w[1]) set_echo_lu("presolve", (unsigned long)d.opts[1]);
  if (d.nopts > 7 && (echoed(d, 8) & 63) != (w[8] & 63))
    set_echo_lu("pl_linearize", (unsigned long)(echoed(d, 8) & 63));
  if (d.nopts > 6) {
    unaotweak(echoed(d, 8), 6, 0, presolve_fixepsmax, "presolve_fixeps",
              presolve_fixeps);
    unaotweak(echoed(d, 7), 4, 0, presolve_intepsmax, "presolve_inteps",
              presolve_inteps);
    unaotweak(echoed(d, 6), 2, 0, presolve_epsmax, "presolve_eps",
              presolve_eps);
  }
  if (d.nopts == 9 && (echoed(d, 9) & 11) != (w[9] & 11)) {
    int64_t x = echoed(d, 9);
    set_echo_lu("substout", (unsigned long)((x & 3) + (x & 8 ? 4 : 0)));
  }
  // Word 9's 4 echoes linelim's bit 0: a value that differs asks for the
  // bit the other way, which matters only where something was eliminated
  // or linelim is 0.  The writer sets 4 for linear eliminations that were
  // off while definitions stood, so a solver that echoes what was written
  // asks for nothing.
  int64_t lin = echoed(d, 9) & 4;
  if (lin != (w[9] & 4) && lin != (linelim & 1 ? 4 : 0) &&
      (ac->n_subst_var || !linelim))
    set_echo_lu("linelim", linelim & 1 ? 0ul : 1ul);
  if (d.nopts > 5 && (echoed(d, 6) & 3) != (w[6] & 3))
    set_echo_lu("relax_integrality", (unsigned long)(echoed(d, 6) & 3));
  if ((echoed(d, 7) & 15) != (w[7] & 15) && (echoed(d, 7) & 15) >= 1)
    set_echo_lu("nl_permute", (unsigned long)((echoed(d, 7) & 15) - 1));
  if (echoed(d, 2) != w[2])
    set_echo_lu("var_bounds", echoed(d, 2) == 2 ? 2ul : 1ul);
  if (!bring_to(stage::PRESOLVED, ac)) return false;
  return true;
}

// A value printed with the solution precision and read back.
double round_value(double x) {
  // Options solution_precision (gfmt, a positive precision) and
  // solution_round (ffmt); neither set: the value as read.
  if ((soln_info.fmt == gfmt && soln_info.active <= 0) || !soln_info.fmt ||
      !std::isfinite(x))
    return x;
  return Strtod(soln_info.fmt(x, soln_info.active, nullptr), nullptr);
}

// Stores v as problem p's value of suffix x (see prob_suffix_member).
void put_prob_suffix(problem* p, suffix* x, double v) {
  int32_t m = prob_suffix_member(p, true);
  if (m < 0) return;
  sufv_put(p, x->classnum, m, v);
}

void sufput(const sol_suffix& s, int* ndecl, AC* ac, bool* status) {
  if (s.bad_name) {
    error(0, "Invalid suffix name \"%.*s\"", int(s.name.size()),
          s.name.c_str());
    return;
  }
  if (!(send_suffixes & 2)) return;
  // The name outlives the file's data: the symbol keeps a copy.
  symbol* name = Symbol(s.name.c_str(), 1);
  suffix* x = suff_named(name);
  if (!x) {
    x = new_suffix(name, nullptr);
    x->add_dir(s.kind & 8 ? SUF_INOUT : SUF_OUT);
    if (!s.table.empty()) x->addtype(SUF_SYMBOLIC);
    if (!(x = x->finish_dcl())) return;
    Printf("%ssuffix %s%s %s;\n", (*ndecl)++ ? "" : "\n", s.name.c_str(),
           s.table.empty() ? "" : " symbolic", s.kind & 8 ? "INOUT" : "OUT");
  }
  if (x == sstatus_suf) *status = true;
  if (!s.table.empty()) {
    std::string opt = s.name + "_table";
    const char* cur = Get_env(opt.c_str());
    if (!cur || s.table != cur) {
      setoption(opt.c_str(), s.table.c_str());
      Printf("\noption %s %q;\n", opt.c_str(), s.table.c_str());
    }
  }
  int k = s.kind & 3;
  if (k == 3) {
    // The problem collected has the one value (row 0).
    double v = 0;
    for (const auto& [i, y] : s.rows)
      if (i == 0) v = y;
    if (ac->prob_link) put_prob_suffix(ac->prob_link, x, v);
    return;
  }
  int32_t n = sizeval(ac, k);
  std::vector<double> vals(size_t(n > 0 ? n : 0), 0.0);
  for (const auto& [i, v] : s.rows)
    if (i >= 0 && i < n) vals[size_t(i)] = v;
  for (int32_t i = 0; i < n; ++i)
    if (const xname* nm = sent_name(ac, k, i))
      suf_put_name(*nm, x, vals[size_t(i)], ac);
}

// The row of member k of constraint c, or -1 when it is outside.
int32_t member_row(constr* c, int32_t k, AC* ac) {
  cvgen& g = c->gen;
  if (g.n_in_prob) {
    if (!g.member_status) figalloc(c);
    k = (g.cmap ? g.cmap : make_cmap(c, ac))[k];
    if (k < 0) return -1;
  }
  return g.first_col + k;
}

// Stores v[0 .. m) as the current values of members k0 .. k0 + m - 1;
// returns how many changed.
int put_values(convar* d, int32_t k0, const double* v, int32_t m) {
  cvgen& g = d->gen;
  if (!g.cur_vals) vval_alloc(d);
  uint8_t* st = g.member_status + k0;
  double* cur = g.cur_vals + k0;
  int n = 0;
  for (int32_t k = 0; k < m; ++k) {
    double x = v[k];
    if ((st[k] & GS_HASVAL) && cur[k] == x) continue;
    cur[k] = x;
    st[k] |= GS_HASVAL;
    ++n;
  }
  return n;
}

// Stores v as member k's current value; true when it changed.
bool put_value(convar* d, int32_t k, double v) {
  return put_values(d, k, &v, 1) != 0;
}

// Copies the duals of c's members (none for a complementarity or a
// declaration wholly left out); returns how many changed.
int copy_con_duals(AC* ac, constr* c) {
  if (c->flags & (CV_TWOSLOTS | CV_ALLDROPPED)) return 0;
  int n = 0;
  const cvgen& g = c->gen;
  if (g.n_in_prob || g.first_col < 0) {
    for (int32_t k = 0; k < g.member_count; ++k) {
      int32_t r = member_row(c, k, ac);
      if (r >= 0 && r < ac->n_con && put_value(c, k, ac->con_duals[r])) ++n;
    }
  } else {
    // Member k is row first_col + k.
    int32_t m = std::min(g.member_count, ac->n_con - g.first_col);
    if (m > 0) n = put_values(c, 0, ac->con_duals + g.first_col, m);
  }
  if (n) solution_values(c);
  return n;
}

}  // namespace

int copy_ov(AC* ac, int primal) {
  int changed = 0;
  if (primal && ac->var_status) {
    for (int32_t i = 0; i < ac->n_var_decl; ++i) {
      auto* v = static_cast<convar*>(ac->var_decls[i]);
      int n = 0;
      for (int32_t k = 0; k < v->gen.member_count; ++k) {
        int32_t col = v->gen.first_col + k;
        // column_value: a column presolve solved out gets its value from
        // its definition, the others the value read back (col_value).
        if (col < ac->n_var && put_value(v, k, column_value(ac, col, cur_tva)))
          ++n;
      }
      if (n) solution_values(v);
      changed += n;
    }
  }
  if (ac->con_duals)
    for (int32_t i = 0; i < ac->n_con_decl; ++i)
      changed += copy_con_duals(ac, static_cast<constr*>(ac->con_decls[i]));
  return changed;
}

int copy_unsent_duals(AC* ac) {
  if (!ac->con_duals) return 0;
  if (!ac->con_pos) return copy_ov(ac, 0);
  int changed = 0;
  for (int32_t i = 0; i < ac->n_con_decl; ++i) {
    auto* c = static_cast<constr*>(ac->con_decls[i]);
    if (c->flags & (CV_TWOSLOTS | CV_ALLDROPPED)) continue;
    const cvgen& g = c->gen;
    // Member k is row first_col + k, unless a map places the rows: such a
    // declaration is copied whole.
    bool unsent = g.n_in_prob || g.first_col < 0;
    int32_t end =
        g.first_col + std::min(g.member_count, ac->n_con - g.first_col);
    for (int32_t r = g.first_col; !unsent && r < end; ++r)
      unsent = ac->con_pos[r] >= ac->n_con_sent;
    if (unsent) changed += copy_con_duals(ac, c);
  }
  return changed;
}

int copy_dpov(AC* ac, int primal) {
  int n = copy_ov(ac, primal);
  auto* sc = static_cast<param*>(Solution_Count);
  if (double* c = sysparam_cell(sc)) set_sysparam(sc, *c + 1);
  return n;
}

void defined_stale(AC* ac) {
  if (!ac->var_status) return;
  for (int32_t c = 0; c < ac->n_var; ++c)
    if (ac->var_status[c] & DV_DEFINED || kept_defined(ac->var_status[c]))
      ac->var_status[c] |= DV_STALE;
}

void zap_cvals() {
  // Defined variables are computed from the columns as the bodies are.
  if (cur_ac) defined_stale(cur_ac);
  for (int k : {XC_CONS, XC_OBJS, XC_LOGCONS}) {
    for (int32_t i = 0; i < xclass[k].n; ++i) {
      cvgen& g = static_cast<convar*>(xclass[k].a[i])->gen;
      if (!g.body_cache || !g.member_status) continue;
      int32_t n =
          g.member_count * (xclass[k].a[i]->flags & CV_TWOSLOTS ? 2 : 1);
      for (int32_t j = 0; j < n; ++j) g.member_status[j] &= ~GS_BODY;
    }
  }
}

namespace {

// The counts a file is read against.
sol_counts counts_of(AC* ac) {
  sol_counts c{};
  c.n_var = ac->n_var_sent;
  c.n_con = ac->n_con_sent;
  c.n_obj = ac->n_obj;
  for (int k = 0; k < 4; ++k) c.ent[k] = sizeval(ac, k);
  return c;
}

// Installs the values of a sound file into the collected problem.
void install_values(const sol_data& d, AC* ac) {
  reduced_costs_forget(ac);
  // With every row removed by presolve the solver has no dual to give;
  // the removed rows' duals are recovered from zeros (fixed_duals).
  if (d.duals.empty() && ac->n_con_sent == 0 && ac->n_con > 0 &&
      !d.primals.empty() && !ac->con_duals)
    ac->con_duals = static_cast<double*>(new_mblk(ac->con_class, 1));
  if (!d.duals.empty()) {
    if (!ac->con_duals)
      ac->con_duals = static_cast<double*>(new_mblk(ac->con_class, 1));
    // A dual read is also the row's starting dual for the next write, as
    // a primal value read is its column's (var_init_val).
    for (size_t i = 0; i < d.duals.size(); ++i) {
      int32_t r = ac->con_order_sent ? ac->con_order_sent[i] : int32_t(i);
      if (r < 0 || r >= ac->n_con) continue;
      ac->con_duals[r] = round_value(d.duals[i]);
      if (ac->con_init_dual) ac->con_init_dual[r] = ac->con_duals[r];
    }
  }
  if (!d.primals.empty()) var_init_make(ac);
  for (size_t i = 0; i < d.primals.size(); ++i) {
    int32_t c = ac->var_order ? ac->var_order[i] : int32_t(i);
    if (c >= 0 && c < ac->n_var)
      ac->var_init_val[c] = round_value(d.primals[i]);
  }
  // The values of solved-out columns follow the new ones.
  if (!d.primals.empty()) defined_stale(ac);
}

double counter(param* p) {
  double* c = sysparam_cell(p);
  return c ? *c : 0;
}

}  // namespace

int read_soln(char* stub, char* end_of_stub, redirect*) {
  if (pipeline.need_prob) get_prob();
  name_error_block("error_soln");
  set_result(-1);
  set_sparam(solve_message, "?");
  struct unstub {
    char* e;
    ~unstub() {
      if (e) *e = 0;
    }
  } u{end_of_stub};
  if (end_of_stub) std::strcpy(end_of_stub, ".sol");
  AC* ac = new_ac();
  if (!bring_to(stage::PRESOLVED, ac)) return SOL_PRESOLVE_FAILED;
  if (settled_message()) {
    known_result();
    return 0;
  }
  // A signal that interrupts the open (a pipe without a writer yet) is
  // acted on; an interrupt ends the read.
  int fd;
  int brk = gotbreak;
  while ((fd = open(stub, O_RDONLY | O_CLOEXEC)) < 0 && errno == EINTR) {
    signal_point();
    if (gotbreak != brk) return SOL_BAD;
  }
  if (fd < 0) {
    set_sysparam(solve_exitcode, 65536);
    serror("can't open %s\n", stub);
    mark_rc(2);
    return SOL_CANT_OPEN;
  }
  struct closer {
    int fd;
    ~closer() { close(fd); }
  } cl{fd};
  sol_data d;
  sol_reader rd;
  sol_begin(&rd, stub, fd, nullptr, 0, &d);
  sol_read_head(&rd);
  if (d.message_read) {
    set_sparam(solve_message, d.message.c_str());
    show_message(d);
    set_sysparam(last_solno, counter(last_solno) + 1);
  }
  int ndecl = 0;
  bool status = false;
  // A read that fails after the values began to arrive keeps those read:
  // they are copied into the declarations.  An interrupt stops the read
  // without a complaint; the command reports the break.
  auto failed = [&] {
    if (!d.duals.empty() || !d.primals.empty()) {
      install_values(d, ac);
      copy_ov(ac, 1);
      zap_cvals();
    }
    if (d.interrupted) return d.err;
    serror("%s\n", d.errmsg.c_str());
    mark_rc(2);
    return d.err;
  };
  if (d.err) return failed();
  // Echoed options may bring another presolve: the values are counted
  // against the problem sent then.
  if (d.has_opts && !apply_options(d, ac)) return SOL_PRESOLVE_FAILED;
  sol_counts counts = counts_of(ac);
  if (sol_read_values(&rd, counts)) return failed();
  // The values before the line stand; the line is reported.
  if (d.has_extra)
    error(0, "Bug: extra line in %s:\n%s", stub, d.extra.c_str());
  sol_suffix suf;
  int more;
  while ((more = sol_read_suffix(&rd, counts, &suf)) > 0)
    sufput(suf, &ndecl, ac, &status);
  if (more < 0) return failed();
  install_values(d, ac);
  set_result(d.has_result ? d.result : -1);
  if (d.has_objno) note_objective_outcome(ac, d.objno);
  copy_dpov(ac, 1);
  if (!d.primals.empty()) set_sysparam(primal_solno, counter(last_solno));
  if (!d.duals.empty()) set_sysparam(dual_solno, counter(last_solno));
  if (status) set_sysparam(status_solno, counter(last_solno));
  zap_cvals();
  int objno = d.has_objno ? d.objno : 0;
  if (solver_msg > 0) {
    if (objno == -1) {
      Fprintf(cmd_out, "Objective = find a feasible point.\n");
    } else if (objno >= 0 && objno < ac->n_obj) {
      if (ac->n_obj > 1 && ac->obj_names)
        Fprintf(cmd_out, "Objective = %s\n", obj_name(ac, objno));
    } else {
      if (ac->n_obj) Fprintf(cmd_out, "\n Invalid objno = %d\n", objno);
      objno = 0;
    }
    fflush_stdout();
  }
  ac->obj_no = objno;
  if (!d.primals.empty()) havesol |= 1;
  if (!d.duals.empty()) havesol |= 2;
  return 0;
}

}  // namespace vexo
