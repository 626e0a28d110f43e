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
  // UNDECIDED only, when a system has a column unbounded on a side (whose
  // search may wander for ever): q is the problem in the integers z of
  // x = x0 + N z for the columns of such systems, their equations gone
  // (every z satisfies them), their bounds rows of q.  Integer points of
  // p and q correspond one to one, with the same objective.
  bool reformed = false;
  nl_problem q;
  std::vector<int> kept;     // each column of p: its column of q, or -1
  std::vector<double> base;  // x0, for each column of p
  std::vector<std::vector<nl_term>> n;  // N's row of each column of p
};

// Decides p by the systems of its integer equations, one connected set of
// rows and columns at a time.  A set of more than a few hundred columns,
// or whose numbers outgrow the exact arithmetic (2^100), is left
// undecided.  Only exact integers count: a coefficient or right-hand side
// that is not a whole number leaves its row out.
lattice_outcome decide_integer_equations(const nl_problem& p);

// The point of p for the point z of the reformed problem (its integer
// columns rounded); false when the values outgrow exact integers.
bool lattice_point(const lattice_outcome& f, const std::vector<double>& z,
                   std::vector<double>& x);

}  // namespace vexo

#endif  // VEXO_VEXOCBC_LATTICE_H
