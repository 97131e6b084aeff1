OPENQASM 3.0;

array[int[8], 4] a = {1, 2, 3, 4};
array[float[64], 2, 3] m = {{0.5, 1.5, 2.5}, {-1e-3, 2.0e2, .25}};
array[complex[float[64]], 2] z = {1.0 + 2.0im, -0.5im};
array[bool, 3] flags;
array[uint[16], 2, 2, 2] cube;
complex[float[32]] w = 3 - 4im;
complex plain;

m[1, 2] = m[0, 0] * 2;
a[0:1] = a[2:3];
cube[1][0][1] = 0x_ff;
cube[0, 1, 0] = 0b1010 + 0o17 + 1_000;
flags[2] = a[3] == 4 || !flags[0];
int[32] total = a[0] + a[1] + a[2] + a[3] - a[0] * a[1];
uint[32] sizes = sizeof(m, 1) + sizeof(a);
float angle_value = float(int[32](total)) / 3.0;
qubit[6] q;
let first = q[0:2];
let picked = q[{0, 3, 5}];
let joined = first ++ picked ++ q[4];
let tail = q[1:];
let every_other = q[::2];
