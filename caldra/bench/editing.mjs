// Run by hand after a build: node bench/editing.mjs (VOP_DESKTOP_EXE defaults to
// ../build/desktop/vop-quantum-desktop). On 32-wire drawings of 400 columns (bench/programs.mjs:
// one gate a column, and every wire busy), prints medians of 20 after a warm-up, each beside
// its limit:
// - a drop, to the redrawn diagram with the new gate selected: the page's own time, beside the
//   same visual_edit, draw, layout and critique calls made directly over the bridge from the
//   same page (limit 30 ms of page time);
// - one pointermove while a gate is dragged, with the style and layout it causes (limit one
//   60 Hz frame, 16.7 ms), and the frame interval while the drag moves every frame;
// - the page start (navigation to window.caldra) with the update banner wired, beside the same
//   page built without it, both served alike: the difference beside the run's noise.
import { readFile } from 'node:fs/promises';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';

const here = dirname(fileURLToPath(import.meta.url));
process.env.VOP_DESKTOP_EXE ||= resolve(here, '../../build/desktop/vop-quantum-desktop');
const { startDesktop, launch, bridgeScript } = await import('../test/browser/support.mjs');
const { wideProgram, sparseProgram } = await import('./programs.mjs');

const FRAME_MS = 1000 / 60;
const REFRESH_MS = 250;
const RUNS = 20;
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

// The page's script as build.mjs bundles it; `withoutBanner` leaves the banner out of the start.
async function pageScript(withoutBanner) {
  const wiring = 'if (desktop) {\n    const banner';
  const plugin = {
    name: 'without-banner',
    setup(b) {
      b.onLoad({ filter: /src[\\/]page\.js$/ }, async (args) => {
        const source = await readFile(args.path, 'utf8');
        if (!source.includes(wiring)) throw new Error('page.js no longer wires the banner as this benchmark expects');
        return { contents: source.replace(wiring, 'if (false) {\n    const banner'), loader: 'js' };
      });
    },
  };
  const result = await build({
    entryPoints: [join(here, '../src/main.js')], bundle: true, minify: true, format: 'esm', target: ['es2022'],
    write: false, legalComments: 'none', logLevel: 'warning', plugins: withoutBanner ? [plugin] : [],
  });
  return result.outputFiles[0].text;
}

