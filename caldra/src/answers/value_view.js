// How one statement's value is drawn in its card. Every text that came from the model or the
// engine goes in as text, never as markup.
import { element } from '../element.js';
import { amplitudesView, countsView, expectationsView, methodName } from '../results/blocks.js';
import { verdictView } from '../views/verdict.js';
import { equivalenceLine } from '../views/equivalence.js';
import { drawCircuit } from '../circuit/draw.js';
import { blochSphere } from '../debugger/state_views.js';
import { measureChips, fidelityChip } from '../circuit/critique.js';
import { formatCount, formatRuntime } from '../circuit/lenses/estimate.js';

const note = (text, extra = '') => element('p', { class: `ca-note${extra ? ` ${extra}` : ''}`, text });
const four = (x) => (Number.isFinite(Number(x)) ? Number(x).toFixed(4) : String(x));

// The refusal of a value: its message, and its code's line when it has one.
// The words of a Text's value: a string as it is, the strings and numbers of a list or an
// object (its keys too) joined by spaces.
export function shownText(value) {
  if (value == null) return '';
  if (Array.isArray(value)) return value.map(shownText).filter((t) => t !== '').join(' ');
  if (typeof value === 'object') return Object.entries(value).map(([k, v]) => `${k}: ${shownText(v)}`).join(' ');
  return String(value);
}

export function refusalView(result) {
  const out = [element('p', { class: 'ca-warn', text: result?.error ?? 'the engine gave no value' })];
  if (result?.code) out.push(note(`${result.code} · ${result.outcome}: ${result.meaning}`, 'ca-av-code'));
  return out;
}

function circuitView(value) {
  if (!value?.layout) return [note(value?.why ?? 'not drawn')];
  // The drawing answers its svg beside its geometry: only the svg goes in the card.
  const out = [element('div', { class: 'ca-av-circuit' }, drawCircuit(value.layout).svg)];
  if (value.description) {
    out.push(element('details', {}, element('summary', { text: 'The circuit in words' }), element('p', { text: String(value.description) })));
  }
  return out;
}

function blochView(value) {
  const b = value?.bloch ?? {};
  const line = `qubit ${value?.qubit}: (${four(b.x)}, ${four(b.y)}, ${four(b.z)}), length ${four(b.length)}, purity ${four(b.purity)}`;
  return [element('div', { class: 'ca-av-bloch' }, blochSphere(b, 120), element('p', { text: line }))];
}

function receiptView(value, checkSeal) {
  const badge = element('span', { class: 'ca-badge', 'data-receipt': 'checking', text: 'checking here…' });
  const key = String(value?.result?.receipt?.key ?? '').slice(0, 16);
  const names = (value?.request?.sealed ?? []).join(', ');
  Promise.resolve()
    .then(() => checkSeal(value))
    .then((answer) => {
      const valid = Boolean(answer?.valid);
      badge.setAttribute('data-receipt', valid ? 'valid' : 'invalid');
      badge.className = `ca-badge ${valid ? 'ok' : 'bad'}`;
      badge.textContent = valid ? `✓ seals ${names}, checked here` : '✗ does not verify';
    })
    .catch((error) => {
      badge.setAttribute('data-receipt', 'unchecked');
      badge.textContent = `not checked: ${error.message}`;
    });
  return [badge, note(`signed by ${key}…; the receipt shows that this key sealed these values for this answer, not who holds the key.`)];
}

// The card body of a statement whose view is `view` and whose value result is `result`;
// `checkSeal(value)` verifies a seal's value here and answers {valid}.
export function valueView(view, result, checkSeal) {
  if (!result || !result.ok) return refusalView(result);
  const value = result.value;
  switch (view) {
    // A Text that shows a list or an object shows its strings, joined, never "[object Object]".
    case 'Text': return [element('p', { class: 'ca-av-text', text: shownText(value?.text) })];
    case 'Circuit':
    case 'program': return circuitView(value);
    case 'Histogram':
      return [note(`${methodName(value?.method)}: ${value?.why ?? ''}`), countsView(value?.result)];
    case 'Expectation': return [expectationsView(value?.result)];
    case 'Amplitudes': return [amplitudesView(value?.result)];
    case 'Bloch': return blochView(value);
    case 'Verdict': return [verdictView(value, { sealed: false })];
    case 'Equivalence': {
      const line = equivalenceLine(value);
      return [element('span', { class: `ca-badge ${line.cls}`, text: line.text }), line.why ? element('span', { text: ` ${line.why}` }) : null];
    }
    case 'Critique':
      return [element('div', { class: 'ca-chips' }, measureChips(value?.measures), fidelityChip(value)),
        element('ul', { class: 'ca-smells' }, (value?.smells ?? []).map((s) => element('li', { class: 'ca-smell' },
          element('span', { class: 'ca-smell-text', text: String(s.message ?? '') }))))];
    case 'Estimate': {
      const e = value?.estimate ?? {};
      return [note(`${formatCount(e.physical_qubits)} physical qubits, ${e.factories} factories, ${formatRuntime(e.runtime_seconds ?? e.runtime)} at code distance ${e.distance}`)];
    }
    case 'Compile': {
      const c = value?.certificate ?? {};
      return [note(`${c.verdict}: ${c.output?.counts?.gates} gates, ${c.output?.counts?.t_count} T, within ${c.epsilon?.bound} of the program (budget ${c.epsilon?.budget})`)];
    }
    case 'Plan': return [element('p', {}, element('strong', { text: methodName(value?.method) }), ` ${value?.why ?? ''}`)];
    case 'Receipt': return receiptView(value, checkSeal);
    default: return [element('pre', { text: JSON.stringify(value).slice(0, 400) })];
  }
}
