#!/usr/bin/env python3
"""Presolve on seeded random LPs with decimal data, against scipy's HiGHS.

Each problem is built around a point x0 of short decimals (as doubles)
with decimal coefficients; many columns are fixed, so presolve folds them
into the rows' bounds, and many rows are tight at x0: a bound is the
double next to the row's exact activity on the side that keeps x0
feasible (or that activity itself when it is a double), some are the
nearest double (x0 may then miss them by a rounding error).  The test
computes every row's activity at x0 in rational arithmetic
(fractions.Fraction on the very doubles) and holds:

- presolve never calls infeasible a problem that x0 satisfies exactly;
- a problem the translator solves has HiGHS's verdict (optimal or
  unbounded) and, optimal, its objective within 1e-6 relative;
- where HiGHS finds a problem infeasible, the translator does not solve
  it.

    decimal_difftest.py <vexo> <first seed> <count> [workers]

Exit code 1 when any problem fails; each failure is printed with its seed
and its model.
"""
import math
import os
import random
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from fractions import Fraction

import numpy as np
from scipy.optimize import linprog

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from group_run import run_group  # noqa: E402

INF = math.inf


def dec(g, lo, hi, places):
    """A short decimal in [lo, hi] as the double it names."""
    return float(f"{g.uniform(lo, hi):.{places}f}")


def down(q):
    """The largest double not above the rational q."""
    f = float(q)
    return f if Fraction(f) <= q else math.nextafter(f, -INF)


def up(q):
    f = float(q)
    return f if Fraction(f) >= q else math.nextafter(f, INF)


def generate(seed):
    g = random.Random(seed)
    n, m = g.randint(1, 7), g.randint(1, 7)
    places = g.choice([1, 2, 2, 3])
    x0 = [dec(g, -5, 5, places) for _ in range(n)]
    lo, hi = [], []
    for j in range(n):
        kind = g.choice(["fixed", "fixed", "fixed", "boxed", "lower", "free"])
        a, b = dec(g, 0, 3, places), dec(g, 0, 3, places)
        lo.append({"fixed": x0[j], "boxed": x0[j] - a, "lower": x0[j] - a,
                   "free": -INF}[kind])
        hi.append({"fixed": x0[j], "boxed": x0[j] + b, "lower": INF,
                   "free": INF}[kind])
    rows = []
    for _ in range(m):
        k = g.randint(1, n)
        row = {}
        for j in g.sample(range(n), k):
            row[j] = dec(g, -3, 3, places) or 1.0
        act = sum(Fraction(a) * Fraction(x0[j]) for j, a in row.items())
        kind = g.choice(["ge", "le", "eq", "eq", "near", "slack"])
        if kind == "ge":
            rl, ru = down(act), INF
        elif kind == "le":
            rl, ru = -INF, up(act)
        elif kind == "eq":
            rl, ru = down(act), up(act)
        elif kind == "near":
            rl = ru = float(act)
        else:
            rl, ru = down(act) - g.randint(0, 3), up(act) + g.randint(0, 3)
        rows.append((row, rl, ru))
    c = [dec(g, -2, 2, 1) for _ in range(n)] if g.random() < 0.8 else None
    return {"x0": x0, "lo": lo, "hi": hi, "rows": rows, "c": c,
            "sense": g.choice(["minimize", "maximize"])}


def exact_point(p):
    """Whether x0 satisfies every row and bound in rational arithmetic."""
    x = [Fraction(v) for v in p["x0"]]
    for j, v in enumerate(x):
        if v < p["lo"][j] or v > p["hi"][j]:
            return False
    for row, rl, ru in p["rows"]:
        act = sum(Fraction(a) * x[j] for j, a in row.items())
        if (rl > -INF and act < Fraction(rl)) or (ru < INF and act > Fraction(ru)):
            return False
    return True


def num(v):
    return "Infinity" if v == INF else "-Infinity" if v == -INF else repr(v)


def model(p, seed):
    """The problem as commands after a reset, its results printed after a
    line naming the seed."""
    out = ["reset;"]
    for j, (l, u) in enumerate(zip(p["lo"], p["hi"])):
        out.append(f"var x{j} >= {num(l)} <= {num(u)};")
    for i, (row, rl, ru) in enumerate(p["rows"]):
        body = " + ".join(f"{a!r}*x{j}" for j, a in row.items())
        out.append(f"s.t. r{i}: {num(rl)} <= {body} <= {num(ru)};")
    if p["c"]:
        body = " + ".join(f"{a!r}*x{j}" for j, a in enumerate(p["c"]))
        out.append(f"{p['sense']} o: {body};")
    out.append("solve;")
    out.append(f'printf "SEED {seed} %s\\n", solve_result;')
    if p["c"]:
        out.append('printf "OBJ %.17g\\n", o;')
    out.append('printf "MSG<<%s>>\\n", _presolve_messages;')
    return "\n".join(out) + "\n"


