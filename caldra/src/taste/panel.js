// The taste panel: a collapsible box that names the profile in use, compares the two candidates
// the profile is least sure of (the engine proves them the same) and ranks all candidates by
// taste, with a dial from the typical to the novel. Every text from the engine or a profile goes
// in as text.
//
// tastePanel({ store, candidates(), inputs(), task(), onPick(name) }) -> { node, show, compare, rank }
import { element } from '../element.js';
import { translate } from '../translate.js';
import { engineSaid, saidNodes, sentence } from '../views/engine_words.js';
import { DEFAULT_PROFILE } from './store.js';
import { TASTE_PARTS, partName, costText, summarySentence, badgeText, disagreeLine, narrowLine } from './words.js';

const failure = (error) => element('p', { class: 'ca-empty', text: error?.message ?? String(error) });

// The default profile is kept as "mine" and shown in the page's words; a name the user gives
// is theirs as written.
const shownName = (name) => (name === DEFAULT_PROFILE ? translate('taste.profile_mine') : name);
const storedName = (text) => (text === translate('taste.profile_mine') ? DEFAULT_PROFILE : text);

// How the engine proved the two the same: in the page's words where the tables name the way,
// else the engine's word, set apart in another language.
function howSaid(how) {
  const word = String(how ?? '');
  const key = `taste.how_${word}`;
  const named = translate(key);
  if (named !== key) return { text: translate('taste.which', { how: named }), engine: null };
  return sentence('taste.which', {}, 'how', engineSaid(word));
}

