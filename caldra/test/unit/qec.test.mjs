import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeDom } from './fake_dom.mjs';

installFakeDom();
const pane = await import('../../src/qec/pane.js');
const lattice = await import('../../src/qec/lattice.js');
const plot = await import('../../src/qec/plot.js');

// The d = 3 surface code as the engine describes it: Z checks as faces of the grid.
const surface3 = {
  name: 'surface:3', family: 'surface', n: 9, k: 1, nominal_distance: 3,
  checks: [[0, 1, 3, 4], [4, 5, 7, 8], [2, 5], [3, 6]],
  stabs: [[1, 2, 4, 5], [3, 4, 6, 7], [0, 1], [7, 8]],
  decoders: ['matching', 'union_find', 'relay_bp', 'search'],
  layout: {
    kind: 'grid',
    qubits: [[0, 0], [1, 0], [2, 0], [0, 1], [1, 1], [2, 1], [0, 2], [1, 2], [2, 2]],
    checks: [[0.5, 0.5], [1.5, 1.5], [2, 0.5], [0, 1.5]],
    stabs: [[1.5, 0.5], [0.5, 1.5], [0.5, 0], [1.5, 2]],
  },
};

const certificate3 = {
  distance: 3, reading: 'Every logical operator has weight at least 3.',
  x: { nodes: 10, witness: [0, 3, 6] }, z: { nodes: 5, witness: [0, 1, 2] },
};

test('the syndrome: checks holding an odd number of flipped qubits', () => {
  assert.deepEqual([...pane.syndromeOf(surface3, new Set())], []);
  assert.deepEqual([...pane.syndromeOf(surface3, new Set([4]))], [0, 1]);
  assert.deepEqual([...pane.syndromeOf(surface3, new Set([0, 1]))], []);
  assert.deepEqual([...pane.syndromeOf(surface3, new Set([5]))].sort(), [1, 2]);
  assert.deepEqual([...pane.syndromeOf(null, new Set([5]))], []);
});

test('the geometry: the triangle turned up, the radius clamped, the spans', () => {
  const g = lattice.latticeGeometry(surface3);
  assert.equal(g.faces, true);
  assert.deepEqual([g.minX, g.minY, g.spanX, g.spanY], [0, 0, 2, 2]);
  assert.equal(g.r, 0.28);
  const wide = lattice.latticeGeometry({ layout: { kind: 'bicycle', qubits: [[0, 0], [60, 3]], checks: [[1, 1]] } });
  assert.equal(wide.faces, false);
  assert.equal(wide.r, 0.12);
  const triangle = lattice.latticeGeometry({ layout: { kind: 'triangle', qubits: [[0, 0], [1, 2]], checks: [[0.5, 1]] } });
  assert.deepEqual(triangle.qubits, [[0, 0], [1, -2]]);
  assert.equal(triangle.minY, -2);
  const empty = lattice.latticeGeometry({});
  assert.deepEqual([empty.minX, empty.spanX, empty.qubits.length], [0, 0, 0]);
});

test('points ordered about their centroid', () => {
  const ordered = lattice.aroundCentroid([[0, 0], [1, 1], [1, 0], [0, 1]]);
  assert.deepEqual(ordered, [[0, 0], [1, 0], [1, 1], [0, 1]]);
});

