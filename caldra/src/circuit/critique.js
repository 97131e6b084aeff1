// The critique view under the diagram: the program's measures as chips with their change since
// the last run, the Clifford badge, the modelled fidelity, and the engine's smells with Show
// and, where the engine can repair one, Fix.
//
// critiqueView({ onShow(smell), onFix(smell), onMark(smell or null) }) -> { node, update(answer), ran() }
//   (update answers a promise of the whole smells list drawn: a long one is drawn in chunks)
// measureChips(measures, baseline) -> chips; fidelityChip(answer) -> chip or null
// smellWords(smell, tr) -> the smell in the page's words or null; smellPlace(smell) -> text; smellSelection(smell, doc) -> { anchor, head } or null
// fixSmell(smell, { engine, text, propose, setStatus, setNote }) -> the proposal's outcome or null
import { element } from '../element.js';
import { translate, pluralKey, currentLocale } from '../translate.js';
import { equivalenceLine } from '../views/equivalence.js';
import { drawChunked } from '../views/chunked.js';

export const MEASURES = [
  ['qubits', 'critique_view.qubits'], ['gates', 'critique_view.gates'], ['two_qubit', 'critique_view.two_qubit'],
  ['depth', 'critique_view.depth'], ['two_qubit_depth', 'critique_view.two_qubit_depth'], ['t_count', null],
  ['non_clifford', 'critique_view.non_clifford'],
];

const present = (value) => value !== undefined && value !== null;

export function measureChips(measures, baseline = null) {
  const chips = [];
  for (const [key, label] of MEASURES) {
    const value = measures?.[key];
    if (!present(value) || (key === 'non_clifford' && value === 0)) continue;
    const chip = element('span', { class: 'ca-chip', 'data-k': key },
      element('b', { text: String(value) }), ` ${label ? translate(pluralKey(label, value)) : 'T'}`);
    const was = baseline?.[key];
    const delta = present(was) ? Number(value) - Number(was) : 0;
    if (delta) {
      chip.append(element('span', {
        class: 'ca-delta', title: translate('critique_view.since_last_run'), text: delta > 0 ? ` +${delta}` : ` \u2212${-delta}`,
      }));
    }
    chips.push(chip);
  }
  return chips;
}

export function fidelityChip(answer) {
  const model = answer?.fidelity_model;
  if (!model || !Number.isFinite(model.estimate)) return null;
  const rates = model.rates ?? {};
  return element('span', {
    class: 'ca-chip ca-model',
    title: translate('critique_view.fidelity_title', {
      note: model.note ?? '', one_qubit: rates.one_qubit ?? '', two_qubit: rates.two_qubit ?? '', readout: rates.readout ?? '',
    }),
  }, element('b', { text: model.estimate.toFixed(3) }), ` ${translate('critique_view.fidelity_modelled')}`);
}

export function smellPlace(smell) {
  const lines = smell?.lines ?? [];
  if (lines.length === 1) return translate('critique_view.line', { line: lines[0] });
  if (lines.length > 1) return translate('critique_view.lines', { lines: lines.join(', ') });
  return (smell?.qubits ?? []).map((q) => `q${q}`).join(' ');
}

// A smell said in the page's words from its kind and the program's own names (gates and
// qubits, read from the engine's sentence); null when the sentence is not one the page knows,
// and then the engine's sentence is shown as it wrote it.
const SMELL_WORDS = [
  ['does_nothing', /^(\S+) on .+? \(line \d+\) does nothing, up to a global phase$/, 'critique_view.smell_does_nothing', ['gate']],
  ['cancels', /^(\S+) on .+? twice in a row \(lines \d+ and \d+\): together they do nothing$/, 'critique_view.smell_cancels_twice', ['gate']],
  ['cancels', /^(\S+) then (\S+) on .+? \(lines \d+ and \d+\): together they do nothing$/, 'critique_view.smell_cancels_pair', ['gate', 'second']],
  ['merges', /^(\S+) on .+? twice in a row \(lines \d+ and \d+\): one \S+ with the angles added$/, 'critique_view.smell_merges', ['gate']],
  ['idle', /^.+? declared, and no gate or measurement uses (?:it|them)$/, 'critique_view.smell_idle', []],
  ['unmeasured', /^.+? acted on but never measured: .*$/, 'critique_view.smell_unmeasured', []],
];

export function smellWords(smell, tr = translate, plural = pluralKey) {
  const message = String(smell?.message ?? '');
  const qubits = Array.isArray(smell?.qubits) ? smell.qubits : [];
  for (const [kind, pattern, key, parts] of SMELL_WORDS) {
    if (smell?.kind !== kind) continue;
    const m = pattern.exec(message);
    if (!m || !qubits.length) continue;
    const values = Object.fromEntries(parts.map((part, i) => [part, m[i + 1]]));
    values.qubits = tr(plural('critique_view.smell_qubit', qubits.length), { list: qubits.join(tr('critique_view.smell_sep')) });
    return tr(key, values);
  }
  return null;
}

