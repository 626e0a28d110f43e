not a solution
