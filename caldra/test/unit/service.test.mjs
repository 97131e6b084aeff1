// The job-service client against a scripted fetch and a sleep that only records its waits.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ServiceEngine, idempotencyKey, readAnswer } from '../../src/engines/service.js';

const answer = (status, body) => ({ ok: status >= 200 && status < 300, status, text: async () => (typeof body === 'string' ? body : JSON.stringify(body)) });
const dropped = () => { throw new TypeError('Failed to fetch'); };
const DESCRIBED = { receipt_key: 'ab'.repeat(32), idempotency: { on: ['POST /v1/jobs'] } };
const DONE = { status: 'done', method: 'statevector', why: 'small', result: { counts: { '11': 3 } } };

// A fetch that answers each route from its script: an answer, a function of the call, or
// `dropped` (no HTTP answer); the last entry of a route's script repeats.
function scripted(routes) {
  const calls = [];
  const seen = {};
  const fetch = async (url, init = {}) => {
    const method = init.method ?? 'GET';
    const route = `${method} ${new URL(url).pathname}`;
    calls.push({ route, url, headers: init.headers ?? {}, body: init.body === undefined ? undefined : JSON.parse(init.body) });
    const script = routes[route];
    if (!script) throw new Error(`no route ${route}`);
    const n = seen[route] = (seen[route] ?? 0) + 1;
    const step = script[Math.min(n, script.length) - 1];
    return typeof step === 'function' ? step({ n, calls }) : step;
  };
  return { fetch, calls };
}

function engineOn(routes, base = 'https://jobs.example/') {
  const waits = [];
  const net = scripted(routes);
  const engine = new ServiceEngine(base, { fetch: net.fetch, sleep: async (ms) => { waits.push(ms); }, random: { randomUUID: () => 'k-1' } });
  return { engine, waits, calls: net.calls };
}

test('every route, the same with trailing slashes, names URL-encoded', async () => {
  for (const base of ['https://jobs.example', 'https://jobs.example///']) {
    const { engine, calls } = engineOn({
      'GET /v1': [answer(200, DESCRIBED)], 'GET /v1/methods': [answer(200, { methods: [{ method: 'mps', max_qubits: 60 }] })],
      'POST /v1/qec/a%2Fb': [answer(200, { ok: 1 })], 'POST /v1/pulse/run': [answer(200, { ok: 2 })],
      'POST /v1/landscape/solve': [answer(200, { ok: 3 })],
    }, base);
    assert.equal(engine.where, 'the service');
    assert.equal((await engine.describe()).receipt_key, DESCRIBED.receipt_key);
    assert.equal((await engine.methods()).methods[0].method, 'mps');
    assert.deepEqual(await engine.qec('a/b', { d: 3 }), { ok: 1 });
    assert.deepEqual(await engine.pulse('run'), { ok: 2 });
    assert.deepEqual(await engine.landscape('solve', { x: 1 }), { ok: 3 });
    assert.deepEqual(calls.map((c) => c.url), ['https://jobs.example/v1', 'https://jobs.example/v1/methods',
      'https://jobs.example/v1/qec/a%2Fb', 'https://jobs.example/v1/pulse/run', 'https://jobs.example/v1/landscape/solve']);
    assert.deepEqual(calls.map((c) => c.body), [undefined, undefined, { d: 3 }, {}, { x: 1 }]);
    assert.equal(calls[2].headers['content-type'], 'application/json');
  }
});

test('answers are read one way: JSON, an empty object when unreadable, errors by their text or status', async () => {
  const cases = [
    [answer(200, '{"a":1}'), { a: 1 }],
    [answer(200, '<html>'), {}],
    [answer(503, ''), 'the service answered 503'],
    [answer(400, { error: 'qasm: line 2: expected ;' }), 'qasm: line 2: expected ;'],
    [answer(500, { error: { message: 'overloaded' } }), 'overloaded'],
  ];
  for (const [response, want] of cases) {
    if (typeof want === 'string') await assert.rejects(readAnswer(response), { message: want });
    else assert.deepEqual(await readAnswer(response), want);
  }
});

