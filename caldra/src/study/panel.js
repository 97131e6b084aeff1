// The Study pane: load a sealed protocol, see what it studies, take part under the condition
// the engine assigns from the signer's key (the feature flags locked to it), keep choices,
// probe answers and ownership answers in this browser, show the engine's measures of the record
// and export it sealed with the user's key. Texts from a protocol or the engine go in as text.
//
// studyPanel({ engine, log, flags, history, inputs, predictions, signer, save, organic,
//   features }) -> { node, show }
import { element, replaceContent } from '../element.js';
import { translate, translateIn, currentLocale } from '../translate.js';
import { engineSaid, evaluationSaid, saidNodes, sentence, engineWords } from '../views/engine_words.js';

export const STUDY_MEASURES = [
  ['quality', (m) => m.quality?.share],
  ['quality_trend', (m) => m.quality?.trend],
  ['selection', (m) => m.selection?.rate],
  ['calibration_off', (m) => m.calibration?.mean_off],
  ['calibration_slope', (m) => m.calibration?.slope],
  ['unassisted', (m) => m.unassisted?.mean],
  ['ownership', (m) => m.ownership?.mean],
  ['authorship', (m) => m.authorship],
  ['novelty', (m) => m.novelty?.mean],
  ['diversity', (m) => m.diversity?.vendi],
  ['convergence', (m) => m.convergence?.share],
];

const count = (one, many, n) => translate(n === 1 ? one : many, { n });
const present = (v) => v !== undefined && v !== null;
const shown = (v) => (present(v) ? String(v) : '—');

// The detail of a measure's row: its count, when the engine gave one that is not zero.
function measureDetail(name, m) {
  const counted = (n, text) => (Number.isFinite(n) && n !== 0 ? text() : '');
  switch (name) {
    case 'quality': return m.quality ? translate('study.of_edits', { n: m.quality.improved, of: m.quality.edits }) : '';
    case 'selection': return counted(m.selection?.choices, () => translate('study.of_choices', {
      n: m.selection.best_taken, of: m.selection.choices, chance: shown(m.selection.chance),
    }));
    case 'calibration_off': return counted(m.calibration?.predictions, () => count('study.prediction_one', 'study.predictions', m.calibration.predictions));
    case 'unassisted': return counted(m.unassisted?.probes, () => count('study.probe_one', 'study.probes', m.unassisted.probes));
    case 'ownership': return counted(m.ownership?.answers, () => count('study.answer_one', 'study.answers', m.ownership.answers));
    case 'diversity': return counted(m.diversity?.designs, () => count('study.design_one', 'study.designs', m.diversity.designs));
    default: return '';
  }
}

export function measuresTable(measures) {
  const rows = STUDY_MEASURES.map(([name, value]) => element('tr', { 'data-measure': name },
    element('th', { scope: 'row', text: translate(`study.measure_${name}`) }),
    element('td', { class: 'num', text: shown(value(measures)) }),
    element('td', { class: 'ca-note', text: measureDetail(name, measures) })));
  return element('table', { class: 'ca-table ca-study-measures', id: 'ca-study-measures' }, element('tbody', {}, rows));
}

const newestVersion = (history) => {
  const list = history?.versions;
  return Array.isArray(list) && list.length ? (list[list.length - 1]?.id ?? null) : null;
};

// A probe has one size and no inputs, so the engine's failure starts with an empty place
// ("at : different (shape): …"): that place says nothing and is left out.
export const failureText = (failure) => evaluationSaid(failure, { english: true }).text;

// A probe's task in the page's words where the tables know the probe, else the engine's text,
// marked as English in another locale.
// The page knows a task by its English: a task the engine words otherwise stays the engine's.
export function taskWords(probe, locale = currentLocale) {
  const task = String(probe?.task ?? '');
  const key = `study.task_${probe?.probe}`;
  if (locale === 'en' || !task) return [task];
  if (translateIn('en', key) === task) return [translateIn(locale, key)];
  return [engineWords(task)];
}

// A probe's score line, the engine's leftover apart after it.
export function scoreSaid(scored) {
  if (scored?.verified) {
    return { text: translate('study.verified', { score: shown(scored.score), cost: shown(scored.cost), reference: shown(scored.reference_cost) }), engine: null };
  }
  return sentence('study.not_verified', {}, 'failure', evaluationSaid(scored?.failure));
}

const messageSaid = (error) => engineSaid(error?.message ?? String(error));

