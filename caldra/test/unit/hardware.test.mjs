import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeDom } from './fake_dom.mjs';
import {
  HardwareEngine, waitAfter, costText, deviceWords, confirmRun, jobsDialog, keepProviderJob, showProviderJob, CANCEL_GRACE,
} from '../../src/engines/hardware.js';
import { translateIn } from '../../src/translate.js';

installFakeDom();

// A bridge that records every call and answers from `answers[name]` (a value, a list taken in
// turn, or a function of the arguments).
function fakeInvoke(answers) {
  const calls = [];
  const invoke = async (name, args) => {
    calls.push({ name, args });
    let answer = answers[name];
    if (Array.isArray(answer)) answer = answer.length > 1 ? answer.shift() : answer[0];
    if (typeof answer === 'function') answer = answer(args);
    if (answer instanceof Error) throw answer;
    return JSON.stringify(answer ?? {});
  };
  return { invoke, calls };
}

// Timers that only fire when the test says so; `waits` holds every asked delay in order.
function fakeTimers() {
  const pending = [];
  const waits = [];
  return {
    waits,
    pending,
    setTimer: (fn, ms) => { waits.push(ms); const t = { fn, ms, live: true }; pending.push(t); return t; },
    clearTimer: (t) => { if (t) t.live = false; },
    fire() {
      const t = pending.shift();
      if (t?.live) t.fn();
      return Boolean(t);
    },
  };
}

const settle = () => new Promise((r) => setImmediate(r));
const running = (id, provider = 'lab') => ({ id, status: 'running', request: { provider, qasm: 'h q[0];', shots: 10 } });
const done = (id, provider = 'lab') => ({
  id, status: 'done', request: { provider, qasm: 'OPENQASM 3.0;\nh q[0];', shots: 10 }, method: 'hardware', result: { receipt: { digest: `d-${id}` } },
});
const FREE = { free: true, estimate: { free: true }, provider: { name: 'lab', device: 'sim', provenance: 'p' }, plan: { shots: 10, compile: {} } };
const PRICED = {
  free: false, estimate: { amount: 1.2, currency: 'USD', at_least: true, unit: 'shot', seconds: 30 },
  provider: { name: 'lab', device: 'qpu-7', provenance: 'silicon' }, plan: { shots: 10, compile: { native_gates: 12, basis: 'rz,sx,cx', swaps: 2 } },
};
const texts = (node) => node.children.map((c) => c.textContent);

function engineWith(answers, ask = async () => true) {
  const timers = fakeTimers();
  const bridge = fakeInvoke(answers);
  const engine = new HardwareEngine(bridge.invoke, ask, timers);
  return { engine, timers, calls: bridge.calls };
}

// Lets a followed job take its turns: fire the timer, let the ask come back.
async function turn(timers) {
  await settle();
  timers.fire();
  await settle();
}

test('the ten waits between asks come from the ask count and are the ones the timer gets', async () => {
  const expected = [2000, 3000, 4500, 6750, 10125, 15187.5, 22781.25, 34171.875, 51257.8125, 60000];
  assert.deepEqual(expected.map((_, k) => waitAfter(k)), expected);
  assert.equal(waitAfter(30), 60000);
  const answers = Array.from({ length: 10 }, (_, k) => (k < 9 ? running('j1') : done('j1')));
  const { engine, timers } = engineWith({ provider_job: answers });
  const followed = engine.follow(running('j1'));
  for (let k = 0; k < 10; ++k) await turn(timers);
  const job = await followed;
  assert.equal(job.status, 'done');
  assert.deepEqual(timers.waits, expected);
  assert.equal(engine.current, null);
});

test('call fails with the error, but hands on an answer with a plan or a status whole', async () => {
  const { engine } = engineWith({
    a: { error: 'nope' }, b: { error: 'price moved', plan: { shots: 3 } }, c: { error: 'device gone', status: 'failed', id: 'x' },
  });
  await assert.rejects(engine.call('a'), { message: 'nope' });
  assert.deepEqual(await engine.call('b'), { error: 'price moved', plan: { shots: 3 } });
  assert.deepEqual(await engine.call('c'), { error: 'device gone', status: 'failed', id: 'x' });
});

test('without a provider the run fails and nothing is sent', async () => {
  const { engine, calls } = engineWith({});
  await assert.rejects(engine.run({ qasm: 'x' }), { message: 'choose one of your providers first' });
  assert.equal(calls.length, 0);
  assert.equal(engine.where, 'your hardware');
  engine.select('lab');
  assert.equal(engine.where, 'your provider lab');
});

