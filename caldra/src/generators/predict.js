// "Predict first": the form asked before a run (which outcome comes up most, in what share of
// the shots), the block that sets the prediction against the run's counts, and the tally of
// every prediction kept on this device.
//
// predictionForm({ width, onRun }) -> the form (onRun gets the prediction or null, once)
// predictionResult(prediction, result) -> the block that opens the result view (logs the prediction)
// comparePrediction(prediction, counts, omitted) -> the comparison, or null without counts
// predictionTally(log) -> { n, right, off }
import { element } from '../element.js';
import { translate, pluralKey } from '../translate.js';
import { pageStorage } from './inputs.js';

export const PREDICTIONS_KEY = 'vop.caldra.predictions';
export const PREDICTIONS_KEPT = 200;

// A fraction as a percentage: one decimal below 10 %, none above.
export function shareText(fraction) {
  const percent = 100 * fraction;
  return `${fraction < 0.1 ? percent.toFixed(1) : percent.toFixed(0)}%`;
}

// The typed outcome and share checked in order: { prediction } or { error, field } with the
// message and the field ("bits" or "share") to focus.
export function readPrediction(bitsTyped, shareTyped, width) {
  const bits = String(bitsTyped ?? '').trim();
  if (!/^[01]+$/.test(bits)) return { error: translate('predict.not_bits'), field: 'bits' };
  if (width > 0 && bits.length !== width) {
    return { error: translate(pluralKey('predict.wrong_width', width), { width, length: bits.length }), field: 'bits' };
  }
  const typed = String(shareTyped ?? '').trim();
  const percent = typed === '' ? NaN : Number(typed);
  if (!Number.isFinite(percent) || percent < 0 || percent > 100) return { error: translate('predict.bad_share'), field: 'share' };
  return { prediction: { bits, share: percent / 100 } };
}

export function comparePrediction(prediction, counts, omitted) {
  const entries = Object.entries(counts ?? {}).filter(([, n]) => Number.isFinite(n));
  if (!entries.length) return null;
  const total = entries.reduce((sum, [, n]) => sum + n, 0) + (Number.isFinite(omitted) ? omitted : 0);
  if (!(total > 0)) return null;
  entries.sort(([a, m], [b, n]) => n - m || (a < b ? -1 : a > b ? 1 : 0));
  const [top, topCount] = entries[0];
  const got = (counts[prediction.bits] ?? 0) / total;
  return {
    bits: prediction.bits, share: prediction.share, top, topShare: topCount / total, got,
    right: top === prediction.bits, off: Math.abs(got - prediction.share), width: top.length,
  };
}

export function predictionTally(log) {
  const n = log.length;
  return { n, right: log.filter((e) => e.right === true).length, off: n ? log.reduce((s, e) => s + (Number(e.off) || 0), 0) / n : 0 };
}

export function readPredictionLog(storage) {
  try {
    const parsed = JSON.parse(storage?.getItem(PREDICTIONS_KEY) ?? '[]');
    return Array.isArray(parsed) ? parsed : [];
  } catch {
    return [];
  }
}

// Appends an entry and keeps the newest 200; answers the log as kept.
export function logPrediction(entry, storage = pageStorage()) {
  const log = [...readPredictionLog(storage), entry].slice(-PREDICTIONS_KEPT);
  try {
    storage?.setItem(PREDICTIONS_KEY, JSON.stringify(log));
  } catch {
    // A full or missing storage loses only this entry.
  }
  return log;
}

const focusSoon = (input) => {
  const focus = () => { if (input.isConnected) input.focus(); };
  queueMicrotask(focus);
  (globalThis.requestAnimationFrame ?? ((f) => setTimeout(f, 0)))(focus);
};

export function predictionForm({ width = 0, onRun } = {}) {
  const known = Number.isInteger(width) && width > 0;
  const bits = element('input', {
    class: 'ca-input', id: 'ca-predict-bits', type: 'text', placeholder: '0'.repeat(known ? width : 2),
    autocomplete: 'off', spellcheck: 'false', inputmode: 'numeric', pattern: '[01]+',
  });
  const share = element('input', {
    class: 'ca-input', id: 'ca-predict-share', type: 'number', min: 0, max: 100, step: 1, placeholder: '50', inputmode: 'decimal',
  });
  const note = element('p', {
    class: 'ca-note', id: 'ca-predict-note',
    text: known ? translate('predict.keyed_width', { width }) : translate('predict.keyed'),
  });
  let answered = false;
  const answer = (prediction) => {
    if (answered) return;
    answered = true;
    onRun?.(prediction);
  };
  const form = element('form', { class: 'ca-predict', id: 'ca-predict', novalidate: true },
    element('div', { class: 'ca-k', text: translate('predict.before') }),
    element('p', { class: 'ca-why', text: translate('predict.question') }),
    element('div', { class: 'ca-row' },
      element('label', { class: 'ca-field' }, translate('predict.outcome_label'), bits),
      element('label', { class: 'ca-field' }, translate('predict.share_label'), share)),
    note,
    element('div', { class: 'ca-actions' },
      element('button', { class: 'ca-btn ca-primary', id: 'ca-predict-run', type: 'submit', text: translate('predict.run') }),
      element('button', { class: 'ca-btn', id: 'ca-predict-skip', type: 'button', text: translate('predict.skip'), onclick: () => answer(null) })));
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    const read = readPrediction(bits.value, share.value, known ? width : 0);
    if (read.error) {
      note.textContent = read.error;
      (read.field === 'share' ? share : bits).focus();
      return;
    }
    answer(read.prediction);
  });
  focusSoon(bits);
  return form;
}

export function predictionResult(prediction, result, { storage = pageStorage(), now = Date.now() } = {}) {
  const block = element('div', { class: 'ca-block ca-predicted', id: 'ca-predicted' },
    element('div', { class: 'ca-k', text: translate('predict.yours') }));
  const compared = prediction ? comparePrediction(prediction, result?.counts, result?.omitted_shots) : null;
  if (!compared) {
    block.append(element('p', { class: 'ca-why', text: translate('predict.no_counts') }));
    return block;
  }
  // The predicted share and the run's are kept too: a study's calibration reads them.
  const log = logPrediction({ at: now, right: compared.right, off: compared.off, share: compared.share, got: compared.got }, storage);
  const tally = predictionTally(log);
  const row = (head, share) => element('tr', {},
    element('th', { scope: 'row', text: translate(head) }),
    element('td', { class: 'mono', text: translate('predict.bits_in', { bits: compared.bits, share: shareText(share) }) }));
  block.append(
    element('table', { class: 'ca-table' }, element('tbody', {}, row('predict.you_said', compared.share), row('predict.the_run', compared.got))),
    element('p', {
      class: 'ca-why', id: 'ca-predict-verdict',
      text: compared.right
        ? translate('predict.right', { points: (100 * compared.off).toFixed(1) })
        : translate('predict.wrong', { top: compared.top, share: shareText(compared.topShare) }),
    }),
    element('p', {
      class: 'ca-note', id: 'ca-calibration',
      text: tally.n === 1 ? translate('predict.first')
        : translate('predict.tally', { n: tally.n, right: tally.right, points: (100 * tally.off).toFixed(1) }),
    }));
  return block;
}
