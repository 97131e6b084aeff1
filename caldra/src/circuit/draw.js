// The circuit diagram drawn from the engine's layout answer, and the marks other views put on it.
//
// cellGlyph(text) -> { kind, text, width, bit, cond }: the glyph a layout cell text draws as.
// drawCircuit(layout) -> { svg, drawn, total, geometry }: an `svg.qc` of at most 400 columns;
//   geometry = { n, top, row, left, cols: [{ x0, x1, ops }] } for turning pointer positions into
//   wires and columns.
// markDrawing(container, cls, ops = [], wires = []): `cls` on exactly the items whose data-op is in
//   `ops` and the wires and names whose data-q is in `wires` (compared as text).
// noteOnDrawing(container, op, message): appends " · message" to that operation's tooltip.
import { svgElement } from './svg.js';
import { translate, counted } from '../translate.js';

export const MAX_COLUMNS = 400;
const ROW = 40;
const TOP = 25;
const LEFT = 40;
const PAD = 14;
const NAME_X = 26;

const gateWidth = (text) => Math.max(28, 7.4 * [...text].length + 14);

export function cellGlyph(cellText) {
  let text = String(cellText ?? '');
  let cond = null;
  const conditional = /^([\s\S]*)\?(\d+)$/u.exec(text);
  if (conditional) {
    text = conditional[1];
    cond = conditional[2];
  }
  const measure = /^M(\d+)$/.exec(text);
  if (text === '●') return { kind: 'control', text, width: 28, bit: null, cond };
  if (text === '⊕') return { kind: 'target', text, width: 28, bit: null, cond };
  if (text === '×') return { kind: 'swap', text, width: 28, bit: null, cond };
  if (measure) return { kind: 'measure', text, width: 28, bit: measure[1], cond };
  if (text === '|0⟩') return { kind: 'reset', text, width: gateWidth(text), bit: null, cond };
  return { kind: 'gate', text, width: gateWidth(text), bit: null, cond };
}

// One drawing meets few distinct cell texts: each is read once.
function glyphCache() {
  const known = new Map();
  return (text) => {
    let glyph = known.get(text);
    if (!glyph) known.set(text, (glyph = cellGlyph(text)));
    return glyph;
  };
}

export function columnWidth(column, glyphOf = cellGlyph) {
  let widest = 0;
  for (const item of column ?? []) {
    for (const [, text] of item.cells ?? []) widest = Math.max(widest, glyphOf(text).width);
  }
  return Math.max(36, widest + 12);
}

const label = (x, y, text, cls) => svgElement('text', {
  class: cls, x, y, 'text-anchor': 'middle', 'dominant-baseline': 'central',
}, text);

function glyphParts(glyph, x, y) {
  switch (glyph.kind) {
    case 'control':
      return [svgElement('circle', { class: 'qc-dot', cx: x, cy: y, r: 5 })];
    case 'target':
      return [
        svgElement('circle', { class: 'qc-ring', cx: x, cy: y, r: 10 }),
        svgElement('line', { class: 'qc-stroke', x1: x - 10, y1: y, x2: x + 10, y2: y }),
        svgElement('line', { class: 'qc-stroke', x1: x, y1: y - 10, x2: x, y2: y + 10 }),
      ];
    case 'swap':
      return [
        svgElement('line', { class: 'qc-stroke', x1: x - 6, y1: y - 6, x2: x + 6, y2: y + 6 }),
        svgElement('line', { class: 'qc-stroke', x1: x - 6, y1: y + 6, x2: x + 6, y2: y - 6 }),
      ];
    case 'measure':
      return [
        svgElement('rect', { class: 'qc-box', x: x - 14, y: y - 12, width: 28, height: 24, rx: 4 }),
        svgElement('path', { class: 'qc-meter', d: `M ${x - 8} ${y + 5} A 9 9 0 0 1 ${x + 8} ${y + 5}` }),
        svgElement('line', { class: 'qc-meter', x1: x, y1: y + 5, x2: x + 6, y2: y - 5 }),
        label(x + 13, y + 15, glyph.bit, 'qc-sub'),
      ];
    default:
      return [
        svgElement('rect', { class: 'qc-box', x: x - glyph.width / 2, y: y - 13, width: glyph.width, height: 26, rx: 5 }),
        label(x, y, glyph.text, 'qc-label'),
      ];
  }
}

function drawGlyph(glyph, x, y) {
  const group = svgElement('g', { class: glyph.cond === null ? `qc-${glyph.kind}` : `qc-${glyph.kind} qc-cond` }, glyphParts(glyph, x, y));
  if (glyph.cond !== null) group.append(label(x + glyph.width / 2 + 2, y - 15, glyph.cond, 'qc-sub'));
  return group;
}

