// Recorded allocation, the arenas, the size-class block allocator and the
// declaration-record pools.  Every recorded allocation has its address in a
// slot of a record block, so that mem_reset can free them all without any
// other bookkeeping.
#include "support/pool.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "session/session.h"
#include "support/format.h"
#include "support/machine.h"
#include "support/message.h"

namespace vexo {

double Malloced[2];

double malloced_since_mark() {
  double grown = Malloced[1] - Malloced[0];
  Malloced[0] = Malloced[1];
  return grown;
}

uint32_t nalloc, nalloc_ovfl;
int quitting;

namespace {

constexpr int NSLOTS = 2000;

// A block of recording slots; the newest is mbchain.
struct recblk {
  recblk* prev;
  void* slot[NSLOTS];
};
static_assert(sizeof(recblk) == 16008);

recblk* mbchain;
void** bnext;  // next free slot of mbchain
void** blast;  // one past its last slot

char* s;      // mem arena: next free byte
char* se;     // end of its chunk
char* snext;  // tostring arena: next free byte
char* slast;  // end of its chunk

constexpr size_t MEM_EXTRA = 32760;
constexpr size_t STR_EXTRA = 32001;

// Head of each class's free list: the block starts (headers).
uint32_t* MBfree[MBLK_MAXCLASS + 1];

void* xmem_freelist[N_XMEM_KINDS];
size_t xmem_sizes[N_XMEM_KINDS];

bool malloc_failed;  // Malloc_failure has run once

#ifdef VEXO_ASAN
// The hold queue: a ring of slots, oldest at ring_first.  It starts small
// and doubles when full, up to HOLD_RECORDS slots: a short session then
// never touches the whole ring (2.6 MB, a tenth of the start-up of a
// process under the sanitizers).
struct held {
  void* p;
  const void* link;
  pool_put put;
  int tag;
  size_t n;
};
std::vector<held> ring;
size_t ring_first, ring_count, ring_bytes;
bool hold_on;

// The oldest held record goes on its free list.
void hold_pop() {
  held& h = ring[ring_first];
  pool_unpoison(h.link, sizeof(void*));
  h.put(h.p, h.tag);
  ring_bytes -= h.n;
  ring_first = (ring_first + 1) % ring.size();
  --ring_count;
}

// A full ring doubles, its records kept in order from the oldest.
void ring_grow() {
  std::vector<held> bigger(ring.empty() ? 1024 : 2 * ring.size());
  for (size_t i = 0; i < ring_count; ++i)
    bigger[i] = ring[(ring_first + i) % ring.size()];
  ring.swap(bigger);
  ring_first = 0;
}
#endif

}  // namespace

#ifdef VEXO_ASAN
void pool_hold_released(bool on) {
  hold_on = on;
  if (!on)
    while (ring_count) hold_pop();
}

bool pool_holding() { return hold_on; }

void pool_hold(void* p, size_t n, const void* link, pool_put put, int tag) {
  pool_poison(p, n);
  if (ring_count == ring.size()) {
    if (ring.size() < HOLD_RECORDS)
      ring_grow();
    else
      hold_pop();
  }
  ring[(ring_first + ring_count++) % ring.size()] = {p, link, put, tag, n};
  ring_bytes += n;
  while (ring_bytes > HOLD_BYTES) hold_pop();
}
#endif

// The slot that records the next allocation; taken before that allocation
// is made, and null until it is stored.
static void** take_slot() {
  if (bnext == blast) {
    recblk* b = static_cast<recblk*>(std::malloc(sizeof(recblk)));
    if (!b) Malloc_failure(sizeof(recblk));
    b->prev = mbchain;
    mbchain = b;
    bnext = b->slot;
    blast = b->slot + NSLOTS;
    Malloced[1] += sizeof(recblk);
  }
  *bnext = nullptr;
  return bnext++;
}

// The huge page size that the arenas ask for.
constexpr uintptr_t HUGE = uintptr_t{2} << 20;
// Blocks of this size and more are backed by huge pages wherever they lie.
constexpr size_t HUGE_BLOCK = size_t{8} << HUGE_BLOCK_CLASS;
static void advise_huge(void* p, size_t n);
static void give_back(uintptr_t a, uintptr_t e);

char* narena_base;

namespace {

// One range of address space (no memory) reserved at the first use of
// either of its arenas and kept for the process: the numbered arena in its
// lower half, the bulk arena (the large recorded blocks) in its upper half.
// Each is handed out in order from its start and opened as it fills.
struct arena_part {
  size_t size;   // bytes of the part
  size_t used;   // handed out since the last mem_reset
  size_t ready;  // opened (whole pages) since then
};
arena_part numbered, bulk;
char* bulk_base;
bool arenas_failed;  // no range could be reserved

// The numbered arena opens in whole huge pages from its start, the bulk
// arena past its first 16 KiB (the first blocks of the start-up); each
// huge page is filled on its first touch by one fault instead of 512 (a 4
// KiB page first touched costs about as much as clearing 60 KiB).  A
// session without a model takes about 64 KiB of the numbered arena and
// 400 KiB of bulk blocks: in two huge pages they cost no more time than
// in 100 small ones, for 3.6 MB more of its small peak; a model of 10^5
// nonzeros then takes half the page faults (transport 364, now 180) and
// peaks lower, as the small pages and the skipped starts of the first
// huge pages held more than the huge pages' unused ends do.  The bulk
// arena goes back to 4 KiB pages past 6.5 MiB but for blocks of 8 MiB and
// more: huge pages up to 8 MiB and more cost facility at 10^7 nonzeros 3
// bytes a nonzero of peak memory (the blocks its lists leave behind as
// they grow hold more of it), while the faults they save weigh little
// there.  (The end was 6 MiB while the start-up's blocks lay in 4 KiB
// pages; with them in huge pages, the blocks that 6 MiB then left out
// took facility at 10^6 700 faults more.)
constexpr size_t NUMBERED_SMALL = 0;
constexpr size_t BULK_SMALL = size_t{16} << 10;
constexpr size_t BULK_HUGE_END = size_t{6656} << 10;  // 6.5 MiB

// Recorded blocks come from the bulk arena.  They are never freed one by
// one (mem_reset drops them all), so a bump arena holds them without
// malloc's headers; and its pages are fresh, so a zeroed block is not
// cleared, and the pages of it that are never touched never become
// memory.  Small blocks too: in malloc's heap each new page they reach is
// a fault of its own, in the arena's huge pages there is none.

// The largest range to reserve: 128 GiB, or under a limit on the
// process's address space half of it, so that malloc and the C++ library
// keep room beside the arenas.
size_t reserve_max() {
  size_t n = size_t{32} << 32;
  struct rlimit rl;
  if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY &&
      rl.rlim_cur / 2 < n)
    n = std::max(size_t(rl.rlim_cur / 2) & ~(2 * HUGE - 1), size_t{32} << 20);
  return n;
}

// Address space only: the pages stay inaccessible, and neither memory nor
// the system's commit charge is taken until part_take opens them.  A
// smaller range is taken where the process may not have 128 GiB of it.
bool reserve_arenas() {
  if (narena_base) return true;
  if (arenas_failed) return false;
  for (size_t n = reserve_max(); n >= size_t{32} << 20; n /= 2) {
    void* p = mmap(nullptr, n, PROT_NONE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) continue;
    narena_base = static_cast<char*>(p);
    numbered = {n / 2, 16, 0};
    bulk_base = narena_base + n / 2;
    bulk = {n / 2, 0, 0};
    return true;
  }
  arenas_failed = true;
  return false;
}

// Offset from base of the first huge page boundary at or after off.
size_t huge_up(const char* base, size_t off) {
  uintptr_t a = reinterpret_cast<uintptr_t>(base) + off;
  return off + (((a + HUGE - 1) & ~(HUGE - 1)) - a);
}

// The next n bytes of the part r that starts at base, or null when it has
// not that many left.  A take of 8 MiB and more, and one that starts in
// [small, until), opens pages up to a huge page boundary and advises them
// as huge pages; the others open pages as needed.  A take that opens the
// first huge pages after 4 KiB ones starts on their boundary: the huge
// page that the 4 KiB pages began is left (as address space) rather than
// filled 4 KiB at a time.
char* part_take(char* base, arena_part& r, size_t n, size_t small,
                size_t until) {
  size_t at = r.used;
  if (at + n > r.ready) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    size_t end;
    bool huge = (at >= small && at < until) || n >= HUGE_BLOCK;
    if (huge) {
      if (huge_up(base, r.ready) != r.ready) at = huge_up(base, r.ready);
      if (at > r.size || n > r.size - at) return nullptr;
      end = std::min(huge_up(base, at + n), r.size);
    } else {
      if (n > r.size - at) return nullptr;
      end = (at + n + page - 1) / page * page;
    }
    if (mprotect(base + r.ready, end - r.ready, PROT_READ | PROT_WRITE) != 0)
      return nullptr;
    if (huge) advise_huge(base + r.ready, end - r.ready);
    r.ready = end;
  }
  r.used = at + n;
  return base + at;
}

