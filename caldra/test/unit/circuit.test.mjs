import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeDom } from './fake_dom.mjs';

installFakeDom();
const { cellGlyph, drawCircuit, markDrawing, noteOnDrawing, columnWidth } = await import('../../src/circuit/draw.js');
const { drawWidth, legendText, flagSmells } = await import('../../src/circuit/pane.js');

// The Bell pair's layout as the engine answers it.
const BELL = {
  qubits: 2,
  columns: [
    [{ op: 0, cells: [[0, 'H']], joined: false }],
    [{ op: 1, cells: [[0, '●'], [1, '⊕']], joined: true }],
    [{ op: 2, cells: [[0, 'M0']], joined: false }, { op: 3, cells: [[1, 'M1']], joined: false }],
  ],
  legend: [],
};

const attr = (node, name) => node.getAttribute(name);
const kids = (node, tag) => node.children.filter((c) => c.tagName === tag);

test('cellGlyph: each cell text draws its glyph at its width, conditions split off', () => {
  const cases = [
    ['●', 'control', 28, null, null],
    ['⊕', 'target', 28, null, null],
    ['×', 'swap', 28, null, null],
    ['M3', 'measure', 28, '3', null],
    ['M', 'gate', 28, null, null],
    ['|0⟩', 'reset', 7.4 * 3 + 14, null, null],
    ['x?2', 'gate', 28, null, '2'],
    ['rz(π/4)', 'gate', 7.4 * 7 + 14, null, null],
    ['M1?4', 'measure', 28, '1', '4'],
    ['a?', 'gate', 7.4 * 2 + 14, null, null],
  ];
  for (const [text, kind, width, bit, cond] of cases) {
    const glyph = cellGlyph(text);
    assert.deepEqual([glyph.kind, glyph.width, glyph.bit, glyph.cond], [kind, width, bit, cond], text);
  }
  assert.equal(columnWidth([{ cells: [[0, 'H']] }]), 40);
  assert.equal(columnWidth([]), 36);
});

test('drawCircuit of the Bell pair: the label, the wires, the items and the geometry', () => {
  const { svg, drawn, total, geometry } = drawCircuit(BELL);
  assert.equal(svg.namespaceURI, 'http://www.w3.org/2000/svg');
  assert.equal(attr(svg, 'class'), 'qc');
  assert.equal(attr(svg, 'role'), 'img');
  assert.equal(attr(svg, 'aria-label'), 'The circuit: 2 qubits, 4 operations in 3 columns');
  // 40 + 14 + (28 + 12) * 3 + 14
  assert.equal(attr(svg, 'width'), '188');
  assert.equal(attr(svg, 'height'), '90');
  assert.equal(attr(svg, 'viewBox'), '0 0 188 90');
  assert.deepEqual([drawn, total], [3, 3]);
  assert.deepEqual(geometry, {
    n: 2, top: 25, row: 40, left: 40,
    cols: [{ x0: 54, x1: 94, ops: [0] }, { x0: 94, x1: 134, ops: [1] }, { x0: 134, x1: 174, ops: [2, 3] }],
  });
  const names = kids(svg, 'text');
  assert.deepEqual(names.map((n) => [n.textContent, attr(n, 'x'), attr(n, 'y'), attr(n, 'data-q')]), [['q0', '26', '25', '0'], ['q1', '26', '65', '1']]);
  const wires = kids(svg, 'line');
  assert.deepEqual(wires.map((w) => [attr(w, 'class'), attr(w, 'x1'), attr(w, 'x2'), attr(w, 'y1')]), [['qc-wire', '40', '174', '25'], ['qc-wire', '40', '174', '65']]);
  const items = kids(svg, 'g');
  assert.deepEqual(items.map((g) => [attr(g, 'data-op'), attr(g, 'data-col'), attr(g, 'data-qubits')]),
    [['0', '0', '0'], ['1', '1', '0 1'], ['2', '2', '0'], ['3', '2', '1']]);
  const cx = items[1];
  assert.equal(cx.children[0].tagName, 'title');
  assert.equal(cx.children[0].textContent, '● on q0, ⊕ on q1');
  assert.equal(attr(cx.children[1], 'class'), 'qc-join');
  assert.deepEqual(['x1', 'y1', 'y2'].map((a) => attr(cx.children[1], a)), ['114', '25', '65']);
  assert.deepEqual(cx.children.slice(2).map((g) => attr(g, 'class')), ['qc-control', 'qc-target']);
  assert.deepEqual(cx.children[3].children.map((c) => attr(c, 'class')), ['qc-ring', 'qc-stroke', 'qc-stroke']);
  const h = items[0].children[1];
  assert.equal(attr(h, 'class'), 'qc-gate');
  assert.deepEqual(['x', 'y', 'width', 'height', 'rx'].map((a) => attr(h.children[0], a)), ['60', '12', '28', '26', '5']);
  assert.equal(h.children[1].textContent, 'H');
  const meter = items[3].children[1];
  assert.equal(attr(meter, 'class'), 'qc-measure');
  assert.deepEqual(meter.children.map((c) => attr(c, 'class')), ['qc-box', 'qc-meter', 'qc-meter', 'qc-sub']);
  assert.equal(attr(meter.children[1], 'd'), 'M 146 70 A 9 9 0 0 1 162 70');
  assert.equal(meter.children[3].textContent, '1');
  assert.deepEqual([attr(meter.children[3], 'x'), attr(meter.children[3], 'y')], ['167', '80']);
});

