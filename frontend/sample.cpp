// The Sample operator and the retyping of variable references under it.
#include "frontend/sample.h"

#include "frontend/expr.h"

namespace vexo {

static void retype(expr* e) {
  uint32_t f = eflags(e);
  switch (opcode(e)) {
    case OPPRIMAL:
      e->opword = opword(OPSVEXOVAR, (f & (1 | 4 | 8 | 16 | 64 | 128)) | 2);
      break;
    case OPPRIMALSUB:
      e->opword = opword(OPSVEXOVARSUB, (f & (1 | 4 | 8 | 16 | 64 | 128)) | 2);
      break;
    case OPVAR164:
      e->opword = opword(OPSVEXOVAR, f | 2);
      break;
    case OPVARSUB165:
      e->opword = opword(OPSVEXOVARSUB, f | 2);
      break;
  }
}

namespace {
// primaladj's walk: only operand expressions are adjusted.
struct adjuster : walker_defaults {
  static void operand(expr* e) { primaladj(e); }
  static void chain(expr* c) {
    for (; c; c = c->next) primaladj(c);
  }
  // Argument lists of sets (alldisjoint, alldistinct) hold no expressions
  // to adjust.
  static void args(expr* a, int sets) {
    if (!sets) aprimaladj(a);
  }
};
}  // namespace

void primaladj(expr* e) {
  if (!e) return;
  retype(e);
  // The operands of lookups of tuples and of SH_SETLIST stay as they are.
  if (shape(e) == SH_LOOKUPSL || shape(e) == SH_SETLIST) return;
  adjuster w;
  visit_operands(e, w);
}

void aprimaladj(expr* args) {
  for (expr* a = args; a; a = a->next) {
    if (opcode(a) == OP_LISTHEAD) continue;
    if (a->L.ss)
      aprimaladj(a->R.e);
    else
      primaladj(a->R.e);
  }
}

expr* Sample(expr* e) {
  if (!has_flag(e, EF_RANDOM)) return e;
  primaladj(e);
  uint32_t f = eflags(e) & ~uint32_t(EF_VARS | EF_RANDOM | EF_RANDVAR);
  if (has_flag(e, EF_STRING))
    return new_expr(opword(OPSVEXOESTR, f | EF_STRING), e);
  return new_expr(opword(OPSVEXOE, f | EF_NUMERIC), e);
}

}  // namespace vexo
