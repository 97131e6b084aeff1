// The run road in headless Chromium on a headless vop-quantum-desktop: the start, the job
// request, a real run through the bridge with its receipt checked again, the history in
// IndexedDB, a cancelled run, stale late answers, a mitigated run, and canned answers for the
// members a real run seldom shows together (mitigation with a distribution, energy).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { skip, fileSession, freshPage } from './support.mjs';
import zhExamples from '../../src/strings/zh-CN/examples.js';


const BELL = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n';
// Runs for minutes unless cancelled.
const SLOW = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[20] q;\nbit[20] c;\nfor uint i in [0:3000] { h q; t q; '
  + 'for uint j in [0:18] { cx q[j], q[j+1]; } }\nc = measure q;\n';

const session = fileSession();

const fresh = () => freshPage(session);

async function open(page, path = '/') {
  await page.goto(`${session.desktop.url}${path}`);
  await page.waitForFunction(() => window.caldra !== undefined);
}

// The commands the page invokes, with their arguments, in order.
function watchInvokes(page) {
  const asked = [];
  page.on('request', (r) => {
    const m = r.url().match(/\/invoke\/([a-z_]+)$/);
    if (m) asked.push({ name: m[1], args: JSON.parse(r.postData() || '{}') });
  });
  return asked;
}

const text = (page, selector) => page.evaluate((s) => document.querySelector(s)?.textContent ?? null, selector);
const waitText = (page, selector, pattern) => page.waitForFunction(([s, p]) =>
  new RegExp(p).test(document.querySelector(s)?.textContent ?? ''), [selector, pattern.source]);
const editorText = (page) => page.evaluate(() => {
  const v = window.caldra.view;
  return typeof v.value === 'string' ? v.value : v.state.doc.toString();
});

test('the first start: the Bell pair with its settings and sentence, then a lint', { skip }, async () => {
  const page = await fresh();
  await open(page);
  assert.equal(await editorText(page), BELL);
  assert.equal(await page.inputValue('#ca-shots'), '1000');
  assert.equal(await page.inputValue('#ca-obs'), 'Z0 Z1, X0 X1');
  assert.equal(await text(page, '#ca-shows'), 'Two qubits entangled: only 00 and 11 come up, and ⟨Z0 Z1⟩ is exactly 1.');
  await waitText(page, '#ca-lint', /^2 qubits · 2 gates$/);
  const seen = await page.evaluate(() => ({
    header: [...document.querySelector('.ca-top').children].map((c) => c.id || c.className),
    state: [document.getElementById('ca-state').textContent, document.getElementById('ca-state').className],
    empty: document.querySelector('#ca-result .ca-empty').textContent,
    history: document.querySelector('#ca-history li.ca-note').textContent,
    examples: [...document.querySelectorAll('#ca-example option')].map((o) => o.value),
    run: [document.getElementById('ca-run').title, document.getElementById('ca-run').textContent],
    hidden: [document.getElementById('ca-cancel').hidden, document.getElementById('ca-later').hidden],
  }));
  assert.deepEqual(seen.header, ['ca-brand', 'ca-example', 'ca-where', 'ca-hw', 'ca-check ca-predict-first', 'ca-run', 'ca-cancel', 'ca-later', 'ca-course-open', 'ca-lang']);
  assert.deepEqual(seen.state, ['ready', 'ca-badge']);
  assert.equal(seen.empty, 'Run the program to see its result here. Counts are keyed by the classical bits, highest bit first.');
  assert.equal(seen.history, 'Jobs you run appear here, kept on this device.');
  assert.deepEqual(seen.examples, ['', 'bell', 'ghz', 'rotation', 'qft', 'teleport', 'grover', 'noisy-bell']);
  assert.deepEqual(seen.run, ['Run (Ctrl or ⌘ + Enter)', '▶ Run']);
  assert.deepEqual(seen.hidden, [true, true]);
  // The plan line under the drawing.
  await waitText(page, '#ca-plan', / MiB at most$/);
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  await page.close();
});

test('window.caldra.request() reads the settings as the job request', { skip }, async () => {
  const page = await fresh();
  await open(page);
  const request = () => page.evaluate(() => window.caldra.request());
  const cases = [
    [{ '#ca-shots': '2.7' }, (r) => assert.equal(r.shots, 2)],
    [{ '#ca-shots': '0' }, (r) => assert.equal('shots' in r, false)],
    [{ '#ca-shots': '' }, (r) => assert.equal('shots' in r, false)],
    [{ '#ca-seed': '0' }, (r) => assert.equal(r.seed, 0)],
    [{ '#ca-seed': '' }, (r) => assert.equal('seed' in r, false)],
    [{ '#ca-obs': 'Z0 Z1\nX0 X1' }, (r) => assert.deepEqual(r.observables, ['Z0 Z1', 'X0 X1'])],
    [{ '#ca-obs': ' , ,' }, (r) => assert.equal('observables' in r, false)],
  ];
  for (const [fields, check] of cases) {
    for (const [selector, value] of Object.entries(fields)) {
      // A number field takes no comma or line feed: set its value as a program would.
      await page.evaluate(([s, v]) => { const f = document.querySelector(s); f.value = v; f.dispatchEvent(new Event('input', { bubbles: true })); }, [selector, value]);
    }
    check(await request());
  }
  await page.evaluate(() => { document.querySelector('.ca-noise').open = true; });
  await page.fill('#ca-noise-depolarizing_2q', '0.01');
  await page.selectOption('#ca-mitigate', 'zne');
  const noisy = await request();
  assert.deepEqual(noisy.noise, { depolarizing_2q: 0.01 });
  assert.equal(noisy.mitigate, 'zne');
  assert.equal(noisy.qasm, BELL);
  assert.equal('verdict' in noisy, false, 'the run adds the verdict, not the settings');
  // A plan refusal longer than 90 characters shows its first 90 and "…", the whole as the title.
  await page.waitForFunction(() => document.querySelector('#ca-method option[value="exact"]') !== null);
  await page.evaluate(() => window.caldra.fill({ qasm: 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[1] q;\nrx(0.3) q[0];\n', method: 'exact' }));
  assert.equal(await page.inputValue('#ca-method'), 'exact');
  await page.waitForFunction(() => document.getElementById('ca-plan').textContent.endsWith('…'));
  const plan = await page.evaluate(() => [document.getElementById('ca-plan').textContent, document.getElementById('ca-plan').title]);
  assert.equal(plan[0].length, 91);
  assert.ok(plan[1].length > 90 && plan[1].startsWith(plan[0].slice(0, 90)), plan[1]);
  // fill puts a job back into the editor and the fields.
  await page.evaluate(() => window.caldra.fill({ qasm: 'OPENQASM 3.0;\nqubit q;\n', shots: 5, observables: ['Z0', 'X0'], mitigate: { method: 'zne' } }));
  assert.equal(await editorText(page), 'OPENQASM 3.0;\nqubit q;\n');
  assert.deepEqual([await page.inputValue('#ca-shots'), await page.inputValue('#ca-obs'), await page.inputValue('#ca-noise-depolarizing_2q'),
    await page.inputValue('#ca-mitigate')], ['5', 'Z0, X0', '', 'zne']);
  await page.close();
});

// The bars' widths as the result blocks give them: 100 × count / largest count percent.
const barsOf = (page) => page.evaluate(() => [...document.querySelectorAll('#ca-counts .ca-bar')].map((bar) => {
  const fill = bar.querySelector('.ca-fill');
  return {
    outcome: bar.dataset.outcome, count: Number(bar.dataset.count), width: fill.style.width,
    drawn: fill.getBoundingClientRect().width / bar.querySelector('.ca-track').getBoundingClientRect().width,
    colour: getComputedStyle(fill).backgroundColor, n: bar.querySelector('.ca-n').textContent,
  };
}));

test('a run through the bridge: the counts, the receipt checked again, its sealed verdict, kept in the history', { skip }, async () => {
  const page = await fresh();
  const asked = watchInvokes(page);
  await open(page);
  await page.click('#ca-run');
  await waitText(page, '#ca-verified', /^✓ verifies/);
  // Every Run asks "verdict": true, so the result carries a verdict its receipt seals.
  await waitText(page, '#ca-verdict-line', /^executed, not checked Executed on stabilizer \(exact\); no intent was given, so nothing was checked against one\. \(sealed by the receipt\)$/);
  assert.equal(await text(page, '#ca-verdict'), 'executed, not checked');
  const run = asked.find((a) => a.name === 'run_job');
  const sent = JSON.parse(run.args.request);
  assert.equal(sent.verdict, true);
  assert.equal(sent.shots, 1000);
  assert.deepEqual(sent.observables, ['Z0 Z1', 'X0 X1']);
  assert.equal(await text(page, '#ca-state'), 'done');
  assert.equal(await text(page, '#ca-counts .ca-k'), 'Counts · 1000 shots · highest bit first');
  const bars = await barsOf(page);
  assert.deepEqual(bars.map((b) => b.outcome).sort(), ['00', '11']);
  const top = Math.max(...bars.map((b) => b.count));
  assert.equal(bars[0].count, top, 'the largest first');
  for (const bar of bars) {
    assert.ok(bar.width.endsWith('%') && Math.abs(parseFloat(bar.width) - (100 * bar.count) / top) < 1e-3, bar.width);
    assert.ok(Math.abs(bar.drawn - bar.count / top) < 0.01, `${bar.outcome} drawn at ${bar.drawn}`);
    assert.equal(bar.n, `${bar.count} · ${(bar.count / 10).toFixed(1)}%`);
  }
  assert.equal(bars[0].count + bars[1].count, 1000);
  assert.equal(await text(page, '#ca-verified'), '✓ verifies, checked on this computer');
  const signed = await text(page, '#ca-signed-by');
  assert.ok(signed.startsWith('this computer’s key did:key:z6Mk') && signed.endsWith('…'), signed);
  assert.match(await text(page, '.ca-status'), /^Done on this computer in (under 1 ms|\d+ ms|\d+\.\d s)\.$/);
  const table = await page.evaluate(() => [...document.querySelectorAll('#ca-result .ca-table tr')].map((r) => r.textContent));
  assert.ok(table.includes('energyunmetered: the desktop app does not meter a run\'s energy'), table.join(' | '));
  assert.ok(table.some((r) => r.startsWith('ran onthis computer')), table.join(' | '));
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#ca-expectations th')].map((t) => t.textContent)), ['⟨Z0 Z1⟩', '⟨X0 X1⟩']);
  // A sealed verdict is not asked for again; the receipt was checked.
  assert.equal(asked.some((a) => a.name === 'verdict'), false);
  assert.ok(asked.some((a) => a.name === 'verify'));
  await page.waitForFunction(() => document.querySelectorAll('#ca-history .ca-hitem').length === 1);
  assert.equal(await text(page, '#ca-history .ca-htitle'), 'Bell pair', 'the example, by its title');
  assert.match(await text(page, '#ca-history .ca-hitem .ca-note'), /^Stabilizer tableau · this computer · /);
  // Reopened from the history: the job back in the fields, the result shown and checked again.
  await page.fill('#ca-shots', '7');
  await page.click('#ca-history .ca-hitem');
  await waitText(page, '.ca-status', /^From the history: run on this computer, /);
  await waitText(page, '#ca-verified', /^✓ verifies/);
  assert.equal(await page.inputValue('#ca-shots'), '1000');
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  await page.screenshot({ path: process.env.VOP_RUN_SHOT || '/tmp/runroad-run.png', fullPage: true });
  await page.close();
});

test('a mitigated run through the bridge: noise on one qubit, the Z0 observable and zne give the mitigation block', { skip }, async () => {
  const page = await fresh();
  const asked = watchInvokes(page);
  await open(page);
  await page.evaluate(() => window.caldra.fill({ qasm: 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit q;\nbit c;\nx q;\nh q;\nh q;\nc = measure q;\n', shots: 1000, observables: ['Z0'] }));
  await page.evaluate(() => { document.querySelector('.ca-noise').open = true; });
  await page.fill('#ca-noise-depolarizing_1q', '0.02');
  await page.selectOption('#ca-mitigate', 'zne');
  await page.click('#ca-run');
  await waitText(page, '#ca-verified', /^✓ verifies/);
  const sent = JSON.parse(asked.find((a) => a.name === 'run_job').args.request);
  assert.deepEqual(sent.noise, { depolarizing_1q: 0.02 });
  assert.equal(sent.mitigate, 'zne');
  const seen = await page.evaluate(() => ({
    key: document.querySelector('#ca-mitigation .ca-k')?.textContent,
    rows: [...document.querySelectorAll('#ca-mitigation tr')].map((r) => [...r.children].map((c) => c.textContent)),
    cost: document.querySelector('#ca-mitigation > p:last-child')?.textContent,
  }));
  assert.equal(seen.key, 'Mitigated: zne');
  assert.deepEqual(seen.rows[0], ['', 'raw', 'mitigated', 'ideal (simulation)']);
  assert.equal(seen.rows[1][0], '⟨Z0⟩');
  const number = (t) => Number(t.split(' ± ')[0].replace(/−/g, '-'));
  assert.equal(number(seen.rows[1][3]), -1);
  // ⟨Z0⟩ = −(1 − 4p/3)^3 raw; zne brings it back towards −1.
  const [raw, mitigated] = [seen.rows[1][1], seen.rows[1][2]].map(number);
  assert.ok(raw > -0.95 && raw < -0.9, seen.rows[1][1]);
  assert.ok(mitigated < raw, seen.rows[1][2]);
  assert.match(seen.cost, /Cost: 3 circuits, 30000 shots\.$/);
  await page.screenshot({ path: process.env.VOP_MITIGATED_SHOT || '/tmp/runroad-mitigated.png', fullPage: true });
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  await page.close();
});

test('the history keeps the newest 200 and lists 50; Clear empties it for good', { skip }, async () => {
  const page = await fresh();
  await open(page);
  // 200 stored runs, the oldest saved first.
  await page.evaluate(async () => {
    const db = await new Promise((ok, bad) => {
      const r = indexedDB.open('vop-caldra', 1);
      r.onupgradeneeded = () => r.result.createObjectStore('jobs', { keyPath: 'key' });
      r.onsuccess = () => ok(r.result);
      r.onerror = () => bad(r.error);
    });
    await new Promise((ok) => {
      const tx = db.transaction('jobs', 'readwrite');
      for (let i = 0; i < 200; ++i) {
        tx.objectStore('jobs').put({ key: `old-${i}`, saved: 1000 + i, where: 'this computer', title: i === 199 ? '' : `run ${i}`,
          job: { method: 'stabilizer', request: { qasm: 'OPENQASM 3.0;\n' }, result: {} } });
      }
      tx.oncomplete = ok;
    });
    db.close();
  });
  await page.reload();
  await page.waitForFunction(() => window.caldra !== undefined && document.querySelectorAll('#ca-history li').length === 50);
  assert.equal(await text(page, '#ca-history .ca-htitle'), '(a program)', 'the newest, without a title');
  // Reopened without elapsed_ms: nothing timed it here, so no figure is given.
  await page.click('#ca-history .ca-hitem');
  await waitText(page, '.ca-status', /^From the history: run on this computer, /);
  assert.equal(await editorText(page), 'OPENQASM 3.0;\n');
  const rows = await page.evaluate(() => [...document.querySelectorAll('#ca-result tr')].map((r) => r.textContent));
  assert.ok(rows.some((r) => r.startsWith('ran on')), JSON.stringify(rows));
  assert.equal(rows.filter((r) => r.startsWith('ran in')).length, 0, JSON.stringify(rows));
  await page.evaluate((qasm) => window.caldra.fill({ qasm, shots: 1000 }), BELL);
  await page.click('#ca-run');
  await waitText(page, '#ca-verified', /^✓ verifies/);
  await page.waitForFunction(() => document.querySelector('#ca-history .ca-htitle')?.textContent === 'Bell pair');
  const keys = await page.evaluate(() => new Promise((ok) => {
    indexedDB.open('vop-caldra', 1).onsuccess = (e) => {
      const db = e.target.result;
      const r = db.transaction('jobs').objectStore('jobs').getAllKeys();
      r.onsuccess = () => { db.close(); ok(r.result); };
    };
  }));
  assert.equal(keys.length, 200);
  assert.equal(keys.includes('old-0'), false, 'the oldest left');
  assert.equal(keys.includes('old-1'), true);
  assert.equal(await page.evaluate(() => document.querySelectorAll('#ca-history li').length), 50);
  await page.click('.ca-hist .ca-head .ca-btn');
  await waitText(page, '#ca-history', /^Jobs you run appear here, kept on this device\.$/);
  await page.reload();
  await page.waitForFunction(() => window.caldra !== undefined);
  await waitText(page, '#ca-history', /^Jobs you run appear here, kept on this device\.$/);
  await page.close();
});

test('without IndexedDB the runs of this page list newest first, and a reload starts empty', { skip }, async () => {
  const page = await fresh();
  await page.addInitScript("Object.defineProperty(window, 'indexedDB', { get: () => undefined });");
  await open(page);
  for (const i of [1, 2, 3]) {
    await page.evaluate(([qasm, seed]) => window.caldra.fill({ qasm, shots: 100, seed }), [BELL.replace('h q[0];', `h q[0]; // ${i}`), i]);
    await page.click('#ca-run');
    await page.waitForFunction((n) => document.querySelectorAll('#ca-history .ca-hitem').length === n, i);
  }
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#ca-history .ca-htitle')].map((t) => t.textContent)),
    ['3', '2', '1'], 'each by its first comment');
  await page.reload();
  await page.waitForFunction(() => window.caldra !== undefined);
  await waitText(page, '#ca-history', /^Jobs you run appear here, kept on this device\.$/);
  await page.close();
});

test('Escape during a run cancels it: no verdict asked, the badge and status say so', { skip }, async () => {
  const page = await fresh();
  const asked = watchInvokes(page);
  await open(page);
  await page.evaluate((qasm) => window.caldra.fill({ qasm, shots: 10 }), SLOW);
  await page.click('#ca-editor textarea, #ca-editor .cm-content');
  await page.keyboard.press('Control+Enter');
  await waitText(page, '#ca-state', /^running$/);
  assert.equal(await page.evaluate(() => [document.getElementById('ca-run').disabled, document.getElementById('ca-cancel').hidden,
    document.getElementById('ca-later').hidden].join()), 'true,false,true');
  // Once the run is sent (a cancel before that sends nothing and leaves the pane as it was).
  for (let i = 0; i < 600 && !asked.some((a) => a.name === 'run_job'); ++i) await new Promise((r) => setTimeout(r, 25));
  assert.ok(asked.some((a) => a.name === 'run_job'));
  // A cancel that reaches the desktop before the run has begun there stops nothing: Escape again
  // until the run is stopped.
  for (let i = 0; i < 40; ++i) {
    await page.keyboard.press('Escape');
    const ended = await page.waitForFunction(() => document.getElementById('ca-state').textContent === 'cancelled', null, { timeout: 500 })
      .then(() => true, () => false);
    if (ended) break;
  }
  await waitText(page, '#ca-state', /^cancelled$/);
  assert.equal(await text(page, '.ca-status'), 'Cancelled.');
  assert.equal(await page.evaluate(() => document.getElementById('ca-state').className), 'ca-badge bad');
  assert.ok(asked.some((a) => a.name === 'cancel'));
  assert.equal(asked.some((a) => a.name === 'verdict'), false);
  assert.equal(await page.evaluate(() => [document.getElementById('ca-run').disabled, document.getElementById('ca-cancel').hidden].join()), 'false,true');
  await page.close();
});

// Counts the bridge's answered calls by name on the window; a caller's own steps after an answer
// run before the next task, so a wait on the count meets what the answer did.
const COUNT_ANSWERS = `(() => {
  const real = window.caldraShell.core.invoke;
  window.__answered = {};
  const invoke = (name, args) => real(name, args).finally(() => { window.__answered[name] = (window.__answered[name] ?? 0) + 1; });
  window.caldraShell = Object.freeze({ core: Object.freeze({ invoke }) });
})();`;

test('a late verify of an older result writes nothing into the newer one', { skip }, async () => {
  const page = await fresh();
  await page.addInitScript(COUNT_ANSWERS);
  await open(page);
  let held = null;
  let heldArrived;
  const arrived = new Promise((r) => { heldArrived = r; });
  await page.route(`${session.desktop.url}/invoke/verify`, (route) => {
    if (!held) { held = route; heldArrived(); } else route.continue();
  });
  await page.click('#ca-run');
  await arrived;
  await page.fill('#ca-seed', '7');
  await page.click('#ca-run');
  await waitText(page, '#ca-verified', /^✓ verifies/);
  const before = [await text(page, '#ca-verified'), await text(page, '#ca-signed-by')];
  await held.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ valid: false, key: 'x', signer: 'did:key:zWrong' }) });
  // Both verifies answered: the late one's answer has been handled.
  await page.waitForFunction(() => window.__answered.verify === 2);
  assert.deepEqual([await text(page, '#ca-verified'), await text(page, '#ca-signed-by')], before);
  assert.equal(await page.evaluate(() => document.getElementById('ca-verified').className), 'ca-badge ok');
  await page.close();
});

test('canned members no engine gives yet: mitigation and metered energy; a refusal', { skip }, async () => {
  const page = await fresh();
  await open(page);
  const canned = {
    // The envelope names another method than the signed result: the view shows the result's.
    status: 'done', method: 'statevector', why: 'noise asks for the density matrix',
    request: { qasm: BELL, shots: 1000, noise: { depolarizing_2q: 0.01 }, mitigate: 'zne', verdict: true },
    result: {
      method: 'density_matrix', accuracy: { class: 'estimate' }, counts: { '00': 480, '11': 470, '01': 30, '10': 20 },
      mitigation: {
        method: 'zne', observables: [{ observable: 'Z0 Z1', raw: 0.9, raw_stderr: 0.01, mitigated: 0.99, stderr: 0.02, ideal: 1 }],
        distribution: [{ bits: '00', raw: 0.48, mitigated: 0.5, stderr: 0.01 }],
        assumptions: { bias: 'the noise scales linearly', variance: 'from the fit' }, cost: { circuits: 3, shots: 3000 },
      },
      energy: { joules_micro: 1500, energy_provenance: 'estimate', energy_uncertainty: { relative_ppm: 25000 } },
      receipt: { key: 'ed25519:0123456789abcdef0123', digest: 'canned-digest' },
    },
  };
  let answer = canned;
  await page.route(`${session.desktop.url}/invoke/run_job`, (route) =>
    route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(answer) }));
  await page.click('#ca-run');
  await page.waitForFunction(() => !/checking/.test(document.getElementById('ca-verified')?.textContent ?? 'checking'));
  const seen = await page.evaluate(() => ({
    rows: [...document.querySelectorAll('#ca-mitigation tr')].map((r) => [...r.children].map((c) => c.textContent)),
    key: document.querySelector('#ca-mitigation .ca-k').textContent,
    bias: document.getElementById('ca-mitigation-bias').textContent,
    cost: document.querySelector('#ca-mitigation > p:last-child').textContent,
    energy: [...document.querySelectorAll('#ca-result .ca-table tr')].find((r) => r.firstChild.textContent === 'energy').lastChild.textContent,
    verified: document.getElementById('ca-verified').className,
    method: document.querySelector('.ca-method').textContent,
  }));
  assert.equal(seen.key, 'Mitigated: zne');
  assert.deepEqual(seen.rows, [['', 'raw', 'mitigated', 'ideal (simulation)'], ['⟨Z0 Z1⟩', '0.9000 ± 0.0100', '0.9900 ± 0.0200', '1.00000'],
    ['00', '0.4800', '0.5000 ± 0.0100', '']]);
  assert.equal(seen.bias, 'Bias: the noise scales linearly');
  assert.equal(seen.cost, 'Error bars: from the fit Cost: 3 circuits, 3000 shots.');
  assert.equal(seen.energy, '1.5 mJ (estimate, ±2.5 %)');
  assert.equal(seen.verified, 'ca-badge bad', 'a canned receipt does not verify');
  assert.equal(seen.method, 'Density matrix');
  assert.match(await text(page, '.ca-unsigned'), /outside the receipt/);
  if (process.env.VOP_PAGE_SHOT) {
    await page.locator('#ca-result').screenshot({ path: process.env.VOP_PAGE_SHOT.replace(/[^/]*$/, 'result-signed.png') });
  }
  answer = { error: 'qasm: line 3: no such gate nope' };
  await page.click('#ca-run');
  await waitText(page, '#ca-state', /^refused$/);
  assert.equal(await text(page, '.ca-status'), 'qasm: line 3: no such gate nope');
  assert.equal(await page.evaluate(() => document.querySelector('.ca-status').className), 'ca-status bad');
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  await page.close();
});

