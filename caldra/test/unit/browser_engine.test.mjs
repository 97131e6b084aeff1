import { test } from 'node:test';
import assert from 'node:assert/strict';
import { BrowserEngine, browserSeed, memoryBudget, SEED_KEY } from '../../src/engines/browser.js';
import { memoryStorage } from './memory_storage.mjs';

const counting = { getRandomValues(bytes) { bytes.forEach((_, i) => { bytes[i] = i * 7 + 1; }); return bytes; } };

function fakeWorkers() {
  const made = [];
  class FakeWorker {
    constructor(url, options) {
      this.url = url;
      this.options = options;
      this.posted = [];
      this.terminated = false;
      made.push(this);
    }
    postMessage(message) { this.posted.push(message); }
    terminate() { this.terminated = true; }
    answer(message) { this.onmessage({ data: message }); }
  }
  return { made, FakeWorker };
}

test('the seed: a stored 64-character lower-case hex value is read, any other form is replaced', () => {
  const good = 'ab'.repeat(32);
  const seed = browserSeed(memoryStorage({ [SEED_KEY]: good }), counting);
  assert.deepEqual(Array.from(seed), Array(32).fill(0xab));
  for (const bad of ['ab'.repeat(31) + 'a', 'AB'.repeat(32), 'xy'.repeat(32), ' ' + good, '']) {
    const storage = memoryStorage({ [SEED_KEY]: bad });
    const fresh = browserSeed(storage, counting);
    assert.equal(fresh[1], 8);
    assert.match(storage.map.get(SEED_KEY), /^[0-9a-f]{64}$/);
    assert.equal(storage.map.get(SEED_KEY).slice(0, 4), '0108', 'two zero-padded characters a byte');
  }
  const failing = { getItem() { throw new Error('no'); }, setItem() { throw new Error('no'); } };
  assert.equal(browserSeed(failing, counting).length, 32);
});

test('the memory budget follows the device memory', () => {
  assert.equal(memoryBudget(2), 512);
  assert.equal(memoryBudget(4), 1024);
  assert.equal(memoryBudget(undefined), 1024);
});

test('a call starts the worker once and posts id, op, package, seed, budget and fields', async () => {
  const { made, FakeWorker } = fakeWorkers();
  const storage = memoryStorage();
  const engine = new BrowserEngine('./pkg/e.js', './worker.js', { Worker: FakeWorker, storage, random: counting, deviceMemory: 2 });
  assert.equal(made.length, 0);
  const first = engine.discoverSearch({ s: 1 }, { a: 2 }, 5, 10);
  const second = engine.discoverNovelty({}, {}, 'e1');
  assert.equal(made.length, 1);
  assert.equal(made[0].url, './worker.js');
  assert.deepEqual(made[0].options, { type: 'module' });
  assert.match(storage.map.get(SEED_KEY), /^[0-9a-f]{64}$/);
  const [a, b] = made[0].posted;
  assert.deepEqual(a, { id: 1, op: 'discover_search', pkg: './pkg/e.js', seed: Array.from({ length: 32 }, (_, i) => i * 7 + 1),
    memoryMb: 512, spec: { s: 1 }, archive: { a: 2 }, from: 5, evaluations: 10 });
  assert.equal(b.id, 2);
  assert.equal(b.entry, 'e1');
  made[0].answer({ id: 2, ok: false, error: 'no such entry' });
  made[0].answer({ id: 1, ok: true, value: { kept: [] } });
  made[0].answer({ id: 99, ok: true, value: 'ignored' });
  assert.deepEqual(await first, { kept: [] });
  await assert.rejects(second, { message: 'no such entry' });
  assert.equal(engine.where, 'this browser');
});

test('cancel fails every pending call with "cancelled" and the next call makes a new worker', async () => {
  const { made, FakeWorker } = fakeWorkers();
  const engine = new BrowserEngine('p', 'w', { Worker: FakeWorker, storage: memoryStorage(), random: counting });
  const one = engine.run({});
  const two = engine.lint('q');
  engine.cancel();
  await assert.rejects(one, { message: 'cancelled' });
  await assert.rejects(two, { message: 'cancelled' });
  assert.equal(made[0].terminated, true);
  engine.methods();
  assert.equal(made.length, 2);
  assert.equal(made[1].posted[0].id, 3, 'ids are never reused');
});

test('a worker error fails the pending calls with its message, or the load failure text', async () => {
  const { made, FakeWorker } = fakeWorkers();
  const engine = new BrowserEngine('p', 'w', { Worker: FakeWorker, storage: memoryStorage(), random: counting });
  const one = engine.signer();
  made[0].onerror({ message: 'SyntaxError in worker' });
  await assert.rejects(one, { message: 'SyntaxError in worker' });
  const two = engine.methods();
  made[1].onerror({});
  await assert.rejects(two, { message: 'the engine did not load in this browser' });
  engine.draw('q');
  assert.equal(made[2].posted[0].width, 100);
});
