// Taking a solution file apart: the text and the binary form, checked
// against the counts of the problem sent, read in bounded pieces.
#include "solver/solparse.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "session/session.h"
#include "support/support.h"

namespace vexo {

namespace {

// A read failure: the complaint is already in the data record.
struct sol_fail {};

constexpr size_t BUF_SIZE = 65536;
constexpr size_t LINE_BYTES = 511;  // bytes of a text line (with its line feed)

[[noreturn]] void fail(sol_reader& in, const std::string& msg) {
  in.d->err = SOL_BAD;
  in.d->errmsg = msg;
  throw sol_fail{};
}

[[noreturn]] void early_end(sol_reader& in) {
  fail(in, std::string("early end of file reading ") + in.name);
}

[[noreturn]] void bad_file(sol_reader& in, const std::string& prefix = "") {
  fail(in, prefix + "Bad " + (in.d->binary ? "binary" : "ASCII") +
               " solution file " + in.name);
}

[[noreturn]] void count_mismatch(sol_reader& in, long given, long want,
                                 const char* what) {
  fail(in, std::string(in.name) + " indicates " + std::to_string(given) +
               " rather than " + std::to_string(want) + " " + what);
}

// ---- The bytes.

// Reads more of the file until want bytes are buffered or the file ends;
// true when they are.  A signal that arrives meanwhile is acted on; an
// interrupt stops the read.
bool fill(sol_reader& in, size_t want) {
  while (in.len - in.pos < want && !in.at_end) {
    if (in.pos) {
      std::memmove(in.buf.data(), in.buf.data() + in.pos, in.len - in.pos);
      in.len -= in.pos;
      in.pos = 0;
    }
    size_t room = in.buf.size() - in.len;
    if (in.fd < 0) {
      size_t n = std::min(room, in.memlen - in.mempos);
      if (n) std::memcpy(in.buf.data() + in.len, in.mem + in.mempos, n);
      in.mempos += n;
      in.len += n;
      in.at_end = in.mempos == in.memlen;
      continue;
    }
    // Only an interrupt that arrives while the file is read stops it: the
    // one that stopped the solver left its solution to be read.
    ssize_t n = gotbreak != in.brk
                    ? -1
                    : session_read(in.fd, in.buf.data() + in.len, room);
    if (n < 0 && gotbreak != in.brk) {
      in.d->err = SOL_BAD;
      in.d->interrupted = true;
      throw sol_fail{};
    }
    if (n <= 0)
      in.at_end = true;  // a failing read ends the file
    else
      in.len += size_t(n);
  }
  return in.len - in.pos >= want;
}

// Passes over n bytes; false when the file ends first.
bool skip(sol_reader& in, size_t n) {
  size_t k = std::min(n, in.len - in.pos);
  in.pos += k;
  n -= k;
  if (n && in.fd >= 0 && lseek(in.fd, off_t(n), SEEK_CUR) >= 0) {
    // A seek may pass the end: the next read then finds nothing.
    return true;
  }
  while (n) {
    if (!fill(in, 1)) return false;
    k = std::min(n, in.len - in.pos);
    in.pos += k;
    n -= k;
  }
  return true;
}

// ---- Text form.

// The next line, at most 511 bytes (a longer line comes in pieces); a
// carriage return before the line feed is dropped.  False at the end.
bool get_line(sol_reader& in, std::string* line) {
  if (!fill(in, 1)) return false;
  line->clear();
  while (line->size() < LINE_BYTES) {
    if (in.pos == in.len && !fill(in, 1)) break;
    char ch = char(in.buf[in.pos++]);
    line->push_back(ch);
    if (ch == '\n') break;
  }
  size_t n = line->size();
  if (n >= 2 && (*line)[n - 1] == '\n' && (*line)[n - 2] == '\r')
    line->erase(n - 2, 1);
  return true;
}

std::string chomp(const std::string& s) {
  return !s.empty() && s.back() == '\n' ? s.substr(0, s.size() - 1) : s;
}

[[noreturn]] void bad_line(sol_reader& in, const std::string& line) {
  fail(in, std::string("Bad line in ") + in.name + ": " + chomp(line));
}

// A number line: the number must end in a digit or a decimal point and
// only blanks may follow.
double num_line(sol_reader& in, const std::string& line) {
  const char* s = line.c_str();
  char* e;
  double x = Strtod(s, &e);
  if (e == s ||
      !(std::isdigit(static_cast<unsigned char>(e[-1])) || e[-1] == '.'))
    bad_line(in, line);
  for (; *e; ++e)
    if (!std::isspace(static_cast<unsigned char>(*e))) bad_line(in, line);
  return x;
}

// A line of at most 15 digits, a minus sign allowed before them, read in
// place: most values a solver writes (zeros, whole amounts) are such lines,
// exact as integers, and Strtod would read them the same.  False, nothing
// read, for any other line.
bool short_int_line(sol_reader& in, double* x) {
  fill(in, 20);
  const uint8_t* s = in.buf.data() + in.pos;
  const uint8_t* end = in.buf.data() + in.len;
  bool neg = s < end && *s == '-';
  s += neg;
  const uint8_t* digits = s;
  int64_t v = 0;
  while (s < end && s - digits <= 15 && unsigned(*s - '0') < 10)
    v = 10 * v + (*s++ - '0');
  if (s == digits || s - digits > 15 || s >= end) return false;
  if (*s == '\r' && s + 1 < end) ++s;
  if (*s != '\n') return false;
  in.pos = size_t(s + 1 - in.buf.data());
  *x = neg ? -double(v) : double(v);
  return true;
}

double next_num(sol_reader& in) {
  double x;
  if (short_int_line(in, &x)) return x;
  std::string line;
  if (!get_line(in, &line)) early_end(in);
  return num_line(in, line);
}

// An integer line (option words and counts).
long next_long(sol_reader& in) {
  std::string line;
  if (!get_line(in, &line)) early_end(in);
  const char* s = line.c_str();
  char* e;
  long v = std::strtol(s, &e, 10);
  if (e == s) bad_line(in, line);
  for (; *e; ++e)
    if (!std::isspace(static_cast<unsigned char>(*e))) bad_line(in, line);
  return v;
}

// One decimal integer of a header: blanks skipped, a digit required, then
// a blank, a line feed, a carriage return and line feed, or the end.
bool Lget(const char** ps, long* out) {
  const char* s = *ps;
  while (*s == ' ') ++s;
  if (!std::isdigit(static_cast<unsigned char>(*s))) return true;
  long v = 0;
  for (; std::isdigit(static_cast<unsigned char>(*s)); ++s) {
    if (v > 100000000) return true;
    v = 10 * v + (*s - '0');
  }
  if (*s && *s != ' ' && *s != '\n' && !(s[0] == '\r' && s[1] == '\n'))
    return true;
  *ps = s;
  *out = v;
  return false;
}

bool name_ok(const std::string& s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0])))
    return false;
  for (char ch : s)
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_')
      return false;
  return true;
}

