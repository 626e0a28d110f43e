// Classes and order of the variables and rows sent.
#include "presolve/order.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "compiler/compiler.h"
#include "eval/eval.h"
#include "frontend/frontend.h"
#include "instance/instance.h"
#include "presolve/internal.h"
#include "presolve/presolve.h"
#include "presolve/randstage.h"
#include "session/session.h"
#include "support/support.h"

namespace vexo {

// ---- Nonlinear incidence ----------------------------------------------------

static expr* row_nonlin(const AC* ac, int32_t r) {
  return r < ac->n_con ? ac->con_nonlin[r]
                       : ac->obj_nonlin ? ac->obj_nonlin[r - ac->n_con]
                                        : nullptr;
}

void nl_incidence(Presolve* P, int32_t r0, int32_t r1) {
  AC* ac = P->ac;
  // The block is made when the first row using a variable nonlinearly is
  // met: a linear problem has none, and reading a block of null pointers
  // per column would bring its pages into memory.
  varref** c = ac->col_nl_rows;
  if (c)
    for (int32_t j = 0; j < ac->n_var; ++j)
      if (c[j]) {
        free_varref(c[j]);
        c[j] = nullptr;
      }
  P->nlcols = c;
  // A row using a defined variable uses, nonlinearly, what its body uses
  // (the problem file's Jacobian lists them for the row).
  std::vector<int32_t> body, stamp;
  if (ac->dv_bodies && ac->dv_col) {
    body.assign(size_t(ac->n_var), -1);
    stamp.assign(size_t(ac->n_var), -1);
    for (int32_t b = 0; b < ac->n_dv_bodies; ++b)
      if (ac->dv_col[b] >= 0 && ac->dv_col[b] < ac->n_var && ac->dv_bodies[b])
        body[size_t(ac->dv_col[b])] = b;
  }
  std::vector<int32_t> todo;
  // Rows from the last, so that each column lists its rows increasing.
  for (int32_t r = r1 - 1; r >= r0; --r) {
    auto note = [&](int32_t j, expr*) {
      if (j < 0 || j >= ac->n_var) return;
      if (!c)
        c = P->nlcols = ac->col_nl_rows =
            static_cast<varref**>(new_mblk(ac->var_class, 1));
      if (!body.empty() && body[size_t(j)] >= 0 && stamp[size_t(j)] != r) {
        stamp[size_t(j)] = r;
        todo.push_back(body[size_t(j)]);
      }
      if (c[j] && c[j]->index == r) return;
      c[j] = new_varref(c[j], r, 1);
    };
    for (expr* e = row_nonlin(ac, r); e; e = e->next) each_var(e, 0, note);
    while (!todo.empty()) {
      int32_t b = todo.back();
      todo.pop_back();
      for (expr* e = ac->dv_bodies[b]; e; e = e->next) each_var(e, 0, note);
    }
  }
}

// ---- Variables --------------------------------------------------------------

static bool row_kept(const Presolve* P, int32_t r) {
  return r >= P->ncons || !P->rstat || !(P->rstat[r] & RS_GONE);
}

// Status bits VS_LIN, VS_NLCON, VS_NLOBJ of the kept variables, and the
// integrality option applied.
static void classify(Presolve* P) {
  AC* ac = P->ac;
  uint16_t* vs = P->vstat;
  for (int32_t i = 0; i < P->nfv; ++i) {
    int32_t j = P->vorder[i];
    vs[j] &= ~(VS_LIN | VS_NLCON | VS_NLOBJ);
    for (const varref* t = col_list(ac, j); t; t = vnext(t))
      if (row_kept(P, t->index)) {
        vs[j] |= VS_LIN;
        break;
      }
    for (const varref* t = ac->col_nl_rows ? ac->col_nl_rows[j] : nullptr; t;
         t = vnext(t)) {
      if (t->index >= P->ncons)
        vs[j] |= VS_NLOBJ;
      else if (row_kept(P, t->index))
        vs[j] |= VS_NLCON;
    }
    // Integrality: option relax_integrality 1 keeps it only for the
    // variables presolve added, 2 or more drops it everywhere.
    if (relax_integrality >= 2 || (relax_integrality == 1 && j < P->nvars0))
      vs[j] &= ~uint32_t(VS_INT | VS_BIN);
  }
  if (ac->compl_var)
    for (int32_t r = 0; r < P->ncons; ++r)
      if (ac->compl_var[r] > 0 && row_kept(P, r))
        vs[ac->compl_var[r] - 1] |= VS_LIN;
}

// Random variables with finite bounds after presolve: reported, and the
// command abandoned.  The kept ones count, and those presolve removed
// while option randvar_warn is positive; a removed one that a kept one's
// definition uses counts always, as the writer could not refer to it.
static void random_bounds(Presolve* P) {
  // Most problems have no random variable: then nothing is set up.
  int32_t j0 = 0;
  while (j0 < P->nvars && !(P->vstat[j0] & VS_RANDOM)) ++j0;
  if (j0 == P->nvars) return;
  AC* ac = P->ac;
  std::vector<uint8_t> needed = rand_needed(P);
  std::vector<int32_t> hit;
  for (int32_t j = j0; j < P->nvars; ++j) {
    if (!(P->vstat[j] & VS_RANDOM)) continue;
    if ((P->vstat[j] & VS_FIXED) && randvar_warn <= 0 && !needed[size_t(j)])
      continue;
    if (std::isfinite(P->vlb[j]) || std::isfinite(P->vub[j])) hit.push_back(j);
  }
  if (hit.empty()) return;
  errorstart("error_warning");
  Fprintf(Stderr, "Presolve deduces bounds on %d random variables:\n",
          int(hit.size()));
  int shown = 0;
  for (int32_t j : hit) {
    if (shown >= randvar_warn) break;
    Fprintf(Stderr, "\t[%g,%g] on %s\n", P->vlb[j], P->vub[j],
            xwho(&ac->var_names[j]));
    ++shown;
  }
  if (int rest = int(hit.size()) - shown)
    Fprintf(Stderr, "\tand %d others.\n", rest);
  bailout();
}

// The columns of members whose relax suffix is 2 or more: integer through
// collection and presolve (x.int reads 1), sent continuous.
static std::vector<char> relaxed_when_sent(const Presolve* P) {
  std::vector<char> r;
  for (const list* l = relax2list; l; l = l->next) {
    var* v = static_cast<var*>(l->item.p);
    const SufVal* relax = sufval_of(v, relax_suf->classnum);
    if (!relax || !relax->values) continue;
    if (r.empty()) r.assign(size_t(P->nvars), 0);
    for (int32_t i = 0; i < v->gen.member_count; ++i)
      if (int32_t j = v->gen.first_col + i;
          relax->values[i] >= 2 && j >= 0 && j < P->nvars)
        r[size_t(j)] = 1;
  }
  return r;
}

// Whether kept variable j is sent integer.
static bool sent_int(const Presolve* P, int32_t j,
                     const std::vector<char>& relaxed) {
  return (P->vstat[j] & (VS_INT | VS_BIN)) &&
         (relaxed.empty() || !relaxed[size_t(j)]);
}

// The class of kept variable j (0 .. 9, the order of the problem file).
static int var_class_of(const Presolve* P, int32_t j,
                        const std::vector<char>& relaxed) {
  uint32_t s = P->vstat[j];
  bool is_int = sent_int(P, j, relaxed);
  uint32_t nl = s & (VS_NLCON | VS_NLOBJ);
  if (nl == (VS_NLCON | VS_NLOBJ)) return is_int;
  if (nl == VS_NLCON) return 2 + is_int;
  if (nl == VS_NLOBJ) return 4 + is_int;
  if (s & VS_NET) return 6;
  if (!is_int) return 7;
  double lb = P->vlb[j], ub = P->vub[j];
  if ((s & VS_BIN) || (lb > -1 && ub < 2)) return 8;
  return 9;
}

// A kept variable that occurs nowhere takes the bound its value violates,
// in its declaration's current values and in the AC's.
static void bump_unused(Presolve* P, int32_t j) {
  double lb = P->vlb[j], ub = P->vub[j];
  double x = col_value(P->ac, j);
  if (x >= lb && x <= ub) return;
  double v = x < lb ? lb : ub;
  var_init_set(P->ac, j, v);
  ++P->nbumped;
  member_value_set(j, v);
}

void member_value_set(int32_t j, double v) {
  var* d = var_of_column(j);
  if (!d) return;
  int32_t i = j - d->gen.first_col;
  if (i < 0 || i >= d->gen.member_count) return;
  if (!d->gen.cur_vals) vval_alloc(d);
  d->gen.cur_vals[i] = v;
  if (d->gen.member_status) d->gen.member_status[i] |= GS_HASVAL;
}

// The kept random variables leave the decision variables: they go, in
// their order, behind the variables substitution eliminated (which stand
// right after the kept ones), and the kept count shrinks by their number.
static void random_behind(Presolve* P) {
  int32_t n = P->nfv, nsub = P->ac->n_subst_var;
  // Most problems have no random variable: then the order stays as it is,
  // without the two lists' fresh memory.
  const int32_t* vo = P->vorder;
  if (std::none_of(vo, vo + n,
                   [P](int32_t j) { return P->vstat[j] & VS_RANDOM; }))
    return;
  std::vector<int32_t> dec, rnd;
  for (int32_t i = 0; i < n; ++i)
    (P->vstat[P->vorder[i]] & VS_RANDOM ? rnd : dec).push_back(P->vorder[i]);
  if (rnd.empty() || n + nsub > P->nvars) return;
  int32_t* o = P->vorder;
  std::copy(dec.begin(), dec.end(), o);
  std::copy(o + n, o + n + nsub, o + dec.size());
  std::copy(rnd.begin(), rnd.end(), o + dec.size() + size_t(nsub));
  P->nfv = int32_t(dec.size());
}

// The definitions of the random variables refer to variables by column
// number from here on: the writer and the stage walks read them so.
static void random_defs_numbered(Presolve* P) {
  if (P->ac->n_rand_var <= 0) return;
  tva_hold own{nullptr};
  TVA* tva = cur_tva ? cur_tva : (own.t = new_tva());
  for (int32_t j = 0; j < P->nvars; ++j) {
    if (!(P->vstat[j] & VS_RANDOM)) continue;
    for (expr* d = rand_definition(j); d; d = d->next)
      varvalify(tva, opcode(d) == OPEVALr162 ? d->L.e : d);
  }
}

int nlvshift(Presolve* P) {
  AC* ac = P->ac;
  if (!P->classified) classify(P);
  // The positions' block is made here, where they are first written: it
  // takes no memory while the reductions run.
  if (!ac->var_pos && P->nvars > 0)
    ac->var_pos =
        static_cast<int32_t*>(new_mblk(elem_class(ac->var_class, 4), 1));
  P->vinv = ac->var_pos;
  random_bounds(P);
  random_behind(P);
  random_defs_numbered(P);
  int32_t n = P->nfv;
  int cnt[10] = {}, ints[10] = {};
  std::vector<int8_t> cls(size_t(n > 0 ? n : 0));
  std::vector<char> relaxed = relaxed_when_sent(P);
  for (int32_t i = 0; i < n; ++i) {
    int32_t j = P->vorder[i];
    int c = var_class_of(P, j, relaxed);
    cls[size_t(i)] = int8_t(c);
    ++cnt[c];
    if (sent_int(P, j, relaxed)) ++ints[c];
    if (!(P->vstat[j] & (VS_LIN | VS_NLCON | VS_NLOBJ))) bump_unused(P, j);
  }
  // Class sizes: pairs (continuous, integer) of the nonlinear classes.
  int32_t both = cnt[0] + cnt[1], ncon = cnt[2] + cnt[3],
          nobj = cnt[4] + cnt[5];
  // The incoming order is the class order when the classes never go down
  // along it (the stable sort would leave it as it is).
  bool same = std::is_sorted(cls.begin(), cls.end());
  if (!same && (nl_permute & 2)) {
    int start[11] = {};
    for (int c = 0; c < 10; ++c) start[c + 1] = start[c] + cnt[c];
    // Sorted by counts through the positions' array, which is made
    // again from the order below: its pages are in memory already.
    int32_t* sorted = ac->var_pos;
    for (int32_t i = 0; i < n; ++i)
      sorted[start[int(cls[size_t(i)])]++] = P->vorder[i];
    std::copy(sorted, sorted + n, P->vorder);
  } else if (!same) {
    // The incoming order stays: each nonlinear class runs up to the
    // position of its last member.
    int32_t lb = 0, lc = 0, lo = 0;
    for (int32_t i = 0; i < n; ++i) {
      int c = cls[size_t(i)];
      if (c < 2) lb = i + 1;
      else if (c < 4) lc = i + 1;
      else if (c < 6) lo = i + 1;
    }
    lc = std::max(lc, lb);
    lo = lo ? std::max(lo, lc) : lc;
    both = lb;
    ncon = lc - lb;
    nobj = lo - lc;
    if (!(nl_permute & 16)) P->nlflags |= 2;
  }
  ac->n_nlv_both = both;
  ac->n_nlv_both_int = ints[1];
  ac->n_nlv_con = ncon;
  ac->n_nlv_con_int = ints[3];
  ac->n_nlv_obj = nobj;
  ac->n_nlv_obj_int = ints[5];
  ac->n_nlv_sent = both + ncon + nobj;
  ac->n_lin_net_var = cnt[6];
  ac->n_lin_bin = cnt[8];
  ac->n_lin_int = cnt[9];
  for (int32_t i = 0; i < P->nvars; ++i) ac->var_pos[P->vorder[i]] = i;
  ac->n_var_sent = n;
  return n;
}

// ---- Rows -------------------------------------------------------------------

// Whether the nonlinear part of row r is more than a constant.
static bool nonlinear_row(const AC* ac, int32_t r) {
  for (expr* e = row_nonlin(ac, r); e; e = e->next)
    if (opcode(e) != OPNUM) return true;
  return false;
}

// The class of kept constraint r: 0 nonlinear, 1 nonlinear network, 2
// linear network, 3 linear, 4 logical.
static int row_class_of(const Presolve* P, int32_t r) {
  const AC* ac = P->ac;
  if ((P->rstat && (P->rstat[r] & RS_LOGICAL)) ||
      (P->dflag && (P->dflag[r] & 3)))
    return 4;
  bool nl = ac->cpair && ac->cpair[r] ? (ac->cpair[r] & 2) != 0
                                      : nonlinear_row(ac, r);
  const xnode* d = ac->con_names ? ac->con_names[r].decl() : nullptr;
  bool net = d && (d->flags & VF_ARC);
  return nl ? (net ? 1 : 0) : (net ? 2 : 3);
}

void nlcshift(Presolve* P, int alt) {
  AC* ac = P->ac;
  SendShape* sh = alt ? &ac->shape_alt : &ac->shape_work;
  int32_t nc = P->ncons, no = ac->n_obj;
  int32_t* order = sh->order;
  // Each row's class (-1 for a removed row), the one array of a row's
  // size that this takes: the order is then made in place by counts, so
  // a problem of millions of rows takes no further fresh memory.
  std::vector<int8_t> cls(size_t(std::max(nc, 0)));
  int cnt[5] = {};
  int32_t ngone = 0;
  // Whether the algebraic rows come in class order already (the stable
  // sort by class would leave them as they are).
  bool in_order = true;
  int prev = 0;
  for (int32_t r = 0; r < nc; ++r) {
    int c = row_kept(P, r) ? row_class_of(P, r) : -1;
    cls[size_t(r)] = int8_t(c);
    if (c < 0) {
      ++ngone;
      continue;
    }
    ++cnt[c];
    if (c == 4) continue;
    if (c < prev) in_order = false;
    prev = c;
  }
  int32_t nalg = cnt[0] + cnt[1] + cnt[2] + cnt[3];
  int32_t n_nonlin = cnt[0] + cnt[1];
  // The incoming order of the algebraic rows stays when it differs, and
  // without nl_permute bit 1.
  bool incoming = !(nl_permute & 1) && !in_order;
  if (incoming) {
    n_nonlin = 0;
    if (!(nl_permute & 8)) P->nlflags |= 1;
  }
  // Sent rows, the objectives, the removed rows, the logical rows last;
  // each group in row order, the sent rows by class unless incoming.
  int32_t pos[5] = {0, cnt[0], cnt[0] + cnt[1], cnt[0] + cnt[1] + cnt[2], 0};
  int32_t at_alg = 0, at_gone = nalg + no, at_logical = nalg + no + ngone;
  for (int32_t j = 0; j < no; ++j) order[nalg + j] = nc + j;
  for (int32_t r = 0; r < nc; ++r) {
    int c = cls[size_t(r)];
    if (c < 0) {
      order[at_gone++] = r;
    } else if (c == 4) {
      order[at_logical++] = r;
    } else if (incoming) {
      if (nonlinear_row(ac, r)) n_nonlin = at_alg + 1;
      order[at_alg++] = r;
    } else {
      order[pos[c]++] = r;
    }
  }
  sh->n_con = nalg;
  sh->n_nonlin = n_nonlin;
  sh->n_nonlin_net = cnt[1];
  sh->n_lin_net = cnt[2];
  sh->n_logical = cnt[4];
  // Objectives: with nl_permute bit 4 the nonlinear ones first.
  if (ac->obj_order && no > 0) {
    int32_t m = 0, last = 0;
    if (nl_permute & 4) {
      for (int32_t j = 0; j < no; ++j)
        if (nonlinear_row(ac, nc + j)) ac->obj_order[m++] = j;
      int32_t nnl = m;
      for (int32_t j = 0; j < no; ++j)
        if (!nonlinear_row(ac, nc + j)) ac->obj_order[m++] = j;
      ac->n_nonlin_obj = nnl;
    } else {
      for (int32_t j = 0; j < no; ++j) {
        ac->obj_order[j] = j;
        if (nonlinear_row(ac, nc + j)) last = j + 1;
      }
      ac->n_nonlin_obj = last;
    }
  }
}

// ---- Random-variable expressions --------------------------------------------

void varvalify(TVA* tva, expr* e) {
  if (!e || !(e->opword & (EF_VARS | EF_RANDOM | EF_RANDVAR))) return;
  int op = opcode(e);
  if (op == OPSVEXOVAR || op == OPSVEXOVARSUB) {
    var* v = static_cast<var*>(e->L.x);
    int32_t i = 0;
    if (op == OPSVEXOVARSUB) {
      // The subscript is a look-up of the member's literal tuple.
      i = int32_t(f_OPLOOKUP(e->R.e, tva).i);
      if (i < 0) badsub2(e->R.e, v, tva);
      edelete(e->R.e);
    }
    e->opword = 74758;  // OPVARVAL146 with EF_VARS | EF_NUMERIC
    e->L.i = v->gen.first_col + i;
    e->R.p = nullptr;
    return;
  }
  switch (shape(e)) {
    case SH_VARVAL:
    case SH_PLTERM:
    case SH_LINPART:
      return;
    case SH_UNARY:
    case SH_FUNC1:
    case SH_TO_NUMBER:
    case SH_RECPAR:
      varvalify(tva, e->L.e);
      return;
    case SH_BINARY:
    case SH_FUNC2:
    case SH_COUNTREL:
      varvalify(tva, e->L.e);
      varvalify(tva, e->R.e);
      return;
    case SH_IF:
    case SH_IMPELSE:
      varvalify(tva, e->L.e);
      if (e->R.e) {
        varvalify(tva, e->R.e->L.e);
        varvalify(tva, e->R.e->R.e);
      }
      return;
    case SH_LIST:
    case SH_SUMLIST:
      for (expr* a = e->L.e; a; a = a->next) varvalify(tva, a);
      return;
    case SH_ARGLIST:
      varvalify(tva, e->L.e);
      for (expr* a = e->R.e; a; a = a->next)
        varvalify(tva, opcode(a) == OPARG ? a->R.e : a);
      return;
    case SH_CALL:
      for (expr* a = e->R.e; a; a = a->next)
        varvalify(tva, opcode(a) == OPARG ? a->R.e : a);
      return;
    default:
      badtype("varvalify", e->opword);
  }
}

}  // namespace vexo