test('a run polls at 300, 450, 675, 1012.5, 1518.75 ms and then every 2000 ms', async () => {
  const statuses = ['queued', 'running', 'running', 'running', 'running', 'running', 'running', 'running'];
  const { engine, waits, calls } = engineOn({
    'GET /v1': [answer(200, DESCRIBED)], 'POST /v1/jobs': [answer(202, { id: 'j/1' })],
    'GET /v1/jobs/j%2F1': [...statuses.map((status) => answer(200, { status })), answer(200, DONE)],
  });
  const seen = [];
  const request = { qasm: 'qubit q;', shots: 3 };
  const job = await engine.run(request, (d) => seen.push(d.status));
  assert.deepEqual(waits, [300, 450, 675, 1012.5, 1518.75, 2000, 2000, 2000]);
  assert.deepEqual(seen, [...statuses, 'done']);
  assert.deepEqual(job.request, request, 'a done document without its request gets the one sent');
  assert.equal(job.method, 'statevector');
  assert.equal(engine.current, null);
  const post = calls.find((c) => c.route === 'POST /v1/jobs');
  assert.deepEqual(post.body, request);
  assert.equal(post.headers['idempotency-key'], 'k-1');
});

test('a dropped submission is tried again with the same key only when the service honours keys', async () => {
  // Honoured: the same key on each try, waits of 1 s and 2 s, the third failure fails.
  const honoured = engineOn({ 'GET /v1': [answer(200, DESCRIBED)], 'POST /v1/jobs': [dropped] });
  await assert.rejects(honoured.engine.run({ qasm: 'q' }), { message: 'Failed to fetch' });
  const tries = honoured.calls.filter((c) => c.route === 'POST /v1/jobs');
  assert.equal(tries.length, 3);
  assert.deepEqual(tries.map((c) => c.headers['idempotency-key']), ['k-1', 'k-1', 'k-1']);
  assert.deepEqual(honoured.waits, [1000, 2000]);
  // Honoured, and the second try lands.
  const second = engineOn({
    'GET /v1': [answer(200, DESCRIBED)], 'POST /v1/jobs': [dropped, answer(202, { id: '7' })], 'GET /v1/jobs/7': [answer(200, DONE)],
  });
  assert.equal((await second.engine.run({ qasm: 'q' })).status, 'done');
  // Not listed, or no description: no key, and the first drop fails the run.
  for (const about of [answer(200, { idempotency: { on: ['POST /v1/other'] } }), answer(500, {}), dropped]) {
    const plain = engineOn({ 'GET /v1': [about], 'POST /v1/jobs': [dropped] });
    await assert.rejects(plain.engine.run({ qasm: 'q' }), { message: 'Failed to fetch' });
    const posts = plain.calls.filter((c) => c.route === 'POST /v1/jobs');
    assert.equal(posts.length, 1);
    assert.equal('idempotency-key' in posts[0].headers, false);
    assert.deepEqual(plain.waits, []);
  }
  // An HTTP error is never tried again; keys are asked of the service once.
  const refused = engineOn({ 'GET /v1': [answer(200, DESCRIBED)], 'POST /v1/jobs': [answer(422, { error: 'no qubits' })] });
  await assert.rejects(refused.engine.run({ qasm: 'q' }), { message: 'no qubits' });
  await assert.rejects(refused.engine.run({ qasm: 'q' }), { message: 'no qubits' });
  assert.equal(refused.calls.filter((c) => c.route === 'POST /v1/jobs').length, 2);
  assert.equal(refused.calls.filter((c) => c.route === 'GET /v1').length, 1);
});

