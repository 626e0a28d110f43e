#!/bin/sh
# Generation plus problem file, side by side in one run: vexo writing nl
# text (`write gstub`), binary nl (`write bstub`) and MPS (`write mstub`)
# from a run file, `glpsol --check --wfreemps` on the same model in GNU
# MathProg, and PuLP (Debian's python3-pulp, bench/lp/pulp_models.py)
# building the same model and writing MPS.  Families of bench/lp at 10^5,
# 10^6 and 10^7 nonzeros (objective included):
#   transport  m=100,n=333      m=1000,n=333      m=1000,n=3333
#   facility   F=100,C=250      F=100,C=2500      F=100,C=25000
#   slices     N=3333           N=33333           N=333333
# Each figure is processor time (user+sys) and peak
# resident memory, the median of RUNS runs (PuLP: PULP_RUNS); bytes a
# nonzero are the peak over the nonzeros.  Then:
#   floor     the writer's floor at transport 10^7: bench's nl_floor writes
#             the same bytes (checked with cmp) for text and binary; its
#             processor time beside vexo's write phase (option times,
#             "#output", user+sys), the two alternating: the medians of
#             RUNS runs and the median of the pairs' ratios, then the
#             least of each and their ratio;
#   re-solve  100 solves of transport_let at 10^4 nonzeros, one cost
#             changed before each: the session's processor time less the
#             solver's (_vexo_time, _total_solve_time) per iteration;
#             the solver is vexocbc, found beside vexo.
#
#   sh bench/speed_bench.sh [vexo]       (default build/release/vexo)
# RUNS=<k> (default 3), PULP_RUNS=<k> (default 1); SIZES="5 6 7" (powers
# of ten to run); ONLY=<family> (or floor, resolve) runs that part alone;
# GLPSOL=0 / PULP=0 leave the peers out (their columns read "-");
# PULP_MAX=<nonzeros> (default 10^7) and SLICES_GLPSOL_MAX (default 10^5:
# glpsol's time on slices grows quadratically) bound the peers' sizes;
# GLPSOL_TIMEOUT / PULP_TIMEOUT (seconds, default 900) end a peer's run,
# whose column then reads "-".
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/glpsol_setup.sh"
. "$here/timing.sh"
floor=$(dirname "$vexo")/bench/nl_floor
peak_run=$(dirname "$vexo")/bench/peak_run
[ -x "$peak_run" ] || { echo "no $peak_run (cmake --build <dir> --target benches)" >&2; exit 1; }
runs=${RUNS:-3}
pruns=${PULP_RUNS:-1}
pymax=${PULP_MAX:-10000000}
sgmax=${SLICES_GLPSOL_MAX:-100000}
gtimeout=${GLPSOL_TIMEOUT:-900}
ptimeout=${PULP_TIMEOUT:-900}
python=/usr/bin/python3
if [ "${PULP:-1}" != 0 ] && ! $python -c 'import pulp' 2>/dev/null; then
  echo "no PuLP for $python (python3-pulp): no PuLP column" >&2
  PULP=0
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"

# median: the middle line of the numbers on standard input ("-" if none).
median() {
  sort -g | awk '{ v[NR] = $1 } END { print NR ? v[int((NR + 1) / 2)] : "-" }'
}

# measure k cmd...: runs cmd k times; prints the median processor seconds
# and the median peak kB, or "- -" when a run fails.  Each run's output is
# left in m.out and m.err (the last run's).  The figures are the child's
# resource usage (microseconds; /usr/bin/time rounds to hundredths), read
# by the bench's own launcher (peak_run), whose few pages are the least
# peak that a run can show.
measure() {
  k=$1
  shift
  : >m.cpu
  : >m.kb
  i=0
  while [ "$i" -lt "$k" ]; do
    if ! "$peak_run" m.out m.err "$@" >m.time; then
      echo "- -"
      return
    fi
    awk '{ print $1 }' m.time >>m.cpu
    awk '{ print $2 }' m.time >>m.kb
    i=$((i + 1))
  done
  echo "$(median <m.cpu) $(median <m.kb)"
}

