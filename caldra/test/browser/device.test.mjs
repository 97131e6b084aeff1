// The Device section in headless Chromium on a headless vop-quantum-desktop: the target list on
// first opening, a built-in target drawn with its legend, tables and description, the noise
// fields off while it is chosen, the plan's placement on the map, an import of a device's
// calibration file, and a run on the target with its Device block in the result.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { skip, fileSession, freshPage, labelsApart } from './support.mjs';

const session = fileSession();

async function fresh() {
  const page = await freshPage(session);
  await page.setViewportSize({ width: 1400, height: 1300 });
  await page.goto(`${session.desktop.url}/`);
  await page.waitForFunction(() => window.caldra !== undefined);
  return page;
}

const text = (page, selector) => page.evaluate((s) => document.querySelector(s)?.textContent ?? null, selector);
const waitText = (page, selector, pattern) => page.waitForFunction(([s, p]) =>
  new RegExp(p).test(document.querySelector(s)?.textContent ?? ''), [selector, pattern.source]);

async function openSection(page) {
  await page.evaluate(() => { document.getElementById('ca-device').open = true; });
  await page.waitForFunction(() => document.querySelectorAll('#ca-target option').length > 1);
}

test('the section: the list, a built-in target drawn, the noise fields off, the plan placed on the map', { skip }, async () => {
  const page = await fresh();
  const closed = await page.evaluate(() => ({
    open: document.getElementById('ca-device').open,
    classes: document.getElementById('ca-device').className,
    options: [...document.querySelectorAll('#ca-target option')].map((o) => o.textContent),
    last: document.querySelector('.ca-job').lastElementChild.id,
  }));
  assert.deepEqual(closed, { open: false, classes: 'ca-noise ca-device', options: ['None: the engine’s own methods'], last: 'ca-device' });
  await openSection(page);
  const listed = await page.evaluate(() => ({
    groups: [...document.querySelectorAll('#ca-target optgroup')].map((g) => g.label),
    options: [...document.querySelectorAll('#ca-target option')].map((o) => [o.value, o.textContent]),
    colours: [...document.querySelectorAll('#ca-dev-colour option')].map((o) => o.textContent),
  }));
  assert.deepEqual(listed.groups, ['Built in (synthetic)']);
  assert.deepEqual(listed.options.slice(0, 3), [['', 'None: the engine’s own methods'],
    ['synthetic-line-5', 'synthetic-line-5 · 5 qubits'], ['synthetic-ring-8', 'synthetic-ring-8 · 8 qubits']]);
  assert.deepEqual(listed.colours, ['readout error', 'one-qubit error', 'T1 (shorter is worse)']);

  await page.selectOption('#ca-target', 'synthetic-line-5');
  await page.waitForSelector('#ca-device-map svg.ca-dev-svg');
  assert.match(await text(page, '#ca-dev-about'), /^5 qubits, 4 pairs · compiles to rzsxxcz, each gate costed as the device’s own · calibration content:[0-9a-f]+, 2026-[^ ]+ · synthetic: .* · hash [0-9a-f]{16}…$/);
  const drawn = await page.evaluate(() => ({
    qubits: document.querySelectorAll('#ca-device-map .ca-dev-q').length,
    pairs: document.querySelectorAll('#ca-device-map .ca-dev-pair').length,
    keys: document.querySelectorAll('.ca-dev-keybox .ca-dev-key').length,
    tables: document.querySelectorAll('.ca-dev-keybox .ca-dev-table table').length,
    noiseOff: [...document.querySelectorAll('[data-noise]')].every((f) => f.disabled),
    note: document.getElementById('ca-noise-note').hidden,
    request: window.caldra.request().target,
  }));
  assert.deepEqual(drawn, { qubits: 5, pairs: 4, keys: 2, tables: 2, noiseOff: true, note: false, request: 'synthetic-line-5' });
  // The plan places the Bell pair: its rings on the map and the line under it.
  await waitText(page, '#ca-dev-placed', /^Placed on \d, \d; (?:1 swap|(?!1 )\d+ swaps); expected success 0\.\d{4} against 0\.\d{4} for the fewest swaps; \d+ noise channels over \d+ ns\.$/);
  assert.equal(await page.evaluate(() => document.querySelectorAll('#ca-device-map .ca-dev-placed').length), 2);
  assert.match(await page.getAttribute('#ca-device-map svg', 'aria-label'), /; the program placed on physical qubits \d, \d$/);
  assert.match(await text(page, '#ca-plan'), /Density matrix/i);
  // Colour by T1: the legend reads the other way round.
  await page.selectOption('#ca-dev-colour', 't1');
  assert.match(await text(page, '.ca-dev-key:nth-child(2) .ca-k'), /^qubits: T1 \(shorter is worse\)$/);
  assert.match(await text(page, '.ca-dev-key:nth-child(2) .ca-dev-sw:last-child'), /^< .* µs$/);
  await page.screenshot({ path: process.env.VOP_DEVICE_SHOT || '/tmp/device-section.png', fullPage: true });
  // Back to None: the map empties and the noise fields come back.
  await page.selectOption('#ca-target', '');
  await page.waitForFunction(() => !document.querySelector('#ca-device-map svg'));
  assert.equal(await page.evaluate(() => [...document.querySelectorAll('[data-noise]')].some((f) => f.disabled)), false);
  assert.equal(await page.evaluate(() => window.caldra.request().target), undefined);
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  await page.close();
});

