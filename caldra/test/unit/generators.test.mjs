// Generator inputs and predictions: the declared integer inputs, the stored values, the engine
// wrapper, and the prediction's checks, comparison, share texts and tally.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { inputNames, inputValue, readStoredInputs, withInputs } from '../../src/generators/inputs.js';
import { installFakeDom } from './fake_dom.mjs';
import {
  predictionForm, predictionResult, comparePrediction, readPrediction, shareText, predictionTally, logPrediction, readPredictionLog, PREDICTIONS_KEY,
} from '../../src/generators/predict.js';
import { memoryStorage } from './memory_storage.mjs';

test('inputNames: integer inputs with or without designator, nothing else', () => {
  const text = [
    'OPENQASM 3.0;', 'input int n;', '  input uint[8] m ;', 'input\tint [ 16 ] k;', 'input float x;',
    'input int w = 3;', 'input bit b;', '// input int c;', 'input uint _m2;', 'input integer z;', 'inputs int y;',
  ].join('\n');
  assert.deepEqual(inputNames(text), ['n', 'm', 'k', '_m2']);
  assert.deepEqual(inputNames('input int n;\r\ninput uint p;\r\n'), ['n', 'p']);
  assert.deepEqual(inputNames(null), []);
  assert.deepEqual(inputNames(42), []);
});

test('a typed value is a whole number from 0 to 4096; what is not a number is 0', () => {
  for (const [typed, value] of [['5000', 4096], ['-2', 0], ['2.6', 3], ['', 0], ['abc', 0], ['12', 12], ['Infinity', 0]]) {
    assert.equal(inputValue(typed), value, typed);
  }
  assert.deepEqual(readStoredInputs(memoryStorage({ 'vop.caldra.inputs': '{"n":7}' })), { n: 7 });
  assert.deepEqual(readStoredInputs(memoryStorage({ 'vop.caldra.inputs': 'not json' })), {});
  assert.deepEqual(readStoredInputs(memoryStorage({ 'vop.caldra.inputs': '[1]' })), {});
  assert.deepEqual(readStoredInputs({ getItem: () => { throw new Error('denied'); } }), {});
});

// An engine that records its calls and answers their names.
function recordingEngine() {
  const calls = [];
  const engine = {
    where: 'this computer',
    calls,
    lint: async (q) => { calls.push(['lint', q]); return { ok: true }; },
    lintWith: async (q, v) => { calls.push(['lintWith', q, v]); return { ok: true }; },
    critique: async (q) => { calls.push(['critique', q]); return {}; },
    critiqueWith: async (q, v) => { calls.push(['critiqueWith', q, v]); return {}; },
    instantiate: async (q, v) => { calls.push(['instantiate', q, v]); return { text: `${q}// n=${v.n}` }; },
    run: async (r, extra) => { calls.push(['run', r, extra]); return { status: 'done' }; },
    draw: async (q, w) => { calls.push(['draw', q, w]); return { text: '' }; },
    equivalent: async (a, b) => { calls.push(['equivalent', a, b]); return {}; },
    novelty: async (a) => { calls.push(['novelty', a]); return {}; },
    methods() { calls.push(['methods', this === engine]); return { methods: [] }; },
  };
  return engine;
}

test('withInputs leaves a program without inputs alone and instantiates a generator once per call', async () => {
  const engine = recordingEngine();
  const wrapped = withInputs(engine, () => ({ n: 5 }));
  await wrapped.lint('h q;');
  await wrapped.draw('h q;', 80);
  await wrapped.run({ qasm: 'h q;', shots: 10 }, 'extra');
  assert.deepEqual(engine.calls, [['lint', 'h q;'], ['draw', 'h q;', 80], ['run', { qasm: 'h q;', shots: 10 }, 'extra']]);
  engine.calls.length = 0;
  const gen = 'input int n;\n';
  await wrapped.lint(gen);
  await wrapped.critique(gen);
  await wrapped.run({ qasm: gen, shots: 3 });
  await wrapped.equivalent(gen, 'h q;');
  await wrapped.novelty({ source: 's', inputs: { n: 9 } });
  assert.deepEqual(engine.calls, [
    ['lintWith', gen, { n: 5 }], ['critiqueWith', gen, { n: 5 }],
    ['instantiate', gen, { n: 5 }], ['run', { qasm: `${gen}// n=5`, shots: 3 }, undefined],
    ['instantiate', gen, { n: 5 }], ['equivalent', `${gen}// n=5`, 'h q;'],
    ['novelty', { inputs: { n: 9 }, source: 's' }],
  ]);
  assert.equal(await wrapped.instance('h q;'), 'h q;');
});