test('the lattice: faces, edges, squares, qubits that flip by click and by key', () => {
  const flipped = [];
  const state = { error: new Set([4]), syndrome: new Set([0, 1]), correction: new Set([4]), residual: new Set(), witness: new Set([0]) };
  const svg = lattice.qecLattice(surface3, state, (q) => flipped.push(q));
  assert.equal(svg.getAttribute('viewBox'), '-0.8 -0.8 3.6 3.6');
  assert.equal(svg.getAttribute('aria-label'), 'surface:3: 9 qubits and 4 checks, 2 violated');
  assert.equal(svg.querySelectorAll('polygon.ca-qec-face').length, 2);
  assert.equal(svg.querySelectorAll('line.ca-qec-edge').length, 2);
  assert.equal(svg.querySelectorAll('.ca-qec-face.on').length, 2);
  const dots = svg.querySelectorAll('g.ca-qec-qubit');
  assert.equal(dots.length, 9);
  assert.equal(dots[4].getAttribute('class'), 'ca-qec-qubit err fix');
  assert.equal(dots[4].getAttribute('aria-label'), 'qubit 4: flipped, corrected');
  assert.equal(dots[0].getAttribute('class'), 'ca-qec-qubit wit');
  assert.equal(svg.querySelectorAll('circle.ca-qec-wit').length, 1);
  dots[2].dispatch('click');
  dots[3].dispatch('keydown', { key: 'Enter' });
  dots[5].dispatch('keydown', { key: ' ' });
  dots[6].dispatch('keydown', { key: 'a' });
  assert.deepEqual(flipped, [2, 3, 5]);
  const squares = lattice.qecLattice({ name: 'bb', n: 2, checks: [[0, 1]], layout: { kind: 'bicycle', qubits: [[0, 0], [1, 0]], checks: [[3, 0.5]] } },
    { syndrome: new Set() });
  const rect = squares.querySelector('rect.ca-qec-face');
  assert.ok(rect);
  assert.equal(Number(rect.getAttribute('x')) + Number(rect.getAttribute('width')) / 2, 3);
});

test('the titles of checks and qubits and the lattice label', () => {
  assert.equal(lattice.checkTitle(2, [2, 5], undefined, true), 'check 2: qubits 2, 5, violated');
  assert.equal(lattice.checkTitle(0, [0, 1, 2], 1, false), 'check 0, colour 1: qubits 0, 1, 2');
  assert.equal(lattice.qubitTitle(3, {}), 'qubit 3');
  assert.equal(lattice.qubitTitle(3, { residual: new Set([3]), witness: new Set([3]) }), 'qubit 3: in the residual, in the witness');
  assert.equal(lattice.latticeLabel(surface3, 0), 'surface:3: 9 qubits and 4 checks');
});

test('the texts of the code, its certificate, flips, decoding and the threshold', () => {
  assert.equal(pane.summaryText(surface3, certificate3), 'surface:3: [[9, 1, 3]], 4 Z checks (shown) and 4 X stabilizers.');
  assert.equal(pane.summaryText(surface3, null), 'surface:3: [[9, 1, ?]], 4 Z checks (shown) and 4 X stabilizers.');
  assert.equal(pane.certificateText(null, true), 'Not certified.');
  assert.equal(pane.certificateText(certificate3, true),
    'Every logical operator has weight at least 3. 15 search nodes; the certificate is sealed and its seal verifies here.');
  assert.match(pane.certificateText(certificate3, false), /DOES NOT VERIFY/);
  assert.equal(pane.flipText(0, 0), pane.START_TEXT);
  assert.equal(pane.flipText(1, 2), '1 qubit flipped; 2 checks violated. Decode to correct it.');
  assert.equal(pane.flipText(2, 1), '2 qubits flipped; 1 check violated. Decode to correct it.');
  assert.equal(pane.decoderLabel('union_find'), 'union-find');
  assert.equal(pane.decoderLabel('other'), 'other');
  assert.equal(pane.residualText(null), '');
  assert.equal(pane.decodeText({
    decoder: 'matching', correction: [4], weight: 1, explains: true, residual: { logical: false },
  }, true), 'exact matching: correction on qubits 4 (weight 1), which explains the syndrome. '
    + 'The residual is a product of stabilizers: the logical state is unharmed. Sealed; the seal verifies here.');
  assert.equal(pane.decodeText({
    decoder: 'search', correction: [], weight: 0, explains: false, residual: { logical: true, qubits: [0, 3, 6] },
  }, false), 'exact search: correction on no qubits (weight 0), which DOES NOT explain the syndrome. '
    + 'The residual on qubits 0, 3, 6 is a logical operator: a logical error. The seal DOES NOT VERIFY here.');
  const reading = pane.readingText({
    noise: 'code capacity', decoder: 'color',
    below_threshold: [{ p: 0.02, distance_helps: true }, { p: 0.08, distance_helps: false }],
    fit: { prefactor: 0.12345, threshold: 0.0987654 },
  }, true);
  assert.match(reading, /^code capacity; decoder color\. At p = 0\.02 every larger distance fails less/);
  assert.match(reading, /a = 0\.1235, p\* = 0\.09877\./);
  assert.match(readingEnd(reading), /Sealed; the seal verifies here\.$/);
  assert.match(pane.readingText({ noise: 'n', decoder: 'd', below_threshold: [] }, false), /At no rate here/);
});

