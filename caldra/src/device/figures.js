// The figures of a device's drawing: five bins by quantile (`quantileBounds`, `binOf`), how a
// device figure is written (`formatDeviceValue`) and the qubit figures the map may colour by
// (`colourMeasures`).
import { translate } from '../translate.js';

const present = (value) => typeof value === 'number' && Number.isFinite(value);

// The four bounds of five bins over the values: missing and non-finite values dropped, the rest
// sorted, bound i at position ⌊(i + 1)·m/5⌋ capped at m − 1; no values give no bounds.
export function quantileBounds(values) {
  const sorted = (values ?? []).filter(present).sort((a, b) => a - b);
  const m = sorted.length;
  if (m === 0) return [];
  return [0, 1, 2, 3].map((i) => sorted[Math.min(Math.floor(((i + 1) * m) / 5), m - 1)]);
}

// The bin of a value: null when it is missing, else the number of bounds it exceeds, counted
// from the first and stopping at the first it does not exceed (a value equal to a bound falls in
// that bound's bin).
export function binOf(value, bounds) {
  if (!present(value)) return null;
  let bin = 0;
  for (const bound of bounds ?? []) {
    if (value > bound) bin += 1;
    else break;
  }
  return bin;
}

// "—" when missing, "0" for 0, two decimals of exponent form below 0.001 or from 100,000 up in
// magnitude, else rounded to four decimals as its shortest text.
export function formatDeviceValue(value) {
  if (!present(value)) return '—';
  if (value === 0) return '0';
  const magnitude = Math.abs(value);
  if (magnitude < 0.001 || magnitude >= 100000) return value.toExponential(2);
  return String(Number(value.toFixed(4)));
}

// The qubit figures the map colours by, in the select's order. `value` reads a view's qubit;
// `format` writes a bound; `reversed` bounds read the other way round (T1 is negated so that a
// shorter T1 falls in a worse bin).
export const colourMeasures = [
  { id: 'readout', key: 'device.by_readout', value: (q) => q?.readout_error, format: formatDeviceValue, reversed: false },
  { id: 'one', key: 'device.by_one', value: (q) => q?.error_1q, format: formatDeviceValue, reversed: false },
  {
    id: 't1', key: 'device.by_t1',
    value: (q) => (present(q?.t1_us) ? -q.t1_us : undefined),
    format: (bound) => `${formatDeviceValue(-bound)} µs`,
    reversed: true,
  },
];

export const measureById = (id) => colourMeasures.find((m) => m.id === id) ?? colourMeasures[0];
export const measureLabel = (measure) => translate(measure.key);
