// The run flow: the header's run controls (examples, "Predict first", Run, Cancel, Later), the
// job request from the settings, a run on the chosen engine with its result shown and kept in
// the history, and the plan line.
//
// runControls() -> { examples (#ca-example), predictCheck (#ca-predict-first), predictLabel,
//   run (#ca-run), cancel (#ca-cancel), later (#ca-later) }
// runFlow({ state, controls, settings, editor, results, view, store, history, engines, setStatus,
//   predictionForm, critique, attest, onRan, onFailures, planNote, storage, device })
// `device` is the Device section (targetsPanel): a job's target is set there, the plan's
// placement shown there, and a run on the job service takes its target for the service.
//   -> { buildRequest(), fillJob(job), startRun(), runNow(prediction), cancelRun(), refreshPlan(),
//        schedulePlan(), chooseExample(id), fillExample(example) }
import { element } from '../element.js';
import { translate, currentLocale } from '../translate.js';
import { EXAMPLES } from './examples.js';
import { requestFrom, runTitle, settingsProblem, takesHistory } from './request.js';
import { methodNeeds } from './method_needs.js';
import { methodName, durationText, whereText } from '../results/blocks.js';
import { refusalBlocks, failureWords, failureBlocks, cancelledBlocks, runningBlocks, ownTime } from './result_view.js';
import { engineSaid, saidNodes, saidShown, sentence } from '../views/engine_words.js';
import { isOtherJob, membersText } from './same_job.js';

// An example's program as it was loaded is named by the example's title.
const exampleName = (qasm) => {
  const example = EXAMPLES.find((e) => e.job.qasm === qasm);
  return example ? translate(example.title) : '';
};

// How long the run took, as the run's own figure where it has one, else the page's clock from
// sending.
export const runFigure = (job, took) => durationText(ownTime(job)?.ms ?? took);

export const PREDICT_KEY = 'vop.caldra.predict-first';

export function runControls() {
  const examples = element('select', { class: 'ca-select', id: 'ca-example', 'aria-label': translate('frame.examples_label') },
    element('option', { value: '', text: translate('frame.examples') }),
    EXAMPLES.map((e) => element('option', { value: e.id, text: translate(e.title) })));
  const predictCheck = element('input', { type: 'checkbox', id: 'ca-predict-first' });
  const predictLabel = element('label', { class: 'ca-check ca-predict-first', title: translate('frame.predict_title') },
    predictCheck, element('span', { text: translate('frame.predict') }));
  const run = element('button', { type: 'button', class: 'ca-btn ca-primary', id: 'ca-run',
    title: translate('frame.run_title'), text: translate('frame.run') });
  const cancel = element('button', { type: 'button', class: 'ca-btn', id: 'ca-cancel', hidden: true, text: translate('frame.cancel') });
  const later = element('button', { type: 'button', class: 'ca-btn', id: 'ca-later', hidden: true,
    text: translate('hardware.later'), title: translate('hardware.later_title') });
  return { examples, predictCheck, predictLabel, run, cancel, later };
}

const PLAN_CUT = 90;

