/*
 * Tests the routines that report evaluation errors. They write the entity with its subscript,
 * prefixed by a line that tells where the error arose, then abandon the command. The EvalErr
 * fixture adds entities p over a 2-dimensional set, s over a 1-dimensional set and a scalar q. It
 * can also build a second context whose levels 1 and 2 hold given symbols, for naming a
 * declaration being generated. Location lines come from the current command, a table being read,
 * the parameter being computed or the declaration being generated. Quiet simplification suppresses
 * the report and only sets simp_err.
 */
#include "eval/evalerr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eval/funclib.h"
#include "eval/indexing.h"
#include "eval/set.h"
#include "eval_fixture.h"
#include "frontend/condcl.h"
#include "frontend/paramdcl.h"
#include "instance/sufdecl.h"
#include "session/loop.h"

namespace vexo {
namespace {

using test::EvalTest;
using test::lit;
using test::node;
using test::run_captured;

// Entities p (indexed by a 2-dimensional set), s (indexed by a
// 1-dimensional set) and q (scalar), and a context with two levels.
class EvalErr : public EvalTest {
 protected:
  void SetUp() override {
    // The base set-up runs first, so the session and tva exist before the entities are filled in.
    EvalTest::SetUp();
    p.kind = DK_PARAMI;
    p.name = Symbol("p", 1);
    p.indexing = indexing({2});
    s.kind = DK_PARAMI;
    s.name = Symbol("s", 1);
    s.indexing = indexing({1});
    q.kind = DK_PARAM;
    q.name = Symbol("q", 1);
  }
  void TearDown() override {
    // inner exists only if a test called levels; curcmd is cleared so a command set by one test
    // cannot prefix the next test's messages.
    if (inner) del_tva(inner);
    curcmd = nullptr;
    EvalTest::TearDown();
  }
  // An indexing of one item per arity given, over enumerated sets.
  static set_spec* indexing(std::initializer_list<int> arities) {
    Index* items = nullptr;
    for (int a : arities)
      items = new Index(items, set_enum(new_enum(), a), nullptr, 0);
    return new set_spec(items, nullptr, 1);
  }
  // A context with levels 1 and 2 whose accumulator names it, the cells of
  // level 1 holding the given symbols.
  TVA* levels(std::vector<symbol*> cells1, std::vector<symbol*> cells2) {
    // Both are set before new_tva, so the inner context is made with max_context at 2.
    max_context = 2;
    tva_lencomp();
    inner = new_tva();
    // The vectors are kept in members so the level pointers taken from data() stay valid after
    // return; tests later change c2 to change what the context sees. An empty list gives a null
    // level.
    c1 = cells1;
    c2 = cells2;
    inner->lev[1] = c1.empty() ? nullptr : c1.data();
    inner->lev[2] = c2.empty() ? nullptr : c2.data();
    return inner;
  }
  // A chain of members of a 1-dimensional set.
  static setmem* members(std::initializer_list<const char*> names) {
    set* m = set_enum(new_enum(), 1);
    for (const char* n : names) {
      symbol* t = Symbol(n, 1);
      set_addmem(m, &t);
    }
    // Returns the head of the set's member chain, in the order the names were added.
    return m->first;
  }
  std::string located(auto f) {
    // Every reporter under test must abandon the command; the captured error text is what the test
    // compares.
    auto r = run_captured(f);
    EXPECT_TRUE(r.aborted);
    return r.err;
  }

