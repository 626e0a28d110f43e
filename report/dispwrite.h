// The display command's output: the job record that one command threads
// through its layouts, and the writing they share (padding, members,
// values aligned on their split point, the name rows of the
// machine-readable forms, the "$k" texts of item names).
#ifndef VEXO_REPORT_DISPWRITE_H
#define VEXO_REPORT_DISPWRITE_H

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "report/dispcol.h"
#include "support/numfmt.h"

namespace vexo {

struct symbol;

// The three forms of the command.
enum disp_form {
  DISP_ALIGNED,  // display: aligned layouts
  DISP_LISTED,   // _display: a count line, the names, comma-separated rows
  DISP_CSV       // csvdisplay: comma-separated tables
};

// Where the expression names of a machine-readable table go.
enum disp_names {
  NAMES_NONE,   // csvdisplay without a header row
  NAMES_LINES,  // _display: a line each after the count line
  NAMES_ROW     // csvdisplay: the header row
};

// One display command while it runs: made by display_cmd, passed to every
// layout, gone with the command.
struct disp_job {
  FILE* out = nullptr;  // the command's output (display_stream)
  disp_form form = DISP_ALIGNED;
  disp_names names = NAMES_NONE;
  // csvdisplay under csvdisplay_restrict: one table at most.
  bool one_table = false;
  num_format numfmt{};  // the form's number format
  // The texts of "$0", "$1", ...: the values of the command's dummies at
  // the current member, then "$1".. for the dummies of the items' own
  // indexings.
  std::vector<std::string> dollar_texts;
  // csvdisplay's header row: the names used so far (the generated ones
  // reserved), the expression columns written and their number.
  std::set<std::string> csv_used;
  int csv_col = 0, csv_ncols = 0;
};

// Whether the job writes one of the machine-readable forms.
inline bool machine_form(const disp_job& j) { return j.form != DISP_ALIGNED; }

// n blanks (none when n <= 0).
void blanks(disp_job& j, int n);
// A member component: a number as its text, a string quoted as needed.
void put_sym(disp_job& j, const symbol* s);
// s right-aligned in a field of width w.
void put_label(disp_job& j, const symbol* s, int w);
// The separator after a machine-readable field: a newline after the last.
const char* field_end(bool last);

// The text with "$k" replaced by the job's k-th dollar text (the printer
// numbers the dummies from 0); quoted parts stay as they are.  *w (when
// given) receives the width (UTF-8 characters) of the text after its last
// newline.
std::string dollarfix(const disp_job& j, const char* s, int* w);

// The head of a machine-readable table of nindex subscript columns, nexpr
// expression columns and nrows rows: _display's count line; csvdisplay's
// index column names (when it writes a header row), its used names
// reset.
void table_start(disp_job& j, int nindex, int nexpr, int nrows);
// The expression names of a table: lines of their own (_display) or the
// rest of the header row (csvdisplay: a name that is an identifier not
// used yet, else Expr_<n>).
void put_names(disp_job& j, const std::vector<std::string>& names);

// The value text of an entry, padded so that a number's split point falls
// at column target (cur: the column written so far; a string goes where
// the cursor is); returns the column after it.
int put_aligned(disp_job& j, const disp_entry& d, int cur, int target);
// A table cell in the value field that starts at column `start` (value
// widths w, the field widened by extra): "." when d is null (under the
// split point of numbers, else the field's middle), a string at the
// field's start, a number aligned on its split point; returns the column
// after it.
int put_table_cell(disp_job& j, const disp_entry* d, int cur, int start,
                   const value_widths& w, int extra);

// Per subscript position, the widest member of the rows' tuples.
std::vector<int> subscript_widths(const std::vector<disp_entry*>& rows,
                                  int arity);
// The subscripts of a row, each in a field of its position's widest (pw)
// plus one blank; returns the column after the last.
int put_subscripts(disp_job& j, symbol* const* tup, const std::vector<int>& pw);

// One set member written: "\n" (newline) and pad blanks, then the member;
// its width without them is returned.
int put_member(disp_job& j, bool newline, int pad, symbol* const* tup,
               int arity);
// The width of a set member.
int member_width(symbol* const* tup, int arity);

// Centres text of width w in a field of width f starting at column start
// (the smaller half of the slack on the left); returns the start column.
int centre(int start, int f, int w);
// The extra width given to columns whose labels are wider than they are:
// want[j] the width column j's label lacks (<= 0: none); left the room
// the line has.  The smallest wants are met first when not all fit.
std::vector<int> label_room(const std::vector<int>& want, int left);

// csvdisplay under csvdisplay_restrict refuses to write n tables (an error
// of kind 0); the long form says how to lift the restriction.
void restrict_error(int n);

}  // namespace vexo

#endif  // VEXO_REPORT_DISPWRITE_H
