// The nl problem file: header, segments, and the two item writers.
#include "solver/nlwrite.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <vector>

#include "data/data.h"
#include "eval/eval.h"
#include "frontend/frontend.h"
#include "instance/instance.h"
#include "instance/problem.h"
#include "presolve/presolve.h"
#include "session/session.h"
#include "solver/auxfiles.h"
#include "solver/internal.h"
#include "solver/mpswrite.h"
#include "solver/nlexpr.h"
#include "solver/output.h"
#include "solver/solve.h"
#include "support/support.h"

namespace vexo {

item_writer write_item = aprintf;
void (*nput)(nlfile* f, double x) = anput;
const char* (*Xwho)(const xname* n) = Xwho0;
const char* oput_fmt = "o%d\t#%s\n";

// ---- The buffer.

void nl_flush(nlfile* f) {
  size_t n = static_cast<size_t>(f->p - f->buf);
  if (n && !f->f) {
    *f->p = 0;
    Printf("%s", f->buf);
  } else if (n && std::fwrite(f->buf, 1, n, f->f) != n) {
    f->failed = 1;
  }
  f->p = f->buf;
}

void nl_put(nlfile* f, const void* s, size_t n) {
  // Through the buffer even when long: the file is written in pieces of
  // the buffer's size alone.
  const char* c = static_cast<const char*>(s);
  for (;;) {
    size_t room = static_cast<size_t>(f->end + NLF_SLACK - f->p);
    size_t k = std::min(n, room);
    std::memcpy(f->p, c, k);
    f->p += k;
    if (k == n) return;
    c += k;
    n -= k;
    nl_flush(f);
  }
}

// Buffer blocks: 512 KiB, with the slack beyond the soft end.  Below the
// 1 MiB from which a freed pool block gives its pages back: a session that
// writes again and again (a solve in a loop) finds the buffer's pages
// resident instead of faulting them in afresh for every file.
constexpr int NLF_CLASS = 16;

void nl_open_buf(nlfile* f, FILE* fp) {
  f->f = fp;
  f->k = NLF_CLASS;
  f->buf = static_cast<char*>(new_mblk(NLF_CLASS));
  f->p = f->buf;
  f->end = f->buf + (size_t{8} << NLF_CLASS) - NLF_SLACK;
  f->failed = 0;
}

// ---- Item writers.

// Past the buffer's soft end (less need bytes), what it holds goes to the
// file: the place to write at next.
static inline char* flushed(nlfile* f, char* p, size_t need = 0) {
  if (p + need > f->end) {
    f->p = p;
    nl_flush(f);
    p = f->p;
  }
  return p;
}

// Decimal text of v at p (at most 20 bytes); returns the end.
static char* put_int(char* p, int64_t v) {
  if (v < 0) {
    *p++ = '-';
    return dec_digits(p, 0 - uint64_t(v));
  }
  return dec_digits(p, uint64_t(v));
}

[[noreturn]] static void fmt_bug(const char* who, const char* rest) {
  Fprintf(Stderr, "%s bug: unexpect fmt %s\n", who, rest);
  exit1(1);
}

// Text of a string argument: long ones bypass the buffer.
static char* put_text(nlfile* f, char* p, const char* s, size_t n) {
  if (n <= NLF_SLACK / 2) {
    p = flushed(f, p);
    std::memcpy(p, s, n);
    return p + n;
  }
  f->p = p;
  nl_put(f, s, n);
  return f->p;
}

int aprintf(nlfile* f, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  char* p = nl_room(f, NLF_SLACK);
  const char* s = fmt;
  int n = *s && *s != '%' ? 1 : 0;
  for (char c; (c = *s++);) {
    p = flushed(f, p);
    if (c == '\t' && !nl_comments) {
      *p++ = '\n';
      break;
    }
    if (c != '%') {
      *p++ = c;
      continue;
    }
    const char* conv = s;
    if (*s == '.') {
      while (*s && *s != 'g') ++s;
      if (!*s) fmt_bug("aprintf", conv);
    }
    switch (*s++) {
      case 'c':
        *p++ = static_cast<char>(va_arg(ap, int));
        break;
      case 'd':
        p = put_int(p, va_arg(ap, int));
        break;
      case 'z':
        p = put_int(p, va_arg(ap, int64_t));
        break;
      case 'g':
        p += g_fmt(p, va_arg(ap, double), output_prec);
        break;
      case 's': {
        const char* t = va_arg(ap, const char*);
        p = put_text(f, p, t, std::strlen(t));
        break;
      }
      default:
        fmt_bug("aprintf", conv);
    }
    ++n;
  }
  f->p = p;
  va_end(ap);
  return n;
}

template <class T>
static char* put_bin(char* p, T v) {
  std::memcpy(p, &v, sizeof v);
  return p + sizeof v;
}

int bprintf(nlfile* f, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  char* p = nl_room(f, NLF_SLACK);
  const char* s = fmt;
  int n = 0;
  if (*s && *s != '%') {
    if (*s != 'i') {
      *p++ = *s;
      n = 1;
    }
    ++s;
  }
  for (;;) {
    while (*s == ' ') ++s;
    if (*s != '%') break;
    p = flushed(f, p);
    const char* conv = ++s;
    int64_t len = -1;  // the number a following ":%s" takes as a length
    switch (*s++) {
      case 'c':
        *p++ = static_cast<char>(va_arg(ap, int));
        break;
      case 'd':
        len = va_arg(ap, int);
        p = put_bin(p, static_cast<int32_t>(len));
        break;
      case 'h':
        if (*s == 'd') ++s;
        p = put_bin(p, static_cast<int16_t>(va_arg(ap, int)));
        break;
      case 'l':
        if (*s == 'd') ++s;
        p = put_bin(p, static_cast<int32_t>(va_arg(ap, long)));
        break;
      case 'z':
        p = put_bin(p, static_cast<int32_t>(va_arg(ap, int64_t)));
        break;
      case '.':
        while (*s && *s != 'g') ++s;
        if (!*s) fmt_bug("bprintf", conv);
        ++s;
        [[fallthrough]];
      case 'g':
        p = put_bin(p, va_arg(ap, double));
        break;
      case 's': {
        const char* t = va_arg(ap, const char*);
        size_t m = std::strlen(t);
        p = put_bin(p, static_cast<int32_t>(m));
        p = put_text(f, p, t, m);
        break;
      }
      default:
        fmt_bug("bprintf", conv);
    }
    if (len >= 0 && s[0] == ':' && s[1] == '%' && s[2] == 's') {
      s += 3;
      p = put_text(f, p, va_arg(ap, const char*), static_cast<size_t>(len));
    }
    ++n;
  }
  f->p = p;
  va_end(ap);
  return n;
}

void anput(nlfile* f, double x) {
  char* p = nl_room(f, NLF_SLACK);
  *p++ = 'n';
  p += g_fmt(p, x, output_prec);
  *p++ = '\n';
  f->p = p;
}

void bnput(nlfile* f, double x) {
  char* p = nl_room(f, 16);
  if (x >= -2147483648.0 && x <= 2147483647.0 &&
      x == static_cast<double>(static_cast<int32_t>(x))) {
    int32_t i = static_cast<int32_t>(x);
    if (i >= -32768 && i <= 32767) {
      *p++ = 's';
      p = put_bin(p, static_cast<int16_t>(i));
    } else {
      *p++ = 'l';
      p = put_bin(p, i);
    }
  } else {
    *p++ = 'n';
    p = put_bin(p, x);
  }
  f->p = p;
}

// ---- Start of the write.

void outmps_reinit() { nlexpr_reinit(); }

int funcs_used(int first) { return std::max(nl_usage.n_funcs - first, 0); }

// ---- Initial guesses.

// Whether the entity named n (a column or row) has a starting value to
// send: its declaration has declared initial values, or the member holds a
// current value (cur_vals, status GS_HASVAL).  The member is found by its
// subscript: members left out of the problem leave no row, so the row's
// distance from the declaration's first is no member number.  What depends
// on the declaration alone (start_kind) is asked once for a run of
// entities of one declaration.
enum start_kinds { STARTS_NONE, STARTS_ALL, STARTS_HELD };

static start_kinds start_kind(const xnode* d) {
  if (!d) return STARTS_NONE;
  uint32_t kind = d->kind;
  if (kind != DK_VAR && kind != DK_VARI && kind != DK_CON && kind != DK_CONI)
    return STARTS_NONE;
  const cvgen& g = static_cast<const convar*>(d)->gen;
  if (g.init_vals) return STARTS_ALL;
  return g.cur_vals && g.member_status ? STARTS_HELD : STARTS_NONE;
}

static bool holds_start(const xname& n, start_kinds k) {
  if (k != STARTS_HELD) return k == STARTS_ALL;
  const cvgen& g = static_cast<const convar*>(n.decl())->gen;
  int32_t m = n.subs() ? n.subs()->ord : 0;
  return m >= 0 && m < g.member_count && (g.member_status[m] & GS_HASVAL);
}

static bool has_start(const xname& n) {
  return holds_start(n, start_kind(n.decl()));
}

// The variables (order, names, values) or rows of one initial-guess
// segment, in writer order.
struct guesses {
  const int32_t* order;  // entity at each position (null: identity)
  int32_t n;             // positions
  const xname* names;    // null: nothing to send
  const AC* ac;          // holds the values
};

static int32_t at(const guesses& g, int32_t i) {
  return g.order ? g.order[i] : i;
}

static bool sends(const guesses& g, int32_t i) {
  int32_t e = at(g, i);
  return g.names && has_start(g.names[e]);
}

static int igcount(const guesses& g) {
  if (!g.names) return 0;
  int n = 0;
  const xnode* last = nullptr;
  start_kinds k = STARTS_NONE;
  for (int32_t i = 0; i < g.n; ++i) {
    const xname& nm = g.names[at(g, i)];
    const xnode* d = nm.decl();
    if (d != last) {
      k = start_kind(d);
      last = d;
    }
    n += holds_start(nm, k);
  }
  return n;
}

// A row's starting dual: 0 without con_init_dual.
static double dual_guess(const AC* ac, int32_t r) {
  return ac->con_init_dual ? ac->con_init_dual[r] : 0;
}

// Writes segment g; value reads an entity's value (col_value or
// dual_guess), a template argument so that the read is inlined.
template <double (*value)(const AC*, int32_t)>
static void putinit(nlfile* f, const guesses& g, char letter, int n,
                    bool text) {
  write_item(
      f,
      letter == 'x' ? "x%d\t# initial guess\n" : "d%d\t# initial dual guess\n",
      n);
  for (int32_t i = 0; i < g.n; ++i) {
    if (!sends(g, i)) continue;
    double v = value(g.ac, at(g, i));
    if (text)
      write_item(f, "%d %s\n", i, pvg(v));
    else
      write_item(f, "%d %g", i, v);
  }
}

static guesses var_guesses(const AC* ac) {
  return {ac->var_order, ac->n_var_sent, ac->var_names, ac};
}
static guesses dual_guesses(const AC* ac) {
  return {ac->con_order_sent, ac->n_con_sent, ac->con_names, ac};
}

int digcount(AC* ac) {
  // No solution can be held until solution files are read: the initial
  // guesses are always the declared ones.
  set_restart(0);
  return dual_initial_guesses ? igcount(dual_guesses(ac)) : 0;
}

// ---- Bounds.

// A bound line: its kind (0 both finite, 1 upper, 2 lower, 3 none, 4
// equal) and the finite bounds, the bytes write_item would write for the
// formats "0 %.16g %.16g\n" and the like, made here without a format:
// there is one line a column.  At p, with room for two numbers of 420
// bytes at most; returns the end.
template <bool text>
static char* bound_line(char* p, double l, double u) {
  bool lo = l > negInfinity, up = u < Infinity;
  char kind = '3';
  int nb = 0;
  double b[2] = {l, u};
  if (lo && up) {
    kind = l == u ? '4' : '0';
    nb = l == u ? 1 : 2;
  } else if (up) {
    kind = '1';
    nb = 1;
    b[0] = u;
  } else if (lo) {
    kind = '2';
    nb = 1;
  }
  *p++ = kind;
  for (int i = 0; i < nb; ++i) {
    if constexpr (text) {
      *p++ = ' ';
      p += g_fmt(p, b[i], output_prec);
    } else {
      p = put_bin(p, b[i]);
    }
  }
  if constexpr (text) *p++ = '\n';
  return p;
}

static void bound_put(nlfile* f, double l, double u, bool text) {
  char* p = nl_room(f, NLF_SLACK);
  f->p = text ? bound_line<true>(p, l, u) : bound_line<false>(p, l, u);
}

template <bool text>
static void bound_lines(nlfile* f, const AC* ac) {
  const int32_t* order = ac->var_order;
  const double *lb = ac->var_lb_sent, *ub = ac->var_ub_sent;
  char* p = f->p;
  // A text line may hold two numbers of 420 bytes: more than the slack.
  constexpr size_t room = text ? NLF_SLACK : 0;
  for (int32_t i = 0; i < ac->n_var_sent; ++i) {
    p = flushed(f, p, room);
    int32_t v = order ? order[i] : i;
    p = bound_line<text>(p, lb[v], ub[v]);
  }
  f->p = p;
}

static void bounds_seg(nlfile* f, const AC* ac, bool text) {
  write_item(f, "b\t#%d bounds (on variables)\n", ac->n_var_sent);
  if (text)
    bound_lines<true>(f, ac);
  else
    bound_lines<false>(f, ac);
}

static void ranges_seg(nlfile* f, const AC* ac, bool text) {
  if (ac->n_con_sent <= 0) return;
  write_item(f, "r\t#%d ranges (rhs's)\n", ac->n_con_sent);
  for (int32_t i = 0; i < ac->n_con_sent; ++i) {
    int32_t r = ac->con_order_sent ? ac->con_order_sent[i] : i;
    if (int32_t v = ac->compl_var ? ac->compl_var[r] : 0) {
      // A complementarity: which bounds of its variable are finite, and
      // the variable's number + 1 in writer order.
      --v;
      int flags = (ac->var_lb_sent[v] > negInfinity ? 1 : 0) |
                  (ac->var_ub_sent[v] < Infinity ? 2 : 0);
      write_item(f, "5 %d %d\n", flags, (ac->var_pos ? ac->var_pos[v] : v) + 1);
      continue;
    }
    bound_put(f, ac->con_lb_sent[r], ac->con_ub_sent[r], text);
  }
}

static void bxrd(nlfile* f, AC* ac, bool text, bool permuted) {
  guesses x = var_guesses(ac);
  int nx = igcount(x);
  if (permuted) {
    if (n_dig > 0) putinit<dual_guess>(f, dual_guesses(ac), 'd', n_dig, text);
    if (nx) putinit<col_value>(f, x, 'x', nx, text);
    ranges_seg(f, ac, text);
    bounds_seg(f, ac, text);
    return;
  }
  bounds_seg(f, ac, text);
  if (nx) putinit<col_value>(f, x, 'x', nx, text);
  ranges_seg(f, ac, text);
  if (n_dig > 0) putinit<dual_guess>(f, dual_guesses(ac), 'd', n_dig, text);
}

// ---- The Jacobian in writer order.

template <class T>
static T* block(int k, int zero = 1) {
  return static_cast<T*>(new_mblk(k, zero));
}

// Frees the column counts of a record placed ahead.
static void col_counts_drop(jacsort* J) {
  if (J->kn_runs) del_mblk(J->kr, J->kn_runs);
  if (J->kn) del_mblk(J->kb, J->kn);
  if (J->kn_more) del_mblk(J->km, J->kn_more);
  J->kn_runs = J->kn_more = nullptr;
  J->kn = nullptr;
  J->n_runs = J->n_more = 0;
}

void jac_forget(AC* ac) {
  jacsort* J = ac->jac_sorted;
  if (!J) return;
  del_mblk(J->ks, J->start);
  if (J->kcum) del_mblk(J->kv, J->kcum);
  col_counts_drop(J);
  if (J->col) del_mblk(J->kt, J->col);
  if (J->coef) del_mblk(J->kc, J->coef);
  if (J->code) del_mblk(J->kc, J->code);
  del_mblk(J->k, J);
  ac->jac_sorted = nullptr;
}

// Whether J was made from ac as it stands, and holds its terms or at least
// its counts (a record whose totals went without terms, as the MPS writer
// leaves it, is not).
static bool jac_current(const AC* ac, const jacsort* J) {
  return (J->col || J->kcum) && J->col_terms == ac->col_terms &&
         J->var_order == ac->var_order && J->con_order == ac->con_order_sent &&
         J->obj_order == ac->obj_order && J->n_var == ac->n_var_sent &&
         J->n_con == ac->n_con_sent && J->n_obj == ac->n_obj;
}

// row_slots for a write that sends nc constraints.
static int32_t* row_slots_for(const AC* ac, int32_t nc, int* k) {
  int32_t nr = ac->n_con + ac->n_obj;
  *k = htcl(4 * size_t(nr + 1));
  int32_t* slot = block<int32_t>(*k, 0);
  for (int32_t r = 0; r < ac->n_con; ++r) {
    int32_t pos = ac->con_pos ? ac->con_pos[r] : r;
    slot[r] = pos < nc ? pos : -1;
  }
  for (int32_t j = 0; j < ac->n_obj; ++j)
    slot[ac->n_con + (ac->obj_order ? ac->obj_order[j] : j)] = nc + j;
  return slot;
}

int32_t* row_slots(const AC* ac, int* k) {
  return row_slots_for(ac, ac->n_con_sent, k);
}

// col1sort's first walk: the terms of each slot counted, then start made
// the starts of the slots; the constraint terms of each column counted in
// kcum, their sum in nzc, the rest in nzo; the distinct coefficients
// noted in cc.
static void jac_count(const AC* ac, const int32_t* rslot, jacsort* J) {
  int32_t nc = J->n_con;
  coef_codes& cc = J->cc;
  int64_t* cnt = J->start + 1;
  int32_t* kcum = J->kcum;
  jac_walk(ac, rslot, [cnt, kcum, nc, &cc](int32_t p, int32_t s, double c) {
    ++cnt[s];
    if (s < nc) ++kcum[p];
    cc.note(c);
  });
  for (int32_t p = 0; p < J->n_var; ++p) J->nzc += J->kcum[p];
  int32_t ns = nc + J->n_obj;
  for (int32_t s = 0; s < ns; ++s) J->start[s + 1] += J->start[s];
  J->nzo = J->start[ns] - J->nzc;
}

// The running totals of the columns' constraint terms, from the counts
// in kcum (while they fit in 32 bits).
static void jac_totals(const AC* ac, jacsort* J) {
  for (int32_t p = 1; p < ac->n_var_sent; ++p) J->kcum[p] += J->kcum[p - 1];
}

// col1sort's second walk: each term stored straight into its slot's
// stretch, the columns arriving in writer order, so that a slot's columns
// increase.  Walking the lists twice keeps no copy of the terms in column
// order.  Coefficients go in as codes when cc has one for each.
static void jac_place(const AC* ac, const int32_t* rslot, jacsort* J) {
  coef_codes& cc = J->cc;
  int32_t ns = ac->n_con_sent + ac->n_obj;
  int64_t total = J->start[ns];
  J->kt = htcl(4 * size_t(total + 1));
  J->col = block<int32_t>(J->kt, 0);
  int64_t* next = J->start;  // advanced per slot, restored below
  int32_t* col = J->col;
  if (!cc.over) {
    std::copy(cc.val, cc.val + cc.n, J->cval);
    J->kc = htcl(size_t(total + 1));
    uint8_t* code = J->code = block<uint8_t>(J->kc, 0);
    jac_walk(
        ac, rslot,
        [next, col, code, &cc](int32_t p, int32_t s, double c) {
          int64_t i = next[s]++;
          col[i] = p;
          code[i] = uint8_t(cc.code_of(c));
        },
        [next, col, code](int32_t s) {
          if (s < 0) return;
          __builtin_prefetch(col + next[s], 1);
          __builtin_prefetch(code + next[s], 1);
        });
  } else {
    J->kc = htcl(8 * size_t(total + 1));
    double* coef = J->coef = block<double>(J->kc, 0);
    jac_walk(
        ac, rslot,
        [next, col, coef](int32_t p, int32_t s, double c) {
          int64_t i = next[s]++;
          col[i] = p;
          coef[i] = c;
        },
        [next, col, coef](int32_t s) {
          if (s < 0) return;
          __builtin_prefetch(col + next[s], 1);
          __builtin_prefetch(coef + next[s], 1);
        });
  }
  for (int32_t s = ns; s > 0; --s) J->start[s] = J->start[s - 1];
  J->start[0] = 0;
}

// A record for the Jacobian of ac as it stands, counting nc constraints
// sent, kept as ac->jac_sorted, its starts and (with totals) kcum zeroed.
static jacsort* jac_record(AC* ac, int32_t nc, bool totals) {
  int k = htcl(sizeof(jacsort));
  jacsort* J = block<jacsort>(k);
  J->k = k;
  J->cc = coef_codes();
  J->col_terms = ac->col_terms;
  J->var_order = ac->var_order;
  J->con_order = ac->con_order_sent;
  J->obj_order = ac->obj_order;
  J->n_var = ac->n_var_sent;
  J->n_con = nc;
  J->n_obj = ac->n_obj;
  J->ks = htcl(8 * (size_t(nc) + size_t(ac->n_obj) + 1));
  J->kv = htcl(4 * (size_t(std::max(ac->n_var_sent, 0)) + 1));
  J->start = block<int64_t>(J->ks);
  if (totals) J->kcum = block<int32_t>(J->kv);
  ac->jac_sorted = J;
  return J;
}

// A record for the Jacobian of ac as it stands, counting nc constraints
// sent, kept as ac->jac_sorted, counted by one walk: null (nothing kept)
// past 2^31 - 1 constraint terms, whose count goes to *nzc all the same
// (the running totals of kcum fit in 32 bits).
static jacsort* jac_counted(AC* ac, int32_t nc, int64_t* nzc) {
  jac_forget(ac);
  jacsort* J = jac_record(ac, nc, true);
  int kr;
  int32_t* rslot = row_slots_for(ac, nc, &kr);
  jac_count(ac, rslot, J);
  del_mblk(kr, rslot);
  *nzc = J->nzc;
  if (J->nzc > std::numeric_limits<int32_t>::max()) {
    jac_forget(ac);
    return nullptr;
  }
  jac_totals(ac, J);
  return J;
}

jacsort* col1count(AC* ac, int64_t* nzc) {
  if (ac->jac_sorted && jac_current(ac, ac->jac_sorted)) {
    *nzc = ac->jac_sorted->nzc;
    return ac->jac_sorted;
  }
  jac_forget(ac);
  cols_from_rows(ac);
  return jac_counted(ac, ac->n_con_sent, nzc);
}

namespace {
// The constraint terms of each writer column, told term by term as a walk
// meets them, the columns increasing: for the k segment of a record
// placed ahead, where kcum beside the terms would raise the write's peak.
// Runs of equal counts (most columns of a model's variable have as many
// terms as each other) while there are at most nv / 64 runs, else a byte
// a column (kn) with each 256th term noted in more.
struct col_tally {
  int32_t nv;
  int32_t p = 0, n = 0;       // the column being counted, its terms so far
  int32_t at = 0;             // columns recorded
  std::vector<int32_t> runs;  // (count, columns) pairs
  uint8_t* kn = nullptr;
  int kb = 0;
  std::vector<int32_t> more;