test('polling survives four dropped polls in a row, not five; ended jobs and errors fail', async () => {
  const four = engineOn({
    'GET /v1': [answer(200, DESCRIBED)], 'POST /v1/jobs': [answer(202, { id: '1' })],
    'GET /v1/jobs/1': [answer(200, { status: 'running' }), dropped, dropped, dropped, dropped, answer(200, { status: 'running' }), answer(200, DONE)],
  });
  assert.equal((await four.engine.run({ qasm: 'q' })).status, 'done');
  // A drop waits the delay unchanged; the next answer grows it.
  assert.deepEqual(four.waits, [300, 450, 450, 450, 450, 450]);
  const cases = [
    [[answer(200, { status: 'queued' }), dropped, dropped, dropped, dropped, dropped], 'Failed to fetch'],
    [[answer(503, '')], 'the service answered 503'],
    [[answer(200, { status: 'failed' })], 'the job failed'],
    [[answer(200, { status: 'cancelled' })], 'the job cancelled'],
    [[answer(200, { status: 'failed', error: 'out of memory' })], 'out of memory'],
  ];
  for (const [polls, message] of cases) {
    const { engine } = engineOn({ 'GET /v1': [answer(200, DESCRIBED)], 'POST /v1/jobs': [answer(202, { id: '1' })], 'GET /v1/jobs/1': polls });
    await assert.rejects(engine.run({ qasm: 'q' }), { message }, message);
    assert.equal(engine.current, null);
  }
});

test('cancel deletes the job followed and the run fails with "cancelled" at its next turn', async () => {
  let engine = null;
  const net = engineOn({
    'GET /v1': [answer(200, DESCRIBED)], 'POST /v1/jobs': [answer(202, { id: 'x' })],
    'GET /v1/jobs/x': [({ n }) => { if (n === 2) engine.cancel(); return answer(200, { status: 'running' }); }],
    'DELETE /v1/jobs/x': [dropped],
  });
  engine = net.engine;
  await assert.rejects(engine.run({ qasm: 'q' }), { message: 'cancelled' });
  assert.deepEqual(net.calls.map((c) => c.route), ['GET /v1', 'POST /v1/jobs', 'GET /v1/jobs/x', 'GET /v1/jobs/x', 'DELETE /v1/jobs/x']);
  // A cancel with no job followed sends nothing; the next run starts afresh.
  const before = net.calls.length;
  engine.cancel();
  assert.equal(net.calls.length, before);
});

test('an idempotency key is a UUID, else 32 lower-case hexadecimal characters', () => {
  assert.equal(idempotencyKey({ randomUUID: () => 'u' }), 'u');
  const key = idempotencyKey({ getRandomValues: (bytes) => { bytes.forEach((_, i) => { bytes[i] = i * 17; }); return bytes; } });
  assert.equal(key, '00112233445566778899aabbccddeeff');
});

// A service that holds a poll open (or a submission) gives the cancel nothing to wait for: the
// run ends as cancelled at once, the poll is aborted and the job deleted.
test('cancel ends the run at once while a poll is held open or the submission is out', async () => {
  const signals = [];
  const held = () => new Promise(() => {});
  const polled = engineOn({
    'GET /v1': [answer(200, DESCRIBED)], 'POST /v1/jobs': [answer(202, { id: 'h' })],
    'GET /v1/jobs/h': [answer(200, { status: 'running' }), held],
    'DELETE /v1/jobs/h': [answer(204, '')],
  });
  const fetch = polled.engine.fetcher;
  polled.engine.fetcher = (url, init) => { if (init?.signal) signals.push(init.signal); return fetch(url, init); };
  const run = polled.engine.run({ qasm: 'q' });
  while (polled.calls.filter((c) => c.route === 'GET /v1/jobs/h').length < 2) await new Promise((r) => setTimeout(r, 1));
  polled.engine.cancel();
  await assert.rejects(run, { message: 'cancelled' });
  assert.ok(polled.calls.some((c) => c.route === 'DELETE /v1/jobs/h'));
  assert.ok(signals.length >= 2 && signals.every((s) => s.aborted), 'the held poll is aborted');

  // Cancelled while the submission is out: the job made afterwards is deleted once its id comes.
  let answerPost = null;
  const posting = engineOn({
    'GET /v1': [answer(200, DESCRIBED)],
    'POST /v1/jobs': [() => new Promise((resolve) => { answerPost = () => resolve(answer(202, { id: 'late' })); })],
    'DELETE /v1/jobs/late': [answer(204, '')],
  });
  const second = posting.engine.run({ qasm: 'q' });
  while (!answerPost) await new Promise((r) => setTimeout(r, 1));
  posting.engine.cancel();
  await assert.rejects(second, { message: 'cancelled' });
  assert.ok(!posting.calls.some((c) => c.route.startsWith('DELETE')), 'nothing to delete yet');
  answerPost();
  await new Promise((r) => setTimeout(r, 5));
  assert.deepEqual(posting.calls.map((c) => c.route), ['GET /v1', 'POST /v1/jobs', 'DELETE /v1/jobs/late']);
});

