// The Energy landscape pane, folded at start: a program of the landscape language written in
// its own box, run on the engine's classical reference member (once, over several seeds, over
// temperatures, or beside classical solvers), its answer's lines, and its seal checked here.
// Its texts are English in every locale; answer texts go in as text, never as markup.
//
// landscapePane({ engine }) -> { node, run() }: engine.landscape(op, request) and
//   engine.verify(answer); run() runs the chosen operation on the box's program.
import { element } from '../element.js';
import { shortNumber } from '../pulse/short_number.js';

export const LANDSCAPE_EXAMPLE = [
  '#! title Three people, one quarrel',
  '#! about 0 and 1 want opposite teams; 1 and 2 the same. Each person on a team costs 1.',
  'vars 3',
  'cost 1',
  'oppose 0 1',
  'agree 1 2',
  'field 0 2',
  'solve restarts=4 steps=20',
].join('\n') + '\n';

export const LANDSCAPE_OPERATIONS = [
  ['run', 'Run'],
  ['replay', 'Replay seeds'],
  ['sweep', 'Sweep temperatures'],
  ['compare', 'Compare with classical methods'],
];

export const LANDSCAPE_START = 'Write a program, or run the example.';

const list = (value) => (Array.isArray(value) ? value : []);

// What the engine is sent: the seed and temperature as the fields' trimmed texts, only when
// given; every operation but a single run replays 4 seeds.
export function landscapeRequest(op, program, seedText, temperatureText) {
  const request = { program: String(program ?? '') };
  const seed = String(seedText ?? '').trim();
  const temperature = String(temperatureText ?? '').trim();
  if (seed !== '') request.seed = seed;
  if (temperature !== '') request.temperature = temperature;
  if (op !== 'run') request.seeds = 4;
  return request;
}

const lastSegment = (path) => String(path ?? '').split('/').pop();

export function memberText(member, label) {
  const kernels = Array.isArray(member?.kernels)
    ? member.kernels.map((k) => `${lastSegment(k?.kernel)} ${k?.parity}`).join(', ')
    : `${lastSegment(member?.kernel)} ${member?.parity}`;
  return `Ran on ${member?.id} (${kernels}). ${label ?? ''}`.trim();
}

// A run without exhaustive truth (too many arrangements) carries a null or no truth member.
export function stateText(result) {
  const truth = result?.truth;
  const checked = truth && typeof truth === 'object'
    ? `; all ${truth.arrangements} arrangements checked, the lowest ${truth.lowest}`
    : '; too many arrangements to check them all';
  return `State ${result?.state}, energy ${result?.energy}${checked}. Replay digest ${result?.replay}.`;
}

export function joulesText(joules) {
  return [joules?.line, joules?.left_out?.line].filter((line) => line !== undefined && line !== null && line !== '')
    .join(' ').trim();
}

// The lines of one answer: the verdict, state, joules and table, by operation.
export function landscapeLines(op, result) {
  const out = { verdict: '', state: '', joules: '', table: '' };
  if (op === 'run') {
    out.verdict = `${String(result?.verdict ?? '').toUpperCase()}: ${result?.summary ?? ''}`;
    out.state = stateText(result);
    out.joules = joulesText(result?.joules);
  } else if (op === 'replay') {
    out.verdict = `${result?.seeds} seeds, one line each: the seed, a digest of its answer, the state, its energy, `
      + 'the verdict, the accumulates, the replay digest.';
    out.table = String(result?.lines ?? '');
  } else if (op === 'sweep') {
    const rows = list(result?.rows);
    out.verdict = `${rows.length} temperatures, the same budget at each.`;
    out.table = rows.map((row) => `T ${temperatureText(row.temperature)}${row.is_default ? '*' : ''}  ${row.mode}  best ${row.best_energy}  `
      + `mean ${row.mean_energy}  ${row.priced_per_run}`).join('\n');
  } else if (op === 'compare') {
    const rows = list(result?.rows);
    out.verdict = `Target ${result?.target}${result?.target_is_exact ? ', from every arrangement' : ', the lowest any solver found'}.`;
    out.table = rows.map((row) => `${row.solver}  ${row.reached_target}/${row.runs} at target  best ${row.best_energy}  `
      + `${row.operations_per_run} operations a run`).join('\n');
  }
  return out;
}

// A temperature as the other panes write numbers; a text that is no number stays as sent.
function temperatureText(value) {
  return Number.isFinite(Number(value)) && String(value).trim() !== '' ? shortNumber(value) : String(value ?? '');
}