  explicit col_tally(int32_t n_var) : nv(n_var) {}
  void term(int32_t q) {
    if (q != p) {
      put(n, 1);
      if (q > p + 1) put(0, q - p - 1);
      p = q;
      n = 0;
    }
    ++n;
  }
  void finish() {
    if (nv <= 0) return;
    put(n, 1);
    if (nv > p + 1) put(0, nv - p - 1);
  }
  // len columns of count terms each.
  void put(int32_t count, int32_t len) {
    if (!kn) {
      size_t m = runs.size();
      if (m && runs[m - 2] == count) {
        runs[m - 1] += len;
        at += len;
        return;
      }
      if (int64_t(m / 2) < std::max(nv / 64, 16)) {
        runs.push_back(count);
        runs.push_back(len);
        at += len;
        return;
      }
      // Too many runs: the byte a column from here on.
      kb = htcl(size_t(nv) + 1);
      kn = static_cast<uint8_t*>(new_mblk(kb, 1));
      int32_t done = at;
      at = 0;
      for (size_t i = 0; i < m; i += 2) bytes(runs[i], runs[i + 1]);
      if (at != done) bug("col_tally: %d columns replayed of %d", at, done);
      runs.clear();
      runs.shrink_to_fit();
    }
    bytes(count, len);
  }
  void bytes(int32_t count, int32_t len) {
    for (int32_t e = at + len; at < e; ++at) {
      kn[at] = uint8_t(count);
      for (int32_t k = count >> 8; k > 0; --k) more.push_back(at);
    }
  }
  // The counts, one a column, into kcum (finish called).
  void counts(int32_t* kcum) const {
    if (!kn) {
      int32_t q = 0;
      for (size_t i = 0; i < runs.size(); i += 2)
        for (int32_t e = q + runs[i + 1]; q < e; ++q) kcum[q] = runs[i];
      return;
    }
    for (int32_t q = 0; q < nv; ++q) kcum[q] = kn[q];
    for (int32_t q : more) kcum[q] += 256;
  }
  // The counts into J's fields.
  void keep(jacsort* J) {
    if (kn) {
      J->kn = kn;
      J->kb = kb;
      kn = nullptr;
      if (!more.empty()) {
        J->n_more = int64_t(more.size());
        J->km = htcl(4 * more.size());
        J->kn_more = static_cast<int32_t*>(new_mblk(J->km));
        std::copy(more.begin(), more.end(), J->kn_more);
      }
      return;
    }
    J->n_runs = int64_t(runs.size() / 2);
    J->kr = htcl(4 * runs.size() + 4);
    J->kn_runs = static_cast<int32_t*>(new_mblk(J->kr));
    std::copy(runs.begin(), runs.end(), J->kn_runs);
  }
  ~col_tally() {
    if (kn) del_mblk(kb, kn);
  }
};
}  // namespace

// jac_count and jac_place in one walk, for J (counting nc constraints, at
// most one objective, without kcum) whose start[s] holds the terms of
// constraint slot s: slot s's terms placed from the sum of the counts
// before it, the objective's after them all; each column's constraint
// terms counted in a col_tally.  When a slot's terms differ from its count
// or the coefficients have more than 256 distinct values nothing is
// placed, but J is counted all the same, as jac_count counts (its kcum
// made, not yet the running totals).
enum ahead_result { AHEAD_NONE, AHEAD_COUNTED, AHEAD_PLACED };

// What jac_count_place counted when it placed nothing, as jac_count
// leaves it: each slot's terms from its place less its first (the sum of
// the counts before it), the starts made, the columns' counts into kcum.
// False when the places do not add up to the terms met (a place past 32
// bits).
static bool jac_counts_met(jacsort* J, const uint64_t* st, int64_t seen,
                           const col_tally& tally) {
  int32_t nc = J->n_con, ns = nc + J->n_obj;
  int64_t* start = J->start;
  int64_t first = 0, sum = 0;
  for (int32_t s = 0; s < ns; ++s) {
    uint64_t v = st[s];
    int64_t n = int64_t(uint32_t(v)) - first;
    first += int64_t(v >> 32);
    start[s] = n;  // the counts first, in place of what was read
    sum += n;
  }
  if (sum != seen) return false;
  for (int32_t s = ns; s > 0; --s) start[s] = start[s - 1];
  start[0] = 0;
  for (int32_t s = 0; s < ns; ++s) start[s + 1] += start[s];
  J->nzc = start[nc];
  J->nzo = start[ns] - J->nzc;
  J->kcum = block<int32_t>(J->kv);
  tally.counts(J->kcum);
  return true;
}

static ahead_result jac_count_place(const AC* ac, const int32_t* rslot,
                                    jacsort* J) {
  int32_t nc = J->n_con, ns = nc + J->n_obj, nv = J->n_var;
  // The terms are at most those the problem's counts hold (collection's,
  // or the last presolve's): the objective's room is the rest, and counts
  // beyond them are wrong already.
  int64_t room = std::max<int64_t>(ac->jac_nonzeros, 0) +
                 std::max<int64_t>(ac->grad_nonzeros, 0);
  if (room > std::numeric_limits<int32_t>::max()) return AHEAD_NONE;
  // Each slot's next place in the low 32 bits of its start, its count
  // above: no array beside them.
  uint64_t* st = reinterpret_cast<uint64_t*>(J->start);
  int64_t at = 0;
  for (int32_t s = 0; s < ns; ++s) {
    int64_t n = s < nc ? J->start[s] : 0;
    if (n < 0 || at > room) return AHEAD_NONE;
    st[s] = uint64_t(n) << 32 | uint64_t(at);
    at += n;
  }
  if (at > room) return AHEAD_NONE;
  J->kt = htcl(4 * size_t(room + 1));
  J->kc = htcl(size_t(room + 1));
  J->col = block<int32_t>(J->kt, 0);
  J->code = block<uint8_t>(J->kc, 0);
  bool ok = true;
  int64_t seen = 0;  // terms met
  col_tally tally(nv);
  {
    int32_t* col = J->col;
    uint8_t* code = J->code;
    coef_codes& cc = J->cc;
    uint32_t end = uint32_t(room);
    jac_walk(
        ac, rslot,
        [st, end, col, code, nc, &cc, &ok, &seen, &tally](int32_t p, int32_t s,
                                                          double c) {
          ++seen;
          uint32_t i = uint32_t(st[s]++);
          if (s < nc) tally.term(p);
          int k = cc.code_of(c);
          if (i < end && k >= 0) {
            col[i] = p;
            code[i] = uint8_t(k);
          } else {
            ok = false;
          }
        },
        [st, col, code](int32_t s) {
          if (s < 0) return;
          __builtin_prefetch(col + uint32_t(st[s]), 1);
          __builtin_prefetch(code + uint32_t(st[s]), 1);
        });
  }
  // Every constraint slot must end where the next begins.
  at = 0;
  for (int32_t s = 0; ok && s < nc; ++s) {
    at += int64_t(st[s] >> 32);
    ok = int64_t(uint32_t(st[s])) == at;
  }
  tally.finish();
  if (!ok) {
    del_mblk(J->kt, J->col);
    del_mblk(J->kc, J->code);
    J->col = nullptr;
    J->code = nullptr;
    return jac_counts_met(J, st, seen, tally) ? AHEAD_COUNTED : AHEAD_NONE;
  }
  std::copy(J->cc.val, J->cc.val + J->cc.n, J->cval);
  tally.keep(J);
  // Each slot's end is the next one's start.
  int64_t* start = J->start;
  for (int32_t s = ns; s > 0; --s) start[s] = int64_t(uint32_t(st[s - 1]));
  start[0] = 0;
  J->nzc = start[nc];
  J->nzo = start[ns] - J->nzc;
  return AHEAD_PLACED;
}

// Whether a column of ac is used nonlinearly in a row.
static bool nl_rows_any(const AC* ac) {
  return ac->col_nl_rows &&
         std::any_of(ac->col_nl_rows, ac->col_nl_rows + ac->n_var,
                     [](const varref* v) { return v != nullptr; });
}

int64_t* jac_ahead_counts(AC* ac, int32_t nc) {
  jac_forget(ac);
  return jac_record(ac, nc, false)->start;
}

jacsort* col1count_ahead(AC* ac, int32_t nc, bool counted) {
  if (nl_rows_any(ac)) {
    jac_forget(ac);
    return nullptr;
  }
  jacsort* J = ac->jac_sorted;
  if (counted && J && !J->col && !J->kcum && J->n_con == nc && ac->n_obj <= 1) {
    int kr;
    int32_t* rslot = row_slots_for(ac, nc, &kr);
    ahead_result r = jac_count_place(ac, rslot, J);
    del_mblk(kr, rslot);
    if (r == AHEAD_PLACED) return J;
    if (r == AHEAD_COUNTED) {
      if (J->nzc > std::numeric_limits<int32_t>::max()) {
        jac_forget(ac);
        return nullptr;
      }
      jac_totals(ac, J);
      return J;
    }
  }
  int64_t nzc;
  return jac_counted(ac, nc, &nzc);
}

void col1place(AC* ac, jacsort* J) {
  if (J->col) return;
  int kr;
  int32_t* rslot = row_slots(ac, &kr);
  jac_place(ac, rslot, J);
  del_mblk(kr, rslot);
}

jacsort* col1sort(AC* ac, int64_t* nzc) {
  jacsort* J = col1count(ac, nzc);
  if (J) col1place(ac, J);
  return J;
}

// The text of the coded coefficients, " %g\n" of each, made once for a
// write: a term line is then its column's digits and a copy of CT_W
// bytes (the slack of the buffer takes what lies beyond the text).
constexpr int CT_W = 32;
struct coef_text {
  char t[256][CT_W];
  uint8_t n[256];
};

// Fills ct from J's code table; false when some text is longer than CT_W.
static bool coef_text_make(const jacsort* J, coef_text* ct) {
  for (int k = 0; k < 256; ++k) {
    char b[NLF_SLACK];
    b[0] = ' ';
    int n = 1 + g_fmt(b + 1, J->cval[k], output_prec);
    b[n++] = '\n';
    if (n > CT_W) return false;
    std::memcpy(ct->t[k], b, size_t(n));
    ct->n[k] = uint8_t(n);
  }
  return true;
}

// The term lines "%d %.16g\n" of terms a .. b - 1, with the format's work
// done once for the run: the bytes aprintf and bprintf would write for
// each.  ct: the coded coefficients' text, or null.
static void term_lines(nlfile* f, const jacsort* J, int64_t a, int64_t b,
                       bool text, const coef_text* ct) {
  char* p = f->p;
  const int32_t* col = J->col;
  if (ct) {
    const uint8_t* code = J->code;
    for (int64_t i = a; i < b; ++i) {
      p = flushed(f, p);
      p = put_int(p, col[i]);
      std::memcpy(p, ct->t[code[i]], CT_W);
      p += ct->n[code[i]];
    }
  } else if (!text) {
    // 12 bytes a term: the terms up to the buffer's soft end go without a
    // test each.
    for (int64_t i = a; i < b;) {
      p = flushed(f, p);
      int64_t e = i + std::min<int64_t>(b - i, (f->end - p) / 12 + 1);
      if (const uint8_t* code = J->code) {
        for (; i < e; ++i) {
          p = put_bin(p, col[i]);
          p = put_bin(p, J->cval[code[i]]);
        }
      } else {
        for (; i < e; ++i) {
          p = put_bin(p, col[i]);
          p = put_bin(p, J->coef[i]);
        }
      }
    }
  } else {
    for (int64_t i = a; i < b; ++i) {
      p = flushed(f, p);
      p = put_int(p, col[i]);
      *p++ = ' ';
      p += g_fmt(p, J->coef_at(i), output_prec);
      *p++ = '\n';
    }
  }
  f->p = p;
}

// The J (constraints) or G (objectives) segments of slots s0 .. s1 - 1,
// each headed "J%d %d\n" (binary: the letter and two 4-byte numbers).
static void terms_seg(nlfile* f, const jacsort* J, char letter, int32_t s0,
                      int32_t s1, bool text, const coef_text* ct) {
  for (int32_t s = s0; s < s1; ++s) {
    int64_t a = J->start[s], b = J->start[s + 1];
    if (a == b) continue;
    char* p = nl_room(f, 32);
    *p++ = letter;
    if (text) {
      p = put_int(p, s - s0);
      *p++ = ' ';
      p = put_int(p, b - a);
      *p++ = '\n';
    } else {
      p = put_bin(p, int32_t(s - s0));
      p = put_bin(p, int32_t(b - a));
    }
    f->p = p;
    term_lines(f, J, a, b, text, ct);
  }
}

// Both term segments.
static void jac_segs(nlfile* f, const AC* ac, const jacsort* J, bool text) {
  coef_text ct;
  const coef_text* t =
      text && J->code && coef_text_make(J, &ct) ? &ct : nullptr;
  terms_seg(f, J, 'J', 0, ac->n_con_sent, text, t);
  terms_seg(f, J, 'G', ac->n_con_sent, ac->n_con_sent + ac->n_obj, text, t);
}

// The running totals of a kept Jacobian whose kcum was freed, from its
// constraint terms.
static void kcum_again(const AC* ac, jacsort* J) {
  J->kcum = block<int32_t>(J->kv);
  for (int64_t i = 0; i < J->start[ac->n_con_sent]; ++i) ++J->kcum[J->col[i]];
  jac_totals(ac, J);
}

// kseg from the column counts of a record placed ahead, the totals made
// on the way; the counts are freed once written.
static void kseg_counts(nlfile* f, jacsort* J, int32_t nv, bool text) {
  struct drop_counts {
    jacsort* J;
    ~drop_counts() { col_counts_drop(J); }
  } drop{J};
  if (nv <= 0) return;
  write_item(f, "k%d\t#intermediate Jacobian column lengths\n", nv - 1);
  char* q = f->p;
  int32_t sum = 0;
  auto total = [&](int32_t count) {
    q = flushed(f, q);
    sum += count;
    if (text) {
      q = put_int(q, sum);
      *q++ = '\n';
    } else {
      q = put_bin(q, sum);
    }
  };
  int32_t p = 0;
  if (const int32_t* r = J->kn_runs) {
    for (int64_t i = 0; i < J->n_runs && p + 1 < nv; ++i)
      for (int32_t e = std::min(p + r[2 * i + 1], nv - 1); p < e; ++p)
        total(r[2 * i]);
  } else {
    const uint8_t* kn = J->kn;
    const int32_t *more = J->kn_more, *more_end = more + J->n_more;
    for (; p + 1 < nv; ++p) {
      int32_t c = kn[p];
      for (; more != more_end && *more == p; ++more) c += 256;
      total(c);
    }
  }
  f->p = q;
}

// The k segment's lines "%z\n" (the running totals; 4 bytes each in the
// binary form).  The totals are freed once written: the terms are placed
// after them, without them beside.
static void kseg(nlfile* f, const AC* ac, jacsort* J, bool text) {
  int32_t nv = ac->n_var_sent;
  if (J->kn_runs || J->kn) return kseg_counts(f, J, nv, text);
  if (!J->kcum) kcum_again(ac, J);
  struct drop_totals {
    jacsort* J;
    ~drop_totals() {
      del_mblk(J->kv, J->kcum);
      J->kcum = nullptr;
    }
  } drop{J};
  if (nv <= 0) return;
  write_item(f, "k%d\t#intermediate Jacobian column lengths\n", nv - 1);
  if (!text) {
    // The totals as they lie in memory: 4 bytes each, native order.
    nl_put(f, J->kcum, 4 * size_t(nv - 1));
    return;
  }
  char* q = f->p;
  for (int32_t p = 0; p + 1 < nv; ++p) {
    q = flushed(f, q);
    q = put_int(q, J->kcum[p]);
    *q++ = '\n';
  }
  f->p = q;
}

// ---- Suffixes.

namespace {
// The entries of a list of set members (or rows) that are sent, by their
// sending positions: the list itself when all its entries are sent and
// their positions never go down (members are made in column order, which
// the writer's order mostly keeps), else a sorted copy of those sent.
struct sos_sent {
  using entry = std::pair<int32_t, const sos_entry*>;
  const sos_entry* e;
  const int32_t* pos;  // null: the index is the position
  int32_t m;           // entries in the list itself, when in order
  std::vector<entry> v;

