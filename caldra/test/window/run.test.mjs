// A run in the real window (inside xvfb-run): click into the editor, Ctrl+Enter by xdotool, and
// the screenshot shows the Bell pair's two count bars filled in the theme's accent colour. The
// picture is kept beside the window's own (window-run.png) as a CI artefact.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, copyFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { findOnPath } from '../browser/support.mjs';

const tools = ['xdotool', 'import', 'convert'];
const skip = !process.env.VOP_DESKTOP_EXE ? 'VOP_DESKTOP_EXE names no program: run through ctest'
  : !process.env.DISPLAY ? 'no DISPLAY: run it inside xvfb-run -a'
  : tools.find((t) => !findOnPath(t)) ? `${tools.find((t) => !findOnPath(t))} is missing: run scripts/setup` : false;

// --accent in the dark and the light theme.
const ACCENTS = [[0xd4, 0xa5, 0x74], [0xa8, 0x7f, 0x4f]];
// --bg-surface of the dark and the light theme, as the top bar shows it.
const SURFACES = ['1C1917', 'F5F5F4'];
const pixel = (png, x, y) => run('convert', [png, '-format', `%[hex:p{${x},${y}}]`, 'info:']).trim().slice(0, 6).toUpperCase();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const run = (tool, args, encoding = 'utf8') => execFileSync(tool, args, { encoding, stdio: ['ignore', 'pipe', 'ignore'], maxBuffer: 64 << 20 });

// The window of the program this test started, not another test's.
function windowId(pid) {
  try {
    return run('xdotool', ['search', '--onlyvisible', '--pid', String(pid), '--name', '^Caldra$']).trim().split('\n')[0] || null;
  } catch {
    return null;
  }
}

// The horizontal bands, 6 to 14 pixels high, of the side column (x from `left`) in which a row
// holds a run of at least 40 accent pixels: the count bars. Buttons are taller, outlines thinner.
function accentBands(png, left) {
  const size = run('convert', [png, '-format', '%w %h', 'info:']).trim().split(' ').map(Number);
  const [w, h] = size;
  const rgb = run('convert', [png, '-depth', '8', 'rgb:-'], 'buffer');
  const accent = (i) => ACCENTS.some(([r, g, b]) => Math.abs(rgb[i] - r) <= 6 && Math.abs(rgb[i + 1] - g) <= 6 && Math.abs(rgb[i + 2] - b) <= 6);
  const rows = [];
  for (let y = 0; y < h; ++y) {
    let best = 0, length = 0;
    for (let x = left; x < w; ++x) {
      length = accent(3 * (y * w + x)) ? length + 1 : 0;
      if (length > best) best = length;
    }
    rows.push(best >= 40);
  }
  const bands = [];
  for (let y = 0; y < h; ++y) {
    if (!rows[y]) continue;
    let end = y;
    while (end + 1 < h && rows[end + 1]) ++end;
    if (end - y + 1 >= 6 && end - y + 1 <= 14) bands.push([y, end]);
    y = end;
  }
  return bands;
}

test('Ctrl+Enter in the window runs the Bell pair and draws its two count bars', { skip, timeout: 90000 }, async () => {
  const home = mkdtempSync(join(tmpdir(), 'caldra-window-run-'));
  const child = spawn(process.env.VOP_DESKTOP_EXE, [], {
    env: { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, '.config'), XDG_DATA_HOME: join(home, '.local/share'),
      XDG_CACHE_HOME: join(home, '.cache'), GSETTINGS_BACKEND: 'memory', NO_AT_BRIDGE: '1' },
    stdio: 'ignore',
  });
  const png = join(home, 'window-run.png');
  try {
    let id = null;
    for (let i = 0; i < 300 && !id; ++i) { id = windowId(child.pid); if (!id) await sleep(100); }
    assert.ok(id, 'no window named Caldra appeared');
    // The page has drawn once the top bar shows a theme's surface colour.
    for (let i = 0; i < 120; ++i) {
      run('import', ['-window', id, png]);
      if (SURFACES.includes(pixel(png, 700, 20))) break;
      await sleep(250);
    }
    await sleep(1000);
    // The editor lies in the left column below the program pane's head. A press lost while the
    // page was still starting is made again; one in flight makes no second run.
    const press = () => {
      run('xdotool', ['mousemove', '--window', id, '120', '175', 'click', '1']);
      run('xdotool', ['key', '--window', id, '--clearmodifiers', 'ctrl+Return']);
    };
    press();
    let bands = [];
    for (let i = 1; i <= 160 && bands.length !== 2; ++i) {
      await sleep(250);
      run('import', ['-window', id, png]);
      bands = accentBands(png, 760);
      if (i % 40 === 0 && bands.length !== 2) press();
    }
    const artefact = process.env.VOP_WINDOW_RUN_SHOT
      || (process.env.VOP_WINDOW_SHOT ? join(dirname(process.env.VOP_WINDOW_SHOT), 'window-run.png') : null);
    if (artefact) copyFileSync(png, artefact);
    assert.equal(bands.length, 2, `the screenshot shows ${bands.length} accent bars: ${JSON.stringify(bands)}`);
  } finally {
    child.kill('SIGTERM');
    await new Promise((r) => (child.exitCode !== null ? r() : child.once('exit', r)));
    rmSync(home, { recursive: true, force: true });
  }
});
