// The state pictures and tables of a debugger step, also used by the answer views.
//
// stateDisk({ size = 36, fill, angle, hand = 1, ring, label }) -> svg.ca-disk: the area shows a
//   probability, the hand a phase, the ring a purity.
// blochSphere(record, size = 110) -> svg.ca-bloch: the qubit's Bloch vector in a fixed projection.
// amplitudeTable(state) -> div.ca-dbg-amps: the listed amplitudes (or probabilities of a mixed
//   state) and the note under them.
// qubitFigures(bloch, idealBloch) -> div#ca-debug-qubits: a disk and a sphere per qubit.
// reducedMatrix(reduced) -> div.ca-dbg-density: the reduced density matrix, or the hint to choose.
// noiselessOverlay(state, ideal) -> the noisy bars with the noiseless marks, a note, or null.
// Every shade and width is set through CSSOM, never a style attribute.
import { element } from '../element.js';
import { translate } from '../translate.js';
import { svgElement } from '../circuit/svg.js';
import { fixed, signed, complexText } from './numbers.js';

const TINY = 1e-9;
const finite = (value) => typeof value === 'number' && Number.isFinite(value);

export function stateDisk({ size = 36, fill = 0, angle, hand = 1, ring, label = '' } = {}) {
  const c = size / 2;
  const a = size / 2 - 5;
  const svg = svgElement('svg', {
    class: 'ca-disk', role: 'img', 'aria-label': label, width: size, height: size, viewBox: `0 0 ${size} ${size}`,
  });
  svg.append(svgElement('circle', { class: 'ca-disk-edge', cx: c, cy: c, r: a }));
  if (finite(fill) && fill > 0) svg.append(svgElement('circle', { class: 'ca-disk-fill', cx: c, cy: c, r: a * Math.sqrt(Math.min(1, fill)) }));
  if (finite(angle) && finite(hand) && hand > TINY) {
    svg.append(svgElement('line', {
      class: 'ca-disk-hand', x1: c, y1: c, x2: c + a * hand * Math.cos(angle), y2: c - a * hand * Math.sin(angle),
    }));
  }
  if (finite(ring)) {
    const share = Math.min(1, Math.max(0, ring));
    const r = a + 3;
    if (share >= 0.999) {
      svg.append(svgElement('circle', { class: 'ca-disk-ring', cx: c, cy: c, r }));
    } else if (share > 0.001) {
      // From the top, clockwise on screen through the share of a turn.
      const turn = 2 * Math.PI * share;
      const x = Math.round((c + r * Math.sin(turn)) * 100) / 100;
      const y = Math.round((c - r * Math.cos(turn)) * 100) / 100;
      svg.append(svgElement('path', {
        class: 'ca-disk-ring', d: `M ${c} ${Math.round((c - r) * 100) / 100} A ${r} ${r} 0 ${share > 0.5 ? 1 : 0} 1 ${x} ${y}`,
      }));
    }
  }
  return svg;
}

// The sphere's projection: a turn of −35° about z, then a tilt of 20°; answers screen (right, up).
const TURN = (-35 * Math.PI) / 180;
const TILT = (20 * Math.PI) / 180;
export function blochProject(x, y, z) {
  const xr = x * Math.cos(TURN) - y * Math.sin(TURN);
  const yr = x * Math.sin(TURN) + y * Math.cos(TURN);
  return { right: xr, up: z * Math.cos(TILT) - yr * Math.sin(TILT) };
}

