// Dot-suffix resolution and the command's dependency bookkeeping.  The
// tables below are the language's built-in suffixes by entity kind; the
// code of an entry indexes dotgl (what resolving it implies) and dotnames
// (how it prints).
#include "frontend/suffix.h"

#include <cstring>

#include "eval/eval.h"
#include "frontend/condcl.h"
#include "frontend/decl.h"
#include "frontend/expr.h"
#include "frontend/exprfree.h"
#include "frontend/keywords.h"
#include "frontend/refs.h"
#include "instance/instance.h"
#include "instance/problem.h"
#include "report/report.h"
#include "session/session.h"
#include "support/support.h"

namespace vexo {

// dotgl by code: variables 0..22, constraints 23..42, the status group
// 43..46, the two sides of a complementarity constraint (the constraint
// flags again), its slack, objectives, logical constraints, synonym kinds 5
// and 11, problems.
// clang-format off
#define CONFLAGS 0, 0, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 20, 4, 4, 8, 0, 4, 4, \
                 4, 4, 36, 36
// Each byte ORs DG_ bits; for example, variable .val (code 11) is 81 = DG_DEFVAR|DG_ADJ|DG_VARUSE,
// and variable .dual (code 20) is 23 = DG_ADJ|DG_SOLVED|DG_SOLN|DG_VARUSE.
const uint8_t dotgl[N_DOTCODES] = {
    4, 0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 81, 6, 6, 6, 8, 0, 21, 21, 21, 23, 4,
    4,                                // variables 0..22
    4, CONFLAGS,                      // defvar, then lb .. status (24..46)
    CONFLAGS,                         // left side 47..69
    CONFLAGS,                         // right side 70..92
    5,                                // complementarity slack 93
    0, 32, 32, 0, 32, 0, 20, 4, 4,    // objectives 94..102
    4, 4, 4, 21, 21,                  // logical constraints 103..107
    4, 4, 32,                         // synonym kinds 5, 11: 108..110
    0, 0, 32, 32                      // problems 111..114
};
#undef CONFLAGS
// clang-format on
static_assert(sizeof dotgl == N_DOTCODES);

// Entries whose names sort before "r", then the others; each half in strcmp
// order, so that the two halves together list the names sorted.
static const sfxent v_lo[] = {{".astatus", 45, 0},
                              {".astatus_num", 43, 0},
                              {".defeqn", 0, RC_SOLVED},
                              {".domain", 1, 0},
                              {".dual", 20, 0},
                              {".init", 15, 0},
                              {".init0", 16, 0},
                              {".int", 2, 0},
                              {".lb", 3, 0},
                              {".lb0", 5, RC_SOLVED},
                              {".lb1", 7, RC_SOLVED},
                              {".lb2", 9, RC_SOLVED},
                              {".lrc", 13, RC_SOLVED},
                              {".lslack", 18, RC_SOLVED},
                              {".no", 21, RC_SOLVED},
                              {nullptr, 0, 0}};
// Names from "r" on; the split must agree with the first-character test in sfxlook, or an entry in
// the wrong half is never found.
static const sfxent v_hi[] = {{".rc", 12, RC_SOLVED},
                              {".slack", 17, RC_SOLVED},
                              {".sno", 22, RC_SOLVED},
                              {".status", 46, 0},
                              {".status_num", 44, 0},
                              {".ub", 4, 0},
                              {".ub0", 6, RC_SOLVED},
                              {".ub1", 8, RC_SOLVED},
                              {".ub2", 10, RC_SOLVED},
                              {".urc", 14, RC_SOLVED},
                              {".uslack", 19, RC_SOLVED},
                              {".val", 11, 0},
                              {nullptr, 0, 0}};
// Constraint codes are 23..42; .defvar (23) is refused by ccsfxlook with an L or R prefix, since
// 23 + SUF_LSHIFT would land on .status.
static const sfxent c_lo[] = {{".astatus", 45, 0},
                              {".astatus_num", 43, 0},
                              {".body", 32, RC_SOLVED},
                              {".defvar", 23, RC_SOLVED},
                              {".dinit", 39, 0},
                              {".dinit0", 40, 0},
                              {".dual", 36, 0},
                              {".lb", 24, 0},
                              {".lbs", 26, RC_SOLVED},
                              {".lbs1", 28, RC_SOLVED},
                              {".lbs2", 30, RC_SOLVED},
                              {".ldual", 37, 0},
                              {".lslack", 34, RC_SOLVED},
                              {".no", 41, RC_SOLVED},
                              {nullptr, 0, 0}};
static const sfxent c_hi[] = {{".slack", 33, RC_SOLVED},
                              {".sno", 42, RC_SOLVED},
                              {".status", 46, 0},
                              {".status_num", 44, 0},
                              {".ub", 25, 0},
                              {".ubs", 27, RC_SOLVED},
                              {".ubs1", 29, RC_SOLVED},
                              {".ubs2", 31, RC_SOLVED},
                              {".udual", 38, 0},
                              {".uslack", 35, RC_SOLVED},
                              {nullptr, 0, 0}};
// A complementarity constraint takes most constraint suffixes only through an L or R prefix, which
// ccsfxlook resolves in cstuff.
static const sfxent cc_lo[] = {
    {".astatus", 45, 0}, {".astatus_num", 43, 0}, {nullptr, 0, 0}};
// .slack here is code 93, SUF_CCSLACK, not the constraint .slack (33).
static const sfxent cc_hi[] = {{".slack", 93, RC_SOLVED},
                               {".status", 46, 0},
                               {".status_num", 44, 0},
                               {nullptr, 0, 0}};
// Logical constraints use codes 103..107 and have no bounds or duals.
static const sfxent l_lo[] = {{".astatus", 45, 0},
                              {".astatus_num", 43, 0},
                              {".lno", 104, RC_SOLVED},
                              {".no", 103, RC_SOLVED},
                              {nullptr, 0, 0}};
static const sfxent l_hi[] = {{".sno", 105, RC_SOLVED}, {".status", 46, 0},
                              {".status_num", 44, 0},   {".val", 106, 0},
                              {".val_num", 107, 0},     {nullptr, 0, 0}};
// Objective codes 94..102; .val (100, SUF_OBJVAL) is the code that dthingdot and dsyndot store as
// -1.
static const sfxent o_lo[] = {{".astatus", 45, 0},     {".astatus_num", 43, 0},
                              {".exitcode", 94, 0},    {".message", 95, 0},
                              {".no", 101, RC_SOLVED}, {nullptr, 0, 0}};
static const sfxent o_hi[] = {{".result", 96, 0},       {".result_num", 97, 0},
                              {".sense", 98, 0},        {".sense_num", 99, 0},
                              {".sno", 102, RC_SOLVED}, {".val", 100, 0},
                              {nullptr, 0, 0}};
// Problem codes 111..114; problems have no .no or .val.
static const sfxent p_lo[] = {{".astatus", 45, 0},
                              {".astatus_num", 43, 0},
                              {".exitcode", 111, 0},
                              {".message", 113, 0},
                              {nullptr, 0, 0}};
static const sfxent p_hi[] = {
    {".result", 114, 0}, {".result_num", 112, 0}, {nullptr, 0, 0}};
// rstuff serves synonym kinds SYN_OTHER and SYN_SOTHER, with codes 108..110.
static const sfxent r_lo[] = {{".no", 108, RC_SOLVED}, {nullptr, 0, 0}};
static const sfxent r_hi[] = {
    {".sno", 109, RC_SOLVED}, {".val", 110, 0}, {nullptr, 0, 0}};

// The kind word is 0 throughout: no kind of declared suffix is left out of
// the lists that badsuffix prints.
const sfxtab vstuff = {0, v_lo, v_hi, nullptr};
// Like vstuff, each table has kind 0, so kind - 1 is -1 in badsuffix's comparison.
const sfxtab cstuff = {0, c_lo, c_hi, nullptr};
const sfxtab ccstuff = {0, cc_lo, cc_hi, nullptr};
const sfxtab lstuff = {0, l_lo, l_hi, nullptr};
const sfxtab ostuff = {0, o_lo, o_hi, nullptr};
const sfxtab pstuff = {0, p_lo, p_hi, nullptr};
const sfxtab rstuff = {0, r_lo, r_hi, nullptr};

// The scan is linear over one half; a match compares name with the entry's name after its leading
// dot.
const sfxent* sfxlook(const sfxtab* t, const char* name) {
  // For example, "rc" and "val" go to hi, and "lb" goes to lo; an empty name goes to lo and
  // matches nothing.
  const sfxent* e = static_cast<unsigned char>(*name) < 'r' ? t->lo : t->hi;
  for (; e->name; e++) {
    // e->name + 1 skips the stored ".", so callers pass the bare name.
    if (!std::strcmp(e->name + 1, name)) return e;
  }
  return nullptr;
}

// ---- the dependency tally ----

void dac_add(uint32_t s) { dep_note(static_cast<int>(s)); }

// The slot's count goes down; when it reaches zero, the slot leaves dep_accum.list.
void dac_sub(uint32_t s) {
  // Without a mark array, or at a count already zero, nothing changes, so counts never go
  // negative.
  if (!dep_accum.mark || dep_accum.mark[s] <= 0) return;
  if (--dep_accum.mark[s] == 0) {
    // Removal swaps the last list entry into the hole, so the list's order is not kept.
    for (int i = dep_accum.n - 1; i >= 0; i--) {
      if (dep_accum.list[i] == s) {
        dep_accum.list[i] = dep_accum.list[--dep_accum.n];
        break;
      }
    }
  }
}

// Undoes one earlier count on d's base slot only; the value slot d->num + 1 is untouched.
void unref(xnode* d) { dac_sub(static_cast<uint32_t>(d->num)); }

// For example, with d->num 7, slot 7 loses a count and slot 8 gains one.
void dac_adj(xnode* d) {
  dac_sub(static_cast<uint32_t>(d->num));
  dac_add(static_cast<uint32_t>(d->num) + 1);
}

// Only variable kinds qualify; bit 32 of flags is what the other checks in this file read as a
// defined variable.
static bool is_defvar(const xnode* d) {
  return (d->kind == DK_VAR || d->kind == DK_VARI) && (d->flags & 32);
}

// The first reason of the command to need values: the suffix (its name
// with the dot, which the declaration's report puts after d's name) on d.
static void seen(xnode* d, const sfxent* entry) {
  // Only the first reason is kept; a null entry still records d, with an empty suffix name.
  if (!dseen) {
    dseen = entry ? entry->name : "";
    dxseen = d;
  }
}

// Each DG_ bit in flags is handled on its own, so one code may trigger several of the steps below.
void dac_adj1(xnode* d, int flags, const sfxent* entry) {
  // A solved value asks for collection while a command state is set or the pipeline is short of
  // PRESOLVED.
  if (flags & DG_SOLVED) {
    seen(d, entry);
    if (cmdstate || pipeline.trans_state < stage::PRESOLVED)
      request_collect(RC_SOLVED);
  } else if ((flags & DG_DEFVAR) && is_defvar(d)) {
    seen(d, entry);
  }
  // DG_ADJ moves d's count to its value slot (see dac_adj).
  if (flags & DG_ADJ) dac_adj(d);
  if ((flags & DG_SOLN) && Solution_Count) {
    dac_add(static_cast<uint32_t>(Solution_Count->num));
  }
  if ((flags & DG_IG) && Ig_Count) {
    dac_add(static_cast<uint32_t>(Ig_Count->num));
  }
  // Each dependency that is a variable gets its value slot counted (n + 1); without a bynum map
  // nothing is added.
  if (flags & DG_VARUSE) {
    for (int i = 0; i < d->ndeps; i++) {
      uint32_t n = d->deps[i];
      xnode* x = dep_accum.bynum ? dep_accum.bynum[n] : nullptr;
      if (x && (x->kind == DK_VAR || x->kind == DK_VARI)) dac_add(n + 1);
    }
  }
}

// Non-defined declarations are ignored; collection is requested only up to and including the
// COLLECTED stage.
void dv_check(xnode* d) {
  if (!is_defvar(d)) return;
  dac_adj(d);
  if (pipeline.trans_state <= stage::COLLECTED) request_collect(RC_SOLVED);
}

// The count always moves; the dependency scan is skipped once RC_SOLVED is already requested,
// since it could add nothing.
void dvo_check(xnode* d) {
  dac_adj(d);
  if (pipeline.req_collect & RC_SOLVED) return;
  // The first defined-variable dependency found is enough; the loop returns at once.
  for (int i = 0; i < d->ndeps; i++) {
    xnode* x = dep_accum.bynum ? dep_accum.bynum[d->deps[i]] : nullptr;
    if (x && is_defvar(x)) {
      request_collect(RC_SOLVED);
      return;
    }
  }
}

// Qsort passes pointers to the array elements, which are themselves char pointers, hence the
// double indirection.
int chcomp(const void* a, const void* b) {
  return std::strcmp(*static_cast<const char* const*>(a),
                     *static_cast<const char* const*>(b));
}

// ---- messages ----

static void gather(const sfxent* e, const char** names, int* n) {
  // Table order is kept, so lo then hi gives sorted output for the built-in names.
  for (; e->name; e++) {
    const char* s = e->name + 1;
    size_t len = std::strlen(s);
    // "_num" variants are left out: "astatus_num" (length 11) is skipped, and a name exactly
    // "_num" would be kept.
    if (len > 4 && !std::strcmp(s + len - 4, "_num")) continue;
    names[(*n)++] = s;
  }
}

// The name list is built in one block and sorted, and column widths are measured before any text
// is formatted.
void badsuffix(const char* name, const char* thing, const sfxtab* table) {
  note_bad_name(false);
  // With no table, only the short message is given.
  if (!table) {
    error(0, "Bad suffix .%s -- %s cannot have a suffix.", name, thing);
    return;
  }
  int nd = dot_names ? dot_names->nmem : 0;
  // Room for every declared suffix plus 64 built-ins; the largest built-in table, vstuff, has 27
  // entries.
  int k = htcl((nd + 64) * sizeof(const char*));
  const char** names = static_cast<const char**>(new_mblk(k));
  int n = 0;
  gather(table->lo, names, &n);
  gather(table->hi, names, &n);
  int nb = n;
  // Declared suffixes go after the built-ins; table->kind - 1 is compared as an unsigned kind.
  for (int i = 0; i < nd; i++) {
    suffix* s = suf_bynum(i);
    if (s->kind != static_cast<uint32_t>(table->kind - 1)) {
      names[n++] = s->name->name;
    }
  }
  // Sorting is needed only when declared names were appended, since the built-ins alone are
  // already in order.
  if (n > nb) Qsort(names, n, sizeof(const char*), chcomp);
  // Widths are per column (i % 4): with 6 names, columns 0 and 1 take the wider of two names each,
  // and columns 2 and 3 one each.
  int w[4] = {0, 0, 0, 0};
  for (int i = 0; i < n; i++) {
    int len = static_cast<int>(std::strlen(names[i]));
    if (len > w[i % 4]) w[i % 4] = len;
  }
  mstr* m = nullptr;
  mprintf(&m,
          "Bad suffix .%s for %s\nPossible suffix values for %s.suffix:", name,
          thing, thing);
  for (int i = 0; i < n; i++) {
    // Every fourth name starts a new line with a tab; the others are separated by three spaces.
    mprintf(&m, i % 4 ? "   %-*s" : "\n\t%-*s", w[i % 4], names[i]);
  }
  error(0, "%s", mstr_val(m));  // the message's newline ends the list
  mstr_free(&m);
  // The block is released with the same size k that was used to obtain it.
  del_mblk(k, names);
}

// ---- lookups by entity ----

const sfxent* ccsfxlook(const sfxtab** table, const char* name,
                        uint32_t* code) {
  const sfxent* e;
  uint32_t c;
  // A bare "L" or "R" (no further characters) is looked up in ccstuff as is, and fails there.
  if ((*name == 'L' || *name == 'R') && name[1]) {
    *table = &cstuff;
    e = sfxlook(&cstuff, name + 1);
    // A side's defvar has no code of its own (23 + 23 would be status).
    if (!e || e->code == 23) return nullptr;
    // For example, "Llb" gives 24 + 23 = 47 and "Rslack" gives 33 + 46 = 79, inside the side
    // groups of dotgl.
    c = e->code + (*name == 'L' ? SUF_LSHIFT : SUF_RSHIFT);
  } else {
    *table = &ccstuff;
    e = sfxlook(&ccstuff, name);
    if (!e) return nullptr;
    c = e->code;
  }
  // The request is made only on success; a failed lookup leaves req_collect unchanged.
  request_collect(static_cast<int>(e->req));
  *code = c;
  return e;
}

static bool is_logical(xnode* d) { return con_logical(d) != 0; }

// The table for declaration d (null: d takes no suffixes); for a
// complementarity constraint *cc is set and the table is ccstuff.
static const sfxtab* table_of(xnode* d, bool* cc) {
  *cc = false;
  // For constraints, logical is tested before complementarity, so a logical constraint gets lstuff
  // whatever its bit 8.
  switch (d->kind) {
    case DK_VAR:
    case DK_VARI:
      return &vstuff;
    case DK_CON:
    case DK_CONI:
      if (is_logical(d)) return &lstuff;
      if (d->flags & 8) {
        *cc = true;
        return &ccstuff;
      }
      return &cstuff;
    case DK_OBJ:
    case DK_OBJI:
      return &ostuff;
    case DK_PROB:
    case DK_PROBI:
      return &pstuff;
    default:
      return nullptr;
  }
}

// Looks name up for d's table; the code goes to *code.
static const sfxent* lookup(const sfxtab** t, bool cc, const char* name,
                            uint32_t* code) {
  // The complementarity path may replace *t with cstuff and already ORs the entry's req bits.
  if (cc) return ccsfxlook(t, name, code);
  const sfxent* e = sfxlook(*t, name);
  if (e) *code = e->code;
  return e;
}

// The synonym kind's table (kind 12: complementarity).
static const sfxtab* syn_table(int kind, bool* cc) {
  *cc = false;
  // A kind outside these cases is an internal error (bug), so nothing after the switch is reached.
  switch (kind) {
    case SYN_VAR:
    case SYN_SVAR:
      return &vstuff;
    case SYN_CON:
    case SYN_SCON:
      return &cstuff;
    case SYN_LOGCON:
    case SYN_SLOGCON:
      return &lstuff;
    case SYN_OBJ:
    case SYN_SOBJ:
      return &ostuff;
    case SYN_OTHER:
    case SYN_SOTHER:
      return &rstuff;
    case SYN_CCON:
      *cc = true;
      return &ccstuff;
    default:
      bug("synthingdot: bad b->oper = %d", kind);
  }
}

// The symbol's binding is read as a keyword row whose value is the synonym kind.
static int syn_kind(symbol* sym) {
  return static_cast<int>(static_cast<kw_row*>(sym->binding)->value);
}

// An unnamed declaration is printed through xnode_name.
static const char* dname(const xnode* d) {
  return d->name ? d->name->name : xnode_name(d);
}

// e's suffix node: e keeps the code and becomes OPXNODE; the new node holds
// e and e's former R.
static expr* dotnode(expr* e, int opc, uint32_t flags, int32_t code) {
  // The old R is kept for the new node, and e itself is reduced to {entity, code}.
  operand r = e->R;
  e->R = operand(code);
  e->opword = opword(OPXNODE, 0);
  return new_expr(opword(opc, flags), e, r);
}

// Resolution order: built-in table, then declared suffixes, then the bad-suffix report with OPNUM
// 0.
static expr* synthingdot(expr* e, const char* name) {
  symbol* sym = e->L.sym;
  int kind = syn_kind(sym);
  bool cc;
  const sfxtab* t = syn_table(kind, &cc);
  uint32_t code = 0;
  const sfxent* ent = lookup(&t, cc, name, &code);
  if (ent) {
    request_collect(static_cast<int>(ent->req));
    // A solved-value suffix met while still at or before COLLECTED also requests collection of
    // solved values.
    if ((dotgl[code] & DG_SOLVED) && pipeline.trans_state <= stage::COLLECTED)
      request_collect(RC_SOLVED);
    note_problem_ref(true);
    // Symbolic codes give a node flagged 16 that yields a string; the others are flagged 2.
    if (dotgl[code] & DG_SYM) return dotnode(e, OPSYNDOTSYM, 16, code);
    return dotnode(e, OPSYNDOT, 2, code);
  }
  int symbolic;
  // A declared suffix counts its own value slot (s->num + 1) and keeps e under an OPSYNSUF node
  // with e's old R.
  if (suffix* s = getsuf(name, &symbolic)) {
    dac_add(static_cast<uint32_t>(s->num) + 1);
    note_problem_ref(true);
    operand r = e->R;
    e->R = operand(static_cast<void*>(s));
    return new_expr(symbolic ? opword(OPSYNSUFSYM, 16) : opword(OPSYNSUF, 2), e,
                    r);
  }
  badsuffix(name, sym->name, t);
  edelete(e);
  return new_num(0);
}

// Turns a reference into a suffix node; the order of the lookups is the same as in synthingdot.
static expr* thingdot1(expr* e, const char* name) {
  int opc = opcode(e);
  // A numeric suffix node is unwrapped to its inner reference, which gets back the outer node's
  // right operand and chain link, so the new suffix applies to the same entity.
  if ((opc == OPDOT || opc == OPDOTSUB) && eflags(e) == EF_NUMERIC) {
    expr* in = e->L.e;
    in->R = e->R;
    in->next = e->next;
    e->next = nullptr;
    free_expr(e);
    e = in;
    opc = opcode(e);
  }
  if (opc == OPNUM) return e;  // a reference already refused and reported
  if (opc == OPDUMMY) {
    error(0, "dummy . %s not allowed", name);
    edelete(e);
    return new_num(0);
  }
  // Numeric subscripted or string-named synonym references are resolved against their synonym
  // kind.
  if ((opc == OPSYNSUB && eflags(e) == EF_NUMERIC) ||
      (opc == OPSYNNAME && eflags(e) == EF_STRING)) {
    return synthingdot(e, name);
  }
  if (opc == OPSYN) {
    // A count parameter (_nvars ...): L is its symbol, and a built-in
    // count has no suffixes.
    badsuffix(name, e->L.sym->name, nullptr);
    edelete(e);
    return new_num(0);
  }
  xnode* d = e->L.x;
  bool cc = false;
  const sfxtab* t = nullptr;
  // An odd kind is treated as indexed; this picks the SUB forms of the opcodes below.
  bool indexed = d->kind & 1;
  switch (d->kind) {
    case DK_VAR:
      // A plain value reference already made is counted on the base slot before e is retyped to a
      // bare entity reference.
      if (e->opword == opword(OPPRIMAL, EF_NUMERIC)) dac_add(d->num);
      e->opword = opword(OPCON, 0);
      e->R = nullptr;
      t = &vstuff;
      break;
    case DK_VARI:
      if (e->opword == opword(OPPRIMALSUB, EF_NUMERIC)) dac_add(d->num);
      e->opword = opword(OPCONSUB, 0);
      t = &vstuff;
      break;
    case DK_CON:
    case DK_CONI: {
      bool lg = is_logical(d);
      int vop = indexed ? (lg ? OPLCONSUB : OPDUALSUB) : (lg ? OPLCON : OPDUAL);
      // The value opcode depends on indexing and on whether the constraint is logical, so a
      // reference of either form is recognized.
      if (e->opword == opword(vop, EF_NUMERIC)) dac_add(d->num);
      e->opword = opword(indexed ? OPCONSUB : OPCON, 0);
      if (!indexed) e->R = nullptr;
      t = table_of(d, &cc);
      break;
    }
    case DK_OBJ:
    case DK_OBJI:
      t = &ostuff;
      // Objective .val skips the table: it counts variable use and solved values, becomes an
      // OPOBJVAL node, and requests collection up to CHANGED.
      if (!std::strcmp(name, "val")) {
        dac_adj1(d, DG_VARUSE | DG_SOLVED, sfxlook(&ostuff, name));
        e->opword = opword(indexed ? OPOBJVALSUB : OPOBJVAL, EF_NUMERIC);
        if (!indexed) e->R = nullptr;
        if (pipeline.trans_state <= stage::CHANGED) request_collect(RC_SOLVED);
        return e;
      }
      break;
    case DK_PROB:
      // Only a plain problem reference drops its right operand; the indexed one keeps its
      // subscripts.
      e->R = nullptr;
      t = &pstuff;
      break;
    case DK_PROBI:
      t = &pstuff;
      break;
    default:
      // Sets, parameters and other kinds take no suffix: reported with no table.
      badsuffix(name, dname(d), nullptr);
      edelete(e);
      return new_num(0);
  }
  uint32_t code = 0;
  // For a complementarity constraint t may now be cstuff; badsuffix below lists that table.
  if (const sfxent* ent = lookup(&t, cc, name, &code)) {
    request_collect(static_cast<int>(ent->req));
    int fl = dotgl[code];
    dac_adj1(d, fl, ent);
    if ((fl & DG_SOLVED) && pipeline.trans_state <= stage::COLLECTED)
      request_collect(RC_SOLVED);
    if (fl & DG_SYM) {
      return dotnode(e, indexed ? OPDOTSUBSYM : OPDOTSYM, EF_STRING,
                     static_cast<int32_t>(code));
    }
    return dotnode(e, indexed ? OPDOTSUB : OPDOT, EF_NUMERIC,
                   static_cast<int32_t>(code));
  }
  int symbolic;
  // A declared suffix wraps e with its suffix pointer in e->R; the node's flag 16 or 2 follows
  // whether the suffix is symbolic.
  if (suffix* s = getsuf(name, &symbolic)) {
    operand r = e->R;
    e->R = operand(static_cast<void*>(s));
    dac_add(static_cast<uint32_t>(s->num) + 1);
    uint32_t ow = symbolic ? opword(indexed ? OPSUFSUBSYM : OPSUFSYM, 16)
                           : opword(indexed ? OPSUFSUB : OPSUF, 2);
    return new_expr(ow, e, r);
  }
  badsuffix(name, dname(d), t);
  edelete(e);
  return new_num(0);
}

// The name is released whatever thingdot1 returns.
expr* thingdot(expr* e, cstr* name) {
  expr* r = thingdot1(e, name->text());
  zap_cstr(&name);
  return r;
}

// The display code of a built-in suffix (*entp its entry) or of a declared
// one (*entp null); false when the name is neither.  *t becomes the table
// searched, for badsuffix.
static bool display_code(const sfxtab** t, bool cc, const char* name,
                         int32_t* code, const sfxent** entp) {
  // On success *code is either a built-in code or a declared-suffix code from SUF_NUMBASE or
  // SUF_SYMBASE.
  uint32_t c = 0;
  const sfxent* ent = lookup(t, cc, name, &c);
  *entp = ent;
  if (ent) {
    *code = static_cast<int32_t>(c);
    return true;
  }
  int symbolic;
  if (suffix* s = getsuf(name, &symbolic)) {
    dac_add(static_cast<uint32_t>(s->num) + 1);
    *code = (symbolic ? SUF_SYMBASE : SUF_NUMBASE) + s->classnum;
    return true;
  }
  return false;
}

static expr* empty_item() { return new_expr(opword(OP_DISPITEM, 0)); }

// Gives the display form whose code is later turned back into a name by code_name.
expr* dthingdot(xnode* d, cstr* name) {
  const char* nm = name->text();
  bool cc;
  const sfxtab* t = table_of(d, &cc);
  expr* r;
  int32_t code;
  const sfxent* ent;
  if (!t) {
    badsuffix(nm, dname(d), nullptr);
    r = empty_item();
  } else if (display_code(&t, cc, nm, &code, &ent)) {
    if (ent) {
      request_collect(static_cast<int>(ent->req));
      // Objective codes are stored negated: .sense 98 becomes -98 and .val becomes -1; objectives
      // skip dac_adj1 here.
      if (d->kind == DK_OBJ || d->kind == DK_OBJI) {
        code = code == SUF_OBJVAL ? -1 : -code;
      } else {
        dac_adj1(d, dotgl[code], ent);
      }
    }
    r = new_expr(opword(OPXNODE, 0), d, code);
  } else {
    badsuffix(nm, dname(d), t);
    r = empty_item();
  }
  zap_cstr(&name);
  return r;
}

expr* dsyndot(symbol* sym, cstr* name) {
  const char* nm = name->text();
  int kind = syn_kind(sym);
  bool cc;
  const sfxtab* t = syn_table(kind, &cc);
  int32_t code;
  const sfxent* ent;
  expr* r;
  if (display_code(&t, cc, nm, &code, &ent)) {
    if (ent) {
      request_collect(static_cast<int>(ent->req));
      // For synonym kinds 4 and 10, codes below SUF_OBJVAL are negated and .val becomes -1; 101,
      // 102 and declared codes stay as they are.
      if (kind == 4 || kind == 10) {
        code = code == SUF_OBJVAL ? -1 : code < SUF_OBJVAL ? -code : code;
      }
    }
    r = new_expr(opword(OP_SYNXNODE, 0), sym, code);
  } else {
    badsuffix(nm, sym->name, t);
    r = empty_item();
  }
  zap_cstr(&name);
  return r;
}

// The suffix name of a display code; objective codes come back from their
// stored (negated) form.
static cstr* code_name(int32_t code) {
  // -1 maps back to 100 and -98 maps back to 98, reversing the storage used in dthingdot and
  // dsyndot.
  if (code == -1) code = SUF_OBJVAL;
  if (code < 0) code = -code;
  // Codes below SUF_NUMBASE are built-in ones, named by dotnames.
  if (code < SUF_NUMBASE) return new_cstring(dotnames[code]);
  // For example, 233 gives declared suffix 3 with "_num" appended, and 463 gives its bare name.
  bool num = code < SUF_SYMBASE;
  int k = code - (num ? SUF_NUMBASE : SUF_SYMBASE);
  const char* t =
      dot_names && k < dot_names->nmem ? suf_bynum(k)->name->name : "";
  if (!num) return new_cstring(t);
  size_t n = std::strlen(t);
  cstr* c = new_cstr(n + 5);  // "_num" and the NUL
  std::memcpy(c->text(), t, n);
  std::memcpy(c->text() + n, "_num", 5);
  return c;
}

// Each name is capped at 85 characters, the size that wsfx_name holds.
static void display_only(const char* nm) {
  error(0,
        "%.85s.suffix is only for display;\n\there you need "
        "%.85s[...].suffix\n\tor %.85s.suffix[...]",
        nm, nm, nm);
}

// Consumes e and subs; the subscripted reference is rebuilt and sent back through thingdot with
// the suffix name.
static expr* expr0dot1(expr* e, expr* subs, bool display) {
  int opc = opcode(e);
  if (opc == OP_DISPITEM) {  // the suffix was not found, and said so
    free_expr(e);
    ldelete(subs);
    return new_num(0);
  }
  const char* nm = opc == OP_SYNXNODE ? e->L.sym->name : dname(e->L.x);
  // A display form used without subscripts is reported, and OPNUM 0 replaces it.
  if (!subs) {
    display_only(nm);
    free_expr(e);
    return new_num(0);
  }
  expr* ref;
  if (opc == OP_SYNXNODE) {
    // A synonym array is subscripted through synscript; a refused subscript comes back as OPNUM.
    ref = synscript(opword(OPSYNSUB, EF_NUMERIC), e->L.sym, subs);
  } else {
    xnode* d = e->L.x;
    switch (d->kind) {
      case DK_VARI:
        // Only in a display list does an indexed defined variable count its solved values and
        // request collection before presolve.
        if (display && (d->flags & 32)) {
          dac_adj(d);
          if (pipeline.trans_state < stage::PRESOLVED)
            request_collect(RC_SOLVED);
        }
        [[fallthrough]];
      case DK_CONI:
      case DK_OBJI:  // objective codes are restored by code_name
        ref = subscript(opword(OPCONSUB, EF_NUMERIC), d, subs);
        break;
      case DK_PROBI:
        ref = subscript(opword(OPPROBSUB, EF_NUMERIC), d, subs);
        break;
      default:
        bug("case OPXNODE in expr0dot");
    }
    // The entity's base slot is counted for the new reference.
    dac_add(static_cast<uint32_t>(d->num));
  }
  // The code must be read before e is freed.
  cstr* name = code_name(e->R.i);
  free_expr(e);
  if (opcode(ref) == OPNUM) {  // a rejected synonym subscript
    zap_cstr(&name);
    return ref;
  }
  // thingdot consumes name and ref.
  return thingdot(ref, name);
}

expr* expr0dot(expr* e, expr* subs) { return expr0dot1(e, subs, false); }

// The dseen/dxseen pair is restored, so a reference refused here never becomes the command's first
// reason to need values.
expr* wholedot(xnode* d, cstr* name) {
  const char* ds = dseen;
  xnode* dx = dxseen;
  expr* e = dthingdot(d, name);
  dseen = ds;
  dxseen = dx;
  return expr0dot(e, nullptr);
}

// Which items the statement being read has (SFX_ITEMS_...), the
// whole-entity suffix that no item has claimed yet (only compared, never
// followed), its entity's name, and whether it is a bad suffix (already
// reported).
static int wsfx_items;
// Compared only by address in whole_sfx_item; it may be freed by then.
static const expr* wsfx_pending;
static bool wsfx_bad;
// 85 characters plus the NUL, matching the %.85s of display_only.
static char wsfx_name[86];

// Clears any pending form, so one left from a previous statement is not reported later.
void whole_sfx_allow(int items) {
  wsfx_items = items;
  wsfx_pending = nullptr;
}

expr* whole_sfx(xnode* d, symbol* sym, cstr* name) {
  // Where the display form is not allowed, the suffix is resolved and then refused as
  // display-only, giving OPNUM 0.
  if (wsfx_items == SFX_ITEMS_NONE)
    return d ? wholedot(d, name) : expr0dot(dsyndot(sym, name), nullptr);
  // A new whole-entity suffix while another is still unclaimed means the earlier one was not a
  // whole item.
  if (wsfx_pending && !wsfx_bad) display_only(wsfx_name);  // misused
  expr* disp = d ? dthingdot(d, name) : dsyndot(sym, name);
  wsfx_pending = disp;
  // A bad suffix was already reported by badsuffix, so it is not reported again as misused.
  wsfx_bad = opcode(disp) == OP_DISPITEM;
  snprintf(wsfx_name, sizeof wsfx_name, "%s", d ? dname(d) : sym->name);
  return disp;
}

// The pending form is cleared on every call, claimed or not.
bool whole_sfx_item(expr** e, int kinds) {
  if (!wsfx_pending) return false;
  bool mine = e && *e == wsfx_pending;
  wsfx_pending = nullptr;
  if (mine) {
    int opc = opcode(*e);
    // A bad form is accepted silently; kinds 1 takes any form; kinds 2 takes only indexed
    // variables and constraints, never a synonym.
    bool ok = opc == OP_DISPITEM || (kinds == 1 && opc == OP_SYNXNODE) ||
              (kinds && opc == OPXNODE &&
               (kinds == 1 || (*e)->L.x->kind == DK_VARI ||
                (*e)->L.x->kind == DK_CONI));
    if (ok) return true;
  }
  if (!wsfx_bad) display_only(wsfx_name);
  if (mine) {
    // Only the item that is the pending form is replaced; another item is left as it is.
    free_expr(*e);
    *e = new_num(0);
  }
  return false;
}

expr* dexpr0dot(expr* e, expr* subs) { return expr0dot1(e, subs, true); }

// wsfx_items chooses whether indexed defined variables count their solved values.
expr* subscripted_sfx(expr* e, expr* subs) {
  return wsfx_items == SFX_ITEMS_DISPLAY ? dexpr0dot(e, subs)
                                         : expr0dot(e, subs);
}

}  // namespace vexo