// The smell's sentence: the engine's own in English, else the page's words, else the engine's
// sentence marked as English.
function smellSentence(smell) {
  const message = smell?.message ?? '';
  if (currentLocale === 'en') return element('span', { class: 'ca-smell-text', text: message });
  const words = smellWords(smell);
  return words !== null ? element('span', { class: 'ca-smell-text', text: words, title: message })
    : element('span', { class: 'ca-smell-text', lang: 'en', text: message });
}

// The editor's selection for Show: from the start of the smell's first line to the end of its
// last, both held inside the document.
export function smellSelection(smell, doc) {
  const lines = (smell?.lines ?? []).map(Number).filter(Number.isInteger);
  if (!lines.length || !doc) return null;
  const clamp = (n) => Math.min(Math.max(n, 1), doc.lines);
  return { anchor: doc.line(clamp(Math.min(...lines))).from, head: doc.line(clamp(Math.max(...lines))).to };
}

// What Show and hover mark on the drawing: the smell's operations, else its wires.
export function smellMarks(smell) {
  const ops = smell?.ops ?? [];
  return { ops, wires: ops.length ? [] : smell?.qubits ?? [] };
}

export function critiqueView({ onShow = () => {}, onFix = () => {}, onMark = () => {} } = {}) {
  const chips = element('div', { class: 'ca-chips' });
  const smells = element('ul', { class: 'ca-smells' });
  const node = element('div', { class: 'ca-critique', id: 'ca-critique', role: 'region', 'aria-label': translate('critique_view.label') },
    chips, smells);
  let last = null;
  let baseline = null;

  // The buttons' words, looked up once for every smell of an answer.
  const words = {};
  const smellItem = (smell) => {
    const show = element('button', { type: 'button', class: 'ca-btn ca-small', text: words.show, onclick: () => onShow(smell) });
    const fix = smell.fixable ? element('button', {
      type: 'button', class: 'ca-btn ca-small ca-fix', text: words.fix, title: words.fixTitle, onclick: () => onFix(smell),
    }) : null;
    const li = element('li', { class: 'ca-smell', 'data-kind': smell.kind, tabindex: -1 },
      smellSentence(smell),
      element('span', { class: 'ca-smell-where ca-note', text: smellPlace(smell) }),
      element('span', { class: 'ca-smell-acts' }, show, fix));
    li.addEventListener('mouseenter', () => onMark(smell));
    li.addEventListener('focusin', () => onMark(smell));
    li.addEventListener('mouseleave', () => onMark(null));
    li.addEventListener('focusout', () => onMark(null));
    return li;
  };

  const update = (answer) => {
    last = answer ?? null;
    if (answer?.ok !== true) {
      chips.replaceChildren(element('span', { class: 'ca-note', text: translate('critique_view.waiting') }));
      return drawChunked(smells, [], smellItem);
    }
    const badge = answer.clifford ? element('span', {
      id: 'ca-clifford', class: 'ca-badge ok', text: 'Clifford', title: translate('critique_view.clifford_title'),
    }) : null;
    chips.replaceChildren(...measureChips(answer, baseline), ...[badge, fidelityChip(answer)].filter(Boolean));
    words.show = translate('critique_view.show');
    words.fix = translate('critique_view.fix');
    words.fixTitle = translate('critique_view.fix_title');
    return drawChunked(smells, answer.smells ?? [], smellItem);
  };

  // The deltas count from the last successful run.
  const ran = () => {
    if (last?.ok !== true) return;
    baseline = structuredClone(last);
    update(last);
  };

  update(null);
  return { node, update, ran };
}

export async function fixSmell(smell, { engine, text, propose, setStatus = () => {}, setNote = () => {} }) {
  try {
    const before = text();
    const answer = await engine.variants(before);
    const candidate = (answer?.candidates ?? []).find((c) =>
      Array.isArray(c?.changes) && c.changes.length === 1 && c.changes[0] === smell.message);
    if (!candidate) {
      setStatus(translate('frame.no_rewrite'), 'bad');
      return null;
    }
    // The user typed on meanwhile: the candidate belongs to a program that is gone.
    if (text() !== before) return null;
    const outcome = await propose(candidate.qasm, { kind: 'engine', name: 'a fix' }, `Fixed: ${smell.message}`, { all: true });
    if (!outcome) return null;
    if (!(Number(outcome.accepted) > 0)) {
      setNote('');
      setStatus(translate('frame.fix_blocked', { version: outcome.version ?? '' }), 'bad');
      return outcome;
    }
    const why = candidate.equivalence?.why || equivalenceLine(candidate.equivalence).text;
    setNote(translate('frame.fixed_shows', { message: smell.message, why }));
    setStatus(translate('frame.fixed', { version: outcome.version ?? '' }), 'ok');
    return outcome;
  } catch (error) {
    setStatus(error?.message ?? String(error), 'bad');
    return null;
  }
}
