import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeDom } from './fake_dom.mjs';
import { memoryStorage } from './memory_storage.mjs';

installFakeDom();
const { parseSizes, buildSpecification, authorOf, outcomeText, costText } = await import('../../src/workbench/words.js');
const { mapScales, ticks, archiveMap, pointKind } = await import('../../src/workbench/map.js');
const { workbenchPanel, WORKBENCH_KEY, LOG_LINES } = await import('../../src/workbench/panel.js');
const { TABLES } = await import('../../src/strings/tables.js');

test('parseSizes: names, lists, refusals in their words', () => {
  const cases = [
    ['3, 5, 8', ['n'], { sizes: { n: [3, 5, 8] } }],
    ['3, 5, 8', ['n', 'm'], { error: 'name each input: n = 3, 5; m = 3, 5' }],
    ['n = 8, 3, 3', ['n'], { sizes: { n: [3, 8] } }],
    ['n=1 2;m = 4', ['n', 'm'], { sizes: { n: [1, 2], m: [4] } }],
    ['n = 2; n = 5', ['n'], { sizes: { n: [5] } }],
    ['n = 2.5', ['n'], { error: 'n: whole numbers, 0 or more, as n = 3, 5, 8' }],
    ['n = -1', ['n'], { error: 'n: whole numbers, 0 or more, as n = 3, 5, 8' }],
    ['n =', ['n'], { error: 'n: whole numbers, 0 or more, as n = 3, 5, 8' }],
    ['k = 3', ['n', 'm'], { error: 'the program takes no input k; it takes n, m' }],
    ['n = 3', ['n', 'm'], { error: 'give values for m' }],
    ['', ['n'], { error: 'give values for n' }],
    ['anything at all', [], { sizes: {} }],
  ];
  for (const [text, names, expected] of cases) assert.deepEqual(parseSizes(text, names), expected, `${text} / ${names}`);
});

test('buildSpecification: members in order, weights above 0, gates only when given', () => {
  const reference = 'input uint n;\nqubit[n] q;\n';
  const form = {
    reference, names: ['n'], task: 'prepares', sizes: 'n = 3, 5', gates: ' H,  cx ', connectivity: 'line',
    weights: { depth: '1', two_qubit: '0.1', t_count: '0', gates: '' }, axes: ['two_qubit', 'depth'],
  };
  const { spec } = buildSpecification(form);
  assert.deepEqual(Object.keys(spec), ['name', 'task', 'reference', 'inputs', 'connectivity', 'cost', 'axes', 'gates']);
  assert.deepEqual(spec, {
    name: 'caldra', task: 'prepares', reference, inputs: { n: [3, 5] }, connectivity: 'line',
    cost: { depth: 1, two_qubit: 0.1 }, axes: ['two_qubit', 'depth'], gates: ['h', 'cx'],
  });
  assert.equal('gates' in buildSpecification({ ...form, gates: ' , ' }).spec, false);
  assert.deepEqual(buildSpecification({ ...form, weights: { depth: 0, gates: '0' } }),
    { error: 'give a weight above 0 to at least one measure of the cost' });
  assert.deepEqual(buildSpecification({ ...form, sizes: 'n = x' }), { error: 'n: whole numbers, 0 or more, as n = 3, 5, 8' });
  assert.deepEqual(buildSpecification({ ...form, reference: 'qubit q;', names: [] }).spec.inputs, {});
});

test('authorOf: the engine, a person, an assistant with or without a name, an agent', () => {
  assert.deepEqual(authorOf('mutate'), { kind: 'engine', name: 'the blind search' });
  assert.deepEqual(authorOf('person'), { kind: 'person' });
  assert.deepEqual(authorOf('reference'), { kind: 'person' });
  assert.deepEqual(authorOf('model: qwen'), { kind: 'assistant', name: 'qwen' });
  assert.deepEqual(authorOf('model:  x y'), { kind: 'assistant', name: 'x y' });
  assert.deepEqual(authorOf('model'), { kind: 'assistant' });
  assert.deepEqual(authorOf('model: '), { kind: 'assistant' });
  assert.deepEqual(authorOf('scout-7'), { kind: 'agent', name: 'scout-7' });
});

