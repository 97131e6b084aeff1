// The step debugger ("Step through"): the program stepped on the engine, with the state at each
// step and the tree of its branches.
//
// stepDebugger(engine, text, request, inputs, onStep) -> { node, stale(), answer() }
//   engine: its `debug`; text(): the program; request(): the run request (its `noise`); inputs():
//   the input values; onStep(answer) after each step shown. stale() tells it the program changed.
// Only the answer to the latest step request is shown; branch answers are cached by program,
// noise and inputs.
import { element } from '../element.js';
import { translate } from '../translate.js';
import { inputNames } from '../generators/inputs.js';
import { fixed } from './numbers.js';
import { amplitudeTable, qubitFigures, reducedMatrix, noiselessOverlay } from './state_views.js';
import { branchView } from './branch_tree.js';

export { stateDisk, blochSphere, amplitudeTable, qubitFigures, reducedMatrix, noiselessOverlay } from './state_views.js';
export { fixed, signed } from './numbers.js';

const MAX_PROBED = 6;
const SLIDER_QUIET_MS = 60;

// The texts of a step answer that the pane shows in its lines.
export function pathText(answer) {
  const outcomes = answer.outcomes ?? [];
  const decisions = answer.decisions ?? [];
  const last = decisions[decisions.length - 1];
  let read = '';
  if (last && Number(last.position) + 1 === Number(answer.position)) {
    const by = last.by === 'recorded' ? 'by_recorded' : last.by === 'likelier' ? 'by_likelier' : 'by_certain';
    read = translate('debugger.just_now', {
      kind: last.kind, qubit: last.qubit, line: last.line ? translate('debugger.line', { line: last.line }) : '',
      outcome: last.outcome, p: fixed(last.p, 4), by: translate(`debugger.${by}`),
    });
  }
  // `bits` counts the program's classical bits; `classical` holds them, highest first.
  const hasBits = Number(answer.bits) > 0;
  return translate('debugger.path', {
    outcomes: outcomes.length ? translate('debugger.outcomes', { outcomes: outcomes.join(' ') }) : translate('debugger.no_measurement'),
    weight: fixed(answer.weight, 6),
    bits: hasBits ? String(answer.classical ?? '') : translate('debugger.no_bits'),
    read,
  });
}

export function entanglementText(entanglement) {
  if (!entanglement) return '';
  const cut = (entanglement.cut ?? []).join(' q');
  if (entanglement.entropy_bits !== undefined && entanglement.entropy_bits !== null) {
    return translate('debugger.entangled', { cut, bits: fixed(entanglement.entropy_bits, 6), rank: entanglement.schmidt_rank });
  }
  if (entanglement.log_negativity !== undefined && entanglement.log_negativity !== null) {
    return translate('debugger.negativity', { cut, value: fixed(entanglement.log_negativity, 6) });
  }
  return String(entanglement.note ?? '');
}

const control = (id, glyph, title) =>
  element('button', { type: 'button', class: 'ca-btn ca-small', id, text: glyph, title, 'aria-label': title, disabled: true });

const part = (title, attributes, ...content) =>
  element('details', { class: 'ca-dbg-part', ...attributes }, element('summary', { text: title }), element('div', { class: 'ca-dbg-box' }, ...content));

