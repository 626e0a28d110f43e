// The display command's layouts: scalars as "name = value" lines, one
// item of one subscript as a list in columns, one item of more subscripts
// as a list or as two-dimensional slices, several items side by side,
// sets and indexed collections of sets; each also in the machine-readable
// forms.  Each writes one group of items for the job.
#ifndef VEXO_REPORT_DISPLAYOUT_H
#define VEXO_REPORT_DISPLAYOUT_H

#include <string>

#include "report/dispcol.h"
#include "report/dispwrite.h"

namespace vexo {

struct set;
struct TVA;

// Items without subscripts: a line each ("name = value", the value on a
// line of its own when both do not fit display_width), or one row.
// Errors of evaluation abandon the command.
void disp_scalar(disp_job& j, disp_group& g, TVA* t);
// One item of one subscript: "name [*] :=" and its entries, one a line
// (up to display_1col) or in as many columns as fit.
void disp_1d(disp_job& j, disp_item& it, TVA* t);
// One item of two or more subscripts: a list (up to display_1col
// entries), else slices of two positions, rows and columns chosen by their
// numbers of distinct members (display_transpose), in chunks of columns
// that fit display_width.
void disp_2d(disp_job& j, disp_item& it, TVA* t);
// Several items of the same arity, or an indexed list of expressions:
// their columns side by side over the union of their subscripts ("."
// where one has no entry), in chunks that fit display_width.
void disp_many(disp_job& j, disp_group& g, TVA* t);
// Set s (its members generated first) under label: one member a line (up
// to display_set_1col), on one line, or in columns.
void disp_set(disp_job& j, set* s, const std::string& label, TVA* t);
// An indexed collection of sets: each member set under its subscript.
// csvdisplay restricted to one table refuses more than one member set.
void disp_sets(disp_job& j, disp_item& it, TVA* t);

}  // namespace vexo

#endif  // VEXO_REPORT_DISPLAYOUT_H
