import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeDom } from './fake_dom.mjs';
import { memoryStorage } from './memory_storage.mjs';

installFakeDom();
const { foundView, noveltyReading, unaskedText, keepFound, readFound, FOUND_KEY } = await import('../../src/found/pane.js');

const find = (n, extra = {}) => ({ kind: 'route', title: `find ${n}`, why: 'why', where: 'Workbench', source: `OPENQASM 3.0; // ${n}`, by: { kind: 'agent' }, ...extra });
const stored = (storage) => JSON.parse(storage.getItem(FOUND_KEY));

test('flag: one item per kind and trimmed source, newest first, counted and kept in storage', () => {
  const storage = memoryStorage();
  const opened = [];
  const view = foundView({ storage, open: (item) => opened.push(item.title) });
  assert.equal(view.node.querySelector('#ca-found-empty').hidden, false);
  assert.equal(view.node.querySelector('#ca-found-count').textContent, '0 flagged · 0 saved');
  assert.equal(view.flag(find(1)), true);
  assert.equal(view.flag(find(1, { source: '  OPENQASM 3.0; // 1\n', title: 'again' })), false);
  assert.equal(view.flag(find(1, { kind: 'novel' })), true);
  assert.equal(view.flag({ kind: 'aberration', title: ' only a title ', why: '', where: '' }), true);
  assert.deepEqual(view.items().map((i) => i.key), ['aberration:only a title', 'novel:OPENQASM 3.0; // 1', 'route:OPENQASM 3.0; // 1']);
  assert.equal(view.node.querySelector('#ca-found-empty').hidden, true);
  const items = view.node.querySelector('#ca-found-list').children;
  assert.deepEqual(items.map((li) => li.querySelector('.ca-badge').textContent), ['an aberration', 'far from the known', 'a different route']);
  // Without a source there is nothing to open.
  assert.equal(items[0].querySelector('.ca-found-open'), null);
  items[2].querySelector('.ca-found-open').dispatch('click');
  assert.deepEqual(opened, ['find 1']);
  assert.equal(stored(storage).flagged, 3);
  assert.equal(items[1].querySelector('input').getAttribute('aria-label'), 'A note on find 1');
});

test('Save, Dismiss and the note: counted, stored, redrawn; a dismissed saved item takes one from saved', () => {
  const storage = memoryStorage();
  const view = foundView({ storage });
  view.flag(find(1));
  view.flag(find(2));
  let [second] = view.node.querySelector('#ca-found-list').children;
  second.querySelector('.ca-found-save').dispatch('click');
  [second] = view.node.querySelector('#ca-found-list').children;
  assert.equal(second.getAttribute('class'), 'ca-found-item saved');
  assert.equal(second.querySelector('.ca-found-save').textContent, 'Saved');
  assert.equal(second.querySelector('.ca-found-save').getAttribute('aria-pressed'), 'true');
  assert.equal(view.node.querySelector('#ca-found-count').textContent, '2 flagged · 1 saved');
  const note = second.querySelector('input');
  note.value = 'keep for the paper';
  note.dispatch('change');
  assert.equal(stored(storage).items[0].note, 'keep for the paper');
  second.querySelector('.ca-found-dismiss').dispatch('click');
  assert.deepEqual(view.items().map((i) => i.title), ['find 1']);
  assert.deepEqual([stored(storage).flagged, stored(storage).saved], [2, 0]);
  // The store survives a reload.
  const again = foundView({ storage });
  assert.deepEqual(again.items().map((i) => i.title), ['find 1']);
  assert.equal(again.node.querySelector('#ca-found-count').textContent, '2 flagged · 0 saved');
});

