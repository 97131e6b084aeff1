// The page's main function `mountPage`: chooses the engines, builds the frame, runs the start
// steps of what is built so far, and answers the object published as window.caldra.
import { hasDesktopBridge, desktopInvoke } from './bridge.js';
import { DesktopEngine } from './engines/desktop.js';
import { BrowserEngine } from './engines/browser.js';
import { buildFrame } from './frame.js';
import { statusLine } from './status.js';
import { translate } from './translate.js';
import { createEditor } from './editor/editor.js';
import { inputsView, withInputs } from './generators/inputs.js';
import { programPane } from './program/pane.js';
import { circuitPane } from './circuit/pane.js';
import { stepDebugger } from './debugger/step_debugger.js';

// The page's inline style carries the nonce the shell gave it; libraries that add style
// elements get it from here.
export function readStyleNonce(doc = globalThis.document) {
  const style = doc?.querySelector?.('style[nonce]');
  return style ? style.nonce || style.getAttribute('nonce') || '' : '';
}

// The first example, the program of a fresh start.
const BELL = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n';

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

export function mountPage(root) {
  const desktop = hasDesktopBridge();
  const local = localEngine(root, desktop);
  // The job-service client (for root.dataset.service) is not in this build: with no service
  // engine the segment stays disabled and no service is asked anything.
  const service = null;
  const state = { where: 'local', local, service, inFlight: null, last: null, serviceKey: null, signerDid: null, failures: 0 };
  // Read once at start, for the libraries that add style elements (the editor).
  state.styleNonce = readStyleNonce(root.ownerDocument);

  const status = statusLine();
  const frame = buildFrame(root, { desktop, hasService: Boolean(service), statusLine: status.line });

  const chooseWhere = (where) => {
    state.where = where;
    for (const button of frame.where.querySelectorAll('.ca-seg')) {
      const on = button.dataset.where === where;
      button.classList.toggle('on', on);
      button.setAttribute('aria-pressed', on ? 'true' : 'false');
    }
    refreshMethods();
  };
  frame.segments.local.addEventListener('click', () => chooseWhere('local'));
  frame.segments.service.addEventListener('click', () => { if (service) chooseWhere('service'); });

  // Fills the method select once the job settings hold one.
  const refreshMethods = async () => {
    const select = root.querySelector('#ca-method');
    if (!select) return;
    const engine = state.where === 'service' && service ? service : local;
    try {
      const listed = (await engine.methods()).methods ?? [];
      const kept = select.value;
      const options = [{ value: 'auto', text: 'auto', title: translate('frame.auto_title') }];
      for (const m of listed) {
        if (m.available === false) continue;
        const name = translate(`method.${m.method}`);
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

  refreshMethods();
  local.signer().then((did) => {
    state.signerDid = did;
    frame.signer.textContent = translate('frame.signs_as', {
      did: String(did).slice(0, 32),
      whose: translate(desktop ? 'frame.key_computer' : 'frame.key_made_browser'),
    });
  }, () => {});

  // The program column and the panels of the run road.
  const show = (name, node) => {
    frame.slots[name].replaceChildren(node);
    frame.slots[name].hidden = false;
  };
  let editor = null;
  let refreshTimer = null;
  // The debugger re-steps after the redraw, so its step mark lands on the new drawing.
  const refreshProgramViews = () => {
    circuit.refresh().then((drawn) => { if (drawn) debug.stale(); });
  };
  const scheduleRefresh = () => {
    clearTimeout(refreshTimer);
    refreshTimer = setTimeout(refreshProgramViews, 250);
  };
  const inputs = inputsView(() => { editor?.inputsChanged(); scheduleRefresh(); });
  const engine = withInputs(local, inputs.values, local);
  const pane = programPane({ desktop, engine: local, setStatus: status.setStatus, inputs });
  show('program', pane.node);
  editor = createEditor(pane.editorHost, {
    nonce: state.styleNonce, engine, inputs, badge: pane.lintBadge,
    onRun: () => {}, onCancel: () => {}, inFlight: () => Boolean(state.inFlight), onDocChanged: scheduleRefresh,
  });
  pane.attach(editor);
  const circuit = circuitPane({ engine, text: editor.text, inputs, setStatus: status.setStatus, saveFile: pane.saveFile, desktop });
  show('circuit', circuit.node);
  const debug = stepDebugger(engine, editor.text, () => ({ qasm: editor.text() }), inputs.values,
    (answer) => circuit.mark('qc-step', answer?.next ? [answer.next.op] : []));
  show('debugger', debug.node);

  editor.setText(BELL);
  refreshProgramViews();
  editor.forceLint();

  // The members of panels not built yet stay empty.
  return {
    view: editor.view, run: null, fill: null, request: null, gallery: null, versions: null, rules: null,
    debug, course: null, propose: null,
  };
}