test('examples, a link, the draft and the stored "Predict first"', { skip }, async () => {
  const page = await fresh();
  await open(page);
  await page.selectOption('#ca-example', 'ghz');
  assert.equal(await page.inputValue('#ca-example'), '');
  assert.match(await editorText(page), /qubit\[40\] q;/);
  assert.equal(await page.inputValue('#ca-obs'), '');
  assert.equal(await text(page, '#ca-shows'), 'A Clifford circuit past any state vector, run exactly on the stabilizer tableau: all zeros or all ones.');
  await page.selectOption('#ca-example', 'noisy-bell');
  assert.equal(await page.inputValue('#ca-noise-readout'), '0.02');
  assert.equal(await page.evaluate(() => document.querySelector('.ca-noise').open), true);
  // Hiding the page keeps the editor's text as the draft; the next start opens it, settings empty.
  await page.evaluate(() => window.caldra.fill({ qasm: 'OPENQASM 3.0;\nqubit q;\nx q;\n', shots: 3 }));
  await page.check('#ca-predict-first');
  await page.reload();
  await page.waitForFunction(() => window.caldra !== undefined);
  assert.equal(await editorText(page), 'OPENQASM 3.0;\nqubit q;\nx q;\n');
  assert.equal(await page.inputValue('#ca-shots'), '');
  assert.equal(await text(page, '#ca-shows'), '');
  assert.equal(await page.isChecked('#ca-predict-first'), true);
  // With "Predict first" the run waits for the prediction form; a prediction runs it and
  // opens the result with the comparison.
  await page.click('#ca-run');
  await page.waitForSelector('#ca-predict-bits');
  assert.equal(await text(page, '#ca-state'), 'your prediction');
  await page.fill('#ca-predict-bits', '1');
  await page.fill('#ca-predict-share', '100');
  await page.click('#ca-predict-run');
  await page.waitForSelector('#ca-predicted');
  await waitText(page, '#ca-verified', /^✓ verifies/);
  // A link wins over the draft and clears the settings.
  const linked = 'OPENQASM 3.0;\nqubit[3] q;\nh q;\n';
  await page.goto(`${session.desktop.url}/#qasm=${encodeURIComponent(linked)}`);
  await page.reload();
  await page.waitForFunction(() => window.caldra !== undefined);
  assert.equal(await editorText(page), linked);
  assert.equal(await text(page, '#ca-shows'), 'The program from the link.');
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  await page.close();
});