// Back to an empty part: the opened pages are replaced by fresh
// inaccessible ones, which gives their memory back to the system.
void part_reset(char* base, arena_part& r, size_t start) {
  // Records that pools released in the arena were marked unreadable; the
  // fresh pages are handed out anew.
  pool_unpoison(base, r.ready);
  if (r.ready && mmap(base, r.ready, PROT_NONE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED,
                      -1, 0) == MAP_FAILED)
    Malloc_failure(r.ready);
  r.used = start;
  r.ready = 0;
}

// n bytes (a multiple of 16) of the bulk arena, zero as fresh pages are;
// null when the arena has no room, and always in sanitizer builds, whose
// own allocator watches each block's bounds.
char* bulk_take(size_t n) {
#ifdef VEXO_ASAN
  (void)n;
  return nullptr;
#else
  if (!reserve_arenas()) return nullptr;
  return part_take(bulk_base, bulk, (n + 15) & ~size_t{15}, BULK_SMALL,
                   BULK_HUGE_END);
#endif
}

}  // namespace

// n bytes, recorded and counted (slack bytes more are taken but not
// counted): from the bulk arena, else (no room there, a sanitizer build)
// from malloc, as is an empty block, so that it differs from the next.
static char* recorded(size_t n, bool zero = false, size_t slack = 0) {
  size_t m = n + slack;
  if (m) {
    if (char* p = bulk_take(m)) {
      Malloced[1] += n;
      return p;
    }
  }
  void** slot = take_slot();
  // Zeroed memory from calloc: fresh pages come zero from the system, so
  // large blocks are not written twice.
  void* p = zero ? std::calloc(m ? m : 1, 1) : std::malloc(m ? m : 1);
  if (!p) Malloc_failure(m);
  *slot = p;
  Malloced[1] += n;
  return static_cast<char*>(p);
}

