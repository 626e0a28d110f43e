#!/bin/sh
# Server mode (-R) runs no library a client names: not through option
# LD_PRELOAD, which would reach the solver's environment, nor through
# option VEXOFUNC and `load` without names.  The library (funclib/ctor.c)
# leaves the file "ran" and a line on standard error when it is loaded.
#   server_libs.sh <vexo> <library>
vexo=$1
lib=$2
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
# A solver that writes a solution for the one variable (presolve makes
# the row a bound).
printf '#!/bin/sh\nprintf "fake\\n\\n1\\nobjno 0 0\\n" > "$1.sol"\n' > fake
chmod +x fake
cat > cmds <<EOC
var x >= 1; minimize o: x; s.t. c: x <= 2;
option solver fake;
option LD_PRELOAD '$lib';
option LD_PRE* '$lib';
solve;
option VEXOFUNC '$lib';
load;
print 'end';
EOC
# The solver is found along PATH: a server takes no path for it.
PATH="$dir:$PATH" "$vexo" -R -vi1 < cmds > out 2>&1
want="Error executing \"option\" command:

	Server mode: updating option LD_PRELOAD prohibited.
# No matches for option LD_PRE* '$lib';
fake
Error executing \"load\" command:

	Server mode: nonalphanumeric file names prohibited.
end"
if [ -e ran ] || [ "$(cat out)" != "$want" ]; then
  echo "FAIL"
  diff -u - out <<EOD
$want
EOD
  exit 1
fi
echo ok
