import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeDom } from './fake_dom.mjs';

installFakeDom();
const { formatBytes, formatRouteTime, formatDistance, routeSize } = await import('../../src/circuit/lenses/format.js');
const { shortcutsView } = await import('../../src/circuit/lenses/shortcuts.js');
const { rewriteView, sortOptions } = await import('../../src/circuit/lenses/rewrites.js');
const { compileView, readEpsilon, countCell, offerNote } = await import('../../src/circuit/lenses/compile.js');

// A promise the test resolves by hand, for answers that arrive later.
function later() {
  let resolve, reject;
  const promise = new Promise((res, rej) => { resolve = res; reject = rej; });
  return { promise, resolve, reject };
}
const tick = () => new Promise((r) => setTimeout(r, 0));
const rows = (node, id) => node.querySelector(`#${id}`).querySelector('tbody').children;

test('formatBytes at its boundaries', () => {
  const cases = [
    [0, '0 B'], [1023, '1023 B'], [1024, '1.0 KiB'], [1536, '1.5 KiB'], [10 * 1024, '10 KiB'], [20 * 2 ** 30, '20 GiB'],
    [2 ** 60, '1.0 EiB'], [2 ** 70 - 2 ** 20, '1024 EiB'], [2 ** 70, '2^70.0 B'], [2 ** 72, '2^72.0 B'],
  ];
  for (const [bytes, text] of cases) assert.equal(formatBytes(bytes), text, String(bytes));
});

test('formatRouteTime at its boundaries, with a year of 31,500,000 s', () => {
  const cases = [
    [0.0005, 'under 1 ms'], [0.001, '1 ms'], [0.25, '250 ms'], [1, '1 s'], [90, '90 s'], [119.4, '119 s'], [120, '2 min'],
    [7199, '120 min'], [7200, '2 h'], [3 * 3600, '3 h'], [172799, '48 h'], [172800, '2 days'], [62999999, '729 days'],
    [63000000, '2.0e+0 years'], [1e9, '3.2e+1 years'],
  ];
  for (const [seconds, text] of cases) assert.equal(formatRouteTime(seconds), text, String(seconds));
});

test('formatDistance: superscript powers below 1, the plain form from 1 up', () => {
  const cases = [[undefined, ''], [null, ''], [0, '0'], [1.23e-7, '1.23·10⁻⁷'], [0.5, '5.00·10⁻¹'], [2.5e-12, '2.50·10⁻¹²'], [1.5, '1.50e+0'], [1, '1.00e+0']];
  for (const [d, text] of cases) assert.equal(formatDistance(d), text, String(d));
});

test('routeSize: the first size member present', () => {
  const cases = [
    [{ widest_cut: 3, log2_bond: 2 }, 'widest cut 3 bits'], [{ log2_bond: 0 }, 'a product state'], [{ log2_bond: 4, at_cut: 1 }, 'bond ≤ 2^4'],
    [{ widest: 2, qubit: 0 }, 'cone of 2 qubits'], [{ log2_largest_tensor: 9 }, 'largest tensor 2^9'], [{ log2_amplitudes: 3 }, '2^3 amplitudes'],
    [{ tableau_bits: 40 }, 'a tableau'], [{}, ''], [undefined, ''],
  ];
  for (const [size, text] of cases) assert.equal(routeSize(size), text, JSON.stringify(size));
});

const SHORTCUTS = {
  ok: true, summary: 'The cheapest exact route here is the cut-rank sum.', note: 'every route here is exact; a cheap one proves little',
  cheapest: { counts: { route: 'cutrank' } },
  routes: [
    { route: 'stabilizer', applies: false, why: 'not a Clifford circuit' },
    { route: 'cutrank', applies: true, why: 'a quick order', memory_bytes: 1536, log2_work: 4.91, seconds_at_reference: 90, size: { widest_cut: 0 } },
    { route: 'tensor_network', applies: true, why: 'not searched: ask for a thorough check' },
    { route: 'qudit_magic', applies: true, memory_bytes: 16, log2_work: 2, seconds_at_reference: 1e-9, size: {} },
  ],
};

