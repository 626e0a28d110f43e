#!/usr/bin/env python3
"""A linear (or mixed-integer) problem in free MPS, as `glpsol --wfreemps`
writes it, as a text nl file that vexocbc reads: the benchmark's route
from models vexo does not read to the same problem for both solvers.

    mps2nl.py <in.mps> <out.nl> [<out.mps>]

With <out.mps> the same problem is written back as free MPS with its
columns in the nl file's order, so that a solver of MPS files meets the
columns in the same order as vexocbc (the order steers a branch-and-cut
search).

Columns go continuous first, then binary, then other integer ones (the
order the nl file needs); rows keep their order; the first N row is the
objective (minimised), its RHS entry the negated constant.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "tests", "vexocbc"))
import nltool  # noqa: E402

INF = math.inf


def read_mps(path):
    rows, kinds, obj_row = {}, [], None
    cols, col_names, ints = {}, [], set()
    rhs, ranges, lo, hi = {}, {}, {}, {}
    section, integer = None, False
    for line in open(path):
        if line.startswith("*") or not line.strip():
            continue
        if not line[0].isspace():
            section = line.split()[0]
            continue
        f = line.split()
        if section == "ROWS":
            kind, name = f
            if kind == "N":
                if obj_row is None:
                    obj_row = name
                continue
            rows[name] = len(kinds)
            kinds.append(kind)
        elif section == "COLUMNS":
            if len(f) >= 3 and f[1] == "'MARKER'":
                integer = f[2] == "'INTORG'"
                continue
            name = f[0]
            if name not in cols:
                cols[name] = {}
                col_names.append(name)
                if integer:
                    ints.add(name)
            for r, v in zip(f[1::2], f[2::2]):
                cols[name][r] = cols[name].get(r, 0.0) + float(v)
        elif section in ("RHS", "RANGES"):
            target = rhs if section == "RHS" else ranges
            for r, v in zip(f[1::2], f[2::2]):
                target[r] = float(v)
        elif section == "BOUNDS":
            kind, name = f[0], f[2]
            v = float(f[3]) if len(f) > 3 else 0.0
            if kind in ("UP", "UI"):
                hi[name] = v
                if v < 0 and lo.get(name, 0.0) == 0.0:
                    lo[name] = -INF
            elif kind in ("LO", "LI"):
                lo[name] = v
            elif kind == "FX":
                lo[name] = hi[name] = v
            elif kind == "FR":
                lo[name], hi[name] = -INF, INF
            elif kind == "MI":
                lo[name] = -INF
            elif kind == "PL":
                hi[name] = INF
            elif kind == "BV":
                lo[name], hi[name] = 0.0, 1.0
                ints.add(name)
            if kind in ("UI", "LI"):
                ints.add(name)
    m = len(kinds)
    row_lo, row_hi = [-INF] * m, [INF] * m
    for name, i in rows.items():
        b, k, r = rhs.get(name, 0.0), kinds[i], ranges.get(name)
        if k == "E":
            row_lo[i] = row_hi[i] = b
            if r is not None:
                if r > 0:
                    row_hi[i] = b + r
                else:
                    row_lo[i] = b + r
        elif k == "L":
            row_hi[i] = b
            if r is not None:
                row_lo[i] = b - abs(r)
        else:
            row_lo[i] = b
            if r is not None:
                row_hi[i] = b + abs(r)
    bounds = {n: (lo.get(n, 0.0), hi.get(n, INF)) for n in col_names}
    return {"rows": rows, "obj_row": obj_row, "cols": cols,
            "names": col_names, "ints": ints, "bounds": bounds,
            "row_lo": row_lo, "row_hi": row_hi,
            "const": -rhs.get(obj_row, 0.0)}


def num(v):
    return repr(float(v))


def nl_order(p):
    """Continuous columns, then binary, then other integer ones, each in
    file order; and the counts of the last two."""
    names = p["names"]
    binary = [n for n in names if n in p["ints"] and
              p["bounds"][n] == (0.0, 1.0)]
    other = [n for n in names if n in p["ints"] and n not in binary]
    cont = [n for n in names if n not in p["ints"]]
    return cont + binary + other, len(binary), len(other)


def write_nl(p, path):
    order, nbv, niv = nl_order(p)
    m, n = len(p["row_lo"]), len(order)
    jac = [[] for _ in range(m)]
    grad = []
    counts = []
    for j, name in enumerate(order):
        c = 0
        for r, v in p["cols"][name].items():
            if r == p["obj_row"]:
                grad.append((j, v))
            elif r in p["rows"]:
                jac[p["rows"][r]].append((j, v))
                c += 1
        counts.append(c)
    ranges = sum(1 for a, b in zip(p["row_lo"], p["row_hi"])
                 if -INF < a < b < INF)
    eqns = sum(1 for a, b in zip(p["row_lo"], p["row_hi"]) if a == b)
    out = ["g3 1 1 0", " %d %d 1 %d %d" % (n, m, ranges, eqns), " 0 0",
           " 0 0", " 0 0 0", " 0 0 0 1",
           " %d %d 0 0 0" % (nbv, niv),
           " %d %d" % (sum(counts), len(grad)), " 0 0", " 0 0 0 0 0"]
    for i in range(m):
        out += ["C%d" % i, "n0"]
    out += ["O0 0", "n" + num(p["const"])]
    if m:
        out.append("r")
        out += [nltool.bound_text(a, b)
                for a, b in zip(p["row_lo"], p["row_hi"])]
    out.append("b")
    out += [nltool.bound_text(*p["bounds"][name]) for name in order]
    out.append("k%d" % (n - 1))
    total = 0
    for j in range(n - 1):
        total += counts[j]
        out.append(str(total))
    for i, terms in enumerate(jac):
        if terms:
            out.append("J%d %d" % (i, len(terms)))
            out += ["%d %s" % (j, num(v)) for j, v in terms]
    if grad:
        out.append("G0 %d" % len(grad))
        out += ["%d %s" % (j, num(v)) for j, v in grad]
    open(path, "w").write("\n".join(out) + "\n")


def write_mps(p, path):
    order, nbv, niv = nl_order(p)
    names = [r for r, _ in sorted(p["rows"].items(), key=lambda t: t[1])]
    kinds = {}
    for name, i in p["rows"].items():
        a, b = p["row_lo"][i], p["row_hi"][i]
        kinds[name] = "E" if a == b else "L" if a == -INF else \
            "G" if b == INF else "L"
    out = ["NAME reordered", "ROWS", " N obj"]
    out += [" %s %s" % (kinds[r], r) for r in names]
    out.append("COLUMNS")
    first_int = len(order) - nbv - niv
    for j, c in enumerate(order):
        if j == first_int:
            out.append(" M1 'MARKER' 'INTORG'")
        terms = [(r, v) for r, v in p["cols"][c].items()
                 if r == p["obj_row"] or r in p["rows"]]
        out += [" %s %s %r" % (c, "obj" if r == p["obj_row"] else r, v)
                for r, v in terms or [(p["obj_row"], 0.0)]]
    if first_int < len(order):
        out.append(" M2 'MARKER' 'INTEND'")
    out.append("RHS")
    if p["const"]:
        out.append(" RHS obj %r" % -p["const"])
    for r in names:
        i = p["rows"][r]
        a, b = p["row_lo"][i], p["row_hi"][i]
        v = b if kinds[r] == "L" and b < INF else a
        if v not in (INF, -INF) and v != 0:
            out.append(" RHS %s %r" % (r, v))
    out.append("RANGES")
    for r in names:
        i = p["rows"][r]
        a, b = p["row_lo"][i], p["row_hi"][i]
        if -INF < a < b < INF:
            out.append(" RNG %s %r" % (r, b - a))
    out.append("BOUNDS")
    for c in order:
        a, b = p["bounds"][c]
        if a == b:
            out.append(" FX BND %s %r" % (c, a))
            continue
        if a == -INF and b == INF:
            out.append(" FR BND %s" % c)
            continue
        out.append(" MI BND %s" % c if a == -INF else
                   " LO BND %s %r" % (c, a))
        out.append(" PL BND %s" % c if b == INF else
                   " UP BND %s %r" % (c, b))
    out.append("ENDATA")
    open(path, "w").write("\n".join(out) + "\n")


if __name__ == "__main__":
    problem = read_mps(sys.argv[1])
    write_nl(problem, sys.argv[2])
    if len(sys.argv) > 3:
        write_mps(problem, sys.argv[3])
