// The display command: its items classified into groups, compiled once,
// and shown by the layouts (report/displayout.h) once, or once per member
// of the command's indexing.
#include "report/display.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "compiler/compiler.h"
#include "eval/eval.h"
#include "frontend/frontend.h"
#include "instance/instance.h"
#include "report/dispcol.h"
#include "report/displayout.h"
#include "report/dispwrite.h"
#include "report/indextab.h"
#include "report/prex.h"
#include "report/print.h"
#include "report/prset.h"
#include "session/cmdfiles.h"
#include "session/session.h"
#include "support/support.h"

namespace vexo {

namespace {

// The arity of an entity item; -1 for an entity that shows no values, which
// is reported and counted in badx.
int no_values(const char* name, int* badx) {
  error(0, "No values for %s.", name);
  ++*badx;
  return -1;
}

bool is_param_decl(const xnode* d) {
  return d->kind == DK_PARAM || d->kind == DK_PARAMI || d->kind == DK_SPARAM ||
         d->kind == DK_SPARAMI;
}

// Whether d (a param or an indexed set) has a default or a defining
// expression, from which members without data get values.
bool has_rule(const xnode* d) {
  if (d->kind == DK_SETI) {
    auto sd = static_cast<const setdcl*>(d);
    return sd->asgn || sd->dflt;
  }
  auto p = static_cast<const param*>(d);
  return p->asgn || p->dflt;
}

// What an index set that has no data misses, as the two texts of "No data
// for %s %s.": a declared set that never got data is "set" and its name,
// an invalid set (standing for missing data) carries both texts.  False
// for a set that has data or can compute its members.
bool missing_data(const set* s, const char** what, const char** name) {
  if (s->sclass == SC_INVALID) {
    const set2p* v = static_cast<const set2p*>(s);
    *what = v->f1 ? static_cast<const char*>(v->f1) : "";
    *name = v->f2 ? static_cast<const char*>(v->f2) : "";
    return true;
  }
  if (xnode* sd = set_without_data(s)) {
    *what = "set";
    *name = xnode_name(sd);
    return true;
  }
  return false;
}

}  // namespace

int darity(xnode* d, int* badx, int* solver_items) {
  int n = d->indexing ? d->indexing->arity : 0;
  // An index set without data: no member can be shown, and the set says
  // what is missing.
  const char *what, *name;
  if (d->indexing)
    for (Index* ix = d->indexing->first; ix; ix = ix->next)
      if (ix->s && missing_data(ix->s, &what, &name)) {
        error(0, "No data for %s %s.", what, name);
        ++*badx;
        return -1;
      }
  // Numeric variables, constraints and objectives show their generated
  // members (a variable's values may come from a solution); symbolic
  // variables and problems have none to show.
  if (is_generated_kind(d)) {
    if (static_cast<convar*>(d)->ninst < 0) return no_values(dcl_name(d), badx);
    if (base_kind(d) == DK_VAR && solver_items) ++*solver_items;
    return n;
  }
  if (!is_param_decl(d) && d->kind != DK_SETI)
    return no_values(dcl_name(d), badx);
  // Nothing to show either when no value is held, none can be computed,
  // and a set of the indexing is known to be empty.
  if (d->indexing && !static_cast<xnode2*>(d)->nvals && !has_rule(d))
    for (Index* ix = d->indexing->first; ix; ix = ix->next)
      if (ix->s && ix->s->nmem == 0) return no_values(dcl_name(d), badx);
  return n;
}

namespace {

// What the command holds while it runs, released however it ends: the
// text forms made for random-valued items stand in for them (an indexed
// list's expression in its own slot) and are undone here.
struct disp_state {
  TVA* t = nullptr;
  charblk* cb = nullptr;
  std::vector<std::pair<expr**, expr*>> stand_ins;  // slot, what it held
  std::vector<expr*> made;
  ~disp_state() {
    for (auto s = stand_ins.rbegin(); s != stand_ins.rend(); ++s)
      *s->first = s->second;
    for (expr* e : made) edelete(e);
    if (t) del_tva(t);
    if (cb) cbfree(cb);
    display_kludge = 0;
    pr_cmd = 0;
  }
};

// The job of a command of form mode (0 display, 1 _display, 2
// csvdisplay): its number format and where the names of its tables go.
disp_job start_job(int mode) {
  disp_job j;
  j.form = disp_form(mode);
  j.names = disp_names(mode);
  if (j.form == DISP_CSV) {
    if (!csvdisplay_header) j.names = NAMES_NONE;
    j.one_table = csvdisplay_restrict & 1;
  }
  j.numfmt = mode ? csvdisp_info : disp_info;
  return j;
}

// The "$k" texts for a member of the command's indexing ix (null: none)
// at context t: the dummies' values (a string quoted), then "$1" ..
// for the list_positions positions of the items' indexed lists.
void set_dollar_texts(disp_job& j, set_spec* ix, int list_positions) {
  size_t nd = size_t(ix ? ix->arity : 0);
  j.dollar_texts.resize(nd + size_t(list_positions));
  for (size_t i = 0; i < size_t(list_positions); ++i) {
    char b[24];
    Snprintf(b, sizeof b, "$%d", int(i + 1));
    j.dollar_texts[nd + i] = b;
  }
  for (size_t i = 0; i < nd; ++i) {
    symbol* s = ix->first->vals[i];
    if (is_number(s) || s->name[0] == '\'' || s->name[0] == '"')
      j.dollar_texts[i] = s->name;
    else
      j.dollar_texts[i] = std::string("'") + s->name + "'";
  }
}

// Shows every group once, in context t (a member of ix, or the command's
// context without an indexing).
void show_groups(disp_job& j, std::vector<disp_group>& groups, set_spec* ix,
                 TVA* t, int list_positions) {
  set_dollar_texts(j, ix, list_positions);
  j.out = display_stream();
  for (disp_group& g : groups) {
    if (gotbreak) break;
    switch (g.kind) {
      case G_SCALAR:
        disp_scalar(j, g, t);
        break;
      case G_1D:
        disp_1d(j, g.items[0], t);
        break;
      case G_2D:
        disp_2d(j, g.items[0], t);
        break;
      case G_MANY:
        disp_many(j, g, t);
        break;
      case G_SET:
        disp_set(j, g.items[0].e->L.s,
                 dollarfix(j, g.items[0].text.c_str(), nullptr), t);
        break;
      case G_SETS:
        disp_sets(j, g.items[0], t);
        break;
    }
    if (!machine_form(j)) Fprintf(j.out, "\n");
  }
}

// The command's items, less the empty ones (bad suffixes).
std::vector<expr*> item_list(expr* items) {
  std::vector<expr*> its;
  for (expr* e = items; e; e = e->next)
    if (!(opcode(e) == OP_DISPITEM && !e->L.p)) its.push_back(e);
  return its;
}

// Arities: an entity's number of subscripts (negative: no values, the
// error reported and counted in *badx), an indexed list's number of
// positions, 0 for any other expression.  Items whose values may come from
// a solution are counted in *solver_items; *list_positions receives the
// most positions of any indexed list.
std::vector<int> item_arities(const std::vector<expr*>& its, int* badx,
                              int* solver_items, int* list_positions) {
  std::vector<int> ar(its.size(), 0);
  int most = 0;
  for (size_t i = 0; i < its.size(); ++i) {
    expr* e = its[i];
    if (opcode(e) == OPXNODE) {
      // A whole entity, or a suffix on one.
      ar[i] = darity(e->L.x, badx, solver_items);
    } else if (is_synonym_item(e)) {
      ar[i] = 1;  // a whole synonym array or a suffix on one, over numbers
      ++*solver_items;
    } else if (opcode(e) == OPPRIMAL || opcode(e) == OPSYMVVAL ||
               opcode(e) == OPRANDVAR) {
      ar[i] = darity(e->L.x, badx, solver_items);  // a scalar variable
    } else if (is_indexed_list(e)) {
      most = std::max(most, ar[i] = int(e->L.ss->arity));
    }
  }
  *list_positions = most;
  return ar;
}

// An item shown in a layout of its own: a set expression, an indexed
// collection of sets.
bool shown_alone(expr* e) {
  return opcode(e) == OP_DISPSET ||
         (named_entity(e) && named_entity(e)->kind == DK_SETI);
}

// The item's text for its name; a condition shown as a number is labelled
// by the condition.  Texts wider than text_width are cut by the printer.
std::string item_text(expr* e, int text_width, charblk** cb) {
  if (condition_number(e)) e = e->L.e;
  return std::string(sprexdw(text_width, e, cb));
}

// A random-valued item shows the text form of its value (eval/randvar.h):
// a reference to a random variable is retyped in place to its text-form
// reference, which is compiled as usual; any other random expression
// shows "Random(" + its text + ")", a string made for this command in
// st.  Returns the expression to compile, or null when the item is that
// string, which needs no compiling.  The item keeps its text.
expr* as_text_form(expr* e, disp_state& st) {
  if (!has_flag(e, EF_RANDOM)) return e;
  if (opcode(e) == OPPRIMAL || opcode(e) == OPPRIMALSUB) return randifye(e);
  expr* s = new_str(randify1(e));
  s->op = functab[OPSTR];
  st.made.push_back(s);
  return nullptr;
}

// An item of a group, its texts taken and its expressions compiled: an
// indexed list's expressions within its indexing; an entity is read
// member by member and stays as it is.
disp_item group_item(expr* x, int a, int text_width, disp_state& st) {
  disp_item it{x, "", {}, a};
  if (is_indexed_list(x)) {
    set_spec* ss = x->L.ss;
    ss_setup(ss, nullptr);
    for (expr* y = x->R.e; y; y = y->next) {
      it.texts.push_back(item_text(y->R.e, text_width, &st.cb));
      if (as_text_form(y->R.e, st)) {
        mri(&y->R.e, 1);
      } else {
        st.stand_ins.push_back({&y->R.e, y->R.e});
        y->R.e = st.made.back();
      }
    }
    ss_teardown(ss);
    if (!it.texts.empty()) it.text = it.texts[0];
  } else {
    it.text = item_text(x, text_width, &st.cb);
    int code;
    if (!named_entity(x) && !generated_item(x, &code) && !is_synonym_item(x)) {
      if (as_text_form(it.e, st))
        mri(&it.e, 1);
      else
        it.e = st.made.back();
    }
  }
  return it;
}

// The groups: a set expression or an indexed collection of sets alone;
// items with no values left out; a run of items of the same arity together
// (scalars, one item of one or more subscripts, or several side by side).
std::vector<disp_group> make_groups(const std::vector<expr*>& its,
                                    const std::vector<int>& ar, int text_width,
                                    disp_state& st) {
  std::vector<disp_group> groups;
  for (size_t i = 0; i < its.size();) {
    expr* e = its[i];
    int a = ar[i];
    if (opcode(e) == OP_DISPSET) {
      disp_item it{
          e, std::string(sprsetdw(text_width, e->L.s, &st.cb)), {}, -1};
      smri(&e->L.s, 1);
      groups.push_back({G_SET, {it}});
      ++i;
      continue;
    }
    if (shown_alone(e)) {
      groups.push_back(
          {G_SETS, {{e, item_text(e, text_width, &st.cb), {}, a}}});
      ++i;
      continue;
    }
    if (a < 0) {
      ++i;
      continue;
    }
    disp_group g;
    do {
      g.items.push_back(group_item(its[i], a, text_width, st));
      ++i;
    } while (i < its.size() && !shown_alone(its[i]) && ar[i] == a);
    bool many = a && (g.items.size() > 1 || g.items[0].texts.size() > 1);
    g.kind = many ? G_MANY : a == 0 ? G_SCALAR : a == 1 ? G_1D : G_2D;
    groups.push_back(std::move(g));
  }
  return groups;
}

// Shows the groups once per member of the command's indexing ix, from
// context t; a computed file name r (null: none) is opened for each.
void show_per_member(disp_job& j, std::vector<disp_group>& groups, set_spec* ix,
                     TVA* t, redirect* r, int list_positions) {
  TVA* c = ss_begin(ix, t);
  if (!c) return;
  do {
    if (r) dispfile_member(r, c);
    show_groups(j, groups, ix, c, list_positions);
    if (gotbreak) {
      ss_end1(ix, c);
      break;
    }
  } while (ss_continue(ix, c));
}

}  // namespace

void display_cmd(int mode, set_spec* ix, expr* items, redirect* r,
                 xrecomp* xr) {
  // Brings the cited declarations up to date (process1 runs xcg).
  if (process1(nullptr)) return;
  std::vector<expr*> its = item_list(items);
  if (its.empty()) return;
  disp_state st;
  pr_cmd = 1;
  mode &= 3;
  disp_job job = start_job(mode);
  int text_width = mode ? Dw_max : display_width;
  // A computed file name under an indexing is opened for each member.
  bool each = dispfile_each(r, ix);
  dispfile(each ? nullptr : r, xr);
  compile_start();
  if (ix) {
    ss_setup(ix, nullptr);
    if (each) dispfile_compile(r);
    // The printer writes the dummies of the command's own levels as "$n"
    // (replaced by their values, dollarfix); the dummies of the items'
    // own indexings keep their names.
    display_kludge = 0;
    for (Index* e = ix->first; e; e = e->next)
      display_kludge = std::max(display_kludge, e->level);
  }
  int badx = 0, solver_items = 0, list_positions = 0;
  std::vector<int> ar =
      item_arities(its, &badx, &solver_items, &list_positions);
  std::vector<disp_group> groups = make_groups(its, ar, text_width, st);
  if (ix) ss_teardown(ix);
  display_kludge = 0;
  st.t = compile_end(xr);
  // Variables' values are those of the current problem, collected and
  // presolved first.
  if (solver_items && !badx && pipeline.trans_state <= stage::COLLECTED)
    st.t->ac = get_ts3(st.t->ac);
  if (!badx && job.one_table && groups.size() > 1) {
    restrict_error(int(groups.size()));
    ++badx;
  }
  if (badx) return;
  if (!ix) {
    show_groups(job, groups, nullptr, st.t, list_positions);
  } else {
    show_per_member(job, groups, ix, st.t, each ? r : nullptr, list_positions);
  }
  item_written(display_stream());
}

}  // namespace vexo
