// The floor of the problem writer: writes the very bytes that vexo writes
// for bench/lp/transport.mod (m origins, n destinations) as stub.nl, text
// or binary, with nothing but the arithmetic of the model, std::to_chars
// and one buffer sent in large writes.  bench/speed_bench.sh times it
// beside vexo's write phase and checks with cmp that the bytes are equal.
//
//   nl_floor m n g|b file
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Output is gathered in a 4 MiB buffer; the 512 spare bytes past BUF hold whatever is written
// between one room() check and the next.
constexpr size_t BUF = size_t(1) << 22;
char buf[BUF + 512];
size_t used;
int fd;

// Loops because write may take only part of the buffer. A return of zero or less ends the program,
// so a short file never passes as finished.
void flush() {
  const char* p = buf;
  while (used) {
    ssize_t w = write(fd, p, used);
    if (w <= 0) {
      std::perror("nl_floor: write");
      std::exit(1);
    }
    p += w;
    used -= size_t(w);
  }
}

// Each put leaves room for one more item before the next flush.
void room() {
  // Flushes only once BUF is reached, so each stretch of chr, num, inum and raw calls between two
  // checks must stay under 512 bytes.
  if (used >= BUF) flush();
}

void text(const char* s) {
  size_t n = std::strlen(s);
  std::memcpy(buf + used, s, n);
  used += n;
  room();
}

void chr(char c) {
  buf[used++] = c;
}

void num(double x) {
  // std::to_chars with no format gives the shortest form that reads back exactly, so 21.0 is
  // written as "21".
  used = size_t(std::to_chars(buf + used, buf + BUF + 512, x).ptr - buf);
}

void inum(long x) {
  used = size_t(std::to_chars(buf + used, buf + BUF + 512, x).ptr - buf);
}

template <class T>
void raw(T x) {
  std::memcpy(buf + used, &x, sizeof x);
  used += sizeof x;
}

}  // namespace

