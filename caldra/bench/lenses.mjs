// Run by hand after a build: node bench/lenses.mjs (VOP_DESKTOP_EXE defaults to
// ../build/desktop/vop-quantum-desktop). Prints, as medians of 20 after a warm-up, each beside
// its limit from the same run: the critique view's update with 2,000 smells and the Found pane's
// redraw with 40 unsaved and 200 saved items (one 60 Hz frame, 16.7 ms); from pressing Rewrites
// (a 2,000-line program with about 500 options), Classically and Compile to their answers drawn,
// beside the same engine calls asked directly over the bridge from the same page (at most 30 ms
// more); hovering an option on a drawing of 400 columns, and recomputing the held lines of a
// 20,000-line program with 100 held regions after a scroll (16.7 ms each).
import { benchPage, FRAME_MS } from './page.mjs';

const BEYOND_MS = 30;
const RUNS = 20;

// About 500 rewrites in 2,000 lines: each group of eight lines has a pair that cancels, a y
// that trades places with the next group's h, and four gates that leave each other be.
function rewriteProgram() {
  const lines = ['OPENQASM 3.0;', 'include "stdgates.inc";', 'qubit[20] q;'];
  for (let i = 0; lines.length < 2000; ++i) {
    const a = i % 20, b = (a + 1) % 20, c = (a + 7) % 20;
    lines.push(`h q[${a}];`, `h q[${a}];`, `cx q[${a}], q[${b}];`, `y q[${b}];`,
      `rz(0.1) q[${c}];`, `sx q[${c}];`, `rz(0.2) q[${c}];`, `sx q[${c}];`);
  }
  return `${lines.join('\n')}\n`;
}

// 20,000 lines with 100 held regions of 20 lines each spread through it.
function heldProgram() {
  const lines = ['OPENQASM 3.0;', 'include "stdgates.inc";', 'qubit[8] q;'];
  while (lines.length < 20000) {
    const region = Math.floor(lines.length / 200);
    if (lines.length % 200 === 50 && region < 100) {
      lines.push('// @lock');
      for (let k = 0; k < 18; ++k) lines.push(`x q[${k % 8}];`);
      lines.push('// @unlock');
    } else {
      lines.push(`h q[${lines.length % 8}];`);
    }
  }
  return `${lines.join('\n')}\n`;
}

const MODULES = [
  "import { critiqueView } from './src/circuit/critique.js';",
  "import { foundView } from './src/found/pane.js';",
  "import { heldDecorations } from './src/editor/held_lines.js';",
  "import { heldRegions } from './src/program/rules.js';",
  'globalThis.__bench = { critiqueView, foundView, heldDecorations, heldRegions };',
].join('\n');

const line = (what, ms, limit, extra = '') => console.log(`${what}: ${ms.toFixed(3)} ms (limit ${limit.toFixed(1)} ms${extra})`);

