// Synonyms over a collected problem filled by hand (as collection and
// presolve will leave it): x and y[1], y[2] are columns 0 .. 2, sent to the
// solver in the order y[2], x (y[1] removed by presolve).
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <tuple>

#include "compiler/tva.h"
#include "eval/refs_fixture.h"
#include "eval/set.h"
#include "eval/synonym.h"
#include "frontend/condcl.h"
#include "frontend/expr.h"
#include "frontend/exprfree.h"
#include "frontend/parse.h"
#include "instance/ac.h"
#include "instance/instance_fixture.h"
#include "instance/members.h"
#include "instance/names.h"
#include "instance/problem.h"
#include "session/include.h"
#include "session/options_fixture.h"
#include "session/opttable.h"
#include "session/pipeline.h"
#include "support/machine.h"
#include "support/pool.h"
#include "support/text.h"

namespace vexo {
namespace {

// A fixture that runs print commands.
template <class Base>
class Printing : public Base {
 protected:
  // What a print command typed at a terminal writes, errors included
  // without their location (the first two lines).
  std::string print(const std::string& what) {
    in_cmds = 2;
    interactive = 1;
    if (infile > 0) close(infile);
    infile = 0;
    bailquit = 0;
    test::outcome o;
    this->parse_input("print " + what + ";\n", &o);
    rec_xnode = nullptr;
    while (cur_tva) del_tva(cur_tva);
    std::string err = o.err;
    for (int i = 0; i < 2 && !err.empty(); ++i) err.erase(0, err.find('\n') + 1);
    return o.out + err;
  }
};

class Synonyms : public Printing<test::RefsTest> {
 protected:
  void SetUp() override {
    RefsTest::SetUp();
    envinit();  // the status tables are options
    load("var x; var y{1..2};\n");
    ac = new_ac();
    ac->n_var = ac->n_var_aux = 3;
    ac->n_var_sent = 2;
    ac->var_class = htcl(8 * 3);
    ac->var_init_val = static_cast<double*>(new_mblk(ac->var_class, 1));
    ac->var_status =
        static_cast<uint16_t*>(new_mblk(elem_class(ac->var_class, 2), 1));
    ac->var_order = static_cast<int32_t*>(
        new_mblk(elem_class(ac->var_class, 4), 1));
    ac->var_names_class = htcl(sizeof(xname) * 3);
    ac->var_names = static_cast<xname*>(new_mblk(ac->var_names_class, 1));
    double vals[] = {4, 5, 6};
    int32_t order[] = {2, 0, 1};
    members = set_enum(new_enum(), 1);
    for (int i = 1; i <= 2; ++i) {
      symbol* t[1] = {Number(i)};
      set_addmem(members, t);
    }
    xnode* x = static_cast<xnode*>(Symbol0("x")->binding);
    xnode* y = static_cast<xnode*>(Symbol0("y")->binding);
    ac->var_names[0] = {x, nullptr, nullptr};
    ac->var_names[1] = {y, members->first, nullptr};
    ac->var_names[2] = {y, snext(members->first), nullptr};
    ac->var_pos = static_cast<int32_t*>(
        new_mblk(elem_class(ac->var_class, 4), 1));
    for (int i = 0; i < 3; ++i) {
      ac->var_init_val[i] = vals[i];
      ac->var_order[i] = order[i];
      ac->var_pos[order[i]] = i;
    }
    static_cast<convar*>(y)->gen.first_col = 1;
    set_trans_state(stage::PRESOLVED);
  }
  void TearDown() override {
    set_trans_state(stage::NOTHING);
    del_mblk(ac->var_class, ac->var_init_val);
    del_mblk(elem_class(ac->var_class, 2), ac->var_status);
    del_mblk(elem_class(ac->var_class, 4), ac->var_order);
    del_mblk(elem_class(ac->var_class, 4), ac->var_pos);
    ac->var_status = nullptr;
    ac->var_pos = nullptr;
    del_mblk(ac->var_names_class, ac->var_names);
    ac->var_init_val = nullptr;
    ac->var_order = nullptr;
    ac->var_names = nullptr;
    ac->n_var = ac->n_var_aux = ac->n_var_sent = 0;
    del_enum(members);
    test::stop_options();
    RefsTest::TearDown();
  }
  AC* ac = nullptr;
  set* members = nullptr;
};

TEST_F(Synonyms, NumberTheColumnsInEitherOrder) {
  EXPECT_EQ(print("_var[1] + 10 * _var[3], _varname[3]"), "64 y[2]\n");
  EXPECT_EQ(print("_svar[1], _svarname[2]"), "6 x\n");
}

TEST_F(Synonyms, SuffixesOfTheEntries) {
  // _var[2] is y[1] (column 1, removed), _svar[1] y[2], sent first.
  EXPECT_EQ(print("_var[2].no, _var[2].sno, _svar[1].sno, _svar[2].ub"),
            "2 0 1 Infinity\n");
  EXPECT_EQ(print("_var[2].astatus, _svar[1].astatus_num"), "unused 0\n");
  // A declared suffix: 0 (its table's name for 0) where no value was given.
  EXPECT_EQ(print("_var[1].relax, _svar[1].sstatus"), "0 none\n");
}

TEST_F(Synonyms, SubscriptOutsideTheCountIsRefused) {
  for (const auto& [sub, shown] : {
           std::pair{"0", "0"},
           {"_nvars + 1", "4"},
           {"1.5", "1.5"},
           {"'a'", "'a'"},
       }) {
    EXPECT_EQ(print(std::string("_var[") + sub + "]"),
              std::string("\tCan't evaluate _var[") + shown +
                  "]:\n\tsubscript not in 1 .. 3\n")
        << sub;
  }
  EXPECT_EQ(print("_svar[3]"),
            "\tCan't evaluate _svar[3]:\n\tsubscript not in 1 .. 2\n");
}

class Dots : public Printing<test::InstanceTest> {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    envinit();  // the status and sense tables are options
    parse_text(
        "var x {1..3};\nsubject to c {i in 1..3}: x[i] >= 0;\n"
        "minimize o: x[1];\nmaximize m: x[2];\n"
        "subject to cc {i in 1..2}: x[i] >= 0 complements x[i+1] >= 0;\n"
        "problem P: x, c, o;\n");
    c = static_cast<constr*>(decl("c"));
    give_members(c, {1, 2, 3}, 0);
    figalloc(c);
    x = var_named("x");
    give_members(x, {1, 2, 3}, 0);
    figalloc(x);
    auto dbl = [&] {
      return static_cast<double*>(new_mblk(x->gen.member_class, 1));
    };
    x->gen.lb = dbl();
    x->gen.ub = dbl();
    x->gen.init_vals = dbl();
    x->gen.lb[0] = 0, x->gen.ub[0] = 10, x->gen.init_vals[0] = 3;
    x->gen.lb[1] = 0, x->gen.ub[1] = 10;
    x->gen.lb[2] = negInfinity, x->gen.ub[2] = Infinity;
    tva = new_tva();
    std::memset(tva->ac, 0, sizeof(AC));
    ac = tva->ac;
  }
  void TearDown() override {
    set_trans_state(stage::NOTHING);
    std::memset(ac, 0, sizeof(AC));  // the tests' arrays are their own
    del_tva(tva);
    test::stop_options();
    InstanceTest::TearDown();
  }
  double dot(int code, int32_t k) { return dotvalue(code, x, k, tva); }
  var* x = nullptr;
  constr* c = nullptr;
  TVA* tva = nullptr;
  AC* ac = nullptr;
};

TEST_F(Dots, BoundsFollowPresolveAndDeclaredOnesStay) {
  const double I = Infinity;
  // Codes: lb 3, ub 4, lb0 5, ub0 6, val 11, slack 17, lslack 18,
  // uslack 19, no 21, sno 22.
  const int codes[] = {3, 4, 5, 6, 11, 17, 18, 19, 21, 22};
  const double before[] = {0, 10, 0, 10, 3, 3, 3, 7, 1, 0};
  const double free_member[] = {-I, I, -I, I, 0, I, I, I, 3, 0};
  for (size_t i = 0; i < std::size(codes); ++i) {
    EXPECT_EQ(dot(codes[i], 0), before[i]) << codes[i];
    EXPECT_EQ(dot(codes[i], 2), free_member[i]) << codes[i];
  }
  // Presolved: x[1] sent first with bounds 1 .. 4 and value 2; x[2]
  // removed (no sno), defined by body 2.
  double lb[3] = {1, 0, 0}, ub[3] = {4, 10, 10}, vals[3] = {2, 5, 0};
  double lb2[3] = {-1, 0, 0};
  int32_t pos[3] = {0, 2, 1};
  uint16_t status[3] = {0, DV_NONLIN, 0};
  int32_t dv_cmap[3] = {0, 2, 0};
  ac->var_lb = lb;
  ac->var_ub = ub;
  ac->var_lb_alt = lb2;
  ac->var_init_val = vals;
  ac->var_pos = pos;
  ac->var_status = status;
  ac->dv_cmap = dv_cmap;
  ac->n_var = 3;
  ac->n_var_sent = 1;
  set_trans_state(stage::PRESOLVED);
  const double after[] = {1, 4, 0, 10, 2, 1, 1, 2, 1, 1};
  for (size_t i = 0; i < std::size(codes); ++i)
    EXPECT_EQ(dot(codes[i], 0), after[i]) << codes[i];
  EXPECT_EQ(dot(7, 0), 1);    // lb1
  EXPECT_EQ(dot(9, 0), -1);   // lb2
  EXPECT_EQ(dot(0, 1), 2);    // defeqn
  EXPECT_EQ(dot(0, 0), 0);
  EXPECT_EQ(dot(21, 1), 2);   // no kept
  EXPECT_EQ(dot(22, 1), 0);   // sno of a removed column
  EXPECT_EQ(dot(11, 1), 5);
}

TEST_F(Dots, ConstraintRowsInAndOutOfTheProblem) {
  // c[1] is row 0, c[2] dropped, c[3] row 1 (sent first); declared
  // bounds 0 .. 10, bodies 4, 12, 1.
  auto dbl = [&] {
    return static_cast<double*>(new_mblk(c->gen.member_class, 1));
  };
  c->gen.lb = dbl();
  c->gen.ub = dbl();
  c->gen.consts = dbl();
  const double body[3] = {4, 12, 1};
  for (int k = 0; k < 3; ++k)
    c->gen.lb[k] = 0, c->gen.ub[k] = 10, c->gen.consts[k] = -body[k];
  c->gen.member_status[1] = GS_DROPPED;
  c->gen.n_in_prob = 2;
  double lbs[2] = {1, 2}, lb[2] = {0, 0}, ub[2] = {10, 10};
  double duals[2] = {3, 5};
  int32_t pos[2] = {1, 0};
  ac->con_lb = lb;
  ac->con_ub = ub;
  ac->con_lb_sent = lbs;
  ac->con_duals = duals;
  ac->con_pos = pos;
  ac->n_con = ac->n_con_sent = 2;
  set_trans_state(stage::PRESOLVED);
  // Codes: lb 24, ub 25, lbs 26, body 32, slack 33, lslack 34, uslack 35,
  // dual 36, no 41, sno 42, astatus_num 43.
  const int codes[] = {24, 25, 26, 32, 33, 34, 35, 36, 41, 42, 43};
  const double want[3][11] = {{0, 10, 1, 4, 4, 4, 6, 3, 1, 2, 0},
                              {0, 10, 0, 12, -2, 12, -2, 0, 0, 0, 1},
                              {0, 10, 2, 1, 1, 1, 9, 5, 2, 1, 0}};
  for (int k = 0; k < 3; ++k)
    for (size_t i = 0; i < std::size(codes); ++i)
      EXPECT_EQ(dotvalue(codes[i], c, k, tva), want[k][i])
          << "member " << k << " code " << codes[i];
}

TEST_F(Dots, ObjectiveSenseAndSolveRecord) {
  auto* o = static_cast<constr*>(decl("o"));
  auto* m = static_cast<constr*>(decl("m"));
  give_member(o, 3);
  give_member(m, 4);
  // sense_num and sense agree through option sense_table: -1 minimize,
  // 1 maximize.
  EXPECT_EQ(dotvalue(99, o, 0, tva), -1);
  EXPECT_EQ(dotvalue(99, m, 0, tva), 1);
  for (auto [obj, want] : {std::pair{o, "minimize"}, {m, "maximize"}}) {
    cstr* s = sdotvalue(98, obj, 0, tva);
    EXPECT_STREQ(s->text(), want);
    zap_cstr(&s);
  }
  // Before a solve: exitcode and result_num -1; then the record's.
  EXPECT_EQ(dotvalue(94, o, 0, tva), -1);
  EXPECT_EQ(dotvalue(97, o, 0, tva), -1);
  objsolve rec{.result_num = 0, .exitcode = 2, .result = nullptr,
               .message = nullptr};
  o->gen.solves = &rec;
  EXPECT_EQ(dotvalue(94, o, 0, tva), -1);  // no result text: no record
  rec.result = new_cstring("solved");
  EXPECT_EQ(dotvalue(94, o, 0, tva), 2);
  EXPECT_EQ(dotvalue(97, o, 0, tva), 0);
  o->gen.solves = nullptr;
  zap_cstr(&rec.result);
  // val: the objective's body, its constant here.
  o->gen.consts = static_cast<double*>(new_mblk(0, 1));
  o->gen.consts[0] = 7;
  EXPECT_EQ(dotvalue(100, o, 0, tva), 7);
}

TEST_F(Dots, LogicalConstraintValueIsItsTruth) {
  // c[1] holds 1 < 2, c[2] 3 < 2: val and val_num are 1 and 0.
  c->gen.logexpr = static_cast<expr**>(new_mblk(c->gen.member_class, 1));
  c->gen.logexpr[0] = new_expr(opword(LT, EF_NUMERIC), new_num(1), new_num(2));
  c->gen.logexpr[1] = new_expr(opword(LT, EF_NUMERIC), new_num(3), new_num(2));
  set_trans_state(stage::PRESOLVED);
  EXPECT_EQ(dotvalue(106, c, 0, tva), 1);
  EXPECT_EQ(dotvalue(107, c, 1, tva), 0);
  ldelete(c->gen.logexpr[0]);
  ldelete(c->gen.logexpr[1]);
}

TEST_F(Dots, VariableCodesOfTheSolution) {
  // Presolved: x[1] integer, sent, value 2 in 0 .. 10, reduced cost 2;
  // x[2] a defined variable substituted out (body row 0, dual 7); x[3]
  // settled by presolve.
  double lb[3] = {0, 0, negInfinity}, ub[3] = {10, 10, Infinity};
  double vals[3] = {2, 5, 1}, session_rc[3] = {2, 0, -3}, duals[1] = {7};
  int32_t pos[3] = {0, 1, 2}, dv_cmap[3] = {0, 1, 0};
  uint16_t status[3] = {VF_INTEGER, DV_NONLIN, DV_SETTLED};
  var_dom doms[3] = {{nullptr, x->gen.members}, {}, {}};
  ac->var_lb = lb;
  ac->var_ub = ub;
  ac->var_init_val = vals;
  ac->var_rc = session_rc;
  ac->var_pos = pos;
  ac->var_status = status;
  ac->dv_cmap = dv_cmap;
  ac->var_domain = doms;
  ac->con_duals = duals;
  ac->n_var = 3;
  ac->n_con = 1;
  ac->n_var_sent = 1;
  ac->n_subst_var = 1;
  set_trans_state(stage::PRESOLVED);
  // Codes: domain 1, int 2, rc 12, lrc 13, urc 14, init 15, init0 16,
  // dual 20, astatus_num 43, status_num 44.
  const int codes[] = {1, 2, 12, 13, 14, 15, 16, 20, 43, 44};
  // init0 is the declared initial value where no data gave one.
  const double want[3][10] = {{2, 1, 2, 2, 0, 3, 3, 0, 0, 0},
                              {0, 0, 0, 0, 0, 0, 0, 7, 4, 4},
                              {0, 0, -3, 0, 0, 0, 0, 0, 2, 2}};
  for (int k = 0; k < 3; ++k)
    for (size_t i = 0; i < std::size(codes); ++i)
      EXPECT_EQ(dot(codes[i], k), want[k][i])
          << "member " << k << " code " << codes[i];
  relax_integrality = 1;
  EXPECT_EQ(dot(2, 0), 0);
  relax_integrality = 0;
  // init0 is what data gave (member 1 only here); init the generated one.
  double data[1] = {9};
  x->vals = data;
  x->nvals = 1;
  EXPECT_EQ(dot(16, 0), 9);
  EXPECT_EQ(dot(16, 1), 0);
  EXPECT_EQ(dot(15, 0), 3);
  x->vals = nullptr;
  x->nvals = 0;
  // astatus 45 and status 46: the status table's name; in the problem,
  // status is the solver's (sstatus, none here).
  for (auto [code, k, want] : {std::tuple{45, 0, "in"},
                               {45, 1, "sub"},
                               {46, 2, "pre"},
                               {46, 0, "none"}}) {
    cstr* t = sdotvalue(code, x, k, tva);
    EXPECT_STREQ(t->text(), want) << code << " " << k;
    zap_cstr(&t);
  }
}

TEST_F(Dots, ComplementarityRowsBySide) {
  // cc[1] dropped; cc[2] is the problem's first pair, rows 3 and 4 with
  // duals 6 and 8.  Slots 2k (left) and 2k + 1 (right): bounds 0 .. inf,
  // bodies 1, 2 (cc[1]) and 4, 3 (cc[2]).
  auto* cc = static_cast<constr*>(decl("cc"));
  give_members(cc, {1, 2}, 3);
  cc->gen.member_class = htcl(8 * 4);
  cc->flags = (cc->flags & ~uint64_t(0xb)) | CV_TWOSLOTS;  // one-sided
  figalloc(cc);
  auto dbl = [&] {
    return static_cast<double*>(new_mblk(cc->gen.member_class, 1));
  };
  cc->gen.lb = dbl();
  cc->gen.ub = dbl();
  cc->gen.consts = dbl();
  const double body[4] = {1, 2, 4, 3};
  for (int s = 0; s < 4; ++s)
    cc->gen.lb[s] = 0, cc->gen.ub[s] = Infinity, cc->gen.consts[s] = -body[s];
  cc->gen.member_status[0] = cc->gen.member_status[1] = GS_DROPPED;
  cc->gen.n_in_prob = 1;
  double duals[5] = {0, 0, 0, 6, 8};
  ac->con_duals = duals;
  ac->n_con = 5;
  set_trans_state(stage::PRESOLVED);
  // Codes: Llb 47, Rub 71, Lbody 55, Rbody 78, Ldual 59, Rdual 82, Lno 64,
  // Rno 87, slack 93, astatus_num 43.
  const int codes[] = {47, 71, 55, 78, 59, 82, 64, 87, 93, 43};
  const double I = Infinity;
  const double want[2][10] = {{0, I, 1, 2, 0, 0, 0, 0, 1, 1},
                              {0, I, 4, 3, 6, 8, 4, 5, 3, 0}};
  for (int k = 0; k < 2; ++k)
    for (size_t i = 0; i < std::size(codes); ++i)
      EXPECT_EQ(dotvalue(codes[i], cc, k, tva), want[k][i])
          << "member " << k << " code " << codes[i];
  cstr* t = sdotvalue(68, cc, 0, tva);  // Lastatus of the dropped member
  EXPECT_STREQ(t->text(), "drop");
  zap_cstr(&t);
}

TEST_F(Dots, NumbersOfObjectivesAndLogicalConstraints) {
  // Rows: c[1] .. c[3] are 0 .. 2, objectives o and m objectives 0 and 1
  // after them, sent m first.  c holds logical constraints: c[3] is sent in the algebraic
  // block (position 0), c[2] first in the logical block, c[1] removed.
  auto* o = static_cast<constr*>(decl("o"));
  auto* m = static_cast<constr*>(decl("m"));
  give_member(o, 0);
  give_member(m, 1);
  int32_t obj_order[2] = {1, 0}, pos[3] = {3, 1, 0};
  ac->obj_order = obj_order;
  ac->con_pos = pos;
  ac->n_con = 3;
  ac->n_obj = 2;
  ac->n_con_sent = 1;
  ac->n_logical_sent = 1;
  c->gen.logexpr = static_cast<expr**>(new_mblk(c->gen.member_class, 1));
  // Objective no 101, sno 102.
  EXPECT_EQ(dotvalue(101, o, 0, tva), 1);
  EXPECT_EQ(dotvalue(102, o, 0, tva), 2);
  EXPECT_EQ(dotvalue(101, m, 0, tva), 2);
  EXPECT_EQ(dotvalue(102, m, 0, tva), 1);
  // Logical no 103, lno 104, sno 105.
  const double want[3][3] = {{1, 0, 0}, {2, 1, 0}, {3, 0, 1}};
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(dotvalue(103 + i, c, k, tva), want[k][i])
          << "member " << k << " code " << 103 + i;
  del_mblk(c->gen.member_class, c->gen.logexpr);
  c->gen.logexpr = nullptr;
}

TEST_F(Dots, ProblemSolveRecord) {
  auto* p = static_cast<problem*>(decl("P"));
  auto text = [&](int code) {
    cstr* t = sdotvalue(code, p, 0, tva);
    std::string r = t->text();
    zap_cstr(&t);
    return r;
  };
  // exitcode 111, result_num 112, message 113, result 114.
  EXPECT_EQ(dotvalue(111, p, 0, tva), -1);
  EXPECT_EQ(dotvalue(112, p, 0, tva), -1);
  EXPECT_EQ(text(114), "?");
  objsolve rec{.result_num = 200, .exitcode = 3,
               .result = new_cstring("infeasible"),
               .message = new_cstring("no feasible point")};
  p->solves = &rec;
  EXPECT_EQ(dotvalue(111, p, 0, tva), 3);
  EXPECT_EQ(dotvalue(112, p, 0, tva), 200);
  EXPECT_EQ(text(113), "no feasible point");
  EXPECT_EQ(text(114), "infeasible");
  p->solves = nullptr;
  zap_cstr(&rec.result);
  zap_cstr(&rec.message);
}

TEST_F(Dots, ReadThroughTheCommands) {
  // The dot forms of the language reach the same values of entities the
  // commands generate; an entity not generated (its set has no data) is
  // refused, a problem never is.
  parse_text(
      "var w {i in 1..3} >= 0 <= 10 := if i = 1 then 3;\n"
      "minimize o2: w[1]; maximize m2: w[2];\n"
      "set S; subject to d {i in S}: w[1] >= i;\n");
  // The fixture's two complementarity conditions over six variables make
  // presolve report a nonsquare system; that message is not tested here.
  compl_warn = 0;
  EXPECT_EQ(print("w[1].lb0, w[2].ub0, w[1].init, o2.sense, m2.sense_num"),
            "0 10 3 minimize 1\n");
  compl_warn = 1;
  EXPECT_EQ(print("P.result_num, P.message"), "-1 ?\n");
  EXPECT_EQ(print("d[1].lb"), "\tungenerated constraint d\n");
  tva = new_tva();  // the commands' clean-up took the fixture's
}

TEST_F(Dots, PrintingOnlyCodeIsAnError) {
  // An evaluation error, not a bug (how the fixture's session then ends
  // is not this test's concern).
  auto r = test::run_captured([&] { dotvalue(110, c, 0, tva); });
  EXPECT_EQ(r.err.find("Bug"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("suffix .val has no value here"), std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace vexo
