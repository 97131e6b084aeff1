// The step debugger in headless Chromium on a headless vop-quantum-desktop: the Bell pair from
// Start to the end, the tree of a program that measures in the middle with a chosen branch, the
// reduced state's picker, a noisy step's overlay, and no policy violation along the way.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { skip, fileSession, panePage, setProgram, drawingQuiet } from './panes_support.mjs';

const session = fileSession();

const BELL = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n';
const MID = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nh q[0];\nc[0] = measure q[0];\nif (c[0]) x q[1];\nh q[1];\nc[1] = measure q[1];\n';

// The page, and every debug question it sends from its start.
async function openPage() {
  const steps = [];
  const page = await panePage(session, {
    watch: (p) => p.on('request', (r) => {
      if (!r.url().endsWith('/invoke/debug')) return;
      const body = JSON.parse(r.postData());
      steps.push({ name: body.name, args: JSON.parse(body.args) });
    }),
  });
  return { page, steps };
}

const text = (page, id) => page.evaluate((i) => document.getElementById(i).textContent, id);

test('Start on the Bell pair, then forward, to the end, back and by the slider', { skip }, async () => {
  const { page, steps } = await openPage();
  assert.equal(await text(page, 'ca-debug-method'), 'not started');
  assert.equal(await page.evaluate(() => document.getElementById('ca-debug-body').hidden), true);
  await page.click('#ca-debug-start');
  await page.waitForSelector('#ca-debug-one');
  await page.waitForFunction(() => document.getElementById('ca-debug-pos').textContent !== '');
  assert.equal(await text(page, 'ca-debug-method'), 'exact · bit-exact');
  assert.equal(await text(page, 'ca-debug-pos'), 'position 0 of 4');
  assert.equal(await text(page, 'ca-debug-next'), 'Next: h q0 (line 5)');
  assert.equal(await text(page, 'ca-debug-one'), 'No measurement in the middle: one path; final: 00 0.5000, 11 0.5000.');
  assert.equal(await text(page, 'ca-debug-start'), 'Again');
  assert.equal(await text(page, 'ca-debug-path'), 'Path: no measurement yet · weight 1.000000 · bits 00');
  assert.equal(steps[0].name, 'step');
  assert.equal(steps[0].args.qasm, BELL);
  assert.deepEqual(Object.keys(steps[0].args).sort(), ['length', 'outcomes', 'probe', 'qasm', 'to']);
  assert.deepEqual([steps[0].args.to, steps[0].args.outcomes, steps[0].args.length, steps[0].args.probe], [0, [], true, { top: 64 }]);
  assert.deepEqual(steps.map((s) => s.name).slice(0, 2).sort(), ['branches', 'step']);
  const buttons = () => page.evaluate(() => ['first', 'back', 'forward', 'last'].map((b) => document.getElementById(`ca-debug-${b}`).disabled));
  assert.deepEqual(await buttons(), [true, true, false, false]);

  await page.click('#ca-debug-forward');
  await page.waitForFunction(() => document.getElementById('ca-debug-pos').textContent === 'position 1 of 4');
  assert.equal(await text(page, 'ca-debug-next'), 'Next: cx q0, q1 (line 6)');
  assert.equal(await page.evaluate(() => document.querySelectorAll('#ca-debug-amps tbody tr').length), 2);
  await page.click('#ca-debug-last');
  await page.waitForFunction(() => document.getElementById('ca-debug-pos').textContent === 'position 4 of 4');
  assert.equal(await text(page, 'ca-debug-next'), 'The end of the program.');
  assert.deepEqual(await buttons(), [false, false, true, true]);
  await page.click('#ca-debug-back');
  await page.waitForFunction(() => document.getElementById('ca-debug-pos').textContent === 'position 3 of 4');
  await page.fill('#ca-debug-slider', '2');
  await page.waitForFunction(() => document.getElementById('ca-debug-pos').textContent === 'position 2 of 4');
  assert.match(await text(page, 'ca-debug-ent'), /^Entangled across q0 \| the rest: 1\.000000 bits \(Schmidt rank 2\)\.$/);
  assert.equal(await page.evaluate(() => window.caldra.debug.answer().position), 2);
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  await page.close();
});

