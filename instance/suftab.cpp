// Value tables of symbolic suffixes and of the solve result.
#include "instance/suftab.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "eval/eval.h"
#include "instance/sufdecl.h"
#include "session/session.h"
#include "support/support.h"

namespace vexo {

// Turns an option's text into a stat_table of strictly increasing numbers with keys, converting
// both ways. suftabchk enrols tabnotify on the option once, so a later change sets stale; the next
// use reads the value again, keeps the parse when the text compares equal, and otherwise frees and
// parses anew. parse_table sizes the entries with count_lines, and set_dense records the leading
// run of consecutive integers and a power-of-two step, so that entry_of finds a number by direct
// index or binary search. cs_sufvalue maps a number to a key, suf2num a key to its number.
stat_table solve_result_table;
stat_table astatus_table;
stat_table sense_table;

void stat_free(stat_table* t) {
  if (t->keys) sdelete(t->keys);
  if (t->numbers) {
    for (int32_t i = 0; i < t->count; ++i) zap_cstr(&t->names[i]);
    del_mblk(t->block_class, t->numbers);
  }
  t->keys = nullptr;
  t->numbers = nullptr;
  t->names = nullptr;
  t->count = t->dense = t->step = 0;
}

void stat_forget(stat_table* t) {
  opt_handler* h = static_cast<opt_handler*>(t->watch);
  // The handler cell is cleared only while it still holds tabnotify.
  if (h && *h == tabnotify) *h = nullptr;
  t->watch = nullptr;
  zap_cstr(&t->text);
}

void tabnotify(const char*, void* target) {
  static_cast<stat_table*>(target)->stale = 1;
}

namespace {

bool blank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Lines of the text: runs of newlines end a line, so empty lines do not
// count.
int32_t count_lines(const char* s) {
  // Example: "1 a\n\n2 b" counts 2 lines.
  int32_t n = 0;
  while (*s) {
    while (*s == '\n') ++s;
    if (!*s) break;
    ++n;
    while (*s && *s != '\n') ++s;
  }
  return n;
}

// Parses the lines of s into t (count entries, block and keys made).
// Returns false after reporting the first error.
bool parse_lines(stat_table* t, const char* s) {
  const char* opt = t->option->name;
  std::string key;
  for (int32_t i = 0; i < t->count; ++i) {
    int line = i + 1;
    while (*s == '\n') ++s;
    char* end;
    double x = Strtod(s, &end);
    // The end of the text also counts as blank here, so a lone number then fails with "No key".
    if (end == s || !blank(*end)) {
      error(0, "Bad number at the start of line %d of $%s.", line, opt);
      return false;
    }
    s = end;
    while (*s && *s != '\n' && blank(*s)) ++s;
    if (!*s || *s == '\n') {
      error(0, "No key on line %d of $%s.", line, opt);
      return false;
    }
    const char* k = s;
    while (!blank(*s)) ++s;
    key.assign(k, size_t(s - k));
    symbol* sym = Symbol(key.c_str(), 1);
    // A nonzero result is taken as the key already being in the set.
    if (set_addmem(t->keys, &sym)) {
      error(0, "Duplicate key %s on line %d of $%s.", key.c_str(), line, opt);
      return false;
    }
    // Written negated so that a NaN number also fails the ordering.
    if (i > 0 && !(x > t->numbers[i - 1])) {
      error(0, "Numbers in $%s are not increasing.", opt);
      return false;
    }
    t->numbers[i] = x;
    t->names[i] = new_cstring(key.c_str());
    while (*s && *s != '\n') ++s;  // the description
  }
  return true;
}

// The leading run of consecutive integers and the first search step.
void set_dense(stat_table* t) {
  const double* v = t->numbers;
  int32_t d = 0;
  // Example: numbers 0, 1, 2, 5, 9 give dense 2; the remaining 2 entries give step 2.
  if (v[0] == std::floor(v[0]))
    while (d + 1 < t->count && v[d + 1] == v[0] + (d + 1)) ++d;
  t->dense = d;
  int32_t r = t->count - d - 1;
  int32_t step = 0;
  if (r > 0)
    for (step = 1; step * 2 <= r; step *= 2) {
    }
  t->step = step;
}

void parse_table(stat_table* t, const char* value) {
  int32_t n = count_lines(value);
  t->count = n;
  if (!n) return;
  set* keys = set_enum(new_enum(), 1);
  keys->new_htab(n);
  t->keys = keys;
  // One block holds the n numbers followed by the n name pointers.
  t->block_class = htcl(size_t(n) * (sizeof(double) + sizeof(cstr*)));
  t->numbers = static_cast<double*>(new_mblk(t->block_class, 1));
  t->names = reinterpret_cast<cstr**>(t->numbers + n);
  // A rejected text leaves the table without data, as if the option were unset.
  if (!parse_lines(t, value)) {
    stat_free(t);
    return;
  }
  set_dense(t);
}

// Index of the last entry whose number is at most x (x >= numbers[0]).
int32_t entry_of(const stat_table* t, double x) {
  const double* v = t->numbers;
  // Within the dense run the index is x - numbers[0] truncated: with 0, 1, 2, 5, 9, x = 1.5 gives
  // entry 1, while x = 7 searches from entry 2 with steps 2 and 1 and ends at entry 3.
  if (x - v[0] <= t->dense) return static_cast<int32_t>(x - v[0]);
  int32_t i = t->dense;
  for (int32_t s = t->step; s > 0; s >>= 1)
    if (i + s < t->count && v[i + s] <= x) i += s;
  return i;
}

// Whether x has a name in t (a NaN has none).
bool named(stat_table* t, double x) {
  if (t->stale) suftabchk(t);
  // A NaN fails the comparison, and so does any x below the first number.
  return t->numbers && x >= t->numbers[0];
}

}  // namespace

void suftabchk(stat_table* t) {
  t->stale = 0;
  if (!t->watch) t->watch = env_enroll(t->option, tabnotify, t);
  const char* value;
  cstr* cs = evalue_cs(t->option, &value);
  // The same string object as last time means nothing changed.
  if (cs == t->text) return;
  // A new string with the same value keeps the parsed data; only the reference is swapped.
  bool same = cs && t->text &&
              std::strcmp(env_val(t->text->text()), value) == 0;
  zap_cstr(&t->text);
  if (cs) {
    ++cs->refcnt;
    t->text = cs;
  }
  if (same) return;
  stat_free(t);
  if (cs) parse_table(t, value);
}

cstr* cs_sufvalue(double x, stat_table* t) {
  if (!named(t, x)) {
    char buf[64];
    // Precision 0 with %g writes the value in at most one significant digit.
    Snprintf(buf, sizeof buf, "%.g", x);
    return new_cstring(buf);
  }
  cstr* c = t->names[entry_of(t, x)];
  ++c->refcnt;
  return c;
}

cstr* astatus_name(double x) { return cs_sufvalue(x, &astatus_table); }
cstr* sense_name(double x) { return cs_sufvalue(x, &sense_table); }

double suf2num(suffix* s, cstr* text, symbol* key, TVA* tva) {
  stat_table* t = &s->table;
  if (text) {
    // Text given is interned as the key and its reference dropped.
    key = Symbol(text->text(), 1);
    zap_cstr(&text);
  }
  if (t->stale) suftabchk(t);
  // There are no keys when the option is unset, empty, or its text was rejected.
  if (!t->keys)
    eerror(tva, "$%s_table does not have the right form.", s->name->name);
  int64_t ord = set_lookup(t->keys, &key);
  if (ord < 0)
    eerror(tva, "\"%s\" does not appear in $%s_table.", key->name,
           s->name->name);
  return t->numbers[ord];
}

void suftab_reset() {
  for (auto [t, name] : {std::pair{&solve_result_table, "solve_result_table"},
                         {&astatus_table, "astatus_table"},
                         {&sense_table, "sense_table"}}) {
    *t = stat_table{};
    // Each table starts stale, so its first use reads the option.
    t->option = Symbol(name, 0);
    t->stale = 1;
  }
}

}  // namespace vexo
