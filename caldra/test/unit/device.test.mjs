import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeDom } from './fake_dom.mjs';
import { binOf, colourMeasures, formatDeviceValue, quantileBounds } from '../../src/device/figures.js';
import { deviceLegend, deviceMap, deviceTable } from '../../src/device/map.js';
import { deviceResult } from '../../src/device/result.js';
import { importRefusal, notJson } from '../../src/device/panel.js';

installFakeDom();

test('quantileBounds: positions ⌊(i + 1)·m/5⌋, capped, of the sorted finite values', () => {
  const ten = [9, 8, 7, 6, 5, 4, 3, 2, 1, 0];
  assert.deepEqual(quantileBounds(ten), [2, 4, 6, 8]);
  assert.deepEqual(quantileBounds([30, 10, 20]), [10, 20, 20, 30]);
  assert.deepEqual(quantileBounds([null, undefined, NaN, Infinity]), []);
  assert.deepEqual(quantileBounds([]), []);
  assert.deepEqual(quantileBounds([0.5, null, -Infinity]), [0.5, 0.5, 0.5, 0.5]);
});

test('binOf: the bounds a value exceeds, a value on a bound in that bound\'s bin', () => {
  const bounds = [2, 4, 6, 8];
  for (const [value, bin] of [[0, 0], [2, 0], [2.1, 1], [4, 1], [6, 2], [7, 3], [8, 3], [9, 4], [null, null], [undefined, null], [NaN, null]]) {
    assert.equal(binOf(value, bounds), bin, String(value));
  }
  assert.equal(binOf(3, []), 0);
});

test('formatDeviceValue', () => {
  for (const [value, text] of [
    [0.0123456, '0.0123'], [0.0005, '5.00e-4'], [250000, '2.50e+5'], [0, '0'], [null, '—'], [undefined, '—'], [NaN, '—'],
    [0.001, '0.001'], [99999.99, '99999.99'], [100000, '1.00e+5'], [-0.0002, '-2.00e-4'], [85.5, '85.5'], [1, '1'],
  ]) assert.equal(formatDeviceValue(value), text, String(value));
});

test('the colour measures: readout, one-qubit error, then T1 negated and shown as itself', () => {
  assert.deepEqual(colourMeasures.map((m) => m.id), ['readout', 'one', 't1']);
  const t1 = colourMeasures[2];
  assert.equal(t1.value({ t1_us: 80 }), -80);
  assert.equal(t1.value({}), undefined);
  assert.equal(t1.format(-80), '80 µs');
  assert.equal(t1.reversed, true);
});

const view = {
  name: 'line-3',
  qubits: [
    { qubit: 0, x: 0, y: 0, label: 'Q0', readout_error: 0.01, error_1q: 0.001, t1_us: 100, t2_us: 80 },
    { qubit: 1, x: 1, y: 0, label: null, readout_error: 0.02, error_1q: 0.0005, t1_us: 50, t2_us: 60 },
    { qubit: 2, x: 2, y: 0, readout_error: 0.03, error_1q: null, t1_us: null, t2_us: null },
  ],
  pairs: [{ qubits: [0, 1], error: 0.01, gate: 'cz' }, { qubits: [1, 2], error: 0.02, gate: null }],
};

