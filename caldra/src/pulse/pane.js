// The Pulse pane, folded at start: the editor's pulse program (OpenPulse cal and defcal on
// physical qubits) drawn as its schedule on frames, and run on the pulse simulator under the
// master equation, with its readings, its error bound and what its receipt binds; both seals
// are checked here. Its texts are English in every locale; answer texts go in as text.
//
// pulsePane({ engine, source, load }) -> { node, show() }: engine.pulse('schedule', {qasm}),
//   engine.run({qasm, method: 'pulse', shots}) and engine.verify(answer); source() is the
//   editor's text, load(text) replaces it (answering false when it did not); show() draws the
//   schedule when none is shown.
import { element } from '../element.js';
import { pulseSchedule, shortNumber, counted } from './schedule.js';

export const PULSE_EXAMPLE = [
  'OPENQASM 3.0;',
  'defcalgrammar "openpulse";',
  'cal {',
  '  extern port d0;',
  '  extern port m0;',
  '  extern port a0;',
  '  frame q0 = newframe(d0, 5.0e9, 0);',
  '  frame r0 = newframe(m0, 7.1e9, 0);',
  '  frame c0 = newframe(a0, 7.1e9, 0);',
  '}',
  'defcal x $0 { play(q0, drag(0.4, 64dt, 16dt, 0.2)); }',
  'defcal sx $0 { play(q0, drag(0.2, 64dt, 16dt, 0.2)); }',
  'defcal measure $0 -> bit {',
  '  play(r0, gaussian_square(0.1, 200dt, 160dt, 10dt));',
  '  return capture_v2(c0, 200dt);',
  '}',
  'bit c;',
  'sx $0;',
  'x $0;',
  'c = measure $0;',
].join('\n') + '\n';

export const PULSE_START = 'Draw the schedule of a pulse program: OpenPulse calibrations (cal, defcal) on physical qubits.';
export const PULSE_NO_SCHEDULE = ' Load the pulse example to see one.';

const list = (value) => (Array.isArray(value) ? value : []);
const verifiesText = (verified) => (verified ? 'verifies here' : 'DOES NOT VERIFY here');
const message = (error) => error?.message ?? String(error);

export function scheduleSummary(schedule, verified) {
  const instructions = list(schedule?.instructions);
  const plays = instructions.filter((i) => i?.op === 'play').length;
  const captures = instructions.filter((i) => i?.op === 'capture').length;
  return `${schedule?.duration} samples (${shortNumber(schedule?.duration_ns ?? 0)} ns) at dt = ${schedule?.dt_ns} ns on `
    + `${counted(list(schedule?.frames).length, 'frame')}: ${counted(plays, 'play')}, ${counted(captures, 'capture')}, `
    + `${counted(list(schedule?.calls).length, 'gate call')}; the schedule is sealed and its seal ${verifiesText(verified)}.`;
}

// The shots field read as a whole number in base 10; 1000 unless that is 0 or more.
export function pulseShots(text) {
  const n = Number.parseInt(String(text ?? '').trim(), 10);
  return Number.isInteger(n) && n >= 0 ? n : 1000;
}

export function capturesText(captures) {
  const items = list(captures);
  if (!items.length) return 'no capture: the final state read';
  return items.map((c) => `$${c.qubit}${c.bit === undefined || c.bit === null ? '' : ` → ${c.bit}`}: `
    + `P(1) = ${Number(c.p1).toFixed(6)}`).join('; ');
}

export function countsText(counts) {
  const entries = counts && typeof counts === 'object' ? Object.entries(counts) : [];
  if (!entries.length) return 'none (the captures start at different samples)';
  return entries.map(([outcome, count]) => `${outcome}: ${count}`).join(', ');
}

const exponent = (value, decimals) => Number(value).toExponential(decimals);

export function pulseResultText(result, verified) {
  const accuracy = result?.accuracy ?? {};
  const integrator = result?.pulse?.integrator ?? {};
  return `${capturesText(result?.pulse?.captures)}. Counts ${countsText(result?.counts)}. Accuracy ${accuracy.class}: `
    + `every probability within ${exponent(accuracy.bound, 2)} of the model’s exact solution (truncation proved `
    + `${exponent(accuracy.truncation_bound, 1)}, rounding estimated ${exponent(accuracy.rounding_estimate, 1)}); `
    + `${counted(integrator.substeps, 'step')} of ${shortNumber(integrator.step_ns ?? 0)} ns a sample, order `
    + `${integrator.order}. The result is sealed and its seal ${verifiesText(verified)}.`;
}

