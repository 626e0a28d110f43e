# Problems with environment clauses and suffix initialisations.
set S := {'a', 'b'};
suffix pri integer IN;
var x >= 0;
var y{S} >= 0;
minimize o: x;
s.t. c{s in S}: x + y[s] >= 1;
environ E{S, 1..3};
environ F;
problem P{s in S, k in 1..2} environ E[s, k+1]: x, y[s], c[s], o;
problem Q{k in 1..2} suffix pri k*10: x, o;
problem R environ F: {s in S} (y[s], c[s]), x;