test('a free estimate sends the run with confirmCost false and shows no dialog; only qasm, shots, seed and provider go', async () => {
  let asked = 0;
  const { engine, calls } = engineWith({ provider_estimate: FREE, run_on_provider: done('j2') }, async () => { asked += 1; return true; });
  engine.select('lab');
  const job = await engine.run({ qasm: 'h q[0];', shots: 10, seed: 4, observables: ['Z0'], noise: {}, method: 'sv', verdict: true, history: 'h' });
  assert.equal(job.id, 'j2');
  assert.equal(asked, 0);
  assert.deepEqual(calls.map((c) => c.name), ['provider_estimate', 'run_on_provider']);
  assert.equal(calls[0].args.name, 'lab');
  assert.deepEqual(JSON.parse(calls[0].args.request), { qasm: 'h q[0];', shots: 10, seed: 4, provider: 'lab' });
  assert.deepEqual(JSON.parse(calls[1].args.request), { qasm: 'h q[0];', shots: 10, seed: 4, provider: 'lab' });
  assert.equal(calls[1].args.confirmCost, false);
});

test('a priced run asks: refused is "cancelled" with nothing sent, accepted sends confirmCost true', async () => {
  const refused = engineWith({ provider_estimate: PRICED }, async () => false);
  refused.engine.select('lab');
  await assert.rejects(refused.engine.run({ qasm: 'q' }), { message: 'cancelled', unsent: true });
  assert.deepEqual(refused.calls.map((c) => c.name), ['provider_estimate']);
  let seen = null;
  const taken = engineWith({ provider_estimate: PRICED, run_on_provider: done('j3') }, async (e) => { seen = e; return true; });
  taken.engine.select('lab');
  await taken.engine.run({ qasm: 'q' });
  assert.deepEqual(seen, PRICED);
  assert.equal(taken.calls[1].args.confirmCost, true);
});

test('a run answer with an error fails the run with it, also one carrying a plan', async () => {
  const { engine } = engineWith({ provider_estimate: PRICED, run_on_provider: { error: 'the price moved: ask again', plan: { shots: 1 } } });
  engine.select('lab');
  await assert.rejects(engine.run({ qasm: 'q' }), { message: 'the price moved: ask again' });
});

test('the job ends: done answers it, cancelled and failed fail with their words', async () => {
  for (const [answer, message] of [
    [{ id: 'j', status: 'cancelled' }, 'cancelled'],
    [{ id: 'j', status: 'failed', error: 'calibration expired' }, 'calibration expired'],
    [{ id: 'j', status: 'lost' }, 'the job lost'],
  ]) {
    const { engine, timers } = engineWith({ provider_job: answer });
    const followed = engine.follow(running('j')).catch((error) => error);
    await turn(timers);
    assert.equal((await followed).message, message);
  }
});

test('progress: the waiting text, and the last failed ask beside it until an ask succeeds', async () => {
  const reports = [];
  const { engine, timers } = engineWith({ provider_job: [new Error('network down'), running('j4'), done('j4')] });
  const followed = engine.follow(running('j4', 'lab'), (report) => reports.push(engine.progressText(report)));
  for (let k = 0; k < 3; ++k) await turn(timers);
  await followed;
  assert.deepEqual(reports, [
    'At lab, queued or running, as j4. Closing the app leaves it there.',
    'At lab, queued or running, as j4. Closing the app leaves it there. The last check failed, and nothing about the job changed: network down',
    'At lab, queued or running, as j4. Closing the app leaves it there.',
  ]);
});

test('progress in another language: a failed ask\'s message stands after the page\'s sentence, marked English', () => {
  const engine = new HardwareEngine(async () => '{}', async () => true, { english: false });
  const shown = engine.progressText({ job: running('j4', 'lab'), asks: 1, failure: 'network down' });
  assert.equal(shown[0], engine.progressText({ job: running('j4', 'lab'), asks: 1 }));
  const apart = shown.find((part) => part?.className === 'ca-engine-said');
  const words = apart.querySelector('q');
  assert.deepEqual([words.getAttribute('lang'), words.textContent], ['en', 'network down']);
  assert.ok(!shown.filter((part) => typeof part === 'string').join('').includes('network down'));
});

test('Cancel sends the next ask at once with cancel true; a cancelled answer ends the run as cancelled', async () => {
  const { engine, timers, calls } = engineWith({ provider_job: { id: 'j5', status: 'cancelled' } });
  const followed = engine.follow(running('j5'));
  await settle();
  assert.equal(engine.current, 'j5');
  engine.cancel();
  await assert.rejects(followed, { message: 'cancelled' });
  assert.deepEqual(calls, [{ name: 'provider_job', args: { id: 'j5', cancel: true } }]);
  // The first wait, and the cancelling ask's grace, cleared by its answer.
  assert.deepEqual(timers.waits, [2000, CANCEL_GRACE]);
  assert.equal(engine.stop, null);
});

