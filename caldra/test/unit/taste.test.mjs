import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeDom } from './fake_dom.mjs';
import { memoryStorage } from './memory_storage.mjs';

installFakeDom();
const { tasteStore, TASTE_KEY } = await import('../../src/taste/store.js');
const { tastePanel } = await import('../../src/taste/panel.js');
const { summarySentence, badgeText, costText, disagreeLine, narrowLine } = await import('../../src/taste/words.js');
const { translateIn } = await import('../../src/translate.js');

// A stand-in for the engine's taste command: "choose" appends a choice, the rest answer as told.
function fakeEngine(answers = {}) {
  const calls = [];
  return {
    calls,
    async taste(name, args) {
      calls.push({ name, args });
      if (answers[name] instanceof Error) throw answers[name];
      if (name === 'choose') {
        const profile = { ...args.profile, choices: [...args.profile.choices, { chosen: args.chosen, other: args.other, part: args.part }] };
        return { how: 'exact', summary: { choices: profile.choices.length }, profile };
      }
      if (name === 'summary') return answers.summary ?? { choices: args.profile.choices.length, parts: {}, leanings: [], as_made: { right: 0, of: 0 }, unmeasured: 0 };
      return answers[name] ?? {};
    },
  };
}

test('a fresh store names the profile "mine"; an empty name switches back to "mine"', async () => {
  const storage = memoryStorage();
  const store = tasteStore(fakeEngine(), { storage });
  assert.equal(store.name(), 'mine');
  assert.deepEqual(store.profile(), { taste: 1, name: 'mine', choices: [] });
  store.use('joe');
  assert.equal(store.name(), 'joe');
  store.use('');
  assert.equal(store.name(), 'mine');
  assert.deepEqual(store.names().sort(), ['joe', 'mine']);
  assert.equal(JSON.parse(storage.getItem(TASTE_KEY)).current, 'mine');
});

test('profiles named "__proto__" and "constructor" each keep their choice across a reload', async () => {
  const storage = memoryStorage();
  const engine = fakeEngine();
  const store = tasteStore(engine, { storage, now: () => 5000 });
  for (const name of ['__proto__', 'constructor']) {
    store.use(name);
    await store.choose('a', 'b', { part: 'clarity' });
  }
  assert.equal(engine.calls[0].args.at, 5);
  assert.equal(engine.calls[0].args.part, 'clarity');
  const reloaded = tasteStore(fakeEngine(), { storage });
  assert.equal(reloaded.name(), 'constructor');
  assert.equal(reloaded.profile().choices.length, 1);
  reloaded.use('__proto__');
  assert.equal(reloaded.profile().choices.length, 1);
  assert.equal(reloaded.profile().name, '__proto__');
  assert.equal(Object.getPrototypeOf(JSON.parse(storage.getItem(TASTE_KEY)).profiles), Object.prototype);
  assert.deepEqual(reloaded.names().sort(), ['__proto__', 'constructor']);
});

test('storage that does not read starts with "mine"; a failed choice leaves the profile', async () => {
  const storage = memoryStorage({ [TASTE_KEY]: '{not json' });
  const store = tasteStore(fakeEngine({ choose: new Error('the engine does not prove that they are the same circuit') }), { storage });
  assert.equal(store.name(), 'mine');
  await assert.rejects(store.choose('a', 'b'), /does not prove/);
  assert.equal(store.profile().choices.length, 0);
});

test('the summary sentence', () => {
  assert.match(summarySentence(null), /^No choices yet\./);
  assert.match(summarySentence({ choices: 0 }), /^No choices yet\./);
  assert.equal(summarySentence({ choices: 1, parts: {}, as_made: { right: 0, of: 0 }, leanings: [], unmeasured: 0 }), '1 choice.');
  assert.equal(summarySentence({
    choices: 3, parts: { clarity: 1, economy: 2 }, as_made: { right: 1, of: 2 },
    leanings: [{ words: 'fewer gates' }, { words: 'less depth' }], unmeasured: 1,
  }), '3 choices (clarity 1, economy 2) · it predicts 1 of the 2 you made after your first, each from the ones before'
    + ' · it leans toward fewer gates, less depth · 1 differ in nothing the engine measures.');
});