void* Malloc(size_t n) { return recorded(n); }

namespace {
// The size-class blocks of 8 MiB and more taken from the bulk arena since
// the last mem_reset and not trimmed yet (at most MAX_BIGS), each with the
// number of its pages that were resident at the last look.
constexpr size_t MAX_BIGS = 64;
struct big_block {
  char* p;
  size_t n;
  size_t resident;
};
big_block bigs[MAX_BIGS];
size_t nbigs;
std::vector<unsigned char> incore;  // trim_big's page residency

bool zero_page(const char* q) {
  uint64_t acc = 0;
  for (size_t i = 0; i < 4096; i += 8) {
    uint64_t x;
    std::memcpy(&x, q + i, 8);
    acc |= x;
  }
  return acc == 0;
}

// A block is taken at the size class that holds its taker's size, and the
// huge page where its written bytes end is filled only in part: the rest
// of it is memory that nothing uses (up to 2 MiB a block).  The pages of
// that huge page past the block's last nonzero byte read zero, so they are
// given back: they read zero again, and are faulted in anew (in 4 KiB
// pages) only if written later.  The block's last huge page may also be
// resident for the next block's sake, past pages never touched: the walk
// back skips those, and reads at most two huge pages of resident ones.  A
// block is trimmed only once its resident pages have stayed the same since
// the last look: one that is still being filled would fault the pages
// given back in again.  True once the block is done with.
bool trim_big(big_block& b) {
  constexpr uintptr_t PAGE = 4096;
  uintptr_t lo = (reinterpret_cast<uintptr_t>(b.p) + PAGE - 1) & ~(PAGE - 1);
  uintptr_t hi = (reinterpret_cast<uintptr_t>(b.p) + b.n) & ~(PAGE - 1);
  if (hi <= lo) return true;
  incore.resize((hi - lo) / PAGE);
  if (mincore(reinterpret_cast<void*>(lo), hi - lo, incore.data()) != 0)
    return true;
  size_t n = incore.size();
  while (n && !(incore[n - 1] & 1)) --n;
  if (n != b.resident || !n) {
    b.resident = n;
    return false;
  }
  // Runs of resident zero pages, from the last resident page back to the
  // last written one, each given back as the walk leaves it.
  size_t budget = 2 * HUGE / PAGE;
  uintptr_t run_end = 0;
  for (size_t i = n; i-- > 0;) {
    uintptr_t q = lo + i * PAGE;
    if (!(incore[i] & 1)) {
      if (run_end) give_back(q + PAGE, run_end);
      run_end = 0;
      continue;
    }
    if (!budget-- || !zero_page(reinterpret_cast<const char*>(q))) {
      if (run_end) give_back(q + PAGE, run_end);
      return true;
    }
    if (!run_end) run_end = q + PAGE;
  }
  if (run_end) give_back(lo, run_end);
  return true;
}

// A block trimmed once leaves the table, which then keeps room for the
// blocks still being filled.
void trim_bigs() {
  size_t k = 0;
  for (size_t i = 0; i < nbigs; ++i)
    if (!trim_big(bigs[i])) bigs[k++] = bigs[i];
  nbigs = k;
}
}  // namespace