  param p{}, s{}, q{};
  TVA* inner = nullptr;
  std::vector<symbol*> c1, c2;
};

TEST_F(EvalErr, SubscriptTexts) {
  symbol* t[] = {Number(1), Symbol("a b", 1), Number(-2.5)};
  // The last argument picks parentheses over brackets, and a single symbol in the parenthesized
  // form prints bare. slist1 takes as many symbols as the entity's indexing has dimensions: two
  // for p, none for the scalar q.
  EXPECT_STREQ(slist(3, t, 0), "[1,'a b',-2.5]");
  EXPECT_STREQ(slist(3, t, 1), "(1,'a b',-2.5)");
  EXPECT_STREQ(slist(1, t + 1, 1), "a b");
  EXPECT_STREQ(slist(1, t + 1, 0), "['a b']");
  EXPECT_STREQ(slist(2, nullptr, 0), "");
  EXPECT_STREQ(slist1(&p, t), "[1,'a b']");
  EXPECT_STREQ(slist1(&q, t), "");
  run_cleanups();  // the command's memory goes
}

TEST_F(EvalErr, ReportersWriteEntityAndSubscriptThenAbort) {
  symbol* t[] = {Symbol("x", 1), Number(3)};
  EXPECT_EQ(located([&] { badsub(tva, &p, t); }),
            "\tinvalid subscript p['x',3]\n");
  EXPECT_EQ(located([&] { novalue(tva, &q, nullptr); }), "\tno value for q\n");
  EXPECT_EQ(located([&] { implicitdef(tva, &s, t); }),
            "\tsorry, no implicit definitions: cannot evaluate s['x']\n");
  EXPECT_EQ(located([&] { badthing(tva, "no value for", &p, nullptr); }),
            "\tno value for p\n");
  // After one call through badrsub, badsub1 is back at badsub. Only s's single subscript, 3, is
  // printed.
  badsub1 = badrsub;
  EXPECT_EQ(located([&] { badsub1(tva, &s, t + 1); }),
            "\tbad subscript (use before def?) for defined var s[3]\n");
  EXPECT_EQ(badsub1, badsub);
}

TEST_F(EvalErr, LocationOfTheCommandTableAndParameter) {
  curcmd = test::command_named("display");
  EXPECT_EQ(located([&] { novalue(tva, &q, nullptr); }),
            "Error executing \"display\" command:\n\tno value for q\n");
  curcmd = nullptr;

  // Each location source is cleared before the next check, so only one prefix applies at a time.
  tva->ac->table_tva = tva;
  tva->ac->table_name = "costs";
  EXPECT_EQ(located([&] { novalue(tva, &q, nullptr); }),
            "error reading table costs:\n\tno value for q\n");
  tva->ac->table_tva = nullptr;

  symbol* t[] = {Number(1), Symbol("a", 1)};
  tva->ac->cur_param = &p;
  tva->ac->cur_tuple = t;
  EXPECT_EQ(located([&] { novalue(tva, &q, nullptr); }),
            "error during evaluation of p[1,a]:\n\tno value for q\n");
  // PT_RECURSIVE inserts "recursive". The scalar q is named without a subscript and with the
  // message's own spelling "errror".
  p.type = PT_RECURSIVE;
  EXPECT_EQ(located([&] { novalue(tva, &q, nullptr); }),
            "error during recursive evaluation of p[1,a]:\n\tno value for q\n");
  tva->ac->cur_param = &q;
  tva->ac->cur_tuple = nullptr;
  EXPECT_EQ(located([&] { novalue(tva, &q, nullptr); }),
            "errror during evaluation of q:\n\tno value for q\n");
}

// The declaration being generated is named with its current subscript as
// bound in the accumulator's context.
TEST_F(EvalErr, LocationOfTheDeclarationBeingGenerated) {
  // Level 1 binds 4 and 'n y', level 2 binds b; balance's indexing of arities 2 and 1 takes all
  // three as its subscript.
  TVA* t = levels({Number(4), Symbol("n y", 1)}, {Symbol("b", 1)});
  xnode d{};
  d.kind = DK_CONI;
  d.name = Symbol("balance", 1);
  d.indexing = indexing({2, 1});
  t->ac->gen_decl = &d;
  EXPECT_EQ(
      located([&] { novalue(t, &q, nullptr); }),
      "error processing constraint balance[4,'n y','b']:\n\tno value for q\n");
  // An unbound level prints as "...". Nulling level 1 in the context drops the subscript
  // altogether.
  c2[0] = nullptr;  // level 2 not bound yet
  EXPECT_EQ(
      located([&] { novalue(t, &q, nullptr); }),
      "error processing constraint balance[4,'n y',...]:\n\tno value for q\n");
  t->lev[1] = nullptr;  // nothing bound: the name alone
  EXPECT_EQ(located([&] { novalue(t, &q, nullptr); }),
            "error processing constraint balance:\n\tno value for q\n");
  d.kind = DK_SUFFIX;
  d.indexing = nullptr;
  EXPECT_EQ(located([&] { novalue(t, &q, nullptr); }),
            "error processing suffix balance:\n\tno value for q\n");
  d.kind = DK_TABLE;
  EXPECT_EQ(located([&] { novalue(t, &q, nullptr); }),
            "error processing table balance:\n\tno value for q\n");
  // A check is located by its statement line and file name rather than by a declaration name.
  check* c = new check(nullptr, test::loglit(1));
  c->stmtline = 12;
  c->stmtfname = "m.mod";
  t->ac->gen_decl = c;
  EXPECT_EQ(located([&] { novalue(t, &q, nullptr); }),
            "check at line 12 of m.mod:\n\tno value for q\n");
  // A declaration kind mgwhere does not handle makes it exit with code 2 and a "Bug" message,
  // instead of abandoning the command.
  d.kind = 27;
  t->ac->gen_decl = &d;
  auto r = run_captured([&] { mgwhere(t); });
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("Bug: unexpected type 0x1b in mgwhere()"),
            std::string::npos);
}

TEST_F(EvalErr, QuietSimplificationSwallowsAndNullContextIsABug) {
  tva->ac->simp_tva = tva;
  tva->ac->simp_quiet = 1;
  errno = EDOM;
  int got = -1;
  // Under quiet simplification mgwhere returns 1, writes nothing, clears errno and sets simp_err.
  auto r = run_captured([&] { got = mgwhere(tva); });
  EXPECT_EQ(got, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(errno, 0);
  EXPECT_EQ(tva->ac->simp_err, 1);

  // cur_ac is saved and restored around the call; with both it and the context null, mgwhere
  // treats this as a bug and exits.
  AC* saved = cur_ac;
  cur_ac = nullptr;
  r = run_captured([&] { mgwhere(nullptr); });
  cur_ac = saved;
  EXPECT_TRUE(r.exited);
  EXPECT_NE(r.err.find("Bug: tva == 0 in mgwhere()"), std::string::npos);
}

// The summary of discarded subscripts returns; at most bad_subscripts
// members are listed, then "and %d more.".
TEST_F(EvalErr, DiscardedSubscriptsSummary) {
  struct sumcase {
    int limit, count;
    std::initializer_list<const char*> names;
    const char* want;
  };
  const sumcase cases[] = {
      {3, 1, {"a"}, "\tinvalid subscript s['a'] discarded.\n"},
      {0,
       5,
       {"a", "b", "c", "d", "e"},
       "\t5 invalid subscripts discarded.\n\tand 5 more.\n"},
      {3,
       2,
       {"a", "b"},
       "\t2 invalid subscripts discarded:\n\ts['a']\n\ts['b']\n"},
      {3,
       5,
       {"a", "b", "c", "d", "e"},
       "\t5 invalid subscripts discarded:\n\ts['a']\n\ts['b']\n\ts['c']\n"
       "\tand 2 more.\n"},
      {-1, 2, {"a", "b"}, "\t2 invalid subscripts discarded.\n\tand 2 more.\n"},
  };
  // A limit of 0 or -1 lists no members and counts them all as "more". A limit of 3 with 5 members
  // lists three, then "and 2 more". A single member uses the one-line form.
  for (const sumcase& c : cases) {
    bad_subscripts = c.limit;
    setmem* first = members(c.names);
    auto r = run_captured([&] { badsubs(tva, &s, first, c.count); });
    EXPECT_FALSE(r.aborted);
    EXPECT_EQ(r.err, c.want) << c.limit << " " << c.count;
  }
  // A scalar with no member chain is named alone.
  auto r = run_captured([&] { badsubs(tva, &q, nullptr, 1); });
  EXPECT_EQ(r.err, "\tinvalid subscript q discarded.\n");
}

TEST_F(EvalErr, PositionErrors) {
  symbol* a = Symbol("a", 1);
  symbol* three = Number(3);
  // The opcode selects next or prev and whether a third argument is shown; the wording of the
  // bound comes from the two integers, as the four bounded cases show.
  EXPECT_EQ(located([&] { bad_next(tva, a, "S", 3, 2, opword(OPNEXT120)); }),
            "\tcan't compute next('a', S, 3) -- third arg must be < 2\n");
  EXPECT_EQ(
      located([&] { bad_next(tva, three, "S", 3, -1, opword(OPNEXT120)); }),
      "\tcan't compute next(3, S, 3) -- third arg must be >= -1\n");
  EXPECT_EQ(
      located([&] { bad_next(tva, three, "S", 2, 1, opword(OPNEXT121)); }),
      "\tcan't compute prev(3, S, 2) -- third arg must be > -1\n");
  EXPECT_EQ(located([&] { bad_next(tva, a, "S", -4, 0, opword(OPNEXT121)); }),
            "\tcan't compute prev('a', S, -4) -- third arg must be <= 0\n");
  EXPECT_EQ(located([&] { bad_next(tva, a, "S", 1, 0, opword(OPNEXT122)); }),
            "\tcan't compute next('a', S) -- 'a' is the last member\n");
  EXPECT_EQ(
      located([&] { bad_next(tva, three, "S", 1, 0, opword(OPNEXT123)); }),
      "\tcan't compute prev(3, S) -- 3 is the first member\n");
}

TEST_F(EvalErr, ConversionErrorsReleaseTheString) {
  cstr* text = new_cstring("abc");
  // Each cant_convert call releases one reference, so the count is raised before every further
  // call and ends at 1 for the final release.
  text->refcnt = 2;
  EXPECT_EQ(located([&] { cant_convert(test::num(1), text, tva); }),
            "\tcan't convert 'abc' to a number.\n");
  EXPECT_EQ(text->refcnt, 1u);
  ++text->refcnt;
  EXPECT_EQ(located([&] { cant_convert(node(OPSPAR, &q), text, tva); }),
            "\tcan't convert q = 'abc' to a number.\n");
  ++text->refcnt;
  // Through an OPLOOKUP the subscript is printed, as s['k']; with a bare literal as the second
  // operand only s is named.
  expr* sub = node(OPLOOKUP, &s, lit("k"));
  EXPECT_EQ(located([&] { cant_convert(node(OPSPARSUB, &s, sub), text, tva); }),
            "\tcan't convert s['k'] = 'abc' to a number.\n");
  ++text->refcnt;
  EXPECT_EQ(
      located([&] { cant_convert(node(OPSPARSUB, &s, lit("k")), text, tva); }),
      "\tcan't convert s = 'abc' to a number.\n");
  EXPECT_EQ(text->refcnt, 1u);
  release_cstr(text);
}

TEST_F(EvalErr, FunctionOfVariableArgument) {
  function f{};
  f.name = Symbol("g", 1);
  // Each flag value gives its own wording of the "variable argument" message, as the expected
  // texts show.
  f.fflags = 0x100;
  EXPECT_EQ(
      located([&] { eval(node(OPFUNCbad, &f), tva); }),
      "\tcan't evaluate g\n\t(symbolic function of variable argument).\n");
  f.fflags = 0x10000;
  EXPECT_EQ(located([&] { eval(node(OPFUNCbad, &f), tva); }),
            "\tcan't evaluate g\n\t(random function of variable argument).\n");
}

// The tuple behind a subscript evaluator, through value, rewrite and
// restore wrappers.
TEST_F(EvalErr, TupleBehindSubscript) {
  expr* k = lit("k");
  expr* sub = node(OPLOOKUP, &s, k);
  // getbadsub looks through OP_VALUE_I's left operand and through OP_REWRITE_I to OP_RESTORE_I's
  // right operand, reaching the look-up's tuple at k's symbol.
  EXPECT_EQ(getbadsub(sub, tva), &k->L.sym);
  expr* value = new_expr(opword(OP_VALUE_I), sub);
  EXPECT_EQ(getbadsub(value, tva), &k->L.sym);
  expr* restore = new_expr(opword(OP_RESTORE_I), nullptr, sub);
  expr* rewrite = new_expr(opword(OP_REWRITE_I), restore);
  EXPECT_EQ(getbadsub(rewrite, tva), &k->L.sym);
  EXPECT_EQ(located([&] { badsub2(rewrite, &s, tva); }),
            "\tinvalid subscript s['k']\n");
}

TEST_F(EvalErr, MemberOutsideWithinClause) {
  setdcl d{};
  d.kind = DK_SET;
  d.name = Symbol("T", 1);
  symbol* t[] = {Symbol("x", 1), Number(2)};
  // Arity 2 prints the tuple parenthesized and quoted, arity 1 prints the bare symbol; the
  // caller's text ends the message with no newline added.
  EXPECT_EQ(located([&] { not_within(tva, &d, t, 2, "T within U"); }),
            "\tT contains ('x',2), which is not\n\tT within U");
  EXPECT_EQ(located([&] { not_within(tva, &d, t, 1, "T within U"); }),
            "\tT contains x, which is not\n\tT within U");
}

}  // namespace
}  // namespace vexo
