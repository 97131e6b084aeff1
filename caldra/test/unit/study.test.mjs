import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeDom } from './fake_dom.mjs';
import { memoryStorage } from './memory_storage.mjs';

installFakeDom();
const { studyLog, STUDY_KEY, STUDY_KEPT } = await import('../../src/study/log.js');
const { studyPanel } = await import('../../src/study/panel.js');
const { FeatureFlags } = await import('../../src/flags.js');

function* walk(node) {
  yield node;
  for (const child of node.children ?? []) yield* walk(child);
}
const byId = (root, id) => [...walk(root)].find((n) => n.id === id) ?? null;
const click = (root, id) => byId(root, id).dispatch('click');
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

test('the log keeps entries only while keeping, each with its time, the newest 500 a list', () => {
  const storage = memoryStorage();
  let clock = 10;
  const log = studyLog({ storage, now: () => clock });
  log.choice({ kind: 'workbench', k: 2, picked: 0, best: 0 });
  assert.deepEqual(log.state.choices, [], 'keeping off keeps nothing');
  assert.equal(storage.getItem(STUDY_KEY), null);
  log.setKeeping(true);
  for (let i = 0; i < STUDY_KEPT + 1; ++i) { clock = i; log.choice({ kind: 'alternatives', k: 3, picked: i % 3, best: 1 }); }
  log.probe({ probe: 'swap', source: 'x' });
  assert.equal(log.state.choices.length, 500);
  assert.equal(log.state.choices[0].at, 1, 'the 501st choice drops the oldest');
  assert.deepEqual(log.state.probes, [{ probe: 'swap', source: 'x', at: 500 }]);
  assert.equal(studyLog({ storage }).state.choices.length, 500, 'kept across loads');
  log.forget();
  assert.deepEqual([log.state.choices, log.state.probes, log.state.ownership], [[], [], []]);
  assert.equal(log.keeping, true);
});

test('joining sets the study and keeping; leaving keeps the entries; bad storage gives the initial log', () => {
  const storage = memoryStorage();
  const log = studyLog({ storage, now: () => 5 });
  log.join({ protocol: {} }, 'd'.repeat(64), 's', { condition: 'b', flags: { critique: true } });
  assert.equal(log.enrolled, true);
  assert.equal(log.keeping, true);
  assert.deepEqual(log.state.flags, { critique: true });
  assert.equal(log.state.joined, 5);
  log.ownership({ items: [1, 2, 3, 4, 5], program: null });
  log.leave();
  assert.equal(log.enrolled, false);
  assert.equal(log.state.ownership.length, 1);
  log.join({}, 'e', 's', { condition: 'a', flags: true });
  assert.deepEqual(log.state.flags, {}, 'flags that are not an object hold nothing');
  assert.equal(studyLog({ storage: memoryStorage({ [STUDY_KEY]: '{' }) }).keeping, false);
  const full = { getItem: () => null, setItem: () => { throw new Error('full'); } };
  const lossy = studyLog({ storage: full });
  lossy.setKeeping(true);
  assert.equal(lossy.keeping, true, 'a failed write loses that write only');
});

const DIGEST = '0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef';

function fakeEngine(overrides = {}) {
  const calls = [];
  const answers = {
    open_protocol: { protocol: { study: 'cost', hypotheses: ['<img src=x onerror=alert(1)>'], conditions: [{ name: 'a' }, { name: 'b' }], primary: 'quality' }, digest: DIGEST },
    assign: { condition: 'b', flags: { critique: false } },
    ownership_items: ['This program is mine.', 'I decided how it is built.'],
    probes: [{ probe: 'swap', task: 'Write a swap.' }, { probe: 'tidy', task: 'Tidy it.' }],
    score_probe: { verified: true, score: 1, cost: 3, reference_cost: 3, failure: null },
    measure: { quality: { share: 0.5, improved: 1, edits: 2, trend: null }, selection: { rate: null, choices: 0 } },
    seal_record: { record: { participant: 'did:key:z6MkABCDEFGHIJKLMNOP' }, seal: {} },
    ...overrides,
  };
  return {
    calls,
    async study(name, args) {
      calls.push({ name, args });
      if (answers[name] instanceof Error) throw answers[name];
      return answers[name];
    },
    async signer() { return 'did:key:z6Mkparticipant'; },
  };
}

