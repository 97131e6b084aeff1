// The editor's one completion source: the standard gates (with their angle slots), the
// keywords, the ASCII constants and the registers the program declares, in that order.
import { gateTable, KEYWORDS, OFFERED_CONSTANTS } from './qasm.js';

const DECLARATION = /\b(?:(qubit|bit)(?:\s*\[\s*\d+\s*\]\s*|\s+)|(qreg|creg)\s+)([A-Za-z_][A-Za-z0-9_]*)/g;

// Every register declaration of the text in text order, one entry per occurrence.
export function declaredRegisters(text) {
  const found = [];
  for (const m of String(text ?? '').matchAll(DECLARATION)) {
    const word = m[1] ?? m[2];
    found.push({ name: m[3], kind: word === 'qubit' || word === 'qreg' ? 'qubit' : 'bit' });
  }
  return found;
}

const plural = (n, word) => `${n} ${word}${n > 1 ? 's' : ''}`;

export function gateDetail({ angles, qubits }) {
  return (angles ? `${plural(angles, 'angle')}, ` : '') + plural(qubits, 'qubit');
}

export function gateApply({ name, angles }) {
  return angles ? `${name}(${Array(angles).fill('').join(', ')})` : name;
}

const GATE_OPTIONS = gateTable.map((gate) => ({ label: gate.name, type: 'function', detail: gateDetail(gate), apply: gateApply(gate) }));
const KEYWORD_OPTIONS = KEYWORDS.map((label) => ({ label, type: 'keyword' }));
const CONSTANT_OPTIONS = OFFERED_CONSTANTS.map((label) => ({ label, type: 'constant' }));

export function completionOptions(text) {
  const registers = declaredRegisters(text).map(({ name, kind }) => ({
    label: name, type: 'variable', detail: kind === 'qubit' ? 'qubit register' : 'bit register',
  }));
  return [...GATE_OPTIONS, ...KEYWORD_OPTIONS, ...CONSTANT_OPTIONS, ...registers];
}

const WORD = /[A-Za-z0-9_$]*/;

export function qasmCompletions(context) {
  const word = context.matchBefore(WORD);
  if (!word || (word.from === word.to && !context.explicit)) return null;
  return { from: word.from, options: completionOptions(context.state.doc.toString()), validFor: /^[A-Za-z0-9_$]*$/ };
}
