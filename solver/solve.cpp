// The `solve`, `solution` and `shell` commands, the stub of the problem
// file, and the `check` command.
#include "solver/solve.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "compiler/compiler.h"
#include "eval/eval.h"
#include "frontend/frontend.h"
#include "instance/instance.h"
#include "instance/problem.h"
#include "presolve/presolve.h"
#include "session/cmdfiles.h"
#include "session/session.h"
#include "solver/nlwrite.h"
#include "solver/output.h"
#include "solver/randwarn.h"
#include "solver/solread.h"
#include "support/support.h"

namespace vexo {

int show_files;
int havesol;

namespace {

// The stub of the last write (winfo): its kind (0 a user stub from
// outopt, 1 a temporary stub of a solve, 2 a debug stub), its text (the
// format letter, then the stub), and the value of outopt a solve replaced.
// Module state outside the pools: `reset` leaves the temporary files to
// remove.
int stub_kind;
std::string stub_text;
std::string saved_outopt;
int ndebug;
// A problem settled without a solver: its message (with "." appended) and
// result code, or an empty message.
std::string settled_msg;
int settled_code;
// The form letter of the file write_cmd1 writes, while it presolves; 0
// outside (form_to_come).
char write_form;

const char* const tempfile_exts[12] = {"sol", "nl",  "adj", "col",
                                       "env", "fix", "mps", "out",
                                       "row", "slc", "spc", "unv"};

// Every check statement queued to run again, _check_failures from 0.
void queue_checks() {
  for (int32_t i = 0; i < xclass[XC_CHECKS].n; ++i) {
    xnode* k = xclass[XC_CHECKS].a[i];
    dep_note(k->num);
    k->xr.instamp = nextgenlev;
  }
  if (double* c = sysparam_cell(check_failures)) {
    *c = 0;
    ts_update(check_failures, 0);
  }
}

// The solver's name without its directory.
std::string solver_base() {
  const char* s = std::strrchr(solver, '/');
  return s ? s + 1 : solver;
}

// Option name of the solver's own setting (suffix "_oopt" and the like),
// or null.
const char* solver_option(const char* suffix) {
  return Get_env((solver_base() + suffix).c_str());
}

}  // namespace

char form_to_come() { return write_form ? write_form : outopt[0]; }

void solve_reset() {
  write_form = 0;
  settled_msg.clear();
  settled_code = 0;
  havesol = 0;
  if (!include_depth) ndebug = 0;
}

void forget_solution() { havesol = 0; }

void tempfile_zap() {
  if (stub_kind != 1 || stub_text.size() < 2) return;
  for (const char* e : tempfile_exts) {
    std::string name = stub_text.substr(1) + "." + e;
    std::remove(name.c_str());
  }
}

int check_cmd() {
  queue_checks();
  return xcg(0) != nullptr;
}

void reset_check() {
  for (int32_t i = 0; i < xclass[XC_CHECKS].n; ++i)
    xclass[XC_CHECKS].a[i]->xr.stamp = -1;
}

// ---- Outcomes.

void set_result(double num) {
  set_sysparam(solve_result_num, num);
  if (num < 0) {
    set_sparam(solve_result, "?");
    return;
  }
  cstr* t = cs_sufvalue(num, &solve_result_table);
  set_sparam(solve_result, t->text());
  zap_cstr(&t);
}

void fflush_stdout() {
  if (blockmode) {
    blockstart(blockname);
    return;
  }
  std::fflush(stdout);
  if (log_file && log_file_flush) std::fflush(log_file);
}

const char* settled_message() {
  return settled_msg.empty() ? nullptr : settled_msg.c_str();
}

const char* obj_name(AC* ac, int j) { return xwho(&ac->obj_names[j]); }

namespace {

// The outcome published now, copied into s (its old texts released).
void fill_outcome(objsolve& s) {
  s.result_num = int32_t(*sysparam_cell(solve_result_num));
  s.exitcode = int32_t(*sysparam_cell(solve_exitcode));
  zap_cstr(&s.result);
  zap_cstr(&s.message);
  s.result = sparam_value(solve_result);
  s.message = sparam_value(solve_message);
  if (s.result) ++s.result->refcnt;
  if (s.message) ++s.message->refcnt;
}

// The outcome record of the current problem (of its current member when
// indexed, by ordinal in its indexing set), made or grown on first use;
// null when no member is chosen.
objsolve* problem_outcome() {
  problem* p = cur_prob;
  if (!p) return nullptr;
  int64_t k = 0, n = 1;
  if (p->kind == DK_PROBI) {
    set* s = subscript_set(p);
    if (!s || !cur_prob_sub) return nullptr;
    k = set_lookup(s, cur_prob_sub);
    if (k < 0) return nullptr;
    n = std::max<int64_t>(s->nmem, k + 1);
  }
  size_t have = p->solves ? (size_t{8} << p->solvesk) / sizeof(objsolve) : 0;
  if (size_t(k) >= have) {
    int cls = htcl(sizeof(objsolve) * size_t(n));
    auto* a = static_cast<objsolve*>(new_mblk(cls, 1));
    std::memset(static_cast<void*>(a), 0, size_t{8} << cls);
    if (p->solves) {
      std::memcpy(static_cast<void*>(a), p->solves, sizeof(objsolve) * have);
      del_mblk(p->solvesk, p->solves);
    }
    p->solves = a;
    p->solvesk = cls;
  }
  return &p->solves[k];
}

// The current problem keeps the outcome published now (`p.result` and
// the like show it after other problems have been solved).
void note_problem_outcome() {
  if (objsolve* s = problem_outcome()) fill_outcome(*s);
}

}  // namespace

void note_objective_outcome(AC* ac, int objno) {
  if (objno < 0 || objno >= ac->n_obj || !ac->obj_names) return;
  const xname& n = ac->obj_names[objno];
  auto* o = static_cast<convar*>(n.decl());
  if (!o || o->gen.member_count <= 0) return;
  // The member by its subscript: members left out of the problem leave
  // gaps that objno - first_col would not skip.
  int32_t k = n.subs() ? n.subs()->ord : 0;
  if (k < 0 || k >= o->gen.member_count) return;
  cvgen& g = o->gen;
  if (!g.solves)
    g.solves = static_cast<objsolve*>(
        new_mblk(htcl(sizeof(objsolve) * size_t(g.member_count)), 1));
  fill_outcome(g.solves[k]);
}

void known_result() {
  set_sparam(solve_message, settled_msg.c_str());
  set_result(settled_code);
  set_sysparam(solve_exitcode, 0);
  AC* ac = new_ac();
  for (int j = 0; j < ac->n_obj; ++j) note_objective_outcome(ac, j);
  note_problem_outcome();
}

namespace {

// The stub of a solve: "%c%s_%d" for a debug stub, else the temporary
// "%c%s%sat%lu" in TMPDIR.
void make_solve_stub() {
  const char* oopt = solver_option("_oopt");
  if (*debug_stub) {
    char letter = oopt && *oopt ? *oopt : 'g';
    stub_text = letter + std::string(debug_stub) + "_" + std::to_string(ndebug);
    stub_kind = 2;
    return;
  }
  char letter = oopt && *oopt ? *oopt : 'b';
  std::string dir = tmpdir ? tmpdir : "";
  char last = dir.empty() ? 0 : dir.back();
  if (!dir.empty() && last != '/' && last != ':' && last != '\\') dir += '/';
  stub_text = letter + dir + "at" + std::to_string(get_pid());
  stub_kind = 1;
}

// The value of the objective whose term lists the collection took over
// (obj_taken), as co_val sums it from the member: the constant, then each
// term at its column's value, in the order of columns its list had.
double taken_objective_value(AC* ac, constr* o, int32_t k, TVA* t) {
  double v = o->gen.consts ? o->gen.consts[k] : 0;
  if (!std::isfinite(v) || !ac->col_terms) return v;
  int32_t n = ac->n_var;
  for (int32_t i = 0; i < n; ++i) {
    int32_t j = obj_taken.descending ? n - 1 - i : i;
    for (const varref* r = ac->col_terms[j]; r; r = vnext(r))
      if (r->index == obj_taken.row) v += r->coef * column_value(t->ac, j, t);
  }
  return v;
}

}  // namespace

// ";\nobjective NAME = VALUE" for the one objective of a settled problem.
static std::string objective_text(AC* ac) {
  const xname& n = ac->obj_names[0];
  auto* o = static_cast<constr*>(n.decl());
  if (!o) return "";
  tva_hold own{nullptr};
  TVA* t = cur_tva && cur_tva->ac == ac ? cur_tva : (own.t = new_tva());
  int32_t k = n.subs() ? n.subs()->ord : 0;
  const cvgen& g = o->gen;
  // A value co_val keeps is read as co_val would.
  bool cached =
      g.body_cache && g.member_status && (g.member_status[k] & GS_BODY);
  double v = obj_taken.row >= 0 && !cached ? taken_objective_value(ac, o, k, t)
                                           : co_val(o, k, t);
  char buf[64];
  Snprintf(buf, sizeof buf, "%.*g", objective_precision, v);
  return std::string(";\nobjective ") + xwho(&n) + " = " + buf;
}

const char* no_vars(AC* ac) {
  settled_msg.clear();
  settled_code = 0;
  // Random variables are no decision variables (presolve sends them
  // apart): a problem with only random ones has nothing for a solver to
  // decide.
  bool rows = ac->n_con + ac->n_obj > 0;
  if (ac->n_var_sent > 0) return nullptr;
  bool decision = ac->n_rand_var > 0;
  const char* msg;
  int code = 0;
  if (pipeline.infeasible) {
    msg = "Infeasible constraints determined by presolve";
    code = 299;
  } else if (xclass[XC_ALLVARS].n == 0) {
    msg = "No variables declared";
  } else if (cur_pinfo && cur_pinfo->decls && cur_pinfo->decls->nmem == 0) {
    msg = "The current problem is empty";
  } else if (rows && ac->n_con <= ac->n_defvar) {
    msg = ac->n_con > 0 && ac->n_con == ac->n_defvar
              ? "No variables used after elimination of defined variables"
              : "No variables used";
  } else if (rows && ac->n_var > ac->n_rand_var &&
             ac->n_var_fixcmd == ac->n_var - ac->n_rand_var) {
    msg = decision ? "All decision variables fixed" : "All variables fixed";
    code = 99;
  } else if (rows && ac->n_var_fixused > 0 &&
             ac->n_var_fixused == ac->n_var_used) {
    // The variables left out are used nowhere.
    msg = decision ? "All relevant decision variables fixed"
                   : "All relevant variables fixed";
    code = 99;
  } else if (rows) {
    // Presolve removed every variable.
    msg = "Solution determined by presolve";
    code = 99;
  } else if (xclass[XC_CONS].n + xclass[XC_OBJS].n == 0) {
    msg = "No constraints or objectives";
  } else {
    msg = "All constraints and objectives dropped";
  }
  settled_msg = msg;
  // The defined variables follow the columns presolve settled, as they
  // follow a solver's.
  if (pipeline.trans_state != stage::SETTLED) defined_stale(ac);
  if (code == 99 && ac->n_obj == 1 && !at_eof) settled_msg += objective_text(ac);
  settled_msg += ".";
  settled_code = code;
  // A problem settled before (SETTLED: no change since) keeps its solution
  // and recovered duals; only the first settling makes them.
  if ((code == 99 || code == 299) && pipeline.trans_state != stage::SETTLED) {
    if (code == 99) {
      // No solver gives duals: every row's is recovered from zeros.
      set_need_fd(1);
      reduced_costs_forget(ac);
      if (ac->n_con > 0) {
        if (!ac->con_duals)
          ac->con_duals = static_cast<double*>(new_mblk(ac->con_class, 1));
        else
          std::memset(ac->con_duals, 0, sizeof(double) * size_t(ac->n_con));
      }
    }
    double n = *sysparam_cell(last_solno) + 1;
    set_sysparam(last_solno, n);
    set_sysparam(primal_solno, n);
  }
  return settled_msg.c_str();
}

namespace {

// The reason presolve gives for an infeasible problem.
const char* infeasible_reason() {
  return pipeline.infeasible == INFEAS_NO_SOLUTION
             ? "presolve finds no feasible solution possible"
             : "presolve finds a nonsquare complementarity system";
}

// Why the translation may not be sent, or null: errors while collecting
// or presolving, else the infeasibility presolve found (why, or null).
const char* translation_verdict(const char* why) {
  return trans_rc > 1 ? "of errors" : why;
}

// The command is not carried out, for the reason given (an error).
void refuse(const char* cmdname, const char* reason) {
  serror("Ignoring %s command because\n%s.\n", cmdname, reason);
  mark_rc(2);
}

// Commands typed at the top level of an interactive session.
bool typed_interactively() { return interactive && reading_stdin(); }

// show_files set for one write, put back however the write ends.
struct show_files_hold {
  int saved = show_files;
  explicit show_files_hold(int flags) { show_files = flags; }
  ~show_files_hold() { show_files = saved; }
  show_files_hold(const show_files_hold&) = delete;
  show_files_hold& operator=(const show_files_hold&) = delete;
};

// "No .nl file written" when flags ask for it; the problem is settled.
int settled_write(int flags) {
  if (flags & 2) Printf("No .nl file written:  no variables used.\n");
  return 0;
}

}  // namespace

int write_cmd1(int flags, const char* text, int cmd) {
  name_error_block("error_write");
  queue_checks();
  if (pipeline.need_prob) get_prob();
  if (session_rc <= 3) clear_rc();
  const char* cmdname = cmd ? "write" : "solve";
  int fail = 2;
  if (xcg(0) && !session_rc) {
    AC* ac = new_ac();
    stage entry_state = pipeline.trans_state;
    // Below PRESOLVED presolve runs afresh, and its verdict (infeasible,
    // bad_bounds) replaces what an earlier presolve found: an option
    // such as presolve or presolve_eps changed since takes effect.
    {
      struct form_held {
        explicit form_held(char c) { write_form = c; }
        ~form_held() { write_form = 0; }
      } held((flags & 1) ? 'b' : text ? text[0] : outopt[0]);
      ac = bring_to(stage::PRESOLVED, ac);
    }
    if (!ac) goto failed;
    changes_sent();
    // A settled problem has no file to write; a solve publishes its known
    // result.  A write of one settled as infeasible says so each time.
    if (pipeline.trans_state == stage::SETTLED &&
        (!pipeline.infeasible || (flags & 1)))
      return settled_write(flags);
    // An infeasible problem is not sent; the outcome says why.
    const char* why = nullptr;
    if ((infeas_clear & 3) == 3) {
      set_infeasible(0);
    } else if (pipeline.infeasible) {
      why = infeasible_reason();
      settled_msg = why;
      settled_code = 299;
      known_result();
      if (infeas_clear & 2) set_infeasible(0);
      // Typed at the terminal, the problem goes to the solver all the
      // same; one settled without variables has nothing to go.
      if ((infeas_clear & 1) && pipeline.trans_state != stage::SETTLED &&
          typed_interactively()) {
        set_infeasible(0);
        why = nullptr;
      }
    }
    if (const char* reason = translation_verdict(why)) {
      if (reason != why || !(flags & 1) || entry_state < stage::PRESOLVED) {
        refuse(cmdname, reason);
      } else {
        Printf("%s\n", reason);
      }
      return 1;
    }
    if (pipeline.trans_state == stage::SETTLED) return settled_write(flags);
    char bbuf[160];
    if (bad_bounds) {
      std::snprintf(bbuf, sizeof bbuf,
                    "presolve finds inconsistent bounds:\n\tto use averaged "
                    "bounds, increase option presolve_eps\n\tto at least %.g",
                    preeps2);
      refuse(cmdname, bbuf);
      return session_rc | 2;
    }
    // Suffix values sent to the solver must satisfy their conditions, and
    // a stochastic problem the rules of its stages.
    if (randwarnings(ac)) {
      mark_rc(2);
      return session_rc | 2;
    }
    if (!(flags & 1)) {
      if (text) setoption("outopt", text);
      stub_kind = 0;
      stub_text = outopt;
      // The write's flags say whether each file written is named.
      show_files_hold hold{flags};
      write_problem(ac);
      return pipeline.trans_state == stage::PRESOLVED ? 1 : 0;
    }
    if (!*solver) {
      serror("No solver specified:  option solver is ''.\n");
      mark_rc(2);
      return session_rc | 2;
    }
    saved_outopt = outopt;
    std::string saved_aux = auxfiles ? auxfiles : "";
    const char* aux = solver_option("_auxfiles");
    if (aux) setoption("auxfiles", aux);
    make_solve_stub();
    setoption("outopt", stub_text.c_str());
    try {
      show_files_hold hold{flags | (stub_kind == 1 ? 4 : 0)};
      write_problem(ac);
    } catch (...) {
      setoption("outopt", saved_outopt.c_str());
      throw;
    }
    if (aux) setoption("auxfiles", saved_aux.c_str());
    if (pipeline.trans_state == stage::PRESOLVED) {
      setoption("outopt", saved_outopt.c_str());
      return 1;
    }
    if (havesol && !reset_initial_guesses && Ig_Count)
      set_sysparam(static_cast<param*>(Ig_Count),
                   *sysparam_cell(static_cast<param*>(Solution_Count)));
    return 0;
  }
failed:
  if (text && !std::strcmp(text, "0") && fail <= 1) {
    clear_rc();
    return 0;
  }
  mark_rc(2);
  return session_rc;
}

void write_cmd(expr** pe, xrecomp* xr) {
  if (Serving) {
    cantserve("write", nullptr);
    return;
  }
  if (!*pe) {
    write_cmd1(show_write_files > 0 ? 2 : 0, nullptr, 1);
    return;
  }
  cstr* name = rdfname(pe, xr);
  write_cmd1(show_write_files & 2, name->text(), 1);
  zap_cstr(&name);
}

// With two variable-bound sets the file holds the first, whose rows
// depend on the drop tolerance: outside the interval presolve left, the
// written problem no longer matches the option.
static bool droptol_outside() {
  return pass_lub1 < 2 && vb_need == 3 &&
         (constraint_drop_tol < vb_Ltol || constraint_drop_tol > vb_Utol ||
          (constraint_drop_tol == vb_Utol && vb_Utol > 0));
}

int must_write() {
  if (pipeline.trans_state != stage::WRITTEN) return 1;
  // Only an nl file written last can be handed to a solver: after an MPS
  // file (or MPS text) the problem is written again.
  if (stub_text.empty() || (stub_text[0] != 'g' && stub_text[0] != 'b'))
    return 1;
  if (droptol_outside()) return 1;
  int wanted = (havesol && !reset_initial_guesses ? 2 : 0) +
               (pass_lub1 >= 2 ? 4 : 0);
  if (dual_initial_guesses && (ig_state & ~1) == wanted) {
    if (n_dig < 0) n_dig = digcount(new_ac());
    if (n_dig > 0) ++wanted;
  }
  if (wanted == ig_state &&
      (reset_initial_guesses ||
       (!var_changes && (!con_changes || !dual_initial_guesses))))
    return 0;
  return 1;
}

namespace {

// Reads a solution file as the `solution` command does; returns the
// reader's code, published.
int read_named(char* name) {
  int c = read_soln(name, nullptr, nullptr);
  if (c) {
    set_result(c);
    if (shell_ecm[1] < 1024) gotbreak = 1;
  }
  note_problem_outcome();
  return c;
}

// The -x limit is (nearly) reached: the session ends before the command.
void time_limit_check(const char* what) {
  if (xoption > 0 && e_time() >= xoption - 4) {
    Printf("\nSuppressing VEXO \"%s\" command and terminating due to "
           "command-line option \"-x %g\".\n",
           what, xoption);
    tempfile_zap();
    myexit(3);
  }
}

}  // namespace

void solve(symbol* name, expr* subscript, redirect* r, xrecomp* xr) {
  if (name) {
    auto* d = static_cast<xnode*>(name->binding);
    if (d && (d->kind == DK_PROB || d->kind == DK_PROBI))
      problem_cmd(static_cast<problem*>(d), subscript, xr);
    else {
      // The member is looked up among the generated ones: the objective
      // is cited so that generation makes them, as the objective command
      // cites it.
      if (subscript) dep_note(d->num);
      objective(static_cast<convar*>(d), subscript, xr);
    }
  }
  if (pipeline.need_prob) get_prob();
  set_result(-1);
  set_sparam(solve_message, "?");
  // However the command ends, the problem keeps what it published.
  struct keep_outcome {
    ~keep_outcome() { note_problem_outcome(); }
  } keep;
  time_limit_check("solve");
  dispfile(r, xr);
  // Rows the drop tolerance kept or relaxed are settled from collection
  // on: a tolerance outside the interval needs the problem made afresh.
  if (pipeline.trans_state == stage::WRITTEN && droptol_outside())
    drop_to(stage::CHANGED);
  bool reuse = pipeline.trans_state == stage::WRITTEN && !must_write();
  if (pipeline.trans_state == stage::WRITTEN && !reuse)
    set_trans_state(stage::PRESOLVED);
  if (*debug_stub && !reuse) {
    ++ndebug;
    std::string sol = std::string(debug_stub) + "_" + std::to_string(ndebug) +
                      ".sol";
    if (FILE* f = std::fopen(sol.c_str(), "r")) {
      std::fclose(f);
      read_named(sol.data());
      return;
    }
  }
  int was5 = pipeline.trans_state == stage::SETTLED;
  // A command abandoned on the way (a failed write or read among the ways)
  // takes the solve's temporary files with it, as its end does below.
  struct zap_on_abort {
    int unwinding = std::uncaught_exceptions();
    ~zap_on_abort() {
      if (std::uncaught_exceptions() > unwinding && !(debug_flags & 1))
        tempfile_zap();
    }
  } zap;
  if (!reuse && write_cmd1(1, nullptr, 0)) return;
  if (pipeline.trans_state == stage::SETTLED) {
    known_result();
    if (solver_msg > 0 && was5) Printf("%s\n", settled_msg.c_str());
    return;
  }
  name_error_block("error_solve");
  if (const char* reason = translation_verdict(nullptr)) {
    refuse("solve", reason);
    return;
  }
  if (!*solver) {
    serror("No solver specified:  option solver is ''.\n");
    mark_rc(2);
    return;
  }
  if (reuse) saved_outopt = outopt;
  // The solver reads the stub without its format letter.
  std::string stub = stub_text.substr(1);
  if (stub_kind == 1) std::remove((stub + ".sol").c_str());
  set_trans_state(stage::PRESOLVED);
  static char vexo_flag[] = "-VEXO";
  char* args[5] = {nullptr, const_cast<char*>(solver), stub.data(), vexo_flag,
                   nullptr};
  // A front end that runs the solver gets the options in "<stub>.env".
  std::string envfile = guisolve ? stub + ".env" : "";
  int code = run1(solver, args + 1, envfile.c_str(), r, xr, 1, Time_params);
  if (code == RUN_BROKEN) {
    // An interrupt during the work before the run: no solver started; the
    // command loop reports the break.
  } else if (code) {
    set_sysparam(solve_exitcode, code);
    set_result(999);
  } else {
    set_sysparam(solve_exitcode, 0);
    std::string buf = stub;
    buf.resize(stub.size() + 8);
    int c = read_soln(buf.data(), buf.data() + stub.size(), nullptr);
    if (c) {
      set_result(c);
      if (shell_ecm[1] < 1024) gotbreak = 1;
    }
  }
  if (debug_flags & 1) {
    Printf("stub %s\n", stub.c_str());
  } else {
    tempfile_zap();
  }
  if (stub_kind) setoption("outopt", saved_outopt.c_str());
  fflush_stdout();
}

void solution(expr** pe, xrecomp* xr) {
  queue_checks();
  if (pipeline.trans_state == stage::NOTHING) {
    Process(3);
  } else if (!xcg(0)) {
    return;
  }
  if (!stage_reached(stage::PRESOLVED) && !bring_to(stage::PRESOLVED, new_ac()))
    return;
  // Values read into a translation that went wrong would mislead.
  if (const char* reason = translation_verdict(nullptr)) {
    refuse("solution", reason);
    return;
  }
  if (pipeline.trans_state == stage::SETTLED) return;
  cstr* name = rdfname(pe, xr);
  // A server reads no file outside its folder, as include does.
  if (Serving && badfname(name->text()))
    cantserve("nonalphanumeric ", "file names");
  else
    read_named(name->text());
  zap_cstr(&name);
  if (pipeline.trans_state == stage::WRITTEN && havesol) {
    var_changes += havesol & 1;
    con_changes += (havesol >> 1) & 1;
  }
}

void shell_cmd(expr** pe, redirect* r, xrecomp* xr) {
  if (Serving) {
    cantserve("shell", nullptr);
    return;
  }
  time_limit_check("shell");
  const char* sh = shell_name && *shell_name ? shell_name : "/bin/sh";
  cstr* text = nullptr;
  static char dash_c[] = "-c";
  char* args[5] = {nullptr, const_cast<char*>(sh), nullptr, nullptr, nullptr};
  if (*pe) {
    text = Litval(pe, xr);
    args[2] = dash_c;
    args[3] = text->text();
  }
  int status = run1(sh, args + 1, shell_env_file ? shell_env_file : "", r, xr,
                    0, Time_params + T_SHELL);
  if (status != RUN_BROKEN) set_sysparam(shell_exitcode, status);
  zap_cstr(&text);
}

}  // namespace vexo
