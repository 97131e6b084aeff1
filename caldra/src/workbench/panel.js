// The Workbench: the program in the editor is the reference of a family; the form says what
// each member must do, at which sizes, with which gates and pairs, and what it costs. The
// engine keeps the archive (the page holds it whole and hands it back on every call); the
// blind search, the model and the user propose, and every outcome is logged. Everything from
// the archive, the model or the engine is shown as text, never as markup.
//
// workbenchPanel({ engine, draft(), model, apply(program, note, author), save(name, text),
//   found, taste (the taste store), paused(), features, onChoice(choice), storage })
//   -> { node, start(), searchMore(), ask(), submitDraft(), download(), select(id), setModel(model), taste }
import { element, replaceContent } from '../element.js';
import { translate, currentLocale } from '../translate.js';
import { engineSaid, evaluationSaid, saidNodes, sentence } from '../views/engine_words.js';
import { inputNames } from '../generators/inputs.js';
import { noveltyReading, unaskedText } from '../found/pane.js';
import { archiveMap } from './map.js';
import { tastePanel } from '../taste/panel.js';
import {
  MEASURES, FIRST_WEIGHTS, measureLabel, measureLabels, costText, buildSpecification, authorOf, outcomeText,
  sizesText, gateList, proposerWords, strengthWords, noteWords,
} from './words.js';

export const WORKBENCH_KEY = 'vop.caldra.workbench';
export const LOG_LINES = 12;
const ROUNDS = 4;
const ROUND_EVALUATIONS = 25;
const LINEAGE = 20;
const message = (error) => error?.message ?? String(error);
const upperFirst = (text) => (text ? text[0].toUpperCase() + text.slice(1) : text);

// An engine call's failure inside the page's sentence `key` ({error} its place).
const failedSaid = (key, failure) => sentence(key, {}, 'error', engineSaid(message(failure)));

// Why Start failed: the engine's refusal of the reference said from its pieces where it can be.
export function startFailureSaid(text) {
  if (currentLocale === 'en') return { text: upperFirst(text), engine: null };
  const m = /^the reference does not pass its own specification: ([\s\S]*)$/.exec(text);
  return m ? sentence('dom.reference_fails', {}, 'why', evaluationSaid(m[1])) : engineSaid(text);
}

function readStored(storage) {
  try {
    const kept = JSON.parse(storage?.getItem(WORKBENCH_KEY) ?? 'null');
    return kept && typeof kept === 'object' && kept.spec && kept.archive ? kept : null;
  } catch {
    return null;
  }
}

