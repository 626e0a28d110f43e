// Tree deletion, node shape by node shape.
#include "frontend/exprfree.h"

#include "eval/eval.h"
#include "frontend/expr.h"
#include "instance/instance.h"
#include "support/support.h"

namespace vexo {

// Deletes a chain of owned nodes, each on its own.
void ldelete(expr* chain) {
  while (chain) {
    expr* n = chain->next;
    chain->next = nullptr;
    edelete(chain);
    chain = n;
  }
}

namespace {
// edelete's walk: every operand goes back to its pool.
struct deleter {
  static void operand(expr* e) { edelete(e); }
  static void chain(expr* c) { ldelete(c); }
  static void args(expr* a, int sets) { adelete(a, sets); }
  static void operand_set(set* s) {
    if (s) sdelete(s);
  }
  static void plain(expr* e) { free_expr(e); }
  static void text(cstr*& c) {
    if (c) zap_cstr(&c);
  }
  template <class V>
  void inner(expr* h, V visit) {
    visit(h, *this);
    h->next = nullptr;
    free_expr(h);
  }
  // An imported function's count of references would drop here; the
  // function records of today keep no count.
  static void func(xnode*) {}
  static void ref(varref* v) { free_varref(v); }
  static void block(expr* e) {
    if (e->L.p) del_mblk(e->R.i, e->L.p);
  }
};
}  // namespace

void edelete(expr* e) {
  if (!e) return;
  if (opcode(e) == OPSYMLIST) symlist_cells_free(e);
  deleter w;
  if (!visit_operands(e, w)) {
    badtype("edelete", e->opword);
  }
  free_expr(e);
}

void adelete(expr* args, int sets) {
  while (args) {
    expr* n = args->next;
    args->next = nullptr;
    if (opcode(args) != OP_LISTHEAD) {
      if (args->L.ss) {
        deleter::operand_set(args->L.ss);
        adelete(args->R.e, sets);
      } else if (sets) {
        deleter::operand_set(args->R.s);
      } else {
        edelete(args->R.e);
      }
    }
    free_expr(args);
    args = n;
  }
}

}  // namespace vexo
