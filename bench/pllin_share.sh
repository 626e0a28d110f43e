#!/bin/sh
# The linearisation's share of generation, counted in instructions: the
# model of bench/pllin_bench (n terms of 5 slopes in >= rows, so with
# binaries, and n variables in {0, 1, 3}) run under callgrind, written as
# a text nl file.  Each row: n, the inclusive instructions (millions) of
# generation (genmod) and of collection (collect, which runs generation:
# its count holds genmod's), of the linearisation
# (pllin, Is_count, Is_linearize), of the presolve steps after it that run
# over the grown problem (simplify_rows, nl_incidence, nlvshift, nlcshift,
# nzcount_both), of the whole run, and the linearisation over collection
# (generation with it).  Instruction counts hardly move with the machine's load.
#
#   sh bench/pllin_share.sh [vexo]      (default build/release/vexo)
#   SIZES="10000 20000" sh bench/pllin_share.sh
set -u
here=$(cd "$(dirname "$0")" && pwd)
vexo=${1:-$here/../build/release/vexo}
[ -x "$vexo" ] || { echo "no vexo at $vexo (make release)" >&2; exit 1; }
# The runs happen in a scratch folder: a relative path is made absolute.
vexo=$(cd "$(dirname "$vexo")" && pwd)/$(basename "$vexo")
command -v valgrind >/dev/null || { echo "no valgrind" >&2; exit 1; }
sizes=${SIZES:-10000 20000}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"

printf '%8s %9s %9s %9s %9s %9s %7s\n' n genmod collect lin after total \
  'lin/gen'
for n in $sizes; do
  cat >m.run <<RUN
param n := $n;
var x{1..n} >= -10 <= 10;
var y{1..n} in {0, 1, 3};
minimize o: sum{i in 1..n} (x[i] + y[i]);
s.t. c{i in 1..n}: <<-2, 0, 1, 3; -1, 2, -1, 1, 2>> x[i] + y[i] >= 1;
write gm;
RUN
  valgrind --tool=callgrind --callgrind-out-file=cg.out "$vexo" m.run \
    >/dev/null 2>&1 || { echo "n = $n: the run failed" >&2; continue; }
  # Inclusive counts per function; the first match of each name.
  callgrind_annotate --inclusive=yes --threshold=100 cg.out 2>/dev/null |
    awk -v n="$n" '
      function grab(name,   c) {
        if (!(name in got) && $0 ~ ("vexo::" name "\\(")) {
          c = $1; gsub(",", "", c); got[name] = c / 1e6
        }
      }
      /PROGRAM TOTALS/ { c = $1; gsub(",", "", c); total = c / 1e6 }
      {
        grab("genmod"); grab("collect"); grab("pllin"); grab("Is_count")
        grab("Is_linearize"); grab("simplify_rows"); grab("nl_incidence")
        grab("nlvshift"); grab("nlcshift"); grab("nzcount_both")
      }
      END {
        gen = got["collect"]
        lin = got["pllin"] + got["Is_count"] + got["Is_linearize"]
        after = got["simplify_rows"] + got["nl_incidence"] + \
                got["nlvshift"] + got["nlcshift"] + got["nzcount_both"]
        printf "%8d %9.1f %9.1f %9.1f %9.1f %9.1f %6.0f%%\n", n, \
          got["genmod"], got["collect"], lin, after, total, \
          (gen > 0 ? 100 * lin / gen : 0)
      }'
done
