import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeDom } from './fake_dom.mjs';

installFakeDom();
const {
  formatCount, formatRuntime, formatTick, formatBudget, readBudget, frontierChart, axisRange, countsText, epsilonText,
  receiptsText, perRotation, estimateView,
} = await import('../../src/circuit/lenses/estimate.js');

test('formatRuntime and formatTick at the unit boundaries', () => {
  const cases = [
    // seconds, runtime, tick
    [0.0005, '500.0 µs', '500 µs'], [0.001, '1.0 ms', '1 ms'], [1, '1.00 s', '1 s'], [60, '1.0 min', '60 s'], [90, '1.5 min', '90 s'],
    [1000, '16.7 min', '17 min'], [3600, '1.0 h', '60 min'], [86400, '1.0 days', '1440 min'], [360000, '4.2 days', '100 h'], [1e6, '11.6 days', '12 days'],
    [31557600, '1.0 years', '365 days'], [1e8, '3.2 years', '3.2 years'], [1e11, '3168.8 years', '3200 years'],
  ];
  for (const [s, runtime, tick] of cases) assert.deepEqual([formatRuntime(s), formatTick(s)], [runtime, tick], String(s));
  assert.equal(formatRuntime(Infinity), '—');
  assert.equal(formatRuntime(null), '—');
});

test('formatCount, formatBudget and the budget as typed', () => {
  const counts = [[9999, '9,999'], [10000, '10K'], [12300, '12K'], [4560000, '4.6M'], [2.7e9, '2.7G'], [3e13, '30T'], [0, '0'], [NaN, '—'], [null, '—']];
  for (const [n, text] of counts) assert.equal(formatCount(n), text, String(n));
  for (const [p, text] of [[null, '—'], [undefined, '—'], [0, '0'], [1e-3, '1.0e-3'], [3.3333e-4, '3.3e-4']]) assert.equal(formatBudget(p), text, String(p));
  for (const [typed, value] of [['1', null], ['0', null], ['0.5', 0.5], ['1e-3', 1e-3], ['abc', null], ['', null], ['-0.1', null]]) {
    assert.equal(readBudget(typed), value, typed);
  }
});

const point = (slowdown, qubits, runtime, extra = {}) => ({ slowdown, physical_qubits: qubits, runtime_s: runtime, distance: 9, factories: 1, ...extra });

test('frontierChart with one point: no line, each axis at least one wide, the head labelled', () => {
  const picked = [];
  const chart = frontierChart([point(1, 1000, 10, { headline: true })], 0, (i) => picked.push(i));
  assert.deepEqual([chart.getAttribute('viewBox'), chart.getAttribute('role'), chart.getAttribute('class')], ['0 0 520 240', 'img', 'ca-frontier']);
  assert.equal(chart.getAttribute('aria-label'), 'The frontier: 1 estimate, runtime against physical qubits on log scales');
  assert.equal(chart.querySelector('polyline'), null);
  assert.deepEqual(axisRange([3]), [2.5, 3.5]);
  assert.deepEqual(axisRange([2.2, 4.9]), [2, 5]);
  // Both logarithms are whole: one tick each, in the middle of its axis.
  const ticks = chart.querySelectorAll('.ca-frontier-tick');
  assert.deepEqual(ticks.map((tick) => [tick.textContent, tick.getAttribute('text-anchor')]), [['10 s', 'middle'], ['1,000', 'end']]);
  assert.deepEqual([ticks[0].getAttribute('x'), ticks[1].getAttribute('y')], ['278', '107']);
  const dot = chart.querySelector('.ca-frontier-dot');
  assert.deepEqual([dot.getAttribute('cx'), dot.getAttribute('cy'), dot.getAttribute('r')], ['278', '107', '6']);
  const label = chart.querySelector('.ca-frontier-label');
  assert.deepEqual([label.getAttribute('x'), label.getAttribute('text-anchor'), label.textContent], ['288', 'start', 'the estimate']);
  const group = chart.querySelector('.ca-frontier-point');
  assert.equal(group.getAttribute('class'), 'ca-frontier-point head');
  assert.equal(group.getAttribute('aria-label'), 'slowdown 1: 1000 physical qubits, 10.00 s, distance 9, 1 factories');
  group.dispatch('pointerenter');
  group.dispatch('focus');
  assert.deepEqual(picked, [0, 0]);
});

