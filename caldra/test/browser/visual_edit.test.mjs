// Editing by drawing and the update banner in headless Chromium on a headless vop-quantum-desktop
// with its real engine: a chip dropped on a wire, an armed chip clicked onto the diagram, keys on
// a selected gate, undo, a generator's refusal; the banner never shown by a desktop without
// updates, and its offer, Install and the desktop's refusal with a stand-in update check.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { VIOLATIONS, bridgeScript } from './support.mjs';
import { skip, fileSession, panePage, setProgram, drawingQuiet } from './panes_support.mjs';

const session = fileSession();
const BELL = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n';
const text = (page) => page.evaluate(() => window.caldra.view.state.doc.toString());
const status = (page) => page.evaluate(() => [document.querySelector('.ca-status').textContent, document.querySelector('.ca-status').className]);
const selectedOps = (page) => page.evaluate(() => [...document.querySelectorAll('#ca-diagram .qc-selected')].map((n) => n.dataset.op));

// The screen point of a drawing point, through the picture's own screen transformation.
async function onScreen(page, x, y) {
  return page.evaluate(([px, py]) => {
    const m = document.querySelector('#ca-diagram svg.qc').getScreenCTM();
    return { x: m.a * px + m.c * py + m.e, y: m.b * px + m.d * py + m.f };
  }, [x, y]);
}

// The chip's own drag start fills a DataTransfer, which is then dropped at a drawing point.
async function dropChip(page, gate, x, y) {
  return page.evaluate(([name, px, py]) => {
    const chip = document.querySelector(`.ca-gate-chip[data-gate="${name}"]`);
    const dataTransfer = new DataTransfer();
    chip.dispatchEvent(new DragEvent('dragstart', { dataTransfer, bubbles: true }));
    const m = document.querySelector('#ca-diagram svg.qc').getScreenCTM();
    const at = { clientX: m.a * px + m.c * py + m.e, clientY: m.b * px + m.d * py + m.f };
    const diagram = document.getElementById('ca-diagram');
    const over = new DragEvent('dragover', { dataTransfer, bubbles: true, cancelable: true, ...at });
    diagram.dispatchEvent(over);
    diagram.dispatchEvent(new DragEvent('drop', { dataTransfer, bubbles: true, cancelable: true, ...at }));
    return { types: [...dataTransfer.types], accepted: over.defaultPrevented };
  }, [gate, x, y]);
}

const EXPECTED_KEYS_ALONE = BELL.replace('cx q[0], q[1];\n', 'cx q[0], q[1];\nh q[1];\n');
const waitSelected = (page, op) => page.waitForFunction((want) =>
  [...document.querySelectorAll('#ca-diagram .qc-selected')].map((n) => n.dataset.op).join() === want, String(op));

