import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeDom } from './fake_dom.mjs';

installFakeDom();
const { drawCircuit } = await import('../../src/circuit/draw.js');
const {
  paletteGates, wireAt, columnAt, opsInColumns, lastOperation, insertEdit, insertEditAt, drawingPoint, visualEditor, GATE_TYPE, historyStep,
} = await import('../../src/circuit/visual_edit.js');

const settle = () => new Promise((r) => setImmediate(r));

// One item a column on the given wires, operations numbered from 0.
const layoutOf = (qubits, wiresPerOp, extra = []) => ({
  qubits,
  columns: [...wiresPerOp.map((wires, op) => [{ op, cells: wires.map((q) => [q, wires.length > 1 && q === wires[0] ? '●' : 'H']), joined: wires.length > 1 }]), ...extra],
  legend: [],
});

// The drawing sits 10 units right of and 20 below the screen's origin.
const OFFSET = { x: 10, y: 20 };
const screen = (x, y) => ({ clientX: x + OFFSET.x, clientY: y + OFFSET.y });

// A visual editor on a fake engine, its diagram showing the drawing of `layout`.
function setup(layout, { answer = (edit) => ({ edit: { from_utf16: 0, to_utf16: 0, insert: 'h q[0];\n' }, gate: 0, summary: `did ${edit.op}` }), applied = true } = {}) {
  const sent = [], statuses = [], applies = [];
  let program = 'program text';
  const engine = {
    async visualEdit(qasm, edit) {
      sent.push({ qasm, edit });
      return answer(edit);
    },
  };
  const editor = visualEditor({
    engine, text: () => program, status: (text, kind) => statuses.push([text, kind]),
    apply: (a) => { applies.push(a); return applied; },
  });
  const diagram = document.createElement('div');
  editor.bind(diagram);
  const show = (next) => {
    const drawing = drawCircuit(next);
    drawing.svg.getScreenCTM = () => ({ inverse: () => ({ a: 1, b: 0, c: 0, d: 1, e: -OFFSET.x, f: -OFFSET.y }) });
    diagram.replaceChildren(drawing.svg);
    editor.attach(drawing, drawing.geometry);
    return drawing;
  };
  const drawing = show(layout);
  const item = (op) => diagram.querySelector(`.qc-item[data-op="${op}"]`);
  const setText = (text) => { program = text; };
  return { editor, diagram, drawing, show, item, sent, statuses, applies, setText, edits: () => sent.map((s) => s.edit) };
}

const event = (extra = {}) => {
  const seen = { prevented: false };
  return { seen, event: { preventDefault: () => { seen.prevented = true; }, ...extra } };
};
// The fake DOM does not bubble: events reach the diagram's listeners with their target.
const key = (s, op, name) => {
  const { seen, event: e } = event({ key: name, target: s.item(op) });
  s.diagram.dispatch('keydown', e);
  return seen.prevented;
};
const transfer = (data) => ({
  types: Object.keys(data), dropEffect: 'none', effectAllowed: 'all',
  getData: (type) => data[type] ?? '', setData(type, value) { data[type] = value; },
});

test('the palette: ten gates in order, their chips and the Delete button', () => {
  assert.deepEqual(paletteGates, [
    { name: 'h', label: 'H' }, { name: 'x', label: 'X' }, { name: 'y', label: 'Y' }, { name: 'z', label: 'Z' },
    { name: 's', label: 'S' }, { name: 't', label: 'T' }, { name: 'rz', label: 'Rz(π/4)', params: ['pi/4'] },
    { name: 'cx', label: 'CX', arity: 2 }, { name: 'cz', label: 'CZ', arity: 2 }, { name: 'swap', label: 'SWAP', arity: 2 },
  ]);
  const { node } = visualEditor({ engine: {}, text: () => '', apply: () => true });
  assert.deepEqual(['id', 'class', 'role', 'aria-label'].map((a) => node.getAttribute(a)),
    ['ca-palette', 'ca-palette', 'toolbar', 'Gates to put on the circuit']);
  const [label, ...rest] = node.children;
  assert.deepEqual([label.className, label.textContent], ['ca-k', 'Edit by drawing']);
  const chips = rest.slice(0, 10);
  assert.deepEqual(chips.map((c) => [c.tagName, c.className, c.getAttribute('draggable'), c.dataset.gate, c.textContent, c.getAttribute('aria-pressed')]),
    paletteGates.map((g) => ['BUTTON', 'ca-chip ca-gate-chip', 'true', g.name, g.label, 'false']));
  assert.equal(chips[6].getAttribute('title'), 'Drag Rz(π/4) onto a wire, or choose it and then a place on the diagram');
  const remove = rest[10];
  assert.deepEqual([remove.id, remove.className, remove.textContent, remove.getAttribute('title'), remove.disabled],
    ['ca-gate-delete', 'ca-btn ca-small', 'Delete gate', 'Delete the selected gate (Delete)', true]);
  assert.equal(rest.length, 11);
});

