// The job settings under the editor: shots, seed, method, observables, amplitudes, the noise
// fields and the mitigation choice; what they read as a job request and how a job fills them.
//
// jobSettings({ onInput }) -> { node (.ca-job), methodSelect (#ca-method), values(), fill(job),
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

  // A number field whose text the browser could not read shows as empty: `bad` says so.
  const values = () => ({
    shots: shots.value, seed: seed.value, bad: { shots: Boolean(shots.validity?.badInput), seed: Boolean(seed.validity?.badInput) }, method: methodSelect.value, observables: observables.value,
    amplitudes: amplitudes.value, mitigate: mitigate.value, target,
    noise: Object.fromEntries(NOISE_CHANNELS.map((channel) => [channel, noise[channel].value])),
  });

  const offers = (select, value) => [...select.options].some((o) => o.value === value);
  const text = (value) => (value === undefined || value === null ? '' : String(value));
  const list = (value) => (Array.isArray(value) ? value.join(', ') : text(value));

  const fill = (job) => {
    shots.value = text(job.shots);
    seed.value = text(job.seed);
    observables.value = list(job.observables);
    amplitudes.value = list(job.amplitudes);
    for (const channel of NOISE_CHANNELS) noise[channel].value = text(job.noise?.[channel]);
    methodSelect.value = typeof job.method === 'string' && offers(methodSelect, job.method) ? job.method : 'auto';
    const mitigation = typeof job.mitigate === 'string' ? job.mitigate : job.mitigate?.method;
    mitigate.value = typeof mitigation === 'string' && offers(mitigate, mitigation) ? mitigation : 'none';
    if (job.noise && typeof job.noise === 'object' && Object.keys(job.noise).length) noiseSection.open = true;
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

  return { node, methodSelect, values, fill, setTarget, refuse };
}
