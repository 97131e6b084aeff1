import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Text } from '@codemirror/state';
import { installFakeDom } from './fake_dom.mjs';
import { memoryStorage } from './memory_storage.mjs';

installFakeDom();
const { FeatureFlags, featuresView, governPredict, FEATURES, FLAGS_KEY } = await import('../../src/flags.js');
const {
  ProposalRules, heldRegions, selectedLines, holdChanges, rulesInForce, splitGates, splitTexts, RULES_KEY,
} = await import('../../src/program/rules.js');

const root = () => document.createElement('main');

test('FeatureFlags: a feature never set is on; stored values are laid over the defaults', () => {
  const storage = memoryStorage({ [FLAGS_KEY]: JSON.stringify({ set: { taste: false, critique: true, rules: 0 } }) });
  const page = root();
  const flags = new FeatureFlags(page, storage);
  flags.apply();
  assert.deepEqual(FEATURES.filter((f) => !flags.on(f)), ['taste']);
  assert.equal(page.classList.contains('ca-off-taste'), true);
  assert.equal(page.classList.contains('ca-off-critique'), false);
  assert.equal(flags.locked(), false);
  for (const text of ['{not json', '[1,2]', '{"set":[false],"locked":"x"}', null]) {
    const fresh = new FeatureFlags(root(), memoryStorage(text === null ? {} : { [FLAGS_KEY]: text }));
    assert.deepEqual(fresh.state, { set: {}, locked: null }, String(text));
  }
});

test('FeatureFlags: set, lock and unlock; a held feature ignores set; listeners hear each change', () => {
  const storage = memoryStorage();
  const page = root();
  const flags = new FeatureFlags(page, storage);
  const heard = [];
  flags.onChange(() => heard.push(flags.on('taste')));
  flags.set('taste', true);
  flags.lock({ taste: false });
  assert.deepEqual([flags.on('taste'), flags.held('taste'), flags.held('critique'), flags.locked()], [false, true, false, true]);
  assert.equal(page.classList.contains('ca-off-taste'), true);
  flags.set('taste', true);
  assert.equal(flags.on('taste'), false);
  flags.unlock();
  assert.equal(flags.on('taste'), true);
  assert.deepEqual(heard, [true, false, true]);
  assert.deepEqual(JSON.parse(storage.getItem(FLAGS_KEY)), { set: { taste: true }, locked: null });
  // A copy is held, not the caller's object.
  const values = { novelty: false };
  flags.lock(values);
  values.novelty = true;
  assert.equal(flags.on('novelty'), false);
  // A storage that refuses writes loses only the write.
  const refusing = new FeatureFlags(root(), { getItem: () => null, setItem: () => { throw new Error('full'); } });
  refusing.set('critique', false);
  assert.equal(refusing.on('critique'), false);
});

test('featuresView: one checkbox per feature, held ones disabled, the note follows the study', () => {
  const flags = new FeatureFlags(root(), memoryStorage());
  const view = featuresView(flags);
  assert.equal(view.getAttribute('id'), 'ca-features');
  const boxes = () => view.querySelector('#ca-flags').querySelectorAll('input');
  assert.deepEqual(boxes().map((b) => b.getAttribute('id')), FEATURES.map((f) => `ca-flag-${f}`));
  assert.equal(view.querySelector('#ca-flags-note').textContent, 'Turn any feature off; the Caldra keeps your choice in this browser.');
  const critique = boxes()[0];
  critique.checked = false;
  critique.dispatch('change');
  assert.equal(flags.on('critique'), false);
  assert.equal(boxes()[0].checked, false);
  flags.lock({ taste: false });
  const taste = view.querySelector('#ca-flag-taste');
  assert.deepEqual([taste.disabled, taste.checked], [true, false]);
  assert.match(view.querySelector('#ca-flags-note').textContent, /^The study you take part in/);
  assert.equal(view.querySelector('#ca-flag-rules').parentNode.textContent, 'rules for proposals');
});

test('governPredict: held and on checks it; on follows the preference; held disables it', () => {
  const cases = [
    // locked, set, preference -> checked, disabled
    [null, {}, true, true, false],
    [null, {}, false, false, false],
    [null, { predict_first: false }, true, false, false],
    [{ predict_first: true }, {}, false, true, true],
    [{ predict_first: false }, {}, true, false, true],
  ];
  for (const [locked, set, preference, checked, disabled] of cases) {
    const flags = new FeatureFlags(root(), memoryStorage({ [FLAGS_KEY]: JSON.stringify({ set, locked }) }));
    const check = document.createElement('input');
    governPredict(flags, check, () => preference);
    assert.deepEqual([check.checked, check.disabled], [checked, disabled], JSON.stringify([locked, set, preference]));
  }
});

test('splitting: gates lower-cased at commas and blanks, texts at commas only with their case', () => {
  assert.deepEqual(splitGates('  H, CX,,  t \t Rz ,'), ['h', 'cx', 't', 'rz']);
  assert.deepEqual(splitTexts(' measure q[0] , ,Reset q ,'), ['measure q[0]', 'Reset q']);
  assert.deepEqual(splitGates(''), []);
});

