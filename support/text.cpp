// Text buffers, counted strings, message strings and small text operations.
#include "support/text.h"

#include <cstring>

#include "support/pool.h"
#include "support/strtod.h"

namespace vexo {

int no_hexfp;

// A charblk block's payload size; its text room is this less the head.
static ptrdiff_t cb_size(int k) { return ptrdiff_t(8) << k; }

// The block's size class comes from htcl of the text size plus the 32-byte head, so the text room
// (left) is at least n.
charblk* newcb(size_t n, charblk* prev) {
  int k = htcl(n + sizeof(charblk));
  charblk* cb = static_cast<charblk*>(new_mblk(k, 0));
  cb->prev = prev;
  cb->next = cb->text();
  cb->k = k;
  cb->left = cb_size(k) - ptrdiff_t(sizeof(charblk));
  return cb;
}

char* cballoc(charblk** cb, size_t n) {
  charblk* b = *cb;
  // A new block is made when there is no chain or too little room left. It asks for n+4000 bytes
  // so later small requests fit; for example, n=10 asks newcb for 4010. The full block stays
  // linked behind it through prev.
  if (!b || b->left < ptrdiff_t(n)) *cb = b = newcb(n + 4000, b);
  char* r = b->next;
  // Requests are packed back to back with no alignment padding.
  b->next += n;
  b->left -= n;
  return r;
}

char* cbcopy(charblk** cb, const char* s, size_t n) {
  char* r = cballoc(cb, n);
  std::memcpy(r, s, n);
  return r;
}

char* cblcopy(charblk** cb, const char* s) {
  return cbcopy(cb, s, std::strlen(s) + 1);
}

void cbfree(charblk* cb) {
  // Frees from the newest block back through prev until the oldest block's null prev.
  while (cb) {
    charblk* prev = cb->prev;
    del_mblk(cb->k, cb);
    cb = prev;
  }
}

cstr* new_cstr(size_t n) {
  int k = htcl(n + sizeof(cstr));
  cstr* c = static_cast<cstr*>(new_mblk(k, 0));
  c->k = k;
  c->refcnt = 1;
  return c;
}

cstr* new_cstring(const char* s) {
  size_t len = std::strlen(s) + 1;
  cstr* c = new_cstr(len);
  std::memcpy(c->text(), s, len);
  return c;
}

cstr* cstr_join(const char* a, char sep, const char* b) {
  size_t n = std::strlen(a), m = std::strlen(b);
  cstr* c = new_cstr(n + m + 2);
  char* t = c->text();
  std::memcpy(t, a, n);
  t[n] = sep;
  std::memcpy(t + n + 1, b, m + 1);
  return c;
}

void zap_cstr(cstr** p) {
  if (cstr* c = *p) {
    // The count is computed as signed so that a count of 0 also gives n < 1 and frees the block.
    int32_t n = int32_t(c->refcnt) - 1;
    c->refcnt = uint32_t(n);
    if (n < 1) del_mblk(c->k, c);
    *p = nullptr;
  }
}

void Mstr_put(mstr** mp, const char* text, size_t n) {
  mstr* m = *mp;
  if (!m) {
    // The +1 leaves room for the NUL written after the text.
    int k = htcl(n + sizeof(mstr) + 1);
    m = static_cast<mstr*>(new_mblk(k, 0));
    m->k = k;
    m->len = 0;
  } else {
    int k = htcl(m->len + n + sizeof(mstr) + 1);
    // The block is moved only when the size class must grow; otherwise the text is appended in
    // place.
    if (k > int(m->k)) {
      m = static_cast<mstr*>(ext_mblk(m->k, m, k, m->len + sizeof(mstr)));
      m->k = k;
    }
  }
  std::memcpy(m->text() + m->len, text, n);
  m->len += n;
  m->text()[m->len] = 0;
  *mp = m;
}

const char* mstr_val(const mstr* m) {
  return m ? reinterpret_cast<const char*>(m + 1) : "";
}

void mstr_free(mstr** m) {
  if (*m) {
    del_mblk((*m)->k, *m);
    *m = nullptr;
  }
}

// Character class of valid_param: a digit its value, a sign 10, an
// exponent letter 11, anything else 13.
enum : int { DC_SIGN = 10, DC_EXP = 11, DC_OTHER = 13 };
static int digclass(const char* s) {
  char c = *s;
  if (c >= '0' && c <= '9') return c - '0';
  if (c == '+' || c == '-') return DC_SIGN;
  if (c == 'D' || c == 'E' || c == 'd' || c == 'e') return DC_EXP;
  return DC_OTHER;
}

// s equals word (lower case) with A-Z read as a-z.
static bool equals_nocase(const char* s, const char* word) {
  for (;; ++s, ++word) {
    unsigned char c = *s;
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    if (c != (unsigned char)*word) return false;
    if (!c) return true;
  }
}

int valid_param(char* text, int keep) {
  char* s = text;
  if (digclass(s) == DC_SIGN) ++s;
  // The whole rest must match, so "-NaN" is accepted but "nanx" is not.
  if (*s == 'N' || *s == 'n') return equals_nocase(s, "nan");
  if (*s == 'I' || *s == 'i') return equals_nocase(s, "infinity");
  if (*s == '0' && (s[1] == 'x' || s[1] == 'X') && !no_hexfp) {
    char* end;
    // Hex text is left to Strtod and counts only if it consumes every character.
    Strtod(s, &end);
    return !*end;
  }
  int ndig = 0;
  for (; digclass(s) < 10; ++s) ++ndig;
  if (*s == '.')
    for (++s; digclass(s) < 10; ++s) ++ndig;
  // A text with no digits, such as "+" or ".", is rejected before the exponent is checked.
  if (!ndig) return 0;
  if (digclass(s) == DC_EXP) {
    char* e = s++;
    if (digclass(s) == DC_SIGN) ++s;
    // An exponent needs at least one digit, so "1e+" gives 0.
    if (digclass(s) >= 10) return 0;
    while (digclass(s) < 10) ++s;
    if (*s) return 0;
    // For example, "1.5D3" becomes "1.5e3".
    if (!keep) *e = 'e';
    return 1;
  }
  // Any trailing character rejects, so "12x" gives 0.
  return !*s;
}

const char* base_name(const char* path) {
  if (!path) return nullptr;
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

}  // namespace vexo
