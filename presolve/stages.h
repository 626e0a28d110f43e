// What presolve derives after its reductions for the writer: the counts of
// what is sent under each choice of option var_bounds (nzcount) and the
// variable queue of the nonlinear steps (vq_setup).  The random variables'
// stages are in presolve/randstage.h.
#ifndef VEXO_PRESOLVE_STAGES_H
#define VEXO_PRESOLVE_STAGES_H

#include <cstdint>

namespace vexo {

struct AC;
struct Presolve;
struct SendShape;

// One shape of the rows sent: makes its order the AC's sending order
// (con_order_sent, con_pos for every row), counts the linear terms of the
// sent variables in its sent constraints (its nonzeros) and in the
// objectives (the AC's grad_nonzeros), and its equality and range rows.
void nzcount(AC* ac, SendShape* sh);
// nzcount of alt, then of work, with one walk over the columns when the
// two share their order.  That walk is also the writer's count of the
// Jacobian when the shape to be sent allows (col1count_ahead), and, for
// a write of an nl file to come, places its terms by the rows' counts
// the reductions kept (terms_left); P's row lists, counts and row status
// are freed before the terms are placed.
void nzcount_both(AC* ac, SendShape* alt, SendShape* work, Presolve* P);
// Whether the problem file to come is an nl file (form_to_come,
// solver/solve.h), whose Jacobian presolve then places.
bool nl_to_come();
// The variable-queue blocks of P (kept in the scratch): the row block
// holds linrows, the rows waiting for nl2l (none yet), then vq, the
// variables whose nonlinear-row list is not empty, increasing (nvq).
void vq_setup(Presolve* P);

}  // namespace vexo

#endif  // VEXO_PRESOLVE_STAGES_H
