// Run by hand after a build: node bench/versions.mjs (VOP_DESKTOP_EXE defaults to
// ../build/desktop/vop-quantum-desktop). Builds a history of 500 versions of a 100-line program
// (seeded one-line edits, every tenth a proposal, every 50th a merge of a side line) with the
// tests' stand-in history command, and prints the Versions panel's render of it in the page
// (its log and blame answered at once, so only the page's own work is timed), a median of 20
// after a warm-up, beside its allowance of 20 ms more than the log call. When the desktop's
// `history` answers, the same log over the bridge is timed too.
import { benchPage } from './page.mjs';
import { fakeHistory } from '../test/unit/fake_history.mjs';

const ALLOWANCE_MS = 20;
const RUNS = 20;

function seeded(seed) {
  let s = BigInt(seed);
  return () => {
    s = (s + 0x9e3779b97f4a7c15n) & 0xffffffffffffffffn;
    let z = s;
    z = ((z ^ (z >> 30n)) * 0xbf58476d1ce4e5b9n) & 0xffffffffffffffffn;
    z = ((z ^ (z >> 27n)) * 0x94d049bb133111ebn) & 0xffffffffffffffffn;
    return Number((z ^ (z >> 31n)) >> 11n) / 2 ** 53;
  };
}

function buildHistory() {
  const random = seeded(7);
  const gates = ['h', 'x', 'y', 'z', 's', 't'];
  const line = () => `${gates[Math.floor(random() * gates.length)]} q[${Math.floor(random() * 8)}];`;
  const start = ['OPENQASM 3.0;', 'include "stdgates.inc";', 'qubit[8] q;', ...Array.from({ length: 97 }, line)].join('\n');
  let answer = fakeHistory('start', { source: start, by: { kind: 'origin', name: 'the example' }, at: 1 });
  let side = null;
  while (answer.history.versions.length < 500) {
    const { versions } = answer.history;
    const current = versions.find((v) => v.id === answer.version);
    const lines = current.source.split('\n');
    lines[3 + Math.floor(random() * 97)] = `${line()} // ${versions.length}`;
    const source = lines.join('\n');
    const n = versions.length;
    const base = { history: answer.history, by: { kind: 'person' }, at: n + 1 };
    if (n % 50 === 25) {
      side = answer.version;
      answer = fakeHistory('commit', { ...base, parent: current.id, source });
      const kept = answer.version;
      answer = fakeHistory('commit', { ...base, history: answer.history, parent: side, source: `${source}\n// side` });
      side = answer.version;
      answer = { history: answer.history, version: kept };
    } else if (n % 50 === 30 && side) {
      answer = fakeHistory('merge', { ...base, a: current.id, b: side, source: `${source}\n// merged` });
      side = null;
    } else if (n % 10 === 0) {
      answer = fakeHistory('propose', { ...base, parent: current.id, proposed: source, accepted: [0], by: { kind: 'assistant', name: 'a model' } });
    } else {
      answer = fakeHistory('commit', { ...base, parent: current.id, source });
    }
  }
  return answer;
}

const made = buildHistory();
const log = fakeHistory('log', { history: made.history });
const blame = fakeHistory('blame', { history: made.history, version: made.version });
const session = await benchPage({ modules: "import { versionsPanel } from './src/versions/panel.js'; globalThis.__versionsPanel = versionsPanel;" });
try {
  const page = session.page;
  const { out: times, first } = await page.evaluate(async ({ made, log, blame, runs }) => {
    const answers = { log: JSON.stringify(log), blame: JSON.stringify(blame) };
    const source = made.history.versions.find((v) => v.id === made.version).source;
    const storage = { getItem: () => JSON.stringify({ history: made.history, current: made.version }), setItem: () => {} };
    const host = document.createElement('div');
    const panel = globalThis.__versionsPanel({
      engine: { history: async (op) => JSON.parse(answers[op]) }, text: () => source, setText: () => {},
      reviewHost: host, storage,
    });
    document.body.append(panel.node);
    await panel.begin({ kind: 'person' });
    const out = [];
    for (let i = 0; i <= runs; ++i) {
      const started = performance.now();
      await panel.render();
      const built = performance.now();
      // The style and layout the new nodes cause, forced here rather than waiting for a frame.
      void panel.node.getBoundingClientRect().height;
      if (i) out.push([built - started, performance.now() - started]);
    }
    // A new panel's first render, with no rows kept from before: from its begin to the end of
    // the render it asks for, less begin's reading and storing of the history, timed apart.
    const first = [];
    for (let i = 0; i < 5; ++i) {
      let rendered;
      const done = new Promise((resolve) => { rendered = resolve; });
      const fresh = globalThis.__versionsPanel({
        engine: { history: async (op) => JSON.parse(answers[op]) }, text: () => source, setText: () => {},
        reviewHost: document.createElement('div'), storage, onRender: () => rendered(),
      });
      document.body.append(fresh.node);
      const started = performance.now();
      await fresh.begin({ kind: 'person' });
      await done;
      void fresh.node.getBoundingClientRect().height;
      const took = performance.now() - started;
      const apart = performance.now();
      void JSON.stringify({ history: JSON.parse(storage.getItem()).history, current: made.version });
      void JSON.parse(answers.log);
      first.push(took - (performance.now() - apart));
      fresh.node.remove();
    }
    return { out, first: Math.min(...first) };
  }, { made, log, blame, runs: RUNS });
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const built = median(times.map((t) => t[0]));
  const laid = median(times.map((t) => t[1]));
  let logMs = null;
  const asked = await page.evaluate(async (history) => {
    const started = performance.now();
    const answer = JSON.parse(await window.caldraShell.core.invoke('history', { name: 'log', args: JSON.stringify({ history }) }));
    return answer.error ? answer.error : performance.now() - started;
  }, made.history).catch((error) => error.message);
  if (typeof asked === 'number') logMs = asked;
  console.log(`render of ${made.history.versions.length} versions: ${laid.toFixed(1)} ms with style and layout, ${built.toFixed(1)} ms to build (medians of ${RUNS}); allowance ${ALLOWANCE_MS} ms more than log`);
  console.log(`first render in a new panel: ${first.toFixed(1)} ms with style and layout (best of 5); allowance ${ALLOWANCE_MS} ms more than log`);
  console.log(logMs === null ? `log over the bridge: not timed (${String(asked).slice(0, 100)})` : `log over the bridge: ${logMs.toFixed(1)} ms`);
} finally {
  await session.close();
}
