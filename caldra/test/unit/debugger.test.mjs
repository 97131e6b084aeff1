import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeDom } from './fake_dom.mjs';

installFakeDom();
const { fixed, signed, complexText } = await import('../../src/debugger/numbers.js');
const views = await import('../../src/debugger/state_views.js');
const { leafFinal, branchView, startsWith } = await import('../../src/debugger/branch_tree.js');
const { stepDebugger, pathText, entanglementText } = await import('../../src/debugger/step_debugger.js');

const attr = (node, name) => node.getAttribute(name);
const byClass = (node, cls) => node.querySelectorAll(`.${cls}`);

test('the number forms: fixed and signed, with "—" for what is not a finite number', () => {
  const cases = [
    [0.5, undefined, '0.500', '+0.500'],
    [-0.70710678, 4, '-0.7071', '−0.7071'],
    [1, 0, '1', '+1'],
    [-0.00001, 3, '0.000', '+0.000'],
    [-0, 2, '0.00', '+0.00'],
    [2 / 3, 6, '0.666667', '+0.666667'],
    [NaN, 3, '—', '—'],
    [Infinity, 3, '—', '—'],
    [null, 3, '—', '—'],
    ['0.5', 3, '—', '—'],
  ];
  for (const [value, decimals, plain, withSign] of cases) {
    assert.equal(fixed(value, decimals), plain, `fixed ${value}`);
    assert.equal(signed(value, decimals), withSign, `signed ${value}`);
  }
  assert.equal(signed(-1.5, 1), '\u22121.5');
  assert.equal(complexText(0.70710678, -0.5), '+0.7071 − 0.5000i');
  assert.equal(complexText(-0.5, 0), '−0.5000 + 0.0000i');
  assert.equal(complexText(0, -0.00001), '+0.0000 + 0.0000i');
});

test('stateDisk: the edge, the filled area, the hand and the purity ring', () => {
  const disk = views.stateDisk({ size: 36, fill: 0.25, angle: Math.PI / 2, hand: 0.5, ring: 0.25, label: 'L' });
  assert.deepEqual([attr(disk, 'class'), attr(disk, 'role'), attr(disk, 'aria-label'), attr(disk, 'width')], ['ca-disk', 'img', 'L', '36']);
  const [edge, fill, hand, ring] = disk.children;
  assert.deepEqual([attr(edge, 'class'), attr(edge, 'r')], ['ca-disk-edge', '13']);
  assert.deepEqual([attr(fill, 'class'), attr(fill, 'r')], ['ca-disk-fill', '6.5']);
  assert.deepEqual([attr(hand, 'x2'), attr(hand, 'y2')], ['18', '11.5']);
  assert.equal(attr(ring, 'class'), 'ca-disk-ring');
  assert.equal(attr(ring, 'd'), 'M 18 2 A 16 16 0 0 1 34 18');
  const big = views.stateDisk({ ring: 0.75 });
  assert.match(attr(big.children[1], 'd'), / 0 1 1 /, 'the large-arc flag beyond half');
  const classes = (d) => d.children.map((c) => attr(c, 'class'));
  assert.deepEqual(classes(views.stateDisk({ fill: 0, angle: 1, hand: 0, ring: 1 })), ['ca-disk-edge', 'ca-disk-ring']);
  assert.equal(views.stateDisk({ ring: 2 }).children[1].tagName, 'circle', 'a ring is clamped to a full circle');
  assert.deepEqual(classes(views.stateDisk({ fill: 1, ring: 0.0005 })), ['ca-disk-edge', 'ca-disk-fill']);
});

