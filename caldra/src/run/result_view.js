// The Result pane and `renderResult`: the blocks of a run (method, accuracy, verdict, counts,
// expectations, mitigation, amplitudes) and its receipt table, whose signature, verdict and
// account are asked again once the view is shown. Each render takes a new generation; the late
// answers of an older one write nothing.
//
// resultPane() -> { node (.ca-res), badge (#ca-state), area (#ca-result), setBadge(text, kind) }
// resultView({ pane, local, desktop, serviceKey(), signerDid(), versions, predictionResult, downloadJob })
//   -> { renderResult({ job, where, took, prediction, sent }, { onChecked }) -> Promise (its follow-up checks) }
// A result is not shown as done until its receipt verifies: the badge reads "checking…", a sealed
// verdict waits, and the figures stay marked; `onChecked({ valid, error, other })` hears the outcome
// (valid true, false, or null when the check could not be made; `other` the members in which the
// signed request differs from the one sent, when the answer is another job's).
// authorshipText(history, handLabel) -> text
// refusalBlocks(message, verdict) -> the result area's blocks after a refused run
// failureWords(error, said), failureBlocks(words) -> a failure at the service or a provider
// runningBlocks(), cancelledBlocks() -> the result area while a run is out, after a cancel
// ranInText(job, took) -> the "ran in" figure, or null when nothing timed the run
import { saidNodes, sentence } from '../views/engine_words.js';
import { element } from '../element.js';
import { deviceResult } from '../device/result.js';
import { translate, currentLocale } from '../translate.js';
import { nameText, modelShortName } from '../versions/words.js';
import { verdictView } from '../views/verdict.js';
import { basisGates } from '../engines/hardware.js';
import { differingMembers, membersText } from './same_job.js';
import {
  methodName, accuracyText, accuracyNotes, countsView, expectationsView, amplitudesView, mitigationView,
  durationText, energyText, whereText,
} from '../results/blocks.js';

export function resultPane() {
  const badge = element('span', { class: 'ca-badge', id: 'ca-state', text: translate('frame.ready') });
  const area = element('div', { class: 'ca-result', id: 'ca-result' },
    element('p', { class: 'ca-empty', text: translate('frame.result_empty') }));
  const node = element('section', { class: 'ca-pane ca-res', 'aria-labelledby': 'ca-result-h' },
    element('div', { class: 'ca-head' }, element('h2', { id: 'ca-result-h', text: translate('frame.result') }), badge),
    area);
  const setBadge = (text, kind = '') => {
    badge.textContent = text;
    badge.className = kind ? `ca-badge ${kind}` : 'ca-badge';
  };
  return { node, badge, area, setBadge };
}

// A refused run says why in the result area, where the last result or the empty sentence would
// otherwise stand under the "refused" badge; the verdict of the refused job follows when one
// answered.
// `said`: the refusal in the page's words with the engine's leftover apart (the message as it is
// when absent).
export function refusalBlocks(message, verdict = null, said = null) {
  const blocks = [element('div', { class: 'ca-block', id: 'ca-refusal' },
    element('div', { class: 'ca-k', text: translate('frame.refused') }),
    element('p', { class: 'ca-refusal' }, saidNodes(said ?? { text: String(message ?? '') })))];
  if (verdict) {
    blocks.push(element('div', { class: 'ca-block' },
      element('div', { class: 'ca-k', text: translate('frame.verdict') }),
      verdictView(verdict, { sealed: false, id: 'ca-verdict' })));
  }
  return blocks;
}

