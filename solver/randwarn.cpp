// The checks of a problem before its file is written.
#include "solver/randwarn.h"

#include <cstdarg>
#include <string>

#include "instance/instance.h"
#include "presolve/randstage.h"
#include "session/session.h"
#include "support/support.h"

namespace vexo {

namespace {

const char* plural(int n) { return n == 1 ? "" : "s"; }

// Each piece is formatted into a 512-byte buffer first and then appended, so one piece must fit in
// that buffer.
void add(std::string& s, const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  Vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  s += buf;
}

// The items of one rule: the first `most` of the n findings of kind k
// (item writes one), then the count of the rest.
template <class F>
void items(std::string& s, const rand_finding* f, int nf, int32_t k, int n,
           int most, F item) {
  // shown counts only the printed findings of kind k. For example, with most 3 and n 10, three
  // items print and then "and 7 others". With most 0 or less, none print and the line gives all n.
  int shown = 0;
  for (int i = 0; i < nf && shown < most; ++i)
    if (f[i].kind == k) {
      item(f[i]);
      ++shown;
    }
  if (n > shown) add(s, "\tand %d other%s\n", n - shown, plural(n - shown));
}

// A warning, or an error of the current command.
void report(const std::string& s, bool err) {
  // An error goes through serror for the current command. A warning is the same text wrapped in
  // errorstart("error_warning") and errorend.
  if (err) {
    serror("%s", s.c_str());
    return;
  }
  errorstart("error_warning");
  Fprintf(Stderr, "%s", s.c_str());
  errorend();
}

}  // namespace

int randwarnings(AC* ac) {
  // Suffix problems are reported first, and their nonzero code skips every stage check.
  if (int rc = sufcheck(ac)) return rc;
  // A null rand_warn means there are no findings, whatever n_rand_warn holds.
  const rand_finding* f = reinterpret_cast<const rand_finding*>(ac->rand_warn);
  int nf = f ? ac->n_rand_warn : 0;
  // count is indexed by kind, so every finding's kind must be below 7. renumbered adds up the c of
  // each RF_RENUMBER finding: its message counts assignments, while items still lists one line per
  // finding.
  int count[7] = {}, renumbered = 0;
  for (int i = 0; i < nf; ++i) {
    ++count[f[i].kind];
    if (f[i].kind == RF_RENUMBER) renumbered += f[i].c;
  }
  auto name = [&](int32_t j) { return std::string(xwho(&ac->var_names[j])); };
  if (int n = count[RF_CONSTANT]) {
    std::string s;
    add(s, "Treating %d random variable%s as constant%s\n", n, plural(n),
        randvar_constwarn > 0 ? ":" : ".");
    items(s, f, nf, RF_CONSTANT, n, randvar_constwarn,
          [&](const rand_finding& x) {
            double v = col_value(ac, x.a);
            // A NaN value (v != v) prints as 0.
            add(s, "\t%s = %g\n", name(x.a).c_str(), v == v ? v : 0);
          });
    report(s, false);
  }
  if (badstage <= 0) return 0;
  // badstage 1 gives warnings; 2 or more gives errors that abandon the command.
  bool err = badstage > 1;
  int most = randvar_warn;
  const char* colon = most > 0 ? ":" : ".";
  // The rules broken, in one message.
  std::string all;
  // Each broken rule's text goes into all, so every rule goes out in one report.
  auto rule = [&](std::string& s) { all += s; };
  if (int n = count[RF_DEPENDS]) {
    std::string s;
    // The verb takes "s" only for a single assignment: "1 .stage assignment violates".
    add(s, "%s\n%s\n%s\n%d .stage assignment%s violate%s this rule%s\n",
        "Random variables must have .stage values >= all .stage",
        "values of random variables on which they depend,",
        "with \">\" only if they also involve random functions;", n, plural(n),
        n == 1 ? "s" : "", colon);
    items(s, f, nf, RF_DEPENDS, n, most, [&](const rand_finding& x) {
      add(s, "\t%s", name(x.a).c_str());
      add(s, " depends on %s\n", name(x.b).c_str());
    });
    rule(s);
  }
  if (int n = count[RF_RENUMBER]) {
    std::string s;
    add(s, "%s\n%s\n%d .stage assignment%s violate%s this rule%s\n",
        "Random variables should have .stage values that are consecutive",
        "and start with 1 or (usually) 2.", renumbered, plural(renumbered),
        renumbered == 1 ? "s" : "", colon);
    items(s, f, nf, RF_RENUMBER, n, most, [&](const rand_finding& x) {
      add(s, "\tTreating stage %d as %d.\n", x.a, x.b);
    });
    rule(s);
  }
  if (int n = count[RF_DECSTAGE]) {
    std::string s;
    add(s, "%s [1,%d].\n%d variable.stage assignment%s violate%s this rule%s\n",
        "For decision variables, nonzero .stage values must integers in",
        ac->n_stages, n, plural(n), n == 1 ? "s" : "", colon);
    items(s, f, nf, RF_DECSTAGE, n, most,
          [&](const rand_finding& x) { add(s, "\t%s\n", name(x.a).c_str()); });
    rule(s);
  }
  static const char* const row_rule[2][2] = {
      {"First-stage constraints should not involve random variables",
       "outside of moment or probability functions."},
      {"Constraints involving random variables must have at least one",
       "decision variable in a stage >= the highest random-variable stage."}};
  // row_rule is indexed by k - RF_FIRST, so RF_LATE must be RF_FIRST + 1.
  for (int32_t k : {RF_FIRST, RF_LATE}) {
    int n = count[k];
    if (!n) continue;
    std::string s;
    add(s, "%s\n%s\n%d constraint%s violate%s this rule%s\n",
        row_rule[k - RF_FIRST][0], row_rule[k - RF_FIRST][1], n, plural(n),
        n == 1 ? "s" : "", colon);
    items(s, f, nf, k, n, most, [&](const rand_finding& x) {
      add(s, "\t%s\n", xwho(&ac->con_names[x.a]));
    });
    rule(s);
  }
  if (int n = count[RF_RANDOBJ]) {
    std::string s;
    // Every random objective is listed, with no limit from most. With several, the first line
    // carries the count heading made by msgBf.
    for (int i = 0; i < nf; ++i) {
      if (f[i].kind != RF_RANDOBJ) continue;
      const char* o = xwho(&ac->obj_names[f[i].a]);
      if (n == 1)
        add(s, "Objective %s is random.\n", o);
      else
        add(s, "%s\t%s\n",
            s.empty() ? msgBf("%d objectives are random:\n", n) : "", o);
    }
    rule(s);
  }
  // A warning return of 0 still lets the write go on.
  if (all.empty()) return 0;
  report(all, err);
  if (err) bailout();
  return 0;
}

}  // namespace vexo
