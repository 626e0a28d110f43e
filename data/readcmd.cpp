// The read command.
#include "data/readcmd.h"

#include "data/datatok.h"
#include "eval/eval.h"
#include "frontend/frontend.h"
#include "session/cmdfiles.h"
#include "session/session.h"
#include "support/support.h"

namespace vexo {

namespace {

// Whether e is a reference a read may assign to: a param (numeric or
// symbolic), a variable, a constraint (a complementarity constraint named
// alone, or its right row's dual) or a suffix of an entity; let decides
// what each takes.  *whole is set when it names an indexed entity
// without subscripts.
bool read_ref(const expr* e, bool* whole) {
  *whole = false;
  switch (opcode(e)) {
    case OPPARSUB:
    case OPSPARSUB:
    case OPSPARSUBSTR:
    case OPPRIMALSUB:
    case OPDUALSUB:
    case OPDOTSUB:
    case OPSUFSUB:
    case OPSUF:
      return true;
    case OPPAR:
    case OPSPAR:
    case OPSPARSTR:
    case OPPRIMAL:
    case OPDUAL:
      *whole = (e->L.x->kind & 1) != 0;
      return true;
    case OPDOT:
      return true;
    case OPXNODE:  // an indexed entity named alone (frontend whole_entry)
      *whole = true;
      return true;
    default:
      return false;
  }
}

// Checks the items of a list and of the groups nested in it.
bool items_ok(expr* items) {
  for (expr* e = items; e; e = e->next) {
    if (opcode(e) != OPARG) return false;
    if (e->L.ss) {
      if (!items_ok(e->R.e)) return false;
      continue;
    }
    bool whole;
    if (!e->R.e || !read_ref(e->R.e, &whole)) return false;
    if (whole) {
      error(0, "%s must be subscripted in read commands",
            e->R.e->L.x->name->name);
      return false;
    }
  }
  return true;
}

[[noreturn]] void expected(const char* what) {
  error(0, "\"read\" command error: expected a %s", what);
  bailout();
}

}  // namespace

bool readadj(set_spec*, expr* items) {
  // A warning above has already been given.
  int w = warnings;
  if (items_ok(items)) return true;
  if (warnings == w) error(0, "invalid read item(s)");
  return false;
}

void readcmd(set_spec* ix, expr* items, redirect* r) {
  if (!readadj(ix, items)) return;
  cmd_xrf(CK_READ, ix, items, r);
}

read_value read_next(bool sym) {
  int t = token();
  if (t == ',') t = token();
  read_value v{};
  if (t == DT_NUMBER) {
    v.num = tok_number();
    v.sym.sym = Number(v.num);
    return v;
  }
  if (!sym || t != DT_WORD)
    expected(sym ? "number, symbol or string" : "number");
  v.sym.str = new_cstring(token_text);
  return v;
}

void read_cmd(set_spec* ix, expr* items, redirect* r, xrecomp* xr) {
  tok_init();
  // Under an indexing a computed file name is evaluated for each member.
  bool each = dispfile_each(r, ix);
  if (r && !each) read_file(r, xr);
  if (ix) {
    let_read(ix, items, 1, xr, each ? r : nullptr);
  } else {
    for (expr* e = items; e; e = e->next) {
      if (e->L.ss)
        let_read(e->L.ss, e->R.e, 1, xr);
      else
        let_read(nullptr, e, 0, xr);
      cmdxreset(xr, nullptr);
    }
  }
  read_end();
}

}  // namespace vexo