test('blochSphere: the outline, the equator, the axes with labels, the vector and its tip', () => {
  const up = views.blochSphere({ qubit: 0, x: 0, y: 0, z: 1, length: 1 }, 100);
  assert.equal(attr(up, 'aria-label'), 'Qubit 0: Bloch vector (0.000, 0.000, 1.000), length 1.000');
  const classes = up.children.map((c) => attr(c, 'class'));
  assert.deepEqual(classes, ['ca-bloch-edge', 'ca-bloch-equator', ...Array(4).fill(['ca-bloch-axis', 'ca-bloch-label']).flat(), 'ca-bloch-vector', 'ca-bloch-tip']);
  assert.equal(attr(up.children[1], 'points').split(' ').length, 49);
  assert.deepEqual(up.querySelectorAll('.ca-bloch-label').map((l) => l.textContent), ['|0⟩', '|1⟩', 'x', 'y']);
  const vector = up.querySelector('.ca-bloch-vector');
  // +z turns to nothing and tilts to cos 20° upward from the centre (50, 52) at radius 36.
  assert.deepEqual(['x1', 'y1', 'x2', 'y2'].map((a) => attr(vector, a)), ['50', '52', '50', String(Math.round((52 - 36 * Math.cos(Math.PI / 9)) * 100) / 100)]);
  const mixed = views.blochSphere({ qubit: 1, x: 0, y: 0, z: 0, length: 0 });
  assert.equal(mixed.querySelector('.ca-bloch-vector'), null);
  assert.deepEqual([attr(mixed.querySelector('.ca-bloch-tip'), 'cx'), attr(mixed.querySelector('.ca-bloch-tip'), 'cy')], ['55', '57']);
});

test('amplitudeTable: amplitudes with disks, and a mixed state with probabilities and dashes', () => {
  const pure = views.amplitudeTable({
    amplitudes: [{ bits: '00', p: 0.5, phase: 0, re: 0.70710678, im: 0 }, { bits: '11', p: 0.5, phase: -0.5, re: 0, im: -0.70710678 }],
    nonzero: 2, of: 4, purity: 1, digest: '0123456789abcdef0123',
  });
  assert.equal(attr(pure, 'class'), 'ca-dbg-amps');
  const table = pure.querySelector('#ca-debug-amps');
  assert.equal(attr(table, 'aria-label'), 'Amplitudes at this step');
  assert.deepEqual(table.querySelectorAll('th').map((th) => th.textContent), ['state', '', 'amplitude', 'probability', 'phase']);
  const rows = table.querySelectorAll('tr').slice(1);
  assert.deepEqual(rows[1].children.map((td) => td.textContent), ['|11⟩', '', '+0.0000 − 0.7071i', '0.5000', '-0.5000π']);
  assert.equal(attr(rows[1].querySelector('svg'), 'aria-label'), 'probability 0.500, phase -0.500π');
  assert.equal(pure.children[1].textContent, '2 of 2 non-zero basis states listed, of 4; purity 1.000000; digest 0123456789abcdef…');
  const mixed = views.amplitudeTable({ probabilities: [{ bits: '1', p: 0.9 }], nonzero: 2, of: 2, purity: 0.82, digest: 'ff' });
  const row = mixed.querySelectorAll('tr')[1];
  assert.deepEqual(row.children.map((td) => td.textContent), ['|1⟩', '', '—', '0.9000', '—']);
  assert.equal(attr(row.querySelector('svg'), 'aria-label'), 'probability 0.900');
  assert.equal(mixed.children[1].textContent,
    '1 of 2 non-zero basis states listed, of 2; purity 0.820000 (a mixed state: probabilities, no amplitudes); digest ff…');
});

test('qubitFigures: a basis state draws no hand but a ring, and the noiseless twin shows its z', () => {
  const host = views.qubitFigures(
    [{ qubit: 0, x: 0, y: 0, z: -1, length: 1, p1: 1, purity: 1 }, { qubit: 1, x: 0.5, y: 0.5, z: 0, length: 0.71, p1: 0.5, purity: 0.75 }],
    [{ qubit: 1, z: 0.25 }]);
  assert.equal(host.id, 'ca-debug-qubits');
  const figures = host.querySelectorAll('figure');
  assert.deepEqual(figures.map((f) => attr(f, 'data-q')), ['0', '1']);
  const disk0 = figures[0].querySelector('.ca-disk');
  assert.equal(disk0.querySelector('.ca-disk-hand'), null);
  assert.equal(disk0.querySelector('.ca-disk-ring').tagName, 'circle');
  assert.equal(attr(disk0, 'aria-label'), 'Qubit 0: probability of 1 1.000, purity 1.000');
  assert.equal(figures[0].querySelector('figcaption').textContent, 'q0 x +0.000 · y +0.000 · z −1.000 p(1) 1.000 · purity 1.000');
  assert.ok(figures[1].querySelector('.ca-disk-hand'));
  assert.equal(attr(figures[1].querySelector('.ca-disk-ring'), 'd').split(' ')[0], 'M', 'purity 0.75 rings half the disk');
  assert.match(figures[1].querySelector('figcaption').textContent, / · without noise z \+0\.250$/);
});

