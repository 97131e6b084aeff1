// The result view's blocks and number forms: counts, expectation values, amplitudes, mitigation,
// the accuracy notes, durations and energy.
//
// shortBits(bits), durationText(ms), energyText(energy), accuracyNotes(result) -> list,
// countsView(result), expectationsView(result), amplitudesView(result), mitigationView(mitigation)
//   -> a `ca-block` each; methodName(name) -> display name or the name; whereText(where) -> text;
// methodNames, accuracyTexts: method and accuracy class to their texts (present ones only).
// Every text from a result goes in as text; bar widths go through CSSOM, never a style attribute.
import { element } from '../element.js';
import { translate } from '../translate.js';

const METHODS = ['exact', 'statevector', 'statevector_single', 'stabilizer', 'pauli', 'mps', 'tensor_network',
  'cutrank', 'cutrank_single', 'stabilizer_rank', 'density_matrix', 'trajectories', 'provider'];
const CLASSES = ['bit-exact', 'exact', 'single', 'bounded', 'estimate', 'heuristic'];

export const methodNames = Object.freeze(Object.fromEntries(METHODS.map((m) => [m, `method.${m}`])));
export const accuracyTexts = Object.freeze(Object.fromEntries(CLASSES.map((c) => [c, `accuracy.${c}`])));

export function methodName(name) {
  return Object.hasOwn(methodNames, name) ? translate(methodNames[name]) : String(name ?? '');
}

export function accuracyText(cls) {
  return Object.hasOwn(accuracyTexts, cls) ? translate(accuracyTexts[cls]) : '';
}

export function whereText(where) {
  const text = String(where ?? '');
  const known = {
    'this browser': 'frame.where_browser', 'the service': 'frame.where_service',
    'this computer': 'frame.where_computer', 'your hardware': 'frame.where_hardware',
  };
  if (Object.hasOwn(known, text)) return translate(known[text]);
  if (text.startsWith('your provider ')) return translate('frame.where_provider', { name: text.slice('your provider '.length) });
  return text;
}

export function shortBits(bits) {
  const text = String(bits ?? '');
  if (text.length <= 24) return text;
  return `${text.slice(0, 8)}…${text.slice(-8)} (${translate('frame.bits', { n: text.length })})`;
}

export function durationText(ms) {
  const value = Number(ms);
  if (!(value >= 1)) return translate('frame.under_ms');
  if (value < 10000) return `${Math.round(value)} ms`;
  return `${(value / 1000).toFixed(1)} s`;
}

const present = (value) => value !== undefined && value !== null;
const filled = (value) => present(value) && String(value) !== '';
const fixed = (value, digits) => Number(value).toFixed(digits);
const exponent = (value, digits) => Number(value).toExponential(digits);

export function accuracyNotes(result) {
  const accuracy = result?.accuracy ?? {};
  const notes = [];
  if (present(accuracy.fidelity_estimate)) notes.push(`fidelity estimate ${fixed(accuracy.fidelity_estimate, 4)}`);
  if (present(accuracy.discarded_weight)) notes.push(`discarded weight ${exponent(accuracy.discarded_weight, 2)}`);
  if (present(accuracy.histories)) notes.push(`${accuracy.histories} error histories`);
  if (filled(accuracy.device)) notes.push(`on ${accuracy.device}`);
  if (present(accuracy.max_cut)) notes.push(`the widest cut ${accuracy.max_cut} bits`);
  if (filled(result?.global_phase)) notes.push(`global phase ${result.global_phase}`);
  const dynamic = result?.dynamic;
  if (present(dynamic)) {
    const parts = [`${dynamic.measurements_and_resets} measurements and resets`];
    if (present(dynamic.branches_run)) parts.push(`the shots split into ${dynamic.branches_run} branches`);
    if (present(dynamic.branches_weighed)) parts.push(`the expectation values weigh ${dynamic.branches_weighed} branches exactly`);
    notes.push(parts.join('; '));
  }
  return notes;
}

function block(id, key, ...children) {
  return element('div', { class: 'ca-block', id }, element('div', { class: 'ca-k', text: key }), ...children);
}

