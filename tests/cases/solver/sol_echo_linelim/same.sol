same

Options
3
3
1
0
1
1
1
2
1
1
6
objno 0 0
