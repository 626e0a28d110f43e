#!/usr/bin/env python3
"""The duals and reduced costs vexo reports after presolve, checked as an
optimality certificate of the problem as written, on seeded random LPs.

    dual_certificates.py <vexo> <vexocbc> <first seed> <count> [workers]
                         [--options '<option settings>']

(--options: settings added to the session's option command, such as
"var_bounds 2" or "presolve_eps 1e-9".)

Each seed gives a small LP (two to eight columns, one to eight rows) with
free, one-sided, boxed and fixed columns, equalities, ranges and one-sided
rows, small integer coefficients and many rows of one or two terms, so
that presolve turns rows into bounds, fixes columns and removes rows; the
rows' slacks at a chosen point are mostly zero, so that many problems are
degenerate.  vexo solves each with presolve on (its default) and prints
every column's value and reduced cost and every row's dual.  For each
problem it calls solved, the test itself checks, within 1e-7 (relative to
the magnitudes involved):

  - the point satisfies every row and bound;
  - each reduced cost is the cost less the rows' duals times the column's
    coefficients;
  - dual feasibility and complementary slackness against every row and
    bound: a row's dual is zero unless the row is at a bound, and of the
    sign that bound asks for (for minimize, >= 0 at a lower bound, <= 0 at
    an upper bound; the opposite for maximize); a column's reduced cost
    likewise against its bounds (a free column's, or one strictly inside
    its bounds, is zero).

An LP has many valid duals when it is degenerate: only the certificate is
checked, never particular values.  Problems the solver does not call
solved (infeasible, unbounded) are counted and skipped.

Exit code 1 when any problem fails; each failure prints its seed, what
failed and the model.
"""
import math
import os
import random
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

from group_run import run_group

INF = math.inf
TOL = 1e-7
BATCH = 50  # problems per vexo session


def generate(seed):
    """A random LP: dict with c, sense, cols (lb, ub), rows (terms, lb, ub)."""
    g = random.Random(seed)
    n = g.randint(2, 8)
    m = g.randint(1, 8)
    cols, x0 = [], []
    for _ in range(n):
        kind = g.choices(["free", "lb", "ub", "box", "fixed"],
                         [3, 4, 2, 4, 1])[0]
        lo, hi = sorted((g.randint(-5, 6), g.randint(-5, 6)))
        if kind == "free":
            lb, ub, v = -INF, INF, g.randint(-5, 6)
        elif kind == "lb":
            lb, ub, v = lo, INF, lo + g.choice([0, 0, 1, 2])
        elif kind == "ub":
            lb, ub, v = -INF, hi, hi - g.choice([0, 0, 1, 2])
        elif kind == "box":
            lb, ub, v = lo, hi, g.choice([lo, hi, g.randint(lo, hi)])
        else:
            lb = ub = v = lo
        cols.append((lb, ub))
        x0.append(v)
    rows = []
    for _ in range(m):
        k = min(n, g.choices([1, 2, 3, 4], [4, 4, 2, 1])[0])
        terms = [(j, g.choice([-3, -2, -1, -1, 1, 1, 1, 2, 3]))
                 for j in sorted(g.sample(range(n), k))]
        act = sum(a * x0[j] for j, a in terms)
        kind = g.choices(["eq", "le", "ge", "range"], [3, 3, 3, 2])[0]
        s1 = g.choice([0, 0, 0, 1, 2])
        s2 = g.choice([0, 0, 0, 1, 2])
        lb = {"eq": act, "le": -INF, "ge": act - s1, "range": act - s1}[kind]
        ub = {"eq": act, "le": act + s2, "ge": INF, "range": act + s2}[kind]
        if kind == "range" and lb == ub:
            ub += 1
        rows.append((terms, lb, ub))
    c = [g.choice([-3, -2, -1, 0, 0, 1, 2, 3]) for _ in range(n)]
    sense = g.choice(["minimize", "maximize"])
    return {"c": c, "sense": sense, "cols": cols, "rows": rows}


def num(v):
    return "%d" % v if v == int(v) else repr(v)


def model(p):
    """The LP as vexo's model text."""
    out = []
    for j, (lb, ub) in enumerate(p["cols"]):
        b = ""
        if lb > -INF:
            b += " >= " + num(lb)
        if ub < INF:
            b += " <= " + num(ub)
        out.append("var x%d%s;" % (j, b))
    obj = " + ".join("%s*x%d" % (num(a), j) for j, a in enumerate(p["c"]))
    out.append("%s o: %s;" % (p["sense"], obj))
    for i, (terms, lb, ub) in enumerate(p["rows"]):
        body = " + ".join("%s*x%d" % (num(a), j) for j, a in terms)
        if lb == ub:
            out.append("s.t. r%d: %s = %s;" % (i, body, num(lb)))
        elif lb == -INF:
            out.append("s.t. r%d: %s <= %s;" % (i, body, num(ub)))
        elif ub == INF:
            out.append("s.t. r%d: %s >= %s;" % (i, body, num(lb)))
        else:
            out.append("s.t. r%d: %s <= %s <= %s;" % (i, num(lb), body,
                                                       num(ub)))
    return "\n".join(out) + "\n"


def script(p, seed):
    """The model, its solve and the lines the check reads."""
    n, m = len(p["cols"]), len(p["rows"])
    s = [model(p), "solve;\n", 'printf "seed %d %%s\\n", solve_result;\n'
         % seed]
    for j in range(n):
        s.append('printf "x %%.17g %%.17g\\n", x%d, x%d.rc;\n' % (j, j))
    for i in range(m):
        s.append('printf "y %%.17g\\n", r%d.dual;\n' % i)
    s.append("reset;\n")
    return "".join(s)