// A provider whose status exchange hangs holds neither Cancel nor "Wait in the background": the
// hung ask is overtaken, and a cancel the provider does not answer in time ends the run here.
test('Cancel overtakes a hung ask, and ends the run as cancelled when the provider does not answer it in time', async () => {
  const hung = () => new Promise(() => {});
  const bridge = { calls: [] };
  const timers = fakeTimers();
  const engine = new HardwareEngine(async (name, args) => { bridge.calls.push({ name, args }); return hung(); }, async () => true, timers);
  const followed = engine.follow(running('j9'));
  await settle();
  timers.fire();
  await settle();
  assert.deepEqual(bridge.calls, [{ name: 'provider_job', args: { id: 'j9', cancel: false } }], 'the status ask is out and hangs');
  engine.cancel();
  await settle();
  assert.deepEqual(bridge.calls.at(-1), { name: 'provider_job', args: { id: 'j9', cancel: true } }, 'the cancel is sent at once');
  assert.equal(timers.waits.at(-1), CANCEL_GRACE);
  timers.fire();
  const error = await followed.catch((e) => e);
  assert.equal(error.message, 'cancelled');
  assert.equal(error.note, 'Cancelled here: the cancel was sent to lab for j9, and the job is followed in the background until lab confirms it.');
  assert.ok(engine.watched.has('j9'));
  assert.equal(engine.current, null);

  // Later overtakes a hung ask the same way.
  const timers2 = fakeTimers();
  const third = new HardwareEngine(async () => hung(), async () => true, timers2);
  const left = third.follow(running('j10'));
  await settle();
  timers2.fire();
  await settle();
  third.later();
  assert.equal((await left.catch((e) => e)).later, true);
  assert.ok(third.watched.has('j10'));
});

// Where a failure happened and how far the job got, for the page to say it as it was: read from
// the desktop's members `sent` and `ran`, never from the words of its message.
test('failures are marked with the provider, whether the job was sent, and whether it ran', async () => {
  const unread = 'the job finished at lab, and its result does not read here: counts: 3 bits; counts over at most 26 are read';
  const ended = (members) => ({ id: 'j', status: 'failed', request: { provider: 'lab' }, ...members });
  const cases = [
    [{ provider_estimate: { error: 'quota' } }, 'quota', { sent: false, ran: false }],
    [{ provider_estimate: FREE, run_on_provider: { error: 'quota exceeded', sent: false } }, 'quota exceeded', { sent: false, ran: false }],
    [{ provider_estimate: FREE, run_on_provider: { error: 'transport: reset', sent: null } }, 'transport: reset', { sent: null, ran: false }],
    [{ provider_estimate: FREE, run_on_provider: { error: 'lab took the job as x1, and its id could not be recorded', sent: true } },
      'lab took the job as x1, and its id could not be recorded', { sent: true, ran: false }],
    [{ provider_estimate: FREE, run_on_provider: ended({ error: 'failed at lab: calibration drift', sent: true, ran: false }) },
      'failed at lab: calibration drift', { sent: true, ran: false }],
    [{ provider_estimate: FREE, run_on_provider: ended({ error: unread, sent: true, ran: true }) }, unread, { sent: true, ran: true }],
    // The words alone say nothing: a record without the members is sent (it has an id) and not known to have run.
    [{ provider_estimate: FREE, run_on_provider: ended({ error: unread }) }, unread, { sent: true, ran: false }],
    [{ provider_estimate: FREE, run_on_provider: ended({ error: 'it may have reached lab', sent: null, ran: false }) }, 'it may have reached lab', { sent: null, ran: false }],
  ];
  for (const [answers, message, marks] of cases) {
    const { engine } = engineWith(answers);
    engine.select('lab');
    const error = await engine.run({ qasm: 'q', shots: 10 }).catch((e) => e);
    assert.equal(error.message, message);
    assert.deepEqual({ at: error.at, provider: error.provider, sent: error.sent, ran: error.ran }, { at: 'provider', provider: 'lab', ...marks }, message);
  }
});

