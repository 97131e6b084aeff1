// Estimate: what a fault-tolerant surface-code machine would need to run the program, for a
// physical qubit, an error budget and a code model; the estimate signed, its seals verified and
// its request re-run by the engine; the frontier of slower, smaller machines as a chart and a
// table.
//
// estimateView(engine, program) -> { node, estimate(), stale(current) }
// frontierChart(points, head, pick(i)) -> the svg; formatCount(n), formatRuntime(s),
// formatTick(s), formatBudget(p) -> text
// `engine` is the inputs-wrapped engine: instance(text), estimate(request), estimateVerify(answer).
import { element } from '../../element.js';
import { translate, pluralKey, counted } from '../../translate.js';
import { lensFrame, lensButton } from './frame.js';

const SVG = 'http://www.w3.org/2000/svg';
const YEAR_S = 31557600;

export const QUBIT_PRESETS = ['ns-e4', 'ns-e3', 'us-e4', 'us-e3', 'meas-e4', 'meas-e6'];
export const CODE_MODELS = [['exact_matching', 'fit_exact_matching'], ['union_find', 'fit_union_find'], ['assumed', 'assumed_model']];

const t = (key, values) => translate(`estimate_view.${key}`, values);
const plural = (key, n) => counted(`estimate_view.${key}`, n, { n: formatCount(n) });
const grouped = (n) => (Number.isFinite(n) ? n.toLocaleString('en-US') : '—');

const UNITS = [[1e12, 'T'], [1e9, 'G'], [1e6, 'M'], [1e3, 'K']];

export function formatCount(value) {
  const n = Number(value);
  if (value === null || value === undefined || !Number.isFinite(n)) return '—';
  if (Math.abs(n) < 10000) return n.toLocaleString('en-US');
  const [unit, letter] = UNITS.find(([u]) => Math.abs(n) >= u);
  const q = n / unit;
  return `${Math.abs(q) < 10 ? q.toFixed(1) : q.toFixed(0)}${letter}`;
}

export function formatRuntime(seconds) {
  const s = Number(seconds);
  if (seconds === null || seconds === undefined || !Number.isFinite(s)) return '—';
  if (s < 0.001) return `${(s * 1e6).toFixed(1)} µs`;
  if (s < 1) return `${(s * 1e3).toFixed(1)} ms`;
  if (s < 60) return `${s.toFixed(2)} s`;
  if (s < 3600) return `${(s / 60).toFixed(1)} min`;
  if (s < 86400) return `${(s / 3600).toFixed(1)} h`;
  if (s < YEAR_S) return t('days', { n: (s / 86400).toFixed(1) });
  return t('years', { n: (s / YEAR_S).toFixed(1) });
}

export function formatTick(seconds) {
  const s = Number(seconds);
  if (s < 0.001) return `${Math.round(s * 1e6)} µs`;
  if (s < 1) return `${Math.round(s * 1e3)} ms`;
  if (s < 1000) return `${Math.round(s)} s`;
  if (s < 100000) return `${Math.round(s / 60)} min`;
  if (s < 1000000) return `${Math.round(s / 3600)} h`;
  if (s < 100000000) return t('days', { n: Math.round(s / 86400) });
  return t('years', { n: String(Number((s / YEAR_S).toPrecision(2))) });
}

export function formatBudget(p) {
  if (p === null || p === undefined) return '—';
  const n = Number(p);
  if (n === 0) return '0';
  return Number.isFinite(n) ? n.toExponential(1) : String(p);
}

// A budget as typed: a probability strictly between 0 and 1, else null.
export function readBudget(typed) {
  const text = String(typeof typed === 'string' ? typed : typed ?? '').trim();
  const value = text === '' ? NaN : Number(text);
  return value > 0 && value < 1 ? value : null;
}

const svg = (tag, attributes = {}, ...children) => {
  const node = document.createElementNS(SVG, tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (name === 'text') node.textContent = String(value);
    else node.setAttribute(name, typeof value === 'number' ? String(Math.round(value * 100) / 100) : String(value));
  }
  for (const child of children.flat()) if (child) node.append(child);
  return node;
};

// The axis's range: whole powers of ten around the values, at least one wide.
export function axisRange(values) {
  let lo = Math.floor(Math.min(...values));
  let hi = Math.ceil(Math.max(...values));
  if (hi - lo < 1) { lo -= 0.5; hi += 0.5; }
  return [lo, hi];
}

