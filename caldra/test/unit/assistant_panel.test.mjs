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

// A model that takes the request and never answers holds nothing: Stop ends the ask at once,
// the deadline ends it with a message, and an answer past the size cap keeps the connection.
test('Stop and the deadline free Ask; an answer too long says so and keeps the connection', async () => {
  const tick = () => new Promise((r) => setTimeout(r, 0));
  let chat = () => new Promise(() => {});
  const engine = {
    locks: async () => ({ rules: [] }),
    chat: (...args) => chat(...args),
    models: async () => JSON.stringify({ data: [{ id: 'm' }] }),
  };
  // Stop is tried under a deadline no loaded machine reaches; the deadline on a panel of its own.
  const panel = assistantPanel({ engine, desktop: true, storage: memory(), askDeadlineMs: 60_000 });
  await panel.connect();
  const send = byId(panel.node, 'ca-ai-send');
  const log = byId(panel.node, 'ca-ai-log');
  const stopped = panel.ask('q');
  await tick();
  assert.equal(send.disabled, true);
  const stop = byId(panel.node, 'ca-ai-stop');
  assert.ok(stop, 'a Stop beside "thinking…"');
  stop.onclick();
  await stopped;
  assert.equal(send.disabled, false);
  assert.match(log.textContent, /Stopped: this answer was not waited for/);
  assert.doesNotMatch(log.textContent, /thinking…/);

  const hurried = assistantPanel({ engine, desktop: true, storage: memory(), askDeadlineMs: 30 });
  await hurried.connect();
  await hurried.ask('q');
  assert.match(byId(hurried.node, 'ca-ai-log').textContent, /The model gave no answer within 0 s, so this ask was ended/);
  assert.equal(byId(hurried.node, 'ca-ai-send').disabled, false);

  // Connect again while an ask waits: the ask is given up and Ask is free.
  const waiting = assistantPanel({ engine, desktop: true, storage: memory(), askDeadlineMs: 60_000 });
  const pending = waiting.ask('q');
  await tick();
  assert.equal(byId(waiting.node, 'ca-ai-send').disabled, true);
  await waiting.connect();
  await pending;
  assert.equal(byId(waiting.node, 'ca-ai-send').disabled, false);
  assert.match(byId(waiting.node, 'ca-ai-log').textContent, /Stopped: this answer was not waited for/);

  chat = async () => { throw new Error('the response body is larger than request limit: 10485760'); };
  await panel.ask('q');
  assert.match(log.textContent, /longer than the 10 MiB the page reads/);
  assert.doesNotMatch(log.textContent, /request limit/);
  assert.equal(panel.connected(), true);
  assert.equal(byId(panel.node, 'ca-ai-state').textContent, 'connected · m');

  // A server that answers with a body that is not JSON is up: its answer did not read, and the
  // connection stands.
  const reading = assistantPanel({ engine, desktop: true, storage: memory(), askDeadlineMs: 60_000 });
  await reading.connect();
  const readingLog = byId(reading.node, 'ca-ai-log');
  for (const body of ['<html>busy</html>', '', '[1, 2]']) {
    chat = async () => body;
    await reading.ask('q');
    assert.match(readingLog.childNodes.at(-1).textContent, /^The model server answered, but its answer could not be read \(it is not a JSON document\)/, body);
    assert.doesNotMatch(readingLog.textContent, /the model gave no answer/);
    assert.equal(reading.connected(), true);
    assert.equal(byId(reading.node, 'ca-ai-state').textContent, 'connected · m');
  }
});

// While exploring on one's own the stance is questions: the select shows that, is held, says why.
test('the stance select shows the stance in effect while something holds it, with the reason', () => {
  let organic = true;
  const panel = assistantPanel({ engine: {}, storage: memory(JSON.stringify({ stance: 'write' })), organic: () => organic });
  const stance = byId(panel.node, 'ca-ai-stance');
  const why = byId(panel.node, 'ca-ai-stance-why');
  assert.equal(stance.value, 'questions');
  assert.equal(stance.disabled, true);
  assert.equal(why.hidden, false);
  assert.equal(why.textContent, 'Held at “Ask me questions first” while you explore on your own.');
  organic = false;
  panel.governStance();
  assert.equal(stance.value, 'write', 'the chosen stance comes back');
  assert.equal(stance.disabled, false);
  assert.equal(why.hidden, true);
});

// A long answer: its first part drawn, the rest as one text on request; the list stays a line.
test('a long answer is drawn in part, the rest on request; the unsourced list is capped with a count', async () => {
  const { longAnswerNodes, unsourcedLine, ANSWER_SHOWN } = await import('../../src/assistant/panel.js');
  const text = Array.from({ length: 5000 }, (_, i) => `line ${i} says something`).join('\n');
  const nodes = longAnswerNodes(text);
  const note = nodes.at(-1);
  assert.match(note.textContent, /^The answer goes on for [\d,]+ more characters\. Show the rest as plain text$/);
  assert.ok(nodes.slice(0, -1).reduce((n, p) => n + p.textContent.length, 0) <= ANSWER_SHOWN);
  assert.deepEqual(longAnswerNodes('short').map((n) => n.textContent), ['short']);
  const figures = Array.from({ length: 30 }, (_, i) => `0.${i + 10}`);
  const line = unsourcedLine({ unsourced: figures, unsourcedMore: 5 });
  assert.match(line, /^Not from a run: 0\.10, .*0\.33 and 11 more\. The model gave these itself/);
  assert.equal(unsourcedLine({ unsourced: ['0.5'] }), 'Not from a run: 0.5. The model gave these itself; the engine did not compute them.');
});
