OPENQASM 3.0;
include "stdgates.inc";

qubit[5] q;
bit[5] c;
input angle[20] theta;
output bit parity;

// Modifiers in every combination the language allows.
ctrl @ x q[0], q[1];
negctrl @ x q[0], q[1];
ctrl(2) @ rz(theta) q[0], q[1], q[2];
ctrl @ negctrl(2) @ inv @ pow(0.5) @ sx q[0], q[1], q[2], q[3];
inv @ pow(2) @ s q[4];
pow(1 / 3) @ rx(pi) q[2];
ctrl @ gphase(pi / 8) q[0];
gphase(-pi / 4);
U(theta, 0, pi) q[3];

// A call with a duration designator.
rz(theta)[100ns] q[1];

c = measure q;
parity = c[0] ^ c[1] ^ c[2] ^ c[3] ^ c[4];
