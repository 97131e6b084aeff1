// Run by hand: node bench/unsourced.mjs. The assistant's "not from a run" check of a model answer
// of 50,000 and 100,000 distinct figures (sizes printed) and of a 9 MB answer, beside a
// plain read of the same text (one pass that finds its figures by a regular expression): the
// check's time over the plain read's, and the longest slice it takes between pauses, which is
// the longest task it makes on the page, beside the 200 ms a task may take. The best of 5 rounds
// of each, taken in turn.
import { unsourcedNumbers, unsourcedNumbersSliced } from '../src/assistant/unsourced.js';

const ROUNDS = 5;
const TASK_LIMIT_MS = 200;
const answer = (n) => {
  const lines = [];
  for (let i = 0; i < n; i += 1) lines.push(`Step ${i}: the fidelity is ${(0.5 + i / (4 * n)).toFixed(6)}.`);
  return lines.join('\n');
};
const long = (bytes) => {
  const line = 'The model goes on about the program and its qubits without a figure in sight here.\n';
  return line.repeat(Math.ceil(bytes / line.length)).slice(0, bytes) + ' and 0.7373 at the end';
};
const plainRead = (text) => {
  let n = 0;
  for (const _ of text.matchAll(/[+-]?\d+(?:\.\d+)?(?:e[+-]?\d+)?%?/g)) n += 1;
  return n;
};
const best = (f) => {
  let time = Infinity;
  for (let r = 0; r < ROUNDS; r += 1) {
    const t = performance.now();
    f();
    time = Math.min(time, performance.now() - t);
  }
  return time;
};

for (const [name, text] of [['50,000 figures', answer(50000)], ['100,000 figures', answer(100000)], ['9 MB', long(9 * 1024 * 1024)]]) {
  const plain = best(() => plainRead(text));
  const check = best(() => unsourcedNumbers(text, '{"counts":{"00":512,"11":488}}'));
  // The longest stretch between two pauses of the sliced check: the page's longest task.
  let longest = 0;
  let last = performance.now();
  const { listed, more } = await unsourcedNumbersSliced(text, '{"counts":{"00":512,"11":488}}', {
    cap: 100,
    pause: async () => { const now = performance.now(); longest = Math.max(longest, now - last); await new Promise((r) => setTimeout(r, 0)); last = performance.now(); },
  });
  console.log(`${name} (${(text.length / 1024).toFixed(0)} KB): plain read ${plain.toFixed(1)} ms, check ${check.toFixed(1)} ms `
    + `(${(check / plain).toFixed(1)}x), longest slice ${longest.toFixed(1)} ms (limit ${TASK_LIMIT_MS} ms${longest > TASK_LIMIT_MS ? ', OVER' : ''}); listed ${listed.length}, ${more} more`);
}
