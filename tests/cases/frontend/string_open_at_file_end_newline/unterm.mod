param s symbolic := "abc
