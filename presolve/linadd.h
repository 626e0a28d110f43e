// Rows and columns that presolve adds to the collected problem: the
// linearisations of piecewise-linear terms (presolve/pllin.h) and of set
// domains (presolve/isdom.h), and the variables of complementarity
// conditions (presolve/compl.h).  Room is made first, for everything a
// phase will add (lin_reserve: every array of the problem grows once, the
// objectives move behind the new rows); the rows and columns are then
// filled in at their final numbers, and their terms join the column
// lists in row order.
#ifndef VEXO_PRESOLVE_LINADD_H
#define VEXO_PRESOLVE_LINADD_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "instance/ac.h"
#include "instance/varref.h"
#include "presolve/presolve.h"

namespace vexo {

struct Presolve;
struct xnode;
struct setmem;
struct symbol;

// Makes room for nrows more rows (after the constraints) and ncols more
// columns (kept, sent after the kept ones) at once; the room must be
// used up (lin_done) before more is made.
void lin_reserve(Presolve* P, int32_t nrows, int32_t ncols);
// Reports a bug unless the room made is used up.
void lin_done(const Presolve* P);

// Reports a bug: more rows (or columns) added than lin_reserve made room
// for.
[[noreturn]] void lin_overflow(bool rows);
// Reports a bug: so many terms counted for new columns, so many made.
[[noreturn]] void lin_count_bug(int counted, int made);
// Reports that a term of one of the m columns from j0 (their lists in
// terms, their names in names) has a coefficient that is infinite or NaN
// ("can't multiply <name> by Infinity" or "by NaN", after the location,
// for the first such term of the first such column), and abandons the
// command.
[[noreturn]] void lin_nonfinite(const vhead* terms, const xname* names,
                                int32_t j0, int32_t m);

// Fills the room made by lin_reserve, in order.
struct lin_add {
  Presolve* P;
  explicit lin_add(Presolve* p) : P(p) {}
  // n rows (or columns) taken at once: the first's number.  Each is then
  // set through rows() (cols()) before more are taken.
  int32_t take_rows(int32_t n) {
    if (P->lin_row_end - P->lin_row < n) lin_overflow(true);
    int32_t r = P->lin_row;
    P->lin_row += n;
    return r;
  }
  int32_t take_cols(int32_t n) {
    if (P->lin_col_end - P->lin_col < n) lin_overflow(false);
    int32_t j = P->lin_col;
    P->lin_col += n;
    return j;
  }
  // Terms of columns just taken (which have none), written in place: room
  // for total of them side by side when that is at most RUN_MAX (else
  // room for each column when it is begun), then each column begun, its
  // terms put, rows increasing, and given to it (col_arrays::done), and
  // the run ended (col_arrays::end).  Kept in a local while it is filled,
  // so that its fields stay in registers.
  struct term_run {
    static constexpr int RUN_MAX = 1024;
    varref* v;      // the next term's slot
    uint32_t no;    // its number
    uint32_t first;  // the number of the first term of the column begun
    uint32_t start;  // the number of the first term of the run
    int total;       // the terms counted
    bool whole;      // room made for all of them at once
    // The sum of each coefficient times 0: NaN once one is infinite or
    // NaN, else zero (of either sign).
    double bad;
    explicit term_run(int n) : total(n), whole(n <= RUN_MAX), bad(0) {
      room(whole ? n : 0);
      start = no;
    }
    // Begins a column of m terms.
    void column(int m) {
      if (!whole) room(m);
    }
    void put(int32_t row, double coef) {
      check(coef);
      put_finite(row, coef);
    }
    // The same for a coefficient known to be finite (a constant, or one
    // whose source was given to check).
    void put_finite(int32_t row, double coef) {
      *v++ = {no + 1, row, coef};
      ++no;
    }
    // Counts x among the coefficients: bad once it is infinite or NaN.
    void check(double x) { bad += x * 0; }
    // Reports a bug unless the terms counted were made.
    void end() const {
      if (whole && int(no - start) != total) lin_count_bug(total, int(no - start));
    }

   private:
    void room(int n) {
      v = new_varrefs_seq(n);
      no = first = varref_no(v);
    }
  };