export function tastePanel({ store, candidates = () => [], inputs = () => ({}), task = () => 'equivalent', onPick = () => {} }) {
  const count = element('span', { class: 'ca-badge', id: 'ca-taste-count', text: badgeText(null) });
  const profileInput = element('input', {
    class: 'ca-input ca-small', id: 'ca-taste-profile', value: shownName(store.name()), autocomplete: 'off', spellcheck: 'false',
    list: 'ca-taste-profiles', 'aria-label': translate('taste.profile_label'),
  });
  const profiles = element('datalist', { id: 'ca-taste-profiles' });
  const compareButton = element('button', {
    type: 'button', class: 'ca-btn ca-small', id: 'ca-taste-compare', text: translate('taste.compare'), title: translate('taste.compare_title'),
  });
  const rankButton = element('button', { type: 'button', class: 'ca-btn ca-small', id: 'ca-taste-rank', text: translate('taste.rank') });
  const dial = element('input', {
    type: 'range', min: '-1', max: '1', step: '0.25', value: '0', id: 'ca-taste-dial', 'aria-label': translate('taste.dial_label'),
  });
  const summaryLine = element('p', { class: 'ca-note', id: 'ca-taste-summary' });
  const pair = element('div', { class: 'ca-taste-pair', id: 'ca-taste-pair' });
  const ranked = element('div', { class: 'ca-taste-ranked', id: 'ca-taste-ranked' });
  const node = element('details', { class: 'ca-taste', id: 'ca-taste' },
    element('summary', {}, element('span', { text: translate('taste.title') }), ' ', count),
    element('div', { class: 'ca-taste-body' },
      element('div', { class: 'ca-actions' },
        element('label', { class: 'ca-taste-name' }, element('span', { text: translate('taste.profile') }), ' ', profileInput),
        profiles, compareButton, rankButton),
      element('label', { class: 'ca-taste-dial' }, translate('taste.typical'), ' ', dial, ' ', translate('taste.novel')),
      summaryLine, pair, ranked,
      element('p', { class: 'ca-note', text: translate('taste.note') })));

  let rankShown = false;
  const listed = () => {
    const list = candidates();
    return Array.isArray(list) ? list : [];
  };

  async function show() {
    profiles.replaceChildren(...store.names().map((name) => element('option', { value: shownName(name) })));
    let summary = null;
    try { summary = await store.summary(); } catch { summary = null; }
    summaryLine.textContent = summarySentence(summary);
    count.textContent = badgeText(summary);
  }

  const side = (candidate, pick) => element('div', { class: 'ca-taste-side', 'data-name': candidate.name },
    element('div', { class: 'ca-cand-head' },
      element('span', {
        class: 'ca-cand-title',
        text: String(candidate.name) + (candidate.cost !== undefined && candidate.cost !== null
          ? translate('taste.cost_suffix', { cost: costText(candidate.cost) }) : ''),
      }),
      element('button', { type: 'button', class: 'ca-btn ca-small ca-taste-pick', text: translate('taste.this_one'), onclick: pick })),
    element('pre', { class: 'ca-ai-code', text: String(candidate.qasm ?? '') }));

  async function compare() {
    const list = listed();
    if (list.length < 2) {
      pair.replaceChildren(element('p', { class: 'ca-empty', text: translate('taste.none') }));
      return;
    }
    pair.replaceChildren(element('p', { class: 'ca-note', text: translate('taste.finding_pair') }));
    try {
      const answer = await store.next(list, inputs(), task());
      if (!answer?.a) {
        pair.replaceChildren(element('p', { class: 'ca-empty', text: translate('taste.nothing_to_compare', { why: answer?.why ?? '' }) }));
        return;
      }
      const a = list.find((c) => c.name === answer.a);
      const b = list.find((c) => c.name === answer.b && c !== a) ?? list.find((c) => c.name === answer.b);
      const partSelect = element('select', { class: 'ca-input ca-small', id: 'ca-taste-part', 'aria-label': translate('taste.part_label') },
        element('option', { value: '', text: translate('taste.the_whole') }),
        TASTE_PARTS.map((p) => element('option', { value: p, text: partName(p), title: translate(`taste.part_${p}_what`) })));
      const pick = (chosen, other) => async () => {
        const part = partSelect.value || null;
        try {
          await store.choose(chosen.qasm, other.qasm, { part, task: task(), inputs: inputs() });
          const about = part ? translate('taste.for_its', { part: partName(part) }) : '';
          pair.replaceChildren(element('p', { class: 'ca-note', id: 'ca-taste-chosen' },
            translate('taste.kept', { chosen: chosen.name, other: other.name, part: about }),
            element('button', { type: 'button', class: 'ca-btn ca-small', id: 'ca-taste-another', text: translate('taste.another'), onclick: compare })));
          if (rankShown) rank();
        } catch (error) {
          pair.replaceChildren(failure(error));
        }
      };
      pair.replaceChildren(
        element('p', { class: 'ca-note' }, saidNodes(howSaid(answer.how))),
        element('div', { class: 'ca-taste-sides' }, side(a, pick(a, b)), side(b, pick(b, a))),
        element('div', { class: 'ca-actions' },
          element('label', { class: 'ca-taste-name' }, translate('taste.about'), ' ', partSelect),
          element('button', { type: 'button', class: 'ca-btn ca-small', id: 'ca-taste-skip', text: translate('taste.skip'), onclick: () => pair.replaceChildren() })));
    } catch (error) {
      pair.replaceChildren(failure(error));
    }
  }

  // The score shown is the one the order follows: once the dial moves, the engine orders by the
  // dial's blend (`final`), not by the taste score alone.
  const rankItem = (entry, dialed) => {
    const bar = element('span', { class: 'ca-taste-bar' });
    const typicality = typeof entry.typicality === 'number' ? entry.typicality : null;
    bar.style.setProperty('--t', String(typicality ?? 0));
    const score = dialed && typeof entry.final === 'number' ? entry.final : entry.score;
    let note = translate('taste.score', { score });
    if (entry.cost !== undefined && entry.cost !== null) note += translate('taste.cost_suffix', { cost: costText(entry.cost) });
    const parts = Object.entries(entry.parts ?? {});
    if (parts.length) note += ` · ${parts.map(([p, v]) => `${partName(p)} ${v}`).join(', ')}`;
    return element('li', { 'data-name': entry.name },
      element('button', { type: 'button', class: 'ca-chip', text: String(entry.name), onclick: () => onPick(entry.name) }),
      element('span', { class: 'ca-taste-typ', title: translate('taste.typicality_title') }, bar, ' ',
        typicality === null ? translate('taste.typicality_none') : translate('taste.typicality', { value: typicality.toFixed(2) })),
      element('span', { class: 'ca-note', text: note }));
  };

  async function rank() {
    const list = listed();
    // One kept generator ranks against nothing: said as for Compare two.
    if (list.length < 2) {
      pair.replaceChildren(element('p', { class: 'ca-empty', text: translate('taste.none') }));
      return;
    }
    rankShown = true;
    try {
      const dialValue = Number(dial.value ?? 0);
      const answer = await store.rank(list, inputs(), dialValue);
      const nodes = [];
      if (answer.choices === 0) nodes.push(element('p', { class: 'ca-note', text: translate('taste.no_choices_dial') }));
      nodes.push(element('ol', { class: 'ca-taste-list', id: 'ca-taste-list' }, (answer.ranked ?? []).map((entry) => rankItem(entry, dialValue !== 0))));
      const disagree = disagreeLine(answer.disagree);
      if (disagree) nodes.push(element('p', { class: 'ca-note', id: 'ca-taste-disagree', text: disagree }));
      const narrow = narrowLine(answer.narrowing);
      if (narrow) nodes.push(element('p', { class: 'ca-note', id: 'ca-taste-narrow', text: narrow }));
      ranked.replaceChildren(...nodes);
    } catch (error) {
      ranked.replaceChildren(failure(error));
    }
  }

  profileInput.addEventListener('change', () => {
    store.use(storedName(String(profileInput.value ?? '').trim()));
    profileInput.value = shownName(store.name());
    pair.replaceChildren();
    ranked.replaceChildren();
    rankShown = false;
  });
  compareButton.addEventListener('click', () => compare());
  rankButton.addEventListener('click', () => rank());
  dial.addEventListener('input', () => { if (rankShown) rank(); });
  store.onChange(() => show());
  return { node, show, compare, rank };
}
