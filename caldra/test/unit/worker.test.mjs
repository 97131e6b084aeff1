import { test } from 'node:test';
import assert from 'node:assert/strict';

// A fresh worker module each time: the package load is once per worker.
async function freshWorker() {
  return import(`../../src/worker_ops.js?fresh=${Math.random()}`);
}

function fakePackage(log) {
  class RodavarEngine {
    constructor(seed, memoryMb) { log.push(['new', seed.length, memoryMb]); }
    free() { log.push(['free']); }
    methods() { return '{"methods":[{"method":"exact"}]}'; }
    run(request) { log.push(['run', request]); return '{"error":"too many qubits"}'; }
    signer_did() { return 'did:key:z6MkTest'; }
  }
  return {
    default: async () => { log.push(['init']); },
    RodavarEngine,
    engine_lint: (qasm) => JSON.stringify({ ok: false, error: `bad ${qasm}` }),
    engine_draw: (qasm, width) => JSON.stringify({ text: `${qasm}:${width}` }),
    engine_verify: (job) => JSON.stringify({ valid: true, job }),
  };
}

const base = { pkg: 'pkg.js', seed: [1, 2, 3], memoryMb: 1024 };

test('the package loads once and the engine is kept while seed and budget stay the same', async () => {
  const { handle } = await freshWorker();
  const log = [];
  let imports = 0;
  const importer = async () => { imports += 1; return fakePackage(log); };
  assert.deepEqual(await handle({ ...base, id: 1, op: 'methods' }, importer), { id: 1, ok: true, value: { methods: [{ method: 'exact' }] } });
  assert.deepEqual(await handle({ ...base, id: 2, op: 'signer' }, importer), { id: 2, ok: true, value: { did: 'did:key:z6MkTest' } });
  assert.deepEqual(await handle({ ...base, memoryMb: 512, id: 3, op: 'methods' }, importer), { id: 3, ok: true, value: { methods: [{ method: 'exact' }] } });
  assert.equal(imports, 1);
  assert.deepEqual(log, [['init'], ['new', 3, 1024], ['free'], ['new', 3, 512]]);
});

test('an error member fails the call except for the pass-through operations', async () => {
  const { handle } = await freshWorker();
  const importer = async () => fakePackage([]);
  assert.deepEqual(await handle({ ...base, id: 1, op: 'run', request: { qasm: 'x' } }, importer), { id: 1, ok: false, error: 'too many qubits' });
  assert.deepEqual(await handle({ ...base, id: 2, op: 'lint', qasm: 'q' }, importer), { id: 2, ok: true, value: { ok: false, error: 'bad q' } });
  assert.deepEqual(await handle({ ...base, id: 3, op: 'draw', qasm: 'q' }, importer), { id: 3, ok: true, value: { text: 'q:100' } });
  assert.deepEqual(await handle({ ...base, id: 4, op: 'verify', job: { a: 1 } }, importer), { id: 4, ok: true, value: { valid: true, job: '{"a":1}' } });
  assert.deepEqual(await handle({ ...base, id: 5, op: 'teleport' }, importer), { id: 5, ok: false, error: 'no operation teleport' });
  assert.deepEqual(await handle({ ...base, id: 6, op: 'answer', name: 'guess' }, importer), { id: 6, ok: false, error: 'no answer call guess' });
  assert.deepEqual(await handle({ ...base, id: 7, op: 'telemetry', name: 'x' }, importer), { id: 7, ok: false, error: 'no telemetry call x' });
});

test('a package that does not load fails every call with the load failure', async () => {
  const { handle } = await freshWorker();
  const importer = async () => { throw new Error('Failed to fetch dynamically imported module: pkg.js'); };
  for (const id of [1, 2]) {
    assert.deepEqual(await handle({ ...base, id, op: 'signer' }, importer),
      { id, ok: false, error: 'Failed to fetch dynamically imported module: pkg.js' });
  }
});
