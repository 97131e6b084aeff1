OPENQASM 3.0;
include "stdgates.inc";

qubit[3] q;
duration gap = 200ns;
duration long_gap = 2.5us + 3µs + 1ms + 0.001s + 16dt;
stretch s;
stretch s2;

box [1us] {
  delay[s] q[0];
  x q[0];
  delay[2 * s] q[0];
}
box {
  delay[gap] q[1], q[2];
  cx q[1], q[2];
}
delay[durationof({ x q[0]; cx q[0], q[1]; })] q[2];
delay[10ns];
barrier;
barrier q[0], q[2];
duration measured = durationof({ h q[2]; });
