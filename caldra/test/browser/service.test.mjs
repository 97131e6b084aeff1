// "The service" in headless Chromium against a small job service of this test's own on
// 127.0.0.1: it runs each job through the headless desktop program's bridge and signs nothing
// itself, so its receipt key is the desktop's. A job is queued, polled while it runs, and
// verified with the service's key; a cancelled job is deleted and said to be cancelled.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { skip, fileSession, freshPage, nodeInvoke } from './support.mjs';
import { translateIn } from '../../src/translate.js';

const session = fileSession();
const BELL = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n';
const OTHER = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nx q[0];\nx q[1];\nc = measure q;\n';
const shot = process.env.VOP_PAGE_SHOT ? process.env.VOP_PAGE_SHOT.replace(/[^/]*$/, 'service.png') : null;

// The job service: jobs in memory, each answered "queued", then "running" until the desktop's
// run is in, then "done"; a program holding "// slow" runs until it is deleted. One holding
// "// other" is answered with another program's job, "// fewer" with the job run for 100 shots
// (each sealed as genuinely as the rest); one holding "// undeletable" runs on and refuses its
// DELETE.
function jobService(invoke, receiptKey) {
  const jobs = new Map();
  const seen = [];
  let next = 1;
  const send = (res, status, body) => {
    res.writeHead(status, { 'content-type': 'application/json', 'access-control-allow-origin': '*' });
    res.end(body === undefined ? '' : JSON.stringify(body));
  };
  const server = createServer((req, res) => {
    let body = '';
    req.on('data', (d) => { body += d; });
    req.on('end', async () => {
      const path = new URL(req.url, 'http://x').pathname;
      seen.push({ route: `${req.method} ${path}`, key: req.headers['idempotency-key'] ?? null });
      if (req.method === 'OPTIONS') {
        res.writeHead(204, {
          'access-control-allow-origin': '*', 'access-control-allow-methods': 'GET, POST, DELETE',
          'access-control-allow-headers': 'content-type, idempotency-key',
        });
        res.end();
        return;
      }
      if (req.method === 'GET' && path === '/v1') return send(res, 200, { receipt_key: receiptKey, idempotency: { on: ['POST /v1/jobs'] } });
      if (req.method === 'GET' && path === '/v1/methods') return send(res, 200, JSON.parse(await invoke('methods', {})));
      if (req.method === 'POST' && path === '/v1/jobs') {
        const request = JSON.parse(body);
        const job = { id: `job-${next++}`, polls: 0, answer: null, deleted: false };
        jobs.set(job.id, job);
        const lasts = ['// slow', '// held', '// undeletable'].some((mark) => request.qasm.includes(mark));
        let run = request;
        if (request.qasm.includes('// other')) run = { qasm: OTHER, shots: request.shots };
        if (request.qasm.includes('// fewer')) run = { ...request, shots: 100 };
        if (!lasts) {
          invoke('run_job', { request: JSON.stringify(run) }).then((text) => {
            job.answer = JSON.parse(text);
            // A service that changes a count after sealing, or only the unsigned envelope.
            if (request.qasm.includes('// forged')) job.answer.result.counts['00'] += 100;
            if (request.qasm.includes('// envelope')) job.answer.method = 'envelope-edited';
          });
        }
        job.fails = request.qasm.includes('// fails');
        job.undeletable = request.qasm.includes('// undeletable');
        job.held = request.qasm.includes('// held');
        return send(res, 202, { id: job.id, status: 'queued' });
      }
      const job = jobs.get(decodeURIComponent(path.replace(/^\/v1\/jobs\//, '')));
      if (!job) return send(res, 404, { error: `no job ${path}` });
      if (req.method === 'DELETE' && job.undeletable) return send(res, 500, { error: 'the queue is locked' });
      if (req.method === 'DELETE') { job.deleted = true; return send(res, 204); }
      job.polls += 1;
      if (job.deleted) return send(res, 200, { id: job.id, status: 'cancelled' });
      if (job.fails && job.polls > 1) return send(res, 200, { id: job.id, status: 'failed', error: 'the worker ran out of memory' });
      // A poll held open far longer than any cancel should wait.
      if (job.held && job.polls > 1) { setTimeout(() => send(res, 200, { id: job.id, status: 'cancelled' }), 60_000).unref(); return undefined; }
      if (job.polls === 1) return send(res, 200, { id: job.id, status: 'queued' });
      if (!job.answer || job.polls < 3) return send(res, 200, { id: job.id, status: 'running' });
      return send(res, 200, { id: job.id, status: 'done', ...job.answer });
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}`, seen, jobs, close: () => new Promise((r) => server.close(r)),
  })));
}

let service = null;
after(async () => { await service?.close(); });

// Started inside the test, once the session's desktop is up.
async function startService() {
  const invoke = nodeInvoke(session.desktop);
  // The key the desktop's receipts verify with is the one this service names.
  const job = JSON.parse(await invoke('run_job', { request: JSON.stringify({ qasm: BELL, shots: 10 }) }));
  const receiptKey = JSON.parse(await invoke('verify', { job: JSON.stringify({ request: job.request, result: job.result }) })).key;
  service = await jobService(invoke, receiptKey);
}

// The page of the session's bridge, its root naming the service and its policy letting the
// page reach it, as a build with the service's address set would serve it.
async function servicePage(locale = 'en') {
  // A page fulfilled by the test has no address of its own, so the browser counts it public:
  // it may reach the loopback service once allowed to.
  await session.browser.context.grantPermissions(['local-network-access']);
  const page = await freshPage(session);
  await page.addInitScript((l) => localStorage.setItem('vop.caldra.locale', l), locale);
  await page.route(`${session.desktop.url}/`, async (route) => {
    const response = await route.fetch();
    const headers = { ...response.headers() };
    delete headers['content-length'];
    headers['content-security-policy'] = headers['content-security-policy'].replace("connect-src 'self'", `connect-src 'self' ${service.url}`);
    await route.fulfill({ response, headers, body: (await response.text()).replace('data-service=""', `data-service="${service.url}/"`) });
  });
  await page.goto(`${session.desktop.url}/`);
  await page.waitForFunction(() => window.caldra !== undefined);
  return page;
}

test('a run on the service is queued, polled, and verified with the service\'s key; a cancelled one says so', { skip }, async () => {
  await startService();
  const page = await servicePage();
  await page.waitForFunction(() => !document.querySelector('.ca-seg[data-where="service"]').disabled);
  await page.click('.ca-seg[data-where="service"]');
  assert.equal(await page.getAttribute('.ca-seg[data-where="service"]', 'aria-pressed'), 'true');
  // The method list is the service's.
  await page.waitForFunction(() => document.querySelectorAll('#ca-method option').length > 1);
  const statuses = [];
  await page.exposeFunction('__status', (text) => statuses.push(text));
  await page.evaluate(() => new MutationObserver(() => window.__status(document.querySelector('.ca-status').textContent))
    .observe(document.querySelector('.ca-status'), { childList: true, characterData: true, subtree: true }));
  await page.evaluate((program) => window.caldra.fill({ qasm: program, shots: 200 }), BELL);
  await page.click('#ca-run');
  await page.waitForFunction(() => /verifies/.test(document.getElementById('ca-verified')?.textContent ?? ''), null, { timeout: 60_000 });
  assert.match(await page.textContent('#ca-signed-by'), /^the service’s key /);
  assert.match(await page.textContent('.ca-status'), /^Ran on the service|service/);
  assert.ok(statuses.some((s) => s === 'On the service: queued…'), statuses.join(' | '));
  assert.ok(statuses.some((s) => s === 'On the service: running…'), statuses.join(' | '));
  const routes = service.seen.map((s) => s.route).filter((r) => !r.startsWith('OPTIONS'));
  // Asked at start, and once for whether keys are honoured.
  assert.equal(routes.filter((r) => r === 'GET /v1').length, 2);
  const post = service.seen.find((s) => s.route === 'POST /v1/jobs');
  assert.match(post.key, /^[0-9a-f-]{32,36}$/, 'a service that honours keys gets one');
  assert.ok(routes.filter((r) => r === 'GET /v1/jobs/job-1').length >= 3);
  if (shot) {
    await page.locator('.ca-top').screenshot({ path: shot.replace(/\.png$/, '-bar.png') });
    await page.locator('[data-panel="result"]').screenshot({ path: shot });
  }

  // A job that runs until it is cancelled.
  await page.evaluate((program) => window.caldra.fill({ qasm: program, shots: 10 }), `${BELL}// slow\n`);
  await page.click('#ca-run');
  await page.waitForFunction(() => document.querySelector('.ca-status').textContent === 'On the service: running…');
  await page.click('#ca-cancel');
  await page.waitForFunction(() => document.getElementById('ca-state').textContent === 'cancelled', null, { timeout: 10_000 });
  assert.equal(await page.textContent('.ca-status'), 'Cancelled.');
  assert.ok(service.seen.some((s) => s.route === 'DELETE /v1/jobs/job-2'));
  assert.equal(service.seen.filter((s) => s.route === 'GET /v1').length, 2, 'keys are asked about once a page');
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  await page.close();
});

// A result changed after sealing never looks done; a poll held open does not hold Cancel; a job
// that fails at the service reads as failed there; History names the signed method.
test('a forged result is not done, Cancel during a held poll acts at once, a failure there reads as one', { skip }, async () => {
  if (!service) await startService();
  const page = await servicePage();
  await page.waitForFunction(() => !document.querySelector('.ca-seg[data-where="service"]').disabled);
  await page.click('.ca-seg[data-where="service"]');
  const runWith = async (mark, shots = 1024) => {
    await page.evaluate((program) => window.caldra.fill({ qasm: program, shots: 1024 }), `${BELL}// ${mark}\n`);
    await page.click('#ca-run');
  };
  const state = () => page.textContent('#ca-state');

  await runWith('forged');
  await page.waitForFunction(() => /not verified/.test(document.getElementById('ca-state').textContent), null, { timeout: 60_000 });
  assert.equal(await page.textContent('#ca-verified'), '✗ does not verify');
  assert.match(await page.textContent('.ca-status'), /^Ran on the service in .*, but its receipt does not verify/);
  assert.match(await page.textContent('#ca-signed-by'), /^claims the service’s key; the signature does not hold/);
  await page.waitForFunction(() => !/checking/.test(document.getElementById('ca-verdict-line').textContent));
  const verdict = await page.textContent('#ca-verdict-line');
  assert.doesNotMatch(verdict, /sealed by the receipt\)/);
  assert.match(verdict, /worked out here, not sealed by a receipt/);
  assert.equal(await page.isVisible('#ca-unverified'), true);
  assert.equal(await page.locator('.ca-figures.ca-untrusted').count() > 0, true, 'the forged counts are marked');
  if (shot) await page.locator('[data-panel="result"]').screenshot({ path: shot.replace(/\.png$/, '-forged.png') });

  // Only the envelope edited: the run verifies, and History names the signed method.
  await runWith('envelope');
  await page.waitForFunction(() => document.getElementById('ca-state').textContent === 'done', null, { timeout: 60_000 });
  assert.match(await page.textContent('.ca-status'), /^Done on the service in /);
  await page.waitForFunction(() => document.querySelectorAll('#ca-history .ca-hitem').length >= 2);
  const listed = await page.locator('#ca-history .ca-hitem .ca-note').first().textContent();
  assert.doesNotMatch(listed, /envelope-edited/);

  // A poll held open: Cancel ends the run as cancelled at once.
  await runWith('held');
  await page.waitForFunction(() => document.querySelector('.ca-status').textContent === 'On the service: queued…');
  assert.equal(await page.isVisible('#ca-result-running'), true, 'the last result is not kept under "running"');
  const asked = Date.now();
  await page.click('#ca-cancel');
  await page.waitForFunction(() => document.getElementById('ca-state').textContent === 'cancelled', null, { timeout: 5_000 });
  assert.ok(Date.now() - asked < 1000, `cancelled in ${Date.now() - asked} ms`);
  assert.equal(await page.textContent('.ca-status'), 'Cancelled.');
  assert.equal(await page.isEnabled('#ca-run'), true);
  assert.ok(service.seen.some((s) => /^DELETE \/v1\/jobs\//.test(s.route)));

  // A job that fails at the service reads as failed there, with its reason.
  await runWith('fails');
  await page.waitForFunction(() => document.getElementById('ca-state').textContent === 'failed', null, { timeout: 20_000 });
  assert.equal(await page.textContent('.ca-status'), 'The job failed on the service: the worker ran out of memory');
  assert.match(await page.textContent('#ca-failure'), /Failed on the service.*the worker ran out of memory/);
  assert.equal(await page.locator('#ca-result').getByText('Parsed, not run').count(), 0);
  assert.equal(await state(), 'failed');
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  await page.close();
});

// A service that answers with another job, however well sealed, is never drawn done or verified,
// in either language: not this job's result, no figures, History marks it and reopens it so; an
// honest run still is done. A Cancel whose DELETE the service refuses says it may still run.
test('another job\'s answer is not this job\'s result, and a refused DELETE is said, in both languages', { skip, timeout: 180_000 }, async () => {
  if (!service) await startService();
  // English last: the locale it leaves in this browser's storage is the one the other tests read.
  for (const locale of ['zh-CN', 'en']) {
    const say = (key, values) => translateIn(locale, key, values);
    const page = await servicePage(locale);
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.waitForFunction(() => !document.querySelector('.ca-seg[data-where="service"]').disabled);
    await page.click('.ca-seg[data-where="service"]');
    await page.evaluate(() => {
      window.__badges = [];
      new MutationObserver(() => window.__badges.push(document.getElementById('ca-state').textContent))
        .observe(document.getElementById('ca-state'), { childList: true, characterData: true, subtree: true });
    });
    const badge = () => page.textContent('#ca-state');
    const runWith = async (mark) => {
      await page.evaluate((program) => window.caldra.fill({ qasm: program, shots: 1024 }), mark ? `${BELL}// ${mark}\n` : BELL);
      await page.click('#ca-run');
    };

    for (const [mark, members] of [['other', say('frame.program').toLowerCase()], ['fewer', say('frame.shots').toLowerCase()]]) {
      await page.evaluate(() => { window.__badges.length = 0; });
      await runWith(mark);
      await page.waitForFunction((text) => document.getElementById('ca-state').textContent === text, say('frame.other_job_badge'), { timeout: 60_000 });
      assert.match(await page.textContent('#ca-other-job'), new RegExp(members), `${locale} ${mark}`);
      assert.equal(await page.textContent('#ca-verified'), say('frame.other_job_check'));
      assert.equal(await page.locator('#ca-result .ca-figures').count(), 0, 'no figures drawn as the run\'s');
      await page.waitForFunction(() => document.querySelector('.ca-status').classList.contains('bad'));
      assert.match(await page.textContent('.ca-status'), new RegExp(members));
      const badges = await page.evaluate(() => window.__badges);
      assert.ok(!badges.includes(say('frame.done_badge')) && !badges.includes(say('frame.checking')), badges.join(' | '));
      // History marks it, and reopening it shows it so again, the program sent in the editor.
      await page.waitForFunction(() => document.querySelector('#ca-history .ca-hitem .ca-other-job') !== null);
      await page.locator('#ca-result').scrollIntoViewIfNeeded();
      if (mark === 'other' && shot) await page.screenshot({ path: shot.replace(/\.png$/, `-other-job-${locale}.png`) });
      await page.evaluate(() => window.caldra.fill({ qasm: 'OPENQASM 3.0;\n', shots: 1 }));
      await page.click('#ca-history .ca-hitem');
      await page.waitForFunction((text) => document.getElementById('ca-state').textContent === text, say('frame.other_job_badge'));
      assert.ok((await page.evaluate(() => window.caldra.request().qasm)).includes(`// ${mark}`), 'the fields hold the job sent');
    }

    // The honest service still runs done and verified.
    await runWith(null);
    await page.waitForFunction((text) => document.getElementById('ca-state').textContent === text, say('frame.done_badge'), { timeout: 60_000 });
    assert.match(await page.getAttribute('#ca-verified', 'class'), /\bok\b/);
    await page.waitForFunction(() => document.querySelectorAll('#ca-history .ca-hitem').length === 3);
    assert.equal(await page.locator('#ca-history .ca-hitem').first().locator('.ca-other-job').count(), 0);

    // A DELETE the service refuses: cancelled here, and the service may still run the job.
    await runWith('undeletable');
    await page.waitForFunction(() => document.querySelector('.ca-status').textContent.includes('running'));
    await page.click('#ca-cancel');
    await page.waitForFunction((text) => document.getElementById('ca-state').textContent === text, say('frame.cancelled_badge'), { timeout: 5_000 });
    await page.waitForFunction(() => document.querySelector('.ca-status').classList.contains('bad'));
    const status = await page.textContent('.ca-status');
    assert.notEqual(status, say('frame.cancelled'));
    if (locale === 'en') assert.equal(status, 'Cancelled here, but the service did not take the cancel, so it may still run the job: the queue is locked');
    else {
      assert.ok(status.startsWith(say('frame.cancelled_not_deleted', { why: '' }).trim()), status);
      assert.equal(await page.textContent('.ca-status .ca-engine-words'), 'the queue is locked');
    }
    await page.locator('#ca-result').scrollIntoViewIfNeeded();
    if (shot) await page.screenshot({ path: shot.replace(/\.png$/, `-cancel-undeleted-${locale}.png`) });
    assert.deepEqual(await page.evaluate(() => window.__violations), []);
    await page.close();
  }
});