// The checks of a suffix header; true when bad.
bool sufheadcheck(const sol_counts& c, long kind, long n, long namelen,
                  long tablen, long nlines) {
  if (kind < 0 || kind > 15 || n < 0 || namelen < 2 || tablen < 0) return true;
  if (tablen > 0 && (nlines < 1 || nlines > tablen + 1)) return true;
  return n > c.ent[kind & 3];
}

void check_index(sol_reader& in, const sol_counts& c, const sol_suffix& s,
                 long i) {
  if (i < 0 || i >= c.ent[s.kind & 3]) early_end(in);
}

void text_suffix(sol_reader& in, const sol_counts& c, const std::string& head,
                 sol_suffix* suf) {
  const char* s = head.c_str() + 7;
  long kind = 0, n = 0, namelen = 0, tablen = 0, nlines = 0;
  if (Lget(&s, &kind) || Lget(&s, &n) || Lget(&s, &namelen) ||
      Lget(&s, &tablen) || Lget(&s, &nlines) ||
      sufheadcheck(c, kind, n, namelen, tablen, nlines))
    early_end(in);
  *suf = sol_suffix{int32_t(kind), {}, {}, false, {}};
  std::string line;
  if (!get_line(in, &line) || line.size() != size_t(namelen) ||
      line.back() != '\n')
    early_end(in);
  suf->name = line.substr(0, size_t(namelen - 1));
  suf->bad_name = !name_ok(suf->name);
  if (tablen) {
    for (long i = 0; i < nlines; ++i) {
      if (!get_line(in, &line)) early_end(in);
      suf->table += line;
      if (long(suf->table.size()) > tablen) early_end(in);
    }
    if (suf->table.empty() || suf->table.back() != '\n') early_end(in);
  }
  for (long i = 0; i < n; ++i) {
    if (!get_line(in, &line)) early_end(in);
    const char* p = line.c_str();
    char* e;
    long ix = std::strtol(p, &e, 10);
    if (e == p) early_end(in);
    p = e;
    double v = Strtod(p, &e);
    if (e == p) early_end(in);
    check_index(in, c, *suf, ix);
    // An integer suffix keeps the integer part (a value beyond the
    // integers stays as it is rather than overflowing a conversion).
    if (!(kind & 4)) v = std::trunc(v);
    suf->rows.emplace_back(int32_t(ix), v);
  }
}

