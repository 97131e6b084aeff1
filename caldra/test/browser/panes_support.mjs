// What the side panes' browser tests share: one headless desktop and browser per test file,
// a fresh page on the bridge (optionally in a fixed theme), and the program set through the
// editor's own view.
import { VIOLATIONS, bridgeScript, skip, fileSession } from './support.mjs';

export { skip, fileSession };

// A page with empty storage on the bridge, once the Bell pair is drawn; `theme` replaces the
// page file's "auto"; `watch(page)` runs before the page loads.
export async function panePage(session, { theme = null, watch = () => {} } = {}) {
  const { desktop, browser } = session;
  const page = await browser.context.newPage();
  for (const script of ["if (!sessionStorage.getItem('fresh')) { localStorage.clear(); sessionStorage.setItem('fresh', '1'); }",
    VIOLATIONS, bridgeScript(desktop.token)]) await page.addInitScript(script);
  if (theme) {
    await page.route(`${desktop.url}/`, async (route) => {
      const response = await route.fetch();
      await route.fulfill({ response, body: (await response.text()).replace('data-theme="auto"', `data-theme="${theme}"`) });
    });
  }
  await watch(page);
  const quiet = drawingQuiet(page);
  await page.goto(`${desktop.url}/`);
  await page.waitForFunction(() => window.caldra !== undefined);
  await page.waitForSelector('#ca-diagram svg.qc');
  await quiet();
  return page;
}

// Answers a wait for the program refreshes to be over: no `layout` asked or answered for longer
// than the refresh's 250 ms of quiet, so a test's first step meets the drawing it will keep.
export function drawingQuiet(page, ms = 450) {
  let open = 0;
  let last = Date.now();
  const seen = (r, step) => { if (r.url().endsWith('/invoke/layout')) { open += step; last = Date.now(); } };
  page.on('request', (r) => seen(r, 1));
  page.on('requestfinished', (r) => seen(r, -1));
  page.on('requestfailed', (r) => seen(r, -1));
  return async () => {
    while (open > 0 || Date.now() - last < ms) await new Promise((r) => setTimeout(r, 50));
  };
}

// A CodeMirror view takes a change; the plain text area an input event.
export async function setProgram(page, text) {
  await page.evaluate((program) => {
    const view = window.caldra.view;
    if (view && typeof view.dispatch === 'function') {
      view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: program } });
      return;
    }
    const area = document.querySelector('#ca-editor textarea');
    area.value = program;
    area.dispatchEvent(new Event('input', { bubbles: true }));
  }, text);
}
