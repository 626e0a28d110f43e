// Small walks over a tree or an argument list: the nesting depth new_expr
// stores, and whether an argument list involves variables or
// non-numeric arguments.
#ifndef VEXO_FRONTEND_EXPRWALK_H
#define VEXO_FRONTEND_EXPRWALK_H

#include <cstdint>

namespace vexo {

struct expr;

// Nesting depth of a node from its operands as its shape lays them out
// (1 + the deepest; an argument-list entry, whose layout its holder
// knows, and a node without operands: 1).  new_expr stores it.
uint32_t expr_nesting(const expr* e);

// 4 when an argument of the list (nested lists included) involves
// variables, else 0.
int has_variable(expr* args);
// 1 when an argument does not yield a number, else 0.
int has_nonnumeric(expr* args);

}  // namespace vexo

#endif  // VEXO_FRONTEND_EXPRWALK_H
