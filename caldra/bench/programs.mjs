// The programs the page's benchmarks draw.

// 400 layers on 32 qubits: a layer of one-qubit gates on every wire, then one of cx pairs.
export function wideProgram() {
  const lines = ['OPENQASM 3.0;', 'include "stdgates.inc";', 'qubit[32] q;'];
  for (let layer = 0; layer < 400; ++layer) {
    for (let i = 0; i < 32; i += layer % 2 ? 2 : 1) {
      lines.push(layer % 2 ? `cx q[${(i + (layer >> 1)) % 32}], q[${(i + 1 + (layer >> 1)) % 32}];` : `${layer % 4 ? 'h' : 'rz(pi/4)'} q[${i}];`);
    }
  }
  return `${lines.join('\n')}\n`;
}

// 400 two-qubit gates that each wait for the one before: one item a column, across all 32 wires.
export function sparseProgram() {
  const lines = ['OPENQASM 3.0;', 'include "stdgates.inc";', 'qubit[32] q;'];
  for (let i = 0; i < 400; ++i) lines.push(`cx q[${i % 32}], q[${(i + 1) % 32}];`);
  return `${lines.join('\n')}\n`;
}
