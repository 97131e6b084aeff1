// Run by hand after a build: node bench/panes.mjs (VOP_DESKTOP_EXE defaults to
// ../build/desktop/vop-quantum-desktop). Prints drawCircuit of the engine's layouts of two
// 400-column, 32-wire programs, one with every wire busy and one with a gate a column (building
// the SVG, and building it into the page with its layout done) beside one 60 Hz frame, 16.7 ms;
// and a debugger step of a 16-qubit program in the page, from the click to the shown position,
// beside the same `debug` step asked directly over the bridge from the same page.
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';

const here = dirname(fileURLToPath(import.meta.url));
process.env.VOP_DESKTOP_EXE ||= resolve(here, '../../build/desktop/vop-quantum-desktop');
const { startDesktop, launch, bridgeScript } = await import('../test/browser/support.mjs');
const { wideProgram, sparseProgram } = await import('./programs.mjs');

const FRAME_MS = 1000 / 60;

function deepProgram(n = 16) {
  const lines = ['OPENQASM 3.0;', 'include "stdgates.inc";', `qubit[${n}] q;`, `bit[${n}] c;`];
  for (let i = 0; i < n; ++i) lines.push(`h q[${i}];`);
  for (let i = 0; i + 1 < n; ++i) lines.push(`cx q[${i}], q[${i + 1}];`, `rz(0.3) q[${i + 1}];`);
  lines.push('c = measure q;');
  return `${lines.join('\n')}\n`;
}

const bundle = (await build({
  stdin: { contents: "import { drawCircuit } from './src/circuit/draw.js'; globalThis.__drawCircuit = drawCircuit;", resolveDir: join(here, '..') },
  bundle: true, format: 'iife', write: false, logLevel: 'warning',
})).outputFiles[0].text;

const desktop = await startDesktop();
const browser = await launch();
const invoke = async (name, args) => {
  const r = await fetch(`${desktop.url}/invoke/${name}`, { method: 'POST', headers: { 'X-Caldra-Token': desktop.token }, body: JSON.stringify(args) });
  const answer = await r.json();
  if (answer.error) throw new Error(answer.error);
  return answer;
};
try {
  const page = await browser.context.newPage();
  await page.addInitScript(bridgeScript(desktop.token));
  await page.goto(`${desktop.url}/`);
  await page.waitForFunction(() => window.caldra !== undefined);
  await page.evaluate(bundle);
  for (const [name, program] of [['every wire busy', wideProgram()], ['one gate a column', sparseProgram()]]) {
    const layout = await invoke('layout', { qasm: program });
    const items = layout.columns.reduce((n, c) => n + c.length, 0);
    const [buildMs, placedMs, drawn] = await page.evaluate((given) => {
      const host = document.getElementById('ca-diagram');
      const built = [], placed = [];
      let drawnColumns = 0;
      for (let i = 0; i < 21; ++i) {
        const t0 = performance.now();
        const drawing = window.__drawCircuit(given);
        const t1 = performance.now();
        host.replaceChildren(drawing.svg);
        host.getBoundingClientRect();
        drawing.svg.getBBox();
        const t2 = performance.now();
        drawnColumns = drawing.drawn;
        if (i > 0) { built.push(t1 - t0); placed.push(t2 - t0); }
      }
      const mid = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
      return [mid(built), mid(placed), drawnColumns];
    }, layout);
    console.log(`drawCircuit, ${name}: ${layout.qubits} wires, ${drawn} of ${layout.columns.length} columns, ${items} items: `
      + `${buildMs.toFixed(2)} ms to build, ${placedMs.toFixed(2)} ms built into the page with its layout (median of 20; one frame ${FRAME_MS.toFixed(1)} ms)`);
  }

  const qasm = deepProgram();
  await page.evaluate((program) => {
    const view = window.caldra.view;
    if (view && typeof view.dispatch === 'function') view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: program } });
    else { const area = document.querySelector('#ca-editor textarea'); area.value = program; area.dispatchEvent(new Event('input', { bubbles: true })); }
  }, qasm);
  await page.waitForFunction(() => /16 qubits/.test(document.querySelector('#ca-diagram svg.qc')?.getAttribute('aria-label') ?? ''));
  await page.click('#ca-debug-start');
  await page.waitForFunction(() => document.getElementById('ca-debug-pos').textContent.startsWith('position 0 of') && document.getElementById('ca-debug-rho'));
  // Both measured inside the page: the click to the shown position, and the same step asked of
  // the bridge by the page's own invoke function.
  const [stepMs, directMs, steps] = await page.evaluate(async (program) => {
    const pos = document.getElementById('ca-debug-pos');
    const shown = (n) => new Promise((done) => {
      const watch = new MutationObserver(() => { if (pos.textContent.startsWith(`position ${n} of`)) { watch.disconnect(); done(); } });
      watch.observe(pos, { childList: true, characterData: true, subtree: true });
    });
    const length = window.caldra.debug.answer().length;
    const page = [], direct = [];
    for (let to = 1; to <= Math.min(length, 21); ++to) {
      const t0 = performance.now();
      const done = shown(to);
      document.getElementById('ca-debug-forward').click();
      await done;
      if (to > 1) page.push(performance.now() - t0);
    }
    const invoke = window.caldraShell.core.invoke;
    for (let to = 2; to <= Math.min(length, 21); ++to) {
      const t0 = performance.now();
      JSON.parse(await invoke('debug', { name: 'step', args: JSON.stringify({ qasm: program, outcomes: [], length: true, probe: { top: 64, qubits: [0, 1] }, to }) }));
      direct.push(performance.now() - t0);
    }
    const mid = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
    return [mid(page), mid(direct), page.length];
  }, qasm);
  console.log(`debugger step at 16 qubits: ${stepMs.toFixed(1)} ms from the click to the shown step in the page `
    + `beside ${directMs.toFixed(1)} ms for the same debug step asked directly over the bridge (medians of ${steps})`);
  await page.close();
} finally {
  await browser.close();
  await desktop.stop();
}
