// A run in the real window (inside xvfb-run): click into the editor, Ctrl+Enter by xdotool, and
// the screenshot shows the Bell pair's two count bars filled in the theme's accent colour. The
// picture is kept beside the window's own (window-run.png) as a CI artefact.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, copyFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { cannotLook, openWindow, runUntilBars, sleep, waitDrawn } from '../../tools/window.mjs';

const skip = cannotLook(process.env.VOP_DESKTOP_EXE, ['xdotool', 'import', 'convert']);

test('Ctrl+Enter in the window runs the Bell pair and draws its two count bars', { skip, timeout: 240000 }, async () => {
  const home = mkdtempSync(join(tmpdir(), 'caldra-window-run-'));
  const window = await openWindow({ exe: process.env.VOP_DESKTOP_EXE, home });
  const png = join(home, 'window-run.png');
  try {
    assert.ok(window.id, `no window named Caldra appeared: ${window.said()}`);
    await waitDrawn(window.id, png);
    await sleep(1000);
    const bands = await runUntilBars(window.id, png);
    const artefact = process.env.VOP_WINDOW_RUN_SHOT
      || (process.env.VOP_WINDOW_SHOT ? join(dirname(process.env.VOP_WINDOW_SHOT), 'window-run.png') : null);
    if (artefact) copyFileSync(png, artefact);
    assert.equal(bands.length, 2, `the screenshot shows ${bands.length} accent bars: ${JSON.stringify(bands)}`);
  } finally {
    await window.stop();
    rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }
});
