// The compilation bracket and level-0 planting.
#include "compiler/compile.h"

#include "compiler/context.h"
#include "compiler/eexpr.h"
#include "compiler/massage.h"
#include "compiler/opgen.h"
#include "compiler/recomp.h"
#include "compiler/setmassage.h"
#include "compiler/tva.h"
#include "eval/eval.h"
#include "frontend/frontend.h"
#include "session/session.h"
#include "support/support.h"

namespace vexo {

expr* const_one;
expr* negone;
eexpr* eone;
eexpr* enegone;
eexpr* epmone;
list* ee_rewlist;

namespace {

// The first compilation: the built-in sets and the two constants become
// the permanent level-0 records.
void first_start() {
  // Each built-in set is compiled through its own slot copy, so that `set_massage` may write a
  // different set into the slot while `s->link` still walks the list of built-in sets.
  for (set* s = AvailSets; s; s = s->link) {
    s->errctx = nullptr;
    set* slot = s;
    if (eexpr* r = set_massage(&slot)) {
      ++r->nuse;
      // A record whose level lies outside the current one is forced, as `smri` does.
      if (r->con < ccon) sforce(ccon, slot);
    }
  }
  const_one = new_num(1.0);
  negone = new_num(-1.0);
  eone = massage(&const_one);
  enegone = massage(&negone);
  eone->flags |= EE_PERM;
  enegone->flags |= EE_PERM;
  // The level-0 chain built so far (the built-in sets' and the constants' records) becomes
  // `epmone`, which `compile_end` plants again at the end of every compilation; emptying the chain
  // keeps this compilation from freeing them.
  epmone = context_levels[0].chain;
  context_levels[0].chain = nullptr;
  // Nothing of this compilation is ever undone.
  drop_retained(retained);
  retained = nullptr;
  lev0->cells = 0;
  lev0->nrew = 0;
  lev0->rew = nullptr;
}

}  // namespace

void compile_start() {
  context_levels[0].chain = nullptr;
  retained = nullptr;
  // `const_one` is null only before the first compilation or after `compile_reset`, so
  // `first_start` runs exactly then.
  if (!const_one)
    first_start();
  else
    lev0_clear();
  // The constants' use counts restart at 1 for each compilation.
  eone->nuse = enegone->nuse = 1;
  lev0->cells = 0;
  free_list(ee_rewlist);
  ee_rewlist = nullptr;
}

eexpr* mri(expr** pe, int mand) {
  if (!pe || !*pe) return nullptr;
  eexpr* e = massage(pe);
  ++e->nuse;
  // `e->con < ccon`: the record belongs to an outer level, so it is forced and `mand` is ignored;
  // marking needed applies only to records of the innermost level.
  if (e->con < ccon) {
    e->flags |= EE_FORCED;
    return e;
  }
  if (mand) mandate(e);
  return e;
}

eexpr* smri(set** ps, int mand) {
  if (!ps || !*ps) return nullptr;
  (*ps)->errctx = nullptr;
  eexpr* e = set_massage(ps);
  ++e->nuse;
  if (e->con < ccon)
    sforce(ccon, *ps);
  else if (mand)
    smandate(*ps);
  return e;
}

void lev0_compile(eexpr* chain, Index* ix, bool private_sets) {
  while (chain) {
    eexpr* e = chain;
    chain = e->lnext;
    // Nothing runs the on-bind hooks of level 0: its values are never
    // STOREd.
    if (!ix) {
      if (!e->is_set() && e->e) {
        e->flags &= ~EE_MANDATED;
        opgen(e, lev0, 0);
      }
      delete e;
      continue;
    }
    if (!e->is_set()) {
      if (e->e) {
        e->flags &= ~EE_MANDATED;
        opgen(e, lev0, 0);
      }
      // Expression records stay but leave the hash table; permanent ones (the constants) remain
      // findable by later compilations.
      if (e->hashed() && !(e->flags & EE_PERM)) rm_hash(e);
    } else if (e->s && !at_eof) {
      opgen(e, ix, private_sets && !e->s->owner);
      e->s->ee = e;
    }
  }
  // No rewrites: any rewrite array of an earlier compilation left on `lev0` is freed. Otherwise
  // `rewlist` copies them into `lev0` and lists `lev0` on `rew_list0`.
  if (!rew_list) {
    if (lev0->rew)
      del_mblk(htcl(sizeof(expr*) * size_t(lev0->nrew)), lev0->rew);
    lev0->nrew = 0;
    lev0->rew = nullptr;
  } else if (at_eof) {
    free_list(rew_list);
    rew_list = nullptr;
  } else {
    rewlist(lev0);
  }
}

TVA* compile_end(xrecomp* x) {
  if (x) {
    // The level-0 chain and the undo log move into `x` before planting, so undoing can reach the
    // records planted here.
    x->chain = context_levels[0].chain;
    x->retained = retained;
    context_levels[0].chain = nullptr;
    retained = nullptr;
    if (rew_list0) rew_save(x);
    lev0_compile(x->chain, lev00, true);
    // The level-0 rewrites also move into `x`, leaving `lev0` empty for the `epmone` planting
    // below.
    x->nlev0rew = lev0->nrew;
    x->lev0rew = lev0->rew;
    lev0->nrew = 0;
    lev0->rew = nullptr;
  } else {
    drop_retained(retained);
    retained = nullptr;
    eexpr* chain = context_levels[0].chain;
    context_levels[0].chain = nullptr;
    lev0_compile(chain, nullptr);
  }
  lev0_compile(epmone, lev0);
  context_levels[0].chain = nullptr;
  plant_rewlist();
  tva_lencomp();
  TVA* t = new_tva();
  // Only the marked entries listed in `dep_accum` are zeroed, not the whole mark array, so the
  // next compilation starts with no marks.
  for (int k = 0; k < dep_accum.n; ++k) dep_accum.mark[dep_accum.list[k]] = 0;
  return t;
}

void plant_rewlist() {
  for (list* l = ee_rewlist; l; l = l->next) {
    eexpr* e = static_cast<eexpr*>(l->item.p);
    // A record is planted only if its node still names it; a record whose node the hash look-up
    // re-bound to another record is skipped.
    if (e->e && ee_of(e->e) == e) {
      e->flags &= ~EE_MANDATED;
      opgen(e, lev0, 0);
    }
  }
  free_list(ee_rewlist);
  ee_rewlist = nullptr;
}

void compile_reset() {
  // The pointers are dropped without freeing, so the next `compile_start` runs `first_start`
  // again.
  const_one = negone = nullptr;
  eone = enegone = epmone = nullptr;
  ee_rewlist = nullptr;
}

}  // namespace vexo
