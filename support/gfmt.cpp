// g_fmt: the text of a double, shortest or to a count of significant
// digits.  Stands alone (dtoa_r and the standard library only), so that the
// solver driver links it.
#include "support/gfmt.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "support/dtoa.h"

namespace vexo {

constexpr int MAX_PREC = GFMT_NDIG - 1;

// Copies the NUL-terminated t to b; returns the end (at the NUL).
static char* put(char* b, const char* t) {
  size_t n = std::strlen(t);
  std::memcpy(b, t, n + 1);
  return b + n;
}

// The shortest digits of a finite nonzero x, as dtoa_r's mode 0 gives
// them (no leading or trailing zeros, value 0.d1d2... * 10^*decpt), into
// buf, NUL-terminated; returns the end.  The problem writer formats
// millions of numbers, most of them integers: those below 2^53 are
// converted directly, the rest by std::to_chars, whose shortest digits
// are dtoa_r's (both take the digits nearest x among the shortest that
// read back, and neither depends on the rounding mode).
static char* shortest_digits(double x, char* buf, int* decpt) {
  double a = std::fabs(x);
  if (a < 9007199254740992. &&
      a == static_cast<double>(static_cast<int64_t>(a))) {
    char t[24];
    char* e = dec_digits(t, static_cast<uint64_t>(a));
    *decpt = static_cast<int>(e - t);
    while (e[-1] == '0') --e;
    size_t n = static_cast<size_t>(e - t);
    std::memcpy(buf, t, n);
    buf[n] = 0;
    return buf + n;
  }
  // d.ddde[+-]x: the digits, then the exponent of the first one.
  char t[40];
  char* e =
      std::to_chars(t, t + sizeof t, a, std::chars_format::scientific).ptr;
  *e = 0;
  char* b = buf;
  const char* s = t;
  for (; *s != 'e'; ++s)
    if (*s != '.') *b++ = *s;
  *b = 0;
  *decpt = std::atoi(s + 1) + 1;
  return b;
}

extern "C" int g_fmt(char* b, double x, int prec) {
  if (x == 0.) {
    b[0] = '0';
    b[1] = 0;
    return 1;
  }
  // An integer below 2^53 whose trailing zeros are few enough for plain
  // notation is its own text: the common case of problem files.
  if (prec == 0 && std::fabs(x) < 9007199254740992. &&
      x == static_cast<double>(static_cast<int64_t>(x))) {
    char* p = b + (x < 0);
    *b = '-';
    char* e = dec_digits(p, static_cast<uint64_t>(std::fabs(x)));
    int len = static_cast<int>(e - p), n = len;
    while (p[n - 1] == '0') --n;
    if (len <= n + 4 + (n >= 2)) {
      *e = 0;
      return static_cast<int>(e - b);
    }
  }
  if (prec > MAX_PREC) prec = MAX_PREC;
  char buf[GFMT_NDIG];
  int decpt, sign;
  char* se;
  char* s;
  if (prec == 0 && std::isfinite(x)) {
    s = buf;
    se = shortest_digits(x, buf, &decpt);
    sign = std::signbit(x);
  } else {
    s = dtoa_r(x, prec ? 2 : 0, prec, &decpt, &sign, &se, buf, sizeof buf);
  }
  char* b0 = b;
  if (sign) *b++ = '-';
  if (decpt == 9999) {
    if (*s == 'N')
      b = put(b0, "NaN");  // never signed
    else
      b = put(b, "Infinity");
    return static_cast<int>(b - b0);
  }
  int n = static_cast<int>(se - s);
  int p = decpt;
  if (p <= -4 || p > n + 4 + (n >= 2)) {
    *b++ = *s++;
    if (n >= 2) {
      *b++ = '.';
      while (*s) *b++ = *s++;
    }
    *b++ = 'e';
    int e = p - 1;
    if (e < 0) {
      *b++ = '-';
      e = -e;
    } else {
      *b++ = '+';
    }
    char eb[8];
    int j = 0;
    do {
      eb[j++] = static_cast<char>('0' + e % 10);
      e /= 10;
    } while (e);
    if (j < 2) eb[j++] = '0';
    while (j) *b++ = eb[--j];
  } else if (p <= 0) {
    *b++ = '0';
    *b++ = '.';
    for (; p < 0; ++p) *b++ = '0';
    while (*s) *b++ = *s++;
  } else {
    for (int i = 0; i < p; ++i) *b++ = *s ? *s++ : '0';
    if (*s) {
      *b++ = '.';
      while (*s) *b++ = *s++;
    }
  }
  *b = 0;
  return static_cast<int>(b - b0);
}

}  // namespace vexo
