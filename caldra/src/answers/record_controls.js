// The correctness record's controls: on or off, the count, and the record exported, exported as
// an evaluation corpus of the failures, or deleted. Their texts are English, as the record is.
import { element } from '../element.js';

const asFile = (value) => `${JSON.stringify(value, null, 2)}\n`;

export function recordControls(record, save) {
  const box = element('input', { type: 'checkbox', id: 'ca-tel-on' });
  box.checked = record.on();
  box.addEventListener('change', () => record.set(box.checked));
  const count = element('span', { class: 'ca-note', id: 'ca-tel-count' });
  const exportAll = element('button', { type: 'button', class: 'ca-btn ca-small', id: 'ca-tel-export', text: 'Export the record',
    onclick: () => save('correctness-record.json', asFile({ format: 'vop.rodavar.telemetry/1', records: record.records() }), 'application/json') });
  const exportFailures = element('button', { type: 'button', class: 'ca-btn ca-small', id: 'ca-tel-corpus', text: 'Export the failures as an eval corpus',
    onclick: async () => save('correctness-failures.json', asFile(await record.corpus()), 'application/json') });
  const remove = element('button', { type: 'button', class: 'ca-btn ca-small', id: 'ca-tel-delete', text: 'Delete the record', onclick: () => record.clear() });
  const refresh = () => {
    const n = record.records().length;
    box.checked = record.on();
    count.textContent = `${n} ${n === 1 ? 'answer' : 'answers'} recorded${record.on() ? '' : '; recording is off'}`;
    for (const button of [exportAll, exportFailures, remove]) button.disabled = n === 0;
  };
  record.onChange(refresh);
  refresh();
  // English in every locale, and marked so.
  return element('details', { class: 'ca-tel', id: 'ca-tel', lang: 'en' },
    element('summary', { text: 'Correctness record' }),
    element('label', { class: 'ca-check' }, box, ' Keep a record of how far the engine checked each of the model’s answers, on this device'),
    element('p', { class: 'ca-note', text: 'Off unless you turn it on. Each record holds the codes an answer drew, the level the engine checked it to, the repairs, whether you took it, and its receipt. Nothing is sent anywhere; export it to a file when you choose.' }),
    count, element('div', { class: 'ca-actions' }, exportAll, exportFailures, remove));
}
