// The editor and the program pane in headless Chromium on a headless vop-quantum-desktop: the
// first lint, the lint's debounce, marks and badge, Open, Save, Copy link and the inputs row.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { VIOLATIONS, bridgeScript, skip, fileSession } from './support.mjs';


const BELL = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n';
const SHOTS = process.env.VOP_EDITOR_SHOTS || '/tmp';

const session = fileSession();

async function fresh({ bridge = true, init = [] } = {}) {
  const page = await session.browser.context.newPage();
  await page.addInitScript("if (!sessionStorage.getItem('fresh')) { localStorage.clear(); sessionStorage.setItem('fresh', '1'); }");
  await page.addInitScript(VIOLATIONS);
  if (bridge) await page.addInitScript(bridgeScript(session.desktop.token));
  for (const script of init) await page.addInitScript(script);
  return page;
}

async function opened(options) {
  const page = await fresh(options);
  await page.goto(`${session.desktop.url}/`);
  await page.waitForFunction(() => window.caldra !== undefined);
  return page;
}

const badge = (page) => page.locator('#ca-lint').textContent();
const waitBadge = (page, text) => page.waitForFunction((t) => document.getElementById('ca-lint').textContent === t, text);
const setText = (page, text) => page.evaluate((t) => {
  const view = window.caldra.view;
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: t } });
}, text);
const editorText = (page) => page.evaluate(() => window.caldra.view.state.doc.toString());
// The 1-based lines holding an error mark, one entry per mark.
const markedLines = (page) => page.evaluate(() => {
  const lines = [...document.querySelectorAll('#ca-editor .cm-line')];
  return [...document.querySelectorAll('#ca-editor .cm-lintRange-error')].map((m) => lines.indexOf(m.closest('.cm-line')) + 1);
});
const lintCalls = (page) => {
  const calls = [];
  page.on('request', (r) => { if (r.url().endsWith('/invoke/lint')) calls.push(JSON.parse(r.postData() ?? '{}')); });
  return calls;
};

test('a fresh start lints the Bell pair once, in an editor that keeps to the policy', { skip }, async () => {
  const page = await fresh();
  const calls = lintCalls(page);
  await page.goto(`${session.desktop.url}/`);
  await page.waitForFunction(() => window.caldra !== undefined);
  await waitBadge(page, '2 qubits · 2 gates');
  await page.waitForTimeout(500);
  const seen = await page.evaluate(() => ({
    cls: document.getElementById('ca-lint').className,
    label: document.querySelector('#ca-editor .cm-content').getAttribute('aria-label'),
    head: [...document.querySelector('.ca-program .ca-head').children].map((c) => c.id || c.className),
    file: [document.getElementById('ca-open-file').hidden, document.getElementById('ca-open-file').accept],
    gutters: document.querySelectorAll('#ca-editor .cm-lineNumbers .cm-gutterElement').length > 0,
    styled: getComputedStyle(document.querySelector('#ca-editor .cm-editor')).fontSize,
    gate: getComputedStyle([...document.querySelectorAll('#ca-editor .cm-line span')].find((s) => s.textContent === 'cx')).fontWeight,
    nonces: [...document.querySelectorAll('style')].map((style) => style.nonce),
    violations: window.__violations,
  }));
  assert.equal(await editorText(page), BELL);
  assert.ok(seen.nonces.length >= 2, 'CodeMirror adds its style element');
  assert.ok(seen.nonces[0] && seen.nonces.every((n) => n === seen.nonces[0]), 'every style element carries the page\'s nonce');
  assert.equal(seen.cls, 'ca-badge ok');
  assert.equal(seen.label, 'The OpenQASM program');
  assert.deepEqual(seen.head, ['ca-program-h', 'ca-lint', 'ca-grow', 'ca-open', 'ca-save', 'ca-copy-link', 'ca-features-open', 'ca-open-file']);
  assert.deepEqual(seen.file, [true, '.qasm,.ll,.qir,.jeff,.txt,text/plain']);
  assert.ok(seen.gutters);
  assert.equal(seen.styled, '13px', 'the editor theme applies');
  assert.equal(seen.gate, '600', 'the highlight style applies');
  assert.deepEqual(seen.violations, []);
  assert.deepEqual(calls, [{ qasm: BELL }]);
  for (const theme of ['dark', 'light']) {
    await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
    await page.locator('.ca-program').screenshot({ path: `${SHOTS}/caldra-editor-${theme}.png` });
  }
  await page.close();
});