test('the palette between the head and the diagram; an H dropped on wire 1 is written, selected and said', { skip }, async () => {
  const page = await panePage(session);
  const seen = await page.evaluate(() => ({
    order: [...document.querySelector('.ca-circ').children].map((c) => c.id || c.className),
    palette: [...document.getElementById('ca-palette').children].map((c) => c.textContent),
    role: document.querySelector('#ca-diagram svg.qc').getAttribute('role'),
    items: [...document.querySelectorAll('#ca-diagram .qc-item')].map((g) => [g.getAttribute('role'), g.getAttribute('tabindex'), g.getAttribute('aria-label')]),
  }));
  assert.deepEqual(seen.order, ['ca-head', 'ca-palette', 'ca-diagram', 'ca-describe', 'ca-circuit', 'ca-legend', 'ca-critique',
    'ca-shortcuts-panel', 'ca-rewrites-panel', 'ca-compile-panel', 'ca-estimate-panel']);
  assert.deepEqual(seen.palette, ['Edit by drawing', 'H', 'X', 'Y', 'Z', 'S', 'T', 'Rz(π/4)', 'CX', 'CZ', 'SWAP', 'Delete gate']);
  assert.equal(seen.role, 'group');
  assert.deepEqual(seen.items, [
    ['button', '0', 'H on q0: arrows move it, Delete removes it'],
    ['button', '0', '● on q0, ⊕ on q1: arrows move it, Delete removes it'],
    [null, null, null], [null, null, null],
  ]);
  assert.equal(await text(page), BELL);

  const asked = [];
  page.on('request', (r) => { if (r.url().endsWith('/invoke/visual_edit')) asked.push(JSON.parse(r.postData())); });
  const dropped = await dropChip(page, 'h', 600, 65);
  assert.deepEqual(dropped, { types: ['application/x-vop-quantum-gate'], accepted: true });
  await waitSelected(page, 2);
  assert.deepEqual(asked.map((a) => [a.qasm, JSON.parse(a.edit)]), [[BELL, { op: 'insert', name: 'h', qubits: [1], after: 1 }]]);
  assert.equal(await text(page), BELL.replace('cx q[0], q[1];\n', 'cx q[0], q[1];\nh q[1];\n'));
  assert.deepEqual(await status(page), ['Put h q[1]; on the circuit: an edit to the program\'s text, recorded as yours.', 'ca-status ok']);
  assert.equal(await page.evaluate(() => document.activeElement?.dataset?.op), '2');
  assert.equal(await page.evaluate(() => document.getElementById('ca-gate-delete').disabled), false);

  // Ctrl-Z in the editor takes the whole edit back in one step.
  await page.evaluate(() => window.caldra.view.focus());
  await page.keyboard.press('Control+z');
  assert.equal(await text(page), BELL);

  // Right after a drop the drawn gate has the focus: Ctrl-Z there takes the edit back through the
  // editor's history, and the redrawn diagram keeps the focus for Ctrl-Y and Ctrl-Shift-Z.
  const withX = BELL.replace('cx q[0], q[1];\n', 'cx q[0], q[1];\nx q[1];\n');
  await page.waitForFunction(() => document.querySelectorAll('#ca-diagram .qc-item[data-op]').length === 2);
  await dropChip(page, 'x', 600, 65);
  await waitSelected(page, 2);
  assert.equal(await text(page), withX);
  for (const [keys, want] of [['Control+z', BELL], ['Control+y', withX], ['Control+z', BELL], ['Control+Shift+z', withX]]) {
    await page.keyboard.press(keys);
    assert.equal(await text(page), want, keys);
    await page.waitForFunction(() => document.getElementById('ca-diagram').contains(document.activeElement)
      && !document.activeElement.closest('.qc-item:not([data-op])'));
  }
  assert.equal(await page.evaluate(() => window.caldra.view.hasFocus), false, 'the diagram kept the focus');
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  await page.close();
});