def check(p, result, x, rc, y):
    """The failures of the certificate (an empty list when it holds)."""
    bad = []
    sgn = 1 if p["sense"] == "minimize" else -1

    def tol(*v):
        return TOL * (1 + max([abs(t) for t in v if abs(t) < INF] + [0]))

    def at(v, b):
        return abs(b) < INF and abs(v - b) <= tol(v, b)

    for j, (lb, ub) in enumerate(p["cols"]):
        if x[j] < lb - tol(lb) or x[j] > ub + tol(ub):
            bad.append("x%d = %r outside [%r, %r]" % (j, x[j], lb, ub))
    acts = []
    for i, (terms, lb, ub) in enumerate(p["rows"]):
        a = sum(c * x[j] for j, c in terms)
        acts.append(a)
        if a < lb - tol(lb, a) or a > ub + tol(ub, a):
            bad.append("r%d: body %r outside [%r, %r]" % (i, a, lb, ub))
    for j in range(len(p["cols"])):
        want = p["c"][j] - sum(y[i] * c for i, (terms, _, _) in
                               enumerate(p["rows"]) for k, c in terms
                               if k == j)
        if abs(want - rc[j]) > tol(want, rc[j], *y):
            bad.append("x%d.rc = %r, but cost less duals gives %r"
                       % (j, rc[j], want))
    for i, (terms, lb, ub) in enumerate(p["rows"]):
        d = sgn * y[i]
        if d > tol(y[i]) and not at(acts[i], lb):
            bad.append("r%d.dual = %r, but the body %r is not at its lower "
                       "bound %r" % (i, y[i], acts[i], lb))
        if d < -tol(y[i]) and not at(acts[i], ub):
            bad.append("r%d.dual = %r, but the body %r is not at its upper "
                       "bound %r" % (i, y[i], acts[i], ub))
    for j, (lb, ub) in enumerate(p["cols"]):
        d = sgn * rc[j]
        if d > tol(rc[j]) and not at(x[j], lb):
            bad.append("x%d.rc = %r, but x%d = %r is not at its lower bound "
                       "%r" % (j, rc[j], j, x[j], lb))
        if d < -tol(rc[j]) and not at(x[j], ub):
            bad.append("x%d.rc = %r, but x%d = %r is not at its upper bound "
                       "%r" % (j, rc[j], j, x[j], ub))
    return bad


def run_batch(vexo, vexocbc, seeds, options):
    """Solves the problems of seeds in one session: per seed (problem,
    result, x, rc, y), or an error text."""
    probs = {s: generate(s) for s in seeds}
    text = ["option solver '%s', solver_msg 0%s;\n"
            % (vexocbc, ", " + options if options else "")]
    text += [script(probs[s], s) for s in seeds]
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "lps.run")
        with open(path, "w") as f:
            f.write("".join(text))
        r = run_group([vexo, path], 600, cwd=d)
    out = {}
    cur = None
    for line in r.stdout.splitlines():
        w = line.split()
        if not w:
            continue
        if w[0] == "seed":
            cur = int(w[1])
            out[cur] = (" ".join(w[2:]), [], [], [])
        elif cur is not None and w[0] == "x":
            out[cur][1].append(float(w[1]))
            out[cur][2].append(float(w[2]))
        elif cur is not None and w[0] == "y":
            out[cur][3].append(float(w[1]))
    res = {}
    for s in seeds:
        if s not in out:
            res[s] = "no answer (exit %d): %s" % (r.returncode,
                                                   r.stderr[-2000:])
            continue
        result, x, rc, y = out[s]
        p = probs[s]
        if len(x) != len(p["cols"]) or len(y) != len(p["rows"]):
            res[s] = "incomplete answer: %s" % r.stderr[-2000:]
            continue
        res[s] = (result, check(p, result, x, rc, y) if result == "solved"
                  else None)
    if r.stderr:
        for s in seeds:
            if not isinstance(res[s], str) and res[s][1]:
                res[s] = (res[s][0], res[s][1] + ["stderr: " + r.stderr])
    return res


def main():
    args = sys.argv[1:]
    options = ""
    if "--options" in args:
        k = args.index("--options")
        options = args[k + 1] if k + 1 < len(args) else ""
        del args[k:k + 2]
    if len(args) < 4:
        sys.exit(__doc__)
    vexo, vexocbc = map(os.path.abspath, args[0:2])
    first, count = int(args[2]), int(args[3])
    workers = int(args[4]) if len(args) > 4 else 4
    seeds = list(range(first, first + count))
    batches = [seeds[k:k + BATCH] for k in range(0, len(seeds), BATCH)]
    with ThreadPoolExecutor(workers) as ex:
        results = list(ex.map(lambda b: run_batch(vexo, vexocbc, b, options),
                              batches))
    solved = failed = 0
    for res in results:
        for s, v in sorted(res.items()):
            if isinstance(v, str):
                failed += 1
                print("seed %d: %s" % (s, v))
                continue
            result, bad = v
            if result != "solved":
                continue
            solved += 1
            if bad:
                failed += 1
                print("seed %d:\n  %s\n%s" % (s, "\n  ".join(bad),
                                              model(generate(s))))
    print("%d problems, %d solved, %d failed" % (count, solved, failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
