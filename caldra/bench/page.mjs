// What the page's benchmarks share: a headless vop-quantum-desktop (VOP_DESKTOP_EXE, else the
// build's) with a browser page on its bridge once the page is mounted, the page's own modules
// bundled into it where a benchmark times them alone, and the median of a run of times.
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';

const here = dirname(fileURLToPath(import.meta.url));
process.env.VOP_DESKTOP_EXE ||= resolve(here, '../../build/desktop/vop-quantum-desktop');
const { startDesktop, launch, bridgeScript } = await import('../test/browser/support.mjs');

export const FRAME_MS = 1000 / 60;

// `modules` is the source of a module, resolved from caldra/, that puts what it imports on globalThis.
export async function benchPage({ modules = null, viewport = null } = {}) {
  const bundle = modules ? (await build({
    stdin: { contents: modules, resolveDir: join(here, '..') }, bundle: true, format: 'iife', write: false, logLevel: 'warning',
  })).outputFiles[0].text : null;
  const desktop = await startDesktop();
  const browser = await launch(viewport ? { viewport } : {});
  const page = await browser.context.newPage();
  await page.addInitScript(bridgeScript(desktop.token));
  const open = async () => {
    await page.goto(`${desktop.url}/`);
    await page.waitForFunction(() => window.caldra !== undefined);
    await page.waitForSelector('#ca-diagram svg.qc');
    if (bundle) await page.evaluate(bundle);
  };
  await open();
  return {
    page, desktop,
    reload: async () => { await page.reload(); await page.waitForSelector('#ca-diagram svg.qc'); if (bundle) await page.evaluate(bundle); },
    close: async () => { await browser.close(); await desktop.stop(); },
  };
}
