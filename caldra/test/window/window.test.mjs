// The real window under a display (run inside xvfb-run): vop-quantum-desktop with no mode opens
// "Caldra" at 1440 × 960 with a 720 × 560 minimum; its screenshot (import -window) shows the
// page background in --bg-base and the top bar in --bg-surface of the theme in force.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, copyFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { THEMES, cannotLook, openWindow, pixel, tool, waitDrawn } from '../../tools/window.mjs';

const skip = cannotLook(process.env.VOP_DESKTOP_EXE);

test('the window: its name, size and size hints, and the page in the theme\'s colours', { skip, timeout: 240000 }, async () => {
  const home = mkdtempSync(join(tmpdir(), 'caldra-window-home-'));
  const window = await openWindow({ exe: process.env.VOP_DESKTOP_EXE, home });
  try {
    const { id } = window;
    assert.ok(id, `no window named Caldra appeared: ${window.said()}`);
    const info = tool('xwininfo', ['-id', id]);
    assert.match(info, /Width: 1440\n/);
    assert.match(info, /Height: 960\n/);
    assert.match(tool('xprop', ['-id', id, 'WM_NORMAL_HINTS']), /minimum size: 720 by 560/);

    const png = join(home, 'window.png');
    const theme = await waitDrawn(id, png, 60);
    if (process.env.VOP_WINDOW_SHOT) copyFileSync(png, process.env.VOP_WINDOW_SHOT);
    assert.ok(theme, `the top bar is ${pixel(png, 700, 20)}, no theme's surface`);
    assert.equal(pixel(png, 4, 4), THEMES[theme].base, 'the page background');
    assert.equal(pixel(png, 4, 700), THEMES[theme].base, 'the page background below');
  } finally {
    await window.stop();
    rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }
});