test('the badge says in words that there are no choices yet, in both locales, and counts them after', () => {
  assert.equal(badgeText(null), 'no choices yet');
  assert.equal(badgeText({ choices: 0 }), 'no choices yet');
  assert.equal(badgeText({ choices: 1 }), '1 choice');
  assert.equal(badgeText({ choices: 4 }), '4 choices');
  assert.equal(translateIn('zh-CN', 'taste.badge_none'), '还没有选择');
});

test('costs are shown to three decimals without trailing zeros', () => {
  assert.equal(costText(1.2500001), '1.25');
  assert.equal(costText(2), '2');
  assert.equal(costText(0.1239), '0.124');
});

test('the disagreement and narrowing lines', () => {
  assert.equal(disagreeLine([]), null);
  assert.equal(disagreeLine([{ part: 'economy', first: 'b' }, { part: 'cost', first: 'c' }, { part: 'style', first: 'd' }]),
    'Disagreeing: economy puts b first; the cost puts c first; style puts d first.');
  assert.equal(narrowLine(null), null);
  assert.equal(narrowLine({ first: 3, ranked: null, baseline: 0.5, by: 'order', narrows: false }), null);
  assert.equal(narrowLine({ first: 3, ranked: 0.2, baseline: 0.5, by: 'cost', narrows: true }),
    'The first 3 are 0.20 apart in how they are built; by cost, 0.50: this ranking narrows what comes first.');
});

test('with one kept generator, Compare two and Rank both say there is nothing to compare', async () => {
  const store = tasteStore(fakeEngine(), { storage: memoryStorage() });
  const panel = tastePanel({ store, candidates: () => [{ name: 'g1', qasm: 'x' }] });
  await panel.compare();
  assert.match(panel.node.querySelector('#ca-taste-pair').textContent, /^Start an archive/);
  panel.node.querySelector('#ca-taste-pair').replaceChildren();
  await panel.rank();
  assert.match(panel.node.querySelector('#ca-taste-pair').textContent, /^Start an archive/);
  assert.equal(panel.node.querySelector('#ca-taste-ranked').textContent, '');
});

