#include "eval/set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/tva.h"
#include "frontend/frontend_fixture.h"
#include "session/startup.h"
#include "support/pool.h"
#include "support/scratch.h"
#include "support/symbol.h"
#include "test_util.h"

namespace vexo {
namespace {

class SetStore : public ::testing::Test {
 protected:
  void SetUp() override { test::start_session(); }
  static symbol* sym(const std::string& s) { return Symbol(s.c_str(), 1); }
  static std::vector<symbol*> members(set* s) {
    std::vector<symbol*> v;
    int ord = 0;
    for (setmem* m = s->first; m; m = snext(m)) {
      EXPECT_EQ(m->ord, ord++);
      v.push_back(m->tup()[0]);
    }
    EXPECT_EQ(static_cast<int>(v.size()), s->nmem);
    return v;
  }
};

TEST_F(SetStore, MembersKeepInsertionOrderAndOrdinals) {
  set* s = set_enum(new_enum(), 1);
  EXPECT_EQ(s->sclass, SC_ENUM);
  EXPECT_EQ(s->kind, SET_KIND);
  EXPECT_EQ(s->refcnt, 1);
  EXPECT_EQ(s->nmem, 0);
  std::vector<symbol*> in = {sym("c"), sym("a"), Number(7), sym("b"),
                             Number(2.5)};
  const int buckets[] = {2, 2, 4, 4, 8};
  for (size_t i = 0; i < in.size(); i++) {
    EXPECT_EQ(set_addmem(s, &in[i]), 0);
    EXPECT_EQ(s->mask + 1, buckets[i]) << "after member " << i + 1;
  }
  EXPECT_EQ(set_addmem(s, &in[1]), 1);  // present: nothing changes
  EXPECT_EQ(members(s), in);
  for (size_t i = 0; i < in.size(); i++) {
    setmem* m = nullptr;
    EXPECT_EQ(set_lookup(s, &in[i], &m), static_cast<int64_t>(i));
    EXPECT_EQ(m->tup()[0], in[i]);
    EXPECT_EQ(set_in(s, &in[i], nullptr), static_cast<int64_t>(i));
  }
  symbol* absent = sym("zz");
  setmem* m = s->first;
  EXPECT_EQ(set_lookup(s, &absent, &m), -1);
  EXPECT_EQ(m, nullptr);
  EXPECT_EQ(prevlookup(s, &absent), nullptr);
  uint32_t* link = prevlookup(s, &in[3]);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(setmem_at(*link)->tup()[0], in[3]);
}

TEST_F(SetStore, TableSizesForExpectedCounts) {
  set* s = set_enum(new_enum(), 1);
  const int cases[][2] = {{0, 1}, {1, 2}, {2, 2}, {5, 8}, {8, 8}, {9, 16}};
  for (auto& c : cases) {
    s->new_htab(c[0]);
    EXPECT_EQ(s->mask + 1, c[1]) << "n = " << c[0];
    EXPECT_EQ(1 << s->k, c[1]);
  }
}

TEST_F(SetStore, LookupsAfterGrowthFindEveryMember) {
  // Pairs (name, number) as two-component tuples, so that the multiplier of
  // the hash changes with every growth.
  set* s = set_enum(new_enum(), 2);
  const int n = 50000;
  std::vector<symbol*> names;
  for (int i = 0; i < n; i++) names.push_back(sym("m" + std::to_string(i)));
  for (int i = 0; i < n; i++) {
    symbol* t[2] = {names[i], Number(i % 97)};
    ASSERT_EQ(set_addmem(s, t), 0);
  }
  EXPECT_EQ(s->nmem, n);
  EXPECT_EQ(s->mask + 1, 65536);
  for (int i = 0; i < n; i++) {
    symbol* t[2] = {names[i], Number(i % 97)};
    ASSERT_EQ(set_in(s, t, nullptr), i);
    symbol* u[2] = {names[i], Number(i % 97 + 1)};
    ASSERT_EQ(set_in(s, u, nullptr), -1);
  }
}

TEST_F(SetStore, CopyBeforeChangeLeavesTheOriginalIntact) {
  set* s = set_enum(new_enum(), 1);
  std::vector<symbol*> in = {sym("x"), sym("y"), sym("z")};
  for (symbol*& t : in) set_addmem(s, &t);

  EXPECT_EQ(mutable_set(s), s);  // one holder: changed in place

  s->refcnt = 2;  // a second holder
  set* c = mutable_set(s);
  ASSERT_NE(c, s);
  EXPECT_EQ(c->sclass, SC_ENUM);
  EXPECT_EQ(c->refcnt, 1);
  EXPECT_EQ(s->refcnt, 1);
  EXPECT_EQ(members(c), in);
  symbol* w = sym("w");
  EXPECT_EQ(set_addmem(c, &w), 0);
  EXPECT_EQ(members(s), in);
  EXPECT_EQ(set_lookup(s, &w), -1);
  EXPECT_EQ(set_lookup(c, &w), 3);
}

TEST_F(SetStore, MemberAddedAgainAfterDeletionIsFound) {
  set* s = set_enum(new_enum(), 1);
  symbol* a = sym("a");
  symbol* b = sym("b");
  set_addmem(s, &a);
  set_addmem(s, &b);
  setmem* dead = nullptr;
  ASSERT_EQ(set_lookup(s, &a, &dead), 0);
  dead->ord = -1;  // what deleting code does
  EXPECT_EQ(set_lookup(s, &a), -1);
  EXPECT_EQ(set_addmem(s, &a), 0);
  setmem* live = nullptr;
  EXPECT_EQ(set_lookup(s, &a, &live), 2);
  EXPECT_NE(live, dead);
  EXPECT_EQ(shnext(dead), live);  // linked directly behind the dead node
  EXPECT_EQ(set_in(s, &a, nullptr), 2);
}

// A look-up first tries the member the last one found and the member after
// it.  Those answer only when they are live members of the set asked, with
// every component equal; anything else goes to the table.
TEST_F(SetStore, HintedMembersAnswerOnlyForTheirOwnTuple) {
  symbol* a = sym("a");
  symbol* b = sym("b");
  symbol* n1 = Number(1);
  symbol* n2 = Number(2);
  symbol* n3 = Number(3);
  set* s = set_enum(new_enum(), 2);
  symbol* in[4][2] = {{a, n1}, {a, n2}, {b, n1}, {b, n2}};
  for (auto& t : in) set_addmem(s, t);
  // In order, again, backwards, and one component away from the member
  // after the hinted one.
  for (int i : {0, 0, 1, 2, 3, 3, 2, 1, 0})
    EXPECT_EQ(set_lookup(s, in[i]), i) << "member " << i;
  symbol* near[][2] = {{a, n3}, {b, n3}, {n1, a}};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(set_lookup(s, in[i]), i);
    EXPECT_EQ(set_lookup(s, near[i]), -1) << "near " << i;
  }
  // A hinted member deleted answers no more.
  setmem* m = nullptr;
  ASSERT_EQ(set_lookup(s, in[1], &m), 1);
  m->ord = -1;
  EXPECT_EQ(set_lookup(s, in[1]), -1);
  EXPECT_EQ(set_lookup(s, in[2]), 2);
  m->ord = 1;

