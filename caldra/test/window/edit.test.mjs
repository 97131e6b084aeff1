// Editing by drawing in the real window (inside xvfb-run): the X chip clicked, then a place on
// wire q1 of the Bell pair's diagram, by xdotool. The engine's edit redraws the diagram and the
// status line reads in the theme's ok colour; Ctrl+Z in the editor draws the Bell pair again.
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
// Bell pair's drawing, the diagram's box, the footer's right half (the status line, wherever the
// taller column ends) and the editor.
const CHIP_X = [947, 145];
const ON_Q1 = [1150, 236];
const DIAGRAM = '640x110+780+170';
const STATUS = '700x60+740+600';
const EDITOR = [300, 400];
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

async function until(id, png, test, tries = 60) {
  for (let i = 0; i < tries; ++i) {
    await sleep(250);
    shoot(id, png);
    if (test()) return true;
  }
  return false;
}

test('in the window an armed X clicked onto wire q1 is drawn and said; Ctrl+Z takes it back', { skip, timeout: 90000 }, async () => {
  const home = mkdtempSync(join(tmpdir(), 'caldra-window-edit-'));
  const window = await openWindow({ exe: process.env.VOP_DESKTOP_EXE, home });
  const png = join(home, 'window-edit.png');
  try {
    assert.ok(window.id, 'no window named Caldra appeared');
    const theme = await waitDrawn(window.id, png);
    assert.ok(theme, 'the page did not draw');
    // The drawing and the plan answer within a moment of the first draw.
    await sleep(2500);
    shoot(window.id, png);
    const bell = rightEdge(crop(png, DIAGRAM));
    assert.ok(bell > 100, `the Bell pair's drawing ends at ${bell}`);
    assert.equal(near(crop(png, STATUS), OK[theme]), 0, 'no ok status before the edit');

    click(window.id, CHIP_X);
    await sleep(300);
    click(window.id, ON_Q1);
    const said = await until(window.id, png, () => near(crop(png, STATUS), OK[theme]) >= 20 && rightEdge(crop(png, DIAGRAM)) >= bell + 30);
    const artefact = process.env.VOP_WINDOW_SHOT ? join(dirname(process.env.VOP_WINDOW_SHOT), 'window-edit.png') : null;
    if (artefact) copyFileSync(png, artefact);
    assert.ok(said, 'the edit was neither said in the ok colour nor drawn');

    click(window.id, EDITOR);
    tool('xdotool', ['key', '--window', window.id, '--clearmodifiers', 'ctrl+z']);
    assert.ok(await until(window.id, png, () => Math.abs(rightEdge(crop(png, DIAGRAM)) - bell) <= 3), 'Ctrl+Z did not draw the Bell pair again');
  } finally {
    await window.stop();
    rmSync(home, { recursive: true, force: true });
  }
});
