// The Versions panel's pure parts (lanes, the graph, who-texts, counted words, the queue) and
// the panel itself on the few lines of fake DOM, against the stand-in history command.
import { test, mock } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeDom } from './fake_dom.mjs';
import { memoryStorage } from './memory_storage.mjs';
import { fakeHistory } from './fake_history.mjs';
import { laneOf, edgePath, graphSvg, pointOf } from '../../src/versions/lanes.js';
import { whoText, versionLine, counted, itemNote, reviewTaken, handLabel, contributorWho, HANDS } from '../../src/versions/words.js';
import { historyQueue } from '../../src/versions/queue.js';
import { takeText, ownNewerLines } from '../../src/versions/review.js';
import { versionsPanel, readStored, VERSIONS_KEY, HEAD_KEY, headOf, droppedHead } from '../../src/versions/panel.js';
import { TABLES } from '../../src/strings/tables.js';
import { handTitle } from '../../src/editor/hands.js';

const v = (id, parents = [], kind = 'person') => ({ id, parents, by: { kind } });

test('lanes: a first child continues its parent, every other version opens the next lane', () => {
  const cases = [
    ['empty', [], [], 1],
    ['a line of edits', [v('v0'), v('v1', ['v0']), v('v2', ['v1'])], [0, 0, 0], 1],
    ['two children of v0', [v('v0'), v('v1', ['v0']), v('v2', ['v0'])], [0, 0, 1], 2],
    ['a merge continues its first parent', [v('v0'), v('v1', ['v0']), v('v2', ['v0']), v('v3', ['v2', 'v1'])], [0, 0, 1, 1], 2],
    ['a second root', [v('v0'), v('v1')], [0, 1], 2],
    ['an unknown parent', [v('v0'), v('v1', ['v9'])], [0, 1], 2],
    ['a merge\'s second parent is still free', [v('v0'), v('v1', ['v0']), v('v2', ['v0']), v('v3', ['v1', 'v2']), v('v4', ['v2'])], [0, 0, 1, 0, 1], 2],
    ['a parent already continued', [v('v0'), v('v1', ['v0']), v('v2', ['v0']), v('v3', ['v1', 'v2']), v('v4', ['v1'])], [0, 0, 1, 0, 2], 3],
  ];
  for (const [name, versions, lanes, count] of cases) assert.deepEqual(laneOf(versions), { lanes, count }, name);
});

test('the graph: 14 px lanes, 30 px rows newest first, lines or curves to parents, the current dot larger', () => {
  installFakeDom();
  assert.deepEqual(pointOf(1, 2), { x: 21, y: 75 });
  assert.equal(edgePath({ x: 7, y: 15 }, { x: 7, y: 45 }), 'M7 15L7 45');
  assert.equal(edgePath({ x: 21, y: 15 }, { x: 7, y: 75 }), 'M21 15C21 39 7 51 7 75');
  const svg = graphSvg([v('v0', [], 'origin'), v('v1', ['v0']), v('v2', ['v0'], 'assistant')], { current: 'v1' });
  assert.equal(svg.getAttribute('class'), 'ca-vs-svg');
  assert.equal(svg.getAttribute('aria-hidden'), 'true');
  assert.deepEqual([svg.getAttribute('width'), svg.getAttribute('height')], ['28', '90']);
  const dots = svg.querySelectorAll('circle').map((c) => [c.getAttribute('class'), c.getAttribute('cx'), c.getAttribute('cy'), c.getAttribute('r')]);
  assert.deepEqual(dots, [
    ['ca-vs-dot ca-by-origin', '7', '75', '4'],
    ['ca-vs-dot ca-by-person ca-vs-here', '7', '45', '5'],
    ['ca-vs-dot ca-by-assistant', '21', '15', '4'],
  ]);
  assert.deepEqual(svg.querySelectorAll('path.ca-vs-edge').map((p) => p.getAttribute('d')), ['M7 45L7 75', 'M21 15C21 39 7 51 7 75']);
});