  // Another set with the same tuples in another order gives its own
  // ordinals, looked up in turns with s.
  set* r = set_enum(new_enum(), 2);
  for (int i = 3; i >= 0; --i) set_addmem(r, in[i]);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(set_lookup(s, in[i]), i);
    EXPECT_EQ(set_lookup(r, in[i]), 3 - i);
  }

  // s's members go and their nodes serve r2 for the same tuples; s,
  // filled again with others, must not take them for its own.
  ASSERT_EQ(set_lookup(s, in[2]), 2);
  free_members(s);
  EXPECT_EQ(s->hint, 0u);
  set* r2 = set_enum(new_enum(), 2);
  for (int i = 3; i >= 0; --i) set_addmem(r2, in[i]);
  symbol* other[2] = {b, n3};
  set_addmem(s, other);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(set_lookup(s, in[i]), -1) << "member " << i;
    EXPECT_EQ(set_lookup(r2, in[i]), 3 - i);
  }
  EXPECT_EQ(set_lookup(s, other), 0);

  // A set that shows another's members forgets its hint with them.
  set* d = set_enum(new_enum(), 2);
  free_members(d);
  set_adopt(d, r);
  ASSERT_EQ(set_lookup(d, in[1]), 2);
  EXPECT_NE(d->hint, 0u);
  set_adopt(d, s);
  EXPECT_EQ(d->hint, 0u);
  EXPECT_EQ(set_lookup(d, in[1]), -1);
  ASSERT_EQ(set_lookup(d, other), 0);
  drop_members(d);
  EXPECT_EQ(d->hint, 0u);
  sdelete(d);
  sdelete(r2);
  sdelete(r);
  sdelete(s);
}

