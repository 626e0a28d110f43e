// The Sample operator: a random expression evaluated on sampled values,
// its variable references retyped into the forms the operator evaluates.
#ifndef VEXO_FRONTEND_SAMPLE_H
#define VEXO_FRONTEND_SAMPLE_H

namespace vexo {

struct expr;

// Sample(e): e itself without random values, else the Sample operator
// (OPSVEXOE, or OPSVEXOESTR for a string) over e with its variable
// references retyped by primaladj.
expr* Sample(expr* e);
// Retypes the variable references of a tree (and of argument lists) into
// the forms the Sample operator evaluates.
void primaladj(expr* e);
void aprimaladj(expr* args);

}  // namespace vexo

#endif  // VEXO_FRONTEND_SAMPLE_H
