// The display command's layouts.
#include "report/displayout.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "eval/eval.h"
#include "frontend/frontend.h"
#include "report/prex.h"
#include "session/session.h"
#include "support/support.h"

namespace vexo {

namespace {

// The name of item it's column k: an indexed list's expression text with
// the "$k" texts replaced, else the item's text.
std::string column_name(const disp_job& j, const disp_item& it, int k) {
  if (is_indexed_list(it.e))
    return dollarfix(j, it.texts[size_t(k)].c_str(), nullptr);
  return it.text;
}

disp_column item_column(disp_job& j, const disp_item& it, int k, TVA* t,
                        std::vector<set*>* ordp) {
  return build_column(it, k, column_name(j, it, k), t, j.numfmt, ordp);
}

// The entries of column c, in the order they were made.
std::vector<disp_entry*> entries(disp_column& c) {
  std::vector<disp_entry*> v;
  v.reserve(c.e.size());
  for (disp_entry& d : c.e) v.push_back(&d);
  return v;
}

// ---- Scalars ----------------------------------------------------------------

// "name = value", or the value on a line of its own when the two do not
// fit display_width (a string by its first line).
void scalar_line(disp_job& j, const std::string& text, expr* x, TVA* t) {
  int w;
  std::string label = dollarfix(j, text.c_str(), &w);
  disp_column c;
  disp_entry d;
  add_value(c, d, x, t, j.numfmt);
  bool str = d.split < 0;
  int v = str ? qutflen(d.text) : d.len;
  if (str && w + 3 + v > display_width) {
    if (const char* nl = std::strchr(d.text, '\n'))
      v = 2 + utflen(std::string(d.text, nl).c_str());
  }
  const char* f = w + 3 + v <= display_width
                      ? (str ? "%s = %q\n" : "%s = %s\n")
                      : (str ? "%s =\n%q\n" : "%s =\n%s\n");
  Fprintf(j.out, f, label.c_str(), d.text);
}

// The machine-readable forms: the items' names, then one row of values.
void scalar_row(disp_job& j, disp_group& g, TVA* t) {
  std::vector<std::string> names;
  for (disp_item& it : g.items)
    names.push_back(dollarfix(j, it.text.c_str(), nullptr));
  table_start(j, 0, int(names.size()), 1);
  put_names(j, names);
  for (size_t i = 0; i < g.items.size(); ++i) {
    disp_column c;
    disp_entry d;
    add_value(c, d, g.items[i].e, t, j.numfmt);
    Fprintf(j.out, d.split < 0 ? "%q%s" : "%s%s", d.text,
            field_end(i + 1 == g.items.size()));
  }
}

// An item under a condition alone: its lines, shown when it holds.
void conditional_scalars(disp_job& j, disp_item& it, TVA* t) {
  set_spec* ss = it.e->L.ss;
  TVA* c = ss_begin(ss, t);
  if (!c) return;
  size_t k = 0;
  for (expr* y = it.e->R.e; y; y = y->next, ++k)
    scalar_line(j, it.texts[k], y->R.e, c);
  while (ss_continue(ss, c)) {
  }
}

}  // namespace

void disp_scalar(disp_job& j, disp_group& g, TVA* t) {
  if (machine_form(j)) {
    scalar_row(j, g, t);
    return;
  }
  for (disp_item& it : g.items) {
    if (is_indexed_list(it.e))
      conditional_scalars(j, it, t);
    else
      scalar_line(j, it.text, it.e, t);
  }
}

// ---- One dimension ----------------------------------------------------------

namespace {

// How n entries of label width L and value width T are laid out: one a
// line with the values aligned (one_col), else in K output columns of R
// rows; K is 0 when one cell is wider than the line.
struct plan_1d {
  bool one_col;
  int K = 0, R = 0;
};

plan_1d plan_for(int n, int L, int T) {
  plan_1d p{n <= display_1col && L + T + 1 < display_width};
  if (p.one_col) return p;
  int cell = L + T + 1;
  p.K = (display_width + gutter_width) / (cell + gutter_width);
  if (p.K) p.R = (n + p.K - 1) / p.K;
  return p;
}

// Below, at(i) gives entry i in display order (callers take them in
// increasing order within each output column); L, T and B are the
// column's widths.

template <class At>
void rows_1d(disp_job& j, int n, At at) {
  for (int i = 0; i < n; ++i) {
    const disp_entry* d = &at(i);
    put_sym(j, d->tup[0]);
    Fprintf(j.out, d->split < 0 ? ",%q\n" : ",%s\n", d->text);
  }
}

template <class At>
void one_col_1d(disp_job& j, int L, int B, int n, At at) {
  for (int i = 0; i < n; ++i) {
    const disp_entry* d = &at(i);
    Fprintf(j.out, "\n");
    put_label(j, d->tup[0], L);
    if (d->split < 0)
      Fprintf(j.out, "  %q", d->text);
    else
      put_aligned(j, *d, L, L + B + 2);
  }
}

// One cell is wider than the line: label and value, an entry a line.
template <class At>
void wide_1d(disp_job& j, int n, At at) {
  for (int i = 0; i < n; ++i) {
    const disp_entry* d = &at(i);
    Fprintf(j.out, "\n");
    put_sym(j, d->tup[0]);
    Fprintf(j.out, d->split < 0 ? " %q" : " %s", d->text);
  }
}

template <class At>
void columns_1d(disp_job& j, int L, int T, int B, int n, const plan_1d& p,
                At at) {
  int cell = L + T + 1;
  for (int r = 0; r < p.R; ++r) {
    Fprintf(j.out, "\n");
    int cur = 0;
    for (int k = 0; r + k * p.R < n; ++k) {
      const disp_entry* d = &at(r + k * p.R);
      int start = k * (cell + gutter_width);
      blanks(j, start - cur);
      put_label(j, d->tup[0], L);
      cur = start + L;
      if (d->split < 0) {
        Fprintf(j.out, " %q", d->text);
        cur += 1 + qutflen(d->text);
      } else {
        cur = put_aligned(j, *d, cur, start + L + B + 1);
      }
    }
  }
}

// Writes a one-dimensional column of n entries.
template <class At>
void put_1d(disp_job& j, const std::string& name, int namew, int L, int T,
            int B, int n, At at) {
  if (machine_form(j)) {
    table_start(j, 1, 1, n);
    put_names(j, {name});
    rows_1d(j, n, at);
    return;
  }
  Fprintf(j.out, "%s [*]%s :=", name.c_str(),
          namew + 7 <= display_width ? "" : "\n");
  plan_1d p = plan_for(n, L, T);
  if (p.one_col)
    one_col_1d(j, L, B, n, at);
  else if (p.K == 0)
    wide_1d(j, n, at);
  else
    columns_1d(j, L, T, B, n, p, at);
  Fprintf(j.out, "\n;\n");
}

// A numeric param's column streamed from its data (param_stream), when it
// can be; false when not (or interrupted).
bool stream_1d(disp_job& j, disp_item& it, TVA* t) {
  param_stream ps;
  if (!ps.open(it, t, j.numfmt)) return false;
  int n = int(ps.size());
  int T = ps.B() + ps.A();
  plan_1d p = plan_for(n, ps.L(), T);
  bool in_columns = !machine_form(j) && !p.one_col && p.K > 0;
  ps.start(in_columns ? size_t(p.R) : ps.size() + 1);
  put_1d(j, ps.name(), utflen(ps.name().c_str()), ps.L(), T, ps.B(), n,
         [&](int e) -> const disp_entry& { return ps.next(e); });
  return true;
}

}  // namespace

void disp_1d(disp_job& j, disp_item& it, TVA* t) {
  if (stream_1d(j, it, t) || gotbreak) return;
  std::vector<set*> ord;
  disp_column c = item_column(j, it, 0, t, &ord);
  if (gotbreak) return;
  std::vector<disp_entry*> v;
  v.reserve(c.e.size());
  for (disp_entry& d : c.e)
    if (d.nz || !omit_zero_rows) v.push_back(&d);
  d3sort(v, {0});
  put_1d(j, c.name, c.namew, c.L, c.w.T, c.w.B, int(v.size()),
         [&](int i) -> const disp_entry& { return *v[size_t(i)]; });
}

// ---- Sets -------------------------------------------------------------------

namespace {

// The members in as many columns as fit display_width.
void set_columns(disp_job& j, const std::vector<setmem*>& m, int a, int w) {
  int n = int(m.size());
  int c = w + gutter_width;
  int K = std::max(1, (gutter_width + display_width) / c);
  int R = (n + K - 1) / K;
  int last = 0;
  for (int r = 0; r < R; ++r) {
    int pad = 0;
    for (int k = 0; r + k * R < n; ++k) {
      last = put_member(j, k == 0, pad, m[size_t(r + k * R)]->tup(), a);
      pad = c - last;
    }
  }
  Fprintf(j.out,
          last == c - gutter_width && K * c == display_width + gutter_width
              ? "\n;\n"
              : ";\n");
}

void set_rows(disp_job& j, const std::vector<setmem*>& m, int a,
              const std::string& label) {
  if (j.form == DISP_LISTED)
    Fprintf(j.out, "_display %d %d %d\n%s\n", a, 0, int(m.size()),
            label.c_str());
  else
    table_start(j, a, 0, int(m.size()));
  for (setmem* x : m)
    for (int i = 0; i < a; ++i) {
      put_sym(j, x->tup()[i]);
      Fprintf(j.out, "%s", field_end(i + 1 == a));
    }
}

}  // namespace

void disp_set(disp_job& j, set* s, const std::string& label, TVA* t) {
  if (s->nmem < 0) set_genall(s, t);
  std::vector<setmem*> m;
  for (setmem* x = s->first; x; x = snext(x))
    if (x->ord >= 0) m.push_back(x);
  int n = int(m.size()), a = s->arity;
  if (machine_form(j)) {
    set_rows(j, m, a, label);
    return;
  }
  Fprintf(j.out, "set %s :=", label.c_str());
  if (!n) {
    Fprintf(j.out, " ; # empty\n");
    return;
  }
  if (n <= display_set_1col) {
    for (setmem* x : m) put_member(j, true, 1, x->tup(), a);
    Fprintf(j.out, "\n;\n");
    return;
  }
  int w = 0;
  for (setmem* x : m) w = std::max(w, member_width(x->tup(), a));
  int lw = utflen(label.c_str());
  int64_t all = int64_t(w + 1) * n;
  if (all < display_width && all + 7 + lw < display_width) {
    for (setmem* x : m) put_member(j, false, 1, x->tup(), a);
    Fprintf(j.out, ";\n");
    return;
  }
  set_columns(j, m, a, w);
}

void disp_sets(disp_job& j, disp_item& it, TVA* t) {
  setdcl* d = static_cast<setdcl*>(named_entity(it.e));
  set_spec* ss = d->indexing;
  std::vector<symbol*> subs;
  int a = ss->arity;
  if (TVA* w = ss_begin(ss, t)) {
    do subs.insert(subs.end(), ss->first->vals, ss->first->vals + a);
    while (ss_continue(ss, w));
  }
  size_t n = a ? subs.size() / size_t(a) : 0;
  if (j.one_table && n > 1) {
    restrict_error(int(n));
    return;
  }
  for (size_t i = 0; i < n && !poll_step(); ++i) {
    symbol* const* tup = &subs[i * size_t(a)];
    std::string label = dollarfix(j, it.text.c_str(), nullptr);
    label += "[";
    for (int k = 0; k < a; ++k) {
      if (k) label += ",";
      char b[512];
      Snprintf(b, sizeof b, is_number(tup[k]) ? "%s" : "%q", tup[k]->name);
      label += b;
    }
    label += "]";
    disp_set(j, subscr_genall(d, tup, t), label, t);
  }
}

// ---- Two or more dimensions: a list -----------------------------------------

namespace {

void list_2d(disp_job& j, disp_column& c, std::vector<disp_entry*>& v,
             int arity) {
  if (machine_form(j)) {
    table_start(j, arity, 1, int(v.size()));
    put_names(j, {c.name});
    for (disp_entry* d : v) {
      for (int k = 0; k < arity; ++k) {
        put_sym(j, d->tup[k]);
        Fprintf(j.out, ",");
      }
      Fprintf(j.out, d->split < 0 ? "%q\n" : "%s\n", d->text);
    }
    return;
  }
  std::vector<int> pw = subscript_widths(v, arity);
  int end = -1;
  for (int w : pw) end += w + 1;
  Fprintf(j.out, "%s :=\n", c.name.c_str());
  for (disp_entry* d : v) {
    int cur = put_subscripts(j, d->tup, pw);
    if (d->split < 0) {
      blanks(j, end + 2 - cur);
      Fprintf(j.out, "%q\n", d->text);
    } else {
      put_aligned(j, *d, cur, end + c.w.B + 2);
      Fprintf(j.out, "\n");
    }
  }
  Fprintf(j.out, ";\n");
}

// ---- Two or more dimensions: slices -----------------------------------------

// The distinct values of position k among v, in display order.
std::vector<symbol*> distinct(const std::vector<disp_entry*>& v, int k) {
  std::vector<disp_entry*> u(v);
  d3sort(u, {k});
  std::vector<symbol*> r;
  for (disp_entry* d : u)
    if (r.empty() || r.back() != d->tup[k]) r.push_back(d->tup[k]);
  return r;
}

// One column of a two-dimensional slice.
struct slice_col {
  symbol* label;
  std::vector<disp_entry*> cells;  // by row of the slice, null where missing
  value_widths w;
  int extra = 0;
  bool nz = false;
};

// The slice's bracket, " [a,*,*]" with "*" at the row and column positions
// (the full subscript for a single value) and " (tr)" when transposed;
// returns its width.
int slice_heading(disp_job& j, const disp_entry* d0, int r, int c, int arity,
                  bool tr, bool single) {
  Fprintf(j.out, " [");
  int hw = 2;
  for (int k = 0; k < arity; ++k) {
    if (k) {
      Fprintf(j.out, ",");
      ++hw;
    }
    if ((k == r || k == c) && !single) {
      Fprintf(j.out, "*");
      ++hw;
    } else {
      put_sym(j, d0->tup[size_t(k)]);
      hw += symlen(d0->tup[size_t(k)]);
    }
  }
  // A full subscript has nothing to transpose: "(tr)" there would not read
  // back as data.
  Fprintf(j.out, "]%s", tr && !single ? " (tr)" : "");
  return hw;
}

// The slice's columns (labels cols), each with its cells by row.
std::vector<slice_col> slice_columns(const std::vector<disp_entry*>& v,
                                     const std::vector<symbol*>& rows,
                                     const std::vector<symbol*>& cols, int r,
                                     int c) {
  std::vector<slice_col> tc(cols.size());
  for (size_t k = 0; k < cols.size(); ++k) {
    tc[k].label = cols[k];
    tc[k].cells.assign(rows.size(), nullptr);
  }
  size_t ri = 0;
  for (disp_entry* d : v) {
    while (rows[ri] != d->tup[size_t(r)]) ++ri;
    size_t k = size_t(std::find(cols.begin(), cols.end(), d->tup[size_t(c)]) -
                      cols.begin());
    slice_col& t = tc[k];
    t.cells[ri] = d;
    if (d->split < 0) {
      t.w.S = std::max(t.w.S, qutflen(d->text));
    } else {
      t.w.B = std::max(t.w.B, d->split);
      t.w.A = std::max(t.w.A, d->len - d->split);
    }
    t.nz |= d->nz;
  }
  for (slice_col& t : tc) t.w.T = std::max(t.w.B + t.w.A, t.w.S);
  return tc;
}

// A chunk's heading: "# $k = label" for labels too wide for their
// columns, then ":" and the labels centred over the columns (starting at
// st), then " :=".
void slice_chunk_heading(disp_job& j, const std::vector<slice_col*>& ch,
                         const std::vector<int>& st, int width, bool narrow) {
  std::vector<bool> dollar(ch.size());
  for (size_t k = 0; k < ch.size(); ++k) {
    slice_col* t = ch[k];
    if (symlen(t->label) >= t->w.T + t->extra + gutter_width) {
      dollar[k] = true;
      Fprintf(j.out, is_number(t->label) ? "\n# $%d = %s" : "\n# $%d = %q",
              int(k + 1), t->label->name);
    }
  }
  Fprintf(j.out, narrow ? "\n:\n" : "\n:");
  int cur = narrow ? 0 : 1;
  for (size_t k = 0; k < ch.size(); ++k) {
    slice_col* t = ch[k];
    char b[24];
    Snprintf(b, sizeof b, "$%d", int(k + 1));
    int lw = dollar[k] ? int(std::strlen(b)) : symlen(t->label);
    int at = std::max(centre(st[k], t->w.T + t->extra, lw), cur + 1);
    blanks(j, at - cur);
    if (dollar[k])
      Fprintf(j.out, "%s", b);
    else
      put_sym(j, t->label);
    cur = at + lw;
  }
  blanks(j, width - cur);
  Fprintf(j.out, " :=");
}

// A chunk's rows: the row label (in a field of width R; on a line of its
// own when R is 0) and the cells; rows without an entry in the chunk, or
// only zeros under omit_zero_rows, are left out.
void slice_chunk_rows(disp_job& j, const std::vector<slice_col*>& ch,
                      const std::vector<symbol*>& rows,
                      const std::vector<int>& st, int R) {
  for (size_t i = 0; i < rows.size(); ++i) {
    bool any = false, nz = false;
    for (slice_col* t : ch)
      if (disp_entry* d = t->cells[i]) {
        any = true;
        nz |= d->nz;
      }
    if (!any || (omit_zero_rows && !nz)) continue;
    Fprintf(j.out, "\n");
    put_sym(j, rows[i]);
    int cur = symlen(rows[i]);
    if (cur > R && R == 0) {
      Fprintf(j.out, "\n");
      cur = 0;
    }
    for (size_t k = 0; k < ch.size(); ++k)
      cur = put_table_cell(j, ch[k]->cells[i], cur, st[k], ch[k]->w,
                           ch[k]->extra);
  }
  Fprintf(j.out, "\n");
}

// Writes the live columns from j0 on as one chunk that fits
// display_width (row labels of width Rw); returns where the next begins.
size_t slice_chunk(disp_job& j, const std::vector<slice_col*>& live, size_t j0,
                   const std::vector<symbol*>& rows, int Rw) {
  int R = Rw;
  int left = display_width - (live[j0]->w.T + gutter_width + R);
  bool narrow = left <= 0;
  if (narrow) R = 0;
  size_t j1 = j0 + 1;
  if (!narrow)
    while (j1 < live.size() && live[j1]->w.T + gutter_width <= left &&
           (display_max_2d_cols <= 0 || int(j1 - j0) <= display_max_2d_cols)) {
      left -= live[j1]->w.T + gutter_width;
      ++j1;
    }
  std::vector<slice_col*> ch(live.begin() + long(j0), live.begin() + long(j1));
  // Labels wider than their columns ask for extra width.
  std::vector<int> want;
  for (slice_col* t : ch)
    want.push_back(symlen(t->label) - (t->w.T + gutter_width - 1));
  std::vector<int> extra = label_room(want, left);
  for (size_t k = 0; k < ch.size(); ++k) ch[k]->extra = extra[k];
  // Column starts.
  std::vector<int> st(ch.size());
  int pos = R;
  for (size_t k = 0; k < ch.size(); ++k) {
    pos += gutter_width;
    st[k] = pos;
    pos += ch[k]->w.T + ch[k]->extra;
  }
  slice_chunk_heading(j, ch, st, pos, narrow);
  slice_chunk_rows(j, ch, rows, st, R);
  return j1;
}

// One slice: the entries v (sorted by row, then column) over row position
// r and column position c.
void slice_2d(disp_job& j, const std::vector<disp_entry*>& v, int r, int c,
              int arity, bool tr) {
  const disp_entry* d0 = v[0];
  std::vector<symbol*> rows;
  for (disp_entry* d : v)
    if (rows.empty() || rows.back() != d->tup[size_t(r)])
      rows.push_back(d->tup[size_t(r)]);
  std::vector<symbol*> cols = distinct(v, c);
  bool single = rows.size() == 1 && cols.size() == 1;
  int hw = slice_heading(j, d0, r, c, arity, tr, single);
  if (single) {
    int vw = d0->split < 0 ? qutflen(d0->text) : d0->len;
    bool nl = hw + gutter_width + vw > display_width;
    Fprintf(j.out, d0->split < 0 ? "%s%*s%q\n" : "%s%*s%s\n", nl ? "\n" : "",
            gutter_width, "", d0->text);
    return;
  }
  std::vector<slice_col> tc = slice_columns(v, rows, cols, r, c);
  std::vector<slice_col*> live;
  for (slice_col& t : tc)
    if (!omit_zero_cols || t.nz) live.push_back(&t);
  int Rw = 0;
  for (symbol* s : rows) Rw = std::max(Rw, symlen(s));
  for (size_t j0 = 0; j0 < live.size();)
    j0 = slice_chunk(j, live, j0, rows, Rw);
}

// How an item of two or more subscripts is cut into slices: by the
// positions spos (each slice one combination of their members), rows at
// position r and columns at position c.
struct slice_plan {
  std::vector<int> spos;
  int r, c;
};

// Whether v from a column c (widths given) shows as a list: always in the
// machine-readable forms, else when it has up to display_1col entries and
// fits display_width, or (under omit_zero_rows) up to display_1col nonzero
// entries, v then keeping only those.
bool as_list(const disp_job& j, const disp_column& c,
             std::vector<disp_entry*>& v) {
  int n = int(v.size());
  if (machine_form(j) ||
      (n <= display_1col && c.L + c.w.T + 3 <= display_width))
    return true;
  if (n > display_1col && omit_zero_rows && display_1col) {
    std::vector<disp_entry*> nzv;
    for (disp_entry* d : v)
      if (d->nz) nzv.push_back(d);
    if (int(nzv.size()) <= display_1col) {
      v.swap(nzv);
      return true;
    }
  }
  return false;
}

// Whether entries x and y lie in the same slice.
bool same_slice(const disp_entry* x, const disp_entry* y,
                const std::vector<int>& spos) {
  for (int k : spos)
    if (x->tup[size_t(k)] != y->tup[size_t(k)]) return false;
  return true;
}

// Rows and columns: the two positions with the most distinct values; the
// one with more (in the fullest slice, when there are more positions)
// goes down the rows unless the difference is below display_transpose.
slice_plan plan_slices(const std::vector<disp_entry*>& v, int arity) {
  std::vector<int> cnt(static_cast<size_t>(arity));
  for (int k = 0; k < arity; ++k) cnt[size_t(k)] = int(distinct(v, k).size());
  std::vector<int> order = all_positions(arity);
  for (int round = 0; round < 2; ++round) {
    int lim = arity - round, best = 0;
    for (int i = 1; i < lim; ++i)
      if (cnt[size_t(order[size_t(i)])] >= cnt[size_t(order[size_t(best)])])
        best = i;
    int p = order[size_t(best)];
    order.erase(order.begin() + best);
    order.push_back(p);
  }
  int a = std::min(order[size_t(arity - 2)], order[size_t(arity - 1)]);
  int b = std::max(order[size_t(arity - 2)], order[size_t(arity - 1)]);
  int na = cnt[size_t(a)], nb = cnt[size_t(b)];
  slice_plan p;
  p.spos.assign(order.begin(), order.end() - 2);
  if (arity > 2) {
    // The largest counts found in any one slice.
    std::vector<disp_entry*> u(v);
    d3sort(u, p.spos);
    na = nb = 0;
    size_t s = 0;
    while (s < u.size()) {
      size_t e = s + 1;
      while (e < u.size() && same_slice(u[e], u[s], p.spos)) ++e;
      std::vector<disp_entry*> sl(u.begin() + long(s), u.begin() + long(e));
      na = std::max(na, int(distinct(sl, a).size()));
      nb = std::max(nb, int(distinct(sl, b).size()));
      s = e;
    }
  }
  p.r = a;
  p.c = b;
  if (na - nb < display_transpose) std::swap(p.r, p.c);
  return p;
}

// The slices of v in turn after the item's name; a slice that
// omit_zero_rows or omit_zero_cols empties is left out.
void write_slices(disp_job& j, const std::string& name,
                  std::vector<disp_entry*>& v, const slice_plan& p, int arity) {
  std::vector<int> pos = p.spos;
  pos.push_back(p.r);
  pos.push_back(p.c);
  d3sort(v, pos);
  Fprintf(j.out, "%s", name.c_str());
  size_t s = 0;
  bool first = true;
  while (s < v.size() && !poll_step()) {
    size_t e = s + 1;
    while (e < v.size() && same_slice(v[e], v[s], p.spos)) ++e;
    std::vector<disp_entry*> sl(v.begin() + long(s), v.begin() + long(e));
    s = e;
    if (omit_zero_rows || omit_zero_cols) {
      bool nz = false;
      for (disp_entry* d : sl) nz |= d->nz;
      if (!nz) continue;
    }
    if (!first) Fprintf(j.out, "\n");
    slice_2d(j, sl, p.r, p.c, arity, p.r > p.c);
    first = false;
  }
  Fprintf(j.out, ";\n");
}

}  // namespace

void disp_2d(disp_job& j, disp_item& it, TVA* t) {
  std::vector<set*> ord;
  disp_column c = item_column(j, it, 0, t, &ord);
  if (gotbreak) return;
  int arity = it.arity;
  std::vector<disp_entry*> v = entries(c);
  if (v.empty()) {
    if (!machine_form(j)) {
      Fprintf(j.out, "%s; #empty\n", c.name.c_str());
    } else {
      table_start(j, arity, 1, 0);
      put_names(j, {c.name});
    }
    return;
  }
  if (as_list(j, c, v)) {
    d3sort(v, all_positions(arity));
    list_2d(j, c, v, arity);
    return;
  }
  write_slices(j, c.name, v, plan_slices(v, arity), arity);
}

// ---- Several items side by side ---------------------------------------------

namespace {

// The columns of the group's items (an indexed list gives one per
// expression), ordered alike: by the first column's ordering sets, kept
// at the positions where every column has the same.  False when
// interrupted.
bool many_columns(disp_job& j, disp_group& g, TVA* t,
                  std::vector<disp_column>& cols) {
  std::vector<set*> ord;
  for (disp_item& it : g.items) {
    int nx = is_indexed_list(it.e) ? int(it.texts.size()) : 1;
    for (int k = 0; k < nx; ++k) {
      std::vector<set*> o;
      cols.push_back(item_column(j, it, k, t, &o));
      if (gotbreak) return false;
      if (cols.size() == 1) {
        ord = o;
      } else {
        for (size_t i = 0; i < ord.size(); ++i)
          if (i >= o.size() || o[i] != ord[i]) ord[i] = nullptr;
      }
    }
  }
  for (disp_column& c : cols) num4sort(c, ord);
  return true;
}

// The rows: one entry for each distinct tuple of the columns, in display
// order.
std::vector<disp_entry*> union_rows(std::vector<disp_column>& cols, int arity) {
  std::vector<disp_entry*> all;
  size_t nall = 0;
  for (disp_column& c : cols) nall += c.e.size();
  all.reserve(nall);
  for (disp_column& c : cols)
    for (disp_entry& d : c.e) all.push_back(&d);
  d3sort(all, all_positions(arity));
  std::vector<disp_entry*> rows;
  for (disp_entry* d : all)
    if (rows.empty() || !same_subscripts(rows.back(), d, arity))
      rows.push_back(d);
  return rows;
}

// Each column's entry for each row, null where it has none.
struct cell_grid {
  size_t nc;
  std::vector<disp_entry*> v;
  disp_entry*& at(size_t i, size_t k) { return v[i * nc + k]; }
};

cell_grid fill_cells(std::vector<disp_column>& cols,
                     const std::vector<disp_entry*>& rows, int arity) {
  size_t nr = rows.size(), nc = cols.size();
  cell_grid g{nc, std::vector<disp_entry*>(nr * nc, nullptr)};
  for (size_t k = 0; k < nc; ++k) {
    std::vector<disp_entry*> cv = entries(cols[k]);
    d3sort(cv, all_positions(arity));
    size_t i = 0;
    for (disp_entry* d : cv) {
      while (i < nr && !same_subscripts(rows[i], d, arity)) ++i;
      if (i < nr) g.at(i, k) = d;
    }
  }
  return g;
}

// The machine-readable forms: the subscripts and a field per column.
void many_table(disp_job& j, const std::vector<disp_column>& cols,
                const std::vector<disp_entry*>& rows, cell_grid& cells,
                int arity) {
  size_t nr = rows.size(), nc = cols.size();
  table_start(j, arity, int(nc), int(nr));
  std::vector<std::string> names;
  for (const disp_column& c : cols) names.push_back(c.name);
  put_names(j, names);
  for (size_t i = 0; i < nr; ++i) {
    for (int k = 0; k < arity; ++k) {
      if (k) Fprintf(j.out, ",");
      put_sym(j, rows[i]->tup[size_t(k)]);
    }
    for (size_t k = 0; k < nc; ++k) {
      disp_entry* d = cells.at(i, k);
      if (!d)
        Fprintf(j.out, ",");
      else
        Fprintf(j.out, d->split < 0 ? ",%q" : ",%s", d->text);
    }
    Fprintf(j.out, "\n");
  }
}

// A chunk's heading: "# $k = name" lines for names too wide for their
// columns, then ":" and the names centred over the columns (st), wrapped
// when they pass display_width, then ":=" (pos: where the chunk ends).
void many_chunk_heading(disp_job& j, const std::vector<disp_column>& cols,
                        size_t j0, size_t j1, const std::vector<int>& extra,
                        const std::vector<int>& st, int pos) {
  std::vector<bool> dollar(cols.size(), false);
  for (size_t k = j0; k < j1; ++k)
    if (cols[k].namew >= cols[k].w.T + extra[k] + gutter_width) {
      dollar[k] = true;
      Fprintf(j.out, "# $%d = %s\n", int(k - j0 + 1), cols[k].name.c_str());
    }
  Fprintf(j.out, ":");
  int cur = 1;
  for (size_t k = j0; k < j1; ++k) {
    char b[24];
    Snprintf(b, sizeof b, "$%d", int(k - j0 + 1));
    std::string nm = dollar[k] ? std::string(b) : cols[k].name;
    int lw = dollar[k] ? int(nm.size()) : cols[k].namew;
    int at = std::max(centre(st[k], cols[k].w.T + extra[k], lw), cur + 1);
    if (at + lw > display_width && cur > 1) {
      Fprintf(j.out, "\n");
      cur = 0;
    }
    blanks(j, at - cur);
    Fprintf(j.out, "%s", nm.c_str());
    cur = std::max(cur, at) + lw;
  }
  if (std::max(cur, pos) + 2 >= display_width) {
    Fprintf(j.out, "\n :=\n");
  } else {
    blanks(j, pos - cur);
    Fprintf(j.out, " :=\n");
  }
}

// Writes columns from j0 on, as many as fit display_width (at least one),
// after the subscripts (widths pw, ending at column sub); returns where
// the next chunk begins.
size_t many_chunk(disp_job& j, const std::vector<disp_column>& cols, size_t j0,
                  const std::vector<disp_entry*>& rows, cell_grid& cells,
                  const std::vector<int>& pw, int sub) {
  size_t nc = cols.size(), j1 = j0;
  // The values start gutter_width blanks after the subscripts (as in a
  // two-dimensional table), and a chunk's width is counted from there.
  int run = sub + gutter_width;
  while (j1 < nc && (j1 == j0 || run + cols[j1].w.T <= display_width)) {
    run += cols[j1].w.T + gutter_width;
    ++j1;
  }
  int left = std::max(0, display_width - run + gutter_width);
  std::vector<int> want(nc, 0);
  for (size_t k = j0; k < j1; ++k)
    want[k] = cols[k].namew - (cols[k].w.T + gutter_width - 1);
  std::vector<int> extra = label_room(want, left);
  std::vector<int> st(nc, 0);
  int pos = sub;
  for (size_t k = j0; k < j1; ++k) {
    pos += gutter_width;
    st[k] = pos;
    pos += cols[k].w.T + extra[k];
  }
  many_chunk_heading(j, cols, j0, j1, extra, st, pos);
  for (size_t i = 0; i < rows.size(); ++i) {
    bool nz = false;
    for (size_t k = j0; k < j1; ++k)
      if (cells.at(i, k) && cells.at(i, k)->nz) nz = true;
    if (omit_zero_rows && !nz) continue;
    int cur = put_subscripts(j, rows[i]->tup, pw);
    for (size_t k = j0; k < j1; ++k)
      cur = put_table_cell(j, cells.at(i, k), cur, st[k], cols[k].w, extra[k]);
    Fprintf(j.out, "\n");
  }
  Fprintf(j.out, ";\n");
  return j1;
}

}  // namespace

void disp_many(disp_job& j, disp_group& g, TVA* t) {
  int arity = g.items[0].arity;
  std::vector<disp_column> cols;
  if (!many_columns(j, g, t, cols)) return;
  std::vector<disp_entry*> rows = union_rows(cols, arity);
  cell_grid cells = fill_cells(cols, rows, arity);
  if (machine_form(j)) {
    many_table(j, cols, rows, cells, arity);
    return;
  }
  // The subscripts, each in a field of its position's widest plus one
  // blank that separates it from the next, end at column sub.
  std::vector<int> pw = subscript_widths(rows, arity);
  int sub = -1;
  for (int w : pw) sub += w + 1;
  for (size_t j0 = 0; j0 < cols.size();) {
    j0 = many_chunk(j, cols, j0, rows, cells, pw, sub);
    if (j0 < cols.size()) Fprintf(j.out, "\n");
  }
}

}  // namespace vexo
