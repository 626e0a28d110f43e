// The checks of a problem before its file is written: the suffix values
// sent, then the rules of a stochastic problem's stages.
#ifndef VEXO_SOLVER_RANDWARN_H
#define VEXO_SOLVER_RANDWARN_H

namespace vexo {

struct AC;

// Before the problem file of ac is written (the write and solve commands,
// the batch write): sufcheck (instance/sufstore.h), whose nonzero result
// is returned; then what presolve's stage phase noted (presolve/
// randstage.h).  Random variables holding a plain value are always a
// warning, listing up to option randvar_constwarn of them.  The rules of
// the stages are reported when option badstage is positive, each listing
// up to randvar_warn items: as warnings with badstage 1, else as errors,
// after which the command is abandoned (bailout).  Returns 0 otherwise.
int randwarnings(AC* ac);

}  // namespace vexo

#endif  // VEXO_SOLVER_RANDWARN_H
