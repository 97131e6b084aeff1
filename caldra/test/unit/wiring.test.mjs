// The wiring table against what each panel is to be given, and the page's use of it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { PANEL_INPUTS, wired } from '../../src/wiring.js';

// What each panel receives, as the frame's own account of it says, in the panels' option names:
// [panel, engine, inputs].
const GIVEN = [
  ['course', 'raw', 'text load assistant setStatus storage locale'],
  ['device', 'raw', 'changed say desktop storage'],
  ['visualEdit', 'engine', 'text apply status'],
  ['lenses', 'engine', 'circuit editor propose setStatus'],
  ['circuit', 'engine', 'text inputs setStatus'],
  ['alternatives', 'engine', 'draft model apply check found taste paused features onChoice'],
  // As the gallery (its lock check is the Versions review's), and save.
  ['workbench', 'raw', 'draft model apply found taste paused features onChoice save'],
  ['versions', 'raw', 'text setText inputs rules reviewHost lock onHands save setStatus editNote onRender'],
  ['convergence', 'raw', 'history inputs organic'],
  ['study', 'raw', 'log flags history inputs signer save organic features'],
  ['landscape', 'engine', ''],
  ['pulse', 'engine', 'source load'],
  ['assistant', 'engine', 'editorText jobRequest lastJob offer record save locks asks organic'],
];

test('the wiring table gives each panel what it is to receive', () => {
  const table = Object.fromEntries(GIVEN.map(([panel, engine, inputs]) => [panel, { engine, given: inputs.split(' ').filter(Boolean) }]));
  assert.deepEqual(Object.keys(PANEL_INPUTS).sort(), Object.keys(table).sort());
  for (const [panel, row] of Object.entries(table)) {
    assert.equal(PANEL_INPUTS[panel].engine, row.engine, panel);
    assert.deepEqual([...PANEL_INPUTS[panel].given].sort(), [...row.given].sort(), panel);
  }
});

test('a panel missing an input, or given the other engine, is refused by name', () => {
  const raw = { run: () => null };
  const wrapped = { run: () => null, instance: () => null };
  const full = (panel) => Object.fromEntries(PANEL_INPUTS[panel].given.map((name) => [name, () => null]));
  for (const panel of Object.keys(PANEL_INPUTS)) {
    const engine = PANEL_INPUTS[panel].engine === 'engine' ? wrapped : raw;
    assert.equal(wired(panel, { engine, ...full(panel) }).engine, engine, panel);
    assert.throws(() => wired(panel, { ...full(panel) }), { message: `the ${panel} panel is not given engine` });
    assert.throws(() => wired(panel, { engine: engine === raw ? wrapped : raw, ...full(panel) }), /is not given the engine (with|without) the generator inputs/);
  }
  assert.throws(() => wired('workbench', { engine: raw, ...full('workbench'), taste: null, paused: undefined }),
    { message: 'the workbench panel is not given taste, paused' });
  assert.throws(() => wired('assistant', { engine: wrapped, ...full('assistant'), organic: undefined }),
    { message: 'the assistant panel is not given organic' });
});

test('the page builds every panel of the table through it, once', () => {
  const page = readFileSync(new URL('../../src/page.js', import.meta.url), 'utf8');
  for (const panel of Object.keys(PANEL_INPUTS)) {
    const uses = page.split(`wired('${panel}'`).length - 1;
    assert.equal(uses, 1, `${panel} is wired ${uses} times`);
  }
});