int main(int argc, char** argv) {
  // Both the text (g) and binary (b) forms need exactly four arguments.
  if (argc != 5 || (argv[3][0] != 'g' && argv[3][0] != 'b')) {
    std::fprintf(stderr, "usage: nl_floor m n g|b file\n");
    return 2;
  }
  const long m = std::atol(argv[1]), n = std::atol(argv[2]);
  const bool bin = argv[3][0] == 'b';
  fd = open(argv[4], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    std::perror(argv[4]);
    return 1;
  }
  // One variable per (origin, destination) pair and one row per origin and per destination. For m
  // = 2 and n = 3: 6 variables, 5 rows and 12 Jacobian nonzeros, since each variable lies in two
  // rows.
  const long nv = m * n, nc = m + n;
  char h[1024];
  int hn = std::snprintf(
      h, sizeof h,
      "%c3 3 1 0\t# problem stub\n"
      " %ld %ld 1 0 0\t# vars, constraints, objectives, ranges, eqns\n"
      " 0 0\t# nonlinear constraints, objectives\n"
      " 0 0\t# network constraints: nonlinear, linear\n"
      " 0 0 0\t# nonlinear vars in constraints, objectives, both\n"
      " 0 0 %d 1\t# linear network variables; functions; arith, flags\n"
      " 0 0 0 0 0\t# discrete variables: binary, integer, nonlinear (b,c,o)\n"
      " %ld %ld\t# nonzeros in Jacobian, gradients\n"
      " 0 0\t# max name lengths: constraints, variables\n"
      " 0 0 0 0 0\t# common exprs: b,c,o,c1,o1\n",
      bin ? 'b' : 'g', nv, nc, bin ? 1 : 0, 2 * nv, nv);
  std::memcpy(buf, h, size_t(hn));
  used = size_t(hn);
  // Gives each pair a cost from 1 to 97; i = 1, j = 1 gives 1 + 20 % 97 = 21.
  auto cost = [](long i, long j) { return double(1 + (7 * i + 13 * j) % 97); };
  if (!bin) {
    text("b\n");
    for (long v = 0; v < nv; ++v) text("2 0\n");
    text("r\n");
    for (long i = 1; i <= m; ++i) {
      text("1 ");
      // For n = 3, origin 1 gets 3 * 3 = 9 and origin 3 gets 3 * 2 = 6.
      num(double(n * (2 + i % 3)));
      text("\n");
    }
    for (long j = 1; j <= n; ++j) {
      text("2 ");
      num(double(m));
      text("\n");
    }
    for (long c = 0; c < nc; ++c) {
      chr('C');
      inum(c);
      text("\nn0\n");
    }
    // Every column has two nonzeros, so the k segment lists nv - 1 running counts: 2, 4, ..., 2(nv
    // - 1).
    text("O0 0\nn0\nk");
    inum(nv - 1);
    chr('\n');
    for (long v = 0; v + 1 < nv; ++v) {
      inum(2 * (v + 1));
      text("\n");
    }
    // Variables are numbered row-major, so with n = 3, origin 1 holds columns 3, 4 and 5.
    for (long i = 0; i < m; ++i) {
      chr('J');
      inum(i);
      chr(' ');
      inum(n);
      chr('\n');
      for (long j = 0; j < n; ++j) {
        inum(i * n + j);
        text(" 1\n");
      }
    }
    // A destination row takes one column from each origin, every n columns apart.
    for (long j = 0; j < n; ++j) {
      chr('J');
      inum(m + j);
      chr(' ');
      inum(m);
      chr('\n');
      for (long i = 0; i < m; ++i) {
        inum(i * n + j);
        text(" 1\n");
      }
    }
    text("G0 ");
    inum(nv);
    chr('\n');
    for (long i = 1; i <= m; ++i)
      for (long j = 1; j <= n; ++j) {
        // Turns the 1-based pair (i, j) into the 0-based column i * n + j, as in the J segments.
        inum((i - 1) * n + j - 1);
        chr(' ');
        num(cost(i, j));
        text("\n");
      }
  } else {
    // The same segments in the same order, but with fixed-width values copied in the machine's own
    // byte order and no separators.
    chr('b');
    for (long v = 0; v < nv; ++v) {
      chr('2');
      raw(0.);
      room();
    }
    chr('r');
    for (long i = 1; i <= m; ++i) {
      chr('1');
      raw(double(n * (2 + i % 3)));
      room();
    }
    for (long j = 1; j <= n; ++j) {
      chr('2');
      raw(double(m));
      room();
    }
    for (long c = 0; c < nc; ++c) {
      chr('C');
      raw(int32_t(c));
      chr('s');
      raw(int16_t(0));
      room();
    }
    chr('O');
    raw(int32_t(0));
    raw(int32_t(0));
    chr('s');
    raw(int16_t(0));
    chr('k');
    raw(int32_t(nv - 1));
    for (long v = 0; v + 1 < nv; ++v) {
      raw(int32_t(2 * (v + 1)));
      room();
    }
    for (long i = 0; i < m; ++i) {
      chr('J');
      raw(int32_t(i));
      raw(int32_t(n));
      for (long j = 0; j < n; ++j) {
        raw(int32_t(i * n + j));
        raw(1.);
        room();
      }
    }
    for (long j = 0; j < n; ++j) {
      chr('J');
      raw(int32_t(m + j));
      raw(int32_t(m));
      for (long i = 0; i < m; ++i) {
        raw(int32_t(i * n + j));
        raw(1.);
        room();
      }
    }
    chr('G');
    raw(int32_t(0));
    raw(int32_t(nv));
    for (long i = 1; i <= m; ++i)
      for (long j = 1; j <= n; ++j) {
        raw(int32_t((i - 1) * n + j - 1));
        raw(cost(i, j));
        room();
      }
  }
  // Writes out the remainder; the exit status is nonzero only when close fails.
  flush();
  return close(fd) != 0;
}
