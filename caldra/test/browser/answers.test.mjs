// The Answer views driven against the desktop program's engine over its loopback bridge: views
// drawn from the engine's runs, numbers the model typed refused with their codes, and a seal
// checked here, saved with its marker and refused once a figure above the marker changes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { desktopExecutable, nodeInvoke, startDesktop } from './support.mjs';
import { installFakeDom } from '../unit/fake_dom.mjs';
import { DesktopEngine } from '../../src/engines/desktop.js';
import { AnswerStreamView } from '../../src/answers/stream_view.js';
import { answersPanel } from '../../src/answers/panel.js';

const skip = desktopExecutable() ? false : 'VOP_DESKTOP_EXE names no desktop program';
let desktop = null;
let engine = null;

before(async () => {
  if (skip) return;
  installFakeDom();
  desktop = await startDesktop();
  engine = new DesktopEngine(nodeInvoke(desktop));
});
after(async () => { if (desktop) await desktop.stop(); });

const ANSWER = [
  'root = Answer([note, counts, fake, check, seal])',
  'note = Text("about 50% of the shots")',
  '```qasm bell', 'OPENQASM 3.0;', 'qubit[2] q;', 'bit[2] c;', 'h q[0];', 'cx q[0], q[1];', 'c = measure q;', '```',
  'counts = Histogram(@Sample(bell, 1000))',
  'fake = Histogram(500)',
  'check = Verdict(@Check(bell, {"00": 0.5, "11": 0.5}))',
  'seal = Receipt(@Seal([bell, counts, check]))',
].join('\n');

const cardOf = (view, name) => view.shell.childNodes.find((c) => c.getAttribute?.('data-name') === name);
const walk = (node, out = []) => { out.push(node); for (const c of node.childNodes ?? []) walk(c, out); return out; };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function untilReceipt(card) {
  for (let i = 0; i < 400; i += 1) {
    const badge = walk(card).find((n) => n.getAttribute?.('data-receipt'));
    if (badge && badge.getAttribute('data-receipt') !== 'checking') return badge;
    await sleep(25);
  }
  return null;
}

test('an answer is drawn from the engine, its typed numbers refused, its seal checked', { skip }, async () => {
  const saved = [];
  const panel = answersPanel(engine, { editorText: () => '', modelClient: () => null, save: async (...a) => saved.push(a) });
  const view = panel.view;
  const lines = ANSWER.split('\n');
  await view.feed(lines[0]);
  assert.equal(view.refreshes, 0);  // a first statement without its line feed: no refresh
  await view.feed('\n');
  assert.equal(view.refreshes, 1);
  for (const line of lines.slice(1)) await view.feed(`${line}\n`);
  const answer = await view.end();
  assert.equal(answer.format, 'vop.rodavar.answer/1');

  const counts = cardOf(view, 'counts');
  assert.equal(counts.getAttribute('data-state'), 'drawn');
  const bars = walk(counts).filter((n) => n.getAttribute?.('data-count'));
  assert.equal(bars.reduce((sum, b) => sum + Number(b.getAttribute('data-count')), 0), 1000);
  assert.deepEqual(bars.map((b) => b.getAttribute('data-outcome')).sort(), ['00', '11']);

  assert.equal(cardOf(view, 'fake').getAttribute('data-state'), 'dropped');
  // It arrived and was refused: it says so, and not that it never arrived.
  assert.equal(cardOf(view, 'fake').textContent, 'fake · Histogramleft out: see the problems below');
  const problems = view.diags.childNodes.map((li) => [li.getAttribute('data-code'), li.textContent]);
  assert.ok(problems.some(([code, text]) => code === 'J104' && text.endsWith(
    "Histogram's sample takes @Sample(...), not the number 500: a number in a view comes from the engine")), JSON.stringify(problems));

  const note = cardOf(view, 'note');
  assert.equal(note.getAttribute('data-state'), 'refused');
  assert.ok(note.textContent.includes('J111 · warned'), note.textContent);
  assert.equal(view.node.textContent.includes('about 50% of the shots'), false);

  const badge = await untilReceipt(cardOf(view, 'seal'));
  assert.equal(badge?.textContent, '✓ seals bell, counts, check, checked here');

  await sleep(50);
  const store = walk(panel.node).find((n) => n.getAttribute?.('id') === 'ca-av-store');
  assert.ok(store, 'the answer can be saved with its receipt');
  await store.listeners.click[0]();
  const [[name, text, type]] = saved;
  assert.equal(name, 'answer.vqa');
  assert.equal(type, 'text/plain');
  assert.ok(text.startsWith(`${ANSWER}\n]]>vop:receipt {"statement":"seal","receipt":{`));
  assert.ok(text.endsWith('}\n'));
  assert.equal((await engine.answer('verify', { text })).valid, true);
  const changed = text.replace('@Sample(bell, 1000)', '@Sample(bell, 999)');
  const verdict = await engine.answer('verify', { text: changed });
  assert.equal(verdict.valid, false);
  assert.equal(verdict.statement, 'seal');
});

test('a statement waiting for a name stays pending, then never arrives', { skip }, async () => {
  const view = new AnswerStreamView(engine);
  await view.feed('h = Histogram(counts)\n');
  assert.equal(cardOf(view, 'h').getAttribute('data-state'), 'pending');
  assert.ok(cardOf(view, 'h').textContent.includes('waiting for counts'));
  await view.feed('```qasm p\nOPENQASM 3.0;\nqubit[1] q;\nh q[0];\n');
  assert.ok(view.live.textContent.startsWith('p, arriving'));
  await view.end();
  assert.equal(view.live.childNodes.length, 0);
  assert.equal(cardOf(view, 'h').getAttribute('data-state'), 'dropped');
});

test('model text goes in as text', { skip }, async () => {
  const view = new AnswerStreamView(engine);
  await view.feed('t = Text("<img src=x onerror=alert(1)>")\n');
  await view.end();
  assert.ok(view.node.textContent.includes('<img src=x onerror=alert(1)>'));
  assert.equal(walk(view.node).some((n) => n.tagName === 'IMG' || n.tag === 'img'), false);
});