  sos_sent(const sos_entry* list, int32_t n, const int32_t* p, int32_t n_sent)
      : e(list), pos(p), m(n) {
    int32_t last = 0;  // also: a position below 0 is not sent
    for (int32_t i = 0; i < n; ++i) {
      int32_t q = at(i);
      if (q < last || q >= n_sent) {
        copy(n, n_sent);
        return;
      }
      last = q;
    }
  }
  int32_t size() const { return m >= 0 ? m : int32_t(v.size()); }
  // The position and the entry of the i-th sent.
  int32_t position(int32_t i) const {
    return m >= 0 ? at(i) : v[size_t(i)].first;
  }
  const sos_entry& operator[](int32_t i) const {
    return m >= 0 ? e[i] : *v[size_t(i)].second;
  }

 private:
  int32_t at(int32_t i) const { return pos ? pos[e[i].index] : e[i].index; }
  void copy(int32_t n, int32_t n_sent) {
    v.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
      int32_t q = at(i);
      if (q >= 0 && q < n_sent) v.push_back({q, &e[i]});
    }
    m = -1;
    std::sort(v.begin(), v.end(),
              [](const entry& a, const entry& b) { return a.first < b.first; });
  }
};
}  // namespace

// The special ordered sets of presolve's linearisations, as the suffixes
// "sos" (members' set values, then those of the rows that pick one member)
// and "sosref" (members' reference values), entries in writer order.  A
// problem whose integrality is relaxed has no use for them.
static void sos_segs(nlfile* f, const AC* ac, bool text) {
  if (!ac->n_sos_cols || relax_integrality > 1) return;
  const sos_sent cols(ac->sos_cols, ac->n_sos_cols, ac->var_pos,
                      ac->n_var_sent);
  const sos_sent rows(ac->sos_rows, ac->n_sos_rows, ac->con_pos,
                      ac->n_con_sent);
  int32_t nc = cols.size(), nr = rows.size();
  if (!nc) return;
  // One format for both forms: the binary writer takes a leading letter
  // and conversions only.
  write_item(f, "S%d %d %s\n", 0, int(nc), "sos");
  for (int32_t i = 0; i < nc; ++i)
    write_item(f, "%d %d\n", cols.position(i), cols[i].set);
  if (nr) {
    write_item(f, "S%d %d %s\n", 1, int(nr), "sos");
    for (int32_t i = 0; i < nr; ++i)
      write_item(f, "%d %d\n", rows.position(i), rows[i].set);
  }
  write_item(f, "S%d %d %s\n", 4, int(nc), "sosref");
  for (int32_t i = 0; i < nc; ++i)
    write_item(f, text ? "%d %g\n" : "%d %g", cols.position(i), cols[i].ref);
}