test('With 40 unsaved items a 41st drops the oldest unsaved one; saved items are never dropped', () => {
  const view = foundView({ storage: memoryStorage() });
  view.flag(find('saved'));
  view.node.querySelector('#ca-found-list').children[0].querySelector('.ca-found-save').dispatch('click');
  for (let i = 1; i <= 40; ++i) view.flag(find(i));
  assert.equal(view.items().length, 41);
  view.flag(find(41));
  const titles = view.items().map((i) => i.title);
  assert.equal(titles.length, 41);
  assert.equal(titles[0], 'find 41');
  assert.ok(!titles.includes('find 1'));
  assert.ok(titles.includes('find saved'));
  assert.equal(view.node.querySelector('#ca-found-count').textContent, '42 flagged · 1 saved');
  assert.deepEqual(keepFound([{ saved: false }, { saved: true }, { saved: false }], 1), [{ saved: false }, { saved: true }]);
});

test('The Found store with storage unavailable or unreadable works for the page', () => {
  const broken = { getItem: () => { throw new Error('denied'); }, setItem: () => { throw new Error('full'); } };
  const view = foundView({ storage: broken });
  assert.equal(view.flag(find(1)), true);
  assert.equal(view.items().length, 1);
  assert.deepEqual(readFound(memoryStorage({ [FOUND_KEY]: '{not json' })), { items: [], flagged: 0, saved: 0 });
  assert.deepEqual(readFound(memoryStorage({ [FOUND_KEY]: '{"items":"x","flagged":"2"}' })), { items: [], flagged: 0, saved: 0 });
  assert.equal(foundView({ storage: null }).flag(find(2)), true);
});

const route = { route: 'a different route', name: 'GHZ', how: 'the same state', distance: 0.6666, prepares: true };
const same = { route: 'the same construction', name: 'Bell', how: 'gate for gate', distance: 0, prepares: false };

test('noveltyReading: a different route wins, then a known construction, then the nearest', () => {
  assert.equal(noveltyReading(null), null);
  assert.equal(noveltyReading({ ok: false }), null);
  const both = noveltyReading({ ok: true, rediscovers: [same, route] });
  assert.deepEqual([both.text, both.cls, both.flag], ['a different route to GHZ', 'find', 'route']);
  assert.equal(both.why, 'The engine finds the same state from |0…0⟩ as GHZ (the same state), built unlike it: 0.67 apart, where 0 is built alike and 1 shares nothing. Worth a second look.');
  const known = noveltyReading({ ok: true, rediscovers: [{ ...same, route: 'other' }, same] });
  assert.deepEqual([known.text, known.cls, known.flag], ['a known construction: Bell', '', null]);
  assert.equal(known.why, 'The engine finds the same circuit as Bell (gate for gate), built alike.');
  assert.equal(noveltyReading({ ok: true, rediscovers: [{ ...same, route: 'other', name: 'W' }] }).text, 'a known construction: W');
  assert.equal(noveltyReading({ ok: true, rediscovers: [], novelty: 0.9 }), null);
});

test('noveltyReading: a verified entry with novelty 0.75 is novel, an unverified one with 0.9 is not', () => {
  const answer = (novelty) => ({ ok: true, rediscovers: [], nearest: { name: 'QFT' }, novelty, compared: 12 });
  const cases = [[0.75, true, 'novel'], [0.7499, true, null], [0.9, false, null], [1, true, 'novel']];
  for (const [novelty, verified, flag] of cases) {
    const reading = noveltyReading(answer(novelty), { verified });
    assert.equal(reading.flag, flag, `${novelty} ${verified}`);
    assert.equal(reading.cls, flag ? 'find' : '');
  }
  const reading = noveltyReading(answer(0.9));
  assert.equal(reading.text, 'new: 0.90 from the nearest (QFT)');
  assert.match(reading.why, /^Its gates and their order are 0\.90 from QFT, the nearest of the 12 programs compared/);
});

test('unaskedText: labels from the map, else the key; null when nothing was unasked', () => {
  assert.equal(unaskedText({ unasked: [] }), null);
  assert.equal(unaskedText({}), null);
  assert.equal(unaskedText({ unasked: [{ measure: 'depth', candidate: 4, reference: 6 }, { measure: 't_count', candidate: 2, reference: 3 }] }, { depth: 'depth' }),
    'Better than the reference on what the cost does not weigh: depth 4 against 6; t_count 2 against 3.');
});
