// Deletion of expression trees: edelete and its relatives give every node
// of a tree back to the node pool, following the shape of each opcode
// (what L and R own).
#ifndef VEXO_FRONTEND_EXPRFREE_H
#define VEXO_FRONTEND_EXPRFREE_H

namespace vexo {

struct expr;

// Deletes a tree (null does nothing), following the node shapes; the node
// and the chain after it through next go back to the pool.  A shape no
// builder makes is an internal error (ends the session).
void edelete(expr* e);
// Deletes every tree of a chain.
void ldelete(expr* chain);
// Deletes an argument list of OPARG entries; sets nonzero: the plain
// arguments are sets.
void adelete(expr* args, int sets);

}  // namespace vexo

#endif  // VEXO_FRONTEND_EXPRFREE_H