// A Cancel in the foreground ends the run here whatever the provider answers to it: a cancel it
// does not take is said, and a job that finished first is kept as that, never as the run's result.
test('a cancel the provider does not take, or one the job outran, still ends the run here and says so', async () => {
  for (const [answer, note, finished] of [
    [new Error('provider unreachable'), 'Cancelled here, but lab did not take the cancel of j6: provider unreachable The job is followed in the background; if it finishes, its result goes to the history.', []],
    [done('j6'), 'j6 at lab finished before the cancel reached it, so the cancel did not take: its result is in the history, not shown as this run’s.', [['j6', true]]],
  ]) {
    const { engine } = engineWith({ provider_job: answer });
    const kept = [];
    engine.onFinished = (job, despite) => kept.push([job.id, despite]);
    const followed = engine.follow(running('j6'));
    await settle();
    engine.cancel();
    const error = await followed.catch((e) => e);
    assert.equal(error.message, 'cancelled');
    assert.equal(error.note, note);
    assert.deepEqual(kept, finished);
    if (answer instanceof Error) assert.ok(engine.watched.has('j6') && engine.cancelled.has('j6'), 'followed, a later result read as despite the cancel');
  }
});

// The desktop watches a job a while after sending it: a Cancel then ends the run here at once,
// tells the desktop to stop watching, and the job's cancel is its first ask once its id is known.
test('Cancel while the job is being sent ends the run at once; what the sending answers is acted on in the background', async () => {
  const cases = [
    { name: 'still waiting', answer: running('s1'), asks: [{ id: 's1', cancel: true }], cancelAnswer: { id: 's1', status: 'cancelled', error: 'cancelled at lab', request: { provider: 'lab' } }, ended: ['s1'], finished: [] },
    { name: 'finished first', answer: done('s2'), asks: [], ended: [], finished: [['s2', true]] },
    { name: 'finished as the cancel came', answer: running('s3'), asks: [{ id: 's3', cancel: true }], cancelAnswer: done('s3'), ended: [], finished: [['s3', true]] },
  ];
  for (const c of cases) {
    // A bridge whose run_on_provider answers when the test says so.
    let answerSending = null;
    const calls = [];
    const answers = { provider_estimate: FREE, provider_job: c.cancelAnswer ?? {}, cancel: { ok: true } };
    const engine = new HardwareEngine(async (name, args) => {
      calls.push({ name, args });
      if (name === 'run_on_provider') return new Promise((resolve) => { answerSending = (job) => resolve(JSON.stringify(job)); });
      return JSON.stringify(answers[name]);
    }, async () => true, fakeTimers());
    const finished = [];
    const ended = [];
    engine.onFinished = (job, despite) => finished.push([job.id, despite]);
    engine.onEnded = (job) => ended.push(job.id);
    engine.select('lab');
    const run = engine.run({ qasm: 'h q[0];', shots: 10 });
    while (!answerSending) await settle();
    engine.later();
    assert.equal(engine.stop, null, `${c.name}: nothing to leave waiting while the job is sent`);
    engine.cancel();
    const error = await run.catch((e) => e);
    assert.equal(error.message, 'cancelled', c.name);
    assert.equal(error.note, 'Cancelled here while the job was being sent to lab: the cancel goes to lab as soon as it can take one, and the job is followed in the background.', c.name);
    assert.deepEqual(calls.filter((k) => k.name === 'cancel').length, 1, `${c.name}: the desktop stops watching`);
    answerSending(c.answer);
    for (let k = 0; k < 5; ++k) await settle();
    assert.deepEqual(calls.filter((k) => k.name === 'provider_job').map((k) => k.args), c.asks, `${c.name}: the cancel is the first ask`);
    assert.deepEqual(finished, c.finished, c.name);
    assert.deepEqual(ended, c.ended, c.name);
  }
});


test('a background cancel is tried three times, then the job is only followed and the page told', async () => {
  const { engine, timers, calls } = engineWith({ provider_job: [new Error('busy'), new Error('busy'), new Error('unsupported: this client cannot cancel a job'), running('b9'), done('b9')] });
  const told = [];
  const finished = [];
  engine.onNotCancelled = (said) => told.push(said.text);
  engine.onFinished = (job, despite) => finished.push([job.id, despite]);
  engine.watch('b9', { cancel: true, provider: 'lab' });
  await settle();
  for (let k = 0; k < 4; ++k) await turn(timers);
  assert.deepEqual(calls.map((c) => c.args.cancel), [true, true, true, false, false]);
  assert.deepEqual(told, ['Cancelled here, but lab did not take the cancel of b9: unsupported: this client cannot cancel a job The job is followed in the background; if it finishes, its result goes to the history.']);
  assert.deepEqual(finished, [['b9', true]]);
});

