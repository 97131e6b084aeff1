// The real window from outside, under a display (xvfb-run): vop-quantum-desktop started with no
// mode in a home of its own, its window found by the program's pid, screenshots by `import
// -window`, keys and clicks by xdotool. The window tests and scripts/look share it.
//
// openWindow({ exe, home, env }) -> { child, id, stop(), said() }   (id null when no window appeared)
// shoot(id, png); pixel(png, x, y) -> "RRGGBB"; waitDrawn(id, png) -> theme name or null
// pressRun(id): a click into the editor and Ctrl+Enter; accentBands(png, left) -> [[top, bottom]]
import { spawn, execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join, delimiter } from 'node:path';
import { existsSync } from 'node:fs';

export const TOOLS = ['xdotool', 'xwininfo', 'xprop', 'import', 'convert'];

// --bg-base and --bg-surface (the top bar) of each theme, and --accent.
export const THEMES = { dark: { base: '0C0A09', surface: '1C1917' }, light: { base: 'FAFAF9', surface: 'F5F5F4' } };
export const ACCENTS = [[0xd4, 0xa5, 0x74], [0xa8, 0x7f, 0x4f]];

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
export const tool = (name, args, encoding = 'utf8') =>
  execFileSync(name, args, { encoding, stdio: ['ignore', 'pipe', 'ignore'], maxBuffer: 64 << 20 });

export function onPath(name) {
  for (const dir of (process.env.PATH ?? '').split(delimiter)) if (dir && existsSync(join(dir, name))) return true;
  return false;
}

// Why the window cannot be looked at here, or false.
export function cannotLook(exe, tools = TOOLS) {
  if (!exe) return 'VOP_DESKTOP_EXE names no program: run through ctest';
  if (!process.env.DISPLAY) return 'no DISPLAY: run it inside xvfb-run -a';
  const missing = tools.find((t) => !onPath(t));
  return missing ? `${missing} is missing: run scripts/setup` : false;
}

// The window of the program with this pid, not another one's.
export function windowOf(pid) {
  try {
    return tool('xdotool', ['search', '--onlyvisible', '--pid', String(pid), '--name', '^Caldra$']).trim().split('\n')[0] || null;
  } catch {
    return null;
  }
}

// Starts the program's window with its own home folder and finds the window. A start that ends
// before any window shows (seen once on a loaded two-core machine) is tried once more; what the
// program said on standard error comes back as `said`, for the test's message.
export async function openWindow({ exe, home, env = {} }) {
  for (const folder of ['.config', '.local/share', '.cache']) mkdirSync(join(home, folder), { recursive: true });
  let said = '';
  for (let attempt = 0; attempt < 2; ++attempt) {
    const child = spawn(exe, [], {
      env: {
        ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, '.config'), XDG_DATA_HOME: join(home, '.local/share'),
        XDG_CACHE_HOME: join(home, '.cache'), GSETTINGS_BACKEND: 'memory', NO_AT_BRIDGE: '1',
        // The web view's helper processes can outlive the window a moment: keep them off the disk cache.
        MESA_SHADER_CACHE_DISABLE: 'true', ...env,
      },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    child.stderr.on('data', (chunk) => { said += chunk; });
    let id = null;
    for (let i = 0; i < 1200 && !id && child.exitCode === null && child.signalCode === null; ++i) {
      id = windowOf(child.pid);
      if (!id) await sleep(100);
    }
    const stop = async () => {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill('SIGTERM');
        await new Promise((r) => child.once('exit', r));
      }
    };
    if (id || attempt === 1) return { child, id, stop, said: () => said };
    await stop();
    said += `(the window's program ended, status ${child.exitCode ?? child.signalCode}, before a window showed)\n`;
  }
}

export const shoot = (id, png) => tool('import', ['-window', id, png]);
export const pixel = (png, x, y) => tool('convert', [png, '-format', `%[hex:p{${x},${y}}]`, 'info:']).trim().slice(0, 6).toUpperCase();

// The page has drawn once the top bar shows a theme's surface colour; answers that theme.
export async function waitDrawn(id, png, tries = 120) {
  for (let i = 0; i < tries; ++i) {
    shoot(id, png);
    const top = pixel(png, 700, 20);
    const theme = Object.keys(THEMES).find((name) => THEMES[name].surface === top);
    if (theme) return theme;
    await sleep(250);
  }
  return null;
}

// The editor lies in the left column below the program pane's head.
export function pressRun(id) {
  tool('xdotool', ['mousemove', '--window', id, '120', '175', 'click', '1']);
  tool('xdotool', ['key', '--window', id, '--clearmodifiers', 'ctrl+Return']);
}

// The horizontal bands, 6 to 14 pixels high, of the side column (x from `left`) in which a row
// holds a run of at least 40 accent pixels: the count bars. Buttons are taller, outlines thinner.
export function accentBands(png, left) {
  const [w, h] = tool('convert', [png, '-format', '%w %h', 'info:']).trim().split(' ').map(Number);
  const rgb = tool('convert', [png, '-depth', '8', 'rgb:-'], 'buffer');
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

// Runs the program in the window until its two count bars show (the Bell pair of a first start);
// a press lost while the page was still starting is made again, one in flight makes no second run.
export async function runUntilBars(id, png, left = 760, tries = 160) {
  pressRun(id);
  let bands = [];
  for (let i = 1; i <= tries && bands.length !== 2; ++i) {
    await sleep(250);
    shoot(id, png);
    bands = accentBands(png, left);
    if (i % 40 === 0 && bands.length !== 2) pressRun(id);
  }
  return bands;
}
