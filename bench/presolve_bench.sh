#!/bin/sh
# Presolve beside generation on the linear families of bench/lp: each
# model generated, collected and written (binary nl) with presolve 0 and
# with presolve 10, the two levels alternately, REPEAT times each (default
# 3).  Each row: family, sizes, nonzeros, the processor seconds of the
# generation phase and of the presolve phase at levels 0 and 10 as option
# times reports them (user, and user with system), the least of the
# repeats each, presolve's share (what level 10 adds to the presolve
# phase, over the generation phase) in user and in total seconds, the
# growth of that addition over the previous size, and the bytes per
# nonzero presolve adds to the peak resident size (level 10's peak less
# level 0's, least of the repeats).  User time is the steadier part: where
# fresh pages are slow to come (a virtual machine whose host backs them
# lazily), system time moves with the machine.
#
#   sh bench/presolve_bench.sh [vexo]       (default build/release/vexo)
#   REPEAT=5 FAMILIES="transport facility" sh bench/presolve_bench.sh
set -u
here=$(cd "$(dirname "$0")" && pwd)
vexo=${1:-$here/../build/release/vexo}
[ -x "$vexo" ] || { echo "no vexo at $vexo (make release)" >&2; exit 1; }
# The runs happen in a scratch folder: a relative path is made absolute.
vexo=$(cd "$(dirname "$vexo")" && pwd)/$(basename "$vexo")
repeat=${REPEAT:-3}
families=${FAMILIES:-transport slices facility flow}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"

# once family "data" level: appends "nonzeros gen_user gen_total
# presolve_user presolve_total peak_kB" to r.$3 (seconds; total: user and
# system)
once() {
  cat >v.run <<RUN
model $here/lp/$1.mod;
data; $2
model;
option times 1, show_stats 1, presolve $3;
write bstub;
RUN
  /usr/bin/time -f '%M' -o v.time "$vexo" v.run >v.out 2>v.err ||
    { echo "vexo failed:" >&2; tail v.err >&2; }
  nnz=$(awk '/constraints, all linear;/ { n += $(NF-1) }
             /linear objective;/ { n += $(NF-1) } END { print n + 0 }' v.out)
  # Phase lines: "#genmod  0.5u  0.1s ..."; the substitution phase's
  # line counts with presolve.
  times=$(awk '{ u = $2; s = $3; sub("u", "", u); sub("s", "", s) }
               $1 == "#genmod" { gu += u; gs += s }
               $1 == "#collect" { cu += u; cs += s }
               $1 == "#presolve" || $1 == "#solveout" { pu += u; ps += s }
               END { print gu + 0, gu + gs, pu + 0, pu + ps, cu + 0,
                           cu + cs }' v.err)
  echo "$nnz $times $(cat v.time)" >>"r.$3"
  rm -f stub.nl
}

# run family "data": prints, per level 0 and 10, the least of the
# repeats' figures, field by field, as once records them
run() {
  rm -f r.0 r.10
  i=0
  while [ $i -lt "$repeat" ]; do
    once "$1" "$2" 0
    once "$1" "$2" 10
    i=$((i + 1))
  done
  for l in 0 10; do
    awk '{ for (k = 2; k <= NF; ++k) if (NR == 1 || $k < m[k]) m[k] = $k
           n = $1 }
         END { print n, m[2], m[3], m[4], m[5], m[8], m[6], m[7] }' "r.$l"
  done
}

prev=0
row() {  # row family label "data"
  set -- "$1" "$2" "$3" $(run "$1" "$3")
  # $4..$11: level 0 (nonzeros gen_u gen_t pre_u pre_t peak col_u col_t);
  # $12..$19: level 10
  echo "$1 $2 $4 $5 $6 $7 $8 ${15} ${16} $9 ${17} $prev ${10} ${11}" | awk '{
    du = $8 - $6; if (du < 0) du = 0
    dt = $9 - $7; if (dt < 0) dt = 0
    g = ($12 > 0) ? sprintf("%.2fx", du / $12) : "-"
    b = ($3 > 0) ? 1024 * ($11 - $10) / $3 : 0
    printf "%-9s %-14s %10d %6.2f %6.2f %6.2f %6.2f %6.2f %6.2f %6.2f %6.2f %6.1f%% %6.1f%% %6.1f%% %6.1f%% %6s %6.1f\n",
      $1, $2, $3, $4, $5, $13, $14, $6, $7, $8, $9, 100 * du / $4,
      100 * dt / $5, 100 * du / ($4 + $13), 100 * dt / ($5 + $14), g, b }'
  prev=$(awk "BEGIN { print ${15} - $7 }")
}

# Columns: the generation phase's seconds, user and total, and the
# collection phase's; the presolve phase's at level 0 and at level 10,
# user and total; the shares of what level 10 adds, over generation
# alone and over generation and collection (which together make the
# instance), user and total; the growth of the user seconds level 10
# adds.
printf '%-9s %-14s %10s %6s %6s %6s %6s %6s %6s %6s %6s %7s %7s %7s %7s %6s %6s\n' family \
  size nonzeros gen_u gen_t col_u col_t pre0_u pre0_t pre10u pre10t \
  sh_g_u sh_g_t shgc_u shgc_t growth B/nz
for f in $families; do
  prev=0
  case $f in
    transport)
      for n in 833 1667 3333; do
        row transport "${n}x1000" "param m := $n; param n := 1000;"
      done ;;
    slices)
      for N in 100000 200000 400000; do
        row slices "N=$N" "param N := $N;"
      done ;;
    facility)
      for C in 2500 5000 10000; do
        row facility "100x$C" "param F := 100; param C := $C;"
      done ;;
    flow)
      for n in 250000 500000 1000000; do
        row flow "n=$n" "param n := $n;"
      done ;;
  esac
done