test('a linked program leaves the stored draft alone until it is edited', { skip }, async () => {
  const page = await fresh();
  await open(page);
  const mine = 'OPENQASM 3.0;\nqubit q;\nx q;\n';
  const linked = 'OPENQASM 3.0;\nqubit[3] q;\nh q;\n';
  const draft = () => page.evaluate(() => localStorage.getItem('vop.caldra.draft'));
  await page.evaluate((t) => window.caldra.fill({ qasm: t }), mine);
  await page.waitForFunction((t) => localStorage.getItem('vop.caldra.draft') === t, mine);

  // Opened, refreshed, hidden and opened again: the link's program shows, the draft stays.
  const link = `${session.desktop.url}/#qasm=${encodeURIComponent(linked)}`;
  await page.goto(link);
  await page.reload();
  await page.waitForFunction(() => window.caldra !== undefined);
  assert.equal(await editorText(page), linked);
  await waitText(page, '#ca-lint', /^3 qubits · 3 gates$/);
  // The program refresh, which keeps the draft, has run for the link's program.
  await page.waitForFunction(() => !document.getElementById('ca-diagram').hasAttribute('aria-busy'));
  assert.equal(await draft(), mine);
  await page.reload();
  await page.waitForFunction(() => window.caldra !== undefined);
  assert.equal(await editorText(page), linked);
  assert.equal(await draft(), mine);
  // Without the link the user's own program comes back.
  await open(page, '/');
  assert.equal(await editorText(page), mine);

  // Edited, the linked program becomes the draft.
  await page.goto(link);
  await page.reload();
  await page.waitForFunction(() => window.caldra !== undefined);
  await page.click('.cm-content');
  await page.keyboard.press('Control+End');
  await page.keyboard.type('x q[0];\n');
  await page.waitForFunction((t) => localStorage.getItem('vop.caldra.draft') === t, `${linked}x q[0];\n`);
  await open(page, '/');
  assert.equal(await editorText(page), `${linked}x q[0];\n`);
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  await page.close();
});

