"""The models of bench/lp built with PuLP and written as an MPS file, for
bench/speed_bench.sh (Debian's python3-pulp under /usr/bin/python3).

    python3 pulp_models.py transport m n | facility F C | slices N  file.mps
"""
import sys

import pulp


def transport(m, n):
    p = pulp.LpProblem("transport", pulp.LpMinimize)
    O, D = range(1, m + 1), range(1, n + 1)
    x = {(i, j): pulp.LpVariable(f"x_{i}_{j}", lowBound=0) for i in O for j in D}
    p += pulp.lpSum((1 + (7 * i + 13 * j) % 97) * x[i, j] for i in O for j in D)
    for i in O:
        p += pulp.lpSum(x[i, j] for j in D) <= n * (2 + i % 3), f"ship_{i}"
    for j in D:
        p += pulp.lpSum(x[i, j] for i in O) >= m, f"meet_{j}"
    return p


def facility(F, C):
    p = pulp.LpProblem("facility", pulp.LpMinimize)
    S, K = range(1, F + 1), range(1, C + 1)
    op = {f: pulp.LpVariable(f"open_{f}", cat="Binary") for f in S}
    y = {(f, c): pulp.LpVariable(f"y_{f}_{c}", lowBound=0) for f in S for c in K}
    p += pulp.lpSum((100 + (37 * f) % 50) * op[f] for f in S) + pulp.lpSum(
        (1 + (7 * f + 13 * c) % 29) * y[f, c] for f in S for c in K)
    for c in K:
        p += pulp.lpSum(y[f, c] for f in S) == 1, f"serve_{c}"
    for f in S:
        for c in K:
            p += y[f, c] - op[f] <= 0, f"link_{f}_{c}"
    return p


def slices(N):
    p = pulp.LpProblem("slices", pulp.LpMinimize)
    E = sorted({(i, 1 + (i * k * 7919 + k * 104729) % N)
                for i in range(1, N + 1) for k in range(1, 11)})
    x = {e: pulp.LpVariable(f"x_{e[0]}_{e[1]}", lowBound=0, upBound=10) for e in E}
    p += pulp.lpSum((1 + (i + 3 * j) % 17) * x[i, j] for (i, j) in E)
    out = {i: [] for i in range(1, N + 1)}
    into = {i: [] for i in range(1, N + 1)}
    for (i, j) in E:
        out[i].append(x[i, j])
        into[j].append(x[i, j])
    for i in range(1, N + 1):
        p += pulp.lpSum(out[i]) <= 10, f"out_{i}"
        p += pulp.lpSum(into[i]) >= 1, f"into_{i}"
    return p


if __name__ == "__main__":
    fam, args, out = sys.argv[1], [int(a) for a in sys.argv[2:-1]], sys.argv[-1]
    globals()[fam](*args).writeMPS(out)
