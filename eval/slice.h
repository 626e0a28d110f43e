// Slices: the members of a set S whose components at some positions equal
// a key evaluated at run time.  A projection (class 21) holds the other
// components of those members: in {(k, j) in E} with k bound, j runs over
// the second components of the members of E whose first component is k.
// A selection holds the matching members whole: the item of
// {(i, j) in E: i == k} runs over the members of E whose first component is
// k (the indexing turns the condition into the selection, eval/indexing.h).
//
// Every slice of S with the same fixed positions (and the same kind) shares
// one slice record, kept in S's slice cache: the distinct keys of S's
// members and, per key, S's members with that key (their node numbers, one
// array for all keys, and beside it the values each binds, in the same
// order).  The record is built once, on first use, in one pass over S; a
// slice at a new key value then costs one look-up.  A walk of the slice
// (eval/iterate.h) reads its values from the record in one run; a use
// of the slice as a set (membership, generation) gets the key's own member
// set, made on its first such use.  The record is rebuilt when S is
// generated again.  A record private to one slice (S has an owner) is kept
// in the cache too, unshared, so that S's regeneration reaches it.
#ifndef VEXO_EVAL_SLICE_H
#define VEXO_EVAL_SLICE_H

#include <cstdint>
#include <type_traits>

#include "eval/set.h"

namespace vexo {

struct expr;

struct slice_rec {
  slice_rec* next;      // next record of the sliced set's cache
  set* keys;            // the distinct keys (enumerated, ordinals 0, 1, ...);
                        // null until built
  int32_t* start;       // per key ordinal k, its members are
                        // nodes[start[k] .. start[k + 1])
  uint32_t* nodes;      // node numbers (setmem_no) of the sliced set's
                        // members, grouped by key, in the set's order
  symbol** vals;        // per entry of nodes, the ntake components of that
                        // member that make a slice member, side by side:
                        // a walk of one key reads them in one run
  set** msets;          // per key ordinal, its member set once made, or null
  setmem* kblock;       // the keys' member nodes when many (setmem_block),
                        // kept for rebuilds: its pages go back while the
                        // keys do; null: the pool's nodes
  int64_t kcap;         // nodes kblock holds
  int32_t sk, nk, mk;   // size classes of start, nodes and msets
  int32_t vk;           // size class of vals
  int32_t stale;        // the sliced set was generated again since the build
  set* empty;           // the empty set a slice at an absent key adopts
  set* sliced;          // the sliced set (not counted)
  int32_t nfix;         // number of fixed positions
  int32_t refcnt;       // slices using the record, plus one while cached
  int32_t whole;        // selection: member sets hold whole members
  int32_t priv;         // private to one slice: never shared through the cache
  int32_t arity;        // arity of the sliced set
  int32_t ntake;        // components of a slice member
  int32_t pos[TUPMAX];  // the fixed positions, ascending
  int32_t take[TUPMAX];  // the positions of a member of the sliced set that
                         // make a slice member, in order
};
static_assert(std::is_trivially_destructible_v<slice_rec>,
              "slice records are plain pool records");

// The slice of S (class 21, record set3p: f1 the key expressions, f2 the
// slice record, f3 S): key is the chain of symbol-valued expressions of
// the fixed components in position order, pos their positions (ascending,
// each below S's arity), whole nonzero for a selection.  S's reference and
// the key chain are taken over.  The record is shared through S's cache
// (find_slice) when S has no owner, else private to this slice (but still
// in the cache, which marks it stale).  Arity:
// S's, less nfix for a projection.
set* set_slice(set* S, expr* key, const int32_t* pos, int nfix, int whole);
// The shared record of S's cache with these fixed positions and kind, or
// null.
slice_rec* find_slice(set* S, int nfix, const int32_t* pos, int whole);

// The sliced set of s was replaced by an equal one (the compiler shares
// equal sets): s moves to the matching record of the new set.
void slice_rebase(set* s);

// Class routines.  Generation evaluates the key and adopts the member
// count, order list and table of that key's member set (an empty set when
// the key is absent); membership asks that member set.  The sliced set is
// generated first when needed; a record whose set was generated again is
// rebuilt.
int set_slice_in(set* s, symbol** tuple, TVA* tva);
void set_slice_genall(set* s, TVA* tva);

// A walk of slice s keyed afresh: the node numbers of the members of the
// sliced set whose key is the one the key expressions give now, *n of them
// (null when there are none); the values of each go to the walk's cells
// through slice_values, given its place in that array.  Members the slice may
// show from an earlier generation are forgotten (they may be another key's).
// Null with *n = -1 when s is to be generated instead: its sliced set is a
// slice itself, or s belongs to a declaration.
const uint32_t* slice_walk(set* s, TVA* tva, int32_t* n);
// The values of the slice member that the sliced set's member at *at (an
// entry of the array slice_walk gave) makes, copied from the record's
// values, which lie in the walk's order.  When the sliced set shows members it
// lent (set_lend), their owner tries that member first at its next look-up: the
// walk's body most often names the very member bound (x[j,i] in {(j,i) in E}),
// and its subscript then takes no second hash of the tuple.
inline void slice_values(const set* s, const uint32_t* at, symbol** v) {
  const auto* r =
      static_cast<const slice_rec*>(static_cast<const set3p*>(s)->f2);
  int32_t nt = r->ntake;
  symbol* const* t = r->vals + (at - r->nodes) * nt;
  for (int i = 0; i < nt; ++i) v[i] = t[i];
  if (r->sliced && r->sliced->lender) r->sliced->lender->hint = *at;
}

// S's members are about to go or to be generated again: the records of its
// cache are rebuilt on their next use.
void slice_cache_clear(set* S);
// Gives back what the records of S's cache built for walks alone (the
// keys, the members grouped by key and their values), which the
// generation that walked them no longer needs, pages and all; a later use
// builds them again.  Records whose keys have member sets (slices used as
// sets, which show those members) keep everything.  Called only while no
// walk of a slice of S is in progress.
void slice_trim(set* S);
// Releases S's slice cache when S goes: each record loses its cached
// reference (and is freed when no slice uses it).
void del_slice(set* S);
// The class-21 release: the key chain is deleted, the record loses a
// reference, S loses the slice's reference.
void release_slice(set* s);

}  // namespace vexo

#endif  // VEXO_EVAL_SLICE_H
