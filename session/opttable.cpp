// The option table: rows, cells, update handlers and validators.
#include "session/opttable.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "data/data.h"
#include "eval/eval.h"
#include "frontend/frontend.h"
#include "instance/instance.h"
#include "presolve/presolve.h"
#include "report/prex.h"
#include "session/batch.h"
#include "session/cmdfiles.h"
#include "session/execute.h"
#include "session/include.h"
#include "session/located.h"
#include "session/loop.h"
#include "session/optcmd.h"
#include "session/pipeline.h"
#include "session/startup.h"
#include "session/sysdecls.h"
#include "support/support.h"

namespace vexo {

// The four number formats start in gfmt with both other fields 0. The *_precision rows set them
// through update_prec1 or update_prec2, and the *_round rows through update_fixed, whenever their
// handlers run.
num_format disp_info = {gfmt, 0, 0};
num_format csvdisp_info = {gfmt, 0, 0};
num_format expand_info = {gfmt, 0, 0};
num_format soln_info = {gfmt, 0, 0};

// The text cells start as empty strings. update_char later points each one at the value text its
// row's handler receives.
const char* shell_name = "";
const char* vexo_libpath = "";
const char* tmpdir = "";
const char* auxfiles = "";
const char* shell_env_file = "";
const char* solver = "";
const char* spec_insert = "";
const char* outopt = "";
const char* debug_stub = "";
const char* presolve_logfile = "";
const char* opt_path = "";
const char* vexo_funclibs = "";
const char* table_debug_template = "";

// The rows OPTIONS_IN, OPTIONS_INOUT and OPTIONS_OUT write the value fields of entries 0, 1 and 3.
// Entry 2 has no row in the table and keeps its null fields.
opt_file opt_files[4] = {{"", "OPTIONS_IN"},
                         {"", "OPTIONS_INOUT"},
                         {nullptr, nullptr},
                         {"", "OPTIONS_OUT"}};

// The integer cells are zero until a row's handler writes them, which envinit does once per row
// with the value it takes.
int display_1col;
int display_set_1col;
int display_transpose;
int csvdisplay_header;
int csvdisplay_restrict;
int omit_zero_cols;
int omit_zero_rows;
int gutter_width;
int nl_comments;
int linelim;
int solveout;
int presolve_opt;
int reset_initial_guesses;
int dual_initial_guesses;
int pass_lub1;
int integer_markers;
int pl_linearize;
int show_stats;
int display_max_2d_cols;
int objective_precision;
int relax_integrality;
int show_boundtol;
int presolve_warnings;
int solver_msg;
int nl_permute;
int show_write_files;
int compl_warn;
int send_statuses;
int send_suffixes;
// Entry 0 is written by shell_exitcode_max and entry 1 by solve_exitcode_max, both through
// update_status_max, so neither is cut at 32767.
int shell_ecm[2];
int project_fixed_vars;
int outarg_warn;
int presolve_debug;
int infeas_clear;
// Entry 0 holds the presolve_assoc value; entries 1 and 2 are the masks that update_assoc compares
// it with.
int presolve_assoc[3];
int randvar_warn;
int randvar_constwarn;
int table_errbreak;
int badstage;
// Only entry 0 has a row (shell_exitignore); entry 1 is written by no row of this table.
int shell_exitignore[2];
int mpsfile_numwidth;
int old_complementarity_slack;
int libmap_32_64;
int cmdtrace;
int table_debug;
int load_funcdcl;
int show_presolve_messages;
int let_domain_check;
int gentimes;
int tell_times;

// The real cells are written by update_real, update_inteps or update_bigM, so their values are not
// clamped.
double display_eps;
double presolve_eps;
double constraint_drop_tol;
double presolve_inteps;
double presolve_fixeps;
double presolve_intepsmax;
double presolve_epsmax;
double presolve_fixepsmax;
double boundtol_max;
double pl_bigM;
double single_step_cmdno;

// ---------------------------------------------------------------------------
// Reading numbers

// The number at the start of value (0 when none; *got says whether one was
// read).  A caution names what is taken when other text is there: the
// number's own text, or none_as when no number was read.
static double num_prefix(const char* value, const char* none_as,
                         bool* got = nullptr) {
  // The end pointer decides every case. For "12abc" the result is 12, with a caution naming "12".
  // For "abc" the result is 0, with a caution naming none_as. For "" the result is 0 with no
  // caution. *got is false exactly when no number was read.
  char* end;
  double x = Strtod(value, &end);
  if (got) *got = end != value;
  if (end == value) {
    x = 0;
    if (*value && Cautions)
      error(2, "treating \"%s\" as \"%s\".", value, none_as);
  } else if (*end && Cautions) {
    error(2, "treating \"%s\" as \"%.*s\".", value,
          static_cast<int>(end - value), value);
  }
  return x;
}

// The same for the handlers that read a decimal integer (strtol).
static long long_prefix(const char* value) {
  char* end;
  // There is no got flag here: when no digits are read, strtol's own result is returned. The
  // caution always names "0" for text without a number.
  errno = 0;
  long n = strtol(value, &end, 10);
  if (end == value) {
    if (*value && Cautions) error(2, "treating \"%s\" as \"%s\".", value, "0");
  } else if (*end && Cautions) {
    error(2, "treating \"%s\" as \"%.*s\".", value,
          static_cast<int>(end - value), value);
  }
  return n;
}

// x held to -lim..lim and truncated toward zero (NaN gives 0).
static int clamp_int(double x, double lim) {
  // Infinities clamp like large values. For example, with lim 32767, 40000 gives 32767, -1e9 gives
  // -32767 and -2.7 truncates to -2.
  if (std::isnan(x)) return 0;
  if (x > lim) return static_cast<int>(lim);
  if (x < -lim) return -static_cast<int>(lim);
  return static_cast<int>(x);
}

static int int_value(const char* value) {
  // Integers read by update_int and its relatives are held to -32767..32767. For example, "1e9"
  // gives 32767 and "3.9" gives 3.
  return clamp_int(num_prefix(value, "0"), 32767);
}

// A precision: 0 when no number or a negative one (neg when asked for), at
// most 100 and at most the print buffer's length less 10.
static int prec_value(const char* value, int neg) {
  // An empty value reads no number and so yields neg, which lets update_prec2 tell "" (-1) apart
  // from "0". For example, "7.9" gives 7, and with a pbuf_len of 50 the limit becomes 40.
  bool got;
  double x = num_prefix(value, "", &got);
  if (!got || std::isnan(x) || x < 0) return neg;
  double lim = 100;
  if (static_cast<double>(pbuf_len) - 10 < lim)
    lim = static_cast<double>(pbuf_len) - 10;
  if (x > lim) x = lim;
  return static_cast<int>(x);
}

// ---------------------------------------------------------------------------
// Handlers

void update_char(const char* value, void* target) {
  *static_cast<const char**>(target) = value;
}

// A null target is allowed: the stagewarn row has none, so its value is read (cautions included)
// but stored nowhere.
void update_int(const char* value, void* target) {
  int n = int_value(value);
  if (target) *static_cast<int*>(target) = n;
}

// The exit-code limits compare wait statuses (exit code times 256), which
// the integer range of update_int would cut at 32767: "65536" must let
// every exit code pass.  They keep the whole int range.
static void update_status_max(const char* value, void* target) {
  *static_cast<int*>(target) = clamp_int(num_prefix(value, "0"), INT_MAX);
}

void update_real(const char* value, void* target) {
  *static_cast<double*>(target) = num_prefix(value, "0");
}

void update_posint(const char* value, void* target) {
  // A value of zero, a negative value or one above INT_MAX leaves the cell unchanged. gutter_width
  // therefore keeps its earlier value, and its first call with the default "3" stores 3.
  long n = long_prefix(value);
  if (n > 0 && n <= INT_MAX) *static_cast<int*>(target) = static_cast<int>(n);
}

void update_dw(const char* value, void* target) {
  long n = long_prefix(value);
  // Zero is refused, and so is anything above INT_MAX/3, which keeps 3*n within int. Negative
  // widths down to -INT_MAX are accepted and stored.
  if (n == 0 || n > INT_MAX / 3 || n < -INT_MAX) return;
  *static_cast<int*>(target) = static_cast<int>(n);
  // The printers' working width follows: prex_reset copied the cell before
  // the options existed, and a printer that does not set it afresh must
  // not keep an older width.
  disp_width = static_cast<int32_t>(n);
  // The print buffer must hold three times the width. For example, a width of 200 needs 600, so a
  // shorter buffer is grown to htcl(602).
  if (n > 0 && 3 * static_cast<size_t>(n) > pbuf_len)
    bump_pbuf(htcl(3 * static_cast<size_t>(n) + 2), tokend);
}

void update_prec(const char* value, void* target) {
  *static_cast<int*>(target) = prec_value(value, 0);
}

// active follows prec only under gfmt. While update_fixed has chosen ffmt, a new precision is
// recorded but the rounding stays in force.
static void set_prec(num_format* f, int p) {
  f->prec = p;
  if (f->fmt == gfmt) f->active = p;
}

void update_prec1(const char* value, void* target) {
  set_prec(static_cast<num_format*>(target), prec_value(value, 0));
}

void update_prec2(const char* value, void* target) {
  set_prec(static_cast<num_format*>(target), prec_value(value, -1));
}

// When no number is read (as with the default ""), the format returns to gfmt with active reset to
// prec. A number selects ffmt with active held to -100..100; for example, "2" gives ffmt with
// active 2.
void update_fixed(const char* value, void* target) {
  num_format* f = static_cast<num_format*>(target);
  bool got;
  double x = num_prefix(value, "", &got);
  if (!got) {
    f->active = f->prec;
    f->fmt = gfmt;
    return;
  }
  f->active = clamp_int(x, 100);
  f->fmt = ffmt;
}

// Only the first character counts: "1x" gives 1, "2" gives 2, and "3" or "" gives 0.
void set_012(const char* value, void* target) {
  *static_cast<int*>(target) = value[0] == '1' ? 1 : value[0] == '2' ? 2 : 0;
}

// Any positive number gives 1. Zero, negatives and text without a number give 0.
void update_nan(const char* value, void* target) {
  *static_cast<int*>(target) = num_prefix(value, "0") > 0;
}

// The sign chooses warn_exit and the magnitude gives eexit. The default "-10" yields eexit 10 with
// warn_exit 0, while "5" yields 5 with warn_exit 1. The row has no target.
void update_eexit(const char* value, void*) {
  int n = int_value(value);
  eexit = eexit_save = n < 0 ? -n : n;
  warn_exit = n >= 0;
}

// The value is read with strtoul, with the same cautions as num_prefix, and then narrowed to 32
// bits before it is stored.
void seed_set(const char* value, void* target) {
  char* end;
  unsigned long n = strtoul(value, &end, 10);
  if (end == value) {
    n = 0;
    if (*value && Cautions) error(2, "treating \"%s\" as \"%s\".", value, "0");
  } else if (*end && Cautions) {
    error(2, "treating \"%s\" as \"%.*s\".", value,
          static_cast<int>(end - value), value);
  }
  uint32_t seed = static_cast<uint32_t>(n);
  *static_cast<uint32_t*>(target) = seed;
  // restart_random runs before either branch, so every setting, zero included, restarts the
  // generator.
  restart_random();
  if (seed) {
    Reset_randseeds(seed);
    return;
  }
  // A zero seed takes L_time instead (1 when that is 0) and passes it to cmd_Loption under the
  // name randseed.
  uint32_t t = L_time();
  if (!t) t = 1;
  cmd_Loption("randseed", t);
}

// The stage drops only when the value differs. Because option_set calls the handler even for
// unchanged text, setting the same value again leaves the stage alone.
void update_inteps(const char* value, void* target) {
  double* c = static_cast<double*>(target);
  double x = num_prefix(value, "0");
  if (x != *c) drop_to(stage::CHANGED);
  *c = x;
}

// A differing value changes the stage only when bigM was used and the stage is past COLLECTED. It
// then uses set_trans_state rather than drop_to.
void update_bigM(const char* value, void* target) {
  double* c = static_cast<double*>(target);
  double x = num_prefix(value, "0");
  // Only a collected problem used it.
  if (x != *c && bigM_used && stage_past(stage::COLLECTED))
    set_trans_state(stage::CHANGED);
  *c = x;
}

// The target holds three doubles. set_need_fd is requested when a collected problem sees the value
// leave the band: at or above a positive upper mark, or below the lower mark. An upper mark of 0
// sets no upper limit. For example, with marks 0 and 1e-6, 1e-6 triggers it and 5e-7 does not.
void update_boundtol(const char* value, void* target) {
  double* bt = static_cast<double*>(target);  // value, lower, upper mark
  double x = num_prefix(value, "0");
  bt[0] = x;
  if (stage_past(stage::COLLECTED) && ((x >= bt[2] && bt[2] > 0) || x < bt[1]))
    set_need_fd(1);
}

// This handler is shared by presolve, pl_linearize, relax_integrality and compl_warn. Each drops
// the stage to CHANGED only when the integer actually changes.
void update_presolve(const char* value, void* target) {
  int* c = static_cast<int*>(target);
  int n = int_value(value);
  if (n != *c) drop_to(stage::CHANGED);
  *c = n;
}

// Only the low three bits matter. Going from 3 to 11 changes bit 3 alone, since (3^11)&7 is 0, so
// the stage is kept.
void update_nl_permute(const char* value, void* target) {
  int* c = static_cast<int*>(target);
  int n = int_value(value);
  if ((n ^ *c) & 7) drop_to(stage::CHANGED);
  *c = n;
}

// The stage drops when the value changes and either sets a bit outside a[1] or clears a bit of
// a[2]. For example, with masks 3 and 1, n=2 clears bit 0 and drops the stage, while n=3 does not.
void update_assoc(const char* value, void* target) {
  int* a = static_cast<int*>(target);  // value and the two masks
  int n = int_value(value);
  if (n != a[0] && ((n & ~a[1]) || (a[2] & ~n))) drop_to(stage::CHANGED);
  a[0] = n;
}

// Used by linelim and substout. The drop happens only when the value differs and the stage is past
// CHANGED.
void update_solveout(const char* value, void* target) {
  int* c = static_cast<int*>(target);
  int n = int_value(value);
  if (n != *c && stage_past(stage::CHANGED)) {
    drop_to(stage::CHANGED);
    // Constraints that define variables are generated anew.
    const xclass_rec& x = xclass[XC_CONS];
    // Null entries are skipped. A constraint that defines a variable and has a nonzero stamp gets
    // the stamp -1.0, so that it is generated anew.
    for (int i = 0; i < x.n; ++i)
      if (x.a[i] && (x.a[i]->flags & CF_VAREQ) && x.a[i]->xr.stamp != 0)
        x.a[i]->xr.stamp = -1.0;
  }
  *c = n;
}

// The value is stored first, so that set_lubs sees it when a collected problem has its bounds
// reapplied.
void update_vb(const char* value, void* target) {
  *static_cast<int*>(target) = int_value(value);
  if (stage_past(stage::COLLECTED)) set_lubs(cur_ac);
}

// On a change, and only when Ig_Count exists, its stamp moves to nextgenlev.
void update_ig(const char* value, void* target) {
  int* c = static_cast<int*>(target);
  int n = int_value(value);
  if (n != *c && Ig_Count) Ig_Count->stamp = nextgenlev;
  *c = n;
}

// The statistics are shown only for exactly 1, and only once the problem is collected.
void update_boundstats(const char* value, void* target) {
  int n = int_value(value);
  *static_cast<int*>(target) = n;
  if (n == 1 && stage_past(stage::COLLECTED)) boundstats(cur_ac);
}

// statshow runs when either of the low two bits is set, for example for 1, 2 or 3 but not 4.
void update_show_stats(const char* value, void* target) {
  int n = int_value(value);
  *static_cast<int*>(target) = n;
  if ((n & 3) && stage_past(stage::COLLECTED)) statshow(cur_ac);
}

// time_heading runs for every nonzero value, including a repeat of the same value.
void update_telltimes(const char* value, void* target) {
  int n = int_value(value);
  *static_cast<int*>(target) = n;
  if (n) time_heading();
}

// When log_open fails, log_file is set to empty through option_set, which calls this handler again
// with "".
void update_logfile(const char* value, void*) {
  if (!log_open(value))
    option_set(Symbol("log_file", 0), new_cstring(""), cur_envp);
}

void update_inclpath(const char* value, void*) { set_inclpath(value); }

// An empty template is accepted. Otherwise it needs exactly one % and no byte at or below the
// space character, control bytes included. For example, "%.dbtab" passes, while "a%b%c" and "% x"
// fail.
bool tabdb_usable(const char* value) {
  if (!*value) return true;
  int pct = 0;
  bool blank = false;
  for (const unsigned char* s = reinterpret_cast<const unsigned char*>(value);
       *s; ++s) {
    if (*s == '%') ++pct;
    if (*s <= ' ') blank = true;
  }
  return pct == 1 && !blank;
}

// A refused template empties the cell, and the option text itself is not changed here.
void update_tabdb(const char* value, void* target) {
  const char** c = static_cast<const char**>(target);
  if (tabdb_usable(value)) {
    *c = value;
    return;
  }
  error(2,
        "expected one %% character and no white space in \"%s\";\n"
        "\t$table_debug will be treated as 0 until $table_debug_template\n"
        "\tis corrected.",
        value);
  *c = "";
}

// ---------------------------------------------------------------------------
// Validators: they refuse only in server mode.

int ud_forbid(symbol* name, const char*) {
  // Returning 1 makes option_set refuse the value and leave the record unchanged. Outside server
  // mode nothing is refused.
  if (!Serving) return 0;
  cantserve("updating option ", name->name);
  return 1;
}

// Only server mode refuses, and then only values that badfname rejects.
int anum_chk(symbol* name, const char* value) {
  if (!Serving || !badfname(value)) return 0;
  cantserve("nonalphanumeric option ", name->name);
  return 1;
}

// Every option reaches the environment of the solver and of the programs
// it starts.  These are the names that the dynamic loader, the C library,
// a shell or a script interpreter read there to find code or files to
// load: a server takes no change to them.
static bool loads_code(const char* s) {
  static const char* const prefixes[] = {
      "LD_",   "BASH_FUNC_", "GCONV_", "MALLOC_", "PYTHON",
      "PERL5", "PERLLIB",    "RUBY",   "NODE_",   "LUA_"};
  static const char* const names[] = {
      "BASH_ENV",     "ENV",         "SHELLOPTS",
      "BASHOPTS",     "IFS",         "PS4",
      "CDPATH",       "GLOBIGNORE",  "LOCPATH",
      "NLSPATH",      "HOSTALIASES", "RESOLV_HOST_CONF",
      "RES_OPTIONS",  "LOCALDOMAIN", "TZDIR",
      "GETCONF_DIR",  "NIS_PATH",    "JAVA_TOOL_OPTIONS",
      "_JAVA_OPTIONS"};
  // Prefixes match as leading text, so "LD_PRELOAD" and "PYTHONPATH" are caught. Names must match
  // whole, so "ENV" is caught but "ENVX" is not.
  for (const char* p : prefixes)
    if (std::strncmp(s, p, std::strlen(p)) == 0) return true;
  for (const char* n : names)
    if (std::strcmp(s, n) == 0) return true;
  return false;
}

// This check takes only the name, so it cannot be attached as an opt_validator; it refuses in
// server mode whatever the value.
int env_forbid(symbol* name) {
  if (!Serving || !loads_code(name->name)) return 0;
  cantserve("updating option ", name->name);
  return 1;
}

// ---------------------------------------------------------------------------
// The rows

static const char astatus_text[] =
    "\n0\tin\tnormal state (in problem)"
    "\n1\tdrop\tremoved by drop command"
    "\n2\tpre\teliminated by presolve"
    "\n3\tfix\tfixed by fix command"
    "\n4\tsub\tdefined variable, substituted out"
    "\n5\tunused\tnot used in current problem"
    "\n6\tlog\tlogical constraint in current problem"
    "\n7\trand\trandom variable in current problem";
// These texts, like astatus_text, serve only as defaults of rows that have no handler or target.
static const char sstatus_text[] =
    "\n0\tnone\tno status assigned"
    "\n1\tbas\tbasic"
    "\n2\tsup\tsuperbasic"
    "\n3\tlow\tnonbasic <= (normally =) lower bound"
    "\n4\tupp\tnonbasic >= (normally =) upper bound"
    "\n5\tequ\tnonbasic at equal lower and upper bounds"
    "\n6\tbtw\tnonbasic between bounds\n";
static const char solve_result_text[] =
    "\n0\tsolved\n100\tsolved?\n200\tinfeasible\n300\tunbounded"
    "\n400\tlimit\n500\tfailure\n";
static const char sense_text[] = "\n-1\tminimize\n1\tmaximize\n";

// ROW gives no validator and flag 0. Because env_init makes an option local unless flag is 1, such
// rows are not exported unless the process environment defined them.
#define ROW(name, dflt, handler, target) \
  { name, dflt, handler, target, nullptr, 0 }
// ROWV also names the validator and the flag, and flag 1 makes the option exported.
#define ROWV(name, dflt, handler, target, validator, flag) \
  { name, dflt, handler, target, validator, flag }

// A row with a null handler is only option text: no handler call and no cell. The handlers here
// receive the value text and their row's target as set by env_init or option_set.
constexpr opt_row estuff_rows[] = {
    ROW("prompt1", "", update_char, &prompt0[0]),
    ROW("prompt2", "", update_char, &prompt0[1]),
    ROW("dataprompt1", "", update_char, &prompt0[2]),
    ROW("dataprompt2", "", update_char, &prompt0[3]),
    ROW("cmdprompt1", "", update_char, &prompt0[4]),
    ROW("cmdprompt2", "", update_char, &prompt0[5]),
    ROWV("SHELL", "/bin/sh", update_char, &shell_name, ud_forbid, 0),
    ROWV("version", nullptr, nullptr, nullptr, nullptr, 1),
    ROWV("vexo_libpath", nullptr, update_char, &vexo_libpath, ud_forbid, 1),
    ROWV("TMPDIR", "/tmp/", update_char, &tmpdir, ud_forbid, 0),
    ROW("auxfiles", "", update_char, &auxfiles),
    ROWV("shell_env_file", "", update_char, &shell_env_file, anum_chk, 0),
    ROWV("solver", "", update_char, &solver, anum_chk, 0),
    ROW("spec_insert", "summary frequency 50\nlog frequency 999999",
        update_char, &spec_insert),
    ROW("vexocbc_auxfiles", "RF", nullptr, nullptr),
    ROW("print_precision", "0", update_prec1, &print_info),
    ROW("print_round", "", update_fixed, &print_info),
    ROW("display_1col", "20", update_int, &display_1col),
    ROW("display_eps", "0", update_real, &display_eps),
    ROW("display_precision", "6", update_prec1, &disp_info),
    ROW("display_round", "", update_fixed, &disp_info),
    ROW("display_set_1col", "0", update_int, &display_set_1col),
    ROW("display_transpose", "0", update_int, &display_transpose),
    ROW("display_width", "79", update_dw, &display_width),
    ROW("csvdisplay_precision", "0", update_prec1, &csvdisp_info),
    ROW("csvdisplay_round", "", update_fixed, &csvdisp_info),
    ROW("csvdisplay_header", "1", update_int, &csvdisplay_header),
    ROW("csvdisplay_restrict", "", update_int, &csvdisplay_restrict),
    ROW("omit_zero_cols", "0", update_int, &omit_zero_cols),
    ROW("omit_zero_rows", "0", update_int, &omit_zero_rows),
    ROW("gutter_width", "3", update_posint, &gutter_width),
    ROW("MD_precision", "0", update_prec, &MD_prec),
    ROW("nl_comments", "0", update_int, &nl_comments),
    ROW("output_precision", "0", update_prec, &output_prec),
    ROW("Cautions", "1", set_012, &Cautions),
    ROW("linelim", "1", update_solveout, &linelim),
    ROW("presolve", "10", update_presolve, &presolve_opt),
    ROW("presolve_eps", "0", update_inteps, &presolve_eps),
    ROW("solution_precision", "", update_prec2, &soln_info),
    ROW("solution_round", "", update_fixed, &soln_info),
    ROW("substout", "0", update_solveout, &solveout),
    ROW("eexit", "-10", update_eexit, nullptr),
    ROW("outopt", "", update_char, &outopt),
    ROW("randseed", "1", seed_set, &randseed_ZEF),
    ROW("lazy", "0", update_int, &lazy),
    ROW("stdin_offset", "0", update_int, &stdin_offset),
    ROW("reset_initial_guesses", "0", update_ig, &reset_initial_guesses),
    ROW("dual_initial_guesses", "1", update_ig, &dual_initial_guesses),
    ROW("var_bounds", "1", update_vb, &pass_lub1),
    ROW("integer_markers", "1", update_int, &integer_markers),
    ROW("pl_linearize", "1", update_presolve, &pl_linearize),
    ROW("pl_bigM", "1e6", update_bigM, &pl_bigM),
    ROW("show_stats", "0", update_show_stats, &show_stats),
    ROW("print_separator", " ", update_char, &print_separator),
    ROW("display_max_2d_cols", "0", update_int, &display_max_2d_cols),
    ROWV("objective_precision", "10", update_int, &objective_precision, nullptr,
         1),
    ROW("all_auxfiles", "acefprsuv", nullptr, nullptr),
    ROW("relax_integrality", "0", update_presolve, &relax_integrality),
    ROW("constraint_drop_tol", "0", update_inteps, &constraint_drop_tol),
    ROW("presolve_inteps", "1e-6", update_inteps, &presolve_inteps),
    ROW("abs_boundtol", "0", update_boundtol, abs_bt),
    ROW("rel_boundtol", "0", update_boundtol, rel_bt),
    ROW("show_boundtol", "1", update_boundstats, &show_boundtol),
    ROWV("vexo_include", ".", update_inclpath, nullptr, ud_forbid, 0),
    ROW("presolve_intepsmax", "1e-5", update_real, &presolve_intepsmax),
    ROW("presolve_warnings", "5", update_int, &presolve_warnings),
    ROWV("log_file", "", update_logfile, nullptr, anum_chk, 0),
    ROW("log_file_flush", "0", update_int, &log_file_flush),
    ROW("bad_subscripts", "3", update_int, &bad_subscripts),
    ROW("presolve_epsmax", "1e-5", update_real, &presolve_epsmax),
    ROW("presolve_fixeps", "0", update_inteps, &presolve_fixeps),
    ROW("presolve_fixepsmax", "1e-5", update_real, &presolve_fixepsmax),
    ROW("insertprompt", "<%d>", update_char, &insprompt),
    ROW("solver_msg", "1", update_int, &solver_msg),
    ROW("astatus_table", astatus_text, nullptr, nullptr),
    ROW("sstatus_table", sstatus_text, nullptr, nullptr),
    ROW("expand_precision", "6", update_prec1, &expand_info),
    ROW("expand_round", "", update_fixed, &expand_info),
    ROWV("debug_stub", "", update_char, &debug_stub, anum_chk, 0),
    ROW("nl_permute", "3", update_nl_permute, &nl_permute),
    ROW("format_range_errmsg", "", update_char, &format_range_errmsg),
    ROW("show_write_files", "0", update_int, &show_write_files),
    ROW("compl_warn", "1", update_presolve, &compl_warn),
    ROW("solve_result_table", solve_result_text, nullptr, nullptr),
    ROW("sense_table", sense_text, nullptr, nullptr),
    ROW("log_data", "0", update_int, &log_data),
    ROW("log_model", "0", update_int, &log_model),
    ROW("send_statuses", "1", update_int, &send_statuses),
    ROW("send_suffixes", "3", update_int, &send_suffixes),
    ROW("shell_exitcode_max", "65536", update_status_max, &shell_ecm[0]),
    ROW("solve_exitcode_max", "0", update_status_max, &shell_ecm[1]),
    ROW("project_fixed_vars", "1", update_int, &project_fixed_vars),
    ROW("outarg_warn", "1", update_int, &outarg_warn),
    ROW("presolve_debug", "0", update_int, &presolve_debug),
    ROW("infeas_clear", "1", update_int, &infeas_clear),
    ROW("presolve_assoc", "7", update_assoc, presolve_assoc),
    ROW("old_param_eq", "0", update_int, &old_param_eq),
    ROW("strict_ineq_warn", "1", update_int, &strict_ineq_warn),
    ROW("convert_logical_to_algebraic", "1", update_int, &convert_logical),
    ROW("randparam_warn", "1", update_int, &randparam_warn),
    ROW("randvar_warn", "5", update_int, &randvar_warn),
    ROW("randvar_constwarn", "5", update_int, &randvar_constwarn),
    ROWV("presolve_logfile", "", update_char, &presolve_logfile, anum_chk, 0),
    ROW("table_errbreak", "0", update_int, &table_errbreak),
    ROW("badstage", "2", update_int, &badstage),
    ROW("stagewarn", "1", update_int, nullptr),
    ROW("shell_exitignore", "0", update_int, &shell_exitignore[0]),
    ROW("mpsfile_numwidth", "12", update_int, &mpsfile_numwidth),
    ROW("no_hexfp", "0", update_int, &no_hexfp),
    ROW("allow_NaN", "0", update_nan, &allow_NaN),
    ROW("boundtol_max", "1e-5", update_real, &boundtol_max),
    ROWV("PATH", "", update_char, &opt_path, ud_forbid, 1),
    ROW("old_complementarity_slack", "0", update_int,
        &old_complementarity_slack),
    ROW("libmap_32_64", "1", update_int, &libmap_32_64),
    ROW("cmdtrace", "0", update_int, &cmdtrace),
    ROWV("vexo_funclibs", "-", update_funclibs, &vexo_funclibs, funclibs_chk,
         1),
    ROW("table_debug", "", update_int, &table_debug),
    ROWV("table_debug_template", "%.dbtab", update_tabdb, &table_debug_template,
         ud_forbid, 0),
    ROW("load_funcdcl", "0", update_int, &load_funcdcl),
    ROW("show_presolve_messages", "1", update_int, &show_presolve_messages),
    ROW("let_domain_check", "0", update_int, &let_domain_check),
    ROWV("OPTIONS_IN", "", update_char, &opt_files[0].value, anum_chk, 0),
    ROWV("OPTIONS_INOUT", "", update_char, &opt_files[1].value, anum_chk, 0),
    ROWV("OPTIONS_OUT", "", update_char, &opt_files[3].value, anum_chk, 0),
    ROW("gentimes", "0", update_int, &gentimes),
    ROW("single_step", "0", update_int, &single_step),
    ROW("single_step_cmdno", "0", update_real, &single_step_cmdno),
    ROW("times", "0", update_telltimes, &tell_times),
};

#undef ROW
#undef ROWV

// names_unique is checked at compile time, so a duplicated row name stops the build.
static_assert(names_unique(estuff_rows), "an option named twice");
// estuff wraps the rows as a row_table for the code that enrols and looks up options.
const row_table<const opt_row> estuff{estuff_rows};

}  // namespace vexo
