// The Circuit pane in headless Chromium on a headless vop-quantum-desktop: the Bell diagram and
// its text form, a program the engine cannot read, the 400-column limit, the export and the
// step mark, in both themes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { skip, fileSession, panePage, setProgram } from './panes_support.mjs';

const session = fileSession();
const openPage = (options) => panePage(session, options);

test('the Bell diagram, its text form and its description', { skip }, async () => {
  const page = await openPage();
  const seen = await page.evaluate(() => {
    const svg = document.querySelector('#ca-diagram svg.qc');
    const pane = document.querySelector('.ca-circ');
    return {
      label: svg.getAttribute('aria-label'),
      pane: [pane.tagName, pane.getAttribute('aria-labelledby'), document.getElementById('ca-circuit-h').textContent],
      head: [...pane.querySelector('.ca-head').children].map((c) => c.id || c.className),
      order: [...pane.children].map((c) => c.id || c.className),
      items: [...svg.querySelectorAll('.qc-item')].map((g) => g.querySelector('title').textContent),
      textHidden: document.getElementById('ca-circuit').hidden,
      toggle: [document.getElementById('ca-astext').textContent, document.getElementById('ca-astext').getAttribute('aria-pressed')],
      buttons: ['ca-export-svg', 'ca-export-tex'].map((id) => [document.getElementById(id).textContent, document.getElementById(id).title]),
      legend: document.getElementById('ca-legend').textContent,
    };
  });
  assert.equal(seen.label, 'The circuit: 2 qubits, 4 operations in 3 columns');
  assert.deepEqual(seen.pane, ['SECTION', 'ca-circuit-h', 'Circuit']);
  assert.deepEqual(seen.head, ['ca-circuit-h', 'ca-grow', 'ca-plan', 'ca-astext', 'ca-export-svg', 'ca-export-tex']);
  assert.deepEqual(seen.order, ['ca-head', 'ca-palette', 'ca-diagram', 'ca-describe', 'ca-circuit', 'ca-legend', 'ca-critique',
    'ca-shortcuts-panel', 'ca-rewrites-panel', 'ca-compile-panel', 'ca-estimate-panel']);
  assert.deepEqual(seen.items, ['H on q0', '● on q0, ⊕ on q1', 'M0 on q0', 'M1 on q1']);
  assert.equal(seen.textHidden, true);
  assert.deepEqual(seen.toggle, ['Text', 'false']);
  assert.deepEqual(seen.buttons, [['SVG', 'Save the drawing as an SVG image'], ['LaTeX', 'Save the drawing as LaTeX (plain TikZ)']]);
  assert.equal(seen.legend, '');
  await page.waitForFunction(() => document.getElementById('ca-describe').textContent !== '');
  assert.match(await page.textContent('#ca-describe'), /^A circuit on 2 qubits/);

  await page.click('#ca-astext');
  const asText = await page.evaluate(() => ({
    first: document.getElementById('ca-circuit').textContent.split('\n')[0],
    hidden: [document.getElementById('ca-circuit').hidden, document.getElementById('ca-diagram').hidden],
    toggle: [document.getElementById('ca-astext').textContent, document.getElementById('ca-astext').getAttribute('aria-pressed')],
  }));
  assert.equal(asText.first, 'q0: ──H──●──M0──');
  assert.deepEqual(asText.hidden, [false, true]);
  assert.deepEqual(asText.toggle, ['Diagram', 'true']);
  await page.click('#ca-astext');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('ca-circuit').hidden, document.getElementById('ca-astext').textContent]), [true, 'Text']);
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  await page.close();
});