// n bytes recorded for huge pages when there are enough of them.  The bulk
// arena's pages are huge ones already; a block from malloc (sanitizer
// builds, a full arena) starts on their boundary, so that they back all of
// it (faulting memory in 4 KiB pages costs many times more), and the slack
// before the boundary is left unused.
static char* recorded_huge(size_t n, bool zero) {
  if (n < HUGE_BLOCK) return recorded(n, zero);
  trim_bigs();
  if (char* p = bulk_take(n)) {
    Malloced[1] += n;
    if (nbigs < MAX_BIGS) bigs[nbigs++] = {p, n, 0};
    return p;
  }
  char* raw = recorded(n, zero, HUGE);
  char* p = reinterpret_cast<char*>(
      (reinterpret_cast<uintptr_t>(raw) + HUGE - 1) & ~(HUGE - 1));
  advise_huge(p, n);
  return p;
}

void* narena_take(size_t n) {
  if (!reserve_arenas()) Malloc_failure(size_t{16} << 20);
  char* p = part_take(narena_base, numbered, n, NUMBERED_SMALL, SIZE_MAX);
  if (!p) Malloc_failure(n);
  Malloced[1] += double(n);
  return p;
}

void* mem(size_t n) {
  size_t m = (n + 7) & ~size_t(7);
  if (s && m < size_t(se - s)) {
    char* r = s;
    s += m;
    return r;
  }
  size_t len = m + MEM_EXTRA;
  char* r = recorded(len, true);
  s = r + m;
  se = r + len;
  return r;
}

char* tostring(const char* str) {
  size_t len = std::strlen(str);
  if (!snext || len + 1 > size_t(slast - snext)) {
    size_t n = (len + STR_EXTRA) & ~size_t(7);
    snext = recorded(n);
    slast = snext + n;
  }
  char* r = snext;
  std::memcpy(r, str, len + 1);
  snext += len + 1;
  return r;
}

int htcl(size_t n) {
  if (n <= 8) return 0;
  int k = 1;
  while (k < 60 && (size_t(8) << k) < n) ++k;
  return k;
}

// Header of a block: word 0 holds the class (low 6 bits) and the
// generation, word 1 the serial (even) with bit 0 set once freed.
static uint32_t* header(const void* p) {
  return const_cast<uint32_t*>(static_cast<const uint32_t*>(p)) - 2;
}

static bool header_ok(const uint32_t* h) {
  uint32_t k = h[0] & 63, gen = h[0] & ~uint32_t(63);
  if (k > MBLK_MAXCLASS) return false;
  if (h[1] <= nalloc) return gen <= nalloc_ovfl;
  return gen < nalloc_ovfl;  // issued before the last wrap of nalloc
}

