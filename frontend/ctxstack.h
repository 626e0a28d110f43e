// The lexical context stack: each indexing level the parser opens starts a
// new scope for index dummies.  The stack saves the enclosing scope's dummy
// chain and dummy offset in list cells (support/list.h), counts the nesting
// level (at most 31) and, on closing, has the scope's dummies give back the
// names they shadowed.
#ifndef VEXO_FRONTEND_CTXSTACK_H
#define VEXO_FRONTEND_CTXSTACK_H

#include <cstdint>

namespace vexo {

struct dummy;
struct list;
struct set_spec;
struct xnode;

// Start-up and `reset` (after list_reset: the cells are gone): no context
// open, and the lexer's open braces forgotten.
void ctxstack_reset();

// The stack's state.
extern list* sycontext;    // top of the context stack, null when empty
extern int32_t sslevel;    // 0 outside every indexing, 1..31 inside
extern int32_t ssoffset;   // dummies made so far in the current scope
extern dummy* last_dummy;  // newest dummy of the current scope, or null
constexpr int MAX_SSLEVEL = 31;
// A new dummy of the current scope: its offset there (ssoffset, counted).
int32_t next_dummy_offset();
// d (made with last_dummy as its next) is the newest dummy of the current
// scope.
void newest_dummy(dummy* d);

// Opens a context: saves last_dummy and ssoffset on the stack, raises
// sslevel (a 32nd level is the internal error "context stack overflow",
// which ends the session), and starts an empty scope.
void new_context();
// Closes the n innermost contexts; nothing when n <= 0.  Each closing has
// the scope's dummies restore the names they shadowed and return to their
// free list (dummy_release, frontend/dummy.h).
void context_end(int n);
// Closes the contexts of an indexing (ss, one per Index entry) or, when ss
// is null, of decl's indexing; with a decl, then closes every context still
// open.  Either may be null.
void end_context(set_spec* ss, xnode* decl);
// Abandons what a failed statement left open: finishes a set declaration
// in progress (finish_current_setdcl, frontend/paramdcl.h), closes every
// open context and forgets the lexer's open braces (forget_braces,
// frontend/lexer.h).
void end_all_contexts();
// The dummies of the open scopes that will give their names the binding
// `from` back when their scope closes give `to` instead (a binding that
// goes away while a scope that shadows it is still open).
void rebind_saved(const void* from, void* to);

}  // namespace vexo

#endif  // VEXO_FRONTEND_CTXSTACK_H
