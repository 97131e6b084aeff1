// The page's main function `mountPage`: chooses the engines, builds the frame, runs the start
// steps of what is built so far, and answers (a promise of) the object published as
// window.caldra. The first start builds much: it is built in turns, each a task of its own
// (`nextTurn`), so that no one task holds the page for long; the program refresh, a language
// switch and the absent engine's switch-off wait until every panel is built.
import { hasDesktopBridge, desktopInvoke } from './bridge.js';
import { DesktopEngine } from './engines/desktop.js';
import { ServiceEngine } from './engines/service.js';
import { guardedEngine } from './engines/absent.js';
import { BrowserEngine } from './engines/browser.js';
import { buildFrame, serviceNamed } from './frame.js';
import { wired } from './wiring.js';
import { statusLine } from './status.js';
import { translate, currentLocale } from './translate.js';
import { createEditor, replacesWholeText } from './editor/editor.js';
import { removesLinesByHand } from './editor/typed_away.js';
import { inputsView, withInputs, inputNames } from './generators/inputs.js';
import { versionsPanel } from './versions/panel.js';
import { handLabel, knowLessonTitles } from './versions/words.js';
import { programPane } from './program/pane.js';
import { circuitPane } from './circuit/pane.js';
import { visualEditor } from './circuit/visual_edit.js';
import { UpdateClient, updateBanner } from './update.js';
import { stepDebugger } from './debugger/step_debugger.js';
import { predictionForm, predictionResult, readPredictionLog } from './generators/predict.js';
import { methodName, whereText } from './results/blocks.js';
import { EXAMPLES } from './run/examples.js';
import { jobSettings } from './run/settings.js';
import { runControls, runFlow } from './run/flow.js';
import { resultPane, resultView } from './run/result_view.js';
import { runStore } from './history/store.js';
import { historyPane } from './history/pane.js';
import { isOtherJob } from './run/same_job.js';
import { draftKeeper } from './program/draft.js';
import { carryStore } from './run/carry.js';
import { targetsPanel } from './device/panel.js';
import { qecPanel } from './qec/pane.js';
import { landscapePane } from './landscape/pane.js';
import { pulsePane } from './pulse/pane.js';
import { FeatureFlags, governPredict, featuresView } from './flags.js';
import { ProposalRules, selectedLines, holdChanges, rulesInForce } from './program/rules.js';
import { heldLines } from './editor/held_lines.js';
import { pageAids } from './aids.js';
import { PREDICT_KEY } from './run/flow.js';
import { workbenchPanel } from './workbench/panel.js';
import { organicSwitch, ORGANIC_NOTE } from './converge/switch.js';
import { convergenceView } from './converge/view.js';
import { tasteStore } from './taste/store.js';
import { alternativesGallery } from './alternatives/gallery.js';
import { coursePanel, courseFromAddress } from './course/panel.js';
import { OPEN_KEY as COURSE_OPEN_KEY } from './course/progress.js';
import { assistantPanel } from './assistant/panel.js';
import { connectedModel } from './assistant/panel_model.js';
import { answersPanel } from './answers/panel.js';
import { CorrectnessRecord } from './answers/record.js';
import { studyLog } from './study/log.js';
import { studyPanel } from './study/panel.js';
import { HardwareEngine, confirmRun, jobsDialog, keepProviderJob, showProviderJob, endedLine } from './engines/hardware.js';
import { saidShown, engineSaid } from './views/engine_words.js';
import { element } from './element.js';

// The page's inline style carries the nonce the shell gave it; libraries that add style
// elements get it from here.
export function readStyleNonce(doc = globalThis.document) {
  const style = doc?.querySelector?.('style[nonce]');
  return style ? style.nonce || style.getAttribute('nonce') || '' : '';
}

function pageStorage() {
  try { return globalThis.localStorage ?? null; } catch { return null; }
}

function tabStorage() {
  try { return globalThis.sessionStorage ?? null; } catch { return null; }
}

