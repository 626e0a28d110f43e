// Set-up of the printer tests: a fresh front end that parses model text
// through the real lexer and grammar; the printer's output taken from cmd_out;
// and treedump, a structural description of declarations, expressions and
// sets that does not go through the printer, so that two parses can be
// compared node by node.
#ifndef VEXO_UNIT_REPORT_REPORT_FIXTURE_H
#define VEXO_UNIT_REPORT_REPORT_FIXTURE_H

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "compiler/tree_walk.h"
#include "eval/funclib.h"
#include "eval/indexing.h"
#include "eval/set.h"
#include "frontend/cmdbuild.h"
#include "frontend/conbody.h"
#include "frontend/condcl.h"
#include "frontend/decl.h"
#include "frontend/dummy.h"
#include "frontend/expr.h"
#include "frontend/frontend_fixture.h"
#include "frontend/keywords.h"
#include "frontend/lexer.h"
#include "frontend/paramdcl.h"
#include "frontend/parse.h"
#include "frontend/rawtok.h"
#include "frontend/reader.h"
#include "frontend/vardcl.h"
#include "instance/problem.h"
#include "instance/sufdecl.h"
#include "report/dataprint.h"
#include "report/indextab.h"
#include "report/modelprint.h"
#include "report/prex.h"
#include "report/prset.h"
#include "session/infiles.h"
#include "session/sysdecls.h"
#include "support/list.h"
#include "support/message.h"
#include "support/symbol.h"
#include "support/text.h"
#include "test_util.h"

namespace vexo::test {

// ---- treedump -------------------------------------------------------------

// Words for what tree_walk visits: each node its opcode, flags and the
// names and numbers it holds in place of operands (a node in parentheses),
// each set its class, arity and the like (in angle brackets); "." for a
// missing node or the end of a list.
struct treedump : tree_walk {
  treedump() { parsed = true; }
  std::string out;

  void w(const std::string& s) { out += s; }
  // Prints the double in hexadecimal floating form, which shows every bit, so two parses match
  // only when their numbers are exactly equal; 0.1, for example, is written 0x1.999999999999ap-4.
  void num(double d) {
    char b[40];
    std::snprintf(b, sizeof b, "%a", d);
    w(b);
  }
  void i(long v) { w(std::to_string(v)); }
  // A null node is written "-", and a node without a name is written "check".
  void name(const xnode* d) {
    w(d ? (d->name ? d->name->name : "check") : "-");
  }
  void sym(const symbol* s) { w(s ? s->name : "-"); }

  // These casts only let tree_walk's entry points take const input; treedump itself reads the
  // nodes and writes only to out.
  void e(const expr* x) { node(const_cast<expr*>(x)); }
  void s(const set* x) { set_(const_cast<set*>(x)); }
  void ix(const set_spec* ss) { set_(const_cast<set_spec*>(ss)); }
  void chain(const expr* c) { list_(const_cast<expr*>(c)); }

  // Writes "(", the opcode, a slash and the flags in hex (opcode 5 with flags 0x10 gives "(5/10
  // "), then the node's own names or numbers; leave() closes the parenthesis, so nested operands
  // nest their parentheses.
  void at(expr* x) override {
    char b[32];
    std::snprintf(b, sizeof b, "(%d/%x ", opcode(x), eflags(x));
    w(b);
    switch (shape(x)) {
      case SH_LITERAL:
        sym(x->L.sym);
        break;
      case SH_NUMBER:
        num(x->L.d);
        break;
      case SH_SUBSCRIPTED:
        if (opcode(x) == OPENVSUB)
          sym(x->L.sym);
        else
          name(x->L.x);
        break;
      case SH_ENTITY:
      case SH_LOOKUP:
      case SH_ALIAS:
        name(x->L.x);
        break;
      // Writes L.i, a dot and R.i, then the symbol kept in the op field.
      case SH_DUMMY:
        i(x->L.i);
        w(".");
        i(x->R.i);
        w(" ");
        sym(reinterpret_cast<const symbol*>(x->op));
        break;
      case SH_DOT:
      case SH_DOTSUB:
        // Takes the name and the number from the L.e child, written with no separator between
        // them.
        name(x->L.e->L.x);
        i(x->L.e->R.i);
        break;
      case SH_XNODE:
        name(x->L.x);
        i(x->R.i);
        break;
      case SH_STRING:
        w(x->L.cs ? x->L.cs->text() : "-");
        break;
      case SH_LOGLIT:
        i(x->L.i);
        break;
    }
  }
  void leave(expr*) override { w(")"); }
  void end() override { w("."); }

