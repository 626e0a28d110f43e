// The random variables of a stochastic problem in presolve: the walks that
// find the stages of rows and random variables (nrand, rand_use1), the
// propagation of a status through the random variables' definitions
// (randprop), and the stage phase, which derives the stages the writer
// sends and notes what the checks before a write report.
#ifndef VEXO_PRESOLVE_RANDSTAGE_H
#define VEXO_PRESOLVE_RANDSTAGE_H

#include <cstdint>
#include <vector>

namespace vexo {

struct AC;
struct Presolve;
struct expr;
struct list;

// The stage walk's context: the running largest stage of the variables
// met, the entity being staged (-1: none) with its flag byte and the list
// of entities whose stage was raised, the per-column stages (the suffix
// stage; null: all 0), the column base and the range [lo, hi) of variable
// classes (cls, per column; null: all 0) that take part.
struct stage_info {
  double maxstage;
  uint8_t* flagged;  // per entity
  const int32_t* cls;
  list* raised;
  const double* stage;
  int32_t base;
  int32_t entity;
  int32_t maxvar;  // the variable that gave maxstage, or -1
  int32_t lo, hi;
};
// Walks e (subtrees flagged 0x124; the arguments of the stochastic
// operators Expected ... Probability are not entered): counts the calls of
// random functions, and raises s->maxstage to the stage of each variable
// in class range.  References to random-variable members by declaration
// (as a random variable's definition holds them) count as their columns;
// one whose subscript is no member is passed over.
int nrand(expr* e, stage_info* s);
// 1 when e (subtrees flagged 0x104) uses a variable whose status has
// VS_RANDOM outside the arguments of the stochastic operators.
int rand_use1(expr* e, const uint16_t* vstat);
// randprop's context: per-column participation flags and status words, an
// output cursor, the column base and the status bit to add.
struct rp_info {
  AC* ac;
  const uint8_t* part;
  uint16_t* vstat;
  int32_t* out;
  int32_t base;
  uint32_t bit;
};
// For each variable of e (subtrees flagged 0x124) that takes part and has
// none of 0x2300 in its status: adds r->bit and appends it at r->out.  A
// reference to a random-variable member whose subscript is no member is
// reported (badsub2) and abandons the command.
void randprop(expr* e, rp_info* r);
// Per column, 1 for the random variables (kept or removed) that the
// definitions of the kept random variables use, directly or through
// others (randprop from the last defined back, following what each
// appends): the writer sends those definitions.  Can raise an error
// (randprop).
std::vector<uint8_t> rand_needed(Presolve* P);

// Random variable column j's definition (its distribution, or what it is
// derived from), or null for one holding a plain value.
expr* rand_definition(int32_t j);

// The stage phase, when the problem has random variables:
// - each kept random variable's stage: a derived one (its definition calls
//   no random function) takes the largest stage of the random variables
//   its definition uses, or 2; one drawn from a distribution takes its
//   suffix stage, or 2, and at least that largest stage; the stages met
//   are then numbered consecutively from 1 or 2;
// - each kept decision variable's stage is its suffix stage, and each kept
//   constraint's and objective's the largest stage of the variables it
//   uses;
// these become the values of the suffix derstage, which the writer sends
// (earlier derived values go first).  What breaks the rules of stochastic
// problems is noted in the AC's rand_warn (rand_finding records) for the
// checks before a write (randwarnings, solver/randwarn.h).  Returns the
// number of stages (the largest stage met, at least 1), 0 without random
// variables.
int stage_phase(Presolve* P);
// Comparators of the stage phase: doubles with 0 first, then ascending;
// int indices by their stages, then by index.
int jstage_cmp(const void* a, const void* b);
int stgcmp(const void* a, const void* b, void* stages);

// One finding of the stage phase, in ac->rand_warn (n_rand_warn of them).
enum rand_finding_kind : int32_t {
  RF_CONSTANT = 0,  // a: a random variable holding a plain value
  RF_DEPENDS = 1,   // a: a random variable staged before b, which its
                    // definition uses
  RF_RENUMBER = 2,  // stage a of random variables treated as b; c of them
  RF_DECSTAGE = 3,  // a: a decision variable whose stage is not in
                    // [1, stages] (these by stage, then column)
  RF_FIRST = 4,     // a: a first-stage constraint using random variables
  RF_LATE = 5,      // a: a constraint whose decision variables all come
                    // before its latest random variable
  RF_RANDOBJ = 6,   // a: an objective that uses random variables
};
struct rand_finding {
  int32_t kind, a, b, c;
};

}  // namespace vexo

#endif  // VEXO_PRESOLVE_RANDSTAGE_H
