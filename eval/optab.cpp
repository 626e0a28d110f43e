// The opcode tables, generated from eval/opcodes.def.  The rows are checked
// at compile time: the shapes in order, 233 evaluable opcodes, then the
// compile-time forms, each row's number equal to its index.
#include "eval/optab.h"

#include <cstddef>
#include <cstring>
#include <utility>

// The routines the table can hold: every header that declares evaluation
// routines is included here.
#include "compiler/compiler.h"
#include "eval/arith.h"
#include "eval/defvar.h"
#include "eval/dispatch.h"
#include "eval/elemfunc.h"
#include "eval/entref.h"
#include "eval/evalerr.h"
#include "eval/funcall.h"
#include "eval/iterops.h"
#include "eval/paramref.h"
#include "eval/pcheck.h"
#include "eval/randvar.h"
#include "eval/regexp.h"
#include "eval/setpos.h"
#include "eval/settest.h"
#include "eval/strsym.h"
#include "eval/synonym.h"
#include "instance/instance.h"
#include "session/session.h"

namespace vexo {

namespace {

// The S rows of eval/opcodes.def expand to their numbers and the X and C rows expand to nothing,
// so this array holds the shape numbers in the order the file lists them.
constexpr int shape_rows[] = {
#define S(num, name) num,
#define X(num, name, routine, shape, text, precedence)
#define C(num, name, shape, precedence)
#include "eval/opcodes.def"
#undef S
#undef X
#undef C
};

// Holds only when shape row k carries number k for every k, so the enum shapes is dense from 0 to
// N_SHAPES-1 and a shape can index a table.
constexpr bool shapes_in_order() {
  for (int k = 0; k < N_SHAPES; ++k)
    if (shape_rows[k] != k) return false;
  return true;
}

static_assert(std::size(shape_rows) == N_SHAPES, "65 shapes");
static_assert(shapes_in_order(), "shape rows: number = index");

// One opcode row: type is its shape, text its printed name (null for C rows), evaluable tells an X
// row from a C row.
struct op_row {
  int num;
  int32_t type;
  const char* text;
  int32_t precedence;
  bool evaluable;
};

// X rows and C rows in the order of the file; rows_in_order confirms that all X rows come before
// the first C row.
constexpr op_row rows[] = {
#define S(num, name)
#define X(num, name, routine, shape, text, precedence) \
  {num, shape, text, precedence, true},
#define C(num, name, shape, precedence) \
  {num, shape, nullptr, precedence, false},
#include "eval/opcodes.def"
#undef S
#undef X
#undef C
};

// Counts the X rows: each one expands to "+1" after the 0.
constexpr int n_evaluable = 0
#define S(num, name)
#define X(num, name, routine, shape, text, precedence) +1
#define C(num, name, shape, precedence)
#include "eval/opcodes.def"
#undef S
#undef X
#undef C
    ;

constexpr bool rows_in_order() {
  for (int k = 0; k < N_OPCODES; ++k) {
    const op_row& r = rows[k];
    // Row k must be opcode k, and evaluable must hold exactly below N_EVAL_OPCODES: with 233, row
    // 232 is an X row and row 233 a C row.
    if (r.num != k || r.evaluable != (k < N_EVAL_OPCODES)) return false;
    // Names exactly for 0..142, precedences exactly for 0..248.
    if ((r.text != nullptr) != (k < N_OPNAMES)) return false;
    // A negative precedence marks a row without one, so only rows 0..N_PREC-1 may carry a value of
    // 0 or more.
    if ((r.precedence >= 0) != (k < N_PREC)) return false;
  }
  return true;
}

static_assert(n_evaluable == N_EVAL_OPCODES, "233 evaluable opcodes");
static_assert(std::size(rows) == N_OPCODES, "287 opcodes");
static_assert(rows_in_order(), "opcode rows: number = index, columns filled");

// Copies one column of rows into an op_table by pack expansion over indices 0..n-1; names_of and
// precs_of get shorter sequences (143 and 249), so they keep only the leading rows of their
// column.
template <size_t... I>
constexpr op_table<int32_t, sizeof...(I)> types_of(std::index_sequence<I...>) {
  return {rows[I].type...};
}
template <size_t... I>
constexpr op_table<const char*, sizeof...(I)> names_of(
    std::index_sequence<I...>) {
  return {rows[I].text...};
}
template <size_t... I>
constexpr op_table<int32_t, sizeof...(I)> precs_of(std::index_sequence<I...>) {
  return {rows[I].precedence...};
}

// One routine per X row in opcode order, then the null end; since the X rows are exactly 0..232,
// entry k is opcode k's routine.
constexpr op_table<efunc, N_FUNCTAB> functab_rows = {
#define S(num, name)
#define X(num, name, routine, shape, text, precedence) routine,
#define C(num, name, shape, precedence)
#include "eval/opcodes.def"
#undef S
#undef X
#undef C
    nullptr};

}  // namespace

// constinit requires constant initialization, so these tables are filled before any dynamic
// initializer in another file reads them.
constinit const op_table<efunc, N_FUNCTAB> functab = functab_rows;

constinit const op_table<int32_t, N_OPCODES> op_types =
    types_of(std::make_index_sequence<N_OPCODES>());
constinit const op_table<const char*, N_OPNAMES> opname =
    names_of(std::make_index_sequence<N_OPNAMES>());
constinit const op_table<int32_t, N_PREC> prec =
    precs_of(std::make_index_sequence<N_PREC>());

const char* bare_opname(int op, char (&buf)[16]) {
  // An opcode outside 0..142 reads as the empty string, so buf receives "".
  const char* t = op >= 0 && op < N_OPNAMES ? opname[op] : "";
  while (*t == ' ') ++t;
  size_t n = std::strlen(t);
  while (n && t[n - 1] == ' ') --n;
  // Keeps at most 15 characters to leave room for the terminator; a name such as " and " comes out
  // as "and".
  if (n >= sizeof buf) n = sizeof buf - 1;
  std::memcpy(buf, t, n);
  buf[n] = 0;
  return buf;
}

}  // namespace vexo