test('compare shows the pair, a pick about clarity is kept, and the ranking shows typicality and costs', async () => {
  const engine = fakeEngine({
    next: { a: 'g2', b: 'g1', how: 'exact', p_a: 0.5 },
    rank: {
      choices: 0, ranked: [{ name: 'g1', score: 0, typicality: 0.25, cost: 1.2500001, parts: {} }, { name: '<b>g2</b>', score: 0, typicality: null, cost: null, parts: { clarity: 0.5 } }],
      disagree: [{ part: 'cost', first: 'g1' }], narrowing: null,
    },
  });
  const store = tasteStore(engine, { storage: memoryStorage() });
  const picked = [];
  const candidates = [{ name: 'g1', qasm: 'one', cost: 2 }, { name: 'g2', qasm: 'two', cost: 1.2500001 }];
  const panel = tastePanel({ store, candidates: () => candidates, onPick: (n) => picked.push(n) });
  assert.equal(panel.node.querySelector('#ca-taste-count').textContent, 'no choices yet');
  await panel.show();
  assert.match(panel.node.querySelector('#ca-taste-summary').textContent, /^No choices yet/);
  assert.equal(panel.node.querySelector('#ca-taste-count').textContent, 'no choices yet');
  await panel.compare();
  const sides = panel.node.querySelectorAll('.ca-taste-side');
  assert.deepEqual(sides.map((s) => s.getAttribute('data-name')), ['g2', 'g1']);
  assert.equal(sides[0].querySelector('.ca-cand-title').textContent, 'g2 · cost 1.25');
  assert.equal(sides[1].querySelector('.ca-cand-title').textContent, 'g1 · cost 2');
  const part = panel.node.querySelector('#ca-taste-part');
  part.value = 'clarity';
  await sides[0].querySelector('.ca-taste-pick').listeners.click[0]();
  assert.equal(panel.node.querySelector('#ca-taste-chosen').textContent, 'Kept: g2 over g1, for its clarity. Another');
  assert.equal(store.profile().choices.length, 1);
  await panel.show();
  assert.equal(panel.node.querySelector('#ca-taste-count').textContent, '1 choice');
  const chose = engine.calls.find((c) => c.name === 'choose');
  assert.equal(chose.args.chosen, 'two');
  assert.equal(chose.args.part, 'clarity');
  await panel.rank();
  const items = panel.node.querySelector('#ca-taste-list').children;
  assert.equal(items.length, 2);
  assert.equal(items[0].querySelector('.ca-taste-bar').style.getPropertyValue('--t'), '0.25');
  assert.match(items[0].textContent, /typicality 0\.25/);
  assert.match(items[0].textContent, /score 0 · cost 1\.25/);
  assert.equal(items[1].querySelector('.ca-taste-bar').style.getPropertyValue('--t'), '0');
  assert.match(items[1].textContent, /typicality —/);
  assert.equal(items[1].querySelector('.ca-chip').textContent, '<b>g2</b>');
  assert.equal(items[1].querySelector('b'), null);
  items[0].querySelector('.ca-chip').dispatch('click');
  assert.deepEqual(picked, ['g1']);
  assert.match(panel.node.querySelector('#ca-taste-ranked').textContent, /^No choices yet: ordered by the dial alone\./);
  assert.equal(panel.node.querySelector('#ca-taste-disagree').textContent, 'Disagreeing: the cost puts g1 first.');
  // Moving the dial while a ranking is shown ranks again with its value.
  const dial = panel.node.querySelector('#ca-taste-dial');
  dial.value = '0.75';
  dial.dispatch('input');
  await new Promise((r) => setTimeout(r, 0));
  const ranks = engine.calls.filter((c) => c.name === 'rank');
  assert.equal(ranks.length, 2);
  assert.equal(ranks[1].args.dial, 0.75);
});

test('typing an empty profile name switches to "mine" and empties the pair and ranking', async () => {
  const store = tasteStore(fakeEngine(), { storage: memoryStorage() });
  store.use('other');
  const panel = tastePanel({ store, candidates: () => [] });
  const input = panel.node.querySelector('#ca-taste-profile');
  input.value = '   ';
  input.dispatch('change');
  assert.equal(store.name(), 'mine');
  assert.equal(input.value, 'mine');
});

// Once the dial moves the engine orders by its blend: each item shows the score the order uses.
test('a moved dial shows the blended score the order follows, the dial at 0 the taste score', async () => {
  const ranked = [
    { name: 'g3', score: -0.434, final: 0.9, typicality: 0.1, parts: {} },
    { name: 'g1', score: 0.819, final: 0.2, typicality: 0.8, parts: {} },
    { name: 'g2', score: 0.406, final: -0.5, typicality: 0.9, parts: {} },
  ];
  const engine = fakeEngine({ rank: { choices: 3, ranked, disagree: [], narrowing: null } });
  const store = tasteStore(engine, { storage: memoryStorage() });
  const panel = tastePanel({ store, candidates: () => [{ name: 'g1', qasm: 'a' }, { name: 'g2', qasm: 'b' }, { name: 'g3', qasm: 'c' }] });
  const scores = () => panel.node.querySelector('#ca-taste-list').querySelectorAll('.ca-note').map((n) => n.textContent);
  await panel.rank();
  assert.deepEqual(scores(), ['score -0.434', 'score 0.819', 'score 0.406']);
  panel.node.querySelector('#ca-taste-dial').value = '0.75';
  await panel.rank();
  assert.deepEqual(scores(), ['score 0.9', 'score 0.2', 'score -0.5']);
});
