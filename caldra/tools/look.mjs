// Shows the real program in its window and keeps a screenshot: run inside xvfb-run (scripts/look
// does), in a fresh temporary home, so the page opens as on a first start with the Bell pair.
//
//   node caldra/tools/look.mjs [--run] [--lang zh-CN] OUT.png
//
// --run presses Ctrl+Enter in the editor and waits for the result's count bars before the shot.
// --lang zh-CN picks Simplified Chinese in the page's language select, as a user does: the window
// takes its first language from the system's locale, which a virtual display may not have.
import { mkdtempSync, rmSync, copyFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { cannotLook, openWindow, runUntilBars, shoot, sleep, tool, waitDrawn } from './window.mjs';

// The language select at the top bar's right end of the 1440-pixel window, and its box.
const SELECT = { x: 1366, y: 41, box: '80x24+1328+29' };

function usage(why) {
  process.stderr.write(`look: ${why}\nusage: node caldra/tools/look.mjs [--run] [--lang zh-CN] OUT.png\n`);
  process.exit(2);
}

const args = process.argv.slice(2);
let run = false, lang = null, out = null;
for (let i = 0; i < args.length; ++i) {
  if (args[i] === '--run') run = true;
  else if (args[i] === '--lang') lang = args[++i];
  else if (args[i].startsWith('-')) usage(`no option ${args[i]}`);
  else if (out === null) out = resolve(args[i]);
  else usage('one picture at a time');
}
if (!out) usage('name the picture to write');
if (lang !== null && lang !== 'zh-CN') usage(`no language ${lang}: the page's other language is zh-CN`);
const exe = process.env.VOP_DESKTOP_EXE;
const why = cannotLook(exe, ['xdotool', 'import', 'convert']);
if (why) usage(why);

const home = mkdtempSync(join(tmpdir(), 'caldra-look-'));
const selectPixels = (png) => tool('convert', [png, '-crop', SELECT.box, '-depth', '8', 'rgb:-'], 'buffer');

// Opens the select and takes its second entry; the page reloads in that language.
async function chooseChinese(id, png) {
  const before = selectPixels(png);
  tool('xdotool', ['mousemove', '--window', id, String(SELECT.x), String(SELECT.y), 'click', '1']);
  await sleep(500);
  tool('xdotool', ['key', '--clearmodifiers', 'Down', 'Return']);
  for (let i = 0; i < 40; ++i) {
    await sleep(250);
    shoot(id, png);
    if (!selectPixels(png).equals(before) && (await waitDrawn(id, png))) return;
  }
  throw new Error('the language select did not change');
}

const window = await openWindow({ exe, home });
let status = 0;
try {
  if (!window.id) throw new Error('no window named Caldra appeared');
  const png = join(home, 'look.png');
  if (!(await waitDrawn(window.id, png))) throw new Error('the page did not draw within 30 seconds');
  if (lang) await chooseChinese(window.id, png);
  // The lint, the drawing and the plan answer within a moment of the first draw.
  await sleep(1500);
  if (run) {
    const bars = await runUntilBars(window.id, png);
    if (bars.length !== 2) throw new Error(`after the run the window shows ${bars.length} count bars, not the Bell pair's 2`);
    // The receipt's check answers after the bars.
    await sleep(1000);
  }
  shoot(window.id, png);
  copyFileSync(png, out);
  process.stdout.write(`${out}\n`);
} catch (error) {
  process.stderr.write(`look: ${error.message}\n`);
  status = 1;
} finally {
  await window.stop();
  rmSync(home, { recursive: true, force: true });
}
process.exit(status);
