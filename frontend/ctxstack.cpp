// The lexical context stack.
#include "frontend/ctxstack.h"

#include "eval/eval.h"
#include "frontend/decl.h"
#include "frontend/dummy.h"
#include "frontend/lexer.h"
#include "frontend/paramdcl.h"
#include "support/support.h"

namespace vexo {

list* sycontext;
int32_t sslevel;
int32_t ssoffset;
dummy* last_dummy;

int32_t next_dummy_offset() { return ssoffset++; }

void newest_dummy(dummy* d) { last_dummy = d; }

void ctxstack_reset() {
  sycontext = nullptr;
  sslevel = ssoffset = 0;
  last_dummy = nullptr;
  forget_braces();
}

void new_context() {
  list* lower = new_list_int(sycontext, ssoffset);
  list* upper = new_list(lower, last_dummy);
  sycontext = upper;
  if (++sslevel > MAX_SSLEVEL) bug("context stack overflow");
  ssoffset = 0;
  last_dummy = nullptr;
}

// Closes the innermost context: the scope's dummies give their names back,
// and the enclosing scope's state comes off the stack.
static void close_context() {
  if (last_dummy) dummy_release(last_dummy);
  // A recovery can ask to close scopes a nested reading level closed
  // already: with none open there is nothing more to give back.
  if (!sycontext) {
    last_dummy = nullptr;
    return;
  }
  list* upper = sycontext;
  list* lower = upper->next;
  last_dummy = upper->item.d;
  ssoffset = lower->item.i;
  sycontext = lower->next;
  lower->next = nullptr;
  free_list(upper);
  dummy_level_closed(sslevel);
  --sslevel;
}

void context_end(int n) {
  while (n-- > 0) close_context();
}

void end_context(set_spec* ss, xnode* decl) {
  int n = 0;
  if (ss) {
    n = set_spec_count(ss);
  } else if (decl) {
    n = set_spec_count(decl->indexing);
  }
  context_end(n);
  if (decl)
    while (sycontext) close_context();
}

void rebind_saved(const void* from, void* to) {
  auto fix = [&](dummy* first) {
    for (dummy* d = first; d; d = d->next)
      if (d->oldval == from) d->oldval = to;
  };
  fix(last_dummy);
  // Each level of the stack: the upper cell holds the enclosing scope's
  // dummies, the lower one its offset.
  for (list* up = sycontext; up && up->next; up = up->next->next)
    fix(up->item.d);
}

void end_all_contexts() {
  finish_current_setdcl();
  context_end(listlen(sycontext) / 2);
  forget_braces();
}

}  // namespace vexo
