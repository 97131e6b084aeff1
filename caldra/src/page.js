// The page's main function `mountPage`: chooses the engines, builds the frame, runs the start
// steps of what is built so far, and answers the object published as window.caldra.
import { hasDesktopBridge, desktopInvoke } from './bridge.js';
import { DesktopEngine } from './engines/desktop.js';
import { BrowserEngine } from './engines/browser.js';
import { buildFrame } from './frame.js';
import { statusLine } from './status.js';
import { translate } from './translate.js';

// The page's inline style carries the nonce the shell gave it; libraries that add style
// elements get it from here.
export function readStyleNonce(doc = globalThis.document) {
  const style = doc?.querySelector?.('style[nonce]');
  return style ? style.nonce || style.getAttribute('nonce') || '' : '';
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

  // The members stay empty until their panels are built into the frame.
  return {
    view: null, run: null, fill: null, request: null, gallery: null, versions: null, rules: null, debug: null,
    course: null, propose: null,
  };
}
