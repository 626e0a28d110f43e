stored answer: not from a run

3
0
8
objno 0 0