test('positions: the wire under a y, the column under an x, the operations in columns, the last one', () => {
  const geometry = { n: 3, top: 25, row: 40, left: 40, cols: [{ x0: 54, x1: 94, ops: [0] }, { x0: 94, x1: 134, ops: [1, 3] }, { x0: 134, x1: 174, ops: [2] }] };
  const wires = [[25, 0], [65, 1], [105, 2], [44.9, 0], [45, 1], [84, 1], [86, 2], [0, 0], [-300, 0], [125, 2], [900, 2]];
  for (const [y, wire] of wires) assert.equal(wireAt(geometry, y), wire, `y ${y}`);
  const columns = [[0, 0], [54, 0], [93.9, 0], [94, 1], [133.9, 1], [134, 2], [173.9, 2], [174, 3], [500, 3]];
  for (const [x, col] of columns) assert.equal(columnAt(geometry, x), col, `x ${x}`);
  assert.deepEqual(opsInColumns(geometry, 0, 3), [0, 1, 3, 2]);
  assert.deepEqual(opsInColumns(geometry, 1, 3, 3), [1, 2]);
  assert.deepEqual(opsInColumns(geometry, 3, 3), []);
  assert.equal(lastOperation(geometry), 3);
  assert.equal(lastOperation({ ...geometry, cols: [{ x0: 54, x1: 94, ops: [] }] }), -1);
  assert.equal(wireAt({ ...geometry, n: 0 }, 90), 0);
  assert.equal(columnAt({ ...geometry, cols: [] }, 10), 0);
  const flipped = drawingPoint({ getScreenCTM: () => ({ inverse: () => ({ a: 2, b: 0, c: 0, d: 0.5, e: -4, f: 3 }) }) }, 10, 20);
  assert.deepEqual(flipped, { x: 16, y: 13 });
  assert.equal(drawingPoint({ getScreenCTM: () => null }, 1, 2), null);
});

test('the place rules: CX on the last of three wires, H right of every column, H on an empty drawing', () => {
  const three = drawCircuit(layoutOf(3, [[0], [1], [2]])).geometry;
  const cx = paletteGates.find((g) => g.name === 'cx');
  assert.deepEqual(insertEdit(three, cx, { x: 0, y: three.top + 2 * three.row }).edit, { op: 'insert', name: 'cx', qubits: [1, 2], before: 0 });
  assert.deepEqual(insertEdit(three, cx, { x: 0, y: three.top }).edit.qubits, [0, 1]);
  const five = drawCircuit(layoutOf(2, [[0], [1], [0], [1], [0]])).geometry;
  const h = paletteGates[0];
  assert.deepEqual(insertEdit(five, h, { x: 1000, y: 65 }).edit, { op: 'insert', name: 'h', qubits: [1], after: 4 });
  // Into the third column: before the smallest operation from there to the last.
  assert.deepEqual(insertEdit(five, h, { x: five.cols[2].x0 + 1, y: 25 }).edit, { op: 'insert', name: 'h', qubits: [0], before: 2 });
  const empty = drawCircuit({ qubits: 2, columns: [] }).geometry;
  assert.deepEqual(insertEdit(empty, h, { x: 60, y: 25 }).edit, { op: 'insert', name: 'h', qubits: [0] });
  const rz = paletteGates.find((g) => g.name === 'rz');
  assert.deepEqual(insertEdit(empty, rz, { x: 60, y: 65 }).edit, { op: 'insert', name: 'rz', qubits: [1], params: ['pi/4'] });
  // Columns that hold only measurements (no operation index) place after the last operation.
  const measured = drawCircuit(layoutOf(1, [[0]], [[{ op: null, cells: [[0, 'M0']], joined: false }]])).geometry;
  assert.deepEqual(insertEdit(measured, h, { x: measured.cols[1].x0 + 2, y: 25 }).edit, { op: 'insert', name: 'h', qubits: [0], after: 0 });
});