test('Classically: the table of routes, the cheapest marked, not searched without work, the note capitalised', async () => {
  const asked = [];
  const view = shortcutsView({ shortcuts: async (qasm, thorough) => { asked.push([qasm, thorough]); return SHORTCUTS; } }, () => 'P1');
  assert.equal(view.node.getAttribute('id'), 'ca-shortcuts-panel');
  await view.check(false);
  assert.deepEqual(asked, [['P1', false]]);
  const table = view.node.querySelector('#ca-routes');
  assert.equal(table.getAttribute('class'), 'ca-table ca-routes');
  const cells = rows(view.node, 'ca-routes').map((tr) => [tr.getAttribute('class') || null, tr.children.map((td) => td.textContent)]);
  assert.deepEqual(cells, [
    ['off', ['Stabilizer tableau', 'does not apply', '', '', '']],
    ['best', ['Cut-rank sum', 'widest cut 0 bits', '1.5 KiB', '2^4.9', '90 s']],
    [null, ['Tensor network', '', '', 'not searched', '']],
    [null, ['qudit_magic', '', '16 B', '2^2.0', 'under 1 ms']],
  ]);
  assert.equal(rows(view.node, 'ca-routes')[0].getAttribute('title'), 'not a Clifford circuit');
  assert.equal(view.node.querySelector('#ca-shortcuts-summary').textContent, SHORTCUTS.summary);
  const note = view.node.querySelector('.ca-shortcuts-body').children.at(-1).textContent;
  assert.match(note, /not a measurement\. Every route here is exact; a cheap one proves little\.$/);
});

test('Classically: thorough asks with its note, a busy lens ignores presses, failures and unread programs show', async () => {
  const pending = later();
  const asked = [];
  let answer = () => pending.promise;
  const view = shortcutsView({ shortcuts: (qasm, thorough) => { asked.push(thorough); return answer(); } }, () => 'P');
  const done = view.check(true);
  assert.match(view.node.querySelector('.ca-shortcuts-body').textContent, /^Searching each route/);
  assert.equal(view.node.querySelector('#ca-shortcuts').disabled, true);
  view.check(false);
  assert.deepEqual(asked, [true]);
  pending.resolve({ ok: false, error: 'line 3: unknown gate' });
  await done;
  assert.equal(view.node.querySelector('.ca-shortcuts-body').textContent, 'The engine cannot read the program: line 3: unknown gate');
  assert.equal(view.node.querySelector('#ca-shortcuts-thorough').disabled, false);
  answer = async () => { throw new Error('shortcuts: the engine is gone'); };
  await view.check(false);
  assert.equal(view.node.querySelector('.ca-shortcuts-body').textContent, 'shortcuts: the engine is gone');
});

test('stale: nothing before an answer; an edit adds the class and the note to Classically and Compile', async () => {
  let text = 'A';
  const classically = shortcutsView({ shortcuts: async () => SHORTCUTS }, () => text);
  classically.stale('B');
  assert.equal(classically.node.classList.contains('stale'), false);
  await classically.check(false);
  text = 'B';
  classically.stale(text);
  assert.equal(classically.node.classList.contains('stale'), true);
  const body = classically.node.querySelector('.ca-shortcuts-body');
  assert.equal(body.children[0].textContent, 'For an earlier version of the program: check again.');
  classically.stale(text);
  assert.equal(body.querySelectorAll('.ca-stale-note').length, 1);
  classically.stale('A');
  assert.equal(classically.node.classList.contains('stale'), false);
  assert.equal(body.querySelectorAll('.ca-stale-note').length, 0);
  assert.ok(body.querySelector('#ca-routes'));

  // An edit while the engine answers marks the answer stale at once.
  text = 'C';
  const engine = { shortcuts: async () => { text = 'D'; return SHORTCUTS; } };
  const moving = shortcutsView(engine, () => text);
  await moving.check(false);
  assert.equal(moving.node.classList.contains('stale'), true);
});

