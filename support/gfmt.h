// The text of a double: the shortest one that reads back (Strtod) as the
// very same double, or a count of significant digits.  Stands alone on
// dtoa_r, for the translator and the solver driver alike.
#ifndef VEXO_SUPPORT_GFMT_H
#define VEXO_SUPPORT_GFMT_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vexo {

// Writes the decimal digits of u at b (no sign, no NUL: 20 bytes at
// most, and no byte past them); returns the end.  The writers put
// millions of indices and integers: two digits a step from a table, in
// 32-bit arithmetic once the rest fits.
inline char* dec_digits(char* b, uint64_t u) {
  static constexpr char pairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233"
      "34353637383940414243444546474849505152535455565758596061626364656667"
      "6869707172737475767778798081828384858687888990919293949596979899";
  static constexpr uint64_t pow10[20] = {1u,
                                         10u,
                                         100u,
                                         1000u,
                                         10000u,
                                         100000u,
                                         1000000u,
                                         10000000u,
                                         100000000u,
                                         1000000000u,
                                         10000000000u,
                                         100000000000u,
                                         1000000000000u,
                                         10000000000000u,
                                         100000000000000u,
                                         1000000000000000u,
                                         10000000000000000u,
                                         100000000000000000u,
                                         1000000000000000000u,
                                         10000000000000000000u};
  // One and two digits first: most coefficients and many counts.
  if (u < 10) {
    *b = char('0' + u);
    return b + 1;
  }
  if (u < 100) {
    std::memcpy(b, pairs + 2 * u, 2);
    return b + 2;
  }
  // Digits: about log10(2) times the bit width, one more at a power of
  // ten or above.
  int n = int((std::bit_width(u | 1) * 1233) >> 12);
  n += u >= pow10[n];
  char* e = b + n;
  char* q = e;
  for (; u > UINT32_MAX; u /= 100) {
    q -= 2;
    std::memcpy(q, pairs + 2 * (u % 100), 2);
  }
  uint32_t v = uint32_t(u);
  for (; v >= 100; v /= 100) {
    q -= 2;
    std::memcpy(q, pairs + 2 * (v % 100), 2);
  }
  if (v >= 10)
    std::memcpy(q - 2, pairs + 2 * v, 2);
  else
    q[-1] = char('0' + v);
  return e;
}

// Digits buffer of the formatters: dtoa_r refuses requests of 400 digits
// or more, so g_fmt asks for at most 399 significant digits.
constexpr size_t GFMT_NDIG = 400;

extern "C" {
// Writes x at b: with prec 0 the shortest text that reads back as x, else
// prec significant digits (a negative count acts as 1; more than 399 acts
// as 399).  Plain or exponent notation, whichever is shorter ("1e+05",
// "10000", "0.0001", "1e-05"); zero of either sign is "0", NaN is "NaN",
// infinities "Infinity" and "-Infinity".  Returns the length (the NUL not
// counted).  b needs 44 bytes for prec up to 36, 420 bytes in general.
int g_fmt(char* b, double x, int prec);
}

}  // namespace vexo

#endif  // VEXO_SUPPORT_GFMT_H
