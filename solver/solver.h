// The face of solver/: the solver interface: problem files, solutions, the
// solve command.
// The .cpp files of other folders include this header and no other of solver/;
// their headers include the one public header below that they need, which keeps
// includes between folders free of cycles. The headers of solver/ not named
// here are internal to it.
#ifndef VEXO_SOLVER_SOLVER_H
#define VEXO_SOLVER_SOLVER_H

// The folder's public headers:
#include "solver/nlexpr.h"
#include "solver/nlwrite.h"
#include "solver/output.h"
#include "solver/randwarn.h"
#include "solver/solve.h"

// Public too, included by name where used, as they bring standard headers that
// most users of the face do without: solver/solread.h (<string>).

#endif  // VEXO_SOLVER_SOLVER_H
