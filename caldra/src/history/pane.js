// The History pane: the newest 50 runs of the store, each a button that reopens the run, and
// Clear. Titles and engine texts go in as text.
//
// historyPane({ store, onOpen(record) }) -> { node (.ca-hist), list (#ca-history), renderHistory() }
// historyItems(records, locale) -> the list's items (the first 50, or the empty line); a run
//   whose answer signed another request than the one sent (its `sent`) is marked so
// methodLabel(job) -> the method a history item names: the signed one, or the envelope's marked
import { element } from '../element.js';
import { translate, currentLocale } from '../translate.js';
import { methodName, whereText } from '../results/blocks.js';
import { isOtherJob } from '../run/same_job.js';

export const LISTED = 50;

// The method as the receipt signed it (the result's); only the answer's envelope naming one,
// it is shown marked as unsigned, since anyone may have changed it.
export function methodLabel(job) {
  const signed = job?.result?.method;
  if (signed) return methodName(signed);
  const envelope = job?.method;
  return envelope ? `${methodName(envelope)} ${translate('frame.history_unsigned')}` : '';
}

export function historyItems(records, { locale = currentLocale, onOpen } = {}) {
  if (!records.length) return [element('li', { class: 'ca-note', text: translate('frame.history_empty') })];
  // One formatter for the list (the options toLocaleTimeString uses): making one per item is slow.
  const time = new Intl.DateTimeFormat(locale, { hour: 'numeric', minute: 'numeric', second: 'numeric' });
  return records.slice(0, LISTED).map((record) => {
    const when = time.format(new Date(Number(record.saved) || 0));
    const other = isOtherJob(record);
    const button = element('button', { type: 'button', class: 'ca-hitem', onclick: () => onOpen?.(record) },
      element('span', { class: 'ca-htitle', text: record.title || translate('frame.a_program') }),
      element('span', { class: 'ca-note', text: `${methodLabel(record.job)} · ${whereText(record.where)} · ${when}` }),
      other ? element('span', { class: 'ca-note ca-other-job', text: ` · ${translate('frame.history_other_job')}` }) : null);
    return element('li', {}, button);
  });
}

export function historyPane({ store, onOpen }) {
  const list = element('ol', { class: 'ca-history', id: 'ca-history' });
  let drawn = 0;
  // Only the latest redraw writes the list: an older read may answer after a newer one.
  const renderHistory = async () => {
    const turn = ++drawn;
    const records = await store.loadRuns();
    if (turn === drawn) list.replaceChildren(...historyItems(records, { onOpen }));
  };
  const clear = element('button', {
    type: 'button', class: 'ca-btn ca-small', text: translate('frame.clear'),
    onclick: async () => { await store.clearRuns(); await renderHistory(); },
  });
  const node = element('section', { class: 'ca-pane ca-hist', 'aria-labelledby': 'ca-history-h' },
    element('div', { class: 'ca-head' },
      element('h2', { id: 'ca-history-h', text: translate('frame.history') }),
      element('span', { class: 'ca-grow' }), clear),
    list);
  return { node, list, renderHistory };
}
