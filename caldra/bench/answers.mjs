// Run by hand after a build: node bench/answers.mjs (VOP_DESKTOP_EXE defaults to
// ../build/desktop/vop-quantum-desktop). The example answer of the rules text fed line by line
// into the Answer views (every refresh, every statement's value and drawing over the bridge),
// beside one `evaluate` of the whole answer over the same bridge, limit 3x; then one call that
// runs nothing (`marker`), the bridge's own cost a call. The two sides are taken in turn, the
// best of 9 rounds of each after a warm-up (medians after them); the feed's calls are counted.
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
process.env.VOP_DESKTOP_EXE ||= resolve(here, '../../build/desktop/vop-quantum-desktop');
const { startDesktop, nodeInvoke } = await import('../test/browser/support.mjs');
const { installFakeDom } = await import('../test/unit/fake_dom.mjs');
const { DesktopEngine } = await import('../src/engines/desktop.js');
const { AnswerStreamView } = await import('../src/answers/stream_view.js');

const ROUNDS = 9;
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

installFakeDom();
const desktop = await startDesktop();
try {
  const invoke = nodeInvoke(desktop);
  const calls = new Map();
  const counted = (name, args) => {
    const kind = name === 'answer' ? `answer ${args.op}` : name;
    calls.set(kind, (calls.get(kind) ?? 0) + 1);
    return invoke(name, args);
  };
  const engine = new DesktopEngine(counted);
  const { prompt } = await engine.answer('prompt', {});
  const example = prompt.slice(prompt.indexOf('A whole answer:\n\n') + 'A whole answer:\n\n'.length);
  const fed = async () => {
    const view = new AnswerStreamView(engine);
    for (const line of example.split('\n')) await view.feed(`${line}\n`);
    await view.end();
    // The seal's receipt is checked as its card is drawn; the feed is done when that is.
    await new Promise((r) => setTimeout(r, 0));
  };
  const whole = async () => engine.answer('evaluate', { text: example });
  const nothing = async () => engine.answer('marker', { statement: 'seal' });
  const timed = async (work) => {
    const start = performance.now();
    await work();
    return performance.now() - start;
  };
  await fed();
  await whole();
  calls.clear();
  await fed();
  const feedCalls = [...calls].map(([kind, n]) => `${n} ${kind}`).join(', ');
  const total = [...calls.values()].reduce((a, b) => a + b, 0);
  const streamed = [];
  const evaluated = [];
  const empty = [];
  for (let i = 0; i < ROUNDS; i += 1) {
    streamed.push(await timed(fed));
    evaluated.push(await timed(whole));
    for (let j = 0; j < 5; j += 1) empty.push(await timed(nothing));
  }
  const best = (xs) => Math.min(...xs);
  const ratio = best(streamed) / best(evaluated);
  console.log(`example answer fed line by line: ${best(streamed).toFixed(2)} ms (median ${median(streamed).toFixed(2)}); one evaluate over the bridge: ${best(evaluated).toFixed(2)} ms (median ${median(evaluated).toFixed(2)}); ${ratio.toFixed(2)}x (limit 3x: ${ratio <= 3 ? 'within' : 'OVER'})`);
  console.log(`the feed's ${total} bridge calls: ${feedCalls}`);
  console.log(`a call that runs nothing (marker): ${best(empty).toFixed(3)} ms (median ${median(empty).toFixed(3)})`);
} finally {
  await desktop.stop();
}