test('reducedMatrix: the hint without a record; labels, shading through CSSOM and the dot for tiny entries', () => {
  assert.equal(views.reducedMatrix(null).textContent, 'Choose up to six qubits for their reduced state.');
  const density = views.reducedMatrix({
    qubits: [0, 2], purity: 0.5, entropy_bits: 1,
    matrix: [
      [[0.5, 0], [0, 0], [0, 0], [0.25, -0.25]],
      [[0, 0], [0, 0], [0, 0], [0, 0]],
      [[0, 0], [0, 0], [0.00001, 0.00002], [0, 0]],
      [[0.25, 0.25], [0, 0], [0, 0], [0.5, 0]],
    ],
  });
  const table = density.querySelector('#ca-debug-rho');
  assert.equal(attr(table, 'aria-label'), 'The reduced density matrix of qubits 0, 2');
  assert.deepEqual(table.querySelector('thead').querySelectorAll('th').map((th) => th.textContent), ['', '|00⟩', '|01⟩', '|10⟩', '|11⟩']);
  const cells = table.querySelectorAll('td');
  assert.equal(cells.length, 16);
  assert.deepEqual([cells[0].textContent, cells[0].style.getPropertyValue('--ca-mag'), attr(cells[0], 'title')], ['0.500', '1.000', '+0.5000 + 0.0000i']);
  assert.deepEqual([cells[3].textContent, cells[3].style.getPropertyValue('--ca-mag'), attr(cells[3], 'title')], ['0.354', '0.707', '+0.2500 − 0.2500i']);
  assert.equal(cells[10].textContent, '·');
  assert.equal(cells.every((td) => !td.hasAttribute('style')), true);
  assert.equal(density.querySelector('#ca-debug-rho-note').textContent,
    'qubits 0, 2 (the first the most significant): purity 0.500000, entropy 1.000000 bits. Each entry\'s size is shown; hover for its value.');
  const zero = views.reducedMatrix({ qubits: [0], matrix: [[[0, 0], [0, 0]], [[0, 0], [0, 0]]] });
  assert.equal(zero.querySelector('td').style.getPropertyValue('--ca-mag'), '0.000', 'an all-zero matrix does not divide by zero');
});

test('noiselessOverlay: nothing, a note, or bars ordered by the noisy probability with the marks', () => {
  assert.equal(views.noiselessOverlay({}, undefined), null);
  const note = views.noiselessOverlay({}, { note: 'no noiseless path' });
  assert.deepEqual([note.id, note.textContent], ['ca-debug-overlay', 'no noiseless path']);
  const overlay = views.noiselessOverlay(
    { probabilities: [{ bits: '01', p: 0.1 }, { bits: '00', p: 0.45 }, { bits: '11', p: 0.45 }] },
    { probabilities: [{ bits: '00', p: 0.5 }, { bits: '11', p: 0.5 }, { bits: '10', p: 0 }], fidelity: 0.9 });
  const bars = overlay.querySelectorAll('.ca-bar');
  assert.deepEqual(bars.map((b) => b.querySelector('.ca-key').textContent), ['00', '11', '01', '10']);
  assert.equal(bars[0].querySelector('.ca-fill').style.getPropertyValue('width'), '45.00%');
  assert.equal(bars[0].querySelector('.ca-ideal').style.getPropertyValue('left'), '50.00%');
  assert.equal(attr(bars[0].querySelector('.ca-ideal'), 'title'), 'without noise 0.5000');
  assert.equal(bars[2].querySelector('.ca-n').textContent, '0.1000 · without noise 0.0000');
  assert.match(overlay.children[1].textContent, /Fidelity to it 0\.900000\.$/);
  const many = Array.from({ length: 40 }, (_, i) => ({ bits: i.toString(2).padStart(6, '0'), p: 1 / 40 }));
  assert.equal(views.overlayRows({ probabilities: many }, { probabilities: [] }).length, 32);
});