// The entries of a variable suffix past the decision variables: those of
// the random variables take their file numbers, those of substituted
// variables go.  Returns the entries kept, compacted in place.
static int random_positions(const AC* ac, int32_t* pos, int32_t* iv,
                            double* rv, int m) {
  int n = 0;
  for (int i = 0; i < m; ++i) {
    int32_t p = pos[i];
    if (p >= ac->n_var_sent) {
      p = p < ac->n_var ? random_number(ac->var_order[p]) : -1;
      if (p < 0) continue;
    }
    pos[n] = p;
    if (rv)
      rv[n] = rv[i];
    else
      iv[n] = iv[i];
    ++n;
  }
  return n;
}

// The S segments of the problem collected (class 3): its IN suffixes with
// a nonzero value, by suffix number, each a segment of one row.
static void prob_suffix_segs(nlfile* f, AC* ac, bool text) {
  problem* p = ac->prob_link;
  int32_t m = p ? prob_suffix_member(p, false) : -1;
  if (m < 0) return;
  std::vector<const sufvals*> held;
  for (auto* v = static_cast<const sufvals*>(p->sufv); v; v = v->next)
    held.push_back(v);
  std::sort(held.begin(), held.end(), [](const sufvals* a, const sufvals* b) {
    return a->sufnum < b->sufnum;
  });
  for (const sufvals* v : held) {
    suffix* s = suf_bynum(v->sufnum);
    double x = v->v && m < p->nvals ? v->v[m] : 0;
    if (!s || !(s->direction & SUF_IN) || x == 0) continue;
    bool whole = suf_int(x);
    write_item(f, "S%d %d %s\n", whole ? 3 : 7, 1, s->name->name);
    if (whole)
      write_item(f, "%d %d\n", 0, int(x));
    else if (text)
      write_item(f, "%d %g\n", 0, x);
    else
      write_item(f, "%d %g", 0, x);
  }
}

