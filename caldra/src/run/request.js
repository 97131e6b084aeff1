// The job request built from the job settings' values, and the short title a run keeps in the
// history. Pure: the settings view reads its fields into `values` and calls these.
//
// settingsProblem(values) -> null, or { field, message } for a Shots or Seed field that holds
//   no whole number in its range (the run stops with the message).
// values: { qasm, shots, seed, observables, amplitudes (field texts), noise: { channel: text },
//   method, mitigate (select values), target (the device view's target or null) }
import { translate } from '../translate.js';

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

const GATE_WORD = /(^|[^A-Za-z0-9_])(h|x|cx|rx|ry|rz|ccx|measure)(?![A-Za-z0-9_])/;

export function runTitle(program) {
  const lines = String(program ?? '').split('\n');
  const line = lines.find((l) => GATE_WORD.test(l)) ?? lines[0] ?? '';
  return line.trim().slice(0, 60);
}
