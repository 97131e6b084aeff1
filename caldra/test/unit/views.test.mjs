import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeDom } from './fake_dom.mjs';

installFakeDom();
const { element } = await import('../../src/element.js');
const { equivalenceLine } = await import('../../src/views/equivalence.js');
const { verdictBadge, verdictView } = await import('../../src/views/verdict.js');

test('element: class, text, listeners, true and false values, flattened children', () => {
  const clicked = [];
  const node = element('button', {
    class: 'ca-btn', text: 'Go', onclick: () => clicked.push(1), disabled: true, hidden: false, title: null,
    'data-where': 'local', tabindex: 0,
  });
  assert.equal(node.tagName, 'BUTTON');
  assert.equal(node.className, 'ca-btn');
  assert.equal(node.textContent, 'Go');
  assert.equal(node.getAttribute('disabled'), '');
  assert.equal(node.hasAttribute('hidden'), false);
  assert.equal(node.hasAttribute('title'), false);
  assert.equal(node.getAttribute('data-where'), 'local');
  assert.equal(node.getAttribute('tabindex'), '0');
  node.listeners.click[0]();
  assert.deepEqual(clicked, [1]);
  const list = element('ul', {}, [element('li'), null, [element('li')]], undefined, 'tail');
  assert.equal(list.childNodes.length, 3);
  assert.equal(list.childNodes[1].tagName, undefined);
  assert.ok(Array.isArray(list.childNodes[1]), 'children are flattened one level only');
  assert.equal(list.childNodes[2].textContent, 'tail');
});

test('element refuses a style attribute', () => {
  assert.throws(() => element('div', { style: 'width: 3px' }), /style\.setProperty/);
});

test('the equivalence line', () => {
  const cases = [
    [null, 'not checked', '', ''],
    [{ verdict: 'equivalent', how: 'tableau', why: 'w' }, 'same circuit · equal tableaus', 'ok', 'w'],
    [{ verdict: 'equivalent', how: 'exact' }, 'same circuit · on every basis state', 'ok', ''],
    [{ verdict: 'equivalent', how: 'rewrites' }, 'same circuit · by checked rewrites', 'ok', ''],
    [{ verdict: 'equivalent', how: 'random' }, 'same circuit · on random inputs', 'ok', ''],
    [{ verdict: 'equivalent', how: 'zx' }, 'same circuit · zx', 'ok', ''],
    [{ verdict: 'different', why: 'x differs' }, 'a different circuit', 'bad', 'x differs'],
    [{ verdict: 'unchecked', why: 'too wide' }, 'not checked', '', 'too wide'],
    [{ verdict: 'approximately equivalent', how: 'exact', why: '1.0e-4 apart' }, 'close, not the same circuit', 'bad', '1.0e-4 apart'],
  ];
  for (const [outcome, text, cls, why] of cases) assert.deepEqual(equivalenceLine(outcome), { text, cls, why });
});

test('the verdict badge: level, classes, suffix, title and id', () => {
  const cases = [
    [null, 'parsed', 'ca-badge ca-level', 'parsed, not run'],
    [{}, 'parsed', 'ca-badge ca-level', 'parsed, not run'],
    [{ level: 'refused' }, 'refused', 'ca-badge ca-level bad', 'refused'],
    [{ level: 'executed', holds: false }, 'executed', 'ca-badge ca-level', 'executed, not checked'],
    [{ level: 'evidence', holds: true }, 'evidence', 'ca-badge ca-level run', 'checked as evidence'],
    [{ level: 'evidence', holds: false }, 'evidence', 'ca-badge ca-level run bad', 'checked as evidence: fails'],
    [{ level: 'proof', holds: false }, 'proof', 'ca-badge ca-level ok bad', 'checked as proof: fails'],
    [{ level: 'proof' }, 'proof', 'ca-badge ca-level ok', 'checked as proof'],
    [{ level: 'odd' }, 'odd', 'ca-badge ca-level', 'odd'],
  ];
  for (const [verdict, level, cls, text] of cases) {
    const badge = verdictBadge(verdict);
    assert.equal(badge.getAttribute('data-level'), level);
    assert.equal(badge.className, cls);
    assert.equal(badge.textContent, text);
    assert.equal(badge.hasAttribute('id'), false);
  }
  const named = verdictBadge({ level: 'proof', statement: 'it holds' }, 'ca-v');
  assert.equal(named.getAttribute('title'), 'it holds');
  assert.equal(named.getAttribute('id'), 'ca-v');
});

test('the verdict view: no verdict, sealed and not sealed', () => {
  const none = verdictView(null);
  assert.equal(none.className, 'ca-note');
  assert.equal(none.textContent, 'no verdict');
  const sealed = verdictView({ level: 'proof', statement: 'x = 1' }, { sealed: true, id: 'v1' });
  assert.equal(sealed.className, 'ca-verdict');
  assert.equal(sealed.children[0].getAttribute('id'), 'v1');
  assert.equal(sealed.children[1].className, 'ca-why');
  assert.equal(sealed.children[1].textContent, ' x = 1 (sealed by the receipt)');
  const here = verdictView({ level: 'executed' });
  assert.equal(here.children[1].textContent, '  (worked out here, not sealed by a receipt)');
});
