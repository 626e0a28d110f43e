#include "eval/optab.h"

#include <gtest/gtest.h>

#include <cstring>

#include "eval/arith.h"
#include "eval/dispatch.h"
#include "eval/elemfunc.h"
#include "eval/evalerr.h"
#include "eval/iterops.h"
#include "eval/paramref.h"
#include "eval/randvar.h"
#include "eval/setpos.h"
#include "eval/settest.h"
#include "frontend/expr.h"
#include "instance/ac.h"
#include "test_util.h"

namespace vexo {
namespace {

// The tables' sizes and every opcode's number are checked where the tables
// are made (eval/optab.cpp's static checks); the tests here are of what the
// tables answer.

// The printed name as messages use it: without the blanks that set it off
// in expressions; "" for an opcode without one.
TEST(Optab, BareNameDropsTheBlanks) {
  char buf[16];
  EXPECT_STREQ(bare_opname(OPPLUS, buf), "+");
  EXPECT_STREQ(bare_opname(OPNOTATLEAST, buf), "not atleast");
  EXPECT_STREQ(bare_opname(OPISNOTIN, buf), "not in");
  EXPECT_STREQ(bare_opname(OPNUM, buf), "");
  EXPECT_STREQ(bare_opname(-1, buf), "");
  // Longer names are cut to the buffer.
  EXPECT_STREQ(bare_opname(OPEINDARITY, buf), "environindexari");
}

// Every evaluable opcode has a routine, and the table ends with a null
// entry (the compiler's end mark).
TEST(Functab, EveryEvaluableOpcodeHasItsRoutine) {
  for (int k = 0; k < N_EVAL_OPCODES; ++k) EXPECT_NE(functab[k], nullptr) << k;
  EXPECT_EQ(functab[N_EVAL_OPCODES], nullptr);
}

}  // namespace
}  // namespace vexo
