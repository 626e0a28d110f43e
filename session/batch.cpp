// The batch path and the times report.
#include "session/batch.h"

#include <cstdio>
#include <cstring>

#include "compiler/compiler.h"
#include "eval/eval.h"
#include "frontend/frontend.h"
#include "instance/instance.h"
#include "presolve/presolve.h"
#include "report/dataprint.h"
#include "report/prex.h"
#include "report/report.h"
#include "session/cmdfiles.h"
#include "session/cmdrec.h"
#include "session/include.h"
#include "session/infiles.h"
#include "session/loop.h"
#include "session/options.h"
#include "session/opttable.h"
#include "session/pipeline.h"
#include "session/startup.h"
#include "solver/solver.h"
#include "support/support.h"

namespace vexo {

int trans_rc;

namespace {

// The base of the next line of the times report: process times and the
// recorded memory at the last line.
double last_user, last_sys;

// The separator after a text of len characters: one tab past a tab stop.
const char* tab_after(size_t len, size_t stop) {
  return len > stop ? "\t" : "\t\t";
}

// The total line at the end of the batch path's writing.
void report_total() {
  if (!tell_times) return;
  double t[2];
  cputimes(0, t);
  char user[40];
  std::snprintf(user, sizeof user, "%gu", t[1]);
  Fprintf(Stderr, "#Total\t\t%s%s%gs\n", user, tab_after(std::strlen(user), 7),
          t[0]);
  errorend();
}

}  // namespace

void report_times(const char* phase) {
  if (!tell_times) return;
  double t[2];
  cputimes(0, t);
  char user[40], sys[40], inc[48];
  std::snprintf(user, sizeof user, "%gu", t[1] - last_user);
  std::snprintf(sys, sizeof sys, "%gs", t[0] - last_sys);
  std::snprintf(inc, sizeof inc, "%.f", malloced_since_mark());
  Fprintf(Stderr, "#%s%s%s%s%s%s%s%s%.f\n", phase,
          tab_after(std::strlen(phase), 6), user,
          tab_after(std::strlen(user), 7), sys, tab_after(std::strlen(sys), 7),
          inc, tab_after(std::strlen(inc), 7), mem_used());
  errorend();
  last_user = t[1];
  last_sys = t[0];
}

void batch_reset() {
  double t[2];
  cputimes(0, t);
  last_user = t[1];
  last_sys = t[0];
  trans_rc = 0;
}

AC* Process(int r) {
  if (r == 0)
    session_rc = force_exit_0 ? 0 : 2;
  else if (r == 1)
    report_times("parse");
  parse_time = 0;
  if (pipeline.trans_state == stage::NOTHING && at_eof && Print_all) {
    // The listings the command line asked for instead of a problem file.
    cmd_out = stdOut;
    decl_rev();
    if (Print_all & 3) {
      print_all();
      report_times("print_all()");
      if (Print_all < 4) myexit(session_rc);
    }
    if (bailquit && session_rc > 3) myexit(session_rc);
    if (in_cmds == 2) session_rc = 0;
    if ((Print_all & 10) == 8) print_data(-1);
    compile();
    if (Print_all & 4) {
      int saved = sharp_comments(1);
      print_model(1);
      sharp_comments(saved);
      std::fflush(display_stream());
      report_times("print_model()");
      if (Print_all < 8) return nullptr;
    }
    if (!genmod(1, nullptr)) return nullptr;
    print_data(2);
    std::fflush(display_stream());
    report_times("gen.data print");
    return nullptr;
  }
  if (in_cmds < 2) {
    if (session_rc && bailquit) myexit(session_rc);
  } else {
    session_rc = 0;
  }
  AC* ac = nullptr;
  if (r < 4) {
    ac = collect(new_ac());
    if (r != 3) ac = output_time(ac, 4);
  }
  parse_time = 1;
  return ac;
}

// Set while output_time collects and presolves.  What they evaluate (a
// variable's domain, say) may ask for the translated problem again, e.g.
// through an objective's value; that request is refused instead of starting
// the translation over inside itself without end.
static bool translating;

AC* output_time(AC* ac, int mode) {
  if (!ac) return nullptr;
  if (pipeline.trans_state < stage::PRESOLVED) {
    if (translating) {
      serror("the problem's objectives and constraints have no value while "
             "the problem is being collected.\n");
      bailout();
    }
    struct translation {
      translation() { translating = true; }
      ~translation() { translating = false; }
    } now;
    // The return code bits this translation adds, not the command's own.
    int rc0 = session_rc;
    if (pipeline.trans_state == stage::NOTHING ||
        pipeline.trans_state == stage::CHANGED) {
      if (!(ac = collect(ac))) return nullptr;
      if (mode == 2) return ac;
    } else if (pipeline.trans_state == stage::COLLECTED && mode == 2) {
      return ac;
    }
    try {
      presolve(ac, presolve_opt);
    } catch (...) {
      // Presolve reduces the collected record in place (bounds, fixings,
      // added columns and their names): abandoned part way, the record no
      // longer holds the problem as collected, and the next command that
      // needs it collects it again.
      set_trans_state(stage::CHANGED);
      throw;
    }
    trans_rc = session_rc & ~rc0;
    report_times("presolve");
    set_trans_state(stage::PRESOLVED);
  }
  if (const char* msg = no_vars(ac)) {
    set_trans_state(stage::SETTLED);
    if (mode > 2 && !pr_cmd && solver_msg > 0) {
      Printf("%s\n", msg);
      std::fflush(stdout);
    }
    if (!(at_eof && mode == 4)) return ac;
    report_total();
    return ac;
  }
  if (mode >= 4) {
    // The suffix values and the stages a batch write sends are checked
    // first; the write command checks them itself.
    if (mode == 4 && randwarnings(ac)) return nullptr;
    if (output(ac)) set_trans_state(stage::WRITTEN);
    report_times("output");
    report_total();
  }
  return ac;
}

void reset() {
  if (cmdstate) {
    // A compound command being built would be freed under the parser: the
    // reset is refused and the compound abandoned, as other misplaced
    // statements are.
    error(0, "reset is not allowed inside a compound command.");
    cmd_reset2();
    return;
  }
  throw reset_request{};
}

// Nothing to undo: only the system's declarations, the model prompts.
static bool gratuitous_reset() {
  return dep_accum.next == N_System_Pars && prompts == prompt0;
}

void reset_session() {
  restart_random();
  if (include_depth > 0) {
    // Inside an included file: it and the files that included it end.
    end_include(0);
  } else if (gratuitous_reset()) {
    reset_time = e_time();
    file_reinit(0);
    return;
  }
  suf_clear();
  func_reinit();
  env_reset(0);
  reset_modules();
  env_reset(1);
}

void time_heading() {
  if (!allow_times) return;
  Fprintf(Stderr,
          "#\t\tuser\t\tsystem\t\tincremental\ttotal\n"
          "#phase\t\tseconds\t\tseconds\t\tmemory\t\tmemory\n");
}

}  // namespace vexo