const OPTIONS = {
  ok: true,
  options: [
    { id: 'move:7,10', rule: 'move', why: 'x and cx commute', gates: [2, 5], lines: [7, 10], result: 'MOVED' },
    { id: 'cancel:5,6', rule: 'cancel', why: 'h and h cancel', gates: [0, 1], lines: [5, 6], result: 'CANCELLED' },
    { id: 'swirl:3', rule: 'swirl', why: 'a rule of a newer engine', gates: [4], lines: [3, 3], result: 'SWIRLED' },
    { id: 'merge:8,9', rule: 'merge', why: 't and t merge into s', gates: [3, 4], lines: [8, 9], result: 'MERGED' },
    { id: 'cancel:1,2', rule: 'cancel', why: 'x and x cancel', gates: [6, 7], lines: [1, 2], result: 'CANCELLED2' },
  ],
};

test('sortOptions: rule order, an unknown rule first, the engine order among equals', () => {
  assert.deepEqual(sortOptions(OPTIONS.options).map((o) => o.id), ['swirl:3', 'cancel:5,6', 'cancel:1,2', 'merge:8,9', 'move:7,10']);
  assert.deepEqual(sortOptions(undefined), []);
});

test('Rewrites: the sorted list, marks while hovered, Take offers the result with its note', async () => {
  const marks = [];
  const offers = [];
  const view = rewriteView({ rewrite: async (name, args) => { assert.deepEqual([name, args], ['options', { qasm: 'P' }]); return OPTIONS; } },
    () => 'P', (ops) => marks.push(ops), (text, note) => offers.push([text, note]));
  await view.look();
  const items = view.node.querySelector('#ca-rewrite-list').children;
  assert.deepEqual(items.map((li) => [li.getAttribute('data-rule'), li.querySelector('.ca-chip').textContent]),
    [['swirl', 'swirl'], ['cancel', 'cancel'], ['cancel', 'cancel'], ['merge', 'merge'], ['move', 'move']]);
  assert.equal(items[0].querySelector('.ca-note').textContent, 'line 3');
  assert.equal(items[4].querySelector('.ca-note').textContent, 'lines 7, 10');
  assert.equal(items[1].getAttribute('tabindex'), '0');
  items[1].dispatch('mouseenter');
  items[1].dispatch('mouseleave');
  items[3].dispatch('focusin');
  assert.deepEqual(marks, [[], [0, 1], [], [3, 4]]);
  items[1].querySelector('.ca-rewrite-take').dispatch('click');
  assert.deepEqual(offers, [['CANCELLED', 'A rewrite, checked by the engine: h and h cancel.']]);
  assert.match(view.node.querySelector('.ca-shortcuts-body').children.at(-1).textContent, /^Each keeps the circuit’s meaning/);
});

test('Rewrites: none, a note, unread; an edit makes it look again, a failure does not loop', async () => {
  let answer = { ok: true, options: [] };
  let text = 'A';
  let looks = 0;
  const engine = { rewrite: async () => { looks += 1; if (answer instanceof Error) throw answer; return answer; } };
  const view = rewriteView(engine, () => text);
  view.stale('B');
  assert.equal(looks, 0);
  await view.look();
  assert.equal(view.node.querySelector('#ca-rewrite-none').textContent,
    'No rewrite applies: no gates cancel, merge or conjugate, and no two that commute sit side by side.');
  answer = { ok: true, options: [], note: 'the program has 300 gates, more than the lens looks at' };
  text = 'B';
  await view.stale(text);
  assert.equal(looks, 2);
  assert.equal(view.node.querySelector('#ca-rewrite-none'), null);
  assert.equal(view.node.querySelector('.ca-shortcuts-body').textContent, 'The program has 300 gates, more than the lens looks at.');
  await view.stale(text);
  assert.equal(looks, 2);
  answer = { unread: 'line 2: expected ;' };
  text = 'C';
  await view.stale(text);
  assert.equal(view.node.querySelector('.ca-shortcuts-body').textContent, 'The engine cannot read the program: line 2: expected ;');
  answer = new Error('rewrite: the engine is gone');
  text = 'D';
  await view.stale(text);
  await tick();
  assert.equal(looks, 4);
  assert.equal(view.node.querySelector('.ca-shortcuts-body').textContent, 'rewrite: the engine is gone');
});

