// Walks over trees and argument lists.
#include "frontend/exprwalk.h"

#include "eval/eval.h"
#include "frontend/expr.h"

namespace vexo {

namespace {
// expr_nesting's walk: the deepest operand, counted as edelete descends
// (the operands of an inner node count as e's own).
struct nest_reader : walker_defaults {
  uint32_t d = 0;
  void take(uint32_t x) {
    if (x > d) d = x;
  }
  void operand(expr* e) { take(nest_of(e)); }
  void chain(expr* c) { take(chain_nest(c)); }
  void operand_set(set* s) { take(nest_of(s)); }
  // An entry over an indexing holds a nested list, one level further down
  // (adelete recurses into it).
  void args(expr* a, int sets) {
    for (; a; a = a->next) {
      if (opcode(a) == OP_LISTHEAD) continue;
      if (a->L.ss) {
        take(nest_of(a->L.ss));
        nest_reader inner;
        inner.args(a->R.e, sets);
        take(inner.d + 1);
      } else {
        take(sets ? nest_of(a->R.s) : nest_of(a->R.e));
      }
    }
  }
};
}  // namespace

uint32_t expr_nesting(const expr* e) {
  if (opcode(e) == OPARG || opcode(e) == OP_LISTHEAD) return 1;
  nest_reader w;
  if (!visit_operands(const_cast<expr*>(e), w)) return 1;
  return w.d + 1;
}

// Visits the arguments of a list, nested lists included; stops at the first
// for which test is true.
template <class F>
static bool any_arg(expr* args, F test) {
  for (expr* a = args; a; a = a->next) {
    if (opcode(a) == OP_LISTHEAD) continue;
    if (opcode(a) != OPARG) {
      if (test(a)) return true;
      continue;
    }
    if (a->L.ss) {
      if (any_arg(a->R.e, test)) return true;
    } else if (a->R.e && test(a->R.e)) {
      return true;
    }
  }
  return false;
}

int has_variable(expr* args) {
  return any_arg(args, [](expr* a) { return has_flag(a, EF_VARS); }) ? 4 : 0;
}

int has_nonnumeric(expr* args) {
  return any_arg(args, [](expr* a) { return !has_flag(a, EF_NUMERIC); });
}

}  // namespace vexo