test('drawCircuit: edge cases of empty drawings, conditions, resets, lone joined cells and missing ops', () => {
  const empty = drawCircuit({ qubits: 0, columns: [], legend: [] });
  assert.deepEqual([attr(empty.svg, 'width'), attr(empty.svg, 'height'), empty.svg.children.length], ['68', '10', 0]);
  const wiresOnly = drawCircuit({ qubits: 3, columns: [] });
  assert.equal(wiresOnly.svg.children.length, 6);
  assert.equal(attr(wiresOnly.svg, 'aria-label'), 'The circuit: 3 qubits, 0 operations in 0 columns');

  const { svg } = drawCircuit({
    qubits: 2,
    columns: [[{ op: 5, cells: [[1, 'x?2']], joined: true }], [{ op: null, cells: [[0, '|0⟩']], joined: false }]],
  });
  const [cond, reset] = kids(svg, 'g');
  assert.equal(cond.children.length, 2, 'one cell joined draws no joining line');
  const glyph = cond.children[1];
  assert.equal(attr(glyph, 'class'), 'qc-gate qc-cond');
  assert.equal(glyph.children[1].textContent, 'x');
  const sub = glyph.children[2];
  assert.deepEqual([attr(sub, 'class'), sub.textContent, attr(sub, 'x'), attr(sub, 'y')], ['qc-sub', '2', '90', '50']);
  assert.equal(reset.hasAttribute('data-op'), false);
  assert.equal(attr(reset.children[1], 'class'), 'qc-reset');
  assert.equal(reset.children[1].children[1].textContent, '|0⟩');
});

test('drawCircuit stops at 400 columns but counts every column and item in its label', () => {
  const columns = Array.from({ length: 450 }, (_, i) => [{ op: 2 * i, cells: [[0, 'H']] }, { op: 2 * i + 1, cells: [[1, 'X']] }]);
  const drawing = drawCircuit({ qubits: 2, columns });
  assert.deepEqual([drawing.drawn, drawing.total, drawing.geometry.cols.length], [400, 450, 400]);
  assert.equal(attr(drawing.svg, 'aria-label'), 'The circuit: 2 qubits, 900 operations in 450 columns');
  assert.equal(legendText(['a', 'b'], 400, 450),
    '1: a · 2: b · The first 400 of 450 columns are drawn; “Text” shows them all.');
  assert.equal(legendText([], 3, 3), '');
});

test('markDrawing puts a class on exactly the listed items and wires, and empty lists clear it', () => {
  const container = document.createElement('div');
  container.append(drawCircuit(BELL).svg);
  const marked = (cls) => container.querySelectorAll(`.${cls}`).map((n) => n.getAttribute('data-op') ?? `q${n.getAttribute('data-q')}`);
  markDrawing(container, 'qc-step', [1, '3'], [1]);
  assert.deepEqual(marked('qc-step'), ['q1', 'q1', '1', '3']);
  markDrawing(container, 'qc-step', [0]);
  assert.deepEqual(marked('qc-step'), ['0']);
  markDrawing(container, 'qc-flag', [2]);
  markDrawing(container, 'qc-step');
  assert.deepEqual(marked('qc-step'), []);
  assert.deepEqual(marked('qc-flag'), ['2'], 'another class stays');
});

test('noteOnDrawing and the smells: messages on tooltips, flags only when the critique is on', () => {
  const container = document.createElement('div');
  container.append(drawCircuit(BELL).svg);
  noteOnDrawing(container, 0, 'first');
  noteOnDrawing(container, '0', 'second');
  assert.equal(container.querySelector('[data-op="0"]').querySelector('title').textContent, 'H on q0 · first · second');
  const critique = { ok: true, smells: [{ message: 'm', ops: [1], qubits: [0, 1] }, { message: 'w', ops: [], qubits: [1] }] };
  flagSmells(container, critique, true);
  assert.deepEqual(container.querySelectorAll('.qc-flag').map((n) => n.getAttribute('data-op') ?? `q${n.getAttribute('data-q')}`), ['q1', 'q1', '1']);
  assert.match(container.querySelector('[data-op="1"]').querySelector('title').textContent, / · m$/);
  flagSmells(container, critique, false);
  assert.equal(container.querySelectorAll('.qc-flag').length, 0);
  flagSmells(container, { error: 'no critique in this build' }, true);
  assert.equal(container.querySelectorAll('.qc-flag').length, 0);
});

test('drawWidth: the text pane, else the diagram, at least 40 characters, 80 when both are zero wide', () => {
  assert.equal(drawWidth(0, 0), 80);
  assert.equal(drawWidth(780, 0), 100);
  assert.equal(drawWidth(0, 500), 64);
  assert.equal(drawWidth(100, 900), 40);
});

