// Listing a compiled record as parsed.  Kept apart from compiler/recomp.h
// for the <vector> it brings, which the many users of recomp.h do without.
#ifndef VEXO_COMPILER_PARSEDVIEW_H
#define VEXO_COMPILER_PARSEDVIEW_H

#include <utility>
#include <vector>

#include "compiler/recomp.h"

namespace vexo {

// A compiled record seen as parsed for the duration of a listing: the
// constructor undoes what es_reset would (STORE nodes, the REWRITE nodes
// not evaluated since they were planted, the retained log, last first)
// without freeing anything; the destructor puts the compiled state back.
class parsed_view {
 public:
  explicit parsed_view(xrecomp* x);
  ~parsed_view();
  parsed_view(const parsed_view&) = delete;
  parsed_view& operator=(const parsed_view&) = delete;

 private:
  void take(expr* x, const expr* from);
  std::vector<std::pair<expr*, expr>> nodes_;
  std::vector<std::pair<expr**, expr*>> slots_;
};

}  // namespace vexo

#endif  // VEXO_COMPILER_PARSEDVIEW_H