  // Writes "<", the set class, "/", the arity and a blank, then the class's own fields;
  // leave_set() writes the closing ">".
  void at_set(set* x) override {
    w("<");
    i(x->sclass);
    w("/");
    i(x->arity);
    w(" ");
    switch (x->sclass) {
      case SC_ENUM:
        // An enumerated set gives its member count, then arity components for each member, so a
        // two-member set of arity 2 gives "2 a 1 b 2".
        i(x->nmem);
        for (setmem* m = x->first; m; m = snext(m))
          for (int k = 0; k < x->arity; ++k) {
            w(" ");
            sym(m->tup()[k]);
          }
        break;
      case SC_SPEC:
      case SC_SPECSET:
        // Each index of an indexing gives "L" followed by its level.
        for (const Index* n = static_cast<set_spec*>(x)->first; n; n = n->next) {
          w("L");
          i(n->level);
        }
        break;
      case SC_SUBSCR: {
        const set3p* b = static_cast<const set3p*>(x);
        name(static_cast<xnode*>(b->f1));
        if (b->f2) i(static_cast<expr*>(b->f2)->opword);
        break;
      }
      case SC_INTERVAL: {
        auto* v = static_cast<const struct set_interval*>(x);
        if (v->name) w(v->name);
        i(v->type);
        break;
      }
      case SC_RANGE:
      case SC_UNION:
      case SC_DIFF:
      case SC_SYMDIFF:
      case SC_INTER:
      case SC_ORDERED:
      case SC_SETOF:
      case SC_ITUNION:
      case SC_ITINTER:
      case SC_IF:
      case SC_LITERAL:
      case SC_CROSS:
      case SC_SLICE:
        break;
      default:
        // Any class not listed above gives the name of its owner.
        name(x->owner);
    }
  }
  void leave_set(set*) override { w(">"); }

  // A constraint body: its root holds a kind code.
  void body(const expr* b) {
    // A missing body is written "nobody", so the dump can tell it apart from an empty expression.
    if (!b) {
      w("nobody");
      return;
    }
    w("body");
    i(b->opword);
    // Range kinds hold three expressions: L, and the two children of R.
    if (b->opword == CB_RANGE || b->opword == CB_RANGER) {
      e(b->L.e);
      e(b->R.e->L.e);
      e(b->R.e->R.e);
    } else if (b->opword <= CB_GE || b->opword == CB_EXPR) {
      e(b->L.e);
    } else {
      body(b->L.e);
      body(b->R.e);
    }
  }

  void sets_list(const list* l) {
    w("[");
    for (; l; l = l->next) s(l->item.s);
    w("]");
  }

