// The Versions panel's words, pure: the labels of hands and how words, an author (`by`) as
// text, a version's line ("edited by you"), counted words and the list item's and details'
// sentences. Every text that comes from a history (names, ids) is put in as given; the callers
// set it as text, never as markup.
//
// HANDS: the seven hands in their order; handLabel(hand) -> label or ''
// whoText(by) -> text; versionLine(version) -> text; counted(kind, n) -> "{n} change(s)" ...
// itemNote(entry, { current }) -> the list item's note; reviewTaken(review) -> the details' line
import { translate } from '../translate.js';

export const HANDS = ['person', 'assistant', 'agent', 'engine', 'origin', 'assistant_then_person', 'agent_then_person'];
const KINDS = HANDS.slice(0, 5);
const HOWS = ['start', 'edit', 'proposal', 'merge'];

export function handLabel(hand) {
  return HANDS.includes(hand) ? translate(`versions.hand_${hand}`) : '';
}

const named = (by) => typeof by?.name === 'string' && by.name !== '';

// An origin reads as where it came from; any other author as its hand, then its name.
export function whoText(by) {
  const kind = by?.kind;
  if (kind === 'origin') return named(by) ? by.name : handLabel('origin');
  const label = KINDS.includes(kind) ? handLabel(kind) : typeof kind === 'string' && kind ? kind : '?';
  return named(by) ? `${label} (${by.name})` : label;
}

export function howWord(how) {
  return HOWS.includes(how) ? translate(`versions.how_${how}`) : String(how ?? '');
}

export function versionLine(version) {
  const who = whoText(version?.by);
  if (version?.by?.kind === 'origin') {
    return translate(version.how === 'start' ? 'versions.started_from' : 'versions.opened_from', { who });
  }
  return translate('versions.made_by', { how: howWord(version?.how), who });
}

const COUNTED = { change: ['versions.change_one', 'versions.changes'], gate: ['versions.gate_one', 'versions.gates'],
  line: ['versions.line_one', 'versions.lines'] };

export function counted(kind, n) {
  const [one, many] = COUNTED[kind];
  return translate(Number(n) === 1 ? one : many, { n: Number(n) || 0 });
}

const count = (value) => (Number.isFinite(Number(value)) ? Number(value) : 0);

// "{n} of {of} taken, {b} blocked · +{added} −{removed} · in the editor"
export function itemNote(entry, { current = null } = {}) {
  let text = '';
  if (entry?.review) {
    const blocked = count(entry.review.blocked);
    text += translate('versions.item_review', {
      n: count(entry.review.accepted), of: count(entry.review.offered),
      blocked: blocked ? translate('versions.item_blocked', { n: blocked }) : '',
    });
  }
  text += translate('versions.delta', { added: count(entry?.added), removed: count(entry?.removed) });
  const tags = [];
  if (entry?.id === current) tags.push(translate('versions.in_editor'));
  else if (entry?.head === true) tags.push(translate('versions.a_head'));
  if (tags.length) text += ` · ${tags.join(', ')}`;
  return text;
}

// The details of a reviewed version, from its review in the history (lists of numbers).
export function reviewTaken(review) {
  const accepted = Array.isArray(review?.accepted) ? review.accepted.length : 0;
  const blocked = Array.isArray(review?.blocked) ? review.blocked.length : 0;
  const offered = count(review?.offered);
  return translate('versions.review_taken', {
    n: accepted, changes: counted('change', offered),
    blocked: blocked ? translate('versions.blocked_by_the_rules', { n: blocked }) : '',
    rest: accepted < offered ? translate('versions.rest_kept') : '',
  });
}

// Who a contributor of the authorship is: its hand's label, then its name.
export function contributorWho(contributor) {
  const label = handLabel(contributor?.hand) || String(contributor?.hand ?? '');
  return named(contributor) ? `${label} (${contributor.name})` : label;
}
