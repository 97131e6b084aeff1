// The job request built from the job settings' values, and the short title a run keeps in the
// history. Pure: the settings view reads its fields into `values` and calls these.
//
// values: { qasm, shots, seed, observables, amplitudes (field texts), noise: { channel: text },
//   method, mitigate (select values), target (the device view's target or null) }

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