def highs(p):
    n = len(p["lo"])
    rows = p["rows"]
    A = np.zeros((len(rows), n))
    for i, (row, _, _) in enumerate(rows):
        for j, a in row.items():
            A[i, j] = a
    c = np.array(p["c"] or [0.0] * n)
    sign = -1.0 if p["sense"] == "maximize" else 1.0
    A_ub, b_ub = [], []
    for i, (_, rl, ru) in enumerate(rows):
        if ru < INF:
            A_ub.append(A[i]); b_ub.append(ru)
        if rl > -INF:
            A_ub.append(-A[i]); b_ub.append(-rl)
    r = linprog(sign * c, A_ub=np.array(A_ub) if A_ub else None,
                b_ub=np.array(b_ub) if b_ub else None,
                bounds=list(zip([None if v == -INF else v for v in p["lo"]],
                                [None if v == INF else v for v in p["hi"]])),
                method="highs")
    if r.status == 2:
        return "infeasible", None
    if r.status == 3:
        return "unbounded", None
    if r.status != 0:
        return "other", None
    return "optimal", sign * r.fun


# What presolve reports of a problem it finds infeasible.
INFEASIBLE = ("cannot hold", "all variables eliminated",
              "impossible deduced bounds", "inconsistent bounds",
              "no variables, but", "deduced bounds require")


def results(text):
    """Per seed: the solve result, the objective and presolve's messages."""
    res, seed = {}, None
    lines = iter(text.splitlines(keepends=True))
    for line in lines:
        if line.startswith("SEED "):
            _, s, r = line.split()
            seed = int(s)
            res[seed] = [r, None, ""]
        elif line.startswith("OBJ ") and seed is not None:
            res[seed][1] = float(line.split()[1])
        elif line.startswith("MSG<<") and seed is not None:
            msg = line[5:]
            while not msg.rstrip("\n").endswith(">>"):
                msg += next(lines, ">>")
            res[seed][2] = msg.rstrip("\n")[:-2]
    return res


def check(seed, p, res):
    """The failures of one problem (a list of texts)."""
    exact = exact_point(p)
    verdict, hobj = highs(p)
    if verdict == "infeasible" and exact:
        # HiGHS's infeasible-or-unbounded: x0 is a point
        verdict = "unbounded"
    if seed not in res:
        return exact, False, ["no result"]
    result, obj, msg = res[seed]
    psi = any(t in msg for t in INFEASIBLE)
    bad = []
    if psi and exact:
        bad.append("presolve calls infeasible a problem that x0 satisfies "
                   "exactly")
    elif psi and verdict != "infeasible" and \
            "Setting $presolve_eps >= " not in msg:
        bad.append("infeasible by a rounding error, but no hint")
    if result == "solved":
        if verdict == "infeasible":
            bad.append("solved, but HiGHS finds it infeasible")
        elif verdict == "optimal" and p["c"] and obj is not None and \
                abs(obj - hobj) > 1e-6 * max(1.0, abs(hobj)):
            bad.append(f"objective {obj!r}, HiGHS {hobj!r}")
    elif result == "unbounded":
        if verdict != "unbounded":
            bad.append(f"unbounded, HiGHS {verdict}")
    elif result in ("infeasible", "refused"):
        if not psi and verdict != "infeasible":
            bad.append(f"infeasible, HiGHS {verdict}")
    else:
        bad.append(f"result {result}, HiGHS {verdict}")
    return exact, psi, bad


def run_chunk(vexo, seeds, tmp):
    """One session solves the problems of seeds one after another.  A solve
    that presolve refuses ends the session with an error: its seed gets the
    result "refused" and presolve's messages from the error stream, and a
    new session takes the seeds after it."""
    probs = {s: generate(s) for s in seeds}
    res, todo = {}, list(seeds)
    while todo:
        path = os.path.join(tmp, f"p{todo[0]}.run")
        with open(path, "w") as f:
            f.write("".join(model(probs[s], s) for s in todo))
        r = run_group([vexo, path], 600)
        got = results(r.stdout)
        res.update(got)
        k = 0
        while k < len(todo) and todo[k] in got:
            k += 1
        if k < len(todo):
            res[todo[k]] = ["refused", None, r.stderr]
            k += 1
        todo = todo[k:]
    out = []
    for s in seeds:
        exact, psi, bad = check(s, probs[s], res)
        out.append((s, exact, psi, bad, model(probs[s], s), res[s][2]))
    return out


def main():
    vexo, first, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    workers = int(sys.argv[4]) if len(sys.argv) > 4 else 4
    failed = exact_n = infeasible_n = 0
    with tempfile.TemporaryDirectory() as tmp, \
            ThreadPoolExecutor(workers) as pool:
        seeds = list(range(first, first + count))
        chunks = [seeds[k:k + 25] for k in range(0, count, 25)]
        for seed, exact, psi, bad, text, out in (
                x for c in pool.map(lambda c: run_chunk(vexo, c, tmp), chunks)
                for x in c):
            exact_n += exact
            infeasible_n += psi
            if bad:
                failed += 1
                print(f"seed {seed}: " + "; ".join(bad))
                print(text + "----\n" + out)
    print(f"{count} problems (seeds {first}..{first + count - 1}): "
          f"{exact_n} with an exact point, {infeasible_n} called infeasible "
          f"by presolve, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
