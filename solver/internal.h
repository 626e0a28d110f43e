// What the files of solver/ share: the walk over the column lists that
// both the nl Jacobian and the MPS columns are made from, and the place
// of a problem's suffix values that the nl writer and the solution reader
// both use.
#ifndef VEXO_SOLVER_INTERNAL_H
#define VEXO_SOLVER_INTERNAL_H

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "instance/instance.h"

namespace vexo {

// The place of problem p's suffix values in its data index, where let,
// the suffix initialisation of its declaration and the evaluator keep them
// (an indexed p: its current member's; -1 when it is not the current
// problem).  With add a missing place is made, else -1 is returned.
int32_t prob_suffix_member(problem* p, bool add);

// The slot of each row (constraints, then objectives), -1 for a row not
// sent: a block of class *k.  Slots number the sent rows as the nl
// Jacobian does (jacsort, solver/nlwrite.h).
int32_t* row_slots(const AC* ac, int* k);

// The lists are scattered through the term pool, so walking one is a
// chain of cache misses; LANES lists are walked side by side so that
// their misses overlap, each lane holding up to LANE_CAP terms before the
// lanes are emptied in column order.
constexpr int LANES = 32, LANE_CAP = 32;

// Does nothing: the default of jac_walk's seen.
struct jac_unseen {
  void operator()(int32_t) const {}
};

// One walk over the column lists of the sent columns in writer order:
// keep(p, s, coef) for each term of writer column p in slot s (rows not
// sent skipped), a column's terms in the order of its list, then, for a
// row using the column nonlinearly without a linear term there, keep(p, s,
// 0): such a row holds the column in its Jacobian too.  seen(s) is told
// each slot (-1 for a row not sent) as a lane reads its term, a column
// group ahead of keep: a keeper that stores by slot fetches the place
// there, so that the misses of its scattered stores overlap too.
template <class Keep, class Seen = jac_unseen>
void jac_walk(const AC* ac, const int32_t* rslot, Keep keep,
              Seen seen = Seen()) {
  int32_t nv = ac->n_var_sent;
  // Read once: the keepers' stores through byte pointers would otherwise
  // make the compiler read these again after each.
  const vhead* heads = ac->col_terms;
  const int32_t* order = ac->var_order;
  varref* const* nl_rows = ac->col_nl_rows;
  const varref* base = reinterpret_cast<const varref*>(narena_base);
  // The first term's number of column p (0: none, as for every column
  // without column lists).
  auto first = [order, heads](int32_t p) -> uint32_t {
    return heads ? heads[order ? order[p] : p].n : 0;
  };
  std::vector<int32_t> mark;  // per row: the last column with a term there
  for (int32_t p0 = 0; p0 < nv; p0 += LANES) {
    int g = int(std::min<int32_t>(LANES, nv - p0));
    uint32_t cur[LANES];  // each lane's next term (0: none)
    int n[LANES];
    int active[LANES];  // lanes with a term to read and room for it
    int na = 0;
    uint32_t held[LANES][LANE_CAP];  // terms read, by lane
    for (int i = 0; i < g; ++i) {
      cur[i] = first(p0 + i);
      n[i] = 0;
      if (cur[i]) active[na++] = i;
    }
    // The next group's first terms are on their way meanwhile.
    for (int32_t p = p0 + LANES, e = std::min(nv, p0 + 2 * LANES); p < e; ++p)
      __builtin_prefetch(base + first(p));
    // Each round reads one term of every active lane, so that the lanes'
    // misses overlap; the terms are read again from the cache below.
    while (na) {
      int k = 0;
      for (int j = 0; j < na; ++j) {
        int i = active[j];
        const varref* t = base + cur[i];
        if constexpr (!std::is_same_v<Seen, jac_unseen>) seen(rslot[t->index]);
        held[i][n[i]++] = cur[i];
        cur[i] = t->link;
        if (cur[i] && n[i] < LANE_CAP) active[k++] = i;
      }
      na = k;
    }
    for (int i = 0; i < g; ++i) {
      int32_t p = p0 + i;
      for (int j = 0; j < n[i]; ++j) {
        const varref* t = base + held[i][j];
        int32_t s = rslot[t->index];
        if (s >= 0) keep(p, s, t->coef);
      }
      for (uint32_t m = cur[i]; m;) {
        const varref* t = base + m;
        int32_t s = rslot[t->index];
        if (s >= 0) keep(p, s, t->coef);
        m = t->link;
      }
      if (!nl_rows) continue;
      int32_t v = order ? order[p] : p;
      if (const varref* nl = nl_rows[v]) {
        if (mark.empty()) mark.assign(size_t(ac->n_con + ac->n_obj), -1);
        for (uint32_t m = first(p); m; m = base[m].link)
          mark[size_t(base[m].index)] = p;
        for (; nl; nl = vnext(nl))
          if (mark[size_t(nl->index)] != p) {
            int32_t s = rslot[nl->index];
            if (s >= 0) keep(p, s, 0);
          }
      }
    }
  }
}

}  // namespace vexo

#endif  // VEXO_SOLVER_INTERNAL_H
