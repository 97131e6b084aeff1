// The critique view, the lenses, the rules for proposals with held lines, the Found pane and the
// feature switches in headless Chromium on a headless vop-quantum-desktop with its real engine.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { skip, fileSession, panePage, setProgram, drawingQuiet } from './panes_support.mjs';
import { routeHistory } from '../unit/fake_history.mjs';

const session = fileSession();

// Two gates that cancel on lines 5 and 6, two T gates that merge, and an x that commutes with the cx.
const SMELLY = `OPENQASM 3.0;
include "stdgates.inc";
qubit[3] q;
bit[3] c;
h q[0];
h q[0];
x q[1];
t q[2];
t q[2];
cx q[0], q[1];
c = measure q;
`;

async function withProgram(page, program) {
  const quiet = drawingQuiet(page);
  await setProgram(page, program);
  await quiet();
}

const chips = (page) => page.evaluate(() => [...document.querySelectorAll('#ca-critique .ca-chip')].map((c) => [c.dataset.k ?? 'model', c.textContent]));

test('the critique: chips, the Clifford badge and the fidelity; smells placed, shown and selected', { skip }, async () => {
  let history = null;
  const page = await panePage(session, { watch: async (p) => { history = await routeHistory(p); } });
  // The Bell pair is every gate Clifford.
  assert.equal(await page.textContent('#ca-clifford'), 'Clifford');
  assert.equal(await page.getAttribute('#ca-clifford', 'title'), 'Every gate is a Clifford gate: the stabilizer tableau runs it exactly, at any width.');
  await withProgram(page, SMELLY);
  assert.deepEqual(await chips(page), [
    ['qubits', '3 qubits'], ['gates', '6 gates'], ['two_qubit', '1 two-qubit'], ['depth', '3 depth'],
    ['two_qubit_depth', '1 two-qubit depth'], ['t_count', '2 T'], ['non_clifford', '2 non-Clifford'], ['model', '0.961 fidelity, modelled'],
  ]);
  assert.equal(await page.$('#ca-clifford'), null);
  const smells = await page.evaluate(() => [...document.querySelectorAll('#ca-critique .ca-smell')].map((li) => ({
    kind: li.dataset.kind, text: li.querySelector('.ca-smell-text').textContent, where: li.querySelector('.ca-smell-where').textContent,
    fix: Boolean(li.querySelector('.ca-fix')),
  })));
  assert.deepEqual(smells[0], { kind: 'cancels', text: 'h on qubit 0 twice in a row (lines 5 and 6): together they do nothing', where: 'lines 5, 6', fix: true });
  // The smells' operations are flagged on the drawing.
  const flagged = () => page.evaluate(() => [...document.querySelectorAll('#ca-diagram .qc-item.qc-flag')].map((g) => g.dataset.op));
  assert.deepEqual(await flagged(), ['0', '1']);

  await page.hover('#ca-critique .ca-smell');
  const marked = () => page.evaluate(() => [...document.querySelectorAll('#ca-diagram .qc-item.qc-smell')].map((g) => g.dataset.op));
  assert.deepEqual(await marked(), ['0', '1']);
  await page.click('#ca-critique .ca-smell button');
  const selection = await page.evaluate(() => {
    const { state } = window.caldra.view;
    const { from, to } = state.selection.main;
    return [from, to, state.doc.line(5).from, state.doc.line(6).to, window.caldra.view.hasFocus];
  });
  assert.deepEqual(selection, [selection[2], selection[3], selection[2], selection[3], true]);
  // Show's marks stay when the focus moves on to the editor.
  await page.mouse.move(0, 0);
  assert.deepEqual(await marked(), ['0', '1']);

  // Fix finds the engine's candidate and offers it to the Versions review, which takes every
  // change the rules allow at once: the program loses the two h gates, as a new version.
  await page.click('#ca-critique .ca-fix');
  await page.waitForFunction(() => document.querySelector('.ca-status').textContent.startsWith('Fixed, as v'));
  assert.match(await page.textContent('.ca-status'), /^Fixed, as v\d+\. Undo brings the lines back\.$/);
  const fixed = history.filter((c) => c.op === 'propose').at(-1).args;
  assert.deepEqual(fixed.by, { kind: 'engine', name: 'a fix' });
  assert.equal(fixed.note, `Fixed: ${smells[0].text}`);
  assert.equal(await page.evaluate(() => window.caldra.view.state.doc.toString()), SMELLY.replace('h q[0];\nh q[0];\n', ''));
  assert.equal(await page.evaluate(() => document.getElementById('ca-review').hidden), true);
  await withProgram(page, SMELLY);

  // Before a run there are no deltas; after one, a gate more shows +1.
  assert.equal(await page.$('#ca-critique .ca-delta'), null);
  await page.click('#ca-run');
  await page.waitForSelector('.ca-result');
  await page.waitForFunction(() => document.querySelector('.ca-status.ok'));
  await withProgram(page, SMELLY.replace('x q[1];', 'x q[1];\nx q[2];'));
  assert.deepEqual(await page.evaluate(() => document.querySelector('#ca-critique [data-k=gates] .ca-delta')?.textContent), ' +1');
  await page.close();
});

