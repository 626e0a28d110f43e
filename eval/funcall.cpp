// The argument record of a call and the call evaluators.
#include "eval/funcall.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "compiler/compiler.h"
#include "data/data.h"
#include "eval/dispatch.h"
#include "eval/elemfunc.h"
#include "eval/evalerr.h"
#include "eval/funclib.h"
#include "eval/indexing.h"
#include "eval/iterate.h"
#include "eval/set.h"
#include "frontend/frontend.h"
#include "session/session.h"
#include "support/support.h"

namespace vexo {

namespace {

template <class T>
void arr_init(argarray<T>& a) {
  a.a = a.inline_buf;
  a.n = 0;
  a.cap = ARGS_INLINE;
  a.k = -1;
}

// Appends v, moving the array to a block twice as large when full.
template <class T>
int32_t arr_push(argarray<T>& a, T v) {
  if (a.n == a.cap) {
    int k = htcl(sizeof(T) * size_t(a.cap) * 2);
    T* b = static_cast<T*>(new_mblk(k));
    std::memcpy(static_cast<void*>(b), a.a, sizeof(T) * size_t(a.n));
    if (a.k >= 0) del_mblk(a.k, a.a);
    a.a = b;
    a.k = k;
    a.cap *= 2;
  }
  a.a[a.n] = v;
  return a.n++;
}

template <class T>
void arr_free(argarray<T>& a) {
  if (a.k >= 0) del_mblk(a.k, a.a);
  arr_init(a);
}

// Releases the call record on every way out of an evaluator, also when an
// error abandons the command.
struct argl_guard {
  arglgen* g;
  ~argl_guard() { arglzap(g); }
};

const char* fname(const function* f) { return f->name ? f->name->name : "?"; }

// The common start: a function without a routine cannot be called.
function* callee(expr* e, TVA* tva) {
  function* f = static_cast<function*>(e->L.x);
  if (!f->funcp) {
    if (!mgwhere(tva))
      Fprintf(Stderr, "Can't invoke unavailable function %s.\n", fname(f));
    bailout();
  }
  return f;
}

}  // namespace

namespace {

// Ends the command unless the value (the text s, or the number v when s is
// null) of argument pos lies in the domain set dom; what is the prefix of
// the message ("" for an argument, "Output value " for a returned one).
void in_domain(set* dom, const char* s, double v, const char* what, int pos,
               function* f, TVA* tva) {
  if (s) {
    symbol* sym = Symbol(s, 1);
    if (set_in(dom, &sym, tva) == NOT_MEMBER)
      eerror(tva, "%s%Q%s%d to %s", what, s,
             " is outside the domain of argument ", pos, fname(f));
  } else if (set_in(dom, pNumber(v), tva) == NOT_MEMBER) {
    eerror(tva, "%s%s%s%d to %s", what, gfmt(v, 0, nullptr),
           " is outside the domain of argument ", pos, fname(f));
  }
}

// The value of the argument x: a number in *v (null returned), or a new
// counted string (a symbol that is no number gives its name).
inline cstr* arg_value(expr* x, TVA* tva, double* v) {
  if (has_flag(x, EF_NUMERIC)) {
    *v = eval_num(x, tva);
    return nullptr;
  }
  if (has_flag(x, EF_STRING)) return eval_str(x, tva);
  symbol* sym = eval_sym_peek(x, tva);
  if (!is_number(sym)) return new_cstring(sym->name);
  *v = sym->value;
  return nullptr;
}

// How a walk over argument domains ended: the domains ran out, "..."
// stopped it, or the positions ran out.
enum class walk_end { DOMAINS, DOTS, ARGS };

// The groups open around a domain during a walk, innermost first.
struct open_group {
  const open_group* outer;
  funcarg* g;
};

// Walks the domains d over the positions from *pos up to n: a group's
// items once for each member of its indexing, with its dummies bound;
// visit(domain, position, context, open groups) for each position
// reached.  An iteration left early is closed; an error abandons the
// command, whose clean-up takes the contexts, as for iterated arguments.
template <class Visit>
walk_end walk_domains(funcarg* d, int* pos, int n, TVA* tva, Visit& visit,
                      const open_group* og = nullptr) {
  for (; d; d = d->next) {
    if (d->s == dotdotdot) return walk_end::DOTS;
    if (d->group) {
      open_group here{og, d};
      if (TVA* c = ss_begin(d->ix, tva)) do {
          walk_end e = walk_domains(d->group, pos, n, c, visit, &here);
          if (e != walk_end::DOMAINS) {
            ss_end1(d->ix, c);
            return e;
          }
        } while (ss_continue(d->ix, c));
      continue;
    }
    if (*pos >= n) return walk_end::ARGS;
    visit(d, (*pos)++, tva, og);
  }
  return walk_end::DOMAINS;
}

// The domain of each argument (plain form, functions from libraries):
// the count of positions consumed, or -1 when "..." stopped the check.
int arg_check1(arglgen* g, function* f, TVA* tva) {
  arglist& al = g->al;
  auto check = [&](funcarg* d, int p, TVA* c, const open_group*) {
    if (!d->s) return;
    int32_t t = al.at[p];
    if (t >= 0)
      in_domain(d->s, nullptr, al.ra[t], "", p + 1, f, c);
    else
      in_domain(d->s, g->strs.a[~t]->text(), 0, "", p + 1, f, c);
  };
  int pos = 0;
  walk_end e = walk_domains(f->args, &pos, al.n, tva, check);
  if (e == walk_end::ARGS && !(f->fflags & 0x4000))
    eerror(tva, "too few arguments (%d) for %s", al.n, fname(f));
  return e == walk_end::DOTS ? -1 : pos;
}

// The direction of a domain node as a flag word (1 input, 2 output, 3
// both; 0 none).
uint32_t direction(const funcarg* d) { return static_cast<uint32_t>(d->dir) & 3; }

// The groups og, outermost first, each followed by the values its dummies
// hold now.
void push_groups(argarray<bindword>& b, const open_group* og) {
  if (!og) return;
  push_groups(b, og->outer);
  arr_push(b, bindword{.g = og->g});
  for (Index* ix = og->g->ix->first; ix; ix = ix->next)
    for (int i = 0; i < ix->s->arity; ++i)
      arr_push(b, bindword{.v = ix->vals[i]});
}

// The checking form's domains, one per position, before any argument is
// evaluated (an output argument must not be): groups walked out over their
// members, the values of their dummies kept for each position; "..."
// gives its direction to the positions after.  An exact count needs one
// position more, to tell domains left over.
void list_domains(arglgen* g, function* f, TVA* tva) {
  auto take = [g](funcarg* d, int, TVA*, const open_group* og) {
    arr_push(g->doms, d);
    arr_push(g->bindat, og ? g->binds.n : -1);
    if (!og) return;
    push_groups(g->binds, og);
    arr_push(g->binds, bindword{.g = nullptr});
  };
  int pos = 0;
  int limit = f->nargs >= 0 ? f->nargs + 1 : INT32_MAX;
  g->dots = walk_domains(f->args, &pos, limit, tva, take) == walk_end::DOTS;
  for (funcarg* d = f->args; d; d = d->next)
    if (d->s == dotdotdot && direction(d)) g->dflt = direction(d);
}

// Tests the input value (the text s, or the number v) at position pos
// against its domain d, with the groups from b on bound again to the
// values they held for that position.
void check_input(arglgen* g, const bindword* b, funcarg* d, const char* s,
                 double v, int pos, TVA* tva) {
  if (!b || !b->g) {
    in_domain(d->s, s, v, "", pos, g->al.f, tva);
    return;
  }
  set_spec* ss = b->g->ix;
  symbol* t[TUPMAX];
  int n = 0;
  for (Index* ix = ss->first; ix; ix = ix->next)
    for (int i = 0; i < ix->s->arity && n < TUPMAX; ++i, ++n) t[n] = b[1 + n].v;
  TVA* c = ss_begin1(ss, tva, t);
  check_input(g, b + 1 + n, d, s, v, pos, c);
  ss_end1(ss, c);
}

// One argument of the checking form: x in context tva, its domain node d
// (null past the domains).
void argcheck1(arglgen* g, expr* x, funcarg* d, TVA* tva) {
  arglist& al = g->al;
  function* f = al.f;
  uint32_t flag = !d ? g->dflt : direction(d) ? direction(d) : 1;
  int pos = g->types.n + 1;
  int32_t i = arr_push(g->nums, 0.);
  arr_push(g->strs, static_cast<cstr*>(nullptr));
  if (flag & 2) {
    xnode* target;
    suffix* sfx;
    int symbolic;
    if (Outarg* o = outarg_OK(x, tva, &target, &sfx, &symbolic)) {
      ++al.nout;
      arr_push(g->outs, outref{o, target, sfx, i, symbolic});
      if (symbolic) {
        flag |= 8;
        ++al.nsout;
      }
    } else if (outarg_warn > 0) {
      eerror(tva, "Argument %d of %s cannot be written.\n", pos, fname(f));
    }
  }
  if (flag & 1) {
    ++al.nin;
    cstr* s = arg_value(x, tva, &g->nums.a[i]);
    g->strs.a[i] = s;
    if (d && d->s) {
      int32_t at = g->bindat.a[pos - 1];
      check_input(g, at >= 0 ? g->binds.a + at : nullptr, d,
                  s ? s->text() : nullptr, g->nums.a[i], pos, tva);
    }
    if (s) {
      flag |= 4;
      ++al.nsin;
    } else if (!(flag & 8)) {
      ++al.nr;
    }
  } else if (!(flag & 8)) {
    ++al.nr;
  }
  arr_push(g->types, static_cast<int32_t>(flag));
}

// The checking form's values of the arguments whose flag word has bit (1
// inputs, 2 outputs) against their domains, the groups' dummies bound;
// what: the message's prefix ("" or "Output value ").
void check_flagged(arglgen* g, uint32_t bit, const char* what, TVA* tva) {
  arglist& al = g->al;
  auto check = [&](funcarg* d, int p, TVA* c, const open_group*) {
    if (!(uint32_t(al.at[p]) & bit) || !d->s) return;
    const char* s = nullptr;
    if (bit & 2)
      s = al.sa ? al.sa[p] : nullptr;
    else if (g->strs.a[p])
      s = g->strs.a[p]->text();
    in_domain(d->s, s, al.ra[p], what, p + 1, al.f, c);
  };
  int pos = 0;
  walk_domains(al.f->args, &pos, al.n, tva, check);
}

}  // namespace

void arglistevcheck(arglgen* g, expr* args, TVA* tva) {
  for (expr* a = args; a; a = a->next) {
    if (opcode(a) == OP_LISTHEAD) continue;
    if (opcode(a) != OPARG)
      bug("arglistevcheck: argument of opcode %d", opcode(a));
    if (a->L.ss) {
      if (TVA* c = ss_begin(a->L.ss, tva)) {
        do arglistevcheck(g, a->R.e, c);
        while (ss_continue(a->L.ss, c));
      }
      continue;
    }
    int p = g->types.n;
    argcheck1(g, a->R.e, p < g->doms.n ? g->doms.a[p] : nullptr, tva);
  }
}

function* f_setup(arglgen* g, expr* args, function* f, TVA* tva) {
  // Every field of the arglist is set here or below (stores: cheaper than
  // clearing the whole record first on every call).
  arglist& al = g->al;
  al.n = al.nr = al.nin = al.nout = al.nsin = al.nsout = 0;
  al.at = nullptr;
  al.ra = nullptr;
  al.sa = nullptr;
  al.derivs = al.hes = nullptr;
  al.dig = al.Errmsg = al.Private = nullptr;
  arr_init(g->types);
  arr_init(g->nums);
  arr_init(g->strs);
  arr_init(g->outs);
  arr_init(g->doms);
  arr_init(g->bindat);
  arr_init(g->binds);
  g->errno_ignore = 0;
  g->text_built = 0;
  g->cleanup = nullptr;
  g->tmi = nullptr;
  g->al.f = f;
  g->al.tva = tva;
  g->al.funcinfo = f->funcinfo;
  g->al.AE = lib_exports(f);
  g->al.TMI = &g->tmi;
  bool checking = (f->ftype & 16) && f->lib;
  g->mode = checking ? 0 : -1;
  g->dots = 0;
  g->dflt = 1;
  if (checking) {
    list_domains(g, f, tva);
    arglistevcheck(g, args, tva);
    al.n = g->types.n;
    al.at = g->types.a;
    al.ra = g->nums.a;
  } else {
    arglisteval(g, args, tva);
    al.n = g->types.n;
    al.nr = g->nums.n;
    al.nin = al.n;
    al.nsin = al.n - al.nr;
  }
  al.at = g->types.a;
  al.ra = g->nums.a;
  // A built-in routine of a fixed count reads every argument it promises:
  // a call its compilation already reported as short is refused here
  // rather than read past its arguments.
  if (!f->lib && f->nargs > 0 && al.n < f->nargs)
    eerror(tva, "%s needs %d argument(s), not %d", fname(f), f->nargs, al.n);
  if (f->lib) {
    // Functions from libraries: the count and the declared domains.
    int32_t k = f->nargs;
    if (k >= 0 && al.n != k)
      eerror(tva, "%s needs %d argument(s), not %d", fname(f), k, al.n);
    if (k < -1 && al.n < -(k + 1))
      eerror(tva, "%s needs at least %d argument(s), not %d", fname(f),
             -(k + 1), al.n);
    int used;
    if (checking) {
      // Domains left after the last argument; arguments left after the
      // last domain (without "...").
      if (al.n < g->doms.n)
        eerror(tva, "too few arguments (%d) for %s", al.n, fname(f));
      used = g->dots ? -1 : g->doms.n;
    } else {
      used = arg_check1(g, f, tva);
    }
    if (used >= 0 && used < al.n && !(f->fflags & 0x4000))
      eerror(tva, "too many arguments (%d rather than %d) for %s", al.n,
             used, fname(f));
  }
  // The strings' texts, in the array of counted strings turned over: the
  // texts go to a block of their own, so the strings stay releasable.
  int n = g->strs.n;
  if (n) {
    int kk = htcl(sizeof(const char*) * size_t(n));
    const char** sa = static_cast<const char**>(new_mblk(kk));
    for (int i = 0; i < n; ++i)
      sa[i] = g->strs.a[i] ? g->strs.a[i]->text() : nullptr;
    al.sa = sa;
    g->text_built = kk + 1;
  }
  return f;
}

void arglisteval(arglgen* g, expr* args, TVA* tva) {
  for (expr* a = args; a; a = a->next) {
    if (opcode(a) == OP_LISTHEAD) continue;
    if (opcode(a) != OPARG)
      bug("arglisteval: argument of opcode %d", opcode(a));
    if (a->L.ss) {
      // An iterated group: its list once per member of its indexing.
      if (TVA* c = ss_begin(a->L.ss, tva)) {
        do arglisteval(g, a->R.e, c);
        while (ss_continue(a->L.ss, c));
      }
      continue;
    }
    double v = 0;
    if (cstr* s = arg_value(a->R.e, tva, &v))
      arr_push(g->types, ~arr_push(g->strs, s));
    else
      arr_push(g->types, arr_push(g->nums, v));
  }
}

void arglzap(void* p) {
  arglgen* g = static_cast<arglgen*>(p);
  // Most calls take no strings and no memory: nothing to release.
  for (int i = 0; i < g->strs.n; ++i)
    if (g->strs.a[i]) zap_cstr(&g->strs.a[i]);
  g->strs.n = 0;
  if (g->tmi) cbfree(g->tmi);
  g->tmi = nullptr;
  if (g->text_built) del_mblk(g->text_built - 1, g->al.sa);
  g->text_built = 0;
  g->al.sa = nullptr;
  if ((g->types.k & g->nums.k & g->strs.k & g->outs.k & g->doms.k &
       g->bindat.k & g->binds.k) < 0)
    return;
  arr_free(g->doms);
  arr_free(g->bindat);
  arr_free(g->binds);
  arr_free(g->types);
  arr_free(g->nums);
  arr_free(g->strs);
  arr_free(g->outs);
}

void f_teardown(arglgen* g) {
  arglist& al = g->al;
  if (al.Errmsg) {
    const char* m = al.Errmsg;
    const char* pfx = "";
    if (*m == '"') {
      pfx = "hessian ";
      ++m;
    } else if (*m == '\'') {
      pfx = "gradient ";
      ++m;
    }
    if (!mgwhere(al.tva))
      Fprintf(Stderr, "%serror in function %s: %s\n", pfx, fname(al.f), m);
    bailout();
  }
  if (g->outs.n) {
    // The values output arguments returned: checked, then queued for their
    // targets (the texts copied before the call's memory goes).
    check_flagged(g, 2, "Output value ", al.tva);
    for (int i = 0; i < g->outs.n; ++i) {
      outref& r = g->outs.a[i];
      r.o->v = al.ra[r.idx];
      const char* s = al.sa ? al.sa[r.idx] : nullptr;
      r.o->s = s ? new_cstring(s) : nullptr;
      if (r.s)
        sufout_put(r.target, r.s, r.names != 0, r.o);
      else
        outarg_put(r.target, r.o);
    }
  }
  if (!errno) return;
  if (g->errno_ignore || allow_NaN) {
    errno = 0;
    return;
  }
  if (!mgwhere(al.tva)) Perror(msgBf("can't evaluate %s(...)", fname(al.f)));
  bailout();
}

eval_result f_OPFUNC(expr* e, TVA* tva) {
  function* f = callee(e, tva);
  arglgen g;
  argl_guard guard{&g};
  f_setup(&g, e->R.e, f, tva);
  double v = 0;
  errno = 0;
  if (f->fflags & FN_DIRECT) {
    // Explicit real arguments.
    const double* r = g.al.ra;
    switch (f->nargs) {
      case 0:
        v = reinterpret_cast<rfunc0>(f->funcp)();
        break;
      case 1:
        v = reinterpret_cast<double (*)(double)>(f->funcp)(r[0]);
        break;
      case 2:
        v = reinterpret_cast<double (*)(double, double)>(f->funcp)(r[0], r[1]);
        break;
      default:
        break;
    }
  } else {
    g.errno_ignore = 1;
    v = reinterpret_cast<rfunc>(f->funcp)(&g.al);
  }
  f_teardown(&g);
  return {.d = v};
}

eval_result f_OPFUNC0(expr* e, TVA* tva) { return f_OPFUNC(e, tva); }

namespace {

// Whether the argument checks of the general form pass for n plain
// numeric arguments without a domain to test: the count, and the domain
// list (a domain set to test, too few or too many arguments: no).
bool plain_checks_pass(const function* f, int n) {
  if (!f->lib) return true;
  int32_t k = f->nargs;
  if ((k >= 0 && n != k) || (k < -1 && n < -(k + 1))) return false;
  int pos = 0;
  for (const funcarg* d = f->args; d; d = d->next) {
    if (d->s == dotdotdot) return true;
    if (pos >= n) return (f->fflags & 0x4000) != 0;
    if (d->s || d->group) return false;
    ++pos;
  }
  return pos >= n || (f->fflags & 0x4000);
}

}  // namespace

bool numeric_args_only(const expr* args) {
  int n = 0;
  for (const expr* a = args; a; a = a->next) {
    if (opcode(a) == OP_LISTHEAD) continue;
    if (opcode(a) != OPARG || a->L.ss || !has_flag(a->R.e, EF_NUMERIC) ||
        ++n > ARGS_INLINE)
      return false;
  }
  return true;
}

eval_result f_OPFUNCnum(expr* e, TVA* tva) {
  function* f = callee(e, tva);
  // Explicit real arguments, output arguments allowed: the general form.
  if ((f->fflags & FN_DIRECT) || ((f->ftype & 16) && f->lib))
    return f_OPFUNC(e, tva);
  double x[ARGS_INLINE];
  int n = 0;
  for (expr* a = e->R.e; a; a = a->next) {
    if (opcode(a) == OP_LISTHEAD) continue;
    x[n++] = eval_num(a->R.e, tva);
  }
  if (!plain_checks_pass(f, n)) return f_OPFUNC(e, tva);
  return {.d = call_plain(f, x, n, nullptr, tva)};
}

double call_plain(function* f, const double* x, int n, double* derivs,
                  TVA* tva) {
  arglgen g;
  for (int i = 0; i < n; ++i) {
    g.nums.inline_buf[i] = x[i];
    g.types.inline_buf[i] = i;
  }
  // Only what the routine reads is set: the values stay in the record's
  // own buffers, so there is nothing to release unless the routine took
  // temporary memory.
  arglist& al = g.al;
  g.tmi = nullptr;
  al.n = al.nr = al.nin = n;
  al.nout = al.nsin = al.nsout = 0;
  al.at = g.types.inline_buf;
  al.ra = g.nums.inline_buf;
  al.sa = nullptr;
  al.derivs = derivs;
  al.hes = nullptr;
  al.dig = al.Errmsg = al.Private = nullptr;
  al.f = f;
  al.tva = tva;
  al.funcinfo = f->funcinfo;
  al.AE = lib_exports(f);
  al.TMI = &g.tmi;
  // The temporary memory goes also when the routine's callbacks end the
  // command.
  struct tmi_guard {
    charblk** p;
    ~tmi_guard() {
      if (*p) cbfree(*p);
    }
  } tmi_hold{&g.tmi};
  errno = 0;
  double v = reinterpret_cast<rfunc>(f->funcp)(&al);
  if (al.Errmsg || errno || g.tmi) {
    // The general ending (its errors, the memory released), with what
    // f_teardown and arglzap read set first.
    g.types.k = g.nums.k = g.strs.k = g.outs.k = g.doms.k = g.bindat.k =
        g.binds.k = -1;
    g.strs.n = g.outs.n = 0;
    g.text_built = 0;
    g.errno_ignore = 1;
    argl_guard guard{&g};
    f_teardown(&g);
  }
  return v;
}

namespace {

// A call giving a string: call turns the routine's result into a counted
// string with one reference, which is held while the call ends.
template <class Call>
eval_result string_call(expr* e, TVA* tva, Call call) {
  function* f = callee(e, tva);
  arglgen g;
  argl_guard guard{&g};
  f_setup(&g, e->R.e, f, tva);
  g.errno_ignore = 1;
  errno = 0;
  held_cstr hold(call(f, &g.al));
  f_teardown(&g);
  return {.cs = ref_cstr(hold.get())};
}

}  // namespace

eval_result f_OPFUNCstr(expr* e, TVA* tva) {
  return string_call(e, tva, [](function* f, arglist* al) {
    const char* s = reinterpret_cast<const char* (*)(arglist*)>(f->funcp)(al);
    return new_cstring(s ? s : "<null>");
  });
}

eval_result f_OPFUNCcs(expr* e, TVA* tva) {
  return string_call(e, tva, [](function* f, arglist* al) {
    return reinterpret_cast<sfunc>(f->funcp)(al);
  });
}

}  // namespace vexo

