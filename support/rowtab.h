// Tables whose size comes from their initializer.  The defining file writes
// its rows once, `constexpr T rows[] = {...}`, and exports a row_table over
// them: users iterate and index it, and no count is kept by hand beside the
// rows.  names_unique lets the defining file check its names statically.
#ifndef VEXO_SUPPORT_ROWTAB_H
#define VEXO_SUPPORT_ROWTAB_H

#include <cstddef>

namespace vexo {

template <class T>
struct row_table {
  T* rows;
  size_t n;
  template <size_t N>
  constexpr row_table(T (&a)[N]) : rows(a), n(N) {}
  constexpr T* begin() const { return rows; }
  constexpr T* end() const { return rows + n; }
  constexpr size_t size() const { return n; }
  constexpr T& operator[](size_t k) const { return rows[k]; }
};

// Whether two C strings are equal, in a constant expression.
constexpr bool same_text(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// Whether the rows' `name` fields are all different.
template <class T, size_t N>
constexpr bool names_unique(const T (&rows)[N]) {
  for (size_t i = 0; i < N; ++i)
    for (size_t j = i + 1; j < N; ++j)
      if (same_text(rows[i].name, rows[j].name)) return false;
  return true;
}

}  // namespace vexo

#endif  // VEXO_SUPPORT_ROWTAB_H