  // The arrays that rows taken are set in: their bounds and names
  // (generated, dname_tags).  Held by value, so that they stay in registers
  // while many rows are set.
  struct row_arrays {
    double *lb, *ub, *lb2, *ub2;  // lb2, ub2 null when lb, ub serve
    xname* names;
    // Row r, named by a generated name (not null) and, in the second
    // form, the numeric subscript num (its member made by sm_gen).
    void set(int32_t r, double l, double u, const char* name) const {
      bounds(r, l, u);
      names[r] = xname::generated_tail(name);
    }
    void set(int32_t r, double l, double u, const char* name,
             int32_t num) const {
      bounds(r, l, u);
      names[r] = xname::generated_member(num, name);
    }
    void bounds(int32_t r, double l, double u) const {
      lb[r] = l;
      ub[r] = u;
      if (lb2) lb2[r] = l;
      if (ub2) ub2[r] = u;
    }
  };
  row_arrays rows() const {
    return {P->rlb, P->rub, P->rlb2 != P->rlb ? P->rlb2 : nullptr,
            P->rub2 != P->rub ? P->rub2 : nullptr, P->ac->con_names};
  }
  // The same for columns taken: bounds, status and names.  A column's
  // bounds go into the first pair (lb, ub); the second (lb0, ub0), where
  // it is an array of its own, gets them for the run at once (pairs,
  // which end calls).
  struct col_arrays {
    double *lb, *ub, *lb0, *ub0;  // lb0, ub0 null when lb, ub serve
    uint16_t* stat;
    xname* names;
    vhead* terms;
    // Column j takes the terms of t put since the column was begun (one
    // at least).
    void done(int32_t j, term_run& t) const {
      t.v[-1].link = 0;
      terms[j].n = t.first;
      t.first = t.no;
    }
    // The run t of the m columns from j0 ended: a bug unless the terms
    // counted were made; an infinite or NaN coefficient (a Big-M bound
    // that is not finite) is an error.
    void end(const term_run& t, int32_t j0, int32_t m) const {
      t.end();
      pairs(j0, m);
      if (t.bad != 0) lin_nonfinite(terms, names, j0, m);
    }
    // The m columns from j0 have their bounds in both pairs.
    void pairs(int32_t j0, int32_t m) const {
      if (lb0) std::copy_n(lb + j0, m, lb0 + j0);
      if (ub0) std::copy_n(ub + j0, m, ub0 + j0);
    }
    void set(int32_t j, double l, double u, uint32_t status,
             const char* name) const {
      bounds(j, l, u, status);
      names[j] = xname::generated_tail(name);
    }
    void set(int32_t j, double l, double u, uint32_t status, const char* name,
             int32_t num) const {
      bounds(j, l, u, status);
      names[j] = xname::generated_member(num, name);
    }
    void bounds(int32_t j, double l, double u, uint32_t status) const {
      lb[j] = l;
      ub[j] = u;
      stat[j] = uint16_t(status);
    }
  };
  col_arrays cols() const {
    return {P->vlb0,
            P->vub0,
            P->vlb != P->vlb0 ? P->vlb : nullptr,
            P->vub != P->vub0 ? P->vub : nullptr,
            P->vstat,
            P->ac->var_names,
            P->cols};
  }
  // A column named by a declaration record (gen_name) and subscripts.
  int32_t col(double lb, double ub, uint32_t status, xnode* decl,
              setmem* subs);
  // The term joins col's list at row's place; every term is made, also
  // with coefficient 0.
  void term(int32_t row, int32_t col, double coef) {
    list_slot<varref> p = head_slot(&P->cols[col]);
    while (p.get() && p.get()->index < row) p = link_of(p.get());
    p.set(new_varref_seq(p.get(), row, coef));
  }

