#!/usr/bin/env python3
"""Free integer columns through vexo and vexocbc, against scipy's HiGHS:
seeded random systems of equations in free integer columns (with an
objective on some, constant on the solutions or not) and small MIPs with
free integer columns beside bounded and continuous ones.  Each model is
written as a model file and solved by vexo with its default solver; the
verdict (optimal, infeasible, unbounded) must agree with HiGHS's (built
as difftest.py builds it), the point must hold and the objective agree,
and every run must be back within 60 seconds.

    freeint.py <vexo> [systems first seed count] [mips first seed count]
               [workers]

Defaults: systems 1 300, MIPs 1 400, 4 workers.  Exit code 1 on any
disagreement or overrun; each is printed with its kind and seed, and the
slowest runs are listed.
"""
import math
import multiprocessing
import os
import random
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import difftest  # noqa: E402
from scipy.optimize import milp  # noqa: E402

INF = math.inf
SECONDS = 60
# HiGHS, too, can search without end on free integer columns (and grows
# past a gigabyte doing so): each of its runs stops here, and a problem
# that no run decides has no verdict (counted apart).
HIGHS_SECONDS = 20


def timed_milp(*args, options=None, **kw):
    return milp(*args, options=dict(options or {}, time_limit=HIGHS_SECONDS),
                **kw)


difftest.milp = timed_milp


def system(seed):
    """Equations in free integer columns: 1 to 4 rows of 2 to 6 columns,
    coefficients up to 12, right-hand sides up to 200; a quarter with an
    objective, half of those a combination of the rows (constant on the
    solutions)."""
    g = random.Random(seed)
    n, m = g.randint(2, 6), g.randint(1, 4)
    A = []
    for _ in range(m):
        k = g.randint(1, n)
        A.append({j: float(g.choice([v for v in range(-12, 13) if v]))
                  for j in g.sample(range(n), k)})
    b = [float(g.randint(-200, 200)) for _ in range(m)]
    c = None
    if g.random() < 0.25:
        if g.random() < 0.5:
            c = [0.0] * n
            for r in A:
                w = g.randint(-3, 3)
                for j, a in r.items():
                    c[j] += w * a
        else:
            c = [float(g.randint(-5, 5)) for _ in range(n)]
    return {"A": A, "rlo": b, "rhi": list(b), "lo": [-INF] * n,
            "hi": [INF] * n, "c": c, "sense": g.randint(0, 1),
            "const": 0.0, "nint": n, "nbv": 0}


def mip(seed):
    """A small MIP: 2 to 8 columns, continuous first, then integer ones of
    which at least one is free; 1 to 6 rows, equations most often, built
    around an integer point most of the time."""
    g = random.Random(seed)
    n = g.randint(2, 8)
    nint = g.randint(1, n)
    x0 = [g.randint(-6, 6) for _ in range(n)]
    lo, hi = [], []
    for j in range(n):
        kind = "free" if j == n - 1 else g.choice(
            ["free", "free", "free", "lower", "upper", "boxed"])
        a, b = x0[j] - g.randint(0, 5), x0[j] + g.randint(0, 5)
        lo.append(float(a) if kind in ("lower", "boxed") else -INF)
        hi.append(float(b) if kind in ("upper", "boxed") else INF)
    A, rlo, rhi = [], [], []
    near = g.random() < 0.7
    for _ in range(g.randint(1, 6)):
        k = g.randint(1, min(n, 4))
        r = {j: float(g.choice([v for v in range(-12, 13) if v]))
             for j in g.sample(range(n), k)}
        act = sum(a * x0[j] for j, a in r.items()) if near else \
            g.randint(-100, 100)
        kind = g.choice(["eq", "eq", "eq", "le", "ge", "range"])
        s1, s2 = g.randint(0, 6), g.randint(0, 6)
        A.append(r)
        rlo.append(float({"eq": act, "le": -INF, "ge": act - s1,
                          "range": act - s1}[kind]))
        rhi.append(float({"eq": act, "le": act + s2, "ge": INF,
                          "range": act + s2}[kind]))
    c = [float(g.randint(-5, 5)) for _ in range(n)] if g.random() < 0.7 \
        else None
    return {"A": A, "rlo": rlo, "rhi": rhi, "lo": lo, "hi": hi, "c": c,
            "sense": g.randint(0, 1), "const": 0.0, "nint": nint, "nbv": 0}