// The S segments of the suffixes that the declarations sent in each class
// hold values of (the membership blocks sufcheck builds).
static void suffix_segs(nlfile* f, AC* ac, bool text) {
  if (!(send_suffixes & 1)) return;
  bool discrete = ac->n_lin_bin + ac->n_lin_int + ac->n_nlv_both_int +
                      ac->n_nlv_con_int + ac->n_nlv_obj_int >
                  0;
  const int32_t* order[4] = {ac->var_order, ac->con_order_sent,
                             ac->obj_order, nullptr};
  const xname* names[4] = {ac->var_names, ac->con_names, ac->obj_names,
                           nullptr};
  for (int k = 0; k < 4; ++k) {
    CVseen* c = &ac->seen[k];
    if (!c->block) continue;
    suffix** sufs = reinterpret_cast<suffix**>(c->block + c->n_decls);
    int32_t n = ac->shape_ptr ? ac->shape_ptr[k] : sizeval(ac, k);
    for (int32_t j = 0; j < c->n_sufs; ++j) {
      suffix* s = sufs[j];
      if (!(s->direction & SUF_IN)) continue;
      if (!std::strcmp(s->name->name, "sstatus") &&
          (send_statuses == 0 || (send_statuses == 1 && discrete)))
        continue;
      int kb = 0;
      int32_t *iv = nullptr, *pos = nullptr;
      double* rv = nullptr;
      int m = sufget(c, s, &kb, &iv, &pos, n, &rv, names[k], order[k],
                     std::numeric_limits<int32_t>::max(), 0);
      if (k == 0 && ac->n_rand_var) m = random_positions(ac, pos, iv, rv, m);
      if (m <= 0) {
        if (rv || iv) del_mblk(kb, rv ? static_cast<void*>(rv) : iv);
        continue;
      }
      write_item(f, "S%d %d %s\n", k | (rv ? 4 : 0), m, s->name->name);
      for (int i = 0; i < m; ++i) {
        if (!rv)
          write_item(f, "%d %d\n", pos[i], iv[i]);
        else if (text)
          write_item(f, "%d %g\n", pos[i], rv[i]);
        else
          write_item(f, "%d %g", pos[i], rv[i]);
      }
      del_mblk(kb, rv ? static_cast<void*>(rv) : iv);
    }
  }
  prob_suffix_segs(f, ac, text);
  sos_segs(f, ac, text);
}

