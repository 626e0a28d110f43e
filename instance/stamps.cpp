// Generation stamps of declarations and the bookkeeping of changes.
#include "instance/stamps.h"

#include <algorithm>
#include <cmath>

#include "eval/eval.h"
#include "frontend/frontend.h"
#include "instance/ac.h"
#include "instance/problem.h"
#include "instance/uptodate.h"
#include "instance/varref.h"
#include "session/session.h"

namespace vexo {

varref* fixchanges;
int var_changes;
int con_changes;

void changes_sent() { var_changes = con_changes = 0; }

void changes_collected() {
  free_varref(fixchanges);
  changes_reinit();
}

void changes_reinit() {
  fixchanges = nullptr;
  var_changes = con_changes = 0;
}

bool is_convar(const xnode* d) { return convar_kind(base_kind(d)); }

namespace {

// Whether the last xcg found declaration number n to bear on the problem
// (last_check_marks): without marks, every declaration does.
bool marked(int64_t n) {
  if (!last_check_marks) return true;
  return n >= 0 && n < (int64_t{8} << tsr_k) && last_check_marks[n];
}

}  // namespace

void ts_update(xnode* d, int k) {
  if (k == 0) {
    d->stamp = nextgenlev;
    if (d->flags & XF_INPROB) {
      prob_changed();
      drop_to(stage::CHANGED);
      return;
    }
  } else if (is_convar(d)) {
    static_cast<convar*>(d)->stamp2 = nextgenlev;
  }
  if (marked(int64_t{d->num} + k)) drop_to(stage::CHANGED);
}

void solution_values(convar* d) { d->stamp2 = nextgenlev; }

namespace {

// A changed member i of variable declaration v.
void var_change(const convar* v, int32_t i) {
  const AC* ac = cur_ac;
  const cvgen& g = v->gen;
  if (ac && ac->var_pos && ac->var_status && i >= 0 &&
      i < g.member_count) {
    int32_t c = g.first_col + i;
    // A value that cannot be a coefficient (a random member's NaN) is
    // no fixed value presolve could use.
    if (c >= 0 && c < ac->n_var && std::isfinite(col_value(ac, c)) &&
        ac->var_pos[c] >= ac->n_var_sent + ac->n_subst_var) {
      varref_kill0 = 0;
      fixchanges = new_varref(fixchanges, c, col_value(ac, c));
      return;
    }
  }
  ++var_changes;
}

}  // namespace

void note_change(xnode2* d, int32_t i) {
  uint32_t kind = base_kind(d);
  if (kind == DK_VAR || kind == DK_SVAR) {
    var_change(static_cast<convar*>(d), i);
    return;
  }
  if (kind == DK_CON || kind == DK_OBJ) {
    ++con_changes;
    return;
  }
  if (d->kind != DK_PARAMI && d->kind != DK_SPARAMI && d->kind != DK_SETI)
    return;
  // Never generated: its first generation checks every member.
  if (d->xr.stamp <= 0 || !d->dindex || i < 0 || i >= d->nvals) return;
  setmem* m = set_ordidx(d->dindex, nullptr)[i];
  if (!m) return;
  if (!d->pending) d->pending = set_enum(new_enum(), d->dindex->arity);
  set_addmem(d->pending, m->tup());
}

double chg_stamp(const xnode* d) { return std::max(d->stamp, d->xr.instamp); }

}  // namespace vexo