test('the graph of some rows: the dots in them and the edges that cross them, as the whole graph draws them', () => {
  installFakeDom();
  // Two lines of work with merges, a root of its own and an unknown parent.
  const versions = [v('v0', [], 'origin')];
  for (let i = 1; i < 40; ++i) {
    const parents = i % 9 === 0 ? [`v${i - 1}`, `v${i - 5}`] : i % 7 === 0 ? [`v${i - 4}`] : i === 20 ? [] : i === 30 ? ['v99'] : [`v${i - 1}`];
    versions.push(v(`v${i}`, parents, i % 3 ? 'person' : 'assistant'));
  }
  const whole = graphSvg(versions, { current: 'v17' });
  const dots = (svg) => svg.querySelectorAll('circle').map((c) => [c.getAttribute('class'), c.getAttribute('cx'), c.getAttribute('cy'), c.getAttribute('r')]);
  const edges = (svg) => svg.querySelectorAll('path.ca-vs-edge').map((p) => p.getAttribute('d'));
  const ends = (d) => d.match(/-?\d+/g).map(Number).filter((_, k, all) => k === 1 || k === all.length - 1);
  for (const [from, to] of [[0, 40], [0, 5], [3, 9], [12, 13], [35, 60], [39, 40], [40, 50], [-5, 2]]) {
    const part = graphSvg(versions, { current: 'v17', rows: { from, to } });
    assert.deepEqual([part.getAttribute('width'), part.getAttribute('height')], [whole.getAttribute('width'), whole.getAttribute('height')]);
    const inRows = (y) => y >= 15 + 30 * from && y < 15 + 30 * to;
    assert.deepEqual(dots(part), dots(whole).filter((d) => inRows(Number(d[2]))), `dots of ${from}..${to}`);
    assert.deepEqual(edges(part), edges(whole).filter((d) => {
      const [top, bottom] = ends(d);
      return top < 15 + 30 * to && bottom >= 15 + 30 * from;
    }), `edges of ${from}..${to}`);
  }
  assert.equal(dots(graphSvg(versions, { rows: { from: 0, to: 40 } })).length, 40);
  assert.ok(edges(whole).length > 40);
});

test('who-texts: an origin by its name, other authors by their hand and name; a version\'s line', () => {
  const who = [
    [{ kind: 'origin', name: 'the example Bell pair' }, 'the example Bell pair'],
    [{ kind: 'origin' }, 'where it came from'],
    [{ kind: 'person' }, 'you'],
    [{ kind: 'person', name: 'Ada' }, 'you (Ada)'],
    [{ kind: 'assistant', name: 'qwen' }, 'the assistant (qwen)'],
    [{ kind: 'engine', name: 'a fix' }, 'the engine (a fix)'],
    [{ kind: 'agent' }, 'an agent'],
    [{ kind: 'robot' }, 'robot'],
    [{}, '?'],
    [null, '?'],
  ];
  for (const [by, text] of who) assert.equal(whoText(by), text, JSON.stringify(by));
  const lines = [
    [{ how: 'start', by: { kind: 'origin', name: 'a link' } }, 'started from a link'],
    [{ how: 'edit', by: { kind: 'origin', name: 'the file x.qasm' } }, 'opened the file x.qasm'],
    [{ how: 'edit', by: { kind: 'person' } }, 'edited by you'],
    [{ how: 'proposal', by: { kind: 'engine', name: 'a fix' } }, 'proposed by the engine (a fix)'],
    [{ how: 'merge', by: { kind: 'person' } }, 'merged by you'],
    [{ how: 'start', by: { kind: 'person' } }, 'started by you'],
  ];
  for (const [version, text] of lines) assert.equal(versionLine(version), text);
  assert.deepEqual(HANDS.map(handLabel), ['you', 'the assistant', 'an agent', 'the engine', 'where it came from',
    'the assistant, then you', 'an agent, then you']);
  assert.equal(handLabel('nobody'), '');
  assert.equal(contributorWho({ hand: 'assistant_then_person', name: 'qwen' }), 'the assistant, then you (qwen)');
  assert.equal(handTitle({ hand: 'assistant_then_person', version: 'v3', from: 'v1' }, handLabel), 'the assistant, then you · v3 (from v1)');
  assert.equal(handTitle({ hand: 'origin', version: 'v0' }, handLabel), 'where it came from · v0');
});

