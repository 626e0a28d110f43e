// String expressions.  The builders convert operands to strings, join them
// with `&` (adjacent literals are folded once, when the expression is
// built) and turn strings into symbols.
#ifndef VEXO_FRONTEND_STREXPR_H
#define VEXO_FRONTEND_STREXPR_H

namespace vexo {

struct expr;

// The operand as a string: strings unchanged; symbolic parameter
// references and OPNUM2SYM take their string forms in place; literals
// become string literals (numbers formatted by gfmt); anything else is
// wrapped in OPNUM2STR or OPSYM2STR.
expr* make_string(expr* e);
// L & R.  Two numeric operands give the caution "Converting two numeric
// values to strings to concatenate them.".
expr* concat(expr* L, expr* R);
// Adjacent string literals of the chain merged; one node, or an OPCONCAT
// over the chain.
expr* strcrunch(expr* chain);
// The operand as a symbol: a string literal interned in place (OPLIT),
// anything else wrapped in OPSTR2SYM.
expr* make_sym(expr* e);

}  // namespace vexo

#endif  // VEXO_FRONTEND_STREXPR_H
