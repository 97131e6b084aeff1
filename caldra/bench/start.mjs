// Run by hand after a build: node bench/start.mjs (VOP_DESKTOP_EXE defaults to
// ../build/desktop/vop-quantum-desktop). Prints the five assets' raw and Brotli sizes beside
// the 35% target, and the page start (navigation to window.caldra, median of 20 loads) beside
// 1.5 times a bare page of the same origin and policy that loads caldra.js without mounting;
// and the longest main-thread task of a first start, each in a fresh profile (no code or font
// cache), and of a reload, beside the 200 ms limit.
import { readFileSync } from 'node:fs';
import { brotliCompressSync, constants } from 'node:zlib';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
process.env.VOP_DESKTOP_EXE ||= resolve(here, '../../build/desktop/vop-quantum-desktop');
const { startDesktop, launch, bridgeScript } = await import('../test/browser/support.mjs');

let raw = 0, packed = 0;
for (const name of ['index.html', 'caldra.js', 'caldra.css', 'tokens.css', 'worker.js']) {
  const bytes = readFileSync(join(here, '../dist', name));
  const size = brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  raw += bytes.length;
  packed += size;
  console.log(`${name.padEnd(11)} ${String(bytes.length).padStart(8)} B raw ${String(size).padStart(7)} B brotli`);
}
console.log(`all five    ${String(raw).padStart(8)} B raw ${String(packed).padStart(7)} B brotli: ${(100 * packed / raw).toFixed(1)}% (limit 35%)`);

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const desktop = await startDesktop();
const browser = await launch();
try {
  const page = await browser.context.newPage();
  const policy = (await fetch(`${desktop.url}/`)).headers.get('content-security-policy');
  await page.route(`${desktop.url}/bare.html`, (route) => route.fulfill({
    status: 200, contentType: 'text/html; charset=utf-8', headers: { 'content-security-policy': policy },
    body: '<!DOCTYPE html><html><head><link rel="stylesheet" href="tokens.css"><link rel="stylesheet" href="caldra.css">'
      + '</head><body><script type="module" src="caldra.js"></script></body></html>',
  }));
  const time = async (path, ready) => {
    const times = [];
    for (let i = 0; i < 21; ++i) {
      const t0 = performance.now();
      await page.goto(`${desktop.url}${path}`, { waitUntil: 'load' });
      await page.waitForFunction(ready);
      if (i > 0) times.push(performance.now() - t0);
    }
    return median(times);
  };
  const bare = await time('/bare.html', () => document.readyState === 'complete');
  const full = await time('/', () => window.caldra !== undefined);
  console.log(`page start  ${full.toFixed(1)} ms median of 20; bare load ${bare.toFixed(1)} ms; ratio ${(full / bare).toFixed(2)} (limit 1.5)`);
} finally {
  await browser.close();
}

// The main thread's long tasks (over 50 ms) from the navigation until the page is built and
// has been quiet for a second, as the browser reports them.
const LONG_TASKS = `window.__longTasks = [];
new PerformanceObserver((list) => { for (const e of list.getEntries()) window.__longTasks.push(e.duration); })
  .observe({ type: 'longtask', buffered: true });`;
const longest = async (page, go) => {
  await go();
  await page.waitForFunction(() => window.caldra !== undefined);
  await page.waitForSelector('#ca-diagram svg.qc');
  await page.waitForTimeout(1000);
  return Math.max(0, ...await page.evaluate(() => window.__longTasks));
};
try {
  const first = [], again = [];
  for (let i = 0; i < 7; ++i) {
    const fresh = await launch({ viewport: { width: 1280, height: 800 } });
    try {
      const page = await fresh.context.newPage();
      await page.addInitScript(bridgeScript(desktop.token));
      await page.addInitScript(LONG_TASKS);
      first.push(await longest(page, () => page.goto(`${desktop.url}/`)));
      again.push(await longest(page, () => page.reload()));
    } finally {
      await fresh.close();
    }
  }
  const worst = Math.max(...first);
  console.log(`first start longest main-thread task ${median(first).toFixed(0)} ms median of ${first.length} fresh profiles, `
    + `worst ${worst.toFixed(0)} ms (limit 200 ms); on a reload ${median(again).toFixed(0)} ms`);
} finally {
  await desktop.stop();
}
