// The shared scratch buffers of the front end: token_text (the lexer's token
// text), pbuf (a print and scratch line) and scratch_text (twice their size:
// msgBf messages and the texts of gfmt, pvg and ffmt).  They are sized together
// by one size class, tok_k, and grown together by bump_tok_k and bump_pbuf; a
// grow keeps the token text in token_text but not the contents of pbuf and
// scratch_text.  All three are mblks (support/pool.h), so mem_reset drops them:
// start-up calls scratch_reset again afterwards.
#ifndef VEXO_SUPPORT_SCRATCH_H
#define VEXO_SUPPORT_SCRATCH_H

#include <cstddef>

namespace vexo {

// Initial size class of token_text and pbuf (512 bytes; scratch_text is one
// class larger).
constexpr int TOK_K0 = 6;

extern char* token_text;  // token text, class tok_k
extern char* pbuf;       // scratch line, class tok_k
extern char* scratch_text;  // scratch text, class tok_k + 1
extern int tok_k;           // size class of token_text and pbuf
extern size_t pbuf_len;  // size of pbuf less 2
extern size_t Bflen;     // size of scratch_text
extern char* tokend;  // token_text + its size - 6: the last position the lexer
                      // may store at without growing token_text

// Allocates the three buffers at class TOK_K0 and sets the sizes.  Start-up,
// and again after mem_reset (the old blocks are not freed: reset dropped
// them).
void scratch_reset();

// Grows token_text, pbuf and scratch_text by one size class while the lexer
// writes into token_text at p; the text of token_text before p is kept. Returns
// the position p in the new token_text.
char* bump_tok_k(char* p);
// The same with size class k for token_text and pbuf (scratch_text gets class k
// + 1); used when a text built in pbuf or token_text outgrows them.  Callers
// ask for a class above tok_k; with a smaller one the token text is cut at the
// new size.
char* bump_pbuf(int k, char* p);

}  // namespace vexo

#endif  // VEXO_SUPPORT_SCRATCH_H
