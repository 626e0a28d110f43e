// The display command's output: what its layouts write alike.
#include "report/dispwrite.h"

#include <algorithm>
#include <cstring>

#include "session/session.h"
#include "support/support.h"

namespace vexo {

void blanks(disp_job& j, int n) {
  if (n > 0) Fprintf(j.out, "%*s", n, "");
}

void put_sym(disp_job& j, const symbol* s) {
  if (is_number(s))
    Fprintf(j.out, "%s", s->name);
  else
    Fprintf(j.out, "%q", s->name);
}

void put_label(disp_job& j, const symbol* s, int w) {
  blanks(j, w - symlen(s));
  put_sym(j, s);
}

const char* field_end(bool last) { return last ? "\n" : ","; }

// ---- Item texts -------------------------------------------------------------

std::string dollarfix(const disp_job& j, const char* s, int* w) {
  // Quoted runs are copied unchanged, so a "$k" inside quotes is never replaced; q holds the open
  // quote character, or 0 outside quotes.
  const std::vector<std::string>& texts = j.dollar_texts;
  std::string r;
  char q = 0;
  for (const char* p = s; *p;) {
    char c = *p;
    if (q) {
      r += c;
      ++p;
      if (c == q) {
        // A doubled quote inside a quoted run is copied as both characters and keeps the run open,
        // so 'it''s' stays one run.
        if (*p == q) {
          r += *p++;
        } else {
          q = 0;
        }
      }
      continue;
    }
    if (c == '\'' || c == '"') {
      q = c;
      r += c;
      ++p;
      continue;
    }
    if (c == '$' && p[1] >= '0' && p[1] <= '9') {
      const char* e = p + 1;
      size_t k = 0;
      while (*e >= '0' && *e <= '9') k = k * 10 + size_t(*e++ - '0');
      // An index past the dollar texts leaves the '$' as written, and the digits are copied on the
      // next passes: with three texts, "$12" stays "$12".
      if (k < texts.size()) {
        r += texts[k];
        p = e;
        continue;
      }
    }
    r += c;
    ++p;
  }
  // Only the text after the last newline counts, so "a\nbcd" gives *w = 3.
  if (w) {
    size_t nl = r.rfind('\n');
    *w = utflen(r.c_str() + (nl == std::string::npos ? 0 : nl + 1));
  }
  return r;
}

// ---- Header rows of the machine-readable forms ------------------------------

void table_start(disp_job& j, int nindex, int nexpr, int nrows) {
  // _display writes only the count line and leaves the csvdisplay state untouched.
  if (j.form == DISP_LISTED) {
    Fprintf(j.out, "_display %d %d %d\n", nindex, nexpr, nrows);
    return;
  }
  // The used names are cleared even without a header row, so each table starts with none.
  j.csv_used.clear();
  if (j.names == NAMES_NONE) return;
  // The generated names a table may use are reserved: the index columns'
  // and the expression columns' fallbacks, so that no name repeats.
  char b[32];
  for (int i = 1; i <= nindex; ++i) {
    Snprintf(b, sizeof b, "Index_%d", i);
    j.csv_used.insert(b);
  }
  for (int i = 1; i <= nexpr; ++i) {
    Snprintf(b, sizeof b, "Expr_%d", i);
    j.csv_used.insert(b);
  }
  // csv_name relies on these two to place the newline after the last expression name.
  j.csv_ncols = nexpr;
  j.csv_col = 0;
  for (int i = 1; i <= nindex; ++i)
    Fprintf(j.out, "Index_%d%s", i, field_end(i == nindex && nexpr == 0));
}

namespace {

bool is_ident(const char* s) {
  auto alpha = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  };
  if (!alpha(*s)) return false;
  for (++s; *s; ++s)
    if (!alpha(*s) && !(*s >= '0' && *s <= '9') && *s != '_') return false;
  return true;
}

// The next expression column's name in csvdisplay's header row.
void csv_name(disp_job& j, const std::string& text) {
  ++j.csv_col;
  const char* sep = field_end(j.csv_col >= j.csv_ncols);
  // With csvdisplay_header set to 2, every column gets the generated name; otherwise a repeated or
  // non-identifier text falls back to it, as in "x", "x" giving x, Expr_2.
  if (csvdisplay_header != 2 && is_ident(text.c_str()) &&
      j.csv_used.insert(text).second) {
    Fprintf(j.out, "%s%s", text.c_str(), sep);
    return;
  }
  Fprintf(j.out, "Expr_%d%s", j.csv_col, sep);
}

}  // namespace

void put_names(disp_job& j, const std::vector<std::string>& names) {
  for (const std::string& n : names) {
    if (j.names == NAMES_LINES)
      Fprintf(j.out, "%s\n", n.c_str());
    else if (j.names == NAMES_ROW)
      csv_name(j, n);
  }
}

// ---- Values and subscripts --------------------------------------------------

