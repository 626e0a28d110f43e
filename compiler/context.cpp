// Context levels, the context stack, marking and negation pushing.
#include "compiler/context.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "compiler/eexpr.h"
#include "compiler/massage.h"
#include "compiler/opgen.h"
#include "compiler/recomp.h"
#include "compiler/setmassage.h"
#include "compiler/tva.h"
#include "eval/eval.h"
#include "frontend/frontend.h"
#include "instance/instance.h"
#include "support/support.h"

namespace vexo {

// Level 0 is outermost; `ccon` points at the innermost open level and `curcon` is its index, and
// `lev_adjust` keeps the two in step.
context_rec context_levels[MAX_CONTEXT + 1];
context_rec* ccon = context_levels;
int curcon;
// Deepest level reached; `ss_end` stores it in each indexing's size record.
int max_context;
set_spec* curss;
int iflevel;
uint64_t ee_no_mand;
uint64_t let_sslev = 1;
int mand_stel;
// `rew_list` collects the rewrites for the level about to close; `rew_list0` lists every `Index`
// that `rewlist` has handled, whether or not it received an array.
list* rew_list;
list* rew_list0;
Index* lev0;
Index* lev00;

// `iflevel` counts nested conditional branches; `ss_start` saves it per level and zeroes it, and
// `ss_end` restores it.
void enter_cond_branches() { ++iflevel; }
void leave_cond_branches() { --iflevel; }

// The two level-0 entries live outside the pools, so that start-up and
// reset make them afresh in place.
alignas(Index) static unsigned char lev0_store[2][sizeof(Index)];

// The entry is zeroed and built in place in static storage, so it is never deleted; reset just
// builds it again.
static Index* fresh_level0(int k) {
  std::memset(lev0_store[k], 0, sizeof(Index));
  return ::new (static_cast<void*>(lev0_store[k]))
      Index(nullptr, nullptr, nullptr, 0);
}

void context_reset() {
  for (int L = 0; L <= MAX_CONTEXT; ++L) {
    context_levels[L] = context_rec{};
    // Bit L marks level L, and scope holds the bits of levels 0 to L; e.g. L=2 gives levbit 0b100
    // and scope 0b111.
    context_levels[L].levbit = uint64_t(1) << L;
    context_levels[L].scope = (uint64_t(2) << L) - 1;
  }
  lev0 = fresh_level0(0);
  lev00 = fresh_level0(1);
  context_levels[0].ix = lev0;
  ee_no_mand = 0;
  let_sslev = 1;
  ccon = context_levels;
  curcon = 0;
  max_context = 0;
  curss = nullptr;
  iflevel = 0;
  mand_stel = 0;
  rew_list = rew_list0 = nullptr;
}

// Walks from the innermost open level outward and returns the first one whose bit is in `lev`,
// i.e. the innermost level named; e.g. `lev` 0b101 with `ccon` at level 3 gives level 2. If no
// open level matches, `bug` ends the session.
context_rec* level(uint64_t lev) {
  for (context_rec* c = ccon; c >= context_levels; --c)
    if (c->levbit & lev) return c;
  bug("level has impossible levbits 0x%lx", static_cast<unsigned long>(lev));
}

void lev_adjust(int n) {
  curcon = n;
  ccon = context_levels + n;
}

// ---- Opening and closing an indexing expression ----------------------------

// A new enumerated set that iteration fills with the accepted tuples: its
// own hashed record at level 0, contents never compared.
static set* new_result_set(int arity, double stamp) {
  set* rs = set_enum(new_enum(), arity);
  // The hash below comes from the set's address, so two result sets never share a record by equal
  // contents.
  rs->nmem = -1;
  rs->stamp = stamp;
  eexpr* r = new eexpr;
  r->sinit(rs, static_cast<int64_t>(reinterpret_cast<uintptr_t>(rs) >> 3), 1, 1,
           stamp);
  r->flags |= EE_RUNTIME;
  rs->ee = r;
  return rs;
}

// The record and result set of a declaration's indexing (step 7 with an
// owner).  fresh: some entry's set record is new in this compilation.
static eexpr* owner_record(set_spec* ss, xnode* owner, int64_t h, uint64_t lev,
                           double stamp, bool fresh) {
  // The result set of a previous compilation is given up before a new one is chosen.
  if (ss->rset) {
    sdelete(ss->rset);
    ss->rset = nullptr;
  }
  if (ss->cond)
    if (eexpr* c = ee_of(ss->cond)) ++c->nuse;
  eexpr* r = new eexpr;
  set* rs;
  Index* f = ss->first;
  // One entry and no condition: the entry's set itself serves as the result, unless it is a
  // subscripted set, which gets a fresh result set.
  if (f && !f->next && !ss->cond) {
    if (f->s->sclass != SC_SUBSCR) {
      rs = f->s;
      owner->flags |= XF_SETRESULT;
    } else {
      rs = new_result_set(f->s->arity, stamp);
      --rs->refcnt;  // the reference taken below is its first
    }
    r->sinit(ss, h, lev, 0, stamp);
  } else {
    // Otherwise the spec is hashed as `SC_SPECSET`. If an equal spec compiled before is found and
    // none of this spec's entries is new, its result set is reused when its stamp matches;
    // otherwise one new result set is shared by both, and the spec falls back to `SC_SPEC`.
    ss->sclass = SC_SPECSET;
    eexpr* m = shash(h, ss);
    if (m && !fresh) {
      set_spec* ms = static_cast<set_spec*>(m->s);
      --ms->refcnt;
      if (ms->rset && ms->rset->stamp == stamp) {
        rs = ms->rset;
      } else {
        rs = new_result_set(ss->arity, stamp);
        if (ms->rset) sdelete(ms->rset);
        ms->rset = rs;  // the new set serves both
      }
      ss->sclass = SC_SPEC;
      r->sinit(ss, h, lev, 0, stamp);
    } else {
      // Found but stale: the earlier record is discarded and this spec gets its own result set.
      if (m) {
        disc(m);
        --m->s->refcnt;
      }
      rs = new_result_set(ss->arity, stamp);
      --rs->refcnt;
      r->sinit(ss, h, lev, 1, stamp);
    }
  }
  // The spec takes its reference to the result set, and the result set's record gains a use.
  ss->rset = rs;
  ++rs->refcnt;
  if (rs->ee) ++rs->ee->nuse;
  return r;
}

void ss_start(set_spec* ss, xnode* owner) {
  del_privnode(ss);
  // Specs nest through `oldss`; `end_scope` restores the outer one.
  ss->oldss = curss;
  curss = ss;
  // Negations are pushed inward before the condition is compiled.
  if (ss->cond) not_elim(&ss->cond, 0);

  context_rec* outer = ccon;
  int first_level = curcon + 1;
  // Hash arithmetic wraps: kept unsigned.
  uint64_t uh = 0;
  uint64_t lev = 0;
  double stamp = 0;
  bool fresh = false;
  for (Index* ix = ss->first; ix; ix = ix->next) {
    if (curcon >= MAX_CONTEXT) bug("context stack overflow");
    // The set is compiled before its own level is opened, so an entry's set sees the levels of the
    // earlier entries (their dummies) but not its own.
    eexpr* r = set_massage(&ix->s);
    ix->ee = r;
    // A record with no uses yet was made in this compilation, which blocks sharing an earlier
    // equal record below.
    if (!r->nuse) fresh = true;
    ++r->nuse;
    context_rec* c = &context_levels[++curcon];
    c->ix = ix;
    c->ss = ss;
    c->iflevel = iflevel;
    iflevel = 0;
    c->framesize = 0;
    c->chain = c->early = nullptr;
    c->stamp = r->stamp;
    // With a condition, only records reading this level itself are marked needed here. Without
    // one, the mask covers every level of this indexing up to this one; e.g. first_level 1 at
    // level 2: scope 0b111 & ~0b1 = 0b110.
    c->mandmask =
        ss->cond ? c->levbit : c->scope & ~((uint64_t(1) << first_level) - 1);
    ccon = c;
    // The hash folds each entry's hash in with factor 33, in entry order, so the same sets in
    // another order hash differently.
    uh = uh * 33 + static_cast<uint64_t>(r->hash);
    lev |= r->levbits;
    stamp = std::max(stamp, r->stamp);
    ix->cells = ix->s->arity;
  }
  if (ss->cond) {
    // The condition is compiled only after all entry levels are open, so `st_adjust` can send each
    // conjunct to the level it reads.
    eexpr* r = massage(&ss->cond);
    // The conjuncts go to the levels they read (a compilation not undone
    // may have left them there before).
    ss->precond = nullptr;
    ss->split = 0;
    for (Index* ix = ss->first; ix; ix = ix->next) ix->cond = nullptr;
    st_adjust(r, ss);
    stamp = std::max(stamp, r->stamp);
    lev |= r->levbits;
    uh = uh * 33 + static_cast<uint64_t>(r->hash);
    // What the condition put on each new level moves to `early`, which `ss_end` hands over before
    // the rest, with `stel` 0; every level's stamp is raised to include the condition.
    for (context_rec* c = outer + 1; c <= ccon; ++c) {
      c->early = c->chain;
      c->chain = nullptr;
      c->stamp = stamp;
    }
  }
  int64_t h = static_cast<int64_t>(uh | EE_SETHASH);
  // Members already held (`nmem` not negative) are cleared when anything the spec depends on is
  // newer than they are.
  if (ss->nmem >= 0 && stamp > ss->stamp) Clearset(ss);
  ss->depmask = lev;
  // An indexing with no entries only raises `iflevel`; `ss_end` lowers it again.
  if (!ss->first) ++iflevel;

  // Only the bits of levels open outside this indexing count; e.g. `lev` 0b110 with the outer
  // level 1 (scope 0b11) gives 0b10, and none gives level 0.
  uint64_t sslev = lev & outer->scope;
  if (!sslev) sslev = 1;
  eexpr* r;
  if (owner) {
    r = owner_record(ss, owner, h, sslev, stamp, fresh);
  } else if (ss->sclass == SC_SPECSET) {
    eexpr* m = shash(h, ss);
    // Sharing returns early, so `ss` gets no record of its own and the found record's set takes
    // over `ss`'s uses.
    if (m && !fresh) {
      // An equal indexing compiled before: share its record.
      m->s->nuse += ss->nuse;
      ss->ee = m;
      max_context = std::max(max_context, curcon);
      return;
    }
    if (m) {
      disc(m);
      --m->s->refcnt;
    }
    r = new eexpr;
    r->sinit(ss, h, sslev, 1, stamp);
    if (ss->cond)
      if (eexpr* c = ee_of(ss->cond)) ++c->nuse;
  } else {
    r = new eexpr;
    r->sinit(ss, h, sslev, 0, stamp);
    if (ss->cond)
      if (eexpr* c = ee_of(ss->cond)) ++c->nuse;
  }
  ss->ee = r;
  ++r->nuse;
  max_context = std::max(max_context, curcon);
}

// Hands one chain of a closing level to opcode generation and recycles its
// records.
static void hand_over(eexpr* chain, Index* ix, int stel) {
  // `mand_stel` holds for every `opgen` call of this chain and is cleared afterwards; records
  // without an expression are freed without generating anything.
  mand_stel = stel;
  while (chain) {
    eexpr* next = chain->lnext;
    if (chain->e) opgen(chain, ix, 1);
    delete chain;
    chain = next;
  }
  mand_stel = 0;
}

void rewlist(Index* ix) {
  int n = listlen(rew_list);
  // An array of an earlier compilation that nobody took over goes.
  if (ix->rew) del_mblk(htcl(sizeof(expr*) * size_t(ix->nrew)), ix->rew);
  ix->nrew = n;
  ix->rew = nullptr;
  if (n) {
    ix->rew = static_cast<expr**>(new_mblk(htcl(sizeof(expr*) * n)));
    int k = 0;
    for (list* l = rew_list; l; l = l->next) ix->rew[k++] = l->item.e;
    free_list(rew_list);
    rew_list = nullptr;
  }
  rew_list0 = new_list(rew_list0, ix);
}

static void end_scope(set_spec* ss) {
  curss = ss->oldss;
  // Runs after the levels have closed, so `ccon` is the outer level; the outer spec inherits only
  // the dependency bits within that scope.
  if (curss) curss->depmask |= ss->depmask & ccon->scope;
}

void ss_end(set_spec* ss) {
  if (!ss->first) {
    --iflevel;
    end_scope(ss);
    return;
  }
  Index* entries[MAX_CONTEXT + 1];
  int n = 0;
  // The entries are gathered first so that their levels close innermost first, in reverse order.
  for (Index* ix = ss->first; ix && n <= MAX_CONTEXT; ix = ix->next)
    entries[n++] = ix;
  int arity = 0, need = 0;
  while (n-- > 0) {
    Index* ix = entries[n];
    if (curcon <= 0) bug("context stack underflow");
    context_rec* c = ccon;
    --curcon;
    --ccon;
    // The parent frame must hold the closing level's frame plus this entry's cells; e.g. frame 3
    // and 2 cells raise the parent to at least 5.
    need = c->framesize + ix->cells;
    if (need > ccon->framesize) ccon->framesize = need;
    arity += ix->cells;
    iflevel = c->iflevel;
    if (ss->cond) {
      hand_over(c->early, ix, 0);
      hand_over(c->chain, ix, 1);
    } else {
      hand_over(c->chain, ix, 0);
    }
    c->chain = c->early = nullptr;
    rewlist(ix);
  }
  ss->arity = arity;
  // After the loop, `need` is that of the outermost entry, which covers all the inner frames;
  // `hcl` counts 8 bytes per cell.
  ss->size.need = static_cast<uint32_t>(TVAneed(need));
  ss->size.hcl = static_cast<uint32_t>(htcl(8 * size_t{ss->size.need}) + 2);
  ss->size.max_context = max_context;
  end_scope(ss);
}

// ---- Marking
// -------------------------------------------------------------------

static void mand_node(expr* e) {
  // The mark goes to the record of the node behind any eval wrapper.
  if (e) mandate(ee_of(uneval(e)));
}

static void mand_list(expr* l) {
  for (; l; l = l->next) mand_node(l);
}

// Plain (not iterated) arguments of a call.
static void mand_args(expr* args) {
  for (expr* a = args; a; a = a->next)
    if (a->opword != opword(OP_LISTHEAD) && !a->L.p) mand_node(a->R.e);
}

namespace {
// mandate's walk over the operands of a node.
struct mandate_walk : walker_defaults {
  static void operand(expr* e) { mand_node(e); }
  static void chain(expr* l) { mand_list(l); }
  static void args(expr* a, bool) { mand_args(a); }
  static void operand_set(set* s) { smandate(s); }
};
}  // namespace

void mandate(eexpr* r) {
  if (r && r->is_set()) {
    smandate(r->s);
    return;
  }
  // Stops at a record already marked, or at one that reads none of the levels in the current
  // `mandmask`; the flag is set before the operands are walked.
  if (!r || (r->flags & EE_MANDATED) || !(r->levbits & ccon->mandmask)) return;
  r->flags |= EE_MANDATED;
  expr* e = r->e;
  if (!e) return;
  int cls = shape(e);
  // Leaf shapes have nothing below them to mark; an unknown shape ends the session through
  // `badtype`.
  switch (cls) {
    case SH_LITERAL:
    case SH_ITERATED:
    case SH_NUMBER:
    case SH_ENTITY:
    case SH_DUMMY:
    case SH_EVAL:
    case SH_DOT:
    case SH_ALIAS:
    case SH_LOOPDUMMY:
    case SH_SUF:
    case SH_SYN:
    case SH_SETARGS:
      break;
    // The condition only: a branch is evaluated when it is chosen.
    case SH_IF:
    case SH_IMPELSE:
      mand_node(e->L.e);
      break;
    // The one node in R: the tuple of a look-up (not its set), the
    // environment of a string.
    case SH_LOOKUPSL:
    case SH_STRING:
      mand_node(e->R.e);
      break;
    case SH_PLENTRY:
      if (e->L.s)
        smandate(e->L.s);
      else
        mand_node(e->R.e);
      break;
    // The lists and the argument, not the point where the term is zero.
    case SH_PL:
      if (expr* lists = e->L.e) {
        mand_list(lists->L.e);
        mand_list(lists->R.e);
      }
      if (e->R.e) mand_node(e->R.e->L.e);
      break;
    case SH_SETFUNC:
      if (!(r->flags & EE_COND)) smandate(e->L.s);
      break;
    // Every operand, list member, plain argument and set as visit_operands
    // lays them out.
    case SH_UNARY:
    case SH_FUNC1:
    case SH_FROM_NUMBER:
    case SH_TO_NUMBER:
    case SH_RECPAR:
    case SH_BINARY:
    case SH_FUNC2:
    case SH_COUNTREL:
    case SH_SUBSCRIPTED:
    case SH_LOOKUP:
    case SH_DOTSUB:
    case SH_SYNSUB:
    case SH_SYNDOT:
    case SH_SUFSUB:
    case SH_SYNSUF:
    case SH_LIST:
    case SH_SYMLIST:
    case SH_MEMBERSHIP:
    case SH_SETREL:
    case SH_CALL:
    case SH_ORD:
    case SH_NEXT:
    case SH_ARGLIST: {
      mandate_walk w;
      visit_operands(e, w);
      break;
    }
    default:
      badtype("mandate", static_cast<unsigned>(cls));
  }
}

static void* fld(set* s, int k) {
  set3p* t = static_cast<set3p*>(s);
  // Any `k` other than 1 or 2 yields the third field.
  return k == 1 ? t->f1 : k == 2 ? t->f2 : t->f3;
}
static set* fset(set* s, int k) { return static_cast<set*>(fld(s, k)); }
static expr* fexpr(set* s, int k) { return static_cast<expr*>(fld(s, k)); }

// The set held by an ordered set's ordered-by cell, or null.
static set* orderby_set(set* s) {
  list* cell = static_cast<list*>(fld(s, 2));
  return cell ? cell->item.s : nullptr;
}

void smandate(set* s) {
  if (!s || !s->ee) return;
  eexpr* r = s->ee;
  // As in `mandate`, already-marked records and records outside the mask stop the walk; so does a
  // set whose `nmem` is not negative.
  if ((r->flags & EE_MANDATED) || !(r->levbits & ccon->mandmask) ||
      s->nmem >= 0)
    return;
  r->flags |= EE_MANDATED;
  switch (s->sclass) {
    case SC_ENUM:
    case SC_SYSENUM:
    case SC_INVALID:
    case SC_NAMED:
    case SC_DB:
      break;
    case SC_SLICE:
      mand_list(fexpr(s, 1));
      smandate(fset(s, 3));
      break;
    case SC_SPEC:
    case SC_SPECSET: {
      Index* f = static_cast<set_spec*>(s)->first;
      if (f) smandate(f->s);
      break;
    }
    case SC_RANGE:
      mand_node(fexpr(s, 1));
      mand_node(fexpr(s, 2));
      mand_node(fexpr(s, 3));
      break;
    case SC_UNION:
    case SC_DIFF:
    case SC_SYMDIFF:
    case SC_INTER:
      smandate(fset(s, 1));
      smandate(fset(s, 2));
      break;
    case SC_SETOF:
    case SC_ITUNION:
    case SC_ITINTER:
      smandate(fset(s, 1));
      break;
    case SC_IF:
      mand_node(fexpr(s, 1));
      smandate(fset(s, 2));
      smandate(fset(s, 3));
      break;
    case SC_ORDERED:
      smandate(orderby_set(s));
      smandate(fset(s, 1));
      break;
    case SC_LITERAL:
      mand_list(fexpr(s, 1));
      break;
    case SC_CROSS: {
      set** f = static_cast<set**>(fld(s, 1));
      // A cross product keeps an array of `cword` factor sets in its first field.
      for (int k = 0; k < s->cword; ++k) smandate(f[k]);
      break;
    }
    case SC_SUBSCR:
      mand_node(fexpr(s, 2));
      break;
    case SC_INTERVAL: {
      struct set_interval* iv = static_cast<struct set_interval*>(s);
      if (!(iv->type & 8)) {
        mand_node(iv->lower);
        mand_node(iv->upper);
      }
      break;
    }
    default:
      bug("unexpected subtype %d in set_mandate", static_cast<int>(s->sclass));
  }
}

static void force_node(expr* e) {
  if (eexpr* r = ee_of(uneval(e))) r->flags |= EE_FORCED;
}

void sforce(context_rec* c, set* s) {
  if (!s || !s->ee) return;
  eexpr* r = s->ee;
  // A set already marked either way, or with `nmem` not negative, is left alone.
  if ((r->flags & (EE_MANDATED | EE_FORCED)) || s->nmem >= 0) return;
  r->flags |= EE_FORCED;
  switch (s->sclass) {
    case SC_ENUM:
    case SC_SPEC:
    case SC_SPECSET:
    case SC_SETOF:
    case SC_ITUNION:
    case SC_ITINTER:
    case SC_SYSENUM:
    case SC_INVALID:
    case SC_DB:
      break;
    case SC_SLICE:
      sforce(c, fset(s, 3));
      break;
    case SC_RANGE:
      force_node(fexpr(s, 1));
      force_node(fexpr(s, 2));
      force_node(fexpr(s, 3));
      break;
    case SC_UNION:
    case SC_DIFF:
    case SC_SYMDIFF:
    case SC_INTER:
      sforce(c, fset(s, 1));
      sforce(c, fset(s, 2));
      break;
    case SC_IF:
      force_node(fexpr(s, 1));
      sforce(c, fset(s, 2));
      sforce(c, fset(s, 3));
      break;
    case SC_ORDERED:
      sforce(c, fset(s, 1));
      sforce(c, orderby_set(s));
      break;
    case SC_LITERAL:
      // Unlike the other cases, a literal forces only those members whose records lie at levels
      // outside `c`.
      for (expr* m = fexpr(s, 1); m; m = m->next)
        if (eexpr* mr = ee_of(uneval(m)); mr && mr->con < c)
          mr->flags |= EE_FORCED;
      break;
    case SC_CROSS: {
      set** f = static_cast<set**>(fld(s, 1));
      for (int k = 0; k < s->cword; ++k) sforce(c, f[k]);
      break;
    }
    case SC_SUBSCR:
      force_node(fexpr(s, 2));
      break;
    case SC_INTERVAL: {
      struct set_interval* iv = static_cast<struct set_interval*>(s);
      if (!(iv->type & 8)) {
        force_node(iv->lower);
        force_node(iv->upper);
      }
      break;
    }
    case SC_NAMED:
      // A named set owned by a set declaration forces the declaration's value.
      if (s->owner && (s->owner->kind == DK_SET))
        sforce(c, static_cast<setdcl*>(s->owner)->value);
      break;
    default:
      bug("unexpected subtype %d in sforce", static_cast<int>(s->sclass));
  }
}

// ---- Negation pushed inwards
// ---------------------------------------------------

// Complement of each logical opcode, 0 where there is none.
static int complement(int opc) {
  static const int pairs[][2] = {{EXISTS, FORALL},
                                 {OPISIN, OPISNOTIN},
                                 {OPOR, OPAND},
                                 {EQ, NE},
                                 {EQrs, NErs},
                                 {EQsr, NEsr},
                                 {EQss, NEss},
                                 {EQscs, NEscs},
                                 {EQcscs, NEcscs},
                                 {OPATLEAST, OPNOTATLEAST},
                                 {OPATMOST, OPNOTATMOST},
                                 {OPEXACTLY, OPNOTEXACTLY},
                                 {ANDLIST, ORLIST},
                                 {OPALLDIFF, OPSOMESAME},
                                 {OPALLDIFFs, OPSOMESAMEs},
                                 {OPALLDISJOINT, OPNOTDISJOINT},
                                 {OPWITHIN, OPNOTWITHIN},
                                 {OPTESTZ, OPTESTNZ}};
  // The table is searched in both directions; e.g. `OPAND` gives `OPOR`, and an opcode in no pair
  // gives 0.
  for (auto& p : pairs) {
    if (p[0] == opc) return p[1];
    if (p[1] == opc) return p[0];
  }
  return 0;
}

// Operators that not_elim takes apart itself rather than complementing.
static bool taken_apart(int opc) {
  switch (opc) {
    case OPNOT:
    case OPIMPELSE72:
    case OPIMPELSE79:
    case OP_IFF:
    case OPLOGLIT:
    case OPIMPLIES:
    case OPIMPLIEDBY:
      return true;
  }
  return false;
}

// Its negation needs a new OPNOT around it.
static bool needs_not(const expr* e) {
  int opc = opcode(e);
  return !taken_apart(opc) && !complement(opc);
}

// The slot receives n in place of its node (logged); n takes the node's
// place in a list.
static expr* replace(expr** pe, expr* n) {
  expr* old = *pe;
  // `n` inherits the old node's `next`, and the replacement is logged for undo.
  n->next = old->next;
  Retain_new(pe, old, n);
  *pe = n;
  return n;
}

static expr* wrap_not(expr** pe) {
  expr* x = *pe;
  // The new NOT is numeric, nonlinear when its operand holds variables, and never constant.
  uint32_t f = eflags(x) | EF_NUMERIC;
  if (f & EF_VARS) f |= EF_NONLIN;
  expr* n = replace(pe, new_expr(opword(OPNOT, f & ~uint32_t(EF_CONST)), x));
  // The operand is now the NOT's operand, no longer a list member.
  x->next = nullptr;
  return n;
}

// The complement shares its operands with the node it replaces, which undo
// puts back and the parsed tree owns.  Compiling a set operand may drop it
// from its slot (an equal set compiled before takes its place), so the
// complement counts its own reference to each set operand, given up when
// the compilation is undone.
struct own_set_refs : walker_defaults {
  static void operand(expr*&) {}
  static void chain(expr*&) {}
  static void args(expr*&, bool) {}
  static void operand_set(set*& s) {
    if (!s) return;
    ++s->refcnt;
    Retain_set(&s, s, s);
  }
};

static expr* complemented(expr** pe) {
  expr* e = *pe;
  expr* n = replace(
      pe, new_expr(opword(complement(opcode(e)), eflags(e)), e->L, e->R));
  // An iterated operator's indexing is compiled where it is, never replaced.
  own_set_refs w;
  if (shape(n) != SH_ITERATED) visit_operands(n, w);
  return n;
}

expr* not_elim(expr** pe, int neg) {
  for (;;) {
    expr* e = *pe;
    if (!e) return nullptr;
    switch (opcode(e)) {
      case EXISTS:
      case FORALL:
        not_elim(&e->R.e, neg);
        return neg ? complemented(pe) : e;
      case OPOR:
      case OPAND:
        not_elim(&e->L.e, neg);
        not_elim(&e->R.e, neg);
        return neg ? complemented(pe) : e;
      case ANDLIST:
      case ORLIST:
        for (expr** p = &e->L.e; *p; p = &(*p)->next) not_elim(p, neg);
        return neg ? complemented(pe) : e;
      case OPNOT: {
        expr* x = e->L.e;
        // Unnegated, a NOT over an operand that could not be negated otherwise stays as it is.
        // Otherwise the NOT node is dropped (logged), its operand takes the slot, and the loop
        // re-examines it with `neg` flipped; e.g. not not a becomes a.
        if (!neg && needs_not(x)) return e;
        x->next = e->next;
        Retain(pe, e, nullptr);
        *pe = x;
        neg = !neg;
        continue;
      }
      case OPIMPELSE72:
      case OPIMPELSE79: {
        // The condition is never negated; with a branches node, the first branch is handled
        // recursively and the loop continues into the second.
        not_elim(&e->L.e, 0);
        expr* r = e->R.e;
        if (r && (opcode(r) == OP_BRANCHES || opcode(r) == OP_SBRANCHES)) {
          not_elim(&r->L.e, neg);
          pe = &r->R.e;
        } else {
          pe = &e->R.e;
        }
        continue;
      }
      case OP_IFF:
        not_elim(&e->L.e, 0);
        pe = &e->R.e;
        continue;
      case OPLOGLIT:
        if (!neg) return e;
        // A negated literal becomes a new literal with the opposite value.
        return replace(pe, new_expr(e->opword, int32_t(!e->L.i)));
      case OPIMPLIES:
      case OPIMPLIEDBY: {
        // a ==> b is (not a) or b; a <== b is a or (not b).
        bool imp = opcode(e) == OPIMPLIES;
        // Negated, a ==> b becomes a and (not b): the left operand gets `!neg` = 0, the right gets
        // 1, and the node becomes `OPAND`.
        not_elim(imp ? &e->L.e : &e->R.e, !neg);
        not_elim(imp ? &e->R.e : &e->L.e, neg);
        int opc = neg ? OPAND : OPOR;
        return replace(pe, new_expr(opword(opc, eflags(e)), e->L, e->R));
      }
      default:
        if (!neg) return e;
        if (complement(opcode(e))) return complemented(pe);
        return wrap_not(pe);
    }
  }
}

eexpr* varfix(eexpr* r, expr** pe) {
  expr* e = r->e;
  int opc = opcode(e);
  // Only variable references are wrapped; any other record comes back unchanged.
  if (opc != OPVAR164 && opc != OPVARSUB165 && opc != OPRECVAR166) return r;
  expr* w = new_expr(opword(OPVARREF87, EF_NUMERIC | EF_VARS), e);
  // The new wrapper node refers to the old record's expression, hence the extra use; the new
  // record keeps the old record's level bits and stamp.
  ++r->nuse;
  eexpr* n = new eexpr;
  n->eexpr_init(w, r->levbits, r->stamp);
  w->next = e->next;
  Retain_new(pe, *pe, w);
  *pe = w;
  return n;
}

}  // namespace vexo