test('the status line stays in view: Fix, Copy link, Save and Run say what they did where the user looks', { skip }, async () => {
  const page = await panePage(session);
  await withProgram(page, SMELLY);
  const inView = async (selector, what) => {
    const box = await page.locator(selector).boundingBox();
    const { width, height } = page.viewportSize();
    assert.ok(box && box.width > 0 && box.x >= 0 && box.y >= 0 && box.x + box.width <= width && box.y + box.height <= height,
      `${selector} after ${what} at ${width}×${height}: ${JSON.stringify(box)}`);
  };
  const said = async (what, act, pattern) => {
    await page.evaluate(() => { document.querySelector('.ca-status').textContent = ''; });
    await act();
    await page.waitForFunction((p) => new RegExp(p).test(document.querySelector('.ca-status').textContent), pattern.source);
    await inView('.ca-status', what);
  };
  for (const [width, height] of [[1440, 960], [800, 600]]) {
    await page.setViewportSize({ width, height });
    // Fix takes the smell away as a new version: each size starts from the smelly program.
    await withProgram(page, SMELLY);
    await said('Fix', () => page.click('#ca-critique .ca-fix'), /^(Versions: |Fixed, as v)/);
    // A clipboard that refuses puts the link itself in the status line.
    await said('Copy link', () => page.click('#ca-copy-link'), /^(Copied a link|http)/);
    await said('Save', () => page.click('#ca-save'), /^Saved \//);
    await page.fill('#ca-shots', '-5');
    await said('a refused Run', () => page.click('#ca-run'), /^Shots takes a whole number/);
    await page.fill('#ca-shots', '');
    // A run shows its result without taking the Run button out of reach.
    await said('a Run', () => page.click('#ca-run'), /^Done on this computer/);
    await inView('#ca-run', 'a Run');
    if (process.env.VOP_PAGE_SHOT) await page.screenshot({ path: process.env.VOP_PAGE_SHOT.replace(/\.png$/, `-status-${width}.png`) });
  }
  await page.close();
});

test('Classically prices each route and marks the cheapest', { skip }, async () => {
  const page = await panePage(session);
  await withProgram(page, SMELLY);
  await page.click('#ca-shortcuts');
  await page.waitForSelector('#ca-routes');
  const seen = await page.evaluate(() => ({
    head: [...document.querySelectorAll('#ca-routes thead th')].map((th) => th.textContent),
    rows: [...document.querySelectorAll('#ca-routes tbody tr')].map((tr) => [tr.dataset.route, tr.className, tr.children[0].textContent, tr.children[3].textContent]),
    summary: document.getElementById('ca-shortcuts-summary').textContent,
  }));
  assert.deepEqual(seen.head, ['route', 'size', 'memory', 'operations', 'at 10¹⁰/s']);
  assert.deepEqual(seen.rows.map((r) => r[0]), ['stabilizer', 'cutrank', 'mps', 'light_cone', 'tensor_network', 'statevector']);
  assert.deepEqual(seen.rows[0].slice(1, 3), ['off', 'Stabilizer tableau']);
  assert.equal(seen.rows.filter((r) => r[1] === 'best').length, 1);
  assert.equal(seen.rows[4][3], 'not searched');
  assert.match(seen.summary, /^The cheapest exact route/);
  // An edit leaves the answer stale, with its note, until asked again.
  await withProgram(page, SMELLY.replace('t q[2];\n', ''));
  assert.equal(await page.getAttribute('#ca-shortcuts-panel', 'class'), 'ca-shortcuts ca-classically stale');
  assert.equal(await page.textContent('#ca-shortcuts-body .ca-stale-note'), 'For an earlier version of the program: check again.');
  await page.close();
});

test('Rewrites lists each checked rewrite, marks its gates while hovered and looks again after an edit', { skip }, async () => {
  const page = await panePage(session);
  await withProgram(page, SMELLY);
  await page.click('#ca-rewrites');
  await page.waitForSelector('#ca-rewrite-list');
  const list = () => page.evaluate(() => [...document.querySelectorAll('#ca-rewrite-list li')].map((li) => li.dataset.rule));
  assert.deepEqual(await list(), ['cancel', 'merge', 'move']);
  await page.hover('#ca-rewrite-list li[data-rule=merge]');
  const marked = () => page.evaluate(() => [...document.querySelectorAll('#ca-diagram .qc-item.qc-rewrite')].map((g) => g.dataset.op));
  assert.deepEqual(await marked(), ['3', '4']);
  await page.mouse.move(0, 0);
  assert.deepEqual(await marked(), []);
  await withProgram(page, SMELLY.replace('h q[0];\nh q[0];\n', ''));
  await page.waitForFunction(() => [...document.querySelectorAll('#ca-rewrite-list li')].map((li) => li.dataset.rule).join() === 'merge,move');
  assert.equal(await page.evaluate(() => document.getElementById('ca-rewrites-panel').classList.contains('stale')), false);
  await page.close();
});

test('Compile refuses a bad ε, then compiles and draws pass by pass', { skip }, async () => {
  const page = await panePage(session);
  for (const typed of ['0', 'letters']) {
    await page.fill('#ca-compile-eps', typed);
    await page.click('#ca-compile');
    assert.equal(await page.textContent('#ca-compile-body'), 'ε is a positive number, such as 1e-6.');
  }
  await page.fill('#ca-compile-eps', '1e-3');
  await page.click('#ca-compile');
  await page.waitForFunction(() => !document.getElementById('ca-compile').disabled);
  await page.waitForSelector('#ca-compile-diagram svg.qc');
  const passes = await page.evaluate(() => [...document.querySelectorAll('#ca-passes tbody tr')].map((tr) => tr.dataset.pass));
  assert.ok(passes.length > 0);
  assert.match(await page.textContent('#ca-compile-summary'), /The certificate verifies\.$/);
  assert.match(await page.textContent('#ca-compile-caption'), new RegExp(`^After ${passes.at(-1)} \\(pass ${passes.length} of ${passes.length}\\)`));
  await page.click('#ca-passes tbody tr:first-child th button');
  await page.waitForFunction(() => document.getElementById('ca-compile-caption').textContent.includes('(pass 1 of'));
  assert.equal(await page.evaluate(() => document.querySelector('#ca-passes tbody tr.on').dataset.pass), passes[0]);
  await page.close();
});

test('holding lines 3 to 5 puts the markers around them, stripes them and says so', { skip }, async () => {
  const page = await panePage(session);
  await withProgram(page, SMELLY);
  await page.click('#ca-rules > summary');
  await page.evaluate(() => {
    const { view } = window.caldra;
    view.dispatch({ selection: { anchor: view.state.doc.line(3).from + 2, head: view.state.doc.line(6).from } });
  });
  await page.click('#ca-rule-hold');
  const lines = (await page.evaluate(() => window.caldra.view.state.doc.toString())).split('\n');
  assert.deepEqual(lines.slice(1, 8), ['include "stdgates.inc";', '// @lock', 'qubit[3] q;', 'bit[3] c;', 'h q[0];', '// @unlock', 'h q[0];']);
  assert.equal(await page.textContent('.ca-status'), 'Held lines 3 to 5: no proposal may change them. Delete the markers to let them go.');
  const striped = await page.evaluate(() => [...document.querySelectorAll('#ca-editor .cm-line.ca-held-line')].map((l) => l.textContent));
  assert.deepEqual(striped, ['// @lock', 'qubit[3] q;', 'bit[3] c;', 'h q[0];', '// @unlock']);
  await drawingQuiet(page)();
  const locks = await page.evaluate(() => window.caldraShell.core.invoke('locks', { name: 'held', args: '{}' }));
  assert.doesNotMatch(locks, /needs the intents and verdicts/);
  await page.waitForSelector('#ca-diagram .qc-item.qc-held');
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#ca-diagram .qc-item.qc-held')].map((g) => g.dataset.op)), ['0']);
  assert.equal(await page.textContent('#ca-rules-count'), '1');
  await page.fill('#ca-rule-gates', 'H, CX');
  await page.press('#ca-rule-gates', 'Tab');
  assert.deepEqual(await page.evaluate(() => window.caldra.rules.locks()), { gates: ['h', 'cx'] });
  await page.close();
});

test('the Found pane waits with its empty text, and a feature stored off hides its part after a reload', { skip }, async () => {
  const page = await panePage(session);
  assert.equal(await page.isVisible('#ca-found-empty'), true);
  assert.equal(await page.textContent('#ca-found-count'), '0 flagged · 0 saved');
  for (const id of ['#ca-critique', '#ca-shortcuts-panel', '#ca-rules', '.ca-found']) assert.equal(await page.isVisible(id), true, id);
  await page.evaluate(() => localStorage.setItem('vop.caldra.flags', JSON.stringify({ set: { critique: false, shortcuts: false, novelty: false, rules: false } })));
  await page.reload();
  await page.waitForSelector('#ca-diagram svg.qc');
  for (const id of ['#ca-critique', '#ca-shortcuts-panel', '#ca-rules', '.ca-found']) assert.equal(await page.isVisible(id), false, id);
  assert.equal(await page.isVisible('#ca-rewrites-panel'), true);
  assert.equal(await page.evaluate(() => document.getElementById('caldra').classList.contains('ca-off-critique')), true);
  await page.close();
});

test('the feature switches stand last in the side column: one turned off hides its aid, and stays off after a reload', { skip }, async () => {
  const page = await panePage(session);
  const seen = await page.evaluate(() => ({
    last: document.querySelector('.ca-side > :last-child #ca-features') !== null,
    summary: document.querySelector('#ca-features > summary').textContent,
    note: document.getElementById('ca-flags-note').textContent,
    boxes: [...document.querySelectorAll('#ca-flags input')].map((b) => [b.id, b.checked, b.disabled]),
  }));
  assert.equal(seen.last, true);
  assert.equal(seen.summary, 'Features');
  assert.equal(seen.note, 'Turn any feature off; the Caldra keeps your choice in this browser.');
  assert.deepEqual(seen.boxes.map(([id]) => id), ['critique', 'assistant_asks', 'alternatives', 'predict_first', 'workbench', 'rules',
    'shortcuts', 'novelty', 'taste', 'rewrites', 'convergence'].map((name) => `ca-flag-${name}`));
  assert.ok(seen.boxes.every(([, checked, disabled]) => checked && !disabled));
  await page.click('#ca-features > summary');
  assert.equal(await page.isVisible('#ca-critique'), true);
  await page.uncheck('#ca-flag-critique');
  assert.equal(await page.isVisible('#ca-critique'), false);
  assert.equal(await page.isVisible('.ca-predict-first'), true);
  await page.uncheck('#ca-flag-predict_first');
  assert.equal(await page.isVisible('.ca-predict-first'), false);
  await page.reload();
  await page.waitForSelector('#ca-diagram svg.qc');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('ca-flag-critique').checked, document.getElementById('ca-flag-predict_first').checked,
    document.getElementById('ca-flag-rules').checked]), [false, false, true]);
  assert.equal(await page.isVisible('#ca-critique'), false);
  assert.equal(await page.isVisible('.ca-predict-first'), false);
  // Turned on again, the aid comes back.
  await page.click('#ca-features > summary');
  await page.check('#ca-flag-critique');
  assert.equal(await page.isVisible('#ca-critique'), true);
  await page.close();
});
