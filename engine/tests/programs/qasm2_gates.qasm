OPENQASM 2.0;
include "qelib1.inc";

// A controlled phase written out by hand, and an opaque gate the device provides.
gate cu1fixed(lambda) a, b {
  u1(lambda / 2) a;
  cx a, b;
  u1(-lambda / 2) b;
  cx a, b;
  u1(lambda / 2) b;
}
opaque magic(theta, phi) a, b;
opaque kick a;

qreg q[4];
qreg anc;
creg c[4];
creg flag;

U(pi / 2, 0, pi) q[0];
CX q[0], q[1];
cu1fixed(pi ^ 2 / 8) q[1], q[2];
u2(0, pi) q;
reset anc;
barrier q[0], q[1], anc;
measure q -> c;
measure anc -> flag;
if (c == 5) u1(-pi / 4) q[3];
