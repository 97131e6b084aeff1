// No header: `^` is read as a power, as OpenQASM 2 reads it.
include "stdgates.inc";
qubit[2] q;
float[64] x = 2 ^ 3;
rx(x / 2 ^ 2) q[0];
cx q[0], q[1];
bit[2] b = measure q;
int int_as_name = 1;
