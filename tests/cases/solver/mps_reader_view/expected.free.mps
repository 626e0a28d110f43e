NAME          free
ROWS
 N  R0003
 L  R0001
 N  R0002
COLUMNS
    C0001     R0001     1
    C0001     R0002     1
    C0001     R0003     1
    C0002     R0002     1
RHS
    B         R0001     3
BOUNDS
 LO BOUND     C0001     -1
 UP BOUND     C0001     4
 LO BOUND     C0002     2
 UP BOUND     C0002     3
ENDATA
