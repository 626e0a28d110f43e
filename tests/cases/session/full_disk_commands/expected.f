again
