/*
 * Checks the text helpers: which numeric spellings valid_param accepts and how it rewrites them in
 * place, charblk chains that grow by new blocks without moving earlier text, reference-counted
 * cstr blocks that go back to their free list at the last release, and growable mstr buffers that
 * stay zero-terminated. Block sizes are checked by comparing k with htcl of the requested bytes
 * plus a fixed overhead.
 */
#include "support/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/pool.h"

namespace vexo {
namespace {

TEST(Text, ValidParamAcceptsNumbersOnly) {
  const char* yes[] = {"1",        "-2.5",      "+.5",   "5.",      "1e5",
                       "0",        "+1D-3",     "2E+10", "NaN",     "-nAn",
                       "infinity", "-INFINITY", "0x1p3", "-0X1.8P1"};
  const char* no[] = {"",    ".",   "+",       "-",    "e5",    "1e",
                      "1e+", "inf", "infinit", "nanx", "1.5.3", "12abc",
                      "1 ",  " 1",  "0x",      "0x1g", "++1",   "1e5.0"};
  for (const char* t : yes) {
    // valid_param takes writable text, so each literal is copied before the call.
    std::string s = t;
    EXPECT_TRUE(valid_param(s.data(), 1)) << t;
  }
  for (const char* t : no) {
    std::string s = t;
    EXPECT_FALSE(valid_param(s.data(), 1)) << t;
  }
}

// With a second argument of 0, 'd' and 'E' become 'e'; with 1 the text is left as written.
TEST(Text, ValidParamRewritesTheExponentLetterUnlessKept) {
  char a[] = "1d5", b[] = "1d5", c[] = "-2.5E-3";
  EXPECT_TRUE(valid_param(a, 0));
  EXPECT_STREQ(a, "1e5");
  EXPECT_TRUE(valid_param(b, 1));
  EXPECT_STREQ(b, "1d5");
  EXPECT_TRUE(valid_param(c, 0));
  EXPECT_STREQ(c, "-2.5e-3");
}

TEST(Text, ValidParamHexOnlyWithoutNoHexfp) {
  char h[] = "0x1p3";
  no_hexfp = 1;
  EXPECT_FALSE(valid_param(h, 1));
  // no_hexfp is global, so it is reset to let later tests see hex accepted.
  no_hexfp = 0;
  EXPECT_TRUE(valid_param(h, 1));
}

// The text held by a charblk chain, oldest block first.
static std::string chain_text(charblk* cb) {
  std::string s;
  // Blocks link newest to oldest through prev, so each block's used bytes, up to next, go in
  // front.
  for (; cb; cb = cb->prev) s.insert(0, cb->text(), cb->next - cb->text());
  return s;
}

TEST(Text, CharblkGrowsByNewBlocksWithoutMovingText) {
  charblk* cb = nullptr;
  char* first = cblcopy(&cb, "abc");
  EXPECT_STREQ(first, "abc");
  EXPECT_EQ(cb->prev, nullptr);
  EXPECT_EQ(cb->k, htcl(4 + 4032));
  EXPECT_EQ(blkclass(cb), cb->k);
  ptrdiff_t room = cb->left;
  // A block holds 8 << k bytes: 32 go to the header and 4 to "abc" with its terminating zero.
  EXPECT_EQ(room, (ptrdiff_t(8) << cb->k) - 32 - 4);
  // Fill the block exactly; the next byte starts a new block in front.
  char* fill = cballoc(&cb, room);
  std::memset(fill, 'x', room);
  EXPECT_EQ(cb->left, 0);
  charblk* old = cb;
  // cblcopy stored the zero, but cbcopy stores just the 2 bytes, hence "abc" with its zero but
  // "yz" without one in the expected text.
  char* more = cbcopy(&cb, "yz", 2);
  EXPECT_EQ(cb->prev, old);
  EXPECT_EQ(cb->left, (ptrdiff_t(8) << cb->k) - 32 - 2);
  EXPECT_GE(cb->left, 4000);
  EXPECT_EQ(std::string(more, 2), "yz");
  EXPECT_STREQ(first, "abc");  // never moved
  EXPECT_EQ(chain_text(cb),
            std::string("abc", 4) + std::string(room, 'x') + "yz");
  cbfree(cb);

  charblk* small = newcb(10, nullptr);
  EXPECT_EQ(small->k, htcl(42));
  // 10 requested bytes plus the 32-byte header give htcl(42), and nothing is used yet.
  EXPECT_EQ(small->left, (ptrdiff_t(8) << small->k) - 32);
  cbfree(small);
}

TEST(Text, CountedStringsFreeAtTheLastReference) {
  cstr* c = new_cstring("hello");
  EXPECT_EQ(c->refcnt, 1u);
  EXPECT_EQ(int(c->k), htcl(6 + 8));
  EXPECT_STREQ(c->text(), "hello");
  cstr* holder = c;
  ++c->refcnt;
  zap_cstr(&holder);
  EXPECT_EQ(holder, nullptr);
  EXPECT_EQ(c->refcnt, 1u);
  EXPECT_EQ(blkclass(c), int(c->k));  // still alive
  holder = c;
  zap_cstr(&holder);
  EXPECT_EQ(holder, nullptr);
  // Only a freed block can be handed out again, so getting c's address back shows the last
  // zap_cstr released it.
  EXPECT_EQ(new_cstr(6), c);  // the block went back to its free list
  zap_cstr(&c);
  zap_cstr(&holder);  // null: nothing

  cstr* e = new_cstring("");
  EXPECT_EQ(int(e->k), htcl(1 + 8));
  EXPECT_STREQ(e->text(), "");
  zap_cstr(&e);
}

TEST(Text, MstrGrowsAndStaysTerminated) {
  mstr* m = nullptr;
  EXPECT_STREQ(mstr_val(m), "");
  Mstr_put(&m, "abcdef", 3);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(int(m->k), htcl(3 + 9));
  EXPECT_EQ(m->len, 3u);
  EXPECT_STREQ(mstr_val(m), "abc");
  std::string want = "abc";
  // 300 appends bring the length to 3003, and k must follow the growth to htcl(3012).
  for (int i = 0; i < 300; ++i) {
    Mstr_put(&m, "0123456789", 10);
    want += "0123456789";
  }
  EXPECT_EQ(m->len, want.size());
  EXPECT_EQ(mstr_val(m), want);
  EXPECT_EQ(int(m->k), htcl(want.size() + 9));
  EXPECT_EQ(blkclass(m), int(m->k));
  Mstr_put(&m, "", 0);
  EXPECT_EQ(mstr_val(m), want);
  mstr_free(&m);
  EXPECT_EQ(m, nullptr);
  mstr_free(&m);

  // mprintf on a null mstr starts a new buffer.
  mprintf(&m, "%d-%s", 12, "x");
  EXPECT_STREQ(mstr_val(m), "12-x");
  mstr_free(&m);
}

TEST(Text, BaseName) {
  EXPECT_STREQ(base_name("dir/file"), "file");
  EXPECT_STREQ(base_name("a/b/c.mod"), "c.mod");
  EXPECT_STREQ(base_name("file"), "file");
  EXPECT_STREQ(base_name("dir/"), "");
  EXPECT_EQ(base_name(nullptr), nullptr);
}

}  // namespace
}  // namespace vexo
