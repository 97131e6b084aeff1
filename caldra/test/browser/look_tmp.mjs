process.env.VOP_DESKTOP_EXE ||= '/work/wt/critique/build/desktop/vop-quantum-desktop';
const { startDesktop, launch, bridgeScript } = await import('./support.mjs');
const { setProgram, drawingQuiet } = await import('./panes_support.mjs');
const desktop = await startDesktop();
const browser = await launch({ viewport: { width: 1440, height: 1400 } });
try {
  const page = await browser.context.newPage();
  page.on('console', (m) => console.log('console:', m.text()));
  page.on('pageerror', (e) => console.log('pageerror:', e.message));
  await page.addInitScript(bridgeScript(desktop.token));
  await page.goto(`${desktop.url}/`);
  await page.waitForSelector('#ca-diagram svg.qc');
  const quiet = drawingQuiet(page);
  await setProgram(page, `OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[3] q;\nbit[3] c;\nh q[0];\nh q[0];\nx q[1];\nt q[2];\nt q[2];\ncx q[0], q[1];\nc = measure q;\n`);
  await page.waitForTimeout(300);
  await quiet();
  await page.click('#ca-shortcuts');
  await page.click('#ca-rewrites');
  await page.click('#ca-compile');
  await page.waitForSelector('#ca-rewrite-list');
  await page.waitForSelector('#ca-routes');
  await page.hover('#ca-rewrite-list li:nth-child(1)');
  await page.waitForTimeout(300);
  await page.locator('.ca-circ').screenshot({ path: '/tmp/look-circ.png' });
  await page.locator('.ca-program').screenshot({ path: '/tmp/look-program.png' });
  console.log(await page.locator('#ca-compile-body').textContent());
} finally {
  await browser.close();
  await desktop.stop();
}
