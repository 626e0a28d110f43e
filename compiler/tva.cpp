// Evaluation contexts: their sizing after a compilation, their blocks and
// their frames.
#include "compiler/tva.h"

#include <cerrno>
#include <cstdio>

#include "compiler/context.h"
#include "compiler/opgen.h"
#include "eval/eval.h"
#include "instance/instance.h"
#include "session/session.h"
#include "support/support.h"

namespace vexo {

// Level-0 frame and cell counts fixed by tva_lencomp; all five are cleared by tva_reset.
int32_t tva_need;
int32_t tva_hcl;
int32_t tva_len;
int32_t tva_cells0;
TVA* cur_tva;

// The size record takes the first two words of the block, the TVA record
// follows.
constexpr int SIZE_WORDS = 2;
static_assert(sizeof(tva_size) <= SIZE_WORDS * sizeof(void*));

int32_t TVAneed(int32_t n) { return (max_context + 1) * 4 + n + 9; }

// Taking the level-0 frame size out of context_levels[0] means a second call finds it zero;
// new_tva calls this once, while tva_hcl is 0.
void tva_lencomp() {
  int32_t frame0 = context_levels[0].framesize;
  context_levels[0].framesize = 0;
  int32_t cells0 = lev0->cells;
  tva_need = TVAneed(frame0);
  tva_cells0 = cells0;
  // Example: max_context 2 and frame0 5 give need 3*4+5+9 = 26; with 10 level-0 cells that is
  // 4*26+10+2 = 116 words.
  int64_t words = 4 * int64_t{tva_need} + cells0 + SIZE_WORDS;
  tva_hcl = htcl(static_cast<size_t>(8 * words));
  tva_len = 1 << tva_hcl;
  if (show_stats > 4) {
    Fprintf(Stderr,
            "max_context = %d\ntva cells:\t%d at level 0\n"
            "\t\t%d at levels above 0\ntva_hcl = %d, tva_len = %d\n"
            "rewrites: m = %d, o = %d\n",
            max_context, cells0, tva_need, tva_hcl, tva_len, m_mandrew,
            m_optrew);
    fflush(Stderr);
  }
  if (ccon > context_levels)
    bug("%d contexts remain open after compile!",
        static_cast<int>(ccon - context_levels));
}

TVA* new_tva() {
  if (!tva_hcl) tva_lencomp();
  AC* ac = new_ac();
  errno = 0;
  // Block layout: size record, TVA, the lev array of max_context+1 entries, level-0 cells, then
  // the frames.
  void** block = static_cast<void**>(new_mblk(tva_hcl, 1));
  tva_size* size = reinterpret_cast<tva_size*>(block);
  size->hcl = static_cast<uint32_t>(tva_hcl);
  size->need = static_cast<uint32_t>(tva_need);
  size->max_context = max_context;
  TVA* t = reinterpret_cast<TVA*>(block + SIZE_WORDS);
  t->size = size;
  t->parent = nullptr;
  t->top = block + tva_len;
  t->lev[0] = reinterpret_cast<symbol**>(t->lev + max_context + 1);
  t->base = t->frame = reinterpret_cast<void**>(t->lev[0] + tva_cells0);
  // A null previous-frame word ends the frame chain.
  t->frame[0] = nullptr;
  t->free = t->frame + TVA_FRAME_HEAD;
  t->ac = ac;
  ac->tva = t;
  // TVAs nest: del_tva makes t->outer current again, so they are deleted newest first.
  t->outer = cur_tva;
  cur_tva = t;
  return t;
}

void del_tva(TVA* t) {
  cur_tva = t->outer;
  if (cur_tva && cur_tva->ac) cur_tva->ac->tva = cur_tva;
  // The size record starts the block, so it is the block's address.
  del_mblk(static_cast<int>(t->size->hcl), t->size);
}

void** tva_push(TVA* t, set_spec* ss, int32_t ncells) {
  void** f = t->free;
  if (ncells < 0 || t->top - f < TVA_FRAME_HEAD + ncells) bug("tva top error");
  // Frame head: previous frame, its set_spec, the TVA current before the push; tva_pop restores
  // the first and third.
  f[0] = t->frame;
  f[1] = ss;
  f[2] = cur_tva;
  cur_tva = t;
  t->frame = f;
  t->free = f + TVA_FRAME_HEAD + ncells;
  return f + TVA_FRAME_HEAD;
}

void tva_pop(TVA* t) {
  void** f = t->frame;
  t->free = f;
  t->frame = static_cast<void**>(f[0]);
  cur_tva = static_cast<TVA*>(f[2]);
}

void tva_reset() {
  cur_tva = nullptr;
  // With tva_hcl 0 again, the next new_tva recomputes the sizes.
  tva_need = tva_hcl = tva_len = tva_cells0 = 0;
}

}  // namespace vexo