// A set of another class whose order list is built without a table, as
// the generators of ranges and indexing expressions build it.
int calls_in = 0;
int class_in(set*, symbol**, TVA*) {
  calls_in++;
  return MEMBER_NO_ORD;
}
set* listed_set(const std::vector<symbol*>& v) {
  set* s = new_enum();
  s->kind = SET_KIND;
  s->sclass = SC_DB;
  s->refcnt = 1;
  s->arity = 1;
  s->in = class_in;
  for (symbol* t : v) {
    setmem* m = new_setmem(1);
    m->ord = 99;
    m->tup()[0] = t;
    if (s->last)
      set_snext(s->last, m);
    else
      s->first = m;
    s->last = m;
  }
  s->nmem = static_cast<int>(v.size());
  return s;
}

TEST_F(SetStore, TableBuiltOnFirstUseOnlyForSetsInUse) {
  std::vector<symbol*> v = {sym("p"), sym("q"), sym("r")};
  set* s = listed_set(v);
  calls_in = 0;
  EXPECT_EQ(set_in(s, &v[1], nullptr), MEMBER_NO_ORD);  // class test
  EXPECT_EQ(calls_in, 1);
  EXPECT_EQ(s->htab, nullptr);

  s->nuse = 1;
  EXPECT_EQ(set_in(s, &v[1], nullptr), 1);  // table built, renumbered
  EXPECT_EQ(calls_in, 1);
  ASSERT_NE(s->htab, nullptr);
  EXPECT_EQ(s->mask + 1, 4);
  EXPECT_EQ(members(s), v);
}

TEST_F(SetStore, WrongCountWhileBuildingATableIsReported) {
  set* s = listed_set({sym("p"), sym("q")});
  s->nmem = 3;
  s->nuse = 1;
  TVA* t = new_tva();
  auto r = test::run_captured([&] { s->makesettab(t); });
  del_tva(t);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 4);
  EXPECT_NE(r.err.find("wrong card (2 rather than 3) in set::maketab"),
            std::string::npos)
      << r.err;
}

TEST_F(SetStore, ReleaseRecyclesRecordsAndMembers) {
  set* s = set_enum(new_enum(), 1);
  symbol* a = sym("a");
  set_addmem(s, &a);
  setmem* m = s->first;
  s->refcnt = 2;
  sdelete(s);  // another holder remains
  EXPECT_EQ(s->refcnt, 1);
  EXPECT_EQ(set_lookup(s, &a), 0);
  sdelete(s);
  EXPECT_EQ(new_setmem(1), m);  // the member node is reused ...
  set* t = new_enum();          // ... and so is the record, zeroed
  EXPECT_EQ(t, s);
  EXPECT_EQ(t->first, nullptr);
  EXPECT_EQ(t->last, nullptr);
  EXPECT_EQ(t->htab, nullptr);
}