test('outcomeText: each outcome its line and class; costs to three decimals', () => {
  assert.deepEqual(outcomeText({ duplicate: true, improvement: false }, 'W'), { text: 'W: seen before, not evaluated again', cls: 'bad' });
  assert.deepEqual(outcomeText({ duplicate: false, kept: 'e3', improvement: true, evaluation: { verified: true, cost: 2.12345 } }, 'W'),
    { text: 'W: kept as e3, cheaper than every generator before it (cost 2.123)', cls: 'ok' });
  assert.deepEqual(outcomeText({ duplicate: false, kept: 'e3', improvement: false, evaluation: { verified: true, cost: 7 } }, 'W'),
    { text: 'W: kept as e3, the best of its cell (cost 7)', cls: 'ok' });
  assert.deepEqual(outcomeText({ duplicate: false, improvement: false, evaluation: { verified: true, cost: 1.5 } }, 'W'),
    { text: 'W: verified (cost 1.5), but its cell already holds one as cheap', cls: '' });
  assert.deepEqual(outcomeText({ duplicate: false, improvement: false, evaluation: { verified: false, failure: 'at n = 3: x' } }, 'W'),
    { text: 'W: not verified: at n = 3: x', cls: 'bad' });
  assert.deepEqual(outcomeText({ duplicate: false, improvement: false, evaluation: { verified: false } }, 'W'),
    { text: 'W: not verified: it did not read', cls: 'bad' });
  assert.equal(costText(0.1 + 0.2), '0.3');
  assert.equal(costText(null), '—');
});

test('the map: scales of the cells (at least 1) with headroom, ticks a quarter apart, the best on top', () => {
  const s = mapScales([{ axes: [4, 10] }, { axes: [2, 0] }]);
  assert.equal(s.X, 4 * 1.15);
  assert.equal(s.Y, 10 * 1.15);
  assert.equal(s.x(0), 34);
  assert.equal(s.x(s.X), 308);
  assert.equal(s.y(0), 164);
  assert.ok(Math.abs(s.y(s.Y) - 22) < 1e-9);
  assert.deepEqual(s.xTicks, [0, 2, 4]);
  assert.deepEqual(s.yTicks, [0, 3, 6, 9]);
  const empty = mapScales([]);
  assert.equal(empty.X, 1.15);
  assert.deepEqual(ticks(1.15), [0, 1]);
  const summary = {
    axes: ['two_qubit', 'depth'], best: { id: 'e2' },
    cells: [{ id: 'e2', proposer: 'mutate', cost: 3, axes: [1, 2] }, { id: 'e0', proposer: 'reference', cost: 5, axes: [2, 3] },
      { id: 'e1', proposer: 'model: m', cost: 4, axes: [3, 1] }, { id: 'e3', proposer: 'person', cost: 6, axes: [0, 4] }],
  };
  assert.equal(pointKind(summary.cells[3], 'e2'), 'person');
  const svg = archiveMap({ summary, selected: 'e1' });
  assert.equal(svg.getAttribute('aria-label'), 'The archive: 4 cells by two-qubit gates and depth');
  const points = svg.querySelectorAll('.ca-pt');
  assert.deepEqual(points.map((p) => p.getAttribute('data-id')), ['e1', 'e3', 'e0', 'e2']);
  assert.deepEqual(points.map((p) => p.classList.contains('ca-sel')), [true, false, false, false]);
  assert.equal(points[2].querySelector('.ca-ring').getAttribute('r'), '6');
  assert.equal(points[3].getAttribute('aria-label'), 'e2, by mutate: cost 3, 1 and 2');
});

