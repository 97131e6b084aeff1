import { test } from 'node:test';
import assert from 'node:assert/strict';
import { DesktopEngine } from '../../src/engines/desktop.js';

function recorder(answer = '{}') {
  const calls = [];
  const invoke = async (name, args) => {
    calls.push([name, args]);
    return typeof answer === 'function' ? answer(name, args) : answer;
  };
  return { calls, engine: new DesktopEngine(invoke) };
}

test('each method sends its command with its arguments, JSON where marked', async () => {
  const { calls, engine } = recorder('{"did":"did:key:z6Mk"}');
  const cases = [
    [() => engine.run({ qasm: 'q' }), 'run_job', { request: '{"qasm":"q"}' }],
    [() => engine.plan({ shots: 3 }), 'plan_job', { request: '{"shots":3}' }],
    [() => engine.methods(), 'methods', {}],
    [() => engine.lintWith('p'), 'lint', { qasm: 'p', inputs: '{}' }],
    [() => engine.verify('{"a":1}'), 'verify', { job: '{"a":1}' }],
    [() => engine.verify({ a: 1 }), 'verify', { job: '{"a":1}' }],
    [() => engine.verdict({ j: 1 }), 'verdict', { job: '{"j":1}', intent: '' }],
    [() => engine.verdict({ j: 1 }, { i: 2 }), 'verdict', { job: '{"j":1}', intent: '{"i":2}' }],
    [() => engine.shortcuts('p'), 'shortcuts', { qasm: 'p', thorough: false }],
    [() => engine.qec('decode'), 'qec', { op: 'decode', args: '{}' }],
    [() => engine.landscape('scan', { a: 1 }), 'landscape', { op: 'scan', request: '{"a":1}' }],
    [() => engine.discoverSearch({ s: 1 }, { c: 2 }, 7, 9), 'discover_search', { spec: '{"s":1}', archive: '{"c":2}', seed: 7, evaluations: 9 }],
    [() => engine.discoverNovelty({}, {}, 'e3'), 'discover_novelty', { spec: '{}', archive: '{}', id: 'e3' }],
    [() => engine.discoverSubmit({}, {}, 'src', undefined, 'me'), 'discover_submit',
      { spec: '{}', archive: '{}', source: 'src', parent: null, proposer: 'me', note: null }],
    [() => engine.saveJob('a.json', { b: [1] }), 'save_job', { name: 'a.json', job: '{\n  "b": [\n    1\n  ]\n}' }],
    [() => engine.courseHint('l1', 'p', 2, 'en'), 'course_hint', { lesson: 'l1', qasm: 'p', level: 2, locale: 'en' }],
  ];
  for (const [call, name, args] of cases) {
    calls.length = 0;
    await call();
    assert.deepEqual(calls, [[name, args]], name);
  }
  assert.equal(await engine.signer(), 'did:key:z6Mk');
  assert.equal(engine.where, 'this computer');
});

test('an error member fails the call, except for the methods that hand the answer on whole', async () => {
  const { engine } = recorder('{"error":"qubit count past the method","ok":false}');
  await assert.rejects(engine.run({}), { message: 'qubit count past the method' });
  await assert.rejects(engine.draw('p', 40), { message: 'qubit count past the method' });
  for (const whole of [engine.lint('p'), engine.lintWith('p', {}), engine.critique('p'), engine.critiqueWith('p'),
    engine.convert({}), engine.answer('parse', {}), engine.telemetry('record')]) {
    assert.deepEqual(await whole, { error: 'qubit count past the method', ok: false });
  }
});

test('a failing bridge reaches the caller unchanged, and cancel reports nothing', async () => {
  const broken = new Error('bridge gone');
  const engine = new DesktopEngine(async () => { throw broken; });
  await assert.rejects(engine.methods(), (error) => error === broken);
  assert.equal(engine.cancel(), undefined);
  await new Promise((r) => setTimeout(r, 5));
  const sent = [];
  new DesktopEngine((name) => { sent.push(name); throw new Error('at once'); }).cancel();
  assert.deepEqual(sent, ['cancel']);
});
