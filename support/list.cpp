// List cells and tuple lists.
#include "support/list.h"

#include <cstring>

#include "frontend/frontend.h"
#include "support/pool.h"

namespace vexo {

list* list_free_list;

void list_reset() { list_free_list = nullptr; }

void* list::operator new(size_t) {
  list* c = list_free_list;
  if (!c) return mem(sizeof(list));
  pool_take(c, sizeof(list));
  list_free_list = c->next;
  return c;
}

static void put_list(void* p, int) {
  list* c = static_cast<list*>(p);
  c->next = list_free_list;
  list_free_list = c;
}

void list::operator delete(list* c, std::destroying_delete_t) {
  if (c) pool_free_chain(c, &list_free_list, sizeof(list), put_list);
}

void list::operator delete(void* p) {
  if (p) pool_free(p, sizeof(list), p, put_list);
}

// The link of a record chained through its first word, whatever its type
// (copied bytewise, so any record type may be walked).
static void* link_of(const void* x) {
  void* next;
  std::memcpy(&next, x, sizeof next);
  return next;
}
static void set_link(void* x, void* next) {
  std::memcpy(x, &next, sizeof next);
}

void* reverse(void* first) {
  void* done = nullptr;
  for (void* x = first; x;) {
    void* rest = link_of(x);
    set_link(x, done);
    done = x;
    x = rest;
  }
  return done;
}

int32_t listlen(const void* first) {
  int32_t n = 0;
  for (const void* x = first; x; x = link_of(x)) ++n;
  return n;
}

list* tulist(list* rest, expr* elements) {
  void* done = nullptr;
  for (void* x = elements; x;) {
    void* after = link_of(x);
    // The filter sees the element cut out of the chain, so that freeing a
    // placeholder frees only it.
    set_link(x, nullptr);
    void* y = undeclared_elem(static_cast<expr*>(x));
    set_link(y, done);
    done = y;
    x = after;
  }
  return new_list(rest, done);
}

}  // namespace vexo