// Many members announced by set_reserve take their nodes from one block,
// in order; the nodes of a set given back serve the next one before any
// new memory is taken.
TEST_F(SetStore, ReservedMembersShareOneBlockAndAreReused) {
  constexpr int N = 5000;
  std::vector<symbol*> nums;
  for (int i = 0; i < N; ++i) nums.push_back(Number(i));
  auto fill = [&](set* s) {
    set_reserve(s, N);
    for (int i = 0; i < N; ++i) {
      symbol* t[2] = {nums[i], nums[N - 1 - i]};
      ASSERT_EQ(set_addmem(s, t), 0);
      ASSERT_EQ(set_addmem(s, t), 1);  // a duplicate takes no node
    }
  };
  set* s = set_enum(new_enum(), 2);
  fill(s);
  ASSERT_EQ(s->nmem, N);
  int ord = 0;
  size_t step = sizeof(setmem) + 2 * sizeof(symbol*);
  for (setmem* m = s->first; m; m = snext(m), ++ord) {
    ASSERT_EQ(m->ord, ord);
    ASSERT_EQ(m->tup()[0], nums[ord]);
    ASSERT_EQ(m->tup()[1], nums[N - 1 - ord]);
    if (m->next) {
      ASSERT_EQ(reinterpret_cast<char*>(snext(m)) - reinterpret_cast<char*>(m),
                static_cast<ptrdiff_t>(step));
    }
  }
  symbol* t[2] = {nums[7], nums[N - 8]};
  EXPECT_EQ(set_lookup(s, t), 7);
  sdelete(s);
  double before = mem_used();
  set* s2 = set_enum(new_enum(), 2);
  fill(s2);
  EXPECT_EQ(s2->nmem, N);
  EXPECT_LT(mem_used() - before, double(N) * double(step) / 2);
  EXPECT_EQ(set_lookup(s2, t), 7);
  sdelete(s2);
}