test('counted words, the list item\'s note and a review\'s details', () => {
  assert.deepEqual([counted('change', 1), counted('change', 2), counted('gate', 0), counted('line', 1)],
    ['1 change', '2 changes', '0 gates', '1 line']);
  assert.equal(itemNote({ id: 'v2', added: 2, removed: 1, review: { offered: 3, accepted: 1, blocked: 1 } }, { current: 'v2' }),
    '1 of 3 taken, 1 blocked · +2 −1 · in the editor');
  assert.equal(itemNote({ id: 'v1', added: 0, removed: 0, head: true }, { current: 'v2' }), '+0 −0 · a head');
  assert.equal(itemNote({ id: 'v0', added: 3, removed: 1, head: false }, { current: 'v2' }), '+3 −1');
  assert.equal(reviewTaken({ offered: 3, accepted: [0], blocked: [2] }),
    '1 of 3 changes taken, 1 blocked by the rules; the rest were not taken, and the whole proposal is kept below.');
  assert.equal(reviewTaken({ offered: 1, accepted: [0] }), '1 of 1 change taken.');
  assert.deepEqual([takeText(3, 3, 3), takeText(2, 3, 2), takeText(1, 3, 2), takeText(0, 2, 2)],
    ['Take all 3', 'Take 2 of 2', 'Take 1 of 2', 'Take 0 of 2']);
});

test('the versions area holds its keys in both locales', () => {
  for (const locale of ['en', 'zh-CN']) {
    const table = TABLES[locale].versions;
    assert.deepEqual([table._meta.area, table._meta.locale], ['versions', locale]);
    const keys = Object.keys(table).filter((k) => k !== '_meta');
    assert.equal(keys.length, 93, locale);
    for (const key of keys) assert.ok(key.startsWith('versions.'), key);
  }
});

test('the queue: each step waits for the one before, and runs after a failure', async () => {
  const queue = historyQueue();
  const seen = [];
  let release;
  const first = queue.run(() => new Promise((resolve) => { release = resolve; }).then(() => seen.push('first')));
  const second = queue.run(() => { seen.push('second'); throw new Error('refused'); });
  const third = queue.run(() => { seen.push('third'); return 3; });
  await Promise.resolve();
  assert.deepEqual(seen, []);
  release();
  await first;
  await assert.rejects(second, /refused/);
  assert.equal(await third, 3);
  assert.deepEqual(seen, ['first', 'second', 'third']);
});

// The panel with a stand-in editor, the stand-in history command and a rules check that
// blocks the changes adding a `t`.
function panelWith({ text = 'OPENQASM 3.0;\nqubit[1] q;\nh q[0];\n', storage = memoryStorage(), breaches = /^t /, log = null } = {}) {
  installFakeDom();
  const world = { text, calls: [], said: [], locked: [], taken: 0, hands: [], reviews: [], storage };
  const reviewHost = document.createElement('div');
  reviewHost.hidden = true;
  let clock = 1000;
  const engine = {
    history: async (op, args) => {
      world.calls.push(op);
      if (op === 'log' && log) return log(args);
      return structuredClone(fakeHistory(op, structuredClone(args)));
    },
    locks: async (name, { base, proposed }) => ({
      changes: fakeHistory('changes', { base, proposed }).changes.map((c) => ({
        breaches: c.added.some((l) => breaches.test(l)) ? [{ why: `${c.added.join(' ')} adds a t` }] : [],
      })),
    }),
  };
  const panel = versionsPanel({
    engine, storage, reviewHost, now: () => (clock += 1),
    text: () => world.text, setText: (t) => { world.text = t; },
    setStatus: (t, kind = '') => world.said.push([t, kind]), lock: (on) => world.locked.push(on),
    taken: () => { world.taken += 1; }, onHands: (b) => world.hands.push(b),
    reviewOpened: (info) => world.reviews.push(['opened', info]), reviewClosed: () => world.reviews.push(['closed']),
  });
  return { panel, world, reviewHost };
}
const commits = (world) => world.calls.filter((op) => op === 'commit').length;
const listed = (panel) => panel.node.querySelectorAll('li').filter((li) => li.hasAttribute('data-id'))
  .map((li) => `${li.dataset.id} ${li.querySelector('.ca-vs-by').textContent}`);