test('deviceMap: geometry, bins, tips and the placement', () => {
  const drawing = deviceMap(view, colourMeasures[0], { layout: [2, 0], final_layout: [1, 0] });
  const svg = drawing.svg;
  // Span 2 on x, 0 on y: scale min(48, 296/2) = 48; 44 + 96 = 140 wide, 60 high at least.
  assert.equal(svg.getAttribute('viewBox'), '0 0 140.0 60.0');
  assert.equal(svg.getAttribute('width'), '140');
  assert.equal(svg.getAttribute('height'), '60');
  assert.equal(svg.getAttribute('class'), 'ca-dev-svg');
  assert.equal(svg.getAttribute('role'), 'img');
  assert.equal(svg.getAttribute('aria-label'),
    'line-3: 3 qubits and 2 coupled pairs, each pair coloured by its two-qubit error and each qubit by its readout error, '
    + 'in five bins from lowest to highest; the program placed on physical qubits 2, 0');
  const lines = svg.querySelectorAll('line');
  assert.equal(lines.length, 2);
  assert.equal(lines[0].getAttribute('x1'), '22.0');
  assert.equal(lines[0].getAttribute('x2'), '70.0');
  assert.equal(lines[0].getAttribute('data-pair'), '0-1');
  assert.equal(lines[0].getAttribute('class'), 'ca-dev-pair ca-dev-b0');
  assert.equal(lines[1].getAttribute('data-bin'), '2');
  assert.equal(lines[1].querySelector('title').textContent, 'pair 1–2: two-qubit gate error 0.02');
  const groups = svg.querySelectorAll('.ca-dev-q');
  assert.deepEqual(groups.map((g) => g.getAttribute('data-bin')), ['0', '1', '3']);  // bounds 0.01, 0.02, 0.02, 0.03
  const dot = groups[0].querySelector('circle');
  assert.equal(dot.getAttribute('r'), '11.0');  // 0.32 × 48 = 15.4, limited to 11
  assert.equal(groups[0].querySelector('text').getAttribute('class'), 'ca-dev-n ca-dev-ink0');
  assert.equal(groups[0].querySelector('title').textContent,
    'qubit 0 (Q0): readout error 0.01, one-qubit error 0.001, T1 100 µs, T2 80 µs');
  assert.equal(groups[2].querySelector('title').textContent,
    'qubit 2: readout error 0.03, one-qubit error —, T1 — µs, T2 — µs');
  const placed = svg.querySelectorAll('.ca-dev-placed');
  assert.deepEqual(placed.map((g) => g.getAttribute('data-logical')), ['0', '1']);
  assert.equal(placed[0].querySelector('circle').getAttribute('r'), '15.0');
  assert.equal(placed[0].querySelector('circle').getAttribute('cx'), '118.0');
  assert.equal(placed[0].querySelector('text').textContent, 'q0');
  // Right of q0 the drawing ends, and above it: its label goes below its ring.
  assert.deepEqual(['x', 'y'].map((a) => placed[0].querySelector('text').getAttribute(a)), ['112.0', '44.5']);
  // q0 ends on 1 (which held nobody), q1 stays on 0: one "ends" mark.
  const ended = svg.querySelectorAll('.ca-dev-ended');
  assert.equal(ended.length, 1);
  assert.equal(ended[0].querySelector('text').textContent, 'q0 ends');
  assert.equal(ended[0].querySelector('circle').getAttribute('r'), '18.0');
  assert.deepEqual(drawing.pairBounds, [0.01, 0.01, 0.02, 0.02]);
  assert.equal(drawing.measure, colourMeasures[0]);
  assertLabelsApart(svg, 140, 60, 11);
});

// The placement labels' boxes (10-unit monospace, placed by their left end and middle) meet
// neither one another nor a qubit's dot, and stay inside the drawing.
function assertLabelsApart(svg, width, height, dot) {
  const boxes = svg.querySelectorAll('.ca-dev-l').map((t) => {
    const w = t.textContent.length * 6;
    return { text: t.textContent, x: Number(t.getAttribute('x')), y: Number(t.getAttribute('y')) - 5.5, w, h: 11 };
  });
  const dots = svg.querySelectorAll('.ca-dev-dot').map((c) => ({
    text: 'dot', x: Number(c.getAttribute('cx')) - dot, y: Number(c.getAttribute('cy')) - dot, w: 2 * dot, h: 2 * dot,
  }));
  const meet = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
  boxes.forEach((box, i) => {
    assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.w <= width && box.y + box.h <= height, `${box.text} inside`);
    for (const other of [...boxes.slice(i + 1), ...dots]) assert.ok(!meet(box, other), `${box.text} apart from ${other.text}`);
  });
}

