import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeDom } from './fake_dom.mjs';

installFakeDom();
const { lineDistance, bestIndex } = await import('../../src/alternatives/measure.js');
const { galleryAtlas, atlasTicks } = await import('../../src/alternatives/atlas.js');
const { alternativesGallery } = await import('../../src/alternatives/gallery.js');

test('lineDistance: comments cut, blank lines dropped, the longest common subsequence kept', () => {
  assert.deepEqual(lineDistance('a\nb\nc\n', 'a\nc\n'), { changed: 1, of: 3 });
  assert.deepEqual(lineDistance('a // one\n\n  b\n', 'a\nb // two'), { changed: 0, of: 2 });
  assert.deepEqual(lineDistance('', ''), { changed: 0, of: 0 });
  assert.deepEqual(lineDistance('x\ny\n', 'y\nx\n'), { changed: 2, of: 2 });
  assert.deepEqual(lineDistance('a\nb\n', 'c\n'), { changed: 3, of: 2 });
  // A brute-force count of the longest common subsequence over every subset of short lists.
  const lcs = (x, y) => {
    let best = 0;
    for (let mask = 0; mask < 1 << x.length; ++mask) {
      const picked = x.filter((_, i) => mask & (1 << i));
      let j = 0;
      for (const line of y) if (j < picked.length && picked[j] === line) ++j;
      if (j === picked.length) best = Math.max(best, picked.length);
    }
    return best;
  };
  let seed = 11;
  const next = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed; };
  for (let trial = 0; trial < 200; ++trial) {
    const x = Array.from({ length: next() % 7 }, () => 'abc'[next() % 3]);
    const y = Array.from({ length: next() % 7 }, () => 'abc'[next() % 3]);
    const o = lcs(x, y);
    assert.deepEqual(lineDistance(x.join('\n'), y.join('\n')), { changed: x.length + y.length - 2 * o, of: Math.max(x.length, y.length) });
  }
});

test('bestIndex: T gates, then two-qubit gates, depth and gates; the earliest of equals; missing counts 0', () => {
  assert.equal(bestIndex([]), -1);
  assert.equal(bestIndex([{ t_count: 1 }, { t_count: 0, gates: 9 }]), 1);
  assert.equal(bestIndex([{ t_count: 0, two_qubit: 2 }, { t_count: 0, two_qubit: 1, depth: 9 }]), 1);
  assert.equal(bestIndex([{ depth: 3, gates: 2 }, { depth: 3, gates: 1 }, { depth: 3, gates: 1 }]), 1);
  assert.equal(bestIndex([{ gates: 2 }, {}, { gates: 0 }]), 1);
});

test('the atlas of candidates with no two-qubit gates has an x scale of 1.15', () => {
  assert.deepEqual(atlasTicks(1.15), [0, 1]);
  assert.deepEqual(atlasTicks(11.5), [0, 3, 6, 9]);
  const svg = galleryAtlas({ two_qubit: 0, depth: 2 }, [{ label: 'a', measures: { two_qubit: 0, depth: 1 } }]);
  assert.equal(svg.getAttribute('viewBox'), '0 0 320 176');
  assert.equal(svg.getAttribute('aria-label'), 'The draft and 1 alternatives by two-qubit gates and depth');
  const dot = svg.querySelector('.ca-dot');
  assert.equal(Number(dot.getAttribute('cx')), 34);
  assert.equal(Number(dot.getAttribute('cy')), 150 - (1 / 2.3) * 128);
  assert.equal(svg.querySelectorAll('.ca-pt[data-i]').length, 1);
});

const DRAFT = 'OPENQASM 3.0;\nqubit[2] q;\nh q[0];\nx q[1];\nx q[1];\ncx q[0], q[1];\n';
const LEAN = 'OPENQASM 3.0;\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\n';
const measuresOf = (text) => ({ ok: true, qubits: 2, gates: text.split(';').length - 3, two_qubit: 1, depth: 2, t_count: 0 });

function fakeEngine({ variants = [{ label: 'cancel x x', qasm: LEAN, changes: ['x and x cancel'], equivalence: { verdict: 'equivalent', how: 'exact', why: 'w' } }] } = {}) {
  return {
    lint: async (text) => (text.includes('nonsense') ? { ok: false, error: 'line 1: nonsense' } : { ok: true }),
    critique: async (text) => measuresOf(text),
    variants: async () => ({ candidates: variants }),
    equivalent: async (a, b) => (b.includes('z q') ? { verdict: 'different', how: 'exact', why: 'they differ on |00⟩' } : { verdict: 'equivalent', how: 'exact', why: '' }),
  };
}