function readingEnd(text) { return text.slice(-40); }

test('the shots field and what each family is measured at', () => {
  assert.equal(pane.readShots(' 200 '), 200);
  for (const bad of ['0', '50001', '1.5', '', 'ten', '-3']) assert.equal(pane.readShots(bad), null, bad);
  assert.deepEqual(pane.familyRequest('surface', 100), { family: 'surface', distances: [3, 5], p: [0.003, 0.006, 0.009], shots: 100 });
  assert.deepEqual(pane.familyRequest('color', 50).distances, [3, 5, 7]);
});

const threshold = [
  { distance: 3, p: 0.02, failures: 10, shots: 1000, rate: 0.01, stderr: 0.003 },
  { distance: 3, p: 0.05, failures: 60, shots: 1000, rate: 0.06, stderr: 0.0075 },
  { distance: 5, p: 0.02, failures: 2, shots: 1000, rate: 0.002, stderr: 0.0014 },
  { distance: 5, p: 0.05, failures: 80, shots: 1000, rate: 0.08, stderr: 0.0086 },
];

test('the plot scale: decades around the rates, a floor when no shot failed, one rate widened', () => {
  const s = plot.plotScale(threshold);
  assert.deepEqual([s.low, s.high, s.p0, s.p1], [-3, -1, 0.02, 0.05]);
  assert.equal(s.x(0.02), 64);
  assert.equal(s.x(0.05), 428);
  assert.equal(s.y(0.1), 14);
  assert.equal(s.y(0.001), 200);
  const zero = plot.plotScale([{ p: 0.01, rate: 0 }, { p: 0.02, rate: 0 }]);
  assert.deepEqual([zero.low, zero.high], [-4, 0]);
  assert.equal(zero.y(0), 200);
  const one = plot.plotScale([{ p: 0.01, rate: 0.01 }]);
  assert.deepEqual([one.p0, one.p1, one.low, one.high], [0.005, 0.015, -3, -2]);
});

test('the threshold plot: a series a distance, titled points, a legend', () => {
  const svg = plot.thresholdPlot(threshold);
  assert.equal(svg.getAttribute('aria-label'), 'Logical failure rate against physical rate for distances 3, 5');
  assert.equal(svg.querySelectorAll('polyline.ca-qec-line').length, 2);
  const points = svg.querySelectorAll('g.ca-frontier-point');
  assert.equal(points.length, 4);
  assert.equal(points[0].getAttribute('aria-label'), 'd = 3, p = 0.02: 10 failures in 1000 shots, 1.00e-2');
  assert.equal(points[0].querySelector('title').textContent, 'd = 3, p = 0.02: 10/1000 = 1.00e-2 ± 3.0e-3');
  assert.ok(points[2].classList.contains('s1'));
  assert.deepEqual(svg.querySelectorAll('text.ca-qec-legend').map((t) => t.textContent), ['d = 3', 'd = 5']);
  assert.equal(plot.thresholdPlot([]).querySelectorAll('g.ca-frontier-point').length, 0);
});