test('Rewrites: an edit during a look is looked at when the answer comes', async () => {
  let text = 'A';
  const asked = [];
  const engine = { rewrite: async (name, { qasm }) => { asked.push(qasm); if (qasm === 'A') text = 'B'; return OPTIONS; } };
  const view = rewriteView(engine, () => text);
  await view.look();
  await tick();
  assert.deepEqual(asked, ['A', 'B']);
});

const pass = (name, before, after, check) => ({ pass: name, before, after, check });
const counts = (gates, cnots, t, rotations) => ({ gates, cnots, t_count: t, rotations });
const COMPILED = {
  result: {
    qasm: 'COMPILED',
    stages: [{ pass: 'lower', qasm: 'S1' }, { pass: 'synthesize', qasm: 'S2' }],
    certificate: {
      passes: [
        pass('lower', counts(12, 2, 0, 1), counts(12, 2, 0, 1), { verdict: 'proof', how: 'exact ring arithmetic', distance: 0 }),
        pass('synthesize', counts(12, 2, 0, 1), counts(9, 2, 40, 0), { verdict: 'approximate', how: 'grid search', why: 'within ε', distance: 1.23e-7 }),
        pass('twirl', counts(9, 2, 40, 0), counts(9, 2, 40, 0), { verdict: 'skipped', how: 'not asked' }),
      ],
      epsilon: { rotations: 1, each: 1.23e-7, bound: 1.23e-7, budget: 1e-6 },
      whole: { distance: 1.1e-7 }, basis: 'clifford_t', level: 1, output: { counts: { t_count: 40 } }, verdict: 'approximate',
    },
  },
};
const LAYOUT = { qubits: 1, columns: [[{ op: 0, cells: [[0, 'H']], joined: false }]], legend: [] };

function compileEngine({ valid = true, layouts = {}, fail = null } = {}) {
  const engine = { asked: [], laid: [] };
  engine.compile = async (request) => { engine.asked.push(request); if (fail) throw new Error(fail); return COMPILED; };
  engine.verify = async (answer) => { engine.verified = answer; return { valid }; };
  engine.layout = async (qasm) => {
    engine.laid.push(qasm);
    if (layouts[qasm] instanceof Error) throw layouts[qasm];
    return layouts[qasm] ?? LAYOUT;
  };
  return engine;
}

test('readEpsilon and countCell', () => {
  for (const [typed, value] of [['0', null], ['abc', null], ['', null], ['-1e-3', null], ['1e-3', 1e-3], [' 2e-6 ', 2e-6], ['Infinity', null]]) {
    assert.equal(readEpsilon(typed), value, typed);
  }
  assert.equal(countCell(12, 12), '12');
  assert.equal(countCell(12, 9), '12→9');
});

test('Compile: an ε of 0 or of letters is refused before any call; 1e-3 compiles with the request', async () => {
  const engine = compileEngine();
  const offers = [];
  const view = compileView(engine, () => 'P', (text, note) => offers.push([text, note]));
  const eps = view.node.querySelector('#ca-compile-eps');
  for (const typed of ['0', 'letters']) {
    eps.value = typed;
    await view.compile();
    assert.equal(view.node.querySelector('.ca-shortcuts-body').textContent, 'ε is a positive number, such as 1e-6.');
  }
  assert.deepEqual(engine.asked, []);
  eps.value = '1e-3';
  await view.compile();
  assert.deepEqual(engine.asked, [{ qasm: 'P', epsilon: 1e-3, level: 1, basis: 'clifford_t', stages: true }]);
  assert.equal(engine.verified, COMPILED);
  assert.equal(view.node.querySelector('#ca-compile-summary').textContent,
    'Approximate: within 1.23·10⁻⁷ of the program, up to a global phase (budget 1.00·10⁻⁶; 1 rotation, 1.23·10⁻⁷ each). The whole output measured against the program: 1.10·10⁻⁷. The certificate verifies.');
  const table = rows(view.node, 'ca-passes');
  assert.deepEqual(table.map((tr) => [tr.getAttribute('data-pass'), tr.getAttribute('class') || null, tr.children.slice(1).map((td) => td.textContent)]), [
    ['lower', null, ['12', '2', '0', '1', 'proof']],
    ['synthesize', null, ['12→9', '2', '0→40', '1→0', 'approximate · 1.23·10⁻⁷']],
    ['twirl', 'off on', ['9', '2', '40', '0', 'skipped']],
  ]);
  assert.equal(table[1].getAttribute('title'), 'grid search: within ε');
  assert.equal(table[0].getAttribute('title'), 'exact ring arithmetic');
  // The last pass is drawn first: its stage is found by its place, else by its name.
  assert.deepEqual(engine.laid, ['']);
  assert.equal(table[2].classList.contains('on'), true);
  view.node.querySelector('#ca-compile-use').dispatch('click');
  assert.deepEqual(offers, [['COMPILED',
    'Compiled to Clifford+T at level 1: within 1.23·10⁻⁷ of the program (budget 1.00·10⁻⁶), 40 T gates; every pass checked.']]);
});