// Asks for huge pages on the whole ones in [p, p + n): filling them first
// costs one fault per 2 MiB instead of one per 4 KiB page.  Advice only;
// nothing changes where it is not taken.
static void advise_huge(void* p, size_t n) {
#ifdef MADV_HUGEPAGE
  uintptr_t a = (reinterpret_cast<uintptr_t>(p) + HUGE - 1) & ~(HUGE - 1);
  uintptr_t e = (reinterpret_cast<uintptr_t>(p) + n) & ~(HUGE - 1);
  if (e > a) madvise(reinterpret_cast<void*>(a), e - a, MADV_HUGEPAGE);
#else
  (void)p;
  (void)n;
#endif
}

// A free block of 1 MiB and more gives its pages back to the system but
// for the first, which holds the free-list link: the arrays that a growing
// table or value list leaves behind at each doubling would otherwise stay
// resident until the block is taken again.  The address range stays the
// block's; a page read again is zero.  A block that huge pages back gives
// back only the huge pages that lie wholly inside it: giving back part of
// one would split it, and the block taken again would fault that part in
// 4 KiB pages (in the bulk arena the huge pages at a block's ends are
// shared with its neighbours).  The whole pages in [*a, *e) of the block
// of len bytes at p are those given back (none when *a == *e).
static void released_span(const void* p, size_t len, uintptr_t* a,
                          uintptr_t* e) {
  constexpr size_t PAGE = 4096;
  uintptr_t b = reinterpret_cast<uintptr_t>(p);
  *a = *e = b;
  if (len < (size_t{1} << 20)) return;
  // By address: the bulk arena may not exist (bulk_base null).
  uintptr_t bb = reinterpret_cast<uintptr_t>(bulk_base);
  bool bulk_huge = bb && b - bb >= BULK_SMALL && b - bb < BULK_HUGE_END;
  uintptr_t unit = bulk_huge || len + 8 >= HUGE_BLOCK ? HUGE : PAGE;
  *a = (b + sizeof(void*) + unit - 1) & ~(unit - 1);
  *e = (b + len) & ~((bulk_huge ? HUGE : PAGE) - 1);
  if (*e <= *a) *a = *e = b;
}

// Gives the pages [a, e) back to the system.  Should it refuse, they are
// cleared here instead: their holder relies on them reading zero.
static void give_back(uintptr_t a, uintptr_t e) {
  if (e > a && madvise(reinterpret_cast<void*>(a), e - a, MADV_DONTNEED))
    std::memset(reinterpret_cast<void*>(a), 0, e - a);
}

static void release_pages(void* p, size_t len) {
  uintptr_t a, e;
  released_span(p, len, &a, &e);
  give_back(a, e);
}

void narena_release(void* p, size_t n) {
  constexpr uintptr_t PAGE = 4096;
  uintptr_t b = reinterpret_cast<uintptr_t>(p);
  give_back((b + PAGE - 1) & ~(PAGE - 1), (b + n) & ~(PAGE - 1));
}

// Clears a block taken from a free list: the pages it gave back read as
// zero already, and writing them would only fault them in twice.
static void zero_free_block(void* p, size_t len) {
  uintptr_t a, e, b = reinterpret_cast<uintptr_t>(p);
  released_span(p, len, &a, &e);
  std::memset(p, 0, a - b);
  std::memset(reinterpret_cast<void*>(e), 0, b + len - e);
}

void* new_mblk(int k, int zero) {
  if (k < 0 || k > MBLK_MAXCLASS)
    bug("Problem too large (hcl = %d in new_mblk)", k);
  size_t len = size_t(8) << k;
  uint32_t* h = MBfree[k];
  if (h) {
    pool_take(h + 2, len);
    std::memcpy(&MBfree[k], h + 2, sizeof(h));
    if (zero) zero_free_block(h + 2, len);
  } else if (len <= 256) {
    h = static_cast<uint32_t*>(mem(len + 8));
  } else {
    h = reinterpret_cast<uint32_t*>(recorded_huge(len + 8, zero != 0));
  }
  if ((nalloc += 2) == 0) nalloc_ovfl += 64;
  h[0] = uint32_t(k) | nalloc_ovfl;
  h[1] = nalloc;
  return h + 2;
}

// Links the block whose payload is p on the free list of class k.
static void put_mblk(void* p, int k) {
  release_pages(p, size_t(8) << k);
  std::memcpy(p, &MBfree[k], sizeof(uint32_t*));
  MBfree[k] = header(p);
}

