// The random variables of a stochastic problem in presolve: stage walks,
// the propagation through definitions, and the stage phase.
#include "presolve/randstage.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "compiler/compiler.h"
#include "eval/eval.h"
#include "frontend/frontend.h"
#include "instance/instance.h"
#include "presolve/internal.h"
#include "presolve/presolve.h"
#include "session/session.h"
#include "support/support.h"

namespace vexo {

// ---- Walks ------------------------------------------------------------------

namespace {

// The column of a reference to a random-variable member by declaration
// (OPSVEXOVAR, OPSVEXOVARSUB), or -1 when its subscript names no member:
// reported (badsub2) when report is set.
int32_t member_column(expr* e, bool report) {
  var* v = static_cast<var*>(e->L.x);
  int32_t k = 0;
  if (opcode(e) == OPSVEXOVARSUB) {
    tva_hold own{nullptr};
    TVA* tva = cur_tva ? cur_tva : (own.t = new_tva());
    k = int32_t(eval(e->R.e, tva).i);
    if (k < 0 && report) badsub2(e->R.e, v, tva);
  }
  if (k < 0 || k >= v->gen.member_count) return -1;
  return v->gen.first_col + k;
}

// The walk of the stage routines: in subtrees flagged with gate, hands
// each variable reference to f(column, node) (the forms each_var knows,
// and the references by declaration of a random variable's definition),
// leaves the arguments of the stochastic operators alone and counts the
// calls of random functions.
template <class F>
struct stage_walk : walker_defaults {
  uint32_t gate;
  bool report;  // an invalid subscript is reported
  F& f;
  int calls = 0;
  stage_walk(uint32_t g, bool rep, F& fn) : gate(g), report(rep), f(fn) {}
  void visit(expr* e) {
    if (!e || !(e->opword & gate)) return;
    int op = opcode(e);
    if (op == OPSVEXOVAR || op == OPSVEXOVARSUB) {
      if (int32_t j = member_column(e, report); j >= 0) f(j, e);
      return;
    }
    switch (shape(e)) {
      case SH_VARVAL:
      case SH_PLTERM:
      case SH_LINPART: {
        auto note = [&](int32_t j, expr* n) { f(j, n); };
        each_var(e, 0, note);
        return;
      }
      case SH_CALL: {
        const function* fn = static_cast<const function*>(e->L.x);
        if (fn && (fn->fflags & 0x10000)) ++calls;
        if (fn && rand_kind(fn) > 10) return;
        break;
      }
      default:
        break;
    }
    visit_operands(e, *this);
  }
  void operand(expr*& x) { visit(x); }
  void chain(expr*& c) {
    for (expr* x = c; x; x = x->next) visit(x);
  }
  void args(expr*& a, bool sets) {
    if (sets) return;
    for (expr* x = a; x; x = x->next) {
      if (opcode(x) != OPARG)
        visit(x);
      else if (x->L.p)
        args(x->R.e, false);
      else
        visit(x->R.e);
    }
  }
};

template <class F>
int walk(expr* e, uint32_t gate, bool report, F& f) {
  stage_walk<F> w(gate, report, f);
  w.visit(e);
  return w.calls;
}

}  // namespace

int nrand(expr* e, stage_info* s) {
  auto note = [&](int32_t j, expr* n) {
    if (shape(n) == SH_VARVAL && j >= s->base) j -= s->base;
    int c = s->cls ? s->cls[j] : 0;
    if (c < s->lo || c >= s->hi) return;
    double st = s->stage ? s->stage[j] : 0;
    if (st <= s->maxstage) return;
    s->maxstage = st;
    s->maxvar = j;
    if (s->entity >= 0 && s->flagged && !s->flagged[s->entity]) {
      s->flagged[s->entity] = 1;
      s->raised = new_list_int(s->raised, s->entity);
    }
  };
  return walk(e, 0x124, false, note);
}

int rand_use1(expr* e, const uint16_t* vstat) {
  bool any = false;
  auto note = [&](int32_t j, expr*) {
    if (vstat[j] & VS_RANDOM) any = true;
  };
  walk(e, 0x104, false, note);
  return any;
}

void randprop(expr* e, rp_info* r) {
  auto note = [&](int32_t j, expr* n) {
    if (shape(n) == SH_VARVAL && j >= r->base) j -= r->base;
    if (!r->part || !r->part[j] || (r->vstat[j] & (0x2300 | r->bit))) return;
    r->vstat[j] |= r->bit;
    *r->out++ = j;
  };
  // The builders carry 32 (random), not 256, up from a reference to a
  // random variable, and a definition's references, made column numbers
  // when generated, carry 4 (variables): each opens a subtree.
  walk(e, EF_VARS | EF_RANDOM | EF_RANDVAR, true, note);
}

expr* rand_definition(int32_t j) {
  var* v = var_of_column(j);
  return v ? rand_expr(v, j - v->gen.first_col) : nullptr;
}

std::vector<uint8_t> rand_needed(Presolve* P) {
  int32_t nv = P->nvars;
  std::vector<uint8_t> part(size_t(std::max(nv, 0)), 0);
  // The propagation marks a copy of the statuses: the mark is not the
  // problem's.
  std::vector<uint16_t> vs(P->vstat, P->vstat + std::max(nv, 0));
  std::vector<int32_t> todo;
  for (int32_t j = nv; j-- > 0;) {
    if (!(vs[size_t(j)] & VS_RANDOM)) continue;
    part[size_t(j)] = 1;
    if (!(vs[size_t(j)] & VS_FIXED)) todo.push_back(j);
  }
  std::vector<uint8_t> needed(part.size(), 0);
  if (todo.empty()) return needed;
  // The output cursor appends what each definition adds; a column is
  // appended at most once.
  size_t n = todo.size();
  todo.resize(n + size_t(nv));
  rp_info r{P->ac, part.data(), vs.data(), todo.data() + n, 0, VS_UNUSED};
  for (size_t i = 0; todo.data() + i < r.out; ++i)
    for (expr* e = rand_definition(todo[i]); e; e = e->next) randprop(e, &r);
  for (int32_t* p = todo.data() + n; p < r.out; ++p) needed[size_t(*p)] = 1;
  return needed;
}

int jstage_cmp(const void* a, const void* b) {
  double x = *static_cast<const double*>(a), y = *static_cast<const double*>(b);
  if (x == y) return 0;
  if (x == 0) return -1;
  if (y == 0) return 1;
  return x < y ? -1 : 1;
}

int stgcmp(const void* a, const void* b, void* stages) {
  const int32_t* s = static_cast<const int32_t*>(stages);
  int32_t i = *static_cast<const int32_t*>(a);
  int32_t j = *static_cast<const int32_t*>(b);
  // Compared, not subtracted: stages far apart would overflow.  Equal
  // stages keep the index order, so the sort gives one order on every run.
  if (s[i] != s[j]) return s[i] < s[j] ? -1 : 1;
  return (i > j) - (i < j);
}

// ---- The stage phase --------------------------------------------------------

namespace {

// One random variable's stage before the stages are numbered consecutively
// (sorted by stage with jstage_cmp: the stage leads).
struct stage_entry {
  double stage;
  int32_t col;
  int32_t pad;
};
static_assert(sizeof(stage_entry) == 16);

struct phase {
  Presolve* P;
  AC* ac;
  std::vector<double> own;  // the suffix stage of each column
  std::vector<double> st;   // the derived stage of each kept column
  std::vector<rand_finding> found;
  bool kept(int32_t j) const { return !(P->vstat[j] & VS_FIXED); }
  bool random(int32_t j) const { return P->vstat[j] & VS_RANDOM; }
};

// Step 2: each kept random variable's stage from its definition; a
// variable staged before a random variable its definition uses is noted.
std::vector<stage_entry> random_stages(phase& ph) {
  Presolve* P = ph.P;
  std::vector<int32_t> cls(size_t(P->nvars), 0);
  for (int32_t j = 0; j < P->nvars; ++j) cls[size_t(j)] = ph.random(j);
  std::vector<stage_entry> ent;
  for (int32_t j = 0; j < P->nvars; ++j) {
    if (!ph.random(j) || !ph.kept(j)) continue;
    expr* d = rand_definition(j);
    if (!d) ph.found.push_back({RF_CONSTANT, j, 0, 0});
    stage_info si{};
    si.cls = cls.data();
    si.stage = ph.own.data();
    si.entity = si.maxvar = -1;
    si.lo = 1;
    si.hi = 2;
    int calls = 0;
    for (expr* e = d; e; e = e->next) calls += nrand(e, &si);
    double own = std::max(ph.own[size_t(j)], 0.0);
    double mx = si.maxstage;
    if (mx > own && own > 0) ph.found.push_back({RF_DEPENDS, j, si.maxvar, 0});
    double s = calls ? std::max(own > 0 ? own : 2, mx) : mx > 0 ? mx : 2;
    ent.push_back({s, j, 0});
  }
  return ent;
}

// Step 5's numbering: the stages of the random variables run on from 1
// or 2 without gaps; each stage treated as another is noted with the
// number of variables it holds.
void number_stages(phase& ph, std::vector<stage_entry>& ent) {
  if (ent.empty()) return;
  Qsort(ent.data(), ent.size(), sizeof(stage_entry), jstage_cmp);
  double want = ent[0].stage <= 1 ? 1 : 2;
  for (size_t i = 0; i < ent.size();) {
    double s = ent[i].stage;
    size_t k = i;
    for (; k < ent.size() && ent[k].stage == s; ++k)
      ph.st[size_t(ent[k].col)] = want;
    if (s != want)
      ph.found.push_back(
          {RF_RENUMBER, int32_t(s), int32_t(want), int32_t(k - i)});
    i = k;
    ++want;
  }
}

// What row r (a constraint, then the objectives) uses: the largest stage
// of its decision variables and of its random variables, whether it uses
// random variables outside the stochastic operators, and whether it uses
// decision variables at all.
struct row_use {
  double dec = 0, rand = 0;
  bool uses_rand = false, uses_dec = false;
};

std::vector<row_use> row_uses(phase& ph) {
  Presolve* P = ph.P;
  AC* ac = ph.ac;
  std::vector<row_use> ru(size_t(P->nrows));
  auto take = [&](row_use& u, int32_t j) {
    if (!ph.kept(j)) return;
    double s = ph.st[size_t(j)];
    if (ph.random(j)) {
      u.uses_rand = true;
      u.rand = std::max(u.rand, s);
    } else {
      u.uses_dec = true;
      u.dec = std::max(u.dec, s);
    }
  };
  for (int32_t j = 0; j < P->nvars && ac->col_terms; ++j)
    for (const varref* t = ac->col_terms[j]; t; t = vnext(t))
      if (t->index >= 0 && t->index < P->nrows) take(ru[size_t(t->index)], j);
  // The nonlinear parts: their stages through nrand (the decision
  // variables, then the random ones), their use of random variables
  // through rand_use1.
  std::vector<int32_t> cls(size_t(P->nvars), 0);
  for (int32_t j = 0; j < P->nvars; ++j)
    cls[size_t(j)] = ph.random(j) ? 1 : ph.kept(j) ? 0 : 2;
  for (int32_t r = 0; r < P->nrows; ++r) {
    expr* e0 = r < P->ncons     ? ac->con_nonlin[r]
               : ac->obj_nonlin ? ac->obj_nonlin[r - P->ncons]
                                : nullptr;
    row_use& u = ru[size_t(r)];
    for (int c = 0; c < 2; ++c) {
      stage_info si{};
      si.cls = cls.data();
      si.stage = ph.st.data();
      si.entity = si.maxvar = -1;
      si.lo = c;
      si.hi = c + 1;
      si.maxstage = c ? u.rand : u.dec;
      for (expr* e = e0; e; e = e->next) nrand(e, &si);
      (c ? u.rand : u.dec) = si.maxstage;
    }
    for (expr* e = e0; e && !u.uses_rand; e = e->next)
      u.uses_rand = rand_use1(e, P->vstat);
    for (expr* e = e0; e && !u.uses_dec; e = e->next) {
      auto note = [&](int32_t j, expr*) {
        if (j >= 0 && j < P->nvars && !ph.random(j) && ph.kept(j))
          u.uses_dec = true;
      };
      each_var(e, 0, note);
    }
  }
  return ru;
}

// The rules of the rows, for the checks before a write: decision
// variables staged outside [1, stages]; constraints of the first stage
// that use random variables; constraints whose staged decision variables
// all come before their latest random variable; objectives that use
// random variables outside the stochastic operators.
void row_rules(phase& ph, const std::vector<row_use>& ru, int stages) {
  Presolve* P = ph.P;
  // The decision variables staged outside, by stage (stgcmp: whole
  // stages, within int range).
  std::vector<int32_t> bad, whole(size_t(P->nvars), 0);
  for (int32_t j = 0; j < P->nvars; ++j) {
    double s = ph.own[size_t(j)];
    if (ph.random(j) || !ph.kept(j) || s == 0) continue;
    if (s >= 1 && s <= stages && s == std::floor(s)) continue;
    bad.push_back(j);
    whole[size_t(j)] =
        int32_t(std::clamp(std::floor(s), -2147483648., 2147483647.));
  }
  qsortv(bad.data(), bad.size(), sizeof(int32_t), stgcmp, whole.data());
  for (int32_t j : bad) ph.found.push_back({RF_DECSTAGE, j, 0, 0});
  for (int32_t r = 0; r < P->ncons; ++r) {
    const row_use& u = ru[size_t(r)];
    if ((P->rstat && (P->rstat[r] & RS_GONE)) || !u.uses_rand || u.dec <= 0)
      continue;
    if (u.dec <= 1) ph.found.push_back({RF_FIRST, r, 0, 0});
    if (u.dec < u.rand) ph.found.push_back({RF_LATE, r, 0, 0});
  }
  for (int32_t o = 0; o < ph.ac->n_obj; ++o) {
    const row_use& u = ru[size_t(P->ncons + o)];
    if (u.uses_rand) ph.found.push_back({RF_RANDOBJ, o, 0, 0});
  }
}

// The findings go to the AC for randwarnings.
void keep_findings(AC* ac, const std::vector<rand_finding>& f) {
  if (ac->rand_warn) del_mblk(ac->rand_warn_class, ac->rand_warn);
  ac->rand_warn = nullptr;
  ac->n_rand_warn = int32_t(f.size());
  if (f.empty()) return;
  ac->rand_warn_class = htcl(f.size() * sizeof(rand_finding));
  ac->rand_warn = static_cast<int32_t*>(new_mblk(ac->rand_warn_class, 1));
  std::copy(f.begin(), f.end(), reinterpret_cast<rand_finding*>(ac->rand_warn));
}

}  // namespace

int stage_phase(Presolve* P) {
  AC* ac = P->ac;
  if (ac->n_rand_var <= 0 || !stage_suf || !derstage_suf) {
    keep_findings(ac, {});
    return 0;
  }
  // What an earlier run derived goes first, from every declaration.
  sufs_clear(derstage_suf->classnum);
  int32_t nv = P->nvars, nc = P->ncons;
  phase ph{P, ac, {}, {}, {}};
  ph.own.assign(size_t(nv), 0);
  ph.st.assign(size_t(nv), 0);
  for (int32_t j = 0; j < nv; ++j) {
    ph.own[size_t(j)] = suf_get_name(ac->var_names[j], stage_suf);
    if (!ph.random(j)) ph.st[size_t(j)] = ph.own[size_t(j)];
  }
  std::vector<stage_entry> ent = random_stages(ph);
  number_stages(ph, ent);
  std::vector<row_use> ru = row_uses(ph);
  // The derived stages go into the suffix derstage, which the writer
  // sends: the kept variables', the kept constraints' and the
  // objectives'.
  int stages = 1;
  for (int32_t j = 0; j < nv; ++j) {
    double s = ph.st[size_t(j)];
    if (!ph.kept(j) || s <= 0) continue;
    suf_put_name(ac->var_names[j], derstage_suf, s, ac);
    stages = std::max(stages, int(s));
  }
  for (int32_t r = 0; r < P->nrows; ++r) {
    double s = std::max(ru[size_t(r)].dec, ru[size_t(r)].rand);
    if (s <= 0) continue;
    if (r < nc && P->rstat && (P->rstat[r] & RS_GONE)) continue;
    const xname& nm = r < nc ? ac->con_names[r] : ac->obj_names[r - nc];
    suf_put_name(nm, derstage_suf, s, ac);
  }
  row_rules(ph, ru, stages);
  keep_findings(ac, ph.found);
  return stages;
}

}  // namespace vexo
