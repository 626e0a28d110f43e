// Suffix declarations and the registry of suffix names.
#include "instance/sufdecl.h"

#include <cstring>
#include <initializer_list>

#include "eval/eval.h"
#include "frontend/frontend.h"
#include "instance/sufstore.h"
#include "report/prex.h"
#include "session/session.h"
#include "support/support.h"

namespace vexo {

// Raised in finish_dcl for each record with the IN bit, and lowered on redeclaration and by
// dotdel, so it follows the current records.
int in_suffixes;
// Set back to 0 only by sufdecl_reset.
int stage_dcl;

// The suffix operand of the right-side dual of a complementarity
// constraint (Rdual): a marker, never a declared suffix.
static xnode rdual_mark;

// Records come from the XM_SUFFIX pool and go back to it; finish_dcl's x_copy uses the same pool.
void* suffix::operator new(size_t size) { return xmem(XM_SUFFIX, size); }
void suffix::operator delete(void* p) { xmem_free(XM_SUFFIX, p); }

suffix* new_suffix(symbol* name, cstr* alias) {
  suffix* s = new suffix;
  // Only the common declaration head is filled, with kind DK_SUFFIX; the clauses and finish_dcl
  // set the rest.
  xrecomp_constr(s, name, alias, nullptr, DK_SUFFIX, 0);
  return s;
}

void suffix::addtype(uint32_t bits) { type_bits |= bits; }

void suffix::add_in(set* s) {
  if (s->arity != 1) {
    error(0, "a suffix cannot be in a set of dimen %d", s->arity);
    sdelete(s);
    return;
  }
  // Conditions are pushed at the front, so the list holds them in reverse order of the clauses.
  list* c = new list;
  c->next = conditions;
  c->item.e = new_expr(opword(OPINCHECK), nullptr, s);
  conditions = c;
}

static const char* dir_name(int d) {
  return d == SUF_IN ? "IN" : d == SUF_OUT ? "OUT" : "INOUT";
}

// Directions accumulate by OR, so IN then OUT gives INOUT. The first test refuses LOCAL after IN
// or OUT, the second IN or OUT after LOCAL; the second message names the new direction.
void suffix::add_dir(int code) {
  int old = direction;
  if (code & SUF_LOCAL) {
    if (old & SUF_INOUT) {
      error(0, "A suffix cannot be both LOCAL and %s", dir_name(old & 3));
      return;
    }
  } else if (old & ~SUF_INOUT) {
    error(0, "A suffix cannot be both LOCAL and %s", dir_name(code));
    return;
  }
  direction = old | code;
}

static bool ends_num(const char* s) {
  size_t n = std::strlen(s);
  // True only for names longer than four characters, so "_num" alone does not match.
  return n > 4 && !std::strcmp(s + n - 4, "_num");
}

// Frees a refused declaration: its conditions and the record; the
// statement's redeclaration and dependencies end with it.
static suffix* refuse(suffix* s) {
  redeclares(old_obj0);
  dep_reset();
  // The condition expressions are freed before the list cells that hold them.
  for (list* c = s->conditions; c; c = c->next) edelete(c->item.e);
  free_list(s->conditions);
  zap_cstr(&s->alias);
  delete s;
  return nullptr;
}

static bool in_set(set* s, symbol* name) {
  return s && set_lookup(s, &name) >= 0;
}

// Checks run in this order: the "_num" ending, then system names, then an existing suffix of the
// name. Of the system names only stage passes, before any random variable and once. An existing
// name is allowed only as the redeclared object, or for stage.
suffix* suffix::finish_dcl() {
  end_dcl_name();
  const char* nm = name->name;
  static const char taken[] =
      "%s is aleady a suffix; to see all of them,\n\tdisplay _SUFFIXES;\n";
  if (ends_num(nm)) {
    error(0, "Suffix names may not end in \"_num\"");
    return refuse(this);
  }
  bool stage = !std::strcmp(nm, "stage");
  if (in_set(sysdot_names, name)) {
    if (!stage) {
      error(0,
            "%s is a system suffix; to see all of them,\n"
            "\tdisplay _SYSTEM_SUFFIXES;\n",
            nm);
      return refuse(this);
    }
    if (int n = xclass[XC_RANDVARS].n) {
      error(0,
            "Ignoring suffix stage declaration after random variable "
            "declaration%s.",
            n == 1 ? "" : "s");
      return refuse(this);
    }
    // The post-increment lets the first user stage through and refuses each later one.
    if (stage_dcl++) {
      error(0, taken, nm);
      return refuse(this);
    }
  }
  // For stage the existing system record becomes the one redeclared; any other taken name must be
  // the redeclare target old_obj.
  if (in_set(dot_names, name)) {
    suffix* cur = suff_named(name);
    if (stage)
      redeclares(cur);
    else if (old_obj != cur) {
      error(0, taken, nm);
      return refuse(this);
    }
  }
  xnode* old = nullptr;
  // yychain either fails, which refuses the declaration, or may hand back an old record to
  // replace.
  if (yychain(this, &old)) return refuse(this);
  finish_check(&conditions, type_bits);
  suffix* r = this;
  // On redeclaration the new fields are copied into the old record, which survives; its IN count
  // is withdrawn here and counted again below from the new direction. A new name is instead added
  // to dot_names.
  if (old) {
    suffix* o = static_cast<suffix*>(old);
    if (o->direction & SUF_IN) --in_suffixes;
    // The table keeps its notification and parsed text.
    table = o->table;
    r = static_cast<suffix*>(x_copy(old, this, XM_SUFFIX));
  } else if (dot_names) {
    symbol* t = name;
    set_addmem(dot_names, &t);
  }
  // A symbolic suffix names its table option NAME_table; for example, suffix color gives
  // color_table.
  if (r->type_bits & SUF_SYMBOLIC) {
    cstr* t = cstr_join(r->name->name, '_', "table");
    r->table.option = Symbol(t->text(), 1);
    zap_cstr(&t);
  }
  // The declaration numbering needs no renumbering here: numbers follow
  // declaration order (frontend/decl.h), whatever the kinds.
  r->type_bits &= ~SUF_DEFER;
  // Without a direction clause the suffix is INOUT.
  if (!r->direction) r->direction = SUF_INOUT;
  if (r->direction & SUF_IN) ++in_suffixes;
  r->table.stale = 1;
  return r;
}

void sufredecl_start(symbol* name) { redecl_of_class(XC_SUFFIXES, name); }

suffix* suf_bynum(int n) {
  // n is not checked: it must be a valid suffix number.
  return static_cast<suffix*>(xclass[XC_SUFFIXES].a[n]);
}

suffix* suff_named(symbol* name) {
  // The ordinal in dot_names is the suffix number; -1 means not found.
  int64_t k = dot_names ? set_lookup(dot_names, &name) : -1;
  return k < 0 ? nullptr : suf_bynum(int(k));
}

suffix* suff_show(symbol* name) {
  suffix* s = suff_named(name);
  if (!s)
    Fprintf(display_stream(), "### %s is not a declared suffix.\n",
            name->name);
  return s;
}

// "color_num" looks up color and leaves *symbolic 0; "color" of a symbolic suffix sets it to 1. A
// stem of 256 characters or more gives null.
suffix* getsuf(const char* name, int* symbolic) {
  *symbolic = 0;
  if (!dot_names) return nullptr;
  bool num = ends_num(name);
  symbol* sym;
  if (num) {
    size_t n = std::strlen(name) - 4;
    char buf[256];
    if (n >= sizeof buf) return nullptr;
    std::memcpy(buf, name, n);
    buf[n] = 0;
    sym = Symbol0(buf);
  } else {
    sym = Symbol0(name);
  }
  suffix* s = sym ? suff_named(sym) : nullptr;
  if (s && !num && (s->type_bits & SUF_SYMBOLIC)) *symbolic = 1;
  return s;
}

expr* dotassign(expr* e, cstr* name) {
  int symbolic;
  suffix* s = getsuf(name->text(), &symbolic);
  // A complementarity constraint's reference is its slack: the constraint
  // itself is the entity.
  int opc = opcode(e);
  // The inner slack node takes the dot node's right operand (the subscript) and replaces it.
  if ((opc == OPDOT || opc == OPDOTSUB) && e->L.e->R.i == SUF_CCSLACK) {
    expr* in = e->L.e;
    in->R = e->R;
    free_expr(e);
    e = in;
  }
  if (!s) {
    int op = opcode(e);
    // Ldual and Rdual are allowed only on the dual of a two-slot constraint. Ldual is the dual
    // reference itself; Rdual is wrapped with rdual_mark in the suffix place.
    bool cc = (op == OPDUAL || op == OPDUALSUB) &&
              (e->L.x->flags & CV_TWOSLOTS);
    expr* r;
    if (cc && !std::strcmp(name->text(), "Ldual")) {
      r = e;
    } else if (cc && !std::strcmp(name->text(), "Rdual")) {
      r = new_expr(opword(OPPARSUB, 3), &rdual_mark, e);
    } else {
      // The reference is freed and a constant 0 returned in its place.
      error(0, "%s is not an assignable suffix.", name->text());
      edelete(e);
      r = new_num(0);
    }
    zap_cstr(&name);
    return r;
  }
  zap_cstr(&name);
  dac_add(static_cast<uint32_t>(s->num) + 1);
  // A symbolic suffix named without "_num" gets the symbolic node; every other suffix gets the
  // numeric one.
  return new_expr(symbolic ? opword(OPSPARSUB, 1) : opword(OPPARSUB, 3),
                  static_cast<xnode*>(s), e);
}

bool is_rdual(const xnode* x) { return x == &rdual_mark; }

void sufreset(symbol* name) {
  // With no name, every suffix is cleared by number; a known name clears only its own suffix.
  // Otherwise the message depends on whether the name is a system dot name.
  if (!name) {
    int n = dot_names ? dot_names->nmem : 0;
    for (int k = 0; k < n; ++k) sufs_clear(k);
    return;
  }
  if (suffix* s = suff_named(name)) {
    sufs_clear(s->classnum);
    return;
  }
  if (in_set(sysdot_names, name)) {
    error(0, "%s %s\n%s\n%s\n", name->name,
          "is a system suffix that cannot be reset.",
          "To see all system suffixes,", "\tdisplay _SYSTEM_SUFFIXES;");
    return;
  }
  error(0, "%s is not a declared suffix.", name->name);
}

void name_del(set* s, setmem* m) {
  setmem* before = nullptr;
  setmem* p = s->first;
  for (; p && p != m; p = snext(p)) before = p;
  // A member not in s is treated as an internal bug.
  if (!p) bug("name_del: not a member");
  if (before)
    set_snext(before, snext(m));
  else
    s->first = snext(m);
  // Later ordinals drop by one so they stay consecutive: removing ordinal 2 of 0..4 turns 3 and 4
  // into 2 and 3.
  for (setmem* q = snext(m); q; q = snext(q)) --q->ord;
  // last moves back to the predecessor, or to null when m was the only member.
  if (s->last == m) s->last = before;
  --s->nmem;
  // Out of its hash chain through the link that points to it, which costs
  // one chain walk where rebuilding the table walked every member.  The
  // later members' ordinals moved down: the ordinal index goes, to be made
  // again on first use, and so does the hint, which may name m.
  uint32_t* link = prevlookup(s, m->tup());
  if (!link || setmem_at(*link) != m) bug("name_del: not in its bucket");
  *link = m->hnext;
  if (s->ordidx) {
    del_mblk(s->k, s->ordidx);
    s->ordidx = nullptr;
  }
  s->hint = 0;
  m->next = 0;
  del_setmem(s->arity, m);
}

suffix* dotdel(symbol* name, int force) {
  suffix* s = suff_named(name);
  if (!s) return nullptr;
  int k = s->classnum;
  // Suffix numbers below N_Sys_Sufs belong to system suffixes, which cannot be deleted.
  if (k < N_Sys_Sufs) {
    error(0, "Cannot delete suffix %s", name->name);
    return nullptr;
  }
  if (!force && s->nrefs) return s;
  // The values go from every declaration class while k still names the suffix's slot, before the
  // name leaves dot_names.
  for (int cls : suf_classes) dotdel1(k, cls);
  setmem* m;
  set_lookup(dot_names, &name, &m);
  name_del(dot_names, m);
  // The class list follows the numbering: later suffixes move down.
  xclass_rec& c = xclass[XC_SUFFIXES];
  // Shifting the class list down keeps each record's classnum equal to its ordinal in dot_names,
  // which name_del has just lowered.
  for (int i = k + 1; i < c.n; ++i) {
    c.a[i - 1] = c.a[i];
    if (c.a[i - 1]) --c.a[i - 1]->classnum;
  }
  c.a[--c.n] = nullptr;
  if (s->direction & SUF_IN) --in_suffixes;
  stat_forget(&s->table);
  stat_free(&s->table);
  return s;
}

void suf_clear() {
  // Suffix tables only lose their notification; the three built-in tables are also reset to empty
  // records.
  const xclass_rec& c = xclass[XC_SUFFIXES];
  for (int i = 0; i < c.n; ++i)
    if (c.a[i]) stat_forget(&static_cast<suffix*>(c.a[i])->table);
  for (stat_table* t : {&solve_result_table, &astatus_table, &sense_table}) {
    stat_forget(t);
    *t = stat_table{};
  }
}

void sufdecl_reset() {
  in_suffixes = 0;
  stage_dcl = 0;
}

}  // namespace vexo
