echo

Options
3
10
1
0
2
2
2
2
0.5
0
1
0
objno 0 0
