// File-name mapping and the opening operations that apply it.
#include "support/filename.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "eval/eval.h"
#include "frontend/frontend.h"
#include "session/session.h"
#include "support/message.h"
#include "support/pool.h"
#include "support/progopen.h"
#include "support/symbol.h"

namespace vexo {

// The value of a built-in param with a value cell (0 before start-up has
// made it).
static double sysvalue(param* p) {
  double* c = sysparam_cell(p);
  return c ? *c : 0;
}

// Pair i (from 0, in the set's order) of _file_prefixmap: its from text,
// with its to text in *to; null past the last pair.
static const char* prefix_pair(size_t i, const char** to) {
  set* s = Sd_file_prefixmap ? Sd_file_prefixmap->value : nullptr;
  if (!s) return nullptr;
  if (s->nmem < 0) set_genall(s, nullptr);
  setmem* m = s->first;
  for (; m && i; --i) m = snext(m);
  if (!m) return nullptr;
  *to = m->tup()[1]->name;
  return m->tup()[0]->name;
}

char* filename_map(const char* name, int* kp) {
  char* r = const_cast<char*>(name);
  int k = -1;
  size_t len = std::strlen(name);
  // The copy includes the terminating NUL (i runs to len), in a block of class htcl(len + 1); k
  // records that class so later steps and the caller can free it.
  if (sysvalue(backslash_map) >= 1 && std::strchr(name, '\\')) {
    k = htcl(len + 1);
    r = static_cast<char*>(new_mblk(k, 0));
    for (size_t i = 0; i <= len; ++i) r[i] = name[i] == '\\' ? '/' : name[i];
  }
  double fc = sysvalue(filename_case);
  // Any finite value that truncates to 1 turns folding on, so 1.7 does but 2 and NaN do not.
  if (std::isfinite(fc) && std::trunc(fc) == 1) {
    const char* u = r;
    while (*u && !(*u >= 'A' && *u <= 'Z')) ++u;
    if (*u) {
      int k1 = htcl(len + 1);
      char* lc = static_cast<char*>(new_mblk(k1, 0));
      for (size_t i = 0; i <= len; ++i)
        lc[i] = r[i] >= 'A' && r[i] <= 'Z' ? r[i] + ('a' - 'A') : r[i];
      // Only a block this function made is freed, never the caller's name.
      if (k >= 0) del_mblk(k, r);
      r = lc;
      k = k1;
    }
  }
  const char* to;
  // Pairs are tried in the set's order and the first whose from text starts the name wins. For
  // example, from "/a" and to "/bb" map "/a/x" (len 4) into a 6-byte block holding "/bb/x".
  for (size_t i = 0; const char* from = prefix_pair(i, &to); ++i) {
    size_t flen = std::strlen(from);
    // Checking flen > len first keeps the size below from wrapping.
    if (flen > len || std::strncmp(r, from, flen)) continue;
    size_t tlen = std::strlen(to);
    int k1 = htcl(len + 1 + tlen - flen);
    char* m = static_cast<char*>(new_mblk(k1, 0));
    std::memcpy(m, to, tlen);
    std::memcpy(m + tlen, r + flen, len - flen + 1);
    if (k >= 0) del_mblk(k, r);
    r = m;
    k = k1;
    break;
  }
  *kp = k;
  return r;
}

FILE* Fopen_map(const char* name, const char* mode) {
  int k;
  char* mapped = filename_map(name, &k);
  FILE* f = std::fopen(mapped, mode);
  // Only a mapped copy is freed; with k at -1 the result is name itself.
  if (k >= 0) del_mblk(k, mapped);
  if (f) set_CLOEXEC(f);
  return f;
}

int Open_map(const char* name, void** handle) {
  int k;
  char* mapped = filename_map(name, &k);
  *handle = nullptr;
  int fd;
  // The '<' test looks at the unmapped name.
  if (*name != '<')
    fd = ::open(mapped, O_RDONLY | O_CLOEXEC);
  else if (Serving) {
    cantserve("input via ", name);
    fd = -1;
  } else {
    fd = progopen(name, handle);
  }
  if (k >= 0) del_mblk(k, mapped);
  return fd;
}

FILE* fopen_private(const char* name) {
  std::remove(name);
  int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0600);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, "wb");
  if (!f) {
    // errno is saved across close, so the caller sees why fdopen failed.
    int e = errno;
    close(fd);
    errno = e;
  }
  return f;
}

}  // namespace vexo