test('begin starts from the origin, records typing once, and nothing for the same text', async () => {
  const { panel, world } = panelWith();
  await panel.begin({ kind: 'origin', name: 'the example Bell pair' });
  await panel.blame();
  assert.equal(panel.current(), 'v0');
  assert.deepEqual(listed(panel), ['v0 started from the example Bell pair']);
  assert.equal(readStored(world.storage).current, 'v0');
  assert.equal(await panel.record(), 'v0');
  assert.equal(commits(world), 0);
  world.text += 'x q[0];\n';
  const pending = panel.record();
  world.text += 'y q[0];\n';
  assert.equal(await pending, 'v1');
  assert.equal(panel.history().versions[1].source, 'OPENQASM 3.0;\nqubit[1] q;\nh q[0];\nx q[0];\n', 'the text when asked');
  assert.deepEqual(panel.history().versions[1].by, { kind: 'person' });
});

test('a long history: every version listed, the graph drawn about the rows in view and again after a scroll', async () => {
  const { panel, world } = panelWith();
  await panel.begin({ kind: 'origin', name: 'a link' });
  for (let i = 1; i <= 80; ++i) {
    world.text += `x q[0]; // ${i}\n`;
    assert.equal(await panel.record(), `v${i}`);
  }
  await panel.render();
  const dotRows = () => panel.node.querySelectorAll('circle').map((c) => (Number(c.getAttribute('cy')) - 15) / 30);
  assert.equal(listed(panel).length, 81);
  assert.deepEqual(listed(panel).slice(0, 2), ['v80 edited by you', 'v79 edited by you']);
  const lines = panel.node.querySelector('.ca-vs-lines');
  // A box with no height of its own is taken as the 12 rows it shows at most.
  assert.ok(dotRows().includes(0) && dotRows().includes(12), dotRows().join());
  assert.ok(!dotRows().includes(60));
  lines.scrollTop = 30 * 60;
  lines.clientHeight = 300;
  lines.dispatch('scroll');
  const after = dotRows();
  for (let row = 60; row <= 70; ++row) assert.ok(after.includes(row), `row ${row} after the scroll: ${after.join()}`);
  assert.ok(!after.includes(0));
  // Each dot drawn is its version's: v80 is in row 0, so row r holds v(80 - r).
  assert.equal(panel.node.querySelector('circle.ca-vs-here') !== null, after.includes(0));
  assert.equal(listed(panel).length, 81);
});

test('typing makes a version after 4 s of quiet, and each edit within them starts the wait again', async () => {
  mock.timers.enable({ apis: ['setTimeout'] });
  try {
    const { panel, world } = panelWith();
    await panel.begin({ kind: 'origin', name: 'a link' });
    world.text += 'x q[0];\n';
    panel.edited();
    mock.timers.tick(3999);
    world.text += 'z q[0];\n';
    panel.edited();
    mock.timers.tick(3999);
    await panel.blame();
    assert.equal(commits(world), 0);
    mock.timers.tick(1);
    await panel.blame();
    assert.equal(commits(world), 1);
    assert.equal(panel.current(), 'v1');
    panel.edited();
    mock.timers.tick(4000);
    await panel.blame();
    assert.equal(commits(world), 1, 'the text is the version\'s');
  } finally {
    mock.timers.reset();
  }
});

