failed late

0.25
3
4
objno 0 0
suffix 0 1 2 0 0
x
2 1
