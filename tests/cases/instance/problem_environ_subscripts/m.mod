set S := {'a', 'b'};
var x >= 0;
minimize o: x;
environ E{S, 1..3};
problem P{s in S, k in 1..2} environ E[s, k+1]: x, o;
problem Q{k in 1..3} environ E['a', k+5]: x;
