// Run by hand: node bench/hardware_bench.mjs. In Node with the fake DOM, prints drawing the jobs
// dialog for 1,000 ledger entries beside drawing 1,000 plain li rows of the same texts (limit 3×),
// and one follow step (ask, answer, progress text) beside one call of the same fake answer
// (limit 2×). Medians of 21 rounds, each side after ten rounds of its own warm-up, measured in the
// same run: the first rounds grow the heap and compile the fake DOM, and with one warm-up the
// side measured first paid that for both.
import { installFakeDom } from '../test/unit/fake_dom.mjs';
import { element } from '../src/element.js';
import { HardwareEngine, jobsDialog } from '../src/engines/hardware.js';
import { translate } from '../src/translate.js';

installFakeDom();
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const ROUNDS = 21;
const WARM = 10;

async function timed(fn) {
  const times = [];
  for (let i = 0; i < WARM + ROUNDS; ++i) {
    const t0 = performance.now();
    await fn();
    if (i >= WARM) times.push(performance.now() - t0);
  }
  return median(times);
}

const STATUSES = ['running', 'done', 'failed', 'cancelled'];
const jobs = Array.from({ length: 1000 }, (_, k) => ({
  id: `pj-${k.toString(16).padStart(16, '0')}`, provider: 'lab', shots: 100 + k, status: STATUSES[k % 4],
  submitted_ms: 1766000000000 + k * 1000, ...(k % 4 === 2 ? { error: 'failed at lab: the device went offline' } : {}),
}));
const listing = JSON.stringify({ jobs });

// The same texts each row shows, drawn as plain rows.
const when = (job) => new Date(job.submitted_ms).toLocaleString('en');
const plainTexts = jobs.map((job) => translate('hardware.job_line', {
  id: job.id, provider: job.provider, shots: String(job.shots), state: translate(`hardware.state_${job.status}`), when: when(job),
}));

const listEngine = new HardwareEngine(async () => listing, async () => true);
const dialogMs = await timed(async () => {
  const root = document.createElement('div');
  await jobsDialog(listEngine, { root, setStatus() {}, show() {} }).filled;
});
const plainMs = await timed(async () => {
  const jobsAgain = JSON.parse(listing).jobs;
  const list = element('ul', {});
  list.replaceChildren(...jobsAgain.map((job, k) => element('li', {}, element('span', { text: plainTexts[k] }))));
});
const a = dialogMs / plainMs;
console.log(`jobs dialog of 1,000 entries ${dialogMs.toFixed(2)} ms; 1,000 plain li rows ${plainMs.toFixed(2)} ms; `
  + `${a.toFixed(2)}× (limit 3×)`);

// One follow step: the timer fires at once, the ask answers done.
const answer = JSON.stringify({ id: 'pj-1', status: 'running', request: { provider: 'lab', qasm: 'h q[0];', shots: 100 } });
const STEPS = 1000;
const done = JSON.stringify({ id: 'pj-1', status: 'done', request: { provider: 'lab', qasm: 'h q[0];', shots: 100 } });
let asked = 0;
// The last of STEPS asks answers done, which ends the follow.
const stepEngine = new HardwareEngine(async () => (++asked % STEPS === 0 ? done : answer), async () => true,
  { setTimer: (fn) => { fn(); return 0; }, clearTimer() {} });
const followMs = await timed(async () => {
  await stepEngine.follow(JSON.parse(answer), (report) => stepEngine.progressText(report));
});
const callEngine = new HardwareEngine(async () => answer, async () => true);
const callMs = await timed(async () => {
  for (let i = 0; i < STEPS; ++i) await callEngine.call('provider_job', { id: 'pj-1', cancel: false });
});
const b = followMs / callMs;
console.log(`follow step ${(followMs / STEPS * 1000).toFixed(2)} µs; call of the same answer ${(callMs / STEPS * 1000).toFixed(2)} µs; `
  + `${b.toFixed(2)}× (limit 2×)`);
