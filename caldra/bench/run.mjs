// Run by hand after a build: node bench/run.mjs (VOP_DESKTOP_EXE defaults to
// ../build/desktop/vop-quantum-desktop). Prints, for the Bell pair at 1000 shots, the page's time
// from Run to "✓ verifies" beside the same run_job and verify calls made directly over the
// bridge in the same run (limit: 30 ms of page overhead), and renderHistory of 200 stored runs
// (limit: one 60 Hz frame, 16.7 ms). Medians of 20 after one warm-up.
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';

const here = dirname(fileURLToPath(import.meta.url));
process.env.VOP_DESKTOP_EXE ||= resolve(here, '../../build/desktop/vop-quantum-desktop');
const { startDesktop, launch, bridgeScript } = await import('../test/browser/support.mjs');

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const ROUNDS = 21;

const desktop = await startDesktop();
const browser = await launch();
try {
  const page = await browser.context.newPage();
  await page.addInitScript(bridgeScript(desktop.token));
  await page.goto(`${desktop.url}/`);
  await page.waitForFunction(() => window.caldra !== undefined);
  await page.evaluate(() => window.caldra.fill({
    qasm: 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n', shots: 1000,
  }));

  // The page: Run pressed to the check badge turning "✓ verifies".
  const pageTimes = [];
  for (let i = 0; i < ROUNDS; ++i) {
    const ms = await page.evaluate(() => new Promise((done) => {
      const t0 = performance.now();
      const watch = new MutationObserver(() => {
        const badge = document.getElementById('ca-verified');
        if (badge?.textContent.startsWith('✓ verifies')) { watch.disconnect(); done(performance.now() - t0); }
      });
      watch.observe(document.getElementById('ca-result'), { subtree: true, childList: true, characterData: true });
      document.getElementById('ca-run').click();
    }));
    if (i > 0) pageTimes.push(ms);
    await page.waitForFunction(() => !document.getElementById('ca-run').disabled);
  }
  // The same two calls, straight over the bridge from the same page.
  const directTimes = [];
  for (let i = 0; i < ROUNDS; ++i) {
    const ms = await page.evaluate(async (request) => {
      const call = async (name, args) => JSON.parse(await window.caldraShell.core.invoke(name, args));
      const t0 = performance.now();
      const job = await call('run_job', { request: JSON.stringify(request) });
      const checked = await call('verify', { job: JSON.stringify({ request: job.request, result: job.result }) });
      if (checked.valid !== true) throw new Error('the direct run does not verify');
      return performance.now() - t0;
    }, await page.evaluate(() => ({ ...window.caldra.request(), verdict: true })));
    if (i > 0) directTimes.push(ms);
  }
  const [full, direct] = [median(pageTimes), median(directTimes)];
  console.log(`Run to verified  ${full.toFixed(1)} ms median of 20; run_job + verify directly ${direct.toFixed(1)} ms; `
    + `page overhead ${(full - direct).toFixed(1)} ms (limit 30 ms)`);

  // renderHistory of 200 records from IndexedDB, on a page of the same origin without the frame.
  const bundle = await build({
    stdin: {
      contents: "import { historyPane, historyItems } from './src/history/pane.js'; import { runStore } from './src/history/store.js';"
        + ' window.bench = { historyPane, historyItems, runStore };',
      resolveDir: resolve(here, '..'), loader: 'js',
    },
    bundle: true, format: 'esm', write: false, logLevel: 'warning',
  });
  await page.route(`${desktop.url}/bench-history.html`, (route) => route.fulfill({
    status: 200, contentType: 'text/html; charset=utf-8',
    body: '<!DOCTYPE html><html><head><link rel="stylesheet" href="tokens.css"><link rel="stylesheet" href="caldra.css">'
      + '</head><body><main class="ca" id="bench"></main><script type="module" src="bench-history.js"></script></body></html>',
  }));
  await page.route(`${desktop.url}/bench-history.js`, (route) => route.fulfill({
    status: 200, contentType: 'text/javascript', body: bundle.outputFiles[0].text,
  }));
  await page.goto(`${desktop.url}/bench-history.html`);
  await page.waitForFunction(() => window.bench !== undefined);
  const history = await page.evaluate(async (rounds) => {
    const store = window.bench.runStore();
    await store.clearRuns();
    const db = await new Promise((ok) => { indexedDB.open('vop-caldra', 1).onsuccess = (e) => ok(e.target.result); });
    await new Promise((ok) => {
      const tx = db.transaction('jobs', 'readwrite');
      for (let i = 0; i < 200; ++i) {
        tx.objectStore('jobs').put({ key: `bench-${i}`, saved: Date.now() - i * 1000, where: 'this computer', title: `h q[${i}];`,
          job: { method: 'stabilizer', request: { qasm: 'OPENQASM 3.0;\n', shots: 1000 }, result: { counts: { '00': 500, '11': 500 } } } });
      }
      tx.oncomplete = ok;
    });
    db.close();
    const pane = window.bench.historyPane({ store, onOpen: () => {} });
    document.getElementById('bench').append(pane.node);
    const times = [];
    // One render at a time, as after a run: the previous list is painted before the next begins.
    const painted = () => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
    for (let i = 0; i < rounds; ++i) {
      await painted();
      const t0 = performance.now();
      await pane.renderHistory();
      void pane.node.offsetHeight;
      if (i > 0) times.push(performance.now() - t0);
    }
    const loads = [];
    for (let i = 0; i < rounds; ++i) {
      const t0 = performance.now();
      await store.loadRuns();
      if (i > 0) loads.push(performance.now() - t0);
    }
    const records = await store.loadRuns();
    const builds = [];
    for (let i = 0; i < rounds; ++i) {
      const t0 = performance.now();
      window.bench.historyItems(records, {});
      if (i > 0) builds.push(performance.now() - t0);
    }
    const lays = [];
    for (let i = 0; i < rounds; ++i) {
      const items = window.bench.historyItems(records, {});
      const t0 = performance.now();
      pane.list.replaceChildren(...items);
      void pane.node.offsetHeight;
      if (i > 0) lays.push(performance.now() - t0);
    }
    const middle = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
    return { ms: middle(times), load: middle(loads), build: middle(builds), lay: middle(lays), items: pane.list.children.length };
  }, ROUNDS);
  console.log(`renderHistory    ${history.ms.toFixed(2)} ms median of 20 for 200 stored runs (${history.items} listed, limit 16.7 ms); `
    + `of which reading the store ${history.load.toFixed(2)} ms, building the items ${history.build.toFixed(2)} ms, `
    + `putting them in and laying out ${history.lay.toFixed(2)} ms`);
} finally {
  await browser.close();
  await desktop.stop();
}
