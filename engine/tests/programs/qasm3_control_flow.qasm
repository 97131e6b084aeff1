OPENQASM 3;
include "stdgates.inc";

qubit[4] q;
bit[4] c;
int[32] count = 0;
uint[8] step;

for int i in [0:3] {
  h q[i];
}
for uint[8] k in [0:2:6] x q[k / 2];
for i in {0, 2, 3} {
  if (i == 2) continue;
  rz(i * pi / 4) q[1];
}
for int i in [3:-1:0] {
  cx q[i], q[(i + 1) % 4];
}

c[0] = measure q[0];
if (c[0]) {
  x q[1];
} else if (c[1] == 0) {
  y q[1];
} else {
  z q[1];
}

@vop.max_iterations 8
while (count < 5 && !c[2]) {
  count += 1;
  c[2] = measure q[2];
  if (count > 3) break;
}

switch (count) {
  case 0 {
    x q[0];
  }
  case 1, 2, 3 {
    y q[0];
  }
  default {
    z q[0];
  }
}

step = 1;
step <<= 2;
step **= 2;
count ~= 0;
count %= 3;
{
  h q[3];
  end;
}