test('Later ends the run marked later with the "still at" text; the background job lands in the history', async () => {
  const { engine, timers, calls } = engineWith({ provider_job: [running('j7'), done('j7')] });
  const finished = [];
  engine.onFinished = (job) => finished.push(job);
  const followed = engine.follow(running('j7', 'lab'));
  await settle();
  engine.later();
  const error = await followed.catch((e) => e);
  assert.equal(error.later, true);
  assert.equal(error.message, 'j7 is still at lab. It is followed from here, and its result goes to the history when it finishes; Your jobs lists it.');
  assert.equal(calls.length, 0);
  engine.watch('j7');
  timers.pending.splice(0, 1);
  await turn(timers);
  await turn(timers);
  assert.deepEqual(finished.map((j) => j.id), ['j7']);
  assert.deepEqual(calls.map((c) => c.args), [{ id: 'j7', cancel: false }, { id: 'j7', cancel: false }]);
  assert.deepEqual(timers.waits.slice(1), [2000, 3000]);

  const records = [];
  let drawn = 0;
  await keepProviderJob(finished[0], { store: { saveRun: async (r) => records.push(r) }, history: { renderHistory: () => { drawn += 1; } }, now: () => 77 });
  assert.deepEqual(records, [{ key: 'd-j7', saved: 77, where: 'your provider lab', title: 'Clifford circuit · 0 qubits · 1 gate', job: finished[0] }]);
  assert.equal(drawn, 1);
});

test('the history key falls back to the id, then the time; where falls back to your hardware', async () => {
  const records = [];
  const page = { store: { saveRun: async (r) => records.push(r) }, history: { renderHistory() {} }, now: () => 5 };
  await keepProviderJob({ id: 'k1', request: { provider: 'p' } }, page);
  await keepProviderJob({}, page);
  assert.deepEqual(records.map((r) => [r.key, r.where, r.title]), [['k1', 'your provider p', ''], ['5', 'your hardware', '']]);
});

test('background following: one loop per id, a failed ask tries again, an end other than done goes to onEnded', async () => {
  const { engine, timers, calls } = engineWith({ provider_job: [new Error('flaky'), { id: 'b1', status: 'failed', error: 'e' }] });
  const ended = [];
  engine.onEnded = (job) => ended.push(job);
  engine.watch('b1');
  engine.watch('b1');
  assert.equal(timers.pending.length, 1);
  await turn(timers);
  await turn(timers);
  assert.deepEqual(ended.map((j) => j.status), ['failed']);
  assert.equal(calls.length, 2);
});

test('resume follows the running jobs of the listing; a failed listing counts as empty', async () => {
  const listed = engineWith({ provider_jobs: { jobs: [{ id: 'r1', status: 'running' }, { id: 'r2', status: 'done' }, { id: 'r3', status: 'running' }] } });
  await listed.engine.resume();
  assert.deepEqual([...listed.engine.watched], ['r1', 'r3']);
  const failed = engineWith({ provider_jobs: { error: 'ledger unreadable' } });
  await failed.engine.resume();
  assert.equal(failed.engine.watched.size, 0);
});

test('providers, jobs and methods read their lists, empty when absent', async () => {
  const { engine, calls } = engineWith({ providers_list: { providers: [{ name: 'lab', kind: 'open' }] }, provider_jobs: {} });
  assert.deepEqual(await engine.providers(), [{ name: 'lab', kind: 'open' }]);
  assert.deepEqual(await engine.jobs(), []);
  assert.deepEqual(await engine.methods(), { methods: [] });
  assert.deepEqual(calls.map((c) => [c.name, c.args]), [['providers_list', {}], ['provider_jobs', {}]]);
});

test('costText', () => {
  for (const [estimate, text] of [
    [{ amount: 1.2, currency: 'USD', at_least: true, unit: 'shot', seconds: 30 }, 'at least 1.2 USD (billed by the shot), about 30 s'],
    [{ unknown: 'the provider gives no price', amount: 3, currency: 'EUR' }, 'cost unknown: the provider gives no price'],
    [{ free: true }, 'free'],
    [{ amount: 4, currency: 'EUR' }, '4 EUR'],
    [{ amount: 4, currency: 'EUR', seconds: 0 }, '4 EUR, about 0 s'],
    [{ amount: 0.5, currency: 'credits', unit: 'task' }, '0.5 credits (billed by the task)'],
  ]) assert.equal(costText(estimate), text, JSON.stringify(estimate));
});