const session = await benchPage({ modules: MODULES, viewport: { width: 1440, height: 1000 } });
const { page } = session;
try {
  const views = await page.evaluate(async (runs) => {
    const mid = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
    const host = document.createElement('div');
    document.body.append(host);
    const smells = Array.from({ length: 2000 }, (_, i) => ({
      kind: 'cancels', message: `h on qubit ${i % 20} twice in a row (lines ${i + 5} and ${i + 6})`, lines: [i + 5, i + 6], ops: [i, i + 1], qubits: [i % 20], fixable: i % 2 === 0,
    }));
    const answer = { ok: true, qubits: 20, gates: 4000, two_qubit: 0, depth: 200, two_qubit_depth: 0, t_count: 0, non_clifford: 0, clifford: true, smells };
    const view = window.__bench.critiqueView({});
    host.append(view.node);
    const found = window.__bench.foundView({});
    host.append(found.node);
    for (let i = 0; i < 240; ++i) {
      found.flag({ kind: i % 3 ? 'route' : 'novel', title: `find ${i}`, why: 'a reason to look', where: 'Workbench', source: `OPENQASM 3.0; // ${i}`, by: { kind: 'agent' } });
      if (i < 200) found.items()[0].saved = true;
    }
    // The synchronous part (what one frame waits for), then the whole list drawn.
    const timed = async (draw) => {
      const first = [], whole = [];
      for (let i = 0; i <= runs; ++i) {
        const t0 = performance.now();
        const done = draw(i);
        host.getBoundingClientRect();
        const t1 = performance.now();
        await done;
        host.getBoundingClientRect();
        if (i > 0) { first.push(t1 - t0); whole.push(performance.now() - t0); }
      }
      return [mid(first), mid(whole)];
    };
    const out = { update: await timed((i) => view.update({ ...answer, gates: 4000 + i })), found: await timed(() => found.redraw()) };
    out.items = [host.querySelectorAll('.ca-smell').length, host.querySelectorAll('.ca-found-item').length];
    host.remove();
    return out;
  }, RUNS);
  const chunked = (what, [first, whole], items) => line(what, first, FRAME_MS, `; the ${items} items all drawn, a chunk a turn, after ${whole.toFixed(1)} ms`);
  chunked('critique view update, 2,000 smells', views.update, views.items[0]);
  chunked('Found redraw, 40 unsaved and 200 saved items', views.found, views.items[1]);

  // The lenses, each pressed in the page beside its engine calls made directly.
  const program = rewriteProgram();
  await page.evaluate((text) => window.caldra.view.dispatch({ changes: { from: 0, to: window.caldra.view.state.doc.length, insert: text } }), program);
  await page.waitForFunction(() => /20 qubits/.test(document.querySelector('#ca-diagram svg.qc')?.getAttribute('aria-label') ?? ''), null, { timeout: 120000 });
  await page.waitForTimeout(1500);
  const lenses = await page.evaluate(async ({ text, runs }) => {
    const mid = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
    const invoke = async (name, args) => {
      const answer = JSON.parse(await window.caldraShell.core.invoke(name, args));
      if (answer?.error) throw new Error(answer.error);
      return answer;
    };
    const idle = (id) => new Promise((done) => {
      const button = document.getElementById(id);
      const check = () => (button.disabled ? requestAnimationFrame(check) : done());
      check();
    });
    // The press to its answer drawn and the engine calls alone, each a median after a warm-up;
    // and the page's own time after the last of the press's answers came in (the browser's
    // resource timing of its invoke requests), which holds the answer's parse besides drawing.
    performance.setResourceTimingBufferSize(100000);
    const lastAnswer = (since) => Math.max(...performance.getEntriesByType('resource')
      .filter((e) => e.name.includes('/invoke/') && e.startTime >= since).map((e) => e.responseEnd));
    const time = async (press, direct, n, settle = false) => {
      const pressed = [], alone = [], own = [];
      const directOwn = [];
      for (let i = 0; i <= n; ++i) {
        const t0 = performance.now();
        const rest = await press();
        const t1 = performance.now();
        const answered = lastAnswer(t0);
        if (settle) await rest[0];
        await direct();
        const t2 = performance.now();
        if (i > 0) { pressed.push(t1 - t0); alone.push(t2 - t1); own.push(t1 - answered); directOwn.push(t2 - lastAnswer(t1)); }
      }
      return [mid(pressed), mid(alone), mid(own), mid(directOwn)];
    };
    const out = {};
    // The first options in a new list, then every option with the lens idle again.
    const firstDrawn = (before) => new Promise((done) => {
      const check = () => {
        const list = document.getElementById('ca-rewrite-list');
        if (list && list !== before && list.children.length) done(); else setTimeout(check, 0);
      };
      check();
    });
    out.options = JSON.parse(await window.caldraShell.core.invoke('rewrite', { name: 'options', args: JSON.stringify({ qasm: text }) })).options.length;
    const direct = () => invoke('rewrite', { name: 'options', args: JSON.stringify({ qasm: text }) });
    const pressRewrites = () => document.getElementById('ca-rewrites').click();
    out.rewrites = await time(async () => {
      const before = document.getElementById('ca-rewrite-list');
      pressRewrites();
      await firstDrawn(before);
      // Not awaited here: the rest of the list is waited for after the time is taken.
      return [idle('ca-rewrites')];
    }, direct, Math.min(runs, 10), true);
    // Every option in, seen by a mutation observer (no polling between frames).
    const allDrawn = (before) => new Promise((done) => {
      const body = document.getElementById('ca-rewrites-body');
      const watch = new MutationObserver(() => {
        const list = document.getElementById('ca-rewrite-list');
        if (list && list !== before && list.children.length >= out.options) { watch.disconnect(); done(); }
      });
      watch.observe(body, { childList: true, subtree: true });
    });
    out.rewritesWhole = await time(async () => {
      const before = document.getElementById('ca-rewrite-list');
      const all = allDrawn(before);
      pressRewrites();
      await all;
      return idle('ca-rewrites');
    }, direct, Math.min(runs, 10));
    out.shortcuts = await time(() => { document.getElementById('ca-shortcuts').click(); return idle('ca-shortcuts'); },
      () => invoke('shortcuts', { qasm: text, thorough: false }), runs);
    try {
      const request = { qasm: text, epsilon: 1e-6, level: 1, basis: 'clifford_t', stages: true };
      const compiled = await invoke('compile', { request: JSON.stringify(request) });
      const last = compiled.result.stages.at(-1).qasm;
      out.compile = await time(() => { document.getElementById('ca-compile').click(); return idle('ca-compile'); }, async () => {
        const answer = await invoke('compile', { request: JSON.stringify(request) });
        await invoke('verify', { job: JSON.stringify(answer) });
        await invoke('layout', { qasm: last });
      }, Math.min(runs, 10));
    } catch (error) {
      out.compile = error.message;
    }
    // Hovering an option marks its gates on the drawing.
    const items = [...document.querySelectorAll('#ca-rewrite-list li')];
    if (!items.length) throw new Error(`no options: ${document.getElementById('ca-rewrites-body').textContent.slice(0, 300)}`);
    const hovers = [];
    for (let i = 0; i <= runs; ++i) {
      const item = items[(i * 37) % items.length];
      const t0 = performance.now();
      item.dispatchEvent(new MouseEvent('mouseenter'));
      document.getElementById('ca-diagram').getBoundingClientRect();
      if (i > 0) hovers.push(performance.now() - t0);
      item.dispatchEvent(new MouseEvent('mouseleave'));
    }
    out.hover = mid(hovers);
    out.columns = document.querySelectorAll('#ca-diagram svg.qc')[0]?.querySelectorAll('.qc-item').length;
    out.drawnColumns = new Set([...document.querySelectorAll('#ca-diagram .qc-item')].map((g) => g.dataset.col)).size;
    return out;
  }, { text: program, runs: RUNS });
  const beyond = (name, [pressed, alone, own, directOwn], extra) => console.log(`${name}: ${pressed.toFixed(1)} ms pressed to drawn beside `
    + `${alone.toFixed(1)} ms of the same calls over the bridge; after the last answer came in, ${own.toFixed(1)} ms in the lens beside `
    + `${directOwn.toFixed(1)} ms to read the direct answer: ${(own - directOwn).toFixed(1)} ms of page time beyond the calls (limit ${BEYOND_MS} ms)${extra}`);
  beyond('Rewrites, 2,000 lines, to the first options drawn', lenses.rewrites, `, ${lenses.options} options, medians of 10`);
  beyond('Rewrites, 2,000 lines, to all options drawn', lenses.rewritesWhole, ', medians of 10');
  beyond('Classically, 2,000 lines', lenses.shortcuts, '');
  if (Array.isArray(lenses.compile)) beyond('Compile, 2,000 lines, to the last pass drawn', lenses.compile, ', medians of 10');
  else console.log(`Compile: not measured: ${lenses.compile}`);
  line(`hovering an option, ${lenses.drawnColumns} columns drawn`, lenses.hover, FRAME_MS);

  // A fresh page, whose Rewrites lens has not been opened and so does not follow the edit.
  await session.reload();
  const held = heldProgram();
  await page.evaluate((text) => window.caldra.view.dispatch({ changes: { from: 0, to: window.caldra.view.state.doc.length, insert: text } }), held);
  await page.waitForTimeout(1000);
  const [scrollMs, scanMs, regions, striped] = await page.evaluate(async (runs) => {
    const mid = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
    const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const { view } = window.caldra;
    const found = window.__bench.heldRegions(view.state.doc.iterLines());
    const scrolls = [], scans = [];
    let lines = 0;
    for (let i = 0; i <= runs; ++i) {
      // Each time to another held region, a thousand lines or so from the last.
      const [first] = found[(i * 7) % found.length];
      view.dispatch({ selection: { anchor: view.state.doc.line(first + 3).from }, scrollIntoView: true });
      await frame();
      const t0 = performance.now();
      lines = window.__bench.heldDecorations(view, found).size;
      const t1 = performance.now();
      window.__bench.heldRegions(view.state.doc.iterLines());
      const t2 = performance.now();
      if (i > 0) { scrolls.push(t1 - t0); scans.push(t2 - t1); }
    }
    return [mid(scrolls), mid(scans), found.length, lines];
  }, RUNS);
  line(`ca-held-line after a scroll, 20,000 lines, ${regions} held regions, ${striped} lines striped in view`, scrollMs, FRAME_MS,
    `; reading the regions again after an edit ${scanMs.toFixed(2)} ms`);
} finally {
  await session.close();
}