const TREE = {
  leaves: [
    { outcomes: [0, 0], final: [{ bits: '00', p: 1 }], final_outcomes: 1 },
    { outcomes: [0, 1], final: [{ bits: '01', p: 0.5 }, { bits: '11', p: 0.5 }], final_outcomes: 3 },
    { outcomes: [1], final: [{ bits: '10', p: 1 }], final_outcomes: 1 },
  ],
  weights: '1/4, 1/4, 1/2',
  tree: {
    label: 'measure q0', line: 5,
    branches: [
      { outcome: 0, p: 0.5, weight: 0.5, then: { label: 'measure q1', line: 7, branches: [
        { outcome: 0, p: 0.5, p_exact: '1/2', weight: 0.25, weight_exact: '1/4', leaf: 0 },
        { outcome: 1, p: 0.5, weight: 0.25, leaf: 1 },
      ] } },
      { outcome: 1, p: 0.5, weight: 0.5, leaf: 2 },
    ],
  },
};

test('the branch tree: counts, nodes, branch buttons with the chosen path on, leaves with their finals', () => {
  assert.equal(leafFinal(TREE.leaves[1]), 'final: 01 0.5000, 11 0.5000 and 1 more');
  assert.ok(startsWith([0, 1], [0]) && !startsWith([0], [0, 1]) && startsWith([], []));
  const chosen = [];
  const view = branchView({ answer: TREE }, [0, 1], (outcomes) => chosen.push(outcomes));
  assert.equal(view.children[0].textContent, '3 branches; weights 1/4, 1/4, 1/2.');
  const root = view.querySelector('.ca-dbg-root');
  assert.equal(attr(root, 'aria-label'), 'The branches at the program’s measurements in the middle');
  assert.deepEqual(root.querySelectorAll('.ca-dbg-node').map((n) => n.textContent), ['measure q0 (line 5)', 'measure q1 (line 7)']);
  const buttons = root.querySelectorAll('.ca-dbg-branch');
  assert.deepEqual(buttons.map((b) => [attr(b, 'data-path'), attr(b, 'aria-pressed'), b.classList.contains('on')]),
    [['0', 'true', true], ['00', 'false', false], ['01', 'true', true], ['1', 'false', false]]);
  assert.equal(buttons[1].textContent, 'reads 0 · p 1/2 · weight 1/4');
  assert.equal(buttons[3].textContent, 'reads 1 · p 0.5000 · weight 0.5000');
  assert.equal(root.querySelectorAll('.ca-dbg-leaf').length, 3);
  assert.equal(root.querySelectorAll('.ca-dbg-leaf')[2].textContent, 'reads 1 · p 0.5000 · weight 0.5000 final: 10 1.0000');
  for (const b of buttons) b.dispatch('click');
  assert.deepEqual(chosen, [[0], [0, 0], [0, 1], [1]], 'a leaf gives its whole path, an inner branch the way to it');

  const one = branchView({ answer: { leaves: [{ outcomes: [], final: [{ bits: '00', p: 0.5 }, { bits: '11', p: 0.5 }], final_outcomes: 2 }], weights: '1', tree: null } }, [], () => {});
  assert.equal(one.children[0].textContent, '1 branch; weights 1.');
  assert.equal(one.querySelector('#ca-debug-one').textContent, 'No measurement in the middle: one path; final: 00 0.5000, 11 0.5000.');
  assert.equal(branchView({ error: 'this program does not parse' }, [], () => {}).textContent, 'this program does not parse');
});

