// The face of support/: memory, lists, symbols, text, numbers and their
// formatting, messages, file names, sorting.
// The .cpp and grammar files of other folders include this header and no other
// of support/; their headers include the one public header below that they
// need, which keeps includes between folders free of cycles. The headers of
// support/ not named here are internal to it.
#ifndef VEXO_SUPPORT_SUPPORT_H
#define VEXO_SUPPORT_SUPPORT_H

// The folder's public headers:
#include "support/block.h"
#include "support/coefcodes.h"
#include "support/filename.h"
#include "support/format.h"
#include "support/gfmt.h"
#include "support/list.h"
#include "support/machine.h"
#include "support/message.h"
#include "support/numfmt.h"
#include "support/pool.h"
#include "support/quote.h"
#include "support/rowtab.h"
#include "support/scratch.h"
#include "support/sort.h"
#include "support/strtod.h"
#include "support/symbol.h"
#include "support/text.h"
#include "support/utf8.h"

#endif  // VEXO_SUPPORT_SUPPORT_H