const bodyText = (g) => g.node.querySelector('#ca-alt-body').textContent;

test('Improve: engine variants first, model rewrites after; equal texts once, the draft dropped, different ones refused', async () => {
  const model = {
    name: 'm',
    improve: async () => [{ idea: 'same as the engine', qasm: `${LEAN}\n` }, { idea: 'the draft', qasm: DRAFT },
      { idea: 'flip', qasm: `${LEAN}z q[0];\n` }, { idea: '', qasm: 'nonsense' }],
  };
  const g = alternativesGallery({ engine: fakeEngine(), draft: () => DRAFT, model });
  await g.improve();
  const cards = g.node.querySelector('#ca-cands').children;
  assert.equal(cards.length, 1);
  assert.equal(cards[0].querySelector('.ca-cand-title').textContent, 'cancel x x');
  assert.match(cards[0].textContent, /2 lines changed/);
  assert.equal(g.node.querySelector('#ca-alt-refused').textContent,
    'Not offered: flip: not the same circuit (they differ on |00⟩); a rewrite: does not parse: line 1: nonsense.');
});

test('Improve with no model says how to connect one; paused, it uses the engine alone and says so', async () => {
  let asked = 0;
  const model = { name: 'm', improve: async () => { asked += 1; return []; } };
  const none = alternativesGallery({ engine: fakeEngine({ variants: [] }), draft: () => DRAFT });
  await none.improve();
  assert.match(bodyText(none), /^Nothing to improve that the engine can check/);
  assert.match(bodyText(none), /Connect a model under “Model…” in the Assistant/);
  const paused = alternativesGallery({ engine: fakeEngine(), draft: () => DRAFT, model, paused: () => true });
  await paused.improve();
  assert.equal(asked, 0);
  assert.match(bodyText(paused), /You are exploring on your own: these are the engine’s alone\./);
  // The switch turned off: the note goes, the engine's candidates stay.
  const before = paused.node.querySelectorAll('.ca-cand').length;
  assert.ok(before > 0);
  paused.resumed();
  assert.doesNotMatch(bodyText(paused), /exploring on your own/);
  assert.equal(paused.node.querySelectorAll('.ca-cand').length, before);
});

test('Explore refuses while paused and without a model; an idea holding markup shows as text', async () => {
  const model = { name: 'm', explore: async () => [{ idea: '<img src=x onerror=alert(1)>', qasm: `${LEAN}z q[0];\n` }] };
  const paused = alternativesGallery({ engine: fakeEngine(), draft: () => DRAFT, model, paused: () => true });
  await paused.explore();
  assert.ok(paused.node.querySelector('#ca-alt-paused'));
  paused.resumed();
  assert.equal(paused.node.querySelector('#ca-alt-paused'), null);
  const none = alternativesGallery({ engine: fakeEngine(), draft: () => DRAFT });
  await none.explore();
  assert.ok(none.node.querySelector('#ca-alt-nomodel'));
  const g = alternativesGallery({ engine: fakeEngine(), draft: () => DRAFT, model });
  await g.explore();
  const card = g.node.querySelector('#ca-cand-0');
  assert.equal(card.querySelector('.ca-cand-title').textContent, '<img src=x onerror=alert(1)>');
  assert.equal(g.node.querySelector('img'), null);
  // A different circuit is the point of Explore: its badge is not marked bad.
  assert.equal(card.querySelector('.ca-cand-facts').children[0].getAttribute('class'), 'ca-badge');
});

test('Apply proposes with the note and author, and teaches the taste from the review', async () => {
  const chosen = [];
  const taste = { profile: () => ({ choices: [] }), name: () => 'mine', choose: async (a, b) => { chosen.push([a, b]); } };
  const proposed = [];
  let outcome = { accepted: 1, offered: 1, blocked: 0 };
  const g = alternativesGallery({
    engine: fakeEngine(), draft: () => DRAFT, taste,
    apply: async (program, note, by) => { proposed.push({ program, note, by }); return outcome; },
  });
  await g.improve();
  const apply = () => g.node.querySelector('#ca-cand-0').querySelector('.ca-apply').listeners.click[0]();
  await apply();
  assert.deepEqual(proposed[0], { program: LEAN, note: 'An improvement from the engine: cancel x x. Same circuit · on every basis state.', by: { kind: 'engine', name: 'Alternatives' } });
  assert.deepEqual(chosen, [[LEAN, DRAFT]]);
  outcome = { accepted: 0, offered: 1, blocked: 0 };
  await apply();
  assert.deepEqual(chosen[1], [DRAFT, LEAN]);
  outcome = { accepted: 1, offered: 2, blocked: 0 };
  await apply();
  outcome = { accepted: 0, offered: 1, blocked: 1 };
  await apply();
  assert.equal(chosen.length, 2);
});

