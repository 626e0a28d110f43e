on

Options
9
3
1
0
2
20190616
0
4
0
0
2
1
2
2
1
1
6
objno 0 0