test('an armed CX clicked onto the diagram; a gate clicked, moved down with ArrowDown, then deleted', { skip }, async () => {
  const page = await panePage(session);
  await page.click('.ca-gate-chip[data-gate="cx"]');
  assert.equal(await page.getAttribute('.ca-gate-chip[data-gate="cx"]', 'aria-pressed'), 'true');
  assert.deepEqual(await status(page), ['Now choose a place on a wire for CX: click the diagram.', 'ca-status ']);
  // On wire 0 left of the first column, where no gate is drawn.
  const point = await onScreen(page, 47, 25);
  await page.mouse.click(point.x, point.y);
  await waitSelected(page, 0);
  assert.equal(await text(page), BELL.replace('h q[0];\n', 'cx q[0], q[1];\nh q[0];\n'));
  assert.equal(await page.getAttribute('.ca-gate-chip[data-gate="cx"]', 'aria-pressed'), 'false');

  // A click on the H (now operation 1) selects it; ArrowDown moves it to q[1] and keeps it selected.
  const h = await page.evaluate(() => {
    const box = document.querySelector('#ca-diagram .qc-item[data-op="1"]').getBoundingClientRect();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  });
  await page.mouse.click(h.x, h.y);
  await waitSelected(page, 1);
  await page.keyboard.press('ArrowDown');
  // The redrawn H, on q1, selected.
  await page.waitForFunction(() => document.querySelector('#ca-diagram .qc-item.qc-selected')?.dataset.qubits === '1');
  assert.deepEqual(await selectedOps(page), ['1']);
  assert.equal(await text(page), BELL.replace('h q[0];\n', 'cx q[0], q[1];\nh q[1];\n'));
  assert.match((await status(page))[0], /^Moved h q0 onto q1: an edit to the program's text, recorded as yours\.$/);
  await page.keyboard.press('Delete');
  await page.waitForFunction(() => !window.caldra.view.state.doc.toString().includes('h q[1];'));
  assert.equal(await text(page), BELL.replace('h q[0];\n', 'cx q[0], q[1];\n'));
  assert.match((await status(page))[0], /^Deleted h q1 .*recorded as yours\.$/);
  await page.waitForFunction(() => document.getElementById('ca-gate-delete').disabled);
  assert.deepEqual(await selectedOps(page), []);
  await page.close();
});

test('by the keyboard alone: a chip armed and placed with arrows and Enter; Tab indents in the editor, Escape then Tab leaves it', { skip }, async () => {
  const page = await panePage(session);
  // Focus put on the X chip without a pointer; Enter arms it and says the keys that place it.
  await page.focus('.ca-gate-chip[data-gate="x"]');
  await page.keyboard.press('Enter');
  assert.equal(await page.getAttribute('.ca-gate-chip[data-gate="x"]', 'aria-pressed'), 'true');
  assert.deepEqual(await status(page), ['Now choose a place on a wire for X: click the diagram, or move with the arrow keys and press Enter.', 'ca-status ']);
  await page.keyboard.press('ArrowDown');
  assert.deepEqual(await status(page), ['X on q1, after the last column: Enter puts it there, Escape lets it go.', 'ca-status ']);
  assert.equal(await page.locator('#ca-diagram .qc-place').count(), 1);
  await page.keyboard.press('ArrowLeft');
  assert.match((await status(page))[0], /^X on q1, before column \d+: Enter puts it there, Escape lets it go\.$/);
  await page.keyboard.press('ArrowRight');
  // Past the last wire and the last column the place stays where it is.
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowRight');
  assert.deepEqual(await status(page), ['X on q1, after the last column: Enter puts it there, Escape lets it go.', 'ca-status ']);
  await page.keyboard.press('Enter');
  await waitSelected(page, 2);
  assert.equal(await text(page), BELL.replace('cx q[0], q[1];\n', 'cx q[0], q[1];\nx q[1];\n'));
  assert.equal(await page.getAttribute('.ca-gate-chip[data-gate="x"]', 'aria-pressed'), 'false');
  assert.equal(await page.locator('#ca-diagram .qc-place').count(), 0);
  // Armed again, Escape lets it go and nothing is sent.
  await page.focus('.ca-gate-chip[data-gate="h"]');
  await page.keyboard.press('Enter');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Escape');
  assert.equal(await page.getAttribute('.ca-gate-chip[data-gate="h"]', 'aria-pressed'), 'false');
  assert.equal(await page.locator('#ca-diagram .qc-place').count(), 0);

  // In the editor Tab indents and stays, and the way out is said there.
  const edited = await text(page);
  await page.focus('#ca-editor .cm-content');
  await page.keyboard.press('Control+Home');
  assert.equal(await page.isVisible('#ca-editor-keys'), true);
  assert.equal(await page.textContent('#ca-editor-keys'), 'Tab indents · Escape, then Tab, leaves the editor');
  assert.equal(await page.getAttribute('#ca-editor .cm-content', 'aria-describedby'), 'ca-editor-keys');
  for (let i = 0; i < 3; ++i) await page.keyboard.press('Tab');
  assert.equal(await text(page), `      ${edited}`);
  assert.equal(await page.evaluate(() => window.caldra.view.hasFocus), true);
  await page.keyboard.press('Escape');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => window.caldra.view.hasFocus), false);
  assert.equal(await page.evaluate(() => document.activeElement !== document.body), true, 'the focus went on to the next control');
  assert.equal(await page.isVisible('#ca-editor-keys'), false);
  assert.equal(await text(page), `      ${edited}`);
  await page.close();
});