test('a stored history comes back; one the log refuses is dropped; a kept text finds its version', async () => {
  const storage = memoryStorage();
  const first = panelWith({ storage });
  await first.panel.begin({ kind: 'origin', name: 'a link' });
  const v0 = first.world.text;
  first.world.text += 'x q[0];\n';
  await first.panel.record();
  // The editor holds v0's text again: v0 becomes current, nothing is committed.
  const back = panelWith({ storage, text: v0 });
  await back.panel.begin({ kind: 'person' }, { kind: 'origin', name: 'the draft kept here' });
  assert.deepEqual([back.panel.current(), commits(back.world), back.world.calls.includes('start')], ['v0', 0, false]);
  // A log whose check fails drops the history: a new one starts from the draft.
  const dropped = panelWith({ storage, log: () => ({ versions: [], check: { ok: false, problems: ['v1: its digest does not recompute'] } }) });
  await dropped.panel.begin({ kind: 'person' }, { kind: 'origin', name: 'the draft kept here' });
  assert.deepEqual(dropped.panel.history().versions.map((x) => x.by), [{ kind: 'origin', name: 'the draft kept here' }]);
  assert.equal(JSON.parse(storage.getItem(VERSIONS_KEY)).history.versions.length, 1);
  for (const bad of ['not json', '{"history":{"versions":[]},"current":"v0"}', '{"history":{"versions":[{"id":"v0"}]},"current":"v3"}']) {
    assert.equal(readStored(memoryStorage({ [VERSIONS_KEY]: bad })), null, bad);
  }
});

test('the head kept apart tells a history read back without its last versions', async () => {
  const storage = memoryStorage();
  const first = panelWith({ storage });
  await first.panel.begin({ kind: 'origin', name: 'a link' });
  first.world.text += 'x q[0];\n';
  await first.panel.record();
  first.world.text += 'h q[0];\n';
  await first.panel.record();
  const saved = JSON.parse(storage.getItem(VERSIONS_KEY));
  assert.deepEqual(JSON.parse(storage.getItem(HEAD_KEY)), headOf(saved.history));
  assert.equal(headOf(saved.history).id, 'v2');
  assert.equal(droppedHead(storage, saved.history), null);
  // The last version dropped from the stored history, which still checks on its own.
  saved.history.versions.pop();
  saved.current = 'v1';
  storage.setItem(VERSIONS_KEY, JSON.stringify(saved));
  assert.equal(droppedHead(storage, saved.history).id, 'v2');
  const back = panelWith({ storage, text: saved.history.versions[1].source });
  await back.panel.begin({ kind: 'person' });
  assert.equal(back.panel.current(), 'v1');
  assert.deepEqual(back.world.said.at(-1), [
    'the history read back ends before v2: 3 versions were saved here and 2 came back, so its last versions were dropped', 'bad']);
  // A history sealed by another key is kept, and the check's words are shown.
  const problem = 'v1 is sealed by did:key:z6MkStranger, not by this history\'s signer';
  const signed = panelWith({ storage, text: saved.history.versions[1].source,
    log: () => ({ versions: [], check: { ok: false, problems: [problem] } }) });
  await signed.panel.begin({ kind: 'person' });
  assert.equal(signed.panel.current(), 'v1');
  assert.ok(signed.world.said.some(([t]) => t === problem));
});

