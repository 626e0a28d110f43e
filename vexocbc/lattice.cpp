// Systems of integer equations reduced by unimodular column operations,
// in exact 128-bit arithmetic that gives up beyond 2^100.
#include "vexocbc/lattice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace vexo {

namespace {

using i128 = __int128;

// Numbers stay below this in magnitude; a product of two of them, or a
// sum, cannot overflow before the check sees it.
constexpr i128 LIMIT = i128(1) << 100;

// Connected sets above these sizes are left undecided: the reduction
// costs about rows * columns^2 steps.
constexpr size_t MAX_COLS = 200, MAX_ROWS = 200;

bool in_range(i128 v) { return v < LIMIT && v > -LIMIT; }

// a - q * b into r; false when a number leaves the range.
bool sub_mul(i128 a, i128 q, i128 b, i128& r) {
  i128 t;
  if (__builtin_mul_overflow(q, b, &t) || !in_range(t)) return false;
  r = a - t;
  return in_range(r);
}

// Whether v is a whole number that a double holds exactly; its value to i.
bool exact_integer(double v, i128& i) {
  if (!(std::fabs(v) <= 0x1p53) || v != std::floor(v)) return false;
  i = i128(int64_t(v));
  return true;
}

i128 magnitude(i128 v) { return v < 0 ? -v : v; }

// The integer solutions of A x = b, A given by its columns (each as long
// as b): every solution is x0 + N z with z integer, N's columns in kernel.
struct lattice {
  std::vector<i128> x0;
  std::vector<std::vector<i128>> kernel;
};

enum class reduced { SOLVABLE, UNSOLVABLE, TOO_BIG };

// Brings A to lower echelon form by unimodular column operations, done on
// the identity U alongside (A U = H), row by row: Euclid's algorithm on
// the row's entries beyond the pivots found so far leaves one of them,
// their greatest common divisor.  Then H y = b is solved for integer y by
// forward substitution, and x0 = U y; the columns of U beyond the pivots
// span the integer kernel.
reduced reduce_system(std::vector<std::vector<i128>> a,
                      const std::vector<i128>& b, lattice& out) {
  size_t r = b.size(), k = a.size();
  std::vector<std::vector<i128>> u(k, std::vector<i128>(k, 0));
  for (size_t j = 0; j < k; ++j) u[j][j] = 1;
  std::vector<int> pivot(r, -1);
  size_t rank = 0;
  // column j -= q * column p, in A from row `from` on and in U
  auto combine = [&](size_t j, size_t p, i128 q, size_t from) {
    for (size_t i = from; i < r; ++i)
      if (a[p][i] != 0 && !sub_mul(a[j][i], q, a[p][i], a[j][i])) return false;
    for (size_t t = 0; t < k; ++t)
      if (u[p][t] != 0 && !sub_mul(u[j][t], q, u[p][t], u[j][t])) return false;
    return true;
  };
  for (size_t i = 0; i < r && rank < k; ++i) {
    for (;;) {
      size_t best = k;
      for (size_t j = rank; j < k; ++j)
        if (a[j][i] != 0 &&
            (best == k || magnitude(a[j][i]) < magnitude(a[best][i])))
          best = j;
      if (best == k) break;  // nothing beyond the pivots: no pivot here
      std::swap(a[best], a[rank]);
      std::swap(u[best], u[rank]);
      bool left = false;
      for (size_t j = rank + 1; j < k; ++j) {
        if (a[j][i] == 0) continue;
        if (!combine(j, rank, a[j][i] / a[rank][i], i)) return reduced::TOO_BIG;
        left |= a[j][i] != 0;
      }
      if (left) continue;
      if (a[rank][i] < 0) {
        for (size_t t = i; t < r; ++t) a[rank][t] = -a[rank][t];
        for (size_t t = 0; t < k; ++t) u[rank][t] = -u[rank][t];
      }
      pivot[i] = int(rank++);
      break;
    }
  }
  // Row i has entries only in the pivot columns of the rows up to it.
  std::vector<i128> y(k, 0);
  for (size_t i = 0; i < r; ++i) {
    i128 s = b[i];
    for (size_t j = 0; j < rank; ++j)
      if (a[j][i] != 0 && y[j] != 0 && !sub_mul(s, y[j], a[j][i], s))
        return reduced::TOO_BIG;
    if (pivot[i] < 0) {
      if (s != 0) return reduced::UNSOLVABLE;
      continue;
    }
    i128 d = a[pivot[i]][i];
    if (s % d != 0) return reduced::UNSOLVABLE;
    y[pivot[i]] = s / d;
  }
  out.x0.assign(k, 0);
  for (size_t j = 0; j < rank; ++j)
    for (size_t t = 0; t < k && y[j] != 0; ++t)
      if (!sub_mul(out.x0[t], -y[j], u[j][t], out.x0[t]))
        return reduced::TOO_BIG;
  out.kernel.assign(u.begin() + long(rank), u.end());
  return reduced::SOLVABLE;
}

// Whether sum c_j v_j is exactly zero (the c_j doubles, the v_j
// integers): each c_j is m 2^e with m a 53-bit integer, and the sum is
// taken in units of the smallest such power.  False in ok when the
// numbers outgrow 128 bits.
bool zero_sum(const std::vector<double>& c, const std::vector<i128>& v,
              bool& ok) {
  ok = true;
  int low = INT32_MAX;
  for (size_t j = 0; j < c.size(); ++j)
    if (c[j] != 0 && v[j] != 0) {
      int e;
      std::frexp(c[j], &e);
      low = std::min(low, e - 53);
    }
  if (low == INT32_MAX) return true;
  i128 sum = 0;
  for (size_t j = 0; j < c.size(); ++j) {
    if (c[j] == 0 || v[j] == 0) continue;
    int e;
    double m = std::frexp(c[j], &e);
    int shift = e - 53 - low;
    i128 t = i128(int64_t(std::ldexp(m, 53)));
    if (shift > 60 ||
        __builtin_mul_overflow(t, i128(int64_t(1)) << shift, &t) ||
        __builtin_mul_overflow(t, v[j], &t) ||
        __builtin_add_overflow(sum, t, &sum)) {
      ok = false;
      return false;
    }
  }
  return sum == 0;
}

// Columns joined by shared rows, as a union-find forest.
int root(std::vector<int>& up, int j) {
  while (up[j] != j) j = up[j] = up[up[j]];
  return j;
}

// Whether v is a whole number of at most 53 bits, so that sums and
// products of such stay exact while they stay below 2^53.
bool exact_small(double v) {
  return std::fabs(v) <= 0x1p53 && v == std::floor(v);
}

// Terms of a row of q, summed by column of q.
struct row_sum {
  std::vector<double> coef;
  std::vector<char> listed;
  std::vector<int> used;
  void add(int j, double a) {
    if (!listed[j]) used.push_back(j);
    listed[j] = 1;
    coef[j] += a;
  }
  // The terms in increasing column order, the sums cleared.
  std::vector<nl_term> take() {
    std::sort(used.begin(), used.end());
    std::vector<nl_term> t;
    for (int j : used) {
      if (coef[j] != 0) t.push_back({j, coef[j]});
      coef[j] = 0;
      listed[j] = 0;
    }
    used.clear();
    return t;
  }
};

// Builds the reformed problem of lattice_outcome for the systems chosen.
// False, and nothing to use, where a number is not a whole one of at most
// 53 bits: a coefficient of a system's column in another row, a value of
// x0 or N, or a sum of their products.
bool reform(const nl_problem& p, const std::vector<std::vector<int>>& rows,
            const std::vector<std::vector<int>>& cols,
            const std::vector<std::pair<int, lattice>>& chosen,
            lattice_outcome& f) {
  int n = p.h.n_var, m = p.h.n_con;
  int first_int = n - p.h.nbv - p.h.niv;
  std::vector<char> dropped(m, 0), in_set(n, 0);
  f.base.assign(n, 0.);
  f.n.assign(n, {});
  f.kept.assign(n, -1);
  for (const auto& [s, sol] : chosen) {
    for (int i : rows[s]) dropped[i] = 1;
    for (int j : cols[s]) in_set[j] = 1;
  }
  // Columns of q: those of p that stay, continuous first, then the z.
  int nq = 0;
  for (int j = 0; j < n; ++j)
    if (!in_set[j]) f.kept[j] = nq++;
  for (const auto& [s, sol] : chosen) {
    for (size_t t = 0; t < cols[s].size(); ++t) {
      int j = cols[s][t];
      if (magnitude(sol.x0[t]) > (i128(1) << 53)) return false;
      f.base[j] = double(int64_t(sol.x0[t]));
      for (size_t k = 0; k < sol.kernel.size(); ++k) {
        i128 v = sol.kernel[k][t];
        if (magnitude(v) > (i128(1) << 53)) return false;
        if (v != 0) f.n[j].push_back({nq + int(k), double(int64_t(v))});
      }
    }
    nq += int(sol.kernel.size());
  }
  nl_problem& q = f.q;
  q.name = p.name;
  q.h = p.h;
  q.h.n_var = nq;
  q.h.nbv = 0;
  q.h.niv = nq - first_int;  // every continuous column stays, first
  for (int j = 0; j < n; ++j)
    if (f.kept[j] >= 0) {
      q.var_lo.push_back(p.var_lo[j]);
      q.var_hi.push_back(p.var_hi[j]);
    }
  q.var_lo.resize(nq, -INFINITY);
  q.var_hi.resize(nq, INFINITY);
  row_sum sum{std::vector<double>(nq, 0.), std::vector<char>(nq, 0), {}};
  bool ok = true;
  // Adds a * x_j in terms of q; the constant goes to shift.
  auto put = [&](int j, double a, double& shift) {
    if (f.kept[j] >= 0) {
      sum.add(f.kept[j], a);
      return;
    }
    ok &= exact_small(a) && exact_small(a * f.base[j]);
    shift += a * f.base[j];
    for (const nl_term& t : f.n[j]) {
      ok &= exact_small(a * t.coef);
      sum.add(t.index, a * t.coef);
    }
  };
  q.row_start.push_back(0);
  auto end_row = [&](double lo, double hi) {
    for (const nl_term& t : sum.take()) {
      ok &= std::fabs(t.coef) <= 0x1p53 || t.index < first_int;
      q.row_terms.push_back(t);
    }
    q.row_start.push_back(q.row_terms.size());
    q.row_lo.push_back(lo);
    q.row_hi.push_back(hi);
  };
  for (int i = 0; i < m; ++i) {
    if (dropped[i]) continue;
    double shift = 0;
    for (size_t t = p.row_start[i]; t < p.row_start[i + 1]; ++t)
      put(p.row_terms[t].index, p.row_terms[t].coef, shift);
    end_row(p.row_lo[i] - shift, p.row_hi[i] - shift);
  }
  // The bounds of the systems' columns: rows of the z.
  for (int j = 0; j < n; ++j)
    if (in_set[j] &&
        (std::isfinite(p.var_lo[j]) || std::isfinite(p.var_hi[j]))) {
      for (const nl_term& t : f.n[j]) sum.add(t.index, t.coef);
      end_row(p.var_lo[j] - f.base[j], p.var_hi[j] - f.base[j]);
    }
  q.h.n_con = int(q.row_lo.size());
  if (p.h.n_obj) {
    q.h.n_obj = 1;
    double shift = 0;
    for (const nl_term& t : p.obj_terms[0]) {
      if (f.kept[t.index] >= 0) {
        sum.add(f.kept[t.index], t.coef);
        continue;
      }
      shift += t.coef * f.base[t.index];
      for (const nl_term& u : f.n[t.index]) sum.add(u.index, t.coef * u.coef);
    }
    q.obj_sense.push_back(p.obj_sense[0]);
    q.obj_const.push_back(p.obj_const[0] + shift);
    q.obj_terms.push_back(sum.take());
  }
  return ok;
}

}  // namespace

