// The problem pipeline: how far the current problem has been carried (its
// translation stage) and what the statement being read or the command
// being run needs of it.  One record, owned here and written only here:
// its stage moves through set_trans_state (mirrored into _trans_state),
// bring_to, bring_to_settled, write_problem and drop_to, and each flag
// through its setter below, which the steps that own the flag call: the
// problem builders (instance/problem.cpp) need_prob and would_need_prob,
// the command loop req_collect, presolve (presolve/) infeasible and
// need_fd, the write and solve commands (solver/solve.cpp) clear them as
// option infeas_clear says, the duals' recovery (presolve/duals.cpp)
// clears need_fd, and the problem writer (solver/nlwrite.cpp) restart.
#ifndef VEXO_SESSION_PIPELINE_H
#define VEXO_SESSION_PIPELINE_H

namespace vexo {

struct AC;

// The translation stages in the order a problem is carried through them.
// A data change lowers the stage (drop_to), each command raises it only as
// far as it needs (bring_to).  The value is what _trans_state shows.
enum class stage : int {
  NOTHING = 0,    // nothing generated
  CHANGED = 1,    // generated, changed since the last collection
  COLLECTED = 2,  // collected (instance/collect.h)
  PRESOLVED = 3,  // presolved (presolve/presolve.h)
  WRITTEN = 4,    // problem file written for a solver
  SETTLED = 5,    // settled without a solver (no_vars, solver/solve.h)
};

// Bits of need_prob and would_need_prob.  Kept by instance/problem.cpp.
enum : int {
  // A declaration of the problem changed since it was collected, or a
  // problem made current has its membership still to build.
  NP_CHANGED = 1,
  // An indexed problem was made current without a member: its members
  // must be looked at again (a problem[...] command is needed first).
  NP_INDEXED = 2,
  // The statement being read refers to the problem (need_prob notes it
  // only while NP_CHANGED is set).
  NP_REFERRED = 4,
};

// Bits of req_collect and of a command record's cflags (session/cmdrec.h):
// what the current command asks before it runs (session/loop.h,
// request_collect).
enum : int {
  RC_COLLECT = 1,  // the problem must be collected again
  RC_SOLVED = 2,   // its values come from a solve: it is collected first
  RC_BITS = RC_COLLECT | RC_SOLVED,
};

// Bits of infeasible, set by presolve.
enum : int {
  INFEAS_NO_SOLUTION = 1,  // no feasible solution possible
  INFEAS_COMPL = 2,        // a complementarity system that is not square
};

struct problem_pipeline {
  stage trans_state;  // set through set_trans_state only
  int need_prob;      // NP_ bits
  int would_need_prob;  // NP_REFERRED: the statement refers to the problem
  int req_collect;      // RC_ bits
  int need_fd;  // the duals of rows presolve removed are stale
  int infeasible;  // INFEAS_ bits, 0 when presolve found no fault
  // 1 when a solution is at hand and option reset_initial_guesses is 0:
  // the initial guesses written are the values last held (the writer).
  int restart;
};
extern problem_pipeline pipeline;

// Start-up and `reset`: nothing generated, no flag raised.
void pipeline_reset();
// Sets the translation stage; a change is mirrored into the system param
// _trans_state (its value and stamp nextgenlev).  Returns s.
stage set_trans_state(stage s);
// Whether the problem has been carried past stage s, or at least to s.
bool stage_past(stage s);
bool stage_reached(stage s);
// The problem is past s (a change invalidated what was built on it): it
// goes back to s.  A problem below s stays where it is.
void drop_to(stage s);

// The movers up.  Each can raise an error (collection, presolve, the
// write) and returns null when a step yields no problem.
//
// Carries the problem ac on to stage `to` (COLLECTED or PRESOLVED) when it
// is below it, through output_time (session/batch.h), which collects and
// presolves; at `to` or beyond ac is returned as it is: a problem already
// settled without a solver is not looked at again.
AC* bring_to(stage to, AC* ac);
// Carries ac to PRESOLVED as bring_to does, then settles it again at every
// call, also at a stage already reached: no_vars (solver/solve.h) runs
// again and moves a problem without variables to SETTLED, its message
// printed when option solver_msg is positive and no print command runs.
// For what reads the translated problem as the solver would see it (the
// values of count params, loaded functions' graphs, members of a changed
// problem).
AC* bring_to_settled(AC* ac);
// Carries ac to PRESOLVED, settles it again as bring_to_settled does, and
// unless it settled writes the problem file named by option outopt (stage
// WRITTEN): the write and solve commands, which check the suffix values and
// the stages first.
AC* write_problem(AC* ac);

// The flags' setters, for the steps that own them (see above).
void set_need_prob(int bits);
void set_would_need_prob(int bits);
void set_req_collect(int bits);
void set_need_fd(int v);
void set_infeasible(int bits);
void set_restart(int v);

}  // namespace vexo

#endif  // VEXO_SESSION_PIPELINE_H
