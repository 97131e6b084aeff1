import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeDom } from './fake_dom.mjs';
import { assistantPanel, answerNodes, SETTINGS_KEY } from '../../src/assistant/panel.js';

installFakeDom();
const memory = (initial) => { const m = new Map(initial ? [[SETTINGS_KEY, initial]] : []); return { m, getItem: (k) => m.get(k) ?? null, setItem: (k, v) => m.set(k, v) }; };
const walk = (node, out = []) => { out.push(node); for (const c of node.childNodes ?? []) walk(c, out); return out; };
const byId = (node, id) => walk(node).find((n) => n.getAttribute?.('id') === id);

test('the stuck hint shows only when the initiative is a hint', () => {
  const panel = assistantPanel({ engine: {}, storage: memory(JSON.stringify({ initiative: 'hint' })) });
  const stuck = byId(panel.node, 'ca-ai-stuck');
  assert.equal(stuck.hidden, true);
  panel.failures(1);
  assert.equal(stuck.hidden, true);
  panel.failures(2);
  assert.equal(stuck.hidden, false);
  panel.lintOk();
  assert.equal(stuck.hidden, false);  // two failed runs keep it until a run succeeds
  panel.ran();
  panel.lintOk();
  assert.equal(stuck.hidden, true);
  panel.stuckNow();
  assert.equal(stuck.hidden, false);

  const asked = assistantPanel({ engine: {}, storage: memory() });
  asked.failures(3);
  asked.stuckNow();
  assert.equal(byId(asked.node, 'ca-ai-stuck').hidden, true);
});

test('settings come back from storage, an unknown stance shows as questions', () => {
  const panel = assistantPanel({ engine: {}, storage: memory(JSON.stringify({ endpoint: 'http://h:1/v1', stance: 'shout' })) });
  assert.equal(byId(panel.node, 'ca-ai-endpoint').value, 'http://h:1/v1');
  assert.equal(byId(panel.node, 'ca-ai-stance').value, 'questions');
  const broken = assistantPanel({ engine: {}, storage: memory('{oops') });
  assert.equal(byId(broken.node, 'ca-ai-endpoint').value, 'http://127.0.0.1:8080/v1');
});

test('an answer renders prose and code as text', () => {
  const nodes = answerNodes('Use **two** `cx` gates, $\\pi$.\n```qasm\nqubit q;\n```\n\n<b>x</b>');
  assert.deepEqual(nodes.map((n) => n.tagName), ['P', 'PRE', 'P']);
  assert.equal(nodes[0].textContent, 'Use two cx gates, \\pi.');
  assert.deepEqual(nodes[0].childNodes.filter((n) => n.tagName).map((n) => n.tagName), ['STRONG', 'CODE']);
  assert.equal(nodes[1].textContent, 'qubit q;');
  assert.equal(nodes[2].textContent, '<b>x</b>');
  assert.equal(walk(nodes[2]).some((n) => n.tagName === 'B'), false);
});