export function stepDebugger(engine, text, request = () => ({}), inputs = () => ({}), onStep = () => {}) {
  const badge = element('span', { class: 'ca-badge', id: 'ca-debug-method', text: translate('debugger.not_started') });
  const start = element('button', {
    type: 'button', class: 'ca-btn ca-small ca-primary', id: 'ca-debug-start',
    text: translate('debugger.start'), title: translate('debugger.start_title'),
  });
  const head = element('div', { class: 'ca-head' },
    element('h2', { id: 'ca-debug-h', text: translate('debugger.title') }), badge, element('span', { class: 'ca-grow' }), start);
  const empty = element('p', { class: 'ca-note ca-dbg-empty', id: 'ca-debug-empty', text: translate('debugger.empty') });

  const first = control('ca-debug-first', '⏮', translate('debugger.to_start'));
  const back = control('ca-debug-back', '◀', translate('debugger.back'));
  const slider = element('input', {
    type: 'range', id: 'ca-debug-slider', min: 0, max: 0, step: 1, value: 0, 'aria-label': translate('debugger.slider'), disabled: true,
  });
  const forward = control('ca-debug-forward', '▶', translate('debugger.forward'));
  const last = control('ca-debug-last', '⏭', translate('debugger.to_end'));
  const position = element('span', { class: 'ca-note', id: 'ca-debug-pos', 'aria-live': 'polite' });
  const controls = element('div', { class: 'ca-dbg-controls' }, first, back, slider, forward, last, position);

  const nextLine = element('p', { class: 'ca-dbg-next', id: 'ca-debug-next' });
  const pathLine = element('p', { class: 'ca-note', id: 'ca-debug-path' });
  const qubitsHost = element('div', {}, qubitFigures([]));
  const entLine = element('p', { class: 'ca-note', id: 'ca-debug-ent' });
  const ampsHost = element('div', {}, amplitudeTable({}));
  const picker = element('div', { class: 'ca-dbg-pick', id: 'ca-debug-pick', role: 'group', 'aria-label': translate('debugger.pick') });
  const rhoHost = element('div', {}, reducedMatrix(null));
  const overlayHost = element('div');
  const noisePart = part(translate('debugger.against_noiseless'), { id: 'ca-debug-noise', open: true, hidden: true }, overlayHost);
  const tree = element('div', { class: 'ca-dbg-tree', id: 'ca-debug-tree' });
  const body = element('div', { class: 'ca-dbg-body', id: 'ca-debug-body', hidden: true },
    controls, nextLine, pathLine,
    part(translate('debugger.qubits'), { open: true }, qubitsHost, entLine),
    part(translate('debugger.amplitudes'), { open: true }, ampsHost),
    part(translate('debugger.reduced'), { id: 'ca-debug-density' }, picker, rhoHost),
    noisePart,
    part(translate('debugger.branches'), { open: true }, tree));
  const node = element('section', { class: 'ca-pane ca-debug', id: 'ca-debug', 'aria-labelledby': 'ca-debug-h' }, head, empty, body);

  let started = false;
  let path = [];
  let shown = null;
  let cache = null;
  let probed = [];
  let counter = 0;
  let sliderTimer = null;

  const noiseOf = () => {
    // Job settings that do not make a request yet leave the step without noise.
    let noise = null;
    try { noise = request()?.noise; } catch { noise = null; }
    return noise && typeof noise === 'object' && Object.keys(noise).length ? noise : null;
  };
  const inputsOf = (qasm) => (inputNames(qasm).length ? inputs() ?? {} : null);

  // The fields every question shares; `to` and the path are the step's own.
  const baseRequest = () => {
    const qasm = text();
    const asked = { qasm, probe: probed.length ? { top: 64, qubits: [...probed] } : { top: 64 } };
    const given = inputsOf(qasm);
    if (given) asked.inputs = given;
    const noise = noiseOf();
    if (noise) asked.noise = noise;
    return asked;
  };
  const branchKey = () => {
    const qasm = text();
    return JSON.stringify([qasm, noiseOf(), inputsOf(qasm)]);
  };

  const drawTree = () => tree.replaceChildren(branchView(cache && cache.key === branchKey() ? cache : null, path, (outcomes) => {
    path = outcomes.map(Number);
    step(Number(slider.value));
  }));

  const fetchBranches = async () => {
    const key = branchKey();
    if (cache?.key === key) { drawTree(); return; }
    let entry;
    try {
      entry = { key, answer: await engine.debug('branches', baseRequest()) };
    } catch (error) {
      entry = { key, error: error?.message ?? String(error) };
    }
    if (key !== branchKey()) return;
    cache = entry;
    drawTree();
  };

  const rebuildPicker = (qubits) => {
    if (!probed.length || probed.some((q) => q >= qubits)) probed = Array.from({ length: Math.min(2, qubits) }, (_, q) => q);
    const boxes = Array.from({ length: qubits }, (_, q) => {
      const box = element('input', { type: 'checkbox', id: `ca-debug-q${q}`, 'data-q': q });
      box.checked = probed.includes(q);
      box.addEventListener('change', () => {
        const chosen = [...picker.querySelectorAll('input[type=checkbox]')].filter((b) => b.checked).map((b) => Number(b.dataset.q));
        if (!chosen.length || chosen.length > MAX_PROBED) {
          box.checked = !box.checked;
          return;
        }
        probed = chosen;
        step(Number(slider.value));
      });
      return element('label', { class: 'ca-check' }, box, `q${q}`);
    });
    picker.replaceChildren(...boxes);
  };

  const show = (answer) => {
    const at = Number(answer.position) || 0;
    const length = Number(answer.length) || 0;
    badge.textContent = `${answer.method} · ${answer.accuracy?.class ?? ''}`;
    badge.className = 'ca-badge ok';
    badge.title = answer.accuracy?.note ?? '';
    slider.max = String(length);
    slider.value = String(at);
    slider.disabled = false;
    first.disabled = at === 0;
    back.disabled = at === 0;
    forward.disabled = Boolean(answer.at_end);
    last.disabled = Boolean(answer.at_end);
    position.textContent = translate('debugger.position', { position: at, length });

    const next = answer.next;
    if (next) {
      nextLine.replaceChildren(element('b', { text: translate('debugger.next') }),
        `${next.label ?? ''}${next.line ? translate('debugger.line', { line: next.line }) : ''}`);
    } else {
      nextLine.replaceChildren(element('b', { text: translate('debugger.end') }));
    }
    pathLine.textContent = pathText(answer);
    qubitsHost.replaceChildren(qubitFigures(answer.bloch ?? [], answer.ideal?.bloch ?? null));
    entLine.textContent = entanglementText(answer.entanglement);
    ampsHost.replaceChildren(amplitudeTable(answer.state ?? {}));

    const qubits = Number(answer.qubits) || 0;
    let again = false;
    if (picker.children.length !== qubits) {
      rebuildPicker(qubits);
      again = probed.length > 0 && !answer.reduced;
    }
    rhoHost.replaceChildren(reducedMatrix(answer.reduced ?? null));
    noisePart.hidden = !answer.ideal;
    overlayHost.replaceChildren(...[noiselessOverlay(answer.state, answer.ideal)].filter(Boolean));
    drawTree();
    onStep(answer);
    if (again) step(at);
  };

  const step = async (to) => {
    const id = ++counter;
    const asked = { ...baseRequest(), outcomes: [...path], length: true, to };
    let answer;
    try {
      answer = await engine.debug('step', asked);
    } catch (error) {
      const message = error?.message ?? String(error);
      // The chosen path ends before that position: show its end instead.
      if (message.includes('ends at position') && to !== 'end') return step('end');
      // The program lost qubits the picker still holds: ask without them; the answer rebuilds it.
      if (message.startsWith('probe.qubits') && probed.length && id === counter) {
        probed = [];
        return step(to);
      }
      if (id !== counter) return;
      badge.textContent = translate('debugger.refused');
      badge.className = 'ca-badge bad';
      badge.title = '';
      nextLine.textContent = message;
      return;
    }
    if (id !== counter) return;
    shown = answer;
    show(answer);
  };

  const begin = () => {
    started = true;
    path = [];
    empty.hidden = true;
    body.hidden = false;
    start.textContent = translate('debugger.again');
    step(0);
    fetchBranches();
  };

  start.addEventListener('click', begin);
  first.addEventListener('click', () => step(0));
  back.addEventListener('click', () => step(Math.max(0, Number(slider.value) - 1)));
  forward.addEventListener('click', () => step(Number(slider.value) + 1));
  last.addEventListener('click', () => step('end'));
  slider.addEventListener('input', () => {
    clearTimeout(sliderTimer);
    sliderTimer = setTimeout(() => step(Number(slider.value)), SLIDER_QUIET_MS);
  });

  const stale = () => {
    if (!started) return;
    cache = null;
    step(Number(slider.value));
    fetchBranches();
  };

  return { node, stale, answer: () => shown };
}