test('frontierChart with 13 points: a line through them, the ticks anchored at the ends', () => {
  const points = Array.from({ length: 13 }, (_, i) => point(2 ** i, Math.round(2e6 / 1.5 ** i), 3 * 2 ** i, { headline: i === 0 }));
  const chart = frontierChart(points, 0);
  assert.equal(chart.getAttribute('aria-label'), 'The frontier: 13 estimates, runtime against physical qubits on log scales');
  assert.equal(chart.querySelector('polyline').getAttribute('points').split(' ').length, 13);
  assert.equal(chart.querySelectorAll('.ca-frontier-point').length, 13);
  assert.equal(chart.querySelectorAll('.head').length, 1);
  const xTicks = chart.querySelectorAll('.ca-frontier-tick').filter((tick) => tick.getAttribute('y') === '216');
  // Runtimes from 3 s to 12,288 s: the axis runs from 10^0 to 10^5.
  assert.deepEqual(xTicks.map((tick) => tick.textContent), ['1 s', '10 s', '100 s', '17 min', '167 min', '28 h']);
  assert.deepEqual([xTicks[0].getAttribute('text-anchor'), xTicks[1].getAttribute('text-anchor'), xTicks.at(-1).getAttribute('text-anchor')], ['start', 'middle', 'end']);
  const dots = chart.querySelectorAll('.ca-frontier-dot');
  assert.deepEqual([dots[0].getAttribute('r'), dots[1].getAttribute('r')], ['6', '4']);
});

test('the counts, ε and receipts sentences', () => {
  const counts = { logical_qubits: 2, ancillas: 1, measurements: 2, t_gates: 0, toffolis: 3, rotations: 1, rotation_t: 29, t_depth: null, depth: 74, bound: 'upper' };
  assert.equal(countsText(counts),
    '2 logical qubits (1 ancilla), 2 measurements, 0 T, 3 Toffolis, 1 rotation (29 T in their words); the program branches, so these bound every run.');
  assert.equal(countsText({ ...counts, ancillas: 0, t_depth: 29, bound: 'exact' }),
    '2 logical qubits, 2 measurements, 0 T, 3 Toffolis, 1 rotation (29 T in their words); T depth 29, depth 74.');
  assert.deepEqual([perRotation({ min: 40, max: 52 }), perRotation({ min: 46, max: 46 })], ['40–52', '46']);
  const fitted = { applies: true, prefactor: 0.023334, threshold: 0.0100397, label: 'exact matching', extrapolated: true };
  assert.equal(epsilonText({ budget: 1e-3, synthesis: 3.333e-4, each: 3.333e-4, t_per_rotation: { min: 29, max: 29 } }, fitted),
    'Each rotation within 3.3e-4 (the synthesis share 3.3e-4 of the budget 1.0e-3), 29 T apiece. '
    + 'Code distance from P(d) = a·(p/p*)^((d+1)/2) with a = 0.0233, p* = 0.01004, fitted to this engine’s exact matching decoder, extrapolated past the measured p = 0.002–0.005.');
  assert.equal(epsilonText({ budget: 1e-3, each: null }, { name: 'assumed', applies: true, prefactor: 0.03, decoder: 'none: the assumed constants' }),
    'Budget 1.0e-3; nothing to synthesise. none: the assumed constants');
  assert.equal(receiptsText({ valid: true, estimates: 1 }),
    '1 estimate sealed with this key: the seals verify, and the request re-run here gives every figure.');
  assert.equal(receiptsText({ valid: true, estimates: 3, signer: 'did:key:z6Mk' }),
    '3 estimates sealed with did:key:z6Mk: the seals verify, and the request re-run here gives every figure.');
  assert.equal(receiptsText({ valid: false, signed: true, receipts: false, reproduced: true }),
    'The seals DO NOT VERIFY here (signed true, receipts false, reproduced true).');
});

const ANSWER = {
  result: {
    counts: { logical_qubits: 2, ancillas: 0, measurements: 2, t_gates: 0, toffolis: 0, rotations: 0, rotation_t: 0, t_depth: 0, depth: 3, bound: 'exact' },
    estimate: { physical_qubits: 12345, factories: 1, factory_fraction: 0.256, runtime_s: 90, distance: 9, code: 'surface code' },
    epsilon: { each: null, synthesis: 0, budget: 1e-3, t_per_rotation: { min: 0, max: 0 } },
    frontier: [point(1, 12345, 90, { headline: true }), point(2, 9000, 180, { factories: 2 })],
    options: { qubit: { name: 'us-e3' } },
    calibration: { applies: true, decoder: 'none: the assumed constants' },
  },
};

