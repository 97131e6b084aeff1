import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Text } from '@codemirror/state';
import { installFakeDom } from './fake_dom.mjs';

installFakeDom();
const { measureChips, fidelityChip, smellPlace, smellSelection, smellMarks, critiqueView, fixSmell } = await import('../../src/circuit/critique.js');

const ANSWER = {
  ok: true, qubits: 3, bits: 3, gates: 6, two_qubit: 1, depth: 3, two_qubit_depth: 1, t_count: 2, non_clifford: 2, clifford: false,
  fidelity_model: { estimate: 0.9606299, note: 'product of (1 − rate)', rates: { one_qubit: 0.001, two_qubit: 0.005, readout: 0.01 } },
  smells: [
    { kind: 'cancels', message: 'h on qubit 0 twice in a row (lines 5 and 6): together they do nothing', lines: [5, 6], ops: [0, 1], qubits: [0], fixable: true },
    { kind: 'idle', message: 'qubits 0 and 2 are never used', lines: [], ops: [], qubits: [0, 2], fixable: false },
  ],
};

const chipTexts = (chips) => chips.map((c) => [c.getAttribute('data-k'), c.textContent]);

test('measureChips: the measures in order, zero non-Clifford left out, T untranslated', () => {
  assert.deepEqual(chipTexts(measureChips(ANSWER)), [
    ['qubits', '3 qubits'], ['gates', '6 gates'], ['two_qubit', '1 two-qubit'], ['depth', '3 depth'],
    ['two_qubit_depth', '1 two-qubit depth'], ['t_count', '2 T'], ['non_clifford', '2 non-Clifford'],
  ]);
  const cases = [
    [{ t_count: 0, non_clifford: 0 }, [['t_count', '0 T']]],
    [{ gates: null, qubits: 1 }, [['qubits', '1 qubit']]],
    [{}, []],
  ];
  for (const [measures, expected] of cases) assert.deepEqual(chipTexts(measureChips(measures)), expected, JSON.stringify(measures));
  assert.equal(measureChips(ANSWER)[0].children[0].tagName, 'B');
});

test('measureChips: deltas against a baseline, a plus or the true minus sign, none for no change', () => {
  const chips = measureChips({ gates: 7, depth: 2, qubits: 3, t_count: 2 }, { gates: 6, depth: 3, qubits: 3 });
  const delta = (key) => chips.find((c) => c.getAttribute('data-k') === key).querySelector('.ca-delta');
  assert.equal(delta('gates').textContent, ' +1');
  assert.equal(delta('gates').getAttribute('title'), 'since the last run');
  assert.equal(delta('depth').textContent, ' \u22121');
  assert.equal(delta('qubits'), null);
  // A key the baseline lacks has no delta.
  assert.equal(delta('t_count'), null);
});

test('fidelityChip: three decimals, the model in its title, nothing without a model', () => {
  const chip = fidelityChip(ANSWER);
  assert.equal(chip.getAttribute('class'), 'ca-chip ca-model');
  assert.equal(chip.textContent, '0.961 fidelity, modelled');
  assert.equal(chip.getAttribute('title'),
    'The product of (1 − rate). Rates: 0.001 per one-qubit gate, 0.005 per two-qubit gate, 0.01 per measured qubit.');
  assert.equal(fidelityChip({ ok: true }), null);
});

test('smellPlace and the marks: lines first, else qubits, else nothing', () => {
  const cases = [
    [{ lines: [4] }, 'line 4'], [{ lines: [3, 5] }, 'lines 3, 5'], [{ lines: [], qubits: [0, 2] }, 'q0 q2'], [{}, ''],
  ];
  for (const [smell, place] of cases) assert.equal(smellPlace(smell), place, JSON.stringify(smell));
  assert.deepEqual(smellMarks({ ops: [0, 1], qubits: [0] }), { ops: [0, 1], wires: [] });
  assert.deepEqual(smellMarks({ ops: [], qubits: [0, 2] }), { ops: [], wires: [0, 2] });
});

test('smellSelection: from the start of the first line to the end of the last, held inside the document', () => {
  const doc = Text.of(['line one', 'line two', 'line three', 'line four', 'line five', 'six']);
  assert.deepEqual(smellSelection({ lines: [3, 5] }, doc), { anchor: doc.line(3).from, head: doc.line(5).to });
  assert.deepEqual(smellSelection({ lines: [5, 40] }, doc), { anchor: doc.line(5).from, head: doc.line(6).to });
  assert.equal(smellSelection({ lines: [], qubits: [1] }, doc), null);
});

