// The Alternatives pane: Improve gathers cheaper programs that are the same circuit (the
// engine's variants and, when a model is connected and the user is not exploring alone, the
// model's rewrites); Explore asks the model for different programs toward an aim. Every
// candidate is read, critiqued, compared with the draft and checked against the rules before it
// is shown on the atlas and as a card; nothing changes until one is applied through the review.
// Applying or refusing a same-circuit candidate teaches the taste profile. Texts from the model,
// the engine or a profile go in as text, never as markup.
//
// alternativesGallery({ engine, draft(), model, apply(program, note, by), check(base, proposed),
//   found, taste, paused(), features, onChoice }) -> { node, improve, explore, resumed() }
// `model` is the connected model (or a function answering it, null when none): its
// improve(draft, n) and explore(draft, aim, n) answer lists of { idea, qasm }, and `name` names it.
import { element } from '../element.js';
import { translate } from '../translate.js';
import { inputNames } from '../generators/inputs.js';
import { equivalenceLine } from '../views/equivalence.js';
import { noveltyReading } from '../found/pane.js';
import { measureChips } from '../circuit/critique.js';
import { galleryAtlas } from './atlas.js';
import { lineDistance, bestIndex } from './measure.js';

const message = (error) => error?.message ?? String(error);
const trimmed = (text) => String(text ?? '').trim();
const upperFirst = (text) => (text ? `${text[0].toUpperCase()}${text.slice(1)}` : text);
const empty = (text, id) => element('p', { class: 'ca-empty', id, text });

