// The problem pipeline's record and the routines that move its stage.
#include "session/pipeline.h"

#include "frontend/frontend.h"
#include "session/batch.h"
#include "session/sysdecls.h"

namespace vexo {

problem_pipeline pipeline;

void pipeline_reset() { pipeline = problem_pipeline{}; }

stage set_trans_state(stage s) {
  if (s != pipeline.trans_state) {
    pipeline.trans_state = s;
    if (double* c = sysparam_cell(static_cast<param*>(Pd_trans_state))) {
      *c = static_cast<int>(s);
      Pd_trans_state->stamp = nextgenlev;
    }
  }
  return s;
}

void drop_to(stage s) {
  if (pipeline.trans_state > s) set_trans_state(s);
}

AC* bring_to(stage to, AC* ac) {
  if (pipeline.trans_state >= to) return ac;
  return output_time(ac, to == stage::COLLECTED ? 2 : 3);
}

}  // namespace vexo
