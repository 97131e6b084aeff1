// What the side panes' browser tests share: one headless desktop and browser per test file,
// a fresh page on the bridge (optionally in a fixed theme), and the program set through the
// editor's own view.
import { VIOLATIONS, bridgeScript, skip, fileSession, labelsApart } from './support.mjs';

export { skip, fileSession, labelsApart };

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

// Answers a wait for the program refreshes to be over: the diagram is aria-busy from an edit
// until the drawing and its held marks show it, so a test's next step meets the drawing it
// will keep. Made before the edit it waits for (the edit marks the diagram busy at once).
export function drawingQuiet(page) {
  return () => page.waitForFunction(() => {
    const diagram = document.getElementById('ca-diagram');
    return diagram !== null && !diagram.hasAttribute('aria-busy');
  });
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
