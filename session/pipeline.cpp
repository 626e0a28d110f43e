// The problem pipeline's record and the routines that move its stage.
#include "session/pipeline.h"

#include "frontend/frontend.h"
#include "session/batch.h"
#include "session/sysdecls.h"

namespace vexo {

problem_pipeline pipeline;

// Value-initialization puts trans_state at NOTHING (0) and every flag at 0.
void pipeline_reset() { pipeline = problem_pipeline{}; }

stage set_trans_state(stage s) {
  if (s != pipeline.trans_state) {
    pipeline.trans_state = s;
    // When sysparam_cell yields null, the record's stage still changes but _trans_state keeps its
    // old value and stamp.
    if (double* c = sysparam_cell(static_cast<param*>(Pd_trans_state))) {
      *c = static_cast<int>(s);
      Pd_trans_state->stamp = nextgenlev;
    }
  }
  return s;
}

bool stage_past(stage s) { return pipeline.trans_state > s; }
bool stage_reached(stage s) { return pipeline.trans_state >= s; }

// Only a lower target moves the stage: at PRESOLVED (3), drop_to(COLLECTED) goes to 2; at CHANGED
// (1) it stays.
void drop_to(stage s) {
  if (stage_past(s)) set_trans_state(s);
}

AC* bring_to(stage to, AC* ac) {
  if (stage_reached(to)) return ac;
  // Any target other than COLLECTED passes 3, the same level bring_to_settled asks for.
  return output_time(ac, to == stage::COLLECTED ? 2 : 3);
}

// No stage check here, so output_time runs at every call.
AC* bring_to_settled(AC* ac) { return output_time(ac, 3); }

AC* write_problem(AC* ac) { return output_time(ac, 5); }

void set_need_prob(int bits) { pipeline.need_prob = bits; }
void set_would_need_prob(int bits) { pipeline.would_need_prob = bits; }
void set_req_collect(int bits) { pipeline.req_collect = bits; }
void set_need_fd(int v) { pipeline.need_fd = v; }
void set_infeasible(int bits) { pipeline.infeasible = bits; }
void set_restart(int v) { pipeline.restart = v; }

}  // namespace vexo
