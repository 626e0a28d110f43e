// Expression nodes and their pool.
#include "frontend/expr.h"

#include "frontend/rawtok.h"
#include "support/support.h"

namespace vexo {

expr* expr_free_list;

// A reused node gets only next and op cleared here; its stale op word, depth and operands are
// overwritten by new_expr.
void* expr::operator new(size_t) {
  expr* e = expr_free_list;
  if (!e) return mem(sizeof(expr));  // arena memory comes zeroed
  pool_take(e, sizeof(expr));
  expr_free_list = e->next;
  e->next = nullptr;
  e->op = nullptr;
  return e;
}

static void put_expr(void* p, int) {
  expr* e = static_cast<expr*>(p);
  e->next = expr_free_list;
  expr_free_list = e;
}

// The node and every node after it through next go back to the pool.
void expr::operator delete(expr* e, std::destroying_delete_t) {
  if (e) pool_free_chain(e, &expr_free_list, sizeof(expr), put_expr);
}

void expr::operator delete(void* p) {
  if (p) pool_free(p, sizeof(expr), p, put_expr);
}

void expr_reset() { expr_free_list = nullptr; }

uint32_t nest_check(uint32_t depth) {
  if (depth > MAX_NESTING) {
    error(0, "expression nested too deeply");
    bailout();
  }
  return depth;
}

// Deepest depth among the chain's nodes; an empty chain gives 0.
uint32_t chain_nest(const expr* chain) {
  uint32_t d = 0;
  for (const expr* x = chain; x; x = x->next)
    if (x->depth > d) d = x->depth;
  return d;
}

expr* undeclared_elem(expr* e) {
  if (e->opword != opword(OP_NAME)) return e;
  // The symbol is read before the node goes back to the pool, where its cells may be reused.
  symbol* s = e->L.sym;
  free_expr(e);
  return not_declared(s);
}

}  // namespace vexo
