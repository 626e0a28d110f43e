# Uncapacitated minimum-cost flow on a circulant graph: each node sends
# along two arcs and receives along two, so that no row bounds a
# variable and presolve has nothing to find.
param n integer > 2;
set N := 1..n;
set A := setof {i in N, d in 1..2} (i, (i + d - 1) mod n + 1);
param c {(i,j) in A} := 1 + (7 * i + 3 * j) mod 11;
param b {i in N} := if i = 1 then -5 else if i = n then 5 else 0;
var x {A} >= 0;
minimize cost: sum {(i,j) in A} c[i,j] * x[i,j];
s.t. bal {k in N}:
  sum {(i,k) in A} x[i,k] - sum {(k,j) in A} x[k,j] = b[k];