export function studyPanel({
  engine, log, flags, history = () => null, inputs = () => ({}), predictions = () => [], signer = () => engine.signer(),
  save, organic = null, features = null,
}) {
  const fileInput = element('input', { type: 'file', id: 'ca-study-file', accept: '.json,application/json', hidden: true, 'aria-hidden': 'true' });
  const load = element('button', { class: 'ca-btn ca-small', id: 'ca-study-load', type: 'button', text: translate('study.load'), onclick: () => fileInput.click() });
  const status = element('p', { class: 'ca-note', id: 'ca-study-status' });
  const offer = element('div', { class: 'ca-study-offer', id: 'ca-study-offer' });
  const keepBox = element('input', { type: 'checkbox', id: 'ca-study-keep' });
  const keepSwitch = element('label', { class: 'ca-check' }, keepBox, element('span', { text: translate('study.keep') }));
  const tools = element('div', { class: 'ca-study-tools', id: 'ca-study-tools' });
  const out = element('div', { class: 'ca-study-out', id: 'ca-study-out' });
  const body = element('div', { class: 'ca-study-body' }, status, offer, keepSwitch, tools, out, features);
  const node = element('section', { class: 'ca-pane ca-study', 'aria-labelledby': 'ca-study-h' },
    element('div', { class: 'ca-head' }, element('h2', { id: 'ca-study-h', text: translate('study.title') }),
      element('div', { class: 'ca-grow' }), load, fileInput),
    body);
  const empty = (error) => element('p', { class: 'ca-empty' }, saidNodes(messageSaid(error)));
  const button = (key, id, onclick, extra = '') => element('button', { class: `ca-btn ca-small${extra}`, id, type: 'button', text: translate(key), onclick });

  const record = () => ({
    protocol: log.state.digest, condition: log.state.condition, flags: log.state.flags, history: history(),
    inputs: inputs(), predictions: predictions(), choices: log.state.choices, probes: log.state.probes,
    ownership: log.state.ownership,
  });

  const show = () => {
    const s = log.state;
    keepBox.checked = s.keeping;
    keepSwitch.hidden = log.enrolled;
    status.textContent = log.enrolled
      ? translate('study.enrolled', { study: s.study ?? '', condition: s.condition ?? '' })
      : translate('study.intro');
    tools.hidden = !s.keeping;
    if (!s.keeping) { tools.replaceChildren(); return; }
    const kept = translate('study.kept', {
      choices: count('study.choice_one', 'study.choices', s.choices.length),
      probes: count('study.probe_one', 'study.probes', s.probes.length),
      answers: count('study.answer_one', 'study.answers', s.ownership.length),
    });
    const actions = [button('study.own', 'ca-study-own', askOwnership), button('study.probe', 'ca-study-probe', probeTask),
      button('study.my_record', 'ca-study-record', myRecord)];
    if (log.enrolled) actions.push(button('study.export', 'ca-study-export', exportRecord), button('study.leave', 'ca-study-leave', leave));
    if (s.choices.length || s.probes.length || s.ownership.length) {
      actions.push(button('study.forget', 'ca-study-forget', () => { log.forget(); out.replaceChildren(); show(); }));
    }
    tools.replaceChildren(element('p', { class: 'ca-note', text: kept }), element('div', { class: 'ca-actions' }, actions));
  };

  const openProtocol = async (text) => {
    try {
      const sealed = JSON.parse(text);
      const opened = await engine.study('open_protocol', { sealed });
      const participant = await signer();
      if (typeof participant !== 'string' || !participant) throw new Error('no signer');
      const assignment = await engine.study('assign', { sealed, participant });
      const protocol = opened.protocol ?? {};
      const digest = String(opened.digest ?? '');
      const primary = typeof protocol.primary === 'string'
        ? (STUDY_MEASURES.some(([n]) => n === protocol.primary) ? translate(`study.measure_${protocol.primary}`) : protocol.primary) : '';
      const hypotheses = Array.isArray(protocol.hypotheses) ? protocol.hypotheses : [];
      offer.replaceChildren(
        element('h3', { class: 'ca-study-name', text: String(protocol.study ?? '') }),
        element('p', { class: 'ca-note', text: translate('study.hypotheses') }),
        element('ul', { class: 'ca-study-hyp' }, hypotheses.map((h) => element('li', { text: String(h) }))),
        element('p', { class: 'ca-note', text: translate('study.compares', {
          n: Array.isArray(protocol.conditions) ? protocol.conditions.length : 0, primary, digest: digest.slice(0, 16),
        }) }),
        element('div', { class: 'ca-actions' },
          button('study.join', 'ca-study-join', () => {
            log.join(sealed, digest, String(protocol.study ?? ''), assignment);
            flags?.lock(log.state.flags ?? {});
            offer.replaceChildren();
            show();
          }, ' ca-primary'),
          button('study.not_now', 'ca-study-not-now', () => offer.replaceChildren())));
    } catch (error) {
      offer.replaceChildren(element('p', { class: 'ca-empty' }, saidNodes(sentence('study.not_protocol', {}, 'error', messageSaid(error)))));
    }
  };

  fileInput.addEventListener('change', async () => {
    const file = fileInput.files?.[0];
    fileInput.value = '';
    if (!file) return;
    let text = '';
    try { text = await file.text(); } catch (error) { text = ''; }
    await openProtocol(text);
  });
  keepBox.addEventListener('change', () => { log.setKeeping(Boolean(keepBox.checked)); show(); });

  function leave() {
    log.leave();
    flags?.unlock();
    out.replaceChildren(element('p', { class: 'ca-note', text: translate('study.left') }));
    show();
  }

  async function askOwnership() {
    let items;
    try { items = await engine.study('ownership_items', {}); } catch { return; }
    if (!Array.isArray(items)) return;
    const selects = items.map((statement, i) => element('select', { class: 'ca-input ca-small', id: `ca-own-${i}`, 'aria-label': String(statement) },
      element('option', { value: '', text: '–' }),
      [1, 2, 3, 4, 5, 6, 7].map((n) => element('option', { value: String(n), text: String(n) }))));
    const saveButton = element('button', { class: 'ca-btn ca-small', id: 'ca-own-save', type: 'button', text: translate('study.save_answers') });
    saveButton.addEventListener('click', () => {
      const answers = selects.map((s) => Number(s.value));
      if (selects.some((s) => s.value === '')) { saveButton.textContent = translate('study.answer_all'); return; }
      log.ownership({ items: answers, program: newestVersion(history()) });
      out.replaceChildren(element('p', { class: 'ca-note', id: 'ca-own-saved', text: translate('study.saved_answers') }));
      show();
    });
    out.replaceChildren(
      element('p', { class: 'ca-note', text: translate('study.own_scale') }),
      element('ol', { class: 'ca-own' }, items.map((statement, i) => element('li', {}, element('span', { text: String(statement) }), selects[i]))),
      saveButton);
  }

  async function probeTask() {
    let probes;
    try { probes = await engine.study('probes', {}); } catch { return; }
    if (!Array.isArray(probes) || !probes.length) return;
    const done = new Set(log.state.probes.map((p) => p?.probe));
    const wasOn = organic ? organic.on() : false;
    organic?.set(true);
    const pick = element('select', { class: 'ca-input ca-small', id: 'ca-probe-pick', 'aria-label': translate('study.which_probe') },
      probes.map((p) => element('option', { value: String(p.probe), text: String(p.probe) + (done.has(p.probe) ? translate('study.done_before') : '') })));
    const task = element('p', { class: 'ca-study-task', id: 'ca-probe-task' });
    const answer = element('textarea', {
      class: 'ca-input ca-probe-answer', id: 'ca-probe-answer', rows: 7, spellcheck: 'false',
      'aria-label': translate('study.answer_label'), placeholder: 'OPENQASM 3.0;\nqubit[2] q;\n…',
    });
    const result = element('p', { class: 'ca-note', id: 'ca-probe-result' });
    const choose = () => {
      const chosen = probes.find((p) => String(p.probe) === pick.value) ?? probes[0];
      replaceContent(task, taskWords(chosen));
      result.textContent = '';
    };
    pick.addEventListener('change', choose);
    const score = async () => {
      const probe = pick.value;
      const source = answer.value;
      try {
        const scored = await engine.study('score_probe', { probe, qasm: source });
        log.probe({ probe, source });
        replaceContent(result, saidNodes(scoreSaid(scored)));
        show();
      } catch (error) {
        replaceContent(result, saidNodes(messageSaid(error)));
      }
    };
    const close = () => { organic?.set(wasOn); out.replaceChildren(); };
    out.replaceChildren(
      element('p', { class: 'ca-note', text: translate('study.probe_note') }),
      element('div', { class: 'ca-row' }, pick),
      task,
      answer,
      element('div', { class: 'ca-actions' }, button('study.score', 'ca-probe-score', score), button('study.close', 'ca-probe-close', close)),
      result);
    choose();
  }

  async function myRecord() {
    try {
      const measures = await engine.study('measure', { record: record() });
      out.replaceChildren(measuresTable(measures ?? {}), element('p', { class: 'ca-note', text: translate('study.measures_note') }));
    } catch (error) {
      out.replaceChildren(empty(error));
    }
  }

  async function exportRecord() {
    try {
      const sealed = await engine.study('seal_record', { record: record() });
      const participant = String(sealed?.record?.participant ?? '');
      const where = await save(`study-record-${participant.slice(-12)}.json`, `${JSON.stringify(sealed, null, 2)}\n`, 'application/json');
      out.replaceChildren(element('p', { class: 'ca-note', id: 'ca-study-exported', text: translate('study.exported', { where: String(where ?? '') }) }));
    } catch (error) {
      out.replaceChildren(empty(error));
    }
  }

  show();
  return { node, show };
}