test('the path, next and entanglement lines of a step answer', () => {
  const answer = {
    position: 3, outcomes: [1], weight: 0.5, bits: 2, classical: '01',
    decisions: [{ position: 2, kind: 'measure', qubit: 0, line: 6, outcome: 1, p: 0.5, by: 'recorded' }],
  };
  assert.equal(pathText(answer), 'Path: outcomes 1 · weight 0.500000 · bits 01 · just now: measure q0 (line 6) read 1 with p 0.5000 (the branch chosen)');
  assert.equal(pathText({ ...answer, position: 4 }), 'Path: outcomes 1 · weight 0.500000 · bits 01');
  assert.equal(pathText({ position: 0, outcomes: [], decisions: [], weight: 1, bits: 0, classical: '' }),
    'Path: no measurement yet · weight 1.000000 · bits none');
  const likelier = { ...answer, decisions: [{ ...answer.decisions[0], by: 'likelier', line: null }] };
  assert.match(pathText(likelier), /measure q0 read 1 with p 0\.5000 \(the likelier\)$/);
  assert.match(pathText({ ...answer, decisions: [{ ...answer.decisions[0], by: 'certain' }] }), /\(certain\)$/);
  assert.equal(entanglementText({ cut: [0, 1], entropy_bits: 1, schmidt_rank: 2 }), 'Entangled across q0 q1 | the rest: 1.000000 bits (Schmidt rank 2).');
  assert.equal(entanglementText({ cut: [0], log_negativity: 0.5 }), 'Across q0 | the rest: logarithmic negativity 0.500000 bits.');
  assert.equal(entanglementText({ note: 'one qubit: no cut' }), 'one qubit: no cut');
  assert.equal(entanglementText(undefined), '');
});

// An engine whose answers the test releases one by one.
function heldEngine() {
  const calls = [];
  const engine = {
    debug: (name, args) => new Promise((resolve, reject) => calls.push({ name, args, resolve, reject })),
  };
  return { engine, calls };
}

const stepAnswer = (position, extra = {}) => ({
  method: 'exact', accuracy: { class: 'bit-exact', note: 'n' }, position, length: 4, at_end: position === 4, qubits: 2, bits: 2,
  classical: '00', next: position === 4 ? null : { label: 'h q0', line: 5, op: 0 }, decisions: [], outcomes: [], weight: 1,
  bloch: [], state: { amplitudes: [], nonzero: 1, of: 4, purity: 1, digest: 'd' }, ...extra,
});
const tick = () => new Promise((r) => setImmediate(r));