export function alternativesGallery({
  engine, draft = () => '', model = null, apply = async () => null, check = null, found = null, taste = null,
  paused = () => false, features = null, onChoice = null,
}) {
  const flagOn = (name) => !features || features.on(name) !== false;
  const currentModel = () => (typeof model === 'function' ? model() : model) ?? null;
  const improveButton = element('button', {
    type: 'button', class: 'ca-btn ca-small', id: 'ca-improve', text: translate('gallery.improve'), title: translate('gallery.improve_title'),
  });
  const exploreButton = element('button', {
    type: 'button', class: 'ca-btn ca-small', id: 'ca-explore', text: translate('gallery.explore'), title: translate('gallery.explore_title'),
  });
  const aim = element('input', {
    class: 'ca-input', id: 'ca-explore-aim', placeholder: translate('gallery.aim_placeholder'), autocomplete: 'off',
    'aria-label': translate('gallery.aim_label'),
  });
  const body = element('div', { class: 'ca-alt-body', id: 'ca-alt-body' });
  const node = element('section', { class: 'ca-pane ca-alt', 'aria-labelledby': 'ca-alt-h' },
    element('div', { class: 'ca-head' },
      element('h2', { id: 'ca-alt-h', text: translate('gallery.title') }), element('span', { class: 'ca-grow' }), improveButton, exploreButton),
    element('div', { class: 'ca-alt-aim' }, aim),
    element('p', { class: 'ca-note', id: 'ca-alt-note', text: translate('gallery.intro') }),
    body);

  let busy = false;
  const setBusy = (on) => {
    busy = on;
    improveButton.disabled = on;
    exploreButton.disabled = on;
  };

  // The measures of one candidate against the draft, or { refused }.
  async function measure(text, candidate, base) {
    const lint = await engine.lint(candidate.qasm);
    if (!lint?.ok) return { ...candidate, refused: translate('gallery.does_not_parse', { error: lint?.error ?? '' }) };
    const measures = await engine.critique(candidate.qasm);
    if (!measures?.ok) return { ...candidate, refused: String(measures?.error ?? '') };
    const equivalence = candidate.equivalence ?? await engine.equivalent(text, candidate.qasm);
    let novelty = null;
    if (typeof engine.novelty === 'function') {
      try { novelty = await engine.novelty({ qasm: candidate.qasm, against: [{ name: 'the draft', qasm: text }] }); } catch { novelty = null; }
    }
    let chain = null;
    if (equivalence?.verdict === 'equivalent' && !inputNames(text).length && typeof engine.rewrite === 'function') {
      try {
        const explained = await engine.rewrite('explain', { a: text, b: candidate.qasm });
        if (explained?.found) chain = explained;
      } catch { chain = null; }
    }
    return { ...candidate, measures, equivalence, novelty, chain, distance: lineDistance(text, candidate.qasm), base };
  }

  async function ruleBreach(text, candidate) {
    if (!check) return null;
    try {
      const answer = await check(text, candidate.qasm);
      const changes = Array.isArray(answer?.changes) ? answer.changes : [];
      if (!changes.length) return null;
      if (changes.some((c) => !(c?.breaches ?? []).length)) return null;
      for (const c of changes) for (const b of c.breaches) if (b?.why) return String(b.why);
      return null;
    } catch {
      return null;
    }
  }

  const author = (candidate) => (candidate.source === 'engine'
    ? { kind: 'engine', name: 'Alternatives' }
    : { kind: 'assistant', name: String(currentModel()?.name ?? 'a model') });

  async function orderByTaste(text, kept) {
    if (!taste || !flagOn('taste') || kept.length < 2 || inputNames(text).length || !taste.profile().choices.length) return { kept, sentence: '' };
    try {
      const answer = await taste.rank(kept.map((c, i) => ({ name: String(i), qasm: c.qasm })), {}, 0);
      const order = (answer?.ranked ?? []).map((r) => Number(r.name));
      if (order.length !== kept.length) return { kept, sentence: '' };
      const n = answer.choices;
      return {
        kept: order.map((i) => kept[i]),
        sentence: translate(n === 1 ? 'gallery.by_taste_one' : 'gallery.by_taste_many', { profile: taste.name(), n }),
      };
    } catch {
      return { kept, sentence: '' };
    }
  }

  async function teach(text, candidate, outcome) {
    if (!taste || !flagOn('taste') || !outcome || !outcome.offered || outcome.blocked || inputNames(text).length) return;
    if (candidate.equivalence?.verdict !== 'equivalent') return;
    const all = outcome.accepted === outcome.offered;
    if (!all && outcome.accepted !== 0) return;
    try {
      await (all ? taste.choose(candidate.qasm, text, { task: 'equivalent' }) : taste.choose(text, candidate.qasm, { task: 'equivalent' }));
    } catch {
      // Taste is taught or not; the card stands either way.
    }
  }

  const chainNode = (chain) => {
    const a = chain.a_steps ?? [];
    const b = chain.b_steps ?? [];
    const n = a.length + b.length;
    const summary = n ? translate(n === 1 ? 'gallery.how_one' : 'gallery.how_many', { n }) : translate('gallery.how_reordered');
    const steps = (list) => element('ol', {}, list.map((s) => element('li', { text: String(s?.why ?? '') })));
    return element('details', { class: 'ca-chain' }, element('summary', { text: summary }), steps(a),
      b.length ? [element('p', { class: 'ca-note', text: translate('gallery.and_this_one') }), steps(b)] : null,
      chain.reordered ? element('p', { class: 'ca-note', text: translate('gallery.commute') }) : null);
  };

  function card(mode, text, candidate, i, shown) {
    const eq = equivalenceLine(candidate.equivalence);
    const eqClass = mode === 'explore' && eq.cls === 'bad' ? '' : eq.cls;
    const reading = flagOn('novelty') ? noveltyReading(candidate.novelty) : null;
    const title = String(candidate.idea ?? candidate.label ?? '');
    if (reading?.flag === 'route' && found) {
      found.flag({
        kind: 'route', title: `${title}: ${reading.text}`, why: reading.why,
        where: translate(mode === 'improve' ? 'gallery.improve' : 'gallery.explore'), source: candidate.qasm, by: author(candidate),
      });
    }
    const chips = measureChips(candidate.measures, candidate.base);
    const sameQubits = Number(candidate.measures?.qubits) === Number(candidate.base?.qubits);
    const facts = element('div', { class: 'ca-cand-facts' },
      element('span', { class: `ca-badge ${eqClass}`.trim(), title: eq.why, text: eq.text }),
      element('span', {
        class: 'ca-note',
        text: candidate.distance.changed ? translate('gallery.lines_changed', { n: candidate.distance.changed }) : translate('gallery.same_lines'),
      }),
      reading ? element('span', { class: `ca-badge ca-novelty ${reading.cls ?? ''}`.trim(), title: reading.why, text: reading.text }) : null);
    const applyButton = element('button', { type: 'button', class: 'ca-btn ca-small ca-apply', text: translate('gallery.apply') });
    const item = element('li', { class: reading?.flag ? 'ca-cand find' : 'ca-cand', 'data-i': i, id: `ca-cand-${i}`, tabindex: -1 },
      element('div', { class: 'ca-cand-head' },
        element('span', { class: 'ca-cand-n', text: String(i + 1) }),
        element('span', { class: 'ca-cand-title', text: title }),
        element('span', { class: 'ca-badge', text: translate(candidate.source === 'engine' ? 'gallery.from_engine' : 'gallery.from_model') })),
      element('div', { class: 'ca-chips' }, chips.filter((c) => !sameQubits || c.getAttribute('data-k') !== 'qubits')),
      facts,
      (candidate.changes ?? []).length ? element('p', { class: 'ca-note', text: candidate.changes.map(String).join('; ') }) : null,
      candidate.chain && flagOn('rewrites') ? chainNode(candidate.chain) : null,
      element('details', { class: 'ca-cand-src' }, element('summary', { text: translate('gallery.program') }),
        element('pre', { class: 'ca-ai-code', text: String(candidate.qasm) })),
      element('div', { class: 'ca-actions' }, applyButton));
    applyButton.addEventListener('click', async () => {
      if (mode === 'improve' && shown.length >= 2 && onChoice) {
        try { onChoice({ kind: 'alternatives', k: shown.length, picked: i, best: bestIndex(shown.map((c) => c.measures)) }); } catch { /* kept or not */ }
      }
      // The version's note is the history's own record, kept in one language.
      const from = candidate.source === 'engine' ? 'the engine' : 'the model';
      const lead = mode === 'improve' ? 'An improvement' : 'An exploration';
      const said = `${lead} from ${from}: ${title}. ${upperFirst(eq.text)}.`;
      const outcome = await apply(candidate.qasm, said, author(candidate));
      await teach(text, candidate, outcome);
    });
    return item;
  }

  function highlight(list, i, on, scroll = false) {
    for (const li of list.children) li.classList.toggle('on', on && Number(li.getAttribute('data-i')) === i);
    if (scroll) {
      const target = list.children[i];
      target?.scrollIntoView?.({ block: 'nearest' });
      target?.focus?.({ preventScroll: true });
    }
  }

  function showCandidates(mode, text, base, kept, refusals, note, pausedNote = '') {
    const nodes = [];
    if (kept.length) {
      const atlas = galleryAtlas(base, kept);
      const list = element('ol', { class: 'ca-cands', id: 'ca-cands' }, kept.map((c, i) => card(mode, text, c, i, kept)));
      for (const point of atlas.querySelectorAll('.ca-pt[data-i]')) {
        const i = Number(point.getAttribute('data-i'));
        point.addEventListener('mouseenter', () => highlight(list, i, true));
        point.addEventListener('focus', () => highlight(list, i, true));
        point.addEventListener('mouseleave', () => highlight(list, i, false));
        point.addEventListener('blur', () => highlight(list, i, false));
        point.addEventListener('click', () => highlight(list, i, true, true));
        point.addEventListener('keydown', (event) => {
          if (event.key === 'Enter' || event.key === ' ') { event.preventDefault?.(); highlight(list, i, true, true); }
        });
      }
      nodes.push(atlas, list);
    } else {
      nodes.push(empty(translate(mode === 'improve' ? 'gallery.nothing_to_improve' : 'gallery.nothing_read')));
    }
    if (refusals.length) nodes.push(element('p', { class: 'ca-note', id: 'ca-alt-refused', text: translate('gallery.not_offered', { list: refusals.join('; ') }) }));
    if (note) nodes.push(element('p', { class: 'ca-note', text: note }));
    if (pausedNote) nodes.push(element('p', { class: 'ca-note ca-alt-paused-note', text: pausedNote }));
    body.replaceChildren(...nodes);
  }

  const modelCandidates = (list, fallback) => (Array.isArray(list) ? list : [])
    .filter((c) => c && typeof c.qasm === 'string')
    .map((c) => ({ label: trimmed(c.idea) || translate(fallback), idea: trimmed(c.idea) || null, qasm: c.qasm, source: 'model' }));

  async function improve() {
    if (busy) return;
    setBusy(true);
    try {
      body.replaceChildren(element('p', { class: 'ca-note', text: translate('gallery.engine_looking') }));
      const text = draft();
      const base = await engine.critique(text);
      if (!base?.ok) {
        body.replaceChildren(empty(translate('gallery.cannot_read', { error: base?.error ?? '' })));
        return;
      }
      const variants = await engine.variants(text);
      const candidates = (variants?.candidates ?? []).map((v) => ({
        label: String(v.label ?? ''), qasm: String(v.qasm ?? ''), changes: v.changes ?? [], equivalence: v.equivalence ?? undefined, source: 'engine',
      }));
      let modelNote = '';
      let pausedNote = '';
      const connected = currentModel();
      if (paused()) {
        pausedNote = translate('gallery.paused_engine_only');
      } else if (!connected) {
        modelNote = translate('gallery.connect_for_rewrites');
      } else {
        try {
          candidates.push(...modelCandidates(await connected.improve(text, 3), 'gallery.a_rewrite'));
        } catch (error) {
          modelNote = translate('gallery.model_failed_engine_only', { error: message(error) });
        }
      }
      const kept = [];
      const refusals = [];
      for (const candidate of candidates) {
        const measured = await measure(text, candidate, base);
        const label = String(measured.idea ?? measured.label ?? '');
        if (measured.refused !== undefined) { refusals.push(`${label}: ${measured.refused}`); continue; }
        const why = await ruleBreach(text, measured);
        if (why) { refusals.push(translate('gallery.breaks_rules', { label, why })); continue; }
        if (measured.equivalence?.verdict === 'different') {
          refusals.push(translate('gallery.not_same', { label, why: measured.equivalence.why ?? '' }));
          continue;
        }
        const same = trimmed(measured.qasm);
        if (same === trimmed(text) || kept.some((k) => trimmed(k.qasm) === same)) continue;
        kept.push(measured);
      }
      const ordered = await orderByTaste(text, kept);
      const note = [ordered.sentence, modelNote].filter(Boolean).join(' ');
      showCandidates('improve', text, base, ordered.kept, refusals, note, pausedNote);
    } catch (error) {
      body.replaceChildren(empty(message(error)));
    } finally {
      setBusy(false);
    }
  }

  async function explore() {
    if (busy) return;
    if (paused()) {
      body.replaceChildren(empty(translate('gallery.paused_explore'), 'ca-alt-paused'));
      return;
    }
    const connected = currentModel();
    if (!connected) {
      body.replaceChildren(empty(translate('gallery.explore_needs_model'), 'ca-alt-nomodel'));
      return;
    }
    setBusy(true);
    try {
      body.replaceChildren(element('p', { class: 'ca-note', text: translate('gallery.model_imagining') }));
      const text = draft();
      const base = await engine.critique(text);
      if (!base?.ok) {
        body.replaceChildren(empty(translate('gallery.cannot_read', { error: base?.error ?? '' })));
        return;
      }
      let ideas;
      try {
        ideas = modelCandidates(await connected.explore(text, trimmed(aim.value), 4), 'gallery.an_idea');
      } catch (error) {
        body.replaceChildren(empty(translate('gallery.model_failed', { error: message(error) })));
        return;
      }
      const kept = [];
      const refusals = [];
      for (const candidate of ideas) {
        const measured = await measure(text, candidate, base);
        const label = String(measured.idea ?? measured.label ?? '');
        if (measured.refused !== undefined) { refusals.push(`${label}: ${measured.refused}`); continue; }
        const why = await ruleBreach(text, measured);
        if (why) { refusals.push(translate('gallery.breaks_rules', { label, why })); continue; }
        if (kept.some((k) => trimmed(k.qasm) === trimmed(measured.qasm))) continue;
        kept.push(measured);
      }
      showCandidates('explore', text, base, kept, refusals, '');
    } catch (error) {
      body.replaceChildren(empty(message(error)));
    } finally {
      setBusy(false);
    }
  }

  improveButton.addEventListener('click', () => improve());
  exploreButton.addEventListener('click', () => explore());
  aim.addEventListener('keydown', (event) => { if (event.key === 'Enter') explore(); });
  // The own-way switch turned off: the notes that said the model waits go.
  const resumed = () => {
    for (const note of [...node.querySelectorAll('#ca-alt-paused, .ca-alt-paused-note')]) note.remove();
  };
  return { node, improve, explore, resumed };
}
