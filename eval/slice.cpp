// Slices of a set by fixed positions.
#include "eval/slice.h"

#include <cstring>

#include "eval/dispatch.h"
#include "eval/setclass.h"
#include "frontend/frontend.h"
#include "support/support.h"

namespace vexo {

static set3p* rec3(set* s) { return static_cast<set3p*>(s); }
static slice_rec* rec_of(set* s) {
  return static_cast<slice_rec*>(rec3(s)->f2);
}

// Frees the arrays a walk reads: the node numbers and their values.
static void drop_walk(slice_rec* r) {
  if (r->nodes) del_mblk(r->nk, r->nodes);
  if (r->vals) del_mblk(r->vk, r->vals);
  r->nodes = nullptr;
  r->vals = nullptr;
}

// Frees what a build made: the key set, the member arrays and the member
// sets made.
static void drop_build(slice_rec* r) {
  if (!r->keys) return;
  if (r->msets) {
    for (int i = 0; i < r->keys->nmem; ++i)
      if (r->msets[i]) sdelete(r->msets[i]);
    del_mblk(r->mk, r->msets);
    r->msets = nullptr;
  }
  if (r->start) del_mblk(r->sk, r->start);
  drop_walk(r);
  r->start = nullptr;
  // Keys' nodes in the record's block are forgotten rather than freed,
  // and their pages given back until the next build fills them again (on
  // a free list they would stay resident, as no other set takes them).
  size_t used = size_t(r->keys->nmem) * node_size(r->nfix);
  const char* b = reinterpret_cast<const char*>(r->kblock);
  const char* f = reinterpret_cast<const char*>(r->keys->first);
  bool held = f && b <= f && f < b + size_t(r->kcap) * node_size(r->nfix);
  if (held) {
    set_forget_table(r->keys);
    drop_members(r->keys);
  }
  sdelete(r->keys);
  r->keys = nullptr;
  if (held) narena_release(r->kblock, used);
}

static void free_rec(slice_rec* r) {
  drop_build(r);
  if (r->empty) sdelete(r->empty);
  del_mblk(htcl(sizeof(slice_rec)), r);
}

static void unref_rec(slice_rec* r) {
  if (--r->refcnt <= 0) free_rec(r);
}

// A slice lets go of its record: a private record that no slice uses any
// more leaves its set's cache too (and is freed), so that the cache does
// not grow with every slice of the set compiled.
static void release_rec(slice_rec* r) {
  if (r->priv && r->sliced && r->refcnt == 2) {
    set* S = r->sliced;
    slice_rec* prev = nullptr;
    for (slice_rec* q = static_cast<slice_rec*>(S->slices); q;
         prev = q, q = q->next) {
      if (q != r) continue;
      if (prev)
        prev->next = r->next;
      else
        S->slices = r->next;
      r->next = nullptr;
      --r->refcnt;
      break;
    }
  }
  unref_rec(r);
}

static bool same_pattern(const slice_rec* r, int nfix, const int32_t* pos,
                         int whole) {
  if (r->priv || r->nfix != nfix || r->whole != whole) return false;
  for (int i = 0; i < nfix; ++i)
    if (r->pos[i] != pos[i]) return false;
  return true;
}

slice_rec* find_slice(set* S, int nfix, const int32_t* pos, int whole) {
  for (slice_rec* r = static_cast<slice_rec*>(S->slices); r; r = r->next)
    if (same_pattern(r, nfix, pos, whole)) return r;
  return nullptr;
}

// The record of S for the pattern: a shared one from S's cache, or a new
// one (private to the caller when S has an owner); the caller holds one
// reference.  The cache holds every record until S goes, so that S's
// regeneration marks each stale, also a private one (others may generate
// its S again before the slice is next keyed).
static slice_rec* record_for(set* S, const int32_t* pos, int nfix, int whole) {
  if (nfix < 0 || nfix > S->arity || nfix > TUPMAX)
    bug("slice of %d positions of a set of dimen %d", nfix, S->arity);
  slice_rec* r = S->owner ? nullptr : find_slice(S, nfix, pos, whole);
  if (r) {
    ++r->refcnt;
  } else {
    r = static_cast<slice_rec*>(new_mblk(htcl(sizeof(slice_rec)), 1));
    r->nfix = nfix;
    r->whole = whole;
    r->arity = S->arity;
    std::memcpy(r->pos, pos, sizeof(int32_t) * nfix);
    r->ntake = 0;
    for (int j = 0, f = 0; j < r->arity; ++j) {
      if (f < nfix && pos[f] == j) {
        ++f;
        if (!whole) continue;
      }
      r->take[r->ntake++] = j;
    }
    r->sliced = S;
    r->refcnt = 1;
    r->empty = set_enum(new_enum(), whole ? S->arity : S->arity - nfix);
    r->priv = S->owner != nullptr;
    r->next = static_cast<slice_rec*>(S->slices);
    S->slices = r;
    ++r->refcnt;
  }
  return r;
}

set* set_slice(set* S, expr* key, const int32_t* pos, int nfix, int whole) {
  slice_rec* r = record_for(S, pos, nfix, whole);
  set3p* s = new_set3p();
  s->kind = SET_KIND;
  s->sclass = SC_SLICE;
  s->nmem = -1;
  s->refcnt = 1;
  s->arity = whole ? S->arity : S->arity - nfix;
  s->in = set_slice_in;
  s->genall = set_slice_genall;
  s->f1 = key;
  s->f2 = r;
  s->f3 = S;
  return s;
}

// An array of 32-bit counts in a pool block of class *k, grown by doubling
// to hold at least n: a freed block of 1 MiB and more gives its pages back
// (support/pool.h), where the general allocator's heap would keep them
// resident through the phases after generation.
static int32_t* counts_room(int32_t* a, int* k, size_t n) {
  size_t have = size_t(8) << *k;
  if (n * sizeof(int32_t) <= have) return a;
  int knew = htcl(n * sizeof(int32_t));
  if (knew < *k + 1) knew = *k + 1;
  a = static_cast<int32_t*>(ext_mblk(*k, a, knew, have));
  *k = knew;
  return a;
}

// The record from S's members: their keys first, then S's members grouped
// by key in one array of node numbers, their slice members' values beside
// it in the same order, written in the same pass.
static void build(slice_rec* r, TVA* tva) {
  set* S = r->sliced;
  // Generating S marks the records of its cache stale: first.
  if (S->nmem < 0) set_genall(S, tva);
  drop_build(r);
  r->stale = 0;
  int n = r->nfix;
  r->keys = set_enum(new_enum(), n);
  // Each member's key ordinal in S's order (kord), and per key ordinal k
  // its member count at start[k + 1], which the pass below turns in place
  // into each key's place.
  size_t nmem = size_t(S->nmem > 0 ? S->nmem : 0);
  // At most one key a member: the record's block holds them all, made
  // once they may take 1 MiB (below that a block would cost pages of its
  // own, and the pool's nodes serve).
  size_t ksize = node_size(n);
  if (r->kcap < int64_t(nmem) && nmem * ksize >= (size_t{1} << 20)) {
    r->kblock = setmem_block(n, int64_t(nmem));
    r->kcap = int64_t(nmem);
  }
  char* knodes =
      r->kcap >= int64_t(nmem) ? reinterpret_cast<char*>(r->kblock) : nullptr;
  int ok = htcl(sizeof(int32_t) * (nmem ? nmem : 1));
  int32_t* kord = static_cast<int32_t*>(new_mblk(ok));
  r->sk = htcl(sizeof(int32_t) * 64);
  int32_t* start = static_cast<int32_t*>(new_mblk(r->sk));
  start[0] = 0;
  size_t nm = 0;
  symbol* key[TUPMAX];
  for (setmem* m = S->first; m; m = snext(m)) {
    if (m->ord < 0) continue;
    symbol** t = m->tup();
    for (int f = 0; f < n; ++f) key[f] = t[r->pos[f]];
    int ord = r->keys->lookup(key);
    if (ord < 0) {
      ord = r->keys->nmem;
      setmem* node = nullptr;
      if (knodes) {
        if (ord >= r->kcap) bug("slice key %d of %d members", ord, int(nmem));
        node = reinterpret_cast<setmem*>(knodes + ord * ksize);
      }
      r->keys->addmem(key, node);
      start = counts_room(start, &r->sk, size_t(ord) + 2);
      start[ord + 1] = 0;
    }
    ++start[ord + 1];
    kord = counts_room(kord, &ok, nm + 1);
    kord[nm++] = ord;
  }
  size_t nk = size_t(r->keys->nmem);
  // start[k] becomes the place of key k's first member, the cursor of the
  // placing pass, which leaves it at the place of key k + 1's first.
  for (size_t k = 1; k <= nk; ++k) start[k] += start[k - 1];
  for (size_t k = nk; k > 0; --k) start[k] = start[k - 1];
  r->nk = htcl(sizeof(uint32_t) * (nm ? nm : 1));
  r->nodes = static_cast<uint32_t*>(new_mblk(r->nk));
  size_t nt = size_t(r->ntake);
  r->vk = htcl(sizeof(symbol*) * (!nm || !nt ? 1 : nm * nt));
  r->vals = static_cast<symbol**>(new_mblk(r->vk));
  size_t i = 0;
  int32_t* next = start + 1;
  for (setmem* m = S->first; m; m = snext(m)) {
    if (m->ord < 0) continue;
    int32_t at = next[kord[i++]]++;
    r->nodes[at] = setmem_no(m);
    symbol* const* t = m->tup();
    symbol** v = r->vals + size_t(at) * nt;
    for (size_t c = 0; c < nt; ++c) v[c] = t[r->take[c]];
  }
  del_mblk(ok, kord);
  r->start = start;
}

// The member set of key ordinal k, made on its first use from the
// members of the sliced set with that key.
static set* key_set(slice_rec* r, int32_t k, TVA* tva) {
  if (!r->msets) {
    r->mk = htcl(sizeof(set*) * size_t(r->keys->nmem ? r->keys->nmem : 1));
    r->msets = static_cast<set**>(new_mblk(r->mk, 1));
  }
  set*& ms = r->msets[k];
  if (ms) return ms;
  ms = set_enum(new_enum(), r->ntake);
  ms->new_htab(r->start[k + 1] - r->start[k]);
  for (int32_t i = r->start[k]; i < r->start[k + 1]; ++i)
    if (ms->addmem(r->vals + size_t(i) * size_t(r->ntake)))
      terror(tva, "bug: duplicate slice member");
  return ms;
}

// The ordinal of the key the slice's key expressions give now, or -1; the
// record is built first when it has to be.  A record whose set went keeps
// what it has.
static int32_t keyed(set* s, TVA* tva) {
  slice_rec* r = rec_of(s);
  if (!r->sliced) {
    if (!r->keys) return -1;
  } else if (!r->keys || r->stale || r->sliced->nmem < 0) {
    build(r, tva);
  }
  symbol* key[TUPMAX];
  int i = 0;
  for (expr* e = static_cast<expr*>(rec3(s)->f1); e && i < r->nfix; e = e->next)
    key[i++] = eval_sym(e, tva);
  return static_cast<int32_t>(r->keys->lookup(key));
}

void slice_rebase(set* s) {
  slice_rec* r = rec_of(s);
  set* S = static_cast<set*>(rec3(s)->f3);
  if (r->sliced == S) return;
  rec3(s)->f2 = record_for(S, r->pos, r->nfix, r->whole);
  release_rec(r);
}

void set_slice_genall(set* s, TVA* tva) {
  if (s->slices) slice_cache_clear(s);
  int32_t k = keyed(s, tva);
  slice_rec* r = rec_of(s);
  set_adopt(s, k < 0 ? r->empty : key_set(r, k, tva));
}

int set_slice_in(set* s, symbol** tuple, TVA* tva) {
  int32_t k = keyed(s, tva);
  if (k < 0) return NOT_MEMBER;
  return static_cast<int>(set_in(key_set(rec_of(s), k, tva), tuple, tva));
}

const uint32_t* slice_walk(set* s, TVA* tva, int32_t* n) {
  slice_rec* r = rec_of(s);
  *n = -1;
  // A record without its set has its member sets only.
  if (s->owner || (r->keys && !r->nodes) ||
      (r->sliced && r->sliced->sclass == SC_SLICE))
    return nullptr;
  if (s->nmem >= 0) drop_members(s);
  int32_t k = keyed(s, tva);
  *n = k < 0 ? 0 : r->start[k + 1] - r->start[k];
  return k < 0 ? nullptr : r->nodes + r->start[k];
}

void slice_cache_clear(set* S) {
  for (slice_rec* r = static_cast<slice_rec*>(S->slices); r; r = r->next)
    r->stale = 1;
}

void slice_trim(set* S) {
  for (slice_rec* r = static_cast<slice_rec*>(S->slices); r; r = r->next)
    if (!r->msets) drop_build(r);
}

void del_slice(set* S) {
  slice_rec* r = static_cast<slice_rec*>(S->slices);
  S->slices = nullptr;
  while (r) {
    slice_rec* next = r->next;
    r->next = nullptr;
    // Slices still using the record keep it; it no longer has a set to
    // be rebuilt from, so it keeps what it has: every key's member set,
    // made now while S's members are still there.
    if (r->refcnt > 1 && r->keys && r->nodes && !r->stale)
      for (int32_t k = 0; k < r->keys->nmem; ++k) key_set(r, k, nullptr);
    else
      drop_build(r);
    drop_walk(r);
    r->sliced = nullptr;
    unref_rec(r);
    r = next;
  }
}

void release_slice(set* s) {
  set3p* r = rec3(s);
  for (expr* e = static_cast<expr*>(r->f1); e;) {
    expr* n = e->next;
    e->next = nullptr;
    edelete(e);
    e = n;
  }
  // The adopted members and table belong to the record's member sets.
  drop_members(s);
  set* S = static_cast<set*>(r->f3);
  release_rec(static_cast<slice_rec*>(r->f2));
  sdelete(S);
  r->f1 = r->f2 = r->f3 = nullptr;
}

}  // namespace vexo