// A failure at the service or a provider, as what it was: not taken, or failed there after it
// was sent, and for a provider job that ran, that it may have been charged.
// failureWords(error, said) -> { badge, head, status (said), reason (said), notes }
export function failureWords(error, said) {
  const where = whereText(error.at === 'provider' ? (error.provider ? `your provider ${error.provider}` : 'your hardware') : 'the service');
  const provider = String(error.provider ?? '');
  const notes = [];
  // `sent` null: the sending stopped midway, and nobody here knows whether the job was taken.
  const unknown = error.sent === null;
  if (error.at === 'provider' && error.ran) notes.push(translate('frame.ran_charged', { provider }));
  else if (error.at === 'provider' && unknown) notes.push(translate('frame.maybe_sent', { provider }));
  else if (error.at === 'provider' && error.sent) notes.push(translate('frame.sent_account', { provider }));
  const taken = Boolean(error.sent);
  const [badge, head, status] = unknown ? ['frame.unknown_badge', 'frame.unknown_head', 'frame.unknown_on']
    : taken ? ['frame.failed_badge', 'frame.failed_head', 'frame.failed_on'] : ['frame.not_taken_badge', 'frame.not_taken_head', 'frame.not_taken'];
  return {
    badge,
    head: translate(head, { where }),
    status: sentence(status, { where }, 'why', said),
    reason: said,
    notes,
  };
}

export function failureBlocks(failure) {
  return [element('div', { class: 'ca-block', id: 'ca-failure' },
    element('div', { class: 'ca-k', text: failure.head }),
    element('p', { class: 'ca-refusal' }, saidNodes(failure.reason)),
    failure.notes.map((note) => element('p', { class: 'ca-note', text: note })))];
}

// What the Result pane holds while a run is under way, and after one is cancelled: never the
// previous run's body under the new badge.
export const runningBlocks = () => [element('p', { class: 'ca-empty', id: 'ca-result-running', text: translate('frame.result_running') })];
export const cancelledBlocks = () => [element('p', { class: 'ca-empty', id: 'ca-result-cancelled', text: translate('frame.result_cancelled') })];

export function authorshipText(history, handLabel = (hand) => hand) {
  const parts = (history?.contributors ?? [])
    .filter((c) => c && c.gates !== undefined && c.gates !== null)
    .map((c) => {
      const label = handLabel(c.hand) || String(c.hand ?? '');
      const name = c.hand === 'assistant' ? modelShortName(c.name) : nameText(c.name);
      // An origin is named by where it came from ("2 from the example Bell pair").
      if (c.hand === 'origin' && c.name) return translate('frame.gates_from', { n: c.gates, who: name });
      const who = c.name ? translate('versions.who_named', { label, name }) : label;
      return translate('frame.gates_by', { n: c.gates, who });
    });
  return translate('frame.written', {
    parts: parts.length ? parts.join(', ') : translate('frame.no_gates'),
    of: history?.of?.gates ?? 0,
    version: history?.version ?? '',
  });
}

// A provider job's reason names the device's basis as one id ("compiled exactly to rzsxxcz on
// its qubits"): its gates are named one by one, as the price dialog names them.
export const gatesNamed = (why) => String(why).replace(/(compiled exactly to )([a-z0-9]+)( on its qubits)/,
  (whole, before, basis, after) => `${before}${basisGates(basis).join(', ')}${after}`);

// The accuracy class as a badge: its name in the page's words where the table has one.
const accuracyWord = (cls) => {
  if (!cls) return '?';
  const key = `accuracy.word_${cls}`;
  const word = translate(key);
  return word === key ? String(cls) : word;
};

// How long the run took, by the best witness: the result's own figure, else a provider job's
// record (sent to finished), else this page's clock when it timed the run (`took` a number);
// null when nobody timed it, and the row is left out.
export function ranInText(job, took) {
  const own = ownTime(job);
  if (own) return own.provider ? translate('frame.provider_took', { took: durationText(own.ms) }) : durationText(own.ms);
  if (typeof took !== 'number' || !Number.isFinite(took)) return null;
  return translate('frame.timed_here', { took: durationText(took) });
}