// The receipt line from the verify answer (null when verify failed).
export function sealText(check) {
  if (check?.valid === true) {
    const recomputed = check.landscape?.recomputed;
    const own = recomputed && recomputed.energy === true && recomputed.plan === true
      ? ', and its energy and plan are its program’s' : '';
    return `Sealed by ${check.signer || 'this engine'}; the seal verifies here, the answer holds every rule of its form`
      + `${own}.`;
  }
  const reasons = list(check?.reasons);
  const problems = list(check?.landscape?.problems);
  return `Its receipt DOES NOT VERIFY here: ${reasons.length ? reasons.join(', ') : 'unread'}`
    + `${problems.length ? ` (${problems.join('; ')})` : ''}.`;
}

const message = (error) => error?.message ?? String(error);

export function landscapePane({ engine }) {
  const program = element('textarea', {
    id: 'ca-land-program', class: 'ca-input ca-land-program', rows: 9, spellcheck: 'false', 'aria-label': 'Program in lumML',
  });
  program.value = LANDSCAPE_EXAMPLE;
  const opSelect = element('select', { id: 'ca-land-op', class: 'ca-input ca-small-input', 'aria-label': 'Operation' },
    LANDSCAPE_OPERATIONS.map(([value, text]) => element('option', { value, text })));
  const seed = element('input', {
    id: 'ca-land-seed', class: 'ca-input ca-small-input', type: 'text', value: '1', inputmode: 'numeric', 'aria-label': 'Seed',
  });
  const temperature = element('input', {
    id: 'ca-land-temperature', class: 'ca-input ca-small-input', type: 'text', placeholder: 'the program’s',
    inputmode: 'decimal', 'aria-label': 'Starting temperature',
  });
  const runButton = element('button', {
    type: 'button', class: 'ca-btn ca-small', id: 'ca-land-run', text: 'Run',
    title: 'Run the job on the reference, and check its receipt here',
  });
  const verdict = element('p', { id: 'ca-land-verdict', class: 'ca-why' });
  const state = element('p', { id: 'ca-land-state', class: 'ca-note' });
  const member = element('p', { id: 'ca-land-member', class: 'ca-note' });
  const joules = element('p', { id: 'ca-land-joules', class: 'ca-note' });
  const table = element('pre', { id: 'ca-land-table', class: 'ca-note ca-land-table' });
  const receipt = element('p', { id: 'ca-land-receipt', class: 'ca-note', text: LANDSCAPE_START });

  const details = element('details', { id: 'ca-land', class: 'ca-qec-details' },
    element('summary', { class: 'ca-head' },
      element('h2', { id: 'ca-land-h', text: 'Energy landscape' }),
      element('span', { class: 'ca-note', text: 'a state of low energy over three-state variables; a classical emulation, its joules priced' })),
    element('div', { class: 'ca-shortcuts' },
      program,
      element('div', { class: 'ca-shortcuts-head' },
        opSelect,
        element('label', { class: 'ca-inline' }, 'seed ', seed),
        element('label', { class: 'ca-inline' }, 'temperature ', temperature),
        element('span', { class: 'ca-grow' }),
        runButton),
      verdict, state, member, joules, table, receipt));
  const node = element('section', { id: 'ca-land-pane', class: 'ca-pane ca-land', 'aria-labelledby': 'ca-land-h', lang: 'en' }, details);

  let busy = false;
  const run = async () => {
    if (busy) return;
    busy = true;
    runButton.disabled = true;
    for (const line of [verdict, state, member, joules, table]) line.textContent = '';
    receipt.textContent = 'Running on the reference…';
    const op = opSelect.value;
    try {
      const answer = await engine.landscape(op, landscapeRequest(op, program.value, seed.value, temperature.value));
      const result = answer?.result ?? {};
      member.textContent = memberText(result.member, result.label);
      const lines = landscapeLines(op, result);
      verdict.textContent = lines.verdict;
      state.textContent = lines.state;
      joules.textContent = lines.joules;
      table.textContent = lines.table;
      let check = null;
      try {
        check = await engine.verify(answer);
      } catch {
        check = null;
      }
      receipt.textContent = sealText(check);
    } catch (error) {
      receipt.textContent = `Refused: ${message(error)}`;
    } finally {
      busy = false;
      runButton.disabled = false;
    }
  };
  runButton.addEventListener('click', () => run());
  return { node, run };
}
