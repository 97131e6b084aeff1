// The Energy landscape and Pulse panes in headless Chromium on a headless vop-quantum-desktop:
// the landscape example run and its seal checked, the blocks example (too many arrangements to
// check) run with the button enabled again, a replay of four seeds; the pulse example loaded,
// its schedule drawn and run, both seals verifying, and no policy violation.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { skip, fileSession, panePage } from './panes_support.mjs';
import { readFileSync } from 'node:fs';
import { LANDSCAPE_EXAMPLE } from '../../src/landscape/pane.js';

const session = fileSession();

const text = (page, id) => page.evaluate((i) => document.getElementById(i).textContent, id);
const shots = process.env.VOP_PANES_SHOTS;

// The engine's "blocks" example, read from the string literals of its examples file.
function blocksExample() {
  const source = readFileSync(new URL('../../../engine/src/landscape/program/examples.cpp', import.meta.url), 'utf8');
  const start = source.indexOf('{"blocks",');
  const end = source.indexOf('},', start);
  return [...source.slice(start + '{"blocks",'.length, end).matchAll(/"((?:[^"\\]|\\.)*)"/g)]
    .map((m) => JSON.parse(`"${m[1]}"`)).join('');
}

// Runs the landscape pane and waits for its receipt line.
async function runLandscape(page) {
  await page.click('#ca-land-run');
  await page.waitForFunction(() => !document.getElementById('ca-land-run').disabled
    && document.getElementById('ca-land-receipt').textContent !== 'Running on the reference…', null, { timeout: 30000 });
}

