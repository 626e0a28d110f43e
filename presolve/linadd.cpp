// Rows and columns added by presolve, and the names they carry.
#include "presolve/linadd.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "eval/eval.h"
#include "frontend/frontend.h"
#include "instance/instance.h"
#include "presolve/internal.h"
#include "presolve/presolve.h"
#include "solver/solver.h"
#include "support/support.h"

namespace vexo {

// ---- Names -------------------------------------------------------------------

namespace {

// Generated names' records: sized as a variable declaration and zeroed,
// so readers that look into a name's declaration find no members, flags
// or values.  They are carved from chunks of NAMES_PER_CHUNK, linked for
// freeing.
constexpr int32_t NAMES_PER_CHUNK = 32;
struct name_chunk {
  name_chunk* next;
  int32_t used, k;
  var* rec(int32_t i) {
    return reinterpret_cast<var*>(reinterpret_cast<char*>(this + 1) +
                                  size_t(i) * sizeof(var));
  }
};
static_assert(std::is_trivially_destructible_v<name_chunk> &&
              sizeof(name_chunk) % alignof(var) == 0);

name_chunk* names_made;  // the chunks of the last presolve, newest first

// Numeric subscripts 0, 1, ...: member records of one symbol each, in
// blocks that stay while names point into them (sm_blocks chains them:
// the first word of each block links the one before).
setmem** sm_cache;  // by number
int32_t sm_n;       // numbers cached
int sm_cache_k;
void* sm_blocks;

// Generated names are kept as recipes and made into text only when read
// (a linearisation makes millions of names that nothing may read).  A
// source record holds the entities a name is made of, by value (the name
// arrays move when they grow), and k; each tag named after it follows it
// as a slot: GEN_MARK, the slot's distance back to its source in 8-byte
// units (two bytes, low first), the tag and its NUL, padded to 8 bytes.
// A name's tail is its slot.  Sources and slots are packed in blocks
// of the numbered arena, where a name reaches its slot by a 32-bit count
// of 8-byte units (xname); text_at is the free room of the newest,
// text_left its bytes.  Each block is twice the last, up to
// TEXT_BLOCK_MAX (large blocks are backed by huge pages).  A block
// starts with its link and its bytes (text_head); the blocks of the
// problem that holds the names are chained in text_blocks, and once its
// names are dropped they wait in text_spare for the next presolve's (the
// arena gives its room back only at reset).
struct name_src {
  xname e[2];
  int32_t k;
  bool two;
};
static_assert(std::is_trivially_destructible_v<name_src> &&
              sizeof(name_src) == GEN_SRC_BYTES);
constexpr size_t SLOT_HEAD = 3;
struct text_head {
  text_head* next;
  size_t bytes;  // the block's, this head included
};
text_head* text_blocks;
text_head* text_spare;
char* text_at;
size_t text_left;
size_t text_block;  // the size of the next block, 0 for the first
constexpr size_t TEXT_BLOCK = 1 << 16, TEXT_BLOCK_MAX = size_t{16} << 20;

struct sm_rec {  // a member record with its one symbol
  setmem m;
  symbol* sym;
};

}  // namespace

// Frees a chain of blocks whose first word links the block before.
static void free_chain(void** head) {
  while (void* b = *head) {
    std::memcpy(head, b, sizeof b);
    del_mblk(blkclass(b), b);
  }
}

void gen_names_free() {
  while (name_chunk* c = names_made) {
    names_made = c->next;
    del_mblk(c->k, c);
  }
  // A name still read from a spare block is a stale one: the sanitizer
  // builds report it.
  while (text_head* b = text_blocks) {
    text_blocks = b->next;
    b->next = text_spare;
    text_spare = b;
    pool_poison(b + 1, b->bytes - sizeof(text_head));
  }
  text_at = nullptr;
  text_left = 0;
  text_block = 0;
  free_chain(&sm_blocks);
  if (sm_cache) del_mblk(sm_cache_k, sm_cache);
  sm_cache = nullptr;
  sm_n = 0;
}

void gen_names_reset() {
  names_made = nullptr;
  text_blocks = nullptr;
  text_spare = nullptr;
  text_at = nullptr;
  text_left = 0;
  text_block = 0;
  sm_cache = nullptr;
  sm_blocks = nullptr;
  sm_n = 0;
}

setmem* sm_gen(int32_t j) {
  if (j < sm_n) return sm_cache[j];
  int32_t n = std::max(2 * sm_n, std::max(j + 1, int32_t(16)));
  int k = htcl(sizeof(setmem*) * size_t(n));
  auto* c = static_cast<setmem**>(new_mblk(k, 1));
  if (sm_n) std::memcpy(c, sm_cache, sizeof(setmem*) * size_t(sm_n));
  if (sm_cache) del_mblk(sm_cache_k, sm_cache);
  sm_cache = c;
  sm_cache_k = k;
  // The new records in one block after a link word.
  int32_t add = n - sm_n;
  char* b = static_cast<char*>(
      new_mblk(htcl(sizeof(sm_rec) * size_t(add + 1)), 1));
  std::memcpy(b, &sm_blocks, sizeof sm_blocks);
  sm_blocks = b;
  auto* r = reinterpret_cast<sm_rec*>(b) + 1;
  for (int32_t i = 0; i < add; ++i) {
    r[i].m.ord = sm_n + i;
    r[i].sym = Number(sm_n + i);
    sm_cache[sm_n + i] = &r[i].m;
  }
  sm_n = n;
  return sm_cache[j];
}

setmem* const* sm_gen_upto(int32_t n) {
  if (n > sm_n) sm_gen(n - 1);
  return sm_cache;
}

namespace {

// Bytes of the numbered arena that a name's count reaches.
constexpr size_t TEXT_REACH = size_t{8} << 32;

// A block of m bytes at least: a spare one that large, else one of the
// numbered arena.  A block that names would not reach is memory they
// cannot use: reported as exhausted memory, as a full arena is.
text_head* text_take(size_t m) {
  for (text_head** p = &text_spare; *p; p = &(*p)->next)
    if ((*p)->bytes >= m) {
      text_head* b = *p;
      *p = b->next;
      pool_unpoison(b + 1, b->bytes - sizeof(text_head));
      return b;
    }
  m = (m + 15) & ~size_t{15};
  char* b = static_cast<char*>(narena_take(m));
  if (size_t(b - narena_base) + m > TEXT_REACH) Malloc_failure(m);
  return new (b) text_head{nullptr, m};
}

// A new block of recipes with room for `write` bytes at least.
void text_block_new(size_t write) {
  text_block = std::clamp(2 * text_block, TEXT_BLOCK, TEXT_BLOCK_MAX);
  text_head* b = text_take(std::max(text_block, write + sizeof(text_head)));
  b->next = text_blocks;
  text_blocks = b;
  text_at = reinterpret_cast<char*>(b + 1);
  text_left = b->bytes - sizeof(text_head);
}

// Room for `bytes` of recipes (a multiple of 8): a new block when the
// newest has not that room.
inline char* text_room(size_t bytes) {
  if (bytes > text_left) text_block_new(bytes);
  char* t = text_at;
  text_at += bytes;
  text_left -= bytes;
  return t;
}

}  // namespace

void gen_names_reserve(size_t bytes) {
  if (bytes > text_left) text_block_new(bytes);
}

namespace {

const name_src* src_of(const char* slot) {
  size_t back = size_t(uint8_t(slot[1])) | size_t(uint8_t(slot[2])) << 8;
  return reinterpret_cast<const name_src*>(slot - 8 * back);
}

// The digits of k > 1 (none for k <= 1), last first; their count.
int k_digits(int k, char digits[12]) {
  int nd = 0;
  if (k > 1)
    for (unsigned v = unsigned(k); v; v /= 10)
      digits[nd++] = char('0' + v % 10);
  return nd;
}

// An entity's part of a name: its declaration's name (or its own
// generated name) and its subscripts' plain texts in brackets, then "@".
int entity_arity(const xname& e) {
  if (!e.decl()) return e.subs() ? 1 : 0;
  return e.subs() && e.decl()->indexing ? e.decl()->indexing->arity : 0;
}

size_t entity_length(const xname& e) {
  size_t len = e.decl()             ? std::strlen(e.decl()->name->name)
               : gen_tail(e.tail()) ? gen_text_length(e.tail())
                                    : std::strlen(e.tail());
  int arity = entity_arity(e);
  if (arity) {
    symbol* const* t = e.subs()->tup();
    len += size_t(arity) + 1;
    for (int i = 0; i < arity; ++i) len += std::strlen(t[i]->name);
  }
  return len + 1;
}

char* put(char* o, const char* s) {
  size_t n = std::strlen(s);
  std::memcpy(o, s, n);
  return o + n;
}

char* entity_write(char* o, const xname& e) {
  if (e.decl())
    o = put(o, e.decl()->name->name);
  else if (gen_tail(e.tail()))
    o = gen_text_write(o, e.tail());
  else
    o = put(o, e.tail());
  int arity = entity_arity(e);
  symbol* const* t = arity ? e.subs()->tup() : nullptr;
  for (int i = 0; i < arity; ++i) {
    *o++ = i ? ',' : '[';
    o = put(o, t[i]->name);
  }
  if (arity) *o++ = ']';
  *o++ = '@';
  return o;
}

}  // namespace

size_t gen_text_length(const char* tail) {
  const name_src* s = src_of(tail);
  char digits[12];
  int nd = k_digits(s->k, digits);
  size_t len = 1 + entity_length(s->e[0]);
  if (s->two) len += entity_length(s->e[1]);
  return len + std::strlen(tail + SLOT_HEAD) + (nd ? nd + 1 : 0) + 1;
}

char* gen_text_write(char* out, const char* tail) {
  const name_src* s = src_of(tail);
  *out++ = '(';
  out = entity_write(out, s->e[0]);
  if (s->two) out = entity_write(out, s->e[1]);
  out = put(out, tail + SLOT_HEAD);
  char digits[12];
  int nd = k_digits(s->k, digits);
  if (nd) {
    *out++ = '_';
    while (nd) *out++ = digits[--nd];
  }
  *out++ = ')';
  return out;
}

gen_names dname_tags(const xname* first, const xname* second, int k,
                     const gen_tags& t) {
  size_t bytes = sizeof(name_src) + t.bytes;
  char* s = text_room(bytes);
  new (s) name_src{{*first, second ? *second : xname{}}, k, second != nullptr};
  std::memcpy(s + sizeof(name_src), t.image, t.bytes);
  return {s, &t};
}

xnode* gen_name(const char* text) {
  name_chunk* c = names_made;
  if (!c || c->used == NAMES_PER_CHUNK) {
    int k = htcl(sizeof(name_chunk) + NAMES_PER_CHUNK * sizeof(var));
    c = static_cast<name_chunk*>(new_mblk(k, 1));
    c->k = k;
    c->next = names_made;
    names_made = c;
  }
  var* d = c->rec(c->used++);
  d->name = Symbol(text, 1);
  return d;
}

// ---- Filling -----------------------------------------------------------------

void lin_overflow(bool rows) {
  bug(rows ? "presolve adds more rows than counted"
           : "presolve adds more columns than counted");
}

int32_t lin_add::col(double lb, double ub, uint32_t status, xnode* decl,
                     setmem* subs) {
  return col(lb, ub, status, {decl, subs, nullptr});
}

void lin_count_bug(int counted, int made) {
  bug("presolve counts %d terms for new columns, makes %d", counted, made);
}

void lin_nonfinite(const vhead* terms, const xname* names, int32_t j0,
                   int32_t m) {
  for (int32_t j = j0; j < j0 + m; ++j)
    for (const varref* v = terms[j]; v; v = vnext(v)) {
      if (std::isfinite(v->coef)) continue;
      // The new column has no declaration to find through its number, as
      // a generated term's column has: it is named by its own name.
      mgwhere(nullptr);
      Fprintf(Stderr, "can't multiply %s by %s\n", xwho(names + j),
              std::isnan(v->coef) ? "NaN" : "Infinity");
      bailout();
    }
  bug("no column of %d from %d has a coefficient that is not finite", m, j0);
}

// ---- Special ordered sets --------------------------------------------------

void sos_room(sos_entry** a, int32_t n, int32_t* k, int32_t m) {
  if (*a && size_t(m) * sizeof(sos_entry) <= (size_t{8} << *k)) return;
  int kn = htcl(sizeof(sos_entry) * size_t(std::max(m, 16)));
  auto* b = static_cast<sos_entry*>(new_mblk(kn));
  if (*a) {
    std::memcpy(b, *a, sizeof(sos_entry) * size_t(n));
    del_mblk(*k, *a);
  }
  *a = b;
  *k = kn;
}

void sos_reserve(Presolve* P, int32_t members, int32_t sets) {
  AC* ac = P->ac;
  if (members > 0)
    sos_room(&ac->sos_cols, ac->n_sos_cols, &ac->sos_cols_k,
             ac->n_sos_cols + members);
  if (sets > 0)
    sos_room(&ac->sos_rows, ac->n_sos_rows, &ac->sos_rows_k,
             ac->n_sos_rows + sets);
}

// ---- Growing ------------------------------------------------------------------

namespace {

// *a (entries of T, in a block of class kold) moved to class knew: the
// first n entries kept, the rest zero.  Nothing when *a is null.
template <class T>
void regrow(T** a, int kold, int knew, int32_t n) {
  if (!*a) return;
  *a = static_cast<T*>(upgrade(*a, kold, knew, size_t(n) * sizeof(T)));
}

// A per-row array: constraints kept, n zeroed rows after them, the
// objectives behind those, the rest of the block zero.
// When the block already has room (collection made it so), in place.
template <class T>
void regrow_rows(T** a, int kold, int knew, int32_t ncons, int32_t nobj,
                 int32_t n) {
  if (!*a) return;
  if (kold == knew) {
    std::memmove(*a + ncons + n, *a + ncons, sizeof(T) * size_t(nobj));
    std::memset(static_cast<void*>(*a + ncons), 0,
                sizeof(T) * size_t(std::min(n, nobj)));
    return;
  }
  // Zeroed by the pool: a fresh block's pages come zero from the system
  // and are touched only where the rows go.
  T* b = static_cast<T*>(new_mblk(knew, 1));
  std::memcpy(b, *a, sizeof(T) * size_t(ncons));
  std::memcpy(b + ncons + n, *a + ncons, sizeof(T) * size_t(nobj));
  del_mblk(kold, *a);
  *a = b;
}

// The terms of rows from nc on in the nv column lists of cols move up by
// n.  The terms are read by number from the arena's base, which the
// stores cannot move.
void shift_rows(const vhead* cols, int32_t nv, int32_t nc, int32_t n) {
  varref* base = reinterpret_cast<varref*>(narena_base);
  for (int32_t j = 0; j < nv; ++j)
    for (uint32_t l = cols[j].n; l; l = base[l].link)
      if (base[l].index >= nc) base[l].index += n;
}

int class_for(int32_t n, size_t size) {
  return htcl(size * size_t(std::max(n, 1)));
}

}  // namespace

void c_upgrade(Presolve* P, int32_t n) {
  if (n <= 0) return;
  AC* ac = P->ac;
  jac_forget(ac);
  int32_t nc = P->ncons, no = ac->n_obj, nc1 = nc + n;
  // Per constraint.
  int k = ac->con_class, kn = std::max(k, class_for(nc1, 8));
  if (kn > k) {
    bool alt_l = ac->shape_alt.lower && ac->shape_alt.lower != ac->con_lb;
    bool alt_u = ac->shape_alt.upper && ac->shape_alt.upper != ac->con_ub;
    regrow(&ac->con_nonlin, k, kn, nc);
    regrow(&ac->con_kind, elem_class(k, 4), elem_class(kn, 4), nc);
    regrow(&ac->con_order, elem_class(k, 4), elem_class(kn, 4), nc);
    regrow(&ac->con_lb, k, kn, nc);
    regrow(&ac->con_ub, k, kn, nc);
    if (alt_l) regrow(&ac->shape_alt.lower, k, kn, nc);
    if (alt_u) regrow(&ac->shape_alt.upper, k, kn, nc);
    regrow(&ac->con_init_dual, k, kn, nc);
    regrow(&ac->con_duals, k, kn, nc);
    regrow(&ac->con_defvar, elem_class(k, 4), elem_class(kn, 4), nc);
    regrow(&ac->compl_var, elem_class(k, 4), elem_class(kn, 4), nc);
    if (!alt_l) ac->shape_alt.lower = ac->con_lb;
    if (!alt_u) ac->shape_alt.upper = ac->con_ub;
    ac->shape_work.lower = ac->con_lb;
    ac->shape_work.upper = ac->con_ub;
    ac->con_class = kn;
  }
  nam_upgrade(nc1, nc, &ac->con_names_class, &ac->con_names);
  // Per row: the objectives move up.
  k = ac->row_class;
  kn = std::max(k, class_for(P->nrows + n, 8));
  int k4 = elem_class(k, 4), kn4 = elem_class(kn, 4);
  regrow_rows(&ac->row_terms, k, kn, nc, no, n);
  regrow_rows(&ac->row_plterms, k, kn, nc, no, n);
  regrow_rows(&ac->cpair, elem_class(k, 1), elem_class(kn, 1), nc, no, n);
  regrow_rows(&ac->compl_ub0, k, kn, nc, no, n);
  regrow_rows(&ac->con_pos, k4, kn4, nc, no, n);
  bool alt_order = ac->shape_alt.order == ac->shape_work.order;
  regrow_rows(&ac->shape_work.order, ac->shape_work.k, kn4, nc, no, n);
  ac->shape_work.k = kn4;
  if (alt_order) {
    ac->shape_alt.order = ac->shape_work.order;
    ac->shape_alt.k = kn4;
  } else {
    regrow_rows(&ac->shape_alt.order, ac->shape_alt.k, kn4, nc, no, n);
    ac->shape_alt.k = kn4;
  }
  ac->con_order_sent = nullptr;
  if (P->rstat && kn == k) {
    // Made of the row class: the room is there.
    regrow_rows(&P->rstat, k4, kn4, nc, no, n);
  } else if (P->rstat) {
    uint32_t* old = P->rstat;
    uint32_t* b = static_cast<uint32_t*>(new_mblk(kn4, 1));
    std::memcpy(b, old, 4 * size_t(nc));
    std::memcpy(b + nc1, old + nc, 4 * size_t(no));
    scratch_swap(P, old, b, kn4);
    P->rstat = b;
  }
  ac->row_class = kn;
  // Objective rows in the column lists.  The lists of piecewise-linear
  // terms are walked only when they are in place (the linearisation takes
  // them off before it makes room, and moves their rows as it reads
  // them).
  const int32_t nv = P->nvars;
  if (no > 0) {
    if (const vhead* cols = ac->col_terms) shift_rows(cols, nv, nc, n);
    if (plterm** pl = ac->col_plterms)
      for (int32_t j = 0; j < nv; ++j)
        for (plterm* t = pl[j]; t; t = t->next)
          if (t->index >= nc) t->index += n;
    if (varref** nl = ac->col_nl_rows)
      for (int32_t j = 0; j < nv; ++j)
        for (varref* t = nl[j]; t; t = vnext(t))
          if (t->index >= nc) t->index += n;
  }
  P->ncons = ac->n_con = nc1;
  P->nrows += n;
  P->nfc += n;
  P->nfc2 += n;
  P->rlb = ac->con_lb;
  P->rub = ac->con_ub;
  P->rlb2 = ac->shape_alt.lower;
  P->rub2 = ac->shape_alt.upper;
  P->rorder = ac->shape_work.order;
  P->cpair = ac->cpair;
  P->rub0 = ac->compl_ub0;
  P->dflag = ac->con_kind;
  P->plrow = ac->row_plterms;
}

void v_upgrade_chk(Presolve* P, int32_t n) {
  if (n <= 0) return;
  // The bound-side record is two halves of nvars: it must be closed first.
  if (P->sidechg) bug("presolve adds %d variables to an open side record", n);
  AC* ac = P->ac;
  int32_t nv = P->nvars, nv1 = nv + n;
  int k = ac->var_class, kn = std::max(k, class_for(nv1, 8));
  if (kn > k) {
    int k4 = elem_class(k, 4), kn4 = elem_class(kn, 4);
    regrow(&ac->var_order, k4, kn4, nv);
    // Not copied: the positions are made again (below).
    regrow(&ac->var_pos, k4, kn4, 0);
    regrow(&ac->var_rc, k, kn, nv);
    regrow(&ac->var_lindef, k, kn, nv);
    regrow(&ac->dv_cmap, k4, kn4, nv);
    regrow(&ac->dv_val2, k, kn, nv);
    // v_upgrade sets var_class.
    v_upgrade(ac, kn, nv);
  }
  nam_upgrade(nv1, nv, &ac->var_names_class, &ac->var_names);
  // The removed variables stand behind the kept ones: they move up.
  int32_t* vo = ac->var_order;
  int32_t nfv = P->nfv;
  std::memmove(vo + nfv + n, vo + nfv, 4 * size_t(nv - nfv));
  for (int32_t i = 0; i < n; ++i) vo[nfv + i] = nv + i;
  // No positions: presolve numbers the kept variables again (number_kept)
  // and makes every position from the final order (nlvshift); nothing
  // reads them before.
  P->nvars = ac->n_var = nv1;
  P->nfv += n;
  P->vorder = vo;
  P->vinv = ac->var_pos;
  P->vstat = ac->var_status;
  P->vlb0 = ac->var_lb;
  P->vub0 = ac->var_ub;
  P->vlb = ac->var_lb_alt;
  P->vub = ac->var_ub_alt;
  P->cols = ac->col_terms;
  P->vpl = ac->col_plterms;
  P->nlcols = ac->col_nl_rows;
}

// ---- Making room --------------------------------------------------------------

void lin_reserve(Presolve* P, int32_t nrows, int32_t ncols) {
  lin_done(P);
  AC* ac = P->ac;
  int32_t nc0 = P->ncons, nv0 = P->nvars;
  c_upgrade(P, nrows);
  v_upgrade_chk(P, ncols);
  if (!ac->col_terms && P->nvars > 0)
    ac->col_terms = P->cols =
        static_cast<vhead*>(new_mblk(col_terms_class(ac), 1));
  P->lin_row = nc0;
  P->lin_row_end = nc0 + std::max(nrows, 0);
  P->lin_col = nv0;
  P->lin_col_end = nv0 + std::max(ncols, 0);
}

void lin_done(const Presolve* P) {
  if (P->lin_row != P->lin_row_end || P->lin_col != P->lin_col_end)
    bug("presolve adds %d rows and %d columns fewer than counted",
        P->lin_row_end - P->lin_row, P->lin_col_end - P->lin_col);
}

}  // namespace vexo