function estimateEngine({ verified = { valid: true, estimates: 2 }, fail = null } = {}) {
  const engine = { asked: [] };
  engine.instance = async (text) => `instance of ${text}`;
  engine.estimate = async (request) => { engine.asked.push(request); if (fail) throw new Error(fail); return ANSWER; };
  engine.estimateVerify = async (answer) => { engine.verified = answer; return verified; };
  return engine;
}

test('Estimate: a budget of 1 or 0 is refused before any call; 0.5 asks with the request', async () => {
  const engine = estimateEngine();
  const view = estimateView(engine, () => 'P');
  const budget = view.node.querySelector('#ca-estimate-budget');
  for (const typed of ['1', '0']) {
    budget.value = typed;
    await view.estimate();
    assert.equal(view.node.querySelector('#ca-estimate-body').textContent, 'The budget is a probability between 0 and 1, such as 1e-3.');
  }
  assert.deepEqual(engine.asked, []);
  budget.value = '0.5';
  await view.estimate();
  assert.deepEqual(engine.asked, [{ qasm: 'instance of P', budget: 0.5, qubit: 'ns-e4', calibration: 'exact_matching', max_slowdown: 256 }]);
  assert.equal(engine.verified, ANSWER);
});

test('Estimate: the summary, the table, the readout following the chart, the receipts', async () => {
  const view = estimateView(estimateEngine(), () => 'P');
  assert.equal(view.node.getAttribute('class'), 'ca-shortcuts ca-estimate');
  await view.estimate();
  const text = (id) => view.node.querySelector(`#${id}`).textContent;
  assert.equal(text('ca-estimate-summary'), 'On us-e3: 12,345 physical qubits (1 T factory, 25.6% of them) for 1.5 min, at code distance 9 (surface code).');
  assert.equal(text('ca-estimate-point'), 'The estimate: 12K physical qubits (1 factory), 1.5 min, code distance 9.');
  const rows = view.node.querySelector('#ca-frontier-table').querySelector('tbody').children;
  assert.deepEqual(rows.map((tr) => [tr.getAttribute('class'), tr.children.map((c) => c.textContent)]), [
    ['head on', ['×1 · the estimate', '9', '1', '12,345', '1.5 min']],
    ['', ['×2', '9', '2', '9,000', '3.0 min']],
  ]);
  view.node.querySelector('#ca-frontier').querySelectorAll('.ca-frontier-point')[1].dispatch('focus');
  assert.equal(text('ca-estimate-point'), 'Slowed ×2: 9,000 physical qubits (2 factories), 3.0 min, code distance 9.');
  assert.deepEqual(rows.map((tr) => tr.classList.contains('on')), [false, true]);
  assert.equal(text('ca-estimate-receipts'), '2 estimates sealed with this key: the seals verify, and the request re-run here gives every figure.');
  assert.equal(text('ca-estimate-eps'), 'Budget 1.0e-3; nothing to synthesise. none: the assumed constants');
});

test('Estimate: a seal that fails is said, the figures still shown; a failing call shows its message; stale waits', async () => {
  let program = 'P';
  const failing = estimateView(estimateEngine({ verified: { valid: false, signed: false, receipts: true, reproduced: true } }), () => program);
  await failing.estimate();
  assert.equal(failing.node.querySelector('#ca-estimate-receipts').textContent, 'The seals DO NOT VERIFY here (signed false, receipts true, reproduced true).');
  assert.ok(failing.node.querySelector('#ca-frontier-table'));
  program = 'Q';
  failing.stale(program);
  assert.equal(failing.node.classList.contains('stale'), true);
  assert.equal(failing.node.querySelector('#ca-estimate-body').children[0].textContent, 'For an earlier version of the program: estimate again.');
  const broken = estimateView(estimateEngine({ fail: 'estimate: the physical model refuses [QE06]' }), () => 'P');
  await broken.estimate();
  assert.equal(broken.node.querySelector('#ca-estimate-body').textContent, 'estimate: the physical model refuses [QE06]');
  assert.equal(broken.node.querySelector('#ca-estimate').disabled, false);
});
