// Coefficient codes: the distinct values of a run of coefficients, while
// there are at most 256 of them, so that a byte per term can stand for a
// double (presolve's row lists, the writer's Jacobian).  Values are told
// apart by their bits, so 0 and -0 stay apart and every coefficient comes
// back exactly.
#ifndef VEXO_SUPPORT_COEFCODES_H
#define VEXO_SUPPORT_COEFCODES_H

#include <bit>
#include <cstdint>

namespace vexo {

struct coef_codes {
  static constexpr int N = 256, SLOTS = 1024;  // SLOTS: a power of 2
  uint64_t key[SLOTS];
  int16_t code[SLOTS];  // -1: free slot
  double val[N];        // the values by code
  int n = 0;
  bool over = false;   // more than N values: no codes
  uint64_t last_key = 0;
  int last_code = -1;  // the value met last, looked up first

  coef_codes();
  // The code of v, given one when new; -1 once there are too many.  The
  // value met last is answered here: runs of equal coefficients are the
  // common case, and a call per term would cost more than the answer.
  int code_of(double v) {
    uint64_t b = std::bit_cast<uint64_t>(v);
    if (last_code >= 0 && b == last_key) return last_code;
    // A value met before in its first slot is answered here too: values
    // that take turns (a row's 1 and a cost) would otherwise each cost a
    // call.
    uint32_t h = slot_of(b);
    if (code[h] >= 0 && key[h] == b) {
      last_key = b;
      return last_code = code[h];
    }
    return code_new(b, v);
  }
  void note(double v) {
    if (!over) code_of(v);
  }

 private:
  // The first slot of the value whose bits are b.
  static uint32_t slot_of(uint64_t b) {
    return uint32_t((b * 0x9E3779B97F4A7C15ull) >> 54);
  }
  // code_of for a value other than the last one (b: its bits).
  int code_new(uint64_t b, double v);
};

}  // namespace vexo

#endif  // VEXO_SUPPORT_COEFCODES_H