namespace vexo {

namespace {

// errno after a call with explicit real arguments.
void explicit_errno(function* f, TVA* tva) {
  if (!errno) return;
  if (allow_NaN) {
    errno = 0;
    return;
  }
  if (!mgwhere(tva)) Perror(msgBf("can't evaluate %s(...)", fname(f)));
  bailout();
}

// Cells that hold the members OPFUNCs gives: a member is used before this
// many more calls have been made.
symbol* sym_cells[256];
unsigned sym_next;

}  // namespace

eval_result f_OPFUNC1(expr* e, TVA* tva) {
  function* f = callee(e, tva);
  double x = eval_num(e->R.e->R.e, tva);
  errno = 0;
  double v = reinterpret_cast<rfunc1>(f->funcp)(x);
  explicit_errno(f, tva);
  return {.d = v};
}

eval_result f_OPFUNC2(expr* e, TVA* tva) {
  function* f = callee(e, tva);
  double x = eval_num(e->R.e->R.e, tva);
  double y = eval_num(e->R.e->next->R.e, tva);
  errno = 0;
  double v = reinterpret_cast<rfunc2>(f->funcp)(x, y);
  explicit_errno(f, tva);
  return {.d = v};
}

eval_result f_OPFUNCs(expr* e, TVA* tva) {
  held_cstr s(f_OPFUNCstr(e, tva).cs);
  const char* t = s.text();
  symbol* sym;
  std::string own(t);
  if (valid_param(own.data(), 0)) {
    sym = Number(Strtod(t, nullptr));
  } else if (*t == '"' || *t == '\'') {
    // A quoted text: a doubled quote stands for one, the first single
    // closing quote ends it, a backslash before a newline goes.
    char q = *t++;
    std::string u;
    for (; *t; ++t) {
      if (*t == q) {
        if (t[1] != q) break;
        ++t;
      } else if (*t == '\\' && t[1] == '\n') {
        continue;
      }
      u += *t;
    }
    sym = Symbol(u.c_str(), 1);
  } else {
    sym = Symbol(t, 1);
  }
  symbol** cell = &sym_cells[sym_next++ % 256];
  *cell = sym;
  return {.sp = cell};
}

}  // namespace vexo
