OPENQASM 3.0;
include "stdgates.inc";

const int[32] n = 4;
extern lookup(int[32], float[64] scale) -> float[64];
extern log_event(bit[n]);

def majority_bit(bit[3] b) -> bit {
  return (b[0] & b[1]) | (b[1] & b[2]) | (b[0] & b[2]);
}

def prepare(qubit[2] pair, qreg spare[1], creg flags[2], angle t) {
  reset pair;
  h pair[0];
  cx pair[0], pair[1];
  rz(t) spare[0];
}

def scale_all(mutable array[float[64], #dim = 1] xs, readonly array[int[8], 4] weights, creg c, qreg r) -> int {
  for int i in [0:3] {
    xs[i] *= weights[i];
  }
  return;
}

def measure_pair(qubit[2] pair) -> bit[2] {
  return measure pair;
}

qubit[2] pair;
qubit[1] spare;
bit[2] flags;
bit[3] votes = "011";
float[64] y = lookup(3, 0.5);

prepare(pair, spare, flags, pi / 3);
flags = measure_pair(pair);
log_event(flags);
flags[0] = majority_bit(votes);
