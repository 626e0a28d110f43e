// Instance names.
#include "instance/names.h"

#include <algorithm>
#include <cstring>

#include "data/data.h"
#include "eval/eval.h"
#include "frontend/frontend.h"
#include "instance/ac.h"
#include "presolve/linadd.h"
#include "support/support.h"

namespace vexo {

xname* Vname;
int maxnamelen;
uint8_t want_suffix[N_SYNKINDS];

namespace {
// Head 0 before any other is numbered.
name_head head_zero[1];
}  // namespace

name_head* name_heads = head_zero;
const xnode* name_head_last;
uint32_t name_head_last_no;

namespace {

// The heads numbered (head 0 included), in a block of class heads_k (-1:
// head_zero), and a table of their numbers by (decl, tail), open
// addressing: 2^slot_bits slots, 0 for an empty one.
uint32_t n_heads = 1;
int heads_k = -1;
uint32_t* head_slots;
int slot_bits;

// Heads are numbered in 29 bits (xname).
constexpr uint32_t HEADS_MAX = uint32_t{1} << 29;

size_t head_hash(const xnode* d, const char* t) {
  uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(d)) ^
               uint64_t(reinterpret_cast<uintptr_t>(t)) * 0x9e3779b97f4a7c15u;
  return size_t((h * 0xff51afd7ed558ccdu) >> (64 - slot_bits));
}

// The slot of (d, t): the one that holds its number, or the empty one
// where it goes.
uint32_t* head_slot(const xnode* d, const char* t) {
  size_t mask = (size_t{1} << slot_bits) - 1;
  for (size_t i = head_hash(d, t);; i = (i + 1) & mask) {
    uint32_t* s = head_slots + i;
    if (!*s || (name_heads[*s].decl == d && name_heads[*s].tail == t)) return s;
  }
}

// Room for one more head: the array and the table grow by doubling (the
// table kept at most half full).
void heads_room() {
  if (n_heads == HEADS_MAX) Malloc_failure(sizeof(name_head));
  size_t bytes = sizeof(name_head) * (size_t(n_heads) + 1);
  if (heads_k < 0 || bytes > (size_t{8} << heads_k)) {
    int k = htcl(std::max(2 * bytes, 16 * sizeof(name_head)));
    auto* a = static_cast<name_head*>(new_mblk(k));
    std::memcpy(a, name_heads, sizeof(name_head) * n_heads);
    if (heads_k >= 0) del_mblk(heads_k, name_heads);
    name_heads = a;
    heads_k = k;
  }
  if (head_slots && 2 * (size_t(n_heads) + 1) <= (size_t{1} << slot_bits))
    return;
  if (head_slots) del_mblk(htcl(sizeof(uint32_t) << slot_bits), head_slots);
  slot_bits = head_slots ? slot_bits + 1 : 6;
  head_slots =
      static_cast<uint32_t*>(new_mblk(htcl(sizeof(uint32_t) << slot_bits), 1));
  for (uint32_t i = 1; i < n_heads; ++i)
    *head_slot(name_heads[i].decl, name_heads[i].tail) = i;
}

// xwho's buffer: one block of class xwho_k, grown when a name needs more.
char* xwho_buf;
int xwho_k;

// How a string subscript is quoted: the quote character and the bytes
// quoting adds (two quotes, a doubling per inner quote of that kind, a
// backslash per newline).
struct quoting {
  char q;
  size_t added;
};
quoting quote_of(const char* s) {
  size_t sq = 0, dq = 0, nl = 0;
  for (; *s; ++s) {
    sq += *s == '\'';
    dq += *s == '"';
    nl += *s == '\n';
  }
  if (sq > dq) return {'"', 2 + dq + nl};
  return {'\'', 2 + sq + nl};
}

// A name's three parts, read out of its two words once per name made.
struct name_parts {
  xnode* decl;
  setmem* subs;
  const char* tail;
};
name_parts parts_of(const xname* n) {
  return {n->decl(), n->subs(), n->tail()};
}

// A name without a declaration is one presolve generated: its text is
// the tail, followed by at most one (numeric) subscript.
int arity_of(const name_parts& n) {
  if (!n.decl) return n.subs ? 1 : 0;
  const set_spec* ix = n.decl->indexing;
  return n.subs && ix ? ix->arity : 0;
}

// The name's own part: its declaration's name, or the text of a
// generated name, which is made from its recipe when read.
const char* base_name(const name_parts& n) {
  return n.decl ? n.decl->name->name : n.tail;
}
size_t base_length(const name_parts& n) {
  return n.decl || !gen_tail(n.tail) ? std::strlen(base_name(n))
                                     : gen_text_length(n.tail);
}

// Bytes of the name's text without the NUL.
size_t name_length(const name_parts& n, bool tail) {
  size_t len = base_length(n);
  tail = tail && n.decl;
  int arity = arity_of(n);
  if (arity > 0) {
    len += size_t(arity) + 1;  // brackets and commas
    symbol* const* t = n.subs->tup();
    for (int i = 0; i < arity; ++i) {
      len += std::strlen(t[i]->name);
      if (!is_number(t[i])) len += quote_of(t[i]->name).added;
    }
  }
  if (tail && n.tail) len += std::strlen(n.tail);
  return len;
}

char* put(char* out, const char* s) {
  size_t k = std::strlen(s);
  std::memcpy(out, s, k);
  return out + k;
}

// Writes the name's text and a NUL at out (name_length + 1 bytes).
void name_write(char* out, const name_parts& n, bool tail) {
  out = n.decl || !gen_tail(n.tail) ? put(out, base_name(n))
                                    : gen_text_write(out, n.tail);
  tail = tail && n.decl;
  int arity = arity_of(n);
  if (arity > 0) {
    symbol* const* t = n.subs->tup();
    for (int i = 0; i < arity; ++i) {
      *out++ = i ? ',' : '[';
      const char* s = t[i]->name;
      if (is_number(t[i])) {
        out = put(out, s);
        continue;
      }
      char q = quote_of(s).q;
      *out++ = q;
      for (; *s; ++s) {
        if (*s == q)
          *out++ = q;
        else if (*s == '\n')
          *out++ = '\\';
        *out++ = *s;
      }
      *out++ = q;
    }
    *out++ = ']';
  }
  if (tail && n.tail) out = put(out, n.tail);
  *out = 0;
}

}  // namespace

