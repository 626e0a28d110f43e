#!/bin/sh
# A termination signal is acted on while a solution file is read.  The
# file is a pipe whose writer stalls after the message and one value: the
# session shows the message, waits for the rest, and SIGTERM sent then
# ends it with 15.  Nothing is left behind: after the limits below both
# processes are killed.
#   sol_signal.sh <vexo>
vexo=$1
dir=$(mktemp -d) || exit 1
pid=
writer=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$writer" ] && kill -KILL "$writer" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
cd "$dir" || exit 1
mkfifo s.sol || exit 1
printf 'var x >= 0; var y >= 0; minimize o: x + y;\n' > m.run
printf 's.t. c: x + y >= 1;\nsolution s.sol;\nprint "not reached";\n' >> m.run
# The writer's open waits for the reader; then it stalls in sleep.
(printf 'stalled writer\n\n1\n'; exec sleep 60) > s.sol &
writer=$!
"$vexo" m.run > out 2>&1 &
pid=$!
# Up to 10 seconds for the message.
i=0
until grep -q '^stalled writer$' out 2>/dev/null; do
  i=$((i + 1))
  if [ $i -gt 100 ]; then
    echo "FAIL: the message was not shown while the file was read"
    cat out
    exit 1
  fi
  sleep 0.1
done
kill -TERM "$pid"
# Up to 5 seconds for the end.
i=0
while kill -0 "$pid" 2>/dev/null; do
  i=$((i + 1))
  if [ $i -gt 50 ]; then
    echo "FAIL: SIGTERM during the read did not end the session"
    exit 1
  fi
  sleep 0.1
done
wait "$pid"
rc=$?
pid=
if [ $rc -ne 15 ] || grep -q 'not reached' out; then
  echo "FAIL: exit code $rc"
  cat out
  exit 1
fi
echo ok
