// The job request built from the job settings' values, and the short title a run keeps in the
// history. Pure: the settings view reads its fields into `values` and calls these.
//
// settingsProblem(values) -> null, or { field, message } for a Shots or Seed field that holds
//   no whole number in its range (the run stops with the message).
// values: { qasm, shots, seed, observables, amplitudes (field texts), noise: { channel: text },
//   method, mitigate (select values), target (the device view's target or null) }
import { translate, counted } from '../translate.js';

export const NOISE_CHANNELS = Object.freeze(['depolarizing_1q', 'depolarizing_2q', 'amplitude_damping', 'dephasing', 'readout']);

export const MITIGATIONS = Object.freeze([
  ['none', 'none'], ['zne', 'zero-noise extrapolation'], ['pea', 'error amplification (learned noise)'],
  ['pec', 'error cancellation (learned noise)'], ['cdr', 'Clifford data regression'], ['vd', 'virtual distillation'],
  ['readout', 'readout inversion'],
]);

// Split on commas and line feeds, each item trimmed, empty items dropped.
export function splitList(text) {
  return String(text ?? '').split(/[,\n]/).map((item) => item.trim()).filter((item) => item !== '');
}

// The field's leading decimal integer ("2.7" reads 2), or NaN.
export function leadingInteger(text) {
  return Number.parseInt(String(text ?? '').trim(), 10);
}

// The largest shots the engine runs, and the largest seed a JSON number holds exactly.
export const MAX_SHOTS = 1000000;
export const MAX_SEED = Number.MAX_SAFE_INTEGER;

// A field that holds a number: empty, or decimal digits alone up to `max`. "1.5", "-5" and "1e3"
// are not read as some other number; `badInput` is a number field's text the browser could not read.
const wholeOrEmpty = (text, max, badInput) => {
  if (badInput) return false;
  const trimmed = String(text ?? '').trim();
  return trimmed === '' || (/^[0-9]+$/.test(trimmed) && Number(trimmed) <= max);
};

// The first number field that does not hold what it asks for, with its message, or null: such a
// field stops the run rather than send another number. values.bad: { shots, seed } (bad input).
export function settingsProblem(values) {
  if (!wholeOrEmpty(values.shots, MAX_SHOTS, values.bad?.shots)) {
    return { field: 'shots', message: translate('frame.shots_invalid', { max: MAX_SHOTS }) };
  }
  if (!wholeOrEmpty(values.seed, MAX_SEED, values.bad?.seed)) {
    return { field: 'seed', message: translate('frame.seed_invalid', { max: MAX_SEED }) };
  }
  return null;
}

// The pulse method reads only its own members: the page's authorship record goes with the
// circuit methods' runs.
export const takesHistory = (request) => request?.method !== 'pulse';

export function requestFrom(values) {
  const request = { qasm: String(values.qasm ?? '') };
  const shots = leadingInteger(values.shots);
  if (Number.isFinite(shots) && shots > 0) request.shots = shots;
  const seedText = String(values.seed ?? '').trim();
  const seed = leadingInteger(seedText);
  if (seedText !== '' && Number.isFinite(seed) && seed >= 0) request.seed = seed;
  const observables = splitList(values.observables);
  if (observables.length) request.observables = observables;
  const amplitudes = splitList(values.amplitudes);
  if (amplitudes.length) request.amplitudes = amplitudes;
  const noise = {};
  for (const channel of NOISE_CHANNELS) {
    const text = String(values.noise?.[channel] ?? '').trim();
    const rate = text === '' ? NaN : Number(text);
    if (Number.isFinite(rate) && rate > 0) noise[channel] = rate;
  }
  if (values.target) request.target = values.target;
  else if (Object.keys(noise).length) request.noise = noise;
  if (values.method && values.method !== 'auto') request.method = values.method;
  if (values.mitigate && values.mitigate !== 'none' && request.noise) request.mitigate = values.mitigate;
  return request;
}

const CLIFFORD = new Set(['h', 's', 'sdg', 'x', 'y', 'z', 'cx', 'cy', 'cz', 'swap', 'sx', 'sxdg', 'id']);
const NOT_GATES = new Set(['OPENQASM', 'include', 'qubit', 'qreg', 'bit', 'creg', 'input', 'output', 'const', 'let', 'int', 'uint',
  'float', 'angle', 'bool', 'complex', 'duration', 'stretch', 'barrier', 'reset', 'measure', 'if', 'else', 'defcalgrammar', 'cal', 'defcal',
  'return', 'box', 'delay', 'pragma', 'for', 'while', 'def', 'gate', 'extern', 'opaque', 'break', 'continue', 'end']);

// The first comment's text (line or block), markers of held lines left out.
function firstComment(program) {
  for (const m of program.matchAll(/\/\/([^\n]*)|\/\*([\s\S]*?)\*\//g)) {
    const text = (m[1] ?? m[2] ?? '').replace(/\s+/g, ' ').trim();
    if (text && !text.startsWith('@lock') && !text.startsWith('@unlock')) return text;
  }
  return '';
}

// What the text declares and applies, read plainly: the qubits declared, the gate statements,
// and whether every gate is a Clifford one. Loops and definitions make the gate count unknown.
export function programSize(program) {
  const text = String(program ?? '').replace(/\/\*[\s\S]*?\*\//g, ' ').replace(/\/\/[^\n]*/g, ' ');
  let qubits = 0;
  for (const m of text.matchAll(/\bqubit\s*(?:\[\s*(\d+)\s*\])?\s+[A-Za-z_]\w*\s*;/g)) qubits += m[1] === undefined ? 1 : Number(m[1]);
  for (const m of text.matchAll(/\bqreg\s+[A-Za-z_]\w*\s*\[\s*(\d+)\s*\]\s*;/g)) qubits += Number(m[1]);
  const counting = !/\b(for|while|def|gate)\b/.test(text);
  let gates = 0;
  let clifford = true;
  for (const statement of text.split(/[;{}]/)) {
    const word = /^\s*(?:(?:ctrl|negctrl|inv|pow)\b[^@]*@\s*)*([A-Za-z_]\w*)/.exec(statement);
    if (!word || NOT_GATES.has(word[1]) || /^\s*[A-Za-z_][\w\[\]\s]*=/.test(statement)) continue;
    gates += 1;
    if (!CLIFFORD.has(word[1]) || /@/.test(statement)) clifford = false;
  }
  return { qubits, gates: counting ? gates : null, clifford: clifford && gates > 0 };
}

// A run's title: the program's name when it has one (an example's title), else its first
// comment, else its size and kind ("Clifford circuit · 40 qubits · 40 gates").
export function runTitle(program, name = '') {
  if (String(name ?? '').trim()) return String(name).trim().slice(0, 60);
  if (!String(program ?? '').trim()) return '';
  const comment = firstComment(String(program ?? ''));
  if (comment) return comment.slice(0, 60);
  const size = programSize(program);
  const parts = [translate(size.clifford ? 'frame.title_clifford' : 'frame.title_circuit'), counted('frame.title_qubits', size.qubits)];
  if (size.gates !== null) parts.push(counted('frame.title_gates', size.gates));
  return parts.join(' · ');
}