uint32_t name_head_find(xnode* decl, const char* tail) {
  if (!decl && !tail) return 0;
  uint32_t no = head_slots ? *head_slot(decl, tail) : 0;
  if (!no) {
    heads_room();
    no = n_heads++;
    name_heads[no] = {decl, tail};
    *head_slot(decl, tail) = no;
  }
  if (!tail) {
    name_head_last = decl;
    name_head_last_no = no;
  }
  return no;
}

xname xname::with_tail(xnode* decl, setmem* subs, const char* tail) {
  // A recipe in the numbered arena with no declaration and an sm_gen
  // member (one outside the arena) or none: a generated name.
  auto in_arena = [](const void* p) {
    return reinterpret_cast<uintptr_t>(p) -
               reinterpret_cast<uintptr_t>(narena_base) <
           (uintptr_t{8} << 32);
  };
  if (!decl && gen_tail(tail) && in_arena(tail) && (!subs || !in_arena(subs)))
    return subs ? generated_member(subs->ord, tail) : generated_tail(tail);
  xname n;
  n.set(name_head_find(decl, tail) << 3, member_no(subs));
  return n;
}

setmem* xname::gen_member(uint32_t j) {
  return j ? sm_gen(int32_t(j - 1)) : nullptr;
}

void xname::member_bug() {
  bug("a name's member lies outside the numbered arena");
}

void names_reinit() {
  name_heads = head_zero;
  name_head_last = nullptr;
  name_head_last_no = 0;
  n_heads = 1;
  heads_k = -1;
  head_slots = nullptr;
  slot_bits = 0;
  Vname = nullptr;
  maxnamelen = 0;
  xwho_buf = nullptr;
  xwho_k = 0;
  std::memset(want_suffix, 1, sizeof want_suffix);
}

const char* xwho(const xname* x) {
  name_parts n = parts_of(x);
  size_t len = name_length(n, true);
  if (!xwho_buf || len + 1 > (size_t{8} << xwho_k)) {
    if (xwho_buf) del_mblk(xwho_k, xwho_buf);
    xwho_k = htcl(len + 1);
    xwho_buf = static_cast<char*>(new_mblk(xwho_k));
  }
  name_write(xwho_buf, n, true);
  if (len > size_t(maxnamelen)) maxnamelen = int(len);
  return xwho_buf;
}

const char* namesub(charblk** cb, const xname* x, int kind) {
  name_parts n = parts_of(x);
  bool tail = n.tail && kind >= 0 && kind < N_SYNKINDS && want_suffix[kind];
  if (!arity_of(n) && (!tail || !n.decl) && (n.decl || !gen_tail(n.tail)))
    return base_name(n);
  size_t len = name_length(n, tail);
  char* out = cballoc(cb, len + 1);
  name_write(out, n, tail);
  return out;
}

int names_class(int32_t n) {
  int k = htcl(sizeof(xname) * size_t(std::max(n, 1)));
  return k == HUGE_BLOCK_CLASS - 1 ? HUGE_BLOCK_CLASS : k;
}

void nam_upgrade(int32_t n, int32_t n_old, int32_t* k, xname** a) {
  int knew = names_class(n);
  if (*a && knew <= *k) return;
  xname* old = *a;
  *a = static_cast<xname*>(
      upgrade(old, *k, knew, size_t(n_old) * sizeof(xname)));
  if (old && old == Vname) Vname = *a;
  *k = knew;
}

void badtype(const char* where, uint32_t kind) {
  bug("unexpected type 0x%x in %s()", kind, where);
}

void tbadtype(TVA* tva, const char* where, uint32_t kind) {
  terror(tva, "unexpected type 0x%x in %s()", kind, where);
}

}  // namespace vexo
