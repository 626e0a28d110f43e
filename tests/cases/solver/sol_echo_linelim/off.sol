off

Options
9
3
1
0
1
20190616
0
4
0
4
1
1
1
2
1
1
6
objno 0 0