test('a refused run says why in the Result pane, not under the last result or the empty sentence', { skip }, async () => {
  const page = await fresh();
  await open(page);
  const bad = 'OPENQASM 3.0;\nqubit q;\nfoo q;\n';
  const seen = () => page.evaluate(() => ({
    state: [document.getElementById('ca-state').textContent, document.getElementById('ca-state').className],
    status: document.querySelector('.ca-status').textContent,
    blocks: [...document.querySelectorAll('#ca-result > *')].map((b) => b.id || b.className),
    refusal: document.querySelector('#ca-refusal .ca-refusal')?.textContent ?? null,
  }));
  // From a first start: the empty sentence gives way to the engine's message.
  await page.evaluate((t) => window.caldra.fill({ qasm: t }), bad);
  await page.click('#ca-run');
  await waitText(page, '#ca-state', /^refused$/);
  // The verdict of the refused job follows its message.
  await waitText(page, '#ca-verdict', /^refused$/);
  let shown = await seen();
  assert.deepEqual(shown.state, ['refused', 'ca-badge bad']);
  assert.match(shown.status, /foo/);
  assert.deepEqual(shown.blocks, ['ca-refusal', 'ca-block']);
  assert.equal(shown.refusal, shown.status);
  if (process.env.VOP_PAGE_SHOT) await page.screenshot({ path: process.env.VOP_PAGE_SHOT.replace(/\.png$/, '-refused.png') });

  // After a good run, a refused one does not leave that result standing under "refused".
  await page.evaluate((t) => window.caldra.fill({ qasm: t, shots: 100 }), BELL);
  await page.click('#ca-run');
  await waitText(page, '#ca-verified', /^✓ verifies/);
  await page.evaluate((t) => window.caldra.fill({ qasm: t }), bad);
  await page.click('#ca-run');
  await waitText(page, '#ca-state', /^refused$/);
  await waitText(page, '#ca-verdict', /^refused$/);
  shown = await seen();
  assert.deepEqual(shown.blocks, ['ca-refusal', 'ca-block']);
  assert.equal(shown.refusal, shown.status);
  assert.equal(await page.evaluate(() => document.getElementById('ca-verified')), null);
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  await page.close();
});

