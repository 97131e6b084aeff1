// Run by hand: node bench/hardware_bench.mjs. In Node with the fake DOM, prints drawing the jobs
// dialog for 1,000 ledger entries beside drawing 1,000 plain li rows of the same texts (limit 3×),
// and one follow step (ask, answer, progress text) beside one call of the same fake answer
// (limit 2×). 21 rounds after one warm-up, the two sides of a figure taken in turn (the machine is
// shared, so a side run apart meets another load); the best and the median of each are printed.
import { installFakeDom } from '../test/unit/fake_dom.mjs';
import { element } from '../src/element.js';
import { HardwareEngine, jobsDialog } from '../src/engines/hardware.js';
import { translate } from '../src/translate.js';

installFakeDom();
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const ROUNDS = 21;

// The best and median times of `a` and `b`, their rounds taken in turn.
async function side_by_side(a, b) {
  const ta = [];
  const tb = [];
  for (let i = 0; i <= ROUNDS; ++i) {
    for (const [fn, times] of [[a, ta], [b, tb]]) {
      const t0 = performance.now();
      await fn();
      if (i > 0) times.push(performance.now() - t0);
    }
  }
  return { a: { best: Math.min(...ta), median: median(ta) }, b: { best: Math.min(...tb), median: median(tb) } };
}

const figure = (name, ta, nameB, tb, limit, scale = 1, unit = 'ms') => {
  const text = (t) => `${(t.best * scale).toFixed(2)} ${unit} (median ${(t.median * scale).toFixed(2)})`;
  console.log(`${name} ${text(ta)}; ${nameB} ${text(tb)}; best ${(ta.best / tb.best).toFixed(2)}×, `
    + `median ${(ta.median / tb.median).toFixed(2)}× (limit ${limit}×)`);
};

const STATUSES = ['running', 'done', 'failed', 'cancelled'];
const jobs = Array.from({ length: 1000 }, (_, k) => ({
  id: `pj-${k.toString(16).padStart(16, '0')}`, provider: 'lab', shots: 100 + k, status: STATUSES[k % 4],
  submitted_ms: 1766000000000 + k * 1000, ...(k % 4 === 2 ? { error: 'the device went offline' } : {}),
}));
const listing = JSON.stringify({ jobs });

// The same texts each row shows, drawn as plain rows.
const when = (job) => new Date(job.submitted_ms).toLocaleString('en');
const plainTexts = jobs.map((job) => translate('hardware.job_line', {
  id: job.id, provider: job.provider, shots: String(job.shots), state: translate(`hardware.state_${job.status}`), when: when(job),
}));

const listEngine = new HardwareEngine(async () => listing, async () => true);
const drawn = await side_by_side(async () => {
  const root = document.createElement('div');
  await jobsDialog(listEngine, { root, setStatus() {}, show() {} }).filled;
}, async () => {
  const jobsAgain = JSON.parse(listing).jobs;
  const list = element('ul', {});
  list.replaceChildren(...jobsAgain.map((job, k) => element('li', {}, element('span', { text: plainTexts[k] }))));
});
figure('jobs dialog of 1,000 entries', drawn.a, '1,000 plain li rows', drawn.b, 3);

// One follow step: the timer fires at once, the ask answers done.
const answer = JSON.stringify({ id: 'pj-1', status: 'running', request: { provider: 'lab', qasm: 'h q[0];', shots: 100 } });
const STEPS = 1000;
const done = JSON.stringify({ id: 'pj-1', status: 'done', request: { provider: 'lab', qasm: 'h q[0];', shots: 100 } });
let asked = 0;
// The last of STEPS asks answers done, which ends the follow.
const stepEngine = new HardwareEngine(async () => (++asked % STEPS === 0 ? done : answer), async () => true,
  { setTimer: (fn) => { fn(); return 0; }, clearTimer() {} });
const callEngine = new HardwareEngine(async () => answer, async () => true);
const stepped = await side_by_side(async () => {
  await stepEngine.follow(JSON.parse(answer), (report) => stepEngine.progressText(report));
}, async () => {
  for (let i = 0; i < STEPS; ++i) await callEngine.call('provider_job', { id: 'pj-1', cancel: false });
});
figure('follow step', stepped.a, 'call of the same answer', stepped.b, 2, 1000 / STEPS, 'µs');
