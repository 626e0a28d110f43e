session model

Options
3
10
1
0
2
2
3
3
0.5
0
1
0
0
objno 0 0
suffix 0 3 8 0 0
sstatus
0 1
1 2
2 3
suffix 1 2 8 0 0
sstatus
0 1
1 4
suffix 7 1 5 0 0
psuf
0 1.5
suffix 6 1 4 11 2
sym
1 low
2 hi
0 2
