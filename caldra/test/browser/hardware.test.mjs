// Runs on your own hardware in headless Chromium, on a desktop of this file's own whose provider
// list names one open provider faked here on 127.0.0.1: a free run, a priced run refused and then
// run, a job left waiting that lands in the history, and a job followed again after a reload.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { skip, startDesktop, launch, bridgeScript, VIOLATIONS } from './support.mjs';
import { fake, startProvider, withProviders } from './provider_fake.mjs';
import { translateIn } from '../../src/translate.js';

const BELL = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n';

const session = { desktop: null, browser: null, provider: null };
before(async () => {
  if (skip) return;
  session.provider = await startProvider();
  session.desktop = await withProviders(session.provider.list, startDesktop);
  session.browser = await launch();
});
after(async () => {
  await session.browser?.close();
  await session.desktop?.stop();
  session.provider?.close();
});

async function openPage(locale = 'en') {
  const page = await session.browser.context.newPage();
  await page.addInitScript((l) => localStorage.setItem('vop.caldra.locale', l), locale);
  await page.addInitScript(VIOLATIONS);
  await page.addInitScript(bridgeScript(session.desktop.token));
  const asked = [];
  page.on('request', (r) => {
    const m = r.url().match(/\/invoke\/([a-z_]+)$/);
    if (m) asked.push({ name: m[1], args: JSON.parse(r.postData() || '{}') });
  });
  await page.goto(`${session.desktop.url}/`);
  await page.waitForFunction(() => window.caldra !== undefined);
  await page.evaluate((qasm) => window.caldra.fill({ qasm, shots: 100 }), BELL);
  return { page, asked };
}

const statusText = (page) => page.evaluate(() => document.querySelector('.ca-status').textContent);
const waitStatus = async (page, pattern, timeout = 60000) => {
  try {
    await page.waitForFunction((p) => new RegExp(p).test(document.querySelector('.ca-status')?.textContent ?? ''), pattern.source, { timeout });
  } catch (error) {
    throw new Error(`the status line never matched ${pattern}: it reads ${JSON.stringify(await statusText(page))}`);
  }
};

async function chooseHardware(page) {
  await page.click('#ca-where-hardware');
  await page.waitForSelector('.ca-hw:not([hidden])');
  assert.equal(await page.evaluate(() => document.querySelector('#ca-provider').selectedOptions[0].textContent), 'lab (http)');
  assert.equal(await page.getAttribute('#ca-where-hardware', 'aria-pressed'), 'true');
}

test('a free run shows its result with no dialog', { skip, timeout: 120000 }, async () => {
  fake.free = true;
  fake.status = 'done';
  const { page, asked } = await openPage();
  await chooseHardware(page);
  let dialogs = 0;
  await page.exposeFunction('__sawDialog', () => { dialogs += 1; });
  await page.evaluate(() => new MutationObserver(() => {
    if (document.querySelector('#ca-hw-confirm')) window.__sawDialog();
  }).observe(document.body, { childList: true, subtree: true }));
  await page.click('#ca-run');
  await waitStatus(page, /^Done on/);
  assert.equal(dialogs, 0);
  const run = asked.find((a) => a.name === 'run_on_provider');
  assert.equal(run.args.confirmCost, false);
  assert.deepEqual(Object.keys(JSON.parse(run.args.request)).sort(), ['provider', 'qasm', 'shots'].sort());
  assert.match(await page.textContent('#ca-result'), /00/);
  // The device's basis is named gate by gate, as the price dialog names it.
  assert.match(await page.textContent('#ca-result .ca-why'), /compiled exactly to rz, sx, x, cz on its qubits/);
  await page.close();
});

test('a priced run asks: Cancel sends nothing, Run it runs', { skip, timeout: 120000 }, async () => {
  fake.free = false;
  fake.status = 'done';
  const { page, asked } = await openPage();
  await chooseHardware(page);
  await page.click('#ca-run');
  await page.waitForSelector('#ca-hw-confirm[open]');
  assert.equal(await page.evaluate(() => document.activeElement?.id), 'ca-hw-no');
  const lines = await page.$$eval('#ca-hw-confirm p', (ps) => ps.map((p) => p.textContent));
  assert.equal(lines[0], 'Run on lab: the device pair, a simulator?');
  assert.match(lines[1], /^It is not free: .*3\.2.*USD.*\(billed by the task\)/);
  if (process.env.VOP_PAGE_SHOT) await page.screenshot({ path: process.env.VOP_PAGE_SHOT.replace(/\.png$/, '-hardware.png') });
  await page.click('#ca-hw-no');
  await waitStatus(page, /^Cancelled/);
  assert.equal(await page.$('#ca-hw-confirm'), null);
  assert.equal(asked.filter((a) => a.name === 'run_on_provider').length, 0);

  await page.click('#ca-run');
  await page.waitForSelector('#ca-hw-confirm[open]');
  await page.click('#ca-hw-yes');
  await waitStatus(page, /^Done on/);
  const runs = asked.filter((a) => a.name === 'run_on_provider');
  assert.equal(runs.length, 1);
  assert.equal(runs[0].args.confirmCost, true);
  await page.close();
});