test('kept candidates are ordered by taste when the profile holds a choice', async () => {
  const variants = [
    { label: 'first', qasm: LEAN, changes: [], equivalence: { verdict: 'equivalent', how: 'exact' } },
    { label: 'second', qasm: `${LEAN}// kept\n`, changes: [], equivalence: { verdict: 'equivalent', how: 'exact' } },
  ];
  const ranked = [];
  const taste = {
    profile: () => ({ choices: [{}] }), name: () => 'mine',
    rank: async (candidates) => { ranked.push(candidates); return { choices: 1, ranked: [{ name: '1' }, { name: '0' }] }; },
  };
  const g = alternativesGallery({ engine: fakeEngine({ variants }), draft: () => DRAFT, taste });
  await g.improve();
  assert.deepEqual(ranked[0].map((c) => c.name), ['0', '1']);
  const titles = g.node.querySelector('#ca-cands').children.map((c) => c.querySelector('.ca-cand-title').textContent);
  assert.deepEqual(titles, ['second', 'first']);
  assert.match(bodyText(g), /Ordered by your taste \(mine, 1 choice\)\./);
  const off = alternativesGallery({ engine: fakeEngine({ variants }), draft: () => DRAFT, taste, features: { on: (n) => n !== 'taste' } });
  await off.improve();
  assert.deepEqual(off.node.querySelector('#ca-cands').children.map((c) => c.querySelector('.ca-cand-title').textContent), ['first', 'second']);
});

test('a candidate that breaks a rule is not offered', async () => {
  const check = async () => ({ changes: [{ breaches: [{ why: 'line 3 is held' }] }] });
  const g = alternativesGallery({ engine: fakeEngine(), draft: () => DRAFT, check });
  await g.improve();
  assert.equal(g.node.querySelector('#ca-alt-refused').textContent, 'Not offered: cancel x x: it breaks your rules: line 3 is held.');
  const allowed = alternativesGallery({ engine: fakeEngine(), draft: () => DRAFT, check: async () => ({ changes: [{ breaches: [{ why: 'x' }] }, { breaches: [] }] }) });
  await allowed.improve();
  assert.equal(allowed.node.querySelector('#ca-cands').children.length, 1);
});

test('a draft the engine cannot read', async () => {
  const engine = { ...fakeEngine(), critique: async () => ({ ok: false, error: 'line 2: expected `;`' }) };
  const g = alternativesGallery({ engine, draft: () => 'bad' });
  await g.improve();
  assert.equal(bodyText(g), 'The engine cannot read the draft: line 2: expected `;`');
});

test('for a generator no rewrite chain is sought and no taste is used or taught', async () => {
  const generator = 'OPENQASM 3.0;\ninput uint n;\nqubit[n] q;\nx q[0];\nx q[0];\n';
  const asked = [];
  const engine = { ...fakeEngine(), rewrite: async (name) => { asked.push(name); return { found: true, a_steps: [], b_steps: [] }; } };
  const taught = [];
  const taste = { profile: () => ({ choices: [{}] }), name: () => 'mine', rank: async () => { taught.push('rank'); return {}; }, choose: async () => taught.push('choose') };
  const g = alternativesGallery({ engine, draft: () => generator, taste, apply: async () => ({ accepted: 1, offered: 1, blocked: 0 }) });
  await g.improve();
  assert.deepEqual(asked, []);
  await g.node.querySelector('#ca-cand-0').querySelector('.ca-apply').listeners.click[0]();
  assert.deepEqual(taught, []);
  // The same-circuit draft without inputs asks for its chain and shows it.
  const plain = alternativesGallery({ engine, draft: () => DRAFT });
  await plain.improve();
  assert.deepEqual(asked, ['explain']);
  assert.match(plain.node.querySelector('#ca-cand-0').textContent, /How: the same gates, in another order/);
});
