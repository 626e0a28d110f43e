// The shared scratch buffers token_text, pbuf and scratch_text, sized by one
// class.
#include "support/scratch.h"

#include <cstring>

#include "support/pool.h"

namespace vexo {

char* token_text;
char* pbuf;
char* scratch_text;
int tok_k;
size_t pbuf_len;
size_t Bflen;
char* tokend;

static size_t class_size(int k) { return size_t{8} << k; }

// Sizes that follow from tok_k; token_text, pbuf and scratch_text are already
// in place.
static void set_sizes() {
  size_t n = class_size(tok_k);
  pbuf_len = n - 2;
  Bflen = 2 * n;
  tokend = token_text + n - 6;
}

void scratch_reset() {
  tok_k = TOK_K0;
  token_text = static_cast<char*>(new_mblk(tok_k));
  pbuf = static_cast<char*>(new_mblk(tok_k));
  scratch_text = static_cast<char*>(new_mblk(tok_k + 1));
  set_sizes();
}

char* bump_pbuf(int k, char* p) {
  del_mblk(tok_k, pbuf);
  del_mblk(tok_k + 1, scratch_text);
  char* t = static_cast<char*>(new_mblk(k));
  // The token text goes along; a caller asking for a smaller class gets it
  // cut at the new size rather than written past the block.
  size_t keep = static_cast<size_t>(p - token_text);
  if (keep > class_size(k)) keep = class_size(k);
  std::memcpy(t, token_text, keep);
  del_mblk(tok_k, token_text);
  token_text = t;
  tok_k = k;
  scratch_text = static_cast<char*>(new_mblk(k + 1));
  pbuf = static_cast<char*>(new_mblk(k));
  set_sizes();
  return t + keep;
}

char* bump_tok_k(char* p) { return bump_pbuf(tok_k + 1, p); }

}  // namespace vexo