test('attach: the items with an operation become buttons, the picture a group; Delete waits for a selection', () => {
  const { drawing, diagram, editor } = setup(layoutOf(2, [[0], [0, 1]], [[{ op: null, cells: [[1, 'M0']], joined: false }]]));
  assert.equal(drawing.svg.getAttribute('role'), 'group');
  const items = diagram.querySelectorAll('.qc-item');
  assert.deepEqual(items.map((i) => [i.getAttribute('tabindex'), i.getAttribute('role'), i.getAttribute('aria-label')]), [
    ['0', 'button', 'H on q0: arrows move it, Delete removes it'],
    ['0', 'button', '● on q0, H on q1: arrows move it, Delete removes it'],
    [null, null, null],
  ]);
  assert.equal(editor.node.querySelector('#ca-gate-delete').disabled, true);
  const bare = drawCircuit({ qubits: 1, columns: [[{ op: 0, cells: [[0, 'X']], joined: false }]] });
  bare.svg.querySelector('title').replaceChildren();
  diagram.replaceChildren(bare.svg);
  editor.attach(bare, bare.geometry);
  assert.equal(bare.svg.querySelector('.qc-item').getAttribute('aria-label'), 'a gate: arrows move it, Delete removes it');
  const none = drawCircuit({ qubits: 1, columns: [[{ op: null, cells: [[0, 'M0']], joined: false }]] });
  editor.attach(none, none.geometry);
  assert.equal(none.svg.getAttribute('role'), 'img');
});

test('a drop inserts at its point through the screen transformation; a drag of another type is left alone', async () => {
  const s = setup(layoutOf(3, [[0], [1]]));
  const over = event({ dataTransfer: transfer({ [GATE_TYPE]: '' }) });
  s.diagram.dispatch('dragover', over.event);
  assert.deepEqual([over.seen.prevented, over.event.dataTransfer.dropEffect], [true, 'copy']);
  const other = event({ dataTransfer: transfer({ 'text/plain': 'h' }) });
  s.diagram.dispatch('dragover', other.event);
  s.diagram.dispatch('drop', other.event);
  assert.equal(other.seen.prevented, false);

  const cx = JSON.stringify(paletteGates[7]);
  s.diagram.dispatch('drop', event({ dataTransfer: transfer({ [GATE_TYPE]: cx }), ...screen(1000, 105) }).event);
  await settle();
  assert.deepEqual(s.edits(), [{ op: 'insert', name: 'cx', qubits: [1, 2], after: 1 }]);
  assert.equal(s.sent[0].qasm, 'program text');
  // After the insert the new gate is selected in the redrawn diagram, once.
  assert.deepEqual(s.statuses.at(-1), ['Did insert: an edit to the program\'s text, recorded as yours.', 'ok']);
  assert.equal(s.applies.length, 1);
  s.show(layoutOf(3, [[0], [1]]));
  assert.deepEqual(s.diagram.querySelectorAll('.qc-selected').map((i) => i.dataset.op), ['0']);
  assert.equal(s.editor.node.querySelector('#ca-gate-delete').disabled, false);
  s.show(layoutOf(3, [[0], [1]]));
  assert.deepEqual(s.diagram.querySelectorAll('.qc-selected'), []);

  // Text that is not an entry sends nothing.
  s.diagram.dispatch('drop', event({ dataTransfer: transfer({ [GATE_TYPE]: '{not json' }), ...screen(60, 25) }).event);
  await settle();
  assert.equal(s.sent.length, 1);
});

test('too few wires: said as bad, nothing sent', async () => {
  const s = setup(layoutOf(1, [[0]]));
  s.diagram.dispatch('drop', event({ dataTransfer: transfer({ [GATE_TYPE]: JSON.stringify(paletteGates[9]) }), ...screen(60, 25) }).event);
  await settle();
  assert.deepEqual(s.sent, []);
  assert.deepEqual(s.statuses, [['SWAP takes 2 wires; the program has 1.', 'bad']]);
});

