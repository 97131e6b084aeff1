// The Versions panel's words, pure: the labels of hands and how words, an author (`by`) as
// text, a version's line ("edited by you"), counted words and the list item's and details'
// sentences. Every text that comes from a history (names, ids) is put in as given; the callers
// set it as text, never as markup.
//
// HANDS: the seven hands in their order; handLabel(hand) -> label or ''
// nameText(name) -> the name in the page's words; modelShortName(name) -> a model file's short name
// whoText(by) -> text; versionLine(version) -> text; counted(kind, n) -> "{n} change(s)" ...
// itemNote(entry, { current }) -> the list item's note; reviewTaken(review) -> the details' line
import { translate, translateIn } from '../translate.js';
import { LOCALES } from '../strings/tables.js';
import { EXAMPLES } from '../run/examples.js';

export const HANDS = ['person', 'assistant', 'agent', 'engine', 'origin', 'assistant_then_person', 'agent_then_person'];
const KINDS = HANDS.slice(0, 5);
const HOWS = ['start', 'edit', 'proposal', 'merge'];

export function handLabel(hand) {
  return HANDS.includes(hand) ? translate(`versions.hand_${hand}`) : '';
}

const named = (by) => typeof by?.name === 'string' && by.name !== '';

// The names the page itself gives to origins and engine aids are kept in the history in
// English; they are said in the page's language, each name inside them (a title, a file, an id)
// as given. Any other name (a model's, an agent's) is a name and stays as written.
const FIXED_NAMES = {
  'a link': 'versions.name_link', 'the draft kept here': 'versions.name_draft', 'an earlier run': 'versions.name_earlier_run',
  'a fix': 'versions.name_fix', 'Rewrite lens': 'versions.name_rewrite', Compile: 'versions.name_compile',
  Alternatives: 'versions.name_alternatives', 'the blind search': 'versions.name_blind_search', 'a model': 'versions.name_a_model',
  'the pulse example': 'versions.name_pulse_example',
};
const PATTERN_NAMES = [
  [/^the example (.+)$/s, 'versions.name_example', ['title']],
  [/^the lesson (.+)$/s, 'versions.name_lesson', ['id']],
  [/^the file (.+)$/s, 'versions.name_file', ['name']],
  [/^the job (\S*) on (.+)$/s, 'versions.name_job', ['id', 'provider']],
];

// An example is kept under its title in the language it was loaded in: said by its title in
// the page's language whichever that was.
function exampleTitle(title) {
  for (const example of EXAMPLES) {
    if (Object.keys(LOCALES).some((locale) => translateIn(locale, example.title) === title)) return translate(example.title);
  }
  return title;
}

// A lesson is kept under its id; it is said by its title in the page's language once the
// course is read (until then, and for a lesson this course does not have, by its id).
let lessonTitleOf = () => null;
export function knowLessonTitles(titleOf) { lessonTitleOf = titleOf; }

export function nameText(name) {
  const text = String(name ?? '');
  if (Object.hasOwn(FIXED_NAMES, text)) return translate(FIXED_NAMES[text]);
  for (const [pattern, key, parts] of PATTERN_NAMES) {
    const m = pattern.exec(text);
    if (!m) continue;
    const values = Object.fromEntries(parts.map((part, i) => [part, m[i + 1]]));
    if (key === 'versions.name_example') values.title = exampleTitle(values.title);
    if (key === 'versions.name_lesson') values.id = lessonTitleOf(values.id) ?? values.id;
    return translate(key, values);
  }
  return text;
}

// A model named by its file (a path, or a name ending in ".gguf"): the last path segment
// without that ending. Any other name is the model's name as written.
export function modelShortName(name) {
  const text = String(name ?? '');
  if (!/\.gguf$/i.test(text) && !/^(?:[A-Za-z]:)?[\\/]|^\.{0,2}[\\/]|^~[\\/]/.test(text)) return text;
  const last = text.split(/[\\/]/).filter(Boolean).pop() ?? '';
  return last.replace(/\.gguf$/i, '') || text;
}

const authorName = (by) => (by?.kind === 'assistant' ? modelShortName(by.name) : nameText(by.name));

// An origin reads as where it came from; any other author as its hand, then its name.
export function whoText(by) {
  const kind = by?.kind;
  if (kind === 'origin') return named(by) ? nameText(by.name) : handLabel('origin');
  const label = KINDS.includes(kind) ? handLabel(kind) : typeof kind === 'string' && kind ? kind : '?';
  return named(by) ? translate('versions.who_named', { label, name: authorName(by) }) : label;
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
  if (!named(contributor)) return label;
  const name = contributor.hand === 'assistant' ? modelShortName(contributor.name) : nameText(contributor.name);
  return translate('versions.who_named', { label, name });
}