test('a review: blocked changes cannot be taken, the button counts, and the taken text reaches the editor', async () => {
  const base = 'OPENQASM 3.0;\nqubit[1] q;\nh q[0];\nmeasure q;\n';
  const { panel, world, reviewHost } = panelWith({ text: base });
  await panel.begin({ kind: 'origin', name: 'a link' });
  // Three changes: x added after the header, t after h (blocked by the rules), s after measure.
  const proposed = 'OPENQASM 3.0;\nx q[0];\nqubit[1] q;\nh q[0];\nt q[0];\nmeasure q;\ns q[0];\n';
  const outcome = panel.review(proposed, { kind: 'assistant', name: 'qwen' }, 'Try this.');
  while (reviewHost.hidden) await new Promise((r) => setImmediate(r));
  assert.equal(panel.busy(), true);
  assert.deepEqual(world.locked, [true]);
  assert.deepEqual(world.reviews, [['opened', { merge: null, by: { kind: 'assistant', name: 'qwen' }, from: null }]]);
  assert.equal(await panel.review('x', { kind: 'person' }), null, 'a second offer waits');
  const boxes = reviewHost.querySelectorAll('input');
  assert.deepEqual(boxes.map((b) => [b.id, b.checked, b.disabled]),
    [['ca-review-0', true, false], ['ca-review-1', false, true], ['ca-review-2', true, false]]);
  assert.deepEqual(reviewHost.querySelectorAll('li').map((li) => li.className), ['', 'ca-blocked', '']);
  assert.deepEqual(reviewHost.querySelectorAll('pre.ca-diff').map((p) => p.textContent), ['+ x q[0];\n', '+ t q[0];\n', '+ s q[0];\n']);
  assert.deepEqual(reviewHost.querySelectorAll('label').map((l) => l.textContent), ['at line 2', 'at line 4', 'at line 5']);
  const apply = reviewHost.querySelector('#ca-review-apply');
  assert.equal(apply.textContent, 'Take 2 of 2');
  assert.equal(reviewHost.querySelector('.ca-blocked-why').textContent, 'Blocked: t q[0]; adds a t.');
  assert.equal(reviewHost.querySelector('.ca-review-head').textContent,
    'A proposal from the assistant (qwen) · 3 changes, 1 blocked by your rules. Take the ones you want; the program waits until you choose.');
  assert.equal(reviewHost.querySelector('.ca-review-note').textContent, 'Try this.');
  boxes[0].checked = false;
  boxes[0].dispatch('change');
  assert.equal(apply.textContent, 'Take 1 of 2');
  apply.dispatch('click');
  assert.deepEqual(await outcome, { offered: 3, accepted: 1, blocked: 1, version: 'v1' });
  const made = panel.history().versions[1];
  assert.deepEqual([made.how, made.review, made.note, made.parents],
    ['proposal', { proposed, offered: 3, accepted: [2], blocked: [1] }, 'Try this.', ['v0']]);
  assert.equal(world.text, 'OPENQASM 3.0;\nqubit[1] q;\nh q[0];\nmeasure q;\ns q[0];\n');
  assert.deepEqual([reviewHost.hidden, reviewHost.children.length, world.locked, world.taken, panel.busy()], [true, 0, [true, false], 1, false]);
  assert.deepEqual(world.reviews.at(-1), ['closed']);
});

test('Reject all records a proposal that took nothing; the same program is no proposal; a merge of nothing new', async () => {
  const { panel, world, reviewHost } = panelWith();
  await panel.begin({ kind: 'origin', name: 'a link' });
  const before = world.text;
  assert.equal(await panel.review(before, { kind: 'engine', name: 'Compile' }), null);
  assert.deepEqual(world.said.at(-1), ['The proposal is the program as it is.', '']);
  assert.equal(world.calls.includes('propose'), false);
  const outcome = panel.review(`${before}x q[0];\n`, { kind: 'engine', name: 'Compile' });
  while (reviewHost.hidden) await new Promise((r) => setImmediate(r));
  reviewHost.querySelector('#ca-review-reject').dispatch('click');
  assert.deepEqual(await outcome, { offered: 1, accepted: 0, blocked: 0, version: 'v1' });
  assert.equal(world.text, before);
  assert.deepEqual(panel.history().versions[1].review.accepted, []);
  assert.equal(await panel.review(before, { kind: 'person' }, null, { merge: 'v0' }), null);
  assert.deepEqual(world.said.at(-1), ['v0 holds nothing the program does not.', '']);
  // With `all` every takeable change goes in at once, without a review shown.
  const all = await panel.review(`${before}x q[0];\nt q[0];\n`, { kind: 'engine', name: 'a fix' }, 'Fixed: x', { all: true });
  assert.deepEqual(all, { offered: 1, accepted: 0, blocked: 1, version: 'v2' });
  // Taken at once, no review was shown, and its end is told all the same (the page then gives
  // the editor the focus).
  assert.deepEqual(world.reviews, [['opened', { merge: null, by: { kind: 'engine', name: 'Compile' }, from: null }], ['closed'], ['closed']]);
  assert.equal(reviewHost.hidden, true);
});