// The run's own time: the result's figure, else a provider's record from sending to finishing
// ({ ms, provider }); null when the run carries neither.
export function ownTime(job) {
  const elapsed = job?.result?.elapsed_ms;
  if (elapsed !== undefined && elapsed !== null) return { ms: elapsed, provider: false };
  const sent = Number(job?.submitted_ms);
  const finished = Number(job?.finished_ms);
  if (job?.submitted_ms != null && job?.finished_ms != null && Number.isFinite(sent) && Number.isFinite(finished) && finished >= sent) {
    return { ms: finished - sent, provider: true };
  }
  return null;
}

// The engine's English (a plan's reason, the energy text) in the page's sentence: as it is in
// English, set apart as the engine's words in another language.
const englishApart = (text) => (currentLocale === 'en' ? [` ${text}`] : saidNodes({ text: '', engine: String(text) }));

const keyed = (key, ...children) => element('div', { class: 'ca-block' }, element('div', { class: 'ca-k', text: key }), ...children);
const row = (key, cell) => element('tr', {}, element('th', { scope: 'row', text: translate(key) }), cell);

export function resultView({ pane, local, desktop, serviceKey, signerDid, versions = null, predictionResult, downloadJob }) {
  let generation = 0;

  // Whose key signed, from the verify answer: the signed-by cell's text.
  const signerText = (answer, valid) => {
    let name = translate('frame.key_named');
    if (serviceKey() && answer?.key === serviceKey()) name = translate('frame.key_service');
    else if (answer?.signer && answer.signer === signerDid()) name = translate(desktop ? 'frame.key_computer' : 'frame.key_browser');
    const signer = answer?.signer ? `${String(answer.signer).slice(0, 28)}…` : '';
    return valid ? `${name} ${signer}` : `${translate('frame.key_claimed', { name })} ${signer}`;
  };
  const downloadRow = (job) => element('div', { class: 'ca-actions' }, element('button', {
    type: 'button', class: 'ca-btn ca-small', text: translate('frame.download_job'), onclick: () => downloadJob?.(job),
  }));

  // An answer whose signed request is not the one sent: none of its figures, verdict or method is
  // drawn as this run's; what differs is named, and the receipt says whose key signed the other job.
  async function renderOtherJob({ job, where }, members, live, onChecked) {
    pane.setBadge(translate('frame.other_job_badge'), 'bad');
    const signedBy = element('td', { class: 'mono', id: 'ca-signed-by', text: '…' });
    const check = element('span', { class: 'ca-badge bad', id: 'ca-verified', text: translate('frame.other_job_check') });
    pane.area.replaceChildren(
      element('div', { class: 'ca-block ca-unverified-note', id: 'ca-other-job', role: 'alert' },
        element('div', { class: 'ca-k', text: translate('frame.other_job_badge') }),
        element('p', { class: 'ca-warn', text: translate('frame.other_job_why', { members: membersText(members) }) })),
      keyed(translate('frame.receipt'),
        element('table', { class: 'ca-table' }, element('tbody', {},
          row('frame.ran_on', element('td', { text: whereText(where) })),
          row('frame.signed_by', signedBy),
          row('frame.check', element('td', {}, check)))),
        downloadRow(job)));
    onChecked({ valid: false, error: null, other: members });
    try {
      const answer = await local.verify({ request: job?.request ?? {}, result: job?.result ?? {} });
      if (live()) signedBy.textContent = signerText(answer, answer?.valid === true);
    } catch {
      if (live()) signedBy.textContent = '';
    }
  }

  // `sent`: the request as this page sent it to the service or a provider (none for a run here);
  // the receipt must vouch for that request, not for the one the answer brings back.
  async function renderResult({ job, where, took, prediction, sent = null }, { onChecked = () => {} } = {}) {
    const turn = ++generation;
    const live = () => turn === generation;
    const result = job?.result ?? {};
    const request = job?.request ?? {};
    const members = sent ? differingMembers(sent, request) : [];
    if (members.length) return renderOtherJob({ job, where }, members, live, onChecked);
    // Only the request and the result are signed: the answer's envelope (its status, method,
    // why) may be changed without the receipt noticing, so the method shown is the result's and
    // the plan's reason is marked as lying outside the receipt. Nothing reads as done before the
    // receipt is checked.
    pane.setBadge(translate('frame.checking'), 'run');

    const blocks = [];
    if (prediction && predictionResult) blocks.push(predictionResult(prediction, result));
    const method = result.method;
    const why = typeof job?.why === 'string' && job.why ? gatesNamed(job.why) : '';
    blocks.push(keyed(translate('frame.method'),
      element('b', { class: 'ca-method', text: method ? methodName(method) : '' }),
      why ? element('span', { class: 'ca-why', lang: currentLocale === 'en' ? 'en' : null }, ...englishApart(why)) : null,
      why ? element('span', { class: 'ca-note ca-unsigned', text: ` ${translate('frame.outside_receipt')}` }) : null));
    const cls = result.accuracy?.class;
    const notes = accuracyNotes(result);
    blocks.push(keyed(translate('frame.accuracy'),
      element('span', { class: 'ca-badge ok', text: accuracyWord(cls) }),
      element('span', { class: 'ca-why', text: ` ${accuracyText(cls)}${notes.length ? ` ${notes.join(', ')}.` : ''}` }),
      result.warning ? element('p', { class: 'ca-warn', text: String(result.warning) }) : null));
    const sealed = result.verdict ?? null;
    // A sealed verdict is the receipt's word only once the receipt holds.
    const verdictLine = element('div', { id: 'ca-verdict-line' },
      element('span', { class: 'ca-note', text: translate(sealed ? 'frame.checking_receipt' : 'frame.working_out') }));
    blocks.push(element('div', { class: 'ca-block', id: 'ca-verdict-block' },
      element('div', { class: 'ca-k', text: translate('frame.verdict') }), verdictLine));
    // The run's figures, marked until the receipt is checked.
    const figures = [
      result.counts ? countsView(result) : null,
      result.expectations ? expectationsView(result) : null,
      result.mitigation ? mitigationView(result.mitigation) : null,
      result.target ? deviceResult(result.target, result.ideal) : null,
      result.amplitudes ? amplitudesView(result) : null,
    ].filter(Boolean);
    for (const block of figures) block.classList?.add('ca-figures', 'ca-pending');
    const unverifiedWhy = element('p', { class: 'ca-warn' });
    const unverified = element('div', { class: 'ca-block ca-unverified-note', id: 'ca-unverified', hidden: true, role: 'alert' },
      element('div', { class: 'ca-k', text: translate('frame.unverified_badge') }), unverifiedWhy);
    blocks.push(unverified, ...figures);

    const key = result.receipt?.key;
    const signedBy = element('td', { class: 'mono', id: 'ca-signed-by', text: `${key ? String(key).slice(0, 16) : ''}…` });
    const check = element('span', { class: 'ca-badge', id: 'ca-verified', text: translate('frame.checking') });
    const vouches = element('span', { class: 'ca-note', id: 'ca-vouches' });
    const ranIn = ranInText(job, took);
    const rows = [
      row('frame.ran_on', element('td', { text: whereText(where) })),
      row('frame.signed_by', signedBy),
      row('frame.check', element('td', {}, check, vouches)),
      ranIn === null ? null : row('frame.ran_in', element('td', { text: ranIn })),
      row('frame.energy', element('td', { lang: currentLocale === 'en' ? 'en' : null }, ...englishApart(energyText(result.energy)).map((n, i) => (i === 0 ? String(n).trimStart() : n)))),
    ].filter(Boolean);
    let account = null;
    if (request.history) {
      account = element('span', { class: 'ca-badge', id: 'ca-account', text: translate('frame.checking') });
      rows.push(row('frame.written_by', element('td', { id: 'ca-written-by', text: authorshipText(request.history, versions?.handLabel) })));
      rows.push(row('frame.account', element('td', {}, account)));
    }
    blocks.push(keyed(translate('frame.receipt'),
      element('table', { class: 'ca-table' }, element('tbody', {}, rows)),
      element('p', { class: 'ca-note', text: translate('frame.receipt_note') }),
      downloadRow(job)));
    pane.area.replaceChildren(...blocks);

    // The follow-up checks, one after the other; each writes only while this view is the latest.
    const workOut = async () => {
      let verdict = null;
      try { verdict = await local.verdict({ request, result }); } catch { verdict = null; }
      if (!live()) return false;
      verdictLine.replaceChildren(verdict
        ? verdictView(verdict, { sealed: false, id: 'ca-verdict' })
        : element('span', { class: 'ca-note', text: translate('frame.no_verdict') }));
      return true;
    };
    if (!sealed && !(await workOut())) return;
    // A receipt that fails (or could not be checked) leaves the figures marked and the badge
    // saying so; a sealed verdict is then worked out here instead.
    let valid = null;
    let failure = null;
    // The status line hears the outcome with the badge, in the same turn: working out a sealed
    // verdict here takes an engine call, and until then it would still say "checking".
    const untrusted = async (badge, why) => {
      pane.setBadge(translate(badge), 'bad');
      unverified.hidden = false;
      unverifiedWhy.textContent = why;
      for (const block of figures) {
        block.classList?.remove('ca-pending');
        block.classList?.add('ca-untrusted');
      }
      onChecked({ valid, error: failure });
      if (sealed) return workOut();
      return true;
    };
    try {
      const answer = await local.verify({ request: sent ?? request, result });
      if (!live()) return;
      valid = answer?.valid === true;
      signedBy.textContent = signerText(answer, valid);
      if (valid) {
        check.textContent = translate('frame.verifies', { where: translate(desktop ? 'frame.here_computer' : 'frame.here_device') });
        check.className = 'ca-badge ok';
        if (Array.isArray(answer.vouches_for) && answer.vouches_for.length) {
          // The members are the document's own names: shown as such, inside the page's words.
          const [before, after = ''] = translate('frame.vouches_for').split('{members}');
          vouches.replaceChildren(` ${before}`, element('code', { text: answer.vouches_for.join(', ') }), after);
        }
      } else {
        check.textContent = translate('frame.does_not_verify');
        check.className = 'ca-badge bad';
      }
    } catch (error) {
      if (!live()) return;
      failure = error?.message ?? String(error);
      check.textContent = translate('frame.not_checked', { error: failure });
      check.className = 'ca-badge bad';
    }
    if (valid) {
      pane.setBadge(translate('frame.done_badge'), 'ok');
      for (const block of figures) block.classList?.remove('ca-pending');
      if (sealed) verdictLine.replaceChildren(verdictView(sealed, { sealed: true, id: 'ca-verdict' }));
      onChecked({ valid, error: failure });
    } else if (valid === false) {
      if (!(await untrusted('frame.unverified_badge', translate('frame.unverified_figures')))) return;
    } else if (!(await untrusted('frame.unchecked_badge', translate('frame.unchecked_figures', { error: failure })))) return;
    if (!live()) return;
    if (account) {
      try {
        if (!versions?.checkJob) throw new Error('this build keeps no versions yet');
        const checked = await versions.checkJob(job);
        if (!live()) return;
        if (checked?.ok) {
          account.textContent = translate('frame.recomputed', { version: checked.version ?? '' });
          account.className = 'ca-badge ok';
        } else {
          account.textContent = `✗ ${(checked?.problems ?? []).join('; ')}`;
          account.className = 'ca-badge bad';
        }
      } catch (error) {
        if (!live()) return;
        account.textContent = translate(desktop ? 'frame.not_in_computer' : 'frame.not_in_browser');
        account.className = 'ca-badge';
        account.title = error?.message ?? String(error);
      }
    }
  }

  return { renderResult };
}