// ---- Header.

// The encoded exponent of a tolerance whose exponent is k.
static int64_t tol_code(int k) { return k <= 0 ? -k : 1000000 + k; }
// A tolerance goes into the header when it is positive and presolve
// changed something within it (the largest such change, kept in the
// problem, is positive): the solver then knows the problem it got depends
// on it.
static bool tol_pos(int k, double chg) { return k != NO_TOL && chg > 0; }

int nl_opt_words(const AC* ac, int64_t w[10]) {
  w[1] = presolve_req;
  w[2] = vb_need;
  w[3] = pl_lin_req;
  w[4] = ac->n_con_sent - ac->n_pl_con_added;
  w[5] = 20190616;
  bool pre = tol_pos(ipreeps, ac->eps_chg);
  bool ite = tol_pos(iinteps, ac->inteps_chg);
  bool fix = tol_pos(ifixeps, ac->fixeps_chg);
  w[6] = relax_integrality & 3;
  if (pre) w[6] = (tol_code(ipreeps) << 3) | (w[6] | 4);
  w[7] = (nl_permute & 7) + 1;
  if (ite) w[7] = (tol_code(iinteps) << 5) | (w[7] | 16);
  bool w8 = false;
  w[8] = 0;
  if (ac->n_pl_con_added) {
    w8 = true;
    w[8] = pl_linearize & 63;
    if (fix) w[8] = (tol_code(ifixeps) << 7) | (w[8] | 64);
  } else if (fix) {
    w8 = true;
    w[8] = (tol_code(ifixeps) << 7) | 64;
  }
  w[9] = ((solveout << 1) & 8) | (solveout & 3);
  if (ac->nl_subst_flag) w[9] |= 4;
  if (presolve_assoc[2])
    w[9] |= (int64_t{presolve_assoc[1]} << 4) | (int64_t{presolve_assoc[2]} << 7);
  int n = w[3] ? 4 : 3;
  if (w[6] || pre) n = 6;
  if (w[7] != 4 || ite) n = 7;
  if (w8) n = 8;
  if (w[9] || presolve_assoc[2]) n = 9;
  return n;
}

