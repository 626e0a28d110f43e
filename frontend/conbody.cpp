// Constraint bodies, complementarity constraints and piecewise-linear
// terms: the normalised trees that constraint declarations keep.
#include "frontend/conbody.h"

#include "eval/eval.h"
#include "frontend/ctxstack.h"
#include "frontend/expr.h"
#include "frontend/exprbuild.h"
#include "frontend/exprfree.h"
#include "frontend/strexpr.h"
#include "support/support.h"

namespace vexo {

// Read at every call of one_comparison, so a change to the option applies only to constraints
// built after it.
int strict_ineq_warn;

static inline bool has(const expr* e, uint32_t f) { return has_flag(e, f); }

// True when e carries neither the numeric nor the string flag; one_comparison lets such a side go
// numeric when the other side is numeric and this one has no variables.
static bool is_symbolic(const expr* e) {
  return !has(e, EF_NUMERIC) && !has(e, EF_STRING);
}

// A body root holds a kind code, not an op word, so edelete cannot follow
// it; this deletes a body as stbody builds it.
static void body_delete(expr* b) {
  if (!b) return;
  // A range body's R is a pair node whose op word is 0, so its two bounds are deleted here and the
  // pair is freed by hand.
  if (b->opword == CB_RANGE || b->opword == CB_RANGER) {
    edelete(b->L.e);
    expr* pair = b->R.e;
    edelete(pair->L.e);
    edelete(pair->R.e);
    free_expr(pair);
    free_expr(b);
  } else if (b->opword <= CB_GE || b->opword == CB_EXPR) {
    edelete(b->L.e);
    free_expr(b);
  } else {
    // Any other root is taken to be an OP_LOGCON node, whose real op word edelete can follow.
    edelete(b);  // a logical constraint
  }
}

expr* stbody2(expr* e) { return new_expr(opword(OP_LOGCON, 0), e); }

// A symbol-valued side: strings become symbols.
static expr* symside(expr* e) { return has(e, EF_STRING) ? make_sym(e) : e; }

static expr* one_comparison(expr* L, uint32_t op, expr* R, int flags) {
  int oc = static_cast<int>(op >> OPSHIFT);
  // Only = and != can be symbolic; every other comparison goes straight to the numeric path below.
  if (oc == EQ || oc == NE) {
    bool ln = has(L, EF_NUMERIC), rn = has(R, EF_NUMERIC);
    // Numeric when both sides are numeric, or when one is numeric and the other is undecided
    // without variables, or, for =, when a numeric side's flags have both bits of 6 set.
    bool numeric = (ln && rn) || (ln && is_symbolic(R) && !has(R, EF_VARS)) ||
                   (rn && is_symbolic(L) && !has(L, EF_VARS)) ||
                   (oc == EQ && ((ln && (eflags(L) & 6) == 6) ||
                                 (rn && (eflags(R) & 6) == 6)));
    // The op is chosen from which sides stay non-numeric: for example numeric L against string R
    // gives ls false and rs true, so EQrs or NErs; both numeric never reaches here.
    if (!numeric) {
      L = symside(L);
      R = symside(R);
      bool ls = !has(L, EF_NUMERIC), rs = !has(R, EF_NUMERIC);
      int opc;
      if (ls && rs)
        opc = oc == EQ ? EQss : NEss;
      else if (ls)
        opc = oc == EQ ? EQsr : NEsr;
      else
        opc = oc == EQ ? EQrs : NErs;
      // A symbolic comparison has no kind code and is kept as a logical constraint.
      return stbody2(new_expr(opword(opc, 0), L, R));
    }
  }
  L = make_numeric(L);
  R = make_numeric(R);
  // Strict comparisons and numeric != have no algebraic kind code, so they are refused or become
  // logical constraints according to strict_ineq_warn.
  if (oc == LT || oc == GT || oc == NE) {
    if (strict_ineq_warn == 2) {
      error(0, "Constraint with strict inequality disallowed.");
      edelete(L);
      edelete(R);
      // Null drops the constraint; both operands are already gone.
      return nullptr;
    }
    if (strict_ineq_warn == 1) {
      error(2,
            "Treating strict inequality constraint as a logical "
            "constraint.");
    }
    return stbody2(relop(L, op, R, nullptr));
  }
  uint32_t kind = oc == EQ ? CB_EQ : oc == LE ? CB_LE : CB_GE;
  // Reversal makes the difference right minus left and flips the direction: a <= b gives b - a
  // with CB_GE, which still means a <= b.
  if (flags & STB_REVERSE) {
    expr* t = L;
    L = R;
    R = t;
    if (kind != CB_EQ) kind = kind == CB_LE ? CB_GE : CB_LE;
  }
  // The difference carries both operands' flags, so variables in either side show on it.
  expr* diff =
      new_expr(opword(OPMINUS, eflags(L) | eflags(R) | EF_NUMERIC), L, R);
  return new_expr(kind, diff);
}

expr* stbody(expr* left, uint32_t op, expr* right, uint32_t op2, expr* right2,
             int flags) {
  // Without op2 this is a single comparison, which may also become a logical constraint.
  if (!op2) return one_comparison(left, op, right, flags);
  left = make_numeric(left);
  right = make_numeric(right);
  right2 = make_numeric(right2);
  bool bad = false;
  // Only the middle may hold variables; both outer bounds must be constant.
  if (has(left, EF_VARS)) {
    error(0,
          "nonconstant left-most expression in double inequality "
          "constraint");
    bad = true;
  }
  if (has(right2, EF_VARS)) {
    error(0,
          "nonconstant right-most expression in double inequality "
          "constraint");
    bad = true;
  }
  int oc = static_cast<int>(op >> OPSHIFT);
  int oc2 = static_cast<int>(op2 >> OPSHIFT);
  // Both ops must be the same and be <= or >=: 1 <= x >= 0 is refused.
  if (oc != oc2 || (oc != LE && oc != GE)) {
    error(0,
          "double inequality must be ... <= ... <= ... or "
          "... >= ... >= ...");
    bad = true;
  }
  // Every error is reported before the three operands are deleted.
  if (bad) {
    edelete(left);
    edelete(right);
    edelete(right2);
    return nullptr;
  }
  // Reversal negates all three and flips the direction: 0 <= x <= 5 becomes 0 >= -x >= -5, a
  // CB_RANGER body.
  if (flags & STB_REVERSE) {
    left = negate(left);
    right = negate(right);
    right2 = negate(right2);
    oc = oc == LE ? GE : LE;
  }
  // The pair node has op word 0; body_delete relies on this layout, with the left bound in L and
  // the right bound in R.
  expr* bounds = new_expr(0, left, right2);
  return new_expr(oc == LE ? CB_RANGE : CB_RANGER, right, bounds);
}

// Deletes the operands of a comparison chain and its cells.
static void chain_delete(list* c) {
  int i = 0;
  for (list* p = c; p; p = p->next, i++) {
    // Cells at odd positions hold op words, not expressions.
    if (!(i & 1)) edelete(p->item.e);  // operands, between the op words
  }
  free_list(c);
}

expr* stbody1(list* chain) {
  int n = listlen(chain);
  // A chain of 3 cells is one comparison and one of 5 is two; any other length is refused.
  if (n != 3 && n != 5) {
    error(0, "constraints must express an equality or 1 or 2 inequalities");
    chain_delete(chain);
    return nullptr;
  }
  // The chain arrives in reverse; after reversing, a <= b <= c reads a, <=, b, <=, c.
  chain = reverse(chain);
  list* c = chain;
  expr* a = c->item.e;
  uint32_t op = static_cast<uint32_t>((c = c->next)->item.i);
  expr* b = (c = c->next)->item.e;
  uint32_t op2 = 0;
  expr* d = nullptr;
  if (n == 5) {
    op2 = static_cast<uint32_t>((c = c->next)->item.i);
    d = (c = c->next)->item.e;
  }
  // Only the cells are freed; stbody now owns the operands.
  free_list(chain);
  return stbody(a, op, b, op2, d, 0);
}

// The inequalities a comparison chain stands for: 2 for =, 1 for <= and
// >=; 3 (never acceptable) after reporting a strict or != comparison.
static int n_ineq(list* chain) {
  int n = 0;
  bool bad = false;
  int i = 0;
  for (list* c = chain; c; c = c->next, i++) {
    // Only odd positions hold op words.
    if (!(i & 1)) continue;
    uint32_t op = static_cast<uint32_t>(c->item.i);
    switch (static_cast<int>(op >> OPSHIFT)) {
      case EQ:
        n += 2;
        break;
      case LE:
      case GE:
        n += 1;
        break;
      case LT:
        error(0, "Inappropriate comparison operator %s", "<");
        bad = true;
        break;
      case GT:
        error(0, "Inappropriate comparison operator %s", ">");
        bad = true;
        break;
      case NE:
        error(0, "Inappropriate comparison operator %s", "!=");
        bad = true;
        break;
      default:
        bug("n_ineq: unexpected comparison op word 0x%x", op);
    }
  }
  // The value 3 alone already exceeds the required total of 2, since the other side's count is
  // never negative.
  return bad ? 3 : n;
}

static expr* side(list* chain) {
  // A one-cell chain is a lone expression, which becomes a CB_EXPR body.
  if (!chain->next) {
    expr* e = make_numeric(chain->item.e);
    free_list(chain);
    return new_expr(CB_EXPR, e);
  }
  return stbody1(chain);
}

expr* compldcl(list* left, list* right) {
  int nl = n_ineq(left);
  int nr = n_ineq(right);
  // Valid totals include x >= 0 against y >= 0 (1 + 1), and x = 0 or 0 <= x <= 1 against a lone
  // expression (2 + 0).
  if (nl + nr != 2) {
    error(0,
          "complementarity constraints must involve exactly two "
          "inequalities\n\tor a single equality");
    chain_delete(left);
    chain_delete(right);
    return nullptr;
  }
  expr* lb = side(left);
  expr* rb = side(right);
  // body_delete ignores null, so whichever side was built is freed.
  if (!lb || !rb) {
    body_delete(lb);
    body_delete(rb);
    return nullptr;
  }
  uint32_t lk = lb->opword, rk = rb->opword;
  auto eqlike = [](uint32_t k) {
    return k == CB_EQ || k == CB_RANGE || k == CB_RANGER;
  };
  uint32_t kind;
  // Only an at-most side against an at-least side gives CC_INEQ: x <= 0 against y >= 0 is CC_INEQ,
  // while x >= 0 against y >= 0 falls to CC_PLAIN.
  if ((lk == CB_LE && rk == CB_GE) || (lk == CB_GE && rk == CB_LE))
    kind = CC_INEQ;
  else if (eqlike(lk))
    kind = CC_LEFT;
  else if (eqlike(rk))
    kind = CC_RIGHT;
  else
    kind = CC_PLAIN;
  return new_expr(kind, lb, rb);
}

// The union of the flags of a list's entries.
static uint32_t entry_flags(const expr* l) {
  uint32_t f = 0;
  for (; l; l = l->next) f |= eflags(l);
  return f;
}

int makepl_numeric(expr* entries) {
  for (expr* e = entries; e; e = e->next) {
    expr* v = e->R.e;
    // Nested lists are checked recursively; the first error stops the walk and leaves earlier
    // values already converted.
    if (v && opcode(v) == OP_PLENTRY) {  // a nested list
      if (makepl_numeric(v)) return 1;
      continue;
    }
    if (has(v, EF_VARS | EF_RANDVAR)) {
      error(0,
            "In declarations, variables may not appear in slope or "
            "breakpoint lists\n\tof piecewise-linear terms.");
      return 1;
    }
    // The value is replaced in place by its numeric form.
    e->R = make_numeric(v);
  }
  return 0;
}

// Appended to the messages for which makepl returns the number 0.
static const char treating[] = "\n\tTreating this <<...;...>>(...) as zero.";

expr* makepl(expr* first, expr* second, expr* v, expr* z) {
  uint32_t lf = entry_flags(first) | entry_flags(second);
  // The flags are the union over both lists' entries, so any variable or random expression rejects
  // the whole term.
  if (lf & (EF_VARS | EF_RANDVAR)) {
    error(0, "variable in <<...; ...>>");
  } else if (lf & EF_RANDOM) {
    error(0, "random expression in <<...; ...>>");
  }
  if (lf & (EF_VARS | EF_RANDVAR | EF_RANDOM)) {
    ldelete(first);
    ldelete(second);
    edelete(v);
    edelete(z);
    return new_num(0);
  }
  v = make_numeric(v);
  // If a nested entry holds a variable, only the term's argument v survives.
  if (makepl_numeric(first) || makepl_numeric(second)) {
    ldelete(first);
    ldelete(second);
    edelete(z);
    return v;
  }
  if (z) z = make_numeric(z);
  // pllist links each entry in front of the previous one, so reversing restores the written order.
  first = reverse(first);
  second = reverse(second);
  // OPPL holds the pair of lists in L and the pair of arguments in R; z may be null.
  expr* lists = new_expr(opword(OP_PLLISTS, EF_NUMERIC), first, second);
  expr* args = new_expr(opword(OP_PLARGS, EF_NUMERIC), v, z);
  expr* pl = new_expr(opword(OPPL, EF_NUMERIC), lists, args);
  const char* form = z ? "(v,z)" : "(v)";
  if (!z || !has(z, EF_VARS)) {
    // A v with variables makes the term nonlinear, and v must then be a plain, subscripted or
    // recursive variable whose flags are exactly 6 or 7.
    if (has(v, EF_VARS)) {
      set_eflags(pl, EF_NUMERIC | EF_NONLIN | EF_VARS);
      int oc = opcode(v);
      bool plain = (oc == OPVAR164 || oc == OPVARSUB165 || oc == OPRECVAR166) &&
                   (eflags(v) == 6 || eflags(v) == 7);
      if (!plain) {
        error(0,
              "v other than simple or subscripted variable in "
              "<<...;...>>%s%s",
              form, treating);
        edelete(pl);
        return new_num(0);
      }
    }
    // With a constant v, the term stays a numeric constant expression.
    return pl;
  }
  error(0, "<<...;...>>%s has a variable in z%s", form, treating);
  edelete(pl);
  return new_num(0);
}

expr* pllist(expr* next, set_spec* indexing, expr* value) {
  value = make_numeric(value);
  // This is reported, but the entry is still built.
  if (has(value, EF_VARS)) error(0, "variable within <<...;...>>");
  if (indexing && !ordered_set(indexing, 0)) {
    error(0, "iteration over unordered set within <<...;...>>");
  }
  expr* e = new_expr(opword(OP_PLENTRY, EF_NUMERIC), indexing, value);
  e->next = next;
  // The indexing's scope closes only after the value has been read within it.
  if (indexing) end_context(indexing, nullptr);
  return e;
}

}  // namespace vexo
