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

const { evaluationSaid, engineSaid, sentence, saidNodes } = await import('../../src/views/engine_words.js');
const { translateIn } = await import('../../src/translate.js');
const ZH = { tr: (key, values) => translateIn('zh-CN', key, values), english: false };

test('evaluationSaid: a candidate\'s failure said again from its pieces in Chinese, the unknown rest the engine\'s apart; English as written', () => {
  const cases = [
    ['at n = 3: it uses `t`, which the specification does not allow (allowed: h, cx)',
      { text: '在 n = 3 时：它用了门“t”，规格不允许（允许的门：“h, cx”）', engine: null }],
    ['at n = 4, m = 2: `cx` acts on qubits [0, 2], which are not neighbours on the line',
      { text: '在 n = 4, m = 2 时：门“cx”作用于量子比特 [0, 2]，它们在线上不相邻', engine: null }],
    ['at : different (shape): one has 2 qubits and the other 4',
      { text: '与参考不同（按形状比较）：一个有 2 个量子比特，另一个有 4 个', engine: null }],
    ['different (tableau): both are Clifford circuits, and their tableaus differ',
      { text: '与参考不同（比较稳定子表）：两者都是 Clifford 电路，但稳定子表不同', engine: null }],
    ['at n = 3: different (state): on |0…0⟩ the outputs differ: their overlap is 0.707107',
      { text: '在 n = 3 时：与参考不同（比较从 |0…0⟩ 得到的态）：在 |0…0⟩ 上输出不同：重叠为 0.707107', engine: null }],
    ['different (exact): on |01⟩ the outputs agree only up to a different phase (0.5000π against 0.0000π): a relative phase the circuits do not share',
      { text: '与参考不同（在每个基态上比较）：在 |01⟩ 上输出只差一个不同的相位（0.5000π 对 0.0000π）：两个电路没有共同的相对相位', engine: null }],
    ['different (random): on random product state 2 the outputs differ: they are 3.1e-2 apart, more than the 1.0e-12 rounding allows',
      { text: '与参考不同（在随机输入上比较）：在 随机乘积态 2 上输出不同：相距 3.1e-2，超过舍入允许的 1.0e-12', engine: null }],
    ['at n = 3: unchecked (none): a gate does not apply to the state vector',
      { text: '在 n = 3 时：未能与参考比较', engine: 'a gate does not apply to the state vector' }],
    ['at n = 3: it does not read: line 2: unknown gate foo',
      { text: '在 n = 3 时：它无法读取', engine: 'line 2: unknown gate foo' }],
    ['it takes inputs {m}, and the specification gives values for {n}',
      { text: '它的输入是 {m}，而规格给出的是 {n} 的取值', engine: null }],
    ['the search was stopped', { text: '原因见引擎原文', engine: 'the search was stopped' }],
    ['', { text: '', engine: null }],
  ];
  for (const [failure, zh] of cases) {
    assert.deepEqual(evaluationSaid(failure, ZH), zh, failure);
    assert.deepEqual(evaluationSaid(failure, { english: true }), { text: failure.replace(/^at : /, ''), engine: null }, failure);
  }
});

test('the engine\'s words stand after the page\'s sentence, marked English, never inside it', () => {
  const said = sentence('workbench.outcome_not_verified', { who: '你的程序' }, 'failure', engineSaid('the search was stopped', ZH), ZH);
  assert.deepEqual(said, { text: '你的程序：未通过验证：原因见引擎原文', engine: 'the search was stopped' });
  const nodes = saidNodes(said);
  assert.equal(nodes[0], '你的程序：未通过验证：原因见引擎原文');
  const apart = nodes[2];
  assert.equal(apart.className, 'ca-engine-said');
  const quoted = apart.querySelector('q');
  assert.equal(quoted.getAttribute('lang'), 'en');
  assert.equal(quoted.className, 'ca-engine-words');
  assert.equal(quoted.textContent, 'the search was stopped');
  assert.deepEqual(saidNodes({ text: 'plain', engine: null }), ['plain']);
  assert.deepEqual(engineSaid('anything', { english: true }), { text: 'anything', engine: null });
});
