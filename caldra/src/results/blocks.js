// The result view's blocks and number forms: counts, expectation values, amplitudes, mitigation,
// the accuracy notes, durations and energy. Stand-in until the result blocks land.
//
// shortBits(bits), durationText(ms), energyText(energy), accuracyNotes(result) -> list,
// countsView(result), expectationsView(result), amplitudesView(result), mitigationView(mitigation)
//   -> a `ca-block` each; methodName(name) -> display name or the name; whereText(where) -> text
import { element } from '../element.js';
import { translate } from '../translate.js';

export const shortBits = (bits) => String(bits);
export const durationText = (ms) => `${Math.round(ms)} ms`;
export const energyText = () => '';
export const accuracyNotes = () => [];
const block = (key) => element('div', { class: 'ca-block' }, element('div', { class: 'ca-k', text: key }));
export const countsView = () => block('Counts');
export const expectationsView = () => block('Expectation values');
export const amplitudesView = () => block('Amplitudes');
export const mitigationView = () => block('Mitigation');
export function methodName(name) {
  const key = `method.${name}`;
  const text = translate(key);
  return text === key ? name : text;
}
export const whereText = (where) => String(where ?? '');
