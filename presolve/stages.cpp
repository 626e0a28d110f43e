// Final counts, the variable queue and the expression classifiers.
#include "presolve/stages.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "frontend/frontend.h"
#include "instance/instance.h"
#include "presolve/internal.h"
#include "presolve/presolve.h"
#include "session/session.h"
#include "solver/solver.h"
#include "support/support.h"

namespace vexo {

// ---- Counts of a shape ------------------------------------------------------

// sh's order made the AC's sending order.
static void send_order(AC* ac, const SendShape* sh) {
  int32_t nr = ac->n_con + ac->n_obj;
  // A con_pos that is the order itself (presolve's orders_share) is
  // no block of its own.
  if (ac->con_pos == ac->con_order_sent) ac->con_pos = nullptr;
  if (!ac->con_pos && nr > 0)
    ac->con_pos =
        static_cast<int32_t*>(new_mblk(elem_class(ac->row_class, 4), 1));
  for (int32_t i = 0; i < nr; ++i) ac->con_pos[sh->order[i]] = i;
  if (ac->con_order_sent != sh->order) jac_forget(ac);
  ac->con_order_sent = sh->order;
}

bool nl_to_come() {
  char c = form_to_come();
  return c == 'g' || c == 'b';
}

// For an nl file to come, the writer's record for counting ahead
// (jac_ahead_counts) made with the terms of each constraint sh sends by
// its slot, as the reductions counted them (their terms in variables not
// fixed: terms_left, kept where the rows are linear); false when they are
// not at hand.  The reductions' row lists and counts go first: nothing
// reads them after, and the terms are placed without them beside.
static bool slot_counts(Presolve* P, const SendShape* sh) {
  AC* ac = P->ac;
  bool ok = nl_to_come() && P->terms_left && sh->order &&
            P->ncons == ac->n_con && ac->n_obj <= 1;
  if (ok) {
    int64_t* n = jac_ahead_counts(ac, sh->n_con);
    for (int32_t s = 0; ok && s < sh->n_con; ++s) {
      int32_t r = sh->order[s];
      ok = r >= 0 && r < P->ncons;
      if (ok) n[s] = P->terms_left[r];
    }
  }
  if (P->rbeg) {
    scratch_drop(P, P->rbeg);
    P->rbeg = nullptr;
    P->rcol = nullptr;
    P->rcoef = nullptr;
    P->rcode = nullptr;
    P->rcval = nullptr;
  }
  if (P->terms_left) {
    scratch_drop(P, P->terms_left);
    P->terms_left = nullptr;
  }
  // The rows' status is read after this only for a problem without
  // variables to send (check_emptied_rows), which has no terms to place.
  if (ok && ac->n_var_sent > 0 && P->rstat) {
    scratch_drop(P, P->rstat);
    P->rstat = nullptr;
  }
  return ok;
}

// The linear terms of the sent variables in the objectives (the AC's
// grad_nonzeros) and, per shape of sh[0 .. n - 1] (sharing the AC's
// sending order), in its sent constraints; one walk over the columns.
// When the shape to be sent is among them, keeps this order and sends the
// most rows, that walk is the writer's count of its Jacobian
// (col1count_ahead), whose slot counts give the shapes' counts; for an nl
// file to come (P given, slot_counts) it places the terms too.
static void count_terms(AC* ac, SendShape* const* sh, int n,
                        Presolve* P = nullptr) {
  int64_t nz[2] = {0, 0}, nzo = 0;
  int32_t lim[2] = {sh[0]->n_con, sh[n - 1]->n_con};
  const SendShape* sent = sent_shape(ac);
  if ((sent == sh[0] || sent == sh[n - 1]) &&
      sent->order == ac->shape_work.order &&
      sent->n_con >= std::max(lim[0], lim[1]) && ac->col_terms) {
    bool counted = P && slot_counts(P, sent);
    if (const jacsort* J = col1count_ahead(ac, sent->n_con, counted)) {
      for (int s = 0; s < n; ++s) sh[s]->nonzeros = J->start[lim[s]];
      ac->grad_nonzeros = J->nzo;
      return;
    }
  }
  for (int32_t p = 0; p < ac->n_var_sent && ac->col_terms; ++p)
    for (const varref* t = ac->col_terms[ac->var_order[p]]; t; t = vnext(t)) {
      if (t->index >= ac->n_con) {
        ++nzo;
        continue;
      }
      int32_t pos = ac->con_pos[t->index];
      nz[0] += pos < lim[0];
      nz[1] += pos < lim[1];
    }
  for (int s = 0; s < n; ++s) sh[s]->nonzeros = nz[s];
  ac->grad_nonzeros = nzo;
}

// The equality and range rows among those sh sends.
static void row_kinds(SendShape* sh) {
  int32_t neq = 0, nrange = 0;
  for (int32_t i = 0; i < sh->n_con; ++i) {
    int32_t r = sh->order[i];
    double l = sh->lower[r], u = sh->upper[r];
    if (l <= negInfinity || u >= Infinity) continue;
    if (l == u)
      ++neq;
    else if (l < u)
      ++nrange;
  }
  sh->n_eq = neq;
  sh->n_range = nrange;
}

void nzcount(AC* ac, SendShape* sh) {
  send_order(ac, sh);
  count_terms(ac, &sh, 1);
  row_kinds(sh);
}

void nzcount_both(AC* ac, SendShape* alt, SendShape* work, Presolve* P) {
  if (alt->order != work->order) {
    nzcount(ac, alt);
    nzcount(ac, work);
    return;
  }
  send_order(ac, work);
  // The orders' inverses that are the orders themselves go before the
  // terms are placed.
  orders_share(ac);
  SendShape* sh[2] = {alt, work};
  count_terms(ac, sh, 2, P);
  row_kinds(alt);
  row_kinds(work);
}

// ---- Variable queue ---------------------------------------------------------

void vq_setup(Presolve* P) {
  size_t nv = size_t(P->nvars), nr = size_t(P->nrows);
  for (int b = 0; b < 2; ++b) {
    int k = htcl(12 * nv + 8);
    scratch_add(P, new_mblk(k, 1), k);
  }
  int k = htcl(4 * (3 * nr + nv) + 8);
  int32_t* ints = static_cast<int32_t*>(new_mblk(k, 1));
  scratch_add(P, ints, k);
  P->linrows = ints;
  P->nlinrows = 0;
  P->vq = ints + 3 * nr;
  P->nvq = 0;
  for (int32_t j = 0; j < P->nvars; ++j)
    if (P->nlcols && P->nlcols[j]) P->vq[P->nvq++] = j;
}

}  // namespace vexo