// Tab until the focus is on an element that `selector` matches; answers whether it got there.
const tabTo = async (page, selector, most = 200) => {
  for (let i = 0; i < most; ++i) {
    if (await page.evaluate((s) => document.activeElement?.matches(s) ?? false, selector)) return true;
    await page.keyboard.press('Tab');
  }
  return false;
};

test('a gate placed by keys alone: Tab to the H chip, Enter, Tab on to a drawn gate, arrows and Enter put the H there and move no gate', { skip }, async () => {
  const page = await panePage(session);
  await page.setViewportSize({ width: 1280, height: 800 });
  const asked = [];
  page.on('request', (r) => { if (r.url().endsWith('/invoke/visual_edit')) asked.push(JSON.parse(JSON.parse(r.postData()).edit)); });
  await page.focus('#ca-editor .cm-content');
  await page.keyboard.press('Escape');
  assert.ok(await tabTo(page, '.ca-gate-chip[data-gate="h"]'), 'Tab reaches the H chip');
  await page.keyboard.press('Enter');
  assert.equal(await page.getAttribute('.ca-gate-chip[data-gate="h"]', 'aria-pressed'), 'true');
  assert.deepEqual(await status(page), ['Now choose a place on a wire for H: click the diagram, or move with the arrow keys and press Enter.', 'ca-status ']);
  // Armed from the keyboard, the place shows at once: wire 0, after the last column.
  assert.equal(await page.locator('#ca-diagram .qc-place').count(), 1);
  // On to the first drawn gate (the CX and the measurements' chips lie between): its arrows now
  // move the place, not the gate.
  assert.ok(await tabTo(page, '#ca-diagram .qc-item[data-op="0"]'), 'Tab reaches the drawn H');
  await page.keyboard.press('ArrowDown');
  assert.deepEqual(await status(page), ['H on q1, after the last column: Enter puts it there, Escape lets it go.', 'ca-status ']);
  for (const key of ['ArrowLeft', 'ArrowLeft', 'ArrowRight']) await page.keyboard.press(key);
  assert.match((await status(page))[0], /^H on q1, before column \d+: Enter puts it there, Escape lets it go\.$/);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('ca-diagram').querySelectorAll('.qc-item[data-op]').length === 3);
  assert.equal(asked.length, 1, 'one edit, and no move of the focused gate');
  assert.equal(asked[0].op, 'insert');
  assert.deepEqual([asked[0].name, asked[0].qubits], ['h', [1]]);
  assert.equal(await page.getAttribute('.ca-gate-chip[data-gate="h"]', 'aria-pressed'), 'false');
  assert.equal(await page.locator('#ca-diagram .qc-place').count(), 0);
  const program = await text(page);
  assert.equal(program, EXPECTED_KEYS_ALONE, program);
  assert.match((await status(page))[0], /^Put h q\[1\]; on the circuit: an edit to the program's text, recorded as yours\.$/);
  // Disarmed, the arrows on a drawn gate move it again.
  await page.focus('#ca-diagram .qc-item[data-op="0"]');
  await page.keyboard.press('ArrowDown');
  await page.waitForFunction((before) => window.caldra.view.state.doc.toString() !== before, program);
  assert.equal(asked[1].op, 'move');
  await page.close();
});

