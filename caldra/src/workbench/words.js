// The Workbench's pure parts: the measures and their labels, the sizes text read against the
// reference's inputs, the specification built from the form, who a proposer is, an outcome's
// log line, and costs as they are shown.
//
// parseSizes(text, names) -> { sizes } or { error }
// buildSpecification({ reference, names, task, sizes, gates, connectivity, weights, axes }) -> { spec } or { error }
// authorOf(proposer) -> { kind, name? }
// outcomeText(outcome, who) -> { text, cls, engine } (engine: the engine's English left to show apart)
// proposerWords(proposer), strengthWords(strength), noteWords(note): the archive's words said in
// the page's language (in English as the engine writes them)
import { translate, currentLocale } from '../translate.js';
import { evaluationSaid, sentence } from '../views/engine_words.js';

export const MEASURES = ['depth', 'two_qubit', 't_count', 'gates', 'two_qubit_depth', 'one_qubit', 'three_qubit',
  'non_clifford', 'qubits'];
export const FIRST_WEIGHTS = { depth: 1, two_qubit: 0.1, t_count: 0, gates: 0 };

export const measureLabel = (measure) => (MEASURES.includes(measure) ? translate(`workbench.measure_${measure}`) : String(measure ?? ''));
export const measureLabels = () => Object.fromEntries(MEASURES.map((m) => [m, measureLabel(m)]));

// Rounded to three decimals, without trailing zeros.
export function costText(cost) {
  const n = Number(cost);
  if (cost === null || cost === undefined || !Number.isFinite(n)) return '—';
  return String(Math.round(n * 1000) / 1000);
}

const NAMED = /^([A-Za-z_]\w*)\s*=\s*([\s\S]*)$/;

export function parseSizes(text, names) {
  const inputs = [...new Set(names ?? [])];
  if (!inputs.length) return { sizes: {} };
  const given = {};
  const parts = String(text ?? '').split(';').map((p) => p.trim()).filter((p) => p !== '');
  for (const part of parts) {
    const named = NAMED.exec(part);
    let name;
    let list;
    if (named) {
      [, name, list] = named;
    } else if (inputs.length === 1) {
      [name] = inputs;
      list = part;
    } else {
      return { error: translate('workbench.sizes_name_each', { list: inputs.map((n) => `${n} = 3, 5`).join('; ') }) };
    }
    if (!inputs.includes(name)) return { error: translate('workbench.sizes_no_input', { name, names: inputs.join(', ') }) };
    const values = list.split(/[\s,]+/).filter((v) => v !== '');
    if (!values.length || values.some((v) => !/^\d+$/.test(v))) return { error: translate('workbench.sizes_whole', { name }) };
    given[name] = [...new Set(values.map(Number))].sort((a, b) => a - b);
  }
  const missing = inputs.filter((n) => !given[n]);
  if (missing.length) return { error: translate('workbench.sizes_missing', { names: missing.join(', ') }) };
  return { sizes: Object.fromEntries(inputs.map((n) => [n, given[n]])) };
}

export function gateList(text) {
  return String(text ?? '').split(/[\s,]+/).map((g) => g.trim().toLowerCase()).filter((g) => g !== '');
}

export function buildSpecification({ reference, names, task, sizes, gates, connectivity, weights, axes }) {
  const read = parseSizes(sizes, names);
  if (read.error) return { error: read.error };
  const cost = {};
  for (const [measure, weight] of Object.entries(weights ?? {})) {
    const w = Number(weight);
    if (Number.isFinite(w) && w > 0) cost[measure] = w;
  }
  if (!Object.keys(cost).length) return { error: translate('workbench.cost_needs_weight') };
  const spec = {
    name: 'caldra', task: task === 'equivalent' ? 'equivalent' : 'prepares', reference: String(reference ?? ''),
    inputs: read.sizes, connectivity: connectivity === 'line' ? 'line' : 'all', cost, axes: [axes?.[0], axes?.[1]],
  };
  const allowed = gateList(gates);
  if (allowed.length) spec.gates = allowed;
  return { spec };
}

export function authorOf(proposer) {
  const p = String(proposer ?? '');
  if (p === 'mutate') return { kind: 'engine', name: 'the blind search' };
  if (p === 'person' || p === 'reference') return { kind: 'person' };
  if (p.startsWith('model')) {
    const name = p.slice('model'.length).replace(/^:?\s*/, '');
    return name ? { kind: 'assistant', name } : { kind: 'assistant' };
  }
  return { kind: 'agent', name: p };
}

export function outcomeText(outcome, who) {
  if (outcome?.duplicate) return { text: translate('workbench.outcome_duplicate', { who }), cls: 'bad' };
  const evaluation = outcome?.evaluation ?? {};
  const cost = costText(evaluation.cost);
  if (evaluation.verified && outcome?.kept) {
    const key = outcome.improvement ? 'workbench.outcome_improvement' : 'workbench.outcome_kept';
    return { text: translate(key, { who, id: outcome.kept, cost }), cls: 'ok' };
  }
  if (evaluation.verified) return { text: translate('workbench.outcome_verified', { who, cost }), cls: '' };
  const failure = evaluation.failure ? evaluationSaid(evaluation.failure) : { text: translate('workbench.outcome_did_not_read'), engine: null };
  const said = sentence('workbench.outcome_not_verified', { who }, 'failure', failure);
  return said.engine ? { ...said, cls: 'bad' } : { text: said.text, cls: 'bad' };
}

const english = () => currentLocale === 'en';

// Who proposed an entry: "reference", "mutate", "person", "model: NAME" or an agent's name.
export function proposerWords(proposer, { tr = translate, inEnglish = english() } = {}) {
  const p = String(proposer ?? '');
  if (inEnglish) return p;
  if (p === 'reference' || p === 'mutate' || p === 'person') return tr(`workbench.by_${p}`);
  if (p.startsWith('model')) {
    const name = p.slice('model'.length).replace(/^:?\s*/, '');
    return name ? tr('workbench.by_model', { name }) : tr('workbench.by_model_bare');
  }
  return p;
}

const STRENGTHS = ['tableau', 'exact', 'state', 'random', 'rewrites'];

// How strongly an entry was checked, as the engine names the check.
export function strengthWords(strength, { tr = translate, inEnglish = english() } = {}) {
  const s = String(strength ?? '');
  return !inEnglish && STRENGTHS.includes(s) ? tr(`workbench.strength_${s}`) : s;
}

// An entry's note: the engine's own note on the reference is said in the page's words; a
// model's idea is its own words, quoted.
export function noteWords(note, { tr = translate, inEnglish = english() } = {}) {
  const n = String(note ?? '');
  if (inEnglish || !n) return n;
  if (n === 'the reference the specification brought') return tr('workbench.note_reference');
  return tr('workbench.idea_named', { idea: n });
}

// The sizes as the form writes them: "n = 3, 5; m = 2".
export function sizesText(inputs) {
  return Object.entries(inputs ?? {}).map(([name, values]) => `${name} = ${values.join(', ')}`).join('; ');
}