test('the confirmation: heading, four lines, focus on Cancel; Run it, Cancel and Escape answer and remove it', async () => {
  const cases = [
    ['#ca-hw-yes', (d) => d.querySelector('#ca-hw-yes').dispatch('click'), true],
    ['#ca-hw-no', (d) => d.querySelector('#ca-hw-no').dispatch('click'), false],
    ['Escape', (d) => d.dispatch('keydown', { key: 'Escape', preventDefault() {} }), false],
  ];
  for (const [name, act, expected] of cases) {
    const root = document.createElement('div');
    let prevented = false;
    const answer = confirmRun(PRICED, root);
    const dialog = root.querySelector('#ca-hw-confirm');
    assert.equal(dialog.getAttribute('aria-labelledby'), 'ca-hw-confirm-title');
    assert.equal(root.querySelector('#ca-hw-confirm-title').textContent, 'This run is not free');
    assert.deepEqual(dialog.querySelectorAll('p').map((p) => p.textContent), [
      'Run on lab: the device qpu-7, a quantum processor?',
      'It is not free: at least 1.2 USD (billed by the shot), about 30 s.',
      'The program is compiled to 12 native gates in rz, sx, cx, 2 swaps, and was checked against your circuit here; 10 shots.',
      "Running it spends your account's money or quota.",
    ]);
    assert.deepEqual(dialog.querySelector('.ca-row').children.map((b) => b.id), ['ca-hw-no', 'ca-hw-yes']);
    assert.equal(dialog.querySelector('#ca-hw-yes').className, 'ca-btn ca-primary');
    if (name === 'Escape') {
      dialog.dispatch('cancel', { preventDefault() { prevented = true; } });
      assert.equal(prevented, true);
    } else act(dialog);
    if (name === 'Escape') act(dialog);
    assert.equal(await answer, expected, name);
    assert.equal(root.querySelector('#ca-hw-confirm'), null);
  }
});

test('the device and its provenance in words, in both locales; units of billing translated', () => {
  const cases = [
    [{ device: 'pair', provenance: 'simulator:qsim 2' }, 'the device pair', 'a simulator (qsim 2)', '设备“pair”', '模拟器“qsim 2”'],
    [{ device: 'provider:loopback-five', provenance: 'emulator:noisy five' }, 'the device loopback-five', 'an emulator (noisy five)',
      '设备“loopback-five”', '仿真器“noisy five”'],
    [{ device: 'falcon', provenance: 'silicon' }, 'the device falcon', 'a quantum processor', '设备“falcon”', '真实的量子处理器'],
    [{ device: '', provenance: 'simulator:' }, 'a device it does not name', 'a simulator', '一台未具名的设备', '模拟器'],
    [{ device: 'pair', provenance: 'simulator:a provider\'s simulator' }, 'the device pair', 'a simulator', '设备“pair”', '模拟器'],
    [{ device: 'pair', provenance: 'emulator:a provider\'s emulator' }, 'the device pair', 'an emulator', '设备“pair”', '仿真器'],
    [{ device: 'x', provenance: 'a word of its own' }, 'the device x', 'a word of its own', '设备“x”', 'a word of its own'],
  ];
  const zh = (key, values) => translateIn('zh-CN', key, values);
  for (const [provider, device, provenance, zhDevice, zhProvenance] of cases) {
    assert.deepEqual(deviceWords(provider), { device, provenance }, JSON.stringify(provider));
    assert.deepEqual(deviceWords(provider, zh), { device: zhDevice, provenance: zhProvenance }, JSON.stringify(provider));
  }
  assert.equal(costText({ amount: '3.20', currency: 'USD', unit: 'task' }, zh), '3.20 USD（按任务计费）');
  assert.equal(costText({ amount: 1, currency: 'USD', unit: 'gate-hour' }, zh), '1 USD（按gate-hour计费）');
  assert.equal(costText({ amount: '3.20', currency: 'USD', unit: 'task' }), '3.20 USD (billed by the task)');
});

test('the confirmation focuses Cancel and shows an unknown cost with its reason', async () => {
  const root = document.createElement('div');
  const focus = [];
  const original = document.createElement;
  document.createElement = (tag) => { const node = original(tag); node.focus = () => focus.push(node.id); return node; };
  const answer = confirmRun({ ...PRICED, estimate: { unknown: 'no price list' } }, root);
  document.createElement = original;
  assert.deepEqual(focus, ['ca-hw-no']);
  assert.equal(root.querySelectorAll('p')[1].textContent, 'It is not free: cost unknown: no price list.');
  root.querySelector('#ca-hw-no').dispatch('click');
  assert.equal(await answer, false);
});

