// The Error correction pane in headless Chromium on a headless vop-quantum-desktop: the d = 3
// surface code read and certified when the pane opens, a flipped qubit decoded, the witness,
// a circuit-level threshold measured and plotted, every seal verifying, and no policy violation.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { skip, fileSession, panePage, labelsApart } from './panes_support.mjs';

const session = fileSession();

const text = (page, id) => page.evaluate((i) => document.getElementById(i).textContent, id);

test('a code opened, an error decoded, its witness shown, a threshold plotted', { skip }, async () => {
  const asked = [];
  const page = await panePage(session, {
    watch: (p) => p.on('request', (r) => {
      if (r.url().endsWith('/invoke/qec')) asked.push(JSON.parse(r.postData()).op);
    }),
  });
  assert.equal(await page.evaluate(() => document.getElementById('ca-qec').open), false);
  assert.deepEqual(asked, [], 'nothing is asked while the pane is folded');
  await page.click('#ca-qec summary');
  await page.waitForFunction(() => document.getElementById('ca-qec-summary').textContent.startsWith('surface:3: [[9, 1, 3]]'));
  assert.match(await text(page, 'ca-qec-cert'), /^Every logical operator has weight at least 3.* the certificate is sealed and its seal verifies here\.$/);
  assert.equal(await page.locator('#ca-qec-lattice g.ca-qec-qubit').count(), 9);
  const decoders = await page.evaluate(() => [...document.querySelectorAll('#ca-qec-decoder option')].map((o) => o.value));
  assert.ok(decoders.includes('matching') && decoders.includes('union_find'), decoders.join(' '));

  await page.click('#ca-qec-lattice [data-q="4"]');
  assert.equal(await text(page, 'ca-qec-result'), '1 qubit flipped; 2 checks violated. Decode to correct it.');
  assert.equal(await page.locator('#ca-qec-lattice .ca-qec-face.on').count(), 2);
  await page.focus('#ca-qec-lattice [data-q="0"]');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  assert.equal(await page.locator('#ca-qec-lattice .ca-qec-qubit.err').count(), 1);
  await page.selectOption('#ca-qec-decoder', 'matching');
  await page.click('#ca-qec-decode');
  await page.waitForFunction(() => document.getElementById('ca-qec-result').hasAttribute('data-logical'));
  assert.equal(await text(page, 'ca-qec-result'),
    'exact matching: correction on qubits 4 (weight 1), which explains the syndrome. '
    + 'The residual is a product of stabilizers: the logical state is unharmed. Sealed; the seal verifies here.');
  assert.equal(await page.locator('#ca-qec-lattice .ca-qec-qubit.err.fix').count(), 1);
  await page.click('#ca-qec-witness');
  assert.equal(await page.locator('#ca-qec-lattice .ca-qec-qubit.wit').count(), 3);
  if (process.env.VOP_QEC_SHOTS) await page.locator('#ca-qec-pane').screenshot({ path: `${process.env.VOP_QEC_SHOTS}/qec-decoded.png` });

  await page.selectOption('#ca-qec-family', 'surface');
  await page.fill('#ca-qec-shots', '0');
  await page.click('#ca-qec-measure');
  assert.equal(await text(page, 'ca-qec-reading'), 'Shots per point: a whole number from 1 to 50000 here.');
  await page.fill('#ca-qec-shots', '200');
  await page.click('#ca-qec-measure');
  await page.waitForFunction(() => document.querySelectorAll('#ca-qec-plot g.ca-frontier-point').length === 6, null, { timeout: 20000 });
  assert.match(await text(page, 'ca-qec-reading'), /Sealed; the seal verifies here\.$/);
  assert.equal(await page.locator('#ca-qec-plot polyline.ca-qec-line').count(), 2);
  const title = await page.evaluate(() => document.querySelector('#ca-qec-plot g.ca-frontier-point title').textContent);
  assert.match(title, /^d = 3, p = 0\.003: \d+\/200 = /);
  // The series' names stand clear of one another, however close their last points.
  assert.equal((await labelsApart(page, '#ca-qec-plot text.ca-qec-legend')).length, 2);
  assert.deepEqual(asked, ['code', 'decode', 'threshold']);
  if (process.env.VOP_QEC_SHOTS) await page.locator('#ca-qec-pane').screenshot({ path: `${process.env.VOP_QEC_SHOTS}/qec-threshold.png` });

  await page.selectOption('#ca-qec-code', 'color:5');
  await page.waitForFunction(() => document.getElementById('ca-qec-summary').textContent.startsWith('color:5'));
  assert.ok(await page.locator('#ca-qec-lattice polygon.ca-qec-face.c0').count() > 0);
  assert.equal(await page.locator('#ca-qec-lattice .ca-qec-qubit.err').count(), 0);
  if (process.env.VOP_QEC_SHOTS) await page.locator('#ca-qec-pane').screenshot({ path: `${process.env.VOP_QEC_SHOTS}/qec-colour.png` });
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  await page.close();
});
