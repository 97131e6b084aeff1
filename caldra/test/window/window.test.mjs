// The real window under a display (run inside xvfb-run): vop-quantum-desktop with no mode opens
// "Caldra" at 1440 × 960 with a 720 × 560 minimum; its screenshot (import -window) shows the
// page background in --bg-base and the top bar in --bg-surface of the theme in force.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, copyFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { findOnPath } from '../browser/support.mjs';

const tools = ['xdotool', 'xwininfo', 'xprop', 'import', 'convert'];
const skip = !process.env.VOP_DESKTOP_EXE ? 'VOP_DESKTOP_EXE names no program: run through ctest'
  : !process.env.DISPLAY ? 'no DISPLAY: run it inside xvfb-run -a'
  : tools.find((t) => !findOnPath(t)) ? `${tools.find((t) => !findOnPath(t))} is missing: run scripts/setup` : false;

const THEMES = { dark: { base: '0C0A09', surface: '1C1917' }, light: { base: 'FAFAF9', surface: 'F5F5F4' } };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const run = (tool, args) => execFileSync(tool, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });

function findWindow() {
  try {
    return run('xdotool', ['search', '--onlyvisible', '--name', '^Caldra$']).trim().split('\n')[0] || null;
  } catch {
    return null;
  }
}

const pixel = (png, x, y) => run('convert', [png, '-format', `%[hex:p{${x},${y}}]`, 'info:']).trim().slice(0, 6).toUpperCase();

test('the window: its name, size and size hints, and the page in the theme\'s colours', { skip, timeout: 60000 }, async () => {
  const home = mkdtempSync(join(tmpdir(), 'caldra-window-home-'));
  const child = spawn(process.env.VOP_DESKTOP_EXE, [], {
    env: { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, '.config'), XDG_DATA_HOME: join(home, '.local/share'),
      XDG_CACHE_HOME: join(home, '.cache'), GSETTINGS_BACKEND: 'memory', NO_AT_BRIDGE: '1' },
    stdio: 'ignore',
  });
  try {
    let id = null;
    for (let i = 0; i < 300 && !id; ++i) { id = findWindow(); if (!id) await sleep(100); }
    assert.ok(id, 'no window named Caldra appeared');
    const info = run('xwininfo', ['-id', id]);
    assert.match(info, /Width: 1440\n/);
    assert.match(info, /Height: 960\n/);
    assert.match(run('xprop', ['-id', id, 'WM_NORMAL_HINTS']), /minimum size: 720 by 560/);

    // The page has drawn once the top bar shows a theme's surface colour.
    const png = join(home, 'window.png');
    let theme = null;
    for (let i = 0; i < 60 && !theme; ++i) {
      run('import', ['-window', id, png]);
      const top = pixel(png, 700, 20);
      theme = Object.keys(THEMES).find((name) => THEMES[name].surface === top) ?? null;
      if (!theme) await sleep(250);
    }
    if (process.env.VOP_WINDOW_SHOT) copyFileSync(png, process.env.VOP_WINDOW_SHOT);
    assert.ok(theme, `the top bar is ${pixel(png, 700, 20)}, no theme's surface`);
    assert.equal(pixel(png, 4, 4), THEMES[theme].base, 'the page background');
    assert.equal(pixel(png, 4, 700), THEMES[theme].base, 'the page background below');
  } finally {
    child.kill('SIGTERM');
    await new Promise((r) => (child.exitCode !== null ? r() : child.once('exit', r)));
    rmSync(home, { recursive: true, force: true });
  }
});