test('the threshold plot: where the lines meet at the last rate, the names d = 3, 5, 7 stand apart, nearest their points', () => {
  const meeting = [3, 5, 7].flatMap((distance, k) => [
    { distance, p: 0.004, rate: 0.01 / (k + 1), failures: 1, shots: 100, stderr: 0.01 },
    { distance, p: 0.008, rate: 0.05 + 0.0005 * k, failures: 5, shots: 100, stderr: 0.02 },
  ]);
  const svg = plot.thresholdPlot(meeting);
  const y = plot.plotScale(meeting).y;
  const legends = svg.querySelectorAll('text.ca-qec-legend').map((t) => ({ text: t.textContent, y: Number(t.getAttribute('y')) }));
  assert.deepEqual(legends.map((l) => l.text), ['d = 3', 'd = 5', 'd = 7']);
  // Twelve units a line: no two overlap, each within two lines of its last point.
  legends.forEach((l, i) => {
    assert.ok(Math.abs(l.y - y(0.05 + 0.0005 * i)) <= 24, `${l.text} at ${l.y}`);
    for (const other of legends.slice(i + 1)) assert.ok(Math.abs(l.y - other.y) >= 12, `${l.text} and ${other.text}`);
  });
  // Apart already, a name stays at its point.
  const far = threshold.map((p) => (p.distance === 5 && p.p === 0.05 ? { ...p, rate: 0.004 } : p));
  const apart = plot.thresholdPlot(far).querySelectorAll('text.ca-qec-legend').map((t) => Number(t.getAttribute('y')));
  assert.deepEqual(apart, [0.06, 0.004].map((rate) => Math.round(plot.plotScale(far).y(rate) * 100) / 100));
});