test('a Shots or Seed field that is no whole number in its range stops Run: its message, the field marked, nothing sent', { skip }, async () => {
  const page = await fresh();
  const asked = watchInvokes(page);
  await open(page);
  const shots = 'Shots takes a whole number from 0 to 1000000, or nothing for the default: change the Shots field, then run again.';
  const seed = 'Seed takes a whole number from 0 to 9007199254740991, or nothing for the default: change the Seed field, then run again.';
  const typed = async (selector, value) => {
    await page.fill('#ca-shots', '');
    await page.fill('#ca-seed', '');
    await page.focus(selector);
    await page.keyboard.type(value);
  };
  // "-" alone is a text the number field cannot read: it shows as empty, and still stops the run.
  for (const [selector, value, message] of [['#ca-shots', '-5', shots], ['#ca-shots', '1.5', shots], ['#ca-seed', '-1', seed],
    ['#ca-shots', '-', shots]]) {
    await typed(selector, value);
    await page.evaluate(() => { document.querySelector('.ca-status').textContent = ''; });
    await page.click('#ca-run');
    await waitText(page, '.ca-status', /./);
    const seen = await page.evaluate((s) => ({
      status: [document.querySelector('.ca-status').textContent, document.querySelector('.ca-status').className],
      invalid: document.querySelector(s).getAttribute('aria-invalid'),
      focused: document.activeElement?.id,
      state: document.getElementById('ca-state').textContent,
    }), selector);
    assert.deepEqual(seen, { status: [message, 'ca-status bad'], invalid: 'true', focused: selector.slice(1), state: 'ready' }, `${selector} ${value}`);
  }
  // Mended, the field loses its mark and the run goes, with the number as written.
  await typed('#ca-shots', '100');
  assert.equal(await page.getAttribute('#ca-shots', 'aria-invalid'), null);
  await page.click('#ca-run');
  await waitText(page, '#ca-verified', /^✓ verifies/);
  const runs = asked.filter((a) => a.name === 'run_job').map((a) => JSON.parse(a.args.request));
  assert.equal(runs.length, 1, 'no refused value was sent');
  assert.equal(runs[0].shots, 100);
  assert.equal('seed' in runs[0], false);
  await page.close();
});

