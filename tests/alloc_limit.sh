#!/bin/sh
# Memory that runs out under a limit on the address space (ulimit -v) ends
# the session with the pools' report and code 2, whatever allocates it
# (the pools or the C++ library the display uses), never by an abort; what
# was printed before stays.  At each limit the display of a large table
# either succeeds or so fails, and both happen over the limits.  Not for
# the sanitizer build, whose runtime reserves more address space than
# these limits.
#   alloc_limit.sh <vexo>
vexo=$1
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
cat > big.run <<'EOC'
param q {i in 1..1500, j in 1..1000} := i + j / 7;
print 'before';
display q;
print 'after';
EOC
fail=0
displayed=0
reported=0
# The limits fall in generation (the pools' blocks), in the display's own
# buffers and past the whole run (about 250 MB of address space today).
for mb in 100 150 200 240 300; do
  (ulimit -v $((mb * 1024)) && exec "$vexo" big.run) > out 2>&1
  rc=$?
  first=$(head -n 1 out)
  if [ $rc -eq 0 ] && [ "$first" = before ] &&
     [ "$(tail -n 1 out)" = after ]; then
    echo "$mb MB: displayed"
    displayed=$((displayed + 1))
  elif [ $rc -eq 2 ] && [ "$first" = before ] &&
       grep -q "Bug: Too much memory used -- [0-9]* bytes; couldn't get [0-9]* more\." out; then
    echo "$mb MB: out of memory, reported"
    reported=$((reported + 1))
  else
    echo "FAIL at $mb MB: exit code $rc"
    head -n 5 out
    fail=1
  fi
done
# Both outcomes must occur: limits that the run's needs have moved away
# from would check nothing.
if [ $displayed -eq 0 ] || [ $reported -eq 0 ]; then
  echo "FAIL: $displayed limits displayed, $reported ran out; move the limits"
  fail=1
fi
exit $fail