test('the jobs dialog: its lines, state texts, an unknown status word, an error as text, Show and Cancel the job', async () => {
  const jobs = [
    { id: 'a1', provider: 'lab', shots: 10, status: 'running', submitted_ms: 0 },
    { id: 'a2', provider: 'lab', shots: 20, status: 'done', submitted_ms: 0 },
    { id: 'a3', provider: 'lab', shots: 30, status: 'failed', submitted_ms: 0, error: '<img src=x onerror=alert(1)>' },
    { id: 'a4', provider: 'lab', shots: 40, status: 'cancelled', submitted_ms: 0 },
    { id: 'a5', provider: 'lab', shots: 50, status: 'paused', submitted_ms: 0 },
  ];
  const when = new Date(0).toLocaleString('en');
  const { engine, calls } = engineWith({
    provider_jobs: { jobs },
    provider_job: (args) => (args.cancel ? { id: 'a1', status: 'cancelled', request: { provider: 'lab' } } : done(args.id)),
  });
  const root = document.createElement('div');
  const statuses = [];
  const shown = [];
  const dialog = jobsDialog(engine, { root, setStatus: (t, k) => statuses.push([t, k]), show: (job) => shown.push(job.id) });
  await dialog.filled;
  assert.equal(root.querySelector('#ca-hw-jobs').getAttribute('aria-labelledby'), 'ca-hw-jobs-title');
  const rows = root.querySelector('#ca-hw-jobs-list').children;
  assert.deepEqual(rows.map((li) => li.children[0].textContent), [
    `a1 · lab · 10 shots · queued or running · sent ${when}`,
    `a2 · lab · 20 shots · finished · sent ${when}`,
    `a3 · lab · 30 shots · failed · sent ${when}`,
    `a4 · lab · 40 shots · cancelled · sent ${when}`,
    `a5 · lab · 50 shots · paused · sent ${when}`,
  ]);
  const note = rows[2].querySelector('.ca-note');
  assert.equal(note.textContent, ' <img src=x onerror=alert(1)>');
  assert.equal(note.children.length, 0);
  assert.equal(root.querySelectorAll('img').length, 0);
  assert.deepEqual(rows.map((li) => texts(li).slice(1).filter((t) => !t.startsWith(' '))), [['Cancel the job'], ['Show'], [], [], []]);

  rows[0].querySelector('button').dispatch('click');
  await settle();
  await settle();
  assert.deepEqual(calls.at(-2).args, { id: 'a1', cancel: true });
  assert.equal(calls.at(-1).name, 'provider_jobs');
  assert.deepEqual(statuses, [['a1 at lab ended: cancelled', 'bad']]);
  assert.ok(root.querySelector('#ca-hw-jobs'));

  root.querySelector('#ca-hw-jobs-list').children[1].querySelector('button').dispatch('click');
  await settle();
  assert.deepEqual(calls.at(-1).args, { id: 'a2', cancel: false });
  assert.deepEqual(shown, ['a2']);
  assert.equal(root.querySelector('#ca-hw-jobs'), null);
});

test('the jobs dialog: no jobs, a failed listing, Close and Escape', async () => {
  const empty = engineWith({ provider_jobs: { jobs: [] } });
  const root = document.createElement('div');
  await jobsDialog(empty.engine, { root, setStatus() {}, show() {} }).filled;
  const li = root.querySelector('#ca-hw-jobs-list').children;
  assert.deepEqual(li.map((n) => [n.className, n.textContent]), [['ca-note', 'No job has been sent to a provider from this computer.']]);
  root.querySelector('#ca-hw-jobs').querySelector('.ca-row').querySelector('button').dispatch('click');
  assert.equal(root.querySelector('#ca-hw-jobs'), null);

  const failing = engineWith({ provider_jobs: { error: 'the ledger is locked' } });
  const statuses = [];
  await jobsDialog(failing.engine, { root, setStatus: (t, k) => statuses.push([t, k]), show() {} }).filled;
  assert.deepEqual(statuses, [['the ledger is locked', 'bad']]);
  assert.equal(root.querySelector('#ca-hw-jobs-list').children.length, 0);
  root.querySelector('#ca-hw-jobs').dispatch('keydown', { key: 'Escape', preventDefault() {} });
  assert.equal(root.querySelector('#ca-hw-jobs'), null);
});

test('showing a provider job records its origin, fills the request, shows it and keeps it', async () => {
  const job = done('s1');
  const seen = { origins: [], filled: [], rendered: [], statuses: [], records: [] };
  const page = {
    recordOrigin: (name, change) => { seen.origins.push(name); change(); return true; },
    fillJob: (request) => seen.filled.push(request), view: { renderResult: (last) => seen.rendered.push(last) }, state: {},
    setStatus: (t, k) => seen.statuses.push([t, k]), store: { saveRun: async (r) => seen.records.push(r) }, history: { renderHistory() {} }, now: () => 9,
  };
  assert.equal(showProviderJob(job, page), true);
  await settle();
  assert.deepEqual(seen.origins, ['the job s1 on lab']);
  assert.deepEqual(seen.filled, [job.request]);
  // The page did not time it: the view takes the provider's record, or shows no figure.
  assert.deepEqual(seen.rendered, [{ job, where: 'your provider lab', took: null }]);
  assert.deepEqual(seen.statuses, [['s1 at lab, from the jobs sent.', 'ok']]);
  assert.deepEqual(seen.records.map((r) => r.key), ['d-s1']);
  assert.equal(showProviderJob(job, { ...page, recordOrigin: () => false }), false);
  let revealed = 0;
  showProviderJob(job, { ...page, reveal: () => { revealed += 1; } });
  assert.equal(revealed, 1);
});