test('points stacked at one two-qubit count take only their own clicks', () => {
  // Eight cells at two-qubit count 4, depths 20 to 27: a few map units apart.
  const cells = Array.from({ length: 8 }, (_, i) => ({ id: `e${i}`, proposer: 'mutate', cost: i, axes: [4, 20 + i] }));
  const chosen = [];
  const svg = archiveMap({ summary: { axes: ['two_qubit', 'depth'], cells }, onSelect: (id) => chosen.push(id) });
  const hits = svg.querySelectorAll('.ca-hit').map((c) => ['cx', 'cy', 'r'].map((a) => Number(c.getAttribute(a))));
  hits.forEach(([x1, y1, r1], i) => hits.slice(i + 1).forEach(([x2, y2, r2]) => {
    assert.ok(Math.hypot(x1 - x2, y1 - y2) >= r1 + r2 - 1e-9, `hit circles ${i} and another overlap`);
  }));
  // The map in its own units on screen: a click falls to the point nearest to it, whichever
  // group the browser gives it to.
  svg.getScreenCTM = () => ({ inverse: () => null });
  svg.createSVGPoint = () => ({ x: 0, y: 0, matrixTransform() { return { x: this.x, y: this.y }; } });
  const points = svg.querySelectorAll('.ca-pt');
  points.forEach((point, i) => {
    const [x, y] = hits[i];
    const neighbour = points[(i + 1) % points.length];
    neighbour.dispatch('click', { clientX: x, clientY: y + 0.4 });
    assert.equal(chosen.at(-1), point.getAttribute('data-id'));
  });
  // Without a screen position the point clicked is the one chosen.
  delete svg.getScreenCTM;
  points[3].dispatch('click', {});
  assert.equal(chosen.at(-1), points[3].getAttribute('data-id'));
});

// 94 keys, and 12 that say the archive's proposers, strengths and notes in the page's words.
test('the workbench area holds its 106 keys in both locales', () => {
  for (const locale of ['en', 'zh-CN']) {
    const keys = Object.keys(TABLES[locale].workbench).filter((k) => k !== '_meta');
    assert.equal(keys.length, 106, locale);
    assert.ok(keys.every((k) => k.startsWith('workbench.')));
  }
});

// An engine that keeps a small archive and answers like the desktop's commands.
function fakeEngine({ failSearchAt = -1 } = {}) {
  const calls = [];
  let evaluations = 0;
  let duplicates = 0;
  const entries = [];
  const answer = (extra) => {
    const cells = entries.map((e) => ({ id: e.id, proposer: e.proposer, cost: e.cost, axes: e.axes }));
    return {
      archive: { spec: 'abcdef0123456789', entries: entries.map((e) => ({ ...e })), cells: {}, stats: { evaluations, duplicates, kept: entries.length } },
      summary: {
        axes: ['two_qubit', 'depth'], stats: { evaluations, verified: entries.length, kept: entries.length, improvements: 0 },
        reference: cells[0] ?? null, best: cells[0] ? { ...cells[0], strength: 'state' } : null, cells,
      },
      ...extra,
    };
  };
  return {
    calls,
    async discoverStart(spec) {
      calls.push(['start', spec]);
      evaluations = 1;
      entries.push({ id: 'e0', proposer: 'reference', cost: 5, axes: [2, 3], strength: 'state', source: spec.reference });
      return answer({});
    },
    async discoverSearch(spec, archive, seed, n) {
      calls.push(['search', seed, n]);
      if (calls.filter((c) => c[0] === 'search').length === failSearchAt) throw new Error('the pool stopped');
      evaluations += n;
      duplicates += 2;
      return answer({ kept: [] });
    },
    async discoverSubmit(spec, archive, source, parent, proposer, note) {
      calls.push(['submit', source, parent, proposer, note]);
      duplicates += 1;
      return answer({ outcome: { duplicate: true, improvement: false } });
    },
  };
}

const GENERATOR = 'OPENQASM 3.0;\ninput uint n;\nqubit[n] q;\nh q[0];\n';
const settle = () => new Promise((r) => setTimeout(r, 0));

