// The face of frontend/: reading input, the lexer, the parser's builders,
// declarations and expression trees.
// The .cpp and grammar files of other folders include this header and no other
// of frontend/; their headers include the one public header below that they
// need, which keeps includes between folders free of cycles. The headers of
// frontend/ not named here are internal to it.
#ifndef VEXO_FRONTEND_FRONTEND_H
#define VEXO_FRONTEND_FRONTEND_H

// The folder's public headers:
#include "frontend/cmdbuild.h"
#include "frontend/conbody.h"
#include "frontend/condcl.h"
#include "frontend/ctxstack.h"
#include "frontend/decl.h"
#include "frontend/distrib.h"
#include "frontend/dummy.h"
#include "frontend/expr.h"
#include "frontend/exprbuild.h"
#include "frontend/exprfree.h"
#include "frontend/exprwalk.h"
#include "frontend/funcbuild.h"
#include "frontend/keywords.h"
#include "frontend/lexer.h"
#include "frontend/paramdcl.h"
#include "frontend/parse.h"
#include "frontend/rawtok.h"
#include "frontend/reader.h"
#include "frontend/refs.h"
#include "frontend/sample.h"
#include "frontend/strexpr.h"
#include "frontend/suffix.h"
#include "frontend/treewalk.h"
#include "frontend/vardcl.h"

#endif  // VEXO_FRONTEND_FRONTEND_H
