// Equations in integer columns decided by their structure.  The equality
// rows whose columns are all integer, with integer coefficients and
// right-hand sides, form a system A x = b over the integers; unimodular
// column operations (Hermite's reduction) bring A to echelon form, which
// shows whether the system has an integer solution at all and gives every
// solution as x0 + N z, z integer.  The branch-and-cut search cannot show
// that such a system has no solution where its columns are unbounded
// (x + 2y = 1, x + 4z = 2: the rows' difference has an odd right-hand
// side), and it branches for ever.
#ifndef VEXO_VEXOCBC_LATTICE_H
#define VEXO_VEXOCBC_LATTICE_H

#include <vector>

#include "vexocbc/nlread.h"

namespace vexo {

// What the integer equations settle about the whole problem.
enum class lattice_verdict {
  UNDECIDED,   // nothing: the search decides
  INFEASIBLE,  // the integer equations have no integer solution
  SOLVED,      // the problem is such a system in free integer columns
               // alone, and its objective is the same at every solution
  UNBOUNDED    // the same system, where the objective improves without end
};

struct lattice_outcome {
  lattice_verdict verdict = lattice_verdict::UNDECIDED;
  std::vector<double> x;  // a solution, for SOLVED
};

// Decides p by the systems of its integer equations, one connected set of
// rows and columns at a time.  A set of more than a few hundred columns,
// or whose numbers outgrow the exact arithmetic (2^100), is left
// undecided.  Only exact integers count: a coefficient or right-hand side
// that is not a whole number leaves its row out.
lattice_outcome decide_integer_equations(const nl_problem& p);

}  // namespace vexo

#endif  // VEXO_VEXOCBC_LATTICE_H