// Appends a piece of the solver's message; the first piece's leading
// backspaces are counted and taken off.
void add_message(sol_data& d, const char* s, size_t n, bool* first) {
  if (*first) {
    *first = false;
    while (size_t(d.backspaces) < n && s[d.backspaces] == '\b') ++d.backspaces;
    s += d.backspaces;
    n -= size_t(d.backspaces);
  }
  d.message.append(s, n);
}

// The message is whole: its final line feed goes.
void end_message(sol_data& d) {
  if (!d.message.empty() && d.message.back() == '\n') d.message.pop_back();
  d.message_read = true;
}

void text_head(sol_reader& in) {
  sol_data& d = *in.d;
  std::string& line = in.line;
  bool first = true;
  // The message, up to the first empty line.
  while (get_line(in, &line)) {
    if (line == "\n") break;
    add_message(d, line.data(), line.size(), &first);
  }
  end_message(d);
  // Further empty lines; then an options block or the first value.
  in.have = false;
  while (get_line(in, &line)) {
    if (line != "\n" && line != "\r") {
      in.have = true;
      break;
    }
  }
  if (!in.have || line[0] != 'O') return;
  in.have = false;
  if (line.compare(1, 6, "ptions") != 0) return;
  d.has_opts = true;
  long nopts = next_long(in);
  if (nopts < 3 || nopts > 9)
    bad_file(in, "expected nOpts between 3 and 9; got " +
                     std::to_string(nopts) + ": ");
  d.nopts = int32_t(nopts);
  long nw = nopts;
  for (long i = 1; i <= nw; ++i) {
    d.opts[i] = next_long(in);
    if (i == 2 && d.opts[2] == 3) nw -= 2;
  }
  next_long(in);
  d.ndual = next_long(in);
  next_long(in);
  d.nprimal = next_long(in);
  if (d.opts[2] == 3) {
    d.has_droptol = true;
    d.droptol = next_num(in);
  }
}