# wphase: user+sys of the last run's write phase (option times).
wphase() {
  awk '/^#output/ { sub(/u$/, "", $2); sub(/s$/, "", $3); print $2 + $3 }' m.err
}

wanted() { [ -z "${ONLY:-}" ] || [ "$ONLY" = "$1" ]; }

# vexo_run family "data" w: prints cpu kB of a run file ending in write w.
vexo_run() {
  printf 'model %s/lp/%s.mod;\ndata; %s\nmodel;\noption times 1;\nwrite %sstub;\n' \
    "$here" "$1" "$2" "$3" >v.run
  measure "$runs" "$vexo" v.run
}

# nonzeros family "data": Jacobian and objective nonzeros (show_stats).
nonzeros() {
  printf 'model %s/lp/%s.mod;\ndata; %s\nmodel;\noption show_stats 1;\nwrite 0;\n' \
    "$here" "$1" "$2" >n.run
  "$vexo" n.run 2>&1 | awk '/constraints, all linear;/ { n += $(NF-1) }
    /linear objective;/ { n += $(NF-1) } END { print n + 0 }'
}

if wanted transport || wanted facility || wanted slices; then
  printf '%-9s %4s %9s | %7s %7s %7s %8s %8s | %5s %5s %5s | %4s %4s %4s %5s %5s\n' \
    family size nonzeros "nl_g" "nl_b" mps glpsol pulp "g/nlg" "g/nlb" \
    "g/mps" "B/nz" "" "" "" ""
  printf '%-9s %4s %9s | %7s %7s %7s %8s %8s | %5s %5s %5s | %4s %4s %4s %5s %5s\n' \
    "" "" "" "(s)" "" "" "" "" "" "" "" "nl_g" "nl_b" "mps" "glp" "pulp"
fi

# row family exp "vexo data" "pulp arguments"
row() {
  fam=$1 e=$2 data=$3 pargs=$4
  nnz=$(nonzeros "$fam" "$data")
  set -- $(vexo_run "$fam" "$data" g) $(vexo_run "$fam" "$data" b) \
    $(vexo_run "$fam" "$data" m)
  vg="$1 $2" vb="$3 $4" vm="$5 $6"
  rm -f stub.nl stub.mps
  g="- -"
  if [ "${GLPSOL:-1}" != 0 ] && command -v glpsol >/dev/null 2>&1 &&
     { [ "$fam" != slices ] || [ "$nnz" -le "$sgmax" ]; }; then
    printf 'data;\n%s\nend;\n' "$data" >g.dat
    g=$(measure "$runs" timeout "$gtimeout" glpsol --check \
          -m "$here/lp/${fam}_glpk.mod" -d g.dat --wfreemps g.mps)
    rm -f g.mps
  fi
  p="- -"
  if [ "${PULP:-1}" != 0 ] && [ "$nnz" -le "$pymax" ]; then
    p=$(measure "$pruns" timeout "$ptimeout" $python \
          "$here/lp/pulp_models.py" "$fam" $pargs p.mps)
    rm -f p.mps
  fi
  echo "$fam 10^$e $nnz $vg $vb $vm $g $p" | awk '
    function s(x) { return x == "-" ? "-" : sprintf("%.3f", x) }
    function r(a, b) { return (a == "-" || b == "-" || b == 0) ? "-" : sprintf("%.1f", a / b) }
    function bn(kb) { return kb == "-" ? "-" : sprintf("%.0f", kb * 1024 / nnz) }
    { nnz = $3
      printf "%-9s %4s %9d | %7s %7s %7s %8s %8s | %5s %5s %5s | %4s %4s %4s %5s %5s\n",
        $1, $2, nnz, s($4), s($6), s($8), s($10), s($12),
        r($10, $4), r($10, $6), r($10, $8),
        bn($5), bn($7), bn($9), bn($11), bn($13) }'
}

