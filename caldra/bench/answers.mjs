// Run by hand after a build: node bench/answers.mjs (VOP_DESKTOP_EXE defaults to
// ../build/desktop/vop-quantum-desktop). The example answer of the rules text fed line by line
// into the Answer views (every refresh and every statement's value over the bridge), beside one
// `evaluate` of the whole answer over the same bridge; medians of 9 after a warm-up, limit 3x.
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
process.env.VOP_DESKTOP_EXE ||= resolve(here, '../../build/desktop/vop-quantum-desktop');
const { startDesktop, nodeInvoke } = await import('../test/browser/support.mjs');
const { installFakeDom } = await import('../test/unit/fake_dom.mjs');
const { DesktopEngine } = await import('../src/engines/desktop.js');
const { AnswerStreamView } = await import('../src/answers/stream_view.js');

const RUNS = 9;
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

installFakeDom();
const desktop = await startDesktop();
try {
  const engine = new DesktopEngine(nodeInvoke(desktop));
  const { prompt } = await engine.answer('prompt', {});
  const example = prompt.slice(prompt.indexOf('A whole answer:\n\n') + 'A whole answer:\n\n'.length);
  const fed = async () => {
    const view = new AnswerStreamView(engine);
    for (const line of example.split('\n')) await view.feed(`${line}\n`);
    await view.end();
  };
  const whole = async () => engine.answer('evaluate', { text: example });
  const time = async (work) => {
    await work();
    const times = [];
    for (let i = 0; i < RUNS; i += 1) {
      const start = performance.now();
      await work();
      times.push(performance.now() - start);
    }
    return median(times);
  };
  const streamed = await time(fed);
  const evaluated = await time(whole);
  const ratio = streamed / evaluated;
  console.log(`example answer fed line by line: ${streamed.toFixed(1)} ms; one evaluate over the bridge: ${evaluated.toFixed(1)} ms; ${ratio.toFixed(2)}x (limit 3x: ${ratio <= 3 ? 'within' : 'OVER'})`);
} finally {
  await desktop.stop();
}