export function frontierChart(points, head, pick = () => {}) {
  const xs = points.map((p) => Math.log10(p.runtime_s));
  const ys = points.map((p) => Math.log10(p.physical_qubits));
  const [x0, x1] = axisRange(xs);
  const [y0, y1] = axisRange(ys);
  const X = (x) => 64 + ((x - x0) / (x1 - x0)) * 428;
  const Y = (y) => 200 - ((y - y0) / (y1 - y0)) * 186;
  const grid = svg('g', { class: 'ca-frontier-grid' });
  for (let k = Math.ceil(x0); k <= Math.floor(x1); ++k) {
    const anchor = k === x1 ? 'end' : k === x0 ? 'start' : 'middle';
    grid.append(svg('line', { x1: X(k), y1: 14, x2: X(k), y2: 200 }),
      svg('text', { class: 'ca-frontier-tick', x: X(k), y: 216, 'text-anchor': anchor, text: formatTick(10 ** k) }));
  }
  for (let k = Math.ceil(y0); k <= Math.floor(y1); ++k) {
    grid.append(svg('line', { x1: 64, y1: Y(k), x2: 492, y2: Y(k) }),
      svg('text', { class: 'ca-frontier-tick', x: 56, y: Y(k), 'text-anchor': 'end', 'dominant-baseline': 'central', text: formatCount(10 ** k) }));
  }
  const chart = svg('svg', {
    class: 'ca-frontier', viewBox: '0 0 520 240', role: 'img',
    'aria-label': translate(pluralKey('estimate_view.frontier_label', points.length), { n: points.length }),
  }, grid,
  svg('text', { class: 'ca-frontier-axis', x: 278, y: 234, 'text-anchor': 'middle', text: t('runtime') }),
  svg('text', { class: 'ca-frontier-axis', x: 14, y: 107, 'text-anchor': 'middle', transform: 'rotate(-90 14 107)', text: t('physical_qubits') }));
  if (points.length > 1) {
    chart.append(svg('polyline', { class: 'ca-frontier-line', points: points.map((_, i) => `${Math.round(X(xs[i]) * 100) / 100},${Math.round(Y(ys[i]) * 100) / 100}`).join(' ') }));
  }
  points.forEach((p, i) => {
    const isHead = i === head;
    const group = svg('g', {
      class: isHead ? 'ca-frontier-point head' : 'ca-frontier-point', tabindex: 0, 'data-i': i, role: 'button',
      'aria-label': t('point_label', { slowdown: p.slowdown, qubits: p.physical_qubits, runtime: formatRuntime(p.runtime_s), distance: p.distance, factories: p.factories }),
    },
    svg('circle', { class: 'ca-frontier-hit', cx: X(xs[i]), cy: Y(ys[i]), r: 12 }),
    svg('circle', { class: 'ca-frontier-dot', cx: X(xs[i]), cy: Y(ys[i]), r: isHead ? 6 : 4 }),
    svg('title', { text: t('point_title', { slowdown: p.slowdown, qubits: formatCount(p.physical_qubits), runtime: formatRuntime(p.runtime_s) }) }));
    group.addEventListener('pointerenter', () => pick(i));
    group.addEventListener('focus', () => pick(i));
    chart.append(group);
    if (isHead) {
      const right = X(xs[i]) > 278;
      chart.append(svg('text', {
        class: 'ca-frontier-label', x: X(xs[i]) + (right ? -10 : 10), y: Y(ys[i]) - 10, 'text-anchor': right ? 'end' : 'start', text: t('the_estimate'),
      }));
    }
  });
  return chart;
}

export function countsText(counts) {
  const c = counts ?? {};
  return t('counts', {
    logical: formatCount(c.logical_qubits), ancillas: Number(c.ancillas) > 0 ? plural('ancillas', c.ancillas) : '',
    measurements: formatCount(c.measurements), t: formatCount(c.t_gates), toffolis: formatCount(c.toffolis),
    rotations: counted('frame.count_rotations', c.rotations, { n: formatCount(c.rotations) }), rotation_t: formatCount(c.rotation_t),
    depths: c.t_depth === null || c.t_depth === undefined ? '' : t('depths', { t_depth: formatCount(c.t_depth), depth: formatCount(c.depth) }),
    bound: c.bound === 'upper' ? t('bound_upper') : '',
  });
}

export function perRotation(range) {
  const { min, max } = range ?? {};
  return min === max ? String(max ?? '') : `${min}–${max}`;
}

export function epsilonText(epsilon, calibration) {
  const e = epsilon ?? {};
  const synth = e.each === null || e.each === undefined ? t('synth_none', { budget: formatBudget(e.budget) })
    : t('synth', { each: formatBudget(e.each), synthesis: formatBudget(e.synthesis), budget: formatBudget(e.budget), per: perRotation(e.t_per_rotation) });
  const c = calibration ?? {};
  const fitted = c.applies === true && Number.isFinite(c.prefactor) && c.label;
  const model = fitted ? t('calibration', {
    prefactor: c.prefactor.toFixed(4), threshold: Number(c.threshold).toFixed(5), label: c.label, extrapolated: c.extrapolated ? t('extrapolated') : '',
  }) : String(c.decoder ?? '');
  return `${synth} ${model}`;
}

export function receiptsText(verified) {
  const v = verified ?? {};
  if (v.valid === true) {
    return translate(pluralKey('estimate_view.verified', v.estimates), { n: v.estimates ?? '', signer: v.signer ?? t('this_key') });
  }
  return t('not_verified', { signed: String(v.signed), receipts: String(v.receipts), reproduced: String(v.reproduced) });
}

