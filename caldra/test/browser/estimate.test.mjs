// The Estimate lens in headless Chromium on a headless vop-quantum-desktop: the Bell pair on
// us-e3 with the assumed model, a budget refused before any call, seals that do not verify (the
// verification answered by the test), and an answer gone stale after an edit.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { skip, fileSession, panePage, setProgram, drawingQuiet } from './panes_support.mjs';

const session = fileSession();

async function estimateBell(page) {
  await page.selectOption('#ca-estimate-qubit', 'us-e3');
  await page.selectOption('#ca-estimate-calibration', 'assumed');
  await page.click('#ca-estimate');
  await page.waitForSelector('#ca-estimate-receipts');
}

test('the Bell pair on us-e3 with the assumed model: the figures, the frontier and the seals', { skip }, async () => {
  const page = await panePage(session);
  const controls = await page.evaluate(() => ({
    qubits: [...document.querySelectorAll('#ca-estimate-qubit option')].map((o) => o.value),
    models: [...document.querySelectorAll('#ca-estimate-calibration option')].map((o) => [o.value, o.textContent]),
    budget: document.getElementById('ca-estimate-budget').value,
    label: document.querySelector('#ca-estimate-panel .ca-k').textContent,
  }));
  assert.deepEqual(controls.qubits, ['ns-e4', 'ns-e3', 'us-e4', 'us-e3', 'meas-e4', 'meas-e6']);
  assert.deepEqual(controls.models, [['exact_matching', 'fit: exact matching'], ['union_find', 'fit: union-find'], ['assumed', 'assumed model']]);
  assert.deepEqual([controls.budget, controls.label], ['1e-3', 'Estimate']);
  await estimateBell(page);
  const seen = await page.evaluate(() => ({
    summary: document.getElementById('ca-estimate-summary').textContent,
    counts: document.getElementById('ca-estimate-counts').textContent,
    eps: document.getElementById('ca-estimate-eps').textContent,
    receipts: document.getElementById('ca-estimate-receipts').textContent,
    points: document.querySelectorAll('#ca-frontier .ca-frontier-point').length,
    rows: document.querySelectorAll('#ca-frontier-table tbody tr').length,
    head: document.querySelector('#ca-frontier-table tr.head th').textContent,
    readout: document.getElementById('ca-estimate-point').textContent,
  }));
  assert.match(seen.summary, /^On us-e3: [\d,]+ physical qubits \(0 T factories, 0\.0% of them\) for .+, at code distance \d+ \(surface code\)\.$/);
  assert.match(seen.counts, /^2 logical qubits, 2 measurements, 0 T, 0 Toffolis, 0 rotations \(0 T in their words\)/);
  assert.match(seen.eps, /^Budget 1\.0e-3; nothing to synthesise\. /);
  assert.match(seen.receipts, /^1 estimate sealed with did:key:z6Mk\w+: the seals verify, and the request re-run here gives every figure\.$/);
  assert.equal(seen.points, seen.rows);
  assert.match(seen.head, /^×1 · the estimate$/);
  assert.match(seen.readout, /^The estimate: /);
  await page.close();
});

test('a budget of 1 is refused before any call; seals that do not verify are said; an edit leaves it stale', { skip }, async () => {
  const page = await panePage(session);
  const asked = [];
  page.on('request', (r) => { if (r.url().includes('/invoke/estimate')) asked.push(r.url()); });
  await page.fill('#ca-estimate-budget', '1');
  await page.click('#ca-estimate');
  assert.equal(await page.textContent('#ca-estimate-body'), 'The budget is a probability between 0 and 1, such as 1e-3.');
  assert.deepEqual(asked, []);
  await page.fill('#ca-estimate-budget', '1e-3');
  await page.route('**/invoke/estimate_verify', (route) => route.fulfill({
    contentType: 'application/json', body: JSON.stringify({ valid: false, signed: false, receipts: true, reproduced: true, estimates: 1 }),
  }));
  await estimateBell(page);
  assert.equal(await page.textContent('#ca-estimate-receipts'), 'The seals DO NOT VERIFY here (signed false, receipts true, reproduced true).');
  assert.ok(await page.$('#ca-frontier-table'));
  const quiet = drawingQuiet(page);
  await setProgram(page, 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[1] q;\nh q[0];\n');
  await quiet();
  assert.equal(await page.getAttribute('#ca-estimate-panel', 'class'), 'ca-shortcuts ca-estimate stale');
  assert.equal(await page.textContent('#ca-estimate-body .ca-stale-note'), 'For an earlier version of the program: estimate again.');
  await page.close();
});
