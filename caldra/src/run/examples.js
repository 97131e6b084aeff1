// The seven examples of the header's select: each a program, its job settings and the sentence
// shown under the editor when it is loaded. Titles and sentences are string keys.
const HEAD = ['OPENQASM 3.0;', 'include "stdgates.inc";'];
const program = (lines) => [...HEAD, ...lines].map((line) => `${line}\n`).join('');

const BELL = ['qubit[2] q;', 'bit[2] c;', 'h q[0];', 'cx q[0], q[1];', 'c = measure q;'];
const GHZ = ['qubit[40] q;', 'bit[40] c;', 'h q[0];',
  ...Array.from({ length: 39 }, (_, i) => `cx q[${i}], q[${i + 1}];`), 'c = measure q;'];
const GROVER_ROUND = ['x q[1];', 'h q[2];', 'ccx q[0], q[1], q[2];', 'h q[2];', 'x q[1];', 'h q;', 'x q;', 'h q[2];',
  'ccx q[0], q[1], q[2];', 'h q[2];', 'x q;', 'h q;'];

export const EXAMPLES = Object.freeze([
  { id: 'bell', title: 'examples.bell_title', shows: 'examples.bell_shows',
    job: { qasm: program(BELL), shots: 1000, observables: ['Z0 Z1', 'X0 X1'] } },
  { id: 'ghz', title: 'examples.ghz_title', shows: 'examples.ghz_shows',
    job: { qasm: program(GHZ), shots: 1000 } },
  { id: 'rotation', title: 'examples.rotation_title', shows: 'examples.rotation_shows',
    job: { qasm: program(['qubit[1] q;', 'rx(0.3) q[0];']), observables: ['Z0', 'Y0'], amplitudes: ['0', '1'] } },
  { id: 'qft', title: 'examples.qft_title', shows: 'examples.qft_shows',
    job: { qasm: program(['qubit[3] q;', 'x q[2];', 'h q[0];', 'cp(pi/2) q[1], q[0];', 'cp(pi/4) q[2], q[0];', 'h q[1];',
      'cp(pi/2) q[2], q[1];', 'h q[2];', 'swap q[0], q[2];']), amplitudes: ['000', '001', '010', '011'], shots: 2000 } },
  { id: 'teleport', title: 'examples.teleport_title', shows: 'examples.teleport_shows',
    job: { qasm: program(['qubit[3] q;', 'bit[3] c;', 'ry(0.7) q[0];', 'h q[1];', 'cx q[1], q[2];', 'cx q[0], q[1];', 'h q[0];',
      'c[0] = measure q[0];', 'c[1] = measure q[1];', 'if (c[1]) x q[2];', 'if (c[0]) z q[2];', 'c[2] = measure q[2];']),
    observables: ['Z2', 'X2'], shots: 2000 } },
  { id: 'grover', title: 'examples.grover_title', shows: 'examples.grover_shows',
    job: { qasm: program(['qubit[3] q;', 'bit[3] c;', 'h q;', ...GROVER_ROUND, ...GROVER_ROUND, 'c = measure q;']), shots: 2000 } },
  { id: 'noisy-bell', title: 'examples.noisy_bell_title', shows: 'examples.noisy_bell_shows',
    job: { qasm: program(BELL), shots: 2000, observables: ['Z0 Z1'],
      noise: { depolarizing_1q: 0.01, depolarizing_2q: 0.03, readout: 0.02 } } },
]);
