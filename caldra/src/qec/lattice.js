// The lattice of a code in the Error correction pane: its Z checks as faces through their qubits
// (grid and triangle layouts) or as squares at their own points, and its qubits as dots that a
// click, Enter or Space flips.
//
// latticeGeometry(code) -> { qubits, checks, faces, minX, minY, spanX, spanY, r }: the points
//   (y negated for "triangle"), whether checks are drawn as faces, and the dot radius.
// qecLattice(code, state, onFlip) -> the `svg.ca-qec-svg`; state holds the sets error,
//   syndrome, correction, residual and witness; onFlip(q) is called for a qubit.
import { coordinate, svgElement } from '../circuit/svg.js';

const MARGIN = 0.8;

export function latticeGeometry(code) {
  const layout = code?.layout ?? {};
  const flip = layout.kind === 'triangle' ? -1 : 1;
  const point = (p) => [Number(p?.[0] ?? 0), flip * Number(p?.[1] ?? 0) + 0];
  const qubits = (layout.qubits ?? []).map(point);
  const checks = (layout.checks ?? []).map(point);
  const all = [...qubits, ...checks];
  const xs = all.map((p) => p[0]);
  const ys = all.map((p) => p[1]);
  const minX = xs.length ? Math.min(...xs) : 0;
  const minY = ys.length ? Math.min(...ys) : 0;
  const spanX = xs.length ? Math.max(...xs) - minX : 0;
  const spanY = ys.length ? Math.max(...ys) - minY : 0;
  const b = Math.max(spanX, spanY, 1);
  const r = Math.min(0.28, Math.max(0.12, 4 / b));
  return { qubits, checks, faces: layout.kind === 'grid' || layout.kind === 'triangle', minX, minY, spanX, spanY, r };
}

// The points in the order of their angle about their centroid.
export function aroundCentroid(points) {
  const cx = points.reduce((s, p) => s + p[0], 0) / points.length;
  const cy = points.reduce((s, p) => s + p[1], 0) / points.length;
  return points
    .map((p, i) => ({ p, i, a: Math.atan2(p[1] - cy, p[0] - cx) }))
    .sort((u, v) => u.a - v.a || u.i - v.i)
    .map((e) => e.p);
}

export function checkTitle(index, qubits, colour, violated) {
  return `check ${index}${colour === undefined ? '' : `, colour ${colour}`}: qubits ${qubits.join(', ')}${violated ? ', violated' : ''}`;
}

export function qubitTitle(q, state) {
  const words = [];
  if (state.error?.has(q)) words.push('flipped');
  if (state.correction?.has(q)) words.push('corrected');
  if (state.residual?.has(q)) words.push('in the residual');
  if (state.witness?.has(q)) words.push('in the witness');
  return `qubit ${q}${words.length ? `: ${words.join(', ')}` : ''}`;
}

export function latticeLabel(code, violated) {
  const checks = (code?.checks ?? []).length;
  return `${code?.name ?? ''}: ${code?.n ?? 0} qubits and ${checks} checks${violated ? `, ${violated} violated` : ''}`;
}

function checkShape(geometry, check, index, colour, violated) {
  const { qubits, checks, faces, r } = geometry;
  const base = (name) => `${name}${colour === undefined ? '' : ` c${colour}`}${violated ? ' on' : ''}`;
  const title = svgElement('title', {}, checkTitle(index, check, colour, violated));
  const points = check.map((q) => qubits[q]).filter(Boolean);
  if (faces && points.length >= 3) {
    const ordered = aroundCentroid(points).map((p) => `${coordinate(p[0])},${coordinate(p[1])}`).join(' ');
    return svgElement('polygon', { class: base('ca-qec-face'), points: ordered }, title);
  }
  if (faces && points.length === 2) {
    const [a, b] = points;
    return svgElement('line', { class: base('ca-qec-edge'), x1: a[0], y1: a[1], x2: b[0], y2: b[1] }, title);
  }
  const [x, y] = checks[index] ?? points[0] ?? [0, 0];
  const side = 1.8 * r;
  return svgElement('rect', {
    class: base('ca-qec-face'), x: x - side / 2, y: y - side / 2, width: side, height: side, rx: 0.3 * r,
  }, title);
}

export function qecLattice(code, state, onFlip = () => {}) {
  const g = latticeGeometry(code);
  const violated = state.syndrome?.size ?? 0;
  const svg = svgElement('svg', {
    viewBox: [g.minX - MARGIN, g.minY - MARGIN, g.spanX + 2 * MARGIN, g.spanY + 2 * MARGIN].map(coordinate).join(' '),
    class: 'ca-qec-svg', role: 'img', 'aria-label': latticeLabel(code, violated),
  });
  const colours = Array.isArray(code?.colors) ? code.colors : null;
  const checks = svgElement('g', { class: 'ca-qec-checks' },
    (code?.checks ?? []).map((check, i) => checkShape(g, check, i, colours ? colours[i] : undefined, state.syndrome?.has(i))));
  const qubits = svgElement('g', { class: 'ca-qec-qubits' }, g.qubits.map(([x, y], q) => {
    const classes = ['ca-qec-qubit'];
    if (state.error?.has(q)) classes.push('err');
    if (state.correction?.has(q)) classes.push('fix');
    if (state.residual?.has(q)) classes.push('res');
    if (state.witness?.has(q)) classes.push('wit');
    const title = qubitTitle(q, state);
    const group = svgElement('g', {
      class: classes.join(' '), tabindex: 0, role: 'button', 'data-q': q, 'aria-label': title,
    },
    svgElement('title', {}, title),
    svgElement('circle', { class: 'ca-qec-hit', cx: x, cy: y, r: 1.8 * g.r }),
    state.witness?.has(q) ? svgElement('circle', { class: 'ca-qec-wit', cx: x, cy: y, r: 1.45 * g.r }) : null,
    svgElement('circle', { class: 'ca-qec-dot', cx: x, cy: y, r: g.r }));
    group.addEventListener('click', () => onFlip(q));
    group.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' || event.key === ' ') {
        event.preventDefault?.();
        onFlip(q);
      }
    });
    return group;
  }));
  svg.append(checks, qubits);
  return svg;
}
