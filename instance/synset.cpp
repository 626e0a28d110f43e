// Synonym sets, cached per synonym kind.
#include "instance/synset.h"

#include <array>

#include "eval/eval.h"
#include "frontend/frontend.h"
#include "instance/ac.h"
#include "instance/members.h"
#include "presolve/presolve.h"
#include "support/support.h"

namespace vexo {

namespace {

// One entry per synonym kind: the set and the presolve count it was built
// at.
struct syn_entry_rec {
  set* s = nullptr;
  // -1 until the first build; synset compares it with presolve_count.
  int built = -1;
};
std::array<syn_entry_rec, N_SYNKINDS> syn_sets;

syn_entry_rec& slot(int k) {
  // Kinds run from 0 to N_SYNKINDS-1; any other kind is reported as a bug, so the array is never
  // indexed outside its bounds.
  if (k < 0 || k >= N_SYNKINDS) bug("bad synonym kind %d in synset", k);
  return syn_sets[size_t(k)];
}

}  // namespace

set* getsynset(AC* ac, int k) {
  syn_entry_rec& r = slot(k);
  // The previous set is released before the slot takes the new one, so a holder that still needs
  // it must already have raised its reference count.
  if (r.s) sdelete(r.s);
  int32_t n = syn_count(ac, k);
  if (n < 0) bug("bad synonym kind %d in getsynset", k);
  set* s = set_enum(new_enum(), 1);
  for (int32_t i = 1; i <= n; ++i) {
    symbol* m = Number(double(i));
    set_append(s, &m);
  }
  r.s = s;
  r.built = presolve_count;
  return s;
}

set* synset(AC* ac, int k) {
  syn_entry_rec& r = slot(k);
  // A set is reused only when it was built at the current presolve count: one built at 3 is
  // rebuilt once presolve_count is 4.
  if (r.s && r.built == presolve_count) return r.s;
  return getsynset(ac, k);
}

set* fmtset(expr* e, int* flag, AC** acp) {
  if (opcode(e) != OP_SYNXNODE && opcode(e) != OP_SYNARRAY) {
    *flag = 0;
    return nullptr;
  }
  *flag = 1;
  // The AC passed through *acp is used when there is one, else cur_ac.
  AC* ac = get_ts3(*acp ? *acp : cur_ac);
  *acp = ac;
  const kw_row* row = static_cast<const kw_row*>(e->L.sym->binding);
  return synset(ac, int(row->value));
}

// Slots are emptied without sdelete, so no later rebuild releases a set from before the reset.
void synset_reinit() { syn_sets.fill(syn_entry_rec{}); }

}  // namespace vexo
