// Instance names: the text of a member's name through xwho and namesub,
// the tails of complementarity rows, the name table's growth, and counted
// strings of symbolic values.
#include "instance/names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/values.h"
#include "instance/instance_fixture.h"
#include "presolve/linadd.h"
#include "support/pool.h"
#include "support/text.h"
#include "test_util.h"

namespace vexo {
namespace {

using test::InstanceTest;

class Names : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    parse_text("set A; set B; var x {A, B}; var y;");
  }

  // The name of x with the subscripts (a and b: a number when it reads as
  // one, else a string), or of y when both are null.
  xname name_of(const char* a, const char* b, const char* tail = nullptr) {
    setmem* subs = nullptr;
    if (a) {
      set* m = set_enum(new_enum(), 2);
      symbol* t[2] = {sub(a), sub(b)};
      set_addmem(m, t);
      subs = m->first;
    }
    return {decl(a ? "x" : "y"), subs, tail};
  }
  static symbol* sub(const char* s) {
    char* end;
    double d = std::strtod(s, &end);
    return *s && !*end ? Number(d) : Symbol(s, 1);
  }
};

TEST_F(Names, XwhoAndNamesubWriteTheSameText) {
  std::string q4000(4000, '\'');
  std::string mixed = std::string(2000, '\'') + std::string(2000, '"');
  std::string lines(4000, '\n');
  struct {
    const char* a;
    const char* b;
    std::string text;
  } cases[] = {
      {nullptr, nullptr, "y"},
      {"1", "a b", "x[1,'a b']"},
      {"2.5", "c", "x[2.5,'c']"},
      {"it's", "1", "x[\"it's\",1]"},
      {"say \"hi\"", "1", "x['say \"hi\"',1]"},
      {"'\"", "1", "x['''\"',1]"},
      {"a\nb", "1", "x['a\\\nb',1]"},
      {"", "1", "x['',1]"},
      {q4000.c_str(), "1", "x[\"" + q4000 + "\",1]"},
      {mixed.c_str(), "1",
       "x['" + std::string(4000, '\'') + std::string(2000, '"') + "',1]"},
  };
  charblk* cb = nullptr;
  for (auto& c : cases) {
    xname n = name_of(c.a, c.b);
    EXPECT_EQ(xwho(&n), c.text);
    EXPECT_EQ(namesub(&cb, &n, 0), c.text);
  }
  // Newlines take a backslash each: the name is more than one and a half
  // times the subscript.
  std::string escaped;
  for (size_t i = 0; i < lines.size(); ++i) escaped += "\\\n";
  xname n = name_of(lines.c_str(), "1");
  EXPECT_EQ(xwho(&n), "x['" + escaped + "',1]");
  EXPECT_EQ(size_t(maxnamelen), 8007u);
  EXPECT_EQ(namesub(&cb, &n, 0), "x['" + escaped + "',1]");
  cbfree(cb);
}

TEST_F(Names, TailsFollowTheKind) {
  charblk* cb = nullptr;
  xname left = name_of("1", "2", Left_suf);
  xname scalar = name_of(nullptr, nullptr, Right_suf);
  EXPECT_STREQ(xwho(&left), "x[1,2].L");
  EXPECT_STREQ(xwho(&scalar), "y.R");
  want_suffix[2] = 0;
  EXPECT_STREQ(namesub(&cb, &left, 2), "x[1,2]");
  // A scalar name without its tail is the declaration's own text.
  EXPECT_EQ(namesub(&cb, &scalar, 2), decl("y")->name->name);
  EXPECT_STREQ(namesub(&cb, &left, 8), "x[1,2].L");
  EXPECT_STREQ(namesub(&cb, &scalar, 8), "y.R");
  // Texts kept in the chain stay while later ones are made.
  const char* kept = namesub(&cb, &left, 8);
  for (int i = 0; i < 500; ++i) namesub(&cb, &left, 8);
  EXPECT_STREQ(kept, "x[1,2].L");
  cbfree(cb);
}

// A row or column presolve adds has no declaration: its tail is the whole
// name, whatever want_suffix says, and a numeric subscript follows it.
TEST_F(Names, GeneratedNamesHaveNoDeclaration) {
  charblk* cb = nullptr;
  set* m = set_enum(new_enum(), 1);
  symbol* t[1] = {Number(3)};
  set_addmem(m, t);
  xname scalar{nullptr, nullptr, "(c[2]@x[1]@def)"};
  xname indexed{nullptr, m->first, "(c[2]@x[1]@lambda_2)"};
  want_suffix[0] = 0;
  EXPECT_STREQ(xwho(&scalar), "(c[2]@x[1]@def)");
  EXPECT_STREQ(xwho(&indexed), "(c[2]@x[1]@lambda_2)[3]");
  EXPECT_STREQ(namesub(&cb, &scalar, 0), "(c[2]@x[1]@def)");
  EXPECT_STREQ(namesub(&cb, &indexed, 0), "(c[2]@x[1]@lambda_2)[3]");
  want_suffix[0] = 1;
  EXPECT_STREQ(namesub(&cb, &indexed, 0), "(c[2]@x[1]@lambda_2)[3]");
  cbfree(cb);
}

