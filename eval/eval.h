// The face of eval/: the evaluator: opcodes and their routines, sets,
// indexing, built-in and library functions, random numbers.
// The .cpp and grammar files of other folders include this header and no other
// of eval/; their headers include the one public header below that they need,
// which keeps includes between folders free of cycles. The headers of eval/ not
// named here are internal to it.
#ifndef VEXO_EVAL_EVAL_H
#define VEXO_EVAL_EVAL_H

// The folder's public headers:
#include "eval/arith.h"
#include "eval/builtin.h"
#include "eval/defvar.h"
#include "eval/dispatch.h"
#include "eval/elemfunc.h"
#include "eval/entref.h"
#include "eval/evalerr.h"
#include "eval/funcall.h"
#include "eval/funclib.h"
#include "eval/indexing.h"
#include "eval/iterate.h"
#include "eval/optab.h"
#include "eval/ordered.h"
#include "eval/paramref.h"
#include "eval/pcheck.h"
#include "eval/random.h"
#include "eval/randvar.h"
#include "eval/regexp.h"
#include "eval/set.h"
#include "eval/setclass.h"
#include "eval/setgen.h"
#include "eval/setops.h"
#include "eval/settest.h"
#include "eval/slice.h"
#include "eval/solval.h"
#include "eval/strsym.h"
#include "eval/synonym.h"
#include "eval/vexofunc.h"

#endif  // VEXO_EVAL_EVAL_H