export function blochSphere(record = {}, size = 110) {
  const R = 0.36 * size;
  const cx = size / 2, cy = size / 2 + 2;
  const at = (x, y, z, scale = 1) => {
    const p = blochProject(x * scale, y * scale, z * scale);
    return [cx + R * p.right, cy - R * p.up];
  };
  const num = (v) => Math.round(v * 100) / 100;
  const { qubit, x = 0, y = 0, z = 0, length = 0 } = record;
  const svg = svgElement('svg', {
    class: 'ca-bloch', role: 'img', width: size, height: size, viewBox: `0 0 ${size} ${size}`,
    'aria-label': translate('state_views.bloch_label', { qubit, x: fixed(x), y: fixed(y), z: fixed(z), length: fixed(length) }),
  });
  svg.append(svgElement('circle', { class: 'ca-bloch-edge', cx, cy, r: R }));
  const ring = [];
  for (let k = 0; k <= 48; ++k) {
    const t = (2 * Math.PI * k) / 48;
    ring.push(at(Math.cos(t), Math.sin(t), 0).map(num).join(','));
  }
  svg.append(svgElement('polyline', { class: 'ca-bloch-equator', points: ring.join(' ') }));
  for (const [ux, uy, uz, text] of [[0, 0, 1, '|0⟩'], [0, 0, -1, '|1⟩'], [1, 0, 0, 'x'], [0, 1, 0, 'y']]) {
    const [x1, y1] = at(-ux, -uy, -uz);
    const [x2, y2] = at(ux, uy, uz);
    svg.append(svgElement('line', { class: 'ca-bloch-axis', x1, y1, x2, y2 }));
    const [lx, ly] = at(ux, uy, uz, 1.25);
    svg.append(svgElement('text', { class: 'ca-bloch-label', x: lx, y: ly, 'text-anchor': 'middle', 'dominant-baseline': 'central' }, text));
  }
  const [tx, ty] = at(finite(x) ? x : 0, finite(y) ? y : 0, finite(z) ? z : 0);
  if (finite(length) && length > TINY) svg.append(svgElement('line', { class: 'ca-bloch-vector', x1: cx, y1: cy, x2: tx, y2: ty }));
  svg.append(svgElement('circle', { class: 'ca-bloch-tip', cx: tx, cy: ty, r: 3 }));
  return svg;
}

const cell = (tag, cls, ...children) => element(tag, cls ? { class: cls } : {}, ...children);

export function amplitudeTable(state = {}) {
  const mixed = !Array.isArray(state?.amplitudes) && Array.isArray(state?.probabilities);
  const header = element('thead', {}, element('tr', {},
    ['col_state', null, 'col_amplitude', 'col_probability', 'col_phase'].map((key) =>
      element('th', { text: key ? translate(`state_views.${key}`) : '' }))));
  const rows = [];
  if (mixed) {
    for (const entry of state.probabilities) {
      rows.push(element('tr', {},
        cell('td', 'mono', `|${entry.bits}⟩`),
        cell('td', null, stateDisk({ size: 26, fill: entry.p, label: translate('state_views.prob_label', { p: fixed(entry.p) }) })),
        cell('td', 'num', '—'), cell('td', 'num', fixed(entry.p, 4)), cell('td', 'num', '—')));
    }
  } else {
    for (const entry of state?.amplitudes ?? []) {
      rows.push(element('tr', {},
        cell('td', 'mono', `|${entry.bits}⟩`),
        cell('td', null, stateDisk({
          size: 26, fill: entry.p, angle: Math.PI * entry.phase, hand: Math.sqrt(Math.max(0, entry.p)),
          label: translate('state_views.amp_label', { p: fixed(entry.p), phase: fixed(entry.phase) }),
        })),
        cell('td', 'num', complexText(entry.re, entry.im)), cell('td', 'num', fixed(entry.p, 4)),
        cell('td', 'num', `${fixed(entry.phase, 4)}π`)));
    }
  }
  const table = element('table', { class: 'ca-table', id: 'ca-debug-amps', 'aria-label': translate('state_views.amps_label') },
    header, element('tbody', {}, rows));
  const note = element('p', {
    class: 'ca-note',
    text: translate('state_views.amps_note', {
      listed: rows.length, nonzero: state?.nonzero ?? '—', of: state?.of ?? '—', purity: fixed(state?.purity, 6),
      mixed: mixed ? translate('state_views.mixed') : '', digest: String(state?.digest ?? '').slice(0, 16),
    }),
  });
  return element('div', { class: 'ca-dbg-amps' }, table, note);
}

export function qubitFigures(bloch = [], idealBloch = null) {
  const ideal = new Map((idealBloch ?? []).map((record) => [record.qubit, record]));
  const figures = (bloch ?? []).map((record) => {
    const { qubit, x = 0, y = 0, z = 0, p1, purity } = record;
    const equator = Math.hypot(x, y);
    const disk = stateDisk({
      size: 44, fill: p1, angle: equator > TINY ? Math.atan2(y, x) : undefined, hand: equator > TINY ? equator : 0,
      ring: finite(purity) ? (purity - 0.5) / 0.5 : undefined,
      label: translate('state_views.qubit_label', { qubit, prob: fixed(p1), purity: fixed(purity) }),
    });
    const twin = ideal.has(qubit) ? translate('state_views.without_noise_z', { z: signed(ideal.get(qubit).z) }) : '';
    const caption = element('figcaption', {},
      element('b', { text: `q${qubit}` }),
      element('span', { class: 'mono', text: ` x ${signed(x)} · y ${signed(y)} · z ${signed(z)}` }),
      element('span', { class: 'ca-note', text: translate('state_views.caption', { prob: fixed(p1), purity: fixed(purity), twin }) }));
    return element('figure', { class: 'ca-dbg-qubit', 'data-q': qubit },
      element('div', { class: 'ca-dbg-pics' }, disk, blochSphere(record)), caption);
  });
  return element('div', { class: 'ca-dbg-qubits', id: 'ca-debug-qubits' }, figures);
}