// A name keeps its declaration, member and tail in two words: each
// combination that is made reads back as made, compares equal only to
// itself, and writes its own text.  A tail with the text ".L" that is not
// Left_suf itself stays that text; an all-zero name (a zeroed array's) is
// the name with none of the three.  Presolve's recipes with a numeric
// subscript of its own (sm_gen) or none take the short way to the same
// words.
TEST_F(Names, EveryCombinationReadsBackAsMade) {
  xname x1a = name_of("1", "a");
  setmem* m = x1a.subs();
  set* g = set_enum(new_enum(), 1);
  symbol* t[1] = {Number(3)};
  set_addmem(g, t);
  setmem* gm = g->first;
  char own_l[] = ".L";
  xnode *x = decl("x"), *y = decl("y");
  xname yn{y, nullptr, nullptr};
  static constexpr gen_tags tags = make_gen_tags(3u, "def", "lambda");
  const gen_names y_names = dname_tags(&yn, nullptr, 1, tags);
  const char* def = y_names.at(0);
  const char* lam = y_names.at(1);
  setmem* three = sm_gen(3);
  struct {
    xnode* decl;
    setmem* subs;
    const char* tail;
    const char* text;  // null: not written
  } cases[] = {
      {x, m, nullptr, "x[1,'a']"},
      {x, m, Left_suf, "x[1,'a'].L"},
      {x, m, Right_suf, "x[1,'a'].R"},
      {x, m, "$cv", "x[1,'a']$cv"},
      {y, nullptr, nullptr, "y"},
      {y, nullptr, Left_suf, "y.L"},
      {y, nullptr, own_l, "y.L"},
      {y, nullptr, "$cv", "y$cv"},
      {nullptr, gm, "(c@w@lambda)", "(c@w@lambda)[3]"},
      {nullptr, gm, Left_suf, ".L[3]"},
      {nullptr, nullptr, "(c@def)", "(c@def)"},
      {nullptr, three, lam, "(y@lambda)[3]"},
      {nullptr, gm, lam, "(y@lambda)[3]"},
      {nullptr, nullptr, def, "(y@def)"},
      {nullptr, gm, nullptr, nullptr},
      {nullptr, nullptr, nullptr, nullptr},
  };
  std::vector<xname> made;
  for (auto& c : cases) {
    xname n{c.decl, c.subs, c.tail};
    EXPECT_EQ(n.decl(), c.decl);
    EXPECT_EQ(n.subs(), c.subs);
    EXPECT_EQ(n.tail(), c.tail);
    if (c.text) {
      EXPECT_STREQ(xwho(&n), c.text);
    }
    if (gen_tail(c.tail) && c.subs != gm) {
      EXPECT_EQ(c.subs ? xname::generated_member(c.subs->ord, c.tail)
                       : xname::generated_tail(c.tail),
                n);
    }
    made.push_back(n);
  }
  for (size_t i = 0; i < made.size(); ++i)
    for (size_t j = 0; j < made.size(); ++j)
      EXPECT_EQ(made[i] == made[j], i == j) << i << " " << j;
  // Made again, each name has the same words.
  for (size_t i = 0; i < made.size(); ++i)
    EXPECT_EQ(made[i], (xname{cases[i].decl, cases[i].subs, cases[i].tail}));
  xname zero;
  std::memset(static_cast<void*>(&zero), 0, sizeof zero);
  EXPECT_TRUE(zero == made.back() && zero == xname{});
  gen_names_free();
}

// Declarations and tails are numbered once each, however many names
// share them, and the numbers hold while more are numbered.
TEST_F(Names, HeadsAreNumberedOnce) {
  std::vector<std::string> tails;
  for (int i = 0; i < 3000; ++i) tails.push_back("$t" + std::to_string(i));
  xnode *x = decl("x"), *y = decl("y");
  std::vector<xname> first;
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 3000; ++i) {
      xname n{i % 2 ? x : y, nullptr, tails[size_t(i)].c_str()};
      if (!round) {
        first.push_back(n);
        continue;
      }
      EXPECT_EQ(n, first[size_t(i)]);
      EXPECT_EQ(n.decl(), i % 2 ? x : y);
      EXPECT_EQ(n.tail(), tails[size_t(i)].c_str());
    }
  EXPECT_EQ((xname{x, nullptr, nullptr}), (xname{x, nullptr, nullptr}));
  EXPECT_NE((xname{x, nullptr, nullptr}), (xname{y, nullptr, nullptr}));
  // A member that is not a set's node is a bug.
  symbol* own[3] = {};
  auto r = test::run_captured(
      [&] { xname(x, reinterpret_cast<setmem*>(own), nullptr); });
  EXPECT_TRUE(r.exited && r.code == 2);
  EXPECT_NE(r.err.find("Bug"), std::string::npos) << r.err;
}

TEST_F(Names, TheNameTableGrowsAndVnameFollows) {
  int32_t k = 0;
  xname* a = nullptr;
  nam_upgrade(1, 0, &k, &a);
  ASSERT_NE(a, nullptr);
  a[0] = name_of(nullptr, nullptr);
  Vname = a;
  xname* same = a;
  nam_upgrade(1, 1, &k, &a);
  EXPECT_EQ(a, same) << "the class holds it already";
  nam_upgrade(40, 1, &k, &a);
  EXPECT_EQ(k, htcl(40 * sizeof(xname)));
  EXPECT_EQ(Vname, a);
  EXPECT_EQ(a[0].decl(), decl("y"));
  EXPECT_EQ(a[39].decl(), nullptr);
  del_mblk(k, a);
  Vname = nullptr;
}

}  // namespace
}  // namespace vexo
