// The job settings under the editor: shots, seed, method, observables, amplitudes, the noise
// fields and the mitigation choice; what they read as a job request and how a job fills them.
//
// jobSettings({ onInput }) -> { node (.ca-job), methodSelect (#ca-method), values(), fill(job),
//   fields() (every field's text by name), restore(fields), markExample(fields) (what an example set),
//   exampleSet(), forgetExample() (empties the fields that still hold what the example set),
//   takeWantedMethod() (a method a fill asked for before the list offered it, once),
//   setTarget(target) (the device view's change: noise fields off and the note shown while a
//   target is chosen), refuse(field) (marks the Shots or Seed field that stopped a run and
//   focuses it) }; onInput is called on every input or select change of a field.
import { element } from '../element.js';
import { translate } from '../translate.js';
import { NOISE_CHANNELS, MITIGATIONS } from './request.js';

function field(labelKey, control) {
  return element('label', { class: 'ca-field' }, element('span', { text: translate(labelKey) }), control);
}

function numberField(id, { min = '0', max = null, step = '1', placeholder, numeric = false, data = null } = {}) {
  return element('input', {
    class: 'ca-input', id, type: 'number', min, max, step, placeholder, inputmode: numeric ? 'numeric' : null,
    ...(data ?? {}),
  });
}

// A list is split on commas and line feeds, so it is a text area that keeps its line feeds.
function listField(id, placeholder) {
  return element('textarea', { class: 'ca-input ca-list', id, rows: '1', placeholder, autocomplete: 'off', spellcheck: 'false' });
}

const option = (value, text, title) => element('option', { value, text, title });

export function jobSettings({ onInput } = {}) {
  const shots = numberField('ca-shots', { placeholder: '1024', numeric: true });
  const seed = numberField('ca-seed', { placeholder: '1' });
  const methodSelect = element('select', { class: 'ca-select ca-input', id: 'ca-method' },
    option('auto', 'auto', translate('frame.auto_title')));
  const observables = listField('ca-obs', 'Z0 Z1, 0.5 X2');
  const amplitudes = listField('ca-amps', '000, 111');
  const noise = Object.fromEntries(NOISE_CHANNELS.map((channel) => [channel,
    numberField(`ca-noise-${channel}`, { max: '1', step: '0.001', placeholder: '0', data: { 'data-noise': channel } })]));
  const mitigate = element('select', { class: 'ca-select ca-input', id: 'ca-mitigate' },
    MITIGATIONS.map(([value, text]) => option(value, text)));
  const noiseNote = element('p', { class: 'ca-note', id: 'ca-noise-note', hidden: true, text: translate('frame.device_noise') });
  const noiseSection = element('details', { class: 'ca-noise' },
    element('summary', { text: translate('frame.noise') }),
    noiseNote,
    element('div', { class: 'ca-row' }, NOISE_CHANNELS.map((channel) => field(`noise.${channel}`, noise[channel]))),
    element('div', { class: 'ca-row' }, field('frame.mitigate', mitigate)));
  // The target the Device section chose (setTarget), or null.
  let target = null;

  const node = element('div', { class: 'ca-job' },
    element('div', { class: 'ca-row' }, field('frame.shots', shots), field('frame.seed', seed), field('frame.method', methodSelect)),
    element('div', { class: 'ca-row' }, field('frame.observables', observables), field('frame.amplitudes', amplitudes)),
    noiseSection);
  node.addEventListener('input', (event) => {
    event.target?.removeAttribute?.('aria-invalid');
    onInput?.();
  });
  node.addEventListener('change', (event) => { if (event.target.tagName === 'SELECT') onInput?.(); });

  // Every field's text by name (noise fields as "noise.<channel>"), and what each holds when
  // nothing is given.
  const named = {
    shots, seed, observables, amplitudes, method: methodSelect, mitigate,
    ...Object.fromEntries(NOISE_CHANNELS.map((channel) => [`noise.${channel}`, noise[channel]])),
  };
  const EMPTY = { method: 'auto', mitigate: 'none' };
  const fields = () => Object.fromEntries(Object.entries(named).map(([name, control]) => [name, control.value]));

  // A number field whose text the browser could not read shows as empty: `bad` says so.
  const values = () => ({
    shots: shots.value, seed: seed.value, bad: { shots: Boolean(shots.validity?.badInput), seed: Boolean(seed.validity?.badInput) },
    method: methodSelect.value, observables: observables.value, amplitudes: amplitudes.value, mitigate: mitigate.value, target,
    noise: Object.fromEntries(NOISE_CHANNELS.map((channel) => [channel, noise[channel].value])),
  });

  const offers = (select, value) => [...select.options].some((o) => o.value === value);
  const text = (value) => (value === undefined || value === null ? '' : String(value));
  const list = (value) => (Array.isArray(value) ? value.join(', ') : text(value));

  // What an example put in the fields (fields() after it filled them), or null; and a method a
  // job asked for before the method list offered it, taken by the list once it does.
  let exampleSet = null;
  let wantedMethod = null;
  methodSelect.addEventListener('change', () => { wantedMethod = null; });

  const fill = (job) => {
    exampleSet = null;
    shots.value = text(job.shots);
    seed.value = text(job.seed);
    observables.value = list(job.observables);
    amplitudes.value = list(job.amplitudes);
    for (const channel of NOISE_CHANNELS) noise[channel].value = text(job.noise?.[channel]);
    const method = typeof job.method === 'string' && job.method !== 'auto' ? job.method : null;
    methodSelect.value = method && offers(methodSelect, method) ? method : 'auto';
    wantedMethod = method && !offers(methodSelect, method) ? method : null;
    const mitigation = typeof job.mitigate === 'string' ? job.mitigate : job.mitigate?.method;
    mitigate.value = typeof mitigation === 'string' && offers(mitigate, mitigation) ? mitigation : 'none';
    if (job.noise && typeof job.noise === 'object' && Object.values(job.noise).some((rate) => text(rate) !== '')) noiseSection.open = true;
  };

  // Fields as fields() gave them, put back (a change of language reloads the page).
  const restore = (given) => fill({
    ...Object.fromEntries(['shots', 'seed', 'observables', 'amplitudes', 'method', 'mitigate'].map((name) => [name, given?.[name]])),
    noise: Object.fromEntries(NOISE_CHANNELS.map((channel) => [channel, given?.[`noise.${channel}`]])),
  });

  // Another program came: what the example set and the user left as it was goes, so it is not
  // asked of a program it was not written for.
  const forgetExample = () => {
    if (!exampleSet) return;
    for (const [name, control] of Object.entries(named)) {
      if (control.value === exampleSet[name]) control.value = EMPTY[name] ?? '';
    }
    exampleSet = null;
  };

  const setTarget = (chosen) => {
    target = chosen ?? null;
    for (const channel of NOISE_CHANNELS) noise[channel].disabled = Boolean(target);
    noiseNote.hidden = !target;
  };

  // A field that stopped a run is marked and takes the focus, so the user sees which to change.
  const refuse = (name) => {
    const refused = { shots, seed }[name];
    if (!refused) return;
    refused.setAttribute('aria-invalid', 'true');
    refused.focus?.();
  };

  return {
    node, methodSelect, values, fields, fill, restore, setTarget, refuse, forgetExample,
    markExample: (given = fields()) => { exampleSet = given ? { ...given } : null; },
    exampleSet: () => (exampleSet ? { ...exampleSet } : null),
    takeWantedMethod: () => { const method = wantedMethod; wantedMethod = null; return method; },
  };
}
