stored answer: not from a run

3
3
3
objno 0 0
