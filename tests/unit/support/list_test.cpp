#include "support/list.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "frontend/expr.h"
#include "session/execute.h"
#include "session/startup.h"
#include "support/machine.h"
#include "support/symbol.h"
#include "test_util.h"

namespace vexo {
namespace {

// Cells on the free list from its head.
std::vector<list*> free_cells() {
  std::vector<list*> v;
  for (list* c = list_free_list; c; c = c->next) v.push_back(c);
  return v;
}

TEST(List, DeletingFirstCellFreesChainFirstOnTop) {
  list* c = new_list(nullptr, nullptr);
  list* b = new_list(c, nullptr);
  list* a = new_list_int(b, 77);
  list* old_head = list_free_list;
  delete a;
  std::vector<list*> f = free_cells();
  ASSERT_GE(f.size(), 3u);
  EXPECT_EQ(f[0], a);
  EXPECT_EQ(f[1], b);
  EXPECT_EQ(f[2], c);
  EXPECT_EQ(c->next, old_head);
  // The last freed cell comes back first, its item as it was.
  list* x = static_cast<list*>(list::operator new(sizeof(list)));
  EXPECT_EQ(x, a);
  EXPECT_EQ(x->item.i, 77);
  EXPECT_EQ(list_free_list, b);
  // A cell cut out of its chain just before the release goes back alone.
  x->next = new_list(nullptr, nullptr);  // takes b
  list* head = list_free_list;
  free_list(x->next);
  x->next = nullptr;
  delete x;
  f = free_cells();  // read through the list: x itself is released
  ASSERT_GE(f.size(), 2u);
  EXPECT_EQ(f[0], x);
  EXPECT_EQ(f[1], b);
  EXPECT_EQ(b->next, head);
}

TEST(List, FreshCellIsZeroed) {
  list_free_list = nullptr;
  list* x = static_cast<list*>(list::operator new(sizeof(list)));
  EXPECT_EQ(x->next, nullptr);
  EXPECT_EQ(x->item.p, nullptr);
  delete x;
}

TEST(List, ReverseAndLength) {
  EXPECT_EQ(reverse(static_cast<list*>(nullptr)), nullptr);
  EXPECT_EQ(listlen(nullptr), 0);
  list* a = new_list_int(nullptr, 1);
  a = new_list_int(a, 2);
  a = new_list_int(a, 3);  // 3, 2, 1
  EXPECT_EQ(listlen(a), 3);
  a = reverse(a);
  EXPECT_EQ(a->item.i, 1);
  EXPECT_EQ(a->next->item.i, 2);
  EXPECT_EQ(a->next->next->item.i, 3);
  EXPECT_EQ(a->next->next->next, nullptr);
  delete a;
}

TEST(List, TulistPutsElementsInSourceOrder) {
  expr* a = new_num(1);
  expr* b = new_num(2);
  expr* c = new_num(3);
  c->next = b;  // the parser's order: newest first
  b->next = a;
  list* rest = new_list(nullptr, nullptr);
  list* t = tulist(rest, c);
  EXPECT_EQ(t->next, rest);
  std::vector<double> v;
  for (expr* x = t->item.e; x; x = x->next) v.push_back(x->L.d);
  EXPECT_EQ(v, (std::vector<double>{1, 2, 3}));
  delete t;
}

// The placeholder of an undeclared name (OP_NAME) is replaced, here by
// the number 0 that single-stepping gives after the message.
TEST(List, TulistReplacesPlaceholders) {
  if (!Stderr) Init_Stderr();
  init_modules(1);
  single_step = 1;
  expr* a = new_num(1);
  expr* p = new_expr(opword(OP_NAME), Symbol("zz", 1));
  expr* c = new_num(3);
  c->next = p;  // the parser's order: newest first
  p->next = a;
  list* t = nullptr;
  auto r = test::run_captured([&] { t = tulist(nullptr, c); });
  single_step = 0;
  EXPECT_NE(r.err.find("zz is not defined"), std::string::npos) << r.err;
  ASSERT_NE(t, nullptr);
  std::vector<double> v;
  for (expr* x = t->item.e; x; x = x->next) v.push_back(x->L.d);
  EXPECT_EQ(v, (std::vector<double>{1, 0, 3}));
  delete t;
}

}  // namespace
}  // namespace vexo
