// Coefficient codes.
#include "support/coefcodes.h"

#include <algorithm>

namespace vexo {

// Marks every slot free with -1, which is what code_new's probe stops at.
coef_codes::coef_codes() { std::fill(code, code + SLOTS, int16_t(-1)); }

int coef_codes::code_new(uint64_t b, double v) {
  uint32_t h = slot_of(b);
  // Linear probing that wraps through the mask; at most 256 of the 1024 slots are ever filled, so
  // a free slot always ends the probe.
  for (;; h = (h + 1) & (SLOTS - 1)) {
    if (code[h] < 0) {
      if (n == N) {
        over = true;
        return -1;
      }
      key[h] = b;
      val[n] = v;
      code[h] = int16_t(n++);
      break;
    }
    if (key[h] == b) break;
  }
  // Caching the answer lets code_of return it at once for a run of equal values.
  last_key = b;
  return last_code = code[h];
}

}  // namespace vexo
