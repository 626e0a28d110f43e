/*
 * Checks the tables that start-up builds for the lexer and parser: reserved words, statement words
 * with their codes, states and remaps, built-in names bound to their table rows, the built-in
 * interval sets, and other symbols that start-up sets. Each test begins with test::start_session,
 * so the tables are rebuilt before it runs. Lookups intern the name with Symbol(name, 1) and then
 * read either the binding the symbol points at or the row index that the lookup functions return.
 * Two tests change that state: one rebinds card by declaring it, and one runs parse_init a second
 * time, which ends the process.
 */
#include "frontend/keywords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "eval/optab.h"
#include "eval/set.h"
#include "frontend/decl.h"
#include "frontend/expr.h"
#include "frontend_fixture.h"
#include "instance/ac.h"
#include "support/machine.h"
#include "support/scratch.h"
#include "support/symbol.h"
#include "test_util.h"

namespace vexo {
namespace {

class Keywords : public ::testing::Test {
 protected:
  void SetUp() override { test::start_session(); }
  static symbol* sym(const char* s) { return Symbol(s, 1); }
  // row reads a name's binding as a keyword-table row; it is meaningful only for names that such a
  // table bound.
  static const kw_row* row(const char* s) {
    return static_cast<const kw_row*>(sym(s)->binding);
  }
  static const stmt_row& stmt(const char* s) {
    // A miss is flagged by the EXPECT, and row 0 is returned in its place so that the caller's
    // field reads stay inside stmt_info.
    int i = stmt_row_of(sym(s));
    EXPECT_GE(i, 0) << s;
    return stmt_info[i < 0 ? 0 : i];
  }
};

TEST_F(Keywords, ReservedWordsAreReserved) {
  // Every reserved name maps back to its own index and carries no binding. environ is the
  // exception: it is bound to environ_kw, which is checked in OtherStartUpState.
  for (int i = 0; i < N_RESERVED; i++) {
    symbol* s = sym(reserved_names[i]);
    EXPECT_EQ(reserved_row_of(s), i) << reserved_names[i];
    if (s != Environ) {
      EXPECT_EQ(s->binding, nullptr) << reserved_names[i];
    }
  }
  // The set holds exactly N_RESERVED members, and each name mapped to a distinct index, so no
  // reserved name appears twice.
  EXPECT_EQ(reserved_syms->nmem, N_RESERVED);
  struct {
    const char* word;
    uint32_t code, value;
  } spot[] = {
      {"sum", TK_SUM, 0},
      {"in", TK_IN, 0},
      {"IN", TK_INOUT, 1},
      {"INOUT", TK_INOUT, 3},
      {"OUT", TK_INOUT, 2},
      {"integer", TK_TYPEWORD, 1},
      {"symbolic", TK_TYPEWORD, 256},
      {"logical", TK_TYPEWORD, RESERVED_UNLESS_DECLARED | 2},
      {"min", TK_MINMAX, 4610},
      {"max", TK_MINMAX, 5122},
      {"exists", TK_ITLOGIC, 8704},
      {"forall", TK_ITLOGIC, 9216},
      {"until", TK_UNTIL, 0},
      {"while", TK_WHILE, 0},
      {"within", TK_WITHIN, 0},
  };
  // Spot checks of the code and value stored for each word; the values are compared as given. IN,
  // OUT and INOUT share one code and differ only in value.
  for (auto& w : spot) {
    int i = reserved_row_of(sym(w.word));
    ASSERT_GE(i, 0) << w.word;
    EXPECT_EQ(reserved_info[i].code, w.code) << w.word;
    EXPECT_EQ(reserved_info[i].value, w.value) << w.word;
  }
  // card is a bound name, display and solve are statement words, and Sum shows that the lookup is
  // case-sensitive; none of them is a reserved row.
  for (const char* w : {"card", "display", "x", "Sum", "solve"})
    EXPECT_EQ(reserved_row_of(sym(w)), -1) << w;
}

TEST_F(Keywords, StatementWords) {
  EXPECT_EQ(stmt_syms->nmem, N_STMT);
  for (int i = 0; i < N_STMT; i++)
    EXPECT_EQ(stmt_row_of(sym(stmt_names[i])), i) << stmt_names[i];
  // Synonyms share their word's code.
  const char* same[][2] = {{"sovle", "solve"},
                           {"foreach", "for"},
                           {"q", "quit"},
                           {"restore", "add"},
                           {"options", "option"}};
  // Each pair must share one statement code; the misspelled word is listed as a synonym exactly as
  // it stands.
  for (auto& p : same) EXPECT_EQ(stmt(p[0]).code, stmt(p[1]).code) << p[0];
  struct {
    const char* word;
    uint32_t code;
    int state;
    uint32_t remap;
  } spot[] = {
      {"cont", TK_CONT, -2, 0},
      {"step", TK_STEP, -2, 0},
      {"redeclare", TK_REDECLARE, -1, 0},
      {"var", TK_VAR, 3, 0},
      {"diff", TK_DIFF_CMD, 3, 0},
      {"for", TK_FOR, 3, 1},
      {"problem", TK_PROBLEM, 4, 0},
      {"check", TK_CHECK, 6, 0},
      {"display", TK_DISPLAY, 6, 1},
      {"until", TK_STMT_UNTIL, 6, 1},
      {"while", TK_STMT_WHILE, 6, 1},
      {"model", TK_MODEL, 8, 0},
      {"cd", TK_CD, 8, 1},
      {"solve", TK_SOLVE, 10, 0},
      {"table", TK_TABLE, 10, 1},
      {"help", TK_HELP, 11, 0},
      {"option", TK_OPTION, 11, 1},
      {"write", TK_WRITE, 13, 1},
  };
  // For each word, the code, the parser state and the remap flag must match the table's row.
  for (auto& w : spot) {
    const stmt_row& r = stmt(w.word);
    EXPECT_EQ(r.code, w.code) << w.word;
    EXPECT_EQ(r.state, w.state) << w.word;
    EXPECT_EQ(r.remap, w.remap) << w.word;
  }
  // Words that are statement words and reserved words at once; until and
  // while change their code between the two roles.
  for (const char* w : {"check", "else", "environ", "if", "option", "suffix",
                        "table", "until", "while"}) {
    EXPECT_GE(stmt_row_of(sym(w)), 0) << w;
    EXPECT_GE(reserved_row_of(sym(w)), 0) << w;
  }
  // sum is only a reserved word and card only a bound name, so neither has a statement row.
  EXPECT_EQ(stmt_row_of(sym("sum")), -1);
  EXPECT_EQ(stmt_row_of(sym("card")), -1);
}

// Every row of the built-in names binds its name to itself, and what its
// value names exists: a built-in function's opcode has an evaluation
// routine and prints as the name (int is floor's synonym), a count param
// names a count of the collected problem, a synonym array a kind of
// entity, a system set a class of declarations.
TEST_F(Keywords, BuiltInNamesAreBound) {
  char buf[16];
  for (const kw_row& r : init_tab) {
    // Two rows share the name "v.", and the symbol is bound to the second of them; it is checked
    // by its value further down instead of here.
    if (std::string(r.name) == "v.") continue;  // bound to the last of two
    EXPECT_EQ(row(r.name), &r) << r.name;
    EXPECT_EQ(bound_kind(&r), r.kind) << r.name;
    switch (r.kind) {
      case BK_FUNC1:
      case BK_FUNC2: {
        // The opcode sits above bit 9 of the value, so shifting right by 9 recovers it.
        int op = int(r.value >> 9);
        ASSERT_LT(op, N_EVAL_OPCODES) << r.name;
        EXPECT_NE(functab[op], nullptr) << r.name;
        // (bare_opname cuts a long name to its buffer.)
        std::string name = std::string(r.name) == "int" ? "floor" : r.name;
        // buf holds 16 bytes, so bare_opname's text is compared with at most 15 characters of the
        // expected name. The expected name for int is floor.
        EXPECT_EQ(bare_opname(op, buf), name.substr(0, sizeof buf - 1));
        break;
      }
      case BK_COUNTPARAM: {
        AC ac{};
        double v;
        // With a zeroed AC, ac_count must still accept the value as a known count and return true.
        EXPECT_TRUE(ac_count(&ac, r.value, &v)) << r.name;
        break;
      }
      case BK_SYNONYM:
      case BK_SYNNAME:
        EXPECT_LT(r.value, uint32_t(N_SYNKINDS)) << r.name;
        break;
      default:
        ADD_FAILURE() << r.name << " of kind " << r.kind;
    }
  }
  // Rows of the system-set table are bound with kind BK_SYSSET rather than with the kind stored in
  // the row.
  for (const kw_row& r : sysset_tab) {
    EXPECT_EQ(row(r.name), &r) << r.name;
    EXPECT_EQ(bound_kind(&r), BK_SYSSET) << r.name;
  }
  for (const char* w : {"card", "coeff", "intersection", "xor", "environ"})
    EXPECT_NE(row(w), nullptr) << w;
  EXPECT_EQ(row("v.")->value >> 9, uint32_t(OPVARREF88));
  // Statement and reserved words are not bound by their tables.
  for (const char* w : {"display", "sum", "solve"})
    EXPECT_EQ(sym(w)->binding, nullptr) << w;
}

TEST_F(Keywords, BuiltInSets) {
  struct {
    const char* name;
    int type;
    bool bounded;
  } spot[] = {{"Reals", 3, true},
              {"Integers", 7, true},
              {"ASCII", 8, false},
              {"EBCDIC", 9, false},
              {"Display", 10, false}};
  // Reals and Integers are bounded by OPNUM literals at -INFINITY and INFINITY. ASCII, EBCDIC and
  // Display have null bounds. All five are interval sets of arity 1.
  for (auto& w : spot) {
    auto* s = static_cast<struct set_interval*>(sym(w.name)->binding);
    ASSERT_NE(s, nullptr) << w.name;
    EXPECT_EQ(bound_kind(s), DK_BUILTINSET) << w.name;
    EXPECT_EQ(s->sclass, SC_INTERVAL);
    EXPECT_EQ(s->arity, 1);
    EXPECT_STREQ(s->name, w.name);
    EXPECT_EQ(s->type, w.type) << w.name;
    if (w.bounded) {
      ASSERT_NE(s->lower, nullptr);
      ASSERT_NE(s->upper, nullptr);
      EXPECT_EQ(opcode(s->lower), OPNUM);
      EXPECT_EQ(s->lower->L.d, -INFINITY);
      EXPECT_EQ(s->upper->L.d, INFINITY);
    } else {
      EXPECT_EQ(s->lower, nullptr);
      EXPECT_EQ(s->upper, nullptr);
    }
  }
  EXPECT_EQ(Display, sym("Display")->binding);
  // Only the bounded sets are on AvailSets, the latest first.
  ASSERT_NE(AvailSets, nullptr);
  // The chain holds Integers and then Reals and ends there, so it has exactly two sets.
  EXPECT_EQ(AvailSets, sym("Integers")->binding);
  EXPECT_EQ(AvailSets->link, sym("Reals")->binding);
  EXPECT_EQ(AvailSets->link->link, nullptr);
}

TEST_F(Keywords, OtherStartUpState) {
  ASSERT_EQ(sysdot_names->nmem, N_SYSDOT);
  symbol* val = sym("val");
  // val is the last member of sysdot_names, at index N_SYSDOT - 1.
  EXPECT_EQ(set_lookup(sysdot_names, &val), N_SYSDOT - 1);
  EXPECT_EQ(all_symbol, sym("all"));
  EXPECT_EQ(TAble, sym("table"));
  EXPECT_EQ(Environ->binding, &environ_kw);
  ASSERT_NE(dotdotdot, nullptr);
  EXPECT_EQ(dotdotdot->nmem, 0);
  // Every declaration of start-up counts as the system's own.
  EXPECT_GT(N_System_Pars, 0);
  // Every declaration number handed out during start-up is below N_System_Pars, because the count
  // equals dep_accum.next.
  EXPECT_EQ(N_System_Pars, dep_accum.next);
  // alg_comp is nonzero for exactly the six opcodes listed and zero for every other opcode.
  for (int op = 0; op < N_OPCODES; op++)
    EXPECT_EQ(alg_comp[op] != 0, op == 22 || op == 23 || op == 24 || op == 28 ||
                                     op == 29 || op == 30)
        << op;
}

TEST_F(Keywords, DeclaringAKeywordRebindsIt) {
  symbol* card = sym("card");
  const void* kw = card->binding;
  xnode p{};
  // Declaring card as a parameter binds the name to the new record p and keeps the previous
  // keyword row in p.oldval.
  xrecomp_constr(&p, card, nullptr, nullptr, DK_PARAM, 1);
  EXPECT_EQ(card->binding, &p);
  EXPECT_EQ(p.oldval, kw);
}

TEST_F(Keywords, BindingAKeywordTwiceIsABug) {
  // start_session has already bound every keyword, so a second parse_init finds the name Sample
  // bound and exits with code 2.
  auto r = test::run_captured([] { parse_init(); });
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("add_keyword: Sample already defined!"),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace vexo