test('Start, two Search ×100 with seeds that continue, a log of at most 12 lines, the state stored', async () => {
  const storage = memoryStorage();
  const engine = fakeEngine();
  const wb = workbenchPanel({ engine, draft: () => GENERATOR, storage, features: { on: () => false } });
  await wb.start();
  const [, spec] = engine.calls[0];
  assert.deepEqual(spec.inputs, { n: [3, 5, 8] });
  assert.deepEqual(spec.gates, ['h', 'cx']);
  assert.deepEqual(spec.cost, { depth: 1, two_qubit: 0.1 });
  const log = wb.node.querySelector('#ca-wb-log');
  assert.equal(log.children[0].textContent, 'Started: the reference is e0, cost 5.');
  await wb.searchMore();
  await wb.searchMore();
  const seeds = engine.calls.filter((c) => c[0] === 'search').map((c) => [c[1], c[2]]);
  // Seed = evaluations + duplicates + 1 before each round of 25.
  assert.deepEqual(seeds, [[2, 25], [29, 25], [56, 25], [83, 25], [110, 25], [137, 25], [164, 25], [191, 25]]);
  assert.equal(log.children[0].textContent, 'The blind search: 100 edits judged, 0 kept.');
  for (let i = 0; i < 15; ++i) await wb.submitDraft();
  assert.equal(log.children.length, LOG_LINES);
  assert.equal(log.children[0].textContent, 'Your program: seen before, not evaluated again');
  assert.equal(JSON.parse(storage.getItem(WORKBENCH_KEY)).spec.name, 'caldra');
  assert.ok(wb.node.querySelector('#ca-wb-stats').textContent.startsWith('201 evaluated, 1 verified, 1 kept, 0 improvements. Best e0'));
});

test('Start refuses a bad form in the statistics line with its message as it stands, and sends nothing', async () => {
  const engine = fakeEngine();
  const two = workbenchPanel({ engine, draft: () => 'input uint n;\ninput uint m;\nqubit q;\n', storage: memoryStorage() });
  two.node.querySelector('#ca-wb-sizes').value = '3, 5, 8';
  await two.start();
  assert.equal(two.node.querySelector('#ca-wb-stats').textContent, 'name each input: n = 3, 5; m = 3, 5');
  const one = workbenchPanel({ engine, draft: () => GENERATOR, storage: memoryStorage() });
  // An input's name keeps its case.
  one.node.querySelector('#ca-wb-sizes').value = '2.5';
  await one.start();
  assert.equal(one.node.querySelector('#ca-wb-stats').textContent, 'n: whole numbers, 0 or more, as n = 3, 5, 8');
  one.node.querySelector('#ca-wb-sizes').value = 'n = 3';
  for (const input of one.node.querySelectorAll('.ca-wb-w')) input.value = '0';
  await one.start();
  assert.equal(one.node.querySelector('#ca-wb-stats').textContent, 'give a weight above 0 to at least one measure of the cost');
  assert.equal(engine.calls.length, 0);
});

test('a failed round keeps the rounds before it and says why', async () => {
  const engine = fakeEngine({ failSearchAt: 3 });
  const wb = workbenchPanel({ engine, draft: () => GENERATOR, storage: memoryStorage(), features: { on: () => false } });
  await wb.start();
  await wb.searchMore();
  assert.equal(wb.node.querySelector('#ca-wb-log').children[0].textContent, 'The search stopped: the pool stopped');
  assert.ok(wb.node.querySelector('#ca-wb-stats').textContent.startsWith('51 evaluated'));
});

test("the model's ideas go in as text: markup in an idea is logged literally", async () => {
  const engine = fakeEngine();
  const found = [];
  const model = { name: 'm', propose: async () => [{ idea: '<img src=x onerror=alert(1)>', qasm: GENERATOR }] };
  const wb = workbenchPanel({ engine, draft: () => GENERATOR, storage: memoryStorage(), model, found: { flag: (f) => found.push(f) } });
  await wb.start();
  await wb.ask();
  const submit = engine.calls.find((c) => c[0] === 'submit');
  assert.deepEqual(submit.slice(2), ['e0', 'model: m', '<img src=x onerror=alert(1)>']);
  const line = wb.node.querySelector('#ca-wb-log').children[0];
  assert.equal(line.textContent, '<img src=x onerror=alert(1)>: seen before, not evaluated again');
  assert.equal(line.querySelectorAll('img').length, 0);
  const none = workbenchPanel({ engine, draft: () => GENERATOR, storage: memoryStorage() });
  await none.start();
  await none.ask();
  assert.equal(none.node.querySelector('#ca-wb-log').children[0].textContent,
    'Ask the model needs one: connect it under “Model…” in the Assistant.');
  // Exploring on my own: the model is asked nothing until that ends.
  let asked = 0;
  let own = true;
  const counting = { name: 'm', propose: async () => { asked += 1; return []; } };
  const paused = workbenchPanel({ engine, draft: () => GENERATOR, storage: memoryStorage(), model: counting, paused: () => own });
  await paused.start();
  await paused.ask();
  assert.equal(asked, 0);
  assert.equal(paused.node.querySelector('#ca-wb-log').children[0].textContent,
    'You are exploring on your own: the model waits until you end that under Versions.');
  own = false;
  await paused.ask();
  assert.equal(asked, 1);
});