int put_aligned(disp_job& j, const disp_entry& d, int cur, int target) {
  // split < 0 marks a string, written at the cursor; its width comes from qutflen.
  if (d.split < 0) {
    Fprintf(j.out, "%q", d.text);
    return cur + qutflen(d.text);
  }
  // No blanks when the cursor is already past the target; the return value then counts from cur.
  // Example: cur 2, target 10, split 3 gives 5 blanks.
  blanks(j, target - d.split - cur);
  Fprintf(j.out, "%s", d.text);
  return std::max(cur, target - d.split) + d.len;
}

int put_table_cell(disp_job& j, const disp_entry* d, int cur, int start,
                   const value_widths& w, int extra) {
  int half = extra / 2;
  if (!d) {
    // The dot goes at start+half+B only when S is zero and A is positive; otherwise it goes at
    // start+(T+extra-1)/2, so T=5, extra=2 puts it at start+3.
    int at =
        !w.S && w.A > 0 ? start + half + w.B : start + (w.T + extra - 1) / 2;
    blanks(j, at - cur);
    Fprintf(j.out, ".");
    return std::max(cur, at) + 1;
  }
  if (d->split < 0) {
    blanks(j, start + half - cur);
    Fprintf(j.out, "%q", d->text);
    return std::max(cur, start + half) + qutflen(d->text);
  }
  return put_aligned(j, *d, cur, start + half + w.B);
}

std::vector<int> subscript_widths(const std::vector<disp_entry*>& rows,
                                  int arity) {
  std::vector<int> pw(size_t(arity), 0);
  for (const disp_entry* d : rows)
    for (int k = 0; k < arity; ++k)
      pw[size_t(k)] = std::max(pw[size_t(k)], symlen(d->tup[k]));
  return pw;
}

int put_subscripts(disp_job& j, symbol* const* tup,
                   const std::vector<int>& pw) {
  // Position k starts at the sum of the earlier widths plus one blank each; the returned column is
  // the end of the last symbol, not of its field.
  int cur = 0, start = 0;
  for (size_t k = 0; k < pw.size(); ++k) {
    blanks(j, start - cur);
    put_sym(j, tup[k]);
    cur = start + symlen(tup[k]);
    start += pw[k] + 1;
  }
  return cur;
}

// ---- Set members ------------------------------------------------------------

int put_member(disp_job& j, bool newline, int pad, symbol* const* tup,
               int arity) {
  if (newline) Fprintf(j.out, "\n");
  blanks(j, pad);
  if (arity == 1) {
    put_sym(j, tup[0]);
    return symlen(tup[0]);
  }
  // arity+1 counts the parentheses and the arity-1 commas: a pair adds 3 to its members' widths.
  int w = arity + 1;
  Fprintf(j.out, "(");
  for (int i = 0; i < arity; ++i) {
    if (i) Fprintf(j.out, ",");
    put_sym(j, tup[i]);
    w += symlen(tup[i]);
  }
  Fprintf(j.out, ")");
  return w;
}

int member_width(symbol* const* tup, int arity) {
  // Must match the width that put_member returns, as it measures the same text.
  if (arity == 1) return symlen(tup[0]);
  int w = arity + 1;
  for (int i = 0; i < arity; ++i) w += symlen(tup[i]);
  return w;
}

// ---- Column headings --------------------------------------------------------

int centre(int start, int f, int w) {
  int slack = f - w;
  // With negative slack the text overhangs more on the left: f=4, w=7 starts 2 columns before
  // start and overhangs 1 on the right.
  return start + (slack >= 0 ? slack / 2 : -((1 - slack) / 2));
}

std::vector<int> label_room(const std::vector<int>& want, int left) {
  std::vector<int> extra(want.size(), 0);
  std::vector<std::pair<int, size_t>> need;
  int total = 0;
  for (size_t j = 0; j < want.size(); ++j)
    if (want[j] > 0) {
      need.push_back({want[j], j});
      total += want[j];
    }
  // When every want fits, they are met in column order without sorting.
  if (total > left)
    std::stable_sort(need.begin(), need.end(),
                     [](auto& a, auto& b) { return a.first < b.first; });
  for (auto& [x, j] : need) {
    // Greedy smallest-first: want {5,0,2,3} with left 6 gives extra {0,0,2,3}; the 5 no longer
    // fits in the remaining 1.
    if (x > left) break;
    extra[j] = x;
    left -= x;
  }
  return extra;
}

void restrict_error(int n) {
  // Bit 2 of csvdisplay_restrict selects the short message without the advice.
  if (csvdisplay_restrict & 2)
    error(0, "csvdisplay would emit %d tables.", n);
  else
    error(0, "csvdisplay would emit %d tables.\n%s%d%s%s%s", n,
          "The current $csvdisplay_restrict = ", csvdisplay_restrict,
          " only allows csvdisplay\nto emit one table at a time.",
          "  Specify\n\toption csvdisplay_restrict '';\nor\n\t",
          "option csvdisplay_restrict 0;\nto remove this restriction.");
}

}  // namespace vexo