test('deviceMap: the labels of a placement on neighbouring qubits of a heavy-hex patch stay apart', () => {
  // A patch of the heavy-hex lattice: a row of five with two bridges down to a second row.
  const at = [[0, 0], [1, 0], [2, 0], [3, 0], [4, 0], [0, 1], [4, 1], [0, 2], [1, 2], [2, 2], [3, 2], [4, 2]];
  const patch = {
    name: 'patch', qubits: at.map(([x, y], qubit) => ({ qubit, x, y, readout_error: 0.01 * (qubit % 3) })),
    pairs: [[0, 1], [1, 2], [2, 3], [3, 4], [0, 5], [4, 6], [5, 7], [6, 11], [7, 8], [8, 9], [9, 10], [10, 11]].map((qubits) => ({ qubits, error: 0.01 })),
  };
  const drawing = deviceMap(patch, colourMeasures[0], { layout: [2, 1, 0, 5, 3, 4], final_layout: [1, 2, 0, 5, 4, 3] });
  assert.equal(drawing.svg.querySelectorAll('.ca-dev-l').length, 10);
  const [, , w, h] = drawing.svg.getAttribute('viewBox').split(' ').map(Number);
  assertLabelsApart(drawing.svg, w, h, Number(drawing.svg.querySelector('.ca-dev-dot').getAttribute('r')));
});

test('deviceMap: no "ends" marks when the final layout is the layout; missing figures draw dashed', () => {
  const still = deviceMap(view, colourMeasures[0], { layout: [0, 1], final_layout: [0, 1] }).svg;
  assert.equal(still.querySelectorAll('.ca-dev-ended').length, 0);
  assert.equal(still.querySelectorAll('.ca-dev-placed').length, 2);
  const bare = { name: 'bare', qubits: view.qubits.map((q) => ({ qubit: q.qubit, x: q.x, y: q.y })), pairs: [] };
  const drawing = deviceMap(bare, colourMeasures[0], null);
  for (const dot of drawing.svg.querySelectorAll('circle')) assert.equal(dot.getAttribute('class'), 'ca-dev-dot ca-dev-none');
  for (const g of drawing.svg.querySelectorAll('.ca-dev-q')) assert.equal(g.getAttribute('data-bin'), 'none');
  assert.equal(drawing.svg.querySelector('text').getAttribute('class'), 'ca-dev-n ca-dev-inkn');
  assert.ok(!drawing.svg.getAttribute('aria-label').includes('placed'));
  const legend = deviceLegend(drawing);
  const texts = legend.querySelectorAll('.ca-dev-sw').map((s) => s.children[1].textContent);
  assert.deepEqual(texts, ['', '', '', '', '', '', '', '', '', '']);
});

test('deviceMap: a single qubit at the origin, a wide device at width 340', () => {
  const lone = deviceMap({ name: 'one', qubits: [{ qubit: 0, x: 0, y: 0 }], pairs: [] }, colourMeasures[1]).svg;
  assert.equal(lone.getAttribute('viewBox'), '0 0 60.0 60.0');
  const wide = { name: 'w', qubits: Array.from({ length: 11 }, (_, i) => ({ qubit: i, x: i, y: 0 })), pairs: [] };
  const svg = deviceMap(wide, colourMeasures[0]).svg;
  assert.equal(svg.getAttribute('viewBox'), '0 0 340.0 60.0');  // scale 29.6
  assert.equal(svg.querySelector('circle').getAttribute('r'), '9.5');
});

test('deviceLegend: pairs then qubits, ≤ and > bounds, T1 the other way round', () => {
  const legend = deviceLegend(deviceMap(view, colourMeasures[2]));
  assert.equal(legend.getAttribute('class'), 'ca-dev-legend');
  const keys = legend.querySelectorAll('.ca-dev-key');
  assert.equal(keys.length, 2);
  assert.equal(keys[0].querySelector('.ca-k').textContent, 'pairs: two-qubit error');
  assert.deepEqual(keys[0].querySelectorAll('.ca-dev-sw').map((s) => s.children[1].textContent),
    ['≤ 0.01', '≤ 0.01', '≤ 0.02', '≤ 0.02', '> 0.02']);
  assert.equal(keys[1].querySelector('.ca-k').textContent, 'qubits: T1 (shorter is worse)');
  // -100 and -50: bounds [-100, -100, -50, -50].
  assert.deepEqual(keys[1].querySelectorAll('.ca-dev-sw').map((s) => s.children[1].textContent),
    ['≥ 100 µs', '≥ 100 µs', '≥ 50 µs', '≥ 50 µs', '< 50 µs']);
  const mark = keys[0].querySelector('.ca-dev-sw').children[0];
  assert.equal(mark.getAttribute('class'), 'ca-dev-b0');
  assert.equal(mark.getAttribute('aria-hidden'), 'true');
  assert.ok(legend.querySelector('.ca-note').textContent.startsWith('Each scale is this device’s own'));
});

