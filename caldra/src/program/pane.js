// The program pane: its head (the lint badge, Open, Save, Copy link), the shows line, the review
// region, the editor host, the generator inputs and the job settings; and the paths by which a
// change that is not the user's typing enters the editor.
//
// programPane({ desktop, engine, setStatus, inputs, jobSettings, versions, rules, markHeld, diagram }) ->
//   { node, editorHost (#ca-editor), lintBadge (#ca-lint), shows (#ca-shows), review (#ca-review),
//     attach(editor), recordOrigin(name, change) -> bool, saveFile(name, text, type) -> path or name,
//     downloadFile(name, text, type), downloadJob(job), copyLink(), open(file),
//     propose(program, by, note, options) -> outcome or null, refreshHeld(), showHands(record), markHands(),
//     reviewOpened({ merge, by, from }), reviewAgain(), reviewClosed() }
// `engine` is the unwrapped local engine (convert, saveProgram, saveJob, locks). `versions`, when
// the versions panel exists, offers busy(), recordPending(), recordVersion(by) and
// review(program, by, note, options); without it every change is made at once, and propose,
// which needs its review, declines. `rules` is the rules view (its node stands above the job
// settings; refreshHeld tells it how many regions are held) and markHeld(ops) marks the held
// operations on the diagram. The hands of a blame record go to the editor's gutter and, per
// gate, to the diagram (`diagram()`), only while the record describes the editor's text.
// A review that opens is brought into view with the focus on it, and the status line says what
// waits there (`from` names the offering panel); once it is over the editor has the focus again,
// so Ctrl+Z takes back what was taken.
import { element } from '../element.js';
import { translate, pluralKey } from '../translate.js';
import { inputNames } from '../generators/inputs.js';
import { formatOf, FORMAT_NAMES, conversionRequest, openedFromText, jobFileName, programLink } from './files.js';
import { markDrawing } from '../circuit/draw.js';
import { handsGutter, handMarkerSet } from '../editor/hands.js';
import { HANDS, handLabel, whoText } from '../versions/words.js';

const WAITS = { assistant: 'versions.waits_assistant', alternatives: 'versions.waits_alternatives', workbench: 'versions.waits_workbench' };

// The status line's sentence for a review that opened.
export function reviewWaits({ merge = null, by = null, from = null } = {}) {
  if (merge) return translate('versions.waits_merge', { id: merge });
  return WAITS[from] ? translate(WAITS[from]) : translate('versions.waits', { who: whoText(by ?? { kind: 'person' }) });
}

export function downloadFile(name, text, type) {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = element('a', { href: url, download: name, hidden: true });
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 0);
}

export const NO_VERSIONS = 'a proposal needs the Versions panel, which this build does not have yet';