test('five keystrokes within 300 ms make one lint call; Ctrl-Space offers the gates', { skip }, async () => {
  const page = await opened();
  await waitBadge(page, '2 qubits · 2 gates');
  // The keystrokes' checks: a text other than the Bell pair's own, the last one waited for.
  const calls = [];
  page.on('request', (r) => {
    if (!r.url().endsWith('/invoke/lint')) return;
    const asked = JSON.parse(r.postData() ?? '{}');
    if (asked.qasm !== BELL) calls.push(asked);
  });
  const typed = page.waitForRequest((r) => r.url().endsWith('/invoke/lint') && JSON.parse(r.postData() ?? '{}').qasm === `${BELL}//abc`);
  await page.click('#ca-editor .cm-content');
  await page.keyboard.press('Control+End');
  await page.keyboard.type('//abc', { delay: 10 });
  await typed;
  assert.equal(calls.length, 1);
  assert.equal(calls[0].qasm, `${BELL}//abc`);
  // Escape closes whatever the typed word offered; Enter then breaks the line.
  await page.keyboard.press('Escape');
  await page.keyboard.press('Enter');
  await page.keyboard.type('u3');
  await page.keyboard.press('Control+Space');
  await page.waitForSelector('.cm-tooltip-autocomplete');
  const first = await page.locator('.cm-tooltip-autocomplete li[aria-selected] .cm-completionLabel').textContent();
  assert.equal(first, 'u3');
  // The list takes Enter only after its interaction delay.
  await page.waitForTimeout(200);
  await page.keyboard.press('Enter');
  assert.equal(await editorText(page), `${BELL}//abc\nu3(, , )`);
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  await page.close();
});

test('an error on line 3 gives the badge "problem" and one whole-line mark there', { skip }, async () => {
  const page = await opened();
  await waitBadge(page, '2 qubits · 2 gates');
  await setText(page, 'OPENQASM 3.0;\ninclude "stdgates.inc";\nfoo q[0];\nqubit[2] q;\n');
  await waitBadge(page, 'problem');
  await page.waitForSelector('#ca-editor .cm-lintRange-error');
  assert.equal(await page.locator('#ca-lint').getAttribute('class'), 'ca-badge bad');
  assert.deepEqual(await markedLines(page), [3]);
  assert.equal(await page.locator('#ca-editor .cm-lintRange-error').textContent(), 'foo q[0];');
  // Fixed, the mark goes and the badge counts again.
  await setText(page, BELL);
  await waitBadge(page, '2 qubits · 2 gates');
  assert.deepEqual(await markedLines(page), []);
  await page.close();
});

test('a canned answer with line 0, or none, marks the last line', { skip }, async () => {
  const page = await fresh();
  let answer = { ok: false, error: 'canned', line: 0, column: 1, length: 1, code: 'E' };
  await page.route('**/invoke/lint', (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(answer) }));
  await page.goto(`${session.desktop.url}/`);
  await page.waitForFunction(() => window.caldra !== undefined);
  await setText(page, 'OPENQASM 3.0;\nqubit q;\nh q;');
  await page.waitForFunction(() => document.querySelector('#ca-editor .cm-lintRange-error')?.textContent === 'h q;');
  assert.deepEqual(await markedLines(page), [3]);
  assert.equal(await badge(page), 'problem');
  answer = { ok: false, error: 'past the end', line: 40 };
  await setText(page, 'OPENQASM 3.0;\nqubit q;\nx q;');
  await page.waitForFunction(() => document.querySelector('#ca-editor .cm-lintRange-error')?.textContent === 'x q;');
  assert.deepEqual(await markedLines(page), [3]);
  await page.close();
});

test('without the bridge the badge reads "engine not loaded" and nothing is marked', { skip }, async () => {
  const page = await opened({ bridge: false });
  await waitBadge(page, 'engine not loaded');
  assert.equal(await page.locator('#ca-lint').getAttribute('class'), 'ca-badge bad');
  assert.deepEqual(await markedLines(page), []);
  assert.equal(await page.locator('#ca-editor .cm-lint-marker').count(), 0);
  // Save becomes a download of program.qasm.
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#ca-save')]);
  assert.equal(download.suggestedFilename(), 'program.qasm');
  const chunks = [];
  for await (const chunk of await download.createReadStream()) chunks.push(chunk);
  assert.equal(Buffer.concat(chunks).toString('utf8'), BELL);
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  await page.close();
});

