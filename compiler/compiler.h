// The face of compiler/: the compiler of expressions: TVA, recompilation,
// declarations.
// The .cpp files of other folders include this header and no other of
// compiler/; their headers include the one public header below that they need,
// which keeps includes between folders free of cycles. The headers of compiler/
// not named here are internal to it.
#ifndef VEXO_COMPILER_COMPILER_H
#define VEXO_COMPILER_COMPILER_H

// The folder's public headers:
#include "compiler/compdecl.h"
#include "compiler/compile.h"
#include "compiler/context.h"
#include "compiler/copy.h"
#include "compiler/ecopy.h"
#include "compiler/eexpr.h"
#include "compiler/genterms.h"
#include "compiler/massage.h"
#include "compiler/opgen.h"
#include "compiler/plterm.h"
#include "compiler/recomp.h"
#include "compiler/tva.h"

// Public too, included by name where used, as it brings a standard header that
// most users of the face do without: compiler/parsedview.h (<vector>).

#endif  // VEXO_COMPILER_COMPILER_H
