// A device drawn: its qubits and coupled pairs coloured in five bins by quantile, with the
// program's placement ringed (`deviceMap`), the legend of both scales (`deviceLegend`) and the
// same figures as tables (`deviceTable`).
import { element } from '../element.js';
import { svgElement } from '../circuit/svg.js';
import { translate } from '../translate.js';
import { binOf, formatDeviceValue, measureLabel, quantileBounds } from './figures.js';
import { aroundPoint, placeLabels, textWidth } from '../views/labels.js';

const PAD = 22;
// The placement labels' font size (the stylesheet's .ca-dev-l).
const LABEL_SIZE = 10;
const one = (value) => value.toFixed(1);
const binClass = (bin) => (bin === null ? 'ca-dev-none' : `ca-dev-b${bin}`);
const number = (value) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

// The drawing of `view` ({ name, qubits, pairs }) coloured by `measure` (one of colourMeasures),
// with `placement` ({ layout, final_layout }) when the program is placed; `width` 340 by default.
export function deviceMap(view, measure, placement = null, width = 340) {
  const qubits = Array.isArray(view?.qubits) ? view.qubits : [];
  const pairs = Array.isArray(view?.pairs) ? view.pairs : [];
  const xs = qubits.map((q) => number(q.x));
  const ys = qubits.map((q) => number(q.y));
  const xMin = Math.min(0, ...xs), xMax = Math.max(0, ...xs);
  const yMin = Math.min(0, ...ys), yMax = Math.max(0, ...ys);
  const span = Math.max(xMax - xMin, yMax - yMin, 1);
  const scale = Math.min(48, (width - 2 * PAD) / span);
  const w = Math.max(2 * PAD + (xMax - xMin) * scale, 60);
  const h = Math.max(2 * PAD + (yMax - yMin) * scale, 60);
  const dot = Math.min(11, Math.max(5, 0.32 * scale));
  const point = new Map(qubits.map((q, i) => [q.qubit ?? i, [PAD + (xs[i] - xMin) * scale, PAD + (ys[i] - yMin) * scale]]));
  const at = (index) => point.get(index) ?? [PAD, PAD];

  const qubitBounds = quantileBounds(qubits.map((q) => measure.value(q)));
  const pairBounds = quantileBounds(pairs.map((p) => p.error));
  const layout = Array.isArray(placement?.layout) ? placement.layout : null;
  const placed = layout
    ? translate('device.map_placed', { layout: layout.join(', ') })
    : '';
  const svg = svgElement('svg', {
    viewBox: `0 0 ${one(w)} ${one(h)}`, width: Math.round(w), height: Math.round(h), class: 'ca-dev-svg', role: 'img',
    'aria-label': translate('device.map_label', {
      name: view?.name ?? '', qubits: qubits.length, pairs: pairs.length, by: measureLabel(measure), placed,
    }),
  });

  for (const pair of pairs) {
    const [a, b] = Array.isArray(pair.qubits) ? pair.qubits : [0, 0];
    const bin = binOf(pair.error, pairBounds);
    const [x1, y1] = at(a), [x2, y2] = at(b);
    svg.append(svgElement('line', {
      x1: one(x1), y1: one(y1), x2: one(x2), y2: one(y2),
      class: `ca-dev-pair ${binClass(bin)}`, 'data-bin': bin === null ? 'none' : String(bin), 'data-pair': `${a}-${b}`,
    }, svgElement('title', {}, translate('device.pair_tip', {
      a, b, gate: pair.gate ?? translate('device.two_qubit_gate'), error: formatDeviceValue(pair.error),
    }))));
  }

  qubits.forEach((q, i) => {
    const index = q.qubit ?? i;
    const bin = binOf(measure.value(q), qubitBounds);
    const [x, y] = at(index);
    svg.append(svgElement('g', { class: 'ca-dev-q', 'data-q': String(index), 'data-bin': bin === null ? 'none' : String(bin) },
      svgElement('circle', { cx: one(x), cy: one(y), r: one(dot), class: `ca-dev-dot ${binClass(bin)}` }),
      svgElement('text', {
        x: one(x), y: one(y), class: `ca-dev-n ca-dev-ink${bin === null ? 'n' : bin}`, 'text-anchor': 'middle',
        'dominant-baseline': 'central',
      }, String(index)),
      svgElement('title', {}, translate('device.qubit_tip', {
        qubit: index, label: q.label ? translate('device.qubit_label', { label: q.label }) : '',
        readout: formatDeviceValue(q.readout_error), single: formatDeviceValue(q.error_1q),
        t_one: formatDeviceValue(q.t1_us), t_two: formatDeviceValue(q.t2_us),
      }))));
  });

  if (layout) {
    // The rings go on first; their labels are then placed so that none covers another or a
    // qubit, on neighbouring qubits as on lone ones.
    const labels = [];
    const label = (x, y, ring, text) => {
      const w = textWidth(text, LABEL_SIZE);
      labels.push({ text, candidates: [2, 14, 26].flatMap((gap) => aroundPoint(x, y, ring + gap, w, LABEL_SIZE + 1)) });
    };
    const rings = [];
    layout.forEach((physical, logical) => {
      const [x, y] = at(physical);
      const group = svgElement('g', { class: 'ca-dev-placed', 'data-logical': String(logical) },
        svgElement('circle', { cx: one(x), cy: one(y), r: one(dot + 4), class: 'ca-dev-ring' }));
      rings.push(group);
      label(x, y, dot + 4, `q${logical}`);
    });
    const final = Array.isArray(placement?.final_layout) ? placement.final_layout : layout;
    const moved = final.length !== layout.length || final.some((p, i) => p !== layout[i]);
    if (moved) {
      final.forEach((physical, logical) => {
        if (layout.indexOf(physical) === logical) return;
        const [x, y] = at(physical);
        rings.push(svgElement('g', { class: 'ca-dev-ended', 'data-logical': String(logical) },
          svgElement('circle', { cx: one(x), cy: one(y), r: one(dot + 7), class: 'ca-dev-ring2' })));
        label(x, y, dot + 7, translate('device.ends', { logical }));
      });
    }
    const dots = qubits.map((q, i) => {
      const [x, y] = at(q.qubit ?? i);
      return { x: x - dot, y: y - dot, w: 2 * dot, h: 2 * dot, weight: 20 };
    });
    // A pair's line is marked by small boxes along it, so that a label keeps off it where it can.
    const alongPairs = pairs.flatMap((pair) => {
      const [a, b] = Array.isArray(pair.qubits) ? pair.qubits : [0, 0];
      const [x1, y1] = at(a), [x2, y2] = at(b);
      const steps = Math.max(1, Math.ceil(Math.hypot(x2 - x1, y2 - y1) / 4));
      return Array.from({ length: steps + 1 }, (_, k) => ({
        x: x1 + ((x2 - x1) * k) / steps - 1, y: y1 + ((y2 - y1) * k) / steps - 1, w: 2, h: 2,
      }));
    });
    const boxes = placeLabels(labels, { marks: [...dots, ...alongPairs], bounds: { x: 0, y: 0, w, h } });
    rings.forEach((group, i) => {
      const box = boxes[i];
      group.append(svgElement('text', {
        x: one(box.x), y: one(box.y + box.h / 2), class: 'ca-dev-l', 'dominant-baseline': 'central',
      }, labels[i].text));
      svg.append(group);
    });
  }
  return { svg, qubitBounds, pairBounds, measure };
}

