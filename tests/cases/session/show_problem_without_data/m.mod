set S;
var x{S} >= 0;
var y >= 0;
minimize obj: sum{i in S} x[i];
minimize obj2: y;
s.t. c: y >= 1;
s.t. d{i in S}: x[i] >= 2;
problem P: x, obj, d;