export function runFlow({
  state, controls, settings, editor, results, view, store, history, engines, setStatus, recordOrigin, shows,
  predictionForm, attest = null, onFailures = () => {}, onRan = () => {}, planNote, storage = null, device = null,
}) {
  const buildRequest = () => {
    const values = settings.values();
    if (device && state.where === 'service') values.target = device.forService();
    return requestFrom({ qasm: editor.text(), ...values });
  };

  // A Shots or Seed field that holds no whole number in its range stops the run before anything
  // is sent: its message in the status line, the field marked. Answers whether it stopped.
  const refused = () => {
    const problem = settingsProblem(settings.values());
    if (!problem) return false;
    settings.refuse?.(problem.field);
    setStatus(problem.message, 'bad');
    return true;
  };

  const fillJob = (job) => {
    editor.setText(typeof job?.qasm === 'string' ? job.qasm : '');
    settings.fill(job ?? {});
    // A job's target goes to the Device section, which opens to show it; a job without one
    // clears the choice.
    if (device) {
      const target = job?.target ?? null;
      if (target) device.node.open = true;
      device.set(target);
    }
  };

  // An example's job fills the fields, which remember what it set (to clear it when another
  // program comes); its sentence shows under the editor.
  const fillExample = (example) => {
    fillJob(example.job);
    settings.markExample?.();
    shows.textContent = translate(example.shows);
  };

  const chooseExample = (id) => {
    const example = EXAMPLES.find((e) => e.id === id);
    if (!example) return false;
    return recordOrigin(`the example ${translate(example.title)}`, () => fillExample(example));
  };
  controls.examples.addEventListener('change', () => {
    const id = controls.examples.value;
    controls.examples.value = '';
    chooseExample(id);
  });

  try { controls.predictCheck.checked = storage?.getItem(PREDICT_KEY) === '1'; } catch { /* defaults apply */ }
  controls.predictCheck.addEventListener('change', () => {
    try { storage?.setItem(PREDICT_KEY, controls.predictCheck.checked ? '1' : '0'); } catch { /* not kept */ }
  });

  // "Wait in the background" is offered only once a job is under way at a provider: while the
  // price is asked there is nothing to leave waiting.
  // While it shows, "Predict first" (read only when a run starts) and the examples (no program is
  // loaded while a job is out) stand aside for it, so the top bar keeps to one row.
  const showRunning = (engine) => {
    controls.run.disabled = Boolean(engine);
    controls.cancel.hidden = !engine;
    controls.later.hidden = true;
    controls.predictLabel.hidden = false;
    controls.examples.hidden = false;
  };
  const offerLater = () => {
    controls.later.hidden = false;
    controls.predictLabel.hidden = true;
    controls.examples.hidden = true;
  };

  const engineFor = () => {
    if (state.where === 'service' && engines.service()) return engines.service();
    if (state.where === 'hardware' && engines.hardware()) return engines.hardware();
    return engines.engine();
  };
  const whereOf = (engine) => engine?.where ?? engines.local().where;

  // A cancel asked while the attestation is awaited has no run to stop yet: the run then does
  // not start.
  let cancelAsked = false;
  async function runNow(prediction = null) {
    if (state.inFlight || refused()) return;
    cancelAsked = false;
    const request = buildRequest();
    request.verdict = true;
    const engine = engineFor();
    const where = whereOf(engine);
    state.inFlight = engine;
    showRunning(engine);
    // What the Result pane showed, put back when the run ends having sent nothing.
    const before = { text: results.badge.textContent, kind: results.badge.className, shown: [...results.area.childNodes] };
    results.setBadge(translate('frame.running'), 'run');
    results.area.replaceChildren(...runningBlocks());
    setStatus(translate('frame.running_on', { where: whereText(where) }));
    try {
      if (attest) {
        try {
          const attestation = await attest(request);
          if (attestation && takesHistory(request)) request.history = attestation;
        } catch {
          // The run goes without an attestation.
        }
        if (cancelAsked) {
          await failed(request, Object.assign(new Error('cancelled'), { unsent: true }), before);
          return undefined;
        }
      }
      // A run is timed from when it is sent: a provider's price dialog is the user's time.
      let started = performance.now();
      try {
        const job = await engine.run(request, (report) => {
          if (report?.sending) started = performance.now();
          if (engine === engines.hardware() && report?.job) offerLater();
          setStatus(engine.progressText ? engine.progressText(report) : translate('frame.on_service', { status: report?.status ?? '' }));
        });
        const took = performance.now() - started;
        // What the service or a provider was sent: its receipt must vouch for that request.
        const sent = engine.sent ?? null;
        state.last = { job, where, took, prediction, sent };
        state.failures = 0;
        onRan(job);
        // The run is done only once its receipt holds: until then the status line says it is
        // being checked, and a receipt that fails says so instead of "Done".
        const figures = { where: whereText(where), took: runFigure(job, took) };
        setStatus(translate('frame.done_checking', figures));
        const shown = view.renderResult(state.last, {
          onChecked: ({ valid, error, other }) => {
            if (state.last?.job !== job) return;
            // Another job's own time is not this run's: the page's clock says how long it took.
            if (other) setStatus(translate('frame.done_other_job', { ...figures, took: durationText(took), members: membersText(other) }), 'bad');
            else if (valid) setStatus(translate('frame.done', figures), 'ok');
            else if (valid === false) setStatus(translate('frame.done_unverified', figures), 'bad');
            else setStatus(translate('frame.done_unchecked', { ...figures, error }), 'bad');
          },
        });
        // The result may lie below the fold of the side column.
        results.node.scrollIntoView?.({ block: 'nearest' });
        const now = Date.now();
        // Another job's answer is kept apart from that job's own record.
        const digest = isOtherJob({ job, sent }) ? null : job?.result?.receipt?.digest;
        await store.saveRun({
          key: digest ? String(digest) : String(now), saved: now, where, title: runTitle(request.qasm, exampleName(request.qasm)), job,
          ...(sent ? { sent } : {}),
        });
        history.renderHistory();
        return shown;
      } catch (error) {
        await failed(request, error, before);
      }
    } finally {
      state.inFlight = null;
      showRunning(null);
    }
    return undefined;
  }

  async function failed(request, error, before = null) {
    const message = error?.message ?? String(error);
    // Nothing was sent: the pane is put back as it was, under its own badge; the status line
    // says the new run was not sent.
    if (error?.unsent && before) {
      results.area.replaceChildren(...before.shown);
      results.badge.textContent = before.text;
      results.badge.className = before.kind;
      setStatus(translate('frame.cancelled_unsent'));
      return;
    }
    if (error?.later) {
      results.setBadge(translate('hardware.queued_badge'), 'run');
      setStatus(message);
      return;
    }
    const cancelled = message === 'cancelled';
    // A run that was under way is not left looking like the previous one's result.
    if (cancelled) results.area.replaceChildren(...cancelledBlocks());
    results.setBadge(translate(cancelled ? 'frame.cancelled_badge' : 'frame.refused'), 'bad');
    // In another language the engine's or the provider's English stands apart from the page's words.
    // A method refused for what the job asks of it says which field to change.
    const said = methodNeeds(message, request)
      ?? (currentLocale === 'en' ? { text: message, engine: null } : (error?.said ?? engineSaid(message)));
    if (cancelled) {
      setStatus(error?.note ?? translate('frame.cancelled'), 'bad');
      return;
    }
    state.failures += 1;
    onFailures(state.failures);
    // A failure at the service or a provider is said as that, where it happened; only a program
    // the engine here refuses too gets the refusal's verdict.
    const failure = error?.at ? failureWords(error, said) : null;
    if (failure) {
      results.setBadge(translate(failure.badge), 'bad');
      setStatus(saidShown(failure.status), 'bad');
      results.area.replaceChildren(...failureBlocks(failure));
    } else {
      setStatus(saidShown(currentLocale === 'en' ? said : sentence('frame.run_failed', {}, 'why', said)), 'bad');
      results.area.replaceChildren(...refusalBlocks(message, null, said));
    }
    let verdict = null;
    try { verdict = await engines.local().verdict({ request, error: message }); } catch { verdict = null; }
    if (!verdict) return;
    if (!failure) results.area.replaceChildren(...refusalBlocks(message, verdict, said));
    else if (verdict.level === 'refused') results.area.replaceChildren(...failureBlocks(failure), ...refusalBlocks(message, verdict, said).slice(1));
  }

  async function startRun() {
    if (state.inFlight || refused()) return undefined;
    if (!controls.predictCheck.checked) return runNow(null);
    let critique = null;
    try { critique = await engines.engine().critique(editor.text()); } catch { critique = null; }
    const width = critique?.ok ? Number(critique.bits) || 0 : 0;
    results.area.replaceChildren(predictionForm({ width, onRun: (prediction) => runNow(prediction ?? null) }));
    results.setBadge(translate('frame.your_prediction'), 'run');
    return undefined;
  }

  const cancelRun = () => {
    if (state.inFlight) cancelAsked = true;
    state.inFlight?.cancel?.();
  };
  controls.run.addEventListener('click', () => { startRun(); });
  controls.cancel.addEventListener('click', cancelRun);
  controls.later.addEventListener('click', () => { state.inFlight?.later?.(); });

  // Only the latest plan writes the note: answers may come back out of order.
  let planTurn = 0;
  async function refreshPlan() {
    const turn = ++planTurn;
    if (!planNote) return;
    if (state.where !== 'local') {
      planNote.textContent = '';
      planNote.removeAttribute('title');
      device?.showPlacement(null);
      return;
    }
    try {
      const plan = await engines.engine().plan(buildRequest());
      if (turn !== planTurn) return;
      planNote.textContent = translate('frame.plan', {
        method: plan.method ? methodName(plan.method) : '', mib: Math.round((Number(plan.memory_bytes) || 0) / 2 ** 20),
      });
      planNote.title = plan.why ?? '';
      device?.showPlacement(plan.target?.placement ?? null, plan.target?.noise ?? null);
    } catch (error) {
      if (turn !== planTurn) return;
      device?.showPlacement(null);
      const message = error?.message ?? String(error);
      const cut = message.length > PLAN_CUT ? `${message.slice(0, PLAN_CUT)}…` : message;
      planNote.replaceChildren(...saidNodes(engineSaid(cut)));
      planNote.title = message;
    }
  }
  let planTimer = null;
  const schedulePlan = () => {
    clearTimeout(planTimer);
    planTimer = setTimeout(refreshPlan, 250);
  };
  settings.node.addEventListener('input', schedulePlan);
  settings.node.addEventListener('change', schedulePlan);

  return { buildRequest, fillJob, startRun, runNow, cancelRun, refreshPlan, schedulePlan, chooseExample, fillExample };
}