def model(p):
    """The problem as a model file that solves it and prints the outcome
    and the values."""
    n = len(p["lo"])
    out = []
    for j in range(n):
        parts = ["var x%d" % j]
        if p["lo"][j] > -INF:
            parts.append(">= %r" % p["lo"][j])
        if p["hi"][j] < INF:
            parts.append("<= %r" % p["hi"][j])
        if j >= n - p["nint"]:
            parts.append("integer")
        out.append(" ".join(parts) + ";")

    def linear(terms):
        return " + ".join("%r*x%d" % (a, j) for j, a in sorted(terms.items())
                          ) or "0"

    if p["c"] is not None:
        out.append("%s o: %s;" % ("maximize" if p["sense"] else "minimize",
                                  linear(dict(enumerate(p["c"])))))
    for i, (r, a, b) in enumerate(zip(p["A"], p["rlo"], p["rhi"])):
        if a == b:
            out.append("s.t. r%d: %s = %r;" % (i, linear(r), a))
        elif a == -INF:
            out.append("s.t. r%d: %s <= %r;" % (i, linear(r), b))
        elif b == INF:
            out.append("s.t. r%d: %s >= %r;" % (i, linear(r), a))
        else:
            out.append("s.t. r%d: %r <= %s <= %r;" % (i, a, linear(r), b))
    # the translator's presolve settles many of these itself: off, so
    # that the solver meets every one
    out.append("option presolve 0;")
    out.append("solve;")
    out.append("print solve_result_num;")
    out.append("print %s;" % ", ".join("x%d" % j for j in range(n)))
    return "\n".join(out) + "\n"


CODES = {0: difftest.OPTIMAL, 200: difftest.INFEASIBLE,
         300: difftest.UNBOUNDED}


def check(job):
    """One problem: (kind, seed, seconds, None or the disagreement)."""
    vexo, kind, seed = job
    p = (system if kind == "system" else mip)(seed)
    with tempfile.TemporaryDirectory(prefix="freeint.") as d:
        mod = os.path.join(d, "m.mod")
        open(mod, "w").write(model(p))
        start = time.monotonic()
        try:
            run = subprocess.run([vexo, mod], capture_output=True, text=True,
                                 timeout=SECONDS, cwd=d)
        except subprocess.TimeoutExpired:
            return kind, seed, SECONDS, "not back within %d s" % SECONDS
        took = time.monotonic() - start
    lines = run.stdout.strip().split("\n")
    try:
        code = int(lines[-2])
        x = [float(v) for v in lines[-1].split()]
    except (ValueError, IndexError):
        return kind, seed, took, "output %r %r" % (run.stdout, run.stderr)
    got = CODES.get(code, "code %d" % code)
    want, obj = difftest.highs(p)
    if want == "undecided":
        return kind, seed, took, "undecided: vexocbc %s" % got
    if got != want:
        return kind, seed, took, "verdict %s, HiGHS %s (%s)" % (
            got, want, lines[0])
    if got == difftest.OPTIMAL:
        if not difftest.holds(p, x):
            return kind, seed, took, "point breaks a row: %s" % x
        if obj is not None:
            mine = sum(a * v for a, v in zip(p["c"], x)) + p["const"]
            if abs(mine - obj) > difftest.TOL * max(1, abs(mine), abs(obj)):
                return kind, seed, took, "objective %r, HiGHS %r" % (mine,
                                                                     obj)
    return kind, seed, took, None


def main():
    args = sys.argv[1:]
    if len(args) not in (1, 5, 6):
        print(__doc__)
        return 2
    vexo = os.path.abspath(args[0])
    s_first, s_count, m_first, m_count = (
        [int(v) for v in args[1:5]] if len(args) > 1 else [1, 300, 1, 400])
    workers = int(args[5]) if len(args) > 5 else 4
    jobs = [(vexo, "system", s) for s in range(s_first, s_first + s_count)]
    jobs += [(vexo, "mip", s) for s in range(m_first, m_first + m_count)]
    bad = []
    times = []
    undecided = 0
    with multiprocessing.Pool(workers) as pool:
        for kind, seed, took, why in pool.imap_unordered(check, jobs):
            times.append((took, kind, seed))
            if why and why.startswith("undecided"):
                undecided += 1
                print("%s seed %d: no verdict of HiGHS (%s)" % (kind, seed,
                                                                why[11:]))
            elif why:
                bad.append("%s seed %d: %s" % (kind, seed, why))
                print(bad[-1], flush=True)
    times.sort(reverse=True)
    print("slowest: " + ", ".join("%s %d %.2fs" % (k, s, t)
                                  for t, k, s in times[:5]))
    print("%d systems (seeds %d-%d), %d MIPs (seeds %d-%d): %d disagree "
          "or overrun, %d without a verdict of HiGHS" % (
              s_count, s_first, s_first + s_count - 1, m_count, m_first,
              m_first + m_count - 1, len(bad), undecided))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