test('a chip arms and disarms; an armed click on the diagram inserts and disarms; a chip drag carries its entry', async () => {
  const s = setup(layoutOf(2, [[0]]));
  const chips = s.editor.node.querySelectorAll('.ca-gate-chip');
  const pressed = () => chips.map((c) => c.getAttribute('aria-pressed')).join('');
  chips[1].dispatch('click');
  assert.equal(pressed(), `falsetrue${'false'.repeat(8)}`);
  assert.deepEqual(s.statuses.at(-1), ['Now choose a place on a wire for X: click the diagram.', '']);
  chips[1].dispatch('click');
  assert.equal(pressed(), 'false'.repeat(10));
  chips[8].dispatch('click');
  chips[0].dispatch('click');
  assert.equal(chips[0].getAttribute('aria-pressed'), 'true');
  assert.equal(chips[8].getAttribute('aria-pressed'), 'false');
  // A click on a drawn gate is not a place.
  s.diagram.dispatch('click', { target: s.item(0).querySelector('rect'), ...screen(74, 25) });
  await settle();
  assert.deepEqual(s.sent, []);
  s.diagram.dispatch('click', screen(300, 65));
  await settle();
  assert.deepEqual(s.edits(), [{ op: 'insert', name: 'h', qubits: [1], after: 0 }]);
  assert.equal(pressed(), 'false'.repeat(10));
  s.diagram.dispatch('click', screen(300, 65));
  await settle();
  assert.equal(s.sent.length, 1);

  const data = transfer({});
  chips[6].dispatch('dragstart', { dataTransfer: data });
  assert.deepEqual(JSON.parse(data.getData(GATE_TYPE)), { name: 'rz', label: 'Rz(π/4)', params: ['pi/4'] });
  assert.equal(data.effectAllowed, 'copy');
});

test('keys on a gate: moves, deletes and selection; the ends and the edges send nothing', async () => {
  const s = setup(layoutOf(2, [[0], [1], [0, 1]]));
  const cases = [
    [0, 'ArrowLeft', null], [2, 'ArrowRight', null], [0, 'ArrowUp', null], [2, 'ArrowDown', null],
    [1, 'ArrowLeft', { op: 'move', gate: 1, before: 0 }], [1, 'ArrowRight', { op: 'move', gate: 1, after: 2 }],
    [0, 'ArrowDown', { op: 'move', gate: 0, qubits: [1] }], [2, 'ArrowUp', null],
    [1, 'ArrowUp', { op: 'move', gate: 1, qubits: [0] }],
    [1, 'Delete', { op: 'delete', gate: 1 }], [2, 'Backspace', { op: 'delete', gate: 2 }],
  ];
  for (const [op, name, expected] of cases) {
    const before = s.sent.length;
    const prevented = key(s, op, name);
    await settle();
    assert.equal(prevented, true, `${name} on ${op}`);
    assert.deepEqual(s.sent.slice(before).map((x) => x.edit), expected ? [expected] : [], `${name} on ${op}`);
  }
  assert.equal(s.sent.length, 6);
  // Wires off the drawing are said, not sent: ArrowUp on wire 0 and ArrowDown on the last.
  assert.deepEqual(s.statuses.filter(([, kind]) => kind === 'bad').map(([t]) => t), Array(3).fill('No wire there.'));
  key(s, 1, 'Enter');
  assert.deepEqual(s.diagram.querySelectorAll('.qc-selected').map((i) => i.dataset.op), ['1']);
  key(s, 2, ' ');
  assert.deepEqual(s.diagram.querySelectorAll('.qc-selected').map((i) => i.dataset.op), ['2']);
  assert.equal(key(s, 2, 'a'), false);
  s.editor.node.querySelector('#ca-gate-delete').dispatch('click');
  await settle();
  assert.deepEqual(s.edits().at(-1), { op: 'delete', gate: 2 });
});

// A press on the item of `op` at drawing point (x, y), moved by (dx, dy), then released.
function drag(s, op, [x, y], [dx, dy], { watch = () => {} } = {}) {
  const target = s.item(op).querySelector('rect') ?? s.item(op);
  const captured = [];
  s.item(op).setPointerCapture = (id) => captured.push(id);
  s.diagram.dispatch('pointerdown', { target, button: 0, pointerId: 7, ...screen(x, y) });
  s.diagram.dispatch('pointermove', { target: s.item(op), pointerId: 7, ...screen(x + dx, y + dy) });
  watch(s.item(op));
  s.diagram.dispatch('pointerup', { target: s.item(op), pointerId: 7, type: 'pointerup', ...screen(x + dx, y + dy) });
  return captured;
}