test('a generator refuses edits by drawing: its message in the status line, the text unchanged', { skip }, async () => {
  const page = await panePage(session);
  const generator = 'OPENQASM 3.0;\ninclude "stdgates.inc";\ninput int n;\nqubit[2] q;\nh q[0];\n';
  const quiet = drawingQuiet(page);
  await setProgram(page, generator);
  await quiet();
  await page.waitForSelector('#ca-diagram svg.qc');
  await dropChip(page, 'x', 600, 25);
  await page.waitForFunction(() => document.querySelector('.ca-status').classList.contains('bad'));
  assert.deepEqual(await status(page), ['this program is a generator, and its circuit depends on its inputs: edit its text', 'ca-status bad']);
  assert.equal(await text(page), generator);
  await page.close();
});

test('dragging a drawn gate: marked while it moves, a move on release; screenshots in both themes', { skip }, async () => {
  for (const theme of ['dark', 'light']) {
    const page = await panePage(session, { theme });
    await page.setViewportSize({ width: 1400, height: 900 });
    const asked = [];
    page.on('request', (r) => { if (r.url().endsWith('/invoke/visual_edit')) asked.push(JSON.parse(JSON.parse(r.postData()).edit)); });
    // An armed chip shows pressed while the CX is dragged.
    await page.click('.ca-gate-chip[data-gate="t"]');
    const from = await onScreen(page, 114, 25);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x + 2, from.y + 2);
    assert.equal(await page.evaluate(() => document.querySelector('#ca-diagram .qc-dragging')), null);
    await page.mouse.move(from.x + 30, from.y + 24, { steps: 3 });
    const marked = await page.evaluate(() => {
      const item = document.querySelector('#ca-diagram .qc-dragging');
      return [item?.dataset.op, item?.getAttribute('transform')];
    });
    assert.equal(marked[0], '1');
    assert.match(marked[1], /^translate\(\d+\.\d \d+\.\d\)$/);
    if (process.env.VOP_CIRCUIT_SHOTS) {
      await page.locator('.ca-circ').screenshot({ path: `${process.env.VOP_CIRCUIT_SHOTS}/palette-dragging-${theme}.png` });
    }
    // Back into its own column on its own wire: the release sends nothing.
    await page.mouse.move(from.x + 3, from.y);
    await page.mouse.up();
    assert.equal(await page.evaluate(() => document.querySelector('#ca-diagram .qc-dragging')), null);
    assert.equal(await page.evaluate(() => document.querySelector('#ca-diagram .qc-item[transform]')), null);
    assert.deepEqual(asked, []);

    // The H dragged right into the measurements' column goes after the CX.
    const h = await onScreen(page, 74, 25);
    const to = await onScreen(page, 154, 25);
    await page.mouse.move(h.x, h.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 4 });
    await page.mouse.up();
    await page.waitForFunction(() => /cx q\[0\], q\[1\];\nh q\[0\];/.test(window.caldra.view.state.doc.toString()));
    assert.deepEqual(asked, [{ op: 'move', gate: 0, after: 1 }]);
    await waitSelected(page, 1);
    // Enter on the CX selects it.
    await page.focus('#ca-diagram .qc-item[data-op="0"]');
    await page.keyboard.press('Enter');
    assert.deepEqual(await selectedOps(page), ['0']);
    if (process.env.VOP_CIRCUIT_SHOTS) {
      await page.locator('.ca-circ').screenshot({ path: `${process.env.VOP_CIRCUIT_SHOTS}/palette-selected-${theme}.png` });
    }
    assert.deepEqual(await page.evaluate(() => window.__violations), []);
    await page.close();
  }
});

// A fresh page on the bridge; `init` scripts run after the bridge's.
async function bannerPage(init = []) {
  const page = await session.browser.context.newPage();
  for (const script of ["if (!sessionStorage.getItem('fresh')) { localStorage.clear(); sessionStorage.setItem('fresh', '1'); }",
    VIOLATIONS, bridgeScript(session.desktop.token), ...init]) await page.addInitScript(script);
  return page;
}