test('Compile: each pass drawn when pressed, its caption, a partial drawing and a failing layout', async () => {
  const wide = { qubits: 1, columns: Array.from({ length: 450 }, (_, i) => [{ op: i, cells: [[0, 'X']], joined: false }]), legend: [] };
  const engine = compileEngine({ layouts: { S1: wide, S2: new Error('layout: no such program') } });
  const view = compileView(engine, () => 'P');
  await view.compile();
  const buttons = rows(view.node, 'ca-passes').map((tr) => tr.querySelector('button'));
  assert.equal(buttons[0].getAttribute('title'), 'Draw the circuit after this pass');
  buttons[0].dispatch('click');
  await tick();
  assert.equal(view.node.querySelector('#ca-compile-caption').textContent,
    'After lower (pass 1 of 3): 12 gates, 2 CNOTs, 0 T, 1 rotation; the first 400 of 450 columns drawn.');
  assert.ok(view.node.querySelector('#ca-compile-diagram').querySelector('svg'));
  assert.deepEqual(rows(view.node, 'ca-passes').map((tr) => tr.classList.contains('on')), [true, false, false]);
  buttons[1].dispatch('click');
  await tick();
  assert.equal(view.node.querySelector('#ca-compile-diagram').textContent, 'layout: no such program');
  assert.equal(view.node.querySelector('#ca-compile-caption').textContent, 'After synthesize (pass 2 of 3): 9 gates, 2 CNOTs, 40 T, 0 rotations.');
});

test('Compile: a certificate that does not verify is said in the summary and in the offered note', async () => {
  const offers = [];
  const view = compileView(compileEngine({ valid: false }), () => 'P', (text, note) => offers.push(note));
  await view.compile();
  assert.match(view.node.querySelector('#ca-compile-summary').textContent, /The certificate DOES NOT VERIFY\.$/);
  view.node.querySelector('#ca-compile-use').dispatch('click');
  assert.match(offers[0], /; every pass checked\. The certificate DOES NOT VERIFY\.$/);
  const standard = offerNote({ basis: 'standard', level: 0, epsilon: { bound: 0, budget: 1e-6 }, output: { counts: { t_count: 0 } } }, true);
  assert.equal(standard, 'Compiled to the standard gates at level 0: within 0 of the program (budget 1.00·10⁻⁶), 0 T gates; every pass checked.');
});

test('Compile: a failing call shows its message, the button comes back, and stale waits for a press', async () => {
  let text = 'P';
  const engine = compileEngine({ fail: 'compile needs the compile pipeline, which this build does not have yet' });
  const view = compileView(engine, () => text);
  await view.compile();
  assert.equal(view.node.querySelector('.ca-shortcuts-body').textContent, 'compile needs the compile pipeline, which this build does not have yet');
  assert.equal(view.node.querySelector('#ca-compile').disabled, false);
  const working = compileView(compileEngine(), () => text);
  await working.compile();
  text = 'Q';
  working.stale(text);
  assert.equal(working.node.classList.contains('stale'), true);
  assert.equal(working.node.querySelector('.ca-shortcuts-body').children[0].textContent, 'For an earlier version of the program: compile again.');
  assert.ok(working.node.querySelector('#ca-passes'));
});