test('a merge would delete the user\'s own newer lines: which changes start unchecked', () => {
  // v0 the example, v1 the user's edit, v2 the assistant's; v3 the user's on the line of work
  // from v1 that v2 does not hold. Merging v2 into v3: the base is v3's text.
  const versions = [v('v0', [], 'origin'), v('v1', ['v0']), v('v2', ['v1'], 'assistant'), v('v3', ['v1'])];
  const lines = [
    { hand: 'origin', version: 'v0' }, { hand: 'person', version: 'v1' }, { hand: 'person', version: 'v3' },
    { hand: 'assistant_then_person', version: 'v3', from: 'v2' }, { hand: 'person', version: 'v3' }, { hand: 'origin', version: 'v0' },
  ];
  const change = (line, removed, added = []) => ({ line, removed, added });
  for (const [changes, kept, why] of [
    [[change(3, ['// a note of mine'])], [0], 'the user\'s line written after the merged version parted'],
    [[change(2, ['h q[0];'], ['h q[1];'])], [], 'a line the merged version holds already (v1 is its ancestor)'],
    [[change(1, ['OPENQASM 3.0;'])], [], 'a line the example wrote'],
    [[change(4, ['x q[1];'])], [0], 'a line the user reworked is theirs'],
    [[change(5, ['   '])], [], 'a line of blanks'],
    [[change(7, [], ['z q[0];']), change(2, ['h q[0];', '// a note of mine'])], [1], 'only the change that removes it'],
  ]) assert.deepEqual([...ownNewerLines({ changes, lines, versions, merged: 'v2' })], kept, why);
  // Merged the other way, v3's line is in the merged version's ancestry.
  assert.deepEqual([...ownNewerLines({ changes: [change(3, ['// a note of mine'])], lines, versions, merged: 'v3' })], []);
  assert.deepEqual([...ownNewerLines({ changes: [change(3, ['x'])], lines: [], versions, merged: 'v2' })], []);
});

test('bringing in a version leaves unchecked the change that deletes the line the user just wrote', async () => {
  const base = 'OPENQASM 3.0;\nqubit[1] q;\nh q[0];\n';
  const { panel, world, reviewHost } = panelWith({ text: base });
  await panel.begin({ kind: 'origin', name: 'a link' });
  world.text = `${base}x q[0];\n`;
  await panel.record();
  await panel.open('v0');
  world.text = `${base}// a note of mine\n`;
  assert.equal(await panel.record(), 'v2');
  const outcome = panel.review(`${base}x q[0];\n`, { kind: 'person' }, null, { merge: 'v1' });
  while (reviewHost.hidden) await new Promise((r) => setImmediate(r));
  const boxes = reviewHost.querySelectorAll('input');
  assert.deepEqual(reviewHost.querySelectorAll('pre.ca-diff').map((p) => p.textContent), ['− // a note of mine\n+ x q[0];\n']);
  assert.deepEqual(boxes.map((b) => [b.checked, b.disabled]), [[false, false]]);
  assert.equal(reviewHost.querySelector('li').className, 'ca-kept');
  assert.equal(reviewHost.querySelector('.ca-kept-why').textContent, 'Left unchecked: it would delete a line you wrote after v1.');
  const apply = reviewHost.querySelector('#ca-review-apply');
  assert.equal(apply.textContent, 'Take 0 of 1');
  // The user may still take it.
  boxes[0].checked = true;
  boxes[0].dispatch('change');
  assert.equal(apply.textContent, 'Take all 1');
  apply.dispatch('click');
  assert.equal((await outcome).accepted, 1);
  assert.equal(world.text, `${base}x q[0];\n`);
});