// The numbers of dual and primal values: those of the options block,
// checked against the problem's, or the problem's.
void value_counts(sol_reader& in, const sol_counts& c, size_t* nd, size_t* np) {
  sol_data& d = *in.d;
  long ndual = c.n_con, nprimal = c.n_var;
  if (d.has_opts) {
    if (d.nprimal < 0 || d.nprimal > c.n_var)
      count_mismatch(in, d.nprimal, c.n_var, "variables");
    if (d.ndual < 0 || d.ndual > c.n_con)
      count_mismatch(in, d.ndual, c.n_con, "constraints");
    ndual = d.ndual;
    nprimal = d.nprimal;
  }
  *nd = size_t(ndual);
  *np = size_t(nprimal);
  d.duals.reserve(*nd);
  d.primals.reserve(*np);
}

void text_values(sol_reader& in, const sol_counts& c) {
  sol_data& d = *in.d;
  std::string& line = in.line;
  size_t nd, np;
  value_counts(in, c, &nd, &np);
  for (auto [v, n] : {std::pair{&d.duals, nd}, std::pair{&d.primals, np}}) {
    for (size_t i = 0; i < n; ++i) {
      double x;
      if (in.have) {
        x = num_line(in, line);
        in.have = false;
      } else {
        x = next_num(in);
      }
      v->push_back(x);
    }
  }
  if (!in.have && !get_line(in, &line)) {
    in.stage = 3;
    return;
  }
  in.have = false;
  if (line.compare(0, 6, "objno ") != 0) {
    d.has_extra = true;
    d.extra = chomp(line);
    in.stage = 3;
    return;
  }
  // The objective number and the result code are ints: a number beyond
  // them makes a bad line, not a wrapped value.
  auto int_field = [&](const char** s, int32_t* out) {
    char* e;
    errno = 0;
    long v = std::strtol(*s, &e, 10);
    if (e == *s) return false;
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) bad_line(in, line);
    *out = int32_t(v);
    *s = e;
    return true;
  };
  const char* s = line.c_str() + 6;
  if (!int_field(&s, &d.objno)) bad_line(in, line);
  d.has_objno = true;
  d.has_result = int_field(&s, &d.result);
}

bool text_suffix_next(sol_reader& in, const sol_counts& c, sol_suffix* s) {
  std::string& line = in.line;
  if (!get_line(in, &line)) return false;
  // After the objective line only suffix tables may come: anything else
  // ends the read at once.
  if (line.compare(0, 7, "suffix ") != 0) early_end(in);
  std::string head = line;
  text_suffix(in, c, head, s);
  return true;
}

// ---- Binary form.

// Begins the next record: false at the end of the file.
bool rec_begin(sol_reader& in) {
  if (!fill(in, 1)) return false;
  if (!fill(in, 4)) bad_file(in);
  std::memcpy(&in.rec_len, in.buf.data() + in.pos, 4);
  in.pos += 4;
  in.rec_left = in.rec_len;
  in.in_rec = true;
  return true;
}

// The next n bytes of the record begun (the caller checked its length).
void rec_bytes(sol_reader& in, void* out, size_t n) {
  auto* o = static_cast<uint8_t*>(out);
  in.rec_left -= uint32_t(n);
  while (n) {
    if (!fill(in, 1)) early_end(in);
    size_t k = std::min(n, in.len - in.pos);
    std::memcpy(o, in.buf.data() + in.pos, k);
    in.pos += k;
    o += k;
    n -= k;
  }
}

int32_t rec_int(sol_reader& in) {
  int32_t v;
  rec_bytes(in, &v, 4);
  return v;
}

double rec_double(sol_reader& in) {
  double v;
  rec_bytes(in, &v, 8);
  return v;
}

// Ends the record: the rest of its bytes passed over, the length after it
// checked.
void rec_end(sol_reader& in) {
  if (!skip(in, in.rec_left)) early_end(in);
  in.rec_left = 0;
  in.in_rec = false;
  uint32_t len2;
  if (!fill(in, 4)) early_end(in);
  std::memcpy(&len2, in.buf.data() + in.pos, 4);
  in.pos += 4;
  if (len2 != in.rec_len) bad_file(in);
}