export function workbenchPanel({
  engine, draft = () => '', model = null, apply = async () => null, save = async (name) => name, found = null,
  taste = null, paused = () => false, features = null, onChoice = () => {}, storage = null,
} = {}) {
  const text = () => (typeof draft === 'function' ? draft() : String(draft ?? ''));
  const noveltyOn = () => (features?.on ? features.on('novelty') : true);
  const hasNovelty = () => typeof engine?.discoverNovelty === 'function';
  // The assistant connects (and goes) after the pane is built.
  let assistant = model;
  const modelNow = () => (typeof assistant === 'function' ? assistant() : assistant);
  const state = { spec: null, archive: null, summary: null, busy: false, selected: null, opened: null, turn: 0 };

  // ---- the form ----
  const select = (id, labelKey, options, chosen) => element('select', {
    class: 'ca-input ca-small', id, 'aria-label': translate(labelKey),
  }, options.map(([value, key]) => element('option', { value, text: translate(key), selected: value === chosen })));
  const chosenValue = (node, value) => {
    node.value = value;
    return node;
  };
  const task = chosenValue(select('ca-wb-task', 'workbench.task_label',
    [['prepares', 'workbench.task_prepares'], ['equivalent', 'workbench.task_equivalent']], 'prepares'), 'prepares');
  const sizes = element('input', { class: 'ca-input', id: 'ca-wb-sizes', 'aria-label': translate('workbench.sizes_label'), autocomplete: 'off' });
  sizes.value = 'n = 3, 5, 8';
  const gates = element('input', {
    class: 'ca-input', id: 'ca-wb-gates', placeholder: translate('workbench.gates_any'),
    'aria-label': translate('workbench.gates_label'), autocomplete: 'off',
  });
  gates.value = 'h, cx';
  const conn = chosenValue(select('ca-wb-conn', 'workbench.conn_label',
    [['all', 'workbench.conn_all'], ['line', 'workbench.conn_line']], 'all'), 'all');
  const weightInputs = {};
  const weightLabel = (measure) => {
    const input = element('input', {
      type: 'number', class: 'ca-input ca-small ca-wb-w', min: '0', step: '0.1', id: `ca-wb-w-${measure}`,
      'aria-label': translate('workbench.weight_label', { measure: measureLabel(measure) }),
    });
    input.value = String(FIRST_WEIGHTS[measure] ?? 0);
    weightInputs[measure] = input;
    return element('label', {}, input, `× ${measureLabel(measure)}`);
  };
  const axisSelect = (id, key, chosen) => element('select', { class: 'ca-input ca-small', id, 'aria-label': translate(key) },
    MEASURES.map((m) => element('option', { value: m, text: measureLabel(m), selected: m === chosen })));
  const axisX = chosenValue(axisSelect('ca-wb-ax', 'workbench.axis_first', 'two_qubit'), 'two_qubit');
  const axisY = chosenValue(axisSelect('ca-wb-ay', 'workbench.axis_second', 'depth'), 'depth');
  const form = element('div', { class: 'ca-wb-form' },
    element('label', {}, translate('workbench.each_member_must'), ' ', task),
    element('label', {}, translate('workbench.checked_at'), ' ', sizes),
    element('label', {}, translate('workbench.using'), ' ', gates),
    element('label', {}, translate('workbench.on'), ' ', conn),
    element('div', { class: 'ca-wb-cost' }, translate('workbench.cost_summed'), ' ', Object.keys(FIRST_WEIGHTS).map(weightLabel)),
    element('label', {}, translate('workbench.map'), ' ', axisX, ` ${translate('workbench.against')} `, axisY));
  const specBox = element('details', { class: 'ca-wb-spec', id: 'ca-wb-spec', open: true },
    element('summary', { text: translate('workbench.spec') }), form);

  // ---- the head, the actions, the views ----
  const button = (id, key, onclick) => element('button', {
    type: 'button', class: 'ca-btn ca-small', id, text: translate(key), title: translate(`${key}_title`), onclick,
  });
  const startButton = button('ca-wb-start', 'workbench.start', () => start());
  const searchButton = button('ca-wb-search', 'workbench.search', () => searchMore());
  const askButton = button('ca-wb-ask', 'workbench.ask', () => ask());
  const submitButton = button('ca-wb-submit', 'workbench.submit', () => submitDraft());
  const saveButton = button('ca-wb-save', 'workbench.download', () => download());
  const acts = element('div', { class: 'ca-wb-acts ca-actions', hidden: true }, searchButton, askButton, submitButton, saveButton);
  const stats = element('p', { class: 'ca-note', id: 'ca-wb-stats', text: translate('workbench.intro') });
  const mapBox = element('div', { class: 'ca-wb-mapbox', id: 'ca-wb-mapbox' });
  const entryBox = element('div', { class: 'ca-wb-entry', id: 'ca-wb-entry' });
  const log = element('ol', { class: 'ca-wb-log', id: 'ca-wb-log', 'aria-live': 'polite' });
  // The taste panel ranks the kept generators, cheapest first, at each input's largest size.
  const tasteBox = taste ? tastePanel({
    store: taste,
    candidates: () => keptCheapest().map((e) => ({ name: e.id, qasm: e.source, cost: e.cost })),
    inputs: () => Object.fromEntries(Object.entries(state.spec?.inputs ?? {}).map(([name, values]) => [name, Math.max(...values)])),
    task: () => state.spec?.task ?? 'prepares',
    onPick: (id) => selectEntry(id),
  }) : null;
  const node = element('section', { class: 'ca-pane ca-wb', 'aria-labelledby': 'ca-wb-h' },
    element('div', { class: 'ca-head' }, element('h2', { id: 'ca-wb-h', text: translate('workbench.title') }),
      element('span', { class: 'ca-grow' }), startButton),
    specBox, acts, stats, mapBox, entryBox, tasteBox?.node ?? null, log);

  const setBusy = (on) => {
    state.busy = on;
    for (const b of [startButton, searchButton, askButton, submitButton]) b.disabled = on;
  };

  // ---- the log ----
  // A line is a text or a said value (the engine's leftover shown apart after it).
  // A name the engine writes in backquotes (a gate, a register) is shown as code, not as quotes.
  const coded = (children) => children.flatMap((child) => (typeof child !== 'string' ? [child]
    : child.split(/`([^`\n]+)`/).map((part, i) => (i % 2 ? element('code', { text: part }) : part)).filter((part) => part !== '')));
  const sayNodes = (children, cls = '', controls = []) => {
    const item = element('li', { class: cls || null }, element('span', {}, coded([children].flat())), ...controls);
    log.replaceChildren(...[item, ...Array.from(log.children)].slice(0, LOG_LINES));
  };

  let lastNovelty = null;
  const say = (line, cls = '', controls = []) => sayNodes(saidNodes(typeof line === 'string' ? { text: line } : line), cls, controls);

  const store = () => {
    try {
      storage?.setItem(WORKBENCH_KEY, JSON.stringify({ spec: state.spec, archive: state.archive }));
    } catch {
      // A full or missing storage keeps the archive for this page only.
    }
  };

  const entries = () => state.archive?.entries ?? [];
  const entryById = (id) => entries().find((e) => e?.id === id) ?? null;
  // The cells' holders, cheapest first.
  const keptCheapest = () => (state.summary?.cells ?? []).map((c) => entryById(c.id)).filter(Boolean)
    .sort((a, b) => (Number(a.cost) || 0) - (Number(b.cost) || 0));
  const axesNames = () => state.summary?.axes ?? state.spec?.axes ?? ['', ''];

  // ---- showing ----
  const showStats = () => {
    const s = state.summary?.stats ?? {};
    const improvements = translate(s.improvements === 1 ? 'workbench.improvement_one' : 'workbench.improvement_many', { n: s.improvements ?? 0 });
    const energy = Number.isFinite(s.joules) ? translate('workbench.stats_energy', { joules: s.joules.toFixed(2) }) : '';
    let line = translate('workbench.stats', {
      evaluations: s.evaluations ?? 0, verified: s.verified ?? 0, kept: s.kept ?? 0, improvements, energy,
    });
    const best = state.summary?.best;
    if (best) {
      line += translate('workbench.stats_best', {
        id: best.id, cost: costText(best.cost), reference: costText(state.summary?.reference?.cost), proposer: proposerWords(best.proposer),
        strength: strengthWords(best.strength),
      });
    }
    stats.textContent = line;
    mapBox.replaceChildren(archiveMap({ summary: state.summary, selected: state.selected, onSelect: (id) => selectEntry(id) }));
    acts.hidden = !state.archive;
    if (state.selected) selectEntry(state.selected);
  };

  const lineage = (entry) => {
    const chain = [];
    let at = entry;
    while (at && chain.length < LINEAGE) {
      chain.push(at);
      at = at.parent ? entryById(at.parent) : null;
    }
    return chain;
  };

  const selectEntry = (id) => {
    const entry = entryById(id);
    if (!entry) return;
    state.selected = id;
    for (const p of mapBox.querySelectorAll('.ca-pt')) p.classList.toggle('ca-sel', p.getAttribute('data-id') === id);
    const [xm, ym] = axesNames();
    const [xv, yv] = entry.axes ?? [0, 0];
    const novelty = element('div', { class: 'ca-wb-novelty', id: 'ca-wb-novelty' });
    const chain = element('div', { class: 'ca-wb-chain ca-chips', 'aria-label': translate('workbench.lineage') },
      lineage(entry).map((e, i) => element('button', {
        type: 'button', class: 'ca-chip', title: e.note ? noteWords(e.note) : null, text: `${i > 0 ? '← ' : ''}${e.id} ${proposerWords(e.proposer)}`,
        onclick: () => selectEntry(e.id),
      })));
    replaceContent(entryBox,
      element('div', { class: 'ca-cand-head' },
        element('span', {
          class: 'ca-cand-title',
          text: translate('workbench.entry_title', {
            id: entry.id, cost: costText(entry.cost), x_measure: measureLabel(xm), x_value: xv, y_measure: measureLabel(ym), y_value: yv,
          }),
        }),
        element('span', {
          class: 'ca-badge ok',
          text: translate('workbench.checked_by', { strength: strengthWords(entry.strength), sealed: entry.sealed ? translate('workbench.sealed') : '' }),
        }),
        element('span', { class: 'ca-grow' }),
        element('button', { type: 'button', class: 'ca-btn ca-small', id: 'ca-wb-open', text: translate('workbench.open'), onclick: () => openEntry(entry) })),
      entry.note ? element('p', { class: 'ca-wb-note', text: noteWords(entry.note) }) : null,
      novelty, chain,
      element('details', {}, element('summary', { text: translate('workbench.its_generator') }),
        element('pre', { class: 'ca-ai-code', text: entry.source ?? '' })));
    if (noveltyOn() && hasNovelty()) {
      engine.discoverNovelty(state.spec, state.archive, id).then((answer) => {
        if (state.selected !== id) return;
        const reading = noveltyReading(answer, { verified: true });
        if (!reading) return;
        const unasked = unaskedText(answer, measureLabels());
        replaceContent(novelty, element('span', { class: `ca-badge ${reading.cls}`.trim(), text: reading.text }),
          element('p', { class: 'ca-note', text: reading.why }), unasked ? element('p', { class: 'ca-note', text: unasked }) : null);
      }, (failure) => {
        // Say why there is no figure rather than leave the place blank; the message may open
        // with the entry's id, kept as written.
        if (state.selected === id) novelty.replaceChildren(element('p', { class: 'ca-note' }, saidNodes(engineSaid(message(failure)))));
      });
    }
  };

  const openEntry = (entry) => {
    state.opened = entry;
    const kept = keptCheapest();
    if (kept.length >= 2) {
      const picked = Math.max(0, kept.findIndex((e) => e.id === entry.id));
      onChoice({ kind: 'workbench', k: kept.length, picked, best: 0 });
    }
    return apply(entry.source, `${entry.id} from the Workbench (${entry.proposer}).`, authorOf(entry.proposer));
  };

  // ---- after an outcome ----
  const loosen = (broke) => {
    let change;
    if (broke?.kind === 'gates' && broke.gate) {
      gates.value = [...new Set([...gateList(gates.value), broke.gate])].join(', ');
      change = translate('workbench.loosened_allows', { gate: broke.gate });
    } else {
      conn.value = 'all';
      change = translate('workbench.loosened_any_pair');
    }
    specBox.open = true;
    stats.textContent = translate('workbench.loosened', { change });
    startButton.focus?.();
  };

  const afterOutcome = async (outcome, who, program, author) => {
    const aberration = outcome?.evaluation?.aberration;
    if (noveltyOn() && aberration) {
      const broke = aberration.broke ?? {};
      const what = broke.kind === 'gates' ? translate('workbench.aberration_uses', { gate: broke.gate })
        : broke.kind === 'connectivity' ? translate('workbench.aberration_joins') : translate('workbench.aberration_breaks');
      const [xm, ym] = axesNames();
      const rule = evaluationSaid(aberration.rule ?? '');
      const whySaid = sentence('workbench.aberration_why', {
        strength: strengthWords(aberration.strength ?? ''), cost: costText(aberration.cost),
        x_measure: measureLabel(xm), x_value: aberration.axes?.[0] ?? '', y_measure: measureLabel(ym), y_value: aberration.axes?.[1] ?? '',
      }, 'rule', rule);
      const why = whySaid.text;
      const known = broke.kind === 'gates' || broke.kind === 'connectivity';
      const tryWithout = known ? element('button', {
        type: 'button', class: 'ca-btn ca-small ca-wb-try', text: translate('workbench.try_without'), onclick: () => loosen(broke),
      }) : null;
      say(sentence('workbench.aberration_said', { who }, 'why', whySaid), 'find', tryWithout ? [tryWithout] : []);
      found?.flag?.({ kind: 'aberration', title: `${who}: ${what}`, why, where: translate('workbench.title'), source: program, by: author });
    }
    if (noveltyOn() && outcome?.kept && hasNovelty()) {
      try {
        const answer = await engine.discoverNovelty(state.spec, state.archive, outcome.kept);
        const reading = noveltyReading(answer, { verified: true });
        // A reading the log has just given (the same known construction again) is not said
        // again for every entry kept; a find always is.
        if (reading && (reading.flag || reading.text !== lastNovelty)) {
          lastNovelty = reading.text;
          say(translate('workbench.novelty_said', { id: outcome.kept, text: reading.text }), reading.flag ? 'find' : '');
          if (reading.flag) {
            found?.flag?.({
              kind: reading.flag, title: `${outcome.kept} (${who}): ${reading.text}`, why: reading.why,
              where: translate('workbench.title'), source: entryById(outcome.kept)?.source ?? program, by: author,
            });
          }
        }
      } catch {
        // No novelty reading: nothing to add.
      }
    }
  };

  const take = (answer) => {
    state.archive = answer.archive;
    state.summary = answer.summary;
  };

  // ---- the operations ----
  async function start() {
    if (state.busy) return;
    const reference = text();
    const built = buildSpecification({
      reference, names: inputNames(reference), task: task.value, sizes: sizes.value, gates: gates.value,
      connectivity: conn.value, weights: Object.fromEntries(Object.entries(weightInputs).map(([m, input]) => [m, input.value])),
      axes: [axisX.value, axisY.value],
    });
    if (built.error) {
      // The form's own message as it stands: it may begin with an input's name.
      stats.textContent = built.error;
      return;
    }
    setBusy(true);
    state.turn += 1;
    stats.textContent = translate('workbench.checking_reference');
    try {
      const answer = await engine.discoverStart(built.spec);
      state.spec = built.spec;
      take(answer);
      state.selected = null;
      state.opened = null;
      log.replaceChildren();
      const ref = answer.summary?.reference;
      say(translate('workbench.started', { id: ref?.id ?? 'e0', cost: costText(ref?.cost) }), 'ok');
      specBox.open = false;
      store();
      showStats();
    } catch (failure) {
      replaceContent(stats, saidNodes(startFailureSaid(message(failure))));
    } finally {
      setBusy(false);
    }
  }

  async function searchMore() {
    if (state.busy || !state.archive) return;
    setBusy(true);
    const total = ROUNDS * ROUND_EVALUATIONS;
    const keptBefore = state.summary?.stats?.kept ?? 0;
    const gathered = [];
    try {
      for (let round = 0; round < ROUNDS; ++round) {
        stats.textContent = translate('workbench.search_progress', { done: round * ROUND_EVALUATIONS, total });
        const s = state.archive.stats ?? {};
        const seed = (Number(s.evaluations) || 0) + (Number(s.duplicates) || 0) + 1;
        const answer = await engine.discoverSearch(state.spec, state.archive, seed, ROUND_EVALUATIONS);
        take(answer);
        gathered.push(...(answer.kept ?? []));
      }
      say(translate('workbench.search_done', { total, kept: (state.summary?.stats?.kept ?? 0) - keptBefore }));
      store();
      if (noveltyOn() && hasNovelty()) {
        for (const id of gathered) {
          try {
            const answer = await engine.discoverNovelty(state.spec, state.archive, id);
            const reading = noveltyReading(answer, { verified: true });
            if (!reading?.flag) continue;
            say(translate('workbench.search_find_said', { id, text: reading.text }), 'find');
            found?.flag?.({
              kind: reading.flag, title: translate('workbench.search_find_title', { id, text: reading.text }), why: reading.why,
              where: translate('workbench.title'), source: entryById(id)?.source ?? '', by: authorOf('mutate'),
            });
          } catch {
            // No reading for this one.
          }
        }
      }
    } catch (failure) {
      say(failedSaid('workbench.search_stopped', failure), 'bad');
      store();
    } finally {
      setBusy(false);
      showStats();
    }
  }

  async function ask() {
    if (state.busy || !state.archive) return;
    if (paused()) {
      say(translate('workbench.paused'), 'bad');
      return;
    }
    const connected = modelNow();
    if (!connected?.propose) {
      say(translate('workbench.needs_model'), 'bad');
      return;
    }
    setBusy(true);
    stats.textContent = translate('workbench.model_proposing');
    try {
      const kept = keptCheapest();
      const proposals = (await connected.propose(state.spec, kept.slice(0, 3), 3)) ?? [];
      if (!proposals.length) {
        say(translate('workbench.model_wrote_none'), 'bad');
      } else {
        const proposer = `model: ${connected.name || 'the model'}`;
        const author = authorOf(proposer);
        for (const { idea, qasm } of proposals) {
          const note = idea ? String(idea) : null;
          const answer = await engine.discoverSubmit(state.spec, state.archive, String(qasm ?? ''), kept[0]?.id ?? null, proposer, note);
          take(answer);
          const who = note ? noteWords(note) : translate('workbench.an_idea');
          const line = outcomeText(answer.outcome, who);
          say(line, line.cls);
          await afterOutcome(answer.outcome, who, String(qasm ?? ''), author);
        }
      }
      store();
    } catch (failure) {
      say(failedSaid('workbench.model_failed', failure), 'bad');
    } finally {
      setBusy(false);
      showStats();
    }
  }

  async function submitDraft() {
    if (state.busy || !state.archive) return;
    setBusy(true);
    const program = text();
    const parent = state.opened && state.opened.source !== program ? state.opened.id : null;
    try {
      const answer = await engine.discoverSubmit(state.spec, state.archive, program, parent, 'person', null);
      take(answer);
      const who = translate('workbench.your_program');
      const line = outcomeText(answer.outcome, who);
      say(line, line.cls);
      await afterOutcome(answer.outcome, who, program, { kind: 'person' });
      store();
    } catch (failure) {
      say(failedSaid('workbench.not_judged', failure), 'bad');
    } finally {
      setBusy(false);
      showStats();
    }
  }

  async function download() {
    if (!state.archive) return;
    const stem = `workbench-${String(state.archive.spec ?? '').slice(0, 8)}-${state.archive.stats?.evaluations ?? 0}`;
    try {
      const path = await save(`${stem}.json`, `${JSON.stringify(state.spec, null, 2)}\n`);
      await save(`${stem}.archive.json`, `${JSON.stringify(state.archive, null, 2)}\n`);
      // The verifier's command line is program text, in every language.
      const [before, after = ''] = translate('workbench.saved', { path }).split('{command}');
      sayNodes([before, element('code', { text: `vop-quantum discover verify ${stem}.json` }), after], 'ok');
    } catch (failure) {
      say(failedSaid('workbench.not_saved', failure), 'bad');
    }
  }

  // ---- taking up again ----
  const fillForm = (spec) => {
    task.value = spec.task === 'equivalent' ? 'equivalent' : 'prepares';
    sizes.value = sizesText(spec.inputs);
    gates.value = (spec.gates ?? []).join(', ');
    conn.value = spec.connectivity === 'line' ? 'line' : 'all';
    for (const [measure, input] of Object.entries(weightInputs)) input.value = String(spec.cost?.[measure] ?? 0);
    axisX.value = spec.axes?.[0] ?? 'two_qubit';
    axisY.value = spec.axes?.[1] ?? 'depth';
  };
  const kept = readStored(storage);
  if (kept && typeof engine?.discoverSearch === 'function') {
    const turn = state.turn;
    engine.discoverSearch(kept.spec, kept.archive, 1, 0).then((answer) => {
      if (turn !== state.turn || state.archive) return;
      state.spec = kept.spec;
      take(answer);
      fillForm(kept.spec);
      specBox.open = false;
      say(translate('workbench.resumed', { n: answer.summary?.stats?.evaluations ?? 0 }));
      showStats();
    }, () => {});
  }

  const setModel = (next) => { assistant = next ?? null; };
  tasteBox?.show();
  return { node, start, searchMore, ask, submitDraft, download, select: selectEntry, setModel, taste: tasteBox };
}