// One key: its label and five swatches, each a mark and the bin's bound ("≤ b" for bins 0 to
// 3, "> b" for bin 4; "≥" and "<" for reversed bounds), empty texts without bounds.
function key(label, bounds, format, reversed) {
  const swatches = [0, 1, 2, 3, 4].map((bin) => {
    let text = '';
    if (bounds.length === 4) {
      const sign = bin < 4 ? (reversed ? '≥ ' : '≤ ') : (reversed ? '< ' : '> ');
      text = sign + format(bounds[Math.min(bin, 3)]);
    }
    return element('span', { class: 'ca-dev-sw' },
      element('span', { class: `ca-dev-b${bin}`, 'aria-hidden': 'true' }), element('span', { text }));
  });
  return element('div', { class: 'ca-dev-key' }, element('span', { class: 'ca-k', text: label }), swatches);
}

// The legend of a drawing (what deviceMap returned).
export function deviceLegend(drawing) {
  const { measure } = drawing;
  return element('div', { class: 'ca-dev-legend' },
    key(translate('device.legend_pairs'), drawing.pairBounds, formatDeviceValue, false),
    key(translate('device.legend_qubits', { by: measureLabel(measure) }), drawing.qubitBounds, measure.format, measure.reversed),
    element('p', { class: 'ca-note', text: translate('device.legend_note') }));
}

const cell = (text) => element('td', { text });
const head = (text) => element('th', { scope: 'col', text });

// The view's qubits and pairs as two tables, under "As a table".
export function deviceTable(view) {
  const qubits = Array.isArray(view?.qubits) ? view.qubits : [];
  const pairs = Array.isArray(view?.pairs) ? view.pairs : [];
  const qubitTable = element('table', { class: 'ca-table' },
    element('thead', {}, element('tr', {},
      head(translate('device.th_qubit')), head('T1 µs'), head('T2 µs'), head(translate('device.th_readout')),
      head(translate('device.th_error_1q')))),
    element('tbody', {}, qubits.map((q, i) => element('tr', {},
      element('th', { scope: 'row', text: String(q.qubit ?? i) }),
      cell(formatDeviceValue(q.t1_us)), cell(formatDeviceValue(q.t2_us)), cell(formatDeviceValue(q.readout_error)),
      cell(formatDeviceValue(q.error_1q))))));
  const pairTable = element('table', { class: 'ca-table' },
    element('thead', {}, element('tr', {},
      head(translate('device.th_pair')), head(translate('device.th_error')), head(translate('device.th_gate')))),
    element('tbody', {}, pairs.map((p) => element('tr', {},
      cell((p.qubits ?? []).join('–')), cell(formatDeviceValue(p.error)), cell(p.gate ?? '—')))));
  return element('details', { class: 'ca-dev-table' },
    element('summary', { text: translate('device.as_table') }), qubitTable, pairTable);
}