test('critiqueView: waits, then chips, badge, fidelity and smells; deltas only after a run', () => {
  const calls = [];
  const view = critiqueView({ onShow: (s) => calls.push(['show', s.kind]), onFix: (s) => calls.push(['fix', s.kind]), onMark: (s) => calls.push(['mark', s?.kind ?? null]) });
  assert.equal(view.node.getAttribute('id'), 'ca-critique');
  assert.equal(view.node.textContent, 'The critique waits for a program the engine can read.');
  view.update(ANSWER);
  assert.equal(view.node.querySelectorAll('.ca-delta').length, 0);
  const items = view.node.querySelectorAll('.ca-smell');
  assert.deepEqual(items.map((li) => [li.getAttribute('data-kind'), li.getAttribute('tabindex')]), [['cancels', '-1'], ['idle', '-1']]);
  assert.equal(items[0].querySelector('.ca-smell-where').textContent, 'lines 5, 6');
  assert.equal(items[1].querySelector('.ca-smell-where').textContent, 'q0 q2');
  assert.equal(items[1].querySelector('.ca-fix'), null);
  assert.equal(items[0].querySelector('.ca-fix').getAttribute('title'), 'The engine rewrites these lines and checks the result is the same circuit');
  items[0].querySelector('.ca-fix').dispatch('click');
  items[0].querySelector('button').dispatch('click');
  items[0].dispatch('mouseenter');
  items[0].dispatch('mouseleave');
  items[1].dispatch('focusin');
  assert.deepEqual(calls, [['fix', 'cancels'], ['show', 'cancels'], ['mark', 'cancels'], ['mark', null], ['mark', 'idle']]);
  assert.ok(view.node.querySelector('.ca-model'));
  assert.equal(view.node.querySelector('#ca-clifford'), null);

  view.ran();
  view.update({ ...ANSWER, gates: 7, clifford: true, smells: [] });
  const gates = view.node.querySelector('[data-k=gates]');
  assert.equal(gates.querySelector('.ca-delta').textContent, ' +1');
  const badge = view.node.querySelector('#ca-clifford');
  assert.equal(badge.getAttribute('class'), 'ca-badge ok');
  assert.equal(badge.textContent, 'Clifford');
  assert.equal(view.node.querySelectorAll('.ca-smell').length, 0);

  // An unreadable program waits and keeps the baseline; a run while unread changes nothing.
  view.update({ ok: false, error: 'line 2: expected ;' });
  view.ran();
  assert.equal(view.node.querySelector('.ca-chips').textContent, 'The critique waits for a program the engine can read.');
  view.update({ ...ANSWER, gates: 8 });
  assert.equal(view.node.querySelector('[data-k=gates]').querySelector('.ca-delta').textContent, ' +2');
});

// A fake engine and proposal path for Fix.
function fixWorld({ candidates = [], fail = null, edit = null, outcome = { accepted: 1, offered: 1, blocked: 0, version: 'v3' } } = {}) {
  const world = { text: 'OPENQASM 3.0;\nh q[0];\nh q[0];\n', status: [], note: 'before', proposed: [] };
  world.deps = {
    text: () => world.text,
    engine: {
      variants: async (qasm) => {
        world.asked = qasm;
        if (fail) throw new Error(fail);
        if (edit) world.text = edit;
        return { ok: true, candidates };
      },
    },
    propose: async (...args) => { world.proposed.push(args); return outcome; },
    setStatus: (text, kind) => world.status.push([text, kind]),
    setNote: (note) => { world.note = note; },
  };
  return world;
}

const SMELL = { message: 'h on qubit 0 twice in a row (lines 2 and 3): together they do nothing', fixable: true };
const FIXED = { qasm: 'OPENQASM 3.0;\n', changes: [SMELL.message], equivalence: { verdict: 'equivalent', how: 'exact', why: 'every one of the 2 basis states gives the same output' } };

test('fixSmell: the candidate whose one change is the smell is proposed by "a fix", at once', async () => {
  const world = fixWorld({ candidates: [{ qasm: 'two', changes: [SMELL.message, 'another'] }, FIXED] });
  const outcome = await fixSmell(SMELL, world.deps);
  assert.equal(outcome.version, 'v3');
  assert.equal(world.asked, 'OPENQASM 3.0;\nh q[0];\nh q[0];\n');
  assert.deepEqual(world.proposed, [['OPENQASM 3.0;\n', { kind: 'engine', name: 'a fix' }, `Fixed: ${SMELL.message}`, { all: true }]]);
  assert.equal(world.note, `Fixed: ${SMELL.message}. The engine checked the result: every one of the 2 basis states gives the same output.`);
  assert.deepEqual(world.status, [['Fixed, as v3. Undo brings the lines back.', 'ok']]);
});

test('fixSmell: without its own explanation the equivalence line speaks', async () => {
  const world = fixWorld({ candidates: [{ ...FIXED, equivalence: { verdict: 'equivalent', how: 'exact' } }] });
  await fixSmell(SMELL, world.deps);
  assert.match(world.note, /The engine checked the result: .+\.$/);
  assert.doesNotMatch(world.note, /result: \.$/);
});