test('withInputs offers only what the engine has, binds the rest, and instantiates with the instantiator', async () => {
  const engine = recordingEngine();
  const local = recordingEngine();
  const wrapped = withInputs(engine, () => ({ n: 2 }), local);
  assert.equal(wrapped.where, 'this computer');
  assert.equal('plan' in wrapped, false);
  assert.equal(wrapped.plan, undefined);
  assert.equal(typeof wrapped.instance, 'function');
  assert.equal('saveJob' in wrapped, false);
  await wrapped.methods();
  assert.deepEqual(engine.calls, [['methods', true]]);
  await wrapped.run({ qasm: 'input uint n;' });
  assert.deepEqual(local.calls, [['instantiate', 'input uint n;', { n: 2 }]]);
  assert.deepEqual(engine.calls.slice(1), [['run', { qasm: 'input uint n;// n=2' }, undefined]]);
  local.instantiate = async () => { throw new Error('n: no such input'); };
  await assert.rejects(wrapped.draw('input int n;'), /n: no such input/);
});

test('a prediction is checked in order: the bits, the width, the share', () => {
  assert.deepEqual(readPrediction(' 11 ', '50', 2), { prediction: { bits: '11', share: 0.5 } });
  assert.equal(readPrediction('12', '50', 2).error, 'An outcome is a string of 0s and 1s, highest bit first.');
  assert.equal(readPrediction('', '50', 0).field, 'bits');
  assert.equal(readPrediction('01', '50', 3).error, 'This program has 3 classical bits; the outcome has 2.');
  assert.equal(readPrediction('01', '50', 1).error, 'This program has 1 classical bit; the outcome has 2.');
  assert.deepEqual(readPrediction('0101', '7.5', 0), { prediction: { bits: '0101', share: 0.075 } });
  for (const share of ['', '101', '-1', 'lots']) {
    assert.deepEqual(readPrediction('01', share, 2), { error: 'The share is a percentage of the shots, from 0 to 100.', field: 'share' }, share);
  }
});

test('comparePrediction: the top outcome by count, ties to the lower text, shares over all shots', () => {
  const tie = comparePrediction({ bits: '11', share: 0.5 }, { 11: 500, '00': 500 });
  assert.deepEqual(tie, { bits: '11', share: 0.5, top: '00', topShare: 0.5, got: 0.5, right: false, off: 0, width: 2 });
  const omitted = comparePrediction({ bits: '1', share: 0.9 }, { 0: 100, 1: 300 }, 100);
  assert.equal(omitted.top, '1');
  assert.equal(omitted.topShare, 0.6);
  assert.ok(omitted.right);
  assert.ok(Math.abs(omitted.off - 0.3) < 1e-12);
  assert.equal(comparePrediction({ bits: '10', share: 0.2 }, { '00': 4 }).got, 0);
  assert.equal(comparePrediction({ bits: '0', share: 0 }, {}), null);
  assert.equal(comparePrediction({ bits: '0', share: 0 }, undefined), null);
  assert.equal(comparePrediction({ bits: '0', share: 0 }, { 0: 0 }), null);
});

test('share texts: one decimal below a tenth, none above', () => {
  assert.equal(shareText(0.05), '5.0%');
  assert.equal(shareText(0.5), '50%');
  assert.equal(shareText(0.0999), '10.0%');
  assert.equal(shareText(1), '100%');
  assert.equal(shareText(0), '0.0%');
});

test('the prediction log keeps the newest 200, and its tally counts the right ones and the mean miss', () => {
  const storage = memoryStorage();
  let log = [];
  for (let i = 0; i < 201; ++i) log = logPrediction({ at: i, right: i % 2 === 0, off: 0.1 }, storage);
  assert.equal(log.length, 200);
  assert.equal(log[0].at, 1, 'the 201st drops the oldest');
  assert.deepEqual(readPredictionLog(storage).slice(-1), [{ at: 200, right: true, off: 0.1 }]);
  const tally = predictionTally(log);
  assert.equal(tally.n, 200);
  assert.equal(tally.right, 100);
  assert.ok(Math.abs(tally.off - 0.1) < 1e-12);
  assert.deepEqual(predictionTally([]), { n: 0, right: 0, off: 0 });
  assert.deepEqual(readPredictionLog(memoryStorage({ [PREDICTIONS_KEY]: '{' })), []);
  const full = { getItem: () => null, setItem: () => { throw new Error('full'); } };
  assert.equal(logPrediction({ at: 1, right: true, off: 0 }, full).length, 1, 'a failed write loses only that write');
});

