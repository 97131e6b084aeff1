OPENQASM 3.0;
defcalgrammar "openpulse";
include "stdgates.inc";

cal {
  extern port d0;
  frame driveframe = newframe(d0, 5.0e9, 0.0);
}

defcal x $0 {
  play(driveframe, gaussian(1.0, 160dt, 40dt));
}

defcal rz(angle[20] theta) $0 {
  shift_phase(driveframe, -theta);
}

defcal measure $0 -> bit {
  // a "}" inside a comment or a string does not end the block: '}'
  return 0;
}

pragma vop.note the program below runs on physical qubits
#pragma another note
@reversible
x $0;
rz(pi / 4) $0;
bit b = measure $0;