test('a stored archive is taken up again with a search of 0 evaluations', async () => {
  const storage = memoryStorage();
  const engine = fakeEngine();
  const first = workbenchPanel({ engine, draft: () => GENERATOR, storage });
  await first.start();
  const again = workbenchPanel({ engine, draft: () => GENERATOR, storage });
  await settle();
  assert.deepEqual(engine.calls.at(-1), ['search', 1, 0]);
  assert.equal(again.node.querySelector('#ca-wb-log').children[0].textContent, 'Taken up again: 1 evaluated so far.');
  assert.equal(again.node.querySelector('#ca-wb-sizes').value, 'n = 3, 5, 8');
  assert.equal(again.node.querySelector('#ca-wb-gates').value, 'h, cx');
});

// An engine whose archive holds a chain e0 <- e1 <- e2, each in a cell of its own.
function chainEngine() {
  const calls = [];
  const entries = [
    { id: 'e0', proposer: 'reference', cost: 5, axes: [2, 3], strength: 'state', source: 'ref', note: 'the reference the specification brought' },
    { id: 'e1', parent: 'e0', proposer: 'mutate', cost: 4, axes: [1, 3], strength: 'state', source: 'one', sealed: {} },
    { id: 'e2', parent: 'e1', proposer: 'model: m', cost: 3, axes: [1, 1], strength: 'random', source: 'two' },
  ];
  const answer = (extra) => ({
    archive: { spec: '0123456789abcdef', entries, cells: {}, stats: { evaluations: 3, duplicates: 0 } },
    summary: {
      axes: ['two_qubit', 'depth'], stats: { evaluations: 3, verified: 3, kept: 3, improvements: 2 },
      reference: entries[0], best: entries[2], cells: entries.map(({ id, proposer, cost, axes }) => ({ id, proposer, cost, axes })),
    },
    ...extra,
  });
  return {
    calls,
    async discoverStart() { return answer({}); },
    async discoverSubmit(spec, archive, source, parent) {
      calls.push([source, parent]);
      return answer({ outcome: { duplicate: true, improvement: false } });
    },
  };
}

test('an entry: its title, check, lineage; Open in editor keeps the choice; a submission names it as parent once edited', async () => {
  const engine = chainEngine();
  let draft = GENERATOR;
  const applied = [];
  const choices = [];
  const wb = workbenchPanel({
    engine, draft: () => draft, storage: memoryStorage(), features: { on: () => false },
    apply: async (...args) => applied.push(args), onChoice: (c) => choices.push(c),
  });
  await wb.start();
  const map = wb.node.querySelector('#ca-wb-map');
  map.querySelector('[data-id=e2]').dispatch('click');
  assert.equal(wb.node.querySelector('.ca-cand-title').textContent, 'e2 · cost 3 · two-qubit gates 1, depth 1');
  assert.equal(wb.node.querySelector('.ca-badge.ok').textContent, 'checked by random');
  assert.deepEqual(wb.node.querySelector('.ca-wb-chain').children.map((c) => c.textContent), ['e2 model: m', '← e1 mutate', '← e0 reference']);
  assert.deepEqual(map.querySelectorAll('.ca-sel').map((p) => p.getAttribute('data-id')), ['e2']);
  wb.node.querySelector('.ca-wb-chain').children[1].dispatch('click');
  assert.equal(wb.node.querySelector('.ca-badge.ok').textContent, 'checked by state, sealed');
  await wb.node.querySelector('#ca-wb-open').dispatch('click');
  assert.deepEqual(applied[0], ['one', 'e1 from the Workbench (mutate).', { kind: 'engine', name: 'the blind search' }]);
  assert.deepEqual(choices, [{ kind: 'workbench', k: 3, picked: 1, best: 0 }]);
  draft = 'one';
  await wb.submitDraft();
  draft = 'one, edited';
  await wb.submitDraft();
  assert.deepEqual(engine.calls, [['one', null], ['one, edited', 'e1']]);
});

