// The verdict badge and view: a verdict's level named and coloured, with its statement and
// whether a receipt seals it.
import { element } from '../element.js';
import { translate, currentLocale } from '../translate.js';
import { saidNodes } from './engine_words.js';

const LEVELS = {
  refused: { key: 'verdict_view.refused', cls: 'bad' },
  parsed: { key: 'verdict_view.parsed', cls: '' },
  executed: { key: 'verdict_view.executed', cls: '' },
  evidence: { key: 'verdict_view.evidence', cls: 'run' },
  proof: { key: 'verdict_view.proof', cls: 'ok' },
};

export function verdictBadge(verdict, id) {
  const level = verdict?.level || 'parsed';
  const known = LEVELS[level];
  const fails = verdict?.holds === false && (level === 'proof' || level === 'evidence');
  const suffix = fails ? translate('verdict_view.fails') : '';
  const classes = ['ca-badge', 'ca-level', known?.cls, fails ? 'bad' : ''].filter(Boolean);
  return element('span', {
    class: [...new Set(classes)].join(' '),
    'data-level': level,
    title: verdict?.statement ?? '',
    text: (known ? translate(known.key) : level) + suffix,
    id: id || null,
  });
}

// The engine's statement is English: in another language the page says where the verdict was
// made, and the statement stands after it as the engine's words, marked as such.
function whyParts(statement, where) {
  const [before, after = ''] = translate('verdict_view.why', { where }).split('{statement}');
  if (currentLocale === 'en') return [`${before}${statement}${after}`];
  return [' ', ...saidNodes({ text: translate('verdict_view.where_said', { where }), engine: statement || null })];
}

export function verdictView(verdict, { sealed = false, id } = {}) {
  if (!verdict) return element('span', { class: 'ca-note', text: translate('verdict_view.no_verdict') });
  const where = translate(sealed ? 'verdict_view.sealed' : 'verdict_view.not_sealed');
  return element('span', { class: 'ca-verdict' },
    verdictBadge(verdict, id),
    element('span', { class: 'ca-why' }, ...whyParts(verdict.statement ?? '', where)));
}