bool lattice_point(const lattice_outcome& f, const std::vector<double>& z,
                   std::vector<double>& x) {
  size_t n = f.kept.size();
  if (z.size() != size_t(f.q.h.n_var)) return false;
  x.assign(n, 0.);
  for (size_t j = 0; j < n; ++j) {
    if (f.kept[j] >= 0) {
      x[j] = z[f.kept[j]];
      continue;
    }
    i128 v = i128(int64_t(f.base[j]));
    for (const nl_term& t : f.n[j]) {
      double w = std::nearbyint(z[t.index]);
      if (!(std::fabs(w) <= 0x1p53)) return false;
      v += i128(int64_t(t.coef)) * i128(int64_t(w));
    }
    if (magnitude(v) > (i128(1) << 53)) return false;
    x[j] = double(int64_t(v)) + 0.;
  }
  return true;
}

lattice_outcome decide_integer_equations(const nl_problem& p) {
  lattice_outcome out;
  int n = p.h.n_var, m = p.h.n_con;
  int first_int = n - p.h.nbv - p.h.niv;
  if (first_int == n) return out;
  // The rows of the system: equations of integer columns, whole numbers.
  std::vector<char> taken(m, 0);
  std::vector<int> up(n);
  std::iota(up.begin(), up.end(), 0);
  bool all_rows = true;
  for (int i = 0; i < m; ++i) {
    i128 v;
    bool whole = p.row_lo[i] == p.row_hi[i] && exact_integer(p.row_lo[i], v);
    for (size_t t = p.row_start[i]; whole && t < p.row_start[i + 1]; ++t)
      whole = p.row_terms[t].index >= first_int &&
              exact_integer(p.row_terms[t].coef, v);
    all_rows &= whole;
    if (!whole) continue;
    if (p.row_start[i] == p.row_start[i + 1]) {
      if (p.row_lo[i] != 0) out.verdict = lattice_verdict::INFEASIBLE;
      if (p.row_lo[i] != 0) return out;
      continue;
    }
    taken[i] = 1;
    int first = p.row_terms[p.row_start[i]].index;
    for (size_t t = p.row_start[i] + 1; t < p.row_start[i + 1]; ++t)
      up[root(up, p.row_terms[t].index)] = root(up, first);
  }
  // The problem is the system alone when every row is in it and every
  // column is a free integer column.
  bool pure = all_rows;
  for (int j = 0; j < n && pure; ++j)
    pure =
        j >= first_int && p.var_lo[j] == -INFINITY && p.var_hi[j] == INFINITY;
  std::vector<double> obj(n, 0.);
  if (p.h.n_obj)
    for (const nl_term& t : p.obj_terms[0]) obj[t.index] += t.coef;
  // Each connected set's rows and columns.
  std::vector<std::vector<int>> rows(n), cols(n);
  std::vector<char> in_rows(n, 0);
  for (int i = 0; i < m; ++i)
    if (taken[i]) {
      rows[root(up, p.row_terms[p.row_start[i]].index)].push_back(i);
      for (size_t t = p.row_start[i]; t < p.row_start[i + 1]; ++t)
        in_rows[p.row_terms[t].index] = 1;
    }
  for (int j = 0; j < n; ++j)
    if (in_rows[j]) cols[root(up, j)].push_back(j);
  bool decided = pure;  // every set solved, and the objective flat on them
  std::vector<std::pair<int, lattice>> wandering;  // sets to reform
  bool flat = true;
  std::vector<double> x(n, 0.);
  std::vector<int> local(n, -1);
  for (int s = 0; s < n; ++s) {
    if (rows[s].empty()) continue;
    if (cols[s].size() > MAX_COLS || rows[s].size() > MAX_ROWS) {
      decided = false;
      continue;
    }
    size_t k = cols[s].size();
    for (size_t j = 0; j < k; ++j) local[cols[s][j]] = int(j);
    std::vector<std::vector<i128>> a(k, std::vector<i128>(rows[s].size(), 0));
    std::vector<i128> b(rows[s].size());
    for (size_t i = 0; i < rows[s].size(); ++i) {
      int row = rows[s][i];
      exact_integer(p.row_lo[row], b[i]);
      for (size_t t = p.row_start[row]; t < p.row_start[row + 1]; ++t) {
        i128 v = 0;
        exact_integer(p.row_terms[t].coef, v);
        a[local[p.row_terms[t].index]][i] += v;
      }
    }
    lattice sol;
    reduced how = reduce_system(std::move(a), b, sol);
    if (how == reduced::UNSOLVABLE) {
      out.verdict = lattice_verdict::INFEASIBLE;
      return out;
    }
    if (how == reduced::TOO_BIG) {
      decided = false;
      continue;
    }
    for (int j : cols[s])
      if (!(std::isfinite(p.var_lo[j]) && std::isfinite(p.var_hi[j]))) {
        wandering.push_back({s, sol});
        break;
      }
    if (!decided) continue;
    for (size_t j = 0; j < k; ++j) {
      if (magnitude(sol.x0[j]) > (i128(1) << 53)) decided = false;
      x[cols[s][j]] = double(int64_t(sol.x0[j]));
    }
    std::vector<double> c(k);
    for (size_t j = 0; j < k; ++j) c[j] = obj[cols[s][j]];
    for (const std::vector<i128>& v : sol.kernel) {
      bool ok;
      bool zero = zero_sum(c, v, ok);
      if (!ok) decided = false;
      flat &= zero;
    }
  }
  if (!decided) {
    if (!wandering.empty())
      out.reformed = reform(p, rows, cols, wandering, out);
    return out;
  }
  // A column in no row is a kernel direction of its own.
  for (int j = 0; j < n; ++j) flat &= in_rows[j] || obj[j] == 0;
  out.verdict = flat ? lattice_verdict::SOLVED : lattice_verdict::UNBOUNDED;
  if (flat) out.x = std::move(x);
  return out;
}

}  // namespace vexo