export function bindsText(pulse) {
  const head = (text) => `${String(text ?? '').slice(0, 12)}…`;
  const calibration = pulse?.calibration ?? {};
  return `The receipt binds the program ${head(calibration.program)}, its calibrations ${head(calibration.calibrations)}, `
    + `the schedule ${head(calibration.schedule)}, the device ${head(calibration.device)} and the final state `
    + `${head(pulse?.density_hash)}, the same bits on every platform.`;
}

const button = (id, text, title) => element('button', { type: 'button', class: 'ca-btn ca-small', id, text, title });

export function pulsePane({ engine, source, load }) {
  const drawButton = button('ca-pulse-draw', 'Draw schedule', 'The program’s schedule on frames, read by the pulse reader');
  const runButton = button('ca-pulse-run', 'Run on the pulse simulator',
    'Integrate the schedule under the master equation: its readings, the error bound, the receipt');
  const shots = element('input', {
    id: 'ca-pulse-shots', class: 'ca-input ca-small-input', type: 'text', value: '1000', inputmode: 'numeric', 'aria-label': 'Shots',
  });
  const exampleButton = button('ca-pulse-example', 'Load a pulse example',
    'A DRAG pulse for x and sx, and a measurement as a readout tone and a capture');
  const summary = element('p', { id: 'ca-pulse-summary', class: 'ca-why', text: PULSE_START });
  const timeline = element('div', { id: 'ca-pulse-timeline', class: 'ca-diagram ca-pulse-timeline' });
  const result = element('p', { id: 'ca-pulse-result', class: 'ca-note' });
  const binds = element('p', { id: 'ca-pulse-binds', class: 'ca-note ca-pulse-binds' });

  const details = element('details', { id: 'ca-pulse', class: 'ca-pulse-details' },
    element('summary', { class: 'ca-head' },
      element('h2', { id: 'ca-pulse-h', text: 'Pulse' }),
      element('span', { class: 'ca-note', text: 'the schedule on frames, and a run of it under the master equation' })),
    element('div', { class: 'ca-shortcuts' },
      element('div', { class: 'ca-shortcuts-head' },
        drawButton, runButton, element('label', { class: 'ca-inline' }, 'shots ', shots), element('span', { class: 'ca-grow' }),
        exampleButton),
      summary, timeline, result, binds));
  const node = element('section', { id: 'ca-pulse-pane', class: 'ca-pane ca-pulse', 'aria-labelledby': 'ca-pulse-h', lang: 'en' }, details);

  // One flag for drawing and running together.
  let busy = false;
  const verified = async (answer) => {
    try {
      return (await engine.verify(answer))?.valid === true;
    } catch {
      return false;
    }
  };
  const drawn = () => timeline.childNodes.length > 0;

  const draw = async () => {
    if (busy) return;
    busy = true;
    drawButton.disabled = true;
    summary.textContent = 'Reading the program’s calibrations…';
    try {
      const answer = await engine.pulse('schedule', { qasm: source() });
      if (answer?.error) throw new Error(String(answer.error));
      const schedule = answer?.result ?? {};
      timeline.replaceChildren(pulseSchedule(schedule));
      summary.textContent = scheduleSummary(schedule, await verified(answer));
    } catch (error) {
      timeline.replaceChildren();
      summary.textContent = `${message(error)}${PULSE_NO_SCHEDULE}`;
    } finally {
      busy = false;
      drawButton.disabled = false;
    }
  };

  const run = async () => {
    if (busy) return;
    busy = true;
    runButton.disabled = true;
    result.textContent = 'Integrating the schedule…';
    binds.textContent = '';
    let ran = false;
    try {
      const answer = await engine.run({ qasm: source(), method: 'pulse', shots: pulseShots(shots.value) });
      const got = answer?.result ?? {};
      const sealed = await verified(answer);
      result.textContent = pulseResultText(got, sealed);
      binds.textContent = bindsText(got.pulse);
      ran = true;
    } catch (error) {
      result.textContent = message(error);
    } finally {
      busy = false;
      runButton.disabled = false;
    }
    if (ran && !drawn()) await draw();
  };

  const show = async () => {
    if (!drawn()) await draw();
  };

  drawButton.addEventListener('click', () => draw());
  runButton.addEventListener('click', () => run());
  exampleButton.addEventListener('click', () => {
    // The page may decline (a proposal under review): then nothing here changes either.
    if (load(PULSE_EXAMPLE) === false) return;
    timeline.replaceChildren();
    result.textContent = '';
    binds.textContent = '';
    draw();
  });
  details.addEventListener('toggle', () => {
    if (details.open && !drawn() && !busy) draw();
  });
  return { node, show };
}