test('heldRegions: with and without an unlock, nested locks ignored, markers trimmed', () => {
  const cases = [
    [['a', '// @lock', 'b', '// @unlock', 'c'], [[2, 4]]],
    [['a', '  // @lock here', 'b', 'c'], [[2, 4]]],
    [['// @lock', '// @lock', 'x', '// @unlock', '// @unlock', '// @lock'], [[1, 4], [6, 6]]],
    [['// @unlock', 'a'], []],
    [['x // @lock', 'a'], []],
  ];
  for (const [lines, regions] of cases) assert.deepEqual(heldRegions(lines), regions, lines.join('|'));
  assert.deepEqual(heldRegions('a\n// @lock\nb'), [[2, 3]]);
});

test('selectedLines and holdChanges: a selection ending at the start of line 6 holds lines 3 to 5', () => {
  const doc = Text.of(['l1', 'l2', 'l3', 'l4', 'l5', 'l6', 'l7']);
  const lineAt = (at) => doc.lineAt(at);
  assert.deepEqual(selectedLines(doc.line(3).from + 1, doc.line(6).from, lineAt), [3, 5]);
  assert.deepEqual(selectedLines(doc.line(6).from, doc.line(3).from, lineAt), [3, 5]);
  assert.deepEqual(selectedLines(doc.line(3).from, doc.line(3).from, lineAt), [3, 3]);
  assert.deepEqual(selectedLines(doc.line(3).from, doc.line(6).from + 1, lineAt), [3, 6]);
  const changes = holdChanges(doc, 3, 5);
  let text = doc.toString();
  for (const change of [...changes].reverse()) text = text.slice(0, change.from) + change.insert + text.slice(change.from);
  assert.equal(text, 'l1\nl2\n// @lock\nl3\nl4\nl5\n// @unlock\nl6\nl7');
  assert.deepEqual(heldRegions(text), [[3, 7]]);
});

test('ProposalRules: the rules object, the badge, the region chip and storage', () => {
  const storage = memoryStorage();
  let changed = 0;
  let selection = [3, 5];
  const holds = [];
  const rules = new ProposalRules({ storage, selection: () => selection, hold: (a, z) => holds.push([a, z]), changed: () => { changed += 1; } });
  assert.deepEqual(rules.locks(), {});
  const badge = rules.node.querySelector('#ca-rules-count');
  assert.deepEqual([badge.textContent, badge.getAttribute('class')], ['', 'ca-badge']);
  const type = (id, value) => {
    const input = rules.node.querySelector(`#${id}`);
    input.value = value;
    input.dispatch('change');
  };
  type('ca-rule-gates', 'H,  CX  t');
  type('ca-rule-avoid', 'Swap');
  type('ca-rule-text', 'measure q[0], Reset ');
  const qubits = rules.node.querySelector('#ca-rule-qubits');
  qubits.checked = true;
  qubits.dispatch('change');
  rules.node.querySelector('#ca-rule-region').dispatch('click');
  assert.deepEqual(rules.locks(), {
    gates: ['h', 'cx', 't'], qubits: true, avoid_gates: ['swap'], avoid_text: ['measure q[0]', 'Reset'], region: [3, 5],
  });
  assert.equal(changed, 5);
  assert.deepEqual([badge.textContent, badge.getAttribute('class')], ['5', 'ca-badge ok']);
  rules.show(2);
  assert.equal(badge.textContent, '6');
  const chip = rules.node.querySelector('#ca-rule-region-chip');
  assert.equal(chip.hidden, false);
  assert.equal(chip.textContent, 'Only lines 3 to 5, for the next proposal ✕');
  assert.equal(chip.querySelector('.ca-chip-x').getAttribute('aria-label'), 'Keep to no lines');
  rules.node.querySelector('#ca-rule-hold').dispatch('click');
  assert.deepEqual(holds, [[3, 5]]);
  // Stored, and read back by the next page.
  const again = new ProposalRules({ storage });
  assert.deepEqual(again.locks(), rules.locks());
  assert.equal(again.node.querySelector('#ca-rule-gates').value, 'H,  CX  t');
  chip.querySelector('.ca-chip-x').dispatch('click');
  assert.equal(rules.region(), null);
  assert.equal(chip.hidden, true);
  assert.equal(JSON.parse(storage.getItem(RULES_KEY)).region, null);
  assert.match(rules.node.querySelector('.ca-note').textContent, /Lines between \/\/ @lock and \/\/ @unlock are held\./);
  for (const text of ['{bad', '{"gates":5,"qubits":"yes","region":[4,2]}']) {
    assert.deepEqual(new ProposalRules({ storage: memoryStorage({ [RULES_KEY]: text }) }).locks(), {}, text);
  }
});

test('With the feature rules off, no rules are in force', () => {
  const rules = new ProposalRules({ storage: memoryStorage({ [RULES_KEY]: JSON.stringify({ gates: 'h', qubits: true }) }) });
  const flags = new FeatureFlags(root(), memoryStorage());
  assert.deepEqual(rulesInForce(flags, rules), { gates: ['h'], qubits: true });
  flags.set('rules', false);
  assert.deepEqual(rulesInForce(flags, rules), {});
});