 private:
  int32_t col(double lb, double ub, uint32_t status, const xname& name) {
    int32_t j = take_cols(1);
    const col_arrays C = cols();
    C.bounds(j, lb, ub, status);
    C.pairs(j, 1);
    P->ac->var_names[j] = name;
    return j;
  }
};

// Special ordered sets, sent to the solver as the suffixes "sos" (the set
// value of each member column, and of each row that picks one member) and
// "sosref" (each member's reference value, rising within a set).  A set's
// value is 16 times its number (counted over the presolve) plus its kind:
// SOS_DOMAIN, one member of a set domain's binaries is 1 (a set of type
// 1); SOS_PLTERM, at most two neighbouring point columns of a
// piecewise-linear term are positive (type 2).
enum : int32_t { SOS_DOMAIN = 4, SOS_PLTERM = 8 };
// Room for so many more members and sets, made at once.
void sos_reserve(Presolve* P, int32_t members, int32_t sets);
// A new set of the given kind: its value.
inline int32_t sos_set(Presolve* P, int32_t kind) {
  AC* ac = P->ac;
  ac->sos_last = ((ac->sos_last >> 4) + 1) << 4 | kind;
  return ac->sos_last;
}
// Room for m entries in *a (n of them, in a block of class *k): a larger
// block when the block has not that room.
void sos_room(sos_entry** a, int32_t n, int32_t* k, int32_t m);
// m more entries of *a taken (*n of them before, in a block of class
// *k): the room doubles when what was reserved is used up.  The caller
// fills them.
inline sos_entry* sos_take(sos_entry** a, int32_t* n, int32_t* k, int32_t m) {
  if (!*a || size_t(*n + m) * sizeof(sos_entry) > (size_t{8} << *k))
    sos_room(a, *n, k, std::max(2 * *n + 1, *n + m));
  sos_entry* e = *a + *n;
  *n += m;
  return e;
}
// Room for n more members, taken: the caller fills the n entries.
inline sos_entry* sos_members(Presolve* P, int32_t n) {
  AC* ac = P->ac;
  return sos_take(&ac->sos_cols, &ac->n_sos_cols, &ac->sos_cols_k, n);
}

// Makes room for n more rows: every per-constraint and per-row array of
// the problem (and the row status of P) grows, the objectives move up by
// n (their terms' row numbers too), the counts follow.
void c_upgrade(Presolve* P, int32_t n);
// Makes room for n more columns: the per-variable arrays and the sending
// order grow (the removed variables move up behind the new ones), the
// Presolve record's copies of their addresses are refreshed, the counts
// follow.
void v_upgrade_chk(Presolve* P, int32_t n);

// The name of a generated row or column: "(" + first entity + "@" +
// [second entity + "@"] + tag + ")", the tag followed by "_k" when k > 1;
// an entity is its declaration's name (or its own generated name) and,
// when subscripted, its subscripts' plain texts in brackets.  A row or
// column takes it as an xname with no declaration, the name in the tail
// and at most one numeric subscript (sm_gen), so that a linearisation's
// hundreds of thousands of names take no declaration records.  The tail
// is a recipe (gen_tail), made into text when read (gen_text_length,
// gen_text_write), and lives until the next presolve (gen_names_free);
// the entities are kept by value.  The tags of one source are named
// together (dname_tags, below), each of up to TAG_CHUNK - 1 bytes.
constexpr size_t TAG_CHUNK = 16;
// The first byte of a generated name's recipe, which no name's text
// starts with.
constexpr char GEN_MARK = '\x01';
// The bytes of a name's source record in a recipe (the entities and k).
constexpr size_t GEN_SRC_BYTES = 24;
// Tags named together after one source (dname_tags), at most
// GEN_TAGS_MAX: the slots of those chosen, laid out as a recipe holds
// them after the source, copied whole for each source.
constexpr int GEN_TAGS_MAX = 8;
struct gen_tags {
  uint16_t bytes;              // the slots' bytes
  uint16_t off[GEN_TAGS_MAX];  // each tag's slot from the source; 0: none
  char image[GEN_TAGS_MAX * TAG_CHUNK];
};
// The slots of the tags whose bit is set in mask (bit i for tag i).
template <size_t... N>
constexpr gen_tags make_gen_tags(unsigned mask, const char (&... tag)[N]) {
  static_assert(sizeof...(N) <= GEN_TAGS_MAX && ((N <= TAG_CHUNK) && ...));
  gen_tags t{};
  const char* text[] = {tag...};
  const size_t len[] = {(N - 1)...};
  size_t o = 0;
  for (size_t i = 0; i < sizeof...(N); ++i) {
    if (!(mask >> i & 1)) continue;
    size_t back = (GEN_SRC_BYTES + o) / 8;
    t.off[i] = uint16_t(GEN_SRC_BYTES + o);
    t.image[o] = GEN_MARK;
    t.image[o + 1] = char(back & 0xff);
    t.image[o + 2] = char(back >> 8);
    for (size_t c = 0; c < len[i]; ++c) t.image[o + 3 + c] = text[i][c];
    o += (3 + len[i] + 1 + 7) & ~size_t{7};
  }
  t.bytes = uint16_t(o);
  return t;
}
// The names of a set of tags made by dname_tags: tag i's is at(i), for a
// tag chosen.
struct gen_names {
  const char* src;  // the source record; the slots follow it
  const gen_tags* t;
  const char* at(int i) const { return src + t->off[i]; }
};
// The names of t's tags after the entities first, second (null for
// none) and k, made at once.
gen_names dname_tags(const xname* first, const xname* second, int k,
                     const gen_tags& t);
// Room for `bytes` of recipes made next (dname_tags), in one block: a
// linearisation of many terms takes its names' room at once, and a
// large block is backed by huge pages instead of growing through
// smaller ones that fault in 4 KiB at a time.
void gen_names_reserve(size_t bytes);
// Whether a tail is a generated name's recipe.
inline bool gen_tail(const char* tail) { return tail && *tail == GEN_MARK; }
// The bytes of the text of a generated name's recipe (no NUL), and the
// text written at out: the end of what was written (no NUL).
size_t gen_text_length(const char* tail);
char* gen_text_write(char* out, const char* tail);
// The member record of the number j (0, 1, ...) for a subscript, from a
// cache kept until the next presolve.
setmem* sm_gen(int32_t j);
// The member records of 0 .. n-1 (sm_gen's), valid until sm_gen or
// sm_gen_upto makes more.
setmem* const* sm_gen_upto(int32_t n);
// A declaration record of the given name (no indexing), zeroed and sized
// as a variable's, for generated entities that take another entity's
// subscripts.  It lives until the next presolve.
xnode* gen_name(const char* text);
// Frees the name records of the last presolve (its names are no longer
// in the problem, which was collected again).
void gen_names_free();
// Start-up and `reset`: the records lay in freed memory.
void gen_names_reset();

}  // namespace vexo

#endif  // VEXO_PRESOLVE_LINADD_H
