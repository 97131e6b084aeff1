import { test } from 'node:test';
import assert from 'node:assert/strict';
import { connectedModel } from '../../src/assistant/panel_model.js';

const agentCalls = [];
const agent = {
  improve: async (...a) => { agentCalls.push(['improve', ...a]); return [{ idea: 'i', qasm: 'q' }]; },
  explore: async (...a) => { agentCalls.push(['explore', ...a]); return []; },
  propose: async (...a) => { agentCalls.push(['propose', ...a]); return []; },
};
const assistant = (connected, name) => ({ connected: () => connected, modelName: () => name, agent: () => agent });

test('no model until the assistant is connected; then its calls go to the agent under its name', async () => {
  assert.equal(connectedModel(null), null);
  assert.equal(connectedModel(assistant(false, 'm')), null);
  assert.equal(connectedModel(assistant(true, '')).name, 'the model');
  const model = connectedModel(assistant(true, 'qwen-7b'));
  assert.equal(model.name, 'qwen-7b');
  assert.deepEqual(await model.improve('P', 3), [{ idea: 'i', qasm: 'q' }]);
  await model.explore('P', 'an aim', 4);
  await model.propose({ n: 1 }, [], 3);
  assert.deepEqual(agentCalls, [['improve', 'P', 3], ['explore', 'P', 'an aim', 4], ['propose', { n: 1 }, [], 3]]);
});