export function programPane({
  desktop = false, engine, setStatus = () => {}, inputs, jobSettings, versions = null, rules = null, markHeld = () => {},
  diagram = () => null, openFeatures = null,
} = {}) {
  const lintBadge = element('span', { class: 'ca-badge', id: 'ca-lint', text: '…' });
  const heading = element('h2', { id: 'ca-program-h', text: translate('frame.program') });
  const button = (key, extra = {}) => element('button', { class: 'ca-btn ca-small', type: 'button', text: translate(key), ...extra });
  const openButton = button('frame.open', { id: 'ca-open' });
  const saveButton = button('frame.save', { id: 'ca-save' });
  const linkButton = button('frame.copy_link', { id: 'ca-copy-link', title: translate('frame.copy_link_title') });
  const fileInput = element('input', {
    type: 'file', id: 'ca-open-file', accept: '.qasm,.ll,.qir,.jeff,.txt,text/plain', hidden: true, 'aria-hidden': 'true', tabindex: '-1',
  });
  // The feature switches live in the Study pane at the foot of the page: this is the way there.
  const featuresButton = openFeatures ? button('frame.features_open', {
    id: 'ca-features-open', title: translate('frame.features_open_title'), 'aria-controls': 'ca-features', onclick: () => openFeatures(),
  }) : null;
  const head = element('div', { class: 'ca-head' }, heading, lintBadge, element('span', { class: 'ca-grow' }),
    openButton, saveButton, linkButton, featuresButton, fileInput);
  const shows = element('p', { class: 'ca-shows', id: 'ca-shows' });
  const review = element('div', {
    class: 'ca-review', id: 'ca-review', hidden: true, role: 'region', 'aria-label': translate('frame.review_label'), tabindex: '-1',
  });
  const editorHost = element('div', { class: 'ca-editor', id: 'ca-editor' });
  const node = element('section', { class: 'ca-pane ca-program', 'aria-labelledby': 'ca-program-h' },
    head, shows, review, editorHost, inputs?.node, rules?.node, jobSettings?.node);

  let editor = null;
  const text = () => editor?.text() ?? '';

  const recordOrigin = (name, change) => {
    if (versions?.busy?.()) {
      setStatus(translate('frame.choose_first'), 'bad');
      return false;
    }
    versions?.recordPending?.();
    change();
    versions?.recordVersion?.({ kind: 'origin', name });
    return true;
  };

  const open = async (file) => {
    const format = formatOf(file.name);
    if (format === 'text') {
      const program = await file.text();
      if (recordOrigin(`the file ${file.name}`, () => editor.setText(program))) {
        shows.textContent = translate('frame.opened', { name: file.name });
      }
      return;
    }
    let answer;
    try {
      const request = format === 'jeff'
        ? conversionRequest(format, { bytes: new Uint8Array(await file.arrayBuffer()) })
        : conversionRequest(format, { text: await file.text() });
      answer = await engine.convert(request);
    } catch (failure) {
      answer = { error: failure?.message ?? String(failure) };
    }
    if (answer?.error || typeof answer?.program !== 'string') {
      const error = answer?.error ?? 'the conversion gave no program';
      setStatus(translate('frame.open_refused', { name: file.name, format: FORMAT_NAMES[format], error }), 'bad');
      return;
    }
    if (recordOrigin(`the file ${file.name}`, () => editor.setText(answer.program))) {
      shows.textContent = openedFromText(file.name, format, answer);
    }
  };

  const saveFile = async (name, body, type) => {
    if (desktop && engine?.saveProgram) return (await engine.saveProgram(name, body)).path;
    downloadFile(name, body, type);
    return name;
  };

  const save = async () => {
    try {
      if (desktop && engine?.saveProgram) {
        const { path } = await engine.saveProgram('program.qasm', text());
        setStatus(translate('frame.saved', { path }), 'ok');
      } else {
        downloadFile('program.qasm', text(), 'text/plain');
      }
    } catch (failure) {
      setStatus(failure?.message ?? String(failure), 'bad');
    }
  };

  const downloadJob = async (job) => {
    const name = jobFileName(job);
    if (desktop && engine?.saveJob) {
      const { path } = await engine.saveJob(name, job);
      setStatus(translate('frame.saved', { path }), 'ok');
      return path;
    }
    downloadFile(name, `${JSON.stringify(job, null, 2)}\n`, 'application/json');
    setStatus(translate('frame.saved_job', { name }), 'ok');
    return name;
  };

  const copyLink = async () => {
    const clipboard = globalThis.navigator?.clipboard;
    if (!clipboard?.writeText) return;
    const link = programLink(globalThis.location.href, text());
    try {
      await clipboard.writeText(link);
      setStatus(translate('frame.copied'), 'ok');
    } catch {
      setStatus(link);
    }
  };

  // Every proposal goes through the versions panel's review; without it none takes place.
  const propose = async (program, by, note, options) => {
    if (versions?.busy?.()) {
      if (waiting) reviewAgain(); else setStatus(translate('frame.choose_first'), 'bad');
      return null;
    }
    if (!versions?.review) {
      setStatus(translate('frame.versions_error', { error: NO_VERSIONS }), 'bad');
      return null;
    }
    const who = by ?? { kind: 'person' };
    const outcome = await versions.review(program, who, note ?? null, options ?? {});
    if (!outcome) return null;
    shows.textContent = note ?? '';
    const stops = outcome.blocked > 0 ? translate('frame.blocked', { n: outcome.blocked }) : '';
    setStatus(translate(outcome.accepted > 0 ? pluralKey('frame.took', outcome.offered) : 'frame.took_none', {
      accepted: outcome.accepted, offered: outcome.offered, who: whoText(who), stops, version: outcome.version,
    }), 'ok');
    return outcome;
  };

  // The waiting sentence goes with the review it names.
  let waiting = false;
  const reviewOpened = (info) => {
    review.scrollIntoView?.({ block: 'nearest' });
    review.focus?.({ preventScroll: true });
    setStatus(reviewWaits(info));
    waiting = true;
  };
  // An offer pressed while a review waits: the waiting review comes back into view instead.
  const reviewAgain = () => {
    review.scrollIntoView?.({ block: 'nearest' });
    review.focus?.({ preventScroll: true });
    setStatus(translate('versions.still_waits'), 'bad');
  };
  const reviewClosed = () => {
    if (waiting) setStatus('');
    waiting = false;
    editor?.focus?.();
  };

  // The hands record kept for the marks; one for a text since changed marks nothing.
  let hands = null;
  const handsFit = () => Boolean(hands) && hands.source === text();
  const markHands = () => {
    const container = diagram();
    if (!container) return;
    const gates = handsFit() && Array.isArray(hands.gates) ? hands.gates : [];
    container.classList.toggle('ca-by-hand', gates.length > 0);
    for (const hand of HANDS) markDrawing(container, `qc-by-${hand}`, gates.flatMap((h, op) => (h === hand ? [op] : [])));
  };
  const showHands = (record) => {
    hands = record ?? null;
    if (editor?.setHandsGutter) {
      if (!handsFit()) {
        editor.setHandsGutter(null);
        editor.setHandMarkers(null);
      } else {
        editor.setHandsGutter(handsGutter);
        editor.setHandMarkers(handMarkerSet(editor.view.state.doc, hands.lines, handLabel));
      }
    }
    markHands();
  };

  // The held operations of the text as it stands; an answer for a text since edited is dropped,
  // and a failure counts as no answer.
  const refreshHeld = async () => {
    const source = text();
    let answer = null;
    try {
      const given = inputNames(source).length ? inputs?.values?.() ?? {} : {};
      answer = await engine.locks('held', { source, inputs: given });
    } catch {
      answer = null;
    }
    if (text() !== source) return;
    markHeld(answer?.ops ?? []);
    rules?.show(Array.isArray(answer?.held) ? answer.held.length : 0);
  };

  openButton.addEventListener('click', () => fileInput.click());
  fileInput.addEventListener('change', () => {
    const file = fileInput.files?.[0];
    if (!file) return;
    // Cleared, so that choosing the same file again fires a change.
    fileInput.value = '';
    open(file);
  });
  saveButton.addEventListener('click', save);
  linkButton.addEventListener('click', copyLink);

  return {
    node, editorHost, lintBadge, shows, review,
    attach(attached) {
      editor = attached;
      // The shows line speaks of the program as loaded: any edit empties it.
      editor.onChange?.(() => { shows.textContent = ''; });
    },
    recordOrigin, saveFile, downloadFile, downloadJob, copyLink, open,
    propose, refreshHeld, reviewOpened, reviewAgain, reviewClosed,
    showHands, markHands,
  };
}
