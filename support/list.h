// List cells and tuple lists.
//
// A list cell is a two-word link record from a free list, used for every
// short chain the system builds (tuple lists, comparison chains, within
// lists, check lists, clean-up lists and the lexical context stack,
// frontend/ctxstack.h).
#ifndef VEXO_SUPPORT_LIST_H
#define VEXO_SUPPORT_LIST_H

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace vexo {

struct list;
struct expr;
struct symbol;
struct set;
struct set_spec;
struct xnode;
struct dummy;

// The element of a cell: a pointer, or a 32-bit integer in the low half
// (the context stack keeps an offset there, comparison chains an op word).
union list_item {
  void* p;
  expr* e;
  symbol* sym;
  set* s;
  list* l;
  dummy* d;
  int32_t i;
  int64_t n;
};

struct list {
  list* next;      // next cell, null at the end
  list_item item;  // set by whoever takes the cell

  // The head of list_free_list, unlinked, or a fresh zeroed cell from the
  // arena when the free list is empty.  A recycled cell keeps its old
  // fields.  The size is not consulted.
  static void* operator new(size_t size);
  // delete c: returns the cell and every cell after it to the free list
  // (the last cell of the chain links to the old head, c becomes the head),
  // so deleting the first cell of a chain frees the whole chain; null does
  // nothing.  A destroying delete, so that what the caller stored into the
  // cell just before (such as a cleared next) is what the release sees.
  static void operator delete(list* c, std::destroying_delete_t);
  // Only for a new-expression whose initialisation failed: the raw cell
  // alone goes back to the free list.
  static void operator delete(void* p);
};
static_assert(std::is_trivially_destructible_v<list> && sizeof(list) == 16,
              "list cells are plain pool records");

// Head of the free cells, chained through next.
extern list* list_free_list;
// Start-up (also after `reset`, which frees the arena the cells live in):
// empties list_free_list.
void list_reset();

// A cell {next, item}, taken by the rule of list::operator new.
inline list* new_list(list* next, void* item) {
  list* c = static_cast<list*>(list::operator new(sizeof(list)));
  c->next = next;
  c->item.p = item;
  return c;
}
// A cell whose item is an integer (written sign-extended over the word).
inline list* new_list_int(list* next, int32_t item) {
  list* c = static_cast<list*>(list::operator new(sizeof(list)));
  c->next = next;
  c->item.n = item;
  return c;
}
// Frees first and the cells after it (delete first).
inline void free_list(list* first) { delete first; }

// Reverses a chain in place through its first word and returns the new
// first record; null gives null.  Works for any record chained through its
// first word (list cells, expression nodes, Index entries).
void* reverse(void* first);
template <class T>
T* reverse(T* first) {
  return static_cast<T*>(reverse(static_cast<void*>(first)));
}
// Number of records in a chain linked through the first word; 0 for null.
int32_t listlen(const void* first);

// One tuple of a tuple list: elements is the parser's chain of expression
// nodes in reverse order; returns a new cell {next: rest, item: the chain in
// source order}.  Each element passes through undeclared_elem
// (frontend/expr.h) on the way, which replaces the placeholder of an
// undeclared name (may raise an error).
list* tulist(list* rest, expr* elements);

}  // namespace vexo

#endif  // VEXO_SUPPORT_LIST_H