test('Try without that rule loosens the form: a gate joins the list, a line rule becomes any pair', async () => {
  const aberrant = (broke) => ({
    async discoverStart() { return chainEngine().discoverStart(); },
    async discoverSubmit() {
      const a = await chainEngine().discoverSubmit('', '', '', null);
      return { ...a, outcome: { duplicate: false, improvement: false, evaluation: { verified: false, failure: 'at n = 3: x', aberration: { rule: 'at n = 3: x', broke, cost: 2, axes: [1, 2], strength: 'state' } } } };
    },
  });
  const flagged = [];
  const wb = workbenchPanel({ engine: aberrant({ kind: 'gates', gate: 't' }), draft: () => GENERATOR, storage: memoryStorage(), found: { flag: (f) => flagged.push(f) } });
  await wb.start();
  await wb.submitDraft();
  const line = wb.node.querySelector('#ca-wb-log').children[0];
  assert.equal(line.getAttribute('class'), 'find');
  assert.equal(line.querySelector('span').textContent, 'Your program: an aberration. It breaks only one rule (at n = 3: x); without it, it would be verified (state) at cost 2, two-qubit gates 1, depth 2. The rule may be worth revising. ');
  assert.deepEqual({ kind: flagged[0].kind, title: flagged[0].title, where: flagged[0].where }, { kind: 'aberration', title: 'Your program: it uses t', where: 'Workbench' });
  line.querySelector('.ca-wb-try').dispatch('click');
  assert.equal(wb.node.querySelector('#ca-wb-gates').value, 'h, cx, t');
  const line2 = workbenchPanel({ engine: aberrant({ kind: 'connectivity' }), draft: () => GENERATOR, storage: memoryStorage() });
  line2.node.querySelector('#ca-wb-conn').value = 'line';
  await line2.start();
  await line2.submitDraft();
  line2.node.querySelector('#ca-wb-log').children[0].querySelector('.ca-wb-try').dispatch('click');
  assert.equal(line2.node.querySelector('#ca-wb-conn').value, 'all');
  assert.equal(line2.node.querySelector('#ca-wb-stats').textContent,
    'The specification now lets a gate join any pair. This archive was built under the old rule; start a new one to search under the new.');
});

// What discover_novelty answers for an entry: the novelty document with "entry" and "inputs".
const noveltyOf = (id, novelty) => ({
  ok: true, qubits: 4, compared: 7, nearest: { name: 'e0 (reference)', distance: novelty }, novelty, rediscovers: [],
  unasked: [{ measure: 'depth', candidate: 3, reference: 5 }], entry: id, inputs: { n: 4 },
});