// In the page: drops of an H into the first column, each timed to the redrawn diagram with the
// new gate selected, and the same calls then made again through the bridge. The page's calls
// pass through a recorder, so the replays ask exactly what the page asked, and the page's own
// time is the time it was not waiting for an answer or for the refresh's delay: before the
// edit is sent, from its answer to the refresh's calls (less the delay), and from the last
// answer to the redrawn diagram.
async function timeDrops(page) {
  return page.evaluate(async ({ runs, refreshMs }) => {
    const diagram = document.getElementById('ca-diagram');
    const real = window.caldraShell.core.invoke;
    let calls = [];
    const recorder = (name, args) => {
      const call = { name, args, start: performance.now(), end: null };
      calls.push(call);
      return Promise.resolve(real(name, args)).finally(() => { call.end = performance.now(); });
    };
    window.caldraShell = Object.freeze({ core: Object.freeze({ invoke: recorder }) });
    const settle = (ms) => new Promise((r) => setTimeout(r, ms));
    const redrawn = (old, selected = true) => new Promise((done) => {
      const watch = new MutationObserver(() => {
        const svg = diagram.querySelector('svg.qc');
        if (!svg || svg === old || (selected && !svg.querySelector('.qc-selected'))) return;
        diagram.getBoundingClientRect();
        svg.getBBox();
        watch.disconnect();
        done(performance.now());
      });
      watch.observe(diagram, { childList: true });
    });
    const drop = (wire) => {
      const m = diagram.querySelector('svg.qc').getScreenCTM();
      const x = 56, y = 25 + 40 * wire;
      const at = { clientX: m.a * x + m.c * y + m.e, clientY: m.b * x + m.d * y + m.f };
      const dataTransfer = new DataTransfer();
      dataTransfer.setData('application/x-vop-quantum-gate', JSON.stringify({ name: 'h', label: 'H' }));
      diagram.dispatchEvent(new DragEvent('dragover', { dataTransfer, bubbles: true, cancelable: true, ...at }));
      diagram.dispatchEvent(new DragEvent('drop', { dataTransfer, bubbles: true, cancelable: true, ...at }));
    };
    const rows = [];
    for (let i = 0; i <= runs; ++i) {
      calls = [];
      const old = diagram.querySelector('svg.qc');
      const done = redrawn(old);
      const t0 = performance.now();
      drop(i % 32);
      const t1 = await done;
      // The lint, the plan and the description answer after the redraw: let them pass.
      await settle(1500);
      const call = (name) => calls.find((c) => c.name === name);
      const [edit, draw, layout, critique] = ['visual_edit', 'draw', 'layout', 'critique'].map(call);
      if (!edit || !draw || !layout || !critique) throw new Error(`the drop asked ${calls.map((c) => c.name).join(', ')}`);
      const refresh = [draw, layout, critique];
      const before = edit.start - t0;
      const between = Math.min(...refresh.map((c) => c.start)) - edit.end - refreshMs;
      const after = t1 - Math.max(...refresh.map((c) => c.end));
      const d0 = performance.now();
      JSON.parse(await real('visual_edit', edit.args));
      await Promise.all(refresh.map(async (c) => JSON.parse(await real(c.name, c.args))));
      const direct = performance.now() - d0;
      const asked = (edit.end - edit.start) + Math.max(...refresh.map((c) => c.end)) - Math.min(...refresh.map((c) => c.start));
      // The same redraw after a typed change (a comment line): what the Circuit pane takes anyway.
      calls = [];
      const typedDone = redrawn(diagram.querySelector('svg.qc'), false);
      const view = window.caldra.view;
      view.dispatch({ changes: { from: view.state.doc.length, insert: `// ${i}\n` } });
      const t2 = await typedDone;
      await settle(1500);
      const typed = t2 - Math.max(...['draw', 'layout', 'critique'].map((name) => call(name).end));
      if (i > 0) rows.push({ page: before + between + after, before, between, after, total: t1 - t0, direct, asked, typed });
    }
    window.caldraShell = Object.freeze({ core: Object.freeze({ invoke: real }) });
    const mid = (key) => { const s = rows.map((r) => r[key]).sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
    return {
      ...Object.fromEntries(Object.keys(rows[0]).map((key) => [key, mid(key)])),
      label: diagram.querySelector('svg.qc').getAttribute('aria-label'),
      drawn: diagram.querySelectorAll('.qc-item').length,
    };
  }, { runs: RUNS, refreshMs: REFRESH_MS });
}

// In the page: a press on a gate in the middle of the drawing, then pointer moves, each timed
// with the style and layout it causes; then one move a frame, timing the frames; then a cancel.
async function timeDrag(page) {
  return page.evaluate(async (runs) => {
    const diagram = document.getElementById('ca-diagram');
    const items = diagram.querySelectorAll('.qc-item[data-op]');
    const item = items[Math.floor(items.length / 2)];
    const box = item.getBoundingClientRect();
    const from = { clientX: box.x + box.width / 2, clientY: box.y + box.height / 2 };
    const pointer = (type, dx, dy) => item.dispatchEvent(new PointerEvent(type, {
      bubbles: true, cancelable: true, pointerId: 1, pointerType: 'mouse', button: 0, buttons: 1,
      clientX: from.clientX + dx, clientY: from.clientY + dy,
    }));
    pointer('pointerdown', 0, 0);
    const moves = [];
    for (let i = 0; i <= runs; ++i) {
      const t0 = performance.now();
      pointer('pointermove', 8 + i, 3 + (i % 5));
      item.getBoundingClientRect();
      const t1 = performance.now();
      if (i > 0) moves.push(t1 - t0);
    }
    const dragged = item.classList.contains('qc-dragging');
    const frame = () => new Promise((r) => requestAnimationFrame(r));
    const frames = [];
    let last = await frame();
    for (let i = 0; i <= runs; ++i) {
      pointer('pointermove', 30 + i, 12 - (i % 7));
      const now = await frame();
      if (i > 0) frames.push(now - last);
      last = now;
    }
    const idle = [];
    last = await frame();
    for (let i = 0; i <= runs; ++i) {
      const now = await frame();
      if (i > 0) idle.push(now - last);
      last = now;
    }
    pointer('pointercancel', 0, 0);
    const mid = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
    return { move: mid(moves), frame: mid(frames), idle: mid(idle), dragged, items: items.length };
  }, RUNS);
}

const desktop = await startDesktop();
const browser = await launch();
try {
  const page = await browser.context.newPage();
  await page.addInitScript(bridgeScript(desktop.token));
  await page.setViewportSize({ width: 1400, height: 900 });
  await page.goto(`${desktop.url}/`);
  await page.waitForFunction(() => window.caldra !== undefined);
  const show = async (program) => {
    await page.evaluate((text) => {
      const view = window.caldra.view;
      view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
    }, program);
    await page.waitForFunction((n) => document.querySelector('#ca-diagram svg.qc')?.getAttribute('aria-label').includes(`${n} operations`),
      (program.match(/;\n/g).length - 3), { timeout: 60000 });
    await page.waitForTimeout(2000);
  };
  for (const [name, program] of [['one gate a column', sparseProgram()], ['every wire busy', wideProgram()]]) {
    await show(program);
    const d = await timeDrops(page);
    console.log(`drop to the redrawn diagram with the new gate selected, ${name} (${d.label}; ${d.drawn} items drawn): `
      + `${d.page.toFixed(1)} ms of page time (limit 30 ms): ${d.before.toFixed(1)} ms before the edit is sent, `
      + `${d.between.toFixed(1)} ms from its answer to the refresh's calls beyond the ${REFRESH_MS} ms delay, `
      + `${d.after.toFixed(1)} ms from the last answer to the redrawn diagram, where a typed change's redraw takes `
      + `${d.typed.toFixed(1)} ms. All in all ${d.total.toFixed(1)} ms; the `
      + `visual_edit, draw, layout and critique calls took ${d.asked.toFixed(1)} ms as the page asked them and `
      + `${d.direct.toFixed(1)} ms asked directly over the bridge (medians of ${RUNS})`);
  }

  const drag = await timeDrag(page);
  if (!drag.dragged) throw new Error('the pointer moves did not drag the gate');
  console.log(`one pointermove while a gate is dragged (${drag.items} drawn gates): ${drag.move.toFixed(2)} ms with its style `
    + `and layout (limit one frame, ${FRAME_MS.toFixed(1)} ms); a move every frame: frames ${drag.frame.toFixed(1)} ms apart `
    + `beside ${drag.idle.toFixed(1)} ms idle (medians of ${RUNS})`);
  await page.close();

  // The start with and without the banner, alternating, both served from the same route.
  const scripts = { with: await pageScript(false), without: await pageScript(true) };
  const start = await browser.context.newPage();
  await start.addInitScript(bridgeScript(desktop.token));
  let serve = 'with';
  await start.route(`${desktop.url}/caldra.js`, (route) => route.fulfill({
    status: 200, contentType: 'text/javascript; charset=utf-8', body: scripts[serve],
  }));
  const times = { with: [], without: [] };
  for (let i = 0; i <= RUNS; ++i) {
    for (const variant of i % 2 ? ['with', 'without'] : ['without', 'with']) {
      serve = variant;
      const t0 = performance.now();
      await start.goto(`${desktop.url}/`, { waitUntil: 'load' });
      await start.waitForFunction(() => window.caldra !== undefined);
      const took = performance.now() - t0;
      if (i > 0) times[variant].push(took);
    }
  }
  const banner = await start.evaluate(() => Boolean(document.getElementById('ca-update')));
  const spread = (xs) => { const m = median(xs); return median(xs.map((x) => Math.abs(x - m))); };
  const [withMs, withoutMs] = [median(times.with), median(times.without)];
  console.log(`page start with the update banner wired (${banner ? 'shown in the page' : 'missing!'}): ${withMs.toFixed(1)} ms; `
    + `without it ${withoutMs.toFixed(1)} ms; difference ${(withMs - withoutMs).toFixed(1)} ms beside the run's noise `
    + `(median absolute deviation) of ${spread(times.with).toFixed(1)} and ${spread(times.without).toFixed(1)} ms (medians of ${RUNS})`);
  await start.close();
} finally {
  await browser.close();
  await desktop.stop();
}
