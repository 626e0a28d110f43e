// The keyword, reserved-word, statement-word and built-in name tables, and
// parse_init.
#include "frontend/keywords.h"

#include <functional>
#include <string_view>

#include "eval/eval.h"
#include "frontend/decl.h"
#include "frontend/expr.h"
#include "frontend/lexer.h"
#include "instance/instance.h"
#include "instance/problem.h"
#include "session/session.h"
#include "support/support.h"

namespace vexo {

// Op word of a built-in function row: opcode above nine flag bits.
static constexpr uint32_t fop(int opcode, uint32_t flags = 2) {
  return static_cast<uint32_t>(opcode) << 9 | flags;
}

// Whether the built-in names are all different but for the two rows named
// "v." (descriptors of the variable-reference opcodes, a name the language
// cannot write; the second is its binding).
template <size_t N>
static constexpr bool names_unique_but_vref(const kw_row (&rows)[N]) {
  for (size_t i = 0; i < N; ++i)
    for (size_t j = i + 1; j < N; ++j)
      if (same_text(rows[i].name, rows[j].name) &&
          !same_text(rows[i].name, "v."))
        return false;
  return true;
}

static constexpr kw_row init_rows[] = {
    // Built-in functions; the op word of their call node.
    {"int", BK_FUNC1, fop(FLOOR)},
    {"floor", BK_FUNC1, fop(FLOOR)},
    {"ceil", BK_FUNC1, fop(CEIL)},
    {"abs", BK_FUNC1, fop(ABS)},
    {"tanh", BK_FUNC1, fop(OP_tanh)},
    {"tan", BK_FUNC1, fop(OP_tan)},
    {"sqrt", BK_FUNC1, fop(OP_sqrt)},
    {"sinh", BK_FUNC1, fop(OP_sinh)},
    {"sin", BK_FUNC1, fop(OP_sin)},
    {"log10", BK_FUNC1, fop(OP_log10)},
    {"log", BK_FUNC1, fop(OP_log)},
    {"exp", BK_FUNC1, fop(OP_exp)},
    {"cosh", BK_FUNC1, fop(OP_cosh)},
    {"cos", BK_FUNC1, fop(OP_cos)},
    {"atanh", BK_FUNC1, fop(OP_atanh)},
    {"atan2", BK_FUNC2, fop(OP_atan2)},
    {"atan", BK_FUNC1, fop(OP_atan)},
    {"asinh", BK_FUNC1, fop(OP_asinh)},
    {"asin", BK_FUNC1, fop(OP_asin)},
    {"acosh", BK_FUNC1, fop(OP_acosh)},
    {"acos", BK_FUNC1, fop(OP_acos)},
    {"precision", BK_FUNC2, fop(OPprecision)},
    {"round", BK_FUNC2, fop(OPround)},
    {"trunc", BK_FUNC2, fop(OPtrunc)},
    {"char", BK_FUNC1, fop(OPCHAR, 16)},
    {"arity", BK_FUNC1, fop(OPARITY)},
    {"ichar", BK_FUNC1, fop(OPICHAR)},
    {"length", BK_FUNC1, fop(OPLENGTH)},
    {"num", BK_FUNC1, fop(OPNUMBER)},
    {"num0", BK_FUNC1, fop(OPNUMBER0)},
    {"match", BK_FUNC2, fop(OPMATCH)},
    {"indexarity", BK_FUNC1, fop(OPINDARITY)},
    {"environindexarity", BK_FUNC1, fop(OPEINDARITY)},
    {"tableindexarity", BK_FUNC1, fop(OPTINDARITY)},
    // Descriptors of the variable-reference opcodes.
    {"v.", BK_FUNC1, fop(OPVARREF87, 6)},
    {"v.", BK_FUNC1, fop(OPVARREF88, 5)},
    // Count params: byte offset of the count in the problem statistics.
    {"_nccons", BK_COUNTPARAM, CP_NCCONS},
    {"_ncons", BK_COUNTPARAM, CP_NCONS},
    {"_nlog_algcons", BK_COUNTPARAM, CP_NLOG_ALGCONS},
    {"_nlogcons", BK_COUNTPARAM, CP_NLOGCONS},
    {"_nobjs", BK_COUNTPARAM, CP_NOBJS},
    {"_npre_log_algcons", BK_COUNTPARAM, CP_NPRE_LOG_ALGCONS},
    {"_nsymvars", BK_COUNTPARAM, CP_NSYMVARS},
    {"_nvars", BK_COUNTPARAM, CP_NVARS},
    {"_snbvars", BK_COUNTPARAM, CP_SNBVARS},
    {"_snccons", BK_COUNTPARAM, CP_SNCCONS},
    {"_sncons", BK_COUNTPARAM, CP_SNCONS},
    {"_snivars", BK_COUNTPARAM, CP_SNIVARS},
    {"_snlcc", BK_COUNTPARAM, CP_SNLCC},
    {"_snlnc", BK_COUNTPARAM, CP_SNLNC},
    {"_snlogcons", BK_COUNTPARAM, CP_SNLOGCONS},
    {"_snnlcc", BK_COUNTPARAM, CP_SNNLCC},
    {"_snnlcons", BK_COUNTPARAM, CP_SNNLCONS},
    {"_snnlnc", BK_COUNTPARAM, CP_SNNLNC},
    {"_snnlobjs", BK_COUNTPARAM, CP_SNNLOBJS},
    {"_snnlv", BK_COUNTPARAM, CP_SNNLV},
    {"_snobjs", BK_COUNTPARAM, CP_NOBJS},
    {"_snsymvars", BK_COUNTPARAM, CP_SNSYMVARS},
    {"_snvars", BK_COUNTPARAM, CP_SNVARS},
    {"_snzcons", BK_COUNTPARAM, CP_SNZCONS},
    {"_snzobjs", BK_COUNTPARAM, CP_SNZOBJS},
    // Synonym arrays of generated entities: the entity array code.
    {"_var", BK_SYNONYM, SYN_VAR},
    {"_con", BK_SYNONYM, SYN_CON},
    {"_logcon", BK_SYNONYM, SYN_LOGCON},
    {"_obj", BK_SYNONYM, SYN_OBJ},
    {"_svar", BK_SYNONYM, SYN_SVAR},
    {"_scon", BK_SYNONYM, SYN_SCON},
    {"_slogcon", BK_SYNONYM, SYN_SLOGCON},
    {"_sobj", BK_SYNONYM, SYN_SOBJ},
    {"_ccon", BK_SYNONYM, SYN_CCON},
    {"_scvar", BK_SYNONYM, SYN_SCVAR},
    // Name arrays, same codes.
    {"_varname", BK_SYNNAME, SYN_VAR},
    {"_conname", BK_SYNNAME, SYN_CON},
    {"_logconname", BK_SYNNAME, SYN_LOGCON},
    {"_objname", BK_SYNNAME, SYN_OBJ},
    {"_symvar", BK_SYNNAME, SYN_SYMVAR},
    {"_ssymvar", BK_SYNNAME, SYN_SSYMVAR},
    {"_svarname", BK_SYNNAME, SYN_SVAR},
    {"_sconname", BK_SYNNAME, SYN_SCON},
    {"_slogconname", BK_SYNNAME, SYN_SLOGCON},
    {"_sobjname", BK_SYNNAME, SYN_SOBJ},
    {"_cconname", BK_SYNNAME, SYN_CCON},
};
static_assert(names_unique_but_vref(init_rows), "a built-in named twice");
const row_table<const kw_row> init_tab{init_rows};

// System sets: the declaration class each one lists.
static constexpr kw_row sysset_rows[] = {
    {"_CONS", BK_SYSSET, XC_CONS},
    {"_ENVS", BK_SYSSET, XC_ENVS},
    {"_FUNCS", BK_SYSSET, XC_FUNCS},
    {"_LOGCONS", BK_SYSSET, XC_LOGCONS},
    {"_OBJS", BK_SYSSET, XC_OBJS},
    {"_PARS", BK_SYSSET, XC_PARS},
    {"_PROBS", BK_SYSSET, XC_PROBS},
    {"_RANDVARS", BK_SYSSET, XC_RANDVARS},
    {"_SETS", BK_SYSSET, XC_SETS},
    {"_SUFFIXES", BK_SYSSET, XC_SUFFIXES},
    {"_SYMVARS", BK_SYSSET, XC_SYMVARS},
    {"_SYSTEM_SUFFIXES", BK_SYSSET, XC_SYSTEM_SUFFIXES},
    {"_TABLES", BK_SYSSET, XC_TABLES},
    {"_VARS", BK_SYSSET, XC_VARS},
    {"_VARSETS", BK_SYSSET, XC_VARSETS},
};

static_assert(names_unique(sysset_rows), "a system set named twice");
const row_table<const kw_row> sysset_tab{sysset_rows};

// Keywords: words bound to their token code.
kw_row keyword_init[N_KEYWORDS + 1] = {
    {"Sample", TK_SAMPLE, 0},
    {"alias", TK_ALIAS, 0},
    {"alldiff", TK_ALLDIFF, 0},
    {"alldisjoint", TK_ALLDISJOINT, 0},
    {"alldistinct", TK_ALLDISTINCT, 0},
    {"atleast", TK_ATLEAST, 0},
    {"atmost", TK_ATMOST, 0},
    {"and", TK_AND, 0},
    {"card", TK_CARD, 0},
    {"circular", TK_CIRCULAR, 0},
    {"coef", TK_COEF, 0},
    {"coeff", TK_COEF, 0},
    {"count", TK_COUNT, 0},
    {"cover", TK_COVER, 0},
    {"cross", TK_CROSS, 0},
    {"diff", TK_DIFF, 0},
    {"difference", TK_DIFF, 0},
    {"dimension", TK_DIMEN, 0},
    {"exactly", TK_EXACTLY, 0},
    {"first", TK_FIRSTW, 0},
    {"forcegen", TK_FORCEGEN, 0},
    {"format", TK_FORMAT, 0},
    {"from", TK_FROM, 0},
    {"inter", TK_INTER, 0},
    {"intersect", TK_INTER, 0},
    {"intersection", TK_INTER, 0},
    {"interval", TK_INTERVAL, 0},
    {"last", TK_LAST, 0},
    {"member", TK_MEMBER, 0},
    {"mod", TK_MOD, 0},
    {"net_in", TK_NET_IN, 0},
    {"net_out", TK_NET_OUT, 0},
    {"next", TK_NEXT, 0},
    {"nextw", TK_NEXTW, 0},
    {"not", TK_NOT, 0},
    {"numberof", TK_NUMBEROF, 0},
    {"obj", TK_OBJ, 0},
    {"or", TK_OR, 0},
    {"ord", TK_ORD, 0},
    {"ord0", TK_ORD0, 0},
    {"ordered", TK_ORDERED, 0},
    {"par", TK_PARAM, 0},
    {"pipe", TK_PIPE, 0},
    {"prev", TK_PREV, 0},
    {"prevw", TK_PREVW, 0},
    {"prod", TK_PROD, 0},
    {"product", TK_PROD, 0},
    {"random", TK_RANDOM, 0},
    {"reversed", TK_REVERSED, 0},
    {"symdiff", TK_SYMDIFF, 0},
    {"to", TK_TO, 0},
    {"to_come", TK_TO_COME, 0},
    {"xor", TK_XOR, 0},
    {nullptr, 0, 0},
};

set* Display;
availset_row Availset_init[N_AVAILSET + 1] = {
    {"Reals", 3, nullptr},  {"Integers", 7, nullptr},  {"ASCII", 8, nullptr},
    {"EBCDIC", 9, nullptr}, {"Display", 10, &Display}, {nullptr, 0, nullptr},
};

const char* const reserved_names[N_RESERVED] = {
    "IN",     "INOUT",   "LOCAL",       "OUT",      "all",      "binary",
    "by",     "check",   "complements", "contains", "default",  "dimen",
    "div",    "else",    "environ",     "exists",   "forall",   "if",
    "in",     "integer", "less",        "logical",  "max",      "min",
    "option", "setof",   "suffix",      "sum",      "symbolic", "table",
    "then",   "union",   "until",       "while",    "within",
};
const reserved_row reserved_info[N_RESERVED] = {
    {TK_INOUT, 1},         // IN
    {TK_INOUT, 3},         // INOUT
    {TK_LOCAL, 0},         // LOCAL
    {TK_INOUT, 2},         // OUT
    {TK_ALL, 0},           // all
    {TK_TYPEWORD, 2},      // binary
    {TK_BY, 0},            // by
    {TK_CHECK, 0},         // check
    {TK_COMPLEMENTS, 0},   // complements
    {TK_CONTAINS, 0},      // contains
    {TK_DEFAULT, 0},       // default
    {TK_DIMEN, 0},         // dimen
    {TK_DIV, 0},           // div
    {TK_ELSE, 0},          // else
    {TK_ENVIRON, 0},       // environ
    {TK_ITLOGIC, 8704},    // exists
    {TK_ITLOGIC, 9216},    // forall
    {TK_IF, 0},            // if
    {TK_IN, 0},            // in
    {TK_TYPEWORD, 1},      // integer
    {TK_LESS, 0},          // less
    {TK_TYPEWORD, 32770},  // logical
    {TK_MINMAX, 5122},     // max
    {TK_MINMAX, 4610},     // min
    {TK_OPTION, 0},        // option
    {TK_SETOF, 0},         // setof
    {TK_SUFFIX, 0},        // suffix
    {TK_SUM, 0},           // sum
    {TK_TYPEWORD, 256},    // symbolic
    {TK_TABLE, 0},         // table
    {TK_THEN, 0},          // then
    {TK_UNION, 0},         // union
    {TK_UNTIL, 0},         // until
    {TK_WHILE, 0},         // while
    {TK_WITHIN, 0},        // within
};

constexpr const char* const stmt_names[N_STMT] = {
#define T(name, code)
#define W(word, token, state, remap) word,
#define K(number, name, text, handler)
#include "frontend/commands.def"
#undef T
#undef W
#undef K
};
const stmt_row stmt_info[N_STMT] = {
#define T(name, code)
#define W(word, token, state, remap) {TK_##token, state, remap},
#define K(number, name, text, handler)
#include "frontend/commands.def"
#undef T
#undef W
#undef K
};

// The words in byte order, as the table keeps them.
static constexpr bool stmt_words_sorted() {
  for (int i = 1; i < N_STMT; i++)
    if (!(std::string_view(stmt_names[i - 1]) < stmt_names[i])) return false;
  return true;
}
static_assert(stmt_words_sorted(), "statement words in byte order, once each");

const char* const sysdotvalue_names[N_SYSDOT] = {
    "astatus", "body",   "derstage", "dinit",   "dinit0", "dual",   "init",
    "init0",   "lb",     "lb0",      "lb1",     "lb2",    "lbs",    "lbs1",
    "lbs2",    "ldual",  "lrc",      "lslack",  "rc",     "relax",  "sense",
    "slack",   "sos",    "sosref",   "sstatus", "stage",  "status", "ub",
    "ub0",     "ub1",    "ub2",      "ubs",     "ubs1",   "ubs2",   "udual",
    "urc",     "uslack", "val"};

set* reserved_syms;
set* stmt_syms;
set* sysdot_names;
set* dot_names;
set* table_names;
int N_Sys_Sufs;

set* AvailSets;
set* dotdotdot;
symbol* all_symbol;
symbol* Commands;
symbol* Option;
symbol* Environ;
symbol* Check;
symbol* Suffix;
symbol* TAble;
kw_row environ_kw = {"environ", DK_ENV, 0};

bool is_keyword_row(const void* p) {
  auto in = [p](const kw_row* a, size_t n) {
    return !std::less<const void*>()(p, a) && std::less<const void*>()(p, a + n);
  };
  return in(init_tab.begin(), init_tab.size()) ||
         in(sysset_tab.begin(), sysset_tab.size()) ||
         in(keyword_init, N_KEYWORDS + 1) || p == &environ_kw;
}
int N_System_Pars;

// An enumerated set of dimension 1 holding the words in table order, so
// that a word's ordinal is its row.
static set* word_set(const char* const* names, int n) {
  set* s = set_enum(new_enum(), 1);
  for (int i = 0; i < n; i++) {
    symbol* w = Symbol(names[i], 0);
    set_addmem(s, &w);
  }
  return s;
}

void parse_init() {
  xnode* saved_decls = decls;
  xnode** saved_last = declslast;

  // The word sets the lexer consults.
  reserved_syms = word_set(reserved_names, N_RESERVED);
  stmt_syms = word_set(stmt_names, N_STMT);

  // System suffixes; the suffix and table name sets.
  // The suffix name sets are the members of the system sets that list
  // them (_SUFFIXES, _SYSTEM_SUFFIXES), when those exist.
  set* const* listed = sysenum_sets;
  sysdot_names = nullptr;
  dot_names = listed[XC_SUFFIXES - XC_ENVS];
  if (!dot_names) dot_names = set_enum(new_enum(), 1);
  table_names = set_enum(new_enum(), 1);
  N_Sys_Sufs = sysdecl_suffixes();
  sysdot_names = listed[XC_SYSTEM_SUFFIXES - XC_ENVS];
  if (!sysdot_names) sysdot_names = set_enum(new_enum(), 1);
  for (const char* nm : sysdotvalue_names) {
    symbol* w = Symbol(nm, 0);
    set_addmem(sysdot_names, &w);
  }

  // Built-in names and system sets: each row is its name's binding.
  // (The rows are constant: a binding is only read through them.)
  for (const kw_row& r : init_tab)
    Symbol(r.name, 0)->binding = const_cast<kw_row*>(&r);
  for (const kw_row& r : sysset_tab)
    Symbol(r.name, 0)->binding = const_cast<kw_row*>(&r);

  for (kw_row* r = keyword_init; r->name; r++) {
    symbol* s = Symbol(r->name, 0);
    if (s->binding) bug("add_keyword: %s already defined!", r->name);
    s->binding = r;
  }

  // Built-in sets: the string collations are unbounded intervals, Reals
  // and Integers run from -Infinity to +Infinity.
  AvailSets = nullptr;
  for (availset_row* r = Availset_init; r->name; r++) {
    symbol* nm = Symbol(r->name, 0);
    if (nm->binding) bug("availset_init: %s already defined!", r->name);
    int flags = static_cast<int>(r->flags);
    set* s;
    if (flags & 8) {
      s = set_interval(0, nullptr, nullptr, flags);
    } else {
      // The bounds are constants: bound to their routine here, since the
      // built-in sets need not pass through the compiler.
      expr* lo = new_num(negInfinity);
      expr* hi = new_num(Infinity);
      lo->op = hi->op = f_OPNUM;
      s = set_interval(0, lo, hi, flags);
      s->link = AvailSets;
      AvailSets = s;
    }
    if (s->sclass != SC_INTERVAL)
      bug("availset_init: %s is not an interval set", r->name);
    struct set_interval* si = static_cast<struct set_interval*>(s);
    si->kind = SET_BUILTIN_KIND;
    si->name = r->name;
    si->type = flags;
    if (r->where) *r->where = s;
    nm->binding = s;
  }

  dotdotdot = set_enum(new_enum(), 1);
  all_symbol = Symbol("all", 0);
  Commands = Symbol("commands", 0);
  Option = Symbol("option", 0);
  Environ = Symbol("environ", 0);
  Environ->binding = &environ_kw;

  sysdecl_problems();
  sysdecl_sets();
  builtins_init();
  randadd();
  time_params_bind();

  // The system declarations made above stay out of the declaration list.
  decls = saved_decls;
  declslast = saved_last ? saved_last : &decls;
  N_System_Pars = dep_accum.next;
  forget_prob_needs();
  Check = Symbol("check", 0);
  Suffix = Symbol("suffix", 0);
  TAble = Symbol("table", 0);
  for (int op : {22, 23, 24, 28, 29, 30}) alg_comp[op] = 1;
  // The expression-copy free list (the last step) is dummy_reset's.
}

int reserved_row_of(symbol* s) {
  return reserved_syms ? static_cast<int>(set_in(reserved_syms, &s, nullptr))
                       : -1;
}

int stmt_row_of(symbol* s) {
  return stmt_syms ? static_cast<int>(set_lookup(stmt_syms, &s)) : -1;
}

}  // namespace vexo