test('the tree of a program that measures in the middle; a chosen branch sends its leaf’s outcomes', { skip }, async () => {
  const { page, steps } = await openPage();
  // Started once the new program is drawn, so no program refresh re-asks the tree meanwhile.
  const quiet = drawingQuiet(page);
  await setProgram(page, MID);
  await quiet();
  await page.click('#ca-debug-start');
  await page.waitForSelector('.ca-dbg-root');
  const tree = await page.evaluate(() => ({
    count: document.querySelector('#ca-debug-tree > div > p').textContent,
    nodes: [...document.querySelectorAll('.ca-dbg-node')].map((n) => n.textContent),
    branches: [...document.querySelectorAll('.ca-dbg-branch')].map((b) => [b.dataset.path, b.textContent, b.getAttribute('aria-pressed')]),
    leaves: [...document.querySelectorAll('.ca-dbg-leaf > .ca-note')].map((n) => n.textContent),
  }));
  assert.match(tree.count, /^2 branches; weights /);
  assert.deepEqual(tree.nodes, ['measure q0 into bit 0 (line 6)']);
  assert.deepEqual(tree.branches, [['0', 'reads 0 · p 1/2 · weight 1/2', 'false'], ['1', 'reads 1 · p 1/2 · weight 1/2', 'false']]);
  assert.deepEqual(tree.leaves, [' final: 00 0.5000, 10 0.5000', ' final: 01 0.5000, 11 0.5000']);

  await page.click('#ca-debug-last');
  await page.waitForFunction(() => /^position \d+ of \d+$/.test(document.getElementById('ca-debug-pos').textContent)
    && document.getElementById('ca-debug-next').textContent === 'The end of the program.');
  const before = steps.length;
  await page.click('.ca-dbg-branch[data-path="1"]');
  await page.waitForSelector('.ca-dbg-branch.on[data-path="1"]');
  const chosen = steps.slice(before).filter((s) => s.name === 'step');
  assert.deepEqual(chosen[0].args.outcomes, [1]);
  await page.waitForFunction(() => /^Path: outcomes 1 · weight 0\.500000/.test(document.getElementById('ca-debug-path').textContent));
  assert.equal(await page.getAttribute('.ca-dbg-branch[data-path="1"]', 'aria-pressed'), 'true');
  if (process.env.VOP_CIRCUIT_SHOTS) await page.locator('#ca-debug').screenshot({ path: `${process.env.VOP_CIRCUIT_SHOTS}/debugger-tree.png` });

  await page.click('#ca-debug-first');
  await page.waitForFunction(() => document.getElementById('ca-debug-pos').textContent.startsWith('position 0 of'));
  await page.click('#ca-debug-forward');
  await page.click('#ca-debug-forward');
  await page.waitForFunction(() => document.getElementById('ca-debug-pos').textContent.startsWith('position 2 of'));
  assert.match(await text(page, 'ca-debug-path'), / · just now: measure q0 \(line 6\) read 1 with p 0\.5000 \(the branch chosen\)$/);
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  await page.close();
});

test('the reduced state of the probed qubits, the picker’s limits, and a noisy step’s overlay', { skip }, async () => {
  const { page, steps } = await openPage();
  // The run request carries no noise until the job settings do: this test adds some on the way.
  await page.route(`${session.desktop.url}/invoke/debug`, async (route) => {
    const body = JSON.parse(route.request().postData());
    const args = JSON.parse(body.args);
    if (args.qasm.includes('cx q[0], q[1]') && args.to === 2) {
      args.noise = { depolarizing_1q: 0.05 };
      return route.continue({ postData: JSON.stringify({ ...body, args: JSON.stringify(args) }) });
    }
    return route.continue();
  });
  await page.click('#ca-debug-start');
  await page.waitForSelector('#ca-debug-rho', { state: 'attached' });
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#ca-debug-pick input')].map((b) => [b.id, b.checked])),
    [['ca-debug-q0', true], ['ca-debug-q1', true]]);
  assert.deepEqual(steps.filter((s) => s.name === 'step').map((s) => s.args.probe), [{ top: 64 }, { top: 64, qubits: [0, 1] }]);
  await page.evaluate(() => { document.getElementById('ca-debug-density').open = true; });
  const rho = await page.evaluate(() => ({
    label: document.getElementById('ca-debug-rho').getAttribute('aria-label'),
    first: [document.querySelector('#ca-debug-rho td').textContent, document.querySelector('#ca-debug-rho td').style.getPropertyValue('--ca-mag')],
    styled: document.querySelectorAll('#ca-debug-rho td[style]').length,
    note: document.getElementById('ca-debug-rho-note').textContent,
  }));
  assert.equal(rho.label, 'The reduced density matrix of qubits 0, 1');
  assert.deepEqual(rho.first, ['1.000', '1.000']);
  assert.match(rho.note, /^qubits 0, 1 \(the first the most significant\): purity 1\.000000, entropy 0\.000000 bits\./);

  await page.uncheck('#ca-debug-q0');
  await page.waitForFunction(() => document.getElementById('ca-debug-rho').getAttribute('aria-label') === 'The reduced density matrix of qubits 1');
  await page.evaluate(() => { const b = document.getElementById('ca-debug-q1'); b.click(); });
  assert.equal(await page.evaluate(() => document.getElementById('ca-debug-q1').checked), true, 'the last box stays checked');

  assert.equal(await page.evaluate(() => document.getElementById('ca-debug-noise').hidden), true);
  await page.click('#ca-debug-forward');
  await page.waitForFunction(() => document.getElementById('ca-debug-pos').textContent === 'position 1 of 4');
  await page.click('#ca-debug-forward');
  await page.waitForFunction(() => !document.getElementById('ca-debug-noise').hidden);
  assert.equal(await text(page, 'ca-debug-method'), 'density_matrix · exact');
  const overlay = await page.evaluate(() => ({
    bars: [...document.querySelectorAll('#ca-debug-overlay .ca-bar')].map((b) => [b.querySelector('.ca-key').textContent, b.querySelector('.ca-fill').style.width, b.querySelector('.ca-ideal').style.left]),
    note: document.querySelector('#ca-debug-overlay > .ca-note').textContent,
    mixed: document.querySelector('.ca-dbg-amps > .ca-note').textContent,
  }));
  assert.ok(overlay.bars.length >= 2);
  assert.ok(overlay.bars.every(([, width, left]) => /%$/.test(width) && /%$/.test(left)));
  assert.match(overlay.note, /Fidelity to it 0\.\d{6}\.$/);
  assert.match(overlay.mixed, /\(a mixed state: probabilities, no amplitudes\)/);
  if (process.env.VOP_CIRCUIT_SHOTS) await page.locator('#ca-debug').screenshot({ path: `${process.env.VOP_CIRCUIT_SHOTS}/debugger-noisy.png` });
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  await page.close();
});