test('stepDebugger: the request, only the latest answer shown, a refusal, a retried end and a re-step for the probe', async () => {
  const { engine, calls } = heldEngine();
  const steps = [];
  const debug = stepDebugger(engine, () => 'PROGRAM', () => ({ noise: { dephasing: 0.01 } }), () => ({ n: 3 }), (a) => steps.push(a.position));
  const find = (id) => debug.node.querySelector(`#${id}`);
  assert.equal(find('ca-debug-method').textContent, 'not started');
  assert.equal(find('ca-debug-body').hidden, true);
  find('ca-debug-start').dispatch('click');
  assert.equal(find('ca-debug-body').hidden, false);
  assert.equal(find('ca-debug-empty').hidden, true);
  assert.equal(find('ca-debug-start').textContent, 'Again');
  assert.deepEqual(calls.map((c) => c.name), ['step', 'branches']);
  assert.deepEqual(calls[0].args, { qasm: 'PROGRAM', probe: { top: 64 }, noise: { dephasing: 0.01 }, outcomes: [], length: true, to: 0 });
  assert.deepEqual(calls[1].args, { qasm: 'PROGRAM', probe: { top: 64 }, noise: { dephasing: 0.01 } });

  // A newer request overtakes the first: the first's late answer is dropped.
  find('ca-debug-last').disabled = false;
  find('ca-debug-last').dispatch('click');
  calls[2].resolve(stepAnswer(4));
  await tick();
  calls[0].resolve(stepAnswer(0));
  await tick();
  assert.equal(find('ca-debug-pos').textContent, 'position 4 of 4');
  assert.equal(find('ca-debug-next').textContent, 'The end of the program.');
  assert.equal(find('ca-debug-forward').disabled, true);
  assert.equal(find('ca-debug-back').disabled, false);
  assert.equal(find('ca-debug-method').textContent, 'exact · bit-exact');
  // The picker was built for two qubits and the pane asks again with them probed.
  assert.deepEqual(find('ca-debug-pick').querySelectorAll('input').map((b) => b.checked), [true, true]);
  assert.deepEqual(calls[3].args.probe, { top: 64, qubits: [0, 1] });
  assert.equal(calls[3].args.to, 4);
  calls[3].resolve(stepAnswer(4, { reduced: { qubits: [0, 1], matrix: [[[1, 0]]], purity: 1, entropy_bits: 0 } }));
  await tick();
  assert.equal(calls.length, 4, 'a step with its reduced state asks nothing more');
  assert.deepEqual(steps, [4, 4]);

  // Unchecking both boxes: the second is undone.
  const boxes = find('ca-debug-pick').querySelectorAll('input');
  boxes[0].checked = false;
  boxes[0].dispatch('change');
  assert.deepEqual(calls[4].args.probe.qubits, [1]);
  boxes[1].checked = false;
  boxes[1].dispatch('change');
  assert.equal(boxes[1].checked, true);
  assert.equal(calls.length, 5);

  // A position past the chosen path's end is retried as "end"; another refusal shows in the badge.
  calls[4].reject(new Error('this path ends at position 2, before 4'));
  await tick();
  assert.equal(calls[5].args.to, 'end');
  calls[5].reject(new Error('the program does not parse'));
  await tick();
  assert.equal(find('ca-debug-method').textContent, 'refused');
  assert.equal(find('ca-debug-method').className, 'ca-badge bad');
  assert.equal(find('ca-debug-next').textContent, 'the program does not parse');
  assert.equal(debug.answer().position, 4, 'the last good answer stays');

  // The program now has fewer qubits than the picker holds: the step is asked again without them.
  debug.stale();
  const asked = calls.length;
  calls[asked - 2].reject(new Error("probe.qubits: from 1 to 6 of the program's 1 qubits, each once"));
  await tick();
  assert.deepEqual([calls[asked].name, calls[asked].args.probe], ['step', { top: 64 }]);
  calls[asked].resolve(stepAnswer(1, { qubits: 1 }));
  await tick();
  assert.deepEqual(find('ca-debug-pick').querySelectorAll('input').map((b) => b.id), ['ca-debug-q0']);
  assert.deepEqual(calls[asked + 1].args.probe, { top: 64, qubits: [0] });
});

test('stepDebugger: branch answers and failures are cached by program, noise and inputs', async () => {
  const { engine, calls } = heldEngine();
  let program = 'A';
  const debug = stepDebugger(engine, () => program, () => ({ noise: {} }), () => ({}), () => {});
  debug.stale();
  assert.equal(calls.length, 0, 'nothing is asked before Start');
  debug.node.querySelector('#ca-debug-start').dispatch('click');
  assert.equal('noise' in calls[0].args, false, 'an empty noise object is not sent');
  calls[1].reject(new Error('branches refused'));
  await tick();
  assert.equal(debug.node.querySelector('#ca-debug-tree').textContent, 'branches refused');
  debug.node.querySelector('#ca-debug-start').dispatch('click');
  assert.deepEqual(calls.slice(2).map((c) => c.name), ['step'], 'the cached failure is not asked again');
  program = 'B';
  debug.stale();
  assert.deepEqual(calls.slice(3).map((c) => c.name), ['step', 'branches']);
  calls[4].resolve(TREE);
  calls[3].resolve(stepAnswer(0));
  await tick();
  const tree = debug.node.querySelector('#ca-debug-tree');
  assert.equal(tree.querySelectorAll('.ca-dbg-branch').length, 4);
  tree.querySelectorAll('.ca-dbg-branch')[3].dispatch('click');
  assert.deepEqual(calls[calls.length - 1].args.outcomes, [1], 'the leaf’s outcomes are sent');
});
