// The face of data/: the data reader and the tables.
// The .cpp files of other folders include this header and no other of data/;
// their headers include the one public header below that they need, which keeps
// includes between folders free of cycles. The headers of data/ not named here
// are internal to it.
#ifndef VEXO_DATA_DATA_H
#define VEXO_DATA_DATA_H

// The folder's public headers:
#include "data/outarg.h"
#include "data/readcmd.h"
#include "data/readdata.h"
#include "data/table.h"
#include "data/tablerw.h"
#include "data/values.h"

#endif  // VEXO_DATA_DATA_H
