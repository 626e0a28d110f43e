#!/usr/bin/env python3
"""vexocbc against scipy's HiGHS on seeded random problems written as text
nl files: LPs and MIPs with free, fixed, boxed and one-sided columns,
equalities, ranges and one-sided rows, with and without an objective,
feasible, infeasible and unbounded, from one to a few hundred rows.

For each problem the verdicts must agree (optimal, infeasible,
unbounded), the objectives within 1e-6 relative, and vexocbc's point must
satisfy every row and bound (and integrality) of the problem.

    difftest.py <vexocbc> <first seed> <count> [workers] [--extra]

With --extra the problems come from generate_extra (its STYLES) instead.

Exit code 1 when any problem disagrees; each disagreement is printed with
its seed, and its problem file is kept under the folder printed.  A seed
whose oracle crashes, hangs or outgrows its memory, or calls infeasible a
problem that vexocbc's point satisfies exactly, has no verdict: it is
printed as skipped and does not fail the run.
"""
import math
import multiprocessing
import os
import random
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback
from multiprocessing.connection import wait

import numpy as np
from scipy.optimize import LinearConstraint, linprog, milp

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import nltool  # noqa: E402

INF = math.inf
OPTIMAL, INFEASIBLE, UNBOUNDED = "optimal", "infeasible", "unbounded"
TOL = 1e-6



def row_bounds(g, act, kind):
    """A row's bounds around its activity act at the chosen point: kind eq,
    le, ge or range, with slacks drawn from g."""
    s1, s2 = g.randint(0, 5), g.randint(0, 5)
    return ({"eq": act, "le": -INF, "ge": act - s1, "range": act - s1}[kind],
            {"eq": act, "le": act + s2, "ge": INF, "range": act + s2}[kind])

def generate(seed):
    """A random problem as a dict: A (row dicts), c, sense, bounds, nint
    (the last nint columns integer, the first nbv of them binary)."""
    g = random.Random(seed)
    big = g.random() < 0.05
    m = g.randint(20, 300) if big else g.randint(1, 12)
    n = max(1, int(m * g.uniform(0.5, 1.8))) if big else g.randint(1, 12)
    mip = g.random() < 0.35
    nint = g.randint(1, n) if mip else 0
    nbv = g.randint(0, nint) if mip else 0
    decimals = g.random() < 0.2
    # a third are mostly free columns in equalities, where the simplex
    # library's verdicts went wrong most often
    free_style = g.random() < 0.33

    def coef():
        if decimals:
            return round(g.uniform(-5, 5), 3) or 1.0
        return float(g.choice([-5, -4, -3, -2, -1, 1, 2, 3, 4, 5]))

    # A point the problem is built around, so that most are feasible.
    x0 = [float(g.randint(-4, 4)) for _ in range(n)]
    lo, hi = [], []
    for j in range(n):
        binary = n - nint <= j < n - nint + nbv
        if binary:
            x0[j] = float(g.randint(0, 1))
            lo.append(0.0)
            hi.append(1.0)
            continue
        if j >= n - nint:
            # an integer column without two bounds can make the search
            # endless (both libraries loop on integer equations without a
            # solution)
            kind = g.choice(["fixed", "boxed", "boxed"])
        else:
            kind = g.choice(["free"] * 4 if free_style and g.random() < 0.7
                            else ["free", "fixed", "boxed", "lower", "upper",
                                  "lower", "boxed"])
        a, b = x0[j] - g.randint(0, 4), x0[j] + g.randint(0, 4)
        lo.append({"free": -INF, "fixed": x0[j], "boxed": a, "lower": a,
                   "upper": -INF}[kind])
        hi.append({"free": INF, "fixed": x0[j], "boxed": b, "lower": INF,
                   "upper": b}[kind])
    feasible = g.random() < 0.75
    A, rlo, rhi = [], [], []
    for _ in range(m):
        k = g.randint(1, min(n, 2 + int(g.expovariate(0.5))))
        row = {j: coef() for j in g.sample(range(n), k)}
        act = sum(a * x0[j] for j, a in row.items())
        if not feasible and g.random() < 0.3:
            act += g.choice([-1, 1]) * g.randint(1, 9)
        kind = "eq" if free_style and g.random() < 0.6 else \
            g.choice(["eq", "le", "ge", "range", "le", "ge"])
        lo_i, hi_i = row_bounds(g, act, kind)
        A.append(row)
        rlo.append(lo_i)
        rhi.append(hi_i)
    has_obj = g.random() < (0.6 if free_style else 0.8)
    c = [float(g.randint(-5, 5)) if g.random() < 0.7 else 0.0
         for _ in range(n)] if has_obj else None
    return {"A": A, "rlo": rlo, "rhi": rhi, "lo": lo, "hi": hi, "c": c,
            "sense": g.randint(0, 1), "const": float(g.randint(-3, 3)),
            "nint": nint, "nbv": nbv}


