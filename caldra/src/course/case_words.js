// A check's case said as a lesson would say it ("your program gives 0 every time; the exercise
// asks for 1 every time"), built from the verdict's own figures and the page's translated
// pieces; the engine's technical sentence stays for the folded detail. Also where the check
// leaves the exercise, and the count of what to look at, in words.
//
// caseSentence(checkCase, tr) -> text; distributionWords(pairs, tr) -> text or null;
// distributionFinding(check, finding, tr) -> the "what went wrong" line of a distribution, or null;
// checkStanding(check) -> 'passed' | 'undecided' | 'not_yet';
// notYetSentence(check, tr, pluralKey) -> text or null (null: keep the engine's statement).
import { shortNumber } from '../pulse/short_number.js';

const NEAR = 1e-9;

// "a, b and c" in the locale's words.
export function listWords(items, tr) {
  if (items.length <= 1) return items[0] ?? '';
  return tr('course.list_last', { rest: items.slice(0, -1).join(tr('course.list_sep')), last: items.at(-1) });
}

// A distribution given as [outcome, probability] pairs, the outcomes it never gives left out.
export function distributionWords(pairs, tr) {
  const given = pairs.filter(([, p]) => Number.isFinite(p) && p > NEAR);
  if (!given.length) return null;
  if (given.length === 1 && Math.abs(given[0][1] - 1) <= 1e-6) return tr('course.d_always', { outcome: given[0][0] });
  const first = given[0][1];
  if (given.every(([, p]) => Math.abs(p - first) <= 1e-6)) {
    return tr('course.d_even', { outcomes: listWords(given.map(([o]) => o), tr), p: shortNumber(first) });
  }
  return listWords(given.map(([outcome, p]) => tr('course.d_outcome', { outcome, p: shortNumber(p) })), tr);
}

// Pairs that add up to a whole distribution, or null when some outcome is missing.
const whole = (pairs) => {
  const sum = pairs.reduce((s, [, p]) => s + (Number.isFinite(p) ? p : 0), 0);
  return Math.abs(sum - 1) <= 1e-6 ? pairs : null;
};

const sorted = (pairs) => [...pairs].sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));

function distributionSentence(intent, tr) {
  const gaps = Array.isArray(intent.largest_gaps) ? intent.largest_gaps : [];
  const shown = intent.distribution && typeof intent.distribution === 'object'
    ? Object.entries(intent.distribution).map(([o, p]) => [o, Number(p)]) : null;
  const program = shown ?? whole(gaps.map((g) => [String(g.outcome), Number(g.program)]));
  const asked = whole(gaps.map((g) => [String(g.outcome), Number(g.intent)]).filter(([, p]) => p > NEAR));
  const programWords = program ? distributionWords(sorted(program), tr) : null;
  const askedWords = asked ? distributionWords(sorted(asked), tr) : null;
  if (programWords && askedWords) return tr('course.case_gives', { program: programWords, intent: askedWords });
  if (programWords) return tr('course.case_gives_not', { program: programWords });
  return tr('course.case_distribution');
}

const certain = (p) => Math.abs(p) <= NEAR || Math.abs(p - 1) <= NEAR;

// A distribution found wrong, in the case line's own reading ("Your program gives 0 every time;
// the exercise asks for 1 every time."); where an answer is not one outcome every time, each
// outcome's two probabilities past the tolerance follow, the largest always.
export function distributionFinding(check, finding, tr) {
  const cases = Array.isArray(check?.cases) ? check.cases : [];
  const fails = (c) => (Array.isArray(c?.verdict?.intent) ? c.verdict.intent : []).find((i) => i?.outcome === 'fails' && i.kind === 'distribution');
  const at = Number.isInteger(finding?.case) ? finding.case : cases.findIndex((c) => fails(c));
  const intent = fails(cases[at]);
  if (!intent) return null;
  let text = distributionSentence(intent, tr);
  const gaps = (Array.isArray(intent.largest_gaps) ? intent.largest_gaps : [])
    .map((g) => [String(g.outcome), Number(g.program), Number(g.intent)]).filter(([, p, q]) => Number.isFinite(p) && Number.isFinite(q));
  if (!gaps.every(([, p, q]) => certain(p) && certain(q))) {
    const tolerance = Number(intent.tolerance) || 0;
    const shown = gaps.filter(([, p, q], i) => i === 0 || Math.abs(p - q) > tolerance);
    const listedGaps = shown.map(([outcome, p, q]) => tr('course.gap', { outcome, program: shortNumber(p), intent: shortNumber(q) }));
    text = tr('course.gaps', { head: text, gaps: listedGaps.join(tr('course.gap_sep')) });
  }
  const name = cases[at]?.name;
  return name ? `${name}: ${text}` : text;
}

const FAILS = {
  equivalent: 'course.case_equivalent', prepares: 'course.case_prepares', sampled: 'course.case_sampled',
};

export function caseSentence(checkCase, tr) {
  const verdict = checkCase?.verdict ?? {};
  if (checkCase?.passed === true) return tr('course.case_holds');
  if (checkCase?.level === 'refused' || verdict.level === 'refused' || verdict.parsed?.ok === false) return tr('course.case_refused');
  const intents = Array.isArray(verdict.intent) ? verdict.intent : [];
  const failing = intents.find((i) => i?.outcome === 'fails');
  if (!failing) return tr(verdict.holds === false ? 'course.case_fails' : 'course.case_undecided');
  if (failing.kind === 'distribution') return distributionSentence(failing, tr);
  return tr(FAILS[failing.kind] ?? 'course.case_fails');
}

// Findings that say only that the engine could not decide, and the critique's notes, are
// nothing the learner did wrong.
const NOT_AGAINST = new Set(['note', 'undecided', 'unchecked']);
const againstProgram = (check) => (Array.isArray(check?.what_went_wrong) ? check.what_went_wrong : [])
  .filter((w) => !NOT_AGAINST.has(w?.kind));

// Where a check leaves the exercise: 'passed', 'undecided' (the engine could not decide, and
// nothing found is against the program) or 'not_yet'.
export function checkStanding(check) {
  if (check?.passed === true) return 'passed';
  if (againstProgram(check).length === 0) {
    const found = Array.isArray(check?.what_went_wrong) ? check.what_went_wrong : [];
    const undecidedCase = (check?.cases ?? []).some((c) => c?.holds == null);
    if (undecidedCase || found.some((w) => w?.kind === 'undecided' || w?.kind === 'unchecked')) return 'undecided';
  }
  return 'not_yet';
}

// "One thing to look at …" beside the "not yet" badge, counting what is against the program;
// null (keep the engine's statement) when the check passed or could not decide.
export function notYetSentence(check, tr, pluralKey) {
  if (checkStanding(check) !== 'not_yet') return null;
  const found = againstProgram(check).length;
  if (found === 0) return null;
  return tr(pluralKey('course.not_yet_count', found), { n: found });
}
