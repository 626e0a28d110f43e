solver: done
second line

0.5
1
2
objno 0 0