void nl_var_counts(const AC* ac, int* nlvc, int* nlvo, int* nlvb) {
  // Variables nonlinear in both come first, then those in constraints
  // only, then those in objectives only: the objective count covers the
  // constraint-only ones when objective-only ones follow them.
  *nlvb = ac->n_nlv_both;
  *nlvc = *nlvb + ac->n_nlv_con;
  *nlvo = ac->n_nlv_obj ? *nlvc + ac->n_nlv_obj : *nlvb;
}

void prob_name(const char* stub, char* out, size_t size) {
  const char* b = base_name(stub);
  const char* dot = std::strrchr(b, '.');
  size_t n = dot && dot != b ? size_t(dot - b) : std::strlen(b);
  if (!n) {
    Snprintf(out, size, "Unnamed!");
    return;
  }
  if (n >= size) n = size - 1;
  std::memcpy(out, b, n);
  out[n] = 0;
}

static void header(nlfile* f, const AC* ac, char form, int arith,
                   const char* stub, const jacsort* J, const int lens[2]) {
  char h[2048];
  int n = 0;
  auto add = [&](const char* fmt, auto... a) {
    n += Snprintf(h + n, sizeof h - size_t(n), fmt, a...);
  };
  int64_t w[10];
  int nopts = nl_opt_words(ac, w);
  add("%c%d %d %d %d", form, nopts, int(w[1]), int(w[2]), int(w[3]));
  for (int i = 4; i <= nopts; ++i) add(" %ld", long(w[i]));
  if (w[2] == 3) add(" %.g", vb_tol);
  char name[512];
  prob_name(stub, name, sizeof name);
  add("\t# problem %s\n", name);
  if (nl_usage.n_rand)
    add(" %d %d %d %d %d %d %d\t# vars, constraints, objectives, ranges, "
        "eqns, lcons, randvars\n",
        ac->n_var_sent, ac->n_con_sent, ac->n_obj, ac->n_range_con,
        ac->n_eq_con, ac->n_logical_sent, nl_usage.n_rand);
  else if (ac->n_logical_sent)
    add(" %d %d %d %d %d %d\t# vars, constraints, objectives, ranges, "
        "eqns, lcons\n",
        ac->n_var_sent, ac->n_con_sent, ac->n_obj, ac->n_range_con,
        ac->n_eq_con, ac->n_logical_sent);
  else
    add(" %d %d %d %d %d\t# vars, constraints, objectives, ranges, eqns\n",
        ac->n_var_sent, ac->n_con_sent, ac->n_obj, ac->n_range_con,
        ac->n_eq_con);
  bool rand_rows = nl_usage.rand_con + nl_usage.rand_obj > 0;
  if (ac->n_compl_lin + ac->n_compl_nonlin == 0 && !rand_rows) {
    add(" %d %d\t# nonlinear constraints, objectives\n", ac->n_nonlin_con,
        ac->n_nonlin_obj);
  } else {
    add(" %d %d %d %d %d %d", ac->n_nonlin_con, ac->n_nonlin_obj,
        ac->n_compl_lin, ac->n_compl_nonlin, ac->n_compl_nd,
        ac->n_compl_nzlb);
    if (rand_rows) add(" %d %d", nl_usage.rand_con, nl_usage.rand_obj);
    add("\t# nonlinear constrs, objs; ccons: lin, nonlin, nd, nzlb%s\n",
        rand_rows ? "; rand constrs, objs" : "");
  }
  if (ac->n_stages > 1)
    add(" %d %d %d\t# network constraints: nonlinear, linear; stages\n",
        ac->n_nonlin_net_con, ac->n_lin_net_con, ac->n_stages);
  else
    add(" %d %d\t# network constraints: nonlinear, linear\n",
        ac->n_nonlin_net_con, ac->n_lin_net_con);
  int nlvc, nlvo, nlvb;
  nl_var_counts(ac, &nlvc, &nlvo, &nlvb);
  add(" %d %d %d\t# nonlinear vars in constraints, objectives, both\n", nlvc,
      nlvo, nlvb);
  int flags = send_suffixes & 2 ? 1 : 0;
  if (nl_usage.n_rand)
    add(" %d %d %d %d %d\t# linear network variables; functions; arith, "
        "flags; randcalls\n",
        ac->n_lin_net_var, funcs_used(0), arith, flags, nl_usage.randcalls);
  else if (arith || flags)
    add(" %d %d %d %d\t# linear network variables; functions; arith, "
        "flags\n",
        ac->n_lin_net_var, funcs_used(0), arith, flags);
  else
    add(" %d %d\t# linear network variables; functions\n", ac->n_lin_net_var,
        funcs_used(0));
  add(" %d %d %d %d %d\t# discrete variables: binary, integer, nonlinear "
      "(b,c,o)\n",
      ac->n_lin_bin, ac->n_lin_int, ac->n_nlv_both_int, ac->n_nlv_con_int,
      ac->n_nlv_obj_int);
  add(" %zd %zd\t# nonzeros in Jacobian, gradients\n", J->nzc, J->nzo);
  add(" %d %d\t# max name lengths: constraints, variables\n", lens[0],
      lens[1]);
  add(" %d %d %d %d %d", nl_usage.comb, nl_usage.comc, nl_usage.como,
      nl_usage.comc1, nl_usage.como1);
  if (nl_usage.comrand) add(" %d", nl_usage.comrand);
  add("\t# common exprs: b,c,o,c1,o1%s\n", nl_usage.comrand ? ",rand" : "");
  nl_put(f, h, size_t(n));
}