test('a job line puts a value holding a placeholder in as it is', async () => {
  const { engine } = engineWith({ provider_jobs: { jobs: [{ id: '{provider}', provider: '{when}', shots: 1, status: 'done', submitted_ms: 0 }] } });
  const root = document.createElement('div');
  await jobsDialog(engine, { root, setStatus() {}, show() {} }).filled;
  const line = root.querySelector('#ca-hw-jobs-list').children[0].children[0].textContent;
  assert.equal(line, `{provider} · {when} · 1 shots · finished · sent ${new Date(0).toLocaleString('en')}`);
  assert.equal(engine.progressText({ job: { id: '{asked}', request: { provider: '{id}' } }, asks: 2 }),
    'At {id}, queued or running, as {asked}. Closing the app leaves it there.');
});

test('endedSaid: why a job ended in the page\'s words where its shape is known, the rest the engine\'s apart; in English as recorded', async () => {
  const { endedSaid } = await import('../../src/engines/hardware.js');
  const { translateIn } = await import('../../src/translate.js');
  const zh = { tr: (k, v) => translateIn('zh-CN', k, v), english: false };
  const unread = 'the job finished at lab, and its result does not read here: counts: ';
  const cases = [
    ['cancelled at lab', { text: 'cancelled at lab', engine: null }, { text: '在“lab”上已取消', engine: null }],
    ['failed at lab: out of time', { text: 'failed at lab: out of time', engine: null }, { text: '在“lab”上失败：原因见引擎原文', engine: 'out of time' }],
    [`${unread}outcome "000" for 2 bits`, { text: `${unread}outcome "000" for 2 bits`, engine: null },
      { text: '作业已在“lab”完成，但它的结果在这里无法读取：计数中有结果 "000"，而程序有 2 个比特', engine: null }],
    [`${unread}the count of "01" is not a whole number`, null, { text: '作业已在“lab”完成，但它的结果在这里无法读取：结果 "01" 的计数不是整数', engine: null }],
    [`${unread}30 bits; counts over at most 26 are read`, null, { text: '作业已在“lab”完成，但它的结果在这里无法读取：30 个比特，而计数最多只读 26 个比特', engine: null }],
    [`${unread}something new`, null, { text: '作业已在“lab”完成，但它的结果在这里无法读取：原因见引擎原文', engine: 'something new' }],
    ['the job failed', null, { text: '作业状态：失败', engine: null }],
    ['lab no longer knows this job: gone', { text: 'lab no longer knows this job: gone', engine: null }, { text: '原因见引擎原文', engine: 'lab no longer knows this job: gone' }],
    ['', { text: '', engine: null }, { text: '', engine: null }],
  ];
  for (const [error, en, zhSaid] of cases) {
    if (en) assert.deepEqual(endedSaid({ error }, { english: true }), en, error);
    assert.deepEqual(endedSaid({ error }, zh), zhSaid, error);
  }
});

// The price dialog names the basis by its gates, however the provider wrote it.
test('a basis id reads as the gates it names; one that does not read stays as sent', async () => {
  const { basisGates, basisWords } = await import('../../src/engines/hardware.js');
  for (const [basis, gates] of [
    ['rzsxxcz', ['rz', 'sx', 'x', 'cz']], ['rz,sx,cx', ['rz', 'sx', 'cx']], ['ecr rz sx x', ['ecr', 'rz', 'sx', 'x']],
    ['gpi2gpims', ['gpi2', 'gpi', 'ms']], ['qqq', ['qqq']], ['', []],
  ]) assert.deepEqual(basisGates(basis), gates, basis);
  assert.equal(basisWords('rzsxxcz', 'en'), 'rz, sx, x, cz');
  assert.equal(basisWords('rzsxxcz', 'zh-CN'), 'rz、sx、x、cz');
});

test('an interrupted ask that settles late leaves the next ask interruptible', async () => {
  const engine = new HardwareEngine(async () => '{}', async () => true);
  let settleFirst;
  const first = engine.interruptible(new Promise((resolve) => { settleFirst = resolve; }));
  engine.cancel();
  await assert.rejects(first, (error) => error.interrupted === true);
  const second = engine.interruptible(new Promise(() => {}));
  settleFirst('late');
  await Promise.resolve();
  assert.equal(typeof engine.interrupt, 'function');
  engine.later();
  await assert.rejects(second, (error) => error.interrupted === true);
  assert.equal(engine.interrupt, null);
});
