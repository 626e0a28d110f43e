// A walker over every expression of a tree, for visit_operands
// (frontend/expr.h): the walks that look at or change the nodes of one
// kind wherever they stand.
#ifndef VEXO_FRONTEND_TREEWALK_H
#define VEXO_FRONTEND_TREEWALK_H

#include "frontend/expr.h"

namespace vexo {

// D::walk(expr*) gets each operand, each expression of a chain and each
// argument entry's expression (the entries themselves are not walked); D
// calls visit_operands for the nodes it goes into.
template <class D>
struct tree_walker : walker_defaults {
  void operand(expr*& e) { self().walk(e); }
  void chain(expr*& e) {
    for (expr* x = e; x; x = x->next) self().walk(x);
  }
  void args(expr*& e, bool) {
    for (expr* x = e; x; x = x->next)
      if (x->R.e) self().walk(x->R.e);
  }

 private:
  D& self() { return static_cast<D&>(*this); }
};

}  // namespace vexo

#endif  // VEXO_FRONTEND_TREEWALK_H
