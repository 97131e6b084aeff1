// What a chosen method needs, said from its refusal: the engine refuses a job that asks of a
// method what it does not give ("pauli answers expectation values only [J011]"), a noiseless
// job on a noise method, a field a pulse run does not take, and a circuit program on the pulse
// method. Said again in the page's words with the fields to change, from the request as sent.
//
// methodNeeds(message, request, opts?) -> said ({ text, engine: null }) or null for any other message
// opts: { tr (the lookup, the page's by default), name (method name -> display name) }
import { translate } from '../translate.js';
import { methodName } from '../results/blocks.js';

// What a method answers, as its refusal lists it, to the request member that asks for each.
const ANSWERS = { counts: 'shots', 'expectation values': 'observables', amplitudes: 'amplitudes' };
const ANSWER_WORD = { shots: 'frame.gives_counts', observables: 'frame.gives_expectations', amplitudes: 'frame.gives_amplitudes' };
const FIELD = { shots: 'frame.shots', observables: 'frame.observables', amplitudes: 'frame.amplitudes', noise: 'frame.noise', mitigate: 'frame.mitigate' };
const EXAMPLE = { observables: 'Z0 Z1', amplitudes: '00' };

const asked = (request, member) => {
  const value = request?.[member];
  if (Array.isArray(value)) return value.length > 0;
  if (value && typeof value === 'object') return Object.keys(value).length > 0;
  return value !== undefined && value !== null && value !== '';
};

// "a and b", "a, b and c" in the locale's words: `key` joins things (frame.things_and) or steps.
const listed = (items, tr, key = 'frame.list_and') => (items.length <= 1 ? items[0] ?? ''
  : tr(key, { rest: items.slice(0, -1).join(tr('frame.list_sep')), last: items.at(-1) }));

function givesOnly(method, answers, request, tr, name) {
  const gives = answers.map((a) => ANSWERS[a]);
  if (gives.some((g) => g === undefined)) return null;
  const steps = Object.keys(ANSWER_WORD).filter((m) => !gives.includes(m) && asked(request, m))
    .map((m) => tr('frame.step_empty', { field: tr(FIELD[m]) }));
  if (!gives.some((m) => asked(request, m))) {
    const wanted = gives.filter((m) => EXAMPLE[m]);
    if (wanted.length) {
      steps.push(wanted.map((m) => tr('frame.step_give', { field: tr(FIELD[m]), example: EXAMPLE[m] })).join(tr('frame.or_sep')));
    }
  }
  if (!steps.length) return null;
  const what = listed(gives.map((m) => tr(ANSWER_WORD[m])), tr, 'frame.things_and');
  return tr('frame.method_gives', { method: name(method), what, steps: listed(steps, tr) });
}

export function methodNeeds(message, request, opts = {}) {
  const tr = opts.tr ?? translate;
  const name = opts.name ?? methodName;
  const text = String(message ?? '');
  let m;
  let said = null;
  if ((m = /^([a-z_]+) answers (.+?)(?: only)? \[J011\]$/.exec(text))) {
    said = givesOnly(m[1], m[2].split(' and '), request, tr, name);
  } else if ((m = /^([a-z_]+) is for noisy circuits \(give "noise"\) \[J011\]$/.exec(text))) {
    said = tr('frame.method_noisy', { method: name(m[1]), field: tr('frame.noise'), channel: tr('noise.depolarizing_1q') });
  } else if ((m = /^"([a-z_]+)": a pulse run takes qasm, shots, seed, pulse and target;/.exec(text)) && FIELD[m[1]]) {
    said = tr('frame.pulse_takes_no', { field: tr(FIELD[m[1]]) });
  } else if (request?.method === 'pulse' && (m = /^line (\d+): a pulse program names physical qubits .* \[Q460\]$/.exec(text))) {
    said = tr('frame.pulse_program', { line: m[1] });
  }
  return said === null ? null : { text: said, engine: null };
}