test('a program the engine cannot read shows its message, stale; the next edit draws again', { skip }, async () => {
  const page = await openPage();
  await setProgram(page, 'OPENQASM 3.0;\nqubit[1] q;\nnot_a_gate q[0];\n');
  await page.waitForSelector('#ca-diagram.stale');
  const seen = await page.evaluate(() => ({
    note: document.querySelector('#ca-diagram .ca-note')?.textContent,
    svg: document.querySelector('#ca-diagram svg'),
    pre: [document.getElementById('ca-circuit').className, document.getElementById('ca-circuit').textContent],
    legend: document.getElementById('ca-legend').textContent,
  }));
  assert.ok(seen.note.length > 0);
  assert.equal(seen.svg, null);
  assert.deepEqual(seen.pre, ['ca-circuit stale', seen.note]);
  assert.equal(seen.legend, '');
  await setProgram(page, 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[1] q;\nx q[0];\n');
  await page.waitForSelector('#ca-diagram:not(.stale) svg.qc');
  assert.equal(await page.getAttribute('#ca-diagram svg.qc', 'aria-label'), 'The circuit: 1 qubit, 1 operation in 1 column');
  await page.close();
});

test('a long program draws 400 of its columns and the legend says so; the export asks for the engine’s picture', { skip }, async () => {
  const page = await openPage();
  const program = `OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[1] q;\n${'x q[0];\n'.repeat(450)}`;
  await setProgram(page, program);
  await page.waitForFunction(() => /450 columns/.test(document.querySelector('#ca-diagram svg.qc')?.getAttribute('aria-label') ?? ''));
  const seen = await page.evaluate(() => ({
    label: document.querySelector('#ca-diagram svg.qc').getAttribute('aria-label'),
    items: document.querySelectorAll('#ca-diagram .qc-item').length,
    legend: document.getElementById('ca-legend').textContent,
  }));
  assert.equal(seen.label, 'The circuit: 1 qubit, 450 operations in 450 columns');
  assert.equal(seen.items, 400);
  assert.match(seen.legend, /The first 400 of 450 columns are drawn; “Text” shows them all\.$/);

  const asked = [];
  page.on('request', (r) => { if (r.url().endsWith('/invoke/picture')) asked.push(JSON.parse(r.postData())); });
  await page.click('#ca-export-svg');
  await page.waitForFunction(() => /^Saved /.test(document.querySelector('.ca-status').textContent));
  assert.deepEqual(asked.map((a) => [a.format, a.qasm === program]), [['svg', true]]);
  assert.match(await page.getAttribute('.ca-status', 'class'), /\bok\b/);
  await page.close();
});

test('the debugger marks its next operation on the drawing; screenshots in both themes', { skip }, async () => {
  for (const theme of ['dark', 'light']) {
    const page = await openPage({ theme });
    await page.setViewportSize({ width: 1400, height: 900 });
    await page.click('#ca-debug-start');
    await page.waitForSelector('#ca-diagram .qc-item.qc-step');
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#ca-diagram .qc-step')].map((n) => n.dataset.op)), ['0']);
    await page.click('#ca-debug-forward');
    await page.waitForFunction(() => document.querySelector('#ca-diagram .qc-step')?.dataset.op === '1');
    await page.click('#ca-debug-last');
    await page.waitForFunction(() => document.getElementById('ca-debug-pos').textContent === 'position 4 of 4');
    assert.equal(await page.evaluate(() => document.querySelectorAll('#ca-diagram .qc-step').length), 0);
    await page.click('#ca-debug-first');
    await page.waitForSelector('#ca-diagram .qc-item.qc-step');
    if (process.env.VOP_CIRCUIT_SHOTS) {
      await page.locator('.ca-circ').screenshot({ path: `${process.env.VOP_CIRCUIT_SHOTS}/circuit-${theme}.png` });
      await page.locator('#ca-debug').screenshot({ path: `${process.env.VOP_CIRCUIT_SHOTS}/debugger-${theme}.png` });
    }
    assert.deepEqual(await page.evaluate(() => window.__violations), []);
    await page.close();
  }
});

test('the critique flags the gates of a smell and puts its message on their tooltips', { skip }, async () => {
  const page = await openPage();
  await page.setViewportSize({ width: 1400, height: 900 });
  await setProgram(page, 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nh q[0];\nh q[0];\ncx q[0], q[1];\nc = measure q;\n');
  await page.waitForSelector('#ca-diagram .qc-item.qc-flag');
  const seen = await page.evaluate(() => [...document.querySelectorAll('#ca-diagram .qc-item')].map((g) => [
    g.dataset.op, g.classList.contains('qc-flag'), g.querySelector('title').textContent]));
  const smell = 'h on qubit 0 twice in a row (lines 5 and 6): together they do nothing';
  assert.deepEqual(seen.filter(([, flagged]) => flagged).map(([op]) => op), ['0', '1']);
  assert.deepEqual(seen.slice(0, 2).map(([, , title]) => title), [`H on q0 · ${smell}`, `H on q0 · ${smell}`]);
  assert.equal(seen[2][2], '● on q0, ⊕ on q1');
  if (process.env.VOP_CIRCUIT_SHOTS) {
    await page.locator('.ca-circ').screenshot({ path: `${process.env.VOP_CIRCUIT_SHOTS}/circuit-flagged.png` });
  }
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  await page.close();
});