test('a press that moves under 5 units selects; 5 units drags, marked while it moves', async () => {
  const s = setup(layoutOf(2, [[0], [1], [0]]));
  const geometry = s.drawing.geometry;
  const x = (geometry.cols[2].x0 + geometry.cols[2].x1) / 2;
  assert.deepEqual(drag(s, 2, [x, 25], [4.9, 0]), [7]);
  await settle();
  assert.deepEqual(s.sent, []);
  assert.deepEqual(s.diagram.querySelectorAll('.qc-selected').map((i) => i.dataset.op), ['2']);
  let seen = null;
  drag(s, 2, [x, 25], [3, -4], { watch: (item) => { seen = [item.classList.contains('qc-dragging'), item.getAttribute('transform')]; } });
  assert.deepEqual(seen, [true, 'translate(3.0 -4.0)']);
  assert.equal(s.item(2).classList.contains('qc-dragging'), false);
  assert.equal(s.item(2).getAttribute('transform'), null);
  await settle();
  // Five units up in its own column and on its own wire: nothing to send.
  assert.deepEqual(s.sent, []);
  // A press with another button is not a press.
  s.diagram.dispatch('pointerdown', { target: s.item(1), button: 2, pointerId: 3, ...screen(x, 65) });
  s.diagram.dispatch('pointerup', { target: s.item(1), pointerId: 3, type: 'pointerup', ...screen(x, 65) });
  assert.deepEqual(s.diagram.querySelectorAll('.qc-selected').map((i) => i.dataset.op), ['2']);
});

test('dragging a gate: down a wire into an earlier column, to the right, and off the drawing', async () => {
  const s = setup(layoutOf(3, [[0], [1], [2], [0], [1, 2]]));
  const { cols } = s.drawing.geometry;
  const mid = (c) => (cols[c].x0 + cols[c].x1) / 2;
  drag(s, 3, [mid(3), 25], [mid(1) - mid(3), 40]);
  await settle();
  assert.deepEqual(s.edits(), [{ op: 'move', gate: 3, qubits: [1], before: 1 }]);
  drag(s, 0, [mid(0), 25], [mid(2) - mid(0), 0]);
  await settle();
  assert.deepEqual(s.edits()[1], { op: 'move', gate: 0, after: 2 });
  drag(s, 0, [mid(0), 25], [1000, 0]);
  await settle();
  assert.deepEqual(s.edits()[2], { op: 'move', gate: 0, after: 4 });
  drag(s, 2, [mid(2), 105], [0, 60]);
  await settle();
  assert.equal(s.sent.length, 3);
  // Past the top the wire under the point is still wire 0.
  drag(s, 1, [mid(1), 65], [0, -80]);
  await settle();
  assert.deepEqual(s.edits()[3], { op: 'move', gate: 1, qubits: [0] });
  // The two-wire gate on wires 1 and 2 moved down a wire would leave the drawing.
  drag(s, 4, [mid(4), 65], [0, 40]);
  await settle();
  assert.equal(s.sent.length, 4);
  assert.deepEqual(s.statuses.at(-1), ['No wire there.', 'bad']);
});

test('a refused edit says the engine\'s message and applies nothing; a false apply says nothing', async () => {
  const refused = setup(layoutOf(1, [[0]]), { answer: () => { throw new Error('this program is a generator, and its circuit depends on its inputs: edit its text'); } });
  key(refused, 0, 'Delete');
  await settle();
  assert.deepEqual(refused.applies, []);
  assert.deepEqual(refused.statuses, [['this program is a generator, and its circuit depends on its inputs: edit its text', 'bad']]);

  const held = setup(layoutOf(1, [[0]]), { applied: false });
  key(held, 0, 'Delete');
  await settle();
  assert.equal(held.applies.length, 1);
  assert.deepEqual(held.statuses, []);
  held.show(layoutOf(1, [[0]]));
  assert.deepEqual(held.diagram.querySelectorAll('.qc-selected'), []);

  // The program changed while the engine worked: its range would land in the wrong text.
  let release;
  const slow = setup(layoutOf(1, [[0]]), { answer: () => new Promise((r) => { release = r; }) });
  key(slow, 0, 'Delete');
  slow.setText('typed meanwhile');
  release({ edit: { from_utf16: 0, to_utf16: 3, insert: '' }, gate: null, summary: 'deleted' });
  await settle();
  assert.deepEqual(slow.applies, []);
  assert.deepEqual(slow.statuses, [['The program changed while the edit was on its way, so it was not made: make it again.', 'bad']]);
});