// The views on the few lines of fake DOM, with focus recorded.
function fakeDom() {
  const doc = installFakeDom();
  const focused = [];
  const create = doc.createElement;
  doc.createElement = (tag) => Object.assign(create(tag), { focus() { focused.push(this.id); } });
  return focused;
}
const walk = (node) => [node, ...(node.children ?? []).flatMap(walk)];
const byId = (root, id) => walk(root).find((n) => n.id === id);

test('the prediction form: its fields, its checks in the note, and one answer', async () => {
  const focused = fakeDom();
  const answers = [];
  const form = predictionForm({ width: 3, onRun: (p) => answers.push(p) });
  assert.equal(form.id, 'ca-predict');
  assert.deepEqual(form.children.map((c) => c.className), ['ca-k', 'ca-why', 'ca-row', 'ca-note', 'ca-actions']);
  const bits = byId(form, 'ca-predict-bits');
  const share = byId(form, 'ca-predict-share');
  const note = byId(form, 'ca-predict-note');
  assert.equal(bits.getAttribute('placeholder'), '000');
  assert.equal(bits.getAttribute('pattern'), '[01]+');
  assert.equal(note.textContent, 'Counts are keyed by the classical bits, highest bit first: 3 of them.');
  const submit = () => form.listeners.submit[0]({ preventDefault() {} });
  bits.value = '01';
  share.value = '40';
  submit();
  assert.equal(note.textContent, 'This program has 3 classical bits; the outcome has 2.');
  bits.value = '011';
  share.value = '150';
  submit();
  assert.equal(note.textContent, 'The share is a percentage of the shots, from 0 to 100.');
  assert.deepEqual(focused, ['ca-predict-bits', 'ca-predict-share']);
  share.value = '40';
  submit();
  byId(form, 'ca-predict-skip').listeners.click[0]();
  assert.deepEqual(answers, [{ bits: '011', share: 0.4 }]);

  const skipped = [];
  const unknown = predictionForm({ width: 0, onRun: (p) => skipped.push(p) });
  assert.equal(byId(unknown, 'ca-predict-bits').getAttribute('placeholder'), '00');
  assert.equal(byId(unknown, 'ca-predict-note').textContent, 'Counts are keyed by the classical bits, highest bit first.');
  byId(unknown, 'ca-predict-skip').listeners.click[0]();
  assert.deepEqual(skipped, [null]);
});

test('the prediction block sets the prediction against the run and keeps the tally', () => {
  fakeDom();
  const storage = memoryStorage();
  const tie = predictionResult({ bits: '11', share: 0.5 }, { counts: { '00': 500, 11: 500 } }, { storage, now: 1 });
  assert.equal(tie.id, 'ca-predicted');
  assert.equal(tie.className, 'ca-block ca-predicted');
  assert.deepEqual(walk(tie).filter((n) => n.tagName === 'TD').map((n) => n.textContent), ['11 in 50%', '11 in 50%']);
  assert.deepEqual(walk(tie).filter((n) => n.tagName === 'TH').map((n) => n.textContent), ['you said', 'the run']);
  assert.equal(byId(tie, 'ca-predict-verdict').textContent, 'Another outcome came out on top: 00 in 50% of the shots.');
  assert.equal(byId(tie, 'ca-calibration').textContent,
    'Your first prediction kept on this device; each one after it adds to a tally here.');
  const right = predictionResult({ bits: '0', share: 0.9 }, { counts: { 0: 95, 1: 5 } }, { storage, now: 2 });
  assert.equal(byId(right, 'ca-predict-verdict').textContent, 'The outcome you named came out on top; your share was 5.0 points off.');
  assert.equal(byId(right, 'ca-calibration').textContent,
    'Over 2 predictions kept on this device: you named the top outcome in 1, and your share was off by 2.5 points on average.');
  const none = predictionResult({ bits: '0', share: 0.5 }, { expectations: [] }, { storage });
  assert.deepEqual(none.children.map((c) => c.textContent),
    ['Your prediction', 'This run gave no counts to set it against: give the job shots.']);
  assert.equal(readPredictionLog(storage).length, 2, 'a run without counts logs nothing');
  assert.deepEqual(readPredictionLog(storage), [
    { at: 1, right: false, off: 0, share: 0.5, got: 0.5 },
    { at: 2, right: true, off: 0.04999999999999993, share: 0.9, got: 0.95 },
  ], 'each entry keeps the predicted share and the run\'s');
});