test('an import: a device file read, kept under "Imported here", chosen and said', { skip }, async () => {
  const page = await fresh();
  await openSection(page);
  const device = readFileSync(new URL('../../../engine/tests/targets/fixtures/device_properties.json', import.meta.url));
  await page.setInputFiles('#ca-target-file', { name: 'device.json', mimeType: 'application/json', buffer: device });
  await waitText(page, '.ca-status', /^Imported /);
  const status = await text(page, '.ca-status');
  assert.match(status, /^Imported .* \(device-properties\): \d+ qubits, kept in this app\.$/);
  const chosen = await page.evaluate(() => ({
    value: document.getElementById('ca-target').value,
    group: document.getElementById('ca-target').selectedOptions[0].parentElement.label,
    kept: Object.keys(JSON.parse(localStorage.getItem('vop.caldra.targets'))),
    target: window.caldra.request().target,
  }));
  assert.ok(chosen.value.startsWith('imported:'), chosen.value);
  assert.equal(chosen.group, 'Imported here');
  assert.deepEqual(chosen.kept, [chosen.value.slice('imported:'.length)]);
  assert.equal(chosen.target.format, 'vop.rodavar.target/1');
  await page.waitForSelector('#ca-device-map svg');
  // A file the engine cannot read is said and kept nowhere.
  await page.setInputFiles('#ca-target-file', { name: 'bad.json', mimeType: 'application/json', buffer: Buffer.from('{}') });
  await waitText(page, '.ca-status', /^The snapshot did not read: /);
  assert.equal(await page.evaluate(() => Object.keys(JSON.parse(localStorage.getItem('vop.caldra.targets'))).length), 1);
  // Said for the panel: what to choose in it, not the command line's --format.
  assert.equal(await text(page, '.ca-status'), 'The snapshot did not read: the document is none of the formats read: device-properties, '
    + 'instruction-target, device-capabilities, provider-describe, dynamic-architecture or a target. Choose Import… again with a file '
    + 'in one of those formats, or a target from the list.');
  // A file that is no JSON is said as such and never sent as a target's name.
  const asked = [];
  page.on('request', (r) => { if (r.url().endsWith('/invoke/target')) asked.push(r.postData()); });
  await page.setInputFiles('#ca-target-file', { name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('synthetic-line-5') });
  await waitText(page, '.ca-status', /^notes\.txt is not a JSON document: /);
  assert.deepEqual(asked, []);
  assert.notEqual(await page.inputValue('#ca-target'), 'synthetic-line-5');
  await page.close();
});

test('a run on a target: the Device block in the result', { skip }, async () => {
  const page = await fresh();
  await openSection(page);
  await page.selectOption('#ca-target', 'synthetic-ring-8');
  await waitText(page, '#ca-dev-placed', /^Placed on /);
  await page.click('#ca-run');
  await page.waitForSelector('#ca-device-result');
  const block = await page.evaluate(() => [...document.querySelectorAll('#ca-device-result tr')].map((r) => [
    r.children[0].textContent, r.children[1].textContent]));
  assert.equal(block[0][0], 'target');
  assert.match(block[0][1], /^synthetic-ring-8 · calibration /);
  assert.match(block[1][1], /^[0-9a-f]{64}$/);
  assert.match(block[2][1], /^on \d, \d → \d, \d; (?:1 swap|(?!1 )\d+ swaps); (?:1 gate|(?!1 )\d+ gates) in rzsxxcz$/);
  assert.match(block[3][1], /^0\.\d{4} \(fewest swaps: 0\.\d{4}\)$/);
  assert.match(block[4][1], /^\d+ channels over \d+ ns, \d+ ns idle$/);
  assert.deepEqual(block[5].slice(0, 1), ['from ideal']);
  assert.match(await text(page, '#ca-device-result .ca-note'), /^A model of the device, not a run on it: a model of the device/);
  const counts = await page.evaluate(() => [...document.querySelectorAll('#ca-counts .ca-bar')].length);
  assert.ok(counts >= 2, `${counts} outcomes`);
  await page.screenshot({ path: process.env.VOP_DEVICE_RESULT_SHOT || '/tmp/device-result.png', fullPage: true });
  // The job goes to the history with its target; reopened, the section shows it again.
  await page.selectOption('#ca-target', '');
  await page.waitForFunction(() => document.querySelectorAll('#ca-history .ca-hitem').length === 1);
  await page.click('#ca-history .ca-hitem');
  await page.waitForFunction(() => document.getElementById('ca-target').value === 'synthetic-ring-8');
  assert.equal(await page.evaluate(() => document.getElementById('ca-device').open), true);
  await page.close();
});

test('six qubits placed on the heavy-hex device with swaps: every placement label clear of the others and of the qubits', { skip }, async () => {
  const page = await fresh();
  const program = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[6] q;\nbit[6] c;\nh q[0];\n'
    + [1, 2, 3, 4, 5].map((i) => `cx q[0], q[${i}];\n`).join('') + 'cx q[1], q[5];\ncx q[2], q[4];\nc = measure q;\n';
  await page.evaluate((t) => window.caldra.fill({ qasm: t }), program);
  await openSection(page);
  await page.selectOption('#ca-target', 'synthetic-heavy-hex-27');
  await waitText(page, '#ca-dev-placed', /ending on .*; (?:1 swap|(?!1 )\d+ swaps);/);
  await page.waitForFunction(() => document.querySelectorAll('#ca-device-map .ca-dev-ended').length > 0);
  const labels = await labelsApart(page, '#ca-device-map .ca-dev-l', '#ca-device-map .ca-dev-dot');
  assert.ok(labels.length >= 7, `${labels.length} labels`);
  await page.locator('#ca-device-map').screenshot({ path: process.env.VOP_DEVICE_SHOT ? process.env.VOP_DEVICE_SHOT.replace(/\.png$/, '-heavy-hex.png') : '/tmp/device-heavy-hex.png' });
  await page.close();
});
