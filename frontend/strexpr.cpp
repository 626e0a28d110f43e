// String builders: operands made strings, joined, and made symbols.
#include "frontend/strexpr.h"

#include <cstring>

#include "eval/eval.h"
#include "frontend/decl.h"
#include "frontend/dummy.h"
#include "frontend/expr.h"
#include "frontend/exprbuild.h"
#include "instance/instance.h"
#include "session/session.h"
#include "support/support.h"

namespace vexo {

static bool is_strlit(const expr* e) {
  // Only a node with exactly these flags and a null right operand counts as a literal that may be
  // merged or rewritten.
  return e->opword == opword(OPSTR, EF_STRING) && !e->R.p;
}

expr* make_string(expr* e) {
  e = not_tuple(e);
  // A condition's text is that of its number, 1 or 0.
  if (e && is_logical(e)) e = make_numeric(e);
  if (has_flag(e, EF_STRING)) return e;
  // Some forms are retyped in place and constants become string literals; anything else is wrapped
  // in a conversion by its type.
  switch (e->opword) {
    case opword(OPSPAR, EF_CONST):
      e->opword = opword(OPSPARSTR, EF_CONST | EF_STRING);
      return e;
    case opword(OPSPARSUB, EF_CONST):
      e->opword = opword(OPSPARSUBSTR, EF_CONST | EF_STRING);
      return e;
    case opword(OPNUM2SYM):
      e->opword = opword(OPNUM2STR, EF_STRING);
      return e;
    case opword(OPLIT, EF_CONST): {
      expr* s = new_str(new_cstring(e->L.sym->name));
      free_expr(e);
      return s;
    }
    case opword(OPNUM, EF_CONST | EF_NUMERIC): {
      expr* s = new_str(new_cstring(gfmt(e->L.d, 0, nullptr)));
      free_expr(e);
      return s;
    }
  }
  int opc = has_flag(e, EF_NUMERIC) ? OPNUM2STR : OPSYM2STR;
  return new_expr(opword(opc, EF_STRING), e);
}

expr* concat(expr* L, expr* R) {
  // Kind 2 only warns; the join still happens.
  if (has_flag(L, EF_NUMERIC) && has_flag(R, EF_NUMERIC))
    error(2, "Converting two numeric values to strings to concatenate them.");
  L = make_string(L);
  R = make_string(R);
  expr *lfirst = L, *llast = L;
  // An operand that is already a join contributes its chain and loses its head, so joins never
  // nest and strcrunch sees one flat chain.
  if (opcode(L) == OPCONCAT) {
    lfirst = L->L.e;
    llast = L->R.e;
    L->next = nullptr;
    free_expr(L);
  }
  expr* rfirst = R;
  if (opcode(R) == OPCONCAT) {
    rfirst = R->L.e;
    R->next = nullptr;
    free_expr(R);
  }
  llast->next = rfirst;
  return strcrunch(lfirst);
}

expr* strcrunch(expr* chain) {
  for (expr* e = chain; e; e = e->next) {
    // Each run of adjacent literals merges into its first node: "a","b",x,"c" becomes "ab",x,"c".
    if (!is_strlit(e) || !e->next || !is_strlit(e->next)) continue;
    size_t len = std::strlen(e->L.cs->text());
    expr* f = e->next;
    for (; f && is_strlit(f); f = f->next) len += std::strlen(f->L.cs->text());
    cstr* c = new_cstr(len + 1);
    char* t = c->text();
    for (expr* g = e; g != f; g = g->next) {
      size_t n = std::strlen(g->L.cs->text());
      std::memcpy(t, g->L.cs->text(), n);
      t += n;
    }
    *t = 0;
    // Drop the old strings and the merged nodes; e keeps its place.
    zap_cstr(&e->L.cs);
    e->L.cs = c;
    expr* g = e->next;
    while (g != f) {
      expr* n = g->next;
      zap_cstr(&g->L.cs);
      g->next = nullptr;
      free_expr(g);
      g = n;
    }
    e->next = f;
  }
  // A single node is returned as it is, with no join over it.
  if (!chain->next) return chain;
  expr* last = chain;
  while (last->next) last = last->next;
  return new_expr(opword(OPCONCAT, EF_STRING), chain, last);
}

expr* make_sym(expr* e) {
  if (is_strlit(e)) {
    // A literal becomes the symbol now and the node turns into OPLIT in place; anything else is
    // converted when evaluated.
    symbol* s = Symbol(e->L.cs->text(), 1);
    zap_cstr(&e->L.cs);
    e->opword = opword(OPLIT, EF_CONST);
    e->L.sym = s;
    return e;
  }
  return new_expr(opword(OPSTR2SYM), e);
}

}  // namespace vexo