// Member nodes link by their numbers in the numbered arena, which the term
// pool shares: members of two arities made side by side over many blocks
// of the arena, with other records taken from it in between, all walk and
// look up; an emptied set is refilled from its old nodes; after `reset`
// the arena starts again on fresh pages, and no node from before comes
// back.
TEST_F(SetStore, MemberLinksHoldAcrossArenaBlocksRefillAndReset) {
  constexpr int N = 20000;
  std::vector<symbol*> nums;
  for (int i = 0; i < N; ++i) nums.push_back(Number(i));
  auto triple = [&](int i) {
    return std::vector<symbol*>{nums[i], nums[(i * 7) % N], nums[N - 1 - i]};
  };
  auto check = [&](set* one, set* three, bool reversed) {
    ASSERT_EQ(one->nmem, N);
    ASSERT_EQ(three->nmem, N);
    int i = 0;
    for (setmem* m = one->first; m; m = snext(m), ++i) {
      ASSERT_EQ(m->tup()[0], nums[reversed ? N - 1 - i : i]) << i;
      ASSERT_EQ(m->ord, i);
    }
    ASSERT_EQ(i, N);
    EXPECT_EQ(one->last->tup()[0], nums[reversed ? 0 : N - 1]);
    i = 0;
    for (setmem* m = three->first; m; m = snext(m), ++i)
      ASSERT_EQ(std::vector<symbol*>(m->tup(), m->tup() + 3), triple(i));
    for (int j = 0; j < N; ++j) {
      ASSERT_EQ(set_lookup(one, &nums[j]), reversed ? N - 1 - j : j);
      ASSERT_EQ(set_lookup(three, triple(j).data()), j);
    }
  };
  auto fill = [&](set* one, set* three, bool reversed) {
    for (int i = 0; i < N; ++i) {
      ASSERT_EQ(set_addmem(one, &nums[reversed ? N - 1 - i : i]), 0);
      ASSERT_EQ(set_addmem(three, triple(i).data()), 0);
      if (i % 500 == 0) narena_take(4096);  // as the term pool would
    }
  };
  // Members of a set made first use up the block of nodes that start-up
  // opened at the arena's start, so the nodes below lie past it: after
  // `reset` the arena starts again, and the first node made lies below them.
  set* earlier = set_enum(new_enum(), 1);
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(set_addmem(earlier, &nums[i]), 0);
  set* one = set_enum(new_enum(), 1);
  set* three = set_enum(new_enum(), 3);
  fill(one, three, false);
  check(one, three, false);

  free_members(one);
  free_members(three);
  EXPECT_EQ(one->first, nullptr);
  EXPECT_EQ(one->last, nullptr);
  set_enum(one, 1);
  set_enum(three, 3);
  double before = mem_used();
  fill(one, three, true);
  EXPECT_LT(mem_used() - before, double(N) * 4 * (4096.0 / 500) / 2)
      << "the refill takes the nodes given back";
  check(one, three, true);
  if (HasFatalFailure()) return;

  // `reset` frees the memory of the process: in a child of its own.
  uint32_t old_first = setmem_no(one->first);
  EXPECT_EXIT(
      {
        reset_modules();
        for (setmem* m : free_setmem) CHILD_CHECK(m == nullptr);
        set* a = set_enum(new_enum(), 1);
        set* b = set_enum(new_enum(), 3);
        fill(a, b, false);
        check(a, b, false);
        CHILD_CHECK(!HasFailure());
        CHILD_CHECK(setmem_no(a->first) < old_first);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Node numbers reach the first 32 GiB of the numbered arena: members
// made past that are reported as exhausted memory instead of being linked
// by numbers that wrap around.
TEST_F(SetStore, NodesBeyondTheReachOfTheirNumbersAreReported) {
  EXPECT_EXIT(
      {
        set* s = set_enum(new_enum(), 2);
        size_t used = size_t(static_cast<char*>(narena_take(16)) - narena_base);
        auto r = test::run_captured(
            [&] { narena_take((size_t{32} << 30) - used - 4096); });
        if (r.exited) _exit(0);  // the arena is smaller where memory is
        r = test::run_captured([&] {
          for (int i = 0; i < 10000; ++i) {
            symbol* t[2] = {Number(i), Number(i)};
            set_addmem(s, t);
          }
        });
        CHILD_CHECK(r.exited && r.code == 2);
        CHILD_CHECK(r.err.find("Too much memory used") != std::string::npos);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(SetStore, GenerationOfASetWithoutDataIsReported) {
  set* s = set_enum(new_enum(), 1);
  TVA* t = new_tva();
  auto r = test::run_captured([&] { set_genall(s, t); });
  del_tva(t);
  EXPECT_TRUE(r.exited);
  EXPECT_NE(r.err.find("enum_genall called!"), std::string::npos) << r.err;
}

TEST_F(SetStore, TuplesBeyondTheLimitAreABug) {
  auto r = test::run_captured([] { set_enum(new_enum(), TUPMAX + 1); });
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("arity 21 > TUPMAX = 20"), std::string::npos) << r.err;
}

// A set that lent its members shows them until they go, then lets go of
// them instead of freeing them: a holder of the lent set keeps them while
// the set is filled again in place.  Filling it while it shows them is a
// bug.
TEST_F(SetStore, LentMembersOutliveTheLendersRefill) {
  set* s = set_enum(new_enum(), 1);
  std::vector<symbol*> in = {sym("a"), sym("b"), sym("c")};
  for (symbol*& t : in) set_addmem(s, &t);
  set_ordidx(s, nullptr);
  set* w = set_lend(s);
  EXPECT_EQ(set_lend(s), w);
  EXPECT_EQ(members(w), in);
  EXPECT_EQ(s->first, w->first);
  EXPECT_EQ(s->ordidx, nullptr);  // the index went with the members
  EXPECT_EQ(set_lookup(s, &in[2]), 2);
  auto r = test::run_captured([&] { set_addmem(s, &in[0]); });
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("addmem of a set showing members it lent"),
            std::string::npos)
      << r.err;
  ++w->refcnt;  // a holder
  renew_members(s, 1);
  EXPECT_EQ(s->lender, nullptr);
  EXPECT_EQ(s->nmem, 0);
  symbol* d = sym("d");
  EXPECT_EQ(set_addmem(s, &d), 0);
  EXPECT_EQ(members(w), in);
  EXPECT_EQ(set_lookup(w, &in[1]), 1);
  EXPECT_EQ(set_lookup(w, &d), -1);
  EXPECT_EQ(w->refcnt, 1);
  sdelete(w);
  sdelete(s);
}

}  // namespace
}  // namespace vexo
