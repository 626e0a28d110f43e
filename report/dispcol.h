// The display command's columns: one item's values formatted, entry by
// entry, with the widths its layout needs, and the orderings that put the
// entries in display order.  A column lives for one displayed group.
#ifndef VEXO_REPORT_DISPCOL_H
#define VEXO_REPORT_DISPCOL_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace vexo {

struct convar;
struct expr;
struct num_format;
struct param;
struct set;
struct set_spec;
struct setmem;
struct symbol;
struct xnode;
struct TVA;

// The display width of a member: a number's text length, a string's
// quoted width (%q).
int symlen(const symbol* s);

// Where a column's entries keep their tuples, texts and ordinals: large
// chunks taken in turn, so an entry has no heap block of its own and what
// it points at never moves while the column lives.
class disp_store {
 public:
  disp_store() = default;
  disp_store(disp_store&&) = default;
  disp_store& operator=(disp_store&&) = default;
  disp_store(const disp_store&) = delete;
  disp_store& operator=(const disp_store&) = delete;

  // n bytes aligned for a pointer.  Inline: every entry takes its tuple
  // and text here, and a call per take showed in display's counts.
  void* take(size_t n) {
    n = (n + alignof(void*) - 1) & ~(alignof(void*) - 1);
    if (n > left_) new_chunk(n);
    void* r = at_;
    at_ += n;
    left_ -= n;
    return r;
  }
  const char* text(const char* s, size_t n);
  symbol** tuple(symbol* const* t, int n);

 private:
  static constexpr size_t CHUNK = 1 << 16;
  // A fresh chunk of at least n bytes, taken from next.
  void new_chunk(size_t n);
  std::vector<std::vector<char>> chunks_;
  char* at_ = nullptr;
  size_t left_ = 0;
};

// One entry of a column: its subscripts and its value's text, both in the
// column's store.
struct disp_entry {
  symbol** tup = nullptr;  // the column's arity subscripts
  const char* text = "";
  const int64_t* ordn = nullptr;  // ordinals at ordered positions, or -1
  int32_t split = -1;    // position of the first "." (or the end); -1: string
  int32_t len : 31 = 0;  // of text
  uint32_t nz : 1 = 0;
};
static_assert(sizeof(disp_entry) == 32, "a million entries take 32 MB");

// The widths of a column's values: B the widest part of a number before
// its split point, A from it, S the widest quoted string, T the larger of
// B + A and S.
struct value_widths {
  int B = 0, A = 0, S = 0, T = 0;
};

// One formatted column: its name (and the name's width), its entries in
// the order they were made, L the widest first subscript.
struct disp_column {
  std::string name;
  int namew = 0;
  std::deque<disp_entry> e;  // entries stay in place as the column grows
  disp_store store;
  int arity = 0;
  int L = 0;
  value_widths w;

  disp_entry& add(symbol* const* tup) {
    disp_entry& d = e.emplace_back();
    d.tup = store.tuple(tup, arity);
    return d;
  }
};

// Whether a and b have the same subscripts.
inline bool same_subscripts(const disp_entry* a, const disp_entry* b,
                            int arity) {
  return std::equal(a->tup, a->tup + arity, b->tup);
}

// The value of compiled expression x in context t into entry d of column
// c, in number format f.
void add_value(disp_column& c, disp_entry& d, expr* x, TVA* t,
               const num_format& f);

// What the command shows of one item, and how its entries are ordered.
enum disp_group_kind { G_SCALAR, G_1D, G_2D, G_MANY, G_SET, G_SETS };

struct disp_item {
  expr* e;                         // the item (compiled in place)
  std::string text;                // its text ("$k" for dummies of indexings)
  std::vector<std::string> texts;  // an indexed list: one per expression
  int arity;
};

// Items shown together in one layout.
struct disp_group {
  int kind;
  std::vector<disp_item> items;
};

// An indexed list of expressions (`{i in I} (a[i], b[i])`).
bool is_indexed_list(const expr* e);
// The declaration an item names as a whole entity, or null.
xnode* named_entity(const expr* e);
// Whether d is a variable, a constraint or an objective: a declaration
// whose generated members carry the values shown.
bool is_generated_kind(const xnode* d);
// The variable, constraint or objective an item shows as a whole, and
// through *code what of its members: -2 their values (a variable's value,
// a constraint's dual, an objective's or logical constraint's body), else
// the suffix code of the display form (an objective's built-in codes are
// negated there, -1 standing for its value).  Null for any other item.
convar* generated_item(const expr* e, int* code);
// Whether the item is a whole synonym array or a suffix on one.
bool is_synonym_item(const expr* e);

// For each position of an indexing, the generated set that orders it, or
// null.
std::vector<set*> n_ordby(set_spec* ss, TVA* t);
// Stores in each entry the ordinals of its ordered positions (-1 at the
// others); entries keep none when no position is ordered.
void num4sort(disp_column& c, const std::vector<set*>& ord);
// Sorts the entries by the positions of pos in turn (ordered positions by
// ordinal, the others by display_comp), keeping equal ones in order.
void d3sort(std::vector<disp_entry*>& v, const std::vector<int>& pos);
// 0 .. n-1.
std::vector<int> all_positions(int n);

// A numeric param's one-dimensional column read straight from its data, so
// that a column of a million entries stores nothing per entry.  It serves
// when the column's entries are, one for one, the live members of the
// param's data index in their order, already in display order, none left
// out as zero, and none ordered by an ordered set: open checks that and
// takes the widths; the layout then runs a cursor per output column over
// the data index, formatting each value as it is written.
class param_stream {
 public:
  // Whether item it can be streamed (widths taken), numbers in format f.
  bool open(const disp_item& it, TVA* t, const num_format& f);
  // The name, entry count and widths open found.
  const std::string& name() const { return name_; }
  size_t size() const { return n_; }
  int L() const { return L_; }
  int B() const { return B_; }
  int A() const { return A_; }
  // Puts a cursor at every rows-th entry: output column j starts at entry
  // j * rows.
  void start(size_t rows);
  // Entry e (taken in increasing order within each output column): the
  // cursor of its output column formats it and steps on.
  const disp_entry& next(int e);

 private:
  // Entry d_ for member m: its value's text (as a column writes it) in
  // text_.
  void format(setmem* m);

  param* p_ = nullptr;
  const num_format* fmt_ = nullptr;
  std::string name_, text_;
  size_t n_ = 0, rows_ = 1;
  int L_ = 0, B_ = 0, A_ = 0;
  std::vector<setmem*> cur_;  // a cursor per output column
  disp_entry d_;
};

// The column named `name` for item it: an entity's values over its
// indexing, a synonym array's over its synonym set, or an indexed list's
// expression k over the list's indexing; numbers in format f.  *ordp (when
// given) receives the sets that order the column's positions.  An
// interrupt (gotbreak) leaves the column short.
disp_column build_column(const disp_item& it, int k, const std::string& name,
                         TVA* t, const num_format& f, std::vector<set*>* ordp);

}  // namespace vexo

#endif  // VEXO_REPORT_DISPCOL_H