test('Later leaves the queued badge; when the job is done it is in the history and the status says so', { skip, timeout: 180000 }, async () => {
  fake.free = true;
  fake.status = 'running';
  const { page } = await openPage();
  await chooseHardware(page);
  await page.click('#ca-run');
  await waitStatus(page, /^At lab, queued or running, as pj-/);
  assert.equal(await page.isVisible('#ca-later'), true);
  await page.click('#ca-later');
  await waitStatus(page, /is still at lab\. It is followed from here/);
  assert.equal(await page.textContent('#ca-state'), 'queued');
  const id = (await statusText(page)).split(' ')[0];
  fake.status = 'done';
  await waitStatus(page, new RegExp(`^${id} at lab finished; its result is in the history\\.$`));
  await page.waitForFunction(() => /your provider lab|lab/.test(document.querySelector('#ca-history')?.textContent ?? ''));

  await page.click('#ca-hw-jobs-open');
  await page.waitForSelector('#ca-hw-jobs-list li');
  const line = await page.textContent('#ca-hw-jobs-list');
  assert.match(line, new RegExp(`${id} · lab · 100 shots · finished`));
  await page.keyboard.press('Escape');
  await page.waitForSelector('#ca-hw-jobs', { state: 'detached' });

  // Shown from Your jobs: the time is the provider's record, not this page's clock; the Result
  // comes into view under the heading the other methods have.
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.click('#ca-hw-jobs-open');
  await page.waitForSelector('#ca-hw-jobs-list li button');
  await page.click(`#ca-hw-jobs-list li:has-text("${id}") button`);
  await waitStatus(page, new RegExp(`^${id} at lab, from the jobs sent\\.$`));
  await page.waitForSelector('#ca-hw-jobs', { state: 'detached' });
  assert.equal(await page.textContent('#ca-result .ca-method'), 'Provider');
  const ranIn = await page.$$eval('#ca-result tr', (rows) => rows.map((r) => r.textContent).filter((t) => t.startsWith('ran in')));
  assert.equal(ranIn.length, 1);
  assert.match(ranIn[0], /^ran in(under 1 ms|\d+ ms|\d+\.\d s), from sending to the result, by the job's record$/);
  await page.waitForFunction(() => {
    const box = document.querySelector('#ca-result-h').getBoundingClientRect();
    return box.top >= 0 && box.bottom <= window.innerHeight;
  });
  await page.close();
});

test('a price declined with Escape leaves the last result as it was under its own badge; Later only once a job is under way; one top row through a whole run', { skip, timeout: 180000 }, async () => {
  fake.free = true;
  fake.status = 'done';
  const { page, asked } = await openPage();
  await page.setViewportSize({ width: 1280, height: 800 });
  await chooseHardware(page);
  await page.click('#ca-run');
  await waitStatus(page, /^Done on/);
  await page.waitForSelector('#ca-verified.ok');
  assert.equal(await page.textContent('#ca-state'), 'done');
  const shown = await page.textContent('#ca-result');

  fake.free = false;
  await page.click('#ca-run');
  await page.waitForSelector('#ca-hw-confirm[open]');
  // Nothing is under way while the price is asked, and the status line says the choice waits.
  assert.equal(await page.isVisible('#ca-later'), false);
  assert.equal(await statusText(page), 'Waiting for your choice: nothing is sent to lab until you choose Run it.');
  await page.keyboard.press('Escape');
  await waitStatus(page, /^Cancelled: nothing was sent/);
  assert.equal(await page.$('#ca-hw-confirm'), null);
  // The badge describes what is shown: the previous run, done; the status line says the new one was not sent.
  assert.equal(await page.textContent('#ca-state'), 'done');
  assert.equal(await page.textContent('#ca-result'), shown);
  assert.equal(asked.filter((a) => a.name === 'run_on_provider').length, 1);

  fake.free = true;
  fake.status = 'running';
  // The bar's height sampled through the whole run, at 1280 less a scroll bar's width as well.
  await page.setViewportSize({ width: 1262, height: 800 });
  await page.evaluate(() => {
    window.__barHeights = new Set();
    const bar = document.querySelector('.ca-top');
    window.__barTimer = setInterval(() => window.__barHeights.add(Math.round(bar.getBoundingClientRect().height)), 50);
  });
  await page.click('#ca-run');
  await waitStatus(page, /^At lab, queued or running, as pj-/);
  assert.equal(await page.isVisible('#ca-later'), true);
  const rows = await page.$$eval('.ca-top > *', (nodes) => [...new Set(nodes.filter((n) => n.getClientRects().length)
    .map((n) => Math.round(n.getBoundingClientRect().top / 20)))]);
  assert.equal(rows.length, 1, `the top bar's items stand on ${rows.length} rows`);
  if (process.env.VOP_PAGE_SHOT) await page.screenshot({ path: process.env.VOP_PAGE_SHOT.replace(/\.png$/, '-hardware-top.png'), clip: { x: 0, y: 0, width: 1280, height: 140 } });
  await page.click('#ca-later');
  await waitStatus(page, /is still at lab\. It is followed from here/);
  // Its end is seen here, so no later page finds it still running in the ledger.
  fake.status = 'done';
  await waitStatus(page, /^pj-[0-9a-f]+ at lab finished; its result is in the history\.$/);
  // A run that ends done, with Cancel showing until it does.
  await page.click('#ca-run');
  await waitStatus(page, /^Done on/);
  const heights = await page.evaluate(() => { clearInterval(window.__barTimer); return [...window.__barHeights]; });
  assert.deepEqual(heights.filter((h) => h > 60), [], `the top bar's heights through the runs: ${heights.join(', ')}`);
  await page.close();
});

test('a result whose counts do not fit the program is said once with why, and its job is no longer followed', { skip, timeout: 120000 }, async () => {
  fake.free = true;
  fake.status = 'done';
  fake.counts = { '000': 100 };
  const results = fake.ops.filter((op) => op === 'result').length;
  try {
    const { page } = await openPage();
    await chooseHardware(page);
    await page.click('#ca-run');
    await waitStatus(page, /its result does not read here: counts: outcome "000" for 2 bits$/);
    // It failed there after it ran, and may have been charged: never "refused · Parsed, not run".
    assert.equal(await page.textContent('#ca-state'), 'failed');
    assert.match(await statusText(page), /^The job failed on your provider lab: the job finished at lab/);
    assert.match(await page.textContent('#ca-failure .ca-refusal'), /^the job finished at lab, and its result does not read here/);
    assert.match(await page.textContent('#ca-failure'), /It ran at lab and may have been charged/);
    assert.equal(await page.locator('#ca-result').getByText('Parsed, not run').count(), 0);
    // Asked once, closed in the ledger: Your jobs says it failed and why.
    assert.equal(fake.ops.filter((op) => op === 'result').length, results + 1);
    await page.click('#ca-hw-jobs-open');
    await page.waitForSelector('#ca-hw-jobs-list li');
    // The newest job stands last.
    const newest = await page.textContent('#ca-hw-jobs-list li:last-child');
    assert.match(newest, / · failed · /);
    assert.match(newest, /its result does not read here: counts: outcome "000" for 2 bits/);
    assert.equal(await page.$('#ca-hw-jobs-list li:last-child button'), null);
    await page.close();
  } finally { fake.counts = null; }
});

test('a page reloaded while a job runs follows it again', { skip, timeout: 180000 }, async () => {
  fake.free = true;
  fake.status = 'running';
  const { page } = await openPage();
  await chooseHardware(page);
  await page.click('#ca-run');
  await waitStatus(page, /^At lab, queued or running, as pj-/);
  const id = (await statusText(page)).match(/as (pj-[0-9a-f]+)/)[1];
  await page.reload();
  await page.waitForFunction(() => window.caldra !== undefined);
  fake.status = 'done';
  await waitStatus(page, new RegExp(`^${id} at lab finished; its result is in the history\\.$`));
  await page.close();
});

// Cancel while the desktop is still watching the job it sent: with the provider's status ask
// hanging, or with the job kept queued. Either way the run ends here within a second; the cancel
// goes to the provider before any further status ask, and a result that comes anyway goes to the
// history as having outrun the cancel, never as the run's "done".
const escaped = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
async function cancelWhileSent(page, locale) {
  const say = (key, values) => translateIn(locale, key, values);
  await page.evaluate(() => {
    window.__badges = [];
    new MutationObserver(() => window.__badges.push(document.getElementById('ca-state').textContent))
      .observe(document.getElementById('ca-state'), { childList: true, characterData: true, subtree: true });
  });
  const asked = Date.now();
  await page.click('#ca-cancel');
  await page.waitForFunction((text) => document.getElementById('ca-state').textContent === text, say('frame.cancelled_badge'), { timeout: 5000 });
  assert.ok(Date.now() - asked < 1000, `cancelled in ${Date.now() - asked} ms`);
  assert.equal(await statusText(page), say('hardware.cancel_sending', { provider: 'lab' }));
  assert.equal(await page.isEnabled('#ca-run'), true);
  assert.equal(await page.isVisible('#ca-result-cancelled'), true);
  return say;
}

test('Cancel while the job is being sent ends the run at once, in both languages: a hung status ask, a queued job', { skip, timeout: 240000 }, async () => {
  fake.free = true;
  // English last: the locale it leaves in this browser's storage is the one the other tests read.
  for (const locale of ['zh-CN', 'en']) {
    // The provider's status ask hangs, and then says the job is done.
    fake.status = 'done';
    fake.statusHeld = 5000;
    try {
      const { page } = await openPage(locale);
      await page.setViewportSize({ width: 1280, height: 800 });
      await page.click('#ca-where-hardware');
      await page.waitForSelector('.ca-hw:not([hidden])');
      const statusAsks = fake.ops.filter((op) => op === 'status').length;
      await page.click('#ca-run');
      while (fake.ops.filter((op) => op === 'status').length === statusAsks) await new Promise((r) => setTimeout(r, 50));
      const say = await cancelWhileSent(page, locale);
      await page.locator('#ca-result').scrollIntoViewIfNeeded();
      if (process.env.VOP_PAGE_SHOT) await page.screenshot({ path: process.env.VOP_PAGE_SHOT.replace(/\.png$/, `-hardware-cancelled-${locale}.png`) });
      const late = escaped(say('hardware.finished_after_cancel', { id: 'ID', provider: 'lab' })).replace('ID', 'pj-[0-9a-f]+');
      await waitStatus(page, new RegExp(`^${late}$`), 30000);
      assert.equal(await page.textContent('#ca-state'), say('frame.cancelled_badge'));
      assert.ok(!(await page.evaluate(() => window.__badges)).includes(say('frame.done_badge')), 'never drawn done');
      await page.waitForFunction(() => document.querySelectorAll('#ca-history .ca-hitem').length > 0);
      if (process.env.VOP_PAGE_SHOT) await page.screenshot({ path: process.env.VOP_PAGE_SHOT.replace(/\.png$/, `-hardware-outran-${locale}.png`) });
      await page.close();
    } finally { fake.statusHeld = 0; }

    // A job kept queued: the desktop's watch stops at the cancel, whose ask comes first.
    fake.status = 'running';
    const { page } = await openPage(locale);
    await page.click('#ca-where-hardware');
    await page.waitForSelector('.ca-hw:not([hidden])');
    const before = fake.ops.filter((op) => op === 'status').length;
    await page.click('#ca-run');
    while (fake.ops.filter((op) => op === 'status').length < before + 2) await new Promise((r) => setTimeout(r, 20));
    const mark = fake.ops.length;
    await cancelWhileSent(page, locale);
    while (!fake.ops.slice(mark).includes('cancel')) await new Promise((r) => setTimeout(r, 20));
    assert.equal(fake.ops.slice(mark)[0], 'cancel', `asked after the cancel: ${fake.ops.slice(mark).join(', ')}`);
    // The provider's account of the cancel comes to the status line.
    await waitStatus(page, /pj-[0-9a-f]+/, 10000);
    assert.match(await statusText(page), /lab/);
    await page.close();
  }
  fake.status = 'done';
});

test('in a browser tab the segment only explains that such runs go through the desktop', { skip, timeout: 60000 }, async () => {
  const page = await session.browser.context.newPage();
  await page.goto(`${session.desktop.url}/`);
  await page.waitForFunction(() => window.caldra !== undefined);
  const note = 'Runs on your own hardware go through the desktop app or the command line (vop-quantum run --provider NAME): '
    + 'a browser tab must not hold the credentials a provider needs.';
  assert.equal(await page.getAttribute('#ca-where-hardware', 'title'), note);
  await page.click('#ca-where-hardware');
  await waitStatus(page, /^Runs on your own hardware go through the desktop app/);
  assert.equal(await statusText(page), note);
  assert.equal(await page.isVisible('.ca-hw'), false);
  assert.equal(await page.getAttribute('#ca-where-hardware', 'aria-pressed'), 'false');
  await page.close();
});
