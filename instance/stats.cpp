// Problem statistics on the display stream.
#include "instance/stats.h"

#include <cstdio>
#include <cstring>

#include "instance/ac.h"
#include "presolve/presolve.h"
#include "report/prex.h"
#include "session/cmdfiles.h"
#include "session/session.h"
#include "support/support.h"

namespace vexo {

// The plural ending of a count.
static const char* plural(int64_t n) { return n == 1 ? "" : "s"; }

// Each bound is shown with a margin: low is scaled by 0.8 and high by 1.2. For example, low 1e-6
// and high 1e-5 print "< 8e-07 or >= 1.2e-05".
void epsprint(double low, double high, double max, const char* name) {
  // A high above max is dropped before the test for nothing to say, so a problem with only such a
  // high prints nothing.
  if (high > max) high = 0;
  if (low == 0 && high == 0) return;
  char line[256];
  int n = Snprintf(line, sizeof line, "Setting $presolve_%s", name);
  if (low != 0)
    n += Snprintf(line + n, sizeof line - size_t(n), " < %.3g", low * 0.8);
  // The upper part is built apart. If adding it would pass display_width, the first part is
  // printed on a line of its own and the upper part starts a fresh line.
  if (high != 0) {
    char t[64];
    int m = Snprintf(t, sizeof t, "%s >= %.3g", low != 0 ? " or" : "",
                     high * 1.2);
    if (n + m > display_width) {
      Fprintf(cmd_out, "%s\n", line);
      n = 0;
    }
    n += Snprintf(line + n, sizeof line - size_t(n), "%s", t);
  }
  // The closing words stay on the same line only while more than 30 columns remain before
  // display_width; otherwise they start a new line.
  Fprintf(cmd_out, "%s%scould change presolve results.\n\n", line,
          n < display_width - 30 ? " " : "\n");
}

// Lines 2 to 7: what presolve, substitution and linearisation changed.
static void changes(const AC* ac) {
  // Logical constraints presolve turned into algebraic rows count as
  // algebraic ones.
  int L = ac->n_logical - ac->n_logical_sent - ac->n_pre_log_alg_con;
  // K counts algebraic constraints received, added ones and logical ones turned algebraic
  // included, less those sent, substituted away or logical. For example, 10 + 2 + 0 - (1 + 3 + 6)
  // leaves 2 eliminated.
  int K = (ac->n_con + ac->n_con_added + ac->n_pre_log_alg_con) -
          (ac->n_subst_var + ac->n_logical + ac->n_con_sent);
  // V is the count of variables that were neither sent nor substituted, so presolve removed them.
  int V = ac->n_var - (ac->n_var_sent + ac->n_subst_var);
  bool changed = false;
  // The first two branches leave the sentence open for the variable count below; with L and K both
  // 0 but V nonzero it reads "0 constraints and V variables". The third branch closes its sentence
  // itself.
  if (L == 0 && (K || V)) {
    Fprintf(cmd_out, "Presolve eliminates %d constraint%s", K, plural(K));
  } else if (L && K == 0) {
    Fprintf(cmd_out, "Presolve eliminates %d logical constraint%s", L,
            plural(L));
  } else if (L && K) {
    Fprintf(cmd_out, "Presolve eliminates %d arithmetic and ", K);
    Fprintf(cmd_out, "%d logical constraint%s", L, plural(L));
    if (V)
      Fprintf(cmd_out, ",\nand %d variable%s.\n", V, plural(V));
    else
      Fprintf(cmd_out, ".\n");
    changed = true;
  }
  // Ends a sentence that the first two branches left open; changed, set by the third branch, keeps
  // it from being ended twice.
  if (!changed && (L || K || V)) {
    if (V)
      Fprintf(cmd_out, " and %d variable%s.\n", V, plural(V));
    else
      Fprintf(cmd_out, ".\n");
    changed = true;
  }
  if (ac->n_subst_var) {
    Fprintf(cmd_out, "Substitution eliminates %d variable%s.\n",
            ac->n_subst_var, plural(ac->n_subst_var));
    changed = true;
  }
  if (ac->n_pl_var_added) {
    int n = ac->n_pl_con + ac->n_pl_obj;
    Fprintf(cmd_out, "%d piecewise-linear term%s replaced by", n, plural(n));
    Fprintf(cmd_out, " %d variables and %d constraints.\n", ac->n_pl_var_added,
            ac->n_pl_con_added);
    changed = true;
  }
  if (ac->n_compl_sent != ac->n_compl) {
    Fprintf(cmd_out, "Presolve resolves %d of %d complementarity conditions.\n",
            ac->n_compl - ac->n_compl_sent, ac->n_compl);
    changed = true;
  }
  // Bit 2 of show_stats adds the presolve level used, and the suggested one when it differs.
  if (show_stats & 2) {
    Fprintf(cmd_out, "\"option presolve %d;\" used", presolve_opt);
    if (presolve_sug == presolve_opt)
      Fprintf(cmd_out, ".\n");
    else
      Fprintf(
          cmd_out, ", but \"option presolve %d;\" %s.\n", presolve_sug,
          presolve_sug > presolve_opt ? "might work better" : "would suffice");
  }
  // The header comes before the counts only when some line above reported a change.
  if (changed) Fprintf(cmd_out, "Adjusted problem:\n");
}

// Variables that are not nonlinear, integer or binary count as linear. One nonempty kind gives a
// single line such as "5 variables, all binary". No kind gives ";", and several give one indented
// line per nonempty kind.
static void variables(const AC* ac) {
  int N = ac->n_var_sent;
  int Q = ac->n_nlv_both + ac->n_nlv_con + ac->n_nlv_obj;
  int lin = N - Q - ac->n_lin_int - ac->n_lin_bin;
  // Counted in the order nonlinear, integer, binary, linear; listed in
  // the order binary, integer, nonlinear, linear.
  struct kind {
    const char* word;
    int n;
  } kinds[] = {{"binary", ac->n_lin_bin},
               {"integer", ac->n_lin_int},
               {"nonlinear", Q},
               {"linear", lin}};
  int nk = 0;
  const char* only = nullptr;
  for (const kind& k : kinds)
    if (k.n > 0) {
      ++nk;
      only = k.word;
    }
  // With random variables, a line counting them comes first, and the sent count is called decision
  // variables.
  if (ac->n_rand_var) {
    Fprintf(cmd_out, "%d random variable%s\n", ac->n_rand_var,
            plural(ac->n_rand_var));
    Fprintf(cmd_out, "%d decision variable%s", N, plural(N));
  } else {
    Fprintf(cmd_out, "%d variable%s", N, plural(N));
  }
  if (nk == 1) {
    Fprintf(cmd_out, ", all %s\n", only);
  } else if (nk == 0) {
    Fprintf(cmd_out, ";\n");
  } else {
    Fprintf(cmd_out, ":\n");
    for (const kind& k : kinds)
      if (k.n > 0)
        Fprintf(cmd_out, "\t%d %s variable%s\n", k.n, k.word, plural(k.n));
  }
}

static void constraints(const AC* ac) {
  int M = ac->n_con_sent, nl = ac->n_nonlin_con;
  int nlnet = ac->n_nonlin_net_con, lnet = ac->n_lin_net_con;
  // Linear is what is neither nonlinear nor linear network; nk counts how many of these three
  // classes are nonempty.
  int lin = M - nl - lnet;
  int nk = (nl != 0) + (lnet != 0) + (lin != 0);
  Fprintf(cmd_out,
          ac->n_logical_sent ? "%d algebraic constraint%s" : "%d constraint%s",
          M, plural(M));
  // With a single class its name ends the line; nonlinear is called nonlinear network only when
  // every nonlinear constraint is a network one.
  if (nk == 1)
    Fprintf(cmd_out, ", all %s",
            nl     ? (nlnet == nl ? "nonlinear network" : "nonlinear")
            : lnet ? "linear network"
                   : "linear");
  // The Jacobian nonzero count follows only when some constraint was sent.
  if (M)
    Fprintf(cmd_out, "; %zd nonzero%s\n", ac->jac_nonzeros,
            plural(ac->jac_nonzeros));
  else
    Fprintf(cmd_out, "\n");
  auto line = [](int n, const char* word) {
    if (n) Fprintf(cmd_out, "\t%d %s constraint%s\n", n, word, plural(n));
  };
  // The class breakdown appears only for two or more classes; "general" is added only when network
  // constraints of that kind exist.
  if (nk > 1) {
    line(nlnet, "nonlinear network");
    line(nl - nlnet, nlnet ? "general nonlinear" : "nonlinear");
    line(lnet, "linear network");
    line(lin, lnet ? "general linear" : "linear");
  }
  line(ac->n_eq_con, "equality");
  // Inequalities are whatever is neither an equality nor a range.
  line(M - ac->n_eq_con - ac->n_range_con, "inequality");
  line(ac->n_range_con, "range");
  if (ac->n_logical_sent)
    Fprintf(cmd_out, "%d logical constraint%s\n", ac->n_logical_sent,
            plural(ac->n_logical_sent));
  if (ac->n_compl_sent)
    Fprintf(cmd_out, "%d %s\n\t%d linear, %d nonlinear.\n", ac->n_compl_sent,
            "complementarity conditions among the constraints:",
            ac->n_compl_lin, ac->n_compl_nonlin);
}

static void objectives(const AC* ac) {
  int n = ac->n_obj, nl = ac->n_nonlin_obj;
  // The wording follows the counts. For example, 3 objectives with 1 nonlinear give "3 objectives,
  // 1 nonlinear"; the gradient nonzero count follows only when there is an objective.
  if (n == 0)
    Fprintf(cmd_out, "0 objectives");
  else if (n == 1)
    Fprintf(cmd_out, "1 %slinear objective", nl ? "non" : "");
  else if (nl == 0)
    Fprintf(cmd_out, "%d objectives, all linear", n);
  else if (nl == n)
    Fprintf(cmd_out, "%d objectives, all nonlinear", n);
  else
    Fprintf(cmd_out, "%d objectives, %d nonlinear", n, nl);
  if (n)
    Fprintf(cmd_out, "; %zd nonzero%s", ac->grad_nonzeros,
            plural(ac->grad_nonzeros));
  Fprintf(cmd_out, ".\n\n");
}

void statshow(AC* ac) {
  // A null ac, or one with neither constraints nor objectives, prints nothing, not even the
  // leading blank line.
  if (!ac || (ac->n_con == 0 && ac->n_obj == 0)) return;
  Fprintf(cmd_out, "\n");
  changes(ac);
  variables(ac);
  constraints(ac);
  objectives(ac);
  // Each tolerance hint is printed only when its change point does not exceed that tolerance's
  // maximum.
  if (ac->inteps_chg <= presolve_intepsmax)
    epsprint(ac->inteps_chg, ac->inteps_tol, presolve_intepsmax, "inteps");
  if (ac->eps_chg <= presolve_epsmax)
    epsprint(ac->eps_chg, ac->eps_tol, presolve_epsmax, "eps");
  if (ac->fixeps_chg <= presolve_fixepsmax)
    epsprint(ac->fixeps_chg, ac->fixeps_tol, presolve_fixepsmax, "fixeps");
  std::fflush(cmd_out);
}

}  // namespace vexo
