// Fuzz target: the input is a solution file, text or binary form.  It is
// taken apart by the solution reader's parse against a small problem
// (three variables, two constraints, one objective sent); then a session
// applies it with the `solution` command to a small model of that shape,
// without presolve and again with presolve (which leaves out the fixed
// variable): values, duals, suffixes, echoed options and the presolve they
// call for.  Malformed files are ordinary outcomes.  Its extra seeds,
// tests/fuzz/seeds/sol/, are solution files of the default solver and of
// the reader's cases.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/harness.h"
#include "solver/solparse.h"

namespace {

// The model, then the solution applied under presolve level `level`.  A
// session per level: a failed read may end what its session reads.
std::string commands(int level) {
  return "var x >= 0; var y >= 0 <= 3; var z integer >= 0 <= 0;\n"
         "minimize o: x + 2 * y + z;\n"
         "s.t. c1: x + y + z >= 1;\n"
         "s.t. c2: x - y <= 2;\n"
         "option presolve " + std::to_string(level) + ";\n"
         "solution \"input.sol\";\n"
         "display x, y, z, c1, c2, x.sstatus, c1.sstatus, solve_result_num,\n"
         "  solve_message, _status_solno;\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const vexo::sol_counts counts{3, 2, 1, {3, 2, 1, 1}};
  vexo::sol_data d;
  vexo::sol_reader r;
  vexo::sol_begin(&r, "input.sol", -1, data, size, &d);
  if (!vexo::sol_read_head(&r) && !vexo::sol_read_values(&r, counts)) {
    vexo::sol_suffix s;
    while (vexo::sol_read_suffix(&r, counts, &s) > 0) {
    }
  }
  for (int level : {0, 10})
    vexo::fuzz::run_with_file("input.sol", data, size,
                              commands(level).c_str());
  return 0;
}