void del_mblk(int, void* p) {
  uint32_t* h = header(p);
  if (!header_ok(h)) {
    if (quitting & 1) return;
    quitting |= 1;
    bug("bug: corrupted del_mblk arg\n");
  }
  if (h[1] & 1) {
    if (quitting & 2) return;
    quitting |= 2;
    bug("Twice-freed block: k = %d, nalloc = %u\n", int(h[0] & 63), h[1]);
  }
  int k = h[0] & 63;
  h[1] |= 1;
  h[0] += 41;  // makes a later check of this block fail (see header_ok)
  // The header stays readable: blkclass and a second del_mblk check it.
  pool_free(p, size_t(8) << k, p, put_mblk, k);
}

int blkclass(const void* p) {
  const uint32_t* h = header(p);
  if (header_ok(h)) return h[0] & 63;
  error(1, "bug: corrupted blkclass arg\n");
  return -1;
}

void* ext_mblk(int k, void* p, int knew, size_t n, int zero) {
  void* q = new_mblk(knew, zero);
  std::memcpy(q, p, n);
  del_mblk(k, p);
  return q;
}

void* xmem(int kind, size_t size) {
  if (kind < 0 || kind >= N_XMEM_KINDS) bug("xmem: bad record kind %d", kind);
  if (!xmem_sizes[kind])
    xmem_sizes[kind] = size;
  else if (xmem_sizes[kind] != size)
    bug("xmem: record of kind %d has %.f bytes, not %.f", kind, double(size),
        double(xmem_sizes[kind]));
  void* p = xmem_freelist[kind];
  if (!p) return mem(size);
  pool_take(p, size);
  std::memcpy(&xmem_freelist[kind], p, sizeof(p));
  std::memset(p, 0, size);
  return p;
}

static void put_xmem(void* p, int kind) {
  std::memcpy(p, &xmem_freelist[kind], sizeof(p));
  xmem_freelist[kind] = p;
}

void xmem_free(int kind, void* p) {
  pool_free(p, xmem_sizes[kind], p, put_xmem, kind);
}

size_t xmem_size(int kind) { return xmem_sizes[kind]; }

double mem_used() { return Malloced[1]; }

void Malloc_failure(size_t n) {
  if (!malloc_failed) {
    malloc_failed = true;
    suspend_warning_exit();
    bug("Too much memory used -- %.f bytes; couldn't get %.f more.\n",
        Malloced[1], double(n));
  }
  squawk("Too much memory used.\n");
  exit1(1);
}

void mem_reset() {
  // Newest block from its last used slot down, then each older block whole.
  void** p = bnext;
  for (recblk* b = mbchain; b;) {
    while (p > b->slot) std::free(*--p);
    recblk* older = b->prev;
    std::free(b);
    b = older;
    if (b) p = b->slot + NSLOTS;
  }
  mbchain = nullptr;
  bnext = blast = nullptr;
  s = se = snext = slast = nullptr;
#ifdef VEXO_ASAN
  ring_first = ring_count = ring_bytes = 0;  // what it held is freed
#endif
  std::memset(MBfree, 0, sizeof(MBfree));
  std::memset(xmem_freelist, 0, sizeof(xmem_freelist));
  nbigs = 0;
  if (narena_base) {
    part_reset(narena_base, numbered, 16);
    part_reset(bulk_base, bulk, 0);
  }
  Malloced[0] = Malloced[1] = 0;
}

extern "C" void* mymalloc_ZEF(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) Malloc_failure(n);
  return p;
}

}  // namespace vexo

#ifndef VEXO_ASAN
// The C++ library allocates through these: memory that cannot be had ends
// the session as the pools' own exhaustion does (Malloc_failure), not by
// an exception that nothing catches.  The sanitizers keep their own.
void* operator new(std::size_t n) {
  if (void* p = std::malloc(n ? n : 1)) return p;
  vexo::Malloc_failure(n);
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new(std::size_t n, std::align_val_t a) {
  size_t al = std::max(size_t(a), sizeof(void*));
  if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
  vexo::Malloc_failure(n);
}
void* operator new[](std::size_t n, std::align_val_t a) {
  return ::operator new(n, a);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
#endif