// Largest count first; equal counts by outcome text, ascending.
export function countEntries(counts) {
  return Object.entries(counts ?? {})
    .map(([outcome, count]) => [outcome, Number(count) || 0])
    .sort((a, b) => b[1] - a[1] || (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
}

const MAX_BARS = 32;

export function countsView(result) {
  const entries = countEntries(result?.counts);
  const total = entries.reduce((sum, [, count]) => sum + count, 0) + (Number(result?.omitted_shots) || 0);
  const top = entries.length ? entries[0][1] : 1;
  const bars = entries.slice(0, MAX_BARS).map(([outcome, count]) => {
    const fill = element('span', { class: 'ca-fill' });
    fill.style.setProperty('width', `${top > 0 ? (100 * count) / top : 0}%`);
    const share = total > 0 ? (100 * count) / total : 0;
    return element('div', { class: 'ca-bar', 'data-outcome': outcome, 'data-count': count },
      element('span', { class: 'ca-key', title: outcome, text: shortBits(outcome) }),
      element('span', { class: 'ca-track' }, fill),
      element('span', { class: 'ca-n', text: `${count} · ${share.toFixed(1)}%` }));
  });
  const more = entries.length > MAX_BARS
    ? element('p', { class: 'ca-note', text: translate('frame.more_outcomes', { n: entries.length - MAX_BARS }) })
    : null;
  return block('ca-counts', translate('frame.counts', { total }), element('div', { class: 'ca-bars' }, bars), more);
}

const rowHeader = (text) => element('th', { scope: 'row', text });

export function expectationsView(result) {
  const rows = (result?.expectations ?? []).map((e) => {
    let error = '';
    if (present(e.stderr)) error = `± ${exponent(e.stderr, 1)}`;
    else if (present(e.bound)) error = translate('frame.error_bound', { bound: exponent(e.bound, 1) });
    return element('tr', {},
      rowHeader(`⟨${e.observable ?? ''}⟩`),
      element('td', { class: 'num', text: fixed(e.value, 6) }),
      element('td', { class: 'ca-note', text: error }));
  });
  return block('ca-expectations', translate('frame.expectations'),
    element('table', { class: 'ca-table' }, element('tbody', {}, rows)));
}

export function amplitudeCells(a) {
  const re = Number(a.re) || 0;
  const im = Number(a.im) || 0;
  const p = re * re + im * im;
  return {
    state: `|${shortBits(a.bits)}⟩`,
    amplitude: `${fixed(re, 6)} ${im < 0 ? '−' : '+'} ${fixed(Math.abs(im), 6)}i`,
    probability: fixed(p, 6),
    phase: p < 1e-24 ? '—' : `${fixed(Math.atan2(im, re) / Math.PI, 4)}π`,
  };
}

export function amplitudesView(result) {
  const head = element('thead', {}, element('tr', {},
    ['frame.th_state', 'frame.th_amplitude', 'frame.th_probability', 'frame.th_phase']
      .map((key) => element('th', { scope: 'col', text: translate(key) }))));
  const rows = (result?.amplitudes ?? []).map((a) => {
    const cells = amplitudeCells(a);
    return element('tr', {}, rowHeader(cells.state),
      element('td', { class: 'num', text: cells.amplitude }),
      element('td', { class: 'num', text: cells.probability }),
      element('td', { class: 'num', text: cells.phase }));
  });
  return block('ca-amplitudes', translate('frame.amplitudes'),
    element('table', { class: 'ca-table' }, head, element('tbody', {}, rows)));
}

// A mitigated number: "—" when absent.
const mnum = (value, digits = 5) => (present(value) ? fixed(value, digits) : '—');

export function mitigationView(mitigation) {
  const m = mitigation ?? {};
  const observables = (m.observables ?? []).map((o) => element('tr', {},
    rowHeader(`⟨${o.observable ?? ''}⟩`),
    element('td', { class: 'num', text: `${mnum(o.raw, 4)} ± ${mnum(o.raw_stderr, 4)}` }),
    element('td', { class: 'num', text: `${mnum(o.mitigated, 4)} ± ${mnum(o.stderr, 4)}` }),
    element('td', { class: 'num ca-note', text: mnum(o.ideal) })));
  const distribution = (m.distribution ?? []).slice(0, 16).map((d) => element('tr', {},
    rowHeader(String(d.bits ?? '')),
    element('td', { class: 'num', text: mnum(d.raw, 4) }),
    element('td', { class: 'num', text: `${mnum(d.mitigated, 4)} ± ${mnum(d.stderr, 4)}` }),
    element('td', {})));
  const head = element('thead', {}, element('tr', {},
    element('th', {}),
    element('th', { class: 'num', text: 'raw' }),
    element('th', { class: 'num', text: 'mitigated' }),
    element('th', { class: 'num', text: observables.length ? 'ideal (simulation)' : '' })));
  const assumptions = m.assumptions ?? {};
  const cost = m.cost ?? {};
  return block('ca-mitigation', `Mitigated: ${m.method ?? ''}`,
    element('table', { class: 'ca-table' }, head, element('tbody', {}, observables, distribution)),
    element('p', { class: 'ca-note', id: 'ca-mitigation-bias', text: `Bias: ${assumptions.bias ?? ''}` }),
    element('p', { class: 'ca-note',
      text: `Error bars: ${assumptions.variance ?? ''} Cost: ${cost.circuits ?? 0} circuits, ${cost.shots ?? 0} shots.` }));
}

function microJoules(j) {
  if (j < 1000) return `${j} µJ`;
  if (j < 1000000) return `${(j / 1000).toFixed(1)} mJ`;
  return `${(j / 1000000).toFixed(2)} J`;
}

export function energyText(energy) {
  const e = energy ?? {};
  const j = Number(e.joules_micro) || 0;
  const ppm = present(e.energy_uncertainty) ? Number(e.energy_uncertainty.relative_ppm) || 0 : 0;
  if (j !== 0 && filled(e.energy_provenance)) {
    let inner = String(e.energy_provenance);
    if (filled(e.coverage)) inner += `, ${e.coverage}`;
    if (ppm !== 0) inner += `, ±${(ppm / 10000).toFixed(ppm < 10000 ? 2 : 1)} %`;
    return `${microJoules(j)} (${inner})`;
  }
  if (j !== 0) return `${microJoules(j)} (no class stated: not a reading)`;
  if (filled(e.unmetered)) return `unmetered: ${e.unmetered}`;
  return 'unmetered';
}
