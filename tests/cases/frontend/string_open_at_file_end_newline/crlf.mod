param u symbolic := "abc