// ---- The write.

static void permute_caution(AC* ac) {
  static const char* const what[] = {"constraints", "variables",
                                     "constraints and variables"};
  if (int fl = ac->nl_flags & 3) {
    error(2,
          "Using option nl_permute to suppress permutations\nof %s may "
          "cause trouble for some solvers.",
          what[fl - 1]);
    ac->nl_flags = 0;
  }
}

FILE* nl_fopen(const char* name) {
  if (show_files & 4) {
    // A temporary file: whatever stands under its name (a symbolic link
    // planted there among them) goes, and the file is made anew, by this
    // process alone.
    FILE* fp = fopen_private(name);
    if (!fp) {
      error(0, "can't open %s", name);
      bailout();
    }
    return fp;
  }
  FILE* fp = std::fopen(name, "wb");
  if (!fp && (show_files & 1)) {
    std::remove(name);
    fp = std::fopen(name, "wb");
  }
  if (!fp) {
    error(0, "can't open %s", name);
    bailout();
  }
  return fp;
}

void nl_nonzeros_check(int64_t nzc) {
  if (nzc <= std::numeric_limits<int32_t>::max()) return;
  error(0,
        "The problem has %lld Jacobian nonzeros; an nl file holds at most "
        "2147483647.",
        static_cast<long long>(nzc));
  bailout();
}

void outmps(AC* ac) {
  permute_caution(ac);
  // What the graphs use (functions, defined variables) is found first:
  // the header counts it and the "col" file names the defined variables.
  graph_setup(ac);
  char form = outopt[0];
  if (form == 'm' || form == 'n') {
    mps_write(ac);
    return;
  }
  // The solver loads the libraries of the functions the file calls.
  adjust_vexo_funclibs();
  const char* stub = outopt + 1;
  bool text = form == 'g';

  int64_t nzc;
  jacsort* J = col1count(ac, &nzc);
  nl_nonzeros_check(nzc);

  int lens[2];
  aux_before(ac, stub, lens);
  mstr* nm = nullptr;
  mprintf(&nm, "%s.%s", stub, "nl");
  const char* fname = mstr_val(nm);
  FILE* fp;
  try {
    fp = nl_fopen(fname);
  } catch (...) {
    mstr_free(&nm);
    throw;
  }

  write_item = text ? aprintf : bprintf;
  nput = text ? anput : bnput;
  Xwho = text && nl_comments ? xwho : Xwho0;
  oput_fmt = "o%d\t#%s\n";
  set_restart(0);

  nlfile f;
  nl_open_buf(&f, fp);
  header(&f, ac, form, text ? 0 : arith_kind, stub, J, lens);
  Fput(&f);
  suffix_segs(&f, ac, text);
  n_dig = digcount(ac);
  bool permuted = nl_permute & 32;
  if (!permuted) bxrd(&f, ac, text, false);
  // Graph segments are numbered through C, L and O; the V segments each
  // needs go before it.
  int32_t seg = 0;
  for (int32_t i = 0; i < ac->n_con_sent; ++i) {
    int32_t r = nl_con_row(ac, i);
    Vput(&f, ac, seg++);
    write_item(&f, "C%d\t#%s\n", i,
               ac->con_names ? Xwho(&ac->con_names[r]) : "");
    row_graph(&f, r, ac->con_nonlin ? ac->con_nonlin[r] : nullptr, 0);
  }
  for (int32_t i = 0; i < ac->n_logical_sent; ++i) {
    int32_t r = nl_logical_row(ac, i);
    Vput(&f, ac, seg++);
    write_item(&f, "L%d\t#%s\n", i,
               ac->con_names ? Xwho(&ac->con_names[r]) : "");
    elistput(&f, ac->con_nonlin ? ac->con_nonlin[r] : nullptr, 0);
  }
  for (int32_t i = 0; i < ac->n_obj; ++i) {
    int32_t k = nl_obj_row(ac, i);
    Vput(&f, ac, seg++);
    write_item(&f, "O%d %d\t#%s\n", i, ac->obj_sense ? ac->obj_sense[k] : 0,
               ac->obj_names ? Xwho(&ac->obj_names[k]) : "");
    row_graph(&f, ac->n_con + k, ac->obj_nonlin ? ac->obj_nonlin[k] : nullptr,
              ac->obj_const ? ac->obj_const[k] : 0);
  }
  if (permuted) bxrd(&f, ac, text, true);
  kseg(&f, ac, J, text);
  col1place(ac, J);
  jac_segs(&f, ac, J, text);
  Rput(&f, ac);
  nl_flush(&f);
  del_mblk(f.k, f.buf);
  bool bad = f.failed | (std::fclose(fp) != 0);
  if (bad) {
    error(0, "can't write %s", fname);
    mstr_free(&nm);
    bailout();
  }
  if (show_files & 2) Printf("File %s\n", fname);
  mstr_free(&nm);
  aux_spc(ac, stub);
}

}  // namespace vexo