const { circuitPane } = await import('../../src/circuit/pane.js');

// An engine whose draw, layout, critique and picture answers the test holds and releases.
function paneEngine() {
  const asked = [];
  const held = (name) => (...args) => new Promise((resolve, reject) => asked.push({ name, args, resolve, reject }));
  return { asked, engine: { draw: held('draw'), layout: held('layout'), critique: held('critique'), picture: held('picture') } };
}
const settle = () => new Promise((r) => setImmediate(r));

test('circuitPane: a refresh draws, a failed one shows the message stale, an overtaken one writes nothing', async () => {
  const { asked, engine } = paneEngine();
  const critiques = [];
  let program = 'BELL';
  const pane = circuitPane({ engine, text: () => program, onCritique: (c) => critiques.push(c) });
  const find = (id) => pane.node.querySelector(`#${id}`);
  const first = pane.refresh();
  assert.deepEqual(asked.map((a) => [a.name, ...a.args]), [['picture', 'BELL', 'description'], ['draw', 'BELL', 80], ['layout', 'BELL'], ['critique', 'BELL']]);
  asked[0].resolve({ description: 'two qubits' });
  asked[1].resolve({ text: 'q0: ──H──' });
  asked[2].resolve({ ...BELL, legend: ['if c[0] == 1'] });
  asked[3].resolve({ ok: false, error: 'no critique in this build' });
  assert.equal(await first, true);
  await settle();
  assert.equal(find('ca-circuit').textContent, 'q0: ──H──');
  assert.equal(find('ca-diagram').querySelector('svg').getAttribute('aria-label'), 'The circuit: 2 qubits, 4 operations in 3 columns');
  assert.equal(find('ca-legend').textContent, '1: if c[0] == 1');
  assert.equal(find('ca-describe').textContent, 'two qubits');
  assert.deepEqual(critiques, [{ ok: false, error: 'no critique in this build' }]);
  pane.mark('qc-step', [0]);
  assert.equal(find('ca-diagram').querySelectorAll('.qc-step').length, 1);

  // An older refresh answering after a newer one changes nothing.
  program = 'OLD';
  const older = pane.refresh();
  program = 'BROKEN';
  const newer = pane.refresh();
  asked[8].reject(new Error('picture refused'));
  asked[10].reject(new Error('line 3: no gate "hq"'));
  assert.equal(await newer, false);
  for (const a of asked.slice(4, 8)) a.resolve(a.name === 'layout' ? BELL : { text: 'old' });
  assert.equal(await older, false);
  await settle();
  assert.deepEqual([find('ca-circuit').textContent, find('ca-circuit').classList.contains('stale')], ['line 3: no gate "hq"', true]);
  assert.equal(find('ca-diagram').classList.contains('stale'), true);
  assert.equal(find('ca-diagram').querySelector('.ca-note').textContent, 'line 3: no gate "hq"');
  assert.equal(find('ca-legend').textContent, '');
  assert.equal(find('ca-describe').textContent, '');
  assert.deepEqual(critiques.at(-1), { ok: false, error: 'line 3: no gate "hq"' });
});

test('circuitPane: Text toggles the text drawing; the exports save the engine’s picture or say why not', async () => {
  const statuses = [];
  const saved = [];
  const engine = {
    instance: async (text) => `instance of ${text}`,
    picture: async (qasm, format) => (format === 'latex' ? Promise.reject(new Error('no picture')) : { [format]: `<svg>${qasm}</svg>` }),
  };
  for (const desktop of [true, false]) {
    const pane = circuitPane({
      engine, text: () => 'P', desktop, setStatus: (text, kind) => statuses.push([text, kind]),
      saveFile: async (name, text, type) => { saved.push([name, text, type]); return desktop ? `/home/me/${name}` : name; },
    });
    const toggle = pane.node.querySelector('#ca-astext');
    toggle.dispatch('click');
    assert.deepEqual([toggle.textContent, toggle.getAttribute('aria-pressed'), pane.node.querySelector('#ca-circuit').hidden, pane.diagram.hidden],
      ['Diagram', 'true', false, true]);
    toggle.dispatch('click');
    assert.deepEqual([toggle.textContent, toggle.getAttribute('aria-pressed'), pane.diagram.hidden], ['Text', 'false', false]);
    pane.node.querySelector('#ca-export-svg').dispatch('click');
    await settle();
    pane.node.querySelector('#ca-export-tex').dispatch('click');
    await settle();
  }
  assert.deepEqual(saved, [['circuit.svg', '<svg>instance of P</svg>', 'image/svg+xml'], ['circuit.svg', '<svg>instance of P</svg>', 'image/svg+xml']]);
  assert.deepEqual(statuses, [
    ['Saved /home/me/circuit.svg.', 'ok'], ['no picture', 'bad'],
    ["Saved circuit.svg, the engine's drawing.", 'ok'], ['no picture', 'bad'],
  ]);
});