test('an entry shows its novelty figure; a kept submission logs it and flags one far from the rest; a failure says why', async () => {
  const asked = [];
  const engine = {
    ...chainEngine(),
    async discoverNovelty(spec, archive, id) {
      asked.push([spec.name, archive.spec, id]);
      if (id === 'e0') throw new Error('e0: no such entry');
      return noveltyOf(id, id === 'e2' ? 0.8 : 0.25);
    },
    async discoverSubmit() {
      const a = await chainEngine().discoverSubmit('', '', '', null);
      return { ...a, outcome: { duplicate: false, kept: 'e2', improvement: true, evaluation: { verified: true, cost: 3 } } };
    },
  };
  const flagged = [];
  const wb = workbenchPanel({ engine, draft: () => GENERATOR, storage: memoryStorage(), found: { flag: (f) => flagged.push(f) } });
  await wb.start();
  wb.node.querySelector('#ca-wb-map').querySelector('[data-id=e1]').dispatch('click');
  await settle();
  assert.deepEqual(asked, [['caldra', '0123456789abcdef', 'e1']]);
  const box = wb.node.querySelector('#ca-wb-novelty');
  assert.equal(box.querySelector('.ca-badge').textContent, 'new: 0.25 from the nearest (e0 (reference))');
  assert.deepEqual(box.querySelectorAll('.ca-note').map((p) => p.textContent), [
    'Its gates and their order are 0.25 from e0 (reference), the nearest of the 7 programs compared (0 built alike, 1 nothing shared). A reason to look, not a claim that nobody has built it.',
    'Better than the reference on what the cost does not weigh: depth 3 against 5.',
  ]);

  await wb.submitDraft();
  const log = wb.node.querySelector('#ca-wb-log');
  assert.equal(log.children[0].textContent, 'e2: new: 0.80 from the nearest (e0 (reference)).');
  assert.equal(log.children[0].getAttribute('class'), 'find');
  assert.equal(log.children[1].textContent, 'Your program: kept as e2, cheaper than every generator before it (cost 3)');
  assert.deepEqual({ kind: flagged[0].kind, title: flagged[0].title, source: flagged[0].source },
    { kind: 'novel', title: 'e2 (Your program): new: 0.80 from the nearest (e0 (reference))', source: 'two' });

  wb.node.querySelector('#ca-wb-map').querySelector('[data-id=e0]').dispatch('click');
  await settle();
  assert.equal(wb.node.querySelector('#ca-wb-novelty').textContent, 'e0: no such entry');
  assert.equal(wb.node.querySelector('#ca-wb-novelty').querySelectorAll('.ca-badge').length, 0);
});

test('proposers, strengths and notes in Chinese; in English as the archive writes them', async () => {
  const { proposerWords, strengthWords, noteWords } = await import('../../src/workbench/words.js');
  const { translateIn } = await import('../../src/translate.js');
  const zh = { tr: (key, values) => translateIn('zh-CN', key, values), inEnglish: false };
  const cases = [
    [proposerWords, 'reference', '参考程序'], [proposerWords, 'mutate', '盲搜索'], [proposerWords, 'person', '你'],
    [proposerWords, 'model: qwen', '模型“qwen”'], [proposerWords, 'model', '模型'], [proposerWords, 'agent-7', 'agent-7'],
    [strengthWords, 'tableau', '稳定子表'], [strengthWords, 'random', '随机输入'], [strengthWords, 'odd', 'odd'],
    [noteWords, 'the reference the specification brought', '规格带来的参考程序'], [noteWords, 'fold the ladder', '想法“fold the ladder”'],
    [noteWords, '', ''],
  ];
  for (const [say, given, chinese] of cases) {
    assert.equal(say(given, zh), chinese, given);
    assert.equal(say(given, { inEnglish: true }), given, given);
  }
});

// The log shows an engine's backquoted name as code, and says a known construction once, not
// again with every entry kept after it.
test('the log shows backquoted names as code and does not repeat the same novelty reading', async () => {
  let kept = 1;
  const engine = {
    ...chainEngine(),
    async discoverNovelty() {
      return { ok: true, rediscovers: [{ name: 'GHZ, by a chain of CNOTs', route: 'the same construction', how: 'exact', prepares: true }] };
    },
    async discoverSubmit() {
      const a = await chainEngine().discoverSubmit('', '', '', null);
      kept += 1;
      return { ...a, outcome: { duplicate: false, kept: `e${kept}`, improvement: false, evaluation: { verified: false, failure: 'at n = 3: it uses `t`', aberration: { rule: 'at n = 3: it uses `t`', broke: { kind: 'gates', gate: 't' }, cost: 2, axes: [1, 2], strength: 'state' } } } };
    },
  };
  const wb = workbenchPanel({ engine, draft: () => GENERATOR, storage: memoryStorage() });
  await wb.start();
  await wb.submitDraft();
  await wb.submitDraft();
  const lines = wb.node.querySelector('#ca-wb-log').children.map((li) => li.textContent);
  assert.equal(lines.filter((l) => l.includes('GHZ, by a chain of CNOTs')).length, 1, lines.join(' | '));
  const aberration = wb.node.querySelector('#ca-wb-log').children.find((li) => li.textContent.includes('aberration'));
  assert.ok(aberration && !aberration.textContent.includes('`'), aberration?.textContent);
  assert.equal(aberration.querySelector('code')?.textContent, 't');
});