test('Open: a QIR file goes to convert and its refusal names it; a text file opens, twice', { skip }, async () => {
  const page = await opened();
  await waitBadge(page, '2 qubits · 2 gates');
  const converts = [];
  page.on('request', (r) => { if (r.url().endsWith('/invoke/convert')) converts.push(JSON.parse(r.postData())); });
  const qir = 'define void @main() #0 {\n  ret void\n}\n';
  await page.setInputFiles('#ca-open-file', { name: 'BELL.QIR', mimeType: 'text/plain', buffer: Buffer.from(qir) });
  await page.waitForFunction(() => document.querySelector('.ca-status').classList.contains('bad'));
  assert.equal(converts.length, 1);
  assert.deepEqual(JSON.parse(converts[0].request), { from: 'qir', to: 'qasm', program: qir });
  const refused = await fetch(`${session.desktop.url}/invoke/convert`, {
    method: 'POST', headers: { 'X-Caldra-Token': session.desktop.token }, body: JSON.stringify({ request: converts[0].request }),
  }).then((r) => r.json());
  assert.equal(await page.locator('.ca-status').textContent(), `BELL.QIR does not read as QIR: ${refused.error}`);
  assert.equal(await editorText(page), BELL, 'a refused file changes nothing');
  // JEFF goes as the bytes' base64, whole, however many chunks built it.
  const bytes = Buffer.alloc(100000, 0);
  for (let i = 0; i < bytes.length; ++i) bytes[i] = (i * 31) & 0xff;
  await page.setInputFiles('#ca-open-file', { name: 'circuit.Jeff', mimeType: 'application/octet-stream', buffer: bytes });
  await page.waitForFunction(() => document.querySelector('.ca-status').textContent.startsWith('circuit.Jeff does not read as jeff: '));
  assert.equal(converts.length, 2);
  assert.deepEqual(JSON.parse(converts[1].request), { from: 'jeff', to: 'qasm', program_base64: bytes.toString('base64') });

  const ghz = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[3] q;\nh q[0];\ncx q[0], q[1];\ncx q[1], q[2];\n';
  for (let round = 0; round < 2; ++round) {
    await page.setInputFiles('#ca-open-file', { name: 'ghz.qasm', mimeType: 'text/plain', buffer: Buffer.from(ghz) });
    await page.waitForFunction((t) => window.caldra.view.state.doc.toString() === t, ghz);
    assert.equal(await page.locator('#ca-shows').textContent(), 'Opened ghz.qasm.');
    assert.equal(await page.locator('#ca-open-file').inputValue(), '', 'the input is cleared for the next choice');
    await waitBadge(page, '3 qubits · 3 gates');
    await setText(page, BELL);
    assert.equal(await page.locator('#ca-shows').textContent(), '', 'an edit empties the shows line');
  }
  await page.close();
});

test('Open: a valid QIR file opens as the OpenQASM it reads to', { skip }, async () => {
  const page = await opened();
  await waitBadge(page, '2 qubits · 2 gates');
  const invoke = (request) => fetch(`${session.desktop.url}/invoke/convert`, {
    method: 'POST', headers: { 'X-Caldra-Token': session.desktop.token }, body: JSON.stringify({ request: JSON.stringify(request) }),
  }).then((r) => r.json());
  const written = await invoke({ from: 'qasm', to: 'qir', program: BELL });
  assert.equal(typeof written.program, 'string', JSON.stringify(written));
  const read = await invoke({ from: 'qir', to: 'qasm', program: written.program });
  assert.match(read.program, /^\/\/ Read from QIR 2\.0, base profile, entry point @main/);
  await page.setInputFiles('#ca-open-file', { name: 'bell.ll', mimeType: 'text/plain', buffer: Buffer.from(written.program) });
  await page.waitForFunction((t) => window.caldra.view.state.doc.toString() === t, read.program);
  assert.match(await page.locator('#ca-shows').textContent(),
    /^Opened bell\.ll, read from QIR 2\.0 as OpenQASM 3 \(written back and checked: equivalent\)\. Notes: /);
  await page.close();
});

test('Save calls save_program; Copy link writes the fragment link, or shows it when refused', { skip }, async () => {
  const page = await opened({
    init: [`Object.defineProperty(Navigator.prototype, 'clipboard', { get: () => ({
      writeText: async (t) => { if (window.__refuse) throw new Error('denied'); window.__copied = t; } }) });`],
  });
  await waitBadge(page, '2 qubits · 2 gates');
  const saves = [];
  page.on('request', (r) => { if (r.url().endsWith('/invoke/save_program')) saves.push(JSON.parse(r.postData())); });
  await page.click('#ca-save');
  await page.waitForFunction(() => document.querySelector('.ca-status').textContent.startsWith('Saved '));
  assert.deepEqual(saves, [{ name: 'program.qasm', text: BELL }]);
  assert.match(await page.locator('.ca-status').textContent(), /^Saved \/.*\/Documents\/Caldra\/program(-\d+)?\.qasm\.$/);
  assert.equal(await page.locator('.ca-status').getAttribute('class'), 'ca-status ok');

  await page.click('#ca-copy-link');
  await page.waitForFunction(() => window.__copied !== undefined);
  const link = `${session.desktop.url}/#qasm=${encodeURIComponent(BELL)}`;
  assert.equal(await page.evaluate(() => window.__copied), link);
  assert.equal(await page.locator('.ca-status').textContent(), 'Copied a link with the program in its fragment, which no server sees.');
  await page.evaluate(() => { window.__refuse = true; });
  await page.click('#ca-copy-link');
  await page.waitForFunction((l) => document.querySelector('.ca-status').textContent === l, link);
  await page.close();
});