const magnitude = ([re, im]) => Math.hypot(Number(re) || 0, Number(im) || 0);

export function reducedMatrix(reduced) {
  if (!reduced) return element('div', { class: 'ca-dbg-density' }, element('p', { class: 'ca-note', text: translate('state_views.choose_qubits') }));
  const matrix = reduced.matrix ?? [];
  const d = matrix.length;
  const n = Math.max(0, Math.round(Math.log2(Math.max(1, d))));
  const names = Array.from({ length: d }, (_, i) => `|${i.toString(2).padStart(n, '0')}⟩`);
  let largest = 1e-12;
  for (const row of matrix) for (const entry of row) largest = Math.max(largest, magnitude(entry));
  const qubits = (reduced.qubits ?? []).join(', ');
  const head = element('thead', {}, element('tr', {}, element('th'), names.map((name) => element('th', { class: 'mono', text: name }))));
  const body = element('tbody', {}, matrix.map((row, i) => element('tr', {},
    element('th', { class: 'mono', text: names[i] }),
    row.map(([re, im]) => {
      const size = magnitude([re, im]);
      const td = element('td', { class: 'num', title: complexText(re, im), text: size < 5e-5 ? '·' : fixed(size, 3) });
      td.style.setProperty('--ca-mag', fixed(size / largest, 3));
      return td;
    }))));
  const table = element('table', { class: 'ca-dbg-rho', id: 'ca-debug-rho', 'aria-label': translate('state_views.rho_label', { qubits }) }, head, body);
  const note = element('p', {
    class: 'ca-note', id: 'ca-debug-rho-note',
    text: translate('state_views.rho_note', { qubits, purity: fixed(reduced.purity, 6), entropy: fixed(reduced.entropy_bits, 6) }),
  });
  return element('div', { class: 'ca-dbg-density' }, table, note);
}

// The bars: the basis states of both paths, by the noisy probability (high first), then by bits.
export function overlayRows(state, ideal, limit = 32) {
  const noisy = new Map();
  for (const entry of state?.probabilities ?? state?.amplitudes ?? []) noisy.set(String(entry.bits), entry.p);
  const clean = new Map((ideal?.probabilities ?? []).map((entry) => [String(entry.bits), entry.p]));
  const bits = [...new Set([...noisy.keys(), ...clean.keys()])];
  const rows = bits.map((b) => ({ bits: b, p: noisy.get(b) ?? 0, ideal: clean.get(b) ?? 0 }));
  rows.sort((a, b) => b.p - a.p || (a.bits < b.bits ? -1 : a.bits > b.bits ? 1 : 0));
  return rows.slice(0, limit);
}

const percent = (p) => `${(100 * Math.min(1, Math.max(0, finite(p) ? p : 0))).toFixed(2)}%`;

export function noiselessOverlay(state, ideal) {
  if (!ideal) return null;
  if (!Array.isArray(ideal.probabilities)) return element('p', { class: 'ca-note', id: 'ca-debug-overlay', text: String(ideal.note ?? '') });
  const bars = overlayRows(state, ideal).map((row) => {
    const without = translate('state_views.without_noise', { p: fixed(row.ideal, 4) });
    const fill = element('div', { class: 'ca-fill' });
    fill.style.setProperty('width', percent(row.p));
    const mark = element('span', { class: 'ca-ideal', title: without });
    mark.style.setProperty('left', percent(row.ideal));
    return element('div', { class: 'ca-bar' },
      element('span', { class: 'ca-key', text: row.bits }),
      element('div', { class: 'ca-track' }, fill, mark),
      element('span', { class: 'ca-n', text: `${fixed(row.p, 4)} · ${without}` }));
  });
  return element('div', { class: 'ca-dbg-overlay', id: 'ca-debug-overlay' },
    element('div', { class: 'ca-bars' }, bars),
    element('p', { class: 'ca-note', text: translate('state_views.overlay_note', { fidelity: fixed(ideal.fidelity, 6) }) }));
}
