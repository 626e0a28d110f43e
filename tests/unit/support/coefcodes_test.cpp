#include "support/coefcodes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace vexo {
namespace {

// Codes by first appearance, the same answer whether the value is the one
// met last or not, 0 and -0 apart, and the values back bit for bit.
TEST(CoefCodes, CodesStableWhetherLastOrNot) {
  coef_codes cc;
  const double v[] = {1, 1, -1, 0.1, 1, -0.0, 0.0, 0.1, 0.1, -1};
  const int want[] = {0, 0, 1, 2, 0, 3, 4, 2, 2, 1};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(cc.code_of(v[i]), want[i]) << i;
  EXPECT_EQ(cc.n, 5);
  EXPECT_FALSE(cc.over);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(std::bit_cast<uint64_t>(cc.val[want[i]]),
              std::bit_cast<uint64_t>(v[i]));
}

// The 257th distinct value ends the coding; values coded before keep
// their codes, the last one met included.
TEST(CoefCodes, OverflowAfterN) {
  coef_codes cc;
  for (int i = 0; i < coef_codes::N; ++i) EXPECT_EQ(cc.code_of(i + 0.5), i);
  EXPECT_EQ(cc.code_of(1e9), -1);
  EXPECT_TRUE(cc.over);
  EXPECT_EQ(cc.code_of(coef_codes::N - 0.5), coef_codes::N - 1);
  EXPECT_EQ(cc.code_of(3.5), 3);
  EXPECT_EQ(cc.code_of(1e9), -1);
}

}  // namespace
}  // namespace vexo
