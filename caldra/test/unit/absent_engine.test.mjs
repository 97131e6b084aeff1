// A browser engine without its package: told once, then every call fails in the page's words.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { guardedEngine } from '../../src/engines/absent.js';

test('the first load failure is told once; later calls fail in the page\'s words, other failures pass', async () => {
  let told = 0;
  let loads = 0;
  const inner = {
    where: 'this browser',
    signer: async () => { loads += 1; throw new Error('Failed to fetch dynamically imported module: http://x/pkg/vop_dirivuz_uzi.js'); },
    lint: async () => { loads += 1; throw new Error('the engine did not load in this browser'); },
    cancel: () => 'cancelled',
  };
  const refusing = { where: 'this browser', run: async () => { throw new Error('qasm: line 2: import is not read here'); } };
  const engine = guardedEngine(inner, () => 'This page runs its engine in the desktop program.', () => { told += 1; });
  assert.equal(engine.where, 'this browser');
  await assert.rejects(engine.signer(), { message: 'This page runs its engine in the desktop program.' });
  await assert.rejects(engine.lint('qubit q;'), { message: 'This page runs its engine in the desktop program.' });
  assert.equal(told, 1);
  assert.equal(loads, 1, 'once absent, the package is not asked for again');
  assert.equal(engine.cancel(), 'cancelled');
  const plain = guardedEngine(refusing, () => 'never', () => { told += 1; });
  await assert.rejects(plain.run({}), { message: 'qasm: line 2: import is not read here' });
  assert.equal(told, 1);
});
