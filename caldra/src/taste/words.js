// The taste panel's sentences: the summary of a profile, a part's name, a cost and the lines
// under a ranking, each from the engine's answer.
import { translate } from '../translate.js';

export const TASTE_PARTS = ['economy', 'clarity', 'insight', 'precision', 'utility'];

export const partName = (part) => (TASTE_PARTS.includes(part) ? translate(`taste.part_${part}`) : String(part));

// Three decimals at most, without trailing zeros: 1.2500001 reads 1.25, 2 reads 2.
export const costText = (cost) => String(Number(Number(cost).toFixed(3)));

const count = (n) => translate(n === 1 ? 'taste.choices_one' : 'taste.choices_many', { n });

// The badge beside the title: the number of choices, or words while there are none.
export function badgeText(summary) {
  const n = Number(summary?.choices ?? 0);
  return n ? count(n) : translate('taste.badge_none');
}

export function summarySentence(summary) {
  const n = Number(summary?.choices ?? 0);
  if (!summary || !n) return translate('taste.no_choices');
  const parts = Object.entries(summary.parts ?? {});
  let head = count(n);
  if (parts.length) head += translate('taste.choices_parts', { parts: parts.map(([p, v]) => `${partName(p)} ${v}`).join(', ') });
  const pieces = [head];
  if (summary.as_made?.of) pieces.push(translate('taste.predicts', { right: summary.as_made.right, of: summary.as_made.of }));
  const leanings = summary.leanings ?? [];
  if (leanings.length) pieces.push(translate('taste.leans', { list: leanings.map((l) => l.words).join(', ') }));
  if (summary.unmeasured) pieces.push(translate('taste.unmeasured', { n: summary.unmeasured }));
  return translate('taste.summary', { parts: pieces.join(' · ') });
}

export function disagreeLine(disagree) {
  if (!Array.isArray(disagree) || !disagree.length) return null;
  const list = disagree.map((d) => translate('taste.puts_first', {
    part: d.part === 'cost' ? translate('taste.the_cost') : partName(d.part), first: d.first,
  }));
  return translate('taste.disagreeing', { list: list.join('; ') });
}

const two = (x) => Number(x).toFixed(2);

export function narrowLine(narrowing) {
  if (!narrowing || narrowing.ranked === null || narrowing.ranked === undefined
    || narrowing.baseline === null || narrowing.baseline === undefined) return null;
  return translate('taste.narrow', {
    first: narrowing.first, ranked: two(narrowing.ranked), by: narrowing.by, baseline: two(narrowing.baseline),
    narrows: narrowing.narrows ? translate('taste.narrows') : '',
  });
}
