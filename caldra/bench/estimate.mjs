// Run by hand after a build: node bench/estimate.mjs (VOP_DESKTOP_EXE defaults to
// ../build/desktop/vop-quantum-desktop). Asks the engine over the bridge for the estimate of the
// factoring counts, gives its frontier 13 points (each doubling of the slowdown a fifth fewer
// qubits: real frontiers seldom reach that length), and prints the Estimate lens drawing that
// answer in the page (handed over at once, so only the drawing is timed), a median of 20 after
// a warm-up, beside one 60 Hz frame, 16.7 ms.
import { benchPage, FRAME_MS } from './page.mjs';

// The factoring counts: 6,189 qubits, 2.7·10⁹ CCZ.
const REQUEST = { counts: { numQubits: 6189, cczCount: 2700000000, measurementCount: 0 }, budget: 1e-3, qubit: 'ns-e3', calibration: 'assumed', max_slowdown: 4096 };

const session = await benchPage({
  modules: "import { estimateView } from './src/circuit/lenses/estimate.js'; globalThis.__estimateView = estimateView;",
});
const { page } = session;
try {
  const [ms, points] = await page.evaluate(async (request) => {
    const invoke = async (name, args) => JSON.parse(await window.caldraShell.core.invoke(name, args));
    const answer = await invoke('estimate', { request: JSON.stringify(request) });
    if (answer.error) throw new Error(answer.error);
    const verified = await invoke('estimate_verify', { body: JSON.stringify(answer) });
    const [first] = answer.result.frontier;
    answer.result.frontier = Array.from({ length: 13 }, (_, i) => ({
      ...first, slowdown: 2 ** i, physical_qubits: Math.round(first.physical_qubits * 0.8 ** i), runtime_s: first.runtime_s * 2 ** i,
      factories: Math.max(1, Math.round(first.factories / 2 ** i)), headline: i === 0,
    }));
    const engine = { estimate: async () => answer, estimateVerify: async () => verified };
    const view = window.__estimateView(engine, () => 'the counts');
    document.querySelector('.ca-circ').append(view.node);
    const times = [];
    for (let i = 0; i <= 20; ++i) {
      await view.estimate();
      // The two answers are at hand: what is left is the drawing and its layout.
      const t0 = performance.now();
      view.node.querySelector('#ca-estimate-body').replaceChildren();
      const done = view.estimate();
      await done;
      view.node.getBoundingClientRect();
      if (i > 0) times.push(performance.now() - t0);
    }
    times.sort((a, b) => a - b);
    return [times[10], answer.result.frontier.length];
  }, REQUEST);
  console.log(`Estimate lens drawing a ${points}-point frontier: ${ms.toFixed(2)} ms (median of 20; one frame ${FRAME_MS.toFixed(1)} ms)`);
} finally {
  await session.close();
}