function setup(overrides) {
  const storage = memoryStorage();
  const log = studyLog({ storage });
  const root = { classList: { toggle() {} } };
  const flags = new FeatureFlags(root, storage);
  let organicOn = false;
  const organic = { on: () => organicOn, set: (v) => { organicOn = v; } };
  const saved = [];
  const engine = fakeEngine(overrides);
  const panel = studyPanel({
    engine, log, flags, history: () => ({ versions: [{ id: 'v1' }, { id: 'v2' }] }), inputs: () => ({}),
    predictions: () => [], save: async (name, text, type) => { saved.push({ name, text, type }); return `/home/${name}`; }, organic,
  });
  return { storage, log, flags, organic, setOrganic: (v) => { organicOn = v; }, saved, engine, panel, node: panel.node };
}

async function load(s, text) {
  const input = byId(s.node, 'ca-study-file');
  input.files = [{ text: async () => text }];
  input.dispatch('change');
  await settle();
  await settle();
}

test('a protocol loads as text, joins with the flags locked, and leaves', async () => {
  const s = setup();
  assert.equal(byId(s.node, 'ca-study-tools').hidden, true, 'tools hidden while not keeping');
  await load(s, JSON.stringify({ protocol: {}, seal: {} }));
  const offer = byId(s.node, 'ca-study-offer');
  const hyp = [...walk(offer)].find((n) => n.className === 'ca-study-hyp');
  assert.equal(hyp.children[0].textContent, '<img src=x onerror=alert(1)>');
  assert.equal([...walk(offer)].some((n) => n.tagName === 'IMG'), false, 'no element made from a protocol text');
  const compares = offer.children[3].textContent;
  assert.ok(compares.includes(`digest ${DIGEST.slice(0, 16)}…)`), compares);
  assert.ok(compares.includes('It compares 2 conditions'));
  assert.ok(compares.includes('Its primary measure: your edits the engine proves equal that made it cheaper.'));
  click(s.node, 'ca-study-join');
  assert.equal(s.log.enrolled, true);
  assert.equal(s.flags.held('critique'), true);
  assert.equal(s.flags.on('critique'), false);
  const keepSwitch = () => [...walk(s.node)].find((n) => n.tagName === 'LABEL' && n.children.includes(byId(s.node, 'ca-study-keep')));
  assert.equal(keepSwitch().hidden, true, 'the keep switch is hidden while taking part');
  assert.equal(byId(s.node, 'ca-study-status').textContent,
    'You take part in “cost”, condition b, set by your key. Your record stays in this browser until you export it.');
  click(s.node, 'ca-study-export');
  await settle();
  await settle();
  assert.equal(s.saved[0].name, 'study-record-EFGHIJKLMNOP.json');
  assert.equal(s.saved[0].text, `${JSON.stringify({ record: { participant: 'did:key:z6MkABCDEFGHIJKLMNOP' }, seal: {} }, null, 2)}\n`);
  assert.equal(byId(s.node, 'ca-study-exported').textContent,
    'Saved /home/study-record-EFGHIJKLMNOP.json, sealed with your key. Give it to the researcher; nothing was sent.');
  const sent = s.engine.calls.find((c) => c.name === 'seal_record').args.record;
  assert.deepEqual(Object.keys(sent), ['protocol', 'condition', 'flags', 'history', 'inputs', 'predictions', 'choices', 'probes', 'ownership']);
  click(s.node, 'ca-study-leave');
  assert.equal(s.log.enrolled, false);
  assert.equal(s.flags.locked(), false);
  assert.equal(s.log.keeping, true, 'leaving keeps keeping on');
  assert.equal(keepSwitch().hidden, false);
  assert.equal(byId(s.node, 'ca-study-keep').checked, true);
});

test('a file that is not a protocol says why and joins nothing', async () => {
  const s = setup({ open_protocol: new Error('the protocol is not sealed') });
  await load(s, '{"protocol": {}}');
  assert.equal(byId(s.node, 'ca-study-offer').textContent, 'That is not a protocol the engine opens: the protocol is not sealed');
  await load(s, 'not json');
  assert.ok(byId(s.node, 'ca-study-offer').textContent.startsWith('That is not a protocol the engine opens: '));
  assert.equal(s.log.enrolled, false);
});