// A cancel whose delete the service does not take still ends the run here, saying the service
// may still run the job; a delete that is taken is a plain cancel.
test('a cancel says when the service may still run the job: its delete failed or went unanswered', async () => {
  const held = () => new Promise(() => {});
  for (const [deleted, note] of [
    [answer(204, ''), undefined],
    [answer(500, { error: 'the queue is locked' }), 'Cancelled here, but the service did not take the cancel, so it may still run the job: the queue is locked'],
    [answer(503, ''), 'Cancelled here, but the service did not take the cancel, so it may still run the job: the service answered 503'],
    [dropped, 'Cancelled here, but the service did not take the cancel, so it may still run the job: Failed to fetch'],
    [held, 'Cancelled here, but the service has not confirmed that it deleted the job, so it may still run it.'],
  ]) {
    const { engine, calls } = engineOn({
      'GET /v1': [answer(200, DESCRIBED)], 'POST /v1/jobs': [answer(202, { id: 'd' })],
      'GET /v1/jobs/d': [answer(200, { status: 'running' }), held], 'DELETE /v1/jobs/d': [deleted],
    });
    const run = engine.run({ qasm: 'q' });
    while (calls.filter((c) => c.route === 'GET /v1/jobs/d').length < 2) await new Promise((r) => setTimeout(r, 1));
    engine.cancel();
    const error = await run.catch((e) => e);
    assert.equal(error.message, 'cancelled');
    assert.equal(error.note, note);
  }
});

// Each failure says where it happened and whether the job had been taken; a poll answered by
// something that is not a job document names what came back.
test('failures name the service, whether the job was taken, and what came back in place of a job', async () => {
  const html = { ...answer(200, '<!DOCTYPE html><html><body>Gateway</body></html>'), headers: { get: () => 'text/html' } };
  const cases = [
    [{ post: [answer(503, { error: 'over capacity' })] }, 'over capacity', false],
    [{ post: [answer(500, '')] }, 'the service answered 500', false],
    [{ polls: [answer(503, '')] }, 'the service answered 503', true],
    [{ polls: [answer(200, { status: 'failed', error: 'the worker ran out of memory' })] }, 'the worker ran out of memory', true],
    [{ polls: [html] }, 'the service answered 200 with an HTML page where the job\'s status was expected', true],
    [{ polls: [answer(200, '')] }, 'the service answered 200 with an empty body where the job\'s status was expected', true],
    [{ polls: [answer(200, 'ok')] }, 'the service answered 200 with text that is not JSON where the job\'s status was expected', true],
    [{ polls: [answer(200, { id: '1' })] }, 'the service answered 200 with a JSON document without a status where the job\'s status was expected', true],
  ];
  for (const [{ post = [answer(202, { id: '1' })], polls = [] }, message, sent] of cases) {
    const { engine } = engineOn({ 'GET /v1': [answer(200, DESCRIBED)], 'POST /v1/jobs': post, 'GET /v1/jobs/1': polls });
    await assert.rejects(engine.run({ qasm: 'q' }), (error) => {
      assert.equal(error.message, message);
      assert.equal(error.at, 'service', message);
      assert.equal(error.sent, sent, message);
      return true;
    });
  }
});