void bin_values(sol_reader& in, std::vector<double>* v, size_t n) {
  if (in.rec_len != n * 8) bad_file(in);
  for (size_t i = 0; i < n; ++i) v->push_back(rec_double(in));
  rec_end(in);
}

void bin_suffix(sol_reader& in, const sol_counts& c, sol_suffix* suf) {
  auto bad = [&] { fail(in, std::string("Bad suffix table in ") + in.name); };
  char tag[8];
  if (in.rec_len < 24) bad();
  rec_bytes(in, tag, 8);
  if (std::memcmp(tag, "\nSuffix\n", 8) != 0) bad();
  long kind = rec_int(in), n = rec_int(in), namelen = rec_int(in),
       tablen = rec_int(in);
  long nlines = tablen ? 1 : 0;
  if (sufheadcheck(c, kind, n, namelen, tablen, nlines)) bad();
  size_t need =
      24 + size_t(namelen) + size_t(tablen) + size_t(n) * (kind & 4 ? 12 : 8);
  if (in.rec_len < need) bad();
  *suf = sol_suffix{int32_t(kind), {}, {}, false, {}};
  // The name and the table come in pieces: what is kept grows only with
  // the bytes the file has.
  auto text = [&](std::string* out, size_t k) {
    char piece[512];
    while (k) {
      size_t m = std::min(k, sizeof piece);
      rec_bytes(in, piece, m);
      out->append(piece, m);
      k -= m;
    }
  };
  text(&suf->name, size_t(namelen));
  suf->name.resize(strnlen(suf->name.c_str(), size_t(namelen)));
  if (suf->name.size() >= size_t(namelen))
    suf->name.resize(size_t(namelen - 1));
  suf->bad_name = !name_ok(suf->name);
  text(&suf->table, size_t(tablen));
  for (long i = 0; i < n; ++i) {
    long ix = rec_int(in);
    double v = kind & 4 ? rec_double(in) : rec_int(in);
    check_index(in, c, *suf, ix);
    suf->rows.emplace_back(int32_t(ix), v);
  }
  rec_end(in);
}

void bin_head(sol_reader& in) {
  sol_data& d = *in.d;
  char word[8];
  rec_begin(in);  // "binary": the first four bytes said so
  if (in.rec_len != 6) bad_file(in);
  rec_bytes(in, word, 6);
  rec_end(in);
  if (std::memcmp(word, "binary", 6) != 0) bad_file(in);
  bool first = true;
  for (;;) {
    if (!rec_begin(in)) early_end(in);
    if (in.rec_len == 0) {
      rec_end(in);
      break;
    }
    // Pieces of 512 bytes; the last piece loses its trailing blanks.
    char piece[512];
    while (in.rec_left) {
      size_t n = std::min<size_t>(in.rec_left, sizeof piece);
      rec_bytes(in, piece, n);
      if (!in.rec_left)
        while (n && piece[n - 1] == ' ') --n;
      add_message(d, piece, n, &first);
    }
    rec_end(in);
  }
  end_message(d);
  if (!rec_begin(in)) early_end(in);
  uint32_t len = in.rec_len;
  if (len < 39 || len > 63 || (len - 39) % 4) return;
  // The record is taken as the options when it begins so; otherwise it is
  // the duals' record, still unread.
  if (!fill(in, 7) || std::memcmp(in.buf.data() + in.pos, "Options", 7) != 0)
    return;
  uint8_t rec[64];
  rec_bytes(in, rec, len);
  auto int_at = [&](size_t off) {
    int32_t v;
    std::memcpy(&v, rec + off, 4);
    return v;
  };
  d.has_opts = true;
  long nopts = int_at(7);
  if (nopts < 3 || nopts > 9)
    bad_file(in, "expected nOpts between 3 and 9; got " +
                     std::to_string(nopts) + ": ");
  d.nopts = int32_t(nopts);
  size_t off = 11;
  long nw = nopts;
  for (long i = 1; i <= nw; ++i, off += 4) {
    if (off + 4 > len) bad_file(in);
    d.opts[i] = int_at(off);
    if (i == 2 && d.opts[2] == 3) nw -= 2;
  }
  size_t want = off + 16 + (d.opts[2] == 3 ? 8 : 0);
  if (len != want) bad_file(in);
  d.ndual = int_at(off + 4);
  d.nprimal = int_at(off + 12);
  if (d.opts[2] == 3) {
    d.has_droptol = true;
    std::memcpy(&d.droptol, rec + off + 16, 8);
  }
  rec_end(in);
  if (!rec_begin(in)) early_end(in);
}