test('ownership answers are kept only when every statement is answered', async () => {
  const s = setup();
  s.log.setKeeping(true);
  s.panel.show();
  click(s.node, 'ca-study-own');
  await settle();
  byId(s.node, 'ca-own-0').value = '5';
  byId(s.node, 'ca-own-1').value = '';
  click(s.node, 'ca-own-save');
  assert.equal(byId(s.node, 'ca-own-save').textContent, 'Answer every one');
  assert.deepEqual(s.log.state.ownership, []);
  byId(s.node, 'ca-own-1').value = '7';
  click(s.node, 'ca-own-save');
  assert.deepEqual(s.log.state.ownership.map(({ items, program }) => ({ items, program })), [{ items: [5, 7], program: 'v2' }]);
  assert.ok(byId(s.node, 'ca-own-saved'));
});

test('a probe pauses the assistant, is scored and kept, and closing restores the switch', async () => {
  for (const before of [false, true]) {
    const s = setup();
    s.setOrganic(before);
    s.log.setKeeping(true);
    s.log.probe({ probe: 'tidy', source: 'x' });
    s.panel.show();
    click(s.node, 'ca-study-probe');
    await settle();
    assert.equal(s.organic.on(), true, 'paused for the task');
    const options = byId(s.node, 'ca-probe-pick').children.map((o) => o.textContent);
    assert.deepEqual(options, ['swap', 'tidy (done before)']);
    assert.equal(byId(s.node, 'ca-probe-task').textContent, 'Write a swap.');
    byId(s.node, 'ca-probe-pick').value = 'swap';
    byId(s.node, 'ca-probe-answer').value = 'OPENQASM 3.0;';
    click(s.node, 'ca-probe-score');
    await settle();
    assert.equal(byId(s.node, 'ca-probe-result').textContent, 'Verified. Score 1 (the reference scores 1; cost 3 against 3).');
    assert.equal(s.log.state.probes.length, 2);
    click(s.node, 'ca-probe-close');
    assert.equal(s.organic.on(), before);
  }
});

test('my record shows every measure in order, a dash for what the engine left out', async () => {
  const s = setup();
  s.log.setKeeping(true);
  s.panel.show();
  click(s.node, 'ca-study-record');
  await settle();
  const table = byId(s.node, 'ca-study-measures');
  const rows = [...walk(table)].filter((n) => n.tagName === 'TR');
  assert.deepEqual(rows.map((r) => r.getAttribute('data-measure')), ['quality', 'quality_trend', 'selection', 'calibration_off',
    'calibration_slope', 'unassisted', 'ownership', 'authorship', 'novelty', 'diversity', 'convergence']);
  assert.deepEqual(rows[0].children.map((c) => c.textContent),
    ['your edits the engine proves equal that made it cheaper', '0.5', '1 of 2 edits']);
  assert.equal(rows[1].children[1].textContent, '—');
  assert.equal(rows[2].children[2].textContent, '', 'no detail for a zero count');
  assert.equal(rows[7].children[1].textContent, '—');
});

test('a probe that is not verified reads without the empty place of its one size', async () => {
  const s = setup({ score_probe: { verified: false, score: 0, failure: 'at : different (shape): the states differ' } });
  s.log.setKeeping(true);
  s.panel.show();
  click(s.node, 'ca-study-probe');
  await settle();
  byId(s.node, 'ca-probe-answer').value = 'OPENQASM 3.0;';
  click(s.node, 'ca-probe-score');
  await settle();
  assert.equal(byId(s.node, 'ca-probe-result').textContent, 'Not verified: different (shape): the states differ. Score 0.');
  const { failureText } = await import('../../src/study/panel.js');
  assert.equal(failureText('at n = 3: it does not read'), 'at n = 3: it does not read');
  assert.equal(failureText(null), '');
});

test('a probe\'s task in Chinese when the page knows its English, else the engine\'s words marked English', async () => {
  const { taskWords } = await import('../../src/study/panel.js');
  const swap = { probe: 'swap', task: 'Write a circuit equal to swap q[0], q[1] using only cx.' };
  assert.deepEqual(taskWords(swap, 'en'), [swap.task]);
  assert.deepEqual(taskWords(swap, 'zh-CN'), ['只用“cx”写一个等于“swap q[0], q[1]”的电路。']);
  // A task the engine words otherwise than the page knows stays the engine's own.
  const [changed] = taskWords({ probe: 'swap', task: 'Write a swap.' }, 'zh-CN');
  assert.equal(changed.getAttribute('lang'), 'en');
  assert.equal(changed.textContent, 'Write a swap.');
  const [unknown] = taskWords({ probe: 'new', task: 'Something new.' }, 'zh-CN');
  assert.equal(unknown.getAttribute('lang'), 'en');
});