// An engine that answers the three operations the pane asks, and records them.
function fakeEngine({ valid = true, fail = null } = {}) {
  const asked = [];
  return {
    asked,
    async qec(op, args) {
      asked.push([op, args]);
      if (fail === op) throw new Error(`${op} refused`);
      if (op === 'code') return { result: { code: surface3, certificate: certificate3 } };
      if (op === 'decode') {
        return { result: { decoder: args.decoder, correction: args.error, weight: args.error.length, explains: true, residual: { logical: false } } };
      }
      return { result: { noise: 'circuit level', decoder: 'matching', points: threshold, below_threshold: [] } };
    },
    async verify() { return { valid }; },
  };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

test('the pane: a code read when opened, flipped, decoded, cleared, its witness shown', async () => {
  const engine = fakeEngine();
  const panel = pane.qecPanel(engine);
  const node = panel.node;
  const details = node.querySelector('#ca-qec');
  node.querySelector('#ca-qec-code').value = 'surface:3';
  details.open = true;
  details.dispatch('toggle');
  await settle();
  assert.deepEqual(engine.asked[0], ['code', { code: 'surface:3' }]);
  assert.equal(node.querySelector('#ca-qec-summary').textContent, 'surface:3: [[9, 1, 3]], 4 Z checks (shown) and 4 X stabilizers.');
  assert.match(node.querySelector('#ca-qec-cert').textContent, /seal verifies here/);
  const decoders = node.querySelector('#ca-qec-decoder').querySelectorAll('option');
  assert.deepEqual(decoders.map((o) => o.getAttribute('value')), surface3.decoders);
  const result = node.querySelector('#ca-qec-result');
  assert.equal(result.textContent, pane.START_TEXT);

  const dot = (q) => node.querySelector(`[data-q="${q}"]`);
  dot(4).dispatch('click');
  assert.equal(result.textContent, '1 qubit flipped; 2 checks violated. Decode to correct it.');
  assert.equal(node.querySelectorAll('.ca-qec-face.on').length, 2);
  dot(4).dispatch('click');
  assert.equal(result.textContent, pane.START_TEXT);
  dot(4).dispatch('click');

  node.querySelector('#ca-qec-decoder').value = 'union_find';
  node.querySelector('#ca-qec-decode').dispatch('click');
  await settle();
  assert.deepEqual(engine.asked[1], ['decode', { code: 'surface:3', decoder: 'union_find', error: [4] }]);
  assert.match(result.textContent, /^union-find: correction on qubits 4 \(weight 1\), which explains the syndrome\./);
  assert.equal(result.getAttribute('data-logical'), 'no');
  assert.equal(dot(4).getAttribute('class'), 'ca-qec-qubit err fix');

  node.querySelector('#ca-qec-witness').dispatch('click');
  assert.equal(node.querySelector('#ca-qec-witness').textContent, 'Hide witness');
  assert.deepEqual([0, 3, 6].map((q) => dot(q).classList.contains('wit')), [true, true, true]);
  node.querySelector('#ca-qec-witness').dispatch('click');
  assert.equal(node.querySelectorAll('.ca-qec-qubit.wit').length, 0);

  node.querySelector('#ca-qec-clear').dispatch('click');
  assert.equal(result.textContent, pane.START_TEXT);
  assert.equal(result.hasAttribute('data-logical'), false);
  assert.equal(node.querySelectorAll('.ca-qec-qubit.err').length, 0);
});

test('the pane: a threshold measured and plotted, bad shots refused, refusals and bad seals shown', async () => {
  const engine = fakeEngine({ valid: false });
  const { node } = pane.qecPanel(engine);
  const shots = node.querySelector('#ca-qec-shots');
  const reading = node.querySelector('#ca-qec-reading');
  shots.value = 'many';
  node.querySelector('#ca-qec-measure').dispatch('click');
  assert.equal(reading.textContent, pane.SHOTS_TEXT);
  assert.equal(engine.asked.length, 0);
  shots.value = '100';
  node.querySelector('#ca-qec-family').value = 'surface';
  node.querySelector('#ca-qec-measure').dispatch('click');
  await settle();
  assert.deepEqual(engine.asked[0], ['threshold', pane.familyRequest('surface', 100)]);
  assert.equal(node.querySelector('#ca-qec-plot').querySelectorAll('g.ca-frontier-point').length, 4);
  assert.match(reading.textContent, /The seal DOES NOT VERIFY here\.$/);

  const refusing = fakeEngine({ fail: 'code' });
  const other = pane.qecPanel(refusing);
  other.node.querySelector('#ca-qec-code').value = 'steane';
  await other.show();
  assert.equal(other.node.querySelector('#ca-qec-summary').textContent, 'code refused');
  assert.equal(other.state.code, null);
});

test('the pane: a code without a certificate, and a change of code while a question is out', async () => {
  let release;
  const asked = [];
  const engine = {
    async qec(op, args) {
      asked.push(args.code);
      if (args.code === 'slow') await new Promise((resolve) => { release = resolve; });
      return { result: { code: { ...surface3, name: args.code } } };
    },
    async verify() { throw new Error('no verifier'); },
  };
  const { node, show, state } = pane.qecPanel(engine);
  const select = node.querySelector('#ca-qec-code');
  select.value = 'steane';
  await show();
  assert.equal(node.querySelector('#ca-qec-summary').textContent, 'steane: [[9, 1, ?]], 4 Z checks (shown) and 4 X stabilizers.');
  assert.equal(node.querySelector('#ca-qec-cert').textContent, 'Not certified.');
  node.querySelector('#ca-qec-witness').dispatch('click');
  assert.equal(node.querySelector('#ca-qec-witness').textContent, 'Show witness');
  assert.equal(state.witness.size, 0);

  select.value = 'slow';
  select.dispatch('change');
  assert.equal(node.querySelector('#ca-qec-summary').textContent, 'Reading slow and certifying its distance…');
  select.value = 'surface:5';
  select.dispatch('change');
  node.querySelector('#ca-qec-measure').dispatch('click');
  release();
  await settle();
  assert.deepEqual(asked, ['steane', 'slow']);
  assert.equal(state.code.name, 'slow');
  select.dispatch('change');
  await settle();
  assert.deepEqual(asked, ['steane', 'slow', 'surface:5']);
});