function drawItem(item, col, centre, glyphOf, cellTitle, sep) {
  const cells = item.cells ?? [];
  const wires = cells.map(([q]) => q);
  const group = svgElement('g', {
    class: 'qc-item', 'data-op': item.op ?? null, 'data-col': col, 'data-qubits': wires.join(' '),
  });
  group.append(svgElement('title', {}, cells.map(([q, text]) => cellTitle(text, q)).join(sep)));
  if (item.joined && cells.length > 1) {
    const low = Math.min(...wires), high = Math.max(...wires);
    group.append(svgElement('line', { class: 'qc-join', x1: centre, y1: TOP + ROW * low, x2: centre, y2: TOP + ROW * high }));
  }
  for (const [q, text] of cells) group.append(drawGlyph(glyphOf(text), centre, TOP + ROW * q));
  return group;
}

// The wording of `circuit_svg.cell` around its two values, in the order the locale puts them.
function cellTitleParts() {
  const text = translate('circuit_svg.cell', { gate: '\u0001', q: '\u0002' });
  const g = text.indexOf('\u0001'), q = text.indexOf('\u0002');
  if (g < 0 || q < g) return null;
  return [text.slice(0, g), text.slice(g + 1, q), text.slice(q + 1)];
}

export function drawCircuit(layout) {
  const n = Math.max(0, Number(layout?.qubits) || 0);
  const columns = Array.isArray(layout?.columns) ? layout.columns : [];
  const shown = columns.slice(0, MAX_COLUMNS);
  const glyphOf = glyphCache();
  const widths = shown.map((column) => columnWidth(column, glyphOf));
  const sep = translate('circuit_svg.cell_sep');
  // The cell tooltip's wording is looked up once a drawing, not once a cell.
  const parts = cellTitleParts();
  const cellTitle = parts ? (gate, q) => `${parts[0]}${gate}${parts[1]}${q}${parts[2]}` : (gate, q) => translate('circuit_svg.cell', { gate, q });
  const width = LEFT + PAD + widths.reduce((a, b) => a + b, 0) + PAD;
  const height = ROW * n + 10;
  let gates = 0;
  for (const column of columns) gates += (column ?? []).length;

  const svg = svgElement('svg', {
    xmlns: 'http://www.w3.org/2000/svg', width, height, viewBox: `0 0 ${Math.round(width * 100) / 100} ${height}`,
    class: 'qc', role: 'img', 'aria-label': translate('circuit_svg.label', {
      qubits: counted('frame.count_qubits', n), gates: counted('frame.count_operations', gates), columns: counted('frame.count_columns', columns.length),
    }),
  });
  for (let q = 0; q < n; ++q) {
    const y = TOP + ROW * q;
    svg.append(svgElement('text', {
      class: 'qc-name', x: NAME_X, y, 'text-anchor': 'middle', 'dominant-baseline': 'central', 'data-q': q,
    }, `q${q}`));
    svg.append(svgElement('line', { class: 'qc-wire', x1: LEFT, y1: y, x2: width - PAD, y2: y, 'data-q': q }));
  }
  const geometry = { n, top: TOP, row: ROW, left: LEFT, cols: [] };
  let x = LEFT + PAD;
  shown.forEach((column, col) => {
    const centre = x + widths[col] / 2;
    const ops = [];
    for (const item of column ?? []) {
      if (item.op !== null && item.op !== undefined) ops.push(item.op);
      svg.append(drawItem(item, col, centre, glyphOf, cellTitle, sep));
    }
    geometry.cols.push({ x0: x, x1: x + widths[col], ops });
    x += widths[col];
  });
  return { svg, drawn: shown.length, total: columns.length, geometry };
}

export function markDrawing(container, cls, ops = [], wires = []) {
  if (!container) return;
  const onOps = new Set(ops.map(String));
  const onWires = new Set(wires.map(String));
  for (const item of container.querySelectorAll('.qc-item')) {
    const op = item.getAttribute('data-op');
    item.classList.toggle(cls, op !== null && onOps.has(op));
  }
  for (const node of container.querySelectorAll('[data-q]')) {
    node.classList.toggle(cls, onWires.has(node.getAttribute('data-q')));
  }
}

export function noteOnDrawing(container, op, message) {
  if (!container) return;
  for (const item of container.querySelectorAll('.qc-item')) {
    if (item.getAttribute('data-op') !== String(op)) continue;
    const title = item.querySelector('title');
    if (title) title.textContent = `${title.textContent} · ${message}`;
  }
}