test('Download saves the program and its history, indented, and says how to check them', async () => {
  const { panel, world } = panelWith();
  const saved = [];
  installFakeDom();
  const storage = memoryStorage();
  const reviewHost = document.createElement('div');
  const downloads = versionsPanel({
    engine: { history: async (op, args) => fakeHistory(op, structuredClone(args)) }, storage, reviewHost,
    text: () => world.text, setText: () => {}, setStatus: (t, kind) => world.said.push([t, kind]),
    save: async (name, text, type) => { saved.push([name, text, type]); return name; },
  });
  await downloads.begin({ kind: 'origin', name: 'a link' });
  downloads.node.querySelector('#ca-vs-download').dispatch('click');
  while (world.said.length === 0) await new Promise((r) => setImmediate(r));
  assert.deepEqual(saved.map(([name, , type]) => [name, type]), [['program.qasm', 'text/plain'], ['program.history.json', 'application/json']]);
  assert.equal(saved[0][1], world.text);
  assert.equal(saved[1][1], `${JSON.stringify(downloads.history(), null, 2)}\n`);
  assert.deepEqual(world.said, [['Saved program.qasm and program.history.json; vop-quantum history verify program.qasm checks every version.', 'ok']]);
  // Without a history nothing is saved, and the status says why.
  const none = versionsPanel({ engine: { history: async () => { throw new Error('history needs the versions'); } }, reviewHost,
    text: () => '', setText: () => {}, setStatus: (t, kind) => world.said.push([t, kind]), save: async () => saved.push('no') });
  await assert.rejects(none.begin({ kind: 'person' }), /history needs the versions/);
  assert.equal(await none.review('x', { kind: 'engine', name: 'a fix' }), null);
  assert.deepEqual(world.said.at(-1), ['Versions: history needs the versions', 'bad']);
  await assert.rejects(none.checkJob({}), /^Error: no history is kept here$/);
  assert.equal(await none.attest(), null);
  assert.equal(panel.busy(), false);
});

test('the page\'s own names are said in its words, other names as written, a model by its short name', async () => {
  const { nameText, modelShortName } = await import('../../src/versions/words.js');
  const { translateIn } = await import('../../src/translate.js');
  for (const name of ['a fix', 'the example Bell pair', 'the lesson first-circuit', 'the file a.qasm', 'my agent', 'Compile', 'the pulse example']) {
    assert.equal(nameText(name), name, 'English says the stored name');
  }
  // An example loaded in another language is named by its title in the page's language.
  assert.equal(nameText('the example 贝尔对'), 'the example Bell pair');
  assert.equal(nameText('the example 有噪声的贝尔对'), 'the example A noisy Bell pair');
  assert.equal(nameText('the example Mine'), 'the example Mine', 'a title no example has stays as given');
  // A lesson is kept by its id and said by its title once the course is read.
  const { knowLessonTitles } = await import('../../src/versions/words.js');
  knowLessonTitles((id) => (id === 'first-circuit' ? 'Your first circuit' : null));
  assert.equal(nameText('the lesson first-circuit'), 'the lesson Your first circuit');
  assert.equal(nameText('the lesson gone'), 'the lesson gone', 'a lesson this course does not have stays by its id');
  knowLessonTitles(() => null);
  assert.equal(whoText({ kind: 'assistant', name: '/models/tiny-fake.Q4.GGUF' }), 'the assistant (tiny-fake.Q4)');
  assert.equal(contributorWho({ hand: 'assistant', name: 'C:\\models\\phi.gguf' }), 'the assistant (phi)');
  assert.equal(modelShortName('llama3'), 'llama3');
  assert.equal(modelShortName('<b>qwen</b>'), '<b>qwen</b>', 'a name that is no path stays whole');
  assert.equal(modelShortName('Qwen/Qwen2.5-7B'), 'Qwen/Qwen2.5-7B');
  assert.equal(modelShortName('tiny.gguf'), 'tiny');
  assert.equal(whoText({ kind: 'engine', name: 'a fix' }), 'the engine (a fix)');
  // The Chinese table holds a text for every name the page gives.
  const zh = (k, v) => translateIn('zh-CN', k, v);
  assert.equal(zh('versions.name_example', { title: '贝尔对' }), '示例“贝尔对”');
  assert.equal(zh('versions.name_pulse_example'), '脉冲示例');
  assert.equal(zh('versions.who_named', { label: zh('versions.hand_engine'), name: zh('versions.name_fix') }), '引擎（一处修复）');
});