export function estimateView(engine, program) {
  const qubit = element('select', { id: 'ca-estimate-qubit', class: 'ca-input ca-small-input', 'aria-label': t('qubit_label'), title: t('qubit_title') },
    QUBIT_PRESETS.map((name) => element('option', { value: name, text: t(`qubit_${name.replace('-', '_')}`) })));
  const budget = element('input', {
    type: 'text', id: 'ca-estimate-budget', class: 'ca-input ca-small-input', value: '1e-3', inputmode: 'decimal', spellcheck: 'false',
    'aria-label': t('budget_aria'), title: t('budget_title'),
  });
  const model = element('select', { id: 'ca-estimate-calibration', class: 'ca-input ca-small-input', 'aria-label': t('model_label'), title: t('model_title') },
    CODE_MODELS.map(([value, key]) => element('option', { value, text: t(key) })));
  qubit.value = QUBIT_PRESETS[0];
  budget.value = '1e-3';
  model.value = CODE_MODELS[0][0];
  const button = lensButton('ca-estimate', 'estimate_view.estimate', 'estimate_view.estimate_title');
  const frame = lensFrame({
    cls: 'ca-estimate', id: 'ca-estimate-panel', bodyId: 'ca-estimate-body', heading: t('heading'),
    controls: [qubit, element('label', { class: 'ca-inline' }, t('budget'), budget), model, button], staleKey: 'estimate_view.stale',
  });

  const draw = (answer, verified) => {
    const result = answer?.result ?? {};
    const est = result.estimate ?? {};
    const frontier = result.frontier ?? [];
    const head = Math.max(0, frontier.findIndex((p) => p.headline === true));
    const readout = element('p', { id: 'ca-estimate-point', class: 'ca-note' });
    const rows = frontier.map((p, i) => element('tr', { 'data-i': i, class: i === head ? 'head' : null },
      element('th', { text: `×${p.slowdown}${i === head ? ` · ${t('the_estimate')}` : ''}` }),
      element('td', { class: 'num', text: String(p.distance ?? '') }),
      element('td', { class: 'num', text: String(p.factories ?? '') }),
      element('td', { class: 'num', text: grouped(p.physical_qubits) }),
      element('td', { class: 'num', text: formatRuntime(p.runtime_s) })));
    const pick = (i) => {
      const p = frontier[i];
      if (!p) return;
      readout.textContent = t('readout', {
        which: i === head ? t('the_estimate_cap') : t('slowed', { slowdown: p.slowdown }), qubits: formatCount(p.physical_qubits),
        factories: plural('factories', p.factories), runtime: formatRuntime(p.runtime_s), distance: p.distance,
      });
      rows.forEach((row, j) => row.classList.toggle('on', j === i));
    };
    const headRow = element('tr', {}, ['col_slowdown', 'col_d', 'col_factories', 'physical_qubits', 'runtime'].map((key, i) =>
      element('th', { class: i ? 'num' : null, text: t(key) })));
    frame.show(
      element('p', {
        id: 'ca-estimate-summary', class: 'ca-why', text: t('summary', {
          qubit: result.options?.qubit?.name ?? '', qubits: grouped(est.physical_qubits), factories: plural('t_factories', est.factories),
          share: (100 * Number(est.factory_fraction ?? 0)).toFixed(1), runtime: formatRuntime(est.runtime_s), distance: est.distance ?? '', code: est.code ?? '',
        }),
      }),
      element('p', { id: 'ca-estimate-counts', class: 'ca-note', text: countsText(result.counts) }),
      element('p', { id: 'ca-estimate-eps', class: 'ca-note', text: epsilonText(result.epsilon, result.calibration) }),
      frontier.length ? element('div', { id: 'ca-frontier', class: 'ca-diagram ca-frontier-figure' }, frontierChart(frontier, head, pick)) : null,
      readout,
      element('div', { class: 'ca-scroll' }, element('table', { id: 'ca-frontier-table', class: 'ca-passes' },
        element('thead', {}, headRow), element('tbody', {}, rows))),
      element('p', { id: 'ca-estimate-receipts', class: 'ca-note', text: receiptsText(verified) }),
      element('p', { class: 'ca-note', text: t('model_note') }));
    pick(head);
  };

  const estimate = async () => {
    let chance = null;
    let verified = null;
    await frame.ask({
      program, buttons: [button], working: t('estimating'),
      refuse: () => ((chance = readBudget(budget.value)) === null ? t('bad_budget') : null),
      question: async (text) => {
        const instance = engine.instance ? await engine.instance(text) : text;
        const answer = await engine.estimate({ qasm: instance, budget: chance, qubit: qubit.value, calibration: model.value, max_slowdown: 256 });
        verified = await engine.estimateVerify(answer);
        return answer;
      },
      draw: (answer) => draw(answer, verified),
    });
  };
  button.addEventListener('click', estimate);

  return { node: frame.node, estimate, stale: (current) => { frame.stale(current); } };
}
