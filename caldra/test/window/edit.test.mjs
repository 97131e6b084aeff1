// Editing by drawing in the real window (inside xvfb-run): the X chip clicked, then a place on
// wire q1 of the Bell pair's diagram, by xdotool. The engine's edit redraws the diagram and the
// status line reads in the theme's ok colour; Ctrl+Z in the editor draws the Bell pair again, and
// so does Ctrl+Z on the gate drawn next, which holds the focus.
// The drawing's right end tells the two drawings apart (the new gate takes a column more).
// The picture is kept beside the window's own (window-edit.png) as a CI artefact.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, copyFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { cannotLook, openWindow, shoot, sleep, tool, waitDrawn } from '../../tools/window.mjs';

const skip = cannotLook(process.env.VOP_DESKTOP_EXE, ['xdotool', 'import', 'convert']);

// Places in the 1440 × 960 window: the X chip of the palette, a point on wire q1 right of the
// Bell pair's drawing, the diagram's box, the editor, a place on the page's own background
// under the program pane, and the footer's right half (the status line) once the page is
// scrolled to its foot: the side column reaches below the window.
const CHIP_X = [947, 145];
const ON_Q1 = [1150, 236];
const DIAGRAM = '640x110+780+170';
const EDITOR = [300, 250];
const BACKGROUND = [300, 850];
const STATUS = '700x75+740+885';
const OK = { dark: [0x00, 0xe5, 0xa0], light: [0x04, 0x78, 0x57] };

const crop = (png, box) => tool('convert', [png, '-crop', box, '-depth', '8', 'rgb:-'], 'buffer');
const near = (rgb, [r, g, b]) => {
  let n = 0;
  for (let i = 0; i + 2 < rgb.length; i += 3) if (Math.abs(rgb[i] - r) + Math.abs(rgb[i + 1] - g) + Math.abs(rgb[i + 2] - b) <= 40) ++n;
  return n;
};
// Where the drawing ends: the last column of the crop with a pixel off its background (the
// corner's colour). A gate more adds a column to the right; a shift of a pixel changes little.
const rightEdge = (rgb) => {
  const [w] = DIAGRAM.split('x').map(Number);
  const h = rgb.length / 3 / w;
  const bg = [rgb[0], rgb[1], rgb[2]];
  for (let x = w - 1; x >= 0; --x) {
    for (let y = 0; y < h; ++y) {
      const i = 3 * (y * w + x);
      if (Math.abs(rgb[i] - bg[0]) + Math.abs(rgb[i + 1] - bg[1]) + Math.abs(rgb[i + 2] - bg[2]) > 60) return x;
    }
  }
  return -1;
};
const click = (id, [x, y]) => tool('xdotool', ['mousemove', '--window', id, String(x), String(y), 'click', '1']);
// The mouse wheel over the page's background: down to the page's foot, or up to its head.
const scroll = (id, down) => tool('xdotool', ['mousemove', '--window', id, String(BACKGROUND[0]), String(BACKGROUND[1]),
  'click', '--repeat', '40', '--delay', '10', down ? '5' : '4']);

async function until(id, png, test, tries = 60) {
  for (let i = 0; i < tries; ++i) {
    await sleep(250);
    shoot(id, png);
    if (test()) return true;
  }
  return false;
}

test('in the window an armed X clicked onto wire q1 is drawn and said; Ctrl+Z takes it back, in the editor and on the diagram', { skip, timeout: 240000 }, async () => {
  const home = mkdtempSync(join(tmpdir(), 'caldra-window-edit-'));
  const window = await openWindow({ exe: process.env.VOP_DESKTOP_EXE, home });
  const png = join(home, 'window-edit.png');
  try {
    assert.ok(window.id, `no window named Caldra appeared: ${window.said()}`);
    const theme = await waitDrawn(window.id, png);
    assert.ok(theme, 'the page did not draw');
    // The drawing follows the first draw when the engine answers: wait for it, then for it to hold still.
    await until(window.id, png, () => rightEdge(crop(png, DIAGRAM)) > 100, 240);
    let bell = rightEdge(crop(png, DIAGRAM));
    await until(window.id, png, () => {
      const now = rightEdge(crop(png, DIAGRAM));
      const still = now === bell;
      bell = now;
      return still;
    }, 40);
    assert.ok(bell > 100, `the Bell pair's drawing ends at ${bell}`);
    scroll(window.id, true);
    await sleep(300);
    shoot(window.id, png);
    assert.equal(near(crop(png, STATUS), OK[theme]), 0, 'no ok status before the edit');
    scroll(window.id, false);
    await until(window.id, png, () => Math.abs(rightEdge(crop(png, DIAGRAM)) - bell) <= 3, 20);

    click(window.id, CHIP_X);
    await sleep(300);
    click(window.id, ON_Q1);
    const drawn = await until(window.id, png, () => rightEdge(crop(png, DIAGRAM)) >= bell + 30);
    const artefact = process.env.VOP_WINDOW_SHOT ? join(dirname(process.env.VOP_WINDOW_SHOT), 'window-edit.png') : null;
    if (artefact) copyFileSync(png, artefact);
    scroll(window.id, true);
    const said = await until(window.id, png, () => near(crop(png, STATUS), OK[theme]) >= 20, 20);
    scroll(window.id, false);
    // Back at the head of the page, the edited drawing shows again.
    await until(window.id, png, () => rightEdge(crop(png, DIAGRAM)) >= bell + 30, 20);
    assert.ok(drawn, 'the edit was not drawn');
    assert.ok(said, 'the edit was not said in the ok colour');

    click(window.id, EDITOR);
    tool('xdotool', ['key', '--window', window.id, '--clearmodifiers', 'ctrl+z']);
    assert.ok(await until(window.id, png, () => Math.abs(rightEdge(crop(png, DIAGRAM)) - bell) <= 3), 'Ctrl+Z did not draw the Bell pair again');

    // Placed again, the new gate keeps the focus: Ctrl+Z there, with no click into the editor,
    // takes it back through the editor's history.
    click(window.id, CHIP_X);
    await sleep(300);
    click(window.id, ON_Q1);
    assert.ok(await until(window.id, png, () => rightEdge(crop(png, DIAGRAM)) >= bell + 30), 'the second edit was not drawn');
    tool('xdotool', ['key', '--window', window.id, '--clearmodifiers', 'ctrl+z']);
    assert.ok(await until(window.id, png, () => Math.abs(rightEdge(crop(png, DIAGRAM)) - bell) <= 3),
      'Ctrl+Z on the drawn gate did not draw the Bell pair again');
  } finally {
    await window.stop();
    rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }
});
