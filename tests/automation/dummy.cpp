// Defines a single zero-initialized global integer and no other code.
int x;
