// "The service" in headless Chromium against a small job service of this test's own on
// 127.0.0.1: it runs each job through the headless desktop program's bridge and signs nothing
// itself, so its receipt key is the desktop's. A job is queued, polled while it runs, and
// verified with the service's key; a cancelled job is deleted and said to be cancelled.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { skip, fileSession, freshPage, nodeInvoke } from './support.mjs';

const session = fileSession();
const BELL = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n';
const shot = process.env.VOP_PAGE_SHOT ? process.env.VOP_PAGE_SHOT.replace(/[^/]*$/, 'service.png') : null;

// The job service: jobs in memory, each answered "queued", then "running" until the desktop's
// run is in, then "done"; a program holding "// slow" runs until it is deleted.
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
        if (!request.qasm.includes('// slow')) {
          invoke('run_job', { request: JSON.stringify(request) }).then((text) => { job.answer = JSON.parse(text); });
        }
        return send(res, 202, { id: job.id, status: 'queued' });
      }
      const job = jobs.get(decodeURIComponent(path.replace(/^\/v1\/jobs\//, '')));
      if (!job) return send(res, 404, { error: `no job ${path}` });
      if (req.method === 'DELETE') { job.deleted = true; return send(res, 204); }
      job.polls += 1;
      if (job.deleted) return send(res, 200, { id: job.id, status: 'cancelled' });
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
async function servicePage() {
  // A page fulfilled by the test has no address of its own, so the browser counts it public:
  // it may reach the loopback service once allowed to.
  await session.browser.context.grantPermissions(['local-network-access']);
  const page = await freshPage(session);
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