// The program a link carries in its fragment (#qasm=...), or null; an empty one is no link.
export function linkedProgram(hash) {
  const text = String(hash ?? '').replace(/^#/, '');
  if (!text) return null;
  try {
    const qasm = new URLSearchParams(text).get('qasm');
    return qasm ? qasm : null;
  } catch {
    return null;
  }
}

function localEngine(root, desktop) {
  if (desktop) return new DesktopEngine(desktopInvoke());
  const data = root.dataset;
  // The worker's default lies next to the page script.
  const workerUrl = data.worker || new URL('worker.js', import.meta.url).href;
  return new BrowserEngine(data.enginePkg, workerUrl, {
    Worker: globalThis.Worker,
    storage: (() => { try { return globalThis.localStorage; } catch { return null; } })(),
    random: globalThis.crypto,
    deviceMemory: globalThis.navigator?.deviceMemory,
  });
}

// A task boundary: what follows runs once the browser has had its turn (input, a frame).
const nextTurn = () => new Promise((resolve) => { setTimeout(resolve, 0); });
// Once the browser has drawn what is built (and so laid it out), or after 50 ms when it draws
// nothing (a hidden window): the program's text then lands in a page already laid out.
const nextFrame = () => new Promise((resolve) => {
  globalThis.requestAnimationFrame?.(() => setTimeout(resolve, 0));
  setTimeout(resolve, 50);
});

export async function mountPage(root) {
  // Set once every panel is built, and once the course is too; until then the callbacks that
  // reach across panels wait.
  let built = false;
  let finished = false;
  let absentPending = false;
  // The module's own evaluation is the first task: the frame, and the first layout with it,
  // come in the next.
  await nextTurn();
  const desktop = hasDesktopBridge();
  // In a plain browser the engine package may be missing: said once, in words, and the
  // controls that need the engine are turned off (see engineAbsent below).
  const noEngineWords = () => translate(serviceNamed(root) ? 'frame.no_engine_service' : 'frame.no_engine');
  const local = desktop ? localEngine(root, desktop) : guardedEngine(localEngine(root, desktop), noEngineWords, () => engineAbsent());
  // The job service, when the page names one: it runs jobs and lists its methods; a program
  // with inputs is instantiated here before it is sent.
  const serviceEngine = serviceNamed(root) ? new ServiceEngine(root.dataset.service) : null;
  let service = null;
  const state = { where: 'local', local, service: null, inFlight: null, last: null, serviceKey: null, signerDid: null, failures: 0 };
  // Read once at start, for the libraries that add style elements (the editor).
  state.styleNonce = readStyleNonce(root.ownerDocument);

  const status = statusLine();
  const storage = pageStorage();
  // A link's program leaves the draft kept here alone until it is edited.
  const linked = linkedProgram(globalThis.location?.hash);
  const draft = draftKeeper(storage, linked);
  const controls = runControls();
  // A change of language reloads the page: what the user has in hand is carried over it.
  const carry = carryStore(tabStorage());
  const keepForSwitch = () => {
    if (!built) return;
    const example = EXAMPLES.find((e) => pane.shows.textContent !== '' && pane.shows.textContent === translate(e.shows));
    carry.keep({
      qasm: editor.text(), fields: settings.fields(), target: device.target() ?? null,
      exampleSet: settings.exampleSet(), example: example?.id ?? null,
    });
  };
  const frame = buildFrame(root, {
    desktop, hasService: Boolean(serviceEngine), statusLine: status.line, examples: controls.examples,
    controls: [controls.predictLabel, controls.run, controls.cancel, controls.later], beforeSwitch: keepForSwitch,
  });
  await nextTurn();

  const chooseWhere = (where) => {
    state.where = where;
    for (const button of frame.where.querySelectorAll('.ca-seg')) {
      const on = button.dataset.where === where;
      button.classList.toggle('on', on);
      button.setAttribute('aria-pressed', on ? 'true' : 'false');
    }
    frame.hw.node.hidden = where !== 'hardware';
    refreshMethods();
    flow?.refreshPlan();
  };
  frame.segments.local.addEventListener('click', () => chooseWhere('local'));
  frame.segments.service.addEventListener('click', () => { if (service) chooseWhere('service'); });

  // Fills the method select once the job settings hold one.
  const refreshMethods = async () => {
    const select = settings.methodSelect;
    const engine = state.where === 'service' && service ? service : local;
    try {
      const listed = (await engine.methods()).methods ?? [];
      const kept = settings.takeWantedMethod() ?? select.value;
      const options = [{ value: 'auto', text: 'auto', title: translate('frame.auto_title') }];
      for (const m of listed) {
        if (m.available === false) continue;
        const name = methodName(m.method);
        options.push({ value: m.method, text: translate('frame.method_reach', { method: name, n: m.max_qubits }) });
      }
      select.replaceChildren(...options.map((o) => {
        const option = document.createElement('option');
        option.value = o.value;
        option.textContent = o.text;
        if (o.title) option.title = o.title;
        return option;
      }));
      select.value = options.some((o) => o.value === kept) ? kept : 'auto';
    } catch {
      // The select stays as it was.
    }
  };

  const settings = jobSettings();
  let flow = null;
  // The Device section closes the job settings; a chosen target turns the noise fields off and,
  // when the target is another, asks for a plan, whose placement the section shows.
  const device = targetsPanel(wired('device', {
    engine: local, desktop, storage, say: status.setStatus,
    changed: (target) => {
      const before = settings.values().target;
      settings.setTarget(target);
      if (target !== before) flow?.schedulePlan();
    },
  }));
  settings.node.append(device.node);
  await nextTurn();

  // The program column and the panels of the run road.
  const show = (name, node) => {
    frame.slots[name].replaceChildren(node);
    frame.slots[name].hidden = false;
  };
  let editor = null;
  let refreshTimer = null;
  let refreshTurn = 0;
  // From an edit until the drawing and its held marks show it, the diagram is aria-busy: the
  // redraw is on its way (assistive technology waits for it, and so can a test).
  let diagram = null;
  const busy = (on) => { if (on) diagram?.setAttribute('aria-busy', 'true'); else diagram?.removeAttribute('aria-busy'); };
  const refreshProgramViews = () => {
    if (!built) return;
    const turn = ++refreshTurn;
    busy(true);
    // The debugger steps again once the drawing is redrawn, so its mark lands on the new one.
    circuit.refresh().then((drawn) => { if (drawn) debug.stale(); return pane.refreshHeld(); }).finally(() => {
      flow?.refreshPlan();
      if (turn === refreshTurn && refreshTimer === null) busy(false);
    });
    draft.write(editor.text());
    aids.stale(editor.text());
  };
  const scheduleRefresh = () => {
    clearTimeout(refreshTimer);
    busy(true);
    refreshTimer = setTimeout(() => { refreshTimer = null; refreshProgramViews(); }, 250);
  };
  const inputs = inputsView(() => { editor?.inputsChanged(); scheduleRefresh(); });
  const engine = withInputs(local, inputs.values, local);
  service = serviceEngine ? withInputs(serviceEngine, inputs.values, local) : null;
  state.service = service;
  // Provider credentials stay with the desktop: a browser has no hardware engine.
  const hardwareEngine = desktop ? new HardwareEngine(desktopInvoke(), (estimate) => confirmRun(estimate, root)) : null;
  const hardware = hardwareEngine ? withInputs(hardwareEngine, inputs.values, local) : null;
  // The switches apply from what this browser keeps, at start and on every change.
  const flags = new FeatureFlags(root, storage);
  // The study log, built once: while the person takes part the flags hold the condition's.
  const study = studyLog({ storage });
  if (study.enrolled) flags.lock(study.state.flags ?? {});
  const rules = new ProposalRules({
    storage,
    selection: () => {
      const cm = editor.view.state;
      const { from, to } = cm.selection.main;
      return selectedLines(from, to, (at) => cm.doc.lineAt(at));
    },
    hold: (a, z) => {
      editor.view.dispatch({ changes: holdChanges(editor.view.state.doc, a, z) });
      status.setStatus(translate('frame.held', { a, z }), 'ok');
    },
    changed: () => pane.refreshHeld(),
  });
  // The versions panel needs the editor, which the pane hosts: the pane reaches it through these.
  let versions = null;
  const versionsLink = {
    busy: () => versions?.busy() ?? false,
    recordPending: () => versions?.record(),
    recordVersion: (by) => versions?.record(by),
    review: (...args) => (versions ? versions.review(...args) : null),
  };
  const pane = programPane({
    desktop, engine: local, setStatus: status.setStatus, inputs, jobSettings: settings, rules, versions: versionsLink,
    markHeld: (ops) => circuit.mark('qc-held', ops), diagram: () => circuit?.diagram,
    openFeatures: () => {
      const features = root.querySelector('#ca-features');
      if (!features) return;
      features.open = true;
      features.scrollIntoView?.({ block: 'center' });
      features.querySelector('summary')?.focus();
    },
  });
  let assistant = null;
  // Made before the pane is in the page: a view made in place reads its selection at once,
  // which lays out the whole page first.
  editor = createEditor(pane.editorHost, {
    onStuck: () => assistant?.stuckNow(), onLintOk: () => assistant?.lintOk(),
    nonce: state.styleNonce, engine, inputs, badge: pane.lintBadge,
    onRun: () => flow?.startRun(), onCancel: () => flow?.cancelRun(), inFlight: () => Boolean(state.inFlight), onDocChanged: scheduleRefresh,
    onEdited: () => versions?.edited(), holdLint: true,
  });
  pane.attach(editor);
  show('program', pane.node);
  await nextTurn();
  // Another program in the editor: what an example set, and the user left alone, goes with it.
  editor.onChange((update) => { if (replacesWholeText(update)) settings.forgetExample(); });
  // Lines the user took away by hand and types again are theirs: that edit is a version at once.
  editor.onChange((update) => { if (removesLinesByHand(update)) versions?.record(); });
  editor.setHeldLines(heldLines);
  // An edit drawn on the diagram replaces the engine's range of the editor's text in one change,
  // so undo takes it back in one step. Refused while a proposal is under review.
  const applyEdit = (answer) => {
    if (versions?.busy()) {
      status.setStatus(translate('frame.choose_first'), 'bad');
      return false;
    }
    const { from_utf16: from, to_utf16: to, insert } = answer?.edit ?? {};
    const length = editor.view.state.doc.length;
    if (!Number.isInteger(from) || !Number.isInteger(to) || from < 0 || from > to || to > length) return false;
    editor.replace({ from, to, insert: String(insert ?? '') });
    return true;
  };
  const visual = visualEditor(wired('visualEdit', { engine, text: editor.text, apply: applyEdit, status: status.setStatus, undo: editor.undo, redo: editor.redo }));
  const circuit = circuitPane(wired('circuit', {
    engine, text: editor.text, inputs, setStatus: status.setStatus, saveFile: pane.saveFile, desktop,
    palette: visual.node, onRedraw: (drawing) => { visual.attach(drawing, drawing.geometry); pane.markHands(); },
    critiqueOn: () => flags.on('critique'), onCritique: (answer) => aids.critique.update(answer),
  }));
  visual.bind(circuit.diagram);
  diagram = circuit.diagram;
  const aids = pageAids(wired('lenses', { engine, circuit, editor, propose: pane.propose, setStatus: status.setStatus, shows: pane.shows, storage }));
  circuit.node.append(aids.critique.node, ...aids.lenses.map((lens) => lens.node));
  show('circuit', circuit.node);
  await nextTurn();
  show('found', aids.found.node);
  // The Workbench checks generators at every size itself: it gets the engine without inputs.
  // Alternatives and the Workbench ask the assistant's model once one is connected.
  const panelModel = () => connectedModel(assistant);
  // The own-way switch and the taste store, built once: the switch holds the model back in the
  // assistant, Alternatives and the Workbench and notes versions; the taste panel stands in
  // the Workbench and orders Alternatives.
  const organic = organicSwitch({ storage });
  const taste = tasteStore(local, { storage });
  const workbench = workbenchPanel(wired('workbench', {
    engine: local, draft: () => editor.text(), model: panelModel, apply: (program, note, author) => pane.propose(program, author, note, { from: 'workbench' }),
    save: (name, body) => pane.saveFile(name, body, 'application/json'), found: aids.found, features: flags, storage, onChoice: study.choice,
    taste, paused: organic.on,
  }));
  show('workbench', workbench.node);
  const debug = stepDebugger(engine, editor.text, () => flow.buildRequest(), inputs.values,
    (answer) => circuit.mark('qc-step', answer?.next ? [answer.next.op] : []));
  show('debugger', debug.node);

  // The run road: the Result pane, the history and the run flow between them.
  const results = resultPane();
  show('result', results.node);
  const store = runStore();
  const view = resultView({
    pane: results, local, desktop, serviceKey: () => state.serviceKey, signerDid: () => state.signerDid,
    predictionResult, downloadJob: (job) => pane.downloadJob(job),
    versions: { handLabel, checkJob: (job) => versions.checkJob(job) },
  });
  const history = historyPane({
    store,
    onOpen: (record) => {
      // The job as it was sent: an answer that signed another request does not fill the fields.
      const took = pane.recordOrigin('an earlier run', () => flow.fillJob(record.sent ?? record.job?.request ?? {}));
      if (!took) return;
      state.last = { job: record.job, where: record.where, took: null, sent: record.sent ?? null };
      view.renderResult(state.last);
      const when = new Date(Number(record.saved) || 0).toLocaleString(currentLocale);
      status.setStatus(translate('frame.from_history', { where: whereText(record.where), when }));
    },
  });
  show('history', history.node);
  await nextTurn();
  // The error-correction pane asks the engine about codes, not about the program.
  show('qec', qecPanel(local).node);
  // The landscape pane runs its own program; the pulse pane the editor's.
  show('landscape', landscapePane(wired('landscape', { engine })).node);
  // The pulse example comes as any example does: recorded as where it came from, not as an edit.
  const loadPulseExample = (text) => {
    const took = pane.recordOrigin('the pulse example', () => editor.setText(text));
    if (took) status.setStatus(translate('frame.pulse_loaded'), 'ok');
    return took;
  };
  show('pulse', pulsePane(wired('pulse', { engine, source: editor.text, load: loadPulseExample })).node);
  let convergence = null;
  // The history of the program: every change a version, proposals only through its review.
  versions = versionsPanel(wired('versions', {
    engine: local, text: editor.text, setText: editor.setText, storage, setStatus: status.setStatus,
    inputs: () => (inputNames(editor.text()).length ? inputs.values() : {}),
    lock: (on) => { editor.setReadOnly(on); pane.editorHost.classList.toggle('ca-locked', on); },
    reviewHost: pane.review, onHands: pane.showHands, save: pane.saveFile, rules: () => rulesInForce(flags, rules),
    taken: () => { if (rules.region()) rules.setRegion(null); },
    editNote: () => (organic.on() ? ORGANIC_NOTE : null), onRender: () => convergence?.show(),
    reviewOpened: pane.reviewOpened, reviewAgain: pane.reviewAgain, reviewClosed: pane.reviewClosed,
  }));
  show('versions', versions.node);
  convergence = convergenceView(wired('convergence', {
    engine: local, history: () => versions.history(), organic,
    inputs: () => (inputNames(editor.text()).length ? inputs.values() : {}),
  }));
  versions.node.append(convergence.node);
  convergence.show();
  // Alternatives: the engine's variants (and a connected model's ideas) for the draft.
  const gallery = alternativesGallery(wired('alternatives', {
    engine, draft: editor.text, model: panelModel, apply: (program, note, by) => pane.propose(program, by, note, { from: 'alternatives' }),
    check: (base, proposed) => local.locks('check', {
      base, proposed, locks: rulesInForce(flags, rules), inputs: inputNames(base).length ? inputs.values() : {},
    }),
    found: aids.found, taste, paused: organic.on, features: flags, onChoice: study.choice,
  }));
  organic.onChange((on) => { if (!on) gallery.resumed(); });
  show('alternatives', gallery.node);
  // The assistant speaks from the engine's tools; the Answer views draw an answer's views from
  // engine calls. Proposals reach the editor only through the Versions review.
  const record = new CorrectnessRecord(local, storage);
  assistant = assistantPanel(wired('assistant', {
    engine, storage, desktop, organic: organic.on, editorText: editor.text, jobRequest: () => flow.buildRequest(), lastJob: () => (isOtherJob(state.last) ? null : state.last?.job ?? null),
    offer: (program, by, note) => pane.propose(program, by, note, { from: 'assistant' }), locale: () => currentLocale, record, save: pane.saveFile,
    locks: () => rulesInForce(flags, rules), asks: { on: () => flags.on('assistant_asks'), held: () => flags.held('assistant_asks') },
  }));
  flags.onChange(assistant.governStance);
  organic.onChange(() => assistant.governStance());
  show('assistant', assistant.node);
  show('answers', answersPanel(local, {
    editorText: editor.text, modelClient: assistant.client, modelName: assistant.modelName, save: pane.saveFile, record,
  }).node);
  flow = runFlow({
    state, controls, settings, editor, results, view, store, history, setStatus: status.setStatus,
    onRan: () => { aids.critique.ran(); assistant.ran(); }, onFailures: (n) => assistant.failures(n),
    recordOrigin: pane.recordOrigin, shows: pane.shows, predictionForm, planNote: circuit.planNote, storage, device,
    attest: () => versions.attest(),
    engines: { local: () => local, engine: () => engine, service: () => service, hardware: () => hardware },
  });
  hardwareRoad();

  // The study panel holds the switches, last in the side column.
  show('study', studyPanel(wired('study', {
    engine: local, log: study, flags, history: () => versions.history(),
    inputs: () => (inputNames(editor.text()).length ? inputs.values() : {}), predictions: () => readPredictionLog(storage),
    signer: () => local.signer(), save: pane.saveFile, organic, features: featuresView(flags),
  })).node);
  governPredict(flags, controls.predictCheck, () => { try { return storage?.getItem(PREDICT_KEY) === '1'; } catch { return false; } });
  flags.apply();
  built = true;
  await nextFrame();

  // Start: what a change of language carried, else the program of a link, else the draft kept
  // here, else the first example.
  const stored = draft.stored();
  const carried = carry.take();
  if (carried) {
    flow.fillJob({ qasm: carried.qasm, target: carried.target ?? null });
    settings.restore(carried.fields);
    settings.markExample(carried.exampleSet ?? null);
    const example = EXAMPLES.find((e) => e.id === carried.example);
    if (example) pane.shows.textContent = translate(example.shows);
  } else if (linked !== null) {
    flow.fillJob({ qasm: linked });
    pane.shows.textContent = translate('frame.from_link');
  } else if (stored) {
    editor.setText(stored);
  } else {
    flow.fillExample(EXAMPLES[0]);
  }
  globalThis.addEventListener?.('pagehide', () => draft.write(editor.text()));
  const began = linked !== null ? versions.begin({ kind: 'origin', name: 'a link' })
    : stored ? versions.begin({ kind: 'person' }, { kind: 'origin', name: 'the draft kept here' })
      : versions.begin({ kind: 'origin', name: `the example ${translate(EXAMPLES[0].title)}` });
  began.catch((error) => status.setStatus(translate('frame.versions_error', { error: error?.message ?? String(error) }), 'bad'));
  // On the desktop the update banner stands before the header; it asks once, 3 s after start.
  if (desktop) {
    const banner = updateBanner(new UpdateClient(desktopInvoke()), status.setStatus);
    root.prepend(banner.node);
    setTimeout(banner.check, 3000);
  }
  refreshMethods();
  history.renderHistory();
  local.signer().then((did) => {
    state.signerDid = did;
    frame.signer.textContent = translate('frame.signs_as', {
      did: String(did).slice(0, 32),
      whose: translate(desktop ? 'frame.key_computer' : 'frame.key_made_browser'),
    });
  }, () => {});

  // The service's description names the key its receipts are signed with; a service that does
  // not answer it is not offered.
  if (serviceEngine) {
    serviceEngine.describe().then((about) => {
      state.serviceKey = typeof about?.receipt_key === 'string' ? about.receipt_key : null;
    }, () => {
      frame.segments.service.disabled = true;
      frame.segments.service.title = translate('frame.service_silent');
      if (state.where === 'service') chooseWhere('local');
    });
  }
  refreshProgramViews();
  editor.forceLint();
  await nextTurn();

  // The course stands above the grid, its button in the top bar before the language select; its
  // hint is asked of the assistant once a model is connected.
  const course = coursePanel(wired('course', {
    engine: local, text: () => editor.text(), setStatus: status.setStatus, storage, locale: currentLocale,
    assistant: assistant.course,
    load: (program, lesson) => {
      const took = pane.recordOrigin(`the lesson ${lesson.id}`, () => editor.setText(program));
      if (took) pane.shows.textContent = translate('frame.lesson_loaded', { title: lesson.title ?? '' });
      return took;
    },
  }));
  knowLessonTitles(course.title);
  frame.header.insertBefore(course.button, frame.header.querySelector('#ca-lang'));
  show('course', course.node);
  const courseAsked = courseFromAddress(globalThis.location?.hash);
  let courseWasOpen = false;
  try { courseWasOpen = storage?.getItem(COURSE_OPEN_KEY) === '1'; } catch { /* closed */ }
  if (courseAsked || courseWasOpen) {
    course.open(true).then(() => {
      if (courseAsked?.lesson && course.has(courseAsked.lesson)) return course.show(courseAsked.lesson);
      return null;
    });
  }

  // The hardware segment, its provider picker, the jobs dialog and the jobs left waiting.
  function hardwareRoad() {
    const providerPage = {
      recordOrigin: pane.recordOrigin, fillJob: (request) => flow.fillJob(request), view, state, setStatus: status.setStatus, store, history,
      // The jobs dialog closes onto the page: the job's result is brought into view.
      reveal: () => results.node.scrollIntoView?.({ block: 'start' }),
    };
    frame.segments.hardware.addEventListener('click', async () => {
      if (!hardware) {
        status.setStatus(translate('hardware.note'));
        return;
      }
      try {
        const providers = await hardware.providers();
        if (!providers.length) {
          status.setStatus(translate('hardware.no_providers'));
          return;
        }
        frame.hw.select.replaceChildren(...providers.map((p) =>
          element('option', { value: String(p.name ?? ''), text: `${p.name ?? ''} (${p.kind ?? ''})` })));
        frame.hw.node.hidden = false;
        hardware.select(frame.hw.select.value);
        chooseWhere('hardware');
      } catch (error) {
        status.setStatus(saidShown(engineSaid(error?.message ?? String(error))), 'bad');
      }
    });
    frame.hw.select.addEventListener('change', () => hardware?.select(frame.hw.select.value));
    frame.hw.jobs.addEventListener('click', () => {
      if (hardware) jobsDialog(hardware, { root, setStatus: status.setStatus, show: (job) => showProviderJob(job, providerPage) });
    });
    if (!hardwareEngine) return;
    const named = (job) => ({ id: String(job?.id ?? ''), provider: String(job?.request?.provider ?? '') });
    // A job that finished after the user cancelled it is kept, and said to have outrun the cancel.
    hardwareEngine.onFinished = (job, despiteCancel = false) => {
      keepProviderJob(job, providerPage).catch(() => {});
      if (despiteCancel) status.setStatus(translate('hardware.finished_after_cancel', named(job)), 'bad');
      else status.setStatus(translate('hardware.finished', named(job)), 'ok');
    };
    hardwareEngine.onEnded = (job) => {
      status.setStatus(saidShown(endedLine(job)), 'bad');
    };
    hardwareEngine.onNotCancelled = (said) => status.setStatus(saidShown(said), 'bad');
    hardwareEngine.resume();
  }

  // Without an engine package the page can still be read and edited: every control that asks
  // the engine is off, and runs go to the service when there is one.
  function engineAbsent() {
    if (!finished) {
      absentPending = true;
      return;
    }
    root.classList.add('ca-no-engine');
    for (const control of root.querySelectorAll('.ca-side button, .ca-side input, .ca-side select, .ca-side textarea, #ca-course-open, [data-panel="course"] button')) {
      control.disabled = true;
    }
    frame.segments.local.disabled = true;
    if (service && !frame.segments.service.disabled) chooseWhere('service');
    else controls.run.disabled = true;
    status.holdTo(noEngineWords());
    status.setStatus(noEngineWords(), 'bad');
  }

  finished = true;
  if (absentPending) engineAbsent();
  // The members of panels not built yet stay empty.
  return {
    view: editor.view, run: () => flow.startRun(), fill: (job) => flow.fillJob(job ?? {}), request: () => flow.buildRequest(),
    gallery, versions, rules, debug, course, propose: pane.propose, workbench, assistant: assistant.course,
  };
}