  // Each declaration starts on a new line with its kind, name, alias, indexing and flags, followed
  // by the fields of its kind.
  void decl(const xnode* d) {
    w("\n");
    i(d->kind);
    w(" ");
    name(d);
    w(d->alias ? d->alias->text() : "");
    ix(d->indexing);
    w(" flags ");
    i(static_cast<long>(d->flags));
    w(": ");
    switch (d->kind) {
      case DK_VAR:
      case DK_VARI: {
        const var* v = static_cast<const var*>(d);
        e(v->init);
        e(v->dflt);
        e(v->lb);
        e(v->ub);
        s(v->domain);
        for (var_term* t = v->arcs; t; t = t->next) {
          w(" term");
          i(t->kind);
          ix(t->ix);
          name(t->con);
          e(t->lookup);
          e(t->coef);
        }
        chain(v->sufinit);
        break;
      }
      case DK_PARAM:
      case DK_PARAMI:
      case DK_SPARAM:
      case DK_SPARAMI: {
        const param* p = static_cast<const param*>(d);
        i(p->type);
        e(p->asgn);
        e(p->dflt);
        for (list* c = p->checks; c; c = c->next) {
          const expr* n = c->item.e;
          w(" check");
          i(opcode(n));
          // A check of this opcode holds a set in R, and every other check holds an expression, so
          // the right operand member is chosen by the opcode.
          if (opcode(n) == OPINCHECK || opcode(n) == OPINCHECKs)
            s(n->R.s);
          else
            e(n->R.e);
        }
        break;
      }
      case DK_SET:
      case DK_SETI: {
        const setdcl* sd = static_cast<const setdcl*>(d);
        i(sd->sflags);
        w(" dimen");
        i(sd->dimen);
        s(sd->asgn);
        s(sd->dflt);
        sets_list(sd->within);
        sets_list(sd->orderby);
        break;
      }
      case DK_CON:
      case DK_CONI:
      case DK_OBJ:
      case DK_OBJI: {
        const constr* c = static_cast<const constr*>(d);
        i(c->compl_);
        e(c->idual);
        e(c->ddual);
        // Constraints go through body(), while objectives keep a plain expression; this depends on
        // DK_CON and DK_CONI sorting below DK_OBJ.
        if (d->kind <= DK_CONI)
          body(c->body);
        else
          e(c->body);
        e(c->logbody);
        chain(c->sufinit);
        break;
      }
      case DK_CHECK:
        e(static_cast<const check*>(d)->cond);
        break;
      case DK_PROB:
      case DK_PROBI:
        for (const expr* x = static_cast<const problem*>(d)->ents; x;
             x = x->next) {
          // An OPARG entry of a problem holds an indexing and a chain of expressions; any other
          // entry is one expression.
          if (opcode(x) == OPARG) {
            ix(x->L.ss);
            chain(x->R.e);
          } else {
            e(x);
          }
        }
        break;
      case DK_SUFFIX: {
        const suffix* sf = static_cast<const suffix*>(d);
        i(sf->type_bits);
        i(sf->direction);
        for (list* c = sf->conditions; c; c = c->next) {
          const expr* n = c->item.e;
          w(" check");
          i(opcode(n));
          if (opcode(n) == OPINCHECK || opcode(n) == OPINCHECKs)
            s(n->R.s);
          else
            e(n->R.e);
        }
        break;
      }
      case DK_FUNCTION: {
        const function* fn = static_cast<const function*>(d);
        i(fn->fflags);
        for (funcarg* a = fn->args; a; a = a->next) {
          w(" arg");
          i(a->dir);
          // dotdotdot is matched by identity and stands for a variable argument list, so it has no
          // set to walk.
          if (a->s == dotdotdot)
            w("...");
          else
            s(a->s);
        }
        e(fn->pipe);
        e(fn->format);
        break;
      }
      default:
        w("?");
    }
  }
};

// A new walker on each call keeps out from carrying text over from an earlier dump.
inline std::string dump_expr(const expr* x) {
  treedump t;
  t.e(x);
  return t.out;
}

// The declarations after the built-in ones, dumped.
inline std::string dump_model() {
  treedump t;
  for (xnode* d = decls; d; d = d->next)
    if (d->num >= N_System_Pars) t.decl(d);
  return t.out;
}

// ---- the fixture ----------------------------------------------------------

class Printer : public ParserTest {
 protected:
  void SetUp() override {
    // The front end is reset before the test moves into its own temporary folder.
    fresh();
    enter("/tmp/vexo_report_XXXXXX");
  }
  void TearDown() override {
    ParserTest::TearDown();
    // After the base teardown, cmd_out is set to null so the next test starts on standard output.
    cmd_out = nullptr;
  }

  // A front end with nothing declared (the printers' start-up is in the
  // one list), the printer's options at their defaults, output to the
  // standard output unless printed takes it.
  void fresh() {
    display_width = 79;
    MD_prec = 0;
    fresh_parser();
    old_param_eq = 0;
    quote_literals = 0;
    cmd_out = nullptr;
  }

  // What f writes through the printer to cmd_out.
  template <class F>
  std::string printed(F f) {
    char* buf = nullptr;
    size_t len = 0;
    // open_memstream grows buf as f writes; buf and len are read only after fclose.
    FILE* m = open_memstream(&buf, &len);
    FILE* saved = cmd_out;
    cmd_out = m;
    f();
    // The stream is flushed and cmd_out is restored before the stream is closed, so the printer
    // never holds a closed stream.
    fflush(m);
    cmd_out = saved;
    fclose(m);
    std::string s(buf, len);
    std::free(buf);
    return s;
  }

  // The value expression of `param _e <rest>;` (rest such as ":= a + b")
  // after the declarations decl.
  expr* expr_of(const std::string& decl, const std::string& rest) {
    // The newline lets decl end without one. The parameter _e is declared last, so it is the tail
    // of decls.
    parse_text(decl + "\nparam _e " + rest + ";\n");
    xnode* d = decls;
    while (d && d->next) d = d->next;
    // Null when nothing was declared. Otherwise the tail is taken to be _e, which assumes the
    // parse succeeded.
    return d ? static_cast<param*>(d)->asgn : nullptr;
  }

  static std::string text_of(cstr* c) {
    // The text is copied before zap_cstr frees c.
    std::string s = c->text();
    zap_cstr(&c);
    return s;
  }
};

}  // namespace vexo::test

#endif  // VEXO_UNIT_REPORT_REPORT_FIXTURE_H