test('a program with an integer input shows its field, lints at its value and follows a change', { skip }, async () => {
  const page = await opened();
  await waitBadge(page, '2 qubits · 2 gates');
  assert.equal(await page.locator('#ca-inputs').isHidden(), true);
  const calls = lintCalls(page);
  const generator = 'OPENQASM 3.0;\ninclude "stdgates.inc";\ninput int n;\nqubit[n] q;\nh q[0];\n';
  await setText(page, generator);
  await page.waitForFunction(() => / at n = 4$/.test(document.getElementById('ca-lint').textContent));
  assert.equal(await page.locator('#ca-inputs').isVisible(), true);
  assert.equal(await page.locator('#ca-input-n').inputValue(), '4');
  assert.equal(await page.locator('#ca-input-n').getAttribute('aria-label'), 'the value of n');
  assert.deepEqual(JSON.parse(calls.at(-1).inputs), { n: 4 });
  await page.fill('#ca-input-n', '6.4');
  await page.locator('#ca-input-n').dispatchEvent('change');
  await page.waitForFunction(() => / at n = 6$/.test(document.getElementById('ca-lint').textContent));
  assert.equal(await page.locator('#ca-input-n').inputValue(), '6');
  assert.equal(await page.evaluate(() => localStorage.getItem('vop.caldra.inputs')), '{"n":6}');
  assert.match(await badge(page), /^6 qubits · \d+ gates? at n = 6$/);
  await page.screenshot({ path: `${SHOTS}/caldra-editor-inputs.png` });
  // The same names keep their fields; a new name starts at 4, an old one at its stored value.
  await page.evaluate(() => { document.getElementById('ca-input-n').__kept = true; });
  await setText(page, generator.replace('h q[0];', 'x q[1];'));
  assert.equal(await page.evaluate(() => document.getElementById('ca-input-n').__kept), true);
  await setText(page, generator.replace('int n;', 'int m;').replace('qubit[n]', 'qubit[m]'));
  assert.equal(await page.locator('#ca-input-m').inputValue(), '4');
  assert.equal(await page.locator('#ca-input-n').count(), 0);
  await setText(page, generator);
  assert.equal(await page.locator('#ca-input-n').inputValue(), '6');
  await setText(page, BELL);
  await waitBadge(page, '2 qubits · 2 gates');
  assert.equal(await page.locator('#ca-inputs').isHidden(), true);
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  await page.close();
});

// The program the page opens with (the Bell pair, or a kept draft) is the history's start: one
// Ctrl+Z undoes nothing the user did not do, and Versions records no edit for it.
test('one Ctrl+Z after opening leaves the program as it opened, the first example and a kept draft alike', { skip }, async () => {
  let page = await opened();
  await page.waitForFunction(() => window.caldra.view.state.doc.length > 0);
  assert.equal(await editorText(page), BELL);
  await page.click('#ca-editor .cm-content');
  await page.keyboard.press('Control+z');
  assert.equal(await editorText(page), BELL);
  // An edit is undone as one.
  await page.keyboard.press('Control+End');
  await page.keyboard.type('// x');
  await page.keyboard.press('Control+z');
  assert.equal(await editorText(page), BELL);
  await page.keyboard.press('Control+z');
  assert.equal(await editorText(page), BELL);
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  await page.close();
  const draft = 'OPENQASM 3.0;\nqubit q;\nh q;\n';
  page = await opened({ init: [`localStorage.setItem('vop.caldra.draft', ${JSON.stringify(draft)})`] });
  await page.waitForFunction(() => window.caldra.view.state.doc.length > 0);
  assert.equal(await editorText(page), draft);
  await page.click('#ca-editor .cm-content');
  await page.keyboard.press('Control+z');
  assert.equal(await editorText(page), draft);
  assert.equal(await page.evaluate(() => document.body.textContent.includes('+0 −')), false, 'no "edited by you" for the opening');
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  await page.close();
});