void bin_values(sol_reader& in, const sol_counts& c) {
  sol_data& d = *in.d;
  size_t nd, np;
  value_counts(in, c, &nd, &np);
  bin_values(in, &d.duals, nd);
  if (!rec_begin(in)) early_end(in);
  bin_values(in, &d.primals, np);
  if (!rec_begin(in)) {
    in.stage = 3;
    return;
  }
  if (in.rec_len == 4 || in.rec_len == 8) {
    d.has_objno = true;
    d.objno = rec_int(in);
    if (in.rec_len == 4) {
      // The rest of the file is not read.
      in.stage = 3;
      return;
    }
    d.has_result = true;
    d.result = rec_int(in);
    rec_end(in);
  }
}

bool bin_suffix_next(sol_reader& in, const sol_counts& c, sol_suffix* s) {
  if (!in.in_rec && !rec_begin(in)) return false;
  bin_suffix(in, c, s);
  return true;
}

// Runs one stage of the read; the failure stays in the data record.
template <class F>
int guarded(sol_reader& in, F f) {
  if (in.d->err) return in.d->err;
  try {
    f();
  } catch (sol_fail&) {
    in.stage = 3;
  }
  return in.d->err;
}

}  // namespace

void sol_begin(sol_reader* r, const char* name, int fd, const uint8_t* data,
               size_t size, sol_data* d) {
  *d = sol_data{};
  r->name = name;
  r->d = d;
  r->fd = fd;
  r->mem = data;
  r->memlen = fd < 0 ? size : 0;
  r->mempos = 0;
  r->buf.assign(BUF_SIZE, 0);
  r->pos = r->len = 0;
  r->at_end = false;
  r->brk = gotbreak;
  r->stage = 0;
  r->have = false;
  r->line.clear();
  r->in_rec = false;
  r->rec_len = r->rec_left = 0;
}

int sol_read_head(sol_reader* r) {
  sol_reader& in = *r;
  return guarded(in, [&] {
    int32_t first = 0;
    if (fill(in, 4)) std::memcpy(&first, in.buf.data() + in.pos, 4);
    in.d->binary = first == 6;
    if (in.d->binary)
      bin_head(in);
    else
      text_head(in);
    in.stage = 1;
  });
}

int sol_read_values(sol_reader* r, const sol_counts& c) {
  sol_reader& in = *r;
  return guarded(in, [&] {
    in.stage = 2;
    if (in.d->binary)
      bin_values(in, c);
    else
      text_values(in, c);
  });
}

int sol_read_suffix(sol_reader* r, const sol_counts& c, sol_suffix* s) {
  sol_reader& in = *r;
  if (in.stage != 2) return in.d->err ? -1 : 0;
  bool got = false;
  guarded(in, [&] {
    got = in.d->binary ? bin_suffix_next(in, c, s) : text_suffix_next(in, c, s);
    if (!got) in.stage = 3;
  });
  return in.d->err ? -1 : got ? 1 : 0;
}

double tol_decode(int64_t w, int b) {
  if (!((w >> b) & 1)) return 0;
  int64_t e = w >> (b + 1);
  if (e >= 1000000) return std::pow(1.1, double(e - 1000000));
  return std::pow(1.1, -double(e));
}

}  // namespace vexo