STYLES = ("bigint", "equalities", "empty", "duplicates", "fixed", "scaled",
          "pairs")


def generate_pairs(g):
    """A few central columns and over a thousand free columns, each in one
    equation with a central column (vexocbc substitutes those out from
    1024 on), some of them in a few other rows too."""
    k = g.randint(1, 3)
    pairs = g.randint(1024, 1400)
    n = k + pairs
    x0 = [float(g.randint(-4, 4)) for _ in range(n)]
    lo = [x0[j] - g.randint(0, 4) if g.random() < 0.8 else -INF
          for j in range(k)] + [-INF] * pairs
    hi = [x0[j] + g.randint(0, 4) if g.random() < 0.8 else INF
          for j in range(k)] + [INF] * pairs
    A, rlo, rhi = [], [], []

    def row(r, kind):
        act = sum(a * x0[j] for j, a in r.items())
        s1, s2 = g.randint(0, 5), g.randint(0, 5)
        A.append(r)
        rlo.append({"eq": act, "le": -INF, "ge": act - s1}[kind])
        rhi.append({"eq": act, "le": act + s2, "ge": INF}[kind])

    for j in range(k, n):
        row({j: float(g.choice([-2, -1, 1, 3])),
             g.randrange(k): float(g.choice([-1, 1, 2]))}, "eq")
    for _ in range(g.randint(1, 5)):
        cols = g.sample(range(n), g.randint(2, 40))
        row({j: float(g.choice([-1, 1, 2])) for j in cols},
            g.choice(["eq", "le", "ge"]))
    c = [float(g.randint(-3, 3)) if g.random() < 0.3 else 0.0
         for _ in range(n)] if g.random() < 0.9 else None
    return {"A": A, "rlo": rlo, "rhi": rhi, "lo": lo, "hi": hi, "c": c,
            "sense": g.randint(0, 1), "const": 0.0, "nint": 0, "nbv": 0,
            "style": "pairs"}