test('the landscape pane: the example, the blocks example and a replay, each seal checked', { skip }, async () => {
  const asked = [];
  const page = await panePage(session, {
    watch: (p) => p.on('request', (r) => {
      if (r.url().endsWith('/invoke/landscape')) asked.push(JSON.parse(r.postData()));
    }),
  });
  assert.equal(await page.evaluate(() => document.getElementById('ca-land').open), false);
  await page.click('#ca-land summary');
  assert.equal(await text(page, 'ca-land-receipt'), 'Write a program, or run the example.');
  await runLandscape(page);
  assert.match(await text(page, 'ca-land-receipt'),
    // The recomputed figures are said only where this build's verify recomputes them.
    /^Sealed by .*; the seal verifies here, the answer holds every rule of its form(, and its energy and plan are its program’s)?\.$/);
  assert.match(await text(page, 'ca-land-member'), /^Ran on \S+ \(.+\)\. /);
  assert.match(await text(page, 'ca-land-verdict'), /^[A-Z ]+: /);
  assert.match(await text(page, 'ca-land-state'), /^State .*, energy -?[\d.]+; all 27 arrangements checked, the lowest .*\. Replay digest [0-9a-f]+\.$/);
  assert.deepEqual(asked.map((a) => [a.op, JSON.parse(a.request)]),
    [['run', { program: LANDSCAPE_EXAMPLE, seed: '1' }]]);
  if (shots) await page.locator('#ca-land-pane').screenshot({ path: `${shots}/landscape-run.png` });

  // Sixty-four variables: no exhaustive truth, and the pane says so and takes the next run.
  const blocks = blocksExample();
  assert.match(blocks, /^#! title Sixty-four variables in eight blocks\r\n[^]*\r\nvars 64\r\n/);
  await page.fill('#ca-land-program', blocks);
  await runLandscape(page);
  assert.match(await text(page, 'ca-land-state'), /; too many arrangements to check them all\. Replay digest [0-9a-f]+\.$/);
  assert.match(await text(page, 'ca-land-receipt'), /^Sealed by /);
  assert.equal(await page.evaluate(() => document.getElementById('ca-land-run').disabled), false);

  await page.fill('#ca-land-program', LANDSCAPE_EXAMPLE);
  await page.selectOption('#ca-land-op', 'replay');
  await runLandscape(page);
  assert.equal(JSON.parse(asked.at(-1).request).seeds, 4);
  assert.match(await text(page, 'ca-land-verdict'), /^4 seeds, one line each: /);
  assert.equal((await text(page, 'ca-land-table')).trim().split('\n').length, 4);
  assert.match(await text(page, 'ca-land-receipt'), /^Sealed by .*; the seal verifies here, the answer holds every rule of its form(, and its energy and plan are its program’s)?\.$/);
  if (shots) await page.locator('#ca-land-pane').screenshot({ path: `${shots}/landscape-replay.png` });

  await page.fill('#ca-land-program', 'vars three');
  await page.selectOption('#ca-land-op', 'run');
  await runLandscape(page);
  assert.match(await text(page, 'ca-land-receipt'), /^Refused: /);
  assert.equal(await text(page, 'ca-land-state'), '');
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  await page.close();
});

test('the pulse pane: the editor\'s Bell pair has no schedule; the example loaded, drawn and run', { skip }, async () => {
  const page = await panePage(session);
  await page.click('#ca-pulse summary');
  await page.waitForFunction(() => document.getElementById('ca-pulse-summary').textContent.endsWith(' Load the pulse example to see one.'));
  assert.equal(await page.locator('#ca-pulse-timeline svg').count(), 0);

  await page.click('#ca-pulse-example');
  await page.waitForSelector('#ca-pulse-timeline svg.ca-pulse-svg');
  await page.waitForFunction(() => document.getElementById('ca-pulse-summary').textContent.includes('the schedule is sealed'));
  const editorText = await page.evaluate(() => window.caldra.view.state.doc.toString());
  assert.ok(editorText.startsWith('OPENQASM 3.0;\ndefcalgrammar "openpulse";\ncal {'), editorText);
  // Loaded from the example, not typed: the status line says so, the version is the example's,
  // and no line or gate of it is the user's (the study's authorship reads the same history).
  assert.equal(await page.textContent('.ca-status'), 'Loaded the pulse example: a DRAG pulse for x and sx, and a measurement '
    + 'as a readout tone and a capture. Versions keeps it as from the example, not as your edit.');
  await page.waitForFunction((t) => {
    const { versions } = window.caldra;
    return versions.history()?.versions?.find((v) => v.id === versions.current())?.source === t;
  }, editorText);
  const credit = await page.evaluate(async () => {
    const { versions } = window.caldra;
    const made = versions.history().versions.find((v) => v.id === versions.current());
    const blame = await versions.blame();
    return { by: made.by, how: made.how, hands: [...new Set(blame.lines.map((l) => l.hand))], who: [...new Set(blame.authorship.contributors.map((c) => c.hand))] };
  });
  assert.deepEqual(credit, { by: { kind: 'origin', name: 'the pulse example' }, how: 'edit', hands: ['origin'], who: ['origin'] });
  assert.match(await page.textContent('#ca-vs-list li.here'), /opened the pulse example/);
  assert.match(await text(page, 'ca-pulse-summary'),
    /^\d+ samples \([\d.e+-]+ ns\) at dt = [\d.e+-]+ ns on 3 frames: 3 plays, 1 capture, 3 gate calls; the schedule is sealed and its seal verifies here\.$/);
  assert.equal(await page.locator('#ca-pulse-timeline g.ca-pulse-lane').count(), 3);
  assert.equal(await page.locator('#ca-pulse-timeline g.ca-pulse-lane.measure').count() >= 1, true);
  assert.equal(await page.locator('#ca-pulse-timeline g.ca-pulse-play').count(), 3);
  assert.equal(await page.locator('#ca-pulse-timeline g.ca-pulse-call').count(), 3);

  await page.fill('#ca-pulse-shots', '200');
  await page.click('#ca-pulse-run');
  await page.waitForFunction(() => document.getElementById('ca-pulse-binds').textContent !== ''
    || !document.getElementById('ca-pulse-result').textContent.startsWith('Integrating'), null, { timeout: 60000 });
  assert.match(await text(page, 'ca-pulse-result'),
    /^\$0 → \S+: P\(1\) = [01]\.\d{6}\. Counts .*\. Accuracy \S+: every probability within \d\.\d\de[+-]\d+ of the model’s exact solution .* The result is sealed and its seal verifies here\.$/);
  assert.match(await text(page, 'ca-pulse-binds'),
    /^The receipt binds the program [0-9a-f]{12}…, its calibrations [0-9a-f]{12}…, the schedule [0-9a-f]{12}…, the device [0-9a-f]{12}… and the final state [0-9a-f]{12}…, the same bits on every platform\.$/);
  if (shots) await page.locator('#ca-pulse-pane').screenshot({ path: `${shots}/pulse-run.png` });
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  await page.close();
});

test('at 1280 the pulse schedule\'s gate-call labels are readable and the landscape title keeps one line', { skip }, async () => {
  const page = await panePage(session);
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.click('#ca-pulse summary');
  await page.click('#ca-pulse-example');
  await page.waitForSelector('#ca-pulse-timeline svg.ca-pulse-svg .ca-pulse-call-label');
  const seen = await page.evaluate(() => {
    const svg = document.querySelector('#ca-pulse-timeline svg');
    const scale = svg.getBoundingClientRect().width / svg.viewBox.baseVal.width;
    const sizes = [...svg.querySelectorAll('.ca-pulse-call-label')].map((l) => parseFloat(getComputedStyle(l).fontSize) * scale);
    const title = document.getElementById('ca-land-h');
    return { sizes, lines: title.getClientRects().length, height: title.getBoundingClientRect().height, font: parseFloat(getComputedStyle(title).fontSize) };
  });
  assert.equal(seen.sizes.length, 3);
  for (const size of seen.sizes) assert.ok(size >= 9, `a gate-call label drawn ${size.toFixed(1)}px high`);
  assert.equal(seen.lines, 1);
  assert.ok(seen.height < 2 * seen.font * 1.3, `the landscape title on one line, ${seen.height}px high`);
  await page.close();
});
