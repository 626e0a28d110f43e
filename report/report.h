// The face of report/: the printing and display commands.
// The .cpp files of other folders include this header and no other of report/;
// their headers include the one public header below that they need, which keeps
// includes between folders free of cycles. The headers of report/ not named
// here are internal to it.
#ifndef VEXO_REPORT_REPORT_H
#define VEXO_REPORT_REPORT_H

// The folder's public headers:
#include "report/display.h"
#include "report/dotnames.h"
#include "report/expand.h"
#include "report/indextab.h"
#include "report/modelprint.h"
#include "report/print.h"
#include "report/prset.h"
#include "report/snapshot.h"

// Public too, included by name where used, as they bring standard headers that
// most users of the face do without: report/dataprint.h (<string>);
// report/prex.h (<functional>).

#endif  // VEXO_REPORT_REPORT_H
