#!/bin/sh
# The default solver vexocbc beside the branch-and-cut library's own
# program `cbc` (on the MPS file of the same problem) and `glpsol` (on the
# same model in GNU MathProg), in processor seconds (user and system, the
# children included), each run once:
#   free      one free column in every row, 2^e - 1 rows (e = 12 .. 20):
#             Mean = 2^(e-1)
#   transport, slices   the LP families of bench/lp at about 10^5 and 10^6
#             nonzeros
#   pentomino, hashi, tsp, jssp   integer examples of Debian's glpk-utils:
#             glpsol writes them as free MPS, bench/mps2nl.py as nl and as
#             MPS again with the columns in the nl file's order (integer
#             columns last), which cbc reads
#   facility  bench/lp/facility.mod with 50 sites and 50 customers
# vexo writes the nl and MPS files of the first three kinds in one run
# (its presolve applied to both).  The last column is vexocbc's time over
# the faster of the others; "obj" is vexocbc's objective, and a row whose
# objectives differ is marked "DIFFER".
#
#   sh bench/solve_bench.sh [vexo]        (default build/release/vexo)
#   TIMEOUT=<s> limits each run (default 300); FREE_TO=<e> ends the free
#   family at 2^e - 1 rows (default 20); QUICK=1 runs the smallest size of
#   each family only.
# cbc comes from Debian's coinor-cbc, glpsol from glpk-utils.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/glpsol_setup.sh"
vexocbc=$(dirname "$vexo")/vexocbc
limit=${TIMEOUT:-300}
examples=/usr/share/doc/glpk-utils/examples
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"

# cpu_of command...: runs it under the time limit; prints its processor
# seconds, or ">limit" when it ran over, "-" when it failed.
cpu_of() {
  /usr/bin/time -f "%U %S" -o t.txt timeout "$limit" "$@" >run.out 2>&1
  case $? in
    0) tail -1 t.txt | awk '{ printf "%.2f", $1 + $2 }' ;;
    124) printf ">%s" "$limit" ;;
    *) printf -- "-" ;;
  esac
}

# The objective of the last run: of vexocbc's solution file, of cbc's and
# glpsol's output.
sol_obj() { sed -n '1s/.*objective \([^ ]*\).*/\1/p' "$1"; }
cbc_obj() {
  awk '/^Objective value:/ { print $3 + 0 }
       /^Optimal - objective value/ { print $5 + 0 }' run.out
}
glp_obj() { awk '/^Objective:/ { print $4 + 0 }' run.out; }

# row family size nonzeros stub mps: vexocbc on stub.nl, cbc on the file
# mps, and glpsol by the command in glp_cmd (none when empty).
row() {
  v=$(cpu_of "$vexocbc" "$4" -VEXO)
  vo=$(sol_obj "$4.sol")
  c=$(cpu_of cbc "$5" -solve -quit)
  co=$(cbc_obj)
  if [ -n "$glp_cmd" ]; then
    g=$(cpu_of $glp_cmd)
    go=$(glp_obj)
  else
    g=- go=
  fi
  echo "$1 $2 $3 $v $c $g ${vo:--} ${co:--} ${go:--}" | awk '{
    best = ""
    if ($5 ~ /^[0-9.]+$/) best = $5
    if ($6 ~ /^[0-9.]+$/ && (best == "" || $6 < best)) best = $6
    r = ($4 ~ /^[0-9.]+$/ && best != "") ? sprintf("%.2f", $4 / (best > 0.01 ? best : 0.01)) : "-"
    same = "ok"
    for (k = 8; k <= 9; ++k)
      if ($k != "-" && $7 != "-" && ($k - $7 > 1e-6 * (1 + ($7 < 0 ? -$7 : $7)) || $7 - $k > 1e-6 * (1 + ($7 < 0 ? -$7 : $7)))) same = "DIFFER"
    printf "%-10s %-16s %9s %9s %9s %9s %7s  %s %s\n", $1, $2, $3, $4, $5, $6, r, $7, same
  }'
}

# vexo_write model-file "data statements" stub: the files stub.nl and
# stub_m.mps of the model (a write removes the files of its stub that it
# does not write, so the two have stubs of their own); prints the
# nonzeros (rows and objective).
vexo_write() {
  printf 'model %s;\ndata; %s\nmodel;\noption show_stats 1;\nwrite g%s;\nwrite m%s_m;\n' \
    "$1" "$2" "$3" "$3" >w.run
  "$vexo" w.run >w.out 2>&1 || { echo "vexo failed:" >&2; tail -3 w.out >&2; }
  awk '/constraints, all linear;/ { n += $(NF-1) }
       /linear objective;/ { n += $(NF-1) } END { print n + 0 }' w.out
}

printf '%-10s %-16s %9s %9s %9s %9s %7s  %s\n' family size nonzeros vexocbc \
  cbc glpsol ratio "objective"

cat >free.mod <<'EOF'
param e;
set S := {1..2**e-1};
var Mean; var E{S};
s: sum{z in S} E[z] = 0;
v{z in S}: Mean + E[z] = z;
minimize o: Mean;
EOF
cat >free_glpk.mod <<'EOF'
param e;
set S := 1..2**e-1;
var Mean; var E{S};
s.t. s: sum{z in S} E[z] = 0;
s.t. v{z in S}: Mean + E[z] = z;
minimize o: Mean;
end;
EOF
e=12
while [ "$e" -le "${FREE_TO:-20}" ]; do
  nnz=$(vexo_write free.mod "param e := $e;" f)
  printf 'data;\nparam e := %s;\nend;\n' "$e" >f.dat
  glp_cmd="glpsol -m free_glpk.mod -d f.dat"
  row free "e=$e" "$nnz" f f_m.mps
  [ "${QUICK:-0}" = 1 ] && break
  e=$((e + 2))
done

lp_family() {  # family label "data statements"
  nnz=$(vexo_write "$here/lp/$1.mod" "$3" s)
  printf 'data;\n%s\nend;\n' "$3" >s.dat
  glp_cmd="glpsol -m $here/lp/$1_glpk.mod -d s.dat"
  row "$1" "$2" "$nnz" s s_m.mps
}
lp_family transport "m=100,n=333" "param m := 100; param n := 333;"
[ "${QUICK:-0}" = 1 ] ||
  lp_family transport "m=1000,n=333" "param m := 1000; param n := 333;"
lp_family slices "N=3333" "param N := 3333;"
[ "${QUICK:-0}" = 1 ] || lp_family slices "N=33333" "param N := 33333;"

glp_cmd=
for m in pentomino hashi tsp jssp; do
  [ -f "$examples/$m.mod" ] || { echo "no $examples/$m.mod" >&2; continue; }
  glpsol --check -m "$examples/$m.mod" --wfreemps "$m.mps" >/dev/null 2>&1
  python3 "$here/mps2nl.py" "$m.mps" "$m.nl" "${m}_r.mps"
  nnz=$(awk '/Non-zeros:/ { print $3 }' "$m.mps")
  row "$m" example "$nnz" "$m" "${m}_r.mps"
done
nnz=$(vexo_write "$here/lp/facility.mod" "param F := 50; param C := 50;" fa)
row facility "F=50,C=50" "$nnz" fa fa_m.mps
