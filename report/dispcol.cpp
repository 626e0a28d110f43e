// The display command's columns: values formatted into entries.
#include "report/dispcol.h"

#include <algorithm>
#include <cstring>

#include "compiler/compiler.h"
#include "data/data.h"
#include "eval/eval.h"
#include "frontend/frontend.h"
#include "instance/instance.h"
#include "session/session.h"
#include "support/support.h"

namespace vexo {

int symlen(const symbol* s) {
  return is_number(s) ? static_cast<int>(std::strlen(s->name))
                      : qutflen(s->name);
}

// ---- The entries' store -----------------------------------------------------

const char* disp_store::text(const char* s, size_t n) {
  char* r = static_cast<char*>(take(n + 1));
  std::memcpy(r, s, n);
  r[n] = 0;
  return r;
}

symbol** disp_store::tuple(symbol* const* t, int n) {
  if (n <= 0) return nullptr;
  auto r = static_cast<symbol**>(take(sizeof(symbol*) * size_t(n)));
  std::copy(t, t + n, r);
  return r;
}

void disp_store::new_chunk(size_t n) {
  chunks_.emplace_back(std::max(n, CHUNK));
  at_ = chunks_.back().data();
  left_ = chunks_.back().size();
}

// ---- Values into entries ----------------------------------------------------

namespace {

void set_text(disp_column& c, disp_entry& d, const char* s, size_t n) {
  d.text = c.store.text(s, n);
  d.len = int32_t(n);
}

// A number's text in d: its split point at the first ".", widening the
// column.
void number_split(disp_column& c, disp_entry& d, bool nz) {
  const char* dot = std::strchr(d.text, '.');
  d.split = dot ? int(dot - d.text) : d.len;
  d.nz = nz;
  c.w.B = std::max(c.w.B, d.split);
  c.w.A = std::max(c.w.A, d.len - d.split);
}

// Magnitudes below display_eps show as 0.
bool shown_as_zero(double v) { return v < display_eps && -v < display_eps; }
double shown_number(double v) { return shown_as_zero(v) ? 0 : v; }

void add_num(disp_column& c, disp_entry& d, double v, const num_format& f) {
  v = shown_number(v);
  int64_t n = 0;
  const char* s = f.fmt(v, f.active, &n);
  set_text(c, d, s, size_t(n));
  number_split(c, d, v != 0);
}

void add_text(disp_column& c, disp_entry& d, const char* s) {
  set_text(c, d, s, std::strlen(s));
  d.split = -1;
  d.nz = true;
  c.w.S = std::max(c.w.S, qutflen(s));
}

// A symbol's text is its own name: interned names outlive the command.
void add_sym(disp_column& c, disp_entry& d, const symbol* s,
             const num_format& f) {
  if (!is_number(s)) {
    d.text = s->name;
    d.len = int32_t(std::strlen(s->name));
    d.split = -1;
    d.nz = true;
    c.w.S = std::max(c.w.S, qutflen(s->name));
    return;
  }
  // A number held as a symbol keeps its own text.
  if (shown_as_zero(s->value)) {
    add_num(c, d, 0, f);
    return;
  }
  d.text = s->name;
  d.len = int32_t(std::strlen(s->name));
  number_split(c, d, true);
}

// The text of a counted string into d, the string released.
void add_cstr(disp_column& c, disp_entry& d, cstr* x) {
  add_text(c, d, x->text());
  release_cstr(x);
}

// A random variable's member (member_text's text, or null and its value
// v): the text of its distribution, or the number it holds, shown as an
// ordinary variable's value.
void add_random(disp_column& c, disp_entry& d, cstr* text, double v,
                const num_format& f) {
  if (text)
    add_cstr(c, d, text);
  else
    add_num(c, d, v, f);
}

}  // namespace

void add_value(disp_column& c, disp_entry& d, expr* x, TVA* t,
               const num_format& f) {
  if (opcode(x) == OPRANDVAR || opcode(x) == OPRANDVARSUB) {
    double v = 0;
    cstr* text = randvar_text(x, t, &v);
    add_random(c, d, text, v, f);
  } else if (has_flag(x, EF_NUMERIC))
    add_num(c, d, eval_num(x, t), f);
  else if (has_flag(x, EF_STRING))
    add_cstr(c, d, eval_str(x, t));
  else
    add_sym(c, d, eval_sym(x, t), f);
}

// ---- Items ------------------------------------------------------------------

bool is_indexed_list(const expr* e) { return opcode(e) == OPARG && e->L.ss; }

xnode* named_entity(const expr* e) {
  return opcode(e) == OPXNODE && e->R.i == -2 ? e->L.x : nullptr;
}

bool is_generated_kind(const xnode* d) {
  uint32_t k = base_kind(d);
  return k == DK_VAR || k == DK_SVAR || k == DK_CON || k == DK_OBJ;
}

convar* generated_item(const expr* e, int* code) {
  if (opcode(e) != OPXNODE || !is_generated_kind(e->L.x)) return nullptr;
  *code = e->R.i;
  return static_cast<convar*>(e->L.x);
}

bool is_synonym_item(const expr* e) {
  return opcode(e) == OP_SYNXNODE || opcode(e) == OP_SYNARRAY;
}

// ---- Ordering ---------------------------------------------------------------

namespace {

// Appends, for each position of s's members, the generated set that
// orders it, or null: a declared ordered set (its own value) or an ordered
// set expression orders its one position; a product or an indexing gets
// the orders of its components position by position; anything else
// orders nothing.
void ordby1(set* s, TVA* t, std::vector<set*>& r) {
  set* o = nullptr;
  if (s->arity == 1 && s->owner && s->owner->kind == DK_SET) {
    setdcl* d = static_cast<setdcl*>(s->owner);
    if ((d->sflags & SF_ORDERED) && (s->sclass == SC_NAMED || s == d->value))
      o = s;
  } else if (s->arity == 1 && s->sclass == SC_ORDERED) {
    o = s;
  } else if (s->sclass == SC_CROSS) {
    set** f = static_cast<set**>(static_cast<set3p*>(s)->f1);
    for (int i = 0; i < s->cword; ++i) ordby1(f[i], t, r);
    return;
  } else if (s->sclass == SC_SPEC || s->sclass == SC_SPECSET) {
    for (Index* ix = static_cast<set_spec*>(s)->first; ix; ix = ix->next)
      ordby1(ix->s, t, r);
    return;
  }
  if (o && o->nmem < 0) set_genall(o, t);
  r.push_back(o);
  for (int i = 1; i < s->arity; ++i) r.push_back(nullptr);
}

// Position k of a and b in display order (ordered positions by ordinal).
int poscomp(const disp_entry& a, const disp_entry& b, size_t k) {
  if (a.ordn && b.ordn && a.ordn[k] >= 0 && b.ordn[k] >= 0) {
    if (a.ordn[k] != b.ordn[k]) return a.ordn[k] < b.ordn[k] ? -1 : 1;
    return 0;
  }
  if (a.tup[k] == b.tup[k]) return 0;
  return display_comp(a.tup[k], b.tup[k]);
}

}  // namespace

std::vector<set*> n_ordby(set_spec* ss, TVA* t) {
  std::vector<set*> r;
  if (!ss) return r;
  for (Index* ix = ss->first; ix; ix = ix->next)
    if (ix->s)
      ordby1(ix->s, t, r);
    else
      r.push_back(nullptr);
  return r;
}

void num4sort(disp_column& c, const std::vector<set*>& ord) {
  size_t n = std::min(size_t(c.arity), ord.size());
  bool any = std::any_of(ord.begin(), ord.begin() + long(n),
                         [](set* o) { return o != nullptr; });
  for (disp_entry& d : c.e) {
    d.ordn = nullptr;
    if (!any) continue;
    auto o =
        static_cast<int64_t*>(c.store.take(sizeof(int64_t) * size_t(c.arity)));
    std::fill(o, o + c.arity, -1);
    for (size_t k = 0; k < n; ++k)
      if (ord[k]) o[k] = set_lookup(ord[k], &d.tup[k]);
    d.ordn = o;
  }
}

// Entries mostly come in order already (a param's members in its
// indexing's order): one pass tells, and the sort with its buffer is saved.
void d3sort(std::vector<disp_entry*>& v, const std::vector<int>& pos) {
  auto before = [&](const disp_entry* a, const disp_entry* b) {
    for (int k : pos)
      if (int c = poscomp(*a, *b, size_t(k))) return c < 0;
    return false;
  };
  if (!std::is_sorted(v.begin(), v.end(), before))
    std::stable_sort(v.begin(), v.end(), before);
}

std::vector<int> all_positions(int n) {
  std::vector<int> p(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) p[size_t(i)] = i;
  return p;
}

// ---- Columns ----------------------------------------------------------------

namespace {

// Member k's value for generated_item's code into entry e of column c.
void add_member(disp_column& c, disp_entry& e, convar* d, int code, int32_t k,
                TVA* t, const num_format& f) {
  // A symbolic variable's member shows its value as a member would.
  if (code == -2 && base_kind(d) == DK_SVAR) {
    add_sym(c, e, *symvar_value(static_cast<var*>(d), k, t), f);
    return;
  }
  double v = 0;
  if (code == -2 && base_kind(d) == DK_VAR && (d->flags & VF_RANDOM)) {
    cstr* text = member_text(static_cast<var*>(d), k, t, &v);
    add_random(c, e, text, v, f);
    return;
  }
  if (cstr* x = member_code_value(d, code, k, t, &v))
    add_cstr(c, e, x);
  else
    add_num(c, e, v, f);
}

// The column of a whole variable, constraint or objective: one entry per
// generated member, in member order.
void member_col(disp_column& c, convar* d, int code, TVA* t,
                const num_format& f) {
  set* m = d->gen.members;
  int n = d->indexing ? d->indexing->arity : 0;
  if (!m || d->ninst <= 0) return;
  copy_sufs(d, t);
  // A symbolic variable's members are numbered by their data index.
  bool by_data = base_kind(d) == DK_SVAR;
  c.arity = n;
  for (setmem* p = m->first; p && !poll_step(); p = snext(p)) {
    if (p->ord < 0) continue;
    disp_entry& e = c.add(p->tup());
    int32_t k = by_data ? int32_t(set_lookup(d->dindex, p->tup())) : p->ord;
    add_member(c, e, d, code, k, t, f);
  }
}

// The name that entry j of name array `syn` shows.  The symbolic
// variables' members (kind 1) are columns of the collected problem, named
// with the others; every kind a name array numbers has its names once the
// problem is collected.
cstr* synonym_name(AC* ac, int kind, int32_t j, int syn) {
  if (kind == 1) {
    kind = 0;
    j = ac->sym_var_list[j];
  }
  cstr* x = syn_name(ac, kind, j, syn);
  if (!x) bug("no names for synonym kind %d", kind);
  return x;
}

// The column of a whole synonym array (_var, _conname) or of a suffix on
// one (_var.ub, _con.dual): one entry per member of the array's synonym
// set, numbered from 1.
void synonym_col(disp_column& c, expr* e, TVA* t, const num_format& f) {
  int flag;
  AC* ac = t->ac;
  set* s = fmtset(e, &flag, &ac);
  t->ac = ac;
  const kw_row* row = static_cast<const kw_row*>(e->L.sym->binding);
  int k = int(row->value);
  bool whole = opcode(e) == OP_SYNARRAY;
  bool names = whole && row->kind == BK_SYNNAME;
  c.arity = 1;
  for (setmem* p = s->first; p && !poll_step(); p = snext(p)) {
    disp_entry& en = c.add(p->tup());
    if (whole) {
      int32_t j;
      int kind = syn_entry(ac, k, p->ord, &j);
      if (names)
        add_cstr(c, en, synonym_name(ac, kind, j, k));
      else
        add_num(c, en, syn_value(ac, kind, j, t), f);
      continue;
    }
    syn_shown v = syn_display(ac, k, p->ord, e->R.i, t);
    if (v.d)
      add_member(c, en, static_cast<convar*>(v.d), v.code, v.k, t, f);
    else
      add_num(c, en, v.v, f);
  }
}

// Calls add with the subscripts of each entry of param p's column, in the
// order the column takes them: the members of its indexing for a param with
// a value expression, else its members with data that are still in the
// indexing.
template <class Add>
void param_entries(param* p, TVA* t, Add add) {
  set_spec* ss = p->indexing;
  if (p->dflt) {
    if (TVA* w = ss_begin(ss, t)) {
      do {
        add(ss->first->vals);
        if (gotbreak) {
          ss_end1(ss, w);
          break;
        }
      } while (ss_continue(ss, w));
    }
  } else if (p->dindex && p->nvals) {
    // Without a value expression only the members with data have values
    // (the side-by-side and table layouts show the others as "."): they
    // are taken from the data, those still in the indexing kept, so the
    // cost follows the values held, not the size of the indexing.
    for (setmem* m = p->dindex->first; m && !poll_step(); m = snext(m)) {
      symbol** tuple = m->tup();
      if (set_in(ss, tuple, t) == NOT_MEMBER) continue;
      add(tuple);
    }
  }
}

// The column of a param or an indexed set's values over its indexing.
void entity_col(disp_column& c, xnode* d, TVA* t, const num_format& f) {
  set_spec* ss = d->indexing;
  param* p = static_cast<param*>(d);
  bool sym = d->kind == DK_SPARAMI || d->kind == DK_SPARAM;
  c.arity = ss ? ss->arity : 0;
  // The members first, the values after: a member without a value is
  // computed through the declaration's own indexing, which must not be
  // in the middle of a walk then.
  param_entries(p, t, [&](symbol* const* tuple) { c.add(tuple); });
  for (disp_entry& e : c.e) {
    if (gotbreak) break;
    if (sym) {
      symval* v = spar_value(p, e.tup, t);
      if (v->sym)
        add_sym(c, e, v->sym, f);
      else
        add_text(c, e, v->str ? v->str->text() : "");
    } else {
      add_num(c, e, par_value(p, e.tup, t), f);
    }
  }
}

// The column of expression x (compiled) over indexing ss: one entry per
// member of the indexing.
void list_col(disp_column& c, set_spec* ss, expr* x, TVA* t,
              const num_format& f) {
  c.arity = ss->first ? ss->arity : 0;
  if (TVA* w = ss_begin(ss, t)) {
    do {
      disp_entry& e = c.add(ss->first ? ss->first->vals : nullptr);
      add_value(c, e, x, w, f);
      if (gotbreak) {
        ss_end1(ss, w);
        break;
      }
    } while (ss_continue(ss, w));
  }
}

void finish_col(disp_column& c) {
  c.w.T = std::max(c.w.B + c.w.A, c.w.S);
  if (c.arity > 0)
    for (const disp_entry& d : c.e) c.L = std::max(c.L, symlen(d.tup[0]));
  c.namew = utflen(c.name.c_str());
}

}  // namespace

disp_column build_column(const disp_item& it, int k, const std::string& name,
                         TVA* t, const num_format& f, std::vector<set*>* ordp) {
  disp_column c;
  c.name = name;
  int code;
  std::vector<set*> ord;
  if (is_synonym_item(it.e)) {
    synonym_col(c, it.e, t, f);
  } else if (convar* d = generated_item(it.e, &code)) {
    ord = n_ordby(d->indexing, t);
    member_col(c, d, code, t, f);
  } else if (xnode* d = named_entity(it.e)) {
    ord = n_ordby(d->indexing, t);
    entity_col(c, d, t, f);
  } else {
    expr* x = it.e->R.e;
    for (int i = 0; i < k; ++i) x = x->next;
    ord = n_ordby(it.e->L.ss, t);
    list_col(c, it.e->L.ss, x->R.e, t, f);
  }
  // A synonym array's numbers are in order already.
  if (!is_synonym_item(it.e)) num4sort(c, ord);
  if (ordp) *ordp = ord;
  finish_col(c);
  return c;
}

// ---- A param's column streamed ----------------------------------------------

namespace {

// The live member of a data index from m on (ordinal >= 0), or null.
setmem* live_from(setmem* m) {
  while (m && m->ord < 0) m = snext(m);
  return m;
}

}  // namespace

bool param_stream::open(const disp_item& it, TVA* t, const num_format& f) {
  xnode* d = named_entity(it.e);
  if (!d || (d->kind != DK_PARAM && d->kind != DK_PARAMI)) return false;
  p_ = static_cast<param*>(d);
  fmt_ = &f;
  set_spec* ss = d->indexing;
  if (!ss || ss->arity != 1 || !p_->dindex || p_->dindex->nmem < 0)
    return false;
  std::vector<set*> ord = n_ordby(ss, t);
  if (!ord.empty() && ord[0]) return false;
  setmem* m = live_from(p_->dindex->first);
  symbol* prev = nullptr;
  bool ok = true;
  param_entries(p_, t, [&](symbol* const* tuple) {
    if (!ok) return;
    symbol* x = tuple[0];
    if (!m || m->tup()[0] != x || (prev && display_comp(prev, x) > 0)) {
      ok = false;
      return;
    }
    format(m);
    if (omit_zero_rows && !d_.nz) ok = false;
    B_ = std::max(B_, int(d_.split));
    A_ = std::max(A_, int(d_.len) - int(d_.split));
    L_ = std::max(L_, symlen(x));
    prev = x;
    ++n_;
    m = live_from(snext(m));
  });
  if (!ok || m || gotbreak || n_ > INT32_MAX) return false;
  name_ = it.text;
  return true;
}

void param_stream::start(size_t rows) {
  rows_ = rows;
  size_t i = 0;
  for (setmem* m = live_from(p_->dindex->first); m;
       m = live_from(snext(m)), ++i)
    if (i % rows == 0) cur_.push_back(m);
}

const disp_entry& param_stream::next(int e) {
  setmem*& c = cur_[size_t(e) / rows_];
  format(c);
  c = live_from(snext(c));
  return d_;
}

void param_stream::format(setmem* m) {
  double v = shown_number(static_cast<const double*>(p_->vals)[m->ord]);
  int64_t len = 0;
  const char* s = fmt_->fmt(v, fmt_->active, &len);
  text_.assign(s, size_t(len));
  d_.tup = m->tup();
  d_.text = text_.c_str();
  d_.len = int32_t(len);
  const char* dot = std::strchr(d_.text, '.');
  d_.split = dot ? int32_t(dot - d_.text) : d_.len;
  d_.nz = v != 0;
}

}  // namespace vexo