test('what an example set leaves with its program unless edited; a change of language keeps the settings and the sentence', { skip }, async () => {
  const page = await fresh();
  const asked = watchInvokes(page);
  await open(page);
  const fields = () => page.evaluate(() => ['ca-shots', 'ca-seed', 'ca-obs', 'ca-amps', 'ca-method'].map((id) => document.getElementById(id).value));
  const one = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[1] q;\nbit[1] c;\nh q[0];\nc = measure q;\n';
  const openFile = async (name, program) => {
    await page.setInputFiles('#ca-open-file', { name, mimeType: 'text/plain', buffer: Buffer.from(program) });
    await page.waitForFunction((t) => window.caldra.view.state.doc.toString() === t, program);
  };
  // The Bell pair of the first start set Shots and two observables of two qubits; the user's own
  // one-qubit program runs without them.
  await openFile('one.qasm', one);
  assert.deepEqual(await fields(), ['', '', '', '', 'auto']);
  await page.click('#ca-run');
  await waitText(page, '#ca-verified', /^✓ verifies/);
  const sent = JSON.parse(asked.filter((a) => a.name === 'run_job').at(-1).args.request);
  assert.deepEqual([sent.qasm, 'shots' in sent, 'observables' in sent], [one, false, false]);

  // A field the user edited stays; a paste over the whole text is another program too.
  await page.selectOption('#ca-example', 'bell');
  await page.fill('#ca-obs', 'Z0');
  await page.click('#ca-editor .cm-content');
  await page.keyboard.press('Control+a');
  await page.keyboard.insertText(one);
  assert.equal(await editorText(page), one);
  assert.deepEqual(await fields(), ['', '', 'Z0', '', 'auto']);

  // Across a change of language: the program, the example's fields, the user's seed and method,
  // and the example's sentence, in the new language.
  await page.selectOption('#ca-example', 'qft');
  await page.fill('#ca-seed', '7');
  await page.waitForFunction(() => document.querySelector('#ca-method option[value="exact"]') !== null);
  await page.selectOption('#ca-method', 'exact');
  const qft = await editorText(page);
  const before = await fields();
  await Promise.all([page.waitForEvent('load'), page.selectOption('#ca-lang', 'zh-CN')]);
  await page.waitForFunction(() => window.caldra !== undefined && document.documentElement.lang === 'zh-CN');
  await page.waitForFunction(() => document.getElementById('ca-method').value === 'exact');
  assert.equal(await editorText(page), qft);
  assert.deepEqual(await fields(), before);
  assert.deepEqual(before.slice(0, 4), ['2000', '7', '', '000, 001, 010, 011']);
  assert.equal(await text(page, '#ca-shows'), zhExamples['examples.qft_shows']);
  // What the example set is still known as the example's: another program takes it away.
  await openFile('one.qasm', one);
  assert.deepEqual(await fields(), ['', '7', '', '', 'exact']);
  // A reload that is no change of language starts from the draft, the settings empty.
  await page.reload();
  await page.waitForFunction(() => window.caldra !== undefined);
  assert.deepEqual((await fields()).slice(0, 4), ['', '', '', '']);
  await page.close();
});