test('the banner stands before the header on the desktop, and a desktop without updates never shows it', { skip }, async () => {
  const page = await bannerPage();
  const asked = [];
  page.on('request', (r) => asked.push([r.url().split('/invoke/')[1], Date.now()]));
  const opened = Date.now();
  await page.goto(`${session.desktop.url}/`);
  await page.waitForFunction(() => window.caldra !== undefined);
  const first = await page.evaluate(() => [...document.getElementById('caldra').children].slice(0, 2).map((c) => c.id || c.className));
  assert.deepEqual(first, ['ca-update', 'ca-top']);
  await page.waitForRequest((r) => r.url().endsWith('/invoke/update_check'), { timeout: 20000 });
  const checks = asked.filter(([name]) => name === 'update_check');
  assert.equal(checks.length, 1);
  assert.ok(checks[0][1] - opened >= 2900, `asked ${checks[0][1] - opened} ms after opening`);
  assert.deepEqual(await page.evaluate(() => {
    const banner = document.getElementById('ca-update');
    return [banner.hidden, getComputedStyle(banner).display, banner.getAttribute('role'), banner.getAttribute('aria-label')];
  }), [true, 'none', 'region', 'Update']);
  await page.close();

  // A plain browser has no banner.
  const plain = await session.browser.context.newPage();
  await plain.goto(`${session.desktop.url}/`);
  await plain.waitForFunction(() => window.caldra !== undefined);
  assert.equal(await plain.evaluate(() => document.getElementById('ca-update')), null);
  await plain.close();
});

// The bridge's invoke, with update_check answered as a waiting release.
const AVAILABLE = `(() => {
  const real = window.caldraShell.core.invoke;
  const invoke = (name, args) => name === 'update_check'
    ? Promise.resolve(JSON.stringify({ state: 'available', version: '9.9.9', current: '0.1.3' }))
    : real(name, args);
  window.caldraShell = Object.freeze({ core: Object.freeze({ invoke }) });
})();`;

test('an offered update: the banner shows it, Install disables both buttons, the desktop\'s refusal hides it as bad', { skip }, async () => {
  for (const theme of ['dark', 'light']) {
    const page = await bannerPage([AVAILABLE]);
    await page.emulateMedia({ colorScheme: theme });
    await page.setViewportSize({ width: 1400, height: 900 });
    await page.goto(`${session.desktop.url}/`);
    await page.waitForSelector('#ca-update:not([hidden])', { timeout: 6000 });
    const shown = await page.evaluate(() => [...document.getElementById('ca-update').children].map((c) => [c.id, c.textContent, c.disabled ?? null]));
    assert.deepEqual(shown, [
      ['ca-update-text', 'Caldra 9.9.9 is available (this is 0.1.3). It installs only if its signature verifies with the key this app carries.', null],
      ['ca-update-install', 'Install and restart', false],
      ['ca-update-later', 'Not now', false],
    ]);
    if (process.env.VOP_CIRCUIT_SHOTS) await page.screenshot({ path: `${process.env.VOP_CIRCUIT_SHOTS}/banner-${theme}.png`, clip: { x: 0, y: 0, width: 1400, height: 140 } });
    const asked = [];
    page.on('request', (r) => { if (r.url().endsWith('/invoke/update_install')) asked.push(r.url()); });
    const atClick = await page.evaluate(() => {
      const install = document.getElementById('ca-update-install');
      install.click();
      install.click();
      return [install.disabled, document.getElementById('ca-update-later').disabled, document.getElementById('ca-update-text').textContent];
    });
    assert.deepEqual(atClick, [true, true, 'Downloading the update and checking its signature…']);
    await page.waitForSelector('#ca-update[hidden]', { state: 'attached' });
    assert.deepEqual(await status(page), ['no update is waiting: check for one first', 'ca-status bad']);
    assert.equal(asked.length, 1);
    assert.deepEqual(await page.evaluate(() => window.__violations), []);
    await page.close();
  }
});
