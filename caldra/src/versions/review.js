// The review of a proposal or a merge in the program pane's review host: its head, the note,
// one checkable item per change (a blocked one unchecked, disabled and saying why) with its
// removed and added lines, and the take and reject buttons. Every line, note, name and reason
// goes in as text.
//
// reviewNodes({ merge, id, who, note, changes, blocked: Map(index -> [why]), kept: Set(index),
//   keptWhy, take(indices), reject() }) -> the host's children; a kept change starts unchecked.
// ownNewerLines({ changes, lines, versions, merged }) -> Set of the changes that would delete a
//   line the user wrote on this line of work after it parted from the merged version
import { element } from '../element.js';
import { translate } from '../translate.js';
import { counted } from './words.js';

export function diffBlock(change) {
  const lines = [];
  for (const line of change?.removed ?? []) lines.push(element('span', { class: 'ca-del', text: `− ${line}\n` }));
  for (const line of change?.added ?? []) lines.push(element('span', { class: 'ca-add', text: `+ ${line}\n` }));
  return element('pre', { class: 'ca-diff' }, lines);
}

export function takeText(checked, total, takeable) {
  return checked === total
    ? translate('versions.take_all', { n: checked })
    : translate('versions.take_some', { n: checked, of: takeable });
}

const OWN_HANDS = new Set(['person', 'assistant_then_person', 'agent_then_person']);

// The merged version and every version it descends from, by their parents in `versions`.
function ancestry(versions, id) {
  const parents = new Map((versions ?? []).map((v) => [v?.id, Array.isArray(v?.parents) ? v.parents : []]));
  const seen = new Set();
  const todo = [id];
  while (todo.length) {
    const next = todo.pop();
    if (seen.has(next) || !parents.has(next)) continue;
    seen.add(next);
    todo.push(...parents.get(next));
  }
  return seen;
}

// `lines` is the blame of the version under the merge (per line its `hand` and `version`); a
// change removes the base's lines from its `line` (counted from 1) on. A line the user wrote is
// theirs when the merged version's ancestry does not hold the version that wrote it; a line with
// nothing but blanks is no one's work.
export function ownNewerLines({ changes = [], lines = [], versions = [], merged = '' }) {
  const known = ancestry(versions, merged);
  const kept = new Set();
  changes.forEach((change, i) => {
    const first = Number(change?.line) - 1;
    (change?.removed ?? []).forEach((text, k) => {
      const credit = lines[first + k];
      if (!credit || String(text).trim() === '') return;
      if (OWN_HANDS.has(credit.hand) && !known.has(credit.version)) kept.add(i);
    });
  });
  return kept;
}

export function reviewNodes({
  merge = false, id = '', who = '', note = null, changes = [], blocked = new Map(), kept = new Set(), keptWhy = '', take, reject,
}) {
  const blockedCount = blocked.size;
  const takeable = changes.length - blockedCount;
  const head = element('p', { class: 'ca-review-head' },
    element('b', { text: merge ? translate('versions.bring_in', { id, who }) : translate('versions.proposal_from', { who }) }),
    element('span', { class: 'ca-note', text: translate('versions.review_sum', {
      changes: counted('change', changes.length),
      blocked: blockedCount ? translate('versions.blocked_by_your_rules', { n: blockedCount }) : '',
    }) }));
  const boxes = [];
  const items = changes.map((change, i) => {
    const why = blocked.get(i);
    const box = element('input', { type: 'checkbox', id: `ca-review-${i}`, disabled: Boolean(why) });
    const yours = !why && kept.has(i);
    box.checked = !why && !yours;
    boxes.push(box);
    return element('li', { class: why ? 'ca-blocked' : yours ? 'ca-kept' : '' },
      element('label', { class: 'ca-check' }, box, element('span', { text: translate('versions.at_line', { line: change?.line ?? '' }) })),
      why ? element('p', { class: 'ca-blocked-why', text: translate('versions.blocked_why', { why: why.join('; ') }) }) : null,
      yours && keptWhy ? element('p', { class: 'ca-note ca-kept-why', text: keptWhy }) : null,
      diffBlock(change));
  });
  const checkedIndices = () => boxes.flatMap((box, i) => (box.checked && !box.disabled ? [i] : []));
  const apply = element('button', { type: 'button', class: 'ca-btn ca-primary ca-small', id: 'ca-review-apply' });
  const refresh = () => {
    const checked = checkedIndices().length;
    apply.textContent = takeText(checked, changes.length, takeable);
    apply.disabled = checked === 0 && takeable === 0;
  };
  for (const box of boxes) box.addEventListener('change', refresh);
  refresh();
  let chosen = false;
  const once = (act) => () => {
    if (chosen) return;
    chosen = true;
    apply.disabled = true;
    act();
  };
  apply.addEventListener('click', once(() => take(checkedIndices())));
  const rejectButton = element('button', {
    type: 'button', class: 'ca-btn ca-small', id: 'ca-review-reject',
    text: translate(merge ? 'versions.not_now' : 'versions.reject_all'), onclick: once(() => reject()),
  });
  return [
    head,
    note ? element('p', { class: 'ca-note ca-review-note', text: String(note) }) : null,
    element('ol', { class: 'ca-review-list' }, items),
    element('div', { class: 'ca-actions' }, apply, rejectButton),
  ].filter(Boolean);
}