test('fixSmell: no candidate, a text changed meanwhile, a blocked fix, a declined offer and a failing call', async () => {
  const none = fixWorld({ candidates: [{ qasm: 'x', changes: ['something else'] }, { qasm: 'y', changes: [] }] });
  assert.equal(await fixSmell(SMELL, none.deps), null);
  assert.deepEqual(none.status, [['The engine has no rewrite for that one now; the program may have changed.', 'bad']]);
  assert.deepEqual(none.proposed, []);
  assert.equal(none.note, 'before');

  const edited = fixWorld({ candidates: [FIXED], edit: 'OPENQASM 3.0;\nx q[0];\n' });
  assert.equal(await fixSmell(SMELL, edited.deps), null);
  assert.deepEqual([edited.status, edited.proposed], [[], []]);

  const blocked = fixWorld({ candidates: [FIXED], outcome: { accepted: 0, offered: 1, blocked: 1, version: 'v4' } });
  await fixSmell(SMELL, blocked.deps);
  assert.equal(blocked.note, '');
  assert.deepEqual(blocked.status, [['Your rules block that fix: it would change what they hold. v4 in Versions keeps it.', 'bad']]);

  const declined = fixWorld({ candidates: [FIXED], outcome: null });
  assert.equal(await fixSmell(SMELL, declined.deps), null);
  assert.deepEqual([declined.status, declined.note], [[], 'before']);

  const failing = fixWorld({ fail: 'variants: the engine is gone' });
  assert.equal(await fixSmell(SMELL, failing.deps), null);
  assert.deepEqual(failing.status, [['variants: the engine is gone', 'bad']]);
  assert.equal(failing.text, 'OPENQASM 3.0;\nh q[0];\nh q[0];\n');
});

test('a long list of smells draws its first items at once, the rest on later turns; a new answer drops the rest', async () => {
  const { drawChunked } = await import('../../src/views/chunked.js');
  const view = critiqueView({});
  const many = (n, tag) => ({ ...ANSWER, smells: Array.from({ length: n }, (_, i) => ({ kind: tag, message: `${tag} ${i}`, lines: [i], ops: [i], qubits: [], fixable: false })) });
  const done = view.update(many(300, 'a'));
  const count = () => view.node.querySelectorAll('.ca-smell').length;
  assert.equal(count(), 40);
  await done;
  assert.equal(count(), 300);
  const first = view.update(many(500, 'b'));
  const second = view.update(many(50, 'c'));
  await Promise.all([first, second]);
  assert.equal(count(), 50);
  assert.ok(view.node.querySelectorAll('.ca-smell').every((li) => li.getAttribute('data-kind') === 'c'));
  const list = document.createElement('ol');
  await drawChunked(list, [1, 2, 3], (n) => document.createElement(`li${n}`), { first: 1, chunk: 1 });
  assert.equal(list.children.length, 3);
});

test('smellWords: the engine\'s smells said in Chinese from their kind, gates and qubits; an unknown sentence is left to the engine', async () => {
  const { smellWords } = await import('../../src/circuit/critique.js');
  const { translateIn, pluralKeyIn } = await import('../../src/translate.js');
  const zh = (k, v) => translateIn('zh-CN', k, v);
  const plural = (base, n) => pluralKeyIn('zh-CN', base, n);
  const cases = [
    [{ kind: 'cancels', qubits: [0], message: 'h on qubit 0 twice in a row (lines 5 and 6): together they do nothing' }, '量子比特 0 上连续两次 h：两者合起来不起任何作用'],
    [{ kind: 'cancels', qubits: [0, 1], message: 'cx then cx on qubits 0 and 1 (lines 5 and 6): together they do nothing' }, '量子比特 0、1 上先 cx 后 cx：两者合起来不起任何作用'],
    [{ kind: 'merges', qubits: [1], message: 'rz on qubit 1 twice in a row (lines 10 and 11): one rz with the angles added' }, '量子比特 1 上连续两次 rz：可合并为一个角度相加的 rz'],
    [{ kind: 'does_nothing', qubits: [2], message: 'id on qubit 2 (line 4) does nothing, up to a global phase' }, '作用在 量子比特 2 上的 id 不起任何作用（最多差一个全局相位）'],
    [{ kind: 'idle', qubits: [2], message: 'qubit 2 declared, and no gate or measurement uses it' }, '量子比特 2 已声明，但没有任何门或测量用到'],
    [{ kind: 'unmeasured', qubits: [1], message: 'qubit 1 acted on but never measured: its gates change the counts only through gates shared with measured qubits' }, '量子比特 1 受到了门的作用但从未被测量：这些门只能通过与被测量子比特共享的门改变计数'],
    [{ kind: 'cancels', qubits: [0], message: 'a sentence the page has not seen' }, null],
    [{ kind: 'new_kind', qubits: [0], message: 'h on qubit 0 twice in a row (lines 5 and 6): together they do nothing' }, null],
  ];
  for (const [smell, expected] of cases) assert.equal(smellWords(smell, zh, plural), expected, smell.message);
});