test('deviceTable: the qubits and the pairs', () => {
  const table = deviceTable(view);
  assert.equal(table.tagName, 'DETAILS');
  assert.equal(table.querySelector('summary').textContent, 'As a table');
  const [qubits, pairs] = table.querySelectorAll('table');
  const body = (table) => table.querySelector('tbody').children;
  assert.deepEqual(qubits.querySelector('thead').querySelectorAll('th').map((h) => h.textContent),
    ['qubit', 'T1 µs', 'T2 µs', 'readout', '1q error']);
  assert.deepEqual(body(qubits)[1].children.map((c) => c.textContent), ['1', '50', '60', '0.02', '5.00e-4']);
  assert.deepEqual(body(pairs).map((r) => r.children.map((c) => c.textContent)),
    [['0–1', '0.01', 'cz'], ['1–2', '0.02', '—']]);
});

const member = {
  name: 'synthetic-line-5', hash: 'ab12', hash_is: 'BLAKE3 of the target document', calibration: { id: 'cal-1' },
  placement: {
    basis: 'rzsxxcz', layout: [3, 4], final_layout: [3, 4], swaps: 0, native_gates: 9, expected_success: 0.912345,
    fewest_swaps: { expected_success: 0.9 }, expected_success_is: 'the product', notes: ['one note'],
  },
  noise: { model: 'a model', channels: 12, duration_ns: 1234.6, idle_ns: 10.2, notes: ['a noise note'] },
};

test('deviceResult: the rows, the ideal only when computed, then the notes', () => {
  const block = deviceResult(member, { computed: true, total_variation_distance: 0.0396459, hellinger_fidelity: 0.960218 });
  assert.equal(block.id, 'ca-device-result');
  assert.equal(block.getAttribute('class'), 'ca-block');
  assert.equal(block.querySelector('.ca-k').textContent, 'Device');
  const rows = block.querySelectorAll('tr').map((r) => r.children.map((c) => c.textContent));
  assert.deepEqual(rows, [
    ['target', 'synthetic-line-5 · calibration cal-1'],
    ['hash', 'ab12'],
    ['placed', 'on 3, 4 → 3, 4; 0 swaps; 9 gates in rzsxxcz'],
    ['expected success', '0.9123 (fewest swaps: 0.9000)'],
    ['noise', '12 channels over 1235 ns, 10 ns idle'],
    ['from ideal', 'total variation distance 0.0396, Hellinger fidelity 0.9602'],
  ]);
  assert.equal(block.querySelector('#ca-dev-hash').getAttribute('title'), 'BLAKE3 of the target document');
  assert.equal(block.querySelector('#ca-dev-hash').getAttribute('class'), 'mono');
  assert.deepEqual(block.querySelectorAll('.ca-note').map((n) => n.textContent),
    ['A model of the device, not a run on it: a model', 'one note', 'a noise note']);

  const plain = deviceResult({ name: 'x', placement: {}, noise: {} }, { computed: false, why: '21 qubits' });
  assert.equal(plain.querySelector('#ca-dev-ideal'), null);
  assert.equal(plain.querySelector('#ca-dev-name').textContent, 'x · calibration unnamed');
  assert.equal(plain.querySelectorAll('tr')[4].children[1].textContent, '0 channels over 0 ns, 0 ns idle');
});

test('an imported file that does not read: no JSON is caught here, and a refusal names the panel\'s choices, not --format', () => {
  for (const [text, bad] of [['{}', false], ['{"qubits": []}', false], ['[1]', true], ['synthetic-line-5', true], ['"x"', true], ['', true], ['null', true]]) {
    assert.equal(notJson(text), bad, text);
  }
  assert.equal(importRefusal('the document is none of the formats read: a, b or a target (give --format to say which)'),
    'The snapshot did not read: the document is none of the formats read: a, b or a target. Choose Import… again with a file in one of those formats, or a target from the list.');
  assert.equal(importRefusal('qubits: a list'), 'The snapshot did not read: qubits: a list. Choose Import… again with a file in one of those formats, or a target from the list.');
});