def generate_extra(seed):
    """A problem of one of STYLES, the shapes generate() does not make:
    general integers with bounds and values up to 1e6 or 1e9; LPs of
    equations only, as many as columns or more; empty rows and columns;
    columns that repeat another's coefficients; problems where every
    column is fixed, by its bounds or by a one-term equation; coefficients
    from 1e-2 to 1e3 in one row; over a thousand free columns in two-term
    equations (generate_pairs)."""
    g = random.Random(seed)
    style = g.choice(STYLES)
    if style == "pairs":
        return generate_pairs(g)
    n = g.randint(1, 12)
    m = g.randint(1, 12)
    nint = 0
    if style == "bigint":
        nint = g.randint(1, n)
        span = g.choice([1e3, 1e6, 1e9])
        x0 = [float(g.randint(-int(span), int(span))) for _ in range(n)]
    else:
        x0 = [float(g.randint(-4, 4)) for _ in range(n)]
    if style == "equalities":
        m = g.randint(n, n + 4)
    lo, hi = [], []
    for j in range(n):
        if style == "fixed" and g.random() < 0.6:
            kind = "fixed"
        elif j >= n - nint:
            kind = g.choice(["fixed", "boxed", "boxed", "boxed"])
        else:
            kind = g.choice(["free", "free", "boxed", "lower", "upper",
                             "fixed"])
        w = g.choice([0, 1, 4, 1e3, 1e6]) if style == "bigint" else \
            g.randint(0, 4)
        a, b = x0[j] - g.randint(0, int(w)), x0[j] + g.randint(0, int(w))
        lo.append({"free": -INF, "fixed": x0[j], "boxed": a, "lower": a,
                   "upper": -INF}[kind])
        hi.append({"free": INF, "fixed": x0[j], "boxed": b, "lower": INF,
                   "upper": b}[kind])
    feasible = g.random() < 0.75

    def coef():
        if style == "scaled":
            # binary fractions, so that rows hold at the point exactly: with
            # decimals a row of 1e-4 and one of 1e4 on the same column made
            # a problem feasible only within the checks' tolerance (HiGHS:
            # infeasible, seed 11002174)
            # (from 2^-13 to 2^13 the optimum moved by more than the
            # check's tolerance when a point broke a bound by 1e-10)
            return (g.choice([-1, 1]) * g.randint(1, 9) *
                    2.0 ** g.randint(-6, 6))
        return float(g.choice([-5, -3, -2, -1, 1, 2, 3, 5]))

    A, rlo, rhi = [], [], []
    used = list(range(n))
    if style == "empty":
        # columns left out of every row
        used = g.sample(range(n), g.randint(max(1, n // 2), n))
    for i in range(m):
        if style == "empty" and g.random() < 0.3:
            row = {}
        elif style == "fixed" and i < n and g.random() < 0.5:
            row = {i: coef()}
        else:
            k = g.randint(1, min(len(used), 2 + int(g.expovariate(0.5))))
            row = {j: coef() for j in g.sample(used, k)}
        act = sum(a * x0[j] for j, a in row.items())
        if not feasible and g.random() < 0.3:
            act += g.choice([-1, 1]) * g.randint(1, 9)
        kind = "eq" if style in ("equalities", "fixed") or not row and \
            g.random() < 0.5 else g.choice(["eq", "le", "ge", "range"])
        lo_i, hi_i = row_bounds(g, act, kind)
        A.append(row)
        rlo.append(lo_i)
        rhi.append(hi_i)
    if style == "duplicates" and n > 1:
        # column j takes the coefficients of column k (times one factor)
        for _ in range(g.randint(1, n // 2 + 1)):
            j, k = g.sample(range(n), 2)
            f = g.choice([1.0, 1.0, -1.0, 2.0])
            for r in A:
                r.pop(j, None)
                if k in r:
                    r[j] = f * r[k]
            lo[j], hi[j] = min(lo[j], x0[j]), max(hi[j], x0[j])
        for i, r in enumerate(A):
            act = sum(a * x0[j] for j, a in r.items())
            rlo[i] = min(rlo[i], act) if rlo[i] > -INF else rlo[i]
            rhi[i] = max(rhi[i], act) if rhi[i] < INF else rhi[i]
    has_obj = g.random() < 0.85
    c = [float(g.randint(-5, 5)) if g.random() < 0.7 else 0.0
         for _ in range(n)] if has_obj else None
    return {"A": A, "rlo": rlo, "rhi": rhi, "lo": lo, "hi": hi, "c": c,
            "sense": g.randint(0, 1), "const": float(g.randint(-3, 3)),
            "nint": nint, "nbv": 0, "style": style}


def num(v):
    return repr(float(v))


def to_nl(p):
    """The text nl file of problem p."""
    n, m = len(p["lo"]), len(p["A"])
    nobj = 1 if p["c"] is not None else 0
    ranges = sum(1 for a, b in zip(p["rlo"], p["rhi"])
                 if -INF < a < b < INF)
    eqns = sum(1 for a, b in zip(p["rlo"], p["rhi"]) if a == b)
    nzc = sum(len(r) for r in p["A"])
    grad = [(j, a) for j, a in enumerate(p["c"] or []) if a != 0]
    out = ["g3 1 1 0", " %d %d %d %d %d" % (n, m, nobj, ranges, eqns),
           " 0 0", " 0 0", " 0 0 0", " 0 0 0 1",
           " %d %d 0 0 0" % (p["nbv"], p["nint"] - p["nbv"]),
           " %d %d" % (nzc, len(grad)), " 0 0", " 0 0 0 0 0"]
    for i in range(m):
        out += ["C%d" % i, "n0"]
    if nobj:
        out += ["O0 %d" % p["sense"], "n" + num(p["const"])]
    if m:
        out.append("r")
        out += [nltool.bound_text(a, b) for a, b in zip(p["rlo"], p["rhi"])]
    out.append("b")
    out += [nltool.bound_text(a, b) for a, b in zip(p["lo"], p["hi"])]
    counts = [0] * n
    for r in p["A"]:
        for j in r:
            counts[j] += 1
    out.append("k%d" % (n - 1))
    total = 0
    for j in range(n - 1):
        total += counts[j]
        out.append(str(total))
    for i, r in enumerate(p["A"]):
        if not r:
            continue
        out.append("J%d %d" % (i, len(r)))
        out += ["%d %s" % (j, num(a)) for j, a in sorted(r.items())]
    if nobj and grad:
        out.append("G0 %d" % len(grad))
        out += ["%d %s" % (j, num(a)) for j, a in grad]
    return "\n".join(out) + "\n"


def highs_run(p, costs, presolve):
    """One HiGHS run: (scipy status, objective or None, point or None)."""
    n, m = len(p["lo"]), len(p["A"])
    A = np.zeros((m, n))
    for i, r in enumerate(p["A"]):
        for j, a in r.items():
            A[i, j] = a
    k = -1.0 if p["sense"] else 1.0
    c = np.array(p["c"]) * k if costs and p["c"] is not None else np.zeros(n)
    integrality = np.zeros(n)
    integrality[n - p["nint"]:] = 1
    cons = [LinearConstraint(A, p["rlo"], p["rhi"])] if m else []
    options = {"presolve": presolve}
    if "style" in p and p["nint"]:
        # HiGHS stops a search within 1e-4 of the best by default: 2 short
        # of -684967 on seed 11004038 of the values up to 1e6
        options["mip_rel_gap"] = 0.0
    if p["nint"]:
        r = milp(c, integrality=integrality, constraints=cons,
                 bounds=(np.array(p["lo"]), np.array(p["hi"])),
                 options=options)
    else:
        # linprog's form: rows as <= and = parts
        ub, bub, eq, beq = [], [], [], []
        for i in range(m):
            if p["rlo"][i] == p["rhi"][i]:
                eq.append(A[i])
                beq.append(p["rlo"][i])
                continue
            if p["rhi"][i] < INF:
                ub.append(A[i])
                bub.append(p["rhi"][i])
            if p["rlo"][i] > -INF:
                ub.append(-A[i])
                bub.append(-p["rlo"][i])
        r = linprog(c, A_ub=np.array(ub) if ub else None, b_ub=bub or None,
                    A_eq=np.array(eq) if eq else None, b_eq=beq or None,
                    bounds=list(zip(p["lo"], p["hi"])), method="highs",
                    options=options)
    if r.status != 0 or r.x is None or not holds(p, list(r.x)):
        return r.status, None, None
    obj = k * r.fun + p["const"] if costs and p["c"] is not None else None
    return 0, obj, list(r.x)


def has_ray(p):
    """Whether the relaxation has an improving direction: a bounded LP
    (each step within [-1, 1]) whose optimum HiGHS finds reliably."""
    n, m = len(p["lo"]), len(p["A"])
    k = -1.0 if p["sense"] else 1.0
    ub, bub = [], []
    for i, r in enumerate(p["A"]):
        row = np.zeros(n)
        for j, a in r.items():
            row[j] = a
        if p["rhi"][i] < INF:
            ub.append(row)
            bub.append(0.0)
        if p["rlo"][i] > -INF:
            ub.append(-row)
            bub.append(0.0)
    bounds = [(0.0 if lo > -INF else -1.0, 0.0 if hi < INF else 1.0)
              for lo, hi in zip(p["lo"], p["hi"])]
    r = linprog(np.array(p["c"]) * k, A_ub=np.array(ub) if ub else None,
                b_ub=bub or None, bounds=bounds, method="highs")
    return r.status == 0 and r.fun < -1e-9


def highs(p):
    """HiGHS's verdict and objective (None without an objective).  The
    HiGHS of scipy 1.10 has faults of its own: with its presolve it calls
    some unbounded LPs infeasible and returns some MIP optima short of the
    best; without it, it returns a finite optimum of some unbounded MIPs.
    So the verdict is built from questions it answers reliably: whether a
    point exists (a point found and checked here, or "infeasible" from
    both runs), and whether the relaxation has an improving direction (a
    bounded LP; with rational data a MIP that has a point and such a
    direction is unbounded).  The optimum is the best checked point of the
    runs with and without its presolve."""
    runs = [highs_run(p, False, presolve) for presolve in (True, False)]
    if all(x is None for _, _, x in runs):
        if any(status == 2 for status, _, _ in runs):
            return INFEASIBLE, None
        return "undecided", None
    if p["c"] is None:
        return OPTIMAL, None
    if has_ray(p):
        return UNBOUNDED, None
    found = [highs_run(p, True, presolve)[1:] for presolve in (True, False)]
    found = [(obj, x) for obj, x in found if x is not None]
    if "style" in p:
        # Of the extra problems' points those that hold to 1e-12 of each
        # row's own size are taken first: on seed 11003239 a point 1.5e-8
        # off an equation of coefficient 0.002 (within TOL of 1) moved
        # another column by 7e-5 and the objective from 27 to 27.0047.
        exact = [(obj, x) for obj, x in found
                 if holds(p, x, tol=1e-12, floor=0.0)]
        found = exact or found
    k = -1.0 if p["sense"] else 1.0
    best = min((k * obj for obj, _ in found), default=None)
    return (OPTIMAL, k * best) if best is not None else ("undecided", None)


def holds(p, x, tol=TOL, floor=1.0):
    """Whether x satisfies every bound, row and integrality of p, each
    within tol of its size (at least floor)."""
    n = len(p["lo"])
    if len(x) != n:
        return False
    for j in range(n):
        if x[j] < p["lo"][j] - tol * max(floor, abs(p["lo"][j])) or \
           x[j] > p["hi"][j] + tol * max(floor, abs(p["hi"][j])):
            return False
        if j >= n - p["nint"] and abs(x[j] - round(x[j])) > tol:
            return False
    for r, a, b in zip(p["A"], p["rlo"], p["rhi"]):
        act = sum(v * x[j] for j, v in r.items())
        size = max(floor, sum(abs(v * x[j]) for j, v in r.items()))
        if act < a - tol * size or act > b + tol * size:
            return False
    return True


def duals_prove(p, x, y):
    """Whether the row prices y (d(objective)/d(row bound), as vexocbc
    writes them) prove x optimal for the linear program p: each price and
    each reduced cost has the sign its active bound allows, within TOL of
    the sizes involved.  The words of a failure, or None."""
    k = -1.0 if p["sense"] else 1.0
    n = len(p["lo"])
    if len(y) != len(p["A"]):
        return "%d row prices for %d rows" % (len(y), len(p["A"]))
    reduced = [k * (p["c"][j] if p["c"] else 0.0) for j in range(n)]
    size = [abs(v) for v in reduced]
    for i, r in enumerate(p["A"]):
        for j, a in r.items():
            reduced[j] -= k * y[i] * a
            size[j] += abs(y[i] * a)

    def at(v, b, scale):
        return abs(v - b) <= TOL * max(1.0, abs(b), scale)

    def allowed(price, v, lo, hi, scale, tol):
        # positive only at lo, negative only at hi (minimising terms)
        if price > tol and not at(v, lo, scale):
            return False
        return not (price < -tol and not at(v, hi, scale))

    for i, r in enumerate(p["A"]):
        act = sum(a * x[j] for j, a in r.items())
        scale = sum(abs(a * x[j]) for j, a in r.items())
        if not allowed(k * y[i], act, p["rlo"][i], p["rhi"][i], scale,
                       TOL * max(1.0, abs(y[i]))):
            return "row %d: price %r at %r in [%r, %r]" % (
                i, y[i], act, p["rlo"][i], p["rhi"][i])
    for j in range(n):
        if not allowed(reduced[j], x[j], p["lo"][j], p["hi"][j], 0.0,
                       TOL * max(1.0, size[j])):
            return "column %d: reduced cost %r at %r in [%r, %r]" % (
                j, k * reduced[j], x[j], p["lo"][j], p["hi"][j])
    return None


CODES = {0: OPTIMAL, 200: INFEASIBLE, 300: UNBOUNDED}


class OracleWrong(Exception):
    """The oracle's verdict is refuted: the seed has none."""


def check(args, conn=None):
    """Runs one seed; returns None or the disagreement in words.  Before it
    asks the oracle it tells the parent through conn, which times the
    oracle from then on."""
    vexocbc, seed, folder, extra = args
    p = (generate_extra if extra else generate)(seed)
    stub = os.path.join(folder, "s%d" % seed)
    with open(stub + ".nl", "w") as f:
        f.write(to_nl(p))
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    if "ASAN_OPTIONS" in os.environ:
        env["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"]
    # In a process group of its own, which the limit kills whole (the
    # search child with its driver).
    proc = subprocess.Popen([vexocbc, stub, "-VEXO"], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, env=env,
                            start_new_session=True)
    try:
        out, err = proc.communicate(timeout=120)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.communicate()
        return "seed %d: vexocbc ran over 120 seconds" % seed
    run = subprocess.CompletedProcess(proc.args, proc.returncode, out, err)
    if run.returncode != 0 or not os.path.exists(stub + ".sol"):
        return "seed %d: exit %d %r" % (seed, run.returncode, run.stderr)
    sol = nltool.read_sol(stub + ".sol")
    got = CODES.get(sol["code"], "code %d" % sol["code"])
    if conn is not None:
        conn.send(("oracle", seed))
    want, obj = oracle(p)
    why = None
    if got == OPTIMAL and want == INFEASIBLE and \
            holds(p, sol["x"], tol=1e-12, floor=0.0):
        # a point that holds exactly refutes the oracle (seed 13000343 of
        # --extra, integers near 1e6)
        raise OracleWrong("seed %d: HiGHS calls infeasible a problem that "
                          "vexocbc's point satisfies; no verdict" % seed)
    if got != want:
        why = "verdict %s, HiGHS %s" % (got, want)
    elif got == OPTIMAL:
        if not holds(p, sol["x"]):
            why = "point breaks a row or bound"
        elif obj is not None:
            mine = sum(a * v for a, v in zip(p["c"], sol["x"])) + p["const"]
            if abs(mine - obj) > TOL * max(1, abs(mine), abs(obj)):
                why = "objective %.17g, HiGHS %.17g" % (mine, obj)
            elif not p["nint"] and p["A"]:
                why = duals_prove(p, sol["x"], sol["y"])
    if why is None:
        os.remove(stub + ".nl")
        os.remove(stub + ".sol")
        return None
    return "seed %d (%s%s, %d rows): %s" % (
        seed, "MIP" if p["nint"] else "LP",
        " " + p["style"] if extra else "", len(p["A"]), why)


# How long the oracle may take on one problem before its process is taken
# for hung (the largest problems take it a few seconds), and the address
# space it may take (seed 11000780, a MIP of 10 rows, made HiGHS grow past
# 5 GiB within a minute; at the cap it ends the worker on std::bad_alloc).
ORACLE_SECONDS = 300
ORACLE_BYTES = 3 << 30


def oracle(p):
    """highs(p) with its address space capped at ORACLE_BYTES; the cap is
    lifted again for the next vexocbc run (a sanitizer build reserves far
    more address space than that)."""
    soft, hard = resource.getrlimit(resource.RLIMIT_AS)
    cap = ORACLE_BYTES if hard == resource.RLIM_INFINITY else \
        min(ORACLE_BYTES, hard)
    resource.setrlimit(resource.RLIMIT_AS, (cap, hard))
    try:
        return highs(p)
    finally:
        resource.setrlimit(resource.RLIMIT_AS, (soft, hard))


def serve(conn):
    """A worker process: checks each job the parent sends until None."""
    while True:
        job = conn.recv()
        if job is None:
            return
        try:
            conn.send(("done", check(job, conn)))
        except OracleWrong as e:
            conn.send(("skip", str(e)))
        except MemoryError:  # only the oracle runs under the cap
            conn.send(("skip", "seed %d: the oracle outgrew %d GiB; "
                       "no verdict" % (job[1], ORACLE_BYTES >> 30)))
        except Exception:  # a fault of this script: counted, not lost
            conn.send(("done", "seed %d: the check failed:\n%s" % (
                job[1], traceback.format_exc())))


class Worker:
    """A worker process, its end of the pipe, and the job it holds."""

    def __init__(self, ctx):
        self.conn, child = ctx.Pipe()
        self.proc = ctx.Process(target=serve, args=(child,), daemon=True)
        self.proc.start()
        child.close()
        self.job, self.deadline = None, None

    def give(self, job):
        self.job, self.deadline = job, None
        self.conn.send(job)

    def stop(self):
        if self.proc.is_alive():
            self.proc.kill()
        self.proc.join()
        self.conn.close()


def run_jobs(jobs, workers):
    """Checks every job in worker processes; returns (disagreements,
    skipped seeds in words).  The oracle is a library inside the worker:
    when it crashes the worker (HiGHS has ended the process on a C++
    exception) or runs over ORACLE_SECONDS, that seed is skipped, the
    worker replaced, and the run goes on."""
    ctx = multiprocessing.get_context("fork")
    todo = list(reversed(jobs))
    bad, skipped = [], []
    busy = []
    for _ in range(min(workers, len(jobs))):
        w = Worker(ctx)
        w.give(todo.pop())
        busy.append(w)
    try:
        while busy:
            now = time.monotonic()
            due = [w.deadline for w in busy if w.deadline is not None]
            wait([w.conn for w in busy] + [w.proc.sentinel for w in busy],
                 timeout=max(0.0, min(due) - now) if due else None)
            for i, w in enumerate(busy):
                seed = w.job[1]
                try:
                    while w.job is not None and w.conn.poll():
                        msg = w.conn.recv()
                        if msg[0] == "oracle":
                            w.deadline = time.monotonic() + ORACLE_SECONDS
                        else:
                            if msg[1]:
                                (skipped if msg[0] == "skip" else
                                 bad).append(msg[1])
                            w.job = None
                except (EOFError, OSError):
                    pass
                if w.job is not None:
                    oracle = w.deadline is not None
                    if not w.proc.is_alive():
                        code = w.proc.exitcode
                        lost = "%s died (%s)" % (
                            "the oracle" if oracle else "the worker",
                            "signal %d" % -code if code < 0 else
                            "exit %d" % code)
                    elif oracle and time.monotonic() >= w.deadline:
                        lost = "the oracle ran over %d seconds" % \
                            ORACLE_SECONDS
                    else:
                        continue
                    # only the oracle's faults leave a seed unjudged
                    if oracle:
                        skipped.append("seed %d: %s; no verdict" %
                                       (seed, lost))
                    else:
                        bad.append("seed %d: %s" % (seed, lost))
                    w.stop()
                    w = busy[i] = Worker(ctx)
                if todo:
                    w.give(todo.pop())
            for w in [w for w in busy if w.job is None]:
                w.conn.send(None)
                w.proc.join()
                w.conn.close()
            busy = [w for w in busy if w.job is not None]
    finally:
        for w in busy:
            w.stop()
    return bad, skipped


def main():
    args = [a for a in sys.argv[1:] if a != "--extra"]
    extra = len(args) < len(sys.argv) - 1
    vexocbc = os.path.abspath(args[0])
    first, count = int(args[1]), int(args[2])
    workers = int(args[3]) if len(args) > 3 else 1
    folder = tempfile.mkdtemp(prefix="difftest.")
    jobs = [(vexocbc, s, folder, extra) for s in range(first, first + count)]
    bad, skipped = run_jobs(jobs, max(1, workers))
    for s in sorted(skipped):
        print("SKIPPED:", s)
    for f in sorted(bad):
        print("DISAGREE:", f)
    print("%sseeds %d..%d: %d problems, %d disagreements%s%s" % (
        "--extra " if extra else "", first, first + count - 1, count, len(bad),
        ", %d skipped" % len(skipped) if skipped else "",
        " (files in %s)" % folder if bad else ""))
    if not bad:
        shutil.rmtree(folder)
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
