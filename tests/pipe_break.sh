#!/bin/sh
# An interrupt taken after a pipe function's request has gone out and
# before the read of its answer has begun is served at once: "<BREAK>",
# and the answer is not taken.  The session runs under the debugger,
# stopped where the write of the request ("1" and a newline) returns;
# SIGINT is delivered there.  A session that read the answer all the same
# would print it (7) before the break.  Without gdb the test fails.
# The debugger, the session and the function's child end within the limit
# below (the debugger kills the session as it ends, and the child ends
# with the session's pipe).
#   pipe_break.sh <vexo>
case $1 in
  /*) vexo=$1 ;;
  *) vexo=$PWD/$1 ;;
esac
if ! command -v gdb >/dev/null 2>&1; then
  echo "FAIL: no gdb (make deps installs it)"
  exit 1
fi
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
cat >p.run <<'END'
function answer pipe 'while read a; do echo 7; done';
print answer(1);
print 'goes on';
END
# The leak check cannot run under the debugger.
ASAN_OPTIONS=detect_leaks=0 timeout -k 5 60 gdb -batch -nx \
  -ex 'set pagination off' -ex 'set confirm off' \
  -ex 'handle SIGINT nostop noprint pass' \
  -ex 'catch syscall write' -ex 'condition 1 $rdx == 2 && *(char*)$rsi == 49' \
  -ex "run -vi1 <p.run >out 2>&1" -ex 'continue' \
  -ex 'delete' -ex 'signal SIGINT' --args "$vexo" >gdb.log 2>&1
printf '<BREAK>\ngoes on\n' >want
if ! cmp -s want out; then
  echo "FAIL: output"
  cat out
  echo "--- gdb:"
  cat gdb.log
  exit 1
fi
echo ok