for e in ${SIZES:-5 6 7}; do
  case $e in
    5) tm=100 tn=333 fc=250 sn=3333 ;;
    6) tm=1000 tn=333 fc=2500 sn=33333 ;;
    7) tm=1000 tn=3333 fc=25000 sn=333333 ;;
    *) echo "size 10^$e: not one of 5 6 7" >&2; continue ;;
  esac
  wanted transport && row transport "$e" \
    "param m := $tm; param n := $tn;" "$tm $tn"
  wanted facility && row facility "$e" \
    "param F := 100; param C := $fc;" "100 $fc"
  wanted slices && row slices "$e" "param N := $sn;" "$sn"
done

# The writer's floor at transport 10^7: vexo and the floor alternate, run
# by run, so that each pair meets the same load, and each writes a file
# that is not there yet (truncating the last run's file costs time too).
# The ratio is the median of the pairs' ratios (the medians of the two
# times, taken apart, may come from minutes of different load), beside
# the least of each and their ratio.
if wanted floor; then
  echo
  printf '%-6s %12s %8s %8s %6s | %8s %8s %6s\n' format bytes floor_s write_s \
    ratio floor_lo write_lo ratio_lo
  for w in g b; do
    printf 'model %s/lp/transport.mod;\ndata; param m := 1000; param n := 3333;\nmodel;\noption times 1;\nwrite %sstub;\n' \
      "$here" "$w" >v.run
    : >w.cpu
    : >f.cpu
    i=0
    while [ "$i" -lt "$runs" ]; do
      rm -f stub.nl f.nl
      "$vexo" v.run >m.out 2>m.err
      wphase >>w.cpu
      set -- $(measure 1 "$floor" 1000 3333 "$w" f.nl)
      echo "$1" >>f.cpu
      i=$((i + 1))
    done
    same=$(cmp -s stub.nl f.nl && echo "" || echo " (bytes differ)")
    pr=$(paste w.cpu f.cpu | awk '{ print ($2 > 0 ? $1 / $2 : 0) }' | median)
    echo "$w $(wc -c <stub.nl) $(median <f.cpu) $(median <w.cpu) $pr" \
      "$(sort -g f.cpu | head -1) $(sort -g w.cpu | head -1)" |
      awk -v d="$same" '
        function r(a, b) { return b > 0 ? a / b : 0 }
        { printf "%-6s %12d %8.3f %8.3f %5.2fx | %8.3f %8.3f %5.2fx%s\n",
            ($1 == "g" ? "text" : "binary"), $2, $3, $4, $5,
            $6, $7, r($7, $6), d }'
    rm -f stub.nl f.nl
  done
fi

# The re-solve loop.
if wanted resolve; then
  echo
  cat >r.run <<RUN
model $here/lp/transport_let.mod;
data; param m := 50; param n := 67;
model;
option solver_msg 0;
solve;
param t0; param s0;
let t0 := _vexo_time; let s0 := _total_solve_time;
for {k in 1..100} {
  let cost[1 + k mod 50, 1] := cost[1 + k mod 50, 1] + 1;
  solve;
}
printf "%.6f %.6f %s\n", _vexo_time - t0, _total_solve_time - s0, solve_result;
RUN
  : >r.lines
  i=0
  while [ "$i" -lt "$runs" ]; do
    "$vexo" r.run >r.out 2>&1
    tail -1 r.out | awk '$3 == "solved"' >>r.lines
    i=$((i + 1))
  done
  awk '{ print $1 * 10 }' r.lines >r.tr
  awk '{ print $2 * 10 }' r.lines >r.sv
  echo "re-solve loop, 10050 nonzeros, 100 solves: translation $(median <r.tr) ms" \
    "an iteration, solver $(median <r.sv) ms (medians of $runs)"
fi