test('nothing is edited before a drawing shows, nor on a drawing the diagram no longer shows', async () => {
  const sent = [];
  const editor = visualEditor({ engine: { visualEdit: async (q, e) => { sent.push(e); return {}; } }, text: () => '', apply: () => true });
  const diagram = document.createElement('div');
  editor.bind(diagram);
  const drop = event({ dataTransfer: transfer({ [GATE_TYPE]: JSON.stringify(paletteGates[0]) }), ...screen(60, 25) });
  diagram.dispatch('dragover', drop.event);
  diagram.dispatch('drop', drop.event);
  assert.equal(drop.seen.prevented, false);
  const drawing = drawCircuit(layoutOf(1, [[0]]));
  drawing.svg.getScreenCTM = () => ({ inverse: () => ({ a: 1, b: 0, c: 0, d: 1, e: 0, f: 0 }) });
  editor.attach(drawing, drawing.geometry);
  diagram.dispatch('drop', drop.event);
  await settle();
  assert.deepEqual(sent, []);
});

test('Ctrl-Z and Ctrl-Y in the diagram step the editor\'s history; the gate keys stay the gates\'', () => {
  for (const [keys, step] of [
    [{ key: 'z', ctrlKey: true }, 'undo'], [{ key: 'z', metaKey: true }, 'undo'], [{ key: 'Z', ctrlKey: true, shiftKey: true }, 'redo'],
    [{ key: 'y', ctrlKey: true }, 'redo'], [{ key: 'z' }, null], [{ key: 'z', ctrlKey: true, altKey: true }, null],
    [{ key: 'Y', ctrlKey: true, shiftKey: true }, null], [{ key: 'Delete', ctrlKey: true }, null],
  ]) assert.equal(historyStep(keys), step, JSON.stringify(keys));
  const steps = [];
  const s = visualEditor({ engine: {}, text: () => '', apply: () => true, undo: () => steps.push('undo'), redo: () => steps.push('redo') });
  const diagram = document.createElement('div');
  s.bind(diagram);
  for (const extra of [{ key: 'z', ctrlKey: true }, { key: 'y', ctrlKey: true }]) {
    const { seen, event: e } = event({ target: diagram, ...extra });
    diagram.dispatch('keydown', e);
    assert.equal(seen.prevented, true);
  }
  assert.deepEqual(steps, ['undo', 'redo']);
});

test('a place chosen by keys: a wire and a column give the same inserts as a point there; the armed chip takes the arrows and Enter', async () => {
  const five = drawCircuit(layoutOf(2, [[0], [1], [0], [1], [0]])).geometry;
  const [h, cx] = [paletteGates[0], paletteGates.find((g) => g.name === 'cx')];
  for (const [entry, wire, column, edit] of [
    [h, 1, 5, { op: 'insert', name: 'h', qubits: [1], after: 4 }],
    [h, 0, 2, { op: 'insert', name: 'h', qubits: [0], before: 2 }],
    [h, 0, 0, { op: 'insert', name: 'h', qubits: [0], before: 0 }],
    [cx, 1, 5, { op: 'insert', name: 'cx', qubits: [0, 1], after: 4 }],
  ]) assert.deepEqual(insertEditAt(five, entry, wire, column).edit, edit, `${entry.name} ${wire} ${column}`);
  assert.deepEqual(insertEditAt(drawCircuit(layoutOf(1, [[0]])).geometry, cx, 0, 0),
    { refused: 'CX takes 2 wires; the program has 1.' });

  const s = setup(layoutOf(2, [[0], [1]]));
  const chip = s.editor.node.querySelector('.ca-gate-chip[data-gate="x"]');
  chip.dispatch('click', { detail: 0 });
  assert.deepEqual(s.statuses.at(-1), ['Now choose a place on a wire for X: click the diagram, or move with the arrow keys and press Enter.', '']);
  const press = (keyName) => {
    const { seen, event: e } = event({ key: keyName, target: chip });
    s.editor.node.dispatch('keydown', e);
    return seen.prevented;
  };
  assert.equal(press('ArrowDown'), true);
  assert.deepEqual(s.statuses.at(-1), ['X on q1, after the last column: Enter puts it there, Escape lets it go.', '']);
  assert.equal(s.drawing.svg.querySelectorAll('.qc-place').length, 1);
  assert.equal(press('ArrowLeft'), true);
  assert.deepEqual(s.statuses.at(-1), ['X on q1, before column 2: Enter puts it there, Escape lets it go.', '']);
  assert.equal(press('Enter'), true);
  await settle();
  assert.deepEqual(s.edits(), [{ op: 'insert', name: 'x', qubits: [1], before: 1 }]);
  assert.equal(chip.getAttribute('aria-pressed'), 'false');
  assert.equal(s.drawing.svg.querySelectorAll('.qc-place').length, 0);
  // Not armed, the arrows are left to the page.
  assert.equal(press('ArrowDown'), false);
});
